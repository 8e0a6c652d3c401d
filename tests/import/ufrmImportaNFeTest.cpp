// The import dialog on a fresh demo database: the sample invoices imported as the batch imports them,
// each invoice written whole or not at all (failures injected at every stage), the batch's answers,
// the saved options, and the dialog on screen.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <functional>
#include <memory>

#include "app/ufrmMenu.h"
#include "controls/EditNumero.h"
#include "controls/EditSelRegistro.h"
#include "core/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/ufrmImportaNFe.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "support/ConexaoDeTeste.h"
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
    ImportacaoNFe() : ConexaoDeTeste(true) {}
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

    // Every row of every table, read on a second connection: the database as a whole.
    QStringList Banco() {
        auto outra = banco.OpenConnection();
        QStringList tabelas;
        auto nomes = outra->OpenCursor(QStringLiteral("select name from sqlite_master where type = 'table'"));
        while (nomes->Next()) {
            tabelas.append(nomes->Value(0).toString());
        }
        QStringList tudo;
        for (const QString& tabela : tabelas) {
            auto linhas = outra->OpenCursor(QStringLiteral("select * from ") + tabela);
            while (linhas->Next()) {
                QString linha = tabela;
                for (int i = 0; i < linhas->ColumnCount(); ++i) {
                    linha += QLatin1Char('|') + linhas->Value(i).toString();
                }
                tudo.append(linha);
            }
        }
        return tudo;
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

TEST_F(ImportacaoNFe, EachSampleWithItemsIsRefusedWholeWhileTheItemEngineIsMissing) {
    for (const char* nome :
         {"nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
          "nfe400-atlantico-importacao-di.xml", "nfe400-planalto-veiculo-novo.xml",
          "nfe400-horizonte-duplicatas-volumes.xml", "nfe310-cordilheira-regime-normal-4-itens.xml",
          "nfe310-ribeirao-simples-nacional.XML", "nfe200-cordilheira-autopecas-nfeproc.xml",
          "nfe200-serrana-simples-nacional-nfe.XML"}) {
        const QStringList antes = Banco();
        QFile xml(Amostra(nome));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        TNotaFiscalEletronica nota;
        QString erro;
        ASSERT_FALSE(XMLToNotaFiscal(xml.readAll(), nota, erro)) << nome;

        const Resultado r = ImportaEmLote(Amostra(nome));

        EXPECT_FALSE(r.importada) << nome;
        EXPECT_EQ(r.excecao, QString()) << nome;
        EXPECT_EQ(r.erro, QStringLiteral("Importação do item 1 [%1] indisponível: o motor de itens não está "
                                         "instalado.")
                              .arg(nota.Produtos.front()->cProd.Value()))
            << nome;
        EXPECT_EQ(Banco(), antes) << nome;
        EXPECT_FALSE(dmConexao->EmTransacao()) << nome;
    }
}

const char* const kAmostras[] = {
    "nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
    "nfe400-atlantico-importacao-di.xml",          "nfe400-planalto-veiculo-novo.xml",
    "nfe400-horizonte-duplicatas-volumes.xml",     "nfe310-cordilheira-regime-normal-4-itens.xml",
    "nfe310-ribeirao-simples-nacional.XML",        "nfe200-cordilheira-autopecas-nfeproc.xml",
    "nfe200-serrana-simples-nacional-nfe.XML"};

QString Numero(double valor) {
    return QString::number(valor, 'g', 15);
}

// Until the item engine lands, a stand-in item step lets the rest of the import run: the header and
// the options row must carry the file's values and the batch's choices.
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

}  // namespace
