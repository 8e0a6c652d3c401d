/*
 * Imports one product of an electronic invoice into the open item dataset and, after checks, into
 * the stock register. ImportaItemXML fills a TTrabalho and passes it through the stages in a fixed
 * order: place the row, resolve the stock item, choose tax code and CFOP, fill the fields, update
 * the register, post. Later stages read what earlier ones left there, so reordering them changes
 * results. A bool stage that returns false ends the call. State that outlives one item, such as
 * running totals, remembered query answers and knowledge of the open rows, sits in opcoes_, which
 * makes the call order of items matter.
 */
#include "import/uImportaItemXML.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "core/utils/QORUtilsNumeros.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemDevolucao.h"
#include "import/uImportaItemMapeamento.h"
#include "import/uImportaItemTrabalho.h"
#include "import/uImportaNFeAuxiliares.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/taxes/uReferenciaFiscal.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Two reals are the same when they differ by no more than 1E-12 of the smaller magnitude.
bool Iguais(double a, double b) {
    // The outer max sets a floor of 1e-12, without which a comparison with 0 would demand exact
    // equality. For 18 against 18 plus rounding noise the tolerance is 1.8e-11.
    const double tolerancia = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tolerancia;
}

QString S(const char* texto) {
    return QString::fromUtf8(texto);
}

// A short number text read as QString::toDouble reads it (both round exactly), at a fraction of its
// cost; anything else goes to it.
double Real(const QString& texto) {
    char bytes[32];
    const qsizetype tamanho = texto.size();
    if (tamanho == 0 || tamanho > static_cast<qsizetype>(sizeof bytes)) {
        return texto.toDouble();
    }
    for (qsizetype i = 0; i < tamanho; ++i) {
        const char16_t c = texto[i].unicode();
        if (c > 0x7F) {
            return texto.toDouble();
        }
        bytes[i] = static_cast<char>(c);
    }
    double valor = 0;
    const auto [fim, erro] = std::from_chars(bytes, bytes + tamanho, valor);
    return erro == std::errc() && fim == bytes + tamanho ? valor : texto.toDouble();
}

// The base percentage as the pattern "##0.000000" writes it, read back. Most items of a run share
// one base: the last one is kept with the separator it was written with.
double BaseComparada(double pctBase) {
    struct TUltima {
        double Base = 0;
        QChar Separador;
        std::optional<double> Valor;
    };
    // One remembered value per thread, with no locking. Valor is unset until the first call, so a
    // first base of 0 is not mistaken for a stored one.
    thread_local TUltima ultima;
    const QChar separador = FormatSettings().DecimalSeparator;
    // The base is compared bit by bit, so a value that differs in its last bit is written and read
    // again. The separator takes part because FormatFloat's text depends on it.
    if (!ultima.Valor || ultima.Separador != separador ||
        std::memcmp(&ultima.Base, &pctBase, sizeof pctBase) != 0) {
        // Going through six decimals drops the residue of 100 - pRedBC, since the result is
        // matched with = against BASE_ICM. A reduction of 33.33 becomes "66.670000" and then
        // 66.67.
        const QString texto = StringReplace(FormatFloat(QStringLiteral("##0.000000"), pctBase),
                                            QStringLiteral(","), QStringLiteral("."), {});
        ultima = {pctBase, separador, Real(texto)};
    }
    return *ultima.Valor;
}

// A text against a code of a few letters, in line: the rules compare codes many times an item.
template <std::size_t N>
bool Igual(const QString& texto, const char (&codigo)[N]) {
    // N counts the literal's closing zero, so "60" has N = 3 and matches texts of two characters.
    // The comparison is case-sensitive.
    if (texto.size() != static_cast<qsizetype>(N - 1)) {
        return false;
    }
    const QChar* letra = texto.constData();
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (letra[i].unicode() != static_cast<unsigned char>(codigo[i])) {
            return false;
        }
    }
    return true;
}

// A text of one to nine digits, as StrToIntDef reads it, in line; false for any other text.
bool InteiroCurto(const QString& texto, int& valor) {
    const qsizetype tamanho = texto.size();
    // Nine digits reach 999999999, which fits an int, so the loop below needs no overflow check.
    // On false, valor keeps what the caller put in it.
    if (tamanho < 1 || tamanho > 9) {
        return false;
    }
    int numero = 0;
    for (const QChar c : texto) {
        if (c < u'0' || c > u'9') {
            return false;
        }
        numero = numero * 10 + (c.unicode() - u'0');
    }
    valor = numero;
    return true;
}

// A read text without the library's conversion when the value holds one, as a row's text columns do.
QString Texto(const QVariant& valor) {
    // The pointer cast is valid because the stored type was just checked to be QString. A null
    // value takes toString instead.
    if (TypeOf(valor) == QMetaType::QString && !valor.data_ptr().is_null) {
        return *static_cast<const QString*>(valor.constData());
    }
    return valor.toString();
}

// A whole-number column read as StrToIntDef reads the text of it, without writing the text.
int InteiroDoTexto(const QVariant& valor, int padrao) {
    if (!valor.data_ptr().is_null) {
        switch (TypeOf(valor)) {
            case QMetaType::LongLong: {
                const qlonglong numero = *static_cast<const qlonglong*>(valor.constData());
                // A number outside int's range leaves the switch and is read as text below, rather
                // than being cut by the cast.
                if (numero >= std::numeric_limits<int>::min() && numero <= std::numeric_limits<int>::max()) {
                    return static_cast<int>(numero);
                }
                break;
            }
            case QMetaType::Int:
                return *static_cast<const int*>(valor.constData());
            case QMetaType::QString: {
                int numero = 0;
                if (InteiroCurto(*static_cast<const QString*>(valor.constData()), numero)) {
                    return numero;
                }
                break;
            }
            default:
                break;
        }
    }
    // Null values and types not handled above end here. A null gives an empty text and therefore
    // padrao, so the caller's default also decides what a null column means.
    return StrToIntDef(Trim(valor.toString()), padrao);
}

// The supplier's code as StrToIntDef reads the edit's text: the same text for every item of a run.
int CodigoDoFornecedor(const QString& texto) {
    thread_local QString lido;
    thread_local int codigo = 0;
    // The initial pair, empty text and code 0, is already a right answer: an empty text reads as 0
    // without a conversion.
    if (texto != lido) {
        codigo = StrToIntDef(Trim(texto), 0);
        lido = texto;
    }
    return codigo;
}

// A unit against the XML's, compared as UpperCase writes the XML's, without writing it.
bool IgualEmMaiusculas(const QString& maiusculas, const QString& texto) {
    const qsizetype tamanho = texto.size();
    if (maiusculas.size() != tamanho) {
        return false;
    }
    for (qsizetype i = 0; i < tamanho; ++i) {
        const char16_t c = texto[i].unicode();
        // Folding covers a to z and applies to texto alone. The first argument is taken as it
        // stands, so a register unit "Kg" does not match an XML "kg", while "KG" does.
        const char16_t maiuscula = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        if (maiusculas[i].unicode() != maiuscula) {
            return false;
        }
    }
    return true;
}

// The goods' origin, one digit, read in line; any other text as StrToIntDef reads it.
int Origem(const QString& origem) {
    int numero = 0;
    return InteiroCurto(origem, numero) ? numero : StrToIntDef(origem, 0);
}

}  // namespace

// ---- item code helpers ----

QString LimpaCodigoItem(const TOpcoesItemXML& opcoes, const QString& codigo, bool comPrefixoSufixo) {
    // The removals run first, so EdtRetirar is compared with the cleaned code: with dots removed,
    // a prefix typed with a dot no longer matches. The prefix or suffix to add comes last and is
    // not cleaned.
    QString resultado = codigo;
    if (opcoes.ckbRemoverZeros) {
        resultado = TdmFuncoesGerais::RetiraZeros(resultado);
    }
    if (opcoes.ckbRemoverBarras) {
        resultado = TdmFuncoesGerais::RetiraBarras(resultado);
    }
    if (opcoes.ckbRemovertraco) {
        resultado = TdmFuncoesGerais::Retiratraco(resultado);
    }
    if (opcoes.ckbRemoverEspacos) {
        resultado = TdmFuncoesGerais::RetiraEspacos(resultado);
    }
    if (opcoes.ckbRemoveponto) {
        resultado = TdmFuncoesGerais::RetiraPontos(resultado);
    }
    if (!comPrefixoSufixo) {
        return resultado;
    }
    // An absent prefix or suffix leaves the code as it is.
    const QString retirar = Trim(opcoes.EdtRetirar);
    if (opcoes.rgpRetirar == 0) {
        // Mode 0 cuts a leading text: with "AB" to remove, "AB123" is copied from position 3 and
        // gives "123".
        if (!retirar.isEmpty() && resultado.startsWith(retirar)) {
            resultado = Copy(resultado, Length(retirar) + 1);
        }
    } else if (opcoes.rgpRetirar == 1) {
        // Mode 1 cuts from the first occurrence to the end, wherever it is: with "-", "123-X"
        // finds position 4 and keeps "123". A text found at position 1 leaves the code empty.
        const int p = retirar.isEmpty() ? 0 : Pos(retirar, resultado);
        if (p > 0) {
            resultado = Copy(resultado, 1, p - 1);
        }
    }
    const QString adicionar = Trim(opcoes.edtSufixo);
    if (opcoes.radTipo == 0) {
        resultado = adicionar + resultado;
    } else if (opcoes.radTipo == 1) {
        resultado += adicionar;
    }
    return resultado;
}

namespace {

// The item dataset is a data module's, which outlives each invoice's dialog: the fields found for
// one invoice serve the next while each is still the set's, under its name.
TRememberedFields& CamposDoItem() {
    // One set of remembered fields per thread, shared by the importers created on it, since each
    // constructor binds campos_ to this same object.
    thread_local TRememberedFields campos;
    return campos;
}

}  // namespace

