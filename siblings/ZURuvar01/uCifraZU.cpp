#include "siblings/ZURuvar01/uCifraZU.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ZU {

namespace {

constexpr int KeySize = 64;  // AES-256-SIV takes two 256-bit keys
constexpr int TagSize = 16;

struct KeyState {
    QMutex mutex;
    QString folder;
    QByteArray key;
};

KeyState& State() {
    static KeyState state;
    return state;
}

struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

QByteArray ReadKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ECifra(QStringLiteral("Não foi possível ler o arquivo de chave %1").arg(path));
    }
    const QByteArray key = file.readAll();
    if (key.size() != KeySize) {
        throw ECifra(QStringLiteral("Arquivo de chave inválido: %1").arg(path));
    }
    return key;
}

// Creates the key file exclusively; false when another process created it first.
bool CreateKeyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw ECifra(QStringLiteral("Não foi possível criar o arquivo de chave %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    unsigned char key[KeySize];
    const bool ok = RAND_bytes(key, KeySize) == 1 && ::write(fd, key, KeySize) == KeySize && ::fsync(fd) == 0;
    OPENSSL_cleanse(key, KeySize);
    ::close(fd);
    if (!ok) {
        ::unlink(native.constData());
        throw ECifra(QStringLiteral("Não foi possível gravar o arquivo de chave %1").arg(path));
    }
    return true;
}

QByteArray Key() {
    KeyState& state = State();
    QMutexLocker lock(&state.mutex);
    if (!state.key.isEmpty()) {
        return state.key;
    }
    if (state.folder.isEmpty()) {
        throw ECifra(QStringLiteral("Diretório do arquivo de chave não definido"));
    }
    const QString path = QDir(state.folder).filePath(QLatin1String(NomeArquivoChave));
    if (!QFile::exists(path)) {
        CreateKeyFile(path);
    }
    state.key = ReadKeyFile(path);
    return state.key;
}

std::unique_ptr<EVP_CIPHER_CTX, ContextFree> NewContext(bool encrypt, const QByteArray& key) {
    std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (!cipher || !ctx ||
        (encrypt ? EVP_EncryptInit_ex2(ctx.get(), cipher.get(), k, nullptr, nullptr)
                 : EVP_DecryptInit_ex2(ctx.get(), cipher.get(), k, nullptr, nullptr)) != 1) {
        throw ECifra(QStringLiteral("Cifra AES-256-SIV indisponível"));
    }
    return ctx;
}

}  // namespace

void DefineDiretorioChave(const QString& diretorio) {
    KeyState& state = State();
    QMutexLocker lock(&state.mutex);
    if (state.folder != diretorio) {
        state.folder = diretorio;
        state.key.clear();
    }
}

QString Cript(const QString& texto) {
    if (texto.isEmpty()) {
        return QString();
    }
    const QByteArray plain = texto.toUtf8();
    auto ctx = NewContext(true, Key());
    QByteArray out(TagSize + plain.size(), Qt::Uninitialized);
    auto* body = reinterpret_cast<unsigned char*>(out.data()) + TagSize;
    int length = 0, finalLength = 0;
    if (EVP_EncryptUpdate(ctx.get(), body, &length, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, TagSize, out.data()) != 1) {
        throw ECifra(QStringLiteral("Falha ao cifrar o texto"));
    }
    return QString::fromLatin1(out.toBase64());
}

QString DeCript(const QString& texto) {
    if (texto.isEmpty()) {
        return QString();
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& data = decoded.decoded;
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || data.size() <= TagSize ||
        QString::fromLatin1(data.toBase64()) != texto) {
        throw ECifra(QStringLiteral("Texto cifrado inválido"));
    }
    auto ctx = NewContext(false, Key());
    QByteArray tag = data.left(TagSize);
    QByteArray plain(data.size() - TagSize, Qt::Uninitialized);
    int length = 0, finalLength = 0;
    const bool ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, TagSize, tag.data()) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                                      reinterpret_cast<const unsigned char*>(data.constData()) + TagSize,
                                      int(data.size() - TagSize)) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                                        &finalLength) == 1;
    if (!ok) {
        throw ECifra(QStringLiteral("Texto cifrado inválido"));
    }
    return QString::fromUtf8(plain);
}

}  // namespace ZU
