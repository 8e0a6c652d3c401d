/*
 * Decides which of three special classes a customer belongs to and stores the result in the
 * customer record. ClassificaCliente reads the condition sets of the branch, stops on a credit
 * restriction and passes the sets in turn to TestaParametroClassificacao, which counts the
 * matching vehicles. Where a set also asks for revisions, BuscaNroRevisoes compares the periodic
 * services done and due for each vehicle. Filter text and bound values are built side by side, so
 * a marker in the text and its name in TValoresSQL must stay equal. The main queries share sdsAux,
 * while the revision counts have sdsAuxClassificacao to themselves.
 */
#include "modules/general/sales/udmIntegracaoVornDMSFuncoesGerais.h"

#include <cmath>

#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/sales/udmIntegracaoVornDMSGeral.h"
#include "platform/sql/SQLDataSet.h"

TdmIntegracaoVornDMSFuncoesGerais* dmIntegracaoVornDMSFuncoesGerais = nullptr;

namespace {

// Every statement gets its parameters written into the text on SQL Server; branch 1 translates.
TVariantePar VarianteIntegracaoFuncoesGerais() {
    // The constructor passes this variant to the base class, so it holds for both work datasets.
    TVariantePar variante;
    variante.PreTraducao = TPreTraducao::Nenhuma;
    variante.Inlining = TInlining::TodoComando;
    return variante;
}

// The current vehicles of the customer with their record, model, family and latest sale.
const QString kVeiculosDoCliente = QStringLiteral(
    " from OFI_FICHA_PROPRIETARIO FP"
    " inner join OFI_FICHA_SEGUIMENTO FS on FS.CHASSI = FP.CHASSI"
    " inner join VEI_MODELO MO on MO.EMPRESA = FS.EMPRESA and MO.MODELO = FS.MODELO"
    " inner join VEI_FAMILIA FA on FA.EMPRESA = MO.EMPRESA and FA.FAMILIA = MO.FAMILIA"
    " inner join VEI_VEICULO VE on VE.CHASSI = FS.CHASSI and VE.DTA_VENDA ="
    " (select max(V2.DTA_VENDA) from VEI_VEICULO V2 where V2.CHASSI = FS.CHASSI)"
    " where FP.CLIENTE = :CLIENTE and FP.PROPRIETARIO_ATUAL = 'S'");

// The periodic-table items of the chassis's model cycle; a null sale bound is open.
const QString kItensDoCiclo = QStringLiteral(
    " from OFI_FICHA_SEGUIMENTO FS"
    " inner join VEI_MODELO MO on MO.EMPRESA = FS.EMPRESA and MO.MODELO = FS.MODELO"
    " inner join VEI_FAMILIA FA on FA.EMPRESA = MO.EMPRESA and FA.FAMILIA = MO.FAMILIA"
    " inner join OFI_CICLO_MODELO CM on CM.MARCA = FA.MARCA and CM.MODELO = FS.MODELO"
    " inner join OFI_CICLO_MODELO_ANO CA on CA.ID_CICLO_MODELO = CM.ID"
    " inner join OFI_CICLO_TAB_PERIODICOS_ITENS IT on IT.ID_CICLO_TAB_PERIODICO = CA.ID_PERIODICO"
    " where FS.CHASSI = :CHASSI"
    " and IT.GRUPO_MANUTENCAO = coalesce(FS.GRUPO_MANUTENCAO, 2)"
    " and FS.ANO_MODELO between CA.ANO_INI and CA.ANO_FIM"
    " and coalesce(FS.DTA_PRIMEIRA_VENDA, FS.DTA_VENDA) between coalesce(CA.DTA_VENDA_INI, :VENDA_INI)"
    " and coalesce(CA.DTA_VENDA_FIM, :VENDA_FIM)"
    " and (FS.DTA_PRIMEIRA_VENDA is not null or FS.DTA_VENDA is not null)");

// A year of 365.25 days divided by 12. It turns a span of days into average months in
// BuscaNroRevisoes.
const double kDiasPorMes = 30.4375;

// The quoted codes of a list as bound values NOME0, NOME1, ...; the text of the "in" list.
QString ValoresDaLista(const QString& lista, const QString& nome, TValoresSQL& valores) {
    // For nome MARCA the list 'A', 'B' becomes the text ":MARCA0, :MARCA1", with A and B bound
    // under those names. Binding the codes keeps their content out of the SQL text.
    QStringList marcadores;
    const QStringList itens = lista.split(QLatin1Char(','));
    for (const QString& item : itens) {
        QString codigo = item.trimmed();
        // The size test keeps a single quote character from being taken as both the opening and
        // the closing quote.
        if (codigo.startsWith(QLatin1Char('\'')) && codigo.endsWith(QLatin1Char('\'')) && codigo.size() >= 2) {
            codigo = codigo.mid(1, codigo.size() - 2);
        }
        // The number is the count of markers so far, so it starts at 0 and stays unique within the
        // list. Two lists in one statement need different values of nome.
        const QString marcador = nome + QString::number(marcadores.size());
        // A doubled quote inside a quoted code stands for one quote, so 'D''A' is bound as D'A.
        valores.Texto(marcador, codigo.replace(QStringLiteral("''"), QStringLiteral("'")));
        marcadores.append(QLatin1Char(':') + marcador);
    }
    return marcadores.join(QStringLiteral(", "));
}

// Names the column of one condition set: MARCA with set 2 gives MARCA_C2.
QString ColunaCondicao(const QString& coluna, int conjunto) {
    return coluna + QStringLiteral("_C") + QString::number(conjunto);
}

}  // namespace

