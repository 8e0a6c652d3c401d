/*
 * Keeps an amount as a number rounded to two decimals and writes the text anew from it whenever it
 * is set. A key press edits the digits of the shown text, turns them back into a number and hands
 * it to SetValue, which rounds, redraws and emits ValorMudou. An arithmetic key asks for an
 * operand instead, and its result ends in SetValue too. The text comes from the properties class,
 * which uses the display format when there is one and general or scientific notation otherwise.
 */
#include "controls/edits/cxCurrencyCalcEdit.h"

#include <QKeyEvent>
#include <cmath>

#include "platform/text/NumberText.h"
#include "platform/ui/DialogService.h"

namespace {
const QString kSimbolo = QStringLiteral("R$ ");
const QString kErro = QStringLiteral("Error");
}  // namespace

TcxMoedaEdit::TcxMoedaEdit(QWidget* owner) : QLineEdit(owner) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NegativoVermelho = true;
    FormataParametros();
}

void TcxMoedaEdit::SetMostrarSimboloMoeda(bool valor) {
    FMostrarSimbolo = valor;
    FormataParametros();
}

void TcxMoedaEdit::FormataParametros() {
    // The minus stands after the symbol, so that removing "R$ " in keyPressEvent leaves it at the
    // start of the text, where the sign is looked for.
    FFormato = FMostrarSimbolo ? QStringLiteral("R$ ,0.00;R$ -,0.00") : QStringLiteral(",0.00;-,0.00");
    Properties.DisplayFormat = FFormato;
    Mostra();
}

void TcxMoedaEdit::Mostra() {
    setText(Properties.PrepareDisplayValue(FValue, hasFocus()));
    QPalette cores = palette();
    cores.setColor(QPalette::Text, NegativoVermelho && FValue < 0 ? QColor(Qt::red) : QColor(Qt::black));
    setPalette(cores);
    setCursorPosition(static_cast<int>(text().size()));
}

void TcxMoedaEdit::SetValue(double valor) {
    // The signal goes out on each call, even when the rounded value is the one already held.
    FValue = RoundTo(valor, -2);
    Mostra();
    emit ValorMudou(FValue);
}

void TcxMoedaEdit::keyPressEvent(QKeyEvent* event) {
    const int tecla = event->key();
    const QString digitado = event->text();
    const QChar c = digitado.size() == 1 ? digitado.at(0) : QChar();
    if (tecla == Qt::Key_Delete) {
        SetValue(0);
        return;
    }
    if (tecla == Qt::Key_Escape) {
        SetValue(0);
        return;
    }
    const bool apaga = tecla == Qt::Key_Backspace;
    if ((apaga || c == QLatin1Char('.') || c.isDigit()) && !isReadOnly()) {
        // A digit typed over the whole selected text starts a new amount. SetValue(0) rewrites the
        // text, so the digit joins the zeros, and ValorMudou is emitted for the 0 before the new
        // amount.
        if (c.isDigit() && !text().isEmpty() && selectedText() == text()) {
            SetValue(0);
        }
        // The symbol and its space take three more characters. Backspace passes whatever the
        // length, so a text past the limit can still shrink.
        const int limite = FMostrarSimbolo ? 22 : 19;
        if (text().size() <= limite || apaga) {
            QString t = text().trimmed();
            if (c.isDigit()) {
                t += c;
            }
            // Only the sign and the digits stay, and the last two digits are the cents. "1.234,56"
            // with a 7 typed becomes "1234567", which is 12345.67; with Backspace it becomes
            // "12345", which is 123.45. The last character is cut after the separators are gone,
            // so that it is a digit.
            t.remove(kSimbolo).remove(QLatin1Char('.')).remove(QLatin1Char(',')).remove(QLatin1Char(')'));
            t.replace(QLatin1Char('('), QLatin1Char('-'));
            if (apaga) {
                t.chop(1);
            }
            const bool negativo = t.startsWith(QLatin1Char('-'));
            QString digitos = negativo ? t.mid(1) : t;
            // QString::left gives the whole string for a negative length: without the added zero a
            // lone "5" would have 5 as its integer part and read as 5.05 instead of 0.05.
            if (digitos.size() == 1) {
                digitos.prepend(QLatin1Char('0'));
            }
            double valor = 0;
            if (!digitos.isEmpty()) {
                const QString inteiro = digitos.left(digitos.size() - 2);
                valor = (inteiro.isEmpty() ? 0 : inteiro.toDouble()) + digitos.right(2).toDouble() / 100.0;
            }
            if (negativo) {
                valor = -valor;
            }
            // The "." key adds no digit, so the amount read back is the one shown and only its
            // sign turns. Where negatives are not accepted the same amount is set again.
            if (c == QLatin1Char('.') && AceitaNegativo) {
                valor = -valor;
            }
            SetValue(valor);
        }
        return;
    }
    if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('/')) {
        AbreCalculadora(c);
        return;
    }
    if (!c.isNull() && c.isPrint()) {
        return;  // typed characters never reach the text
    }
    // Keys without a printable character, such as the arrows, keep the line edit's own handling.
    QLineEdit::keyPressEvent(event);
}

