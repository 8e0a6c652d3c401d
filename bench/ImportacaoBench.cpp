// bench_importacao [--bases N,M,...] [count] [model.xml ...]
// The import of a folder of distinct invoices, end to end, on a fresh embedded demo database: the
// demo user logged in with the program's modules, the batch window with the options the run command
// saves (transaction P21, department 10), and its walk over the folder, 50 files a walk as the
// program takes them, until the folder is empty. Every invoice goes through the real reader,
// checks, import dialog, item engine, log line and move. It prints invoices per second, the time of
// each file (median and p95), the statements run and compiled per invoice and where the time went.
// Beside it, walk by walk, the statements the walk ran are replayed through the plain SQLite API
// on a copy of the database (ReproducaoSQL): their ratio is the import's share of its own work.
// With --bases N the database is first filled, untimed, to N invoices of each model (a thousand
// files at a time). With two sizes or more (--bases 1000,20000) it measures the growth of an
// invoice's cost with the database: a side per size, each this program run with "--lado N,M" on
// its own database filled to N, and the same count of invoices (numbered after M, the largest
// size) timed at every size in turns (CrescimentoBanco). Not a test: run it by hand
// (bench/importacao.sh), pinned to a core.

#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/uModulosPrograma.h"
#include "app/ufrmMenu.h"
#include "batch/uLogExecucao.h"
#include "batch/uProcessaLote.h"
#include "batch/ufrmAtualizaDados.h"
#include "bench/CrescimentoBanco.h"
#include "bench/NotaDistinta.h"
#include "bench/ReproducaoSQL.h"
#include "controls/search/EditSelRegistro.h"
#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "db/DatabaseBuilder.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/ufrmLogin.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ExecucaoSemPessoa.h"

namespace {

const char* const kSenha = "Bench=2026";

[[noreturn]] void Falha(const QString& texto) {
    std::fprintf(stderr, "bench_importacao: %s\n", qPrintable(texto));
    std::exit(1);
}

double Percentil(std::vector<double> valores, double p) {
    if (valores.empty()) {
        return 0;
    }
    std::sort(valores.begin(), valores.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(valores.size() - 1) + 0.5);
    return valores[std::min(i, valores.size() - 1)];
}

int ContaArquivos(const QString& pasta) {
    return static_cast<int>(QDir(pasta).entryList(QDir::Files).size());
}

// The processor time of the calling thread, in nanoseconds: the wall time less the waits (the
// durable commit's sync among them) and whatever else the core ran meanwhile.
qint64 ProcessadorDaLinha() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<qint64>(agora.tv_sec) * 1000000000LL + agora.tv_nsec;
}

// The start-up of the program (app/main.cpp) on the bench's database: the connection, the modules
// of the main window, the demo user's login from the switches, then the modules of the main block.
void IniciaPrograma(const QString& servidor, const QString& banco, std::unique_ptr<TfrmMenu>& menu) {
    DefineDiretorioChave(servidor);
    {
        TSQLConnection conexao;
        ConfigureConnection(conexao, banco);
        conexao.Open();
        TParams senha;
        senha.CreateParam(ftString, QStringLiteral("SENHA")).SetAsString(Cript(QString::fromLatin1(kSenha)));
        conexao.Execute(QStringLiteral("update GER_USUARIO set SENHA = :SENHA where LOGIN = 'DEMO'"), &senha);
    }
    dmConexao = new TdmConexao(qApp);
    Aplicacao = new TAplicacao(qApp);
    Aplicacao->PastaExecutavel = servidor;
    Aplicacao->LocalServidor = servidor;
    Aplicacao->BancoDados = IsFirebirdAddress(banco) ? QStringLiteral("INTERBASE") : QStringLiteral("ORACLE");
    Aplicacao->DataBase = banco;
    // As a connection file read at start sets it: the server's administrator signs in with the
    // standard password's setting (QUELTA_SENHA_FIREBIRD_PADRAO).
    Aplicacao->UsuarioPadraoFirebird = true;
    dmConexao->AtribuiConexao();
    dmConexao->SQLConnection->Open();
    menu = std::make_unique<TfrmMenu>();
    dmGeral = new TdmGeral(qApp);
    frmLogin = new TfrmLogin;
    frmLogin->setParent(menu.get(), frmLogin->windowFlags());
    new TdmFuncoesGerais(qApp);
    new TdmGeralBD(qApp);
    new TdmRelatoriosQuelta(qApp);
    if (!dmGeral->ConexaoOK()) {
        Falha(QStringLiteral("a verificação da conexão recusou o banco"));
    }
    dmGeralBD->PreparaCampos();
    CriaModulosPrincipais(qApp);
    if (!frmLogin->LogaUsuario(QStringLiteral("DEMO"), QString::fromLatin1(kSenha), QString(), QString(),
                               QString(), QString())) {
        Falha(QStringLiteral("o login do usuário DEMO foi recusado"));
    }
}

