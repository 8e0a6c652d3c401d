/*
 * Sends one HTML e-mail through the SMTP account kept in the session branch's GER_REVENDA row.
 * EnviaEmail reads that account, builds the message from it and the arguments, then sends it by
 * one of two routes picked by the Office 365 flag. The branch's return user comes back through a
 * reference, so it is still known when a later step raises. A raised error and a false answer both
 * end as one text, in which the password is masked before GravaMensagem receives it.
 */
#include "modules/general/email/uGeralEmail.h"

#include "core/net/EmailVornObject.h"
#include "core/utils/QORUtils.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/text/Exceptions.h"

namespace {

constexpr int kTempoPadraoSegundos = 10;

// A header value on one line: what comes after a line break must not become a header of its own.
QString UmaLinha(const QString& texto) {
    QString limpo = texto;
    // A CRLF pair turns into two spaces, not one, so the text keeps its length.
    limpo.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return limpo;
}

QString Endereco(const QString& texto) {
    return UmaLinha(texto).trimmed();
}

struct TContaEmail {
    QString Usuario, Senha, Host, Agenda;
    int Porta = 0;
    // This default stands when READTIMEOUT is null, zero or negative.
    int TempoSegundos = kTempoPadraoSegundos;
    bool SSL = false, TLS = false, Office365 = false;
};

TContaEmail ContaDaRevenda(QVariant& usuarioRetorno) {
    const QVariantList revenda = PrimeiraLinhaSQL(
        QStringLiteral(
            "select USUARIO_EMAIL, SENHA_EMAIL, HOST_EMAIL, PORT_EMAIL, UTILIZA_SSL_EMAIL, REQUER_TLS_EMAIL, "
            "UTILIZA_OFFICE_365, READTIMEOUT, EMAIL_AGENDA, USUARIO_RETORNO from GER_REVENDA where "
            "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    if (revenda.isEmpty()) {
        throw Exception(QStringLiteral("Revenda sem configuração de e-mail."));
    }
    // Set before the password is decrypted and the mail built, so a failure in those steps still
    // has a user to report to. Without a branch row the throw above leaves it invalid and nobody
    // is told.
    usuarioRetorno = revenda.at(9);
    TContaEmail conta;
    conta.Usuario = revenda.at(0).toString();
    conta.Host = revenda.at(2).toString();
    conta.Porta = revenda.at(3).toInt();
    conta.SSL = revenda.at(4).toString() == QLatin1String("S");
    conta.TLS = revenda.at(5).toString() == QLatin1String("S");
    conta.Office365 = revenda.at(6).toString() == QLatin1String("S");
    if (revenda.at(7).toInt() > 0) {
        conta.TempoSegundos = revenda.at(7).toInt();
    }
    conta.Agenda = Endereco(revenda.at(8).toString());
    const QString senha = revenda.at(1).toString();
    // An empty stored password skips DeCript and stays empty, which also turns off the masking in
    // EnviaEmail.
    conta.Senha = senha.isEmpty() ? QString() : DeCript(senha);
    return conta;
}

TMailMessage MontaMensagem(const TContaEmail& conta, const QString& pAssunto, const QString& pMensagem,
                           const QString& pDestinatario, const QString& pAnexo, const QString& pEmailResposta,
                           const QString& pEmailCopia, const QString& pNomeConsultor) {
    TMailMessage mensagem;
    mensagem.ContentType = QStringLiteral("text/html");
    mensagem.Body = pMensagem;
    mensagem.FromAddress = conta.Agenda;
    mensagem.FromName = pNomeConsultor.isEmpty() ? conta.Agenda : UmaLinha(NomeCapitalizado(pNomeConsultor));
    mensagem.ReplyTo = pEmailResposta.trimmed().isEmpty() ? conta.Agenda : Endereco(pEmailResposta);
    if (!pEmailCopia.trimmed().isEmpty()) {
        // The copy goes out blind, so the main recipient does not see this address.
        mensagem.BccList.append(Endereco(pEmailCopia));
    }
    mensagem.Recipients.append(Endereco(pDestinatario));
    mensagem.Subject = UmaLinha(pAssunto);
    // A blank path means no attachment, while a path that cannot be read stops the mail before the
    // send.
    if (!pAnexo.trimmed().isEmpty() && !mensagem.AttachFile(pAnexo)) {
        throw Exception(QStringLiteral("Não foi possível ler o anexo %1.").arg(pAnexo));
    }
    return mensagem;
}

}  // namespace

QString NomeCapitalizado(const QString& nome) {
    QString resultado = nome.toLower();
    for (int i = 0; i < resultado.size(); ++i) {
        // Only a space starts a new word: "MARIA DA SILVA" gives "Maria Da Silva", but "ANA-MARIA"
        // gives "Ana-maria". The test for 0 comes first, so position -1 is not read.
        if (i == 0 || resultado.at(i - 1) == QLatin1Char(' ')) {
            resultado[i] = resultado.at(i).toUpper();
        }
    }
    return resultado;
}

void EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                const QString& pNomeConsultor, const TGravaMensagem& GravaMensagem) {
    QVariant usuarioRetorno;
    QString senha;
    QString erro;
    try {
        const TContaEmail conta = ContaDaRevenda(usuarioRetorno);
        // Copied out of the try block because the masking below needs it after a throw too.
        senha = conta.Senha;
        const TMailMessage mensagem = MontaMensagem(conta, pAssunto, pMensagem, pDestinatario, pAnexo,
                                                    pEmailResposta, pEmailCopia, pNomeConsultor);
        TEmailVornObject envio;
        const bool enviado = conta.Office365
                                 ? envio.Enviar365(conta.Host, conta.Usuario, conta.Senha, conta.Porta,
                                                   mensagem, conta.TempoSegundos)
                                 : envio.Enviar(conta.Host, conta.Usuario, conta.Senha, conta.Porta,
                                                conta.SSL, mensagem, conta.TempoSegundos, conta.TLS);
        // A send that answers false failed as much as one that raised.
        if (!enviado) {
            erro = envio.MensagemErro.isEmpty() ? QStringLiteral("Falha no envio do e-mail.")
                                                : envio.MensagemErro;
        }
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (erro.isEmpty() || usuarioRetorno.isNull() || !usuarioRetorno.isValid()) {
        return;
    }
    // The check is needed because replacing an empty text would put the mask before every
    // character of the error.
    if (!senha.isEmpty()) {
        erro.replace(senha, QStringLiteral("****"));
    }
    try {
        // An empty GravaMensagem raises std::bad_function_call, which the catch below takes as
        // well.
        GravaMensagem(0, usuarioRetorno.toInt(), QStringLiteral("Erro ao enviar e-mail"), erro);
    } catch (const std::exception&) {
        // Nothing is left to tell a failed send to.
    }
}
