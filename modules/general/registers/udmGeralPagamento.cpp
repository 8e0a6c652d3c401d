// The payment ways of a counter sale or a workshop order as the payment terminal sees them, and
// the web payment page opened in a browser of its own.

#include <QApplication>
#include <QCursor>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>
#include <memory>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uMenusWeb.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// Takes only an int, so what the statements below splice in is digits with an optional minus sign
// and needs no quoting.
QString Num(int valor) {
    return QString::number(valor);
}

// A row X of the payment ways (with its branch GR) whose condition is a terminal or card payment.
const QString kCondicaoPlendo = QStringLiteral(
    " and ((GR.USA_PLENDO = 'S' and X.CONDICAO in (GR.CONDICAO_PAGCRE_PLENDO, GR.CONDICAO_PAGDEB_PLENDO))"
    "      or exists (select 1 from FIN_REF_PAGTO_CARTAO FRC"
    "                  where FRC.EMPRESA = X.EMPRESA and FRC.REVENDA = X.REVENDA and FRC.CONDICAO = X.CONDICAO))");

// Neither of the branch's terminal conditions, whether or not the branch uses the terminal, nor a card one.
const QString kCondicaoNaoPlendo = QStringLiteral(
    " and (GR.CONDICAO_PAGCRE_PLENDO is null or X.CONDICAO <> GR.CONDICAO_PAGCRE_PLENDO)"
    " and (GR.CONDICAO_PAGDEB_PLENDO is null or X.CONDICAO <> GR.CONDICAO_PAGDEB_PLENDO)"
    " and not exists (select 1 from FIN_REF_PAGTO_CARTAO FRC"
    "                  where FRC.EMPRESA = X.EMPRESA and FRC.REVENDA = X.REVENDA and FRC.CONDICAO = X.CONDICAO)");

// A left join, so a payment row whose branch is not registered still counts; its GR columns are
// then null, which the conditions above have to allow for.
QString DaRevenda() {
    return QStringLiteral(" left join GER_REVENDA GR on GR.EMPRESA = X.EMPRESA and GR.REVENDA = X.REVENDA");
}

// The counter rows of a contact, as X, with further joins.
QString FormasBalcao(int empresa, int revenda, int contato, const QString& juncoes = QString()) {
    return QStringLiteral(" from OFI_FORMA_PAGAMENTO X") + DaRevenda() + juncoes + QStringLiteral(" where X.EMPRESA = ") +
           Num(empresa) + QStringLiteral(" and X.REVENDA = ") + Num(revenda) + QStringLiteral(" and X.CONTATO = ") +
           Num(contato) + QStringLiteral(" and X.ORIGEM = 'P'");
}

// The workshop rows of the contact's order, as X, with further joins.
QString FormasOSDoContato(int empresa, int revenda, int contato, const QString& juncoes = QString()) {
    return QStringLiteral(" from OFI_FORMA_PAGAMENTO_OS X") + DaRevenda() + juncoes +
           QStringLiteral(" where X.EMPRESA = ") + Num(empresa) + QStringLiteral(" and X.REVENDA = ") + Num(revenda) +
           QStringLiteral(" and X.ORIGEM = 'G' and X.NRO_OS in (select OS.NRO_OS from OFI_ORDEM_SERVICO OS where "
                          "OS.EMPRESA = X.EMPRESA and OS.REVENDA = X.REVENDA and OS.CONTATO = ") +
           Num(contato) + QLatin1Char(')');
}

// The first column of the first row as a number, 0 when null or no row; a failed statement raises.
double Numero(const QString& sql) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, sql)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    // A sum over no rows still returns one row holding null, so both this test and the null
    // reading as 0 are needed.
    return dados->IsEmpty() ? 0.0 : dados->Fields(0).AsFloat();
}

// Only the first letter decides the kind of sale; an empty text gives a null character, which
// falls into the default branch of the switches below.
QChar Tipo(const QString& tipoAtendimento) {
    return tipoAtendimento.isEmpty() ? QChar() : tipoAtendimento.front();
}

// Waits, letting the windows paint, until the person closes the browser of the payment page: the
// payment read next is the one made there.
void AguardaNavegador(QProcess& navegador) {
    while (navegador.state() != QProcess::NotRunning) {
        // Waits at most 300 ms at a time, so the windows are served about three times a second
        // while the browser stays open. User input is processed too, so other code of the program
        // can run during this wait.
        navegador.waitForFinished(300);
        QApplication::processEvents();
    }
}

}  // namespace

