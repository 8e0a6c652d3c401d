// Stage 15 of the item engine: the purchase order a line answers.

#include <QDebug>
#include <QStringBuilder>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>

#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemMapeamento.h"
#include "import/uImportaItemTrabalho.h"
#include "import/uImportaItemXML.h"
#include "import/uImportaNFeAuxiliares.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/TextUtils.h"

namespace {

// The order number a text names, for the order column, which holds numbers: the server refuses to
// compare a number with a text that is none, and only a text that is a whole number can equal one.
// Spaces around it, a sign, leading zeros and a zero fraction are taken, as a number is read.
std::optional<qint64> LeNumeroDoPedido(const QString& texto) {
    bool ok = false;
    const QString limpo = texto.trimmed();
    const qint64 inteiro = limpo.toLongLong(&ok);
    if (ok) {
        return inteiro;
    }
    // Only these characters can make a whole number as a text is read (infinities and NaN are
    // refused below anyway); an order code with letters needs no reading.
    const bool numerico = std::all_of(limpo.cbegin(), limpo.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
    });
    if (!numerico) {
        return std::nullopt;
    }
    const double numero = limpo.toDouble(&ok);
    constexpr double limite = 9.2e18;  // inside the range of a 64-bit whole number
    if (!ok || !(std::abs(numero) < limite) || numero != std::trunc(numero)) {
        return std::nullopt;
    }
    return static_cast<qint64>(numero);
}

// The items of an invoice mostly name one order: its text is read once.
std::optional<qint64> NumeroDoPedido(const QString& texto) {
    thread_local QString lido;
    thread_local std::optional<qint64> numero;
    if (texto != lido) {
        numero = LeNumeroDoPedido(texto);
        lido = texto;
    }
    return numero;
}

QString Situacoes() {
    return QStringLiteral(" and PIP.SITUACAO not in ('3', '9')");
}

// The order lines, their RIM ties and their headers; the conditions of the tie to the invoice.
QString JuncaoRIM() {
    return QStringLiteral(
        " from PEC_ITEM_PEDIDO PIP left join NIS_RIM_ITEM_PEDIDO_NOTA PNT on (PNT.EMPRESA = PIP.EMPRESA and "
        "PNT.REVENDA = PIP.REVENDA and PNT.PEDIDO = PIP.PEDIDO and PNT.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE) join "
        "PEC_PEDIDO PPE on (PPE.EMPRESA = PIP.EMPRESA and PPE.REVENDA = PIP.REVENDA and PPE.PEDIDO = "
        "PIP.PEDIDO)");
}
QString OndeRIM() {
    return QStringLiteral(" where PIP.EMPRESA = :E and PIP.REVENDA = :R and PNT.NUM_NOTA_FISCAL = :NF");
}

// The time of a note to the minute, as the pattern writes it: written again only when the separators
// the pattern takes from the settings change, or the system clock leaves the minute the text was
// written in. The clock is read without the local time's conversion, dearer than the rest of the
// note: the minutes of the local time start with those of the system clock.
QString Carimbo() {
    struct TCarimbo {
        std::chrono::system_clock::time_point Desde;  // when the text was written
        std::chrono::system_clock::time_point Ate;    // before that minute ends
        QChar Data;
        QChar Hora;
        QString Texto;
    };
    thread_local TCarimbo ultimo;
    const auto instante = std::chrono::system_clock::now();
    const TFormatSettings& ajustes = FormatSettings();
    if (ultimo.Texto.isNull() || instante < ultimo.Desde || instante >= ultimo.Ate ||
        ajustes.DateSeparator != ultimo.Data || ajustes.TimeSeparator != ultimo.Hora) {
        const TDateTime agora = Now();
        int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
        DecodeDateTime(agora, ano, mes, dia, hora, minuto, segundo, milissegundo);
        ultimo.Texto = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), agora);
        // Two milliseconds short of the minute's end: the clock was read a moment before the time
        // that was written, and that time is whole milliseconds.
        ultimo.Desde = instante;
        ultimo.Ate = instante + std::chrono::milliseconds(60000 - segundo * 1000 - milissegundo - 2);
        ultimo.Data = ajustes.DateSeparator;
        ultimo.Hora = ajustes.TimeSeparator;
    }
    return ultimo.Texto;
}

}  // namespace

