// The batch walk under faults that must lose nothing: bad files, files that vanish or cannot be
// opened, the database locked by another process, read-only or full. Each file gets one log line;
// it ends in its result folder or stays in the input folder; the database holds nothing of it; the
// run goes on, or stops where the database cannot be written.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

#include "LoteDeTeste.h"
#include "batch/uLogExecucao.h"
#include "batch/uProcessaLote.h"
#include "controls/search/EditSelRegistro.h"

namespace {

QByteArray Trocado(QByteArray texto, const char* de, const char* para) {
    return texto.replace(de, para);
}

QByteArray Utf16LE(const QByteArray& utf8) {
    const QString texto = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
}

// The other process of a locked-database test: a copy of this test program that opens the database,
// takes its write lock and holds it until its input is closed.
constexpr const char* kVariavelBanco = "QUELTA_TESTE_SEGURA_BANCO";

TEST(OutroProcesso, SeguraOBancoAteFecharemSuaEntrada) {
    const QString caminho = QString::fromLocal8Bit(qgetenv(kVariavelBanco));
    if (caminho.isEmpty()) {
        GTEST_SKIP() << "runs only as the lock holder that the locked-database test starts";
    }
    TSQLConnection conexao;
    conexao.Params << QStringLiteral("Database=") + caminho;
    conexao.Open();
    conexao.StartTransaction();
    std::puts("bloqueado");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    conexao.Rollback();
}

class BloqueioDeOutroProcesso {
public:
    explicit BloqueioDeOutroProcesso(const QString& banco) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kVariavelBanco), banco);
        processo_.setProcessEnvironment(ambiente);
        processo_.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=OutroProcesso.*")});
        QByteArray saida;
        while (!saida.contains("bloqueado") && processo_.waitForReadyRead(10000)) {
            saida += processo_.readAllStandardOutput();
        }
    }
    ~BloqueioDeOutroProcesso() { Libera(); }
    bool Ativo() const { return processo_.state() == QProcess::Running; }
    void Libera() {
        if (Ativo()) {
            processo_.closeWriteChannel();
            processo_.waitForFinished(10000);
        }
    }

private:
    QProcess processo_;
};

class FalhasLote : public LoteComJanela {
protected:
    // The walk over the input folder with the window's options and its import step. Listado runs once
    // the folder is listed; Importou after each file the import dialog took, also when it raised;
    // Passou after each file from the second on.
    TResumoLote Executa(const QString& pasta = QString()) {
        TProcessaLote lote(log);
        lote.Pasta = pasta.isEmpty() ? Entrada() : pasta;
        lote.Transacao = janela->edtTransacao->text();
        lote.Departamento = janela->edtDepartamento->Text();
        lote.ImportaNotaViaTela = [this](const QString& fornecedor, const QString& caminho) {
            struct TAvisa {
                std::function<void(const QString&)>& importou;
                QString nome;
                ~TAvisa() {
                    if (importou) {
                        importou(nome);
                    }
                }
            } avisa{Importou, QFileInfo(caminho).fileName()};
            return janela->ImportaNotaViaTela(fornecedor, caminho);
        };
        lote.IniciaProgresso = [this](const QString&, int) {
            if (Listado) {
                Listado();
            }
        };
        lote.AvancaProgresso = [this] {
            if (Passou) {
                Passou();
            }
        };
        return lote.ProcessaPastaXML();
    }
    QStringList Linhas() const { return log.Linhas(); }
    QString Texto() const { return Linhas().join(QLatin1Char('\n')); }

    TLogExecucao log;
    std::function<void()> Listado;
    std::function<void(const QString&)> Importou;
    std::function<void()> Passou;
};

struct TArquivoRuim {
    const char* nome;
    QByteArray conteudo;
    QString motivo;  // what the file's log line says after its name
};

