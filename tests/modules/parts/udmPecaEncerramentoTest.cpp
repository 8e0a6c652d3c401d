// The month-end closing of the demo branch through a scripted callback: history, next month's opening
// stock recounted from the month's posted lines, demand counters, the processing date, the SMS
// statistics mail on a loopback SMTP server; a refused second closing, a cancellation by the reply and
// failing statements, each leaving the database as it was.
#include <nlohmann/json.hpp>

#include "LoopbackSmtpServer.h"
#include "PecasNoBanco.h"
#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Records every message and answers true, except false to the message that starts with Recusa.
class TRespostas : public TJSONCallback {
public:
    nlohmann::json Execute(const nlohmann::json& Arg) override {
        const QString texto = QString::fromStdString(Arg.get<std::string>());
        Mensagens << texto;
        return Recusa.isEmpty() || !texto.startsWith(Recusa);
    }
    QStringList Mensagens;
    QString Recusa;
};

QString CorpoTexto(const QByteArray& dados) {
    const qsizetype inicio = dados.indexOf("\r\n\r\n");
    QByteArray base64;
    for (const QByteArray& linha : dados.mid(inicio + 4).split('\n')) {
        base64 += linha.trimmed();
    }
    return QString::fromUtf8(QByteArray::fromBase64(base64));
}

class Encerramento : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        Aplicacao->PastaExecutavel = banco.Folder();
        DefineDiretorioChave(banco.Folder());
        CriaPeca();
        Executa(QStringLiteral("update GER_REVENDA set DTA_PROCESSAMENTO = to_date('10/03/2026', 'DD/MM/YYYY'), "
                               "EH_ENCERRAMES_CONVERSAO = 'N' where EMPRESA = 1 and REVENDA = 1"));
        Executa(QStringLiteral("insert into MBB_PARAMETRO (EMPRESA, REVENDA, CONTADOR_ARQUIVO_VEGA) values (1, 1, 7)"));
        Executa(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 4, DEMANDA_OFICINA = 1, QTD_CONTABIL = 99 "
                               "where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 13"));
        // March opens with 10 units of item 13; a purchase of 5 comes in on the 12th.
        Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, "
                               "QTD_CONTABIL, VAL_ESTOQUE) values (1, 1, 13, 2026, 3, 10, 187.4)"));
        Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, "
                               "SIMPLES_REMESSA_FCA) values (1, 1, 91102, 'N')"));
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (1, 1, 92001, '7', 'P21', 0, "
                               "'F', to_date('12/03/2026', 'DD/MM/YYYY'))"));
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                               "CODFISCAL_OPERACAO) values (1, 1, 92001, '7', 'P21', 0, 1, 13, 5, 100, 91102)"));
    }
    void ContaSMS(quint16 porta) {
        Executa(QStringLiteral("update GER_EMPRESA set CODIGO_QOR = 'Q-0417' where EMPRESA = 1"));
        Executa(QStringLiteral("delete from CAC_PARAMETRO where EMPRESA = 1 and REVENDA = 1"));
        Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, SERVIDOR_EMAIL_SMS, PORTA_EMAIL_SMS, "
                               "USUARIO_EMAIL_SMS, SENHA_EMAIL_SMS, EMAIL_SMS) values (1, 1, '127.0.0.1', %1, 'sms', "
                               "'%2', 'sms@revenda.test')")
                    .arg(porta)
                    .arg(Cript(QStringLiteral("segredo"))));
        Executa(QStringLiteral("insert into CAC_STATUS_SMS (COD_STATUS_SMS, DESCRICAO_SIMPLIFICADA) values ('2', "
                               "'Entregue')"));
    }
    QString Encerra() { return peca->dmPecaServer->EncerraMes(QStringLiteral("1.1"), &respostas); }

    TRespostas respostas;
};

