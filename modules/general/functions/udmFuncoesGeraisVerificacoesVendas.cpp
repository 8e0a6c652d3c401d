// Checks and small services of the general-functions module for automaker programs, vehicle
// sales, the workshop, the cash desk, purchase budgets and finance. Values that come from the
// caller reach SQL bound.
#include <QLineEdit>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/NumberText.h"

namespace {

using TValores = std::initializer_list<std::pair<const char*, QVariant>>;

// A query on the program's connection with its values bound (texts as text, numbers as numbers,
// TDateTime given as a double is bound as a date).
std::unique_ptr<TSQLDataSet> Consulta(const QString& sql, TValores valores = {}) {
    auto consulta = std::make_unique<TSQLDataSet>();
    consulta->SetSQLConnection(dmConexao->SQLConnection);
    consulta->SetCommandText(sql);
    // Values are matched by name, so callers can pass one fixed list while the statement varies;
    // VerificarValorDisponivelEmpenho relies on this for its optional conditions.
    for (const auto& [nome, valor] : valores) {
        TParam* parametro = consulta->Params.FindParam(QString::fromLatin1(nome));
        if (!parametro) {
            continue;  // a condition the statement left out
        }
        // The type of the value chooses the binding, and a double is taken for a date. An amount
        // passed as a double would be bound as a day, so a caller has to send it in another form.
        if (valor.metaType().id() == QMetaType::Double) {
            parametro->SetAsDate(valor.toDouble());
        } else if (valor.metaType().id() == QMetaType::QString) {
            parametro->SetAsString(valor.toString());
        } else {
            parametro->SetAsInteger(valor.toLongLong());
        }
    }
    // Opening leaves the cursor on the first row, and several callers loop from there without
    // calling First. The returned pointer owns the query, which ends with the caller's variable.
    consulta->Open();
    return consulta;
}

// The position is the type less one: TIPO_DTC 1 is the first text and 7 the last. CarregaGridDTC
// counts up to 7 and VerificaDTC picks types by number, so a new or moved entry touches both.
const char* const kTiposDTC[] = {"Motor & Câmbio (PCM) - KOEO", "Motor & Câmbio (PCM) - KOEC",
                                 "Motor & Câmbio (PCM) - KOER", "Carroceria", "Chassis", "Comunicação", "Outros"};

// The stored rows name their six codes COD_DTC_1 to COD_DTC_6, while the grid names them DTC1 to
// DTC6. These two helpers keep the pairing, and mixing them up would ask a dataset for a field of
// the other.
QString Codigo(int i) {
    return QStringLiteral("COD_DTC_%1").arg(i);
}
QString Dtc(int i) {
    return QStringLiteral("DTC%1").arg(i);
}

// Looks at the current row of the grid and leaves the cursor alone. Blanks count as a code, since
// the text is not trimmed.
bool SemCodigos(const TDataSet& grade) {
    for (int i = 1; i <= 6; ++i) {
        if (!grade.FieldByName(Dtc(i)).AsString().isEmpty()) {
            return false;
        }
    }
    return true;
}

// A search that moves the cursor: on true it rests on the row found, ready for Edit or Delete, and
// on false it is at the end. With repeated types the first one is found.
bool LocalizaTipo(TDataSet& dados, int tipo) {
    for (dados.First(); !dados.Eof(); dados.Next()) {
        if (dados.FieldByName(QStringLiteral("TIPO_DTC")).AsInteger() == tipo) {
            return true;
        }
    }
    return false;
}

// A statement of the cash-desk closing; the error text when it fails.
QString ExecutaNoFechamento(TSQLConnection& conexao, const QString& sql, const TParams& valores) {
    try {
        conexao.Execute(sql, &valores);
        return QString();
    } catch (const std::exception& erro) {
        // An empty text means success to the caller, so an exception without a message has to give
        // something else.
        const QString texto = QString::fromUtf8(erro.what());
        return texto.isEmpty() ? QStringLiteral("?") : texto;
    }
}

void RelataFechamento(const QString& mensagem, const QString& sql, const QString& erro) {
    // Without dmGeral the failure is not recorded, and the closing goes on.
    if (dmGeral) {
        dmGeral->MensagemErro(QStringLiteral("Encerramento do Caixa"), mensagem, sql, erro, Aplicacao->Usuario,
                              Aplicacao->Empresa, Aplicacao->Revenda, dmGeral->DataHoraBD(false, true));
    }
}

}  // namespace

// ---- automaker programs ----

