#pragma once
// The client half of the invoicing pair as this program uses it: the datasets of the customer and
// postal-code forms, the access-key check of the import and the registered-document check.

#include <QString>

#include "core/connection/uDataModulePair.h"
#include "modules/crm/udmFaturamentoServer.h"

class TSQLDataSetVorn;

class TdmFaturamento : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmFaturamento(QObject* owner = nullptr);
    ~TdmFaturamento() override;

    bool ValidaChaveAcessoNFe(const QString& Chave, const QString& UF, const QString& AnoMes,
                              const QString& Modelo, const QString& Serie, const QString& Numero, int Cliente,
                              QString& Mensagem);
    // True, after a warning naming the customer, when the CPF (Tipo "F") or CNPJ belongs to a
    // customer other than Cliente.
    bool VerificaCpfCnpjCadastrado(const QString& CpfCnpj, const QString& Tipo, int Cliente);

    TClientDataSet* cdsCEP;
    TClientDataSet* cdsCEPCad;
    TClientDataSet* cdsConUmCEP;
    TClientDataSet* cdsIncluiCliente;
    TClientDataSet* cdsPessoaFisica;
    TClientDataSet* cdsPessoaJuridica;
    TClientDataSet* cdsCategoriaCliente;
    TClientDataSet* cdsProfissao;
    TClientDataSet* cdsSegmento;
    TClientDataSet* cdsAuxB;
    TClientDataSet* cdsConCliente;
    TClientDataSet* cdsConVeiculo;
    TSQLDataSetVorn* sdsAux;

private:
    TdmFaturamentoServer* dmFaturamentoServer_ = nullptr;
};

extern TdmFaturamento* dmFaturamento;
