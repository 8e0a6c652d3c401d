// cifra-concorrente <key folder> <start file>: one of many programs starting together on a new
// folder. Waits until the start file exists, then enciphers a fixed text with the folder's key and
// prints the result; a failure prints the library's reason on the error output and ends with 1.

#include <QFileInfo>
#include <QThread>
#include <cstdio>

#include "platform/libs/SiblingLibrary.h"
#include "siblings/ZURuvar01/ZURuvar01.h"

namespace {

ZUTextoIn In(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size())};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        return 2;
    }
    try {
        TSiblingLibrary& lib = TSiblingLibrary::Bind(QStringLiteral("ZURuvar01"));
        lib.Export<void (*)(ZUTextoIn)>("DLL_DefineDiretorioChave")(In(QString::fromLocal8Bit(argv[1])));
        const QString inicio = QString::fromLocal8Bit(argv[2]);
        while (!QFileInfo::exists(inicio)) {
            QThread::usleep(200);
        }
        ZUTexto resultado{};
        const QString texto = QStringLiteral("senha do banco");
        const bool ok = lib.Export<int32_t (*)(ZUTexto*, ZUTextoIn)>("DLL_Cript")(&resultado, In(texto)) == 1;
        const QByteArray saida =
            QString(reinterpret_cast<const QChar*>(resultado.Dados), resultado.Tamanho).toUtf8();
        lib.Export<void (*)(ZUTexto*)>("DLL_Libera")(&resultado);
        std::fputs(saida.constData(), ok ? stdout : stderr);
        return ok ? 0 : 1;
    } catch (const Exception& e) {
        std::fputs(e.Message().toUtf8().constData(), stderr);
        return 1;
    }
}
