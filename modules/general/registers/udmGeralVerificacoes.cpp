// Checks over parts and workshop data: stored sales still waiting at the dealer, the completion of
// a warranty service, the days to return a recon core, and the parts classification of a period.

#include <QApplication>
#include <QRegularExpression>
#include <memory>

#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

namespace {

// Numbers go into the SQL of these checks as plain digits through here, while the one free text,
// the service type, is bound as a parameter.
QString N(qint64 valor) {
    return QString::number(valor);
}

// The condition carries no "and" at either end, so callers add their own. With company 1 and
// branch 2 in the session, Sessao("PA") gives "PA.EMPRESA = 1 and PA.REVENDA = 2".
QString Sessao(const char* apelido) {
    const QString prefixo = QLatin1String(apelido);
    return prefixo + QStringLiteral(".EMPRESA = ") + N(Aplicacao->Empresa) + QStringLiteral(" and ") + prefixo +
           QStringLiteral(".REVENDA = ") + N(Aplicacao->Revenda);
}

// The withdrawals of one table that point back to the stored sale PA.
QString Retiradas(const char* tabela, const char* apelido, const QString& condicao) {
    const QString a = QLatin1String(apelido);
    // A sum over no rows is null, and null would make the whole subtraction in VerificaArmazem
    // null and drop an untouched sale from the result. The coalesce turns it into 0.
    return QStringLiteral("coalesce((select sum(") + a + QStringLiteral(".QUANTIDADE) from ") + QLatin1String(tabela) +
           QLatin1Char(' ') + a + QStringLiteral(" where ") + condicao + QStringLiteral(" and ") + a +
           QStringLiteral(".ITEM_ESTOQUE = PA.ITEM_ESTOQUE and ") + a +
           QStringLiteral(".EMPRESA_REFERENCIAL_ARMAZ = PA.EMPRESA and ") + a +
           QStringLiteral(".REVENDA_REFERENCIAL_ARMAZ = PA.REVENDA and ") + a +
           QStringLiteral(".NOTA_FISCAL_REFERENCIAL_ARMAZ = PA.NUMERO_NOTA_FISCAL and ") + a +
           QStringLiteral(".SERIE_REFERENCIAL_ARMAZ = PA.SERIE_NOTA_FISCAL and ") + a +
           QStringLiteral(".TRANSACAO_REFERENCIAL_ARMAZ = PA.TIPO_TRANSACAO and ") + a +
           QStringLiteral(".CONTADOR_REFERENCIAL_ARMAZ = PA.CONTADOR), 0)");
}

QVariant Valor(const QString& sql, const TParams* params = nullptr) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, params);
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

}  // namespace

