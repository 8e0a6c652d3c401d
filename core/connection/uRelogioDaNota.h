#pragma once
// The database clock of one invoice's transaction: while an object lives, the server's clock is read
// at the first read and every later read in the same invoice gives that moment. Each value an
// invoice stores with the clock (its operation, its contact, its options row, its audit headers, its
// notices) is the moment the invoice was written; reads milliseconds apart inside one transaction
// would only tell those values apart when a second ticks between them. The next invoice reads the
// clock again: a moment is never carried from one invoice to another.

#include <functional>
#include <optional>

#include "platform/datetime/DateTime.h"

class TRelogioDaNota {
public:
    TRelogioDaNota();
    ~TRelogioDaNota();
    TRelogioDaNota(const TRelogioDaNota&) = delete;
    TRelogioDaNota& operator=(const TRelogioDaNota&) = delete;

    // Whether an invoice is being written.
    static bool Ativo();
    // The server's clock as Le reads it: within an invoice its first reading, else Le's.
    static TDateTime Momento(const std::function<TDateTime()>& Le);

private:
    std::optional<TDateTime> momento_;
    TRelogioDaNota* anterior_;
};
