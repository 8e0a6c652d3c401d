/*
 * Lets the user enter a month and year as "mm/yyyy" in an editable combo box whose drop-down is a
 * pop-up of twelve month buttons under a year row. showPopup has MostraCalMes read the current
 * text, open TFCalMes on it and write the chosen month back. Leaving the box runs ValidaMesAno,
 * which warns about a bad text without altering it, and CalMesAtivo holds that check back while
 * the pop-up is open. TComboBoxStrings edits the combo's items and restores the typed text after
 * each change.
 */
#include "controls/edits/MAEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/VornUtilsComponentes.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

TFCalMes::TFCalMes(QWidget* owner) : QDialog(owner, Qt::Popup | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Calendario"));
    // Placed beside its control from this size before it is laid out: the layout must keep it.
    setFixedSize(187, 172);
    QPalette cores = palette();
    cores.setColor(QPalette::Window, cores.color(QPalette::Highlight));
    setPalette(cores);
    setAutoFillBackground(true);
    BtnAnoAnt = new QToolButton(this);
    BtnAnoAnt->setArrowType(Qt::LeftArrow);
    BtnProxAno = new QToolButton(this);
    BtnProxAno->setArrowType(Qt::RightArrow);
    LblAno = new QLabel(this);
    LblAno->setAlignment(Qt::AlignCenter);
    LblAno->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto* topo = new QHBoxLayout;
    topo->addWidget(BtnAnoAnt);
    topo->addWidget(LblAno, 1);
    topo->addWidget(BtnProxAno);
    // Four buttons of 46 with a pixel between them fill the width; the year row takes what the
    // three rows leave.
    auto* meses = new QGridLayout;
    meses->setSpacing(1);
    for (int i = 0; i < 12; ++i) {
        BtnMes[i] = new QToolButton(this);
        BtnMes[i]->setFixedSize(46, 46);
        meses->addWidget(BtnMes[i], i / 4, i % 4);
        // i is captured by value and months count from 1: the button with i = 6, in the second row
        // and third column, passes 7.
        connect(BtnMes[i], &QToolButton::clicked, this, [this, i] { BtnMesClick(i + 1); });
    }
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    // 172 less three rows of 46 with two gaps (140) and the gap above them leaves 31 pixels for
    // the year row.
    coluna->setSpacing(1);
    coluna->addLayout(topo);
    coluna->addLayout(meses);
    connect(BtnAnoAnt, &QToolButton::clicked, this, &TFCalMes::BtnAnoAntClick);
    connect(BtnProxAno, &QToolButton::clicked, this, &TFCalMes::BtnProxAnoClick);
}

void TFCalMes::SetVData(TDateTime valor) {
    VData = valor;
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(VData, ano, mes, dia);
    LblAno->setText(QString::number(ano));
}

void TFCalMes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    for (int i = 0; i < 12; ++i) {
        const TDateTime primeiro =
            StrToDate(QStringLiteral("01/%1/2000").arg(i + 1, 2, 10, QLatin1Char('0')));
        BtnMes[i]->setText(FormatDateTime(QStringLiteral("mmm"), primeiro).toUpper());
        BtnMes[i]->setToolTip(FormatDateTime(QStringLiteral("mmmm"), primeiro));
    }
    BtnAnoAnt->setToolTip(QStringLiteral("Ano anterior"));
    BtnProxAno->setToolTip(QStringLiteral("Próximo ano"));
}

void TFCalMes::BtnAnoAntClick() {
    VData = VornUtilsComponentes::SomaAnos(-1, VData);
    LblAno->setText(QString::number(VornUtilsComponentes::AnoData(VData)));
}

void TFCalMes::BtnProxAnoClick() {
    VData = VornUtilsComponentes::SomaAnos(1, VData);
    LblAno->setText(QString::number(VornUtilsComponentes::AnoData(VData)));
}

void TFCalMes::BtnMesClick(int mes) {
    VData = EncodeDate(LblAno->text().toInt(), mes, 1);
    accept();
}

TMesAnoEdit::TMesAnoEdit(QWidget* owner) : QComboBox(owner) {
    // lineEdit() is null until the combo is editable, so this must precede SetMaxLength.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    resize(80, 25);
    SetMaxLength(0);
    SetText(FormataMesAno(DateToStr(::Date())));
}

// Prefers the spot just under the control and moves it when it would run off the screen. On 1920
// by 1080 with a 187 by 172 calendar, a left edge of 1800 becomes 1920 - 187 - 1 = 1732, and a
// control reaching from 975 to 1000 gets the calendar above it, at 975 - 172 = 803.
QPoint TMesAnoEdit::PosicaoCalendario(const QPoint& topoEsquerdo, const QPoint& baseDireita,
                                      const QSize& calendario, const QRect& tela) {
    int x = topoEsquerdo.x() + 1;
    if (x + calendario.width() > tela.width()) {
        x = tela.width() - calendario.width() - 1;
    }
    int y = baseDireita.y() + 1;
    if (y + calendario.height() > tela.height()) {
        y = topoEsquerdo.y() - calendario.height();
    }
    return {x, y};
}

void TMesAnoEdit::SetSorted(bool valor) {
    FSorted = valor;
    if (valor) {
        // Refilling the combo changes the edit, since the first item added becomes current, so the
        // typed text is saved here and restored at the end.
        const QString texto = Text();
        QStringList textos;
        for (int i = 0; i < count(); ++i) {
            textos.append(itemText(i));
        }
        textos.sort(Qt::CaseInsensitive);
        clear();
        addItems(textos);
        setEditText(texto);
    }
}

