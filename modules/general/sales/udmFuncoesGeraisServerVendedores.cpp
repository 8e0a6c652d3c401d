// The sellers of an invoice, the customer's pool mark and the economic-lot discount of the
// general-functions server module. Every value reaches SQL bound.

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

namespace {

// Sends the text as one JSON string, "mtError" followed by SeparadorMensagem and the message, so
// the receiver can split kind from text. A null callback is accepted and the message is then
// dropped, which is why callers signal failure through their return value as well. toStdString
// yields UTF-8, which nlohmann::json needs for the accented texts.
void Erro(TJSONCallback* callback, const QString& texto) {
    if (callback) {
        callback->Execute(nlohmann::json((QStringLiteral("mtError") + SeparadorMensagem + texto).toStdString()));
    }
}

// Binds the six values that identify an invoice. The names must match the placeholders in
// kNotaVendedor and in the insert of ManutencaoVendedorNota; callers add further values, such as
// VENDEDOR, to the returned set.
TValoresSQL ChaveNotaVendedor(int empresa, int revenda, double nota, const QString& serie, const QString& transacao,
                              int contador) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Numero(QStringLiteral("NOTA"), nota)
        .Texto(QStringLiteral("SERIE"), serie)
        .Texto(QStringLiteral("TRANSACAO"), transacao)
        .Inteiro(QStringLiteral("CONTADOR"), contador);
    return valores;
}

// Begins with a blank because it is appended straight after a table name or a set clause. Further
// conditions are added behind it with " and ...".
const QString kNotaVendedor = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE"
    " and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

}  // namespace

// Tells whether the invoice has a seller of type "A" or "N", in either letter case. Any other type
// gives false without a query. A Vendedor of -1 drops the seller filter, so the question becomes
// whether the invoice has anyone of that type.
bool TdmFuncoesGeraisServer::ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                                                const QString& TipoTransacao, int Contador,
                                                const QString& TipoVendedor, int Vendedor) {
    const QString tipo = TipoVendedor.toUpper();
    QString condicao;
    if (tipo == QLatin1String("A")) {
        condicao = QStringLiteral(" and TIPO_VENDEDOR = 'A'");
    } else if (tipo == QLatin1String("N")) {
        // Rows with no type count as normal sellers, in line with ManutencaoVendedorNota, which
        // reads an empty type as "N".
        condicao = QStringLiteral(" and (TIPO_VENDEDOR = 'N' or TIPO_VENDEDOR is null)");
    } else {
        return false;
    }
    TValoresSQL valores = ChaveNotaVendedor(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador);
    if (Vendedor != -1) {
        condicao += QStringLiteral(" and VENDEDOR = :VENDEDOR");
        valores.Inteiro(QStringLiteral("VENDEDOR"), Vendedor);
    }
    // The selected constant carries no information; a valid value means that a row was found.
    return PrimeiroValorSQL(QStringLiteral("select 1 from FAT_NOTAS_VENDEDOR") + kNotaVendedor + condicao,
                            valores.Params)
        .isValid();
}

