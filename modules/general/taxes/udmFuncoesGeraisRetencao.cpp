// Income tax that public bodies and withholding firms keep back from an invoice: by service line,
// by part line, and over all parts of a workshop order, counter sale or workshop request.

#include <QHash>

#include "core/utils/QORUtilsNumeros.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/text/Exceptions.h"

namespace {

// Rounds to two decimals, the counterpart of T, which cuts: 1.239 gives 1.24 here and 1.23 there.
double R(double valor) {
    return ArredondaValor(-2, valor);
}

// Used by CalculaIrServico whenever rounding was not asked for with "A".
double T(double valor) {
    return TruncaDecimais(2, valor);
}

// The IR category of a stock item: its fiscal class's kind, else its stock category's letter.
const QString kCategoria = QStringLiteral(
    "coalesce(nullif(trim(PCF.TIPO_CATEGORIA), ''), PCA.IDENTIFICACAO) CATEGORIA");
// Needs the stock item table under the alias PIE in the statement it is appended to, and supplies
// the aliases PCF and PCA that kCategoria reads. Both are left joins, so an item without a fiscal
// class or category still yields its row.
const QString kJuntaCategoria = QStringLiteral(
    " left join PEC_CLASS_FISCAL PCF on PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = "
    "PIE.COD_SEGMENTO_NCM left join PEC_CATEGORIA PCA on PCA.EMPRESA = PIE.EMPRESA and PCA.CATEGORIA = "
    "PIE.CATEGORIA");

// Looks at the first letter only. An empty or unlisted category returns the text passed in, so the
// caller's description survives.
QString DescricaoCategoria(const QString& categoria, const QString& atual) {
    static const QHash<QChar, QString> kDescricoes = {
        {QLatin1Char('A'), QStringLiteral("ACESSORIO")},     {QLatin1Char('C'), QStringLiteral("COMBUSTIVEL")},
        {QLatin1Char('L'), QStringLiteral("LUBRIFICANTES")}, {QLatin1Char('O'), QStringLiteral("OUTROS")},
        {QLatin1Char('P'), QStringLiteral("PEÇAS")},         {QLatin1Char('S'), QStringLiteral("SERVICO")},
        {QLatin1Char('V'), QStringLiteral("VEICULO")},
    };
    return categoria.isEmpty() ? atual : kDescricoes.value(categoria.at(0), atual);
}

// Both flags must be "S" before the retained ICMS enters the IR base; either one alone leaves it
// out.
bool RetidoNaBase(const QString& somaICMSRetido, const QString& orgaoPublico) {
    return somaICMSRetido == QLatin1String("S") && orgaoPublico == QLatin1String("S");
}

// The part lines of the document with their category and value, ordered as the runs are summed.
QString SQLLinhasDoDocumento(const QString& tipoNota, bool retido) {
    // Line value is quantity times unit price plus IPI, plus retained ICMS when asked for, less
    // discount. Parts with SITUACAO 'B' are left out, and a null SITUACAO is read as a blank so
    // that the comparison does not drop the row. Ordering by column 1, the category, puts equal
    // categories next to each other for CalcularIrPecas_PorTotal.
    if (tipoNota == QLatin1String("O")) {
        return QStringLiteral("select ") + kCategoria +
               QStringLiteral(", coalesce(OPO.QUANTIDADE, 0) * coalesce(OPO.VAL_UNITARIO, 0) + coalesce(OPO.VAL_IPI, 0)") +
               (retido ? QStringLiteral(" + coalesce(OPO.VALOR_ICMS_RETIDO, 0)") : QString()) +
               QStringLiteral(
                   " - coalesce(OPO.VAL_DESCONTO, 0) VALOR from OFI_PECA_OS OPO inner join PEC_ITEM_ESTOQUE PIE on "
                   "PIE.EMPRESA = OPO.EMPRESA and PIE.ITEM_ESTOQUE = OPO.ITEM_ESTOQUE inner join OFI_SOLICITACAO OS "
                   "on OS.EMPRESA = OPO.EMPRESA and OS.REVENDA = OPO.REVENDA and OS.CONTATO = OPO.CONTATO and "
                   "OS.NRO_SOLICITACAO = OPO.NRO_SOLICITACAO") +
               kJuntaCategoria +
               QStringLiteral(" where OPO.EMPRESA = :EMPRESA and OPO.REVENDA = :REVENDA and OPO.NRO_OS = :DOCUMENTO "
                              "and coalesce(OPO.SITUACAO, ' ') <> 'B' and OS.TIPO_SERVICO_OS = :TIPO_SERVICO "
                              "order by 1");
    }
    // This statement has no :TIPO_SERVICO, which is why CalcularIrPecas_PorTotal does not bind
    // that value for type "B".
    if (tipoNota == QLatin1String("B")) {
        return QStringLiteral("select ") + kCategoria +
               QStringLiteral(", coalesce(PPB.VAL_TOTAL, 0) + coalesce(PPB.VAL_ICMS_COMO_DESCONTO, 0) + "
                              "coalesce(PPB.VAL_FRETE, 0) + coalesce(PPB.VAL_SEGURO, 0) + coalesce(PPB.VAL_EMBALAGEM, "
                              "0) + coalesce(PPB.VAL_ENCARGOS_FINANCEIROS, 0)") +
               (retido ? QStringLiteral(" + coalesce(PPB.VALOR_ICMS_RETIDO, 0)") : QString()) +
               QStringLiteral(" VALOR from PEC_PECA_BALCAO PPB inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = "
                              "PPB.EMPRESA and PIE.ITEM_ESTOQUE = PPB.ITEM_ESTOQUE") +
               kJuntaCategoria +
               QStringLiteral(" where PPB.EMPRESA = :EMPRESA and PPB.REVENDA = :REVENDA and PPB.ATENDE_BALCAO = "
                              ":DOCUMENTO order by 1");
    }
    // Reached for whatever is neither "O" nor "B"; the caller has already refused types other than
    // "R". The order is by item, so one category may come in several runs, each charged at the
    // category's rate.
    return QStringLiteral("select ") + kCategoria +
           QStringLiteral(", coalesce(OPS.QUANTIDADE, 0) * coalesce(OPS.VAL_UNITARIO, 0) VALOR from OFI_SOLICITACAO "
                          "OS inner join OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = OS.EMPRESA and OPS.REVENDA = "
                          "OS.REVENDA and OPS.CONTATO = OS.CONTATO and OPS.NRO_SOLICITACAO = OS.NRO_SOLICITACAO "
                          "inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = OPS.EMPRESA and PIE.ITEM_ESTOQUE = "
                          "OPS.ITEM_ESTOQUE") +
           kJuntaCategoria +
           QStringLiteral(" where OS.EMPRESA = :EMPRESA and OS.REVENDA = :REVENDA and OS.CONTATO = :DOCUMENTO and "
                          "OS.TIPO_SERVICO_OS = :TIPO_SERVICO order by OPS.ITEM_ESTOQUE");
}

}  // namespace

