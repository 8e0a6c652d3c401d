/*
 * Drives the password change of the session module against a demo database, after a login as the
 * demo user. A test adjusts the rules held in prepara or the rows of GER_USUARIO and
 * GER_USUARIO_HISTORICO, calls Troca, then checks the answer and reads the tables back. Troca
 * copies the rules into the request, so a change to prepara counts from the next call on. The last
 * test leaves Troca aside and counts wrong passwords through GravaSenhaErrada.
 */
#include "SessaoDemo.h"
#include "modules/general/session/udmGeralServicos.h"
#include "modules/general/session/udmSenhaFrm.h"

class SenhaTest : public SessaoDemo {
protected:
    void SetUp() override {
        SessaoDemo::SetUp();
        ASSERT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
        // A failed ASSERT_TRUE above leaves SetUp, and googletest then skips the test body, so
        // Troca is not reached with an empty prepara.
        prepara = modulo.PreparaSenha();
    }
    std::unique_ptr<TTrocaSenhaResposta> Troca(const QString& atual, const QString& nova) {
        TTrocaSenha pedido;
        pedido.ForcaSenha = prepara->ForcaSenha;
        pedido.NroSenhas = prepara->NroSenhas;
        pedido.UsaControleSenhas = prepara->UsaControleSenhas;
        pedido.SenhaAtual = atual;
        pedido.SenhaNova = nova;
        return modulo.TrocaSenha(pedido);
    }
    TdmSenhaFrm modulo;
    std::unique_ptr<TPreparaSenhaResposta> prepara;
};

TEST_F(SenhaTest, ChangeStoresTheNewPasswordAndOneHistoryRow) {
    // The flag starts as S so that the N expected at the end has to come from the change. The
    // current password goes in as lower case and is accepted, while the new one must be stored
    // exactly as typed.
    Executa("update GER_USUARIO set ALTERA_SENHA_PRIMEIRO_ACESSO = 'S'");
    auto resposta = Troca(QStringLiteral("quelta2026"), QStringLiteral("Nova#Senha9"));
    EXPECT_TRUE(resposta->Ok);
    EXPECT_EQ(resposta->MensagemErro, QStringLiteral("Senha alterada com sucesso."));
    EXPECT_EQ(DeCript(Valor("select SENHA from GER_USUARIO where USUARIO = 1")),
              QStringLiteral("Nova#Senha9"));
    EXPECT_EQ(Valor("select count(*) from GER_USUARIO_HISTORICO where USUARIO = 1"), QStringLiteral("1"));
    EXPECT_EQ(Valor("select ALTERA_SENHA_PRIMEIRO_ACESSO from GER_USUARIO where USUARIO = 1"),
              QStringLiteral("N"));
}

