// Recalculation of the PIS and COFINS bases without the highlighted ICMS of a branch's invoices,
// from the NF-e XML of each invoice: the matched line gets its eight without-ICMS values and the
// header the totals of all its lines. The whole run is one transaction.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>

#include "core/utils/QORUtilsArquivos.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/text/Exceptions.h"

namespace {

// Shown to the user through sPvMensagemErro and also raised as exception text. A failed run keeps
// it, because RecalculaBasePisCofins fills in its own closing text only when the message is blank.
const QString kItemComFalha =
    QStringLiteral("Problemas ao atualizar o item da nota fiscal. Verificar Log de Execução.");
const QString kCapaComFalha =
    QStringLiteral("Problemas ao atualizar a capa da nota fiscal. Verificar Log de Execução.");

// Rounds to cents, halves away from zero. The tiny nudge offsets binary fractions that fall just
// under a half: 1.005 * 100 is stored as 100.4999..., and with the nudge it gives 1.01 instead of
// 1.00. Negative values are nudged the other way, so -1.005 gives -1.01.
double Centavos(double valor) {
    return std::round(valor * 100 + (valor < 0 ? -1e-7 : 1e-7)) / 100;
}

// Tolerance of a tenth of a cent: it absorbs floating-point noise from sums and products, yet
// 10.00 and 10.01 still differ.
bool Igual(double a, double b) {
    return std::fabs(a - b) <= 0.001;
}

// One file in the program's folder whatever the branch, whereas the run log below is named by
// company and branch.
QString ArquivoSQL() {
    return QDir(Aplicacao->PastaExecutavel).filePath(QStringLiteral("SQL_RECALCULAPISCOFINS.txt"));
}

// Company 1 and branch 2 give Log_RECALCULAPISCOFINS_NF_1_2.csv, so runs of different branches do
// not overwrite each other's log.
QString ArquivoExecucao(const QString& empresa, const QString& revenda) {
    return QDir(Aplicacao->PastaExecutavel)
        .filePath(QStringLiteral("Log_RECALCULAPISCOFINS_NF_") + empresa + QStringLiteral("_") + revenda +
                  QStringLiteral(".csv"));
}

// The eight without-ICMS columns of each line table, and its eight ordinary ones.
struct TTabelaLinha {
    QString nome;
    // Both lists run in parallel by index: PIS base, PIS value, COFINS base, COFINS value, then
    // the same four for the "outros" part. The value array of the line update and the header's
    // column list use this order too, so a column moved here alone would receive another column's
    // amount.
    QStringList semIcms;
    QStringList comuns;
};

// The tables are function statics, so the returned reference stays valid for the rest of the
// program and callers may hold it without copying.
const TTabelaLinha& Tabela(const QString& tipoNota) {
    static const QStringList kSemIcmsOutros = {QStringLiteral("BASE_PIS_OUTROS_SEM_ICMS"),
                                               QStringLiteral("VAL_PIS_OUTROS_SEM_ICMS"),
                                               QStringLiteral("BASE_COFINS_OUTROS_SEM_ICMS"),
                                               QStringLiteral("VAL_COFINS_OUTROS_SEM_ICMS")};
    static const QStringList kSemIcmsDemais = QStringList({QStringLiteral("VAL_BASE_PIS_SEM_ICMS"),
                                                           QStringLiteral("VAL_PIS_SEM_ICMS"),
                                                           QStringLiteral("VAL_BASE_COFINS_SEM_ICMS"),
                                                           QStringLiteral("VAL_COFINS_SEM_ICMS")}) +
                                              kSemIcmsOutros;
    static const QStringList kComunsDemais = {
        QStringLiteral("VAL_BASE_PIS"),    QStringLiteral("VAL_PIS"),         QStringLiteral("VAL_BASE_COFINS"),
        QStringLiteral("VAL_COFINS"),      QStringLiteral("BASE_PIS_OUTROS"), QStringLiteral("VAL_PIS_OUTROS"),
        QStringLiteral("BASE_COFINS_OUTROS"), QStringLiteral("VAL_COFIN_OUTROS")};
    static const TTabelaLinha kPeca{
        QStringLiteral("FAT_MOVIMENTO_ITEM"),
        QStringList({QStringLiteral("BASE_PIS_SEM_ICMS"), QStringLiteral("VAL_PIS_SEM_ICMS"),
                     QStringLiteral("BASE_COFINS_SEM_ICMS"), QStringLiteral("VAL_COFINS_SEM_ICMS")}) +
            kSemIcmsOutros,
        {QStringLiteral("BASE_PIS"), QStringLiteral("VAL_PIS"), QStringLiteral("BASE_COFINS"),
         QStringLiteral("VAL_COFINS"), QStringLiteral("BASE_PIS_OUTROS"), QStringLiteral("VAL_PIS_OUTROS"),
         QStringLiteral("BASE_COFINS_OUTROS"), QStringLiteral("VAL_COFINS_OUTROS")}};
    static const TTabelaLinha kVeiculo{QStringLiteral("FAT_MOVIMENTO_VEICULO"), kSemIcmsDemais, kComunsDemais};
    static const TTabelaLinha kLivre{QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), kSemIcmsDemais, kComunsDemais};
    // Only V and L are tested; P and any other letter fall through to the parts table.
    if (tipoNota == QLatin1String("V")) {
        return kVeiculo;
    }
    return tipoNota == QLatin1String("L") ? kLivre : kPeca;
}