// Only builds the query text and runs nothing. For each stored sale of the item it takes the
// quantity sold less what counter sales, invoices and service orders have withdrawn: 10 sold, less
// 3, 2 and 1, leaves 4 as QUANTIDADE_DISP. The first and third arguments play no part.
QString TdmGeral::VerificaArmazem(int, int item, const QString&) {
    // Each source has its own rule for what counts: counter rows need only match the session,
    // invoice items need a header with STATUS 'F', and workshop parts need TIPO_LANCAMENTO 1 and
    // SITUACAO 'R' or 'T'.
    const QString disponivel =
        QStringLiteral("PA.QTDE_VENDIDA - ") + Retiradas("PEC_PECA_BALCAO", "PPB", Sessao("PPB")) +
        QStringLiteral(" - ") +
        Retiradas("FAT_MOVIMENTO_ITEM", "FMI",
                  QStringLiteral("FMI.REVENDA = ") + N(Aplicacao->Revenda) +
                      QStringLiteral(" and exists (select 1 from FAT_MOVIMENTO_CAPA FMC where FMC.EMPRESA = "
                                     "FMI.EMPRESA and FMC.REVENDA = FMI.REVENDA and FMC.NUMERO_NOTA_FISCAL = "
                                     "FMI.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = FMI.SERIE_NOTA_FISCAL and "
                                     "FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and FMC.CONTADOR = FMI.CONTADOR and "
                                     "FMC.STATUS = 'F')")) +
        QStringLiteral(" - ") +
        Retiradas("OFI_PECA_OS", "OPO",
                  Sessao("OPO") + QStringLiteral(" and OPO.TIPO_LANCAMENTO = 1 and OPO.SITUACAO in ('R', 'T')"));
    // The inner select is wrapped as ARM because a where clause cannot use an alias of its own
    // select list, and QUANTIDADE_DISP has to be filtered. Sales withdrawn in full come out as 0
    // and are left out.
    return QStringLiteral(
               "select distinct * from (select PA.EMPRESA, PA.REVENDA, PA.NUMERO_NOTA_FISCAL, PA.SERIE_NOTA_FISCAL, "
               "PA.TIPO_TRANSACAO, PA.CONTADOR, PA.DTA_VENDA DTA_ENTRADA_SAIDA, PA.QTDE_VENDIDA QUANTIDADE, ") +
           disponivel +
           QStringLiteral(" QUANTIDADE_DISP from PEC_ARMAZENAGEM PA, FAT_CLIENTE FC, FAT_TIPO_TRANSACAO FTT where ") +
           Sessao("PA") + QStringLiteral(" and PA.ITEM_ESTOQUE = ") + N(item) +
           QStringLiteral(" and FC.CLIENTE = PA.CLIENTE and FTT.TIPO_TRANSACAO = PA.TIPO_TRANSACAO and "
                          "FTT.ARMAZENAGEM = 'S' and PA.QTDE_VENDIDA > 0.009) ARM where QUANTIDADE_DISP > 0");
}

// An empty result means the service may be closed; otherwise the text tells why not. With a
// minimum of 80, a standard time of 2, 1 hour recorded and 0.5 passed in, completion is 1.5 * 100
// / 2 = 75 and the closing is refused.
QString TdmGeral::VerificaTempoServicoGarantia(int iPfEmpresa, int iPfRevenda, int iPfNroOS, int iPfServico,
                                               double dPfTPR, double dPfTempoAtual, const QString& sPfTipoServ,
                                               bool pPfMsg, const QString& sPfModelo, const QString& sPfMo) {
    const QString onde =
        QStringLiteral("  where EMPRESA = ") + N(iPfEmpresa) + QStringLiteral("   and REVENDA = ") + N(iPfRevenda);
    TParams tipo;
    tipo.CreateParam(ftString, QStringLiteral("TIPO_SERVICO")).SetAsString(sPfTipoServ);
    const QString tipoServico =
        Valor(QStringLiteral("select TIPO_SERVICO_OS   from OFI_TIPO_SERVICO") + onde +
                  QStringLiteral("   and TIPO_SERVICO = :TIPO_SERVICO"),
              &tipo)
            .toString();
    // Type G is checked for every brand, type C only when the brand is SCA. A service type not
    // found reads as empty text and so leaves here as well.
    if (tipoServico != QLatin1String("G") &&
        !(tipoServico == QLatin1String("C") && Aplicacao->Marca() == QLatin1String("SCA"))) {
        return QString();
    }
    // A branch without a row, or with a null percentage, gives 0, which switches the check off
    // below.
    const double minimo = Valor(QStringLiteral("select PERC_MIN_TRAB_OS_GAR   from OFI_PARAMETRO_CDT") + onde).toDouble();
    // Without a standard time there is nothing to measure the work against.
    if (minimo <= 0 || dPfTPR == 0) {
        return QString();
    }
    // With nothing recorded yet the sum is null and counts as 0 hours, so only the time passed in
    // is measured.
    const double trabalhado = Valor(QStringLiteral("select sum(HORA_REAL) TOTAL   from OFI_CDT") + onde +
                                    QStringLiteral("   and NRO_OS  = ") + N(iPfNroOS) +
                                    QStringLiteral("   and SERVICO = ") + N(iPfServico))
                                  .toDouble();
    const double concluido = (trabalhado + dPfTempoAtual) * 100 / dPfTPR;
    // The small margin keeps rounding in the division from refusing a service that has reached the
    // minimum: 79.9995 passes against 80, 79.99 does not.
    if (minimo - concluido <= 0.001) {
        return QString();
    }
    const QString mensagem =
        QStringLiteral(
            "Percentual mínimo de conclusão do serviço em garantia não foi atingido.\r\nParametrizado [%1] - Concluído "
            "[%2].\r\nApontamento não pode ser encerrado.")
            .arg(FormatFloat(QStringLiteral("0.00"), minimo), FormatFloat(QStringLiteral("0.00"), concluido));
    // The flag governs only the dialog; the text is returned either way. The model and labour
    // heading appears in the dialog alone.
    if (pPfMsg) {
        ExibeMensagem((sPfModelo.isEmpty() ? QString()
                                           : QStringLiteral("Modelo [") + sPfModelo + QStringLiteral("] Mão-de-obra [") +
                                                 sPfMo + QStringLiteral("]\r\n\r\n")) +
                          mensagem,
                      mtWarning, {mbOK});
    }
    // Only the first line break becomes a space, so the returned text keeps its second one before
    // the last sentence. The position is found in the original, which the copy still matches when
    // replace runs.
    return QString(mensagem).replace(mensagem.indexOf(QStringLiteral("\r\n")), 2, QStringLiteral(" "));
}

