#pragma once
// The database clock and the internal mail of the general library.

#include <QString>

#include "platform/datetime/DateTime.h"

class TAplicacao;
class TSQLConnection;

namespace RV {

TDateTime DataHoraBD(TSQLConnection& conexao, const TAplicacao& aplicacao, bool dataBanco, bool fusoHorario);
void GravaMensagem(TSQLConnection& conexao, const TAplicacao& aplicacao, int usuarioOrigem,
                   int usuarioDestino, const QString& assunto, const QString& mensagem);

}  // namespace RV