TEST_F(FalhasLote, BadFilesGoToOtherErrorsWithTheirReasonAndLeaveTheDatabaseAsItWas) {
    const QByteArray meridiano = LeAmostra(kMeridiano);
    const QByteArray doctype =
        Trocado(Trocado(meridiano, "<nfeProc versao",
                        "<!DOCTYPE nfeProc [<!ENTITY interna \"TEXTO-DA-ENTIDADE\"><!ENTITY externa SYSTEM "
                        "\"file:///etc/passwd\">]>\n<nfeProc versao"),
                "Meridiano Distribuidora", "&interna;&externa; Distribuidora");
    const QList<TArquivoRuim> ruins = {
        {"a-vazio.xml", QByteArray(), QStringLiteral("Erro ao montar Nota: o arquivo está vazio.")},
        {"b-pedido.xml", QByteArray("<?xml version=\"1.0\"?><pedido><numero>1</numero></pedido>"),
         QStringLiteral("Erro ao montar Nota")},
        {"c-latin1.xml", Trocado(meridiano, "Venda de mercadoria", "Venda de mercadoria \xE0 vista"),
         QStringLiteral("Erro ao montar Nota: o arquivo não é UTF-8 válido.")},
        {"d-doctype.xml", doctype,
         QStringLiteral("Erro ao montar Nota: o XML tem uma declaração DOCTYPE, que uma NF-e não pode ter.")},
        {"e-utf16-partido.xml", QByteArray("\xFF\xFE<\0N\0F\0e\0\x00\xD8>\0", 14),
         QStringLiteral("Erro ao montar Nota: o arquivo não é UTF-16 válido.")},
    };
    for (const TArquivoRuim& ruim : ruins) {
        Grava(QString::fromLatin1(ruim.nome), ruim.conteudo);
    }
    // 100 MB that take no room: the file is refused by its size, before it is read.
    {
        QFile grande(QDir(Entrada()).filePath(QStringLiteral("f-grande.xml")));
        ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
        ASSERT_TRUE(grande.resize(100 * 1024 * 1024));
    }
    // Good shapes after the bad ones: UTF-16 with its byte-order mark, an upper-case extension.
    Grava(QStringLiteral("y-horizonte-utf16.XML"), Utf16LE(LeAmostra(kHorizonte)));
    Grava(QStringLiteral("z-meridiano.xml"), meridiano);

    const QStringList antes = Banco();
    QList<bool> bancoIgual;
    qint64 retratos = 0;  // the test's own reading of the whole database, no part of the run's time
    Passou = [&] {
        QElapsedTimer retrato;
        retrato.start();
        bancoIgual.append(Banco() == antes);
        retratos += retrato.elapsed();
    };
    QElapsedTimer relogio;
    relogio.start();
    const TResumoLote resumo = Executa();

    EXPECT_LT(relogio.elapsed() - retratos, 20000);
    EXPECT_TRUE(resumo.Concluiu);
    EXPECT_EQ(resumo.Processados, 8);
    const QStringList linhas = Linhas();
    ASSERT_EQ(linhas.size(), 8) << Texto().toStdString();
    const QString semNota = QStringLiteral("0000000000/P21  ") + QString(47, QLatin1Char(' '));
    for (int i = 0; i < ruins.size(); ++i) {
        EXPECT_EQ(linhas[i], semNota + QStringLiteral("Erro 4: Não importou o XML [") +
                                 QString::fromLatin1(ruins[i].nome) + QStringLiteral("] ") + ruins[i].motivo);
    }
    EXPECT_EQ(linhas[5],
              semNota + QStringLiteral("Erro 4: Não importou o XML [f-grande.xml] porque o arquivo "
                                       "tem 104857600 bytes, acima do limite de 10485760 bytes "
                                       "de um XML de NF-e."));
    EXPECT_TRUE(linhas[6].endsWith(QStringLiteral("OK: Importou a NFe do XML [y-horizonte-utf16.XML].")))
        << linhas[6].toStdString();
    EXPECT_TRUE(linhas[7].endsWith(QStringLiteral("OK: Importou a NFe do XML [z-meridiano.xml].")))
        << linhas[7].toStdString();

    EXPECT_EQ(Arquivos(QStringLiteral("OutrosErros")),
              (QStringList{QStringLiteral("a-vazio.xml"), QStringLiteral("b-pedido.xml"),
                           QStringLiteral("c-latin1.xml"), QStringLiteral("d-doctype.xml"),
                           QStringLiteral("e-utf16-partido.xml"), QStringLiteral("f-grande.xml")}));
    EXPECT_EQ(Arquivos(QStringLiteral("XMLsImportados")),
              (QStringList{QStringLiteral("y-horizonte-utf16.XML"), QStringLiteral("z-meridiano.xml")}));
    EXPECT_TRUE(Arquivos().isEmpty());
    // After each bad file the database was as before the run; the good ones then wrote their invoices.
    EXPECT_EQ(bancoIgual, (QList<bool>{true, true, true, true, true, false, false}));
    EXPECT_EQ(NotasDaChave(kChaveHorizonte), 1);
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
    for (const QString& linha : Banco()) {
        EXPECT_FALSE(linha.contains(QStringLiteral("TEXTO-DA-ENTIDADE")) ||
                     linha.contains(QStringLiteral("root:")) || linha.contains(QChar(0xFFFD)))
            << linha.toStdString();
    }
}

