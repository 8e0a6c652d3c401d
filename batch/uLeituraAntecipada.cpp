#include "batch/uLeituraAntecipada.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {

// A file's bytes in one open, one look at its size and its reads; the bytes of a file above Limite are
// not read. Gives the system's error of an open that failed (0 else) and the size the file has.
int LeArquivo(const QString& Caminho, qint64 Limite, QByteArray& Conteudo, qint64& Tamanho,
              TEstadoArquivo& Estado) {
    const int fd = ::open(QFile::encodeName(Caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        Estado = TEstadoArquivo::Atual(Caminho);
        return erro;
    }
    struct stat estado {};
    if (::fstat(fd, &estado) != 0) {
        const int erro = errno;
        ::close(fd);
        Estado.Erro = erro;
        return erro;
    }
    Estado = TEstadoArquivo::De(estado);
    if (S_ISDIR(estado.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    Tamanho = estado.st_size;
    if (Tamanho <= Limite) {
        // One byte more than the size says: a file that grew meanwhile is read whole, up to its end.
        // A read of a regular file that gives less than it was asked for has reached the end, which
        // the usual file finds without a read of nothing.
        Conteudo.resize(Tamanho + 1);
        qsizetype lidos = 0;
        for (;;) {
            if (lidos == Conteudo.size()) {
                Conteudo.resize(Conteudo.size() * 2);
            }
            const auto pedidos = static_cast<size_t>(Conteudo.size() - lidos);
            const ssize_t n = ::read(fd, Conteudo.data() + lidos, pedidos);
            if (n > 0) {
                lidos += n;
                if (static_cast<size_t>(n) < pedidos && S_ISREG(estado.st_mode)) {
                    break;
                }
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        Conteudo.truncate(lidos);
    }
    ::close(fd);
    return 0;
}

}  // namespace

TEstadoArquivo TEstadoArquivo::De(const struct stat& Estado) {
    TEstadoArquivo e;
    e.Dispositivo = Estado.st_dev;
    e.No = Estado.st_ino;
    e.Tamanho = Estado.st_size;
    e.Modificado = Estado.st_mtim;
    e.Alterado = Estado.st_ctim;
    return e;
}

TEstadoArquivo TEstadoArquivo::Atual(const QString& Caminho) {
    struct stat estado {};
    if (::stat(QFile::encodeName(Caminho).constData(), &estado) != 0) {
        TEstadoArquivo e;
        e.Erro = errno;
        return e;
    }
    return De(estado);
}

bool TEstadoArquivo::operator==(const TEstadoArquivo& Outro) const {
    return Erro == Outro.Erro && Dispositivo == Outro.Dispositivo && No == Outro.No &&
           Tamanho == Outro.Tamanho && Modificado.tv_sec == Outro.Modificado.tv_sec &&
           Modificado.tv_nsec == Outro.Modificado.tv_nsec && Alterado.tv_sec == Outro.Alterado.tv_sec &&
           Alterado.tv_nsec == Outro.Alterado.tv_nsec;
}

namespace Lote {

std::unique_ptr<TArquivoLido> LeArquivoXML(const QString& Caminho, qint64 Limite) {
    auto lido = std::make_unique<TArquivoLido>();
    lido->Erro = LeArquivo(Caminho, Limite, lido->Conteudo, lido->Tamanho, lido->Estado);
    if (lido->Erro == 0 && lido->Tamanho <= Limite) {
        lido->LeNota();
    }
    return lido;
}

}  // namespace Lote

void TArquivoLido::LeNota() {
    Nota = std::make_unique<TNotaFiscalEletronica>();
    ErroLeitura.clear();
    Ilegivel = XMLToNotaFiscal(Conteudo, *Nota, ErroLeitura);
}

TLeituraAntecipada::TLeituraAntecipada(qint64 Limite) : limite_(Limite) {}

TLeituraAntecipada::~TLeituraAntecipada() {
    if (!linha_.joinable()) {
        return;
    }
    estado_.store(Parado, std::memory_order_release);
    estado_.notify_all();
    linha_.join();
}

// Only the walk moves the state away from Livre, so a look is enough.
void TLeituraAntecipada::Pede(const QString& Caminho) {
    if (estado_.load(std::memory_order_acquire) != Livre) {
        return;
    }
    pedido_ = Caminho;
    if (!linha_.joinable() && !segura_) {
        Inicia();
    }
    estado_.store(Pedido, std::memory_order_release);
    estado_.notify_all();
}

// Each state has one move of the walk's; a move of the thread's in between is met on the next turn.
std::unique_ptr<TArquivoLido> TLeituraAntecipada::Toma(const QString& Caminho) {
    int estado = estado_.load(std::memory_order_acquire);
    for (;;) {
        switch (estado) {
            case Pronto:
                if (estado_.compare_exchange_weak(estado, Livre, std::memory_order_acquire)) {
                    std::unique_ptr<TArquivoLido> lido = std::move(lido_);
                    if (pedido_ != Caminho || !lido || !(lido->Estado == TEstadoArquivo::Atual(Caminho))) {
                        return nullptr;
                    }
                    return lido;
                }
                break;
            case Pedido:
                if (estado_.compare_exchange_weak(estado, Livre, std::memory_order_relaxed)) {
                    return nullptr;
                }
                break;
            case Lendo:
                if (estado_.compare_exchange_weak(estado, Abandonado, std::memory_order_relaxed)) {
                    return nullptr;
                }
                break;
            default:
                return nullptr;
        }
    }
}

qint64 TLeituraAntecipada::Processador() const {
    timespec agora{};
    if (!linha_.joinable() || clock_gettime(relogio_, &agora) != 0) {
        return 0;
    }
    return static_cast<qint64>(agora.tv_sec) * 1000000000LL + agora.tv_nsec;
}

void TLeituraAntecipada::AguardaParaTeste() {
    if (!linha_.joinable()) {
        return;
    }
    for (int estado = estado_.load(std::memory_order_acquire);
         estado == Pedido || estado == Lendo || estado == Abandonado;
         estado = estado_.load(std::memory_order_acquire)) {
        estado_.wait(estado, std::memory_order_acquire);
    }
}

void TLeituraAntecipada::SeguraParaTeste() {
    segura_ = true;
}

void TLeituraAntecipada::Inicia() {
    linha_ = std::thread(&TLeituraAntecipada::Trabalha, this);
    pthread_getcpuclockid(linha_.native_handle(), &relogio_);
}

void TLeituraAntecipada::Trabalha() {
    // Only while nothing else wants the core; a thread cannot raise itself back without privileges,
    // which is why the walk never waits for it. Where the system refuses, it runs at the usual
    // priority, which still reads ahead on a machine of more than one core.
    const sched_param prioridade{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &prioridade);
    for (;;) {
        int estado = estado_.load(std::memory_order_acquire);
        if (estado == Parado) {
            return;
        }
        if (estado != Pedido) {
            estado_.wait(estado, std::memory_order_acquire);
            continue;
        }
        if (!estado_.compare_exchange_strong(estado, Lendo, std::memory_order_acquire)) {
            continue;
        }
        const QString caminho = pedido_;
        try {
            lido_ = Lote::LeArquivoXML(caminho, limite_);
        } catch (...) {
            // The walk reads the file itself and meets the error there.
            lido_.reset();
        }
        estado = Lendo;
        if (!estado_.compare_exchange_strong(estado, Pronto, std::memory_order_release,
                                             std::memory_order_relaxed)) {
            lido_.reset();
            // Dropped: free for the next file, unless the walk ended meanwhile; a plain store here
            // could undo its end and leave the thread waiting while the walk waits for it.
            estado = Abandonado;
            if (!estado_.compare_exchange_strong(estado, Livre, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
                return;
            }
        }
        estado_.notify_all();
    }
}
