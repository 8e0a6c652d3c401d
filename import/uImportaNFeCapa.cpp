// The header engine of the import dialog: the header row of FAT_MOVIMENTO_CAPA from the NF-e (new,
// or an open one refreshed), the ICMS split between goods and freight, the totals, the fiscal
// remarks as additional data and the options row. It runs inside the import's transaction.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaNFeAuxiliares.h"
#include "import/ufrmImportaNFe.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

const QString kSim = QStringLiteral("S");
const QString kNao = QStringLiteral("N");
const QString kCapaNaoGravada = QString::fromUtf8("A capa da nota fiscal não foi gravada.");

QString SimNao(bool valor) {
    return valor ? kSim : kNao;
}

// The options row's values: the key, then the options, kept as the key is.
TParams& OpcoesDaNota(double numero, const QString& serie, const QString& transacao, int contador) {
    // The order is a contract: PreencheChave fills indexes 0 to 5 and ImportaCapaXML fills 6 to 17
    // by number, so a parameter added in the middle would shift the values after it. The returned
    // list is shared by the calls of one thread and must be used before the next call.
    thread_local TParams opcoes{
        {ftInteger, QStringLiteral("EMPRESA")},  {ftInteger, QStringLiteral("REVENDA")},
        {ftFloat, QStringLiteral("NUMERO")},     {ftString, QStringLiteral("SERIE")},
        {ftString, QStringLiteral("TRANSACAO")}, {ftInteger, QStringLiteral("CONTADOR")},
        {ftInteger, QStringLiteral("USUARIO")},  {ftDateTime, QStringLiteral("DTA_ENTRADA")},
        {ftFloat, QStringLiteral("BASE")},       {ftFloat, QStringLiteral("VALOR")},
        {ftString, QStringLiteral("REDUZIDO")},  {ftString, QStringLiteral("MVA")},
        {ftString, QStringLiteral("CST")},       {ftString, QStringLiteral("NCM")},
        {ftString, QStringLiteral("PEDIDO")},    {ftString, QStringLiteral("ASSOCIAR")},
        {ftString, QStringLiteral("DESONERADO")}, {ftString, QStringLiteral("TAG")}};
    ImportaNFe::PreencheChave(opcoes, numero, serie, transacao, contador);
    return opcoes;
}

// The leading blank lets the condition be appended straight to a statement. Its placeholders carry
// the names of ChaveNota's parameters, so the two must change together.
const QString kCondicaoChave = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL "
    "= "
    ":SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

// Text between the end of inicio (plus one) and two characters before fim; empty when a label is missing.
QString EntreRotulos(const QString& texto, const QString& inicio, const QString& fim) {
    const int a = Pos(inicio, texto);
    const int b = Pos(fim, texto);
    if (a == 0 || b == 0) {
        return QString();
    }
    // In "- NA: 123 - Data:" the first label starts at 1 and is 5 long, so the text starts at 7,
    // past the blank. The second label starts at 11, which gives a length of 11 - 1 - 7 = 3 and
    // the result "123", without the blank before that label.
    const int de = a + Length(inicio) + 1;
    return Copy(texto, de, b - 1 - de);
}

}  // namespace

// Looks in the table itself rather than in the open dataset, so it can test keys other than the
// one loaded: ImportaCapaXML uses it to find a free counter and to check the key of a pre-invoice.
bool TfrmImportaNFe::ExisteNotaCapa(const QString& Serie, const QString& TipoTransacao, int Contador,
                                    double NumeroNota) {
    const TParams& chave = ImportaNFe::ChaveNota(NumeroNota, Serie, TipoTransacao, Contador);
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("SELECT COUNT(*) registro FROM FAT_MOVIMENTO_CAPA") + kCondicaoChave, &chave);
    return cursor->Next() && cursor->Value(0).toInt() > 0;
}

void TfrmImportaNFe::ReabreCapa(double Numero, const QString& Serie, const QString& Transacao, int Contador) {
    TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
    TClientDataSet& itens = *dmNotasEntrada->cdsNFEntradaItem;
    // Both sets get the full key before either is touched, because EsvaziaSemLinhas runs the
    // header's query with these values.
    for (TClientDataSet* dados : {&capa, &itens}) {
        dados->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
        dados->Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda);
        dados->Params.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(static_cast<qint64>(Numero));
        dados->Params.ParamByName(QStringLiteral("SerieNota")).SetAsString(Serie);
        dados->Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(Transacao);
        dados->Params.ParamByName(QStringLiteral("Contador")).SetAsInteger(Contador);
    }
    // The sets a batch's previous file left open keep their fields: a new invoice's key, which the
    // table holds no row of, empties them instead of opening them again. The items are read with
    // the first of them.
    if (!ImportaNFe::EsvaziaSemLinhas(capa)) {
        capa.Close();
        capa.Open();
    }
    // The items are not read here: the set is either left open and empty or closed, so that no
    // item of the previous invoice remains in it.
    if (itens.Active() && itens.State() == dsBrowse) {
        itens.EmptyDataSet();
    } else {
        itens.Close();
    }
}

