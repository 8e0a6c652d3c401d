// The consolidation of an incoming invoice stored by the payload import, on the demo database: the
// dialogue of calls up to the posting into stock and accounting, a second consolidation refused, the
// checks' refusals, and a posting that fails late leaving the database as it was.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>

#include "PayloadDeAmostra.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "core/messages/DlgFrontend.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/ufrmImportaNFe.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/uImportarNfePayload.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "modules/workshop/udmOficina.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/GatilhoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

QString S(const char* texto) {
    return QString::fromUtf8(texto);
}

constexpr int kNumero = 48213;
const QString kNota = QStringLiteral(
    "FAT_MOVIMENTO_CAPA where EMPRESA = 1 and REVENDA = 1 and NUMERO_NOTA_FISCAL = 48213 and "
    "SERIE_NOTA_FISCAL = "
    "'1' and TIPO_TRANSACAO = 'P21' and CONTADOR = 0");
const QString kPergunta = QStringLiteral("Emitir (Imprimir) Nota Fiscal?");

class Consolidar : public ConexaoDeTeste {
protected:
    Consolidar() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The program's temporary folder is the test's own.
        pastaTemporaria = qgetenv("TMPDIR");
        qputenv("TMPDIR", banco.Folder().toUtf8());
        // The sample's entry date is its issue date.
        Aplicacao->DataProcessamento = EncodeDate(2025, 3, 14);
        anterior = cbMensagemUtils;
        cbMensagemUtils = std::make_shared<TMessageCallback>([this](const nlohmann::json& arg) {
            contabeis.append(QString::fromStdString(arg.get<std::string>()));
            return nlohmann::json(false);
        });
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
        faturamento = std::make_unique<TdmFaturamento>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
        oficina = std::make_unique<TdmOficina>();
        if (pelaImportacaoEmLote) {
            ImportaEmLote();
        } else {
            Importa();
        }
        Posiciona();
    }
    void TearDown() override {
        oficina.reset();
        faturamento2.reset();
        faturamento.reset();
        cac.reset();
        notas.reset();
        peca.reset();
        funcoes.reset();
        geral.reset();
        cbMensagemUtils = anterior;
        qputenv("TMPDIR", pastaTemporaria);
        ConexaoDeTeste::TearDown();
    }

    // The Meridiano sample stored by the payload import, as the outside caller does it.
    void Importa() {
        TImportarNfePayload payload;
        PreparaPayload(payload, QStringLiteral(QUELTA_SOURCE_DIR
                                               "/samples/nfe400-meridiano-regime-normal-10-itens.xml"));
        payload.CodFornecedor =
            Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '") +
                   payload.NotaFiscalEletronica->Emitente->CNPJ.Value() + QStringLiteral("'"))
                .value(0);
        payload.ImportaMVA = referenciaCFOP;
        payload.BuscaNCM = cadastroDoItemBusca;
        payload.APedidos = true;
        notas->ImportarNfe(payload);
        ASSERT_FALSE(notas->MsgFront->ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
        ASSERT_EQ(Conta(kNota), 1);
        notas->bPbNotaEntradaErro = false;
    }
    // The same sample stored by the batch's steps on the import dialog, which is never shown.
    void ImportaEmLote() {
        TfrmImportaNFe dialogo;
        dialogo.AbreSemTela();
        dialogo.edtCodFornecedor->SetText(
            Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '07318446000108'"))
                .value(0));
        dialogo.edtCodFornecedorExit();
        dialogo.edtTransacao->setText(QStringLiteral("P21"));
        dialogo.cbxTipoTransacao->SetKeyValue(QStringLiteral("P21"));
        dialogo.cbxTipoTransacaoClick();
        dialogo.edtDepartamento->SetText(QStringLiteral("10"));
        dialogo.edtNFe->setText(
            QStringLiteral(QUELTA_SOURCE_DIR "/samples/nfe400-meridiano-regime-normal-10-itens.xml"));
        dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));
        dialogo.bPbTrasquel = true;
        dialogo.ImportaXMLPub(false);
        ASSERT_TRUE(dialogo.bPbNotaImportada) << dialogo.sPbMsgErroTrasquel.toStdString();
        dialogo.reject();
        ASSERT_EQ(Conta(kNota), 1);
    }
    // The note, its items and the caller's fields as the outside caller positions them.
    void Posiciona(const QString& transacao = QStringLiteral("P21")) {
        // Keyed as the import left it, with the note's transaction.
        TClientDataSet& capa = *notas->cdsNFEntradaCon;
        capa.Close();
        capa.Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(transacao);
        capa.Open();
        ASSERT_EQ(capa.RecordCount(), 1);
        // The items' sets name the series parameter each its own way.
        auto nota = [](TClientDataSet& itens, const char* serie) {
            itens.Close();
            itens.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
            itens.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
            itens.Params.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(kNumero);
            itens.Params.ParamByName(QString::fromLatin1(serie)).SetAsString(QStringLiteral("1"));
        };
        nota(*notas->cdsItemNFCon, "SerieNotaFiscal");
        notas->cdsItemNFCon->Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(transacao);
        notas->cdsItemNFCon->Params.ParamByName(QStringLiteral("Contador")).SetAsInteger(0);
        nota(*notas->cdsNFEntradaItemCon, "SerieNota");
        notas->cdsNFEntradaItemCon->Open();
        notas->iPbNr_Contato = Linhas(QStringLiteral("select CONTATO from ") + kNota).value(0).toInt();
        notas->sPbSerieNotaFiscal = QStringLiteral("1");
        notas->sPbTipoTransacao = transacao;
    }
    // A call of the dialogue: the caller clears the run's error and gives its answers.
    void Chama() {
        notas->bPbNotaEntradaErro = false;
        notas->Consolidar();
    }
    // The answers that let a run go through without a question.
    void RespondeTudo() {
        notas->sPbRespostaImprimirNF = QStringLiteral("N");
        notas->sPbRespostaItensSemNCM = QStringLiteral("S");
        notas->bPbPerguntou = false;
    }
    QStringList Mensagens() {
        QStringList textos;
        for (int i = 0; i < notas->MsgFront->TotalMsgs(); ++i) {
            textos.append(notas->MsgFront->BuscarMensagem(i));
        }
        return textos;
    }
    QStringList Respostas() {
        QStringList nomes;
        for (const auto& mensagem : notas->MsgFront->ListaDlgMsg) {
            nomes.append(mensagem->VarResposta);
        }
        return nomes;
    }
    QString Status() { return Linhas(QStringLiteral("select STATUS from ") + kNota).value(0); }
    QStringList Lancamentos() {
        return Linhas(
            QStringLiteral("select NATUREZA, CODFISCAL_OPERACAO, VALOR from CTB_LANCAMENTO_NF where "
                           "NUMERO_NOTA_FISCAL = 48213 order by 2, 1"));
    }
    QString Estoque(int item) {
        return Linhas(QStringLiteral(
                          "select QTD_CONTABIL from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 "
                          "and ITEM_ESTOQUE = %1")
                          .arg(item))
            .value(0);
    }

    bool pelaImportacaoEmLote = false;
    ScriptedDialogs dialogos;
    QByteArray pastaTemporaria;
    QStringList contabeis;
    std::shared_ptr<TMessageCallback> anterior;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
    std::unique_ptr<TdmFaturamento> faturamento;
    std::unique_ptr<TdmFaturamento2> faturamento2;
    std::unique_ptr<TdmOficina> oficina;
};