// Shared by the XML lookup, the line sums and both updates. Its placeholder names must stay the
// ones that TLinhaRecalculo::Chave binds. It identifies a whole invoice; a single line needs ORDEM
// added.
const QString kChaveNota = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = "
    ":SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

// One line of the selection.
struct TLinhaRecalculo {
    // The fields are filled by position from the selected columns, so their order must follow the
    // column list in MontaSelecao and the braces in RecalculaBasePisCofins.
    int empresa = 0;
    int revenda = 0;
    qint64 numero = 0;
    QString serie;
    int ordem = 0;
    QString transacao;
    int contador = 0;
    QString chaveAcesso;
    QString situacao;
    QString cancelar;
    // Blank for vehicles and free descriptions, whose selects return an empty literal here.
    QString itemPub;
    // P, V or L, a literal written into each of the three selects. It later picks the table to
    // update and the rule that matches the line to a product.
    QString tipoNota;
    double totalItem = 0;
    bool excluiFcp = false;
    double fcp = 0;

    // Binds the placeholders of kChaveNota and nothing else. ORDEM is left out because the header
    // update and the XML lookup have no such placeholder; the line update adds it to its own copy.
    TValoresSQL Chave() const {
        TValoresSQL valores;
        valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
            .Inteiro(QStringLiteral("REVENDA"), revenda)
            .Inteiro(QStringLiteral("NUMERO"), numero)
            .Texto(QStringLiteral("SERIE"), serie)
            .Texto(QStringLiteral("TRANSACAO"), transacao)
            .Inteiro(QStringLiteral("CONTADOR"), contador);
        return valores;
    }
    // Joined without separators, so company 1, branch 2, number 345, series 1 and counter 0 read
    // 1234510. Different invoices could give the same text, which is enough for a log message but
    // not for a lookup key.
    QString Identificacao() const {
        return QString::number(empresa) + QString::number(revenda) + QString::number(numero) + serie +
               QString::number(contador);
    }
};

