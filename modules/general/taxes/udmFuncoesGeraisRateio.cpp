// The sale's additional amounts (freight, insurance, packing, financial charges) spread over its
// item lines in proportion to their value, and two small helpers of invoice building.

#include <array>
#include <cmath>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"

namespace {

// The -2 is the decimal position, so values are kept to two places. Line values and shares pass
// through here before they are added up, which makes the sums match what the lines store.
double R(double valor) {
    return ArredondaValor(-2, valor);
}

// The values index kCamposRateio and the arrays of amounts, so their order is fixed. kQtdCampos
// must stay last because its value, 4, is the number of amounts.
enum TCampoRateio { crFrete, crSeguro, crEmbalagem, crEncargos, kQtdCampos };

// These names are the columns written on the item lines. The select in ValoresAdicionais lists the
// same four in the same order, since its result is read by position.
const char* const kCamposRateio[] = {"VAL_FRETE", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"};

double Valor(const TDataSet& linhas, const QString& campo) {
    return linhas.FieldByName(campo).AsFloat();
}

// Net value of the current row: quantity 3 at 10.00 with a discount of 2.50 gives 27.50. The
// discount is taken once for the line, not per unit.
double ValorDaLinha(const TDataSet& linhas, const QString& campoQuantidade) {
    return R(Valor(linhas, campoQuantidade) * Valor(linhas, QStringLiteral("VAL_UNITARIO")) -
             Valor(linhas, QStringLiteral("VAL_DESCONTO")));
}

// The four amounts of the sale, in the order of kCamposRateio; zeros without a row.
std::array<double, kQtdCampos> ValoresAdicionais(int contato, const QString& origem, const QString& empresa,
                                                   const QString& revenda) {
    TValoresSQL valores;
    valores.InteiroDoTexto(QStringLiteral("EMPRESA"), empresa)
        .InteiroDoTexto(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("CONTATO"), contato)
        .Texto(QStringLiteral("ORIGEM"), origem);
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select VAL_FRETE, VAL_SEGURO, VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS from "
                       "FAT_DADO_ADICIONAL where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO "
                       "and ORIGEM = :ORIGEM"),
        valores.Params);
    // The braces zero the array, and the isEmpty test in the loop keeps those zeros when the sale
    // has no row.
    std::array<double, kQtdCampos> valoresAdicionais{};
    for (int campo = 0; campo < kQtdCampos && !linha.isEmpty(); ++campo) {
        valoresAdicionais[campo] = linha.at(campo).toDouble();
    }
    return valoresAdicionais;
}

// The cents lost to rounding go to the first line that received some of that amount.
void CorrigeArredondamento(TDataSet& linhas, const std::array<double, kQtdCampos>& valores,
                           const std::array<double, kQtdCampos>& somas) {
    // Half a cent is the threshold, so binary noise in the sums is not mistaken for a missing
    // cent.
    std::array<bool, kQtdCampos> pendente{};
    for (int campo = 0; campo < kQtdCampos; ++campo) {
        pendente[campo] = std::abs(valores[campo] - somas[campo]) > 0.005;
    }
    static const TCampoRateio kOrdemCorrecao[] = {crFrete, crEmbalagem, crSeguro, crEncargos};
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        for (const TCampoRateio campo : kOrdemCorrecao) {
            TField& field = linhas.FieldByName(QString::fromLatin1(kCamposRateio[campo]));
            if (!pendente[campo] || field.AsFloat() == 0) {
                continue;
            }
            linhas.Edit();
            // With 10.00 over three equal lines each gets 3.33, the sum is 9.99, and this line
            // becomes 3.33 + 10.00 - 9.99 = 3.34.
            field.SetAsFloat(R(field.AsFloat() + valores[campo] - somas[campo]));
            linhas.Post();
            // Clearing the flag makes one line take the whole difference; later lines would
            // otherwise receive it again.
            pendente[campo] = false;
        }
    }
}

}  // namespace

