#pragma once
// The server half of the invoicing pair as this program uses it: the customer and postal-code
// datasets of the customer forms, and the check of an NF-e access key against the invoice's data.

#include <QString>

#include "core/connection/uDataModulePair.h"

class TdmFaturamentoServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmFaturamentoServer(QObject* owner = nullptr);
    ~TdmFaturamentoServer() override;

    // True when every part of the key agrees. Otherwise false, with Mensagem naming the parts that
    // differ (each followed by a blank), or the reason when the key is not 44 digits.
    bool ValidaChaveAcessoNFe(const QString& Chave, const QString& UF, const QString& AnoMes,
                              const QString& Modelo, const QString& Serie, const QString& Numero, int Cliente,
                              QString& Mensagem);

    TSQLDataSet* sdsConsulta;

private:
    // The first column of the first row, or a null text when there is none.
    QString PrimeiroValor(const QString& sql, const QString& parametro, const QVariant& valor);
};

extern TdmFaturamentoServer* dmFaturamentoServer;
