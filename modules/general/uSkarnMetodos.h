#pragma once
// The mapping between the suite's branches and the branch codes of the EIS tables, rewritten when a
// branch is saved.

// Releases the branch's old EIS mapping and maps it to the chosen EIS codes (none when either is 0).
void AtualizaRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS);
void IncluiRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS);
