// GM CRM leads: the updates of a contact's lead, recorded for the service that sends them on.

#include "core/context/uAplicacao.h"
#include "modules/crm/udmCACServer.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/Params.h"
#include "platform/text/Exceptions.h"

namespace {

QString SimNao(bool valor) {
    return valor ? QStringLiteral("S") : QStringLiteral("N");
}

TParams Chave(int empresa, int revenda, int contato) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(contato);
    return chave;
}

}  // namespace

// Records one update of the contact's lead, preceded by an opening row if the lead has none. On a
// failed insert it returns false with the reason in pMensagemErro, which is left untouched on
// success. It does not test whether the branch uses the integration or the contact has a lead:
// VerificaIntegraCRMGM answers that and belongs before this call.
bool TdmCACServer::IntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo, int pMotivo, int,
                                bool pOpcao, bool pFecha, const QString&, const QString&, bool pVeiculoNovo,
                                QString& pMensagemErro) {
    TParams chave = Chave(pEmpresa, pRevenda, pContato);
    TSQLDataSet& lead = Consulta(QStringLiteral("select LEAD_ID from GMC_LEADS_CONTATO where EMPRESA = :EMPRESA and "
                                                "REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                 chave);
    const QString leadId = lead.IsEmpty() ? QString() : lead.Fields(0).AsString();
    lead.Close();
    // The lead id joins the key here because the queries and inserts below all name it.
    FormataValorCampo(chave, QStringLiteral("LEAD_ID"), leadId, QStringLiteral("A"));
    const QString doLead = QStringLiteral(" from GMC_LEADS_ATUALIZACOES where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                          "and LEAD_ID = :LEAD_ID");
    // The next free number of the lead, which is 1 when it has no rows yet.
    TSQLDataSet& ultima = Consulta(QStringLiteral("select coalesce(max(SEQUENCIA), 0) + 1") + doLead, chave);
    int sequencia = ultima.Fields(0).AsInteger();
    ultima.Close();
    // Method 10 marks the opening row, so one such row means that the lead is already open.
    TSQLDataSet& abertura = Consulta(QStringLiteral("select count(*)") + doLead + QStringLiteral(" and METODO = 10"),
                                     chave);
    const bool aberto = abertura.Fields(0).AsInteger() > 0;
    abertura.Close();

    // The opening and the update of one call stand or fall together.
    TTransacaoSQL transacao(QStringLiteral("CAC_LEAD_GM"));
    // The column list is left without its closing parenthesis, so that each insert can add its own
    // columns. Both inserts write 'N' to ENVIADO.
    const QString insere = QStringLiteral("insert into GMC_LEADS_ATUALIZACOES (EMPRESA, REVENDA, LEAD_ID, SEQUENCIA, "
                                          "METODO, ENVIADO");
    // A lead with no rows gets its opening as number 1 and the update as number 2. A lead already
    // open whose last row is 4 gets only the update, as 5.
    if (!aberto) {
        TParams linha(chave);
        FormataValorCampo(linha, QStringLiteral("SEQUENCIA"), QString::number(sequencia), QStringLiteral("N"));
        try {
            Executa(insere + QStringLiteral(", CLOSE_OPTY) values (:EMPRESA, :REVENDA, :LEAD_ID, :SEQUENCIA, 10, 'N', "
                                            "'N')"),
                    linha);
        } catch (const Exception& e) {
            pMensagemErro = QStringLiteral("Erro ao gravar OpenLead de Lead GM: [") + e.Message() + QLatin1Char(']');
            // Leaving before Confirma means that this call's work is not confirmed.
            return false;
        }
        ++sequencia;
    }
    // The answer columns of the method: (column, value, kind).
    QList<std::tuple<QString, QString, QString>> respostas;
    const QString motivo = QString::number(pMotivo);
    // The kind is "A" unless given. The reason codes pass "N", as the other numeric values here
    // do.
    const auto resposta = [&respostas](const char* coluna, const QString& valor, const char* tipo = "A") {
        respostas.append({QLatin1String(coluna), valor, QLatin1String(tipo)});
    };
    // Each method has its own answer columns. Methods 1 and 6 both fill PURCHASE_MADE, but only 6
    // adds a reason when the answer is no.
    switch (pMetodo) {
        case 1: resposta("PURCHASE_MADE", SimNao(pOpcao)); break;
        case 2: resposta("APPOINTMENT_BOOKED", SimNao(pOpcao)); break;
        case 3:
            resposta("CAR_BOUGHT", SimNao(pOpcao));
            if (pOpcao) {
                // The column asks for a used car while the parameter says new, hence the negation.
                // It is filled only when a car was bought, and otherwise the reason takes its
                // place.
                resposta("USED_CAR", SimNao(!pVeiculoNovo));
            } else {
                resposta("REASON_NO_PURCHASE", motivo, "N");
            }
            break;
        case 4:
            resposta("LEAD_CONTACTED", SimNao(pOpcao));
            if (!pOpcao) {
                resposta("REASON_NO_CONTACT", motivo, "N");
            }
            break;
        case 5: resposta("OFFER_MADE", SimNao(pOpcao)); break;
        case 6:
            resposta("PURCHASE_MADE", SimNao(pOpcao));
            if (!pOpcao) {
                resposta("REASON_NO_PURCHASE", motivo, "N");
            }
            break;
        case 7: resposta("QUOTE_PROVIDED", SimNao(pOpcao)); break;
        case 8: resposta("TEST_DRIVE_TAKEN", SimNao(pOpcao)); break;
        case 9:
        // These two methods take their answer from pFecha and not from pOpcao.
        case 11: resposta("CLOSE_OPTY", SimNao(pFecha)); break;
        // An unlisted method is still recorded, just without answer columns.
        default: break;
    }
    TParams linha(chave);
    FormataValorCampo(linha, QStringLiteral("SEQUENCIA"), QString::number(sequencia), QStringLiteral("N"));
    FormataValorCampo(linha, QStringLiteral("METODO"), QString::number(pMetodo), QStringLiteral("N"));
    QString colunas;
    QString valores;
    // Columns, placeholders and parameters grow in the same pass, so they cannot get out of step.
    // Method 4 with a negative answer adds ", LEAD_CONTACTED, REASON_NO_CONTACT" to the columns
    // and ", :LEAD_CONTACTED, :REASON_NO_CONTACT" to the values.
    for (const auto& [coluna, valor, tipo] : respostas) {
        FormataValorCampo(linha, coluna, valor, tipo);
        colunas += QStringLiteral(", ") + coluna;
        valores += QStringLiteral(", :") + coluna;
    }
    try {
        Executa(insere + colunas + QStringLiteral(") values (:EMPRESA, :REVENDA, :LEAD_ID, :SEQUENCIA, :METODO, 'N'") +
                    valores + QLatin1Char(')'),
                linha);
    } catch (const Exception& e) {
        pMensagemErro = QStringLiteral("Erro ao gravar atualização de Lead GM: [") + e.Message() + QLatin1Char(']');
        return false;
    }
    // This must stay after the second insert, or an opening could be kept without its update.
    transacao.Confirma();
    return true;
}

// Says whether the branch uses the integration and the contact has a lead. A negative pContato
// asks about the branch alone.
bool TdmCACServer::VerificaIntegraCRMGM(int pEmpresa, int pRevenda, int pContato) {
    TParams chave = Chave(pEmpresa, pRevenda, pContato);
    TSQLDataSet& parametro = Consulta(QStringLiteral("select UTILIZA_INTEGRACAO_CRM from GMC_PARAMETRO where EMPRESA = "
                                                     ":EMPRESA and REVENDA = :REVENDA"),
                                      chave);
    const bool utiliza = !parametro.IsEmpty() && parametro.Fields(0).AsString() == QLatin1String("S");
    parametro.Close();
    if (!utiliza) {
        return false;
    }
    if (pContato < 0) {
        return true;
    }
    TSQLDataSet& lead = Consulta(QStringLiteral("select count(*) from GMC_LEADS_CONTATO where EMPRESA = :EMPRESA and "
                                                "REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                 chave);
    const bool temLead = lead.Fields(0).AsInteger() > 0;
    lead.Close();
    return temLead;
}

// Tells whether the contact's lead already has an update of the given method, with the lead id
// joining the link to its updates.
bool TdmCACServer::ExisteIntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo) {
    TParams chave = Chave(pEmpresa, pRevenda, pContato);
    chave.CreateParam(ftInteger, QStringLiteral("METODO")).SetAsInteger(pMetodo);
    TSQLDataSet& existe = Consulta(
        QStringLiteral("select count(*) from GMC_LEADS_CONTATO C, GMC_LEADS_ATUALIZACOES A where C.EMPRESA = :EMPRESA "
                       "and C.REVENDA = :REVENDA and C.CONTATO = :CONTATO and A.EMPRESA = C.EMPRESA and A.REVENDA = "
                       "C.REVENDA and A.LEAD_ID = C.LEAD_ID and A.METODO = :METODO"),
        chave);
    const bool resultado = existe.Fields(0).AsInteger() > 0;
    existe.Close();
    return resultado;
}

// Hands a waiting lead of the same customer over to pContato. It looks for a contact with SITUACAO
// 'A' and ORIGEM 'P' whose lead has no updates other than methods 0 and 10, so an opening row
// alone does not count as work done. The result is true whether or not a lead was found, so it
// does not tell if one was moved.
bool TdmCACServer::VerificaLeadPecasGM(int pEmpresa, int pRevenda, int pCliente, int pContato) {
    TParams chave = Chave(pEmpresa, pRevenda, pContato);
    chave.CreateParam(ftLargeint, QStringLiteral("CLIENTE")).SetAsInteger(pCliente);
    TSQLDataSet& lead = Consulta(
        QStringLiteral("select L.LEAD_ID from GMC_LEADS_CONTATO L, CAC_CONTATO C where L.EMPRESA = :EMPRESA and "
                       "L.REVENDA = :REVENDA and C.EMPRESA = L.EMPRESA and C.REVENDA = L.REVENDA and C.CONTATO = "
                       "L.CONTATO and C.CLIENTE = :CLIENTE and C.SITUACAO = 'A' and C.ORIGEM = 'P' and not exists "
                       "(select 1 from GMC_LEADS_ATUALIZACOES A where A.EMPRESA = L.EMPRESA and A.REVENDA = "
                       "L.REVENDA and A.LEAD_ID = L.LEAD_ID and A.METODO not in (0, 10))"),
        chave);
    if (lead.IsEmpty()) {
        lead.Close();
        return true;
    }
    // CONTATO in the key is the new contact. The select above does not name it, and the update
    // below uses it as the new value, not as a filter.
    TParams linha(chave);
    linha.CreateParam(ftString, QStringLiteral("LEAD_ID")).SetAsString(lead.Fields(0).AsString());
    lead.Close();
    Executa(QStringLiteral("update GMC_LEADS_CONTATO set CONTATO = :CONTATO where EMPRESA = :EMPRESA and REVENDA = "
                           ":REVENDA and LEAD_ID = :LEAD_ID"),
            linha);
    return true;
}

// Translates a reason of the branch into its GM code. A missing row, a null code and a code of 0
// all give -1, so callers have one value to test for no code.
int TdmCACServer::BuscaMotivoCRMGM(int pEmpresa, int pRevenda, int pMotivo) {
    TParams chave = Chave(pEmpresa, pRevenda, 0);
    chave.CreateParam(ftInteger, QStringLiteral("MOTIVO")).SetAsInteger(pMotivo);
    TSQLDataSet& motivo = Consulta(QStringLiteral("select coalesce(CODIGO_LEAD_GM, 0) from GER_MOTIVO where EMPRESA = "
                                                  ":EMPRESA and REVENDA = :REVENDA and MOTIVO = :MOTIVO"),
                                   chave);
    const int codigo = motivo.IsEmpty() ? 0 : motivo.Fields(0).AsInteger();
    motivo.Close();
    return codigo > 0 ? codigo : -1;
}
