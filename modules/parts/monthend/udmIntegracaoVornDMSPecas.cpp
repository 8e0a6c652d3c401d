// The parts classification: frequency class from the points of the months with demand, value class
// from the replacement cost, the depletion rate and the replenishment figures of each item; the run
// over a list of branches and the special-customer batch.

#include "modules/parts/monthend/udmIntegracaoVornDMSPecas.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uBibliotecaGeral01.h"
#include "modules/general/sales/udmIntegracaoVornDMSFuncoesGerais.h"
#include "modules/general/sales/uIntegracaoVornDMS.h"
#include "modules/parts/module/uComandosPeca.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// Tags the value as Pecas::TData, so that inside the QVariant a date keeps a type of its own and
// can be told from a plain number when the parameters are built.
QVariant Data(TDateTime data) {
    return QVariant::fromValue(Pecas::TData{data});
}

// Gives the branch as "1.2" for company 1 and branch 2, the same form that the list version of
// ExecutaClassificacao splits at the dot.
QString EmpRev(int empresa, int revenda) {
    return QStringLiteral("%1.%2").arg(empresa).arg(revenda);
}

// Builds the bare text; callers put the "mtError#$#" prefix in front of it, and one of them
// appends a further part after another "#$#".
QString Erro2043(const QString& filtro, int mes, int ano) {
    return QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [%1] [%2] [%3] não possui calendário definido.\r\nDefinir em "
                          "Configuração > Cadastros > Calendário.")
        .arg(filtro)
        .arg(mes)
        .arg(ano);
}

// Fixed-point with four decimals, as the item figures are written.
double Quatro(double valor) {
    // std::round takes halves away from zero, so 1.23456 becomes 1.2346 and a negative figure
    // rounds symmetrically.
    return std::round(valor * 10000.0) / 10000.0;
}

// One month of the history window: k months before the reference month.
struct TPeriodo {
    // Index 0 holds the month just before the reference month and index 11 the one twelve months
    // back. Calendar month and year are kept apart because the history table is keyed that way.
    int Mes = 0, Ano = 0;
    // Dias depends on the branch and is filled once per run. Pontos and Peso come from the models
    // of the item's brand and group and are overwritten when those change.
    double Dias = 0, Pontos = 0, Peso = 0;
};

}  // namespace

TdmIntegracaoVornDMSPecas::TdmIntegracaoVornDMSPecas() = default;
TdmIntegracaoVornDMSPecas::~TdmIntegracaoVornDMSPecas() = default;

int TdmIntegracaoVornDMSPecas::Exec(const QString& sql, const TValores& valores) {
    const TParams params = Pecas::Parametros(valores);
    return conexao_->Execute(sql, &params);
}

// Reads the whole result into memory and lets the cursor go on return, so callers can run further
// statements while walking the rows. Column names are upper-cased, which means lookups must use
// upper-case keys whatever case the database reports.
std::vector<QVariantMap> TdmIntegracaoVornDMSPecas::Linhas(const QString& sql, const TValores& valores) {
    const TParams params = Pecas::Parametros(valores);
    auto cursor = conexao_->OpenCursor(sql, &params);
    std::vector<QVariantMap> linhas;
    while (cursor->Next()) {
        QVariantMap linha;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha.insert(cursor->Column(i).Name.toUpper(), cursor->Value(i));
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// Meant for queries with a single column: a QVariantMap is ordered by key, so with several columns
// this would give the alphabetically first one, not the first selected. No row gives an invalid
// QVariant, which converts to 0 or an empty string.
QVariant TdmIntegracaoVornDMSPecas::Valor(const QString& sql, const TValores& valores) {
    const auto linhas = Linhas(sql, valores);
    return linhas.empty() || linhas.front().isEmpty() ? QVariant() : linhas.front().first();
}

// Sends one progress message and takes the reply as the permission to go on: anything but a
// boolean true clears bPvProcessando, which the item and customer loops test. Without a callback
// the flag stays as it was, so such a run continues.
void TdmIntegracaoVornDMSPecas::Envia(TJSONCallback* cbPfMensagem, const QString& texto) {
    if (cbPfMensagem == nullptr) {
        return;
    }
    const nlohmann::json resposta = cbPfMensagem->Execute(texto.toStdString());
    bPvProcessando = resposta.is_boolean() && resposta.get<bool>();
}

double TdmIntegracaoVornDMSPecas::ArredondaFracao(double x) const {
    const double inteiro = std::trunc(x);
    // The small addition makes a fraction equal to the limit round up. With a limit of 0.5, 2.5
    // gives 0.50001 and becomes 3, while 2.4 stays 2.
    const double fracao = x - inteiro + 0.00001;
    // Quantities below one unit have a limit of their own, so whether a slow item gets its first
    // piece is set apart from the rounding of larger figures. With fracao01_ at 0.3 and fracao12_
    // at 0.5, 0.4 becomes 1 but 1.4 stays 1.
    const double limite = inteiro > 0 ? fracao12_ : fracao01_;
    return fracao > limite ? inteiro + 1 : inteiro;
}

// Adds up the calendar of one month: a day of type N counts 1, types 1 and 2 count the branch's
// half-shift value, and other types count nothing. With a half shift of 0.5, 20 N days and 4 days
// of type 1 give 22.
double TdmIntegracaoVornDMSPecas::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, const QString&,
                                                  TJSONCallback* cbPfMensagem) {
    const double meioTurno = Valor(QStringLiteral("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :EMPRESA "
                                                  "and REVENDA = :REVENDA"),
                                   {{QStringLiteral("EMPRESA"), Empresa}, {QStringLiteral("REVENDA"), Revenda}})
                                 .toDouble();
    const TDateTime inicio = EncodeDate(Ano, Mes, 1);
    // Both ends of the range are included. DateOf strips the time from the month's last instant,
    // so the bound is the plain last day.
    const auto dias = Linhas(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA and "
                                            "REVENDA = :REVENDA and DTA_CALENDARIO between :INICIO and :FIM order by "
                                            "DTA_CALENDARIO"),
                             {{QStringLiteral("EMPRESA"), Empresa},
                              {QStringLiteral("REVENDA"), Revenda},
                              {QStringLiteral("INICIO"), Data(inicio)},
                              {QStringLiteral("FIM"), Data(DateOf(EndOfTheMonth(inicio)))}});
    // No calendar rows at all is reported as an error, unlike a month whose days add up to
    // nothing. The callback is called directly and not through Envia, so its reply is ignored and
    // a missing month does not cancel the run. The caller just gets 0.
    if (dias.empty()) {
        if (cbPfMensagem != nullptr) {
            cbPfMensagem->Execute((QStringLiteral("mtError#$#") + Erro2043(EmpRev(Empresa, Revenda), Mes, Ano))
                                      .toStdString());
        }
        return 0;
    }
    double uteis = 0;
    for (const QVariantMap& dia : dias) {
        const QString tipo = dia.value(QStringLiteral("TIPO_DA_DATA")).toString();
        if (tipo == QLatin1String("1") || tipo == QLatin1String("2")) {
            uteis += meioTurno;
        } else if (tipo == QLatin1String("N")) {
            uteis += 1;
        }
    }
    return uteis;
}

