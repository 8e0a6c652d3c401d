// The payload import of the incoming-invoice module on the demo database with the sample invoices:
// the same rows as the batch import of the same files, the question round trip, the item mapping,
// the new stock item handed back, duplicates, the payment rows, and every refusal leaving the
// database as it was.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <memory>

#include "PayloadDeAmostra.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "core/messages/DlgFrontend.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/ufrmImportaNFe.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/uImportarNfePayload.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/GatilhoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Expected messages carry accented Portuguese text, so they are decoded as UTF-8; a Latin-1
// conversion would turn each accented letter into two characters and the comparison would fail.
QString S(const char* texto) {
    return QString::fromUtf8(texto);
}

// QUELTA_SOURCE_DIR is joined to the literal at compile time, so it must expand to a quoted
// string. The samples are thus found in the source tree whatever the working directory is.
QString Amostra(const QString& nome) {
    return QStringLiteral(QUELTA_SOURCE_DIR "/samples/") + nome;
}

// The counts of 10 item rows in the tests below belong to this file; another file in its place
// would need other numbers.
const QString kMeridiano = QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml");
// A second note with a number of its own, for tests that need another import beside Meridiano's,
// and the base of the instalment tests.
const QString kHorizonte = QStringLiteral("nfe400-horizonte-duplicatas-volumes.xml");

// The accessory shop's two items, which the demo leaves out.
const char* const kItensForaDoDemo[] = {
    "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, MARCA, "
    "GRUPO, GRUPO_DESCONTO, CATEGORIA, UNIDADE_MEDIDA, QTD_EMBALAGEM, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, "
    "PRECO_A_VISTA, PRECO_CUSTO, POSICAO_FISCAL, ORIGEM_PECA, SITUACAO, DTA_DO_CADASTRO, "
    "MANUFATURA_PROPRIA_TERCEIROS, ARREDONDA_TRUNCA, BASE_DA_TROCA) VALUES (1, 29, 'SR-0415', 'SR-0415', "
    "'Jogo de tapetes de borracha', 'QLT', 2, 2, 2, 'JG', 1, 45.90, 45.90, 45.90, 0, '40169990', 'N', 'A', "
    "TO_DATE('05/01/2026', 'DD/MM/YYYY'), 'T', 'T', 'N')",
    "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, MARCA, "
    "GRUPO, GRUPO_DESCONTO, CATEGORIA, UNIDADE_MEDIDA, QTD_EMBALAGEM, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, "
    "PRECO_A_VISTA, PRECO_CUSTO, POSICAO_FISCAL, ORIGEM_PECA, SITUACAO, DTA_DO_CADASTRO, "
    "MANUFATURA_PROPRIA_TERCEIROS, ARREDONDA_TRUNCA, BASE_DA_TROCA) VALUES (1, 30, 'SR-1102', 'SR-1102', "
    "'Calha de chuva dianteira', 'QLT', 2, 2, 2, 'PC', 1, 38.50, 38.50, 38.50, 0, '87082999', 'N', 'A', "
    "TO_DATE('05/01/2026', 'DD/MM/YYYY'), 'T', 'T', 'N')",
    "INSERT INTO PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) VALUES (1, 29, 29)",
    "INSERT INTO PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) VALUES (1, 30, 30)",
};

// Columns drawn from counters or the clock: the two paths differ there by design.
const QStringList kVariaveis{QStringLiteral("OPERACAO"), QStringLiteral("FATOPERACAO"),
                             QStringLiteral("CONTATO"), QStringLiteral("DTA_ENTRADA")};

