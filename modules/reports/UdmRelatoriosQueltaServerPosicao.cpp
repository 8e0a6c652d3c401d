// The position of open receivables and payables: one row per title with its balance due or
// overdue, and per summary code the balance spread over ageing buckets. The caller's query is
// read row by row on the shared connection, which is left as it is.
#include <QHash>
#include <QSet>

#include "core/context/uAplicacao.h"
#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"

namespace {

// One row of the caller's query, its values read by column name.
class TLinhaTitulo {
public:
    // Only the address of the column map is kept, so the map must outlive the row and must not be
    // a temporary. The values belong to the row.
    TLinhaTitulo(const QHash<QString, int>& colunas, QVariantList valores)
        : colunas_(&colunas), valores_(std::move(valores)) {}

    // The map holds upper-case names, so names are asked for in upper case. A column the caller's
    // query lacks raises here, and PosicaoTitulos turns that into its error text.
    const QVariant& Valor(const char* nome) const {
        const auto i = colunas_->constFind(QLatin1String(nome));
        if (i == colunas_->constEnd()) {
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(QLatin1String(nome)));
        }
        return valores_.at(*i);
    }
    bool Nulo(const char* nome) const { return Valor(nome).isNull(); }
    double Numero(const char* nome) const { return Valor(nome).toDouble(); }
    // Numbers as their plain text: 7, not 7.0.
    QString Texto(const char* nome) const {
        const QVariant& v = Valor(nome);
        // A double without a fraction is printed as an integer. The title and group keys are built
        // from these texts, so a number must read the same whether it arrives as an integer or as
        // a double.
        if (v.typeId() == QMetaType::Double && v.toDouble() == static_cast<double>(v.toLongLong())) {
            return QString::number(v.toLongLong());
        }
        return v.toString();
    }
    TDateTime Data(const char* nome) const {
        // Dates may come as text or as a day number. A null reads as 0, the earliest day, so
        // callers for whom a missing date matters test Nulo first.
        const QVariant& v = Valor(nome);
        return v.typeId() == QMetaType::QString ? StrToDateTime(v.toString()) : v.toDouble();
    }
    // The title: company, branch, title, whole duplicate, type and customer.
    QString ChaveTitulo() const {
        // The separator keeps neighbouring values apart: 1 followed by 23 must not give the same
        // key as 12 followed by 3.
        return QStringList{Texto("EMPRESA"), Texto("REVENDA"), Texto("TITULO"), Texto("DUPLICATA"), Texto("TIPO"),
                           Texto("CLIENTE")}
            .join(QChar(0x1F));
    }
    QString Grupo() const {
        // The description is part of the group but not of the sort order used for the copy, so a
        // summary code needs one single description; alternating ones would start a new group at
        // each change.
        return QStringList{Texto("EMPRESA"), Texto("REVENDA"), Texto("CODIGO_RESUMO"), Texto("DESCRICAO_RESUMO"),
                           Texto("TIPO")}
            .join(QChar(0x1F));
    }
    const QVariantList& Valores() const { return valores_; }

private:
    const QHash<QString, int>* colunas_;
    QVariantList valores_;
};

// Element 0 is the sum of the other five, and elements 1 to 5 are indexed by the result of Faixa.
// The zero initialisers let Resumo reset a group by assigning a fresh object.
struct TTotais {
    double avencer[6] = {};  // all, then the five buckets
    double vencido[6] = {};
};

// In the order of the TTotais arrays, which EscreveTotal pairs with these names by index. The
// names are fixed while the limits are the caller's: with a first limit of 15, AVENCER30 holds
// what is due within 15 days.
const char* const kAVencer[] = {"AVENCER", "AVENCER30", "AVENCER60", "AVENCER90", "AVENCER120", "AVENCERM120"};
const char* const kVencida[] = {"VENCIDO", "VENCIDA30", "VENCIDA60", "VENCIDA90", "VENCIDA120", "VENCIDAM120"};