// The demo user's saved batch options, as the run command saves them.
void GravaOpcoes(const QString& entrada) {
    TParams p;
    p.CreateParam(ftString, QStringLiteral("PASTA"))
        .SetAsString(QStringLiteral("edtDirEntradaXML||") + entrada + QStringLiteral(";;"));
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    conexao.Execute(
        QStringLiteral("INSERT INTO GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                       "CONFIGURACAO) VALUES (1, 1, 'frmAtualizaDados', 1, 0, :PASTA)"),
        &p);
    conexao.Execute(
        QStringLiteral("INSERT INTO GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                       "CONFIGURACAO) VALUES (1, 1, 'frmAtualizaDados', 1, 1, "
                       "'edtTransacao||''P21'';;edtDepartamento||10;;')"));
}

// The files of the invoices numbered [primeiro, primeiro + quantidade) of each model, each model
// in its own range of a million numbers.
void GravaNotas(const QString& entrada, const std::vector<std::pair<QString, TModeloNota>>& modelos,
                long long primeiro, int quantidade) {
    long long base = 0;
    for (const auto& [nome, modelo] : modelos) {
        for (long long numero = primeiro; numero < primeiro + quantidade; ++numero) {
            QFile nota(QDir(entrada).filePath(
                QStringLiteral("%1-%2.xml").arg(nome).arg(base + numero, 9, 10, QLatin1Char('0'))));
            if (!nota.open(QIODevice::WriteOnly) || nota.write(modelo.Nota(base + numero).toUtf8()) < 0) {
                Falha(QStringLiteral("não gravou %1").arg(nota.fileName()));
            }
        }
        base += 1000000;
    }
}

// What one timed stretch measured.
struct TMedida {
    double Segundos = 0;
    double Processador = 0;  // seconds of the walks' thread and of their read-ahead threads
    double Reproducao = 0;
    std::vector<double> PorArquivo;
    std::vector<double> Dialogo;
    double DialogoProcessador = 0;  // seconds of the walks' thread inside the dialog
    TSQLStatementCounts Comandos;
    long long FalhasReproducao = 0;
    long long PaginasLidas = 0;  // the replay's, from the file
    QHash<QByteArray, long long> PorTexto;  // statements run, by compiled text
    QHash<QByteArray, long long> Passos;    // the replay's engine steps, by compiled text
    QStringList NaoImportados;
    QStringList Advertencias;
};

// A walk's log lines with the times they came: each file's time from the line before (a file that
// could not be moved has a second line, which is not counted), and the lines of files not imported
// or imported with a warning.
void AnotaLinhas(const std::vector<std::pair<qint64, QString>>& linhas, TMedida& medida) {
    qint64 marca = 0;
    for (const auto& [agora, linha] : linhas) {
        if (linha.contains(QLatin1String("Erro 2:"))) {
            continue;
        }
        medida.PorArquivo.push_back(static_cast<double>(agora - marca) / 1000.0);
        marca = agora;
        if (!linha.contains(QLatin1String(" OK"))) {
            medida.NaoImportados.append(linha);
        } else if (linha.contains(QStringLiteral("ADVERTÊNCIA"))) {
            medida.Advertencias.append(linha);
        }
    }
}

