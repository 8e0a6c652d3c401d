// The service interface of the incoming-invoice module shared by its operations: the run state and
// the question queue, the note's options, the payload's checks and the payment rows of an imported
// note. Every outside value reaches SQL bound.

#include <QVariant>
#include <cmath>
#include <limits>

#include "core/messages/DlgFrontend.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/crm/udmCAC.h"
#include "modules/incoming/uImportarNfePayload.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// Source literals are UTF-8, so accented message text goes through here. QStringLiteral and
// fromLatin1 are kept for text that is plain ASCII.
QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

using TValores = std::vector<std::pair<const char*, QVariant>>;

// The type held by each QVariant picks the SQL parameter type, so callers must pass numbers as
// numbers and dates as QDateTime. Whatever is not int, long long, double or QDateTime falls to the
// default branch and is bound as its string form; an invalid QVariant would therefore be bound as
// an empty string. Names are written without the colon used in the SQL: {"E", 5} fills :E as an
// integer.
TParams Parametros(const TValores& valores) {
    TParams params;
    for (const auto& [nome, valor] : valores) {
        const QString n = QString::fromLatin1(nome);
        switch (valor.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
                params.CreateParam(ftInteger, n).SetAsInteger(valor.toLongLong());
                break;
            case QMetaType::Double:
                params.CreateParam(ftFloat, n).SetAsFloat(valor.toDouble());
                break;
            case QMetaType::QDateTime:
                params.CreateParam(ftDateTime, n).SetAsDateTime(QDateTimeToDateTime(valor.toDateTime()));
                break;
            default:
                params.CreateParam(ftString, n).SetAsString(valor.toString());
        }
    }
    return params;
}

// The first row of a bound query; empty when none.
QVariantList PrimeiraLinha(const QString& sql, const TValores& valores) {
    // A named local, because OpenCursor takes the address of the parameters; declared before the
    // cursor, it also outlives it.
    const TParams params = Parametros(valores);
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    QVariantList linha;
    // Next is called once, so further matching rows are ignored. Values keep the order of the
    // select list, and callers index them by position: reordering the columns of a query means
    // changing the indexes that read it. Callers must test isEmpty before indexing.
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha.append(cursor->Value(i));
        }
    }
    return linha;
}

// Failure reaches the caller only as an exception. No commit happens here; that belongs to whoever
// holds the transaction.
void Executa(const QString& sql, const TValores& valores) {
    const TParams params = Parametros(valores);
    dmConexao->SQLConnection->Execute(sql, &params);
}

// Accepts a whole 64-bit decimal integer once outer blanks are trimmed. " 12 " and "-5" pass; "",
// "12a", "1.5" and a number too large for 64 bits do not. Callers that need a range test it
// themselves.
bool Numerico(const QString& texto) {
    bool ok = false;
    Trim(texto).toLongLong(&ok);
    return ok;
}

// The whole statement or none of it: its own transaction, unless it runs inside the caller's.
class TTransacaoPropria {
public:
    // propria_ is fixed at construction: true only when no transaction was open. If the start
    // fails, the constructor throws and the destructor does not run, so nothing is rolled back
    // that was never begun.
    TTransacaoPropria() : propria_(!dmConexao->EmTransacao()) {
        if (propria_ && !dmConexao->IniciaTransacao()) {
            throw Exception(dmConexao->GetMensagemErro());
        }
    }
    // Runs on each way out of the scope, including an exception. It rolls back only a transaction
    // this object began and that is still open; one begun by the caller is left for the caller to
    // end.
    ~TTransacaoPropria() {
        if (propria_ && dmConexao->EmTransacao()) {
            dmConexao->RollbackTransacao();
        }
    }
    // Must be the last step of the guarded work, since leaving the scope without it undoes the
    // writes. Inside a caller's transaction it does nothing, and the rows stay pending until the
    // caller commits.
    void Confirma() {
        if (propria_ && !dmConexao->ComitaTransacao()) {
            throw Exception(dmConexao->GetMensagemErro());
        }
    }

private:
    bool propria_;
};

}  // namespace