void TdmFuncoesGerais::CarregaGridDTC(TClientDataSet& dPfCdsGrid, TDataSet& dPfCdsFonte, bool bPfCriarLinhas) {
    // With the flag the grid is rebuilt with one blank row per type, so the user sees all seven
    // even when few have codes. Without it the rows already there are kept and just overwritten
    // where the source has the type.
    if (bPfCriarLinhas) {
        dPfCdsGrid.Close();
        dPfCdsGrid.CreateDataSet();
        for (int tipo = 1; tipo <= 7; ++tipo) {
            dPfCdsGrid.Append();
            dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC")).SetAsInteger(tipo);
            // The description is reached by position, so it must remain the second column of the
            // grid.
            dPfCdsGrid.Fields(1).SetAsString(QString::fromUtf8(kTiposDTC[tipo - 1]));
            for (int i = 1; i <= 6; ++i) {
                dPfCdsGrid.FieldByName(Dtc(i)).SetAsString(QString());
            }
            dPfCdsGrid.Post();
        }
    }
    // Reading starts where the source stands, so the caller must hand it over on its first row; it
    // is left at the end. A source row whose type is not in the grid is passed over, and of two
    // rows with the same type the later one stays.
    while (!dPfCdsFonte.Eof()) {
        if (LocalizaTipo(dPfCdsGrid, dPfCdsFonte.FieldByName(QStringLiteral("TIPO_DTC")).AsInteger())) {
            dPfCdsGrid.Edit();
            for (int i = 1; i <= 6; ++i) {
                dPfCdsGrid.FieldByName(Dtc(i)).SetAsString(dPfCdsFonte.FieldByName(Codigo(i)).AsString());
            }
            dPfCdsGrid.Post();
        }
        dPfCdsFonte.Next();
    }
    // The searches have moved the cursor about; the user gets the grid on its first row.
    dPfCdsGrid.First();
}

void TdmFuncoesGerais::AtualizaDTC(TClientDataSet& dPfCdsGrid, TDataSet& dPfCdsDestino, int iPfNroOS,
                                   int iPfNroLinha) {
    // The way back from the grid to the stored rows. A type without codes has its row deleted if
    // there is one, and a type with codes has its row edited or added. The grid drives the loop,
    // so deleting in the destination does not disturb it.
    for (dPfCdsGrid.First(); !dPfCdsGrid.Eof(); dPfCdsGrid.Next()) {
        const int tipo = dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC")).AsInteger();
        // Rows are told apart by type alone, so the destination must hold just the rows of this
        // order and line. The search also sets the cursor that Delete and Edit below act upon.
        const bool existe = LocalizaTipo(dPfCdsDestino, tipo);
        if (SemCodigos(dPfCdsGrid)) {
            if (existe) {
                dPfCdsDestino.Delete();
            }
            continue;
        }
        if (existe) {
            dPfCdsDestino.Edit();
        } else {
            dPfCdsDestino.Append();
            // The key is written for a new row only; an existing row keeps the one it has.
            dPfCdsDestino.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            dPfCdsDestino.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
            dPfCdsDestino.FieldByName(QStringLiteral("NRO_OS")).SetAsInteger(iPfNroOS);
            dPfCdsDestino.FieldByName(QStringLiteral("TIPO_DTC")).SetAsInteger(tipo);
            // A line of -1 means that the codes belong to the order as a whole, and LINHA and
            // SEQUENCIA then stay unset.
            if (iPfNroLinha != -1) {
                dPfCdsDestino.FieldByName(QStringLiteral("LINHA")).SetAsInteger(iPfNroLinha);
                dPfCdsDestino.FieldByName(QStringLiteral("SEQUENCIA")).SetAsInteger(1);
            }
        }
        // All six codes are copied, blanks included, so a code erased in the grid is erased in the
        // stored row too.
        for (int i = 1; i <= 6; ++i) {
            dPfCdsDestino.FieldByName(Codigo(i)).SetAsString(dPfCdsGrid.FieldByName(Dtc(i)).AsString());
        }
        dPfCdsDestino.Post();
    }
    dPfCdsGrid.First();
}

// Only engine and communication codes count.
bool TdmFuncoesGerais::VerificaDTC(TDataSet& dPfCdsGrid) {
    for (dPfCdsGrid.First(); !dPfCdsGrid.Eof(); dPfCdsGrid.Next()) {
        const int tipo = dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC")).AsInteger();
        // Types 1 to 3 are the engine entries of kTiposDTC and 6 is the communication one. On a
        // hit the cursor stays on that row; with none it goes back to the first.
        if ((tipo <= 3 || tipo == 6) && !SemCodigos(dPfCdsGrid)) {
            return true;
        }
    }
    dPfCdsGrid.First();
    return false;
}

// Marks the order to be sent again with its new status and delivery date. Where the branch does
// not have the integration turned on, the inner select is empty and the update changes no row,
// without an error.
void TdmFuncoesGerais::AtualizaPedidoSalesFord(int pEmpresa, int pRevenda, int pPedido, const QString& pStatus) {
    TParams valores;
    valores.CreateParam(ftString, QStringLiteral("STATUS"))
        .SetAsString(pStatus == QStringLiteral("Entrega") ? QStringLiteral("Billed") : pStatus);
    valores.CreateParam(ftInteger, QStringLiteral("PEDIDO")).SetAsInteger(pPedido);
    valores.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
    valores.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
    // The date is the latest forecast among the delivery appointments of the proposal, and becomes
    // null when it has none. The dealer number ties the order to the branch given, since the order
    // number is compared by itself.
    dmConexao->SQLConnection->Execute(
        QStringLiteral("UPDATE FOR_SALES_PEDIDO SET STATUS = :STATUS, STATUS_ENVIO = 'A', DATA_ENTREGA = (SELECT "
                       "MAX(VAE.DTA_ENTREGA_PREVISTA) FROM VEI_AGENDA_ENTREGA VAE WHERE VAE.PROPOSTA = "
                       "FOR_SALES_PEDIDO.NUMERO_PEDIDO_DMS) WHERE NUMERO_PEDIDO_DMS = :PEDIDO AND NUMERO_DN IN (SELECT "
                       "FP.NUMERO_DN FROM FOR_PARAMETRO FP WHERE FP.EMPRESA = :EMPRESA AND FP.REVENDA = :REVENDA AND "
                       "FP.UTILIZA_SALES_FORCE = 'S')"),
        &valores);
}

