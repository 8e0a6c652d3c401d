// Bulk operations of the parts server module: the tax data of fiscal classifications carried to items
// and vehicles, and the release of a wholesale conference. Each is all or nothing.

#include <QStringList>
#include <cmath>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/warehouse/FuncoesAtacado.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The rates are written with two decimals.
QVariant Taxa(const QVariant& valor) {
    // Null stays null, so a rate missing from the packet clears the column instead of writing
    // zero. Rounding goes through hundredths: 9.256 becomes 925.6, then 926, then 9.26. A value
    // that does not read as a number becomes 0.
    return valor.isNull() ? QVariant() : QVariant(std::round(valor.toDouble() * 100.0) / 100.0);
}

// One classification row of the packet, by column name.
class TLinhaNCM {
public:
    // Keeps references only, so the packet and the row must outlive this object.
    TLinhaNCM(const TDataPacket& pacote, const TDataRow& linha) : pacote_(pacote), linha_(linha) {}
    // A column the packet does not have, or a row too short to hold it, yields a null value. To
    // the caller, "no such column" and "null field" are therefore the same case.
    QVariant operator[](const char* coluna) const {
        const int indice = pacote_.FieldIndex(QLatin1String(coluna));
        return indice < 0 ? QVariant() : linha_.Values.value(indice);
    }
    // Stricter than a null test, since blank form fields may arrive as empty text. A zero does
    // count as present.
    bool Tem(const char* coluna) const {
        const QVariant valor = (*this)[coluna];
        return !valor.isNull() && !valor.toString().isEmpty();
    }

private:
    const TDataPacket& pacote_;
    const TDataRow& linha_;
};

}  // namespace