// Options, dataset and remembered fields are held by reference and not owned, so the first two
// must outlive the importer.
TImportaItemXML::TImportaItemXML(TOpcoesItemXML& opcoes, TClientDataSet& cdsNFEntradaItem)
    : opcoes_(opcoes), item_(cdsNFEntradaItem), campos_(CamposDoItem()) {}

TImportaItemXML::~TImportaItemXML() = default;

// The fiscal references' queries go through the invoice's answers: the partner's row and a tax
// code's CFOP reference are the same for every item.
TPrimeiraLinha TImportaItemXML::LeituraDaNota() const {
    // The function captures this, so it must not be kept beyond the importer. In this code it is
    // handed straight to PctPisCofinsNCM and PercMargemLucro.
    return [this](const QString& sql, const TValoresConsulta& valores) {
        return Registros().LinhaDe(sql, valores);
    };
}

TField& TImportaItemXML::Campo(TFieldNameLiteral nome) const {
    return campos_.Field(item_, nome);
}

void TImportaItemXML::Limpa(std::initializer_list<TFieldNameLiteral> nomes) const {
    for (const TFieldNameLiteral nome : nomes) {
        Campo(nome).Clear();
    }
}

void TImportaItemXML::Erro(const QString& texto) {
    // In a batch run no dialog opens. The text goes to the run's error field by assignment, so a
    // second error replaces the first.
    if (opcoes_.bPbTrasquel) {
        opcoes_.sPbMsgErroTrasquel = texto;
        return;
    }
    TMessageDialogSpec caixa;
    caixa.Text = texto;
    caixa.Type = mtError;
    Dialogs().ShowMessage(caixa);
}

void TImportaItemXML::Aviso(const QString& texto) {
    // Warnings follow Erro's rule with a field of their own: in a batch run the last warning of an
    // item replaces its earlier ones, and the import goes on.
    if (opcoes_.bPbTrasquel) {
        opcoes_.sPbMsgAdvertTrasquel = texto;
        return;
    }
    TMessageDialogSpec caixa;
    caixa.Text = texto;
    caixa.Type = mtConfirmation;
    Dialogs().ShowMessage(caixa);
}

// Cancels the item row and refuses the item, telling why when there is a text.
bool TImportaItemXML::Recusa(TTrabalho&, const QString& texto) {
    // The row is cancelled before the message appears, so no half-filled row is left in edit
    // behind an open dialog. The result is false, which lets stages write return Recusa(...).
    if (item_.State() == dsEdit || item_.State() == dsInsert) {
        item_.Cancel();
    }
    if (!texto.isEmpty()) {
        Erro(texto);
    }
    return false;
}

QString TImportaItemXML::UnidadeSefaz(const QString& unidade) const {
    // An empty unit asks no query. An empty result therefore means no unit, no row or a null name
    // alike, and callers must test for it before comparing.
    if (unidade.isEmpty()) {
        return {};
    }
    thread_local TPergunta pergunta{"U"};
    const QVariantList& linha = Registros().LinhaDe(
        QStringLiteral("select UNIDADE_MEDIDA_SEFAZ from PEC_UNIDADE_MEDIDA where UNIDADE_MEDIDA = :U"),
        pergunta.Com(unidade));
    return linha.isEmpty() || linha[0].isNull() ? QString() : Texto(linha[0]);
}

bool TImportaItemXML::ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) {
    // The working values are new for each item, so an unset optional or a CFOP of -1 cannot come
    // from the previous one. What must last longer is kept in opcoes_.
    TTrabalho t;
    t.Nota = &Nota;
    t.Indice = Indice;
    t.Prod = Nota.Produtos.at(static_cast<std::size_t>(Indice)).get();
    t.ICMS = t.Prod->Imposto->ICMS.get();
    // The item keeps the number the document gives it, so a skipped det shifts nothing.
    t.Ordem = t.Prod->nItem > 0 ? t.Prod->nItem : Indice + 1;
    t.Fornecedor = CodigoDoFornecedor(opcoes_.CodFornecedor);
    // The address alone does not prove it is the same invoice, since a later one may be built at
    // the same place or the same one imported again. Index 0 therefore forgets the answers too.
    if (Indice == 0 || opcoes_.Consultas.Nota != &Nota) {
        opcoes_.Consultas.Nota = &Nota;
        Registros().Esquece();
        const QString& fisco = Nota.infAdFisco;
        // The text is the same for the whole invoice, so the four spellings are searched once
        // here. QuantidadesValores reads the result for each item.
        opcoes_.Consultas.FiscoComRegimeEspecial =
            fisco.contains(QStringLiteral("43.708/03")) || fisco.contains(QStringLiteral("43.708.03")) ||
            fisco.contains(QStringLiteral("43/708/03")) || fisco.contains(QStringLiteral("4370803"));
    }

    // Stage 1.
    {
        thread_local TPergunta pergunta{"F"};
        const QVariantList& fonte = Registros().LinhaDe(
            QStringLiteral("select TIPO_FONTE from FAT_FONTE where FONTE = :F"), pergunta.Com(opcoes_.Fonte));
        // A null TIPO_FONTE counts as zero through the default, while a FONTE without a row leaves
        // the flag false.
        t.FonteTipoZero = !fonte.isEmpty() && InteiroDoTexto(fonte[0], 0) == 0;
    }
    t.MVADaReferencia = opcoes_.rdgImportaMVA != 0;
    t.CSTDoCadastro = opcoes_.rdgImportacst != 0;
    // QuantidadesValores fills these four only when it consults the NCM reference. Without this
    // reset, an item that skips it would carry the previous item's amounts into GravaLinha's test.
    opcoes_.dPvBasePIS = opcoes_.dPvBaseCofins = opcoes_.dPvValorPIS = opcoes_.dPvValorCofins = 0;

    // The row has to be in edit or insert before the other stages run, because they write straight
    // into its fields through Campo.
    if (!LinhaDoItem(t)) {
        return false;
    }
    CodigoDoItem(t);
    // The second call runs only when the register search fails, and it must then leave the same
    // values in t: stock item, tax codes and units.
    if (!ItemDeEstoque(t) && !ItemNaoCadastrado(t)) {
        return false;
    }
    if (!UnidadeTributacaoRevenda(t) || !TributacaoCFOP(t)) {
        return false;
    }
    // The flags depend on the CFOP chosen just before, and the margin and ICMS stages below read
    // them.
    FlagsCFOP(t);
    if (!QuantidadesValores(t) || !MargemST(t)) {
        return false;
    }
    ColocacaoICMS(t);
    BasesIPIImportacao(t);
    TributacaoOperacao(t);
    FreteCredito(t);
    if (!Pedidos(t)) {
        return false;
    }
    // No stage from here on returns a refusal, so the register columns change only for an item
    // that passed the checks. IdentidadeFiscal must follow because it reads FCIAtualizado, which
    // this stage sets.
    AtualizaCadastro(t);
    IdentidadeFiscal(t);
    GravaLinha(t);
    // Reached only when the item was posted. LinhaDoItem cleared these marks, so after a refused
    // item the next call reads the rows again instead of relying on the open set.
    TOpcoesItemXML::TItensAbertos& abertos = opcoes_.ItensAbertos;
    abertos.Nota = &Nota;
    abertos.Proximo = Indice + 1;
    if (abertos.OrdensConhecidas) {
        abertos.Ordens.push_back(t.Ordem);
    }
    return true;
}

