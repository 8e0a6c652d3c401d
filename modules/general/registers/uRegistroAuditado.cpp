/*
 * Hooks a dataset's events so that saving or deleting a record writes an audit entry and applies
 * the change in one database block. The Before events note what the After events need: the kind of
 * change, or a copy of the data with the record about to go. TBlocoGravacao ties log and change
 * together, so both are kept or both undone.
 */
#include "modules/general/registers/uRegistroAuditado.h"

#include <utility>

#include "core/connection/uDataModulePair.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

// Reads a list such as "EMPRESA:I;NOME:A;INICIO:D", where A makes a string, D a date with time,
// and other letters or a missing type an integer.
void DeclaraParametros(TClientDataSet& dataSet, const char* parametros) {
    for (const QString& parametro :
         QString::fromLatin1(parametros).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString nome = parametro.section(QLatin1Char(':'), 0, 0);
        const QString tipo = parametro.section(QLatin1Char(':'), 1);
        dataSet.Params.CreateParam(tipo == QLatin1String("A")   ? ftString
                                   : tipo == QLatin1String("D") ? ftDateTime
                                                                : ftInteger,
                                   nome);
    }
}

// Joins the key values in the order of campos: 1, 2 and 350 become "1-2-350".
QString ChaveAuditoria(const TDataSet& dataSet, const QStringList& campos) {
    QStringList partes;
    for (const QString& campo : campos) {
        partes.append(dataSet.FieldByName(campo).AsString());
    }
    return partes.join(QLatin1Char('-'));
}

// Without a running transaction the block starts its own; inside one it sets a savepoint, so that
// a failure undoes this block's work and leaves the outer transaction to its owner.
TBlocoGravacao::TBlocoGravacao(TSQLDataSet& comandos)
    : comandos_(comandos), propria_(!dmConexao->SQLConnection->InTransaction()) {
    if (propria_) {
        dmConexao->SQLConnection->StartTransaction();
    } else {
        comandos_.PSStartSavepoint();
    }
}

// A block left without Termina, as when an exception passes through, is rolled back.
TBlocoGravacao::~TBlocoGravacao() {
    if (aberto_) {
        try {
            Termina(false);
        } catch (...) {
            // Already failing: the caller's exception is the one to report.
        }
    }
}

void TBlocoGravacao::Termina(bool confirma) {
    // Cleared first, so that the destructor does not try to end the block a second time when the
    // commit itself throws.
    aberto_ = false;
    if (!propria_) {
        comandos_.PSEndSavepoint(confirma);
    } else if (confirma) {
        dmConexao->SQLConnection->Commit();
    } else {
        dmConexao->SQLConnection->Rollback();
    }
}

void AuditaRegistro(TClientDataSet& dataSet, const TRegraAuditada& regra,
                    std::unique_ptr<TClientDataSet>& cdsLcDelete, std::function<TSQLDataSet&()> comandos) {
    // Shared by the two handlers below: the edit or insert state is known before the post and gone
    // after it.
    auto tipo = std::make_shared<QString>();
    dataSet.BeforePost = [regra, tipo](TDataSet& ds) {
        *tipo = ds.State() == dsEdit     ? QStringLiteral("A")
                : ds.State() == dsInsert ? QStringLiteral("I")
                                         : QString();
        if (regra.antesGravar) {
            regra.antesGravar(static_cast<TClientDataSet&>(ds));
        }
    };
    dataSet.AfterPost = [regra, tipo, comandos](TDataSet& ds) {
        auto& cds = static_cast<TClientDataSet&>(ds);
        // Takes the kind and empties it, so that it cannot carry over to a later post.
        const QString tipoAlteracao = std::exchange(*tipo, QString());
        int erros = 0;
        {
            TBlocoGravacao bloco(comandos());
            if (regra.comAplicacao) {
                regra.comAplicacao(cds);
            }
            if (!tipoAlteracao.isEmpty()) {
                dmFuncoesGerais->GravaLogAlteracao(cds, regra.tabela, ChaveAuditoria(cds, regra.chave),
                                                   tipoAlteracao, -1, -1);
            }
            // -1 sets no limit on errors: all pending changes are tried and the number refused
            // comes back. One refusal is enough to roll back the block, log entry included.
            erros = cds.ApplyUpdates(-1);
            if (erros == 0 && regra.aposAplicar) {
                regra.aposAplicar(cds);
            }
            bloco.Termina(erros == 0);
        }
        // The block has ended by now, so the refused record is dropped or reopened for editing
        // outside it.
        if (erros > 0) {
            if (regra.recusa == TRecusaPost::Descarta) {
                cds.CancelUpdates();
            } else {
                cds.Edit();
            }
        } else if (regra.releAposGravar) {
            cds.Refresh();
        }
    };
    // The copy holds every row, whatever the register's filter: the deleted record is found by its
    // key, not by its position in the view.
    dataSet.BeforeDelete = [regra, &cdsLcDelete](TDataSet& ds) {
        auto& cds = static_cast<TClientDataSet&>(ds);
        if (regra.antesExcluir) {
            regra.antesExcluir(cds);
        }
        QVariantList valores;
        for (const QString& campo : regra.chave) {
            valores.append(cds.FieldByName(campo).Value());
        }
        // Replaces the copy of an earlier deletion. The handlers hold a reference to the caller's
        // pointer, which must outlive their use.
        cdsLcDelete = std::make_unique<TClientDataSet>();
        cdsLcDelete->SetData(cds.Data());
        if (!cdsLcDelete->Locate(regra.chave.join(QLatin1Char(';')), valores)) {
            // When the key is not found, the record number serves as the fallback.
            cdsLcDelete->SetRecNo(cds.RecNo());
        }
    };
    dataSet.AfterDelete = [regra, &cdsLcDelete, comandos](TDataSet& ds) {
        auto& cds = static_cast<TClientDataSet&>(ds);
        int erros = 0;
        try {
            TBlocoGravacao bloco(comandos());
            dmFuncoesGerais->GravaLogAlteracao(*cdsLcDelete, regra.tabela,
                                               ChaveAuditoria(*cdsLcDelete, regra.chave), QStringLiteral("E"),
                                               -1, -1);
            erros = cds.ApplyUpdates(-1);
            bloco.Termina(erros == 0);
        } catch (...) {
            // The block was already rolled back while the exception left the try; cancelling the
            // updates now brings the deleted row back on the client before the caller gets the
            // exception.
            cds.CancelUpdates();
            throw;
        }
        if (erros > 0) {
            cds.CancelUpdates();
        }
    };
    dataSet.AfterCancel = &TDataModuleClient::cdsPadraoAfterCancel;
    dataSet.OnReconcileError = &TDataModuleClient::cdsPadraoReconcileError;
}
