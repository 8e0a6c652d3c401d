#pragma once
// What the CT-e download takes from an authorised CT-e: its key, identification, issuer, service
// value and taker, and the document as it was received.

#include <QString>

#include "fiscal/bindings/cte300/procCTe_v300.h"

// The party whose document is the taker's: the toma4 group, or the party named by the toma3 code
// ("0" sender, "1" shipper, "2" receiver, "3" recipient); Nenhum when neither names one.
enum class TTomadorCTe { Toma4, Remetente, Expedidor, Recebedor, Destinatario, Nenhum };

struct TDadosCTe {
    QString Chave;  // the Id of infCte without its "CTe"
    QString Modelo;
    QString Serie;
    QString Numero;
    QString DataEmissao;  // dhEmi as written
    QString CNPJEmitente;
    QString IEEmitente;
    QString NomeEmitente;
    QString ValorPrestacao;  // vTPrest as written
    TTomadorCTe OrigemTomador = TTomadorCTe::Nenhum;
    QString Tomador;  // the CNPJ of that party, else its CPF; empty with Nenhum
    QString XML;      // the whole cteProc node, taken before anything was read
};

// Reads without adding anything to the document: absent groups read as empty, and the document's
// text stays byte for byte what it was.
TDadosCTe LeDadosCTe(const procCTe_v300::IXMLCteProc& cteProc);
