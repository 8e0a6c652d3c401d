/*
 * Modal search for one stock item: the user types a code or a description, a select over
 * PEC_ITEM_ESTOQUE is built from it, and the chosen row's values are left in the dialog's own
 * fields for the caller. The restrictions a caller sets on those fields are read at each search,
 * so they must be filled before it. The rows live in cdsSelecionado of dmPeca, which this dialog
 * reopens with its own statements, and reach the grid through dtsSeleciona and FModelo. Enter or a
 * double click confirms the current record. The result is to be read only when Executa returns
 * mrOk.
 */
#include "itemdialogs/SelUmItem.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/grids/ColunasPorCampo.h"
#include "controls/grids/DataSetModel.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "itemdialogs/IncluiItemModal.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DialogService.h"

namespace {

// Field name, title and width of each grid column, read by position in the constructor. The names
// are plain ASCII, while the titles carry accents and so are converted as UTF-8. All these fields
// are also in the select list of btnProcurarClick.
const char* const kColunas[][3] = {{"EMPRESA", "Emp", "35"},
                                   {"ITEM_ESTOQUE_PUB", "Código Fabricante", "110"},
                                   {"ITEM_EDICAO", "Código Editado", "100"},
                                   {"DES_ITEM_ESTOQUE", "Descrição do Item", "200"},
                                   {"MARCA", "Marca", "34"},
                                   {"UTILIZACAO_ITEM", "Utilização", "200"}};

// The statement and its values go together: every value reaches it as a bound parameter.
void DefineComando(TClientDataSet& dados, const QString& comando,
                   const QList<QPair<QString, QVariant>>& valores) {
    // The set of parameters changes with the criteria, so those of the previous search are dropped
    // before the new text is set. A search without a note, for instance, must not keep NOTA and
    // SERIE from the one before.
    dados.Close();
    dados.Params.Clear();
    dados.CommandText = comando;
    for (const auto& [nome, valor] : valores) {
        // The type is left open because the list mixes numbers and texts.
        dados.Params.CreateParam(ftUnknown, nome).Value = valor;
    }
}

// A number typed as text goes to a numeric column as a number.
QVariant ValorNumerico(const QString& texto) {
    // Empty text, letters or a number beyond 64 bits leave this false, and the text is then passed
    // on untrimmed. " 0123 " becomes the number 123, "12A" stays "12A".
    bool inteiro = false;
    const qint64 valor = texto.trimmed().toLongLong(&inteiro);
    return inteiro ? QVariant(valor) : QVariant(texto);
}

}  // namespace

// Turns the typed text into a LIKE pattern. The choice is the id of the checked radio button: 0
// matches at the start, 1 anywhere, 2 at the end, and another value falls back to the start. With
// choice 1, "50%_A" gives "%50\%\_A%".
QString PadraoProcura(const QString& texto, int procurarPelo) {
    QString literal;
    for (const QChar c : texto) {
        // Typed wildcards must match themselves. The backslash is escaped too, as the statement
        // names it as the escape character and a lone one would change the meaning of what follows
        // it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            literal += QLatin1Char('\\');
        }
        literal += c;
    }
    switch (procurarPelo) {
        case 1:
            return QLatin1Char('%') + literal + QLatin1Char('%');
        case 2:
            return QLatin1Char('%') + literal;
        default:
            return literal + QLatin1Char('%');
    }
}