// The three selects of part, vehicle and free-description lines with a PIS or COFINS base.
QString MontaSelecao(int quantasTransacoes, bool umaNota) {
    // Two codes give ":T0, :T1". The caller binds T0 onwards in the same order. With zero codes
    // the list would be empty and "IN ()" is not valid SQL, so the caller does not run the query
    // then.
    QStringList transacoes;
    for (int i = 0; i < quantasTransacoes; ++i) {
        transacoes.append(QStringLiteral(":T%1").arg(i));
    }
    // Markers: %1 is the alias of the line table, %2 the public code, %3 the type letter and %4
    // the line total. The selects are joined by "union all", so they must return the same columns
    // in the same order; sharing this text ensures it.
    const QString capa = QStringLiteral(
        "FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, %1.ORDEM, FMC.TIPO_TRANSACAO, "
        "FMC.CONTADOR, FMC.NFE_CHAVE_ACESSO, FMC.NFE_SITUACAO, FMC.CANCELAR, %2 ITEM_ESTOQUE_PUB, '%3' TIPO_NOTA, "
        "%4 VAL_TOTAL_NOTA_ITEM, FTT.EXCLUIR_FCP_BASE_PIS_COFINS, FMC.VAL_ICMS_COMB_POBREZA");
    // Here %1 is the line table and %2 its alias. The join uses the full six-column invoice key,
    // so that lines of another invoice with the same number are not picked up.
    const QString juncao = QStringLiteral(
        " inner join %1 %2 on (%2.EMPRESA = FMC.EMPRESA and %2.REVENDA = FMC.REVENDA and %2.NUMERO_NOTA_FISCAL = "
        "FMC.NUMERO_NOTA_FISCAL and %2.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and %2.TIPO_TRANSACAO = "
        "FMC.TIPO_TRANSACAO and %2.CONTADOR = FMC.CONTADOR)");
    // The remaining %1 takes each select's own test for a PIS or COFINS base. The null situation
    // needs its own branch because in SQL "NULL <> 'A'" is not true, and those invoices would
    // otherwise drop out.
    QString condicoes = QStringLiteral(
                            " where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and FMC.TIPO_TRANSACAO IN (") +
                        transacoes.join(QStringLiteral(", ")) +
                        QStringLiteral(
                            ") and FMC.DTA_ENTRADA_SAIDA between :INICIO and :FIM and FMC.STATUS <> 'C' and %1 and "
                            "((FMC.CANCELAR = 'C' AND FMC.NFE_SITUACAO = 'A') or (FMC.CANCELAR = 'E' AND "
                            "FMC.NFE_SITUACAO <> 'A') or (FMC.CANCELAR = 'E' AND FMC.NFE_SITUACAO IS NULL)) and "
                            "FMC.VAL_ICMS > 0");
    // Appended before the text is used three times, so the filter reaches every select. The caller
    // must bind NUMERO and SERIE under the same condition, as the placeholders exist only then.
    if (umaNota) {
        condicoes += QStringLiteral(" and FMC.NUMERO_NOTA_FISCAL = :NUMERO and FMC.SERIE_NOTA_FISCAL = :SERIE");
    }
    // The closing "order by 5" sorts the whole union by its fifth column, ORDEM. Lines of
    // different invoices may therefore come interleaved, and inserting a column before the fifth
    // would change the sort.
    return QStringLiteral("select ") + capa.arg(QStringLiteral("FMI"), QStringLiteral("PIE.ITEM_ESTOQUE_PUB"),
                                                QStringLiteral("P"), QStringLiteral("FMI.VAL_TOTAL_NOTA_ITEM")) +
           QStringLiteral(" from FAT_MOVIMENTO_CAPA FMC") +
           juncao.arg(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("FMI")) +
           QStringLiteral(" inner join PEC_ITEM_ESTOQUE PIE on (FMI.EMPRESA = PIE.EMPRESA and FMI.ITEM_ESTOQUE = "
                          "PIE.ITEM_ESTOQUE) inner join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = "
                          "FMC.TIPO_TRANSACAO") +
           condicoes.arg(QStringLiteral("(FMI.BASE_PIS > 0 or FMI.BASE_COFINS > 0)")) +
           QStringLiteral(" union all select ") +
           capa.arg(QStringLiteral("FMV"), QStringLiteral("''"), QStringLiteral("V"), QStringLiteral("FMV.VAL_TOTAL")) +
           QStringLiteral(" from FAT_MOVIMENTO_CAPA FMC") +
           juncao.arg(QStringLiteral("FAT_MOVIMENTO_VEICULO"), QStringLiteral("FMV")) +
           QStringLiteral(" inner join VEI_VEICULO VV on (FMV.EMPRESA = VV.EMPRESA and FMV.VEICULO = VV.VEICULO) inner "
                          "join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO") +
           condicoes.arg(QStringLiteral("(FMV.VAL_BASE_PIS > 0 or FMV.VAL_BASE_COFINS > 0)")) +
           QStringLiteral(" union all select ") +
           capa.arg(QStringLiteral("FMD"), QStringLiteral("''"), QStringLiteral("L"),
                    QStringLiteral("FMD.VAL_TOTAL_NOTA_ITEM")) +
           QStringLiteral(" from FAT_MOVIMENTO_CAPA FMC") +
           juncao.arg(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), QStringLiteral("FMD")) +
           QStringLiteral(" inner join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMD.TIPO_TRANSACAO") +
           condicoes.arg(QStringLiteral("(FMD.BASE_PIS > 0 or FMD.BASE_COFINS > 0)")) + QStringLiteral(" order by 5");
}

