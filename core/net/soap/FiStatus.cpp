/*
 * Calls the two operations of the status port through one SOAP client and returns each answer as
 * an FIResult. The port is registered by a static initializer, before main runs, so that the
 * runtime knows its types and parameters when a call is made.
 */
#include "core/net/soap/FiStatus.h"

namespace FiStatus {

SOAP_CLASS_TYPE(FIHeader, TRemotable, FI_HEADER_FIELDS)
SOAP_CLASS_TYPE(FIResult, TRemotable, FI_RESULT_FIELDS)

namespace {
// Names the port for both the client and the registration. Keep it above Registered: statics in
// one file are initialised from top to bottom.
const QString PortType = QStringLiteral("StatusPortType");
}  // namespace

StatusPortType::StatusPortType(TSoapSettings settings) : client_(PortType, std::move(settings)) {}

std::unique_ptr<FIResult> StatusPortType::status(const FIHeader* header) const {
    return RetornoFi<FIResult>(client_.InvokeWrapped(QStringLiteral("status"),
                                                     {TSoapParam::OfObject(QStringLiteral("header"), header)},
                                                     FIResult::Type()));
}

std::unique_ptr<FIResult> StatusPortType::getVersion(const FIHeader* header) const {
    return RetornoFi<FIResult>(client_.InvokeWrapped(QStringLiteral("getVersion"),
                                                     {TSoapParam::OfObject(QStringLiteral("header"), header)},
                                                     FIResult::Type()));
}

void RegistraFiStatus() {
    RegistraPortaFi(PortType, {QStringLiteral("status"), QStringLiteral("getVersion")}, FIHeader::Type(),
                    FIResult::Type());
}

namespace {
// The registration runs when the program starts.
const bool Registered = (RegistraFiStatus(), true);
}  // namespace

}  // namespace FiStatus