// Title rows and summary rows share this one layout, told apart by TIPO_REGISTRO, and each kind
// leaves the columns it does not use null. HISTORICO gets its full width only when the history is
// to be printed.
void CriaResultado(TClientDataSet& resultado, bool comHistorico) {
    struct TColuna {
        const char* nome;
        TFieldType tipo;
        int tamanho;
    };
    const TColuna colunas[] = {
        {"EMPRESA", ftInteger, 0},          {"REVENDA", ftInteger, 0},          {"DEPARTAMENTO", ftInteger, 0},
        {"NOME_DEPARTAMENTO", ftString, 20}, {"BANCO", ftInteger, 0},           {"NOME_BANCO", ftString, 20},
        {"AGENCIA", ftInteger, 0},          {"CLIENTE", ftString, 20},          {"NOME_CLIENTE", ftString, 70},
        {"CGCCPF", ftFloat, 0},             {"PLANO_CONTRATO", ftString, 20},   {"TITULO", ftFloat, 0},
        {"DUPLICATA", ftString, 20},        {"VENCIDO", ftFloat, 0},            {"AVENCER", ftFloat, 0},
        {"TIPO_COBRANCA", ftString, 1},     {"DTA_EMISSAO", ftDateTime, 0},     {"DTA_VENCIMENTO", ftDateTime, 0},
        {"ORIGEM", ftInteger, 0},           {"NOME_ORIGEM", ftString, 20},      {"TIPO", ftString, 2},
        {"TIPO_REGISTRO", ftString, 1},     {"CODIGO_RESUMO", ftString, 10},    {"DESCRICAO_RESUMO", ftString, 20},
        {"AVENCER30", ftFloat, 0},          {"AVENCER60", ftFloat, 0},          {"AVENCER90", ftFloat, 0},
        {"AVENCER120", ftFloat, 0},         {"VENCIDA30", ftFloat, 0},          {"VENCIDA60", ftFloat, 0},
        {"VENCIDA90", ftFloat, 0},          {"VENCIDA120", ftFloat, 0},         {"AVENCERM120", ftFloat, 0},
        {"VENCIDAM120", ftFloat, 0},        {"VENDEDOR", ftInteger, 0},         {"NOME_VENDEDOR", ftString, 40},
        {"QUEBRA1S", ftString, 32},         {"QUEBRA2S", ftString, 32},         {"DESCRICAO_QUEBRA1", ftString, 40},
        {"DESCRICAO_QUEBRA2", ftString, 40}, {"QUEBRA1", ftString, 20},         {"QUEBRA2", ftString, 20},
        {"NOSSONUMERO", ftString, 16},      {"OPERACAO", ftInteger, 0},         {"DES_LOCAL", ftString, 50},
        {"HISTORICO", ftString, comHistorico ? 4000 : 1},                       {"PREVISAO", ftString, 1},
        {"NOME_REVENDA", ftString, 50},     {"DES_TIPO", ftString, 30},         {"CONDICAO", ftInteger, 0},
        {"DES_CONDICAO", ftString, 30},
    };
    for (const TColuna& coluna : colunas) {
        resultado.FieldDefs.Add(QLatin1String(coluna.nome), coluna.tipo, coluna.tamanho);
    }
    resultado.IndexDefs.Add(QStringLiteral("IDX_SDS"), QStringLiteral("EMPRESA;REVENDA;TITULO;DUPLICATA;CLIENTE;TIPO"),
                            0);
    resultado.CreateDataSet();
    resultado.SetIndexName(QStringLiteral("IDX_SDS"));
    resultado.SetLogChanges(false);
}

// Caption, sort key and description of one break code for a row.
struct TQuebra {
    QString legenda;
    QString chave;
    QString descricao;
};

