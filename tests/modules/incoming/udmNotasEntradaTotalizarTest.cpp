// The totalisation of the service interface on a sample invoice stored by the payload import on the
// demo database: its main path, its refusals and questions, the item query and totals, the run's
// parameters file and the NCM divergence check.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>
#include <nlohmann/json.hpp>

#include "PayloadDeAmostra.h"
#include "core/messages/DlgFrontend.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/uImportarNfePayload.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/FormatSettings.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Literals here hold accented Portuguese text as UTF-8 bytes, so they are decoded as UTF-8; read
// as Latin-1, an "é" would become two characters and the exact message comparisons would fail.
QString S(const char* texto) {
    return QString::fromUtf8(texto);
}

// The path is joined at compile time to the source folder, so the sample is found whatever
// directory the tests run from.
const QString kAmostra =
    QStringLiteral(QUELTA_SOURCE_DIR "/samples/nfe400-meridiano-regime-normal-10-itens.xml");

// Fixture that gives each test a freshly imported note, current in the header dataset, with its
// items open. Tests change the stored rows by SQL, call Totaliza and then compare the queued
// messages and the columns read back from the database.
class Totalizar : public ConexaoDeTeste {
protected:
    // The demo invoices go before the import because some tests sum FAT_MOVIMENTO_ITEM without a
    // where clause, which equals the sample's total only when no other note has items.
    Totalizar() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // A fixed processing date keeps date checks repeatable: the closed diary case sets the
        // book to 31/03/2026, which lies after this 14/03/2026.
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        // The modules are built only after the base SetUp has run, and the import comes last
        // because it works through notas.
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
        ImportaAmostra();
    }
    void TearDown() override {
        // Modules are released in the reverse of their creation order, and before the base
        // TearDown, so none outlives what the base fixture set up.
        faturamento2.reset();
        cac.reset();
        notas.reset();
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    // The sample stored by the payload import, with the current note on it as its caller sets it.
    void ImportaAmostra() {
        // A failed ASSERT in this helper returns from the helper alone, but since SetUp calls it,
        // gtest then skips the test body.
        TImportarNfePayload payload;
        PreparaPayload(payload, kAmostra);
        // The supplier is looked up by the CNPJ of the invoice's issuer; value(0) gives an empty
        // text, not a crash, when no row matches.
        payload.CodFornecedor =
            Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '") +
                   payload.NotaFiscalEletronica->Emitente->CNPJ.Value() + QStringLiteral("'"))
                .value(0);
        notas->ImportarNfe(payload);
        ASSERT_FALSE(Fila().ErroProcesso) << Mensagens().join(QStringLiteral(" / ")).toStdString();
        // The import leaves its result in the message queue as a base pointer; the cast confirms
        // that it is an imported note before its reference is read.
        const auto* importada = dynamic_cast<const TNotaImportada*>(Fila().InformacoesComplementares);
        ASSERT_NE(importada, nullptr);
        // Copied by value, so the tests keep the note's key after the queue is cleared below.
        nota = *importada->RefNotaImportada;
        Posiciona();
        AbreItens();
        // Messages and the error flag left by the import are dropped, so whatever a test finds
        // afterwards comes from its own calls.
        notas->MsgFront->Limpar();
        notas->bPbNotaEntradaErro = false;
        // The caller has answered that the note is not printed.
        notas->sPbRespostaImprimirNF = QStringLiteral("N");
    }
    // Makes the note the current record of the header dataset. Closing and reopening rereads the
    // rows, so changes made by direct SQL become visible, and Locate uses number, series,
    // transaction and counter together, as a number alone need not be unique.
    void Posiciona() {
        TClientDataSet& capa = *notas->cdsNFEntradaCon;
        capa.Close();
        capa.Open();
        ASSERT_TRUE(
            capa.Locate(QStringLiteral("NUMERO_NOTA_FISCAL;SERIE_NOTA_FISCAL;TIPO_TRANSACAO;CONTADOR"),
                        QVariantList{nota.Numero, nota.Serie, nota.Transacao, nota.Contador}));
    }
    // A change of the stored note, read again as the caller would.
    void AlteraNota(const QString& atribuicao) {
        // The assignment is pasted in as it stands, so one call can set several columns separated
        // by commas. Without the reread that follows, the dataset would still show the old values
        // to Totalizar.
        Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set ") + atribuicao + Onde());
        Posiciona();
    }
    // The leading space matters, since callers append this straight after their SQL. Series and
    // transaction are left out, which is enough only while no other note shares this number and
    // counter.
    QString Onde() const {
        return QStringLiteral(" where NUMERO_NOTA_FISCAL = %1 and CONTADOR = %2")
            .arg(nota.Numero)
            .arg(nota.Contador);
    }
    // Reads from the database and not from the dataset, so it proves that a value was really
    // stored. It takes any SQL expression, such as two columns joined with ||; a null comes back
    // as the text <null>.
    QString Coluna(const QString& coluna) {
        return Linhas(QStringLiteral("select ") + coluna + QStringLiteral(" from FAT_MOVIMENTO_CAPA") +
                      Onde())
            .value(0);
    }
    // The items' query opened as the caller opens it.
    void AbreItens() {
        // The query text is set while the dataset is closed and before its parameters are bound,
        // since the parameters belong to that text. The text also depends on bPbNCMXml, so a test
        // that changes the flag must call this again.
        TClientDataSet& itens = *notas->cdsItemNFCon;
        itens.Close();
        itens.CommandText =
            notas->MontaSQLdtsNFEntradaItemCon(1, 1, nota.Numero, nota.Serie, nota.Transacao, nota.Contador);
        itens.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
        itens.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
        itens.Params.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(nota.Numero);
        itens.Params.ParamByName(QStringLiteral("SerieNotaFiscal")).SetAsString(nota.Serie);
        itens.Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(nota.Transacao);
        itens.Params.ParamByName(QStringLiteral("Contador")).SetAsInteger(nota.Contador);
        itens.Open();
    }

    TDlgFrontend& Fila() { return *notas->MsgFront; }
    // Returns the queued texts in order, so comparing with a list checks number, order and wording
    // at once; an empty list means that the note passed without a word.
    QStringList Mensagens() {
        QStringList textos;
        for (int i = 0; i < Fila().TotalMsgs(); ++i) {
            textos.append(Fila().BuscarMensagem(i));
        }
        return textos;
    }
    // Collects the names of the answers the queue is waiting for. Plain notices have no answer
    // variable and are skipped, which tells a question from a refusal.
    QStringList Respostas() {
        QStringList nomes;
        for (const auto& mensagem : Fila().ListaDlgMsg) {
            if (!mensagem->VarResposta.isEmpty()) {
                nomes.append(mensagem->VarResposta);
            }
        }
        return nomes;
    }
    // A new call of the dialogue: the caller clears the stop and calls again.
    QStringList Totaliza() {
        // Only the error flag is cleared here, not the messages. Tests that call twice and expect
        // only the second call's messages therefore rely on Totalizar emptying the queue itself.
        notas->bPbNotaEntradaErro = false;
        notas->Totalizar(true);
        return Mensagens();
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
    std::unique_ptr<TdmFaturamento2> faturamento2;
    TRefNotaImportada nota;
};

