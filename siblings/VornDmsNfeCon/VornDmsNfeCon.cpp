/*
 * Exposes the fiscal document services as plain C functions. Each service entry turns its C texts
 * and structures into Qt values, calls one service function and returns its text through resposta,
 * all inside SB::GuardedResult. The conversions belong inside the guarded lambda because some of
 * them throw. The entries share no state in this code, so none depends on an earlier call.
 */
#include "siblings/VornDmsNfeCon/VornDmsNfeCon.h"

#include "siblings/SiblingExports.h"
#include "siblings/VornDmsNfeCon/uIntermediarioNfeCon.h"
#include "siblings/VornDmsNfeCon/uServicosNfeCon.h"

namespace {

// The header is mandatory, so null raises an exception; call this only inside a guarded lambda.
// The values fill TCabecalhoNfe by position and must stay in the order of its fields.
TCabecalhoNfe Cabecalho(const NCCabecalho* c) {
    if (c == nullptr)
        throw Exception(QStringLiteral("Cabeçalho do serviço não informado."));
    return {SB::In(c->Versao), SB::In(c->TipoServico), SB::In(c->UrlWebService), c->Ambiente, c->CodigoUF};
}

// Unlike the header, a null certificate is accepted here and becomes a structure of default
// values; the service function receives it like any other.
TCertificadoNfe Certificado(const NCCertificado* c) {
    if (c == nullptr)
        return {};
    return {SB::In(c->SerialCertificado), SB::In(c->PathCertificado), SB::In(c->PasswordCertificado)};
}

}  // namespace

