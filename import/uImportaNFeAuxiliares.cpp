/*
 * Helpers for importing an electronic invoice: they cut codes and order numbers out of item texts,
 * look up registers, bind typed values to statements and drive datasets shared with other modules.
 * Company and branch come from Aplicacao wherever a query or a new row needs them. For the sets
 * that apply each post at once, a post counts as done when the set is browsing again with an empty
 * change log. PreencheChave fixes the order of the six key parameters, and ChaveNota keeps them in
 * one list per thread, so its result holds good only until the next call on that thread.
 */
#include "import/uImportaNFeAuxiliares.h"

#include <iterator>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "import/uImportaItemApoio.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace ImportaNFe {

namespace {

const QString kSelecionar = QStringLiteral("SELECIONAR");

}  // namespace

QString ExtraiCodigoDescricao(const QString& Texto) {
    const QString resto = Copy(Texto, 6);
    // Positions count from 1: for "ABCDE12345 FILTRO" the rest is "12345 FILTRO", its blank stands
    // at 6, and the first five characters give "12345".
    const int branco = Pos(QStringLiteral(" "), resto);
    // The code ends before its blank: a trailing blank would never match a registered code.
    return branco > 0 ? Copy(resto, 1, branco - 1) : QString();
}

QString ExtraiNumeroPedido(const QString& Texto) {
    static const QString kRotulo = QStringLiteral("Numero Pedido :");
    const int fim = Pos(QStringLiteral("Caixa(s)"), Texto);
    const int inicio = Pos(kRotulo, Texto) + Length(kRotulo);
    // For "Numero Pedido : 4711 Caixa(s)" the label is 15 long, so the cut starts at 16 and, with
    // "Caixa(s)" at 22, takes six characters; trimming them leaves "4711".
    const QString numero = Trim(Copy(Texto, inicio, fim - inicio));
    return numero.isEmpty() ? Texto : numero;
}

double RetornaFatorConversao(const QString& Unidade) {
    const TListaLinhas linhas = LinhasDoLote(
        QStringLiteral(
            "SELECT FATOR_CONVERSAO_MEDIDA FROM PEC_UNIDADE_MEDIDA WHERE UNIDADE_MEDIDA = :UNIDADE"),
        {{"UNIDADE", Unidade}});
    if (linhas.empty()) {
        return 1;
    }
    const double fator = linhas.front().value(0).toDouble();
    // A null column also reads as 0 here, so both cases raise. A unit without any row has already
    // left with 1, which keeps quantities unchanged.
    if (fator == 0) {
        throw Exception(
            QStringLiteral("Fator de conversão da unidade de medida [%1] não cadastrado.").arg(Unidade));
    }
    return fator;
}

QString RetornaUnidadeConversaoFornecedor(const QString& Fornecedor, const QString& Item) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    params.CreateParam(ftString, QStringLiteral("CLIENTE")).SetAsString(Fornecedor);
    params.CreateParam(ftString, QStringLiteral("ITEM")).SetAsString(Item);
    // The caller cannot tell a failed query from an unregistered unit, as both give an empty text.
    // Only ESQLError is absorbed; other exceptions go on to the caller.
    try {
        auto cursor = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("SELECT UNIDADE_MEDIDA_CONVERSAO FROM PEC_UNIDADE_CONV_FORNITEM WHERE EMPRESA = "
                           ":EMPRESA AND CLIENTE = :CLIENTE AND ITEM_ESTOQUE = :ITEM"),
            &params);
        return cursor->Next() ? cursor->Value(0).toString() : QString();
    } catch (const ESQLError&) {
        // As the connection module answers a failed look-up: with an empty text.
        return QString();
    }
}

bool IncluiItemRevenda(int Item) {
    TClientDataSet& revenda = *dmPeca->cdsItemRevenda;
    try {
        revenda.Close();
        revenda.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
        revenda.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda);
        revenda.Params.ParamByName(QStringLiteral("Item_Estoque")).SetAsInteger(Item);
        revenda.Open();
        revenda.Insert();
        revenda.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        revenda.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        revenda.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(Item);
        revenda.Post();
        // A refused apply puts the row back in edit instead of raising.
        if (revenda.State() != dsBrowse || revenda.ChangeCount() > 0) {
            revenda.Cancel();
            revenda.CancelUpdates();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        // An assignment or the post may raise while the new row is still being edited. Cancelling
        // it keeps the shared set from holding a half-made row; the Active test covers a failure
        // in closing or opening, when there is no row to cancel.
        if (revenda.Active() && (revenda.State() == dsInsert || revenda.State() == dsEdit)) {
            revenda.Cancel();
        }
        return false;
    }
}

