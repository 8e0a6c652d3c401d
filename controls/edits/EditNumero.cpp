/*
 * Applies a display mask to a numeric line edit and keeps the rules behind it as free functions.
 * Text set from code is read by Le and shown formatted; typed text goes through Mudou, which takes
 * back what the mask does not admit. The flags editando and saindo tell typing from the rewriting
 * done on leaving, and naopassou silences Mudou altogether. FValue is set in SetText and SetValue,
 * so while digits are typed it may lag behind the text, which ValorFloat reads directly.
 */
#include "controls/edits/EditNumero.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "platform/text/NumberText.h"
#include "platform/ui/DialogService.h"

namespace RegrasNumero {

QString NormalizaMascara(const QString& mascara) {
    if (mascara == QStringLiteral(",0.##") || mascara == QStringLiteral("0")) {
        return QStringLiteral("############0");
    }
    return mascara;
}

namespace {
int Digitos(const QString& parte) {
    return static_cast<int>(parte.count(QLatin1Char('#')) + parte.count(QLatin1Char('0')));
}
}  // namespace

// Commas in the mask are not counted: "##,##0.00" holds 5 and 2. Without a point a colon splits
// the mask, so "00:00" holds 2 and 2; with neither, all digits count as whole ones.
void CapacidadeMascara(const QString& mascara, int& inteiros, int& decimais) {
    qsizetype corte = mascara.indexOf(QLatin1Char('.'));
    if (corte < 1) {
        corte = mascara.indexOf(QLatin1Char(':'));
    }
    if (corte < 1) {
        inteiros = Digitos(mascara);
        decimais = 0;
        return;
    }
    inteiros = Digitos(mascara.left(corte));
    decimais = Digitos(mascara.mid(corte + 1, 10));
}

// A first sieve and not a parse: "1-2" or a lone "," gets through, so a caller still has to
// convert the text.
bool Numerico(const QString& texto) {
    QString t = texto.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    for (const QChar c : t) {
        if (!c.isDigit() && c != QLatin1Char('-')) {
            return false;
        }
    }
    return true;
}

QString MaiorValor(const QString& mascara) {
    QString m = mascara;
    // Grouping commas go before the point becomes a comma, or the decimal comma would be removed
    // with them.
    m.remove(QLatin1Char(','));
    m.replace(QLatin1Char('.'), QLatin1Char(','));
    m.replace(QLatin1Char('#'), QLatin1Char('9'));
    m.replace(QLatin1Char('0'), QLatin1Char('9'));
    return m;
}

QString Formata(const QString& mascara, double valor) {
    return mascara.isEmpty() ? FloatToStr(valor) : FormatFloat(mascara, valor);
}

bool Calculadora(QWidget*, double& resultado) {
    QString texto;
    TInputDialogSpec entrada;
    entrada.Caption = QStringLiteral("Calculadora");
    if (!TDialogService::Instance().ShowInput(entrada, texto)) {
        return false;
    }
    // Dots are taken as thousands marks: "1.234,5" is converted as "1234,5". A text that does not
    // convert gives false, the same as a cancel.
    texto = texto.trimmed();
    texto.remove(QLatin1Char('.'));
    return TryStrToFloat(texto, resultado);
}

}  // namespace RegrasNumero

using namespace RegrasNumero;

TEditNumero::TEditNumero(QWidget* owner) : QLineEdit(owner) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] { Mudou(); });
}

QString TEditNumero::Text() const {
    return text().trimmed();
}

void TEditNumero::Limpa() {
    naopassou = true;
    clear();
    naopassou = false;
}

void TEditNumero::SetText(const QString& V) {
    MascaraEdicao = NormalizaMascara(MascaraEdicao);
    const TLeitura& lido = Le(V);
    if (lido.Numero) {
        setText(lido.Formatado);
        FValue = lido.Valor;
        return;
    }
    FValue = 0;
    Limpa();
}

const TEditNumero::TLeitura& TEditNumero::Le(const QString& V) {
    const TFormatSettings& formato = FormatSettings();
    // One reading is remembered, keyed by all that shapes it: text, mask and both separators.
    // focusOutEvent swaps the separators, so they have to be compared too. The reference returned
    // holds until another reading replaces it.
    if (leitura_ && leitura_->Texto == V && leitura_->Mascara == MascaraEdicao &&
        leitura_->Decimal == formato.DecimalSeparator && leitura_->Milhar == formato.ThousandSeparator) {
        return *leitura_;
    }
    TLeitura lido;
    lido.Texto = V;
    lido.Mascara = MascaraEdicao;
    lido.Decimal = formato.DecimalSeparator;
    lido.Milhar = formato.ThousandSeparator;
    QString semPontos = V.trimmed();
    semPontos.remove(QLatin1Char('.'));
    lido.Numero = Numerico(V) && TryStrToFloat(semPontos, lido.Valor);
    if (lido.Numero) {
        lido.Formatado = Formata(MascaraEdicao, lido.Valor);
    }
    leitura_ = std::move(lido);
    return *leitura_;
}

