// The import dialog on a fresh demo database: the sample invoices imported as the batch imports them,
// each invoice written whole or not at all (failures injected at every stage), the batch's answers,
// the saved options, and the dialog on screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/ufrmMenu.h"
#include "controls/forms/BotaoMedido.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/grids/cxDBGridQOR.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaNFeAuxiliares.h"
#include "import/uNotaJaLida.h"
#include "import/ufrmImportaNFe.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/customers/BuscaUmCliente.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/data/DataSource.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"
#include "support/ConexaoDeTeste.h"
#include "support/GatilhoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

QString Amostra(const char* nome) {
    return QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) + QStringLiteral("/samples/") +
           QLatin1String(nome);
}

const char* const kMeridiano = "nfe400-meridiano-regime-normal-10-itens.xml";

// Stands in for the item engine: each item becomes a bare row of the invoice's items, so that a
// rollback has rows to undo; the item of index recusa is refused with the engine's kind of text.
class DialogoComItens : public TfrmImportaNFe {
public:
    int recusa = -1;
    bool ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) override {
        if (Indice == recusa) {
            sPbMsgErroTrasquel = QStringLiteral("item recusado");
            return false;
        }
        TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
        const TProduto& produto = *Nota.Produtos.at(static_cast<size_t>(Indice));
        TParams p;
        for (const char* campo : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "CONTADOR"}) {
            p.CreateParam(ftInteger, QString::fromLatin1(campo))
                .SetAsInteger(capa.FieldByName(QString::fromLatin1(campo)).AsInteger());
        }
        for (const char* campo : {"SERIE_NOTA_FISCAL", "TIPO_TRANSACAO"}) {
            p.CreateParam(ftString, QString::fromLatin1(campo))
                .SetAsString(capa.FieldByName(QString::fromLatin1(campo)).AsString());
        }
        p.CreateParam(ftInteger, QStringLiteral("ORDEM")).SetAsInteger(Indice + 1);
        p.CreateParam(ftFloat, QStringLiteral("QUANTIDADE")).SetAsFloat(produto.qCom);
        p.CreateParam(ftFloat, QStringLiteral("BASE")).SetAsFloat(produto.Imposto->ICMS->vBC);
        p.CreateParam(ftFloat, QStringLiteral("ICMS")).SetAsFloat(produto.Imposto->ICMS->vICMS);
        dmConexao->SQLConnection->Execute(
            QStringLiteral(
                "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, QUANTIDADE, BASE_ICMS, VAL_ICMS) "
                "values (:EMPRESA, :REVENDA, :NUMERO_NOTA_FISCAL, :SERIE_NOTA_FISCAL, "
                ":TIPO_TRANSACAO, :CONTADOR, :ORDEM, :QUANTIDADE, :BASE, :ICMS)"),
            &p);
        return true;
    }
};

struct Resultado {
    bool importada = false;
    QString erro;
    QString advertencia;
    QString excecao;
};

class ImportacaoNFe : public ConexaoDeTeste {
protected:
    ImportacaoNFe() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
    }
    void TearDown() override {
        menu.reset();
        faturamento2.reset();
        cac.reset();
        notas.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    // The supplier of the file, found by its issuer's CNPJ as the batch finds it.
    int FornecedorDoArquivo(const QString& arquivo) {
        QFile xml(arquivo);
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        TNotaFiscalEletronica nota;
        QString erro;
        if (XMLToNotaFiscal(xml.readAll(), nota, erro)) {
            return 505;
        }
        const QStringList cliente =
            Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '") +
                   nota.Emitente->CNPJ.Value() + QStringLiteral("'"));
        EXPECT_EQ(cliente.size(), 1) << arquivo.toStdString();
        return cliente.value(0).toInt();
    }

    // The batch's steps for one file: create and show the dialog, fill it, run it, read it, close it.
    template <typename Dialogo = TfrmImportaNFe>
    Resultado ImportaEmLote(const QString& arquivo, const QString& transacao = QStringLiteral("P21"),
                            const std::function<void(Dialogo&)>& ajusta = {}) {
        Dialogo dialogo;
        dialogo.show();
        dialogo.edtCodFornecedor->SetText(QString::number(FornecedorDoArquivo(arquivo)));
        dialogo.edtTransacao->setText(transacao);
        dialogo.cbxTipoTransacao->SetKeyValue(QString(transacao).remove(QLatin1Char('\'')));
        dialogo.cbxTipoTransacaoClick();
        dialogo.edtDepartamento->SetText(QStringLiteral("10"));
        dialogo.edtNFe->setText(arquivo);
        dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));
        dialogo.bPbTrasquel = true;
        if (ajusta) {
            ajusta(dialogo);
        }
        Resultado r;
        try {
            dialogo.ImportaXMLPub(false);
        } catch (const std::exception& e) {
            r.excecao = QString::fromUtf8(e.what());
        }
        r.importada = dialogo.bPbNotaImportada;
        r.erro = dialogo.sPbMsgErroTrasquel;
        r.advertencia = dialogo.sPbMsgAdvertTrasquel;
        dialogo.close();
        return r;
    }

    // What one side of a comparison of Banco() holds and the other does not, marked "-" and "+".
    static QStringList Diferencas(const QStringList& antes, const QStringList& depois) {
        QStringList diferencas;
        for (const QString& linha : antes) {
            if (!depois.contains(linha)) {
                diferencas.append(QStringLiteral("- ") + linha);
            }
        }
        for (const QString& linha : depois) {
            if (!antes.contains(linha)) {
                diferencas.append(QStringLiteral("+ ") + linha);
            }
        }
        return diferencas;
    }

    QStringList Capas() {
        return Linhas(QStringLiteral(
            "select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS from "
            "FAT_MOVIMENTO_CAPA order by NUMERO_NOTA_FISCAL, CONTADOR"));
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
    std::unique_ptr<TdmFaturamento2> faturamento2;
    std::unique_ptr<TfrmMenu> menu;
};

const char* const kAmostras[] = {
    "nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
    "nfe400-atlantico-importacao-di.xml",          "nfe400-planalto-veiculo-novo.xml",
    "nfe400-horizonte-duplicatas-volumes.xml",     "nfe310-cordilheira-regime-normal-4-itens.xml",
    "nfe310-ribeirao-simples-nacional.XML",        "nfe200-cordilheira-autopecas-nfeproc.xml",
    "nfe200-serrana-simples-nacional-nfe.XML"};

QString Numero(double valor) {
    return QString::number(valor, 'g', 15);
}