// Adds up the payment rows that are neither terminal nor card payments: the contact's counter rows
// for 'B', the rows of all the contact's orders for 'O', and 0 for another kind. The last
// parameter is not used.
double TdmGeral::ValorCondicoesNaoSaoCondicoesPlendo(int pEmpresa, int pRevenda, int pContato,
                                                     const QString& pTipoAtendimento, const QString&) {
    QString formas;
    switch (Tipo(pTipoAtendimento).unicode()) {
        case 'B': formas = FormasBalcao(pEmpresa, pRevenda, pContato); break;
        case 'O': formas = FormasOSDoContato(pEmpresa, pRevenda, pContato); break;
        default: return 0;
    }
    // A negative sum is reported as 0; for example, rows of 100 and -130 give 0, not -30.
    return std::max(0.0, Numero(QStringLiteral("select sum(X.VALOR)") + formas + kCondicaoNaoPlendo));
}

// Adds up the terminal and card rows. For 'O' it takes one order and one service type, not all
// orders of the contact as ValorCondicoesNaoSaoCondicoesPlendo does, so the two results need not
// add up to the same total. Another kind of sale returns the given total unchanged, and a negative
// sum is not raised to 0.
double TdmGeral::ValorCondicoesPlendo(int pEmpresa, int pRevenda, int pContato, double pValTorTotal,
                                      const QString& pTipoAtendimento, int pNroOS, const QString& pTipoServicoOS) {
    QString formas;
    switch (Tipo(pTipoAtendimento).unicode()) {
        case 'B': formas = FormasBalcao(pEmpresa, pRevenda, pContato); break;
        case 'O':
            formas = QStringLiteral(" from OFI_FORMA_PAGAMENTO_OS X") + DaRevenda() +
                     QStringLiteral(" where X.EMPRESA = ") + Num(pEmpresa) + QStringLiteral(" and X.REVENDA = ") +
                     Num(pRevenda) + QStringLiteral(" and X.ORIGEM = 'G' and X.NRO_OS = ") + Num(pNroOS) +
                     QStringLiteral(" and X.TIPO_SERVICO_OS = ") + QuotedStr(pTipoServicoOS);
            break;
        default: return pValTorTotal;
    }
    // Both builders end inside the where clause, which is why the condition text can start with
    // "and".
    return Numero(QStringLiteral("select sum(X.VALOR)") + formas + kCondicaoPlendo);
}

// Answers by counting the terminal and card rows that are not paid: complete means a count of 0. A
// contact without such rows is therefore complete as well, while an unknown kind of sale or a
// failed query is not.
bool TdmGeral::CondicoesPlendoPagamentoCompleto(int pEmpresa, int pRevenda, int pContato,
                                                const QString& pTipoAtendimento, const QString& pTipoServicoOS) {
    // The terminal rows with the status of their QR item, keeping those not paid.
    const auto item = [](const char* titulo) {
        // Left joins keep a payment row that has no title or no QR item yet. Its I.STATUS is null
        // and it counts as unpaid; with inner joins it would vanish and the sale would look
        // complete.
        return QStringLiteral(" left join FAT_MEIOSPAGAMENTO_TITULO T on ") + QLatin1String(titulo) +
               QStringLiteral(" left join FAT_PAGTO_QRVORN_ITEM I on I.EMPRESA = T.EMP_QRVORN and I.REVENDA = "
                              "T.REV_QRVORN and I.CONTATO = T.CONTATO_QRVORN and I.SEQUENCIA = T.SEQUENCIA_QRVORN");
    };
    QString formas;
    switch (Tipo(pTipoAtendimento).unicode()) {
        case 'B':
            formas = FormasBalcao(
                pEmpresa, pRevenda, pContato,
                item("T.EMP_FORMPAG = X.EMPRESA and T.REV_FORMPAG = X.REVENDA and T.CONTATO_FORMPAG = X.CONTATO and "
                     "T.CONTADOR_FORMPAG = X.CONTADOR and T.CONDICAO_FORMPAG = X.CONDICAO and T.NRO_DIAS_FORMPAG = "
                     "X.NRO_DIAS"));
            break;
        case 'O':
            // The joins must go in through the parameter, since they belong before the where
            // clause; the service type is appended after it as one more condition.
            formas = FormasOSDoContato(
                         pEmpresa, pRevenda, pContato,
                         item("T.EMP_FORMPAG_OS = X.EMPRESA and T.REV_FORMPAG_OS = X.REVENDA and T.NRO_OS = X.NRO_OS "
                              "and T.TIPO_SERVICO_OS = X.TIPO_SERVICO_OS and T.CONDICAO_FORMPAG_OS = X.CONDICAO and "
                              "T.ORIGEM_OS = X.ORIGEM and T.NRO_DIAS_FORMPAG_OS = X.NRO_DIAS")) +
                     QStringLiteral(" and X.TIPO_SERVICO_OS = ") + QuotedStr(pTipoServicoOS);
            break;
        default: return false;
    }
    try {
        // Statuses 3 and 5 count as paid. Three rows with statuses 3, 5 and null give a count of
        // 1, so the answer is false.
        return Numero(QStringLiteral("select count(*)") + formas + kCondicaoPlendo +
                      QStringLiteral(" and (I.STATUS is null or I.STATUS not in (3, 5))")) == 0;
    } catch (const Exception&) {
        return false;
    }
}