// The first call asks whether to print; the second, with the answer, completes the note.
TEST_F(Totalizar, AnImportedNoteAsksWhetherToPrintThenPassesWithItsMarks) {
    // The three columns are emptied first, so the values found later can only have been written by
    // Totalizar.
    AlteraNota(QStringLiteral("CANCELAR = null, USUARIO = null, UF_CLIENTE = null"));
    // The fixture has already answered "N"; without clearing it the question would not be asked.
    notas->sPbRespostaImprimirNF.clear();

    EXPECT_EQ(Totaliza(), QStringList{S("Emitir (Imprimir) Nota Fiscal?")});
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaImprimirNF")});
    // While the question is open nothing may be stored, so the mark is still null.
    EXPECT_EQ(Coluna(QStringLiteral("CANCELAR")), QStringLiteral("<null>"));

    notas->sPbRespostaImprimirNF = QStringLiteral("N");
    // The caller resets the asked flag along with giving the answer, before it calls again.
    notas->bPbPerguntou = false;
    EXPECT_EQ(Totaliza(), QStringList());
    EXPECT_FALSE(notas->bPbNotaEntradaErro);
    EXPECT_FALSE(notas->bPbImprimir);
    EXPECT_EQ(Coluna(QStringLiteral("CANCELAR")), QStringLiteral("E"));
    EXPECT_EQ(Coluna(QStringLiteral("USUARIO")), QStringLiteral("7"));
    EXPECT_EQ(Coluna(QStringLiteral("UF_CLIENTE")), QStringLiteral("SP"));
    EXPECT_FALSE(dmConexao->EmTransacao());

    // With both options on, the same note gets other marks: CANCELAR goes from E to C and
    // NF_SEMRATEIO from R to F, read below as the single text "CF".
    notas->bPbImprimeNFImportados = true;
    notas->bPbUsaRateioFrete = true;
    AlteraNota(QStringLiteral("NF_SEMRATEIO = 'R'"));
    EXPECT_EQ(Totaliza(), QStringList());
    EXPECT_EQ(Coluna(QStringLiteral("CANCELAR || NF_SEMRATEIO")), QStringLiteral("CF"));
    EXPECT_TRUE(notas->bPbRodarDtsCadastroStateChange);
    EXPECT_TRUE(notas->bPbRodarDtsCadastroDataChange);
}

