#include "batch/uLeituraAntecipada.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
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

TLeituraAntecipada::TLeituraAntecipada(qint64 Limite, int Adiante, qint64 Orcamento)
    : limite_(Limite),
      orcamento_(Orcamento),
      vezes_(std::make_unique<TVez[]>(static_cast<std::size_t>(std::max(1, Adiante)))),
      adiante_(std::max(1, Adiante)) {}

TLeituraAntecipada::~TLeituraAntecipada() {
    if (!linha_.joinable()) {
        return;
    }
    parado_.store(true, std::memory_order_release);
    sinal_.fetch_add(1, std::memory_order_release);
    sinal_.notify_all();
    linha_.join();
}

void TLeituraAntecipada::Pede(const QString& Caminho) {
    TVez& vez = vezes_[static_cast<std::size_t>(pedidos_ % adiante_)];
    // The file given that many before, never taken, gives up its place.
    Retoma(vez);
    if (vez.Estado.load(std::memory_order_acquire) != Livre) {
        return;
    }
    vez.Pedido = Caminho;
    ++pedidos_;
    if (!linha_.joinable() && !segura_) {
        Inicia();
    }
    vez.Estado.store(Pedido, std::memory_order_release);
    sinal_.fetch_add(1, std::memory_order_release);
    sinal_.notify_one();
}

std::unique_ptr<TArquivoLido> TLeituraAntecipada::Toma(const QString& Caminho) {
    for (int i = 0; i < adiante_; ++i) {
        TVez& vez = vezes_[static_cast<std::size_t>(i)];
        // Only the walk writes a place's file, so it reads it at any time.
        if (vez.Estado.load(std::memory_order_relaxed) == Livre || vez.Pedido != Caminho) {
            continue;
        }
        std::unique_ptr<TArquivoLido> lido = Retoma(vez);
        if (!lido || !(lido->Estado == TEstadoArquivo::Atual(Caminho))) {
            return nullptr;
        }
        return lido;
    }
    return nullptr;
}

// Each state has one move of the walk's; a move of the thread's in between is met on the next turn.
std::unique_ptr<TArquivoLido> TLeituraAntecipada::Retoma(TVez& Vez) {
    int estado = Vez.Estado.load(std::memory_order_acquire);
    for (;;) {
        switch (estado) {
            case Pronto:
                if (Vez.Estado.compare_exchange_weak(estado, Livre, std::memory_order_acquire)) {
                    if (Vez.Lido) {
                        guardados_.fetch_sub(Vez.Lido->Conteudo.size(), std::memory_order_relaxed);
                    }
                    return std::move(Vez.Lido);
                }
                break;
            case Pedido:
                if (Vez.Estado.compare_exchange_weak(estado, Livre, std::memory_order_relaxed)) {
                    return nullptr;
                }
                break;
            case Lendo:
                if (Vez.Estado.compare_exchange_weak(estado, Abandonado, std::memory_order_relaxed)) {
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

bool TLeituraAntecipada::Ocupada() const {
    for (int i = 0; i < adiante_; ++i) {
        const int estado = vezes_[static_cast<std::size_t>(i)].Estado.load(std::memory_order_acquire);
        if (estado == Pedido || estado == Lendo || estado == Abandonado) {
            return true;
        }
    }
    return false;
}

void TLeituraAntecipada::AguardaParaTeste() {
    if (!linha_.joinable()) {
        return;
    }
    for (unsigned lidos = lidos_.load(std::memory_order_acquire); Ocupada();
         lidos = lidos_.load(std::memory_order_acquire)) {
        lidos_.wait(lidos, std::memory_order_acquire);
    }
}

void TLeituraAntecipada::SeguraParaTeste() {
    segura_ = true;
}

void TLeituraAntecipada::Inicia() {
    linha_ = std::thread(&TLeituraAntecipada::Trabalha, this);
    pthread_getcpuclockid(linha_.native_handle(), &relogio_);
}

// The places are given in turn: looking from the one after the last read finds the files in the
// order they were given.
TLeituraAntecipada::TVez* TLeituraAntecipada::ProximaVez() {
    for (int passo = 0; passo < adiante_; ++passo) {
        const int i = (cursor_ + passo) % adiante_;
        TVez& vez = vezes_[static_cast<std::size_t>(i)];
        int estado = Pedido;
        if (vez.Estado.compare_exchange_strong(estado, Lendo, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
            cursor_ = (i + 1) % adiante_;
            return &vez;
        }
    }
    return nullptr;
}

void TLeituraAntecipada::Le(TVez& Vez) {
    const QString caminho = Vez.Pedido;
    try {
        // Over the bound the file is left for the walk to read in its turn, as a read not made.
        if (orcamento_ <= 0 || guardados_.load(std::memory_order_relaxed) < orcamento_) {
            Vez.Lido = Lote::LeArquivoXML(caminho, limite_);
        }
    } catch (...) {
        // The walk reads the file itself and meets the error there.
        Vez.Lido.reset();
    }
    if (Vez.Lido) {
        guardados_.fetch_add(Vez.Lido->Conteudo.size(), std::memory_order_relaxed);
    }
    int estado = Lendo;
    if (!Vez.Estado.compare_exchange_strong(estado, Pronto, std::memory_order_release,
                                            std::memory_order_relaxed)) {
        // Dropped meanwhile: the place is free for another file.
        if (Vez.Lido) {
            guardados_.fetch_sub(Vez.Lido->Conteudo.size(), std::memory_order_relaxed);
        }
        Vez.Lido.reset();
        Vez.Estado.store(Livre, std::memory_order_release);
    }
    lidos_.fetch_add(1, std::memory_order_release);
    lidos_.notify_all();
}

void TLeituraAntecipada::Trabalha() {
    // Only while nothing else wants the core; a thread cannot raise itself back without privileges,
    // which is why the walk never waits for it. Where the system refuses, it runs at the usual
    // priority, which still reads ahead on a machine of more than one core.
    const sched_param prioridade{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &prioridade);
    for (;;) {
        const unsigned sinal = sinal_.load(std::memory_order_acquire);
        if (parado_.load(std::memory_order_acquire)) {
            return;
        }
        if (TVez* vez = ProximaVez()) {
            Le(*vez);
            continue;
        }
        sinal_.wait(sinal, std::memory_order_acquire);
    }
}
