#include "app/uParametrosLinha.h"

#include <QProcessEnvironment>

#include "core/QORUtilsTexto.h"
#include "platform/text/TextUtils.h"

QString ParametroProcesso(const QStringList& parametros) {
    QString valor;
    for (const QString& parametro : parametros) {
        if (UpperCase(parametro).contains(QLatin1String("/PRO"))) {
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
        if (antes != chave) {
            continue;
        }
        const QString campo = ExtraiToken(Trim(parametro), 2, QLatin1Char('='));
        valor = maiusculas ? UpperCase(campo) : campo;
    }
    return valor;
}

TDialogMode ModoExecucao(const QStringList& parametros) {
    const bool loginAutomatico = !ParametroChave(parametros, QStringLiteral("/USU"), true).isEmpty() &&
                                 (!ParametroChave(parametros, QStringLiteral("/SEN"), true).isEmpty() ||
                                  !qEnvironmentVariable(VariavelSenhaRelancamento).isEmpty());
    const bool semUsuario = ParametroAutomatico(parametros) == QLatin1String("S") || loginAutomatico ||
                            !ParametroProcesso(parametros).isEmpty();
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
