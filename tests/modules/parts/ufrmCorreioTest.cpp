// The internal mail: the lists of each page, the states a message goes through and the sending.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "PecasNoBanco.h"
#include "modules/parts/mail/uCorreio.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/mail/ufrmCorreio.h"
#include "modules/parts/mail/ufrmNovaMensagem.h"
#include "modules/parts/mail/ufrmOpcoesCorreio.h"
#include "modules/parts/mail/ufrmSelUsuario.h"
#include "support/GatilhoDeTeste.h"
#include "support/ScriptedDialogs.h"

namespace {

// User 7 (the session's) and the demo users 1 "DEMO" and 41 "BALCAO"; processing date 10/03/2026.
class CorreioInterno : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        // The tests send and receive as user 7, so that user needs a row of its own before the
        // windows look up names and logins.
        Executa(
            "insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO) values (7, 'SETE', 'Usuario Sete', 'S')");
        geralBD = std::make_unique<TdmGeralBD>();
        geralBD->PreparaCampos();
    }
    void TearDown() override {
        // This undoes SetUp in reverse order: the data module goes before the base fixture takes
        // down what it was built on.
        geralBD.reset();
        PecasNoBanco::TearDown();
    }
    void Mensagem(const char* data, int origem, int destino, const char* assunto, const char* situacao,
                  const char* situacaoOrigem = nullptr) {
        // QString::arg replaces every %4, so the subject also ends the message text: "Pedido"
        // gives the body "Texto de Pedido". The last three values go in with one call, so a
        // percent sign in the subject is not taken for a further marker. A null situacaoOrigem is
        // stored as SQL null.
        Executa(QStringLiteral(
                    "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                    "MENSAGEM, SITUACAO, SITUACAO_ORIGEM) values (TO_DATE('%1', 'DD/MM/YYYY HH24:MI'), "
                    "%2, %3, '%4', 'Texto de %4', '%5', %6)")
                    .arg(QLatin1String(data))
                    .arg(origem)
                    .arg(destino)
                    .arg(QLatin1String(assunto), QLatin1String(situacao),
                         situacaoOrigem ? QStringLiteral("'%1'").arg(QLatin1String(situacaoOrigem))
                                        : QStringLiteral("null")));
    }
    static QStringList Assuntos(QTableWidget& lista) {
        QStringList assuntos;
        for (int i = 0; i < lista.rowCount(); ++i) {
            // Column 0 tells whether the message was read, as S or N, and column 2 is the subject,
            // so one string such as "S|Lida" checks both.
            assuntos << lista.item(i, 0)->text() + QLatin1Char('|') + lista.item(i, 2)->text();
        }
        return assuntos;
    }
    std::unique_ptr<TdmGeralBD> geralBD;
};

