/*
 * Moves a running session to another processing date and branch. FormShow reloads the user's data
 * sets and fills the list, either from GER_REVENDA or from the branches linked to the user.
 * Closing passes through done into FormClose, which parses the chosen text back into company and
 * branch, lets RecusaPorApuracao refuse, stores the Nova fields, reloads the user's values in
 * Aplicacao and updates the session row. Date, company and branch in Aplicacao stay untouched
 * here. The data sets belong to dmGeral and are left open when the window closes.
 */
#include "modules/general/session/ufrmMntAmbiente.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <utility>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The login read when the context has none.
const QString kLoginAdministrador = QStringLiteral("ADMIN");

// The digits go straight into SQL text, so they must carry no group separators; QString::number
// ignores the locale.
QString Num(qint64 valor) {
    return QString::number(valor);
}

}  // namespace

TfrmMntAmbiente::TfrmMntAmbiente(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMntAmbiente"));
    setWindowTitle(QStringLiteral("Ambiente"));
    dtpData = new QDateEdit(this);
    dtpData->setObjectName(QStringLiteral("dtpData"));
    dtpData->setCalendarPopup(true);
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cbxRevenda = new QComboBox(this);
    cbxRevenda->setObjectName(QStringLiteral("cbxRevenda"));
    cbxRevenda->setMinimumContentsLength(40);
    auto* grpBanco = new QGroupBox(QStringLiteral(" Banco de Dados "), this);
    lblBanco = new QLabel(grpBanco);
    lblBanco->setObjectName(QStringLiteral("lblBanco"));
    (new QVBoxLayout(grpBanco))->addWidget(lblBanco);
    auto* grpLocal = new QGroupBox(QStringLiteral("Usuário - Local"), this);
    lblLocal = new QLabel(grpLocal);
    lblLocal->setObjectName(QStringLiteral("lblLocal"));
    (new QVBoxLayout(grpLocal))->addWidget(lblLocal);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(new QLabel(QStringLiteral("Data de Processamento"), this));
    layout->addWidget(dtpData);
    layout->addWidget(new QLabel(QStringLiteral("Revenda"), this));
    layout->addWidget(cbxRevenda);
    layout->addWidget(grpBanco);
    layout->addWidget(grpLocal);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// FormClose parses this text back, so bracket, dot and bracket must stay in this order ahead of
// the name: 1, 2 and "Centro" give "[1.2] Centro". The name may hold dots or brackets itself,
// because the parser takes the first ones it meets.
QString TfrmMntAmbiente::TextoRevenda(int empresa, int revenda, const QString& nome) {
    return QStringLiteral("[") + Num(empresa) + QStringLiteral(".") + Num(revenda) + QStringLiteral("] ") +
           nome;
}

// The fill runs once, so hiding and showing the window again keeps what the user had chosen. A
// FormShow called earlier by code counts as that one fill.
void TfrmMntAmbiente::showEvent(QShowEvent* event) {
    if (!preparado_) {
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfrmMntAmbiente::FormShow() {
    // Set before the loads, so a load that throws is not repeated by the next show.
    preparado_ = true;
    dmGeral->cdsEmpresa->Close();
    dmGeral->cdsEmpresa->Open();
    if (!dmGeral->cdsRevenda->Active()) {
        dmGeral->cdsRevenda->Open();
    }
    TClientDataSet& usuario = *dmGeral->cdsUsuario;
    // The login is set between Close and Open so that the set is read again for the present user
    // and not kept from an earlier login.
    usuario.Close();
    usuario.Params.ParamByName(QStringLiteral("Login"))
        .SetAsString(Aplicacao->LoginUsuario.isEmpty() ? kLoginAdministrador : Aplicacao->LoginUsuario);
    usuario.Open();
    TClientDataSet& vinculos = *dmGeral->cdsUsuarioRevendaCon;
    vinculos.Close();
    // Gives the linked branches the same company and branch order that the query below has, so
    // both kinds of user see the list sorted alike.
    vinculos.SetIndexFieldNames(QStringLiteral("EMPRESA;REVENDA"));
    vinculos.Params.ParamByName(QStringLiteral("Usuario")).SetAsInteger(Aplicacao->Usuario);
    vinculos.Open();
    dtpData->setDate(DateTimeToQDate(Aplicacao->DataProcessamento));

    // The names serve both kinds of user; the vector keeps the cursor's order for the one who sees
    // every branch.
    std::map<std::pair<int, int>, QString> nomes;
    std::vector<std::pair<int, int>> todas;
    auto revendas = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select EMPRESA, REVENDA, RAZAO_SOCIAL, USA_NOME_FANTASIA_RODAPE, NOME_FANTASIA from "
                       "GER_REVENDA order by EMPRESA, REVENDA"));
    while (revendas->Next()) {
        const std::pair<int, int> chave{revendas->Value(0).toInt(), revendas->Value(1).toInt()};
        // Column 3 picks the label: "S" shows the trade name of column 4, anything else the name
        // of column 2.
        nomes[chave] = revendas->Value(3).toString() == QLatin1String("S") ? revendas->Value(4).toString()
                                                                           : revendas->Value(2).toString();
        todas.push_back(chave);
    }
    std::vector<std::pair<int, int>> lista;
    // Group 0 is offered every branch of GER_REVENDA; the other groups only the branches linked to
    // the user.
    if (Aplicacao->GrupoUsu != 0) {
        for (vinculos.First(); !vinculos.Eof(); vinculos.Next()) {
            lista.emplace_back(vinculos.FieldByName(QStringLiteral("EMPRESA")).AsInteger(),
                               vinculos.FieldByName(QStringLiteral("REVENDA")).AsInteger());
        }
    } else {
        lista = todas;
    }
    cbxRevenda->clear();
    // Stays 0, the first entry, when the current branch is not in the list.
    int atual = 0;
    for (const auto& [empresa, revenda] : lista) {
        if (empresa == Aplicacao->Empresa && revenda == Aplicacao->Revenda) {
            // The count before addItem is the index the entry is about to get: with two entries in
            // the list, a match here becomes index 2.
            atual = cbxRevenda->count();
        }
        // A linked branch that GER_REVENDA lacks still gets its entry, with an empty name, since
        // operator[] adds the missing key.
        cbxRevenda->addItem(TextoRevenda(empresa, revenda, nomes[{empresa, revenda}]));
    }
    // Index -1 leaves the current text empty, which FormClose then refuses.
    cbxRevenda->setCurrentIndex(cbxRevenda->count() > 0 ? atual : -1);
    lblBanco->setText(Aplicacao->BancoDados);
    lblLocal->setText(Aplicacao->BancoDados == QLatin1String("ORACLE")
                          ? Aplicacao->UsuarioOracle + QStringLiteral(" - ") + Aplicacao->DataBase
                          : QStringLiteral("QOR - ") + Aplicacao->DataBase);
}

// Both buttons end in this virtual call, so the closing rules hold for either. A refused OK still
// closes the window, but with Rejected as its result.
void TfrmMntAmbiente::done(int result) {
    QDialog::done(FormClose(result));
}

int TfrmMntAmbiente::FormClose(int resultado) {
    if (resultado != QDialog::Accepted) {
        return resultado;
    }
    // OK on an empty list has nothing to switch to.
    const QString texto = cbxRevenda->currentText();
    // For "[1.12] Centro" the marks are found at 0, 2 and 5, so the company is the one character
    // from 1 and the branch the two characters from 3, giving 1 and 12.
    const int abre = texto.indexOf(QLatin1Char('['));
    const int ponto = texto.indexOf(QLatin1Char('.'), abre + 1);
    const int fecha = texto.indexOf(QLatin1Char(']'), ponto + 1);
    bool empresaOk = false;
    bool revendaOk = false;
    // When a mark is missing toInt is not called and the flag stays false, so the 0 used as a
    // filler is refused below and not taken for a company or branch.
    const int empresa = abre < 0 || ponto < 0 ? 0 : texto.mid(abre + 1, ponto - abre - 1).toInt(&empresaOk);
    const int revenda = fecha < 0 ? 0 : texto.mid(ponto + 1, fecha - ponto - 1).toInt(&revendaOk);
    // The stock check comes last in the condition, so its query and its message box only run for a
    // pair that was parsed.
    if (!empresaOk || !revendaOk || RecusaPorApuracao(empresa, revenda)) {
        return QDialog::Rejected;
    }
    NovaData = QDateToDateTime(dtpData->date());
    NovaEmpresa = empresa;
    NovaRevenda = revenda;
    CarregaUsuario(empresa, revenda);
    // Throws when the update fails, so Accepted is returned only after the session row has moved.
    MoveSessao(empresa, revenda);
    return QDialog::Accepted;
}

// Returns true to refuse the switch. One session row in the target branch with ACERTA_ESTOQUE =
// 'S' is enough, and the lowest user number among them gives the name in the message. User 0 is
// asked whether to go on; other users are refused outright.
bool TfrmMntAmbiente::RecusaPorApuracao(int empresa, int revenda) {
    auto contagem = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "select U.NOME from GER_SESSAO_USUARIO S, GER_USUARIO U where U.USUARIO = S.USUARIO and "
            "S.EMPRESA = ") +
        Num(empresa) + QStringLiteral(" and S.REVENDA = ") + Num(revenda) +
        QStringLiteral(" and S.ACERTA_ESTOQUE = 'S' order by S.USUARIO"));
    if (!contagem->Next()) {
        return false;
    }
    const QString texto = QStringLiteral("O usuário ") + contagem->Value(0).toString() +
                          QStringLiteral(" está executando o processo de Apuração de quantidades ") +
                          QStringLiteral("e saldos do estoque, para todo o estoque.");
    // The name is already copied into the text, so the cursor can be released before a box that
    // may wait long for its answer.
    contagem.reset();
    if (Aplicacao->Usuario != 0) {
        ExibeMensagem(texto + QStringLiteral(" Troca de ambiente não permitida."), mtInformation, {mbOK});
        return true;
    }
    return ExibeMensagem(texto + QStringLiteral(" Continuar a troca de ambiente?"), mtWarning,
                         {mbYes, mbNo}) != mrYes;
}