TEST_F(FalhasLote, AFileGoneBeforeOrDuringItsTurnIsLoggedOnceAndTheRunGoesOn) {
    Grava(QStringLiteral("a-removido.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("b-sem-destino.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("c-removido-na-importacao.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("d-horizonte.xml"), LeAmostra(kHorizonte));
    QDir entrada(Entrada());
    Listado = [&] {
        entrada.remove(QStringLiteral("a-removido.xml"));
        // A link to nothing cannot be opened, not even by a user who may read every file.
        entrada.remove(QStringLiteral("b-sem-destino.xml"));
        ASSERT_TRUE(QFile::link(entrada.filePath(QStringLiteral("nao-existe.xml")),
                                entrada.filePath(QStringLiteral("b-sem-destino.xml"))));
    };
    const QString tardio = entrada.filePath(QStringLiteral("c-removido-na-importacao.xml"));
    auto* importacao = &janela->NovoDialogo;
    *importacao = [tardio] {
        QFile::remove(tardio);  // between the batch's checks and the dialog's own reading
        return std::make_unique<DialogoDeTeste>();
    };
    const QStringList antes = Banco();
    QStringList bancoAntesDoUltimo;
    Importou = [&](const QString& nome) {
        if (nome.startsWith(QLatin1Char('c'))) {
            bancoAntesDoUltimo = Banco();
            *importacao = [] { return std::make_unique<DialogoDeTeste>(); };
        }
    };

    const TResumoLote resumo = Executa();

    EXPECT_TRUE(resumo.Concluiu);
    const QStringList linhas = Linhas();
    ASSERT_EQ(linhas.size(), 4) << Texto().toStdString();
    EXPECT_TRUE(linhas[0].contains(
        QStringLiteral("Erro 4: Não importou o XML [a-removido.xml] porque o arquivo não pôde ser aberto: ")))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].contains(QStringLiteral(
        "Erro 4: Não importou o XML [b-sem-destino.xml] porque o arquivo não pôde ser aberto: ")))
        << linhas[1].toStdString();
    EXPECT_TRUE(linhas[2].endsWith(QStringLiteral("Erro 4: Não importou o XML [c-removido-na-importacao.xml] "
                                                  "[Erro 2001] Não foi possível abrir o arquivo [") +
                                   tardio + QStringLiteral("].")))
        << linhas[2].toStdString();
    EXPECT_TRUE(linhas[3].endsWith(QStringLiteral("OK: Importou a NFe do XML [d-horizonte.xml].")));
    EXPECT_FALSE(Texto().contains(QStringLiteral("Erro 2:")));
    EXPECT_TRUE(bancoAntesDoUltimo == antes);
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 0);
    EXPECT_TRUE(Arquivos(QStringLiteral("OutrosErros")).isEmpty());
    EXPECT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("d-horizonte.xml")});
}

TEST_F(FalhasLote, ALockedDatabaseFailsTheFileAfterABoundedWaitAndLeavesItForTheNextRun) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("b-horizonte.xml"), LeAmostra(kHorizonte));
    dmConexao->SQLConnection->SetBusyTimeout(200);
    BloqueioDeOutroProcesso bloqueio(banco.Path());
    ASSERT_TRUE(bloqueio.Ativo());
    const QStringList antes = Banco();
    // The lock goes away as soon as the import has given up on it: whatever the import still writes
    // then would be written without its transaction.
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    conexao.OnTrace = [&](const QString&) {
        if (conexao.StoreFault() && bloqueio.Ativo()) {
            bloqueio.Libera();
        }
    };
    QStringList bancoDepoisDoPrimeiro;
    qint64 esperaDoPrimeiro = 0;
    QElapsedTimer relogio;
    Listado = [&] { relogio.start(); };
    // The run has given up on the first file once its line is logged.
    const QMetaObject::Connection desistiu =
        QObject::connect(&log, &TLogExecucao::LinhaIncluida, [&](const QString& linha) {
            if (linha.contains(QStringLiteral("[a-meridiano.xml]")) && bloqueio.Ativo()) {
                esperaDoPrimeiro = relogio.elapsed();
                bancoDepoisDoPrimeiro = Banco();
                bloqueio.Libera();
            }
        });

    const TResumoLote resumo = Executa();
    conexao.OnTrace = nullptr;
    QObject::disconnect(desistiu);

    EXPECT_TRUE(resumo.Concluiu);
    EXPECT_GE(esperaDoPrimeiro, 150);
    EXPECT_LT(esperaDoPrimeiro, 5000);
    const QStringList linhas = Linhas();
    ASSERT_EQ(linhas.size(), 2) << Texto().toStdString();
    EXPECT_EQ(linhas[0],
              QStringLiteral("0000048213/P21  ") + kChaveMeridiano +
                  QStringLiteral("   Erro 4: Não importou o XML [a-meridiano.xml] porque o banco de "
                                 "dados está bloqueado por outro processo (database is locked); o "
                                 "arquivo fica na pasta de entrada para a próxima execução."));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("OK: Importou a NFe do XML [b-horizonte.xml].")));
    EXPECT_TRUE(bancoDepoisDoPrimeiro == antes);
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 0);
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("a-meridiano.xml")});
    EXPECT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("b-horizonte.xml")});
    EXPECT_TRUE(Arquivos(QStringLiteral("OutrosErros")).isEmpty());

    // The next run takes the file again.
    log.Esvazia();
    Executa();
    EXPECT_TRUE(Texto().endsWith(QStringLiteral("OK: Importou a NFe do XML [a-meridiano.xml].")))
        << Texto().toStdString();
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
}

