// The posting of a consolidated incoming invoice: internal movement and transfer alerts, note totals,
// stock, accounting, vehicle expense, automaker order rows, workshop order of a return, front cash
// and industrialised stock, all in one transaction; then the NCM working table and the document
// service's mark.

#include <QDir>
#include <QVariant>
#include <cmath>

#include "core/messages/DlgFrontend.h"
#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsArquivos.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/udmIntegracaoContabil.h"
#include "modules/general/registers/uSkarnMetodos.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaConsolidacao.h"
#include "modules/parts/module/udmPeca.h"
#include "modules/workshop/udmOficina.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

using Consolidacao::CampoNota;
using Consolidacao::ChaveNota;
using Consolidacao::Texto;

namespace {

// A posting step that refuses the note: the whole posting is undone and its message queued.
class ERecusaLancamento : public Exception {
public:
    ERecusaLancamento(const QString& mensagem, TDlgFrontInterruptType interrupcao)
        : Exception(mensagem), Interrupcao(interrupcao) {}
    // Travels with the refusal to LancaConsolidacao, which hands it to AvisaFrontend. Most steps
    // refuse with itExit; a note already issued and a failure in the industrialised stock use
    // itSemInterrupcao.
    TDlgFrontInterruptType Interrupcao;
};

// The parameter names must match those bound by ChaveNota. The columns carry no table alias, so
// the text fits statements on a single table that uses these column names.
const QString kChave = QStringLiteral(
    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = "
    ":SERIE "
    "and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR");

// The parameter hides the Consolidacao function of the same name, which therefore cannot be called
// by its short name in this body.
void GravaLogPecaSkarn(const QString& Texto) {
    GravaLogRotativo(QDir(Aplicacao->PastaExecutavel).filePath(QStringLiteral("LogPecaSkarn.txt")), QString(),
                     Texto);
}

}  // namespace

// Posts by one of two routes chosen by bPbImprimir. When it is false, stock and accounting are
// posted and EnviaFrenteCaixa returns at once; when it is true, those two return at once and the
// note is handed to the front cash instead. The result is true only after the commit.
bool TdmNotasEntrada::LancaConsolidacao() {
    try {
        // Declared inside the try so that it goes out of scope before a handler runs: by the time
        // the note is read again, an unconfirmed transaction has already ended.
        TTransacaoSQL transacao(QStringLiteral("CONSOLIDA_NF"));
        // A note already handed to the front cash was posted by that call: only the front cash step
        // runs again, so nothing is posted twice.
        const bool jaEnviada = bPbImprimir && FrenteCaixaPedida();
        if (!jaEnviada) {
            FechaMovimentoInterno();
            // Must come before the vehicle expense, which takes its value from the TOT_MERCADORIA
            // left by this step.
            AjustaTotaisNota();
            LancaEstoque();
            IntegraContabil();
            LancaDespesaVeiculo();
            // Sets sPbSubTipoTransacao, which the next two steps test: "N" leads to the automaker
            // rows, "D" to the reopening of a workshop order.
            BuscaSubTipoNota();
            GravaPedidosMontadora();
            ReabreOSDevolucao();
        }
        EnviaFrenteCaixa();
        // Skipped on a repeated front cash call because the step subtracts quantities, and a
        // second run would subtract them again.
        if (!jaEnviada) {
            AtualizaEstoqueIndustrializado();
        }
        // Last statement of the try: an exception in any step above jumps past it, and then none
        // of the steps is confirmed.
        transacao.Confirma();
    } catch (const ERecusaLancamento& recusa) {
        // Reads the note again before reporting, since the steps may have changed the loaded
        // record, as AjustaTotaisNota does, while the database no longer holds those changes. This
        // handler must stand before the general one, which would also catch a refusal and lose its
        // interruption type.
        RelerNota();
        AvisaFrontend(recusa.Message(), recusa.Interrupcao);
        return false;
    } catch (const std::exception& erro) {
        RelerNota();
        // The program's own exceptions carry their text in Message; for others, what() is read as
        // UTF-8.
        const auto* excecao = dynamic_cast<const Exception*>(&erro);
        AvisaFrontend(Texto("Erro na consolidação da nota fiscal; nada foi gravado. ") +
                          (excecao ? excecao->Message() : QString::fromUtf8(erro.what())),
                      itExit);
        return false;
    }
    RelerNota();
    return true;
}