// The test is >= 0, so a condition numbered 0 counts as found too.
bool TdmGeral::CondicaoReferenciaPagtoCartao(int pEmpresa, int pRevenda, int pCondicao) {
    return dmConexao->ExecutaSQLInteger(QStringLiteral("select CONDICAO   from FIN_REF_PAGTO_CARTAO  where EMPRESA = ") +
                                        Num(pEmpresa) + QStringLiteral("   and REVENDA = ") + Num(pRevenda) +
                                        QStringLiteral("   and CONDICAO = ") + Num(pCondicao)) >= 0;
}

// Sends the payment data to the web page, blocks until the browser is closed, and then reads the
// outcome from the database. The browser itself returns nothing, so the answer depends wholly on
// the statuses stored by then.
bool TdmGeral::PagamentOnline(int empresa, int revenda, int contato, int cliente, const QString& TipoAtendimento,
                              const QString& TipoServicoOS, double valorTotal, double valorCond,
                              const QString& sPfSolicitacoesOs, bool pFrenteCaixa) {
    TInicializaPagamentoQRVorn pagamento;
    pagamento.Valor = valorCond;
    pagamento.ValorTotal = valorTotal;
    pagamento.Empresa = empresa;
    pagamento.Revenda = revenda;
    pagamento.Contato = contato;
    pagamento.Cliente = cliente;
    pagamento.TipoAtendimento = Tipo(TipoAtendimento);
    pagamento.Tipo = QStringLiteral("Q");
    pagamento.Subtipo = QStringLiteral("Q");
    pagamento.Usuario = Aplicacao->Usuario;
    pagamento.TipoServicoOS = TipoServicoOS;
    pagamento.SolicitacoesOs = sPfSolicitacoesOs;
    // A negative amount is refused before any query or browser; 0 goes through.
    if (valorCond < 0) {
        ExibeMensagem(QStringLiteral("Valor inválido! Verifique os valores da condição do tipo Q."), mtWarning,
                      {mbOK});
        return false;
    }
    // Shared by the department query and the final status query, so both tables must have these
    // three columns. It carries no "where" of its own.
    const QString empresaRevenda = QStringLiteral("EMPRESA = ") + Num(empresa) + QStringLiteral("\rand    REVENDA = ") +
                                   Num(revenda) + QStringLiteral("\rand    CONTATO = ") + Num(contato);
    // Without a contact there is nothing to look up and the department is 0.
    pagamento.Departamento =
        contato <= 0 ? 0
                     : dmConexao->ExecutaSQLInteger(QStringLiteral("select DEPARTAMENTO  \rfrom   CAC_CONTATO   \rwhere  ") +
                                                    empresaRevenda);

    TDadosExternalLogin dados = DadosExternalLoginSessao(QStringLiteral("meios-de-pagamento"));
    // The payment is turned into JSON here, so fields set after this line would not reach the
    // page.
    dados.data = pagamento.ToJson();
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Override cursors are stacked, so the one set above needs exactly one restore. The guard does
    // it on every way out, including an exception from the queries below.
    const auto cursor = qScopeGuard([] {
        QApplication::processEvents();
        QGuiApplication::restoreOverrideCursor();
    });
    {
        // One argument and no shell: the page that forwards to the payment, not the token itself.
        QProcess navegador;
        // Nobody reads the browser's output; sent to the null device, it does not pile up in the
        // process buffers.
        navegador.setStandardOutputFile(QProcess::nullDevice());
        navegador.setStandardErrorFile(QProcess::nullDevice());
        navegador.start(NavegadorWeb(), {LinhaExternalLogin(EnderecoExternalLogin(Aplicacao->URLVornDMS, dados))});
        // If the browser does not start there is no wait, but the status is still read below, so a
        // payment made earlier can answer true.
        if (navegador.waitForStarted()) {
            AguardaNavegador(navegador);
        }
    }
    // At the cashier's front every terminal or card row must be paid, not just one.
    if (pFrenteCaixa) {
        return CondicoesPlendoPagamentoCompleto(empresa, revenda, contato, TipoAtendimento, TipoServicoOS);
    }
    // Here a single item of the contact with status 3 or 5 is enough, even if others are open. The
    // column read is the status itself, so a match is greater than 0.
    return dmConexao->ExecutaSQLInteger(QStringLiteral("select STATUS                \rfrom   FAT_PAGTO_QRVORN_ITEM "
                                                       "\rwhere  ") +
                                        empresaRevenda + QStringLiteral("\rand    STATUS IN (3, 5)      ")) > 0;
}