// Stage 2: the row at the item's place, edited, or a new one.
bool TImportaItemXML::LinhaDoItem(TTrabalho& t) {
    TOpcoesItemXML::TItensAbertos& abertos = opcoes_.ItensAbertos;
    // The open rows can be reused only for the same invoice object and the index directly after
    // the last posted one. Items taken out of order go through the full reading.
    const bool continuacao = abertos.Nota == t.Nota && abertos.Proximo == t.Indice;
    const bool ordensConhecidas = continuacao && abertos.OrdensConhecidas;
    // Until this item is posted, the next one does not follow it.
    abertos.Nota = nullptr;
    abertos.Proximo = -1;
    abertos.OrdensConhecidas = false;
    // An edit left open by an earlier interrupted item is dropped here, so that its values do not
    // mix into this row.
    if (item_.State() == dsEdit || item_.State() == dsInsert) {
        item_.Cancel();
    }
    // A pre-invoice takes its key from the options and a normal one takes the number from the XML.
    // GravaLinha sums by this same key, so both must use the values kept in t.
    if (opcoes_.bPbGerarPreNota) {
        t.Numero = opcoes_.iPvNumeroPreNF;
        t.Serie = opcoes_.sPvSeriePreNF;
        t.Contador = opcoes_.iPvContadorPreNF;
    } else {
        t.Numero = static_cast<int>(t.Nota->Identificacao->nNF);
        t.Serie = opcoes_.sPbSerie;
        t.Contador = opcoes_.iPbContador;
    }
    // Inside the invoice's transaction only this engine writes its item rows, and each post goes to
    // the table at once: right after the previous item the open rows are the table's, so a place
    // not among them is free. A taken place is read again, with the values the table stored.
    const bool aberto = continuacao && item_.Active() && item_.State() == dsBrowse;
    // With a complete list of places the answer needs no cursor move. Otherwise Locate searches
    // the open rows and leaves the cursor on the row it finds.
    const auto ocupado = [&] {
        return ordensConhecidas
                   ? std::find(abertos.Ordens.cbegin(), abertos.Ordens.cend(), t.Ordem) != abertos.Ordens.cend()
                   : item_.Locate(QStringLiteral("ORDEM"), t.Ordem);
    };
    // In a new invoice, item 1 finds an empty table and is inserted; item 2 follows it, is not in
    // the list and is inserted with no query. A repeated place 2 is found in the list, read again
    // and edited.
    if (!aberto || ocupado()) {
        item_.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
        item_.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda);
        item_.Params.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(t.Numero);
        item_.Params.ParamByName(QStringLiteral("SerieNota")).SetAsString(t.Serie);
        item_.Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(opcoes_.TipoTransacao);
        item_.Params.ParamByName(QStringLiteral("Contador")).SetAsInteger(t.Contador);
        // A set left open holds no row of the invoice when the table holds none.
        if (!aberto && ImportaNFe::EsvaziaSemLinhas(item_)) {
            // With no rows in the table the empty list is complete, so the next items can be
            // checked against it.
            abertos.Ordens.clear();
            abertos.OrdensConhecidas = true;
        } else {
            // The new parameters take effect only when the query is opened again.
            item_.Close();
            item_.Open();
            if (item_.Locate(QStringLiteral("ORDEM"), t.Ordem)) {
                // A calculated row is refused before Edit, so there is nothing to cancel and Erro
                // is called directly rather than Recusa.
                if (Campo("CALCULADO").AsString() == QLatin1String("F")) {
                    Erro(S("O item [%1] (posição %2 da nota) já está calculado nesta nota e não pode ser "
                           "importado "
                           "novamente.")
                             .arg(t.Prod->cProd.Value())
                             .arg(t.Ordem));
                    return false;
                }
                // An existing row keeps its key fields. OrdensConhecidas stays false on this path,
                // so the next item uses Locate. Since old values remain in the row, later stages
                // clear the columns that may not apply.
                item_.Edit();
                return true;
            }
            abertos.Ordens.clear();
            // Other rows exist but their places were not collected, so the list counts as complete
            // only when the reading gave no row.
            abertos.OrdensConhecidas = item_.RecordCount() == 0;
        }
    } else {
        abertos.OrdensConhecidas = ordensConhecidas;
    }
    item_.Insert();
    Campo("EMPRESA").SetAsInteger(Aplicacao->Empresa);
    Campo("REVENDA").SetAsInteger(Aplicacao->Revenda);
    Campo("NUMERO_NOTA_FISCAL").SetAsInteger(t.Numero);
    Campo("SERIE_NOTA_FISCAL").SetAsString(t.Serie);
    Campo("TIPO_TRANSACAO").SetAsString(opcoes_.TipoTransacao);
    Campo("CONTADOR").SetAsInteger(t.Contador);
    Campo("ORDEM").SetAsInteger(t.Ordem);
    return true;
}

// Stage 3: the tag, the mapping and the cleaning.
void TImportaItemXML::CodigoDoItem(TTrabalho& t) {
    // CodigoXML keeps the code as the tag gave it, since the mapping is searched by that.
    // CodigoItem is the one that gets replaced and cleaned.
    t.CodigoItem = CodigoXMLDoItem(opcoes_, *t.Prod);
    t.CodigoXML = t.CodigoItem;
    bool mapeadoPeloFornecedor = false;
    if (opcoes_.bPvOpcaoAtualizaItem && opcoes_.cdsitemseleciona) {
        t.Mapeado = ItemMapeado(*opcoes_.cdsitemseleciona, t.CodigoXML);
        // The mapped stock code replaces the XML's even when the mapping names no supplier item,
        // but in that case it is still cleaned below.
        if (t.Mapeado.Encontrado && t.Mapeado.ItemEstoque != t.CodigoXML) {
            t.CodigoItem = t.Mapeado.ItemEstoque;
        }
        mapeadoPeloFornecedor = t.Mapeado.Encontrado && t.Mapeado.TemItemFornecedor;
    }
    if (!mapeadoPeloFornecedor) {
        // A mapping with a supplier item is taken literally, because cleaning could turn it into
        // another code. The prefix and suffix rules apply only when the item update option is off.
        t.CodigoItem = LimpaCodigoItem(opcoes_, t.CodigoItem, !opcoes_.bPvOpcaoAtualizaItem);
    }
}

// Stage 4: substitute first, then the item itself, then the colour retry.
bool TImportaItemXML::ItemDeEstoque(TTrabalho& t) {
    // The same two texts for every item.
    static const QString colunas = QStringLiteral(
        "%1.ITEM_ESTOQUE, %2.ITEM_ESTOQUE as ITEM_SUBSTITUIDO, %1.CODIGO_TRIBUTACAO_E, "
        "COALESCE(%1.CODIGO_TRIBUTACAO_BONIF, %1.CODIGO_TRIBUTACAO_E) as CODIGO_TRIBUTACAO_BONIF, "
        "%1.UNIDADE_MEDIDA, %1.ITEM_DE_FABRICA, %1.UNIDADE_MEDIDA_CONVERSAO, %1.POSICAO_FISCAL as NCM, "
        "%1.COD_EAN_GTIN, %1.COD_EAN_TRIB_GTIN, exists (select 1 from PEC_ITEM_REVENDA REV where "
        "REV.EMPRESA = %1.EMPRESA and REV.REVENDA = :R and REV.ITEM_ESTOQUE = %1.ITEM_ESTOQUE) as "
        "TEM_REVENDA, (select UCF.UNIDADE_MEDIDA_CONVERSAO from PEC_UNIDADE_CONV_FORNITEM UCF where "
        "UCF.EMPRESA = %1.EMPRESA and UCF.CLIENTE = :F and UCF.ITEM_ESTOQUE = %1.ITEM_ESTOQUE) as "
        "UNIDADE_FORNECEDOR");
    // PIE1 is the substitute and PEC the item the code names, so column 0 is the item that enters
    // stock and column 1 the one it replaces. In the direct query both are PEC and the two numbers
    // are equal. The fields are read by position below, so a new column must not shift the
    // existing ones.
    static const QString substituto =
        QStringLiteral("select ") + colunas.arg(QStringLiteral("PIE1"), QStringLiteral("PEC")) +
        QStringLiteral(
            " from PEC_ITEM_ESTOQUE PEC join PEC_ITEM_ESTOQUE PIE1 on (PIE1.EMPRESA = PEC.EMPRESA and "
            "PIE1.ITEM_ESTOQUE = PEC.ITEM_ESTOQUE_SUBSTITUTO) where PEC.EMPRESA = :E and "
            "PEC.ITEM_ESTOQUE_PUB = :C");
    // The item's own rows also tell whether any names a substitute: the join can only answer then.
    static const QString direto = QStringLiteral("select ") +
                                  colunas.arg(QStringLiteral("PEC"), QStringLiteral("PEC")) +
                                  QStringLiteral(
                                      ", PEC.ITEM_ESTOQUE_SUBSTITUTO from PEC_ITEM_ESTOQUE PEC where "
                                      "PEC.EMPRESA = :E and PEC.ITEM_ESTOQUE_PUB = :C");
    // During a batch run the rows are the run's answers: a run imports the same items again and
    // again, and any write of the run to a table the query reads (a GTIN, a branch record) has them
    // read again, within an invoice too.
    // Outside a run each reading is kept in its own list here.
    TListaLinhas lidas[3];
    // Each call gets its own slot in lidas because linha keeps pointing into an earlier answer
    // while another query runs. The four values follow the order of the names E, R, F, C.
    const auto registro = [&t](const QString& sql, const QString& codigo,
                               TListaLinhas& lidas) -> const TListaLinhas& {
        thread_local TPergunta pergunta{"E", "R", "F", "C"};
        return LinhasDoLote(sql, pergunta.Com(Aplicacao->Empresa, Aplicacao->Revenda, t.Fornecedor, codigo),
                            lidas);
    };
    // The row is read where the answer keeps it, without a copy.
    const TListaLinhas& proprias = registro(direto, t.CodigoItem, lidas[0]);
    const QVariantList* linha = nullptr;
    // The first row that names a substitute triggers the join, once for the code. When the join
    // finds no row, linha stays null and the item's own first row is used below.
    for (const QVariantList& propria : proprias) {
        if (!propria[12].isNull()) {
            const TListaLinhas& substitutos = registro(substituto, t.CodigoItem, lidas[1]);
            if (!substitutos.empty()) {
                linha = &substitutos.front();
            }
            break;
        }
    }
    if (!linha && !proprias.empty()) {
        linha = &proprias.front();
    }
    // Only for this brand and with the colour option off: "AB1234567890" is retried as
    // "AB12345678". The retry reads the direct query alone, so a substitute is not looked for
    // under the cut code.
    if (!linha && Igual(Aplicacao->Marca(), "YAMA") && !opcoes_.ckbCodigocomCor) {
        // Codes with a colour suffix: the register holds the first ten characters. The cut code
        // stands only when it is found, so a missing item is reported as the XML named it.
        const QString semCor = Copy(t.CodigoItem, 1, 10);
        const TListaLinhas& semCorLinhas = registro(direto, semCor, lidas[2]);
        if (!semCorLinhas.empty()) {
            linha = &semCorLinhas.front();
            t.CodigoItem = semCor;
        }
    }
    // Set before the return below, because an item registered through the dialog needs the
    // description as well.
    t.DescricaoXML = t.Prod->xProd;
    if (!linha) {
        return false;
    }
    const QVariantList& lida = *linha;
    t.ItemEstoque = InteiroDe(lida[0]);
    t.ItemSubstituido = InteiroDe(lida[1]);
    t.TributacaoNormal = InteiroDe(lida[2]);
    t.TributacaoBonif = InteiroDe(lida[3]);
    t.Unidade = Texto(lida[4]);
    t.ItemFabrica = Texto(lida[5]);
    t.UnidadeConversao = Texto(lida[6]);
    t.NCMCadastro = Texto(lida[7]);
    // A set pair tells AtualizaCadastro that the register's codes are known and can be compared
    // before writing.
    t.GTINCadastro = {Texto(lida[8]), Texto(lida[9])};
    t.TemRevenda = InteiroDe(lida[10]) != 0;
    // A null unit becomes an empty text, but the optional is set: UnidadeTributacaoRevenda then
    // knows there is none and does not ask again.
    t.UnidadeFornecedor = Texto(lida[11]);
    // A starting value. TributacaoCFOP replaces it with the code it chooses.
    t.Tributacao = t.TributacaoNormal;
    t.UnidadeSefaz = UnidadeSefaz(t.UnidadeConversao);
    return true;
}