void TdmNotasEntrada::AvisaFrontend(const QString& Mensagem, TDlgFrontInterruptType Interrupcao) {
    // Set before the dialog call, so the flag stands even if that call leaves by an exception.
    // This method does not clear it.
    bPbNotaEntradaErro = true;
    MsgFront->DialogoAviso(Mensagem, Aplicacao->Usuario, Interrupcao, 0);
}

void TdmNotasEntrada::PerguntaFrontend(const QString& Mensagem, const QString& VarResposta,
                                       TDlgFrontInterruptType Interrupcao) {
    // A question raises the same flag as a warning, so a run that still waits for an answer also
    // counts as not completed. VarResposta is the name under which the answer is expected, such as
    // RespostaPreNotaXML, which ValidaImportarNfe then looks at in the payload.
    bPbNotaEntradaErro = true;
    MsgFront->DialogoConfirmacao(Mensagem, Aplicacao->Usuario, Interrupcao, 0, VarResposta);
}

QString TdmNotasEntrada::BuscaSubTipoTransacao(const QString& pTipoTransacao) {
    try {
        const QVariantList linha = PrimeiraLinha(
            QStringLiteral("select SUBTIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :T"),
            {{"T", pTipoTransacao}});
        return linha.isEmpty() ? QString() : linha[0].toString();
    } catch (const std::exception&) {
        // A failed query gives the same empty result as an unknown transaction type or a null
        // column, so callers cannot tell these cases apart.
        return QString();
    }
}

// Reads the row on which cdsNFEntradaCon stands, so that dataset must be open and positioned on
// the note first. The options are members that keep their values until the next call; run this
// again after moving to another note.
void TdmNotasEntrada::CarregaParametrosNota() {
    TClientDataSet& capa = *cdsNFEntradaCon;
    // Only an exact capital "S" counts as yes. Null, empty, "N" and "s" all read as no.
    auto sim = [](const QString& valor) { return valor == QLatin1String("S"); };
    // Columns the consolidation's tables add may not stand yet: a missing one reads as empty.
    auto campo = [&capa](const char* nome) {
        const TField* f = capa.FindField(QString::fromLatin1(nome));
        return f ? f->AsString() : QString();
    };
    bPbFreteCodTributItens = sim(campo("FRETE_USA_CODTRBUT_ITEM"));
    sPbTransacao = campo("TIPO_TRANSACAO");
    // Read through FieldByName rather than the tolerant lookup above: this column is required, and
    // there is no default date to fall back on.
    tPbDataEntradaSaida = capa.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).AsDateTime();
    bPbFechaMovInterna = sim(campo("NF_FECHA_MOV_INT"));
    bPbICMSDesoneradoDescNota = sim(campo("ICMSDESONERADO_DESCONTADONOTA"));
    sPbValICMDesonerado = campo("VAL_ICMS_COMO_DESCONTO");
    sPbValDesconto = campo("VALDESCONTO");
    bPbEhNFEncomEntregaFut = sim(campo("ENCOMENDA_ENTREGA_FUTURA"));
    bPbBaseCalculoReduzida = sim(campo("BASE_CALCULO_REDUZIDA"));

    const QVariantList revenda = PrimeiraLinha(
        QStringLiteral("select ESTPECAS_ST, SOMA_FRETEPF_ICMRET from GER_REVENDA where EMPRESA = :E and "
                       "REVENDA = :R"),
        {{"E", Aplicacao->Empresa}, {"R", Aplicacao->Revenda}});
    // Without a GER_REVENDA row both options become false instead of keeping the values of an
    // earlier note. The isEmpty test also guards the indexing.
    bPbEstpecasSt = !revenda.isEmpty() && sim(revenda[0].toString());
    bPbSomaFretePFIcmret = !revenda.isEmpty() && sim(revenda[1].toString());

    TClientDataSet& parametros = *dmPeca->cdsParametros;
    // The dataset is shared through dmPeca and may still be open for another company or branch.
    // Closing it before setting the parameters makes Open run the query with the new values. It
    // stays open afterwards.
    parametros.Close();
    parametros.Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    parametros.Params.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    parametros.Open();
    auto parametro = [&parametros](const char* nome) {
        return parametros.FieldByName(QString::fromLatin1(nome)).AsString();
    };
    bPbPedeCodTributacao = sim(parametro("PEDE_CODTRIBUTACAO"));
    sPbControleRececimentoCompra = parametro("CONTROLE_RECEBIMENTO_COMPRA");
    bPbBloquearDataEntrada = sim(parametro("BLOQUEAR_DTA_ENTRADA"));

    // The note's own transaction, whatever row the transactions' list stands on.
    const QVariantList transacao = PrimeiraLinha(
        QStringLiteral("select VINC_DOC_FPF, BLOQUEAR_ENTRADA_SEMICMST from FAT_TIPO_TRANSACAO where "
                       "TIPO_TRANSACAO = :T"),
        {{"T", sPbTransacao}});
    // Depends on sPbTransacao having been taken from the note's row earlier in this method. An
    // unknown transaction turns both options off.
    bPbVINC_DOC_FPF = !transacao.isEmpty() && sim(transacao[0].toString());
    bPbBloquearEntradaSemICMST = !transacao.isEmpty() && sim(transacao[1].toString());
}

