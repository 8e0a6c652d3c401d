// The batch window over real sample files on a fresh demo database: every outcome in its folder with
// its log line, the invoices and their mark in the database, the automatic start and its exit status,
// the relaunch after 50 files (the relaunched program a stand-in that records what it was given), the
// printed log and the window on screen.

#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "LoteDeTeste.h"
#include "batch/uLogExecucao.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/edits/RadioGroup.h"
#include "platform/sql/ColumnRules.h"
#include "platform/sql/OracleCatalog.h"
#include "platform/sql/OracleFunctions.h"
#include "platform/ui/DialogService.h"

namespace {

class JanelaLote : public LoteDeTeste {};

QByteArray Trocado(QByteArray texto, const char* de, const char* para) {
    return texto.replace(de, para);
}

TEST_F(JanelaLote, AFolderOfEveryKindOfFileEndsEachFileInTheFolderOfItsOutcome) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("b-meridiano-de-novo.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("c-vale.XML"), LeAmostra(kVale));
    Grava(QStringLiteral("d-outra-revenda.xml"),
          Trocado(LeAmostra(kHorizonte), "41552908000276", "11444777000161"));
    Grava(QStringLiteral("e-fornecedor-novo.xml"),
          Trocado(LeAmostra(kMeridiano), "07318446000108", "11222333000181"));
    Grava(QStringLiteral("f-quebrado.xml"), LeAmostra(kQuebrado));
    Grava(QStringLiteral("g-com-bom.v2.xml"), QByteArray("\xEF\xBB\xBF") + LeAmostra(kHorizonte));
    Grava(QStringLiteral("h-nao-e-xml.txt"), QByteArray("texto"));
    Grava(QStringLiteral("i-ja-no-destino.xml"), QByteArray("<NFe/>"));
    Grava(QStringLiteral("i-ja-no-destino.xml"), QByteArray("<anterior/>"), QStringLiteral("OutrosErros"));
    GravaOpcoes();

    auto janela = Janela({QStringLiteral("/aut=s")});
    janela->FormCreate();

    EXPECT_EQ(codigoSaida, 0);
    EXPECT_EQ(Arquivos(QStringLiteral("XMLsImportados")),
              (QStringList{QStringLiteral("a-meridiano.xml"), QStringLiteral("g-com-bom.v2.xml")}));
    EXPECT_EQ(Arquivos(QStringLiteral("NfeJaExistente")),
              QStringList{QStringLiteral("b-meridiano-de-novo.xml")});
    EXPECT_EQ(Arquivos(QStringLiteral("FaltaCadItem")), QStringList{QStringLiteral("c-vale.XML")});
    EXPECT_EQ(Arquivos(QStringLiteral("NfeDeOutroDestinatario")),
              QStringList{QStringLiteral("d-outra-revenda.xml")});
    EXPECT_EQ(Arquivos(QStringLiteral("FornInexiste")), QStringList{QStringLiteral("e-fornecedor-novo.xml")});
    EXPECT_EQ(Arquivos(QStringLiteral("OutrosErros")),
              (QStringList{QStringLiteral("f-quebrado.xml"), QStringLiteral("i-ja-no-destino.xml")}));
    // Not an XML file, and the file whose name its folder already holds: both stay.
    EXPECT_EQ(Arquivos(),
              (QStringList{QStringLiteral("h-nao-e-xml.txt"), QStringLiteral("i-ja-no-destino.xml")}));
    QFile anterior(QDir(Entrada()).filePath(QStringLiteral("OutrosErros/i-ja-no-destino.xml")));
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("<anterior/>"));