TfrmSelUmItem::TfrmSelUmItem(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSelUmItem"));
    setWindowTitle(QStringLiteral("Seleção de Peça"));
    resize(720, 420);
    auto* raiz = new QVBoxLayout(this);

    auto* criterios = new QHBoxLayout;
    auto* campos = new QVBoxLayout;
    // Makes one label and edit row and stores the edit in the member passed by reference. The
    // pointer is assigned before the connection copies it.
    const auto linha = [this, campos](const char* rotulo, QLineEdit*& edit) {
        auto* l = new QHBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(rotulo), this);
        edit = new QLineEdit(this);
        label->setBuddy(edit);
        l->addWidget(label);
        l->addWidget(edit, 1);
        campos->addLayout(l);
        edit->installEventFilter(this);
        // textEdited fires for the user's typing only, so the setText and clear done in
        // CamposMudaram do not call it again.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { CamposMudaram(edit); });
    };
    linha("&Código", edtCodigo);
    linha("&Descrição", edtDescricao);
    criterios->addLayout(campos, 1);
    auto* grupo = new QGroupBox(QStringLiteral("Proc&urar pelo"), this);
    auto* opcoes = new QHBoxLayout(grupo);
    radProcurarPelo = new QButtonGroup(this);
    // The ids follow the order of the texts, 0 to 2, and PadraoProcura depends on them: reordering
    // the texts means changing its cases.
    int id = 0;
    for (const char* texto : {"Início", "Meio", "Fim"}) {
        auto* opcao = new QRadioButton(QString::fromUtf8(texto), grupo);
        radProcurarPelo->addButton(opcao, id++);
        opcoes->addWidget(opcao);
    }
    radProcurarPelo->button(0)->setChecked(true);
    criterios->addWidget(grupo);
    btnProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    btnProcurar->setDefault(true);
    btnProcurar->setEnabled(false);
    connect(btnProcurar, &QPushButton::clicked, this, [this] { btnProcurarClick(); });
    criterios->addWidget(btnProcurar);
    raiz->addLayout(criterios);

    dtsSeleciona = new TDataSource(this);
    grdResultado = new QTableView(this);
    FModelo = new TDataSetModel(grdResultado);
    QStringList colunas;
    for (const auto& coluna : kColunas) {
        colunas.append(QString::fromLatin1(coluna[0]));
    }
    FModelo->SetColunas(colunas);
    // Kept by field: the columns come with the first search's rows, and again with every search.
    QHash<QString, TColunaCampo> larguras;
    for (const auto& coluna : kColunas) {
        FModelo->SetTituloCampo(QString::fromLatin1(coluna[0]), QString::fromUtf8(coluna[1]));
        larguras.insert(QString::fromLatin1(coluna[0]), {QByteArray(coluna[2]).toInt()});
    }
    grdResultado->setModel(FModelo);
    ColunasPorCampo(*grdResultado, larguras);
    grdResultado->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResultado->setSelectionMode(QAbstractItemView::SingleSelection);
    grdResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets Enter in the list confirm the row through eventFilter.
    grdResultado->installEventFilter(this);
    connect(grdResultado, &QTableView::clicked, this, [this](const QModelIndex& indice) {
        if (TDataSet* ds = dtsSeleciona->DataSet(); ds && ds->Active() && indice.isValid()) {
            // Model rows count from 0 and records from 1, so a click on row 0 goes to record 1.
            // btnOkClick reads the current record, not the grid's selection, hence this move.
            ds->SetRecNo(indice.row() + 1);
        }
    });
    connect(grdResultado, &QTableView::doubleClicked, this, [this] { btnOkClick(); });
    // The opposite direction: when the current row changes in the model, the grid's selection
    // follows. A negative row leaves the selection as it is.
    connect(FModelo, &TDataSetModel::LinhaAtualMudou, this, [this](int linha) {
        if (linha >= 0) {
            grdResultado->selectRow(linha);
        }
    });
    raiz->addWidget(grdResultado, 1);

    auto* botoes = new QHBoxLayout;
    btnIncluirItem = new QPushButton(QStringLiteral("Incluir"), this);
    btnIncluirItem->hide();
    // The other buttons give up auto-default so that having the focus does not make them take over
    // from the search button as the default one.
    btnIncluirItem->setAutoDefault(false);
    connect(btnIncluirItem, &QPushButton::clicked, this, [this] { btnIncluirItemClick(); });
    botoes->addWidget(btnIncluirItem);
    botoes->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setAutoDefault(false);
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);
    barMsg = new QStatusBar(this);
    barMsg->setSizeGripEnabled(false);
    raiz->addWidget(barMsg);

    CampoCodigo = QStringLiteral("ITEM_ESTOQUE");
    LimpaResultado();
    TClientDataSet& selecionado = *dmPeca->cdsSelecionado;
    // Replaces whatever statement the shared dataset held from an earlier use, so the grid is not
    // connected to its rows.
    DefineComando(selecionado,
                  QStringLiteral("select * from PEC_ITEM_ESTOQUE where EMPRESA = -1 and ITEM_ESTOQUE = -1"),
                  {});
    selecionado.Open();
    dtsSeleciona->SetDataSet(&selecionado);
    FModelo->SetDataSource(dtsSeleciona);
}

// Child objects are deleted in the order they were made, and the data source was made before the
// grid that owns the model. Detaching here keeps the model from holding a source that is already
// gone.
TfrmSelUmItem::~TfrmSelUmItem() {
    FModelo->SetDataSource(nullptr);
}

