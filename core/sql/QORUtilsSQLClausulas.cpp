/*
 * Builds pieces of SQL conditions and value literals out of delimited texts, for a caller to place
 * inside a larger statement. The list builders share one path: the text is cut into records and
 * fields, each value is put in bare or quoted, and the terms are joined with "and" and "or", with
 * long value lists broken into blocks. Several builders pass bare values through NumeroSQL, which
 * raises EConvertError on anything that is not a plain number; the composite-key builder chooses
 * between bare and quoted from its formats or field marks. Date literals are delegated to the
 * TZURuvar01 instance. The functions keep no data between calls.
 */
#include "core/sql/QORUtilsSQLClausulas.h"

#include "core/utils/QORUtils.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// Blocks of the composite-key lists and of the company groups.
constexpr int kBlocoChaveComposta = 951;
// The two limits are counted differently: the composite-key one against the values of the open
// list, this one against the position in the whole company list.
constexpr int kBlocoEmpresaRevenda = 900;

int ContaVirgulas(const QString& texto) {
    return int(texto.count(QLatin1Char(',')));
}

// An optional sign, digits and at most one "." (blanks around it are allowed): the only text that
// goes into SQL bare.
bool EhNumeroSQL(const QString& valor) {
    // Blanks are trimmed only for the test; callers insert the text as it came. "-1", "5." and
    // ".5" pass, while "", "-", "1,5" and "1e3" do not.
    const QString texto = Trim(valor);
    qsizetype i = 0;
    if (i < texto.size() && (texto[i] == QLatin1Char('+') || texto[i] == QLatin1Char('-'))) {
        ++i;
    }
    bool digitos = false;
    bool ponto = false;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digitos = true;
        } else if (c == QLatin1Char('.') && !ponto) {
            ponto = true;
        } else {
            return false;
        }
    }
    // At least one digit is required, so a lone sign or point is refused.
    return digitos;
}

// The text before the next separator; texto continues after it (the whole text when none is left).
QString CortaAte(QString& texto, const QString& separador) {
    // Pos and Copy count from 1, and 0 means not found. With "." as separator, "10.2" returns "10"
    // and leaves "2"; a text without a separator is returned whole and leaves texto empty, which
    // is what ends the callers' loops.
    const int p = Pos(separador, texto);
    if (p == 0) {
        const QString resto = texto;
        texto.clear();
        return resto;
    }
    const QString parte = Copy(texto, 1, p - 1);
    texto = Copy(texto, p + Length(separador));
    return parte;
}