// The batch window's walks over the folder until it is empty. When medida is given, each file is
// timed, the walks' times and statements are added to it, and the statements of each walk are
// replayed on reproducao right after it.
void Caminha(TfrmAtualizaDados& janela, const QString& entrada, TMedida* medida, TReproducaoSQL* reproducao) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    QElapsedTimer relogio;
    qint64 gasto = 0;
    qint64 processador = 0;
    std::vector<QMetaObject::Connection> ligacoes;
    // Each log line with its time; they are looked at after the walk, outside the time it takes.
    std::vector<std::pair<qint64, QString>> linhas;
    if (medida != nullptr) {
        linhas.reserve(static_cast<size_t>(ContaArquivos(entrada)) + 8);
        ligacoes.push_back(QObject::connect(janela.Log.get(), &TLogExecucao::LinhaIncluida,
                                            [&](const QString& linha) {
                                                linhas.emplace_back(relogio.nsecsElapsed(), linha);
                                            }));
    }
    std::vector<TSQLRunStatement> comandos;
    if (reproducao != nullptr) {
        const bool porTexto = qEnvironmentVariableIntValue("COMANDOS") > 0;
        conexao.ObserveStatements([&, porTexto](TSQLRunStatement&& comando) {
            if (porTexto) {
                ++medida->PorTexto[comando.Sql];
            }
            comandos.push_back(std::move(comando));
        });
    }
    const TSQLStatementCounts antes = conexao.StatementCounts();
    int caminhadas = 0;
    while (ContaArquivos(entrada) > 0) {
        TProcessaLote lote(*janela.Log);
        lote.Pasta = janela.edtDirEntradaXML->text();
        lote.Transacao = janela.edtTransacao->text();
        lote.Departamento = janela.edtDepartamento->Text();
        lote.ImportaNotaViaTela = [&](const QString& fornecedor, const QString& caminho) {
            QElapsedTimer t;
            t.start();
            const qint64 inicioDialogo = ProcessadorDaLinha();
            TResultadoImportacao resultado = janela.ImportaNotaViaTela(fornecedor, caminho);
            if (medida != nullptr) {
                medida->Dialogo.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
                medida->DialogoProcessador += static_cast<double>(ProcessadorDaLinha() - inicioDialogo) / 1e9;
            }
            return resultado;
        };
        linhas.clear();
        relogio.start();
        const qint64 inicio = ProcessadorDaLinha();
        const TResumoLote resumo = lote.ProcessaPastaXML();
        gasto += relogio.nsecsElapsed();
        if (medida != nullptr) {
            AnotaLinhas(linhas, *medida);
        }
        // The next file's read on the read-ahead thread is the walk's own work done off its thread.
        processador += ProcessadorDaLinha() - inicio + lote.LeituraAntecipada().Processador();
        ++caminhadas;
        if (!resumo.Executou || resumo.Movidos == 0) {
            Falha(QStringLiteral("a caminhada %1 não moveu nenhum arquivo").arg(caminhadas));
        }
        if (reproducao != nullptr) {
            medida->Reproducao += reproducao->Reproduz(comandos);
            comandos.clear();
        }
    }
    conexao.ObserveStatements(nullptr);
    for (const QMetaObject::Connection& ligacao : ligacoes) {
        QObject::disconnect(ligacao);
    }
    if (medida != nullptr) {
        const TSQLStatementCounts depois = conexao.StatementCounts();
        medida->Segundos += static_cast<double>(gasto) / 1e9;
        medida->Processador += static_cast<double>(processador) / 1e9;
        medida->Comandos.Executed += depois.Executed - antes.Executed;
        medida->Comandos.Prepared += depois.Prepared - antes.Prepared;
        medida->Comandos.RowsRead += depois.RowsRead - antes.RowsRead;
        medida->FalhasReproducao = reproducao != nullptr ? reproducao->Falhas() : 0;
        if (reproducao != nullptr) {
            medida->Passos = reproducao->Passos();
            medida->PaginasLidas = reproducao->PaginasLidas();
        }
    }
}

