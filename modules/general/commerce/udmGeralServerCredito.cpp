// Credit-related answers of the general server module: unbilled services, the billing customer,
// approvals, lead alerts and the branch's holidays.

#include "modules/general/commerce/uGeralAprovacaoPrazos.h"
#include "modules/general/commerce/uGeralFaturamento.h"
#include "modules/general/commerce/uGeralNaoFaturados.h"
#include "modules/general/session/udmGeralServer.h"

// Routes credit and calendar questions to free functions of the same name, where the leading ::
// keeps a member from calling itself. Dates arrive as text and become TDateTime before the call;
// the validity date goes back as text, which the client module parses again.
double TdmGeralServer::BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato,
                                                bool pConsideraContatoAtual) {
    return ::BuscaValoresNaoFaturados(pCliente, pGrupo, pcontato, pConsideraContatoAtual);
}

int TdmGeralServer::ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                             const QString& Tipo_Servico_os) {
    return ::ValidaClienteFaturamento(Empresa, Revenda, Contato, Nro_os, ClienteFat, Tipo_Servico_os);
}

// The rows travel in the packet and the verdict in the return value, so neither can stand in for
// the other.
bool TdmGeralServer::ValorTitulosAbertoMensal(TDataPacket& pDatset, int pCliente, int pGrupo) {
    return ::ValorTitulosAbertoMensal(pDatset, pCliente, pGrupo);
}

// Aprovacao stays a reference down to the free function, which can thus answer through it as well
// as through the result.
int TdmGeralServer::BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao,
                                           int Condicao, double Valor_aprovacao) {
    return ::BuscaSituacaoAprovacao(Empresa, Revenda, Contato, Funcao, Aprovacao, Condicao, Valor_aprovacao);
}

int TdmGeralServer::BuscaStatusLeads(int Status, const QString& DtaContato) {
    return ::BuscaStatusLeads(Status, StrToDateTime(DtaContato));
}

// Both ends are parsed from what DateTimeToStr wrote in the client module, so a change of date
// format must be made on both sides.
int TdmGeralServer::NroFeriados(const QString& DataIni, const QString& DataFim) {
    return ::NroFeriados(StrToDateTime(DataIni), StrToDateTime(DataFim));
}

QString TdmGeralServer::CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString& DataBase) {
    return DateTimeToStr(::CalculaDataValidade(Empresa, Revenda, NroDias, StrToDateTime(DataBase)));
}
