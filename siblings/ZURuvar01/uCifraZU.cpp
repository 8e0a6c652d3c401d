/*
 * Enciphers and deciphers texts with AES-256-SIV through OpenSSL, using a key kept in a file.
 * DefineDiretorioChave names the folder first; the first Cript or DeCript of a non-empty text then
 * loads the key, which stays in memory for later calls. One mutex guards the folder and the loaded
 * key, while the cipher itself runs outside it on a copy. Cript puts the tag before the cipher
 * text and encodes both as Base64; DeCript takes them apart in the same layout. Failures are
 * raised as ECifra.
 */
#include "siblings/ZURuvar01/uCifraZU.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ZU {

namespace {

constexpr int KeySize = 64;  // AES-256-SIV takes two 256-bit keys
// The tag leads the result: a text of 5 bytes becomes 21 bytes, which is 28 Base64 characters.
constexpr int TagSize = 16;

// A non-empty key always belongs to the current folder, so whoever changes the folder must clear
// the key under the same lock.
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

// The file must hold exactly the 64 raw bytes; a line break added by an editor already makes it
// invalid.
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

// Reads errno, so it must be called before another system call can change it.
QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes a new key into a private temporary file and links it into place, so that no other
// process ever sees a partly written key; a creator that loses the race keeps the winner's key.
void CreateKeyFile(const QString& path) {
    // The temporary file lies beside the final one because a hard link cannot cross file systems.
    // mkostemp replaces the X's in this very buffer, which later names the file to link and
    // remove.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        throw ECifra(
            QStringLiteral("Não foi possível criar o arquivo de chave %1: %2").arg(path, SystemError()));
    }
    unsigned char key[KeySize];
    // A short write counts as a failure. The sync comes before the link, so the key's bytes are on
    // disk before its final name appears.
    const bool written =
        RAND_bytes(key, KeySize) == 1 && ::write(fd, key, KeySize) == KeySize && ::fsync(fd) == 0;
    // Wipes the key from the stack; from here on it exists only in the file.
    OPENSSL_cleanse(key, KeySize);
    ::close(fd);
    // Unlike a rename, a link never replaces an existing file. EEXIST means another process was
    // first, which counts as success because Key then reads that file.
    const bool linked = written && (::link(temporary.constData(), QFile::encodeName(path).constData()) == 0 ||
                                    errno == EEXIST);
    // Taken before the unlink, which could overwrite errno. The temporary name goes in either
    // case; a linked key lives on under its final name.
    const QString reason = linked ? QString() : SystemError();
    ::unlink(temporary.constData());
    if (!linked) {
        throw ECifra(QStringLiteral("Não foi possível gravar o arquivo de chave %1: %2").arg(path, reason));
    }
}

QString KeyPath(const KeyState& state) {
    return QDir(state.folder).filePath(QLatin1String(NomeArquivoChave));
}

// Enciphering may make the key of a new installation; deciphering never does, since no text could
// be read with a key made now: a missing key means the installation lost it.
QByteArray Key(bool mayCreate, QString& path) {
    // The lock is held through creation and reading, so threads of this process cannot load the
    // key twice; between processes the link in CreateKeyFile decides.
    KeyState& state = State();
    QMutexLocker lock(&state.mutex);
    // Set even when the key is already loaded, because DeCript names the file if a text does not
    // authenticate.
    path = KeyPath(state);
    if (!state.key.isEmpty()) {
        return state.key;
    }
    if (state.folder.isEmpty()) {
        throw ECifra(QStringLiteral("Diretório do arquivo de chave não definido"));
    }
    if (!QFileInfo::exists(path)) {
        if (!mayCreate) {
            throw ECifra(
                QStringLiteral("O arquivo de chave [%1] não existe: os textos cifrados desta instalação só "
                               "podem ser lidos com ele. Restaure-o da cópia de segurança.")
                    .arg(path));
        }
        CreateKeyFile(path);
    }
    // Read back even after creating it, since the file may hold the key of a process that won the
    // race. If reading raises, nothing is stored and the next call tries again.
    state.key = ReadKeyFile(path);
    return state.key;
}

// Prepares a context for one text. SIV derives its initial vector from the key and the text, hence
// the null one here. The context holds its own reference to the cipher and its own key material,
// so both arguments may go once this returns.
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
    // Setting the same folder again keeps the loaded key and spares another read of the file.
    if (state.folder != diretorio) {
        state.folder = diretorio;
        state.key.clear();
    }
}

QString ArquivoChave() {
    KeyState& state = State();
    QMutexLocker lock(&state.mutex);
    return state.folder.isEmpty() ? QString() : KeyPath(state);
}

QString Cript(const QString& texto) {
    // Returns before the key is asked for, so an empty text neither needs nor creates a key file.
    if (texto.isEmpty()) {
        return QString();
    }
    const QByteArray plain = texto.toUtf8();
    QString path;
    auto ctx = NewContext(true, Key(true, path));
    // Leaves 16 bytes free in front for the tag, which is known only after the text has been
    // processed.
    QByteArray out(TagSize + plain.size(), Qt::Uninitialized);
    auto* body = reinterpret_cast<unsigned char*>(out.data()) + TagSize;
    int length = 0, finalLength = 0;
    // The order matters: the tag can be fetched only after the final step. The whole text goes in
    // with one update, as SIV must see all of it before it produces output.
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
    // Cript never writes an empty cipher text, so 16 bytes or fewer cannot come from it. Encoding
    // the bytes again must give the same text, so each cipher text has just one accepted spelling.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || data.size() <= TagSize ||
        QString::fromLatin1(data.toBase64()) != texto) {
        throw ECifra(QStringLiteral("Texto cifrado inválido"));
    }
    QString path;
    auto ctx = NewContext(false, Key(false, path));
    QByteArray tag = data.left(TagSize);
    QByteArray plain(data.size() - TagSize, Qt::Uninitialized);
    int length = 0, finalLength = 0;
    // The tag must be set before the update, because SIV starts deciphering from it and compares
    // it at the end. On a mismatch the output buffer is dropped unread.
    const bool ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, TagSize, tag.data()) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                                      reinterpret_cast<const unsigned char*>(data.constData()) + TagSize,
                                      int(data.size() - TagSize)) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                                        &finalLength) == 1;
    if (!ok) {
        throw ECifra(
            QStringLiteral("O texto não foi cifrado com a chave [%1]: veio de outra instalação ou foi "
                           "alterado.")
                .arg(path));
    }
    return QString::fromUtf8(plain);
}

}  // namespace ZU
