// Vehicle stock and sales report SQL of the general-functions client module: the inventory
// statement on a date (from the fiscal movements or from the register), the vehicles held by or
// for third parties, the internal-services deduction and the costing totals of sold vehicles.
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "modules/general/reports/uSQLNotaFiscal.h"
#include "modules/general/functions/udmFuncoesGerais.h"

namespace {

// The SQL quotes are part of the value because it is pasted into the statement as it stands.
// CustoContabilMovimento writes the same 'EV' literal by hand, so a change here has to be repeated
// there.
const QString kSerieNaoEV = QStringLiteral("'EV'");

// The vehicle's purchase invoice (its _NFENTRADA columns) as the invoice of an alias.
QString NotaEntradaDoVeiculo(const QString& capa) {
    // The text has no leading AND and expects VEI_VEICULO to be in scope as VV. The alias may be
    // the invoice header or its vehicle line, since callers use it for both. A vehicle with a null
    // in one of these columns matches no invoice, because an SQL equality with null is not true.
    return capa + QStringLiteral(".EMPRESA = VV.EMPRESA_NFENTRADA AND ") + capa +
           QStringLiteral(".REVENDA = VV.REVENDA_NFENTRADA AND ") + capa +
           QStringLiteral(".NUMERO_NOTA_FISCAL = VV.NUMERO_NOTA_NFENTRADA AND ") + capa +
           QStringLiteral(".SERIE_NOTA_FISCAL = VV.SERIE_NOTA_NFENTRADA AND ") + capa +
           QStringLiteral(".TIPO_TRANSACAO = VV.TIPO_TRANSACAO_NFENTRADA AND ") + capa +
           QStringLiteral(".CONTADOR = VV.CONTADOR_NFENTRADA");
}

// A finished invoice that is no vehicle-stock consignment and no "EV" series.
QString NotaValida(const QString& capa) {
    // The COALESCE keeps invoices without a MODALIDADE: a bare null <> 'C' would be unknown and
    // drop them. A null series gets no such treatment and fails the first test.
    return capa + QStringLiteral(".SERIE_NOTA_FISCAL <> ") + kSerieNaoEV + QStringLiteral(" AND ") + capa +
           QStringLiteral(".STATUS = 'F' AND COALESCE(") + capa + QStringLiteral(".MODALIDADE, ' ') <> 'C'");
}

// MAX reduces the invoice's lines for this vehicle to one value, so the scalar subquery cannot
// return several rows; with no matching line the column is null.
QString EntradaFiscal() {
    return QStringLiteral(" (SELECT MAX(FMV1.CODFISCAL_OPERACAO) FROM FAT_MOVIMENTO_VEICULO FMV1 WHERE ") +
           QString(NotaEntradaDoVeiculo(QStringLiteral("FMV1"))) +
           QStringLiteral(" AND FMV1.VEICULO = VV.VEICULO) CFOP_ENTRADA");
}

// Returns the expression without a column name, so each caller appends its own. A vehicle without
// a segment is looked up under segment '1', and MAX keeps the subquery to a single value when
// several classification rows match.
QString ColunaCest() {
    return QStringLiteral("(SELECT MAX(PCF.CEST) FROM PEC_CLASS_FISCAL PCF WHERE PCF.CLASSIFICACAO = "
                          "VV.POSICAO_FISCAL AND PCF.COD_SEGMENTO_NCM = COALESCE(VV.COD_SEGMENTO_NCM, '1'))");
}

// The IDENTIFICACAO column is present either way, so the result has the same columns whether or
// not the lookup is wanted. Unlike ColunaCest, the text already carries its column name.
QString ColunaIdentificacao(bool identificacao) {
    return identificacao ? QStringLiteral("(SELECT MAX(FS.IDENTIFICACAO) FROM OFI_FICHA_SEGUIMENTO FS WHERE "
                                          "FS.CHASSI = VV.CHASSI) IDENTIFICACAO")
                         : QStringLiteral("CAST('' AS VARCHAR(1)) IDENTIFICACAO");
}

// "Pend." while the purchase invoice's titles exceed their payments, "Pago " once paid, empty
// without titles.
QString CasoSituacaoPagar(const QString& dataReferencia) {
    // This FROM and WHERE tail serves both the existence test and the sum of titles, so both look
    // at the same titles. The invoice leads to its titles through the company, branch and
    // operation of its header.
    const QString titulos = QStringLiteral(
                                " FROM FAT_MOVIMENTO_CAPA C1, FIN_TITULO T1 WHERE ") +
                            NotaEntradaDoVeiculo(QStringLiteral("C1")) +
                            QStringLiteral(" AND T1.EMPRESA = C1.EMPRESA AND T1.REVENDA = C1.REVENDA AND "
                                           "T1.OPERACAO = C1.OPERACAO");
    // The payments repeat the title join and add the full title key. They are summed in a subquery
    // of their own because joining them to the title sum would count a title once for each of its
    // payments.
    QString pagamentos = QStringLiteral(
                             " FROM FAT_MOVIMENTO_CAPA C1, FIN_TITULO T1, FIN_TITULO_PAGAMENTO P1 WHERE ") +
                         NotaEntradaDoVeiculo(QStringLiteral("C1")) +
                         QStringLiteral(" AND T1.EMPRESA = C1.EMPRESA AND T1.REVENDA = C1.REVENDA AND "
                                        "T1.OPERACAO = C1.OPERACAO AND P1.EMPRESA = T1.EMPRESA AND P1.REVENDA = "
                                        "T1.REVENDA AND P1.TITULO = T1.TITULO AND P1.DUPLICATA = T1.DUPLICATA AND "
                                        "P1.TIPO = T1.TIPO AND P1.CLIENTE = T1.CLIENTE");
    // Only payments are cut at the reference date, not titles. With a title of 1000 paid 600
    // before the date and 400 after it, 1000 > 600 gives "Pend."; with an empty date 1000 > 1000
    // is false and gives "Pago ". The date must already be an SQL literal.
    if (!dataReferencia.isEmpty()) {
        pagamentos += QStringLiteral(" AND P1.DTA_PAGAMENTO <= ") + dataReferencia;
    }
    // The existence test comes first because a vehicle without titles would otherwise fall into
    // the ELSE and read as paid. The COALESCE turns "no payments" into 0, so an unpaid title
    // compares as greater. The caller supplies the column name.
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1") + titulos +
           QStringLiteral(") THEN CASE WHEN (SELECT SUM(T1.VAL_TITULO)") + titulos +
           QStringLiteral(") > (SELECT COALESCE(SUM(P1.VAL_PAGAMENTO), 0)") + pagamentos +
           QStringLiteral(") THEN CAST('Pend.' AS VARCHAR(5)) ELSE CAST('Pago ' AS VARCHAR(5)) END ELSE "
                          "CAST('' AS VARCHAR(5)) END");
}

// An empty list means no restriction and must yield no text, since "IN ()" is not valid SQL. The
// list is pasted unchanged, so text values must arrive already quoted and separated by commas:
// "1,2" on VV.SITUACAO with IN becomes " AND VV.SITUACAO IN (1,2)".
QString FiltroLista(const QString& campo, const QString& operador, const QString& lista) {
    return lista.isEmpty() ? QString()
                           : QStringLiteral(" AND ") + campo + QLatin1Char(' ') + operador + QStringLiteral(" (") +
                                 lista + QLatin1Char(')');
}

// MontaSQL fills this with a positional brace list, so the order of the fields is part of the
// contract: moving one of the neighbouring strings would still compile and filter the wrong
// column.
struct TFiltrosVeiculo {
    QString situacoes;
    QString categorias;
    QString categoriasFora;
    // "N" keeps the vehicles of the branch's own brand, any other non-empty text keeps those of
    // the other brands, and empty applies no brand test.
    QString outrasMarcas;
    // Needed whenever outrasMarcas is set, and filled in only after the struct is built, because
    // the two statements of MontaSQL reach the branch in different ways.
    QString marcaDaRevenda;  // the single-value subquery of the branch's brand
    // The marca field is read only while this is true.
    bool biMarca = false;
    QString marca;
    QString modelos;
    // 0 keeps NOVO_USADO 'N', 1 keeps 'U', and any other value, such as the default 2, keeps both.
    int tipoVeiculo = 2;
    QString veiculos;
};

// Each piece begins with " AND ", so the result must follow a condition that is already there. The
// statement around it has to expose the vehicle as VV and its family as VF.
QString Filtros(const TFiltrosVeiculo& f) {
    QString texto = FiltroLista(QStringLiteral("VV.SITUACAO"), QStringLiteral("IN"), f.situacoes) +
                    FiltroLista(QStringLiteral("VV.CATEGORIA_VEICULO"), QStringLiteral("IN"), f.categorias) +
                    FiltroLista(QStringLiteral("VV.CATEGORIA_VEICULO"), QStringLiteral("NOT IN"), f.categoriasFora);
    if (!f.outrasMarcas.isEmpty()) {
        texto += QStringLiteral(" AND VF.MARCA ") +
                 (f.outrasMarcas == QStringLiteral("N") ? QStringLiteral("=") : QStringLiteral("<>")) +
                 QStringLiteral(" (") + f.marcaDaRevenda + QLatin1Char(')');
    }
    // The "_OUTROS" choices exclude the opposite brand instead of naming their own: CITR_OUTROS
    // keeps CITR and each third brand, leaving out only PEUG. A code outside these four adds no
    // condition.
    if (f.biMarca) {
        if (f.marca == QStringLiteral("CITR")) {
            texto += QStringLiteral(" AND VF.MARCA = 'CITR'");
        } else if (f.marca == QStringLiteral("CITR_OUTROS")) {
            texto += QStringLiteral(" AND VF.MARCA <> 'PEUG'");
        } else if (f.marca == QStringLiteral("PEUG")) {
            texto += QStringLiteral(" AND VF.MARCA = 'PEUG'");
        } else if (f.marca == QStringLiteral("PEUG_OUTROS")) {
            texto += QStringLiteral(" AND VF.MARCA <> 'CITR'");
        }
    }
    texto += FiltroLista(QStringLiteral("VV.MODELO"), QStringLiteral("IN"), f.modelos);
    if (f.tipoVeiculo == 0) {
        texto += QStringLiteral(" AND VV.NOVO_USADO = 'N'");
    } else if (f.tipoVeiculo == 1) {
        texto += QStringLiteral(" AND VV.NOVO_USADO = 'U'");
    }
    if (!f.veiculos.isEmpty()) {
        texto += QStringLiteral(" AND ") + MontaClausulaIn(QStringLiteral("VV.VEICULO"), f.veiculos, 900, true);
    }
    return texto;
}

// The order key as select columns, each named after its column, so that the ORDER BY text, which
// names them without their tables, finds them on every engine.
QString ColunasDaOrdem(const QString& ordem) {
    // "VV.NOVO_USADO, VV.VEICULO" becomes "VV.NOVO_USADO NOVO_USADO, VV.VEICULO VEICULO". The
    // split is on plain commas, so the key may hold only simple column names; a function call with
    // arguments would be cut in pieces.
    QStringList colunas;
    for (const QString& coluna : ordem.split(QLatin1Char(','))) {
        const QString nome = coluna.trimmed();
        // The section after the last dot is the bare column name; a name without a dot is returned
        // whole and simply becomes its own alias.
        colunas.append(nome + QLatin1Char(' ') + nome.section(QLatin1Char('.'), -1));
    }
    return colunas.join(QStringLiteral(", "));
}

// Besides sorting, the key supplies the first columns of the select list and, for movements, the
// GROUP BY. A column added here therefore changes the result's columns and can split the groups.
QString ChaveOrdem(int selecao, bool movimento) {
    // Company and branch lead the key so that the rows of one branch stay together. They come from
    // the invoice in the movement statement and from the vehicle's origin branch in the register
    // statement, which has no MC alias in its FROM.
    const QString dono = movimento ? QStringLiteral("MC.EMPRESA, MC.REVENDA, ")
                                   : QStringLiteral("VV.EMPRESA, VV.REVENDA_ORIGEM, ");
    switch (selecao) {
        case 0:
            return dono + QStringLiteral("VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM ");
        case 1:
            return dono + QStringLiteral("VV.NOVO_USADO, VV.CHASSI, VV.VEICULO, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM ");
        case 2:
            // The date has to come from a table the chosen statement joins: the movement date
            // exists only with MC, while the register statement has just the vehicle's own entry
            // date.
            return dono + QStringLiteral("VV.NOVO_USADO, ") +
                   (movimento ? QStringLiteral("MC.DTA_ENTRADA_SAIDA") : QStringLiteral("VV.DTA_ENTRADA")) +
                   QStringLiteral(", VV.CHASSI, VV.VEICULO, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM ");
        case 3:
            return dono +
                   QStringLiteral("VV.SITUACAO, VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM ");
        // Empty tells MontaSQL to keep the key stored by an earlier call.
        default:
            return QString();
    }
}

// Last-movement key of a movement for the third-party statement; empty for an unknown kind.
QString ChaveUltimoMovimento(const QString& banco, const QString& indicaPropriedade, const QString& capa,
                             const QString& tipo) {
    // The parts are joined as text, so they must sort as text. Year-first dates do, and the
    // padding makes the operation do so as well: 95 becomes 0000000095 and stays below 0000001200,
    // whereas a bare "95" would sort above "1200". On equal dates TIPO decides before the
    // operation, so 'S' ranks after 'E'. Kind "1" takes the processing time to the minute instead
    // of the movement date.
    if (banco == QStringLiteral("ORACLE")) {
        const QString data = indicaPropriedade == QStringLiteral("1")
                                 ? QStringLiteral("TO_CHAR(") + capa + QStringLiteral(".DTA_PROCESSAMENTO,'YYYY/MM/DD HH24:MI')")
                                 : QStringLiteral("TO_CHAR(") + capa + QStringLiteral(".DTA_ENTRADA_SAIDA,'YYYY/MM/DD')");
        return data + QStringLiteral("||") + tipo + QStringLiteral(".TIPO||LPAD(") + capa +
               QStringLiteral(".OPERACAO, 10, '0')");
    }
    // Here indicaPropriedade has no influence: the key is built from the movement date for each
    // kind.
    if (banco == QStringLiteral("INTERBASE")) {
        return QStringLiteral("CAST(") + capa + QStringLiteral(".DTA_ENTRADA_SAIDA AS DATE)||") + tipo +
               QStringLiteral(".TIPO||CAST(") + capa + QStringLiteral(".OPERACAO AS VARCHAR(10))");
    }
    // Style 111 writes the date as yyyy/mm/dd, which sorts as text in date order. The operation is
    // cast because "+" joins only text.
    if (banco == QStringLiteral("SQLSERVER")) {
        return QStringLiteral("convert(varchar, ") + capa + QStringLiteral(".DTA_ENTRADA_SAIDA, 111)+") + tipo +
               QStringLiteral(".TIPO+cast(") + capa + QStringLiteral(".OPERACAO as varchar(10))");
    }
    return QString();
}

// One costing total: plus lines minus minus lines, from the proposal's frozen lines once costed.
QString CustoPropostaOuVeiculo(const QString& P, const QString& V, const QString& coluna, const QString& mais,
                               const QString& menos, const QString& filtro, bool agrupa) {
    // Each sum ends in COALESCE to 0 because a null on either side would turn the whole
    // subtraction into null. The optional GROUP BY cannot produce more than one row, since donos
    // already fixes a single company and vehicle.
    const auto soma = [&](const QString& tabela, const QString& donos, const QString& condicao) {
        return QStringLiteral("COALESCE((SELECT SUM(VVC.") + coluna + QStringLiteral(") FROM ") + tabela +
               QStringLiteral(" VVC, VEI_FORMULA_LINHA VFL WHERE ") + donos +
               QStringLiteral(" AND VVC.EMPRESA = VFL.EMPRESA AND VVC.FORMULA = VFL.FORMULA AND "
                              "VVC.LINHA_FORMULA = VFL.LINHA_FORMULA AND ") +
               condicao + QStringLiteral(" AND ") + filtro +
               (agrupa ? QStringLiteral(" GROUP BY VVC.EMPRESA, VVC.VEICULO") : QString()) + QStringLiteral("), 0)");
    };
    // The live lines belong to the vehicle alone, whichever proposal is being read.
    const QString vivas = QStringLiteral("VVC.EMPRESA = ") + V + QStringLiteral(".EMPRESA AND VVC.VEICULO = ") + V +
                          QStringLiteral(".VEICULO");
    // The frozen lines are also tied to the branch and the proposal; without those two conditions
    // the lines of a vehicle's several proposals would be added together. The proposal names the
    // vehicle's company in EMPRESA_VEICULO, apart from its own branch.
    const QString congeladas = QStringLiteral("VVC.EMPRESA = ") + P + QStringLiteral(".EMPRESA_VEICULO AND VVC.VEICULO = ") +
                               P + QStringLiteral(".VEICULO AND VVC.REVENDA = ") + P +
                               QStringLiteral(".REVENDA AND VVC.PROPOSTA = ") + P + QStringLiteral(".PROPOSTA");
    const QString vivo = QStringLiteral("VEI_VEICULO_CUSTEIO");
    const QString historico = QStringLiteral("VEI_VEICULO_CUSTEIO_HISTORICO");
    // A null DTA_CALCULO_CUSTEIO selects the live lines, any date the frozen ones. With plus lines
    // of 50000 and 1200 and a minus line of 700 the result is 51200 - 700 = 50500. P and V must be
    // aliases of the proposal and the vehicle in the surrounding statement, and the caller names
    // the column.
    return QStringLiteral(" CASE    WHEN ") + P + QStringLiteral(".DTA_CALCULO_CUSTEIO IS NULL THEN (") +
           soma(vivo, vivas, mais) + QStringLiteral(" - ") + soma(vivo, vivas, menos) + QStringLiteral(") ELSE (") +
           soma(historico, congeladas, mais) + QStringLiteral(" - ") + soma(historico, congeladas, menos) +
           QStringLiteral(") END ");
}

// The outer parentheses are required: the text is joined to other conditions with AND, which binds
// tighter than the OR inside. A type 'B' line with a bracket incidence counts as plus whatever its
// CUSTO_TOTAL; if that is '-', the line is in both sums and cancels out.
const QString kMaisCusto =
    QStringLiteral("(VFL.CUSTO_TOTAL = '+' or (VFL.TIPO = 'B' AND (VFL.INCIDENCIA = '(' OR VFL.INCIDENCIA = ')')))");
const QString kMenosCusto = QStringLiteral("VFL.CUSTO_TOTAL = '-'");
const QString kAtiva = QStringLiteral("VFL.STATUS = 'A'");

}  // namespace

