/*
 * Turns a folder name and a file name into a path under the library folder, examines that path
 * with lstat, and loads the file when nothing speaks against it. A refusal travels as text: empty
 * means go on, and Load throws any other as EPluginRefused. The checks have to come before the
 * load, because loading a library already runs its initialisers.
 */
#include "platform/libs/PluginLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// A separator or ".." could lead out of the library folder, and a zero character would cut the
// path short once it is passed on as a C string.
bool NomeSimples(const QString& nome) {
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) && !nome.contains(QChar(0));
}

// Mode 0775 carries S_IWGRP and answers true; 0755 answers false.
bool OutrosEscrevem(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why the folder may not hold a plug-in; empty when it may.
QString RecusaDaPasta(const QString& pasta) {
    struct stat info {};
    // lstat describes a link itself, where stat would follow it and the S_ISLNK test below could
    // never match.
    if (lstat(QFile::encodeName(pasta).constData(), &info) != 0) {
        return QStringLiteral("Pasta não encontrada: %1").arg(pasta);
    }
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("A pasta %1 é um link: a biblioteca não será carregada.").arg(pasta);
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 não é uma pasta: a biblioteca não será carregada.").arg(pasta);
    }
    if (OutrosEscrevem(info)) {
        return QStringLiteral("A pasta %1 pode ser alterada por outros usuários: a biblioteca não será carregada.")
            .arg(pasta);
    }
    return QString();
}

}  // namespace

QString TPluginLibrary::FileNameOf(const QString& folder, const QString& fileName) {
    for (const QString& nome : {folder, fileName}) {
        if (!NomeSimples(nome)) {
            throw ELibraryError(QStringLiteral("Nome de biblioteca inválido: %1").arg(nome));
        }
    }
    return QDir(TSiblingLibrary::LibraryFolder()).filePath(folder + QLatin1Char('/') + fileName);
}

QString TPluginLibrary::Refusal(const QString& fileName) {
    struct stat info {};
    if (lstat(QFile::encodeName(fileName).constData(), &info) != 0) {
        return QStringLiteral("Biblioteca não encontrada: %1").arg(fileName);
    }
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("A biblioteca %1 é um link e não será carregada.").arg(fileName);
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("A biblioteca %1 não é um arquivo comum e não será carregada.").arg(fileName);
    }
    if (OutrosEscrevem(info)) {
        return QStringLiteral("A biblioteca %1 pode ser alterada por outros usuários e não será carregada.")
            .arg(fileName);
    }
    // Whoever may write the plug-in's folder or the program's folder may put another file in its place.
    const QString pasta = QFileInfo(fileName).absolutePath();
    // For /opt/app/plugins/x.so this takes /opt/app/plugins, then /opt/app; the first reason found
    // is returned.
    for (const QString& caminho : {pasta, QFileInfo(pasta).absolutePath()}) {
        if (const QString recusa = RecusaDaPasta(caminho); !recusa.isEmpty()) {
            return recusa;
        }
    }
    return QString();
}

std::unique_ptr<TSiblingLibrary> TPluginLibrary::Load(const QString& folder, const QString& fileName) {
    const QString arquivo = FileNameOf(folder, fileName);
    if (const QString recusa = Refusal(arquivo); !recusa.isEmpty()) {
        throw EPluginRefused(recusa);
    }
    // The constructor is private, so std::make_unique cannot call it; true makes the destructor
    // unload the library.
    return std::unique_ptr<TSiblingLibrary>(new TSiblingLibrary(arquivo, true));
}