// The codes of a list such as 'P51', 'P52': each one a bound value.
QStringList Transacoes(const QString& lista) {
    QStringList codigos;
    for (const QString& parte : lista.split(QLatin1Char(','))) {
        // Trimming comes before the quotes are removed, so blanks outside the quotes go and blanks
        // inside them stay part of the code.
        QString codigo = parte.trimmed();
        codigo.remove(QLatin1Char('\''));
        // Empty pieces, as from a trailing comma, are dropped. A list with nothing else yields no
        // codes, and the run then selects no rows.
        if (!codigo.isEmpty()) {
            codigos.append(codigo);
        }
    }
    return codigos;
}

// The invoice's XML: stored with the invoice, else the key's file in the folder.
QString XmlDaNota(const TLinhaRecalculo& linha, const QString& pasta, bool& semArquivo) {
    // Becomes true only when there is neither stored text nor a readable file, which lets the
    // caller tell a missing XML from an empty one.
    semArquivo = false;
    const QString guardado =
        PrimeiroValorSQL(QStringLiteral(" select FMN.XML_NFE    from FAT_MOVIMENTO_NFE FMN") + kChaveNota,
                         linha.Chave().Params)
            .toString();
    // The stored XML wins over the folder. The trimmed copy serves only for the test; the text is
    // returned as it was stored.
    if (!guardado.trimmed().isEmpty()) {
        return guardado;
    }
    // Only a key of 44 digits names a file, so that no other name leaves the folder.
    static const QRegularExpression kChave(QStringLiteral("^\\d{44}$"));
    QString caminho = pasta;
    // Strips trailing separators of either kind, so that a folder given with or without a final
    // slash leads to the same path.
    while (caminho.endsWith(QLatin1Char('\\')) || caminho.endsWith(QLatin1Char('/'))) {
        caminho.chop(1);
    }
    QFile arquivo(caminho + QLatin1Char('/') + linha.chaveAcesso + QStringLiteral("-nfe.xml"));
    // The key is tested first and the "or" stops there, so a key that fails the pattern never
    // reaches the open call. A bad key and an unreadable file are reported alike.
    if (!kChave.match(linha.chaveAcesso).hasMatch() || !arquivo.open(QIODevice::ReadOnly)) {
        semArquivo = true;
        return QString();
    }
    return QString::fromUtf8(arquivo.readAll());
}

}  // namespace

QString TdmFuncoesGeraisServer::EscreveLogSemDataHr(const QString& pEmpresa, const QString& pRevenda,
                                                    const QString& sLcMensagem) {
    return EscreveLogSemData(ArquivoExecucao(pEmpresa, pRevenda), sLcMensagem);
}

// Appending creates the file when it does not exist. A file that cannot be opened loses the
// message without stopping the run, and the return value is the text NULL in both cases.
QString TdmFuncoesGeraisServer::EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro) {
    QFile arquivo(sLcArquivo);
    if (arquivo.open(QIODevice::Append)) {
        // The line end is written out in full because the file is opened without text mode, which
        // on Windows would turn the \n into a second \r\n.
        arquivo.write(TextoAnsi(sLcErro + QStringLiteral("\r\n")));
    }
    return QStringLiteral("NULL");
}

namespace {

// The line's message in the run log.
QString LinhaExecucao(const QString& mensagem, const TLinhaRecalculo& l) {
    // The order of the values must match the heading that RecalculaBasePisCofins writes first.
    // With an empty message the result starts with ";", so a caller can put its own text in front
    // and it lands in the first column.
    QString linha = mensagem + QStringLiteral(";");
    for (const QString& valor : {QString::number(l.empresa), QString::number(l.revenda), QString::number(l.numero),
                                 l.serie, l.itemPub, l.tipoNota, QString::number(l.contador),
                                 QString::number(l.ordem)}) {
        linha += valor + QStringLiteral(";");
    }
    return linha;
}

}  // namespace

