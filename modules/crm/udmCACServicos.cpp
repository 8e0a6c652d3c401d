// The customer-service operations with rules of their own on the client side: the GM motive check,
// the simplified-registration check, the ride request and the agenda's access rules.

#include "controls/search/uSelRegistro.h"
#include "core/context/uAplicacao.h"
#include "core/messages/uMensagemWeb.h"
#include "core/connection/udmConexao.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/TextUtils.h"

namespace {

// Selects the query in PreparaBuscaMotivo and tells VerificaMotivoCRMGM that the chosen code needs
// no translation.
const QString kTipoMotivoLead = QStringLiteral("RFNC");
// The same menu number is used for the permission, the web availability and the opening of the
// ride request.
const int kMenuCorrida = 15352;

// The search offers the automaker's own lead motives of the type, or the branch's general motives
// that have a GM motive of the type.
void PreparaBuscaMotivo(TSelRegistro& busca, int pEmpresa, int pRevenda, const QString& pTipoMotivo) {
    busca.Connection = dmConexao->SQLConnection;
    busca.Caption = QStringLiteral("Selecione um motivo CRM GM");
    busca.SetCampoChave(QStringLiteral("Cód."));
    // The key column is numeric, which matches the caller's conversion of the selection to an
    // integer.
    busca.ChaveTipoString = false;
    busca.Usuario = 0;
    busca.SeparadorCampos = QStringLiteral(".");
    busca.SeparadorRegistros = QStringLiteral(", ");
    busca.Columns.Clear();
    busca.Columns.Add(QStringLiteral("Cód."), 6);
    busca.Columns.Add(QStringLiteral("Descrição"), 55);
    // One choice only: a list such as "3, 7" would not convert to a single motive code.
    busca.MultiplaEscolha = false;
    busca.Indice = 0;
    if (pTipoMotivo == kTipoMotivoLead) {
        busca.CommandText = QStringLiteral(
                                "select GLM.COD_MOTIVO_LEAD, GLM.DES_MOTIVO_LEAD  from GMC_LEADS_MOTIVO GLM where "
                                "GLM.TIPO_MOTIVO_LEAD = ") +
                            QuotedStr(pTipoMotivo) + QStringLiteral(" order by GLM.COD_MOTIVO_LEAD");
        return;
    }
    // The key returned here is the branch's own MOTIVO, not the GM code, so the caller still has
    // to translate it. The join leaves out motives without a GM motive of the type, and a null
    // INATIVO_CONSULTAS counts as active.
    busca.CommandText = QStringLiteral(
                            "select GM.MOTIVO, GM.DES_MOTIVO  from GER_MOTIVO GM  inner join GMC_LEADS_MOTIVO GLM "
                            "on    (GLM.COD_MOTIVO_LEAD = GM.CODIGO_LEAD_GM  and GLM.TIPO_MOTIVO_LEAD = ") +
                        QuotedStr(pTipoMotivo) +
                        QStringLiteral(") where coalesce(GM.INATIVO_CONSULTAS,'N') = 'N'   and GM.EMPRESA = ") +
                        QString::number(pEmpresa) + QStringLiteral("   and GM.REVENDA = ") +
                        QString::number(pRevenda) + QStringLiteral(" order by GM.MOTIVO");
}

}  // namespace

int TdmCAC::VerificaMotivoCRMGM(int pEmpresa, int pRevenda, int pMotivo, TSelRegistro& pSelRegistro,
                                const QString& pTipoMotivo) {
    // Cleared first, so that a text found after the call belongs to this call.
    sPbMensagemErro.clear();
    int motivo = pMotivo;
    // A motive of -1 means none was given, and the user is asked for one. Another value skips the
    // search.
    if (motivo == -1) {
        PreparaBuscaMotivo(pSelRegistro, pEmpresa, pRevenda, pTipoMotivo);
        // Stays false when the search is cancelled or its result is not a number, so both cases
        // end in the same message.
        bool numero = false;
        if (pSelRegistro.Execute()) {
            motivo = pSelRegistro.Selecionados.trimmed().toInt(&numero);
        }
        if (!numero) {
            sPbMensagemErro = QStringLiteral("É necessário selecionar um motivo válido!");
            return -1;
        }
    }
    // A motive of the lead type already is the GM code and passes through unchanged. For the other
    // types the server looks up the linked GM motive, and -1 stands for no link.
    if (pTipoMotivo != kTipoMotivoLead) {
        motivo = dmCACServer_->BuscaMotivoCRMGM(pEmpresa, pRevenda, motivo);
    }
    if (motivo == -1) {
        sPbMensagemErro = QStringLiteral("O motivo selecionado não possui Motivo GM vinculado!");
        return -1;
    }
    return motivo;
}

// Function 82 is required in every case. A user who also has function 83 is accepted without
// reading the branch's parameter.
bool TdmCAC::PodeUtilizarCadastroSimplificado(int PEmpresa, int PRevenda, int PUsuario) {
    if (!dmGeral->PermissaoFuncao(PUsuario, 82)) {
        return false;
    }
    if (dmGeral->PermissaoFuncao(PUsuario, 83)) {
        return true;
    }
    QString obrigaCPF;
    try {
        obrigaCPF = dmConexao->ExecutaSQLString(
            QStringLiteral("select OBRIGA_CPF_CLI_SIMPLIFICADO   from CAC_PARAMETRO  where EMPRESA = ") +
            QString::number(PEmpresa) + QStringLiteral("   and REVENDA = ") + QString::number(PRevenda));
    } catch (const std::exception&) {
        // A parameter that cannot be read counts as not set.
    }
    return obrigaCPF == QLatin1String("S");
}

int TdmCAC::ShowModalVorn() {
    return ExibeFormularioWeb(*this);
}

bool TdmCAC::PermiteChamarCorridaUber() {
    // The answer is kept for one combination of user, company and branch, and is worked out again
    // when one of the three changes. A right changed in the meantime is not noticed before that.
    if (iPvUsuario != Aplicacao->Usuario || iPvEmpresa != Aplicacao->Empresa || iPvRevenda != Aplicacao->Revenda) {
        iPvUsuario = Aplicacao->Usuario;
        iPvEmpresa = Aplicacao->Empresa;
        iPvRevenda = Aplicacao->Revenda;
        bPvPermiteUber = Aplicacao->LiberadoU4B && dmGeral->PermissaoMenu(kMenuCorrida) &&
                         dmGeral->MenuDisponivelWEB(kMenuCorrida, 0);
    }
    return bPvPermiteUber;
}

// Checks the permission again itself, so a caller need not ask first. Without permission nothing
// opens and no message is shown.
void TdmCAC::SolicitarCorridaUber(int iPfContato) {
    if (PermiteChamarCorridaUber()) {
        dmGeral->AbreMenuWeb(QString::number(kMenuCorrida), {QString::number(iPfContato)});
    }
}

void TdmCAC::AbriRegraAcesso() {
    TClientDataSet& regras = DataSetPorNome(QStringLiteral("cdsRegraAcesso"));
    // Closed before its statement changes, so that Open runs the query for the current user and
    // company.
    if (regras.Active()) {
        regras.Close();
    }
    regras.CommandText = QStringLiteral("select * from CAC_REGRA_ACESSO where Empresa = ") +
                         QString::number(Aplicacao->Empresa) + QStringLiteral(" and   Usuario = ") +
                         QString::number(Aplicacao->Usuario);
    regras.Open();
}