// First call asks whether to print; the answer "N" posts stock and accounting and closes the note;
// consolidating it again is refused and changes nothing.
TEST_F(Consolidar, TheDialogueEndsWithTheNotePostedAndASecondConsolidationIsRefused) {
    const QString estoqueAntes = Estoque(13);
    Chama();
    EXPECT_EQ(Mensagens(), QStringList{kPergunta});
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaImprimirNF")});
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_NE(Status(), QStringLiteral("F"));
    EXPECT_TRUE(Lancamentos().isEmpty());

    notas->sPbRespostaImprimirNF = QStringLiteral("N");
    notas->bPbPerguntou = false;
    Chama();
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString()
                                            << contabeis.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(Mensagens().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("F"));
    EXPECT_EQ(notas->cdsNFEntradaCon->FieldByName(QStringLiteral("STATUS")).AsString(), QStringLiteral("F"));
    EXPECT_EQ(estoqueAntes.toDouble() + 24, Estoque(13).toDouble());
    EXPECT_FALSE(Lancamentos().isEmpty());
    EXPECT_EQ(
        Linhas(QStringLiteral("select USUARIO, case when UF_CLIENTE is not null then 1 else 0 end from ") +
               kNota),
        QStringList{QStringLiteral("7|1")});
    EXPECT_FALSE(dmConexao->EmTransacao());

    const QStringList consolidado = Banco();
    Chama();
    EXPECT_EQ(Mensagens(),
              QStringList{S("Nota Fiscal já foi consolidada. A consolidação não será realizada.")});
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_EQ(Banco(), consolidado);
}