bool TdmFuncoesGerais::UtilizaSalesForceFord() {
    if (Aplicacao->Marca() != QStringLiteral("FORD")) {
        return false;
    }
    // The answer is kept in the member, so later calls skip the query. An empty answer looks the
    // same as one not asked for yet and is asked for again.
    if (sPvUtilizaSalesForce.isEmpty()) {
        sPvUtilizaSalesForce = dmConexao->ExecutaSQLString(
            QStringLiteral("SELECT UTILIZA_SALES_FORCE FROM FOR_PARAMETRO WHERE EMPRESA = ") +
            QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") + QString::number(Aplicacao->Revenda));
    }
    return sPvUtilizaSalesForce == QStringLiteral("S");
}

bool TdmFuncoesGerais::UtilizaAgendaOnlineFCA() {
    const QString marca = Aplicacao->Marca();
    // Brands outside the group are answered without going to the database. Unlike
    // UtilizaSalesForceFord, the parameter is read at each call, so a change to it takes effect at
    // once.
    if (marca != QStringLiteral("FIAT") && marca != QStringLiteral("CHRY") && marca != QStringLiteral("JEEP")) {
        return false;
    }
    return dmConexao->ExecutaSQLString(QStringLiteral("SELECT UTILIZA_AGENDAMENTO_ONLINE_FCA FROM FCA_PARAMETRO WHERE "
                                                      "EMPRESA = ") +
                                       QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") +
                                       QString::number(Aplicacao->Revenda)) == QStringLiteral("S");
}

// ---- vehicle sales and the workshop ----

bool TdmFuncoesGerais::VerificaTransacoesVinculadas(int iPfEmpresa, const QString& sPfVeiculo,
                                                    const QString& sPfTransacao, QString& sPfMensErro) {
    // Cleared first, so a true result comes with an empty message, whatever the caller had in it.
    sPfMensErro.clear();
    // The left join keeps a linked type that has no description; it is then listed with its code
    // alone.
    auto vinculos = Consulta(QStringLiteral("SELECT V.TIPO_TRANSACAO_VINCULADA, T.DES_TIPO_TRANSACAO FROM "
                                            "FAT_TIPO_TRANSACAO_VINCULADA V LEFT JOIN FAT_TIPO_TRANSACAO T ON "
                                            "(T.TIPO_TRANSACAO = V.TIPO_TRANSACAO_VINCULADA) WHERE V.TIPO_TRANSACAO = "
                                            ":TRANSACAO ORDER BY V.TIPO_TRANSACAO_VINCULADA"),
                             {{"TRANSACAO", sPfTransacao}});
    // A transaction type without links is free of the rule.
    if (vinculos->IsEmpty()) {
        return true;
    }
    // The newest closed invoice comes first, and that row is the one compared. The search covers
    // the vehicle in the whole company, whichever branch issued the invoice.
    auto ultima = Consulta(QStringLiteral("SELECT MC.NUMERO_NOTA_FISCAL, MC.SERIE_NOTA_FISCAL, MC.TIPO_TRANSACAO, "
                                          "MC.DTA_ENTRADA_SAIDA FROM FAT_MOVIMENTO_VEICULO MV INNER JOIN "
                                          "FAT_MOVIMENTO_CAPA MC ON (MC.EMPRESA = MV.EMPRESA AND MC.REVENDA = MV.REVENDA "
                                          "AND MC.NUMERO_NOTA_FISCAL = MV.NUMERO_NOTA_FISCAL AND MC.SERIE_NOTA_FISCAL = "
                                          "MV.SERIE_NOTA_FISCAL AND MC.TIPO_TRANSACAO = MV.TIPO_TRANSACAO AND "
                                          "MC.CONTADOR = MV.CONTADOR) INNER JOIN VEI_VEICULO VV ON (VV.EMPRESA = "
                                          "MV.EMPRESA AND VV.VEICULO = MV.VEICULO) WHERE MV.EMPRESA = :EMPRESA AND "
                                          "MV.VEICULO = :VEICULO AND MC.STATUS = 'F' ORDER BY MC.DTA_PROCESSAMENTO DESC"),
                           {{"EMPRESA", iPfEmpresa}, {"VEICULO", sPfVeiculo}});
    // A vehicle without an earlier closed invoice has nothing to be compared with and passes.
    if (ultima->IsEmpty()) {
        return true;
    }
    const QString transacaoUltima = ultima->FieldByName(QStringLiteral("TIPO_TRANSACAO")).AsString();
    QString lista;
    for (vinculos->First(); !vinculos->Eof(); vinculos->Next()) {
        // One match is enough. With links to A and B, a last invoice of type B passes and the list
        // gathered so far is dropped; one of type C goes through both and is refused with A and B
        // in the message.
        if (vinculos->Fields(0).AsString() == transacaoUltima) {
            return true;
        }
        lista += QLatin1Char('[') + vinculos->Fields(0).AsString() + QStringLiteral("] ") + vinculos->Fields(1).AsString() +
                 QStringLiteral("\r\n");
    }
    sPfMensErro = QStringLiteral("Nota do tipo [") + sPfTransacao +
                  QStringLiteral("] está vinculada as seguintes transações:\r\n\r\n") + lista +
                  QStringLiteral("\r\nÚltima nota emitida para o veículo [") + sPfVeiculo + QStringLiteral("]:\r\n") +
                  QStringLiteral("-Nota: ") + ultima->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsString() +
                  QStringLiteral("\r\n-Série: ") + ultima->FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString() +
                  QStringLiteral("\r\n-Transação: ") + transacaoUltima + QStringLiteral("\r\n-Data: ") +
                  ultima->FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).AsString() +
                  QStringLiteral("\r\n\r\n*VERIFIQUE O CADASTRO DE TIPOS DE TRANSAÇÃO*\r\n");
    return false;
}

