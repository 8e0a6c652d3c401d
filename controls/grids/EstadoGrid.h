#pragma once
// The per-user column state of data grids in GER_USUARIO_GRID (position, width, frozen flag and
// caption of each column, per user, unit and grid): read, applied, written and removed. The grid
// itself and the general module's layout calls share it.

#include <QString>
#include <vector>

class QTableView;
class TSQLConnection;

struct TColunaEstado {
    QString NomeGrid;
    QString Campo;
    int Posicao = 0;
    int Largura = 0;
    bool Fixo = false;
    QString Titulo;
};

// The rows of a user's unit, of every grid (of one grid when grid is given), in the order stored.
std::vector<TColunaEstado> LeEstadoGrids(TSQLConnection& conexao, int usuario, const QString& unit,
                                         const QString& grid = QString());
// Captions (unless manterTitulo tells a column keeps its own), widths and positions of the rows
// that name the grid; returns how many of them were frozen.
int AplicaEstadoGrid(QTableView& grid, const std::vector<TColunaEstado>& linhas,
                     bool (*manterTitulo)(const QString& grid, const QString& campo) = nullptr);
// The grid's columns in screen order; the first fixas - 1 are frozen.
std::vector<TColunaEstado> ColunasDoGrid(const QTableView& grid, int fixas);
// Raises when the delete fails.
void ApagaEstadoGrid(TSQLConnection& conexao, int usuario, const QString& unit, const QString& grid);
// Replaces the grid's rows in one transaction (or inside the caller's): when the delete fails it
// raises and nothing is inserted; a column whose insert fails is left out.
void GravaEstadoGrid(TSQLConnection& conexao, int usuario, const QString& unit, const QString& grid,
                     const std::vector<TColunaEstado>& colunas);
// A caption without the "[*]" marks of the sorting column.
QString TituloSemMarca(QString titulo);
