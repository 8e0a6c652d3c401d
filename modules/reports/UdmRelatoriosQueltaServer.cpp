/*
 * Builds the reports' server module, which holds named queries for the reports. The constructor
 * passes its settings to the base class, registers the queries through Par, some with a fixed
 * statement and others to be given one later, and hands over the connection last. Apart from
 * these, RetornaDataOleVariant takes a SELECT from its caller, has ComandoSelectUnico check it,
 * runs it on a cloned connection and returns the rows as a packet. The destructor closes the
 * datasets still open.
 */
#include "modules/reports/UdmRelatoriosQueltaServer.h"

#include <QRegularExpression>
#include <memory>

#include "core/utils/QORUtilsDataSet.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"

// Points to the module created last. A destructor clears it only if it still points to that same
// module, so an older one going away does not blank a newer one.
TdmRelatoriosQueltaServer* dmRelatoriosQueltaServer = nullptr;

namespace {

// Provider names ignore case; every designed text is translated at set-up with the session's
// branch, and every SQL Server open writes the values into the text.
TVariantePar VarianteRelatorios() {
    TVariantePar variante;
    variante.RegraNome = TRegraNome::IgnoraCaixa;
    variante.PreTraducao = TPreTraducao::TodoTexto;
    variante.Inlining = TInlining::TodoComando;
    variante.RevendaDoContexto = false;
    return variante;
}

// Gives one row per customer and category, for current owners. PREV_MENSAL is 160 times NRO_MAQ,
// so 3 gives 480. REGIAO, CIDADE and NOME are also the index of cdsRelAnaliseVendas, which
// declares no columns of its own, so they cannot be renamed here alone.
const QString kRelAnaliseVendas = QStringLiteral(
    "select c.regiao REGIAO,\n"
    "       c.municipio_entrega CIDADE,\n"
    "       c.cliente CLIENTE,\n"
    "       c.nome NOME,\n"
    "       fs.categoria CATEGORIA,\n"
    "       count(*) NRO_MAQ,\n"
    "       cast((count(*) * 160) as integer) PREV_MENSAL\n"
    "from fat_cliente c, ofi_ficha_proprietario fp, ofi_ficha_seguimento fs\n"
    "where c.cliente = fp.cliente\n"
    "and fp.chassi = fs.chassi\n"
    "and fp.proprietario_atual = 'S'\n"
    "and c.regiao is not null\n"
    "and c.regiao in ('09')\n"
    "and fs.categoria in ('9')\n"
    "group by c.regiao, c.municipio_entrega, c.cliente, c.nome, fs.categoria\n"
    "order by c.regiao, c.municipio_entrega, c.nome");

// A ";" outside quoted text and comments, other than one that ends the text, starts a second
// statement.
bool SemSegundoComando(const QString& texto) {
    // A doubled quote inside a text flips this twice, so 'D''A;B' is still one text and its ";"
    // does not count.
    bool aspas = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\'')) {
            aspas = !aspas;
        } else if (!aspas && c == QLatin1Char('-') && texto.mid(i, 2) == QLatin1String("--")) {
            const qsizetype fim = texto.indexOf(QLatin1Char('\n'), i);
            if (fim < 0) {
                return true;
            }
            i = fim;
        } else if (!aspas && c == QLatin1Char('/') && texto.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fim = texto.indexOf(QLatin1String("*/"), i + 2);
            if (fim < 0) {
                return false;
            }
            i = fim + 1;
        } else if (!aspas && c == QLatin1Char(';')) {
            // The first such ";" decides: "select 1;" passes, while "select 1; -- x" is refused,
            // as even a comment counts as more text.
            return texto.mid(i + 1).trimmed().isEmpty();
        }
    }
    return !aspas;
}

}  // namespace

