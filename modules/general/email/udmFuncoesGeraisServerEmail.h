#pragma once
// The automatic e-mails of the general-functions server module, sent from the branch's mail
// accounts over SMTP (TEmailVornObject). A send that fails is the operation's failure: it is told
// to the branch's return user and nothing is marked as sent.

#include <QString>
#include <QStringList>

#include "platform/data/DataPacket.h"

namespace EmailServer {

// One of the branch's two accounts (general or NF-e), password deciphered.
struct TContaEmail {
    QString Usuario, Senha, Servidor;
    int Porta = 0;
    bool Ssl = false, Tls = false, Office365 = false;
    int TimeOut = 10;
    QString Remetente;     // EMAIL_AGENDA / NFE_EMAIL_ENVIO
    QString NomeFantasia;  // display name of the HTML mails
    int UsuarioRetorno = -1;  // who is told of a failure; -1 nobody
};

TContaEmail ContaGeral();
TContaEmail ContaNfe();

// The HTML document of a mail whose content is text with CR LF line breaks.
QString CorpoHtml(const QString& conteudo);

// The scheduled report of an automatic run, to TAplicacao.AgendDest; a non-empty Padrao makes the
// attachment's file name the subject.
void EnviaEmails(const QString& Anexo, const QString& Padrao);
// A service-invoice notice of an automatic run: the lines of pMensagem as its body.
void EnviaEmailsNFSe(const QStringList& pMensagem);
void EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto, const QString& sPfCorpo,
                        const QString& sPfAnexo);
void EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                     const QString& PNrotitulo, const QString& pnroduplicata, double pvalor, const QString& pdatapagto);
// A rental receipt or invoice from the NF-e account; Retorno holds the reason when it was not sent.
// The template's "@NOME_CLIENTE@" is followed by " / " and the invoice's carrier when it has one.
void EnviaEmailsLocacao(const QString& Anexo, int Recibo, const QString& DataEmissao, QString& Retorno,
                        const QString& NumeroNota, const QString& SerieNota, const QString& NomeCliente);
bool EnviaEmailsarmazenagem(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                            const QString& pDestinatarios);
// pArquivos: rows of PDF_NOME and PDF_BOLETO, attached from a private temporary folder.
bool EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                               const QString& pDestinatarios, const TDataPacket& pArquivos, bool pEnvUsuario);
void PreparaEmailarmazenagem(const TDataPacket& pcdsPvAux);
void PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario);
bool ValidaDadosLinkBoleto(const TDataPacket& pcdsPvAux, int pCliente);

}  // namespace EmailServer
