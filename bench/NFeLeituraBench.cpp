// bench_nfe_leitura [benchmark flags] [file.xml ...]
// Reading speed of XMLToNotaFiscal beside pugixml's bare parse of the same bytes, file by file:
// every sample of every layout that reads, then the files on the command line. The two are timed
// in alternating rounds of the thread's own processor time, so that the machine's changes of
// speed fall on both; the rate of each is its best round and the ratio is reader / parse. Then the memory of 100,000 reads in one process.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

const QString kAmostraTipica = QStringLiteral(QUELTA_SAMPLES_DIR "/nfe400-meridiano-regime-normal-10-itens.xml");

QByteArray LeArquivo(const QString& caminho) {
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double StatusKB(const std::string& campo) {
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha)) {
        if (linha.rfind(campo + ":", 0) == 0) {
            return std::stod(linha.substr(campo.size() + 1));
        }
    }
    return 0;
}

// The bytes handed over as the batch hands over what it read: a shared copy the reader may take.
bool LeUma(const QByteArray& bytes) {
    TNotaFiscalEletronica nota;
    QString erro;
    const bool falhou = XMLToNotaFiscal(QByteArray(bytes), nota, erro);
    benchmark::DoNotOptimize(nota.Produtos.size());
    return !falhou;
}

bool AnalisaSo(const QByteArray& bytes) {
    pugi::xml_document documento;
    const bool ok = documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                                          pugi::encoding_utf8);
    benchmark::DoNotOptimize(documento.first_child());
    return ok;
}

// The thread's own processor time in µs: on a machine shared with other work, the time taken from
// this thread by others does not count.
double TempoDaLinha() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<double>(agora.tv_sec) * 1e6 + static_cast<double>(agora.tv_nsec) / 1000.0;
}

// Microseconds per call of one round of n calls.
template <typename Chamada>
double Rodada(const QByteArray& bytes, int n, Chamada chamada) {
    const double inicio = TempoDaLinha();
    for (int i = 0; i < n; ++i) {
        chamada(bytes);
    }
    return (TempoDaLinha() - inicio) / n;
}

struct TComparacao {
    double Leitor = 1e300;  // µs per file, best round
    double Analise = 1e300;
};

TComparacao Compara(const QByteArray& bytes) {
    // Rounds of about 20 ms each, alternating, 15 of each.
    const double uma = std::max(Rodada(bytes, 20, LeUma), 1.0);
    const int n = std::max(1, static_cast<int>(20000.0 / uma));
    TComparacao c;
    for (int rodada = 0; rodada < 15; ++rodada) {
        c.Leitor = std::min(c.Leitor, Rodada(bytes, n, LeUma));
        c.Analise = std::min(c.Analise, Rodada(bytes, n, AnalisaSo));
    }
    return c;
}

void ComparaArquivos(const QStringList& caminhos) {
    std::printf("%-52s %8s %10s %10s %10s %7s\n", "arquivo", "bytes", "leitor/s", "pugixml/s", "leitor us",
                "razão");
    for (const QString& caminho : caminhos) {
        const QByteArray bytes = LeArquivo(caminho);
        const QString nome = QFileInfo(caminho).fileName();
        if (bytes.isEmpty() || !LeUma(bytes)) {
            std::printf("%-52s não lê\n", qPrintable(nome));
            continue;
        }
        const TComparacao c = Compara(bytes);
        std::printf("%-52s %8lld %10.0f %10.0f %10.1f %7.3f\n", qPrintable(nome), static_cast<long long>(bytes.size()),
                    1e6 / c.Leitor, 1e6 / c.Analise, c.Leitor, c.Analise / c.Leitor);
        std::fflush(stdout);
    }
}

// 100,000 reads of the typical invoice after a warm-up: the resident set must not grow.
void BM_Memoria100000Leituras(benchmark::State& state) {
    const QByteArray bytes = LeArquivo(kAmostraTipica);
    for (int i = 0; i < 1000; ++i) {
        LeUma(bytes);
    }
    const double rssAntes = StatusKB("VmRSS");
    const double hwmAntes = StatusKB("VmHWM");
    for (auto _ : state) {
        LeUma(bytes);
    }
    state.counters["VmRSS_antes_kB"] = rssAntes;
    state.counters["VmRSS_depois_kB"] = StatusKB("VmRSS");
    state.counters["VmHWM_antes_kB"] = hwmAntes;
    state.counters["VmHWM_depois_kB"] = StatusKB("VmHWM");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Memoria100000Leituras)->Iterations(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Flags go to the benchmark library, the rest are files to compare.
    std::vector<char*> bandeiras{argv[0]};
    QStringList caminhos;
    const QDir amostras(QStringLiteral(QUELTA_SAMPLES_DIR));
    for (const QString& nome : amostras.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files)) {
        caminhos.append(amostras.filePath(nome));
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0) {
            bandeiras.push_back(argv[i]);
        } else {
            caminhos.append(QString::fromLocal8Bit(argv[i]));
        }
    }
    ComparaArquivos(caminhos);
    int quantas = static_cast<int>(bandeiras.size());
    benchmark::Initialize(&quantas, bandeiras.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
