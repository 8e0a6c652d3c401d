/*
 * Checks what the program does when the database refuses a changed row. Changes posted to a client
 * dataset wait in its log until ApplyUpdates sends them; a refused row calls OnReconcileError, and
 * the action set there decides what becomes of it. The tests open TReconcileErrorForm inside that
 * handler or let TrataErroReconciliacao ask the user. One fixture provokes refusals with a
 * duplicate key or a deleted row, the other with a value changed in the database after it was
 * read. The change log and the row are examined afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "core/connection/ReconcileError.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "core/connection/udmConexaoServer.h"
#include "platform/data/DataSetProvider.h"
#include "platform/sql/SQLDataSet.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

QStringList Cabecalhos(const QTableWidget& grade) {
    QStringList cabecalhos;
    for (int c = 0; c < grade.columnCount(); ++c) {
        cabecalhos.append(grade.horizontalHeaderItem(c)->text());
    }
    return cabecalhos;
}

// A cell without an item counts as an empty text, so the result has as many entries as the grid
// has columns and can be compared as a whole.
QStringList Linha(const QTableWidget& grade, int linha) {
    QStringList celulas;
    for (int c = 0; c < grade.columnCount(); ++c) {
        const QTableWidgetItem* item = grade.item(linha, c);
        celulas.append(item ? item->text() : QString());
    }
    return celulas;
}

TEST(ColunasReconciliacao, ByKindOfChangeAndConflict) {
    // An insert has no original value to show and a delete has no new one. The column of the
    // conflicting value comes last for a delete but stands before the original for a modify.
    const struct {
        TUpdateKind kind;
        bool conflito;
        QStringList colunas;
    } casos[] = {
        {ukDelete, false, {"Nome do Campo", "Valor Original"}},
        {ukDelete, true, {"Nome do Campo", "Valor Original", "Valor Conflitante"}},
        {ukInsert, false, {"Nome do Campo", "Inclusão Valor"}},
        {ukModify, false, {"Nome do Campo", "Alteração Valor", "Valor Original"}},
        {ukModify, true, {"Nome do Campo", "Alteração Valor", "Valor Conflitante", "Valor Original"}},
    };
    for (const auto& caso : casos) {
        // Names the kind of change in a failure message, since the cases share one line of checks.
        SCOPED_TRACE(RotuloTipoAlteracao(caso.kind).toStdString());
        EXPECT_EQ(ColunasReconciliacao(caso.kind, caso.conflito), caso.colunas);
    }
}

TEST(TextoValorCampo, UnassignedBinaryAndPlainValues) {
    TClientDataSet dataSet;
    dataSet.FieldDefs.Add(QStringLiteral("FOTO"), ftBlob);
    dataSet.FieldDefs.Add(QStringLiteral("NOME"), ftString, 20);
    dataSet.CreateDataSet();
    TField& foto = dataSet.FieldByName(QStringLiteral("FOTO"));
    TField& nome = dataSet.FieldByName(QStringLiteral("NOME"));
    // The bytes of a blob are never shown; a fixed word stands in their place.
    EXPECT_EQ(TextoValorCampo(foto, QVariant(QByteArray("\x01\x02"))), "(Binário)");
    // No value at all (nullopt) means that the field was not changed. A null value, tested below,
    // is a real one and shows as empty text.
    EXPECT_EQ(TextoValorCampo(nome, std::nullopt), "<Não Modificado>");
    EXPECT_EQ(TextoValorCampo(nome, QVariant(QStringLiteral("Ana"))), "Ana");
    EXPECT_EQ(TextoValorCampo(nome, QVariant()), "");
}

// A client dataset over GER_EMPRESA on a fresh embedded database, whose refused rows reach the
// test's handler.
class ApplyRecusado : public ConexaoDeTeste {
protected:
    void SetUp() override {
        // The base class prepares the database and dmConexao, which the lines below use, so it has
        // to run first.
        ConexaoDeTeste::SetUp();
        // Written past the client dataset, so company 1 exists before the tests try to add it
        // again.
        banco.Connection().ExecuteDirect(
            QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
        cds = dmConexao->cdsTransacao;
        cds->CommandText = QStringLiteral("select EMPRESA, NOME from GER_EMPRESA");
        cds->Open();
    }
    // Applies the change log; the handler sees the refused row while the form is open.
    void Aplica(
        const std::function<TReconcileAction(TClientDataSet&, EReconcileError&, TUpdateKind)>& handler) {
        // The callback keeps a reference to handler, which is valid while Aplica runs. It stays
        // set on the dataset afterwards, so the log should be applied through Aplica again and not
        // directly.
        cds->OnReconcileError = [&handler](TClientDataSet& dataSet, EReconcileError& error, TUpdateKind kind,
                                           TReconcileAction& action) {
            action = handler(dataSet, error, kind);
        };
        // -1 sets no limit on the number of errors; the result is the count of refused rows.
        erros = cds->ApplyUpdates(-1);
    }

    TClientDataSet* cds = nullptr;
    int erros = 0;
};

TEST_F(ApplyRecusado, RefusedInsertShowsTheNewValuesAndOKSkips) {
    cds->Append();
    // Company 1 is already in the table, so the database refuses the insert as a duplicate key.
    cds->FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    cds->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Duplicada"));
    cds->Post();
    // Shows that the handler ran; without it, an insert that was accepted would skip all the
    // checks inside.
    bool visto = false;
    Aplica([&visto](TClientDataSet& dataSet, EReconcileError& error, TUpdateKind kind) {
        visto = true;
        TReconcileErrorForm form(dataSet, kind, error);
        // isVisible is false for any widget of a window not yet shown, so the form must be on
        // screen before ActionGroup is checked.
        form.show();
        EXPECT_EQ(form.windowTitle(), "Problema na alteração - cdsTransacao");
        EXPECT_EQ(form.UpdateType->text(), "Inclusão");
        EXPECT_FALSE(form.ActionGroup->isVisible());
        // A refused insert has no conflicting values, hence nothing to narrow the list to.
        EXPECT_FALSE(form.ConflictsOnly->isEnabled());
        EXPECT_TRUE(form.ChangedOnly->isEnabled());
        EXPECT_EQ(Cabecalhos(*form.UpdateData), QStringList({"Nome do Campo", "Inclusão Valor"}));
        EXPECT_EQ(Linha(*form.UpdateData, 0), QStringList({"EMPRESA", "1"}));
        EXPECT_EQ(Linha(*form.UpdateData, 1), QStringList({"NOME", "Duplicada"}));
        form.btnOK->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // Pressing OK leaves the form with the action to return, here the one that skips the row.
        return form.AcaoSelecionada();
    });
    EXPECT_TRUE(visto);
    EXPECT_EQ(erros, 1);
    EXPECT_EQ(cds->ChangeCount(), 1);  // skipped: the row stays in the change log
}

TEST_F(ApplyRecusado, RefusedModifyListsChangedFieldsOrNoRecord) {
    cds->Edit();
    cds->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filial"));
    cds->Post();
    // The row disappears behind the dataset's back, so the update finds nothing to change. With no
    // current row to read there is no conflict column either.
    banco.Connection().ExecuteDirect(QStringLiteral("delete from GER_EMPRESA"));
    bool visto = false;
    Aplica([&visto](TClientDataSet& dataSet, EReconcileError& error, TUpdateKind kind) {
        visto = true;
        TReconcileErrorForm form(dataSet, kind, error);
        form.show();
        EXPECT_EQ(form.UpdateType->text(), "Alteração");
        EXPECT_EQ(Cabecalhos(*form.UpdateData),
                  QStringList({"Nome do Campo", "Alteração Valor", "Valor Original"}));
        EXPECT_EQ(Linha(*form.UpdateData, 1), QStringList({"NOME", "Filial", "Matriz"}));

        form.ChangedOnly->click();
        EXPECT_EQ(form.UpdateData->rowCount(), 1);
        EXPECT_EQ(Linha(*form.UpdateData, 0), QStringList({"NOME", "Filial", "Matriz"}));

        // Cancelling shows the new value as unchanged.
        form.SelecionaAcao(raCancel);
        // The list is refilled at once for the action chosen: a cancelled change no longer counts
        // as one.
        EXPECT_EQ(Linha(*form.UpdateData, 0), QStringList({"NOME", "<Não Modificado>", "Matriz"}));

        // No field holds a conflicting value: asking for conflicts only leaves nothing to list.
        form.ConflictsOnly->setChecked(true);
        form.SelecionaAcao(raSkip);
        // The empty list still has one line, which carries the notice in its first cell.
        EXPECT_EQ(form.UpdateData->rowCount(), 1);
        EXPECT_EQ(Linha(*form.UpdateData, 0), QStringList({"<Nenhum Registro>", "", ""}));

        form.btnCancelar->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        // The handler fixes the action itself, so this test says nothing about the action the form
        // would give after Cancel.
        return raAbort;
    });
    EXPECT_TRUE(visto);
}

TEST_F(ApplyRecusado, WithoutAUserTheServiceAnswers) {
    cds->Append();
    cds->FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    cds->Post();
    ScriptedDialogs dialogos;
    // One answer is queued for two calls; the second one falls back on the default button.
    dialogos.Answer(mrCancel);
    std::vector<TReconcileAction> acoes;
    auto trata = [&acoes](TClientDataSet& dataSet, EReconcileError& error, TUpdateKind kind) {
        acoes.push_back(TrataErroReconciliacao(dataSet, kind, error));
        return acoes.back();
    };
    // Neither skipping nor aborting takes the row out of the log, so the same insert can be
    // applied and refused again.
    Aplica(trata);
    Aplica(trata);  // no answer queued: the default button, OK
    // Stops before the two entries are read if the handler did not run twice.
    ASSERT_EQ(acoes.size(), 2u);
    EXPECT_EQ(acoes[0], raAbort);
    EXPECT_EQ(acoes[1], raSkip);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(dialogos.Last().Message.Caption, "Problema na alteração - cdsTransacao");
}

TEST_F(ApplyRecusado, OnScreenTheDialogDecides) {
    cds->Append();
    cds->FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    cds->Post();
    // The dialog mode is shared by the whole process, so it is kept here and put back before the
    // final check.
    const TDialogMode anterior = Dialogs().Mode();
    Dialogs().SetMode(TDialogMode::OnScreen);
    std::vector<TReconcileAction> acoes;
    auto trata = [&acoes](TClientDataSet& dataSet, EReconcileError& error, TUpdateKind kind) {
        acoes.push_back(TrataErroReconciliacao(dataSet, kind, error));
        return acoes.back();
    };
    auto pressiona = [](bool ok) {
        // The dialog is modal and holds Aplica until it closes. The click is therefore queued
        // beforehand and runs inside the dialog's own event loop; ok is copied because the timer
        // fires after pressiona has returned.
        QTimer::singleShot(0, [ok] {
            auto* form = qobject_cast<TReconcileErrorForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            (ok ? form->btnOK : form->btnCancelar)->click();
        });
    };
    pressiona(false);
    Aplica(trata);
    pressiona(true);
    Aplica(trata);
    QTimer::singleShot(0, [] {
        // When no dialog is open, nothing is closed and the missing action shows up in the final
        // comparison.
        if (QWidget* form = QApplication::activeModalWidget()) {
            form->close();  // the window's close box
        }
    });
    Aplica(trata);
    Dialogs().SetMode(anterior);
    // Cancel and the close box both abort; OK skips.
    EXPECT_EQ(acoes, std::vector<TReconcileAction>({raAbort, raSkip, raAbort}));
}

// Another user changed the number of branches while this one renamed the company: the database
// refuses the rename and the dialog shows what the row holds now.
class ConflitoNaGravacao : public ::testing::Test {
protected:
    void SetUp() override {
        banco.Connection().ExecuteDirect(QStringLiteral(
            "insert into GER_EMPRESA (EMPRESA, NOME, NUMERO_FILIAIS) values (1, 'Matriz', 2)"));
        sds.SetSQLConnection(&banco.Connection());
        sds.SetCommandText(QStringLiteral("select EMPRESA, NOME, NUMERO_FILIAIS from GER_EMPRESA"));
        // The fields exist once the query is open, so the key can be marked only in this event.
        sds.AfterOpen = [](TDataSet& dataSet) {
            dataSet.FieldByName(QStringLiteral("EMPRESA")).ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        };
        dsp.SetDataSet(&sds);
        // The update looks for the row by all its original values. It asks for NUMERO_FILIAIS = 2,
        // finds 5 and matches nothing; a search by key alone would have let the rename through.
        dsp.UpdateMode = upWhereAll;
        cds.SetName(QStringLiteral("cdsEmpresa"));
        cds.SetProvider(&dsp);
        cds.Open();
        // Must come after Open, so that the dataset still holds 2 as the original, and before the
        // changes are applied.
        banco.Connection().ExecuteDirect(QStringLiteral("update GER_EMPRESA set NUMERO_FILIAIS = 5"));
        cds.Edit();
        cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Minha"));
        cds.Post();
    }
    // Applies the rename; the form for the refused row opens with the action chosen.
    void AplicaEscolhendo(TReconcileAction escolha) {
        cds.OnReconcileError = [this, escolha](TClientDataSet& dataSet, EReconcileError& error,
                                               TUpdateKind kind, TReconcileAction& action) {
            TReconcileErrorForm form(dataSet, kind, error);
            form.show();
            cabecalhos = Cabecalhos(*form.UpdateData);
            // True when the form opens with the list already narrowed to conflicts, which needs
            // the option to be enabled as well as ticked.
            conflitosApenas = form.ConflictsOnly->isEnabled() && form.ConflictsOnly->isChecked();
            for (const QRadioButton* item : form.ActionGroup->findChildren<QRadioButton*>()) {
                acoes << item->text();
            }
            linhas << Linha(*form.UpdateData, 0).join('|');
            form.SelecionaAcao(escolha);
            linhas << Linha(*form.UpdateData, 0).join('|');
            action = escolha;
        };
        erros = cds.ApplyUpdates(-1);
    }
    // Reads the current row as "name/branches", for example "Matriz/5".
    QString Valores() {
        return cds.FieldByName(QStringLiteral("NOME")).AsString() + QLatin1Char('/') +
               cds.FieldByName(QStringLiteral("NUMERO_FILIAIS")).AsString();
    }

    // The datasets and the provider declared below are destroyed before the database whose
    // connection they use.
    TTestDatabase banco;
    TSQLDataSet sds;
    TDataSetProvider dsp;
    TClientDataSet cds;
    QStringList cabecalhos, acoes, linhas;
    bool conflitosApenas = false;
    int erros = 0;
};

TEST_F(ConflitoNaGravacao, RelerTakesTheDatabaseRow) {
    AplicaEscolhendo(raRefresh);
    // The row counts as an error even though the action chosen resolves it.
    EXPECT_EQ(erros, 1);
    EXPECT_EQ(cabecalhos,
              QStringList({"Nome do Campo", "Alteração Valor", "Valor Conflitante", "Valor Original"}));
    EXPECT_TRUE(conflitosApenas);
    EXPECT_EQ(acoes, QStringList({"Ignorar", "Cancelar", "Corrigir", "Reler", "Unir"}));
    // Only the conflicting field is listed; Reler shows the database's value as the original.
    EXPECT_EQ(linhas,
              QStringList({"NUMERO_FILIAIS|<Não Modificado>|5|2", "NUMERO_FILIAIS|<Não Modificado>|5|5"}));
    // Reading the row again drops the rename from the log, so the old name stands beside the new
    // number of branches.
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Valores(), "Matriz/5");
}

TEST_F(ConflitoNaGravacao, UnirKeepsTheChangeOnTheDatabaseRow) {
    AplicaEscolhendo(raMerge);
    EXPECT_EQ(linhas.value(1), "NUMERO_FILIAIS|<Não Modificado>|5|5");
    // The rename is still waiting, now based on the row as the database has it, with 5 as the
    // original number of branches.
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(Valores(), "Minha/5");
    // No handler is needed any more: the original values match the table, so no row should be
    // refused.
    cds.OnReconcileError = nullptr;
    EXPECT_EQ(cds.ApplyUpdates(0), 0);  // applied again, it meets the row as it is now
    cds.Close();
    // Opening again reads the table, which proves that the rename reached the database and is not
    // just held in memory.
    cds.Open();
    EXPECT_EQ(Valores(), "Minha/5");
}

}  // namespace
