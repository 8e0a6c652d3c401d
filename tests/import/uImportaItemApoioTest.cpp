#include <gtest/gtest.h>

#include <QDate>

#include "core/connection/udmConexao.h"
#include "import/uImportaItemApoio.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

class ConsultasDoMotor : public ConexaoDeTeste {
protected:
    ConsultasDoMotor() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }

    // The rows as a dataset's fields give them, the way the engine read them before.
    static TListaLinhas PeloDataSet(const QString& sql, const TLista& parametros) {
        TSQLDataSet sds;
        sds.SetSQLConnection(dmConexao->SQLConnection);
        sds.SetCommandText(sql);
        for (const auto& [nome, valor] : parametros) {
            TParam* param = sds.Params.FindParam(QString::fromLatin1(nome));
            if (!param) {
                continue;
            }
            if (valor.typeId() == QMetaType::QString) {
                param->SetAsString(valor.toString());
            } else if (valor.typeId() == QMetaType::Double) {
                param->SetAsFloat(valor.toDouble());
            } else if (!valor.isNull()) {
                param->SetAsInteger(valor.toLongLong());
            }
        }
        sds.Open();
        TListaLinhas linhas;
        for (sds.First(); !sds.Eof(); sds.Next()) {
            QVariantList linha;
            for (int i = 0; i < sds.FieldCount(); ++i) {
                linha.append(sds.Fields(i).Value());
            }
            linhas.push_back(linha);
        }
        return linhas;
    }
};

TEST_F(ConsultasDoMotor, RowsKeepTheValuesAndTypesADatasetGives) {
    Executa(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, NCM, PEDIDO, "
        "NFE_DATA_DI) values (1, 1, 77, '1', 'E01', 1, 1, 13, 2.5, 449.76, '', NULL, "
        "TO_DATE('03/02/2026', 'DD/MM/YYYY'))");
    const QString onde = QStringLiteral(" from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = :N");
    const struct {
        const char* colunas;
        TLista parametros;
    } casos[] = {
        // integers, scaled numbers, text, an empty text, a null, a date
        {"select ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, SERIE_NOTA_FISCAL, NCM, PEDIDO, "
         "NFE_DATA_DI",
         {{"N", 77}}},
        // expressions without a declared type
        {"select COALESCE(SUM(QUANTIDADE), 0), COUNT(*), MAX(TIPO_TRANSACAO), NVL(MAX(PEDIDO), 'x'), ''",
         {{"N", 77}}},
        // a mark the list does not fill binds null; a value the text does not take is left out
        {"select ITEM_ESTOQUE, :EXTRA", {{"N", 77}, {"OUTRO", QStringLiteral("y")}}},
        // a number bound as text and as a real
        {"select ORDEM", {{"N", QStringLiteral("77")}}},
        {"select ORDEM", {{"N", 77.0}}},
        // no row
        {"select ORDEM", {{"N", 78}}},
    };
    for (const auto& caso : casos) {
        const QString sql = QString::fromLatin1(caso.colunas) + onde;
        const TListaLinhas esperado = PeloDataSet(sql, caso.parametros);
        const TListaLinhas lido = LinhasDe(sql, caso.parametros);
        ASSERT_EQ(lido.size(), esperado.size()) << caso.colunas;
        for (std::size_t r = 0; r < lido.size(); ++r) {
            ASSERT_EQ(lido[r].size(), esperado[r].size()) << caso.colunas;
            for (int c = 0; c < lido[r].size(); ++c) {
                EXPECT_EQ(lido[r][c].metaType(), esperado[r][c].metaType()) << caso.colunas << " #" << c;
                EXPECT_EQ(lido[r][c], esperado[r][c]) << caso.colunas << " #" << c;
            }
        }
    }
}

TEST_F(ConsultasDoMotor, FirstRowTextAndStatement) {
    const QString sql = QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = :E");
    const TListaLinhas todas = LinhasDe(sql + QStringLiteral(" order by ITEM_ESTOQUE"), {{"E", 1}});
    ASSERT_GT(todas.size(), 1u);
    EXPECT_EQ(LinhaDe(sql + QStringLiteral(" order by ITEM_ESTOQUE"), {{"E", 1}}), todas.front());
    EXPECT_TRUE(LinhaDe(sql, {{"E", 99}}).isEmpty());
    EXPECT_EQ(TextoDe(sql + QStringLiteral(" order by ITEM_ESTOQUE"), {{"E", 1}}),
              todas.front()[0].toString());
    EXPECT_TRUE(TextoDe(QStringLiteral("select NULL from DUAL"), {}).isNull());

    EXPECT_EQ(::Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set CEST = :V where EMPRESA = :E and "
                                       "ITEM_ESTOQUE = :I"),
                        {{"V", 123}, {"E", 1}, {"I", 13}}),
              1);
    EXPECT_EQ(Linhas(QStringLiteral("select CEST from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13")),
              QStringList{QStringLiteral("123")});
    EXPECT_THROW(LinhasDe(QStringLiteral("select NADA from PEC_ITEM_ESTOQUE"), {}), ESQLError);
}