// A stand-in item step lets the rest of the import run on its own: the header and the options row
// must carry the file's values and the batch's choices.
TEST_F(ImportacaoNFe, EachSampleWritesTheHeaderAndOptionsRowOfItsFile) {
    for (const char* nome : kAmostras) {
        QFile xml(Amostra(nome));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        TNotaFiscalEletronica nota;
        QString erro;
        ASSERT_FALSE(XMLToNotaFiscal(xml.readAll(), nota, erro)) << nome;
        const TTotalICMS& total = *nota.TotalICMS;
        const QString chave = QStringLiteral(" where NUMERO_NOTA_FISCAL = %1 and SERIE_NOTA_FISCAL = '%2'")
                                  .arg(Numero(nota.Identificacao->nNF))
                                  .arg(nota.Identificacao->serie);

        const Resultado r = ImportaEmLote<DialogoComItens>(Amostra(nome));

        ASSERT_TRUE(r.importada) << nome << " " << r.erro.toStdString() << r.excecao.toStdString();
        const QString emissao = FormatDateTime(QStringLiteral("dd/mm/yyyy"), nota.Identificacao->dhEmi);
        const QString frete = nota.Frete->modFrete == pcEmitente       ? QStringLiteral("E")
                              : nota.Frete->modFrete == pcDestinatario ? QStringLiteral("D")
                                                                       : QStringLiteral("S");
        const QStringList esperado{QStringLiteral("0"),
                                   QString::number(FornecedorDoArquivo(Amostra(nome))),
                                   QStringLiteral("10"),
                                   QStringLiteral("1"),
                                   QStringLiteral("A"),
                                   QStringLiteral("P21"),
                                   nota.ChaveDeAcesso(),
                                   nota.Identificacao->modNF,
                                   QStringLiteral("E"),
                                   QStringLiteral("N"),
                                   emissao,
                                   emissao,  // a batch enters the invoice on its issue date
                                   Numero(total.vProd),
                                   Numero(total.vNF),
                                   Numero(total.vIPI),
                                   Numero(total.vBCST),
                                   Numero(total.vST),
                                   Numero(total.vFrete),
                                   Numero(total.vSeg),
                                   Numero(total.vII),
                                   frete,
                                   Numero(total.vICMSDeson),
                                   total.vIPI > 0.001 ? QStringLiteral("S") : QStringLiteral("N")};
        EXPECT_EQ(
            Linhas(QStringLiteral(
                       "select CONTADOR, CLIENTE, DEPARTAMENTO, VIA_TRANSPORTE, STATUS, TIPO_TRANSACAO, "
                       "NFE_CHAVE_ACESSO, COD_MODELO_NF_USOFISCAL, TIPO_NF, CALC_IMPOSTOS_FABRICA, "
                       "TO_CHAR(DTA_DOCUMENTO, 'DD/MM/YYYY'), TO_CHAR(DTA_ENTRADA_SAIDA, 'DD/MM/YYYY'), "
                       "TOT_MERCADORIA, TOT_NOTA_FISCAL, TOT_IPI, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, "
                       "VAL_FRETE, VAL_SEGURO, IMPOSTO_IMPORTACAO, FRETE_POR_CONTA, "
                       "VAL_ICMS_COMO_DESCONTO, CALCULAR_IPI from FAT_MOVIMENTO_CAPA") +
                   chave),
            QStringList{esperado.join(QLatin1Char('|'))})
            << nome;
        EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM") + chave), static_cast<int>(nota.Produtos.size()))
            << nome;
        EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR, TIPO_TRANSACAO, CONTATO, USUARIO, IMPORTA_MVA, "
                                        "IMPORTA_CST, BUSCA_NCM, BAIXA_PEDIDO, ASSOCIAR_PEDIDOS, "
                                        "ICMS_DESONERADO_DESC_NOTA, TAG_ITEM_XML from "
                                        "FAT_PARAMETROS_IMPORTACAO_XML") +
                         chave),
                  QStringList{QStringLiteral("0|P21|<null>|7|R|X|I|P|S|N|C")})
            << nome;
    }
    EXPECT_FALSE(dmConexao->EmTransacao());
}

// The batch's status mark of an imported invoice, inside the import's transaction.
void MarcaNota(TNotaFiscalEletronica& nota) {
    TParams p;
    p.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(nota.ChaveDeAcesso());
    dmConexao->SQLConnection->Execute(
        QStringLiteral("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'L' WHERE NFE_CHAVE_ACESSO = :CHAVE"), &p);
}

struct Falha {
    const char* etapa;
    const char* momento;  // when the database refuses, or none
    const char* tabela;
    const char* condicao;
    int recusa;  // the item the item step refuses, or -1
};

class FalhaInjetada : public ImportacaoNFe, public ::testing::WithParamInterface<Falha> {
protected:
    void ConfereFalha();
};

// Whatever stage fails, nothing of the invoice stays (no open header, no contact, no options row),
// and the same file imports on the next try instead of meeting an invoice that already exists.
TEST_P(FalhaInjetada, LeavesTheDatabaseAsItWasAndTheSameFileImportsNext) {
    ConfereFalha();
}

// A run without a person: its header posts take no savepoint of their own inside the invoice's
// transaction, and a refused one still leaves nothing behind, its rules' rows undone with the invoice.
class FalhaInjetadaSemPessoa : public FalhaInjetada {
protected:
    void SetUp() override {
        FalhaInjetada::SetUp();
        Dialogs().SetMode(TDialogMode::Headless);
    }
    void TearDown() override {
        Dialogs().SetMode(TDialogMode::Scripted);
        FalhaInjetada::TearDown();
    }
};

TEST_P(FalhaInjetadaSemPessoa, LeavesTheDatabaseAsItWasWithoutTheHeaderSavepoints) {
    int pontos = 0;
    dmConexao->SQLConnection->OnTrace = [&pontos](const QString& texto) {
        pontos += texto.contains(QLatin1String("NOTAS_ENTRADA_POST"));
    };
    ConfereFalha();
    dmConexao->SQLConnection->OnTrace = nullptr;
    EXPECT_EQ(pontos, 0);
}

void FalhaInjetada::ConfereFalha() {
    const Falha falha = GetParam();
    auto prepara = [&falha](DialogoComItens& d) {
        d.recusa = falha.recusa;
        d.AntesDeConfirmar = MarcaNota;
    };
    const QStringList antes = Banco();
    if (falha.momento) {
        CriaGatilhoQueRecusa(banco.Connection(),
                             {QStringLiteral("FALHA_INJETADA"), QString::fromLatin1(falha.momento),
                              QString::fromLatin1(falha.tabela), QString::fromLatin1(falha.condicao)},
                             QStringLiteral("falha injetada"));
    }

    const Resultado r = ImportaEmLote<DialogoComItens>(Amostra(kMeridiano), QStringLiteral("P21"), prepara);

    EXPECT_FALSE(r.importada);
    if (falha.momento) {
        EXPECT_FALSE(r.excecao.isEmpty());
    } else {
        EXPECT_EQ(r.erro, QStringLiteral("item recusado"));
    }
    EXPECT_EQ(Diferencas(antes, Banco()), QStringList());
    EXPECT_FALSE(dmConexao->EmTransacao());

    if (falha.momento) {
        RemoveGatilho(banco.Connection(), QStringLiteral("FALHA_INJETADA"));
    }
    const Resultado nova =
        ImportaEmLote<DialogoComItens>(Amostra(kMeridiano), QStringLiteral("P21"),
                                       [](DialogoComItens& d) { d.AntesDeConfirmar = MarcaNota; });
    EXPECT_TRUE(nova.importada) << nova.erro.toStdString() << nova.excecao.toStdString();
    EXPECT_EQ(Capas(), QStringList{QStringLiteral("48213|1|P21|0|L")});
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 10);
    EXPECT_EQ(Conta(QStringLiteral("FAT_PARAMETROS_IMPORTACAO_XML")), 1);
    EXPECT_EQ(Conta(QStringLiteral("FAT_DADO_ADICIONAL")), 1);
}

const Falha kFalhas[] = {
    Falha{"HeaderPost", "before insert", "FAT_MOVIMENTO_CAPA", nullptr, -1},
    Falha{"Contact", "before insert", "CAC_CONTATO", nullptr, -1},
    Falha{"AdditionalData", "before insert", "FAT_DADO_ADICIONAL", nullptr, -1},
    Falha{"OptionsRow", "before insert", "FAT_PARAMETROS_IMPORTACAO_XML", nullptr, -1},
    Falha{"ThirdItemWritten", "before insert", "FAT_MOVIMENTO_ITEM", "new.ORDEM = 3", -1},
    Falha{"ThirdItemRefused", nullptr, nullptr, nullptr, 2},
    Falha{"HeaderTotals", "before update of CALCULAR_ICMS_ST_BRUTO", "FAT_MOVIMENTO_CAPA", nullptr, -1},
    Falha{"StatusMark", "before update of STATUS", "FAT_MOVIMENTO_CAPA", "new.STATUS = 'L'", -1},
};
const auto kNomeDaFalha = [](const ::testing::TestParamInfo<Falha>& info) {
    return std::string(info.param.etapa);
};
INSTANTIATE_TEST_SUITE_P(Etapas, FalhaInjetada, ::testing::ValuesIn(kFalhas), kNomeDaFalha);
INSTANTIATE_TEST_SUITE_P(Etapas, FalhaInjetadaSemPessoa, ::testing::ValuesIn(kFalhas), kNomeDaFalha);

