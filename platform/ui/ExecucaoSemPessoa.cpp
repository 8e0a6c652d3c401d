#include "platform/ui/ExecucaoSemPessoa.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QThreadPool>
#include <QWidget>
#include <QtGlobal>

// Glib's dispatcher, Qt's default where glib is present, wakes its loop with a system call for every
// posted event, and every control a window makes posts some: a batch file's import dialog alone
// posts about 150. Qt's own dispatcher wakes once per round. Only a desktop theme's native dialogs
// need glib's loop, and no person sees them in these processes.
void EscolheDespachoEventos(bool semPessoa) {
    if (qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        return;
    }
    if (semPessoa || qgetenv("QT_QPA_PLATFORM") == QByteArrayLiteral("offscreen")) {
        qputenv("QT_NO_GLIB", "1");
    }
}

// Qt splits every tall fill of a paint over its global pool, a thread per core. Nobody waits on the
// paint of an unattended run, and the copy that hands over is still ending beside it: one helper
// thread paints the same pixels without starting and waking the rest.
void PintaComUmaLinha(bool semPessoa) {
    if (semPessoa) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
}

// The first paint of a main window and the repaints of a batch walk go into a buffer nobody reads.
void PintaSoQuandoRetratada(QWidget& janela, bool semPessoa) {
    if (semPessoa && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        janela.setUpdatesEnabled(false);
    }
}