// One refusal: how to arrange the data and the one message that must result.
struct TRecusa {
    // Becomes part of the gtest name once spaces are turned into underscores, so it must be unique
    // and hold only letters, digits and spaces.
    const char* caso;
    const char* capa;     // assignment on the stored note, or empty
    const char* preparo;  // a statement arranging the branch's rows, or empty
    // Compared in full, including any CR LF and trailing space.
    const char* mensagem;
};

// Each row departs from the passing sample just enough to reach one check. For instance, the short
// key keeps 43 of the 44 characters, and the short freight split gives a base of 60 against a
// freight of 100, leaving 40 unaccounted for. A new row must not trip an earlier check, or another
// message will appear.
const TRecusa kRecusas[] = {
    {"department", "DEPARTAMENTO = null", "", "[Erro 2183] É necessário informar o departamento."},
    {"model 55 not imported", "NFE_CHAVE_ACESSO = null", "",
     "Para totaliza uma nota de modelo <55> é necessário importar uma NF-e."},
    {"no model", "COD_MODELO_NF_USOFISCAL = ' '", "", "O Modelo NF é obrigatório."},
    {"short key", "COD_MODELO_NF_USOFISCAL = '57', NFE_CHAVE_ACESSO = substr(NFE_CHAVE_ACESSO, 1, 43)", "",
     "Para Modelo NF igual a 55, 57, 65 ou 67 é obrigatório informar a Chave de Acesso Nota Fiscal "
     "Eletrônica "
     "com 44 caracteres. Esta informação é obrigatória no SPED."},
    {"key on model 01", "COD_MODELO_NF_USOFISCAL = '01'", "",
     "A Chave de Acesso Nota Fiscal Eletrônica foi informada. O Modelo NF deve ser igual a 55, 57, 65 ou "
     "67."},
    {"diary closed", "",
     "update FAT_NUMERACAO_LIVROS set DTA_LIVRO_DIARIO = TO_DATE('31/03/2026', 'DD/MM/YYYY')",
     "[Erro 2199] Livro Diário definitivo da contabilidade já emitido."},
    {"freight without CFOP", "VAL_FRETE = 100, FRETE_USA_CODTRBUT_ITEM = 'N'", "",
     "Necessário informar o código fiscal do frete."},
    {"freight split short",
     "VAL_FRETE = 100, FRETE_USA_CODTRBUT_ITEM = 'N', CFOP_ICMS_FRETE = 1352, BASE_ICMS_FRETE = 60", "",
     "Base ICMS/Outros/Isento de frete não fecham com o valor do frete."},
    {"packing without CFOP", "VAL_EMBALAGEM = 5, FRETE_USA_CODTRBUT_ITEM = null", "",
     "Necessário informar o código fiscal da embalagem."},
    {"substitution tax required", "VAL_ICMS_RETIDO = 0",
     "update FAT_TIPO_TRANSACAO set BLOQUEAR_ENTRADA_SEMICMST = 'S' where TIPO_TRANSACAO = 'P21'",
     "[Erro e2650] Para essa transação é obrigatório informar base e valor de ICMS ST. \r\n"},
    {"items without order", "", "update PEC_PARAMETRO set CONTROLE_RECEBIMENTO_COMPRA = 'S'",
     "Campo requerido não informado. [Pedido]"},
    {"separate freight not launched", "VAL_FRETE_PF = 10",
     "update FAT_TIPO_TRANSACAO set VINC_DOC_FPF = 'S' where TIPO_TRANSACAO = 'P21'",
     "No tipo de transação está marcado para [Vincular documento Frete por Fora no processo de Nota de "
     "Despesa].\r\nAqui foi desmarcada a opção [Lançar automaticamente Nota de Despesa, com os dados do "
     "frete "
     "por fora]\r\nNão é permitido prosseguir desta forma."},
    {"vehicle expense already posted", "VEICULO_ORIGEM_ITEM = 'AUR-0001'",
     "update PEC_PARAMETRO set DESPESA_ENTRADA_PECAS_VEI = 1; update VEI_DESPESA_VEICULO set DOCUMENTO = "
     "48213, "
     "CONTADOR = 0",
     "Já existe uma Nota Fiscal de Despesa com o mesmo número cadastrada para o Veículo informado. \r\nÉ "
     "necessário excluir os Itens e alterar o número do contador!"},
};

// Each row runs as its own test on a newly imported note, so one case's changes to the tables do
// not reach the next.
class CadaRecusa : public Totalizar, public ::testing::WithParamInterface<TRecusa> {};