bool TdmFuncoesGerais::PortariaLiberada(int pProposta, int pEmpresa, int pRevenda) {
    // For callers that do not need the date; it is received here and discarded.
    TDateTime data = 0;
    return PortariaLiberada(pProposta, pEmpresa, pRevenda, data);
}

bool TdmFuncoesGerais::PortariaLiberada(int pProposta, int pEmpresa, int pRevenda, TDateTime& pDtLiberacao) {
    auto linhas = Consulta(
        QStringLiteral("SELECT GP.SITUACAO, VAE.DTA_ENTREGA_PREVISTA FROM VEI_PROPOSTA VP INNER JOIN "
                       "FAT_MOVIMENTO_CAPA MC ON (MC.EMPRESA = VP.EMPRESA AND MC.REVENDA = VP.REVENDA AND MC.CONTATO = "
                       "VP.CONTATO) INNER JOIN GER_PORTARIA GP ON (GP.EMPRESA = MC.EMPRESA AND GP.REVENDA = MC.REVENDA AND "
                       "GP.OPERACAO = MC.FATOPERACAO) INNER JOIN VEI_AGENDA_ENTREGA VAE ON (VAE.EMPRESA = VP.EMPRESA AND "
                       "VAE.REVENDA = VP.REVENDA AND VAE.PROPOSTA = VP.PROPOSTA) WHERE VP.EMPRESA = :EMPRESA AND "
                       "VP.REVENDA = :REVENDA AND VP.PROPOSTA = :PROPOSTA"),
        {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}, {"PROPOSTA", pProposta}});
    // No gate record or no delivery appointment counts as not released, and the caller's date is
    // left as it was.
    if (linhas->IsEmpty()) {
        return false;
    }
    for (; !linhas->Eof(); linhas->Next()) {
        // The date is set before the situation is tested, so a refusal returns the date of the row
        // that blocked. When no row blocks, it is the date of the last row read.
        pDtLiberacao = linhas->Fields(1).AsDateTime();
        // A contact may have several invoices, and a single N among them holds the gate. Other
        // situations, null included, count as released.
        if (linhas->Fields(0).AsString() == QStringLiteral("N")) {
            return false;
        }
    }
    return true;
}

bool TdmFuncoesGerais::ExisteVeiculosMaisAntigos(int pfEmpresa, int pfRevenda, int pfProposta,
                                                 const QString& pfVeiculo, QString& pfVeiculoMaisAntigo) {
    // V1 is the vehicle of the proposal and V2 the candidates: same company, model, colour,
    // options, years and package, still in stock and bought earlier. The coalesce to X lets two
    // empty values match, which a plain comparison of nulls would refuse. A candidate held by
    // another proposal of the branch is left out unless that proposal is in situation 8.
    auto candidatos = Consulta(
        QStringLiteral("SELECT V2.VEICULO FROM VEI_VEICULO V1 INNER JOIN OFI_FICHA_SEGUIMENTO F1 ON (F1.CHASSI = "
                       "V1.CHASSI), VEI_VEICULO V2 INNER JOIN OFI_FICHA_SEGUIMENTO F2 ON (F2.CHASSI = V2.CHASSI) INNER "
                       "JOIN VEI_SITUACAO S2 ON (S2.SITUACAO = V2.SITUACAO) WHERE V1.EMPRESA = :EMPRESA AND V1.VEICULO = "
                       ":VEICULO AND V2.EMPRESA = V1.EMPRESA AND V2.VEICULO <> V1.VEICULO AND S2.LOCALIZACAO = 'E' AND "
                       "V2.MODELO = V1.MODELO AND V2.COR = V1.COR AND COALESCE(V2.OPCIONAIS, 'X') = "
                       "COALESCE(V1.OPCIONAIS, 'X') AND F2.ANO_FABRICACAO = F1.ANO_FABRICACAO AND F2.ANO_MODELO = "
                       "F1.ANO_MODELO AND COALESCE(F2.PACOTE, 'X') = COALESCE(F1.PACOTE, 'X') AND "
                       "V2.DTA_COMPRA_FABRICA < V1.DTA_COMPRA_FABRICA AND NOT EXISTS (SELECT 1 FROM VEI_PROPOSTA P WHERE "
                       "P.EMPRESA = V2.EMPRESA AND P.REVENDA = :REVENDA AND P.PROPOSTA <> :PROPOSTA AND P.VEICULO = "
                       "V2.VEICULO AND COALESCE(P.SITUACAO, ' ') <> '8') ORDER BY V2.DTA_COMPRA_FABRICA DESC, V2.VEICULO"),
        {{"EMPRESA", pfEmpresa}, {"VEICULO", pfVeiculo}, {"REVENDA", pfRevenda}, {"PROPOSTA", pfProposta}});
    // The order is by purchase date, newest first, so the vehicle returned is the nearest older
    // one: for a purchase on 10 May with candidates of 1 March and 20 April, it is the one of 20
    // April.
    pfVeiculoMaisAntigo = candidatos->IsEmpty() ? QString() : candidatos->Fields(0).AsString();
    return !candidatos->IsEmpty();
}

