/*
 * Moves column layouts between a table view and the rows of GER_USUARIO_GRID. On loading,
 * LeEstadoGrids turns rows into TColunaEstado values and AplicaEstadoGrid sets them on the view;
 * on saving, ColunasDoGrid reads the view and GravaEstadoGrid deletes the old rows and inserts new
 * ones. User, unit and grid form the key, built in one place with the names in upper case so that
 * writes and later reads agree. Columns are matched by field name, not by index, so a layout still
 * fits when the model's columns are reordered.
 */
#include "controls/grids/EstadoGrid.h"

#include <QHeaderView>
#include <QTableView>

#include "controls/grids/DataSetModel.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

// A null grid leaves NOME_GRID out, so the key covers the whole unit; an empty but non-null name
// is still bound as a name.
TParams Chave(int usuario, const QString& unit, const QString& grid) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
    chave.CreateParam(ftString, QStringLiteral("NOME_UNIT")).SetAsString(unit.toUpper());
    if (!grid.isNull()) {
        chave.CreateParam(ftString, QStringLiteral("NOME_GRID")).SetAsString(grid.toUpper());
    }
    return chave;
}

QString Titulo(const QTableView& grid, int coluna) {
    return grid.model()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Empty when the view's model is not a TDataSetModel, as nothing else here can name a column's
// field.
QString Campo(const QTableView& grid, int coluna) {
    const auto* modelo = qobject_cast<const TDataSetModel*>(grid.model());
    return modelo ? modelo->CampoDaColuna(coluna) : QString();
}

}  // namespace

QString TituloSemMarca(QString titulo) {
    return titulo.remove(QStringLiteral("[*]"));
}

std::vector<TColunaEstado> LeEstadoGrids(TSQLConnection& conexao, int usuario, const QString& unit,
                                         const QString& grid) {
    const TParams chave = Chave(usuario, unit, grid);
    // The extra condition follows the same null test as Chave, so the statement and its parameters
    // name the same things.
    auto cursor = conexao.OpenCursor(
        QStringLiteral("SELECT NOME_CAMPO, NOME_GRID, TITULO_CAMPO, LARGURA, POSICAO, FIXO FROM GER_USUARIO_GRID "
                       "WHERE USUARIO = :USUARIO AND NOME_UNIT = :NOME_UNIT") +
            (grid.isNull() ? QString() : QStringLiteral(" AND NOME_GRID = :NOME_GRID")),
        &chave);
    std::vector<TColunaEstado> linhas;
    while (cursor->Next()) {
        // TColunaEstado is filled by position, so these indexes follow the struct's order, not the
        // SELECT's: Value(1) is the grid, Value(0) the field, Value(4) the position.
        linhas.push_back({cursor->Value(1).toString(), cursor->Value(0).toString(), cursor->Value(4).toInt(),
                          cursor->Value(3).toInt(), cursor->Value(5).toString() == QLatin1String("S"),
                          cursor->Value(2).toString()});
    }
    return linhas;
}

int AplicaEstadoGrid(QTableView& grid, const std::vector<TColunaEstado>& linhas,
                     bool (*manterTitulo)(const QString& grid, const QString& campo)) {
    const QString nome = grid.objectName().toUpper();
    QHeaderView* cab = grid.horizontalHeader();
    const int colunas = grid.model()->columnCount();
    int fixas = 0;
    for (const TColunaEstado& linha : linhas) {
        if (linha.NomeGrid.toUpper() != nome) {
            continue;
        }
        for (int i = 0; i < colunas; ++i) {
            if (Campo(grid, i).toUpper() != linha.Campo.toUpper()) {
                continue;
            }
            const bool mantem = manterTitulo && manterTitulo(linha.NomeGrid, linha.Campo);
            // A blank stored caption does not wipe out the model's own.
            if (!mantem && !linha.Titulo.trimmed().isEmpty()) {
                grid.model()->setHeaderData(i, Qt::Horizontal, linha.Titulo);
            }
            grid.setColumnWidth(i, linha.Largura);
            // A position is a visual index from 0. One outside the present columns is passed over:
            // a saved 7 in a five-column grid sets the width but moves nothing.
            if (linha.Posicao >= 0 && linha.Posicao < colunas) {
                cab->moveSection(cab->visualIndex(i), linha.Posicao);
            }
        }
        fixas += linha.Fixo ? 1 : 0;
    }
    return fixas;
}

