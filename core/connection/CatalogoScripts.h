#pragma once
// The compiled catalogue of the suite's database update scripts, read by the pending-scripts check.

#include <vector>

struct TScriptCatalogo {
    const char* Versao;  // database version, "5.05" to "5.17"
    const char* Rotulo;  // "(AUTO-" + ticket + ")"
    const char* Guid;    // identifier the script leaves in GER_SQL_EXECUTADO
};

// Every pair, version by version, each version's pairs in their order.
const std::vector<TScriptCatalogo>& CatalogoScripts();
