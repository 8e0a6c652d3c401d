#pragma once
// The demo database with the connection, general, general-functions and parts modules as the
// start-up builds them (company 1, branch 1, user 7), scripted dialogs, and the driving of a
// modal window from inside its own event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

class ItensNoBanco : public ConexaoDeTeste {
protected:
    ItensNoBanco() : ConexaoDeTeste(true) {}

    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->VersaoBD = QStringLiteral("5.17");
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
    }
    void TearDown() override {
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Grants the session user the numbered functions (before the first permission check).
    void Concede(std::initializer_list<int> lista) {
        for (int funcao : lista) {
            Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, %1)")
                        .arg(funcao));
        }
    }
    QStringList Mensagens() const {
        QStringList textos;
        for (const TShownDialog& dialogo : dialogos.Shown()) {
            textos.append(dialogo.Message.Text);
        }
        return textos;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
};

// Runs acao on the first visible top-level window of type T once the event loop that shows it
// runs; whatever modal window is still open afterwards is closed, so no test ever waits on one.
template <class T>
void QuandoAbrir(std::function<void(T&)> acao, int tentativas = 200) {
    QTimer::singleShot(5, qApp, [acao, tentativas] {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (auto* alvo = qobject_cast<T*>(janela); alvo && alvo->isVisible()) {
                acao(*alvo);
                if (alvo->isVisible()) {
                    alvo->done(QDialog::Rejected);
                }
                return;
            }
        }
        if (tentativas > 0) {
            QuandoAbrir<T>(acao, tentativas - 1);
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "an unexpected modal window was left open";
            modal->close();
        }
    });
}

// A picture of the window as drawn offscreen: true when something other than one flat colour.
inline bool TemDesenho(QWidget& janela) {
    const QImage imagem = janela.grab().toImage();
    if (imagem.isNull() || imagem.width() < 50 || imagem.height() < 50) {
        return false;
    }
    const QRgb primeira = imagem.pixel(0, 0);
    for (int y = 0; y < imagem.height(); y += 3) {
        for (int x = 0; x < imagem.width(); x += 3) {
            if (imagem.pixel(x, y) != primeira) {
                return true;
            }
        }
    }
    return false;
}
