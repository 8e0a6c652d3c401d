// The part selection's computed row: the promotions in force loaded when it opens, the interstate
// sharing surcharge and origin policy worked out here, the rest asked of the server twin.

#include "core/context/uAplicacao.h"
#include "modules/general/commerce/uGeralListas.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/selection/udmGeralBDServer.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"

namespace {

// The three menu codes here make cdsSelPecaDISPONIVELGetText ask for the OFICINA balance instead
// of the BALCAO one. AtualizaSelPeca on the server tests the same three codes for the same choice,
// so a code added in one place must go in the other, or the grid could show one item by two
// different measures.
bool MenuOficina() {
    const int menu = Aplicacao->UltimoMenuChamado;
    return menu == 70200 || menu == 70730 || menu == 70780;
}

}  // namespace

QString TdmGeralBD::DeptoValidoPromocao(const QString& sPfDepartamentos) const {
    return EncontrouCampoSN(sPfDepartamentos, sPbDeptoPromo);
}

// Plain hand-over to the server module, with the arguments in the same order. Several neighbouring
// ones are doubles, so a swapped pair would still compile and give a wrong price.
void TdmGeralBD::BuscaDadosSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto,
                                   double& pDisponivel, int& pPrazoEntrega, QString& pClABC123,
                                   QString& pTemPromocao, int pItemEstoque, int pItemEstoqueSubstituto,
                                   bool pPreco, const QString& pValorizacao, const QString& pPromocoes,
                                   double pPctPolitica1Gar, double pPctPolitica2Gar, double pPctPolitica3Gar,
                                   double pPctPolitica4Gar, double pValPreco, bool pUtilizaPoliticaItem,
                                   int pDepartamento, double dLcPctPoliticaOrigem) {
    dmGeralBDServer->AtualizaSelPeca(pGiroIdeal, pPrecoReal, pPrecoCusto, pDisponivel, pPrazoEntrega,
                                     pClABC123, pTemPromocao, pItemEstoque, pItemEstoqueSubstituto, pPreco,
                                     pValorizacao, pPromocoes, pPctPolitica1Gar, pPctPolitica2Gar,
                                     pPctPolitica3Gar, pPctPolitica4Gar, pValPreco, pUtilizaPoliticaItem,
                                     pDepartamento, dLcPctPoliticaOrigem);
}

// The percentage comes back unchanged when no row fits, so the caller must give it a starting
// value.
void TdmGeralBD::BuscaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha) {
    dmGeralBDServer->RetornaPercAcrePartilha(pCFOP, pUFCliente, pPercAcrescimoPartilha);
}

// Both lists are rebuilt at each opening and then reused for the rows calculated while the dataset
// stays open. A promotion registered meanwhile is taken up at the next opening.
void TdmGeralBD::cdsSelPecaBeforeOpen(TDataSet& dataSet) {
    cdsPadraoBeforeOpenGeralBD(dataSet);
    Promocoes.clear();
    Validades.clear();
    // DateOf drops the time, so a promotion whose DTA_FIM is stored without a time still counts on
    // its last day: at 15:30 the full value would already be past it.
    const TParams params = Pecas::Parametros(
        {{"EMPRESA", Aplicacao->Empresa},
         {"REVENDA", Aplicacao->Revenda},
         {"DATA", QVariant::fromValue(Pecas::TData{DateOf(Aplicacao->DataProcessamento)})}});
    auto cursor = Pecas::Conexao().OpenCursor(
        QStringLiteral(
            "select PROMOCAO, DEPARTAMENTOS_VALIDADE from PEC_PROMOCAO where EMPRESA = :EMPRESA and "
            "REVENDA = :REVENDA and DTA_INICIO <= :DATA and DTA_FIM >= :DATA"),
        &params);
    while (cursor->Next()) {
        const QString valido = DeptoValidoPromocao(cursor->Value(1).toString());
        // Validades receives an answer for each promotion read, Promocoes just the codes valid for
        // the department, so positions in the two lists do not correspond.
        Validades.append(valido);
        if (valido == QLatin1String("S")) {
            Promocoes.append(cursor->Value(0).toString());
        }
    }
}