// Checks do not stop at the first failure in this code: each one reports through AvisaFrontend and
// control moves on to the next, so one pass can gather several messages. Besides checking, it
// fills payload.Transacao from TipoTransacao when that is given.
bool TdmNotasEntrada::ValidaImportarNfe(TImportarNfePayload& payload) {
    const QString falta = Texto("[Erro 2108] Necessário informar %1 para inclusão da Nota Fiscal.");
    if (payload.TipoTransacao.isEmpty()) {
        AvisaFrontend(falta.arg(Texto("a Transação de Entrada")), itExit);
    } else {
        payload.Transacao = payload.TipoTransacao;
    }
    if (payload.ViaTransporte < 1) {
        AvisaFrontend(falta.arg(QStringLiteral("a Via de Transporte")), itExit);
    }
    if (Trim(payload.CodFornecedor).isEmpty()) {
        AvisaFrontend(falta.arg(QStringLiteral("o Fornecedor com UF cadastrado")), itExit);
    } else if (!Numerico(payload.CodFornecedor)) {
        // The code is a number of FAT_CLIENTE: any other text would only fail in the database.
        AvisaFrontend(Texto("Código do fornecedor inválido: [%1].").arg(payload.CodFornecedor), itExit);
    }
    if (Trim(payload.Departamento).isEmpty()) {
        AvisaFrontend(falta.arg(QStringLiteral("o Departamento")), itExit);
    } else if (!Numerico(payload.Departamento) || Trim(payload.Departamento).toLongLong() < 1 ||
               Trim(payload.Departamento).toLongLong() > std::numeric_limits<int>::max()) {
        // The code is a number of GER_DEPARTAMENTO: any other text would be stored cut or as 0.
        AvisaFrontend(Texto("Código do departamento inválido: [%1].").arg(payload.Departamento), itExit);
    }
    // The origin note is looked up only when number, series and transaction are all filled; with
    // one of them blank this check is skipped.
    if (!Trim(payload.NotaOrigem).isEmpty() && !Trim(payload.SerieOrigem).isEmpty() &&
        !Trim(payload.TransacaoOrigem).isEmpty()) {
        if (!Numerico(payload.NotaOrigem)) {
            AvisaFrontend(Texto("Número da nota de origem inválido: [%1].").arg(payload.NotaOrigem), itExit);
        } else {
            // A row found here means a finished header (STATUS 'F') already refers to the origin
            // coupon, matched by coupon number, series and transaction within the session's
            // company and branch. Its own number and series go into the message so the user knows
            // which note to cancel.
            const QVariantList impressa = PrimeiraLinha(
                QStringLiteral("SELECT NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL FROM FAT_MOVIMENTO_CAPA WHERE "
                               "EMPRESA = :E AND REVENDA = :R AND NUMERO_CUPOM = :N AND TIPO_TRANSACAO = :T "
                               "AND NOTA_REFERENTE_NFCE = 'S' AND STATUS = 'F' AND "
                               "SERIE_NF_REFERENTE_NFCE = :S"),
                {{"E", Aplicacao->Empresa},
                 {"R", Aplicacao->Revenda},
                 {"N", Trim(payload.NotaOrigem).toLongLong()},
                 {"T", payload.TransacaoOrigem},
                 {"S", payload.SerieOrigem}});
            if (!impressa.isEmpty()) {
                AvisaFrontend(Texto("[Erro 3706] Já foi Impressa uma Nota Fiscal para esta NFC-e !\r\nCancele a "
                                    "Nota Fiscal nro. [%1]/[%2] antes de devolver a NFC-e!")
                                  .arg(impressa[0].toLongLong())
                                  .arg(impressa[1].toString()),
                              itExit);
            }
        }
    }
    // Asked only while the answer is still null. Once the reply field holds a value the question
    // is not repeated, which lets the import be run again with the answer in place.
    if (payload.ConfirmarUsaPreNota() && payload.RespostaPreNotaXML.isNull()) {
        PerguntaFrontend(Texto("Deseja gerar uma Pré-Nota para o XML importado?"),
                         QStringLiteral("RespostaPreNotaXML"), itAbort);
    }
    // The result is the message object's ErroProcesso state, not a "payload is valid" verdict; the
    // checks above influence it only through the dialogs they raise.
    return MsgFront->ErroProcesso;
}