TEST_P(CadaRecusa, RefusesWithItsOwnMessage) {
    const TRecusa& recusa = GetParam();
    // Statements are separated by a semicolon and a space, so that pair must not occur inside a
    // quoted value. An empty text gives no statements at all, while the vehicle case gives two.
    for (const QString& preparo : S(recusa.preparo).split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        Executa(preparo);
    }
    // An empty assignment is skipped because "set" with nothing after it is not valid SQL. The
    // note is changed after the branch's rows, so the header is reread last.
    if (*recusa.capa) {
        AlteraNota(S(recusa.capa));
    }
    // The list must hold exactly this message: a refusal stops the run, so no later check adds its
    // own.
    EXPECT_EQ(Totaliza(), QStringList{S(recusa.mensagem)});
    EXPECT_TRUE(notas->bPbNotaEntradaErro);
    EXPECT_TRUE(Fila().InterrupcaoExit());
}

// The generator gives readable names, so "no model" runs as
// Recusas/CadaRecusa.RefusesWithItsOwnMessage/no_model.
INSTANTIATE_TEST_SUITE_P(Recusas, CadaRecusa, ::testing::ValuesIn(kRecusas),
                         [](const ::testing::TestParamInfo<TRecusa>& info) {
                             QString nome = QString::fromLatin1(info.param.caso);
                             nome.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return nome.toStdString();
                         });

TEST_F(Totalizar, TheSubstitutionTaxOptionWithoutValuesAsksWhetherToDropIt) {
    // The option is on while both withheld ICMS values are zero, the contradiction that raises the
    // question.
    notas->bPbUsarEstesVlrsICMSRet = true;
    AlteraNota(QStringLiteral("VAL_BASE_ICM_RETIDO = 0, VAL_ICMS_RETIDO = 0"));
    const QString aviso =
        S("A opção <Usar estes valores p/ Rateio entre as peças com Subst.Tribut.> está marcada, "
          "\r\nmas não há dados no(s) campo(s) [Base e Valor] de ICMS Retido.\r\n");

    EXPECT_EQ(Totaliza(), QStringList{aviso + S("Deseja desmarcar opção?")});
    EXPECT_EQ(Respostas(), QStringList{QStringLiteral("RespostaUsarEstesVlrsICMSRet")});

    // Answering "N" keeps the option on, so the contradiction stays and the notice returns as a
    // refusal, now without the question.
    notas->sPbRespostaUsarEstesVlrsICMSRet = QStringLiteral("N");
    EXPECT_EQ(Totaliza(), QStringList{aviso});
    EXPECT_TRUE(notas->bPbUsarEstesVlrsICMSRet);

    // Answering "S" switches the option off in the module, and the note then passes.
    notas->sPbRespostaUsarEstesVlrsICMSRet = QStringLiteral("S");
    EXPECT_EQ(Totaliza(), QStringList());
    EXPECT_FALSE(notas->bPbUsarEstesVlrsICMSRet);
}

// With the right to totalise a model 55 note by hand, a missing key is taken from the received XML
// files of the same supplier, number and series.
TEST_F(Totalizar, AMissingKeyIsTakenFromTheReceivedFiles) {
    // Kept before it is erased below, as the value that must come back.
    const QString chave = Coluna(QStringLiteral("NFE_CHAVE_ACESSO"));
    const QString cnpj =
        Linhas(QStringLiteral("select CGC from FAT_PESSOA_JURIDICA PJ, FAT_MOVIMENTO_CAPA C where "
                              "PJ.CLIENTE = C.CLIENTE and C.NUMERO_NOTA_FISCAL = %1")
                   .arg(nota.Numero))
            .value(0);
    // This right makes the difference: without it, the same missing key ends in the "model 55 not
    // imported" refusal of the table above.
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 664)"));
    // The row carries the note's own supplier, number and series, so the search can match it. The
    // CNPJ goes in as an unquoted number, which drops leading zeros; series and key are filled by
    // one arg call, so a percent sign in one could not be taken for a placeholder.
    Executa(QStringLiteral("insert into FAT_XMLNFE_RECEBIDO (SEQUENCIA, CNPJ_EMISSOR, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, CHAVE_NFE) values (90501, %1, %2, '%3', '%4')")
                .arg(cnpj.toLongLong())
                .arg(nota.Numero)
                .arg(nota.Serie, chave));
    AlteraNota(QStringLiteral("NFE_CHAVE_ACESSO = null"));

    EXPECT_EQ(Totaliza(), QStringList());
    EXPECT_EQ(Coluna(QStringLiteral("NFE_CHAVE_ACESSO")), chave);
}

