/*
 * Edits a number held by a dataset field, with a mask that limits the digits before and after the
 * comma. Each change of the text passes through Mudou, which starts the edit and takes back
 * characters the mask has no room for. Leaving the edit writes the field and then formats the
 * text. Reescreve sets text without waking Mudou, and ult_texto keeps the last text accepted.
 * Pressing Ctrl twice in a row opens the calculator, whose result enters like typed text.
 */
#include "controls/edits/DBEditNumero.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/edits/EditNumero.h"
#include "platform/text/NumberText.h"
#include "platform/ui/DialogService.h"

using namespace RegrasNumero;

namespace {
// In the text the point separates thousands and the comma decimals, so 1.234,50 becomes 1234,50.
QString SemPontos(QString texto) {
    return texto.remove(QLatin1Char('.'));
}

bool CampoNumerico(const TField* campo) {
    return IsNumericType(campo->DataType());
}
}  // namespace

TDBEditNumero::TDBEditNumero(QWidget* owner) : QLineEdit(owner) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FDataLink.OnDataChange = [this] { MostraCampo(); };
    FDataLink.OnUpdateData = [this] { GravaCampo(); };
    FDataLink.OnEditingChange = [this] { setReadOnly(ReadOnly() || !FDataLink.Field()); };
    FDataLink.OnActiveChange = [this] { setReadOnly(ReadOnly() || !FDataLink.Field()); };
    connect(this, &QLineEdit::textChanged, this, [this] { Mudou(); });
}

TDBEditNumero::~TDBEditNumero() {
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.OnEditingChange = nullptr;
    FDataLink.OnActiveChange = nullptr;
}

void TDBEditNumero::SetReadOnly(bool valor) {
    FDataLink.ReadOnly = valor;
    setReadOnly(valor || !FDataLink.Field());
}

bool TDBEditNumero::EmEdicao() const {
    return FDataLink.Editing();
}

void TDBEditNumero::Reescreve(const QString& texto) {
    // Putting back the earlier state instead of false keeps the events silenced for a caller that
    // had already silenced them.
    const bool antes = sem_eventos;
    sem_eventos = true;
    setText(texto);
    sem_eventos = antes;
}

void TDBEditNumero::MostraCampo() {
    TField* campo = FDataLink.Field();
    QString texto;
    if (campo) {
        if (CampoNumerico(campo)) {
            // The format has to be set before DisplayText is read. It belongs to the field, so
            // other controls showing that field's display text are affected too.
            campo->DisplayFormat = MascaraEdicao;
        }
        texto = hasFocus() ? campo->Text() : campo->DisplayText();
    }
    setReadOnly(ReadOnly() || !campo);
    Reescreve(hasFocus() ? SemPontos(texto) : texto);
    ult_texto = text();
}

void TDBEditNumero::GravaCampo() {
    TField* campo = FDataLink.Field();
    if (!campo) {
        return;
    }
    const QString texto = SemPontos(text().trimmed());
    // An empty edit stores null, not zero.
    if (texto.isEmpty()) {
        campo->Clear();
    } else {
        campo->SetText(texto);
    }
}

void TDBEditNumero::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    val_entrada = text();
    limpar = false;
    MascaraEdicao = NormalizaMascara(MascaraEdicao);
    if (!text().isEmpty()) {
        Reescreve(SemPontos(text()));
    }
    ult_texto = text();
}

