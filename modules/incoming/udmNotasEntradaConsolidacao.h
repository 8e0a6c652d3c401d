#pragma once
// What the units of the consolidation of a stored note share: the current note's fields and its
// key as bound values.

#include <QString>

#include "modules/general/session/uValoresSQL.h"

class TField;
class TdmNotasEntrada;

namespace Consolidacao {

QString Texto(const char* s);
// The field of the current note (cdsNFEntradaCon); raises when the note has no such column.
TField& CampoNota(const TdmNotasEntrada& notas, const char* nome);
// The session's company and branch as EMPRESA and REVENDA with the note's NUMERO, SERIE, TIPO and
// CONTADOR.
TValoresSQL ChaveNota(const TdmNotasEntrada& notas);

}  // namespace Consolidacao