// The interstate sharing surcharge of the row's price, when the customer is out of the branch's
// state and not present.
double TdmGeralBD::PrecoComPartilha(TDataSet& dataSet, double preco) {
    if (sPbUFCLiente == Aplicacao->UFRevenda ||
        (iPbIndicadorPresenca != 2 && iPbIndicadorPresenca != 3 && iPbIndicadorPresenca != 9)) {
        return preco;
    }
    // A dataset without the tax code column passes 0 to the CFOP lookup.
    const TField* tributacao = dataSet.FindField(QStringLiteral("CODIGO_TRIBUTACAO_S"));
    const int cfop = dmGeral->RetornaCFO(
        Aplicacao->Empresa, Aplicacao->Revenda, sPbUFCLiente, sPbTipoTransacao, Aplicacao->Codigo_do_Cliente,
        tributacao ? tributacao->AsInteger() : 0, QLatin1Char('P'), QString(), QString(), 0, 0);
    const QString destino =
        Pecas::Valor(QStringLiteral("select IDENT_DESTINO from FAT_CODFISCAL_OPERACAO where "
                                    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                    "CODFISCAL_OPERACAO = :CFOP"),
                     {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CFOP", cfop}})
            .toString();
    // A CFOP of -1 ends the calculation, and of the destinations just 2 and 3 go on to the
    // surcharge.
    if (cfop == -1 || (destino != QLatin1String("2") && destino != QLatin1String("3"))) {
        return preco;
    }
    // Must start at 0: the lookup leaves it alone when nothing applies, and 0 then returns the
    // price as it came.
    double percentual = 0;
    BuscaPercAcrePartilha(cfop, sPbUFCLiente, percentual);
    if (percentual <= 0) {
        return preco;
    }
    // A price of 200 with 5 percent becomes 210. That value goes to the PRECO_ACRESCIMO_PARTILHA
    // field when there is one and is also returned, so the server applies the policies on top of
    // the surcharge.
    preco = preco + percentual / 100 * preco;
    if (TField* acrescimo = dataSet.FindField(QStringLiteral("PRECO_ACRESCIMO_PARTILHA"))) {
        acrescimo->SetValue(preco);
    }
    return preco;
}

// Runs for a row in a fixed order: the surcharge first, because its result is the price sent to
// the server, then the origin policy, then the server call, then the output fields. iPvItemEstoque
// and dPvDisponivel stay behind for cdsSelPecaDISPONIVELGetText.
void TdmGeralBD::cdsSelPecaCalcFields(TDataSet& dataSet) {
    // Cleared for each row because the server returns without setting the cost when the row has no
    // PRECO field.
    dPvPrecoCusto = 0;
    iPvItemEstoque = dataSet.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger();
    const TField* campoPreco = dataSet.FindField(QStringLiteral("PRECO"));
    const double preco = PrecoComPartilha(dataSet, campoPreco ? campoPreco->AsFloat() : 0);
    // -1 stands for no origin policy. 0 is a real policy: it adds nothing, yet on the server it
    // takes precedence over the department and numbered policies.
    double origem = -1;
    if (const TField* campoOrigem = dataSet.FindField(QStringLiteral("ORIGEM_PECA")); campoOrigem && dmPeca) {
        double percentual = 0;
        if (dmPeca->UtilizaPoliticaOrigemPercentual(Aplicacao->Empresa, Aplicacao->Revenda,
                                                    campoOrigem->AsString(), percentual)) {
            origem = percentual;
        }
    }
    const TField* substituto = dataSet.FindField(QStringLiteral("ITEM_ESTOQUE_SUBSTITUTO"));
    double giro = 0, precoReal = 0;
    int prazo = 0;
    QString classes, promocao;
    // A row without PRECO sends true for pPreco and gets its classes and replacement model but no
    // price. The promotion codes travel one a line in the order they were read, and the first that
    // prices the item wins.
    BuscaDadosSelPeca(giro, precoReal, dPvPrecoCusto, dPvDisponivel, prazo, classes, promocao, iPvItemEstoque,
                      substituto ? substituto->AsInteger() : 0, campoPreco == nullptr, sPbValorizacao,
                      Promocoes.join(QLatin1Char('\n')), dPbPctPolitica1Gar, dPbPctPolitica2Gar,
                      dPbPctPolitica3Gar, dPbPctPolitica4Gar, preco, bPbUtilizaPoliticaItem, iPbDepartamento,
                      origem);
    const std::pair<const char*, QVariant> saidas[] = {
        {"GIRO_IDEAL", giro},        {"PRAZO_ENTREGA", prazo},   {"CL_ABC123", classes},
        {"PRECO_REAL", precoReal},   {"TEM_PROMOCAO", promocao}, {"DISPONIVEL", dPvDisponivel},
        {"PRC_CUSTO", dPvPrecoCusto}};
    // An output goes just to a field the dataset has, so selections with fewer columns can share
    // this handler.
    for (const auto& [nome, valor] : saidas) {
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            campo->SetValue(valor);
        }
    }
}

void TdmGeralBD::cdsSelPecaDISPONIVELGetText(TField& Sender, QString& Text, bool) {
    const int item = Sender.DataSet().FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger();
    double disponivel = dPvDisponivel;
    // The value kept by cdsSelPecaCalcFields serves one reading of the row calculated last.
    // Zeroing the item makes the next reading go to MovimentaItem, unless the row is calculated
    // again first.
    if (item == iPvItemEstoque) {
        iPvItemEstoque = 0;
    } else {
        disponivel =
            dmGeral->MovimentaItem(Aplicacao->Empresa, Aplicacao->Revenda, item, QStringLiteral("DISPONIVEL"),
                                   MenuOficina() ? QStringLiteral("OFICINA") : QStringLiteral("BALCAO"), 0);
    }
    Text = FormatFloat(QStringLiteral("###,###,##0.000"), disponivel);
}
