#include "platform/net/SoapClient.h"

#include <sstream>

#include "platform/net/HttpClient.h"
#include "platform/net/SoapSerializer.h"

namespace {

const char* const EnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

void StartEnvelope(pugi::xml_document& document, pugi::xml_node& body) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    pugi::xml_node envelope = document.append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV").set_value(EnvelopeNamespace);
    envelope.append_attribute("xmlns:xsd").set_value("http://www.w3.org/2001/XMLSchema");
    envelope.append_attribute("xmlns:xsi").set_value("http://www.w3.org/2001/XMLSchema-instance");
    body = envelope.append_child("SOAP-ENV:Body");
}

QByteArray Serialize(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

[[noreturn]] void Malformed(const QString& why) {
    throw ESOAPError(QStringLiteral("Resposta SOAP inválida: ") + why);
}

TSoapFaultInfo ReadFault(pugi::xml_node fault) {
    TSoapFaultInfo info;
    info.Code = SoapXml::Text(SoapXml::Child(fault, "faultcode")).trimmed();
    info.Text = SoapXml::Text(SoapXml::Child(fault, "faultstring")).trimmed();
    const pugi::xml_node detail = SoapXml::FirstElement(SoapXml::Child(fault, "detail"));
    if (detail) {
        info.DetailName = SoapXml::LocalName(detail);
        for (pugi::xml_node child = detail.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                info.Detail.insert(SoapXml::LocalName(child), SoapXml::Text(child));
    }
    return info;
}

// The first element of the reply's body; a fault raises its exception.
pugi::xml_node ReplyBody(const QByteArray& text, pugi::xml_document& reply) {
    if (!reply.load_buffer(text.constData(), static_cast<size_t>(text.size())))
        Malformed(QStringLiteral("o texto não é XML."));
    const pugi::xml_node envelope = SoapXml::FirstElement(reply);
    if (SoapXml::LocalName(envelope) != QLatin1String("Envelope"))
        Malformed(QStringLiteral("falta o envelope."));
    const pugi::xml_node content = SoapXml::FirstElement(SoapXml::Child(envelope, "Body"));
    if (!content)
        Malformed(QStringLiteral("o corpo está vazio."));
    if (SoapXml::LocalName(content) == QLatin1String("Fault")) {
        const TSoapFaultInfo fault = ReadFault(content);
        RemClassRegistry().RaiseFault(fault);
        throw ESOAPFault(fault);
    }
    return content;
}

void WritePart(pugi::xml_node wrapper, const TSoapParam& param, const TSoapPartInfo& part) {
    const pugi::xml_node element = SoapXml::AddElement(wrapper, param.Name, part.Namespace);
    switch (param.Kind) {
        case TSoapKind::Object:
            if (param.Object)
                SoapXml::WriteObject(element, *param.Object);
            else if (part.Nillable)
                SoapXml::SetNil(element);
            break;
        case TSoapKind::Text:
            SoapXml::SetText(element, param.Text);
            break;
        default:
            SoapXml::SetText(element, QString::number(param.Number));
            break;
    }
}

}  // namespace

TSoapParam TSoapParam::OfText(const QString& name, const QString& value) {
    TSoapParam param;
    param.Name = name;
    param.Kind = TSoapKind::Text;
    param.Text = value;
    return param;
}

TSoapParam TSoapParam::OfInteger(const QString& name, qint64 value) {
    TSoapParam param;
    param.Name = name;
    param.Kind = TSoapKind::Integer;
    param.Number = value;
    return param;
}

TSoapParam TSoapParam::OfObject(const QString& name, const TRemotable* value) {
    TSoapParam param;
    param.Name = name;
    param.Kind = TSoapKind::Object;
    param.Object = value;
    return param;
}

TSoapClient::TSoapClient(QString portType, TSoapSettings settings)
    : portType_(std::move(portType)), settings_(std::move(settings)) {}

QByteArray TSoapClient::Post(const QString& operation, const QByteArray& envelope) const {
    const TSoapPortInfo& port = InvRegistry().Port(portType_);
    QString action = port.SoapAction;
    action.replace(QStringLiteral("%operationName%"), operation);
    THttpRequest request;
    request.Method = QStringLiteral("POST");
    request.Url = settings_.Url;
    request.Body = envelope;
    request.ContentType = QStringLiteral("text/xml; charset=utf-8");
    request.Headers.append({QStringLiteral("SOAPAction"), QLatin1Char('"') + action + QLatin1Char('"')});
    request.ConnectTimeoutMs = settings_.ConnectTimeoutMs;
    request.ReadTimeoutMs = settings_.ReadTimeoutMs;
    try {
        return THttpClient().Execute(request).Body;
    } catch (const EHTTPProtocolError& error) {
        // A fault comes back as the body of an HTTP 500; any other failing status stands as it is.
        if (error.ErrorCode != 500 || !error.ErrorMessage.contains(QLatin1String("Fault")))
            throw;
        return error.ErrorMessage.toUtf8();
    }
}

pugi::xml_node TSoapClient::Call(const QString& operation,
                                 const std::function<void(pugi::xml_node)>& writeBody,
                                 pugi::xml_document& reply) const {
    pugi::xml_document document;
    pugi::xml_node body;
    StartEnvelope(document, body);
    writeBody(body);
    return ReplyBody(Post(operation, Serialize(document)), reply);
}

void TSoapClient::InvokeLiteral(const QString& operation, const TRemotable& request,
                                const std::function<void(pugi::xml_node)>& readBody) const {
    const TSoapPortInfo& port = InvRegistry().Port(portType_);
    const TRemotableTypeInfo info = RemClassRegistry().Info(request.RemotableType());
    pugi::xml_document reply;
    const pugi::xml_node answer = Call(
        operation,
        [&](pugi::xml_node body) {
            const QString nameSpace = info.Namespace.isEmpty() ? port.Namespace : info.Namespace;
            SoapXml::WriteObject(SoapXml::AddElement(body, info.XSName, nameSpace), request);
        },
        reply);
    readBody(answer);
}

void TSoapClient::InvokeLiteral(const QString& operation, const TRemotable& request,
                                TRemotable& response) const {
    InvokeLiteral(operation, request, [&](pugi::xml_node answer) { SoapXml::ReadObject(answer, response); });
}

std::unique_ptr<TRemotable> TSoapClient::InvokeWrapped(const QString& operation,
                                                       const std::vector<TSoapParam>& params,
                                                       const TRemotableType& resultType) const {
    const TSoapPortInfo& port = InvRegistry().Port(portType_);
    const auto parts = port.Parts.value(operation);
    pugi::xml_document reply;
    const pugi::xml_node answer = Call(
        operation,
        [&](pugi::xml_node body) {
            const pugi::xml_node wrapper = SoapXml::AddElement(body, operation, port.Namespace);
            for (const TSoapParam& param : params)
                WritePart(wrapper, param, parts.value(param.Name));
        },
        reply);
    if (SoapXml::LocalName(answer) != operation + QStringLiteral("Response"))
        Malformed(QStringLiteral("esperava a resposta de %1.").arg(operation));
    const pugi::xml_node result = SoapXml::Child(answer, "return");
    if (!result || SoapXml::IsNil(result))
        return nullptr;
    auto object = resultType.Create();
    SoapXml::ReadObject(result, *object);
    return object;
}