struct TBancoSemGravacao {
    const char* caso;
    const char* motivo;
};

class BancoSemGravacao : public LoteDeTeste, public ::testing::WithParamInterface<TBancoSemGravacao> {};

// A database that cannot take a write stops the run at the first file that needs one: every file
// after it would fail the same way and be moved away as if it were at fault.
TEST_P(BancoSemGravacao, StopsTheRunAtTheFileWhichStaysWithTheDatabaseUnchanged) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("b-horizonte.xml"), LeAmostra(kHorizonte));
    GravaOpcoes();
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    if (QLatin1String(GetParam().caso) == QLatin1String("somente-leitura")) {
        conexao.Execute(QStringLiteral("PRAGMA query_only = 1"));
    } else {
        // No page left to take, and the invoices' table without room in its own: the next invoice
        // needs a page, which a full disk would refuse.
        conexao.Execute(QStringLiteral("create table ENCHE (DADO BLOB)"));
        auto paginas = conexao.OpenCursor(QStringLiteral("PRAGMA page_count"));
        ASSERT_TRUE(paginas->Next());
        conexao.Execute(QStringLiteral("PRAGMA max_page_count = ") +
                        QString::number(paginas->Value(0).toInt()));
        auto enche = [&conexao](const QString& sql) {
            try {
                for (int i = 1;; ++i) {
                    conexao.Execute(sql.arg(i));
                }
            } catch (const ESQLError& erro) {
                ASSERT_TRUE(erro.Unwritable()) << erro.what();
            }
        };
        enche(QStringLiteral("insert into ENCHE values (zeroblob(512 + %1 - %1))"));
        enche(QStringLiteral(
            "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
            "TIPO_TRANSACAO, CONTADOR) values (9, 9, %1, '1', 'P21', 0)"));
    }
    const QStringList antes = Banco();

    auto janela = Janela({QStringLiteral("/AUT=S")});
    janela->FormCreate();

    EXPECT_EQ(codigoSaida, 3);
    EXPECT_FALSE(janela->UltimoResumo.Concluiu);
    EXPECT_EQ(janela->UltimoResumo.Processados, 1);
    const QString motivo = QString::fromLatin1(GetParam().motivo);
    const QStringList linhas = janela->Log->Linhas();
    ASSERT_EQ(linhas.size(), 2) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(linhas[0],
              QStringLiteral("0000048213/P21  ") + kChaveMeridiano +
                  QStringLiteral("   Erro 4: Não importou o XML [a-meridiano.xml] porque o banco de "
                                 "dados não aceita gravação (") +
                  motivo +
                  QStringLiteral("); a execução foi interrompida e o arquivo fica na pasta de entrada."));
    // A run cut short never says it concluded.
    EXPECT_EQ(linhas[1], QStringLiteral("Processo interrompido: A importação foi interrompida no XML "
                                        "[a-meridiano.xml]: o banco de dados não aceita gravação (") +
                             motivo + QStringLiteral(")."));
    bool avisou = false;
    for (const auto& mostrado : dialogos.Shown()) {
        avisou = avisou || mostrado.Message.Text == QStringLiteral(
                                                        "A importação foi interrompida no XML "
                                                        "[a-meridiano.xml]: o banco de dados não "
                                                        "aceita gravação (") +
                                                        motivo + QStringLiteral(").");
    }
    EXPECT_TRUE(avisou);
    for (const auto& mostrado : dialogos.Shown()) {
        EXPECT_NE(mostrado.Message.Text, QStringLiteral("Processo Concluído."));
    }
    EXPECT_EQ(Arquivos(),
              (QStringList{QStringLiteral("a-meridiano.xml"), QStringLiteral("b-horizonte.xml")}));
    EXPECT_TRUE(Banco() == antes);
    EXPECT_EQ(LogsAutomaticos().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BancoSemGravacao,
    ::testing::Values(TBancoSemGravacao{"somente-leitura", "attempt to write a readonly database"},
                      TBancoSemGravacao{"disco-cheio", "database or disk is full"}),
    [](const auto& info) {
        return QString::fromLatin1(info.param.caso).remove(QLatin1Char('-')).toStdString();
    });

