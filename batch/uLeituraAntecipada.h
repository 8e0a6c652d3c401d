#pragma once
// The read of the batch walk's files: the bytes of one file and the document they hold, read in the
// file's turn or ahead of it. The read ahead runs on a thread of its own at the lowest priority, so
// that the next files are read and parsed while the walk waits on the disk (a checkpoint of the
// database, the sync of a commit). The walk never waits for it: a read not finished when its file's
// turn comes is dropped, and the walk reads the file itself.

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
    // Holds up to Adiante files given and not yet taken, and reads ahead no more while the bytes of
    // those read and not taken reach Orcamento (a file in its turn is never refused).
    explicit TLeituraAntecipada(qint64 Limite, int Adiante = 1, qint64 Orcamento = 0);
    // Waits for the read in hand, if any, and ends the thread.
    ~TLeituraAntecipada();
    TLeituraAntecipada(const TLeituraAntecipada&) = delete;
    TLeituraAntecipada& operator=(const TLeituraAntecipada&) = delete;

    // Gives the thread a file to read after those given before, in the place of the one given
    // Adiante files before (its read, if not taken, is dropped), unless the thread is still busy with
    // that one's read; the thread starts with the first file.
    void Pede(const QString& Caminho);
    // The read of Caminho when it is finished and the file still looks as it was read; otherwise none,
    // and a read not finished is dropped.
    std::unique_ptr<TArquivoLido> Toma(const QString& Caminho);
    // The thread's processor time so far, in nanoseconds: the batch's own work done off the walk.
    qint64 Processador() const;

    // For tests only; the walk never waits for the thread. Aguarda waits until the thread holds no
    // read and has none left to start; Segura, before the first file, keeps the thread from
    // starting, so that every file given is taken back unread.
    void AguardaParaTeste();
    void SeguraParaTeste();

private:
    enum TEstado : int { Livre, Pedido, Lendo, Pronto, Abandonado };

    // A file given: only the walk moves it away from Livre, and only the thread from Lendo.
    struct TVez {
        std::atomic<int> Estado{Livre};
        QString Pedido;                      // the walk's while Livre, then the thread's to read
        std::unique_ptr<TArquivoLido> Lido;  // the thread's while Lendo, then the walk's to take
    };

    // The thread's loop; the benchmark's instruction count names it.
    [[gnu::noinline]] void Trabalha();
    void Inicia();
    // The walk's take of a file given: its read when finished; otherwise none, and a read not
    // finished is dropped. The place is free afterwards unless its read still runs.
    std::unique_ptr<TArquivoLido> Retoma(TVez& Vez);
    // The thread's next file in the order given, taken for reading; none when there is none.
    TVez* ProximaVez();
    void Le(TVez& Vez);
    bool Ocupada() const;

    const qint64 limite_;
    const qint64 orcamento_;  // 0: no bound
    const std::unique_ptr<TVez[]> vezes_;
    const int adiante_;
    qint64 pedidos_ = 0;  // the walk's count of files given; the next goes to that place
    int cursor_ = 0;      // the thread's: the place after the one it read last
    std::atomic<unsigned> sinal_{0};  // moves when a file is given or the thread is to end
    std::atomic<unsigned> lidos_{0};  // moves when the thread ends a read
    std::atomic<qint64> guardados_{0};  // the bytes of the reads finished and not taken
    std::atomic<bool> parado_{false};
    bool segura_ = false;
    clockid_t relogio_{};
    std::thread linha_;
};