void TDBEditNumero::Mudou() {
    if (sem_eventos || !FDataLink.DataSource()) {
        return;
    }
    if (EmEdicao() && text().contains(QLatin1Char('.'))) {
        Reescreve(SemPontos(text()));
    }
    // Set by keyPressEvent when Backspace or Delete meets a fully selected text outside edit; the
    // change that follows leaves the edit empty.
    if (limpar) {
        limpar = false;
        Reescreve(QString());
    }
    // Text set by the program while the focus is elsewhere does not put the dataset into edit.
    if (!hasFocus()) {
        if (TField* campo = FDataLink.Field(); campo && CampoNumerico(campo)) {
            campo->DisplayFormat = MascaraEdicao;
        }
        return;
    }
    if (!FDataLink.Edit()) {
        // A field that cannot change keeps its value: the typed text goes.
        FDataLink.Reset();
        return;
    }
    FDataLink.SetModified();
    emit Changed();
    const QString texto = text();
    QString permitidos = QStringLiteral("0123456789");
    if (MascaraEdicao.contains(QLatin1Char('.'))) {
        permitidos += QLatin1Char(',');
    }
    // The search starts at position 1, so a leading minus is accepted. "12-" contains digits and
    // loses the character before the cursor; "--" contains none and is cut back to "-".
    if (texto.indexOf(QLatin1Char('-'), 1) > 0) {
        bool algumPermitido = false;
        for (const QChar c : texto) {
            algumPermitido = algumPermitido || permitidos.contains(c);
        }
        if (algumPermitido) {
            backspace();
            // backspace fires textChanged, so a nested call has already checked the shorter text
            // and updated ult_texto.
            return;
        }
        Reescreve(texto.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString());
    }
    if (!MascaraEdicao.isEmpty()) {
        int inteiros = 0;
        int decimais = 0;
        CapacidadeMascara(MascaraEdicao, inteiros, decimais);
        const QString atual = text();
        const qsizetype virgula = atual.indexOf(FormatSettings().DecimalSeparator);
        if (virgula < 0) {
            // With room for 3 digits, a pasted 12345 is too long; each backspace runs Mudou again
            // on the shorter text, through 1234, until 123 fits.
            if (atual.size() > inteiros) {
                backspace();
            }
            if (text().size() > SemPontos(MascaraEdicao).size()) {
                Reescreve(ult_texto);
            }
        } else {
            // With 2 decimals, "1,234" has three characters after the comma and loses the 4.
            if (atual.mid(virgula + 1, 20).size() > decimais) {
                backspace();
            }
            const qsizetype primeira = text().indexOf(QLatin1Char(','));
            // The position of the comma equals the number of characters before it: with room for
            // 3, "1234,5" has it at 4 and gives one back.
            if (primeira >= 0 && primeira + 1 > inteiros + 1) {
                backspace();
            }
        }
    }
    ult_texto = text();
}

void TDBEditNumero::focusOutEvent(QFocusEvent* event) {
    if (EmEdicao()) {
        Reescreve(SemPontos(text()));
    }
    // The field receives the typed text first; the formatting below changes only what is shown
    // and, going through Reescreve, starts no new edit.
    FDataLink.UpdateRecord();
    // An empty text is left alone, as StrToFloat would find no number in it.
    if (!MascaraEdicao.isEmpty() && !text().isEmpty()) {
        const double numero = StrToFloat(SemPontos(text()));
        Reescreve(SemPontos(FormatFloat(MascaraEdicao, numero)));
    }
    QLineEdit::focusOutEvent(event);
}

void TDBEditNumero::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) {
        if (++iPvQtdVezesTeclaCtrl == 2) {
            AbreCalculadora();
        }
    } else {
        iPvQtdVezesTeclaCtrl = 0;
    }
    const bool tudoSelecionado = !text().isEmpty() && selectedText() == text();
    if (FDataLink.DataSource() && !EmEdicao() && !ReadOnly() && tudoSelecionado) {
        const int tecla = event->key();
        const bool teclado = !(event->modifiers() & Qt::KeypadModifier);
        // Digits of the keypad are not handled here; the base class lets them replace the
        // selection, and Mudou then starts the edit.
        const bool digito = tecla >= Qt::Key_0 && tecla <= Qt::Key_9 && teclado;
        const bool inicia = digito || tecla == Qt::Key_Minus || tecla == Qt::Key_Comma ||
                            (tecla == Qt::Key_Period && !teclado);
        if (tecla == Qt::Key_Backspace || tecla == Qt::Key_Delete) {
            limpar = true;
            FDataLink.SetModified();
        } else if (inicia) {
            // The typed key starts a new value: the dataset goes into edit and the edit starts empty.
            FDataLink.Edit();
            // Emptied after Edit, because entering edit can show the field's value again. The base
            // class then inserts the key into the empty edit.
            Reescreve(QString());
            FDataLink.SetModified();
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEditNumero::AbreCalculadora() {
    double resultado = 0;
    const bool confirmou = Calculadora(this, resultado);
    if (confirmou) {
        if (TDataSet* ds = FDataLink.DataSet(); ds && ds->Active() && !EmEdicao()) {
            ds->Edit();
        }
        // The largest number the mask can hold is the upper limit for the result.
        const QString maior = MaiorValor(NormalizaMascara(MascaraEdicao));
        double limite = 0;
        if (Numerico(maior) && TryStrToFloat(maior, limite)) {
            if (limite >= resultado) {
                // Uses setText and not Reescreve, so that the result passes through Mudou and
                // marks the field as modified.
                setText(FloatToStr(resultado));
            } else {
                TMessageDialogSpec erro;
                erro.Text = QStringLiteral("Número inválido!");
                erro.Type = mtError;
                TDialogService::Instance().ShowMessage(erro);
                clear();
            }
        }
    }
    // Also reset after a cancel, so that the next opening takes two presses again.
    iPvQtdVezesTeclaCtrl = 0;
}
