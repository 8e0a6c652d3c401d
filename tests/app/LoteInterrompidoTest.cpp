// The batch run of the installed program killed at many moments and started again: whenever the
// process dies, every file is imported whole or not at all and sits in exactly one folder, and the
// next run carries on from there without tripping over what the dead one left behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>

#include "ProgramaInstalado.h"
#include "support/PrintQString.h"
#include "support/TestDatabase.h"

namespace {

const char* const kModelo = "nfe400-meridiano-regime-normal-10-itens.xml";
const char* const kOutrasAmostras[] = {"nfe400-vale-simples-nacional.xml",
                                       "nfe400-horizonte-duplicatas-volumes.xml"};
constexpr int kGeradas = 12;  // a single run: far below the 50 files that make it relaunch itself

const QString kImportados = QStringLiteral("XMLsImportados");
const QString kJaExistente = QStringLiteral("NfeJaExistente");
const QStringList kPastasResultado = {kImportados,
                                      kJaExistente,
                                      QStringLiteral("NfeDeOutroDestinatario"),
                                      QStringLiteral("OutrosErros"),
                                      QStringLiteral("FornInexiste"),
                                      QStringLiteral("FaltaCadItem")};

QString Amostra(const char* nome) {
    return QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) + QStringLiteral("/samples/") +
           QLatin1String(nome);
}

struct TNota {
    QString chave;
    int itens = 0;
    int avisos = 0;  // notices of orders not found that its import leaves
};

// The access key and the item count, straight from the file's text.
TNota LeNota(const QString& caminho) {
    const QString texto = Le(caminho);
    static const QRegularExpression chave(QStringLiteral("Id=\"NFe(\\d{44})\""));
    static const QRegularExpression item(QStringLiteral("<det nItem="));
    return {chave.match(texto).captured(1), static_cast<int>(texto.count(item))};
}

// A moment to kill a run at: once it has moved this many files, then (when naGravacao) at the
// database's next write, which is the next invoice's commit; then a fixed delay plus a share of the
// time one file takes (measured in the runs themselves, so that the points spread over a file's
// steps on a fast machine and a loaded one alike). With no file, the kill falls in the start-up (an
// automatic login first pauses for 2 s).
struct TPonto {
    int arquivos;
    bool naGravacao;
    int atrasoMs;
    double parteDeUmArquivo;
};

// A file's invoice transaction and commit come late in its time, after the reading and the checks;
// the commit is followed by the closing of the import dialog, the log line and the move.
const TPonto kPontos[] = {
    {0, false, 0, 0},    {0, false, 2100, 0}, {2, false, 0, 0.2}, {1, false, 0, 0.5}, {1, false, 0, 0.8},
    {1, false, 0, 0.95}, {1, true, 0, 0},     {1, true, 5, 0},    {1, true, 15, 0},
};

// Rows that must not exist, whatever moment the process died at.
struct TVerificacao {
    const char* oQue;
    QString sql;  // counts the offending rows
};

QString MesmaNota(const char* tabela) {
    return QStringLiteral(
               "%1.EMPRESA = C.EMPRESA and %1.REVENDA = C.REVENDA and %1.NUMERO_NOTA_FISCAL = "
               "C.NUMERO_NOTA_FISCAL and %1.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and "
               "%1.TIPO_TRANSACAO = C.TIPO_TRANSACAO and %1.CONTADOR = C.CONTADOR")
        .arg(QLatin1String(tabela));
}

QString SemCapa(const char* tabela, const QString& condicao) {
    return QStringLiteral(
               "select count(*) from %1 X where not exists (select 1 from FAT_MOVIMENTO_CAPA C "
               "where %2)")
        .arg(QLatin1String(tabela), condicao);
}

// A numerator never hands out a number already in use (among the rows the filter keeps).
QString NumeradorAtrasado(const char* tabela, const char* campo, const char* filtro = "1 = 1") {
    return QStringLiteral(
               "select count(*) from GER_NUMERADOR N where N.TABELA = '%1' and N.NUMERADOR = '%2' "
               "and N.PROXIMO_NUMERO <= (select max(%2) from %1 where %3)")
        .arg(QLatin1String(tabela), QLatin1String(campo), QLatin1String(filtro));
}