void TMesAnoEdit::SetMaxLength(int valor) {
    FMaxLength = valor;
    // Zero, a negative number or one above 255 gives the edit a limit of 255, while FMaxLength
    // keeps the number as given.
    lineEdit()->setMaxLength(valor <= 0 || valor > 255 ? 255 : valor);
}

int TComboBoxStrings::Count() const {
    return ComboBox.count();
}

QString TComboBoxStrings::Strings(int indice) const {
    return ComboBox.itemText(indice);
}

// A sorted combo gets the text after its equals, ignoring case: "b" added to "a", "B", "c" goes to
// index 2. The search relies on the items being in order already, and Insert places its text
// wherever it is told.
int TComboBoxStrings::Add(const QString& texto) {
    const QString atual = ComboBox.Text();
    int indice = ComboBox.count();
    if (ComboBox.Sorted()) {
        indice = 0;
        while (indice < ComboBox.count() &&
               ComboBox.itemText(indice).compare(texto, Qt::CaseInsensitive) <= 0) {
            ++indice;
        }
    }
    ComboBox.insertItem(indice, texto);
    ComboBox.setEditText(atual);
    return indice;
}

void TComboBoxStrings::Insert(int indice, const QString& texto) {
    const QString atual = ComboBox.Text();
    ComboBox.insertItem(indice, texto);
    ComboBox.setEditText(atual);
}

void TComboBoxStrings::Delete(int indice) {
    const QString atual = ComboBox.Text();
    ComboBox.removeItem(indice);
    ComboBox.setEditText(atual);
}

// Empties the list but keeps the typed text, unlike TMesAnoEdit::Clear, which drops both.
void TComboBoxStrings::Clear() {
    const QString atual = ComboBox.Text();
    ComboBox.clear();
    ComboBox.setEditText(atual);
}

void TComboBoxStrings::Assign(const QStringList& textos) {
    Clear();
    for (const QString& texto : textos) {
        Add(texto);
    }
}

void TMesAnoEdit::Clear() {
    clear();
    setEditText(QString());
}

void TMesAnoEdit::SelectAll() {
    lineEdit()->selectAll();
}

// Throws when data is no date. The day is dropped: "15/03/2024" gives "03/2024".
QString TMesAnoEdit::FormataMesAno(const QString& data) {
    const TDateTime valor = StrToDate(data);
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(valor, ano, mes, dia);
    return QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 2, 10, QLatin1Char('0'));
}

void TMesAnoEdit::ValidaMesAno() {
    const QString texto = Text();
    TDateTime valor = 0;
    bool ok = false;
    // Copy counts from 1: characters 1 and 2 are the month and 4 to 7 the year, so "3/2024" fails
    // on "3/". The third character is not looked at.
    const int mes = Copy(texto, 1, 2).toInt(&ok);
    bool okAno = false;
    const int ano = Copy(texto, 4, 4).toInt(&okAno);
    if (ok && okAno && TryEncodeDate(ano, mes, 1, valor)) {
        return;
    }
    TMessageDialogSpec aviso;
    aviso.Type = mtWarning;
    aviso.Text = QLatin1Char('[') + texto + QStringLiteral("] não é um Mês/Ano válido.");
    TDialogService::Instance().ShowMessage(aviso);
}

bool TMesAnoEdit::MostraCalMes(const QPoint& topoEsquerdo, const QPoint& baseDireita) {
    QString selecionado = lineEdit()->selectedText();
    if (selecionado.isEmpty()) {
        selecionado = Text();
    }
    // A part that is no number reads as 0, and month 0 makes TryEncodeDate fail below.
    const int mes = Copy(selecionado, 1, 2).toInt();
    const int ano = Copy(selecionado, 4, 4).toInt();
    TDateTime inicio = 0;
    if (!TryEncodeDate(ano, mes, 1, inicio)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(selecionado));
    }
    TFCalMes calendario(this);
    // Points at a dialog on the stack, so it must be null again before this method returns.
    FCalendario = &calendario;
    calendario.SetVData(inicio);
    const QRect tela = screen() ? screen()->geometry() : QRect(0, 0, 1920, 1080);
    calendario.move(PosicaoCalendario(topoEsquerdo, baseDireita, calendario.size(), tela));
    // In headless mode exec is not called, so nothing waits for a user; the result is false and
    // the text stays.
    const bool escolheu =
        TDialogService::Instance().Mode() != TDialogMode::Headless && calendario.exec() == QDialog::Accepted;
    FCalendario = nullptr;
    if (escolheu) {
        const QString mesAno = FormataMesAno(FormatDateTime(QStringLiteral("dd/mm/yyyy"), calendario.VData));
        // insert replaces the selection, so the whole text has to be selected first.
        SelectAll();
        lineEdit()->insert(mesAno);
    }
    return escolheu;
}

void TMesAnoEdit::showPopup() {
    // Set before the calendar opens, because the pop-up takes the focus and focusOutEvent would
    // otherwise validate in the middle of the choice. Catching the conversion error lets control
    // reach the reset at the end.
    CalMesAtivo = true;
    SelectAll();
    try {
        MostraCalMes(mapToGlobal(QPoint(0, 0)), mapToGlobal(QPoint(width(), height())));
    } catch (const Exception& e) {
        TMessageDialogSpec erro;
        erro.Type = mtError;
        erro.Text = e.Message();
        TDialogService::Instance().ShowMessage(erro);
    }
    CalMesAtivo = false;
}

void TMesAnoEdit::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (!CalMesAtivo) {
        ValidaMesAno();
    }
}