// Takes each packet row in turn and updates the items, the vehicles or both, summing the changed
// rows. A std::exception raised inside the block does not reach the caller: the result is then the
// error text followed by the SQL, so success and failure differ only in the text returned.
QString TdmPecaServer::AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // Lives outside the try so that the catch can still quote the statement that was running.
    QString comando;
    int alterados = 0;
    // Stores the statement before running it; that order is what makes the error text name the
    // failing command rather than the previous one.
    auto executa = [&](const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
        comando = sql;
        TParams params;
        for (const auto& [nome, valor] : valores) {
            params.CreateParam(ftUnknown, nome).Value = valor;
        }
        return conexao.Execute(sql, &params);
    };
    // Declared outside the try because the catch must reach it to call Desfaz.
    Pecas::TBlocoAplicacao bloco(conexao, QStringLiteral("PECA_ATUALIZA_NCM"));
    try {
        for (const TDataRow& dados : pcdsNCM.Rows) {
            const TLinhaNCM ncm(pcdsNCM, dados);
            const QString uso = ncm["UTILIZACAO_NCM"].toString();
            // The segment to search for, which need not be the one to write. With pCodSegNCMOrig
            // "01" and a row holding "02", items found under 01 are moved to 02. With an empty
            // pCodSegNCMOrig the row's own segment serves both purposes and stays as it was.
            const QVariant segmento = pCodSegNCMOrig.isEmpty() ? ncm["COD_SEGMENTO_NCM"] : QVariant(pCodSegNCMOrig);
            const QVariant classificacao = ncm["CLASSIFICACAO"];
            // Sent as a whole number, so leading zeros are dropped: "0100100" goes as 100100.
            // Without a code the null clears the CEST already stored.
            const QVariant cest = ncm.Tem("CEST") ? QVariant(ncm["CEST"].toLongLong()) : QVariant();
            // "P" updates items, "V" vehicles, and "A" passes through both branches. A row with
            // another value changes nothing.
            if (uso == QLatin1String("P") || uso == QLatin1String("A")) {
                // The order by matters: the grouping below compares each item with the last group
                // only, so items that share company, origin and tariff code must arrive together.
                // The text is put in comando by hand because this query does not go through
                // executa.
                comando = QStringLiteral("select EMPRESA, ITEM_ESTOQUE, ORIGEM_PECA, CODIGO_EXTARIFARIO from "
                                         "PEC_ITEM_ESTOQUE where POSICAO_FISCAL = :CLASSIFICACAO and COD_SEGMENTO_NCM = "
                                         ":SEGMENTO order by EMPRESA, ORIGEM_PECA, CODIGO_EXTARIFARIO");
                TParams params;
                params.CreateParam(ftUnknown, QStringLiteral("CLASSIFICACAO")).Value = classificacao;
                params.CreateParam(ftUnknown, QStringLiteral("SEGMENTO")).Value = segmento;
                // Items that receive exactly the same values and can share one update. The member
                // order is the one the push_back below fills by position.
                struct TGrupo {
                    int Empresa = 0, Extarifario = 0;
                    bool Importado = false;
                    QStringList Itens;
                };
                std::vector<TGrupo> grupos;
                auto cursor = conexao.OpenCursor(comando, &params);
                while (cursor->Next()) {
                    const int empresa = cursor->Value(0).toInt();
                    const bool importado = cursor->Value(2).toString() == QLatin1String("I");
                    // A null tariff code reads as 0, so such items are treated as having no
                    // exception.
                    const int extarifario = cursor->Value(3).toInt();
                    // Besides a change of key, a list already longer than 30000 characters opens a
                    // new group, which bounds the length of the update statement. The test comes
                    // before the append, so a list can pass the limit by one number. Two groups
                    // with the same key do no harm, as each holds its own items.
                    if (grupos.empty() || grupos.back().Empresa != empresa || grupos.back().Importado != importado ||
                        grupos.back().Extarifario != extarifario || grupos.back().Itens.join(QLatin1Char(',')).size() > 30000) {
                        grupos.push_back({empresa, extarifario, importado, {}});
                    }
                    grupos.back().Itens << QString::number(cursor->Value(1).toLongLong());
                }
                // The reading is closed before the updates of the same table start on this
                // connection.
                cursor.reset();
                for (const TGrupo& grupo : grupos) {
                    QStringList atribuicoes;
                    // The values that the fixed parts of the update refer to. The segment needs
                    // two parameters because it is both searched for (SEGMENTO) and overwritten
                    // (SEGMENTO_NOVO).
                    std::vector<std::pair<QString, QVariant>> valores = {
                        {QStringLiteral("CLASSIFICACAO"), classificacao},
                        {QStringLiteral("EMPRESA"), grupo.Empresa},
                        {QStringLiteral("SEGMENTO"), segmento},
                        {QStringLiteral("SEGMENTO_NOVO"), ncm["COD_SEGMENTO_NCM"]},
                        {QStringLiteral("CEST"), cest}};
                    // Adds the assignment and its bound value in one step, so the two lists cannot
                    // drift apart. The column name doubles as the parameter name and must
                    // therefore not repeat one already in valores, such as EMPRESA.
                    auto atribui = [&](const char* coluna, const QVariant& valor) {
                        atribuicoes << QLatin1String(coluna) + QStringLiteral(" = :") + QLatin1String(coluna);
                        valores.emplace_back(QLatin1String(coluna), valor);
                    };
                    // Picks the packet's imported or national column: BASE_PIS with _NAC reads
                    // BASE_PIS_NAC.
                    const char* sufixo = grupo.Importado ? "_IMP" : "_NAC";
                    // Items with an exception tariff code keep the PIS and COFINS bases they
                    // already have.
                    if (grupo.Extarifario == 0) {
                        atribui("BASE_PIS", Taxa(ncm[(QByteArray("BASE_PIS") + sufixo).constData()]));
                        atribui("BASE_COFINS", Taxa(ncm[(QByteArray("BASE_COFINS") + sufixo).constData()]));
                    }
                    if (grupo.Importado) {
                        atribui("ALIQUOTA_IPI", Taxa(ncm["ALIQ_IPI_IMP"]));
                        atribui("PCT_PIS_IMPORTA", Taxa(ncm["ALIQ_PIS_IMP"]));
                        atribui("PCT_COFINS_IMPORTA", Taxa(ncm["ALIQ_COFINS_IMP"]));
                        atribui("IMPOSTO_IMPORTACAO", Taxa(ncm["IMPOSTO_IMPORTACAO"]));
                        atribui("ALIQ_MAJORACAO_COFINS", Taxa(ncm["ALIQ_MAJORACAO_COFINS"]));
                    } else {
                        // Starts from the general national rate, and the first exception slot
                        // whose code equals the group's replaces it. For a group with code 2, and
                        // slots holding 1 and 2, the rate comes from PCT_IPI_EXTARIFARIO_2. A
                        // matching slot with a null rate clears the column; it does not fall back
                        // to the general rate.
                        QVariant ipi = ncm["ALIQ_IPI_NAC"];
                        for (const auto& [codigo, pct] : {std::pair{"CODIGO_EXTARIFARIO_1", "PCT_IPI_EXTARIFARIO_1"},
                                                          {"CODIGO_EXTARIFARIO_2", "PCT_IPI_EXTARIFARIO_2"},
                                                          {"CODIGO_EXTARIFARIO_3", "PCT_IPI_EXTARIFARIO_3"}}) {
                            // Tem is needed before the comparison because an empty slot would
                            // otherwise be read as the number 0.
                            if (grupo.Extarifario > 0 && ncm.Tem(codigo) && ncm[codigo].toInt() == grupo.Extarifario) {
                                ipi = ncm[pct];
                                break;
                            }
                        }
                        atribui("ALIQUOTA_IPI", Taxa(ipi));
                        // National items get null in the import columns, so an item that used to
                        // be imported keeps no old import rate.
                        for (const char* coluna : {"PCT_PIS_IMPORTA", "PCT_COFINS_IMPORTA", "IMPOSTO_IMPORTACAO",
                                                   "ALIQ_MAJORACAO_COFINS"}) {
                            atribui(coluna, QVariant());
                        }
                    }
                    atribuicoes << QStringLiteral("COD_SEGMENTO_NCM = :SEGMENTO_NOVO") << QStringLiteral("CEST = :CEST");
                    // Unlike CEST, a missing taxation code leaves the stored one alone, because
                    // the assignment is simply not added.
                    if (ncm.Tem("CODIGO_TRIBUTACAO_ENTRADA")) {
                        atribui("CODIGO_TRIBUTACAO_E", ncm["CODIGO_TRIBUTACAO_ENTRADA"].toInt());
                    }
                    if (ncm.Tem("CODIGO_TRIBUTACAO_SAIDA")) {
                        atribui("CODIGO_TRIBUTACAO_S", ncm["CODIGO_TRIBUTACAO_SAIDA"].toInt());
                    }
                    // The item numbers come from the database as whole numbers; blocks of 995.
                    QStringList blocos;
                    // 2000 items give lists of 995, 995 and 10, joined by "or" inside one pair of
                    // brackets. A group is created together with its first item, so the brackets
                    // are never empty.
                    for (qsizetype i = 0; i < grupo.Itens.size(); i += 995) {
                        blocos << QStringLiteral("ITEM_ESTOQUE in (") + grupo.Itens.mid(i, 995).join(QLatin1Char(',')) +
                                      QLatin1Char(')');
                    }
                    // Classification and segment are tested again next to the item numbers, so an
                    // item that no longer matches them is not touched. The brackets around the
                    // lists keep "or" from escaping the other conditions.
                    alterados += executa(QStringLiteral("update PEC_ITEM_ESTOQUE set ") +
                                             atribuicoes.join(QStringLiteral(", ")) +
                                             QStringLiteral(" where POSICAO_FISCAL = :CLASSIFICACAO and EMPRESA = "
                                                            ":EMPRESA and (") +
                                             blocos.join(QStringLiteral(" or ")) +
                                             QStringLiteral(") and COD_SEGMENTO_NCM = :SEGMENTO"),
                                         valores);
                }
            }
            // Vehicles are matched by fiscal position and origin alone. Company and segment, and
            // so pCodSegNCMOrig, play no part here.
            if (uso == QLatin1String("V") || uso == QLatin1String("A")) {
                const bool tributa = ncm.Tem("CODIGO_TRIBUTACAO_SAIDA");
                // The two passes split the vehicles with no overlap: origin 'I' in one, everything
                // else in the other, with coalesce bringing null origins into the national pass.
                // That pass leaves the import columns as they are, whereas the item update clears
                // them.
                for (const bool importado : {false, true}) {
                    QString sql = importado
                                      ? QStringLiteral("update VEI_VEICULO set PCT_BASE_PIS = :BASE_PIS_IMP, "
                                                       "PCT_BASE_COFINS = :BASE_COFINS_IMP, ALIQUOTA_IPI = "
                                                       ":ALIQ_IPI_IMP, PCT_PIS_IMPORTA = :ALIQ_PIS_IMP, "
                                                       "PCT_COFINS_IMPORTA = :ALIQ_COFINS_IMP, PCT_IMPOSTO_IMPORTACAO "
                                                       "= :IMPOSTO_IMPORTACAO, ALIQ_MAJORACAO_COFINS = "
                                                       ":ALIQ_MAJORACAO_COFINS, CEST = :CEST")
                                      : QStringLiteral("update VEI_VEICULO set PCT_BASE_PIS = :BASE_PIS_NAC, "
                                                       "PCT_BASE_COFINS = :BASE_COFINS_NAC, ALIQUOTA_IPI = "
                                                       ":ALIQ_IPI_NAC, CEST = :CEST");
                    if (tributa) {
                        sql += QStringLiteral(", TRIBUTA_VEICULO = :TRIBUTA");
                    }
                    sql += QStringLiteral(" where POSICAO_FISCAL = :CLASSIFICACAO and ") +
                           (importado ? QStringLiteral("ORIGEM_VEICULO = 'I'")
                                      : QStringLiteral("coalesce(ORIGEM_VEICULO, ' ') <> 'I'"));
                    std::vector<std::pair<QString, QVariant>> valores = {
                        {QStringLiteral("CLASSIFICACAO"), classificacao}, {QStringLiteral("CEST"), cest}};
                    for (const char* coluna : {"BASE_PIS_IMP", "BASE_COFINS_IMP", "ALIQ_IPI_IMP", "ALIQ_PIS_IMP",
                                               "ALIQ_COFINS_IMP", "IMPOSTO_IMPORTACAO", "ALIQ_MAJORACAO_COFINS",
                                               "BASE_PIS_NAC", "BASE_COFINS_NAC", "ALIQ_IPI_NAC"}) {
                        // Binds just the parameters that the chosen statement names. This is a
                        // plain text search, so a column whose name begins another parameter's
                        // name would match it too; none of these ten does.
                        if (sql.contains(QStringLiteral(":") + QLatin1String(coluna))) {
                            valores.emplace_back(QLatin1String(coluna), Taxa(ncm[coluna]));
                        }
                    }
                    if (tributa) {
                        valores.emplace_back(QStringLiteral("TRIBUTA"), ncm["CODIGO_TRIBUTACAO_SAIDA"].toInt());
                    }
                    alterados += executa(sql, valores);
                }
            }
        }
        // Reached only after the last row; an error in the confirmation itself also lands in the
        // catch.
        bloco.Confirma();
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        // The platform's Exception carries its text as a QString; other exceptions give bytes,
        // read here as UTF-8.
        const QString mensagem = dynamic_cast<const Exception*>(&erro) != nullptr
                                     ? static_cast<const Exception&>(erro).Message()
                                     : QString::fromUtf8(erro.what());
        return mensagem + QStringLiteral(" - Comando: ") + comando;
    }
    // Finding nothing to change is not an error: the block has been confirmed by then, also for an
    // empty packet.
    return alterados > 0 ? QString::number(alterados) : QStringLiteral("Nenhum registro alterado");
}

