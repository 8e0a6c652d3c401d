// bench_importacao [--bases N,M,...] [count] [model.xml ...]
// The import of a folder of distinct invoices, end to end, on a fresh embedded demo database: the
// demo user logged in with the program's modules, the batch window with the options the run command
// saves (transaction P21, department 10), and its walk over the folder, 50 files a walk as the
// program takes them, until the folder is empty. Every invoice goes through the real reader,
// checks, import dialog, item engine, log line and move. It prints invoices per second, the time of
// each file (median and p95), the statements run and compiled per invoice and where the time went.
// Beside it, walk by walk, the statements the walk ran are replayed through the plain SQLite API
// on a copy of the database (ReproducaoSQL): their ratio is the import's share of its own work.
// With --bases the database is first filled, untimed, to each number of invoices given (from the
// same models, a thousand files at a time) and count invoices are timed at each: the growth of an
// invoice's cost with the database. Not a test: run it by hand (bench/importacao.sh), pinned to
// one core.

#include <sys/stat.h>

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
#include <memory>
#include <utility>
#include <vector>

#include "app/uModulosPrograma.h"
#include "app/ufrmMenu.h"
#include "batch/uLogExecucao.h"
#include "batch/uProcessaLote.h"
#include "batch/ufrmAtualizaDados.h"
#include "bench/NotaDistinta.h"
#include "bench/ReproducaoSQL.h"
#include "controls/EditSelRegistro.h"
#include "core/QORUtils.h"
#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "db/DatabaseBuilder.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/ufrmLogin.h"
#include "modules/parts/udmGeralBD.h"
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

// The start-up of the program (app/main.cpp) on the bench's database: the connection, the modules
// of the main window, the demo user's login from the switches, then the modules of the main block.
void IniciaPrograma(const QString& servidor, const QString& banco, std::unique_ptr<TfrmMenu>& menu) {
    DefineDiretorioChave(servidor);
    {
        TSQLConnection conexao;
        conexao.DriverName = QStringLiteral("ORACLE");
        conexao.Params = EmbeddedConnectionParams(banco);
        conexao.Open();
        TParams senha;
        senha.CreateParam(ftString, QStringLiteral("SENHA")).SetAsString(Cript(QString::fromLatin1(kSenha)));
        conexao.Execute(QStringLiteral("update GER_USUARIO set SENHA = :SENHA where LOGIN = 'DEMO'"), &senha);
    }
    dmConexao = new TdmConexao(qApp);
    Aplicacao = new TAplicacao(qApp);
    Aplicacao->PastaExecutavel = servidor;
    Aplicacao->LocalServidor = servidor;
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
    Aplicacao->DataBase = banco;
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
    double Reproducao = 0;
    std::vector<double> PorArquivo;
    std::vector<double> Dialogo;
    TSQLStatementCounts Comandos;
    long long FalhasReproducao = 0;
    QHash<QByteArray, long long> PorTexto;  // statements run, by compiled text
    QHash<QByteArray, long long> Passos;    // the replay's engine steps, by compiled text
    QStringList NaoImportados;
    QStringList Advertencias;
};