// Stage 5: a batch reports the code; with a user the new-item dialog may register it.
bool TImportaItemXML::ItemNaoCadastrado(TTrabalho& t) {
    // A batch cannot ask a user, so the row is dropped and the code is reported in the error
    // field. The message is the fixed text followed directly by the code, with no separator.
    if (opcoes_.bPbTrasquel) {
        item_.Cancel();
        opcoes_.sPbMsgErroTrasquel = QStringLiteral("ERRO6") + t.CodigoItem;
        return false;
    }
    TMessageDialogSpec caixa;
    caixa.Text = S("Necessário incluir item [%1]. Ou verifique o [Código Substituto] na tela [Manutenção de "
                   "itens do XML]")
                     .arg(t.CodigoItem);
    caixa.Type = mtInformation;
    Dialogs().ShowMessage(caixa);
    // The callback returns the new stock number. A missing callback counts as 0, and zero or less
    // refuses the item with no second message, since the user has just read one.
    const int novo = opcoes_.IncluiItemNovo ? opcoes_.IncluiItemNovo(*t.Prod, t.CodigoItem) : 0;
    if (novo <= 0) {
        return Recusa(t, {});
    }
    // TemRevenda, UnidadeFornecedor and GTINCadastro stay unset here. The later stages take that
    // as not read: they query the branch and the supplier's unit, and write the XML's GTIN codes
    // without comparing.
    const QVariantList linha =
        LinhaDe(QStringLiteral(
                    "select CODIGO_TRIBUTACAO_E, COALESCE(CODIGO_TRIBUTACAO_BONIF, CODIGO_TRIBUTACAO_E), "
                    "UNIDADE_MEDIDA, UNIDADE_MEDIDA_CONVERSAO from PEC_ITEM_ESTOQUE where EMPRESA = :E and "
                    "ITEM_ESTOQUE = :I"),
                {{"E", Aplicacao->Empresa}, {"I", novo}});
    // A new item replaces nothing, so both numbers are the same. The NCM is taken from the XML,
    // not from the row just read.
    t.ItemEstoque = t.ItemSubstituido = novo;
    t.NCMCadastro = t.Prod->NCM;
    t.ItemFabrica.clear();
    if (!linha.isEmpty()) {
        t.TributacaoNormal = linha[0].toInt();
        t.TributacaoBonif = linha[1].toInt();
        t.Unidade = linha[2].toString();
        t.UnidadeConversao = linha[3].toString();
    }
    t.Tributacao = t.TributacaoNormal;
    t.UnidadeSefaz = UnidadeSefaz(t.UnidadeConversao);
    return true;
}

// Stage 6.
bool TImportaItemXML::UnidadeTributacaoRevenda(TTrabalho& t) {
    // The supplier's unit has priority over the register's conversion unit. UnidadeSefaz must be
    // read again with it, because QuantidadesValores compares the XML's unit with both.
    const QString doFornecedor =
        Trim(t.UnidadeFornecedor ? *t.UnidadeFornecedor
                                 : ImportaNFe::RetornaUnidadeConversaoFornecedor(
                                       QString::number(t.Fornecedor), QString::number(t.ItemEstoque)));
    if (!doFornecedor.isEmpty()) {
        t.UnidadeConversao = doFornecedor;
        t.UnidadeSefaz = UnidadeSefaz(t.UnidadeConversao);
    }
    // Zero or a negative number would reach the queries and updates below as a key, so the item
    // stops here.
    if (t.ItemEstoque < 1) {
        return Recusa(t, S("O item [%1] não tem um número de estoque válido no cadastro e não foi importado.")
                             .arg(t.CodigoItem));
    }
    // An item that counts in the invoice total takes the normal code and one with indTot 0 the
    // bonus code. The result is the fallback in TributacaoCFOP, or the sole candidate when the
    // code comes from the register.
    t.TributacaoCadastro = t.Prod->indTot != 0 ? t.TributacaoNormal : t.TributacaoBonif;
    const bool temRevenda =
        t.TemRevenda
            ? *t.TemRevenda
            : !LinhaDe(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = :E and "
                                      "REVENDA = :R and ITEM_ESTOQUE = :I"),
                       {{"E", Aplicacao->Empresa}, {"R", Aplicacao->Revenda}, {"I", t.ItemEstoque}})
                   .isEmpty();
    // The branch record is created when it is missing. AtualizaCadastro updates PEC_ITEM_REVENDA
    // by item and branch, and such an update would touch no row without it.
    if (!temRevenda && !ImportaNFe::IncluiItemRevenda(t.ItemEstoque)) {
        return Recusa(
            t, S("Não foi possível incluir o item [%1] no estoque da revenda; o item não foi importado.")
                   .arg(t.CodigoItem));
    }
    return true;
}

// Stage 7: the candidate tax codes, the CFOP each gives and the XML's rate.
bool TImportaItemXML::TributacaoCFOP(TTrabalho& t) {
    TIcms& icms = *t.ICMS;
    const QString cst = icms.CST.Value();
    const QString uf = opcoes_.UFFornecedor;
    // The listed values identify the remembered answer. An argument of RetornaCFO that starts to
    // vary between items must be added to the list, or different items would share one CFOP.
    auto cfopDe = [&](int tributacao) {
        return Registros()
            .Resposta("RetornaCFO",
                      {Aplicacao->Empresa, Aplicacao->Revenda, Aplicacao->UFRevenda, uf, opcoes_.TipoTransacao,
                       t.Fornecedor, tributacao, t.NCMCadastro},
                      TdmGeral::LeiturasRetornaCFO(),
                      [&] {
                          return QVariantList{dmGeral->RetornaCFO(
                              Aplicacao->Empresa, Aplicacao->Revenda, uf, opcoes_.TipoTransacao, t.Fornecedor,
                              tributacao, QLatin1Char('P'), QString(), t.NCMCadastro, 0, 0)};
                      })
            .front()
            .toInt();
    };
    t.CFOP = -1;
    if (!cst.isEmpty()) {
        // The share of the value that is taxed: a reduction of 33.33 gives 66.67. Without a
        // reduction it is 0 for CST 60 and 100 for the others.
        const double pctBase = icms.pRedBC > 0 ? 100 - icms.pRedBC : (Igual(cst, "60") ? 0 : 100);
        // The invoice's answer itself, not a copy: it stays until the next invoice.
        thread_local TPergunta doCadastro{"E", "C"};
        thread_local TPergunta doXML{"E", "O", "CST", "B"};
        // Either the register's own code or the codes that match the XML's origin, CST and base.
        // The second search can return several rows, which the loop below tells apart by rate.
        const TListaLinhas& candidatos =
            t.CSTDoCadastro
                ? Registros().LinhasDe(
                      QStringLiteral("select CODIGO_TRIBUTACAO, BASE_ICM from GER_CODIGO_TRIBUTACAO where "
                                     "EMPRESA = :E and CODIGO_TRIBUTACAO = :C"),
                      doCadastro.Com(Aplicacao->Empresa, t.TributacaoCadastro))
                : Registros().LinhasDe(
                      QStringLiteral("select CODIGO_TRIBUTACAO, BASE_ICM from GER_CODIGO_TRIBUTACAO where "
                                     "EMPRESA = :E and ORIGEM = :O and CODIGO_CST = :CST and BASE_ICM = :B"),
                      doXML.Com(Aplicacao->Empresa, Origem(icms.orig), cst, BaseComparada(pctBase)));
        bool semCandidato = false;
        bool aliquotaConfere = false;
        if (candidatos.empty()) {
            semCandidato = true;
            QString texto =
                QStringList{
                    S("Não foi encontrado uma parametrização no Código de Tributação para os seguintes dados "
                      "do XML: "),
                    S("    Item: [%1] ").arg(t.Prod->cProd.Value()),
                    S("    Origem: [%1] ").arg(icms.orig),
                    S("    CST: [%1] ").arg(cst),
                    S("    Base de Cálculo do ICMS: [%1] ")
                        .arg(FormatFloat(QStringLiteral("##0.000000"), pctBase)),
                    S("Faça a inclusão ou alteração no Menu Configuração > Cadastros > Código de "
                      "Tributação.")}
                    .join(CRLF) +
                CRLF;
            // When the XML's tax data has no matching code, the user is warned and CFOP stays -1,
            // which leads to the register's code below. When the code already came from the
            // register there is nothing to fall back on, so the item is refused.
            if (!t.CSTDoCadastro) {
                Aviso(texto + S("Será utilizado o código de tributação do cadastro do item."));
            } else {
                return Recusa(t, texto + S("Importação cancelada!"));
            }
        } else {
            // The first candidate whose CFOP has the XML's rate wins. With candidates at 12 and 18
            // and an XML rate of 18, the second one stays in t. If none matches, the last
            // candidate examined stays, and the warning below tells the difference.
            for (const QVariantList& candidato : candidatos) {
                t.CFOP = -1;
                // The project parameter is asked last: it is the dearest of the four.
                if (Igual(Aplicacao->Marca(), "NISS") &&
                    (Igual(t.Prod->CFOP, "5949") || Igual(t.Prod->CFOP, "6949")) &&
                    UpperCase(t.Nota->Identificacao->natOp).contains(QStringLiteral("REMESSA EM GARANTIA")) &&
                    Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro()) {
                    const QVariantList remessa = Registros().LinhaDe(
                        QStringLiteral(
                            "select CODFISCAL_OPERACAO from FAT_CODFISCAL_OPERACAO where EMPRESA = :E and "
                            "REVENDA = :R and SIMPLES_REMESSA_FCA = 'S'"),
                        {{"E", Aplicacao->Empresa}, {"R", Aplicacao->Revenda}});
                    // With no row for this kind of shipment the CFOP stays negative and is looked
                    // up for the candidate in the usual way.
                    t.CFOP = remessa.isEmpty() ? -1 : remessa[0].toInt();
                }
                t.Tributacao = InteiroDe(candidato[0]);
                // A shipment CFOP found above is kept; the candidate then decides only the tax
                // code.
                if (t.CFOP < 0) {
                    t.CFOP = cfopDe(t.Tributacao);
                }
                if (t.CFOP > 0) {
                    const QVariantList& cfop = LinhaDoCFOP(t.CFOP);
                    const double aliquota = cfop.isEmpty() ? 0 : cfop[0].toDouble();
                    // The book's first digit tells an exit's from an entry's.
                    const QString livroFiscal = cfop.isEmpty() ? QString() : Texto(cfop[1]);
                    const char16_t livro = livroFiscal.isEmpty() ? 0 : livroFiscal[0].unicode();
                    // A CFOP whose book belongs to the opposite direction is not compared, so it
                    // cannot win by rate alone: a first digit of 5, 6 or 7 is passed over for type
                    // "E", and 1, 2 or 3 for type "S". An empty book is compared.
                    bool compara = true;
                    if (Igual(opcoes_.TipoTransacaoTipo, "E")) {
                        compara = !(livro == u'5' || livro == u'6' || livro == u'7');
                    } else if (Igual(opcoes_.TipoTransacaoTipo, "S")) {
                        compara = !(livro == u'1' || livro == u'2' || livro == u'3');
                    }
                    if (compara && Iguais(icms.pICMS, aliquota)) {
                        aliquotaConfere = true;
                        break;
                    }
                }
                // With this setting the first candidate is the only one examined, whether or not
                // its rate agrees.
                if (Aplicacao->Bitributacao) {
                    break;
                }
            }
        }
        // Reached with no candidate, or when the last one examined gave no CFOP. A second failure,
        // now with the register's code, refuses the item.
        if (t.CFOP < 0) {
            t.Tributacao = t.TributacaoCadastro;
            t.CFOP = cfopDe(t.Tributacao);
            if (t.CFOP < 0) {
                return Recusa(
                    t, S("[Erro 2109] Não foi possível encontrar referência de Código Fiscal de Operação "
                         "para o item [%1]. A referência deve ser cadastrada em [Faturamento - Cadastros - "
                         "Referência Código Fiscal Operação] ou [Faturamento - Cadastros - Ref. NCM x Cód. "
                         "Trib x CFOP].")
                           .arg(t.CodigoItem));
            }
            // No rate was compared for the register's code, so the warning about differing rates
            // is suppressed.
            aliquotaConfere = true;
        }
        // A differing rate only warns. The import continues with the chosen CFOP.
        if (!semCandidato && !aliquotaConfere) {
            Aviso(S("A Alíquota do ICMS do Código Fiscal [%1] é diferente da Alíquota do XML [%2] do Item "
                    "[%3]. ")
                      .arg(t.CFOP)
                      .arg(FormatFloat(QStringLiteral("#,##0.00"), icms.pICMS), t.Prod->cProd.Value()) +
                  CRLF + S("Faça a correção no Menu Configuração > Cadastros > Código Fiscal."));
        }
    }
    Campo("CODFISCAL_OPERACAO").SetAsInteger(t.CFOP);
    Campo("XPROD_XML").SetAsString(t.DescricaoXML);
    return true;
}

