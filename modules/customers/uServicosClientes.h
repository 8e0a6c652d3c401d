#pragma once
// What the customer forms ask of the database beyond their own datasets: bound queries into client
// datasets, and the customer look-ups of the general modules (duplicate phones and e-mails, the
// postal-code range of a state, the credit position, the SMS flag of a branch).

#include <QString>
#include <QVariant>
#include <memory>

#include "modules/general/commerce/uGeralConsultas.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"

// The rows of a query on the shared connection, in a new client dataset.
std::unique_ptr<TClientDataSet> ConsultaDataSet(const QString& sql, const TParams& params = TParams());
// "insert into <tabela> (<names>) values (:<names>)" with the values given.
void InsereLinha(const QString& tabela, const TValoresSQL& valores);

// A value of the session's company and branch (EMPRESA, REVENDA bound), as text.
QString ParametroRevenda(const QString& coluna, const QString& tabela);

// The postal code lies in its state's range (a state without a range takes any code).
bool ChecaCEP(qint64 pfCep, const QString& pfEstado);
QString FaixaCEPValidos(const QString& pfEstado);
bool UsaSMS(int iPfEmpresa, int iPfRevenda);
// The general module's extended credit check of a bare customer: its open (term) and overdue
// receivables, and the check's code.
int VerificaCreditoCliente(int Empresa, int Revenda, int Cliente, TDateTime DataProcessamento,
                           double& dPfTotPrazo, double& dPfTotVencido);