TdmIntegracaoVornDMSFuncoesGerais::TdmIntegracaoVornDMSFuncoesGerais()
    : TdmIntegracaoVornDMS(VarianteIntegracaoFuncoesGerais()) {
    // sdsAux comes with a provider. sdsAuxClassificacao is created as a dataset alone.
    const TPar aux = Par(QStringLiteral("Aux"), QString(), poAllowCommandText, upWhereKeyOnly);
    sdsAux = aux.sds;
    dspAux = aux.dsp;
    sdsAuxClassificacao = DataSet(QStringLiteral("sdsAuxClassificacao"));
}

// Worked example: 'A','B','C holds five quotes. The odd last quote is dropped along with what
// follows it, then the comma, which leaves 'A','B'. Text without a complete item gives an empty
// string, which TestaParametroClassificacao treats as no filter.
QString TdmIntegracaoVornDMSFuncoesGerais::AjustaListaAspas(const QString& Lista) {
    // Fewer than two quotes hold no complete item.
    if (Lista.count(QLatin1Char('\'')) < 2) {
        return QString();
    }
    QString lista = Lista;
    // Works on the local copy by reference and stops at a quote or when nothing is left.
    const auto cortaAteAspas = [&lista]() {
        while (!lista.isEmpty() && !lista.endsWith(QLatin1Char('\''))) {
            lista.chop(1);
        }
    };
    cortaAteAspas();
    // The parity is taken from the untouched Lista. The first cut removed no quote, so it holds
    // for the copy too. An odd count means the last quote opens an item that was never closed.
    if (Lista.count(QLatin1Char('\'')) % 2 != 0) {
        lista.chop(1);
        cortaAteAspas();
    }
    return lista;
}

QString TdmIntegracaoVornDMSFuncoesGerais::MontaCondicaoEmpresaRevenda(const QString& Lista,
                                                                      const QString& CampoEmpresa,
                                                                      const QString& CampoRevenda, int Modo,
                                                                      const QString& Separador) {
    return TdmFuncoesGeraisServer::SQLEmpresaRevenda(Lista, CampoEmpresa, CampoRevenda, Modo, Separador);
}