// The first item of the Meridiano sample made unknown: its stock item goes by another code and its
// supplier mapping is gone, so the item engine refuses it.
const char* const kEscondePrimeiroItem[] = {
    "update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'MER-10452-A' where ITEM_ESTOQUE = 13",
    "delete from PEC_ITEM_FORNECEDOR where ITEM_ESTOQUE = 13"};

// What the item engine says of that item: to a person, and to a batch.
const char* const kTextoDoItem =
    "Necessário incluir item [MER-10452]. Ou verifique o [Código Substituto] na tela [Manutenção de itens do "
    "XML]";
const char* const kErroDoItem = "ERRO6MER-10452";

TEST_F(ImportacaoNFe, TheSameFileAgainInBatchIsStoredUnderTheNextCounter) {
    ASSERT_TRUE(ImportaEmLote<DialogoComItens>(Amostra(kMeridiano)).importada);
    const Resultado segunda = ImportaEmLote<DialogoComItens>(Amostra(kMeridiano));

    EXPECT_TRUE(segunda.importada) << segunda.erro.toStdString() << segunda.excecao.toStdString();
    EXPECT_EQ(Capas(), (QStringList{QStringLiteral("48213|1|P21|0|A"), QStringLiteral("48213|1|P21|1|A")}));
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR, count(*) from FAT_MOVIMENTO_ITEM group by CONTADOR")),
              (QStringList{QStringLiteral("0|10"), QStringLiteral("1|10")}));
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR from FAT_PARAMETROS_IMPORTACAO_XML order by CONTADOR")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    // Each header's own contact carries the fiscal remarks, the second read in the set the first left.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select C.CONTADOR, count(D.CONTATO), max(D.OBSERVACAO_CAPA_NOTA) from FAT_MOVIMENTO_CAPA C "
                  "left join FAT_DADO_ADICIONAL D on D.EMPRESA = C.EMPRESA and D.REVENDA = C.REVENDA and "
                  "D.CONTATO = C.CONTATO group by C.CONTADOR order by C.CONTADOR")),
              (QStringList{QStringLiteral("0|1|ICMS ST recolhido conforme Protocolo ICMS 41/08"),
                           QStringLiteral("1|1|ICMS ST recolhido conforme Protocolo ICMS 41/08")}));
}

// An open set is emptied in place only when its query, with its parameters' values, reads no row;
// otherwise it is left as it was, to be opened again.
TEST_F(ImportacaoNFe, AnOpenSetIsEmptiedInPlaceOnlyWhenItsQueryReadsNoRow) {
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, QUANTIDADE) values (1, 1, 7001, '1', 'P21', 0, 1, 5)"));
    TClientDataSet& itens = *dmNotasEntrada->cdsNFEntradaItem;
    itens.Close();
    itens.CommandText =
        QStringLiteral("SELECT * FROM FAT_MOVIMENTO_ITEM WHERE NUMERO_NOTA_FISCAL = :NumeroNota");
    itens.Params.Clear();
    itens.Params.CreateParam(ftInteger, QStringLiteral("NumeroNota")).SetAsInteger(7001);
    EXPECT_FALSE(ImportaNFe::EsvaziaSemLinhas(itens));
    EXPECT_FALSE(itens.Active());

    itens.Open();
    ASSERT_EQ(itens.RecordCount(), 1);
    itens.Params[0].SetAsInteger(7002);
    itens.Edit();
    EXPECT_FALSE(ImportaNFe::EsvaziaSemLinhas(itens));
    EXPECT_EQ(itens.State(), dsEdit);
    itens.Cancel();

    itens.Params[0].SetAsInteger(7001);
    EXPECT_FALSE(ImportaNFe::EsvaziaSemLinhas(itens));
    EXPECT_EQ(itens.RecordCount(), 1);

    const TField* ordem = itens.FindField(QStringLiteral("ORDEM"));
    itens.Params[0].SetAsInteger(7002);
    EXPECT_TRUE(ImportaNFe::EsvaziaSemLinhas(itens));
    EXPECT_TRUE(itens.Active());
    EXPECT_EQ(itens.RecordCount(), 0);
    EXPECT_EQ(itens.FindField(QStringLiteral("ORDEM")), ordem);
    EXPECT_EQ(itens.ChangeCount(), 0);
}

// The additional data set of one contact is read again in place while it is open with nothing
// pending, keeping its fields; a set with a pending row or other params is opened anew.
TEST_F(ImportacaoNFe, TheContactsAdditionalDataAreReadAgainInPlaceWhileTheSetHoldsNothingPending) {
    for (const char* sql :
         {"insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, OBSERVACAO_CAPA_NOTA) values "
          "(1, 1, 9101, 'P', 'primeira')",
          "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, OBSERVACAO_CAPA_NOTA) values "
          "(1, 1, 9102, 'P', 'segunda')"}) {
        Executa(QString::fromLatin1(sql));
    }
    TClientDataSet& dados = *dmFaturamento2->cdsObservacaoNota2;
    auto observacoes = [&dados] {
        QStringList textos;
        for (dados.First(); !dados.Eof(); dados.Next()) {
            textos << dados.FieldByName(QStringLiteral("OBSERVACAO_CAPA_NOTA")).AsString();
        }
        return textos;
    };
    dados.Close();
    dados.Params.Clear();
    dados.Params.CreateParam(ftInteger, QStringLiteral("CONTATO")).SetAsInteger(9101);

    ImportaNFe::ReabrePorContato(dados, 9101);
    ASSERT_EQ(dados.Params.Count(), 3);
    EXPECT_EQ(observacoes(), QStringList{QStringLiteral("primeira")});
    const TField* campo = dados.FindField(QStringLiteral("OBSERVACAO_CAPA_NOTA"));

    for (const auto& [contato, esperado] : {std::pair{9102, QStringList{QStringLiteral("segunda")}},
                                            std::pair{9103, QStringList{}},
                                            std::pair{9101, QStringList{QStringLiteral("primeira")}}}) {
        ImportaNFe::ReabrePorContato(dados, contato);
        EXPECT_EQ(observacoes(), esperado) << contato;
        EXPECT_EQ(dados.FindField(QStringLiteral("OBSERVACAO_CAPA_NOTA")), campo) << contato;
    }

    // A row being written is no reading of the table: the set is read from it again.
    dados.Edit();
    dados.FieldByName(QStringLiteral("OBSERVACAO_CAPA_NOTA")).SetAsString(QStringLiteral("alterada"));
    ImportaNFe::ReabrePorContato(dados, 9101);
    EXPECT_EQ(dados.State(), dsBrowse);
    EXPECT_EQ(observacoes(), QStringList{QStringLiteral("primeira")});
    EXPECT_EQ(dados.ChangeCount(), 0);
}

// The invoice sets stay open from file to file: the next file's items that the table holds already,
// without their header, are read as a set opened anew reads them.
TEST_F(ImportacaoNFe, TheNextFileReadsTheItemsTheTableHoldsUnderItsKey) {
    const Resultado primeira = ImportaEmLote(Amostra("nfe400-vale-simples-nacional.xml"));
    ASSERT_TRUE(primeira.importada) << primeira.erro.toStdString() << primeira.excecao.toStdString();
    ASSERT_TRUE(dmNotasEntrada->cdsNFEntradaItem->Active());
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, QUANTIDADE, CALCULADO) values (1, 1, 48213, '1', 'P21', 0, 1, 5, "
        "'F')"));

    const Resultado r = ImportaEmLote(Amostra(kMeridiano));

    EXPECT_FALSE(r.importada);
    EXPECT_TRUE(r.erro.contains(QString::fromUtf8("(posição 1 da nota) já está calculado nesta nota")))
        << r.erro.toStdString() << r.excecao.toStdString();
    EXPECT_EQ(
        Linhas(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 48213")),
        QStringList{QStringLiteral("0")});
}

