#pragma once
// The general server module's door to the sibling library KVPecas01 (stock moves between the
// columns of a part, closing entries): loaded from the program's folder when the module starts.

#include <QString>

#include "modules/general/session/uBibliotecaGeral01.h"

class TSQLConnection;

class TKVPecas01 : public TBibliotecaSessao {
public:
    // Loads libKVPecas01.so; raises ELibraryError when it is missing.
    TKVPecas01();

    double MovimentaItemCon(TSQLConnection* conexao, int empresa, int revenda, int codigoInterno,
                            const QString& campo, const QString& opcao, double quantidade, bool usaTransacao);
    bool LancaEncerramentoItem(int empresa, int revenda, int codigoInterno, TDateTime dataInicialMovimento,
                               bool encerramento);
};
