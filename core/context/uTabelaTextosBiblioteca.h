#pragma once
// The program's wording for the texts the window library's grids, filters, editors, print previews
// and report dialogs show in English: one fixed table, each row under its group, in the order the
// application context replaces them. A group is the translation context its texts are asked under.

#include <span>

namespace TextosBiblioteca {

inline constexpr char kFiltro[] = "Filtro";                      // operators and values of a column filter
inline constexpr char kConstrutorFiltro[] = "ConstrutorFiltro";  // the filter builder dialog
inline constexpr char kGrade[] = "Grade";                        // grid messages, group panel, customisation
inline constexpr char kComandosRelatorio[] = "ComandosRelatorio";      // report and print commands, buttons
inline constexpr char kComposicaoRelatorio[] = "ComposicaoRelatorio";  // report composition and its options
inline constexpr char kOpcoesRelatorio[] = "OpcoesRelatorio";  // alignment, lines, behaviours, file messages
inline constexpr char kCores[] = "Cores";                      // colour names and fill effects
inline constexpr char kPadroes[] = "Padroes";                  // fill percentages, patterns, textures
inline constexpr char kImpressao[] = "Impressao";              // print styles, print dialog, printer states
inline constexpr char kVisualizacao[] = "Visualizacao";        // the print preview window
inline constexpr char kPagina[] = "Pagina";                    // preview options, page setup, header/footer
inline constexpr char kMeses[] = "Meses";                      // month names, compass directions, total
inline constexpr char kImpressaoGrade[] = "ImpressaoGrade";    // grid print options and style sheets
inline constexpr char kVerdadeiroFalso[] = "VerdadeiroFalso";  // true and false of four library parts
inline constexpr char kGrafico[] = "Grafico";                  // the chart view
inline constexpr char kDatas[] = "Datas";                      // date editors' words, buttons and messages
inline constexpr char kMenuEdicao[] = "MenuEdicao";            // the editors' edit menu

struct TLinha {
    const char* grupo;
    const char* biblioteca;  // the library's own text
    const char* programa;    // the program's text that replaces it
};

// Every row, in the order of replacement; a group's rows are together.
std::span<const TLinha> Tabela();

}  // namespace TextosBiblioteca