// One row of the CFOP serves the candidates' rate and book and the chosen one's flags: one question,
// asked again with the same values from the candidates to the flags.
const QVariantList& TImportaItemXML::LinhaDoCFOP(int cfop) const {
    thread_local TPergunta pergunta{"E", "R", "C"};
    // Columns are read by position: 0 and 1, rate and book, by TributacaoCFOP, and 2 to 4 by
    // FlagsCFOP. New columns belong at the end.
    return Registros().LinhaDe(
        QStringLiteral(
            "select ALIQUOTA_ICMS, CODIGO_LIVROFISCAL, CALCULAR_ICMS_ST_BRUTO, SOMA_ICMS_RETIDO_NOTA, "
            "ICMS_RETIDO_RECOLHER from FAT_CODFISCAL_OPERACAO where EMPRESA = :E and REVENDA = :R and "
            "CODFISCAL_OPERACAO = :C"),
        pergunta.Com(Aplicacao->Empresa, Aplicacao->Revenda, cfop));
}

// Stage 8.
void TImportaItemXML::FlagsCFOP(TTrabalho& t) {
    const QVariantList& cfop = LinhaDoCFOP(t.CFOP);
    // Without a CFOP row the flags are "N". A null column gives an empty text, which the later
    // tests for "S" treat as no.
    opcoes_.sPvCalcularICMSSTBruto = cfop.isEmpty() ? QStringLiteral("N") : Texto(cfop[2]);
    t.SomaICMSRetidoNota = cfop.isEmpty() ? QStringLiteral("N") : Texto(cfop[3]);
    t.ICMSRetidoRecolher = cfop.isEmpty() ? QStringLiteral("N") : Texto(cfop[4]);
}

