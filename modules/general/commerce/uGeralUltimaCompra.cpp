/*
 * Finds the last purchase of a part or vehicle and brings its taxes down to one unit. One object
 * keeps the rows of its latest search; a new search replaces them, and the helpers read whichever
 * row is current. If the latest entry is a transfer without retained ICMS, the search goes on in
 * the branch that sent the goods, and so on back towards a real purchase. Rows must therefore be
 * present and positioned on the first one before the subtype, the taxes or the origin are read.
 * The per-unit step comes last, on the rows where the search ended.
 */
#include "modules/general/commerce/uGeralUltimaCompra.h"

#include <QFile>

#include "core/utils/QORUtilsArquivos.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/sql/SQLDataSet.h"

namespace {

constexpr int kMaximoTransferencias = 50;

// The columns of a purchase line; %1 is the line's table alias, %2 and %3 its PIS and COFINS base
// columns.
const QString kColunasLinha = QStringLiteral(
    "coalesce(%1.BASE_ICMS_ULT_COMPRA, 0) BASE_ICMS_ULT_COMPRA, coalesce(%1.VAL_ICMS_ULT_COMPRA, 0) "
    "VAL_ICMS_ULT_COMPRA, coalesce(%1.ALIQ_ICMS_ULT_COMPRA, 0) ALIQ_ICMS_ULT_COMPRA, "
    "coalesce(%1.BASE_ICMS_RET_ULT_COMPRA, 0) BASE_ICMS_RET_ULT_COMPRA, coalesce(%1.VAL_ICMS_RET_ULT_COMPRA, 0) "
    "VAL_ICMS_RET_ULT_COMPRA, coalesce(%1.ALIQ_ICMS_RET_ULT_COMPRA, 0) ALIQ_ICMS_RET_ULT_COMPRA, "
    "coalesce(%1.BASE_ICMS, 0) BASE_ICMS, coalesce(%1.VAL_ICMS, 0) VALOR_ICMS, coalesce(%1.ALIQUOTA_ICMS, 0) "
    "ALIQ_ICMS, coalesce(%1.VAL_BASE_ICM_RETIDO, 0) BASE_ICMS_RETIDO, coalesce(%1.VAL_ICMS_RETIDO, 0) "
    "VAL_ICMS_RETIDO, coalesce(%1.ALIQ_ICMS_RETIDO, 0) ALIQ_ICMS_RETIDO, coalesce(%1.BASE_ICMS_AUX_OUTROS, 0) "
    "BASE_ICMS_AUX_OUTROS, coalesce(%1.VALOR_ICMS_AUX_OUTROS, 0) VALOR_ICMS_AUX_OUTROS, "
    "coalesce(%1.ALIQ_ICMS_AUX_OUTROS, 0) ALIQ_ICMS_AUX_OUTROS, coalesce(%1.%2, 0) BASE_PIS, "
    "coalesce(%1.VAL_PIS, 0) VALOR_PIS, coalesce(%1.PCT_PIS, 0) ALIQ_PIS, coalesce(%1.%3, 0) BASE_COFINS, "
    "coalesce(%1.VAL_COFINS, 0) VALOR_COFINS, coalesce(%1.PCT_COFINS, 0) ALIQ_COFINS");

// Where one search starts: the branch, the processing moment of the invoice that sent the goods
// (kind "R" only) and the latest entry date.
struct TOrigemCompra {
    int Empresa = 0;
    int Revenda = 0;
    // Read by searches of kind "R" alone, so the first search can pass 0.
    TDateTime Processamento = 0;
    // Inclusive upper limit: entries on this very date are still found.
    TDateTime EntradaSaida = 0;
};

// TemST, Subtipo, Origem and Valor look at the current row of notaEntrada_, so they may be called
// only after a search that returned rows.
class TUltimaCompra {
public:
    TUltimaCompra(const QString& codigo, const QString& tipo, const QString& idSessao)
        : codigo_(codigo), tipo_(tipo) {
        const QString pasta = Aplicacao->PastaExecutavel;
        // The presence of this file next to the program switches the statement log on for the life
        // of the object.
        debugando_ = QFile::exists(pasta + QStringLiteral("/DEBUGANDO.TXT"));
        arquivoLog_ = pasta + QStringLiteral("/%1_SQL_Recursividade.txt").arg(idSessao);
        if (debugando_) {
            // The log is appended to during a search, so the old one is removed first and the file
            // covers a single lookup. The session id in its name keeps sessions apart.
            QFile::remove(arquivoLog_);
        }
    }