// The first word is the run of letters at the start, so "select*from t" passes and "selection"
// does not. A text that opens with a comment, a bracket or WITH is refused too.
bool ComandoSelectUnico(const QString& texto) {
    const QString limpo = texto.trimmed();
    const qsizetype fimPalavra = limpo.indexOf(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    const QString primeira = fimPalavra < 0 ? limpo : limpo.left(fimPalavra);
    return primeira.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 && SemSegundoComando(limpo);
}

TdmRelatoriosQueltaServer::TdmRelatoriosQueltaServer(QObject* owner)
    : TDataModuleServer(VarianteRelatorios(), owner) {
    setObjectName(QStringLiteral("dmRelatoriosQueltaServer"));
    dmRelatoriosQueltaServer = this;

    const std::pair<const char*, QString> desenhados[] = {
        {"Equipe", QStringLiteral("SELECT * FROM OFI_EQUIPE_MECANICO WHERE EMPRESA = :EMPRESA AND REVENDA = "
                                  ":REVENDA ORDER BY NOME_EQUIPE")},
        {"Mecanico",
         QStringLiteral("SELECT * FROM OFI_MECANICO WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA ORDER BY "
                        "MECANICO")},
        {"ParametroCDT",
         QStringLiteral("Select * from OFI_PARAMETRO_CDT where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda")},
        {"MKLS35",
         QStringLiteral("SELECT * FROM FOR_MKLS35 WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA  AND "
                        "ANO_REF = :ANO AND MES_REF = :MES AND CODIGO_LINHA = :CODIGO_LINHA")},
        {"Secao",
         QStringLiteral("Select * from OFI_SECAO where EMPRESA = :Empresa and REVENDA = :Revenda order "
                        "by SECAO_OFICINA")},
        {"TipoServico",
         QStringLiteral("Select * from OFI_TIPO_SERVICO where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda order by TIPO_SERVICO")},
        {"RelAnaliseVendas", kRelAnaliseVendas},
    };
    for (const auto& [nome, texto] : desenhados) {
        Par(QString::fromLatin1(nome), texto, 0);
    }
    // With upWhereKeyOnly, a change written back finds its row by the key fields alone, not by the
    // old values of other columns.
    Par(QStringLiteral("IndiceFinanceiro"),
        QStringLiteral("select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa order by INDICE"), 0,
        upWhereKeyOnly);
    Par(QStringLiteral("ValorIndice"),
        QStringLiteral(
            "select * from FIN_VALOR_INDICE where EMPRESA = :Empresa and INDICE = :Indice order by "
            "DTA_INDICE"),
        0, upWhereKeyOnly);
    sdsAgenda = Par(QStringLiteral("Agenda"),
                    QStringLiteral("SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu"), 0, upWhereKeyOnly)
                    .sds;
    // This assignment takes the place of the set's handler, so it calls sdsPadraoAfterOpen itself.
    // The flags are set after opening, when the fields exist, and upWhereKeyOnly needs them to
    // know which columns find a row.
    sdsAgenda->AfterOpen = [](TDataSet& dataSet) {
        sdsPadraoAfterOpen(dataSet);
        for (const char* nome : {"MENU", "CONTADOR"}) {
            dataSet.FieldByName(QString::fromLatin1(nome)).ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    };
    for (const char* nome :
         {"Aplicacao", "Auxiliar", "Aux", "Aux1", "Aux2", "Aux3", "Aux4", "Aux5", "Aux6", "RelGer9",
          "VendedoresAgrupados", "TotMecanico", "TotServico", "ConVeiculo", "AuxItem"}) {
        Par(QString::fromLatin1(nome));
    }
    // Report sets whose statement their users give with the company and branch.
    for (const char* nome : {"RazaoTitulos", "ControleHoras", "DIRFDespesas", "DemoReceita", "PosicaoTitulos",
                             "OrdemServico", "VendasWEBEST", "VendasWEBESTResumo"}) {
        TSQLDataSet* sds = Par(QString::fromLatin1(nome), QString(), 0).sds;
        // Created by hand because there is no statement here to take them from.
        sds->Params.CreateParam(ftInteger, QStringLiteral("Empresa"));
        sds->Params.CreateParam(ftInteger, QStringLiteral("Revenda"));
    }
    sdsConsultaLoc = DataSet(QStringLiteral("sdsConsultaLoc"));
    dtsTitulosResumo = new TDataSource(this);
    dtsTitulosResumo->setObjectName(QStringLiteral("dtsTitulosResumo"));

    // Comes last, when the sets above are registered. Without dmConexao it is called with a null
    // connection.
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
}

TdmRelatoriosQueltaServer::~TdmRelatoriosQueltaServer() {
    DSServerModuleDestroy();
    if (dmRelatoriosQueltaServer == this) {
        dmRelatoriosQueltaServer = nullptr;
    }
}

void TdmRelatoriosQueltaServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}

void TdmRelatoriosQueltaServer::DSServerModuleDestroy() {
    for (TSQLDataSet* dataSet : findChildren<TSQLDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dataSet->Active()) {
            dataSet->Close();
        }
    }
}

TDataPacket TdmRelatoriosQueltaServer::RetornaDataOleVariant(const QString& pSelect) {
    if (!ComandoSelectUnico(pSelect)) {
        throw EDatabaseError(QStringLiteral("RetornaDataOleVariant executa somente um comando SELECT: %1")
                                 .arg(pSelect.trimmed()));
    }
    sdsConsultaLoc->Close();
    std::unique_ptr<TSQLConnection> clone = sqlCon->CloneConnection();
    // Added to the clone before it opens, as connection parameters are read at opening.
    clone->Params.append(QStringLiteral("FetchAll=False"));
    clone->Open();
    // Declared after the clone and so destroyed before it, also when an exception leaves the
    // method.
    TSQLDataSet consulta;
    consulta.SetName(QStringLiteral("sdsRetornaData"));
    consulta.GetMetadata = false;
    consulta.SetSQLConnection(clone.get());
    consulta.BeforeOpen = [this](TDataSet& dataSet) { sdsPadraoBeforeOpen(dataSet); };
    if (Aplicacao && Aplicacao->BancoDados == QLatin1String("SQLSERVER")) {
        // The language belongs to the SQL Server session, so the clone needs its own setting, made
        // before the query runs.
        clone->ExecuteDirect(QStringLiteral("SET LANGUAGE 'Brazilian'"));
    }
    consulta.SetCommandText(pSelect);
    consulta.Open();
    std::unique_ptr<TClientDataSet> copia;
    // The rows have to be copied while the query is open; the copy then outlives both the query
    // and the clone. Its success is checked after both are closed.
    const bool copiou = CopiaDataSet(copia, consulta);
    consulta.Close();
    clone->Close();
    if (!copiou || !copia) {
        throw EDatabaseError(
            QStringLiteral("Não foi possível copiar o resultado da consulta: %1").arg(pSelect));
    }
    return copia->Data();
}