// An invoice refused at its third item leaves the invoice sets open, empty and with nothing pending,
// whatever header and items they showed: the next file fills them in place and stores its invoice
// whole, under the key the refused one had taken.
TEST_F(ImportacaoNFe, ARefusedInvoiceLeavesItsSetsEmptyForTheNextFile) {
    const auto item = [this](const char* de, const char* para) {
        Executa(QStringLiteral(
                    "update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = '%1' where ITEM_ESTOQUE_PUB = '%2'")
                    .arg(QLatin1String(para), QLatin1String(de)));
    };
    Executa(
        QStringLiteral("delete from PEC_ITEM_FORNECEDOR where ITEM_ESTOQUE in (select ITEM_ESTOQUE from "
                       "PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = 'MER-30119')"));
    item("MER-30119", "MER-30119-A");
    const QStringList antes = Banco();

    const Resultado recusada = ImportaEmLote(Amostra(kMeridiano));

    EXPECT_FALSE(recusada.importada);
    EXPECT_EQ(recusada.erro, QStringLiteral("ERRO6MER-30119"));
    EXPECT_EQ(Diferencas(antes, Banco()), QStringList());
    for (TClientDataSet* dados : {dmNotasEntrada->cdsNFEntradaCon, dmNotasEntrada->cdsNFEntradaItem}) {
        EXPECT_TRUE(dados->Active()) << dados->objectName().toStdString();
        EXPECT_EQ(dados->State(), dsBrowse) << dados->objectName().toStdString();
        EXPECT_EQ(dados->RecordCount(), 0) << dados->objectName().toStdString();
        EXPECT_EQ(dados->ChangeCount(), 0) << dados->objectName().toStdString();
    }

    item("MER-30119-A", "MER-30119");
    const Resultado r = ImportaEmLote(Amostra(kMeridiano));

    ASSERT_TRUE(r.importada) << r.erro.toStdString() << r.excecao.toStdString();
    EXPECT_EQ(Capas(), QStringList{QStringLiteral("48213|1|P21|0|A")});
    EXPECT_EQ(Linhas(QStringLiteral("select count(*), min(ORDEM), max(ORDEM) from FAT_MOVIMENTO_ITEM")),
              QStringList{QStringLiteral("10|1|10")});
}

// The not-found orders file accumulates over every import of a run and beyond: an import adds its own
// lines at the end and leaves the earlier ones as they were, whatever wrote them.
TEST_F(ImportacaoNFe, MissingOrdersAreAddedAfterTheFilesEarlierLinesLeftByteForByte) {
    const QString caminho =
        QDir(Aplicacao->PastaExecutavel).filePath(QStringLiteral("PedidosNaoEncontrados.txt"));
    const QByteArray anteriores("linha de outro programa: N\xFAmero 7\r\nsem fim de linha");
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(anteriores);
    arquivo.close();

    const Resultado r = ImportaEmLote(Amostra(kMeridiano));

    ASSERT_TRUE(r.importada) << r.erro.toStdString() << r.excecao.toStdString();
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray depois = arquivo.readAll();
    ASSERT_TRUE(depois.startsWith(anteriores + "\n")) << depois.left(120).toStdString();
    const QStringList novas = QString::fromUtf8(depois.mid(anteriores.size() + 1)).split(QLatin1Char('\n'));
    ASSERT_GE(novas.size(), 2);
    EXPECT_TRUE(novas.last().isEmpty()) << "each line ends with its line break";
    for (const QString& linha : novas.mid(0, novas.size() - 1)) {
        EXPECT_TRUE(linha.contains(QString::fromUtf8("Número do Pedido no XML: PC-2025-0318")))
            << linha.toStdString();
    }
}

// The batch lends the dialog the document it read from a file: the dialog given that file takes it
// instead of reading the file again, and reads any other file itself. The lent document carries
// another number, which shows which one the import used.
TEST_F(ImportacaoNFe, TheDialogTakesTheBatchsDocumentForTheFileItWasReadFrom) {
    const QString amostra = Amostra(kMeridiano);
    const QString outro = QDir::temp().filePath(QStringLiteral("nota-ja-lida-outra.xml"));
    const struct {
        QString emprestado;
        QString numero;
    } casos[] = {{amostra, QStringLiteral("777")}, {outro, QStringLiteral("48213")}};
    for (const auto& caso : casos) {
        ConexaoDeTeste::Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM"));
        ConexaoDeTeste::Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
        QFile xml(amostra);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        TNotaFiscalEletronica nota;
        QString erro;
        ASSERT_FALSE(XMLToNotaFiscal(xml.readAll(), nota, erro));
        nota.Identificacao->nNF = 777;
        const TNotaJaLida emprestada(caso.emprestado, nota);

        const Resultado r = ImportaEmLote<DialogoComItens>(amostra);

        ASSERT_TRUE(r.importada) << r.erro.toStdString() << r.excecao.toStdString();
        EXPECT_EQ(Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_CAPA")),
                  QStringList{caso.numero})
            << caso.emprestado.toStdString();
    }
    EXPECT_EQ(TNotaJaLida::Para(amostra), nullptr) << "nothing stays lent";
}

// A file the reader cannot fill stops with the reader's own text, before anything is written.
TEST_F(ImportacaoNFe, AnUnreadableFileFailsWithTheReadersText) {
    for (const char* nome : {"nfe400-malformado-xml-quebrado.xml", "nfe400-malformado-sem-infnfe.xml",
                             "nfe400-malformado-raiz-errada.xml", "nfe400-malformado-namespace-errado.xml"}) {
        const QStringList antes = Banco();

        const Resultado r = ImportaEmLote(Amostra(nome));

        EXPECT_FALSE(r.importada) << nome;
        EXPECT_EQ(r.excecao, QString()) << nome;
        EXPECT_EQ(r.erro, QStringLiteral("Erro ao montar Nota")) << nome;
        EXPECT_EQ(Diferencas(antes, Banco()), QStringList()) << nome;
    }
}

// Refreshing an open invoice from its file replaces its items only when the new ones are accepted.
TEST_F(ImportacaoNFe, ARefusedRefreshKeepsTheInvoicesFormerItems) {
    Executa(QStringLiteral("update PEC_PARAMETRO set OPCAO_ATUALIZA_NOTAS_NFENTRADA = 'S'"));
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, CLIENTE, DEPARTAMENTO, STATUS, MODALIDADE, TOT_NOTA_FISCAL) values (1, 1, "
        "48213, '1', 'P21', 0, 505, 10, 'A', 'V', 99)"));
    for (int ordem : {1, 2}) {
        Executa(
            QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, QUANTIDADE) values (1, 1, "
                           "48213, '1', 'P21', 0, %1, 5)")
                .arg(ordem));
    }
    for (const char* sql : kEscondePrimeiroItem) {
        Executa(QString::fromLatin1(sql));
    }
    const QStringList antes = Banco();
    dialogos.Answer(mrNo);   // no new counter
    dialogos.Answer(mrYes);  // refresh the invoice from the file

    const Resultado r =
        ImportaEmLote(Amostra(kMeridiano), QStringLiteral("P21"),
                      std::function<void(TfrmImportaNFe&)>([](TfrmImportaNFe& d) { d.bPbTrasquel = false; }));

    EXPECT_FALSE(r.importada);
    EXPECT_EQ(r.excecao, QString());
    EXPECT_EQ(dialogos.Last().Message.Text, QString::fromUtf8(kTextoDoItem));
    EXPECT_EQ(Diferencas(antes, Banco()), QStringList());
}