// Items of a comma text: commas, and blanks outside double quotes, separate them.
QStringList LeTextoVirgulas(const QString& texto) {
    QStringList itens;
    const int n = Length(texto);
    int i = 1;
    // The index counts from 1, so texto[i - 1] is the current character and texto[i] the next one.
    // The bound is tested first to keep the lambda from reading past the end.
    auto branco = [&](int k) { return k <= n && texto[k - 1] <= QLatin1Char(' '); };
    while (branco(i)) {
        ++i;
    }
    while (i <= n) {
        QString item;
        if (texto[i - 1] == QLatin1Char('"')) {
            ++i;
            while (i <= n) {
                if (texto[i - 1] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted item stands for one quote character; a
                    // single one closes the item. An item left unclosed runs to the end of the
                    // text.
                    if (i < n && texto[i] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += texto[i - 1];
                ++i;
            }
        } else {
            while (i <= n && texto[i - 1] > QLatin1Char(' ') && texto[i - 1] != QLatin1Char(',')) {
                item += texto[i - 1];
                ++i;
            }
        }
        itens << item;
        while (branco(i)) {
            ++i;
        }
        if (i <= n && texto[i - 1] == QLatin1Char(',')) {
            // A comma as the very last character stands for one more, empty item: "1," gives "1"
            // and "".
            if (i == n) {
                itens << QString();
            }
            do {
                ++i;
            } while (branco(i));
        }
    }
    return itens;
}

// Shared body of MontaClausulaIn and MontaClausulaLista. FormaIn affects only a list of one value,
// which is then compared with "=" instead of Operador and a parenthesized list.
QString MontaClausula(const QString& Campo, QString Lista, const QString& Operador, bool FormaIn, int Bloco,
                      bool Aspas) {
    if (Aspas) {
        // The blank after a comma is dropped before quoting, since inside the quotes it would
        // become part of the value. A value cannot itself contain a comma, so the later split
        // finds the same pieces again.
        QStringList valores = StringReplace(Lista, QStringLiteral(", "), QStringLiteral(","), rfReplaceAll)
                                  .split(QLatin1Char(','));
        for (QString& valor : valores) {
            valor = QuotedStr(valor);
        }
        Lista = valores.join(QLatin1Char(','));
    }
    // Only an unquoted list can be empty here: with Aspas, an empty Lista has already become one
    // quoted empty text and does produce a clause.
    if (Lista.isEmpty()) {
        return QString();
    }
    const QStringList valores = Lista.split(QLatin1Char(','));
    if (!Aspas) {
        for (const QString& valor : valores) {
            NumeroSQL(valor);
        }
    }
    if (ContaVirgulas(Lista) == 0) {
        const QString termo =
            FormaIn ? QStringLiteral(" (") + Campo + QStringLiteral(" = ") + Lista + QStringLiteral(") ")
                    : QStringLiteral(" (") + Campo + QLatin1Char(' ') + Operador + QStringLiteral(" (") +
                          Lista + QStringLiteral(")) ");
        return QStringLiteral("( ") + termo + QStringLiteral(" )");
    }
    const QString abre = QStringLiteral(" (") + Campo + QLatin1Char(' ') + Operador + QStringLiteral(" (");
    QString texto = abre;
    // The last value is left out of the loop and added after it, so a new block is never opened
    // without a value to follow. With Bloco 2, "1,2,3" breaks after 2 and gives "C in (1, 2)" or
    // "C in (3)"; "1,2" gives a single list.
    for (int i = 1; i < valores.size(); ++i) {
        texto += valores[i - 1] + QStringLiteral(", ");
        // A Bloco of zero or less means one unbroken list, and the test also prevents a modulo by
        // zero.
        if (Bloco > 0 && i % Bloco == 0) {
            // The separator already added after the block's last value has to go before the
            // parentheses close, or the SQL would end in a dangling comma.
            texto = RetiraVirgulasExtremas(texto) + QStringLiteral(")) ") + QLatin1Char('\n') +
                    QStringLiteral("or") + abre;
        }
    }
    texto += valores.last() + QStringLiteral(")) ");
    return QStringLiteral("( ") + texto + QStringLiteral(" )");
}

// One record of MontaSQLChaveComposta with formats: its terms joined by " and ".
QString TermosComFormato(QString registro, const QStringList& campos, const QStringList& formatos,
                         QChar separador) {
    QStringList termos;
    for (int i = 0; i < campos.size(); ++i) {
        // The last field takes all that is left of the record, so its value may contain the
        // separator.
        const bool ultimo = i == campos.size() - 1;
        QString valor = ultimo ? registro : CortaAte(registro, QString(separador));
        const QString nome =
            StringReplace(StringReplace(campos[i], QStringLiteral("\""), QString(), rfReplaceAll),
                          QStringLiteral("'"), QString(), rfReplaceAll);
        // Any format other than "S", including one missing because PFormato is shorter than the
        // field list, puts the value in bare with its apostrophes removed.
        if (Trim(formatos.value(i)) == QStringLiteral("S")) {
            valor = QuotedStr(valor);
        } else {
            valor = StringReplace(valor, QStringLiteral("'"), QString(), rfReplaceAll);
            if (valor.isEmpty() && !ultimo) {
                valor = QStringLiteral("-1");
            }
        }
        termos << nome + QStringLiteral(" = ") + valor;
    }
    return termos.join(QStringLiteral(" and "));
}

// The values of one record without formats, text fields (double quote in the name) quoted.
QStringList ValoresSemFormato(QString registro, const QStringList& campos, QChar separador) {
    QStringList valores;
    for (int i = 0; i < campos.size(); ++i) {
        QString valor = i == campos.size() - 1 ? registro : CortaAte(registro, QString(separador));
        // The double quote in the field name is only a mark for a text field, so campos must
        // arrive here with its marks; callers strip them from the name that goes into the SQL. An
        // apostrophe in the value forces quoting even for an unmarked field.
        if (campos[i].contains(QLatin1Char('"')) || Pos(QStringLiteral("'"), valor) > 0) {
            valor = QuotedStr(valor);
        }
        valores << valor;
    }
    return valores;
}

// Terms of MontaSQLChaveComposta with exactly two fields: consecutive records with the same first
// value share one term whose second values form one list.
QString TermosAgrupados(QString lista, const QStringList& campos, const QStringList& nomes, QChar separador,
                        const QString& separadorRegistros) {
    QString termos;
    QString anterior;
    int naLista = 0;
    while (!lista.isEmpty()) {
        const QStringList valores = ValoresSemFormato(CortaAte(lista, separadorRegistros), campos, separador);
        // Only neighbouring records are merged, so an unsorted list still gives a correct
        // condition, just with more terms. For fields E and R, the records 1/5, 1/6 and 2/7 give
        // "E = 1 and R in (5,6) or E = 2 and R in (7)". A full list starts a new term with the
        // same first value.
        if (naLista > 0 && valores[0] == anterior && naLista < kBlocoChaveComposta) {
            termos += QLatin1Char(',') + valores[1];
            ++naLista;
            continue;
        }
        if (naLista > 0) {
            termos += QStringLiteral(") or ");
        }
        termos += nomes[0] + QStringLiteral(" = ") + valores[0] + QStringLiteral(" and ") + nomes[1] +
                  QStringLiteral(" in (") + valores[1];
        anterior = valores[0];
        naLista = 1;
    }
    return naLista > 0 ? termos + QLatin1Char(')') : termos;
}

}  // namespace

// Returns the argument itself, blanks included, so that the check can sit inside an expression.
// Because it is a reference, a result obtained from a temporary must be used or copied within the
// same statement.
const QString& NumeroSQL(const QString& valor) {
    if (!EhNumeroSQL(valor)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(valor));
    }
    return valor;
}

