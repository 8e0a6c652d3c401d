// The new-item message of the parts client module to the branch's warehouse system, through the
// suite's web API.

#include <nlohmann/json.hpp>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Works by position: the character at index n of acentos is replaced by the one at index n of
// simples, so both strings must keep the same length and order when a letter is added. For example
// "ç" is at index 12 in the first, and index 12 of the second is "c". A character outside the
// table, such as "ñ", passes unchanged.
QString TrocaAcentosWMS(const QString& texto) {
    static const QString acentos = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ");
    static const QString simples = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU");
    QString resultado = texto;
    for (QChar& c : resultado) {
        const qsizetype posicao = acentos.indexOf(c);
        if (posicao >= 0) {
            c = simples[posicao];
        }
    }
    return resultado;
}

// A number of the row as the item message carries it: its text with the current decimal separator.
QString Numero(const QVariant& valor, const QString& nulo) {
    // The caller picks the text for a null column, because the message uses "0" for the measures
    // but an empty string for the weight.
    return valor.isNull() ? nulo : FloatToStr(valor.toDouble());
}

// The item message, its members in the warehouse's order, every one a string.
struct TRequestNovoItem {
    QString NumeroCliente, Nome, CodigoProduto, DescricaoProduto, EstoqueSeguranca, Lote, EntradaEstoque,
        UnidadeMedida, NumeroCasasDecimais, Etiqueta, Zona, Altura, Largura, Profundidade, Peso, Volume,
        Marca;

    QString AsJSON() const {
        // The ordered variant keeps insertion order; the library's plain json type would sort the
        // members by name.
        nlohmann::ordered_json objeto;
        // Pairs of member name and pointer to the field, so the order of this table is the order
        // in the message. A field that InsereItemWMS leaves unassigned, as it does Zona, goes out
        // as an empty string.
        const std::pair<const char*, const QString*> membros[] = {
            {"NumeroCliente", &NumeroCliente},
            {"Nome", &Nome},
            {"CodigoProduto", &CodigoProduto},
            {"DescricaoProduto", &DescricaoProduto},
            {"EstoqueSeguranca", &EstoqueSeguranca},
            {"Lote", &Lote},
            {"EntradaEstoque", &EntradaEstoque},
            {"UnidadeMedida", &UnidadeMedida},
            {"NumeroCasasDecimais", &NumeroCasasDecimais},
            {"Etiqueta", &Etiqueta},
            {"Zona", &Zona},
            {"Altura", &Altura},
            {"Largura", &Largura},
            {"Profundidade", &Profundidade},
            {"Peso", &Peso},
            {"Volume", &Volume},
            {"Marca", &Marca}};
        for (const auto& [nome, valor] : membros) {
            objeto[nome] = valor->toStdString();
        }
        return QString::fromStdString(objeto.dump());
    }
};

// Decimal places of a fractional sale multiple: those of its shortest text.
QString CasasDecimais(const QVariant& multiplo) {
    // The unit comes through a left outer join, so the multiple is null when the item has no
    // matching conversion unit.
    if (multiplo.isNull()) {
        return QStringLiteral("0");
    }
    // QString::number writes a point whatever the locale, which the search below relies on, and
    // the 'g' format drops trailing zeros. A multiple of 0.25 gives "0.25": length 4, point at
    // index 1, so 4 - 1 - 1 = 2 places. A multiple of 12 has no point and gives "0".
    const QString texto = QString::number(multiplo.toDouble(), 'g', 15);
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    return ponto < 0 ? QStringLiteral("0") : QString::number(texto.size() - ponto - 1);
}

}  // namespace