// Turns the single branch into a list of one. The conversion to text is also what selects the
// other overload, since the two differ in the type of the second argument.
QString TdmFuncoesGerais::MontaSQL(int iPfEmpresa, int iPfRevenda, int iPfSelecao, int iPfTipoVeiculo,
                                   bool bPfSituacaoPagar, bool bPfIdentificacao, bool bPfDatasPassadas,
                                   TDateTime tPfDataInventario, const QString& sPfTipoTransacao,
                                   const QString& sPfSituacoes, const QString& sPfCategoriaVeiculo,
                                   const QString& sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                                   bool bPfConsideraDespesas, const QString& sPfCategoriaVeiculoDesconsiderar,
                                   const QString& sPfOutrasMarcas, const QString& sPfVeiculos,
                                   bool bPfRevendaBiMarca, const QString& sPfMarca, bool bCat42,
                                   bool bPfDesconsideraServicos) {
    return MontaSQL(iPfEmpresa, QString::number(iPfRevenda), iPfSelecao, iPfTipoVeiculo, bPfSituacaoPagar,
                    bPfIdentificacao, bPfDatasPassadas, tPfDataInventario, sPfTipoTransacao, sPfSituacoes,
                    sPfCategoriaVeiculo, sPfModelos, bPfOrdenar, bPfSituacaoPagarReferencia, bPfConsideraDespesas,
                    sPfCategoriaVeiculoDesconsiderar, sPfOutrasMarcas, sPfVeiculos, bPfRevendaBiMarca, sPfMarca,
                    bCat42, bPfDesconsideraServicos);
}

