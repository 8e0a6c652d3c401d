// Reading speed of XMLToNotaFiscal over the demo samples, and the memory of many reads in one process.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

const QStringList kAmostras = {
    "nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
    "nfe400-atlantico-importacao-di.xml",          "nfe400-planalto-veiculo-novo.xml",
    "nfe400-horizonte-duplicatas-volumes.xml",     "nfe310-cordilheira-regime-normal-4-itens.xml",
    "nfe200-cordilheira-autopecas-nfeproc.xml"};

QString LeAmostra(const QString& nome) {
    QFile file(QStringLiteral(QUELTA_SAMPLES_DIR "/") + nome);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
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

bool LeUma(const QString& xml) {
    TNotaFiscalEletronica nota;
    QString erro;
    const bool falhou = XMLToNotaFiscal(xml, nota, erro);
    benchmark::DoNotOptimize(nota.Produtos.size());
    return !falhou;
}

void BM_XMLToNotaFiscal(benchmark::State& state) {
    const QString nome = kAmostras.at(state.range(0));
    const QString xml = LeAmostra(nome);
    state.SetLabel(nome.toStdString());
    if (!LeUma(xml)) {
        state.SkipWithError("the sample does not read");
        return;
    }
    for (auto _ : state) {
        LeUma(xml);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * xml.toUtf8().size());
}
BENCHMARK(BM_XMLToNotaFiscal)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The same from the file's bytes, handed over as the batch hands over what it read (the copy that
// stands for the file's reading is not timed).
void BM_XMLToNotaFiscalUTF8(benchmark::State& state) {
    const QString nome = kAmostras.at(state.range(0));
    const QByteArray bytes = LeAmostra(nome).toUtf8();
    state.SetLabel(nome.toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray lidos(bytes.constData(), bytes.size());
        state.ResumeTiming();
        TNotaFiscalEletronica nota;
        QString erro;
        benchmark::DoNotOptimize(XMLToNotaFiscal(std::move(lidos), nota, erro));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XMLToNotaFiscalUTF8)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The floor: the XML library's own parse of the same bytes, nothing read from the tree.
void BM_PugixmlSo(benchmark::State& state) {
    const QString nome = kAmostras.at(state.range(0));
    const QByteArray bytes = LeAmostra(nome).toUtf8();
    state.SetLabel(nome.toStdString());
    for (auto _ : state) {
        pugi::xml_document documento;
        benchmark::DoNotOptimize(documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                       pugi::parse_default, pugi::encoding_utf8));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PugixmlSo)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// 100,000 reads of the typical invoice after a warm-up: the resident set must not grow.
void BM_Memoria100000Leituras(benchmark::State& state) {
    const QString xml = LeAmostra(kAmostras.first());
    for (int i = 0; i < 1000; ++i) {
        LeUma(xml);
    }
    const double rssAntes = StatusKB("VmRSS");
    const double hwmAntes = StatusKB("VmHWM");
    for (auto _ : state) {
        LeUma(xml);
    }
    state.counters["VmRSS_antes_kB"] = rssAntes;
    state.counters["VmRSS_depois_kB"] = StatusKB("VmRSS");
    state.counters["VmHWM_antes_kB"] = hwmAntes;
    state.counters["VmHWM_depois_kB"] = StatusKB("VmHWM");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Memoria100000Leituras)->Iterations(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
