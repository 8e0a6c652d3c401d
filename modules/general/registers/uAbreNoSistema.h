#pragma once
// The shell's "open" of a file or folder: the desktop's URL opener; without a display nothing
// opens and the path goes to the log.

#include <QString>

void AbreNoSistema(const QString& caminho);
