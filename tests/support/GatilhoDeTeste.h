#pragma once
// Triggers a test puts on the test database to make it refuse, or note, the program's writes, each
// written in the language of the database's kind (tests/support/TestDatabase.h): a test states the
// event and the row condition once and runs on either kind.

#include <QString>

class TSQLConnection;

// The trigger's moment: "before insert", "before update", "before update of COLUMN", "before
// delete", "after update", ... On the server, "update of COLUMN" fires when the column's value
// changes, the nearest it has to "when the statement sets it".
struct TGatilhoDeTeste {
    QString Nome;
    QString Momento;
    QString Tabela;
    QString Condicao;  // on the row, as "new.ORDEM = 3"; empty: every row
};

// The write fails with the message.
void CriaGatilhoQueRecusa(TSQLConnection& conexao, const TGatilhoDeTeste& gatilho, const QString& mensagem);
// The statement (an insert, an update) runs with the write.
void CriaGatilhoQueExecuta(TSQLConnection& conexao, const TGatilhoDeTeste& gatilho, const QString& comando);
// Drops a trigger either of them made.
void RemoveGatilho(TSQLConnection& conexao, const QString& nome);
