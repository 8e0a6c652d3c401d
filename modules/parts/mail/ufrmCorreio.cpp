/*
 * Shows the session user's mail in three tabs over two shared data sets: sent messages have their
 * own, while the inbox and the trash are two views of the received one. A page change or a reload
 * first has Correio prepare the set, then refills the list from it. Choosing a row moves the set
 * to the same message, and the delete, reply, forward and print actions then work on the set's
 * current row, not on the list. The dialogs and the print preview run through replaceable function
 * members. Messages of one particular subject also lead, on a double click, to the parts counter
 * window.
 */
#include "modules/parts/mail/ufrmCorreio.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/mail/ufrmNovaMensagem.h"
#include "modules/parts/mail/ufrmOpcoesCorreio.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Function number checked before the delete button is enabled on the trash page. The button's
// caption in pgcCorreioChange repeats it as plain text, so the two must change together.
constexpr int kPermissaoExcluir = 342;
// The fields that find a message again in its set. Preenche stores the values in this same order;
// a different order would make Locate compare the wrong fields.
const QString kChave = QStringLiteral("DTA_MENSAGEM;USUARIO_ORIGEM;USUARIO_DESTINO");

// Builds one of the three read-only lists. The caption order here must match the order of the
// values in Preenche, and quem names the column for the other party. The list has no parent yet;
// addTab gives it one.
QTableWidget* NovaLista(const char* nome, const QString& quem) {
    auto* lista = new QTableWidget;
    lista->setObjectName(QString::fromLatin1(nome));
    lista->setColumnCount(6);
    lista->setHorizontalHeaderLabels({QStringLiteral("Lida"), quem, QStringLiteral("Assunto"),
                                      QStringLiteral("Data Mensagem"), QStringLiteral("Usuário origem"),
                                      QStringLiteral("Usuário destino")});
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->horizontalHeader()->setStretchLastSection(true);
    lista->setWordWrap(false);
    lista->verticalHeader()->hide();
    return lista;
}

// One value of a user's row, read one user at a time.
QString DadoUsuario(const char* coluna, int usuario) {
    // The column name goes into the SQL text as it is, so it must be a fixed name from the code,
    // as the "LOGIN" and "NOME" used here, and not something typed by a user.
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select %1 from GER_USUARIO where USUARIO = ").arg(QLatin1String(coluna)) +
        QString::number(usuario));
    // A user number without a row gives an empty string, which callers show or test like any other
    // value.
    return cursor->Next() ? cursor->Value(0).toString() : QString();
}

// The day and time line placed under a name in composed and quoted messages, and used as the
// sending time on the printout.
QString Assinatura(TDateTime momento) {
    return DiaSemanaExtenso(1, momento) + QStringLiteral(", ") + DateTimeToStr(momento);
}

}  // namespace

