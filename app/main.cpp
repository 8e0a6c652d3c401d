// The program's entry: the application object, the main window with the connection and the
// shared modules, the data modules of the main block, then the first show and the message loop.

#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QTextStream>
#include <memory>

#include "app/uParametrosLinha.h"
#include "app/ufrmMenu.h"
#include "core/QORUtilsMensagens.h"
#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/general/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmSenhaFrm.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/udmGeralBD.h"
#include "modules/parts/udmPeca.h"
#include "modules/reports/UdmRelatoriosQuelta.h"

namespace {

// Until the batch import window exists, an automatic start ends after the login and says so.
void EncerraAposLogin(TfrmMenu& menu) {
    QTextStream saida(stdout);
    saida << "Login efetuado: usuário " << Aplicacao->LoginUsuario << ", " << menu.pnlStatus[3]->text()
          << ", data " << menu.pnlStatus[0]->text() << ".\n"
          << "A janela de importação em lote ainda não existe: o programa termina após o login.\n";
    const QString captura = qEnvironmentVariable("QUELTA_CAPTURA_TELA");
    if (!captura.isEmpty() && menu.grab().save(captura, "PNG")) {
        saida << "Tela principal gravada em " << captura << "\n";
    }
}

// The modules hang on the application object, which would free them in creation order: free them
// in reverse, so that none outlives the connection and the context it uses.
struct TLiberaModulos {
    ~TLiberaModulos() {
        delete dmPeca;
        delete dmFaturamento2;
        delete dmFaturamento;
        delete dmCAC;
        delete dmNotasEntrada;
        delete dmSenhaFrm;
        delete dmRelatoriosQuelta;
        delete dmGeralBD;
        delete dmFuncoesGerais;
        delete dmGeral;
        delete Aplicacao;
        delete dmConexao;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    // The logs, the settings and whatever else the program writes may hold the dealer's data or
    // secrets: only the owner reads them.
    ::umask(077);
    QApplication app(argc, argv);
    // Whether anybody can answer a box is settled before any box can appear.
    Dialogs().SetMode(ModoExecucao(QCoreApplication::arguments().mid(1)));
    QApplication::setApplicationName(QStringLiteral("Atualiza os dados do XML de Entrada na Nota fiscal"));
    TLiberaModulos liberaModulos;

    auto menu = std::make_unique<TfrmMenu>();
    if (!menu->FormCreate()) {
        return 1;
    }
    dmSenhaFrm = new TdmSenhaFrm(&app);
    dmNotasEntrada = new TdmNotasEntrada(&app);
    dmCAC = new TdmCAC(&app);
    // The invoicing pair the customer forms and the import's access-key check use.
    dmFaturamento = new TdmFaturamento(&app);
    dmFaturamento2 = new TdmFaturamento2(&app);
    dmPeca = new TdmPeca(&app);

    menu->resize(1024, 700);
    menu->show();
    bool logado = false;
    try {
        if (!menu->FormShow()) {
            menu->close();
            return 1;
        }
        logado = true;
    } catch (const std::exception& erro) {
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
    }
    if (Aplicacao->ELoginAutomatico) {
        // Nobody is at the screen of an automatic start: a first show that failed ends it as failed.
        if (!logado) {
            menu->close();
            return 1;
        }
        EncerraAposLogin(*menu);
        menu->close();
        return 0;
    }
    const int resultado = app.exec();
    menu.reset();
    return resultado;
}
