// bench_log_lote [lines]
// The batch window's run log, line after line (default 2,000): the processor time of a file's log
// line, its grid and its column width included, at the start and at the end of a long log, and their
// ratio. The lines go in walks of 50 with the events let through after each, as a run lets them
// through; the window is not painted, as in a run without a person. A line should cost the same at
// the end of the log as at its start. Not a test: run it by hand, pinned to a core:
//     taskset -c 3 build/bin/bench_log_lote 2000

#include <time.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "batch/uLogExecucao.h"
#include "batch/ufrmAtualizaDados.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ExecucaoSemPessoa.h"

namespace {

constexpr int kPorCaminhada = 50;
constexpr int kCaminhadasMedidas = 4;

qint64 ProcessadorDaLinha() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<qint64>(agora.tv_sec) * 1000000000LL + agora.tv_nsec;
}

// Microseconds per line of one walk.
double Caminhada(TfrmAtualizaDados& janela, int primeira) {
    const QString chave = QStringLiteral("41250507318446000108550010000482131000482138");
    const qint64 inicio = ProcessadorDaLinha();
    for (int i = primeira; i < primeira + kPorCaminhada; ++i) {
        janela.Log->IncluiLinhaLog(TLogExecucao::LinhaResultado(
            i, QStringLiteral("P21"), chave,
            QStringLiteral("OK: Importou a NFe do XML [nota-%1.xml].").arg(i, 6, 10, QLatin1Char('0'))));
    }
    QCoreApplication::processEvents();
    return static_cast<double>(ProcessadorDaLinha() - inicio) / 1000.0 / kPorCaminhada;
}

double Mediana(std::vector<double> valores) {
    std::sort(valores.begin(), valores.end());
    return valores[valores.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EscolheDespachoEventos(true);
    QApplication app(argc, argv);
    const int linhas = QCoreApplication::arguments().value(1, QStringLiteral("2000")).toInt();
    const int caminhadas = linhas / kPorCaminhada;
    if (caminhadas < 2 * kCaminhadasMedidas) {
        std::fprintf(stderr, "uso: bench_log_lote [linhas, ao menos %d]\n",
                     2 * kCaminhadasMedidas * kPorCaminhada);
        return 1;
    }
    Dialogs().SetMode(TDialogMode::Headless);
    TfrmAtualizaDados janela{QStringList()};
    janela.show();
    PintaSoQuandoRetratada(janela, true);
    std::vector<double> inicio;
    std::vector<double> fim;
    for (int c = 0; c < caminhadas; ++c) {
        const double porLinha = Caminhada(janela, c * kPorCaminhada);
        if (c < kCaminhadasMedidas) {
            inicio.push_back(porLinha);
        } else if (c >= caminhadas - kCaminhadasMedidas) {
            fim.push_back(porLinha);
        }
    }
    const double a = Mediana(inicio);
    const double b = Mediana(fim);
    std::printf("linha do log, processador por linha (mediana de %d caminhadas de %d)\n", kCaminhadasMedidas,
                kPorCaminhada);
    std::printf("  início (linhas 1 a %d)      %.1f us\n", kCaminhadasMedidas * kPorCaminhada, a);
    std::printf("  fim (linhas %d a %d)   %.1f us\n", linhas - kCaminhadasMedidas * kPorCaminhada + 1,
                caminhadas * kPorCaminhada, b);
    std::printf("  fim/início                 %.2f\n", b / a);
    return 0;
}