// Shared ground of the import tests: a demo database without its invoices, the modules an import
// works with, and helpers that read the outcome from the tables and from the message queue of
// notas. With the invoices gone, a test may count rows from zero and expect counter 0 for a first
// note.
class ImportarNfe : public ConexaoDeTeste {
protected:
    ImportarNfe() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The processing date is fixed because due dates are measured against it: the payment
        // tests expect 0, 31 and 61 days from 14/03/2026 and a refusal for 13/03/2026.
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
        // The array's order matters: both stock items go in before the PEC_ITEM_RELACAO rows that
        // point at them.
        for (const char* sql : kItensForaDoDemo) {
            Executa(QString::fromLatin1(sql));
        }
    }
    // The modules go in the reverse order of their creation, and before the base class takes down
    // its own part of the fixture, so none of them outlives what the base set up.
    void TearDown() override {
        faturamento2.reset();
        cac.reset();
        notas.reset();
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    // Finds the supplier's code by the CNPJ of the note's issuer. Without a matching row, value(0)
    // of the empty list is an empty string and the result is 0 instead of a crash.
    int Fornecedor(const TNotaFiscalEletronica& nota) {
        return Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '") +
                      nota.Emitente->CNPJ.Value() + QStringLiteral("'"))
            .value(0)
            .toInt();
    }

    // A payload as a caller fills it for a sample file, with the batch's options.
    std::unique_ptr<TImportarNfePayload> Payload(const QString& nome) {
        auto payload = std::make_unique<TImportarNfePayload>();
        PreparaPayload(*payload, Amostra(nome));
        // PreparaPayload has to come first, since the supplier is looked up from the invoice it
        // puts into the payload.
        payload->CodFornecedor = QString::number(Fornecedor(*payload->NotaFiscalEletronica));
        // What the batch's dialog holds for a branch whose user may not choose the orders.
        payload->ImportaMVA = referenciaCFOP;
        payload->BuscaNCM = cadastroDoItemBusca;
        payload->APedidos = true;
        return payload;
    }

    // The batch's way for the same file: the import dialog filled and run without a person.
    bool ImportaEmLote(const QString& nome) {
        // The payload is built here just for its supplier code, so both ways of importing start
        // from the same supplier; the dialog reads the file by itself through edtNFe.
        auto payload = Payload(nome);
        TfrmImportaNFe dialogo;
        dialogo.show();
        dialogo.edtCodFornecedor->SetText(payload->CodFornecedor);
        dialogo.edtTransacao->setText(QStringLiteral("P21"));
        dialogo.cbxTipoTransacao->SetKeyValue(QStringLiteral("P21"));
        // The handler is called by hand after the key is set, as no person is there to click the
        // combo.
        dialogo.cbxTipoTransacaoClick();
        dialogo.edtDepartamento->SetText(QStringLiteral("10"));
        dialogo.edtNFe->setText(Amostra(nome));
        dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));
        dialogo.bPbTrasquel = true;
        dialogo.ImportaXMLPub(false);
        dialogo.close();
        // Closing does not destroy the dialog, a local object, so its result flag can still be
        // read here.
        return dialogo.bPbNotaImportada;
    }

    // The rows of the tables an import writes, without the columns that counters and the clock fill.
    QStringList Escrito() {
        // Builds one list of text rows over the three tables, so two imports can be compared with
        // a single equality. The columns are asked of the database instead of being written out,
        // so a column added later is compared too unless kVariaveis names it.
        QStringList tudo;
        for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"}) {
            QStringList colunas;
            for (const QString& coluna : Colunas(QLatin1String(tabela))) {
                if (!kVariaveis.contains(coluna)) {
                    colunas.append(coluna);
                }
            }
            // The comparison goes by position, so the rows need a fixed order. The numbers mean
            // the first seven columns left after the exclusion, not the first seven of the table.
            const QStringList linhas =
                Linhas(QStringLiteral("select %1 from %2 order by 1, 2, 3, 4, 5, 6, 7")
                           .arg(colunas.join(QStringLiteral(", ")), QLatin1String(tabela)));
            for (const QString& linha : linhas) {
                // The table name in front keeps equal rows of two tables apart and shows in a
                // failure where the difference lies.
                tudo.append(QLatin1String(tabela) + QLatin1Char('|') + linha);
            }
        }
        return tudo;
    }

    // Empties the note tables so that the same file can be imported again as a first note;
    // otherwise the next import would find a duplicate and stop at its question. The items go
    // before their headers.
    void ApagaNotas() {
        for (const char* tabela : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "FAT_PARAMETROS_IMPORTACAO_XML",
                                   "FAT_DADO_ADICIONAL", "FAT_MOVIMENTO_ITEM_DEVOLUCAO"}) {
            Executa(QStringLiteral("delete from ") + QLatin1String(tabela));
        }
    }

    // The queue belongs to notas, so this may be called only between SetUp and TearDown.
    TDlgFrontend& Fila() { return *notas->MsgFront; }
    // The texts come in queue order, so a test comparing the whole list also checks the order and
    // that nothing else was queued.
    QStringList Mensagens() {
        QStringList textos;
        for (int i = 0; i < Fila().TotalMsgs(); ++i) {
            textos.append(Fila().BuscarMensagem(i));
        }
        return textos;
    }
    // A message with a VarResposta is a question, and the name it holds is that of the payload
    // field where the caller puts the answer before sending the payload again. Plain messages are
    // left out.
    QStringList Respostas() {
        QStringList nomes;
        for (const auto& mensagem : Fila().ListaDlgMsg) {
            if (!mensagem->VarResposta.isEmpty()) {
                nomes.append(mensagem->VarResposta);
            }
        }
        return nomes;
    }
    // InformacoesComplementares holds different types by outcome: the imported note, the item
    // mapping, the stock item to register, or nothing. The cast therefore gives null for any
    // outcome but an imported note. The pointer is borrowed from the queue's object, so fetch it
    // again after another import.
    const TRefNotaImportada* Importada() {
        const auto* nota = dynamic_cast<const TNotaImportada*>(Fila().InformacoesComplementares);
        return nota ? nota->RefNotaImportada.get() : nullptr;
    }

    // As a member it is in place before the constructor's body and SetUp run, and it is destroyed
    // after TearDown has released the modules.
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
    std::unique_ptr<TdmFaturamento2> faturamento2;
};

// A file added here gets its own run of the comparison test. The names must match the disk to the
// letter, including the upper-case .XML endings, because some file systems tell the case apart.
const char* const kAmostras[] = {
    "nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
    "nfe400-atlantico-importacao-di.xml",          "nfe400-planalto-veiculo-novo.xml",
    "nfe400-horizonte-duplicatas-volumes.xml",     "nfe310-cordilheira-regime-normal-4-itens.xml",
    "nfe310-ribeirao-simples-nacional.XML",        "nfe200-cordilheira-autopecas-nfeproc.xml",
    "nfe200-serrana-simples-nacional-nfe.XML"};

// Joins the fixture with the parameter interface, so a TEST_P body can use the import helpers and
// GetParam together.
class CadaAmostra : public ImportarNfe, public ::testing::WithParamInterface<const char*> {};

// The batch import sets the expected rows, so no expected values are kept by hand: the file is
// imported through the dialog, its rows are recorded and deleted, and the payload import must then
// write the same ones.
TEST_P(CadaAmostra, WritesTheSameRowsAsTheBatchImportOfTheFile) {
    const QString nome = QString::fromLatin1(GetParam());
    // An assertion that ends the test, because a failed batch import would leave no rows worth
    // comparing with.
    ASSERT_TRUE(ImportaEmLote(nome));
    const QStringList lote = Escrito();
    ApagaNotas();

    auto payload = Payload(nome);
    notas->ImportarNfe(*payload);

    EXPECT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(notas->bPbNotaImportada);
    EXPECT_EQ(Escrito(), lote);
    const TRefNotaImportada* ref = Importada();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Numero, static_cast<int>(payload->NotaFiscalEletronica->Identificacao->nNF));
    EXPECT_EQ(ref->Serie, QString::number(payload->NotaFiscalEletronica->Identificacao->serie));
    EXPECT_EQ(ref->Transacao, QStringLiteral("P21"));
    // The batch's note was deleted, so this one is again the first of its number and gets counter
    // 0; a leftover would have led to the duplicate question.
    EXPECT_EQ(ref->Contador, 0);
    EXPECT_FALSE(dmConexao->EmTransacao());
}

