#pragma once
// Errors of the dataset layer: EDatabaseError for every misuse or refusal of a dataset,
// EReconcileError for a row that the database refused while a change log was applied.

#include <QString>

#include "platform/text/Exceptions.h"

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

class EReconcileError : public EDatabaseError {
public:
    EReconcileError(QString message, QString context, int errorCode = 0)
        : EDatabaseError(std::move(message)), Context(std::move(context)), ErrorCode(errorCode) {}

    QString Context;
    int ErrorCode = 0;
};