// The processing date and the database setting are copied to the helper before the call. No
// application block is opened and nothing is caught here, so an exception from the helper goes
// straight to the caller.
void TdmPecaServer::LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo,
                                           const QString& NumeroCaixa) {
    TAtacadoUtils atacado;
    atacado.DataProcessamento = Aplicacao->DataProcessamento;
    atacado.BancoDados = Aplicacao->BancoDados;
    atacado.LiberaItensConferencia(dmConexao->SQLConnection, Empresa, Revenda, Conteudo, NumeroCaixa);
}

// Copies one promotion, header and items, to each branch in a semicolon-separated list. False
// means that everything was undone, and the error text is dropped. An empty list copies nothing
// and returns true.
bool TdmPecaServer::DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // Returns the parameters by value; callers keep them in a named variable because the
    // connection takes their address.
    auto parametros = [](const std::vector<std::pair<QString, QVariant>>& valores) {
        TParams params;
        for (const auto& [nome, valor] : valores) {
            params.CreateParam(ftUnknown, nome).Value = valor;
        }
        return params;
    };
    Pecas::TBlocoAplicacao bloco(conexao, QStringLiteral("PECA_DUPLICA_PROMOCAO"));
    try {
        for (const QString& campo : sPfSelecionados.split(QLatin1Char(';'))) {
            // The first blank field ends the list, which also covers a trailing semicolon. In
            // "2;3;;5" the branches 2 and 3 are handled and 5 is not read.
            if (campo.trimmed().isEmpty()) {
                break;
            }
            bool ok = false;
            const int destino = campo.trimmed().toInt(&ok);
            if (!ok) {
                // Takes the same way out as an SQL error: copies already made for earlier branches
                // in the list are undone too.
                throw Exception(QStringLiteral("'%1' não é um número inteiro válido").arg(campo.trimmed()));
            }
            // Looks for the first free number from the original one upwards, starting afresh for
            // each branch: with 10 and 11 taken, a copy of promotion 10 becomes 12. Copying within
            // the source branch works for the same reason, as its own number is found taken.
            int numero = iPfPromocao;
            for (;;) {
                const TParams existe = parametros({{QStringLiteral("EMPRESA"), iPfEmpresa},
                                                   {QStringLiteral("REVENDA"), destino},
                                                   {QStringLiteral("PROMOCAO"), numero}});
                if (!conexao
                         .OpenCursor(QStringLiteral("select 1 from PEC_PROMOCAO where EMPRESA = :EMPRESA and REVENDA = "
                                                    ":REVENDA and PROMOCAO = :PROMOCAO"),
                                     &existe)
                         ->Next()) {
                    break;
                }
                ++numero;
            }
            // One set serves both inserts: ORIGEM and PROMOCAO say where to read, DESTINO and NOVA
            // what to write.
            const TParams copia = parametros({{QStringLiteral("EMPRESA"), iPfEmpresa},
                                              {QStringLiteral("ORIGEM"), iPfRevenda},
                                              {QStringLiteral("PROMOCAO"), iPfPromocao},
                                              {QStringLiteral("DESTINO"), destino},
                                              {QStringLiteral("NOVA"), numero}});
            conexao.Execute(QStringLiteral("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DES_PROMOCAO, "
                                           "COND_PAGAMENTO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE, "
                                           "ATUALIZA_DEMANDA) select EMPRESA, :DESTINO, :NOVA, DES_PROMOCAO, "
                                           "COND_PAGAMENTO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE, "
                                           "ATUALIZA_DEMANDA from PEC_PROMOCAO where EMPRESA = :EMPRESA and REVENDA = "
                                           ":ORIGEM and PROMOCAO = :PROMOCAO"),
                            &copia);
            // Only items that the target branch has in PEC_ITEM_REVENDA are copied, so the new
            // promotion can hold fewer items than the original.
            conexao.Execute(QStringLiteral("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, "
                                           "PCT_PROMOCAO, PRECO_PROMOCAO, QTD_VENDIDA) select P.EMPRESA, :DESTINO, "
                                           ":NOVA, P.ITEM_ESTOQUE, P.PCT_PROMOCAO, P.PRECO_PROMOCAO, P.QTD_VENDIDA "
                                           "from PEC_ITEM_PROMOCAO P where P.EMPRESA = :EMPRESA and P.REVENDA = "
                                           ":ORIGEM and P.PROMOCAO = :PROMOCAO and exists (select 1 from "
                                           "PEC_ITEM_REVENDA R where R.EMPRESA = P.EMPRESA and R.REVENDA = :DESTINO "
                                           "and R.ITEM_ESTOQUE = P.ITEM_ESTOQUE)"),
                            &copia);
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception&) {
        bloco.Desfaz();
        return false;
    }
}