// The runs are numbered by position in kAmostras, from 0 to 8, so a name inserted in the middle
// renumbers the ones after it; append at the end to keep them stable.
INSTANTIATE_TEST_SUITE_P(Amostras, CadaAmostra, ::testing::ValuesIn(kAmostras));

TEST_F(ImportarNfe, TheValidationQueuesEveryMissingOptionThenThePreNoteQuestion) {
    TImportarNfePayload payload;
    // A department of blanks must count as missing, the same as an empty one.
    payload.Departamento = QStringLiteral("   ");
    payload.SetConfirmarUsaPreNota(true);
    // Banco gives the database's rows as text, which lets a test show that a refused import
    // changed nothing anywhere, not just in the invoice tables.
    const QStringList antes = Banco();

    notas->ImportarNfe(payload);

    const QString falta = S("[Erro 2108] Necessário informar %1 para inclusão da Nota Fiscal.");
    // One call reports the four missing options together, so a caller can correct them in one go,
    // and the question comes last. QString::arg returns a new string, so the template can be
    // filled four times.
    EXPECT_EQ(Mensagens(), (QStringList{falta.arg(S("a Transação de Entrada")),
                                        falta.arg(QStringLiteral("a Via de Transporte")),
                                        falta.arg(QStringLiteral("o Fornecedor com UF cadastrado")),
                                        falta.arg(QStringLiteral("o Departamento")),
                                        S("Deseja gerar uma Pré-Nota para o XML importado?")}));
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaPreNotaXML")});
    EXPECT_TRUE(Fila().ErroProcesso);
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_EQ(Banco(), antes);
}

// Outside values reach SQL bound: a supplier or origin note that is no number is refused by name,
// and a quote in the origin series is only a series.
TEST_F(ImportarNfe, OutsideCodesAreCheckedAndBound) {
    auto payload = Payload(kMeridiano);
    // The text starts with a valid looking 505, so reading just the leading digits would let it
    // through; the whole field must be a number.
    payload->CodFornecedor = QStringLiteral("505 or 1=1");
    payload->NotaOrigem = QStringLiteral("12; drop table FAT_MOVIMENTO_CAPA");
    payload->SerieOrigem = QStringLiteral("1");
    payload->TransacaoOrigem = QStringLiteral("D21");
    payload->Validar = true;
    const QStringList antes = Banco();

    notas->ImportarNfe(*payload);

    // Both bad codes are reported by the same call; the first refusal does not hide the second.
    EXPECT_EQ(Mensagens(), (QStringList{S("Código do fornecedor inválido: [505 or 1=1]."),
                                        S("Número da nota de origem inválido: [12; drop table "
                                          "FAT_MOVIMENTO_CAPA].")}));
    EXPECT_EQ(Banco(), antes);

    // A fresh payload, so nothing of the refused one carries over. Here the origin number is good
    // and just the series holds quotes, which must not stop the import.
    payload = Payload(kMeridiano);
    payload->NotaOrigem = QStringLiteral("12");
    payload->SerieOrigem = QStringLiteral("1' or '1'='1");
    payload->TransacaoOrigem = QStringLiteral("D21");
    notas->ImportarNfe(*payload);
    EXPECT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
}