// Inserts, replaces or deletes one seller of an invoice, as TipoOperacao says in either letter
// case. The state of the invoice is read first through ExisteVendedorTipo, and the branches decide
// from that picture. An operation other than the three returns false without touching the table.
bool TdmFuncoesGeraisServer::ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda,
                                                    double NotaFiscal, const QString& Serie,
                                                    const QString& TipoTransacao, int Contador, int Vendedor,
                                                    const QString& TipoVendedor, TJSONCallback* cbPfMensagem,
                                                    int NovoVendedor) {
    try {
        const auto existe = [&](const char* tipo, int vendedor) {
            return ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador,
                                      QString::fromLatin1(tipo), vendedor);
        };
        // With -1 these two ask about the invoice as a whole, while the next two ask about one
        // particular seller under both types.
        const bool temNormal = existe("N", -1);
        const bool temAgregado = existe("A", -1);
        const bool vendedorNaNota = existe("A", Vendedor) || existe("N", Vendedor);
        const bool novoNaNota = existe("A", NovoVendedor) || existe("N", NovoVendedor);
        const QString tipo = TipoVendedor.isEmpty() ? QStringLiteral("N") : TipoVendedor.toUpper();
        const QString operacao = TipoOperacao.toUpper();
        const QString jaAssociado =
            QStringLiteral("[Erro 2353] O vendedor selecionado já está associado a esta nota fiscal.");
        TValoresSQL valores = ChaveNotaVendedor(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador);
        valores.Inteiro(QStringLiteral("VENDEDOR"), Vendedor);
        if (operacao == QLatin1String("INSERT")) {
            if (vendedorNaNota) {
                Erro(cbPfMensagem, jaAssociado);
                return false;
            }
            // The type is derived from the invoice and TipoVendedor is not consulted: the first
            // seller becomes "N", and one added while a normal seller exists becomes "A".
            valores.Texto(QStringLiteral("TIPO"), temNormal ? QStringLiteral("A") : QStringLiteral("N"));
            ExecutaSQL(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                      "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values "
                                      "(:EMPRESA, :REVENDA, :NOTA, :SERIE, :TRANSACAO, :CONTADOR, :VENDEDOR, :TIPO)"),
                       valores.Params);
            return true;
        }
        if (operacao == QLatin1String("UPDATE")) {
            // This test has to come before the duplicate test. With -1, novoNaNota means that the
            // invoice has some seller, so a call without a new seller would otherwise be answered
            // with the message about a duplicate.
            if (NovoVendedor == -1) {
                return false;
            }
            if (novoNaNota) {
                Erro(cbPfMensagem, jaAssociado);
                return false;
            }
            valores.Inteiro(QStringLiteral("NOVO"), NovoVendedor);
            // Just the seller code changes, so the new seller takes over the type of the row being
            // replaced.
            ExecutaSQL(QStringLiteral("update FAT_NOTAS_VENDEDOR set VENDEDOR = :NOVO") + kNotaVendedor +
                           QStringLiteral(" and VENDEDOR = :VENDEDOR"),
                       valores.Params);
            return true;
        }
        if (operacao != QLatin1String("DELETE")) {
            return false;
        }
        if (tipo == QLatin1String("A") && temAgregado) {
            ExecutaSQL(QStringLiteral("delete from FAT_NOTAS_VENDEDOR") + kNotaVendedor +
                           QStringLiteral(" and VENDEDOR = :VENDEDOR and TIPO_VENDEDOR = 'A'"),
                       valores.Params);
            return true;
        }
        // A normal seller must stay while aggregated ones exist. For an invoice with one "N" and
        // two "A" rows, the aggregated sellers have to be deleted first.
        if (tipo == QLatin1String("N") && temAgregado) {
            Erro(cbPfMensagem,
                 QStringLiteral("[Erro 2354] O vendedor normal não pode ser excluído se existirem vendedores agregados"));
            return false;
        }
        ExecutaSQL(QStringLiteral("delete from FAT_NOTAS_VENDEDOR") + kNotaVendedor +
                       QStringLiteral(" and VENDEDOR = :VENDEDOR"),
                   valores.Params);
        // Asks again after the delete, since temNormal and temAgregado describe the invoice before
        // it. The message is a notice: the deletion stands and the result is still true.
        if (!existe("N", -1) && !existe("A", -1)) {
            Erro(cbPfMensagem, QStringLiteral("[Erro 2355] Observe que a nota fiscal não possui mais nenhum vendedor. "
                                              "\r\nNotas fiscais sem vendedor podem afetar a emissão de vários "
                                              "relatórios!"));
        }
        return true;
    } catch (const std::exception&) {
        // An exception from any of the statements ends as a plain false, without a call to
        // cbPfMensagem.
        return false;
    }
}

// Writes the BOLSAO mark of one customer inside its own transaction. An empty value leaves the
// customer unchanged and produces no message.
void TdmFuncoesGeraisServer::AtualizaClienteBolsao(int pCliente, const QString& pValor, TJSONCallback* cbPfMensagem) {
    try {
        TTransacaoSQL transacao(QStringLiteral("bolsao"));
        if (pValor.isEmpty()) {
            return;
        }
        ExecutaSQL(QStringLiteral("UPDATE FAT_CLIENTE    SET BOLSAO = :VALOR WHERE CLIENTE = :CLIENTE"),
                   TValoresSQL()
                       .Texto(QStringLiteral("VALOR"), pValor)
                       .Inteiro(QStringLiteral("CLIENTE"), pCliente)
                       .Params);
        // Reached only when the update did not throw. On an exception the transaction object is
        // destroyed before the handler below reports the error.
        transacao.Confirma();
    } catch (const std::exception&) {
        Erro(cbPfMensagem, QStringLiteral("[Erro 2479] Erro ao atualizar [%1].")
                               .arg(QStringLiteral("Campo \"Bolsão\" do Cadastro de Clientes")));
    }
}

// Reads one of the five discount columns of the economic lot linked to the item in the current
// company. An item without a linked lot gives 0, because an invalid QVariant converts to 0.
double TdmFuncoesGeraisServer::DescontoLoteEconomico(int cod_item, int num_lote) {
    // The number becomes part of a column name, which cannot be a bound value, so the range is
    // checked before the text is built. A 3 selects LE.DESCONTO_3, while 0 or 6 returns 0 without
    // a query.
    if (num_lote < 1 || num_lote > 5) {
        return 0;
    }
    return PrimeiroValorSQL(QStringLiteral("select LE.DESCONTO_%1 from PEC_ITEM_ESTOQUE IE inner join "
                                           "PEC_LOTE_ECONOMICO LE on LE.EMPRESA = IE.EMPRESA and LE.COD_LOTE = "
                                           "IE.LOTE_ECONOMICO where IE.EMPRESA = :EMPRESA and IE.ITEM_ESTOQUE = :ITEM")
                                .arg(num_lote),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                                .Inteiro(QStringLiteral("ITEM"), cod_item)
                                .Params)
        .toDouble();
}