// The user's cash desk, salesperson and department of the new branch; a branch the user has no row
// in leaves no cash desk of the old one behind.
void TfrmMntAmbiente::CarregaUsuario(int empresa, int revenda) {
    TClientDataSet& usuario = *dmGeral->cdsUsuario;
    if (!usuario.Active()) {
        usuario.Params.ParamByName(QStringLiteral("Login"))
            .SetAsString(Aplicacao->LoginUsuario.isEmpty() ? kLoginAdministrador : Aplicacao->LoginUsuario);
        usuario.Open();
    }
    // A user not found in the set leaves the three values in Aplicacao as they were.
    if (!usuario.Locate(QStringLiteral("USUARIO"), Aplicacao->Usuario)) {
        return;
    }
    // Zeroed before the query, so a branch where the user is no salesperson ends with 0 and not
    // with the values of the old branch.
    Aplicacao->VendedorUsuario = 0;
    Aplicacao->DepartamentoUsuario = 0;
    TClientDataSet& vinculos = *dmGeral->cdsUsuarioRevendaCon;
    // Locate moves the set to the row of the new branch, and CAIXA is read from there. A closed
    // set or a missing link gives 0.
    Aplicacao->CaixaUsuarioRevenda = vinculos.Active() && vinculos.Locate(QStringLiteral("EMPRESA;REVENDA"),
                                                                          QVariantList{empresa, revenda})
                                         ? vinculos.FieldByName(QStringLiteral("CAIXA")).AsInteger()
                                         : 0;
    auto vendedor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select vendedor, departamento from fat_vendedor  where empresa = ") + Num(empresa) +
        QStringLiteral("   and revenda = ") + Num(revenda) + QStringLiteral("   and usuario = ") +
        Num(Aplicacao->Usuario));
    if (vendedor->Next()) {
        Aplicacao->VendedorUsuario = vendedor->Value(0).toInt();
        Aplicacao->DepartamentoUsuario = vendedor->Value(1).toInt();
    }
}

void TfrmMntAmbiente::MoveSessao(int empresa, int revenda) {
    // Format 'f' with no decimals writes the id as plain digits; the default format would turn
    // 1234567 into 1.23457e+06.
    const QString sql = QStringLiteral("update GER_SESSAO_USUARIO    set EMPRESA = ") + Num(empresa) +
                        QStringLiteral(", ") + QStringLiteral("       REVENDA = ") + Num(revenda) +
                        QStringLiteral(" where ID = ") +
                        QString::number(dmConexao->RetornaIDSessaoUsuario(), 'f', 0);
    // ExecutaDML reports a failure by its result, which is turned into an exception here so that
    // the caller cannot go on as if the row had moved.
    if (!dmConexao->ExecutaDML(sql)) {
        throw EDatabaseError(dmConexao->GetMensagemErro());
    }
}