// What lies outside the database follows the commit.
void TdmNotasEntrada::ConcluiConsolidacao() {
    dmPeca->EnviaAvisosSMS();
    // Concerns notes posted directly, in companies with double taxation; a note that went to the
    // front cash is left out.
    if (!bPbImprimir && Aplicacao->Bitributacao) {
        dmFuncoesGerais->ChamaGravaNotaPecPecaDuasTributacoes(
            CampoNota(*this, "EMPRESA").AsInteger(), CampoNota(*this, "REVENDA").AsInteger(),
            CampoNota(*this, "NUMERO_NOTA_FISCAL").AsFloat(),
            CampoNota(*this, "SERIE_NOTA_FISCAL").AsString(), CampoNota(*this, "TIPO_TRANSACAO").AsString(),
            CampoNota(*this, "CONTADOR").AsInteger());
    }
}

void TdmNotasEntrada::FechaMovimentoInterno() {
    if (bPbNotaEntradaErro) {
        return;
    }
    const TValoresSQL chave = ChaveNota(*this);
    // The internal movements are closed only when this flag is set, whereas the transfer alerts
    // further down are updated for every note that reaches this method.
    if (bPbFechaMovInterna) {
        // PEC_MOV_INTERNA holds two note keys per row: the columns ending in _ENTRADA name the
        // incoming note, those ending in _MI the internal movement's own note. This update finds
        // its rows by the incoming key.
        ExecutaSQL(
            QStringLiteral("update PEC_MOV_INTERNA set STATUS_ENTRADA = 'E' where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA and NUMERO_NOTA_FISCAL_ENTRADA = :NUMERO and "
                           "SERIE_NOTA_FISCAL_ENTRADA = :SERIE and TIPO_TRANSACAO_ENTRADA = :TIPO and "
                           "CONTADOR_ENTRADA = :CONTADOR"),
            chave.Params);
        // Goes from the incoming note to the internal ones: the rows whose _ENTRADA columns match
        // the current note lead, through their _MI columns, to the headers that receive status
        // 'C'. The header of the incoming note itself is not the target.
        ExecutaSQL(
            QStringLiteral(
                "update FAT_MOVIMENTO_CAPA set STATUS = 'C' where exists (select 1 from PEC_MOV_INTERNA PMI "
                "where PMI.EMPRESA = FAT_MOVIMENTO_CAPA.EMPRESA and PMI.REVENDA = FAT_MOVIMENTO_CAPA.REVENDA "
                "and PMI.NUMERO_NOTA_FISCAL_MI = FAT_MOVIMENTO_CAPA.NUMERO_NOTA_FISCAL and "
                "PMI.SERIE_NOTA_FISCAL_MI = FAT_MOVIMENTO_CAPA.SERIE_NOTA_FISCAL and PMI.TIPO_TRANSACAO_MI = "
                "FAT_MOVIMENTO_CAPA.TIPO_TRANSACAO and PMI.CONTADOR_MI = FAT_MOVIMENTO_CAPA.CONTADOR and "
                "PMI.EMPRESA = :EMPRESA and PMI.REVENDA = :REVENDA and PMI.NUMERO_NOTA_FISCAL_ENTRADA = "
                ":NUMERO and PMI.SERIE_NOTA_FISCAL_ENTRADA = :SERIE and PMI.TIPO_TRANSACAO_ENTRADA = :TIPO "
                "and PMI.CONTADOR_ENTRADA = :CONTADOR)"),
            chave.Params);
    }
    // The alert table calls its columns NUMERO_NF and SERIE_NF, so kChave does not fit and the
    // condition is written out here.
    const QString alerta = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NF = :NUMERO and SERIE_NF = :SERIE and "
        "TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR");
    TValoresSQL conclusao = ChaveNota(*this);
    conclusao.Data(QStringLiteral("CONCLUSAO"), Aplicacao->DataProcessamento);
    ExecutaSQL(
        QStringLiteral("update GER_ALERTA_TRANSFERENCIA set STATUS = 'A', DTA_CONCLUSAO = :CONCLUSAO") +
            alerta,
        conclusao.Params);
    // A fresh set of values, because USUARIO occurs only in the second update and CONCLUSAO only
    // in the first. If the note has alerts for users 5 and 8 and user 5 runs this, both become 'A'
    // with the processing date, but only the alert of user 5 is marked as attended.
    TValoresSQL usuario = ChaveNota(*this);
    usuario.Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario);
    ExecutaSQL(QStringLiteral("update GER_ALERTA_TRANSFERENCIA set ATENDEU_ALERTA = 'S'") + alerta +
                   QStringLiteral(" and USUARIO = :USUARIO"),
               usuario.Params);
}

