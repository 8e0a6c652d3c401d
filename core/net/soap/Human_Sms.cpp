/*
 * Sends SMS requests to a SOAP gateway and turns its answers and faults into typed objects and
 * exceptions. SmsService passes each request to its TSoapClient under an operation name; four
 * operations read the answer into one response object, while sendSmsMulti collects a list.
 * RegistraHumanSms gives the runtime the XML names of the message classes, the renamed fields and
 * the handlers that throw the fault exceptions. It runs during static initialisation, through the
 * constant at the end.
 */
#include "core/net/soap/Human_Sms.h"

#include "platform/net/SoapSerializer.h"

namespace Human_Sms {

// An explicit Url wins; with an empty one the namespace string doubles as the service address. The
// result is a snapshot by value, so later changes to the settings do not alter it.
TSoapSettings THumanSmsSettings::Transport() const {
    return TSoapSettings{Url.isEmpty() ? Namespace() : Url, ConnectTimeoutMs, ReadTimeoutMs};
}

// The object is built on first use, so the start-up registration can read it whichever source file
// is initialised first.
THumanSmsSettings& HumanSmsSettings() {
    static THumanSmsSettings settings;
    return settings;
}

// The names stand in the order of the enumerators, NONE 0, FINAL 1, ALL 2. Keep both lists in step
// when adding a value.
const TSoapEnumType& callbackOption_Type() {
    static const TSoapEnumType type{"callbackOption", {"NONE", "FINAL", "ALL"}};
    return type;
}

// Each line repeats the base and the field list of the matching SOAP_CLASS line in the header. A
// change to one has to be made in the other.
SOAP_CLASS_TYPE(cancelSmsReq2, TRemotable, HUMAN_SMS_ID)
SOAP_CLASS_TYPE(getSmsStatusReq, TRemotable, HUMAN_SMS_ID)
SOAP_CLASS_TYPE(getMoReq2, TRemotable, HUMAN_SMS_GETMOREQ)
SOAP_CLASS_TYPE(smsServiceResponse, TRemotable, HUMAN_SMS_RESPONSE)
SOAP_CLASS_TYPE(cancelSmsResponse2, smsServiceResponse, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsResponse2, smsServiceResponse, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(mo, TRemotable, HUMAN_SMS_MO)
SOAP_CLASS_TYPE(getMoResp2, smsServiceResponse, HUMAN_SMS_MOS)
SOAP_CLASS_TYPE(getSmsStatusResp2, smsServiceResponse, HUMAN_SMS_STATUS)
SOAP_CLASS_TYPE(callbackMtReq, smsServiceResponse, HUMAN_SMS_STATUS)
SOAP_CLASS_TYPE(sendSmsRequest2, TRemotable, HUMAN_SMS_SEND)
SOAP_CLASS_TYPE(simpleSendSmsRequest2, TRemotable, HUMAN_SMS_SIMPLE_SEND)
SOAP_CLASS_TYPE(sendSmsMultiReq2, TRemotable, HUMAN_SMS_MULTI)
SOAP_CLASS_TYPE(SmsServiceException2, TRemotable, HUMAN_SMS_FAULT)
SOAP_CLASS_TYPE(InvalidRequestException2, TRemotable, HUMAN_SMS_FAULT)
SOAP_CLASS_TYPE(cancelSmsReq, cancelSmsReq2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(cancelSmsRequest, cancelSmsReq2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getStatusSmsReq, getSmsStatusReq, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getSmsStatusRequest, getSmsStatusReq, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getMoReq, getMoReq2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getMoRequest, getMoReq2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(cancelSmsResponse, cancelSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(cancelSmsResp, cancelSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsResp, sendSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsResponse, sendSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getMoResp, getMoResp2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getSmsStatusResp, getSmsStatusResp2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(getSmsStatusResponse, getSmsStatusResp2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(callbackMtRequest, callbackMtReq, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(moNotification, mo, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(simpleSendSmsRequest, simpleSendSmsRequest2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsReq, simpleSendSmsRequest2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsRequest, sendSmsRequest2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsMultiReq, sendSmsMultiReq2, SOAP_NO_FIELDS)
SOAP_CLASS_TYPE(sendSmsMultiRequest, sendSmsMultiReq2, SOAP_NO_FIELDS)

SmsServiceException::SmsServiceException(const TSoapFaultInfo& fault)
    : ERemotableException(fault),
      message_(fault.Detail.value(QStringLiteral("message"))),
      specified_(fault.Detail.contains(QStringLiteral("message"))) {}

// As in SmsServiceException, the text and its presence are stored separately: a detail without a
// message entry gives an empty text and specified_ false, while an entry that is present but empty
// gives specified_ true.
InvalidRequestException::InvalidRequestException(const TSoapFaultInfo& fault)
    : ERemotableException(fault),
      message_(fault.Detail.value(QStringLiteral("message"))),
      specified_(fault.Detail.contains(QStringLiteral("message"))) {}

namespace {

// Must stay above the constant Registered: within one source file, globals are initialised from
// top to bottom, and the registration run by that constant already uses this name.
const QString PortType = QStringLiteral("SmsService");

// T is the element class of the answer, chosen by the calling method. The object is created before
// the call and filled in place, so a normal return is never null; if the call throws, the
// unique_ptr frees it.
template <class T>
std::unique_ptr<T> Invoke(const TSoapClient& client, const QString& operation, const TRemotable& request) {
    auto response = std::make_unique<T>();
    client.InvokeLiteral(operation, request, *response);
    return response;
}

}  // namespace

SmsService::SmsService(TSoapSettings settings) : client_(PortType, std::move(settings)) {}

std::unique_ptr<cancelSmsResp> SmsService::cancelSms(const cancelSmsReq& request) const {
    return Invoke<cancelSmsResp>(client_, QStringLiteral("cancelSms"), request);
}

std::unique_ptr<getMoResp> SmsService::getMo(const getMoReq& request) const {
    return Invoke<getMoResp>(client_, QStringLiteral("getMo"), request);
}

std::unique_ptr<sendSmsResp> SmsService::sendSms(const sendSmsReq& request) const {
    return Invoke<sendSmsResp>(client_, QStringLiteral("sendSms"), request);
}

// The answer is a run of sibling elements rather than one object, so a callback reads the body
// itself. Responses are appended in document order, and a body without elements gives an empty
// list, not null.
std::unique_ptr<sendSmsMultiResp> SmsService::sendSmsMulti(const sendSmsMultiReq& request) const {
    auto list = std::make_unique<sendSmsMultiResp>();
    client_.InvokeLiteral(QStringLiteral("sendSmsMulti"), request, [&](pugi::xml_node body) {
        for (pugi::xml_node item = SoapXml::FirstElement(body); item; item = item.next_sibling()) {
            // next_sibling() also returns comments and text nodes, which must not become
            // responses. Two elements with a comment between them give two entries.
            if (item.type() != pugi::node_element)
                continue;
            auto response = std::make_unique<sendSmsResponse2>();
            SoapXml::ReadObject(item, *response);
            list->push_back(std::move(response));
        }
    });
    return list;
}

std::unique_ptr<getSmsStatusResp> SmsService::getSmsStatus(const getStatusSmsReq& request) const {
    return Invoke<getSmsStatusResp>(client_, QStringLiteral("getSmsStatus"), request);
}

// The namespace is read once, here, and used for every entry below. A changed ApiHost therefore
// reaches the registry only through another run.
void RegistraHumanSms() {
    const QString ns = HumanSmsSettings().Namespace();
    InvRegistry().RegisterInterface(PortType, ns, QStringLiteral("UTF-8"));
    InvRegistry().RegisterDefaultSOAPAction(PortType, QString());
    InvRegistry().RegisterInvokeOptions(PortType, true, true);

    TRemClassRegistry& registry = RemClassRegistry();
    registry.RegisterXSInfo(QStringLiteral("callbackOption"), ns);
    for (const char* list : {"Array_Of_sendSmsRequest", "mos", "sendSmsMultiResponse", "sendSmsMultiResp"})
        registry.RegisterXSInfo(QString::fromLatin1(list), ns);
    struct TEntry {
        const TRemotableType& type;
        const char* xsName;
        bool literal;
    };
    // The suffix 2 exists only in C++, where a type and an element of the same name need two
    // classes: cancelSmsReq2 and cancelSmsReq are both registered as cancelSmsReq. The rows marked
    // true are the type classes from which the five operations' requests and answers derive; the
    // element classes are marked false.
    const TEntry types[] = {
        {cancelSmsReq2::Type(), "cancelSmsReq", true},
        {getSmsStatusReq::Type(), "getSmsStatusReq", true},
        {getMoReq2::Type(), "getMoReq", true},
        {smsServiceResponse::Type(), "smsServiceResponse", false},
        {cancelSmsResponse2::Type(), "cancelSmsResponse", true},
        {sendSmsResponse2::Type(), "sendSmsResponse", true},
        {mo::Type(), "mo", false},
        {getMoResp2::Type(), "getMoResp", true},
        {getSmsStatusResp2::Type(), "getSmsStatusResp", true},
        {callbackMtReq::Type(), "callbackMtReq", false},
        {sendSmsRequest2::Type(), "sendSmsRequest", false},
        {simpleSendSmsRequest2::Type(), "simpleSendSmsRequest", true},
        {sendSmsMultiReq2::Type(), "sendSmsMultiReq", true},
        {SmsServiceException2::Type(), "SmsServiceException", false},
        {InvalidRequestException2::Type(), "InvalidRequestException", false},
        {cancelSmsReq::Type(), "cancelSmsReq", false},
        {cancelSmsRequest::Type(), "cancelSmsRequest", false},
        {getStatusSmsReq::Type(), "getStatusSmsReq", false},
        {getSmsStatusRequest::Type(), "getSmsStatusRequest", false},
        {getMoReq::Type(), "getMoReq", false},
        {getMoRequest::Type(), "getMoRequest", false},
        {cancelSmsResponse::Type(), "cancelSmsResponse", false},
        {cancelSmsResp::Type(), "cancelSmsResp", false},
        {sendSmsResp::Type(), "sendSmsResp", false},
        {sendSmsResponse::Type(), "sendSmsResponse", false},
        {getMoResp::Type(), "getMoResp", false},
        {getSmsStatusResp::Type(), "getSmsStatusResp", false},
        {getSmsStatusResponse::Type(), "getSmsStatusResponse", false},
        {callbackMtRequest::Type(), "callbackMtRequest", false},
        {moNotification::Type(), "moNotification", false},
        {simpleSendSmsRequest::Type(), "simpleSendSmsRequest", false},
        {sendSmsReq::Type(), "sendSmsReq", false},
        {sendSmsRequest::Type(), "sendSmsRequest", false},
        {sendSmsMultiReq::Type(), "sendSmsMultiReq", false},
        {sendSmsMultiRequest::Type(), "sendSmsMultiRequest", false},
    };
    for (const TEntry& entry : types)
        registry.RegisterXSClass(entry.type, ns, QString::fromLatin1(entry.xsName), entry.literal);
    // The underscore belongs to the C++ field only; in the XML the element is called to.
    for (const TRemotableType* type : {&sendSmsRequest2::Type(), &simpleSendSmsRequest2::Type()})
        registry.RegisterExternalPropName(*type, QStringLiteral("to_"), QStringLiteral("to"));
    for (const TRemotableType* type : {&SmsServiceException2::Type(), &InvalidRequestException2::Type()})
        registry.RegisterExternalPropName(*type, QStringLiteral("message_"), QStringLiteral("message"));
    registry.RegisterArrayItemName(getMoResp2::Type(), QStringLiteral("mos"), QStringLiteral("mo"));
    // The handler throws instead of returning, so a gateway fault reaches the caller of the
    // operation as a typed exception. SmsServiceException2 is the separate message class of the
    // same XML name.
    registry.RegisterFault(QStringLiteral("SmsServiceException"), ns,
                           [](const TSoapFaultInfo& fault) { throw SmsServiceException(fault); });
    registry.RegisterFault(QStringLiteral("InvalidRequestException"), ns,
                           [](const TSoapFaultInfo& fault) { throw InvalidRequestException(fault); });
}

namespace {
// The registration runs when the program starts.
const bool Registered = (RegistraHumanSms(), true);
}  // namespace

}  // namespace Human_Sms
