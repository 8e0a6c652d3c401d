/*
 * Serves the checking of delivered boxes in the warehouse: it lists the lines of a box as
 * delimited text and later posts the checked quantities sent back as JSON. Requests carry company,
 * branch and box in one string that Separa takes apart. LiberaItensConferencia turns the JSON into
 * items and passes over them twice, first for the disputed quantities and then for the checked
 * lines and the stock figures. All its writes sit in one block, so an exception on the way undoes
 * them together.
 */
#include "modules/parts/warehouse/FuncoesAtacado.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/warehouse/uObjetosCompartilhados.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

using TValores = Pecas::TLista;
using Pecas::Parametros;

// Returns the first column of the first row, so where several rows can match, the order by of the
// statement decides. No row gives an invalid QVariant, which callers read as 0 or as an empty
// text.
QVariant Primeiro(TSQLConnection& conexao, const QString& sql, const TValores& valores) {
    const TParams params = Parametros(valores);
    auto cursor = conexao.OpenCursor(sql, &params);
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

// Blanks around the number are accepted, but an empty text is an error and not zero.
int Inteiro(const QString& texto) {
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    if (!ok) {
        throw Exception(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
    }
    return valor;
}

// A missing key and a JSON null both give an empty text. Any other value that is not a string
// makes get throw, which LeItens reports as a marshalling error.
QString Texto(const nlohmann::json& objeto, const char* chave) {
    const auto valor = objeto.find(chave);
    return valor == objeto.end() || valor->is_null() ? QString() : QString::fromStdString(valor->get<std::string>());
}

// A missing number or flag takes the default given here, but one present as null or with a wrong
// type throws. One such item rejects the whole list, since every JSON error becomes the same
// exception and no partial result is returned.
TItensConferencia LeItens(const QString& Conteudo) {
    TItensConferencia itens;
    try {
        const nlohmann::json lista = nlohmann::json::parse(Conteudo.toStdString());
        for (const nlohmann::json& objeto : lista) {
            TItemConferencia item;
            item.Ordem = objeto.value("Ordem", 0);
            item.ItemEstoque = objeto.value("ItemEstoque", 0);
            item.ItemEstoqueSub = objeto.value("ItemEstoqueSub", 0);
            item.QtdConferencia = objeto.value("QtdConferencia", 0.0);
            item.Quantidade = objeto.value("Quantidade", 0.0);
            item.QtdConferida = objeto.value("QtdConferida", 0.0);
            item.Conferido = Texto(objeto, "Conferido");
            item.Conferencia = Texto(objeto, "Conferencia");
            item.NumeroNotaFiscal = objeto.value("NumeroNotaFiscal", 0);
            item.SerieNotaFiscal = Texto(objeto, "SerieNotaFiscal");
            item.TipoTransacao = Texto(objeto, "TipoTransacao");
            item.Contador = objeto.value("Contador", 0);
            item.Pedido = Texto(objeto, "Pedido");
            item.SemQuantidade = objeto.value("SemQuantidade", false);
            itens.push_back(item);
        }
    } catch (const nlohmann::json::exception&) {
        throw Exception(QStringLiteral("Marshalling error"));
    }
    return itens;
}

}  // namespace

// Splits "1.2|CX5" into company 1, branch 2 and box "CX5". Without a bar the box is empty. Only
// the first bar separates, so later ones stay in the box text. Both numbers are required: "1"
// alone has an empty second section, and Inteiro throws.
TAtacadoUtils::TConteudo TAtacadoUtils::Separa(const QString& Conteudo) {
    const qsizetype barra = Conteudo.indexOf(QLatin1Char('|'));
    const QString empRev = barra < 0 ? Conteudo : Conteudo.left(barra);
    return {Inteiro(empRev.section(QLatin1Char('.'), 0, 0)), Inteiro(empRev.section(QLatin1Char('.'), 1, 1)),
            barra < 0 ? QString() : Conteudo.mid(barra + 1)};
}

// Answers with the two numbers run together, "12" for "1.2|CX5", and uses neither the connection
// nor the box. A malformed text still throws in Separa.
QString TAtacadoUtils::RecebeVolume(TSQLConnection*, const QString& Conteudo) {
    const TConteudo conteudo = Separa(Conteudo);
    return QString::number(conteudo.Empresa) + QString::number(conteudo.Revenda);
}

QString TAtacadoUtils::BuscaDadosVolume(TSQLConnection* Conexao, const QString& Conteudo) {
    const TConteudo conteudo = Separa(Conteudo);
    if (conteudo.Caixa.isEmpty()) {
        return QString();
    }
    const TParams params = Parametros({{QStringLiteral("EMPRESA"), conteudo.Empresa},
                                       {QStringLiteral("REVENDA"), conteudo.Revenda},
                                       {QStringLiteral("CAIXA"), conteudo.Caixa}});
    auto cursor = Conexao->OpenCursor(
        QStringLiteral("select I.NUMERO_NOTA_FISCAL, E.DES_ITEM_ESTOQUE, E.ITEM_ESTOQUE_PUB, I.QUANTIDADE, "
                       "E.QTD_EMBALAGEM, I.ORDEM, I.ITEM_ESTOQUE, coalesce(I.QTD_CONFERIDA, 0) QTD_CONFERIDA, "
                       "I.CONFERENCIA, I.SERIE_NOTA_FISCAL, I.TIPO_TRANSACAO, I.CONTADOR, I.PEDIDO from "
                       "FAT_MOVIMENTO_ITEM I join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = I.TIPO_TRANSACAO join "
                       "PEC_ITEM_ESTOQUE E on E.EMPRESA = I.EMPRESA and E.ITEM_ESTOQUE = I.ITEM_ESTOQUE where "
                       "I.EMPRESA = :EMPRESA and I.REVENDA = :REVENDA and I.CAIXA_ENTREGA = :CAIXA and T.TIPO = 'E' "
                       "order by E.ITEM_ESTOQUE_PUB, I.NUMERO_NOTA_FISCAL"),
        &params);
    QString resultado;
    while (cursor->Next()) {
        QStringList valores;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            const QVariant valor = cursor->Value(i);
            // Column 12 is PEDIDO, whose null is written as the word null; a null in another
            // column becomes an empty field.
            valores << (i == 12 && valor.isNull() ? QStringLiteral("null") : valor.toString());
        }
        // A field after the selected ones tells whether the line is fully checked: QUANTIDADE 5
        // with QTD_CONFERIDA 5 gives S, with 4 it gives N.
        valores << (cursor->Value(7).toDouble() == cursor->Value(3).toDouble() ? QStringLiteral("S")
                                                                                : QStringLiteral("N"));
        resultado += valores.join(QStringLiteral("????")) + QStringLiteral("@@@@");
    }
    return resultado;
}

