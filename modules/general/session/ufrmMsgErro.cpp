/*
 * Stores an error as a new row of GER_LOG_ERRO and tells the user about it. GravaLogErro has to
 * run before Exibe, because it also fills the labels and the memo that Exibe shows or turns into
 * plain text. The row goes through a data set shared by dmGeral, which is given its own query here
 * and left closed.
 */
#include "modules/general/session/ufrmMsgErro.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/DialogService.h"

TfrmMsgErro::TfrmMsgErro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmMsgErro"));
    setWindowTitle(QStringLiteral("Aviso de Erro"));
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked back, so
    // the window has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    labFormulario = new QLabel(this);
    labFormulario->setObjectName(QStringLiteral("labFormulario"));
    labDataErro = new QLabel(this);
    labDataErro->setObjectName(QStringLiteral("labDataErro"));
    for (QLabel* valor : {labFormulario, labDataErro}) {
        valor->setStyleSheet(QStringLiteral("font-weight: bold; color: red;"));
    }
    memoLog = new QPlainTextEdit(this);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    auto* painel =
        new QLabel(QStringLiteral("Consultar Configuração/Log de erros para maiores detalhes"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* grade = new QGridLayout(this);
    grade->addWidget(icone, 0, 0, 2, 1);
    grade->addWidget(new QLabel(QStringLiteral("Form:"), this), 0, 1);
    grade->addWidget(labFormulario, 0, 2);
    grade->addWidget(new QLabel(QStringLiteral("Data:"), this), 1, 1);
    grade->addWidget(labDataErro, 1, 2);
    grade->addWidget(memoLog, 2, 0, 1, 3);
    grade->addWidget(painel, 3, 0, 1, 3);
    grade->addWidget(btnOK, 4, 2, Qt::AlignRight);
    // The size is fixed, so a long message scrolls inside the memo.
    setFixedSize(480, 320);
}

void TfrmMsgErro::GravaLogErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                               const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                               TDateTime PDataHora) {
    TClientDataSet& log = *dmGeral->cdsLogErro;
    log.Close();
    // The filter on user -1 opens the set with the table's columns without loading the log, as
    // long as no row carries that user.
    log.CommandText = QStringLiteral("select * from GER_LOG_ERRO where USUARIO = -1");
    log.Open();
    log.Insert();
    log.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(PUsuario);
    log.FieldByName(QStringLiteral("DTA_ERRO")).SetAsDateTime(PDataHora);
    log.FieldByName(QStringLiteral("FORMULARIO")).SetAsString(PForm);
    log.FieldByName(QStringLiteral("MENSAGEM")).SetAsString(PMens);
    log.FieldByName(QStringLiteral("SQL")).SetAsString(PSQL);
    log.FieldByName(QStringLiteral("EMESSAGE")).SetAsString(PEmesage);
    log.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
    log.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
    log.FieldByName(QStringLiteral("VORN_DMS")).SetAsString(QStringLiteral("N"));
    log.Post();
    log.Close();
    // Filled after the row is stored, so an exception above leaves the window with its earlier
    // text. The SQL and PEmesage go only into the row, not on screen.
    labFormulario->setText(PForm);
    labDataErro->setText(DateTimeToStr(PDataHora));
    memoLog->setPlainText(PMens);
}

// On screen the result is the code of exec(); otherwise it is whatever the dialog service answers.
int TfrmMsgErro::Exibe() {
    if (Dialogs().Mode() == TDialogMode::OnScreen) {
        return exec();
    }
    TMessageDialogSpec aviso;
    aviso.Caption = windowTitle();
    aviso.Type = mtError;
    aviso.Buttons = {mbOK};
    // Rebuilds the window as text from the same widgets, one line each for form and date and then
    // the message.
    aviso.Text = QStringLiteral("Form: ") + labFormulario->text() + QStringLiteral("\nData: ") +
                 labDataErro->text() + QStringLiteral("\n") + memoLog->toPlainText();
    return Dialogs().ShowMessage(aviso);
}
