/*
 * Rewrites an SQL statement by searching for tokens in its text, without parsing it. The
 * price-column rewrite runs first, whatever the database. For SQL Server the result then passes
 * through a chain of steps whose order matters: join conditions get parentheses before the
 * aggregate step, which skips conditions by their parentheses, and operands of "||" are cast
 * before that operator becomes "+". The steps hand a string from one to the next, and the
 * aggregate step alone keeps state, in an object made for one statement. Positions are 1-based and
 * 0 means not found, so searches that should ignore case run on an upper-cased copy.
 */
#include "core/sql/QORUtilsSQL.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <array>

#include "platform/text/TextUtils.h"

namespace {

// Stands for ", 0" while columns are being rewritten. With the real comma in place, the
// "q.PRECO_GARANTIA," search in SubstituiQualificadas would match inside the expression that the
// search for the blank form had just inserted.
const QString kMarcaCoalesce = QStringLiteral("3EXPCOALESCE");
// Holds the place of a subquery taken out of the statement. Its position also tells InsereJuncao
// where to start looking for the outer table.
const QString kPontoSubstituicao = QStringLiteral(" PONTO_DE_SUBSTITUICAO ");
// The leading blank belongs to the text; the ")" that closes the cast is added by the code that
// uses it.
const QString kComoTexto = QStringLiteral(" as varchar(1000)");

// The search is case-sensitive, so callers upper-case the text first where the case must not
// matter.
bool Tem(const QString& sub, const QString& s) {
    return Pos(sub, s) > 0;
}

int Conta(const QString& s, QChar c) {
    return int(s.count(c));
}

// Last position of the balanced group read from inicio: the first character at which the numbers
// of "(" and ")" read so far are equal and not zero; 0 when that never happens.
int FimGrupoBalanceado(const QString& s, int inicio) {
    int abre = 0;
    int fecha = 0;
    // A start of 0, which is what a failed search gives, reads from the first character.
    for (int i = qMax(inicio, 1); i <= Length(s); ++i) {
        if (s[i - 1] == QLatin1Char('(')) {
            ++abre;
        } else if (s[i - 1] == QLatin1Char(')')) {
            ++fecha;
        }
        // The test for non-zero lets text before the first parenthesis pass: "COALESCE(A,(B))"
        // read from 1 gives 15, not 1.
        if (abre == fecha && abre != 0) {
            return i;
        }
    }
    return 0;
}

// Text in front of the first parenthesis is part of the result: "COALESCE(A,B) X" read from 1
// gives "COALESCE(A,B)". The result is empty when the group does not close.
QString GrupoBalanceado(const QString& s, int inicio) {
    const int fim = FimGrupoBalanceado(s, inicio);
    return fim == 0 ? QString() : Copy(s, inicio, fim - inicio + 1);
}

bool TemAlgum(const QString& s, const QStringList& tokens) {
    for (const QString& token : tokens) {
        if (Tem(token, s)) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Price columns

struct TColunaPreco {
    QString Nome;
    bool SoComVirgula;  // PRECO_GARANTIA: only ".PRECO_GARANTIA," marks a qualified reference
};

const std::array<TColunaPreco, 4> kColunasPreco = {{{QStringLiteral("PRECO_PUBLICO_ATUAL"), false},
                                                    {QStringLiteral("PRECO_GARANTIA"), true},
                                                    {QStringLiteral("PRECO_ALTERNATIVO"), false},
                                                    {QStringLiteral("PRECO_A_VISTA"), false}}};

// The qualifier in front of the first occurrence of marca: the four characters before it, trimmed,
// with leading characters dropped while a blank or "(" remains.
QString QualificadorAntes(const QString& texto, const QString& marca) {
    const int p = Pos(marca, texto);
    // Near the start of the text fewer than four characters are taken: with the mark at position
    // 3, the copy starts at 1 and has two.
    QString qualificador = Trim(Copy(texto, qMax(p - 4, 1), p - qMax(p - 4, 1)));
    // For "SELECT IE.PRECO_A_VISTA" the four characters are "T IE"; dropping "T" and then the
    // blank leaves "IE".
    while (Tem(QStringLiteral(" "), qualificador) || Tem(QStringLiteral("("), qualificador)) {
        Delete(qualificador, 1, 1);
    }
    return qualificador;
}

void SubstituiQualificadas(QString& texto, const TColunaPreco& coluna, int revenda, TFormaSQL forma) {
    const QString ponto = QLatin1Char('.') + coluna.Nome;
    if (coluna.SoComVirgula) {
        // The comma form decides whether the column is touched at all; once one is found,
        // references followed by a blank are rewritten too.
        if (!Tem(ponto + QLatin1Char(','), texto)) {
            return;
        }
        const QString q = QualificadorAntes(texto, ponto);
        const QString expressao = MontaCoalescePreco(coluna.Nome, q, revenda, forma);
        // The blank or comma is matched as part of the reference and written back after XXX. That
        // mark tells the later steps which names came from the rewrite, so that ResolveAliases can
        // keep or drop them.
        texto = StringReplace(texto, q + ponto + QLatin1Char(' '), expressao + QStringLiteral("XXX "),
                              rfReplaceAll | rfIgnoreCase);
        texto = StringReplace(texto, q + ponto + QLatin1Char(','), expressao + QStringLiteral("XXX,"),
                              rfReplaceAll | rfIgnoreCase);
        return;
    }
    if (!Tem(ponto, texto)) {
        return;
    }
    const QString q = QualificadorAntes(texto, ponto);
    // The expression itself contains the qualified column, so this has to be a single replacement
    // and not a loop that runs until no reference is left.
    texto = StringReplace(texto, q + ponto,
                          MontaCoalescePreco(coluna.Nome, q, revenda, forma) + QStringLiteral("XXX"),
                          rfReplaceAll | rfIgnoreCase);
}

void SubstituiSemQualificador(QString& texto, const TColunaPreco& coluna, int revenda, TFormaSQL forma) {
    const QString marca = QLatin1Char(' ') + coluna.Nome + QStringLiteral("XXX");
    const int p = Pos(marca, texto);
    // Text after the first reference that SubstituiQualificadas marked. In "IE.PRECO_A_VISTA
    // PRECO_A_VISTA," the second name is the alias the statement gave, and the check below leaves
    // such a name alone.
    const QString seguinte = p > 0 ? Trim(Copy(texto, p + Length(marca))) : QString();
    const QString entreBrancos = QLatin1Char(' ') + coluna.Nome + QLatin1Char(' ');
    const QString comVirgula = QLatin1Char(' ') + coluna.Nome + QLatin1Char(',');
    if (!(Tem(entreBrancos, texto) || Tem(comVirgula, texto)) || seguinte.startsWith(coluna.Nome)) {
        return;
    }
    // With no qualifier the expression refers to PEC_ITEM_ESTOQUE by its table name. It begins
    // with a blank, which replaces the one matched in front of the column.
    const QString expressao = MontaCoalescePreco(coluna.Nome, QString(), revenda, forma);
    texto =
        StringReplace(texto, entreBrancos, expressao + QStringLiteral("XXX "), rfReplaceAll | rfIgnoreCase);
    texto = StringReplace(texto, comVirgula, expressao + QStringLiteral("XXX,"), rfReplaceAll | rfIgnoreCase);
}

// A rewritten reference keeps the column name as its alias only in a select list (followed by a
// comma or FROM); elsewhere no alias may follow the expression.
void ResolveAliases(QString& texto, const TColunaPreco& coluna) {
    const QString marca = QLatin1Char(' ') + coluna.Nome + QStringLiteral("XXX");
    const QString nomeMarcado = coluna.Nome + QStringLiteral("XXX");
    // Each turn removes one XXX, alone or with its name, so the loop ends.
    while (Tem(marca, texto)) {
        const QString seguinte = Trim(Copy(texto, Pos(marca, texto) + Length(marca)));
        const int p = Pos(nomeMarcado, texto);
        // ") PRECO_A_VISTAXXX, X" keeps PRECO_A_VISTA as the alias, while ") PRECO_A_VISTAXXX >
        // 10" loses the name with its mark. A name at the very end of the text is dropped as well.
        if (seguinte.startsWith(QLatin1Char(',')) || UpperCase(seguinte).startsWith(QStringLiteral("FROM"))) {
            Delete(texto, p + Length(coluna.Nome), 3);
        } else {
            Delete(texto, p, Length(nomeMarcado));
        }
    }
}

QString ReescreveColunasPreco(QString texto, int revenda, TFormaSQL forma) {
    // Unqualified columns are recognised by the blank in front of them, so a column that starts a
    // line needs its line break turned into one.
    texto = StringReplace(texto, QStringLiteral("\n\r"), QStringLiteral(" "), rfReplaceAll);
    texto = StringReplace(texto, QStringLiteral("\r\n"), QStringLiteral(" "), rfReplaceAll);
    const QStringList doisBrancos = {
        QStringLiteral("  PRECO_PUBLICO_ATUAL"), QStringLiteral("  PRECO_GARANTIA "),
        QStringLiteral("  PRECO_ALTERNATIVO "), QStringLiteral("  PRECO_A_VISTA ")};
    // One pass takes one blank away from a longer run, so three blanks before a name need two
    // passes.
    while (TemAlgum(UpperCase(texto), doisBrancos)) {
        for (const TColunaPreco& coluna : kColunasPreco) {
            texto = StringReplace(texto, QStringLiteral("  ") + coluna.Nome, QLatin1Char(' ') + coluna.Nome,
                                  rfReplaceAll | rfIgnoreCase);
        }
    }
    for (const TColunaPreco& coluna : kColunasPreco) {
        // An alias glued to its parenthesis, as in "SUM(X)PRECO_A_VISTA", gets the blank that the
        // protection below looks for.
        texto = StringReplace(texto, QLatin1Char(')') + coluna.Nome, QStringLiteral(") ") + coluna.Nome,
                              rfReplaceAll | rfIgnoreCase);
    }
    // Aliases of expressions are protected from the rewrite below.
    for (const TColunaPreco& coluna : kColunasPreco) {
        // With $$$ in front, the name follows neither a blank nor a dot, so the searches for
        // columns pass it by. This must come before the rewrite, whose own expressions also end in
        // ") " and the column name.
        texto = StringReplace(texto, QStringLiteral(") ") + coluna.Nome,
                              QStringLiteral(") $$$") + coluna.Nome, rfReplaceAll | rfIgnoreCase);
    }
    for (const TColunaPreco& coluna : kColunasPreco) {
        // The qualified references go first because the unqualified step reads the marks they
        // leave. The marks of one column are resolved before the next column starts.
        SubstituiQualificadas(texto, coluna, revenda, forma);
        SubstituiSemQualificador(texto, coluna, revenda, forma);
        ResolveAliases(texto, coluna);
    }
    if (forma == TFormaSQL::Utils) {
        // By now the column searches are over, so the comma can no longer be mistaken for one that
        // follows a reference. The other form has no marker and its coalesce keeps two arguments.
        texto = StringReplace(texto, kMarcaCoalesce, QStringLiteral(", 0"), rfReplaceAll);
    }
    for (const TColunaPreco& coluna : kColunasPreco) {
        // An exact-case search is enough here, because the protection wrote the names in upper
        // case.
        texto = StringReplace(texto, QStringLiteral(") $$$") + coluna.Nome,
                              QStringLiteral(") ") + coluna.Nome, rfReplaceAll);
    }
    return texto;
}

// ---------------------------------------------------------------------------------------------
// Aggregates touching their parenthesis

QString JuntaAgregados(QString sql, TFormaSQL forma) {
    QStringList tokens;
    QStringList novos;
    for (const char* palavra : {"SUM", "COUNT", "MIN", "MAX", "AVG"}) {
        for (const char* antes : {" ", ","}) {
            const QString base = QLatin1String(antes) + QLatin1String(palavra);
            // The Utils form joins the word to its parenthesis only across a single blank, "SUM ("
            // to "SUM(". The other form drops a blank after the word whatever follows it.
            if (forma == TFormaSQL::Utils) {
                tokens << base + QStringLiteral(" (");
                novos << base + QLatin1Char('(');
            } else {
                tokens << base + QLatin1Char(' ');
                novos << base;
            }
        }
    }
    // Dropping one blank can leave another, as in "SUM  (X)" with the second form, so the passes
    // go on until no token is left. Each pass shortens the text.
    while (TemAlgum(UpperCase(sql), tokens)) {
        for (int i = 0; i < tokens.size(); ++i) {
            sql = StringReplace(sql, tokens[i], novos[i], rfReplaceAll | rfIgnoreCase);
        }
    }
    return sql;
}

// ---------------------------------------------------------------------------------------------
// Join conditions in parentheses

int FimCondicaoJuncao(const QString& resto) {
    const QString up = UpperCase(resto);
    int fim = 0;
    for (const QString& token : {QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"),
                                 QStringLiteral("FULL"), QStringLiteral("WHERE"), QStringLiteral(",")}) {
        const int p = Pos(token, up);
        // Keeps the smallest position found. In "(A.X = B.X WHERE" the result is 12, the W; 0
        // means that the condition runs to the end of the text.
        if (p > 0 && (fim == 0 || p < fim)) {
            fim = p;
        }
    }
    return fim;
}

// For example "A LEFT JOIN B ON A.X = B.X WHERE A.Y = 1" becomes "A LEFT JOIN B ON (A.X = B.X)
// WHERE A.Y = 1", or "ON(A.X = B.X)" in the Componentes form. LeAliasesTabelas and InsereJuncao
// depend on these parentheses to find where a condition ends.
QString ParentesesJuncoes(const QString& sql, TFormaSQL forma) {
    const QStringList terminadores = {QStringLiteral("LEFT "), QStringLiteral("RIGHT "),
                                      QStringLiteral("INNER "), QStringLiteral("FULL "),
                                      QStringLiteral("WHERE ")};
    const bool componentes = forma == TFormaSQL::Componentes;
    QString saida;
    QString resto = sql;
    while (Tem(QStringLiteral(" ON "), UpperCase(resto))) {
        const int p = Pos(QStringLiteral(" ON "), UpperCase(resto));
        // The piece moved to the output ends with "ON"; the blank after it stays in resto. Each
        // turn therefore consumes one " ON " and the loop ends.
        saida += Trim(Copy(resto, 1, p + 2));
        resto = Copy(resto, p + 3);
        if (componentes) {
            resto = Trim(resto);
        }
        // A condition that already opens with a parenthesis is left as written, and the search
        // goes on behind its ON.
        if (Trim(resto).startsWith(QLatin1Char('('))) {
            continue;
        }
        // In the Utils form a condition with no join or WHERE after it stays without parentheses;
        // the Componentes form closes it at the end of the text.
        if (!componentes && !TemAlgum(UpperCase(resto), terminadores)) {
            continue;
        }
        resto = (componentes ? QStringLiteral("(") : QStringLiteral(" (")) + Trim(resto);
        const int fim = FimCondicaoJuncao(resto);
        if (fim == 0) {
            resto += QStringLiteral(") ");
        } else {
            saida += (componentes ? QString() : QStringLiteral(" ")) + Trim(Copy(resto, 1, fim - 1)) +
                     QStringLiteral(") ");
            resto = Trim(Copy(resto, fim));
        }
    }
    return saida + resto;
}

// ---------------------------------------------------------------------------------------------
// Aggregates over a correlated subquery become a grouped derived table joined to the
// outer table.

class TAgregadosSubconsulta {
public:
    QString Aplica(const QString& sql);

private:
    // A statement the token rules do not anticipate must not keep the caller in a loop.
    static constexpr int kMaxReescritas = 99;
    // Limit of the table aliases read from one subquery; LeAliasesTabelas stops when the slots are
    // full.
    static constexpr int kSlots = 15;

    bool Abre(const QString& palavra) const;
    bool TemSubconsulta(const QString& palavra) const;
    void Mascara(const QString& palavra);
    bool Reescreve(const QString& palavra, const QString& alias);
    void LeAliasesTabelas(const QString& subconsulta);
    QString AliasExterno(const QString& subconsulta) const;
    QString Correlaciona(QString& subconsulta, const QString& expressao, const QString& externo,
                         const QString& alias) const;
    void InsereJuncao(const QString& juncao, const QString& externo, int desde);
    QString Cauda(const QString& palavra) const;

    // The statement being worked on. During a pass it holds masked aggregate names, which Aplica
    // turns back before it takes the text over.
    QString copia_;
    // Table aliases of the subquery being read, which AliasExterno uses to tell inner qualifiers
    // from outer ones. Unused slots are empty strings.
    QStringList slots_;
    // Counts over the passes and not per pass, since it also numbers the derived tables T1, T2 and
    // so on, which must stay distinct within the statement.
    int reescritas_ = 0;
};

const QStringList kAgregados = {QStringLiteral("MAX"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                QStringLiteral("MIN"), QStringLiteral("COUNT")};

// MAX becomes SUBSTITUIMA and COUNT becomes SUBSTITUICO. The first two letters differ among the
// five aggregates, so each masked name leads back to one word; a new aggregate must keep that
// true.
QString Mascarada(const QString& palavra) {
    return QStringLiteral("SUBSTITUI") + Copy(palavra, 1, 2);
}

// Text after the first occurrence of the word, trimmed so that "SUM (" and "SUM(" look alike. The
// word must be present in copia_; callers check that first.
QString TAgregadosSubconsulta::Cauda(const QString& palavra) const {
    return Trim(Copy(copia_, Pos(palavra, UpperCase(copia_)) + Length(palavra)));
}

bool TAgregadosSubconsulta::Abre(const QString& palavra) const {
    return Pos(palavra, UpperCase(copia_)) > 0 && Cauda(palavra).startsWith(QLatin1Char('('));
}

bool TAgregadosSubconsulta::TemSubconsulta(const QString& palavra) const {
    if (!Abre(palavra)) {
        return false;
    }
    const QString cauda = Cauda(palavra);
    const int select = Pos(QStringLiteral("SELECT"), UpperCase(cauda));
    if (select == 0) {
        return false;
    }
    // No parenthesis closes before the SELECT, so it lies inside the aggregate, as in
    // "SUM((SELECT".
    if (select < Pos(QStringLiteral(")"), cauda)) {
        return true;
    }
    const QString ate = UpperCase(Copy(cauda, 1, select));
    // Two groups must still be open at the SELECT: the aggregate's and the subquery's. "SUM(ABS(X)
    // * (SELECT" opens three and closes one, which counts; "SUM(X), (SELECT" leaves one open, so
    // that subquery stands beside the aggregate.
    return Conta(ate, QLatin1Char('(')) - Conta(ate, QLatin1Char(')')) >= 2 &&
           !Tem(QStringLiteral("FROM"), ate);
}

// Masks the occurrence the upper-cased search finds, so that the word no longer counts as open.
void TAgregadosSubconsulta::Mascara(const QString& palavra) {
    const int p = Pos(palavra, UpperCase(copia_));
    if (p > 0) {
        copia_.replace(p - 1, Length(palavra), Mascarada(palavra));
    }
}

QString TAgregadosSubconsulta::Aplica(const QString& sql) {
    QString texto = sql;
    bool reescreveu = true;
    // The statement is read again after a pass that rewrote something, now with its masks removed,
    // and the work ends with a pass that changes nothing.
    while (reescreveu) {
        reescreveu = false;
        copia_ = texto;
        slots_ = QStringList(kSlots, QString());
        // Each turn masks at least one open aggregate, whether it was rewritten, refused or had no
        // subquery. That is what brings this loop to its end.
        while (
            std::any_of(kAgregados.begin(), kAgregados.end(), [this](const QString& p) { return Abre(p); })) {
            QString escolhida;
            for (const QString& palavra : kAgregados) {
                if (Pos(palavra, UpperCase(copia_)) == 0) {
                    continue;
                }
                if (TemSubconsulta(palavra)) {
                    // When several words qualify, the last in the order of kAgregados is taken;
                    // the others stay unmasked for the following turns.
                    escolhida = palavra;
                } else if (Abre(palavra)) {
                    Mascara(palavra);
                }
            }
            if (escolhida.isEmpty()) {
                continue;
            }
            if (reescritas_ < kMaxReescritas &&
                Reescreve(escolhida, QLatin1Char('T') + IntToStr(reescritas_ + 1))) {
                ++reescritas_;
                reescreveu = true;
            } else {
                // A refused aggregate is masked so that the loop moves on to the next one; its
                // text comes back unchanged after the loop.
                Mascara(escolhida);
            }
        }
        for (const QString& palavra : kAgregados) {
            copia_ = StringReplace(copia_, Mascarada(palavra), palavra, rfReplaceAll | rfIgnoreCase);
        }
        texto = copia_;
    }
    return texto;
}

// The subquery read from the first SELECT of texto up to the ")" that closes its group; empty when
// no ")" closes it.
QString LeSubconsulta(const QString& texto) {
    const int inicio = Pos(QStringLiteral("SELECT"), UpperCase(texto));
    int saldo = 0;
    for (int i = qMax(inicio, 1); i <= Length(texto); ++i) {
        if (texto[i - 1] == QLatin1Char('(')) {
            ++saldo;
        } else if (texto[i - 1] == QLatin1Char(')') && --saldo < 0) {
            return Copy(texto, inicio, i - inicio);
        }
    }
    return QString();
}

QString ExpressaoSelecionada(const QString& subconsulta) {
    const QString lista = Trim(Copy(subconsulta, 7));
    // The copy includes the blank before FROM, so a plain column comes back as "B.PRECO ". An
    // expression with parentheses is read as a balanced group instead, "SUM(B.X)", so that a FROM
    // inside it does not cut it short.
    const QString expressao = Copy(lista, 1, Pos(QStringLiteral(" FROM"), UpperCase(lista)));
    return Tem(QStringLiteral("("), expressao) ? GrupoBalanceado(lista, 1) : expressao;
}

// A text without a blank is returned whole. One that starts with a blank gives an empty word, so
// callers trim it first.
QString PrimeiraPalavra(const QString& texto) {
    const int b = Pos(QStringLiteral(" "), texto);
    return b == 0 ? texto : Copy(texto, 1, b - 1);
}

void TAgregadosSubconsulta::LeAliasesTabelas(const QString& subconsulta) {
    const QString up = UpperCase(subconsulta);
    // The 6 is the length of " FROM ", so the list starts at the first table name.
    const int de = Pos(QStringLiteral(" FROM "), up) + 6;
    QString lista = Trim(Copy(subconsulta, de, Pos(QStringLiteral(" WHERE "), up) - de)) + QLatin1Char(' ');
    const QStringList juncoes = {QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"),
                                 QStringLiteral("FULL")};
    for (int slot = 0; slot < kSlots && !Trim(lista).isEmpty(); ++slot) {
        lista = TrimLeft(lista);
        // For "LEFT JOIN PEC_Y B ON(A.K=B.K)" the join words, the ON and the whole condition are
        // removed, which leaves "PEC_Y B" to be read like a table of a comma list.
        if (juncoes.contains(UpperCase(PrimeiraPalavra(lista)))) {
            lista = Copy(lista, Pos(QStringLiteral("JOIN "), UpperCase(lista)) + 5);
            lista = StringReplace(lista, QStringLiteral(" ON "), QStringLiteral(" "), rfIgnoreCase);
            lista = StringReplace(lista, QStringLiteral(" ON("), QStringLiteral("("), rfIgnoreCase);
            const int abre = Pos(QStringLiteral("("), lista);
            const int fecha = FimGrupoBalanceado(lista, abre);
            if (abre > 0 && fecha > 0) {
                Delete(lista, abre, fecha - abre + 1);
                Insert(QStringLiteral(" "), lista, abre);
            }
            lista = TrimLeft(lista);
        }
        // Drops the table name; the word after it is taken as the alias.
        lista = TrimLeft(Copy(lista, Length(PrimeiraPalavra(lista)) + 1));
        const QString palavra = PrimeiraPalavra(lista);
        const int virgula = Pos(QStringLiteral(","), palavra);
        // The comma touches the alias, as in "A,PEC_Y B": the alias ends there and the next table
        // starts right behind it. A comma set apart by a blank is dropped at the end of the loop.
        if (virgula > 0) {
            slots_[slot] = Trim(Copy(palavra, 1, virgula - 1));
            lista = Copy(lista, virgula + 1);
            continue;
        }
        slots_[slot] = palavra;
        lista = TrimLeft(Copy(lista, Length(palavra) + 1));
        if (lista.startsWith(QLatin1Char(','))) {
            lista = Copy(lista, 2);
        }
    }
}

// The first qualifier of the WHERE comparisons that names none of the subquery's tables.
QString TAgregadosSubconsulta::AliasExterno(const QString& subconsulta) const {
    const int onde = Pos(QStringLiteral(" WHERE "), UpperCase(subconsulta));
    if (onde == 0) {
        return QString();
    }
    QString resto = Trim(Copy(subconsulta, onde + 7)) + QLatin1Char(' ');
    resto = StringReplace(resto, QStringLiteral(" AND "), QStringLiteral(" "), rfReplaceAll | rfIgnoreCase);
    while (Tem(QStringLiteral("="), resto)) {
        const int igual = Pos(QStringLiteral("="), resto);
        // A comparison is the text up to "=" plus the first word after it. With B in the slots,
        // "B.ITEM = IE.ITEM" gives B, which is known, and then IE, which is returned as the outer
        // alias.
        QString comparacao = Copy(resto, 1, igual);
        resto = TrimLeft(Copy(resto, igual + 1));
        const QString direita = PrimeiraPalavra(resto);
        comparacao += direita;
        resto = Copy(resto, Length(direita) + 2);
        for (int i = 1; i <= Length(comparacao); ++i) {
            if (comparacao[i - 1] != QLatin1Char('.')) {
                continue;
            }
            int inicio = i;
            // Walks back from the dot to the blank or "=" before the qualifier, or to the start of
            // the comparison.
            while (inicio > 1 && comparacao[inicio - 2] != QLatin1Char(' ') &&
                   comparacao[inicio - 2] != QLatin1Char('=')) {
                --inicio;
            }
            const QString qualificador = Copy(comparacao, inicio, i - inicio);
            if (!slots_.contains(qualificador)) {
                return qualificador;
            }
        }
    }
    return QString();
}

bool AgregaExpressao(const QString& expressao) {
    QStringList tokens;
    for (const QString& palavra : kAgregados) {
        // The masked names are checked as well, because the subquery is copied from a text in
        // which some aggregates may already be masked.
        for (const QString& forma : {palavra, Mascarada(palavra)}) {
            tokens << QLatin1Char(' ') + forma << QLatin1Char('(') + forma;
        }
    }
    // The blank put in front lets an aggregate that opens the expression match a token.
    return TemAlgum(QLatin1Char(' ') + UpperCase(expressao), tokens);
}

// The condition with the inner column of the side without the outer alias moved to alias.
QString CondicaoJuncao(const QString& condicao, const QString& interno, bool internoEsquerda,
                       const QString& alias) {
    const int igual = Pos(QStringLiteral("="), condicao);
    QString esquerda = Copy(condicao, 1, igual);
    QString direita = Copy(condicao, igual + 1);
    // Only the inner side is changed: with interno "B.ITEM" and alias T1, "B.ITEM = IE.ITEM"
    // becomes "T1.ITEM = IE.ITEM". A column without a qualifier simply gets the alias in front.
    QString& lado = internoEsquerda ? esquerda : direita;
    const QString coluna = Copy(interno, Pos(QStringLiteral("."), interno) + 1);
    lado = StringReplace(lado, interno, alias + QLatin1Char('.') + coluna, 0);
    return esquerda + direita;
}

// Moves every WHERE condition that refers to the outer alias out of the subquery: each becomes part
// of the join condition, and its inner side is selected and grouped by. Returns the join condition.
QString TAgregadosSubconsulta::Correlaciona(QString& subconsulta, const QString& expressao,
                                            const QString& externo, const QString& alias) const {
    // A copy taken before the subquery is edited, so the positions below stay valid while
    // conditions are removed from the subquery itself.
    const QString condicoes = Copy(subconsulta, Pos(QStringLiteral(" WHERE "), UpperCase(subconsulta)) + 7);
    const QString upCondicoes = UpperCase(condicoes);
    QString juncao;
    int pos = 1;
    while (pos <= Length(condicoes)) {
        int e = PosEx(QStringLiteral("AND "), upCondicoes, pos);
        const QString condicao = e > 0 ? Copy(condicoes, pos, e - pos) : Copy(condicoes, pos);
        if (Tem(QStringLiteral("SELECT"), UpperCase(condicao))) {
            // Passed over with its group; a SELECT with no group after it is passed over alone.
            const int abre = PosEx(QStringLiteral("("), condicoes, pos);
            const int fim = abre > 0 ? FimGrupoBalanceado(condicoes, abre) : pos;
            e = fim > 0 ? PosEx(QStringLiteral("AND "), upCondicoes, fim) : 0;
            pos = e > 0 ? e + 4 : Length(condicoes) + 1;
            continue;
        }
        const QString comBranco = QLatin1Char(' ') + condicao;
        // The blank or "=" in front makes the alias match as a whole name, so "E." is not found
        // inside "IE.". The blank added to the condition covers an alias at its start.
        if (Tem(QLatin1Char(' ') + externo + QLatin1Char('.'), comBranco) ||
            Tem(QLatin1Char('=') + externo + QLatin1Char('.'), comBranco)) {
            // The AND that follows leaves together with its condition. The last condition has
            // none, so the AND or WHERE before it is left over for LimpaSubconsulta.
            const QString trecho = e > 0 ? Copy(condicoes, pos, e - pos + 3) : condicao;
            subconsulta = StringReplace(subconsulta, trecho, QStringLiteral(" "), 0);
            const int igual = Pos(QStringLiteral("="), comBranco);
            const QString esquerda = Trim(Copy(comBranco, 1, igual - 1));
            const bool internoEsquerda = !Tem(externo + QLatin1Char('.'), esquerda);
            const QString interno = internoEsquerda ? esquerda : Trim(Copy(comBranco, igual + 1));
            juncao += (juncao.isEmpty() ? QString() : QStringLiteral(" and ")) +
                      CondicaoJuncao(comBranco, interno, internoEsquerda, alias);
            const int distinct = Pos(QStringLiteral("DISTINCT"), UpperCase(subconsulta));
            // DISTINCT stands at 8 in "SELECT DISTINCT"; the limit of 11 allows some extra blanks
            // but excludes "SELECT SUM(DISTINCT", where it stands at 12. The word has to stay in
            // front of the column being added.
            if (distinct >= 1 && distinct <= 11) {
                subconsulta = QStringLiteral("select distinct ") + interno + QLatin1Char(',') +
                              Copy(subconsulta, distinct + 8);
            } else {
                subconsulta =
                    QStringLiteral("select ") + interno + QStringLiteral(", ") + Copy(subconsulta, 7);
            }
            // A plain expression needs no grouping. With an aggregate, the first condition adds
            // "Group by" and later ones extend its list, so the derived table gives one row per
            // combination of the join columns.
            if (AgregaExpressao(expressao)) {
                const QString up = UpperCase(subconsulta);
                if (Tem(QStringLiteral("GROUP"), up) && Tem(QStringLiteral("BY"), up)) {
                    subconsulta += QStringLiteral(", ") + interno;
                } else {
                    subconsulta = Trim(subconsulta) + QStringLiteral(" Group by ") + interno;
                }
            }
        }
        pos = e > 0 ? e + 4 : Length(condicoes) + 1;
    }
    return juncao;
}

// A WHERE or AND left without a condition is dropped; blanks doubled by the removals close up,
// except before GROUP.
QString LimpaSubconsulta(QString subconsulta) {
    subconsulta = Trim(subconsulta);
    // Start of the last word: lastIndexOf is 0-based, so 2 is added to reach the character after
    // the blank. Without a blank it returns -1, and the whole text is the word.
    const QString ultima = Copy(subconsulta, subconsulta.lastIndexOf(QLatin1Char(' ')) + 2);
    if (ultima.compare(QStringLiteral("WHERE"), Qt::CaseInsensitive) == 0 ||
        ultima.compare(QStringLiteral("AND"), Qt::CaseInsensitive) == 0) {
        subconsulta = Trim(Copy(subconsulta, 1, Length(subconsulta) - Length(ultima)));
    }
    if (!Tem(QStringLiteral("GROUP"), UpperCase(subconsulta))) {
        return subconsulta;
    }
    const QStringList palavras = subconsulta.split(QLatin1Char(' '));
    QStringList saida;
    QString seguinte;  // the next non-empty word, upper-cased
    // Read from the end so that the word that follows is already known when an AND or WHERE is
    // reached. One left in front of GROUP becomes an empty word, which join turns into a blank.
    for (qsizetype i = palavras.size() - 1; i >= 0; --i) {
        const QString palavra = UpperCase(palavras[i]);
        const bool antesDeGroup = seguinte == QStringLiteral("GROUP");
        if ((palavra == QStringLiteral("AND") || palavra == QStringLiteral("WHERE")) && antesDeGroup) {
            saida.prepend(QString());
        } else if (!palavra.isEmpty() || antesDeGroup) {
            saida.prepend(palavras[i]);
        }
        if (!palavra.isEmpty()) {
            seguinte = palavra;
        }
    }
    return saida.join(QLatin1Char(' '));
}

// The derived table joins right after the outer table: after its alias, or after the
// parenthesised condition of its join when the alias is followed by ON.
void TAgregadosSubconsulta::InsereJuncao(const QString& juncao, const QString& externo, int desde) {
    const QString comBrancos = QLatin1Char(' ') + externo + QLatin1Char(' ');
    // The search starts at the replaced subquery, since the FROM of the outer statement comes
    // after the column list in which the aggregate stands.
    const int achado = PosEx(comBrancos, UpperCase(copia_), desde);
    const int seguinte = achado + Length(comBrancos);
    if (achado > 0 && Trim(Copy(UpperCase(copia_), seguinte, 2)) == QStringLiteral("ON")) {
        // In "JOIN PEC_Y IE ON(IE.K=A.K) WHERE" the new join goes after the ")" and not after IE,
        // where it would separate the table from its condition.
        const int fim = FimGrupoBalanceado(copia_, seguinte);
        if (fim > 0) {
            Insert(juncao, copia_, fim + 1);
        }
        return;
    }
    // One place only: a second copy would name the derived table twice, and its subquery would be
    // read again on the next pass.
    const QString branco = QLatin1Char(' ') + externo;
    // The alias may end in a blank, a carriage return or a comma; line breaks can still be here
    // when the price rewrite did not apply. Before a comma the join is put in front of it, so that
    // it stays with its table.
    const QPair<QString, QString> lugares[] = {
        {comBrancos, comBrancos + juncao},
        {branco + QLatin1Char('\r'), branco + QLatin1Char('\r') + juncao},
        {branco + QLatin1Char(','), branco + juncao + QLatin1Char(',')}};
    for (const auto& [antes, depois] : lugares) {
        const QString novo = StringReplace(copia_, antes, depois, rfIgnoreCase);
        if (novo != copia_) {
            copia_ = novo;
            return;
        }
    }
}

// For example "SUM((SELECT B.PRECO FROM PEC_X B WHERE B.ITEM = IE.ITEM)) FROM PEC_Y IE" becomes,
// blanks aside, "SUM((T1.VALOR)) FROM PEC_Y IE left outer join (select B.ITEM, B.PRECO VALOR FROM
// PEC_X B) T1 on (T1.ITEM = IE.ITEM)". On false, copia_ is unchanged.
bool TAgregadosSubconsulta::Reescreve(const QString& palavra, const QString& alias) {
    const QString lida = LeSubconsulta(Cauda(palavra));
    if (lida.isEmpty()) {
        return false;  // a subquery nothing closes is left as written
    }
    QString subconsulta = lida;
    const QString expressao = ExpressaoSelecionada(subconsulta);
    // Names the selected expression; the outer statement reads it as alias.VALOR. The text in lida
    // stays as it was, because it is still needed to find the subquery in copia_.
    subconsulta = StringReplace(subconsulta, expressao, expressao + QStringLiteral(" VALOR "), 0);
    LeAliasesTabelas(subconsulta);
    const QString externo = AliasExterno(subconsulta);
    if (externo.isEmpty()) {
        // Nothing ties the subquery to an outer table: it stays where it is. Joining it anyway
        // would put the subquery back in front of the aggregate on every pass.
        return false;
    }
    copia_ = StringReplace(copia_, lida, kPontoSubstituicao, rfIgnoreCase);
    const QString condicao = Correlaciona(subconsulta, expressao, externo, alias);
    subconsulta = LimpaSubconsulta(subconsulta);
    const QString juncao = QStringLiteral(" left outer join (") + subconsulta + QStringLiteral(") ") + alias +
                           QStringLiteral(" on (") + condicao + QLatin1Char(')');

    // Read before the placeholder is replaced, because InsereJuncao needs the position.
    const int ponto = Pos(kPontoSubstituicao, copia_);
    copia_ = StringReplace(copia_, kPontoSubstituicao, alias + QStringLiteral(".VALOR"), 0);
    InsereJuncao(juncao, externo, ponto);
    Mascara(palavra);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The concatenation operator, with every operand cast to text

// A blank of the operand, read from its end, at which the parentheses read so far balance.
bool TemBrancoEquilibrado(const QString& operando) {
    int abre = 0;
    int fecha = 0;
    for (int i = Length(operando); i >= 1; --i) {
        const QChar c = operando[i - 1];
        if (c == QLatin1Char(')')) {
            ++fecha;
        } else if (c == QLatin1Char('(')) {
            ++abre;
        } else if (c == QLatin1Char(' ') && abre == fecha && abre != 0) {
            return true;
        }
    }
    return false;
}

// True when the operand should stay in one piece: what follows its first blank closes more groups
// than it opens, with at least two ")" and one at the end, and there is no comma, UNION or blank
// outside a group to divide it.
bool ParaDeMoverPalavras(const QString& operando) {
    const QString depois = Trim(Copy(operando, Pos(QStringLiteral(" "), operando) + 1));
    const int fecha = Conta(depois, QLatin1Char(')'));
    return fecha > Conta(depois, QLatin1Char('(')) && fecha > 1 && operando.endsWith(QLatin1Char(')')) &&
           !Tem(QStringLiteral(","), operando) && !Tem(QStringLiteral("UNION"), UpperCase(operando)) &&
           !TemBrancoEquilibrado(operando);
}

bool ComecaComCoalesce(const QString& texto) {
    return UpperCase(Trim(texto)).startsWith(QStringLiteral("COALESCE"));
}

// Writes one operand that stands before a "||".
void EscreveOperando(QString operando, QString& saida) {
    // The text between two "||" can hold more than one operand. In "A || B AS N, C || D" the
    // middle piece "B AS N, C" has the end of one concatenation and the start of the next, so it
    // is moved word by word.
    while (Tem(QStringLiteral(" "), operando)) {
        if (ParaDeMoverPalavras(operando)) {
            break;
        }
        const bool coalesce = ComecaComCoalesce(operando);
        if (coalesce) {
            const QString aparado = Trim(operando);
            const QString grupo = GrupoBalanceado(aparado, 1);
            if (!grupo.isEmpty()) {
                // A COALESCE group is moved whole and without a cast, so that the blanks between
                // its arguments do not split it.
                saida += grupo;
                operando = Trim(Copy(aparado, Length(grupo) + 1));
                continue;
            }
        }
        const int branco = Pos(QStringLiteral(" "), operando);
        const QString palavra = Copy(operando, 1, branco);
        const QString upPalavra = UpperCase(palavra);
        const bool aspas =
            coalesce ? Conta(operando, QLatin1Char('\'')) != 1 : !Tem(QStringLiteral("'"), palavra);
        // Only a word right after a "||" is an operand here; in "B AS N, C" that is B. CASE opens
        // an expression of several words and CAST is already a conversion, so both are copied as
        // they are, as is a word holding a quote.
        if (saida.endsWith(QStringLiteral("||")) && !Tem(QStringLiteral("CAST"), upPalavra) &&
            !Tem(QStringLiteral("CASE"), upPalavra) && aspas) {
            const QString semBranco = Copy(palavra, 1, branco - 1);
            // This ")" closes a group opened before the operand, so it is written after the cast:
            // "B)" becomes "cast(B as varchar(1000)))".
            if (semBranco.endsWith(QLatin1Char(')'))) {
                saida += QStringLiteral(" cast(") + Copy(semBranco, 1, Length(semBranco) - 1) + kComoTexto +
                         QStringLiteral(")) ");
            } else {
                saida += QStringLiteral(" cast(") + palavra + kComoTexto + QStringLiteral(") ");
            }
        } else {
            saida += palavra;
        }
        operando = Copy(operando, branco + 1);
    }
    const QString up = QLatin1Char(' ') + UpperCase(operando);
    // What is left is the last word, the operand itself. It is empty after a COALESCE group, and
    // text that already names a character type or a cast needs no other.
    if (operando.isEmpty() || Tem(QStringLiteral("CAST"), up) || Tem(QStringLiteral(" CHAR"), up) ||
        Tem(QStringLiteral(" VARCHAR"), up)) {
        saida += operando + QStringLiteral("||");
        return;
    }
    const int parentese = Pos(QStringLiteral("("), operando);
    if (parentese > 0) {
        // The opening parenthesis stays outside the cast: "(A.X" becomes "(cast(A.X as
        // varchar(1000))||".
        saida += Copy(operando, 1, parentese) + QStringLiteral("cast(") + Copy(operando, parentese + 1) +
                 kComoTexto + QStringLiteral(")||");
    } else if (Conta(operando, QLatin1Char('\'')) == 1) {
        saida += operando + QStringLiteral("||");
    } else {
        saida += QStringLiteral("cast(") + operando + kComoTexto + QStringLiteral(")||");
    }
}

// Position of the quote that closes the literal opening texto (a doubled quote stays inside).
int FimLiteral(const QString& texto) {
    for (int i = 2; i <= Length(texto); ++i) {
        if (texto[i - 1] != QLatin1Char('\'')) {
            continue;
        }
        // In "'D''A' X" the quotes at 3 and 4 are skipped as a pair and the result is 6. A literal
        // that does not close runs to the end of the text.
        if (i < Length(texto) && texto[i] == QLatin1Char('\'')) {
            ++i;
            continue;
        }
        return i;
    }
    return Length(texto);
}

// Writes the operand after the last "||" and leaves in resto what follows it.
QString EscreveUltimoOperando(QString& resto) {
    // A COALESCE or a parenthesised operand is cast as one group, so blanks and commas inside it
    // do not end the operand.
    if (ComecaComCoalesce(resto) || resto.startsWith(QLatin1Char('('))) {
        const QString grupo = GrupoBalanceado(resto, 1);
        resto = Trim(StringReplace(resto, grupo, QString(), rfIgnoreCase));
        return QStringLiteral("cast (") + grupo + kComoTexto + QStringLiteral(") ");
    }
    const int virgula = Pos(QStringLiteral(","), resto);
    const QString antesVirgula = Copy(resto, 1, virgula - 1);
    // An operand that already has a cast is copied up to the comma, which stays in resto as the
    // start of the next column.
    if (Tem(QStringLiteral("CAST"), UpperCase(antesVirgula))) {
        resto = Copy(resto, virgula);
        return antesVirgula;
    }
    const int branco = Pos(QStringLiteral(" "), resto);
    const int fecha = Pos(QStringLiteral(")"), resto);
    // The ")" belongs to a group opened before the operand and stays in resto: "B.Y) FROM T" gives
    // the cast of B.Y and leaves ") FROM T".
    if (fecha > 0 && (branco == 0 || fecha < branco)) {
        const QString operando = Copy(resto, 1, fecha - 1);
        resto = Copy(resto, fecha);
        return QStringLiteral("cast(") + operando + kComoTexto + QLatin1Char(')');
    }
    // Comes before the split at a blank, since a literal may contain blanks.
    if (resto.startsWith(QLatin1Char('\''))) {
        const int fim = FimLiteral(resto);
        const QString literal = Copy(resto, 1, fim);
        resto = Trim(Copy(resto, fim + 1));
        return QStringLiteral("cast(") + literal + kComoTexto + QLatin1Char(')');
    }
    const QString palavra = PrimeiraPalavra(resto);
    resto = branco == 0 ? QString() : Trim(Copy(resto, branco));
    return QStringLiteral("cast(") + palavra + kComoTexto + QLatin1Char(')');
}

// "SELECT A.X || '-' || B.Y FROM T" casts A.X, '-' and B.Y one by one and copies SELECT and FROM T
// unchanged. The casts matter because TrocaNomes turns "||" into "+", which in SQL Server adds
// numbers and joins text only.
QString ConcatenacaoComoTexto(const QString& sql) {
    if (!Tem(QStringLiteral("||"), sql)) {
        return sql;
    }
    QString saida;
    QString resto = sql;
    while (Tem(QStringLiteral("||"), resto)) {
        const int p = Pos(QStringLiteral("||"), resto);
        QString operando = Trim(Copy(resto, 1, p - 1));
        // EscreveOperando splits at blanks, so a blank after "(" would separate the parenthesis
        // from its operand.
        while (Tem(QStringLiteral("( "), operando)) {
            operando = StringReplace(operando, QStringLiteral("( "), QStringLiteral("("), rfReplaceAll);
        }
        resto = Trim(Copy(resto, p + 2));
        EscreveOperando(operando, saida);
    }
    saida += EscreveUltimoOperando(resto);
    return saida + resto;
}

// ---------------------------------------------------------------------------------------------
// Type and function names

QString TrocaNomes(QString sql) {
    // Applied from top to bottom. "||" has to come last, because entries above it look for SUBSTR
    // right behind that operator. The blanks and parentheses around the short names keep them from
    // matching inside longer identifiers.
    static const QList<QPair<QString, QString>> trocas = {
        {QStringLiteral(" DATE "), QStringLiteral(" DATETIME ")},
        {QStringLiteral(" DATE)"), QStringLiteral(" DATETIME)")},
        {QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIMESTAMP")},
        {QStringLiteral(" NUMBER "), QStringLiteral(" NUMERIC ")},
        {QStringLiteral(" NUMBER)"), QStringLiteral(" NUMERIC)")},
        {QStringLiteral(" NUMBER("), QStringLiteral(" NUMERIC(")},
        {QStringLiteral(" SUBSTR("), QStringLiteral(" SUBSTRING( ")},
        {QStringLiteral(" SUBSTR "), QStringLiteral(" SUBSTRING  ")},
        {QStringLiteral("(SUBSTR("), QStringLiteral("(SUBSTRING(")},
        {QStringLiteral("(SUBSTR "), QStringLiteral("(SUBSTRING ")},
        {QStringLiteral("||SUBSTR "), QStringLiteral("||SUBSTRING ")},
        {QStringLiteral("||SUBSTR("), QStringLiteral("||SUBSTRING(")},
        {QStringLiteral("+SUBSTR "), QStringLiteral("+SUBSTRING ")},
        {QStringLiteral("+SUBSTR("), QStringLiteral("+SUBSTRING(")},
        {QStringLiteral("||"), QStringLiteral("+")}};
    for (const auto& [antigo, novo] : trocas) {
        sql = StringReplace(sql, antigo, novo, rfReplaceAll | rfIgnoreCase);
    }
    return sql;
}

}  // namespace

// The branch's row in PEC_PARAMETRO names the price table, in which the item's price is looked up;
// without a price there, coalesce falls back to the item's own column. The result starts with a
// blank and ends with the column name as alias, to which the rewriting steps attach XXX. In the
// Utils form it still contains the marker, which ReescreveColunasPreco replaces.
QString MontaCoalescePreco(const QString& Coluna, const QString& Qualificador, int Revenda, TFormaSQL Forma) {
    const QString q =
        Qualificador.isEmpty() ? QStringLiteral("PEC_ITEM_ESTOQUE.") : Qualificador + QLatin1Char('.');
    // The marker turns into the lookup's last argument once the whole rewrite is done.
    const QString fim =
        Forma == TFormaSQL::Utils ? kMarcaCoalesce + QStringLiteral(") ") : QStringLiteral(") ");
    return QStringLiteral(
               " coalesce((select PRECO            from PEC_TABELA_PRECO_ITEM ZZY                 inner join "
               "PEC_PARAMETRO PPZ on                           (PPZ.EMPRESA = ZZY.EMPRESA                    "
               "    "
               "and PPZ.REVENDA = ") +
           IntToStr(Revenda) + QStringLiteral("                       and PPZ.") + Coluna +
           QStringLiteral(" = ZZY.TABELA") + QStringLiteral(")") +
           QStringLiteral("           where ZZY.EMPRESA      = ") + q + QStringLiteral("EMPRESA") +
           QStringLiteral("             and ZZY.ITEM_ESTOQUE = ") + q + QStringLiteral("ITEM_ESTOQUE),") + q +
           Coluna + fim + Coluna;
}

QString SubstituiColunasPreco(const QString& SQL, int Revenda, bool ForcaPreco, TFormaSQL Forma) {
    // Only the part before the last GROUP BY is rewritten.
    QString cabeca = SQL;
    QString cauda;
    if (Tem(QStringLiteral(" GROUP BY"), UpperCase(SQL))) {
        // Searching the reversed text finds the last GROUP BY. For "SELECT A GROUP BY A", of
        // length 19, the match is at 3 and 19 - 3 - 7 gives 9, the blank before GROUP. That blank
        // stays in the first part, so a column right before GROUP BY is still followed by one.
        QString invertido = UpperCase(SQL);
        std::reverse(invertido.begin(), invertido.end());
        const int branco = Length(SQL) - Pos(QStringLiteral("YB PUORG "), invertido) - 7;
        cabeca = Copy(SQL, 1, branco);
        cauda = Copy(SQL, branco + 1);
    }
    // The statement is returned whole and unchanged when it does not read the item table, when it
    // has a ":" and the rewrite is not forced, or when it already joins the price table as PTP or
    // ZZY. ZZY is the alias of the built expression, so a rewritten statement is not rewritten
    // again.
    if (!Tem(QStringLiteral(" PEC_ITEM_ESTOQUE"), cabeca) ||
        (Tem(QStringLiteral(":"), cabeca) && !ForcaPreco) ||
        Tem(QStringLiteral(" PEC_TABELA_PRECO_ITEM PTP "), cabeca) ||
        Tem(QStringLiteral(" PEC_TABELA_PRECO_ITEM ZZY "), cabeca)) {
        return SQL;
    }
    return ReescreveColunasPreco(cabeca, Revenda, Forma) + cauda;
}

QString AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaPreco,
                       TFormaSQL Forma) {
    QString texto = SubstituiColunasPreco(SQL, Revenda, ForcaPreco, Forma);
    // The price rewrite above applies to the other databases too; the steps below are for SQL
    // Server alone. The name is compared without regard to case.
    if (UpperCase(BancoDados) != QStringLiteral("SQLSERVER")) {
        return texto;
    }
    texto = JuntaAgregados(texto, Forma);
    texto = ParentesesJuncoes(texto, Forma);
    texto = TAgregadosSubconsulta().Aplica(texto);
    // The next step splits operands at blanks, so a line feed between two words has to become one
    // first.
    texto = StringReplace(texto, QStringLiteral("\n"), QStringLiteral(" "), rfReplaceAll);
    texto = ConcatenacaoComoTexto(texto);
    return Trim(TrocaNomes(texto));
}

// The comparison is exact, so the name must come in upper case, unlike in AdaptaSQLBanco.
// INTERBASE is treated like ORACLE.
bool DialetoOracle(const QString& BancoDados) {
    return BancoDados == QLatin1String("ORACLE") || BancoDados == QLatin1String("INTERBASE");
}
