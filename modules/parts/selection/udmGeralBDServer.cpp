/*
 * Declares the statements of the part-selection server and creates a dataset and provider pair for
 * most of them. Construction first creates the pairs, then publishes the module through a global
 * pointer and last prepares it with the program's connection. Some statements are fixed and run as
 * written; others are starting texts that the client may replace. For the pairs that locate rows
 * by key, a handler run after opening marks which fields form that key.
 */
#include "modules/parts/selection/udmGeralBDServer.h"

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"

// Does not own the module: the constructor sets it and the destructor clears it. The client
// pricing code uses it without a test, so the server module must exist before a part selection is
// opened.
TdmGeralBDServer* dmGeralBDServer = nullptr;

namespace {

// Client dataset names reach their providers by the lower-case prefix and any letter case.
TVariantePar VarianteGeralBD() {
    TVariantePar variante;
    variante.RegraNome = TRegraNome::IgnoraCaixa;
    variante.PreTraducao = TPreTraducao::TextosComParametro;
    variante.Inlining = TInlining::TodoComando;
    return variante;
}

// Every field written only; the key fields the result has also locate the row.
void MarcaChave(TDataSet& dataSet, std::initializer_list<const char*> chave) {
    // The general handler must run first. The key flags are then assigned over what it left; in
    // the opposite order it could wipe them out.
    sdsPadraoAfterOpen(dataSet);
    for (const char* nome : chave) {
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            campo->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
}

// Has no branch filter, so it gives one line per branch that stocks the item. DISPONIVEL here is
// QTD_CONTABIL under a second name, not the MovimentaItem balance shown in the selection.
constexpr const char* kRevenda =
    "select EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_PEDIDA, DEMANDA_MEDIA, QTD_CONTABIL DISPONIVEL "
    "from "
    "PEC_ITEM_REVENDA where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque order by REVENDA";
constexpr const char* kDetPeca =
    "select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = "
    ":Item_Estoque";
// Inner joins drop an alternative that no branch stocks. One stocked in three branches gives three
// lines, told apart by REVENDA.
constexpr const char* kAlternativa =
    "select PIA.EMPRESA, PIA.ITEM_ESTOQUE, PIA.ITEM_ESTOQUE_REFERENCIADO, PIA.COD_REFERENCIA_MBB, "
    "PIE.ITEM_ESTOQUE_PUB, PIE.PRECO_PUBLICO_ATUAL PRECO, PIR.ITEM_ESTOQUE, PIR.REVENDA, "
    "PIE.PRECO_ALTERNATIVO "
    "from PEC_ITEM_ALTERNATIVO PIA inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIA.EMPRESA and "
    "PIE.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO inner join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = "
    "PIA.EMPRESA "
    "and PIR.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO where PIA.EMPRESA = :Empresa and PIA.ITEM_ESTOQUE "
    "= "
    ":Item_Estoque";
// A kit component reaches its stock items through ITEM_PUBLICO, so a component related to two
// stock items gives two lines, each with the full kit quantity.
constexpr const char* kKitCon =
    "select TBR.EMPRESA, TBR.ITEM_PUBLICO, PK.KIT PK_KIT, PK.EMPRESA PK_EMPRESA, PK.ITEM_ESTOQUE "
    "PK_ITEM_ESTOQUE, "
    "PK.QUANTIDADE, IE.ITEM_ESTOQUE IE_ITEM_ESTOQUE, IE.ITEM_ESTOQUE_PUB, IE.PRECO_PUBLICO_ATUAL PRECO from "
    "PEC_ITEM_RELACAO TBR, PEC_PECAS_KIT PK, PEC_ITEM_ESTOQUE IE where PK.ITEM_ESTOQUE = TBR.ITEM_PUBLICO "
    "and "
    "TBR.ITEM_ESTOQUE = IE.ITEM_ESTOQUE and TBR.EMPRESA = PK.EMPRESA and IE.EMPRESA = PK.EMPRESA and "
    "PK.EMPRESA = "
    ":Empresa and PK.KIT = :Kit order by IE.ITEM_ESTOQUE_PUB";
// The -1 makes this a starting text that brings the columns without real items until the client
// sends its own condition. The client's row calculation looks up ITEM_ESTOQUE, PRECO,
// ITEM_ESTOQUE_SUBSTITUTO and CODIGO_TRIBUTACAO_S by name; if the PRECO alias were lost, prices
// would no longer be calculated. PIRJ is joined without a branch, so a condition that does not fix
// PIRJ.REVENDA repeats the item for each branch that stocks it. ITEM_PUB_REFERENCIADO shows one
// alternative, the one with the lowest item number.
constexpr const char* kSelPeca =
    "select PIE.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, "
    "PIE.GRUPO_DESCONTO, "
    "PIE.ITEM_ESTOQUE_SUBSTITUTO, PIE.UNIDADE_MEDIDA, PIE.UTILIZACAO_ITEM, PIE.PRECO_PUBLICO_ATUAL PRECO, "
    "PIE.PRECO_GARANTIA, PIE.PRECO_GARANTIA_BALCAO, PIE.PRECO_BASE_GARANTIA, PIE.CLASSE_FABRICA, "
    "PIE.PRECO_A_VISTA, "
    "PIE.GRUPO, PIE.DTA_DO_CADASTRO, PIE.QTD_EMBALAGEM, PIE.CATEGORIA, PIE.ALIQUOTA_IPI, "
    "PIE.DTA_PRECO_ATUAL, "
    "PIE.DEMANDA_DIARIA_GMB, PIE.ITEM_DE_FABRICA, PIE.ACRESCIMO_DESCONTO, PIE.IPI_VENDA, PIE.FORNECEDOR, "
    "PIE.LOTE_ECONOMICO, PGR.GRUPO_DA_MONTADORA, PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, "
    "PIE.PRECO_ALTERNATIVO, "
    "PIE.CANCEL_DISTRIB, PIE.DTA_CANCEL_DISTRIB, PIE.CODIGO_TRIBUTACAO_S, 0 MVA, PIE.ITEM_RECON, "
    "PIRJ.CODIGO_ITEM_VELTRAM, (select IR.ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE IR where IR.EMPRESA = "
    "PIE.EMPRESA "
    "and IR.ITEM_ESTOQUE = (select min(PIA.ITEM_ESTOQUE_REFERENCIADO) from PEC_ITEM_ALTERNATIVO PIA where "
    "PIA.EMPRESA = PIE.EMPRESA and PIA.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE)) ITEM_PUB_REFERENCIADO, "
    "PIE.PCT_PIS_IMPORTA "
    "from PEC_ITEM_ESTOQUE PIE left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and "
    "PGD.GRUPO_DESCONTO "
    "= PIE.GRUPO_DESCONTO left join PEC_GRUPO PGR on PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO inner "
    "join "
    "PEC_ITEM_REVENDA PIRJ on PIRJ.EMPRESA = PIE.EMPRESA and PIRJ.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where "
    "PIE.ITEM_ESTOQUE = -1";
constexpr const char* kMensagemRec =
    "select * from GER_MENSAGEM where DTA_MENSAGEM >= :DataIni and USUARIO_DESTINO = :Usuario";
constexpr const char* kMensagemEnv =
    "select * from GER_MENSAGEM where DTA_MENSAGEM >= :DataIni and USUARIO_ORIGEM = :Usuario";
// Conditions meant to match no message: the text gives the columns until the client sends another.
constexpr const char* kMensagemVazia =
    "select * from GER_MENSAGEM where DTA_MENSAGEM is null and USUARIO_ORIGEM = -1 and USUARIO_DESTINO = -1";

}  // namespace

TdmGeralBDServer::TdmGeralBDServer(QObject* owner) : TDataModuleServer(VarianteGeralBD(), owner) {
    CriaComponentes();
    dmGeralBDServer = this;
    SetaConexao(Aplicacao);
}

TdmGeralBDServer::~TdmGeralBDServer() {
    // Cleared just when it still points here, so destroying an older module does not cut off a
    // newer one that has taken its place.
    if (dmGeralBDServer == this) {
        dmGeralBDServer = nullptr;
    }
}

void TdmGeralBDServer::CriaComponentes() {
    const TProviderOptions texto = poAllowCommandText;
    // poUseQuoteChar puts quotes around table and field names in the SQL the provider generates.
    const TProviderOptions textoAspas = poAllowCommandText | poUseQuoteChar;
    auto chaveRevenda = [](TDataSet& dataSet) {
        MarcaChave(dataSet, {"EMPRESA", "REVENDA", "ITEM_ESTOQUE"});
    };
    auto chaveMensagem = [](TDataSet& dataSet) {
        MarcaChave(dataSet, {"DTA_MENSAGEM", "USUARIO_ORIGEM", "USUARIO_DESTINO"});
    };
    auto chaveRegistro = [](TDataSet& dataSet) {
        MarcaChave(dataSet, {"EMPRESA", "REVENDA", "DEPARTAMENTO", "ANO_MES"});
    };
    // With options 0 the client cannot send its own text and can just fill in the parameters.
    // upWhereKeyOnly makes an update find its row by the fields chaveRevenda marks, so a stock
    // quantity changed meanwhile by someone else does not block it.
    Par(QStringLiteral("Revenda"), QString::fromLatin1(kRevenda), 0, upWhereKeyOnly).sds->AfterOpen =
        chaveRevenda;
    Par(QStringLiteral("DetPeca"), QString::fromLatin1(kDetPeca), texto, upWhereKeyOnly).sds->AfterOpen =
        chaveRevenda;
    Par(QStringLiteral("Alternativa"), QString::fromLatin1(kAlternativa), texto);
    Par(QStringLiteral("KitCon"), QString::fromLatin1(kKitCon), texto);
    Par(QStringLiteral("SelPeca"), QString::fromLatin1(kSelPeca), texto);
    // The same starting text as SelPeca; the two pairs differ in name and in the quoting of names.
    Par(QStringLiteral("SelPeca2"), QString::fromLatin1(kSelPeca), textoAspas);
    Par(QStringLiteral("MensagemRec"), QString::fromLatin1(kMensagemRec), 0, upWhereKeyOnly).sds->AfterOpen =
        chaveMensagem;
    Par(QStringLiteral("MensagemEnv"), QString::fromLatin1(kMensagemEnv), 0, upWhereKeyOnly).sds->AfterOpen =
        chaveMensagem;
    Par(QStringLiteral("MensagemRec2"), QString::fromLatin1(kMensagemVazia), textoAspas);
    // The starting text brings EMPRESA alone, so the text the client sends must include all four
    // key columns. MarcaChave marks just those it finds, and an update located by EMPRESA alone
    // would match every row of the company.
    Par(QStringLiteral("ObjetivoDepartamento"),
        QStringLiteral("select EMPRESA from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = -1"), textoAspas,
        upWhereKeyOnly)
        .sds->AfterOpen = chaveRegistro;
    Par(QStringLiteral("CustoRentabilidade"),
        QStringLiteral("select EMPRESA from GER_CUSTO_RENTABILIDADE where EMPRESA = -1"), textoAspas,
        upWhereKeyOnly)
        .sds->AfterOpen = chaveRegistro;
    Par(QStringLiteral("CustoRentabilidadeLote"),
        QStringLiteral("select EMPRESA from GER_CUSTO_RENTABILIDADE_LOTE where EMPRESA = -1"), textoAspas,
        upWhereKeyOnly)
        .sds->AfterOpen = [](TDataSet& dataSet) {
        // Rows of different lots share the other four values, so without LOTE_ECONOMICO an update
        // to one lot would reach the others of that month.
        MarcaChave(dataSet, {"EMPRESA", "REVENDA", "DEPARTAMENTO", "ANO_MES", "LOTE_ECONOMICO"});
    };
    Par(QStringLiteral("UsuarioCon"),
        QStringLiteral("select USUARIO, LOGIN from GER_USUARIO order by USUARIO"), 0);
    // This pair and Aux start without a statement, so the client must send one before opening
    // them.
    Par(QStringLiteral("ItensPromo"), QString(), textoAspas);
    Par(QStringLiteral("Aux"), QString(), textoAspas);
    sdsConsultaLoc = DataSet(QStringLiteral("sdsConsultaLoc"));
    sdsConsultaLoc1 = DataSet(QStringLiteral("sdsConsultaLoc1"));
}

void TdmGeralBDServer::SetaConexao(QObject*) {
    // Without the connection module the server is prepared with a null connection.
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
}

void TdmGeralBDServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}