    // The purchase rows of the origin, latest first.
    void MontaSql(const TOrigemCompra& origem, const QString& tipoBusca) {
        // "P" reads the item lines of the invoices and any other type the vehicle lines. The two
        // tables differ in their key, order and PIS/COFINS base columns, which is why these names
        // are filled in below.
        const bool peca = tipo_ == QLatin1String("P");
        TValoresSQL valores;
        valores.Inteiro(QStringLiteral("EMPRESA"), origem.Empresa)
            .Inteiro(QStringLiteral("REVENDA"), origem.Revenda)
            .Data(QStringLiteral("ENTRADA"), origem.EntradaSaida)
            .Texto(QStringLiteral("CODIGO"), codigo_);
        // The subselect fetches when the sending branch processed the invoice. Origem hands that
        // moment to the next search as its limit.
        QString sql = QStringLiteral(
            "select FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.TIPO_TRANSACAO, "
            "FMC.CONTADOR, FMC.DTA_ENTRADA_SAIDA, FMC.DTA_PROCESSAMENTO, (select max(ORI.DTA_PROCESSAMENTO) from "
            "FAT_MOVIMENTO_CAPA ORI where ORI.EMPRESA = FMC.EMPRESA_ORIGINAL_TRANS and ORI.REVENDA = "
            "FMC.REVENDA_ORIGINAL_TRANS and ORI.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and ORI.OPERACAO = "
            "FMC.OPERACAO_ORIGINAL_TRANS and ORI.STATUS = 'F') DTA_PROCESSAMENTO_SAIDA, FMC.NFE_CHAVE_ACESSO, ");
        // A vehicle line stands for one unit, so the constant 1 lets the division per unit run
        // unchanged for both types.
        sql += peca ? kColunasLinha.arg(QStringLiteral("FMI"), QStringLiteral("BASE_PIS"), QStringLiteral("BASE_COFINS")) +
                          QStringLiteral(", coalesce(FMI.QUANTIDADE, 0) QUANTIDADE")
                    : kColunasLinha.arg(QStringLiteral("FMI"), QStringLiteral("VAL_BASE_PIS"),
                                        QStringLiteral("VAL_BASE_COFINS")) +
                          QStringLiteral(", 1 QUANTIDADE");
        sql += QStringLiteral(
                   ", FMC.EMPRESA_ORIGINAL_TRANS, FMC.REVENDA_ORIGINAL_TRANS, FMC.NF_ORIGINAL_TRANS, "
                   "FMC.OPERACAO_ORIGINAL_TRANS, FTT.SUBTIPO_TRANSACAO, %1 ORDEM from FAT_MOVIMENTO_CAPA FMC, "
                   "FAT_TIPO_TRANSACAO FTT, %2 FMI where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and "
                   "FMC.STATUS = 'F' and FMC.DTA_ENTRADA_SAIDA <= :ENTRADA")
                   .arg(peca ? QStringLiteral("FMI.ORDEM_TRANSACAO") : QStringLiteral("FMI.ORDEM"),
                        peca ? QStringLiteral("FAT_MOVIMENTO_ITEM") : QStringLiteral("FAT_MOVIMENTO_VEICULO"));
        // Strictly earlier, because the sending branch must have received the goods before it sent
        // them on. The first search has no such moment, so condition and parameter are added
        // together here.
        if (tipoBusca == QLatin1String("R")) {
            sql += QStringLiteral(" and FMC.DTA_PROCESSAMENTO < :PROCESSAMENTO");
            valores.Data(QStringLiteral("PROCESSAMENTO"), origem.Processamento);
        }
        // Entries of subtype 'N' are purchases. Transfers, 'T', qualify only with a known original
        // operation, since the way back starts from it. The descending order makes the first row
        // the latest entry, and ORDEM settles entries of the same date.
        sql += QStringLiteral(
                   " and FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FTT.TIPO = 'E' and (FTT.SUBTIPO_TRANSACAO = "
                   "'N' or (FTT.SUBTIPO_TRANSACAO = 'T' and FMC.OPERACAO_ORIGINAL_TRANS is not null)) and "
                   "FMI.EMPRESA = FMC.EMPRESA and FMI.REVENDA = FMC.REVENDA and FMI.NUMERO_NOTA_FISCAL = "
                   "FMC.NUMERO_NOTA_FISCAL and FMI.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and "
                   "FMI.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMI.CONTADOR = FMC.CONTADOR and %1 = :CODIGO "
                   "order by FMC.DTA_ENTRADA_SAIDA desc, ORDEM desc")
                   .arg(peca ? QStringLiteral("FMI.ITEM_ESTOQUE") : QStringLiteral("FMI.VEICULO"));
        if (debugando_) {
            // The first statement is marked 01 and all later ones 02. The text still shows the
            // placeholders, not the values.
            GravaLogArquivo(arquivoLog_, (buscas_++ == 0 ? QStringLiteral("01 - ") : QStringLiteral("02 - ")) + sql);
        }
        CopiaLinhas(sql, valores.Params);
    }

