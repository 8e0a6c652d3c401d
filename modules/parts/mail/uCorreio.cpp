/*
 * Keeps the internal mail of the logged-in user on two client datasets shared through dmGeralBD,
 * one for received and one for sent messages. Receber loads them for a period, Pagina filters and
 * positions them for a page, and MarcaLida and Exclui act on the current row, so they depend on
 * the page chosen before. Deleting changes a state column and leaves the row in place. Envia
 * checks the fields and recipients first, then writes one row per recipient within a single block.
 */
#include "modules/parts/mail/uCorreio.h"

#include <QList>
#include <utility>

#include "core/utils/QORUtilsListas.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/registers/uRegistroAuditado.h"
#include "modules/general/session/udmGeralServer.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace Correio {

namespace {

// TDateTime counts in days, so one millisecond is this fraction of a day.
constexpr double kUmMilissegundo = 1.0 / 86400000.0;

// Closes first because the parameters take effect when the dataset is opened again.
void Abre(TClientDataSet& cds, bool todas) {
    cds.Close();
    cds.Params.ParamByName(QStringLiteral("DataIni")).SetAsDateTime(DataInicial(todas));
    cds.Params.ParamByName(QStringLiteral("Usuario")).SetAsInteger(Aplicacao->Usuario);
    cds.Open();
}

void Filtra(TClientDataSet& cds, const QString& filtro) {
    cds.SetFilter(filtro);
    cds.SetFiltered(true);
    // An order already set on the dataset is kept; the date is just the default.
    if (cds.IndexFieldNames().isEmpty()) {
        cds.SetIndexFieldNames(QStringLiteral("DTA_MENSAGEM"));
    }
}

// Sets the state column and writes it at once; a refusal leaves the row in edit.
bool Grava(TClientDataSet& cds, const char* campo, const QString& valor) {
    cds.Edit();
    cds.FieldByName(QString::fromLatin1(campo)).SetAsString(valor);
    cds.Post();
    // With -1 there is no limit on errors, and the result counts the rows refused.
    if (cds.ApplyUpdates(-1) > 0) {
        cds.Edit();
        return false;
    }
    return true;
}

// Returns false in each case, so a check can warn, name the field and leave in one return
// statement.
bool Avisa(const QString& texto, QString& campo, const QString& nome) {
    ExibeMensagem(texto, mtWarning, {mbOK});
    campo = nome;
    return false;
}

// A moment of this workstation's clock that no message of the sender to that recipient holds yet.
TDateTime MomentoLivre(TDateTime momento, int destino) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("ORIGEM")).SetAsInteger(Aplicacao->Usuario);
    params.CreateParam(ftInteger, QStringLiteral("DESTINO")).SetAsInteger(destino);
    TParam& data = params.CreateParam(ftTimeStamp, QStringLiteral("DATA"));
    // Advances one millisecond at a time until the database has no such row. If 10:00:00.000 and
    // .001 are taken, the result is .002. Rows still waiting in the dataset are not seen, which is
    // harmless while each recipient appears once per sending.
    for (;; momento += kUmMilissegundo) {
        data.SetAsDateTime(momento);
        if (!dmConexao->SQLConnection
                 ->OpenCursor(QStringLiteral("select 1 from GER_MENSAGEM where DTA_MENSAGEM = :DATA and "
                                             "USUARIO_ORIGEM = :ORIGEM and USUARIO_DESTINO = :DESTINO"),
                              &params)
                 ->Next()) {
            return momento;
        }
    }
}

}  // namespace

// The short period goes back 30 days from the processing date, not from the workstation's clock.
TDateTime DataInicial(bool todas) {
    return todas ? EncodeDate(1900, 1, 1) : Aplicacao->DataProcessamento - 30;
}

void Receber(bool todas, bool enviados) {
    Abre(*dmGeralBD->cdsMensagemRec, todas);
    if (enviados) {
        Abre(*dmGeralBD->cdsMensagemEnv, todas);
    }
}

// Inbox and trash are two filters over the same dataset, so choosing one replaces the other. Those
// pages show what Receber loaded; todas matters just for the sent page, which is read again here.
TClientDataSet& Pagina(TPaginaCorreio pagina, bool todas) {
    TClientDataSet& recebidas = *dmGeralBD->cdsMensagemRec;
    switch (pagina) {
        case TPaginaCorreio::Entrada:
            Filtra(recebidas, QStringLiteral("SITUACAO = 'N' OR SITUACAO = 'L'"));
            // Stops at an unread message when there is one, otherwise at the first row.
            if (!recebidas.Locate(QStringLiteral("SITUACAO"), QStringLiteral("N"))) {
                recebidas.First();
            }
            return recebidas;
        case TPaginaCorreio::Lixeira:
            Filtra(recebidas, QStringLiteral("SITUACAO = 'E'"));
            recebidas.First();
            return recebidas;
        case TPaginaCorreio::Enviados:
            break;
    }
    TClientDataSet& enviadas = *dmGeralBD->cdsMensagemEnv;
    enviadas.Close();
    enviadas.SetFilter(QStringLiteral("SITUACAO_ORIGEM IS NULL"));
    enviadas.SetFiltered(true);
    Abre(enviadas, todas);
    if (enviadas.IndexFieldNames().isEmpty()) {
        enviadas.SetIndexFieldNames(QStringLiteral("DTA_MENSAGEM"));
    }
    return enviadas;
}

