#pragma once
/* Exports of the NF-e web-service connector libVornDmsNfeCon.so (plain C ABI, bound by name at the
   first call).

   Conventions: those of every sibling library (siblings/SiblingAbi.h). Every export writes its
   reply into the text it takes first and answers 1; a failure answers 0 with the reason there
   instead (no exception crosses the boundary). Nothing of a request, a certificate or a password
   is logged or put into a reason.

   Authority services (NF-e 4.00, distribution 1.01): SOAP 1.2 over HTTPS only (a plain address is
   refused), TLS 1.2 or later, the server's certificate and name verified against the configured
   trust chain, redirects refused, and every call bounded in time and answer size (platform/net);
   the client certificate and key taken from the PKCS#12 file PathCertificado
   opened with PasswordCertificado. A SerialCertificado that is not empty must be the certificate's
   serial number (hexadecimal; case, blanks, colons and leading zeros do not count). No address is
   built in: every service goes to the address the caller gives.

   | export            | body sent (NF-e namespace)                  | SOAP service                   |
   | ConsultaStatus    | consStatServ                                | NFeStatusServico4              |
   | ConsultaNfe       | consSitNFe of the key                       | NFeConsultaProtocolo4          |
   | EventoNfe         | the caller's envEvento, each infEvento signed | NFeRecepcaoEvento4           |
   | InutilizaNfe      | inutNFe around the caller's infInut, signed | NFeInutilizacao4               |
   | DistribuicaoNFe   | distDFeInt with distNSU/ultNSU              | NFeDistribuicaoDFe             |
   | DistribuicaoCTe   | distDFeInt, CT-e namespace                  | CTeDistribuicaoDFe             |

   Signatures are enveloped XML signatures (libxmlsec1): canonical XML 1.0, RSA-SHA1, SHA-1 digest
   of the element named by its Id, the signer's certificate alone in KeyInfo (never the chain its
   file carries). The signed document goes without blanks or line breaks between tags and with its
   Base64 values in one line, as the authority wants. Every "@Versao@" of a request
   becomes the layout version of its kind: "1.00" in events, Versao elsewhere.

   Reply (VornDmNfeRet), tags in this order, texts of the authority kept as they came:
     NfeStatus "0000"; NfeMotivo; NfeCStat and NfeXMotivo: the authority's status and reason of the
     request's own result (the event's retEvento, the voiding's infInut, else the answer's own);
     NfeChave; NfeProtocolo; NfeDtHrProcessamento; inutNFe and retInutNFe (voiding only, the inner
     content of the request and the answer); NfeXml: the answer document (CDATA); NfeEnv: the
     document sent, signed (CDATA); NfeDetalhe.
   A transport failure, an HTTP error, a SOAP fault (with any HTTP status), an answer without the
   expected document, one nested past any authority's depth or one holding a CDATA section is a
   failure (0) carrying the service's own text.

   Fiscal middleware and document service (plain HTTPS to the address given): ConsultaNfe,
   EventoNfe and InutilizaNfe with TipoServico "MD" (NFC-e) or "SS" (CF-e SAT) post the request
   document as XML to UrlWebService, which answers a VornDmNfeRet; it is given back as it came.
   DistribuicaoSkarn posts SkarnCorpoJson as JSON to UrlWebService (headers Empresa, Revenda, Cnpj)
   and answers the body as it came ("null" included). IniciaVendaKelbSat posts the sale as a JSON
   object of the member names below to UrlServico and takes IdPagamento and IdReferenciaClient from
   the answer's members of those names. ConciliarCFeMFE gets UrlGetConciliacao followed by the key
   and gives the body in Retorno.

   AcessoInternet answers "S" when the integration address answers HTTP at all, else "N". */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NCCabecalho {
    SBTextoIn Versao;
    SBTextoIn TipoServico;
    SBTextoIn UrlWebService;
    int32_t Ambiente;
    int32_t CodigoUF;
} NCCabecalho;

typedef struct NCCertificado {
    SBTextoIn SerialCertificado;
    SBTextoIn PathCertificado;
    SBTextoIn PasswordCertificado;
} NCCertificado;

/* The version, its complement and the build date the suite's About box lists (static texts). */
SB_EXPORT void VersaoModulo(const char** versao, const char** complemento, const char** dataBuild);

SB_EXPORT int32_t AcessoInternet(SBTexto* resposta, SBTextoIn tipoUtilizacao, SBTextoIn urlIntegracao);
SB_EXPORT int32_t ConsultaNfe(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlConsultaNfe,
                              const NCCertificado* certificado, SBTextoIn chaveNfe);
SB_EXPORT int32_t EventoNfe(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlEvento,
                            const NCCertificado* certificado, SBTextoIn evento);
SB_EXPORT int32_t InutilizaNfe(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlInutilizacao,
                               const NCCertificado* certificado, SBTextoIn infInut);
SB_EXPORT int32_t ConsultaStatus(SBTexto* resposta, const NCCabecalho* cabecalho, SBTextoIn urlConsultaServico,
                                 const NCCertificado* certificado);
SB_EXPORT int32_t DistribuicaoNFe(SBTexto* resposta, const NCCabecalho* cabecalho, int32_t ultNSU, SBTextoIn cnpj,
                                  SBTextoIn urlDistribuicaoDFe, const NCCertificado* certificado);
SB_EXPORT int32_t DistribuicaoCTe(SBTexto* resposta, const NCCabecalho* cabecalho, int32_t ultNSU, SBTextoIn cnpj,
                                  SBTextoIn urlDistribuicaoCTe, const NCCertificado* certificado);
SB_EXPORT int32_t DistribuicaoSkarn(SBTexto* resposta, int32_t skarnEmpresa, int32_t skarnRevenda,
                                    SBTextoIn urlWebService, SBTextoIn tipoServico, SBTextoIn cnpj,
                                    SBTextoIn skarnCorpoJson);

typedef struct NCVendaKelbSat {
    SBTextoIn UrlServico;
    SBTextoIn ChaveRequisicao;
    SBTextoIn Estabelecimento;
    SBTextoIn SerialPos;
    SBTextoIn Cnpj;
    double IcmsBase;
    double ValorTotalVenda;
    SBTextoIn HabilitarMultiplosPagamentos;
    SBTextoIn HabilitarControleAntiFraude;
    SBTextoIn CodigoMoeda;
    SBTextoIn EmitirCupomNFCE;
    SBTextoIn OrigemPagamento;
} NCVendaKelbSat;

/* idPagamento and idReferenciaClient come in as texts and, when the middleware answers them, are
   replaced (the caller frees the new texts with DLL_Libera); untouched otherwise. */
SB_EXPORT int32_t IniciaVendaKelbSat(SBTexto* resposta, const NCVendaKelbSat* venda, SBTextoIn idPagamento,
                                     SBTextoIn idReferenciaClient, SBTexto* novoIdPagamento,
                                     SBTexto* novoIdReferenciaClient);
SB_EXPORT int32_t ConciliarCFeMFE(SBTexto* resposta, SBTextoIn urlGetConciliacao, SBTextoIn chave, SBTexto* retorno);

#ifdef __cplusplus
}
#endif
