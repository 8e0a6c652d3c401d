/*
 * Looks up promotion prices through a small cache and decides on the mark-up switch. The list of
 * valid promotions is kept with the company, branch, department filter and date it was loaded for,
 * and is loaded again when one of these differs; item prices are queried on each call. The caller
 * sets the public department filter before asking for an item. The mark-up decision uses none of
 * the cache and leaves its result in a public flag.
 */
#include "modules/general/commerce/uGeralPromocao.h"

#include "core/context/uAplicacao.h"
#include "modules/general/commerce/uGeralListas.h"
#include "modules/general/session/uValoresSQL.h"

namespace {

// Whoever holds this function keeps the branch's mark-up setting without the department check.
constexpr int kFuncaoPrecoMarkup = 566;

}  // namespace

void TPromocoesGeral::CarregaPromocoes(int PEmpresa, int PRevenda, TDateTime PData) {
    // These four values are the key of the cache. They must match the comparison in
    // ItemEmPromocao, or a list loaded for other conditions would be used again.
    iPvEmpresaPromocaoAnt = PEmpresa;
    iPvRevendaPromocaoAnt = PRevenda;
    tLcDataPromocaoAnt = PData;
    sPvDepartamentoPromocaoAnt = sPbDepartamentoPromocao;
    sPvPromocoes.clear();
    const QList<QVariantList> promocoes = LinhasSQL(
        QStringLiteral(
            "select PROMOCAO, DEPARTAMENTOS_VALIDADE from PEC_PROMOCAO where EMPRESA = :EMPRESA and "
            "REVENDA = :REVENDA and DTA_INICIO <= :DATA and DTA_FIM >= :DATA"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), PEmpresa)
            .Inteiro(QStringLiteral("REVENDA"), PRevenda)
            .Data(QStringLiteral("DATA"), PData)
            .Params);
    for (const QVariantList& promocao : promocoes) {
        // An empty filter takes all valid promotions. With the filter 20, a stored list of '10',
        // '20' matches, while one holding just '200' does not.
        if (sPbDepartamentoPromocao.isEmpty() ||
            EncontrouCampo(promocao.at(1).toString(), sPbDepartamentoPromocao)) {
            sPvPromocoes.append(promocao.at(0).toString());
        }
    }
}

int TPromocoesGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao,
                                    TDateTime PData) {
    // The starting values of -1 make the first call for a real branch load the list. While the key
    // stays the same, changes to the promotions table do not show.
    if (PEmpresa != iPvEmpresaPromocaoAnt || PRevenda != iPvRevendaPromocaoAnt ||
        sPbDepartamentoPromocao != sPvDepartamentoPromocaoAnt || PData != tLcDataPromocaoAnt) {
        CarregaPromocoes(PEmpresa, PRevenda, PData);
    }
    for (const QString& promocao : sPvPromocoes) {
        const QVariant preco = PrimeiroValorSQL(
            QStringLiteral(
                "select PRECO_PROMOCAO from PEC_ITEM_PROMOCAO where EMPRESA = :EMPRESA and REVENDA = "
                ":REVENDA and PROMOCAO = :PROMOCAO and ITEM_ESTOQUE = :ITEM"),
            TValoresSQL()
                .Inteiro(QStringLiteral("EMPRESA"), PEmpresa)
                .Inteiro(QStringLiteral("REVENDA"), PRevenda)
                .Inteiro(QStringLiteral("PROMOCAO"), promocao.toLongLong())
                .Inteiro(QStringLiteral("ITEM"), CodigoInterno)
                .Params);
        // The test is on whether a value was found, not on its amount, so a promotion price of 0
        // counts. The first promotion of the list that has the item ends the search.
        if (preco.isValid()) {
            PrecoPromocao = preco.toDouble();
            return promocao.toInt();
        }
    }
    return 0;
}

void TPromocoesGeral::DefinirUtilizaPrecoMarkup(int Departamento,
                                                const std::function<bool(int)>& PossuiFuncao) {
    const QVariantList parametros = PrimeiraLinhaSQL(
        QStringLiteral(
            "select USA_PRECO_MARKUP, DEPTOS_USAM_PRECO_MARCKUP from PEC_PARAMETRO where EMPRESA = "
            ":EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    bpvUsaPrecoMarkUp = !parametros.isEmpty() && parametros.at(0).toString() == QLatin1String("S");
    // When the switch is on a parameter row exists, which is what allows parametros.at(1) to be
    // read below.
    if (!bpvUsaPrecoMarkUp || PossuiFuncao(kFuncaoPrecoMarkup)) {
        return;
    }
    const QString departamentos = parametros.at(1).toString().trimmed();
    // With no departments listed, the switch stays on for all of them.
    if (departamentos.isEmpty()) {
        return;
    }
    // The stored list is matched item by item, never written into the statement.
    bool listado = false;
    // The trim lets "10, 20" match department 20. The numero flag stops an item that is not a
    // number, which converts to 0, from matching department 0.
    for (const QString& item : departamentos.split(QLatin1Char(','))) {
        bool numero = false;
        if (item.trimmed().toInt(&numero) == Departamento && numero) {
            listado = true;
        }
    }
    // A listed department must also exist in the department table; the query is skipped when it is
    // not in the list.
    bpvUsaPrecoMarkUp =
        listado && PrimeiroValorSQL(
                       QStringLiteral("select DEPARTAMENTO from GER_DEPARTAMENTO where DEPARTAMENTO = :DEP"),
                       TValoresSQL().Inteiro(QStringLiteral("DEP"), Departamento).Params)
                       .isValid();
}
