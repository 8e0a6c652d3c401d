#pragma once
// The invokable interface of the GM workshop scheduling service: sending an appointment and the
// conversion of an appointment into a workshop order, each with its parameters as text. Registered
// with the invocation registry when the module library loads; nothing in the program implements it.

#include <QString>

class IVornOssGM {
public:
    virtual ~IVornOssGM() = default;
    virtual QString EnviaAgendamento(const QString& Parametros) = 0;
    virtual QString EnviaConversaoOS(const QString& Parametros) = 0;
};

// The interface's port type in the invocation registry.
inline constexpr const char* kPortTypeIVornOssGM = "IVornOssGM";