// One text asked with lists of other names, order or length binds each mark by its own name: the
// last value of a name counts, a mark the list does not name is null, names ignore case.
TEST_F(ConsultasDoMotor, EachListBindsTheMarksByItsOwnNames) {
    const QString sql = QStringLiteral("select :A, :B, :a || '' from DUAL");
    auto linha = [&sql](const TLista& parametros) {
        const QVariantList valores = LinhaDe(sql, parametros);
        QStringList textos;
        for (const QVariant& valor : valores) {
            textos << (valor.isNull() ? QStringLiteral("-") : valor.toString());
        }
        return textos.join(QLatin1Char('|'));
    };
    EXPECT_EQ(linha({{"A", 1}, {"B", 2}}), QStringLiteral("1|2|1"));
    EXPECT_EQ(linha({{"B", 3}, {"A", 4}}), QStringLiteral("4|3|4"));
    EXPECT_EQ(linha({{"B", 5}}), QStringLiteral("-|5|-"));
    EXPECT_EQ(linha({{"a", 6}, {"B", 7}, {"A", 8}}), QStringLiteral("8|7|8"));
    EXPECT_EQ(linha({{"A", 1}, {"B", 2}}), QStringLiteral("1|2|1"));
}

TEST_F(ConsultasDoMotor, AnItemIsFoundByItsPublicCodeWithoutReadingTheWholeRegister) {
    auto plano = banco.Connection().OpenCursor(
        QStringLiteral("explain query plan select PEC.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC where "
                       "PEC.EMPRESA = 1 and PEC.ITEM_ESTOQUE_PUB = 'MER-10452'"));
    QStringList passos;
    while (plano->Next()) {
        passos << plano->Value(3).toString();
    }
    ASSERT_EQ(passos.size(), 1);
    EXPECT_TRUE(passos[0].contains(QStringLiteral("ITEM_ESTOQUE_PUB=?"))) << passos[0].toStdString();
}

TEST_F(ConsultasDoMotor, AnswersAreKeptByTextAndValuesUntilForgotten) {
    TConsultasDaNota consultas;
    const QString sql = QStringLiteral("select TIPO_FONTE from FAT_FONTE where FONTE = :F");
    int lidas = 0;
    dmConexao->SQLConnection->OnTrace = [&lidas, &sql](const QString& texto) { lidas += texto == sql; };
    const QVariantList primeira = consultas.LinhaDe(sql, {{"F", 1}});
    EXPECT_EQ(consultas.LinhaDe(sql, {{"F", 1}}), primeira);
    EXPECT_EQ(lidas, 1);
    // Another value, or the same digits as text, is another question.
    consultas.LinhaDe(sql, {{"F", 2}});
    consultas.LinhaDe(sql, {{"F", QStringLiteral("1")}});
    EXPECT_EQ(lidas, 3);
    // So is the same number of another type, or under another name; the same text held in another
    // string is the same question.
    consultas.LinhaDe(sql, {{"F", 1.0}});
    consultas.LinhaDe(sql, {{"F", qlonglong(1)}});
    consultas.LinhaDe(sql, {{"F", 1}, {"G", 1}});
    EXPECT_EQ(lidas, 6);
    const QString copia = QString::fromLatin1(sql.toLatin1());
    ASSERT_NE(copia.constData(), sql.constData());
    EXPECT_EQ(consultas.LinhaDe(copia, {{"F", 1}}), primeira);
    EXPECT_EQ(consultas.LinhaDe(sql, {{"F", 1.0}}), primeira);
    EXPECT_EQ(lidas, 6);

    int calculos = 0;
    auto calcula = [&calculos] { return QVariantList{++calculos}; };
    EXPECT_EQ(consultas.Resposta("Margem", {1, QStringLiteral("SP")}, calcula), QVariantList{1});
    EXPECT_EQ(consultas.Resposta("Margem", {1, QStringLiteral("SP")}, calcula), QVariantList{1});
    EXPECT_EQ(consultas.Resposta("Margem", {1, QStringLiteral("RJ")}, calcula), QVariantList{2});
    EXPECT_EQ(consultas.Resposta("Margem", {1, QVariant()}, calcula), QVariantList{3});
    EXPECT_EQ(consultas.Resposta("Margem", {1, QStringLiteral("")}, calcula), QVariantList{4});
    // A failure is not kept: the next ask computes again.
    EXPECT_THROW(
        consultas.Resposta("Falha", {}, []() -> QVariantList { throw Exception(QStringLiteral("x")); }),
        Exception);
    EXPECT_EQ(consultas.Resposta("Falha", {}, calcula), QVariantList{5});

    // A null of a type followed by another value is not a number of that type whose bits spell them.
    const QVariant nuloLongo(QMetaType::fromType<qlonglong>());
    ASSERT_TRUE(nuloLongo.isNull());
    EXPECT_EQ(consultas.Resposta("Chave", {nuloLongo, QVariant()}, calcula), QVariantList{6});
    EXPECT_EQ(consultas.Resposta("Chave", {QVariant(qlonglong(0x004E00000000004E))}, calcula),
              QVariantList{7});

    consultas.Esquece();
    consultas.LinhaDe(sql, {{"F", 1}});
    EXPECT_EQ(lidas, 7);
    EXPECT_EQ(consultas.Resposta("Margem", {1, QStringLiteral("SP")}, calcula), QVariantList{8});
    dmConexao->SQLConnection->OnTrace = nullptr;
}