// Values the invoice cannot hold are refused by field, nothing written, the previous call's result
// not left standing; a good number is handed back whole.
TEST_F(ImportarNfe, ImpossibleValuesAreRefusedByFieldAndWriteNothing) {
    // Not a constant expression, so the lambdas that use it have to capture it; they take a copy.
    const double nan = std::nan("");
    // Each case spoils one value of an otherwise good payload, so the single expected message can
    // come from that value alone. The limits are those of the NF-e layout: a number of at most
    // nine digits, which 9999999999 exceeds with ten, and a series up to 999, which 1000 passes by
    // one.
    const struct {
        std::function<void(TImportarNfePayload&)> altera;
        const char* mensagem;
    } casos[] = {
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->Identificacao->nNF = 9999999999.0; },
         "Número da nota fiscal inválido: [9999999999]."},
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->Identificacao->nNF = -5; },
         "Número da nota fiscal inválido: [-5]."},
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->Identificacao->nNF = 12.5; },
         "Número da nota fiscal inválido: [12.5]."},
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->Identificacao->serie = 1000; },
         "Série da nota fiscal inválida: [1000]."},
        // The reader reads a series that holds no number as 0, a valid series.
        {[](TImportarNfePayload& p) {
             // The series is changed in memory, so the sample on disk stays as it is. The
             // assertions in this lambda leave the lambda, not the test: the loop below would
             // still go on with its own checks.
             QFile arquivo(Amostra(kMeridiano));
             ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
             const QString xml = QString::fromUtf8(arquivo.readAll())
                                     .replace(QStringLiteral("<serie>1</serie>"),
                                              QStringLiteral("<serie>1' OR '1'='1</serie>"));
             p.NotaFiscalEletronica = std::make_unique<TNotaFiscalEletronica>();
             QString erro;
             ASSERT_FALSE(XMLToNotaFiscal(xml, *p.NotaFiscalEletronica, erro)) << erro.toStdString();
             // Confirms the premise of the case: the parsed number alone looks like a good series,
             // so the refusal has to come from the text that was read. It also fails if the
             // replacement above found nothing, as the series would then be 1.
             ASSERT_EQ(p.NotaFiscalEletronica->Identificacao->serie, 0);
         },
         "Série da nota fiscal inválida: [1' OR '1'='1]."},
        {[nan](TImportarNfePayload& p) { p.NotaFiscalEletronica->TotalICMS->vNF = nan; },
         "Valor [vNF] da nota fiscal inválido: [nan]."},
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->TotalICMS->vFrete = -1; },
         "Valor [vFrete] da nota fiscal inválido: [-1]."},
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->Produtos.at(1)->qCom = 0; },
         "Quantidade do item [%1] (posição 2 da nota) inválida: [0]."},
        {[](TImportarNfePayload& p) { p.NotaFiscalEletronica->Produtos.at(1)->qCom = -3; },
         "Quantidade do item [%1] (posição 2 da nota) inválida: [-3]."},
        {[nan](TImportarNfePayload& p) { p.NotaFiscalEletronica->Produtos.at(1)->vProd = nan; },
         "Valor [vProd] do item [%1] (posição 2 da nota) inválido: [nan]."},
        {[](TImportarNfePayload& p) { p.Departamento = QStringLiteral("10 or 1=1"); },
         "Código do departamento inválido: [10 or 1=1]."},
        {[](TImportarNfePayload& p) { p.Departamento = QStringLiteral("-10"); },
         "Código do departamento inválido: [-10]."},
    };
    // A good import comes first so that there is a result to be left standing: bPbNotaImportada is
    // true and the queue holds an imported note when the first refused case runs.
    auto boa = Payload(kHorizonte);
    notas->ImportarNfe(*boa);
    ASSERT_TRUE(notas->bPbNotaImportada) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    ASSERT_NE(Importada(), nullptr);
    EXPECT_EQ(Importada()->Numero, static_cast<qint64>(boa->NotaFiscalEletronica->Identificacao->nNF));
    // Taken after the good import, so the refusals must also leave that stored note untouched.
    const QStringList antes = Banco();
    for (const auto& caso : casos) {
        auto payload = Payload(kMeridiano);
        caso.altera(*payload);
        // Read after the change, since a case may replace the whole invoice. Index 1 is the second
        // product, which the messages call position 2.
        const QString item = payload->NotaFiscalEletronica->Produtos.at(1)->cProd.Value();
        notas->ImportarNfe(*payload);
        // The item code fills %1 where the message has one. For the others arg leaves the text as
        // it is and Qt prints a warning about the missing place marker, which is harmless here.
        EXPECT_EQ(Mensagens(), QStringList{S(caso.mensagem).arg(item)});
        EXPECT_TRUE(Fila().ErroProcesso);
        EXPECT_FALSE(notas->bPbNotaImportada) << caso.mensagem;
        EXPECT_EQ(Fila().InformacoesComplementares, nullptr);
        EXPECT_EQ(Banco(), antes) << caso.mensagem;
    }
}

// The round trip of a question: the first call queues it and writes nothing, then the caller sends
// the same payload again with the answer filled in.
TEST_F(ImportarNfe, ThePreNoteQuestionWaitsForItsAnswerAndNoImportsNormally) {
    auto payload = Payload(kMeridiano);
    payload->SetConfirmarUsaPreNota(true);
    const QStringList antes = Banco();

    notas->ImportarNfe(*payload);
    EXPECT_TRUE(Fila().ErroProcesso);
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaPreNotaXML")});
    EXPECT_EQ(Banco(), antes);

    payload->RespostaPreNotaXML = QLatin1Char('N');
    // The first call raised this flag, as the validation test shows for the same question; it is
    // lowered by hand so that the second call starts without it.
    notas->bPbNotaEntradaErro = false;
    notas->ImportarNfe(*payload);
    EXPECT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(payload->GerarPreNota);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 10);
}

// A second import of the same number asks whether a new counter is wanted; with "S" the note is stored
// under the next counter, with "N" and updates allowed it asks whether the stored note is updated.
TEST_F(ImportarNfe, ADuplicateAsksThenTakesANewCounterOrUpdatesTheStoredNote) {
    // The temporary payload lives until the end of this statement; what is checked afterwards is
    // read from the module and the database.
    notas->ImportarNfe(*Payload(kMeridiano));
    ASSERT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    const QStringList umaNota = Banco();

    auto payload = Payload(kMeridiano);
    notas->ImportarNfe(*payload);
    // Without an answer the second import stops at the question, and the stored note stays as it
    // was.
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaNotaComNovoContador")});
    EXPECT_EQ(Banco(), umaNota);

    payload->RespostaNotaComNovoContador = QLatin1Char('S');
    notas->ImportarNfe(*payload);
    ASSERT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    ASSERT_NE(Importada(), nullptr);
    // The first note holds counter 0, so the next free one is 1; its ten items are stored beside
    // the ten of the first.
    EXPECT_EQ(Importada()->Contador, 1);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM where CONTADOR = 1")), 10);

    // The update takes two questions in turn. The counter question is answered beforehand with
    // "N", so the first call goes straight to the update question and the second call carries both
    // answers.
    auto atualiza = Payload(kMeridiano);
    atualiza->RespostaNotaComNovoContador = QLatin1Char('N');
    atualiza->OpcaoAtualizaNota = true;
    notas->ImportarNfe(*atualiza);
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaAtualizaNFcomXML")});
    atualiza->RespostaAtualizaNFcomXML = QLatin1Char('S');
    notas->ImportarNfe(*atualiza);
    ASSERT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    // The import leaves its decision in the payload: IncluirNota is false once the stored note was
    // updated instead of a new one being added.
    EXPECT_FALSE(atualiza->IncluirNota);
    EXPECT_EQ(Importada()->Contador, 0);
    // Still two headers and 2 x 10 items: the update replaced the rows of counter 0, and the note
    // under counter 1 was not touched or doubled.
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA")), 2);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 20);

    // Without updates allowed, "N" abandons the import and says so.
    auto recusa = Payload(kMeridiano);
    recusa->RespostaNotaComNovoContador = QLatin1Char('N');
    const QStringList antes = Banco();
    notas->ImportarNfe(*recusa);
    EXPECT_FALSE(notas->bPbNotaImportada);
    // nNF is a double, so it is written out with format 'f' and no decimals; the default format of
    // arg keeps six significant digits and would turn 1234567 into 1.23457e+06.
    const QString abandonada =
        S("A nota [%1] série [%2] transação [P21] já existe no sistema: importação abandonada.")
            .arg(QString::number(recusa->NotaFiscalEletronica->Identificacao->nNF, 'f', 0))
            .arg(recusa->NotaFiscalEletronica->Identificacao->serie);
    EXPECT_EQ(Mensagens(), QStringList{abandonada});
    EXPECT_TRUE(Fila().ErroProcesso);
    EXPECT_EQ(Banco(), antes);
    // With updates allowed, "N" to the update question abandons it the same way.
    auto semAtualizar = Payload(kMeridiano);
    semAtualizar->RespostaNotaComNovoContador = QLatin1Char('N');
    semAtualizar->OpcaoAtualizaNota = true;
    semAtualizar->RespostaAtualizaNFcomXML = QLatin1Char('N');
    notas->ImportarNfe(*semAtualizar);
    EXPECT_EQ(Mensagens(), QStringList{abandonada});
    EXPECT_EQ(Banco(), antes);
}

