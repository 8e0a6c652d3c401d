// The pre-checkout order of the payment hub: the order document of a counter sale or a workshop
// order, its post and the order number written into the hub's reply.

#include <QStringList>
#include <cmath>

#include "core/utils/QORUtilsDocumentos.h"
#include "core/context/uAplicacao.h"
#include "modules/general/datalake/uLinhaDataLake.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/paymenthub/udmFuncoesGeraisServerTrelvo.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/data/ClientDataSet.h"

namespace TrelvoServer {
namespace {

const QString kSemDescricao = QStringLiteral("Erro: Peça/Serviço sem descrição informada");

// Today's date in the year-first form the order document uses for its dates.
std::string Hoje() {
    return Utf8(FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date()));
}

// A value of the sale's packet.
QString Campo(TClientDataSet& cds, const char* nome) {
    return cds.FieldByName(QLatin1String(nome)).AsString();
}

double Numero(TClientDataSet& cds, const char* nome) {
    return cds.FieldByName(QLatin1String(nome)).AsFloat();
}

// Amounts travel with two decimals.
double Centavos(double valor) {
    // Rounds halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35, and 0.125
    // becomes 0.13.
    return std::round(valor * 100.0) / 100.0;
}

// The items of the order; the error text when one has no description (the others are still built).
TJsonDataLake MontaJsonItensTrelvo(const TDataPacket& itens, QString& sPvErroTrelvo) {
    // Started as an array so that a packet without rows gives [] and not null.
    TJsonDataLake lista = TJsonDataLake::array();
    TClientDataSet cds;
    cds.SetData(itens);
    for (cds.First(); !cds.Eof(); cds.Next()) {
        // The error is reported only through the parameter, which is never cleared here. The
        // caller must pass it empty and check it before using the list.
        if (Campo(cds, "DES_ITEM").trimmed().isEmpty())
            sPvErroTrelvo = kSemDescricao;
        TJsonDataLake item;
        item["code"] = Utf8(Campo(cds, "COD_ITEM"));
        // Double quotes in a description become spaces, so a size written as 3/4" loses its inch
        // mark.
        item["description"] = Utf8(Campo(cds, "DES_ITEM").replace(QLatin1Char('"'), QLatin1Char(' ')));
        // Quantities keep their decimals; only the amounts are rounded.
        item["quantity"] = Numero(cds, "QTDE");
        item["unitAmount"] = Centavos(Numero(cds, "VAL_UNITARIO"));
        // Taken from the packet and not recomputed. Three units at 0.333 with a total of 1.00 go
        // out as 0.33 and 1.00, where multiplying the rounded price would give 0.99.
        item["subTotal"] = Centavos(Numero(cds, "VAL_TOTAL"));
        item["discontAmount"] = Centavos(Numero(cds, "VAL_DESCONTO"));
        item["category"] = "517";
        item["sku"] = "CDG2345";
        item["createdAt"] = Hoje();
        lista.push_back(item);
    }
    return lista;
}

TJsonDataLake MontaJsonPagamentoTrelvo(const TDataPacket& parcelas) {
    TJsonDataLake credito;
    credito["acceptedBrand"] = {"AMX", "AVI", "BNC", "CAB", "CDZ", "CUP", "DCI",
                                "ELO", "HIP", "JCB", "MCI", "SIC", "SOR", "VIS"};
    // Set before the loop so that a sale without installments sends an empty list and not a
    // missing member.
    credito["installments"] = TJsonDataLake::array();
    TClientDataSet cds;
    cds.SetData(parcelas);
    for (cds.First(); !cds.Eof(); cds.Next()) {
        TJsonDataLake parcela;
        parcela["installment"] = cds.FieldByName(QStringLiteral("PARCELA")).AsInteger();
        parcela["amount"] = Centavos(Numero(cds, "VALOR"));
        parcela["withInterest"] = false;
        credito["installments"].push_back(parcela);
    }
    return credito;
}

// The contact of the sale: the counter contact itself, or the workshop order's.
QString ContatoDaVenda(const QString& tipo) {
    // Returns a piece of SQL, not a value, to be placed after "CONTATO =". For "B" the number is
    // the contact itself; otherwise the subselect finds the contact of that order, and an unknown
    // order matches no row. Only fixed text is joined into the query, while the numbers stay bound
    // parameters.
    return tipo == QLatin1String("B") ? QStringLiteral(":NRO")
                                      : QStringLiteral("(select OS.CONTATO from OFI_ORDEM_SERVICO OS where OS.EMPRESA = "
                                                       ":EMPRESA and OS.REVENDA = :REVENDA and OS.NRO_OS = :NRO)");
}

TValoresSQL ChaveVenda(int empresa, int revenda, int nro) {
    // Binds the three names that both queries use, whichever form ContatoDaVenda returns.
    TValoresSQL v;
    v.Inteiro(QStringLiteral("EMPRESA"), empresa).Inteiro(QStringLiteral("REVENDA"), revenda).Inteiro(
        QStringLiteral("NRO"), nro);
    return v;
}

// The one customer of the sale, with its address; false when the sale has none or several.
bool MontaJsonClienteTrelvo(int empresa, int revenda, const QString& email, const QString& tipo, int nro,
                            TJsonDataLake& cliente, TJsonDataLake& endereco) {
    // The document number is a sum: a person has only a CPF row and a company only a CGC row, and
    // coalesce turns the absent one into 0, since adding null would give null. The left joins keep
    // a customer with neither. Address fields come from the billing columns when ENDERECO_COBRANCA
    // is 2, otherwise, null included, from the delivery columns.
    TLinhasDataLake linhas(
        QStringLiteral(
            "select C.NOME, C.CLIENTE, C.E_MAIL_CASA, C.DTA_CADASTRO, C.FISJUR, coalesce(PF.CPF, 0) + "
            "coalesce(PJ.CGC, 0) CGCCPF, coalesce(PF.DTA_NASCIMENTO, PJ.DTA_FUNDACAO) DTA_NASC, C.DDD_TELEFONE, "
            "C.TELEFONE, C.DDD_CELULAR, C.CELULAR, case when C.ENDERECO_COBRANCA = 2 then C.CEP_COBRANCA else "
            "C.CEP_ENTREGA end CEP, case when C.ENDERECO_COBRANCA = 2 then C.LOGRADOURO_COBRANCA else "
            "C.LOGRADOURO_ENTREGA end ENDERECO, case when C.ENDERECO_COBRANCA = 2 then C.MUNICIPIO_COBRANCA else "
            "C.MUNICIPIO_ENTREGA end MUNICIPIO, case when C.ENDERECO_COBRANCA = 2 then C.UF_COBRANCA else "
            "C.UF_ENTREGA end UF from CAC_CONTATO CC inner join FAT_CLIENTE C on C.CLIENTE = CC.CLIENTE left join "
            "FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = "
            "C.CLIENTE where CC.EMPRESA = :EMPRESA and CC.REVENDA = :REVENDA and CC.CONTATO = ") +
            ContatoDaVenda(tipo),
        ChaveVenda(empresa, revenda, nro).Params);
    if (!linhas.Next())
        return false;
    // A 14-digit number does not fit a 32-bit integer, hence toLongLong, which gives 0 for text
    // that is not a whole number. The mask has 14 positions for a company ("J") and 11 for anyone
    // else.
    const QString documento = AplicaMascara(
        QString::number(linhas.Texto("CGCCPF").toLongLong()),
        linhas.Texto("FISJUR") == QLatin1String("J") ? QStringLiteral("00000000000000") : QStringLiteral("00000000000"));
    cliente["name"] = Utf8(linhas.Texto("NOME"));
    cliente["cpfCnpj"] = Utf8(documento);
    // Comes from the caller, not from the customer's record.
    cliente["email"] = Utf8(email);
    cliente["cellPhone"] = Utf8(linhas.Texto("DDD_CELULAR") + QLatin1Char('-') + linhas.Texto("CELULAR"));
    cliente["phone"] = Utf8(linhas.Texto("DDD_TELEFONE") + QLatin1Char('-') + linhas.Texto("TELEFONE"));
    cliente["idCustomer"] = Utf8(linhas.Texto("CLIENTE"));
    // An absent date is sent as empty text instead of being formatted.
    cliente["birthday"] = Utf8(linhas.Texto("DTA_NASC").isEmpty()
                                   ? QString()
                                   : FormatDateTime(QStringLiteral("yyyy-mm-dd"), linhas.Data("DTA_NASC")));
    cliente["document"] = Utf8(documento);
    cliente["createdAt"] = Utf8(linhas.Texto("DTA_CADASTRO").isEmpty()
                                    ? QString()
                                    : FormatDateTime(QStringLiteral("yyyy-mm-dd"), linhas.Data("DTA_CADASTRO")));
    endereco["type"] = "both";
    endereco["zipCode"] = Utf8(AplicaMascara(linhas.Texto("CEP"), QStringLiteral("00000-000")));
    endereco["address"] = Utf8(linhas.Texto("ENDERECO"));
    endereco["country"] = "BR";
    endereco["city"] = Utf8(linhas.Texto("MUNICIPIO"));
    endereco["state"] = Utf8(linhas.Texto("UF"));
    // A second row means the customer is ambiguous. Both objects are already filled by then, so
    // the caller must discard them on false.
    return !linhas.Next();
}

// The one seller of the sale's attendance; false when there is none or several.
bool MontaJsonVendedorTrelvo(int empresa, int revenda, const QString& tipo, int nro, TJsonDataLake& vendedor) {
    // Rows are attendances, not sellers: two attendances of the same contact count as several even
    // when the seller is the same.
    TLinhasDataLake linhas(
        QStringLiteral("select V.VENDEDOR, V.NOME from FAT_VENDEDOR V inner join OFI_ATENDIMENTO A on A.EMPRESA = "
                       "V.EMPRESA and A.REVENDA = V.REVENDA and A.VENDEDOR = V.VENDEDOR where A.EMPRESA = :EMPRESA "
                       "and A.REVENDA = :REVENDA and A.CONTATO = ") +
            ContatoDaVenda(tipo),
        ChaveVenda(empresa, revenda, nro).Params);
    if (!linhas.Next())
        return false;
    vendedor["idSeller"] = Utf8(linhas.Texto("VENDEDOR"));
    vendedor["name"] = Utf8(linhas.Texto("NOME"));
    vendedor["createdAt"] = "2000-01-01";
    return !linhas.Next();
}

// The reply with the order number as its first member, when it begins a request.
QString ComNumeroDoPedido(const QString& resposta, const QString& numero) {
    // Works on the text, so the rest of the reply stays exactly as received: {"requestId":"9"}
    // with number 1_2_5_7 becomes {"merchantOrderId":"1_2_5_7","requestId":"9"}. The marker must
    // match without spaces; a reply or error text that lacks it is returned unchanged.
    const QString marca = QStringLiteral("{\"requestId\":");
    QString resultado = resposta;
    const qsizetype i = resultado.indexOf(marca);
    if (i >= 0)
        resultado.replace(i, marca.size(), QStringLiteral("{\"merchantOrderId\":") + TextoJson(Utf8(numero)) +
                                               QStringLiteral(",\"requestId\":"));
    return resultado;
}

}  // namespace

