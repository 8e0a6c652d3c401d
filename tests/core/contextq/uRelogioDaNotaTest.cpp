// The database clock of one invoice: read once while the invoice is written, read again for the
// next one, and never kept from a failed read.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ContextoNoBanco.h"
#include "core/connection/uRelogioDaNota.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"

namespace {

class RelogioDaNota : public ContextoNoBanco {
protected:
    qint64 Comandos() const { return dmConexao->SQLConnection->StatementCounts().Executed; }
};

TEST_F(RelogioDaNota, AnInvoiceReadsTheServerClockOnceAndEachFormTakesItsOwnHoursAndDate) {
    Aplicacao->QtdHorasDifServidor = 3;
    Aplicacao->DataProcessamento = EncodeDate(2020, 2, 10);
    const TRelogioDaNota nota;
    const qint64 antes = Comandos();
    const TDateTime servidor = Aplicacao->DataHora(true, false);
    const qint64 umaLeitura = Comandos() - antes;
    ASSERT_GT(umaLeitura, 0);

    EXPECT_EQ(Aplicacao->DataHora(true, true), servidor + 3.0 / 24);
    EXPECT_EQ(Aplicacao->DataHora(false, false), EncodeDate(2020, 2, 10) + Frac(servidor));
    EXPECT_EQ(Aplicacao->DataHora(true, false), servidor);
    EXPECT_EQ(Comandos() - antes, umaLeitura) << "the later reads ask the server nothing";
}

TEST_F(RelogioDaNota, TheNextInvoiceAndAReadOutsideAnInvoiceAskTheServerAgain) {
    qint64 antes = Comandos();
    {
        const TRelogioDaNota nota;
        Aplicacao->DataHora(true, false);
        Aplicacao->DataHora(true, false);
    }
    const qint64 umaLeitura = Comandos() - antes;

    antes = Comandos();
    Aplicacao->DataHora(true, false);
    Aplicacao->DataHora(true, false);
    EXPECT_EQ(Comandos() - antes, 2 * umaLeitura) << "outside an invoice every read asks";

    antes = Comandos();
    {
        const TRelogioDaNota proxima;
        Aplicacao->DataHora(true, false);
    }
    EXPECT_EQ(Comandos() - antes, umaLeitura) << "the next invoice reads its own moment";
}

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
