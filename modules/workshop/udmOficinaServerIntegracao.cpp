// The status rows of a workshop order for the automakers' integration tables, which another
// component of the suite sends on.

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QThread>

#include "core/utils/QORUtilsArquivos.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/workshop/udmOficinaServer.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Records the integration status of one workshop order for the brand in use. The entry method
// parses the key, stamps the order as changed and then runs one brand branch inside a savepoint. A
// status code is chosen, from the state of the order where that matters, and InsereStatus adds it
// as a new row without updating older ones. Reads go through sdsAux2 and writes through sdsAux;
// both are shared by these methods, so results are copied to locals and closed before the next
// query. A failure in a brand branch is undone and logged instead of reaching the caller.
const QString kSavepointIntegra = QStringLiteral("OFI_INTEGRA_OS");
// Begins with a space and uses unqualified columns, so it can directly follow a single table name.
// The parameters passed along must hold EMPRESA, REVENDA and NRO_OS.
const QString kOrdem = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NRO_OS = :NRO_OS");

// Accepts surrounding blanks but nothing else: " 120 " gives 120, while an empty text, "12a" or a
// number beyond 64 bits returns false.
bool Inteiro(const QString& texto, qint64& valor) {
    bool ok = false;
    valor = texto.trimmed().toLongLong(&ok);
    return ok;
}

