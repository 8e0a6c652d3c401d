// Editing rules of the cost, profitability and objective registers and of the mail datasets of the
// part-selection module: required keys, the change audit, applying at once and what a refusal undoes.

#include <QStringList>

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "platform/text/Exceptions.h"

namespace {

const QString kValor = QStringLiteral("###,###,##0.00");
const QString kContagem = QStringLiteral("##,##0");
// A year and month kept as one number, 202403, shows as 2024/03.
const QString kAnoMes = QStringLiteral("0000/00");

QString TipoAuditoria(const TDataSet& dataSet) {
    if (dataSet.State() == dsEdit) {
        return QStringLiteral("A");
    }
    return dataSet.State() == dsInsert ? QStringLiteral("I") : QString();
}

// Joins the key values with hyphens in the order of the list: company 1, branch 2, department 3
// and month 202403 give 1-2-3-202403. Changing the order of a key list changes the keys written to
// the audit.
QString Chave(const TDataSet& dataSet, const QStringList& campos) {
    QStringList partes;
    for (const QString& campo : campos) {
        const TField& valor = dataSet.FieldByName(campo);
        partes << (valor.DataType() == ftTimeStamp || valor.DataType() == ftDateTime ? DateTimeToStr(valor.AsDateTime())
                                                                                    : valor.AsString());
    }
    return partes.join(QLatin1Char('-'));
}

// The change audit, when the general functions are there to keep it.
void Audita(TDataSet& dataSet, const QString& tabela, const QString& chave, const QString& tipo) {
    if (dmFuncoesGerais != nullptr && !tipo.isEmpty()) {
        dmFuncoesGerais->GravaLogAlteracao(dataSet, tabela, chave, tipo, -1, -1);
    }
}

void Formata(TDataSet& dataSet, const QStringList& campos, const QString& formato) {
    for (const QString& campo : campos) {
        // A field absent from the result is skipped, so one list of names can serve statements
        // with different columns.
        if (TField* field = dataSet.FindField(campo)) {
            field->DisplayFormat = formato;
        }
    }
}

}  // namespace

// Hooks the editing events of one register. With aplicaAoGravar a post is checked for its key,
// audited and applied at once; without it the post is just audited and the caller applies it.
// Deletions are applied at once in both cases. The handlers keep their own copies of the table
// name and key list but hold this module by pointer, so they must not fire after it is gone.
void TdmGeralBD::LigaRegistro(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave,
                              bool aplicaAoGravar) {
    dataSet.BeforePost = [this, tabela, chave, aplicaAoGravar](TDataSet& gravando) {
        if (aplicaAoGravar) {
            for (const QString& campo : chave) {
                // An empty key field stops the post before anything is audited or sent. Datasets
                // applied by the caller skip this test.
                if (gravando.FieldByName(campo).IsNull()) {
                    Abort();
                }
            }
        }
        // The type has to be read while the dataset is still in edit or insert state. By AfterPost
        // that state is over, so the value waits in sPvTipoAuditoria.
        sPvTipoAuditoria = TipoAuditoria(gravando);
        // A change applied at once is audited with its apply; one the caller applies, now.
        if (!aplicaAoGravar) {
            Audita(gravando, tabela, Chave(gravando, chave), sPvTipoAuditoria);
        }
    };
    if (aplicaAoGravar) {
        dataSet.AfterPost = [this, tabela, chave](TDataSet& gravado) {
            auto& cds = static_cast<TClientDataSet&>(gravado);
            // Opened before the audit and the apply, so that both come before the Confirma or
            // Desfaz that closes the block.
            Pecas::TBlocoAplicacao bloco;
            Audita(cds, tabela, Chave(cds, chave), sPvTipoAuditoria);
            // With -1 there is no limit of errors to stop at, and the result is the number of
            // records refused.
            if (cds.ApplyUpdates(-1) > 0) {
                bloco.Desfaz();
                // The refused values stay in the record, open for correction or cancelling.
                cds.Edit();
                return;
            }
            bloco.Confirma();
        };
        dataSet.AfterCancel = [](TDataSet& cancelado) {
            auto& cds = static_cast<TClientDataSet&>(cancelado);
            // After a refusal the posted change is still pending, and cancelling the edit drops
            // just what was typed since. CancelUpdates discards the refused change too, together
            // with whatever else is pending in the dataset.
            if (cds.ChangeCount() > 0) {
                cds.CancelUpdates();
            }
        };
    }
    dataSet.BeforeDelete = [this](TDataSet& excluindo) {
        auto& cds = static_cast<TClientDataSet&>(excluindo);
        // Once the row is deleted its key can no longer be read from the dataset, so a copy of the
        // data is kept, placed on the same record. SetRecNo must follow SetData, which loads the
        // rows it moves among.
        cdsLcDelete = std::make_unique<TClientDataSet>();
        cdsLcDelete->SetData(cds.Data());
        cdsLcDelete->SetRecNo(cds.RecNo());
    };
    dataSet.AfterDelete = [this, tabela, chave](TDataSet& excluido) {
        auto& cds = static_cast<TClientDataSet&>(excluido);
        Pecas::TBlocoAplicacao bloco;
        if (cds.ApplyUpdates(-1) > 0) {
            bloco.Desfaz();
            // The refused deletion is taken back, and the row returns to the dataset.
            cds.CancelUpdates();
            return;
        }
        if (cdsLcDelete) {
            // Recorded after the apply succeeds, from the copy made in BeforeDelete.
            Audita(*cdsLcDelete, tabela, Chave(*cdsLcDelete, chave), QStringLiteral("E"));
        }
        bloco.Confirma();
    };
}