// Stage 9.
bool TImportaItemXML::QuantidadesValores(TTrabalho& t) {
    TProduto& p = *t.Prod;
    TIcms& icms = *t.ICMS;
    Campo("QUANTIDADE").SetAsFloat(p.qCom);
    Campo("INDTOT").SetAsInteger(p.indTot);
    // An edited row may hold a conversion from an earlier import, so both columns are emptied
    // before the unit is examined.
    Campo("UNIDADE_MEDIDA_ENTRADA").Clear();
    Campo("QUAT_SEM_FATOR_CONV").Clear();
    // Conversion is considered only when the XML's unit differs from the stock unit. If the
    // register has no conversion unit, the quantity goes in as the XML gives it, even with a
    // different unit.
    if (!IgualEmMaiusculas(t.Unidade, p.uCom) && !t.UnidadeConversao.isEmpty()) {
        if (IgualEmMaiusculas(t.UnidadeConversao, p.uCom) ||
            (!t.UnidadeSefaz.isEmpty() && IgualEmMaiusculas(t.UnidadeSefaz, p.uCom))) {
            // With stock unit "UN", conversion unit "CX" and a factor of 12, an XML of 2.5 "cx"
            // enters as 30, and 2.5 is kept in QUAT_SEM_FATOR_CONV.
            const double fatorConversao = ImportaNFe::RetornaFatorConversao(t.UnidadeConversao);
            Campo("UNIDADE_MEDIDA_ENTRADA").SetAsString(t.UnidadeConversao);
            Campo("QUAT_SEM_FATOR_CONV").SetAsFloat(p.qCom);
            Campo("QUANTIDADE").SetAsFloat(TruncaValor(2, p.qCom * fatorConversao));
        } else {
            return Recusa(
                t,
                QStringList{
                    S("[Erro 2627] Unidade de medida do item [%1] do arquivo XML [%2] está diferente da "
                      "unidade de medida de conversão do seu cadastro [%3].")
                        .arg(t.CodigoItem, p.uCom, t.UnidadeConversao),
                    S("Verifique e iguale a unidade de medida de conversão no cadastro desta peça, à "
                      "unidade de medida informada no"),
                    S("arquivo XML, ou limpe o campo <Unidade de Medida de Conversão> do cadastro deste "
                      "item, para efetuar"),
                    S("nova importação desta nota!")}
                    .join(CRLF));
        }
    }
    // Read back from the field so that the cost amounts below use the converted quantity and not
    // the XML's.
    const double quantidade = Campo("QUANTIDADE").AsFloat();
    Campo("VAL_TOTAL_REAL_ITEM").SetAsFloat(p.vProd);
    Campo("VAL_TOTAL_NOTA_ITEM").SetAsFloat(p.vProd);
    Campo("VAL_DESCONTO").SetAsFloat(p.vDesc);
    Campo("VAL_EMBALAGEM").SetAsFloat(opcoes_.bPvImportarvOutro ? p.vOutro : 0);
    Campo("VAL_ISENTO_FSEE").SetAsFloat(opcoes_.bPvImportarvOutro ? p.vOutro : 0);
    Campo("DESCONTO_ICMS_RETIDO").SetAsFloat(0);
    // A unit cost, where the argument selects which one. Without the origin items' dataset it is
    // 0, and so are both cost amounts.
    auto custoOrigem = [this, &t](int tipo) {
        return opcoes_.cdsPvItens
                   ? ImportaNFe::RetornaCustoItemOrigem(*opcoes_.cdsPvItens, t.ItemEstoque, tipo)
                   : 0.0;
    };
    Campo("VAL_CUSTO_MEDIO").SetAsFloat(custoOrigem(1) * quantidade);
    Campo("VAL_CUSTO_MEDIO_SEM_ICMSRET").SetAsFloat(custoOrigem(2) * quantidade);
    // Here the retained ICMS is taken out of the discount and kept in its own column. A discount
    // of 100 with an ST value of 30 becomes 70, and a discount of 20 becomes 0 rather than
    // negative.
    if (opcoes_.Consultas.FiscoComRegimeEspecial || opcoes_.chkRegimeEspecialST) {
        Campo("DESCONTO_ICMS_RETIDO").SetAsFloat(icms.vICMSST);
        const double desconto = Campo("VAL_DESCONTO").AsFloat();
        Campo("VAL_DESCONTO").SetAsFloat(desconto > icms.vICMSST ? desconto - icms.vICMSST : 0);
    }
    Campo("VAL_ICMS_COMO_DESCONTO").SetAsFloat(icms.vICMSDeson);
    // An item without a reason leaves the stored one alone, so the last item that gives a reason
    // decides.
    if (!icms.motDesICMS.isEmpty()) {
        opcoes_.sPvMotivoDesonerado = icms.motDesICMS;
    }
    Campo("VAL_BASE_ICM_RETIDO").SetAsFloat(icms.vBCST);
    Campo("VAL_ICMS_RETIDO").SetAsFloat(icms.vICMSST);
    Campo("ALIQ_ICMS_RETIDO").SetAsFloat(icms.pICMSST);
    const TPIS& pis = *p.Imposto->Pis;
    const TCOFINS& cofins = *p.Imposto->Cofins;
    Campo("BASE_PIS").SetAsFloat(pis.vBC);
    Campo("PCT_PIS").SetAsFloat(pis.pPIS);
    Campo("VAL_PIS").SetAsFloat(pis.vPIS);
    Campo("BASE_COFINS").SetAsFloat(cofins.vBC);
    Campo("PCT_COFINS").SetAsFloat(cofins.pCOFINS);
    Campo("VAL_COFINS").SetAsFloat(cofins.vCOFINS);
    Campo("VAL_DESP_ADUANEIRA").SetAsFloat(p.Imposto->II->vDespAdu);

    // Subtype "D" and items with import tax keep the XML's PIS and COFINS. The four reference
    // amounts then stay at the zeros set at the start of the call.
    if (!Igual(opcoes_.SubtipoTransacao, "D") && p.Imposto->II->vII == 0) {
        // The answer is positional: PIS rate, COFINS rate, PIS base share, COFINS base share. It
        // uses the tax code as TributacaoCFOP left it, before TributacaoOperacao may change it.
        const QVariantList& referencia = Registros().Resposta(
            "RetornaPctPisPctCofins",
            {Aplicacao->Empresa, Aplicacao->Revenda, opcoes_.UFFornecedor, opcoes_.TipoTransacao,
             t.Fornecedor, t.Tributacao, t.NCMCadastro},
            LeiturasPctPisCofinsNCM(), [&] {
                double pct[4] = {0, 0, 0, 0};
                PctPisCofinsNCM(LeituraDaNota(), Aplicacao->Empresa, Aplicacao->Revenda, opcoes_.UFFornecedor,
                                opcoes_.TipoTransacao, t.Fornecedor, t.Tributacao, QStringLiteral("P"),
                                QString(), t.NCMCadastro, pct[0], pct[1], pct[2], pct[3]);
                return QVariantList{pct[0], pct[1], pct[2], pct[3]};
            });
        const double pctPis = referencia[0].toDouble();
        const double pctCofins = referencia[1].toDouble();
        const double basePis = referencia[2].toDouble();
        const double baseCofins = referencia[3].toDouble();
        // A reference value of zero means none, so the XML's figure already in the field stays.
        if (pctPis > 0) {
            Campo("PCT_PIS").SetAsFloat(pctPis);
        }
        if (pctCofins > 0) {
            Campo("PCT_COFINS").SetAsFloat(pctCofins);
        }
        // The reference's base percentage is the share of the item's value that forms the base;
        // the columns hold amounts, as everywhere else.
        if (basePis > 0) {
            // With a product value of 250 and a base share of 80 the base is 200.00, and a rate of
            // 1.65 then gives 3.30.
            Campo("BASE_PIS").SetAsFloat(SimpleRoundTo(p.vProd * basePis / 100));
            if (pctPis > 0) {
                // Calculated from the base as stored, already rounded, so that base, rate and
                // value in the row agree with each other.
                Campo("VAL_PIS").SetAsFloat(SimpleRoundTo(Campo("BASE_PIS").AsFloat() * pctPis / 100));
            }
        }
        if (baseCofins > 0) {
            Campo("BASE_COFINS").SetAsFloat(SimpleRoundTo(p.vProd * baseCofins / 100));
            if (pctCofins > 0) {
                Campo("VAL_COFINS")
                    .SetAsFloat(SimpleRoundTo(Campo("BASE_COFINS").AsFloat() * pctCofins / 100));
            }
        }
        // Amounts the reference did not provide are left at 0, although the field holds the XML's.
        // GravaLinha uses this to tell a full reference from a partial one.
        opcoes_.dPvBasePIS = basePis > 0 ? Campo("BASE_PIS").AsFloat() : 0;
        opcoes_.dPvBaseCofins = baseCofins > 0 ? Campo("BASE_COFINS").AsFloat() : 0;
        opcoes_.dPvValorPIS = basePis > 0 && pctPis > 0 ? Campo("VAL_PIS").AsFloat() : 0;
        opcoes_.dPvValorCofins = baseCofins > 0 && pctCofins > 0 ? Campo("VAL_COFINS").AsFloat() : 0;
    }

    Campo("BASEST_NAO_DESTACADO").SetAsFloat(icms.vBCST);
    Campo("VALORST_NAO_DESTACADO").SetAsFloat(icms.vICMSST);
    Campo("VAL_BCFCP_ST").SetAsFloat(icms.vBCFCPST);
    Campo("ALIQ_FCP_ST").SetAsFloat(icms.pFCPST);
    Campo("VAL_FCP_ST").SetAsFloat(icms.vFCPST);
    // Running sums across items: the call adds to them and, unlike the PIS and COFINS amounts,
    // does not set them to zero at its start.
    opcoes_.fLcValBaseFCPST += icms.vBCFCPST;
    opcoes_.fLcValFCPST += icms.vFCPST;
    Campo("BASE_ICMS_RET_ULT_COMPRA").SetAsFloat(icms.vBCSTRet);
    Campo("ALIQ_ICMS_RET_ULT_COMPRA").SetAsFloat(icms.pST);
    Campo("VAL_ICMS_RET_ULT_COMPRA").SetAsFloat(icms.vICMSSTRet);
    Campo("BASE_ICMS_ULT_COMPRA").SetAsFloat(icms.vBCEfet);
    Campo("ALIQ_ICMS_ULT_COMPRA").SetAsFloat(icms.pICMSEfet);
    // The substitute's own ICMS is preferred when the XML gives it, and the effective ICMS is the
    // alternative.
    Campo("VAL_ICMS_ULT_COMPRA").SetAsFloat(icms.vICMSSubstituto > 0 ? icms.vICMSSubstituto : icms.vICMSEfet);
    return true;
}

// Asked by stages 10 and 11 of one item with the same values: once.
double TImportaItemXML::MargemLucro(TTrabalho& t) const {
    // The optional separates a margin of 0 from one not asked yet. The remembered value belongs to
    // the current tax code, so callers must come before TributacaoOperacao changes it.
    if (t.Margem) {
        return *t.Margem;
    }
    t.Margem = Registros()
        .Resposta("BuscaPercMargemLucro",
                  {Aplicacao->Empresa, Aplicacao->Revenda, t.Fornecedor, t.Tributacao, opcoes_.TipoTransacao,
                   opcoes_.UFFornecedor, t.NCMCadastro, t.ItemFabrica},
                  LeiturasPercMargemLucro(),
                  [&] {
                      return QVariantList{PercMargemLucro(
                          LeituraDaNota(), Aplicacao->Empresa, Aplicacao->Revenda, t.Fornecedor, t.Tributacao,
                          opcoes_.TipoTransacao, opcoes_.UFFornecedor, t.NCMCadastro, t.ItemFabrica)};
                  })
                   .front()
                   .toDouble();
    return *t.Margem;
}

// Stage 10.
bool TImportaItemXML::MargemST(TTrabalho& t) {
    TIcms& icms = *t.ICMS;
    const QString& aRecolher = t.ICMSRetidoRecolher;
    Campo("TEM_ICMSRET_ARECOLHER").SetAsString(aRecolher);
    TField& margem = Campo("PCT_MARGEM_LUCRO_ITEM");
    margem.Clear();
    // With no retained ICMS the margin stays empty here. ColocacaoICMS may still fill it from the
    // reference.
    if (icms.vICMSST > 0) {
        // The XML's margin is used when it is given and the option does not demand the reference.
        // For this one brand a value below 1 is taken as a fraction: 0.45 is stored as 45.
        if (icms.pMVAST > 0 && !t.MVADaReferencia) {
            margem.SetAsFloat(Igual(Aplicacao->Marca(), "RENA") && icms.pMVAST < 1 ? icms.pMVAST * 100
                                                                                   : icms.pMVAST);
        } else {
            margem.SetAsFloat(MargemLucro(t));
            // A reference margin below the XML's is refused only when margin and tax code are both
            // set to come from the register side, the tax is to be collected and there is a
            // retained base. With 40 in the reference and 45 in the XML the item stops.
            if (t.MVADaReferencia && Igual(aRecolher, "S") && t.CSTDoCadastro &&
                margem.AsFloat() < icms.pMVAST && Campo("VAL_BASE_ICM_RETIDO").AsFloat() > 0) {
                return Recusa(
                    t, S("[Erro 3712] O item de substituição tributária [%1] do XML, possui MVA [%2] maior "
                         "que o MVA informado na referência do código fiscal de operação [%3].")
                               .arg(t.Prod->cProd.Value(), FormatFloat(QStringLiteral("0.00"), icms.pMVAST),
                                    FormatFloat(QStringLiteral("0.00"), margem.AsFloat())) +
                           CRLF +
                           S("Faça a correção no Menu Faturamento > Cadastros > Referência Código Fiscal "
                             "da Operação, para prosseguir com a entrada da nota fiscal."));
            }
        }
    }
    return true;
}

