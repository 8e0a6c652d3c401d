/*
 * Gives the NF-e tests a database connection, a TdmGeral and a filled Aplicacao whose service
 * addresses lead to a loopback authority. The authority and its certificates are built once for a
 * test suite and reset before each test, while the rest is set up anew each time. Derived fixtures
 * call this SetUp first, since they read the certificate fields and addresses it fills in.
 */
#pragma once
// The connection and general pairs on a fresh demo database, the branch's NF-e settings pointing at
// the stand-in authority with the test certificate, and a folder for the issued documents.

#include <QDir>
#include <QTemporaryDir>

#include "AutoridadeNfeLoopback.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

class ServicosNfeNoBanco : public ConexaoDeTeste {
protected:
    ServicosNfeNoBanco() : ConexaoDeTeste(true) {}
    static void SetUpTestSuite() { ambiente_ = new TAutoridadeDeTeste; }
    static void TearDownTestSuite() { delete ambiente_; }

    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The authority is shared by the suite's tests, so the requests it recorded and the
        // replies set by one test must not reach the next.
        ambiente_->Reinicia();
        geral = std::make_unique<TdmGeral>();
        Aplicacao->CNPJ = "41552908000276";
        Aplicacao->NfeAmbiente = 2;
        Aplicacao->NfeCodigoUf = 35;
        Aplicacao->VersaoNfeOrigem = "4.00";
        Aplicacao->PathCertificado = ambiente_->Certificados().ClienteP12;
        Aplicacao->PasswordCertificado = ambiente_->Certificados().SenhaP12;
        Aplicacao->NfeCertificado = ambiente_->Certificados().SerialCliente;
        Aplicacao->WsNfeEvento = Autoridade().Url("evento");
        Aplicacao->WsNfeConsultaProtocolo = Autoridade().Url("consulta");
        Aplicacao->WsNfeInutilizacao = Autoridade().Url("inutilizacao");
        Aplicacao->WsNfeDistribuicaoDFe = Autoridade().Url("distribuicao");
        Aplicacao->WsNfeDistribuicaoCTe = Autoridade().Url("distribuicao-cte");
        Aplicacao->PathNfeEmitida = emitidas.path() + "/emitidas";
    }
    void TearDown() override {
        // Built after the base class was set up, so it is released before the base class is torn
        // down.
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    TAutoridadeNfeLoopback& Autoridade() { return ambiente_->Autoridade(); }
    QString Emitida(const QString& nome) { return QDir(Aplicacao->PathNfeEmitida).filePath(nome); }

    static inline TAutoridadeDeTeste* ambiente_ = nullptr;
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    QTemporaryDir emitidas;
};
