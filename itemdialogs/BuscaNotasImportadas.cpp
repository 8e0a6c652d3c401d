/*
 * Lets a person search the received XML documents kept in FAT_XMLNFE_RECEBIDO, pick one and save
 * its XML to disk for import. The search tab's controls become one SQL text; its rows fill a
 * dataset that the result tab's grid shows through a data source and a model. Picking a row moves
 * the dataset's current record, and the selection step works on that record. The outcome is left
 * in CaminhoNotaGravada and CodigoClienteEmitente, which a caller reads once Executa returns mrOk.
 * Those two belong to the saved document only after that result, since cancelling saves nothing.
 */
#include "itemdialogs/BuscaNotasImportadas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "controls/grids/ColunasPorCampo.h"
#include "controls/grids/DataSetModel.h"
#include "controls/edits/DatePicker.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"
#include "core/sql/QORUtilsSQL.h"

namespace {

// Pairs of field name and column title, in the order the grid shows them. The titles carry accents
// and so are read as UTF-8, while the field names are plain ASCII.
const char* const kColunas[][2] = {{"CNPJ_EMISSOR", "CNPJ do emitente"},
                                   {"RAZAO_SOCIAL", "Razão Social"},
                                   {"NUMERO_NOTA_FISCAL", "Número NF"},
                                   {"SERIE_NOTA_FISCAL", "Série NF"},
                                   {"DTA_EMISSAO", "Data emissão"},
                                   {"VAL_NOTA", "Valor Total NF"},
                                   {"CHAVE_NFE", "Chave NFE"}};

// Accepts either kind of slash as an ending, so running it twice adds nothing. An empty folder
// would become "/", the root, which is why the callers test for empty first.
QString ComBarra(const QString& pasta) {
    return pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')) ? pasta
                                                                                 : pasta + QLatin1Char('/');
}

// Restores the leading zeros a CNPJ loses when it is held as a number: "1234567000195" has 13
// digits and becomes "01234567000195". Text of 14 characters or more is returned unchanged, and
// empty text becomes 14 zeros.
QString CnpjCompleto(const QString& texto) {
    return texto.size() <= 13 ? texto.rightJustified(14, QLatin1Char('0')) : texto;
}

}  // namespace

// Writes the XML in the encoding its own declaration names, so that the bytes on disk agree with
// what a parser will be told. Throws Exception with the file name and the system's reason when the
// file cannot be written.
void GravaXmlRecebido(const QString& arquivo, const QString& xml) {
    static const QRegularExpression declaracao(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    // The pattern is anchored at the start of the text, so an "encoding" further inside the
    // document is not taken for the declaration. Without a declared encoding the text is written
    // as UTF-8, the XML default.
    const QRegularExpressionMatch achou = declaracao.match(xml);
    const QByteArray nome = achou.hasMatch() ? achou.captured(1).toLatin1() : QByteArrayLiteral("UTF-8");
    QStringEncoder codificador(nome.constData());
    // An encoding name Qt does not know leaves the encoder invalid, and it must be replaced before
    // it is used.
    if (!codificador.isValid()) {
        codificador = QStringEncoder(QStringEncoder::Utf8);
    }
    const QByteArray bytes = codificador.encode(xml);
    // QSaveFile writes to a temporary file and puts it in place only on commit. A failed open, a
    // short write or a failed commit therefore leaves an existing file of that name as it was.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(bytes) != bytes.size() || !saida.commit()) {
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, saida.errorString()));
    }
}

