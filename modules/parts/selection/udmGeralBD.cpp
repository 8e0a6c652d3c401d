/*
 * Builds the client datasets behind part selection and internal mail, gives them their fields and
 * decides how their values are shown. The constructor creates the datasets and their events, then
 * SetaConexao creates the server half and hooks what happens before each opening. For the datasets
 * under the common hook, an opening first goes through PreparaCampos, which builds the layouts
 * from statements that return no rows and adds calculated and lookup fields. The dtsspreparados
 * flag lets later openings skip that work. Availability texts are not stored in the rows but asked
 * of dmGeral when a field is displayed, so that module must exist by then.
 */
#include "modules/parts/selection/udmGeralBD.h"

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/selection/udmGeralBDServer.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

TdmGeralBD* dmGeralBD = nullptr;

namespace {

// The field layouts; a key of 0 or -1 matches no row.
const QString kLayoutAlternativa = QStringLiteral(
    "select PIA.EMPRESA, PIA.ITEM_ESTOQUE, PIA.ITEM_ESTOQUE_REFERENCIADO, PIA.COD_REFERENCIA_MBB, "
    "PIE.ITEM_ESTOQUE_PUB, PIR.REVENDA, PIE.PRECO_PUBLICO_ATUAL PRECO, PIE.PRECO_ALTERNATIVO "
    "from PEC_ITEM_ESTOQUE PIE inner join PEC_ITEM_ALTERNATIVO PIA on PIA.EMPRESA = PIE.EMPRESA and "
    "PIA.ITEM_ESTOQUE_REFERENCIADO = PIE.ITEM_ESTOQUE left join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = "
    "PIA.EMPRESA "
    "and PIR.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO where PIE.EMPRESA = 0 and PIE.ITEM_ESTOQUE = 0");
// Several columns are borrowed under another alias, such as PCT_DESCONTO for MVA and DISPONIVEL or
// QTD_CONTABIL for QTD_CLIENTE_CWS. As no row comes back, the borrowed column serves only to give
// the field its type; swapping it for one of another type changes the field.
const QString kLayoutSelecao = QStringLiteral(
    "select case when PIE.DRT_MBB = 'S' then 'Sim' else 'Não' end DRT_MBB, PIE.ITEM_ESTOQUE, "
    "PIE.ITEM_ESTOQUE_PUB, "
    "PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.GRUPO_DESCONTO, PIE.ITEM_ESTOQUE_SUBSTITUTO, "
    "PIE.UNIDADE_MEDIDA, "
    "PIE.UTILIZACAO_ITEM, PIE.PRECO_PUBLICO_ATUAL PRECO, PIE.PRECO_GARANTIA, PIE.PRECO_GARANTIA_BALCAO, "
    "PIE.PRECO_BASE_GARANTIA, PIE.CLASSE_FABRICA, PIE.PRECO_A_VISTA, PIE.GRUPO, PIE.DTA_DO_CADASTRO, "
    "PIE.QTD_EMBALAGEM, NIE.QT_PEDIDO_MINIMO, PIE.CATEGORIA, PIE.ALIQUOTA_IPI, PIE.DTA_PRECO_ATUAL, "
    "PIE.DEMANDA_DIARIA_GMB, PIE.ITEM_DE_FABRICA, PIE.ACRESCIMO_DESCONTO, PIE.IPI_VENDA, PIE.FORNECEDOR, "
    "PIE.LOTE_ECONOMICO, PGR.GRUPO_DA_MONTADORA, PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, "
    "PIE.PRECO_ALTERNATIVO, "
    "PIE.CANCEL_DISTRIB, PIE.DTA_CANCEL_DISTRIB, PIE.SITUACAO, 'N' TEM_PROMOCAO, PIE.CANCELADO_FABRICA, "
    "PIE.BASE_DA_TROCA, PIE.CODIGO_TRIBUTACAO_S, PGD.PCT_DESCONTO MVA, PIE.LOTE_ECONOMICO NRO_DIAS, "
    "PIE.BASE_PIS, "
    "PIE.ITEM_RECON, PIE.BASE_COFINS, PIRJ.CODIGO_ITEM_VELTRAM, PIE.LOTE_COMPRA, PGD.PCT_DESCONTO "
    "DISPONIVEL, "
    "PIE.PRECO_A_VISTA PRECO_ACRESCIMO_PARTILHA, PIRJ.QTD_CONTABIL QTD_PERTENCE_TERCEIROS, PIRJ.QTD_CONTABIL "
    "QTD_CLIENTE_CWS, PIRJ.QTD_CONTABIL QTD_ESTOQUE_PADRAO, PIE.ITEM_ESTOQUE_PUB ITEM_PUB_REFERENCIADO, "
    "PIE.PCT_PIS_IMPORTA, PIE.SUBSTITUIDO_VNR_FIAT, PIE.SUBSTITUIDO_CITROEN_PEUGEOT, PIE.ORIGEM_PECA "
    "from PEC_ITEM_ESTOQUE PIE left join NIS_ITEM_ESTOQUE NIE on NIE.EMPRESA = PIE.EMPRESA and "
    "NIE.ITEM_ESTOQUE = "
    "PIE.ITEM_ESTOQUE left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = "
    "PIE.GRUPO_DESCONTO left join PEC_GRUPO PGR on PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO inner "
    "join "
    "PEC_ITEM_REVENDA PIRJ on PIRJ.EMPRESA = PIE.EMPRESA and PIRJ.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where "
    "PIE.ITEM_ESTOQUE = -1");
const QString kLayoutMensagem = QStringLiteral(
    "select * from GER_MENSAGEM where DTA_MENSAGEM is null and USUARIO_ORIGEM = -1 and USUARIO_DESTINO = -1");

const QString kValor = QStringLiteral("###,###,##0.00");

// Adds a field that no query fills; its value comes from the dataset's OnCalcFields or its text
// from OnGetText. The reference returned lets the caller go on setting properties.
TField& Calculado(TDataSet& dataSet, const QString& nome, TFieldType tipo, const QString& rotulo,
                  int tamanho = 0) {
    TField& campo = dataSet.AddField(nome, tipo, fkCalculated, tamanho);
    campo.DisplayLabel = rotulo;
    return campo;
}

TField& Flutuante(TDataSet& dataSet, const QString& nome, const QString& rotulo, const QString& formato) {
    TField& campo = Calculado(dataSet, nome, ftFloat, rotulo);
    campo.DisplayFormat = formato;
    campo.Precision = 2;
    return campo;
}

// Does nothing for a column the opened query lacks, so one list of labels can serve selections
// with different columns. An empty label also leaves the width alone, which is why the format-only
// calls can pass 0.
void Rotulo(TDataSet& dataSet, const char* nome, const QString& rotulo, int largura,
            const QString& formato = {}) {
    if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
        if (!rotulo.isEmpty()) {
            campo->DisplayLabel = rotulo;
            campo->DisplayWidth = largura;
        }
        if (!formato.isEmpty()) {
            campo->DisplayFormat = formato;
        }
    }
}