// Returns false for an unknown code and leaves q untouched, so the caller then writes no break
// columns.
bool Quebra(const QString& codigo, const TLinhaTitulo& l, TQuebra& q) {
    // The caption shows the day first for the reader, while the key puts the year first so that
    // sorting it as text gives date order.
    const auto data = [&](const char* rotulo, const char* coluna) {
        q.legenda = QString::fromUtf8(rotulo) + FormatDateTime(QStringLiteral("dd-mm-yyyy"), l.Data(coluna));
        q.chave = FormatDateTime(QStringLiteral("yyyy-mm-dd"), l.Data(coluna));
    };
    // The key is padded with zeros so that text order matches number order: bank 7 becomes 007 and
    // sorts before 012.
    const auto numero = [&](const char* rotulo, const char* coluna, const char* formato, const char* descricao) {
        q.legenda = QString::fromUtf8(rotulo) + l.Texto(coluna);
        q.chave = FormatFloat(QLatin1String(formato), l.Numero(coluna));
        if (descricao) {
            q.descricao = l.Texto(descricao);
        }
    };
    // Codes have exactly two digits: 07 is the origin, while a lone 7, as left by a break list cut
    // short, is refused.
    if (codigo.size() != 2 || !codigo.at(0).isDigit() || !codigo.at(1).isDigit()) {
        return false;
    }
    switch (codigo.toInt()) {
        case 1: data("Data de Emissao : ", "DTA_EMISSAO"); break;
        case 2: data("Data de Vencimento : ", "DTA_VENCIMENTO"); break;
        case 3: numero("Titulo : ", "TITULO", "0000000000", nullptr); break;
        case 4: numero("Banco : ", "BANCO", "000", "DES_BANCO"); break;
        case 5: data("Data Contábil : ", "DTA_CONTABIL"); break;
        case 6: numero("Vendedor : ", "VENDEDOR", "0000000", "NOME_VENDEDOR"); break;
        case 7: numero("Origem : ", "ORIGEM", "00000", "NOME_ORIGEM"); break;
        case 8:
            q.legenda = QStringLiteral("Cobrança : ") + l.Texto("TIPO_COBRANCA");
            // Sorted by the description of the collection type and not by its code.
            q.chave = q.descricao = l.Texto("DES_TIPO_COBRANCA");
            break;
        case 9: numero("Depto : ", "DEPARTAMENTO", "000", "NOME_DEPARTAMENTO"); break;
        case 10: numero("Cliente : ", "CLIENTE", "000", "NOME_CLIENTE"); break;
        case 11:
            q.legenda = QStringLiteral("Empresa/Revenda : ") + l.Texto("EMPRESA") + QLatin1Char('.') + l.Texto("REVENDA");
            q.chave = l.Texto("EMPRESA") + QLatin1Char('.') + l.Texto("REVENDA");
            q.descricao = l.Texto("NOME_REVENDA");
            break;
        case 12:
            q.legenda = QStringLiteral("Tipo do Título : ") + l.Texto("TIPO");
            q.chave = l.Texto("TIPO");
            q.descricao = l.Texto("DES_TIPO");
            break;
        default: return false;
    }
    return true;
}

// PosicaoTitulos fills this by position, so the order of the fields must stay that of its
// initialiser list.
struct TParametrosPosicao {
    bool pSomenteRes;
    int pQuebraCont;
    QString pQuebras;
    int pTipoData;
    int pIdentificacao;
    bool pTipo2;
    bool pTipo5;
    int pNroDias[4];
    bool ConsiderarTitulosFinalSemana;
    bool ImprimeHistorico;
};

// Builds the result in two passes that share one dataset. Referencia comes first, since both
// passes compare due dates with it; PorTitulo then writes the title rows, Resumo adds up titles
// that arrive sorted by group, Termina writes the last group and Pacote hands over the rows. In a
// summary-only run PorTitulo is not called.
class TPosicao {
public:
    // The parameters are held by reference, so they must live as long as this object.
    explicit TPosicao(const TParametrosPosicao& p) : p_(p) { CriaResultado(resultado_, p.ImprimeHistorico); }

    void Referencia(TDateTime referencia) {
        referencia_ = referencia;
        // On a Monday titles due over the weekend are still due.
        fimDeSemana_ = p_.ConsiderarTitulosFinalSemana && DayOfWeek(referencia) == 2;
    }