// What another workstation's run does with a key: takes it, then stores its invoice (under another
// counter, as a run with other options would), in one transaction.
void GravaComoOutraEstacao(TSQLConnection& outra, const QString& chave) {
    Lote::ReservaChave(outra, chave);
    outra.Execute(
        QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                       "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NFE_CHAVE_ACESSO) values (1, 1, "
                       "48213, '1', 'P21', 5, '") +
        chave + QStringLiteral("')"));
}

// Another run's write of the same key between this file's check and its import: the key is taken
// before the check, so the other connection waits, and the key is stored once.
TEST_F(FalhasLote, TheKeyCheckAndTheInvoiceAreOneStepAnotherConnectionCannotSplit) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    QString outraGravacao = QStringLiteral("not tried");
    janela->NovoDialogo = [&] {
        const std::unique_ptr<TSQLConnection> outra = banco.OpenConnection();
        outra->SetBusyTimeout(100);
        try {
            outra->StartTransaction();
            GravaComoOutraEstacao(*outra, kChaveMeridiano);
            outra->Commit();
            outraGravacao = QStringLiteral("written");
        } catch (const ESQLError& erro) {
            outraGravacao = erro.Busy() ? QStringLiteral("waited") : erro.Message();
        }
        if (outra->InTransaction()) {
            outra->Rollback();
        }
        return std::make_unique<DialogoDeTeste>();
    };

    const TResumoLote resumo = Executa();

    EXPECT_TRUE(resumo.Concluiu);
    EXPECT_EQ(outraGravacao, QStringLiteral("waited"));
    EXPECT_TRUE(Texto().endsWith(QStringLiteral("OK: Importou a NFe do XML [a-meridiano.xml].")))
        << Texto().toStdString();
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
}

// A key is taken by one row that counts the imports which took it: a new key, then the same key again
// in a later transaction.
TEST_F(FalhasLote, AKeyTakenAgainCountsOneImportMoreOnItsOneRow) {
    const QString chave = QStringLiteral("35250199999999000199550010000000011000000010");
    const QString daChave =
        QStringLiteral("FAT_RESERVA_CHAVE_NFE where NFE_CHAVE_ACESSO = '") + chave + QStringLiteral("'");
    const std::unique_ptr<TSQLConnection> outra = banco.OpenConnection();
    for (int vez = 1; vez <= 2; ++vez) {
        outra->StartTransaction();
        Lote::ReservaChave(*outra, chave);
        outra->Commit();
        EXPECT_EQ(Conta(daChave), 1);
        EXPECT_EQ(Conta(daChave + QStringLiteral(" and IMPORTACOES = ") + QString::number(vez)), 1);
    }
}

// The same file in two workstations' folders at once: this run meets the other's invoice of the key
// while that one is still being stored, waits for it and then finds it stored, as any copy. On a
// server its transaction may have begun before the other's commit and not see that invoice: its take
// of the key is then a conflict, and the invoice is looked for again.
TEST_F(FalhasLote, AKeyAnotherWorkstationIsStoringIsFoundStoredOnceItCommits) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    std::promise<void> tomada;
    std::thread outraEstacao([&] {
        const std::unique_ptr<TSQLConnection> outra = banco.OpenConnection();
        outra->StartTransaction();
        GravaComoOutraEstacao(*outra, kChaveMeridiano);
        tomada.set_value();
        QThread::msleep(800);
        outra->Commit();
    });
    tomada.get_future().wait();

    const TResumoLote resumo = Executa();
    outraEstacao.join();

    EXPECT_TRUE(resumo.Concluiu);
    EXPECT_EQ(Texto(), QStringLiteral("0000048213/P21  ") + kChaveMeridiano +
                           QStringLiteral("   Erro 3: XML [a-meridiano.xml] foi ignorado por já existir esta "
                                          "chave na base de dados."));
    EXPECT_EQ(Arquivos(QStringLiteral("NfeJaExistente")), QStringList{QStringLiteral("a-meridiano.xml")});
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
}