// A question refilled at its place of the code is asked with the values of each asking: a kept
// answer holds the values it was read for, and the last one asked is not taken for another.
TEST_F(ConsultasDoMotor, ARefilledQuestionIsAskedWithEachAskingsValues) {
    TConsultasDaNota consultas;
    const QString sql = QStringLiteral("select :F, :T from DUAL");
    int lidas = 0;
    dmConexao->SQLConnection->OnTrace = [&lidas, &sql](const QString& texto) { lidas += texto == sql; };
    TPergunta pergunta{"F", "T"};
    const struct {
        int f;
        const char* t;
        int lidas;  // reads of the text so far
    } passos[] = {{1, "a", 1}, {1, "a", 1}, {2, "a", 2}, {1, "a", 2}, {1, "b", 3}, {2, "a", 3}, {1, "b", 3}};
    for (const auto& passo : passos) {
        SCOPED_TRACE(passo.f);
        const QString texto = QString::fromLatin1(passo.t);
        const QVariantList linha = consultas.LinhaDe(sql, pergunta.Com(passo.f, texto));
        ASSERT_EQ(linha.size(), 2);
        EXPECT_EQ(linha[0].toInt(), passo.f);
        EXPECT_EQ(linha[1].toString(), texto);
        EXPECT_EQ(lidas, passo.lidas);
    }
    // Each value keeps the type it is given: a number of another type is another question.
    EXPECT_EQ(consultas.LinhaDe(sql, TLista{{"F", 1.0}, {"T", QStringLiteral("a")}}).value(1).toString(),
              QStringLiteral("a"));
    EXPECT_EQ(lidas, 4);
    dmConexao->SQLConnection->OnTrace = nullptr;
}

// A place's question asked again in one invoice with the values it had gets that invoice's rows
// for that text; another text, other values, another invoice or another holder looks again, and
// the next invoice sees what the run wrote.
TEST_F(ConsultasDoMotor, AQuestionAskedAgainGetsItsInvoicesRowsForItsText) {
    Executa("insert into FAT_FONTE (FONTE, TIPO_FONTE) values (81, 'A')");
    Executa("insert into FAT_FONTE (FONTE, TIPO_FONTE) values (82, 'B')");
    const QString tipo = QStringLiteral("select TIPO_FONTE from FAT_FONTE where FONTE = :F");
    const QString fonte = QStringLiteral("select FONTE from FAT_FONTE where FONTE = :F");
    int lidas = 0;
    dmConexao->SQLConnection->OnTrace = [&](const QString& texto) {
        lidas += texto == tipo || texto == fonte;
    };
    const TRespostasDoLote lote;
    TConsultasDaNota nota;
    TConsultasDaNota outra;
    TPergunta pergunta{"F"};
    const auto valor = [&pergunta](TConsultasDaNota& consultas, const QString& sql, int f) {
        return consultas.LinhaDe(sql, pergunta.Com(f)).value(0).toString();
    };
    nota.Esquece();
    outra.Esquece();
    const struct {
        TConsultasDaNota* consultas;
        const QString* sql;
        int f;
        const char* escrita;  // written by the run before the asking, if anything
        bool novaNota;
        const char* esperado;
        int lidas;
    } passos[] = {
        {&nota, &tipo, 81, nullptr, false, "A", 1},
        {&nota, &tipo, 81, nullptr, false, "A", 1},
        {&nota, &fonte, 81, nullptr, false, "81", 2},
        {&nota, &tipo, 82, nullptr, false, "B", 3},
        {&outra, &tipo, 82, nullptr, false, "B", 3},
        {&nota, &tipo, 81, "update FAT_FONTE set TIPO_FONTE = 'C' where FONTE = 81", false, "A", 3},
        {&nota, &tipo, 81, nullptr, true, "C", 4},
        {&nota, &tipo, 81, nullptr, false, "C", 4},
        {&outra, &tipo, 81, nullptr, false, "C", 4},
    };
    for (std::size_t i = 0; i < std::size(passos); ++i) {
        SCOPED_TRACE(i);
        const auto& passo = passos[i];
        if (passo.escrita) {
            dmConexao->SQLConnection->Execute(QString::fromLatin1(passo.escrita));
        }
        if (passo.novaNota) {
            passo.consultas->Esquece();
        }
        EXPECT_EQ(valor(*passo.consultas, *passo.sql, passo.f), QString::fromLatin1(passo.esperado));
        EXPECT_EQ(lidas, passo.lidas);
    }
    dmConexao->SQLConnection->OnTrace = nullptr;
}

