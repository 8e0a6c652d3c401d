#pragma once
// Binds a sibling library of the suite by name ("ZURuvar01" -> lib<Name>.so in the program's folder)
// and resolves its extern "C" exports by name. Failures raise ELibraryError naming the file or export.

#include <QLibrary>
#include <QString>
#include <memory>

#include "platform/text/Exceptions.h"

class ELibraryError : public Exception {
public:
    using Exception::Exception;
};

class TSiblingLibrary {
    friend class TPluginLibrary;

public:
    // The library bound once per process and kept until the process ends.
    static TSiblingLibrary& Bind(const QString& name);
    // Loads a library file of its own (the caller owns it).
    static std::unique_ptr<TSiblingLibrary> Load(const QString& name);

    // The folder libraries load from: QUELTA_LIB_DIR when set, else the folder of the program's real
    // file (a symbolic link to the program leads to where it and its libraries are installed).
    static QString LibraryFolder();
    static QString FileNameOf(const QString& name);

    ~TSiblingLibrary();
    TSiblingLibrary(const TSiblingLibrary&) = delete;
    TSiblingLibrary& operator=(const TSiblingLibrary&) = delete;

    const QString& FileName() const { return fileName_; }
    void* Resolve(const char* exportName);
    template <typename Function>
    Function Export(const char* exportName) {
        return reinterpret_cast<Function>(Resolve(exportName));
    }

private:
    // A plug-in (unloads) is loaded for one use and unloaded when this goes; a sibling stays.
    explicit TSiblingLibrary(const QString& fileName, bool unloads = false);

    QString fileName_;
    std::unique_ptr<QLibrary> library_;
    bool unloads_ = false;
};