// Stage 11.
void TImportaItemXML::ColocacaoICMS(TTrabalho& t) {
    TIcms& icms = *t.ICMS;
    const QString cst = icms.CST.Value();
    Campo("ORDEM_TRANSACAO").SetAsInteger(0);
    Campo("ITEM_ESTOQUE").SetAsInteger(t.ItemEstoque);
    // "S" comes from CST 10 outside the special regime or from the CFOP's flag. The flag counts
    // even when the special regime option is on.
    Campo("SOMA_ICMSRET_TOTALNOTA")
        .SetAsString((Igual(cst, "10") && !opcoes_.chkRegimeEspecialST) || Igual(t.SomaICMSRetidoNota, "S")
                         ? QStringLiteral("S")
                         : QStringLiteral("N"));
    auto regular = [&] {
        Campo("BASE_ICMS").SetAsFloat(icms.vBC);
        Campo("ALIQUOTA_ICMS").SetAsFloat(icms.pICMS);
        Campo("VAL_ICMS").SetAsFloat(icms.vICMS);
    };
    // Clearing rather than writing zero leaves the columns null, and removes amounts an edited row
    // had from an earlier import.
    auto semRegular = [&] {
        Limpa({"BASE_ICMS", "ALIQUOTA_ICMS", "VAL_ICMS", "BASE_ICMS_FSEE", "VAL_ICMS_FRETE_SEGURO"});
    };
    // The same three XML amounts as in regular, placed in the auxiliary columns.
    auto outros = [&] {
        Campo("BASE_ICMS_AUX_OUTROS").SetAsFloat(icms.vBC);
        Campo("ALIQ_ICMS_AUX_OUTROS").SetAsFloat(icms.pICMS);
        Campo("VALOR_ICMS_AUX_OUTROS").SetAsFloat(icms.vICMS);
    };
    // Overwrites what MargemST left, including the empty margin of an item without retained ICMS.
    // The margin is remembered in t, so a second use asks nothing.
    auto margemDaReferencia = [&] {
        if (t.MVADaReferencia) {
            Campo("PCT_MARGEM_LUCRO_ITEM").SetAsFloat(MargemLucro(t));
        }
    };
    // When the CFOP says the retained ICMS is to be collected, the own ICMS goes to the auxiliary
    // columns whatever the CST. This test comes first because it overrides the rules below.
    if (Igual(t.ICMSRetidoRecolher, "S")) {
        semRegular();
        outros();
        margemDaReferencia();
    } else if (Aplicacao->Regime_Pecas_ST &&
               (t.Nota->Destinatario->enderDest->UF.Value() != t.Nota->Emitente->enderEmit->UF.Value() ||
                icms.vBCST > 0)) {
        // Reached in the parts ST regime when the sender's and the recipient's states differ or
        // there is an ST base. CST 00 and 20 keep the ICMS in the regular columns, and the other
        // codes move it to the auxiliary ones.
        if (Igual(cst, "00")) {
            regular();
            Limpa({"BASE_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS"});
        } else if (Igual(cst, "20")) {
            regular();
            // The part of the net value outside the reduced base: a product value of 1000, a
            // discount of 100 and a base of 600 leave 300.
            Campo("VAL_OUTROS").SetAsFloat(t.Prod->vProd - t.Prod->vDesc - icms.vBC);
        } else {
            semRegular();
            outros();
        }
        margemDaReferencia();
    } else {
        regular();
        Campo("BASE_ICMS_AUX_OUTROS").Clear();
        Campo("VALOR_ICMS_AUX_OUTROS").Clear();
    }
}

// Stage 12.
void TImportaItemXML::BasesIPIImportacao(TTrabalho& t) {
    TIcms& icms = *t.ICMS;
    const TIPI& ipi = *t.Prod->Imposto->IPI;
    Campo("PCT_BASE_REDUZIDA_XML").SetAsFloat(icms.pRedBC > 0 ? icms.pRedBC : 100);
    // Stored as the remaining base: a reduction of 30 gives 70, and no reduction gives 100.
    Campo("PCT_BASE_REDUZIDA_ST_XML").SetAsFloat(icms.pRedBCST > 0 ? 100 - icms.pRedBCST : 100);
    // The deferral is specific to CST 51. Its value also enters a sum that runs across the items.
    if (Igual(icms.CST.Value(), "51")) {
        Campo("ALIQUOTA_DIFERENCA_ICMS").SetAsFloat(icms.pDif);
        Campo("VAL_ICMS_DIFERIDO").SetAsFloat(icms.vICMSDif);
        opcoes_.fPvValICMSDiferido += icms.vICMSDif;
    }
    // Both base and value must be present. Otherwise the three columns get explicit zeros, which
    // also replace the amounts of an edited row, and the base stays out of the running total.
    if (ipi.vBC != 0 && ipi.vIPI != 0) {
        Campo("VAL_BASE_IPI").SetAsFloat(ipi.vBC);
        Campo("ALIQUOTA_IPI").SetAsFloat(ipi.pIPI);
        Campo("VAL_IPI").SetAsFloat(ipi.vIPI);
        opcoes_.rLcTotBaseIpi += ipi.vBC;
    } else {
        Campo("VAL_BASE_IPI").SetAsFloat(0);
        Campo("ALIQUOTA_IPI").SetAsFloat(0);
        Campo("VAL_IPI").SetAsFloat(0);
    }
    Campo("IMPOSTO_IMPORTACAO").SetAsFloat(t.Prod->Imposto->II->vII != 0 ? t.Prod->Imposto->II->vII : 0);
}

// Stage 13.
void TImportaItemXML::TributacaoOperacao(TTrabalho& t) {
    TIcms& icms = *t.ICMS;
    // IdentidadeFiscal compares this with the final code to learn whether the operation changed
    // the tax code.
    t.TributacaoAntesOperacao = t.Tributacao;
    // The call may replace the chosen code with another. Its input is the current t.Tributacao, so
    // the stages that need the earlier code, the margin and the PIS and COFINS reference, must
    // already have run.
    t.Tributacao = Registros()
                       .Resposta("RetornaCodTributacao",
                                 {Aplicacao->Empresa, Aplicacao->Revenda, opcoes_.TipoTransacao, t.Tributacao,
                                  t.Fornecedor, t.NCMCadastro},
                                 TdmGeral::LeiturasRetornaCodTributacao(),
                                 [&] {
                                     return QVariantList{dmGeral->RetornaCodTributacao(
                                         Aplicacao->Empresa, Aplicacao->Revenda, opcoes_.TipoTransacao,
                                         t.Tributacao, t.Fornecedor, t.NCMCadastro, 0)};
                                 })
                       .front()
                       .toInt();
    Campo("CODTRIBUTACAO_ITEM").SetAsInteger(t.Tributacao);
    // The final tax code's row, for stage 17 as well.
    thread_local TPergunta pergunta{"E", "C"};
    const QVariantList& operacao = Registros().LinhaDe(
        QStringLiteral(
            "select OPERACAO_FISCAL, SUBSTITUICAO from GER_CODIGO_TRIBUTACAO where EMPRESA = :E and "
            "CODIGO_TRIBUTACAO = :C"),
        pergunta.Com(Aplicacao->Empresa, t.Tributacao));
    // A null or unreadable operation becomes 3 and a missing row 0. Either way it is not 1, so the
    // credit goes to the second pair of columns.
    const int tipoA = operacao.isEmpty() ? 0 : InteiroDoTexto(operacao[0], 3);
    t.OperacaoFiscal = operacao.isEmpty() ? 0 : InteiroDe(operacao[0]);
    t.Substituicao = operacao.isEmpty() ? QString() : Texto(operacao[1]);
    // Writes both pairs at each use, so the pair that does not apply is set to zero and keeps
    // nothing from an earlier import.
    auto credito = [&](double pct, double val, double pctOutro, double valOutro) {
        Campo("PER_CREDITO_ICMS_SIMPLES_NAC").SetAsFloat(pct);
        Campo("VAL_CREDITO_ICMS_SIMPLES_NAC").SetAsFloat(val);
        Campo("PER_CRED_ICMS_SIMP_NAC_OUTRO").SetAsFloat(pctOutro);
        Campo("VAL_CRED_ICMS_SIMP_NAC_OUTRO").SetAsFloat(valOutro);
    };
    // A Simples Nacional supplier with retained ICMS on the item gives no credit. Otherwise
    // operation 1 uses the regular pair and the rest the other pair.
    if (Igual(opcoes_.sPbCliForSimplesNacional, "S") && icms.vICMSST > 0) {
        credito(0, 0, 0, 0);
    } else if (tipoA == 1) {
        credito(icms.pCredSN, icms.vCredICMSSN, 0, 0);
    } else {
        credito(0, 0, icms.pCredSN, icms.vCredICMSSN);
    }
}

// Stage 14.
void TImportaItemXML::FreteCredito(TTrabalho& t) {
    TProduto& p = *t.Prod;
    Campo("VAL_FRETE").SetAsFloat(p.vFrete);
    // LinhaDoItem refuses a row marked "F" here, so writing "N" keeps the item open to being
    // imported again.
    Campo("CALCULADO").SetAsString(QStringLiteral("N"));
    Campo("ATUALIZA_DEMANDA").SetAsString(QStringLiteral("S"));
    Campo("COD_BENEF_CREDPRESUMIDO").SetAsString(p.CCredPresumido);
    Campo("ALIQ_CREDPRESUMIDO").SetAsFloat(p.PCredPresumido);
    Campo("VAL_CREDPRESUMIDO").SetAsFloat(p.VCredPresumido);
}