// Returns 999 when the order holds no recon item, otherwise a number of days: the customer's own
// when it is not zero, else the branch's parameter. The type decides which table is counted and
// which column Contato is compared with: PEDIDO, atende_balcao or contato.
int TdmGeral::VerificaRecon(int Empresa, int Revenda, int Cliente, int Contato, const QString& tipo) {
    const QString onde = QStringLiteral("   where EMPRESA = ") + N(Empresa) + QStringLiteral("   and   REVENDA = ") +
                         N(Revenda);
    QString contagem;
    if (tipo == QLatin1String("P") || tipo == QLatin1String("C")) {
        contagem = QStringLiteral(" select  COUNT(ITEM_ESTOQUE_CUMMINS)  as Qtde      from  ") +
                   (tipo == QLatin1String("P") ? QStringLiteral("CUM_PARTNET") : QStringLiteral("CUM_VODIDA_PEDIDO_ITENS")) +
                   onde + QStringLiteral("   and   PEDIDO = ") + N(Contato) + QStringLiteral("   and   ITEM_RECON  = 'S' ");
    } else if (tipo == QLatin1String("B")) {
        contagem = QStringLiteral(" select COUNT(ITEM_ESTOQUE) as Qtde from pec_peca_balcao") + onde +
                   QStringLiteral("   and   atende_balcao = ") + N(Contato) + QStringLiteral("   and   ITEM_RECON = 'S' ");
    } else if (tipo == QLatin1String("O")) {
        contagem = QStringLiteral(" select COUNT(ITEM_ESTOQUE) as Qtde from ofi_peca_os") + onde +
                   QStringLiteral("   and   contato = ") + N(Contato) + QStringLiteral("   and   ITEM_RECON = 'S' ");
    }
    // Types other than P, C, B and O have no count query, and they go straight on to the days
    // without asking the database.
    const bool temRecon = contagem.isEmpty() || Valor(contagem).toInt() > 0;
    if (!temRecon && tipo != QLatin1String("A") && tipo != QLatin1String("F")) {
        return 999;
    }
    // A customer not found, or with a null term, gives 0 and falls through to the branch's
    // parameter.
    const int diasCliente =
        Valor(QStringLiteral(" select DIASFAT_RECON        from FAT_CLIENTE    where CLIENTE = ") + N(Cliente)).toInt();
    if (diasCliente != 0) {
        return diasCliente;
    }
    // Type A reads the billing days and the rest the notice days; a non-zero customer term has
    // already replaced both by now.
    const QString campo = tipo == QLatin1String("A") ? QStringLiteral("DIASFAT_RECON") : QStringLiteral("DIASAVISO_RECON");
    return Valor(QStringLiteral(" select ") + campo + QStringLiteral("   from  PEC_PARAMETRO ") + onde).toInt();
}