void cdsSelPecaAfterOpen(TDataSet& dataSet) {
    Rotulo(dataSet, "ITEM_ESTOQUE_PUB", QStringLiteral("Item Estoque"), 22);
    Rotulo(dataSet, "DES_ITEM_ESTOQUE", QStringLiteral("Descrição"), 40);
    Rotulo(dataSet, "UNIDADE_MEDIDA", QStringLiteral("UM"), 3);
    Rotulo(dataSet, "PRECO", QStringLiteral("Preço"), 15, kValor);
    Rotulo(dataSet, "PRECO_REAL", QStringLiteral("Preço"), 15, kValor);
    Rotulo(dataSet, "ITEM_ESTOQUE_SUBSTITUTO", QStringLiteral("Substituto"), 10);
    Rotulo(dataSet, "ITEM_PUB_REFERENCIADO", QStringLiteral("Item Alternativo"), 22);
    // These columns get only a number format and keep the label and width they already have.
    for (const char* nome : {"DISPONIVEL", "PRECO_GARANTIA", "PRECO_A_VISTA"}) {
        Rotulo(dataSet, nome, QString(), 0, kValor);
    }
    for (const char* nome :
         {"PCT_DESCONTO", "PCT_DESCONTO_VENDA", "PRECO_ALTERNATIVO", "MVA", "PRECO_ACRESCIMO_PARTILHA"}) {
        Rotulo(dataSet, nome, QString(), 0, QStringLiteral("###,##0.00"));
    }
}

// The counter-sale availability of the row's item: "0,000" when negative.
void Disponivel(int empresa, int revenda, int item, QString& texto) {
    // Each request for the text makes one MovimentaItem call, and the field's own value plays no
    // part. A quantity of -2 therefore shows as "0,000", while a positive one shows three
    // decimals.
    const double quantidade = dmGeral->MovimentaItem(empresa, revenda, item, QStringLiteral("DISPONIVEL"),
                                                     QStringLiteral("BALCAO"), 0);
    texto =
        quantidade < 0 ? QStringLiteral("0,000") : FormatFloat(QStringLiteral("###,###,##0.000"), quantidade);
}