// The comparison is exact and case-sensitive, so each spelling of a brand code has to be listed,
// as with HYUN and HYU below.
bool Marca(std::initializer_list<const char*> marcas) {
    for (const char* marca : marcas) {
        if (Aplicacao->Marca() == QLatin1String(marca)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A key that is not numeric, or an order number of zero or less, ends the call silently before the
// database is touched. A brand that matches no branch still gets the change stamp, but no status
// row.
void TdmOficinaServer::IntegraOSMontadora(const QString& Empresa, const QString& Revenda, const QString& NroOS,
                                          bool Flag) {
    qint64 empresa = 0;
    qint64 revenda = 0;
    qint64 ordem = 0;
    if (!Inteiro(Empresa, empresa) || !Inteiro(Revenda, revenda) || !Inteiro(NroOS, ordem) || ordem <= 0) {
        return;
    }
    VinculaConexao(sqlCon);
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("NRO_OS")).SetAsInteger(ordem);
    // A copy takes the extra DTA parameter, so chave keeps just the three key values that the
    // later queries bind.
    TParams stamp(chave);
    stamp.CreateParam(ftDateTime, QStringLiteral("DTA")).SetAsDateTime(dmGeral->DataHoraBD(false, true));
    // This runs before the savepoint and outside the try: a later integration failure leaves the
    // stamp in place, and an error in this update goes up to the caller.
    Executa(*sdsAux, QStringLiteral("update OFI_ORDEM_SERVICO set DTA_ULTIMA_ALTERACAO = :DTA") + kOrdem, stamp);

    Pecas::TBlocoAplicacao bloco(*sqlCon, kSavepointIntegra);
    try {
        // NISS can write for two integrations in one call, as its two switches are tested
        // independently. Both share the savepoint, so a failure in the second also undoes the rows
        // of the first.
        if (Marca({"NISS"})) {
            if (ParametroLigado(QStringLiteral("NIS_PARAMETRO"), QStringLiteral("INTEGRA_SIN_OS"), chave)) {
                IntegraSINNissan(chave);
            }
            if (ParametroLigado(QStringLiteral("REN_PARAMETRO"), QStringLiteral("INTEGRA_OS"), chave)) {
                IncluiOSRenault(chave);
            }
        } else if (Marca({"RENA"})) {
            if (ParametroLigado(QStringLiteral("REN_PARAMETRO"), QStringLiteral("INTEGRA_OS"), chave)) {
                IncluiOSRenault(chave);
            }
        } else if (Marca({"CHRY", "FIAT", "JEEP", "CITR", "PEUG"})) {
            GravaStatusOSFCA(chave, Flag);
        } else if (Marca({"HYUN", "HYU"})) {
            if (ParametroLigado(QStringLiteral("HYU_PARAMETRO"), QStringLiteral("INTEGRA_SAP_OS"), chave)) {
                GravaStatusOSHyundai(chave);
            }
        } else if (Marca({"FORD"})) {
            GravaStatusOSFord(chave);
        }
        bloco.Confirma();
    } catch (const std::exception& e) {
        // Undo first, then log: status rows written before the failure do not stay behind, and the
        // caller sees a normal return.
        bloco.Desfaz();
        GravaLogIntegracao(NroOS, QString::fromUtf8(e.what()));
    }
}

// Table and column names cannot be bound as parameters, so they are joined into the text; pass
// fixed names only. It opens sdsAux2, so a caller must have finished with its own result there.
bool TdmOficinaServer::ParametroLigado(const QString& tabela, const QString& coluna, const TParams& chave) {
    TSQLDataSet& parametro = Abre(*sdsAux2,
                                  QStringLiteral("select ") + coluna + QStringLiteral(" from ") + tabela +
                                      QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                  chave);
    // A dealership without a parameter row counts as switched off, and so does any value other
    // than a capital S once blanks are trimmed.
    const bool ligado = !parametro.IsEmpty() && parametro.Fields(0).AsString().trimmed() == QLatin1String("S");
    parametro.Close();
    return ligado;
}

// The row time comes from Now() at each call. The Ford and Hyundai rules find the last status by
// this DTA_INCLUSAO, so the order of calls matters when one run inserts two rows.
void TdmOficinaServer::InsereStatus(const QString& tabela, const TParams& chave, const QString& tipo,
                                    const QString& protocolo) {
    TParams linha(chave);
    linha.CreateParam(ftString, QStringLiteral("TIPO")).SetAsString(tipo);
    linha.CreateParam(ftDateTime, QStringLiteral("DTA_INCLUSAO")).SetAsDateTime(Now());
    // Without a protocol the column is left out of the insert altogether, rather than being sent
    // as an empty text.
    if (protocolo.isEmpty()) {
        Executa(*sdsAux,
                QStringLiteral("insert into ") + tabela +
                    QStringLiteral(" (EMPRESA, REVENDA, NRO_OS, TIPO, DTA_INCLUSAO) values (:EMPRESA, :REVENDA, "
                                   ":NRO_OS, :TIPO, :DTA_INCLUSAO)"),
                linha);
        return;
    }
    linha.CreateParam(ftString, QStringLiteral("PROTOCOLO_RETORNO")).SetAsString(protocolo);
    Executa(*sdsAux,
            QStringLiteral("insert into ") + tabela +
                QStringLiteral(" (EMPRESA, REVENDA, NRO_OS, TIPO, DTA_INCLUSAO, PROTOCOLO_RETORNO) values (:EMPRESA, "
                               ":REVENDA, :NRO_OS, :TIPO, :DTA_INCLUSAO, :PROTOCOLO_RETORNO)"),
            linha);
}

void TdmOficinaServer::IncluiOSRenault(const TParams& chave) {
    InsereStatus(QStringLiteral("ITC_OS_RENAULT"), chave, QStringLiteral("I"));
}

// Flag set means code FA, and the order is not even read. Otherwise the code follows the order: C
// for situation 7, E when it has a closing date, A when it has none.
void TdmOficinaServer::GravaStatusOSFCA(const TParams& chave, bool Flag) {
    QString tipo = QStringLiteral("FA");
    if (!Flag) {
        TSQLDataSet& ordem = Abre(*sdsAux2,
                                  QStringLiteral("select SITUACAO_OS, DTA_ENCERRAMENTO from OFI_ORDEM_SERVICO") + kOrdem,
                                  chave);
        if (!ordem.IsEmpty() && ordem.Fields(0).AsInteger() == 7) {
            tipo = QStringLiteral("C");
        } else if (ordem.IsEmpty() || ordem.Fields(1).IsNull() || ordem.Fields(1).AsFloat() == 0) {
            tipo = QStringLiteral("A");
        } else {
            tipo = QStringLiteral("E");
        }
        ordem.Close();
    }
    // The FCA brands also write to ITC_OS_RENAULT; ITC_OS_FCA gets a second row with the same code
    // only when the dealership has UTILIZA_INT_OS_20 on.
    InsereStatus(QStringLiteral("ITC_OS_RENAULT"), chave, tipo);
    if (ParametroLigado(QStringLiteral("FCA_PARAMETRO"), QStringLiteral("UTILIZA_INT_OS_20"), chave)) {
        InsereStatus(QStringLiteral("ITC_OS_FCA"), chave, tipo);
    }
}

void TdmOficinaServer::GravaStatusOSFord(const TParams& chave) {
    // One query brings the order with its counts, and the code below reads the columns by
    // position, so the select list and the Fields indexes must change together. The left join
    // keeps an order that has no attendance row. The filter is written out with the alias O
    // because the joined tables share the key column names.
    TSQLDataSet& ordem = Abre(
        *sdsAux2,
        QStringLiteral("select O.SITUACAO_OS, A.DTA_ENTREGA, (select count(*) from CAC_CONTATO C, OFI_ATENDIMENTO E "
                       "where C.EMPRESA = O.EMPRESA and C.REVENDA = O.REVENDA and C.CONTATO_ORIGEM = O.CONTATO and "
                       "E.EMPRESA = C.EMPRESA and E.REVENDA = C.REVENDA and E.CONTATO = C.CONTATO and "
                       "E.AGENDAMENTO_ENTREGA = 'S'), (select count(*) from OFI_SERVICO_OS S where S.EMPRESA = "
                       "O.EMPRESA and S.REVENDA = O.REVENDA and S.NRO_OS = O.NRO_OS), (select count(*) from "
                       "OFI_PECA_PENDENTE P where P.EMPRESA = O.EMPRESA and P.REVENDA = O.REVENDA and P.NRO_OS = "
                       "O.NRO_OS and P.STATUS_PROVIDENCIA in ('0', '1', '2', '3')), (select count(*) from "
                       "ITC_OS_RENAULT T where T.EMPRESA = O.EMPRESA and T.REVENDA = O.REVENDA and T.NRO_OS = "
                       "O.NRO_OS and T.TIPO = 'TR' and T.DTA_TRANSMISSAO is null) from OFI_ORDEM_SERVICO O left "
                       "join OFI_ATENDIMENTO A on A.EMPRESA = O.EMPRESA and A.REVENDA = O.REVENDA and A.CONTATO = "
                       "O.CONTATO where O.EMPRESA = :EMPRESA and O.REVENDA = :REVENDA and O.NRO_OS = :NRO_OS"),
        chave);
    if (ordem.IsEmpty()) {
        ordem.Close();
        return;
    }
    const int situacaoOS = ordem.Fields(0).AsInteger();
    // Delivery is taken as arranged either by a date on the attendance itself or by a follow-up
    // contact, one originating from the order's contact, that is marked as a delivery appointment.
    const bool entrega = !ordem.Fields(1).IsNull() || ordem.Fields(2).AsInteger() > 0;
    const int qtdServico = ordem.Fields(3).AsInteger();
    const bool pecaPendente = ordem.Fields(4).AsInteger() > 0;
    const bool temTR = ordem.Fields(5).AsInteger() > 0;
    ordem.Close();
    QSet<QString> situacoes;
    // Only five situations are collected. Services in any other situation leave the set empty
    // while qtdServico still counts them, and the VC test relies on that difference.
    TSQLDataSet& servicos = Abre(*sdsAux2,
                                 QStringLiteral("select distinct SITUACAO_SERVICO from OFI_SERVICO_OS") + kOrdem +
                                     QStringLiteral(" and SITUACAO_SERVICO in ('A', 'B', 'E', 'O', 'P')"),
                                 chave);
    for (servicos.First(); !servicos.Eof(); servicos.Next()) {
        situacoes.insert(servicos.Fields(0).AsString());
    }
    servicos.Close();
    TSQLDataSet& ultimo = Abre(*sdsAux2,
                               QStringLiteral("select TIPO from ITC_OS_RENAULT") + kOrdem +
                                   QStringLiteral(" order by DTA_INCLUSAO desc"),
                               chave);
    const QString ultStatus = ultimo.IsEmpty() ? QString() : ultimo.Fields(0).AsString();
    ultimo.Close();

    // True for an empty set as well. An order with no services at all therefore passes the "O"
    // test and gets AA, not TA.
    const auto todas = [&situacoes](const char* letra) {
        return std::all_of(situacoes.cbegin(), situacoes.cend(),
                           [letra](const QString& s) { return s == QLatin1String(letra); });
    };
    QString tipo;
    // The first match wins, so closing outranks delivery, and delivery outranks the state of the
    // services. For example, services all in P give TS if a part is pending and TA if not, while a
    // mix of O and P gives TA.
    if (situacaoOS == 9) {
        tipo = QStringLiteral("CL");
    } else if (entrega) {
        tipo = QStringLiteral("CC");
    } else if (situacoes.isEmpty() && qtdServico > 0) {
        tipo = QStringLiteral("VC");
    } else if (todas("O")) {
        tipo = QStringLiteral("AA");
    } else if (pecaPendente && todas("P")) {
        tipo = QStringLiteral("TS");
    } else {
        tipo = QStringLiteral("TA");
    }
    const QString protocolo = QStringLiteral("INCLUSAO AUTOMATICA DUDA");
    // Leaving TS needs a TR row ahead of the new code, unless an untransmitted TR is already
    // waiting. Last TS and new TA gives TR, then TA; last TS and new TS adds just one more TS.
    if (ultStatus == QLatin1String("TS") && !temTR && tipo != QLatin1String("TS")) {
        InsereStatus(QStringLiteral("ITC_OS_RENAULT"), chave, QStringLiteral("TR"), protocolo);
        // The automaker orders the two events by their time.
        QThread::msleep(1000);
    }
    InsereStatus(QStringLiteral("ITC_OS_RENAULT"), chave, tipo, protocolo);
}

// Unlike the Ford rule, this one avoids repeats: a code is normally written once per order, and
// again only after a reopening.
void TdmOficinaServer::GravaStatusOSHyundai(const TParams& chave) {
    TSQLDataSet& ordem = Abre(
        *sdsAux2,
        QStringLiteral("select O.SITUACAO_OS, O.DTA_ENCERRAMENTO, O.DTA_REABERTURA_OS, O.USU_REABERTURA_OS, (select "
                       "count(*) from OFI_PECA_OS P where P.EMPRESA = O.EMPRESA and P.REVENDA = O.REVENDA and "
                       "P.NRO_OS = O.NRO_OS) + (select count(*) from OFI_SERVICO_OS S where S.EMPRESA = O.EMPRESA "
                       "and S.REVENDA = O.REVENDA and S.NRO_OS = O.NRO_OS), (select count(*) from "
                       "OFI_SERVICO_SOLICITADO S where S.EMPRESA = O.EMPRESA and S.REVENDA = O.REVENDA and "
                       "S.CONTATO = O.CONTATO) + (select count(*) from OFI_PECA_SOLICITADA P where P.EMPRESA = "
                       "O.EMPRESA and P.REVENDA = O.REVENDA and P.CONTATO = O.CONTATO) from OFI_ORDEM_SERVICO O "
                       "where O.EMPRESA = :EMPRESA and O.REVENDA = :REVENDA and O.NRO_OS = :NRO_OS"),
        chave);
    if (ordem.IsEmpty()) {
        ordem.Close();
        return;
    }
    const int situacaoOS = ordem.Fields(0).AsInteger();
    const bool encerrada = !ordem.Fields(1).IsNull();
    const bool reaberturaMarcada = !ordem.Fields(2).IsNull() && !ordem.Fields(3).IsNull();
    const bool possuiItens = ordem.Fields(4).AsInteger() > 0;
    const bool possuiSolicitacoes = ordem.Fields(5).AsInteger() > 0;
    ordem.Close();
    // Rows of the order by code: (any, untransmitted, transmitted).
    const auto conta = [&](const QString& filtro) {
        TSQLDataSet& linhas =
            Abre(*sdsAux2, QStringLiteral("select count(*) from ITC_OS_HYUNDAI") + kOrdem + filtro, chave);
        const int quantas = linhas.Fields(0).AsInteger();
        linhas.Close();
        return quantas;
    };
    const auto doTipo = [](const char* tipo) { return QStringLiteral(" and TIPO = '%1'").arg(QLatin1String(tipo)); };

    QString tipo;
    if (situacaoOS == 7) {
        // X needs an order that went no further than V: a V row, no A row, and no parts or
        // services. Any other order in situation 7 gives C.
        tipo = conta(doTipo("V")) > 0 && conta(doTipo("A")) == 0 && !possuiItens ? QStringLiteral("X")
                                                                                    : QStringLiteral("C");
    } else {
        tipo = encerrada ? QStringLiteral("E") : QStringLiteral("A");
    }
    if (tipo == QLatin1String("A") && conta(QStringLiteral(" and DTA_TRANSMISSAO is not null")) == 0) {
        tipo = possuiSolicitacoes ? QStringLiteral("I") : QStringLiteral("V");
    }
    TParams doCodigo(chave);
    doCodigo.CreateParam(ftString, QStringLiteral("TIPO")).SetAsString(tipo);
    const auto contaCodigo = [&](const QString& filtro) {
        TSQLDataSet& linhas = Abre(*sdsAux2,
                                   QStringLiteral("select count(*) from ITC_OS_HYUNDAI") + kOrdem +
                                       QStringLiteral(" and TIPO = :TIPO") + filtro,
                                   doCodigo);
        const int quantas = linhas.Fields(0).AsInteger();
        linhas.Close();
        return quantas;
    };
    // The same code is still waiting to be transmitted, so another row would only repeat it.
    if (contaCodigo(QStringLiteral(" and DTA_TRANSMISSAO is null")) > 0) {
        return;
    }
    TSQLDataSet& ultimo = Abre(*sdsAux2,
                               QStringLiteral("select TIPO from ITC_OS_HYUNDAI") + kOrdem +
                                   QStringLiteral(" order by DTA_INCLUSAO desc"),
                               chave);
    const QString ultStatus = ultimo.IsEmpty() ? QString() : ultimo.Fields(0).AsString();
    ultimo.Close();
    const bool reaberta = reaberturaMarcada && conta(doTipo("C")) > 0;
    // A code new to the order is always inserted. A known one returns only for an order marked as
    // reopened that already has a C row: with A then C on file, reopening gives A again, and a
    // later cancellation gives C again because the last row is A. A repeated E is not inserted.
    const bool insere = contaCodigo(QString()) == 0 ||
                        (reaberta && ultStatus != QLatin1String("A") && tipo == QLatin1String("A")) ||
                        (reaberta && ultStatus == QLatin1String("A") && tipo == QLatin1String("C"));
    if (insere) {
        InsereStatus(QStringLiteral("ITC_OS_HYUNDAI"), chave, tipo);
    }
}

void TdmOficinaServer::GravaLogIntegracao(const QString& NroOS, const QString& erro) {
    // The current directory is used when the application object is missing or has no folder set,
    // so the failure is still logged.
    const QString pasta = Aplicacao != nullptr && !Aplicacao->PastaExecutavel.isEmpty() ? Aplicacao->PastaExecutavel
                                                                                      : QDir::currentPath();
    GravaLogRotativo(QDir(pasta).filePath(QStringLiteral("LogIntegraOSMontadora.txt")),
                     QStringLiteral("OS ") + NroOS + QStringLiteral(": "), erro);
}
