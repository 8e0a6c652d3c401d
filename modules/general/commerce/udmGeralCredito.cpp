// Credit-related answers of the general client module: each answered by the server twin.

#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/data/ClientDataSet.h"

// Forwards credit, approval and date questions to dmGeralServer_. Dates cross as text, written by
// DateTimeToStr and read back by StrToDateTime, so both sides must keep the same date format. The
// open-titles answer crosses as a data packet and is loaded into a dataset here.
double TdmGeral::BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual) {
    return dmGeralServer_->BuscaValoresNaoFaturados(pCliente, pGrupo, pcontato, pConsideraContatoAtual);
}

int TdmGeral::ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                       const QString& Tipo_Servico_os) {
    return dmGeralServer_->ValidaClienteFaturamento(Empresa, Revenda, Contato, Nro_os, ClienteFat,
                                                    Tipo_Servico_os);
}

bool TdmGeral::ValorTitulosAbertoMensal(TClientDataSet*& pDatset, int pCliente, int pGrupo) {
    // The pointer's former value is overwritten without being freed, so a caller must not pass its
    // only reference to a live dataset.
    pDatset = new TClientDataSet(this);
    TDataPacket tabela;
    const bool resultado = dmGeralServer_->ValorTitulosAbertoMensal(tabela, pCliente, pGrupo);
    // Loaded whatever the result, so the caller gets a dataset even on false.
    pDatset->SetData(tabela);
    return resultado;
}

// Aprovacao is passed on by reference, so what the server side writes there reaches the caller's
// variable.
int TdmGeral::BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao,
                                     int Condicao, double Valor_aprovacao) {
    return dmGeralServer_->BuscaSituacaoAprovacao(Empresa, Revenda, Contato, Funcao, Aprovacao, Condicao,
                                                  Valor_aprovacao);
}

int TdmGeral::BuscaStatusLeads(int Status, TDateTime DtaContato) {
    return dmGeralServer_->BuscaStatusLeads(Status, DateTimeToStr(DtaContato));
}

int TdmGeral::NroFeriados(TDateTime DataIni, TDateTime DataFim) {
    return dmGeralServer_->NroFeriados(DateTimeToStr(DataIni), DateTimeToStr(DataFim));
}

TDateTime TdmGeral::CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase) {
    return StrToDateTime(dmGeralServer_->CalculaDataValidade(Empresa, Revenda, NroDias, DateTimeToStr(DataBase)));
}
