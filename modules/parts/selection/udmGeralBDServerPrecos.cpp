// The part selection's pricing on the server: classes and replacement model of a row's item, its real
// price after policies and promotions, availability and cost; and the interstate sharing surcharge.

#include <QRegularExpression>

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/profitability/uRentabilidade.h"
#include "modules/parts/selection/udmGeralBDServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"

namespace {

// The price raised by a percentage; warranty surcharges are rounded to cents before they are added.
double Acrescimo(double preco, double percentual, bool arredonda) {
    // At 3.5 percent, 10.99 rises by 0.38465. Rounded, that adds 0.38 and gives 11.37; unrounded,
    // the price is 11.37465.
    const double acrescimo = preco * percentual / 100;
    return preco + (arredonda ? SimpleRoundTo(acrescimo, -2) : acrescimo);
}

}  // namespace

// Any value other than S counts as no. The parameter is read from the database at each call, and
// PrecoPolitica asks for it just when Usa_Politica_Preco is off.
bool TdmGeralBDServer::UtilizaPoliticaDeptoABC() {
    return Pecas::Valor(
               QStringLiteral("select UTILIZA_POLT_DEPTO_ABC from PEC_PARAMETRO where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA"),
               {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}})
               .toString() == QLatin1String("S");
}

bool TdmGeralBDServer::BuscaPoliticaDeptoABC(int pDepartamento, const QString& pCurva,
                                             const QString& pValorizacao, double& pPolitica) {
    // Cleared first, so that a false return does not leave the caller with an earlier value.
    pPolitica = 0;
    if (pCurva.isEmpty()) {
        return false;
    }
    try {
        pPolitica = Pecas::Valor(QStringLiteral(
                                     "select coalesce(POLITICA, 0) from PEC_POLT_DEPTO_ABC where EMPRESA = "
                                     ":EMPRESA and REVENDA = :REVENDA and DEPTO = :DEPTO and CURVA = :CURVA "
                                     "and VALORIZACAO = :VALORIZACAO"),
                                 {{"EMPRESA", Aplicacao->Empresa},
                                  {"REVENDA", Aplicacao->Revenda},
                                  {"DEPTO", pDepartamento},
                                  {"CURVA", pCurva},
                                  {"VALORIZACAO", pValorizacao}})
                        .toDouble();
    } catch (const std::exception&) {
        // A failed query counts as no department policy, and the pricing goes on with the next
        // rule.
        pPolitica = 0;
        return false;
    }
    // A policy of 0 is the same as none here, so the numbered policies still get their turn. An
    // origin policy of 0 behaves differently and ends the search.
    return pPolitica != 0;
}

// The price policies in force, first rule that applies.
double TdmGeralBDServer::PrecoPolitica(double preco, const QString& pValorizacao, const QString& abc,
                                       const double (&garantia)[4], bool pUtilizaPoliticaItem,
                                       int pDepartamento, double dLcPctPoliticaOrigem) {
    // This test governs all the rules below: with both parameters off, even an origin policy is
    // not applied.
    if (!Aplicacao->Usa_Politica_Preco && !UtilizaPoliticaDeptoABC()) {
        return preco;
    }
    double politica = 0;
    // Needs the row's ABC class, so AtualizaSelPeca must find the classes before it prices. The
    // lookup runs even when an origin policy then takes precedence.
    const bool departamento =
        pUtilizaPoliticaItem && BuscaPoliticaDeptoABC(pDepartamento, abc, pValorizacao, politica);
    const int n = Aplicacao->Politica_Atual;
    const bool emGarantia = pValorizacao == QLatin1String("G");
    // Any value above -1 applies, including 0, which returns the price unchanged and keeps the
    // department and numbered policies out.
    if (dLcPctPoliticaOrigem > -1) {
        return Acrescimo(preco, dLcPctPoliticaOrigem, emGarantia);
    }
    if (departamento) {
        return Acrescimo(preco, politica, emGarantia);
    }
    // Keeps n - 1 within the four positions of both arrays below; any other number means no
    // numbered policy.
    if (n < 1 || n > 4) {
        return preco;
    }
    // Warranty uses the percentages received from the client instead of the program's policies,
    // and a percentage of 0 leaves the price as it is.
    if (emGarantia) {
        return garantia[n - 1] != 0 ? Acrescimo(preco, garantia[n - 1], true) : preco;
    }
    const double fatores[] = {Aplicacao->Politica_1, Aplicacao->Politica_2, Aplicacao->Politica_3,
                              Aplicacao->Politica_4};
    // These factors are fractions, while Acrescimo takes percentages: 0.1 here raises 100 to 110,
    // as 10 would there. The result is not rounded.
    return preco + fatores[n - 1] * preco;
}

