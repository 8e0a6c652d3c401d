#pragma once
// The file update check: compares the executable and the suite's sibling libraries beside it with
// the copies in the update folder and starts the suite's updater when something must be replaced.

#include <QString>
#include <QStringList>

// The sibling libraries compared, in the order they are listed to the updater.
const QStringList& BibliotecasAtualizaveis();

// The updater's arguments for the state of the two folders: the executable's copy (carrying the
// outdated libraries along), else the outdated libraries alone; empty when nothing is to be replaced.
QStringList ArgumentosAtualizador(const QString& pastaAtualizacao, const QString& executavel, bool forcado,
                                  bool silencioso);

// True when the updater was started now or earlier in this run. Forced starts the updater for any
// copy of the executable in the update folder; silent shows no message and tells the updater so.
bool VerificaVersaoArquivos(const QString& pastaAtualizacao, const QString& executavel, bool forcado,
                            bool silencioso);