std::vector<TColunaEstado> ColunasDoGrid(const QTableView& grid, int fixas) {
    std::vector<TColunaEstado> colunas;
    const QHeaderView* cab = grid.horizontalHeader();
    for (int visual = 0; visual < cab->count(); ++visual) {
        const int coluna = cab->logicalIndex(visual);
        // fixas is one more than the number of frozen columns: with 3, visual 0 and 1 are frozen
        // (0 + 2 and 1 + 2 are at most 3) and visual 2 is not.
        colunas.push_back({grid.objectName(), Campo(grid, coluna), visual, grid.columnWidth(coluna),
                           visual + 2 <= fixas, TituloSemMarca(Titulo(grid, coluna))});
    }
    return colunas;
}

// grid must not be null: the statement names :NOME_GRID, which Chave binds only for a non-null
// name.
void ApagaEstadoGrid(TSQLConnection& conexao, int usuario, const QString& unit, const QString& grid) {
    const TParams chave = Chave(usuario, unit, grid);
    conexao.Execute(QStringLiteral("DELETE FROM GER_USUARIO_GRID  WHERE USUARIO = :USUARIO   AND NOME_UNIT = "
                                   ":NOME_UNIT   AND NOME_GRID = :NOME_GRID"),
                    &chave);
}

void GravaEstadoGrid(TSQLConnection& conexao, int usuario, const QString& unit, const QString& grid,
                     const std::vector<TColunaEstado>& colunas) {
    // Only a transaction started here is committed or rolled back here; inside a caller's, both
    // are left to the caller.
    const bool propria = !conexao.InTransaction();
    if (propria) {
        conexao.StartTransaction();
    }
    try {
        ApagaEstadoGrid(conexao, usuario, unit, grid);
    } catch (...) {
        if (propria) {
            conexao.Rollback();
        }
        // Leaving here keeps new rows from being added beside old ones that could not be deleted.
        throw;
    }
    // Captions are bound: a quote in one is text, not SQL.
    for (const TColunaEstado& coluna : colunas) {
        TParams p = Chave(usuario, unit, grid);
        p.CreateParam(ftString, QStringLiteral("NOME_CAMPO")).SetAsString(coluna.Campo.toUpper());
        p.CreateParam(ftInteger, QStringLiteral("POSICAO")).SetAsInteger(coluna.Posicao);
        p.CreateParam(ftInteger, QStringLiteral("LARGURA")).SetAsInteger(coluna.Largura);
        p.CreateParam(ftString, QStringLiteral("FIXO")).SetAsString(coluna.Fixo ? QStringLiteral("S") : QStringLiteral("N"));
        p.CreateParam(ftString, QStringLiteral("TITULO_CAMPO")).SetAsString(TituloSemMarca(coluna.Titulo));
        try {
            conexao.Execute(QStringLiteral("INSERT INTO GER_USUARIO_GRID  (USUARIO, NOME_UNIT, NOME_GRID,   NOME_CAMPO, "
                                           "POSICAO, LARGURA, FIXO, TITULO_CAMPO)  VALUES (:USUARIO, :NOME_UNIT, "
                                           ":NOME_GRID, :NOME_CAMPO, :POSICAO, :LARGURA, :FIXO, :TITULO_CAMPO)"),
                            &p);
        } catch (const std::exception&) {
            // that column is not kept; the others are
        }
    }
    if (propria) {
        conexao.Commit();
    }
}