// Stage 16: the register follows the XML, inside the invoice's transaction.
void TImportaItemXML::AtualizaCadastro(TTrabalho& t) {
    TProduto& p = *t.Prod;
    // Table and column are placed into the statement's text, so they must be fixed names from the
    // code. The value and the keys are bound as parameters.
    auto atualiza = [&](const QString& tabela, const QString& coluna, const QVariant& valor, bool daRevenda) {
        QString sql = QStringLiteral("update %1 set %2 = :V where EMPRESA = :E and ITEM_ESTOQUE = :I")
                          .arg(tabela, coluna);
        TLista parametros{{"V", valor}, {"E", Aplicacao->Empresa}, {"I", t.ItemEstoque}};
        if (daRevenda) {
            sql += QStringLiteral(" and REVENDA = :R");
            parametros.push_back({"R", Aplicacao->Revenda});
        }
        Executa(sql, parametros);
    };
    // The flag is kept in t because IdentidadeFiscal copies the FCI number to the item row only
    // when the register took it as well.
    t.FCIAtualizado = (opcoes_.bPvOpcaoAtualizaFCI || opcoes_.bPvFCIUsaFEPS) && !p.nFCI.isEmpty();
    if (t.FCIAtualizado) {
        atualiza(QStringLiteral("PEC_ITEM_REVENDA"), QStringLiteral("CODIGO_FCI"), p.nFCI, true);
    }
    if (opcoes_.bPvOpcaoAtualizaCEST && !p.CEST.isEmpty()) {
        // The code is stored as a number, so leading zeros are lost, and a text that is not a
        // number is stored as 0.
        atualiza(QStringLiteral("PEC_ITEM_ESTOQUE"), QStringLiteral("CEST"), StrToInt64Def(p.CEST, 0), false);
    }
    if (Igual(p.EXTIPI, "01")) {
        atualiza(QStringLiteral("PEC_ITEM_ESTOQUE"), QStringLiteral("CODIGO_EXTARIFARIO"), 1, false);
    }
    // The returns from here on skip the rest of the method, so an update unrelated to the GTIN
    // codes must go above this line.
    if (opcoes_.bPvOpcaoNaoAtualizarGTINviaXML) {
        return;
    }
    // A register that already holds the XML's codes keeps its row as it is: no write is needed.
    if (t.GTINCadastro && (p.cEAN.isEmpty() || p.cEAN == t.GTINCadastro->first) &&
        (p.cEANTrib.isEmpty() || p.cEANTrib == t.GTINCadastro->second)) {
        return;
    }
    if (!p.cEAN.isEmpty() && !p.cEANTrib.isEmpty()) {
        // Both in one statement: the row's checks run once, and the two columns stand side by side in
        // the table, so a refused value is named as the two statements would name it.
        Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set COD_EAN_GTIN = :V, COD_EAN_TRIB_GTIN = :T where "
                               "EMPRESA = :E and ITEM_ESTOQUE = :I"),
                {{"V", p.cEAN}, {"T", p.cEANTrib}, {"E", Aplicacao->Empresa}, {"I", t.ItemEstoque}});
    } else if (!p.cEAN.isEmpty()) {
        atualiza(QStringLiteral("PEC_ITEM_ESTOQUE"), QStringLiteral("COD_EAN_GTIN"), p.cEAN, false);
    } else if (!p.cEANTrib.isEmpty()) {
        atualiza(QStringLiteral("PEC_ITEM_ESTOQUE"), QStringLiteral("COD_EAN_TRIB_GTIN"), p.cEANTrib, false);
    }
}

// Stage 17.
void TImportaItemXML::IdentidadeFiscal(TTrabalho& t) {
    TIcms& icms = *t.ICMS;
    // When the register was not updated the field is set to empty text, so an edited row does not
    // keep an old number.
    Campo("CODIGO_FCI").SetAsString(t.FCIAtualizado ? t.Prod->nFCI : QString());
    Campo("NCM").SetAsString(opcoes_.rdgBuscaNCM != 0 ? t.NCMCadastro : t.Prod->NCM.Value());
    Campo("N_ITEM_NF_ENTRADA").SetAsInteger(t.Ordem);
    Campo("CFOP_NF_ENTRADA").SetAsString(t.Prod->CFOP);
    Campo("ORIGEM_CST_NF_ENTRADA").SetAsString(icms.orig);
    Campo("CST_NF_ENTRADA").SetAsString(icms.CST.Value());
    const int tipoB = t.OperacaoFiscal;
    const QString& substituicao = t.Substituicao;
    // The flag is only ever raised here, so one item whose code changed marks the run of items
    // until it is reset elsewhere.
    if (Igual(opcoes_.sPbCliForSimplesNacional, "S") && t.Tributacao != t.TributacaoAntesOperacao) {
        opcoes_.bPbItemComTrocaTributacao = true;
    }
    // Operation 3 takes no regular ICMS. ColocacaoICMS may have filled these columns before the
    // final code was known, so the clearing has to come after it.
    if (tipoB == 3) {
        Limpa({"BASE_ICMS", "ALIQUOTA_ICMS", "VAL_ICMS", "BASE_ICMS_FSEE", "VAL_ICMS_FRETE_SEGURO"});
    }
    // The FCP amounts go to the regular columns only for operation 1 with substitution "N". An
    // empty substitution, as when the tax code has no row, sends them to the other columns.
    if (tipoB != 1 || !Igual(substituicao, "N")) {
        Campo("VAL_BC_FCP_OUTROS").SetAsFloat(icms.vBCFCP);
        Campo("ALIQ_FCP_OUTROS").SetAsFloat(icms.pFCP);
        Campo("VAL_FCP_OUTROS").SetAsFloat(icms.vFCP);
    } else {
        Campo("VAL_BC_FCP").SetAsFloat(icms.vBCFCP);
        Campo("ALIQ_ICMS_COMB_POBRE").SetAsFloat(icms.pFCP);
        Campo("VAL_ICMS_COMB_POBREZA").SetAsFloat(icms.vFCP);
    }
}

// Stage 18.
void TImportaItemXML::GravaLinha(TTrabalho& t) {
    // The declaration's columns are written only when its number is not blank after trimming.
    const TDI& di = *t.Prod->DI;
    // Only an item with an import declaration carries its columns: no empty number, no date 0.
    if (!Trim(di.nDI).isEmpty()) {
        Campo("NFE_NUMERO_DI").SetAsString(di.nDI);
        Campo("NFE_DATA_DI").SetAsDateTime(di.dDI);
        Campo("NFE_LOCAL_DESEMBARACO").SetAsString(di.xLocDesemb);
        Campo("NFE_UF_DESEMBARACO").SetAsString(di.UFDesemb);
        Campo("NFE_DATA_DESEMBARACO").SetAsDateTime(di.dDesemb);
        Campo("VAL_AFRMM").SetAsFloat(di.vAFRMM);
        Campo("NFE_COD_EXPORTADOR").SetAsString(di.cExportador);
        Campo("NFE_NUMERO_ADICAO").SetAsInteger(di.nAdicao);
        Campo("NFE_SEQ_ADICAO").SetAsInteger(di.nSeqAdic);
        Campo("NFE_CODITEM_FABRICANTE").SetAsString(di.cFabricante);
    }
    // Fields written after this point would miss the row. The sums below read the table, so the
    // row has to be posted before them.
    item_.Post();

    // Only an invoice that references others links its items: the stored row is read for those.
    if (!t.Nota->Identificacao->NFref.empty() && opcoes_.cdsItemDevolucao) {
        // The values are read from the posted row rather than from t, so the converted quantity is
        // the one that is linked.
        BuscaNotaOrigemDevolucao(opcoes_, *t.Nota, Campo("ITEM_ESTOQUE").AsInteger(),
                                 Campo("QUANTIDADE").AsFloat(), Campo("EMPRESA").AsInteger(),
                                 Campo("REVENDA").AsInteger(), Campo("NUMERO_NOTA_FISCAL").AsFloat(),
                                 Campo("SERIE_NOTA_FISCAL").AsString(), Campo("TIPO_TRANSACAO").AsString(),
                                 Campo("CONTADOR").AsInteger(), Campo("ORDEM").AsInteger());
    }

    // Once an item takes PIS and COFINS from the NCM reference, the header holds the sums of the
    // stored items, so that it agrees with them whatever items follow.
    if (opcoes_.dPvBasePIS > 0 && opcoes_.dPvBaseCofins > 0 && opcoes_.dPvValorPIS > 0 &&
        opcoes_.dPvValorCofins > 0) {
        opcoes_.bPvPisCofinsPorReferencia = true;
    }
    if (opcoes_.bPvPisCofinsPorReferencia && opcoes_.cdsCapa) {
        // Summing the stored rows instead of adding to the header keeps a re-imported item from
        // counting twice. Aggregates without grouping give one row, and COALESCE turns null sums
        // into 0, so the four values can be read directly.
        const QVariantList somas = LinhaDe(
            QStringLiteral(
                "select COALESCE(SUM(BASE_PIS), 0), COALESCE(SUM(VAL_PIS), 0), COALESCE(SUM(BASE_COFINS), "
                "0), COALESCE(SUM(VAL_COFINS), 0) from FAT_MOVIMENTO_ITEM where EMPRESA = :E and REVENDA = "
                ":R and NUMERO_NOTA_FISCAL = :N and SERIE_NOTA_FISCAL = :S and TIPO_TRANSACAO = :T and "
                "CONTADOR = :C"),
            {{"E", Aplicacao->Empresa},
             {"R", Aplicacao->Revenda},
             {"N", t.Numero},
             {"S", t.Serie},
             {"T", opcoes_.TipoTransacao},
             {"C", t.Contador}});
        TDataSet& capa = *opcoes_.cdsCapa;
        // The header is put in edit and posted for each item once the flag is set, so it agrees
        // with the stored rows even when a later item is refused.
        capa.Edit();
        capa.FieldByName(QStringLiteral("VAL_BASE_PIS")).SetAsFloat(somas[0].toDouble());
        capa.FieldByName(QStringLiteral("VAL_PIS")).SetAsFloat(somas[1].toDouble());
        capa.FieldByName(QStringLiteral("VAL_BASE_COFINS")).SetAsFloat(somas[2].toDouble());
        capa.FieldByName(QStringLiteral("VAL_COFINS")).SetAsFloat(somas[3].toDouble());
        capa.Post();
    }
}
