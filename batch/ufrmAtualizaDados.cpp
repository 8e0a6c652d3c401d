#include "batch/ufrmAtualizaDados.h"

#include <spawn.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/uDefaultTela.h"
#include "app/uParametrosLinha.h"
#include "app/ufrmMenu.h"
#include "batch/uCadastrosLote.h"
#include "batch/uCabecalhoLog.h"
#include "batch/uLarguraLinhaLog.h"
#include "batch/uLogExecucao.h"
#include "batch/ufrmImpErros.h"
#include "controls/grids/DataSetModel.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/forms/LarguraEmCaracteres.h"
#include "controls/edits/RadioGroup.h"
#include "controls/search/uSelRegistro.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "core/messages/QORUtilsMensagens.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/ufrmImportaNFe.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// The two panels' options of a run, handed to the copy it relaunches.
constexpr const char* kOpcoesGerais = "QUELTA_OPCOES_LOTE_GERAIS";
constexpr const char* kOpcoesPecas = "QUELTA_OPCOES_LOTE_PECAS";

QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

template <typename T>
T* Nomeado(T* controle, const char* nome) {
    controle->setObjectName(QString::fromLatin1(nome));
    return controle;
}

QCheckBox* Marca(QWidget* pai, const char* nome, const char* texto) {
    return Nomeado(new QCheckBox(Texto(texto), pai), nome);
}

QLineEdit* Maiusculas3(QWidget* pai, const char* nome) {
    auto* edit = Nomeado(new QLineEdit(pai), nome);
    edit->setMaxLength(3);
    LarguraEmCaracteres(*edit, 3, QLatin1Char('W'));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& texto) {
        const int cursor = edit->cursorPosition();
        edit->setText(texto.toUpper());
        edit->setCursorPosition(cursor);
    });
    return edit;
}

const char* const kInstrucoes =
    "Este arquivo relaciona o código do produto do XML com o código do produto no Quelta.\n"
    "É um arquivo texto com uma linha por produto e fornecedor.\n"
    "Cada linha tem o CNPJ do fornecedor, o código do item do fornecedor e o código do item no\n"
    "Quelta, separados por \";\".\n"
    "Não tem linha de cabeçalho nem de totais.\n"
    "Exemplo:\n"
    "07318446000108;MER-1001;FLT-0001\n"
    "07318446000108;MER-1002;FLT-0002\n"
    "28870514000117;VAL 77;TAP-0104\n"
    "28870514000117;VAL 78;TAP-0105";

// Starts the copy that goes on in a session of its own, in this process's folder, and leaves it
// running; an empty text when it started, else why not. A spawn shares this process's memory
// until the exec, where a fork (a detached start forks twice) copies the page tables of a process
// this size, which took tens of milliseconds of every hand-over between copies.
QString IniciaCopia(const QString& Programa, const QStringList& Argumentos,
                    const QProcessEnvironment& Ambiente) {
    std::vector<QByteArray> textos;
    textos.reserve(static_cast<std::size_t>(Argumentos.size()) + 1);
    textos.push_back(QFile::encodeName(Programa));
    for (const QString& argumento : Argumentos) {
        textos.push_back(argumento.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& texto : textos) {
        argv.push_back(texto.data());
    }
    argv.push_back(nullptr);
    std::vector<QByteArray> variaveis;
    for (const QString& variavel : Ambiente.toStringList()) {
        variaveis.push_back(variavel.toLocal8Bit());
    }
    std::vector<char*> envp;
    for (QByteArray& variavel : variaveis) {
        envp.push_back(variavel.data());
    }
    envp.push_back(nullptr);

    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    // The signals as a program expects them at its start, whatever this one blocks or ignores.
    sigset_t sinais;
    sigemptyset(&sinais);
    posix_spawnattr_setsigmask(&atributos, &sinais);
    sigaddset(&sinais, SIGPIPE);
    posix_spawnattr_setsigdefault(&atributos, &sinais);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t copia = 0;
    const int erro =
        ::posix_spawn(&copia, textos.front().constData(), nullptr, &atributos, argv.data(), envp.data());
    posix_spawnattr_destroy(&atributos);
    return erro == 0 ? QString() : QString::fromLocal8Bit(std::strerror(erro));
}

// The dialog's controls ImportaNotaViaTela fills for every file and that its opening does not read:
// a dialog brought back keeps their values instead of emptying them for a moment.
std::vector<const QWidget*> ValoresDaTela(const TfrmImportaNFe& dialogo) {
    return {dialogo.edtDepartamento, dialogo.edtNFe,          dialogo.cbxViaTransporte,
            dialogo.ckbRemoverZeros, dialogo.ckbRemoverEspacos, dialogo.ckbRemoverBarras,
            dialogo.ckbRemoveponto,  dialogo.ckbRemovertraco, dialogo.rgpRetirar,
            dialogo.radTipo,         dialogo.EdtRetirar,      dialogo.edtSufixo};
}

// A dialog kept for the next file holds most of the run's texts already: setting the same text
// again would clear and lay out its edit for every file, to the same result.
void PoeTexto(QLineEdit& edit, const QString& texto) {
    if (edit.text() != texto) {
        edit.setText(texto);
    }
}

}  // namespace

