#pragma once
// The growth of an invoice's cost with the database, measured side by side: one process of the
// bench per database size ("bench_importacao --lado"), filled together, warmed up by an untimed walk
// each, then timed in turns, one walk each per round on one core, the side that goes first
// alternating from round to round, so that a change of the machine's load falls on every size alike.
//
// A process per size, and not one program switched between two files: the logged-in program keeps
// what it read from its database (open data sets, compiled statements, the login's and the
// options' rows, counters), and closing the connection under it or swapping the file beneath it
// would run it on state that belongs to the other file, a way the program never runs. Each side is
// the program as it runs, on its own database; taking turns on one core gives both the same
// machine.

#include <QStringList>
#include <vector>

// Starts a side for each base (in increasing order), drives the rounds and prints each size's
// invoices per second, wall and processor time, each round's ratio of the last size to the first
// and the overall ratio (sum over sum, median of the rounds). The exit code: 0 when every side
// imported all its invoices. Raises std::runtime_error when a side fails.
int MedeCrescimento(const std::vector<long long>& Bases, int Quantidade, const QStringList& Modelos);

// The side's end of the turns: the answers it writes to its driver and the requests it reads.
namespace Crescimento {

inline constexpr char kPronto[] = "@pronto";      // "@pronto <rounds> <core>": filled, waiting
inline constexpr char kAquecido[] = "@aquecido";  // the untimed warm-up walk done
inline constexpr char kRodada[] = "@rodada";      // "@rodada <invoices> <wall ns> <processor ns>"
inline constexpr char kPedeAquecimento[] = "aquece";
inline constexpr char kPedeRodada[] = "rodada";
inline constexpr char kPedeFim[] = "fim";

}  // namespace Crescimento