void ImprimeMaiores(const QHash<QByteArray, long long>& porTexto, int mostrar, double notas, const char* titulo) {
    if (mostrar <= 0) {
        return;
    }
    std::vector<std::pair<long long, QByteArray>> textos;
    for (auto it = porTexto.cbegin(); it != porTexto.cend(); ++it) {
        textos.emplace_back(it.value(), it.key());
    }
    std::sort(textos.begin(), textos.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf("== %s\n", titulo);
    for (size_t i = 0; i < textos.size() && i < static_cast<size_t>(mostrar); ++i) {
        std::printf("%9.2f  %s\n", static_cast<double>(textos[i].first) / notas,
                    textos[i].second.left(150).simplified().constData());
    }
}

void Imprime(const TMedida& m, int total) {
    double somaDialogo = 0;
    for (double d : m.Dialogo) {
        somaDialogo += d;
    }
    const double n = static_cast<double>(total);
    std::printf("tempo total         %.3f s\n", m.Segundos);
    std::printf("notas por segundo   %.1f\n", n / m.Segundos);
    std::printf("processador         %.3f s (%.0f%% do tempo total)\n", m.Processador,
                100.0 * m.Processador / m.Segundos);
    // A server's statements are not replayed through the SQLite API.
    if (m.Reproducao > 0) {
        std::printf("reprodução SQLite   %.1f notas por segundo (%.3f s, %lld comandos falharam)\n",
                    n / m.Reproducao, m.Reproducao, m.FalhasReproducao);
        std::printf("importação/reprodução  %.3f\n", m.Reproducao / m.Segundos);
        std::printf("páginas lidas do arquivo por nota na reprodução  %.1f\n",
                    static_cast<double>(m.PaginasLidas) / n);
    }
    std::printf("por arquivo         mediana %.0f us, p95 %.0f us, média %.0f us\n",
                Percentil(m.PorArquivo, 0.5), Percentil(m.PorArquivo, 0.95), m.Segundos * 1e6 / n);
    std::printf("  diálogo           média %.0f us (%.0f%%)\n", somaDialogo / n,
                100.0 * somaDialogo / 1e6 / m.Segundos);
    // Their wall time swings with the load on the machine; their processor time hardly does.
    std::printf("  leitura, checagens, log e movimento  média %.0f us (processador %.0f us)\n",
                (m.Segundos * 1e6 - somaDialogo) / n, (m.Processador - m.DialogoProcessador) * 1e6 / n);
    std::printf("comandos por nota   %.1f executados, %.1f compilados, %.1f linhas lidas\n",
                static_cast<double>(m.Comandos.Executed) / n, static_cast<double>(m.Comandos.Prepared) / n,
                static_cast<double>(m.Comandos.RowsRead) / n);
    std::printf("com advertência     %lld\n", static_cast<long long>(m.Advertencias.size()));
    for (const QString& linha : m.Advertencias.mid(0, 2)) {
        std::printf("advertência: %s\n", qPrintable(linha));
    }
    for (const QString& linha : m.NaoImportados.mid(0, 5)) {
        std::printf("não importado: %s\n", qPrintable(linha));
    }
    // COMANDOS=n: the n statement texts run most often, per invoice; PASSOS=n: the n that cost the
    // engine most steps per invoice (a step count that grows with the database is a missing index).
    ImprimeMaiores(m.PorTexto, qEnvironmentVariableIntValue("COMANDOS"), n, "execuções por nota");
    ImprimeMaiores(m.Passos, qEnvironmentVariableIntValue("PASSOS"), n, "passos do SQLite por nota");
}

// The program on the bench's own database: the demo user logged in, the batch options saved, the
// models read and the batch window open; the invoices are written into its input folder, the
// i-th of each model numbered 900000001 + i.
class TBancada {
public:
    explicit TBancada(const QStringList& Caminhos) {
        QDir().mkpath(servidor_);
        QDir().mkpath(entrada_);
        // Nobody is at the screen of an automatic run: what a box would say goes to the run's file.
        Dialogs().SetMode(TDialogMode::Headless);
        Dialogs().SetHeadlessLogFile(QDir(servidor_).filePath(QStringLiteral("logeis.txt")));
        try {
            if (IsFirebirdAddress(banco_)) {
                CreateFirebirdDatabase(banco_, qEnvironmentVariable("QUELTA_SENHA_FIREBIRD_PADRAO"),
                                       DatabaseSourceFolder(), true);
            } else {
                CreateDatabase(banco_, DatabaseSourceFolder(), true);
            }
            IniciaPrograma(servidor_, banco_, menu_);
            GravaOpcoes(entrada_);
        } catch (const std::exception& erro) {
            Falha(QString::fromUtf8(erro.what()));
        }
        for (const QString& caminho : Caminhos) {
            QFile arquivo(caminho);
            if (!arquivo.open(QIODevice::ReadOnly)) {
                Falha(QStringLiteral("não abriu %1").arg(caminho));
            }
            TModeloNota modelo(QString::fromUtf8(arquivo.readAll()));
            if (!modelo.Valido()) {
                Falha(QStringLiteral("%1 não tem a chave de acesso").arg(caminho));
            }
            modelos_.emplace_back(QFileInfo(caminho).completeBaseName(), std::move(modelo));
        }
        tela_ = std::make_unique<TfrmAtualizaDados>(QStringList());
        tela_->FormCreate();
        tela_->show();
        PintaSoQuandoRetratada(*tela_, true);
    }
    ~TBancada() {
        tela_.reset();
        menu_.reset();
    }
    TBancada(const TBancada&) = delete;
    TBancada& operator=(const TBancada&) = delete;

    int PorLote() const { return static_cast<int>(modelos_.size()); }

    // Fills the fresh database, untimed, to Base invoices of each model, a thousand at a time.
    void Enche(long long Base) {
        for (long long feitas = 0; feitas < Base; feitas += 1000) {
            Grava(feitas, static_cast<int>(std::min<long long>(1000, Base - feitas)));
            Caminha(nullptr, nullptr);
        }
    }

    // Writes the invoices [Primeira, Primeira + Quantidade) of each model into the input folder.
    void Grava(long long Primeira, int Quantidade) {
        GravaNotas(entrada_, modelos_, 900000001LL + Primeira, Quantidade);
        gravadas_ += Quantidade;
    }

    void Caminha(TMedida* medida, TReproducaoSQL* reproducao) {
        ::Caminha(*tela_, entrada_, medida, reproducao);
    }

    // A replay on a copy of the database as it stands, in the bench's folder; none on a server.
    std::unique_ptr<TReproducaoSQL> Reproducao() const {
        if (IsFirebirdAddress(banco_)) {
            return nullptr;
        }
        return std::make_unique<TReproducaoSQL>(banco_, CaminhoReproducao());
    }

    void RemoveReproducao() const {
        for (const char* sufixo : {"", "-wal", "-shm"}) {
            QFile::remove(CaminhoReproducao() + QLatin1String(sufixo));
        }
    }

    // The check at the end of the run: 0 when every invoice written was imported, moved and marked.
    int Confere() const {
        const int importados = ContaArquivos(Lote::CaminhoPasta(entrada_, Lote::kImportados));
        auto marcadas = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where STATUS = 'L'"));
        marcadas->Next();
        const long long noBanco = marcadas->Value(0).toLongLong();
        const long long esperadas = gravadas_ * PorLote();
        std::printf("importados          %d em XMLsImportados, %lld notas marcadas no banco (de %lld)\n",
                    importados, noBanco, esperadas);
        return importados == esperadas && noBanco == esperadas ? 0 : 2;
    }

private:
    QString CaminhoReproducao() const { return QDir(servidor_).filePath(QStringLiteral("reproducao.db")); }

    TLiberaModulos liberaModulos_;
    std::unique_ptr<TfrmMenu> menu_;
    QTemporaryDir trabalho_;
    const QString servidor_ = QDir(trabalho_.path()).filePath(QStringLiteral("servidor"));
    const QString entrada_ = QDir(trabalho_.path()).filePath(QStringLiteral("entrada"));
    // On the private Firebird server the run was started under (QUELTA_FB_PORTA), else a file.
    const QString banco_ = qEnvironmentVariableIsEmpty("QUELTA_FB_PORTA")
                               ? QDir(servidor_).filePath(QStringLiteral("quelta.db"))
                               : QStringLiteral("127.0.0.1/%1:%2/dados/bench-%3.fdb")
                                     .arg(qEnvironmentVariable("QUELTA_FB_PORTA"),
                                          qEnvironmentVariable("QUELTA_FB_PASTA"))
                                     .arg(QCoreApplication::applicationPid());
    std::vector<std::pair<QString, TModeloNota>> modelos_;
    std::unique_ptr<TfrmAtualizaDados> tela_;
    long long gravadas_ = 0;
};

void ImprimeCabecalho(long long Base, int Total, int PorLote) {
    std::printf("== %lld notas no banco antes\n", Base * PorLote);
    std::printf("arquivos            %d (%d modelo(s)), caminhadas de até %d\n", Total, PorLote,
                Lote::kMaximoArquivos);
}

// The count given timed on the database filled to Base.
int MedeNumaBase(TBancada& bancada, long long Base, int Quantidade) {
    bancada.Enche(Base);
    bancada.Grava(Base, Quantidade);
    TMedida medida;
    bancada.Caminha(&medida, bancada.Reproducao().get());
    bancada.RemoveReproducao();
    const int total = Quantidade * bancada.PorLote();
    ImprimeCabecalho(Base, total, bancada.PorLote());
    Imprime(medida, total);
    return bancada.Confere();
}

// Pins the calling thread to the first core it may run on (the sides of a growth measurement take
// their turns on one core); that core.
int FixaNoPrimeiroNucleo() {
    cpu_set_t permitidos;
    CPU_ZERO(&permitidos);
    if (sched_getaffinity(0, sizeof permitidos, &permitidos) != 0) {
        return sched_getcpu();
    }
    for (int nucleo = 0; nucleo < CPU_SETSIZE; ++nucleo) {
        if (CPU_ISSET(nucleo, &permitidos)) {
            cpu_set_t so;
            CPU_ZERO(&so);
            CPU_SET(nucleo, &so);
            sched_setaffinity(0, sizeof so, &so);
            return nucleo;
        }
    }
    return sched_getcpu();
}

// One timed walk of a side: Notas invoices of each model numbered from Primeira written and walked,
// and the answer to the driver with what the walk added to medida.
void Vez(TBancada& bancada, long long Primeira, int Notas, TMedida& medida, TReproducaoSQL& reproducao) {
    bancada.Grava(Primeira, Notas);
    const double parede = medida.Segundos;
    const double processador = medida.Processador;
    bancada.Caminha(&medida, &reproducao);
    std::printf("%s %d %.0f %.0f\n", Crescimento::kRodada, Notas * bancada.PorLote(),
                (medida.Segundos - parede) * 1e9, (medida.Processador - processador) * 1e9);
    std::fflush(stdout);
}

// A side of the growth measurement (CrescimentoBanco): its database filled to Base, then, at each
// request of its driver, one round of the invoices numbered after Maior written and walked. The
// warm-up walk comes right before the rounds: a side that waited while another filled its database
// would otherwise pay its return to the core in its first round. Its invoices come after the timed
// ones, and the replay's copy is taken after it.
int Lado(TBancada& bancada, long long Base, long long Maior, int Quantidade) {
    bancada.Enche(Base);
    const int porRodada = std::max(1, Lote::kMaximoArquivos / bancada.PorLote());
    const int rodadas = (Quantidade + porRodada - 1) / porRodada;
    const int nucleo = FixaNoPrimeiroNucleo();
    TMedida medida;
    long long proxima = Maior;
    {
        std::unique_ptr<TReproducaoSQL> reproducao;
        std::printf("%s %d %d\n", Crescimento::kPronto, rodadas, nucleo);
        std::fflush(stdout);
        char linha[64];
        while (std::fgets(linha, sizeof linha, stdin) != nullptr) {
            const QByteArray pedido = QByteArray(linha).trimmed();
            if (pedido == Crescimento::kPedeAquecimento && !reproducao) {
                bancada.Grava(Maior + Quantidade, porRodada);
                bancada.Caminha(nullptr, nullptr);
                reproducao = bancada.Reproducao();
                std::printf("%s\n", Crescimento::kAquecido);
                std::fflush(stdout);
            } else if (pedido == Crescimento::kPedeRodada) {
                if (!reproducao) {
                    reproducao = bancada.Reproducao();
                }
                const int notas = static_cast<int>(std::min<long long>(porRodada, Maior + Quantidade - proxima));
                Vez(bancada, proxima, notas, medida, *reproducao);
                proxima += notas;
            } else {
                break;
            }
        }
    }
    bancada.RemoveReproducao();
    const int total = static_cast<int>(proxima - Maior) * bancada.PorLote();
    ImprimeCabecalho(Base, total, bancada.PorLote());
    if (total > 0) {
        Imprime(medida, total);
    }
    return bancada.Confere();
}

// "--bases N,M,..." or "--lado N,M": numbers separated by commas, in increasing order.
std::vector<long long> Numeros(const QString& texto) {
    std::vector<long long> numeros;
    for (const QString& numero : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        numeros.push_back(numero.toLongLong());
    }
    if (numeros.empty() || !std::is_sorted(numeros.begin(), numeros.end()) || numeros.front() < 0) {
        Falha(QStringLiteral("--bases pede números crescentes separados por vírgula"));
    }
    return numeros;
}

}  // namespace

