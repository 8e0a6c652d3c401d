// The run log's header keeps its measure across widenings of its column, and measures again, as a
// plain header does, when its title or its font changes.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <functional>

#include "batch/uCabecalhoLog.h"

namespace {

TEST(CabecalhoLog, MeasuresAsAPlainHeaderThroughWideningsNewTitlesAndFonts) {
    QStandardItemModel modelo(3, 1);
    modelo.setHeaderData(0, Qt::Horizontal, QStringLiteral("Mensagem"));
    QTableView grade;
    auto* cabecalho = new TCabecalhoLog(&grade);
    grade.setHorizontalHeader(cabecalho);
    grade.setModel(&modelo);
    QHeaderView simples(Qt::Horizontal);
    simples.setModel(&modelo);

    const struct {
        const char* caso;
        bool outraMedida;  // whether the change makes a header of another size
        std::function<void()> muda;
    } casos[] = {
        {"as made", true, [] {}},
        {"column widened", false, [&] {
             grade.setColumnWidth(0, 900);
             simples.resizeSection(0, 900);
         }},
        {"title of two lines", true, [&] {
             modelo.setHeaderData(0, Qt::Horizontal, QStringLiteral("Mensagem\nda execução"));
         }},
        {"larger font", true, [&] {
             QFont fonte = cabecalho->font();
             fonte.setPointSizeF(fonte.pointSizeF() * 2);
             cabecalho->setFont(fonte);
             simples.setFont(fonte);
         }},
        {"widened again", false, [&] {
             grade.setColumnWidth(0, 1200);
             simples.resizeSection(0, 1200);
         }},
    };
    QSize antes;
    for (const auto& caso : casos) {
        caso.muda();
        EXPECT_EQ(cabecalho->sizeHint(), simples.sizeHint()) << caso.caso;
        EXPECT_EQ(cabecalho->sizeHint() != antes, caso.outraMedida) << caso.caso;
        antes = cabecalho->sizeHint();
    }
}

}  // namespace
