// The payment-link e-mail of the payment hub: the link of a counter sale or a workshop order, or a
// payment notice, from the logged-in branch's general mail account.

#include <QFile>
#include <QRegularExpression>

#include "core/net/EmailVornObject.h"
#include "core/context/uAplicacao.h"
#include "modules/general/email/udmFuncoesGeraisServerEmail.h"
#include "modules/general/paymenthub/udmFuncoesGeraisServerTrelvo.h"
#include "modules/general/session/udmGeralServer.h"

namespace TrelvoServer {
namespace {

const QString kAviso = QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \nAbaixo seguem maiores "
                                      "detalhes sobre o ocorrido:\n");

// Tells the branch's return user, when it has one, that the mail failed.
void AvisaFalha(int usuario, const QString& assunto, const QString& erro) {
    // A negative number means no return user; the server module may also not exist yet.
    if (usuario < 0 || !dmGeralServer)
        return;
    try {
        // Single quotes are removed from the whole message: "can't connect" is stored as "cant
        // connect".
        dmGeralServer->GravaMensagem(0, usuario, assunto, QString(kAviso + erro).remove(QLatin1Char('\'')));
    } catch (const Exception&) {
        // The caller gets the error text all the same.
    }
}

// Builds one of three texts: "R" is the notice, "B" the parts sale, and every other kind counts as
// a workshop order. pStatus is used only by "R", where it continues the sentence about the
// payment.
QString Corpo(const QString& pUrl, const QString& pNroOS, const QString& pTipo, const QString& pStatus) {
    // The day the mail is built, not a date taken from the sale.
    const QString hoje = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date());
    // Most entries end with their own line break and join() adds another, which leaves an empty
    // line between paragraphs. The entry before the link has none of its own, so the link follows
    // on the very next line.
    QStringList linhas{QStringLiteral("Prezado(a) cliente,\r\n")};
    if (pTipo == QLatin1String("R")) {
        linhas << QStringLiteral("O pagamento, do atentimento de número ") + pNroOS +
                      QStringLiteral(" realizado em nossa concessionária, na data de ") + hoje + QStringLiteral(",\r\n")
               << pStatus + QStringLiteral("\r\n");
    } else if (pTipo == QLatin1String("B")) {
        linhas << QStringLiteral("Segue em anexo link para pagamento do atentimento de número ") + pNroOS +
                      QStringLiteral(" referente a(s) peça(s) orçados por nossa concessionária na data de ") + hoje +
                      QStringLiteral(".\r\n")
               << QStringLiteral("Para sua conferência, relacionamos o(s) item(ns) solicitado(s) na página que será "
                                 "aberta no link.\r\n")
               << QStringLiteral("Para conferência e proceder com o pagamento, clique no link abaixo : ");
    } else {
        linhas << QStringLiteral("Segue em anexo link para pagamento da Ordem de Serviço de número ") + pNroOS +
                      QStringLiteral(" referente a serviços prestados por nossa concessionária na data de ") + hoje +
                      QStringLiteral(".\r\n")
               << QStringLiteral("Para sua conferência, enviamos a OS em anexo neste e-mail.\r\n")
               << QStringLiteral("Para proceder com o pagamento, clique no link abaixo : ");
    }
    // Common to the three kinds, so a notice also carries pUrl, followed by the company's trade
    // name as signature.
    linhas << pUrl + QStringLiteral("\r\n") << Aplicacao->NomeFantasia;
    return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Tells the kinds apart as Corpo does, with workshop orders as the fallback; a new kind has to be
// added in both.
QString Assunto(const QString& pTipo) {
    if (pTipo == QLatin1String("R"))
        return Aplicacao->NomeFantasia + QStringLiteral(" - Consulta Pagamento");
    if (pTipo == QLatin1String("B"))
        return Aplicacao->NomeFantasia + QStringLiteral(" - Link para pagamento de peças");
    return Aplicacao->NomeFantasia + QStringLiteral(" - Link para pagamento de serviços");
}

}  // namespace

QString EnviaEmailTrelvo(const QString& pEmail, const QString& pUrl, const QString& pAnexo, const QString& pNroOS,
                         const QString& pTipo, const QString& pStatus) {
    // Declared outside the try blocks because the handlers need UsuarioRetorno. If ContaGeral
    // itself raises, the first handler sees the default values of the structure.
    EmailServer::TContaEmail conta;
    TMailMessage mensagem;
    // Account and body are prepared apart from the sending, and a failure here is reported under
    // its own subject.
    try {
        conta = EmailServer::ContaGeral();
        mensagem.ContentType = QStringLiteral("text/plain; charset=\"utf-8\"");
        mensagem.Body = Corpo(pUrl, pNroOS, pTipo, pStatus);
    } catch (const Exception& e) {
        AvisaFalha(conta.UsuarioRetorno, QStringLiteral("Erro ao enviar e-mail de via Link de Pagamento."), e.Message());
        return e.Message();
    }
    const QString assunto = QStringLiteral("Erro ao enviar e-mail de Pagamento via Link de Pagamento.");
    try {
        mensagem.FromAddress = conta.Remetente;
        mensagem.FromName = conta.Remetente;
        // Accepts commas and semicolons, even mixed: "a; b,,c" gives a, b and c, as the empty
        // piece is skipped and the spaces are trimmed.
        for (const QString& endereco : pEmail.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
            mensagem.Recipients << endereco.trimmed();
        mensagem.Subject = Assunto(pTipo);
        // A named attachment that is not there leaves the message without it.
        if (!pAnexo.trimmed().isEmpty() && QFile::exists(pAnexo.trimmed()))
            mensagem.AttachFile(pAnexo.trimmed());
        TEmailVornObject email;
        // The account's flag picks the sending routine. Only the ordinary one takes the Ssl and
        // Tls settings; both report failure by returning false and leaving the reason in
        // MensagemErro.
        const bool enviado = conta.Office365 ? email.Enviar365(conta.Servidor, conta.Usuario, conta.Senha, conta.Porta,
                                                               mensagem, conta.TimeOut)
                                             : email.Enviar(conta.Servidor, conta.Usuario, conta.Senha, conta.Porta,
                                                            conta.Ssl, mensagem, conta.TimeOut, conta.Tls);
        // Callers recognise success by the empty string, so no other text may be returned here.
        if (enviado)
            return QString();
        // A refused sending arrives as false and not as an exception, so it needs the same notice
        // and return value as the handler below.
        AvisaFalha(conta.UsuarioRetorno, assunto, email.MensagemErro);
        return email.MensagemErro;
    } catch (const Exception& e) {
        AvisaFalha(conta.UsuarioRetorno, assunto, e.Message());
        return e.Message();
    }
}

}  // namespace TrelvoServer