TEST_F(Encerramento, ClosesTheMonthRecountsAndMovesTheProcessingDate) {
    SmtpServerOptions opcoes;
    opcoes.RequireAuth = true;
    opcoes.Password = QStringLiteral("segredo");
    LoopbackSmtpServer smtp(opcoes);
    ContaSMS(smtp.Port());
    const QString itens = Linhas(QStringLiteral("select count(*) from PEC_ITEM_REVENDA PIR join PEC_ITEM_ESTOQUE PIE on "
                                                "PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE where "
                                                "PIR.EMPRESA = 1 and PIR.REVENDA = 1"))
                              .value(0);

    EXPECT_EQ(Encerra(), QStringLiteral("1.1 "));

    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from PEC_DEMANDA_HISTORICA where ANO = 2026 and MES = 3")),
              QStringList({itens}));
    // The next month's classification weighs the month just closed: its daily demand is written back.
    EXPECT_EQ(
        Linhas(QStringLiteral(
            "select DEMANDABALCAO, DEMANDAOFICINA, case when TAXA_ESGOTAMENTO > 0 then 1 else 0 end from "
            "PEC_DEMANDA_HISTORICA where ITEM_ESTOQUE = 13 and ANO = 2026 and MES = 3")),
        QStringList({"4|1|1"}));
    // Next month opens from March's opening plus the purchase; the branch row says the same.
    EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = 13 "
                                    "and ANO = 2026 and MES = 4")),
              QStringList({"15|287.4"}));
    EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE, DEMANDA_BALCAO, DEMANDA_OFICINA from "
                                    "PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 13")),
              QStringList({"15|287.4|0|0"}));
    EXPECT_EQ(Linhas(QStringLiteral("select to_char(DTA_PROCESSAMENTO, 'DD/MM/YYYY'), EH_ENCERRAMES_CONVERSAO from "
                                    "GER_REVENDA where EMPRESA = 1 and REVENDA = 1")),
              QStringList({"30/04/2026|N"}));
    EXPECT_EQ(Aplicacao->DataProcessamento, EncodeDate(2026, 4, 30));
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR_ARQUIVO_VEGA from MBB_PARAMETRO")), QStringList({"1"}));
    EXPECT_TRUE(respostas.Mensagens.contains(QStringLiteral("lblInfo.Caption#$#Encerramento Executado!  ")));
    EXPECT_EQ(respostas.Mensagens.value(0), QStringLiteral("lblInfo.Caption#$#Encerrando Período.Aguarde... Emp/Rev: 1.1"));

    const std::vector<SmtpSession> sessoes = smtp.Sessions(1);
    ASSERT_EQ(sessoes.size(), 1u);
    EXPECT_EQ(sessoes[0].AuthPassword, QStringLiteral("segredo"));
    EXPECT_EQ(sessoes[0].Recipients, QStringList({"<sms@revenda.test>"}));
    const QString corpo = CorpoTexto(sessoes[0].Data);
    EXPECT_TRUE(corpo.contains(QStringLiteral("Empresa/Revenda: 1.1\r\n"))) << corpo.toStdString();
    EXPECT_TRUE(corpo.contains(QStringLiteral("- Nome: ") + TTestDatabase::Kind())) << corpo.toStdString();

    // The same month again is refused and changes nothing.
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
    const QStringList antes = Banco();
    respostas.Mensagens.clear();
    EXPECT_EQ(Encerra(), QString());
    EXPECT_EQ(Banco(), antes);
    EXPECT_TRUE(respostas.Mensagens.contains(
        QStringLiteral("mtError#$#[Erro 2053] Emp/Rev/Mes/Ano [1.1 ] [3] [2026] já possui registros na demanda "
                       "histórica.#$#Encerramento Cancelado!")))
        << respostas.Mensagens.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Encerramento Cancelado!  "));
    EXPECT_EQ(Aplicacao->DataProcessamento, EncodeDate(2026, 3, 10));
}

// A month the branch holds book stock for but has no opening row of at all is refused naming the
// month instead of wiping the stock; an item without its own opening row still starts from zero.
TEST_F(Encerramento, AMonthWithoutAnyOpeningRowIsRefusedInsteadOfWipingTheStock) {
    Executa(QStringLiteral("delete from PEC_ESTOQUEINICIAL where ANO = 2026 and MES = 3"));
    const QStringList antes = Banco();
    EXPECT_EQ(Encerra(), QString());
    EXPECT_EQ(Banco(), antes);
    EXPECT_TRUE(respostas.Mensagens.contains(QStringLiteral(
        "mtError#$#[Erro 2054] Emp/Rev [1.1 ] não possui estoque inicial do mês 03/2026 e possui "
        "estoque contábil: o encerramento zeraria o estoque. Verifique o encerramento do mês "
        "anterior.#$#Encerramento Cancelado!")))
        << respostas.Mensagens.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Encerramento Cancelado!  "));
    EXPECT_EQ(Aplicacao->DataProcessamento, EncodeDate(2026, 3, 10));

    Executa(QStringLiteral(
        "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
        "VAL_ESTOQUE) values (1, 1, 13, 2026, 3, 10, 187.4)"));
    ASSERT_GT(Linhas(QStringLiteral(
                         "select QTD_CONTABIL from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and "
                         "ITEM_ESTOQUE = 14"))
                  .value(0)
                  .toDouble(),
              0);
    EXPECT_EQ(Encerra(), QStringLiteral("1.1 "));
    EXPECT_EQ(
        Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = 1 and "
                              "REVENDA = 1 and ITEM_ESTOQUE = 14")),
        QStringList{QStringLiteral("0|0")});
}

