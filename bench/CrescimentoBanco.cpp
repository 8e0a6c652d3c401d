/*
 * Drives the sides of the growth measurement, each a child process of this same program, over
 * their standard input and output. MedeCrescimento starts them all, waits until each has filled
 * its database, and from then on sends one request at a time and waits for its answer, so the
 * sides do not compete during warm-up and rounds. The answers become TVez records kept by side and
 * round, from which the round lines and the totals are computed. An error raises, and the TLado
 * destructors then stop the children still running.
 */
#include "bench/CrescimentoBanco.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// What one side's walk of one round measured.
struct TVez {
    // Counted over all models; it divides every per-invoice figure, which is why LeVez refuses
    // zero.
    double Notas = 0;
    double Parede = 0;       // seconds
    double Processador = 0;  // seconds of the side's main thread
};

// Being noreturn, it lets Pede end on this call without a return value.
[[noreturn]] void Erro(const QString& texto) {
    throw std::runtime_error(texto.toStdString());
}

// One side: the bench on its own database filled to Base, its timed invoices numbered after Maior,
// so that every side imports the same files.
class TLado {
public:
    TLado(long long Base, long long Maior, int Quantidade, const QStringList& Modelos) : base_(Base) {
        // The side's error output goes straight to this program's own, leaving standard output for
        // the answers and the lines to relay.
        processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo_.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--lado"), QStringLiteral("%1,%2").arg(Base).arg(Maior),
                                    QString::number(Quantidade)} +
                            Modelos);
        if (!processo_.waitForStarted(-1)) {
            Erro(QStringLiteral("o lado de %1 notas não começou").arg(base_));
        }
    }
    // Reached with a live child when an error unwinds the driver. The wait after the kill keeps
    // the QProcess from being destroyed while its process still runs.
    ~TLado() {
        if (processo_.state() != QProcess::NotRunning) {
            processo_.kill();
            processo_.waitForFinished(-1);
        }
    }
    TLado(const TLado&) = delete;
    TLado& operator=(const TLado&) = delete;

    // Sends the request (when given) and returns the fields of the side's answer; the side's other
    // lines are printed, marked with its base.
    QStringList Pede(const char* Pedido, const char* Resposta) {
        // A null request waits for what the side says unasked, as with the ready line after
        // filling.
        if (Pedido != nullptr) {
            processo_.write(QByteArray(Pedido) + '\n');
            // No event loop runs here, so the wait is what pushes the request out to the side.
            processo_.waitForBytesWritten(-1);
        }
        // A blank line from the side still carries its line break, so an empty result can only
        // mean the end of its output.
        for (QByteArray linha = Linha(); !linha.isEmpty(); linha = Linha()) {
            const QString texto = QString::fromUtf8(linha).trimmed();
            if (texto.startsWith(QLatin1String(Resposta))) {
                return texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            }
            Relata(texto);
        }
        Erro(QStringLiteral("o lado de %1 notas parou sem responder %2")
                 .arg(base_)
                 .arg(QLatin1String(Resposta)));
    }

    // Ends the side: prints its summary and returns its exit code.
    int Termina() {
        processo_.write(QByteArray(Crescimento::kPedeFim) + '\n');
        // Closing the channel also ends a side that is still waiting for a request, since its
        // reading loop stops at end of input.
        processo_.closeWriteChannel();
        for (QByteArray linha = Linha(); !linha.isEmpty(); linha = Linha()) {
            Relata(QString::fromUtf8(linha).trimmed());
        }
        processo_.waitForFinished(-1);
        // A side that crashed counts as 3, above the 2 a side returns when its final check fails,
        // so it prevails in the maximum taken by the caller.
        return processo_.exitStatus() == QProcess::NormalExit ? processo_.exitCode() : 3;
    }