TFrmBuscaNotasImportadas::TFrmBuscaNotasImportadas(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmBuscaNotasImportadas"));
    setWindowTitle(QStringLiteral("Busca de Notas Pendentes de Importação"));
    resize(790, 470);
    auto* raiz = new QVBoxLayout(this);
    pgcBusca = new QTabWidget(this);
    raiz->addWidget(pgcBusca);

    auto* busca = new QWidget(pgcBusca);
    auto* grade = new QGridLayout(busca);
    const auto rotulo = [busca](const char* texto) { return new QLabel(QString::fromUtf8(texto), busca); };
    edtCNPJ = new QLineEdit(busca);
    // The mask takes digits only and uses a space for unfilled places. An untouched field still
    // returns its separators as text, so emptiness can be tested only after RetiraMascaraCNPJ.
    edtCNPJ->setInputMask(QStringLiteral("00.000.000/0000-00; "));
    grade->addWidget(rotulo("CNPJ do emitente"), 0, 0);
    grade->addWidget(edtCNPJ, 0, 1);
    // Both number fields start at 0, which ComandoBusca reads as "no filter".
    const auto numero = [busca]() {
        auto* spin = new QSpinBox(busca);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setRange(0, 999999999);
        return spin;
    };
    edtNumeroNota = numero();
    edtSerie = numero();
    grade->addWidget(rotulo("Numero"), 1, 0);
    grade->addWidget(edtNumeroNota, 1, 1);
    grade->addWidget(rotulo("Série"), 2, 0);
    grade->addWidget(edtSerie, 2, 1);
    auto* periodo = new QGroupBox(QStringLiteral("Período de Emissão"), busca);
    auto* datas = new QGridLayout(periodo);
    edtDataIni = new TDatePicker(periodo);
    edtDataFin = new TDatePicker(periodo);
    edtDataIni->AllowNoDate = true;
    edtDataFin->AllowNoDate = true;
    edtDataIni->Clear();
    edtDataFin->Clear();
    datas->addWidget(new QLabel(QStringLiteral("Data Inicial"), periodo), 0, 0);
    datas->addWidget(edtDataIni, 0, 1);
    datas->addWidget(new QLabel(QStringLiteral("Data Final"), periodo), 1, 0);
    datas->addWidget(edtDataFin, 1, 1);
    grade->addWidget(periodo, 3, 0, 1, 2);
    ckbNotasJaImportadas = new QCheckBox(QStringLiteral("Selecionar notas já importadas"), busca);
    grade->addWidget(ckbNotasJaImportadas, 4, 0, 1, 2);
    auto* tipo = new QGroupBox(QStringLiteral("Tipo de XML"), busca);
    auto* opcoes = new QVBoxLayout(tipo);
    rgpTipo = new QButtonGroup(this);
    for (const char* texto : {"Nota Fiscal", "Conhecimento de Frete"}) {
        auto* opcao = new QRadioButton(QString::fromUtf8(texto), tipo);
        // The id is the number of buttons already in the group, so "Nota Fiscal" gets 0 and
        // "Conhecimento de Frete" gets 1. Tipo, SetTipo and the search conditions rely on these
        // values, so the order of the texts matters.
        rgpTipo->addButton(opcao, rgpTipo->buttons().size());
        opcoes->addWidget(opcao);
    }
    // idClicked comes only from a user's click. Checking a button from code does not raise it, so
    // SetTipo calls the handler itself.
    connect(rgpTipo, &QButtonGroup::idClicked, this, [this] { rgpTipoClick(); });
    grade->addWidget(tipo, 5, 0, 1, 2);
    chkSelecionarNotasOutrosFornec =
        new QCheckBox(QStringLiteral("Selecionar notas de CT-e de outros destinatários"), busca);
    chkSelecionarNotasOutrosFornec->setToolTip(
        QStringLiteral("Quando esse parâmetro estiver marcado, o sistema listará notas de Conhecimento de "
                       "frete, onde o CNPJ do "
                       "destinatário é diferente da revenda da entrada que está sendo realizada a entrada"));
    chkSelecionarNotasOutrosFornec->hide();
    grade->addWidget(chkSelecionarNotasOutrosFornec, 6, 0, 1, 2);
    auto* botoesBusca = new QHBoxLayout;
    btnLimpar = new QPushButton(QStringLiteral("Limpar"), busca);
    btnBuscar = new QPushButton(QStringLiteral("Buscar"), busca);
    // Auto-default is off so that the dialog does not press one of these buttons by itself on
    // Enter; the event filter below decides what Enter does in the search fields.
    btnLimpar->setAutoDefault(false);
    btnBuscar->setAutoDefault(false);
    connect(btnLimpar, &QPushButton::clicked, this, [this] { btnLimparClick(); });
    connect(btnBuscar, &QPushButton::clicked, this, [this] { btnBuscarClick(); });
    botoesBusca->addStretch(1);
    botoesBusca->addWidget(btnLimpar);
    botoesBusca->addWidget(btnBuscar);
    grade->addLayout(botoesBusca, 7, 0, 1, 2);
    grade->setRowStretch(8, 1);
    pgcBusca->addTab(busca, QStringLiteral("Busca"));
    for (QWidget* edit :
         std::initializer_list<QWidget*>{edtCNPJ, edtNumeroNota, edtSerie, edtDataIni, edtDataFin}) {
        edit->installEventFilter(this);
        // Spin boxes and date pickers are built from inner widgets that may receive the keys, so
        // the filter goes on their children as well as on the fields themselves.
        for (QObject* filho : edit->children()) {
            filho->installEventFilter(this);
        }
    }

    auto* resultado = new QWidget(pgcBusca);
    auto* pagina = new QVBoxLayout(resultado);
    dtsNotasImportadas = new TDataSource(this);
    grdNotas = new QTableView(resultado);
    FModelo = new TDataSetModel(grdNotas);
    QStringList colunas;
    for (const auto& coluna : kColunas) {
        colunas.append(QString::fromLatin1(coluna[0]));
    }
    FModelo->SetColunas(colunas);
    for (const auto& coluna : kColunas) {
        FModelo->SetTituloCampo(QString::fromLatin1(coluna[0]), QString::fromUtf8(coluna[1]));
    }
    FModelo->SetDataSource(dtsNotasImportadas);
    grdNotas->setModel(FModelo);
    // The columns come with the search's rows: each opens as wide as its field's text.
    ColunasPorCampo(*grdNotas);
    grdNotas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNotas->setSelectionMode(QAbstractItemView::SingleSelection);
    grdNotas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Grid rows count from 0 and record numbers from 1, so the first row is record 1. This move is
    // what makes the clicked document the one btnSelecionarClick saves.
    connect(grdNotas, &QTableView::clicked, this, [this](const QModelIndex& indice) {
        if (cdsNotasImportadas && indice.isValid()) {
            cdsNotasImportadas->SetRecNo(indice.row() + 1);
        }
    });
    connect(grdNotas, &QTableView::doubleClicked, this, [this](const QModelIndex& indice) {
        if (cdsNotasImportadas && indice.isValid()) {
            cdsNotasImportadas->SetRecNo(indice.row() + 1);
        }
        btnSelecionarClick();
    });
    pagina->addWidget(grdNotas, 1);
    auto* botoes = new QHBoxLayout;
    btnSelecionar = new QPushButton(QStringLiteral("Importar Nota Selecionada"), resultado);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), resultado);
    btnSelecionar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    connect(btnSelecionar, &QPushButton::clicked, this, [this] { btnSelecionarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addStretch(1);
    botoes->addWidget(btnSelecionar);
    botoes->addWidget(btnCancelar);
    pagina->addLayout(botoes);
    pgcBusca->addTab(resultado, QStringLiteral("Resultado"));
}

// Members are destroyed before QWidget deletes the child objects, so the dataset goes first.
// Unhooking the model and the source here keeps them from pointing at a dataset that no longer
// exists.
TFrmBuscaNotasImportadas::~TFrmBuscaNotasImportadas() {
    FModelo->SetDataSource(nullptr);
    dtsNotasImportadas->SetDataSet(nullptr);
}

// A headless run has nobody to choose a document, so it gets mrCancel at once instead of blocking
// in a modal loop.
int TFrmBuscaNotasImportadas::Executa() {
    if (Dialogs().Mode() == TDialogMode::Headless) {
        return mrCancel;
    }
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// Removes only the dots, slash and hyphen of the mask. Spaces stay, and the callers that need
// digits alone trim the result.
QString TFrmBuscaNotasImportadas::RetiraMascaraCNPJ(const QString& texto) {
    QString limpo = texto;
    limpo.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    return limpo;
}

// Pads first, so the fixed positions hold for short numbers too: "1234567000195" becomes
// "01.234.567/0001-95". Characters beyond the fourteenth are dropped.
QString TFrmBuscaNotasImportadas::FormataCNPJ(const QString& texto) {
    const QString c = CnpjCompleto(texto);
    return c.mid(0, 2) + QLatin1Char('.') + c.mid(2, 3) + QLatin1Char('.') + c.mid(5, 3) + QLatin1Char('/') +
           c.mid(8, 4) + QLatin1Char('-') + c.mid(12, 2);
}

// Gives 0 for invoices, 1 for freight documents and -1 when neither button is checked.
int TFrmBuscaNotasImportadas::Tipo() const {
    return rgpTipo->checkedId();
}

// A negative value clears the choice; otherwise the value must be 0 or 1, because the group has no
// button for any other id and the pointer would be null.
void TFrmBuscaNotasImportadas::SetTipo(int tipo) {
    if (tipo < 0) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for the loop and then put back.
        rgpTipo->setExclusive(false);
        for (auto* b : rgpTipo->buttons()) {
            b->setChecked(false);
        }
        rgpTipo->setExclusive(true);
    } else {
        rgpTipo->button(tipo)->setChecked(true);
    }
    rgpTipoClick();
}

void TFrmBuscaNotasImportadas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// An empty folder setting stays empty: choosing a document then says so instead of writing at
// the root of the filesystem.
void TFrmBuscaNotasImportadas::FormShow() {
    pgcBusca->setCurrentIndex(0);
    edtNumeroNota->setFocus();
    if (!DirArquivos.isEmpty()) {
        DirArquivos = ComBarra(DirArquivos);
    }
    // Cleared on showing, so a dialog that is then cancelled does not report the emitter of an
    // earlier choice.
    CodigoClienteEmitente.clear();
    // Read for the current company and branch each time. SetTipo may have run before this flag was
    // known, so the freight box is set again below.
    bPvUsaConhFreteAutomatico =
        dmConexao->ExecutaSQLString(
            QStringLiteral("select CONHECIMENTO_FRETE_AUTOMATICO from FAT_PARAMETRO where "
                           "EMPRESA = %1 and REVENDA = %2")
                .arg(Aplicacao->Empresa)
                .arg(Aplicacao->Revenda)) == QStringLiteral("S");
    if (Tipo() == 1) {
        chkSelecionarNotasOutrosFornec->setChecked(bPvUsaConhFreteAutomatico);
        chkSelecionarNotasOutrosFornec->show();
    } else {
        // Here this branch also covers "no type chosen", unlike in rgpTipoClick. The box is
        // unticked as well as hidden because ComandoBusca reads its state even when it cannot be
        // seen.
        chkSelecionarNotasOutrosFornec->hide();
        chkSelecionarNotasOutrosFornec->setChecked(false);
    }
}

// With no type chosen neither branch runs, and the box keeps its current state.
void TFrmBuscaNotasImportadas::rgpTipoClick() {
    if (Tipo() == 1) {
        chkSelecionarNotasOutrosFornec->setChecked(bPvUsaConhFreteAutomatico);
        chkSelecionarNotasOutrosFornec->show();
    } else if (Tipo() == 0) {
        chkSelecionarNotasOutrosFornec->hide();
        chkSelecionarNotasOutrosFornec->setChecked(false);
    }
}

void TFrmBuscaNotasImportadas::btnLimparClick() {
    edtNumeroNota->setValue(0);
    edtSerie->setValue(0);
    edtCNPJ->clear();
    edtDataIni->Clear();
    edtDataFin->Clear();
    ckbNotasJaImportadas->setChecked(false);
    SetTipo(-1);
}

bool TFrmBuscaNotasImportadas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        // Enter in a search field starts the search, and returning true stops the key there, so
        // the dialog does not handle it a second time.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            btnBuscarClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Every value reaches the text as a number: typed digits are read into numbers first.
QString TFrmBuscaNotasImportadas::ComandoBusca() const {
    // CNPJ_EMISSOR is padded to 14 digits in SQL because it is compared with PJ.CGC, which holds
    // the CNPJ as text with its leading zeros. Each database family needs its own expression for
    // this.
    const QString cnpjEmissor =
        DialetoOracle(BancoDados)
            ? QStringLiteral("lpad(FXR.CNPJ_EMISSOR,14,'0')")
            : QStringLiteral("right('00000000000000' + cast(FXR.CNPJ_EMISSOR as varchar(14)), 14)");
    // The max makes the subquery return exactly one value: one name when several customers share
    // the CNPJ, null when there is none. The SEQUENCIA condition supplies the "where", so each
    // filter below can simply append an "and".
    QString comando =
        QStringLiteral(
            "select FXR.*, (select max(C.NOME) from FAT_CLIENTE C, FAT_PESSOA_JURIDICA PJ where "
            "C.CLIENTE = PJ.CLIENTE and PJ.CGC = %1) as RAZAO_SOCIAL from FAT_XMLNFE_RECEBIDO FXR "
            "where FXR.SEQUENCIA > 0")
            .arg(cnpjEmissor);
    // Unless the box is ticked, only documents addressed to CNPJDestinatario are listed. The
    // number needs 64 bits, and the conversion drops leading zeros: "01.234.567/0001-95" is
    // compared as 1234567000195. Text that is not a number is compared as 0.
    if (!chkSelecionarNotasOutrosFornec->isChecked()) {
        comando += QStringLiteral(" and FXR.CNPJ_DESTINATARIO = %1")
                       .arg(RetiraMascaraCNPJ(CNPJDestinatario).trimmed().toLongLong());
    }
    if (edtNumeroNota->value() > 0) {
        comando += QStringLiteral(" and FXR.NUMERO_NOTA_FISCAL = %1").arg(edtNumeroNota->value());
    }
    const QString cnpj = RetiraMascaraCNPJ(edtCNPJ->text()).trimmed();
    if (!cnpj.isEmpty()) {
        comando += QStringLiteral(" and FXR.CNPJ_EMISSOR = %1").arg(cnpj.toLongLong());
    }
    // The period applies only when both dates are filled; a single date filters nothing. Dates are
    // day counts with the time as a fraction, so floor gives midnight, and adding 1439/1440 to the
    // last day gives its 23:59. Without that addition, documents issued during the last day would
    // be left out.
    if (edtDataIni->Date() > 0 && edtDataFin->Date() > 0) {
        const double inicio = std::floor(edtDataIni->Date());
        const double fim = std::floor(edtDataFin->Date()) + (23 * 60 + 59) / 1440.0;
        comando += QStringLiteral(" and FXR.DTA_EMISSAO between %1 and %2")
                       .arg(DataHoraPSql(BancoDados, inicio), DataHoraPSql(BancoDados, fim));
    }
    // A null IMPORTADO counts as not imported. Ticking the box adds the imported documents to the
    // list rather than showing them alone.
    if (!ckbNotasJaImportadas->isChecked()) {
        comando += QStringLiteral(" and NVL(FXR.IMPORTADO,'N') = 'N'");
    }
    if (edtSerie->value() > 0) {
        comando += QStringLiteral(" and FXR.SERIE_NOTA_FISCAL = '%1'").arg(edtSerie->value());
    }
    // With no type chosen neither condition is added, and invoices and freight documents are
    // listed together.
    if (Tipo() == 1) {
        comando += QStringLiteral(" and FXR.CONHECIMENTO_FRETE = 'S'");
    } else if (Tipo() == 0) {
        comando += QStringLiteral(" and NVL(FXR.CONHECIMENTO_FRETE,'N') = 'N'");
    }
    return comando;
}

void TFrmBuscaNotasImportadas::btnBuscarClick() {
    const QString comando = ComandoBusca();
    // The source must let go of the old dataset before it is freed. If the query then fails, the
    // grid is left empty and cdsNotasImportadas null, a state the click handlers and
    // btnSelecionarClick test for.
    dtsNotasImportadas->SetDataSet(nullptr);
    cdsNotasImportadas.reset();
    std::unique_ptr<TClientDataSet> notas;
    if (!dmConexao->RetornaDataset(notas, comando)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    cdsNotasImportadas = std::move(notas);
    if (TField* cnpj = cdsNotasImportadas->FindField(QStringLiteral("CNPJ_EMISSOR"))) {
        // Changes only the displayed text; AsString still gives the stored value. A null is shown
        // as empty, since FormataCNPJ would otherwise turn it into a CNPJ of zeros.
        cnpj->OnGetText = [](TField& campo, QString& texto, bool) {
            texto = campo.IsNull() ? QString() : FormataCNPJ(campo.AsString());
        };
    }
    if (TField* numeroNota = cdsNotasImportadas->FindField(QStringLiteral("NUMERO_NOTA_FISCAL"))) {
        numeroNota->DisplayFormat = QStringLiteral("0");
    }
    if (TField* valor = cdsNotasImportadas->FindField(QStringLiteral("VAL_NOTA"))) {
        valor->DisplayFormat = QStringLiteral("#,##0.00");
    }
    // Attached only after the display rules are set, so the grid's first reading of the rows
    // already uses them.
    dtsNotasImportadas->SetDataSet(cdsNotasImportadas.get());
    if (cdsNotasImportadas->IsEmpty()) {
        ExibeMensagem(QStringLiteral("Nenhum registro encontrado para os parâmetros informados!"), mtWarning,
                      {mbOK});
    } else {
        pgcBusca->setCurrentIndex(1);
    }
}

// Saves the current record's XML as "<key>-nfe.xml" and closes the dialog as accepted. Every early
// return leaves the dialog open with nothing written, so the person can choose again or cancel.
void TFrmBuscaNotasImportadas::btnSelecionarClick() {
    QString pasta =
        dmConexao
            ->ExecutaSQLString(QStringLiteral("select DIR_ARQUIVOS_XML from GER_REVENDA where EMPRESA = "
                                              "%1 and REVENDA = %2")
                                   .arg(Aplicacao->Empresa)
                                   .arg(Aplicacao->Revenda))
            .trimmed();
    // The branch's own folder takes precedence and is created when missing. The result of mkpath
    // is not tested here: a folder that could not be made shows up later as a failed write, with
    // its message.
    if (!pasta.isEmpty()) {
        QDir().mkpath(pasta);
        pasta = ComBarra(pasta);
    }
    // The dataset is null until a search has succeeded, and the button on the result tab can be
    // pressed before that.
    if (!cdsNotasImportadas || cdsNotasImportadas->IsEmpty()) {
        return;
    }
    // The key names the file: only the 44 digits of an access key, so the name stays in its folder.
    const QString chave = cdsNotasImportadas->FieldByName(QStringLiteral("CHAVE_NFE")).AsString().trimmed();
    static const QRegularExpression chaveValida(QStringLiteral("^[0-9]{44}$"));
    if (!chaveValida.match(chave).hasMatch()) {
        ExibeMensagem(
            QStringLiteral("Chave de acesso inválida: [%1]. A chave da NF-e deve ter 44 dígitos.").arg(chave),
            mtError, {mbOK});
        return;
    }
    // DirArquivos, the folder given to the dialog, is used only when the branch has none
    // configured.
    if (pasta.isEmpty()) {
        pasta = DirArquivos;
    }
    if (pasta.isEmpty()) {
        ExibeMensagem(QStringLiteral("Pasta dos arquivos XML não configurada. Informe a pasta da revenda "
                                     "(DIR_ARQUIVOS_XML) ou a pasta de arquivos do sistema."),
                      mtError, {mbOK});
        return;
    }
    // The folder may already end in a slash; cleanPath reduces the doubled one, so "/xml/nfe/" and
    // "/xml/nfe" lead to the same file name.
    const QString arquivo = QDir::cleanPath(QDir::fromNativeSeparators(pasta) + QLatin1Char('/') + chave +
                                            QStringLiteral("-nfe.xml"));
    // The question is asked only when the file exists, and any answer other than yes keeps the
    // existing file.
    if (QFileInfo::exists(arquivo) &&
        ExibeMensagem(QStringLiteral("O arquivo [%1] já existe. Deseja substituí-lo?").arg(arquivo),
                      mtConfirmation, {mbYes, mbNo}) != mrYes) {
        return;
    }
    try {
        GravaXmlRecebido(arquivo, cdsNotasImportadas->FieldByName(QStringLiteral("XML_NOTA")).AsString());
    } catch (const Exception& erro) {
        ExibeMensagem(erro.Message(), mtError, {mbOK});
        return;
    }
    // Set only after the write succeeded, so a failed attempt does not hand the caller a path to a
    // file that was not written.
    CaminhoNotaGravada = arquivo;
    // CGC is compared as text, so the CNPJ must have its leading zeros back or an emitter whose
    // number begins with 0 would not be found.
    const QString cnpj =
        CnpjCompleto(cdsNotasImportadas->FieldByName(QStringLiteral("CNPJ_EMISSOR")).AsString());
    CodigoClienteEmitente = dmConexao->ExecutaSQLString(
        QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = ") + QuotedStr(cnpj));
    accept();
}