void TdmNotasEntrada::AjustaTotaisNota() {
    if (bPbNotaEntradaErro) {
        return;
    }
    // The changes below are made between EditaNota and GravaNota, so leaving the method in between
    // would keep the note in edit with its totals half changed.
    EditaNota();
    TField& mercadoria = CampoNota(*this, "TOT_MERCADORIA");
    TField& desconto = CampoNota(*this, "VALDESCONTO");
    // The goods total is reduced by the discount except for this brand with BASE_ICMS_RETIDO_BRUTO
    // equal to "S", where it stays gross.
    if (!(Aplicacao->Marca() == QLatin1String("RENA") &&
          CampoNota(*this, "BASE_ICMS_RETIDO_BRUTO").AsString() == QLatin1String("S"))) {
        // Uses the discount as stored, so it must run before the discount is replaced below. Goods
        // of 1000 and a discount of 50 leave 950. The subtraction is relative: a second run on the
        // same note would take the discount off again.
        mercadoria.SetAsFloat(mercadoria.AsFloat() - desconto.AsFloat());
    }
    // A note bound for the front cash gets no processing date here.
    if (!bPbImprimir) {
        CampoNota(*this, "DTA_PROCESSAMENTO").SetAsDateTime(Aplicacao->DataHora(false, true));
    }
    double desonerado = 0;
    if (bPbICMSDesoneradoDescNota && IsNumber(sPbValICMDesonerado)) {
        // Dots are dropped before the conversion, so they count as thousands separators: "1.234"
        // is read as 1234.
        desonerado = StrToFloat(QString(sPbValICMDesonerado).remove(QLatin1Char('.')));
    }
    // A text that is not a number counts as a discount of zero.
    const double descontoInformado = IsNumber(sPbValDesconto) ? StrToFloat(sPbValDesconto) : 0;
    // The exempted tax is added to the informed discount, not to the stored one: 30 exempted and
    // 50 informed store 80. The goods total was already settled above and does not change with it.
    // With nothing exempted the stored discount is kept.
    if (desonerado > 0) {
        desconto.SetAsFloat(desonerado + descontoInformado);
    }
    GravaNota();
}

// Applies to notes posted directly; with bPbImprimir set, the stock is left alone here and the
// method returns without an error.
void TdmNotasEntrada::LancaEstoque() {
    if (bPbNotaEntradaErro || bPbImprimir) {
        return;
    }
    // The stock posting marks the note consolidated ("F") inside this transaction: a second call is
    // refused by the first check instead of posting again.
    const int resultado = dmPeca->Transaciona_Nota_Fiscal(
        dmConexao->SQLConnection, CampoNota(*this, "EMPRESA").AsInteger(),
        CampoNota(*this, "REVENDA").AsInteger(), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsFloat(),
        CampoNota(*this, "SERIE_NOTA_FISCAL").AsString(), CampoNota(*this, "TIPO_TRANSACAO").AsString(),
        CampoNota(*this, "CONTADOR").AsInteger(), Aplicacao->BancoDados, QStringLiteral("N"),
        Aplicacao->DataProcessamento, QStringLiteral("null"), false);
    // Zero is the only success. Any other result becomes a refusal that carries the stock module's
    // own message, and the throw keeps the accounting step from running.
    if (resultado != 0) {
        throw ERecusaLancamento(
            Texto("Erro ao lançar a nota fiscal no estoque. A consolidação não foi realizada.\r\n") +
                dmPeca->sPbMensagemTran(),
            itExit);
    }
}

void TdmNotasEntrada::IntegraContabil() {
    if (bPbNotaEntradaErro || bPbImprimir) {
        return;
    }
    // Joins the consolidation's transaction: a refused integration undoes the whole posting.
    TdmIntegracaoContabil integracao;
    // The three expense fields hold "S" or something else and are passed as booleans, so a null
    // counts as no. Company and branch come from the session here, while LancaEstoque takes them
    // from the note.
    const bool integrada = integracao.IntegraContabilidade(
        QStringLiteral("N"), dmConexao->SQLConnection, Aplicacao->Usuario, Aplicacao->Empresa,
        Aplicacao->Revenda, CampoNota(*this, "OPERACAO").AsInteger(), 0,
        CampoNota(*this, "NUMERO_NOTA_FISCAL").AsFloat(),
        CampoNota(*this, "NF_DESPESA_VAL_LIQUIDO").AsString() == QLatin1String("S"),
        CampoNota(*this, "NF_DESPESA_ABATEU_ISSQN").AsString() == QLatin1String("S"),
        CampoNota(*this, "NF_DESPESA_ABATEU_PCC").AsString() == QLatin1String("S"));
    if (!integrada) {
        throw ERecusaLancamento(
            Texto("A integração contábil da nota fiscal foi recusada. A consolidação não foi realizada."),
            itExit);
    }
}