    // A row of the per-title pass; true when it goes to the copy for the summary.
    bool PorTitulo(const TLinhaTitulo& l) {
        // A further row of a listed title adds no second "G" row. It goes to the copy only when
        // its cheque was returned by the processing date, and Resumo then counts the title once,
        // by whichever of its rows sorts first.
        if (titulosNoResultado_.contains(l.ChaveTitulo())) {
            return !l.Nulo("DTA_DEVOLUCAO_CHEQUE") &&
                   l.Data("DTA_DEVOLUCAO_CHEQUE") <= Aplicacao->DataProcessamento;
        }
        if (Descartada(l)) {
            return false;
        }
        resultado_.Append();
        PreencheTitulo(l);
        // Only one of the two balance columns is filled; the other stays null.
        if (Vencido(l)) {
            Campo("VENCIDO").SetAsFloat(ValorVencido(l));
        } else {
            Campo("AVENCER").SetAsFloat(Saldo(l));
        }
        resultado_.Post();
        // Remembered only once posted, so a title whose first row was discarded is tested again on
        // its next row.
        titulosNoResultado_.insert(l.ChaveTitulo());
        return true;
    }

    void Resumo(const TLinhaTitulo& l) {
        const QString chave = l.ChaveTitulo();
        // A query may return a title on several rows, and its balance must enter the totals once.
        if (titulosVistos_.contains(chave)) {
            return;
        }
        // Marked before the filters run, so the first row of a title decides for all of them, even
        // when it is discarded.
        titulosVistos_.insert(chave);
        const QString grupo = l.Grupo();
        // A total is written when the group changes, so rows of one group must arrive together;
        // scattered ones would give several "R" rows for the same group.
        if (!temGrupo_ || grupo != grupo_) {
            // The finished group is written before its identifying values and totals are
            // overwritten.
            if (temGrupo_) {
                EscreveTotal();
            }
            temGrupo_ = true;
            grupo_ = grupo;
            for (const char* nome : {"EMPRESA", "REVENDA", "CODIGO_RESUMO", "DESCRICAO_RESUMO", "TIPO"}) {
                valoresGrupo_[QLatin1String(nome)] = l.Valor(nome);
            }
            totais_ = TTotais();
        }
        // Tested after the group change, so a group may open with nothing to add; EscreveTotal
        // then drops it.
        if (Descartada(l)) {
            return;
        }
        if (Vencido(l)) {
            const double valor = ValorVencido(l);
            totais_.vencido[0] += valor;
            // With limits of 30, 60, 90 and 120 days, a title 45 days overdue goes to element 2,
            // VENCIDA60.
            totais_.vencido[Faixa(referencia_ - l.Data("DTA_VENCIMENTO"))] += valor;
        } else {
            const double valor = Saldo(l);
            totais_.avencer[0] += valor;
            // A weekend title still counted as due on Monday gives -1 or -2 days here and falls
            // into the first bucket when the limits are not negative.
            totais_.avencer[Faixa(l.Data("DTA_VENCIMENTO") - referencia_)] += valor;
        }
    }

    void Termina() {
        // No later row closes the last group, so it is written here; a query without rows writes
        // nothing.
        if (temGrupo_) {
            EscreveTotal();
        }
    }

    // What was posted so far, a row being filled left out.
    TDataPacket Pacote() {
        // An error while a row is being filled leaves the dataset in insert state, and that
        // partial row must not reach the packet.
        if (resultado_.State() == dsInsert || resultado_.State() == dsEdit) {
            resultado_.Cancel();
        }
        return resultado_.Data();
    }

private:
    TField& Campo(const char* nome) { return resultado_.FieldByName(QLatin1String(nome)); }