// Works in two phases: first parameters, bank and instalments are checked without writing, then
// contact and payment rows are written in one transaction. A refused check shows a warning and
// returns normally; a failed write throws. Callers must therefore not read a normal return as
// proof that rows were inserted.
void TdmNotasEntrada::IncluirCondicoesPagamento(TImportarNfePayload& payload) {
    const QString cancelada = Texto(" Inclusão automática de títulos cancelada! ");
    // Goes straight to MsgFront with itSemInterrupcao instead of through AvisaFrontend, so a
    // refusal here does not raise bPbNotaEntradaErro: only the automatic titles are dropped, not
    // the note.
    auto recusa = [this](const QString& texto) {
        MsgFront->DialogoAviso(texto, Aplicacao->Usuario, itSemInterrupcao, 0);
    };
    const TValores revenda{{"E", Aplicacao->Empresa}, {"R", Aplicacao->Revenda}};
    const QVariantList parametro = PrimeiraLinha(
        QStringLiteral("select SIMPL_ENT_NF_PEC_COND_PRAZO, TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, "
                       "ORIGEM_TRAFEGO from PEC_PARAMETRO where EMPRESA = :E and REVENDA = :R"),
        revenda);
    // A missing row or a null column gives 0, and only a negative code is refused just below. With
    // no parameter row at all, the contact check further down stops the run, since its four values
    // are then 0.
    const int condicao = parametro.isEmpty() ? 0 : parametro[0].toInt();
    if (condicao < 0) {
        recusa(Texto("Parâmetro de Código de Condição de Pagamento Padrão para Entrada de Nota Simplificada "
                     "em Faturamento  não encontrado! não encontrado! Inclusão automática de títulos "
                     "cancelada! "));
        return;
    }
    int contato[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Offset by one because column 0 is the payment condition. The array thus holds type,
        // subtype, form and traffic origin, in that order.
        contato[i] = parametro.isEmpty() ? 0 : parametro[i + 1].toInt();
    }
    if (contato[0] < 1 || contato[1] < 1 || contato[2] < 1 || contato[3] < 1) {
        recusa(Texto("Parâmetros de Contato Padrão de Peças não encontrado! ") + cancelada);
        return;
    }
    // Only a bank linked to this condition and marked CONSIDERAR_VENDAS = 'S' qualifies. If
    // several do, the first row returned is used, and the query sets no order.
    const QVariantList banco = PrimeiraLinha(
        QStringLiteral("select frcp.BANCO from FAT_REF_CONDICAO_BANCO frcp INNER JOIN FIN_BANCO fb ON "
                       "(fb.EMPRESA = frcp.EMPRESA AND fb.REVENDA = frcp.REVENDA AND fb.BANCO = frcp.BANCO) "
                       "where frcp.EMPRESA = :E and frcp.REVENDA = :R and frcp.CONDICAO = :C and "
                       "fb.CONSIDERAR_VENDAS = 'S'"),
        {{"E", Aplicacao->Empresa}, {"R", Aplicacao->Revenda}, {"C", condicao}});
    const int codigoBanco = banco.isEmpty() ? 0 : banco[0].toInt();
    if (codigoBanco <= 0) {
        recusa(Texto("Código do Banco para Condição de Pagamento selecionada não encontrado! ") + cancelada);
        return;
    }

    // Every instalment is checked before anything is written: a refusal leaves no partial rows.
    const TNotaFiscalEletronica& nota = *payload.NotaFiscalEletronica;
    // The time of day is cut off so that due dates are compared with the processing day itself,
    // not with a moment within it.
    const TDateTime referencia = std::trunc(Aplicacao->DataProcessamento);
    // Holds the part of the note's total not yet covered by instalments, and shrinks with each
    // accepted one.
    double restante = nota.TotalICMS->vNF;
    if (!std::isfinite(restante)) {
        recusa(Texto("Valor total da nota fiscal inválido! ") + cancelada);
        return;
    }
    struct TParcela {
        int dias;
        double valor;
        double percentual;
        TDateTime vencimento;
    };
    std::vector<TParcela> parcelas;
    int numero = 0;
    for (const auto& titulo : nota.Titulos) {
        ++numero;
        // A value or date that is no number would reach the rows as null or as an undefined day count.
        if (!std::isfinite(titulo->dVenc) || titulo->dVenc > EncodeDate(9999, 12, 31)) {
            recusa(Texto("Data vencimento da parcela %1 inválida! ").arg(numero) + cancelada);
            return;
        }
        if (!std::isfinite(titulo->vDup) || titulo->vDup < 0) {
            recusa(Texto("Valor da parcela %1 inválido! ").arg(numero) + cancelada);
            return;
        }
        const int dias = DiasEntreDatas(titulo->dVenc, referencia);
        // The value -1 is taken as the sign that the due date lies before the processing date, not
        // as a day count to store.
        if (dias == -1) {
            recusa(Texto("Data vencimento (") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), titulo->dVenc) +
                   Texto(") menor que data processamento (") +
                   FormatDateTime(QStringLiteral("dd/mm/yyyy"), referencia) + QStringLiteral(")! ") +
                   cancelada);
            return;
        }
        // An instalment over what is still open has no share of it (and none of an open 0).
        if (titulo->vDup > restante + 0.005 || restante <= 0) {
            recusa(Texto("Valor das parcelas maior que o total da nota fiscal! ") + cancelada);
            return;
        }
        // The percentage is of the amount still open, not of the note's total. A total of 300 in
        // three instalments of 100 gives 100/300 = 33.33, then 100/200 = 50, then 100/100 = 100.
        // The rows must keep this order for the percentages to make sense.
        parcelas.push_back({dias, titulo->vDup, titulo->vDup / restante * 100, titulo->dVenc});
        restante -= titulo->vDup;
    }

    TClientDataSet& capa = *cdsNFEntradaCon;
    // Opened only after the checks, so a refusal never starts a transaction. From here on an
    // exception undoes the contact, the updates and the inserts together, unless the caller owns
    // the transaction. A note without Titulos still gets this far and may receive a contact, but
    // no payment rows.
    TTransacaoPropria transacao;
    int numeroContato = capa.FieldByName(QStringLiteral("CONTATO")).AsInteger();
    // An existing contact is reused; 0 or null means the note has none yet.
    if (numeroContato == 0) {
        numeroContato = dmCAC->NovoContatoSemReler(
            QStringLiteral("F"), QStringLiteral("DIGITACAO NF ENTRADA"), QStringLiteral("P"),
            QStringLiteral("E"), Trim(payload.Departamento).toInt(), contato[0], contato[1],
            Aplicacao->Usuario, Aplicacao->Usuario, Trim(payload.CodFornecedor).toInt(), contato[2],
            contato[3], 0, QString(), QString(), 0, 0);
        // Full key of the note, counter included, shared by both updates. iPbContador must already
        // hold the counter under which this note was saved.
        const TValores chave{{"C", numeroContato},
                             {"E", Aplicacao->Empresa},
                             {"R", Aplicacao->Revenda},
                             {"N", nota.Identificacao->nNF},
                             {"S", payload.Serie},
                             {"T", payload.TipoTransacao},
                             {"K", iPbContador}};
        const QString onde = QStringLiteral(
            " set CONTATO = :C where EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
            "SERIE_NOTA_FISCAL = :S and TIPO_TRANSACAO = :T and CONTADOR = :K");
        // The header and its import parameters must point to the same contact. The table names are
        // fixed literals, which is why they can be joined into the SQL while the values stay
        // bound. The updates go straight to the database; cdsNFEntradaCon is not refreshed here
        // and still shows the old CONTATO.
        for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_PARAMETROS_IMPORTACAO_XML"}) {
            try {
                Executa(QStringLiteral("update ") + QString::fromLatin1(tabela) + onde, chave);
            } catch (const std::exception& e) {
                // Rethrown with the routine and table in front, so the message tells which step
                // failed; leaving the scope then triggers the rollback.
                throw Exception(QStringLiteral("Rotina IncluirCondicoesPagamento: update ") +
                                QString::fromLatin1(tabela) + QStringLiteral("! ") + QString::fromUtf8(e.what()));
            }
        }
    }
    const int operacao = capa.FieldByName(QStringLiteral("FATOPERACAO")).AsInteger();
    // Numbers the instalments from 1 in the order of the note. The same number becomes ORDEM in
    // OFI_FORMA_PAGAMENTO and CONTADOR in FAT_OPERACAO_CONDICAO, which pairs the two rows of one
    // instalment.
    int ordem = 1;
    for (const TParcela& parcela : parcelas) {
        try {
            // Row tied to the contact. CONTADOR is the constant 1 here, so instalments of one
            // contact differ by ORDEM.
            Executa(QStringLiteral(
                        "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, CONDICAO, "
                        "NRO_DIAS, VALOR, PERCENTUAL, ORDEM, ORIGEM, DATA_VENCIMENTO) values (:E, :R, :C, 1, "
                        ":D, :N, :V, :P, :O, 'P', :VENC)"),
                    {{"E", Aplicacao->Empresa},
                     {"R", Aplicacao->Revenda},
                     {"C", numeroContato},
                     {"D", condicao},
                     {"N", parcela.dias},
                     {"V", parcela.valor},
                     {"P", parcela.percentual},
                     {"O", ordem},
                     {"VENC", DateTimeToQDateTime(parcela.vencimento)}});
        } catch (const std::exception& e) {
            throw Exception(QStringLiteral("Rotina IncluirCondicoesPagamento: insert into OFI_FORMA_PAGAMENTO! ") +
                            QString::fromUtf8(e.what()));
        }
        try {
            // Row tied to the operation instead of the contact, and the only one of the two that
            // carries the bank. Here CONTADOR takes the instalment number.
            Executa(QStringLiteral(
                        "insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                        "VAL_OPERACAO_CONDICAO, BANCO, DTA_VENCIMENTO_CHEQUE) values (:E, :R, :OP, :D, :O, :V, "
                        ":B, :VENC)"),
                    {{"E", Aplicacao->Empresa},
                     {"R", Aplicacao->Revenda},
                     {"OP", operacao},
                     {"D", condicao},
                     {"O", ordem},
                     {"V", parcela.valor},
                     {"B", codigoBanco},
                     {"VENC", DateTimeToQDateTime(parcela.vencimento)}});
        } catch (const std::exception& e) {
            throw Exception(QStringLiteral("Rotina IncluirCondicoesPagamento: insert into FAT_OPERACAO_CONDICAO! ") +
                            QString::fromUtf8(e.what()));
        }
        ++ordem;
    }
    // Reached only when all rows were written. Any new write belongs above this line, or it falls
    // outside the all-or-nothing unit.
    transacao.Confirma();
}
