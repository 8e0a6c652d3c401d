/*
 * Finds shared libraries in one folder, loads them through QLibrary and looks up their exports.
 * Bind shares one handle per name across the process, while Load gives the caller a new handle
 * each time. Both end in the private constructor, which throws unless loading succeeded, so
 * Resolve can count on a loaded library.
 */
#include "platform/libs/SiblingLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <map>

namespace {

QString ExecutableFolder() {
    // applicationDirPath needs the application object; before that exists, the path comes from the
    // /proc link.
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

QString TSiblingLibrary::LibraryFolder() {
    const QString overrideFolder = qEnvironmentVariable("QUELTA_LIB_DIR");
    return overrideFolder.isEmpty() ? ExecutableFolder() : overrideFolder;
}

QString TSiblingLibrary::FileNameOf(const QString& name) {
    return QDir(LibraryFolder()).filePath(QStringLiteral("lib%1.so").arg(name));
}

TSiblingLibrary& TSiblingLibrary::Bind(const QString& name) {
    static QMutex mutex;
    // Freed at exit like any static, but never unloaded (QLibrary unloads only when asked): exports
    // stay valid until the process ends.
    static std::map<QString, std::unique_ptr<TSiblingLibrary>> bound;
    // Held during the load as well, so two threads asking for the same name cannot both load it.
    QMutexLocker lock(&mutex);
    std::unique_ptr<TSiblingLibrary>& library = bound[name];
    // When Load throws, the entry stays in the map as null and the next Bind of that name tries
    // again.
    if (!library) {
        library = Load(name);
    }
    return *library;
}

std::unique_ptr<TSiblingLibrary> TSiblingLibrary::Load(const QString& name) {
    return std::unique_ptr<TSiblingLibrary>(new TSiblingLibrary(FileNameOf(name)));
}

TSiblingLibrary::TSiblingLibrary(const QString& fileName, bool unloads)
    : fileName_(fileName), library_(std::make_unique<QLibrary>(fileName)), unloads_(unloads) {
    if (!QFileInfo::exists(fileName)) {
        throw ELibraryError(QStringLiteral("Biblioteca não encontrada: %1").arg(fileName));
    }
    if (!library_->load()) {
        throw ELibraryError(QStringLiteral("Não foi possível carregar a biblioteca %1: %2")
                                .arg(fileName, library_->errorString()));
    }
}

TSiblingLibrary::~TSiblingLibrary() {
    // Addresses obtained from Resolve must not be used after an unload, so callers drop them
    // before the handle.
    if (unloads_) {
        library_->unload();
    }
}

void* TSiblingLibrary::Resolve(const char* exportName) {
    void* address = reinterpret_cast<void*>(library_->resolve(exportName));
    if (address == nullptr) {
        throw ELibraryError(QStringLiteral("Função %1 não encontrada na biblioteca %2")
                                .arg(QLatin1String(exportName), fileName_));
    }
    return address;
}