TEST_F(CorreioInterno, PagesListTheirStatesWithinThirtyDays) {
    Mensagem("08/02/2026 10:00", 1, 7, "Antiga demais", "N");  // 30 days before, at 10:00: listed
    // One minute before 08/02 begins, this is the latest time that falls outside. Together with
    // the row above it shows that the limit is a whole day and not an hour.
    Mensagem("07/02/2026 23:59", 1, 7, "Fora do prazo", "N");
    // From here each row stands for one state: N is new, L read, E in the trash and D deleted for
    // good. The last argument is the sender's own state, which is kept apart from the recipient's.
    Mensagem("09/03/2026 09:00", 41, 7, "Nova", "N");
    Mensagem("09/03/2026 08:00", 41, 7, "Lida", "L");
    Mensagem("09/03/2026 07:00", 41, 7, "Na lixeira", "E");
    Mensagem("09/03/2026 06:00", 41, 7, "Apagada", "D");
    Mensagem("09/03/2026 05:00", 7, 1, "Enviada e lida", "L");
    Mensagem("09/03/2026 04:00", 7, 41, "Enviada e removida", "N", "E");
    Mensagem("09/03/2026 03:00", 7, 41, "Apagada pelo destino", "D");

    TfrmCorreio correio;
    correio.show();
    EXPECT_EQ(Assuntos(*correio.grdEntrada), (QStringList{"N|Antiga demais", "S|Lida", "N|Nova"}));
    correio.pgcCorreio->setCurrentIndex(1);
    // The sender still sees a message that its recipient deleted, but not the one the sender
    // removed, whose own state is E. Both of the recipient's states L and D show as read.
    EXPECT_EQ(Assuntos(*correio.grdEnviados), (QStringList{"S|Apagada pelo destino", "S|Enviada e lida"}));
    EXPECT_FALSE(correio.btnResponder->isEnabled());
    correio.pgcCorreio->setCurrentIndex(2);
    EXPECT_EQ(Assuntos(*correio.grdLixeira), QStringList{"S|Na lixeira"});
    // Without permission 342 nothing leaves the trash for good.
    EXPECT_FALSE(correio.btnExcluir->isEnabled());
    // The missing permission is visible in the caption as well, where its number is added to the
    // button's text.
    EXPECT_EQ(correio.btnExcluir->text(), QStringLiteral("Ex&cluir (342)"));
    // The check box lifts the limit of thirty days: "Fora do prazo" joins the three messages
    // listed before, which makes four.
    correio.chkTodas->click();
    correio.pgcCorreio->setCurrentIndex(0);
    EXPECT_EQ(correio.grdEntrada->rowCount(), 4);
}

TEST_F(CorreioInterno, ReadingAndRemovingMoveOnlyTheirOwnSidesState) {
    // With this permission the delete button also works in the trash, which the second half of the
    // test needs.
    Concede({342});
    Mensagem("09/03/2026 09:00", 41, 7, "Recebida", "N");
    Mensagem("09/03/2026 05:00", 7, 41, "Enviada", "N");
    TfrmCorreio correio;
    correio.show();
    // Selecting a row is not a mere display step: it loads the text and changes the stored state
    // from N to L.
    correio.SelecionaLinha(0);
    EXPECT_EQ(Linhas("select SITUACAO from GER_MENSAGEM where ASSUNTO = 'Recebida'"), QStringList{"L"});
    EXPECT_EQ(correio.mmoMensagem->toPlainText(), QStringLiteral("Texto de Recebida"));
    // Deleting from the inbox only moves the message to the trash with state E; the row itself
    // stays in the table.
    correio.btnExcluirClick();
    EXPECT_EQ(correio.grdEntrada->rowCount(), 0);
    correio.pgcCorreio->setCurrentIndex(2);
    ASSERT_EQ(correio.grdLixeira->rowCount(), 1);
    correio.SelecionaLinha(0);
    // The answer is scripted before the click, since the question is asked inside it. With No the
    // state stays E, and only Yes takes it to D.
    dialogos.Answer(mrNo);
    correio.btnExcluirClick();
    EXPECT_EQ(Linhas("select SITUACAO from GER_MENSAGEM where ASSUNTO = 'Recebida'"), QStringList{"E"});
    dialogos.Answer(mrYes);
    correio.btnExcluirClick();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Deseja excluir permanentemente esta mensagem?"));
    EXPECT_EQ(Linhas("select SITUACAO from GER_MENSAGEM where ASSUNTO = 'Recebida'"), QStringList{"D"});
    correio.pgcCorreio->setCurrentIndex(1);
    correio.btnExcluirClick();
    // Removing a sent message writes E on the sender's side and leaves the recipient's N alone, so
    // the other user still has it as unread.
    EXPECT_EQ(Linhas("select SITUACAO, SITUACAO_ORIGEM from GER_MENSAGEM where ASSUNTO = 'Enviada'"),
              QStringList{"N|E"});
    EXPECT_EQ(correio.grdEnviados->rowCount(), 0);
}