int Inteiro(const TDataSet& dataSet, const char* nome) {
    return dataSet.FieldByName(QString::fromLatin1(nome)).AsInteger();
}

// The unnamed flag is ignored, so the same text is given for display and for editing.
void cdsRevendaDISPONIVELGetText(TField& campo, QString& texto, bool) {
    const TDataSet& linha = campo.DataSet();
    Disponivel(Inteiro(linha, "EMPRESA"), Inteiro(linha, "REVENDA"), Inteiro(linha, "ITEM_ESTOQUE"), texto);
}

// Counts the stock of the alternative part, ITEM_ESTOQUE_REFERENCIADO, and not of the part it
// stands in for.
void cdsAlternativaDISPONIVELGetText(TField& campo, QString& texto, bool) {
    const TDataSet& linha = campo.DataSet();
    Disponivel(Inteiro(linha, "EMPRESA"), Inteiro(linha, "REVENDA"),
               Inteiro(linha, "ITEM_ESTOQUE_REFERENCIADO"), texto);
}

// The branch comes from the session here, while the company and the item come from the kit row.
void cdsKitConDISPONIVELGetText(TField& campo, QString& texto, bool) {
    const TDataSet& linha = campo.DataSet();
    Disponivel(Inteiro(linha, "PK_EMPRESA"), Aplicacao->Revenda, Inteiro(linha, "IE_ITEM_ESTOQUE"), texto);
}

// Attaches the availability text to the DISPONIVEL field of the opened list, when it has one.
TDataSet::TDataSetNotifyEvent LigaDisponivel(void (*handler)(TField&, QString&, bool)) {
    // The field is looked up at every opening instead of being kept, so the handler goes to
    // whichever field the list has at that moment.
    return [handler](TDataSet& dataSet) {
        if (TField* disponivel = dataSet.FindField(QStringLiteral("DISPONIVEL"))) {
            disponivel->OnGetText = handler;
        }
    };
}

// A cost of zero or below shows as "0,00", so a negative cost never reaches the screen as such.
void cdsSelPecaPRC_CUSTOGetText(TField& campo, QString& texto, bool) {
    const double custo = campo.AsFloat();
    texto = custo > 0 ? FormatFloat(kValor, custo) : QStringLiteral("0,00");
}

}  // namespace

// The datasets must exist before SetaConexao runs, because it searches the module's children and
// assigns handlers to cdsSelPeca. The newest instance takes over the global pointer.
TdmGeralBD::TdmGeralBD(QObject* owner) : TDataModuleClient(owner) {
    CriaComponentes();
    dmGeralBD = this;
    SetaConexao();
}

TdmGeralBD::~TdmGeralBD() {
    // The global is cleared only if it still points here; destroying an older instance must not
    // cut off a newer one.
    if (dmGeralBD == this) {
        dmGeralBD = nullptr;
    }
}