TEST_F(SenhaTest, RuleViolationsAskForAnotherTry) {
    struct Caso {
        double forca;
        const char* atual;
        const char* nova;
        const char* texto;
    };
    // Strength 1 turns down eight lower-case letters and asks for Média; strength 2 turns down
    // seven letters and a digit and asks for Forte.
    const Caso casos[] = {
        {0, "ERRADA", "Outra#Senha1", "Senha atual não é válida."},
        {0, "QUELTA2026", "   ", "Senha não pode estar em branco."},
        {1, "QUELTA2026", "abcdefgh",
         "Nível mínimo de segurança da senha exigido deve ser igual ou superior a [Média]"},
        {2, "QUELTA2026", "abcdefg1",
         "Nível mínimo de segurança da senha exigido deve ser igual ou superior a [Forte]"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        prepara->ForcaSenha = caso.forca;
        auto resposta = Troca(QString::fromUtf8(caso.atual), QString::fromUtf8(caso.nova));
        EXPECT_FALSE(resposta->Ok);
        EXPECT_EQ(resposta->Acao, arRetry);
        EXPECT_EQ(resposta->MensagemErro, QString::fromUtf8(caso.texto));
    }
    EXPECT_EQ(Valor("select count(*) from GER_USUARIO_HISTORICO"), QStringLiteral("0"));
}

TEST_F(SenhaTest, HistoryRefusesTheLastThreePasswordsButNotTheFourth) {
    const QStringList senhas = {QStringLiteral("Primeira#1"), QStringLiteral("Segunda#22"),
                                QStringLiteral("Terceira#3"), QStringLiteral("Quarta#444")};
    int dia = 1;
    // The rows are dated 01 to 04 January, so the last three are Quarta, Terceira and Segunda, and
    // Primeira is the fourth.
    for (const QString& senha : senhas) {
        Executa(QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (1, "
                               "TO_DATE('%1/01/2026', 'DD/MM/YYYY'), '%2')")
                    .arg(dia++, 2, 10, QLatin1Char('0'))
                    .arg(Cript(senha)));
    }
    // The refused try has to come first. Had the change to Primeira gone in before it, the last
    // three would be Primeira, Quarta and Terceira, and Segunda would be free again.
    auto repetida = Troca(QStringLiteral("QUELTA2026"), QStringLiteral("Segunda#22"));
    EXPECT_EQ(repetida->MensagemErro,
              QStringLiteral("A nova senha não pode ser igual a uma das últimas [3] senhas já utilizadas."));
    EXPECT_TRUE(Troca(QStringLiteral("QUELTA2026"), QStringLiteral("Primeira#1"))->Ok);
}

TEST_F(SenhaTest, ChangesWithinOneSecondAllSucceedAndTheLastOneCountsAsNewest) {
    prepara->UsaControleSenhas = QStringLiteral("S");
    // With a window of one, the order of rows written in the same second decides the result: if
    // Primeira were still taken for the newest after the second change, the third would be
    // refused.
    prepara->NroSenhas = 1;
    EXPECT_TRUE(Troca(QStringLiteral("QUELTA2026"), QStringLiteral("Primeira#1"))->Ok);
    EXPECT_TRUE(Troca(QStringLiteral("Primeira#1"), QStringLiteral("Segunda#22"))->Ok);
    // Only the newest password is barred: the one before it may come back at once.
    EXPECT_TRUE(Troca(QStringLiteral("Segunda#22"), QStringLiteral("Primeira#1"))->Ok);
    EXPECT_EQ(Valor("select count(*) from GER_USUARIO_HISTORICO where USUARIO = 1"), QStringLiteral("3"));
    EXPECT_EQ(DeCript(Valor("select SENHA from GER_USUARIO where USUARIO = 1")),
              QStringLiteral("Primeira#1"));
}

TEST_F(SenhaTest, ChangeThatCannotBeWrittenWholeChangesNothing) {
    // Each trigger makes one of the three writes of a change fail: the history row, the password
    // or the first-access flag. Whichever one fails, all three must keep their old state.
    const char* gatilhos[] = {
        "create trigger FALHA before insert on GER_USUARIO_HISTORICO begin select raise(abort, 'disco "
        "cheio'); end",
        "create trigger FALHA before update of SENHA on GER_USUARIO begin select raise(abort, 'disco "
        "cheio'); "
        "end",
        "create trigger FALHA before update of ALTERA_SENHA_PRIMEIRO_ACESSO on GER_USUARIO begin select "
        "raise(abort, 'disco cheio'); end",
    };
    Executa("update GER_USUARIO set ALTERA_SENHA_PRIMEIRO_ACESSO = 'S'");
    const QString senhaGravada = Valor("select SENHA from GER_USUARIO where USUARIO = 1");
    for (const char* gatilho : gatilhos) {
        SCOPED_TRACE(gatilho);
        Executa(QString::fromUtf8(gatilho));
        auto resposta = Troca(QStringLiteral("QUELTA2026"), QStringLiteral("Nova#Senha9"));
        EXPECT_FALSE(resposta->Ok);
        EXPECT_TRUE(resposta->MensagemErro.isEmpty());
        EXPECT_EQ(Valor("select SENHA from GER_USUARIO where USUARIO = 1"), senhaGravada);
        EXPECT_EQ(Valor("select ALTERA_SENHA_PRIMEIRO_ACESSO from GER_USUARIO where USUARIO = 1"),
                  QStringLiteral("S"));
        EXPECT_EQ(Valor("select count(*) from GER_USUARIO_HISTORICO"), QStringLiteral("0"));
        // The triggers share one name, so the next one cannot be created while this one exists.
        Executa("drop trigger FALHA");
    }
    // Once the database takes writes again the same change goes through.
    EXPECT_TRUE(Troca(QStringLiteral("QUELTA2026"), QStringLiteral("Nova#Senha9"))->Ok);
}

TEST_F(SenhaTest, WrongPasswordCountBlocksAtTheLimit) {
    // With a limit of 3 the first wrong password leaves 2 tries, the second still returns true,
    // and the third returns false and blocks the user.
    EXPECT_TRUE(GravaSenhaErrada(1, 3, QStringLiteral("S")));
    EXPECT_TRUE(dialogos.Last().Message.Text.endsWith(
        QStringLiteral("Usuário ainda possui [2] tentativas antes do bloqueio do sistema.")));
    EXPECT_TRUE(GravaSenhaErrada(1, 3, QStringLiteral("S")));
    EXPECT_FALSE(GravaSenhaErrada(1, 3, QStringLiteral("S")));
    EXPECT_EQ(Valor("select BLOQUEADO from GER_USUARIO where USUARIO = 1"), QStringLiteral("S"));
}