// The dialog service answers a run without a person by the batch's rules and notes each answer in
// the run's log; a changed mode is put back.
class SemUsuario {
public:
    explicit SemUsuario(const QString& log) : modo_(Dialogs().Mode()), log_(Dialogs().HeadlessLogFile()) {
        Dialogs().SetMode(TDialogMode::Headless);
        Dialogs().SetHeadlessLogFile(log);
    }
    ~SemUsuario() {
        Dialogs().SetHeadlessLogFile(log_);
        Dialogs().SetMode(modo_);
    }

private:
    TDialogMode modo_;
    QString log_;
};

TEST_F(ImportacaoNFe, WithoutAPersonTheQuestionsTakeTheBatchAnswersAndNoteThem) {
    // An invoice of a devolution transaction that already exists, with an item of an import (CFOP 3).
    QFile original(Amostra(kMeridiano));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QString arquivo = banco.Folder() + QStringLiteral("/importacao-cfop-3102.xml");
    QFile copia(arquivo);
    ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
    copia.write(original.readAll().replace("<CFOP>5102</CFOP>", "<CFOP>3102</CFOP>"));
    copia.close();
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS, MODALIDADE) values (1, 1, 48213, '1', 'P23', 0, 505, "
        "'A', "
        "'V')"));
    const QString log = banco.Folder() + QStringLiteral("/logeis.txt");
    for (const char* sql : kEscondePrimeiroItem) {
        Executa(QString::fromLatin1(sql));
    }
    const QStringList antes = Banco();
    Resultado r;
    Resultado preNota;
    {
        SemUsuario semUsuario(log);
        r = ImportaEmLote(arquivo, QStringLiteral("P23"));
        Aplicacao->MostrarParametrosTirvane = true;
        preNota = ImportaEmLote(Amostra(kMeridiano), QStringLiteral("P21"),
                                std::function<void(TfrmImportaNFe&)>(
                                    [](TfrmImportaNFe& d) { d.rdgTagItemXML->SetItemIndex(1); }));
    }

    EXPECT_EQ(r.erro, QString::fromLatin1(kErroDoItem));
    // With the item tag of the retail edition the code is the one its description carries.
    EXPECT_EQ(preNota.erro, QStringLiteral("ERRO6o"));
    QFile registro(log);
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString texto = QString::fromUtf8(registro.readAll());
    for (const QString& resposta :
         {QStringLiteral("Nota fiscal de origem da devolução existe no sistema? -> Não"),
          QStringLiteral("Incluir a nota fiscal com um novo número no contador ? -> Sim"),
          QStringLiteral(
              "Importar os valores da tag <vOutro> (Embalagem) para a capa e para os itens? -> Não"),
          QStringLiteral("Deseja gerar uma Pré-Nota para o XML importado? -> Não")}) {
        EXPECT_TRUE(texto.contains(resposta)) << resposta.toStdString() << "\n" << texto.toStdString();
    }
    EXPECT_EQ(Diferencas(antes, Banco()), QStringList());
}

// The pre-note's freight belongs to it: without it (here the new carrier's register refuses its row)
// the file is not imported, and the contact the pre-note drew its number from goes with the rest.
TEST_F(ImportacaoNFe, APreNoteWhoseFreightFailsLeavesNothingBehind) {
    Aplicacao->MostrarParametrosTirvane = true;
    const QStringList antes = Banco();
    CriaGatilhoQueRecusa(banco.Connection(), {"FALHA_FRETE", "before insert", "FAT_PESSOA_JURIDICA", {}},
                         QStringLiteral("falha injetada"));
    dialogos.Answer(mrYes);  // generate a pre-note

    const Resultado r = ImportaEmLote<DialogoComItens>(
        Amostra(kMeridiano), QStringLiteral("P21"),
        std::function<void(DialogoComItens&)>([](DialogoComItens& d) { d.rdgTagItemXML->SetItemIndex(1); }));

    EXPECT_EQ(dialogos.Shown().front().Message.Text,
              QStringLiteral("Deseja gerar uma Pré-Nota para o XML importado?"));
    EXPECT_FALSE(r.importada);
    EXPECT_EQ(r.erro, QStringLiteral("Erro ao carregar o frete"));
    RemoveGatilho(banco.Connection(), QStringLiteral("FALHA_FRETE"));
    EXPECT_EQ(Diferencas(antes, Banco()), QStringList());
}

// The tag's caption and group are measured once, but whether they show is asked at each opening.
TEST_F(ImportacaoNFe, EachOpeningOfTheDialogTakesItsHeightFromTheTagOption) {
    TfrmImportaNFe dialogo;
    dialogo.show();
    const int semTag = dialogo.height();
    dialogo.close();
    Aplicacao->MostrarParametrosTirvane = true;
    dialogo.show();
    EXPECT_EQ(dialogo.height(), TfrmImportaNFe::kAltura);
    dialogo.close();
    Aplicacao->MostrarParametrosTirvane = false;
    dialogo.show();
    EXPECT_EQ(dialogo.height(), semTag);
    EXPECT_LT(semTag, TfrmImportaNFe::kAltura);
}

// A batch fills the dialog with its own transaction and department: they are not the person's
// options, which the next dialog on screen brings back.
TEST_F(ImportacaoNFe, ClosingABatchDialogKeepsThePersonsSavedOptions) {
    menu = std::make_unique<TfrmMenu>();
    {
        TfrmImportaNFe dialogo;
        dialogo.show();
        dialogo.edtTransacao->setText(QStringLiteral("P22"));
        dialogo.edtDepartamento->SetText(QStringLiteral("20"));
        dialogo.close();
    }
    const QString salvas =
        QStringLiteral("select CONTADOR, CONFIGURACAO from GER_DEFAULT where FORMULARIO = 'frmImportaNFe'");
    const QStringList daPessoa = Linhas(salvas);
    ASSERT_EQ(daPessoa.size(), 2);

    ImportaEmLote(Amostra(kMeridiano));

    EXPECT_EQ(Linhas(salvas), daPessoa);
    TfrmImportaNFe dialogo;
    dialogo.show();
    EXPECT_EQ(dialogo.edtTransacao->text(), QStringLiteral("P22"));
    EXPECT_EQ(dialogo.edtDepartamento->Text(), QStringLiteral("20"));
}

// A batch run reads the person's saved panels once for all its dialogs, and again once the run itself
// saves them.
TEST_F(ImportacaoNFe, ABatchRunReadsTheSavedOptionsOnceUntilItSavesThem) {
    menu = std::make_unique<TfrmMenu>();
    const auto salva = [](const char* transacao) {
        TfrmImportaNFe dialogo;
        dialogo.show();
        dialogo.edtTransacao->setText(QString::fromLatin1(transacao));
        dialogo.close();
    };
    salva("P22");
    int lidas = 0;
    TSQLConnection& daExecucao = *dmConexao->SQLConnection;
    daExecucao.OnTrace = [&lidas](const QString& texto) {
        lidas += texto.startsWith(QLatin1String("SELECT CONFIGURACAO FROM GER_DEFAULT"));
    };
    const TRespostasDoLote lote;
    const auto transacaoMostrada = [] {
        TfrmImportaNFe dialogo;
        dialogo.show();
        return dialogo.edtTransacao->text();
    };
    EXPECT_EQ(transacaoMostrada(), QStringLiteral("P22"));
    EXPECT_EQ(transacaoMostrada(), QStringLiteral("P22"));
    EXPECT_EQ(lidas, 2);

    salva("P21");
    lidas = 0;
    EXPECT_EQ(transacaoMostrada(), QStringLiteral("P21"));
    EXPECT_EQ(lidas, 2);
    daExecucao.OnTrace = nullptr;
}