    const QString pre = QStringLiteral("0000048213/P21  ") + kChaveMeridiano + QStringLiteral("   ");
    const QString outrosErros = Entrada() + QStringLiteral("/OutrosErros/i-ja-no-destino.xml");
    const QStringList linhas = janela->Log->Linhas();
    ASSERT_EQ(linhas.size(), 10) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(linhas[0], pre + QStringLiteral("OK: Importou a NFe do XML [a-meridiano.xml]."));
    EXPECT_EQ(linhas[1],
              pre + QStringLiteral("Erro 3: XML [b-meridiano-de-novo.xml] foi ignorado por já existir esta "
                                   "chave na base de dados."));
    EXPECT_EQ(linhas[2],
              QStringLiteral("0000007719/P21  35250428870514000117550020000077191055103722   Erro 6: Não "
                             "importou o XML [c-vale.XML] por não existir o código [VA-TAP-118] no "
                             "cadastro de itens."));
    EXPECT_TRUE(linhas[3].endsWith(
        QStringLiteral("Erro 1: XML [d-outra-revenda.xml] foi ignorado por ter destinatário "
                       "[11444777000161] diferente da revenda logada [41552908000276].")))
        << linhas[3].toStdString();
    EXPECT_TRUE(linhas[4].endsWith(
        QStringLiteral("Erro 5: XML [e-fornecedor-novo.xml] foi ignorado por não existir um "
                       "fornecedor com CNPJ [11222333000181] na base de dados.")))
        << linhas[4].toStdString();
    // An unreadable file says so in the reader's words; it is no invoice of another recipient.
    EXPECT_EQ(linhas[5],
              QStringLiteral("0000000000/P21  ") + QString(47, QLatin1Char(' ')) +
                  QStringLiteral("Erro 4: Não importou o XML [f-quebrado.xml] Erro ao montar Nota"));
    EXPECT_TRUE(linhas[6].startsWith(QStringLiteral("0000115890/P21  ") + kChaveHorizonte))
        << linhas[6].toStdString();
    EXPECT_TRUE(linhas[6].endsWith(QStringLiteral("OK: Importou a NFe do XML [g-com-bom.v2.xml].")));
    EXPECT_TRUE(linhas[7].endsWith(
        QStringLiteral("Erro 4: Não importou o XML [i-ja-no-destino.xml] Erro ao montar Nota")));
    EXPECT_TRUE(linhas[8].endsWith(
        QStringLiteral("Erro 2: Não foi possível mover o arquivo [i-ja-no-destino.xml] para [") +
        outrosErros + QStringLiteral("].")))
        << linhas[8].toStdString();
    EXPECT_EQ(linhas[9], QStringLiteral("Processo Concluído."));
    // The log grid, held back between its repaints during the walk, shows every line soon after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return janela->grdLog->updatesEnabled(); }, 2000));
    ASSERT_EQ(janela->grdLog->model()->rowCount(), linhas.size());
    for (int i = 0; i < linhas.size(); ++i) {
        EXPECT_EQ(janela->grdLog->model()->index(i, 0).data().toString(), linhas[i]) << i;
    }

    // The two imported invoices stand, both marked; the refused one left nothing behind.
    EXPECT_EQ(Linhas(QStringLiteral("select NFE_CHAVE_ACESSO, STATUS from FAT_MOVIMENTO_CAPA order by 1")),
              (QStringList{kChaveMeridiano + QStringLiteral("|L"), kChaveHorizonte + QStringLiteral("|L")}));
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 7719")), 0);
    EXPECT_TRUE(janela->lblDicas->text().contains(QStringLiteral(" erro 6 para [") + Entrada() +
                                                  QStringLiteral("/FaltaCadItem/].")));
    // The run's log was saved beside the program, whole.
    const QStringList automaticos = LogsAutomaticos();
    ASSERT_EQ(automaticos.size(), 1);
    QFile salvo(QDir(programa.path()).filePath(automaticos.first()));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(salvo.readAll()),
              linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The engine's plan of each statement, line by line, on its own connection to the database file.
QStringList Planos(const QString& banco, const QSet<QByteArray>& comandos) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    RegisterOracleFunctions(db, {1, QStringLiteral("QUELTA")});
    RegisterColumnRuleFunctions(db);
    for (const QString& comando : OracleCatalogStatements()) {
        sqlite3_exec(db, comando.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    QStringList planos;
    for (const QByteArray& comando : comandos) {
        sqlite3_stmt* plano = nullptr;
        const QByteArray texto = "EXPLAIN QUERY PLAN " + comando;
        EXPECT_EQ(sqlite3_prepare_v2(db, texto.constData(), -1, &plano, nullptr), SQLITE_OK)
            << texto.constData();
        while (plano != nullptr && sqlite3_step(plano) == SQLITE_ROW) {
            planos.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plano, 3))) +
                          QStringLiteral("  <- ") + QString::fromUtf8(comando.left(100)));
        }
        sqlite3_finalize(plano);
    }
    sqlite3_close_v2(db);
    return planos;
}

