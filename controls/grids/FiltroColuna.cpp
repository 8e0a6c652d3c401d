/*
 * Builds one filter cell, a button with the operator menu beside a text box, and turns the two
 * into a condition for a dataset's filter. The kOperadores table drives it: the menu, the button's
 * symbol and the condition's text come from its entries. A change of operator or text emits Mudou,
 * after which a listener can ask Condicao for the new condition. The names are looked up again on
 * a language change.
 */
#include "controls/grids/FiltroColuna.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <cstring>

#include "core/context/uTextosBiblioteca.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

struct TDefinicaoOperador {
    TFiltroColuna::TOperador operador;
    const char* nome;        // the library's text of the operator
    const char* simbolo;     // shown on the button
    const char* comparacao;  // %1 the field, %2 the quoted value
    const char* molde;       // the value inside its wildcards
};

// In the order of TOperador, which is the order of the menu.
const TDefinicaoOperador kOperadores[] = {
    {TFiltroColuna::Igual, "equals", "=", "%1 = %2", "%1"},
    {TFiltroColuna::Diferente, "does not equal", "<>", "%1 <> %2", "%1"},
    {TFiltroColuna::Menor, "is less than", "<", "%1 < %2", "%1"},
    {TFiltroColuna::MenorOuIgual, "is less than or equal to", "<=", "%1 <= %2", "%1"},
    {TFiltroColuna::Maior, "is greater than", ">", "%1 > %2", "%1"},
    {TFiltroColuna::MaiorOuIgual, "is greater than or equal to", ">=", "%1 >= %2", "%1"},
    {TFiltroColuna::Like, "like", "~", "%1 LIKE %2", "%1"},
    {TFiltroColuna::NotLike, "not like", "!~", "%1 NOT LIKE %2", "%1"},
    {TFiltroColuna::ComecaCom, "begins with", "a*", "%1 LIKE %2", "%1%"},
    {TFiltroColuna::NaoComecaCom, "does not begin with", "!a*", "%1 NOT LIKE %2", "%1%"},
    {TFiltroColuna::TerminaCom, "ends with", "*a", "%1 LIKE %2", "%%1"},
    {TFiltroColuna::NaoTerminaCom, "does not end with", "!*a", "%1 NOT LIKE %2", "%%1"},
    {TFiltroColuna::Contem, "contains", "*a*", "%1 LIKE %2", "%%1%"},
    {TFiltroColuna::NaoContem, "does not contain", "!*a*", "%1 NOT LIKE %2", "%%1%"},
};

// The operator's value is the index, so an entry placed out of the enum's order would give another
// operator's name and comparison.
const TDefinicaoOperador& Definicao(TFiltroColuna::TOperador operador) {
    return kOperadores[operador];
}

// Can a dataset read the typed value as a value of the field's type?
bool CabeNoTipo(const QString& valor, TFieldType tipo) {
    if (IsNumericType(tipo)) {
        double numero = 0;
        // Tried as typed, then with the point turned into the decimal separator: where that is a
        // comma, "1.5" is also tried as "1,5". The number itself is dropped; what counts is
        // whether it can be read.
        return TryStrToFloat(valor, numero) ||
               TryStrToFloat(QString(valor).replace(QLatin1Char('.'), FormatSettings().DecimalSeparator),
                             numero);
    }
    if (IsDateTimeType(tipo)) {
        TDateTime data = 0;
        return TryStrToDateTime(valor, data);
    }
    return true;
}

QString NomeOperador(TFiltroColuna::TOperador operador) {
    return TextosBiblioteca::Texto(TextosBiblioteca::kFiltro, Definicao(operador).nome);
}

}  // namespace

TFiltroColuna::TFiltroColuna(QWidget* owner) : QWidget(owner) {
    BotaoOperador = new QToolButton(this);
    BotaoOperador->setObjectName(QStringLiteral("BotaoOperador"));
    BotaoOperador->setPopupMode(QToolButton::InstantPopup);
    BotaoOperador->setAutoRaise(true);
    BotaoOperador->setFocusPolicy(Qt::NoFocus);
    FMenu = new QMenu(BotaoOperador);
    auto* escolha = new QActionGroup(FMenu);
    for (const TDefinicaoOperador& definicao : kOperadores) {
        QAction* acao = FMenu->addAction(QString());
        acao->setCheckable(true);
        escolha->addAction(acao);
        // operador is captured by value because definicao is a reference that ends with each turn
        // of the loop.
        connect(acao, &QAction::triggered, this,
                [this, operador = definicao.operador] { SetOperador(operador); });
    }
    BotaoOperador->setMenu(FMenu);
    Valor = new QLineEdit(this);
    Valor->setObjectName(QStringLiteral("Valor"));
    // textChanged also fires when code sets the text, so a box cleared by the program is announced
    // as typing is.
    connect(Valor, &QLineEdit::textChanged, this, &TFiltroColuna::Mudou);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addWidget(BotaoOperador);
    linha->addWidget(Valor, 1);
    setFocusProxy(Valor);
    // Comes after the loop above: it takes the actions by operator index, so the menu must be
    // full.
    NomeiaOperadores();
}

// The new operator is stored first, as NomeiaOperadores and the listeners of Mudou read it.
// Choosing the current operator again refreshes the menu but emits nothing.
void TFiltroColuna::SetOperador(TOperador operador) {
    const bool mudou = operador != FOperador;
    FOperador = operador;
    NomeiaOperadores();
    if (mudou) {
        emit Mudou();
    }
}

QStringList TFiltroColuna::NomesOperadores() const {
    QStringList nomes;
    for (const QAction* acao : FMenu->actions()) {
        nomes << acao->text();
    }
    return nomes;
}

// For a text field NOME, the operator Contem and the value ANA, the mould gives %ANA% and the
// result is UPPER(NOME) LIKE '%ANA%'.
QString TFiltroColuna::Condicao(const QString& campo, TFieldType tipo) const {
    const QString valor = Valor->text().trimmed();
    if (valor.isEmpty()) {
        return {};
    }
    const TDefinicaoOperador& definicao = Definicao(FOperador);
    // LIKE and NOT LIKE compare with a pattern rather than a whole value, so the type check is
    // skipped for them.
    if (!std::strstr(definicao.comparacao, "LIKE") && !CabeNoTipo(valor, tipo)) {
        // Compared as it is, the dataset would fail to read it as the field's type.
        return QStringLiteral("%1 IS NULL AND %1 IS NOT NULL").arg(campo);
    }
    const QString comparado = IsStringType(tipo) ? QStringLiteral("UPPER(%1)").arg(campo) : campo;
    // Both texts go in with one arg call: filled one after the other, a "%2" inside the field's
    // name would be taken as a placeholder.
    return QString::fromLatin1(definicao.comparacao)
        .arg(comparado, QuotedStr(QString::fromLatin1(definicao.molde).arg(valor)));
}

// The operators' names follow the language: the context replacing the filter texts sends it.
void TFiltroColuna::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        NomeiaOperadores();
    }
    QWidget::changeEvent(event);
}

void TFiltroColuna::NomeiaOperadores() {
    const QList<QAction*> acoes = FMenu->actions();
    for (const TDefinicaoOperador& definicao : kOperadores) {
        QAction* acao = acoes.at(definicao.operador);
        acao->setText(NomeOperador(definicao.operador));
        // setChecked does not emit triggered, so this does not come back into SetOperador.
        acao->setChecked(definicao.operador == FOperador);
    }
    BotaoOperador->setText(QString::fromLatin1(Definicao(FOperador).simbolo));
    BotaoOperador->setToolTip(NomeOperador(FOperador));
}
