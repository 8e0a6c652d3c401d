/*
 * Runs two separate checks for billing a sale, with no state shared between them. The first goes
 * through database lookups from the buyer to the payment conditions to the approval state, and
 * stops at the first answer that makes an approval needless. The second reads the open titles
 * sorted by due date, folds neighbouring rows of one month into a sum and writes one row a month
 * into an in-memory table, which leaves as a data packet. Both rest on SQL with named parameters,
 * so the text of a statement and its parameter set have to change together.
 */
#include "modules/general/commerce/uGeralFaturamento.h"

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/utils/QORUtilsTexto.h"
#include "modules/general/commerce/uGeralAprovacaoPrazos.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/Field.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Exceptions.h"

namespace {

// The customer the sale was made to: of the counter sale, or of the workshop contact.
int ClienteDaVenda(const TValoresSQL& chave, int Nro_os) {
    // An order number of 0 or below means a counter sale, whose ATENDE_BALCAO column holds the
    // contact number. A result that does not convert to a number becomes customer 0.
    return PrimeiroValorSQL(
               Nro_os <= 0 ? QStringLiteral("select CLIENTE_ATENDIMENTO from PEC_PECA_BALCAO where EMPRESA = "
                                            ":EMPRESA and REVENDA = :REVENDA and ATENDE_BALCAO = :CONTATO")
                           : QStringLiteral("select CLIENTE from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = "
                                            ":REVENDA and CONTATO = :CONTATO"),
               chave.Params)
        .toInt();
}

// Takes chave by value, so the order parameters added below stay out of the caller's set. Payment
// lines whose condition is missing do not count, because the test on FCP.TIPO_PAGTO drops them
// after the outer join.
bool TemCondicaoDeAprovacao(TValoresSQL chave, int Nro_os, const QString& Tipo_Servico_os) {
    if (Nro_os <= 0) {
        return PrimeiroValorSQL(QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO FP left outer join "
                                               "FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = FP.EMPRESA and "
                                               "FCP.CONDICAO = FP.CONDICAO where FP.EMPRESA = :EMPRESA and "
                                               "FP.REVENDA = :REVENDA and FP.CONTATO = :CONTATO and FCP.TIPO_PAGTO "
                                               "= 'A'"),
                                chave.Params)
                   .toInt() > 0;
    }
    // The workshop statement finds payments by order number and service type instead of by
    // contact, so it needs these two parameters besides the branch.
    chave.Inteiro(QStringLiteral("NRO_OS"), Nro_os).Texto(QStringLiteral("TIPO"), Tipo_Servico_os);
    return PrimeiroValorSQL(QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO_OS FP left outer join "
                                           "FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = FP.EMPRESA and "
                                           "FCP.CONDICAO = FP.CONDICAO where FP.EMPRESA = :EMPRESA and FP.REVENDA "
                                           "= :REVENDA and FP.NRO_OS = :NRO_OS and FP.TIPO_SERVICO_OS = :TIPO and "
                                           "FCP.TIPO_PAGTO = 'A'"),
                            chave.Params)
               .toInt() > 0;
}

// Open receivables of type CR of the customers, less their payments, latest due date first;
// titles of invoices of vehicle-sale contacts are left out.
QList<QVariantList> TitulosAbertos(const QString& clientes, const TValoresSQL& valores) {
    // The clientes text completes the comparison after FT.CLIENTE, so it must be an operator with
    // its operand, and its placeholders must have values in valores. A title of 1000 with payments
    // of 300 and 200 comes out as 500; one without payments keeps its full value through the
    // coalesce. The caller's grouping by month depends on the descending order.
    return LinhasSQL(
        QStringLiteral(
            "select FT.DTA_VENCIMENTO, FT.VAL_TITULO - coalesce((select sum(FP.VAL_PAGAMENTO) from "
            "FIN_TITULO_PAGAMENTO FP where FP.EMPRESA = FT.EMPRESA and FP.REVENDA = FT.REVENDA and FP.TITULO = "
            "FT.TITULO and FP.DUPLICATA = FT.DUPLICATA and FP.TIPO = FT.TIPO and FP.CLIENTE = FT.CLIENTE), 0) "
            "VALOR from FIN_TITULO FT where FT.EMPRESA > 0 and FT.REVENDA > 0 and FT.TITULO > 0 and "
            "FT.PAGAR_RECEBER = 'R' and FT.TIPO = 'CR' and FT.STATUS in ('EM', 'PP') and FT.CLIENTE ") +
            clientes +
            QStringLiteral(
                " and not exists (select 1 from FAT_MOVIMENTO_CAPA FMC, CAC_CONTATO CCO where FMC.EMPRESA = "
                "FT.EMPRESA and FMC.REVENDA = FT.REVENDA and FMC.OPERACAO = FT.OPERACAO and FMC.CLIENTE = "
                "FT.CLIENTE and CCO.EMPRESA = FMC.EMPRESA and CCO.REVENDA = FMC.REVENDA and CCO.CONTATO = "
                "FMC.CONTATO and CCO.CLIENTE = FT.CLIENTE and CCO.ORIGEM = 'V') order by FT.DTA_VENCIMENTO desc"),
        valores.Params);
}