// Loads the branch settings into members that the item loop and ArredondaFracao read, so it must
// run again for each branch before items are classified. It needs conexao_ to be set already.
void TdmIntegracaoVornDMSPecas::LeParametros(int pEmpresa, int pRevenda) {
    const auto parametros = Linhas(QStringLiteral("select VAL_PECA_1, VAL_PECA_3, FRACAO_0_1, FRACAO_1_2, "
                                                  "REPOSICAO_MARCA_GRUPO, CALCULO_ESTOQUE_MAXIMO from PEC_PARAMETRO "
                                                  "where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                   {{QStringLiteral("EMPRESA"), pEmpresa}, {QStringLiteral("REVENDA"), pRevenda}});
    // A branch without a parameter row gets an empty map, which turns the figures below into 0,
    // the group switch into false and the maximum rule into an empty string.
    const QVariantMap p = parametros.empty() ? QVariantMap() : parametros.front();
    valPeca1_ = p.value(QStringLiteral("VAL_PECA_1")).toDouble();
    valPeca3_ = p.value(QStringLiteral("VAL_PECA_3")).toDouble();
    // The fractions are stored as whole hundred-thousandths: 30000 in the table means a limit of
    // 0.3.
    fracao01_ = p.value(QStringLiteral("FRACAO_0_1")).toDouble() / 100000.0;
    fracao12_ = p.value(QStringLiteral("FRACAO_1_2")).toDouble() / 100000.0;
    reposicaoGrupo_ = p.value(QStringLiteral("REPOSICAO_MARCA_GRUPO")).toString() == QLatin1String("S");
    calculoMaximo_ = p.value(QStringLiteral("CALCULO_ESTOQUE_MAXIMO")).toString();
}

// Runs one branch from start to finish. The order matters: connection first, then parameters, then
// the reference month, whose working days the average stock needs, and only then the transaction.
// Failures inside the transaction do not reach the caller as exceptions; the outcome is left in
// bPvProcessou.
void TdmIntegracaoVornDMSPecas::ExecutaClassificacao(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                     const QString& pBancoDados, const QString& pMarca, int pEmpresa,
                                                     int pRevenda, int pUsuario, int pVersaoSQLServer,
                                                     TDateTime pDataProcessamento, TJSONCallback* cbPfMensagem,
                                                     bool pLancaEncerramento, bool pSomenteOrdemCompra,
                                                     bool pRetroativo, const QString& pDataBaseRetroativo,
                                                     int pItemEstoque, const QString& pModelo) {
    bPvProcessou = false;
    sPbBanco = pBancoDados;
    iPbRevenda = pRevenda;
    conexao_ = pConexao;
    LeParametros(pEmpresa, pRevenda);
    TDateTime retroativa = 0;
    const bool temRetroativa = pRetroativo && TryStrToDate(pDataBaseRetroativo, retroativa);
    // A retroactive run is anchored to the month of the given date. For 15 March 2024 the
    // reference is 31 March, so the demand window runs from February 2024 back to March 2023.
    const TDateTime referencia = temRetroativa ? DateOf(EndOfTheMonth(retroativa)) : pDataProcessamento;
    sPvFiltro_Revenda = EmpRev(pEmpresa, pRevenda);
    // The null callback keeps the calendar error from being sent twice, since the branch below
    // sends its own version with the cancellation text added.
    const double dias0 =
        DiasUteisEmpRev(pEmpresa, pRevenda, MonthOf(referencia), YearOf(referencia), pBancoDados, nullptr);
    // Less than one working day in the reference month ends the run before anything is written.
    if (dias0 < 1) {
        Envia(cbPfMensagem, QStringLiteral("mtError#$#") +
                                Erro2043(sPvFiltro_Revenda, MonthOf(referencia), YearOf(referencia)) +
                                QStringLiteral("#$#Classificação Cancelada!"));
        return;
    }
    bPvProcessando = true;
    // The run's writes stand or fall together.
    Pecas::TBlocoAplicacao bloco(*conexao_, QStringLiteral("PECA_CLASSIFICACAO"));
    try {
        // The closing must come before the classification. It creates the missing history rows of
        // the previous month, which the item loop can only update, and it copies the classes into
        // them as they stand before that loop replaces them.
        if (pLancaEncerramento && !pRetroativo) {
            LancaEncerramento(pEmpresa, pRevenda, pDataProcessamento, pBancoDados);
        }
        ClassificaItens(pAplicacao, pMarca, pEmpresa, pRevenda, pUsuario, pVersaoSQLServer,
                        pRetroativo ? retroativa : pDataProcessamento, cbPfMensagem, pSomenteOrdemCompra,
                        pRetroativo, retroativa, pItemEstoque, pModelo, referencia, dias0);
        bloco.Confirma();
    } catch (const std::exception&) {
        // An error undoes the closing as well as the item updates made so far, and clearing the
        // flag makes the caller see the run as cancelled.
        bloco.Desfaz();
        bPvProcessando = false;
    }
    // Envia overwrites bPvProcessando with the reply to the final message, so bPvProcessou is set
    // from the branch taken and not from the flag afterwards.
    if (bPvProcessando) {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Classificação Executada!"));
        bPvProcessou = true;
    } else {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Classificação Cancelada!"));
        bPvProcessou = false;
    }
    bPvProcessando = false;
}

// Carries the branch into the month of pData: opening stock copied from the month before, stale
// demand counters cleared and the month before's history rows completed.
void TdmIntegracaoVornDMSPecas::LancaEncerramento(int pEmpresa, int pRevenda, TDateTime pData,
                                                 const QString& pBancoDados) {
    // Stepping back by a month also handles the turn of the year: for January 2025 the source
    // month is December 2024.
    const TDateTime anterior = IncMonth(pData, -1);
    // SQL Server requires the schema name when a scalar function is called in a query, hence the
    // prefix for custo_repos further down.
    const QString prefixo = pBancoDados == QLatin1String("SQLSERVER") ? QStringLiteral("dbo.") : QString();
    // One list serves both as the insert's target columns and, with "E." put before each name, as
    // its select list, so the two cannot drift apart. The prefixing replaces the exact text ", ",
    // so a new column must be separated by a comma and one space.
    const QString colunas = QStringLiteral(
        "VAL_ESTOQUE, QTD_CONTABIL, QTD_PEDIDA, QTD_RES_OFICINA, QTD_NEGOCIACAO, QTD_ALOCADA, QTD_ORCADA, "
        "QTD_LITIGIO, QTD_TRANSITO, QTD_TERCEIROS, VAL_EST_MOEDA1, VAL_EST_MOEDA2, VAL_EST_MOEDA3, ORDEM_TRANSACAO, "
        "BASE_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, QTD_FABRICACAO, PRECO_PUBLICO, VAL_ESTOQUE_SEM_ICMSRET, "
        "VAL_ICMS_RETIDO, QTD_PERTENCE_TERCEIROS, QTD_BOUTIQUE, QTD_NEGOCIACAO_BOUTIQUE, RECIBO_ENVIO_ARQ_ESTQUE, "
        "STATUS_ENVIO_ARQ_ESTOQUE, CONTADOR_ENVIO_ARQESTOQ, DATA_ENVIO_ARQESTOQ, QTD_ENTREGA_FUTURA, QTD_ORDEM, "
        "QTD_VENDA_FUTURA");
    // Shared by the two inserts below. Both skip items that already have a row for their target
    // month, so repeating the closing adds no duplicates and leaves existing rows alone.
    const TValores meses = {{QStringLiteral("EMPRESA"), pEmpresa},  {QStringLiteral("REVENDA"), pRevenda},
                            {QStringLiteral("ANO"), YearOf(pData)}, {QStringLiteral("MES"), MonthOf(pData)},
                            {QStringLiteral("ANO_ANT"), YearOf(anterior)}, {QStringLiteral("MES_ANT"), MonthOf(anterior)}};
    // The cost goes in where the schema has its version row. Not as the greatest over those rows: an
    // aggregate of the outer row's values alone belongs to the outer query on a server.
    Exec(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, ") + colunas +
             QStringLiteral(", PRECO_CUSTO) select E.EMPRESA, E.REVENDA, E.ITEM_ESTOQUE, :ANO, :MES, ") +
             QString(colunas).replace(QStringLiteral(", "), QStringLiteral(", E.")).prepend(QStringLiteral("E.")) +
             QStringLiteral(", case when exists (select 1 from GER_DBVERSAO where VERSAO is not null) then ") +
             prefixo +
             QStringLiteral("custo_repos(E.EMPRESA, E.REVENDA, E.ITEM_ESTOQUE) end from PEC_ESTOQUEINICIAL E where "
                            "E.EMPRESA = :EMPRESA and E.REVENDA = :REVENDA and E.ANO = :ANO_ANT and E.MES = :MES_ANT "
                            "and not exists (select 1 from PEC_ESTOQUEINICIAL N where N.EMPRESA = E.EMPRESA and "
                            "N.REVENDA = E.REVENDA and N.ITEM_ESTOQUE = E.ITEM_ESTOQUE and N.ANO = :ANO and N.MES = "
                            ":MES)"),
         meses);
    // Clears the counters of items whose last exit was before the first day of the month, so
    // demand already counted in this month survives. Rows already at zero are not rewritten, and
    // an item with a null DTA_SAIDA does not match the comparison and is left as it is.
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK = 0, "
                        "OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                        "DTA_SAIDA < :INICIO and (DEMANDA_BALCAO > 0 or DEMANDA_OFICINA > 0 or DEMANDA_TELEMARK > 0 or "
                        "OCORRENCIA_VENDAS > 0 or DEMANDA_MES > 0)"),
         {{QStringLiteral("EMPRESA"), pEmpresa},
          {QStringLiteral("REVENDA"), pRevenda},
          {QStringLiteral("INICIO"), Data(EncodeDate(YearOf(pData), MonthOf(pData), 1))}});
    // Items without a history row for the previous month get one with zero demand and their
    // current classes. The monthly rate and the retroactive class are written with updates, which
    // would otherwise find no row for that month.
    Exec(QStringLiteral("insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, DEMANDABALCAO, "
                        "DEMANDAOFICINA, DEMANDATELEMARK, OCORRENCIAVENDAS, CLASS_ABC, CLASS_XYZ, TAXA_ESGOTAMENTO) "
                        "select R.EMPRESA, R.REVENDA, R.ITEM_ESTOQUE, :ANO_ANT, :MES_ANT, 0, 0, 0, 0, R.CLASS_ABC, "
                        "R.CLASS_XYZ, 0 from PEC_ITEM_REVENDA R where R.EMPRESA = :EMPRESA and R.REVENDA = :REVENDA "
                        "and not exists (select 1 from PEC_DEMANDA_HISTORICA H where H.EMPRESA = R.EMPRESA and "
                        "H.REVENDA = R.REVENDA and H.ITEM_ESTOQUE = R.ITEM_ESTOQUE and H.ANO = :ANO_ANT and H.MES = "
                        ":MES_ANT)"),
         meses);
}

// For each selected item it derives the value class from the cost and the frequency class and
// depletion rate from the demand history, then uses the two classes to find the replenishment row
// that gives the stock figures. Normal runs write to PEC_ITEM_REVENDA, retroactive ones to the
// history and the change log. It expects LeParametros to have run and bPvProcessando to be true,
// or the loop ends at the first item.
void TdmIntegracaoVornDMSPecas::ClassificaItens(TAplicacao* pAplicacao, const QString& pMarca, int pEmpresa,
                                                int pRevenda, int pUsuario, int pVersaoSQLServer,
                                                TDateTime pDataBase, TJSONCallback* cbPfMensagem,
                                                bool pSomenteOrdemCompra, bool pRetroativo,
                                                TDateTime pDataRetroativa, int pItemEstoque, const QString& pModelo,
                                                TDateTime pReferencia, double pDiasReferencia) {
    TPeriodo periodos[12];
    for (int k = 0; k < 12; ++k) {
        // Counting starts from the first day of the month, so a reference date such as the 31st
        // cannot be shifted or clipped by shorter months.
        const TDateTime mes = IncMonth(EncodeDate(YearOf(pReferencia), MonthOf(pReferencia), 1), -(k + 1));
        periodos[k].Mes = MonthOf(mes);
        periodos[k].Ano = YearOf(mes);
        periodos[k].Dias = DiasUteisEmpRev(pEmpresa, pRevenda, periodos[k].Mes, periodos[k].Ano, sPbBanco, cbPfMensagem);
    }
    TValores chave = {{QStringLiteral("EMPRESA"), pEmpresa}, {QStringLiteral("REVENDA"), pRevenda}};
    QString filtro;
    // A negative item number means no item filter; zero is taken as a real item.
    if (pItemEstoque >= 0) {
        filtro += QStringLiteral(" and PIR.ITEM_ESTOQUE = :ITEM");
        chave.emplace_back(QStringLiteral("ITEM"), pItemEstoque);
    }
    // pModelo is a comma-separated list of brand.group pairs. "X.1,X.2" yields two terms joined by
    // "or", with parameters MARCA0, GRUPO0, MARCA1 and GRUPO1. Spaces around a pair are not
    // trimmed and become part of the compared value.
    const QStringList pares = pModelo.trimmed().isEmpty() ? QStringList() : pModelo.split(QLatin1Char(','));
    QStringList termos;
    for (int i = 0; i < pares.size(); ++i) {
        termos << QStringLiteral("(PIE.MARCA = :MARCA%1 and PIE.GRUPO = :GRUPO%1)").arg(i);
        chave.emplace_back(QStringLiteral("MARCA%1").arg(i), pares.at(i).section(QLatin1Char('.'), 0, 0));
        chave.emplace_back(QStringLiteral("GRUPO%1").arg(i), pares.at(i).section(QLatin1Char('.'), 1, 1));
    }
    if (!termos.isEmpty()) {
        // The outer parentheses keep the "or" terms together; without them the later pairs would
        // escape the company, branch and situation conditions.
        filtro += QStringLiteral(" and (") + termos.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    const auto itens = Linhas(QStringLiteral("select PIR.ITEM_ESTOQUE, PIE.MARCA, PIE.GRUPO, PIE.DTA_DO_CADASTRO, "
                                             "PIR.DTA_PRIM_ENTRADA, PIR.DTA_SAIDA from PEC_ITEM_REVENDA PIR join "
                                             "PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = "
                                             "PIR.ITEM_ESTOQUE where PIR.EMPRESA = :EMPRESA and PIR.REVENDA = :REVENDA "
                                             "and PIE.SITUACAO = 'A'") +
                                  filtro,
                              chave);
    // The set clause is the same for the whole run, so it is built once. A run for purchase orders
    // only writes just these replenishment figures and leaves rate and classes as they are.
    QString atribuicoes = QStringLiteral("QTD_RESERVA = :RESERVA, PONTO_REPOSICAO = :REPOSICAO, ESTOQUE_MEDIO = "
                                         ":MEDIO, ESTOQUE_MAXIMO = :MAXIMO, DEMANDA_MEDIA = :DMEDIA");
    if (!pSomenteOrdemCompra) {
        atribuicoes.prepend(QStringLiteral("TAXA_ESGOTAMENTO = :TAXA, "));
        // For this brand code the stored classes are not replaced, yet the calculated ones still
        // choose the replenishment row further down.
        if (pMarca != QLatin1String("ZRVK")) {
            atribuicoes.prepend(QStringLiteral("CLASS_ABC = :FREQU, CLASS_XYZ = :VALOR, "));
        }
    }
    // Created on first use and kept for later runs. GravaLogClasseABC uses the same object without
    // a check, so it depends on this having happened.
    if (!geral01_) {
        geral01_ = std::make_unique<TRAVuvev01>();
    }
    int contados = 0, ultimo = 0;
    QString marcaAnterior, grupoAnterior;
    bool primeiro = true;
    double pontosA = 0, pontosB = 0, pontosC = 0, somaPesos = 0;
    int nmes = 0;
    QString itemNovo;
    for (const QVariantMap& linha : itens) {
        ++contados;
        // The product is formed in 64 bits because a large item count times 100 could overflow an
        // int.
        const int percentual = static_cast<int>(static_cast<qint64>(contados) * 100 / static_cast<qint64>(itens.size()));
        // A message goes out only when the whole percentage rises: three items give 33, 66 and
        // 100, while 500 items give one message for every five. The count includes the item about
        // to be handled, so 100 is sent before the last item is done.
        if (percentual > ultimo) {
            ultimo = percentual;
            Envia(cbPfMensagem, QStringLiteral("pgbClassifica#$#%1").arg(percentual));
        }
        // Tested right after the message so that a cancel reply stops the loop before this item is
        // touched.
        if (!bPvProcessando) {
            break;
        }
        const int item = linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt();
        const QString marca = linha.value(QStringLiteral("MARCA")).toString();
        const QString grupo = linha.value(QStringLiteral("GRUPO")).toString();
        // The models are read again only when brand or group differs from the previous item. The
        // item query has no fixed order, so the same pair may be loaded more than once, which
        // costs time but does not change results. The primeiro flag covers a first item whose
        // brand and group are both empty.
        if (primeiro || marca != marcaAnterior || grupo != grupoAnterior) {
            primeiro = false;
            marcaAnterior = marca;
            grupoAnterior = grupo;
            // Two models hang on the group: one gives the points of each month and the class
            // limits, the other the monthly weights. Both have columns MES01 to MES12, so the
            // weights are renamed to CMES01 and so on; otherwise they would collide in the row
            // map. The left joins leave nulls, read as 0, when a model is absent.
            const auto modelos = Linhas(
                QStringLiteral("select F.*, C.MES01 CMES01, C.MES02 CMES02, C.MES03 CMES03, C.MES04 CMES04, C.MES05 "
                               "CMES05, C.MES06 CMES06, C.MES07 CMES07, C.MES08 CMES08, C.MES09 CMES09, C.MES10 CMES10, "
                               "C.MES11 CMES11, C.MES12 CMES12 from PEC_ITEM_ESTOQUE PIE join PEC_GRUPO G on G.MARCA = "
                               "PIE.MARCA and G.GRUPO = PIE.GRUPO left join PEC_MODELO_FREQUENCIA F on F.EMPRESA = "
                               "PIE.EMPRESA and F.MODELO = G.MODELO left join PEC_MODELO_CONSUMO C on C.EMPRESA = "
                               "PIE.EMPRESA and C.MODELO = G.MODELO_CONSUMO where PIE.EMPRESA = :EMPRESA and "
                               "PIE.ITEM_ESTOQUE = :ITEM"),
                {{QStringLiteral("EMPRESA"), pEmpresa}, {QStringLiteral("ITEM"), item}});
            const QVariantMap m = modelos.empty() ? QVariantMap() : modelos.front();
            nmes = 0;
            somaPesos = 0;
            for (int k = 0; k < 12; ++k) {
                // Pads to two digits, so k = 0 gives MES01 and k = 11 gives MES12. Column 01
                // therefore belongs to the most recent month of the window.
                const QString coluna = QStringLiteral("MES%1").arg(k + 1, 2, 10, QLatin1Char('0'));
                periodos[k].Pontos = m.value(coluna).toDouble();
                periodos[k].Peso = m.value(QLatin1Char('C') + coluna).toDouble();
                // Counts the months that carry points; it is the divisor of the average demand and
                // sets the length of the new-item period.
                nmes += periodos[k].Pontos > 0 ? 1 : 0;
                somaPesos += periodos[k].Peso;
            }
            pontosA = m.value(QStringLiteral("VAL_PONTUACAO_A")).toDouble();
            pontosB = m.value(QStringLiteral("VAL_PONTUACAO_B")).toDouble();
            pontosC = m.value(QStringLiteral("VAL_PONTUACAO_C")).toDouble();
            itemNovo = m.value(QStringLiteral("CLASSIFICA_ITEM_NOVO")).toString();
        }
        geral01_->AtualizaTAplicacao(pAplicacao, conexao_, 0);
        const double custo = geral01_->CalculaCustoReposicao(pEmpresa, pRevenda, item);
        // The cent of tolerance makes a cost equal to a limit fall inside the outer class despite
        // floating-point noise. With limits 100 and 10, a cost of 100 gives 1, 10 gives 3 and 50
        // gives 2. The upper limit is tested first, so it wins if the two overlap.
        const QString classeValor = custo > valPeca1_ - 0.01   ? QStringLiteral("1")
                                    : custo < valPeca3_ + 0.01 ? QStringLiteral("3")
                                                               : QStringLiteral("2");
        // One query per item brings the totals of its whole history, and the loop below picks the
        // window's months from memory. Grouping by year and month guarantees at most one row for a
        // period.
        const auto demandas = Linhas(QStringLiteral("select ANO, MES, sum(coalesce(DEMANDABALCAO, 0) + "
                                                    "coalesce(DEMANDAOFICINA, 0) + coalesce(DEMANDATELEMARK, 0)) TOTAL "
                                                    "from PEC_DEMANDA_HISTORICA where EMPRESA = :EMPRESA and REVENDA = "
                                                    ":REVENDA and ITEM_ESTOQUE = :ITEM group by ANO, MES"),
                                     {{QStringLiteral("EMPRESA"), pEmpresa},
                                      {QStringLiteral("REVENDA"), pRevenda},
                                      {QStringLiteral("ITEM"), item}});
        double total = 0, pontos = 0, taxa = 0;
        // The window ends at the first month with fewer than 1 point and does not skip over it:
        // with points 1, 1, 0, 1 only the two most recent months are read.
        for (int k = 0; k < 12 && periodos[k].Pontos >= 1; ++k) {
            double demanda = 0;
            for (const QVariantMap& d : demandas) {
                if (d.value(QStringLiteral("ANO")).toInt() == periodos[k].Ano &&
                    d.value(QStringLiteral("MES")).toInt() == periodos[k].Mes) {
                    // Fractions of a piece are dropped from the month's total, so 0.8 counts as no
                    // demand and earns no points.
                    demanda = std::trunc(d.value(QStringLiteral("TOTAL")).toDouble());
                }
            }
            if (demanda > 0) {
                total += demanda;
                pontos += periodos[k].Pontos;
            }
            // A month without working days gives a daily rate of 0 instead of a division by zero,
            // though its demand still counts in the total and the points.
            const double diaria = periodos[k].Dias > 0 ? demanda / periodos[k].Dias : 0;
            taxa += periodos[k].Peso * diaria;
            // The month's own daily rate is stored with five decimals and without its weight. This
            // also happens in a retroactive run, and a month without a history row is simply not
            // updated.
            if (!pSomenteOrdemCompra) {
                Exec(QStringLiteral("update PEC_DEMANDA_HISTORICA set TAXA_ESGOTAMENTO = :TAXA where EMPRESA = "
                                    ":EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ANO = :ANO and MES = "
                                    ":MES"),
                     {{QStringLiteral("TAXA"), std::round(diaria * 100000.0) / 100000.0},
                      {QStringLiteral("EMPRESA"), pEmpresa},
                      {QStringLiteral("REVENDA"), pRevenda},
                      {QStringLiteral("ITEM"), item},
                      {QStringLiteral("ANO"), periodos[k].Ano},
                      {QStringLiteral("MES"), periodos[k].Mes}});
            }
        }
        // Weighted mean of the daily rates. Weights 3 and 1 with rates 0.5 and 0.1 give (1.5 +
        // 0.1) / 4 = 0.4 pieces per working day.
        taxa = somaPesos > 0 ? taxa / somaPesos : 0;
        // Average per month, not per day, and divided by the months with points, including those
        // without demand: 25 pieces over 12 months give 2.08.
        const double demandaMedia = total > 0 && nmes > 0 ? std::round(total / nmes * 100.0) / 100.0 : 0;
        // The limits are tested from the highest class down, and reaching a limit is enough. With
        // limits 10, 6 and 3, a sum of 7 points gives B and a sum of 2 gives D.
        QString classe = pontos >= pontosA   ? QStringLiteral("A")
                         : pontos >= pontosB ? QStringLiteral("B")
                         : pontos >= pontosC ? QStringLiteral("C")
                                             : QStringLiteral("D");
        // Only weak classes can turn into N for a new item; one that has already earned A or B
        // keeps it. Age is counted from the later of registration and first entry, and with
        // neither date the reference stays 0, which makes the item far too old to count as new.
        if (classe == QLatin1String("C") || classe == QLatin1String("D")) {
            const QVariant cadastro = linha.value(QStringLiteral("DTA_DO_CADASTRO"));
            const QVariant primeiraEntrada = linha.value(QStringLiteral("DTA_PRIM_ENTRADA"));
            TDateTime referencia = primeiraEntrada.isNull() ? 0 : VariantAsDateTime(primeiraEntrada);
            if (!cadastro.isNull()) {
                referencia = std::max(referencia, VariantAsDateTime(cadastro));
            }
            const QVariant saida = linha.value(QStringLiteral("DTA_SAIDA"));
            // Each month with points is taken as 30 days. With 6 such months an item is new for
            // less than 180 days, so one registered 100 days before pDataBase qualifies.
            if (30.0 * nmes > pDataBase - referencia) {
                // With the model setting S the item must also have no exit on or after its
                // reference date; with N the age alone decides. Other settings leave the class as
                // it was.
                const bool depoisDaSaida = saida.isNull() || DateOf(referencia) > VariantAsDateTime(saida);
                if (itemNovo == QLatin1String("N") || (itemNovo == QLatin1String("S") && depoisDaSaida)) {
                    classe = QStringLiteral("N");
                }
            }
        }
        TValores modelo = {{QStringLiteral("EMPRESA"), pEmpresa},
                           {QStringLiteral("REVENDA"), pRevenda},
                           {QStringLiteral("ABC"), classe},
                           {QStringLiteral("XYZ"), classeValor}};
        QString tabela = QStringLiteral("PEC_MODELO_REPOSICAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                        "CLASS_ABC = :ABC and CLASS_XYZ = :XYZ");
        // With replenishment by group the lookup is narrowed by brand and group, and those two
        // parameters are added only here because the general table's condition does not name them.
        if (reposicaoGrupo_) {
            tabela = QStringLiteral("PEC_MODELO_REPOSICAO_GRUPO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                    "CLASS_ABC = :ABC and CLASS_XYZ = :XYZ and MARCA = :MARCA and GRUPO = :GRUPO");
            modelo.emplace_back(QStringLiteral("MARCA"), marca);
            modelo.emplace_back(QStringLiteral("GRUPO"), grupo);
        }
        const auto reposicoes =
            Linhas(QStringLiteral("select GIRO_IDEAL, PRAZO_RESERVA, PRAZO_ENTREGA from ") + tabela, modelo);
        // These zeros are what gets written when no replenishment row exists for the pair of
        // classes, so old figures do not linger on the item.
        double reserva = 0, entrega = 0, medio = 0, maximo = 0;
        if (!reposicoes.empty()) {
            const QVariantMap& r = reposicoes.front();
            const double giro = r.value(QStringLiteral("GIRO_IDEAL")).toDouble();
            // Lead times in days times the daily rate give pieces. At a rate of 0.4, a reserve of
            // 10 days gives 4 and a delivery time of 5 days gives 2, so the reorder point written
            // below is 6.
            reserva = ArredondaFracao(r.value(QStringLiteral("PRAZO_RESERVA")).toDouble() * taxa);
            entrega = ArredondaFracao(r.value(QStringLiteral("PRAZO_ENTREGA")).toDouble() * taxa);
            // A turnover near zero cannot be used as a divisor, so the reserve alone sets the
            // stock: a reserve of 4 gives an average of 2 and a maximum of 4.
            if (giro < 0.01) {
                medio = ArredondaFracao(reserva / 2);
                maximo = reserva;
            } else {
                // With 22 working days, a rate of 0.4 and a turnover of 2 the result is 4.4, which
                // becomes 5 if the rounding limit is 0.3. For a reserve of 4 the maximum is then 9
                // under rule A and (5 - 4) * 2 + 4 = 6 otherwise.
                medio = ArredondaFracao(pDiasReferencia * taxa / giro);
                maximo = calculoMaximo_ == QLatin1String("A") ? medio + reserva : (medio - reserva) * 2 + reserva;
                // Under the second rule an average well below the reserve can go negative: average
                // 1 and reserve 4 give -2, which is held at 0.
                maximo = std::max(0.0, maximo);
            }
        }
        // The item row holds the current situation, so a retroactive run leaves it alone and
        // records just the frequency class in the history month.
        if (!pRetroativo) {
            // Values are passed for the classes and the rate even when the set clause leaves them
            // out, so the parameter handling has to accept names that the statement does not use.
            Exec(QStringLiteral("update PEC_ITEM_REVENDA set ") + atribuicoes +
                     QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                 {{QStringLiteral("FREQU"), classe},
                  {QStringLiteral("VALOR"), classeValor},
                  {QStringLiteral("TAXA"), Quatro(taxa)},
                  {QStringLiteral("RESERVA"), Quatro(reserva)},
                  {QStringLiteral("REPOSICAO"), Quatro(reserva + entrega)},
                  {QStringLiteral("MEDIO"), Quatro(medio)},
                  {QStringLiteral("MAXIMO"), Quatro(maximo)},
                  {QStringLiteral("DMEDIA"), Quatro(demandaMedia)},
                  {QStringLiteral("EMPRESA"), pEmpresa},
                  {QStringLiteral("REVENDA"), pRevenda},
                  {QStringLiteral("ITEM"), item}});
        } else {
            const int ano = YearOf(pDataRetroativa), mes = MonthOf(pDataRetroativa);
            // The log must be written before the update below, because it reads the old class from
            // the very row that the update overwrites.
            GravaLogClasseABC(pAplicacao, pEmpresa, pRevenda, item, classe, ano, mes, pUsuario, pVersaoSQLServer);
            Exec(QStringLiteral("update PEC_DEMANDA_HISTORICA set CLASS_ABC = :CLASSE where EMPRESA = :EMPRESA and "
                                "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ANO = :ANO and MES = :MES"),
                 {{QStringLiteral("CLASSE"), classe},
                  {QStringLiteral("EMPRESA"), pEmpresa},
                  {QStringLiteral("REVENDA"), pRevenda},
                  {QStringLiteral("ITEM"), item},
                  {QStringLiteral("ANO"), ano},
                  {QStringLiteral("MES"), mes}});
        }
        if (!bPvProcessando) {
            break;
        }
    }
}

// Records a class change as one header row and one field row joined by the same number. It does
// not compare old and new, so an unchanged class is logged too. It runs inside the caller's
// transaction and is undone with it.
void TdmIntegracaoVornDMSPecas::GravaLogClasseABC(TAplicacao* pAplicacao, int pEmpresa, int pRevenda, int pItem,
                                                  const QString& pClasse, int pAno, int pMes, int pUsuario,
                                                  int pVersaoSQLServer) {
    const TValores historico = {{QStringLiteral("EMPRESA"), pEmpresa}, {QStringLiteral("REVENDA"), pRevenda},
                                {QStringLiteral("ITEM"), pItem},       {QStringLiteral("ANO"), pAno},
                                {QStringLiteral("MES"), pMes}};
    const auto antigas = Linhas(QStringLiteral("select CLASS_ABC from PEC_DEMANDA_HISTORICA where EMPRESA = :EMPRESA "
                                               "and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ANO = :ANO and MES "
                                               "= :MES"),
                                historico);
    // If the history month has no row or no class, the old value is logged as an empty string.
    const QVariant antiga = antigas.empty() ? QVariant() : antigas.front().value(QStringLiteral("CLASS_ABC"));
    geral01_->AtualizaTAplicacao(pAplicacao, conexao_, 0);
    const qint64 numero = geral01_->BuscaProximoNumeroTran(conexao_, 1, 1, QStringLiteral("GER_LOG_CADASTROS"),
                                                           QStringLiteral("LOG_CADASTROS"), 1, sPbBanco,
                                                           pVersaoSQLServer, 0);
    geral01_->AtualizaTAplicacao(pAplicacao, conexao_, 0);
    const TDateTime agora = geral01_->DataHoraBD(false, true, 0);
    Exec(QStringLiteral("insert into GER_LOG_CADASTROS (LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, DTA_ALTERACAO, "
                        "TIPO_ALTERACAO, TABELA) values (:NUMERO, :EMPRESA, :REVENDA, :USUARIO, :AGORA, 'A', "
                        "'PEC_DEMANDA_HISTORICA')"),
         {{QStringLiteral("NUMERO"), numero},
          {QStringLiteral("EMPRESA"), pEmpresa},
          {QStringLiteral("REVENDA"), pRevenda},
          {QStringLiteral("USUARIO"), pUsuario},
          {QStringLiteral("AGORA"), Data(agora)}});
    // The key text joins company, branch, item, year and month with hyphens, for example
    // "1-2-345-2024-3", so the changed history row can be found from the log.
    Exec(QStringLiteral("insert into GER_LOG_CADASTROS_ITENS (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, VALOR_ATUAL, "
                        "CONTEUDO_CHAVE) values (:NUMERO, 'CLASS_ABC', :ANTERIOR, :ATUAL, :CHAVE)"),
         {{QStringLiteral("NUMERO"), numero},
          {QStringLiteral("ANTERIOR"), antiga.toString()},
          {QStringLiteral("ATUAL"), pClasse},
          {QStringLiteral("CHAVE"),
           QStringLiteral("%1-%2-%3-%4-%5").arg(pEmpresa).arg(pRevenda).arg(pItem).arg(pAno).arg(pMes)}});
}

// Runs the single-branch version for each "company.branch" entry of the list. The unnamed company
// argument is ignored, since the company comes from the entry. Each branch has its own
// transaction, so an error in a later one does not undo those already finished.
void TdmIntegracaoVornDMSPecas::ExecutaClassificacao(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                     const QString& pBancoDados, const QString& pMarca, int,
                                                     int pRevenda, int pUsuario, int pVersaoSQLServer,
                                                     TDateTime pDataProcessamento, TJSONCallback* cbPfMensagem,
                                                     const QString& pEmpresa_revenda, bool pSomenteOrdemCompra,
                                                     bool pExecutaRetroativo, const QString& pDataRetroativa,
                                                     int pItemEstoque, const QString& pModelo) {
    sPbBanco = pBancoDados;
    iPbRevenda = pRevenda;
    conexao_ = pConexao;
    const QString lista = pEmpresa_revenda.trimmed();
    if (lista.isEmpty()) {
        return;
    }
    // Rejects an entry with a missing or non-numeric part by throwing. Nothing here catches it, so
    // the remaining entries are not run, while earlier branches keep their results.
    auto numero = [](const QString& texto) {
        bool ok = false;
        const int valor = texto.toInt(&ok);
        if (!ok) {
            throw Exception(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
        }
        return valor;
    };
    for (const QString& entrada : lista.split(QLatin1Char(','))) {
        // Kept in members because ExecutaClassificacaoCliente works with them in preference to its
        // own arguments.
        iPvEmpresa = numero(entrada.section(QLatin1Char('.'), 0, 0));
        iPvRevenda = numero(entrada.section(QLatin1Char('.'), 1, 1));
        conexao_ = pConexao;
        const QVariant encerramento = Valor(QStringLiteral("select DATA_ENCERRAMENTO from PEC_PARAMETRO where EMPRESA = "
                                                           ":EMPRESA and REVENDA = :REVENDA"),
                                            {{QStringLiteral("EMPRESA"), iPvEmpresa},
                                             {QStringLiteral("REVENDA"), iPvRevenda}});
        // A branch that was never closed gets 0, the start of the TDateTime scale, so its year
        // lies before the processing year and the closing is due.
        const TDateTime fechado =
            encerramento.isNull() || !encerramento.isValid() ? 0 : VariantAsDateTime(encerramento);
        // The test looks at month and year, not at the day: a branch closed on 3 March is not
        // closed again by a run on 20 March, while a run in April of that year closes it.
        const bool devido =
            YearOf(fechado) < YearOf(pDataProcessamento) || MonthOf(fechado) < MonthOf(pDataProcessamento);
        // Retroactive work requires a branch whose closing is not due. The return ends the whole
        // list, so entries after a branch that is still due are not visited.
        if (pExecutaRetroativo) {
            if (devido) {
                return;
            }
            ExecutaClassificacao(pAplicacao, pConexao, pBancoDados, pMarca, iPvEmpresa, iPvRevenda, pUsuario,
                                 pVersaoSQLServer, pDataProcessamento, cbPfMensagem, false, pSomenteOrdemCompra, true,
                                 pDataRetroativa, pItemEstoque, pModelo);
            continue;
        }
        ExecutaClassificacao(pAplicacao, pConexao, pBancoDados, pMarca, iPvEmpresa, iPvRevenda, pUsuario,
                             pVersaoSQLServer, pDataProcessamento, cbPfMensagem, devido, pSomenteOrdemCompra, false,
                             QString(), pItemEstoque, pModelo);
        if (devido) {
            int hora = 0, minuto = 0, segundo = 0, milesimo = 0;
            DecodeTime(Now(), hora, minuto, segundo, milesimo);
            // Joins the processing date with the present time of day, cut to the minute: a run at
            // 14:35:20 for 31 March stores 31 March 14:35.
            const TDateTime carimbo = DateOf(pDataProcessamento) + EncodeTime(hora, minuto, 0, 0);
            conexao_ = pConexao;
            Exec(QStringLiteral("update PEC_PARAMETRO set DATA_ENCERRAMENTO = :DATA where EMPRESA = :EMPRESA and "
                                "REVENDA = :REVENDA"),
                 {{QStringLiteral("DATA"), Data(carimbo)},
                  {QStringLiteral("EMPRESA"), iPvEmpresa},
                  {QStringLiteral("REVENDA"), iPvRevenda}});
            // The customer batch follows just the run that closed the month, and without messages,
            // so the callback receives nothing from it.
            ExecutaClassificacaoCliente(pConexao, pBancoDados, iPvEmpresa, iPvRevenda, pDataProcessamento,
                                        cbPfMensagem, false);
        }
    }
}

// Reclassifies the customers whose last classification lies before a cutoff date and stamps them
// with that date. With pMotrarMensagem false it sends no messages, and replies from the callback
// therefore cannot stop it.
void TdmIntegracaoVornDMSPecas::ExecutaClassificacaoCliente(TSQLConnection* pConexao, const QString& pBancoDados,
                                                            int pEmpresa, int pRevenda, TDateTime pDataProcessamento,
                                                            TJSONCallback* cbPfMensagem, bool pMotrarMensagem) {
    // A branch already set by the list run is kept; if either number is still zero, both are taken
    // from the arguments.
    if (iPvEmpresa == 0 || iPvRevenda == 0) {
        iPvEmpresa = pEmpresa;
        iPvRevenda = pRevenda;
    }
    bPvProcessando = true;
    bPvProcessou = true;
    bPvErro = false;
    if (tPvDataNova2 == 0) {
        tPvDataNova2 = pDataProcessamento;
    }
    tPvDataNova = UltimoDiaTdt(UltimoDiaTdt(tPvDataNova2) + 5);
    sPbBanco = pBancoDados;
    iPbRevenda = pRevenda;
    conexao_ = pConexao;
    std::vector<int> clientes;
    // The customers are collected before the loop starts updating the same table. The comparison
    // is strict and the stamp equals the cutoff, so a customer already done is not selected again
    // for the same date. Rows with a null date do not match.
    for (const QVariantMap& c : Linhas(QStringLiteral("select CLIENTE from FAT_CLIENTE where TIPOCLI in ('1', '2', "
                                                      "'3') and DTA_ULTIMA_CLASSIFICACAO < :DATA"),
                                       {{QStringLiteral("DATA"), Data(tPvDataNova)}})) {
        clientes.push_back(c.value(QStringLiteral("CLIENTE")).toInt());
    }
    // Having no customer due counts as done: bPvProcessou was set to true above and stays so.
    if (clientes.empty()) {
        return;
    }
    bPvProcessou = false;
    const QString filtro = EmpRev(iPvEmpresa, iPvRevenda) + QLatin1Char(' ');
    if (pMotrarMensagem) {
        Envia(cbPfMensagem, QStringLiteral("pgbClassifica#$#0"));
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Classificando clientes. Aguarde... Emp/Rev: ") + filtro);
    }
    TModuloDaChamada<TdmIntegracaoVornDMSFuncoesGerais> geral(dmIntegracaoVornDMSFuncoesGerais);
    int contados = 0, ultimo = 0;
    for (int cliente : clientes) {
        // This call stands outside the try, so an exception from it leaves the method and ends the
        // batch, unlike a failure to write the date below.
        geral->ClassificaCliente(pConexao, iPvEmpresa, iPvRevenda, cliente, pBancoDados,
                                 DateTimeToStr(pDataProcessamento), 1);
        try {
            Exec(QStringLiteral("update FAT_CLIENTE set DTA_ULTIMA_CLASSIFICACAO = :DATA where CLIENTE = :CLIENTE"),
                 {{QStringLiteral("DATA"), Data(tPvDataNova)}, {QStringLiteral("CLIENTE"), cliente}});
        } catch (const std::exception&) {
            // The loop goes on after a failed stamp. That customer keeps the old date and so is
            // selected again by a later run, and bPvErro tells the caller that something went
            // wrong.
            bPvErro = true;
        }
        if (pMotrarMensagem) {
            ++contados;
            const int percentual = static_cast<int>(static_cast<qint64>(contados) * 100 /
                                                    static_cast<qint64>(clientes.size()));
            if (percentual > ultimo) {
                ultimo = percentual;
                Envia(cbPfMensagem, QStringLiteral("pgbClassifica#$#%1").arg(percentual));
            }
            // Leaving here keeps the customers already handled, since this method opens no
            // transaction block around the loop.
            if (!bPvProcessando) {
                break;
            }
        }
    }
    if (!pMotrarMensagem) {
        return;
    }
    // The flag still holds the reply to the last progress message. It is tested before the closing
    // message is sent, because Envia replaces it again.
    if (bPvProcessando) {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#3a. parte do encerramento Executado! ") + filtro);
        bPvProcessou = true;
    } else {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#3a. parte do encerramento Cancelado! ") + filtro);
        bPvErro = true;
        bPvProcessou = false;
    }
}
