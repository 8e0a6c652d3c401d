// The approximate tax burden of the public price of parts, vehicles and services by the rates of
// their NCM or NBS code for one state.
#include <QStringList>

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The first 8 characters of a code cast to a 10-character text.
QString CorteCodigo(const QString& coluna) {
    // The two databases name the substring function differently. The column is joined into the SQL
    // as text, so it has to be a column name written in the code and not a value from outside. A
    // code 1234567890 is compared as 12345678.
    const bool sqlServer = Aplicacao->BancoDados == QLatin1String("SQLSERVER");
    return (sqlServer ? QStringLiteral("SUBSTRING ( CAST (") : QStringLiteral("SUBSTR ( CAST ( ")) + coluna +
           QStringLiteral(" AS CHAR (10)), 1,8) ");
}

// The rates follow the three descriptive columns in each query and so land at positions 3 to 6,
// where Acrescenta reads them. The text ends in a comma because the price comes next, and it needs
// the rate table under the alias NCM.
const QString kTaxas = QStringLiteral(
    "NCM.PCT_ALIQ_NACIONAL, NCM.PCT_ALIQ_IMPORTA, NCM.PCT_ALIQ_ESTADUAL, NCM.PCT_ALIQ_MUNICIPAL, ");

// The situations of a caller's list ("'E', 'R'" or "1, 2"), each bound as its own parameter.
QString SituacoesLigadas(const QString& pSituacoes, TParams& params) {
    // The list "'E', 'R'" creates SITUACAO0 with E and SITUACAO1 with R, and returns " and
    // VV.SITUACAO in (:SITUACAO0, :SITUACAO1)". The values themselves do not enter the SQL text.
    QStringList nomes;
    for (const QString& parte : pSituacoes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString valor = parte.trimmed();
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one; it stays in the value and is refused below.
        if (valor.size() >= 2 && valor.startsWith(QLatin1Char('\'')) && valor.endsWith(QLatin1Char('\''))) {
            valor = valor.mid(1, valor.size() - 2);
        }
        // The split knows nothing of quotes, so a comma inside a quoted value cuts it in two:
        // 'A,B' becomes 'A and B', and the leftover quote raises here.
        if (valor.contains(QLatin1Char('\''))) {
            throw Exception(QStringLiteral("Lista de situações inválida: [%1].").arg(pSituacoes));
        }
        // Numbering by the names collected so far keeps each parameter name distinct.
        const QString nome = QStringLiteral("SITUACAO%1").arg(nomes.size());
        params.CreateParam(ftString, nome).SetAsString(valor);
        nomes.append(QLatin1Char(':') + nome);
    }
    // An empty list returns no condition at all, which means vehicles in every situation.
    return nomes.isEmpty() ? QString() : QStringLiteral(" and VV.SITUACAO in (%1)").arg(nomes.join(QLatin1String(", ")));
}

void CriaResultado(TClientDataSet& resultado) {
    // SEQUENCIA keeps the order in which the rows were read, since the index set below presents
    // them by description and fiscal code instead.
    resultado.FieldDefs.Add(QStringLiteral("SEQUENCIA"), ftInteger);
    resultado.FieldDefs.Add(QStringLiteral("CODIGO"), ftString, 20);
    resultado.FieldDefs.Add(QStringLiteral("DESCRICAO"), ftString, 50);
    resultado.FieldDefs.Add(QStringLiteral("POSICAO_FISCAL"), ftString, 20);
    resultado.FieldDefs.Add(QStringLiteral("PCT_ALIQ_NACIONAL"), ftFloat);
    resultado.FieldDefs.Add(QStringLiteral("PCT_ALIQ_IMPORTA"), ftFloat);
    resultado.FieldDefs.Add(QStringLiteral("PRECO_PUBLICO"), ftFloat);
    resultado.FieldDefs.Add(QStringLiteral("EH_PROD_IMPORTADO"), ftString, 1);
    for (const char* nome : {"VAL_IMPOSTO_NACIONAL", "VAL_IMPOSTO_IMPORTA", "PCT_ALIQ_ESTADUAL", "PCT_ALIQ_MUNICIPAL",
                             "VAL_IMPOSTO_ESTADUAL", "VAL_IMPOSTO_MUNICIPAL"}) {
        resultado.FieldDefs.Add(QLatin1String(nome), ftFloat);
    }
    // The index is defined before CreateDataSet and can be selected by name only after it.
    resultado.IndexDefs.Add(QStringLiteral("INDICE1"), QStringLiteral("DESCRICAO;POSICAO_FISCAL"), 0);
    resultado.CreateDataSet();
    resultado.SetIndexName(QStringLiteral("INDICE1"));
}