QString DataPSql(const QString& BancoDados, TDateTime Data) {
    return TZURuvar01::Instance().DataPSql(Data, BancoDados);
}

QString DataHoraPSql(const QString& BancoDados, TDateTime DataHora) {
    return TZURuvar01::Instance().DataHoraPSql(DataHora, BancoDados);
}

// Every non-empty result ends in a comma, ready to be appended to a value list; the caller has to
// remove the last one. An empty Valor gives NULL whatever the type. Only the first letter of Tipo
// counts, in upper case, and an unknown one returns an empty text with no comma.
QString FormataValorSQL(const QString& Valor, const QString& Tipo, const QString& BancoDados) {
    if (Valor.isEmpty()) {
        return QStringLiteral("NULL,");
    }
    const QString tipo = Copy(Tipo, 1, 1);
    if (tipo == QStringLiteral("A")) {
        return QuotedStr(Valor) + QLatin1Char(',');
    }
    if (tipo == QStringLiteral("D")) {
        return DataPSql(BancoDados, StrToDate(Valor)) + QLatin1Char(',');
    }
    if (tipo == QStringLiteral("F")) {
        // Points are taken as thousands marks and the comma as the decimal mark: "1.234,56"
        // becomes "1234,56" and then "1234.56". Only the first comma is replaced, so a second one
        // fails the number check. The error quotes the text as it was given.
        const QString semMilhar = StringReplace(Valor, QStringLiteral("."), QString(), rfReplaceAll);
        const QString numero = StringReplace(semMilhar, QStringLiteral(","), QStringLiteral("."), 0);
        if (!EhNumeroSQL(numero)) {
            throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(Valor));
        }
        return numero + QLatin1Char(',');
    }
    if (tipo == QStringLiteral("N")) {
        return NumeroSQL(Valor) + QLatin1Char(',');
    }
    return QString();
}

QString MontaClausulaIn(const QString& Campo, const QString& Lista, int Bloco, bool Aspas) {
    return MontaClausula(Campo, Lista, QStringLiteral("in"), true, Bloco, Aspas);
}

QString MontaClausulaLista(const QString& Campo, const QString& Lista, const QString& Operador, int Bloco,
                           bool Aspas) {
    return MontaClausula(Campo, Lista, Operador, false, Bloco, Aspas);
}

QString MontaSQLChaves(const QStringList& Campos, const QString& Lista) {
    QStringList registros;
    // The item is a copy because CortaAte consumes it. For fields A and B, "1.2,3.4" gives "((A =
    // 1 and B = 2 ) or ( A = 3 and B = 4))". A key with too few parts leaves an empty value, which
    // NumeroSQL refuses.
    for (QString item : LeTextoVirgulas(Lista)) {
        QStringList termos;
        for (int i = 0; i < Campos.size(); ++i) {
            const QString valor = i == Campos.size() - 1 ? item : CortaAte(item, QStringLiteral("."));
            termos << Campos[i] + QStringLiteral(" = ") + NumeroSQL(valor);
        }
        registros << termos.join(QStringLiteral(" and "));
    }
    return QStringLiteral("((") + registros.join(QStringLiteral(" ) or ( ")) + QStringLiteral("))");
}