// True means that the API confirmed the item or that there was nothing to send; false means
// another answer or an exception. sPfRetorno is left untouched by the early returns, then holds
// the request body, and finally the answer without quotes.
bool TdmPeca::InsereItemWMS(int iPfEmpresa, int iPfRevenda, int iPfItemEstoque, QString& sPfRetorno,
                            bool bPfVerificarUtilizaIntegracao) {
    // Passing false skips this query altogether. It runs outside the try block, so an exception
    // raised here reaches the caller instead of becoming false.
    if (bPfVerificarUtilizaIntegracao &&
        Pecas::Valor(
            QStringLiteral("select USAR_INTEGRACAO_WMS from GER_REVENDA where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA"),
            {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}})
                .toString() != QStringLiteral("S")) {
        return true;
    }
    try {
        TParams chave;
        chave.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = iPfEmpresa;
        chave.CreateParam(ftUnknown, QStringLiteral("REVENDA")).Value = iPfRevenda;
        chave.CreateParam(ftUnknown, QStringLiteral("ITEM")).Value = iPfItemEstoque;
        auto linha = Pecas::Conexao().OpenCursor(
            QStringLiteral(
                "select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, "
                "PIE.DES_ITEM_ESTOQUE, "
                "PIE.UNIDADE_MEDIDA, PIE.COD_EAN_GTIN, PIE.ALTURA_ITEM, PIE.LARGURA_ITEM, "
                "PIE.COMPRIMENTO_ITEM, "
                "PIE.PESO_ITEM, PUM.FATOR_CONVERSAO_MEDIDA, PUM.MULTIPLO_VENDA, GMA.NOME_MARCA, "
                "PIR.QTD_RES_OFICINA "
                "from PEC_ITEM_REVENDA PIR inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIR.EMPRESA and "
                "PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE left outer join PEC_UNIDADE_MEDIDA PUM on "
                "PUM.UNIDADE_MEDIDA = "
                "PIE.UNIDADE_MEDIDA_CONVERSAO inner join GER_MARCA GMA on GMA.MARCA = PIE.MARCA "
                "where PIR.EMPRESA = :EMPRESA and PIR.REVENDA = :REVENDA and PIR.ITEM_ESTOQUE = :ITEM"),
            &chave);
        // The joins to the stock item and to the brand are inner joins, so an item whose brand
        // code has no row in GER_MARCA also ends here, reported as success without a request.
        if (!linha->Next()) {
            return true;
        }
        // Columns are read by their position in the select list, starting at 0 for PIR.EMPRESA and
        // ending at 14 for PIR.QTD_RES_OFICINA. Inserting a column in the middle of the list
        // shifts the indexes used below.
        auto valor = [&linha](int coluna) { return linha->Value(coluna); };
        TRequestNovoItem mensagem;
        mensagem.NumeroCliente = valor(0).toString() + QLatin1Char('.') + valor(1).toString();
        mensagem.Nome = TrocaAcentosWMS(valor(4).toString());
        mensagem.DescricaoProduto = mensagem.Nome;
        mensagem.CodigoProduto = valor(3).toString();
        mensagem.EstoqueSeguranca = Numero(valor(14), QStringLiteral("0"));
        mensagem.Lote = mensagem.EntradaEstoque = mensagem.Volume = QStringLiteral("0");
        mensagem.UnidadeMedida = valor(5).toString();
        mensagem.NumeroCasasDecimais = CasasDecimais(valor(12));
        // The text "SEM GTIN" in the barcode column marks an item without a code and must not go
        // out as a label.
        mensagem.Etiqueta =
            valor(6).toString() == QStringLiteral("SEM GTIN") ? QString() : valor(6).toString();
        mensagem.Altura = Numero(valor(7), QStringLiteral("0"));
        mensagem.Largura = Numero(valor(8), QStringLiteral("0"));
        mensagem.Profundidade = Numero(valor(9), QStringLiteral("0"));
        mensagem.Peso = Numero(valor(10), QString());
        mensagem.Marca = valor(13).toString();
        // Stored before the request, so when the request throws the caller still finds the message
        // that was being sent.
        sPfRetorno = mensagem.AsJSON();
        const QString resposta = dmGeral->RequisicaoJSON(
            Aplicacao->APIVornDMS() + QStringLiteral("/Pecas/IntegracaoWMS/CadastroNovoItem/") +
                valor(0).toString() + QLatin1Char('/') + valor(1).toString(),
            QStringLiteral("POST"), sPfRetorno, false, true);
        // With the quotes removed, the answers true and "true" compare alike; the comparison is
        // case-sensitive.
        sPfRetorno = QString(resposta).remove(QLatin1Char('"'));
        return sPfRetorno == QStringLiteral("true");
    } catch (const std::exception&) {
        return false;
    }
}
