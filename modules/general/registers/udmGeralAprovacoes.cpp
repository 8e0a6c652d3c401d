// The approval side of the general module: the key fill-ins of the approval datasets, whether a
// request was approved, the last approved value of a condition, the transactions a user may issue
// invoices with, and the call screen's copy of the called number to the customer.

#include <QStringList>
#include <cmath>
#include <memory>

#include "core/messages/QORUtilsMensagens.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Each key the row lacks comes from the posted dataset's own parameter of that name, when it has one.
void PreencheChaves(TClientDataSet& cds, bool comData) {
    // A value already in the row wins over the parameter. When the parameter is absent or null
    // too, the key stays null and the post goes on without a message from here.
    for (const char* nome : {"Empresa", "Revenda", "Aprovacao"}) {
        TField& campo = cds.FieldByName(QString::fromLatin1(nome).toUpper());
        const TParam* parametro = cds.Params.FindParam(QString::fromLatin1(nome));
        if (campo.IsNull() && parametro && !parametro->IsNull()) {
            campo.SetAsInteger(parametro->AsInteger());
        }
    }
    // Set only for datasets that have DTA_INCLUSAO, since FieldByName is asked for it by name; the
    // value is today's date without a time.
    if (comData) {
        TField& inclusao = cds.FieldByName(QStringLiteral("DTA_INCLUSAO"));
        if (inclusao.IsNull()) {
            inclusao.SetAsDateTime(Date());
        }
    }
}

// Separates a failed query from an empty one: a failure raises with the connection's message,
// while no rows is a normal result the caller must test for.
std::unique_ptr<TClientDataSet> Consulta(const QString& sql) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, sql)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return dados;
}

// A missing row reads as 0, so callers can compare amounts without testing for an empty dataset
// first.
double Valor(const TDataSet& dados, const char* campo) {
    return dados.IsEmpty() ? 0.0 : dados.FieldByName(QString::fromLatin1(campo)).AsFloat();
}

