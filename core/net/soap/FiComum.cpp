/*
 * Holds the settings shared by the status and sale ports and registers what their bindings have in
 * common with the SOAP runtime. Both bindings take addresses and time-outs from the one object
 * FiSettings returns, and pass their own header and result types to RegistraPortaFi.
 */
#include "core/net/soap/FiComum.h"

TSoapSettings TFiSettings::Status() const {
    return TSoapSettings{
        StatusUrl.isEmpty() ? Dominio + QStringLiteral("/services/StatusService") : StatusUrl,
        ConnectTimeoutMs, ReadTimeoutMs};
}

TSoapSettings TFiSettings::Venda() const {
    return TSoapSettings{VendaUrl.isEmpty() ? Dominio + QStringLiteral("/services/VendaService") : VendaUrl,
                         ConnectTimeoutMs, ReadTimeoutMs};
}

TFiSettings& FiSettings() {
    // Built on the first call, so it is ready for registrations that run during start-up, whatever
    // the order of the source files.
    static TFiSettings settings;
    return settings;
}

void RegistraPortaFi(const QString& portType, const QStringList& operations, const TRemotableType& header,
                     const TRemotableType& result) {
    // Namespaces are computed from Dominio as it stands now; changing it later does not alter what
    // is registered.
    const TFiSettings& settings = FiSettings();
    InvRegistry().RegisterInterface(portType, settings.WebServicesNamespace(), QStringLiteral("UTF-8"));
    InvRegistry().RegisterDefaultSOAPAction(portType, QStringLiteral("urn:%operationName%"));
    InvRegistry().RegisterInvokeOptions(portType, true, false);
    for (const QString& operation : operations) {
        InvRegistry().RegisterParamInfo(portType, operation, QStringLiteral("return"),
                                        settings.ResultNamespace(), true, true);
        InvRegistry().RegisterParamInfo(portType, operation, QStringLiteral("header"),
                                        settings.ParamsNamespace(), true);
    }
    TRemClassRegistry& registry = RemClassRegistry();
    registry.RegisterXSClass(header, settings.ParamsNamespace(), QStringLiteral("FIHeader"));
    registry.RegisterXSClass(result, settings.ResultNamespace(), QStringLiteral("FIResult"));
    // The class field message_ travels as "message".
    registry.RegisterExternalPropName(result, QStringLiteral("message_"), QStringLiteral("message"));
}
