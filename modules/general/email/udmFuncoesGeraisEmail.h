#pragma once
// The client side of the automatic e-mails: the server senders with the caller's own types (dates
// as moments, written with the default date-time format).

#include <QString>
#include <QStringList>

#include "platform/data/DataPacket.h"
#include "platform/datetime/DateTime.h"

namespace EmailCliente {

void EnviaEmails(const QString& Anexo, const QString& Padrao);
void EnviaEmailsNFSe(const QStringList& pMensagem);
void EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto, const QString& sPfCorpo,
                        const QString& sPfAnexo);
void EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                     const QString& PNrotitulo, const QString& pnroduplicata, double pvalor, TDateTime pdatapagto);
void EnviaEmailsLocacao(const QString& Anexo, int Recibo, TDateTime DataEmissao, QString& Retorno,
                        const QString& NumeroNota, const QString& SerieNota, const QString& NomeCliente);
bool EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                               const QString& pDestinatarios, const TDataPacket& pArquivos, bool pEnvUsuario);
void PreparaEmailArmazenagem(const TDataPacket& pcdsPvAux);
void PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario);

}  // namespace EmailCliente