void TEditNumero::SetValue(double N) {
    MascaraEdicao = NormalizaMascara(MascaraEdicao);
    FValue = N;
    // SetText reads the formatted text back, so Value ends up with the mask's precision: 1.239
    // under "0.00" shows 1,24 and is kept as 1.24.
    SetText(Formata(MascaraEdicao, N));
}

double TEditNumero::ValorFloat() const {
    QString t = text();
    t.remove(QLatin1Char('.'));
    const qsizetype virgula = t.indexOf(QLatin1Char(','));
    if (virgula >= 0) {
        t[virgula] = QLatin1Char('.');
    }
    if (t.isEmpty()) {
        return 0;
    }
    TFormatSettings ponto = FormatSettings();
    ponto.DecimalSeparator = QLatin1Char('.');
    double valor = 0;
    return TryStrToFloat(t, valor, ponto) ? valor : 0;
}

void TEditNumero::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    saindo = false;
    editando = true;
    MascaraEdicao = NormalizaMascara(MascaraEdicao);
    QString semPontos = text().trimmed();
    semPontos.remove(QLatin1Char('.'));
    SetText(semPontos);
    // A mask that groups thousands writes dots the typing rule refuses; the user edits the plain number.
    if (text().contains(QLatin1Char('.'))) {
        naopassou = true;
        setText(text().remove(QLatin1Char('.')));
        naopassou = false;
    }
    selectAll();
}

void TEditNumero::focusOutEvent(QFocusEvent* event) {
    // Set before any rewriting: the mask may put thousands dots back, which the typing rules would
    // refuse.
    saindo = true;
    editando = false;
    if (!MascaraEdicao.isEmpty() && !Text().isEmpty() && !MascaraEdicao.contains(QLatin1Char(':'))) {
        QString semPontos = Text();
        semPontos.remove(QLatin1Char('.'));
        double numero = 0;
        if (TryStrToFloat(semPontos, numero)) {
            TFormatSettings brasil = FormatSettings();
            brasil.DecimalSeparator = QLatin1Char(',');
            brasil.ThousandSeparator = QLatin1Char('.');
            const QString formatado = FormatFloat(MascaraEdicao, numero, brasil);
            TFormatSettingsGuard guarda;
            // SetText formats through the global settings, so they must carry this notation while
            // it runs: 1234.5 under "##,##0.00" becomes "1.234,50".
            FormatSettings() = brasil;
            SetText(formatado);
        } else {
            SetText(QString());
        }
    }
    QLineEdit::focusOutEvent(event);
}

// Runs after the text has changed, so a refused character is already in and has to be taken back.
// Each backspace changes the text again and re-enters this method, with Changed emitted anew.
void TEditNumero::Mudou() {
    if (naopassou) {
        return;
    }
    emit Changed();
    if (!editando || saindo) {
        return;
    }
    const QString texto = text();
    QString permitidos = QStringLiteral("0123456789-");
    if (MascaraEdicao.contains(QLatin1Char('.'))) {
        permitidos += QLatin1Char(',');
    }
    if (texto.contains(QLatin1Char('-')) && !texto.startsWith(QLatin1Char('-'))) {
        SetText(texto.left(texto.size() - 1));
        return;
    }
    for (const QChar c : texto) {
        if (!permitidos.contains(c)) {
            backspace();
            return;
        }
    }
    if (MascaraEdicao.isEmpty()) {
        return;
    }
    int inteiros = 0;
    int decimais = 0;
    CapacidadeMascara(MascaraEdicao, inteiros, decimais);
    const qsizetype virgula = texto.indexOf(QLatin1Char(','));
    if (virgula < 0) {
        // The sign takes one of the whole places: under "##0", "-12" fits, while "-123" is one too
        // long.
        if (texto.size() > inteiros) {
            backspace();
        }
        return;
    }
    if (texto.mid(virgula + 1, 20).size() > decimais) {
        backspace();
    }
    // virgula equals the number of characters before the comma, so this is the limit of the whole
    // part: under "##0.00", "1234,5" has 4 against 3.
    if (virgula + 1 > inteiros + 1) {
        backspace();
    }
}

void TEditNumero::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) {
        if (++iPvQtdVezesTeclaCtrl == 2) {
            AbreCalculadora();
        }
    } else {
        iPvQtdVezesTeclaCtrl = 0;
    }
    QLineEdit::keyPressEvent(event);
}

// Takes the result only up to the mask's largest number: "##0" gives a limit of 999, so 1000
// brings an error and an emptied edit. An empty mask gives no limit to compare with, and the text
// then stays.
void TEditNumero::AbreCalculadora() {
    double resultado = 0;
    if (Calculadora(this, resultado)) {
        const QString maior = MaiorValor(NormalizaMascara(MascaraEdicao));
        if (Numerico(maior)) {
            double limite = 0;
            if (TryStrToFloat(maior, limite) && limite >= resultado) {
                SetText(FloatToStr(resultado));
            } else {
                TMessageDialogSpec erro;
                erro.Text = QStringLiteral("Número inválido!");
                erro.Type = mtError;
                TDialogService::Instance().ShowMessage(erro);
                SetText(QString());
            }
        }
    }
    iPvQtdVezesTeclaCtrl = 0;
}