TfrmCorreio::TfrmCorreio(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmCorreio"));
    setWindowTitle(QStringLiteral("Correio Eletrônico"));
    // Closing destroys the object, so a pointer kept elsewhere is stale after the window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    pgcCorreio = new QTabWidget(this);
    pgcCorreio->setObjectName(QStringLiteral("pgcCorreio"));
    grdEntrada = NovaLista("grdEntrada", QStringLiteral("Enviado por"));
    grdEnviados = NovaLista("grdEnviados", QStringLiteral("Enviado para"));
    grdLixeira = NovaLista("grdLixeira", QStringLiteral("Enviado por"));
    // The tab order must follow TPaginaCorreio, because PaginaAtual casts the tab index straight
    // to the enum.
    pgcCorreio->addTab(grdEntrada, QStringLiteral("Entrada"));
    pgcCorreio->addTab(grdEnviados, QStringLiteral("Enviados"));
    pgcCorreio->addTab(grdLixeira, QStringLiteral("Lixeira"));
    mmoMensagem = new QPlainTextEdit(this);
    mmoMensagem->setObjectName(QStringLiteral("mmoMensagem"));
    mmoMensagem->setReadOnly(true);
    chkTodas = new QCheckBox(QStringLiteral("Todas as Mensagens"), this);
    chkTodas->setObjectName(QStringLiteral("chkTodas"));
    // Eight buttons do not fit one row of the window's width: the message ones, then the window's.
    auto* botoes = new QGridLayout;
    int posicao = 0;
    const auto botao = [this, botoes, &posicao](const char* nome, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        // Four buttons to a row, starting at column 1 because the check box holds column 0. The
        // sixth button, btnImprimir, has posicao 5: row 5 / 4 = 1, column 1 + 5 % 4 = 2.
        botoes->addWidget(b, posicao / 4, 1 + posicao % 4);
        ++posicao;
        return b;
    };
    botoes->addWidget(chkTodas, 0, 0);
    botoes->setColumnStretch(0, 1);
    btnNova = botao("btnNova", QStringLiteral("&Nova"));
    btnExcluir = botao("btnExcluir", QStringLiteral("Ex&cluir"));
    btnResponder = botao("btnResponder", QStringLiteral("&Responder"));
    btnEncaminhar = botao("btnEncaminhar", QStringLiteral("&Encaminhar"));
    btnReceber = botao("btnReceber", QStringLiteral("Rece&ber"));
    btnImprimir = botao("btnImprimir", QStringLiteral("&Imprimir"));
    btnOpcoes = botao("btnOpcoes", QStringLiteral("&Opções"));
    btnFechar = botao("btnFechar", QStringLiteral("&Fechar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcCorreio, 3);
    layout->addWidget(mmoMensagem, 2);
    layout->addLayout(botoes);
    resize(653, 423);

    ExecutaNovaMensagem = [](TfrmNovaMensagem& dialogo) { return dialogo.exec(); };
    ExecutaOpcoes = [](TfrmOpcoesCorreio& dialogo) { return dialogo.exec(); };
    VisualizaImpressao = [this](const TImpressaoCorreio& dados) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setPageSize(QPageSize(QPageSize::A4));
        QPrintPreviewDialog previa(&impressora, this);
        previa.setWindowTitle(dados.Titulo);
        // The preview may ask for the pages more than once, for example after a change of paper,
        // and each request draws the message anew. Holding dados by reference works because exec
        // does not return until the preview is closed.
        connect(&previa, &QPrintPreviewDialog::paintRequested, this,
                [&dados](QPrinter* destino) { ImprimeCorreio(*destino, dados); });
        previa.exec();
    };
    // Connected after the tabs were added: the first addTab already changes the current tab, and a
    // handler attached earlier would read the data sets during construction.
    connect(pgcCorreio, &QTabWidget::currentChanged, this, [this] { pgcCorreioChange(); });
    // clicked is not emitted by setChecked, so code that sets the box itself must call
    // btnReceberClick to reload the lists.
    connect(chkTodas, &QCheckBox::clicked, this, [this] { btnReceberClick(); });
    for (QTableWidget* lista : {grdEntrada, grdEnviados, grdLixeira}) {
        connect(lista, &QTableWidget::currentCellChanged, this, [this](int linha) {
            // While Preenche rebuilds a list the current cell moves on its own. Without this test
            // those moves would reposition the set in the middle of the loop and could mark
            // messages as read that nobody chose.
            if (!preenchendo_) {
                SelecionaLinha(linha);
            }
        });
    }
    connect(btnReceber, &QPushButton::clicked, this, [this] { btnReceberClick(); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { btnExcluirClick(); });
    connect(btnNova, &QPushButton::clicked, this, [this] { btnNovaClick(); });
    connect(btnResponder, &QPushButton::clicked, this, [this] { btnResponderClick(); });
    connect(btnEncaminhar, &QPushButton::clicked, this, [this] { btnEncaminharClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnOpcoes, &QPushButton::clicked, this, [this] { btnOpcoesClick(); });
    connect(grdEntrada, &QTableWidget::cellDoubleClicked, this, [this] { grdEntradaDblClick(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { Fecha(); });
}

void TfrmCorreio::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again when the window is hidden and shown; only the first one loads the
    // mail, so later ones keep the page and the row.
    if (!preparado_) {
        FormShow();
    }
}

void TfrmCorreio::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Fecha();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Inside the main window the child frame closes with the window.
void TfrmCorreio::Fecha() {
    if (auto* moldura = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        moldura->close();
    } else {
        close();
    }
}

void TfrmCorreio::FormShow() {
    preparado_ = true;
    Correio::Receber(chkTodas->isChecked(), false);
    // setCurrentIndex emits a change only when the index differs. On tab 0 nothing would be
    // emitted and the list would stay empty, so the handler is called directly.
    if (pgcCorreio->currentIndex() != 0) {
        pgcCorreio->setCurrentIndex(0);  // the page change follows
    } else {
        pgcCorreioChange();
    }
}

TPaginaCorreio TfrmCorreio::PaginaAtual() const {
    return static_cast<TPaginaCorreio>(pgcCorreio->currentIndex());
}

QTableWidget* TfrmCorreio::Lista(TPaginaCorreio pagina) const {
    return pagina == TPaginaCorreio::Entrada    ? grdEntrada
           : pagina == TPaginaCorreio::Enviados ? grdEnviados
                                                : grdLixeira;
}

// Fetches the mail again and then refills the active page. The check box and a sent message come
// through here too. The sent set is asked for only when its page is showing.
void TfrmCorreio::btnReceberClick() {
    Correio::Receber(chkTodas->isChecked(), PaginaAtual() == TPaginaCorreio::Enviados);
    pgcCorreioChange();
}

void TfrmCorreio::pgcCorreioChange() {
    const TPaginaCorreio pagina = PaginaAtual();
    // This must come before Preenche: the inbox and the trash read the same set, and only the
    // filter applied here tells their rows apart.
    Correio::Pagina(pagina, chkTodas->isChecked());
    const bool lixeira = pagina == TPaginaCorreio::Lixeira;
    btnExcluir->setText(lixeira ? QStringLiteral("Ex&cluir (342)") : QStringLiteral("Ex&cluir"));
    // The permission is looked up only on the trash page; on the other two the button is always
    // enabled.
    btnExcluir->setEnabled(!lixeira || dmGeral->PermissaoFuncao(Aplicacao->Usuario, kPermissaoExcluir));
    btnResponder->setEnabled(pagina != TPaginaCorreio::Enviados);
    Preenche();
    Lista(pagina)->setFocus();
}

// The list shows the page's set; its current row stays the set's current row.
void TfrmCorreio::Preenche() {
    const TPaginaCorreio pagina = PaginaAtual();
    TClientDataSet& cds =
        pagina == TPaginaCorreio::Enviados ? *dmGeralBD->cdsMensagemEnv : *dmGeralBD->cdsMensagemRec;
    QTableWidget* lista = Lista(pagina);
    preenchendo_ = true;
    // The loop below moves the set to its end, so the current record number is kept to return to
    // it; -1 stands for an empty set.
    const int atual = cds.IsEmpty() ? -1 : cds.RecNo();
    lista->setRowCount(0);
    int linhaAtual = -1;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const int linha = lista->rowCount();
        if (cds.RecNo() == atual) {
            linhaAtual = linha;
        }
        lista->insertRow(linha);
        // The other party of the message: the recipient on the sent page, the sender on the inbox
        // and the trash.
        const int outro =
            cds.FieldByName(pagina == TPaginaCorreio::Enviados ? QStringLiteral("USUARIO_DESTINO")
                                                               : QStringLiteral("USUARIO_ORIGEM"))
                .AsInteger();
        // Only state "N" shows as unread; every other state, such as "L", shows as "S".
        const QStringList valores{cds.FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("N")
                                      ? QStringLiteral("N")
                                      : QStringLiteral("S"),
                                  DadoUsuario("LOGIN", outro),
                                  cds.FieldByName(QStringLiteral("ASSUNTO")).AsString(),
                                  DateTimeToStr(cds.FieldByName(QStringLiteral("DTA_MENSAGEM")).AsDateTime()),
                                  cds.FieldByName(QStringLiteral("USUARIO_ORIGEM")).AsString(),
                                  cds.FieldByName(QStringLiteral("USUARIO_DESTINO")).AsString()};
        for (int coluna = 0; coluna < valores.size(); ++coluna) {
            lista->setItem(linha, coluna, new QTableWidgetItem(valores[coluna]));
        }
        // The key is kept on the first cell as raw field values, not as the displayed text, so
        // SelecionaLinha can find the record without parsing a formatted date.
        lista->item(linha, 0)->setData(
            Qt::UserRole, QVariantList{cds.FieldByName(QStringLiteral("DTA_MENSAGEM")).Value(),
                                       cds.FieldByName(QStringLiteral("USUARIO_ORIGEM")).Value(),
                                       cds.FieldByName(QStringLiteral("USUARIO_DESTINO")).Value()});
    }
    if (atual > 0) {
        cds.SetRecNo(atual);
    }
    // Done while preenchendo_ is still set, so the restored row does not run SelecionaLinha. With
    // an empty set linhaAtual is still -1 and the list has no current cell.
    lista->setCurrentCell(linhaAtual, 0);
    // Every caption and value shows whole; a long subject scrolls the list sideways.
    lista->resizeColumnsToContents();
    preenchendo_ = false;
    // The text is shown here directly, since SelecionaLinha was held back. Filling a list
    // therefore does not itself call MarcaLida; that takes a move to another row.
    mmoMensagem->setPlainText(cds.IsEmpty() ? QString()
                                            : cds.FieldByName(QStringLiteral("MENSAGEM")).AsString());
}

void TfrmCorreio::SelecionaLinha(int linha) {
    const TPaginaCorreio pagina = PaginaAtual();
    QTableWidget* lista = Lista(pagina);
    // A list without a current cell reports row -1, which has no item to read a key from.
    if (linha < 0 || linha >= lista->rowCount()) {
        return;
    }
    TClientDataSet& cds =
        pagina == TPaginaCorreio::Enviados ? *dmGeralBD->cdsMensagemEnv : *dmGeralBD->cdsMensagemRec;
    // Besides finding the text, this makes the chosen message the set's current row, on which
    // MarcaLida, Exclui, reply, forward and print depend. When the record is not found, the text
    // on screen stays as it was.
    if (!cds.Locate(kChave, lista->item(linha, 0)->data(Qt::UserRole))) {
        return;
    }
    mmoMensagem->setPlainText(cds.FieldByName(QStringLiteral("MENSAGEM")).AsString());
    // Only the Entrada list marks what it shows as read; scrolling the trash never does.
    if (pagina == TPaginaCorreio::Entrada && Correio::MarcaLida()) {
        // Reached only when the database accepted the change. The cell is updated in place, which
        // spares a refill of the list while the user is moving through it.
        lista->item(linha, 0)->setText(QStringLiteral("S"));
    }
}

void TfrmCorreio::btnExcluirClick() {
    // After a refusal the list is left as it is. After a success it is rebuilt from the set in
    // memory, without fetching the mail again.
    if (Correio::Exclui(PaginaAtual())) {
        Preenche();
    }
}

// Opens the compose dialog with the given fields already filled in; new, reply and forward differ
// only in what they pass. An accepted dialog reloads the mail, a cancelled one changes nothing
// here.
void TfrmCorreio::Compoe(const QString& para, const QString& assunto, const QString& corpo) {
    TfrmNovaMensagem dialogo(this);
    dialogo.edtPara->setText(para);
    dialogo.edtAssunto->setText(assunto);
    dialogo.mmoMensagem->setPlainText(corpo);
    if (ExecutaNovaMensagem(dialogo) == QDialog::Accepted) {
        btnReceberClick();
    }
}

void TfrmCorreio::btnNovaClick() {
    // The two leading line breaks leave room to write above the user's name and the date line.
    Compoe(QString(), QString(),
           QStringLiteral("\r\n\r\n") + Aplicacao->NomeUsuario + QStringLiteral("\r\n") + Assinatura(Now()));
}

void TfrmCorreio::btnResponderClick() {
    TClientDataSet& recebidas = *dmGeralBD->cdsMensagemRec;
    // Replies read the received set, so the sent page is refused here as well as by the disabled
    // button; with no message there is no sender to answer.
    if (PaginaAtual() == TPaginaCorreio::Enviados || recebidas.IsEmpty()) {
        return;
    }
    const int origem = recebidas.FieldByName(QStringLiteral("USUARIO_ORIGEM")).AsInteger();
    QString corpo = recebidas.FieldByName(QStringLiteral("MENSAGEM")).AsString();
    const QString nome = DadoUsuario("NOME", origem);
    // The sender's name and the sending time are added to the quoted text only when the name is
    // not in it yet, so a signed message is not signed twice. For a sender without a user row nome
    // is empty, and since every string contains the empty one, nothing is added.
    if (!corpo.contains(nome)) {
        corpo += QStringLiteral("\r\n") + nome + QStringLiteral("\r\n") +
                 Assinatura(recebidas.FieldByName(QStringLiteral("DTA_MENSAGEM")).AsDateTime());
    }
    // The reply goes to the sender's login, the form in which Envia takes recipients. The prefix
    // is added without looking for an earlier one: answering "RESPOSTA: Pedido" gives "RESPOSTA:
    // RESPOSTA: Pedido".
    Compoe(DadoUsuario("LOGIN", origem),
           QStringLiteral("RESPOSTA: ") + recebidas.FieldByName(QStringLiteral("ASSUNTO")).AsString(),
           QStringLiteral("\r\n\r\n") + Aplicacao->NomeUsuario + QStringLiteral("\r\n") + Assinatura(Now()) +
               QStringLiteral("\r\n-------------- MENSAGEM ORIGINAL --------------\r\n") + corpo);
}

void TfrmCorreio::btnEncaminharClick() {
    const bool enviados = PaginaAtual() == TPaginaCorreio::Enviados;
    // Forwarding works on all three pages, so the message comes from whichever set the active page
    // shows. The recipient is left blank for the user to fill in.
    TClientDataSet& cds = enviados ? *dmGeralBD->cdsMensagemEnv : *dmGeralBD->cdsMensagemRec;
    if (cds.IsEmpty()) {
        return;
    }
    const int origem = cds.FieldByName(QStringLiteral("USUARIO_ORIGEM")).AsInteger();
    QString corpo = cds.FieldByName(QStringLiteral("MENSAGEM")).AsString();
    const QString nome = DadoUsuario("NOME", origem);
    if (!corpo.contains(enviados ? nome : DadoUsuario("LOGIN", origem))) {
        corpo += QStringLiteral("\r\n") + nome + QStringLiteral("\r\n") +
                 Assinatura(cds.FieldByName(QStringLiteral("DTA_MENSAGEM")).AsDateTime());
    }
    Compoe(QString(), QStringLiteral("ENC.: ") + cds.FieldByName(QStringLiteral("ASSUNTO")).AsString(),
           QStringLiteral("\r\n\r\n") + Aplicacao->NomeUsuario + QStringLiteral("\r\n") + Assinatura(Now()) +
               QStringLiteral("\r\n-------------- MENSAGEM ORIGINAL --------------\r\n") + corpo);
}

void TfrmCorreio::btnImprimirClick() {
    const TPaginaCorreio pagina = PaginaAtual();
    TClientDataSet& cds =
        pagina == TPaginaCorreio::Enviados ? *dmGeralBD->cdsMensagemEnv : *dmGeralBD->cdsMensagemRec;
    if (cds.IsEmpty()) {
        ExibeMensagem(QStringLiteral("Mensagem a ser impressa não encontrada!"), mtWarning, {mbOK});
        return;
    }
    const TDateTime data = cds.FieldByName(QStringLiteral("DTA_MENSAGEM")).AsDateTime();
    // The values are matched to the fields of TImpressaoCorreio by position only. All of them are
    // strings, so a swapped pair would still compile and print under the wrong label.
    VisualizaImpressao({Aplicacao->NomeEmpresa, Aplicacao->RazaoSocial,
                        pagina == TPaginaCorreio::Enviados  ? QStringLiteral("Mensagem Enviada")
                        : pagina == TPaginaCorreio::Entrada ? QStringLiteral("Mensagem Recebida")
                                                            : QStringLiteral("Mensagem"),
                        DadoUsuario("NOME", cds.FieldByName(QStringLiteral("USUARIO_ORIGEM")).AsInteger()),
                        DadoUsuario("NOME", cds.FieldByName(QStringLiteral("USUARIO_DESTINO")).AsInteger()),
                        cds.FieldByName(QStringLiteral("ASSUNTO")).AsString(), Assinatura(data),
                        cds.FieldByName(QStringLiteral("MENSAGEM")).AsString(), Aplicacao->NomeUsuario});
}

void TfrmCorreio::btnOpcoesClick() {
    TfrmOpcoesCorreio opcoes(this);
    // The dialog's result is not used, and the lists are not reloaded after it.
    ExecutaOpcoes(opcoes);
}

void TfrmCorreio::grdEntradaDblClick() {
    TClientDataSet& recebidas = *dmGeralBD->cdsMensagemRec;
    const QString marca = QStringLiteral("Solicitação Atendimento ");
    // With no current message the subject is empty, fails the test below and ends the double click
    // there.
    const QString assunto = recebidas.IsEmpty() ? QString() : recebidas.FieldByName(QStringLiteral("ASSUNTO")).AsString();
    if (!assunto.contains(marca)) {
        return;
    }
    // 24 is the length of marca with its final space: "Solicitação Atendimento 1234" leaves
    // "1234".
    const QString contato = assunto.mid(24);
    QWidget* principal = nullptr;
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        // The main window is found by its object name, so this window needs no pointer to it;
        // renaming frmMenu would silently end the hand-over.
        if (janela->objectName() == QLatin1String("frmMenu")) {
            principal = janela;
        }
    }
    if (!principal) {
        return;
    }
    // A function rather than a stored pointer, because the search has to run again after the menu
    // entry may have created the window.
    const auto recepcao = [principal] { return principal->findChild<QWidget*>(QStringLiteral("frmRecepcaoPecas")); };
    if (!recepcao()) {
        // The counter window opens through its own menu entry, as a person would open it.
        if (auto* menu = principal->findChild<QMenuBar*>(QStringLiteral("mnuPrincipal"))) {
            for (QAction* area : menu->actions()) {
                // The "&" that marks a shortcut letter is removed before comparing, so moving the
                // shortcut does not break the match. Changing the caption itself does.
                if (area->text().remove(QLatin1Char('&')) != QLatin1String("Peças") || !area->menu()) {
                    continue;
                }
                for (QAction* entrada : area->menu()->actions()) {
                    if (entrada->text().remove(QLatin1Char('&')) == QLatin1String("Atendimento Balcão")) {
                        entrada->trigger();
                    }
                }
            }
        }
    }
    QWidget* janela = recepcao();
    auto* edtContato = janela ? janela->findChild<QLineEdit*>(QStringLiteral("edtContato")) : nullptr;
    // If the menu entry is absent or disabled, or opened no window with this field, the double
    // click ends here without a message.
    if (!edtContato) {
        return;
    }
    edtContato->setText(contato);
    edtContato->setFocus();
    janela->raise();
}