namespace {

// Shared by the existence check and the delete, so both speak of the same rows. Neither the branch
// nor the expense code is part of it: the same document and counter on the vehicle collide even
// under another expense.
const QString kOndeDespesaVeiculo = QStringLiteral(
    " where EMPRESA = :EMPRESA and VEICULO = :VEICULO and DOCUMENTO = :DOCUMENTO and CONTADOR = :CONTADOR");

}  // namespace

// Returns false when there is no expense to post, which is not an error. In that case chave is
// left as received, although despesa has already been assigned.
bool TdmNotasEntrada::ChaveDespesaVeiculo(TValoresSQL& chave, QVariant& despesa) {
    TValoresSQL parametro;
    parametro.Sessao();
    despesa = PrimeiroValorSQL(
        QStringLiteral(
            "select DESPESA_ENTRADA_PECAS_VEI from PEC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
            ":REVENDA"),
        parametro.Params);
    const TField& veiculo = CampoNota(*this, "VEICULO_ORIGEM_ITEM");
    // An invalid value means that the branch has no parameter row, a null one that the expense
    // code is not filled in. Both switch the vehicle expense off, as does a note without a
    // vehicle.
    if (veiculo.IsNull() || !despesa.isValid() || despesa.isNull()) {
        return false;
    }
    chave.Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
        .Texto(QStringLiteral("VEICULO"), veiculo.AsString())
        .Inteiro(QStringLiteral("DOCUMENTO"), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsLargeInt())
        .Inteiro(QStringLiteral("CONTADOR"), CampoNota(*this, "CONTADOR").AsLargeInt());
    return true;
}

// A found row is enough, whatever its expense or value, since the test is on whether the query
// returned something.
bool TdmNotasEntrada::DespesaVeiculoExiste(const TValoresSQL& chave) {
    return PrimeiroValorSQL(QStringLiteral("select VEICULO from VEI_DESPESA_VEICULO") + kOndeDespesaVeiculo,
                            chave.Params)
        .isValid();
}

QString TdmNotasEntrada::MensagemDespesaVeiculoExiste() {
    return Texto(
        "Já existe uma Nota Fiscal de Despesa com o mesmo número cadastrada para o Veículo informado. "
        "\r\nÉ necessário excluir os Itens e alterar o número do contador!");
}

void TdmNotasEntrada::LancaDespesaVeiculo() {
    if (bPbNotaEntradaErro) {
        return;
    }
    TValoresSQL chave;
    QVariant despesa;
    if (!ChaveDespesaVeiculo(chave, despesa)) {
        return;
    }
    // Refuses instead of replacing: the user has to change the counter, as the message asks. Since
    // this throws, the stock and accounting postings made earlier in the same transaction are
    // undone as well.
    if (DespesaVeiculoExiste(chave)) {
        throw ERecusaLancamento(MensagemDespesaVeiculoExiste(), itExit);
    }
    ExecutaSQL(QStringLiteral("delete from VEI_DESPESA_VEICULO") + kOndeDespesaVeiculo, chave.Params);
    // Copied so that the three extra values stay out of the key used above. The amount is
    // TOT_MERCADORIA after AjustaTotaisNota, rounded to two decimals: 1234.567 is stored as
    // 1234.57.
    TValoresSQL linha = chave;
    linha.Inteiro(QStringLiteral("DESPESA"), despesa.toLongLong())
        .Data(QStringLiteral("DATA"), Aplicacao->DataProcessamento)
        .Numero(QStringLiteral("VALOR"), RoundTo(CampoNota(*this, "TOT_MERCADORIA").AsFloat(), -2));
    // The expense's sequence is the next free one of the vehicle and expense.
    ExecutaSQL(QStringLiteral(
                   "insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DOCUMENTO, CONTADOR, DESPESA, "
                   "SEQUENCIA, TIPO, DTA_DESPESA_VEICULO, VAL_DESPESA_VEICULO, COMPOE_CUSTO_CONTABIL) "
                   "values (:EMPRESA, :VEICULO, :DOCUMENTO, :CONTADOR, :DESPESA, (select "
                   "coalesce(max(SEQUENCIA), 0) + 1 from VEI_DESPESA_VEICULO where EMPRESA = :EMPRESA and "
                   "VEICULO = :VEICULO and DESPESA = :DESPESA), 'NF', :DATA, :VALOR, 'S')"),
               linha.Params);
}