// Computes and writes the eight values of the line; false when its base already excludes the ICMS.
bool TdmFuncoesGeraisServer::AtualizaItemRecalculaPisCofins(const TProduto& produto, const QString& tipoNota,
                                                            const TValoresSQL& chave, int ordem, bool excluiFcp,
                                                            double fcp) {
    // The tax groups are dereferenced directly, so the product must arrive with Imposto, ICMS, Pis
    // and Cofins present.
    const TIcms& icms = *produto.Imposto->ICMS;
    const double basePisXml = produto.Imposto->Pis->vBC;
    const double pPis = produto.Imposto->Pis->pPIS;
    const double pCofins = produto.Imposto->Cofins->pCOFINS;
    const double bruto = produto.qCom * produto.vUnCom;
    // Detects an XML base that already leaves the ICMS out. For 2 units at 500.00, discount 100.00
    // and ICMS 162.00, an XML base of 738.00 gives 738 + 162 + 100 = 1000, the gross value, and
    // nothing is written.
    if (Igual(basePisXml + icms.vICMS + produto.vDesc, bruto)) {
        return false;
    }
    double base = bruto - produto.vDesc;
    // The ICMS is worked out again from the rate on the discounted value: 18% of 900.00 is 162.00.
    const double icmsLinha = Centavos(base * icms.pICMS / 100);
    double outros[4] = {0, 0, 0, 0};
    // Whatever the XML base holds beyond the discounted value goes to the "outros" columns, less
    // its own share of ICMS. An XML base of 950.00 against 900.00 leaves 50.00, minus 9.00 at 18%,
    // so 41.00; at 1.65% its PIS is 0.68. When the bases agree, the four values stay zero.
    if (!Igual(basePisXml, base)) {
        double o = basePisXml - base;
        o -= Centavos(o * icms.pICMS / 100);
        outros[0] = o;
        outros[1] = Centavos(o * pPis / 100);
        outros[2] = o;
        outros[3] = Centavos(o * pCofins / 100);
    }
    // Must come after the "outros" step, which compares the XML with the base still including
    // ICMS. In the example 900.00 - 162.00 leaves 738.00, with PIS of 12.18 at 1.65% and COFINS of
    // 56.09 at 7.6%.
    base -= icmsLinha;
    if (excluiFcp) {
        base -= fcp;
    }
    const double valores[8] = {base, Centavos(base * pPis / 100), base, Centavos(base * pCofins / 100),
                               outros[0], outros[1], outros[2], outros[3]};
    const TTabelaLinha& tabela = Tabela(tipoNota);
    // A copy, because the caller goes on to use the bare key for the header update, which has no
    // ORDEM placeholder and its own V0 to V7.
    TValoresSQL parametros = chave;
    QStringList atribuicoes;
    for (int i = 0; i < 8; ++i) {
        atribuicoes.append(tabela.semIcms.at(i) + QStringLiteral(" = :V%1").arg(i));
        parametros.Numero(QStringLiteral("V%1").arg(i), Centavos(valores[i]));
    }
    // ORDEM comes from the selected row and not from the product's place in the XML, so a product
    // matched by value still updates the row that was selected.
    parametros.Inteiro(QStringLiteral("ORDEM"), ordem);
    // A refused update raises: the run must not count it as done.
    ExecutaSQL(QStringLiteral("update ") + tabela.nome + QStringLiteral(" set ") +
                   atribuicoes.join(QStringLiteral(", ")) + kChaveNota + QStringLiteral(" and ORDEM = :ORDEM"),
               parametros.Params);
    return true;
}

