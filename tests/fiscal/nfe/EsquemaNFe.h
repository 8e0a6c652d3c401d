#pragma once
// The official NF-e schemas of layouts 4.00 and 2.00, to check written and received documents in tests.
// The NFe's signature is optional here: the writer's output is not signed yet.

#include <QString>

// What the schema of the layout says of the first NFe element of xml: empty when it is valid,
// otherwise the validator's messages (or why it could not check).
QString ErrosDeEsquemaNFe(const QString& xml, const QString& versao);