// A step that fails after the key was filled in undoes the key: the database and the note are as
// they were.
TEST_F(Totalizar, AFailingStepLeavesTheNoteAsItWas) {
    const QString chave = Coluna(QStringLiteral("NFE_CHAVE_ACESSO"));
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 664)"));
    Executa(QStringLiteral("insert into FAT_XMLNFE_RECEBIDO (SEQUENCIA, CNPJ_EMISSOR, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, CHAVE_NFE) values (90501, 7318446000108, %1, '%2', '%3')")
                .arg(nota.Numero)
                .arg(nota.Serie, chave));
    // Turns on the check for items without order, which reads the column renamed below and so
    // makes the run fail after the key was found.
    Executa(QStringLiteral("update PEC_PARAMETRO set CONTROLE_RECEBIMENTO_COMPRA = 'S'"));
    // The order check's read fails: its column is gone under another name. The server refuses the
    // rename while the table's checks name the column: they go first.
    if (TTestDatabase::OnFirebird()) {
        // Constraint names are read from Firebird's system tables, where they are padded with
        // blanks, hence the trim.
        for (const QString& check : Linhas(QStringLiteral(
                 "select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = "
                 "'FAT_MOVIMENTO_ITEM' and RDB$CONSTRAINT_TYPE = 'CHECK'"))) {
            Executa(QStringLiteral("alter table FAT_MOVIMENTO_ITEM drop constraint ") + check);
        }
        Executa(QStringLiteral("alter table FAT_MOVIMENTO_ITEM alter column PEDIDO to PEDIDO_COMPRA"));
    } else {
        Executa(QStringLiteral("alter table FAT_MOVIMENTO_ITEM rename column PEDIDO to PEDIDO_COMPRA"));
    }
    AlteraNota(QStringLiteral("NFE_CHAVE_ACESSO = null"));
    // The snapshot is taken once all arrangements are done, so any difference afterwards comes
    // from Totalizar alone.
    const QStringList antes = Banco();

    notas->bPbNotaEntradaErro = false;
    EXPECT_ANY_THROW(notas->Totalizar(true));

    // Compared inside EXPECT_TRUE, so a failure does not print both copies of the database.
    EXPECT_TRUE(Banco() == antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
    // The rollback must also reach the record in memory: a key left in the dataset would no longer
    // agree with the stored row.
    EXPECT_TRUE(notas->cdsNFEntradaCon->FieldByName(QStringLiteral("NFE_CHAVE_ACESSO")).IsNull());
}

TEST_F(Totalizar, TheItemQueryReadsTheNoteItemsWithTheirStockItem) {
    // The fixture opened the items before this flag was set, so the query is built and opened
    // again.
    notas->bPbNCMXml = true;
    AbreItens();
    TClientDataSet& itens = *notas->cdsItemNFCon;
    EXPECT_EQ(itens.RecordCount(), 10);
    EXPECT_EQ(notas->iPbEmpresa, 1);
    EXPECT_EQ(notas->dPbNumeronota, nota.Numero);
    EXPECT_EQ(notas->sPbSerieNotaFiscal, nota.Serie);
    // The field's position is checked as well as its name: index 4 is the fifth column of the
    // query.
    EXPECT_EQ(itens.Fields(4).FieldName(), QStringLiteral("POSICAO_FISCAL"));
    itens.First();
    EXPECT_EQ(itens.FieldByName(QStringLiteral("POSICAO_FISCAL")).AsString(),
              itens.FieldByName(QStringLiteral("NCM")).AsString());
    EXPECT_EQ(itens.FieldByName(QStringLiteral("ORDEM")).AsInteger(), 1);

    // The registry's NCM when the XML's is not asked for.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '99999999'"));
    // The registry's codes were all set to 99999999, so whichever item is current shows where the
    // value came from.
    notas->bPbNCMXml = false;
    AbreItens();
    EXPECT_EQ(itens.FieldByName(QStringLiteral("POSICAO_FISCAL")).AsString(), QStringLiteral("99999999"));
}