void TdmGeralBD::CriaComponentes() {
    cdsRevenda = ClientDataSet(QStringLiteral("cdsRevenda"));
    cdsDetPeca = ClientDataSet(QStringLiteral("cdsDetPeca"));
    cdsAlternativa = ClientDataSet(QStringLiteral("cdsAlternativa"));
    cdsSelPeca = ClientDataSet(QStringLiteral("cdsSelPeca"));
    cdsKitCon = ClientDataSet(QStringLiteral("cdsKitCon"));
    cdsMensagemRec = ClientDataSet(QStringLiteral("cdsMensagemRec"));
    cdsMensagemEnv = ClientDataSet(QStringLiteral("cdsMensagemEnv"));
    cdsPrecoRegiao = ClientDataSet(QStringLiteral("cdsPrecoRegiao"));
    cdsObjetivoDepartamento = ClientDataSet(QStringLiteral("cdsObjetivoDepartamento"));
    cdscustoRentabilidade = ClientDataSet(QStringLiteral("cdscustoRentabilidade"));
    cdsCustoRentabilidadeLote = ClientDataSet(QStringLiteral("cdsCustoRentabilidadeLote"));
    sdsMensagemRec2 = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsMensagemRec2"));
    sdsSelPeca2 = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsSelPeca2"));
    sdsItensPromo = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsItensPromo"));
    sdsAux = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux"));

    // Declares the named parameters up front so that screens can assign them by name before
    // opening; ftUnknown leaves the type undeclared.
    auto parametros = [](TClientDataSet* dataSet,
                         std::initializer_list<std::pair<const char*, TFieldType>> lista) {
        for (const auto& [nome, tipo] : lista) {
            dataSet->Params.CreateParam(tipo, QString::fromLatin1(nome));
        }
    };
    parametros(cdsRevenda, {{"Empresa", ftUnknown}, {"Item_Estoque", ftUnknown}});
    parametros(cdsDetPeca, {{"Empresa", ftUnknown}, {"Revenda", ftUnknown}, {"Item_Estoque", ftUnknown}});
    parametros(cdsAlternativa, {{"Empresa", ftUnknown}, {"Item_Estoque", ftUnknown}});
    parametros(cdsKitCon, {{"Empresa", ftUnknown}, {"Kit", ftUnknown}});
    for (TClientDataSet* mensagens : {cdsMensagemRec, cdsMensagemEnv}) {
        parametros(mensagens, {{"DataIni", ftTimeStamp}, {"Usuario", ftBCD}});
        // Only SITUACAO "N" counts as unread; any other value, an empty one included, gives "S".
        // LIDA is added later by PreparaCampos, so its absence has to be tolerated.
        mensagens->OnCalcFields = [](TDataSet& dataSet) {
            if (TField* lida = dataSet.FindField(QStringLiteral("LIDA"))) {
                lida->SetAsString(dataSet.FieldByName(QStringLiteral("SITUACAO")).AsString() ==
                                          QStringLiteral("N")
                                      ? QStringLiteral("N")
                                      : QStringLiteral("S"));
            }
        };
    }
    cdsSelPeca->AfterOpen = &cdsSelPecaAfterOpen;
    cdsRevenda->AfterOpen = LigaDisponivel(&cdsRevendaDISPONIVELGetText);
    cdsAlternativa->AfterOpen = LigaDisponivel(&cdsAlternativaDISPONIVELGetText);
    cdsKitCon->AfterOpen = LigaDisponivel(&cdsKitConDISPONIVELGetText);
    // These three columns are addressed without a check for their presence, unlike in Rotulo, so
    // the detail query is expected to return them all.
    cdsDetPeca->AfterOpen = [](TDataSet& dataSet) {
        for (const char* nome : {"QTD_PERTENCE_TERCEIROS", "QTD_ENTREGA_FUTURA", "QTD_VENDA_FUTURA"}) {
            dataSet.FieldByName(QString::fromLatin1(nome)).DisplayFormat = kValor;
        }
    };
    cdsUsuarioCon = ClientDataSet(QStringLiteral("cdsUsuarioCon"));
    // Comes last so that every dataset, cdsUsuarioCon included, has been created by the time the
    // registers are set up.
    LigaRegistros();
}

void TdmGeralBD::SetaConexao() {
    dmGeralBDServer = CriaServidorPar<TdmGeralBDServer>();
    for (TClientDataSet* dataSet : findChildren<TClientDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        // PreparaCampos opens cdsUsuarioCon itself while the prepared flag is still false. Under
        // the common hook that opening would call PreparaCampos again, which would open it again,
        // without end. The TSQLDataSetVorn datasets are left out of the hook as well.
        if (!qobject_cast<TSQLDataSetVorn*>(dataSet) && dataSet != cdsUsuarioCon) {
            dataSet->BeforeOpen = [this](TDataSet& aberto) { cdsPadraoBeforeOpenGeralBD(aberto); };
        }
    }
    // Must follow the loop, which has just given cdsSelPeca the common handler; set earlier, this
    // one would be overwritten.
    cdsSelPeca->BeforeOpen = [this](TDataSet& aberto) { cdsSelPecaBeforeOpen(aberto); };
    cdsSelPeca->OnCalcFields = [this](TDataSet& linha) { cdsSelPecaCalcFields(linha); };
    // With the flag down, the next hooked opening goes through PreparaCampos again; datasets that
    // already have fields are passed over there. The item, availability and cost held from the
    // last row are dropped too.
    dtsspreparados = false;
    iPvItemEstoque = 0;
    dPvDisponivel = dPvPrecoCusto = 0;
}

void TdmGeralBD::cdsPadraoBeforeOpenGeralBD(TDataSet& dataSet) {
    // The fields have to be in place before the common opening step runs.
    PreparaCampos();
    cdsPadraoBeforeOpen(dataSet);
}