// Posts the result of a check. An empty Conteudo counts as success with nothing done. The JSON is
// read before the block opens, so a malformed list touches no row. Errors leave as exceptions,
// never as another text, and the block is then undone by its destructor.
QString TAtacadoUtils::LiberaItensConferencia(TSQLConnection* Conexao, int Empresa, int Revenda,
                                              const QString& Conteudo, const QString& NumeroCaixa) {
    const QString resultado = QStringLiteral("Processo realizado com sucesso!");
    if (Conteudo.isEmpty()) {
        return resultado;
    }
    const TItensConferencia itens = LeItens(Conteudo);
    TSQLConnection& conexao = *Conexao;
    auto executa = [&](const QString& sql, const TValores& valores) {
        const TParams params = Parametros(valores);
        conexao.Execute(sql, &params);
    };
    // Every line and figure of the release, or none.
    Pecas::TBlocoAplicacao bloco(conexao, QStringLiteral("PECA_CONFERENCIA"));
    const QString itemRevenda = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    for (const TItemConferencia& item : itens) {
        // Two cases add to the disputed quantity: a line counted only in part, or one with nothing
        // counted and SemQuantidade set. Quantities below 0.0001 count as nothing, which absorbs
        // rounding noise in the doubles.
        const bool divergente = item.QtdConferencia > item.QtdConferida && item.QtdConferida > 0.0001 &&
                                item.Conferencia == QLatin1String("S") && item.Conferido == QLatin1String("N");
        if (!divergente && !(item.QtdConferida < 0.0001 && item.SemQuantidade)) {
            continue;
        }
        const TValores chave = {{QStringLiteral("EMPRESA"), Empresa},
                                {QStringLiteral("REVENDA"), Revenda},
                                {QStringLiteral("ITEM"), item.ItemEstoque}};
        // Read afresh for each item, so a second line of the same part builds on what the first
        // one stored. A missing row or a null reads as 0.
        const double litigio =
            Primeiro(conexao, QStringLiteral("select QTD_LITIGIO from PEC_ITEM_REVENDA") + itemRevenda, chave).toDouble();
        TValores valores = chave;
        // With 2 already in dispute, 10 to check and 7 counted, the new figure is 2 + 10 - 7 = 5.
        valores.emplace_back(QStringLiteral("LITIGIO"), litigio + item.QtdConferencia - item.QtdConferida);
        executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = :LITIGIO") + itemRevenda, valores);
    }
    // Committing to pending orders is on only for exactly "S"; a branch without a parameter row
    // has it off.
    const bool comprometePendente =
        Primeiro(conexao, QStringLiteral("select COMPROMETE_ITEM_PENDENTE from PEC_PARAMETRO where EMPRESA = :EMPRESA "
                                         "and REVENDA = :REVENDA"),
                 {{QStringLiteral("EMPRESA"), Empresa}, {QStringLiteral("REVENDA"), Revenda}})
            .toString() == QLatin1String("S");
    for (const TItemConferencia& item : itens) {
        if (item.Conferencia != QLatin1String("S") || item.QtdConferida <= 0.0001) {
            continue;
        }
        const double b = item.QtdConferida;
        const double c = item.Quantidade;
        TValores linha = {{QStringLiteral("EMPRESA"), Empresa},
                          {QStringLiteral("REVENDA"), Revenda},
                          {QStringLiteral("NOTA"), item.NumeroNotaFiscal},
                          {QStringLiteral("SERIE"), item.SerieNotaFiscal},
                          {QStringLiteral("TRANSACAO"), item.TipoTransacao},
                          {QStringLiteral("CONTADOR"), item.Contador},
                          {QStringLiteral("ITEM"), item.ItemEstoque},
                          {QStringLiteral("ORDEM"), item.Ordem}};
        QString ondeLinha = QStringLiteral(
            " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = "
            ":SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR and ITEM_ESTOQUE = :ITEM and ORDEM = "
            ":ORDEM");
        // The clause and its value are added together, because the select and the update below
        // share both.
        if (!NumeroCaixa.isEmpty()) {
            ondeLinha += QStringLiteral(" and CAIXA_ENTREGA = :CAIXA");
            linha.emplace_back(QStringLiteral("CAIXA"), NumeroCaixa);
        }
        // The quantity checked earlier must be read before the update changes it; resto needs the
        // old figure.
        const double h =
            Primeiro(conexao, QStringLiteral("select coalesce(QTD_CONFERIDA, 0) from FAT_MOVIMENTO_ITEM") + ondeLinha,
                     linha)
                .toDouble();
        TValores conferida = linha;
        conferida.emplace_back(QStringLiteral("DATA"), QVariant::fromValue(Pecas::TData{DateOf(DataProcessamento)}));
        conferida.emplace_back(QStringLiteral("CONFERIDA"), std::round(b * 1000.0) / 1000.0);
        // A count equal to the full quantity replaces the stored one; a partial count is added to
        // it. With 4 stored, a count of 6 out of 10 gives 10, and a count of 10 out of 10 also
        // gives 10. The count is rounded to three decimals first.
        executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N', DTA_CONFERENCIA = :DATA, "
                               "QTD_CONFERIDA = ") +
                    (b == c ? QStringLiteral(":CONFERIDA") : QStringLiteral("coalesce(QTD_CONFERIDA, 0) + :CONFERIDA")) +
                    ondeLinha,
                conferida);
        // What exceeds the line's quantity once the earlier count is included: 8 now, 10 on the
        // line and 4 before leave 2. Results up to 0.1, negative ones too, are written as 0, and
        // larger ones are rounded to two decimals.
        const double resto = b - c + h;
        QString atribuicoes = QStringLiteral("QTD_CONFERENCIA = :CONFERENCIA");
        // These figures go to the row of ItemEstoqueSub, while the line above was found by
        // ItemEstoque.
        TValores figuras = {{QStringLiteral("EMPRESA"), Empresa},
                            {QStringLiteral("REVENDA"), Revenda},
                            {QStringLiteral("ITEM"), item.ItemEstoqueSub},
                            {QStringLiteral("CONFERENCIA"), resto <= 0.1 ? 0.0 : std::round(resto * 100.0) / 100.0}};
        if (comprometePendente && !item.Pedido.trimmed().isEmpty()) {
            const TValores pendente = {{QStringLiteral("EMPRESA"), Empresa},
                                       {QStringLiteral("REVENDA"), Revenda},
                                       {QStringLiteral("PEDIDO"), item.Pedido},
                                       {QStringLiteral("ITEM"), item.ItemEstoque}};
            // The first pending row by contact and counter supplies the quantity, and only if the
            // order also holds the item in PEC_ITEM_PEDIDO.
            const QVariant pedida = Primeiro(
                conexao,
                QStringLiteral("select P.QUANTIDADE from OFI_PECA_PENDENTE P join PEC_ITEM_PEDIDO I on I.EMPRESA = "
                               "P.EMPRESA and I.REVENDA = P.REVENDA and I.PEDIDO = P.PEDIDO and I.ITEM_ESTOQUE = "
                               "P.ITEM_ESTOQUE where P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.PEDIDO = "
                               ":PEDIDO and P.ITEM_ESTOQUE = :ITEM order by P.CONTATO, P.CONTADOR"),
                pendente);
            // No pending row, or one without a positive quantity, leaves QTD_COMPROMETIDA out of
            // the update.
            if (pedida.isValid() && pedida.toDouble() > 0) {
                // This sum spans all orders of the branch for the item, limited to the four listed
                // states.
                const double total = Primeiro(conexao,
                                              QStringLiteral("select coalesce(sum(QUANTIDADE), 0) from "
                                                             "OFI_PECA_PENDENTE where EMPRESA = :EMPRESA and REVENDA "
                                                             "= :REVENDA and ITEM_ESTOQUE = :ITEM and "
                                                             "STATUS_PROVIDENCIA in ('0', '2', '3', '5')"),
                                              pendente)
                                         .toDouble();
                const double comprometida =
                    Primeiro(conexao, QStringLiteral("select coalesce(QTD_COMPROMETIDA, 0) from PEC_ITEM_REVENDA") +
                                          itemRevenda,
                             pendente)
                        .toDouble();
                // What waits for the part is the most that can be committed to it.
                const double limite = std::max(pedida.toDouble(), total);
                atribuicoes += QStringLiteral(", QTD_COMPROMETIDA = :COMPROMETIDA");
                // With 3 committed, 4 checked, 2 on the pending row and 5 waiting in all, the
                // limit is 5, so 5 is stored instead of 7. The value and its assignment text must
                // be added together.
                figuras.emplace_back(QStringLiteral("COMPROMETIDA"), std::min(comprometida + b, limite));
            }
        }
        executa(QStringLiteral("update PEC_ITEM_REVENDA set ") + atribuicoes + itemRevenda, figuras);
    }
    // Has to stay the last step: leaving earlier would let the destructor undo the whole release.
    bloco.Confirma();
    return resultado;
}
