#pragma once
// The connection, the general pairs and the invoicing pairs on a fresh embedded database, as the
// customer forms find them: company 1, branch 1, user 0 (every permission); dialogs scripted.

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <memory>

#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

class ClientesNoBanco : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->Usuario = 0;
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        faturamento = std::make_unique<TdmFaturamento>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
    }
    void TearDown() override {
        faturamento2.reset();
        faturamento.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmFaturamento> faturamento;
    std::unique_ptr<TdmFaturamento2> faturamento2;
};

// The window's picture holds something drawn: more than one colour.
inline bool RetratoNaoVazio(QWidget& janela) {
    const QImage imagem = janela.grab().toImage();
    if (imagem.isNull() || imagem.width() < 10 || imagem.height() < 10) {
        return false;
    }
    QSet<QRgb> cores;
    for (int y = 0; y < imagem.height() && cores.size() < 2; y += 3) {
        for (int x = 0; x < imagem.width() && cores.size() < 2; x += 3) {
            cores.insert(imagem.pixel(x, y));
        }
    }
    return cores.size() > 1;
}