const std::vector<TVerificacao>& Verificacoes() {
    static const std::vector<TVerificacao> lista = {
        {"items without their header", SemCapa("FAT_MOVIMENTO_ITEM", MesmaNota("X"))},
        {"import options without their header", SemCapa("FAT_PARAMETROS_IMPORTACAO_XML", MesmaNota("X"))},
        {"operations of no header",
         SemCapa("GER_OPERACAO",
                 "C.EMPRESA = X.EMPRESA and C.REVENDA = X.REVENDA and C.OPERACAO = X.OPERACAO")},
        {"billing operations of no header",
         SemCapa("FAT_OPERACAO",
                 "C.EMPRESA = X.EMPRESA and C.REVENDA = X.REVENDA and C.FATOPERACAO = X.OPERACAO")},
        // The import's own contacts: the demo's workshop and counter contacts have no invoice.
        {"contacts of no header",
         SemCapa("CAC_CONTATO", "C.EMPRESA = X.EMPRESA and C.REVENDA = X.REVENDA and C.CONTATO = X.CONTATO") +
             QStringLiteral(" and X.DES_CONTATO = 'DIGITACAO NF ENTRADA'")},
        {"additional data of no header",
         SemCapa("FAT_DADO_ADICIONAL",
                 "C.EMPRESA = X.EMPRESA and C.REVENDA = X.REVENDA and C.CONTATO = X.CONTATO")},
        {"audit of a header that is not there",
         "select count(*) from GER_LOG_CADASTROS L join GER_LOG_CADASTROS_ITENS X on X.LOG_CADASTROS = "
         "L.LOG_CADASTROS where L.TABELA = 'FAT_MOVIMENTO_CAPA' and not exists (select 1 from "
         "FAT_MOVIMENTO_CAPA C where C.EMPRESA || '-' || C.REVENDA || '-' || C.NUMERO_NOTA_FISCAL || '-' || "
         "C.SERIE_NOTA_FISCAL || '-' || C.TIPO_TRANSACAO || '-' || C.CONTADOR = X.CONTEUDO_CHAVE)"},
        {"audit lines without their entry",
         "select count(*) from GER_LOG_CADASTROS_ITENS X where not exists (select 1 from GER_LOG_CADASTROS L "
         "where L.LOG_CADASTROS = X.LOG_CADASTROS)"},
        {"operation numerator behind", NumeradorAtrasado("GER_OPERACAO", "OPERACAO")},
        {"billing operation numerator behind", NumeradorAtrasado("FAT_OPERACAO", "OPERACAO")},
        // The demo's workshop and counter contacts are numbered far above the run's own.
        {"contact numerator behind",
         NumeradorAtrasado("CAC_CONTATO", "CONTATO", "DES_CONTATO = 'DIGITACAO NF ENTRADA'")},
        {"audit numerator behind", NumeradorAtrasado("GER_LOG_CADASTROS", "LOG_CADASTROS")},
    };
    return lista;
}

// One imported invoice as the database holds it.
struct TNotaNoBanco {
    QString status;
    int itens = 0;
    int opcoes = 0;  // its row of import options
    int operacoes = 0;
    int operacoesFaturamento = 0;
    int avisos = 0;
};

class LoteInterrompido : public ProgramaInstalado {
protected:
    void SetUp() override {
        ProgramaInstalado::SetUp();
        ASSERT_TRUE(QDir(temp->path()).mkdir(QStringLiteral("entrada")));
        GravaOpcoes();
        QProcess gera;
        gera.start(PastaDoBuild() + "/quelta-gera-notas",
                   {Amostra(kModelo), Entrada(""), QString::number(kGeradas)});
        ASSERT_TRUE(gera.waitForFinished(60000));
        ASSERT_EQ(gera.exitCode(), 0) << gera.readAllStandardError().toStdString();
        for (const char* amostra : kOutrasAmostras) {
            ASSERT_TRUE(QFile::copy(Amostra(amostra), Entrada(QLatin1String(amostra))));
        }
        for (const QString& nome : QDir(Entrada("")).entryList(QDir::Files)) {
            notas[nome] = LeNota(Entrada(nome));
            // The model's order is not in the demo data: each invoice made from it leaves a notice.
            notas[nome].avisos = nome.startsWith(QString::fromLatin1(kModelo).chopped(4)) ? 1 : 0;
            ASSERT_EQ(notas[nome].chave.size(), 44) << nome.toStdString();
            ASSERT_GT(notas[nome].itens, 0) << nome.toStdString();
        }
        ASSERT_EQ(notas.size(), static_cast<size_t>(kGeradas) + std::size(kOutrasAmostras));
    }