// Meant to be called once per service line, in order, with the same accumulators: PBaseTotalIR,
// PSomatorioIRItem and PValorTotalItem carry the running figures from call to call, so the caller
// must reset them before the first line. In mode "T" the call where PContadorItem equals
// PQtdServico closes the invoice, and it must come last.
void TdmFuncoesGerais::CalculaIrServico(int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico,
                                        const QString& PTipoCalculo, double PValTotal, double& PBaseTotalIR,
                                        double& PValorIrItem, double& PValorTotalItem, double& PSomatorioIRItem,
                                        double& PAliquotaIrServico, const QString& PArredondaTruncaIR) {
    const bool arredonda = PArredondaTruncaIR == QLatin1String("A");
    // One adjustment serves both the line's IR and the IR of the total, so the gap measured at the
    // end compares figures cut or rounded in the same way.
    const auto ajusta = [arredonda](double valor) { return arredonda ? R(valor) : T(valor); };
    const bool porTotal = PTipoCalculo == QLatin1String("T");

    PAliquotaIrServico = BuscaAliquotaIR(PClienteEmissaoNFServ, QStringLiteral("S"));
    PValorIrItem = ajusta(PValTotal * PAliquotaIrServico / 100);
    PSomatorioIRItem += PValorIrItem;
    // The base grows only in mode "T" and with a positive rate, since only the closing line of
    // that mode uses it here.
    if (porTotal && PAliquotaIrServico > 0) {
        PBaseTotalIR += PValTotal;
    }
    // Outside the closing line the total is simply the sum of the adjusted line values.
    if (!porTotal || PContadorItem != PQtdServico) {
        PValorTotalItem += PValorIrItem;
        return;
    }
    // The last line takes the gap between the IR of the total and the sum of the lines' own IR.
    PValorTotalItem = PAliquotaIrServico / 100 * PBaseTotalIR;
    const double diferenca = ajusta(PValorTotalItem) - PSomatorioIRItem;
    if (diferenca > 0) {
        PValorIrItem += diferenca;
    } else if (diferenca < 0) {
        // The opposite case: two lines of 33.70 at 1.5% round to 0.51 each, 1.02 in all, but 67.40
        // gives 1.01, so the last line falls to 0.50.
        PValorIrItem = R(PValorIrItem + diferenca);
    }
}

