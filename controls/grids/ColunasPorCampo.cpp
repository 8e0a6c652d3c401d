#include "controls/grids/ColunasPorCampo.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <algorithm>
#include <memory>

#include "controls/grids/DataSetModel.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"

namespace {

// A longer text opens at this many characters; the rest is reached by widening the column.
constexpr int kMaximoCaracteres = 40;
// The cell's margins beside its text, and the room of the header's sort mark.
constexpr int kMargens = 16;

// The characters a field's text takes: its display width, else its size; a date or a number of no
// declared size as its usual text.
int CaracteresDoCampo(const TField& campo) {
    if (campo.DisplayWidth > 0) {
        return campo.DisplayWidth;
    }
    if (campo.Size > 0 && IsStringType(campo.DataType())) {
        return campo.Size;
    }
    if (IsDateTimeType(campo.DataType())) {
        return campo.DataType() == ftDate ? 10 : 19;
    }
    return IsNumericType(campo.DataType()) ? 12 : campo.Size;
}

int LarguraDoCampo(const QTableView& grade, const TField& campo, const QString& titulo) {
    const int caracteres = std::min(kMaximoCaracteres, CaracteresDoCampo(campo));
    const int texto = grade.fontMetrics().averageCharWidth() * caracteres;
    const int cabecalho = grade.horizontalHeader()->fontMetrics().horizontalAdvance(titulo);
    return std::max(texto, cabecalho) + kMargens;
}

void Aplica(QTableView& grade, const TDataSetModel& modelo, const QHash<QString, TColunaCampo>& colunas) {
    const TDataSet* dados = modelo.DataSet();
    for (int i = 0; i < modelo.columnCount(); ++i) {
        const QString campo = modelo.CampoDaColuna(i);
        const TColunaCampo coluna = colunas.value(campo);
        if (coluna.Oculta) {
            grade.setColumnHidden(i, true);
            continue;
        }
        const QString titulo = modelo.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        int largura = coluna.Largura;
        if (largura > 0) {
            largura = LarguraDaColuna(grade, titulo, largura);
        } else {
            const TField* definicao = dados ? dados->FindField(campo) : nullptr;
            if (!definicao) {
                continue;
            }
            largura = LarguraDoCampo(grade, *definicao, titulo);
        }
        grade.setColumnWidth(i, largura);
    }
}

}  // namespace

int LarguraDaColuna(const QTableView& grade, const QString& titulo, int largura) {
    const QHeaderView& cabecalho = *grade.horizontalHeader();
    QStyleOptionHeader opcao;
    opcao.initFrom(&cabecalho);
    opcao.text = titulo;
    // The header draws a selected row's titles in bold.
    QFont negrito = cabecalho.font();
    negrito.setBold(true);
    opcao.fontMetrics = QFontMetrics(negrito);
    const QSize titulos = cabecalho.style()->sizeFromContents(QStyle::CT_HeaderSection, &opcao, QSize(), &cabecalho);
    return std::max(largura, titulos.width());
}

void ColunasPorCampo(QTableView& grade, const QHash<QString, TColunaCampo>& colunas) {
    auto* modelo = qobject_cast<TDataSetModel*>(grade.model());
    if (!modelo) {
        return;
    }
    // A reload that keeps the columns keeps what the user made of them.
    auto antes = std::make_shared<int>(modelo->columnCount());
    QObject::connect(modelo, &QAbstractItemModel::modelAboutToBeReset, &grade,
                     [modelo, antes] { *antes = modelo->columnCount(); });
    QObject::connect(modelo, &QAbstractItemModel::modelReset, &grade, [&grade, modelo, antes, colunas] {
        if (modelo->columnCount() != *antes) {
            Aplica(grade, *modelo, colunas);
        }
    });
    Aplica(grade, *modelo, colunas);
}