TEST_F(Totalizar, ItemTotalsSumTheNoteItemsIntoTheNote) {
    // The expected total comes from the database itself rather than a constant, so the test
    // survives a change of the sample's amounts.
    const double total =
        Linhas(QStringLiteral("select sum(VAL_TOTAL_NOTA_ITEM) from FAT_MOVIMENTO_ITEM")).value(0).toDouble();
    ASSERT_GT(total, 0);
    EXPECT_DOUBLE_EQ(notas->TotalizaItens(), total);
    // SQL sums skip nulls, so an item without a total must count as nothing and not spoil the
    // rest. The items are not reopened in between, so TotalizaItens has to pick up the current
    // values on its own.
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_TOTAL_NOTA_ITEM = null where ORDEM = 1"));
    const double semPrimeiro =
        Linhas(QStringLiteral("select sum(VAL_TOTAL_NOTA_ITEM) from FAT_MOVIMENTO_ITEM")).value(0).toDouble();
    EXPECT_DOUBLE_EQ(notas->TotalizaItens(), semPrimeiro);

    // Equal values on all ten items give totals easy to check: 10 x 2 = 20, 10 x 1.5 = 15 and 10 x
    // 0.25 = 2.5.
    Executa(
        QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 2, VAL_CREDITO_ICMS_SIMPLES_NAC = 1.5, "
                       "VAL_CRED_ICMS_SIMP_NAC_OUTRO = 0.25"));
    AbreItens();
    // While the error flag is set the method writes nothing, so the total stays null until the
    // flag is cleared and the call repeated.
    notas->bPbNotaEntradaErro = true;
    notas->AtualizaQtdTotaleICMSSimples();
    EXPECT_EQ(Coluna(QStringLiteral("TOT_QUANTIDADES")), QStringLiteral("<null>"));

    notas->bPbNotaEntradaErro = false;
    notas->AtualizaQtdTotaleICMSSimples();
    EXPECT_EQ(Coluna(QStringLiteral("TOT_QUANTIDADES")), QStringLiteral("20"));
    EXPECT_EQ(Coluna(QStringLiteral("VAL_CREDITO_ICMS_SIMPLES_NAC")), QStringLiteral("15"));
    EXPECT_EQ(Coluna(QStringLiteral("VAL_CRED_ICMS_SIMP_NAC_OUTRO")), QStringLiteral("2.5"));

    // With no rows left the SQL sum is null, which must come out as zero.
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM"));
    EXPECT_EQ(notas->TotalizaItens(), 0);
}