    // Back along the transfers, at most 50 times, to the branch whose purchase holds the taxes.
    void FazRecursividade(TOrigemCompra origem) {
        // Suppose branch 3 got the item from branch 2, which got it from branch 1, the buyer. The
        // first pass searches branch 2 and finds a transfer, the second searches branch 1 and
        // stops at its purchase. At the step limit the rows of the last search remain.
        for (int passo = 0; passo < kMaximoTransferencias; ++passo) {
            MontaSql(origem, QStringLiteral("R"));
            // The rows of the earlier branch are already gone here, so the caller ends up with an
            // empty result.
            if (notaEntrada_.IsEmpty()) {
                return;
            }
            notaEntrada_.First();
            if (Subtipo() == QLatin1String("N") || (Subtipo() == QLatin1String("T") && TemST())) {
                return;
            }
            // Has to be read before the next MontaSql, which discards the row that holds the
            // origin.
            origem = Origem();
        }
    }

    // Taxes of the first row per unit; a line of no quantity keeps the values as read.
    void RecalculaValores() {
        notaEntrada_.First();
        const double quantidade = Valor("QUANTIDADE");
        // Leaving before Edit avoids both the division by zero and a row left in edit mode.
        if (quantidade == 0) {
            return;
        }
        // Amounts go through this division, while rates are copied as they are, since a percentage
        // does not depend on the quantity.
        const auto porUnidade = [&](const char* campo, double valor) {
            notaEntrada_.FieldByName(QLatin1String(campo)).SetAsFloat(ArredondaValor(-2, valor / quantidade));
        };
        notaEntrada_.Edit();
        // With quantity 4, a retained base of 200 and a value of 36 become 50 and 9. If either
        // last-purchase figure is 0, the retained ICMS of the invoice itself is used, along with
        // its rate.
        if (TemST()) {
            porUnidade("BASE_ICMS_RET_ULT_COMPRA", Valor("BASE_ICMS_RET_ULT_COMPRA"));
            porUnidade("VAL_ICMS_RET_ULT_COMPRA", Valor("VAL_ICMS_RET_ULT_COMPRA"));
        } else {
            porUnidade("BASE_ICMS_RET_ULT_COMPRA", Valor("BASE_ICMS_RETIDO"));
            porUnidade("VAL_ICMS_RET_ULT_COMPRA", Valor("VAL_ICMS_RETIDO"));
            Copia("ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RETIDO");
        }
        // The own ICMS follows the same preference: the last-purchase figures when both are
        // filled, otherwise those of the invoice when both are positive.
        if (Valor("BASE_ICMS_ULT_COMPRA") != 0 && Valor("VAL_ICMS_ULT_COMPRA") != 0) {
            porUnidade("BASE_ICMS_ULT_COMPRA", Valor("BASE_ICMS_ULT_COMPRA"));
            porUnidade("VAL_ICMS_ULT_COMPRA", Valor("VAL_ICMS_ULT_COMPRA"));
        } else if (Valor("BASE_ICMS") > 0 && Valor("VALOR_ICMS") > 0) {
            porUnidade("BASE_ICMS_ULT_COMPRA", Valor("BASE_ICMS"));
            porUnidade("VAL_ICMS_ULT_COMPRA", Valor("VALOR_ICMS"));
            Copia("ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS");
        } else {
            // With neither pair filled, the auxiliary figures are divided in their own columns and
            // the last-purchase columns keep what was read.
            porUnidade("BASE_ICMS_AUX_OUTROS", Valor("BASE_ICMS_AUX_OUTROS"));
            porUnidade("VALOR_ICMS_AUX_OUTROS", Valor("VALOR_ICMS_AUX_OUTROS"));
        }
        notaEntrada_.Post();
    }

    TClientDataSet& NotaEntrada() { return notaEntrada_; }
    // Base and value must both differ from 0: a base of 200 with a value of 0 counts as no
    // retained ICMS, which sends a transfer on to its origin.
    bool TemST() const { return Valor("BASE_ICMS_RET_ULT_COMPRA") != 0 && Valor("VAL_ICMS_RET_ULT_COMPRA") != 0; }
    QString Subtipo() const { return notaEntrada_.FieldByName(QStringLiteral("SUBTIPO_TRANSACAO")).AsString(); }
    // The values fill TOrigemCompra by position, so their order must follow its fields. The entry
    // date of this row becomes the latest date accepted at the origin.
    TOrigemCompra Origem() const {
        return {notaEntrada_.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS")).AsInteger(),
                notaEntrada_.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS")).AsInteger(),
                notaEntrada_.FieldByName(QStringLiteral("DTA_PROCESSAMENTO_SAIDA")).AsDateTime(),
                notaEntrada_.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).AsDateTime()};
    }

private:
    double Valor(const char* campo) const { return notaEntrada_.FieldByName(QLatin1String(campo)).AsFloat(); }
    void Copia(const char* destino, const char* origem) {
        notaEntrada_.FieldByName(QLatin1String(destino)).SetAsFloat(Valor(origem));
    }

