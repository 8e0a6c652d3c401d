#pragma once
// The width the run log's column takes for a line, found without shaping each line: shaping a
// result line costs more than the rest of the batch's own steps for its file.

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <array>

class TLarguraLinhaLog {
public:
    explicit TLarguraLinhaLog(const QFont& Fonte);

    // The line's width in pixels, rounded up. A line of Latin-1 text takes the sum of its characters'
    // advances: the drawn line differs from it only by kerning, a few pixels narrower on the log's
    // lines (a pixel wider at most for a rare pair), which the cell's margin takes. Any other line is
    // shaped whole.
    int Largura(const QString& Texto);

private:
    QFontMetricsF medidas_;
    // A character's advance, measured at its first use (negative until then).
    std::array<qreal, 256> avancos_;
};