TEST_F(Totalizar, TheParametersFileHoldsEveryMemberWithoutThePassword) {
    TFormatSettingsGuard guarda;
    // A comma is the local decimal separator here, yet JSON needs a point: 12.5 written as 12,5
    // would make the parse below fail.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // A filled password makes the later check for an empty one meaningful, and the quotes and
    // backslash in the login need escaping to survive the parse.
    Aplicacao->SenhadoBanco = QStringLiteral("segredo");
    Aplicacao->LoginUsuario = QStringLiteral("ana \"beta\" \\ gama");
    // Set to a day long past so as to tell it from today: the last check expects the file to hold
    // the current date under DataProcessamento, not this one.
    Aplicacao->DataProcessamento = EncodeDate(2020, 1, 2);
    notas->dPbMargemLucro = 12.5;
    notas->bPbImprimir = true;
    notas->sPbCaixa = QStringLiteral("3");

    notas->ConsolidarSalvaJSON();

    QFile arquivo(QDir(banco.Folder()).filePath(QStringLiteral("JSON-Consolidar.txt")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    const QList<QByteArray> linhas = bytes.split('\n');
    // Splitting at each line feed leaves the CR at the end of every piece and one empty piece
    // after the last line.
    ASSERT_EQ(linhas.size(), 66);  // 65 lines, each ended by CR LF
    EXPECT_EQ(linhas[0], QByteArray("{\r"));
    EXPECT_EQ(linhas[1], QByteArray("\"Empresa\": 1 ,\r"));
    // The last member has no comma after it, unlike the ones before, as JSON requires.
    EXPECT_EQ(linhas[63], QByteArray("\"CustoMedio\": false\r"));
    EXPECT_EQ(linhas[64], QByteArray("}\r"));
    EXPECT_TRUE(linhas[65].isEmpty());

    QStringList chaves;
    for (int i = 1; i <= 63; ++i) {
        chaves.append(QString::fromLatin1(linhas[i].left(linhas[i].indexOf(':'))));
    }
    // One key is written twice, which gives 63 member lines but 62 distinct names once parsed.
    EXPECT_EQ(chaves.count(QStringLiteral("\"UsarEstesVlrsICMSRet\"")), 2);
    EXPECT_EQ(chaves.indexOf(QStringLiteral("\"CustoMedio\"")), 62);

    const auto json = nlohmann::json::parse(bytes.constData());
    EXPECT_EQ(json.size(), 62u);  // the repeated key counts once
    EXPECT_EQ(json["SenhadoBanco"], "");
    EXPECT_EQ(json["LoginUsuario"], "ana \"beta\" \\ gama");
    EXPECT_EQ(json["MargemLucro"], 12.5);
    EXPECT_EQ(json["Imprimir"], true);
    EXPECT_EQ(json["Caixa"], "3");
    EXPECT_EQ(json["HabilitaMonitor"], "S");
    EXPECT_EQ(json["DataProcessamento"], FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date()).toStdString());
}

TEST_F(Totalizar, TheParametersFileRaisesWhenItCannotBeWritten) {
    // The file goes into this folder, which does not exist, so opening it fails; the failure must
    // reach the caller instead of being passed over.
    Aplicacao->PastaExecutavel = QDir(banco.Folder()).filePath(QStringLiteral("sem-pasta"));
    EXPECT_ANY_THROW(notas->ConsolidarSalvaJSON());
}

// The NCM each item brought in its XML file against its stock item's, when the branch asks for it.
class DivergenciaNCM : public Totalizar {
protected:
    // The check is turned on after the base SetUp, which opens the connection and imports the
    // note.
    void SetUp() override {
        Totalizar::SetUp();
        Executa(QStringLiteral("update PEC_PARAMETRO set VALIDA_NCM_IMPORTA_XML = 'S'"));
    }
    // Joins item code, description and occurrence with bars, so one text comparison covers a whole
    // entry; an item missing from the registry starts with "||".
    QStringList Lista() {
        QStringList linhas;
        for (const auto& registro : notas->ListaCdsLog->ListaCdsLog) {
            linhas.append(registro->CodigoItem + QLatin1Char('|') + registro->Descricao + QLatin1Char('|') +
                          registro->Ocorrencia);
        }
        return linhas;
    }
    const QString aviso =
        S("Existe divergencia de NCM em um ou mais itens da nota importada e o cadastro da peça. "
          "Por favor verifique na aba \"Log\"");
};

TEST_F(DivergenciaNCM, MatchingCodesPass) {
    EXPECT_EQ(Totaliza(), QStringList());
    EXPECT_TRUE(Lista().isEmpty());
}

TEST_F(DivergenciaNCM, ADifferentCodeIsLoggedAndRefused) {
    // One digit group is changed for a single item, 84212300 to 84212900, so exactly one
    // divergence is expected out of ten items.
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '84212900' where ITEM_ESTOQUE = 13"));

    EXPECT_EQ(Totaliza(), QStringList{aviso});
    const QString ocorrencia =
        S("Divergência entre a NCM importada do arquivo XML (84212300) e a NCM cadastrada (84212900)");
    EXPECT_EQ(Lista(), QStringList{S("MER-10452|Filtro de oleo do motor 1.6 16V|") + ocorrencia});
    // The queue points at the module's own list and not at a copy, so emptying that list also
    // changes what the message shows.
    EXPECT_EQ(Fila().InformacoesComplementares, notas->ListaCdsLog.get());
    EXPECT_EQ(Fila().ToJson()["InformacoesComplementares"]["ListaCdsLog"][0]["CodigoItem"], "MER-10452");
    // The in-memory log has the row too, though no consolidation had built it.
    ASSERT_TRUE(notas->cdsLog->Active());
    EXPECT_EQ(notas->cdsLog->RecordCount(), 1);
    EXPECT_EQ(notas->cdsLog->FieldByName(QStringLiteral("OCORRENCIA")).AsString(), ocorrencia);
    EXPECT_EQ(Coluna(QStringLiteral("CANCELAR")), QStringLiteral("E"));  // left as the import set it

    // Off for the branch: the same note passes without reading its items.
    Executa(QStringLiteral("update PEC_PARAMETRO set VALIDA_NCM_IMPORTA_XML = 'N'"));
    // The branch parameter is read again on each call, so the change takes effect at once; the
    // codes still differ, yet the note passes.
    notas->bPbPerguntou = false;
    EXPECT_EQ(Totaliza(), QStringList());
}

// A later check adds its divergences after those found before, until the list is emptied; an item
// without stock item has an empty registry code.
TEST_F(DivergenciaNCM, EachCheckAddsToTheListUntilItIsEmptied) {
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '84212900' where ITEM_ESTOQUE = 13"));
    EXPECT_EQ(Totaliza(), QStringList{aviso});
    ASSERT_EQ(Lista().size(), 1);
    const QString primeira = Lista().at(0);

    // Item 13 is put right and item 14 removed, so the second run finds only the latter. The first
    // entry remains although its cause is gone, because a run does not empty the list.
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '84212300' where ITEM_ESTOQUE = 13"));
    Executa(QStringLiteral("delete from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 14"));
    notas->bPbPerguntou = false;
    EXPECT_EQ(Totaliza(), QStringList{aviso});
    const QString semCadastro =
        S("||Divergência entre a NCM importada do arquivo XML (68138110) e a NCM cadastrada ()");
    EXPECT_EQ(Lista(), (QStringList{primeira, semCadastro}));

    notas->ListaCdsLog->LimparListaCdsLog();
    notas->ListaCdsLog->LimparListaCdsLog();  // an empty list stays empty
    EXPECT_TRUE(Lista().isEmpty());
    notas->bPbPerguntou = false;
    // After the emptying, a new run logs only what is still wrong, the item without a registry
    // row.
    EXPECT_EQ(Totaliza(), QStringList{aviso});
    EXPECT_EQ(Lista(), QStringList{semCadastro});
}

// The closing date of each book by its letter; none for another letter, a branch without row or a
// user with function 121.
TEST_F(Totalizar, BookDatesByTheirLetterAndTheAccountingBranch) {
    // Each book gets a different date, so reading the wrong column would show; the card book is
    // left null to cover an unset date.
    Executa(QStringLiteral(
        "update FAT_NUMERACAO_LIVROS set DTADIARIO_ADIANTAMENTO = TO_DATE('01/01/2025', 'DD/MM/YYYY'), "
        "DTADIARIO_CHEQUE_PRE = TO_DATE('02/01/2025', 'DD/MM/YYYY'), DTA_LIVRO_DIARIO = "
        "TO_DATE('03/01/2025', "
        "'DD/MM/YYYY'), DTA_NOTADESPESA = TO_DATE('04/01/2025', 'DD/MM/YYYY'), DTADIARIO_CONTAS_PAGAR = "
        "TO_DATE('05/01/2025', 'DD/MM/YYYY'), DTADIARIO_CONTAS_RECEBER = TO_DATE('06/01/2025', "
        "'DD/MM/YYYY'), "
        "DTADIARIO_CARTAO = null"));
    // The pair for "Diario" passes a whole word and must still find the diary's date. 30/12/1899
    // is day zero of Delphi-style dates and stands for no closing date.
    const std::pair<const char*, const char*> casos[] = {
        {"A", "01/01/2025"}, {"C", "02/01/2025"}, {"Diario", "03/01/2025"}, {"N", "04/01/2025"},
        {"P", "05/01/2025"}, {"R", "06/01/2025"}, {"T", "30/12/1899"},      {"X", "30/12/1899"}};
    for (const auto& [tipo, data] : casos) {
        EXPECT_EQ(notas->DataLivro(1, 1, QString::fromLatin1(tipo)), QString::fromLatin1(data)) << tipo;
    }
    // Branch 2 has no row of its own, which gives the same day zero rather than an error.
    EXPECT_EQ(notas->DataLivro(1, 2, QStringLiteral("D")), QStringLiteral("30/12/1899"));

    // Without a separate setting the branch keeps its own accounts; once
    // REVENDA_INTEGRACAO_CONTABIL names another branch, that one is returned.
    EXPECT_EQ(notas->RevendaContabil(), 1);
    Executa(QStringLiteral("update GER_REVENDA set REVENDA_INTEGRACAO_CONTABIL = 2 where REVENDA = 1"));
    EXPECT_EQ(notas->RevendaContabil(), 2);

    // Branch 1 does have a diary date, 03/01/2025, so day zero here can only come from the user's
    // function.
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 121)"));
    EXPECT_EQ(notas->DataLivro(1, 1, QStringLiteral("D")), QStringLiteral("30/12/1899"));
}