// Works in steps that feed each other: the classes come first because the ABC class selects the
// department policy, then the policy price, then a promotion that may replace it, then the average
// cost if the price is still nil, and last availability and cost. With pPreco true it stops after
// the classes, leaving the real price, availability and cost as the caller passed them.
void TdmGeralBDServer::AtualizaSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto,
                                       double& pDisponivel, int& pPrazoEntrega, QString& pClABC123,
                                       QString& pTemPromocao, int pItemEstoque, int pItemEstoqueSubstituto,
                                       bool pPreco, const QString& pValorizacao, const QString& pPromocoes,
                                       double pPctPolitica1Gar, double pPctPolitica2Gar,
                                       double pPctPolitica3Gar, double pPctPolitica4Gar, double pValPreco,
                                       bool pUtilizaPoliticaItem, int pDepartamento,
                                       double dLcPctPoliticaOrigem) {
    // Takes both kinds of line end and drops empty lines, so an empty text gives no promotion to
    // look up.
    const QStringList promocoes =
        pPromocoes.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // Reset before any lookup, so an item without classes or model returns zeros, an empty class
    // and N.
    pGiroIdeal = 0;
    pPrazoEntrega = 0;
    pClABC123.clear();
    pTemPromocao = QStringLiteral("N");
    QString abc;
    if (pItemEstoque > 0) {
        // If item 100 has substitute 205, the classes and the replacement model are those of 205,
        // while promotion, average cost, availability and cost price below are still those of item
        // 100.
        const int classificado = pItemEstoqueSubstituto > 0 ? pItemEstoqueSubstituto : pItemEstoque;
        const QVariantList classes = Rentabilidade::Linha(
            QStringLiteral(
                "select CLASS_ABC, CLASS_XYZ from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA "
                "= :REVENDA and ITEM_ESTOQUE = :ITEM"),
            {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"ITEM", classificado}});
        if (!classes.isEmpty()) {
            abc = classes[0].toString();
            pClABC123 = abc + classes[1].toString();
            // The model is found by company and the pair of classes, not by branch. Without one,
            // the ideal turnover and delivery time stay 0.
            const QVariantList modelo = Rentabilidade::Linha(
                QStringLiteral(
                    "select coalesce(GIRO_IDEAL, 0), coalesce(PRAZO_ENTREGA, 0) from PEC_MODELO_REPOSICAO "
                    "where EMPRESA = :EMPRESA and CLASS_ABC = :ABC and CLASS_XYZ = :XYZ"),
                {{"EMPRESA", Aplicacao->Empresa}, {"ABC", classes[0]}, {"XYZ", classes[1]}});
            if (!modelo.isEmpty()) {
                pGiroIdeal = modelo[0].toDouble();
                pPrazoEntrega = modelo[1].toInt();
            }
        }
    }
    if (pPreco) {
        return;
    }
    const double garantia[4] = {pPctPolitica1Gar, pPctPolitica2Gar, pPctPolitica3Gar, pPctPolitica4Gar};
    // The price is rounded to cents before the policy and not after it, so the real price can
    // carry more than two decimals. An empty ABC class here rules out the department policy.
    pPrecoReal = PrecoPolitica(SimpleRoundTo(pValPreco, -2), pValorizacao, abc, garantia,
                               pUtilizaPoliticaItem, pDepartamento, dLcPctPoliticaOrigem);
    for (const QString& promocao : promocoes) {
        const QVariant preco = Pecas::Valor(
            QStringLiteral(
                "select coalesce(PRECO_PROMOCAO, 0) from PEC_ITEM_PROMOCAO where EMPRESA = :EMPRESA and "
                "REVENDA = :REVENDA and PROMOCAO = :PROMOCAO and ITEM_ESTOQUE = :ITEM"),
            {{"EMPRESA", Aplicacao->Empresa},
             {"REVENDA", Aplicacao->Revenda},
             {"PROMOCAO", promocao},
             {"ITEM", pItemEstoque}});
        // A valid value means the item is listed in the promotion, even with an empty price, which
        // coalesce turns into 0. The promotion price replaces the policy price without comparing
        // them, so it can be the higher of the two, and the search stops there.
        if (preco.isValid()) {
            pPrecoReal = preco.toDouble();
            pTemPromocao = QStringLiteral("S");
            break;
        }
    }
    const int menu = Aplicacao->UltimoMenuChamado;
    // Below a tenth of a cent the price counts as nil. This also covers a promotion listed with
    // price 0: the row keeps its S but takes the average cost. Menus 83100 and 81000 keep the nil
    // price.
    if (pPrecoReal < 0.001 && menu != 83100 && menu != 81000) {
        const QVariantList media = Rentabilidade::Linha(
            QStringLiteral(
                "select coalesce(VAL_ESTOQUE, 0), coalesce(QTD_CONTABIL, 0) from PEC_ITEM_REVENDA where "
                "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
            {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"ITEM", pItemEstoque}});
        // Needs at least one whole unit in stock, which also prevents a division by zero: a stock
        // of 0.75 truncates to 0 and leaves the price nil. A value of 150 over 12 units gives
        // 12.50.
        if (!media.isEmpty() && Trunc(media[1].toDouble()) > 0) {
            pPrecoReal = media[0].toDouble() / media[1].toDouble();
        }
    }
    // The same codes as MenuOficina in the client's pricing code, which recalculates this balance
    // for the grid; the two lists must stay equal.
    const bool oficina = menu == 70200 || menu == 70730 || menu == 70780;
    pDisponivel = dmGeral->MovimentaItem(Aplicacao->Empresa, Aplicacao->Revenda, pItemEstoque,
                                         QStringLiteral("DISPONIVEL"),
                                         oficina ? QStringLiteral("OFICINA") : QStringLiteral("BALCAO"), 0);
    pPrecoCusto =
        dmGeral->CalculaPrecoCusto(Aplicacao->Empresa, Aplicacao->Revenda, pItemEstoque, QString(), 0);
}