    // The rows of the statement into the last-purchase dataset, its fields made anew.
    void CopiaLinhas(const QString& sql, const TParams& params) {
        TSQLDataSet consulta;
        consulta.SetSQLConnection(dmConexao->SQLConnection);
        consulta.SetCommandText(sql);
        consulta.Params.AssignValues(params);
        // Goes over the statement's own parameters and takes each one by name, so the order in
        // which MontaSql added the values does not matter.
        for (int i = 0; i < consulta.Params.Count(); ++i) {
            if (const TParam* dado = params.FindParam(consulta.Params[i].Name)) {
                consulta.Params[i].Assign(*dado);
            }
        }
        consulta.Open();
        // The same dataset is used for each search, so it is closed and its old fields removed;
        // otherwise the columns would be defined twice.
        notaEntrada_.Close();
        notaEntrada_.FieldDefs.Clear();
        notaEntrada_.ClearFields();
        for (int i = 0; i < consulta.FieldCount(); ++i) {
            const TField& campo = consulta.Fields(i);
            // Sums and constants come back without a declared type: they are numbers.
            const TFieldType tipo = campo.DataType() == ftUnknown ? ftFloat : campo.DataType();
            notaEntrada_.FieldDefs.Add(campo.FieldName(), tipo, campo.Size);
        }
        notaEntrada_.CreateDataSet();
        for (; !consulta.Eof(); consulta.Next()) {
            notaEntrada_.Append();
            // Copies by position, which works because the fields were defined above in the order
            // of the query's columns.
            for (int i = 0; i < consulta.FieldCount(); ++i) {
                notaEntrada_.Fields(i).SetValue(consulta.Fields(i).Value());
            }
            notaEntrada_.Post();
        }
    }

    QString codigo_;
    QString tipo_;
    bool debugando_ = false;
    QString arquivoLog_;
    // Counts logged statements only, so it stays 0 when the log is off.
    int buscas_ = 0;
    TClientDataSet notaEntrada_;
};

}  // namespace

// Returns 0 both without a relation and when the item points to itself: item 10 related to 15
// gives 15, item 10 related to 10 gives 0.
int ItemSubstituido(int codempresa, int coditem) {
    const QVariant item = PrimeiroValorSQL(
        QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_RELACAO where EMPRESA = :EMPRESA and ITEM_PUBLICO = :ITEM"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), codempresa).Inteiro(QStringLiteral("ITEM"), coditem).Params);
    return item.isValid() && item.toInt() != coditem ? item.toInt() : 0;
}

// Any type other than "S", an empty one included, truncates instead of rounding.
double ArredondaUmValor(const QString& PTipoArredondamento, double PValor) {
    return PTipoArredondamento == QLatin1String("S") ? ArredondaValor(-2, PValor) : TruncaValor(2, PValor);
}

// Searches the asking branch first and follows transfers only when needed. An empty packet means
// that no purchase was found there or that the way back ended in a branch without one.
TDataPacket BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                  const QString& PTipoProduto, TDateTime PDataEntSai, const QString& IdSessao) {
    TUltimaCompra compra(PCodigoProduto, PTipoProduto, IdSessao);
    compra.MontaSql({PEmpresa, PRevenda, 0, PDataEntSai}, QStringLiteral("N"));
    // A reference to the object's own dataset, so after FazRecursividade it shows the rows of the
    // last branch searched.
    TClientDataSet& linhas = compra.NotaEntrada();
    if (!linhas.IsEmpty()) {
        linhas.First();
        // A purchase of subtype 'N' is accepted even without retained ICMS; only a transfer
        // lacking it is followed.
        if (compra.Subtipo() == QLatin1String("T") && !compra.TemST()) {
            compra.FazRecursividade(compra.Origem());
        }
        // Asked again because following the transfers may have left the dataset empty.
        if (!linhas.IsEmpty()) {
            compra.RecalculaValores();
        }
    }
    // The packet carries all rows of the last search, but just the first has values per unit; the
    // others stay as read.
    return linhas.Data();
}
