/*
 * Runs the password change of the logged-in user over one dataset of users, cdsUsuarioConAlt.
 * PreparaSenha reads the password policy and opens the writable copy, TrocaSenha checks the
 * request and stores the new password, and FinalizaMntSenha swaps in the read-only listing. The
 * policy values travel through the caller: TrocaSenha uses those in its request and does not read
 * them again. Passwords are compared and stored in the form given by Cript.
 */
#include "modules/general/session/udmSenhaFrm.h"

#include <QDebug>

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsDocumentos.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeralServicos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

TdmSenhaFrm* dmSenhaFrm = nullptr;

TdmSenhaFrm::TdmSenhaFrm(QObject* owner) : TDataModuleVorn(owner) {
    setObjectName(QStringLiteral("dmSenhaFrm"));
}

TdmSenhaFrm::~TdmSenhaFrm() {
    // The global is cleared only when it points to this object, so destroying a second instance
    // leaves the registered one reachable.
    if (dmSenhaFrm == this) {
        dmSenhaFrm = nullptr;
    }
}

// The writable form passes table and key so that Post can reach the database; the read-only form
// passes neither and adds NOME for display. Both replace the previous dataset, so references to
// the old one end here.
void TdmSenhaFrm::AbreUsuarios(bool gravavel) {
    const QString sql = gravavel ? QStringLiteral(
                                       "select USUARIO, SENHA, DTA_ULT_TROCA_SENHA from GER_USUARIO "
                                       "where USUARIO >= 0 order by NOME")
                                 : QStringLiteral(
                                       "select NOME, USUARIO, SENHA, DTA_ULT_TROCA_SENHA   from "
                                       "GER_USUARIO where USUARIO >= 0 order by NOME");
    cdsUsuarioConAlt.reset();
    if (!dmConexao->RetornaDataset(cdsUsuarioConAlt, sql,
                                   gravavel ? QStringLiteral("GER_USUARIO") : QString(),
                                   gravavel ? QStringLiteral("USUARIO") : QString())) {
        throw Exception(dmConexao->GetMensagemErro());
    }
}

std::unique_ptr<TPreparaSenhaResposta> TdmSenhaFrm::PreparaSenha() {
    auto resposta = std::make_unique<TPreparaSenhaResposta>();
    // "N" stands when the policy row is missing, which leaves the history check off.
    resposta->UsaControleSenhas = QStringLiteral("N");
    std::unique_ptr<TClientDataSet> politica;
    if (!dmConexao->RetornaDataset(
            politica, QStringLiteral("select CRITERIO_SEGURANCA_SENHA, USA_CONTROLE_SENHAS, "
                                     "NRO_SENHAS_UTILIZADAS, LIMITE_SENHAS_DIGITADAS from GER_REVENDA "
                                     "where EMPRESA = 1 and REVENDA = 1"))) {
        // A failed policy read is reported in the answer and the users are not opened, whereas a
        // failure in AbreUsuarios raises to the caller.
        resposta->MensagemErro = dmConexao->GetMensagemErro();
        return resposta;
    }
    if (!politica->IsEmpty()) {
        resposta->ForcaSenha = politica->FieldByName(QStringLiteral("CRITERIO_SEGURANCA_SENHA")).AsFloat();
        resposta->UsaControleSenhas = politica->FieldByName(QStringLiteral("USA_CONTROLE_SENHAS")).AsString();
        resposta->NroSenhas = politica->FieldByName(QStringLiteral("NRO_SENHAS_UTILIZADAS")).AsFloat();
        resposta->LimiteSenhas = politica->FieldByName(QStringLiteral("LIMITE_SENHAS_DIGITADAS")).AsFloat();
    }
    AbreUsuarios(true);
    return resposta;
}