bool TdmFuncoesGerais::GravaCheckListInspecao(int pNrOS, const QString& Impressao_Externa,
                                              const QString& Impressao_Interna, const QString& Impressao_Garantia,
                                              const QString& Impressao_Revisao) {
    // The result stays in this member dataset, which the caller reads after a true return; the
    // next call throws it away.
    TClientDataSet& relatorio = *cdsRelCheckListInspecao;
    // The field list can be rebuilt only while the dataset is closed, and CreateDataSet then opens
    // it empty with the new fields. The size matters for texts and is 0 for integers.
    relatorio.Close();
    relatorio.FieldDefs.Clear();
    for (const auto& [nome, tipo, tamanho] : std::initializer_list<std::tuple<const char*, TFieldType, int>>{
             {"KIT", ftInteger, 0},
             {"DES_KIT", ftString, 100},
             {"TIPO", ftString, 1},
             {"ORDEM", ftInteger, 0},
             {"CHECKLIST", ftInteger, 0},
             {"DES_CHECKLIST", ftString, 400},
             {"VERSAO_CHECKLIST", ftString, 10},
             {"DES_TIPO", ftString, 20},
             {"NRO_OS", ftInteger, 0}}) {
        relatorio.FieldDefs.Add(QString::fromLatin1(nome), tipo, tamanho);
    }
    relatorio.CreateDataSet();
    // Each kind adds its letter and a comma unless its flag is N, so an empty flag counts as
    // wanted. The letters are fixed here, and none of the caller's text enters the statement.
    QString tipos;
    if (Impressao_Externa != QStringLiteral("N")) {
        tipos += QStringLiteral("'E',");
    }
    if (Impressao_Interna != QStringLiteral("N")) {
        tipos += QStringLiteral("'I',");
    }
    if (Impressao_Garantia != QStringLiteral("N")) {
        tipos += QStringLiteral("'G',");
        // For the SCA brand the warranty flag brings in service type C as well.
        if (Aplicacao->Marca() == QStringLiteral("SCA")) {
            tipos += QStringLiteral("'C',");
        }
    }
    if (Impressao_Revisao != QStringLiteral("N")) {
        tipos += QStringLiteral("'R',");
    }
    // The closing X takes no comma and so completes the list. With external alone wanted it reads
    // 'E','X', and with nothing wanted it is still a valid list of one.
    tipos += QStringLiteral("'X'");
    // Kits come from two places: the parts of the order, whatever the flags, and its services,
    // limited to the chosen types. The union drops repeats, so a kit present in both is printed
    // once.
    auto linhas = Consulta(
        QStringLiteral("SELECT KC.KIT, K.DES_KIT, C.TIPO, KC.ORDEM, KC.CHECKLIST, C.DES_CHECKLIST, K.VERSAO_CHECKLIST, "
                       "CASE C.TIPO WHEN '0' THEN 'INSPEÇÃO INTERNA' WHEN '1' THEN 'INSPEÇÃO EXTERNA' WHEN '2' THEN "
                       "'VEÍCULO ELEVADO' WHEN '3' THEN 'VEÍCULO NO SOLO' WHEN '4' THEN 'VIAGEM DE TESTE' END DES_TIPO "
                       "FROM PEC_KIT_CHECKLIST KC INNER JOIN PEC_CHECKLIST C ON (C.EMPRESA = KC.EMPRESA AND C.CHECKLIST = "
                       "KC.CHECKLIST) INNER JOIN PEC_KIT K ON (K.EMPRESA = KC.EMPRESA AND K.KIT = KC.KIT) WHERE "
                       "KC.EMPRESA = :EMPRESA AND KC.KIT IN (SELECT P.KIT FROM OFI_PECA_OS P WHERE P.EMPRESA = :EMPRESA "
                       "AND P.REVENDA = :REVENDA AND P.NRO_OS = :NRO_OS AND P.KIT IS NOT NULL UNION SELECT S.KIT FROM "
                       "OFI_SERVICO_OS S INNER JOIN OFI_TIPO_SERVICO T ON (T.EMPRESA = S.EMPRESA AND T.REVENDA = "
                       "S.REVENDA AND T.TIPO_SERVICO = S.TIPO_SERVICO) WHERE S.EMPRESA = :EMPRESA AND S.REVENDA = "
                       ":REVENDA AND S.NRO_OS = :NRO_OS AND S.KIT IS NOT NULL AND T.TIPO_SERVICO_OS IN (") +
            tipos + QStringLiteral(")) ORDER BY KC.KIT, C.TIPO, KC.ORDEM"),
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"NRO_OS", pNrOS}});
    for (; !linhas->Eof(); linhas->Next()) {
        relatorio.Append();
        for (int i = 0; i < linhas->FieldCount(); ++i) {
            // Columns are copied by name, so each column of the select needs a field of the same
            // name in the list above. NRO_OS is not selected and is filled in separately.
            relatorio.FieldByName(linhas->Fields(i).FieldName()).SetValue(linhas->Fields(i).Value());
        }
        relatorio.FieldByName(QStringLiteral("NRO_OS")).SetAsInteger(pNrOS);
        relatorio.Post();
    }
    // False means that the order has no kit with a checklist, and the report would be empty.
    return !relatorio.IsEmpty();
}