TEST_F(CorreioInterno, SendingStoresOneRowPerLoginOrNone) {
    struct Caso {
        const char* para;
        const char* assunto;
        const char* mensagem;
        const char* aviso;
        const char* campo;
    };
    // Each case breaks one rule. Text of spaces alone counts as empty, one unknown login refuses
    // the whole list, and logins are compared with their case, so "demo" does not find DEMO.
    const Caso recusas[] = {
        {" ", "A", "B", "Campo requerido não informado. [Para]", "Para"},
        {"DEMO", "", "B", "Campo requerido não informado. [Assunto]", "Assunto"},
        {"DEMO", "A", "  ", "Campo requerido não informado. [Mensagem]", "Mensagem"},
        {"DEMO, NINGUEM", "A", "B", "Usuário não encontrado. [NINGUEM].", "Para"},
        {"demo", "A", "B", "Usuário não encontrado. [demo].", "Para"},
    };
    for (const Caso& caso : recusas) {
        SCOPED_TRACE(caso.para);
        QString campo;
        EXPECT_FALSE(Correio::Envia(QString::fromUtf8(caso.para), QString::fromUtf8(caso.assunto),
                                    QString::fromUtf8(caso.mensagem), campo));
        EXPECT_EQ(dialogos.Last().Message.Text, QString::fromUtf8(caso.aviso));
        // The out parameter names the field at fault, which a dialog can use to return to it.
        EXPECT_EQ(campo, QString::fromLatin1(caso.campo));
        // The count must stay at two even for "DEMO, NINGUEM", where the first login is valid: the
        // logins are all checked before anything is kept.
        EXPECT_EQ(Conta("GER_MENSAGEM"), 2);  // the demo's own
    }
    QString campo;
    // The list has a login in quotes, a space after a comma and DEMO twice. Quotes and spaces are
    // dropped and the repeated login counts once, which gives two rows for three entries.
    ASSERT_TRUE(Correio::Envia(QStringLiteral("DEMO,\"BALCAO\", DEMO"), QStringLiteral("Aviso"),
                               QStringLiteral("Linha 1\r\nLinha 2"), campo));
    EXPECT_EQ(Linhas("select USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO, SITUACAO_ORIGEM from GER_MENSAGEM "
                     "where ASSUNTO = 'Aviso' order by USUARIO_DESTINO"),
              (QStringList{"7|1|N|<null>", "7|41|N|<null>"}));
    // A second sending at once never takes the key of the first.
    ASSERT_TRUE(
        Correio::Envia(QStringLiteral("DEMO"), QStringLiteral("Aviso"), QStringLiteral("De novo"), campo));
    EXPECT_EQ(Conta("GER_MENSAGEM where ASSUNTO = 'Aviso' and USUARIO_DESTINO = 1"), 2);
}

TEST_F(CorreioInterno, RefusedRowStoresNoRecipientAndKeepsTheDialogOpen) {
    // The trigger refuses only the row for user 41. DEMO is a valid recipient in the same sending,
    // so finding no rows afterwards proves that the sending is stored as a whole or not at all.
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("RECUSA_BALCAO"), QStringLiteral("before insert"),
                          QStringLiteral("GER_MENSAGEM"), QStringLiteral("NEW.USUARIO_DESTINO = 41")},
                         QStringLiteral("recusada"));
    TfrmNovaMensagem dialogo;
    dialogo.edtPara->setText(QStringLiteral("DEMO,BALCAO"));
    dialogo.edtAssunto->setText(QStringLiteral("Aviso"));
    dialogo.mmoMensagem->setPlainText(QStringLiteral("Texto"));
    dialogo.show();
    dialogo.btnEnviarClick();
    EXPECT_TRUE(dialogo.isVisible());
    // Rejected is also the result of a QDialog that has not been finished, so together with the
    // visible window this shows that the dialog was never accepted.
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_EQ(Conta("GER_MENSAGEM where ASSUNTO = 'Aviso'"), 0);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
}