// Each invoice of a run costs the same however many are stored: no statement of the walk reads
// through a table that grows with the imported invoices.
TEST_F(JanelaLote, NoStatementOfAnImportVisitsEveryStoredInvoice) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("b-meridiano-de-novo.xml"), LeAmostra(kMeridiano));
    GravaOpcoes();
    QSet<QByteArray> comandos;
    dmConexao->SQLConnection->ObserveStatements(
        [&](const TSQLRunStatement& comando) { comandos.insert(comando.Sql); });
    auto janela = Janela({QStringLiteral("/aut=s")});
    janela->FormCreate();
    dmConexao->SQLConnection->ObserveStatements(nullptr);
    ASSERT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("a-meridiano.xml")});

    const QRegularExpression varredura(QStringLiteral(
        "^SCAN (FAT_MOVIMENTO_CAPA|FAT_MOVIMENTO_ITEM|FAT_PARAMETROS_IMPORTACAO_XML|GER_LOG_CADASTROS|"
        "GER_LOG_CADASTROS_ITENS|GER_MENSAGEM|CAC_CONTATO)\\b"));
    const QStringList planos = Planos(banco.Path(), comandos);
    EXPECT_EQ(planos.filter(varredura), QStringList());
    // The companies' register grows with the dealer's customers and suppliers: a supplier is found
    // by a key, not by a walk over the register.
    const QStringList empresas =
        planos.filter(QRegularExpression(QStringLiteral("^(SCAN|SEARCH) FAT_PESSOA_JURIDICA\\b")));
    EXPECT_FALSE(empresas.isEmpty());
    EXPECT_EQ(empresas.filter(QRegularExpression(QStringLiteral("=\\?\\)"))), empresas);
}

// The import reads its key with counter 0 before the header: a new invoice's header does not ask
// the same of the database again to find its counter.
TEST_F(JanelaLote, ANewInvoiceReadsItsKeyOnceForItsCounter) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    GravaOpcoes();
    QStringList chaves;
    dmConexao->SQLConnection->ObserveStatements([&](const TSQLRunStatement& comando) {
        const QString texto = QString::fromUtf8(comando.Sql);
        if (texto.contains(QStringLiteral("FROM FAT_MOVIMENTO_CAPA"), Qt::CaseInsensitive) &&
            texto.contains(QStringLiteral("CONTADOR = "), Qt::CaseInsensitive)) {
            chaves.append(texto);
        }
    });
    auto janela = Janela({QStringLiteral("/aut=s")});
    janela->FormCreate();
    dmConexao->SQLConnection->ObserveStatements(nullptr);
    ASSERT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("a-meridiano.xml")});
    EXPECT_EQ(chaves.filter(QStringLiteral("count(*)"), Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR from FAT_MOVIMENTO_CAPA")),
              QStringList{QStringLiteral("0")});
}

TEST_F(JanelaLote, AnAutomaticRunThatCannotStartEndsAsFailedWithoutWaiting) {
    auto janela = Janela({QStringLiteral("/AUT=S")});
    janela->FormCreate();  // no saved folder, transaction or department
    EXPECT_EQ(codigoSaida, 2);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Informe um diretório de entrada válido."));

    GravaOpcoes(QString());
    codigoSaida = -1;
    auto semTransacao = Janela({QStringLiteral("/AUT=S")});
    semTransacao->FormCreate();
    EXPECT_EQ(codigoSaida, 2);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Informe uma transação para incluir as Notas de Entrada."));
    EXPECT_TRUE(LogsAutomaticos().isEmpty());
}

TEST_F(JanelaLote, AnEmptyFolderIsLoggedAndTheRunEnds) {
    GravaOpcoes();
    auto janela = Janela({QStringLiteral("/AUT=S")});
    janela->FormCreate();
    EXPECT_EQ(codigoSaida, 0);
    EXPECT_EQ(janela->Log->Linhas(),
              (QStringList{QStringLiteral("Na pasta [") + Entrada() + QStringLiteral("] não há XMLs."),
                           QStringLiteral("Processo Concluído.")}));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Processo Concluído."));
}

// The stand-in of the relaunched program writes its arguments and the password it was handed.
QString ProgramaQueRegistra(const QString& pasta) {
    const QString caminho = QDir(pasta).filePath(QStringLiteral("QORXmlEntrada"));
    QFile script(caminho);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumentos.txt.tmp\"\n"
        "printf '%s' \"$QUELTA_SENHA_LOGIN\" > \"$(dirname \"$0\")/senha.txt\"\n"
        "printf '%s' \"$QUELTA_COPIA_ANTERIOR\" > \"$(dirname \"$0\")/anterior.txt\"\n"
        "printf '%s' \"$QUELTA_OPCOES_LOTE_GERAIS\" > \"$(dirname \"$0\")/gerais.txt\"\n"
        "printf '%s' \"$QUELTA_OPCOES_LOTE_PECAS\" > \"$(dirname \"$0\")/pecas.txt\"\n"
        "cut -d' ' -f6 /proc/$$/stat > \"$(dirname \"$0\")/sessao.txt\"\n"
        "mv \"$(dirname \"$0\")/argumentos.txt.tmp\" \"$(dirname \"$0\")/argumentos.txt\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return caminho;
}