bool TImportaItemXML::Pedidos(TTrabalho& t) {
    PedidosDaNotaAtualizada(t);
    QString pedidoXML;
    QString status;
    bool encontrou = false;
    const bool automatico = opcoes_.chkAPedidos || opcoes_.bPvOpcaoNaoImportaXMLSemPed;
    const bool daListaA = !Trim(Campo("PEDIDO").AsString()).isEmpty();
    if (automatico && !daListaA) {
        if (!PedidoAutomatico(t, pedidoXML, status, encontrou)) {
            return Recusa(t, {});
        }
    }
    // An order taken from the invoice's earlier version counts as found.
    if (opcoes_.bPvOpcaoNaoImportaXMLSemPed && opcoes_.SubtipoTransacao == QLatin1String("N") && !encontrou &&
        !daListaA) {
        AnotaPedidoNaoEncontrado(t, pedidoXML, status, true);
        opcoes_.bNaoImportaXMLSemPedido = true;
    }
    return true;
}

// Step A: the orders of the invoice's earlier items, when it is updated from the XML.
void TImportaItemXML::PedidosDaNotaAtualizada(TTrabalho& t) {
    TClientDataSet* lista = opcoes_.cdsPvAtualizaItemNotaConformeXML;
    if (opcoes_.bPvIncluirNota || !opcoes_.bPvOpcaoAtualizaNota || !lista || !lista->Active()) {
        return;
    }
    const QString codigo = Trim(t.CodigoItem);
    lista->SetFilter(QStringLiteral("(ITEM_ESTOQUE_PUB = ") + QuotedStr(codigo) +
                     QStringLiteral(") AND (ATUALIZADO = 'N') "));
    lista->SetFiltered(true);
    auto campo = [lista](const char* nome) -> TField& {
        return lista->FieldByName(QString::fromLatin1(nome));
    };
    const int quantos = lista->RecordCount();
    lista->First();
    if (quantos > 1) {
        const QString ordem = IntToStr(t.Ordem);
        const std::function<bool()> testes[] = {
            [&] {
                return campo("ORDEM").AsString() == ordem && campo("QUANTIDADE").AsFloat() == t.Prod->qCom &&
                       campo("VAL_TOTAL_NOTA_ITEM").AsFloat() == t.Prod->vProd;
            },
            [&] {
                return campo("ORDEM").AsString() == ordem && campo("QUANTIDADE").AsFloat() == t.Prod->qCom;
            },
            [&] { return campo("ORDEM").AsString() == ordem; },
            [&] { return campo("QUANTIDADE").AsFloat() == t.Prod->qCom; },
        };
        bool achou = false;
        for (const auto& teste : testes) {
            for (lista->First(); !lista->Eof(); lista->Next()) {
                if (teste()) {
                    achou = true;
                    break;
                }
            }
            if (achou) {
                break;
            }
        }
        if (!achou) {
            lista->First();
        }
    }
    if (quantos > 0) {
        Campo("PEDIDO").SetAsString(Trim(campo("PEDIDO").AsString()));
        Campo("REVENDA_PEDIDO").SetAsString(IntToStr(Aplicacao->Revenda));
        Campo("CAIXA_ENTREGA").SetAsString(Trim(campo("CAIXA_ENTREGA").AsString()));
        lista->Edit();
        campo("ATUALIZADO").SetAsString(QStringLiteral("S"));
        lista->Post();
    }
    lista->SetFiltered(false);
    lista->SetFilter(QString());
}

