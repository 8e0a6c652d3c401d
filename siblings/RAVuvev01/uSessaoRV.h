#pragma once
// The sessions of the general library: per session id, whether it was started and the
// application context and connection of the current call.

#include <QString>

class TAplicacao;
class TSQLConnection;

namespace RV {

struct TSessao {
    bool Iniciada = false;
    TAplicacao* Aplicacao = nullptr;
    TSQLConnection* Conexao = nullptr;
};

// True when the library fits the database version.
bool Inicializa(const QString& versaoBD, int sessionId);
void Atualiza(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId);
void Finaliza(int sessionId);
// The started session with its context and connection; raises when it has none.
TSessao Sessao(int sessionId);

}  // namespace RV