int TdmFuncoesGerais::BuscaProximoNroLancamento(int Contato) {
    try {
        // One more than the highest number of the contact in this branch: 7 gives 8, and a contact
        // without requests gets 1.
        auto maior = Consulta(QStringLiteral("SELECT COALESCE(MAX(NRO_LANCAMENTO), 0) + 1 FROM OFI_PECA_SOLICITADA WHERE "
                                             "EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND CONTATO = :CONTATO"),
                              {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CONTATO", Contato}});
        return maior->Fields(0).AsInteger();
    } catch (const std::exception& erro) {
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
        // After the error message the caller gets 1, the same answer as for a contact without
        // requests, so the value does not reveal the failure.
        return 1;
    }
}

QString TdmFuncoesGerais::PegaDescricaoCategoria(const QString& pTipoCategPeca) {
    // The first character alone decides, and case matters: PX gives Peças, p gives Item. An empty
    // text has no character 0 to read, so a null character stands in and falls to the default.
    switch (pTipoCategPeca.isEmpty() ? u'\0' : pTipoCategPeca.at(0).unicode()) {
        case 'A':
            return QStringLiteral("Acessórios");
        case 'C':
            return QStringLiteral("Combustíveis");
        case 'L':
            return QStringLiteral("Lubrificantes");
        case 'O':
            return QStringLiteral("Outros");
        case 'P':
            return QStringLiteral("Peças");
        case 'S':
            return QStringLiteral("Serviços");
        case 'V':
            return QStringLiteral("Veículos");
        default:
            return QStringLiteral("Item");
    }
}

// ---- cash desk, purchase budget and finance ----

// A line whose raise failed keeps its row for the next closing; one that was raised goes with it.
void TdmFuncoesGerais::VerificaAtendemintosBalcaoPendentes(const QString& sPCaixa, TDateTime sPDataCaixa) {
    // Takes the counter lines of the day that are still in situation N and point to an incoming
    // invoice. The register serves as a condition on the branch: it must exist there, and the
    // lines are not divided by register.
    auto linhas = Consulta(
        QStringLiteral("SELECT PB.ATENDE_BALCAO, PB.QUANTIDADE, PB.EMPRESA_NOTA_FISCAL_E, PB.REVENDA_NOTA_FISCAL_E, "
                       "PB.NUMERO_NOTA_FISCAL_E, PB.SERIE_NOTA_FISCAL_E, PB.TIPO_TRANSACAO_E, PB.CONTADOR_E, "
                       "PB.ORDEM_ITEM_NF_E FROM CAC_CONTATO CC INNER JOIN PEC_PECA_BALCAO PB ON (PB.EMPRESA = CC.EMPRESA "
                       "AND PB.REVENDA = CC.REVENDA AND PB.ATENDE_BALCAO = CC.CONTATO) WHERE CC.EMPRESA = :EMPRESA AND "
                       "CC.REVENDA = :REVENDA AND CC.DTA_CONTATO = :DATA AND PB.SITUACAO = 'N' AND "
                       "PB.NUMERO_NOTA_FISCAL_E IS NOT NULL AND EXISTS (SELECT 1 FROM FAT_FRENTE_CAIXA FC WHERE "
                       "FC.EMPRESA = CC.EMPRESA AND FC.REVENDA = CC.REVENDA AND FC.CAIXA = :CAIXA)"),
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"DATA", sPDataCaixa}, {"CAIXA", sPCaixa}});
    // The names serve as the columns read from the line and as the parameters of both statements,
    // so the three must change together.
    static const char* const kChave[] = {"EMPRESA_NOTA_FISCAL_E", "REVENDA_NOTA_FISCAL_E", "NUMERO_NOTA_FISCAL_E",
                                         "SERIE_NOTA_FISCAL_E",   "TIPO_TRANSACAO_E",      "CONTADOR_E",
                                         "ORDEM_ITEM_NF_E"};
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // Lines are handled one by one, each with its own commit or rollback, so a failure in one does
    // not undo those before it.
    for (; !linhas->Eof(); linhas->Next()) {
        // The incoming line's key, with the quantity or the attendance of the statement.
        const auto chave = [&linhas](TParams& valores) {
            for (const char* campo : kChave) {
                const TField& valor = linhas->FieldByName(QString::fromLatin1(campo));
                // The parameter takes the type of the column read, so numbers and texts of the key
                // are bound as what they are.
                valores.CreateParam(valor.DataType(), QString::fromLatin1(campo)).Value = valor.Value();
            }
        };
        // Two separate sets, because the raise needs the quantity and the delete needs the
        // attendance number besides the same key.
        TParams saldo;
        chave(saldo);
        // The quantity goes as text with two decimals and a point, whatever the decimal sign in
        // use: 2.5 may be formatted as 2,50 and is sent as 2.50.
        saldo.CreateParam(ftString, QStringLiteral("QUANTIDADE"))
            .SetAsString(FormatFloat(QStringLiteral("0.00"), linhas->FieldByName(QStringLiteral("QUANTIDADE")).AsFloat())
                             .replace(QLatin1Char(','), QLatin1Char('.')));
        TParams exclusao;
        chave(exclusao);
        exclusao.CreateParam(ftInteger, QStringLiteral("ATENDE_BALCAO"))
            .SetAsInteger(linhas->FieldByName(QStringLiteral("ATENDE_BALCAO")).AsLargeInt());
        const QString saldoSql = QStringLiteral(
            "UPDATE PEC_PECA_DUAS_TRIBUTACOES SET QTDE_SALDO = QTDE_SALDO + :QUANTIDADE WHERE EMPRESA = "
            ":EMPRESA_NOTA_FISCAL_E AND REVENDA = :REVENDA_NOTA_FISCAL_E AND NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL_E "
            "AND SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL_E AND TIPO_TRANSACAO = :TIPO_TRANSACAO_E AND CONTADOR = "
            ":CONTADOR_E AND ORDEM_ITEM_NF = :ORDEM_ITEM_NF_E");
        const QString exclusaoSql = QStringLiteral(
            "DELETE FROM PEC_PECA_BALCAO WHERE EMPRESA_NOTA_FISCAL_E = :EMPRESA_NOTA_FISCAL_E AND REVENDA_NOTA_FISCAL_E "
            "= :REVENDA_NOTA_FISCAL_E AND NUMERO_NOTA_FISCAL_E = :NUMERO_NOTA_FISCAL_E AND SERIE_NOTA_FISCAL_E = "
            ":SERIE_NOTA_FISCAL_E AND TIPO_TRANSACAO_E = :TIPO_TRANSACAO_E AND CONTADOR_E = :CONTADOR_E AND "
            "ORDEM_ITEM_NF_E = :ORDEM_ITEM_NF_E AND ATENDE_BALCAO = :ATENDE_BALCAO");
        // When the caller already has a transaction open, the line joins it, and commit or
        // rollback is left to the caller. Only a transaction begun here is ended here.
        const bool propria = !conexao.InTransaction();
        if (propria) {
            conexao.StartTransaction();
        }
        const QString erroSaldo = ExecutaNoFechamento(conexao, saldoSql, saldo);
        // The delete waits for the raise to succeed; without that, the line would vanish while its
        // quantity was still missing from the balance.
        const QString erroExclusao = erroSaldo.isEmpty() ? ExecutaNoFechamento(conexao, exclusaoSql, exclusao) : QString();
        if (propria) {
            if (erroSaldo.isEmpty() && erroExclusao.isEmpty()) {
                conexao.Commit();
            } else {
                conexao.Rollback();
            }
        }
        // Reported once the line's work is undone, so that the report stays.
        if (!erroSaldo.isEmpty()) {
            RelataFechamento(QStringLiteral("Erro ao atualizar a quantidade de saldo da tabela PEC_PECA_DUAS_TRIBUTACOES"),
                             saldoSql, erroSaldo);
        } else if (!erroExclusao.isEmpty()) {
            RelataFechamento(QStringLiteral("Erro deletar os Atendimentos de Balcão, da tabela PEC_PECA_BALCAO, que não "
                                            "foram enviados ao Frente de Caixa!"),
                             exclusaoSql, erroExclusao);
        }
    }
}