TEST_F(CorreioInterno, AnswerQuotesTheMessageOnceAndSendsItBack) {
    Executa("update GER_USUARIO set NOME = 'Atendente do Balcao' where USUARIO = 41");
    Mensagem("09/03/2026 09:00", 41, 7, "Pedido", "N");
    Aplicacao->NomeUsuario = QStringLiteral("Usuario Sete");
    TfrmCorreio correio;
    correio.show();
    QString para;
    QString assunto;
    QString corpo;
    // The hook takes the place of the modal run, which would block the test. It copies the
    // prefilled fields first and then sends, so the checks below see the text as the user would
    // find it.
    correio.ExecutaNovaMensagem = [&](TfrmNovaMensagem& dialogo) {
        para = dialogo.edtPara->text();
        assunto = dialogo.edtAssunto->text();
        corpo = dialogo.mmoMensagem->toPlainText();
        dialogo.btnEnviarClick();
        return dialogo.result();
    };
    correio.btnResponderClick();
    // The recipient is filled in with the login and not with the name, because sending looks users
    // up by login.
    EXPECT_EQ(para, QStringLiteral("BALCAO"));
    EXPECT_EQ(assunto, QStringLiteral("RESPOSTA: Pedido"));
    EXPECT_TRUE(corpo.trimmed().startsWith(QStringLiteral("Usuario Sete")));
    EXPECT_EQ(corpo.count(QStringLiteral("Atendente do Balcao")), 1);
    EXPECT_TRUE(corpo.contains(QStringLiteral("-------------- MENSAGEM ORIGINAL --------------")));
    // The answer swaps the two sides: the original went from 41 to 7, this row goes from 7 to 41.
    EXPECT_EQ(
        Conta(
            "GER_MENSAGEM where USUARIO_ORIGEM = 7 and USUARIO_DESTINO = 41 and ASSUNTO = 'RESPOSTA: Pedido'"),
        1);
}

TEST_F(CorreioInterno, WindowsLayOutEveryControlVisibly) {
    TfrmCorreio correio;
    TfrmNovaMensagem nova;
    TfrmSelUsuario picker;
    TfrmOpcoesCorreio opcoes;
    for (QWidget* janela : std::initializer_list<QWidget*>{&correio, &nova, &picker, &opcoes}) {
        janela->show();
        // Each window is checked at its own opening size and again after being resized to 1024 by
        // 768.
        for (const QSize tamanho : {janela->size(), QSize(1024, 768)}) {
            janela->resize(tamanho);
            // Qt would otherwise lay the controls out only when events are processed, and the
            // checks would read the geometry of the previous size.
            janela->layout()->activate();
            for (QWidget* filho : janela->findChildren<QWidget*>()) {
                // A widget's geometry is relative to its parent, so only direct children can be
                // compared with the window's own rectangle. Hidden ones take no room and are
                // skipped.
                if (!filho->isVisible() || filho->parentWidget() != janela) {
                    continue;
                }
                const std::string nome = filho->objectName().toStdString();
                EXPECT_TRUE(janela->rect().contains(filho->geometry())) << nome;
                // A widget without a minimum hint reports a width of -1, so this check passes for
                // it.
                EXPECT_GE(filho->width(), filho->minimumSizeHint().width()) << nome;
                for (QWidget* irmao : janela->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (irmao != filho && irmao->isVisible()) {
                        EXPECT_FALSE(filho->geometry().intersects(irmao->geometry())) << nome;
                    }
                }
            }
        }
    }
}