extern "C" {

SB_EXPORT void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

// The three output pointers must be valid, as they are written without a test. The texts are
// string literals owned by the library, so the caller must not free them or use them after
// unloading it. __DATE__ is the day this source was compiled.
SB_EXPORT void VersaoModulo(const char** versao, const char** complemento, const char** dataBuild) {
    *versao = "5.17.0";
    *complemento = "";
    *dataBuild = __DATE__;
}

// The unnamed text is not read, but it holds its place in the C signature; removing it would shift
// urlIntegracao for existing callers.
SB_EXPORT int32_t AcessoInternet(SBTexto* resposta, SBTextoIn, SBTextoIn urlIntegracao) {
    return SB::GuardedResult(resposta, [&] { return VerificaAcesso(SB::In(urlIntegracao)); });
}

// A null cabecalho ends in the guard as a failure, while a null certificado still reaches
// ConsultaProtocolo as default values.
SB_EXPORT int32_t ConsultaNfe(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlConsultaNfe,
                              const NCCertificado* certificado, SBTextoIn chaveNfe) {
    return SB::GuardedResult(resposta, [&] {
        return ConsultaProtocolo(Cabecalho(cabecalho), SB::In(urlConsultaNfe), Certificado(certificado),
                                 SB::In(chaveNfe));
    });
}

SB_EXPORT int32_t EventoNfe(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlEvento,
                            const NCCertificado* certificado, SBTextoIn evento) {
    return SB::GuardedResult(resposta, [&] {
        return EnviaEvento(Cabecalho(cabecalho), SB::In(urlEvento), Certificado(certificado), SB::In(evento));
    });
}

SB_EXPORT int32_t InutilizaNfe(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlInutilizacao,
                               const NCCertificado* certificado, SBTextoIn infInut) {
    return SB::GuardedResult(resposta, [&] {
        return InutilizaNumeracao(Cabecalho(cabecalho), SB::In(urlInutilizacao), Certificado(certificado),
                                  SB::In(infInut));
    });
}

SB_EXPORT int32_t ConsultaStatus(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlConsultaServico,
                                 const NCCertificado* certificado) {
    return SB::GuardedResult(resposta, [&] {
        return ConsultaStatusServico(Cabecalho(cabecalho), SB::In(urlConsultaServico), Certificado(certificado));
    });
}

// Shares DistribuiDocumentos with DistribuicaoCTe; the final false selects NF-e and true selects
// CT-e. ultNSU is passed on unchanged.
SB_EXPORT int32_t DistribuicaoNFe(SBTexto* resposta, const NCCabecalho* cabecalho, int32_t ultNSU, SBTextoIn cnpj,
                                  SBTextoIn urlDistribuicaoDFe, const NCCertificado* certificado) {
    return SB::GuardedResult(resposta, [&] {
        return DistribuiDocumentos(Cabecalho(cabecalho), ultNSU, SB::In(cnpj), SB::In(urlDistribuicaoDFe),
                                   Certificado(certificado), false);
    });
}

// The address and the final true are what differ from the NF-e entry, so a change to the common
// handling belongs in DistribuiDocumentos.
SB_EXPORT int32_t DistribuicaoCTe(SBTexto* resposta, const NCCabecalho* cabecalho, int32_t ultNSU, SBTextoIn cnpj,
                                  SBTextoIn urlDistribuicaoCTe, const NCCertificado* certificado) {
    return SB::GuardedResult(resposta, [&] {
        return DistribuiDocumentos(Cabecalho(cabecalho), ultNSU, SB::In(cnpj), SB::In(urlDistribuicaoCTe),
                                   Certificado(certificado), true);
    });
}

// Takes neither header nor certificate. The unnamed text after the address is ignored and keeps
// the later arguments in position.
SB_EXPORT int32_t DistribuicaoSkarn(SBTexto* resposta, int32_t skarnEmpresa, int32_t skarnRevenda,
                                    SBTextoIn urlWebService, SBTextoIn, SBTextoIn cnpj, SBTextoIn skarnCorpoJson) {
    return SB::GuardedResult(resposta, [&] {
        return PostaAoSkarn(skarnEmpresa, skarnRevenda, SB::In(urlWebService), SB::In(cnpj), SB::In(skarnCorpoJson));
    });
}

SB_EXPORT int32_t IniciaVendaKelbSat(SBTexto* resposta, const NCVendaKelbSat* venda, SBTextoIn idPagamento,
                                     SBTextoIn idReferenciaClient, SBTexto* novoIdPagamento,
                                     SBTexto* novoIdReferenciaClient) {
    return SB::GuardedResult(resposta, [&] {
        // Tested inside the lambda, before the first field is read, so a null sale becomes a
        // guarded failure and not a null dereference.
        if (venda == nullptr)
            throw Exception(QStringLiteral("Venda não informada."));
        // Filled by position: most neighbours are texts, so two swapped lines would still compile
        // and send values under the wrong fields. The caller's two identifiers go in last.
        TVendaKelb dados{SB::In(venda->UrlServico),
                         SB::In(venda->ChaveRequisicao),
                         SB::In(venda->Estabelecimento),
                         SB::In(venda->SerialPos),
                         SB::In(venda->Cnpj),
                         venda->IcmsBase,
                         venda->ValorTotalVenda,
                         SB::In(venda->HabilitarMultiplosPagamentos),
                         SB::In(venda->HabilitarControleAntiFraude),
                         SB::In(venda->CodigoMoeda),
                         SB::In(venda->EmitirCupomNFCE),
                         SB::In(venda->OrigemPagamento),
                         SB::In(idPagamento),
                         SB::In(idReferenciaClient)};
        // The identifiers are read back from dados only after this call, so changes IniciaVenda
        // makes to them reach the caller. If it throws, neither output is written here.
        const QString corpo = IniciaVenda(dados);
        SB::Out(novoIdPagamento, dados.IdPagamento);
        SB::Out(novoIdReferenciaClient, dados.IdReferenciaClient);
        return corpo;
    });
}

SB_EXPORT int32_t ConciliarCFeMFE(SBTexto* resposta, SBTextoIn urlGetConciliacao, SBTextoIn chave, SBTexto* retorno) {
    return SB::GuardedResult(resposta, [&] {
        // The same text goes out twice, through retorno and as the guarded result. When the query
        // throws, the assignment to retorno is skipped.
        const QString corpo = ConsultaConciliacao(SB::In(urlGetConciliacao), SB::In(chave));
        SB::Out(retorno, corpo);
        return corpo;
    });
}

}  // extern "C"
