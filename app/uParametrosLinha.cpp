/*
 * Reads the program's switches and passes a password and a process number from one copy of the
 * program to the next. The switch functions scan the whole list again at each call and keep no
 * state. The handover goes through environment variables: the Prepara functions write into the
 * child's environment, and the readers remove the variable once read, so that programs started
 * later do not inherit it.
 */
#include "app/uParametrosLinha.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QThread>
#include <cerrno>

#include "core/utils/QORUtilsTexto.h"
#include "platform/text/TextUtils.h"

QString ParametroProcesso(const QStringList& parametros) {
    QString valor;
    for (const QString& parametro : parametros) {
        if (UpperCase(parametro).contains(QLatin1String("/PRO"))) {
            // Pos counts from 1 and gives 0 when nothing is found. "/PRO=15" has its "=" at 5, so
            // the copy starts at 6 and gives "15"; a bare "/PRO" is copied from 1, whole, and so
            // still counts as a scheduled process.
            valor = Copy(parametro, Pos(QStringLiteral("="), parametro) + 1);
        }
    }
    return valor;
}

QString ParametroAutomatico(const QStringList& parametros) {
    QString valor;
    for (const QString& parametro : parametros) {
        if (UpperCase(parametro).contains(QLatin1String("/AUT="))) {
            valor = UpperCase(Copy(parametro, Pos(QStringLiteral("="), parametro) + 1));
        }
    }
    return valor;
}

QString ParametroChave(const QStringList& parametros, const QString& chave, bool maiusculas) {
    QString valor;
    for (const QString& parametro : parametros) {
        const QString maiusculo = UpperCase(parametro);
        const int igual = Pos(QStringLiteral("="), maiusculo);
        const QString antes = igual > 0 ? Copy(maiusculo, 1, igual - 1) : maiusculo;
        // The comparison is with upper-cased text, so chave has to be passed in upper case.
        if (antes != chave) {
            continue;
        }
        const QString campo = ExtraiToken(Trim(parametro), 2, QLatin1Char('='));
        valor = maiusculas ? UpperCase(campo) : campo;
    }
    return valor;
}

TDialogMode ModoExecucao(const QStringList& parametros) {
    const bool semUsuario =
        ParametroAutomatico(parametros) == QLatin1String("S") || !ParametroProcesso(parametros).isEmpty();
    return semUsuario ? TDialogMode::Headless : TDialogMode::OnScreen;
}

void PreparaSenhaRelancamento(QProcessEnvironment& ambiente, const QString& senha) {
    ambiente.insert(QString::fromLatin1(VariavelSenhaRelancamento), senha);
}

QString TomaSenhaRelancamento() {
    const QString senha = qEnvironmentVariable(VariavelSenhaRelancamento);
    qunsetenv(VariavelSenhaRelancamento);
    return senha;
}

void PreparaCopiaAnterior(QProcessEnvironment& ambiente) {
    ambiente.insert(QString::fromLatin1(VariavelCopiaAnterior),
                    QString::number(QCoreApplication::applicationPid()));
}

void PausaLoginAutomatico(int MaximoMs) {
    bool numero = false;
    const long long anterior = qEnvironmentVariable(VariavelCopiaAnterior).toLongLong(&numero);
    qunsetenv(VariavelCopiaAnterior);
    if (numero && anterior > 0) {
        // A process descriptor reports the end of a process that is not our child.
        const long descritor = ::syscall(SYS_pidfd_open, static_cast<pid_t>(anterior), 0U);
        // ESRCH means the earlier copy has already ended, so there is nothing to wait for. Another
        // failure to get the descriptor falls through to the fixed pause below.
        if (descritor < 0 && errno == ESRCH) {
            return;
        }
        if (descritor >= 0) {
            pollfd espera{static_cast<int>(descritor), POLLIN, 0};
            int pronto = 0;
            do {
                pronto = ::poll(&espera, 1, MaximoMs);
            } while (pronto < 0 && errno == EINTR);
            ::close(static_cast<int>(descritor));
            return;
        }
    }
    QThread::msleep(static_cast<unsigned long>(MaximoMs));
}