QString MontaSQLChaveComposta(const QString& PLista, const QString& PCampos, QChar SeparadorCampos,
                              const QString& SeparadorRegistros, const QString& PFormato) {
    const QStringList campos = PCampos.split(QLatin1Char(';'));
    // Two fields without formats take the grouped form, which shortens the SQL when records share
    // the first value. Any other combination writes one full term per record.
    if (PFormato.isEmpty() && campos.size() == 2) {
        QStringList nomes = campos;
        for (QString& nome : nomes) {
            nome.remove(QLatin1Char('"'));
        }
        return QLatin1Char('(') +
               TermosAgrupados(PLista, campos, nomes, SeparadorCampos, SeparadorRegistros) + QLatin1Char(')');
    }
    QStringList registros;
    QString lista = PLista;
    // Stops when nothing is left after a cut, so a separator at the end of the list adds no empty
    // record.
    while (!lista.isEmpty()) {
        const QString registro = CortaAte(lista, SeparadorRegistros);
        if (!PFormato.isEmpty()) {
            registros << TermosComFormato(registro, campos, PFormato.split(QLatin1Char(';')),
                                          SeparadorCampos);
            continue;
        }
        const QStringList valores = ValoresSemFormato(registro, campos, SeparadorCampos);
        QStringList termos;
        for (int i = 0; i < campos.size(); ++i) {
            termos << QString(campos[i]).remove(QLatin1Char('"')) + QStringLiteral(" = ") + valores[i];
        }
        registros << termos.join(QStringLiteral(" and "));
    }
    return QLatin1Char('(') + registros.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString MontaSQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                               const QString& PCampoRevenda, int Opcao) {
    // A blank list becomes company 0 with branch 0, so there is at least one pair for the options
    // below.
    const QString lista = Trim(PListaEmpresas).isEmpty() ? QStringLiteral("0.0") : PListaEmpresas;
    // With at most one point there is nothing worth grouping, so plain equality terms are used;
    // option 0 still covers each item of the list.
    if (lista.count(QLatin1Char('.')) <= 1 && Opcao == 2) {
        Opcao = 0;
    }
    QStringList empresas;
    QStringList revendas;
    for (QString item : lista.split(QLatin1Char(','))) {
        QString empresa = CortaAte(item, QStringLiteral("."));
        QString revenda = item;
        // A missing part becomes -1: "5" is read as company 5 with branch -1, and ".3" as company
        // -1 with branch 3.
        if (empresa.isEmpty()) {
            empresa = QStringLiteral("-1");
        }
        if (revenda.isEmpty()) {
            revenda = QStringLiteral("-1");
        }
        // A branch holding "'" is a text; any other value goes in bare and must be a number.
        revenda = Pos(QStringLiteral("'"), revenda) > 0 ? QuotedStr(revenda) : NumeroSQL(revenda);
        empresas << NumeroSQL(empresa);
        revendas << revenda;
    }
    switch (Opcao) {
        // The terms are joined by "or" with no outer parentheses, so a caller that adds further
        // "and" conditions must enclose the result itself.
        case 0: {
            QStringList termos;
            for (int i = 0; i < empresas.size(); ++i) {
                termos << QLatin1Char('(') + PCampoEmpresa + QStringLiteral(" = ") + empresas[i] +
                              QStringLiteral(" and ") + PCampoRevenda + QStringLiteral(" = ") + revendas[i] +
                              QLatin1Char(')');
            }
            return termos.join(QStringLiteral(" or "));
        }
        // Branches are ignored here, though they were still checked above, and repeated companies
        // stay in the list: "1.1,1.2" gives "in (1,1)".
        case 1:
            return PCampoEmpresa + QStringLiteral(" in (") + empresas.join(QLatin1Char(',')) +
                   QLatin1Char(')');
        case 2: {
            auto abreGrupo = [&](int i) {
                return PCampoEmpresa + QStringLiteral(" = ") + empresas[i] + QStringLiteral(" and ") +
                       PCampoRevenda + QStringLiteral(" in (") + revendas[i];
            };
            QString texto = QStringLiteral("((") + abreGrupo(0);
            for (int i = 1; i < empresas.size(); ++i) {
                // NumeroSQL keeps surrounding blanks, hence the Trim: "1.1, 1.2" must count as one
                // company. The pairs 1.1, 1.2 and 2.1 give "((E = 1 and R in (1,2)) or (E = 2 and
                // R in (1)))". Breaking at each multiple of the block size keeps a list from
                // exceeding 900 values.
                if (Trim(empresas[i]) != Trim(empresas[i - 1]) || i % kBlocoEmpresaRevenda == 0) {
                    texto += QStringLiteral(")) or (") + abreGrupo(i);
                } else {
                    texto += QLatin1Char(',') + revendas[i];
                }
            }
            return texto + QStringLiteral(")))");
        }
        default:
            return QString();
    }
}
