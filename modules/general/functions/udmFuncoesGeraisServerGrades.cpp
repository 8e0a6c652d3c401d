// Grid layouts and saved queries of the general-functions server module: a user's arrangements of
// a grid view, stored in the grid control's own form, and the copy of a saved query of a form to
// other users.

#include <QListWidget>
#include <QTableView>

#include "controls/grids/cxDBGridQOR.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/data/Params.h"

namespace {

// The four values that pick one saved layout: user, unit, grid and counter. Unit and grid names go
// in upper case, so FrmVenda and FRMVENDA reach the same row. Saving and restoring both take their
// key from here; a change to the form of one value would leave the layouts already stored unfound.
TValoresSQL ChaveGrid(int usuario, const QString& unit, const TcxDBGridQOR& view, int contador) {
    TValoresSQL v;
    v.Inteiro(QStringLiteral("USUARIO"), usuario)
        .Texto(QStringLiteral("UNIT"), unit.toUpper())
        .Texto(QStringLiteral("GRID"), view.View->objectName().toUpper())
        .Inteiro(QStringLiteral("CONTADOR"), contador);
    return v;
}

// Shared by the delete and the select. Its parameter names must stay those that ChaveGrid binds:
// :UNIT is compared with NOME_UNIT and :GRID with NOME_GRID.
const QString kCondicaoGrid = QStringLiteral(
    " where USUARIO = :USUARIO and NOME_UNIT = :UNIT and NOME_GRID = :GRID and CONTADOR = :CONTADOR");

}  // namespace

// Saves by deleting the row of the key and inserting it anew, so a second save with the same
// counter replaces the first, while another counter keeps a further layout of the same grid.
void TdmFuncoesGeraisServer::GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView,
                                             int iLcPContador, const QString& sLcPDesConfiguracao) {
    TValoresSQL v = ChaveGrid(pUsuario, pUnit, pView, iLcPContador);
    ExecutaSQL(QStringLiteral("delete from GER_GRID_USUARIO") + kCondicaoGrid, v.Params);
    // The trim serves just the test for a blank name; a name that has text is stored with its
    // outer spaces, in upper case.
    const QString descricao =
        sLcPDesConfiguracao.trimmed().isEmpty() ? QStringLiteral("CONFIGURAÇÃO PADRÃO") : sLcPDesConfiguracao;
    v.Texto(QStringLiteral("DESCRICAO"), descricao.toUpper());
    // The layout joins the key values already in v, so the insert writes the very key that the
    // delete cleared.
    v.Params.CreateParam(ftBlob, QStringLiteral("CONFIGURACAO")).SetAsBlob(pView.Configuracao());
    ExecutaSQL(QStringLiteral("insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONFIGURACAO, CONTADOR, "
                              "DES_CONFIGURACAO) values (:USUARIO, :UNIT, :GRID, :CONFIGURACAO, :CONTADOR, "
                              ":DESCRICAO)"),
               v.Params);
}

// Reads the layout by the same key and hands its bytes to the view. Without a saved row the view
// keeps the arrangement it has.
void TdmFuncoesGeraisServer::RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView,
                                                int pContador) {
    const QVariant configuracao =
        PrimeiroValorSQL(QStringLiteral("select CONFIGURACAO from GER_GRID_USUARIO") + kCondicaoGrid,
                         ChaveGrid(pUsuario, pUnit, pView, pContador).Params);
    if (configuracao.isValid()) {
        pView.AplicaConfiguracao(configuracao.toByteArray());
    }
}

bool TdmFuncoesGeraisServer::PlublicaConsultaCxGrid(const QListWidget& LstUsuarios, const QString& pFormulario,
                                                    int PConsultaSalvar) {
    try {
        // Confirma is reached once the whole list has been gone through; the early return and an
        // exception both leave the block without it.
        TTransacaoSQL transacao(QStringLiteral("PUBLICA_CONSULTA"));
        const QVariantList consulta = PrimeiraLinhaSQL(
            QStringLiteral("select CONFIGURACAO, TITULO from GER_DEFAULT where EMPRESA = :EMPRESA and REVENDA = "
                           ":REVENDA and USUARIO = :USUARIO and FORMULARIO = :FORMULARIO and CONTADOR = :CONTADOR"),
            TValoresSQL()
                .Sessao()
                .Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario)
                .Texto(QStringLiteral("FORMULARIO"), pFormulario)
                .Inteiro(QStringLiteral("CONTADOR"), PConsultaSalvar)
                .Params);
        if (consulta.isEmpty()) {
            return false;  // nothing to publish: no empty copies for the others
        }
        for (int i = 0; i < LstUsuarios.count(); ++i) {
            const QListWidgetItem* item = LstUsuarios.item(i);
            if (item->checkState() != Qt::Checked) {
                continue;
            }
            const QVariant usuario =
                PrimeiroValorSQL(QStringLiteral("select USUARIO from GER_USUARIO where LOGIN = :LOGIN"),
                                 TValoresSQL().Texto(QStringLiteral("LOGIN"), item->text()).Params);
            if (!usuario.isValid()) {
                continue;  // an unknown login is nobody's, not user 0's
            }
            TValoresSQL v;
            v.Sessao()
                .Inteiro(QStringLiteral("USUARIO"), usuario.toInt())
                .Texto(QStringLiteral("FORMULARIO"), pFormulario);
            // The copy takes the next free number of that user for the form: counters 1, 2 and 5
            // give 6, and a user with none gets 1. The copy therefore adds to the user's own
            // queries and does not overwrite them.
            const int contador =
                PrimeiroValorSQL(QStringLiteral("select coalesce(max(CONTADOR), 0) + 1 from GER_DEFAULT where EMPRESA "
                                                "= :EMPRESA and REVENDA = :REVENDA and USUARIO = :USUARIO and "
                                                "FORMULARIO = :FORMULARIO"),
                                 v.Params)
                    .toInt();
            // v still holds the branch, user and form used for the counter, so the number and the
            // insert refer to the same user.
            v.Inteiro(QStringLiteral("CONTADOR"), contador)
                .Texto(QStringLiteral("CONFIGURACAO"), consulta.value(0).toString())
                .Texto(QStringLiteral("TITULO"), consulta.value(1).toString());
            ExecutaSQL(QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                                      "CONFIGURACAO, TITULO) values (:EMPRESA, :REVENDA, :FORMULARIO, :USUARIO, "
                                      ":CONTADOR, :CONFIGURACAO, :TITULO)"),
                       v.Params);
        }
        transacao.Confirma();
        // True also when no user was checked or no login was found; it tells that the query
        // existed and that nothing failed.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