// Works out one part line: finds the item's category, takes the customer's rate for it and adds
// the line to PBaseTotalIR, which the caller must start and carry across lines. The IR of the line
// is returned unrounded.
void TdmFuncoesGerais::CalcularIrPecas_PorItem(const QString& PEmpresa, const QString&,
                                               const QString& PSomaICMSRetido, const QString& POrgaoPublico,
                                               int PProduto, int PCliente, double PValTotal, double PValIcmsRetido,
                                               QString& Pcategoria, QString& PDescCategoria, double& PBaseIRItem,
                                               double& PBaseTotalIR, double& PValorIrItem, double&,
                                               double& PAliquotaIRItem) {
    TValoresSQL valores;
    valores.InteiroDoTexto(QStringLiteral("EMPRESA"), PEmpresa).Inteiro(QStringLiteral("ITEM"), PProduto);
    const QVariantList linha =
        PrimeiraLinhaSQL(QStringLiteral("select ") + kCategoria + QStringLiteral(" from PEC_ITEM_ESTOQUE PIE") +
                             kJuntaCategoria +
                             QStringLiteral(" where PIE.EMPRESA = :EMPRESA and PIE.ITEM_ESTOQUE = :ITEM"),
                         valores.Params);
    // An item that is not found is treated as category "P".
    Pcategoria = linha.isEmpty() ? QStringLiteral("P") : linha.at(0).toString();

    // The rate leaves here as a fraction, 1.2% as 0.012, while CalculaIrServico hands back the
    // percentage itself.
    PAliquotaIRItem = BuscaAliquotaIR(PCliente, Pcategoria) / 100;
    if (RetidoNaBase(PSomaICMSRetido, POrgaoPublico)) {
        // With 500.00 of goods, 50.00 of retained ICMS and a rate of 1.2%, the base is 550.00 and
        // the IR 6.60.
        PBaseIRItem = PValTotal + PValIcmsRetido;
        PBaseTotalIR += PBaseIRItem;
        PValorIrItem = PBaseIRItem * PAliquotaIRItem;
    } else {
        // Only the line's own base is rounded; the running base and the IR use the value as given.
        PBaseIRItem = R(PValTotal);
        PBaseTotalIR += PValTotal;
        PValorIrItem = PValTotal * PAliquotaIRItem;
    }
    PDescCategoria = DescricaoCategoria(Pcategoria, PDescCategoria);
}

// Adds up the lines of the whole document by runs of equal category and charges each run at its
// own rate. PValorIrItem is written only when there is IR or value to report, so the caller must
// give it a starting value.
void TdmFuncoesGerais::CalcularIrPecas_PorTotal(const QString&, const QString& PTipoNota,
                                                const QString& PTipoServicoS, const QString& PSomaICMSRetido,
                                                const QString& POrgaoPublico, int PIdentificador, int PCliente,
                                                double& PValorIrItem) {
    // SQLLinhasDoDocumento treats an unknown type as "R", so the check must come before it to keep
    // a wrong type from reading another kind of document.
    if (PTipoNota != QLatin1String("O") && PTipoNota != QLatin1String("B") && PTipoNota != QLatin1String("R")) {
        throw Exception(QStringLiteral("Tipo de nota inválido para o cálculo do IR: ") + PTipoNota);
    }
    TValoresSQL valores;
    valores.Sessao().Inteiro(QStringLiteral("DOCUMENTO"), PIdentificador);
    if (PTipoNota != QLatin1String("B")) {
        valores.Texto(QStringLiteral("TIPO_SERVICO"), PTipoServicoS);
    }
    const QList<QVariantList> linhas =
        LinhasSQL(SQLLinhasDoDocumento(PTipoNota, RetidoNaBase(PSomaICMSRetido, POrgaoPublico)), valores.Params);
    if (linhas.isEmpty()) {
        return;
    }
    // The rate is looked up once per run and not once per line. The result is not rounded.
    const auto irDe = [this, PCliente](const QString& categoria, double total) {
        return total * BuscaAliquotaIR(PCliente, categoria) / 100;
    };
    double somaIR = 0;
    double totalCategoria = 0;
    // Starting from the first line's category keeps the loop from closing an empty run on its
    // first pass.
    QString categoria = linhas.first().at(0).toString();
    for (const QVariantList& linha : linhas) {
        if (linha.at(0).toString() != categoria) {
            // A change of category closes the run before it. Lines A 100.00, A 50.00 and P 200.00,
            // with A at 1% and P at 2%, add 1.50 here; the 4.00 of P is added after the loop,
            // giving 5.50.
            somaIR += irDe(categoria, totalCategoria);
            categoria = linha.at(0).toString();
            totalCategoria = 0;
        }
        totalCategoria += linha.at(1).toDouble();
    }
    // A last run of no value keeps the IR of the categories before it.
    if (totalCategoria > 0) {
        // The loop closes a run only when another category follows, so the last one is still open
        // and is charged here.
        PValorIrItem = somaIR + irDe(categoria, totalCategoria);
    } else if (somaIR != 0) {
        PValorIrItem = somaIR;
    }
}