// The query leaves out CFOP rows whose two rates are equal, and returns nothing when the branch
// does not use the surcharge. The customer's state is compared here, row by row. Without a match
// the output keeps the caller's value.
void TdmGeralBDServer::RetornaPercAcrePartilha(int pCFOP, const QString& pUFCliente,
                                               double& pPercAcrescimoPartilha) {
    const TParams params = Pecas::Parametros(
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CFOP", pCFOP}});
    auto cursor = Pecas::Conexao().OpenCursor(
        QStringLiteral(
            "select U.CODFISCAL_OPERACAO, U.UF, coalesce(U.ALIQ_ICMS_UF_DESTINO, 0), "
            "coalesce(U.ALIQ_ICMS_UF_ENVOLVI, 0), coalesce(U.PER_ACRESCIMO_PARTILHA, 0) from FAT_CFOP_UF U, "
            "FAT_CODFISCAL_OPERACAO C, GER_REVENDA R where C.EMPRESA = U.EMPRESA and C.REVENDA = U.REVENDA "
            "and C.CODFISCAL_OPERACAO = U.CODFISCAL_OPERACAO and R.EMPRESA = U.EMPRESA and R.REVENDA = "
            "U.REVENDA and U.EMPRESA = :EMPRESA and U.REVENDA = :REVENDA and U.CODFISCAL_OPERACAO = :CFOP "
            "and coalesce(U.ALIQ_ICMS_UF_DESTINO, 0) <> coalesce(U.ALIQ_ICMS_UF_ENVOLVI, 0) and "
            "R.USAR_PER_ACRESCIMO_PARTILHA = 'S'"),
        &params);
    while (cursor->Next()) {
        // Both rates must be above zero: rates of 18 and 12 with a surcharge of 6 give 6, while 18
        // and 0 are passed over. The first row that fits ends the search, even if its surcharge is
        // 0.
        if (cursor->Value(1).toString() == pUFCliente && cursor->Value(2).toDouble() > 0 &&
            cursor->Value(3).toDouble() > 0) {
            pPercAcrescimoPartilha = cursor->Value(4).toDouble();
            return;
        }
    }
}
