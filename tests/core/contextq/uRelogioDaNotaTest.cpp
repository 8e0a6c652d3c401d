// The database clock of one invoice: read once while the invoice is written, read again for the
// next one, and never kept from a failed read.
#include <gtest/gtest.h>

#include <QThread>
#include <cmath>
#include <stdexcept>

#include "ContextoNoBanco.h"
#include "core/connection/uRelogioDaNota.h"
#include "platform/text/NumberText.h"

namespace {

class RelogioDaNota : public ContextoNoBanco {
protected:
    // Until the clock's second is past the moment's: a moment read again would differ from then on.
    static void EsperaOProximoSegundo(TDateTime Momento) {
        // A moment is counted in days, so multiplying by 86400 gives seconds. Adding 0.5 before
        // rounding down takes the nearest second and absorbs the fraction's inexactness; for
        // second 40 the loop ends at 41.
        const double segundo = std::floor(Momento * 86400.0 + 0.5);
        while (Now() * 86400.0 < segundo + 1.0) {
            QThread::msleep(10);
        }
    }
};

TEST_F(RelogioDaNota, AnInvoiceReadsTheServerClockOnceAndEachFormTakesItsOwnHoursAndDate) {
    Aplicacao->QtdHorasDifServidor = 3;
    Aplicacao->DataProcessamento = EncodeDate(2020, 2, 10);
    // The object's lifetime marks the invoice: reads made while it exists share the moment of the
    // first one.
    const TRelogioDaNota nota;
    const TDateTime servidor = Aplicacao->DataHora(true, false);
    EsperaOProximoSegundo(servidor);

    // Only the moment is shared. This form adds the branch's three hours, so 10:00 becomes 13:00,
    // and the next one joins the processing date to the server's time of day.
    EXPECT_EQ(Aplicacao->DataHora(true, true), servidor + 3.0 / 24);
    EXPECT_EQ(Aplicacao->DataHora(false, false), EncodeDate(2020, 2, 10) + Frac(servidor));
    EXPECT_EQ(Aplicacao->DataHora(true, false), servidor) << "the later reads keep the first one's moment";
}

TEST_F(RelogioDaNota, TheNextInvoiceAndAReadOutsideAnInvoiceReadTheClockAgain) {
    TDateTime primeira = 0;
    {
        const TRelogioDaNota nota;
        primeira = Aplicacao->DataHora(true, false);
    }
    EsperaOProximoSegundo(primeira);

    EXPECT_GT(Aplicacao->DataHora(true, false), primeira) << "outside an invoice every read asks";
    const TRelogioDaNota proxima;
    EXPECT_GT(Aplicacao->DataHora(true, false), primeira) << "the next invoice reads its own moment";
}

// The failing read keeps no moment, so the next one calls the clock and gets 100.5, which stays
// although the clock moves to 100.75. The next invoice makes the second reading, and the call
// outside any invoice the third.
TEST(RelogioDaNotaSemBanco, EachInvoiceKeepsItsOwnMomentAndAFailedReadKeepsNothing) {
    int leituras = 0;
    TDateTime servidor = 100.5;
    auto le = [&] {
        ++leituras;
        return servidor;
    };
    {
        const TRelogioDaNota nota;
        EXPECT_THROW(TRelogioDaNota::Momento([]() -> TDateTime { throw std::runtime_error("caiu"); }),
                     std::runtime_error);
        EXPECT_EQ(TRelogioDaNota::Momento(le), 100.5);
        servidor = 100.75;
        EXPECT_EQ(TRelogioDaNota::Momento(le), 100.5);
        EXPECT_EQ(leituras, 1);
    }
    EXPECT_FALSE(TRelogioDaNota::Ativo());
    {
        const TRelogioDaNota proxima;
        EXPECT_EQ(TRelogioDaNota::Momento(le), 100.75) << "no moment passes from one invoice to the next";
    }
    EXPECT_EQ(TRelogioDaNota::Momento(le), 100.75);
    EXPECT_EQ(leituras, 3);
}

}  // namespace