QString Espera(const QString& arquivo) {
    for (int i = 0; i < 100 && !QFileInfo::exists(arquivo); ++i) {
        QThread::msleep(50);
    }
    QFile lido(arquivo);
    return lido.open(QIODevice::ReadOnly) ? QString::fromUtf8(lido.readAll()) : QString();
}

TEST_F(JanelaLote, FiftyFilesRelaunchTheProgramUntilTheFolderIsDoneOrNothingMoves) {
    for (int i = 1; i <= 120; ++i) {
        Grava(QStringLiteral("nota%1.xml").arg(i, 3, 10, QLatin1Char('0')), QByteArray("<nada/>"));
    }
    GravaOpcoes();
    const QString argumentos = QDir(programa.path()).filePath(QStringLiteral("argumentos.txt"));
    ProgramaQueRegistra(programa.path());
    const int esperados[] = {50, 50, 20};
    for (int copia = 0; copia < 3; ++copia) {
        QFile::remove(argumentos);
        codigoSaida = -1;
        auto janela = Janela({QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
        janela->FormCreate();
        EXPECT_EQ(codigoSaida, 0);
        EXPECT_EQ(janela->UltimoResumo.Processados, esperados[copia]);
        EXPECT_EQ(Arquivos(QStringLiteral("OutrosErros")).size(), 50 * copia + esperados[copia]);
        if (copia < 2) {
            EXPECT_EQ(Espera(argumentos), QStringLiteral("/USU=DEMO\n/EMP=1\n/REV=1\n/AUT=S\n"));
            EXPECT_EQ(Espera(QDir(programa.path()).filePath(QStringLiteral("senha.txt"))),
                      QStringLiteral("Se=gredo 1"));
            // The new copy waits for this one's end, not for a fixed pause.
            EXPECT_EQ(Espera(QDir(programa.path()).filePath(QStringLiteral("anterior.txt"))),
                      QString::number(QCoreApplication::applicationPid()));
            // Detached: the copy outlives this one in a session of its own.
            EXPECT_NE(Espera(QDir(programa.path()).filePath(QStringLiteral("sessao.txt"))).trimmed(),
                      QString::number(::getsid(0)));
            EXPECT_FALSE(janela->isVisible());
        } else {
            QThread::msleep(300);
            EXPECT_FALSE(QFileInfo::exists(argumentos)) << "the last copy relaunched";
        }
    }
    // Each copy left its log; the saved options are the clerk's two rows.
    EXPECT_EQ(LogsAutomaticos().size(), 3);
    EXPECT_EQ(Conta(QStringLiteral("GER_DEFAULT where FORMULARIO = 'frmAtualizaDados' and USUARIO = 7")), 2);

    // Fifty files that cannot leave the folder: the chain ends instead of meeting them for ever.
    for (int i = 1; i <= 50; ++i) {
        const QString nome = QStringLiteral("preso%1.xml").arg(i, 2, 10, QLatin1Char('0'));
        Grava(nome, QByteArray("<nada/>"));
        Grava(nome, QByteArray("<nada/>"), QStringLiteral("OutrosErros"));
    }
    QFile::remove(argumentos);
    auto janela = Janela({QStringLiteral("/AUT=S")});
    janela->FormCreate();
    EXPECT_EQ(janela->UltimoResumo.Processados, 50);
    EXPECT_EQ(janela->UltimoResumo.Movidos, 0);
    EXPECT_EQ(codigoSaida, 0);
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(argumentos));
    EXPECT_EQ(Arquivos().size(), 50);
}

// A next copy that cannot start ends the chain with the reason in the run's log and its exit status:
// the files still in the folder are not left unseen.
TEST_F(JanelaLote, ANextCopyThatCannotStartIsLoggedAndTheRunEndsAsFailed) {
    for (int i = 1; i <= 51; ++i) {
        Grava(QStringLiteral("nota%1.xml").arg(i, 2, 10, QLatin1Char('0')), QByteArray("<nada/>"));
    }
    GravaOpcoes();
    auto janela = Janela({QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
    // A program file that lost its right to run.
    QFile semExecucao(janela->ProgramaRelancamento);
    ASSERT_TRUE(semExecucao.open(QIODevice::WriteOnly));
    semExecucao.close();
    ASSERT_TRUE(semExecucao.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    janela->FormCreate();

    const QString motivo = QStringLiteral("Não foi possível iniciar a próxima execução do programa [") +
                           janela->ProgramaRelancamento +
                           QStringLiteral(
                               "]: Permission denied. Os arquivos que restam na pasta de "
                               "entrada não foram importados.");
    EXPECT_EQ(codigoSaida, 3);
    EXPECT_EQ(janela->UltimoResumo.Motivo, motivo);
    ASSERT_EQ(LogsAutomaticos().size(), 1);
    QFile log(QDir(programa.path()).filePath(LogsAutomaticos().front()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas =
        QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(linhas.size(), 51);
    EXPECT_EQ(linhas.last(), motivo);
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("nota51.xml")});
}

// A scheduled run over more than 50 files hands its own options to the copies it relaunches, in their
// environment: the clerk's saved options stay as they were along the whole chain. A handed value that
// does not convert stops the copy before it imports anything.
TEST_F(JanelaLote, ARelaunchedChainKeepsTheClerksSavedOptions) {
    GravaOpcoes();
    const QString salvas = QStringLiteral(
        "select CONTADOR, CONFIGURACAO from GER_DEFAULT where FORMULARIO = "
        "'frmAtualizaDados' order by CONTADOR");
    const QStringList doBalconista = Linhas(salvas);
    QTemporaryDir agendada;
    for (int i = 1; i <= 60; ++i) {
        QFile arquivo(
            QDir(agendada.path()).filePath(QStringLiteral("nota%1.xml").arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("<nada/>");
    }
    ProgramaQueRegistra(programa.path());
    const QString argumentos = QDir(programa.path()).filePath(QStringLiteral("argumentos.txt"));

    // The schedule put its own folder into the window and pressed the button.
    auto janela = Janela();
    janela->FormCreate();
    janela->edtDirEntradaXML->setText(agendada.path());
    janela->btnExecutarClick();
    EXPECT_EQ(janela->UltimoResumo.Processados, 50);
    ASSERT_FALSE(Espera(argumentos).isEmpty());
    const QString gerais = Espera(QDir(programa.path()).filePath(QStringLiteral("gerais.txt")));
    const QString pecas = Espera(QDir(programa.path()).filePath(QStringLiteral("pecas.txt")));
    EXPECT_TRUE(
        gerais.contains(QStringLiteral("edtDirEntradaXML||") + agendada.path() + QStringLiteral(";;")))
        << gerais.toStdString();
    EXPECT_EQ(Linhas(salvas), doBalconista);

    // The relaunched copy works on the schedule's folder and saves nothing over the clerk's options.
    qputenv("QUELTA_OPCOES_LOTE_GERAIS", gerais.toUtf8());
    qputenv("QUELTA_OPCOES_LOTE_PECAS", pecas.toUtf8());
    auto seguinte = Janela({QStringLiteral("/AUT=S")});
    seguinte->FormCreate();
    EXPECT_EQ(seguinte->UltimoResumo.Processados, 10);
    EXPECT_EQ(codigoSaida, 0);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QUELTA_OPCOES_LOTE_GERAIS"));
    EXPECT_EQ(Linhas(salvas), doBalconista);

    // A handed value that does not convert stops the copy with a failure.
    QFile nota(QDir(agendada.path()).filePath(QStringLiteral("nota.xml")));
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.close();
    qputenv("QUELTA_OPCOES_LOTE_GERAIS", gerais.toUtf8());
    qputenv("QUELTA_OPCOES_LOTE_PECAS", QByteArray("rgpRetirar||X;;"));
    codigoSaida = -1;
    auto falha = Janela({QStringLiteral("/AUT=S")});
    falha->FormCreate();
    EXPECT_EQ(codigoSaida, 2);
    EXPECT_TRUE(falha->UltimoResumo.Motivo.startsWith(
        QString::fromUtf8("As opções da execução anterior não puderam ser restauradas")))
        << falha->UltimoResumo.Motivo.toStdString();
    EXPECT_EQ(QDir(agendada.path()).entryList(QDir::Files), QStringList{QStringLiteral("nota.xml")});
    EXPECT_EQ(Linhas(salvas), doBalconista);
}

// "Limpar" walks the general panel only: the options page keeps the transaction, the department
// (and whether the transaction locked it) and the code transforms.
TEST_F(JanelaLote, LimparClearsTheFolderAndTheLogAndKeepsTheOptions) {
    Executa(
        QStringLiteral("update FAT_TIPO_TRANSACAO set DEPARTAMENTO_PECAS = 10 where TIPO_TRANSACAO = 'P21'"));
    auto janela = Janela();
    janela->FormCreate();
    janela->edtDirEntradaXML->setText(Entrada());
    janela->edtTransacao->setText(QStringLiteral("'P21'"));
    janela->ConfiguraDepartamento(QStringLiteral("'P21'"));
    janela->chbRemoverZeros->setChecked(true);
    janela->rgpRetirar->SetItemIndex(1);
    janela->edtRetirar->setText(QStringLiteral("XY"));
    janela->radTipo->SetItemIndex(2);
    janela->edtSufixo->setText(QStringLiteral("AB"));
    janela->Log->IncluiLinhaLog(QStringLiteral("linha"));
    janela->btnLimparClick();
    EXPECT_TRUE(janela->edtDirEntradaXML->text().isEmpty());
    EXPECT_TRUE(janela->Log->Vazio());
    EXPECT_EQ(janela->edtTransacao->text(), QStringLiteral("'P21'"));
    EXPECT_EQ(janela->edtDepartamento->Text(), QStringLiteral("10"));
    EXPECT_FALSE(janela->edtDepartamento->Enabled());
    EXPECT_TRUE(janela->chbRemoverZeros->isChecked());
    EXPECT_EQ(janela->rgpRetirar->ItemIndex(), 1);
    EXPECT_EQ(janela->edtRetirar->text(), QStringLiteral("XY"));
    EXPECT_EQ(janela->radTipo->ItemIndex(), 2);
    EXPECT_EQ(janela->edtSufixo->text(), QStringLiteral("AB"));
}

// The log of a run stays, not yet saved, when the clerk leaves the folder edit as it was and when
// each picker of the window is opened and cancelled; another folder starts a new log. Tab visits
// the five characters to remove in their row, then the prefix or suffix.
TEST_F(JanelaLote, TheLogOfARunStaysUntilTheFolderChanges) {
    Grava(QStringLiteral("meridiano.xml"), LeAmostra(kMeridiano));
    GravaOpcoes();
    auto janela = Janela();
    janela->FormCreate();
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    janela->btnExecutarClick();
    const QStringList linhas = janela->Log->Linhas();
    ASSERT_FALSE(linhas.isEmpty());

    const std::pair<const char*, QAbstractButton*> seletores[] = {
        {"folder", janela->btnDirEntradaXML},
        {"transaction", janela->bselTransacao},
        {"department", janela->edtDepartamento->Botao},
        {"item-code file", janela->btnSelArquivo}};
    for (const auto& [nome, botao] : seletores) {
        SCOPED_TRACE(nome);
        janela->edtDirEntradaXML->setFocus();
        QTimer::singleShot(0, [] {
            if (auto* seletor = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seletor->reject();
            }
        });
        botao->click();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
        janela->btnExecutar->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(janela->Log->Linhas(), linhas);
    }

    janela->edtDirEntradaXML->setFocus();
    janela->edtDirEntradaXML->setText(QDir(Entrada()).filePath(QStringLiteral("XMLsImportados")));
    janela->btnExecutar->setFocus();
    EXPECT_TRUE(janela->Log->Vazio());

    EXPECT_EQ(janela->chbRemoveponto->nextInFocusChain(), janela->chbRemovertraco);
}

// The log's column takes each line whole in the grid's font of the moment, also after it changed.
TEST_F(JanelaLote, TheLogColumnTakesEachLineInTheGridsCurrentFont) {
    auto janela = Janela();
    janela->show();
    QTableView& grade = *janela->grdLog;
    const QString linha = TLogExecucao::LinhaResultado(
        48213, QStringLiteral("'P21'"), kChaveMeridiano,
        QStringLiteral("OK com ADVERTÊNCIA: Importou NFe do XML [%1] avisando que [Ação não concluída].")
            .arg(QString(40, QLatin1Char('W'))));
    janela->Log->IncluiLinhaLog(linha);
    EXPECT_GT(grade.columnWidth(0), grade.fontMetrics().horizontalAdvance(linha));
    QFont maior = grade.font();
    maior.setPointSizeF(maior.pointSizeF() * 2);
    grade.setFont(maior);
    janela->Log->IncluiLinhaLog(linha + QStringLiteral("."));
    EXPECT_GT(grade.columnWidth(0), grade.fontMetrics().horizontalAdvance(linha + QStringLiteral(".")));
}

TEST_F(JanelaLote, ATransactionWithAPartsDepartmentFixesTheDepartment) {
    Executa(
        QStringLiteral("update FAT_TIPO_TRANSACAO set DEPARTAMENTO_PECAS = 10 where TIPO_TRANSACAO = 'P21'"));
    auto janela = Janela();
    janela->FormCreate();
    janela->edtDepartamento->SetText(QStringLiteral("20"));
    janela->ConfiguraDepartamento(QStringLiteral("'P21'"));
    EXPECT_EQ(janela->edtDepartamento->Text(), QStringLiteral("10"));
    EXPECT_FALSE(janela->edtDepartamento->Enabled());
    janela->ConfiguraDepartamento(QStringLiteral("'P22'"));
    EXPECT_EQ(janela->edtDepartamento->Text(), QStringLiteral("10"));
    EXPECT_TRUE(janela->edtDepartamento->Enabled());
}

// What the import reads of the dialog as it reaches the items, and what the dialog's opening made
// of the brand and the user's rights.
QStringList ControlesLidos(const TfrmImportaNFe& d) {
    const auto sim = [](bool valor) { return valor ? QStringLiteral("S") : QStringLiteral("N"); };
    return {QStringLiteral("arquivo=") + d.edtNFe->text(),
            QStringLiteral("fornecedor=") + d.edtCodFornecedor->Text(),
            QStringLiteral("nome=") + d.edtNomeFornecedor->text(),
            QStringLiteral("uf=") + d.edtUFFornecedor->text(),
            QStringLiteral("documento=") + d.edtCNPJouCPF->text(),
            QStringLiteral("transacao=") + d.edtTransacao->text(),
            QStringLiteral("tipo=") + d.cbxTipoTransacao->KeyValue().toString(),
            QStringLiteral("via=") + d.cbxViaTransporte->KeyValue().toString(),
            QStringLiteral("departamento=") + d.edtDepartamento->Text() + sim(d.edtDepartamento->Enabled()),
            QStringLiteral("origem oculta=") + sim(d.rgdNotaOrigem->isHidden()),
            QStringLiteral("remover=") + sim(d.ckbRemoverZeros->isChecked()) + sim(d.ckbRemoverEspacos->isChecked()) +
                sim(d.ckbRemoverBarras->isChecked()) + sim(d.ckbRemoveponto->isChecked()) +
                sim(d.ckbRemovertraco->isChecked()),
            QStringLiteral("retirar=%1 ").arg(d.rgpRetirar->ItemIndex()) + d.EdtRetirar->text(),
            QStringLiteral("acrescentar=%1 ").arg(d.radTipo->ItemIndex()) + d.edtSufixo->text(),
            QStringLiteral("tag, mva, cst, ncm=%1 %2 %3 %4")
                .arg(d.rdgTagItemXML->ItemIndex())
                .arg(d.rdgImportaMVA->ItemIndex())
                .arg(d.rdgImportacst->ItemIndex())
                .arg(d.rdgBuscaNCM->ItemIndex()),
            QStringLiteral("regime especial=") + sim(d.chkRegimeEspecialST->isChecked()),
            QStringLiteral("associa=") + sim(d.chkAPedidos->isChecked()) + sim(d.chkAPedidos->isEnabled()) +
                sim(d.grpAtualizaPEdido->isEnabled()),
            QStringLiteral("baixa=%1").arg(d.rgBaixaPedido->ItemIndex()),
            QStringLiteral("cor=") + sim(d.pnlCodigocomCor->isHidden()) + sim(d.ckbCodigocomCor->isChecked())};
}

// Keeps what it read at the first item and refuses the invoice: nothing is written, and the same
// file serves another dialog.
class DialogoQueLe : public DialogoDeTeste {
public:
    std::vector<QStringList>* lidos = nullptr;
    bool ImportaItemXML(TNotaFiscalEletronica&, int) override {
        lidos->push_back(ControlesLidos(*this));
        return false;
    }
};

// A run without a person brings one dialog back for every file: at the next file, after another
// supplier and other options of this window, it holds what a new dialog holds, for each brand and
// whether the user may link the items to their orders.
TEST_F(JanelaLote, TheDialogBroughtBackForTheNextFileHoldsWhatANewOneHolds) {
    struct Caso {
        const char* marca;
        bool associa;
    };
    GravaOpcoes();
    Dialogs().SetMode(TDialogMode::Headless);
    for (const Caso& caso : {Caso{"", true}, Caso{"YAMA", false}, Caso{"ZRVK", true}}) {
        Aplicacao->SetMarca(QString::fromLatin1(caso.marca));
        Executa(QStringLiteral("delete from GER_FUNCAO_USUARIO where FUNCAO = 870"));
        if (caso.associa) {
            Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (%1, 870)")
                        .arg(Aplicacao->Usuario));
        }
        dmGeral->PermissaoFuncao(Aplicacao->Usuario + 1, 870);  // the user's rights are read anew
        std::vector<QStringList> lidos;
        int novos = 0;
        const auto janela = [&] {
            auto nova = Janela();
            nova->NovoDialogo = [&] {
                ++novos;
                auto dialogo = std::make_unique<DialogoQueLe>();
                dialogo->lidos = &lidos;
                return dialogo;
            };
            nova->FormCreate();
            return nova;
        };
        const auto usada = janela();
        usada->chbRemoverZeros->setChecked(true);
        usada->chbRemovertraco->setChecked(true);
        usada->rgpRetirar->SetItemIndex(1);
        usada->edtRetirar->setText(QStringLiteral("XY"));
        usada->radTipo->SetItemIndex(1);
        usada->edtSufixo->setText(QStringLiteral("AB"));
        usada->ImportaNotaViaTela(
            Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '28870514000117'")).value(0),
            Amostra(kVale));
        usada->chbRemoverZeros->setChecked(false);
        usada->rgpRetirar->SetItemIndex(0);
        usada->edtRetirar->clear();
        usada->radTipo->SetItemIndex(2);
        usada->edtSufixo->clear();
        usada->ImportaNotaViaTela(QStringLiteral("505"), Amostra(kMeridiano));
        ASSERT_EQ(novos, 1) << caso.marca;

        const auto nova = janela();
        nova->chbRemovertraco->setChecked(true);
        nova->radTipo->SetItemIndex(2);
        nova->ImportaNotaViaTela(QStringLiteral("505"), Amostra(kMeridiano));
        ASSERT_EQ(novos, 2);
        ASSERT_EQ(lidos.size(), 3U);
        EXPECT_NE(lidos[0], lidos[1]);
        EXPECT_EQ(lidos[1], lidos[2]) << caso.marca;
        EXPECT_TRUE(lidos[2].contains(QStringLiteral("cor=") + (caso.marca == QLatin1String("YAMA") ? "NN" : "SN")))
            << lidos[2].join(QLatin1Char('\n')).toStdString();
    }
    Dialogs().SetMode(TDialogMode::Scripted);
}

TEST_F(JanelaLote, TheLogIsSavedAndPrintedToAPdfAndTheWindowShows) {
    auto janela = Janela();
    janela->FormCreate();
    janela->btnSalvarLogClick();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("O Log está vazio, não há o que salvar."));
    janela->btnImprimirClick();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("O Log está vazio, não há o que imprimir."));

    for (int i = 0; i < 120; ++i) {
        janela->Log->IncluiLinhaLog(
            TLogExecucao::LinhaResultado(i, QStringLiteral("'P21'"), kChaveMeridiano,
                                         QStringLiteral("Erro 4: ") + QString(150, QLatin1Char('x'))));
    }
    QString proposto;
    const QString escolhido = QDir(pasta.path()).filePath(QStringLiteral("meu.log"));
    janela->EscolheArquivoLog = [&](const QString& nome) {
        proposto = nome;
        return escolhido;
    };
    janela->btnSalvarLogClick();
    EXPECT_EQ(proposto, QStringLiteral("ImportaXMLEntrada_Emp1_Rev1.log"));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Log salvo em ") + escolhido);
    EXPECT_EQ(QFileInfo(escolhido).size(), 120 * (63 + 8 + 150 + 2));

    const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("log.pdf"));
    janela->GravaLogPDF(pdf);
    QFile impresso(pdf);
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    const QByteArray conteudo = impresso.readAll();
    EXPECT_TRUE(conteudo.startsWith("%PDF"));
    EXPECT_GE(
        conteudo.count("/Type /Page\n") + conteudo.count("/Type /Page\r") + conteudo.count("/Type /Page "), 2)
        << "120 lines take more than one landscape page";

    janela->resize(900, 700);
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    const QImage foto = janela->grab().toImage();
    EXPECT_EQ(foto.width(), 900);
    EXPECT_GT(foto.height(), 400);
}

}  // namespace
