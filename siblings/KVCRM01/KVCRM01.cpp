// The exported C functions of the CRM library and the sessions they keep.

#include "siblings/KVCRM01/KVCRM01.h"

#include <QHash>
#include <QString>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/net/EmailVornObject.h"
#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "siblings/SiblingExports.h"

namespace {

// Keeps two borrowed pointers per session identifier, a connection and an application context, and
// runs the CRM statements through them. The exported entries at the end wrap their work in a guard
// that turns exceptions into a return code and a text; the functions of the anonymous namespace
// check the input, throw ERegraCRM to refuse it and execute the SQL. DLL_InicializaCRM01 must come
// first and DLL_AtualizaTAplicacaoCRM01 second, since SessaoComContexto refuses a session that
// lacks either pointer. The JSON entries pass through Parametros and Membro before they touch a
// table.
struct TSessaoCRM {
    void* Conexao = nullptr;
    void* Aplicacao = nullptr;
};

// The table is built on the first call, so it does not depend on the initialization order of other
// static objects. Every entry shares this one instance.
QHash<int32_t, TSessaoCRM>& Sessoes() {
    static QHash<int32_t, TSessaoCRM> sessoes;
    return sessoes;
}

// A refusal of the rules: its text goes back to the caller.
class ERegraCRM : public Exception {
public:
    using Exception::Exception;
};

const QString kAssuntoPerseguicao = QStringLiteral("Aguardamos o seu retorno");

// The reference points into the table itself: use it within the current call and do not keep it
// across an insertion or removal of sessions. Callers may cast both pointers without a further
// null test.
TSessaoCRM& SessaoComContexto(int32_t sessionId) {
    const auto sessao = Sessoes().find(sessionId);
    if (sessao == Sessoes().end() || sessao->Conexao == nullptr || sessao->Aplicacao == nullptr) {
        throw ERegraCRM(QStringLiteral("Sessão do CRM não iniciada."));
    }
    return *sessao;
}

// The parameter is created even for an empty text, so the placeholder in the statement still has
// its match; it just gets no value, which is how an empty text ends up as NULL.
TParam& Texto(TParams& params, const QString& nome, const QString& valor) {
    TParam& param = params.CreateParam(ftString, nome);
    if (!valor.isEmpty()) {
        param.SetAsString(valor);
    }
    return param;
}

// Makes every check before the first write, so a refusal leaves both tables untouched. The insert
// and the update after it belong together, but no transaction is opened here: the caller's open
// one has to cover them.
int32_t CriaProvidencia(int32_t empresa, int32_t revenda, int32_t contato, int32_t usuario,
                        int32_t usuarioEncaminhado, int32_t formaContato, int32_t formaNovoContato,
                        const QString& descricao, const QString& dataNovoContato, const QString& agendaTipo,
                        const QString& reclamacao, int32_t sessionId) {
    TSessaoCRM& sessao = SessaoComContexto(sessionId);
    auto& conexao = *static_cast<TSQLConnection*>(sessao.Conexao);
    auto& aplicacao = *static_cast<TAplicacao*>(sessao.Aplicacao);
    // This key serves both queries below and is then copied as the base of the parameters of the
    // insert and of the update, so it must keep exactly the three columns that identify the
    // contact.
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(contato);
    auto situacao =
        conexao.OpenCursor(QStringLiteral("select SITUACAO from CAC_CONTATO where EMPRESA = :EMPRESA and "
                                          "REVENDA = :REVENDA and CONTATO = :CONTATO"),
                           &chave);
    if (!situacao->Next()) {
        throw ERegraCRM(QStringLiteral("Contato [%1] não encontrado.").arg(contato));
    }
    if (situacao->Value(0).toString() != QLatin1String("A")) {
        throw ERegraCRM(QStringLiteral("Contato [%1] não está aberto.").arg(contato));
    }
    // The cursor is let go before the next statement runs on the same connection.
    situacao.reset();
    // Trimming serves the test only; the description is stored as it was given.
    if (descricao.trimmed().isEmpty()) {
        throw ERegraCRM(QStringLiteral("Descrição da providência não informada."));
    }
    // 0 stands for "no next contact". A blank text keeps it, and any other text has to parse; the
    // test for a value above 0 further down decides whether the contact's date changes.
    TDateTime novoContato = 0;
    if (!dataNovoContato.trimmed().isEmpty() && !TryStrToDateTime(dataNovoContato, novoContato)) {
        throw ERegraCRM(QStringLiteral("Data do novo contato inválida: [%1].").arg(dataNovoContato));
    }
    auto ultima =
        conexao.OpenCursor(QStringLiteral("select PROVIDENCIA from CAC_PROVIDENCIA where EMPRESA = :EMPRESA "
                                          "and REVENDA = :REVENDA and CONTATO = :CONTATO order by "
                                          "PROVIDENCIA desc"),
                           &chave);
    // The descending order puts the highest number in the first row, so one read is enough: with
    // follow-ups 1, 2 and 3 the new one is 4, and without rows it is 1.
    const int32_t providencia = ultima->Next() ? ultima->Value(0).toInt() + 1 : 1;
    ultima.reset();

    TParams linha(chave);
    linha.CreateParam(ftInteger, QStringLiteral("PROVIDENCIA")).SetAsInteger(providencia);
    linha.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
    linha.CreateParam(ftInteger, QStringLiteral("FORMA_CONTATO")).SetAsInteger(formaContato);
    // The time comes from the context's clock, the same source InicioDoDia uses to decide what is
    // overdue.
    linha.CreateParam(ftDateTime, QStringLiteral("DTA_PROVIDENCIA"))
        .SetAsDateTime(aplicacao.DataHora(false, true));
    Texto(linha, QStringLiteral("DES_PROVIDENCIA"), descricao);
    linha.CreateParam(ftInteger, QStringLiteral("USUARIO_ENCAMINHADO")).SetAsInteger(usuarioEncaminhado);
    // Only the first character is kept: "VISITA" is stored as "V". An empty text stays empty and
    // so leaves the parameter without a value.
    Texto(linha, QStringLiteral("AGENDA_TIPO_PROV"), agendaTipo.left(1));
    Texto(linha, QStringLiteral("RECLAMACAO"), reclamacao.left(1));
    conexao.Execute(
        QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, "
                       "FORMA_CONTATO, DTA_PROVIDENCIA, DES_PROVIDENCIA, USUARIO_ENCAMINHADO, "
                       "AGENDA_TIPO_PROV, RECLAMACAO) values (:EMPRESA, :REVENDA, :CONTATO, :PROVIDENCIA, "
                       ":USUARIO, :FORMA_CONTATO, :DTA_PROVIDENCIA, :DES_PROVIDENCIA, "
                       ":USUARIO_ENCAMINHADO, :AGENDA_TIPO_PROV, :RECLAMACAO)"),
        &linha);

