#pragma once
// The datasets of the parts pair, one line each: the server statement with its provider, the
// client's parameters, the columns that identify a row and those never written, and the display
// formats the client gives its fields at every open. Both halves of the pair build from it.

#include <QString>
#include <span>

#include "platform/data/DataSetProvider.h"

// What the client does after a post or delete of the dataset.
enum class TAplicacaoPeca {
    Imediata,  // applied at once (with the audit of the register, when it has one)
    NoLog      // kept in the change log until the dataset's user applies it
};

struct TDataSetPeca {
    const char* Nome;        // "Categoria": cdsCategoria, sdsCategoria, dspCategoria
    const char* Texto;       // designed statement; empty for work datasets
    const char* Parametros;  // client parameters, ";"-separated
    TProviderOptions Opcoes;
    TUpdateMode Modo;
    // Row key marked at every open, ";"-separated; null: no AfterOpen, the provider's defaults.
    const char* Chave;
    const char* NaoGravados;  // columns neither written nor in the WHERE set
    // "FIELD=format" joined by "|"; a leading "?" makes the field optional.
    const char* Formatos;
    TAplicacaoPeca Aplicacao;
};

std::span<const TDataSetPeca> DataSetsPeca();
// Whether the client's component of the declaration is a client query dataset ("sds" + name, the
// suite's dataset class) rather than a client dataset ("cds" + name).
bool ConsultaCliente(const QString& nome);
