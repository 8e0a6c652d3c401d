#pragma once
// A sample file in a payload as an outside caller fills it with the batch's options: purchase
// transaction P21, department 10, road transport, items replaced without asking. The caller names
// the supplier.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/incoming/uImportarNfePayload.h"

inline void PreparaPayload(TImportarNfePayload& payload, const QString& arquivo) {
    QFile xml(arquivo);
    EXPECT_TRUE(xml.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    QString erro;
    EXPECT_FALSE(XMLToNotaFiscal(xml.readAll(), *payload.NotaFiscalEletronica, erro)) << erro.toStdString();
    payload.TipoTransacao = QStringLiteral("P21");
    payload.Departamento = QStringLiteral("10");
    payload.ViaTransporte = 1;
    payload.Trasquel = true;
    payload.SubtItensComConfirmacaoAutomatica = true;
}
