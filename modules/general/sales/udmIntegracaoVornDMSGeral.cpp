/*
 * Checks whether a customer may buy on credit and returns a number for the reason found, or 0 for
 * none. VerificaCreditoClienteA collects its values in one parameter set, reads the branch
 * options, then goes through block state, credit limit, overdue titles and time since the last
 * movement. These steps overwrite one result variable, so a later finding replaces an earlier one
 * and their order sets the priority. The open amounts come from SomaDeTitulos, which builds one
 * sum for titles, payments or returns. The queries run one after another on sdsAux.
 */
#include "modules/general/sales/udmIntegracaoVornDMSGeral.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/utils/QORUtils.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

// ClassificaCliente hands this pointer to TModuloDaChamada when it needs the credit check.
TdmIntegracaoVornDMSGeral* dmIntegracaoVornDMSGeral = nullptr;

namespace {

// Parameters are written into the text on SQL Server only for statements with a sub-select; the
// others keep them bound and their text as it is.
TVariantePar VarianteIntegracaoGeral() {
    TVariantePar variante;
    variante.PreTraducao = TPreTraducao::Nenhuma;
    variante.Inlining = TInlining::SelectAninhado;
    return variante;
}

// Without a flag the sums take the types outside these seven. Types CT, CH and CR therefore count
// just when their option is on.
const QString kListaVazia = QStringLiteral("NOT IN ('CR', 'CT', 'CH','AD','BC','CX','CP')");

// "IN ( 'CT', 'CH')" of the flagged codes, or the exclusion list when none is flagged.
QString ListaTipos(const QStringList& codigos) {
    // An empty "IN ()" is not valid SQL, so the case without codes needs a text of its own.
    if (codigos.isEmpty()) {
        return kListaVazia;
    }
    QStringList citados;
    for (const QString& codigo : codigos) {
        citados.append(QLatin1Char('\'') + codigo + QLatin1Char('\''));
    }
    return QStringLiteral("IN ( ") + citados.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Titles whose invoice comes from a contact of origin V stay out; FT is the title's alias.
const QString kSemOrigemV = QStringLiteral(
    " and not exists (select 1 from FAT_MOVIMENTO_CAPA FMC, CAC_CONTATO CCO where FMC.EMPRESA = FT.EMPRESA "
    "and "
    "FMC.REVENDA = FT.REVENDA and FMC.OPERACAO = FT.OPERACAO and CCO.EMPRESA = FMC.EMPRESA and CCO.REVENDA = "
    "FMC.REVENDA and CCO.CONTATO = FMC.CONTATO and CCO.ORIGEM = 'V')");

// The rows of one table joined to their title FT (payments and returns); the title itself when
// tabela is empty.
QString SomaDeTitulos(const QString& coluna, const QString& tabela, const QString& clientes,
                      const QString& filtro) {
    // The coalesce turns a sum over no rows into 0, so the results can be added and subtracted
    // directly.
    QString sql = QStringLiteral("select coalesce(sum(%1), 0) from FIN_TITULO FT").arg(coluna);
    if (!tabela.isEmpty()) {
        sql += QStringLiteral(", %1 X").arg(tabela);
    }
    // clientes is placed straight after the column and has to bring its own operator, "= :CLIENTE"
    // or "in (...)". In the same way filtro has to start with " and".
    sql +=
        QStringLiteral(" where FT.EMPRESA = :EMPRESA and FT.REVENDA = :REVENDA and FT.CLIENTE ") + clientes;
    if (!tabela.isEmpty()) {
        // The full title key is compared, so a payment or return is matched to its own title and
        // not to another instalment of the same number.
        sql += QStringLiteral(
            " and X.EMPRESA = FT.EMPRESA and X.REVENDA = FT.REVENDA and X.TITULO = FT.TITULO and "
            "X.DUPLICATA = FT.DUPLICATA and X.CLIENTE = FT.CLIENTE and X.TIPO = FT.TIPO");
    }
    // The exclusion is added to every sum, so titles, payments and returns cover the same set of
    // invoices.
    return sql + filtro + kSemOrigemV;
}

}  // namespace

TdmIntegracaoVornDMSGeral::TdmIntegracaoVornDMSGeral() : TdmIntegracaoVornDMS(VarianteIntegracaoGeral()) {
    const TPar aux = Par(QStringLiteral("Aux"));
    sdsAux = aux.sds;
    dspAux = aux.dsp;
}

QList<QVariantList> TdmIntegracaoVornDMSGeral::Consulta(const QString& sql, const TParams& params) {
    // The class name is required: this shorter overload hides the one of the base class, and the
    // call would not compile without it.
    return TdmIntegracaoVornDMS::Consulta(*sdsAux, sql, params);
}

// Results are 1 to 4, 8, 9 and 10 to 13, with 0 for no objection. Callers that just need yes or
// no, such as ClassificaCliente, test for greater than 0.
int TdmIntegracaoVornDMSGeral::VerificaCreditoClienteA(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                       int Contato, int Contador, int Nro_OS, int Cliente,
                                                       int Status, const QString& Tipo_Servico_OS,
                                                       const QString& DataProcessamento,
                                                       const QString& BancoDados, const QString& pParcelas) {
    // The call's database kind and branch are stored in the module before the dataset is prepared.
    sPbBanco = BancoDados;
    iPbRevenda = Revenda;
    PreparaDataSet(*sdsAux, Conexao);
    const TDateTime processamento = StrToDateTime(DataProcessamento);
    // One set of values serves all statements, each of which names the ones it needs. GRUPO,
    // INICIO and FIM are added further down, once they are known.
    TValoresSQL chave;
    chave.Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("CONTATO"), Contato)
        .Inteiro(QStringLiteral("CONTADOR"), Contador)
        .Inteiro(QStringLiteral("NRO_OS"), Nro_OS)
        .Inteiro(QStringLiteral("CLIENTE"), Cliente)
        .Texto(QStringLiteral("TIPO_SERVICO_OS"), Tipo_Servico_OS)
        .Data(QStringLiteral("DATA"), processamento);
    // chave is captured by reference, so values added later also reach the queries that run after
    // that.
    const auto primeira = [this, &chave](const QString& sql) {
        const QList<QVariantList> linhas = Consulta(sql, chave.Params);
        return linhas.isEmpty() ? QVariantList() : linhas.first();
    };
    // No row and a null both give 0, so the amounts below need no separate test.
    const auto valor = [&primeira](const QString& sql) {
        const QVariantList linha = primeira(sql);
        return linha.isEmpty() ? 0.0 : linha.at(0).toDouble();
    };

