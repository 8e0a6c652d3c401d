// Reopening of a workshop order whose invoice came back: every write of the call inside one
// savepoint of the caller's transaction, every value bound.

#include <QDebug>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServer.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "modules/workshop/udmOficinaServer.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// Returns a workshop order to its open state after its invoice is cancelled. The entry method
// fills one TReabertura with the bound values, the filters and the lists of orders and contacts,
// and passes it through steps that reopen services, parts, warranty, orders, attendance and
// contact, then remove movements and correct stock. The steps depend on their order, since several
// read what an earlier one wrote. Confirma is reached only when the run completes or there is no
// order number to reopen; other exits return false.
const QString kSavepointReabre = QStringLiteral("OFI_REABRE_OS");

// The result goes straight into an "in (...)" clause. It can be written there unbound because it
// is built from integers alone; an empty list gives an empty text, so callers need at least one
// number.
QString Lista(const QList<qint64>& numeros) {
    QStringList textos;
    for (qint64 numero : numeros) {
        textos.append(QString::number(numero));
    }
    return textos.join(QStringLiteral(", "));
}

// The request numbers of the list; raises on anything that is not one.
QList<qint64> Solicitacoes(const QString& lista) {
    QList<qint64> numeros;
    // Blanks around a number are accepted and a doubled comma is skipped: "12, 15" and "12,,15"
    // both give 12 and 15. A part holding only blanks is not skipped and raises.
    for (const QString& parte : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 numero = parte.trimmed().toLongLong(&ok);
        if (!ok) {
            throw Exception(QStringLiteral("Solicitação inválida na lista: ") + parte.trimmed());
        }
        numeros.append(numero);
    }
    return numeros;
}

}  // namespace

// State of a single call, shared by the steps. MontaListasOSContato fills the two lists and
// ReabreServicos fills veiculo, so steps that use them must come later.
struct TdmOficinaServer::TReabertura {
    TSQLConnection* conexao = nullptr;
    QString tipo;  // the whole order type
    QString tipoOSNota;
    QString marca;
    // One set serves many statements, each using part of it. A step that needs another value
    // copies the set first, so additions do not reach the following steps.
    TParams params;  // every value the statements bind
    QString filtroSolicitacao;  // with "{ALIAS_SUBSTITUIR}" where the column's alias goes
    qint64 nroOS = 0;
    QString ordemProducao;
    QString agregaDesagrega;
    qint64 cliente = 0;
    QList<qint64> ordens;
    QList<qint64> contatos;
    QString veiculo;

    // The first letter picks the service group, while the whole type can carry more, as in "C123".
    // An empty type gives a null character, which matches no group.
    QChar Letra() const { return tipo.isEmpty() ? QChar() : tipo.at(0); }
    QString ListaOS() const { return Lista(ordens); }
    QString ListaContatos() const { return Lista(contatos); }
    // The type filter and the request filter, with the alias of the re-allocation query or none.
    QString Filtros(const QString& alias = QString()) const {
        return QStringLiteral(" and ") + alias +
               QStringLiteral("TIPO_SERVICO in (select TIPO_SERVICO from OFI_TIPO_SERVICO where EMPRESA = :EMPRESA "
                              "and REVENDA = :REVENDA and TIPO_SERVICO_OS = :TIPO_OS_LETRA)") +
               QString(filtroSolicitacao).replace(QStringLiteral("{ALIAS_SUBSTITUIR}"), alias);
    }
    // Joins the company and dealership key with a number list. The result begins with " where", so
    // further conditions must be added with " and".
    QString DaLista(const QString& coluna, const QList<qint64>& numeros) const {
        return QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ") + coluna +
               QStringLiteral(" in (") + Lista(numeros) + QLatin1Char(')');
    }
};