    QString Entrada(const QString& nome) const { return temp->path() + "/entrada/" + nome; }

    // The demo user's saved batch options, as the run command writes them: this input folder, the
    // entry transaction P21 and the parts department 10.
    void GravaOpcoes() {
        const QString insere = QStringLiteral(
            "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO) "
            "select 1, 1, 'frmAtualizaDados', USUARIO, %1, %2 from GER_USUARIO where LOGIN = 'DEMO'");
        ExecutaNoBanco(insere.arg(0).arg(QuotedStr("edtDirEntradaXML||" + Entrada("").chopped(1) + ";;")));
        ExecutaNoBanco(
            insere.arg(1).arg(QuotedStr(QStringLiteral("edtTransacao||'P21';;edtDepartamento||10;;"))));
    }

    // Where each file is now: the folders it sits in ("" for the input folder itself).
    std::map<QString, QStringList> Locais() const {
        std::map<QString, QStringList> locais;
        for (const QString& nome : QDir(Entrada("")).entryList(QDir::Files | QDir::Hidden)) {
            locais[nome].append(QString());
        }
        for (const QString& pasta : kPastasResultado) {
            for (const QString& nome : QDir(Entrada(pasta)).entryList(QDir::Files | QDir::Hidden)) {
                locais[nome].append(pasta);
            }
        }
        return locais;
    }

    int Movidos() const {
        int movidos = 0;
        for (const QString& pasta : kPastasResultado) {
            movidos += static_cast<int>(QDir(Entrada(pasta)).entryList(QDir::Files).size());
        }
        return movidos;
    }

    // The database's write-ahead log changes with every commit.
    std::filesystem::file_time_type UltimaGravacao() const {
        std::error_code erro;
        return std::filesystem::last_write_time(QFile::encodeName(Banco() + "-wal").toStdString(), erro);
    }