// Builds the text only; running it is left to the caller. The call also leaves the order key, the
// type and data columns, the grouping text and the expense flag in members, and
// MontaSQLQtdVeicTerceiros reads them, so its result depends on the last call made here.
// bPfDatasPassadas chooses between the two statements: true rebuilds the stock from finished
// invoices up to the date, false reads the vehicle register as it stands. sPfSituacoes is taken by
// value because it may be cleared.
QString TdmFuncoesGerais::MontaSQL(int iPfEmpresa, const QString& sPfRevendas, int iPfSelecao, int iPfTipoVeiculo,
                                   bool bPfSituacaoPagar, bool bPfIdentificacao, bool bPfDatasPassadas,
                                   TDateTime tPfDataInventario, QString sPfTipoTransacao, QString sPfSituacoes,
                                   const QString& sPfCategoriaVeiculo, const QString& sPfModelos, bool bPfOrdenar,
                                   bool bPfSituacaoPagarReferencia, bool bPfConsideraDespesas,
                                   const QString& sPfCategoriaVeiculoDesconsiderar, const QString& sPfOutrasMarcas,
                                   const QString& sPfVeiculos, bool bPfRevendaBiMarca, const QString& sPfMarca,
                                   bool bCat42, bool bPfDesconsideraServicos) {
    // Both flags must be stored before any cost text is built, because CustoContabilMovimento and
    // DesconsideraServicos read them from the members and not from arguments.
    bPvConsideraDespesas = bPfConsideraDespesas;
    bPvDesconsideraServicos = bPfDesconsideraServicos;
    // The SPED reason 06 lists every branch's movements and every situation.
    bool restringeRevenda = true;
    // The marker is not a list of situations and must be cleared, or Filtros would paste it into
    // an IN list. Lifting the branch restriction acts on the movement statement only; the register
    // statement still filters by sPfRevendas.
    if (sPfSituacoes == QStringLiteral("Motivo06SPEDFiscal")) {
        sPfSituacoes.clear();
        restringeRevenda = false;
    }
    const QString empresa = QString::number(iPfEmpresa);
    const QString banco = Aplicacao->BancoDados;
    // The literal depends on the database kind, so this text, and not the date value, is handed to
    // the helpers that compare dates.
    const QString data = DataPSql(banco, tPfDataInventario);
    const bool movimento = bPfDatasPassadas;

    const QString ordem = ChaveOrdem(iPfSelecao, movimento);
    // A selection without a key of its own reuses the stored one. That key must come from a call
    // of the same mode, because a key with MC columns has no table to refer to in the register
    // statement.
    if (!ordem.isEmpty()) {
        sPvOrdem = ordem;
    }
    // The copy without prefixes matches the aliases given by ColunasDaOrdem: "MC.EMPRESA,
    // VV.CHASSI" is sorted as "EMPRESA, CHASSI". The member keeps its prefixes because the GROUP
    // BY still needs them.
    QString ordemOrderBy = sPvOrdem;
    ordemOrderBy.remove(QStringLiteral("MC.")).remove(QStringLiteral("VV."));

    // DADOS packs date, type and invoice number into one text with the date first, so its MAX is
    // the latest movement of the group. sPvTipo is that aggregated form for the grouped
    // statements; sPvTipo1 is the plain form for the register, where the purchase is taken as an
    // entry 'E'.
    if (banco == QStringLiteral("ORACLE")) {
        sPvDtaEntr = QStringLiteral("TO_CHAR(VV.DTA_ENTRADA,'YYYY/MM/DD')");
        sPvDtaEntrSai = QStringLiteral("TO_CHAR(MC.DTA_ENTRADA_SAIDA,'YYYY/MM/DD')");
        sPvTipo = QStringLiteral(" MAX(") + sPvDtaEntrSai + QStringLiteral("||TT.TIPO||MC.NUMERO_NOTA_FISCAL) DADOS, TT.TIPO ");
        sPvTipo1 = QStringLiteral("TO_CHAR(VV.DTA_ENTRADA,'YYYY/MM/DD')||'E'||VV.NUMERO_NOTA_NFENTRADA DADOS, 'E' TIPO ");
    } else if (banco == QStringLiteral("INTERBASE")) {
        sPvDtaEntr = QStringLiteral("CAST(VV.DTA_ENTRADA AS DATE)");
        sPvDtaEntrSai = QStringLiteral("CAST(MC.DTA_ENTRADA_SAIDA AS DATE)");
        sPvTipo = QStringLiteral(" MAX(") + sPvDtaEntrSai + QStringLiteral("||TT.TIPO||MC.NUMERO_NOTA_FISCAL) DADOS, TT.TIPO ");
        sPvTipo1 = QStringLiteral("CAST(VV.DTA_ENTRADA AS DATE)||'E'||VV.NUMERO_NOTA_NFENTRADA DADOS, 'E' TIPO");
    } else {
        // This branch takes SQL Server and any kind not named above. The number is cast because
        // "+" between text and a number would attempt an addition.
        sPvDtaEntr = QStringLiteral("convert(varchar, VV.DTA_ENTRADA, 111)");
        sPvDtaEntrSai = QStringLiteral("convert(varchar, MC.DTA_ENTRADA_SAIDA, 111)");
        sPvTipo = QStringLiteral(" MAX(") + sPvDtaEntrSai +
                  QStringLiteral("+TT.TIPO+cast(MC.NUMERO_NOTA_FISCAL as varchar)) DADOS, TT.TIPO ");
        sPvTipo1 = QStringLiteral(
            "convert(varchar, VV.DTA_ENTRADA, 111)+'E'+cast(VV.NUMERO_NOTA_NFENTRADA as varchar) DADOS, 'E' TIPO");
    }

    // The inventory date limits the payments only on request; otherwise payments of any date
    // count.
    const QString situacaoPagar =
        bPfSituacaoPagar ? CasoSituacaoPagar(bPfSituacaoPagarReferencia ? data : QString()) : QString();
    // When the brand is selected, the grouped statement must also list it in its GROUP BY, which
    // is done at the end of that statement under the same flag.
    const QString marca = bPbMontaSQLMostraMarca ? QStringLiteral("VF.MARCA, ") : QString();
    // The empty fifth value is the brand subquery, set below once the kind of statement is known.
    TFiltrosVeiculo filtros{sPfSituacoes, sPfCategoriaVeiculo, sPfCategoriaVeiculoDesconsiderar, sPfOutrasMarcas,
                            QString(), bPfRevendaBiMarca, sPfMarca, sPfModelos, iPfTipoVeiculo, sPfVeiculos};
    const QString revendas = QStringLiteral(" IN (") + sPfRevendas + QLatin1Char(')');
    QString sql;
    if (movimento) {
        // With bCat42 the movements of the inventory day itself are left out; otherwise they
        // count.
        const QString comparacao = bCat42 ? QStringLiteral(" < ") : QStringLiteral(" <= ");
        // One helper serves the outer invoice, the adjustments and the search for the last
        // operation. If the limits differed, the search could find an operation that the outer
        // join excludes, and the vehicle would vanish.
        const auto naData = [&](const QString& capa) {
            return capa + QStringLiteral(".DTA_ENTRADA_SAIDA") + comparacao + data;
        };
        // Used on the outer invoice and inside the last-operation search, so that "last" is judged
        // among the same branches that are listed.
        const auto daRevenda = [&](const QString& capa) {
            return restringeRevenda ? QStringLiteral(" AND ") + capa + QStringLiteral(".REVENDA") + revendas : QString();
        };
        // The list is applied outside and also inside the last-operation search. A vehicle whose
        // latest operation has another type is thus still listed by its latest operation among the
        // given types, instead of dropping out.
        const QString transacoes = sPfTipoTransacao.isEmpty() ? QString() : QStringLiteral(" IN (") + sPfTipoTransacao + QLatin1Char(')');
        // Texts left by an earlier register call would otherwise be pasted into the third-party
        // statement that follows this one.
        sPvSQLValCustoContabilGoupBy.clear();
        sPvDados.clear();
        // The adjustments are requested here because this statement joins the AJST subquery they
        // are read from.
        sPbSQLValCustoContabil = CustoContabilMovimento(data, true);
        // Correlated to the invoice, so each movement is compared with the brand of its own
        // branch.
        filtros.marcaDaRevenda = QStringLiteral(
            "SELECT GR.MARCA FROM GER_REVENDA GR WHERE GR.EMPRESA = MC.EMPRESA AND GR.REVENDA = MC.REVENDA");
        // Keeps each vehicle's last operation, leaving subtype 'A' adjustments out of that search.
        // A derived operation counts under its original: for operations 10, 25 and 31, the last
        // with original 25, the numbers are 10, 25 and 25, so both 25 and 31 pass. The GROUP BY
        // then merges rows with equal keys, which is why the title status, the cost and DADOS are
        // wrapped in MAX. AJST adds exits and subtracts other adjustments up to the date: an 'S'
        // of 300 and an 'E' of 100 give 200.
        sql = QStringLiteral("SELECT 0 INDICA_PROPRIEDADE, ") + ColunasDaOrdem(sPvOrdem) +
              QStringLiteral(", MC.EMPRESA QUEBRA_EMPRESA, MC.REVENDA QUEBRA_REVENDA, ") + ColunaCest() +
              QStringLiteral(" CEST, VV.CEST CEST_ITEM, ") + ColunaIdentificacao(bPfIdentificacao) +
              QStringLiteral(", CAST(MO.DES_MODELO AS VARCHAR(50)) DES_MODELO, VV.FORMULA, VV.CATEGORIA_VEICULO, "
                             "MO.MODELO, ") +
              marca +
              (bPfSituacaoPagar ? QStringLiteral("MAX(") + situacaoPagar + QStringLiteral(")")
                                : QStringLiteral("CAST('' AS VARCHAR(1))")) +
              QStringLiteral(" SITUACAO_PAGAR, ") + sPbSQLValCustoContabil + QStringLiteral(", ") + sPvTipo +
              QStringLiteral(" FROM VEI_VEICULO VV INNER JOIN FAT_MOVIMENTO_VEICULO MV ON (MV.EMPRESA = VV.EMPRESA AND "
                             "MV.VEICULO = VV.VEICULO) INNER JOIN FAT_MOVIMENTO_CAPA MC ON (") +
              JuncaoChaveNota(QStringLiteral("MV"), QStringLiteral("MC")) + QStringLiteral(" AND MC.EMPRESA = ") + empresa +
              daRevenda(QStringLiteral("MC")) + QStringLiteral(" AND ") + NotaValida(QStringLiteral("MC")) +
              QStringLiteral(" AND ") + naData(QStringLiteral("MC")) +
              QStringLiteral(") INNER JOIN VEI_MODELO MO ON (MO.EMPRESA = VV.EMPRESA AND MO.MODELO = VV.MODELO) "
                             "INNER JOIN FAT_TIPO_TRANSACAO TT ON (TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO) "
                             "INNER JOIN VEI_FAMILIA VF ON (VF.EMPRESA = MO.EMPRESA AND VF.FAMILIA = MO.FAMILIA) "
                             "LEFT JOIN (SELECT MV1.EMPRESA, MV1.VEICULO, SUM(MV1.VAL_TOTAL * CASE WHEN TT1.TIPO = "
                             "'S' THEN 1 ELSE -1 END) VAL_AJUSTE_POSTERIOR FROM FAT_MOVIMENTO_VEICULO MV1 INNER JOIN "
                             "FAT_MOVIMENTO_CAPA MC1 ON (") +
              JuncaoChaveNota(QStringLiteral("MV1"), QStringLiteral("MC1")) +
              QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO TT1 ON (TT1.TIPO_TRANSACAO = MC1.TIPO_TRANSACAO) WHERE "
                             "TT1.SUBTIPO_TRANSACAO = 'A' AND ") +
              NotaValida(QStringLiteral("MC1")) + QStringLiteral(" AND ") + naData(QStringLiteral("MC1")) +
              QStringLiteral(" GROUP BY MV1.EMPRESA, MV1.VEICULO) AJST ON (AJST.EMPRESA = VV.EMPRESA AND AJST.VEICULO = "
                             "VV.VEICULO) WHERE VV.EMPRESA = ") +
              empresa + Filtros(filtros) +
              (transacoes.isEmpty() ? QString() : QStringLiteral(" AND MC.TIPO_TRANSACAO") + transacoes) +
              QStringLiteral(" AND COALESCE(MC.OPERACAO_ORIGINAL, MC.OPERACAO) = (SELECT MAX(COALESCE("
                             "MC2.OPERACAO_ORIGINAL, MC2.OPERACAO)) FROM FAT_MOVIMENTO_VEICULO MV2 INNER JOIN "
                             "FAT_MOVIMENTO_CAPA MC2 ON (") +
              JuncaoChaveNota(QStringLiteral("MV2"), QStringLiteral("MC2")) +
              QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO TT2 ON (TT2.TIPO_TRANSACAO = MC2.TIPO_TRANSACAO) WHERE "
                             "MV2.EMPRESA = VV.EMPRESA AND MV2.VEICULO = VV.VEICULO AND MC2.EMPRESA = ") +
              empresa + daRevenda(QStringLiteral("MC2")) + QStringLiteral(" AND ") + NotaValida(QStringLiteral("MC2")) +
              QStringLiteral(" AND TT2.SUBTIPO_TRANSACAO <> 'A' AND ") + naData(QStringLiteral("MC2")) +
              (transacoes.isEmpty() ? QString() : QStringLiteral(" AND MC2.TIPO_TRANSACAO") + transacoes) +
              QStringLiteral(") AND 1=1 GROUP BY ") + sPvOrdem +
              QStringLiteral(", MO.DES_MODELO, VV.EMPRESA, VV.FORMULA, TT.TIPO, VV.CEST, VV.CATEGORIA_VEICULO, MO.MODELO") +
              (bPbMontaSQLMostraMarca ? QStringLiteral(", VF.MARCA") : QString());
    } else {
        // The register holds the cost as a ready value, so the inventory date plays no part here
        // and only the internal services are deducted. The entry CFOP travels in the same text as
        // a second column.
        sPbSQLValCustoContabil = QStringLiteral(" VV.VAL_CUSTO_CONTABIL - ") +
                                 DesconsideraServicos(QStringLiteral("VV.EMPRESA"), QStringLiteral("VV.REVENDA_ORIGEM"),
                                                      QStringLiteral("VV.CHASSI")) +
                                 QStringLiteral(" VAL_CUSTO_CONTABIL, (SELECT FMV1.CODFISCAL_OPERACAO FROM "
                                                "FAT_MOVIMENTO_VEICULO FMV1 WHERE ") +
                                 NotaEntradaDoVeiculo(QStringLiteral("FMV1")) +
                                 QStringLiteral(" AND FMV1.VEICULO = VV.VEICULO) CFOP_ENTRADA");
        // The stored text tells MontaSQLQtdVeicTerceiros that the register statement ran last;
        // that method replaces it with plain columns before grouping by them.
        sPvSQLValCustoContabilGoupBy = sPbSQLValCustoContabil;
        const bool sqlServer = banco == QStringLiteral("SQLSERVER");
        const QString junta = sqlServer ? QStringLiteral("+") : QStringLiteral("||");
        const QString numeroEntrada = sqlServer ? QStringLiteral("cast(VV.NUMERO_NOTA_NFENTRADA as varchar)")
                                                : QStringLiteral("VV.NUMERO_NOTA_NFENTRADA");
        const QString numeroMovimento = sqlServer ? QStringLiteral("cast(MC.NUMERO_NOTA_FISCAL as varchar)")
                                                  : QStringLiteral("MC.NUMERO_NOTA_FISCAL");
        // If the purchase invoice is on file, the vehicle's own entry date and invoice number are
        // used. If not, the latest finished 'E' movement of subtype 'T' in the origin branch
        // stands in, in the same layout of date, 'E' and number, so readers of DADOS see one
        // format.
        sPvDados = QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM FAT_MOVIMENTO_CAPA C1 WHERE ") +
                   NotaEntradaDoVeiculo(QStringLiteral("C1")) + QStringLiteral(") THEN ") + sPvDtaEntr + junta +
                   QStringLiteral("'E'") + junta + numeroEntrada + QStringLiteral(" ELSE (SELECT MAX(") + sPvDtaEntrSai +
                   junta + QStringLiteral("'E'") + junta + numeroMovimento +
                   QStringLiteral(") FROM FAT_MOVIMENTO_VEICULO MV INNER JOIN FAT_MOVIMENTO_CAPA MC ON (") +
                   JuncaoChaveNota(QStringLiteral("MV"), QStringLiteral("MC")) +
                   QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO TT ON (TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO) WHERE "
                                  "MV.EMPRESA = VV.EMPRESA AND MV.VEICULO = VV.VEICULO AND MC.REVENDA = "
                                  "VV.REVENDA_ORIGEM AND MC.STATUS = 'F' AND TT.TIPO = 'E' AND TT.SUBTIPO_TRANSACAO = "
                                  "'T') END) DADOS");
        // There is no invoice in this statement to correlate with, so the branch comes from the
        // arguments.
        filtros.marcaDaRevenda = QStringLiteral("SELECT GR.MARCA FROM GER_REVENDA GR WHERE GR.EMPRESA = ") + empresa +
                                 QStringLiteral(" AND GR.REVENDA") + revendas;
        // Lists one row per vehicle of the given origin branches, without grouping, which is why
        // sPvTipo1 and the title status appear here without an aggregate. The leading columns
        // match those of the movement statement.
        sql = QStringLiteral("SELECT 0 INDICA_PROPRIEDADE, ") + ColunasDaOrdem(sPvOrdem) +
              QStringLiteral(", VV.EMPRESA QUEBRA_EMPRESA, VV.REVENDA_ORIGEM QUEBRA_REVENDA, COALESCE(") + ColunaCest() +
              QStringLiteral(", NULL) CEST, VV.CEST CEST_ITEM, ") + ColunaIdentificacao(bPfIdentificacao) +
              QStringLiteral(", CAST(MO.DES_MODELO AS VARCHAR(50)) DES_MODELO, VV.FORMULA, VV.CATEGORIA_VEICULO, "
                             "MO.MODELO, ") +
              marca + sPbSQLValCustoContabil + QStringLiteral(", ") +
              (bPfSituacaoPagar ? situacaoPagar : QStringLiteral("CAST('' AS VARCHAR(1))")) +
              QStringLiteral(" SITUACAO_PAGAR, ") + sPvDados + QStringLiteral(", ") + sPvTipo1 +
              QStringLiteral(" FROM VEI_VEICULO VV INNER JOIN VEI_MODELO MO ON (MO.EMPRESA = VV.EMPRESA AND MO.MODELO = "
                             "VV.MODELO) INNER JOIN VEI_FAMILIA VF ON (VF.EMPRESA = MO.EMPRESA AND VF.FAMILIA = "
                             "MO.FAMILIA) WHERE VV.EMPRESA = ") +
              empresa + QStringLiteral(" AND VV.REVENDA_ORIGEM") + revendas + Filtros(filtros);
    }
    // Sorting goes by the output names, with CEST as the last tie-break. Leaving the sort out does
    // not affect the stored key.
    if (bPfOrdenar) {
        sql += QStringLiteral(" ORDER BY ") + ordemOrderBy + QStringLiteral(", CEST");
    }
    return sql;
}

