#include "core/utils/QORUtilsArquivos.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>
#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"

namespace {

constexpr qint64 kLimiteLogRotativo = 500000;
constexpr qint64 kBlocoTamanho = 128;
constexpr int kEsperaMaximaMs = 3600000;

class TCursorOcupado {
public:
    TCursorOcupado() : ativo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (ativo_) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
    }
    ~TCursorOcupado() {
        if (ativo_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    TCursorOcupado(const TCursorOcupado&) = delete;
    TCursorOcupado& operator=(const TCursorOcupado&) = delete;

private:
    bool ativo_;
};

// The system's code for a program that could not be started.
int CodigoFalhaInicio(const QString& programa) {
    const QString caminho =
        programa.contains(QLatin1Char('/')) ? programa : QStandardPaths::findExecutable(programa);
    const QFileInfo info(caminho);
    if (caminho.isEmpty() || !info.exists()) {
        return ENOENT;
    }
    if (!info.isExecutable() || info.isDir()) {
        return EACCES;
    }
    return ENOEXEC;
}

// The file the process appended to last stays open: while its path leads to the same file and that
// file has the size the last append left, the next lines need neither an open and a close nor a look
// at the last byte, which was the break this process wrote. Opened for appending, so that each write
// lands at the end whoever else appends.
class TArquivoAcrescido {
public:
    ~TArquivoAcrescido() { Fecha(); }

    bool Acrescenta(const QByteArray& Caminho, const QByteArray& Linhas) {
        struct stat estado {};
        if (fd_ < 0 || Caminho != caminho_ || ::stat(Caminho.constData(), &estado) != 0 ||
            estado.st_dev != dispositivo_ || estado.st_ino != inode_) {
            if (!Abre(Caminho, estado)) {
                return false;
            }
        }
        char ultimo = '\n';
        const bool semQuebra = estado.st_size > 0 && estado.st_size != tamanho_ &&
                               ::pread(fd_, &ultimo, 1, estado.st_size - 1) == 1 && ultimo != '\n';
        const QByteArray texto = semQuebra ? '\n' + Linhas : Linhas;
        qsizetype gravados = 0;
        while (gravados < texto.size()) {
            const ssize_t n =
                ::write(fd_, texto.constData() + gravados, static_cast<size_t>(texto.size() - gravados));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            gravados += n;
        }
        // Another process appending meanwhile leaves the file longer than this: its end is looked at.
        tamanho_ = gravados == texto.size() ? estado.st_size + gravados : -1;
        return gravados == texto.size();
    }

private:
    bool Abre(const QByteArray& Caminho, struct stat& Estado) {
        Fecha();
        fd_ = ::open(Caminho.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            return false;
        }
        if (::fstat(fd_, &Estado) != 0) {
            // Nothing known of it: its lines go in, and the next append opens it again.
            Estado = {};
            inode_ = 0;
            dispositivo_ = 0;
            caminho_.clear();
            return true;
        }
        caminho_ = Caminho;
        dispositivo_ = Estado.st_dev;
        inode_ = Estado.st_ino;
        return true;
    }

    void Fecha() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
        tamanho_ = -1;
    }

    QByteArray caminho_;
    int fd_ = -1;
    dev_t dispositivo_ = 0;
    ino_t inode_ = 0;
    off_t tamanho_ = -1;
};

}  // namespace

bool AcrescentaLinhas(const QString& Arquivo, const QStringList& Linhas) {
    return AcrescentaLinhas(Arquivo, LinhasDoArquivo(Linhas));
}

QByteArray LinhasDoArquivo(const QStringList& Linhas) {
    QByteArray texto;
    for (const QString& linha : Linhas) {
        texto += linha.toUtf8();
        texto += '\n';
    }
    return texto;
}

bool AcrescentaLinhas(const QString& Arquivo, const QByteArray& Linhas) {
    static std::mutex trava;
    static TArquivoAcrescido arquivo;
    const QByteArray caminho = QFile::encodeName(Arquivo);
    const std::lock_guard<std::mutex> guarda(trava);
    return arquivo.Acrescenta(caminho, Linhas);
}

QString GravaLogArquivo(const QString& Arquivo, const QString& Texto) {
    const QString linha = QLatin1Char('[') + DateToStr(Date()) + QStringLiteral("] [") + TimeToStr(Time()) +
                          QStringLiteral("] : ") + Texto;
    if (!AcrescentaLinhas(Arquivo, {linha})) {
        throw Exception(QStringLiteral("Cannot create file \"%1\".").arg(Arquivo));
    }
    return QStringLiteral("NULL");
}

void GravaLogRotativo(const QString& Arquivo, const QString& Rotulo, const QString& Texto) {
    const QString linha = FormatDateTime(QStringLiteral("yyyy/mm/dd - hh:nn:ss:zzz"), Now()) +
                          QStringLiteral(" : ") + Rotulo + Texto;
    if (!AcrescentaLinhas(Arquivo, {linha})) {
        qWarning("GravaLogRotativo: cannot write %s", qUtf8Printable(Arquivo));
        return;
    }
    const QFileInfo info(Arquivo);
    if ((info.size() / kBlocoTamanho) * kBlocoTamanho <= kLimiteLogRotativo) {
        return;
    }
    const QString novoNome = info.absoluteDir().filePath(
        QStringLiteral("Log") + FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), Now()) +
        QStringLiteral(".txt"));
    if (!QFile::rename(Arquivo, novoNome)) {
        qWarning("GravaLogRotativo: cannot rename %s", qUtf8Printable(Arquivo));
    }
}

void LimpaArquivosExcedentes(const QString& Mascara, int Maximo) {
    const QFileInfo mascara(Mascara);
    QDir pasta = mascara.dir();
    const QStringList nomes =
        pasta.entryList({mascara.fileName()},
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = 0; i < nomes.size() - qMax(Maximo, 0); ++i) {
        if (!QFile::remove(pasta.filePath(nomes[i]))) {
            qWarning("LimpaArquivosExcedentes: cannot delete %s", qUtf8Printable(pasta.filePath(nomes[i])));
        }
    }
}

int ExecutaEAguarda(const QString& Programa, const QStringList& Argumentos) {
    auto processo = std::make_unique<QProcess>();
    {
        const TCursorOcupado cursor;
        processo->start(Programa, Argumentos);
        if (!processo->waitForStarted()) {
            return CodigoFalhaInicio(Programa);
        }
    }
    if (!processo->waitForFinished(kEsperaMaximaMs)) {
        // The program outlives the wait and keeps running: its handle is let go, not killed.
        (void)processo.release();
    }
    return 0;
}

void LiberaMemoria() {
    malloc_trim(0);
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

int MemoriaUsadaKB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    // The size of a /proc file reads as 0: read it whole rather than up to its size.
    for (const QByteArray& linha : status.readAll().split('\n')) {
        if (linha.startsWith("VmRSS:")) {
            // "VmRSS:     12345 kB"
            return linha.mid(6).trimmed().split(' ').value(0).toInt();
        }
    }
    return 0;
}

QString NomeModulo() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
