/*
 * Runs single-value queries supplied as text and looks up customers by e-mail, phone or code. Text
 * queries pass through EhConsultaUnica before they reach the database. The contact look-ups share
 * the holder condition in kTitular and try a second contact only when the first yields no name.
 * With several matches, the lowest customer code wins.
 */
#include "modules/general/commerce/uGeralConsultas.h"

#include <QRegularExpression>

#include "modules/general/session/uValoresSQL.h"
#include "platform/sql/SQLLexer.h"

namespace {

// Only one statement that reads: a select, or a with that leads to one.
bool EhConsultaUnica(const QString& pCmd) {
    // The word boundary keeps a longer word that merely starts with SELECT or WITH from matching.
    static const QRegularExpression inicio(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The pattern sees only the start of the text, so the statement count is what turns away a
    // select followed by another command.
    return inicio.match(pCmd).hasMatch() && SplitSQLStatements(pCmd).size() == 1;
}

QString PrimeiroValorDoTexto(const QString& pCmd) {
    if (!EhConsultaUnica(pCmd)) {
        return {};
    }
    const QVariant valor = PrimeiroValorSQL(pCmd);
    const QString texto = valor.toString();
    // Blank text becomes empty, but any other value is returned with its spaces intact.
    return texto.trimmed().isEmpty() ? QString() : texto;
}

// A null TIPO_DEPENDENTE counts as a holder, and CodCli is excluded so that a customer does not
// match their own record.
const QString kTitular = QStringLiteral(
    "select NOME from FAT_CLIENTE where CLIENTE <> :CLIENTE and (TIPO_DEPENDENTE = 'T' or TIPO_DEPENDENTE is "
    "null)");

QString TitularDoTelefone(const QString& colunaDDD, const QString& colunaNumero, const QString& ddd,
                          const QString& numero, int CodCli) {
    // Both parts are required; an area code without a number, or the reverse, finds nothing.
    if (ddd.trimmed().isEmpty() || numero.trimmed().isEmpty()) {
        return {};
    }
    bool dddOk = false;
    bool numeroOk = false;
    // The values are compared as numbers, so "011" searches for 11, while "9999-1234" fails to
    // convert and ends the search.
    const qint64 codigoArea = ddd.trimmed().toLongLong(&dddOk);
    const qint64 telefone = numero.trimmed().toLongLong(&numeroOk);
    if (!dddOk || !numeroOk) {
        return {};
    }
    return PrimeiroValorSQL(kTitular + QStringLiteral(" and %1 = :DDD and %2 = :NUMERO order by CLIENTE")
                                           .arg(colunaDDD, colunaNumero),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("CLIENTE"), CodCli)
                                .Inteiro(QStringLiteral("DDD"), codigoArea)
                                .Inteiro(QStringLiteral("NUMERO"), telefone)
                                .Params)
        .toString();
}

QString TitularDoEmail(const QString& email, int CodCli) {
    if (email.isEmpty()) {
        return {};
    }
    // Each address is compared with both columns, so a home address also matches another
    // customer's work address.
    return PrimeiroValorSQL(
               kTitular + QStringLiteral(" and (E_MAIL_CASA = :EMAIL or E_MAIL_TRABALHO = :EMAIL) "
                                         "order by CLIENTE"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("CLIENTE"), CodCli)
                   .Texto(QStringLiteral("EMAIL"), email)
                   .Params)
        .toString();
}

}  // namespace

QString SelQueryStr(const QString& pCmd) {
    return PrimeiroValorDoTexto(pCmd);
}

int SelQueryInt(const QString& pCmd) {
    const QString valor = PrimeiroValorDoTexto(pCmd);
    // Text that is not a whole number gives 0, not -1, because toInt returns 0 when it fails.
    return valor.isEmpty() ? -1 : valor.trimmed().toInt();
}

QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli) {
    const QString nome = TitularDoEmail(email_casa, CodCli);
    return nome.isEmpty() ? TitularDoEmail(email_trabalho, CodCli) : nome;
}

QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                          const QString& celular, int CodCli) {
    const QString nome =
        TitularDoTelefone(QStringLiteral("DDD_TELEFONE"), QStringLiteral("TELEFONE"), ddd, telefone, CodCli);
    return nome.isEmpty() ? TitularDoTelefone(QStringLiteral("DDD_CELULAR"), QStringLiteral("CELULAR"),
                                              dddcelular, celular, CodCli)
                          : nome;
}

QString BuscaNomeCliente(int Cliente) {
    return PrimeiroValorSQL(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                            TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), Cliente).Params)
        .toString();
}