void TdmNotasEntrada::BuscaSubTipoNota() {
    if (!bPbNotaEntradaErro) {
        sPbSubTipoTransacao = dmFuncoesGerais->BuscaAtributoTransacao(
            CampoNota(*this, "TIPO_TRANSACAO").AsString(), QStringLiteral("SUBTIPO_TRANSACAO"), true);
    }
}

void TdmNotasEntrada::GravaPedidosMontadora() {
    // Needs the subtype left by BuscaSubTipoNota. Rows are written only for subtype "N" and this
    // one brand.
    if (bPbNotaEntradaErro || sPbSubTipoTransacao != QLatin1String("N") ||
        Aplicacao->Marca() != QLatin1String("VW")) {
        return;
    }
    const QString falha = Texto("[Erro 2363] Erro durante a gravação dos registros no Vuvoduzo.");
    try {
        TValoresSQL revenda;
        revenda.Sessao();
        // Without a parameter row the value converts to an empty text, so a branch that is not
        // configured leaves here just like one that has the process switched off.
        if (PrimeiroValorSQL(QStringLiteral("select VUVODUZO from VWB_PARAMETRO where EMPRESA = :EMPRESA and "
                                            "REVENDA = :REVENDA"),
                             revenda.Params)
                .toString() != QLatin1String("S")) {
            return;
        }
        const QString tipoFonte = dmFuncoesGerais->BuscaAtributoFonteFornecedora(
            CampoNota(*this, "FONTE").AsFloat(), QStringLiteral("TIPO_FONTE"), true);
        if (tipoFonte.isEmpty()) {
            throw ERecusaLancamento(Texto("Erro processo Vuvoduzo, não foi pssível obter fonte fornecedora!"),
                                    itExit);
        }
        // A source of type "0" sends the rows to the third-party table, any other non-empty type
        // to the ordinary one. The delete and the inserts below both follow this choice.
        const bool terceiro = tipoFonte == QLatin1String("0");
        const QString tabela =
            terceiro ? QStringLiteral("VWB_PEDIDO_TERCEIRO") : QStringLiteral("VWB_PEDIDO");
        const TValoresSQL chave = ChaveNota(*this);
        // The note's old rows go first, so posting it again replaces them instead of adding
        // duplicates.
        ExecutaSQL(QStringLiteral("delete from ") + tabela + QStringLiteral(" where ") + kChave,
                   chave.Params);
        // All joins are inner, so a line whose PEDIDO or REVENDA_PEDIDO is null, or whose order
        // does not exist, yields no row. The result is read by position below: 0 line order, 1
        // document date, 2 quantity, 3 order type.
        const QList<QVariantList> itens = LinhasSQL(
            QStringLiteral(
                "select FMI.ORDEM, FMC.DTA_DOCUMENTO, FMI.QUANTIDADE, PP.TIPO_PEDIDO_VW from "
                "FAT_MOVIMENTO_CAPA FMC, "
                "FAT_MOVIMENTO_ITEM FMI, PEC_ITEM_ESTOQUE PIE, PEC_PEDIDO PP where FMI.EMPRESA = FMC.EMPRESA "
                "and "
                "FMI.REVENDA = FMC.REVENDA and FMI.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and "
                "FMI.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and FMI.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
                "and "
                "FMI.CONTADOR = FMC.CONTADOR and PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = "
                "FMI.ITEM_ESTOQUE "
                "and PP.EMPRESA = FMI.EMPRESA and PP.REVENDA = FMI.REVENDA_PEDIDO and PP.PEDIDO = FMI.PEDIDO "
                "and "
                "FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and FMC.NUMERO_NOTA_FISCAL = :NUMERO and "
                "FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.TIPO_TRANSACAO = :TIPO and FMC.CONTADOR = :CONTADOR"),
            chave.Params);
        for (const QVariantList& item : itens) {
            TValoresSQL linha = chave;
            // The quantity is written as a whole number with the fraction cut off, not rounded:
            // 2.7 becomes 2.
            linha.Inteiro(QStringLiteral("ORDEM"), item[0].toLongLong())
                .Inteiro(QStringLiteral("QUANTIDADE"), static_cast<qint64>(std::trunc(item[2].toDouble())))
                .Data(QStringLiteral("DOCUMENTO"), VariantAsDateTime(item[1]));
            // The two lists are out of step by one on purpose: the values already end with the
            // quantity, while the columns stop at ORDEM. Each branch must therefore name its
            // quantity column first, QTD_ITEM for the third-party table and QUANTIDADE for the
            // other.
            const QString colunas = QStringLiteral(
                "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ");
            const QString valores = QStringLiteral(
                ":EMPRESA, :REVENDA, :NUMERO, :SERIE, :TIPO, :CONTADOR, :ORDEM, :QUANTIDADE, ");
            if (terceiro) {
                ExecutaSQL(QStringLiteral("insert into VWB_PEDIDO_TERCEIRO (") + colunas +
                               QStringLiteral("QTD_ITEM, DTA_DOCUMENTO, INCLUIDO) values (") + valores +
                               QStringLiteral(":DOCUMENTO, 'S')"),
                           linha.Params);
            } else {
                const QString tipo = item[3].toString();
                // Order type 11 becomes "A", 3 becomes "P", and everything else, an empty type
                // included, becomes "M".
                linha.Texto(QStringLiteral("TIPO_PEDIDO"), tipo == QLatin1String("11") ? QStringLiteral("A")
                                                           : tipo == QLatin1String("3")
                                                               ? QStringLiteral("P")
                                                               : QStringLiteral("M"));
                ExecutaSQL(QStringLiteral("insert into VWB_PEDIDO (") + colunas +
                               QStringLiteral(
                                   "QUANTIDADE, TIPO_BAIXA, TIPO_PEDIDO, DTA_DOCUMENTO, INCLUIDO) values (") +
                               valores + QStringLiteral("'E', :TIPO_PEDIDO, :DOCUMENTO, 'S')"),
                           linha.Params);
            }
        }
    } catch (const ERecusaLancamento&) {
        // Passed on untouched so that the message about the missing source survives. Other
        // failures, such as an SQL error, are replaced below by the single text prepared at the
        // start.
        throw;
    } catch (const std::exception&) {
        throw ERecusaLancamento(falha, itExit);
    }
}