// A call refused at a check or waiting for an answer leaves nothing behind: no order line stamped with
// the invoice, no user or state stamped on the note, no audit row; calling again repeats nothing.
TEST_F(Consolidar, ARefusedOrUnansweredCallLeavesTheDatabaseAsItWas) {
    const QStringList antes = Banco();
    Chama();
    ASSERT_EQ(Mensagens(), QStringList{kPergunta});
    EXPECT_EQ(Banco(), antes);
    // Called again without the answer, the question is asked again and nothing is posted.
    Chama();
    EXPECT_EQ(Mensagens(), QStringList{kPergunta});
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
    // Refused by later checks, after the order lines and the note were stamped: printing asked by a
    // user who is no seller, then by a seller without a cash desk. Each refusal stands at every call.
    RespondeTudo();
    notas->sPbRespostaImprimirNF = QStringLiteral("S");
    Aplicacao->CaixaUsuarioRevenda = 0;
    auto recusadaDuasVezes = [this](const QString& erro, const QStringList& banco) {
        for (int chamada = 0; chamada < 2; ++chamada) {
            Chama();
            EXPECT_TRUE(notas->bPbNotaEntradaErro);
            EXPECT_TRUE(Mensagens().join(QLatin1Char('/')).contains(erro))
                << Mensagens().join(QStringLiteral(" / ")).toStdString();
            EXPECT_EQ(Banco(), banco);
            EXPECT_FALSE(dmConexao->EmTransacao());
        }
    };
    recusadaDuasVezes(QStringLiteral("[Erro 2031]"), antes);
    Executa(
        QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) "
                       "values (1, 1, 62, 7, 10)"));
    recusadaDuasVezes(QStringLiteral("[Erro 2066]"), Banco());
    EXPECT_NE(Status(), QStringLiteral("F"));
}

// A stored quantity of zero or below is refused before anything is stamped or posted.
TEST_F(Consolidar, AZeroOrNegativeStoredQuantityIsRefused) {
    const QString item =
        Linhas(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = "
                              "48213 and ORDEM = 1"))
            .value(0);
    for (const char* quantidade : {"-10", "0"}) {
        Executa(QStringLiteral(
                    "update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1 where NUMERO_NOTA_FISCAL = 48213 and "
                    "ORDEM = 1")
                    .arg(QLatin1String(quantidade)));
        const QStringList antes = Banco();
        RespondeTudo();
        Chama();
        EXPECT_EQ(Mensagens(),
                  QStringList{S("Quantidade do item [%1] (ordem 1) inválida: [%2]. A consolidação não "
                                "será realizada.")
                                  .arg(item, QLatin1String(quantidade))});
        EXPECT_TRUE(notas->bPbNotaEntradaErro);
        EXPECT_EQ(Banco(), antes) << quantidade;
    }
}