QString PreCheckoutTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                          const QString& pEmailCliente, double pValTotal, double pValDesconto,
                          const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                          const QString& pTipo) {
    // The address comes from the logged-in branch, as the credentials in AutenticacaoTrelvo do,
    // while the order number and the queries use the branch passed in.
    const TParametrosTrelvo p = BuscaParametrosTrelvo(Aplicacao->Empresa, Aplicacao->Revenda);
    // Joins company, branch, sale and a running number, such as 1_2_350_17, so that a sale sent
    // again gets a different number. It is drawn before any check, and dmGeralServer must exist by
    // then.
    const QString numero = QStringLiteral("%1_%2_%3_%4")
                               .arg(pEmpresa)
                               .arg(pRevenda)
                               .arg(pNroOs)
                               .arg(dmGeralServer->BuscaProximoNumero(1, 1, QStringLiteral("OFI_ORDEM_SERVICO"),
                                                                      QStringLiteral("NUMERACAO_TRELVO"), nullptr, 1));
    QString resultado;
    // The end lines, however the call ends.
    struct TFim {
        // A reference to the caller's string, which must therefore be declared before the guard
        // and outlive it.
        const QString& resultado;
        ~TFim() {
            try {
                EscreveLogTrelvo(QStringLiteral("Resposta: [") + resultado + QStringLiteral(" ]"));
                EscreveLogTrelvo(QStringLiteral("===== Fim Pré-Checkout Trelvo ====="));
                EscreveLogTrelvo(QString());
            } catch (const std::exception&) {
                // The call's own outcome matters more than its last log lines.
            }
        }
    };

    // From here on every exit writes the end lines, including the refusals below, which return
    // before the opening lines are logged.
    const TFim fim{resultado};
    QString sPvErroTrelvo;
    TJsonDataLake pedido;
    pedido["merchantOrderId"] = Utf8(numero);
    pedido["totalAmount"] = Centavos(pValTotal);
    pedido["shippingAmount"] = 0;
    pedido["taxAmount"] = 0;
    pedido["discontAmount"] = Centavos(pValDesconto);
    pedido["purchasedAt"] = Hoje();
    pedido["itemsOrder"] = MontaJsonItensTrelvo(pDatasetItens, sPvErroTrelvo);
    // Stops before any customer query or request when an item has no description.
    if (!sPvErroTrelvo.isEmpty()) {
        resultado = sPvErroTrelvo;
        return resultado;
    }

    // A sale without exactly one customer and one seller has no order to send.
    TJsonDataLake cliente, endereco, vendedor;
    // The seller is looked up only once the customer was found, as || stops at the first failure.
    if (!MontaJsonClienteTrelvo(pEmpresa, pRevenda, pEmailCliente, pTipo, pNroOs, cliente, endereco) ||
        !MontaJsonVendedorTrelvo(pEmpresa, pRevenda, pTipo, pNroOs, vendedor)) {
        // For a counter sale the number shown is the contact, since pNroOs carries it.
        resultado = QStringLiteral("Erro: venda %1 sem um único cliente e um único vendedor.").arg(pNroOs);
        return resultado;
    }

    TJsonDataLake documento;
    documento["urlReturn"] = "";
    documento["urlShoppingCart"] = Utf8(EnderecoLojaTrelvo());
    documento["urlPaymentTimer"] = Utf8(EnderecoLojaTrelvo());
    documento["order"] = pedido;
    documento["customer"] = cliente;
    // The document wants a list of addresses, so the single one is wrapped in an explicit array.
    documento["address"] = TJsonDataLake::array({endereco});
    documento["credit"] = MontaJsonPagamentoTrelvo(pDatasetPagamentos);
    documento["seller"] = vendedor;
    // Turned into text once, so that the logged document and the one sent are the same.
    const QString texto = TextoJson(documento);

    EscreveLogTrelvo(QString());
    EscreveLogTrelvo(QStringLiteral("===== Inicio Pré-Checkout Trelvo===="));
    EscreveLogTrelvo((pTipo == QLatin1String("B") ? QStringLiteral("Atendimento: [") : QStringLiteral("NroOS: [")) +
                     QStringLiteral("%1_%2_%3 ]").arg(pEmpresa).arg(pRevenda).arg(pNroOs));
    EscreveLogTrelvo(QStringLiteral("Token: [") + TokenNoLog(pToken) + QStringLiteral(" ]"));
    EscreveLogTrelvo(QStringLiteral("Dados: [") + texto + QStringLiteral(" ]"));
    THttpRequest r = Requisicao(QStringLiteral("POST"), p.FUrlEnvioPagtoTrelvo, pToken);
    r.Body = texto.toUtf8();
    // A blank error text becomes "Erro desconhecido" here, so the caller does not get an empty
    // answer for an error status. The number is added afterwards, because the caller needs it to
    // query or cancel the order later.
    resultado = ComNumeroDoPedido(Executa(r, QStringLiteral("Erro ao Solicitar Pré-Checkout Trelvo"), true), numero);
    return resultado;
}

}  // namespace TrelvoServer