// Closing the dialog with the focus in the file's edit runs no end-of-edit check on the closed form.
TEST_F(ImportacaoNFe, ClosingWithTheFocusInTheFileEditChecksNothing) {
    // A file of imported goods: its check would ask about the packing value.
    const QString importacao =
        QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) +
        QStringLiteral("/tests/fiscal/nfe/fixtures/nfe310-importacao-fornecedor-estrangeiro.xml");
    {
        auto dialogo = std::make_unique<TfrmImportaNFe>();
        dialogo->show();
        QApplication::setActiveWindow(dialogo.get());
        dialogo->edtNFe->setFocus();
        dialogo->edtNFe->setText(importacao);
        ASSERT_TRUE(dialogo->edtNFe->hasFocus());
    }
    EXPECT_TRUE(dialogos.Shown().empty());
}

// Both saved panels come back, each from its own counter, whatever the other one holds.
TEST_F(ImportacaoNFe, ShowingTheDialogRestoresBothSavedPanels) {
    menu = std::make_unique<TfrmMenu>();
    struct Caso {
        bool semAssociar;
        const char* transacao;
    };
    for (const Caso& caso : {Caso{true, "P22"}, Caso{false, "P21"}}) {
        {
            TfrmImportaNFe dialogo;
            dialogo.show();
            dialogo.edtTransacao->setText(QString::fromLatin1(caso.transacao));
            dialogo.chkAPedidos->setChecked(!caso.semAssociar);
            dialogo.close();
        }
        TfrmImportaNFe dialogo;
        dialogo.show();
        EXPECT_EQ(dialogo.edtTransacao->text(), QString::fromLatin1(caso.transacao));
        const bool podeAssociar = dialogo.chkAPedidos->isEnabled();
        EXPECT_EQ(dialogo.chkAPedidos->isChecked(), !podeAssociar || !caso.semAssociar) << caso.transacao;
    }
}

// The branch's and the parts module's options are read by each dialog: a change between two files
// reaches the next one.
TEST_F(ImportacaoNFe, EachDialogReadsTheBranchAndPartsOptionsAnew) {
    struct Caso {
        const char* valor;
        int ncm;
        bool ncmLivre;
    };
    for (const Caso& caso : {Caso{"S", 0, false}, Caso{"N", 1, true}, Caso{"S", 0, false}}) {
        Executa(QStringLiteral("update PEC_PARAMETRO set VALIDA_NCM_IMPORTA_XML = '%1'")
                    .arg(QLatin1String(caso.valor)));
        Executa(
            QStringLiteral("update GER_REVENDA set CONSISTIR_CNPXML = '%1'").arg(QLatin1String(caso.valor)));
        TfrmImportaNFe dialogo;
        dialogo.show();
        EXPECT_EQ(dialogo.rdgBuscaNCM->ItemIndex(), caso.ncm) << caso.valor;
        EXPECT_EQ(dialogo.rdgBuscaNCM->isEnabled(), caso.ncmLivre) << caso.valor;
        EXPECT_EQ(dialogo.sPbObrigaXMLCNPJ, QLatin1String(caso.valor));
        dialogo.close();
    }
}

// The dialog on screen: what it shows for a branch without brand rules, the supplier found from the
// chosen file, the origin group of a devolution, a picture, and OK importing the file.
TEST_F(ImportacaoNFe, OnScreenAPersonChoosesTheFileAndPressesOK) {
    TfrmImportaNFe dialogo;
    dialogo.show();
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Importar dados de NF-e"));
    EXPECT_TRUE(dialogo.rdgTagItemXML->isHidden());
    EXPECT_TRUE(dialogo.pnlCodigocomCor->isHidden());
    EXPECT_TRUE(dialogo.rgdNotaOrigem->isHidden());
    EXPECT_EQ(dialogo.rgBaixaPedido->ItemIndex(), 0);

    dialogo.edtNFe->setText(Amostra(kMeridiano));
    dialogo.edtNFeExit();
    EXPECT_EQ(dialogo.edtCodFornecedor->Text(), QStringLiteral("505"));
    EXPECT_EQ(dialogo.edtNomeFornecedor->text(), QStringLiteral("Meridiano Distribuidora de Autopecas S.A."));
    EXPECT_EQ(dialogo.edtUFFornecedor->text(), QStringLiteral("SP"));
    dialogo.edtTransacao->setText(QStringLiteral("P23"));
    dialogo.edtTransacaoExit();
    EXPECT_FALSE(dialogo.rgdNotaOrigem->isHidden());
    dialogo.edtTransacao->setText(QStringLiteral("P21"));
    dialogo.edtTransacaoExit();
    EXPECT_TRUE(dialogo.rgdNotaOrigem->isHidden());
    dialogo.edtDepartamento->SetText(QStringLiteral("10"));
    dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));

    const QImage foto = dialogo.grab().toImage();
    ASSERT_FALSE(foto.isNull());
    EXPECT_TRUE(foto.save(banco.Folder() + QStringLiteral("/importa-nfe.png")));
    for (const char* sql : kEscondePrimeiroItem) {
        Executa(QString::fromLatin1(sql));
    }
    const QStringList antes = Banco();

    dialogo.btnOK->click();

    EXPECT_EQ(dialogos.Last().Message.Text, QString::fromUtf8(kTextoDoItem));
    EXPECT_FALSE(dialogo.bPbNotaImportada);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(Diferencas(antes, Banco()), QStringList());
}

// The supplier button opens the customer search without its vehicle controls; a chosen customer
// becomes the supplier, a cancel leaves the supplier as it was.
TEST_F(ImportacaoNFe, TheSupplierButtonTakesTheCustomerChosenInTheSearch) {
    TfrmImportaNFe dialogo;
    dialogo.show();
    const auto responde = [](int codigo) {
        QTimer::singleShot(0, [codigo] {
            auto* busca = qobject_cast<TfrmBuscaUmCliente*>(QApplication::activeModalWidget());
            ASSERT_NE(busca, nullptr);
            EXPECT_TRUE(busca->EdtPlacaVei->isHidden());
            EXPECT_TRUE(busca->ChkExibeVeic->isHidden());
            if (codigo == 0) {
                busca->reject();
                return;
            }
            busca->CodigoSelecionado = codigo;
            busca->accept();
        });
    };

    responde(505);
    dialogo.btnSelFornecedor->click();
    EXPECT_EQ(dialogo.edtCodFornecedor->Text(), QStringLiteral("505"));
    EXPECT_EQ(dialogo.edtNomeFornecedor->text(), QStringLiteral("Meridiano Distribuidora de Autopecas S.A."));

    responde(0);
    dialogo.btnSelFornecedor->click();
    EXPECT_EQ(dialogo.edtCodFornecedor->Text(), QStringLiteral("505"));
}

}  // namespace

namespace {

// The parts a batch never shows are built when they first show, with what they would have shown.
TEST_F(ImportacaoNFe, TheOriginGroupAndTheNissanPanelHaveTheirContentsWhenTheyShow) {
    TfrmImportaNFe dialogo;
    dialogo.show();
    EXPECT_EQ(dialogo.edtNotaOrigem, nullptr);

    dialogo.edtTransacao->setText(QStringLiteral("P23"));
    dialogo.edtTransacaoExit();
    ASSERT_FALSE(dialogo.rgdNotaOrigem->isHidden());
    ASSERT_NE(dialogo.edtNotaOrigem, nullptr);
    // Laid out in the group, in their order.
    int direita = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{dialogo.edtNotaOrigem, dialogo.edtSerieOrigem,
                                                      dialogo.cbxTransacaoOrigem, dialogo.btnValidar}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(dialogo.rgdNotaOrigem->contentsRect().contains(w->geometry()))
            << w->objectName().toStdString();
        EXPECT_GE(w->x(), direita);
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        direita = w->x() + w->width();
    }
    const QStringList saidas = Linhas(QStringLiteral(
        "select DES_TIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO = 'S' order by DES_TIPO_TRANSACAO"));
    ASSERT_FALSE(saidas.isEmpty());
    QStringList escolhas;
    for (int i = 0; i < dialogo.cbxTransacaoOrigem->count(); ++i) {
        escolhas << dialogo.cbxTransacaoOrigem->itemText(i);
    }
    EXPECT_EQ(escolhas, saidas);
    dialogo.cbxTransacaoOrigem->showPopup();
    EXPECT_EQ(dialogo.cbxTransacaoOrigem->view()->minimumWidth(), 300);
    dialogo.cbxTransacaoOrigem->hidePopup();