// The text made here is both the MES column and the key that groups titles, so it must tell the
// same month of two years apart and fit the column's 10 characters.
QString MesAno(const QVariant& vencimento) {
    return AmPMesAno(QString::number(DmaPAmd(DateToStr(VariantAsDateTime(vencimento)))));
}

}  // namespace

int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                             const QString& Tipo_Servico_os) {
    TValoresSQL chave;
    chave.Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("CONTATO"), Contato);
    // Billing the buyer himself ends the check before the payment conditions are queried. For
    // another customer, an approval matters when at least one payment uses a condition of type
    // 'A'.
    if (ClienteFat == ClienteDaVenda(chave, Nro_os) || !TemCondicaoDeAprovacao(chave, Nro_os, Tipo_Servico_os)) {
        return 0;
    }
    int aprovacao = 0;
    const int estado =
        BuscaSituacaoAprovacao(Empresa, Revenda, Contato, kFuncaoFaturarOutroCliente, aprovacao, -1, 0);
    // The shift by one keeps state 0 apart from the 0 that means no approval: state 0 gives 1 and
    // state 3 gives 4, while -1 or 4 gives 0.
    return estado >= 0 && estado <= 3 ? estado + 1 : 0;
}

// Sums titles in one pass and closes a month when the next one begins. The packet is assigned
// after an error too, so the caller must go by the return value to know whether the months can be
// used.
bool ValorTitulosAbertoMensal(TDataPacket& pDatset, int pCliente, int pGrupo) {
    TClientDataSet tabela;
    tabela.FieldDefs.Add(QStringLiteral("MES"), ftString, 10);
    tabela.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
    tabela.FieldDefs.Add(QStringLiteral("SALDO"), ftFloat);
    tabela.CreateDataSet();
    bool escreveu = false;
    try {
        // One parameter set serves both the limit query and the title query, which is why the
        // customer and the group branches each bind the single name that both of their statements
        // use.
        TValoresSQL valores;
        QString clientes;
        double limite = 0;
        if (pGrupo < 1) {
            clientes = QStringLiteral("= :CLIENTE");
            valores.Inteiro(QStringLiteral("CLIENTE"), pCliente);
            limite = PrimeiroValorSQL(QStringLiteral("select LIMITE_CREDITO from FAT_CLIENTE where CLIENTE = "
                                                     ":CLIENTE"),
                                      valores.Params)
                         .toDouble();
        } else {
            clientes = QStringLiteral("in (select CLIENTE from FAT_CLIENTE where GRUPO_CLIENTE = :GRUPO)");
            valores.Inteiro(QStringLiteral("GRUPO"), pGrupo);
            limite = PrimeiroValorSQL(QStringLiteral("select LIMITE_CREDITO from FAT_GRUPO_CLIENTE where "
                                                     "GRUPO_CLIENTE = :GRUPO"),
                                      valores.Params)
                         .toDouble();
        }
        // Latest month first in the rows; each month goes in ahead of the one before it.
        const auto fechaMes = [&](const QString& mes, double valor) {
            // First followed by Insert puts the new row on top, so titles read as March, February,
            // January end up as January, February, March.
            tabela.First();
            tabela.Insert();
            tabela.FieldByName(QStringLiteral("MES")).SetAsString(mes);
            tabela.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
            // The balance sets the whole limit against this month alone and is not carried over:
            // with a limit of 1000, months of 300 and 200 show 700 and 800.
            tabela.FieldByName(QStringLiteral("SALDO")).SetAsFloat(ArredondaValor(-2, limite - valor));
            tabela.Post();
            escreveu = true;
        };
        QString mes;
        double soma = 0;
        for (const QVariantList& titulo : TitulosAbertos(clientes, valores)) {
            const QString mesTitulo = MesAno(titulo.at(0));
            // An empty mes marks the time before the first title. Rows of 100 and 50 in March
            // followed by 70 in February add up to 150, and the February row then closes March and
            // starts again at 70.
            if (mes.isEmpty() || mesTitulo == mes) {
                mes = mesTitulo;
                soma += titulo.at(1).toDouble();
            } else {
                fechaMes(mes, soma);
                mes = mesTitulo;
                soma = titulo.at(1).toDouble();
            }
        }
        // The last month read meets no later change of month, so it is closed here. Without titles
        // mes is still empty and no row is written.
        if (!mes.isEmpty()) {
            fechaMes(mes, soma);
        }
    } catch (const Exception&) {
        // Months posted before the exception have already set the flag, so it has to be taken
        // back.
        escreveu = false;
    }
    pDatset = tabela.Data();
    return escreveu;
}
