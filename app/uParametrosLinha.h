#pragma once
// The program's command-line switches: each is one parameter "key=value", looked for in every
// parameter, with the recognition rule of its key. And what a relaunched copy of the program is
// handed outside its command line: the password and the copy that started it.

#include <QString>
#include <QStringList>

#include "platform/ui/DialogService.h"

class QProcessEnvironment;

// "/PRO": the upper-cased parameter holds "/PRO" anywhere; the value is everything after the first
// "=" as typed; the last such parameter wins.
QString ParametroProcesso(const QStringList& parametros);
// "/AUT=": the upper-cased parameter holds "/AUT=" anywhere; everything after the first "=",
// upper-cased; the last such parameter wins.
QString ParametroAutomatico(const QStringList& parametros);
// "/USU", "/SEN", "/EMP", "/REV", "/MEN": the text before the first "=" of the upper-cased
// parameter is the key; the value is the text between the first and the second "=" of the trimmed
// parameter (upper-cased with maiusculas); a later parameter with the key replaces an earlier one.
QString ParametroChave(const QStringList& parametros, const QString& chave, bool maiusculas);

// Whether a person is at the screen, from the switches: an automatic batch ("/AUT=S", which every
// relaunched copy carries) and a scheduled process ("/PRO") run without one; a login from the
// switches is a person's shortcut.
TDialogMode ModoExecucao(const QStringList& parametros);

// The environment variable that carries the password to a relaunched program.
inline constexpr const char* VariavelSenhaRelancamento = "QUELTA_SENHA_LOGIN";
// Puts the password, whole, into the child's environment.
void PreparaSenhaRelancamento(QProcessEnvironment& ambiente, const QString& senha);
// The password left by the parent program, once: the variable is removed from this process.
QString TomaSenhaRelancamento();

// The environment variable that names, to a relaunched program, the process of the copy that started it.
inline constexpr const char* VariavelCopiaAnterior = "QUELTA_COPIA_ANTERIOR";
// Names the running process as the child's predecessor.
void PreparaCopiaAnterior(QProcessEnvironment& ambiente);
// The pause before an automatic login, which lets the copy that started this one finish its end (its
// station mark and session) first. A relaunched copy waits for exactly that end, at most MaximoMs;
// any other start pauses MaximoMs. The variable is removed from this process.
void PausaLoginAutomatico(int MaximoMs);