// Returns true when the order was reopened or had no positive number, false when there is no
// order, when a check fails or when any standard exception is raised. The exception text goes only
// to the log, so the caller learns no cause from the result.
bool TdmOficinaServer::ReabreOSNotaCancelada(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato,
                                             int Usuario, const QString& TipoOS, const QString& BancoDados,
                                             const QString& TipoOSNota, const QString& DataProcessamento,
                                             const QString& ListaSolicitacoes, bool AProcessaEstoqueTerceiros) {
    // Without a connection from the caller the module's own is used. The datasets are tied to it
    // before any query, and the same connection is handed on to the other modules later.
    TSQLConnection* conexao = Conexao != nullptr ? Conexao : sqlCon;
    VinculaConexao(conexao);
    TReabertura r;
    r.conexao = conexao;
    r.tipo = TipoOS;
    r.tipoOSNota = TipoOSNota;
    r.marca = Aplicacao->Marca();
    r.params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    r.params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    r.params.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(Contato);
    r.params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Usuario);
    r.params.CreateParam(ftString, QStringLiteral("TIPO_OS")).SetAsString(TipoOS);
    r.params.CreateParam(ftString, QStringLiteral("TIPO_OS_LETRA")).SetAsString(TipoOS.left(1));
    // Created without a value because the order is not known yet; it is filled once the order row
    // has been read, before any statement uses it.
    r.params.CreateParam(ftLargeint, QStringLiteral("NRO_OS"));

    Pecas::TBlocoAplicacao bloco(*conexao, kSavepointReabre);
    try {
        // Converted inside the try, so a date text that cannot be read makes the call return false
        // instead of raising to the caller.
        r.params.CreateParam(ftDate, QStringLiteral("DTA_PROCESSAMENTO"))
            .SetAsDate(DateOf(StrToDateTime(DataProcessamento)));
        if (r.marca == QLatin1String("SCA")) {
            if (TipoOS.startsWith(QLatin1Char('C'))) {
                // A type such as "C123" names a single request: 'C' joined with request number 123
                // equals the whole type, so only that request's lines are touched.
                r.filtroSolicitacao =
                    QStringLiteral(" AND 'C' || {ALIAS_SUBSTITUIR}NRO_SOLICITACAO = :TIPO_OS");
            } else if (dmGeral != nullptr && dmGeral->EncerrarOSPorSolicitacaoScania() &&
                       !ListaSolicitacoes.trimmed().isEmpty()) {
                r.filtroSolicitacao = QStringLiteral(" AND {ALIAS_SUBSTITUIR}NRO_SOLICITACAO in (") +
                                      Lista(Solicitacoes(ListaSolicitacoes)) + QLatin1Char(')');
            }
        }
        TSQLDataSet& cliente = Abre(*sdsAuxReabreOS,
                                    QStringLiteral("select CLIENTE from CAC_CONTATO where EMPRESA = :EMPRESA and "
                                                   "REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                    r.params);
        // A contact that is not found leaves client 0, and the run goes on.
        r.cliente = cliente.IsEmpty() ? 0 : cliente.Fields(0).AsLargeInt();
        cliente.Close();
        TSQLDataSet& ordem = Abre(*sdsAuxReabreOS,
                                  QStringLiteral("select NRO_OS, ORDEM_PRODUCAO, AGREGA_DESAGREGA from "
                                                 "OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                                 "and CONTATO = :CONTATO"),
                                  r.params);
        if (ordem.IsEmpty()) {
            ordem.Close();
            return false;
        }
        r.nroOS = ordem.Fields(0).AsLargeInt();
        r.ordemProducao = ordem.Fields(1).AsString();
        r.agregaDesagrega = ordem.Fields(2).AsString();
        ordem.Close();
        r.params.ParamByName(QStringLiteral("NRO_OS")).SetAsInteger(r.nroOS);
        // The lists are read before any update because ReabreOrdens may clear the
        // CONTATO_NFREVISAO_HONDA link they are found by.
        MontaListasOSContato(r);
        // An order row without a positive number has nothing to reopen, which counts as success.
        if (r.nroOS <= 0) {
            bloco.Confirma();
            return true;
        }
        ReabreServicos(r);
        // Has to precede RealocaPecas and AcertaEstoquePecas: it puts the parts in situation R,
        // and PecasPorItem selects only those.
        ReabrePecas(r);
        ReabreGarantia(r);
        ReabrePecasValores(r);
        // Parts are allocated again and their stock corrected only for an empty note type or "P";
        // both steps depend on this one flag.
        const bool realoca = r.tipoOSNota.isEmpty() || r.tipoOSNota == QLatin1String("P");
        if (realoca) {
            RealocaPecas(r);
        }
        ReabreOrdens(r);
        ReabreAtendimento(r);
        ReabreContato(r);
        ExcluiMovimentoFicha(r);
        ExcluiRevisaoVW(r);
        // The deletion runs only for internal orders marked D. It uses the vehicle found by
        // ReabreServicos, and a failure there ends the call without Confirma.
        if (r.Letra() == QLatin1Char('I') && r.agregaDesagrega == QLatin1String("D") &&
            !ExcluiNotaDesagregacao(conexao, Empresa, r.veiculo, static_cast<int>(r.nroOS), Revenda)) {
            return false;
        }
        // Reads the orders back after ReabreOrdens. It must stay ahead of
        // AcertaSolicitacoesScania, which may set situation 8, a value this check counts as closed
        // for SCA.
        if (OSAindaFechada(r)) {
            return false;
        }
        if (r.marca == QLatin1String("SCA")) {
            AcertaSolicitacoesScania(r);
        }
        FechaPosVenda(r, BancoDados);
        ClassificaClienteOS(r, BancoDados, DataProcessamento);
        if (realoca) {
            AcertaEstoquePecas(r, AProcessaEstoqueTerceiros);
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "ReabreOSNotaCancelada: contato" << Contato << e.what();
        return false;
    }
}

// One contact's revision invoice may bill orders of other contacts, which then point to it through
// CONTATO_NFREVISAO_HONDA. If any order points to this contact, those orders are reopened;
// otherwise the contact's own are. Despite the column name, the brand is not tested.
void TdmOficinaServer::MontaListasOSContato(TReabertura& r) {
    TSQLDataSet& honda = Abre(*sdsConsultaLoc1,
                              QStringLiteral("select count(*) from OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA and "
                                             "REVENDA = :REVENDA and CONTATO_NFREVISAO_HONDA = :CONTATO"),
                              r.params);
    const QString coluna = honda.Fields(0).AsInteger() > 0 ? QStringLiteral("CONTATO_NFREVISAO_HONDA")
                                                           : QStringLiteral("CONTATO");
    honda.Close();
    TSQLDataSet& pares = Abre(*sdsConsultaLoc1,
                              QStringLiteral("select distinct CONTATO, NRO_OS from OFI_ORDEM_SERVICO where EMPRESA = "
                                             ":EMPRESA and REVENDA = :REVENDA and ") +
                                  coluna + QStringLiteral(" = :CONTATO"),
                              r.params);
    // Both lists grow together from distinct pairs, so they have equal length, and a contact with
    // two orders appears twice.
    for (pares.First(); !pares.Eof(); pares.Next()) {
        r.contatos.append(pares.Fields(0).AsLargeInt());
        r.ordens.append(pares.Fields(1).AsLargeInt());
    }
    pares.Close();
}

void TdmOficinaServer::ReabreServicos(TReabertura& r) {
    // Puts the services of this order type back to F and drops their link to a service invoice.
    Executa(*sdsAbreServOS,
            QStringLiteral("update OFI_SERVICO_OS set SITUACAO = 'F', ORDEM_NFSE_DESTE_SERVICO = NULL") +
                r.DaLista(QStringLiteral("NRO_OS"), r.ordens) + r.Filtros(),
            r.params);
    if (r.Letra() == QLatin1Char('I')) {
        TSQLDataSet& veiculo = Abre(
            *sdsAuxReabreOS,
            QStringLiteral("select V.VEICULO from OFI_ATENDIMENTO A, VEI_VEICULO V, VEI_SITUACAO S where A.EMPRESA = "
                           ":EMPRESA and A.REVENDA = :REVENDA and A.CONTATO = :CONTATO and V.EMPRESA = A.EMPRESA "
                           "and V.CHASSI = A.CHASSI and S.EMPRESA = V.EMPRESA and S.SITUACAO = V.SITUACAO order by "
                           "S.LOCALIZACAO"),
            r.params);
        // The chassis may match several vehicle rows; the query sorts them by location and only
        // the first is kept, for the expense below and for the later note deletion.
        r.veiculo = veiculo.IsEmpty() ? QString() : veiculo.Fields(0).AsString();
        veiculo.Close();
        if (!r.veiculo.isEmpty()) {
            TParams despesa(r.params);
            despesa.CreateParam(ftString, QStringLiteral("VEICULO")).SetAsString(r.veiculo);
            Executa(*sdsGravaDespesa,
                    QStringLiteral("delete from VEI_DESPESA_VEICULO where EMPRESA = :EMPRESA and VEICULO = :VEICULO "
                                   "and DOCUMENTO = :NRO_OS and CONTADOR = 0"),
                    despesa);
        }
    }
    // Except on production orders, services of requisition type 4 lose their price, both in the
    // request and in the order. These two updates have no type filter, so they reach every order
    // type of the listed contacts.
    if (r.ordemProducao != QLatin1String("S")) {
        const QString requisicao = QStringLiteral(
            " and SERVICO in (select SERVICO from OFI_SERVICO where EMPRESA = :EMPRESA and TIPO_REQUISICAO = 4)");
        Executa(*sdsAbreServOS,
                QStringLiteral("update OFI_SERVICO_SOLICITADO set VAL_UNITARIO = 0") +
                    r.DaLista(QStringLiteral("CONTATO"), r.contatos) + requisicao,
                r.params);
        Executa(*sdsAbreServOS,
                QStringLiteral("update OFI_SERVICO_OS set VAL_SERVICO = 0") +
                    r.DaLista(QStringLiteral("CONTATO"), r.contatos) + requisicao,
                r.params);
    }
    // Takes the franchise share back out of the discount: 100 with a franchise part of 30 becomes
    // 70 and 0. As that part is then zero, running it again subtracts nothing more.
    Executa(*sdsAbreServOS,
            QStringLiteral("update OFI_SERVICO_OS set VAL_DESCONTO = VAL_DESCONTO - coalesce(VAL_DESCONTO_FRANQUIA, "
                           "0), VAL_DESCONTO_FRANQUIA = 0") +
                r.DaLista(QStringLiteral("CONTATO"), r.contatos) + r.Filtros(),
            r.params);
}

void TdmOficinaServer::ReabrePecas(TReabertura& r) {
    Executa(*sdsAbrePecaOS,
            QStringLiteral("update OFI_PECA_OS set SITUACAO = 'R'") + r.DaLista(QStringLiteral("NRO_OS"), r.ordens) +
                r.Filtros(),
            r.params);
}

// Applies the same franchise correction to the parts and clears the tax, freight, insurance,
// packing and finance charges on them.
void TdmOficinaServer::ReabrePecasValores(TReabertura& r) {
    Executa(*sdsAbrePecaOS,
            QStringLiteral("update OFI_PECA_OS set VAL_DESCONTO = VAL_DESCONTO - coalesce(VAL_DESCONTO_FRANQUIA, 0), "
                           "VAL_DESCONTO_FRANQUIA = 0, VAL_IPI = 0, PER_IPI = 0, VAL_FRETE = 0, VAL_SEGURO = 0, "
                           "VAL_EMBALAGEM = 0, VAL_ENCARGOS_FINANCEIROS = 0") +
                r.DaLista(QStringLiteral("CONTATO"), r.contatos) + r.Filtros(),
            r.params);
}

// Moves warranty requests back one status, for the brands handled here: FIAT from 2 to 1, HAR and
// HAD from 8 to 7, RENA from 4 to 3. The old status is part of each condition, so a request in any
// other status stays as it is.
void TdmOficinaServer::ReabreGarantia(TReabertura& r) {
    // The warranty item must still be a part of the order under a service type of the order type.
    const QString pecaDoTipo = QStringLiteral(
        "exists (select 1 from OFI_PECA_OS P, OFI_TIPO_SERVICO T where P.EMPRESA = I.EMPRESA and P.REVENDA = "
        "I.REVENDA and P.NRO_OS = :NRO_OS and P.ITEM_ESTOQUE = I.ITEM_ESTOQUE and T.EMPRESA = P.EMPRESA and "
        "T.REVENDA = P.REVENDA and T.TIPO_SERVICO = P.TIPO_SERVICO and T.TIPO_SERVICO_OS = :TIPO_OS)");
    if (r.marca == QLatin1String("FIAT")) {
        Executa(*sdsAux,
                QStringLiteral("update FIA_SG_SOLICITACAO set STATUS = 1 where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and NRO_OS = :NRO_OS and STATUS = 2 and LANCAMENTO in (select "
                               "I.LANCAMENTO from FIA_SG_ITEM I where I.EMPRESA = :EMPRESA and I.REVENDA = :REVENDA "
                               "and I.NRO_OS = :NRO_OS and ") +
                    pecaDoTipo + QLatin1Char(')'),
                r.params);
    } else if (r.marca == QLatin1String("HAR") || r.marca == QLatin1String("HAD")) {
        Executa(*sdsAux,
                QStringLiteral("update HAD_SG_SOLICITACAO set STATUS = 7 where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and NRO_OS = :NRO_OS and STATUS = 8"),
                r.params);
    } else if (r.marca == QLatin1String("RENA")) {
        Executa(*sdsAux,
                QStringLiteral("update REN_SG_SOLICITACAO set STATUS = 3 where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and NUMERO_DOCUMENTO = :NRO_OS and TIPO_DOCUMENTO = 'OS' and CONT_DOCUMENTO "
                               "= 0 and STATUS = 4 and LANCAMENTO in (select I.LANCAMENTO from REN_SG_ITEM I where "
                               "I.EMPRESA = :EMPRESA and I.REVENDA = :REVENDA and I.NUMERO_DOCUMENTO = :NRO_OS and "
                               "I.TIPO_DOCUMENTO = 'OS' and I.CONT_DOCUMENTO = 0 and ") +
                    pecaDoTipo + QLatin1Char(')'),
                r.params);
    }
}

// Adds up the reopened parts per stock item, so an item on two lines of 2 and 3 comes back once
// with 5. The result is copied into a list and closed, which frees the dataset before the caller
// starts its updates.
QList<QPair<qint64, double>> TdmOficinaServer::PecasPorItem(TReabertura& r, bool semRecall) {
    // With semRecall a part counts only if its request exists and is not flagged as recall; a null
    // flag reads as N. A part without a matching request is left out too.
    const QString recall = semRecall ? QStringLiteral(
                                           " and exists (select 1 from OFI_SOLICITACAO S where S.EMPRESA = OPO.EMPRESA "
                                           "and S.REVENDA = OPO.REVENDA and S.CONTATO = OPO.CONTATO and "
                                           "S.NRO_SOLICITACAO = OPO.NRO_SOLICITACAO and coalesce(S.GAR_RECALL_FCA, "
                                           "'N') = 'N')")
                                     : QString();
    TSQLDataSet& pecas = Abre(
        *sdsAuxReabreOS,
        QStringLiteral("select OPO.ITEM_ESTOQUE, sum(OPO.QUANTIDADE) from OFI_PECA_OS OPO where OPO.EMPRESA = "
                       ":EMPRESA and OPO.REVENDA = :REVENDA and OPO.NRO_OS in (") +
            r.ListaOS() +
            QStringLiteral(") and OPO.SITUACAO = 'R' and OPO.TIPO_LANCAMENTO in (1, 2)") +
            r.Filtros(QStringLiteral("OPO.")) + recall +
            QStringLiteral(" group by OPO.ITEM_ESTOQUE order by OPO.ITEM_ESTOQUE"),
        r.params);
    QList<QPair<qint64, double>> itens;
    for (pecas.First(); !pecas.Eof(); pecas.Next()) {
        itens.append({pecas.Fields(0).AsLargeInt(), pecas.Fields(1).AsFloat()});
    }
    pecas.Close();
    return itens;
}

void TdmOficinaServer::RealocaPecas(TReabertura& r) {
    for (const auto& [item, quantidade] : PecasPorItem(r, true)) {
        TParams alocado(r.params);
        alocado.CreateParam(ftLargeint, QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(item);
        alocado.CreateParam(ftFloat, QStringLiteral("QUANTIDADE")).SetAsFloat(quantidade);
        // Adds to the current quantity instead of setting it, so this step must run just once per
        // reopening. An item with no row for the dealership is not created.
        Executa(*sdsGravaItemAlocado,
                QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = QTD_ALOCADA + :QUANTIDADE where EMPRESA = "
                               ":EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM_ESTOQUE"),
                alocado);
    }
}

// Each service group keeps its own state and closing columns; only the group of the cancelled type
// is set back to 1, and the others stay closed if they were.
void TdmOficinaServer::ReabreOrdens(TReabertura& r) {
    QString grupo;
    const QChar letra = r.Letra();
    if (letra == QLatin1Char('I')) {
        grupo = QStringLiteral(", SERVICO_INTERNO = 1, DTA_FIM_INTERNO = null, USU_FECHAMENTO_INT = null, "
                               "DTA_FECHAMENTO_INT = null");
    } else if (letra == QLatin1Char('E')) {
        grupo = QStringLiteral(", SERVICO_EXTERNO = 1, DTA_FIM_EXTERNO = null, USU_FECHAMENTO_EXT = null, "
                               "DTA_FECHAMENTO_EXT = null, PER_RENTABILIDADE_PECAS = null");
    } else if (letra == QLatin1Char('G')) {
        grupo = QStringLiteral(", SERVICO_GARANTIA = 1, DTA_FIM_GARANTIA = null, USU_FECHAMENTO_GAR = null, "
                               "DTA_FECHAMENTO_GAR = null");
    } else if (letra == QLatin1Char('R')) {
        grupo = QStringLiteral(", SERVICO_REVISAO = 1, DTA_FIM_REVISAO = null, USU_FECHAMENTO_REV = null, "
                               "DTA_FECHAMENTO_REV = null");
    }
    // Compares the whole type, not its letter, so a longer type beginning with F does not reset
    // the franchise columns.
    if (r.tipo == QLatin1String("F")) {
        grupo += QStringLiteral(", SITUACAO_FRANQUIA = 1, DTA_FIM_FRANQUIA = null, USU_FECHAMENTO_FRANQUIA = null, "
                                "DTA_FECHAMENTO_FRANQUIA = null");
    }
    if (r.marca == QLatin1String("SCA") && letra == QLatin1Char('C')) {
        grupo += QStringLiteral(", SERVICO_PMS_SCANIA = 1, DTA_FIM_PMS_SCANIA = null, USU_FECHAMENTO_PMS_SCANIA = "
                                "null, DTA_FECHAMENTO_PMS_SCANIA = null");
    }
    // Cuts the link to the invoicing contact, so a later lookup by that column no longer finds
    // these orders.
    if (r.marca == QLatin1String("PEUG") || r.marca == QLatin1String("CITR")) {
        grupo += QStringLiteral(", CONTATO_NFREVISAO_HONDA = null");
    }
    // The order as a whole becomes open whichever group was reopened. For SCA,
    // AcertaSolicitacoesScania works out the situation again afterwards.
    Executa(*sdsAbreOS,
            QStringLiteral("update OFI_ORDEM_SERVICO set SITUACAO_OS = 1, DTA_ENCERRAMENTO = null, "
                           "DTA_HORA_ENCERRAMENTO = null, CUPOM_REVISAO_HONDA = null, DTA_NF_REVISAO_HONDA = null") +
                grupo + r.DaLista(QStringLiteral("NRO_OS"), r.ordens),
            r.params);
    // Budgets and requests in situation 8 are left alone. Requests are also limited to the
    // reopened type, budgets are not.
    Executa(*sdsGravaOrcamento,
            QStringLiteral("update OFI_ORCAMENTO set SITUACAO = 1") + r.DaLista(QStringLiteral("CONTATO"), r.contatos) +
                QStringLiteral(" and SITUACAO <> 8"),
            r.params);
    Executa(*sdsGravaSolicitacao,
            QStringLiteral("update OFI_SOLICITACAO set SITUACAO = 6") +
                r.DaLista(QStringLiteral("CONTATO"), r.contatos) + QStringLiteral(" and SITUACAO <> 8") + r.Filtros(),
            r.params);
    // The fiscal coupon data is cleared on all requests of the contacts, with no filter by type or
    // situation.
    Executa(*sdsGravaSolicitacao,
            QStringLiteral("update OFI_SOLICITACAO set CONTADOR_CUPOM_FISCAL = null, NUMERO_COO = null") +
                r.DaLista(QStringLiteral("CONTATO"), r.contatos),
            r.params);
}

void TdmOficinaServer::ReabreAtendimento(TReabertura& r) {
    // Covers every listed contact, including those whose orders were billed on this contact's
    // invoice.
    Executa(*sdsGravaAtendimento,
            QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 1") + r.DaLista(QStringLiteral("CONTATO"), r.contatos),
            r.params);
}

void TdmOficinaServer::ReabreContato(TReabertura& r) {
    // Numbers run per contact: the highest used plus one, or 1 when the contact has none yet.
    TSQLDataSet& proxima = Abre(*sdsConsultaLoc1,
                                QStringLiteral("select coalesce(max(PROVIDENCIA), 0) + 1 from CAC_PROVIDENCIA where "
                                               "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                r.params);
    TParams providencia(r.params);
    providencia.CreateParam(ftInteger, QStringLiteral("PROVIDENCIA")).SetAsInteger(proxima.Fields(0).AsInteger());
    proxima.Close();
    TSQLDataSet& contato = Abre(*sdsConsultaLoc1,
                                QStringLiteral("select USUARIO_ABRIU, FORMA_CONTATO from CAC_CONTATO where EMPRESA = "
                                               ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                r.params);
    // Both parameters start without a value and are filled only when the contact has one, so a
    // missing user or contact form does not stop the insert.
    TParam& abriu = providencia.CreateParam(ftInteger, QStringLiteral("USUARIO_ABRIU"));
    TParam& forma = providencia.CreateParam(ftInteger, QStringLiteral("FORMA_CONTATO"));
    if (!contato.IsEmpty()) {
        if (!contato.Fields(0).IsNull()) {
            abriu.SetAsInteger(contato.Fields(0).AsInteger());
        }
        if (!contato.Fields(1).IsNull()) {
            forma.SetAsInteger(contato.Fields(1).AsInteger());
        }
    }
    contato.Close();
    // All listed contacts are reopened, while the note about the cancellation is added only to the
    // contact the call was made for.
    Executa(*sdsGravaContato,
            QStringLiteral("update CAC_CONTATO set SITUACAO = 'A'") + r.DaLista(QStringLiteral("CONTATO"), r.contatos),
            r.params);
    Executa(*sdsGravaProvidencia,
            QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, "
                           "FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, "
                           "ATIVO_PASSIVO, USUARIO_ENCAMINHADO) values (:EMPRESA, :REVENDA, :CONTATO, :PROVIDENCIA, "
                           ":USUARIO, :FORMA_CONTATO, 'C', 'R', :DTA_PROCESSAMENTO, 'CANCELAMENTO DE NF', 'P', "
                           ":USUARIO_ABRIU)"),
            providencia);
}

void TdmOficinaServer::ExcluiMovimentoFicha(TReabertura& r) {
    // For VW, movements whose transaction type is an outgoing one with valuation G and free
    // discount are kept; other brands have no such exception.
    const QString semDescontoLivre =
        r.marca == QLatin1String("VW")
            ? QStringLiteral(" and C.TIPO_TRANSACAO not in (select TIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO "
                             "= 'S' and VALORIZACAO = 'G' and UTILIZA_DESCLIVRE = 'S')")
            : QString();
    // A movement is deleted only if its invoice header exists, belongs to one of the listed
    // contacts and carries the exact order type. A movement without a header stays.
    Executa(*sdsGravaFichaMov,
            QStringLiteral("delete from OFI_FICHA_MOVIMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                           "exists (select 1 from FAT_MOVIMENTO_CAPA C where C.EMPRESA = OFI_FICHA_MOVIMENTO.EMPRESA "
                           "and C.REVENDA = OFI_FICHA_MOVIMENTO.REVENDA and C.NUMERO_NOTA_FISCAL = "
                           "OFI_FICHA_MOVIMENTO.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = "
                           "OFI_FICHA_MOVIMENTO.SERIE_NOTA_FISCAL and C.TIPO_TRANSACAO = "
                           "OFI_FICHA_MOVIMENTO.TIPO_TRANSACAO and C.CONTADOR = OFI_FICHA_MOVIMENTO.CONTADOR and "
                           "C.CONTATO in (") +
                r.ListaContatos() + QStringLiteral(") and C.TIPO_OS = :TIPO_OS") + semDescontoLivre +
                QLatin1Char(')'),
            r.params);
}

// Depends on the order type and the CONTROLE_REVISOES parameter, not on the brand. Without a
// parameter row, or without an attendance to supply the chassis, nothing is deleted.
void TdmOficinaServer::ExcluiRevisaoVW(TReabertura& r) {
    if (r.Letra() != QLatin1Char('R')) {
        return;
    }
    TSQLDataSet& controle = Abre(*sdsConsultaLoc1,
                                 QStringLiteral("select CONTROLE_REVISOES from OFI_PARAMETRO where EMPRESA = :EMPRESA "
                                                "and REVENDA = :REVENDA"),
                                 r.params);
    const bool controla = !controle.IsEmpty() && controle.Fields(0).AsString() == QLatin1String("S");
    controle.Close();
    if (!controla) {
        return;
    }
    TSQLDataSet& atendimento = Abre(*sdsConsultaLoc1,
                                    QStringLiteral("select CHASSI from OFI_ATENDIMENTO where EMPRESA = :EMPRESA and "
                                                   "REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                    r.params);
    if (atendimento.IsEmpty()) {
        atendimento.Close();
        return;
    }
    TParams revisao(r.params);
    revisao.CreateParam(ftString, QStringLiteral("CHASSI")).SetAsString(atendimento.Fields(0).AsString());
    atendimento.Close();
    Executa(*sdsAux2,
            QStringLiteral("delete from OFI_VW_OS where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NRO_OS = "
                           ":NRO_OS and CHASSI = :CHASSI"),
            revisao);
}

// Finds the active entry note registered for the taken-apart vehicle and deletes it with its
// payment and registry rows. The dealership comes from the note, which may have been issued by
// another one. No note found means there is nothing to remove, so it returns true.
bool TdmOficinaServer::ExcluiNotaDesagregacao(TSQLConnection*, int Empresa, const QString& Veiculo, int NroOS,
                                              int) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    chave.CreateParam(ftString, QStringLiteral("VEICULO")).SetAsString(Veiculo);
    chave.CreateParam(ftInteger, QStringLiteral("NRO_OS")).SetAsInteger(NroOS);
    TSQLDataSet& nota = Abre(
        *sdsAux,
        QStringLiteral("select C.REVENDA, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTATO, "
                       "C.FATOPERACAO, P.CONDICAO_NF_DESAGREGA from VEI_VEICULO_REGISTRO_PECAS R, FAT_MOVIMENTO_CAPA "
                       "C, OFI_PARAMETRO P where R.EMPRESA = :EMPRESA and R.VEICULO = :VEICULO and R.TIPO = 'D' and "
                       "R.NRO_OS_SERVICO = :NRO_OS and C.EMPRESA = R.EMPRESA and C.REVENDA = R.REVENDA_NF_ENTRADA "
                       "and C.CONTATO = R.CONTATO_NF_ENTRADA and C.STATUS = 'A' and P.EMPRESA = C.EMPRESA and "
                       "P.REVENDA = C.REVENDA"),
        chave);
    if (nota.IsEmpty()) {
        nota.Close();
        return true;
    }
    TParams linha(chave);
    const char* const colunas[] = {"REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO",
                                   "CONTATO", "FATOPERACAO", "CONDICAO_NF_DESAGREGA"};
    // The select list, this name list and the indexes must stay in the same order. Positions 2 and
    // 3, the series and the transaction type, are texts and the rest are numbers; a null column
    // leaves its parameter without a value.
    for (int i = 0; i < 7; ++i) {
        TParam& valor = linha.CreateParam(i == 2 || i == 3 ? ftString : ftLargeint, QLatin1String(colunas[i]));
        if (!nota.Fields(i).IsNull()) {
            if (i == 2 || i == 3) {
                valor.SetAsString(nota.Fields(i).AsString());
            } else {
                valor.SetAsInteger(nota.Fields(i).AsLargeInt());
            }
        }
    }
    nota.Close();
    const QString documento = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL and "
        "SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL and TIPO_TRANSACAO = :TIPO_TRANSACAO and CONTADOR = 0");
    // Items go before the header they belong to, and the registry row goes last. The values were
    // read beforehand, so no command needs rows that an earlier one removed.
    const QString comandos[] = {
        QStringLiteral("delete from OFI_FORMA_PAGAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = "
                       ":CONTATO and CONTADOR = 0 and CONDICAO = :CONDICAO_NF_DESAGREGA"),
        QStringLiteral("delete from FAT_OPERACAO_CONDICAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "OPERACAO = :FATOPERACAO and CONDICAO = :CONDICAO_NF_DESAGREGA and CONTADOR = 0"),
        QStringLiteral("delete from FAT_MOVIMENTO_ITEM") + documento,
        QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + documento,
        QStringLiteral("delete from VEI_VEICULO_REGISTRO_PECAS where EMPRESA = :EMPRESA and VEICULO = :VEICULO and "
                       "NRO_OS_SERVICO = :NRO_OS and TIPO = 'D'"),
    };
    bool feito = true;
    // A failed command is logged and the remaining ones are still tried. A single failure makes
    // the result false, and the caller then stops without confirming.
    for (const QString& comando : comandos) {
        try {
            Executa(*sdsAux2, comando, linha);
        } catch (const std::exception& e) {
            qWarning().noquote() << "ExcluiNotaDesagregacao:" << e.what();
            feito = false;
        }
    }
    return feito;
}

// A single order of the list that is still closed, by situation or by a remaining closing date, is
// enough. For SCA, situation 8 counts as closed along with 9.
bool TdmOficinaServer::OSAindaFechada(TReabertura& r) {
    const QString fechadas = r.marca == QLatin1String("SCA") ? QStringLiteral("(9, 8)") : QStringLiteral("(9)");
    TSQLDataSet& ordens = Abre(*sdsConsultaLoc1,
                               QStringLiteral("select count(*) from OFI_ORDEM_SERVICO") +
                                   r.DaLista(QStringLiteral("NRO_OS"), r.ordens) +
                                   QStringLiteral(" and (SITUACAO_OS in ") + fechadas +
                                   QStringLiteral(" or DTA_ENCERRAMENTO is not null)"),
                               r.params);
    const bool fechada = ordens.Fields(0).AsInteger() > 0;
    ordens.Close();
    return fechada;
}

void TdmOficinaServer::AcertaSolicitacoesScania(TReabertura& r) {
    const bool porSolicitacao = dmGeral != nullptr && dmGeral->EncerrarOSPorSolicitacaoScania();
    if (r.Letra() == QLatin1Char('C')) {
        bool ok = false;
        // Takes the number after the letter, so "C123" gives 123; when the rest is not a number
        // the parameter stays without a value.
        const qint64 numero = r.tipo.mid(1).toLongLong(&ok);
        TParams solicitacao(r.params);
        TParam& valor = solicitacao.CreateParam(ftLargeint, QStringLiteral("NRO_SOLICITACAO"));
        if (ok) {
            valor.SetAsInteger(numero);
        }
        Executa(*sdsGravaSolicitacao,
                QStringLiteral("update OFI_SOLICITACAO set PEND_FRENTE_CAIXA = 'S'") +
                    (porSolicitacao ? QStringLiteral(", SITUACAO_NF = 'P'") : QString()) +
                    QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                                   "NRO_SOLICITACAO = :NRO_SOLICITACAO and SITUACAO < 8 and TIPO_SERVICO_OS = 'C'"),
                solicitacao);
    } else if (porSolicitacao) {
        Executa(*sdsGravaSolicitacao,
                QStringLiteral("update OFI_SOLICITACAO set SITUACAO_NF = 'A' where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and CONTATO = :CONTATO and SITUACAO < 8 and TIPO_SERVICO_OS = :TIPO_OS_LETRA") +
                    QString(r.filtroSolicitacao).remove(QStringLiteral("{ALIAS_SUBSTITUIR}")),
                r.params);
    }
    TSQLDataSet& situacao = Abre(
        *sdsConsultaLoc1,
        QStringLiteral("select count(*) from OFI_ORDEM_SERVICO") + r.DaLista(QStringLiteral("NRO_OS"), r.ordens) +
            QStringLiteral(" and SERVICO_INTERNO in (0, 9) and SERVICO_EXTERNO in (0, 9) and SERVICO_GARANTIA in (0, "
                           "9) and SERVICO_REVISAO in (0, 9) and coalesce(SERVICO_PMS_SCANIA, 0) < 9"),
        r.params);
    // Gives 8 when some listed order has its four ordinary groups at 0 or 9 and its PMS group
    // below 9, that is, only PMS work is left. Reopening type C with the rest closed gives 8;
    // after reopening type E that order has SERVICO_EXTERNO at 1 and fails the test, so alone it
    // gives 1.
    const int os = situacao.Fields(0).AsInteger() > 0 ? 8 : 1;
    situacao.Close();
    TSQLDataSet& pms = Abre(*sdsConsultaLoc1,
                            QStringLiteral("select count(*) from OFI_SOLICITACAO where EMPRESA = :EMPRESA and REVENDA = "
                                           ":REVENDA and CONTATO = :CONTATO and SITUACAO < 8 and TIPO_SERVICO_OS = 'C' "
                                           "and coalesce(PEND_FRENTE_CAIXA, 'N') = 'S'"),
                            r.params);
    TParams estado(r.params);
    estado.CreateParam(ftInteger, QStringLiteral("SITUACAO_OS")).SetAsInteger(os);
    // PMS becomes 7 while a C request still waits at the cashier, and 1 otherwise. The query has
    // to follow the update above, which is what marks the request as waiting.
    estado.CreateParam(ftInteger, QStringLiteral("PMS")).SetAsInteger(pms.Fields(0).AsInteger() > 0 ? 7 : 1);
    pms.Close();
    Executa(*sdsAbreOS,
            QStringLiteral("update OFI_ORDEM_SERVICO set SITUACAO_OS = :SITUACAO_OS, SERVICO_PMS_SCANIA = :PMS where "
                           "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
            estado);
}

void TdmOficinaServer::FechaPosVenda(TReabertura& r, const QString& BancoDados) {
    // Raised inside the caller's try, so a missing module makes the whole reopening return false.
    if (dmGeralServer == nullptr) {
        throw Exception(QStringLiteral("O módulo geral não está criado."));
    }
    const int empresa = r.params.ParamByName(QStringLiteral("EMPRESA")).AsInteger();
    const int revenda = r.params.ParamByName(QStringLiteral("REVENDA")).AsInteger();
    // Orders billed on another contact's revision invoice close each contact's survey.
    const bool cadaContato = (r.marca == QLatin1String("CITR") || r.marca == QLatin1String("PEUG")) &&
                             r.contatos.size() > 1;
    const QList<qint64> contatos =
        cadaContato ? r.contatos
                    : QList<qint64>{r.params.ParamByName(QStringLiteral("CONTATO")).AsLargeInt()};
    for (qint64 contato : contatos) {
        dmGeralServer->FechaContatoPosVenda(r.conexao, empresa, revenda, contato, BancoDados, -1);
    }
}

void TdmOficinaServer::ClassificaClienteOS(TReabertura& r, const QString& BancoDados,
                                           const QString& DataProcessamento) {
    // Holds a temporary module only when the shared one does not exist, and frees it on return.
    // The shared module is only borrowed and must not be deleted here.
    std::unique_ptr<TdmFuncoesGeraisServer> proprio;
    TdmFuncoesGeraisServer* funcoes = dmFuncoesGeraisServer;
    if (funcoes == nullptr) {
        proprio = std::make_unique<TdmFuncoesGeraisServer>();
        funcoes = proprio.get();
    }
    funcoes->ClassificaCliente(r.conexao, r.params.ParamByName(QStringLiteral("EMPRESA")).AsInteger(),
                               r.params.ParamByName(QStringLiteral("REVENDA")).AsInteger(),
                               static_cast<int>(r.cliente), BancoDados, DataProcessamento, 0);
}

void TdmOficinaServer::AcertaEstoquePecas(TReabertura& r, bool AProcessaEstoqueTerceiros) {
    // Recall parts are included here, although RealocaPecas leaves them out: the stock correction
    // covers every reopened item.
    const QList<QPair<qint64, double>> itens = PecasPorItem(r, false);
    // Tested before the module check, so an order without parts can be reopened even when the
    // parts module was not created.
    if (itens.isEmpty()) {
        return;
    }
    if (dmPecaServer == nullptr) {
        throw Exception(QStringLiteral("O módulo de peças não está criado."));
    }
    const QString data = DateTimeToStr(r.params.ParamByName(QStringLiteral("DTA_PROCESSAMENTO")).AsDateTime());
    // Called once per distinct item and without the summed quantity; the list serves only to tell
    // which items to correct.
    for (const auto& item : itens) {
        dmPecaServer->AcertaEstoque(Aplicacao->Empresa, Aplicacao->Revenda, static_cast<int>(item.first), data,
                                    AProcessaEstoqueTerceiros);
    }
}
