#include <gtest/gtest.h>

#include <QDateTime>

#include "ServicosNfeNoBanco.h"
#include "modules/general/udmFuncoesGeraisNfe.h"

namespace {

class ClienteNfe : public ServicosNfeNoBanco {};

}  // namespace

TEST_F(ClienteNfe, TimeZoneComesFromTheBranchElseFromTheSystem) {
    EXPECT_EQ(NfeCliente::BuscaFusoHorario(1, 1), -QDateTime::currentDateTime().offsetFromUtc() / 60);
    Executa("update GER_REVENDA set FUSO_HORARIO = 240 where EMPRESA = 1 and REVENDA = 2");
    EXPECT_EQ(NfeCliente::BuscaFusoHorario(1, 2), 240);
}

TEST_F(ClienteNfe, ReceivingBodiesFollowTheEventKindAndFallBackToTheState) {
    Executa("update GER_ESTADO set ORGAO_RECEPCAO_EVENTO_NFE = '55' where UF = 'SP'");
    Aplicacao->UFRevenda = "SP";
    EXPECT_EQ(NfeCliente::BuscaOrgaoEventoNFe(1, 1, "210210"), "91");
    EXPECT_EQ(NfeCliente::BuscaOrgaoEventoNFe(1, 1, "110111"), "35");
    EXPECT_EQ(NfeCliente::BuscaOrgaoRecepcaoEvento(1, 1), "35");
    Executa("update GER_NFE_WEBSERVICE set HOM_ORGAO_EVENTO = '0', HOM_ORGAO_MANDEST = null");
    EXPECT_EQ(NfeCliente::BuscaOrgaoEventoNFe(1, 1, "210210"), "55");
    EXPECT_EQ(NfeCliente::BuscaOrgaoRecepcaoEvento(1, 1), "55");
    Executa("update GER_NFE_WEBSERVICE set TIPO_AUTORIZADO = 'SV'");
    EXPECT_EQ(NfeCliente::BuscaOrgaoRecepcaoEvento(1, 1), "91");
}

TEST_F(ClienteNfe, QueryDateReadsBackWhatItWrites) {
    TDateTime momento = 0;
    QString status, motivo, protocolo;
    NfeCliente::ConsultaNfe("35261241552908000276550010000004211000004217", status, motivo, protocolo, momento);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", momento), "14/12/2026 10:00:00");
}
