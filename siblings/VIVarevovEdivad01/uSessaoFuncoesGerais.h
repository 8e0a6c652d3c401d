#pragma once
// The sessions of the general-functions library: one per server module, each holding the
// application context and connection it was last handed, and the checks run on them.

#include <QString>
#include <cstdint>

class TAplicacao;
class TSQLConnection;

namespace VV {

// The database version this library serves and the library's own version text.
extern const QString VersaoBanco;
extern const QString VersaoBiblioteca;

// Opens the session when versaoBD is the served version (blanks ignored); false otherwise.
bool Inicializa(const QString& versaoBD, intptr_t sessao);
void AtualizaContexto(TAplicacao* aplicacao, TSQLConnection* conexao, intptr_t sessao);

struct TContexto {
    TAplicacao* Aplicacao = nullptr;
    TSQLConnection* Conexao = nullptr;
};
// What the open session was last handed; raises Exception when the session is not open or has no
// connection.
TContexto Contexto(intptr_t sessao);
// Raises Exception with the reason when the session is unknown or the build is refused.
void VerificaVersao(const QString& programa, const QString& build, intptr_t sessao);
void Finaliza(intptr_t sessao);

// Compares two builds as dotted numbers: negative, 0 or positive.
int ComparaVersoes(const QString& a, const QString& b);

}  // namespace VV
