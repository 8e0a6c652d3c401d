/*
 * Serves the program's own wording through Qt's translation lookup. A call to Substitui records a
 * group in a process-wide set and, the first time, installs the translator on the application.
 * From then on translate answers for recorded groups from an index built once out of the table,
 * and returns a null string for the others, which lets Qt go on to other translators and at last
 * to the source text.
 */
#include "core/context/uTextosBiblioteca.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <cstring>

namespace {

using namespace TextosBiblioteca;

// Joins the parts with line breaks; a null and an empty variant give the same key, so a first
// occurrence is found either way.
QByteArray Chave(const char* grupo, const char* biblioteca, const char* variante) {
    QByteArray chave = QByteArray(grupo) + '\n' + biblioteca;
    if (variante && *variante) {
        chave += '\n' + QByteArray(variante);
    }
    return chave;
}

// The rows by group, text and repetition: the first time a text comes in its group it has no
// variant, the next ones "2", "3", ...
const QHash<QByteArray, QString>& Indice() {
    static const QHash<QByteArray, QString> indice = [] {
        QHash<QByteArray, QString> mapa;
        QHash<QByteArray, int> vezes;
        for (const TLinha& linha : Tabela()) {
            // A new key starts at 0, so its first row counts 1 and gets no variant; a third equal
            // row counts 3 and is stored under "3".
            const int vez = ++vezes[Chave(linha.grupo, linha.biblioteca, nullptr)];
            const QByteArray variante = vez == 1 ? QByteArray() : QByteArray::number(vez);
            mapa.insert(Chave(linha.grupo, linha.biblioteca, variante.constData()),
                        QString::fromUtf8(linha.programa));
        }
        return mapa;
    }();
    return indice;
}

QSet<QByteArray>& Substituidos() {
    static QSet<QByteArray> grupos;
    return grupos;
}

// Qt's editors whose edit menu takes the edit-menu rows.
bool EditorDoQt(const char* contexto) {
    return std::strcmp(contexto, "QLineEdit") == 0 || std::strcmp(contexto, "QWidgetTextControl") == 0;
}

}  // namespace

QString TTextosBiblioteca::translate(const char* context, const char* sourceText, const char* disambiguation,
                                     int) const {
    if (!context || !sourceText) {
        return {};
    }
    // Both editor contexts share one group, so replacing kMenuEdicao switches them together.
    const char* grupo = EditorDoQt(context) ? kMenuEdicao : context;
    if (!Substituido(grupo)) {
        return {};
    }
    return Indice().value(Chave(grupo, sourceText, disambiguation));
}

void TTextosBiblioteca::Substitui(const char* grupo) {
    // Without an application the group is not recorded either, so the call has to be made again
    // later.
    if (!QCoreApplication::instance()) {
        return;
    }
    // An empty set stands for "translator not installed yet", so this test must come before the
    // insert below.
    if (Substituidos().isEmpty()) {
        // Installed last, so asked before the window library's own translations.
        QCoreApplication::installTranslator(new TTextosBiblioteca(QCoreApplication::instance()));
    }
    Substituidos().insert(grupo);
}

bool TTextosBiblioteca::Substituido(const char* grupo) {
    return Substituidos().contains(grupo);
}

void TTextosBiblioteca::AtualizaFormatosData() {
    // A process with a plain QCoreApplication has no widgets to notify.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    for (QWidget* controle : QApplication::allWidgets()) {
        QEvent mudanca(QEvent::LanguageChange);
        QCoreApplication::sendEvent(controle, &mudanca);
    }
}

QString TextosBiblioteca::Texto(const char* grupo, const char* biblioteca) {
    return QCoreApplication::translate(grupo, biblioteca);
}
