/*
 * Judges whether a customer, or the customer's whole group, is within the credit limit, and
 * reports the amounts on term and overdue. VerificaCreditoClienteB reads the branch's parameters
 * first, because they choose the title types, the customer or group scope and the monthly or open
 * window. The scope and types are fixed in one TTitulosCliente, whose Soma runs the sums over the
 * titles. Title and payment amounts from contacts of origin V are kept out of the totals and
 * return to the overdue one for a single outcome.
 */
#include "modules/general/commerce/uGeralCredito.h"

#include <QStringList>

#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "modules/general/commerce/uGeralNaoFaturados.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// Titles whose invoice comes from a contact of origin V; FT is the title's alias.
const QString kOrigemV = QStringLiteral(
    " and exists (select 1 from FAT_MOVIMENTO_CAPA FMC, CAC_CONTATO CCO where FMC.EMPRESA = FT.EMPRESA and "
    "FMC.REVENDA = FT.REVENDA and FMC.OPERACAO = FT.OPERACAO and FMC.CLIENTE = FT.CLIENTE and CCO.EMPRESA = "
    "FMC.EMPRESA and CCO.REVENDA = FMC.REVENDA and CCO.CONTATO = FMC.CONTATO and CCO.CLIENTE = FT.CLIENTE "
    "and "
    "CCO.ORIGEM = 'V')");

// A sum over the customer's (or group's) receivables of every company and branch, and the part of
// it that comes from contacts of origin V.
struct TSoma {
    double Total = 0;
    double OrigemV = 0;
    // With a Total of 100 of which 30 has origin V, this gives 70.
    double Liquido() const { return Total - OrigemV; }
};

// Holds the part of the filter that stays the same during one credit check, so the sums differ
// only in column, joined table and extra condition.
class TTitulosCliente {
public:
    TTitulosCliente(const QString& clientes, const QString& tipos, TValoresSQL valores)
        : clientes_(clientes), tipos_(tipos), valores_(std::move(valores)) {}

    // coluna over FT (joined to tabela X by the title keys when given), with the extra condition.
    TSoma Soma(const QString& coluna, const QString& tabela, const QString& condicao,
               const TValoresSQL& extra) {
        // The coalesce turns the null that SQL gives for a sum over no rows into 0.
        QString sql = QStringLiteral("select coalesce(sum(%1), 0) from FIN_TITULO FT").arg(coluna);
        if (!tabela.isEmpty()) {
            sql += QStringLiteral(", %1 X").arg(tabela);
        }
        sql += QStringLiteral(
                   " where FT.EMPRESA > 0 and FT.REVENDA > 0 and FT.TITULO > 0 and FT.PAGAR_RECEBER = 'R' "
                   "and FT.TIPO not in ('BC', 'CX') and FT.CLIENTE ") +
               clientes_;
        if (!tipos_.isEmpty()) {
            sql += QStringLiteral(" and FT.TIPO") + tipos_;
        }
        // The full title key is needed here: matching on fewer columns would pair a title with
        // rows of another one and inflate the sum. A title with three payments yields three rows,
        // so with a joined table the column should come from X.
        if (!tabela.isEmpty()) {
            sql += QStringLiteral(
                " and X.EMPRESA = FT.EMPRESA and X.REVENDA = FT.REVENDA and X.TITULO = FT.TITULO and "
                "X.DUPLICATA = FT.DUPLICATA and X.CLIENTE = FT.CLIENTE and X.TIPO = FT.TIPO");
        }
        // The condition must start with " and", as it is glued to an open where clause; kOrigemV
        // is added after it in the same way.
        sql += condicao;
        // Works on a copy, so the extra parameters of one sum don't pile up in the next.
        TValoresSQL valores = valores_;
        for (int i = 0; i < extra.Params.Count(); ++i) {
            valores.Params.CreateParam(extra.Params[i].DataType, extra.Params[i].Name)
                .Assign(extra.Params[i]);
        }
        return {PrimeiroValorSQL(sql, valores.Params).toDouble(),
                PrimeiroValorSQL(sql + kOrigemV, valores.Params).toDouble()};
    }

private:
    // SQL text placed right after FT.CLIENTE, so it carries its own operator: "= :CLIENTE" or "in
    // (...)".
    QString clientes_;
    QString tipos_;
    // Values for the parameters named in clientes_.
    TValoresSQL valores_;
};