// Builds and posts the header, then writes what depends on it: the contact, the additional data
// and the options row. False means that the header exists with a status other than "A" and was
// left alone; refused posts and failed reads raise instead. It must run inside a transaction,
// since an exception may come after the old items were deleted or a contact was created.
bool TfrmImportaNFe::ImportaCapaXML(TNotaFiscalEletronica& Nota) {
    TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
    auto campo = [&](TFieldNameLiteral nome) -> TField& { return camposDaCapa_.Field(capa, nome); };
    const QString transacao = TransacaoEscolhida();
    const double numero = Nota.Identificacao->nNF;
    const int fornecedor = static_cast<int>(edtCodFornecedor->ValorFloat());

    // Looks for the first free counter of a new invoice: with 0 and 1 taken it stops at 2. When
    // bPvContadorZeroLivre is set, the first test ends the loop at 0 without a query. This comes
    // before ReabreCapa, which needs the final key.
    if (iPbContador < 1 && bPvIncluirNota) {
        iPbContador = 0;
        while (!bPvContadorZeroLivre && ExisteNotaCapa(sPbSerie, transacao, iPbContador, numero)) {
            ++iPbContador;
        }
    }
    bPbItemComTrocaTributacao = false;
    // A register read for the whole run, read again once the run writes it.
    const TListaLinhas simples =
        LinhasDoLote(QStringLiteral("SELECT ENQUADRADO_NO_SIMPLES FROM FAT_CLIENTE WHERE CLIENTE = :CLIENTE"),
                     {{"CLIENTE", fornecedor}});
    // Empty when the supplier has no row, which is different from a stored "N".
    sPbCliForSimplesNacional = simples.empty() ? QString() : simples.front().value(0).toString();
    ReabreCapa(numero, sPbSerie, transacao, iPbContador);

    // These members outlive the call, so they are cleared first: an origin found for an earlier
    // invoice must not be written on this one.
    ipbempresatra = ipbrevendatra = iPbOperacaotra = 0;
    iPbNFOrigemtran = 0;
    // For a subtype "T" transaction the supplier may be one of the group's own branches. Its
    // client code leads to the branch in GER_REVENDA, and the access key then leads to that
    // branch's own header with status 'F'. If either step finds nothing, iPbNFOrigemtran stays 0.
    if (SubtipoTransacao(transacao) == QLatin1String("T") && !Nota.ChaveDeAcesso().isEmpty()) {
        TParams cliente;
        cliente.CreateParam(ftInteger, QStringLiteral("CLIENTE")).SetAsInteger(fornecedor);
        auto filial = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("SELECT EMPRESA, REVENDA FROM GER_REVENDA WHERE CLIENTE = :CLIENTE"), &cliente);
        if (filial->Next()) {
            TParams origem;
            origem.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(filial->Value(0).toInt());
            origem.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(filial->Value(1).toInt());
            origem.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(Nota.ChaveDeAcesso());
            auto saida = dmConexao->SQLConnection->OpenCursor(
                QStringLiteral(
                    "SELECT EMPRESA, REVENDA, OPERACAO, NUMERO_NOTA_FISCAL FROM FAT_MOVIMENTO_CAPA WHERE "
                    "EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND STATUS = 'F' AND NFE_CHAVE_ACESSO = "
                    ":CHAVE"),
                &origem);
            if (saida->Next()) {
                ipbempresatra = saida->Value(0).toInt();
                ipbrevendatra = saida->Value(1).toInt();
                iPbOperacaotra = saida->Value(2).toInt();
                iPbNFOrigemtran = saida->Value(3).toDouble();
            }
        }
    }

    // Columns taken from the invoice and the dialog, shared by two paths: a new header, and an
    // open one when bPvIncluirNota is off. It captures by reference, so it must run after the
    // origin look-up above and with the row in insert or edit.
    auto colunasDaNota = [&] {
        campo("CALC_IMPOSTOS_FABRICA").SetAsString(kNao);
        campo("DTA_DOCUMENTO").SetAsDateTime(Nota.Identificacao->dhEmi);
        // The entry date is normally the session's processing date; with bPbTrasquel it repeats
        // the issue date.
        campo("DTA_ENTRADA_SAIDA")
            .SetAsDateTime(bPbTrasquel ? Nota.Identificacao->dhEmi : Aplicacao->DataProcessamento);
        campo("MODALIDADE").SetAsString(QStringLiteral("A"));
        campo("VIA_TRANSPORTE").SetAsInteger(cbxViaTransporte->KeyValue().toInt());
        campo("CLIENTE").SetAsInteger(fornecedor);
        campo("DEPARTAMENTO").SetAsInteger(edtDepartamento->Text().toInt());
        campo("STATUS").SetAsString(QStringLiteral("A"));
        campo("NFE_CHAVE_ACESSO").SetAsString(Nota.ChaveDeAcesso());
        campo("COD_MODELO_NF_USOFISCAL").SetAsString(Nota.Identificacao->modNF);
        campo("TIPO_NF").SetAsString(QStringLiteral("E"));
        // A zero number means that no origin was found; the four columns are then not touched.
        if (iPbNFOrigemtran != 0) {
            campo("EMPRESA_ORIGINAL_TRANS").SetAsInteger(ipbempresatra);
            campo("REVENDA_ORIGINAL_TRANS").SetAsInteger(ipbrevendatra);
            campo("OPERACAO_ORIGINAL_TRANS").SetAsInteger(iPbOperacaotra);
            campo("NF_ORIGINAL_TRANS").SetAsFloat(iPbNFOrigemtran);
        }
    };

    if (!capa.IsEmpty()) {
        // Checked before anything is changed: past this point the former items are deleted.
        if (campo("STATUS").AsString() != QLatin1String("A")) {
            return false;
        }
        capa.Edit();
        // With bPvIncluirNota on, an existing header keeps its own values in these columns; the
        // totals further down are refreshed in both cases.
        if (!bPvIncluirNota) {
            colunasDaNota();
        }
        // The former items are copied before the delete below, with their order, box and quantity,
        // because afterwards the table no longer has them. The number is formatted with 'f' and no
        // decimals, as the default format would turn 123456789 into "1.23457e+08" inside the SQL
        // text.
        std::unique_ptr<TClientDataSet> anteriores;
        if (!dmConexao->RetornaDataset(
                anteriores,
                QStringLiteral(
                    "SELECT FMI.ORDEM, PIE.ITEM_ESTOQUE_PUB, FMI.QUANTIDADE, FMI.VAL_TOTAL_NOTA_ITEM, "
                    "FMI.CAIXA_ENTREGA, FMI.PEDIDO, FMI.REVENDA_PEDIDO, 'N' ATUALIZADO FROM "
                    "FAT_MOVIMENTO_ITEM FMI LEFT JOIN PEC_ITEM_ESTOQUE PIE ON PIE.EMPRESA = FMI.EMPRESA AND "
                    "PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE WHERE FMI.EMPRESA = %1 AND FMI.REVENDA = %2 AND "
                    "FMI.NUMERO_NOTA_FISCAL = %3 AND FMI.SERIE_NOTA_FISCAL = %4 AND FMI.TIPO_TRANSACAO = %5 "
                    "AND FMI.CONTADOR = %6")
                    .arg(Aplicacao->Empresa)
                    .arg(Aplicacao->Revenda)
                    .arg(QString::number(numero, 'f', 0), QuotedStr(sPbSerie), QuotedStr(transacao))
                    .arg(iPbContador))) {
            throw Exception(dmConexao->GetMensagemErro());
        }
        // The member takes the copy only once the read has succeeded, and before the rows are
        // removed.
        cdsPvAtualizaItemNotaConformeXML = std::move(anteriores);
        // Inside the import's transaction: the former items come back if the new ones are refused.
        dmConexao->SQLConnection->Execute(QStringLiteral("DELETE FROM FAT_MOVIMENTO_ITEM") + kCondicaoChave,
                                          &ImportaNFe::ChaveNota(numero, sPbSerie, transacao, iPbContador));
    } else {
        capa.Insert();
        campo("EMPRESA").SetAsInteger(Aplicacao->Empresa);
        campo("REVENDA").SetAsInteger(Aplicacao->Revenda);
        // A pre-invoice is not stored under the supplier's number: the new contact's number
        // becomes the invoice number, with series "EP" and counter 0. iPbContador still holds the
        // counter found for the supplier's own number.
        if (bPbGerarPreNota) {
            iPvNumeroPreNF = dmCAC->NovoContatoSemReler(
                QStringLiteral("F"), QStringLiteral("NOTA FISCAL ENTRADA"), QStringLiteral("P"),
                QStringLiteral("E"), edtDepartamento->Text().toInt(), Tipo_Contato, Sub_Tipo_Contato,
                Aplicacao->Usuario, Aplicacao->Usuario, fornecedor, Forma_Contato, Origem_Trafego, 0,
                QString(), QString(), 0, 0);
            iPbNumeroPreNF = iPvNumeroPreNF;
            sPvSeriePreNF = QStringLiteral("EP");
            iPvContadorPreNF = 0;
            bPvExistePreNF = ExisteNotaCapa(sPvSeriePreNF, transacao, 0, iPvNumeroPreNF);
            if (bPvExistePreNF) {
                TMessageDialogSpec pergunta = DialogoLocalizado(
                    QString::fromUtf8("Já existe uma nota fiscal com o mesmo número cadastrada no sistema.") +
                        QStringLiteral("\rIncluir a nota fiscal com um novo número no contador ?"),
                    mtConfirmation, {mbYes, mbNo});
                // Without a user to ask, the answer is yes and the import goes on with a new
                // counter.
                pergunta.HeadlessAnswer = mbYes;
                if (Dialogs().ShowMessage(pergunta) != mrYes) {
                    // The contact just opened goes with the rest of the import.
                    Abort();
                }
                const TParams& chave = ImportaNFe::ChaveNota(iPvNumeroPreNF, sPvSeriePreNF, transacao, 0);
                auto maior = dmConexao->SQLConnection->OpenCursor(
                    QStringLiteral(
                        "select max(CONTADOR) from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
                        "REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = "
                        ":SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR >= :CONTADOR"),
                    &chave);
                // The key was built with counter 0, so the query covers the counters from 0 up.
                // With 0, 1 and 3 stored the result is 4: it goes past the highest counter and
                // does not fill gaps, unlike the search at the start.
                iPvContadorPreNF = (maior->Next() ? maior->Value(0).toInt() : 0) + 1;
            }
            campo("NUMERO_NOTA_FISCAL").SetAsInteger(iPvNumeroPreNF);
            campo("SERIE_NOTA_FISCAL").SetAsString(sPvSeriePreNF);
            campo("CONTADOR").SetAsInteger(iPvContadorPreNF);
        } else {
            campo("NUMERO_NOTA_FISCAL").SetAsFloat(numero);
            campo("SERIE_NOTA_FISCAL").SetAsString(sPbSerie);
            campo("CONTADOR").SetAsInteger(iPbContador);
        }
        campo("TIPO_TRANSACAO").SetAsString(transacao);
        colunasDaNota();
    }

    const TModalidadeFrete frete = Nota.Frete->modFrete;
    // Only the issuer and the recipient have letters of their own; the other freight modes are all
    // stored as "S".
    campo("FRETE_POR_CONTA")
        .SetAsString(frete == pcEmitente       ? QStringLiteral("E")
                     : frete == pcDestinatario ? QStringLiteral("D")
                                               : QStringLiteral("S"));
    // iPvFatOperacaoOriginal takes precedence over iPbOperacaoOrigem. When neither is positive the
    // column is left as it is.
    if (iPvFatOperacaoOriginal > 0) {
        campo("FATOPERACAO_ORIGINAL").SetAsInteger(iPvFatOperacaoOriginal);
    } else if (iPbOperacaoOrigem > 0) {
        campo("FATOPERACAO_ORIGINAL").SetAsInteger(iPbOperacaoOrigem);
    }

    // ICMS split between goods and freight, insurance and other expenses.
    double fsee = 0, fs = 0, base = 0, valor = 0, ultimoF = 0;
    bool algumDividido = false;
    // Adds one item to the split. With a base of 1100 that includes 100 of freight, a rate of 18
    // and ICMS of 198, f is 100 and s is 18, so the goods get a base of 1000 and ICMS of 180. The
    // goods' part is found by subtraction, so what rounding takes from the freight share stays
    // with the goods and the two still add up to the item's ICMS.
    auto divide = [&](const TProduto& p) {
        const double f = p.vFrete + p.vSeg + p.vOutro;
        // Most items carry no freight, insurance or other expenses: their share is a plain zero.
        const double s = f == 0 ? 0 : TruncaDecimaisTexto(2, false, f * p.Imposto->ICMS->pICMS / 100);
        fsee += f;
        fs += s;
        base += p.Imposto->ICMS->vBC - f;
        valor += p.Imposto->ICMS->vICMS - s;
        ultimoF = f;
        algumDividido = true;
    };
    for (const auto& p : Nota.Produtos) {
        const double f = p->vFrete + p->vSeg + p->vOutro;
        // The base counts as reduced when the item has a reduction rate and its net value is
        // really above the base: goods of 1000 without discount or charges against a base of 700
        // set the flag. The loop only turns the flag on; it never sets it back.
        if (p->Imposto->ICMS->pRedBC > 0 && f + p->vProd - p->vDesc > p->Imposto->ICMS->vBC) {
            sPbTemBaseICMSReduzido = kSim;
        }
    }
    const bool mesmoEstado = Nota.Emitente->enderEmit->UF.Value() == Nota.Destinatario->enderDest->UF.Value();
    // Takes the base and the ICMS either from the invoice's totals or from the sums gathered by
    // divide. Only the sums know the share of freight, insurance and other expenses, so the two
    // columns for it are written on that path alone.
    auto tomaTotaisOuSomas = [&](bool usaTotais) {
        if (usaTotais) {
            campo("VAL_BASE_ICMS").SetAsFloat(Nota.TotalICMS->vBC);
            campo("VAL_ICMS").SetAsFloat(Nota.TotalICMS->vICMS);
        } else {
            campo("VAL_BASE_ICMS").SetAsFloat(base);
            campo("VAL_ICMS").SetAsFloat(valor);
            campo("BASE_ICMS_FSEE").SetAsFloat(fsee);
            campo("VAL_ICM_FRETE_SEGURO").SetAsFloat(fs);
        }
    };
    // The plain split applies when the session does not use Regime_Pecas_ST, or when both parties
    // are in the same state and the invoice has no ST base.
    if (!Aplicacao->Regime_Pecas_ST || (mesmoEstado && !(Nota.TotalICMS->vBCST > 0))) {
        for (const auto& p : Nota.Produtos) {
            if (p->Imposto->ICMS->vBC > 0) {
                divide(*p);
            }
        }
        // If no item had a base, or the charges used it up, the sum is not positive and the
        // invoice's own totals are used.
        tomaTotaisOuSomas(!(base > 0));
        campo("BASE_ICMS_AUX_OUTROS").Clear();
        campo("VALOR_ICMS_AUX_OUTROS").Clear();
    } else {
        // The row may be an existing one in edit, so old values are cleared before the split
        // decides which of these columns to write.
        for (TFieldNameLiteral nome :
             {TFieldNameLiteral("VAL_BASE_ICMS"), TFieldNameLiteral("VAL_ICMS"),
              TFieldNameLiteral("BASE_ICMS_FSEE"), TFieldNameLiteral("VAL_ICM_FRETE_SEGURO"),
              TFieldNameLiteral("BASE_ICMS_AUX_OUTROS"), TFieldNameLiteral("VALOR_ICMS_AUX_OUTROS")}) {
            campo(nome).Clear();
        }
        for (const auto& p : Nota.Produtos) {
            const QString cst = p->Imposto->ICMS->CST;
            // On this path the CST selects the items, not the size of their base: items with other
            // codes add nothing to the sums.
            if (cst == QLatin1String("00") || cst == QLatin1String("10") || cst == QLatin1String("20") ||
                cst == QLatin1String("51")) {
                divide(*p);
            }
        }
        tomaTotaisOuSomas(!algumDividido || !(ultimoF > 0));
    }

    // PIS, COFINS and customs expenses are added up from the items, while the columns after them
    // come from the invoice's total group.
    double basePis = 0, pis = 0, baseCofins = 0, cofins = 0, aduaneira = 0;
    for (const auto& p : Nota.Produtos) {
        basePis += p->Imposto->Pis->vBC;
        pis += p->Imposto->Pis->vPIS;
        baseCofins += p->Imposto->Cofins->vBC;
        cofins += p->Imposto->Cofins->vCOFINS;
        aduaneira += p->Imposto->II->vDespAdu;
    }
    const TTotalICMS& total = *Nota.TotalICMS;
    campo("VAL_BASE_PIS").SetAsFloat(basePis);
    campo("VAL_PIS").SetAsFloat(pis);
    campo("VAL_BASE_COFINS").SetAsFloat(baseCofins);
    campo("VAL_COFINS").SetAsFloat(cofins);
    campo("VAL_DESP_ADUANEIRA").SetAsFloat(aduaneira);
    campo("TOT_MERCADORIA").SetAsFloat(total.vProd);
    campo("TOT_NOTA_FISCAL").SetAsFloat(total.vNF);
    // The goods total also serves as the IPI base. In the same way the ST base and the ST amount
    // each fill two columns below, so a change to one of a pair has to consider the other.
    campo("VAL_BASE_IPI").SetAsFloat(total.vProd);
    campo("TOT_IPI").SetAsFloat(total.vIPI);
    campo("IMPOSTO_IMPORTACAO").SetAsFloat(total.vII);
    campo("VAL_BASE_ICM_RETIDO").SetAsFloat(total.vBCST);
    campo("BASEST_NAO_DESTACADO").SetAsFloat(total.vBCST);
    campo("VAL_ICMS_RETIDO").SetAsFloat(total.vST);
    campo("VALORST_NAO_DESTACADO").SetAsFloat(total.vST);
    campo("VAL_SEGURO").SetAsFloat(total.vSeg);
    campo("VAL_FRETE").SetAsFloat(total.vFrete);
    campo("VALDESCONTO").SetAsFloat(total.vDesc);
    campo("VAL_FCP_ST").SetAsFloat(total.vFCPST);
    // Starts at zero so that an edited row loses its old discount; the special regime below
    // replaces it with the ST amount.
    campo("DESCONTO_ICMS_RETIDO").SetAsFloat(0);

    bool importacao = false;
    for (const auto& p : Nota.Produtos) {
        // A CFOP that starts with 3 is an entry from abroad, and a single item with one makes the
        // whole invoice count as an import.
        importacao = importacao || p->CFOP.startsWith(QLatin1Char('3'));
    }
    if (!importacao) {
        bPvImportarvOutro = true;
    } else {
        TMessageDialogSpec pergunta = DialogoLocalizado(
            QStringLiteral("Importar os valores da tag <vOutro> (Embalagem) para a capa e para os itens?"),
            mtConfirmation, {mbYes, mbNo});
        // Without a user to ask, the answer is no, so an unattended import of a foreign invoice
        // stores 0 as packing. Domestic invoices are never asked about and take vOutro.
        pergunta.HeadlessAnswer = mbNo;
        bPvImportarvOutro = Dialogs().ShowMessage(pergunta) == mrYes;
    }
    campo("VAL_EMBALAGEM").SetAsFloat(bPvImportarvOutro ? total.vOutro : 0);
    campo("VAL_ISENTO_FSEE").SetAsFloat(bPvImportarvOutro ? total.vOutro : 0);

    const QString fisco = Nota.infAdFisco;
    // The regime applies if the box is ticked or if the tax remarks quote the rule in one of these
    // four spellings.
    bool regimeEspecial = chkRegimeEspecialST->isChecked();
    for (const QLatin1StringView marca : {QLatin1StringView("43.708/03"), QLatin1StringView("43.708.03"),
                                          QLatin1StringView("43/708/03"), QLatin1StringView("4370803")}) {
        regimeEspecial = regimeEspecial || fisco.contains(marca);
    }
    if (regimeEspecial) {
        chkRegimeEspecialST->setChecked(true);
        campo("REGIME_ESPECIAL_ST").SetAsString(kSim);
        campo("DESCONTO_ICMS_RETIDO").SetAsFloat(total.vST);
        // The ST amount now has its own discount column, so it is taken out of the general one to
        // avoid counting it twice. A discount of 500 with ST of 120 leaves 380; a discount of 80
        // would go negative and becomes 0. This needs VALDESCONTO to be filled already.
        const double desconto = campo("VALDESCONTO").AsFloat();
        campo("VALDESCONTO").SetAsFloat(desconto > total.vST ? desconto - total.vST : 0);
    }
    // The small tolerance makes a rounding residue count as no IPI, while a single cent still
    // turns the calculation on.
    campo("CALCULAR_IPI").SetAsString(campo("TOT_IPI").AsFloat() <= 0.001 ? kNao : kSim);
    campo("VAL_ICMS_COMO_DESCONTO").SetAsFloat(total.vICMSDeson);
    campo("ICMSDESONERADO_DESCONTADONOTA").SetAsString(SimNao(chkICMSDesoneradoDescNota->isChecked()));
    // Read back from the row, so it must follow the packing decision above.
    // VAL_ENCARGOS_FINANCEIROS is not filled in this method, so what counts is the value the row
    // already has. Without any charge both columns stay as they are.
    if (campo("VAL_FRETE").AsFloat() != 0 || campo("VAL_SEGURO").AsFloat() != 0 ||
        campo("VAL_EMBALAGEM").AsFloat() != 0 || campo("VAL_ENCARGOS_FINANCEIROS").AsFloat() != 0) {
        campo("FRETE_USA_CODTRBUT_ITEM").SetAsString(kSim);
        campo("CONSIDERA_ICMS_ST_XML").SetAsString(kNao);
    }

    // The header is posted before the contact and the additional data are handled, so a refused
    // header stops the import before any of them is written.
    ImportaNFe::PostaAplicado(capa, kCapaNaoGravada);
    // Set even when there are no tax remarks; the additional data below store it as the DANFE
    // text.
    sPbInfCpl = Trim(Nota.infCpl);

    const QString fiscoLimpo = Trim(fisco);
    // Remarks made only of blanks skip this whole block: no contact is created, and neither
    // additional data nor process data are written.
    if (!fiscoLimpo.isEmpty()) {
        int contato = campo("CONTATO").AsInteger();
        if (contato == 0) {
            // The branch's parameters row stands for the run, as the dialog's other reads of it.
            const TListaLinhas parametros = LinhasDoLote(
                QStringLiteral("SELECT TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, ORIGEM_TRAFEGO FROM "
                               "PEC_PARAMETRO WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA"),
                {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}});
            // The names follow the column order of the SELECT above and must change with it.
            // Without a parameters row each of the four values is 0.
            enum { kTipo, kSubTipo, kForma, kOrigem };
            auto parametro = [&parametros](int coluna) {
                return parametros.empty() ? 0 : parametros.front().value(coluna).toInt();
            };
            contato = dmCAC->NovoContatoSemReler(
                QStringLiteral("F"), QStringLiteral("DIGITACAO NF ENTRADA"), QStringLiteral("P"),
                QStringLiteral("E"), campo("DEPARTAMENTO").AsInteger(), parametro(kTipo), parametro(kSubTipo),
                Aplicacao->Usuario, Aplicacao->Usuario, campo("CLIENTE").AsInteger(), parametro(kForma),
                parametro(kOrigem), 0, QString(), QString(), 0, 0);
            // A number that is not positive means that no contact was made. The module's own
            // message is preferred, and the general text is used only when it left none.
            if (contato <= 0) {
                throw Exception(dmCAC->sPbMensagemErro.isEmpty()
                                    ? QStringLiteral("Não foi possível incluir o contato da nota fiscal.")
                                    : dmCAC->sPbMensagemErro);
            }
            dmNotasEntrada->ContatoFeito(contato, campo("CLIENTE").AsInteger(),
                                         campo("DEPARTAMENTO").AsInteger());
            // The header was already posted without a contact, so it is edited and posted a second
            // time to carry the new number, with the same check for a refusal.
            capa.Edit();
            campo("CONTATO").SetAsInteger(contato);
            ImportaNFe::PostaAplicado(capa, kCapaNaoGravada);
        }
        TClientDataSet& observacao = *dmFaturamento2->cdsObservacaoNota2;
        ImportaNFe::ReabrePorContato(observacao, contato);
        // ReabrePorContato leaves the set open on this contact, so an empty set means that there
        // is no additional data yet. The key and the origin are given only to a new row; an
        // existing one just gets its two texts replaced.
        if (observacao.IsEmpty()) {
            observacao.Insert();
            observacao.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            observacao.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
            observacao.FieldByName(QStringLiteral("CONTATO")).SetAsInteger(contato);
            observacao.FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("P"));
        } else {
            observacao.Edit();
        }
        observacao.FieldByName(QStringLiteral("OBSERVACAO_CAPA_NOTA")).SetAsString(fiscoLimpo);
        observacao.FieldByName(QStringLiteral("OBSERVACAO_DANFE")).SetAsString(sPbInfCpl);
        ImportaNFe::PostaAplicado(
            observacao, QString::fromUtf8("Os dados adicionais da nota fiscal não foram gravados."));

        // This update must come after the post above, because it changes a row that has to be in
        // the table already. It reaches only rows of origin 'P', the origin given to a row
        // inserted here.
        if (!Nota.NProc.isEmpty()) {
            TParams params;
            ImportaNFe::FormataCampoInsert(params.CreateParam(ftString, QStringLiteral("NUM_PROC")),
                                           Nota.NProc, QStringLiteral("A"));
            // A negative IndProc stands for no value and is stored as null, while 0 is a real
            // value and is stored as 0.
            ImportaNFe::FormataCampoInsert(params.CreateParam(ftInteger, QStringLiteral("INDICADOR")),
                                           Nota.IndProc < 0 ? QString() : QString::number(Nota.IndProc),
                                           QStringLiteral("N"));
            ImportaNFe::FormataCampoInsert(params.CreateParam(ftString, QStringLiteral("TIPO_ATO")),
                                           Nota.TpAto, QStringLiteral("A"));
            params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
            params.CreateParam(ftInteger, QStringLiteral("CONTATO")).SetAsInteger(contato);
            dmConexao->SQLConnection->Execute(
                QStringLiteral(
                    "update FAT_DADO_ADICIONAL set NUM_PROC = :NUM_PROC, INDICADOR_ORIGEM_PROCESSO = "
                    ":INDICADOR, TIPO_ATO_CONCESSORIO = :TIPO_ATO where EMPRESA = :EMPRESA and REVENDA = "
                    ":REVENDA and CONTATO = :CONTATO and ORIGEM = 'P'"),
                &params);
        }
        if (Aplicacao->Marca() == QLatin1String("VOLV") && Aplicacao->TipoMarca == QLatin1String("Q")) {
            // The class marker in the remarks decides which labels enclose the order number. "CL:
            // 5" is tested first, so it wins if the text has another marker too. A missing label
            // gives an empty order, as does a text with none of the markers.
            if (fisco.contains(QStringLiteral("CL: 5"))) {
                sPvPedidoVolvo = EntreRotulos(fisco, QStringLiteral("- Pedido:"), QStringLiteral("-N"));
            } else if (fisco.contains(QStringLiteral("CL: 0")) || fisco.contains(QStringLiteral("CL: 1")) ||
                       fisco.contains(QStringLiteral("CL: 2")) || fisco.contains(QStringLiteral("CL: 3")) ||
                       fisco.contains(QStringLiteral("CL: 4"))) {
                sPvPedidoVolvo = EntreRotulos(fisco, QStringLiteral("- NA:"), QStringLiteral("- Data:"));
            } else {
                sPvPedidoVolvo.clear();
            }
        }
    }

    // The options row of the key the header was written under.
    const double numeroCapa = campo("NUMERO_NOTA_FISCAL").AsFloat();
    // The key is read back from the posted row because a pre-invoice was stored under a number,
    // series and counter other than those of the NF-e.
    const QString serieCapa = campo("SERIE_NOTA_FISCAL").AsString();
    const int contadorCapa = campo("CONTADOR").AsInteger();
    // For a pre-invoice the member keeps the counter that belongs to the supplier's number;
    // otherwise it takes the header's.
    iPbContador = bPbGerarPreNota ? iPbContador : contadorCapa;
    // Called with the very key of the insert below, and before it, so that importing an invoice
    // again can replace its options.
    ExcluiParametrosImportacaoXML(serieCapa, transacao, contadorCapa, numeroCapa);
    // The invoice's base and ICMS are kept only when the reduced-base flag is not "N" and the base
    // is not zero; otherwise both are stored as 0. An empty flag therefore counts like "S".
    const bool comBase = sPbTemBaseICMSReduzido != kNao && total.vBC != 0;
    TParams& opcoes = OpcoesDaNota(numeroCapa, serieCapa, transacao, contadorCapa);
    // Indexes 6 to 17 follow the declaration in OpcoesDaNota. The list keeps its values between
    // invoices, so each of them has to be assigned again here.
    opcoes[6].SetAsInteger(Aplicacao->Usuario);
    opcoes[7].SetAsDateTime(Aplicacao->DataHora(false, true));
    opcoes[8].SetAsFloat(comBase ? total.vBC : 0);
    opcoes[9].SetAsFloat(comBase ? total.vICMS : 0);
    opcoes[10].SetAsString(sPbTemBaseICMSReduzido);
    // In the next four groups the first button gives the first letter, and any other index gives
    // the second one.
    opcoes[11].SetAsString(rdgImportaMVA->ItemIndex() == 0 ? QStringLiteral("X") : QStringLiteral("R"));
    opcoes[12].SetAsString(rdgImportacst->ItemIndex() == 0 ? QStringLiteral("X") : QStringLiteral("T"));
    opcoes[13].SetAsString(rdgBuscaNCM->ItemIndex() == 0 ? QStringLiteral("X") : QStringLiteral("I"));
    opcoes[14].SetAsString(rgBaixaPedido->ItemIndex() == 0 ? QStringLiteral("P") : QStringLiteral("M"));
    opcoes[15].SetAsString(SimNao(chkAPedidos->isChecked()));
    opcoes[16].SetAsString(SimNao(chkICMSDesoneradoDescNota->isChecked()));
    // Here the test is on index 1, the reverse of the groups above: the second button stores "X"
    // and anything else stores "C".
    opcoes[17].SetAsString(rdgTagItemXML->ItemIndex() == 1 ? QStringLiteral("X") : QStringLiteral("C"));
    // CONTATO is written as a literal NULL, so it has no parameter; the other columns are bound by
    // name from the options list.
    dmConexao->SQLConnection->Execute(
        QStringLiteral(
            "insert into FAT_PARAMETROS_IMPORTACAO_XML (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
            "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, USUARIO, DTA_ENTRADA, "
            "TOTAL_BASE_ICMS_XML, "
            "TOTAL_VALOR_ICMS_XML, TEM_BASE_ICMS_REDUZIDO, IMPORTA_MVA, IMPORTA_CST, BUSCA_NCM, "
            "BAIXA_PEDIDO, ASSOCIAR_PEDIDOS, ICMS_DESONERADO_DESC_NOTA, TAG_ITEM_XML) values (:EMPRESA, "
            ":REVENDA, :NUMERO, :SERIE, :TRANSACAO, :CONTADOR, NULL, :USUARIO, :DTA_ENTRADA, :BASE, :VALOR, "
            ":REDUZIDO, :MVA, :CST, :NCM, :PEDIDO, :ASSOCIAR, :DESONERADO, :TAG)"),
        &opcoes);
    return true;
}
