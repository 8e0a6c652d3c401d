// The run log's line widths against the text engine's own: never narrower than the drawn line, and
// no wider than kerning explains, in the log grid's narrow face at two sizes.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTableView>
#include <QtMath>

#include "batch/uLarguraLinhaLog.h"
#include "batch/uLogExecucao.h"

namespace {

QFont FaceDoLog(qreal Pontos) {
    QFont face = QTableView().font();
    face.setStretch(QFont::SemiCondensed);
    face.setPointSizeF(Pontos);
    return face;
}

TEST(LarguraLinhaLog, ALineIsNeverNarrowerThanDrawnAndOnlyKerningWider) {
    const QString chave = QStringLiteral("35250307318446000108550010000482131381726452");
    const QString latinas[] = {
        TLogExecucao::LinhaResultado(48213, QStringLiteral("'P21'"), chave,
                                     QStringLiteral("OK: Importou a NFe do XML [meridiano.xml].")),
        TLogExecucao::LinhaResultado(
            115890, QStringLiteral("'P21'"), chave,
            QStringLiteral("OK com ADVERTÊNCIA: Importou NFe do XML [horizonte.xml] avisando que [Ação "
                           "não concluída: WAVE, Tópico, «Ávila»].")),
        TLogExecucao::LinhaResultado(
            0, QString(), QString(),
            QStringLiteral("Erro 4: Não importou o XML [f-quebrado.xml] Erro ao montar Nota")),
        QStringLiteral("Na pasta [/home/estoque/XMLs de entrada] não há XMLs."),
    };
    for (const qreal pontos : {9.0, 17.5}) {
        const QFont face = FaceDoLog(pontos);
        const QFontMetrics medidas(face);
        TLarguraLinhaLog largura(face);
        for (const QString& linha : latinas) {
            SCOPED_TRACE(linha.toStdString() + " at " + std::to_string(pontos));
            const int desenhada = medidas.horizontalAdvance(linha);
            EXPECT_GE(largura.Largura(linha), desenhada);
            // Kerning takes well under a pixel a pair; rounding each character would take far more.
            EXPECT_LE(largura.Largura(linha), desenhada + linha.size() / 8 + 1);
        }
    }
}

// Outside Latin-1 the text is shaped whole: combining marks, other scripts, pairs of surrogates.
TEST(LarguraLinhaLog, OtherScriptsAreMeasuredByTheTextEngine) {
    const QFont face = FaceDoLog(9);
    TLarguraLinhaLog largura(face);
    const QString linhas[] = {
        QStringLiteral("Erro 4: Não importou o XML [nota-\u5165\u8377.xml]"),
        QStringLiteral("XML [Ac\u0327a\u0303o.xml]"),
        QStringLiteral("XML [\u0645\u0644\u0641.xml]"),
        QStringLiteral("XML [\U0001F4C4.xml]"),
    };
    for (const QString& linha : linhas) {
        SCOPED_TRACE(linha.toStdString());
        EXPECT_EQ(largura.Largura(linha), qCeil(QFontMetricsF(face).horizontalAdvance(linha)));
    }
}

}  // namespace