// A call made while the previous call's error is still set runs only the steps that ignore it: with
// the print question settled, nothing is queued and nothing is posted.
TEST_F(Consolidar, ACallWithThePreviousErrorStillSetPostsNothing) {
    Chama();
    ASSERT_EQ(Mensagens(), QStringList{kPergunta});
    notas->sPbRespostaImprimirNF = QStringLiteral("N");
    notas->Consolidar();
    EXPECT_TRUE(Mensagens().isEmpty());
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_NE(Status(), QStringLiteral("F"));
}

// Items without NCM: the question is queued with the print question (which runs after an error);
// "N" refuses, "S" goes on to the posting.
TEST_F(Consolidar, ItemsWithoutNcmAskAndTheAnswerDecides) {
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = null where EMPRESA = 1 and ITEM_ESTOQUE "
                       "= 13"));
    Chama();
    EXPECT_EQ(Mensagens(),
              (QStringList{S("Existem itens que estão sem NCM informado (Log). \r\nDeseja Continuar ?"),
                           kPergunta}));
    EXPECT_EQ(Respostas(),
              (QStringList{QStringLiteral("RespostaItensSemNCM"), QStringLiteral("RespostaImprimirNF")}));
    EXPECT_EQ(notas->cdsLog->RecordCount(), 1);
    EXPECT_EQ(notas->cdsLog->FieldByName(QStringLiteral("OCORRENCIA")).AsString(),
              QStringLiteral("ITEM SEM NCM"));

    notas->sPbRespostaImprimirNF = QStringLiteral("N");
    notas->sPbRespostaItensSemNCM = QStringLiteral("N");
    notas->bPbPerguntou = false;
    Chama();
    EXPECT_EQ(
        Mensagens(),
        QStringList{S("Resposta confirmação continuar com itens sem NCM foi não, processo cancelado!")});
    EXPECT_NE(Status(), QStringLiteral("F"));

    notas->sPbRespostaItensSemNCM = QStringLiteral("S");
    notas->bPbPerguntou = false;
    Chama();
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(Status(), QStringLiteral("F"));
}

// Printing sends a note that the system numbers (its number is still its contact) to the front
// cash once, instead of posting it; an issued note is refused and the posting undone.
TEST_F(Consolidar, APrintedNoteGoesToTheFrontCashOnceInsteadOfBeingPosted) {
    Executa(QStringLiteral(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, "
        "1, 9077, 7, 10)"));
    Executa(
        QStringLiteral("insert into GER_ALERTA_TRANSFERENCIA (EMPRESA, REVENDA, NUMERO_NF, SERIE_NF, "
                       "TIPO_TRANSACAO, CONTADOR, USUARIO) values (1, 1, 48213, '1', 'P21', 0, 7)"));
    const QString alerta = QStringLiteral("select STATUS, ATENDEU_ALERTA from GER_ALERTA_TRANSFERENCIA");
    Executa(
        QStringLiteral("update FAT_MOVIMENTO_CAPA set VALDESCONTO = 10 where NUMERO_NOTA_FISCAL = 48213"));
    const double mercadoria =
        Linhas(QStringLiteral("select TOT_MERCADORIA from ") + kNota).value(0).toDouble();
    Posiciona();
    Aplicacao->CaixaUsuarioRevenda = 3;
    notas->sPbRespostaImprimirNF = QStringLiteral("S");
    Chama();
    EXPECT_EQ(Mensagens(),
              QStringList{S("Nota Fiscal já emitida, não é possível enviar ao Frente de Caixa.")});
    EXPECT_TRUE(notas->bPbNotaJaEmitidaFrenteCaixa);
    EXPECT_EQ(Conta(QStringLiteral("FAT_FRENTE_CAIXA where CONTATO = 48213")), 0);
    EXPECT_EQ(Linhas(alerta), QStringList{QStringLiteral("<null>|<null>")});

    notas->iPbNr_Contato = kNumero;
    notas->bPbPerguntou = false;
    Chama();
    EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("Itens enviados ao Frente de Caixa.")});
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_TRUE(notas->bPbNotaEnviadaFrenteCaixa);
    EXPECT_FALSE(notas->imprime_nota);
    const QString caixa = QStringLiteral(
        "select ORIGEM, SITUACAO, TIPO_OS, TIPO_TRANSACAO, TIPO_OPERACAO, CAIXA from FAT_FRENTE_CAIXA where "
        "EMPRESA "
        "= 1 and REVENDA = 1 and CONTATO = 48213");
    EXPECT_EQ(Linhas(caixa), QStringList{QStringLiteral("P|P|X|P21|E|3")});
    EXPECT_EQ(Linhas(alerta), QStringList{QStringLiteral("A|S")});
    EXPECT_NE(Status(), QStringLiteral("F"));
    EXPECT_TRUE(Lancamentos().isEmpty());

    notas->bPbPerguntou = false;
    Chama();
    EXPECT_TRUE(Mensagens().isEmpty());
    EXPECT_FALSE(notas->bPbNotaEnviadaFrenteCaixa);
    EXPECT_EQ(Linhas(caixa).size(), 1);
    // The discount was taken from the goods once, by the call that sent the note.
    EXPECT_DOUBLE_EQ(Linhas(QStringLiteral("select TOT_MERCADORIA from ") + kNota).value(0).toDouble(),
                     mercadoria - 10);
}