TEST_F(FalhasLote, ARunOnAFolderAnotherRunHoldsImportsNothingAndSaysSo) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    const int outraExecucao = ::open(QFile::encodeName(Entrada()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(outraExecucao, 0);
    ASSERT_EQ(::flock(outraExecucao, LOCK_EX | LOCK_NB), 0);
    const QStringList antes = Banco();

    const TResumoLote recusada = Executa();

    const QString motivo = QStringLiteral("A pasta [") + Entrada() +
                           QStringLiteral(
                               "] já está sendo importada por outra execução do programa: esta "
                               "execução não importou nada.");
    EXPECT_FALSE(recusada.Executou);
    EXPECT_EQ(recusada.Motivo, motivo);
    EXPECT_EQ(Linhas(), QStringList{motivo});
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("a-meridiano.xml")});
    EXPECT_TRUE(Banco() == antes);

    // The other run ends: the folder is free again.
    ::close(outraExecucao);
    EXPECT_TRUE(Executa().Concluiu);
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
    EXPECT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("a-meridiano.xml")});
}

// A log that cannot take a line stops the run: the file whose line it was keeps its stored invoice and
// stays in the input folder, and the next run knows the invoice for its own and moves the file on. On
// the embedded engine the line waits for its commit to reach the disk while the next file is imported:
// that file too is stored and stays, and is known by the next run.
TEST_F(FalhasLote, ALogThatCannotBeWrittenStopsTheRunAndTheNextRunMovesTheStoredInvoicesFile) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("b-horizonte.xml"), LeAmostra(kHorizonte));
    // A log file whose reader went away: every write fails, as on a full disk.
    QTemporaryDir pastaFila;
    const QString fila = pastaFila.filePath(QStringLiteral("lote.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    const int leitor = ::open(QFile::encodeName(fila).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    log.Acompanha(fila);
    ::close(leitor);
    const auto sinalAnterior = std::signal(SIGPIPE, SIG_IGN);

    const TResumoLote interrompida = Executa();
    std::signal(SIGPIPE, sinalAnterior);

    EXPECT_TRUE(interrompida.Executou);
    EXPECT_FALSE(interrompida.Concluiu);
    const bool adiada = dmConexao->SQLConnection->Embedded();
    EXPECT_EQ(interrompida.Processados, adiada ? 2 : 1);
    EXPECT_TRUE(interrompida.Motivo.startsWith(QStringLiteral("Não foi possível gravar o arquivo [") + fila +
                                               QStringLiteral("]")))
        << interrompida.Motivo.toStdString();
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
    EXPECT_EQ(NotasDaChave(kChaveHorizonte), adiada ? 1 : 0);
    EXPECT_EQ(Arquivos(),
              (QStringList{QStringLiteral("a-meridiano.xml"), QStringLiteral("b-horizonte.xml")}));

    log.EncerraAcompanhamento();
    log.Esvazia();
    const TResumoLote seguinte = Executa();

    EXPECT_TRUE(seguinte.Concluiu);
    const QStringList linhas = Linhas();
    ASSERT_EQ(linhas.size(), 2) << Texto().toStdString();
    const QString anterior = QStringLiteral(
        " A nota foi gravada por uma execução anterior, interrompida antes de mover o arquivo.");
    EXPECT_EQ(linhas[0], QStringLiteral("0000048213/P21  ") + kChaveMeridiano +
                             QStringLiteral("   OK: Importou a NFe do XML [a-meridiano.xml].") + anterior);
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("OK: Importou a NFe do XML [b-horizonte.xml].") +
                                   (adiada ? anterior : QString())))
        << linhas[1].toStdString();
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
    EXPECT_EQ(NotasDaChave(kChaveHorizonte), 1);
    EXPECT_TRUE(Arquivos().isEmpty());
    EXPECT_EQ(Arquivos(QStringLiteral("XMLsImportados")),
              (QStringList{QStringLiteral("a-meridiano.xml"), QStringLiteral("b-horizonte.xml")}));
}

