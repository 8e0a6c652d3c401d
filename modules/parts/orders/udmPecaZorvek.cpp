// The automaker order rules of the Zorvek edition: purchase batch, incorporated items, the mix of
// purchase orders in one automaker order, body-shop services, the VOR limit and received pending
// items; and the order lookup of the suite's web API.

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/orders/uPecPedidoModel.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/net/NetErrors.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// Common start of both refusals in ValidaLoteCompraPecasZorvek, which append their own reason
// after it.
const QString kLoteNaoAtualizado = QStringLiteral(
    "Lote de compra não atualizado - atualize o lote de compra através do Fabrica Zorvek -> Peças -> Importa "
    "Lote "
    "de Compra.");

// Every row of a bound query, its columns by position.
std::vector<QVariantList> Linhas(const QString& sql, Pecas::TValores valores) {
    // Kept in a named local because the cursor receives its address and reads through it until the
    // loop ends.
    const TParams params = Pecas::Parametros(valores);
    auto cursor = Pecas::Conexao().OpenCursor(sql, &params);
    std::vector<QVariantList> linhas;
    while (cursor->Next()) {
        QVariantList linha;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha << cursor->Value(i);
        }
        // Rows are gathered in memory before returning, so a caller can loop over them while
        // running other queries or updates.
        linhas.push_back(linha);
    }
    return linhas;
}

void Aviso(const QString& texto) {
    ExibeMensagem(texto, mtWarning, {mbOK});
}

// Callers rely on this not returning: the code after such a call assumes the failure did not
// happen. The message is shown first, then Abort ends the operation.
[[noreturn]] void ErroIncorporado(const QString& texto) {
    ExibeMensagem(texto, mtError, {mbOK});
    Abort();
}

// The API address has no web scheme: the request could not even be made.
bool ApiNaoConfigurada() {
    // Trimming and lowercasing let a prefix in capitals or with leading blanks count as
    // configured; an empty address gives true.
    const QString api = Aplicacao->APIVornDMS().trimmed().toLower();
    return !api.startsWith(QLatin1String("http://")) && !api.startsWith(QLatin1String("https://"));
}

}  // namespace

