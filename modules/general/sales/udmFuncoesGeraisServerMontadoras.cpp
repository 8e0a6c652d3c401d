// Automaker exchanges of the general-functions server module: the intervals of the scheduled
// exchanges, the contacts the lead program must receive, and whether a returned invoice reopens
// the workshop order it billed.

#include "core/context/uAplicacao.h"
#include "platform/datetime/DateTime.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeralServer.h"

namespace {

// An interval column of the session branch's parameters; 0 without a row.
int Frequencia(const QString& tabela, const QString& coluna) {
    // Table and column names are joined into the text because SQL parameters can carry values but
    // not identifiers; callers must therefore pass fixed names, not user input. A null column also
    // reads as 0, so a caller cannot tell it from a stored 0.
    return PrimeiroValorSQL(QStringLiteral("select ") + coluna + QStringLiteral(" from ") + tabela +
                                QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL().Sessao().Params)
        .toInt();
}

// The service flag of the order type named by the first of its letters found, in this order.
QString ColunaTipoOS(const QString& tipoOS) {
    // The table's order decides, not the order of the letters in the text: both "GR" and "RG" give
    // SERVICO_GARANTIA, because G is tried before R.
    const std::pair<char, const char*> tipos[] = {
        {'E', "SERVICO_EXTERNO"}, {'G', "SERVICO_GARANTIA"}, {'R', "SERVICO_REVISAO"}, {'I', "SERVICO_INTERNO"}};
    for (const auto& [letra, coluna] : tipos) {
        if (tipoOS.contains(QLatin1Char(letra))) {
            return QString::fromLatin1(coluna);
        }
    }
    // C counts for brand code SCA alone, and only after the four letters above have failed, so
    // "CI" still gives SERVICO_INTERNO.
    if (Aplicacao->Marca() == QLatin1String("SCA") && tipoOS.contains(QLatin1Char('C'))) {
        return QStringLiteral("SERVICO_PMS_SCANIA");
    }
    // An empty name tells DeveReabrirOS to look up the order without a service flag condition.
    return QString();
}

// Shared tail of two selects in DeveReabrirOS. It opens with a space and ends inside the where
// clause, so a column list can go in front and further "and" conditions behind. The inner join
// leaves out invoices that have no service line.
const QString kServicosDoContato = QStringLiteral(
    " from FAT_MOVIMENTO_SERVICO FMS inner join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMS.EMPRESA"
    " and FMC.REVENDA = FMS.REVENDA and FMC.NUMERO_NOTA_FISCAL = FMS.NUMERO_NOTA_FISCAL"
    " and FMC.SERIE_NOTA_FISCAL = FMS.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMS.TIPO_TRANSACAO"
    " and FMC.CONTADOR = FMS.CONTADOR"
    " where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and FMC.CONTATO = :CONTATO"
    " and FMC.TIPO_OS = :TIPO_OS");

}  // namespace