double TdmFuncoesGerais::VerificarValorDisponivelEmpenho(int iOrigem, int iDepartamento, int icliente, int& iOrcamento) {
    // A budget above 0 narrows both statements to it; with 0 the condition is left out, and
    // Consulta passes over the value that has no place in the text.
    const QString orcamento = iOrcamento > 0 ? QStringLiteral(" AND V.ORCAMENTO = :ORCAMENTO") : QString();
    // Finds out first whether the budget has values set for this supplier. If so, both the budget
    // and the pending requests are limited to the supplier; if not, they are taken for the
    // department as a whole.
    const bool porFornecedor =
        !Consulta(QStringLiteral("SELECT 1 FROM GMA_ORCAMENTO_VALORES V WHERE V.FORNECEDOR = :FORNECEDOR AND V.ORIGEM = "
                                 ":ORIGEM AND V.EMPRESA = :EMPRESA AND V.REVENDA = :REVENDA AND V.DEPARTAMENTO = "
                                 ":DEPARTAMENTO") +
                      orcamento,
                  {{"FORNECEDOR", icliente}, {"ORIGEM", iOrigem}, {"EMPRESA", Aplicacao->Empresa},
                   {"REVENDA", Aplicacao->Revenda}, {"DEPARTAMENTO", iDepartamento}, {"ORCAMENTO", iOrcamento}})
             ->IsEmpty();
    const QString fornecedor = porFornecedor ? QStringLiteral(" AND V.FORNECEDOR = :FORNECEDOR") : QString();
    const QString fornecedorSolicitacao = porFornecedor ? QStringLiteral(" AND S.FORNECEDOR = :FORNECEDOR") : QString();
    // Available is the budgeted value less the entries and less the requests still pending.
    // Entries with - use up the budget and those with + give it back: 1000 budgeted, 300 in -, 50
    // in + and 200 requested leave 1000 - (300 - 50) - 200 = 550. Requests count just for origins
    // with the automatic balance turned on.
    auto valores = Consulta(
        QStringLiteral("SELECT V.ORCAMENTO, COALESCE(V.VALOR, 0) - COALESCE((SELECT SUM(CASE L.NATUREZA WHEN '-' THEN "
                       "L.VALOR WHEN '+' THEN -L.VALOR ELSE 0 END) FROM GMA_ORCAMENTO_LCTOS L WHERE L.EMPRESA = "
                       "V.EMPRESA AND L.REVENDA = V.REVENDA AND L.ORCAMENTO = V.ORCAMENTO AND L.DEPARTAMENTO = "
                       "V.DEPARTAMENTO AND L.ORIGEM = V.ORIGEM), 0) - COALESCE((SELECT SUM(M.VALOR_UNITARIO * "
                       "M.QTD_SOLICITADA) FROM GMA_SOLICITACAO S INNER JOIN GMA_SOLICITACAO_MATERIAL M ON "
                       "(M.NRO_SOLICITACAO = S.NRO_SOLICITACAO) INNER JOIN FIN_ORIGEM O ON (O.EMPRESA = S.EMPRESA AND "
                       "O.REVENDA = S.REVENDA AND O.ORIGEM = S.ORIGEM) WHERE S.ORCAMENTO = V.ORCAMENTO AND S.EMPRESA = "
                       "V.EMPRESA AND S.REVENDA = V.REVENDA AND S.ORIGEM = V.ORIGEM AND S.DEPARTAMENTO = V.DEPARTAMENTO") +
            fornecedorSolicitacao +
            QStringLiteral(" AND M.SITUACAO IN (2, 7, 8, 9, 10, 11, 12) AND O.PROCESSO_AUTOMATICO_SALDO = 'S'), 0) "
                           "DISPONIVEL FROM GMA_ORCAMENTO_VALORES V INNER JOIN GMA_ORCAMENTO O ON (O.EMPRESA = V.EMPRESA "
                           "AND O.REVENDA = V.REVENDA AND O.ORCAMENTO = V.ORCAMENTO) WHERE V.ORIGEM = :ORIGEM AND "
                           "V.DEPARTAMENTO = :DEPARTAMENTO AND V.EMPRESA = :EMPRESA AND V.REVENDA = :REVENDA AND O.STATUS = "
                           "'P'") +
            fornecedor + orcamento,
        {{"FORNECEDOR", icliente}, {"ORIGEM", iOrigem}, {"EMPRESA", Aplicacao->Empresa},
         {"REVENDA", Aplicacao->Revenda}, {"DEPARTAMENTO", iDepartamento}, {"ORCAMENTO", iOrcamento}});
    if (valores->IsEmpty()) {
        // The budget number is cleared together with the amount, so the caller can tell that no
        // budget was found from a budget that is used up.
        iOrcamento = 0;
        return 0;
    }
    // The argument also carries the answer back: a caller that sent 0 learns which budget the
    // amount belongs to.
    iOrcamento = valores->Fields(0).AsInteger();
    return valores->Fields(1).AsFloat();
}