// Reads the first four parameter columns by position, in the order of kCodigos. With S in the
// first and third it gives " IN ('CF', 'CP', 'CT', 'CR')". With no S it gives an empty text, and
// Soma then leaves out this type filter altogether.
QString TiposContados(const QVariantList& parametros) {
    static const char* const kCodigos[] = {"CT", "CH", "CR", "AD"};
    QStringList escolhidos;
    for (int i = 0; i < 4; ++i) {
        if (!parametros.isEmpty() && parametros.at(i).toString() == QLatin1String("S")) {
            escolhidos.append(QStringLiteral("'%1'").arg(QLatin1String(kCodigos[i])));
        }
    }
    if (escolhidos.isEmpty()) {
        return {};
    }
    return QStringLiteral(" IN ('CF', 'CP', ") + escolhidos.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The names must match :INICIO and :FIM in the conditions; between includes both ends.
TValoresSQL Janela(TDateTime inicio, TDateTime fim) {
    return TValoresSQL().Data(QStringLiteral("INICIO"), inicio).Data(QStringLiteral("FIM"), fim);
}

}  // namespace

// Returns 0 when nothing objects, 14 when the on-term total passes the limit, or the code from
// CreditoBasico. Both totals are filled in whatever the code returned.
int VerificaCreditoClienteB(int Cliente, int Contato, int Status, double& dPfTotPrazo, double& dPfTotVencido,
                            const QString& pParcelas, bool pConsideraContatoAtual,
                            const TCreditoBasico& CreditoBasico) {
    // The columns are read by position below and in TiposContados, so a change of order here must
    // be made there too.
    const QVariantList parametros = PrimeiraLinhaSQL(
        QStringLiteral(
            "select CONS_LIMITECRED_CARTAO, CONS_LIMITECRED_CHEQUE, CONS_LIMITECRED_CTARECEBER, "
            "CONS_AD_RECEB_COMPRA_PRAZO, UTILIZAR_LIMITE_GRUPO, LIMITE_CREDITO_MENSAL, SOMAR_VENDAS_NAOREALIZADAS "
            "from FIN_PARAMETRO "
            "where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    // A branch without a parameter row has all options off; the empty test must come before at(i).
    const auto opcao = [&parametros](int i) {
        return !parametros.isEmpty() && parametros.at(i).toString() == QLatin1String("S");
    };
    TValoresSQL chave;
    chave.Inteiro(QStringLiteral("CLIENTE"), Cliente);
    const int grupo =
        PrimeiroValorSQL(QStringLiteral("select GRUPO_CLIENTE from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                         chave.Params)
            .toInt();
    // A customer without a group is judged alone even when the branch uses group limits.
    const bool porGrupo = opcao(4) && grupo > 0;
    const auto naoFaturados = [&]() {
        return opcao(6) ? BuscaValoresNaoFaturados(Cliente, porGrupo ? grupo : 0, Contato, pConsideraContatoAtual)
                        : 0.0;
    };
    chave.Inteiro(QStringLiteral("GRUPO"), grupo);
    const QVariantList credito = PrimeiraLinhaSQL(
        porGrupo ? QStringLiteral(
                       "select LIMITE_CREDITO, BLOQUEIO_CREDITO from FAT_GRUPO_CLIENTE where GRUPO_CLIENTE "
                       "= :GRUPO")
                 : QStringLiteral(
                       "select LIMITE_CREDITO, BLOQUEIO_CREDITO from FAT_CLIENTE where CLIENTE = :CLIENTE"),
        chave.Params);
    const double limite = credito.isEmpty() ? 0 : credito.at(0).toDouble();
    const QString bloqueio = credito.isEmpty() ? QString() : credito.at(1).toString();

    TTitulosCliente titulos(
        porGrupo ? QStringLiteral("in (select CLIENTE from FAT_CLIENTE where GRUPO_CLIENTE = :GRUPO)")
                 : QStringLiteral("= :CLIENTE"),
        TiposContados(parametros), chave);
    // Drops the time of day. Otherwise a title due today at midnight would compare as earlier than
    // now and count as overdue.
    const TDateTime hoje = DateOf(Aplicacao->DataProcessamento);
    const TValoresSQL data = TValoresSQL().Data(QStringLiteral("DATA"), hoje);
    const QString valorTitulo = QStringLiteral("FT.VAL_TITULO");
    const QString pagamentos = QStringLiteral("FIN_TITULO_PAGAMENTO");
    double separado = 0;  // what origin V took off the overdue and partly paid sums

    // Adds what is still owed on partly paid titles: with 100 in titles and 30 paid, 70. The
    // origin V share goes to separado instead.
    const auto parcialmentePago = [&](const QString& condicao, const TValoresSQL& valores) {
        const TSoma titulo =
            titulos.Soma(valorTitulo, {}, QStringLiteral(" and FT.STATUS = 'PP'") + condicao, valores);
        const TSoma pago = titulos.Soma(QStringLiteral("X.VAL_PAGAMENTO"), pagamentos,
                                        QStringLiteral(" and FT.STATUS = 'PP'") + condicao, valores);
        separado += titulo.OrigemV - pago.OrigemV;
        const double p = titulo.Liquido();
        const double q = pago.Liquido();
        return p >= q ? p - q : p;
    };

    dPfTotPrazo = 0;
    dPfTotVencido = 0;
    if (opcao(5) && !pParcelas.trimmed().isEmpty()) {
        const QString noMes = QStringLiteral(" and FT.DTA_VENCIMENTO between :INICIO and :FIM");
        for (const QString& parcela : pParcelas.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Only the number of days before "||" is used; with today at 10 March, "30||" leads to
            // 9 April, and the window is taken around that day. An entry without the mark stops
            // the check with an exception.
            const int fim = parcela.indexOf(QStringLiteral("||"));
            if (fim < 0) {
                throw EConvertError(QStringLiteral("Parcela inválida: %1").arg(parcela));
            }
            const TDateTime dia = hoje + StrToInt(parcela.left(fim).trimmed());
            const TValoresSQL mes = Janela(PrimeiroDiaTdt(dia), UltimoDiaTdt(dia));
            dPfTotPrazo = titulos.Soma(valorTitulo, {}, QStringLiteral(" and FT.STATUS = 'EM'") + noMes, mes)
                              .Liquido() -
                          titulos
                              .Soma(QStringLiteral("X.VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO"),
                                    QStringLiteral(" and FT.STATUS = 'EM'") + noMes, mes)
                              .Total +
                          naoFaturados();
            dPfTotPrazo += parcialmentePago(noMes, mes);
            const TSoma vencido = titulos.Soma(
                valorTitulo, {},
                QStringLiteral(" and FT.STATUS in ('EM', 'CD') and FT.DTA_VENCIMENTO between :INICIO and "
                               ":FIM"),
                Janela(PrimeiroDiaTdt(dia), hoje));
            dPfTotVencido = vencido.Liquido();
            separado += vencido.OrigemV;
            // Each installment replaces the total of the one before, so stopping here keeps the
            // first window that passes the limit from being overwritten by a later one.
            if (dPfTotPrazo > limite) {
                break;
            }
        }
    } else {
        // Also taken when the monthly option is on but no installments were given. A title due
        // today counts here and not as overdue, since the overdue sum asks for a date before
        // :DATA.
        dPfTotPrazo = titulos
                          .Soma(valorTitulo, {},
                                QStringLiteral(" and FT.STATUS = 'EM' and FT.DTA_VENCIMENTO >= :DATA"), data)
                          .Liquido() -
                      titulos
                          .Soma(QStringLiteral("X.VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO"),
                                QStringLiteral(" and FT.STATUS = 'EM'"), data)
                          .Total +
                      naoFaturados();
    }
    dPfTotPrazo += parcialmentePago({}, data);
    const TSoma vencido =
        titulos.Soma(valorTitulo, {},
                     QStringLiteral(" and FT.STATUS in ('EM', 'CD') and FT.DTA_VENCIMENTO < :DATA"), data);
    dPfTotVencido = vencido.Liquido();
    separado += vencido.OrigemV;

    // A total equal to the limit passes: with a limit of 1000, 1000 gives 0 and 1000.01 gives 14.
    // Only "0" in BLOQUEIO_CREDITO lifts the limit. Without a credit row the limit is 0 and the
    // block text empty, so any positive total gives 14.
    int resultado = bloqueio != QLatin1String("0") && dPfTotPrazo > limite ? 14 : 0;
    // The basic check is skipped once the limit has failed, unless Status is 4. With Status 4, a
    // basic 4 replaces even a 14, while a basic 7 leaves the 14 standing; a 7 is returned only
    // when the result was still 0.
    if (resultado != 14 || Status == 4) {
        const int basico = CreditoBasico(DateTimeToStr(Aplicacao->DataProcessamento), Aplicacao->BancoDados);
        if ((Status == 4 && basico == 4) || (resultado == 0 && basico > 0)) {
            resultado = basico;
        }
    }
    // For this outcome the overdue total includes origin V again: 200 overdue with 50 set apart is
    // reported as 250. The limit was already judged, so the result doesn't change.
    if (resultado == 4 && Status == 4) {
        dPfTotVencido += separado;
    }
    return resultado;
}