    // Starts an automatic run and kills it at the given moment. Returns false when the run ended by
    // itself first: a kill that comes too late is a moment like any other.
    bool Interrompe(const TPonto& ponto) {
        const int antes = Movidos();
        QProcess processo;
        processo.setStandardOutputFile(QProcess::nullDevice());
        processo.setStandardErrorFile(QProcess::nullDevice());
        Inicia(processo, Programa("QORXmlEntrada"), {QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
        EXPECT_TRUE(processo.waitForStarted()) << processo.errorString().toStdString();
        QElapsedTimer relogio;
        relogio.start();
        int movidos = 0;
        qint64 ultimoMovimento = 0;
        while (processo.state() != QProcess::NotRunning && movidos < ponto.arquivos) {
            if (relogio.hasExpired(60000)) {
                ADD_FAILURE() << "the run moved no file in a minute";
                break;
            }
            processo.waitForFinished(2);
            if (const int agora = Movidos() - antes; agora > movidos) {
                if (movidos > 0) {
                    msPorArquivo =
                        static_cast<double>(relogio.elapsed() - ultimoMovimento) / (agora - movidos);
                }
                movidos = agora;
                ultimoMovimento = relogio.elapsed();
            }
        }
        if (ponto.naGravacao) {
            const auto gravacao = UltimaGravacao();
            while (processo.state() != QProcess::NotRunning && UltimaGravacao() == gravacao) {
                if (relogio.hasExpired(60000)) {
                    ADD_FAILURE() << "the run wrote nothing in a minute";
                    break;
                }
                processo.waitForFinished(1);
            }
        }
        if (processo.state() != QProcess::NotRunning) {
            processo.waitForFinished(ponto.atrasoMs +
                                     static_cast<int>(ponto.parteDeUmArquivo * msPorArquivo));
        }
        const bool interrompido = processo.state() != QProcess::NotRunning;
        if (interrompido) {
            processo.kill();
            processo.waitForFinished();
        } else {
            EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(processo.exitCode(), 0);
        }
        return interrompido;
    }

    std::map<QString, TNotaNoBanco> NotasNoBanco() {
        TSQLConnection conexao;
        conexao.DriverName = QStringLiteral("ORACLE");
        conexao.Params = EmbeddedConnectionParams(Banco());
        conexao.Open();
        for (const TVerificacao& verificacao : Verificacoes()) {
            auto cursor = conexao.OpenCursor(verificacao.sql);
            EXPECT_TRUE(cursor->Next());
            EXPECT_EQ(cursor->Value(0).toInt(), 0) << verificacao.oQue;
        }
        auto cursor = conexao.OpenCursor(
            QStringLiteral(
                "select C.NFE_CHAVE_ACESSO, C.STATUS, (select count(*) from FAT_MOVIMENTO_ITEM I where "
                "%1), (select count(*) from FAT_PARAMETROS_IMPORTACAO_XML P where %2), (select count(*) "
                "from GER_OPERACAO O where O.EMPRESA = C.EMPRESA and O.REVENDA = C.REVENDA and "
                "O.OPERACAO = C.OPERACAO), (select count(*) from FAT_OPERACAO F where F.EMPRESA = "
                "C.EMPRESA and F.REVENDA = C.REVENDA and F.OPERACAO = C.FATOPERACAO), (select count(*) from "
                "GER_MENSAGEM M where M.MENSAGEM like '%[' || C.NUMERO_NOTA_FISCAL || ' / ' || "
                "C.SERIE_NOTA_FISCAL || ']%') from FAT_MOVIMENTO_CAPA C where C.EMPRESA || '-' || C.REVENDA || "
                "'-' || C.NUMERO_NOTA_FISCAL || '-' || C.SERIE_NOTA_FISCAL || '-' || C.TIPO_TRANSACAO || '-' || "
                "C.CONTADOR not in ('%3')")
                .arg(MesmaNota("I"), MesmaNota("P"), TTestDatabase::DemoInvoiceKeys().join(QStringLiteral("', '"))));
        std::map<QString, TNotaNoBanco> banco;
        while (cursor->Next()) {
            const QString chave = cursor->Value(0).toString();
            EXPECT_EQ(banco.count(chave), 0u) << "two headers of the key " << chave.toStdString();
            banco[chave] = {cursor->Value(1).toString(), cursor->Value(2).toInt(), cursor->Value(3).toInt(),
                            cursor->Value(4).toInt(),    cursor->Value(5).toInt(), cursor->Value(6).toInt()};
        }
        return banco;
    }

    // What must hold after any kill: each file in one place; an imported invoice whole, marked and
    // with its rows and its notice; a moved file imported; a file in the input folder imported whole or not
    // at all.
    void ConfereEstado() {
        const std::map<QString, QStringList> locais = Locais();
        const std::map<QString, TNotaNoBanco> banco = NotasNoBanco();
        for (const auto& [chave, nota] : banco) {
            SCOPED_TRACE(chave.toStdString());
            const auto arquivo = std::find_if(
                notas.begin(), notas.end(), [&chave](const auto& par) { return par.second.chave == chave; });
            ASSERT_NE(arquivo, notas.end()) << "an invoice of no file";
            EXPECT_EQ(nota.status, QStringLiteral("L"));
            EXPECT_EQ(nota.itens, arquivo->second.itens);
            EXPECT_EQ(nota.opcoes, 1);
            EXPECT_EQ(nota.operacoes, 1);
            EXPECT_EQ(nota.operacoesFaturamento, 1);
            EXPECT_EQ(nota.avisos, arquivo->second.avisos) << "its notice of orders not found";
        }
        for (const auto& [nome, pastas] : locais) {
            EXPECT_EQ(notas.count(nome), 1u) << "a file that was not there: " << nome.toStdString();
        }
        for (const auto& [nome, nota] : notas) {
            SCOPED_TRACE(nome.toStdString());
            const auto local = locais.find(nome);
            ASSERT_NE(local, locais.end()) << "the file is lost";
            ASSERT_EQ(local->second.size(), 1) << "the file is in " << local->second.join(", ").toStdString();
            const QString& pasta = local->second.front();
            if (!pasta.isEmpty()) {
                // A file whose invoice a killed run stored is no copy of an invoice stored before.
                EXPECT_EQ(pasta, kImportados);
                EXPECT_EQ(banco.count(nota.chave), 1u)
                    << "moved to " << pasta.toStdString() << " but not imported";
            } else if (banco.count(nota.chave) != 0) {
                ++importadasNaoMovidas;
            }
        }
    }

    std::map<QString, TNota> notas;  // the files of the run by name
    int importadasNaoMovidas = 0;    // how often a kill fell between an invoice's commit and its move
    double msPorArquivo = 50;        // the time one file takes, until a run has measured it
};

}  // namespace

TEST_F(LoteInterrompido, AKilledRunLosesAndDoublesNothingAndTheNextRunCarriesOn) {
    int interrompidos = 0;
    for (size_t i = 0; i < std::size(kPontos); ++i) {
        SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(kPontos[i].arquivos) +
                     " files");
        interrompidos += Interrompe(kPontos[i]) ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(ConfereEstado());
    }
    RecordProperty("kills", interrompidos);
    RecordProperty("kills_between_commit_and_move", importadasNaoMovidas);

