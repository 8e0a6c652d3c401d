#pragma once
// The read of the batch walk's files: the bytes of one file and the document they hold, read in the
// file's turn or ahead of it. The read ahead runs on a thread of its own at the lowest priority, so
// that the next file is read and parsed while the walk waits on the durable commit of the current
// invoice. The walk never waits for it: a read not finished when its file's turn comes is dropped,
// and the walk reads the file itself.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <ctime>
#include <memory>
#include <thread>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

// A file as one look found it: a read ahead is the file's own only while the file looks the same.
struct TEstadoArquivo {
    int Erro = 0;  // the system's error of the look, 0 when the file was found
    dev_t Dispositivo = 0;
    ino_t No = 0;
    off_t Tamanho = 0;
    timespec Modificado{};
    timespec Alterado{};

    static TEstadoArquivo De(const struct stat& Estado);
    // A look at the file now, through a link as an open goes.
    static TEstadoArquivo Atual(const QString& Caminho);
    bool operator==(const TEstadoArquivo& Outro) const;
};

// One file of the walk read: the system's error of its opening (0 when it opened), its size, its bytes
// (none when it is above the limit) and, when they were read, the document or the reader's error.
struct TArquivoLido {
    int Erro = 0;
    qint64 Tamanho = 0;
    QByteArray Conteudo;
    std::unique_ptr<TNotaFiscalEletronica> Nota;  // none when the bytes were not read
    bool Ilegivel = false;                        // the reader refused the bytes
    QString ErroLeitura;
    TEstadoArquivo Estado;

    // Reads the document the bytes hold, anew: a second try of the invoice starts from the bytes.
    void LeNota();
};

namespace Lote {

// Reads the file (in one open, with the bytes of a file above Limite left unread) and the document
// its bytes hold.
std::unique_ptr<TArquivoLido> LeArquivoXML(const QString& Caminho, qint64 Limite);

}  // namespace Lote

class TLeituraAntecipada {
public:
    explicit TLeituraAntecipada(qint64 Limite);
    // Waits for the read in hand, if any, and ends the thread.
    ~TLeituraAntecipada();
    TLeituraAntecipada(const TLeituraAntecipada&) = delete;
    TLeituraAntecipada& operator=(const TLeituraAntecipada&) = delete;

    // Gives the thread the file to read next, unless it is still busy with a read dropped; the thread
    // starts with the first file.
    void Pede(const QString& Caminho);
    // The read of Caminho when it is finished and the file still looks as it was read; otherwise none,
    // and a read not finished is dropped.
    std::unique_ptr<TArquivoLido> Toma(const QString& Caminho);
    // The thread's processor time so far, in nanoseconds: the batch's own work done off the walk.
    qint64 Processador() const;

    // For tests only; the walk never waits for the thread. Aguarda waits until the thread holds no
    // read; Segura, before the first file, keeps the thread from starting, so that every file given
    // is taken back unread.
    void AguardaParaTeste();
    void SeguraParaTeste();

private:
    enum TEstado : int { Livre, Pedido, Lendo, Pronto, Abandonado, Parado };

    // The thread's loop; the benchmark's instruction count names it.
    [[gnu::noinline]] void Trabalha();
    void Inicia();

    const qint64 limite_;
    std::atomic<int> estado_{Livre};
    QString pedido_;                      // the walk's while Livre, then the thread's to read
    std::unique_ptr<TArquivoLido> lido_;  // the thread's while Lendo, then the walk's to take
    bool segura_ = false;
    clockid_t relogio_{};
    std::thread linha_;
};