// A rate of 12.5 on a price of 200 gives 12.5 / 100 * 200 = 25. A rate or price of zero or less
// gives 0.
double Imposto(double taxa, double preco) {
    return taxa <= 0 || preco <= 0 ? 0 : ArredondaValor(-2, taxa / 100 * preco);
}

// Adds the rows of one query (columns: code, description, fiscal code, the four rates, price,
// imported flag), numbering them on from the last.
void Acrescenta(TClientDataSet& resultado, int& sequencia, const QString& sql, const TParams& params) {
    // Columns are read by position, so the three SELECTs in ValImpostoIBPT must keep the same nine
    // columns in the same order, 0 to 8. The counter is passed by reference, so the numbering runs
    // on from parts to vehicles to services.
    auto linhas = dmConexao->SQLConnection->OpenCursor(sql, &params);
    while (linhas->Next()) {
        const double nacional = linhas->Value(3).toDouble();
        const double importa = linhas->Value(4).toDouble();
        const double estadual = linhas->Value(5).toDouble();
        const double municipal = linhas->Value(6).toDouble();
        // A null price reads as 0, which keeps the row and makes its four taxes 0. This can happen
        // to a service that has no price of its own and finds none in the price policy.
        const double preco = linhas->Value(7).toDouble();
        resultado.Append();
        resultado.FieldByName(QStringLiteral("SEQUENCIA")).SetAsInteger(++sequencia);
        resultado.FieldByName(QStringLiteral("CODIGO")).SetAsString(linhas->Value(0).toString());
        resultado.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(linhas->Value(1).toString());
        resultado.FieldByName(QStringLiteral("POSICAO_FISCAL")).SetAsString(linhas->Value(2).toString());
        resultado.FieldByName(QStringLiteral("PCT_ALIQ_NACIONAL")).SetAsFloat(nacional);
        resultado.FieldByName(QStringLiteral("PCT_ALIQ_IMPORTA")).SetAsFloat(importa);
        resultado.FieldByName(QStringLiteral("PRECO_PUBLICO")).SetAsFloat(preco);
        resultado.FieldByName(QStringLiteral("EH_PROD_IMPORTADO")).SetAsString(linhas->Value(8).toString());
        resultado.FieldByName(QStringLiteral("PCT_ALIQ_ESTADUAL")).SetAsFloat(estadual);
        resultado.FieldByName(QStringLiteral("PCT_ALIQ_MUNICIPAL")).SetAsFloat(municipal);
        // The national and import taxes test only the price, while Imposto also tests the rate;
        // for a rate of 0 both ways give 0.
        resultado.FieldByName(QStringLiteral("VAL_IMPOSTO_NACIONAL"))
            .SetAsFloat(preco <= 0 ? 0 : ArredondaValor(-2, nacional / 100 * preco));
        resultado.FieldByName(QStringLiteral("VAL_IMPOSTO_IMPORTA"))
            .SetAsFloat(preco <= 0 ? 0 : ArredondaValor(-2, importa / 100 * preco));
        resultado.FieldByName(QStringLiteral("VAL_IMPOSTO_ESTADUAL")).SetAsFloat(Imposto(estadual, preco));
        resultado.FieldByName(QStringLiteral("VAL_IMPOSTO_MUNICIPAL")).SetAsFloat(Imposto(municipal, preco));
        resultado.Post();
    }
}

}  // namespace