QString TdmGeral::SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                    const QString& PCampoRevenda, int Opcao) {
    return MontaSQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao);
}

// Empty text lets the report run; any other text is the reason to hold it back. A branch is behind
// when the month of its DATA_ENCERRAMENTO comes before the month required.
QString TdmGeral::BloqueiaRelPecas(TDateTime PDataFim, const QString& PRevendaRel, const QString& PTipoRel) {
    // Type B needs the month after the report's end: an end in December 2023 asks for January
    // 2024, the year rolling over with it.
    const TDateTime referencia = PTipoRel == QLatin1String("B") ? IncMonth(PDataFim, 1) : PDataFim;
    QString lista = PRevendaRel;
    lista.remove(QLatin1Char(' '));
    if (lista.isEmpty()) {
        return QString();
    }
    // Each entry must be a branch or a company and branch, as "2" or "1.2". Checking comes before
    // the list is handed on to build the SQL condition.
    static const QRegularExpression kRevenda(QStringLiteral("^\\d+(\\.\\d+)?$"));
    QStringList revendas = lista.split(QLatin1Char(','));
    for (QString& revenda : revendas) {
        if (!kRevenda.match(revenda).hasMatch()) {
            return QStringLiteral("Revenda inválida [%1] na lista de revendas do relatório.").arg(revenda);
        }
        // The test looks at the whole list, not at the single entry. In company 3, "1,2" becomes
        // "3.1,3.2".
        if (!lista.contains(QLatin1Char('.'))) {
            revenda = N(Aplicacao->Empresa) + QLatin1Char('.') + revenda;
        }
    }
    // Type A looks at every branch of the session's company and not at the listed ones, though the
    // list must still be filled in and well formed to get here.
    const QString condicao = PTipoRel == QLatin1String("A")
                                 ? QStringLiteral("EMPRESA = ") + N(Aplicacao->Empresa)
                                 : SQLEmpresaRevenda(revendas.join(QLatin1Char(',')), QStringLiteral("EMPRESA"),
                                                     QStringLiteral("REVENDA"), 2);
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("SELECT EMPRESA, REVENDA, DATA_ENCERRAMENTO FROM PEC_PARAMETRO WHERE  ") + condicao);
    const int anoRef = YearOf(referencia);
    const int mesRef = MonthOf(referencia);
    QStringList atrasadas;
    while (cursor->Next()) {
        const TDateTime encerramento = VariantAsDateTime(cursor->Value(2));
        const int ano = YearOf(encerramento);
        // Days are ignored. For a reference in March 2024, February 2024 and December 2023 are
        // behind, while 1 March 2024 is not.
        if (ano < anoRef || (ano == anoRef && MonthOf(encerramento) < mesRef)) {
            atrasadas << cursor->Value(0).toString() + QLatin1Char('.') + cursor->Value(1).toString();
        }
    }
    if (atrasadas.isEmpty()) {
        return QString();
    }
    QString mensagem =
        QStringLiteral(
            "A classificação de itens referente ao período informado não foi realizada na(s) revenda(s) [%1]. Esse "
            "processo deve ser realizado em Peças > Gerenciamento do Estoque > Planejamento > Classificação por "
            "Freqüencia e Valor.")
            .arg(atrasadas.join(QLatin1Char(',')));
    // The month is spelled out because for type B it is one later than the period the user
    // entered.
    if (PTipoRel == QLatin1String("B")) {
        mensagem += QStringLiteral(" É necessário a classificação do período ") + N(mesRef) + QLatin1Char('/') +
                    N(anoRef) + QLatin1Char('.');
    }
    // Takes off one level of override cursor, such as a wait cursor, before the refusal is
    // returned; Qt does nothing here if none is set.
    QApplication::restoreOverrideCursor();
    return mensagem;
}
