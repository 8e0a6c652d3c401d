// FCA CRM leads: the steps taken on a lead, recorded for the suite's integrator, and the rules that
// say whether a step is allowed now.

#include <QDateTime>

#include "core/context/uAplicacao.h"
#include "modules/crm/udmCACServer.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"

namespace {

// Callers whose query has no contact pass 0 for contato.
TParams Chave(int empresa, int revenda, int contato) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(contato);
    return chave;
}

// A ddmmyyyyhhnn text as a date-time; 0 when it is not one.
TDateTime DataAgendamento(const QString& texto) {
    // In the Qt format MM is the month and mm the minutes, so the case matters. The text
    // 250320241430 gives 25 March 2024 at 14:30: the whole part of the result is the day and the
    // fraction, 14.5 / 24, is the time.
    const QDateTime data = QDateTime::fromString(texto.trimmed(), QStringLiteral("ddMMyyyyHHmm"));
    return data.isValid() ? EncodeDate(data.date().year(), data.date().month(), data.date().day()) +
                                EncodeTime(data.time().hour(), data.time().minute(), 0, 0)
                          : 0;
}

// The parameter is created even for an empty text and is then left without a value, because the
// insert names it in any case.
void Texto(TParams& params, const QString& nome, const QString& valor) {
    TParam& param = params.CreateParam(ftString, nome);
    if (!valor.isEmpty()) {
        param.SetAsString(valor);
    }
}

}  // namespace

// Reads one S/N switch of the branch. The column name is joined into the SQL text, since a bound
// parameter cannot stand for a name, so coluna must be a literal from the code and never user
// input. A branch without a row counts as off.
bool TdmCACServer::ParametroFCA(int empresa, int revenda, const QString& coluna) {
    TSQLDataSet& parametro = Consulta(QStringLiteral("select ") + coluna +
                                          QStringLiteral(" from FCA_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
                                                         ":REVENDA"),
                                      Chave(empresa, revenda, 0));
    const bool ligado = !parametro.IsEmpty() && parametro.Fields(0).AsString() == QLatin1String("S");
    parametro.Close();
    return ligado;
}

bool TdmCACServer::IntegraCRMFCA(int iPfEmpresa, int iPfRevenda) {
    return ParametroFCA(iPfEmpresa, iPfRevenda, QStringLiteral("UTILIZA_INTEGRACAO_CRM"));
}

bool TdmCACServer::IntegraWCDFCA(int iPfEmpresa, int iPfRevenda) {
    return ParametroFCA(iPfEmpresa, iPfRevenda, QStringLiteral("UTILIZA_WCD"));
}

// The join to CAC_CONTATO means that a lead link whose contact row does not exist is not counted.
bool TdmCACServer::ExisteLeadFCAContato(int Empresa, int Revenda, int Contato) {
    TSQLDataSet& lead = Consulta(QStringLiteral("select count(*) from FCA_LEAD_CONTATO L, CAC_CONTATO C where L.EMPRESA "
                                                "= :EMPRESA and L.REVENDA = :REVENDA and L.CONTATO = :CONTATO and "
                                                "C.EMPRESA = L.EMPRESA and C.REVENDA = L.REVENDA and C.CONTATO = "
                                                "L.CONTATO"),
                                 Chave(Empresa, Revenda, Contato));
    const bool existe = lead.Fields(0).AsInteger() > 0;
    lead.Close();
    return existe;
}