// During a batch run an answer serves every invoice of the run, and is read again once the run
// itself writes a table its query reads: a CFOP reference written in the run is seen by the next
// invoice; a write elsewhere keeps the answer.
TEST_F(ConsultasDoMotor, TheRunsAnswersFollowWhatTheRunWrites) {
    const QString sql = QStringLiteral(
        "select PCT_MARGEM_LUCRO_CFOP from FAT_REF_CODIGO_FISCAL where EMPRESA = 1 and REVENDA = 1 "
        "and CATEGORIA = :C and CODIGO_TRIBUTACAO_ORI = 0 and TIPO_TRANSACAO = 'E01' and UF = 'SP'");
    int lidas = 0;
    dmConexao->SQLConnection->OnTrace = [&lidas, &sql](const QString& texto) { lidas += texto == sql; };
    const TRespostasDoLote lote;
    const auto NaNota = [&sql] {
        TConsultasDaNota nota;
        return nota.LinhaDe(sql, {{"C", 1}});
    };
    EXPECT_EQ(NaNota(), QVariantList());
    EXPECT_EQ(NaNota(), QVariantList());
    EXPECT_EQ(lidas, 1);

    TSQLConnection& daExecucao = *dmConexao->SQLConnection;
    daExecucao.Execute(QStringLiteral("insert into FAT_FONTE (FONTE, TIPO_FONTE) values (91, 'X')"));
    EXPECT_EQ(NaNota(), QVariantList());
    EXPECT_EQ(lidas, 1);

    daExecucao.Execute(QStringLiteral(
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
        "TIPO_TRANSACAO, UF, PCT_MARGEM_LUCRO_CFOP) values (1, 1, 1, 0, 'E01', 'SP', 12.5)"));
    EXPECT_EQ(NaNota(), QVariantList{12.5});
    EXPECT_EQ(lidas, 2);
    EXPECT_EQ(LinhasDoLote(sql, {{"C", 1}}), TListaLinhas{QVariantList{12.5}});
    EXPECT_EQ(lidas, 2);
    dmConexao->SQLConnection->OnTrace = nullptr;
}

