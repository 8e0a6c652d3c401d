#pragma once
// Small database helpers of the parts client rules: bound statements on the program's connection,
// the apply block that keeps an apply and the writes that follow it together, and the counter
// call that suits the connection's state.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

class TSQLConnection;
class TParams;

namespace Pecas {

// A date value to bind as a date (a bare TDateTime would bind as a number).
struct TData {
    double Valor = 0;
};

using TValores = std::initializer_list<std::pair<const char*, QVariant>>;

TSQLConnection& Conexao();
using TLista = std::vector<std::pair<QString, QVariant>>;
// The ":NAME" values as parameters; a TData binds as a date.
TParams Parametros(TValores valores);
TParams Parametros(const TLista& valores);
// Runs a statement with ":NAME" values bound; rows affected. Raises on failure.
int Executa(const QString& sql, TValores valores = {});
// The first column of the first row, or an invalid QVariant without rows.
QVariant Valor(const QString& sql, TValores valores = {});

// A transaction of its own when the connection has none, else a savepoint inside the caller's.
// Undone on destruction unless confirmed.
class TBlocoAplicacao {
public:
    TBlocoAplicacao();
    TBlocoAplicacao(TSQLConnection& conexao, const QString& nome);
    ~TBlocoAplicacao();
    TBlocoAplicacao(const TBlocoAplicacao&) = delete;
    TBlocoAplicacao& operator=(const TBlocoAplicacao&) = delete;
    void Confirma();
    void Desfaz();

private:
    TSQLConnection& conexao_;
    QString nome_;
    bool propria_ = false;
    bool aberto_ = true;
};

// The next number of a counter, inside the open transaction when there is one.
qint64 ProximoNumero(int empresa, int revenda, const QString& tabela, const QString& campo);

}  // namespace Pecas

Q_DECLARE_METATYPE(Pecas::TData)