// In headless mode nobody could close the dialog, so it answers as cancelled without opening it.
int TfrmSelUmItem::Executa() {
    if (Dialogs().Mode() == TDialogMode::Headless) {
        return mrCancel;
    }
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TfrmSelUmItem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtCodigo->setFocus();
    // Drops the constructor's rows or those of an earlier showing. Until a search opens the
    // dataset again, btnOkClick finds it inactive and does not confirm.
    dmPeca->cdsSelecionado->Close();
}

void TfrmSelUmItem::LimpaResultado() {
    ItemEstoqueSelecionado = 0;
    ItemEstoquePubSelecionado.clear();
    DescricaoItem.clear();
    sPbEmpresaSelecionada.clear();
    ValorItemSelecionado = 0;
    ValorItemAVista = 0;
    ValorItemGarantia = 0;
    CodTributaS = 0;
}

// Keeps the typed text in upper case and lets only one of the two criteria be filled: typing in
// one clears the other.
void TfrmSelUmItem::CamposMudaram(QLineEdit* digitado) {
    if (digitado->text() != digitado->text().toUpper()) {
        // setText moves the cursor to the end, which would disturb typing in the middle of the
        // text, so its position is put back.
        const int cursor = digitado->cursorPosition();
        digitado->setText(digitado->text().toUpper());
        digitado->setCursorPosition(cursor);
    }
    if (!digitado->text().isEmpty()) {
        (digitado == edtCodigo ? edtDescricao : edtCodigo)->clear();
    }
    // The text is not trimmed, so a single space is enough to enable the search.
    btnProcurar->setEnabled(!edtCodigo->text().isEmpty() || !edtDescricao->text().isEmpty());
}