void TdmNotasEntrada::ReabreOSDevolucao() {
    // Only a return posted directly gets further: subtype "D", the return flag set, and no front
    // cash.
    if (bPbNotaEntradaErro || sPbSubTipoTransacao != QLatin1String("D") || !bPbDevolucao || bPbImprimir) {
        return;
    }
    const bool porSolicitacao = dmGeral->EncerrarOSPorSolicitacaoScania();
    QString tipoOS;
    QString tipoNotaOS;
    qint64 contato = 0;
    QString solicitacoes;
    // The call fills the order type, the note type, the contact and the requests that the
    // reopening needs. A positive contact is required as well; with none the method leaves
    // quietly, since a return need not belong to a workshop order.
    if (!dmFuncoesGerais->DeveReabrirOS(iPbfat_operacao_ori, tipoOS, tipoNotaOS, contato, solicitacoes) ||
        contato <= 0) {
        return;
    }
    // The note type is handed over only when orders are closed by request; otherwise an empty text
    // goes in its place. A false result undoes the whole consolidation.
    if (!dmOficina->ReabreOSNotaCancelada(dmConexao->SQLConnection, Aplicacao->Empresa, Aplicacao->Revenda,
                                          static_cast<int>(contato), Aplicacao->Usuario, tipoOS,
                                          Aplicacao->BancoDados, solicitacoes, Aplicacao->DataProcessamento,
                                          porSolicitacao ? tipoNotaOS : QString(), false)) {
        throw ERecusaLancamento(
            Texto("Não foi possível reabrir a Ordem de Serviço da nota devolvida. A consolidação "
                  "não foi realizada."),
            itExit);
    }
    // The automaker integration takes the order's number, whereas the reopening works by contact,
    // so the number is looked up here.
    TValoresSQL os;
    os.Sessao().Inteiro(QStringLiteral("CONTATO"), contato);
    const QString ordem =
        PrimeiroValorSQL(QStringLiteral("select NRO_OS from OFI_ORDEM_SERVICO where EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                         os.Params)
            .toString();
    dmOficina->IntegraOSMontadora(QString::number(Aplicacao->Empresa), QString::number(Aplicacao->Revenda),
                                  ordem, false);
    // Series, type and contact come from the form's members, not from the note's fields as
    // ChaveNota would give them. The contact stands in the header, which is why the query joins it
    // to the lines.
    TValoresSQL itens;
    itens.Sessao()
        .Inteiro(QStringLiteral("NUMERO"), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsLargeInt())
        .Texto(QStringLiteral("SERIE"), sPbSerieNotaFiscal)
        .Texto(QStringLiteral("TIPO"), sPbTipoTransacao)
        .Inteiro(QStringLiteral("CONTATO"), iPbNr_Contato);
    const QList<QVariantList> linhas = LinhasSQL(
        QStringLiteral(
            "select FMI.ITEM_ESTOQUE, FMC.DTA_ENTRADA_SAIDA from FAT_MOVIMENTO_ITEM FMI inner join "
            "FAT_MOVIMENTO_CAPA FMC on (FMC.EMPRESA = FMI.EMPRESA and FMC.REVENDA = FMI.REVENDA and "
            "FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = "
            "FMI.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and FMC.CONTADOR = "
            "FMI.CONTADOR) where FMI.EMPRESA = :EMPRESA and FMI.REVENDA = :REVENDA and "
            "FMI.NUMERO_NOTA_FISCAL = :NUMERO and FMI.SERIE_NOTA_FISCAL = :SERIE and FMI.TIPO_TRANSACAO = "
            ":TIPO and FMC.CONTATO = :CONTATO"),
        itens.Params);
    for (const QVariantList& linha : linhas) {
        // Called once per note line with the note's entry date, so a part on two lines is handled
        // twice.
        dmPeca->AcertaEstoque(Aplicacao->Empresa, Aplicacao->Revenda, linha[0].toInt(),
                              VariantAsDateTime(linha[1]), false);
    }
}

bool TdmNotasEntrada::FrenteCaixaPedida() {
    TValoresSQL pedido;
    // The note's number is looked up as the contact because a note not yet issued carries its
    // contact as its number; EnviaFrenteCaixa stores the request under the same value.
    pedido.Sessao().Inteiro(QStringLiteral("CONTATO"), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsLargeInt());
    return PrimeiroValorSQL(
               QStringLiteral("select CONTATO from FAT_FRENTE_CAIXA where EMPRESA = :EMPRESA and REVENDA "
                              "= :REVENDA and CONTATO = :CONTATO"),
               pedido.Params)
        .isValid();
}

void TdmNotasEntrada::EnviaFrenteCaixa() {
    if (bPbNotaEntradaErro || !bPbImprimir) {
        return;
    }
    const qint64 numero = CampoNota(*this, "NUMERO_NOTA_FISCAL").AsLargeInt();
    // A note whose number is no longer its contact was issued already.
    bPbNotaJaEmitidaFrenteCaixa = numero != iPbNr_Contato;
    if (bPbNotaJaEmitidaFrenteCaixa) {
        // Raised before the request is touched. With itSemInterrupcao the user gets the message,
        // and LancaConsolidacao still returns false.
        throw ERecusaLancamento(Texto("Nota Fiscal já emitida, não é possível enviar ao Frente de Caixa."),
                                itSemInterrupcao);
    }
    // Cleared first and set only after a new request is saved, so it stays false when the note had
    // already been sent.
    bPbNotaEnviadaFrenteCaixa = false;
    TClientDataSet& caixa = *cdsFrenteCaixa;
    caixa.Close();
    caixa.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
    caixa.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda);
    caixa.Params.ParamByName(QStringLiteral("Contato")).SetAsInteger(numero);
    caixa.Open();
    // An existing request for the contact is left as it is, which makes a repeated call harmless:
    // no second row and no second message.
    if (caixa.IsEmpty()) {
        caixa.Insert();
        caixa.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        caixa.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        caixa.FieldByName(QStringLiteral("CONTATO")).SetAsInteger(numero);
        caixa.FieldByName(QStringLiteral("SEQUENCIA")).SetAsInteger(1);
        caixa.FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("P"));
        caixa.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("P"));
        caixa.FieldByName(QStringLiteral("TIPO_OS")).SetAsString(QStringLiteral("X"));
        caixa.FieldByName(QStringLiteral("TIPO_TRANSACAO"))
            .SetAsString(CampoNota(*this, "TIPO_TRANSACAO").AsString());
        caixa.FieldByName(QStringLiteral("TIPO_OPERACAO")).SetAsString(QStringLiteral("E"));
        // toInt gives 0 when the text is empty or not a number.
        caixa.FieldByName(QStringLiteral("CAIXA")).SetAsInteger(sPbCaixa.toInt());
        caixa.Post();
        // ApplyUpdates returns the number of rows that failed, and the argument 0 tolerates none.
        // The throw is a plain Exception, so it reaches the general handler of LancaConsolidacao
        // and undoes the posting.
        if (caixa.ChangeCount() > 0 && caixa.ApplyUpdates(0) > 0) {
            throw Exception(Texto("O pedido ao Frente de Caixa não foi gravado."));
        }
        bPbNotaEnviadaFrenteCaixa = true;
        AvisaFrontend(QStringLiteral("Itens enviados ao Frente de Caixa."), itSemInterrupcao);
    }
    imprime_nota = false;
}

