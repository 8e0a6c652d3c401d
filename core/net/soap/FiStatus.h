#pragma once
// Client binding of the vehicle-financing service's status port: whether the service is up, and its
// version. Registered with the SOAP runtime at start-up.

#include "core/net/soap/FiComum.h"

namespace FiStatus {

SOAP_CLASS(FIHeader, TRemotable, FI_HEADER_FIELDS)
SOAP_CLASS(FIResult, TRemotable, FI_RESULT_FIELDS)

// The port type; a null header is sent as nil. The caller owns the result (null when the service
// answered nil).
class StatusPortType {
public:
    explicit StatusPortType(TSoapSettings settings = FiSettings().Status());

    std::unique_ptr<FIResult> status(const FIHeader* header) const;
    std::unique_ptr<FIResult> getVersion(const FIHeader* header) const;

private:
    TSoapClient client_;
};

void RegistraFiStatus();

}  // namespace FiStatus
