#pragma once
/* Exports of the CRM sibling library libKVCRM01.so (plain C ABI, bound by name).

   Conventions: those of every sibling library (siblings/SiblingAbi.h): texts as SBTextoIn /
   SBTexto freed with DLL_Libera, Booleans as int32_t, the connection (TSQLConnection*) and the
   application context (TAplicacao*) as opaque pointers the library uses as they are, no
   exception across the boundary. Every entry takes the session identifier last.

   Life cycle, one state per session identifier:
   - DLL_InicializaCRM01(connection, database version, session) starts the session and answers 1;
     it answers 0, and starts nothing, without a connection or when the database version is not
     the one the library fits (KV_CRM_VERSAO_BD, compared trimmed). Starting a started session
     again only takes the new connection.
   - DLL_AtualizaTAplicacaoCRM01(context, connection, session) hands the session the context (the
     current company, branch, user and dates) and the connection before every other entry; it is
     ignored for a session that was not started.
   - DLL_FinalizaCRM01(session) forgets the session; an unknown session is ignored.

   Follow-ups (DLL_CriaNovaProvidenciaMsgErroCRM01, DLL_CriaNovaProvidenciaMotivoSVT): one row of
   CAC_PROVIDENCIA written on the session's connection, inside the transaction the caller holds
   open there; the result is the follow-up's number (1 for the contact's first), or -1 with the
   reason in msgErro and nothing written. Rules of ours:
   - the session must be started and have received its context;
   - the contact (company, branch, contact) must exist in CAC_CONTATO and be open (SITUACAO "A"):
     "Contato [n] não encontrado." / "Contato [n] não está aberto.";
   - the description must not be blank: "Descrição da providência não informada.";
   - the date of the next contact is empty or a date-time in the default format settings:
     "Data do novo contato inválida: [text].";
   - the row: PROVIDENCIA = the contact's highest + 1, USUARIO, FORMA_CONTATO, DTA_PROVIDENCIA =
     the context's clock (TAplicacao.DataHora without the database, with the hour difference),
     DES_PROVIDENCIA, USUARIO_ENCAMINHADO, AGENDA_TIPO_PROV, RECLAMACAO (first character of each
     text, NULL when empty); the contact takes the forwarded-to user and, when given, the date and
     form of the next contact (DTA_NOVO_CONTATO, FORMA_CONTATO);
   - the reason, valid attempt, lost sale and justification are accepted and not stored;
   - the replacement-visit variant adds " - " and the other-reason text to the description when
     that text is not empty.

   Closing (DLL_FechaContatoCRM01): SITUACAO, RESULTADO and DTA_FECHAMENTO (the closing date text
   read in the default format settings) of the contact; answers 1, or 0 with the reason in erro
   when the session is not started, the date cannot be read or the contact does not exist.

   Contact rescue and rescheduling. The parameter texts are JSON objects with integer members; a
   text that is not one, or lacks a member, is refused ("Parâmetros do CRM sem o membro numérico
   "[name]"."). Only open contacts (SITUACAO "A") of the given company and branch forwarded to the
   given user (USUARIO_ENCAMINHADO) are touched; "overdue" means a next-contact date
   (DTA_NOVO_CONTATO) before the first moment of the context's day. Entries with a text result
   answer 1 with a JSON object there, or 0 with the reason there instead; the others answer 1, or 0
   with the reason in erro. A refusal writes nothing. Rules of ours:
   - DLL_ReagendaContatosCRM01 {empresa, revenda, usuario}: every overdue contact moves to the
     context's day, keeping its time of day; answers {"reagendados": count}.
   - DLL_ResgateContatosCRM01 {empresa, revenda, usuario, usuarioResgate}: the contacts go to
     usuarioResgate, which must be another user of GER_USUARIO, not blocked (BLOQUEADO "S"):
     "Usuário de resgate [n] não encontrado." / "Usuário de resgate [n] está bloqueado."; the first
     owner stays in USUARIO_ENCAMINHADO_ORIGINAL; answers {"resgatados": count}.
   - DLL_BloqueiaUsuarioCRM01 {usuario}: GER_USUARIO.BLOQUEADO becomes "S" ("Usuário [n] não
     encontrado."); answers {"usuario": n, "bloqueado": "S"}.
   - DLL_BuscaUsuarioResgateCRM01: the rescuer of a user is the user's manager (GER_USUARIO.GERENTE)
     when it is another user who exists and is not blocked; 0 when there is none, -1 when the
     session is not started or the look-up failed. Company and branch are accepted, not used.
   - DLL_VerificaTempoLimiteResgateCRM01 {empresa, revenda, usuario}: the time limit of a contact
     is its next-contact date; the overdue contacts go to the user's rescuer as in the rescue
     above; nothing moves when the user has no rescuer.

   Pursuit marketing mail (DLL_EnviaCorreioMarketingPerseguicaoCRM01 {empresa, revenda}): the
   session and the parameters are checked as above. Rules of ours:
   - recipients: the customers (FAT_CLIENTE), with an e-mail (E_MAIL_CASA, else E_MAIL_TRABALHO), of
     the branch's open contacts (SITUACAO "A") whose next contact is overdue as above;
   - one mail per customer, plain text, subject "Aguardamos o seu retorno", from EMAIL_SMS under the
     branch's legal name (TAplicacao.RazaoSocial); the body greets the customer by name, says that
     the branch awaits the customer's return and lists the descriptions (DES_CONTATO) of those
     contacts, one per line;
   - sent through the suite's SMTP sender with the branch's CRM mail account of CAC_PARAMETRO
     (SERVIDOR_EMAIL_SMS, PORTA_EMAIL_SMS, USUARIO_EMAIL_SMS and the deciphered SENHA_EMAIL_SMS;
     authenticated when both are set), the account the month-end statistics mail uses;
   - no server, port or sender: 0 with "Correio de marketing de perseguição não enviado: servidor,
     porta ou remetente de e-mail não informados nos parâmetros do CRM."; no recipient: 0 with
     "Correio de marketing de perseguição não enviado: nenhum cliente com e-mail tem contato em
     aberto vencido."; nothing is sent in either case. A mail the server refuses ends the run with
     0 and the reason; the mails before it are sent. Nothing is written to the database. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KV_CRM_VERSAO_BD "5.17"

SB_EXPORT int32_t DLL_InicializaCRM01(void* conexao, SBTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_AtualizaTAplicacaoCRM01(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT void DLL_FinalizaCRM01(int32_t sessionId);
SB_EXPORT int32_t DLL_CriaNovaProvidenciaMsgErroCRM01(
    int32_t empresa, int32_t revenda, int32_t contato, int32_t usuario, int32_t usuarioEncaminhado,
    int32_t formaContato, int32_t formaNovoContato, SBTextoIn descricao, SBTextoIn dataNovoContato,
    int32_t motivo, SBTexto* msgErro, SBTextoIn tentativaValida, SBTextoIn vendaPerdida,
    SBTextoIn agendaTipoProvidencia, SBTextoIn reclamacao, SBTextoIn justificativa, int32_t sessionId);
SB_EXPORT int32_t DLL_CriaNovaProvidenciaMotivoSVT(
    int32_t empresa, int32_t revenda, int32_t contato, int32_t usuario, int32_t usuarioEncaminhado,
    int32_t formaContato, int32_t formaNovoContato, SBTextoIn descricao, SBTextoIn dataNovoContato,
    int32_t motivo, SBTexto* msgErro, SBTextoIn tentativaValida, SBTextoIn vendaPerdida,
    SBTextoIn agendaTipoProvidencia, SBTextoIn reclamacao, SBTextoIn justificativa, SBTextoIn resgateSVT,
    SBTextoIn descricaoMotivoSVTOutros, int32_t sessionId);
SB_EXPORT int32_t DLL_FechaContatoCRM01(SBTexto* erro, int32_t empresa, int32_t revenda, int32_t contato,
                                        SBTextoIn situacao, SBTextoIn resultado, SBTextoIn dataFechamento,
                                        int32_t sessionId);
SB_EXPORT int32_t DLL_ReagendaContatosCRM01(SBTexto* resultado, SBTextoIn parametros, int32_t sessionId);
SB_EXPORT int32_t DLL_ResgateContatosCRM01(SBTexto* resultado, SBTextoIn parametros, int32_t sessionId);
SB_EXPORT int32_t DLL_BloqueiaUsuarioCRM01(SBTexto* resultado, SBTextoIn parametros, int32_t sessionId);
SB_EXPORT int32_t DLL_VerificaTempoLimiteResgateCRM01(SBTexto* erro, SBTextoIn parametros, int32_t sessionId);
SB_EXPORT int32_t DLL_EnviaCorreioMarketingPerseguicaoCRM01(SBTexto* erro, SBTextoIn parametros,
                                                            int32_t sessionId);
SB_EXPORT int32_t DLL_BuscaUsuarioResgateCRM01(int32_t empresa, int32_t revenda, int32_t usuario,
                                               int32_t sessionId);
/* 1 while the session is started and holds a connection (for the host's checks). */
SB_EXPORT int32_t DLL_SessaoAtivaCRM01(int32_t sessionId);

#ifdef __cplusplus
}
#endif
