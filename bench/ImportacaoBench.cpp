// bench_importacao [count] [model.xml ...]
// The import of a folder of distinct invoices, end to end, on a fresh embedded demo database: the
// demo user logged in with the program's modules, the batch window with the options the run command
// saves (transaction P21, department 10), and its walk over the folder, 50 files a walk as the
// program takes them, until the folder is empty. Every invoice goes through the real reader,
// checks, import dialog, item engine, log line and move. It prints invoices per second, the time of
// each file (median and p95), the statements run and compiled per invoice and where the time went.
// Not a test: run it by hand (bench/importacao.sh), pinned to one core.

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/uModulosPrograma.h"
#include "app/ufrmMenu.h"
#include "batch/uLogExecucao.h"
#include "batch/uProcessaLote.h"
#include "batch/ufrmAtualizaDados.h"
#include "bench/NotaDistinta.h"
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

}  // namespace

int main(int argc, char* argv[]) {
    ::umask(077);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EscolheDespachoEventos(true);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int quantidade = args.value(0, QStringLiteral("1000")).toInt();
    QStringList modelos = args.mid(1);
    if (modelos.isEmpty()) {
        modelos.append(QStringLiteral(QUELTA_SAMPLES_DIR "/nfe400-meridiano-regime-normal-10-itens.xml"));
    }
    if (quantidade < 1 || quantidade > 99999) {
        Falha(QStringLiteral("uso: bench_importacao [quantidade 1..99999] [modelo.xml ...]"));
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

    // The files, each model numbered from its own range.
    long long primeiro = 900000001LL;
    for (const QString& caminho : modelos) {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            Falha(QStringLiteral("não abriu %1").arg(caminho));
        }
        const TModeloNota modelo(QString::fromUtf8(arquivo.readAll()));
        if (!modelo.Valido()) {
            Falha(QStringLiteral("%1 não tem a chave de acesso").arg(caminho));
        }
        const QString base = QFileInfo(caminho).completeBaseName();
        for (long long numero = primeiro; numero < primeiro + quantidade; ++numero) {
            QFile nota(QDir(entrada).filePath(
                QStringLiteral("%1-%2.xml").arg(base).arg(numero, 9, 10, QLatin1Char('0'))));
            if (!nota.open(QIODevice::WriteOnly) || nota.write(modelo.Nota(numero).toUtf8()) < 0) {
                Falha(QStringLiteral("não gravou %1").arg(nota.fileName()));
            }
        }
        primeiro += 1000000;
    }
    const int total = quantidade * static_cast<int>(modelos.size());

    auto tela = std::make_unique<TfrmAtualizaDados>(QStringList());
    TfrmAtualizaDados& janela = *tela;
    janela.FormCreate();
    janela.show();
    PintaSoQuandoRetratada(janela, true);

    // Each file's time runs from the previous file's log line to its own: one read, check, import,
    // log line and move in each (the last file's move falls in the walk's end).
    std::vector<double> porArquivo;
    std::vector<double> dialogo;
    porArquivo.reserve(static_cast<size_t>(total));
    QElapsedTimer relogio;
    qint64 marca = 0;
    QObject::connect(janela.Log.get(), &TLogExecucao::LinhaIncluida, [&](const QString& linha) {
        if (linha.contains(QLatin1String("Erro 2:"))) {
            return;
        }
        const qint64 agora = relogio.nsecsElapsed();
        porArquivo.push_back(static_cast<double>(agora - marca) / 1000.0);
        marca = agora;
    });
    QStringList naoImportados;
    QStringList advertencias;
    QObject::connect(janela.Log.get(), &TLogExecucao::LinhaIncluida, [&](const QString& linha) {
        if (!linha.contains(QLatin1String(" OK"))) {
            naoImportados.append(linha);
        } else if (linha.contains(QStringLiteral("ADVERTÊNCIA"))) {
            advertencias.append(linha);
        }
    });

    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const TSQLStatementCounts antes = conexao.StatementCounts();
    int caminhadas = 0;
    relogio.start();
    while (ContaArquivos(entrada) > 0) {
        TProcessaLote lote(*janela.Log);
        lote.Pasta = janela.edtDirEntradaXML->text();
        lote.Transacao = janela.edtTransacao->text();
        lote.Departamento = janela.edtDepartamento->Text();
        lote.ImportaNotaViaTela = [&](const QString& fornecedor, const QString& caminho) {
            QElapsedTimer t;
            t.start();
            TResultadoImportacao resultado = janela.ImportaNotaViaTela(fornecedor, caminho);
            dialogo.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
            return resultado;
        };
        marca = relogio.nsecsElapsed();
        const TResumoLote resumo = lote.ProcessaPastaXML();
        ++caminhadas;
        if (!resumo.Executou || resumo.Movidos == 0) {
            Falha(QStringLiteral("a caminhada %1 não moveu nenhum arquivo").arg(caminhadas));
        }
    }
    const double segundos = static_cast<double>(relogio.nsecsElapsed()) / 1e9;
    const TSQLStatementCounts depois = conexao.StatementCounts();

    const int importados = ContaArquivos(Lote::CaminhoPasta(entrada, Lote::kImportados));
    auto marcadas =
        conexao.OpenCursor(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where STATUS = 'L'"));
    marcadas->Next();
    const int noBanco = marcadas->Value(0).toInt();

    double somaDialogo = 0;
    for (double d : dialogo) {
        somaDialogo += d;
    }
    const double n = static_cast<double>(total);
    std::printf("arquivos            %d (%lld modelo(s)), %d caminhadas de até %d\n", total,
                static_cast<long long>(modelos.size()), caminhadas, Lote::kMaximoArquivos);
    std::printf("importados          %d em XMLsImportados, %d notas marcadas no banco\n", importados,
                noBanco);
    std::printf("tempo total         %.3f s\n", segundos);
    std::printf("notas por segundo   %.1f\n", n / segundos);
    std::printf("por arquivo         mediana %.0f us, p95 %.0f us, média %.0f us\n",
                Percentil(porArquivo, 0.5), Percentil(porArquivo, 0.95), segundos * 1e6 / n);
    std::printf("  diálogo           média %.0f us (%.0f%%)\n", somaDialogo / n,
                100.0 * somaDialogo / 1e6 / segundos);
    std::printf("  leitura, checagens, log e movimento  média %.0f us\n", (segundos * 1e6 - somaDialogo) / n);
    std::printf("comandos por nota   %.1f executados, %.1f compilados\n",
                static_cast<double>(depois.Executed - antes.Executed) / n,
                static_cast<double>(depois.Prepared - antes.Prepared) / n);
    std::printf("com advertência     %lld\n", static_cast<long long>(advertencias.size()));
    for (const QString& linha : advertencias.mid(0, 2)) {
        std::printf("advertência: %s\n", qPrintable(linha));
    }
    for (const QString& linha : naoImportados.mid(0, 5)) {
        std::printf("não importado: %s\n", qPrintable(linha));
    }
    tela.reset();
    menu.reset();
    return importados == total && noBanco == total ? 0 : 2;
}
