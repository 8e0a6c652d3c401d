/*
 * Forwards each connector operation to an export of a library bound at run time and hands back its
 * reply text. The functions of ConectorNfe convert their strings to call arguments, with
 * TArgumentos building the head and certificate where an export takes them, and pass all of it to
 * Chama, which finds the export by name, calls it and reads the reply. A refusal leaves as
 * ELibraryError, so a normal return means the library accepted the call. Two operations also
 * collect further output texts, copied to the caller's strings only after Chama returns.
 */
#include "fiscal/nfe/uConectorNfeDms.h"

#include "platform/libs/SiblingText.h"
#include "siblings/VornDmsNfeCon/VornDmsNfeCon.h"

namespace {

TSiblingLibrary& Biblioteca() {
    return TSiblingLibrary::Bind(QStringLiteral("VornDmsNfeCon"));
}

// The texts of a call's head and certificate, alive while the structures point into them.
struct TArgumentos {
    explicit TArgumentos(const TChamadaConector& c) : chamada(c) {
        // Filled by position: the order must follow the fields of NCCabecalho, since two swapped
        // texts would still compile.
        cabecalho = {SiblingTextArg(chamada.Versao), SiblingTextArg(chamada.TipoServico),
                     SiblingTextArg(chamada.UrlWebService), chamada.Ambiente, chamada.CodigoUF};
        certificado = {SiblingTextArg(chamada.SerialCertificado), SiblingTextArg(chamada.PathCertificado),
                       SiblingTextArg(chamada.PasswordCertificado)};
    }
    // A reference, not a copy: the caller's TChamadaConector must outlive this object, as it does
    // in the functions below, which keep it for a single call.
    const TChamadaConector& chamada;
    NCCabecalho cabecalho{};
    NCCertificado certificado{};
};

// Calls an export answering 1 with its reply or 0 with the reason in the same text.
template <typename Funcao, typename... Args>
QString Chama(const char* nome, Args&&... args) {
    // Funcao supplies the signature and nome picks the symbol. Nothing ties the two together, so
    // both must name the same export; a wrong name shows only when the call is made.
    TSiblingLibrary& biblioteca = Biblioteca();
    auto funcao = biblioteca.Export<Funcao>(nome);
    TSiblingText resposta(biblioteca);
    // The reply is always the first argument of the export, ahead of the caller's own. On 0 the
    // same text becomes the exception's message, so it is never returned as if it were an answer.
    if (funcao(resposta.Out(), std::forward<Args>(args)...) == 0)
        throw ELibraryError(resposta.Text());
    return resposta.Text();
}

}  // namespace