// The accounting cost of the vehicle of a movement on a date (a ready literal): with comAjustes,
// plus the later adjustments and minus the internal services; then the entry CFOP column.
QString TdmFuncoesGerais::CustoContabilMovimento(const QString& data, bool comAjustes) {
    // This tail looks for exactly the modality 'C' invoices that NotaValida leaves out. It is used
    // twice below, once for any date and once for dates after the inventory, so it must end where
    // a further AND can follow.
    const QString notasC = QStringLiteral(" FROM FAT_MOVIMENTO_VEICULO FMV1, FAT_MOVIMENTO_CAPA FMC1 WHERE FMV1.EMPRESA = "
                                          "VV.EMPRESA AND FMV1.VEICULO = VV.VEICULO AND ") +
                           JuncaoChaveNota(QStringLiteral("FMV1"), QStringLiteral("FMC1")) +
                           QStringLiteral(" AND FMC1.MODALIDADE = 'C' AND FMC1.SERIE_NOTA_FISCAL <> 'EV' AND "
                                          "FMC1.STATUS = 'F'");
    // Rebuilds the cost from the finished normal entries up to the date. A line without cost
    // counts by its total: a line of cost 0 and total 30000 plus one of cost 20000 and total 21000
    // give 50000.
    const QString entradas =
        QStringLiteral("(SELECT COALESCE(SUM(CASE WHEN FMV1.VAL_CUSTO = 0 THEN FMV1.VAL_TOTAL ELSE FMV1.VAL_CUSTO "
                       "END), 0) FROM FAT_MOVIMENTO_VEICULO FMV1, FAT_MOVIMENTO_CAPA FMC1, FAT_TIPO_TRANSACAO TT1 "
                       "WHERE FMV1.EMPRESA = VV.EMPRESA AND FMV1.VEICULO = VV.VEICULO AND ") +
        JuncaoChaveNota(QStringLiteral("FMV1"), QStringLiteral("FMC1")) +
        QStringLiteral(" AND TT1.TIPO_TRANSACAO = FMC1.TIPO_TRANSACAO AND TT1.TIPO = 'E' AND TT1.SUBTIPO_TRANSACAO = 'N' "
                       "AND FMC1.SERIE_NOTA_FISCAL <> 'EV' AND FMC1.STATUS = 'F' AND FMC1.EMPRESA = VV.EMPRESA AND "
                       "FMC1.DTA_ENTRADA_SAIDA <= ") +
        data + QLatin1Char(')');
    // Freight is looked up by the movement's own branch and vehicle and falls back to 0, so a
    // vehicle without freight notes does not lose its cost to a null sum.
    const QString frete = QStringLiteral("COALESCE((SELECT SUM(NF.VAL_FRETE) FROM VEI_NOTA_FRETE NF WHERE NF.EMPRESA = "
                                         "MV.EMPRESA AND NF.REVENDA = MV.REVENDA AND NF.VEICULO = MV.VEICULO AND "
                                         "NF.DTA_NOTA_FRETE <= ") +
                          data + QStringLiteral("), 0)");
    // An expense marked "-" adds to the cost and one marked "+" takes from it.
    const QString semContabil =
        bPvConsideraDespesas
            ? QStringLiteral("MV.VAL_CUSTO + CASE WHEN EXISTS (SELECT 1 FROM VEI_VEICULO_CUSTEIO VVC WHERE VVC.EMPRESA "
                             "= VV.EMPRESA AND VVC.VEICULO = VV.VEICULO) AND EXISTS (SELECT 1 FROM VEI_FORMULA_LINHA "
                             "VFL WHERE VFL.INCIDENCIA = 'O' AND VFL.CUSTO_CONTABIL = '+' AND VFL.STATUS = 'A') THEN "
                             "COALESCE((SELECT SUM(CASE WHEN VD.SINAL = '-' THEN DV.VAL_DESPESA WHEN VD.SINAL = '+' THEN "
                             "-DV.VAL_DESPESA ELSE 0 END) FROM VEI_DESPESA_VEICULO DV, VEI_DESPESA VD WHERE DV.EMPRESA "
                             "= VD.EMPRESA AND DV.DESPESA = VD.DESPESA AND DV.EMPRESA = VV.EMPRESA AND DV.VEICULO = "
                             "VV.VEICULO AND VD.COMPOE_CUSTO_CONTABIL = 'S' AND DV.DTA_DESPESA_VEICULO <= ") +
                  data + QStringLiteral("), 0) ELSE 0 END")
            : QStringLiteral("CASE WHEN MV.VAL_CUSTO = 0 THEN MV.VAL_TOTAL ELSE MV.VAL_CUSTO END");
    // The first true case wins. If the register cost equals the movement's, it is used. Otherwise
    // a 'C' invoice brings in freight: dated after the inventory, entries of 50000 and freight of
    // 800 give 50800; with none after it, the register cost plus freight. Without any 'C' invoice
    // the movement's cost counts, and a zero cost becomes the movement total only when expenses
    // are not considered. The MAX spares the callers from grouping by these values.
    QString custo = QStringLiteral(" MAX(CASE WHEN VV.VAL_CUSTO_CONTABIL = MV.VAL_CUSTO THEN VV.VAL_CUSTO_CONTABIL "
                                   "WHEN EXISTS (SELECT 1") +
                    notasC + QStringLiteral(") THEN (CASE WHEN EXISTS (SELECT 1") + notasC +
                    QStringLiteral(" AND FMC1.DTA_ENTRADA_SAIDA > ") + data + QStringLiteral(") THEN ") + entradas +
                    QStringLiteral(" ELSE VV.VAL_CUSTO_CONTABIL END) + ") + frete + QStringLiteral(" ELSE ") +
                    semContabil + QStringLiteral(" END)");
    // The caller must have joined AJST, which is why the third-party statement passes false. MAX,
    // not SUM, is used because the join repeats the same adjustment on each row of the group. A
    // cost of 50000 with adjustments of 200 and services of 450 becomes 49750.
    if (comAjustes) {
        custo += QStringLiteral(" + COALESCE(MAX(AJST.VAL_AJUSTE_POSTERIOR), 0) - MAX(") +
                 DesconsideraServicos(QStringLiteral("VV.EMPRESA"), QStringLiteral("VV.REVENDA_ORIGEM"),
                                      QStringLiteral("VV.CHASSI")) +
                 QLatin1Char(')');
    }
    // The text closes with two named columns and no trailing comma, so callers add their own
    // separator.
    return custo + QStringLiteral(" VAL_CUSTO_CONTABIL,") + EntradaFiscal();
}

