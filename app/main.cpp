// The program's entry: the application object, the main window with the connection and the
// shared modules, the data modules of the main block, then the first show and the message loop.

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "app/uModulosPrograma.h"
#include "app/uParametrosLinha.h"
#include "app/ufrmMenu.h"
#include "batch/uLogExecucao.h"
#include "batch/ufrmAtualizaDados.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/ui/ExecucaoSemPessoa.h"

namespace {

// The picture of the main window where QUELTA_CAPTURA_TELA says; a run nobody sees paints it only
// now.
void GravaTelaPrincipal(QWidget& menu, QTextStream& saida) {
    const QString captura = qEnvironmentVariable("QUELTA_CAPTURA_TELA");
    if (captura.isEmpty()) {
        return;
    }
    menu.setUpdatesEnabled(true);
    if (menu.grab().save(captura, "PNG")) {
        saida << "Tela principal gravada em " << captura << "\n";
    }
}

// A login from the switches is a person's shortcut: the program says where it stands, with its
// picture when asked, and stays in use with the batch window open.
void AvisaLogin(TfrmMenu& menu) {
    QTextStream saida(stdout);
    saida << "Login efetuado: usuário " << Aplicacao->LoginUsuario << ", " << menu.pnlStatus[3]->text()
          << ", data " << menu.pnlStatus[0]->text() << ".\n";
    GravaTelaPrincipal(menu, saida);
}

// The batch window, a child of the main window: created after the login, it restores its options
// and, with "/AUT=S", runs the whole batch inside its creation. An automatic run leaves its picture
// and its printed log where QUELTA_CAPTURA_TELA and QUELTA_LOG_PDF say.
QWidget* CriaTelaLote(TfrmMenu& menu, int& codigoAutomatico) {
    auto* tela = new TfrmAtualizaDados(menu.ParametrosLinha);
    tela->setAttribute(Qt::WA_DeleteOnClose);
    tela->AoTerminarAutomatico = [&codigoAutomatico, tela, &menu](int codigo) {
        codigoAutomatico = codigo;
        QTextStream saida(stdout);
        GravaTelaPrincipal(menu, saida);
        const QString pdf = qEnvironmentVariable("QUELTA_LOG_PDF");
        if (!pdf.isEmpty() && !tela->Log->Vazio()) {
            try {
                tela->GravaLogPDF(pdf);
                saida << "Log de execução impresso em " << pdf << "\n";
            } catch (const std::exception& erro) {
                saida << erro.what() << "\n";
            }
        }
    };
    QMdiSubWindow* moldura = menu.AdicionaJanela(*tela);
    moldura->setAttribute(Qt::WA_DeleteOnClose);
    moldura->showMaximized();
    tela->FormCreate();
    return tela;
}

// The start-up writes its failures to the program's message files; a start nobody watches also
// hands them to the error output, which is what a scheduler keeps.
class TEcoDaPartida {
public:
    explicit TEcoDaPartida(bool ativo) : ativo_(ativo) {
        for (const char* nome : {"logeis.txt", "logquelta.txt"}) {
            const QString caminho =
                QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(nome);
            arquivos_.push_back({caminho, QFileInfo(caminho).size()});
        }
    }
    // The failure's texts, as the start-up wrote them; the status to end with.
    int Falhou() const {
        if (ativo_) {
            for (const auto& [caminho, inicio] : arquivos_) {
                QFile arquivo(caminho);
                if (arquivo.open(QIODevice::ReadOnly) && arquivo.seek(arquivo.size() < inicio ? 0 : inicio)) {
                    const QByteArray texto = arquivo.readAll();
                    std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stderr);
                }
            }
            std::fflush(stderr);
        }
        return 1;
    }

private:
    bool ativo_;
    std::vector<std::pair<QString, qint64>> arquivos_;
};

}  // namespace

int main(int argc, char* argv[]) {
    // The logs, the settings and whatever else the program writes may hold the dealer's data or
    // secrets: only the owner reads them.
    ::umask(077);
    // Whether anybody can answer a box is settled before any box can appear, and before the
    // application object, whose event loop depends on it.
    QStringList parametros;
    for (int i = 1; i < argc; ++i) {
        parametros.append(QString::fromLocal8Bit(argv[i]));
    }
    const TDialogMode modo = ModoExecucao(parametros);
    EscolheDespachoEventos(modo == TDialogMode::Headless);
    QApplication app(argc, argv);
    Dialogs().SetMode(modo);
    PintaComUmaLinha(modo == TDialogMode::Headless);
    QApplication::setApplicationName(QStringLiteral("Atualiza os dados do XML de Entrada na Nota fiscal"));
    TLiberaModulos liberaModulos;

    auto menu = std::make_unique<TfrmMenu>();
    // Set by the batch window when an automatic run ends; -1 while none has.
    int codigoAutomatico = -1;
    menu->CriaTelaLote = [&codigoAutomatico](TfrmMenu& principal) {
        return CriaTelaLote(principal, codigoAutomatico);
    };
    const TEcoDaPartida eco(modo == TDialogMode::Headless);
    if (!menu->FormCreate()) {
        return eco.Falhou();
    }
    CriaModulosPrincipais(&app);
    // The parts library is on every invoice's road: a start without it is refused, as a missing
    // library of the main window's is.
    if (dmPecaServer == nullptr || !dmPecaServer->BibliotecaAtiva()) {
        return eco.Falhou();
    }

    menu->Maximiza();
    menu->show();
    PintaSoQuandoRetratada(*menu, modo == TDialogMode::Headless);
    bool logado = false;
    try {
        if (!menu->FormShow()) {
            menu->close();
            return eco.Falhou();
        }
        logado = true;
    } catch (const std::exception& erro) {
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
    }
    if (ParametroAutomatico(parametros) == QLatin1String("S")) {
        // An automatic run ended inside the first show: with its own status, or as failed when it
        // never got to run (a refused login, an error before the window).
        menu->close();
        if (!logado || codigoAutomatico < 0) {
            return eco.Falhou();
        }
        return codigoAutomatico;
    }
    if (!ParametroProcesso(parametros).isEmpty()) {
        // A scheduled process ran inside the first show and closed the window: the program ends.
        menu->close();
        return logado ? 0 : eco.Falhou();
    }
    if (logado && Aplicacao->ELoginAutomatico) {
        AvisaLogin(*menu);
    }
    const int resultado = app.exec();
    menu.reset();
    return resultado;
}
