/*
 * Builds line edits that limit what is typed, and moves dataset rows into a combo and its key back
 * out. CarregaLookup fills two parallel lists, keys in Values and captions in the items, and
 * ChaveLookup later reads the key side as a number.
 */
#include "modules/customers/uCamposClientes.h"

#include <QRegularExpressionValidator>

#include "platform/data/Field.h"

namespace {

void AplicaCaixa(QLineEdit* edicao, TCaixa caixa) {
    if (caixa == TCaixa::Normal) {
        return;
    }
    // textEdited fires for typing but not for setText, so the setText below does not re-enter this
    // handler, and text set by code keeps its case.
    QObject::connect(edicao, &QLineEdit::textEdited, edicao, [edicao, caixa](const QString& texto) {
        const QString convertido = caixa == TCaixa::Maiusculas ? texto.toUpper() : texto.toLower();
        if (convertido != texto) {
            // setText moves the cursor to the end, which would disturb typing in mid-text.
            const int cursor = edicao->cursorPosition();
            edicao->setText(convertido);
            edicao->setCursorPosition(cursor);
        }
    });
}

}  // namespace

QLineEdit* EdicaoTexto(QWidget* pai, const char* nome, int tamanho, TCaixa caixa) {
    auto* edicao = new QLineEdit(pai);
    edicao->setObjectName(QString::fromLatin1(nome));
    edicao->setMaxLength(tamanho);
    AplicaCaixa(edicao, caixa);
    return edicao;
}

QLineEdit* EdicaoDigitos(QWidget* pai, const char* nome, int tamanho) {
    auto* edicao = new QLineEdit(pai);
    edicao->setObjectName(QString::fromLatin1(nome));
    edicao->setMaxLength(tamanho);
    // A validator filters typing only; setText from code can still put other characters in.
    edicao->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edicao));
    return edicao;
}

void CarregaLookup(TDBComboBoxQOR& combo, TDataSet& lista, const QString& campoChave,
                   const QString& campoLista, const std::function<bool(TDataSet&)>& filtro) {
    // Read before the lists are replaced, so it can be chosen again below.
    const QString atual = combo.Value();
    QStringList itens;
    QStringList valores;
    if (lista.Active()) {
        for (lista.First(); !lista.Eof(); lista.Next()) {
            if (filtro && !filtro(lista)) {
                continue;
            }
            valores << lista.FieldByName(campoChave).AsString();
            itens << lista.FieldByName(campoLista).AsString();
        }
        lista.First();
    }
    combo.Values = valores;
    combo.SetItems(itens);
    if (!atual.isEmpty()) {
        combo.SetValue(atual);
    }
}

int ChaveLookup(const TDBComboBoxQOR& combo) {
    bool ok = false;
    const double chave = combo.Value().toDouble(&ok);
    // The cast drops decimals: "12.9" gives 12.
    return ok ? static_cast<int>(chave) : 0;
}
