// The column text layouts and the payroll API client the general-functions module hands out.
#include "modules/general/reports/uHumanusAPI.h"
#include "modules/general/reports/uLayoutTxt.h"
#include "modules/general/functions/udmFuncoesGerais.h"

// Creates text layouts and the payroll client and returns each as a shared pointer to its
// interface, so callers share ownership and do not depend on the concrete classes. The payroll
// layout starts from the general one with a semicolon as separator and then receives its twelve
// columns. Each call builds a new object, so columns added to one layout do not show up in
// another.
std::shared_ptr<ILayoutTXT> TdmFuncoesGerais::CriaLayoutTXT(const QString& Separador) {
    return std::make_shared<TLayoutTxt>(Separador);
}

// The payroll movement file, whose rows the payroll client also posts.
std::shared_ptr<ILayoutTXT> TdmFuncoesGerais::CriaLayoutTXTHumanus() {
    auto layout = CriaLayoutTXT(QStringLiteral(";"));
    // The calls are chained on the pointer AddColuna returns, so the order of these lines is the
    // order in which the columns are added. Inserting or moving one shifts the columns after it.
    layout->AddColuna(QStringLiteral("Número de Matrícula"), QStringLiteral("USUARIO"), 10, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("Código da Empresa"), QStringLiteral("EMPRESA"), 3, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("Número da Filial"), QStringLiteral("REVENDA"), 4, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("Tipo de Pessoa"), QStringLiteral("TP_PESSOA"), 2, QStringLiteral("M"))
        ->AddColuna(QStringLiteral("Código da Folha de Pagto."), QStringLiteral("COD_PGTO"), 4, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("Competência"), QStringLiteral("COMPETENCIA"), 6, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("Código da Rubrica"), QStringLiteral("VERBA"), 4, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("Data do Lançamento"), QStringLiteral("DT_LANCAMENTO"), 10, QString())
        ->AddColuna(QStringLiteral("Código da Lotação"), QStringLiteral("COD_LOTACAO"), 17, QStringLiteral("X"))
        ->AddColuna(QStringLiteral("Código do Centro de Custo"), QStringLiteral("COD_CENTRO_CUSTO"), 17, QString())
        ->AddColuna(QStringLiteral("Campo de Referência"), QStringLiteral("CP_REFERENCIA"), 18, QString())
        ->AddColuna(QStringLiteral("Campo de Valor"), QStringLiteral("VALOR_COMISSAO"), 18, QString());
    return layout;
}

std::shared_ptr<IHumanusAPI> TdmFuncoesGerais::CriaHumanusAPI() {
    // The module keeps no reference: the client lives as long as its callers hold the pointer.
    return std::make_shared<THumanusAPI>();
}