// Only the file the earlier run stored its invoice from is taken for it: another file of the same key,
// or the same name once the first reached "XMLsImportados", is a copy and meets the key check.
TEST_F(FalhasLote, AnotherFileOfAnEarlierRunsKeyIsStillACopy) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Executa();
    ASSERT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("a-meridiano.xml")});
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Grava(QStringLiteral("c-copia.xml"), LeAmostra(kMeridiano));
    log.Esvazia();

    Executa();

    const QStringList linhas = Linhas();
    ASSERT_EQ(linhas.size(), 2) << Texto().toStdString();
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(
        "Erro 3: XML [a-meridiano.xml] foi ignorado por já existir esta chave na base de dados.")));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(
        "Erro 3: XML [c-copia.xml] foi ignorado por já existir esta chave na base de dados.")));
    EXPECT_EQ(Arquivos(QStringLiteral("NfeJaExistente")),
              (QStringList{QStringLiteral("a-meridiano.xml"), QStringLiteral("c-copia.xml")}));
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
}

// Another workstation's folder holding a file of the same name and key: its run finds the invoice this
// one stored, a copy like any other, though its own folder never imported that file.
TEST_F(FalhasLote, TheSameFileInAnotherWorkstationsFolderIsACopy) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    Executa();
    ASSERT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("a-meridiano.xml")});
    QTemporaryDir outraEstacao;
    QFile copia(QDir(outraEstacao.path()).filePath(QStringLiteral("a-meridiano.xml")));
    ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
    copia.write(LeAmostra(kMeridiano));
    copia.close();
    log.Esvazia();

    Executa(outraEstacao.path());

    EXPECT_TRUE(Texto().endsWith(QStringLiteral(
        "Erro 3: XML [a-meridiano.xml] foi ignorado por já existir esta chave na base de dados.")))
        << Texto().toStdString();
    EXPECT_TRUE(QFileInfo::exists(
        QDir(outraEstacao.path()).filePath(QStringLiteral("NfeJaExistente/a-meridiano.xml"))));
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
}

// A result folder that is a link to another file system still takes its files, which the system
// cannot simply rename there: the file is copied over, and only once.
TEST_F(FalhasLote, AResultFolderOnAnotherFileSystemTakesItsFiles) {
    QTemporaryDir outroSistema(QStringLiteral("/dev/shm/lote-XXXXXX"));
    struct stat daqui = {};
    struct stat dali = {};
    if (!outroSistema.isValid() || ::stat(QFile::encodeName(Entrada()).constData(), &daqui) != 0 ||
        ::stat(QFile::encodeName(outroSistema.path()).constData(), &dali) != 0 ||
        daqui.st_dev == dali.st_dev) {
        GTEST_SKIP() << "no second file system at hand";
    }
    ASSERT_TRUE(QFile::link(outroSistema.path(), QDir(Entrada()).filePath(QStringLiteral("XMLsImportados"))));
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));

    const TResumoLote resumo = Executa();

    EXPECT_EQ(resumo.Movidos, 1);
    EXPECT_TRUE(Texto().endsWith(QStringLiteral("OK: Importou a NFe do XML [a-meridiano.xml].")))
        << Texto().toStdString();
    EXPECT_EQ(QDir(outroSistema.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("a-meridiano.xml")});
    EXPECT_TRUE(Arquivos().isEmpty());
}

// A walk holds the window's events (a click, a repaint) no longer than a slow file: an event posted
// after a file that took its time is delivered before the next file, and one posted after the last
// file of a fast walk before the walk returns.
TEST_F(FalhasLote, TheWindowsEventsGetThroughAfterASlowFileAndAtTheWalksEnd) {
    for (const char* nome : {"a.xml", "b.xml", "c.xml", "d.xml"}) {
        Grava(QString::fromLatin1(nome), LeAmostra(kMeridiano));
    }
    for (const bool lento : {true, false}) {
        SCOPED_TRACE(lento ? "slow files" : "fast files");
        bool entregue = true;
        int atrasados = 0;
        Passou = [&] {
            atrasados += entregue ? 0 : 1;
            entregue = false;
            QTimer::singleShot(0, qApp, [&entregue] { entregue = true; });
            if (lento) {
                QThread::msleep(2 * Lote::kIntervaloEventosMs);
            }
        };
        Executa();
        EXPECT_TRUE(entregue);
        if (lento) {
            EXPECT_EQ(atrasados, 0);
        }
        // The second walk finds every key stored: its files are fast.
        for (const char* nome : {"b.xml", "c.xml", "d.xml"}) {
            QFile::rename(QDir(Entrada()).filePath(QStringLiteral("NfeJaExistente/") + QLatin1String(nome)),
                          QDir(Entrada()).filePath(QLatin1String(nome)));
        }
    }
}