// Lists vehicles whose last finished movement in the branch, up to the date, has one of the given
// transaction types. PDataInvVeiculo must be a ready SQL literal and PRevenda a comma-separated
// list. The three unnamed arguments have no effect. Call MontaSQL first when its order key and
// DADOS column are wanted here.
QString TdmFuncoesGerais::MontaSQLQtdVeicTerceiros(int PEmpresa, const QString& PRevenda,
                                                   const QString& PTransaPoderTerceiros,
                                                   const QString& PDataInvVeiculo, const QString&, const QString&,
                                                   const QString&, const QString& PIndicaPropriedade,
                                                   const QString& sPfVeiculos) {
    // The register's cost text contains subqueries and column names, which cannot go into a GROUP
    // BY, so it is replaced by the plain vehicle columns those subqueries refer to. The trailing
    // comma matters, as more columns follow it. After a movement call the text is empty and stays
    // so.
    if (!sPvSQLValCustoContabilGoupBy.isEmpty()) {
        sPvSQLValCustoContabilGoupBy = QStringLiteral(
            " VV.EMPRESA_NFENTRADA,  VV.REVENDA_NFENTRADA,  VV.NUMERO_NOTA_NFENTRADA,  VV.TIPO_TRANSACAO_NFENTRADA,  "
            "VV.SERIE_NOTA_NFENTRADA,  VV.CONTADOR_NFENTRADA,  VV.VAL_CUSTO_CONTABIL, ");
    }
    const QString banco = Aplicacao->BancoDados;
    // Both keys must be built with the same database kind and ownership kind, since they are
    // compared for equality as text.
    const QString chave = ChaveUltimoMovimento(banco, PIndicaPropriedade, QStringLiteral("MC"), QStringLiteral("TT"));
    const QString chave2 = ChaveUltimoMovimento(banco, PIndicaPropriedade, QStringLiteral("MC2"), QStringLiteral("TT2"));
    // Applies only while no order key is stored. This statement pastes the key with its prefixes
    // in the select list, the GROUP BY and the ORDER BY.
    if (sPvOrdem.isEmpty()) {
        sPvOrdem = QStringLiteral("VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL");
    }
    // Without an earlier MontaSQL call only the movement type is selected, with no DADOS column in
    // front of it.
    if (sPvTipo.isEmpty() && sPvTipo1.isEmpty()) {
        sPvTipo = QStringLiteral("        TT.TIPO ");
    }
    // The stored text begins with a parenthesis, so the prefix turns it into " MAX(CASE ...)
    // DADOS", as the grouping requires. The member keeps the change, and the startsWith test stops
    // a second call from wrapping it again.
    if (!sPvDados.isEmpty() && !sPvDados.startsWith(QStringLiteral(" MAX"))) {
        sPvDados = QStringLiteral(" MAX") + sPvDados;
    }
    sPbSQLValCustoContabil = CustoContabilMovimento(PDataInvVeiculo, false);
    // The transaction types are tested outside the search for the last movement, unlike in
    // MontaSQL. If a vehicle goes out on day 3 with a listed type and returns on day 9 with an
    // unlisted one, it appears for day 5; for day 10 the return is the last movement, its type
    // fails the test and the vehicle is gone.
    QString sql =
        QStringLiteral("SELECT ") + PIndicaPropriedade + QStringLiteral(" INDICA_PROPRIEDADE, ") + sPvOrdem +
        QStringLiteral(", MC.DTA_ENTRADA_SAIDA, MC.TIPO_TRANSACAO, MC.EMPRESA, MC.REVENDA, MC.CLIENTE, MC.OPERACAO, "
                       "MV.VAL_BASE_ICMS_RETIDO, MV.VAL_ICMS_RETIDO, MV.BC_OPER_PROPRIA, VV.FORMULA, VV.CATEGORIA_VEICULO, "
                       "MC.NUMERO_NOTA_FISCAL, GCT.ORIGEM ORIGEM_CST, GCT.CODIGO_CST, GCT.OPERACAO_FISCAL, ") +
        ColunaIdentificacao(true) + QStringLiteral(", CAST('' AS VARCHAR(1)) SITUACAO_PAGAR, VV.CEST CEST_ITEM, ") +
        ColunaCest() + QStringLiteral(" CEST, ") + sPbSQLValCustoContabil + QStringLiteral(", ") +
        (sPvDados.isEmpty() ? QString() : sPvDados + QStringLiteral(", ")) +
        QStringLiteral("CAST(MO.DES_MODELO AS VARCHAR(50)) DES_MODELO, ") + sPvTipo +
        QStringLiteral(" FROM FAT_MOVIMENTO_VEICULO MV INNER JOIN FAT_MOVIMENTO_CAPA MC ON (") +
        JuncaoChaveNota(QStringLiteral("MV"), QStringLiteral("MC")) +
        QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO TT ON (TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO) INNER JOIN "
                       "VEI_VEICULO VV ON (VV.EMPRESA = MV.EMPRESA AND VV.VEICULO = MV.VEICULO) INNER JOIN VEI_MODELO MO "
                       "ON (MO.EMPRESA = VV.EMPRESA AND MO.MODELO = VV.MODELO) INNER JOIN GER_CODIGO_TRIBUTACAO GCT ON "
                       "(GCT.EMPRESA = MV.EMPRESA AND GCT.CODIGO_TRIBUTACAO = MV.CODTRIBUTACAO_VEICULO) WHERE MC.EMPRESA = ") +
        QString::number(PEmpresa) + QStringLiteral(" AND MC.REVENDA IN (") + PRevenda +
        QStringLiteral(") AND MC.STATUS = 'F' AND MC.DTA_ENTRADA_SAIDA <= ") + PDataInvVeiculo + QStringLiteral(" AND ") +
        chave + QStringLiteral(" = (SELECT MAX(") + chave2 +
        QStringLiteral(") FROM FAT_MOVIMENTO_VEICULO MV2 INNER JOIN FAT_MOVIMENTO_CAPA MC2 ON (") +
        JuncaoChaveNota(QStringLiteral("MV2"), QStringLiteral("MC2")) +
        QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO TT2 ON (TT2.TIPO_TRANSACAO = MC2.TIPO_TRANSACAO) WHERE "
                       "MV2.EMPRESA = MV.EMPRESA AND MV2.VEICULO = MV.VEICULO AND MC2.EMPRESA = MC.EMPRESA AND "
                       "MC2.REVENDA = MC.REVENDA AND MC2.STATUS = 'F' AND MC2.DTA_ENTRADA_SAIDA <= ") +
        PDataInvVeiculo + QStringLiteral(") AND TT.TIPO_TRANSACAO IN (") + PTransaPoderTerceiros + QLatin1Char(')');
    if (!sPfVeiculos.isEmpty()) {
        sql += QStringLiteral(" AND ") + MontaClausulaIn(QStringLiteral("MV.VEICULO"), sPfVeiculos, 900, true);
    }
    // Each selected column that is not aggregated has to be repeated here, so a new column in the
    // select list needs its twin in this GROUP BY.
    sql += QStringLiteral(" GROUP BY ") + sPvOrdem + QStringLiteral(", MC.DTA_ENTRADA_SAIDA, TT.TIPO, ") +
           sPvSQLValCustoContabilGoupBy +
           QStringLiteral(" MC.TIPO_TRANSACAO, MC.EMPRESA, MC.REVENDA, MC.CLIENTE, MC.OPERACAO, MV.VAL_BASE_ICMS_RETIDO, "
                          "MV.VAL_ICMS_RETIDO, MV.BC_OPER_PROPRIA, VV.FORMULA, VV.CATEGORIA_VEICULO, "
                          "MC.NUMERO_NOTA_FISCAL, GCT.ORIGEM, GCT.CODIGO_CST, GCT.OPERACAO_FISCAL, VV.CEST, VV.CHASSI, "
                          "MO.DES_MODELO ORDER BY ") +
           sPvOrdem;
    return sql;
}