    // A returned cheque undoes its payment: with 100 paid and 100 returned nothing counts as paid,
    // and Saldo gives the full 100 of the title as open again.
    static double Pago(const TLinhaTitulo& l) {
        const double pago = l.Numero("VAL_PAGAMENTO");
        return l.Texto("TIPO") == QLatin1String("CH") ? pago - l.Numero("VAL_DEVOLUCAO_CHEQUE") : pago;
    }
    static double Saldo(const TLinhaTitulo& l) {
        return l.Numero("VAL_TITULO") - l.Numero("VAL_DEVOLUCAO") - Pago(l);
    }
    // The negotiated amount replaces the balance only for overdue titles, and only when it is
    // above zero.
    static double ValorVencido(const TLinhaTitulo& l) {
        if (l.Texto("USA_VALOR_NEGOCIADO") == QLatin1String("S") && l.Numero("VAL_PAGTO_NG") > 0) {
            return l.Numero("VAL_PAGTO_NG");
        }
        return Saldo(l);
    }
    bool Vencido(const TLinhaTitulo& l) const {
        // A title due on the reference day itself is not overdue. On a Monday with the weekend
        // rule, Saturday plus 2 is Monday and still due, while Friday plus 2 is Sunday and
        // overdue.
        return l.Data("DTA_VENCIMENTO") + (fimDeSemana_ ? 2 : 0) < referencia_;
    }
    // Bucket 1 to 4 by the day limits, 5 beyond the last.
    int Faixa(double dias) const {
        // The limits must ascend, as the first match wins. Adding 1 includes the whole last day:
        // with a limit of 30, 30.5 days is bucket 1 and 31 days is bucket 2.
        for (int i = 0; i < 4; ++i) {
            if (dias < p_.pNroDias[i] + 1) {
                return i + 1;
            }
        }
        return 5;
    }

    // Settled titles and the cheques the filters leave out.
    bool Descartada(const TLinhaTitulo& l) const {
        static const QStringList quitados = {QStringLiteral("PT"), QStringLiteral("LP"), QStringLiteral("CD"),
                                             QStringLiteral("DE")};
        // The status alone is not enough; the balance must be zero too, so a paid title whose
        // cheque came back stays in the position. The tolerance absorbs the rounding of
        // floating-point sums.
        if (quitados.contains(l.Texto("STATUS")) &&
            std::abs(l.Numero("VAL_TITULO") - (Pago(l) + l.Numero("VAL_DEVOLUCAO"))) < 0.001) {
            return true;
        }
        // The cheque filters apply only when exactly one of the two flags is set; with both or
        // neither, all cheques pass.
        if (l.Texto("TIPO") != QLatin1String("CH") || p_.pTipo2 == p_.pTipo5) {
            return false;
        }
        // With pTipo5 only cheques returned by the reference date remain. The null test comes
        // first because a null date would read as 0 and pass for an early return.
        if (p_.pTipo5) {
            return l.Nulo("DTA_DEVOLUCAO_CHEQUE") || l.Data("DTA_DEVOLUCAO_CHEQUE") > referencia_;
        }
        // With pTipo2 only cheques without a returned value remain.
        return l.Numero("VAL_DEVOLUCAO_CHEQUE") > 0;
    }

    void PreencheTitulo(const TLinhaTitulo& l) {
        // Two digits of pQuebras per break: "0207" gives 02, the due date, for the first and 07,
        // the origin, for the second. There are columns for two breaks, so the count should not
        // exceed 2.
        for (int n = 1; n <= p_.pQuebraCont; ++n) {
            TQuebra q;
            if (!Quebra(p_.pQuebras.mid(n == 1 ? 0 : 2, 2), l, q)) {
                continue;
            }
            const bool primeira = n == 1;
            Campo(primeira ? "QUEBRA1S" : "QUEBRA2S").SetAsString(q.legenda);
            Campo(primeira ? "QUEBRA1" : "QUEBRA2").SetAsString(q.chave);
            Campo(primeira ? "DESCRICAO_QUEBRA1" : "DESCRICAO_QUEBRA2").SetAsString(q.descricao);
        }
        Campo("TIPO_REGISTRO").SetAsString(QStringLiteral("G"));
        // Columns with the same name in the query and in the result; those renamed, shortened or
        // chosen by a parameter follow separately.
        for (const char* nome : {"EMPRESA", "REVENDA", "DEPARTAMENTO", "NOME_DEPARTAMENTO", "BANCO", "AGENCIA",
                                 "CLIENTE", "NOME_CLIENTE", "VENDEDOR", "NOME_REVENDA", "DES_TIPO", "CONDICAO",
                                 "DES_CONDICAO", "DTA_VENCIMENTO", "DES_LOCAL", "PLANO_CONTRATO", "TITULO", "DUPLICATA",
                                 "OPERACAO", "TIPO_COBRANCA", "PREVISAO", "TIPO", "ORIGEM", "NOME_ORIGEM"}) {
            Copia(nome, l, nome);
        }
        Copia("NOME_BANCO", l, "DES_BANCO");
        // Cut to the width of the result column.
        Campo("NOME_VENDEDOR").SetAsString(l.Texto("NOME_VENDEDOR").left(40));
        // A title without a tax number keeps it empty rather than failing the whole position.
        if (!l.Nulo("CGCCPF")) {
            Campo("CGCCPF").SetAsFloat(StrToFloat(l.Texto("CGCCPF")));
        }
        // With pTipoData 2 the issue date column carries the accounting date instead.
        Copia("DTA_EMISSAO", l, p_.pTipoData == 2 ? "DTA_CONTABIL" : "DTA_EMISSAO");
        Copia("NOSSONUMERO", l, p_.pIdentificacao != 0 ? "IDENTIFICACAO" : "NOSSONUMERO");
        // The query needs a HISTORICO column only when the history is printed, since the column is
        // not looked up otherwise.
        if (p_.ImprimeHistorico) {
            Copia("HISTORICO", l, "HISTORICO");
        }
    }