// The counter of a note imported before on the same module is no counter of the next one.
TEST_F(ImportarNfe, AnEarlierNotesCounterIsNeverReused) {
    // Stands for the counter left behind by an earlier import. If it were taken over, the note
    // would be stored under 5 instead of 0.
    notas->iPbContador = 5;
    notas->ImportarNfe(*Payload(kMeridiano));
    ASSERT_NE(Importada(), nullptr);
    EXPECT_EQ(Importada()->Contador, 0);
    notas->ImportarNfe(*Payload(kHorizonte));
    ASSERT_NE(Importada(), nullptr);
    EXPECT_EQ(Importada()->Contador, 0);
    // The distinct list over both headers gives a single 0, so the stored rows agree with the
    // counters handed back.
    EXPECT_EQ(Linhas(QStringLiteral("select distinct CONTADOR from FAT_MOVIMENTO_CAPA")),
              QStringList{QStringLiteral("0")});
}

// Two calls again, but here the answer is a list: the first call hands back the proposed pairs and
// writes nothing, the second receives them confirmed and stores note and links together.
TEST_F(ImportarNfe, TheItemMappingIsHandedBackThenTheConfirmedListIsStored) {
    auto payload = Payload(kMeridiano);
    payload->OpcaoAtualizaItem = true;
    payload->SubtItensComConfirmacaoAutomatica = false;
    const QStringList antes = Banco();

    notas->ImportarNfe(*payload);

    // The list belongs to the queue. It is used up to the copying loop below and not after the
    // second import, which puts another object in its place.
    const auto* lista = dynamic_cast<const TMntItemXML*>(Fila().InformacoesComplementares);
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(Fila().ErroProcesso);
    EXPECT_EQ(lista->ContaListaMntItemXML(), 10);
    EXPECT_EQ(Banco(), antes);

    // The caller confirms every pair as proposed; the supplier's links are written with the note.
    for (const auto& registro : lista->ListaMntItemXML) {
        // Each record is copied because the payload takes ownership of what it is given, while the
        // queue keeps its own.
        payload->AddRegMntItemXML(std::make_unique<TRegMntItemXML>(*registro));
    }
    // A pair whose item is not in the invoice. It must cost no more than a message: the note is
    // still stored, and the counts below stay at 10 instead of 11.
    auto estranho = std::make_unique<TRegMntItemXML>();
    estranho->ItemEstoqueXml = QStringLiteral("NAO-EXISTE");
    payload->AddRegMntItemXML(std::move(estranho));
    notas->ImportarNfe(*payload);

    ASSERT_NE(Importada(), nullptr) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(Fila().ErroProcesso);
    EXPECT_TRUE(Mensagens().contains(S("O item [NAO-EXISTE] não pertence ao XML importado e foi ignorado.")));
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 10);
    EXPECT_EQ(Conta(QStringLiteral("PEC_ITEM_FORNECEDOR where FORNECEDOR = ") + payload->CodFornecedor +
                    QStringLiteral(" and ITEM_XML_FORNECEDOR is not null")),
              10);
}

TEST_F(ImportarNfe, AMissingStockItemIsHandedBackAsTheRecordToRegister) {
    // Together these two changes take away both ways of finding item 15: its public code no longer
    // equals the invoice's MER-30119, and no supplier link leads to it.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'MER-30119-A' where ITEM_ESTOQUE = 15"));
    Executa(QStringLiteral("delete from PEC_ITEM_FORNECEDOR where ITEM_ESTOQUE = 15"));
    auto payload = Payload(kMeridiano);
    payload->Trasquel = false;
    const QStringList antes = Banco();

    notas->ImportarNfe(*payload);

    // The type of the object tells the caller what is wanted: a stock item to register, where a
    // mapping or an imported note would be another class.
    const auto* novo = dynamic_cast<const TMntItemEstoque*>(Fila().InformacoesComplementares);
    ASSERT_NE(novo, nullptr) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(Fila().ErroProcesso);
    EXPECT_EQ(novo->MntItemEstoque->ItemEstoqueXml, QStringLiteral("MER-30119"));
    // The record comes with a description already filled in, so the caller has more than the bare
    // code to register.
    EXPECT_FALSE(novo->MntItemEstoque->DesItemEstoque.isEmpty());
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
}