// The arguments are SQL expressions pasted into the subquery, usually columns of the outer
// vehicle, not values. The result is one amount: three units of an internal service at 150 give
// 450. Only orders dated on or after the latest entry of the chassis count, so work from an
// earlier stay of the same vehicle is left out. When the closing date decides, an order still open
// has none and is not counted.
QString TdmFuncoesGerais::DesconsideraServicos(const QString& pEmpresa, const QString& pRevenda_Origem,
                                               const QString& pChassi) {
    // A literal 0 lets the callers write their subtraction unconditionally.
    if (!bPvDesconsideraServicos) {
        return QStringLiteral("0");
    }
    // The order counts from its issue when the branch takes the inventory at the entry ("E"), else
    // from its closing.
    return QStringLiteral("(SELECT COALESCE(SUM(CAST(SOS.VAL_SERVICO * SOS.QUANTIDADE AS NUMERIC(12,2))), 0) FROM "
                          "OFI_ATENDIMENTO OAT INNER JOIN OFI_ORDEM_SERVICO OOS ON (OOS.EMPRESA = OAT.EMPRESA AND "
                          "OOS.REVENDA = OAT.REVENDA AND OOS.CONTATO = OAT.CONTATO) INNER JOIN OFI_SERVICO_OS SOS ON "
                          "(SOS.EMPRESA = OOS.EMPRESA AND SOS.REVENDA = OOS.REVENDA AND SOS.NRO_OS = OOS.NRO_OS) INNER "
                          "JOIN OFI_TIPO_SERVICO OTS ON (OTS.EMPRESA = SOS.EMPRESA AND OTS.REVENDA = SOS.REVENDA AND "
                          "OTS.TIPO_SERVICO = SOS.TIPO_SERVICO) WHERE OAT.EMPRESA = ") +
           pEmpresa + QStringLiteral(" AND OAT.REVENDA = ") + pRevenda_Origem + QStringLiteral(" AND OAT.CHASSI = ") +
           pChassi +
           QStringLiteral(" AND SOS.SITUACAO = 'N' AND SOS.TIPO_REQUISICAO = 1 AND OTS.TIPO_SERVICO_OS = 'I' AND CASE "
                          "WHEN (SELECT MIN(VP.DTA_INVENTARIO_VEICULO) FROM VEI_PARAMETRO VP WHERE VP.EMPRESA = ") +
           pEmpresa + QStringLiteral(" AND VP.REVENDA = ") + pRevenda_Origem +
           QStringLiteral(") = 'E' THEN OOS.DTA_EMISSAO ELSE OOS.DTA_ENCERRAMENTO END >= (SELECT MAX(V1.DTA_ENTRADA) FROM "
                          "VEI_VEICULO V1 WHERE V1.CHASSI = ") +
           pChassi + QStringLiteral("))");
}