// The batch window's walks over the folder until it is empty. When medida is given, each file is
// timed and the statements of each walk are replayed on reproducao right after it.
void Caminha(TfrmAtualizaDados& janela, const QString& entrada, TMedida* medida, TReproducaoSQL* reproducao) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    QElapsedTimer relogio;
    qint64 marca = 0;
    qint64 gasto = 0;
    std::vector<QMetaObject::Connection> ligacoes;
    if (medida != nullptr) {
        medida->PorArquivo.reserve(static_cast<size_t>(ContaArquivos(entrada)));
        ligacoes.push_back(
            QObject::connect(janela.Log.get(), &TLogExecucao::LinhaIncluida, [&, medida](const QString& linha) {
                if (linha.contains(QLatin1String("Erro 2:"))) {
                    return;
                }
                const qint64 agora = relogio.nsecsElapsed();
                medida->PorArquivo.push_back(static_cast<double>(agora - marca) / 1000.0);
                marca = agora;
                if (!linha.contains(QLatin1String(" OK"))) {
                    medida->NaoImportados.append(linha);
                } else if (linha.contains(QStringLiteral("ADVERTÊNCIA"))) {
                    medida->Advertencias.append(linha);
                }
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
            TResultadoImportacao resultado = janela.ImportaNotaViaTela(fornecedor, caminho);
            if (medida != nullptr) {
                medida->Dialogo.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
            }
            return resultado;
        };
        relogio.start();
        marca = 0;
        const TResumoLote resumo = lote.ProcessaPastaXML();
        gasto += relogio.nsecsElapsed();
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
        medida->Segundos = static_cast<double>(gasto) / 1e9;
        medida->Comandos = {depois.Executed - antes.Executed, depois.Prepared - antes.Prepared,
                            depois.RowsRead - antes.RowsRead};
        medida->FalhasReproducao = reproducao != nullptr ? reproducao->Falhas() : 0;
        if (reproducao != nullptr) {
            medida->Passos = reproducao->Passos();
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
    std::printf("reprodução SQLite   %.1f notas por segundo (%.3f s, %lld comandos falharam)\n",
                n / m.Reproducao, m.Reproducao, m.FalhasReproducao);
    std::printf("importação/reprodução  %.3f\n", m.Reproducao / m.Segundos);
    std::printf("por arquivo         mediana %.0f us, p95 %.0f us, média %.0f us\n",
                Percentil(m.PorArquivo, 0.5), Percentil(m.PorArquivo, 0.95), m.Segundos * 1e6 / n);
    std::printf("  diálogo           média %.0f us (%.0f%%)\n", somaDialogo / n,
                100.0 * somaDialogo / 1e6 / m.Segundos);
    std::printf("  leitura, checagens, log e movimento  média %.0f us\n", (m.Segundos * 1e6 - somaDialogo) / n);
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

}  // namespace

int main(int argc, char* argv[]) {
    ::umask(077);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EscolheDespachoEventos(true);
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    std::vector<long long> bases;
    if (args.value(0) == QLatin1String("--bases")) {
        for (const QString& base : args.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bases.push_back(base.toLongLong());
        }
        args = args.mid(2);
        if (bases.empty() || !std::is_sorted(bases.begin(), bases.end())) {
            Falha(QStringLiteral("--bases pede números crescentes separados por vírgula"));
        }
    }
    const int quantidade = args.value(0, QStringLiteral("1000")).toInt();
    QStringList caminhos = args.mid(1);
    if (caminhos.isEmpty()) {
        caminhos.append(QStringLiteral(QUELTA_SAMPLES_DIR "/nfe400-meridiano-regime-normal-10-itens.xml"));
    }
    if (quantidade < 1 || quantidade > 99999 || (!bases.empty() && bases.back() + quantidade > 999999)) {
        Falha(QStringLiteral("uso: bench_importacao [--bases N,M,...] [quantidade 1..99999] [modelo.xml ...]"));
    }
    if (bases.empty()) {
        bases.push_back(0);
    }

    TLiberaModulos liberaModulos;
    std::unique_ptr<TfrmMenu> menu;
    QTemporaryDir trabalho;
    const QString servidor = QDir(trabalho.path()).filePath(QStringLiteral("servidor"));
    const QString entrada = QDir(trabalho.path()).filePath(QStringLiteral("entrada"));
    const QString banco = QDir(servidor).filePath(QStringLiteral("quelta.db"));
    QDir().mkpath(servidor);
    QDir().mkpath(entrada);
    // Nobody is at the screen of an automatic run: what a box would say goes to the run's file.
    Dialogs().SetMode(TDialogMode::Headless);
    Dialogs().SetHeadlessLogFile(QDir(servidor).filePath(QStringLiteral("logeis.txt")));

    try {
        CreateDatabase(banco, DatabaseSourceFolder(), true);
        IniciaPrograma(servidor, banco, menu);
        GravaOpcoes(entrada);
    } catch (const std::exception& erro) {
        Falha(QString::fromUtf8(erro.what()));
    }

    std::vector<std::pair<QString, TModeloNota>> modelos;
    for (const QString& caminho : caminhos) {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            Falha(QStringLiteral("não abriu %1").arg(caminho));
        }
        TModeloNota modelo(QString::fromUtf8(arquivo.readAll()));
        if (!modelo.Valido()) {
            Falha(QStringLiteral("%1 não tem a chave de acesso").arg(caminho));
        }
        modelos.emplace_back(QFileInfo(caminho).completeBaseName(), std::move(modelo));
    }
    const int porLote = static_cast<int>(modelos.size());
    const int total = quantidade * porLote;

    auto tela = std::make_unique<TfrmAtualizaDados>(QStringList());
    TfrmAtualizaDados& janela = *tela;
    janela.FormCreate();
    janela.show();
    PintaSoQuandoRetratada(janela, true);

    long long numero = 900000001LL;
    int importados = 0;
    std::vector<double> porNota;
    for (const long long base : bases) {
        // The database filled to the base, untimed, a thousand invoices of each model at a time.
        while ((numero - 900000001LL) < base) {
            const int lote = static_cast<int>(std::min<long long>(1000, base - (numero - 900000001LL)));
            GravaNotas(entrada, modelos, numero, lote);
            numero += lote;
            Caminha(janela, entrada, nullptr, nullptr);
        }
        GravaNotas(entrada, modelos, numero, quantidade);
        numero += quantidade;
        TMedida medida;
        {
            TReproducaoSQL reproducao(banco, QDir(servidor).filePath(QStringLiteral("reproducao.db")));
            Caminha(janela, entrada, &medida, &reproducao);
        }
        QFile::remove(QDir(servidor).filePath(QStringLiteral("reproducao.db")));
        QFile::remove(QDir(servidor).filePath(QStringLiteral("reproducao.db-wal")));
        QFile::remove(QDir(servidor).filePath(QStringLiteral("reproducao.db-shm")));

        importados = ContaArquivos(Lote::CaminhoPasta(entrada, Lote::kImportados));
        std::printf("== %lld notas no banco antes\n", base * porLote);
        std::printf("arquivos            %d (%d modelo(s)), caminhadas de até %d\n", total, porLote,
                    Lote::kMaximoArquivos);
        Imprime(medida, total);
        porNota.push_back(medida.Segundos / total);
    }
    if (porNota.size() > 1) {
        std::printf("== custo por nota com %lld notas no banco / com %lld: %.3f\n",
                    bases.back() * porLote, bases.front() * porLote, porNota.back() / porNota.front());
    }

    TSQLConnection& conexao = *dmConexao->SQLConnection;
    auto marcadas =
        conexao.OpenCursor(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where STATUS = 'L'"));
    marcadas->Next();
    const long long noBanco = marcadas->Value(0).toLongLong();
    const long long esperadas = (numero - 900000001LL) * porLote;
    std::printf("importados          %d em XMLsImportados, %lld notas marcadas no banco (de %lld)\n", importados,
                noBanco, esperadas);
    tela.reset();
    menu.reset();
    return importados == esperadas && noBanco == esperadas ? 0 : 2;
}
