// Client forwarders of the CRM's SMS operations: the server does the work, with the general
// message callback; dates go as text.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"

namespace {

// Looks dmGeral up on each call instead of keeping the pointer, so a session module created or
// replaced in between is picked up. The result is null when there is no dmGeral, and it is
// borrowed: callers must not delete it.
TJSONCallback* Mensagens() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

}  // namespace

bool TdmFuncoesGerais::UsaSMS(int iPfEmpresa, int iPfRevenda) {
    return dmFuncoesGeraisServer->UsaSMS(iPfEmpresa, iPfRevenda);
}

// Country code, area code and number come back through the three references, in the types
// GeraContatoSMS and GravaProvidenciaSMS take, so a caller can hand them on as they are. They are
// not preset here; the returned bool is the server's.
bool TdmFuncoesGerais::SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, qint64& iPfCelular) {
    return dmFuncoesGeraisServer->SMSCliente(iPfCliente, iPfCodPais, iPfDDD, iPfCelular);
}

bool TdmFuncoesGerais::SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS,
                                      const QString& sPfTipoOS) {
    return dmFuncoesGeraisServer->SMSConfigurado(iPfEmpresa, iPfRevenda, sPfTipoSMS, sPfTipoOS);
}

int TdmFuncoesGerais::BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda) {
    return dmFuncoesGeraisServer->BuscaFrequenciaSMS(iPfEmpresa, iPfRevenda);
}

// The callback goes in the middle of the server's list, right after bPfPerguntar, so later
// arguments shift by one: sPfTipoOS is the eighth here and the ninth there. iPfChassi and
// iPfCampanhaRecall are strings in spite of their prefix.
bool TdmFuncoesGerais::GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, qint64 iPfCelular,
                                      const QString& sPfTipoSMS, const QString& sPfTextoTAG, bool bPfPerguntar,
                                      const QString& sPfTipoOS, int iPfNroOS, qint64 iPfNroContato,
                                      int iPfEmpresaProposta, int iPfRevendaProposta, int iPfPropostaProposta,
                                      int iPfTipoRevisaoServico, const QString& iPfChassi,
                                      const QString& iPfCampanhaRecall) {
    return dmFuncoesGeraisServer->GeraContatoSMS(iPfCliente, iPfCodPais, iPfDDD, iPfCelular, sPfTipoSMS, sPfTextoTAG,
                                                 bPfPerguntar, Mensagens(), sPfTipoOS, iPfNroOS, iPfNroContato,
                                                 iPfEmpresaProposta, iPfRevendaProposta, iPfPropostaProposta,
                                                 iPfTipoRevisaoServico, iPfChassi, iPfCampanhaRecall);
}

QString TdmFuncoesGerais::EnviaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, const QString& sPfProvedor) {
    return dmFuncoesGeraisServer->EnviaSMS(iPfEmpresa, iPfRevenda, iPfContato, sPfProvedor, Mensagens());
}

// Differs from EnviaSMS by iPfProvidencia, which stands between the contact and the provider; the
// returned text is the server's own in both.
QString TdmFuncoesGerais::EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfProvidencia,
                                              const QString& sPfProvedor) {
    return dmFuncoesGeraisServer->EnviaSMSProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia, sPfProvedor,
                                                      Mensagens());
}

// The callback comes last here, after sPfTipoSMS, unlike in GeraContatoSMS.
bool TdmFuncoesGerais::GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente,
                                           int iPfCodPais, int iPfDDD, qint64 iPfCelular, int iPfFormaContato,
                                           TDateTime tPfDtaProvidencia, const QString& sPfTexto,
                                           const QString& sPfTipoSMS) {
    return dmFuncoesGeraisServer->GravaProvidenciaSMS(iPfEmpresa, iPfRevenda, iPfContato, iPfCliente, iPfCodPais,
                                                      iPfDDD, iPfCelular, iPfFormaContato,
                                                      DateTimeToStr(tPfDtaProvidencia), sPfTexto, sPfTipoSMS,
                                                      Mensagens());
}

// Takes iPfUsuario where GravaProvidenciaSMS takes the three parts of the phone number, and has no
// message type.
bool TdmFuncoesGerais::GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente,
                                             int iPfUsuario, int iPfFormaContato, TDateTime tPfDtaProvidencia,
                                             const QString& sPfTexto) {
    return dmFuncoesGeraisServer->GravaProvidenciaEmail(iPfEmpresa, iPfRevenda, iPfContato, iPfCliente, iPfUsuario,
                                                        iPfFormaContato, DateTimeToStr(tPfDtaProvidencia), sPfTexto,
                                                        Mensagens());
}

void TdmFuncoesGerais::SetSQLsdsEnviaSMS() {
    dmFuncoesGeraisServer->SetSQLsdsEnviaSMS();
    // Without the clearing, each further call would append four more parameters: eight after the
    // second call instead of four.
    cdsEnviaSMS->Params.Clear();
    // The names repeat on purpose of position: EMPRESA stands at indexes 0 and 2, REVENDA at 1 and
    // 3. The parameters are created without values, so both occurrences of a name need one before
    // the dataset is opened.
    for (const char* nome : {"EMPRESA", "REVENDA", "EMPRESA", "REVENDA"}) {
        cdsEnviaSMS->Params.CreateParam(ftInteger, QString::fromLatin1(nome), ptInput);
    }
}