    const QVariantList departamento =
        primeira(QStringLiteral("select GD.IDENTIFICACAO from GER_DEPARTAMENTO GD, OFI_ATENDIMENTO OA where "
                                "OA.EMPRESA = :EMPRESA and "
                                "OA.REVENDA = :REVENDA and OA.CONTATO = :CONTATO and GD.EMPRESA = OA.EMPRESA "
                                "and GD.REVENDA = OA.REVENDA "
                                "and GD.DEPARTAMENTO = OA.DEPARTAMENTO"));
    // Without a matching contact this is false. The blocking days then follow column 6 instead of
    // 7, and the check of the last movement at the end is skipped.
    const bool oficina = !departamento.isEmpty() && departamento.at(0).toString() == QLatin1String("O");

    if (Status == 3) {
        // The approvals are sorted downwards and just the first row counts, so a newer refusal
        // outweighs an older S. With an order number the contact is found through the service
        // order, otherwise Contato is used directly.
        const QVariantList aprovacao = primeira(
            Nro_OS >= 1
                ? QStringLiteral("select GA.APROVADO from GER_APROVACAO GA, OFI_ORDEM_SERVICO OS where "
                                 "OS.EMPRESA = :EMPRESA and OS.REVENDA = :REVENDA and OS.NRO_OS = :NRO_OS "
                                 "and GA.EMPRESA = OS.EMPRESA and GA.REVENDA = OS.REVENDA and GA.CONTATO = "
                                 "OS.CONTATO order by GA.APROVACAO desc")
                : QStringLiteral("select APROVADO from GER_APROVACAO where EMPRESA = :EMPRESA and REVENDA = "
                                 ":REVENDA and CONTATO = :CONTATO order by APROVACAO desc"));
        // An approval ends the check here, before limits, overdue titles and the last movement are
        // looked at.
        if (!aprovacao.isEmpty() && aprovacao.at(0).toString() == QLatin1String("S")) {
            return 0;
        }
    }

