/*
 * Builds the SQL datasets and providers of the parts registers from a declaration table, connects
 * them, and answers small look-ups on branch parameters and service tax. The constructor creates
 * the datasets before connecting them; the session of the VIRedad02 library is opened separately
 * by CriadmServer, and its flag decides whether later calls reach the library and whether the
 * destructor finalises it. The look-ups share one auxiliary dataset, so each must copy its values
 * out and close it before another runs.
 */
#include "modules/parts/module/udmPecaServer.h"

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uBibliotecaGeral01.h"
#include "modules/parts/module/uDataSetsPeca.h"
#include "platform/libs/SiblingLibrary.h"
#include "siblings/VIRedad02/VIRedad02.h"

// The constructor points this at the newest instance and the destructor clears it only if it still
// points at the one dying.
TdmPecaServer* dmPecaServer = nullptr;

namespace {

const QString kBiblioteca = QStringLiteral("VIRedad02");

TVariantePar VariantePeca() {
    TVariantePar variante;
    variante.RegraNome = TRegraNome::CaseSensitive;
    variante.PreTraducao = TPreTraducao::TextosComParametro;
    variante.Inlining = TInlining::SelectAninhado;
    variante.GuardaTextos = true;
    return variante;
}

// Splits a ";" list and drops empty parts: "A;;B;" gives A and B. A null pointer gives an empty
// list, so a declaration may leave its list out.
QStringList Lista(const char* texto) {
    return QString::fromLatin1(texto).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Every column written but not locating the row; then the key columns the result has locate it,
// and the columns never written leave both sets.
void MarcaChave(TDataSet& dataSet, const QStringList& chave, const QStringList& naoGravados) {
    // The standard hook must run first, since the loops below overwrite the flags it sets.
    sdsPadraoAfterOpen(dataSet);
    for (const QString& nome : chave) {
        if (TField* campo = dataSet.FindField(nome)) {
            campo->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
    // Runs after the key loop, so a column named in both lists ends with no flags.
    for (const QString& nome : naoGravados) {
        if (TField* campo = dataSet.FindField(nome)) {
            campo->ProviderFlags = 0;
        }
    }
}

}  // namespace

// The order matters: SetaConexao works on the datasets that CriaComponentes has just made.
TdmPecaServer::TdmPecaServer(QObject* owner) : TDataModuleServer(VariantePeca(), owner) {
    CriaComponentes();
    dmPecaServer = this;
    SetaConexao(Aplicacao);
}

TdmPecaServer::~TdmPecaServer() {
    if (bPvBibliotecaAtiva) {
        try {
            // The session id must be the one given to DLL_InicializaPecas02. The catch around the
            // call keeps an exception from leaving the destructor, which would end the process.
            Biblioteca().Export<void (*)(int32_t)>("DLL_FinalizaPecas02")(static_cast<int32_t>(iPvIDSessao));
        } catch (const std::exception&) {
            // Finalising is best effort: the process is going away with the module.
        }
    }
    // With two instances alive the pointer belongs to the later one; destroying the earlier must
    // not clear it.
    if (dmPecaServer == this) {
        dmPecaServer = nullptr;
    }
}

void TdmPecaServer::CriaComponentes() {
    for (const TDataSetPeca& declaracao : DataSetsPeca()) {
        TSQLDataSet* sds = Par(QString::fromLatin1(declaracao.Nome), QString::fromUtf8(declaracao.Texto),
                               declaracao.Opcoes, declaracao.Modo)
                               .sds;
        // Without a key list no hook is installed here, and the list of unwritten columns is then
        // ignored too.
        if (declaracao.Chave) {
            const QStringList chave = Lista(declaracao.Chave);
            const QStringList naoGravados = Lista(declaracao.NaoGravados);
            // The lists are captured by value because the hook runs at each opening, long after
            // these locals are gone.
            sds->AfterOpen = [chave, naoGravados](TDataSet& aberto) {
                MarcaChave(aberto, chave, naoGravados);
            };
        }
    }
    // A user who may see purchase-order prices never writes the replacement prices back; the
    // proposal's data must carry them.
    TSQLDataSet& preOC = DataSetPorNome(QStringLiteral("sdsPreOC"));
    // The capture copies the hook set in the loop before this assignment replaces it. It is called
    // unconditionally, so the declaration of sdsPreOC must keep a key list. The permission is read
    // at each opening, not when the module is built.
    preOC.AfterOpen = [marca = preOC.AfterOpen](TDataSet& aberto) {
        marca(aberto);
        if (Aplicacao && Aplicacao->VisualizarOrdemCompra) {
            aberto.FieldByName(QStringLiteral("PRECO_REPOSICAO")).ProviderFlags = 0;
            aberto.FieldByName(QStringLiteral("PRECO_REPOSICAO_QTD")).ProviderFlags = 0;
        }
    };
    Provedor(QStringLiteral("dspPreOC"))->OnGetTableName = [this](TDataSetProvider& provider,
                                                                  TDataSet& dataSet, QString& tabela) {
        dspPreOCGetTableName(provider, dataSet, tabela);
    };
    // Looked up once and kept for the parameter and tax look-ups; the declaration table must go on
    // holding this name.
    sdsAuxA = DataSet(QStringLiteral("sdsAuxA"));
}

void TdmPecaServer::dspPreOCGetTableName(TDataSetProvider&, TDataSet&, QString& TableName) {
    TableName = QStringLiteral("PEC_PRE_ORDEM_COMPRA");
}

void TdmPecaServer::SetaConexao(QObject*) {
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
    PPct_ImpostosG = PPct_DespesasG = PPct_MargemG = Pct_PISG = Pct_COFINSG = -1;
    EmpresaA = RevendaA = -1;
}

TSiblingLibrary& TdmPecaServer::Biblioteca() {
    return TSiblingLibrary::Bind(kBiblioteca);
}

bool TdmPecaServer::CriadmServer() {
    // Cleared first, so that an exception from the binding or the call leaves the session marked
    // as closed.
    bPvBibliotecaAtiva = false;
    try {
        const QString versao = Aplicacao ? Aplicacao->VersaoBD : QString();
        // Only a pointer and a length in UTF-16 units cross to the library, so versao must outlive
        // the call.
        const SBTextoIn texto{reinterpret_cast<const char16_t*>(versao.utf16()),
                              static_cast<int32_t>(versao.size())};
        bPvBibliotecaAtiva = Biblioteca().Export<int32_t (*)(SBTextoIn, int32_t)>("DLL_InicializaPecas02")(
                                 texto, static_cast<int32_t>(iPvIDSessao)) != 0;
        if (!bPvBibliotecaAtiva) {
            ExibeMensagem(QStringLiteral("A biblioteca VIRedad02 recusou a versão do banco de dados [") +
                              versao + QStringLiteral("]."),
                          mtError, {mbOK});
        }
    } catch (const std::exception& erro) {
        ExibeMensagem(QStringLiteral("Não foi possível inicializar a biblioteca VIRedad02: ") +
                          QString::fromUtf8(erro.what()),
                      mtError, {mbOK});
    }
    return bPvBibliotecaAtiva;
}

bool TdmPecaServer::AtualizaTAplicacaoPecas02() {
    return AtualizaTAplicacaoPecas02(dmConexao ? dmConexao->SQLConnection : nullptr);
}

bool TdmPecaServer::AtualizaTAplicacaoPecas02(TSQLConnection* conexao) {
    if (!bPvBibliotecaAtiva) {
        return false;
    }
    Biblioteca().Export<void (*)(void*, void*, int32_t)>("DLL_AtualizaTAplicacaoPecas02")(
        Aplicacao, conexao, static_cast<int32_t>(iPvIDSessao));
    return true;
}

void TdmPecaServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}

// The column list is joined into the statement as text, so callers pass fixed literals; only the
// branch is bound. The dataset stays open on return, even with no row, for the caller to read by
// column position and close.
bool TdmPecaServer::LeParametros(int pEmpresa, int pRevenda, const QString& colunas, TSQLDataSet& destino) {
    destino.Close();
    destino.SetCommandText(
        QStringLiteral("select ") + colunas +
        QStringLiteral(" from PEC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
    destino.Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
    destino.Params.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
    destino.Open();
    return !destino.IsEmpty();
}

bool TdmPecaServer::UtilizaPoliticaAbc(int pEmpresa, int pRevenda) {
    const bool achou = LeParametros(pEmpresa, pRevenda, QStringLiteral("UTILIZA_POLT_DEPTO_ABC"), *sdsAuxA);
    // The row test comes first, so no field is read from an empty result; a missing row counts as
    // off.
    const bool resultado = achou && sdsAuxA->Fields(0).AsString() == QStringLiteral("S");
    sdsAuxA->Close();
    return resultado;
}

bool TdmPecaServer::UtilizaPoliticaOrigem(int pEmpresa, int pRevenda) {
    double percentual = 0;
    // The origin is left empty because it affects only the percentage, which is discarded here.
    return UtilizaPoliticaOrigemPercentual(pEmpresa, pRevenda, QString(), percentual);
}

bool TdmPecaServer::UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                                    double& pPercent) {
    pPercent = 0;
    bool resultado = false;
    if (LeParametros(pEmpresa, pRevenda,
                     QStringLiteral("UTILIZA_POLITICA_ORIGEM_PC_IT, PER_ORIGEM_NACIONAL_PC_IT, "
                                    "PER_ORIGEM_IMPORTADO_PC_IT"),
                     *sdsAuxA)) {
        resultado = sdsAuxA->Fields(0).AsString() == QStringLiteral("S");
        if (resultado) {
            // Only "I" takes the imported percentage; any other origin, the empty one included,
            // takes the national one. With 10 national and 15 imported, "I" gives 15 and "N" gives
            // 10. While the switch is off the percentage stays 0.
            pPercent = pOrigemPeca == QStringLiteral("I") ? sdsAuxA->Fields(2).AsFloat()
                                                          : sdsAuxA->Fields(1).AsFloat();
        }
    }
    sdsAuxA->Close();
    return resultado;
}

void TdmPecaServer::BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS,
                                     int& POperacao_fiscal, QString& PIsento_Outro) {
    // These defaults stand when the tax code has no row. PAliquota_iss gets none: without a rate
    // from either query it keeps the value the caller passed in.
    POperacao_fiscal = 1;
    PBase_ICMS = 100;
    PIsento_Outro = QStringLiteral("O");
    const int empresa = Aplicacao->Empresa;
    sdsAuxA->Close();
    sdsAuxA->SetCommandText(
        QStringLiteral("select PCT_ISSQN from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
    sdsAuxA->Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    sdsAuxA->Params.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    sdsAuxA->Open();
    if (!sdsAuxA->IsEmpty()) {
        // The branch's rate is the starting value, which the tax code may replace below.
        PAliquota_iss = sdsAuxA->Fields(0).AsFloat();
    }
    sdsAuxA->Close();
    sdsAuxA->SetCommandText(QStringLiteral(
        "select OPERACAO_FISCAL, ALIQUOTA_ISSQN, BASE_ICM, BCRED_ISEN_OUT from GER_CODIGO_TRIBUTACAO "
        "where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"));
    sdsAuxA->Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    sdsAuxA->Params.ParamByName(QStringLiteral("CODIGO")).SetAsInteger(PCodTributacao);
    sdsAuxA->Open();
    if (!sdsAuxA->IsEmpty()) {
        const TField& operacao = sdsAuxA->FieldByName(QStringLiteral("OPERACAO_FISCAL"));
        const TField& aliquota = sdsAuxA->FieldByName(QStringLiteral("ALIQUOTA_ISSQN"));
        // The code's own rate wins only for operation "5" and when filled in. With a branch rate
        // of 3 and a code rate of 2, operation "5" gives 2; another operation, or a null code
        // rate, leaves 3.
        if (operacao.AsString() == QStringLiteral("5") && !aliquota.IsNull()) {
            PAliquota_iss = aliquota.AsFloat();
        }
        // A row found replaces all three defaults, even where its columns are null.
        POperacao_fiscal = operacao.AsInteger();
        PBase_ICMS = sdsAuxA->FieldByName(QStringLiteral("BASE_ICM")).AsFloat();
        PIsento_Outro = sdsAuxA->FieldByName(QStringLiteral("BCRED_ISEN_OUT")).AsString();
    }
    sdsAuxA->Close();
}
