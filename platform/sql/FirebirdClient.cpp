/*
 * Creates Firebird databases and cancels running operations through the client library, which is
 * loaded at run time on first use instead of being linked. Both public functions take their entry
 * points from one shared table and check for null before calling. Creation reports failure by
 * throwing ESQLError, while cancelling stays silent.
 */
#include "platform/sql/FirebirdClient.h"

#include <dlfcn.h>

#include <cstdint>

#include "platform/sql/SQLConnection.h"

namespace {

using TStatus = std::intptr_t;
using THandle = unsigned int;
using TExecuteImmediate = TStatus (*)(TStatus*, THandle*, THandle*, unsigned short, const char*, unsigned short,
                                      const void*);
using TDetach = TStatus (*)(TStatus*, THandle*);
using TInterpret = std::int32_t (*)(char*, unsigned int, const TStatus**);
using TCancel = TStatus (*)(TStatus*, THandle*, unsigned short);

constexpr int kStatusLength = 20;
constexpr unsigned short kDialect = 3;
constexpr unsigned short kCancelRaise = 3;

// A pointer stays null when the library or that symbol is not found.
struct TClientLibrary {
    TExecuteImmediate ExecuteImmediate = nullptr;
    TDetach Detach = nullptr;
    TInterpret Interpret = nullptr;
    TCancel Cancel = nullptr;
};

const TClientLibrary& ClientLibrary() {
    // Initialised once, even with several threads calling. A failed load is remembered too, so a
    // library installed later is seen only by a new process. The handle is never closed, which
    // keeps the pointers valid.
    static const TClientLibrary library = [] {
        TClientLibrary loaded;
        void* handle = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return loaded;
        loaded.ExecuteImmediate = reinterpret_cast<TExecuteImmediate>(dlsym(handle, "isc_dsql_execute_immediate"));
        loaded.Detach = reinterpret_cast<TDetach>(dlsym(handle, "isc_detach_database"));
        loaded.Interpret = reinterpret_cast<TInterpret>(dlsym(handle, "fb_interpret"));
        loaded.Cancel = reinterpret_cast<TCancel>(dlsym(handle, "fb_cancel_operation"));
        return loaded;
    }();
    return library;
}

QString StatusText(const TClientLibrary& library, const TStatus* status) {
    QStringList lines;
    char buffer[512];
    const TStatus* cursor = status;
    // Each call writes one message and moves the cursor to the next; zero means the status vector
    // is used up.
    while (library.Interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << QString::fromLocal8Bit(buffer);
    return lines.join(QLatin1Char('\n'));
}

QString Quoted(QString text) {
    // Doubling keeps a quote inside the literal: O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

}  // namespace

void CreateFirebirdDatabase(const QString& address, const QString& user, const QString& password) {
    const TClientLibrary& library = ClientLibrary();
    // Cancel is not required here, so a client without it can still create databases.
    if (library.ExecuteImmediate == nullptr || library.Detach == nullptr || library.Interpret == nullptr)
        throw ESQLError(QStringLiteral("The Firebird client library (libfbclient.so.2) is not installed"));
    const QByteArray statement = (QStringLiteral("CREATE DATABASE ") + Quoted(address) + QStringLiteral(" USER ") +
                                  Quoted(user) + QStringLiteral(" PASSWORD ") + Quoted(password) +
                                  QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8"))
                                     .toUtf8();
    TStatus status[kStatusLength] = {};
    // Both handles start at zero because no attachment exists yet; a successful CREATE DATABASE
    // fills in the database handle.
    THandle database = 0;
    THandle transaction = 0;
    library.ExecuteImmediate(status, &database, &transaction, static_cast<unsigned short>(statement.size()),
                             statement.constData(), kDialect, nullptr);
    // An error is a leading 1 followed by a nonzero code; the vector can also carry warnings,
    // which do not throw.
    if (status[0] == 1 && status[1] != 0)
        throw ESQLError(StatusText(library, status));
    // The creating statement leaves the new database attached, so it must be released here.
    library.Detach(status, &database);
}

void CancelFirebirdOperation(unsigned int attachment) {
    const TClientLibrary& library = ClientLibrary();
    if (library.Cancel == nullptr)
        return;
    // Required by the call but not read: the outcome is not reported to the caller.
    TStatus status[kStatusLength] = {};
    // "Nothing to cancel" when the statement ended meanwhile: it leaves no mark on the next one.
    library.Cancel(status, &attachment, kCancelRaise);
}