// The header's totals over every line table of the invoice.
bool TdmFuncoesGeraisServer::AtualizaCapa_RecalculaPisCofins(const TValoresSQL& chave, const QString& empresa,
                                                             const QString& revenda, const QString& identificacao,
                                                             const QString& linhaLog) {
    try {
        // Accumulates over the three line tables. The totals are read back from the database, so
        // the line must be updated before this method is called.
        double totais[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (const QString& tipo : {QStringLiteral("P"), QStringLiteral("V"), QStringLiteral("L")}) {
            const TTabelaLinha& tabela = Tabela(tipo);
            QStringList somaSem;
            QStringList somaComum;
            for (int i = 0; i < 8; ++i) {
                // SUM over no rows gives NULL; COALESCE turns it into 0 for the tables in which
                // the invoice has no lines.
                somaSem.append(QStringLiteral("COALESCE(SUM(") + tabela.semIcms.at(i) + QStringLiteral("), 0)"));
                somaComum.append(QStringLiteral("COALESCE(SUM(") + tabela.comuns.at(i) + QStringLiteral("), 0)"));
            }
            // First half of the total: the without-ICMS columns. For parts the filter on VAL_ICMS
            // is the opposite of the one below, so no part line is counted in both sums.
            const QVariantList sem = PrimeiraLinhaSQL(
                QStringLiteral("select ") + somaSem.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                    tabela.nome + kChaveNota + (tipo == QLatin1String("P") ? QStringLiteral(" and VAL_ICMS > 0") : QString()),
                chave.Params);
            // Lines without ICMS have nothing to deduct, so their ordinary values enter the
            // header. A part at 738.00 without ICMS plus an ICMS-free part at 100.00 makes a
            // header base of 838.00.
            const QVariantList comum = PrimeiraLinhaSQL(
                QStringLiteral("select ") + somaComum.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                    tabela.nome + kChaveNota + QStringLiteral(" and (VAL_ICMS = 0 or VAL_ICMS is null)"),
                chave.Params);
            for (int i = 0; i < 8; ++i) {
                totais[i] += sem.value(i).toDouble() + comum.value(i).toDouble();
            }
        }
        // Same order as the totals array; the two are paired by index in the loop below.
        static const QStringList kColunasCapa = {
            QStringLiteral("VAL_BASE_PIS_SEM_ICMS"),       QStringLiteral("VAL_PIS_SEM_ICMS"),
            QStringLiteral("VAL_BASE_COFINS_SEM_ICMS"),    QStringLiteral("VAL_COFINS_SEM_ICMS"),
            QStringLiteral("BASE_PIS_OUTROS_SEM_ICMS"),    QStringLiteral("PIS_OUTROS_SEM_ICMS"),
            QStringLiteral("BASE_COFINS_OUTROS_SEM_ICMS"), QStringLiteral("COFINS_OUTROS_SEM_ICMS")};
        TValoresSQL parametros = chave;
        QStringList atribuicoes;
        for (int i = 0; i < 8; ++i) {
            atribuicoes.append(kColunasCapa.at(i) + QStringLiteral(" = :V%1").arg(i));
            parametros.Numero(QStringLiteral("V%1").arg(i), Centavos(totais[i]));
        }
        ExecutaSQL(QStringLiteral("update FAT_MOVIMENTO_CAPA set ") + atribuicoes.join(QStringLiteral(", ")) +
                       kChaveNota,
                   parametros.Params);
        return true;
    } catch (const std::exception&) {
        // Both logs are plain files outside the database, so their entries remain after the run is
        // rolled back.
        GravaLogArquivo(ArquivoSQL(), QStringLiteral("NF ") + identificacao);
        sPvMensagemErro = kCapaComFalha;
        EscreveLogSemDataHr(empresa, revenda, kCapaComFalha + linhaLog);
        // Raised instead of returning false so that the run does not go on to commit a line whose
        // header was not updated.
        throw Exception(kCapaComFalha);
    }
}

QString TdmFuncoesGeraisServer::RecalculaBasePisCofins(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                       TDateTime pDtaFim, const QString& pNumeroNota,
                                                       const QString& pSerieNota, const QString& pTransacoes,
                                                       const QString& pDirEntradaXML, QLabel* lblNomeProcesso,
                                                       QProgressBar* pbProgressao, QWidget* pnlProgressao) {
    const QString empresa = QString::number(pEmpresa);
    const QString revenda = QString::number(pRevenda);
    const QStringList transacoes = Transacoes(pTransacoes);
    // Decides both the extra filter in the SQL and its two bindings, which have to appear
    // together.
    const bool umaNota = !pNumeroNota.trimmed().isEmpty();
    // Built even when there are no codes; the text also goes into the log entry for an invoice
    // without XML.
    const QString sql = MontaSelecao(static_cast<int>(transacoes.size()), umaNota);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
        .Inteiro(QStringLiteral("REVENDA"), pRevenda)
        .Data(QStringLiteral("INICIO"), pDtaInicio)
        .Data(QStringLiteral("FIM"), pDtaFim);
    for (int i = 0; i < transacoes.size(); ++i) {
        valores.Texto(QStringLiteral("T%1").arg(i), transacoes.at(i));
    }
    if (umaNota) {
        valores.InteiroDoTexto(QStringLiteral("NUMERO"), pNumeroNota).Texto(QStringLiteral("SERIE"), pSerieNota);
    }
    QList<TLinhaRecalculo> linhas;
    if (!transacoes.isEmpty()) {
        for (const QVariantList& v : LinhasSQL(sql, valores.Params)) {
            // Positional, in the order of the selected columns. The public code is trimmed because
            // it is later compared exactly with the product code of the XML, where padding would
            // prevent a match.
            linhas.append({v.at(0).toInt(), v.at(1).toInt(), v.at(2).toLongLong(), v.at(3).toString(),
                           v.at(4).toInt(), v.at(5).toString(), v.at(6).toInt(), v.at(7).toString(),
                           v.at(8).toString(), v.at(9).toString(), v.at(10).toString().trimmed(), v.at(11).toString(),
                           v.at(12).toDouble(), v.at(13).toString() == QLatin1String("S"), v.at(14).toDouble()});
        }
    }
    // Each run starts with fresh logs. They are removed after the rows are read and before the
    // heading is written, which must be the first line of the CSV.
    QFile::remove(ArquivoSQL());
    QFile::remove(ArquivoExecucao(empresa, revenda));
    EscreveLogSemDataHr(empresa, revenda,
                        QStringLiteral(" HISTORICO;  EMPRESA;  REVENDA;  NUMERO_NOTA FISCAL;  SERIE NOTA FISCAL;  "
                                       "ITEM_ESTOQUE ;  TIPO_NOTA ;  CONTADOR;  ORDEM ; "));
    for (QWidget* controle : {static_cast<QWidget*>(pnlProgressao), static_cast<QWidget*>(lblNomeProcesso),
                              static_cast<QWidget*>(pbProgressao)}) {
        // The three controls are optional, so every use of them is guarded and the method can run
        // without a window.
        if (controle) {
            controle->show();
        }
    }
    if (pbProgressao) {
        pbProgressao->setMaximum(static_cast<int>(linhas.size()));
        pbProgressao->setValue(0);
    }
    if (lblNomeProcesso) {
        lblNomeProcesso->setText(QStringLiteral("Deduzindo o valor do ICMS Destacado das bases do PIS e COFINS"));
    }
    int recalculadas = 0;
    // Cleared before the loop so that text left by an earlier run is not taken for a failure of
    // this one.
    sPvMensagemErro.clear();
    if (!linhas.isEmpty()) {
        TTransacaoSQL transacao(QStringLiteral("RECALCULA_PIS_COFINS"));
        try {
            for (const TLinhaRecalculo& linha : linhas) {
                if (pbProgressao) {
                    // Advanced before the row is handled, so rows skipped for lack of XML count
                    // too and the bar still reaches its maximum.
                    pbProgressao->setValue(pbProgressao->value() + 1);
                }
                // Keeps the window painted during the long loop. It also delivers other pending
                // events, so their handlers can run while the transaction is open.
                QCoreApplication::processEvents();
                bool semArquivo = false;
                const QString xml = XmlDaNota(linha, pDirEntradaXML, semArquivo);
                // A missing XML is not a failure of the run: the row is noted in both logs and
                // skipped, and the other rows can still be committed.
                if (semArquivo) {
                    GravaLogArquivo(ArquivoSQL(), QStringLiteral("NF sem arquivo XML ") + linha.Identificacao() +
                                                      QString::number(linha.ordem) + sql);
                    EscreveLogSemDataHr(empresa, revenda, LinhaExecucao(QStringLiteral("NF sem arquivo XML "), linha));
                    continue;
                }
                TNotaFiscalEletronica nota;
                QString erro;
                XMLToNotaFiscal(xml, nota, erro);
                if (RecalculaPisCofinsNota(nota, linha.tipoNota, linha.itemPub, linha.ordem, linha.totalItem,
                                           linha.cancelar, linha.situacao, linha.Chave(), linha.excluiFcp,
                                           linha.fcp, empresa, revenda, linha.Identificacao(),
                                           LinhaExecucao(QString(), linha))) {
                    // Counts lines, not invoices: an invoice with three recalculated lines adds
                    // three.
                    ++recalculadas;
                }
            }
            // The single commit comes after the last row, so a failure on any row also undoes the
            // rows before it.
            transacao.Confirma();
        } catch (const std::exception&) {
            transacao.Desfaz();
            // The count must return to zero with the rollback, or the closing message below would
            // announce success for work that was undone.
            recalculadas = 0;
        }
    }
    // Success replaces the message; otherwise a failure text set during the run is kept, and the
    // "nothing to recalculate" text is used only when there is none.
    if (recalculadas > 0) {
        sPvMensagemErro = QStringLiteral("Concluído o recálculo dos valores das bases do PIS e COFINS.");
    } else if (sPvMensagemErro.trimmed().isEmpty()) {
        sPvMensagemErro = QStringLiteral("Não há notas fiscais para recalcular a base do PIS e COFINS.");
    }
    for (QWidget* controle : {static_cast<QWidget*>(pnlProgressao), static_cast<QWidget*>(lblNomeProcesso),
                              static_cast<QWidget*>(pbProgressao)}) {
        if (controle) {
            controle->hide();
        }
    }
    return sPvMensagemErro;
}

// Finds the row's product in the NF-e and updates its line; true when the first pass counted it.
bool TdmFuncoesGeraisServer::RecalculaPisCofinsNota(const TNotaFiscalEletronica& nota, const QString& tipoNota,
                                                    const QString& itemPub, int ordem, double totalItem,
                                                    const QString& cancelar, const QString& situacao,
                                                    const TValoresSQL& chave, bool excluiFcp, double fcp,
                                                    const QString& empresa, const QString& revenda,
                                                    const QString& identificacao, const QString& linhaLog) {
    try {
        const auto& produtos = nota.Produtos;
        // Parts by their public code at their position; vehicles and free descriptions by position
        // (or, for these, by value), as their lines carry no code of the document.
        auto primeiro = [&](int i) {
            const TProduto& p = *produtos[static_cast<std::size_t>(i)];
            if (tipoNota == QLatin1String("P")) {
                // ORDEM counts from 1 and the product list from 0: the product at index 0 matches
                // ORDEM 1. Both code and position must agree, so a part repeated in the invoice is
                // not confused with its other occurrence.
                return p.cProd.Value() == itemPub && i + 1 == ordem;
            }
            if (tipoNota == QLatin1String("V")) {
                return i + 1 == ordem;
            }
            // Either the position or the value is enough here, but the product must carry ICMS.
            return (i + 1 == ordem || Igual(p.vProd, totalItem)) && p.Imposto->ICMS->vICMS > 0;
        };
        for (int i = 0; i < static_cast<int>(produtos.size()); ++i) {
            if (primeiro(i)) {
                if (AtualizaItemRecalculaPisCofins(*produtos[static_cast<std::size_t>(i)], tipoNota, chave, ordem,
                                                   excluiFcp, fcp)) {
                    // The header is totalled again after each line counted here, so the last such
                    // line of an invoice leaves totals that include the earlier ones.
                    AtualizaCapa_RecalculaPisCofins(chave, empresa, revenda, identificacao, linhaLog);
                    return true;
                }
                // The first match is the only one tried. When its base already leaves the ICMS
                // out, the search ends and the second pass may still follow.
                break;
            }
        }
        // Only rows with CANCELAR E and a situation other than A go on to the second pass; a null
        // situation was read as an empty string and passes too.
        if (cancelar != QLatin1String("E") || situacao == QLatin1String("A")) {
            return false;
        }
        for (const auto& p : produtos) {
            // Ignores code and position and matches by value, with the row's total multiplied by
            // the XML quantity: 50.00 with quantity 2 finds a product of 100.00. Products without
            // ICMS are accepted only for free descriptions.
            if (Igual(p->vProd, totalItem * p->qCom) &&
                (tipoNota == QLatin1String("L") || p->Imposto->ICMS->vICMS > 0)) {
                if (!AtualizaItemRecalculaPisCofins(*p, tipoNota, chave, ordem, excluiFcp, fcp)) {
                    const QString falha = tipoNota == QLatin1String("P")   ? QStringLiteral("peça")
                                          : tipoNota == QLatin1String("V") ? QStringLiteral("veiculo")
                                                                           : QStringLiteral("descrição livre");
                    // A line left unchanged is only logged and the run continues, unlike an SQL
                    // error, which raises. linhaLog already starts with ";", so this text fills
                    // the first column.
                    EscreveLogSemDataHr(empresa, revenda, QStringLiteral("Falha na atualização do item ") + falha + linhaLog);
                }
                break;
            }
        }
        // False here means "not counted", not "not written": the second pass may have updated the
        // line, without touching the header or the run's count.
        return false;
    } catch (const std::exception&) {
        // Stored in the shared member because the run's own handler discards the exception's text;
        // this is how the reason reaches the final message.
        sPvMensagemErro = kItemComFalha;
        GravaLogArquivo(ArquivoSQL(), QStringLiteral("NF ") + kItemComFalha + identificacao + QString::number(ordem));
        throw Exception(kItemComFalha);
    }
}
