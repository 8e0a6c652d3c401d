/*
 * Hands document queries and middleware commands to the ConectorNfe functions and leaves the reply
 * in xmlRetorno_. The distribution calls run through ChamaConector, then TrataRetorno works on the
 * reply before Sucesso is asked for the result. The sale and reconciliation commands catch
 * exceptions themselves, store a fixed error text as the reply and never call TrataRetorno.
 */
#include "fiscal/nfe/uNfeDMSDistribuicao.h"

#include "platform/text/Exceptions.h"

namespace {

const QString kErroModulo = QStringLiteral("Erro ao executar módulo [VornDmsNfeCon]");

}  // namespace

bool TDistribuicaoDFe::Executa() {
    ChamaConector([&] { return ConectorNfe::DistribuicaoNFe(Chamada(), ultNSU, Cnpj(), urlDistribuicaoDFe); });
    TrataRetorno();
    return Sucesso();
}

bool TDistribuicaoDFe::ExecutaSkarn() {
    ChamaConector(
        [&] {
            return ConectorNfe::DistribuicaoSkarn(SkarnEmpresa, SkarnRevenda, UrlWebService, TipoServico, Cnpj(),
                                                  SkarnCorpoJson);
        },
        QStringLiteral("Erro ao executar módulo SKARN [VornDmsNfeCon]"));
    // Leaves before TrataRetorno, so this literal word is not treated as a reply document.
    if (xmlRetorno_ == QLatin1String("null"))
        return false;
    TrataRetorno();
    return Sucesso();
}

bool TDistribuicaoCTe::Executa() {
    ChamaConector([&] { return ConectorNfe::DistribuicaoCTe(Chamada(), ultNSU, Cnpj(), urlDistribuicaoCTe); });
    TrataRetorno();
    return Sucesso();
}

bool TIniciaVendaKelbSat::Executa() {
    // Filled by position: swapping two neighbouring texts would still compile and send them in
    // each other's place.
    const TVendaConector venda{UrlServico,     ChaveRequisicao,
                               Estabelecimento, SerialPos,
                               Cnpj,           IcmsBase,
                               ValorTotalVenda, HabilitarMultiplosPagamentos,
                               HabilitarControleAntiFraude, CodigoMoeda,
                               EmitirCupomNFCE, OrigemPagamento};
    try {
        // The connector works on copies, which reach the members only once the call has returned
        // without raising.
        QString pagamento = IdPagamento;
        QString referencia = IdReferenciaClient;
        xmlRetorno_ = ConectorNfe::IniciaVendaKelbSat(venda, pagamento, referencia);
        IdPagamento = pagamento;
        IdReferenciaClient = referencia;
    } catch (const Exception&) {
        xmlRetorno_ = kErroModulo;
    }
    return !IdReferenciaClient.isEmpty();
}

bool TConciliarCFeMFE::Executa() {
    try {
        QString retorno = Retorno;
        xmlRetorno_ = ConectorNfe::ConciliarCFeMFE(UrlGetConciliacao, Chave, retorno);
        Retorno = retorno;
    } catch (const Exception&) {
        xmlRetorno_ = kErroModulo;
    }
    return !Retorno.isEmpty();
}