    // Starts again from the key rather than from the inserted row, because FORMA_CONTATO has
    // another meaning here: the row holds the form of this follow-up, the contact the form of the
    // next one.
    TParams contatoNovo(chave);
    contatoNovo.CreateParam(ftInteger, QStringLiteral("USUARIO_ENCAMINHADO"))
        .SetAsInteger(usuarioEncaminhado);
    QString atribuicoes = QStringLiteral("USUARIO_ENCAMINHADO = :USUARIO_ENCAMINHADO");
    // The assignments and their parameters grow together, so the statement never names a parameter
    // that was not created. Without a date the contact keeps its DTA_NOVO_CONTATO and
    // FORMA_CONTATO, and formaNovoContato is ignored.
    if (novoContato > 0) {
        contatoNovo.CreateParam(ftDateTime, QStringLiteral("DTA_NOVO_CONTATO")).SetAsDateTime(novoContato);
        contatoNovo.CreateParam(ftInteger, QStringLiteral("FORMA_CONTATO")).SetAsInteger(formaNovoContato);
        atribuicoes +=
            QStringLiteral(", DTA_NOVO_CONTATO = :DTA_NOVO_CONTATO, FORMA_CONTATO = :FORMA_CONTATO");
    }
    conexao.Execute(
        QStringLiteral("update CAC_CONTATO set ") + atribuicoes +
            QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
        &contatoNovo);
    return providencia;
}

// The JSON parameter object of a rescue or rescheduling entry.
nlohmann::json Parametros(const QString& texto) {
    // With exceptions switched off, malformed text yields a discarded value instead of a throw.
    // That value is not an object either, so broken JSON and valid JSON of another kind, such as
    // [1, 2], end in the same refusal.
    nlohmann::json objeto = nlohmann::json::parse(texto.toStdString(), nullptr, false);
    if (!objeto.is_object()) {
        throw ERegraCRM(QStringLiteral("Parâmetros do CRM não são um objeto JSON."));
    }
    return objeto;
}

