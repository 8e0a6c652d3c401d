/*
 * Forwards each call to the EmailServer function for the same job, changing nothing but dates,
 * which become text. Failures are dealt with on the server side, so how a caller learns of one
 * depends on the function it called.
 */
#include "modules/general/email/udmFuncoesGeraisEmail.h"

#include "modules/general/email/udmFuncoesGeraisServerEmail.h"

namespace EmailCliente {

void EnviaEmails(const QString& Anexo, const QString& Padrao) {
    EmailServer::EnviaEmails(Anexo, Padrao);
}

void EnviaEmailsNFSe(const QStringList& pMensagem) {
    EmailServer::EnviaEmailsNFSe(pMensagem);
}

void EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto, const QString& sPfCorpo,
                        const QString& sPfAnexo) {
    EmailServer::EnviaEmailGenerico(sPfDestinatario, sPfAssunto, sPfCorpo, sPfAnexo);
}

void EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                     const QString& PNrotitulo, const QString& pnroduplicata, double pvalor, TDateTime pdatapagto) {
    // The supplier reads the date exactly as written here, since the server puts this text into
    // the body unchanged.
    EmailServer::EnviaEmailPagar(PDestinatario, pempresa, prevenda, PNrotitulo, pnroduplicata, pvalor,
                                 DateTimeToStr(pdatapagto));
}

void EnviaEmailsLocacao(const QString& Anexo, int Recibo, TDateTime DataEmissao, QString& Retorno,
                        const QString& NumeroNota, const QString& SerieNota, const QString& NomeCliente) {
    // Retorno goes by reference: the server empties it first, leaves it empty on success and
    // otherwise fills it with the error text.
    EmailServer::EnviaEmailsLocacao(Anexo, Recibo, DateTimeToStr(DataEmissao), Retorno, NumeroNota, SerieNota,
                                    NomeCliente);
}

bool EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                               const QString& pDestinatarios, const TDataPacket& pArquivos, bool pEnvUsuario) {
    // False means the send failed, and the server has by then tried to tell the branch's return
    // user.
    return EmailServer::EnviaEmailsTitulosReceber(pAssunto, pConteudo, pEmailUsuario, pDestinatarios, pArquivos,
                                                  pEnvUsuario);
}

void PreparaEmailArmazenagem(const TDataPacket& pcdsPvAux) {
    EmailServer::PreparaEmailarmazenagem(pcdsPvAux);
}

void PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario) {
    EmailServer::PreparaEmailTitulosReceber(pcdsPvAux, pEnvUsuario);
}

}  // namespace EmailCliente