// True also covers an empty dataset and a message that is not new, so false means just a refused
// write.
bool MarcaLida() {
    TClientDataSet& recebidas = *dmGeralBD->cdsMensagemRec;
    if (recebidas.IsEmpty() ||
        recebidas.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("N")) {
        return true;
    }
    // The key is saved before the write, because applying the update can move the current row.
    // After a refusal the row stays in edit and is not searched for.
    const QVariantList chave{recebidas.FieldByName(QStringLiteral("DTA_MENSAGEM")).Value(),
                             recebidas.FieldByName(QStringLiteral("USUARIO_ORIGEM")).Value()};
    const bool gravou = Grava(recebidas, "SITUACAO", QStringLiteral("L"));
    if (gravou) {
        recebidas.Locate(QStringLiteral("DTA_MENSAGEM;USUARIO_ORIGEM"), chave);
    }
    return gravou;
}

// A received message goes to E from the inbox and from E to D from the trash, while a sent one
// gets E in its own column. The result is false only when the write is refused.
bool Exclui(TPaginaCorreio pagina) {
    if (pagina == TPaginaCorreio::Enviados) {
        TClientDataSet& enviadas = *dmGeralBD->cdsMensagemEnv;
        return enviadas.IsEmpty() || Grava(enviadas, "SITUACAO_ORIGEM", QStringLiteral("E"));
    }
    TClientDataSet& recebidas = *dmGeralBD->cdsMensagemRec;
    if (recebidas.IsEmpty()) {
        return true;
    }
    if (pagina == TPaginaCorreio::Entrada) {
        return Grava(recebidas, "SITUACAO", QStringLiteral("E"));
    }
    // Declining the question, or a row that is not in state E, changes nothing and still returns
    // true.
    if (ExibeMensagem(QStringLiteral("Deseja excluir permanentemente esta mensagem?"), mtConfirmation,
                      {mbYes, mbNo}) != mrYes ||
        recebidas.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("E")) {
        return true;
    }
    return Grava(recebidas, "SITUACAO", QStringLiteral("D"));
}

// Sends one message to the logins in a comma-separated list. After a failed check, campo names the
// field concerned; when the database refuses the rows, campo stays as the caller passed it.
bool Envia(const QString& para, const QString& assunto, const QString& mensagem, QString& campo) {
    const std::pair<QString, QString> requeridos[] = {{para, QStringLiteral("Para")},
                                                      {assunto, QStringLiteral("Assunto")},
                                                      {mensagem, QStringLiteral("Mensagem")}};
    for (const auto& [valor, nome] : requeridos) {
        if (valor.trimmed().isEmpty()) {
            return Avisa(QStringLiteral("Campo requerido não informado. [%1]").arg(nome), campo, nome);
        }
    }
    TStringLista logins;
    logins.CarregaDeStringVirgula(para);
    QList<int> destinos;
    for (const QString& login : logins) {
        TParams params;
        params.CreateParam(ftString, QStringLiteral("LOGIN")).SetAsString(login);
        // The recipients are resolved before the first row is added, so one unknown login stops
        // the whole sending.
        auto usuario = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("select USUARIO from GER_USUARIO where USUARIO >= 0 and LOGIN = :LOGIN"), &params);
        if (!usuario->Next()) {
            return Avisa(QStringLiteral("Usuário não encontrado. [%1].").arg(login), campo,
                         QStringLiteral("Para"));
        }
        const int codigo = usuario->Value(0).toInt();
        // A login given twice yields one message. MomentoLivre relies on this, as it cannot see
        // rows that are not yet applied.
        if (!destinos.contains(codigo)) {
            destinos.append(codigo);
        }
    }
    TClientDataSet& enviadas = *dmGeralBD->cdsMensagemEnv;
    Abre(enviadas, false);
    int erros = 0;
    try {
        TBlocoGravacao bloco(*dmGeralServer->sdsAux);
        for (const int destino : destinos) {
            enviadas.Append();
            enviadas.FieldByName(QStringLiteral("USUARIO_ORIGEM")).SetAsInteger(Aplicacao->Usuario);
            enviadas.FieldByName(QStringLiteral("DTA_MENSAGEM")).SetAsDateTime(MomentoLivre(Now(), destino));
            enviadas.FieldByName(QStringLiteral("ASSUNTO")).SetAsString(assunto);
            enviadas.FieldByName(QStringLiteral("MENSAGEM")).SetAsString(mensagem);
            enviadas.FieldByName(QStringLiteral("USUARIO_DESTINO")).SetAsInteger(destino);
            enviadas.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("N"));
            enviadas.Post();
        }
        // With 0 the update stops at the first error, and Termina then receives false for the
        // whole block.
        erros = enviadas.ApplyUpdates(0);
        bloco.Termina(erros == 0);
    } catch (...) {
        // Drops the rows still waiting in the dataset, which would otherwise go out with the next
        // ApplyUpdates.
        enviadas.CancelUpdates();
        throw;
    }
    if (erros > 0) {
        enviadas.CancelUpdates();
        ExibeMensagem(QStringLiteral("A mensagem não foi enviada: o banco de dados recusou a gravação."),
                      mtError, {mbOK});
        return false;
    }
    return true;
}

}  // namespace Correio