    // Texts take numbers as their plain text.
    void Copia(const char* campo, const TLinhaTitulo& l, const char* coluna) {
        TField& f = Campo(campo);
        // Handled first, because a null would otherwise be written as an empty text or as day
        // zero.
        if (l.Nulo(coluna)) {
            f.Clear();
        } else if (f.DataType() == ftString) {
            f.SetAsString(l.Texto(coluna));
        } else if (f.DataType() == ftDateTime) {
            f.SetAsDateTime(l.Data(coluna));
        } else {
            f.SetValue(l.Valor(coluna));
        }
    }

    void EscreveTotal() {
        resultado_.Append();
        // Title columns stay null in this row; only the group's values and the twelve amounts are
        // set.
        Campo("TIPO_REGISTRO").SetAsString(QStringLiteral("R"));
        for (auto i = valoresGrupo_.cbegin(); i != valoresGrupo_.cend(); ++i) {
            resultado_.FieldByName(i.key()).SetValue(i.value());
        }
        for (int i = 0; i < 6; ++i) {
            Campo(kAVencer[i]).SetAsFloat(totais_.avencer[i]);
            Campo(kVencida[i]).SetAsFloat(totais_.vencido[i]);
        }
        // Groups with nothing due and nothing overdue are left out, including those where credits
        // and debits cancel out exactly.
        if (totais_.avencer[0] != 0 || totais_.vencido[0] != 0) {
            resultado_.Post();
        } else {
            resultado_.Cancel();
        }
    }

    const TParametrosPosicao& p_;
    TDateTime referencia_ = 0;
    bool fimDeSemana_ = false;
    // Each pass has its own set. With a single one, Resumo would take the titles already listed by
    // PorTitulo as counted and leave the totals empty.
    QSet<QString> titulosNoResultado_;
    QSet<QString> titulosVistos_;
    bool temGrupo_ = false;
    QString grupo_;
    QHash<QString, QVariant> valoresGrupo_;
    TTotais totais_;
    TClientDataSet resultado_;
};

// An empty text is null, as the datasets read it.
QVariantList ValoresDaLinha(const TSQLCursor& cursor) {
    QVariantList valores;
    valores.reserve(cursor.ColumnCount());
    for (int i = 0; i < cursor.ColumnCount(); ++i) {
        QVariant valor = cursor.Value(i);
        // This lets Nulo treat an empty text like a missing value, for example for a cheque return
        // date or a tax number delivered as text.
        if (valor.typeId() == QMetaType::QString && valor.toString().isEmpty()) {
            valor = QVariant();
        }
        valores.append(std::move(valor));
    }
    return valores;
}

}  // namespace

