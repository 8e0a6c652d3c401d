#pragma once
// The record keys every register window shares: F9 cancels an edit; with the record at rest F3
// inserts, the arrows move one record, Ctrl+Home/End go to the first and last, Ctrl+Del deletes
// after a confirmation. Escape, F2 and F8 differ between windows and stay with them.

#include <Qt>

class TDataSet;

namespace TeclasCadastro {

// Handles one of the shared keys on the window's dataset; true when it acted.
bool Trata(TDataSet* Cadastro, int Tecla, Qt::KeyboardModifiers Modificadores);

// Only Ctrl held, the keypad's own flag aside.
bool SoCtrl(Qt::KeyboardModifiers Modificadores);

}  // namespace TeclasCadastro