void TdmGeralBD::LigaRegistros() {
    const QStringList chave = {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("DEPARTAMENTO"),
                               QStringLiteral("ANO_MES")};
    // The lot register adds LOTE_ECONOMICO to the common key, since one month can hold several
    // lots. These lists must agree with the key fields the server marks for the same tables.
    LigaRegistro(*cdscustoRentabilidade, QStringLiteral("GER_CUSTO_RENTABILIDADE"), chave, true);
    LigaRegistro(*cdsCustoRentabilidadeLote, QStringLiteral("GER_CUSTO_RENTABILIDADE_LOTE"),
                 chave + QStringList{QStringLiteral("LOTE_ECONOMICO")}, true);
    LigaRegistro(*cdsObjetivoDepartamento, QStringLiteral("GER_OBJETIVO_DEPARTAMENTO"), chave, true);
    const QStringList chaveMensagem = {QStringLiteral("DTA_MENSAGEM"), QStringLiteral("USUARIO_ORIGEM"),
                                       QStringLiteral("USUARIO_DESTINO")};
    // Mail is posted without the key test and without applying; received and sent messages share
    // one table and one key.
    LigaRegistro(*cdsMensagemRec, QStringLiteral("GER_MENSAGEM"), chaveMensagem, false);
    LigaRegistro(*cdsMensagemEnv, QStringLiteral("GER_MENSAGEM"), chaveMensagem, false);
    for (TClientDataSet* custo : {cdscustoRentabilidade, cdsCustoRentabilidadeLote}) {
        custo->AfterOpen = [](TDataSet& dataSet) {
            Formata(dataSet, {QStringLiteral("PERCENTUAL")}, kContagem);
            Formata(dataSet, {QStringLiteral("ANO_MES")}, kAnoMes);
        };
    }
    // Set at each opening on the fields the result brings: amounts with two decimals, head counts,
    // vehicle counts and payment terms as whole numbers.
    cdsObjetivoDepartamento->AfterOpen = [](TDataSet& dataSet) {
        Formata(dataSet,
                {QStringLiteral("VAL_OBJETIVO_PECAS"), QStringLiteral("VAL_DESPESA_PECAS"),
                 QStringLiteral("VAL_OBJETIVO_SERVICOS"), QStringLiteral("VAL_DESPESA_SERVICOS"),
                 QStringLiteral("VAL_MARGEM_PECAS"), QStringLiteral("VAL_OBJETIVO_ESTOQUE"),
                 QStringLiteral("VAL_OBJETIVO_COMPRA"), QStringLiteral("VAL_FOLHA_PAGAMENTO"),
                 QStringLiteral("VAL_BONUS_PECAS"), QStringLiteral("VAL_OUTRAS_DESPESAS"),
                 QStringLiteral("VAL_OUTRAS_RECEITAS"), QStringLiteral("VAL_DESPESAS_SEMI_FIXAS"),
                 QStringLiteral("VAL_RATEIO_ADMINISTRATIVO"), QStringLiteral("VAL_DESPESAS_ADM_CONCESSAO"),
                 QStringLiteral("VAL_COBERTURA_FIXA"), QStringLiteral("VAL_DWP"), QStringLiteral("VAL_ISC")},
                kValor);
        Formata(dataSet,
                {QStringLiteral("QTD_VENDEDORES"), QStringLiteral("QTD_PRODUTIVOS"),
                 QStringLiteral("QTD_FUNCIONARIOS_ADM"), QStringLiteral("PRAZO_MEDIO_PAGAMENTO"),
                 QStringLiteral("PRAZO_MEDIO_RECEBIMENTO"), QStringLiteral("QTD_VEICULOS_OBJETIVO"),
                 QStringLiteral("QTD_VEICULOS_VENDIDOS")},
                kContagem);
        Formata(dataSet, {QStringLiteral("ANO_MES")}, kAnoMes);
    };
}
