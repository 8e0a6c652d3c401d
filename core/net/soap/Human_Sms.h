/*
 * Declares what a program needs to send SMS, cancel them, ask for their status and fetch incoming
 * messages through a SOAP gateway. Field-list macros feed SOAP_CLASS, which makes a type class
 * from each; element classes then derive from these without adding fields, and SmsService takes
 * and returns the element classes. The fault classes derived from ERemotableException are what a
 * caller catches, while SmsServiceException2 and InvalidRequestException2 describe the same faults
 * as messages.
 */
#pragma once
// Client binding of the outside SMS gateway's SOAP service: the port type SmsService (document style,
// literal use) with the types of its messages, registered with the SOAP runtime at start-up. The gateway's
// address and time-outs come from HumanSmsSettings().

#include <QString>
#include <memory>

#include "platform/net/SoapClient.h"
#include "platform/net/SoapTypes.h"

namespace Human_Sms {

struct THumanSmsSettings {
    // Feeds both the XML namespace and, while Url is empty, the service address. To reach another
    // address under the same namespace, set Url and leave this alone.
    QString ApiHost = QStringLiteral("https://api.sms-gateway.local");
    QString Url;  // empty: the namespace address
    int ConnectTimeoutMs = 10000;
    int ReadTimeoutMs = 60000;