// Works in two passes over the dataset: the first writes each line's rounded share and sums the
// shares, the second, in CorrigeArredondamento, settles the difference against the amounts of the
// sale. QuantidadeQTde selects the quantity column and, as "QL", also makes the lines themselves
// the total. The cursor is moved and not restored.
void TdmFuncoesGerais::RateioDadosAdicionais(TDataSource& dtsTabelaRateio, int PContato, const QString& POrigem,
                                             const QString& PEmpresa, const QString& PRevenda, double PTotalPecas,
                                             const QString& QuantidadeQTde) {
    try {
        TDataSet* tabela = dtsTabelaRateio.DataSet();
        if (tabela == nullptr) {
            throw Exception(QStringLiteral("Tabela do rateio não informada."));
        }
        TDataSet& linhas = *tabela;
        // "QL" also starts with Q, so it reads QUANTIDADE like other Q values; text without the
        // leading Q reads QTDE.
        const bool somenteLinhas = QuantidadeQTde == QLatin1String("QL");
        const QString campoQuantidade = QuantidadeQTde.startsWith(QLatin1Char('Q')) ? QStringLiteral("QUANTIDADE")
                                                                                    : QStringLiteral("QTDE");
        double total = PTotalPecas;
        if (somenteLinhas) {
            total = 0;
            for (linhas.First(); !linhas.Eof(); linhas.Next()) {
                total += ValorDaLinha(linhas, campoQuantidade);
            }
        }
        std::array<double, kQtdCampos> valores = ValoresAdicionais(PContato, POrigem, PEmpresa, PRevenda);
        // The total is the divisor of every share, so a total within 0.001 of zero ends the method
        // before a line is edited.
        const bool temTotal = std::abs(total) > 0.001;
        // A partial invoice carries only the share of its lines.
        if (somenteLinhas && temTotal && total < PTotalPecas) {
            for (double& valor : valores) {
                if (valor > 0) {
                    // With lines worth 200.00 of a sale of 600.00, a freight of 30.00 becomes
                    // 30.00 * 33.33...% = 10.00.
                    valor = R(valor * (total * 100 / PTotalPecas) / 100);
                }
            }
        }
        if (!temTotal) {
            return;
        }
        std::array<double, kQtdCampos> somas{};
        const bool pelaNota = POrigem.contains(QLatin1Char('L'));
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            const double valorLinha = pelaNota ? R(Valor(linhas, QStringLiteral("VAL_TOTAL_NOTA_ITEM")) -
                                                   Valor(linhas, QStringLiteral("VAL_DESCONTO")))
                                               : ValorDaLinha(linhas, campoQuantidade);
            linhas.Edit();
            for (int campo = 0; campo < kQtdCampos; ++campo) {
                // A line of 50.00 in a total of 200.00 takes 25% of each amount, so a freight of
                // 20.00 gives it 5.00.
                const double parte = R(valorLinha * 100 / total / 100 * valores[campo]);
                linhas.FieldByName(QString::fromLatin1(kCamposRateio[campo])).SetAsFloat(parte);
                // The rounded share is summed, not the exact one, because the correction needs the
                // difference to what was really stored.
                somas[campo] += parte;
            }
            linhas.Post();
        }
        CorrigeArredondamento(linhas, valores, somas);
    } catch (const std::exception& e) {
        // The error ends in a message and does not reach the caller; lines already posted are not
        // restored here.
        ExibeMensagem(QStringLiteral("Erro ao realizar o rateio dos dados adicionais - ") + QString::fromUtf8(e.what()),
                      mtError, {mbOK});
    }
}

// A null INDTOT counts as 1 and gives true, but an operation code without a row gives false.
// RetornaIndTotCFOP differs there: it answers 1 when there is no row.
bool TdmFuncoesGerais::TestaSomarAoTotalNF(const QString& pCodCFO) {
    TValoresSQL valores;
    valores.Sessao().InteiroDoTexto(QStringLiteral("CFOP"), pCodCFO);
    const QVariantList linha =
        PrimeiraLinhaSQL(QStringLiteral("select coalesce(INDTOT, 1) from FAT_CODFISCAL_OPERACAO where EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP"),
                         valores.Params);
    return !linha.isEmpty() && linha.at(0).toInt() == 1;
}

// Up to nine characters pass unchanged; longer text keeps its last nine, so "1234567890" becomes
// "234567890".
QString TdmFuncoesGerais::DefineNumeroNota(const QString& sPfNumeroNF) {
    return sPfNumeroNF.length() < 10 ? sPfNumeroNF : sPfNumeroNF.right(9);
}