// The document service's mark goes to this note only (not to another counter of the same number),
// with its log line in the program's folder; the NCM working table is the note's own, a stale file
// of that name is never read, and it is gone at the end.
TEST_F(Consolidar, TheDocumentServiceMarkAndTheNcmTableBelongToThisNoteOnly) {
    Executa(QStringLiteral("update GER_REVENDA set ATIVO_SKARN = 'S' where EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, STATUS) values (1, 1, 48213, '1', 'P21', 1, 'A')"));
    const QString tabela = QDir(banco.Folder()).filePath(QStringLiteral("TMP_NCM_1_1_48213_1_P21_0.XML"));
    QFile velha(tabela);
    ASSERT_TRUE(velha.open(QIODevice::WriteOnly));
    velha.write("<nada que se leia");
    velha.close();
    Posiciona();
    RespondeTudo();
    Chama();
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(
        Linhas(QStringLiteral("select CONTADOR, STATUS, TIPO_PROCESSO_SKARN from FAT_MOVIMENTO_CAPA where "
                              "NUMERO_NOTA_FISCAL = 48213 order by CONTADOR")),
        (QStringList{QStringLiteral("0|F|C"), QStringLiteral("1|A|<null>")}));
    EXPECT_FALSE(QFile::exists(tabela));
    QFile log(QDir(banco.Folder()).filePath(QStringLiteral("LogPecaSkarn.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString linhas = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(linhas.contains(QStringLiteral(" : SKARN ATIVO = S Empresa: 1 Revenda: 1")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("CONTADOR = 0"))) << linhas.toStdString();

    // A key whose text would leave the folder names no file.
    TClientDataSet& capa = *notas->cdsNFEntradaCon;
    capa.Edit();
    capa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(QStringLiteral("../"));
    EXPECT_THROW(notas->CriaNCMsDaDITMP(), std::exception);
    capa.Cancel();
}

// A zero quantity never reaches the automaker's value check: it is refused before the item pass.
TEST_F(Consolidar, AZeroQuantityIsRefusedBeforeTheAutomakersValueCheck) {
    Aplicacao->SetMarca(QStringLiteral("CUMI"));
    Executa(QStringLiteral(
        "update FAT_MOVIMENTO_ITEM set QUANTIDADE = 0 where NUMERO_NOTA_FISCAL = 48213 and ORDEM = "
        "1"));
    const QString item =
        Linhas(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL "
                              "= 48213 and ORDEM = 1"))
            .value(0);
    RespondeTudo();
    Chama();
    EXPECT_EQ(Mensagens(),
              QStringList{S("Quantidade do item [%1] (ordem 1) inválida: [0]. A consolidação não "
                            "será realizada.")
                              .arg(item)});
    EXPECT_TRUE(notas->MsgFront->InterrupcaoExit());
    EXPECT_NE(Status(), QStringLiteral("F"));
}

// A returned note (a transaction of sub-type "D") reopens the demo workshop order its original
// invoice closed, within the consolidation.
TEST_F(Consolidar, AReturnedNoteReopensTheWorkshopOrderOfItsOriginalInvoice) {
    // The workshop's invoice of the demo order, returned by this note, and its later service invoice
    // of the same order, cancelled.
    const QString capa = QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, "
        "CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, CLIENTE, CONTATO, TIPO_OS, "
        "TIPO_NF_OS, FATOPERACAO) values (1, 1, %1, '1', 'O21', 0, '%2', TO_DATE('%3/03/2025', "
        "'DD/MM/YYYY'), "
        "TO_DATE('%3/03/2025', 'DD/MM/YYYY'), TO_DATE('%3/03/2025', 'DD/MM/YYYY'), 701, 900003, 'E', 'E', "
        "%4)");
    Executa(capa.arg(1490).arg(QStringLiteral("F"), QStringLiteral("05")).arg(991490));
    Executa(capa.arg(1491).arg(QStringLiteral("C"), QStringLiteral("06")).arg(991491));
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO, VAL_TOTAL) values (1, 1, 1491, '1', 'O21', 0, 1, "
        "310, 120)"));
    for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"}) {
        Executa(QStringLiteral("update %1 set TIPO_TRANSACAO = 'P23' where NUMERO_NOTA_FISCAL = 48213")
                    .arg(QLatin1String(tabela)));
    }
    Executa(QStringLiteral(
        "insert into FAT_CODIGO_CONTABIL (EMPRESA, REVENDA, CODIGO_CONTABIL, DES_CODIGO_CONTABIL, "
        "TIPO_TRANSACAO, CODFISCAL_OPERACAO, CONTA_DEBITO, CONTA_CREDITO) select EMPRESA, REVENDA, "
        "CODIGO_CONTABIL + 5000, DES_CODIGO_CONTABIL, 'P23', CODFISCAL_OPERACAO, CONTA_DEBITO, "
        "CONTA_CREDITO from FAT_CODIGO_CONTABIL where TIPO_TRANSACAO = 'P21'"));
    Posiciona(QStringLiteral("P23"));
    notas->bPbDevolucao = true;
    notas->iPbfat_operacao_ori = 991490;
    RespondeTudo();
    Chama();
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString()
                                            << contabeis.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(notas->sPbSubTipoTransacao, QStringLiteral("D"));
    EXPECT_EQ(Linhas(QStringLiteral("select SITUACAO_OS from OFI_ORDEM_SERVICO where NRO_OS = 5102")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(
        Linhas(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 48213")),
        QStringList{QStringLiteral("F")});
}

// For the VW brand the items settled on orders are written to the programme's order rows with their
// whole quantity and order kind; a vehicle's parts are booked as its expense, and an expense of the
// same document already there refuses the posting as a whole.
TEST_F(Consolidar, VwOrderRowsAndTheVehicleExpenseArePostedWithTheNote) {
    Aplicacao->SetMarca(QStringLiteral("VW"));
    for (const char* sql :
         {"insert into VWB_PARAMETRO (EMPRESA, REVENDA, VUVODUZO) values (1, 1, 'S')",
          "insert into FAT_FONTE (FONTE, DES_FONTE, TIPO_FONTE) values (9801, 'Fabrica', '1')",
          "update PEC_PEDIDO set TIPO_PEDIDO_VW = '11' where EMPRESA = 1 and REVENDA = 1 and PEDIDO = 318",
          "update FAT_MOVIMENTO_ITEM set PEDIDO = 318, REVENDA_PEDIDO = 1, QUANTIDADE = 2.9 where "
          "NUMERO_NOTA_FISCAL = 48213 and ORDEM = 1",
          "update FAT_MOVIMENTO_CAPA set FONTE = 9801, VEICULO_ORIGEM_ITEM = 'AUR-0001' where "
          "NUMERO_NOTA_FISCAL = "
          "48213",
          "update PEC_PARAMETRO set DESPESA_ENTRADA_PECAS_VEI = 1 where EMPRESA = 1 and REVENDA = 1"}) {
        Executa(QString::fromLatin1(sql));
    }
    Executa(
        QStringLiteral("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, DOCUMENTO, "
                       "CONTADOR) values (1, 'AUR-0001', 1, 7, 48213, 0)"));
    Posiciona();
    RespondeTudo();
    Chama();
    EXPECT_EQ(Mensagens(),
              QStringList{S("Já existe uma Nota Fiscal de Despesa com o mesmo número cadastrada para o "
                            "Veículo informado. \r\nÉ necessário excluir os Itens e alterar o número do "
                            "contador!")});
    EXPECT_NE(Status(), QStringLiteral("F"));
    EXPECT_EQ(Conta(QStringLiteral("VWB_PEDIDO")), 0);

    Executa(QStringLiteral("delete from VEI_DESPESA_VEICULO where SEQUENCIA = 7"));
    Chama();
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select ORDEM, QUANTIDADE, TIPO_BAIXA, TIPO_PEDIDO, INCLUIDO from VWB_PEDIDO where "
                  "NUMERO_NOTA_FISCAL = 48213")),
              QStringList{QStringLiteral("1|2|E|A|S")});
    EXPECT_EQ(
        Linhas(QStringLiteral(
                   "select DESPESA, SEQUENCIA, TIPO, COMPOE_CUSTO_CONTABIL, case when VAL_DESPESA_VEICULO = "
                   "(select round(TOT_MERCADORIA, 2) from %1) then 1 else 0 end from "
                   "VEI_DESPESA_VEICULO where "
                   "VEICULO = 'AUR-0001' and DOCUMENTO = 48213")
                   .arg(kNota)),
        QStringList{QStringLiteral("1|2|NF|S|1")});
}

