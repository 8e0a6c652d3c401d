/*
 * Runs the mail functions against a loopback SMTP server and a test database, then checks what the
 * server received and what was written back to the tables. The fixtures build on one another:
 * EmailsNoBanco prepares the account, customers and titles, EmailsAgendados adds a schedule and
 * its recipients, and EmailLocacao adds the NF-e account and invoices. Sessions pile up on the
 * server during a test, so its later steps ask for a growing count and read the last one. Failures
 * are looked for in GER_MENSAGEM, in a return value or in the retorno argument, depending on the
 * function.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "LoopbackSmtpServer.h"
#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "modules/general/email/udmFuncoesGeraisEmail.h"
#include "modules/general/email/udmFuncoesGeraisServerEmail.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The body of a message as sent, of the given type (its part is in Base64).
QString CorpoDe(const QByteArray& dados, const QByteArray& tipo = "text/html") {
    // Finds the first line naming the type, skips to the blank line that ends that part's header,
    // and joins the Base64 lines up to the next boundary or blank line. Trimming removes the CR
    // left by splitting at LF. When the type does not occur, every loop falls through and the
    // result is an empty string.
    const QList<QByteArray> linhas = dados.split('\n');
    qsizetype i = 0;
    while (i < linhas.size() && !linhas[i].contains(tipo))
        ++i;
    while (i < linhas.size() && !linhas[i].trimmed().isEmpty())
        ++i;
    QByteArray base64;
    for (++i; i < linhas.size() && !linhas[i].startsWith("--") && !linhas[i].trimmed().isEmpty(); ++i)
        base64 += linhas[i].trimmed();
    return QString::fromUtf8(QByteArray::fromBase64(base64));
}

// A subject header as written: encoded when it is not plain ASCII.
QByteArray Assunto(const QString& texto) {
    // The text has no line end, so a caller that wants to match the complete header line appends
    // CR LF itself.
    return "Subject: =?UTF-8?B?" + texto.toUtf8().toBase64() + "?=";
}

// An attachment's header.
QByteArray NomeAnexo(const QString& nome) {
    return "filename=\"" + nome.toUtf8() + "\"";
}

// The branch's general account on a loopback SMTP server that wants the deciphered password.
class EmailsNoBanco : public ConexaoDeTeste {
protected:
    EmailsNoBanco() : ConexaoDeTeste(true) {}
    // The order matters: the server must be listening before Conta stores its port in the branch's
    // row.
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        DefineDiretorioChave(banco.Folder());
        SmtpServerOptions opcoes;
        opcoes.RequireAuth = true;
        // The server expects the plain password while Conta stores it through Cript, so a login
        // succeeds only if the sender deciphers the stored value.
        opcoes.Password = "segredo";
        smtp = std::make_unique<LoopbackSmtpServer>(opcoes);
        Conta(smtp->Port(), "segredo");
        // The current user and its address matter twice: it receives a copy of the receivables
        // mail, and it is the user behind seller 5 in the storage test.
        Aplicacao->Usuario = 1;
        Executa("update GER_USUARIO set EMAIL = 'vendedor@revenda.test' where USUARIO = 1");
        // The demo branch already holds its finance parameters: only the mail templates change.
        Executa("update FIN_PARAMETRO set EMAIL_TITULOS_ASSUNTO = 'Titulos em aberto', EMAIL_TITULOS_CONTEUDO = "
                "'Prezado <NOME_CLIENTE>' || char(13) || char(10) || '<RELACAO_TITULOS>', "
                "EMAIL_ARMAZENAGEM_CONTEUDO = 'Ola <NOME_VENDEDOR> <RELACAO_NOTAS>' where EMPRESA = 1 and REVENDA = 1");
        Executa("insert into FAT_CLIENTE (CLIENTE, NOME) values (10, 'Cliente Com Email')");
        Executa("insert into FAT_CLIENTE (CLIENTE, NOME) values (20, 'Cliente Sem Email')");
        // The blanks around the first address are deliberate, as the recipient is expected without
        // them. The second address is flagged N and must be left out, and customer 20 has no
        // address at all.
        Executa("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_RECEBER) values "
                "(10, 1, ' cliente@loopback.test ', 'S'), (10, 2, 'outro@loopback.test', 'N')");
        for (const char* titulo : {"(1, 1, 100, 10, 1, 'CR')", "(1, 1, 101, 10, 1, 'CR')", "(1, 1, 200, 20, 1, 'CR')"})
            Executa(QString("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, CLIENTE, DUPLICATA, TIPO) values ") +
                    titulo);
    }
    // Releases in the reverse order of SetUp, so geral is gone before the base fixture tears down
    // what it was built on.
    void TearDown() override {
        smtp.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Tests call this again with a wrong password to provoke a refused login. USUARIO_RETORNO 41
    // is the user that failure messages are addressed to. The enciphered text is inserted last, so
    // a percent sign in it cannot be taken for a marker.
    void Conta(int porta, const QString& senha) {
        Executa(QString("update GER_REVENDA set HOST_EMAIL = '127.0.0.1', PORT_EMAIL = %1, USUARIO_EMAIL = 'agenda', "
                        "SENHA_EMAIL = '%2', EMAIL_AGENDA = 'agenda@revenda.test', USUARIO_RETORNO = 41 "
                        "where EMPRESA = 1 and REVENDA = 1")
                    .arg(porta)
                    .arg(Cript(senha)));
    }
    // Open titles: customer 10 with two titles (one with its boleto), customer 20 with one.
    TDataPacket Titulos(double saldo100 = 20) {
        // Title 100 is worth 50 and by default still owes 20, which makes the balance column
        // appear; passing 50 makes every balance equal its value. It is also the only row with a
        // boleto and a bank number. Title 200 has bank 0, which never gets link data.
        TClientDataSet cds;
        for (const char* nome : {"CLIENTE", "EMPRESA", "REVENDA", "BANCO", "TITULO", "DUPLICATA"})
            cds.FieldDefs.Add(nome, ftInteger);
        cds.FieldDefs.Add("NOME", ftString, 60);
        cds.FieldDefs.Add("DTA_VENCIMENTO", ftString, 10);
        cds.FieldDefs.Add("VAL_TITULO", ftFloat);
        cds.FieldDefs.Add("SALDO", ftFloat);
        cds.FieldDefs.Add("NOSSONUMERO", ftString, 20);
        cds.FieldDefs.Add("DV_NOSSO_NUMERO", ftString, 2);
        cds.FieldDefs.Add("PDF_BOLETO", ftBlob);
        cds.CreateDataSet();
        cds.AppendRecord({10, 1, 1, 341, 100, 1, "Cliente Com Email", "10/01/2027", 50.0, saldo100, "123", "4",
                          QByteArray("%PDF-boleto")});
        cds.AppendRecord({10, 1, 1, 341, 101, 1, "Cliente Com Email", "10/02/2027", 1234.5, 1234.5, "", "", QVariant()});
        cds.AppendRecord({20, 1, 1, 0, 200, 1, "Cliente Sem Email", "10/01/2027", 9.0, 9.0, "", "", QVariant()});
        return cds.Data();
    }
    QStringList Marcas() {
        // The demo's own titles belong to customers these tests do not mail.
        return Linhas("select TITULO, ENVIADO_EMAIL_AUTOMATICO from FIN_TITULO where CLIENTE in (10, 20) order by TITULO");
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<LoopbackSmtpServer> smtp;
};

}  // namespace

TEST_F(EmailsNoBanco, ReceivablesMailGoesPerCustomerWithItsTableAndBoletoAndMarksItsTitles) {
    // True as the second argument adds the current user's address to the recipients, after the
    // customer's.
    EmailServer::PreparaEmailTitulosReceber(Titulos(), true);
    const std::vector<SmtpSession> sessoes = smtp->Sessions(1);
    ASSERT_EQ(sessoes.size(), 1u) << "the customer without an address gets no mail";
    const SmtpSession& s = sessoes.at(0);
    EXPECT_EQ(s.AuthUser, "agenda");
    EXPECT_EQ(s.MailFrom, "<agenda@revenda.test>");
    EXPECT_EQ(s.Recipients, QStringList({"<cliente@loopback.test>", "<vendedor@revenda.test>"}));
    EXPECT_TRUE(s.Data.contains("Subject: Titulos em aberto"));
    // The file name is built from type, title and duplicata: CR, 100 and 1. Title 101 has a null
    // PDF_BOLETO and so brings no attachment.
    EXPECT_TRUE(s.Data.contains(NomeAnexo("CR-100-1.pdf")));
    EXPECT_FALSE(s.Data.contains(NomeAnexo("CR-101-1.pdf")));
    const QString corpo = CorpoDe(s.Data);
    EXPECT_TRUE(corpo.contains("<p>Prezado <span class=rvts1><b>Cliente Com Email</span></b><br><div>")) << corpo.toStdString();
    EXPECT_TRUE(corpo.contains("<span class=rvts1>Saldo</span>"));
    // Amounts are written in the Brazilian way, so 1234.5 becomes 1.234,50.
    EXPECT_TRUE(corpo.contains("align=right>1.234,50</td>")) << corpo.toStdString();
    EXPECT_FALSE(corpo.contains("Nome do Banco"));
    // Both titles of customer 10 are marked by the single mail, with or without a boleto. Title
    // 200 stays unmarked because nothing was sent for it.
    EXPECT_EQ(Marcas(), QStringList({"100|S", "101|S", "200|<null>"}));
}

TEST_F(EmailsNoBanco, ReceivablesTableHasBalanceAndBankColumnsOnlyWhenTheyApply) {
    const QString semSaldo = EmailServer::CorpoHtml("x");
    EXPECT_TRUE(semSaldo.startsWith("<!DOCTYPE HTML PUBLIC"));
    EXPECT_TRUE(semSaldo.endsWith("<body><p>x</p><br></body></html>"));
    // Asked before and after the bank row is inserted: customer 10's titles point to bank 341, so
    // the answer turns from false to true. Customer 20 stays false because its title has bank 0.
    EXPECT_FALSE(EmailServer::ValidaDadosLinkBoleto(Titulos(), 10));
    Executa("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO, LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, "
            "LINKBOLETO_INSTRUCAO) values (1, 1, 341, 'Banco Loopback', 'https://banco.test/boleto', 'Pague no app')");
    EXPECT_TRUE(EmailServer::ValidaDadosLinkBoleto(Titulos(), 10));
    EXPECT_FALSE(EmailServer::ValidaDadosLinkBoleto(Titulos(), 20));
    // With 50 as balance, title 100 owes its full value just as 101 does, so the balance column is
    // dropped. The bank columns now appear, with number and check digit joined as 123/4.
    EmailServer::PreparaEmailTitulosReceber(Titulos(50), false);
    const QString corpo = CorpoDe(smtp->Sessions(1).at(0).Data);
    EXPECT_FALSE(corpo.contains(">Saldo<")) << "every title still owes its whole value";
    EXPECT_TRUE(corpo.contains("<span class=rvts1>Nome do Banco</span>")) << corpo.toStdString();
    EXPECT_TRUE(corpo.contains(">123/4</td>"));
    EXPECT_EQ(corpo.count("https://banco.test/boleto"), 1) << "one bank listed once for its two titles";
}

// A mail the server refused is told to the return user and leaves the titles to the next run.
TEST_F(EmailsNoBanco, AFailedSendMarksNothingAndTellsTheReturnUser) {
    // Only the stored password changes, so the server is reached but refuses the login.
    Conta(smtp->Port(), "senha-errada");
    EmailServer::PreparaEmailTitulosReceber(Titulos(), false);
    EXPECT_EQ(Marcas(), QStringList({"100|<null>", "101|<null>", "200|<null>"}));
    // User 0 is the sender of automatic messages. Exactly one is expected: the missing address of
    // customer 20 is not reported as a failure.
    const QStringList avisos = Linhas("select USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO from GER_MENSAGEM where USUARIO_ORIGEM = 0");
    EXPECT_EQ(avisos, QStringList{"0|41|Erro ao enviar e-mail de geração autom."});
}

TEST_F(EmailsNoBanco, AttachmentNamesStayInsideTheirFolder) {
    // One name climbs out of the folder, one goes into a subfolder and one is the parent folder
    // itself. Each must make the send return false.
    for (const QString& nome : {QString("../fora.pdf"), QString("sub/dir.pdf"), QString("..")}) {
        TClientDataSet arquivos;
        arquivos.FieldDefs.Add("PDF_NOME", ftString, 50);
        arquivos.FieldDefs.Add("PDF_BOLETO", ftBlob);
        arquivos.CreateDataSet();
        arquivos.AppendRecord({nome, QByteArray("x")});
        EXPECT_FALSE(EmailServer::EnviaEmailsTitulosReceber("A", "B", "u@revenda.test", "c@loopback.test",
                                                             arquivos.Data(), false))
            << nome.toStdString();
    }
    // Counted after the loop: three refused names leave three messages, one for each.
    EXPECT_EQ(Linhas("select count(*) from GER_MENSAGEM where USUARIO_ORIGEM = 0"), QStringList{"3"});
}

TEST_F(EmailsNoBanco, StorageReminderIsSentFromTheBranchsAgendaAddress) {
    // This row leads to the recipient: CODVENDEDOR 5 maps to user 1, whose EMAIL was set in SetUp.
    // The seller's name in the body comes from the packet instead.
    Executa("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO) values (1, 1, 5, 1)");
    TClientDataSet notas;
    notas.FieldDefs.Add("CODVENDEDOR", ftInteger);
    for (const char* nome : {"VENDEDOR", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "NOME_CLIENTE", "DTA_DEVOLUCAO"})
        notas.FieldDefs.Add(nome, ftString, 60);
    notas.FieldDefs.Add("TOT_NOTA_FISCAL", ftFloat);
    notas.CreateDataSet();
    notas.AppendRecord({5, "Vendedor Cinco", "77", "1", "Cliente", "20/12/2026", 1500.0});
    EmailServer::PreparaEmailarmazenagem(notas.Data());
    const SmtpSession s = smtp->Sessions(1).at(0);
    EXPECT_EQ(s.MailFrom, "<agenda@revenda.test>");
    EXPECT_EQ(s.Recipients, QStringList{"<vendedor@revenda.test>"});
    EXPECT_TRUE(CorpoDe(s.Data).contains("Ola <span class=rvts1><b>Vendedor Cinco</span></b>"));
}

TEST_F(EmailsNoBanco, PaymentNoticeGoesOnlyToFlaggedSupplierAddresses) {
    // Payment notices use the NFE columns, not the agenda account. The expected sender is the user
    // name itself, so it has to be a full address here.
    Executa(QString("update GER_REVENDA set NFE_SERVIDOR_EMAIL = '127.0.0.1', NFE_PORTA_EMAIL = %1, "
                    "NFE_USUARIO_EMAIL = 'nfe@revenda.test', NFE_SENHA_EMAIL = '%2' where EMPRESA = 1 and REVENDA = 1")
                .arg(smtp->Port())
                .arg(Cript("segredo")));
    EmailServer::EnviaEmailPagar("503", "1", "1", "77", "2", 1500.5, "14/12/2026");
    // The code is a value of the query, never part of its text.
    EmailServer::EnviaEmailPagar("503 or 1 = 1", "1", "1", "77", "2", 1500.5, "14/12/2026");
    // The two calls before this one must send nothing, so the single session below belongs to
    // supplier 501. Had the second code become part of the query text, its condition would have
    // matched other suppliers too.
    EmailServer::EnviaEmailPagar("501", "1", "1", "78", "1", 1500.5, "14/12/2026");
    const std::vector<SmtpSession> sessoes = smtp->Sessions(1);
    ASSERT_EQ(sessoes.size(), 1u) << "supplier 503 has no flagged address";
    EXPECT_EQ(sessoes.at(0).MailFrom, "<nfe@revenda.test>");
    EXPECT_EQ(sessoes.at(0).Recipients, QStringList{"<financeiro@cordilheira.test>"});
    // The closing "?=" is left out, yet the match still pins the end of the subject: its 20 UTF-8
    // bytes do not fill the last group of three, so the Base64 text ends in padding.
    EXPECT_TRUE(sessoes.at(0).Data.contains("Subject: =?UTF-8?B?" + QString("Pagamento de Título").toUtf8().toBase64()));
}

namespace {

// The automatic run's schedule (menu 10, process 2) with its mail text, sent to two addresses.
class EmailsAgendados : public EmailsNoBanco {
protected:
    void SetUp() override {
        EmailsNoBanco::SetUp();
        Executa("insert into GER_AGENDAMENTO (MENU, CONTADOR, CORPO_MENSAGEM) values (10, 2, 'Vendas do dia')");
        // Menu and process are held as text and must match the MENU and CONTADOR of the row just
        // inserted, otherwise the mail text is not found.
        Aplicacao->MenuLoginAutomatico = "10";
        Aplicacao->ProcessoLoginAutomatico = "2";
        // The list is split at the semicolon and the blank after it is dropped, giving two
        // recipients.
        Aplicacao->AgendDest = "gerente@loopback.test; diretor@loopback.test";
    }
    QStringList Avisos() {
        return Linhas("select USUARIO_DESTINO, MENSAGEM from GER_MENSAGEM where USUARIO_ORIGEM = 0");
    }
    QTemporaryDir pasta;
};

}  // namespace

TEST_F(EmailsAgendados, ReportSubjectFollowsThePatternThenTheBranchsSwitch) {
    const QString anexo = pasta.filePath("vendas-dezembro.pdf");
    QFile arquivo(anexo);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("%PDF-relatorio");
    // Closed before any mail goes out, so that the content is on disk when the sender reads it.
    arquivo.close();
    struct Caso {
        const char* corpoNoAssunto;
        QString padrao;
        QString corpo;
        QByteArray assunto;
    };
    // Pattern "1" takes the file's name as the subject. Without a pattern, the switch S appends
    // the mail text to the fixed subject and N leaves it off. An empty text adds nothing even with
    // S, so no dangling dash remains.
    const Caso casos[] = {
        {"S", "1", "Vendas do dia", "Subject: vendas-dezembro.pdf"},
        {"S", "", "Vendas do dia", Assunto("E-mail Automático - Vendas do dia")},
        {"N", "", "Vendas do dia", Assunto("E-mail Automático")},
        {"S", "", "", Assunto("E-mail Automático")},
    };
    size_t enviados = 0;
    for (const Caso& c : casos) {
        Executa(QString("update GER_REVENDA set CORPO_NO_ASSUNTO = '%1' where EMPRESA = 1 and REVENDA = 1")
                    .arg(c.corpoNoAssunto));
        Executa("update GER_AGENDAMENTO set CORPO_MENSAGEM = '" + c.corpo + "'");
        EmailServer::EnviaEmails(anexo, c.padrao);
        // The count rises with each case because earlier sessions are still held, and back() picks
        // the mail just sent.
        const SmtpSession s = smtp->Sessions(++enviados).back();
        EXPECT_TRUE(s.Data.contains(c.assunto + "\r\n")) << c.assunto.toStdString() << "\n" << s.Data.toStdString();
        EXPECT_EQ(s.MailFrom, "<agenda@revenda.test>");
        EXPECT_EQ(s.Recipients, QStringList({"<gerente@loopback.test>", "<diretor@loopback.test>"}));
        EXPECT_TRUE(s.Data.contains(NomeAnexo("vendas-dezembro.pdf")));
        // The report mail ends its text with a line break, so even the empty text arrives as CR
        // LF.
        EXPECT_EQ(CorpoDe(s.Data, "text/plain"), c.corpo + "\r\n");
    }
    EXPECT_TRUE(Avisos().isEmpty());
}

TEST_F(EmailsAgendados, ServiceInvoiceNoticeSendsItsLinesAndFailuresAreToldToTheReturnUser) {
    EmailServer::EnviaEmailsNFSe({"NFS-e 15 autorizada", "NFS-e 16 rejeitada"});
    const SmtpSession s = smtp->Sessions(1).at(0);
    EXPECT_TRUE(s.Data.contains(Assunto("E-mail Automático") + "\r\n"));
    // Here the lines are joined by CR LF with nothing after the last one, unlike the report mail.
    EXPECT_EQ(CorpoDe(s.Data, "text/plain"), "NFS-e 15 autorizada\r\nNFS-e 16 rejeitada");

    // A refused login is the sender's failure: the return user is told, with the server's reason.
    Conta(smtp->Port(), "senha-errada");
    // The file does not exist, yet the server is still contacted: this attempt is one of the two
    // sessions counted at the end.
    EmailServer::EnviaEmails("/nao/existe.pdf", "");
    QStringList avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.at(0).startsWith("41|Ocorreu um erro ao enviar o relatório agendado /nao/existe.pdf\n"
                                        "Abaixo seguem maiores detalhes sobre o ocorrido:\n"))
        << avisos.at(0).toStdString();

    // A schedule that is no number fails before anything goes out.
    Conta(smtp->Port(), "segredo");
    // The password has been put right, so only the non-numeric menu can cause the next failure.
    // Old messages are deleted to let the count show the new one alone.
    Aplicacao->MenuLoginAutomatico = "relatorio";
    Executa("delete from GER_MENSAGEM");
    EmailServer::EnviaEmailsNFSe({"x"});
    avisos = Avisos();
    ASSERT_EQ(avisos.size(), 1);
    // A service invoice notice has no report file, so the name in the message is empty and a blank
    // stands directly before the line break.
    EXPECT_TRUE(avisos.at(0).startsWith("41|Ocorreu um erro ao enviar o relatório agendado \n")) << avisos.at(0).toStdString();
    EXPECT_EQ(smtp->Sessions(2).size(), 2u) << "the refused login and the first notice only";
}

namespace {

// The rental mail from the NF-e account, with the invoice 1501/"U" of the branch.
class EmailLocacao : public EmailsAgendados {
protected:
    void SetUp() override {
        EmailsAgendados::SetUp();
        // Sender and login are set apart here: the login is NFE_USUARIO_EMAIL and the sender
        // address is NFE_EMAIL_ENVIO.
        Executa(QString("update GER_REVENDA set NFE_SERVIDOR_EMAIL = '127.0.0.1', NFE_PORTA_EMAIL = %1, "
                        "NFE_USUARIO_EMAIL = 'agenda', NFE_SENHA_EMAIL = '%2', NFE_EMAIL_ENVIO = 'nfe@revenda.test', "
                        "NFE_ASSUNTO_EMAIL = 'Recibo de locacao' where EMPRESA = 1 and REVENDA = 1")
                    .arg(smtp->Port())
                    .arg(Cript("segredo")));
        Executa("insert into FAT_CLIENTE (CLIENTE, NOME) values (30, 'Transportes Serra')");
        // Invoice 1501 has carrier 30 and 1502 has none. Number 9999, used in a test, is
        // deliberately absent.
        Executa("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, TRANSPORTADOR) values (1, 1, 1501, 'U', 'S21', 1, 30), "
                "(1, 1, 1502, 'U', 'S21', 1, null)");
    }
    // The text becomes part of a quoted SQL literal, so templates passed here must not contain a
    // single quote.
    void Modelo(const QString& texto) {
        Executa("update GER_REVENDA set NFE_MENSAGEM_EMAIL = '" + texto + "' where EMPRESA = 1 and REVENDA = 1");
    }
};

}  // namespace

TEST_F(EmailLocacao, TemplateTakesTheInvoiceAndItsCarrierWhenItHasOne) {
    struct Caso {
        QString modelo, nota, cliente, esperado;
    };
    // Marks are found in either case, <@#> becomes LF and <@$> becomes CR. For invoice 1501 the
    // carrier follows the customer after a slash, while for 1502 the customer stands alone. With
    // no invoice found, the carrier's mark turns into empty text. In the last case the customer's
    // name is itself a mark, and it must not be replaced again.
    const Caso casos[] = {
        {"Recibo @numero_nota@ de @DATA_EMISSAO@<@#>para @NOME_CLIENTE@<@$>fim", "1501", "Cliente Um",
         "Recibo 1501 de 14/12/2026\npara Cliente Um / Transportes Serra\rfim"},
        {"Para @NOME_CLIENTE@.", "1502", "Cliente Um", "Para Cliente Um."},
        {"Para @NOME_CLIENTE@, levado por @NOME_TRANSPORTADOR@.", "9999", "Cliente Um", "Para Cliente Um, levado por ."},
        // A value that looks like a mark is sent as it is.
        {"@NUMERO_NOTA@ @NOME_CLIENTE@", "1501", "@DATA_EMISSAO@", "1501 @DATA_EMISSAO@ / Transportes Serra"},
    };
    size_t enviados = 0;
    for (const Caso& c : casos) {
        Modelo(c.modelo);
        // Starts with a leftover text to prove that a successful send clears it.
        QString retorno = "antes";
        EmailServer::EnviaEmailsLocacao("", 7, "14/12/2026", retorno, c.nota, "U", c.cliente);
        EXPECT_EQ(retorno, "");
        const SmtpSession s = smtp->Sessions(++enviados).back();
        EXPECT_EQ(CorpoDe(s.Data, "text/plain"), c.esperado);
        EXPECT_EQ(s.MailFrom, "<nfe@revenda.test>");
        EXPECT_TRUE(s.Data.contains("Subject: Recibo de locacao\r\n"));
        EXPECT_EQ(s.Recipients, QStringList({"<gerente@loopback.test>", "<diretor@loopback.test>"}));
    }
}

TEST_F(EmailLocacao, FailureComesBackInRetornoAndTheClientWritesTheDate) {
    Modelo("Emitido em @DATA_EMISSAO@");
    QString retorno;
    // The folder is empty, so the attachment cannot be read. This failure is handed to the caller
    // in retorno.
    EmailServer::EnviaEmailsLocacao(pasta.filePath("sem-arquivo.pdf"), 7, "x", retorno, "1501", "U", "C");
    EXPECT_TRUE(retorno.startsWith("Erro ao enviar e-mail do recibo de locação.\n"
                                   "Abaixo seguem maiores detalhes sobre o ocorrido:\n"))
        << retorno.toStdString();
    Executa(QString("update GER_REVENDA set NFE_SENHA_EMAIL = '%1'").arg(Cript("senha-errada")));
    EmailServer::EnviaEmailsLocacao("", 7, "x", retorno, "1501", "U", "C");
    EXPECT_TRUE(retorno.contains("Abaixo seguem maiores detalhes")) << "a refused login is no success";

    Executa(QString("update GER_REVENDA set NFE_SENHA_EMAIL = '%1'").arg(Cript("segredo")));
    const TDateTime emissao = EncodeDateTime(2026, 12, 14, 9, 30, 0, 0);
    // The server function takes the date as finished text, while the client one takes a TDateTime
    // and formats it. Retorno still holds the refused login's text here, so the empty result also
    // shows that it was reset.
    EmailCliente::EnviaEmailsLocacao("", 7, emissao, retorno, "1501", "U", "C");
    EXPECT_EQ(retorno, "");
    // The expected date goes through the same DateTimeToStr, so the check does not depend on how
    // the default format is set.
    EXPECT_EQ(CorpoDe(smtp->Sessions(2).back().Data, "text/plain"), "Emitido em " + DateTimeToStr(emissao));
}

TEST_F(EmailsNoBanco, ClientPaymentNoticeWritesTheDateWithTheDefaultFormat) {
    Executa(QString("update GER_REVENDA set NFE_SERVIDOR_EMAIL = '127.0.0.1', NFE_PORTA_EMAIL = %1, "
                    "NFE_USUARIO_EMAIL = 'agenda', NFE_SENHA_EMAIL = '%2' where EMPRESA = 1 and REVENDA = 1")
                .arg(smtp->Port())
                .arg(Cript("segredo")));
    const TDateTime pago = EncodeDate(2026, 12, 14);
    EmailCliente::EnviaEmailPagar("501", "1", "1", "78", "1", 10, pago);
    // The blank before and the line break after pin the whole date, so extra characters at either
    // end would fail the test.
    EXPECT_TRUE(CorpoDe(smtp->Sessions(1).at(0).Data, "text/plain").contains(" Pago em " + DateTimeToStr(pago) + "\n"));
}
