/*
 * Gives batch tests a complete working session: a database with the demo invoices removed, session
 * values, the modules, a main window and two temporary folders. A test writes XML files with Grava
 * and option rows with GravaOpcoes, asks Janela for a window and then calls FormCreate on it;
 * LoteComJanela does the last three steps in its SetUp. The window builds its import dialogs
 * through NovoDialogo, so its items reach DialogoDeTeste, which writes rows under the header that
 * is current in the global dmNotasEntrada. Results are read back through Arquivos,
 * LogsAutomaticos, codigoSaida and row counts.
 */
#pragma once
// The batch on a fresh demo database: the modules the import dialog writes through, the main window
// for the saved options, scripted dialogs, an input folder of its own, and the import dialog with a
// stand-in item step (each item a bare row; the file of one invoice number refused as a missing item).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/ufrmMenu.h"
#include "batch/ufrmAtualizaDados.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/ufrmImportaNFe.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

// The root comes from the environment: with QUELTA_SOURCE_DIR unset the result starts at
// "/samples/" and the file will not be found.
inline QString Amostra(const char* nome) {
    return QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) + QStringLiteral("/samples/") +
           QLatin1String(nome);
}

// EXPECT_TRUE rather than ASSERT_TRUE, since a fatal assertion cannot be used in a function that
// returns a value. A sample that does not open marks the test failed, and the test goes on with
// empty bytes.
inline QByteArray LeAmostra(const char* nome) {
    QFile arquivo(Amostra(nome));
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << nome;
    return arquivo.readAll();
}

inline const char* const kMeridiano = "nfe400-meridiano-regime-normal-10-itens.xml";
inline const char* const kVale = "nfe400-vale-simples-nacional.xml";
inline const char* const kHorizonte = "nfe400-horizonte-duplicatas-volumes.xml";
inline const char* const kQuebrado = "nfe400-malformado-xml-quebrado.xml";
inline const QString kChaveMeridiano = QStringLiteral("35250307318446000108550010000482131381726452");
inline const QString kChaveHorizonte = QStringLiteral("35250745216309000151550010001158901662034185");
// Digits 26 to 34 of an NF-e access key are the invoice number: 000007719 here, the number semItem
// starts with.
inline const QString kChaveVale = QStringLiteral("35250428870514000117550020000077191055103722");

// The item step of the dialog without the item engine: a bare item row, or the engine's refusal of an
// item missing from the register for the invoice numbered semItem.
class DialogoDeTeste : public TfrmImportaNFe {
public:
    // Static because the window creates the dialogs itself and a test holds no instance to set it
    // on. A value changed by one test stays for the next ones in the same process unless it is put
    // back.
    static inline double semItem = 7719;
    bool ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) override {
        const TProduto& produto = *Nota.Produtos.at(static_cast<size_t>(Indice));
        if (Nota.Identificacao->nNF == semItem) {
            // The product code follows the prefix with no separator: code "A1" gives "ERRO6A1". No
            // row is written for a refused item.
            sPbMsgErroTrasquel = QStringLiteral("ERRO6") + produto.cProd;
            return false;
        }
        // The item takes its key from the header's current record, so that dataset must be open
        // and standing on the invoice being imported.
        TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
        TParams p;
        // Each name serves as header field, parameter and column of the insert below, so a change
        // here must be made there too.
        for (const char* campo : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "CONTADOR"}) {
            p.CreateParam(ftInteger, QString::fromLatin1(campo))
                .SetAsInteger(capa.FieldByName(QString::fromLatin1(campo)).AsInteger());
        }
        for (const char* campo : {"SERIE_NOTA_FISCAL", "TIPO_TRANSACAO"}) {
            p.CreateParam(ftString, QString::fromLatin1(campo))
                .SetAsString(capa.FieldByName(QString::fromLatin1(campo)).AsString());
        }
        // Indice counts from 0 and ORDEM from 1: the first product is stored as 1.
        p.CreateParam(ftInteger, QStringLiteral("ORDEM")).SetAsInteger(Indice + 1);
        p.CreateParam(ftFloat, QStringLiteral("QUANTIDADE")).SetAsFloat(produto.qCom);
        dmConexao->SQLConnection->Execute(
            QStringLiteral(
                "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, ORDEM, QUANTIDADE) values (:EMPRESA, :REVENDA, "
                ":NUMERO_NOTA_FISCAL, :SERIE_NOTA_FISCAL, :TIPO_TRANSACAO, :CONTADOR, :ORDEM, :QUANTIDADE)"),
            &p);
        return true;
    }
};