// Empty text means the purchase batch is current; any other result is the message explaining why
// it is not. The check covers the company and branch of the session.
QString TdmPeca::ValidaLoteCompraPecasZorvek() {
    const auto linhas =
        Linhas(QStringLiteral("select DTA_PROCESSO, STATUS_COMUNICACAO from ZRV_PROCESSOS where "
                              "PROCESSO = :PROCESSO and EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                              "order by DTA_PROCESSO desc"),
               {{"PROCESSO", QStringLiteral("frmImpLoteCompraZorvek")},
                {"EMPRESA", Aplicacao->Empresa},
                {"REVENDA", Aplicacao->Revenda}});
    if (linhas.empty()) {
        return kLoteNaoAtualizado + QStringLiteral("\rMotivo: Não executou o robo do frmImpLoteCompraZorvek");
    }
    // The query sorts by date descending, so the front row is the latest run and the only one
    // judged. If it failed, an earlier good run on the same day does not count.
    const TDateTime processo = VariantAsDateTime(linhas.front()[0]);
    const QString status = linhas.front()[1].toString();
    // Date() has no time of day, so a run stays valid until its own day ends: one from the 10th at
    // 14:30 passes all through the 10th and is refused from the 11th. A status containing "erro"
    // in any letter case refuses even a run from today.
    if (Date() > processo || status.contains(QLatin1String("ERRO"), Qt::CaseInsensitive)) {
        return kLoteNaoAtualizado + QStringLiteral("\rUltima atualização em: ") +
               FormatDateTime(QStringLiteral("dd/mm/yyyy"), processo) + QStringLiteral(".\rMotivo: ") +
               status;
    }
    return QString();
}

// Asks the web API whether the item is incorporated. A false result means the API answered
// something other than "S"; a failed request never comes back as false, because both handlers show
// an error and abort. Callers in a loop therefore stop at the first failure.
bool TdmPeca::ItemEstoqueIncorporadaZorvek(int iPfItemEstoque, const QString& bPfApenasDemanda) {
    QString resposta;
    try {
        // The arguments travel as path segments: company 1, branch 2, item 350 and "N" end the
        // address in 1/2/350/N. The last parameter is text, not a boolean, and goes into the path
        // unchanged.
        resposta = dmGeral->RequisicaoJSON(
            Aplicacao->APIVornDMS() +
                QStringLiteral("/Fabrica/Zorvek/ClassificacaoEstoque/ClassificacaoEstoque/"
                               "VerificaItemEstoqueIncorporado/") +
                QString::number(Aplicacao->Empresa) + QLatin1Char('/') + QString::number(Aplicacao->Revenda) +
                QLatin1Char('/') + QString::number(iPfItemEstoque) + QLatin1Char('/') + bPfApenasDemanda,
            QStringLiteral("GET"), QString(), false, true);
    } catch (const EHTTPProtocolError& erro) {
        static const QString kConhecidos = QStringLiteral(
            "HTTP/1.1 400 Bad Request HTTP/1.1 500 Internal Server Error HTTP/1.1 412 Precondition Failed");
        // The three status lines are joined in one string and the message is looked up inside it.
        // The empty test is needed because every string contains the empty one. For these statuses
        // the body of the error holds the explanation, so that is what gets translated and shown.
        if (!erro.Message().isEmpty() && kConhecidos.contains(erro.Message())) {
            ErroIncorporado(TdmGeral::TrataRetornoVornDMS(erro.ErrorMessage));
        }
        ErroIncorporado(QStringLiteral("Não foi possível verificar Item Incorporado:[ ") + erro.Message() +
                        QLatin1Char(']'));
    } catch (const Exception& erro) {
        // Only the wording depends on this test: a missing address is reported as a setup problem,
        // anything else as a failed connection.
        if (ApiNaoConfigurada()) {
            ErroIncorporado(
                QStringLiteral("Vorn DMS Web Não configurado no Cadastro de Empresas e Revendas. Não foi "
                               "possível verificar Item Incorporado. :[ ") +
                erro.Message() + QLatin1Char(']'));
        }
        ErroIncorporado(
            QStringLiteral("Não foi possível se conectar no Vorn DMS Web. Não foi possível verificar Item "
                           "Incorporado:[") +
            erro.Message() + QLatin1Char(']'));
    }
    // Text that does not parse, an answer that is no object, and a "result" that is missing or not
    // a string all end as false.
    const nlohmann::json objeto = nlohmann::json::parse(resposta.toStdString(), nullptr, false);
    return objeto.is_object() && objeto.contains("result") && objeto["result"].is_string() &&
           objeto["result"].get<std::string>() == "S";
}

// Answers from database tables, without the web request of ItemEstoqueIncorporadaZorvek. A special
// class on the item decides alone through its FAZ_SUGESTAO; the weekly demand is read only for
// items with no class.
bool TdmPeca::VerificaItemEstoqueIncorporadoZorvek(int iPfItemEstoque) {
    const Pecas::TValores chave = {
        {"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"ITEM", iPfItemEstoque}};
    const auto classes =
        Linhas(QStringLiteral("select CLASSE_ESP_PRIORITARIA, CLASSE_ESPECIAL from "
                              "ZRV_ITEM_CLASSE_ESPECIAL where EMPRESA = :EMPRESA and REVENDA = "
                              ":REVENDA and ITEM_ESTOQUE = :ITEM"),
               chave);
    QString classe;
    if (!classes.empty()) {
        classe = classes.front()[0].toString().trimmed();
        // The priority class wins, and the ordinary special class fills in when it is null or
        // blank: priority "  " with special "A1" gives "A1".
        if (classe.isEmpty()) {
            classe = classes.front()[1].toString().trimmed();
        }
    }
    if (!classe.isEmpty()) {
        return Pecas::Valor(
                   QStringLiteral("select FAZ_SUGESTAO from ZRV_CLASSE_ESPECIAL where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA and CLASSE_ESPECIAL = :CLASSE"),
                   {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CLASSE", classe}})
                   .toString() == QLatin1String("S");
    }
    // Descending ANO_SEMANA puts the latest week first, so its INCORPORADO is the one meant to
    // answer.
    return Pecas::Valor(
               QStringLiteral("select INCORPORADO from ZRV_DEMANDA_SEMANA where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM order by ITEM_ESTOQUE, ANO_SEMANA "
                              "desc"),
               chave)
               .toString() == QLatin1String("S");
}

// Works in two passes: the loop sorts the chosen orders into counters, then the checks below turn
// the mix into one order type. The result is "F", "4" or "2", empty text when no type applies, or
// "ERRO" after a warning has been shown, so callers must test for "ERRO" before using it as a
// type.
QString TdmPeca::VerificaOrdemComprasTipoPedidoZorvek(const QStringList& stlPfOrdemCompra) {
    int demanda = 0, sugestao = 0, balcao = 0, oficina = 0, incorporados = 0;
    qint64 primeiroContato = 0;
    bool variosContatos = false;
    for (const QString& ordem : stlPfOrdemCompra) {
        const Pecas::TValores chave = {
            {"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"ORDEM", ordem}};
        const auto linhas =
            Linhas(QStringLiteral("select ORIGEM, coalesce(DEMANDA_CRIADA, 'N'), "
                                  "coalesce(ZRV_SUGESTAO, 0), coalesce(CONTATO, 0) from "
                                  "PEC_ORDEM_COMPRA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                  "and ORDEM_COMPRA = :ORDEM"),
                   chave);
        qint64 contato = 0;
        if (!linhas.empty()) {
            const QVariantList& linha = linhas.front();
            contato = linha[3].toLongLong();
            // Each order enters at most one counter, and the sequence of tests sets the priority:
            // created demand, then suggestion, then origin. An order with DEMANDA_CRIADA "S" and
            // ORIGEM "B" counts as demand and not as counter sale. Other origins enter no counter.
            if (linha[1].toString() == QLatin1String("S")) {
                ++demanda;
            } else if (linha[2].toDouble() > 0) {
                ++sugestao;
            } else if (linha[0].toString() == QLatin1String("B")) {
                ++balcao;
            } else if (linha[0].toString() == QLatin1String("O")) {
                ++oficina;
            }
            // Every item checked costs a web request, so the search stops at the first
            // incorporated item and is skipped once a created-demand order has been counted. A
            // failed request aborts the whole verification.
            if (demanda == 0 && incorporados == 0) {
                for (const QVariantList& item :
                     Linhas(QStringLiteral(
                                "select ITEM_ESTOQUE from PEC_PECA_ORDEM_COMPRA where EMPRESA = :EMPRESA "
                                "and REVENDA = :REVENDA and ORDEM_COMPRA = :ORDEM order by ITEM_ESTOQUE"),
                            chave)) {
                    if (ItemEstoqueIncorporadaZorvek(item[0].toInt(), QStringLiteral("N"))) {
                        ++incorporados;
                        break;
                    }
                }
            }
        }
        // Zero stands for no contact found yet, so the first nonzero contact becomes the
        // reference. Contacts 7, 7, 9 set the flag at the third order.
        if (primeiroContato == 0) {
            primeiroContato = contato;
        }
        if (contato != primeiroContato) {
            variosContatos = true;
        }
    }
    QString tipo;
    // Checked before all other mixes: a single order from the purchase suggestion refuses the
    // entire selection.
    if (sugestao > 0) {
        Aviso(QStringLiteral(
            "Foi selecionada uma Ordem de Compra gerada através da Sugestão de Compra.\rDeve-se "
            "utilizar a tela \"Projeção Sugestão de Compra em Pedido de Compra\""));
        return QStringLiteral("ERRO");
    }
    if (demanda > 0) {
        // Created demand must stand alone against counter and workshop orders. Contacts are not
        // compared in this branch, so demand orders from different contacts can go together.
        if (balcao == 0 && oficina == 0) {
            tipo = QStringLiteral("F");
        } else {
            Aviso(QStringLiteral(
                "Foi selecionada uma Ordem de Compra de Demanda Criada, juntamente com Balcão e "
                "Oficina.\rDeve-se selecionar apenas Demanda Criada."));
            return QStringLiteral("ERRO");
        }
    } else if (balcao > 0 && oficina > 0) {
        Aviso(QStringLiteral(
            "Foi selecionada uma Ordem de Compra de Balcão e Oficina.\rDeve-se selecionar apenas "
            "Balcão ou Oficina."));
        return QStringLiteral("ERRO");
    } else if (variosContatos) {
        Aviso(QStringLiteral(
            "Foram selecionadas Ordens de Compra com atendimentos diferentes (Contato).\rDeve-se "
            "selecionar Ondens de Compra apenas de um Contato."));
        return QStringLiteral("ERRO");
    } else if (balcao > 0) {
        tipo = QStringLiteral("4");
    } else if (oficina > 0 && primeiroContato > 0) {
        // A workshop selection gets its type only with a contact: contact 15 gives "2", contact 0
        // leaves the type empty.
        tipo = QStringLiteral("2");
    }
    // Runs last, so an incorporated item also refuses a selection whose mix was accepted above.
    if (tipo != QLatin1String("1") && incorporados > 0) {
        Aviso(QStringLiteral(
            "Itens incorporados NÃO podem ser incluidos manualmente no pedido de compra.\rDeve-se "
            "utilizar a Sugestão de Compra."));
        return QStringLiteral("ERRO");
    }
    return tipo;
}

// One request of any of the four listed service types under the contact is enough for true.
bool TdmPeca::VerificaTipoServicoFunilariaZorvek(int iPfEmpresa, int iPfRevenda, int iPfContato) {
    return Pecas::Valor(
               QStringLiteral("select count(*) as qtde from OFI_SOLICITACAO OFS where OFS.EMPRESA = :EMPRESA "
                              "and OFS.REVENDA = :REVENDA and OFS.CONTATO = :CONTATO and OFS.TIPO_SERVICO in "
                              "('CFS', 'CFP', 'CFF', 'CFR')"),
               {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"CONTATO", iPfContato}})
               .toInt() > 0;
}

bool TdmPeca::VerificaQtdePedidoVORZorvek(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                          const QString& sPfChassi, int iPfNroOS) {
    // Without a chassis there is nothing to count against, so the order is accepted without a
    // query.
    if (sPfChassi.isEmpty()) {
        return true;
    }
    // A given order number means that order may already be stored, so the query leaves it out and
    // counts just the others.
    const bool comPedido = !sPfPedido.isEmpty();
    // The coalesce keeps orders with a null SITUACAO in the count; in SQL, null <> '9' is not true
    // and would drop them. Orders in situation '9' are not counted.
    const int quantidade =
        Pecas::Valor(
            QStringLiteral("select count(*) from PEC_PEDIDO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                           "and CHASSI_KIA = :CHASSI and NUMERO_OS = :OS and coalesce(SITUACAO, ' ') <> '9' "
                           "and TIPO_PEDIDO_ZORVEK = '1'") +
                (comPedido ? QStringLiteral(" and PEDIDO <> :PEDIDO") : QString()),
            {{"EMPRESA", iPfEmpresa},
             {"REVENDA", iPfRevenda},
             {"CHASSI", sPfChassi},
             {"OS", iPfNroOS},
             {"PEDIDO", sPfPedido}})
            .toInt();
    if (quantidade <= (comPedido ? 1 : 2)) {
        return true;
    }
    Aviso(QStringLiteral(
        "Não é permitido incluir mais um pedido VOR para esse Chassis e OS.\rLimite máximo de 2 "
        "pedidos por Chassis e OS."));
    return false;
}

// Returns true whether the parameter is off, no item is pending or items were updated, so the
// result does not tell if anything changed.
bool TdmPeca::AtualizaItensRecebidosZorvek(int iPfEmpresa, int iPfRevenda, int iPfContato) {
    const Pecas::TValores chave = {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"CONTATO", iPfContato}};
    if (Pecas::Valor(
            QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA"),
            chave)
            .toString() != QLatin1String("S")) {
        return true;
    }
    // Read once before the loop, so every pending item of the contact is handled with the same
    // setting.
    const bool compromete =
        Pecas::Valor(QStringLiteral("select COMPROMETE_ITEM_PENDENTE from PEC_PARAMETRO where "
                                    "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                     chave)
            .toString() == QLatin1String("S");
    for (const QVariantList& pendente :
         Linhas(QStringLiteral(
                    "select REVENDA_PEDIDO, ITEM_ESTOQUE, PEDIDO, QUANTIDADE from OFI_PECA_PENDENTE where "
                    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                    "STATUS_PROVIDENCIA in ('5', '6')"),
                chave)) {
        // The branch passed on is REVENDA_PEDIDO from the row, which can differ from the branch
        // the pending items were searched by.
        AtualizaItemPendente(iPfEmpresa, pendente[0].toInt(), pendente[1].toInt(), pendente[2].toString(),
                             pendente[3].toDouble(), compromete);
    }
    return true;
}

// Sends the order key to the API and returns a model that is never null. When the answer is no
// JSON object, the situation stays empty and the date zero, so callers must be ready for both.
// Exceptions from the request are not caught here and reach the caller.
std::unique_ptr<TPecPedidoModel> TdmPeca::VerificaSituacaoPedido(int iPfEmpresa, int iPfRevenda,
                                                                 const QString& sPfPedido) {
    auto modelo = std::make_unique<TPecPedidoModel>();
    modelo->Empresa = iPfEmpresa;
    modelo->Revenda = iPfRevenda;
    modelo->Pedido = sPfPedido;
    const QString resposta = dmGeral->RequisicaoJSON(
        Aplicacao->APIVornDMS() + QStringLiteral("/Pecas/Cadastros/PecPedido/ObtemRegistro"),
        QStringLiteral("POST"), modelo->AsJSON(), false, true);
    // Writes each character back as one byte, so UTF-8 text that was read as Latin-1 becomes valid
    // UTF-8 again. The parser needs that: malformed UTF-8 makes it discard the answer.
    const nlohmann::json objeto = nlohmann::json::parse(resposta.toLatin1().toStdString(), nullptr, false);
    if (objeto.is_object()) {
        // The answer is read into a separate model and only date and situation are copied, so the
        // company, branch and order number returned are always those asked for.
        TPecPedidoModel lido;
        lido.AssignFromJSON(objeto);
        if (objeto.contains("DtaEmissao")) {
            modelo->DtaEmissao = lido.DtaEmissao;
        }
        if (objeto.contains("Situacao")) {
            modelo->Situacao = lido.Situacao;
        }
    }
    return modelo;
}