    // The state of a kill between an invoice's commit and its file's move, for sure once: an
    // imported file back in the input folder.
    const QStringList importados = QDir(Entrada(kImportados)).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(importados.isEmpty());
    ASSERT_TRUE(QFile::rename(Entrada(kImportados + "/" + importados.front()), Entrada(importados.front())));
    const QStringList pendentes = QDir(Entrada("")).entryList(QDir::Files, QDir::Name);

    const TExecucao execucao =
        Executa(Programa("QORXmlEntrada"), {QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
    EXPECT_EQ(execucao.status, QProcess::NormalExit);
    EXPECT_EQ(execucao.codigo, 0) << execucao.log.toStdString() << execucao.erros.toStdString();
    ASSERT_NO_FATAL_FAILURE(ConfereEstado());

    // Every file imported once; the run met the ones left in the input folder and logged each.
    EXPECT_EQ(NotasNoBanco().size(), notas.size());
    const std::map<QString, QStringList> locais = Locais();
    const QStringList logs =
        QDir(Programa("")).entryList({QStringLiteral("LogAutomatico_*.log")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(logs.isEmpty());
    const QStringList linhas = Le(Programa(logs.back())).split(QStringLiteral("\r\n"));
    for (const QString& nome : pendentes) {
        SCOPED_TRACE(nome.toStdString());
        const QString pasta = locais.at(nome).front();
        ASSERT_FALSE(pasta.isEmpty()) << "left in the input folder";
        const QStringList mensagens = {"OK: Importou a NFe do XML [" + nome + "].",
                                       "OK com ADVERTÊNCIA: Importou NFe do XML [" + nome + "] avisando que ["};
        QStringList daNota;  // the lines of its key: one, with the outcome of its folder
        std::copy_if(linhas.begin(), linhas.end(), std::back_inserter(daNota),
                     [&](const QString& linha) { return linha.mid(16, 44) == notas.at(nome).chave; });
        ASSERT_EQ(daNota.size(), 1) << linhas.join("\n").toStdString();
        EXPECT_TRUE(std::any_of(mensagens.begin(), mensagens.end(), [&](const QString& mensagem) {
            return daNota.front().contains(mensagem);
        })) << daNota.front().toStdString();
    }
    EXPECT_EQ(locais.at(importados.front()).front(), kImportados);
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const QString& linha) {
        return linha.endsWith("OK: Importou a NFe do XML [" + importados.front() +
                              "]. A nota foi gravada por uma execução anterior, interrompida antes de "
                              "mover o arquivo.");
    })) << linhas.join("\n").toStdString();
}

// The process stopped right after an invoice's commit, by the test hook: its log holds the lines of
// the files it finished, and the next run moves the file on as imported, with the key stored once.
TEST_F(LoteInterrompido, AFileWhoseInvoiceAKilledRunStoredIsMovedOnByTheNextRun) {
    const QStringList nomes = QDir(Entrada("")).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(nomes.size(), 3);
    const QString alvo = nomes[2];
    qputenv("QUELTA_TESTE_PARA_APOS_GRAVAR", alvo.toLocal8Bit());
    QProcess processo;
    processo.setStandardOutputFile(QProcess::nullDevice());
    Inicia(processo, Programa("QORXmlEntrada"), {QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
    qunsetenv("QUELTA_TESTE_PARA_APOS_GRAVAR");
    ASSERT_TRUE(processo.waitForFinished(60000));
    EXPECT_EQ(processo.exitStatus(), QProcess::CrashExit);

    ASSERT_NO_FATAL_FAILURE(ConfereEstado());
    EXPECT_EQ(NotasNoBanco().count(notas.at(alvo).chave), 1u);
    EXPECT_EQ(Locais().at(alvo), QStringList{QString()});
    const QStringList logs =
        QDir(Programa("")).entryList({QStringLiteral("LogAutomatico_*.log")}, QDir::Files, QDir::Name);
    ASSERT_EQ(logs.size(), 1);
    const QStringList doMorto = Le(Programa(logs.front())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(doMorto.size(), 2) << doMorto.join("\n").toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(doMorto[i].contains("Importou") && doMorto[i].contains("[" + nomes[i] + "]"))
            << doMorto[i].toStdString();
    }

    const TExecucao execucao =
        Executa(Programa("QORXmlEntrada"), {QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
    EXPECT_EQ(execucao.codigo, 0) << execucao.erros.toStdString();
    ASSERT_NO_FATAL_FAILURE(ConfereEstado());
    EXPECT_EQ(NotasNoBanco().size(), notas.size());
    EXPECT_EQ(Locais().at(alvo), QStringList{kImportados});
    const QStringList novos =
        QDir(Programa("")).entryList({QStringLiteral("LogAutomatico_*.log")}, QDir::Files, QDir::Name);
    ASSERT_EQ(novos.size(), 2);
    EXPECT_TRUE(Le(Programa(novos.back()))
                    .contains("OK: Importou a NFe do XML [" + alvo +
                              "]. A nota foi gravada por uma execução anterior, interrompida antes de "
                              "mover o arquivo.\r\n"));
}

// Two copies started at the same moment on one folder: one holds the folder, the other says so and
// imports nothing; every key is stored once and every file is imported.
TEST_F(LoteInterrompido, TwoCopiesStartedAtOnceStoreEveryKeyOnce) {
    QProcess copias[2];
    for (QProcess& copia : copias) {
        copia.setStandardOutputFile(QProcess::nullDevice());
        Inicia(copia, Programa("QORXmlEntrada"), {QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")});
    }
    int concluidas = 0;
    for (QProcess& copia : copias) {
        ASSERT_TRUE(copia.waitForFinished(60000));
        EXPECT_EQ(copia.exitStatus(), QProcess::NormalExit);
        const QString erros = QString::fromUtf8(copia.readAllStandardError());
        if (copia.exitCode() == 0) {
            ++concluidas;
        } else {
            EXPECT_EQ(copia.exitCode(), 2);
            EXPECT_TRUE(erros.contains("] já está sendo importada por outra execução do programa: esta "
                                       "execução não importou nada."))
                << erros.toStdString();
        }
    }
    EXPECT_GE(concluidas, 1);
    ASSERT_NO_FATAL_FAILURE(ConfereEstado());
    EXPECT_EQ(NotasNoBanco().size(), notas.size());
    for (const auto& [nome, pastas] : Locais()) {
        EXPECT_EQ(pastas, QStringList{kImportados}) << nome.toStdString();
    }
}