// The engine refuses an item silently when the choice among several tied orders is cancelled, as a
// payload (which carries no choice) always does: the caller still learns which item stopped it.
TEST_F(ImportarNfe, AnItemRefusedWithoutAMessageIsNamedToTheCaller) {
    // Order 319 is created here for supplier 505 to stand beside order 318, with 6 pieces of item
    // 13 ordered and none delivered, so that both can serve the same item.
    Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CLIENTE, DTA_EMISSAO, USUARIO, TIPO) "
                           "values (1, 1, 319, 505, TO_DATE('05/03/2026', 'DD/MM/YYYY'), 7, 'N')"));
    Executa(QStringLiteral(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, DTA_EMISSAO, QTDE_PEDIDA, "
        "QTDE_BAIXADA) values (1, 1, 319, 13, '1', TO_DATE('05/03/2026', 'DD/MM/YYYY'), 6, 0)"));
    // Both orders are tied to the same note number and item, which is what leaves the choice open;
    // with one row there would be nothing to choose.
    for (const char* pedido : {"318", "319"}) {
        Executa(QStringLiteral("insert into NIS_RIM_ITEM_PEDIDO_NOTA (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, "
                               "NUM_NOTA_FISCAL) values (1, 1, %1, 13, 48213)")
                    .arg(QLatin1String(pedido)));
    }
    auto payload = Payload(kMeridiano);
    payload->Trasquel = false;
    payload->UsaNissanRIM = true;
    // An order number on the invoice item could settle the choice, so it is cleared.
    payload->NotaFiscalEletronica->Produtos.at(0)->xPed = QString();
    const QStringList antes = Banco();

    notas->ImportarNfe(*payload);

    EXPECT_TRUE(Fila().ErroProcesso);
    // A refusal without text of its own must still set the stopping state, besides the error flag,
    // and the message below supplies the item code and its position counted from 1.
    EXPECT_TRUE(Fila().InterrupcaoExit());
    EXPECT_TRUE(Mensagens().contains(S("O item [MER-10452] (posição 1 da nota) não pôde ser importado.")))
        << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
}

// The last item refused (its unit cannot be converted) undoes the whole note, with a stopping message.
TEST_F(ImportarNfe, AFailureAtTheLastItemLeavesNoRow) {
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set UNIDADE_MEDIDA = 'CX', UNIDADE_MEDIDA_CONVERSAO = 'KG' where ITEM_ESTOQUE = 22"));
    auto payload = Payload(kMeridiano);
    const QStringList antes = Banco();

    notas->ImportarNfe(*payload);

    EXPECT_TRUE(Fila().ErroProcesso);
    EXPECT_TRUE(Fila().InterrupcaoExit());
    // Unlike a missing stock item, a unit that cannot be converted hands no record back; the
    // caller has just the message to go by.
    EXPECT_EQ(Fila().InformacoesComplementares, nullptr);
    ASSERT_FALSE(Mensagens().isEmpty());
    // Only the last message is checked, by its number, so the test does not depend on its wording
    // or on messages queued before it.
    EXPECT_TRUE(Mensagens().constLast().contains(QStringLiteral("2627"))) << Mensagens().constLast().toStdString();
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
}

// A database error inside an item undoes the note and reaches the caller naming the item step.
TEST_F(ImportarNfe, AnItemsDatabaseErrorUndoesTheNoteAndIsRaised) {
    // With the table gone, a query on it fails in the database itself, which gives an exception
    // and not a refusal queued as a message.
    Executa(QStringLiteral("drop table PEC_UNIDADE_CONV_FORNITEM"));
    auto payload = Payload(kMeridiano);
    try {
        notas->ImportarNfe(*payload);
        // FAIL returns from the test body, so the checks after the try block are reached only when
        // an exception was caught.
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        // Just the beginning is compared, as what follows the quote is the database's own text.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(S("Processo abortado! Erro na inclusão item! '")))
            << e.what();
    }
    EXPECT_FALSE(notas->bPbNotaImportada);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA")), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 0);
    EXPECT_FALSE(dmConexao->EmTransacao());
}