TEST_F(Encerramento, AFalseReplyCancelsTheBranchAndLeavesEverythingAsItWas) {
    respostas.Recusa = QStringLiteral("pgbClassifica#$#1");
    const QStringList antes = Banco();
    EXPECT_EQ(Encerra(), QString());
    EXPECT_EQ(Banco(), antes);
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Encerramento Cancelado!  "));
    EXPECT_EQ(Aplicacao->DataProcessamento, EncodeDate(2026, 3, 10));
}

TEST_F(Encerramento, AnEmptyListOrBranchZeroClosesNothing) {
    const QStringList antes = Banco();
    for (const char* lista : {"", "0.1\n1.0"}) {
        EXPECT_EQ(peca->dmPecaServer->EncerraMes(QString::fromLatin1(lista), &respostas), QString());
    }
    EXPECT_EQ(Banco(), antes);
    EXPECT_TRUE(respostas.Mensagens.isEmpty());
}

// A final statement that fails rolls the branch back: not reported closed, the processing date back.
TEST_F(Encerramento, AFailingFinalStatementRollsTheBranchBack) {
    Executa(QStringLiteral("drop table MBB_PARAMETRO"));
    const QStringList antes = Banco();
    EXPECT_EQ(Encerra(), QString());
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(respostas.Mensagens.contains(QStringLiteral("lblInfo.Caption#$#Encerramento Executado!  ")));
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Encerramento Cancelado!  "));
    EXPECT_EQ(Aplicacao->DataProcessamento, EncodeDate(2026, 3, 10));
}

// Any other failing statement rolls the branch back before the error reaches the caller.
TEST_F(Encerramento, AnyOtherFailureRollsBackBeforeItIsRaised) {
    Executa(QStringLiteral("drop table PEC_ITEM_ARMAZEM"));
    const QStringList antes = Banco();
    EXPECT_ANY_THROW(Encerra());
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
    EXPECT_EQ(Banco(), antes);
    EXPECT_EQ(Aplicacao->DataProcessamento, EncodeDate(2026, 3, 10));
}