// Only JSON integers pass: a missing member, "5" in quotes, 5.0 and true are all refused with the
// member's name in the message.
int32_t Membro(const nlohmann::json& objeto, const char* nome) {
    const auto membro = objeto.find(nome);
    if (membro == objeto.end() || !membro->is_number_integer()) {
        throw ERegraCRM(
            QStringLiteral("Parâmetros do CRM sem o membro numérico \"%1\".").arg(QLatin1String(nome)));
    }
    return membro->get<int32_t>();
}

// Several statements stand or fall together; inside the caller's transaction they join it.
template <typename Body>
void EmTransacao(TSQLConnection& conexao, Body body) {
    // The caller's transaction is neither committed nor rolled back here. If the body throws, the
    // statements already executed stay pending in it and the caller decides their fate.
    if (conexao.InTransaction()) {
        body();
        return;
    }
    conexao.StartTransaction();
    // The commit sits inside the try block so that a failed commit is rolled back like a failed
    // body; the rethrow then lets the exported entry report the reason.
    try {
        body();
        conexao.Commit();
    } catch (...) {
        conexao.Rollback();
        throw;
    }
}

// The order of the fields matters: Dono fills them by position, so a swap here would mix up
// company, branch and user without an error, all three being integers.
struct TDonoContatos {
    int32_t Empresa = 0;
    int32_t Revenda = 0;
    int32_t Usuario = 0;
};

// A braced list is evaluated from left to right, so when several members are missing the refusal
// names the first one in this order.
TDonoContatos Dono(const nlohmann::json& parametros) {
    return {Membro(parametros, "empresa"), Membro(parametros, "revenda"), Membro(parametros, "usuario")};
}

// The names must match the placeholders of kDoDono. Callers add their own parameters to the
// returned set before they run a statement.
TParams ChaveDono(const TDonoContatos& dono) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(dono.Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(dono.Revenda);
    params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(dono.Usuario);
    return params;
}

// Starts with a blank because it is appended directly to a table name or to the last assignment of
// an update. Its parameters come from ChaveDono.
const QString kDoDono = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and USUARIO_ENCAMINHADO = :USUARIO and SITUACAO = 'A'");
// Continues the where clause of kDoDono and needs INICIO_DIA as well. The comparison is strict, so
// a contact due today, even at midnight, is not overdue, and one without a date does not match.
const QString kVencido = QStringLiteral(" and DTA_NOVO_CONTATO < :INICIO_DIA");

// A TDateTime counts days, with the time of day as the fraction; cutting the fraction gives
// midnight. For example, 45000.75 (18:00) becomes 45000.
TDateTime InicioDoDia(TSessaoCRM& sessao) {
    return std::trunc(static_cast<TAplicacao*>(sessao.Aplicacao)->DataHora(false, true));
}

// The manager of a user when it is another user who exists and is not blocked; 0 otherwise.
int32_t UsuarioResgate(TSQLConnection& conexao, int32_t usuario) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
    // The table is joined with itself: U is the user and G the manager. A user without a manager,
    // or who is their own manager, yields no row. The null test is needed because a comparison
    // with NULL alone would drop managers whose BLOQUEADO was never filled in.
    auto gerente = conexao.OpenCursor(
        QStringLiteral("select G.USUARIO from GER_USUARIO U, GER_USUARIO G where U.USUARIO = :USUARIO and "
                       "G.USUARIO = U.GERENTE and G.USUARIO <> U.USUARIO and "
                       "(G.BLOQUEADO is null or G.BLOQUEADO <> 'S')"),
        &chave);
    return gerente->Next() ? gerente->Value(0).toInt() : 0;
}