TfrmAtualizaDados::TfrmAtualizaDados(const QStringList& Parametros, QWidget* parent)
    : QWidget(parent),
      ProgramaRelancamento(QCoreApplication::applicationFilePath()),
      Log(std::make_unique<TLogExecucao>()),
      Parametros_(Parametros) {
    setObjectName(QStringLiteral("frmAtualizaDados"));
    setWindowTitle(QStringLiteral("Importa XML de NFe de entrada para Ressarcimento de ICMS-ST (Legado)"));
    EscolheArquivoLog = [this](const QString& proposto) {
        if (Dialogs().Mode() != TDialogMode::OnScreen) {
            return QString();
        }
        QFileDialog dialogo(this, QStringLiteral("Salvar Log"), proposto, QStringLiteral("Log (*.log)"));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setDefaultSuffix(QStringLiteral("txt"));
        return dialogo.exec() == QDialog::Accepted ? dialogo.selectedFiles().value(0) : QString();
    };
    NovoDialogo = [] { return std::make_unique<TfrmImportaNFe>(); };
    CriaControles();
    mostraLog_ = new QTimer(this);
    mostraLog_->setSingleShot(true);
    connect(mostraLog_, &QTimer::timeout, this, &TfrmAtualizaDados::MostraLog);
    connect(Log.get(), &TLogExecucao::LinhaIncluida, this, &TfrmAtualizaDados::LinhaNoLog);
    connect(grdLog->model(), &QAbstractItemModel::modelReset, this, &TfrmAtualizaDados::AjustaColunaLog);
}

TfrmAtualizaDados::~TfrmAtualizaDados() = default;