// The return transaction of the operation place is read with the place bound: a text that is no
// number finds none.
TEST_F(Totalizar, TheOperationPlaceDecidesTheTransactionOfAnSCANote) {
    Aplicacao->SetMarca(QStringLiteral("SCA"));
    // The place's return transaction is P22, which differs from the note's own, so the run is
    // refused and the message names the expected type.
    Executa(
        QStringLiteral("insert into SCA_LOCAL_OPERACAO_CWS (EMPRESA, REVENDA, ID_LOCAL_OPERACAO, "
                       "TIPO_TRANSACAO_RETORNO) values (1, 1, 5, 'P22')"));
    AlteraNota(QStringLiteral("MODALIDADE = 'X'"));
    notas->sPbScaLocalOperacao = QStringLiteral("5");
    EXPECT_EQ(Totaliza(), QStringList{S("O Tipo de Transação deve ser P22")});

    // Pasted into the SQL, this text would match the row above and give P22 again. Bound as a
    // value it matches nothing, so the message ends without a type.
    notas->sPbScaLocalOperacao = QStringLiteral("5 or 1=1");
    EXPECT_EQ(Totaliza(), QStringList{S("O Tipo de Transação deve ser ")});

    // With modality A the place is not checked: the note passes although the place is still the
    // text that matches nothing.
    AlteraNota(QStringLiteral("MODALIDADE = 'A'"));
    EXPECT_EQ(Totaliza(), QStringList());
}

}  // namespace
