#pragma once
// Approval state of a contact, alert state of a lead, non-working minutes of a span and validity
// dates that skip holidays, from the approvals table and the branch's calendar.

#include "platform/datetime/DateTime.h"

// State of the newest request of the contact for the function (Condicao -1 and Valor_aprovacao 0
// leave those out): 0 none, 1 waiting, 2 refused, 3 approved; Aprovacao gets its number.
int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                           double Valor_aprovacao);
// For Status 1 or 2: 1, 2 or 3 as the working hours since DtaContato reach the branch's alert
// hours; any other status as given.
int BuscaStatusLeads(int Status, TDateTime DtaContato);
// Minutes of the non-working days of the session branch from DataIni to DataFim.
int NroFeriados(TDateTime DataIni, TDateTime DataFim);
// DataBase plus NroDias, moved past the holidays of the branch's calendar.
TDateTime CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase);
