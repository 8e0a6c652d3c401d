#pragma once
// The extended credit check of a customer: its open receivables (or its group's) against the
// credit limit, overall or month by month along the instalments of the sale, then the basic check.

#include <QString>
#include <functional>

// The basic check, given the processing date as date-time text and the database kind.
using TCreditoBasico = std::function<int(const QString& DataProcessamento, const QString& BancoDados)>;

// 14 when the open amount exceeds the limit, else the basic check's code; dPfTotPrazo and
// dPfTotVencido receive the open and the overdue amounts. The services not yet invoiced count as
// open when the branch says so, service Contato only with pConsideraContatoAtual.
int VerificaCreditoClienteB(int Cliente, int Contato, int Status, double& dPfTotPrazo, double& dPfTotVencido,
                            const QString& pParcelas, bool pConsideraContatoAtual,
                            const TCreditoBasico& CreditoBasico);