void TcxMoedaEdit::AbreCalculadora(QChar op) {
    TInputDialogSpec entrada;
    entrada.Caption = QStringLiteral("Calculadora");
    entrada.Prompt = FormatFloat(QStringLiteral("0.00"), FValue) + QLatin1Char(' ') + op;
    QString operando;
    if (!TDialogService::Instance().ShowInput(entrada, operando)) {
        return;
    }
    double b = 0;
    // Stays so when the operand is not a number or the divisor is zero; FechaCalculadora then sets
    // the amount to 0. Cancelling the prompt returns earlier and keeps the amount.
    QString resultado = kErro;
    // Dots in the operand are dropped as thousands separators: "1.234" is read as 1234.
    if (TryStrToFloat(operando.trimmed().remove(QLatin1Char('.')), b)) {
        const double a = FValue;
        if (op == QLatin1Char('+')) {
            resultado = FloatToStr(a + b);
        } else if (op == QLatin1Char('-')) {
            resultado = FloatToStr(a - b);
        } else if (op == QLatin1Char('*')) {
            resultado = FloatToStr(a * b);
        } else if (b != 0) {
            resultado = FloatToStr(a / b);
        }
    }
    FechaCalculadora(resultado);
}

void TcxMoedaEdit::FechaCalculadora(const QString& resultado) {
    double valor = 0;
    if (resultado != kErro && !TryStrToFloat(resultado, valor)) {
        valor = 0;
    }
    // Without negatives the result loses its sign: 5 - 8 gives 3.
    if (valor < 0 && !AceitaNegativo) {
        valor = -valor;
    }
    SetValue(valor);
}

// The default format puts the minus before the symbol; the money edit replaces it with its own in
// its constructor, through FormataParametros.
TcxCurrencyCalcProperties::TcxCurrencyCalcProperties() : DisplayFormat(DefaultDisplayFormat()) {}

QString TcxCurrencyCalcProperties::DefaultDisplayFormat() {
    const TFormatSettings& formato = FormatSettings();
    const QString numero = QStringLiteral(",0.") + QString(formato.CurrencyDecimals, QLatin1Char('0'));
    return formato.CurrencyString + QLatin1Char(' ') + numero + QStringLiteral(";-") +
           formato.CurrencyString + QLatin1Char(' ') + numero;
}

namespace {

// The integer part of a number text in general notation with the thousands separators put in.
QString ComSeparadores(const QString& texto, QChar decimal, QChar milhar) {
    const qsizetype inicio = texto.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype fim = texto.indexOf(decimal);
    if (fim < 0)
        fim = texto.size();
    QString resultado = texto;
    // Goes from right to left, so an insertion does not move the places still to come. "-1234567"
    // has its integer part ending at 8 and gets separators at 5 and 2: "-1.234.567" with a dot.
    // Stopping above inicio keeps a separator from following the minus, as in "-123".
    for (qsizetype i = fim - 3; i > inicio; i -= 3)
        resultado.insert(i, milhar);
    return resultado;
}

// Scientific notation: the mantissa without its trailing zeros (nor a separator left alone), "E", the
// sign and the exponent.
QString Cientifica(double valor, int digitos, QChar decimal) {
    // The 'e' format counts the digits after the point, one fewer than the significant ones. With
    // 15 digits 1500 gives "1.50000000000000e+03", which ends as "1.5E+3" when the decimal
    // separator is a dot.
    const QString texto = QString::number(valor, 'e', digitos - 1);
    const qsizetype e = texto.indexOf(QLatin1Char('e'));
    QString mantissa = texto.left(e);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
    }
    const int expoente = texto.mid(e + 1).toInt();
    return mantissa.replace(QLatin1Char('.'), decimal) + QLatin1Char('E') +
           (expoente < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(std::abs(expoente));
}

}  // namespace

QString TcxCurrencyCalcProperties::PrepareDisplayValue(const QVariant& EditValue, bool) const {
    if (EditValue.isNull() || !EditValue.isValid())
        return QString();
    const double valor = EditValue.toDouble();
    if (!DisplayFormat.isEmpty())
        return FormatFloat(DisplayFormat, valor);
    const int digitos = Precision == 0 ? 15 : Precision;
    const TFormatSettings& formato = FormatSettings();
    if (ScientificFormat)
        return Cientifica(valor, digitos, formato.DecimalSeparator);
    // The 'g' format turns to an exponent by itself when the number does not fit the digits: with
    // Precision 3, 1234 gives "1.23e+03". Such a text is written again by Cientifica and gets no
    // thousands separators.
    QString texto = QString::number(valor, 'g', digitos);
    if (texto.contains(QLatin1Char('e')))
        return Cientifica(valor, digitos, formato.DecimalSeparator);
    texto.replace(QLatin1Char('.'), formato.DecimalSeparator);
    return UseThousandSeparator ? ComSeparadores(texto, formato.DecimalSeparator, formato.ThousandSeparator)
                                : texto;
}
