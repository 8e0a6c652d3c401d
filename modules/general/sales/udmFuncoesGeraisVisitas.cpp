// Client forwarders of the visit planning and of the periodic-maintenance plan.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"

namespace {

// The unnamed namespace keeps this function local, so the function of the same name for the seller
// forwarders does not clash with it at link time. It returns null while dmGeral is not set;
// otherwise dmGeral keeps ownership of the callback.
TJSONCallback* Mensagens() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

}  // namespace

// The date travels as text in both directions: DateTimeToStr writes the reference date and
// StrToDateTime reads the answer. Both sides must therefore use the same date format, or the day
// changes or cannot be read.
TDateTime TdmFuncoesGerais::ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias,
                                           TDateTime pParamDataReferencia, bool bLcParamConsiderarSabado,
                                           bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos) {
    return StrToDateTime(dmFuncoesGeraisServer->ProximoDiaUtil(
        iLcEmpresa, iLcRevenda, iLcQtdDias, DateTimeToStr(pParamDataReferencia), bLcParamConsiderarSabado,
        bLcParamConsiderarMeioExpediente, bLcDiasCorridos));
}

// The date goes out as text here too, so a change of format has to be made in this method,
// ProximoDiaUtil and AjustaVisitas together.
bool TdmFuncoesGerais::DiaMeioExpediente(TDateTime dLcParamDataReferencia) {
    return dmFuncoesGeraisServer->DiaMeioExpediente(DateTimeToStr(dLcParamDataReferencia));
}

bool TdmFuncoesGerais::AjustaVisitas(TDateTime dLcParamDataReferencia, int iLcParamUsuarioVisita,
                                     bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente,
                                     bool bLcParamNovoDia, int iLcParamTamanhoSalto, int iLcParamContadorSalto) {
    // The callback is the third server argument, ahead of the flags. The three flags and the two
    // jump numbers convert into each other silently in C++, so a swapped pair would still compile.
    return dmFuncoesGeraisServer->AjustaVisitas(DateTimeToStr(dLcParamDataReferencia), iLcParamUsuarioVisita,
                                                Mensagens(), bLcParamConsiderarSabado,
                                                bLcParamConsiderarMeioExpediente, bLcParamNovoDia,
                                                iLcParamTamanhoSalto, iLcParamContadorSalto);
}

// The month comes before the year. Both are plain int, so the compiler does not notice when a
// caller swaps them.
bool TdmFuncoesGerais::VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica) {
    return dmFuncoesGeraisServer->VerificaContatos(PMes, PAno, PUsuario, PSistematica);
}

// Fleet size and purchase propensity are inputs here and are not looked up on the way. A caller
// that has just the contact can get both first from ObtemTamanhoFrota and ObtemPropensaoCompra.
int TdmFuncoesGerais::ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                                int iLcParamPropensaoCompra, const QString& sPfRegiao) {
    return dmFuncoesGeraisServer->ObtemQtdDiasProximaVisita(iLcParamEmpresa, iLcParamRevenda, iLcParamTamanhoFrota,
                                                            iLcParamPropensaoCompra, sPfRegiao);
}

int TdmFuncoesGerais::ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato,
                                        int iLcFrota) {
    return dmFuncoesGeraisServer->ObtemTamanhoFrota(iLcParamEmpresa, iLcParamRevenda, iLcParamContato, iLcFrota);
}

int TdmFuncoesGerais::ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
    return dmFuncoesGeraisServer->ObtemPropensaoCompra(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}

bool TdmFuncoesGerais::ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
    return dmFuncoesGeraisServer->ExisteInteresse(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}

bool TdmFuncoesGerais::ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
    return dmFuncoesGeraisServer->ExisteProvidencia(iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}

// The work runs on the connection the caller passes, unlike the visit methods above, which pass
// none. The last two flags are neighbours of the same type, so keep their order when changing the
// call.
void TdmFuncoesGerais::CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual,
                                         bool pGeral, const QString& pMarca, const QString& pFamilia,
                                         const QString& pModelo, const QString& pCodigoTabelaPeriodico,
                                         bool pRecalcularRealizados, bool pAtualizarDataRealizados) {
    dmFuncoesGeraisServer->CalculaPeriodicos(Conexao, pChassi, pKM_Atual, Mensagens(), pGeral, pMarca, pFamilia,
                                             pModelo, pCodigoTabelaPeriodico, pRecalcularRealizados,
                                             pAtualizarDataRealizados);
}

void TdmFuncoesGerais::AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico) {
    dmFuncoesGeraisServer->AtualizaTipoRevisaoContatos(Conexao, pCodigoTabelaPeriodico, Mensagens());
}

// pDataEmissao is already text and goes through as it is, without the DateTimeToStr step of the
// visit methods. The callback sits between pKM and pNroVirada in the server's order.
bool TdmFuncoesGerais::KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM, int pNroVirada,
                                const QString& pDataEmissao) {
    return dmFuncoesGeraisServer->KmValida(Conexao, pChassi, pKM, Mensagens(), pNroVirada, pDataEmissao);
}

QString TdmFuncoesGerais::BuscaTipoFamilia(const QString& sPfChassi) {
    return dmFuncoesGeraisServer->BuscaTipoFamilia(sPfChassi);
}