// Lists are separated by spaces, and repeated spaces yield no empty code: "V21  V07 " gives V21
// and V07.
QStringList Codigos(const QString& lista) {
    return Trim(lista).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

void TdmGeral::LigaAprovacoes() {
    // The three request sets share one handler; each posted set fills its keys from its own parameters.
    for (TClientDataSet* cds : {cdsAprovacao, cdsAprovacoes, cdsConAprovacao}) {
        // The cast holds because the handler is bound to client datasets only; a plain TDataSet
        // given this handler would break it.
        cds->BeforePost = [](TDataSet& ds) { PreencheChaves(static_cast<TClientDataSet&>(ds), true); };
    }
    // The maintenance set gets its keys filled but no inclusion date.
    cdsMntAprovacao->BeforePost = [](TDataSet& ds) { PreencheChaves(static_cast<TClientDataSet&>(ds), false); };
    cdsRealizaChamada->AfterPost = [this](TDataSet& ds) { cdsRealizaChamadaAfterPost(ds); };
}

// Judges the latest request for the contact and function. It is approved only when the amounts
// asked for now match those of that request and its answer is "S"; a changed amount needs a new
// approval. The waiting flag tells a request still unanswered from one refused or never made.
bool TdmGeral::SolicitacaoAprovada(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfFuncao, int iPfUsuario,
                                   bool& bPfAguardandoAprovacao, double dPfVlrSolicitado,
                                   double dPfVlrSolicitadoMO, double dPfPerSolicitado, double dPfPerSolicitadoMO,
                                   bool bPfVerificaTipoTela) {
    // Cleared before the first return, so the caller does not read a value left from an earlier
    // call.
    bPfAguardandoAprovacao = false;
    // With the check on, a user whose screen type is not "L" gets false before any request is
    // read, and the waiting flag stays false.
    if (bPfVerificaTipoTela &&
        dmConexao->ExecutaSQLString(QStringLiteral("Select TIPO_TELA_SOLICITACAO from GER_USUARIO where USUARIO = ") +
                                    QString::number(iPfUsuario)) != QLatin1String("L")) {
        return false;
    }
    // The highest APROVACAO within the same company, branch, contact and function is the latest
    // request. The subquery looks at requests alone, so when the latest has no matching approver
    // in GER_USUARIO the result is empty, not an older request.
    const auto pedido = Consulta(
        QStringLiteral("Select GAP.APROVADO, GAP.VAL_SOLICITADO, GAP.VAL_SOLICITADO_MO,       GAP.PER_SOLICITADO, "
                       "GAP.PER_SOLICITADO_MO, GUS.NOME  from GER_APROVACAO GAP, GER_USUARIO GUS where GAP.EMPRESA = ") +
        QString::number(iPfEmpresa) + QStringLiteral("   and GAP.REVENDA = ") + QString::number(iPfRevenda) +
        QStringLiteral("   and GAP.CONTATO = ") + QString::number(iPfContato) +
        QStringLiteral("   and GAP.FUNCAO  = ") + QString::number(iPfFuncao) +
        QStringLiteral("   and GUS.USUARIO = GAP.USUARIO_APROV   and GAP.APROVACAO = (Select max(GA2.APROVACAO) from "
                       "GER_APROVACAO GA2                         where GA2.EMPRESA = GAP.EMPRESA                  "
                       "         and GA2.REVENDA = GAP.REVENDA                           and GA2.CONTATO = "
                       "GAP.CONTATO                           and GA2.FUNCAO  = GAP.FUNCAO)"));
    // Without a request this stays empty and fails the final test for "S".
    const QString aprovado =
        pedido->IsEmpty() ? QString() : pedido->FieldByName(QStringLiteral("APROVADO")).AsString();
    // A null answer means the approver has not decided yet. The warning and the flag belong to the
    // screen check; without it a pending request just returns false.
    if (bPfVerificaTipoTela && !pedido->IsEmpty() && pedido->FieldByName(QStringLiteral("APROVADO")).IsNull()) {
        ExibeMensagem(QStringLiteral("Solicitação já enviada para o usuário:\r\n[%1].\r\nAguarde aprovação.")
                          .arg(pedido->FieldByName(QStringLiteral("NOME")).AsString()),
                      mtWarning, {mbOK});
        bPfAguardandoAprovacao = true;
        return false;
    }
    const std::pair<double, const char*> comparacoes[] = {{dPfVlrSolicitado, "VAL_SOLICITADO"},
                                                          {dPfVlrSolicitadoMO, "VAL_SOLICITADO_MO"},
                                                          {dPfPerSolicitado, "PER_SOLICITADO"},
                                                          {dPfPerSolicitadoMO, "PER_SOLICITADO_MO"}};
    // Amounts of zero or less are not compared. The margin absorbs floating-point noise: 150.0004
    // against a stored 150 passes, 150.01 does not. With no request the stored side is 0, so an
    // amount of 150 fails here.
    for (const auto& [solicitado, campo] : comparacoes) {
        if (solicitado > 0 && std::fabs(solicitado - Valor(*pedido, campo)) > 0.001) {
            return false;
        }
    }
    return aprovado == QLatin1String("S");
}

// The approved value is a ceiling, not an exact match: an approval of 500 covers 499.99 and 500,
// while 500.01 brings the warning and false.
bool TdmGeral::AutorizacaoLiberada(int pEmpresa, int pRevenda, int pAprovacao, int, double pValor) {
    const auto aprovacao = Consulta(
        QStringLiteral("select GAP.VAL_APROVADO, FCP.CONDICAO || ' - ' || FCP.DES_CONDICAO CONDICAO   from "
                       "GER_APROVACAO GAP   left join FAT_CONDICAO_PAGAMENTO FCP     on FCP.EMPRESA = "
                       "GAP.EMPRESA    and FCP.CONDICAO = GAP.CONDICAO  where GAP.EMPRESA = ") +
        QString::number(pEmpresa) + QStringLiteral("    and GAP.REVENDA = ") + QString::number(pRevenda) +
        QStringLiteral("    and GAP.APROVACAO = ") + QString::number(pAprovacao));
    // An approval that is not found counts as 0, so a positive value is refused, with an empty
    // condition in the message.
    const double aprovado = Valor(*aprovacao, "VAL_APROVADO");
    if (aprovado >= pValor) {
        return true;
    }
    const QString condicao =
        aprovacao->IsEmpty() ? QString() : aprovacao->FieldByName(QStringLiteral("CONDICAO")).AsString();
    // The three texts go in with one arg call, so a "%1" inside the condition's description is not
    // replaced in turn.
    ExibeMensagem(QStringLiteral("Valor selecionado [%1] é maior que o último valor aprovado [%2] para a condição [%3].")
                      .arg(FloatToStr(pValor), FloatToStr(aprovado), condicao),
                  mtWarning, {mbOK});
    return false;
}

// The result tells whether a list is recorded at all: false means neither the user nor the group
// restricts transactions, which callers treat as no limit.
bool TdmGeral::ListaTransacoesPermitidas(int piUsuario, QString& lista) {
    lista.clear();
    std::unique_ptr<TClientDataSet> dados;
    // The left join keeps a user without a group. The last condition drops the row when both lists
    // are null, and that is what makes an empty result mean "unrestricted".
    if (!dmConexao->RetornaDataset(
            dados, QStringLiteral("select gu.TRANSACOES_EMITIR_NOTA trn_perm_usu,        gg.TRANSACOES_EMITIR_NOTA "
                                  "trn_perm_grp   from GER_USUARIO gu        left join GER_GRUPO gg          on "
                                  "gg.GRUPO = gu.GRUPO  where gu.USUARIO = ") +
                       QString::number(piUsuario) +
                       QStringLiteral("   and (gu.TRANSACOES_EMITIR_NOTA is not null or gg.TRANSACOES_EMITIR_NOTA "
                                      "is not null) "))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    if (dados->IsEmpty()) {
        return false;
    }
    // The user's own list replaces the group's and is not merged with it: "V21" for the user and
    // "V07 P21" for the group leave only V21. The group counts when the user's list is blank.
    lista = Trim(dados->FieldByName(QStringLiteral("TRN_PERM_USU")).AsString());
    if (lista.isEmpty()) {
        lista = Trim(dados->FieldByName(QStringLiteral("TRN_PERM_GRP")).AsString());
    }
    return true;
}

// Builds a condition to append to a query. For the list "V21 V07", the field TIPO_TRANSACAO and
// the flag set it gives " and TIPO_TRANSACAO in ('V21','V07')". The codes are quoted, but the
// field name goes in as it stands, so it must be a column name chosen by the program.
QString TdmGeral::TransacoesPermitidasGrupoUsuario(int piUsuario, const QString& psCampoTransacao,
                                                   bool pbIncluirAndNoWhere) {
    QString lista;
    // No user or no list gives an empty text, which leaves the caller's query unfiltered; an empty
    // "in ()" would not be valid SQL.
    if (piUsuario <= 0 || !ListaTransacoesPermitidas(piUsuario, lista) || lista.isEmpty()) {
        return QString();
    }
    QStringList codigos;
    for (const QString& codigo : Codigos(lista)) {
        codigos << QuotedStr(codigo);
    }
    return (pbIncluirAndNoWhere ? QStringLiteral(" and") : QString()) + QLatin1Char(' ') + psCampoTransacao +
           QStringLiteral(" in (") + codigos.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool TdmGeral::ValidaTransacaoGrupoUsuario(int piUsuario, const QString& psTransacoes, bool pbMostratrMensagem,
                                           const QString& psComplementoMsg) {
    QString lista;
    // Nothing to check counts as allowed: no user, no codes, or no list recorded for user and
    // group.
    if (piUsuario <= 0 || Trim(psTransacoes).isEmpty() || !ListaTransacoesPermitidas(piUsuario, lista)) {
        return true;
    }
    const QStringList permitidas = Codigos(lista);
    // The first code missing from the list decides, so at most one message appears. The comparison
    // is exact, including letter case.
    for (const QString& codigo : Codigos(psTransacoes)) {
        if (permitidas.contains(codigo)) {
            continue;
        }
        if (pbMostratrMensagem) {
            TParams chave;
            chave.CreateParam(ftString, QStringLiteral("TIPO_TRANSACAO")).SetAsString(codigo);
            auto tipo = dmConexao->SQLConnection->OpenCursor(
                QStringLiteral("select DES_TIPO_TRANSACAO   from FAT_TIPO_TRANSACAO  where TIPO_TRANSACAO = "
                               ":TIPO_TRANSACAO"),
                &chave);
            // A code unknown to the type table is shown alone, without a description.
            const QString descricao =
                tipo->Next() ? codigo + QStringLiteral(" - ") + tipo->Value(0).toString() : codigo;
            // The cursor is released before the message, which waits for the user; otherwise it
            // would stay open all that time.
            tipo.reset();
            ExibeMensagem(QStringLiteral("Usuário não possui permissão para utilização da transação ") +
                              QuotedStr(descricao) + QLatin1Char('!') +
                              (psComplementoMsg.isEmpty() ? QString() : QStringLiteral("\r\r") + psComplementoMsg),
                          mtError, {mbOK});
        }
        return false;
    }
    return true;
}

// The copy runs only for a row the database took; its values are bound.
void TdmGeral::cdsRealizaChamadaAfterPost(TDataSet& ds) {
    auto& cds = static_cast<TClientDataSet&>(ds);
    // The -1 sets no limit on errors, and the result is their count. A refused row goes back to
    // edit, so what was typed can be corrected and posted again.
    if (cds.ApplyUpdates(-1) > 0) {
        cds.Edit();
        return;
    }
    if (!AtendeLigacao()) {
        return;
    }
    // Only "F" selects the individual's table; another value, or none, goes to the legal entity's.
    const bool fisica = cds.FieldByName(QStringLiteral("FISJUR")).AsString() == QLatin1String("F");
    const QString sql =
        fisica ? QStringLiteral(" update  FAT_PESSOA_FISICA  set  DDD_COMERCIAL = :DDD,  TELEFONE_COMERCIAL = :FONE "
                                "where CLIENTE = :CLIENTE")
               : QStringLiteral(" update  FAT_PESSOA_JURIDICA  set  DDD_LOCADOR = :DDD,  TELEFONE_LOCADOR = :FONE "
                                "where CLIENTE = :CLIENTE");
    TParams valores;
    const std::pair<const char*, const char*> ligacoes[] = {
        {"DDD", "DDD_PESSOA"}, {"FONE", "FONE_PESSOA"}, {"CLIENTE", "CLIENTE"}};
    for (const auto& [parametro, campo] : ligacoes) {
        const TField& valor = cds.FieldByName(QString::fromLatin1(campo));
        // The parameter is created even for an empty field and then left without a value, since
        // the statement names all three.
        TParam& p = valores.CreateParam(ftInteger, QString::fromLatin1(parametro));
        if (!valor.IsNull()) {
            p.SetAsInteger(valor.AsLargeInt());
        }
    }
    // The call itself has been applied by now; the exception reports that the copy to the customer
    // failed.
    if (!dmConexao->ExecutaDML(sql, false, &valores)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
}