namespace ConectorNfe {

QString AcessoInternet(const QString& TipoUtilizacao, const QString& UrlIntegracao) {
    // The leading :: selects the library's declaration instead of this function of the same name.
    // Inside decltype it is used for its type only, so no link to the symbol is needed.
    return Chama<decltype(&::AcessoInternet)>("AcessoInternet", SiblingTextArg(TipoUtilizacao),
                                              SiblingTextArg(UrlIntegracao));
}

QString ConsultaNfe(const TChamadaConector& chamada, const QString& UrlConsultaNfe, const QString& ChaveNfe) {
    // The export receives the addresses of the head and certificate, so they live in a named local
    // that lasts until the call is over.
    TArgumentos a(chamada);
    return Chama<decltype(&::ConsultaNfe)>("ConsultaNfe", &a.cabecalho, SiblingTextArg(UrlConsultaNfe),
                                           &a.certificado, SiblingTextArg(ChaveNfe));
}

QString EventoNfe(const TChamadaConector& chamada, const QString& UrlEvento, const QString& Evento) {
    TArgumentos a(chamada);
    return Chama<decltype(&::EventoNfe)>("EventoNfe", &a.cabecalho, SiblingTextArg(UrlEvento), &a.certificado,
                                         SiblingTextArg(Evento));
}

QString InutilizaNfe(const TChamadaConector& chamada, const QString& urlInutilizacao, const QString& InfInut) {
    TArgumentos a(chamada);
    return Chama<decltype(&::InutilizaNfe)>("InutilizaNfe", &a.cabecalho, SiblingTextArg(urlInutilizacao),
                                            &a.certificado, SiblingTextArg(InfInut));
}

QString ConsultaStatus(const TChamadaConector& chamada, const QString& UrlConsultaServico) {
    TArgumentos a(chamada);
    return Chama<decltype(&::ConsultaStatus)>("ConsultaStatus", &a.cabecalho, SiblingTextArg(UrlConsultaServico),
                                              &a.certificado);
}

QString DistribuicaoNFe(const TChamadaConector& chamada, int ultNSU, const QString& Cnpj, const QString& Url) {
    TArgumentos a(chamada);
    // The certificate comes last here, after the CNPJ and the address, whereas the calls above
    // pass it right after their address.
    return Chama<decltype(&::DistribuicaoNFe)>("DistribuicaoNFe", &a.cabecalho, int32_t(ultNSU), SiblingTextArg(Cnpj),
                                               SiblingTextArg(Url), &a.certificado);
}

QString DistribuicaoCTe(const TChamadaConector& chamada, int ultNSU, const QString& Cnpj, const QString& Url) {
    TArgumentos a(chamada);
    return Chama<decltype(&::DistribuicaoCTe)>("DistribuicaoCTe", &a.cabecalho, int32_t(ultNSU), SiblingTextArg(Cnpj),
                                               SiblingTextArg(Url), &a.certificado);
}

QString DistribuicaoSkarn(int SkarnEmpresa, int SkarnRevenda, const QString& UrlWebService, const QString& TipoServico,
                          const QString& Cnpj, const QString& SkarnCorpoJson) {
    // This export takes neither head nor certificate; the address and service type travel as plain
    // arguments, so no TArgumentos is built.
    return Chama<decltype(&::DistribuicaoSkarn)>("DistribuicaoSkarn", int32_t(SkarnEmpresa), int32_t(SkarnRevenda),
                                                 SiblingTextArg(UrlWebService), SiblingTextArg(TipoServico),
                                                 SiblingTextArg(Cnpj), SiblingTextArg(SkarnCorpoJson));
}

QString IniciaVendaKelbSat(const TVendaConector& v, QString& IdPagamento, QString& IdReferenciaClient) {
    // Also filled by position, with the two amounts between the texts; the order must match
    // NCVendaKelbSat.
    const NCVendaKelbSat venda{SiblingTextArg(v.UrlServico),
                               SiblingTextArg(v.ChaveRequisicao),
                               SiblingTextArg(v.Estabelecimento),
                               SiblingTextArg(v.SerialPos),
                               SiblingTextArg(v.Cnpj),
                               v.IcmsBase,
                               v.ValorTotalVenda,
                               SiblingTextArg(v.HabilitarMultiplosPagamentos),
                               SiblingTextArg(v.HabilitarControleAntiFraude),
                               SiblingTextArg(v.CodigoMoeda),
                               SiblingTextArg(v.EmitirCupomNFCE),
                               SiblingTextArg(v.OrigemPagamento)};
    TSiblingLibrary& biblioteca = Biblioteca();
    // The new identifiers arrive in texts of their own, because the current values are passed as
    // inputs to the same call.
    TSiblingText novoPagamento(biblioteca);
    TSiblingText novaReferencia(biblioteca);
    const QString resposta = Chama<decltype(&::IniciaVendaKelbSat)>(
        "IniciaVendaKelbSat", &venda, SiblingTextArg(IdPagamento), SiblingTextArg(IdReferenciaClient),
        novoPagamento.Out(), novaReferencia.Out());
    // Reached only when the call succeeded: if Chama raises, both identifiers keep the values they
    // came with, so the caller never sees one replaced without the other.
    IdPagamento = novoPagamento.Text();
    IdReferenciaClient = novaReferencia.Text();
    return resposta;
}

QString ConciliarCFeMFE(const QString& UrlGetConciliacao, const QString& Chave, QString& Retorno) {
    // The value Retorno holds on entry is not sent to the library; it is overwritten after a
    // successful call and stays as it was when Chama raises.
    TSiblingText retorno(Biblioteca());
    const QString resposta = Chama<decltype(&::ConciliarCFeMFE)>(
        "ConciliarCFeMFE", SiblingTextArg(UrlGetConciliacao), SiblingTextArg(Chave), retorno.Out());
    Retorno = retorno.Text();
    return resposta;
}

}  // namespace ConectorNfe