private:
    // The side's next line; empty at the end of its output.
    QByteArray Linha() {
        while (!processo_.canReadLine()) {
            // Waits without limit, because filling a large database can take long. Once the
            // process has ended, a last piece without a line break is still handed over.
            if (!processo_.waitForReadyRead(-1)) {
                return processo_.readAll();
            }
        }
        return processo_.readLine();
    }

    void Relata(const QString& texto) const {
        std::printf("[%lld] %s\n", base_, qPrintable(texto));
        std::fflush(stdout);
    }

    long long base_;
    QProcess processo_;
};

// Field 0 is the answer's own word. "@rodada 50 250000000 200000000" gives 50 invoices, 0.25 s of
// wall time and 0.2 s of processor time. A missing field reads as an empty string, fails the
// conversion and is refused.
TVez LeVez(const QStringList& campos) {
    bool ok[3] = {};
    const TVez vez{campos.value(1).toDouble(&ok[0]), campos.value(2).toDouble(&ok[1]) / 1e9,
                   campos.value(3).toDouble(&ok[2]) / 1e9};
    if (!(ok[0] && ok[1] && ok[2]) || vez.Notas <= 0) {
        Erro(QStringLiteral("resposta inválida de um lado: %1").arg(campos.join(QLatin1Char(' '))));
    }
    return vez;
}

// Takes a copy, since it sorts. The list must not be empty; 1.4, 1.0, 1.2 and 1.1 give (1.1 + 1.2)
// / 2 = 1.15.
double Mediana(std::vector<double> valores) {
    std::sort(valores.begin(), valores.end());
    const size_t meio = valores.size() / 2;
    return valores.size() % 2 == 1 ? valores[meio] : (valores[meio - 1] + valores[meio]) / 2;
}

// Per invoice, the last size's cost over the first's.
double Razao(const TVez& primeiro, const TVez& ultimo, double TVez::*custo) {
    // The member pointer picks wall or processor time. With 50 invoices each, 0.20 s at the first
    // size and 0.25 s at the last give 5 ms over 4 ms, or 1.25.
    return (ultimo.*custo / ultimo.Notas) / (primeiro.*custo / primeiro.Notas);
}

// Adding before dividing weighs each round by its invoices, which matters when the last round is
// shorter than the others.
TVez Soma(const std::vector<TVez>& vezes) {
    TVez soma;
    for (const TVez& vez : vezes) {
        soma.Notas += vez.Notas;
        soma.Parede += vez.Parede;
        soma.Processador += vez.Processador;
    }
    return soma;
}

void ImprimeRodada(size_t rodada, const std::vector<std::vector<TVez>>& vezes) {
    std::printf("%6zu", rodada + 1);
    for (const std::vector<TVez>& lado : vezes) {
        const TVez& vez = lado[rodada];
        std::printf("  %7.0f %7.0f", vez.Parede * 1e6 / vez.Notas, vez.Processador * 1e6 / vez.Notas);
    }
    std::printf("  %6.3f %6.3f\n", Razao(vezes.front()[rodada], vezes.back()[rodada], &TVez::Parede),
                Razao(vezes.front()[rodada], vezes.back()[rodada], &TVez::Processador));
    std::fflush(stdout);
}