// The return value 0 covers three cases: the branch does not classify, the credit check found
// something, or no set was met. In the last case alone the customer record is reset to N.
int TdmIntegracaoVornDMSFuncoesGerais::ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                         int Cliente, const QString& BancoDados,
                                                         const QString& DataProcessamento, int Opcao) {
    Q_UNUSED(Opcao);
    sPbBanco = BancoDados;
    PreparaDataSet(*sdsAux, Conexao);
    const TDateTime processamento = StrToDateTime(DataProcessamento);
    QString colunas = QStringLiteral("CLASSIFICA_CLIENTE_ESPECIAL");
    const QStringList campos = {QStringLiteral("NRO_VEICULO"), QStringLiteral("PERIODO_AQUISICAO"),
                                QStringLiteral("CONDICAO"),    QStringLiteral("MARCA"),
                                QStringLiteral("MODELO"),      QStringLiteral("LOCAL_COMPRA"),
                                QStringLiteral("TIPO_VEICULO"), QStringLiteral("REVISAO")};
    // The columns are requested set by set in the order of campos, and the reading below relies on
    // that order. A new field therefore belongs in campos, with the positions passed to valor
    // adjusted.
    for (int conjunto = 1; conjunto <= 3; ++conjunto) {
        for (const QString& campo : campos) {
            colunas += QStringLiteral(", ") + ColunaCondicao(campo, conjunto);
        }
    }
    const QList<QVariantList> parametro = Consulta(
        *sdsAux,
        QStringLiteral("select ") + colunas +
            QStringLiteral(" from CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), Empresa).Inteiro(QStringLiteral("REVENDA"), Revenda).Params);
    // A branch without a parameter row is handled like one whose flag is not S.
    if (parametro.isEmpty() || parametro.first().at(0).toString() != QLatin1String("S")) {
        return 0;
    }
    {
        // The inner braces end the life of credito before the condition sets are tested. The check
        // runs with status 1 and without contact, service order or instalments, so it looks at the
        // customer's general standing. Any code above 0 leaves the stored class as it was.
        TModuloDaChamada<TdmIntegracaoVornDMSGeral> credito(dmIntegracaoVornDMSGeral);
        if (credito->VerificaCreditoClienteA(Conexao, Empresa, Revenda, 0, 0, 0, Cliente, 1, QString(),
                                             DataProcessamento, BancoDados, QString()) > 0) {
            return 0;
        }
    }
    const QVariantList& linha = parametro.first();
    int resultado = 0;
    // The sets are tried in ascending order and the first one met ends the loop, so set 1 wins
    // over 2 and 3.
    for (int conjunto = 1; conjunto <= 3 && resultado == 0; ++conjunto) {
        // Column 0 is the classification flag and each set takes eight columns, so the sets start
        // at 1, 9 and 17.
        const int base = 1 + (conjunto - 1) * campos.size();
        const auto valor = [&linha, base](int i) { return linha.at(base + i); };
        const int nroVeiculos = valor(0).toInt();
        // A set without a vehicle count is regarded as not filled in, unless its REVISAO column
        // says S.
        if (nroVeiculos <= 0 && valor(7).toString() != QLatin1String("S")) {
            continue;
        }
        if (TestaParametroClassificacao(Conexao, Empresa, Cliente, nroVeiculos, valor(1).toInt(), valor(2).toInt(),
                                        valor(3).toString(), valor(4).toString(), valor(5).toString(),
                                        valor(6).toString(), BancoDados, DataProcessamento)) {
            resultado = conjunto;
        }
    }
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("CLIENTE"), Cliente);
    QString atualiza;
    // The record is written on each run that gets this far. A customer who keeps the same class
    // still gets the new processing date, and one who meets no set loses the date.
    if (resultado == 0) {
        atualiza = QStringLiteral("Update FAT_CLIENTE set TIPOCLI = 'N', DTA_INCLUSAO_ESPECIAL = null");
    } else {
        atualiza = QStringLiteral("Update FAT_CLIENTE set TIPOCLI = :TIPOCLI, DTA_INCLUSAO_ESPECIAL = :DATA");
        // The class is stored as text, so set 2 becomes "2". The date is stored without its time
        // of day.
        valores.Texto(QStringLiteral("TIPOCLI"), QString::number(resultado))
            .Data(QStringLiteral("DATA"), DateOf(processamento));
    }
    Executa(*sdsAux, atualiza + QStringLiteral(" where CLIENTE = :CLIENTE"), valores.Params);
    return resultado;
}

// Each filled argument adds one condition to filtro and, where needed, its values to valores; an
// empty one leaves that aspect open. This method sets just the connection on sdsAux and leaves
// sPbBanco as the caller had it.
bool TdmIntegracaoVornDMSFuncoesGerais::TestaParametroClassificacao(
    TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos, int Aquisicao, int Condicao,
    const QString& Marca, const QString& Modelo, const QString& Local, const QString& NovoUsado,
    const QString& BancoDados, const QString& DataProcessamento) {
    Q_UNUSED(Empresa);
    sdsAux->SetSQLConnection(Conexao);
    const TDateTime processamento = StrToDateTime(DataProcessamento);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("CLIENTE"), Cliente);
    QString filtro;
    // The list is trimmed to complete items first, so a text cut off in the middle of a code
    // cannot produce a broken "in" list.
    const QString marcas = AjustaListaAspas(Marca);
    if (!marcas.isEmpty()) {
        filtro += QStringLiteral(" and FA.MARCA in (") + ValoresDaLista(marcas, QStringLiteral("MARCA"), valores) +
                  QLatin1Char(')');
    }
    const QString modelos = AjustaListaAspas(Modelo);
    if (!modelos.isEmpty()) {
        filtro += QStringLiteral(" and MO.MODELO in (") +
                  ValoresDaLista(modelos, QStringLiteral("MODELO"), valores) + QLatin1Char(')');
    }
    // The brackets keep the alternatives of several branches together, so they do not loosen the
    // other conditions.
    if (!Local.isEmpty()) {
        filtro += QStringLiteral(" and (") +
                  MontaCondicaoEmpresaRevenda(Local, QStringLiteral("FS.EMPRESA"), QStringLiteral("FS.REVENDA"), 0,
                                              QStringLiteral(",")) +
                  QLatin1Char(')');
    }
    // Only the first letter counts. A value that starts with neither N nor U lets new and used
    // vehicles through.
    if (NovoUsado.startsWith(QLatin1Char('N'))) {
        filtro += QStringLiteral(" and VE.NOVO_USADO = 'N'");
    } else if (NovoUsado.startsWith(QLatin1Char('U'))) {
        filtro += QStringLiteral(" and VE.NOVO_USADO = 'U'");
    }
    // With Aquisicao 12, vehicles sold on or after the same day one year before the processing
    // date count. Zero or less sets no lower bound.
    if (Aquisicao > 0) {
        filtro += QStringLiteral(" and FS.DTA_VENDA >= :AQUISICAO");
        valores.Data(QStringLiteral("AQUISICAO"), DateOf(IncMonth(processamento, -Aquisicao)));
    }
    const QList<QVariantList> contagem =
        Consulta(*sdsAux, QStringLiteral("select count(FP.CHASSI) NRO_VEICULOS") + kVeiculosDoCliente + filtro,
                 valores.Params);
    // Reaching the number is enough: with NroVeiculos 3, three or more vehicles pass.
    const bool quantidade = !contagem.isEmpty() && contagem.first().at(0).toInt() >= NroVeiculos;
    bool revisoes = false;
    if (quantidade && Condicao == 1) {
        revisoes = true;
        // The same filter and values are used again, so the revisions are checked on exactly the
        // vehicles counted above. The chassis are already in a list before BuscaNroRevisoes runs
        // its own queries.
        const QList<QVariantList> chassis =
            Consulta(*sdsAux, QStringLiteral("select FP.CHASSI") + kVeiculosDoCliente + filtro, valores.Params);
        for (const QVariantList& chassi : chassis) {
            int devidas = 0;
            // The services done must equal those due. The first chassis where they differ settles
            // the answer and saves the queries for the rest.
            if (BuscaNroRevisoes(Conexao, chassi.at(0).toString(), BancoDados, 0, DataProcessamento, devidas) !=
                devidas) {
                revisoes = false;
                break;
            }
        }
    }
    if (Condicao == 1) {
        return quantidade && revisoes;
    }
    // A Condicao other than 1 or 2 is not met, whatever the vehicle count.
    return Condicao == 2 && quantidade;
}