// A devolution link the database refuses undoes the note; the error log row outlives that rollback
// and names the caller's screen and the database's cause, which the raised text carries too.
TEST_F(ImportarNfe, ARefusedDevolutionLinkIsLoggedAfterTheRollbackWithTheCallersOrigin) {
    // The same key goes on the stored header and into the payload's NFref below; it is what ties
    // the incoming note to the earlier one.
    const QString chave = QStringLiteral("35250107318446000108550010000012341000000017");
    Executa(QStringLiteral(
                "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, NFE_CHAVE_ACESSO) values (1, 1, 1234, '1', 'S01', 1, '%1')")
                .arg(chave));
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 1, 1234, '1', "
        "'S01', 1, 1, 13, 30.5)"));
    // The trigger refuses the insert of the link row with a text of the test's own, which can then
    // be looked for both in the raised error and in the log.
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("RECUSA_VINCULO"), QStringLiteral("before insert"),
                          QStringLiteral("FAT_MOVIMENTO_ITEM_DEVOLUCAO"), QString()},
                         QStringLiteral("vinculo recusado"));
    auto payload = Payload(kMeridiano);
    auto referencia = std::make_unique<TNFref>();
    referencia->refNFe = chave;
    // The vector takes ownership, so referencia is empty after this line and its key has to be set
    // before.
    payload->NotaFiscalEletronica->Identificacao->NFref.push_back(std::move(referencia));
    payload->NomeOrigemExecucao = QStringLiteral("portalCompras");
    // Taken after the trigger and the earlier note are in place, so a difference found later comes
    // from the import.
    const QStringList antes = Banco();

    try {
        notas->ImportarNfe(*payload);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).startsWith(S("Erro ao gravar tabela FAT_MOVIMENTO_ITEM_DEVOLUCAO.")))
            << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("vinculo recusado"))) << e.what();
    }
    EXPECT_FALSE(dmConexao->EmTransacao());
    QStringList depois = Banco();
    // The pattern is anchored and includes the separator, so it picks the rows of GER_LOG_ERRO
    // alone, not those of a table with a longer name or a row that mentions it. The log rows are
    // set aside because they are meant to survive; the rest must equal the state before.
    const QStringList log = depois.filter(QRegularExpression(QStringLiteral("^GER_LOG_ERRO\\|")));
    for (const QString& linha : log) {
        depois.removeOne(linha);
    }
    EXPECT_EQ(depois, antes);
    // The list must match whole, so exactly one log row is expected. FORMULARIO takes the
    // payload's NomeOrigemExecucao.
    EXPECT_EQ(
        Linhas(QStringLiteral("select FORMULARIO, MENSAGEM from GER_LOG_ERRO")),
        QStringList{QStringLiteral("portalCompras|Erro ao gravar tabela FAT_MOVIMENTO_ITEM_DEVOLUCAO.")});
    EXPECT_TRUE(Linhas(QStringLiteral("select EMESSAGE from GER_LOG_ERRO"))
                    .value(0)
                    .contains(QStringLiteral("vinculo recusado")));
}

// A note numbered by a new contact: series "EP", no access key and no options row.
TEST_F(ImportarNfe, ANoteNumberedByAContactHasNoKeyAndNoOptionsRow) {
    auto payload = Payload(kMeridiano);
    // This option makes the import number the note itself, so the number and series of the file
    // are not used.
    payload->ImprimeNFImportados = true;
    notas->ImportarNfe(*payload);
    ASSERT_NE(Importada(), nullptr) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(Importada()->Serie, QStringLiteral("EP"));
    EXPECT_GT(Importada()->Numero, 0);
    // Linhas joins the columns with a bar and writes a database null as "<null>", so the last
    // field shows that the key is null and not an empty text.
    EXPECT_EQ(Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, NFE_CHAVE_ACESSO from "
                                    "FAT_MOVIMENTO_CAPA")),
              QStringList{QString::number(Importada()->Numero) + QStringLiteral("|EP|<null>")});
    EXPECT_EQ(Conta(QStringLiteral("FAT_PARAMETROS_IMPORTACAO_XML")), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM where SERIE_NOTA_FISCAL = 'EP'")), 10);
}

TEST_F(ImportarNfe, TheNotesOptionsAreLoadedFromTheNoteTheBranchAndItsTransaction) {
    // Both flags are set before the import, so the loaded options can be told from mere defaults:
    // one comes from the transaction type, the other from the branch.
    Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set VINC_DOC_FPF = 'S' where TIPO_TRANSACAO = 'P21'"));
    Executa(QStringLiteral("update GER_REVENDA set ESTPECAS_ST = 'S'"));
    notas->ImportarNfe(*Payload(kHorizonte));
    ASSERT_NE(Importada(), nullptr);
    // It takes no argument and works from what the module holds, so the import above has to come
    // first.
    notas->CarregaParametrosNota();
    EXPECT_EQ(notas->sPbTransacao, QStringLiteral("P21"));
    EXPECT_TRUE(notas->bPbVINC_DOC_FPF);
    EXPECT_FALSE(notas->bPbBloquearEntradaSemICMST);
    EXPECT_TRUE(notas->bPbEstpecasSt);
    EXPECT_EQ(notas->sPbControleRececimentoCompra, QStringLiteral("N"));
    // The expected value is read from the table instead of being fixed here. The "<null>" that
    // Linhas writes is turned into an empty string, which is what the function gives for a null.
    EXPECT_EQ(notas->BuscaSubTipoTransacao(QStringLiteral("P21")),
              Linhas(QStringLiteral("select SUBTIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = 'P21'"))
                  .value(0)
                  .replace(QStringLiteral("<null>"), QString()));
}

// Tests the payment rows apart from the import. Importa stores a real note first, then changes the
// instalments and total in the payload alone, so each test can pair values that the sample file
// does not have.
class CondicoesPagamento : public ImportarNfe {
protected:
    // The horizon sample imported, its instalments replaced by the given ones.
    std::unique_ptr<TImportarNfePayload> Importa(const std::vector<std::pair<TDateTime, double>>& parcelas,
                                                 double total) {
        auto payload = Payload(kHorizonte);
        notas->ImportarNfe(*payload);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a payload.
        EXPECT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
        TNotaFiscalEletronica& nota = *payload->NotaFiscalEletronica;
        nota.Titulos.clear();
        for (const auto& [vencimento, valor] : parcelas) {
            auto titulo = std::make_unique<TTitulo>();
            titulo->dVenc = vencimento;
            titulo->vDup = valor;
            nota.Titulos.push_back(std::move(titulo));
        }
        // The total is given apart from the instalments, so a case can make the two disagree.
        nota.TotalICMS->vNF = total;
        // Drops what the import queued, so that the messages seen later come from the payment
        // step.
        Fila().Limpar();
        return payload;
    }
};