// Records one step of a lead as a new row in FCA_ATUALIZACOES_LEAD. It finds the lead, checks the
// step with VerificaStatusCRMFCA, fills in defaults and buyer data, then inserts. An empty result
// does not prove that a row was written: it also comes back when the integration is off, no lead
// is found or the step is not allowed. Text is returned only when the insert fails.
QString TdmCACServer::AtualizaCRMFCA(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCodStatus, int iPfUsuario,
                                     int iPfCodMotivo, int iPfProvidencia, int, int iPfCliente,
                                     const QString& sPfProdutoComprado, const QString& sPfChassi,
                                     const QString& sPfDescricao, const QString& sPfIdVendedor,
                                     const QString& sPfAgendador, const QString& sPfDtaAgendamento) {
    if (!IntegraCRMFCA(iPfEmpresa, iPfRevenda)) {
        return QString();
    }
    TParams chave = Chave(iPfEmpresa, iPfRevenda, iPfContato);
    TSQLDataSet& proprio = Consulta(QStringLiteral("select ID_LEAD_FCA, CONTATO from FCA_LEAD_CONTATO where EMPRESA = "
                                                   ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                    chave);
    QString lead;
    // Zero stands for no lead found yet. It decides whether the wider search runs and, after it,
    // whether there is anything to record.
    qint64 contatoLead = 0;
    if (!proprio.IsEmpty()) {
        lead = proprio.Fields(0).AsString();
        contatoLead = proprio.Fields(1).AsLargeInt();
    }
    proprio.Close();
    // The wider search takes contacts with ORIGEM 'O' only. A lead counts as open when its newest
    // row by DTA_INCLUSAO has status 1, 2, 3, 5 or 9, so a lead without update rows is not taken.
    if (contatoLead == 0) {
        // An open lead of another showroom contact of the same customer.
        TSQLDataSet& outro = Consulta(
            QStringLiteral("select L.ID_LEAD_FCA, L.CONTATO from FCA_LEAD_CONTATO L, CAC_CONTATO C, CAC_CONTATO P "
                           "where L.EMPRESA = :EMPRESA and L.REVENDA = :REVENDA and C.EMPRESA = L.EMPRESA and "
                           "C.REVENDA = L.REVENDA and C.CONTATO = L.CONTATO and C.ORIGEM = 'O' and P.EMPRESA = "
                           ":EMPRESA and P.REVENDA = :REVENDA and P.CONTATO = :CONTATO and C.CLIENTE = P.CLIENTE and "
                           "exists (select 1 from FCA_ATUALIZACOES_LEAD A where A.ID_LEAD_FCA = L.ID_LEAD_FCA and "
                           "A.STATUS_LEAD in (1, 2, 3, 5, 9) and A.DTA_INCLUSAO = (select max(B.DTA_INCLUSAO) from "
                           "FCA_ATUALIZACOES_LEAD B where B.ID_LEAD_FCA = L.ID_LEAD_FCA))"),
            chave);
        if (!outro.IsEmpty()) {
            lead = outro.Fields(0).AsString();
            contatoLead = outro.Fields(1).AsLargeInt();
        }
        outro.Close();
    }
    // A link without a lead id is treated like no link, because the id is what the new row hangs
    // on.
    if (contatoLead == 0 || lead.isEmpty()) {
        return QString();
    }
    int status = iPfCodStatus;
    // The check uses the contact that holds the lead, which after the wider search is not the one
    // passed in. Its message is dropped here, so a caller who wants to show the reason must call
    // VerificaStatusCRMFCA himself.
    if (status != 0 && !VerificaStatusCRMFCA(iPfEmpresa, iPfRevenda, static_cast<int>(contatoLead), status).isEmpty()) {
        return QString();
    }
    // Status 0 becomes 1 only after the check, so such a step is recorded without being tested
    // against the rules.
    if (status == 0) {
        status = 1;
    }
    int motivo = iPfCodMotivo;
    // Statuses 6, 7 and 8 are never stored without a reason. Status 8 with reason 0 stores 11,
    // status 7 with reason 0 stores 26, and status 3 with reason 0 leaves the column unset.
    if ((status == 6 || status == 8) && motivo < 1) {
        motivo = 11;
    } else if (status == 7 && motivo < 1) {
        motivo = 26;
    }

    // The insert at the end names every parameter created from here on, so each one must be
    // created on every path, with or without a value. SEQUENCIA is the exception, as the SQL works
    // it out.
    TParams linha;
    Texto(linha, QStringLiteral("ID_LEAD_FCA"), lead);
    linha.CreateParam(ftInteger, QStringLiteral("STATUS_LEAD")).SetAsInteger(status);
    linha.CreateParam(ftDateTime, QStringLiteral("DTA_INCLUSAO")).SetAsDateTime(Now());
    linha.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(iPfUsuario);
    // Created before the test, so that a reason below 1 leaves the column unset instead of leaving
    // the insert without its parameter. PROVIDENCIA follows the same pattern.
    TParam& codMotivo = linha.CreateParam(ftInteger, QStringLiteral("COD_MOTIVO_LEAD"));
    if (motivo >= 1) {
        codMotivo.SetAsInteger(motivo);
    }
    TParam& providencia = linha.CreateParam(ftInteger, QStringLiteral("PROVIDENCIA"));
    if (iPfProvidencia >= 1) {
        providencia.SetAsInteger(iPfProvidencia);
    }
    // The caller's product goes to one of two columns. With status 7 it is stored as
    // MARCA_CONCORRENTE further down, and otherwise it is stored here.
    Texto(linha, QStringLiteral("PRODUTO_COMPRADO"), status != 7 ? sPfProdutoComprado : QString());
    Texto(linha, QStringLiteral("CHASSI"), sPfChassi);
    QString nome, sobrenome, email, cpf, cnpj;
    // Without a customer the buyer texts stay empty and their columns are left unset.
    if (iPfCliente > 0) {
        TParams cliente;
        cliente.CreateParam(ftLargeint, QStringLiteral("CLIENTE")).SetAsInteger(iPfCliente);
        // The left joins keep the customer's row even when he has no record as a person or as a
        // company.
        TSQLDataSet& comprador = Consulta(
            QStringLiteral("select C.NOME, C.FISJUR, C.E_MAIL_CASA, C.E_MAIL_TRABALHO, F.CPF, J.CGC from FAT_CLIENTE C "
                           "left join FAT_PESSOA_FISICA F on F.CLIENTE = C.CLIENTE left join FAT_PESSOA_JURIDICA J on "
                           "J.CLIENTE = C.CLIENTE where C.CLIENTE = :CLIENTE"),
            cliente);
        if (!comprador.IsEmpty()) {
            const QString completo = comprador.Fields(0).AsString();
            // The name is split at the first space: "MARIA DA SILVA" gives "MARIA" and "DA SILVA".
            // A name of one word goes whole into the surname and leaves the first name empty.
            const qsizetype espaco = completo.indexOf(QLatin1Char(' '));
            nome = espaco < 0 ? QString() : completo.left(espaco);
            sobrenome = espaco < 0 ? completo : completo.mid(espaco + 1);
            // The home address is preferred, and the work address is used only when the home one
            // is empty.
            email = comprador.Fields(2).AsString().isEmpty() ? comprador.Fields(3).AsString()
                                                              : comprador.Fields(2).AsString();
            // FISJUR picks which document is sent, so at most one of CPF and CNPJ is filled. Any
            // other value leaves both empty.
            if (comprador.Fields(1).AsString() == QLatin1String("F")) {
                cpf = comprador.Fields(4).AsString();
            } else if (comprador.Fields(1).AsString() == QLatin1String("J")) {
                cnpj = comprador.Fields(5).AsString();
            }
        }
        comprador.Close();
    }
    Texto(linha, QStringLiteral("NOME_COMPRADOR"), nome);
    Texto(linha, QStringLiteral("SOBRENOME_COMPRADOR"), sobrenome);
    Texto(linha, QStringLiteral("EMAIL_COMPRADOR"), email);
    Texto(linha, QStringLiteral("CPF_COMPRADOR"), cpf);
    Texto(linha, QStringLiteral("CNPJ_COMPRADOR"), cnpj);
    Texto(linha, QStringLiteral("ALFA_AUX_3"), sPfDescricao);
    QString vendedor = sPfIdVendedor;
    // A seller id given by the caller wins. Otherwise it is looked up from the user who takes the
    // step, in the same branch, and stays empty when that user is not a seller there.
    if (vendedor.isEmpty()) {
        TParams usuario = Chave(iPfEmpresa, iPfRevenda, 0);
        usuario.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(iPfUsuario);
        TSQLDataSet& id = Consulta(QStringLiteral("select ID_VENDEDOR_FCA from FAT_VENDEDOR where EMPRESA = :EMPRESA "
                                                  "and REVENDA = :REVENDA and USUARIO = :USUARIO"),
                                   usuario);
        vendedor = id.IsEmpty() ? QString() : id.Fields(0).AsString();
        id.Close();
    }
    Texto(linha, QStringLiteral("ID_VENDEDOR_FCA"), vendedor);
    const TDateTime agendamento = DataAgendamento(sPfDtaAgendamento);
    // The status decides where the scheduler and the date go. Status 9 uses VENDEDOR_AGENDAMENTO
    // and DTA_AGENDAMENTO, statuses 6 and 8 use ALFA_AUX_4 and DTA_AUX_1, and with other statuses
    // both values are dropped.
    const bool agenda = status == 9;
    const bool auxiliar = status == 6 || status == 8;
    Texto(linha, QStringLiteral("VENDEDOR_AGENDAMENTO"), agenda ? sPfAgendador : QString());
    Texto(linha, QStringLiteral("ALFA_AUX_4"), auxiliar ? sPfAgendador : QString());
    TParam& dataAgenda = linha.CreateParam(ftDateTime, QStringLiteral("DTA_AGENDAMENTO"));
    TParam& dataAux = linha.CreateParam(ftDateTime, QStringLiteral("DTA_AUX_1"));
    // A date text that could not be read has come back as 0, and then both date columns stay
    // unset.
    if (agendamento > 0 && agenda) {
        dataAgenda.SetAsDateTime(agendamento);
    } else if (agendamento > 0 && auxiliar) {
        dataAux.SetAsDateTime(agendamento);
    }
    Texto(linha, QStringLiteral("MARCA_CONCORRENTE"), status == 7 ? sPfProdutoComprado : QString());
    try {
        // The sequence is worked out inside the insert as the lead's highest number plus one, so a
        // lead's first row gets 1.
        Executa(QStringLiteral("insert into FCA_ATUALIZACOES_LEAD (ID_LEAD_FCA, SEQUENCIA, STATUS_LEAD, DTA_INCLUSAO, "
                               "USUARIO, COD_MOTIVO_LEAD, PROVIDENCIA, PRODUTO_COMPRADO, CHASSI, NOME_COMPRADOR, "
                               "SOBRENOME_COMPRADOR, EMAIL_COMPRADOR, CPF_COMPRADOR, CNPJ_COMPRADOR, ALFA_AUX_3, "
                               "ID_VENDEDOR_FCA, VENDEDOR_AGENDAMENTO, DTA_AGENDAMENTO, ALFA_AUX_4, DTA_AUX_1, "
                               "MARCA_CONCORRENTE) values (:ID_LEAD_FCA, (select coalesce(max(SEQUENCIA), 0) + 1 from "
                               "FCA_ATUALIZACOES_LEAD where ID_LEAD_FCA = :ID_LEAD_FCA), :STATUS_LEAD, :DTA_INCLUSAO, "
                               ":USUARIO, :COD_MOTIVO_LEAD, :PROVIDENCIA, :PRODUTO_COMPRADO, :CHASSI, :NOME_COMPRADOR, "
                               ":SOBRENOME_COMPRADOR, :EMAIL_COMPRADOR, :CPF_COMPRADOR, :CNPJ_COMPRADOR, :ALFA_AUX_3, "
                               ":ID_VENDEDOR_FCA, :VENDEDOR_AGENDAMENTO, :DTA_AGENDAMENTO, :ALFA_AUX_4, :DTA_AUX_1, "
                               ":MARCA_CONCORRENTE)"),
                linha);
    } catch (const Exception& e) {
        // Only a failure of the insert becomes a returned text. The queries above stand outside
        // the try, so their exceptions go on to the caller.
        return QStringLiteral("Erro na inclusão da atualização do Lead. Mensagem: ") + e.Message();
    }
    return QString();
}

// Says whether a step is allowed now: an empty text means yes, and anything else is the reason for
// refusing. A contact without a lead, or a branch without the integration, has no rules to meet.
// The login check comes first and applies to every status, then the switch applies the rule of the
// one asked for.
QString TdmCACServer::VerificaStatusCRMFCA(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfStatus) {
    if (!IntegraCRMFCA(iPfEmpresa, iPfRevenda) || !ExisteLeadFCAContato(iPfEmpresa, iPfRevenda, iPfContato)) {
        return QString();
    }
    TParams chave = Chave(iPfEmpresa, iPfRevenda, iPfContato);
    // The dealer number is kept in a different table for FIAT than for the other brands.
    TSQLDataSet& dn = Consulta(Aplicacao->Marca() == QLatin1String("FIAT")
                                   ? QStringLiteral("select NUMERO_DN from FIA_PARAMETRO where EMPRESA = :EMPRESA and "
                                                    "REVENDA = :REVENDA")
                                   : QStringLiteral("select NUMERO_DN from CHR_PARAMETROS where EMPRESA = :EMPRESA and "
                                                    "REVENDA = :REVENDA"),
                               chave);
    TParams login;
    // The log's service name carries the dealer number, so dealer 1234 is looked up as LOGIN1234.
    // Without a parameter row it is just LOGIN.
    login.CreateParam(ftString, QStringLiteral("SERVICO"))
        .SetAsString(QStringLiteral("LOGIN") + (dn.IsEmpty() ? QString() : dn.Fields(0).AsString()));
    dn.Close();
    // One row in the log under this name is enough to refuse the step, whatever its status.
    TSQLDataSet& falha = Consulta(QStringLiteral("select count(*) from ITC_LOG where SERVICO = :SERVICO"), login);
    const bool semLogin = falha.Fields(0).AsInteger() > 0;
    falha.Close();
    if (semLogin) {
        return QStringLiteral("A integração com o CRM FCA está com problemas no Login do Vorn DMS Integrador. Verifique "
                              "com o departamento responsável antes de continuar.");
    }
    // A value above 100 packs the channel in front of the status: 102 is channel 1 with status 2,
    // and 202 is channel 2 with status 2. A plain 2 has channel 0, for which no interval is
    // checked.
    const int canal = iPfStatus > 100 ? iPfStatus / 100 : 0;
    const int status = iPfStatus > 100 ? iPfStatus % 100 : iPfStatus;
    // These defaults hold when the branch has no row or a column is null: three attempts by phone,
    // four hours apart, and no demand on e-mail.
    int tentativasTelefone = 3, tentativasEmail = 0, intervaloTelefone = 4, intervaloEmail = 0;
    // Only statuses 2 and 4 use the limits, so the others skip the query.
    if (status == 2 || status == 4) {
        TSQLDataSet& limites = Consulta(QStringLiteral("select TENTATIVAS_TELEFONE, TENTATIVAS_EMAIL, INTERVALO_TELEFONE, "
                                                       "INTERVALO_EMAIL from FCA_PARAMETRO where EMPRESA = :EMPRESA and "
                                                       "REVENDA = :REVENDA"),
                                        chave);
        if (!limites.IsEmpty()) {
            // The order of the targets must match the order of the columns in the select above,
            // because the loop pairs them by position.
            int* const destinos[] = {&tentativasTelefone, &tentativasEmail, &intervaloTelefone, &intervaloEmail};
            for (int i = 0; i < 4; ++i) {
                if (!limites.Fields(i).IsNull()) {
                    *destinos[i] = limites.Fields(i).AsInteger();
                }
            }
        }
        limites.Close();
    }
    // This tail is shared by the status query and the attempt count, so both see the same rows:
    // those with no return code or with code 'X'. Rows with another code count neither as progress
    // nor as attempts.
    const QString pendentes = QStringLiteral(
        " from FCA_ATUALIZACOES_LEAD A, FCA_LEAD_CONTATO L where L.EMPRESA = :EMPRESA and L.REVENDA = :REVENDA and "
        "L.CONTATO = :CONTATO and A.ID_LEAD_FCA = L.ID_LEAD_FCA and (A.CODIGO_RETORNO is null or A.CODIGO_RETORNO = "
        "'X')");
    // This is the highest status reached, not the latest: rows with 2, 5 and 3 give 5. No rows
    // give 0.
    TSQLDataSet& maior = Consulta(QStringLiteral("select coalesce(max(A.STATUS_LEAD), 0)") + pendentes, chave);
    const int maiorStatus = maior.Fields(0).AsInteger();
    maior.Close();
    // Gives the number of contact attempts, which are rows with status 2, and the date of the last
    // one, or 0 if there is none. The reason code of such a row holds the channel, 1 for phone and
    // 2 for e-mail, so callers pass the channel as motivo.
    const auto tentativas = [&](int motivo) {
        TParams filtro(chave);
        filtro.CreateParam(ftInteger, QStringLiteral("MOTIVO")).SetAsInteger(motivo);
        TSQLDataSet& conta = Consulta(QStringLiteral("select count(*), max(A.DTA_INCLUSAO)") + pendentes +
                                          QStringLiteral(" and A.STATUS_LEAD = 2 and A.COD_MOTIVO_LEAD = :MOTIVO"),
                                      filtro);
        const std::pair<int, TDateTime> resultado{conta.Fields(0).AsInteger(),
                                                  conta.Fields(1).IsNull() ? 0 : conta.Fields(1).AsDateTime()};
        conta.Close();
        return resultado;
    };
    switch (status) {
        case 2: {
            // An interval of 0, set for the branch or coming from an unknown channel, switches the
            // waiting rule off.
            const int intervalo = canal == 1 ? intervaloTelefone : canal == 2 ? intervaloEmail : 0;
            if (intervalo > 0) {
                const TDateTime ultima = tentativas(canal).second;
                // Date-times count in days, hence the division by 24. With an interval of 4 and a
                // last attempt at 10:00, a new one is refused before 14:00.
                if (ultima > 0 && ultima + intervalo / 24.0 > Now()) {
                    return canal == 1 ? QStringLiteral("O intervalo mínimo para tentativas de contato por telefone é de "
                                                       "%1 hora(s).")
                                            .arg(intervalo)
                                      : QStringLiteral("O intervalo mínimo para tentativas de contato por e-mail é de  "
                                                       "%1 hora(s)")
                                            .arg(intervalo);
                }
            }
            return QString();
        }
        case 3:
            // Status 3 is accepted only while the lead has not gone past 2, so it cannot be
            // recorded twice among the rows counted here.
            return maiorStatus >= 3 ? QStringLiteral("ERRO") : QString();
        case 4: {
            // Status 4 is the discard, and a lead that has reached 3 or more can no longer be
            // discarded. A highest status of exactly 4 is let through to the next test, which
            // allows it without counting attempts.
            if (maiorStatus >= 3 && maiorStatus != 4) {
                return QStringLiteral("Descarte não permitido para clientes com contato realizado. Utilize a Venda "
                                      "Perdida.");
            }
            if (maiorStatus > 2) {
                return QString();
            }
            // The attempts are demanded only on channels the customer can be reached by. The
            // mobile number is taken before the phone, and 0 stands for neither.
            TSQLDataSet& contato = Consulta(
                QStringLiteral("select trim(F.E_MAIL_CASA), coalesce(F.CELULAR, F.TELEFONE, 0) from CAC_CONTATO C, "
                               "FAT_CLIENTE F where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.CONTATO = "
                               ":CONTATO and F.CLIENTE = C.CLIENTE"),
                chave);
            const bool temEmail = !contato.IsEmpty() && !contato.Fields(0).AsString().isEmpty();
            const bool temTelefone = !contato.IsEmpty() && contato.Fields(1).AsLargeInt() > 0;
            contato.Close();
            // When no reachable channel has a limit above 0, there is nothing to wait for and the
            // discard is allowed at once.
            if (!((temTelefone && tentativasTelefone > 0) || (temEmail && tentativasEmail > 0))) {
                return QString();
            }
            // With a limit of 3 and two attempts recorded, 2 < 3 still blocks the discard. A limit
            // of 0 never blocks, since no count is below it. The attempts are not queried for a
            // channel the customer lacks.
            const bool faltaTelefone = temTelefone && tentativas(1).first < tentativasTelefone;
            const bool faltaEmail = temEmail && tentativas(2).first < tentativasEmail;
            // The case with both channels short comes first, so that the user sees both limits in
            // one message.
            if (faltaTelefone && faltaEmail) {
                return QStringLiteral("Descarte não permitido antes de efetuar %1 tentativa(s) de contato por Telefone e "
                                      "%2 por E-mail.")
                    .arg(tentativasTelefone)
                    .arg(tentativasEmail);
            }
            if (faltaTelefone) {
                return QStringLiteral("Descarte não permitido antes de efetuar %1 tentativa(s) de contato por Telefone.")
                    .arg(tentativasTelefone);
            }
            if (faltaEmail) {
                return QStringLiteral("Descarte não permitido antes de efetuar %1 tentativa(s) de contato por E-mail.")
                    .arg(tentativasEmail);
            }
            return QString();
        }
        case 7:
            // The opposite of the discard rule: a lost sale needs a status above 2, so a lead with
            // no counted rows is refused as well.
            return maiorStatus <= 2 ? QStringLiteral("Venda perdida não permitida antes de realizar o primeiro contato "
                                                     "com o cliente.")
                                    : QString();
        case 9:
            // Scheduling is refused once the lead has reached 5 or more, which includes an earlier
            // status 9.
            return maiorStatus >= 5 ? QStringLiteral("ERRO") : QString();
        default:
            // Other statuses, such as 1, 5, 6 and 8, have no rule beyond the login check.
            return QString();
    }
}
