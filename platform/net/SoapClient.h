#pragma once
// SOAP 1.1 client over the HTTP client: one envelope per call, posted as "text/xml; charset=utf-8"
// with the port's SOAPAction. Document/literal calls send the request object as the body element and
// read the answer's body element; wrapped document calls send one element named after the operation
// holding one child per part and read its "return" child. A fault (the body of an HTTP 500) raises the
// exception its detail registered, else ESOAPFault; a reply that is not SOAP raises ESOAPError.
// Nothing of a request is logged or put in an exception text.

#include <QString>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "platform/net/SoapTypes.h"

struct TSoapSettings {
    QString Url;
    int ConnectTimeoutMs = 10000;
    int ReadTimeoutMs = 60000;
};

// A part of a wrapped call: a text, an integer or an object (null: sent as xsi:nil when nillable).
struct TSoapParam {
    QString Name;
    TSoapKind Kind = TSoapKind::Text;
    QString Text;
    qint64 Number = 0;
    const TRemotable* Object = nullptr;

    static TSoapParam OfText(const QString& name, const QString& value);
    static TSoapParam OfInteger(const QString& name, qint64 value);
    static TSoapParam OfObject(const QString& name, const TRemotable* value);
};

class TSoapClient {
public:
    TSoapClient(QString portType, TSoapSettings settings);

    // Document/literal: the request object is the body; the answer's body element is read into response.
    void InvokeLiteral(const QString& operation, const TRemotable& request, TRemotable& response) const;
    // The same with the answer's body element handed to the caller (list answers).
    void InvokeLiteral(const QString& operation, const TRemotable& request,
                       const std::function<void(pugi::xml_node)>& readBody) const;
    // Wrapped document: the "return" part read into a new object of that type, null when nil or absent.
    std::unique_ptr<TRemotable> InvokeWrapped(const QString& operation, const std::vector<TSoapParam>& params,
                                              const TRemotableType& resultType) const;

    const TSoapSettings& Settings() const { return settings_; }

private:
    QByteArray Post(const QString& operation, const QByteArray& envelope) const;
    pugi::xml_node Call(const QString& operation, const std::function<void(pugi::xml_node body)>& writeBody,
                        pugi::xml_document& reply) const;

    QString portType_;
    TSoapSettings settings_;
};