// Enter searches from the edits and confirms from the list. The key is consumed even when the
// search button is disabled; passed on, it would reach the dialog, which presses its default
// button by itself.
bool TfrmSelUmItem::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (watched == grdResultado) {
                btnOkClick();
            } else if (btnProcurar->isEnabled()) {
                btnProcurarClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Builds the statement piece by piece, with the parameters collected in parallel, then runs it on
// the shared dataset. A condition and its value must be added together, since each named parameter
// in the text needs an entry in the list.
void TfrmSelUmItem::btnProcurarClick() {
    const QString codigo = edtCodigo->text();
    const QString descricao = edtDescricao->text();
    if (codigo.isEmpty() && descricao.isEmpty()) {
        ExibeMensagem(QStringLiteral("Nenhuma opção do filtro foi preenchida. Utilize os campos da tela para "
                                     "filtrar os registros desejados."),
                      mtWarning, {mbOK});
        return;
    }
    QList<QPair<QString, QVariant>> valores;
    QString comando = QStringLiteral(
        "select EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, MARCA, "
        "UTILIZACAO_ITEM, "
        "PRECO_PUBLICO_ATUAL, PRECO_A_VISTA, PRECO_GARANTIA, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S from "
        "PEC_ITEM_ESTOQUE where SITUACAO <> 'E'");
    if (sPbProgramaChamou == QStringLiteral("SubstituiItem")) {
        comando += QStringLiteral(" and ITEM_ESTOQUE_SUBSTITUTO is null");
    }
    // Limits the items to those of one invoice. All four fields must be filled: with one empty,
    // the whole restriction is left out rather than applied in part.
    if (!sNotaCws.isEmpty() && !sSerieCws.isEmpty() && !sTransacaoCws.isEmpty() && !sContadorCws.isEmpty()) {
        comando += QStringLiteral(
            " and ITEM_ESTOQUE in (select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where EMPRESA = :EMPRESA_NF "
            "and "
            "REVENDA = :REVENDA_NF and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE and "
            "TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR)");
        // This assignment replaces the list, so it has to come before the appends below.
        valores = {{QStringLiteral("EMPRESA_NF"), Aplicacao->Empresa},
                   {QStringLiteral("REVENDA_NF"), Aplicacao->Revenda},
                   {QStringLiteral("NOTA"), ValorNumerico(sNotaCws)},
                   {QStringLiteral("SERIE"), sSerieCws},
                   {QStringLiteral("TRANSACAO"), sTransacaoCws},
                   {QStringLiteral("CONTADOR"), ValorNumerico(sContadorCws)}};
    }
    // The code wins when both are filled, and the same test picks the value below. The escape
    // clause matches the backslashes put in by PadraoProcura.
    comando += (codigo.isEmpty() ? QStringLiteral(" and DES_ITEM_ESTOQUE like :PROCURA escape '\\'")
                                 : QStringLiteral(" and ITEM_ESTOQUE_PUB like :PROCURA escape '\\'"));
    valores.append({QStringLiteral("PROCURA"),
                    PadraoProcura(codigo.isEmpty() ? descricao : codigo, radProcurarPelo->checkedId())});
    // A condition given by the caller takes the place of the current company's restriction instead
    // of adding to it.
    if (!sPbEmpresaRevenda.isEmpty()) {
        comando += QStringLiteral(" and ") + sPbEmpresaRevenda;
    } else {
        comando += QStringLiteral(" and EMPRESA = :EMPRESA");
        valores.append({QStringLiteral("EMPRESA"), Aplicacao->Empresa});
    }
    if (!sPbGrupo.isEmpty()) {
        comando += QStringLiteral(" and ") + sPbGrupo;
    }
    if (!sPbCategoria.isEmpty()) {
        comando += QStringLiteral(" and ") + sPbCategoria;
    }
    if (!sPbTipoIndustrializacao.isEmpty()) {
        comando += QStringLiteral(" and TIPO_INDUSTRIALIZACAO = :TIPO");
        valores.append({QStringLiteral("TIPO"), sPbTipoIndustrializacao});
    }
    comando += QStringLiteral(" order by ITEM_EDICAO");

    TClientDataSet& selecionado = *dmPeca->cdsSelecionado;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    barMsg->showMessage(QStringLiteral("Procurando registro. Aguarde ..."));
    // Override cursors are stacked, so each path must undo the one set above. A failed search
    // clears the message and the cursor first, then passes the error on to the caller.
    try {
        DefineComando(selecionado, comando, valores);
        selecionado.Open();
    } catch (...) {
        barMsg->clearMessage();
        QApplication::restoreOverrideCursor();
        throw;
    }
    barMsg->clearMessage();
    QApplication::restoreOverrideCursor();
    if (!selecionado.IsEmpty()) {
        // With the focus in the list, the next Enter confirms the current row.
        grdResultado->setFocus();
    } else {
        ExibeMensagem(QStringLiteral("Nenhum registro foi encontrado para as opções informadas."), mtWarning,
                      {mbOK});
    }
}

// Copies the current record into the result fields and closes with acceptance. With no search done
// or no rows found, the dialog stays open and the focus returns to the code.
void TfrmSelUmItem::btnOkClick() {
    TDataSet& selecionado = *dmPeca->cdsSelecionado;
    if (!selecionado.Active() || selecionado.IsEmpty()) {
        edtCodigo->setFocus();
        return;
    }
    // The prices, the tax code and ITEM_ESTOQUE are not grid columns; they are in the select list
    // of btnProcurarClick for the reads below, so removing them there breaks this method.
    const auto campo = [&selecionado](const char* nome) -> TField& {
        return selecionado.FieldByName(QString::fromLatin1(nome));
    };
    sPbEmpresaSelecionada = campo("EMPRESA").AsString();
    ItemEstoquePubSelecionado = campo("ITEM_ESTOQUE_PUB").AsString();
    ItemEstoqueSelecionado = static_cast<int>(campo("ITEM_ESTOQUE").AsInteger());
    DescricaoItem = campo("DES_ITEM_ESTOQUE").AsString();
    ValorItemSelecionado = campo("PRECO_PUBLICO_ATUAL").AsFloat();
    ValorItemAVista = campo("PRECO_A_VISTA").AsFloat();
    ValorItemGarantia = campo("PRECO_GARANTIA").AsFloat();
    CodTributaS = static_cast<int>(campo("CODIGO_TRIBUTACAO_S").AsInteger());
    accept();
}

// The result is emptied before closing, so values from an earlier confirmation do not remain.
void TfrmSelUmItem::btnCancelarClick() {
    LimpaResultado();
    reject();
}

// The new-item dialog lives for this one call.
void TfrmSelUmItem::btnIncluirItemClick() {
    TfrmIncluiItemModal inclusao(this);
    if (!sPbTipoIndustrializacao.isEmpty()) {
        inclusao.sPbTipoIndustrializacao = sPbTipoIndustrializacao;
    }
    // The record enters insert mode before the dialog opens. The dialog's answer is not used and
    // the list is not searched again, so a new item shows up only after another search.
    inclusao.Item().Insert();
    inclusao.Executa();
    edtCodigo->setFocus();
}
