/*
 * Moves a branch's link in EIS_REVENDA through the shared dataset cdsRevendaEIS, which each query
 * closes and reopens. AtualizaRevendaEIS first zeroes the QUELTA codes in the row that held the
 * branch, then IncluiRevendaEIS edits or inserts the row of the chosen EIS pair. The release has
 * to be written before the second query replaces the rows. A refused write raises EDatabaseError,
 * which stops the caller's save.
 */
#include "modules/general/uSkarnMetodos.h"

#include <QString>

#include "core/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

void AbreRevendaEIS(const QString& sql) {
    TClientDataSet& cds = *dmGeral->cdsRevendaEIS;
    cds.Close();
    cds.CommandText = sql;
    cds.Open();
}

// The mapping is part of the branch's save: a refused row fails the whole save.
void Grava(TClientDataSet& cds) {
    cds.Post();
    // A change still pending after Post counts as a refused row. It is dropped before the raise,
    // so the shared dataset does not keep it.
    if (cds.ChangeCount() > 0) {
        cds.CancelUpdates();
        throw EDatabaseError(QStringLiteral("EIS_REVENDA"));
    }
}

void Inteiro(TClientDataSet& cds, const char* campo, int valor) {
    cds.FieldByName(QString::fromLatin1(campo)).SetAsInteger(valor);
}

}  // namespace

void AtualizaRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS) {
    AbreRevendaEIS(
        QStringLiteral(" select *                   from EIS_REVENDA        where EMPRESA_QUELTA = ") +
        QString::number(Empresa) + QStringLiteral("    and REVENDA_QUELTA = ") + QString::number(Revenda));
    TClientDataSet& cds = *dmGeral->cdsRevendaEIS;
    if (!cds.IsEmpty()) {
        cds.Edit();
        Inteiro(cds, "EMPRESA_QUELTA", 0);
        Inteiro(cds, "REVENDA_QUELTA", 0);
        Grava(cds);
    }
    // Runs even when no old row was found. With an EIS code of 0 it returns at once, and the
    // branch stays released.
    IncluiRevendaEIS(Empresa, Revenda, EmpresaEIS, RevendaEIS);
}

void IncluiRevendaEIS(int Empresa, int Revenda, int EmpresaEIS, int RevendaEIS) {
    if (EmpresaEIS <= 0 || RevendaEIS <= 0) {
        return;
    }
    AbreRevendaEIS(QStringLiteral(" select *              from EIS_REVENDA   where EMPRESA =   ") +
                   QString::number(EmpresaEIS) + QStringLiteral("    and REVENDA =   ") +
                   QString::number(RevendaEIS));
    TClientDataSet& cds = *dmGeral->cdsRevendaEIS;
    // An existing row for the pair is taken over, replacing the branch codes it held.
    if (!cds.IsEmpty()) {
        cds.Edit();
    } else {
        const bool existe =
            dmConexao->SQLConnection
                ->OpenCursor(QStringLiteral("select EMPRESA from EIS_EMPRESA where EMPRESA = ") +
                             QString::number(EmpresaEIS))
                ->Next();
        // EIS_EMPRESA gets a row holding just the company code before the first branch of that
        // company is mapped.
        if (!existe && !dmConexao->ExecutaDML(QStringLiteral(" insert into EIS_EMPRESA (EMPRESA) values (") +
                                              QString::number(EmpresaEIS) + QStringLiteral(") "))) {
            throw EDatabaseError(dmConexao->GetMensagemErro());
        }
        cds.Insert();
    }
    Inteiro(cds, "EMPRESA", EmpresaEIS);
    Inteiro(cds, "REVENDA", RevendaEIS);
    Inteiro(cds, "EMPRESA_QUELTA", Empresa);
    Inteiro(cds, "REVENDA_QUELTA", Revenda);
    Grava(cds);
}