void ImprimeTotais(const std::vector<long long>& Bases, long long PorLote,
                   const std::vector<std::vector<TVez>>& vezes) {
    std::printf("== por tamanho do banco\n");
    // A base counts invoices per model, so it is multiplied by the number of models: 1000 with two
    // models is shown as 2000.
    for (size_t i = 0; i < Bases.size(); ++i) {
        const TVez soma = Soma(vezes[i]);
        // The wall time the thread did not run: the durable commit's sync, and the core given to others.
        std::printf(
            "%6lld notas no banco antes: %.1f notas por segundo (parede), %.1f pelo processador da linha "
            "(%.0f%% da parede), espera %.0f us por nota\n",
            Bases[i] * PorLote, soma.Notas / soma.Parede, soma.Notas / soma.Processador,
            100.0 * soma.Processador / soma.Parede, (soma.Parede - soma.Processador) * 1e6 / soma.Notas);
    }
    std::vector<double> parede;
    std::vector<double> processador;
    // One disturbed round shifts the ratio of the sums but hardly the median, so both are
    // computed.
    for (size_t r = 0; r < vezes.front().size(); ++r) {
        parede.push_back(Razao(vezes.front()[r], vezes.back()[r], &TVez::Parede));
        processador.push_back(Razao(vezes.front()[r], vezes.back()[r], &TVez::Processador));
    }
    const TVez primeiro = Soma(vezes.front());
    const TVez ultimo = Soma(vezes.back());
    std::printf(
        "== custo por nota com %lld notas no banco / com %lld: parede %.3f (soma sobre soma), mediana das "
        "rodadas %.3f; processador %.3f, mediana %.3f\n",
        Bases.back() * PorLote, Bases.front() * PorLote, Razao(primeiro, ultimo, &TVez::Parede),
        Mediana(parede), Razao(primeiro, ultimo, &TVez::Processador), Mediana(processador));
}

}  // namespace

int MedeCrescimento(const std::vector<long long>& Bases, int Quantidade, const QStringList& Modelos) {
    std::vector<std::unique_ptr<TLado>> lados;
    for (const long long base : Bases) {
        // Every side gets the largest base as the start of its timed numbers, so no timed invoice
        // is already in a database. Starting all sides before waiting for one lets them fill at
        // the same time.
        lados.push_back(std::make_unique<TLado>(base, Bases.back(), Quantidade, Modelos));
    }
    int rodadas = -1;
    QStringList nucleos;
    for (const std::unique_ptr<TLado>& lado : lados) {
        const QStringList pronto = lado->Pede(nullptr, Crescimento::kPronto);
        // The -1 marks the first side. The loop below asks every side for the same number of
        // rounds, so a different division has to stop the run.
        if (rodadas >= 0 && pronto.value(1).toInt() != rodadas) {
            Erro(QStringLiteral("os lados dividiram as notas em rodadas diferentes"));
        }
        rodadas = pronto.value(1).toInt();
        nucleos.append(pronto.value(2));
    }
    for (const std::unique_ptr<TLado>& lado : lados) {
        lado->Pede(Crescimento::kPedeAquecimento, Crescimento::kAquecido);
    }
    nucleos.removeDuplicates();
    std::printf(
        "== %d rodadas, uma caminhada de cada tamanho por rodada, a vez alternada, no(s) núcleo(s) %s\n",
        rodadas, qPrintable(nucleos.join(QLatin1Char(','))));
    std::printf("rodada");
    for (const long long base : Bases) {
        std::printf("  us/nota e processador (%lld)", base);
    }
    std::printf("  razão e do processador\n");
    std::vector<std::vector<TVez>> vezes(lados.size());
    for (size_t r = 0; r < static_cast<size_t>(rodadas); ++r) {
        for (size_t k = 0; k < lados.size(); ++k) {
            // With three sizes, even rounds go 0, 1, 2 and odd rounds 2, 1, 0. Results are filed
            // by side, not by turn.
            const size_t i = r % 2 == 0 ? k : lados.size() - 1 - k;
            vezes[i].push_back(LeVez(lados[i]->Pede(Crescimento::kPedeRodada, Crescimento::kRodada)));
        }
        ImprimeRodada(r, vezes);
    }
    // Without rounds there would be no ratios for the median and nothing to divide by. An empty
    // model list counts as 1, because a side then uses its single default model.
    if (rodadas > 0) {
        ImprimeTotais(Bases, std::max<long long>(1, Modelos.size()), vezes);
    }
    int codigo = 0;
    for (const std::unique_ptr<TLado>& lado : lados) {
        // Every side is ended and its summary printed even after one reports a failure; the
        // highest code is returned.
        codigo = std::max(codigo, lado->Termina());
    }
    return codigo;
}