TDataPacket TdmRelatoriosQueltaServer::PosicaoTitulos(bool pSomenteRes, const QString& pComando, int pQuebraCont,
                                                      const QString& pQuebras, int pTipoData, int pIdentificacao,
                                                      bool pTipo2, bool pTipo5, int pVencerVencido,
                                                      const QString& pDataFim, int pNroDias1, int pNroDias2,
                                                      int pNroDias3, int pNroDias4, QString& pErro,
                                                      bool ConsiderarTitulosFinalSemana, bool ImprimeHistorico) {
    // Declared before posicao, which keeps a reference to it.
    const TParametrosPosicao p{pSomenteRes, pQuebraCont, pQuebras, pTipoData, pIdentificacao, pTipo2, pTipo5,
                               {pNroDias1, pNroDias2, pNroDias3, pNroDias4}, ConsiderarTitulosFinalSemana,
                               ImprimeHistorico};
    TPosicao posicao(p);
    // Declared outside the try block because dtsTitulosResumo points to it until it is detached at
    // the end.
    TClientDataSet copia;
    try {
        // Inside the try block, so a date text that cannot be read ends in pErro and not in an
        // exception to the caller.
        posicao.Referencia(pVencerVencido != 0 ? StrToDateTime(pDataFim) : Aplicacao->DataProcessamento);
        // The statement goes through the module's translation for the database kind.
        TSQLDataSet& consulta = DataSetPorNome(QStringLiteral("sdsAux5"));
        // The dataset only lends its text and parameters to the translation; it is not opened, and
        // the rows come from a cursor.
        consulta.Close();
        consulta.SetCommandText(pComando);
        sdsPadraoBeforeOpen(consulta);
        std::unique_ptr<TSQLCursor> cursor = sqlCon->OpenCursor(consulta.CommandText(), &consulta.Params);
        // The copy below gets its fields in the cursor's column order, so this one map of
        // positions serves the rows of both passes.
        QHash<QString, int> colunas;
        TDataPacket linhas;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            const TSQLColumnInfo& coluna = cursor->Column(i);
            colunas.insert(coluna.Name.toUpper(), i);
            TPacketField campo;
            campo.Name = coluna.Name;
            // A column of unknown type is carried as text, so that the copy has a usable type for
            // it.
            campo.DataType = coluna.DataType == ftUnknown ? ftString : coluna.DataType;
            campo.Size = coluna.Size;
            linhas.Fields.push_back(campo);
        }
        while (cursor->Next()) {
            TLinhaTitulo linha(colunas, ValoresDaLinha(*cursor));
            // Without title rows there is no copy to sort, so the caller's SELECT must itself
            // deliver each summary group's rows together.
            if (pSomenteRes) {
                posicao.Resumo(linha);
            } else if (posicao.PorTitulo(linha)) {
                TDataRow copiada;
                copiada.Values = linha.Valores();
                linhas.Rows.push_back(std::move(copiada));
            }
        }
        // The query has been read to its end, so the cursor is released before the second pass,
        // which works from memory.
        cursor.reset();
        if (!pSomenteRes) {
            // The copy in summary order; ties keep the query's order.
            copia.SetData(linhas);
            copia.SetLogChanges(false);
            copia.SetIndexFieldNames(QStringLiteral("EMPRESA;REVENDA;CODIGO_RESUMO;TIPO"));
            dtsTitulosResumo->SetDataSet(&copia);
            for (copia.First(); !copia.Eof(); copia.Next()) {
                QVariantList valores;
                for (int i = 0; i < copia.FieldCount(); ++i) {
                    valores.append(copia.Fields(i).Value());
                }
                posicao.Resumo(TLinhaTitulo(colunas, std::move(valores)));
            }
        }
        // Reached only when all rows went through; after a failure the group in progress gets no
        // total, while groups already written remain.
        posicao.Termina();
    } catch (const Exception& e) {
        pErro = e.Message();
    }
    // Done after success and failure alike, since copia is destroyed on return and the data source
    // would otherwise keep pointing to it.
    dtsTitulosResumo->SetDataSet(nullptr);
    return posicao.Pacote();
}
