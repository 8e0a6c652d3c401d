#include "controls/forms/VornTabelaORM.h"

#include <QMetaProperty>
#include <QWidget>
#include <vector>

#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/forms/VornEditORM.h"
#include "controls/edits/cxCurrencyCalcEdit.h"
#include "core/connection/VornORMBase.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// One control of the form bound to a binder: its property name and its text.
struct TControleORM {
    QWidget* Controle;
    QString NomeCampo;
    QObject* Binder;
};

TControleORM Vinculo(QWidget* widget) {
    if (auto* edit = qobject_cast<TVornEditORM*>(widget))
        return {edit, edit->NomeCampo, edit->TabelaORM};
    if (auto* numero = qobject_cast<TEditNumero*>(widget))
        return {numero, numero->NomeCampo, numero->TabelaORM};
    if (auto* data = qobject_cast<TDatePicker*>(widget))
        return {data, data->NomeCampo, data->TabelaORM};
    if (auto* moeda = qobject_cast<TcxMoedaEdit*>(widget))
        return {moeda, moeda->NomeCampo, moeda->TabelaORM};
    return {nullptr, {}, nullptr};
}

// The form's controls bound to this binder, in creation order.
std::vector<TControleORM> Controles(QWidget* form, const QObject* binder) {
    std::vector<TControleORM> controles;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const TControleORM vinculo = Vinculo(widget);
        if (vinculo.Controle && vinculo.Binder == binder)
            controles.push_back(vinculo);
    }
    return controles;
}

// The property of that name, or an invalid one after the message that names it.
QMetaProperty Propriedade(const TTabela& tabela, const QString& nome) {
    const QMetaObject* meta = tabela.metaObject();
    const int indice = meta->indexOfProperty(nome.toLatin1().constData());
    if (indice >= 0)
        return meta->property(indice);
    TMessageDialogSpec erro;
    erro.Text = QStringLiteral("Campo ") + nome + QStringLiteral(" da integração ORM inválido.");
    erro.Type = mtError;
    Dialogs().ShowMessage(erro);
    return {};
}

QString TextoDoControle(QWidget* controle) {
    if (auto* numero = qobject_cast<TEditNumero*>(controle))
        return numero->Text();
    if (auto* data = qobject_cast<TDatePicker*>(controle))
        return data->Text();
    if (auto* moeda = qobject_cast<TcxMoedaEdit*>(controle))
        return moeda->text().remove(QLatin1Char('.'));  // without the thousands separator
    return static_cast<QLineEdit*>(controle)->text();
}

// A text value is read as a number in the program's notation (comma decimals); an empty one is 0.
double ValorMoeda(const QVariant& valor) {
    if (valor.typeId() != QMetaType::QString)
        return valor.toDouble();
    const QString texto = valor.toString().trimmed();
    return texto.isEmpty() ? 0 : StrToFloat(texto);
}

void EscreveNoControle(QWidget* controle, const QVariant& valor) {
    if (auto* numero = qobject_cast<TEditNumero*>(controle))
        numero->SetText(valor.toString());
    else if (auto* data = qobject_cast<TDatePicker*>(controle))
        data->SetText(valor.toString());
    else if (auto* moeda = qobject_cast<TcxMoedaEdit*>(controle))
        moeda->SetValue(ValorMoeda(valor));
    else
        static_cast<QLineEdit*>(controle)->setText(valor.toString());
}

// The text as a value of the property's type; EConvertError when the type cannot take it.
QVariant Converte(const QString& texto, const QMetaProperty& propriedade) {
    switch (propriedade.metaType().id()) {
        case QMetaType::Int:
            return StrToInt(texto);
        case QMetaType::LongLong:
            return StrToInt64(texto);
        case QMetaType::Double:
            return StrToFloat(texto);
        case QMetaType::QDate:
            return DateTimeToQDate(StrToDate(texto));
        default:
            return texto;
    }
}

}  // namespace

TVornTabelaORM::TVornTabelaORM(QObject* owner) : QObject(owner) {}

void TVornTabelaORM::Abrir(QWidget* FormAtivo, TTabela& Tabela) {
    for (const TControleORM& controle : Controles(FormAtivo, this)) {
        const QMetaProperty propriedade = Propriedade(Tabela, controle.NomeCampo);
        if (propriedade.isValid())
            EscreveNoControle(controle.Controle, propriedade.read(&Tabela));
    }
}

void TVornTabelaORM::Salvar(QWidget* FormAtivo, TTabela& Tabela) {
    // Every text is converted before anything is written, so a failing control leaves no half-written
    // object behind.
    std::vector<std::pair<QMetaProperty, QVariant>> valores;
    for (const TControleORM& controle : Controles(FormAtivo, this)) {
        const QMetaProperty propriedade = Propriedade(Tabela, controle.NomeCampo);
        if (!propriedade.isValid())
            continue;
        try {
            valores.emplace_back(propriedade, Converte(TextoDoControle(controle.Controle), propriedade));
        } catch (const EConvertError& erro) {
            throw EConvertError(controle.Controle->objectName() + QStringLiteral(": ") + erro.Message());
        }
    }
    for (const auto& [propriedade, valor] : valores)
        propriedade.write(&Tabela, valor);
}