    std::unique_ptr<TClientDataSet> candidatos;
    ASSERT_TRUE(dmConexao->RetornaDataset(
        candidatos, QStringLiteral("select TIPO_TRANSACAO, DES_TIPO_TRANSACAO from FAT_TIPO_TRANSACAO")));
    dialogo.dtsSelecionaItemNissan->SetDataSet(candidatos.get());
    EXPECT_EQ(dialogo.btnSelecionouPedNissan, nullptr);
    for (int vez = 0; vez < 2; ++vez) {
        dialogo.pnlSelecionarPedidoNissan->show();
        ASSERT_NE(dialogo.grdSelecionaItemNissan, nullptr);
        EXPECT_TRUE(dialogo.grdSelecionaItemNissan->isVisible());
        // The grid above its two buttons, the other two hidden.
        ASSERT_NE(dialogo.btnSelecionouPedNissan, nullptr);
        EXPECT_EQ(dialogo.btnSelecionouPedNissan->text(), QStringLiteral("&Ok"));
        EXPECT_EQ(dialogo.btnCancelarPedNissan->text(), QStringLiteral("&Cancelar"));
        EXPECT_TRUE(dialogo.btnSelecionouPedNissan->isVisible());
        EXPECT_TRUE(dialogo.btnCancelarPedNissan->isVisible());
        dialogo.pnlSelecionarPedidoNissan->layout()->activate();
        EXPECT_LT(dialogo.grdSelecionaItemNissan->y(), dialogo.btnSelecionouPedNissan->y());
        EXPECT_LT(dialogo.btnSelecionouPedNissan->y(), dialogo.btnCancelarPedNissan->y());
        EXPECT_TRUE(dialogo.btnSelecionaPedNissan->isHidden());
        EXPECT_TRUE(dialogo.btnCancelaPedNissan->isHidden());
        EXPECT_EQ(dialogo.grdSelecionaItemNissan->View->model()->rowCount(), candidatos->RecordCount());
        EXPECT_EQ(dialogo.pnlSelecionarPedidoNissan->findChildren<TcxDBGridQOR*>().size(), 1);
        dialogo.pnlSelecionarPedidoNissan->hide();
    }
    dialogo.dtsSelecionaItemNissan->SetDataSet(nullptr);
}

}  // namespace

