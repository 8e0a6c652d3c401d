#pragma once
// An e-mail sent with the session branch's SMTP settings. It never raises: a failure becomes an
// internal message to the branch's return user.

#include <QString>
#include <functional>

// Writes an internal message: sender, recipient, subject, text.
using TGravaMensagem = std::function<void(int, int, const QString&, const QString&)>;

void EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                const QString& pNomeConsultor, const TGravaMensagem& GravaMensagem);
// Each word's first letter in capitals, the others in small letters.
QString NomeCapitalizado(const QString& nome);