// Returns the items done and gives the items due through TotalRevisoes, so a caller needs both
// values to judge a vehicle.
int TdmIntegracaoVornDMSFuncoesGerais::BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi,
                                                        const QString& BancoDados, int Empresa,
                                                        const QString& DataProcessamento, int& TotalRevisoes) {
    Q_UNUSED(Empresa);
    // Cleared first, so the caller does not see an old value if a later step raises.
    TotalRevisoes = 0;
    sPbBanco = BancoDados;
    PreparaDataSet(*sdsAuxClassificacao, Conexao);
    const TDateTime processamento = StrToDateTime(DataProcessamento);
    TValoresSQL valores;
    // The two far dates replace missing sale bounds of a cycle, which lets "between" work without
    // separate null tests. All statements below share valores, and each names just the values it
    // uses.
    valores.Texto(QStringLiteral("CHASSI"), Chassi)
        .Data(QStringLiteral("VENDA_INI"), EncodeDate(1900, 1, 1))
        .Data(QStringLiteral("VENDA_FIM"), EncodeDate(2999, 12, 31));
    const QList<QVariantList> ficha = Consulta(
        *sdsAuxClassificacao,
        QStringLiteral("select KM_MEDIA, coalesce(DTA_PRIMEIRA_VENDA, DTA_VENDA) from OFI_FICHA_SEGUIMENTO where "
                       "CHASSI = :CHASSI"),
        valores.Params);
    // Without a record or a sale date both limits stay at 0. The item query then counts nothing
    // either, because it needs a record with a sale date.
    int meses = 0;
    double kmMedia = 0;
    if (!ficha.isEmpty()) {
        kmMedia = ficha.first().at(0).toDouble();
        if (!ficha.first().at(1).isNull()) {
            // Whole average months between the sale and the processing date.
            meses = int(std::trunc((processamento - ficha.first().at(1).toDouble()) / kDiasPorMes));
        }
    }
    // KM_MEDIA is used as a monthly figure. An average of 1000 over 12 months gives a limit of
    // 12000, and an item is due once either its distance or its months are reached.
    valores.Numero(QStringLiteral("KM"), kmMedia * meses).Inteiro(QStringLiteral("MESES"), meses);
    const QList<QVariantList> devidas = Consulta(
        *sdsAuxClassificacao,
        QStringLiteral("select count(*) NRO_SERVICOS") + kItensDoCiclo +
            QStringLiteral(" and (IT.KM <= :KM or IT.QTD_MESES <= :MESES)"),
        valores.Params);
    TotalRevisoes = devidas.isEmpty() ? 0 : devidas.first().at(0).toInt();
    // Asking with "exists" counts an item once, even when several contacts or services match it.
    // The contact must have the item's revision type, and a service with SITUACAO N in its order
    // must have the item's MAODEOBRA.
    const QList<QVariantList> feitas = Consulta(
        *sdsAuxClassificacao,
        QStringLiteral("select count(*) NRO_SERVICOS") + kItensDoCiclo +
            QStringLiteral(
                " and exists (select 1 from CAC_CONTATO CC where CC.CHASSI = FS.CHASSI"
                " and CC.TIPO_REVISAO_SERVICO = IT.TIPO_REVISAO_SERVICO"
                " and exists (select 1 from OFI_SERVICO_OS SO inner join OFI_SERVICO SE on SE.EMPRESA = SO.EMPRESA"
                " and SE.SERVICO = SO.SERVICO where SO.EMPRESA = CC.EMPRESA and SO.REVENDA = CC.REVENDA"
                " and SO.CONTATO = CC.CONTATO and SO.SITUACAO = 'N' and SE.MAODEOBRA = IT.MAODEOBRA))"),
        valores.Params);
    return feitas.isEmpty() ? 0 : feitas.first().at(0).toInt();
}