// The arguments are the aliases of the proposal and the vehicle in the caller's statement.
// Inactive formula lines are left out.
QString TdmFuncoesGerais::MontaSQLValorCustoHistorico(const QString& vcr_proposta, const QString& vcr_veiculo) {
    return CustoPropostaOuVeiculo(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_HISTORICO"), kMaisCusto, kMenosCusto,
                                  kAtiva, true);
}

// Selects the same lines as the historical cost and differs only in the value column, so the two
// totals can be compared line by line.
QString TdmFuncoesGerais::MontaSQLValorCustoPresente(const QString& vcr_proposta, const QString& vcr_veiculo) {
    return CustoPropostaOuVeiculo(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_PRESENTE"), kMaisCusto, kMenosCusto,
                                  kAtiva, true);
}

// The sign comes from the formula's gross-profit mark instead of its total-cost mark, so a line
// may add to one total and be absent from the other.
QString TdmFuncoesGerais::MontaSQLValorLucroBruto(const QString& vcr_proposta, const QString& vcr_veiculo) {
    return CustoPropostaOuVeiculo(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_PRESENTE"),
                                  QStringLiteral("VFL.LUCRO_BRUTO = '+'"), QStringLiteral("VFL.LUCRO_BRUTO = '-'"),
                                  kAtiva, true);
}

