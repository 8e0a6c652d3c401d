#pragma once
// The sessions of the general library: per session id, whether it was started and the
// application context and connection of the current call.

#include <QString>
#include <memory>

class TAplicacao;
class TSQLConnection;

namespace RV {

class TLeiturasDaNota;

struct TSessao {
    bool Iniciada = false;
    TAplicacao* Aplicacao = nullptr;
    TSQLConnection* Conexao = nullptr;
    // While the program imports an invoice.
    std::shared_ptr<TLeiturasDaNota> Leituras;
    // While the program runs a batch of invoices: the reads its invoices share.
    std::shared_ptr<TLeiturasDaNota> DoLote;
};

// True when the library fits the database version.
bool Inicializa(const QString& versaoBD, int sessionId);
void Atualiza(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId);
void Finaliza(int sessionId);
// An invoice's import starts (with nothing read yet) or ends; a session not started has none.
void Nota(bool emCurso, int sessionId);
// A batch run starts or ends: in between each invoice starts with the run's reads.
void Lote(bool emCurso, int sessionId);
// The started session with its context and connection; raises when it has none.
TSessao Sessao(int sessionId);

}  // namespace RV