class LoteDeTeste : public ConexaoDeTeste {
protected:
    LoteDeTeste() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        ASSERT_TRUE(pasta.isValid());
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        Aplicacao->CNPJ = QStringLiteral("41552908000276");
        Aplicacao->LoginUsuario = QStringLiteral("DEMO");
        Aplicacao->sPbSenhaUsuario = QStringLiteral("Se=gredo 1");
        Aplicacao->NomeUsuario = QStringLiteral("Usuario de Demonstracao");
        Aplicacao->NomeEmpresa = QStringLiteral("Serra Azul");
        // Created after the session values are set; TearDown releases them in the reverse order.
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
        menu = std::make_unique<TfrmMenu>();
    }
    void TearDown() override {
        // Released by hand because the members' own destructors run only after TearDown, when the
        // base class has already done its cleanup.
        menu.reset();
        faturamento2.reset();
        cac.reset();
        notas.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    QString Entrada() const { return pasta.path(); }
    // Creates the subfolder with any missing parents and replaces a file of the same name. A
    // failed open ends this helper but not the calling test. The file is closed on return, so a
    // window run afterwards reads all its content.
    void Grava(const QString& nome, const QByteArray& conteudo, const QString& subpasta = QString()) {
        QDir destino(Entrada());
        if (!subpasta.isEmpty()) {
            destino.mkpath(subpasta);
            destino.cd(subpasta);
        }
        QFile arquivo(destino.filePath(nome));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(conteudo);
    }
    // Names only, sorted, without entering subfolders. An empty subpasta means the input folder
    // itself, and a folder that does not exist gives an empty list.
    QStringList Arquivos(const QString& subpasta = QString()) const {
        return QDir(QDir(Entrada()).filePath(subpasta)).entryList(QDir::Files, QDir::Name);
    }
    // The saved options of the batch window for the test's user: the input folder, P21 and department 10.
    void GravaOpcoes(const QString& transacao = QStringLiteral("''P21''")) {
        Executa(QStringLiteral(
                    "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO) "
                    "values (1, 1, 'frmAtualizaDados', 7, 0, 'edtDirEntradaXML||%1;;')")
                    .arg(Entrada()));
        // The text lands inside an SQL literal, so quotes in transacao must come doubled: the
        // default ''P21'' is stored as edtTransacao||'P21';;edtDepartamento||10;; with single
        // quotes around the code.
        Executa(QStringLiteral(
                    "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO) "
                    "values (1, 1, 'frmAtualizaDados', 7, 1, 'edtTransacao||%1;;edtDepartamento||10;;')")
                    .arg(transacao));
    }
    // The window as the program creates it, with the stand-in dialog.
    std::unique_ptr<TfrmAtualizaDados> Janela(const QStringList& parametros = {}) {
        // FormCreate is left to the caller, who can still replace the hooks set here before
        // calling it.
        auto janela = std::make_unique<TfrmAtualizaDados>(parametros);
        janela->NovoDialogo = [] { return std::make_unique<DialogoDeTeste>(); };
        janela->ProgramaRelancamento = QDir(programa.path()).filePath(QStringLiteral("QORXmlEntrada"));
        // The callback holds this fixture, so the window must not outlive it.
        janela->AoTerminarAutomatico = [this](int codigo) { codigoSaida = codigo; };
        return janela;
    }

    QStringList LogsAutomaticos() const {
        return QDir(programa.path())
            .entryList({QStringLiteral("LogAutomatico_*.log")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir pasta;
    QTemporaryDir programa;  // the program's folder: its automatic logs, the stand-in of a relaunch
    ScriptedDialogs dialogos;
    // Stays -1 until an automatic run reports its exit code.
    int codigoSaida = -1;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
    std::unique_ptr<TdmFaturamento2> faturamento2;
    std::unique_ptr<TfrmMenu> menu;
};

// A batch test with the window made from the saved options, as the program starts it.
class LoteComJanela : public LoteDeTeste {
protected:
    void SetUp() override {
        LoteDeTeste::SetUp();
        // The option rows must be in the database before FormCreate, which fills the window from
        // them.
        GravaOpcoes();
        janela = Janela();
        janela->FormCreate();
    }
    void TearDown() override {
        // The window goes first, while the modules and the main window still exist.
        janela.reset();
        LoteDeTeste::TearDown();
    }

    // Counts invoice headers, not items: 0 means the invoice is not stored, 2 that it was stored
    // twice.
    int NotasDaChave(const QString& chave) {
        return Conta(QStringLiteral("FAT_MOVIMENTO_CAPA where NFE_CHAVE_ACESSO = '") + chave +
                     QStringLiteral("'"));
    }

    std::unique_ptr<TfrmAtualizaDados> janela;
};