bool TdmFuncoesGerais::PermissaoMenuLancamentos(int Menu, int Empresa, int Revenda, qint64 Titulo,
                                                const QString& Duplicata, const QString& txtTipo,
                                                const QString& txtCaminho, const QString& txtTipoOrig) {
    // Permission is looked up for the branch given in the arguments, which may differ from the one
    // in the context. With it the method is silent; without it the user is told what is missing.
    if (dmGeral->PermissaoMenu(Menu, Empresa, Revenda)) {
        return true;
    }
    // The seven texts go in a single arg call, so a percent sign within one of them is not taken
    // for a place to fill.
    ExibeMensagem(QStringLiteral("Para consultar o %1 [%2-%3] da revenda %4.%5 é necessário ter permissão no menu "
                                 "Financeiro > Lançamentos > %6 na revenda do %7.")
                      .arg(txtTipo, QString::number(Titulo), Duplicata, QString::number(Empresa),
                           QString::number(Revenda), txtCaminho, txtTipoOrig),
                  mtWarning, {mbOK});
    return false;
}

double TdmFuncoesGerais::Dravik_ObtemValorContaNegativa(QObject* Sender, TDataSet* dtsValor, const QString& sLcConta,
                                                        TDataSet* cdsValor) {
    try {
        double resultado = 0;
        // The cast gives null for a null sender or a control of another kind, and the value then
        // starts at 0.
        if (auto* edit = qobject_cast<QLineEdit*>(Sender)) {
            // The sign typed does not matter: 150 and -150 both give -150.
            resultado = -std::fabs(StrParaValor(edit->text()));
        }
        // The sources are read in a fixed order and the later one prevails: a dataset given
        // overrides the typed text, and cdsValor overrides dtsValor.
        for (TDataSet* dados : {dtsValor, cdsValor}) {
            if (!dados) {
                continue;
            }
            // Back to 0 for each dataset, so one without the account gives 0 and not the value
            // found before: 200 in dtsValor and no such account in cdsValor return 0.
            resultado = 0;
            for (dados->First(); !dados->Eof(); dados->Next()) {
                if (dados->FieldByName(QStringLiteral("CODIGO")).AsString() == sLcConta) {
                    resultado = -std::fabs(dados->FieldByName(QStringLiteral("VALOR")).AsFloat());
                    // The first row with the account is taken and later ones are not added up. The
                    // break leaves the rows alone, and the next dataset is still read.
                    break;
                }
            }
        }
        return resultado;
    } catch (const std::exception&) {
        // A failure, such as a field that is not in the dataset, gives 0, the same as an account
        // not found.
        return 0;
    }
}
