#pragma once
// Loads a plug-in of a folder beside the program by its plain file name, only when nobody but its
// owner can change what gets loaded: a link, anything but a regular file, or a file or folder on its
// way that the group or others may write is refused before anything is loaded. The plug-in is
// unloaded when its handle goes.

#include <QString>
#include <memory>

#include "platform/libs/SiblingLibrary.h"

// A plug-in file refused by the checks: never loaded.
class EPluginRefused : public ELibraryError {
public:
    using ELibraryError::ELibraryError;
};

class TPluginLibrary {
public:
    // <program folder>/<folder>/<fileName>; raises ELibraryError when either is not a plain name.
    static QString FileNameOf(const QString& folder, const QString& fileName);
    // Why the plug-in file may not be loaded; empty when it may.
    static QString Refusal(const QString& fileName);
    // Raises EPluginRefused naming the refusal, or ELibraryError with the loader's own error.
    static std::unique_ptr<TSiblingLibrary> Load(const QString& folder, const QString& fileName);
};