namespace {

// A dialog's end drops what was posted to its own controls, never what waits for another window.
TEST_F(ImportacaoNFe, ADialogsEndLeavesOtherWindowsPendingEventsToThem) {
    QLineEdit campo;  // waits for its polish
    ASSERT_FALSE(campo.testAttribute(Qt::WA_WState_Polished));
    {
        TfrmImportaNFe dialogo;
        dialogo.show();
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(campo.testAttribute(Qt::WA_WState_Polished));
}

// The batch builds a dialog per file: none may leave widgets or application-owned objects behind.
TEST_F(ImportacaoNFe, ADialogPerFileLeavesNothingBehind) {
    ImportaEmLote(Amostra(kMeridiano));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto widgets = QApplication::allWidgets().size();
    const auto daAplicacao = qApp->children().size();
    for (int vez = 0; vez < 3; ++vez) {
        ImportaEmLote(Amostra(kMeridiano));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(qApp->children().size(), daAplicacao);
}

}  // namespace

namespace {

// The labels, titles and lists measured once per process lay the dialog out as Qt's own measures
// would, and every dialog the same.
TEST_F(ImportacaoNFe, TheKeptMeasuresLayTheDialogOutAsQtsOwn) {
    // Each control's place, whether it shows, and the value the import would read from it.
    const auto geometrias = [](QWidget& dialogo) {
        QStringList linhas;
        for (const QWidget* filho : dialogo.findChildren<QWidget*>()) {
            const QRect g = filho->geometry();
            QString valor;
            if (const auto* edit = qobject_cast<const QLineEdit*>(filho)) {
                valor = edit->text();
            } else if (const auto* botao = qobject_cast<const QAbstractButton*>(filho)) {
                valor = botao->text() + (botao->isChecked() ? QStringLiteral(" [x]") : QString());
            } else if (const auto* combo = qobject_cast<const QComboBox*>(filho)) {
                valor = combo->currentText();
            } else if (const auto* grupo = qobject_cast<const TRadioGroup*>(filho)) {
                valor = grupo->title() + QStringLiteral(" #") + QString::number(grupo->ItemIndex());
            } else if (const auto* rotulo = qobject_cast<const QLabel*>(filho)) {
                valor = rotulo->text();
            }
            linhas << QStringLiteral("%1 %2 %3,%4 %5x%6 %7 %8")
                          .arg(QString::fromLatin1(filho->metaObject()->className()), filho->objectName())
                          .arg(g.x())
                          .arg(g.y())
                          .arg(g.width())
                          .arg(g.height())
                          .arg(filho->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"), valor);
        }
        return linhas;
    };
    TfrmImportaNFe primeiro;
    primeiro.show();
    int medidos = 0;
    for (QWidget* filho : primeiro.findChildren<QWidget*>()) {
        if (!filho->isVisible()) {
            continue;
        }
        const std::string nome = filho->metaObject()->className() + filho->objectName().toStdString();
        if (auto* rotulo = dynamic_cast<TRotuloMedido*>(filho)) {
            EXPECT_EQ(rotulo->sizeHint(), rotulo->QLabel::sizeHint()) << nome;
            EXPECT_EQ(rotulo->minimumSizeHint(), rotulo->QLabel::minimumSizeHint()) << nome;
            ++medidos;
        } else if (auto* grupo = dynamic_cast<TGrupoMedido*>(filho)) {
            EXPECT_EQ(grupo->minimumSizeHint(), grupo->QGroupBox::minimumSizeHint()) << nome;
            ++medidos;
        } else if (auto* botao = dynamic_cast<TBotaoMedido*>(filho)) {
            EXPECT_EQ(botao->sizeHint(), botao->QPushButton::sizeHint()) << nome;
            ++medidos;
        } else if (auto* combo = dynamic_cast<TComboMedido*>(filho)) {
            EXPECT_EQ(combo->sizeHint(), combo->QComboBox::sizeHint()) << nome;
            EXPECT_EQ(combo->minimumSizeHint(), combo->QComboBox::minimumSizeHint()) << nome;
            ++medidos;
        }
    }
    EXPECT_GE(medidos, 18);
    TfrmImportaNFe segundo;
    segundo.show();
    EXPECT_EQ(geometrias(segundo), geometrias(primeiro));
    // The parts built on first need come with the same places and values in every dialog.
    for (TfrmImportaNFe* dialogo : {&primeiro, &segundo}) {
        dialogo->pnlSelecionarPedidoNissan->show();
        dialogo->pnlSelecionarPedidoNissan->layout()->activate();
    }
    EXPECT_EQ(geometrias(segundo), geometrias(primeiro));
    const QStringList nissan = geometrias(*primeiro.pnlSelecionarPedidoNissan);
    EXPECT_EQ(nissan.filter(QStringLiteral(" shown &Ok")).size(), 1)
        << nissan.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(nissan.filter(QStringLiteral(" shown &Cancelar")).size(), 1);
    EXPECT_EQ(nissan.filter(QStringLiteral("QPushButton")).filter(QStringLiteral(" hidden ")).size(), 2);
}

}  // namespace

namespace {

// Every row of every table as the connection sees it, inside a transaction of its own too; the
// clock's times of day masked, as text and as the fraction of a stored day number (the years around
// now), so that imports a second apart compare. Only the tables with rows are read: on the server a
// statement per table costs a round trip each.
QStringList BancoDaConexao(const TTestDatabase& banco) {
    static const QRegularExpression hora(
        QStringLiteral("\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?|(?<![\\d.])(4[0-9]{4})\\.\\d+(?![\\d.])"));
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    QStringList tudo;
    for (const QString& tabela : banco.TablesWithRows(conexao)) {
        auto linhas = conexao.OpenCursor(QStringLiteral("select * from \"%1\"").arg(tabela));
        while (linhas->Next()) {
            QStringList colunas{tabela};
            for (int i = 0; i < linhas->ColumnCount(); ++i) {
                const QVariant valor = linhas->Value(i);
                colunas.append(valor.isNull() ? QStringLiteral("<null>") : valor.toString());
            }
            tudo.append(colunas.join(QLatin1Char('|')).replace(hora, QStringLiteral("\\1hh:mm:ss")));
        }
    }
    tudo.sort();
    return tudo;
}

// A run without a person takes every file through one dialog, brought back before each to what a
// new dialog is: after another invoice, with other supplier, taxes and items, the next file writes
// row for row what a new dialog writes.
TEST_F(ImportacaoNFe, ADialogBroughtBackWritesWhatANewOneWrites) {
    // The batch's steps without showing the dialog; the database as the import leaves it, read
    // before the commit, after which the import is undone: each import starts from the same rows.
    const auto importa = [this](TfrmImportaNFe& dialogo, const char* amostra) {
        const QString arquivo = Amostra(amostra);
        dialogo.AbreSemTela();
        dialogo.edtCodFornecedor->SetText(QString::number(FornecedorDoArquivo(arquivo)));
        dialogo.edtTransacao->setText(QStringLiteral("P21"));
        dialogo.cbxTipoTransacao->SetKeyValue(QStringLiteral("P21"));
        dialogo.cbxTipoTransacaoClick();
        dialogo.edtDepartamento->SetText(QStringLiteral("10"));
        dialogo.edtNFe->setText(arquivo);
        dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));
        dialogo.bPbTrasquel = true;
        QStringList lido;
        dialogo.AntesDeConfirmar = [this, &lido](TNotaFiscalEletronica&) {
            lido = BancoDaConexao(banco);
            Abort();
        };
        try {
            dialogo.ImportaXMLPub(false);
        } catch (const EAbort&) {
        }
        dialogo.reject();
        return lido;
    };
    const QStringList antes = BancoDaConexao(banco);
    TfrmImportaNFe usado;
    const QStringList outra = importa(usado, "nfe400-vale-simples-nacional.xml");
    ASSERT_NE(outra, antes);
    TfrmImportaNFe novo;
    const QStringList esperado = importa(novo, kMeridiano);
    ASSERT_NE(esperado, antes);
    ASSERT_NE(esperado, outra);
    EXPECT_EQ(BancoDaConexao(banco), antes);

    ASSERT_TRUE(usado.Reinicia());
    EXPECT_EQ(Diferencas(esperado, importa(usado, kMeridiano)), QStringList());
    // Its controls, state and outcome are a new dialog's again.
    ASSERT_TRUE(usado.Reinicia());
    TfrmImportaNFe outroNovo;
    EXPECT_EQ(usado.edtNFe->text(), outroNovo.edtNFe->text());
    EXPECT_EQ(usado.edtCodFornecedor->Text(), outroNovo.edtCodFornecedor->Text());
    EXPECT_EQ(usado.edtNomeFornecedor->text(), outroNovo.edtNomeFornecedor->text());
    EXPECT_EQ(usado.cbxTipoTransacao->currentIndex(), outroNovo.cbxTipoTransacao->currentIndex());
    EXPECT_EQ(usado.edtDepartamento->Text(), outroNovo.edtDepartamento->Text());
    EXPECT_EQ(usado.bPbNotaImportada, outroNovo.bPbNotaImportada);
    EXPECT_EQ(usado.sPbSerie, outroNovo.sPbSerie);
    EXPECT_EQ(usado.iPbContador, outroNovo.iPbContador);
}

// A dialog brought back in a batch run keeps the lists it read while the run writes none of their
// tables: a transport mean the run adds is listed for the next file.
TEST_F(ImportacaoNFe, ABatchDialogsListsFollowWhatTheRunWrites) {
    const QString consulta = QStringLiteral("select * from FAT_VIA_TRANSPORTE where VIA_TRANSPORTE > 0");
    int lidas = 0;
    TSQLConnection& daExecucao = *dmConexao->SQLConnection;
    daExecucao.OnTrace = [&lidas, &consulta](const QString& texto) { lidas += texto == consulta; };
    const TRespostasDoLote lote;
    TfrmImportaNFe dialogo;
    const int vias = dialogo.cbxViaTransporte->count();
    ASSERT_GT(vias, 0);
    ASSERT_EQ(lidas, 1);
    ASSERT_TRUE(dialogo.Reinicia());
    EXPECT_EQ(dialogo.cbxViaTransporte->count(), vias);
    EXPECT_EQ(lidas, 1);

    daExecucao.Execute(
        QStringLiteral("insert into FAT_VIA_TRANSPORTE (VIA_TRANSPORTE, DES_VIA_TRANSPORTE) values (99, 'Via "
                       "da execução')"));
    ASSERT_TRUE(dialogo.Reinicia());
    EXPECT_EQ(lidas, 2);
    ASSERT_EQ(dialogo.cbxViaTransporte->count(), vias + 1);
    dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("99"));
    EXPECT_EQ(dialogo.cbxViaTransporte->currentText(), QStringLiteral("Via da execução"));
    daExecucao.OnTrace = nullptr;
}

// In a batch run the supplier's Simples flag is one of the run's answers: once the run itself writes
// the supplier, the next file reads the flag again.
TEST_F(ImportacaoNFe, ABatchRunReadsTheSuppliersSimplesFlagAgainOnceItWritesIt) {
    struct DialogoQueAnotaOSimples : DialogoComItens {
        QString* simples = nullptr;
        bool ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) override {
            *simples = sPbCliForSimplesNacional;
            return DialogoComItens::ImportaItemXML(Nota, Indice);
        }
    };
    const QString arquivo = Amostra(kMeridiano);
    const QString fornecedor = QString::number(FornecedorDoArquivo(arquivo));
    TSQLConnection& daExecucao = *dmConexao->SQLConnection;
    auto importa = [&] {
        QString simples;
        const Resultado r = ImportaEmLote<DialogoQueAnotaOSimples>(
            arquivo, QStringLiteral("P21"), [&simples](DialogoQueAnotaOSimples& d) { d.simples = &simples; });
        EXPECT_TRUE(r.importada) << r.erro.toStdString() << r.excecao.toStdString();
        return simples;
    };
    const TRespostasDoLote lote;
    daExecucao.Execute(QStringLiteral("update FAT_CLIENTE set ENQUADRADO_NO_SIMPLES = 'N' where CLIENTE = ") +
                       fornecedor);
    EXPECT_EQ(importa(), QStringLiteral("N"));
    daExecucao.Execute(QStringLiteral("update FAT_CLIENTE set ENQUADRADO_NO_SIMPLES = 'S' where CLIENTE = ") +
                       fornecedor);
    EXPECT_EQ(importa(), QStringLiteral("S"));
}

// A dialog whose controls were made after it was built (the origin group of a devolution) cannot be
// brought back: the batch builds a new one.
TEST_F(ImportacaoNFe, ADialogWithControlsMadeSinceItWasBuiltIsNotBroughtBack) {
    TfrmImportaNFe dialogo;
    dialogo.AbreSemTela();
    const int antes = static_cast<int>(dialogo.findChildren<QObject*>().size());
    dialogo.reject();
    EXPECT_FALSE(dialogo.isVisible());
    new QLineEdit(dialogo.rgdNotaOrigem);
    ASSERT_GT(static_cast<int>(dialogo.findChildren<QObject*>().size()), antes);
    EXPECT_FALSE(dialogo.Reinicia());
}

}  // namespace