TEST_F(FalhasLote, ControlCharactersInAFileNameStayOnTheFilesOneLogLine) {
    const struct {
        QString nome;
        QString noLog;
    } casos[] = {
        {QStringLiteral("a-quebra\nlinha.xml"), QStringLiteral("a-quebra\\nlinha.xml")},
        {QStringLiteral("b-retorno\r.xml"), QStringLiteral("b-retorno\\r.xml")},
        {QStringLiteral("c-tab\tesc\x1B.xml"), QStringLiteral("c-tab\\tesc\\x1b.xml")},
    };
    for (const auto& caso : casos) {
        Grava(caso.nome, QByteArray("<nada/>"));
    }
    QTemporaryDir pastaLog;
    const QString arquivoLog = pastaLog.filePath(QStringLiteral("lote.log"));
    log.Acompanha(arquivoLog);

    Executa();
    log.EncerraAcompanhamento();

    const QStringList linhas = Linhas();
    ASSERT_EQ(linhas.size(), 3) << Texto().toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(linhas[i].contains(QStringLiteral("[") + casos[i].noLog + QStringLiteral("]")))
            << linhas[i].toStdString();
        EXPECT_FALSE(linhas[i].contains(QLatin1Char('\n')) || linhas[i].contains(QLatin1Char('\r')));
    }
    QFile escrito(arquivoLog);
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(escrito.readAll()),
              linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The files themselves keep their names.
    EXPECT_EQ(Arquivos(QStringLiteral("OutrosErros")).size(), 3);
}

// A folder nobody may write: modes for a user, the immutable flag for root, whom modes do not bind.
class PastaSomenteLeitura {
public:
    explicit PastaSomenteLeitura(const QString& caminho) : caminho_(QFile::encodeName(caminho)) {
        ::chmod(caminho_.constData(), 0555);
        if (::geteuid() == 0) {
            const int fd = ::open(caminho_.constData(), O_RDONLY | O_DIRECTORY);
            int marcas = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &marcas) == 0) {
                marcas |= FS_IMMUTABLE_FL;
                imutavel_ = ::ioctl(fd, FS_IOC_SETFLAGS, &marcas) == 0;
            }
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~PastaSomenteLeitura() {
        if (imutavel_) {
            const int fd = ::open(caminho_.constData(), O_RDONLY | O_DIRECTORY);
            int marcas = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &marcas) == 0) {
                marcas &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &marcas);
            }
            if (fd >= 0) {
                ::close(fd);
            }
        }
        ::chmod(caminho_.constData(), 0700);
    }
    bool Ativa() const { return ::access(caminho_.constData(), W_OK) != 0; }

private:
    QByteArray caminho_;
    bool imutavel_ = false;
};

class PastaSemGravacao : public LoteDeTeste, public ::testing::WithParamInterface<const char*> {};

// Files that could not be moved after their invoices are stored would come back to every later run:
// such a run does not start.
TEST_P(PastaSemGravacao, RefusesToStartWithItsReasonAndANonZeroStatus) {
    Grava(QStringLiteral("a-meridiano.xml"), LeAmostra(kMeridiano));
    GravaOpcoes();
    for (const QString& nome : Lote::PastasResultado()) {
        ASSERT_TRUE(QDir(Entrada()).mkpath(nome));
    }
    const QString pasta = QDir(Entrada()).filePath(QString::fromLatin1(GetParam()));
    const QStringList antes = Banco();
    {
        const PastaSomenteLeitura somenteLeitura(pasta);
        if (!somenteLeitura.Ativa()) {
            GTEST_SKIP() << "this file system lets the folder be written";
        }
        auto janela = Janela({QStringLiteral("/AUT=S")});
        janela->FormCreate();

        EXPECT_EQ(codigoSaida, 2);
        EXPECT_FALSE(janela->UltimoResumo.Executou);
        const QStringList linhas = janela->Log->Linhas();
        ASSERT_EQ(linhas.size(), 1);
        const QString caminho =
            *GetParam() ? Lote::CaminhoPasta(Entrada(), QLatin1String(GetParam())) : Entrada();
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("A pasta [") + caminho +
                                         QStringLiteral("] não permite mover arquivos (")))
            << linhas[0].toStdString();
        EXPECT_TRUE(linhas[0].endsWith(QStringLiteral("): a importação não foi iniciada.")))
            << linhas[0].toStdString();
        EXPECT_EQ(janela->UltimoResumo.Motivo, linhas[0]);
    }
    EXPECT_TRUE(Banco() == antes);
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("a-meridiano.xml")});
    // The automatic log holds the reason.
    ASSERT_EQ(LogsAutomaticos().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, PastaSemGravacao, ::testing::Values("", "XMLsImportados"),
                         [](const auto& info) {
                             return std::string(*info.param ? "Importados" : "Entrada");
                         });

}  // namespace