// Stops at the first dataset whose fields cannot be built and returns false. Datasets that already
// have fields count as done.
bool TdmGeralBD::PreparaCamposSds(const QString& sql, std::initializer_list<TDataSet*> destinos) {
    bool jaAberto = false;
    for (TDataSet* destino : destinos) {
        if (destino->FieldCount() > 0) {
            continue;
        }
        if (!dmGeral->PreparaCamposSds(sql, *destino, jaAberto)) {
            return false;
        }
        // Raised only after a successful build, so it tells dmGeral that the statement was already
        // read for an earlier target. If cdsMensagemRec is skipped because it has fields,
        // cdsMensagemEnv still causes the read.
        jaAberto = true;
    }
    return true;
}

void TdmGeralBD::PreparaCampos() {
    if (dtsspreparados) {
        return;
    }
    bool completo = PreparaCamposSds(kLayoutAlternativa, {cdsAlternativa});
    // PreparaCampos can run more than once, after a failure or a new SetaConexao, and this check
    // keeps the calculated field from being added twice.
    if (!cdsAlternativa->FindField(QStringLiteral("DISPONIVEL"))) {
        Flutuante(*cdsAlternativa, QStringLiteral("DISPONIVEL"), QStringLiteral("Disponível"), kValor)
            .OnGetText = &cdsAlternativaDISPONIVELGetText;
    }
    // The call stands before "&& completo" on purpose: the other way round, an earlier failure
    // would short-circuit and this layout would not be built at all.
    completo = PreparaCamposSds(kLayoutSelecao, {cdsSelPeca}) && completo;
    // PRECO_REAL stands for the whole group of five calculated fields, which are added together; a
    // new one added to this block is covered by the same check.
    if (!cdsSelPeca->FindField(QStringLiteral("PRECO_REAL"))) {
        Flutuante(*cdsSelPeca, QStringLiteral("PRECO_REAL"), QStringLiteral("Preço Real"), kValor);
        Flutuante(*cdsSelPeca, QStringLiteral("PRC_CUSTO"), QStringLiteral("Preço Custo"), kValor).OnGetText =
            &cdsSelPecaPRC_CUSTOGetText;
        Flutuante(*cdsSelPeca, QStringLiteral("GIRO_IDEAL"), QStringLiteral("Giro"),
                  QStringLiteral("###,##0.00"));
        Flutuante(*cdsSelPeca, QStringLiteral("PRAZO_ENTREGA"), QStringLiteral("Prazo"),
                  QStringLiteral("#####0"));
        Calculado(*cdsSelPeca, QStringLiteral("CL_ABC123"), ftString, QStringLiteral("CL"), 2);
    }
    // The lookup fields created below take their logins from this dataset, so it is opened first,
    // and only if a previous pass has not done so.
    if (!cdsUsuarioCon->Active()) {
        cdsUsuarioCon->Open();
    }
    // Pairs each mail dataset with the name of its login field and the user column that feeds it:
    // the sender for received mail, the recipient for sent mail.
    const std::pair<TClientDataSet*, std::pair<const char*, const char*>> correio[] = {
        {cdsMensagemRec, {"ENVIADOPOR", "USUARIO_ORIGEM"}},
        {cdsMensagemEnv, {"ENVIADOPARA", "USUARIO_DESTINO"}}};
    // Both mail datasets share one layout: it is read once.
    completo = PreparaCamposSds(kLayoutMensagem, {cdsMensagemRec, cdsMensagemEnv}) && completo;
    for (const auto& [mensagens, busca] : correio) {
        const QString nome = QString::fromLatin1(busca.first);
        if (!mensagens->FindField(nome)) {
            Calculado(*mensagens, QStringLiteral("LIDA"), ftString, QStringLiteral("Lida"), 1);
            // The lookup matches the message's user column with USUARIO in cdsUsuarioCon and shows
            // that row's LOGIN: a received message with USUARIO_ORIGEM 7 shows the login of user
            // 7.
            TField& login = mensagens->AddField(nome, ftString, fkLookup, 15);
            login.DisplayLabel = mensagens == cdsMensagemRec ? QStringLiteral("De") : QStringLiteral("Para");
            login.KeyFields = QString::fromLatin1(busca.second);
            login.LookupDataSet = cdsUsuarioCon;
            login.LookupKeyFields = QStringLiteral("USUARIO");
            login.LookupResultField = QStringLiteral("LOGIN");
        }
    }
    // Assigned last, so an exception in any step above leaves the flag false, just as a step that
    // reports failure does.
    dtsspreparados = completo;
}
