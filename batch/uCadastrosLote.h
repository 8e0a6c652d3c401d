#pragma once
// The two register tasks of the batch window: the load of a supplier item-code file into
// PEC_ITEM_FORNECEDOR ("De Para") and the deletion of an invoice the batch registered ("Excluir").
// Both run in one database transaction each, bind every value from outside, and report through the
// run log and the dialog service.

#include <QString>

class TLogExecucao;

enum class TFimDePara { Concluida, LinhaInvalida, ErroBanco };

struct TResultadoDePara {
    TFimDePara Fim = TFimDePara::Concluida;
    int Linhas = 0;
    int Descartadas = 0;
    int Incluidas = 0;
    int Substituidas = 0;
};

// Loads the file's lines "CNPJ;supplier item code;public item code" (the file must exist). Every line
// is checked; an invalid line or a database error undoes the whole load. A link of the same supplier
// and stock item is kept when the file names the same code, and takes the file's code otherwise.
TResultadoDePara ImportaDePara(const QString& Caminho, TLogExecucao& Log);

// Deletes the invoice of that access key that the batch registered (status "L") in the logged-in
// company and branch, with its items, options row, additional data, devolution links, contact and
// operation rows, in one transaction. False (after its message) when there is no such invoice; a
// database error undoes everything and raises its text.
bool ExcluiNotaLegado(const QString& Chave);