// During a run a worked-out answer serves the run's next invoices and is worked out again once the
// run writes a table its reads name; one invoice keeps the answer it had, as it keeps a query's rows.
// A server cannot tell what was written: there the answer is worked out once per invoice.
TEST_F(ConsultasDoMotor, TheRunsWorkedOutAnswersFollowWhatTheRunWrites) {
    const QString leituras = QStringLiteral("select 1 from FAT_REF_CODIGO_FISCAL, FAT_CLIENTE");
    const QString sql = QStringLiteral("select CATEGORIA from FAT_CLIENTE where CLIENTE = :C");
    int lidas = 0;
    dmConexao->SQLConnection->OnTrace = [&lidas, &sql](const QString& texto) { lidas += texto == sql; };
    const TRespostasDoLote lote;
    TConsultasDaNota nota;
    int calculos = 0;
    const auto calcula = [&calculos] { return QVariantList{++calculos}; };
    const bool servidor = TTestDatabase::OnFirebird();
    const struct {
        const char* escrita;  // written by the run before the asking, if anything
        bool novaNota;
        int calculo;  // the answer: the number of the work that gave it
        int leituras;  // reads of the query so far
    } passos[] = {
        {nullptr, true, 1, 1},
        {nullptr, false, 1, 1},
        {nullptr, true, servidor ? 2 : 1, servidor ? 2 : 1},
        {"insert into FAT_FONTE (FONTE, TIPO_FONTE) values (92, 'X')", true, servidor ? 3 : 1, servidor ? 3 : 1},
        // Written mid-invoice: the invoice keeps what it had, the next one sees it.
        {"update FAT_CLIENTE set CATEGORIA = 2 where CLIENTE = 505", false, servidor ? 3 : 1, servidor ? 3 : 1},
        {nullptr, true, servidor ? 4 : 2, servidor ? 4 : 2},
        {"insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, TIPO_TRANSACAO, "
         "UF) values (1, 1, 7, 0, 'E01', 'SP')",
         true, servidor ? 5 : 3, servidor ? 5 : 2},
    };
    QVariant categoria;
    for (const auto& passo : passos) {
        if (passo.escrita) {
            dmConexao->SQLConnection->Execute(QString::fromLatin1(passo.escrita));
        }
        if (passo.novaNota) {
            nota.Esquece();
            categoria = nota.LinhaDe(sql, {{"C", 505}}).value(0);
        }
        SCOPED_TRACE(passo.calculo);
        EXPECT_EQ(nota.Resposta("Margem", {1, QStringLiteral("SP")}, leituras, calcula),
                  QVariantList{passo.calculo});
        EXPECT_EQ(nota.LinhaDe(sql, {{"C", 505}}).value(0), categoria);
        EXPECT_EQ(lidas, passo.leituras);
    }
    EXPECT_EQ(categoria, QVariant(2));
    // Other values are another answer; a failure is not kept.
    const int feitos = calculos;
    EXPECT_EQ(nota.Resposta("Margem", {1, QStringLiteral("RJ")}, leituras, calcula), QVariantList{feitos + 1});
    EXPECT_THROW(nota.Resposta("Falha", {}, leituras, []() -> QVariantList { throw Exception(QStringLiteral("x")); }),
                 Exception);
    EXPECT_EQ(nota.Resposta("Falha", {}, leituras, calcula), QVariantList{feitos + 2});
    dmConexao->SQLConnection->OnTrace = nullptr;
}

}  // namespace

namespace {

// The values of a worked-out answer are told apart as bound values are, however the asking code
// holds them: the same number or text is the same question; another type, a null, or other bits
// are another.
TEST(RespostasCalculadas, ValuesAreToldApartByTypeNullAndContent) {
    const QVariant nuloTexto(QMetaType::fromType<QString>());
    const QVariant nuloLongo(QMetaType::fromType<qlonglong>());
    const struct {
        TValorDeChave guardado;
        TValorDeChave perguntado;
        bool mesmo;
    } casos[] = {
        {1, QVariant(1), true},
        {1, qint64(1), false},
        {1, 1.0, false},
        {qint64(-1), QVariant(qlonglong(-1)), true},
        {2.5, QVariant(2.5), true},
        {0.0, -0.0, false},
        {QStringLiteral("SP"), QVariant(QStringLiteral("SP")), true},
        {QStringLiteral("SP"), QStringLiteral("RJ"), false},
        {QString(), QStringLiteral(""), true},
        {QStringLiteral(""), QVariant(), false},
        {QVariant(), QVariant(), true},
        {nuloTexto, QString(), false},
        {nuloLongo, QVariant(qlonglong('N')), false},
        {nuloLongo, QVariant(QMetaType::fromType<qlonglong>()), true},
        {QVariant(QDate(2026, 1, 2)), QVariant(QDate(2026, 1, 2)), true},
        {QVariant(QDate(2026, 1, 2)), QVariant(QDate(2026, 1, 3)), false},
        {QVariant(true), QVariant(1), false},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        TRespostasCalculadas respostas;
        respostas.Guarda("Chave", {casos[i].guardado, 7}, {1});
        const TRespostasCalculadas::TCalculada* achada = respostas.Procura("Chave", {casos[i].perguntado, 7});
        ASSERT_EQ(achada != nullptr, casos[i].mesmo);
        if (achada) {
            EXPECT_EQ(achada->Resposta, QVariantList{1});
        }
        EXPECT_EQ(respostas.Procura("Outra", {casos[i].perguntado, 7}), nullptr);
        EXPECT_EQ(respostas.Procura("Chave", {casos[i].perguntado}), nullptr);
    }
}

}  // namespace