// Moves the open contacts of a user (only the overdue ones when asked) to another user; the
// first owner is kept. The count of contacts moved.
int Resgata(TSQLConnection& conexao, const TDonoContatos& dono, int32_t usuarioResgate, bool soVencidos,
            TDateTime inicioDia) {
    TParams params = ChaveDono(dono);
    params.CreateParam(ftInteger, QStringLiteral("USUARIO_RESGATE")).SetAsInteger(usuarioResgate);
    QString filtro = kDoDono;
    // The start of the day matters only with this filter, which is why the unrestricted rescue may
    // pass 0 for it.
    if (soVencidos) {
        params.CreateParam(ftDateTime, QStringLiteral("INICIO_DIA")).SetAsDateTime(inicioDia);
        filtro += kVencido;
    }
    // The coalesce reads the owner from before the update and writes it only if no original is
    // recorded. A contact of user 7 moved to 9 gets original 7; moved on to 4 later, it still has
    // original 7.
    return conexao.Execute(QStringLiteral("update CAC_CONTATO set USUARIO_ENCAMINHADO_ORIGINAL = "
                                          "coalesce(USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO), "
                                          "USUARIO_ENCAMINHADO = :USUARIO_RESGATE") +
                               filtro,
                           &params);
}

// Collects the overdue contacts first and updates them afterwards, one by one, because each new
// date depends on the old one. Once moved, the contacts no longer match the overdue filter, so a
// second run on the same day finds none of them.
std::string Reagenda(const QString& texto, int32_t sessionId) {
    TSessaoCRM& sessao = SessaoComContexto(sessionId);
    auto& conexao = *static_cast<TSQLConnection*>(sessao.Conexao);
    const TDonoContatos dono = Dono(Parametros(texto));
    // Read once, so that the filter and the new dates agree on the day even if midnight passes
    // during the run.
    const TDateTime hoje = InicioDoDia(sessao);
    TParams filtro = ChaveDono(dono);
    filtro.CreateParam(ftDateTime, QStringLiteral("INICIO_DIA")).SetAsDateTime(hoje);
    QList<QPair<qint64, TDateTime>> vencidos;
    {
        // The inner block ends the cursor's life before the updates start on the same connection.
        auto cursor = conexao.OpenCursor(
            QStringLiteral("select CONTATO, DTA_NOVO_CONTATO from CAC_CONTATO") + kDoDono + kVencido,
            &filtro);
        while (cursor->Next()) {
            vencidos.append({cursor->Value(0).toLongLong(), cursor->Value(1).toDouble()});
        }
    }
    // The updates are made as a unit: if one fails, none of those already made is kept, unless the
    // caller holds a transaction, which then decides.
    EmTransacao(conexao, [&] {
        for (const auto& [contato, data] : vencidos) {
            TParams linha;
            linha.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(dono.Empresa);
            linha.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(dono.Revenda);
            linha.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(contato);
            // Joins today's date with the old time of day: with today at 45000 and an old value of
            // 44990.625 (15:00), the new one is 45000.625.
            linha.CreateParam(ftDateTime, QStringLiteral("DTA_NOVO_CONTATO"))
                .SetAsDateTime(hoje + (data - std::trunc(data)));
            conexao.Execute(
                QStringLiteral("update CAC_CONTATO set DTA_NOVO_CONTATO = :DTA_NOVO_CONTATO where "
                               "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                &linha);
        }
    });
    // The count is the number of contacts read above, not the sum of the rows the updates changed;
    // with nothing overdue it is 0 and the call still succeeds.
    return nlohmann::ordered_json{{"reagendados", vencidos.size()}}.dump();
}

std::string ResgateContatos(const QString& texto, int32_t sessionId) {
    TSessaoCRM& sessao = SessaoComContexto(sessionId);
    auto& conexao = *static_cast<TSQLConnection*>(sessao.Conexao);
    const nlohmann::json parametros = Parametros(texto);
    const TDonoContatos dono = Dono(parametros);
    const int32_t resgate = Membro(parametros, "usuarioResgate");
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(resgate);
    auto usuario = conexao.OpenCursor(
        QStringLiteral("select BLOQUEADO from GER_USUARIO where USUARIO = :USUARIO"), &chave);
    // Naming the current owner as rescuer gets the same refusal as an unknown user. Otherwise Next
    // places the cursor on the row that the blocked test below reads.
    if (resgate == dono.Usuario || !usuario->Next()) {
        throw ERegraCRM(QStringLiteral("Usuário de resgate [%1] não encontrado.").arg(resgate));
    }
    // Only "S" blocks; a NULL reads as an empty text and passes, in line with the condition in
    // UsuarioResgate.
    if (usuario->Value(0).toString() == QLatin1String("S")) {
        throw ERegraCRM(QStringLiteral("Usuário de resgate [%1] está bloqueado.").arg(resgate));
    }
    usuario.reset();
    // All open contacts move, overdue or not, so the day argument is a mere filler. A single
    // update does the work, hence no EmTransacao.
    return nlohmann::ordered_json{{"resgatados", Resgata(conexao, dono, resgate, false, 0)}}.dump();
}

std::string BloqueiaUsuario(const QString& texto, int32_t sessionId) {
    TSessaoCRM& sessao = SessaoComContexto(sessionId);
    const int32_t usuario = Membro(Parametros(texto), "usuario");
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
    // The row count replaces a separate look-up: 0 means that no such user exists. The where
    // clause tests only the key, not the present value of BLOQUEADO.
    if (static_cast<TSQLConnection*>(sessao.Conexao)
            ->Execute(QStringLiteral("update GER_USUARIO set BLOQUEADO = 'S' where USUARIO = :USUARIO"),
                      &chave) == 0) {
        throw ERegraCRM(QStringLiteral("Usuário [%1] não encontrado.").arg(usuario));
    }
    // The ordered variant keeps the members as written; the plain json type would sort them by
    // name and put "bloqueado" first.
    return nlohmann::ordered_json{{"usuario", usuario}, {"bloqueado", "S"}}.dump();
}

// The branch's CRM mail account: server, port, user, deciphered password, sender.
struct TContaCorreioCRM {
    QString Servidor, Usuario, Senha, Remetente;
    // The default matters when the branch has no row in CAC_PARAMETRO: it falls outside the ports
    // ContaCorreio accepts.
    int Porta = 0;
};

// A missing row and an incomplete one end in the same refusal, because the fields simply keep
// their empty defaults. User and password are not required, so an account without them passes.
TContaCorreioCRM ContaCorreio(TSQLConnection& conexao, const TParams& chave) {
    auto conta = conexao.OpenCursor(QStringLiteral("select SERVIDOR_EMAIL_SMS, PORTA_EMAIL_SMS, USUARIO_EMAIL_SMS, "
                                                   "SENHA_EMAIL_SMS, EMAIL_SMS from CAC_PARAMETRO where EMPRESA = "
                                                   ":EMPRESA and REVENDA = :REVENDA"),
                                    &chave);
    TContaCorreioCRM resultado;
    if (conta->Next()) {
        resultado.Servidor = conta->Value(0).toString().trimmed();
        resultado.Porta = conta->Value(1).toInt();
        resultado.Usuario = conta->Value(2).toString().trimmed();
        const QString senha = conta->Value(3).toString();
        // An empty stored password is not run through DeCript and stays empty. Unlike the other
        // texts, the stored value is not trimmed before it is deciphered.
        resultado.Senha = senha.isEmpty() ? QString() : DeCript(senha);
        resultado.Remetente = conta->Value(4).toString().trimmed();
    }
    if (resultado.Servidor.isEmpty() || resultado.Porta <= 0 || resultado.Remetente.isEmpty()) {
        throw ERegraCRM(QStringLiteral("Correio de marketing de perseguição não enviado: servidor, porta ou "
                                       "remetente de e-mail não informados nos parâmetros do CRM."));
    }
    return resultado;
}

// One entry stands for one mail. Descricoes can stay empty when the customer's contacts have only
// blank descriptions; the mail is then sent without list lines.
struct TDestinatarioCRM {
    QString Nome, Email;
    QStringList Descricoes;
};

// The customers with an e-mail of the branch's open contacts whose next contact is overdue, with the
// descriptions of those contacts, in customer order.
QList<TDestinatarioCRM> Destinatarios(TSQLConnection& conexao, TParams chave, TDateTime inicioDia) {
    // The key is taken by value, so the added parameter does not reach the caller's set.
    chave.CreateParam(ftDateTime, QStringLiteral("INICIO_DIA")).SetAsDateTime(inicioDia);
    // The grouping below relies on the rows of one customer standing together, so C.CLIENTE must
    // stay first in the order. The date and contact number after it set the order of the
    // descriptions in the mail.
    auto linhas = conexao.OpenCursor(
        QStringLiteral("select C.CLIENTE, F.NOME, F.E_MAIL_CASA, F.E_MAIL_TRABALHO, C.DES_CONTATO from CAC_CONTATO C, "
                       "FAT_CLIENTE F where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.SITUACAO = 'A' and "
                       "C.DTA_NOVO_CONTATO < :INICIO_DIA and F.CLIENTE = C.CLIENTE order by C.CLIENTE, "
                       "C.DTA_NOVO_CONTATO, C.CONTATO"),
        &chave);
    QList<TDestinatarioCRM> destinatarios;
    // -1 is taken as a number no customer has, so that the first row with an e-mail opens an
    // entry.
    qint64 ultimo = -1;
    while (linhas->Next()) {
        const QString casa = linhas->Value(2).toString().trimmed();
        // Both addresses are trimmed before the choice, so a home address made of blanks gives way
        // to the work address.
        const QString email = casa.isEmpty() ? linhas->Value(3).toString().trimmed() : casa;
        if (email.isEmpty()) {
            continue;
        }
        const qint64 cliente = linhas->Value(0).toLongLong();
        // A change of customer opens a new entry: rows of customers 5, 5 and 8 give two entries,
        // the first with up to two descriptions. The last entry is therefore the current
        // customer's when its description is appended below.
        if (cliente != ultimo) {
            destinatarios.append({linhas->Value(1).toString().trimmed(), email, {}});
            ultimo = cliente;
        }
        const QString descricao = linhas->Value(4).toString().trimmed();
        if (!descricao.isEmpty()) {
            destinatarios.last().Descricoes.append(descricao);
        }
    }
    return destinatarios;
}

// The account and the recipients are settled before the first mail, so a refusal for either reason
// sends nothing. After that each mail goes out on its own, and a failure stops the loop without
// undoing the earlier ones.
void EnviaCorreioPerseguicao(TSessaoCRM& sessao, int32_t empresa, int32_t revenda) {
    auto& conexao = *static_cast<TSQLConnection*>(sessao.Conexao);
    const auto& aplicacao = *static_cast<TAplicacao*>(sessao.Aplicacao);
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    const TContaCorreioCRM conta = ContaCorreio(conexao, chave);
    const QList<TDestinatarioCRM> destinatarios = Destinatarios(conexao, chave, InicioDoDia(sessao));
    if (destinatarios.isEmpty()) {
        throw ERegraCRM(QStringLiteral("Correio de marketing de perseguição não enviado: nenhum cliente com e-mail "
                                       "tem contato em aberto vencido."));
    }
    for (const TDestinatarioCRM& destinatario : destinatarios) {
        TMailMessage mensagem;
        mensagem.ContentType = QStringLiteral("text/plain");
        mensagem.FromAddress = conta.Remetente;
        mensagem.FromName = aplicacao.RazaoSocial;
        mensagem.Recipients.append(destinatario.Email);
        mensagem.Subject = kAssuntoPerseguicao;
        // Both values are put in by a single arg call, so a "%2" that happens to be part of a
        // customer's name is left as it is; two chained calls would replace it.
        mensagem.Body = QStringLiteral("Prezado(a) %1,\r\n\r\n%2 aguarda o seu retorno sobre:\r\n")
                            .arg(destinatario.Nome, aplicacao.RazaoSocial);
        for (const QString& descricao : destinatario.Descricoes) {
            mensagem.Body += QStringLiteral("- ") + descricao + QStringLiteral("\r\n");
        }
        mensagem.Body += QStringLiteral("\r\nAtenciosamente,\r\n") + aplicacao.RazaoSocial;
        TEmailVornObject correio;
        // The refusal carries the sender's own error text and the address, which tells the caller
        // how far the run got.
        if (!correio.Enviar(conta.Servidor, conta.Usuario, conta.Senha, conta.Porta, false, mensagem, 0, false)) {
            throw ERegraCRM(QStringLiteral("Correio de marketing de perseguição para %1 não enviado: %2")
                                .arg(destinatario.Email, correio.MensagemErro));
        }
    }
}

// -1 with the reason for any failure; the follow-up number otherwise.
template <typename Body>
int32_t ProvidenciaOuErro(SBTexto* msgErro, Body body) {
    try {
        // Follow-up numbers start at 1, so -1 cannot be mistaken for one. The exported entries
        // convert their texts inside the body too, so that a failure there is reported the same
        // way.
        return body();
    } catch (const std::exception& e) {
        SB::Out(msgErro, SB::Motivo(e));
        return -1;
    }
}

}  // namespace

extern "C" {

void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

int32_t DLL_InicializaCRM01(void* conexao, SBTextoIn versaoBD, int32_t sessionId) {
    // Tested before the table is touched, so a refused start leaves no entry behind. Blanks around
    // the version do not count: " 5.17 " fits, "5.170" does not.
    if (conexao == nullptr || SB::In(versaoBD).trimmed() != QLatin1String(KV_CRM_VERSAO_BD)) {
        return 0;
    }
    // The index operator creates the entry when there is none. A session already started keeps its
    // context and changes only the connection.
    Sessoes()[sessionId].Conexao = conexao;
    return 1;
}

void DLL_AtualizaTAplicacaoCRM01(void* aplicacao, void* conexao, int32_t sessionId) {
    const auto sessao = Sessoes().find(sessionId);
    if (sessao == Sessoes().end()) {
        return;
    }
    // A null context is stored as well, and SessaoComContexto then refuses the session until a new
    // one arrives; a null connection, in contrast, leaves the present one in place.
    sessao->Aplicacao = aplicacao;
    if (conexao != nullptr) {
        sessao->Conexao = conexao;
    }
}

// Only the two pointers are dropped. The connection and the context belong to the caller and are
// neither closed nor freed.
void DLL_FinalizaCRM01(int32_t sessionId) {
    Sessoes().remove(sessionId);
}

int32_t DLL_CriaNovaProvidenciaMsgErroCRM01(int32_t empresa, int32_t revenda, int32_t contato,
                                            int32_t usuario, int32_t usuarioEncaminhado, int32_t formaContato,
                                            int32_t formaNovoContato, SBTextoIn descricao,
                                            SBTextoIn dataNovoContato, int32_t, SBTexto* msgErro, SBTextoIn,
                                            SBTextoIn, SBTextoIn agendaTipoProvidencia, SBTextoIn reclamacao,
                                            SBTextoIn, int32_t sessionId) {
    return ProvidenciaOuErro(msgErro, [&] {
        return CriaProvidencia(empresa, revenda, contato, usuario, usuarioEncaminhado, formaContato,
                               formaNovoContato, SB::In(descricao), SB::In(dataNovoContato),
                               SB::In(agendaTipoProvidencia), SB::In(reclamacao), sessionId);
    });
}

int32_t DLL_CriaNovaProvidenciaMotivoSVT(int32_t empresa, int32_t revenda, int32_t contato, int32_t usuario,
                                         int32_t usuarioEncaminhado, int32_t formaContato,
                                         int32_t formaNovoContato, SBTextoIn descricao,
                                         SBTextoIn dataNovoContato, int32_t, SBTexto* msgErro, SBTextoIn,
                                         SBTextoIn, SBTextoIn agendaTipoProvidencia, SBTextoIn reclamacao,
                                         SBTextoIn, SBTextoIn, SBTextoIn descricaoMotivoSVTOutros,
                                         int32_t sessionId) {
    return ProvidenciaOuErro(msgErro, [&] {
        QString texto = SB::In(descricao);
        const QString outros = SB::In(descricaoMotivoSVTOutros);
        // The other-reason text is joined before CriaProvidencia checks the description: "Visita"
        // and "chuva" are stored as "Visita - chuva".
        if (!outros.isEmpty()) {
            texto += QStringLiteral(" - ") + outros;
        }
        return CriaProvidencia(empresa, revenda, contato, usuario, usuarioEncaminhado, formaContato,
                               formaNovoContato, texto, SB::In(dataNovoContato),
                               SB::In(agendaTipoProvidencia), SB::In(reclamacao), sessionId);
    });
}

int32_t DLL_FechaContatoCRM01(SBTexto* erro, int32_t empresa, int32_t revenda, int32_t contato,
                              SBTextoIn situacao, SBTextoIn resultado, SBTextoIn dataFechamento,
                              int32_t sessionId) {
    return SB::GuardedError(erro, [&] {
        TSessaoCRM& sessao = SessaoComContexto(sessionId);
        TDateTime fechamento = 0;
        // There is no exemption for a blank text as with the next contact's date: whatever comes
        // in has to parse.
        if (!TryStrToDateTime(SB::In(dataFechamento), fechamento)) {
            throw ERegraCRM(QStringLiteral("Data de fechamento inválida: [%1].").arg(SB::In(dataFechamento)));
        }
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
        params.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(contato);
        // The status is the caller's text, stored as given. The contact leaves the open ones,
        // which the other functions select by "A", only when this text is something else.
        Texto(params, QStringLiteral("SITUACAO"), SB::In(situacao));
        Texto(params, QStringLiteral("RESULTADO"), SB::In(resultado));
        params.CreateParam(ftDateTime, QStringLiteral("DTA_FECHAMENTO")).SetAsDateTime(fechamento);
        const int linhas =
            static_cast<TSQLConnection*>(sessao.Conexao)
                ->Execute(QStringLiteral("update CAC_CONTATO set SITUACAO = :SITUACAO, RESULTADO = "
                                         ":RESULTADO, DTA_FECHAMENTO = :DTA_FECHAMENTO where EMPRESA = "
                                         ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                          &params);
        // The update itself tells whether the contact exists, since its where clause holds nothing
        // but the key.
        if (linhas == 0) {
            throw ERegraCRM(QStringLiteral("Contato [%1] não encontrado.").arg(contato));
        }
    });
}

int32_t DLL_ReagendaContatosCRM01(SBTexto* resultado, SBTextoIn parametros, int32_t sessionId) {
    // The JSON passes between QString and std::string as UTF-8 in both directions, so accented
    // text survives.
    return SB::GuardedResult(resultado,
                             [&] { return QString::fromStdString(Reagenda(SB::In(parametros), sessionId)); });
}

int32_t DLL_ResgateContatosCRM01(SBTexto* resultado, SBTextoIn parametros, int32_t sessionId) {
    return SB::GuardedResult(
        resultado, [&] { return QString::fromStdString(ResgateContatos(SB::In(parametros), sessionId)); });
}

int32_t DLL_BloqueiaUsuarioCRM01(SBTexto* resultado, SBTextoIn parametros, int32_t sessionId) {
    return SB::GuardedResult(
        resultado, [&] { return QString::fromStdString(BloqueiaUsuario(SB::In(parametros), sessionId)); });
}

int32_t DLL_VerificaTempoLimiteResgateCRM01(SBTexto* erro, SBTextoIn parametros, int32_t sessionId) {
    return SB::GuardedError(erro, [&] {
        TSessaoCRM& sessao = SessaoComContexto(sessionId);
        auto& conexao = *static_cast<TSQLConnection*>(sessao.Conexao);
        const TDonoContatos dono = Dono(Parametros(SB::In(parametros)));
        const int32_t resgate = UsuarioResgate(conexao, dono.Usuario);
        // 0 means that the user has no rescuer; the entry then succeeds without moving anything.
        // The count Resgata returns is dropped, as this entry reports only success or a reason.
        if (resgate > 0) {
            Resgata(conexao, dono, resgate, true, InicioDoDia(sessao));
        }
    });
}

int32_t DLL_EnviaCorreioMarketingPerseguicaoCRM01(SBTexto* erro, SBTextoIn parametros, int32_t sessionId) {
    return SB::GuardedError(erro, [&] {
        TSessaoCRM& sessao = SessaoComContexto(sessionId);
        const nlohmann::json valores = Parametros(SB::In(parametros));
        // The user member is not asked for here. The order in which the two arguments are
        // evaluated is not fixed, so with both missing either may be the one named.
        EnviaCorreioPerseguicao(sessao, Membro(valores, "empresa"), Membro(valores, "revenda"));
    });
}

int32_t DLL_BuscaUsuarioResgateCRM01(int32_t, int32_t, int32_t usuario, int32_t sessionId) {
    // The fallback of -1 keeps a failed look-up apart from 0, the answer for a user without a
    // rescuer.
    return SB::Safe<int32_t>(-1, [&] {
        return UsuarioResgate(*static_cast<TSQLConnection*>(SessaoComContexto(sessionId).Conexao), usuario);
    });
}

int32_t DLL_SessaoAtivaCRM01(int32_t sessionId) {
    // The constant look-up adds no entry for an unknown session. The context is not examined, so 1
    // does not yet mean that the entries that need it will accept the session.
    const auto sessao = Sessoes().constFind(sessionId);
    return sessao != Sessoes().cend() && sessao->Conexao != nullptr ? 1 : 0;
}

}  // extern "C"
