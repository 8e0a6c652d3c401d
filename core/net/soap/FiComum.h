#pragma once
// What the status and sale bindings of the vehicle-financing service share: the settings (the service's
// domain and from it the namespaces, the addresses of the two ports, the time-outs), the field tables of
// the header and result types each binding declares its own copy of, and the port registration.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/net/SoapClient.h"
#include "platform/net/SoapTypes.h"

struct TFiSettings {
    QString Dominio = QStringLiteral("http://fi-servico.local");
    QString StatusUrl;  // empty: the domain's status service
    QString VendaUrl;   // empty: the domain's sale service
    int ConnectTimeoutMs = 10000;
    int ReadTimeoutMs = 60000;

    QString WebServicesNamespace() const { return Dominio + QStringLiteral("/ws"); }
    QString ParamsNamespace() const { return Dominio + QStringLiteral("/params/xsd"); }
    QString ResultNamespace() const { return Dominio + QStringLiteral("/result/xsd"); }
    QString InputParamsNamespace() const { return Dominio + QStringLiteral("/inputparams/xsd"); }
    QString OutputParamsNamespace() const { return Dominio + QStringLiteral("/outputparams/xsd"); }

    TSoapSettings Status() const;
    TSoapSettings Venda() const;
};

TFiSettings& FiSettings();

#define FI_HEADER_FIELDS(F) F(Text, dmsKey) F(Text, idLoja) F(Text, key)
#define FI_RESULT_FIELDS(F) F(Text, message_) F(Integer, statusCode)

// Registers a port type of the service: its namespace, the action "urn:" + operation, the wrapped
// document convention, the nillable "header" and the optional, nillable "return" of every operation, and
// the binding's header and result types.
void RegistraPortaFi(const QString& portType, const QStringList& operations, const TRemotableType& header,
                     const TRemotableType& result);

// The "return" part of a wrapped call as the result class the operation gives.
template <class T>
std::unique_ptr<T> RetornoFi(std::unique_ptr<TRemotable> result) {
    return std::unique_ptr<T>(static_cast<T*>(result.release()));
}