// The picker narrows the users by its choices; with inactive users left out only active ones show.
TEST_F(CorreioInterno, ThePickerNarrowsTheUsersByItsChoices) {
    // The data makes the choices differ: BALCAO has an IP, the corrective action mark and group 2,
    // while INATIVO is in group 2 and linked to the branch but not active. Each choice below thus
    // has a list that tells it apart.
    Executa("update GER_USUARIO set IP = '10.0.0.9', RECEBE_ACAO_CORRETIVA = 'S' where USUARIO = 41");
    Executa("insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO, GRUPO) values (8, 'INATIVO', 'Antigo', 'N', 2)");
    Executa("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA) values (8, 1, 1)");
    Executa("update GER_USUARIO set GRUPO = 2 where USUARIO = 41");
    Aplicacao->GrupoUsu = 2;
    TfrmSelUsuario picker;
    picker.show();
    EXPECT_EQ(picker.Logins(), (QStringList{"BALCAO", "DEMO", "SETE"}));
    picker.chkInativos->click();  // no choice yet: the list stays
    EXPECT_EQ(picker.Logins(), (QStringList{"BALCAO", "DEMO", "SETE"}));
    // The inactive box was already switched by the click before, so this first real choice brings
    // INATIVO in.
    picker.rbtTodos->click();
    EXPECT_EQ(picker.Logins(), (QStringList{"BALCAO", "DEMO", "INATIVO", "SETE"}));
    picker.rbtLogados->click();
    EXPECT_EQ(picker.Logins(), QStringList{"BALCAO"});
    // Choosing the group option enables the combo box, which already stands on the session's group
    // 2. Inactive users are still included, hence INATIVO.
    picker.rbtDoGrupo->click();
    EXPECT_TRUE(picker.cbxGrupo->isEnabled());
    EXPECT_EQ(picker.cbxGrupo->currentText(), "Balcao");
    EXPECT_EQ(picker.Logins(), (QStringList{"BALCAO", "INATIVO"}));
    picker.chkInativos->click();  // the group stays chosen
    EXPECT_TRUE(picker.cbxGrupo->isEnabled());
    EXPECT_EQ(picker.Logins(), QStringList{"BALCAO"});
    picker.rbtDaRevenda->click();
    EXPECT_FALSE(picker.cbxGrupo->isEnabled());
    EXPECT_EQ(picker.Logins(), (QStringList{"BALCAO", "DEMO"}));  // user 7 has no link, user 8 is inactive
    picker.rbtAcaoCorretiva->click();
    EXPECT_EQ(picker.Logins(), QStringList{"BALCAO"});

    // The compose dialog takes the checked logins.
    TfrmNovaMensagem nova;
    // The hook replaces the modal run of the picker: it marks the whole list and confirms. No
    // filter has been touched, so the three active users come back, joined by commas.
    nova.ExecutaSelUsuario = [](TfrmSelUsuario& escolha) {
        escolha.show();
        escolha.btnMarcar->click();
        escolha.btnOKClick();
        return escolha.result();
    };
    nova.btnParaClick();
    EXPECT_EQ(nova.edtPara->text(), "BALCAO,DEMO,SETE");
    // Confirming with nothing checked is a valid answer: it empties the field and does not keep
    // the three logins from before.
    nova.ExecutaSelUsuario = [](TfrmSelUsuario& escolha) {
        escolha.show();
        escolha.btnOKClick();
        return escolha.result();
    };
    nova.btnParaClick();
    EXPECT_EQ(nova.edtPara->text(), "");
}

TEST_F(CorreioInterno, TheMessageTextGoesToAndComesFromAnAnsiTextFile) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("mensagem.txt");
    TfrmNovaMensagem nova;
    // The hook stands in for the file dialog. It ignores its argument, so saving and opening use
    // the same path.
    nova.EscolheArquivo = [&](bool) { return arquivo; };
    nova.mmoMensagem->setPlainText("Peças chegaram\nAté amanhã");
    nova.btnSalvarClick();
    QFile salvo(arquivo);
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    // The file has one byte per accented letter and CR LF line ends, with one added after the last
    // line. The literal is split after \xE7 because a hex escape takes in every hex digit that
    // follows, and the next letter is an a.
    EXPECT_EQ(salvo.readAll(), QByteArray("Pe\xE7" "as chegaram\r\nAt\xE9 amanh\xE3\r\n"));
    nova.mmoMensagem->clear();
    nova.btnAbrirClick();
    // Reading turns CR LF back into a single line feed, but the line end added by saving stays, so
    // the text is one line break longer than the original.
    EXPECT_EQ(nova.mmoMensagem->toPlainText(), "Peças chegaram\nAté amanhã\n");

    // The folder does not exist, so the file cannot be opened. The error is shown and the text
    // already in the editor must survive.
    nova.EscolheArquivo = [&](bool) { return pasta.filePath("falta/nada.txt"); };
    nova.btnAbrirClick();
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(nova.mmoMensagem->toPlainText(), "Peças chegaram\nAté amanhã\n");
}