void TfrmAtualizaDados::CriaControles() {
    auto* layout = new QVBoxLayout(this);

    pnlGeral = Nomeado(new QFrame(this), "pnlGeral");
    auto* geral = new QVBoxLayout(pnlGeral);
    // The panels above the log keep thin frames: after a run the log is what a person reads.
    geral->setContentsMargins(0, 0, 0, 0);
    grpDirEntrada = Nomeado(new QGroupBox(pnlGeral), "grpDirEntrada");
    auto* pasta = new QVBoxLayout(grpDirEntrada);
    pasta->addWidget(new QLabel(
        Texto("Pasta onde estão os XMLs das notas retroativas para efetuar as entradas:"), grpDirEntrada));
    auto* linhaPasta = new QHBoxLayout;
    edtDirEntradaXML = Nomeado(new QLineEdit(grpDirEntrada), "edtDirEntradaXML");
    btnDirEntradaXML = Nomeado(new QToolButton(grpDirEntrada), "btnDirEntradaXML");
    btnDirEntradaXML->setText(QStringLiteral("..."));
    linhaPasta->addWidget(edtDirEntradaXML);
    linhaPasta->addWidget(btnDirEntradaXML);
    pasta->addLayout(linhaPasta);
    geral->addWidget(grpDirEntrada);
    pnlDicas = Nomeado(new QFrame(pnlGeral), "pnlDicas");
    auto* dicas = new QVBoxLayout(pnlDicas);
    dicas->setContentsMargins(9, 0, 9, 0);
    lblDicas = Nomeado(new QLabel(QStringLiteral("Dicas: ..."), pnlDicas), "lblDicas");
    // One line per result folder, as the summary breaks them; a long path is cut at the right
    // rather than widen the window.
    lblDicas->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    dicas->addWidget(lblDicas);
    geral->addWidget(pnlDicas);
    pnlGeral->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(pnlGeral);

    pgcOpcoes = Nomeado(new QTabWidget(this), "pgcOpcoes");
    // The options take the height they need; the log below takes the rest.
    pgcOpcoes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    tsPecasVeic = Nomeado(new QWidget, "tsPecasVeic");
    auto* opcoes = new QGridLayout(tsPecasVeic);
    opcoes->setContentsMargins(4, 4, 4, 4);
    grpTransacao = Nomeado(new QGroupBox(Texto("Transação de Entrada"), tsPecasVeic), "grpTransacao");
    auto* transacao = new QHBoxLayout(grpTransacao);
    edtTransacao = Nomeado(new QLineEdit(grpTransacao), "edtTransacao");
    edtTransacao->setReadOnly(true);
    bselTransacao = Nomeado(new QToolButton(grpTransacao), "bselTransacao");
    bselTransacao->setIcon(QIcon(QPixmap(QStringLiteral(":/controls/BUSCA"))));
    bselTransacao->setToolTip(Texto("Selecionar Transações "));
    transacao->addWidget(edtTransacao);
    transacao->addWidget(bselTransacao);
    opcoes->addWidget(grpTransacao, 0, 0);
    grpDepartamento = Nomeado(new QGroupBox(QStringLiteral("Departamento"), tsPecasVeic), "grpDepartamento");
    auto* departamento = new QHBoxLayout(grpDepartamento);
    edtDepartamento = Nomeado(new TEditSelRegistro(grpDepartamento), "edtDepartamento");
    edtDepartamento->MensagemInvalido = Texto("Registro não encontrado!");
    departamento->addWidget(edtDepartamento);
    opcoes->addWidget(grpDepartamento, 0, 1);

    const QStringList posicoes{QStringLiteral("Prefixo"), QStringLiteral("Sufixo"), QStringLiteral("Nenhum")};
    grpRemover = Nomeado(new QGroupBox(Texto("Remover caracteres no código público do item"), tsPecasVeic),
                         "grpRemover");
    auto* remover = new QGridLayout(grpRemover);
    chbRemoverZeros = Marca(grpRemover, "chbRemoverZeros", "Zeros à esquerda");
    chbRemoverEspacos = Marca(grpRemover, "chbRemoverEspacos", "Espaços");
    chbRemoverBarras = Marca(grpRemover, "chbRemoverBarras", "Barras");
    chbRemoveponto = Marca(grpRemover, "chbRemoveponto", "Pontos");
    rgpRetirar = Nomeado(new TRadioGroup(QString(), posicoes, 3, grpRemover), "rgpRetirar");
    rgpRetirar->SetItemIndex(0);
    edtRetirar = Maiusculas3(grpRemover, "edtRetirar");
    chbRemovertraco = Marca(grpRemover, "chbRemovertraco", "Hífen");
    // Tab visits the five boxes as they stand in their row, then the prefix or suffix to remove.
    QWidget::setTabOrder(chbRemoveponto, chbRemovertraco);
    int coluna = 0;
    for (QCheckBox* marca :
         {chbRemoverZeros, chbRemoverEspacos, chbRemoverBarras, chbRemoveponto, chbRemovertraco}) {
        remover->addWidget(marca, 0, coluna++);
    }
    auto* retirar = new QHBoxLayout;
    retirar->addWidget(rgpRetirar);
    retirar->addWidget(edtRetirar);
    retirar->addStretch();
    remover->addLayout(retirar, 1, 0, 1, coluna);
    opcoes->addWidget(grpRemover, 1, 0);

    grpAcrescentar =
        Nomeado(new QGroupBox(Texto("Acrescentar no código público do item"), tsPecasVeic), "grpAcrescentar");
    auto* acrescentar = new QHBoxLayout(grpAcrescentar);
    radTipo = Nomeado(new TRadioGroup(QString(), posicoes, 3, grpAcrescentar), "radTipo");
    radTipo->SetItemIndex(0);
    edtSufixo = Maiusculas3(grpAcrescentar, "edtSufixo");
    acrescentar->addWidget(radTipo);
    acrescentar->addWidget(edtSufixo);
    acrescentar->addStretch();
    btnLimpar = Nomeado(new QPushButton(QStringLiteral("&Limpar"), tsPecasVeic), "btnLimpar");
    btnLimpar->setToolTip(QStringLiteral("Limpa os campos"));
    auto* direita = new QVBoxLayout;
    direita->addWidget(grpAcrescentar);
    direita->addStretch();
    direita->addWidget(btnLimpar, 0, Qt::AlignRight);
    opcoes->addLayout(direita, 1, 1);
    pgcOpcoes->addTab(tsPecasVeic, Texto("Dados para inclusão"));

    tsExcluir = Nomeado(new QWidget, "tsExcluir");
    auto* excluir = new QVBoxLayout(tsExcluir);
    excluir->addWidget(new QLabel(QStringLiteral("Chave de Acesso"), tsExcluir));
    edtChave_Excluir = Nomeado(new QLineEdit(tsExcluir), "edtChave_Excluir");
    btnExcluir = Nomeado(new QPushButton(QStringLiteral("Excluir"), tsExcluir), "btnExcluir");
    excluir->addWidget(edtChave_Excluir);
    excluir->addWidget(btnExcluir, 0, Qt::AlignLeft);
    excluir->addStretch();
    pgcOpcoes->addTab(tsExcluir, QStringLiteral("Excluir"));

    tsDePara = Nomeado(new QWidget, "tsDePara");
    // The file and its buttons on the left, the instructions beside them: one above the other they
    // would take the log's room.
    auto* dePara = new QHBoxLayout(tsDePara);
    auto* arquivo = new QVBoxLayout;
    arquivo->addWidget(new QLabel(QStringLiteral("Arquivo a ser importado"), tsDePara));
    auto* linhaArquivo = new QHBoxLayout;
    edtArquivo = Nomeado(new QLineEdit(tsDePara), "edtArquivo");
    btnSelArquivo = Nomeado(new QToolButton(tsDePara), "btnSelArquivo");
    btnSelArquivo->setText(QStringLiteral("..."));
    btnImportarDePara = Nomeado(new QPushButton(QStringLiteral("Importar"), tsDePara), "btnImportarDePara");
    linhaArquivo->addWidget(edtArquivo);
    linhaArquivo->addWidget(btnSelArquivo);
    linhaArquivo->addWidget(btnImportarDePara);
    arquivo->addLayout(linhaArquivo);
    arquivo->addStretch();
    dePara->addLayout(arquivo, 1);
    memInstrucoes = Nomeado(new QPlainTextEdit(Texto(kInstrucoes), tsDePara), "memInstrucoes");
    memInstrucoes->setReadOnly(true);
    // The instructions show whole, a line of the text a line of the memo.
    memInstrucoes->setLineWrapMode(QPlainTextEdit::NoWrap);
    memInstrucoes->setMinimumHeight(memInstrucoes->blockCount() * memInstrucoes->fontMetrics().lineSpacing() +
                                    2 * memInstrucoes->frameWidth() +
                                    2 * static_cast<int>(memInstrucoes->document()->documentMargin()));
    memInstrucoes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    dePara->addWidget(memInstrucoes, 3);
    pgcOpcoes->addTab(tsDePara, QStringLiteral("De Para"));
    layout->addWidget(pgcOpcoes);

    pgcLog = Nomeado(new QTabWidget(this), "pgcLog");
    tsLog = Nomeado(new QWidget, "tsLog");
    auto* log = new QVBoxLayout(tsLog);
    log->setContentsMargins(4, 4, 4, 4);
    grdLog = Nomeado(new QTableView(tsLog), "grdLog");
    grdLog->setHorizontalHeader(new TCabecalhoLog(grdLog));
    auto* modelo = new TDataSetModel(grdLog);
    // The run's lines reach the grid once per pass of the event loop, when it shows them.
    modelo->AgrupaLinhasNoFim = true;
    modelo->SetDataSource(Log->dtsLog);
    modelo->setHeaderData(0, Qt::Horizontal, QStringLiteral("Mensagem"));
    grdLog->setModel(modelo);
    grdLog->verticalHeader()->setVisible(false);
    // One line of text a row, as many rows as the window has room for; the column as wide as the
    // longest line, so that a line is read whole by scrolling rather than cut.
    grdLog->setWordWrap(false);
    grdLog->setTextElideMode(Qt::ElideNone);
    // The narrow face of the window's font: after a line's invoice key, the file's name stays within
    // a 1024-wide screen.
    QFont estreita = grdLog->font();
    estreita.setStretch(QFont::SemiCondensed);
    grdLog->setFont(estreita);
    // The title over the line's start, not in the middle of a column wider than the view.
    grdLog->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A single column wider than the view scrolls by pixels: by columns it would not scroll at all.
    grdLog->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grdLog->viewport()->installEventFilter(this);
    grdLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdLog->verticalHeader()->setDefaultSectionSize(grdLog->fontMetrics().height() + 4);
    log->addWidget(grdLog);
    auto* botoesLog = new QHBoxLayout;
    btnSalvarLog = Nomeado(new QPushButton(QStringLiteral("&Salvar Log"), tsLog), "btnSalvarLog");
    btnImprimir = Nomeado(new QPushButton(QStringLiteral("&Imprimir Erros"), tsLog), "btnImprimir");
    botoesLog->addStretch();
    botoesLog->addWidget(btnSalvarLog);
    botoesLog->addWidget(btnImprimir);
    log->addLayout(botoesLog);
    pgcLog->addTab(tsLog, Texto("Log de Execução"));
    // The log takes the room left; a few lines at least, also in a window that is not maximised.
    grdLog->setMinimumHeight(4 * grdLog->verticalHeader()->defaultSectionSize() +
                             grdLog->horizontalHeader()->sizeHint().height() +
                             grdLog->horizontalScrollBar()->sizeHint().height() + 2 * grdLog->frameWidth());
    pgcLog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(pgcLog, 1);

    cxProgressBar = Nomeado(new QProgressBar(this), "cxProgressBar");
    cxProgressBar->setVisible(false);
    // The bar beside the buttons: a row of its own would be taken from the log.
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(cxProgressBar, 1);
    btnExecutar = Nomeado(new QPushButton(QStringLiteral("Executar"), this), "btnExecutar");
    btnExecutar->setDefault(true);
    btnFechar = Nomeado(new QPushButton(QStringLiteral("Fechar"), this), "btnFechar");
    botoes->addStretch();
    botoes->addWidget(btnExecutar);
    botoes->addWidget(btnFechar);
    layout->addLayout(botoes);

    SelecionaRegistros = Nomeado(new TSelRegistro(this), "SelecionaRegistros");

    edtDirEntradaXML->installEventFilter(this);
    connect(btnDirEntradaXML, &QToolButton::clicked, this, [this] {
        const QString pasta = QFileDialog::getExistingDirectory(this, QString(), edtDirEntradaXML->text());
        if (!pasta.isEmpty()) {
            edtDirEntradaXML->setText(pasta);
        }
    });
    connect(btnExecutar, &QPushButton::clicked, this, [this] { btnExecutarClick(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });
    connect(bselTransacao, &QToolButton::clicked, this, [this] { bselTransacaoClick(); });
    connect(btnLimpar, &QPushButton::clicked, this, [this] { btnLimparClick(); });
    connect(btnSelArquivo, &QToolButton::clicked, this, [this] { btnSelArquivoClick(); });
    connect(btnImportarDePara, &QPushButton::clicked, this, [this] { btnImportarDeParaClick(); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { btnExcluirClick(); });
    connect(btnSalvarLog, &QPushButton::clicked, this, [this] { btnSalvarLogClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
}

bool TfrmAtualizaDados::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtDirEntradaXML && event->type() == QEvent::FocusOut) {
        edtDirEntradaXMLExit();
    } else if (watched == grdLog->viewport() && event->type() == QEvent::Resize) {
        AjustaColunaLog();
    } else if (watched == grdLog->viewport() && event->type() == QEvent::FontChange) {
        larguraLinha_.reset();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmAtualizaDados::closeEvent(QCloseEvent* event) {
    // A run lets events through between files; closing in the middle would pull the window from under it.
    if (emExecucao_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

QString TfrmAtualizaDados::PastaPrograma() const {
    return QFileInfo(ProgramaRelancamento).absolutePath();
}

void TfrmAtualizaDados::FormCreate() {
    sPvAut = QStringLiteral("N");
    ConfiguraDepartamento(QString());
    if (frmMenu) {
        frmMenu->RestauraDefault(*this, *pnlGeral, 0, false, false);
        frmMenu->RestauraDefault(*this, *tsPecasVeic, 1, false, false);
    }
    pastaDoLog_ = edtDirEntradaXML->text();
    const QString automatico = ParametroAutomatico(Parametros_);
    if (!automatico.isEmpty()) {
        sPvAut = automatico;
    }
    if (!RestauraOpcoesHerdadas()) {
        return;
    }
    if (sPvAut == QLatin1String("S")) {
        Log->CriaArquivoLog();
        btnExecutarClick();
    }
}

void TfrmAtualizaDados::edtDirEntradaXMLExit() {
    // Leaving the folder as it was keeps the log of that folder's run, which may not be saved yet.
    if (edtDirEntradaXML->text() == pastaDoLog_) {
        return;
    }
    pastaDoLog_ = edtDirEntradaXML->text();
    Log->CriaArquivoLog();
}

void TfrmAtualizaDados::btnExecutarClick() {
    if (emExecucao_) {
        return;
    }
    ProcessaPastaXML();
}

void TfrmAtualizaDados::ProcessaPastaXML() {
    emExecucao_ = true;
    dialogoDoLote_.reset();
    for (QWidget* w : std::initializer_list<QWidget*>{btnExecutar, btnFechar, pgcOpcoes, pnlGeral}) {
        w->setEnabled(false);
    }
    auto libera = [this] {
        emExecucao_ = false;
        MostraLog();
        for (QWidget* w : std::initializer_list<QWidget*>{btnExecutar, btnFechar, pgcOpcoes, pnlGeral}) {
            w->setEnabled(true);
        }
    };
    TProcessaLote lote(*Log);
    lote.Pasta = edtDirEntradaXML->text();
    pastaDoLog_ = lote.Pasta;
    lote.Transacao = edtTransacao->text();
    lote.Departamento = edtDepartamento->Text();
    lote.ImportaNotaViaTela = [this](const QString& fornecedor, const QString& caminho) {
        return ImportaNotaViaTela(fornecedor, caminho);
    };
    lote.IniciaProgresso = [this](const QString& texto, int maximo) { IniciaProgresso(texto, maximo); };
    lote.AvancaProgresso = [this] { AvancaProgresso(); };
    lote.FocoEm = [this](const QString& controle) { FocoEm(controle); };
    const bool automatico = sPvAut == QLatin1String("S");
    if (automatico) {
        // The log of a run nobody watches is written as it goes: a run that dies leaves the lines of
        // the files it finished.
        try {
            Log->Acompanha(TLogExecucao::CaminhoLogAutomatico(PastaPrograma()));
        } catch (const std::exception& erro) {
            libera();
            UltimoResumo = TResumoLote();
            UltimoResumo.Motivo = QString::fromUtf8(erro.what());
            ExibeMensagem(UltimoResumo.Motivo, mtError, {mbOK});
            TerminaAutomatico(2);
            return;
        }
    }
    UltimoResumo = lote.ProcessaPastaXML();
    // The next run reads its options again, in a new dialog.
    dialogoDoLote_.reset();
    libera();
    if (!UltimoResumo.Executou) {
        // An automatic run that cannot start has nothing to wait for.
        Log->EncerraAcompanhamento();
        TerminaAutomatico(2);
        return;
    }
    // The next copy starts before this one paints its end, so that its loading overlaps the rest.
    const bool relancar = Lote::DeveRelancar(UltimoResumo);
    const int codigoRelancamento = relancar ? Relanca() : 0;
    IniciaProgresso(QStringLiteral("Fim de Processamento"), 100);
    cxProgressBar->setValue(100);
    // The summary's lines end with a carriage return, where a label breaks no line.
    QString resumo = Lote::TextoResumo(lote.Pasta).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (resumo.endsWith(QLatin1Char('\n'))) {
        resumo.chop(1);
    }
    lblDicas->setText(resumo);
    // Its lines make the panel taller; the run's picture may be taken before the event loop lays
    // the window out again, one level a pass.
    for (QWidget* w : std::initializer_list<QWidget*>{pnlDicas, pnlGeral, this}) {
        w->layout()->activate();
    }
    if (relancar) {
        TerminaAutomatico(codigoRelancamento);
        if (codigoRelancamento == 0) {
            btnFecharClick();
        }
        return;
    }
    try {
        if (UltimoResumo.Concluiu && UltimoResumo.Processados >= Lote::kMaximoArquivos) {
            Log->IncluiLinhaLog(
                Texto("Nenhum arquivo desta execução pôde ser movido: o processo não continua em uma "
                      "nova execução do programa."));
        }
        if (!UltimoResumo.Concluiu) {
            // A run cut short is no success, whatever it did before; its error was shown already.
            Log->IncluiLinhaLog(Texto("Processo interrompido: ") + UltimoResumo.Motivo);
        } else {
            if (automatico) {
                Log->IncluiLinhaLog(Texto("Processo Concluído."));
            }
            ExibeMensagem(Texto("Processo Concluído."), mtInformation, {mbOK});
        }
        if (automatico) {
            Log->SalvaLogAutomatico(PastaPrograma());
            Log->EncerraAcompanhamento();
        }
    } catch (const std::exception& erro) {
        UltimoResumo.Concluiu = false;
        UltimoResumo.Motivo = QString::fromUtf8(erro.what());
        ExibeMensagem(UltimoResumo.Motivo, mtError, {mbOK});
    }
    TerminaAutomatico(UltimoResumo.Concluiu ? 0 : 3);
}

void TfrmAtualizaDados::TerminaAutomatico(int Codigo) {
    if (sPvAut != QLatin1String("S")) {
        return;
    }
    // A scheduler reads the error output, not the program's message file.
    if (Codigo != 0 && !UltimoResumo.Motivo.isEmpty()) {
        std::fprintf(stderr, "%s\n", UltimoResumo.Motivo.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (AoTerminarAutomatico) {
        // The run's picture is taken now: the grid shows its last lines, not its held-back repaint.
        MostraLog();
        AoTerminarAutomatico(Codigo);
    }
}

QStringList TfrmAtualizaDados::ArgumentosRelancamento() const {
    return {QStringLiteral("/USU=") + Aplicacao->LoginUsuario,
            QStringLiteral("/EMP=") + QString::number(Aplicacao->Empresa),
            QStringLiteral("/REV=") + QString::number(Aplicacao->Revenda), QStringLiteral("/AUT=S")};
}

// The options of this run travel to the next copy in its environment: the clerk's saved options stay
// as the clerk saved them, whichever run (a scheduled one, say) started the chain.
int TfrmAtualizaDados::Relanca() {
    try {
        Log->SalvaLogAutomatico(PastaPrograma());
    } catch (const std::exception& erro) {
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
        return 3;
    }
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    QString geral, opcoes;
    ::ObjetoToDefault(*pnlGeral, geral);
    ::ObjetoToDefault(*tsPecasVeic, opcoes);
    ambiente.insert(QString::fromLatin1(kOpcoesGerais), geral);
    ambiente.insert(QString::fromLatin1(kOpcoesPecas), opcoes);
    PreparaSenhaRelancamento(ambiente, Aplicacao->sPbSenhaUsuario);
    PreparaCopiaAnterior(ambiente);
    const QString erro = IniciaCopia(ProgramaRelancamento, ArgumentosRelancamento(), ambiente);
    // The chain ends here: the run's log and its exit status say so, or the files left would wait
    // unseen.
    if (!erro.isEmpty()) {
        UltimoResumo.Motivo = QStringLiteral(
                                  "Não foi possível iniciar a próxima execução do programa [%1]: %2. "
                                  "Os arquivos que restam na pasta de entrada não foram importados.")
                                  .arg(ProgramaRelancamento, erro);
        ExibeMensagem(UltimoResumo.Motivo, mtError, {mbOK});
    }
    try {
        if (!erro.isEmpty()) {
            Log->IncluiLinhaLog(UltimoResumo.Motivo);
        }
        Log->EncerraAcompanhamento();
    } catch (const std::exception& falha) {
        ExibeMensagem(QString::fromUtf8(falha.what()), mtError, {mbOK});
        return 3;
    }
    return erro.isEmpty() ? 0 : 3;
}

// A copy relaunched by a run over more than 50 files takes that run's options over the saved ones. A
// value that does not convert stops the run: it would otherwise go on with options nobody chose.
bool TfrmAtualizaDados::RestauraOpcoesHerdadas() {
    if (!qEnvironmentVariableIsSet(kOpcoesGerais) && !qEnvironmentVariableIsSet(kOpcoesPecas)) {
        return true;
    }
    const QString geral = qEnvironmentVariable(kOpcoesGerais);
    const QString opcoes = qEnvironmentVariable(kOpcoesPecas);
    qunsetenv(kOpcoesGerais);
    qunsetenv(kOpcoesPecas);
    try {
        ::DefaultToObjeto(*pnlGeral, geral);
        ::DefaultToObjeto(*tsPecasVeic, opcoes);
    } catch (const std::exception& erro) {
        UltimoResumo = TResumoLote();
        UltimoResumo.Motivo = Texto("As opções da execução anterior não puderam ser restauradas: ") +
                              QString::fromUtf8(erro.what());
        ExibeMensagem(UltimoResumo.Motivo, mtError, {mbOK});
        TerminaAutomatico(2);
        return false;
    }
    return true;
}

void TfrmAtualizaDados::btnFecharClick() {
    if (auto* moldura = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        moldura->close();
    } else {
        close();
    }
    if (frmMenu) {
        frmMenu->close();
    }
}

void TfrmAtualizaDados::FocoEm(const QString& Controle) {
    if (auto* alvo = findChild<QWidget*>(Controle); alvo && alvo->isEnabled() && alvo->isVisible()) {
        alvo->setFocus();
    }
}

void TfrmAtualizaDados::IniciaProgresso(const QString& Texto, int Maximo) {
    cxProgressBar->setMinimum(0);
    cxProgressBar->setMaximum(Maximo);
    cxProgressBar->setValue(0);
    cxProgressBar->setFormat(Texto.isEmpty() ? QStringLiteral("%p%") : Texto + QStringLiteral(" %p%"));
    cxProgressBar->setVisible(true);
    QCoreApplication::processEvents();
}

void TfrmAtualizaDados::AjustaColunaLog() {
    // The log's own rows: the grid learns of new lines only at the next pass of the event loop.
    if (Log->Vazio()) {
        larguraLog_ = 0;
    }
    // A width set again costs the header a look at its font: most lines leave the column as it is.
    const int largura = std::max(grdLog->viewport()->width(), larguraLog_);
    if (grdLog->columnWidth(0) != largura) {
        grdLog->setColumnWidth(0, largura);
    }
}

void TfrmAtualizaDados::LinhaNoLog(const QString& Texto) {
    // The cell's own margins beside the text, as the style draws it.
    constexpr int kMargensCelula = 12;
    if (!larguraLinha_) {
        larguraLinha_ = std::make_unique<TLarguraLinhaLog>(grdLog->font());
    }
    larguraLog_ = std::max(larguraLog_, larguraLinha_->Largura(Texto) + kMargensCelula);
    AjustaColunaLog();
    if (!pinturaDoLog_.isValid() || pinturaDoLog_.hasExpired(kIntervaloLog)) {
        MostraLog();
        return;
    }
    grdLog->setUpdatesEnabled(false);
    if (!mostraLog_->isActive()) {
        mostraLog_->start(static_cast<int>(std::max<qint64>(0, kIntervaloLog - pinturaDoLog_.elapsed())));
    }
}

void TfrmAtualizaDados::MostraLog() {
    mostraLog_->stop();
    static_cast<TDataSetModel*>(grdLog->model())->AnunciaLinhas();
    grdLog->setUpdatesEnabled(true);
    pinturaDoLog_.start();
}

// The walk lets the events through between files, this step's repaint among them.
void TfrmAtualizaDados::AvancaProgresso() {
    cxProgressBar->setValue(cxProgressBar->value() + 1);
}

TResultadoImportacao TfrmAtualizaDados::ImportaNotaViaTela(const QString& CodFornecedor,
                                                           const QString& Caminho) {
    // Nobody sees the dialog of a run without a person: its steps run without showing it, and one
    // dialog, brought back to what a new one is before each file, serves the whole run.
    const bool semTela = Dialogs().Mode() == TDialogMode::Headless;
    std::unique_ptr<TfrmImportaNFe> novo;
    if (!semTela) {
        novo = NovoDialogo();
    } else if (!dialogoDoLote_ || !dialogoDoLote_->Reinicia(ValoresDaTela(*dialogoDoLote_))) {
        dialogoDoLote_.reset();  // gone before the next is made, which its end must not touch
        dialogoDoLote_ = NovoDialogo();
    }
    TfrmImportaNFe& dialogo = semTela ? *dialogoDoLote_ : *novo;
    if (semTela) {
        dialogo.AbreSemTela();
    } else {
        dialogo.show();
    }
    struct TFecha {
        TfrmImportaNFe& dialogo;
        bool semTela;
        ~TFecha() {
            if (semTela) {
                dialogo.FechaSemTela();
            } else {
                dialogo.close();
            }
        }
    } fecha{dialogo, semTela};
    dialogo.edtCodFornecedor->SetText(CodFornecedor);
    dialogo.edtTransacao->setText(edtTransacao->text());
    dialogo.cbxTipoTransacao->SetKeyValue(QString(edtTransacao->text()).remove(QLatin1Char('\'')));
    dialogo.cbxTipoTransacaoClick();
    if (dialogo.edtDepartamento->Text() != edtDepartamento->Text()) {
        dialogo.edtDepartamento->SetText(edtDepartamento->Text());
    }
    dialogo.edtNFe->setText(Caminho);
    dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));
    dialogo.ckbRemoverZeros->setChecked(chbRemoverZeros->isChecked());
    dialogo.ckbRemoverEspacos->setChecked(chbRemoverEspacos->isChecked());
    dialogo.ckbRemoverBarras->setChecked(chbRemoverBarras->isChecked());
    dialogo.ckbRemoveponto->setChecked(chbRemoveponto->isChecked());
    dialogo.ckbRemovertraco->setChecked(chbRemovertraco->isChecked());
    dialogo.rgpRetirar->SetItemIndex(rgpRetirar->ItemIndex());
    dialogo.radTipo->SetItemIndex(radTipo->ItemIndex());
    PoeTexto(*dialogo.EdtRetirar, edtRetirar->text());
    PoeTexto(*dialogo.edtSufixo, edtSufixo->text());
    dialogo.bPbTrasquel = true;
    dialogo.AssumeTransacaoAberta = true;
    // The mark is part of the invoice's own transaction: an imported invoice always carries it.
    dialogo.AntesDeConfirmar = [origem = Lote::OrigemDoArquivo(Caminho)](TNotaFiscalEletronica& nota) {
        Lote::MarcaNotaLegado(nota.ChaveDeAcesso(), origem);
    };
    try {
        dialogo.ImportaXMLPub(false);
    } catch (const EAbort&) {
        // A refusal of the dialog: its outcome fields say what happened.
        dialogo.bPbNotaImportada = false;
    }
    return Lote::ResultadoDaTela(dialogo.bPbNotaImportada, dialogo.sPbMsgAdvertTrasquel,
                                 dialogo.sPbMsgErroTrasquel, QFileInfo(Caminho).fileName());
}

// ---- pickers and tabs ----

void TfrmAtualizaDados::bselTransacaoClick() {
    TSelRegistro& sel = *SelecionaRegistros;
    sel.Connection = dmConexao->SQLConnection;
    sel.Caption = Texto("Seleção das Transações ");
    sel.ChaveTipoString = true;
    sel.Columns.Clear();
    sel.Columns.Add(Texto("Cód."), 3);
    sel.Columns.Add(Texto("Descrição"), 43);
    sel.SetCampoChave(Texto("Cód."));
    sel.CommandText = QStringLiteral(
        "SELECT TIPO_TRANSACAO,           DES_TIPO_TRANSACAO   FROM FAT_TIPO_TRANSACAO   WHERE TIPO = 'E' ");
    sel.MultiplaEscolha = false;
    sel.Indice = 0;
    sel.Selecionados = edtTransacao->text();
    if (sel.Execute(true)) {
        edtTransacao->setText(sel.Selecionados);
    }
    ConfiguraDepartamento(edtTransacao->text());
}

void TfrmAtualizaDados::ConfiguraDepartamento(const QString& Transacao) {
    if (!edtDepartamento->Connection) {
        edtDepartamento->Connection = dmConexao->SQLConnection;
        edtDepartamento->Columns.Add(Texto("Cód."), 6, true, QString());
        edtDepartamento->Columns.Add(QStringLiteral("Departamento"), 40, false, QString());
    }
    edtDepartamento->CommandText =
        QStringLiteral(" SELECT DEPARTAMENTO, NOME  FROM GER_DEPARTAMENTO  WHERE EMPRESA = ") +
        QString::number(Aplicacao->Empresa) + QStringLiteral("   AND REVENDA = ") +
        QString::number(Aplicacao->Revenda) + QStringLiteral(" ORDER BY NOME ");
    edtDepartamento->FieldIndex = QStringLiteral("DEPARTAMENTO");
    edtDepartamento->FieldLabel = QStringLiteral("NOME");
    edtDepartamento->Open();
    if (Transacao.isEmpty()) {
        return;
    }
    TParams params;
    params.CreateParam(ftString, QStringLiteral("TRANSACAO"))
        .SetAsString(QString(Transacao).remove(QLatin1Char('\'')));
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            " select DEPARTAMENTO_PECAS    from FAT_TIPO_TRANSACAO   where TIPO_TRANSACAO = :TRANSACAO"),
        &params);
    const QString departamento = cursor->Next() ? Trim(cursor->Value(0).toString()) : QString();
    if (!departamento.isEmpty()) {
        edtDepartamento->SetText(departamento);
    }
    edtDepartamento->SetEnabled(Trim(edtDepartamento->Text()).isEmpty() || departamento.isEmpty());
}

void TfrmAtualizaDados::btnLimparClick() {
    // The options page is no part of the general panel: transaction, department and transforms stay.
    LimpaControlesFiltro(*pnlGeral);
}

void TfrmAtualizaDados::LimpaControlesFiltro(QWidget& Pai) {
    for (QObject* filho : Pai.children()) {
        auto* w = qobject_cast<QWidget*>(filho);
        if (!w) {
            continue;
        }
        if (auto* selecao = qobject_cast<TEditSelRegistro*>(w)) {
            selecao->SetText(QString());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->clear();
        } else if (auto* marca = qobject_cast<QCheckBox*>(w)) {
            marca->setChecked(false);
        } else if (qobject_cast<QGroupBox*>(w) || qobject_cast<QFrame*>(w) || qobject_cast<QTabWidget*>(w)) {
            if (!qobject_cast<TRadioGroup*>(w)) {
                LimpaControlesFiltro(*w);
            }
        }
    }
    edtDirEntradaXML->clear();
    Log->Esvazia();
}

void TfrmAtualizaDados::btnSelArquivoClick() {
    const QString arquivo = QFileDialog::getOpenFileName(this, QString(), edtArquivo->text(),
                                                         QStringLiteral("Todos arquivos (*.*)"));
    if (!arquivo.isEmpty()) {
        edtArquivo->setText(arquivo);
    }
}

void TfrmAtualizaDados::btnImportarDeParaClick() {
    const QString arquivo = edtArquivo->text();
    if (arquivo.trimmed().isEmpty() || !QFileInfo(arquivo).isFile()) {
        ExibeMensagem(arquivo.trimmed().isEmpty()
                          ? Texto("Informe um arquivo com os lançamentos a serem importados.")
                          : Texto("O arquivo [") + arquivo + Texto("] não existe."),
                      mtError, {mbOK});
        edtArquivo->setFocus();
        return;
    }
    Log->Esvazia();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IniciaProgresso(QStringLiteral("Importando Arquivo De Para"), 100);
    struct TRestaura {
        TfrmAtualizaDados& tela;
        ~TRestaura() {
            QApplication::restoreOverrideCursor();
            tela.IniciaProgresso(QString(), 100);
        }
    } restaura{*this};
    ImportaDePara(arquivo, *Log);
}

void TfrmAtualizaDados::btnExcluirClick() {
    ExcluiNotaLegado(edtChave_Excluir->text());
}

void TfrmAtualizaDados::btnSalvarLogClick() {
    if (Log->Vazio()) {
        ExibeMensagem(Texto("O Log está vazio, não há o que salvar."), mtError, {mbOK});
        return;
    }
    const QString proposto = QStringLiteral("ImportaXMLEntrada_Emp") + QString::number(Aplicacao->Empresa) +
                             QStringLiteral("_Rev") + QString::number(Aplicacao->Revenda) +
                             QStringLiteral(".log");
    const QString caminho = EscolheArquivoLog ? EscolheArquivoLog(proposto) : QString();
    if (caminho.isEmpty()) {
        return;
    }
    Log->GravaArquivo(caminho);
    ExibeMensagem(QStringLiteral("Log salvo em ") + caminho, mtInformation, {mbOK});
}

void TfrmAtualizaDados::btnImprimirClick() {
    if (Log->Vazio()) {
        ExibeMensagem(Texto("O Log está vazio, não há o que imprimir."), mtError, {mbOK});
        return;
    }
    MontaRelatorio()->Visualiza();
}

void TfrmAtualizaDados::GravaLogPDF(const QString& Caminho) {
    MontaRelatorio()->GravaPDF(Caminho);
}

std::unique_ptr<TfrmImpErros> TfrmAtualizaDados::MontaRelatorio() {
    auto relatorio = std::make_unique<TfrmImpErros>();
    relatorio->Titulo1 = Texto("LOG DE EXECUÇÃO");
    relatorio->Titulo2 = Texto("IMPORTAÇÃO DE NOTAS DE ENTRADA");
    relatorio->CriaArqErros();
    for (const QString& linha : Log->Linhas()) {
        relatorio->IncluiLinha(linha);
    }
    relatorio->Orientacao = QStringLiteral("L");
    return relatorio;
}