std::unique_ptr<TTrocaSenhaResposta> TdmSenhaFrm::TrocaSenha(const TTrocaSenha& pTrocaSenha) {
    auto resposta = std::make_unique<TTrocaSenhaResposta>();
    // Moves the answer out of resposta, so each call must be returned at once; resposta is empty
    // afterwards.
    auto recusa = [&resposta](const QString& texto) {
        resposta->MensagemErro = texto;
        resposta->Acao = arRetry;
        return std::move(resposta);
    };
    if (!cdsUsuarioConAlt) {
        AbreUsuarios(true);
    }
    TClientDataSet& usuarios = *cdsUsuarioConAlt;
    if (!usuarios.Locate(QStringLiteral("USUARIO"), Aplicacao->Usuario)) {
        return recusa(QStringLiteral("Senha atual não é válida."));
    }
    QString senhaAtual = pTrocaSenha.SenhaAtual;
    QString armazenada = usuarios.FieldByName(QStringLiteral("SENHA")).AsString();
    // Level 0 ignores letter case. The stored password is deciphered, raised to capitals and
    // enciphered again, so stored "Abc1" and typed "aBC1" both compare as "ABC1". The other levels
    // compare the exact case.
    if (pTrocaSenha.ForcaSenha == 0) {
        armazenada = Cript(UpperCase(DeCript(armazenada)));
        senhaAtual = UpperCase(senhaAtual);
    }
    if (Cript(senhaAtual) != armazenada) {
        return recusa(QStringLiteral("Senha atual não é válida."));
    }
    // Trim serves only this test; a password with outer spaces is stored with them.
    if (Trim(pTrocaSenha.SenhaNova).isEmpty()) {
        return recusa(QStringLiteral("Senha não pode estar em branco."));
    }
    const int forca = ForcadaSenhaFrm(pTrocaSenha.SenhaNova);
    // Level 1 needs a strength of at least 1 and level 2 at least 2, so strength 1 passes the
    // first and fails the second. Other levels set no minimum.
    if ((pTrocaSenha.ForcaSenha == 1 && forca < 1) || (pTrocaSenha.ForcaSenha == 2 && forca < 2)) {
        return recusa(
            QStringLiteral("Nível mínimo de segurança da senha exigido deve ser igual ou superior a [%1]")
                .arg(pTrocaSenha.ForcaSenha == 1 ? QStringLiteral("Média") : QStringLiteral("Forte")));
    }
    const QString novaCifrada = Cript(pTrocaSenha.SenhaNova);
    // The history is compared in enciphered form, as it is stored. This has to come before
    // GravaHistoricoSenha below, which adds the new password to the same table.
    if (pTrocaSenha.UsaControleSenhas == QLatin1String("S") && pTrocaSenha.NroSenhas > 0 &&
        !VerificaUltimasSenhas(Aplicacao->Usuario, static_cast<int>(pTrocaSenha.NroSenhas), novaCifrada)) {
        return recusa(
            QStringLiteral("A nova senha não pode ser igual a uma das últimas [%1] senhas já utilizadas.")
                .arg(FloatToStr(pTrocaSenha.NroSenhas)));
    }
    // History, new password and first-access mark in one transaction: a failure changes nothing.
    const bool transacaoPropria = !dmConexao->EmTransacao();
    // When the caller already has a transaction open, this method neither starts, commits nor
    // rolls back. The caller must then undo the work itself on seeing a failed answer.
    try {
        if (transacaoPropria && !dmConexao->IniciaTransacao()) {
            throw Exception(dmConexao->GetMensagemErro());
        }
        GravaHistoricoSenha(Aplicacao->Usuario, novaCifrada);
        usuarios.Edit();
        usuarios.FieldByName(QStringLiteral("SENHA")).SetAsString(novaCifrada);
        usuarios.FieldByName(QStringLiteral("DTA_ULT_TROCA_SENHA"))
            .SetAsDateTime(DateOf(Aplicacao->DataHora(true, false)));
        usuarios.Post();  // written back at once by the table copy; a refused write leaves it in edit
        if (usuarios.State() != TDataSetState::dsBrowse) {
            throw Exception(dmConexao->GetMensagemErro());
        }
        if (!dmConexao->ExecutaDML(
                QStringLiteral(
                    " update ger_usuario  set ALTERA_SENHA_PRIMEIRO_ACESSO ='N' where usuario = ") +
                QString::number(Aplicacao->Usuario))) {
            throw Exception(dmConexao->GetMensagemErro());
        }
        if (transacaoPropria && !dmConexao->ComitaTransacao()) {
            throw Exception(dmConexao->GetMensagemErro());
        }
    } catch (const Exception& erro) {
        // A refused Post leaves the record in edit, so the pending values are dropped before the
        // rollback and the reload.
        if (usuarios.State() != TDataSetState::dsBrowse) {
            usuarios.Cancel();
        }
        if (transacaoPropria && dmConexao->EmTransacao()) {
            dmConexao->RollbackTransacao();
        }
        qWarning().noquote() << "Troca de senha não gravada:" << erro.Message();
        // This destroys the dataset behind the usuarios reference, so nothing after it may use
        // usuarios.
        AbreUsuarios(true);  // the listing shows again what the database holds
        return resposta;     // the apply failed: no message
    }
    resposta->MensagemErro = QStringLiteral("Senha alterada com sucesso.");
    resposta->Ok = true;
    resposta->Acao = arNone;
    return resposta;
}

// Gives callers the same rating that TrocaSenha holds against levels 1 and 2.
int TdmSenhaFrm::ForcadaSenhaFrm(const QString& pSenha) const {
    return ForcaSenha(pSenha);
}

// Replaces the writable copy, along with any edit not yet posted, by the listing that carries the
// names.
void TdmSenhaFrm::FinalizaMntSenha() {
    AbreUsuarios(false);
}
