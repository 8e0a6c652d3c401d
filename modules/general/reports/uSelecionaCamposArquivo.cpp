/*
 * Lets the user choose which fields of a dataset are exported. The dataset's fields are first
 * listed in campos, then copied row by row into the picker's own table, where the ticks are set
 * from the current pick and later read back. The result is a text list of quoted names, the same
 * form in which the current pick comes in.
 */
#include "modules/general/reports/uSelecionaCamposArquivo.h"

#include "modules/general/functions/BuscaUmRegistro.h"
#include "modules/general/commerce/uGeralListas.h"
#include "platform/data/Field.h"

namespace {

void ListaCampos(TClientDataSet& campos, TDataSet& dtsTabela) {
    for (int i = 0; i < dtsTabela.FieldCount(); ++i) {
        const TField& campo = dtsTabela.Fields(i);
        if (campo.ConstraintErrorMessage == QLatin1String("NAO MOSTRA") ||
            campo.FieldName().startsWith(QLatin1String("QUEBRA"))) {
            continue;
        }
        campos.Append();
        // The position is the field's index in the dataset, so fields left out leave gaps in the
        // numbering.
        campos.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(i);
        campos.FieldByName(QStringLiteral("CAMPO")).SetAsString(campo.FieldName());
        try {
            campos.Post();
        } catch (...) {
            // Drops the refused row, so the dataset is not left in the middle of an insertion when
            // the error reaches the caller.
            campos.Cancel();
            throw;
        }
    }
}

}  // namespace

QString SelecionaCamposArquivo(TClientDataSet& campos, TDataSet& dtsTabela, const QString& atual,
                               const QString& NomeTabela) {
    ListaCampos(campos, dtsTabela);
    TfrmBuscaUmRegistro janela;
    janela.setWindowTitle(QStringLiteral("Selecione os Campos ") + NomeTabela);
    janela.SelecaoMultipla = true;
    janela.CriaCampos(QStringLiteral("Ordem"), ftInteger, 0);
    janela.CriaCampos(QStringLiteral("Campo"), ftString, 70);
    janela.CriaIndice(QStringLiteral("Ordem"));
    TClientDataSet& linhas = *janela.cdsConsRegistro;
    for (campos.First(); !campos.Eof(); campos.Next()) {
        const QString nome = campos.FieldByName(QStringLiteral("CAMPO")).AsString();
        linhas.Append();
        linhas.FieldByName(QStringLiteral("Ordem")).SetAsInteger(campos.FieldByName(QStringLiteral("ORDEM")).AsInteger());
        linhas.FieldByName(QStringLiteral("Campo")).SetAsString(nome);
        linhas.FieldByName(QStringLiteral("Sel")).SetAsBoolean(EncontrouCampo(atual, nome));
        linhas.Post();
    }
    linhas.First();
    if (janela.Executa() != QDialog::Accepted) {
        return QStringLiteral("Cancelou");
    }
    QString lista;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        if (linhas.FieldByName(QStringLiteral("Sel")).AsBoolean()) {
            lista += QStringLiteral(",'") + linhas.FieldByName(QStringLiteral("Campo")).AsString() + QLatin1Char('\'');
        }
    }
    // Removes the leading comma: ",'A','B'" becomes "'A','B'". With nothing ticked the result is
    // empty.
    return lista.mid(1);
}
