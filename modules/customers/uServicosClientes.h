#pragma once
// What the customer forms ask of the database beyond their own datasets: bound queries into client
// datasets, and the customer look-ups of the general modules (duplicate phones and e-mails, the
// postal-code range of a state, the credit position, the SMS flag of a branch).

#include <QString>
#include <QVariant>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"

// Named values for a statement, each bound with the type it was given.
class TValoresSQL {
public:
    TValoresSQL& Texto(const QString& nome, const QString& valor);
    TValoresSQL& Inteiro(const QString& nome, qint64 valor);
    TValoresSQL& Numero(const QString& nome, double valor);
    TValoresSQL& Data(const QString& nome, TDateTime valor);
    TValoresSQL& Nulo(const QString& nome, TFieldType tipo);
    // A text that is a number goes in as one; anything else (empty included) as null.
    TValoresSQL& InteiroDoTexto(const QString& nome, const QString& texto);

    TParams Params;
};

// The rows of a query on the shared connection, in a new client dataset.
std::unique_ptr<TClientDataSet> ConsultaDataSet(const QString& sql, const TParams& params = TParams());
// The first column of the first row; an invalid value when there is no row.
QVariant PrimeiroValorSQL(const QString& sql, const TParams& params = TParams());
// A statement on the shared connection; the rows it touched.
int ExecutaSQL(const QString& sql, const TParams& params = TParams());
// "insert into <tabela> (<names>) values (:<names>)" with the values given.
void InsereLinha(const QString& tabela, const TValoresSQL& valores);

// A value of the session's company and branch (EMPRESA, REVENDA bound), as text.
QString ParametroRevenda(const QString& coluna, const QString& tabela);

// Name of a customer other than CodCli that uses the phone or the mobile; empty when none.
QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                          const QString& celular, int CodCli);
// Name of a customer other than CodCli that uses one of the e-mails; empty when none.
QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli);
// The postal code lies in its state's range (a state without a range takes any code).
bool ChecaCEP(qint64 pfCep, const QString& pfEstado);
QString FaixaCEPValidos(const QString& pfEstado);
bool UsaSMS(int iPfEmpresa, int iPfRevenda);
// The customer's open balance falling due from the date on (term) and before it (overdue), in the
// branch; returns 0.
int VerificaCreditoCliente(int Empresa, int Revenda, int Cliente, TDateTime DataProcessamento,
                           double& dPfTotPrazo, double& dPfTotVencido);