// Step B: the order the XML names, then the fallback by stock item when the XML names none.
bool TImportaItemXML::PedidoAutomatico(TTrabalho& t, QString& pedidoXML, QString& status, bool& encontrou) {
    const QString marca = Aplicacao->Marca();
    thread_local TPergunta pergunta{"E", "R"};
    const QVariantList& parametro = Registros().LinhaDe(
        QStringLiteral(
            "select VALIDA_FORNECEDOR_PEDIDO from PEC_PARAMETRO where EMPRESA = :E and REVENDA = :R"),
        pergunta.Com(Aplicacao->Empresa, Aplicacao->Revenda));
    const bool validaFornecedor =
        !parametro.isEmpty() && (parametro[0].toString() == QLatin1String("S") || opcoes_.UsaNissanRIM);
    const bool gmLiberado = marca == QLatin1String("GM") && t.FonteTipoZero &&
                            (opcoes_.CNPJouCPF == QLatin1String("59275792002799") ||
                             opcoes_.CNPJouCPF == QLatin1String("59275792008991") ||
                             opcoes_.CNPJouCPF == QLatin1String("59275792009700"));
    const bool checaFornecedor = validaFornecedor && !gmLiberado;
    const bool zorvek = marca == QLatin1String("ZRVK") && !Trim(t.Nota->Compra->xPed).isEmpty();
    const bool xmlTemPedido = !t.Prod->xPed.Value().isEmpty() || zorvek;
    // Made only for the look-ups that take it: the order the XML names mostly asks without it.
    const auto base = [&t] {
        return TLista{{"E", Aplicacao->Empresa},
                      {"R", Aplicacao->Revenda},
                      {"I", t.ItemEstoque},
                      {"M", t.ItemSubstituido},
                      {"F", t.Fornecedor}};
    };
    auto com = [&base](std::initializer_list<std::pair<const char*, QVariant>> mais) {
        TLista lista = base();
        lista.insert(lista.end(), mais.begin(), mais.end());
        return lista;
    };
    QString encontrado;

    if (xmlTemPedido) {
        if (marca == QLatin1String("KIA")) {
            pedidoXML = ImportaNFe::RetiraPrefixoPedido(t.Prod->xPed);
        } else if (zorvek) {
            pedidoXML = Trim(t.Nota->Compra->xPed);
        } else if (marca == QLatin1String("VOLV") && Aplicacao->TipoMarca == QLatin1String("Q")) {
            pedidoXML = opcoes_.sPvPedidoVolvo;
        } else {
            pedidoXML = t.Prod->xPed;
        }
        QString coluna = QStringLiteral("PIP.PEDIDO");
        if (opcoes_.rgBaixaPedido != 0) {
            coluna = zorvek                       ? QStringLiteral("PPE.PEDIDO_ZORVEK")
                     : opcoes_.rgBaixaPedido == 2 ? QStringLiteral("PIP.PEDIDO_DIMS")
                                                  : QStringLiteral("PIP.PEDIDO_MONTADORA");
        }
        // The order column holds numbers: a text that is no whole number finds no order there, and
        // asks nothing.
        std::optional<qint64> numero;
        if (!opcoes_.UsaNissanRIM && coluna == QLatin1String("PIP.PEDIDO")) {
            numero = NumeroDoPedido(pedidoXML);
        }
        if (opcoes_.UsaNissanRIM || coluna != QLatin1String("PIP.PEDIDO") || numero) {
            const QString nissan = QStringLiteral(
                " and (PIP.PEDIDO_MONTADORA = :P or PIP.PEDIDO_DSH = :P or PIP.CD_PEDIDO_OV_RIM = :P)"
                " and PIP.ITEM_ESTOQUE in (:I, :M)");
            QString sql;
            if ((checaFornecedor || zorvek) && opcoes_.UsaNissanRIM) {
                pedidoXML = ImportaNFe::ExtraiNumeroPedido(t.Prod->infAdProd);
                sql = QStringLiteral(
                          "select PIP.PEDIDO from PEC_ITEM_PEDIDO PIP join PEC_PEDIDO PPE on (PPE.EMPRESA = "
                          "PIP.EMPRESA and PPE.REVENDA = PIP.REVENDA and PPE.PEDIDO = PIP.PEDIDO) where "
                          "PIP.EMPRESA = :E and PIP.REVENDA = :R") +
                      Situacoes() + nissan + QStringLiteral(" and PPE.CLIENTE = :F order by PPE.DTA_EMISSAO");
            } else if (checaFornecedor || zorvek) {
                sql =
                    QStringLiteral(
                        "select PIP.ITEM_ESTOQUE, PIP.PEDIDO from PEC_ITEM_PEDIDO PIP join PEC_PEDIDO PPE on "
                        "(PPE.EMPRESA = PIP.EMPRESA and PPE.REVENDA = PIP.REVENDA and PPE.PEDIDO = "
                        "PIP.PEDIDO) "
                        "where PIP.EMPRESA = :E and PIP.REVENDA = :R") +
                    Situacoes() + QStringLiteral(" and ") + coluna + QStringLiteral(" = :P") +
                    (zorvek ? QString() : QStringLiteral(" and PPE.CLIENTE = :F")) +
                    QStringLiteral(" order by PIP.DTA_EMISSAO");
            } else if (opcoes_.UsaNissanRIM) {
                pedidoXML = ImportaNFe::ExtraiNumeroPedido(t.Prod->infAdProd);
                sql =
                    QStringLiteral(
                        "select PIP.PEDIDO from PEC_ITEM_PEDIDO PIP where PIP.EMPRESA = :E and PIP.REVENDA = "
                        ":R") +
                    Situacoes() + nissan + QStringLiteral(" order by PIP.DTA_EMISSAO");
            } else {
                sql = QStringLiteral(
                          "select PIP.ITEM_ESTOQUE, PIP.PEDIDO from PEC_ITEM_PEDIDO PIP where PIP.EMPRESA = "
                          ":E and "
                          "PIP.REVENDA = :R") +
                      Situacoes() + QStringLiteral(" and ") + coluna + QStringLiteral(" = :P") +
                      QStringLiteral(" order by PIP.DTA_EMISSAO");
            }
            // The RIM look-ups compare text columns; the others the column chosen above.
            if (opcoes_.UsaNissanRIM) {
                encontrado = TextoDe(sql, com({{"P", pedidoXML}}));
            } else if (coluna != QLatin1String("PIP.PEDIDO")) {
                encontrado = PedidoDoItem(sql, pedidoXML, t);
            } else {
                encontrado = PedidoDoItem(sql, *numero, t);
            }
        }
    } else if (opcoes_.chkAPedidos) {
        // The fallback by stock item: only for an item the XML gives no order for.
        const QString juncaoRIM = JuncaoRIM() + OndeRIM();
        const qint64 nNF = static_cast<qint64>(t.Nota->Identificacao->nNF);
        QString sql;
        TLista parametros = base();
        if (checaFornecedor && opcoes_.UsaNissanRIM) {
            const QString itemNissan =
                TextoDe(QStringLiteral("select ITEM_ESTOQUE from NIS_ITEM_ESTOQUE where EMPRESA = :E and "
                                       "ITEM_CODE_RIM_NISSAN = :C"),
                        {{"E", Aplicacao->Empresa}, {"C", t.CodigoItem}});
            const int nissan = itemNissan.isEmpty() ? t.ItemEstoque : itemNissan.toInt();
            parametros = com({{"NF", nNF}, {"N", nissan}});
            const int quantos =
                static_cast<int>(LinhasDe(QStringLiteral("select PIP.PEDIDO") + juncaoRIM + Situacoes() +
                                              QStringLiteral(" and PIP.ITEM_ESTOQUE in (:I, :M, :N)"),
                                          parametros)
                                     .size());
            if (quantos < 2) {
                sql = QStringLiteral("select PIP.PEDIDO") + juncaoRIM + Situacoes() +
                      QStringLiteral(" and PIP.ITEM_ESTOQUE in (:I, :M) order by PPE.DTA_EMISSAO");
            } else {
                const QString escolhido = EscolhePedidoNissan(t, parametros);
                if (escolhido.isNull()) {
                    return false;
                }
                parametros.push_back({"P", escolhido});
                sql =
                    QStringLiteral("select PIP.PEDIDO") + juncaoRIM + Situacoes() +
                    QStringLiteral(
                        " and PIP.ITEM_ESTOQUE in (:I, :M, :N) and PIP.PEDIDO = :P order by PPE.DTA_EMISSAO");
            }
        } else if (checaFornecedor) {
            sql = QStringLiteral(
                      "select PIP.PEDIDO from PEC_ITEM_PEDIDO PIP join PEC_PEDIDO PPE on (PPE.EMPRESA = "
                      "PIP.EMPRESA and PPE.REVENDA = PIP.REVENDA and PPE.PEDIDO = PIP.PEDIDO) where "
                      "PIP.EMPRESA = :E and PIP.REVENDA = :R") +
                  Situacoes() +
                  QStringLiteral(" and PIP.ITEM_ESTOQUE = :I and PPE.CLIENTE = :F order by PIP.DTA_EMISSAO");
        } else {
            sql = QStringLiteral(
                      "select PIP.PEDIDO from PEC_ITEM_PEDIDO PIP where PIP.EMPRESA = :E and PIP.REVENDA = "
                      ":R") +
                  Situacoes() + QStringLiteral(" and PIP.ITEM_ESTOQUE = :I order by PIP.DTA_EMISSAO");
        }
        encontrado = TextoDe(sql, parametros);
    }

    if (!encontrado.isEmpty()) {
        encontrou = true;
        Campo("PEDIDO").SetAsString(encontrado);
        Campo("REVENDA_PEDIDO").SetAsString(IntToStr(Aplicacao->Revenda));
        return true;
    }
    if (!xmlTemPedido) {
        return true;
    }
    if (!opcoes_.sPvPedidosNaoEncontrado.contains(pedidoXML)) {
        opcoes_.sPvPedidosNaoEncontrado += QStringLiteral(" ") + pedidoXML + QStringLiteral(",");
    }
    status = QStringLiteral("Inexistente.");
    QString sql;
    if (checaFornecedor && opcoes_.UsaNissanRIM) {
        sql = QStringLiteral(
            "select PIP.SITUACAO from PEC_ITEM_PEDIDO PIP left join NIS_RIM_ITEM_PEDIDO_NOTA PNT on "
            "(PNT.EMPRESA = "
            "PIP.EMPRESA and PNT.REVENDA = PIP.REVENDA and PNT.PEDIDO = PIP.PEDIDO and PNT.ITEM_ESTOQUE = "
            "PIP.ITEM_ESTOQUE) join PEC_PEDIDO PPE on (PPE.EMPRESA = PIP.EMPRESA and PPE.REVENDA = "
            "PIP.REVENDA and "
            "PPE.PEDIDO = PIP.PEDIDO) where PIP.EMPRESA = :E and PIP.REVENDA = :R and PIP.ITEM_ESTOQUE in "
            "(:I, :M) and "
            "(PPE.CLIENTE = :F or (PIP.CD_FORNECEDOR_RIM = (select CGC from FAT_PESSOA_JURIDICA where "
            "CLIENTE = :F) "
            "and PNT.NUM_NOTA_FISCAL = :NF)) order by PIP.DTA_EMISSAO");
    } else if (checaFornecedor) {
        sql = QStringLiteral(
            "select PIP.SITUACAO from PEC_ITEM_PEDIDO PIP join PEC_PEDIDO PPE on (PPE.EMPRESA = "
            "PIP.EMPRESA and PPE.REVENDA = PIP.REVENDA and PPE.PEDIDO = PIP.PEDIDO) where PIP.EMPRESA = "
            ":E and PIP.REVENDA = :R and PIP.ITEM_ESTOQUE = :I and PPE.CLIENTE = :F order by "
            "PIP.DTA_EMISSAO");
    } else {
        sql = QStringLiteral(
            "select PIP.SITUACAO from PEC_ITEM_PEDIDO PIP where PIP.EMPRESA = :E and PIP.REVENDA = :R "
            "and PIP.ITEM_ESTOQUE = :I order by PIP.DTA_EMISSAO");
    }
    // The import writes no order: the status is one of the run's answers (or the invoice's), keyed by
    // the values its query takes.
    thread_local TPergunta doItem{"E", "R", "I"};
    thread_local TPergunta doFornecedor{"E", "R", "I", "F"};
    thread_local TPergunta doRIM{"E", "R", "I", "F", "M", "NF"};
    TPergunta& valores =
        !checaFornecedor ? doItem.Com(Aplicacao->Empresa, Aplicacao->Revenda, t.ItemEstoque)
        : !opcoes_.UsaNissanRIM
            ? doFornecedor.Com(Aplicacao->Empresa, Aplicacao->Revenda, t.ItemEstoque, t.Fornecedor)
            : doRIM.Com(Aplicacao->Empresa, Aplicacao->Revenda, t.ItemEstoque, t.Fornecedor,
                        t.ItemSubstituido, static_cast<qint64>(t.Nota->Identificacao->nNF));
    const QVariantList& linha = Registros().LinhaDe(sql, valores);
    const QString situacao = linha.isEmpty() || linha[0].isNull() ? QString() : linha[0].toString();
    if (situacao == QLatin1String("9")) {
        status = QStringLiteral("Cancelado.");
    } else if (situacao == QLatin1String("3")) {
        status = QStringLiteral("T.Atendido.");
    }
    AnotaPedidoNaoEncontrado(t, pedidoXML, status, false);
    return true;
}

