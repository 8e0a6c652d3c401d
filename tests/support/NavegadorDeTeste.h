#pragma once
// A browser played by a script in a test's folder: it keeps the argument it was given and a copy
// of the local page that argument names, then runs what the test asks.

#include <QByteArray>
#include <QString>

class TNavegadorDeTeste {
public:
    // depois: shell lines run after the argument and the page are kept.
    explicit TNavegadorDeTeste(const QString& pasta, const QByteArray& depois = QByteArray());

    // The program to give as the browser.
    QString Programa() const { return programa_; }
    // The argument received within the time given, empty when none; taken, so the next call waits
    // for the next start.
    QString Argumento(int milissegundos = 5000);
    // The address the page of the last argument taken forwards to; empty when there was none.
    QString Endereco() const;

private:
    QString pasta_;
    QString programa_;
    QString pagina_;
};
