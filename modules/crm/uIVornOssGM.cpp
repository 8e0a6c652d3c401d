#include "modules/crm/uIVornOssGM.h"

#include "platform/net/SoapTypes.h"

namespace {

// Registration at load, as the unit's initialisation did.
const bool kRegistrado = [] {
    const QString porta = QLatin1String(kPortTypeIVornOssGM);
    InvRegistry().RegisterInterface(porta, QStringLiteral("urn:VornOssGMIntf-IVornOssGM"), QStringLiteral("UTF-8"));
    InvRegistry().RegisterDefaultSOAPAction(porta, QStringLiteral("urn:VornOssGMIntf-IVornOssGM#%operationName%"));
    return true;
}();

}  // namespace