TEST_F(CondicoesPagamento, EachInstalmentIsAShareOfWhatIsStillOpen) {
    auto payload = Importa({{EncodeDate(2026, 3, 14), 100},
                            {EncodeDate(2026, 4, 14), 100},
                            {EncodeDate(2026, 5, 14), 100}},
                           300);
    notas->IncluirCondicoesPagamento(*payload);

    EXPECT_EQ(Fila().TotalMsgs(), 0) << Mensagens().join(QStringLiteral(" / ")).toStdString();
    const QStringList pagamentos =
        Linhas(QStringLiteral("select CONDICAO, NRO_DIAS, VALOR, round(PERCENTUAL, 2), ORDEM, ORIGEM from "
                              "OFI_FORMA_PAGAMENTO order by ORDEM"));
    // Traced for 300: the first share is 100 of 300, or 33.33; then 200 are open and 100 is 50
    // percent; the last 100 is 100 percent of what remains. The days count from 14/03/2026: 0,
    // then 31 to 14/04, and 31 + 30 = 61 to 14/05.
    EXPECT_EQ(pagamentos, (QStringList{QStringLiteral("30|0|100|33.33|1|P"), QStringLiteral("30|31|100|50|2|P"),
                                       QStringLiteral("30|61|100|100|3|P")}));
    // The second table gets one row per instalment too, numbered from 1 in the same order, with
    // the bank added.
    EXPECT_EQ(Linhas(QStringLiteral("select CONDICAO, CONTADOR, VAL_OPERACAO_CONDICAO, BANCO from "
                                    "FAT_OPERACAO_CONDICAO order by CONTADOR")),
              (QStringList{QStringLiteral("30|1|100|237"), QStringLiteral("30|2|100|237"),
                           QStringLiteral("30|3|100|237")}));
}

// A due date before the processing date, instalments over the total, a negative or unreadable value or
// date are refused before any row.
TEST_F(CondicoesPagamento, ARefusedInstalmentWritesNoRowAtAll) {
    // Several cases put a good instalment before the bad one, so a row written while checking
    // would show. In the negative case -50 + 150 equals the total of 100, so comparing sums would
    // not catch it. NaN compares false with everything, so it needs a check of its own, and 1e300
    // is a number but no calendar date.
    const struct {
        std::vector<std::pair<TDateTime, double>> parcelas;
        double total;
        const char* mensagem;
    } casos[] = {
        {{{EncodeDate(2026, 4, 14), 100}, {EncodeDate(2026, 3, 13), 100}},
         200,
         "Data vencimento (13/03/2026) menor que data processamento (14/03/2026)!  Inclusão automática de "
         "títulos cancelada! "},
        {{{EncodeDate(2026, 4, 14), 100}, {EncodeDate(2026, 5, 14), 100}},
         100,
         "Valor das parcelas maior que o total da nota fiscal!  Inclusão automática de títulos cancelada! "},
        // A negative instalment would make room for one over the total.
        {{{EncodeDate(2026, 4, 14), -50}, {EncodeDate(2026, 5, 14), 150}},
         100,
         "Valor da parcela 1 inválido!  Inclusão automática de títulos cancelada! "},
        {{{EncodeDate(2026, 4, 14), 50}, {EncodeDate(2026, 5, 14), std::nan("")}},
         100,
         "Valor da parcela 2 inválido!  Inclusão automática de títulos cancelada! "},
        {{{EncodeDate(2026, 4, 14), 50}},
         std::nan(""),
         "Valor total da nota fiscal inválido!  Inclusão automática de títulos cancelada! "},
        {{{std::nan(""), 50}},
         100,
         "Data vencimento da parcela 1 inválida!  Inclusão automática de títulos cancelada! "},
        {{{1e300, 50}},
         100,
         "Data vencimento da parcela 1 inválida!  Inclusão automática de títulos cancelada! "},
    };
    for (const auto& caso : casos) {
        auto payload = Importa(caso.parcelas, caso.total);
        const QStringList antes = Banco();
        notas->IncluirCondicoesPagamento(*payload);
        EXPECT_EQ(Mensagens(), QStringList{S(caso.mensagem)});
        // A cancelled instalment list is a notice and not an import error: the note stays stored
        // and the error flag stays down.
        EXPECT_FALSE(Fila().ErroProcesso);
        EXPECT_EQ(Banco(), antes);
        // The next case imports the same file, which would stop at the duplicate question if this
        // note were still there.
        ApagaNotas();
    }
}

TEST_F(CondicoesPagamento, WithoutTheBranchsBankNothingIsWritten) {
    auto payload = Importa({{EncodeDate(2026, 4, 14), 100}}, 100);
    // Changed after the import, so that just the payment step meets a branch without a bank for
    // sales.
    Executa(QStringLiteral("update FIN_BANCO set CONSIDERAR_VENDAS = 'N'"));
    const QStringList antes = Banco();
    notas->IncluirCondicoesPagamento(*payload);
    EXPECT_EQ(Mensagens(), QStringList{S("Código do Banco para Condição de Pagamento selecionada não encontrado! "
                                         " Inclusão automática de títulos cancelada! ")});
    EXPECT_EQ(Banco(), antes);
}

// The base is the second argument, and its time of day is cut off first. From 14/03 at noon to
// 14/04 the plain difference is 30.5, but the result is 31; a base at 15:00 (0.625 of a day) on
// the same day gives 0, and a due date one day earlier gives -1.
TEST(DiasEntreDatas, CountsWholeDaysFromTheBasesDay) {
    EXPECT_EQ(DiasEntreDatas(EncodeDate(2026, 3, 14), EncodeDate(2026, 3, 14) + 0.625), 0);
    EXPECT_EQ(DiasEntreDatas(EncodeDate(2026, 3, 14), EncodeDate(2026, 3, 15)), -1);
    EXPECT_EQ(DiasEntreDatas(EncodeDate(2026, 4, 14), EncodeDate(2026, 3, 14) + 0.5), 31);
}

}  // namespace