// Answers for the session's branch whatever company and branch are passed in, since Frequencia
// binds the session's values. The other interval methods below work the same way and differ in
// table and column.
int TdmFuncoesGeraisServer::BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda) {
    Q_UNUSED(pEmpresa);
    Q_UNUSED(pRevenda);
    return Frequencia(QStringLiteral("FOR_PARAMETRO"), QStringLiteral("FREQUENCIA_LEADS"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda) {
    Q_UNUSED(pEmpresa);
    Q_UNUSED(pRevenda);
    return Frequencia(QStringLiteral("FOR_PARAMETRO"), QStringLiteral("FREQUENCIA_SEIS"));
}

// The brand picks the table: TROL reads TRO_PARAMETRO and other brands read FOR_PARAMETRO, with
// the same column name in both.
int TdmFuncoesGeraisServer::BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda) {
    Q_UNUSED(pEmpresa);
    Q_UNUSED(pRevenda);
    return Frequencia(Aplicacao->Marca() == QLatin1String("TROL") ? QStringLiteral("TRO_PARAMETRO")
                                                                   : QStringLiteral("FOR_PARAMETRO"),
                      QStringLiteral("FREQUENCIA_AGENDA"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda) {
    Q_UNUSED(pEmpresa);
    Q_UNUSED(pRevenda);
    return Frequencia(QStringLiteral("FIN_PARAMETRO"), QStringLiteral("FREQUENCIA_AGENDA"));
}

// A type other than 0 reads FREQUENCIA_ENV, and 0 reads FREQUENCIA_IMP.
int TdmFuncoesGeraisServer::BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda) {
    Q_UNUSED(iPfEmpresa);
    Q_UNUSED(iPfRevenda);
    return Frequencia(QStringLiteral("CUM_PARAMETRO"),
                      iPfTipo != 0 ? QStringLiteral("FREQUENCIA_ENV") : QStringLiteral("FREQUENCIA_IMP"));
}

namespace {

// The event the lead program must receive for a contact row; empty when none.
QString EventoFord(const QVariantList& linha) {
    // Positions follow the select list of PesquisaContatosFordFacil: 1 origin, 2 description, 3
    // interest, 4 proposal, 5 proposal situation. A change to that list must be carried over here.
    const bool temProposta = !linha.at(4).isNull();
    const QString situacao = linha.at(5).toString();
    // A proposal settles the answer alone: with situation "1" the result is empty even if the
    // contact also has an interest. The tests below apply just to contacts without a proposal.
    if (temProposta) {
        if (situacao == QLatin1String("2") || situacao == QLatin1String("5")) {
            return QStringLiteral("AP");
        }
        if (situacao == QLatin1String("7") || situacao == QLatin1String("9")) {
            return QStringLiteral("NF");
        }
        return situacao == QLatin1String("8") ? QStringLiteral("CA") : QString();
    }
    if (!linha.at(3).isNull()) {
        return QStringLiteral("FL");
    }
    if (linha.at(2).toString() == QLatin1String("RECEBIMENTO VEICULO")) {
        return QStringLiteral("RB");
    }
    // Last resort for a contact with neither proposal nor interest: origin E sends nothing, other
    // origins send FL.
    return linha.at(1).toString() != QLatin1String("E") ? QStringLiteral("FL") : QString();
}

}  // namespace

// Queues contacts in FOR_FORD_FACIL: it selects recent ones, lets EventoFord name the event, and
// inserts those whose contact and PROVIDENCIA are not there yet. Repeated runs over the same days
// therefore add no second row for the same pair.
void TdmFuncoesGeraisServer::PesquisaContatosFordFacil() {
    TValoresSQL valores;
    // DateOf drops the time, so a processing date of the 10th at 15:00 starts the search at
    // midnight on the 9th.
    valores.Sessao().Data(QStringLiteral("DESDE"), DateOf(Aplicacao->DataProcessamento) - 1);
    // The left joins keep contacts without interest, proposal or PROVIDENCIA, and repeat a contact
    // for each combination found. An old contact still qualifies through a recent PROVIDENCIA.
    const QList<QVariantList> linhas = LinhasSQL(
        QStringLiteral(
            "select CC.CONTATO, CC.ORIGEM, CC.DES_CONTATO, CI.INTERESSE, VP.PROPOSTA, VP.SITUACAO, VP.VEICULO, "
            "VP.PEDIDO_FORD, PR.PROVIDENCIA from CAC_CONTATO CC"
            " inner join GER_DEPARTAMENTO GD on GD.EMPRESA = CC.EMPRESA and GD.REVENDA = CC.REVENDA and"
            " GD.DEPARTAMENTO = CC.DEPARTAMENTO and GD.IDENTIFICACAO = 'V'"
            " left join CAC_INTERESSE CI on CI.EMPRESA = CC.EMPRESA and CI.REVENDA = CC.REVENDA and CI.CONTATO = "
            "CC.CONTATO"
            " left join VEI_PROPOSTA VP on VP.EMPRESA = CC.EMPRESA and VP.CONTATO = CC.CONTATO"
            " left join CAC_PROVIDENCIA PR on PR.EMPRESA = CC.EMPRESA and PR.REVENDA = CC.REVENDA and PR.CONTATO = "
            "CC.CONTATO"
            " where CC.EMPRESA = :EMPRESA and CC.REVENDA = :REVENDA and (CC.DTA_CONTATO >= :DESDE or exists (select 1 "
            "from CAC_PROVIDENCIA P2 where P2.EMPRESA = CC.EMPRESA and P2.REVENDA = CC.REVENDA and P2.CONTATO = "
            "CC.CONTATO and P2.DTA_PROVIDENCIA >= :DESDE)) order by CC.CONTATO, PR.PROVIDENCIA"),
        valores.Params);
    for (const QVariantList& linha : linhas) {
        const QString evento = EventoFord(linha);
        // CA and NF need a filled PEDIDO_FORD; AP, FL and RB go out without one.
        if (evento.isEmpty() ||
            ((evento == QLatin1String("CA") || evento == QLatin1String("NF")) && linha.at(7).toString().isEmpty())) {
            continue;
        }
        TValoresSQL chave;
        // A contact without a PROVIDENCIA has null in column 8, which toLongLong turns into 0, so
        // its key is the contact number with 0.
        chave.Sessao()
            .Inteiro(QStringLiteral("CONTATO"), linha.at(0).toLongLong())
            .Inteiro(QStringLiteral("PROVIDENCIA"), linha.at(8).toLongLong());
        if (PrimeiroValorSQL(QStringLiteral("select 1 from FOR_FORD_FACIL where EMPRESA = :EMPRESA and REVENDA = "
                                            ":REVENDA and CONTATO = :CONTATO and PROVIDENCIA = :PROVIDENCIA"),
                             chave.Params)
                .isValid()) {
            continue;
        }
        // Keeps an absent interest or proposal as null in the table, as a plain conversion would
        // store 0. It adds to the same parameters as the key, which the insert then reuses.
        const auto inteiroOuNulo = [&chave](const char* nome, const QVariant& valor) {
            valor.isNull() ? chave.Nulo(QString::fromLatin1(nome), ftInteger)
                           : chave.Inteiro(QString::fromLatin1(nome), valor.toLongLong());
        };
        inteiroOuNulo("INTERESSE", linha.at(3));
        inteiroOuNulo("PROPOSTA", linha.at(4));
        chave.Texto(QStringLiteral("VEICULO"), linha.at(6).toString()).Texto(QStringLiteral("TIPO"), evento);
        ExecutaSQL(QStringLiteral("insert into FOR_FORD_FACIL (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, INTERESSE, "
                                  "PROPOSTA, VEICULO, TIPO_REMESSA, SITUACAO) values (:EMPRESA, :REVENDA, :CONTATO, "
                                  ":PROVIDENCIA, :INTERESSE, :PROPOSTA, :VEICULO, :TIPO, 0)"),
                   chave.Params);
    }
}

// Tells whether the order billed by the given invoice should reopen, with the details in the
// reference arguments. They are cleared first, so a false result leaves them empty or 0.
bool TdmFuncoesGeraisServer::DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS,
                                           qint64& iPfContatoOS, QString& sPfSolicitacoesOs) {
    sPfTipoOS.clear();
    sPfTipoNFOS.clear();
    iPfContatoOS = 0;
    sPfSolicitacoesOs.clear();
    const bool porSolicitacao = dmGeralServer && dmGeralServer->EncerrarOSPorSolicitacaoScania();
    TValoresSQL valores;
    valores.Sessao().Inteiro(QStringLiteral("FATOPERACAO"), iPfFatOperacaoOri);
    const QVariantList nota = PrimeiraLinhaSQL(
        QStringLiteral("select CONTATO, TIPO_OS, TIPO_NF_OS, SOLICITACOES_OS from FAT_MOVIMENTO_CAPA where EMPRESA = "
                       ":EMPRESA and REVENDA = :REVENDA and FATOPERACAO = :FATOPERACAO and STATUS = 'F'"),
        valores.Params);
    if (nota.isEmpty()) {
        return false;
    }
    const QString tipoOS = nota.at(1).toString();
    if (tipoOS.isEmpty()) {
        return false;
    }
    // Extends the parameters already holding the session's branch, so the three queries that
    // follow share one set.
    valores.Inteiro(QStringLiteral("CONTATO"), nota.at(0).toLongLong()).Texto(QStringLiteral("TIPO_OS"), tipoOS);
    const QString coluna = ColunaTipoOS(tipoOS);
    // With a flag column the order must have that service at 9; without one, the contact's order
    // is enough.
    const QList<QVariantList> ordens = LinhasSQL(
        QStringLiteral("select CONTATO from OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "CONTATO = :CONTATO") +
            (coluna.isEmpty() ? QString() : QStringLiteral(" and ") + coluna + QStringLiteral(" = 9")),
        valores.Params);
    if (ordens.isEmpty()) {
        return false;
    }
    const QString solicitacoes = porSolicitacao ? nota.at(3).toString() : QString();
    // No invoice with services for this contact and type means the order reopens at once. Type,
    // invoice type and contact stay cleared on this path, so a caller must allow for true with a
    // contact of 0.
    if (!PrimeiroValorSQL(QStringLiteral("select 1") + kServicosDoContato, valores.Params).isValid()) {
        sPfSolicitacoesOs = solicitacoes;
        return true;
    }
    // The newest date is taken over all invoices of the contact and type, even those without
    // service lines. If the newest one has none, the join finds no row and the order is not
    // reopened.
    const QVariantList ultima = PrimeiraLinhaSQL(
        QStringLiteral("select FMC.STATUS, FMC.TIPO_OS, FMC.TIPO_NF_OS") + kServicosDoContato +
            QStringLiteral(" and FMC.DTA_PROCESSAMENTO = (select max(C2.DTA_PROCESSAMENTO) from FAT_MOVIMENTO_CAPA C2"
                           " where C2.EMPRESA = FMC.EMPRESA and C2.REVENDA = FMC.REVENDA"
                           " and C2.CONTATO = FMC.CONTATO and C2.TIPO_OS = FMC.TIPO_OS)"),
        valores.Params);
    if (ultima.isEmpty() || ultima.at(0).toString() != QLatin1String("C")) {
        return false;
    }
    sPfTipoOS = ultima.at(1).toString();
    sPfTipoNFOS = ultima.at(2).toString();
    // The earlier empty test on ordens is what makes first() valid here.
    iPfContatoOS = ordens.first().at(0).toLongLong();
    sPfSolicitacoesOs = solicitacoes;
    return true;
}