TDataPacket TdmRelatoriosQueltaServer::ValImpostoIBPT(const QString& pSituacoes, const QString& pUF, int pConsiderar,
                                                      QString& pErro) {
    // Cleared first, so an empty text afterwards means that the queries asked for ran to their
    // end.
    pErro.clear();
    TClientDataSet resultado;
    // Built outside the try block, so that there is a result to return even when the first query
    // fails.
    CriaResultado(resultado);
    int sequencia = 0;
    try {
        // Shared by the queries: company and state are named in all three, the branch only in the
        // price lookup of the services.
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        params.CreateParam(ftString, QStringLiteral("UF")).SetAsString(pUF);
        // The value 3 passes all three tests and runs the groups one after another. A value
        // outside 0 to 3 runs none and returns an empty packet without an error.
        if (pConsiderar == 0 || pConsiderar == 3) {
            // The rate table is joined by plain equality, so a part whose code has no rate row for
            // the state is left out, as are parts without a price above zero. A null
            // PCT_PIS_IMPORTA fails the comparison and gives 'N'.
            Acrescenta(resultado, sequencia,
                       QStringLiteral("select PIE.ITEM_ESTOQUE_PUB, PIE.DES_ITEM_ESTOQUE, PIE.POSICAO_FISCAL, ") +
                           kTaxas +
                           QStringLiteral("PIE.PRECO_PUBLICO_ATUAL, case when PIE.PCT_PIS_IMPORTA > 0 then 'S' else "
                                          "'N' end from PEC_ITEM_ESTOQUE PIE, FAT_IMPOSTO_NCM_NBS NCM where "
                                          "PIE.EMPRESA = :EMPRESA and NCM.TABELA_NCM_NBS = 0 and NCM.UF = :UF and "
                                          "NCM.CODIGO_NCM_NBS = ") +
                           CorteCodigo(QStringLiteral("PIE.POSICAO_FISCAL")) +
                           QStringLiteral(" and PIE.PRECO_PUBLICO_ATUAL > 0 order by PIE.ITEM_ESTOQUE"),
                       params);
        }
        if (pConsiderar == 1 || pConsiderar == 3) {
            // The situations are added to a copy, so the services query that may follow does not
            // receive parameters it does not name.
            TParams veiculos(params);
            const QString situacoes = SituacoesLigadas(pSituacoes, veiculos);
            // The price comes from the model and not from the single vehicle. There is no price
            // condition here, so a vehicle whose model has no price is still listed, with taxes of
            // 0.
            Acrescenta(resultado, sequencia,
                       QStringLiteral("select VV.VEICULO, VM.DES_MODELO, VV.POSICAO_FISCAL, ") + kTaxas +
                           QStringLiteral("VM.PRECO_PUBLICO, case when VV.PCT_PIS_IMPORTA > 0 then 'S' else 'N' end "
                                          "from VEI_VEICULO VV, VEI_MODELO VM, FAT_IMPOSTO_NCM_NBS NCM where "
                                          "VV.EMPRESA = :EMPRESA and NCM.TABELA_NCM_NBS = 0 and NCM.UF = :UF and "
                                          "NCM.CODIGO_NCM_NBS = ") +
                           CorteCodigo(QStringLiteral("VV.POSICAO_FISCAL")) +
                           QStringLiteral(" and VM.EMPRESA = VV.EMPRESA and VM.MODELO = VV.MODELO") + situacoes +
                           QStringLiteral(" order by VV.VEICULO"),
                       veiculos);
        }
        if (pConsiderar == 2 || pConsiderar == 3) {
            // A service's own unit price wins when it is above zero; otherwise the public price of
            // the default policy of the current branch is taken. Services match rate rows with
            // TABELA_NCM_NBS 1, parts and vehicles those with 0, and they are always flagged as
            // not imported.
            Acrescenta(
                resultado, sequencia,
                QStringLiteral("select SERV.SERVICO || SERV.MAODEOBRA, OM.DES_RESUMIDA, CAT.COD_NBS, ") + kTaxas +
                    QStringLiteral(
                        "case when SERV.VAL_SERVICO_UNITARIO > 0 then SERV.VAL_SERVICO_UNITARIO else (select "
                        "POL.PRC_PUBLICO from OFI_PARAMETRO PAR, OFI_POLITICA_PRECO POL where PAR.EMPRESA = :EMPRESA "
                        "and PAR.REVENDA = :REVENDA and POL.EMPRESA = PAR.EMPRESA and POL.REVENDA = PAR.REVENDA and "
                        "POL.POLITICA_PRECO = PAR.POLITICA_PADRAO) end, 'N' from OFI_SERVICO SERV, OFI_MAODEOBRA OM, "
                        "OFI_CATEGORIA_SERVICO CAT, FAT_IMPOSTO_NCM_NBS NCM where SERV.EMPRESA = :EMPRESA and "
                        "OM.EMPRESA = SERV.EMPRESA and OM.MAODEOBRA = SERV.MAODEOBRA and CAT.EMPRESA = SERV.EMPRESA "
                        "and CAT.CATEGORIA_SERVICO = SERV.CATEGORIA_SERVICO and NCM.TABELA_NCM_NBS = 1 and NCM.UF = "
                        ":UF and NCM.CODIGO_NCM_NBS = ") +
                    CorteCodigo(QStringLiteral("CAT.COD_NBS")) + QStringLiteral(" order by SERV.SERVICO"),
                params);
        }
    } catch (const Exception& e) {
        // Groups finished before the failure stay in the result: if the vehicles fail, the parts
        // are still returned along with the message.
        pErro = e.Message();
    }
    return resultado.Data();
}
