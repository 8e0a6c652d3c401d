#pragma once
// What a customer (or every customer of a group) owes in services still open and not invoiced:
// counter sales, workshop orders and workshop budgets of every company and branch, each added
// when the branch's financial parameters say so.

// pGrupo other than 0 takes the group's customers in place of pCliente; with pcontato 1 or above
// and pConsideraContatoAtual false, that service is left out.
double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);