TEST_F(CorreioInterno, TheOptionsKeepTheUsersCheckInterval) {
    // The session's login and the stored interval are set before the dialog is created, so that it
    // can open with the user's own value.
    Aplicacao->LoginUsuario = QStringLiteral("SETE");
    Executa("update GER_USUARIO set INTERVALO_MSG = 5 where USUARIO = 7");
    TfrmOpcoesCorreio opcoes;
    opcoes.show();
    EXPECT_EQ(opcoes.speIntervalo->value(), 5);
    // OK stays disabled while the value equals the stored one; changing 5 to 12 enables it.
    EXPECT_FALSE(opcoes.btnOK->isEnabled());
    opcoes.speIntervalo->setValue(12);
    // A click on a disabled button does nothing, so the test stops here instead of failing later
    // for a less clear reason.
    ASSERT_TRUE(opcoes.btnOK->isEnabled());
    opcoes.btnOK->click();
    EXPECT_EQ(opcoes.result(), QDialog::Accepted);
    EXPECT_EQ(dialogos.Last().Message.Text,
              "A aplicação precisa ser reinicializada para que as novas configurações sejam aplicadas.");
    EXPECT_EQ(Linhas("select INTERVALO_MSG from GER_USUARIO where USUARIO = 7"), QStringList{"12"});
}

TEST_F(CorreioInterno, ThePrintoutCarriesTheMessageOfTheActivePage) {
    Executa("update GER_USUARIO set NOME = 'Atendente do Balcao' where USUARIO = 41");
    Mensagem("09/03/2026 09:00", 41, 7, "Pedido", "L");
    Aplicacao->NomeUsuario = QStringLiteral("Usuario Sete");
    TfrmCorreio correio;
    correio.show();
    QTemporaryDir pasta;
    TImpressaoCorreio impresso;
    int paginas = 0;
    // The hook replaces the preview. It keeps the collected data for the checks and prints them to
    // a PDF file, so no printer or window is needed.
    correio.VisualizaImpressao = [&](const TImpressaoCorreio& dados) {
        impresso = dados;
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pasta.filePath("mensagem.pdf"));
        paginas = ImprimeCorreio(impressora, dados);
    };
    correio.btnImprimirClick();
    EXPECT_EQ(impresso.Titulo, "Mensagem Recebida");
    EXPECT_EQ(impresso.De, "Atendente do Balcao");
    EXPECT_EQ(impresso.Para, "Usuario Sete");
    EXPECT_EQ(impresso.Assunto, "Pedido");
    // Only the end is compared, so whatever text stands before the date is left open. The seconds
    // are 00 because the message was stored to the minute.
    EXPECT_TRUE(impresso.EnviadoEm.endsWith("09/03/2026 09:00:00"));
    EXPECT_EQ(paginas, 1);
    EXPECT_GT(QFile(pasta.filePath("mensagem.pdf")).size(), 0);

    // A long text runs over more pages.
    impresso.Mensagem = QString("linha\n").repeated(200);
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pasta.filePath("longa.pdf"));
    EXPECT_GT(ImprimeCorreio(impressora, impresso), 1);

    correio.pgcCorreio->setCurrentIndex(1);  // nothing sent: nothing to print
    // The record still holds the earlier message, so it is cleared first. An empty title after the
    // click then shows that the preview was not called.
    impresso = {};
    correio.btnImprimirClick();
    EXPECT_EQ(impresso.Titulo, "");
    EXPECT_EQ(dialogos.Last().Message.Text, "Mensagem a ser impressa não encontrada!");
}

}  // namespace