void TdmNotasEntrada::AtualizaEstoqueIndustrializado() {
    if (bPbNotaEntradaErro || CampoNota(*this, "TIPO_INDUSTRIALIZACAO").AsString().isEmpty()) {
        return;
    }
    // A note that was not imported is skipped when its contact has a workshop order number above
    // zero. A missing contact or a null number converts to 0 and lets the update go on. Imported
    // notes are not looked up at all.
    if (!bPbNotaImportada) {
        TValoresSQL contato;
        contato.Inteiro(QStringLiteral("EMPRESA"), CampoNota(*this, "EMPRESA").AsLargeInt())
            .Inteiro(QStringLiteral("REVENDA"), CampoNota(*this, "REVENDA").AsLargeInt())
            .Inteiro(QStringLiteral("CONTATO"), CampoNota(*this, "CONTATO").AsLargeInt());
        if (PrimeiroValorSQL(
                QStringLiteral("select NRO_OS from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and CONTATO = :CONTATO"),
                contato.Params)
                .toLongLong() > 0) {
            return;
        }
    }
    TClientDataSet& itens = *cdsNFEntradaItemCon;
    try {
        // Walks the rows this dataset already holds; it is not opened again here.
        itens.First();
        while (!itens.Eof()) {
            TValoresSQL item;
            item.Sessao()
                .Numero(QStringLiteral("QUANTIDADE"),
                        itens.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat())
                .Inteiro(QStringLiteral("ITEM"),
                         itens.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsLargeInt());
            // The update is relative: 10 in production and a line of 3 leave 7. Two lines of the
            // same part are both subtracted, and a part without a row in the branch changes
            // nothing.
            ExecutaSQL(QStringLiteral(
                           "update PEC_ITEM_REVENDA set QTD_FABRICACAO = QTD_FABRICACAO - :QUANTIDADE where "
                           "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                       item.Params);
            itens.Next();
        }
    } catch (const std::exception&) {
        // The cause is replaced by a fixed text, and the refusal undoes the subtractions already
        // made for earlier lines.
        throw ERecusaLancamento(Texto("Erro ao atualizar estoque do item industrializado."),
                                itSemInterrupcao);
    }
}

void TdmNotasEntrada::MarcaNotaSkarn() {
    if (bPbNotaEntradaErro) {
        return;
    }
    const QString ativo = TSkarnMetodos().SkarnAtivo(Aplicacao->Empresa, Aplicacao->Revenda);
    // Written before the test, so the log also shows the runs in which the service was not active.
    GravaLogPecaSkarn(QStringLiteral("SKARN ATIVO = ") + ativo + QStringLiteral(" Empresa: ") +
                      QString::number(Aplicacao->Empresa) + QStringLiteral(" Revenda: ") +
                      QString::number(Aplicacao->Revenda));
    if (ativo != QLatin1String("S")) {
        return;
    }
    // Keyed by the counter too, so that only this note is marked.
    const TValoresSQL chave = ChaveNota(*this);
    const QString comando =
        QStringLiteral("update FAT_MOVIMENTO_CAPA set TIPO_PROCESSO_SKARN = 'C' where ") + kChave;
    // The logged text has the values written into it for reading; the statement executed below
    // keeps them bound as parameters.
    GravaLogPecaSkarn(QStringLiteral("Update: ") + ComValores(comando, chave.Params));
    ExecutaSQL(comando, chave.Params);
}