    QString Namespace() const { return ApiHost + QStringLiteral("/services/soap/v1/sms"); }
    TSoapSettings Transport() const;
};

THumanSmsSettings& HumanSmsSettings();

enum class callbackOption { NONE, FINAL, ALL };
const TSoapEnumType& callbackOption_Type();

// clang-format off
#define HUMAN_SMS_ID(F) F(TextRequired, id)
#define HUMAN_SMS_GETMOREQ(F) F(Text, id) F(Text, mobile) F(DateTime, startPeriod) F(DateTime, endPeriod)
#define HUMAN_SMS_RESPONSE(F) F(Text, status) F(Text, statusMessage) F(Text, statusDetail) F(Text, statusDetailMessage)
#define HUMAN_SMS_MO(F) F(Int64, id) F(DateTime, dateReceived) F(Text, mobile) F(Text, body) F(Text, shortcode) \
    F(Text, mobileOperatorName) F(Text, mtId)
#define HUMAN_SMS_MOS(F) F(List, mos, Human_Sms::mo)
// Shared by the status answer and callbackMtReq. Both also inherit the four status texts of
// smsServiceResponse.
#define HUMAN_SMS_STATUS(F) F(Text, id) F(DateTime, received) F(Text, shortcode) F(Text, mobileOperatorName)
// Holds the fields common to both send requests. It stops before dataCoding because
// HUMAN_SMS_SIMPLE_SEND puts aggregate between the two, and dataCoding comes last in both lists.
#define HUMAN_SMS_SEND_HEAD(F) F(Text, from) F(TextRequired, to_) F(TextRequired, msg) F(Text, id) \
    F(DateTime, schedule) F(DateTime, expiryDate) F(Integer, timeToLive) F(Enum, callbackOption, Human_Sms::callbackOption)
#define HUMAN_SMS_SEND(F) HUMAN_SMS_SEND_HEAD(F) F(Byte, dataCoding)
#define HUMAN_SMS_SIMPLE_SEND(F) HUMAN_SMS_SEND_HEAD(F) F(Integer, aggregate) F(Byte, dataCoding)
// The field is named sendSmsReq, but its items are sendSmsRequest2, not the class sendSmsReq.
// Those items have no aggregate of their own; it is given once for the whole batch.
#define HUMAN_SMS_MULTI(F) F(Integer, aggregate) F(ListRequired, sendSmsReq, Human_Sms::sendSmsRequest2)
#define HUMAN_SMS_FAULT(F) F(Text, message_)
// clang-format on

SOAP_CLASS(cancelSmsReq2, TRemotable, HUMAN_SMS_ID)
SOAP_CLASS(getSmsStatusReq, TRemotable, HUMAN_SMS_ID)
SOAP_CLASS(getMoReq2, TRemotable, HUMAN_SMS_GETMOREQ)
SOAP_CLASS(smsServiceResponse, TRemotable, HUMAN_SMS_RESPONSE)
SOAP_CLASS(cancelSmsResponse2, smsServiceResponse, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsResponse2, smsServiceResponse, SOAP_NO_FIELDS)
SOAP_CLASS(mo, TRemotable, HUMAN_SMS_MO)
SOAP_CLASS(getMoResp2, smsServiceResponse, HUMAN_SMS_MOS)
SOAP_CLASS(getSmsStatusResp2, smsServiceResponse, HUMAN_SMS_STATUS)
SOAP_CLASS(callbackMtReq, smsServiceResponse, HUMAN_SMS_STATUS)
SOAP_CLASS(sendSmsRequest2, TRemotable, HUMAN_SMS_SEND)
SOAP_CLASS(simpleSendSmsRequest2, TRemotable, HUMAN_SMS_SIMPLE_SEND)
SOAP_CLASS(sendSmsMultiReq2, TRemotable, HUMAN_SMS_MULTI)
SOAP_CLASS(SmsServiceException2, TRemotable, HUMAN_SMS_FAULT)
SOAP_CLASS(InvalidRequestException2, TRemotable, HUMAN_SMS_FAULT)

using Array_Of_sendSmsRequest = TRemotableArray<sendSmsRequest2>;
using mos = TRemotableArray<mo>;
using sendSmsMultiResponse = TRemotableArray<sendSmsResponse2>;
using sendSmsMultiResp = TRemotableArray<sendSmsResponse2>;

// Elements: each a class of its type without fields of its own.
SOAP_CLASS(cancelSmsReq, cancelSmsReq2, SOAP_NO_FIELDS)
SOAP_CLASS(cancelSmsRequest, cancelSmsReq2, SOAP_NO_FIELDS)
SOAP_CLASS(getStatusSmsReq, getSmsStatusReq, SOAP_NO_FIELDS)
SOAP_CLASS(getSmsStatusRequest, getSmsStatusReq, SOAP_NO_FIELDS)
SOAP_CLASS(getMoReq, getMoReq2, SOAP_NO_FIELDS)
SOAP_CLASS(getMoRequest, getMoReq2, SOAP_NO_FIELDS)
SOAP_CLASS(cancelSmsResponse, cancelSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS(cancelSmsResp, cancelSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsResp, sendSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsResponse, sendSmsResponse2, SOAP_NO_FIELDS)
SOAP_CLASS(getMoResp, getMoResp2, SOAP_NO_FIELDS)
SOAP_CLASS(getSmsStatusResp, getSmsStatusResp2, SOAP_NO_FIELDS)
SOAP_CLASS(getSmsStatusResponse, getSmsStatusResp2, SOAP_NO_FIELDS)
SOAP_CLASS(callbackMtRequest, callbackMtReq, SOAP_NO_FIELDS)
SOAP_CLASS(moNotification, mo, SOAP_NO_FIELDS)
SOAP_CLASS(simpleSendSmsRequest, simpleSendSmsRequest2, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsReq, simpleSendSmsRequest2, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsRequest, sendSmsRequest2, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsMultiReq, sendSmsMultiReq2, SOAP_NO_FIELDS)
SOAP_CLASS(sendSmsMultiRequest, sendSmsMultiReq2, SOAP_NO_FIELDS)

// The gateway's two fault kinds, raised with the gateway's text.
class SmsServiceException : public ERemotableException {
public:
    explicit SmsServiceException(const TSoapFaultInfo& fault);
    QString message() const { return message_; }
    // Tells a fault that carried no message from one whose message was empty, as message() returns
    // an empty string for both.
    bool message_Specified() const { return specified_; }

private:
    QString message_;
    bool specified_;
};

class InvalidRequestException : public ERemotableException {
public:
    explicit InvalidRequestException(const TSoapFaultInfo& fault);
    QString message() const { return message_; }
    bool message_Specified() const { return specified_; }

private:
    QString message_;
    bool specified_;
};

// The port type: each operation sends one request element and returns the answer, owned by the caller.
class SmsService {
public:
    // The default is evaluated at each construction, so a client takes the address and time-outs
    // in force at that moment.
    explicit SmsService(TSoapSettings settings = HumanSmsSettings().Transport());

    std::unique_ptr<cancelSmsResp> cancelSms(const cancelSmsReq& request) const;
    std::unique_ptr<getMoResp> getMo(const getMoReq& request) const;
    std::unique_ptr<sendSmsResp> sendSms(const sendSmsReq& request) const;
    // Returns a list of sendSmsResponse2, so each entry has its own status to check.
    std::unique_ptr<sendSmsMultiResp> sendSmsMulti(const sendSmsMultiReq& request) const;
    std::unique_ptr<getSmsStatusResp> getSmsStatus(const getStatusSmsReq& request) const;

private:
    TSoapClient client_;
};

// The start-up registration with the runtime, from the settings (run again after changing them).
void RegistraHumanSms();

}  // namespace Human_Sms