int main(int argc, char* argv[]) {
    ::umask(077);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EscolheDespachoEventos(true);
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString opcao = args.value(0);
    std::vector<long long> bases{0};
    if (opcao == QLatin1String("--bases") || opcao == QLatin1String("--lado")) {
        bases = Numeros(args.value(1));
        args = args.mid(2);
    }
    const bool lado = opcao == QLatin1String("--lado");
    if (lado && bases.size() != 2) {
        Falha(QStringLiteral("--lado pede a base e o maior tamanho medido"));
    }
    const int quantidade = args.value(0, QStringLiteral("1000")).toInt();
    const QStringList modelos = args.mid(1);
    // The warm-up walk of a growth measurement takes the numbers after the timed invoices.
    if (quantidade < 1 || quantidade > 99999 || bases.back() + quantidade + Lote::kMaximoArquivos > 999999) {
        Falha(QStringLiteral("uso: bench_importacao [--bases N,M,...] [quantidade 1..99999] [modelo.xml ...]"));
    }
    if (!lado && bases.size() > 1) {
        try {
            return MedeCrescimento(bases, quantidade, modelos);
        } catch (const std::exception& erro) {
            Falha(QString::fromUtf8(erro.what()));
        }
    }

    TBancada bancada(
        modelos.isEmpty()
            ? QStringList{QStringLiteral(QUELTA_SAMPLES_DIR "/nfe400-meridiano-regime-normal-10-itens.xml")}
            : modelos);
    return lado ? Lado(bancada, bases.front(), bases.back(), quantidade)
                : MedeNumaBase(bancada, bases.front(), quantidade);
}