// Lines are filtered by type and not by status, so inactive formula lines count here, unlike in
// the other three totals. Without a GROUP BY each sum still returns one row, null when there are
// no lines, which the COALESCE turns into 0.
QString TdmFuncoesGerais::MontaSQLValorLucroGerencial(const QString& vcr_proposta, const QString& vcr_veiculo) {
    return CustoPropostaOuVeiculo(vcr_proposta, vcr_veiculo, QStringLiteral("VAL_PRESENTE"),
                                  QStringLiteral("VFL.MARGEM_CONTRIBUICAO = '+'"),
                                  QStringLiteral("VFL.MARGEM_CONTRIBUICAO = '-'"),
                                  QStringLiteral("VFL.TIPO NOT IN ('B', 'C')"), false);
}

// The first value that is not null wins: with none on the proposal and 48000 on the vehicle the
// result is 48000. A stored 0 on the proposal is a value and is returned as 0, without looking at
// the vehicle.
QString TdmFuncoesGerais::MontaSQLValorPresenteVenda(const QString& vcr_proposta, const QString& vcr_veiculo) {
    return QStringLiteral(" COALESCE(") + vcr_proposta + QStringLiteral(".VAL_PRESENTE_VENDA, ") + vcr_veiculo +
           QStringLiteral(".VAL_PRESENTE_VENDA, 0) ");
}