// The order the XML names for an item: the earliest open line of the order for the item's stock
// code. Every item of an invoice names the same order mostly, and the import writes no order line:
// the order's lines are read once per invoice and each item takes its own from them.
QString TImportaItemXML::PedidoDoItem(const QString& sql, const QVariant& pedido, const TTrabalho& t) {
    const QVariantList linhas = Registros().Resposta("LinhasDoPedido", {sql, pedido, t.Fornecedor}, [&] {
        QVariantList pares;
        for (const QVariantList& linha : LinhasDe(sql, {{"E", Aplicacao->Empresa},
                                                        {"R", Aplicacao->Revenda},
                                                        {"F", t.Fornecedor},
                                                        {"P", pedido}})) {
            pares.append(QVariant(linha));
        }
        return pares;
    });
    for (const QVariant& linha : linhas) {
        const QVariantList colunas = linha.toList();
        if (!colunas.value(0).isNull() && colunas.value(0).toLongLong() == t.ItemEstoque) {
            return colunas.value(1).toString();
        }
    }
    return QString();
}

// Several RIM orders for one item: with a user the choice window decides; a batch never waits for
// one and takes the earliest, saying so in its warning text. A null text: the choice was cancelled.
QString TImportaItemXML::EscolhePedidoNissan(TTrabalho& t, const TLista& parametros) {
    const TListaLinhas linhas = LinhasDe(
        QStringLiteral("select PPE.PEDIDO, PPE.CLIENTE, F.NOME, 'N' as SELECIONAR, EST.ITEM_ESTOQUE_PUB") +
            JuncaoRIM() +
            QStringLiteral(" join PEC_ITEM_ESTOQUE EST on (EST.EMPRESA = PIP.EMPRESA and EST.ITEM_ESTOQUE = "
                           "PIP.ITEM_ESTOQUE) join FAT_CLIENTE F on (F.CLIENTE = PPE.CLIENTE)") +
            OndeRIM() + Situacoes() +
            QStringLiteral(" and PIP.ITEM_ESTOQUE in (:I, :M, :N) order by PPE.DTA_EMISSAO"),
        parametros);
    if (linhas.empty()) {
        return QString();
    }
    if (opcoes_.bPbTrasquel || !opcoes_.SelecionaPedidoNissan) {
        const QString pedido = linhas.front()[0].toString();
        opcoes_.sPbMsgAdvertTrasquel =
            QString::fromUtf8(
                "O item [%1] tem %2 pedidos ligados à nota; foi baixado o pedido [%3], o mais antigo.")
                .arg(t.CodigoItem)
                .arg(linhas.size())
                .arg(pedido);
        qInfo().noquote() << opcoes_.sPbMsgAdvertTrasquel;
        return pedido;
    }
    TClientDataSet candidatos;
    candidatos.FieldDefs.Add(QStringLiteral("PEDIDO"), ftString, 20);
    candidatos.FieldDefs.Add(QStringLiteral("CLIENTE"), ftInteger, 0);
    candidatos.FieldDefs.Add(QStringLiteral("NOME"), ftString, 60);
    candidatos.FieldDefs.Add(QStringLiteral("SELECIONAR"), ftString, 1);
    candidatos.FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE_PUB"), ftString, 30);
    candidatos.CreateDataSet();
    for (const QVariantList& linha : linhas) {
        candidatos.AppendRecord(linha);
    }
    candidatos.First();
    if (!opcoes_.SelecionaPedidoNissan(candidatos)) {
        return QString();
    }
    return candidatos.FieldByName(QStringLiteral("PEDIDO")).AsString();
}