void FormataCampoInsert(TParam& Param, const QString& Valor, const QString& Tipo) {
    const QString letra = Tipo.left(1).toUpper();
    // The letter is checked before the empty value, so an unknown type raises even when there is
    // nothing to convert.
    if (letra != QLatin1String("A") && letra != QLatin1String("D") && letra != QLatin1String("H") &&
        letra != QLatin1String("F") && letra != QLatin1String("N")) {
        throw Exception(
            QStringLiteral("Tipo de campo desconhecido [%1] para o valor [%2].").arg(Tipo, Valor));
    }
    if (Valor.isEmpty()) {
        Param.Clear();
        return;
    }
    if (letra == QLatin1String("A")) {
        Param.SetAsString(Valor);
    } else if (letra == QLatin1String("D")) {
        Param.SetAsDate(StrToDate(Valor));
    } else if (letra == QLatin1String("H")) {
        Param.SetAsDateTime(StrToDateTime(Valor));
    } else {
        QString numero = Valor;
        if (letra == QLatin1String("F")) {
            // Thousands points must go before the comma becomes the decimal point, or the two
            // could not be told apart: "1.234,56" turns into "1234,56" and then "1234.56". Only
            // the first comma is replaced, so a text with two commas fails the conversion below.
            numero.remove(QLatin1Char('.'));
            const int virgula = numero.indexOf(QLatin1Char(','));
            if (virgula >= 0) {
                numero[virgula] = QLatin1Char('.');
            }
        }
        bool ok = false;
        const double valor = numero.toDouble(&ok);
        if (!ok) {
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Valor));
        }
        Param.SetAsFloat(valor);
    }
}

bool UtilizaRIMNissan() {
    // The brand is tested first, so branches of other brands never query NIS_PARAMETRO.
    if (Aplicacao->Marca() != QLatin1String("NISS")) {
        return false;
    }
    return dmConexao->ExecutaSQLString(
               QStringLiteral("SELECT NP.UTILIZA_RIM_NISSAN FROM NIS_PARAMETRO NP WHERE NP.EMPRESA = %1 AND "
                              "NP.REVENDA = %2")
                   .arg(Aplicacao->Empresa)
                   .arg(Aplicacao->Revenda)) == QLatin1String("S");
}

void MantemUmPedidoSelecionado(TDataSet& Pedidos) {
    if (Pedidos.FieldByName(kSelecionar).AsString() != QLatin1String("S") || Pedidos.RecordCount() <= 1) {
        return;
    }
    // The loop moves the cursor, so the row just ticked is remembered by its record number: it is
    // the one row the loop must not untick, and the one to return to afterwards. Controls are
    // disabled so that the grid does not follow the walk.
    const int atual = Pedidos.RecNo();
    Pedidos.DisableControls();
    Pedidos.First();
    while (!Pedidos.Eof()) {
        if (Pedidos.RecNo() != atual && Pedidos.FieldByName(kSelecionar).AsString() == QLatin1String("S")) {
            Pedidos.Edit();
            Pedidos.FieldByName(kSelecionar).SetAsString(QStringLiteral("N"));
            Pedidos.Post();
        }
        Pedidos.Next();
    }
    Pedidos.SetRecNo(atual);
    Pedidos.EnableControls();
}

bool PedidoNissanSelecionado(TDataSet& Pedidos) {
    if (Pedidos.IsEmpty()) {
        return false;
    }
    const int atual = Pedidos.RecNo();
    Pedidos.First();
    while (!Pedidos.Eof()) {
        if (Pedidos.FieldByName(kSelecionar).AsString() == QLatin1String("S")) {
            // Leaves without restoring the cursor on purpose of the contract: the caller reads the
            // chosen order from the row that is now current.
            return true;
        }
        Pedidos.Next();
    }
    Pedidos.SetRecNo(atual);
    return false;
}

double RetornaCustoItemOrigem(TDataSet& ItensOrigem, int ItemEstoque, int Tipo) {
    // A successful Locate leaves the set on the item found, and the fields below are read from
    // that row.
    if (!ItensOrigem.Active() || ItensOrigem.IsEmpty() ||
        !ItensOrigem.Locate(QStringLiteral("ITEM_ESTOQUE"), ItemEstoque)) {
        return 0;
    }
    const double quantidade = ItensOrigem.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat();
    if (quantidade == 0) {
        return 0;
    }
    if (Tipo == 1) {
        // The stored cost covers the whole line, so a cost of 150 for a quantity of 3 gives 50 a
        // unit.
        return ItensOrigem.FieldByName(QStringLiteral("VAL_CUSTO_MEDIO")).AsFloat() / quantidade;
    }
    if (Tipo == 2) {
        return ItensOrigem.FieldByName(QStringLiteral("VAL_CUSTO_MEDIO_SEM_ICMSRET")).AsFloat() / quantidade;
    }
    return 0;
}

