/*
 * Lists logins to check and hands the checked ones back in lstUsuarios. A radio button leads to
 * Escolhe, which records the choice, builds a filter, has Filtra read the users again and
 * PreencheLista rebuild the check list. The branch choice is the exception: it has no filter on
 * the users set, and PreencheLista matches each user against the user-branch links instead.
 * escolha_ is what the two steps share, so it has to be set before the list is filled. Each
 * rebuild starts with nothing checked.
 */
#include "modules/parts/mail/ufrmSelUsuario.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The caller owns the returned set. A failed query becomes an exception with the connection's
// message, so callers use the result without testing it.
std::unique_ptr<TClientDataSet> Le(const QString& sql) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, sql)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return dados;
}

QString Texto(const TDataSet& ds, const char* campo) {
    return ds.FieldByName(QString::fromLatin1(campo)).AsString();
}

}  // namespace

TfrmSelUsuario::TfrmSelUsuario(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelUsuario"));
    setWindowTitle(QStringLiteral("Seleção de Usuários"));
    // Returns the control with its own type, so creating, naming and assigning fit on one line.
    const auto cria = [this](auto* controle, const char* nome) {
        controle->setObjectName(QString::fromLatin1(nome));
        return controle;
    };
    clbUsuarios = cria(new QListWidget(this), "clbUsuarios");
    chkInativos = cria(new QCheckBox(QStringLiteral("Incluir Inativos"), this), "chkInativos");
    rbtTodos = cria(new QRadioButton(QStringLiteral("Todos"), this), "rbtTodos");
    rbtLogados = cria(new QRadioButton(QStringLiteral("Logados"), this), "rbtLogados");
    rbtDoGrupo = cria(new QRadioButton(QStringLiteral("Do Grupo"), this), "rbtDoGrupo");
    rbtDaRevenda = cria(new QRadioButton(QStringLiteral("Da Revenda"), this), "rbtDaRevenda");
    rbtAcaoCorretiva = cria(new QRadioButton(QStringLiteral("Recebem Ação Corretiva"), this), "rbtAcaoCorretiva");
    cbxGrupo = cria(new QComboBox(this), "cbxGrupo");
    cbxRevenda = cria(new QComboBox(this), "cbxRevenda");
    btnMarcar = cria(new QPushButton(QStringLiteral("Marcar Todos"), this), "btnMarcar");
    btnDesmarcar = cria(new QPushButton(QStringLiteral("Desmarcar Todos"), this), "btnDesmarcar");
    btnOK = cria(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancelar = cria(new QPushButton(QStringLiteral("Cancelar"), this), "btnCancelar");
    cbxGrupo->setEnabled(false);
    cbxRevenda->setEnabled(false);
    cbxGrupo->setMinimumContentsLength(20);
    cbxRevenda->setMinimumContentsLength(20);

    auto* escolhas = new QGroupBox(QStringLiteral("Usuários"), this);
    escolhas->setObjectName(QStringLiteral("gbxEscolha"));
    auto* grade = new QGridLayout(escolhas);
    grade->addWidget(rbtTodos, 0, 0);
    grade->addWidget(rbtLogados, 1, 0);
    grade->addWidget(rbtDoGrupo, 2, 0);
    grade->addWidget(cbxGrupo, 2, 1);
    grade->addWidget(rbtDaRevenda, 3, 0);
    grade->addWidget(cbxRevenda, 3, 1);
    grade->addWidget(rbtAcaoCorretiva, 4, 0, 1, 2);
    grade->addWidget(chkInativos, 5, 0, 1, 2);
    auto* marcas = new QHBoxLayout;
    marcas->addWidget(btnMarcar);
    marcas->addWidget(btnDesmarcar);
    marcas->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(escolhas);
    layout->addWidget(clbUsuarios, 1);
    layout->addLayout(marcas);
    layout->addLayout(botoes);
    resize(420, 480);

    const std::pair<QRadioButton*, TEscolhaUsuarios> opcoes[] = {
        {rbtTodos, TEscolhaUsuarios::Todos},
        {rbtLogados, TEscolhaUsuarios::Logados},
        {rbtDoGrupo, TEscolhaUsuarios::DoGrupo},
        {rbtDaRevenda, TEscolhaUsuarios::DaRevenda},
        {rbtAcaoCorretiva, TEscolhaUsuarios::RecebemAcaoCorretiva}};
    for (const auto& [botao, escolha] : opcoes) {
        // The init capture copies the value under the same name, since a structured binding cannot
        // be captured directly before C++20.
        connect(botao, &QRadioButton::clicked, this, [this, escolha = escolha] { Escolhe(escolha); });
    }
    connect(chkInativos, &QCheckBox::clicked, this, [this] {
        // Before a radio button is clicked there is no choice to apply again, so the box alone
        // does not rebuild the list.
        if (escolha_ != TEscolhaUsuarios::Nenhuma) {
            Escolhe(escolha_);
        }
    });
    // Going through Escolhe is fine here because PreencheGrupos leaves a filled box alone, so the
    // group just picked stays selected.
    connect(cbxGrupo, &QComboBox::activated, this, [this] { Escolhe(TEscolhaUsuarios::DoGrupo); });
    // Does not go through Escolhe, which would refill the box and put the session's branch back
    // over the one just picked. The users are read without a filter and PreencheLista applies the
    // branch.
    connect(cbxRevenda, &QComboBox::activated, this, [this] {
        Filtra(QString());
        PreencheLista();
    });
    connect(btnMarcar, &QPushButton::clicked, this, [this] { MarcaTodos(true); });
    connect(btnDesmarcar, &QPushButton::clicked, this, [this] { MarcaTodos(false); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where TClientDataSet is complete; the header only declares it, and the unique_ptr
// members need the full type to delete their sets.
TfrmSelUsuario::~TfrmSelUsuario() = default;

void TfrmSelUsuario::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show loads the list. Showing the same dialog again keeps the choice and the
    // check marks.
    if (!usuarios_) {
        FormShow();
    }
}

// Listed as with Todos, without that choice marked.
void TfrmSelUsuario::FormShow() {
    Filtra(chkInativos->isChecked() ? QString() : QStringLiteral("ATIVO = 'S' "));
    PreencheLista();
}

// The users read again, then narrowed by the filter (none when empty).
void TfrmSelUsuario::Filtra(const QString& filtro) {
    // When the read throws, the assignment does not happen and usuarios_ keeps the earlier set.
    usuarios_ = Le(QStringLiteral("select * from GER_USUARIO where USUARIO >= 0 order by NOME"));
    usuarios_->SetFilter(filtro);
    usuarios_->SetFiltered(!filtro.isEmpty());
}

// The filter text depends on the choice and on Incluir Inativos: for group 7 it is GRUPO = 7 with
// the inactive users and ATIVO = 'S' AND GRUPO = 7 without them. Nenhuma disables both boxes and
// returns before anything is read.
void TfrmSelUsuario::Escolhe(TEscolhaUsuarios escolha) {
    escolha_ = escolha;
    cbxGrupo->setEnabled(escolha == TEscolhaUsuarios::DoGrupo);
    cbxRevenda->setEnabled(escolha == TEscolhaUsuarios::DaRevenda);
    const bool inativos = chkInativos->isChecked();
    QString filtro;
    switch (escolha) {
        case TEscolhaUsuarios::Todos:
            filtro = inativos ? QString() : QStringLiteral("ATIVO = 'S' ");
            break;
        case TEscolhaUsuarios::Logados:
            filtro = inativos ? QStringLiteral("IP is not null") : QStringLiteral("(ATIVO = 'S') and (IP is not null)");
            break;
        case TEscolhaUsuarios::DoGrupo: {
            // Has to come before the Locate: it loads grupos_ and selects a group the first time,
            // and the box text is what the search uses.
            PreencheGrupos();
            grupos_->Locate(QStringLiteral("DES_GRUPO"), cbxGrupo->currentText());
            // The box shows only the description, so the number comes from the located row. With
            // no groups at all, -1 keeps the filter text valid.
            const QString grupo = grupos_->IsEmpty() ? QStringLiteral("-1") : Texto(*grupos_, "GRUPO");
            filtro = (inativos ? QStringLiteral("GRUPO = ") : QStringLiteral("ATIVO = 'S' AND GRUPO = ")) + grupo;
            break;
        }
        case TEscolhaUsuarios::DaRevenda:
            // The filter stays empty here, so PreencheLista does the whole narrowing, the inactive
            // users included.
            PreencheRevendas();
            break;
        case TEscolhaUsuarios::RecebemAcaoCorretiva:
            filtro = inativos ? QStringLiteral("RECEBE_ACAO_CORRETIVA = 'S'")
                              : QStringLiteral("(ATIVO = 'S') and (RECEBE_ACAO_CORRETIVA = 'S')");
            break;
        case TEscolhaUsuarios::Nenhuma:
            return;
    }
    Filtra(filtro);
    PreencheLista();
}

// Filled once; the session's group is selected.
void TfrmSelUsuario::PreencheGrupos() {
    // The count stands for already loaded, so an empty group table is read again at each call.
    if (cbxGrupo->count() > 0) {
        return;
    }
    grupos_ = Le(QStringLiteral("select * from GER_GRUPO order by DES_GRUPO"));
    int atual = 0;
    for (grupos_->First(); !grupos_->Eof(); grupos_->Next()) {
        if (grupos_->FieldByName(QStringLiteral("GRUPO")).AsInteger() == Aplicacao->GrupoUsu) {
            // The count before addItem is the index the new entry will get. Without a match the
            // first entry is selected.
            atual = cbxGrupo->count();
        }
        cbxGrupo->addItem(Texto(*grupos_, "DES_GRUPO"));
    }
    cbxGrupo->setCurrentIndex(atual);
}

// Refilled every time; the session's branch is selected.
void TfrmSelUsuario::PreencheRevendas() {
    revendas_ = Le(QStringLiteral("select * from GER_REVENDA where EMPRESA < 100 order by EMPRESA, REVENDA"));
    // Cleared only after the read succeeded, so a failing query leaves the old entries in place.
    cbxRevenda->clear();
    int atual = 0;
    for (revendas_->First(); !revendas_->Eof(); revendas_->Next()) {
        if (revendas_->FieldByName(QStringLiteral("REVENDA")).AsInteger() == Aplicacao->Revenda) {
            atual = cbxRevenda->count();
        }
        cbxRevenda->addItem(Texto(*revendas_, "NOME_FANTASIA"));
    }
    cbxRevenda->setCurrentIndex(atual);
}

void TfrmSelUsuario::PreencheLista() {
    clbUsuarios->clear();
    // Links are kept as EMPRESA.REVENDA.USUARIO: user 57 of company 1, branch 2 becomes 1.2.57.
    // One query and a set replace a query per user, and the dots keep 1.25.7 apart from 12.5.7.
    QSet<QString> vinculos;
    auto links = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select EMPRESA, REVENDA, USUARIO from GER_USUARIO_REVENDA order by EMPRESA, REVENDA, USUARIO"));
    while (links->Next()) {
        vinculos.insert(links->Value(0).toString() + QLatin1Char('.') + links->Value(1).toString() + QLatin1Char('.') +
                        links->Value(2).toString());
    }
    // The prefix of the chosen branch, such as 1.2. with its closing dot, to which each user's
    // number is added. If no branch is located it stays empty, a bare number matches no link, and
    // the list comes out empty.
    QString revenda;
    if (escolha_ == TEscolhaUsuarios::DaRevenda && revendas_ &&
        revendas_->Locate(QStringLiteral("NOME_FANTASIA"), cbxRevenda->currentText())) {
        revenda = Texto(*revendas_, "EMPRESA") + QLatin1Char('.') + Texto(*revendas_, "REVENDA") + QLatin1Char('.');
    }
    QStringList logins;
    for (usuarios_->First(); !usuarios_->Eof(); usuarios_->Next()) {
        // Repeats the filter's condition on purpose: for a branch the users arrive unfiltered, and
        // this is the only place where inactive ones drop out.
        if (!chkInativos->isChecked() && Texto(*usuarios_, "ATIVO") != QLatin1String("S")) {
            continue;
        }
        if (escolha_ == TEscolhaUsuarios::DaRevenda && !vinculos.contains(revenda + Texto(*usuarios_, "USUARIO"))) {
            continue;
        }
        logins << Texto(*usuarios_, "LOGIN");
    }
    // The query orders by NOME but the list shows LOGIN, so the order is made again here.
    logins.sort();
    for (const QString& login : logins) {
        auto* item = new QListWidgetItem(login, clbUsuarios);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TfrmSelUsuario::MarcaTodos(bool marca) {
    for (int i = 0; i < clbUsuarios->count(); ++i) {
        clbUsuarios->item(i)->setCheckState(marca ? Qt::Checked : Qt::Unchecked);
    }
}

// All the listed logins, checked or not, in list order; the checked ones are in lstUsuarios after
// OK.
QStringList TfrmSelUsuario::Logins() const {
    QStringList logins;
    for (int i = 0; i < clbUsuarios->count(); ++i) {
        logins << clbUsuarios->item(i)->text();
    }
    return logins;
}

void TfrmSelUsuario::btnOKClick() {
    // Cleared first, so a second OK on the same dialog does not add to the earlier result. With
    // nothing checked the dialog still accepts, with an empty list.
    lstUsuarios.clear();
    for (int i = 0; i < clbUsuarios->count(); ++i) {
        if (clbUsuarios->item(i)->checkState() == Qt::Checked) {
            lstUsuarios << clbUsuarios->item(i)->text();
        }
    }
    accept();
}