void TImportaItemXML::AnotaPedidoNaoEncontrado(TTrabalho& t, const QString& pedidoXML, const QString& status,
                                               bool daNota) {
    int numero = t.Numero;
    QString serie = t.Serie;
    int contador = t.Contador;
    if (daNota) {
        numero = static_cast<int>(t.Nota->Identificacao->nNF);
        serie = opcoes_.sPbSerie;
        contador = opcoes_.iPbContador;
    }
    // Built in one piece: one line per item whose order is missing. The part naming the invoice is
    // the same for its items: written once.
    struct TParteDaNota {
        int Empresa = 0;
        int Revenda = 0;
        int Numero = 0;
        int Contador = 0;
        QString Serie;
        QString Texto;
    };
    thread_local TParteDaNota parte;
    if (parte.Texto.isNull() || parte.Empresa != Aplicacao->Empresa || parte.Revenda != Aplicacao->Revenda ||
        parte.Numero != numero || parte.Contador != contador || parte.Serie != serie) {
        parte = {Aplicacao->Empresa, Aplicacao->Revenda, numero, contador, serie,
                 QLatin1StringView(" - Empresa/Revenda [") % IntToStr(Aplicacao->Empresa) % QLatin1Char('.') %
                     IntToStr(Aplicacao->Revenda) % QLatin1StringView("] ") % QStringLiteral("Número da Nota: ") %
                     IntToStr(numero) % QStringLiteral(" Série: ") % serie % QLatin1StringView(" Contador: ") %
                     IntToStr(contador) % QStringLiteral(" Número do Pedido no XML: ")};
    }
    opcoes_.strPvArquivoPedidosNaoEncontrado.append(Carimbo() % parte.Texto % pedidoXML % QLatin1StringView(" - ") %
                                                    status % QStringLiteral(" Código do Item: ") % t.CodigoItem %
                                                    QLatin1StringView(" ."));
}