// A case of the tables below: its name, the statements that arrange it and the message it gives.
struct TCaso {
    const char* nome;
    const char* arranjo;
    const char* mensagem;
};

class Recusas : public Consolidar, public ::testing::WithParamInterface<TCaso> {};

// Each check refuses with its own words and nothing is posted.
TEST_P(Recusas, TheCheckRefusesWithItsMessage) {
    Executa(QString::fromUtf8(GetParam().arranjo));
    Posiciona();
    RespondeTudo();
    Chama();
    EXPECT_EQ(Mensagens(), QStringList{QString::fromUtf8(GetParam().mensagem)});
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_NE(Status(), QStringLiteral("F"));
    EXPECT_TRUE(Lancamentos().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Verificacoes, Recusas,
    ::testing::Values(
        TCaso{"OutroAno",
              "update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = TO_DATE('05/03/2024', 'DD/MM/YYYY') where "
              "NUMERO_NOTA_FISCAL = 48213",
              "Mês e Ano de Entrada do Documento devem coincidir com Mês e Ano de Processamento."},
        TCaso{"EntregaFutura",
              "update FAT_MOVIMENTO_CAPA set ENCOMENDA_ENTREGA_FUTURA = 'S' where NUMERO_NOTA_FISCAL = 48213",
              "Foi marcado o campo <Nota é de Encomendas p/Recebimento Futuro.>, porém, não houve importação "
              "dos dados da nota de simples fatura\r\nPara continuar, desmarque esta opção ou faça a "
              "importação!"},
        TCaso{"Estorno",
              "update FAT_MOVIMENTO_CAPA set NF_AJUSTE_ESTORNO = 'S' where NUMERO_NOTA_FISCAL = 48213",
              "Necessario informar uma justificativa para a geração da nota de Ajuste de Estorno!\r\n "
              "Informe a "
              "justificativa na aba < Observação Alterada >"},
        TCaso{"Frete", "update FAT_MOVIMENTO_CAPA set VAL_FRETE = 12.5 where NUMERO_NOTA_FISCAL = 48213",
              "Diferença entre Valor do Frete informado na aba < Valores > Valores Acessórios campo Frete > "
              "[12,50] e a soma dos valores dos Fretes informados nos itens [0,00]. Estes dois valores "
              "precisam "
              "fechar entre si."}),
    [](const ::testing::TestParamInfo<TCaso>& info) { return std::string(info.param.nome); });

// A posting step made to fail: the arrangement's statements (split at "|"), and a trigger refusing
// a write when one is named.
struct TFalha {
    const char* nome;
    const char* arranjo;
    TGatilhoDeTeste gatilho;
    const char* mensagem;
};

class FalhasNoLancamento : public Consolidar, public ::testing::WithParamInterface<TFalha> {};

// A posting step that fails undoes the whole posting, the stock and the header mark included, and
// says why on the queue.
TEST_P(FalhasNoLancamento, LeaveTheNoteAndEveryTableAsTheyWere) {
    for (const QString& sql : QString::fromUtf8(GetParam().arranjo).split(QLatin1Char('|'))) {
        Executa(sql);
    }
    if (!GetParam().gatilho.Nome.isEmpty()) {
        CriaGatilhoQueRecusa(banco.Connection(), GetParam().gatilho, QStringLiteral("falha"));
    }
    Posiciona();
    Chama();
    ASSERT_EQ(Mensagens(), QStringList{kPergunta});
    RespondeTudo();
    const QStringList antes = Banco();

    Chama();

    EXPECT_EQ(Mensagens(), QStringList{QString::fromUtf8(GetParam().mensagem)});
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
    EXPECT_NE(notas->cdsNFEntradaCon->FieldByName(QStringLiteral("STATUS")).AsString(), QStringLiteral("F"));
}

INSTANTIATE_TEST_SUITE_P(
    Lancamento, FalhasNoLancamento,
    ::testing::Values(
        TFalha{"ContabilidadeRecusada",
               "delete from FAT_CODIGO_CONTABIL where TIPO_TRANSACAO = 'P21'",
               {},
               "A integração contábil da nota fiscal foi recusada. A consolidação não foi realizada."},
        TFalha{"EstoqueIndustrializado",
               "update FAT_MOVIMENTO_CAPA set TIPO_INDUSTRIALIZACAO = '2' where NUMERO_NOTA_FISCAL = 48213|"
               // A quantity the posting's update changes, which is what the server's trigger sees.
               "update PEC_ITEM_REVENDA set QTD_FABRICACAO = 100",
               {QStringLiteral("FALHA_FABRICACAO"), QStringLiteral("before update of QTD_FABRICACAO"),
                QStringLiteral("PEC_ITEM_REVENDA"), QString()},
               "Erro ao atualizar estoque do item industrializado."}),
    [](const ::testing::TestParamInfo<TFalha>& info) { return std::string(info.param.nome); });

// A sample the batch imported is totalised and consolidated through the service interface, and
// consolidating it again is refused.
class ConsolidarDoLote : public Consolidar {
protected:
    ConsolidarDoLote() { pelaImportacaoEmLote = true; }
};

TEST_F(ConsolidarDoLote, TheBatchsNoteIsTotalisedConsolidatedAndRefusedASecondTime) {
    // The caller opens the note's items with the module's own query.
    notas->cdsItemNFCon->CommandText =
        notas->MontaSQLdtsNFEntradaItemCon(1, 1, kNumero, QStringLiteral("1"), QStringLiteral("P21"), 0);
    Posiciona();
    notas->cdsItemNFCon->Open();
    RespondeTudo();
    notas->bPbNotaEntradaErro = false;
    notas->Totalizar(true);
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    Chama();
    EXPECT_FALSE(notas->bPbNotaEntradaErro) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(Status(), QStringLiteral("F"));
    EXPECT_FALSE(Lancamentos().isEmpty());

    Chama();
    EXPECT_EQ(Mensagens(),
              QStringList{S("Nota Fiscal já foi consolidada. A consolidação não será realizada.")});
}

}  // namespace