QString RetornaICMSRetidoRecolher(int CFOP) {
    const TListaLinhas linhas = LinhasDoLote(
        QStringLiteral("SELECT ICMS_RETIDO_RECOLHER FROM FAT_CODFISCAL_OPERACAO WHERE EMPRESA = :EMPRESA AND "
                       "REVENDA = :REVENDA AND CODFISCAL_OPERACAO = :CFOP"),
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CFOP", CFOP}});
    // Only a missing row becomes "N"; a stored value is handed on as it is.
    return linhas.empty() ? QStringLiteral("N") : linhas.front().value(0).toString();
}

QString RetiraPrefixoPedido(const QString& Texto) {
    return Copy(Texto, 4);
}

void PostaAplicado(TClientDataSet& Dados, const QString& Texto) {
    Dados.Post();
    // Both signs of refusal are tested, as in IncluiItemRevenda, but here the set is left as it
    // stands and the exception stops the caller.
    if (Dados.State() != dsBrowse || Dados.ChangeCount() > 0) {
        throw Exception(Texto);
    }
}

bool EsvaziaSemLinhas(TClientDataSet& Dados) {
    // The caller must have set the Params to the new key already, since the query below runs with
    // their present values.
    if (!Dados.Active() || Dados.State() != dsBrowse || Dados.CommandText.isEmpty()) {
        return false;
    }
    // The query the set would be opened with: asking it costs a fraction of opening the set.
    if (dmConexao->SQLConnection->OpenCursor(Dados.CommandText, &Dados.Params)->Next()) {
        return false;
    }
    Dados.EmptyDataSet();
    return true;
}

void ReabrePorContato(TClientDataSet& Dados, int Contato) {
    static const QString kChave[] = {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"),
                                     QStringLiteral("CONTATO")};
    constexpr int kTamanho = static_cast<int>(std::size(kChave));
    // Count, type, name and order must all match, because the values are assigned by position
    // further down.
    bool mesmos = Dados.Params.Count() == kTamanho;
    for (int i = 0; mesmos && i < kTamanho; ++i) {
        mesmos = Dados.Params[i].DataType == ftInteger && Dados.Params[i].Name == kChave[i];
    }
    // A refresh asks its provider the same query an open does, without making the fields again.
    const bool relida = mesmos && Dados.Active() && Dados.State() == dsBrowse && Dados.ChangeCount() == 0 &&
                        Dados.Provider() != nullptr;
    // Closing comes before the parameters are rebuilt or refilled, so that Open runs the query
    // with the new contact. A set that can be refreshed stays open and just receives new values.
    if (!relida) {
        Dados.Close();
    }
    if (!mesmos) {
        Dados.Params.Clear();
        for (const QString& nome : kChave) {
            Dados.Params.CreateParam(ftInteger, nome);
        }
    }
    Dados.Params[0].SetAsInteger(Aplicacao->Empresa);
    Dados.Params[1].SetAsInteger(Aplicacao->Revenda);
    Dados.Params[2].SetAsInteger(Contato);
    if (relida) {
        Dados.Refresh();
    } else {
        Dados.Open();
    }
}

// The invoice's key in the first six params of a list, in the order ChaveNota names them.
void PreencheChave(TParams& params, double numero, const QString& serie, const QString& transacao,
                   int contador) {
    // The list must already hold at least these six parameters with matching types. The options
    // list of the header engine relies on this too, keeping its own values from index 6 on.
    params[0].SetAsInteger(Aplicacao->Empresa);
    params[1].SetAsInteger(Aplicacao->Revenda);
    params[2].SetAsFloat(numero);
    params[3].SetAsString(serie);
    params[4].SetAsString(transacao);
    params[5].SetAsInteger(contador);
}

// The invoice's key, in a list made once a thread and refilled for each statement: the header's
// statements make no parameters, and their names stay the texts the engine matched its
// placeholders with.
const TParams& ChaveNota(double numero, const QString& serie, const QString& transacao, int contador) {
    // The reference points at this one list: a second call on the same thread overwrites the
    // values, so run the statement before asking for another key.
    thread_local TParams chave{
        {ftInteger, QStringLiteral("EMPRESA")}, {ftInteger, QStringLiteral("REVENDA")},
        {ftFloat, QStringLiteral("NUMERO")},    {ftString, QStringLiteral("SERIE")},
        {ftString, QStringLiteral("TRANSACAO")}, {ftInteger, QStringLiteral("CONTADOR")}};
    PreencheChave(chave, numero, serie, transacao, contador);
    return chave;
}

}  // namespace ImportaNFe