// The packet is input and output: each row comes back with its outcome in MENSAGEM, and with
// DESCRICAO filled when it was imported. An unknown item only marks its own row, so true does not
// mean that every row went in. An exception undoes the whole import and returns false.
bool TdmPecaServer::ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                         TDataPacket& oPfArquivo) {
    // Finds the column or appends it, then pads rows that are too short, so that indexing Values
    // at that position is valid later. Columns are only added at the end, which keeps indexes
    // returned earlier correct.
    auto coluna = [&](const char* nome) {
        int indice = oPfArquivo.FieldIndex(QLatin1String(nome));
        if (indice < 0) {
            TPacketField campo;
            campo.Name = QLatin1String(nome);
            campo.DataType = ftString;
            campo.Size = 200;
            oPfArquivo.Fields.push_back(campo);
            indice = static_cast<int>(oPfArquivo.Fields.size()) - 1;
        }
        for (TDataRow& linha : oPfArquivo.Rows) {
            while (linha.Values.size() <= indice) {
                linha.Values << QVariant();
            }
        }
        return indice;
    };
    // Must run before the loop, which writes to DESCRICAO and MENSAGEM by index. An input column
    // that was missing reads as null, so a quantity or price becomes 0.
    const int item = coluna("ITEM"), quantidade = coluna("QUANTIDADE"), valor = coluna("VALOR");
    const int descricao = coluna("DESCRICAO"), mensagem = coluna("MENSAGEM");
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    Pecas::TBlocoAplicacao bloco(conexao, QStringLiteral("PECA_IMPORTA_PEDIDO"));
    // Outside the try so that the catch knows which row failed. If the confirmation is what fails,
    // it equals the row count and no single row is blamed.
    size_t atual = 0;
    try {
        for (; atual < oPfArquivo.Rows.size(); ++atual) {
            TDataRow& linha = oPfArquivo.Rows[atual];
            TParams busca;
            busca.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = iPfEmpresa;
            busca.CreateParam(ftUnknown, QStringLiteral("REVENDA")).Value = iPfRevenda;
            // The packet carries the public item code; the internal number found with it is what
            // the order and the branch balance use.
            busca.CreateParam(ftUnknown, QStringLiteral("ITEM")).Value = linha.Values.value(item).toString();
            auto cursor = conexao.OpenCursor(
                QStringLiteral("select E.ITEM_ESTOQUE, E.DES_ITEM_ESTOQUE from PEC_ITEM_REVENDA R join PEC_ITEM_ESTOQUE "
                               "E on E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where R.EMPRESA = "
                               ":EMPRESA and R.REVENDA = :REVENDA and E.ITEM_ESTOQUE_PUB = :ITEM"),
                &busca);
            if (!cursor->Next()) {
                linha.Values[mensagem] = QStringLiteral("Item não cadastrado/movimentado na revenda.");
                continue;
            }
            // Both values are taken out before the cursor is released.
            const QVariant interno = cursor->Value(0);
            const QVariant texto = cursor->Value(1);
            cursor.reset();
            // Shared by the insert and the balance update; the update names only four of the six
            // parameters.
            TParams pedido;
            pedido.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = iPfEmpresa;
            pedido.CreateParam(ftUnknown, QStringLiteral("REVENDA")).Value = iPfRevenda;
            pedido.CreateParam(ftUnknown, QStringLiteral("PEDIDO")).Value = sPfPedido;
            pedido.CreateParam(ftUnknown, QStringLiteral("ITEM")).Value = interno;
            pedido.CreateParam(ftUnknown, QStringLiteral("QTD")).Value = linha.Values.value(quantidade).toDouble();
            pedido.CreateParam(ftUnknown, QStringLiteral("PRECO")).Value = linha.Values.value(valor).toDouble();
            conexao.Execute(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, "
                                           "QTDE_PEDIDA, QTDE_BAIXADA, SITUACAO, QTDE_VINCULADA, QTDE_BO_TRANSPORTE, "
                                           "PRECO_UNITARIO) values (:EMPRESA, :REVENDA, :PEDIDO, :ITEM, :QTD, 0, '0', "
                                           "0, 0, :PRECO)"),
                            &pedido);
            // Keeps the branch's ordered quantity in step with the new order line. Without
            // coalesce, a null balance would stay null after the addition.
            conexao.Execute(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = coalesce(QTD_PEDIDA, 0) + :QTD "
                                           "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                            &pedido);
            // Provisional until the confirmation: a later failure overwrites this text.
            linha.Values[descricao] = texto;
            linha.Values[mensagem] = QStringLiteral("OK");
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        // Nothing was kept: no row may say it was.
        for (size_t i = 0; i < oPfArquivo.Rows.size(); ++i) {
            // Also replaces the messages of rows that were skipped as unknown. The row that raised
            // the error gets its text, the others the general one.
            oPfArquivo.Rows[i].Values[mensagem] =
                i == atual ? (dynamic_cast<const Exception*>(&erro) != nullptr
                                  ? static_cast<const Exception&>(erro).Message()
                                  : QString::fromUtf8(erro.what()))
                           : QStringLiteral("Não importado: a importação foi desfeita.");
        }
        return false;
    }
}
