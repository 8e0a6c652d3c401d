/*
 * Turns a key press into one dataset action and tells the caller whether the key was used. The
 * dataset's state decides first: F9 acts in edit or insert, and the other keys act in browse, so a
 * move or a delete does not run over a pending edit.
 */
#include "controls/forms/TeclasCadastro.h"

#include "core/messages/QORUtilsMensagens.h"
#include "platform/data/DataSet.h"

namespace TeclasCadastro {

// The arrows and Home/End can arrive with KeypadModifier, so that flag is masked out; Ctrl+Shift
// still fails the comparison.
bool SoCtrl(Qt::KeyboardModifiers Modificadores) {
    return (Modificadores & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool Trata(TDataSet* Cadastro, int Tecla, Qt::KeyboardModifiers Modificadores) {
    if (Cadastro == nullptr) {
        return false;
    }
    const TDataSetState estado = Cadastro->State();
    const bool navegando = estado == dsBrowse;
    if (Tecla == Qt::Key_F9) {
        if (estado != dsEdit && estado != dsInsert) {
            return false;
        }
        Cadastro->Cancel();
        return true;
    }
    if (!navegando) {
        return false;
    }
    switch (Tecla) {
        case Qt::Key_F3:
            Cadastro->Insert();
            return true;
        case Qt::Key_Down:
            Cadastro->Next();
            return true;
        case Qt::Key_Up:
            Cadastro->Prior();
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!SoCtrl(Modificadores)) {
                return false;
            }
            Tecla == Qt::Key_Home ? Cadastro->First() : Cadastro->Last();
            return true;
        case Qt::Key_Delete:
            if (!SoCtrl(Modificadores)) {
                return false;
            }
            if (ExibeMensagem(QStringLiteral("Excluir este registro?"), mtConfirmation, {mbYes, mbNo}) ==
                mrYes) {
                Cadastro->Delete();
            }
            // Answering No also counts as handled, though nothing was deleted.
            return true;
        default:
            return false;
    }
}

}  // namespace TeclasCadastro
