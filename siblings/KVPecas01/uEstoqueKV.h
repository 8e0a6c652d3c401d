#pragma once
// Stock moves and closing entries of the parts library (rules in KVPecas01.h).

#include <QString>

#include "platform/datetime/DateTime.h"

class TSQLConnection;

namespace KV {

// Sessions: started with a fitting database version, then given the connection of each call.
bool Inicializa(const QString& versaoBD, int sessionId);
void Atualiza(void* aplicacao, TSQLConnection* conexao, int sessionId);
void Finaliza(int sessionId);
TSQLConnection& ConexaoDaSessao(int sessionId);

double MovimentaItem(TSQLConnection& conexao, int empresa, int revenda, int item, const QString& campo,
                     const QString& opcao, double quantidade, bool usaTransacao);
bool LancaEncerramentoItem(TSQLConnection& conexao, int empresa, int revenda, int item, TDateTime data,
                           bool encerramento);

}  // namespace KV