    // The columns are read by position further down, from 0 for the group limit to 7 for the
    // workshop blocking option. A new column belongs at the end.
    const QVariantList parametros = primeira(QStringLiteral(
        "select UTILIZAR_LIMITE_GRUPO, LIMITE_CREDITO_MENSAL, CONS_LIMITECRED_CARTAO, "
        "CONS_LIMITECRED_CHEQUE, "
        "CONS_LIMITECRED_CTARECEBER, DIAS_BLOQUEIO_CREDITO, DIAS_BLOQUEIO_CREDITO_BALCAO, "
        "DIAS_BLOQUEIO_CREDITO_OFICINA from FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
    // A missing parameter row makes every option count as off.
    const auto opcao = [&parametros](int i) {
        return !parametros.isEmpty() && parametros.at(i).toString() == QLatin1String("S");
    };
    const int grupo =
        int(valor(QStringLiteral("select GRUPO_CLIENTE from FAT_CLIENTE where CLIENTE = :CLIENTE")));
    // The group counts when the option is on and the customer has a group number above 0. Limit,
    // block state and open titles then all refer to the group, so the limit is compared with the
    // debts of all its members.
    const bool porGrupo = opcao(0) && grupo > 0;
    chave.Inteiro(QStringLiteral("GRUPO"), grupo);
    const QString clientes =
        porGrupo ? QStringLiteral("in (select CLIENTE from FAT_CLIENTE where GRUPO_CLIENTE = :GRUPO)")
                 : QStringLiteral("= :CLIENTE");
    // List A is for the credit limit, list B for cheque returns and overdue titles. CT goes into A
    // alone: with just the card option on, A is IN ( 'CT') while B falls back to the exclusion
    // list.
    QStringList codigosA;
    QStringList codigosB;
    if (opcao(2)) {
        codigosA.append(QStringLiteral("CT"));
    }
    if (opcao(3)) {
        codigosA.append(QStringLiteral("CH"));
        codigosB.append(QStringLiteral("CH"));
    }
    if (opcao(4)) {
        codigosA.append(QStringLiteral("CR"));
        codigosB.append(QStringLiteral("CR"));
    }
    const QString listaA = ListaTipos(codigosA);
    const QString listaB = ListaTipos(codigosB);

    // Both variants return the same three columns in the same order, so the code after this needs
    // no distinction between group and customer.
    const QVariantList credito = primeira(
        porGrupo ? QStringLiteral(
                       "select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from FAT_GRUPO_CLIENTE "
                       "where GRUPO_CLIENTE = :GRUPO")
                 : QStringLiteral(
                       "select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from FAT_CLIENTE where "
                       "CLIENTE = :CLIENTE"));
    const QString situacao = credito.isEmpty() ? QString() : credito.at(0).toString();
    const QString bloqueio = credito.isEmpty() ? QString() : credito.at(1).toString();
    // Without a record the limit is 0, and any positive exposure exceeds it.
    const double limite = credito.isEmpty() ? 0 : credito.at(2).toDouble();

    int resultado = 0;
    // An empty block state or "0" skips the limit and the overdue titles altogether. Only the
    // check of the last movement can still set a result then.
    if (!bloqueio.isEmpty() && bloqueio != QLatin1String("0")) {
        // The position in the text gives the code: "2" becomes 10, "3" becomes 11 and "5" becomes
        // 13. Other values leave the result at 0.
        const int indice = QStringLiteral("2345").indexOf(bloqueio.at(0));
        if (indice >= 0) {
            resultado = 10 + indice;
        }
        // True when the contact or the service order has at least one payment form of type P, F or
        // N. Either half of the union is enough.
        const bool aPrazo =
            !primeira(QStringLiteral(
                          "select 1 from OFI_FORMA_PAGAMENTO FP, FAT_CONDICAO_PAGAMENTO CP where "
                          "FP.EMPRESA = :EMPRESA and FP.REVENDA = :REVENDA and FP.CONTATO = :CONTATO and "
                          "FP.CONTADOR = :CONTADOR and CP.EMPRESA = FP.EMPRESA and CP.CONDICAO = "
                          "FP.CONDICAO and CP.TIPO_PAGTO in ('P', 'F', 'N') union all select 1 from "
                          "OFI_FORMA_PAGAMENTO_OS FP, FAT_CONDICAO_PAGAMENTO CP where FP.EMPRESA = "
                          ":EMPRESA and FP.REVENDA = :REVENDA and FP.NRO_OS = :NRO_OS and "
                          "FP.TIPO_SERVICO_OS = :TIPO_SERVICO_OS and CP.EMPRESA = FP.EMPRESA and "
                          "CP.CONDICAO = FP.CONDICAO and CP.TIPO_PAGTO in ('P', 'F', 'N')"))
                 .isEmpty();
        // These codes replace a 10 to 13 set above, but just when such a payment form is present.
        if (situacao == QLatin1String("0") && aPrazo) {
            resultado = 1;
        } else if (situacao == QLatin1String("1") && aPrazo && bloqueio != QLatin1String("1")) {
            resultado = 2;
        }
        if (aPrazo) {
            const QString tiposA = QStringLiteral(" and FT.STATUS <> 'CA' and FT.TIPO ") + listaA;
            const QString devolucoesA = QStringLiteral(" and X.TIPO ") + listaA;
            const QString devolucoesB = QStringLiteral(" and X.TIPO ") + listaB;
            // With the monthly option and instalments given, each instalment is checked within its
            // own period. In all other cases the whole open balance is checked once.
            if (opcao(1) && !pParcelas.trimmed().isEmpty()) {
                const QString janela = QStringLiteral(" and FT.DTA_VENCIMENTO between :INICIO and :FIM");
                // Each line has the form days||value, and blank lines between them are skipped.
                // "30||500" means 500 due 30 days after the processing date.
                for (const QString& parcela : pParcelas.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    const QStringList partes = parcela.trimmed().split(QStringLiteral("||"));
                    // A line without the separator raises, so the caller gets an exception and no
                    // credit result.
                    if (partes.size() < 2) {
                        throw EConvertError(QStringLiteral("Parcela inválida: %1").arg(parcela));
                    }
                    const TDateTime dia = DateOf(processamento) + StrToInt(partes.at(0));
                    // The window is set anew for each instalment, because the four sums below read
                    // INICIO and FIM from the shared values.
                    chave.Data(QStringLiteral("INICIO"), PrimeiroDiaTdt(dia))
                        .Data(QStringLiteral("FIM"), UltimoDiaTdt(dia));
                    // Titles less payments and returns, plus cheque returns and the instalment
                    // itself. With 2000, 800, 100, 50 and 500 this is 2000 - 900 + 50 + 500 =
                    // 1650, which exceeds a limit of 1600.
                    const double exposicao =
                        valor(SomaDeTitulos(QStringLiteral("FT.VAL_TITULO"), {}, clientes, tiposA + janela)) -
                        (valor(SomaDeTitulos(
                             QStringLiteral("X.VAL_PAGAMENTO"), QStringLiteral("FIN_TITULO_PAGAMENTO"),
                             clientes,
                             QStringLiteral(" and X.TIPO in ('CH', 'CR') and X.TIPO ") + listaA + janela)) +
                         valor(SomaDeTitulos(QStringLiteral("X.VAL_DEVOLUCAO"),
                                             QStringLiteral("FIN_DEVOLUCAO"), clientes,
                                             devolucoesA + janela))) +
                        valor(SomaDeTitulos(QStringLiteral("X.VAL_DEVOLUCAO"),
                                            QStringLiteral("FIN_DEVOLUCAO_CHEQUE"), clientes,
                                            devolucoesB + janela)) +
                        StrToFloat(partes.at(1).trimmed());
                    // An exposure equal to the limit still passes. The first instalment above it
                    // decides, and the rest are not queried.
                    if (exposicao > limite) {
                        resultado = 3;
                        break;
                    }
                }
            } else {
                // The sale being checked has to count too, so the payment forms of the contact
                // (ORIGEM P) and of the service order (ORIGEM G) are added to the open balance.
                const double pedido =
                    valor(QStringLiteral(
                        "select coalesce(sum(VALOR), 0) from OFI_FORMA_PAGAMENTO where EMPRESA = "
                        ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and CONTADOR = "
                        ":CONTADOR and ORIGEM = 'P'")) +
                    valor(QStringLiteral(
                        "select coalesce(sum(VALOR), 0) from OFI_FORMA_PAGAMENTO_OS where EMPRESA = "
                        ":EMPRESA and REVENDA = :REVENDA and NRO_OS = :NRO_OS and TIPO_SERVICO_OS = "
                        ":TIPO_SERVICO_OS and ORIGEM = 'G'"));
                const double exposicao =
                    valor(SomaDeTitulos(QStringLiteral("FT.VAL_TITULO"), {}, clientes, tiposA)) -
                    (valor(SomaDeTitulos(QStringLiteral("X.VAL_PAGAMENTO"),
                                         QStringLiteral("FIN_TITULO_PAGAMENTO"), clientes, devolucoesA)) +
                     valor(SomaDeTitulos(QStringLiteral("X.VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO"),
                                         clientes, devolucoesA))) +
                    valor(SomaDeTitulos(QStringLiteral("X.VAL_DEVOLUCAO"),
                                        QStringLiteral("FIN_DEVOLUCAO_CHEQUE"), clientes, devolucoesB)) +
                    pedido;
                if (exposicao > limite) {
                    resultado = 3;
                }
            }
        }
        // Status 1 and 4 look at overdue titles regardless of the payment form, status 2 and 3
        // just when aPrazo is true.
        if (Status == 1 || Status == 4 || ((Status == 2 || Status == 3) && aPrazo)) {
            // -1 means no blocking by days. A value of 0 is a real setting, so it cannot serve as
            // the mark for "off".
            int diasBloqueio = -1;
            if (!parametros.isEmpty() && !parametros.at(5).isNull() && opcao(oficina ? 7 : 6)) {
                diasBloqueio = parametros.at(5).toInt();
            }
            // The due date is compared with the processing moment including its time, and the list
            // B types decide which titles count.
            const QList<QVariantList> vencidos = Consulta(
                QStringLiteral("select FT.DTA_VENCIMENTO from FIN_TITULO FT where FT.EMPRESA = :EMPRESA and "
                               "FT.REVENDA = :REVENDA and FT.CLIENTE ") +
                    clientes + QStringLiteral(" and FT.STATUS in ('EM', 'PP', 'CD') and FT.TIPO ") + listaB +
                    QStringLiteral(" and FT.DTA_VENCIMENTO < :DATA"),
                chave.Params);
            if (!vencidos.isEmpty() && diasBloqueio >= 0) {
                double maior = 0;
                for (const QVariantList& vencido : vencidos) {
                    // Only whole days count: 10.5 days late gives 10. The longest delay of all
                    // titles is kept.
                    maior = std::max(maior, std::floor(processamento - vencido.at(0).toDouble()));
                }
                // Reaching the limit is enough, so with a setting of 10 a title 10 days late gives
                // code 4.
                if (maior >= diasBloqueio) {
                    resultado = 4;
                }
            }
            // A title with status CD gives 8 whether or not it is due yet. It replaces an exceeded
            // limit, but not code 4.
            if (resultado != 4 &&
                !primeira(QStringLiteral(
                              "select 1 from FIN_TITULO FT where FT.EMPRESA = :EMPRESA and FT.REVENDA = "
                              ":REVENDA and FT.CLIENTE ") +
                          clientes + QStringLiteral(" and FT.STATUS = 'CD' and FT.TIPO ") + listaB)
                     .isEmpty()) {
                resultado = 8;
            }
        }
    }

    // This part stands outside the block state test, so it also applies to customers whose credit
    // is not blocked.
    const QVariantList oficinaParam = primeira(QStringLiteral(
        "select BLOQUEAR_CLIENTE_SEM_CREDITO, BLOQUEAR_SEM_ORCAMENTO, BLOQUEAR_PF_SEM_PASSAGEM, "
        "BLOQUEAR_PJ_SEM_PASSAGEM from OFI_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
    // Either of the first two options is enough to switch the check on, provided the contact
    // belongs to a department marked O.
    if (!oficinaParam.isEmpty() && oficina &&
        (oficinaParam.at(0).toString() == QLatin1String("S") ||
         oficinaParam.at(1).toString() == QLatin1String("S"))) {
        const QVariantList cliente = primeira(
            QStringLiteral("select DTA_ULTIMO_MOVIMENTO, FISJUR from FAT_CLIENTE where CLIENTE = :CLIENTE"));
        if (!cliente.isEmpty()) {
            const QString fisjur = cliente.at(1).toString();
            // FISJUR F takes the limit from the third column and J from the fourth. Any other
            // value gives 0, which turns the check off.
            const int dias = fisjur == QLatin1String("F")   ? oficinaParam.at(2).toInt()
                             : fisjur == QLatin1String("J") ? oficinaParam.at(3).toInt()
                                                            : 0;
            // Never visited counts as longer than any limit.
            if (dias > 0 &&
                (cliente.at(0).isNull() || std::floor(processamento - cliente.at(0).toDouble()) > dias)) {
                // Here the limit itself is still allowed: with 90 days, day 90 passes and day 91
                // gives 9. As the last step, it replaces every earlier code.
                resultado = 9;
            }
        }
    }
    return resultado;
}