TEST_F(Encerramento, RecountFloorsAndSkipsWhatDoesNotMoveStock) {
    struct TCaso {
        const char* ajuste;
        const char* saldo;
    };
    const TCaso casos[] = {
        // 10 units and a purchase of 5 at 100.
        {"", "15|287.4"},
        // A cancelled invoice does not count.
        {"update FAT_MOVIMENTO_CAPA set STATUS = 'C' where NUMERO_NOTA_FISCAL = 92001", "10|187.4"},
        // A transaction the branch keeps out of its movements does not count.
        {"update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = 'X1  P21' where EMPRESA = 1 and REVENDA = 1",
         "10|187.4"},
        // A remittance fiscal operation does not count.
        {"update FAT_CODFISCAL_OPERACAO set SIMPLES_REMESSA_FCA = 'S' where CODFISCAL_OPERACAO = 91102", "10|187.4"},
        // An automaker order of type 480 counts only without stock.
        {"update FAT_MOVIMENTO_ITEM set TIPO_PEDIDO_RENAULT = 480 where NUMERO_NOTA_FISCAL = 92001", "10|187.4"},
        {"update FAT_MOVIMENTO_ITEM set TIPO_PEDIDO_RENAULT = 480, SEM_ESTOQUE = 'S' where NUMERO_NOTA_FISCAL = 92001",
         "15|287.4"},
        // 0.004 units left: nothing; units without value: 0.01 a unit.
        {"update PEC_ESTOQUEINICIAL set QTD_CONTABIL = -4.996 where ITEM_ESTOQUE = 13 and MES = 3", "0|0"},
        {"update PEC_ESTOQUEINICIAL set VAL_ESTOQUE = -99.995 where ITEM_ESTOQUE = 13 and MES = 3", "15|0.15"},
    };
    for (const TCaso& caso : casos) {
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
        Executa(QStringLiteral("delete from PEC_DEMANDA_HISTORICA"));
        Executa(QStringLiteral("delete from PEC_ESTOQUEINICIAL where MES = 4"));
        Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = null"));
        Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F' where NUMERO_NOTA_FISCAL = 92001"));
        Executa(QStringLiteral("update FAT_CODFISCAL_OPERACAO set SIMPLES_REMESSA_FCA = 'N'"));
        Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set TIPO_PEDIDO_RENAULT = null, SEM_ESTOQUE = null"));
        Executa(QStringLiteral("update PEC_ESTOQUEINICIAL set QTD_CONTABIL = 10, VAL_ESTOQUE = 187.4 where MES = 3"));
        if (*caso.ajuste) {
            Executa(QString::fromLatin1(caso.ajuste));
        }
        ASSERT_EQ(Encerra(), QStringLiteral("1.1 ")) << caso.ajuste;
        EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = "
                                        "13 and ANO = 2026 and MES = 4")),
                  QStringList({QString::fromLatin1(caso.saldo)}))
            << caso.ajuste;
    }
}

// The customers of the branch being closed are classified inside its closing; its parts once it is kept,
// for the month that follows.
TEST_F(Encerramento, ClassifiesTheClosedBranchsCustomersAndThenItsParts) {
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI, DTA_ULTIMA_CLASSIFICACAO) values (990601, "
                           "'Especial', '1', TO_DATE('01/03/2026', 'DD/MM/YYYY'))"));
    // The session stands on another branch.
    Aplicacao->Revenda = 2;
    EXPECT_EQ(Encerra(), QStringLiteral("1.1 "));
    EXPECT_EQ(Linhas(QStringLiteral("select to_char(DTA_ULTIMA_CLASSIFICACAO, 'DD/MM/YYYY') from FAT_CLIENTE where "
                                    "CLIENTE = 990601")),
              QStringList({"30/04/2026"}));
    const qsizetype clientes = respostas.Mensagens.indexOf(
        QStringLiteral("lblInfo.Caption#$#3a. parte do encerramento Executado! 1.1 "));
    const qsizetype encerrado = respostas.Mensagens.indexOf(QStringLiteral("lblInfo.Caption#$#Encerramento Executado!  "));
    const qsizetype itens =
        respostas.Mensagens.indexOf(QStringLiteral("lblInfo.Caption#$#Classificando Itens. Aguarde...Emp/Rev: 1.1"));
    ASSERT_GE(clientes, 0) << respostas.Mensagens.join(QLatin1Char(10)).toStdString();
    EXPECT_LT(clientes, encerrado);
    EXPECT_LT(encerrado, itens);
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Classificação Executada!"));
}

// The demo as a new user finds it, parts closed up to last month: closing this month keeps the branch's
// book stock, which its opening rows carry over.
class EncerramentoDemo : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        Aplicacao->PastaExecutavel = banco.Folder();
        DefineDiretorioChave(banco.Folder());
        CriaPeca();
        Aplicacao->DataProcessamento = Date();
        Executa(
            QStringLiteral("update GER_REVENDA set DTA_PROCESSAMENTO = current_date where EMPRESA = 1 and "
                           "REVENDA = 1"));
    }
    TRespostas respostas;
};

TEST_F(EncerramentoDemo, ClosingTheDemosMonthKeepsItsStock) {
    const QString estoque = QStringLiteral(
        "select sum(QTD_CONTABIL), sum(VAL_ESTOQUE) from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1");
    const QStringList antes = Linhas(estoque);
    ASSERT_GT(antes.value(0).section(QLatin1Char('|'), 0, 0).toDouble(), 0);
    EXPECT_EQ(peca->dmPecaServer->EncerraMes(QStringLiteral("1.1"), &respostas), QStringLiteral("1.1 "))
        << respostas.Mensagens.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(Linhas(estoque), antes);
}

}  // namespace
