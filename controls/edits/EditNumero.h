#pragma once
// Numeric edits in the program's notation (comma decimals, dot thousands) driven by a display mask:
// only digits, a leading minus and, when the mask has decimals, a comma can be typed; digits beyond
// the mask are refused; leaving reformats with the mask; two Ctrl presses in a row open a calculator.

#include <QLineEdit>
#include <QPointer>
#include <optional>

// The rules both numeric edits share.
namespace RegrasNumero {
// ",0.##" and "0" stand for "############0".
QString NormalizaMascara(const QString& mascara);
// Digits the mask holds before and after its decimal point.
void CapacidadeMascara(const QString& mascara, int& inteiros, int& decimais);
// Trimmed, not empty, and only digits and "-" once "," and "." are removed.
bool Numerico(const QString& texto);
// The mask as a number text: "##,##0.00" gives "99999,99".
QString MaiorValor(const QString& mascara);
// The number formatted with the mask; an empty mask gives the general notation.
QString Formata(const QString& mascara, double valor);
// Asks for the calculator's result; false when the user did not confirm it.
bool Calculadora(QWidget* dono, double& resultado);
}  // namespace RegrasNumero

class TEditNumero : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditNumero(QWidget* owner = nullptr);

    // The text trimmed.
    QString Text() const;
    // A numeric text shows formatted with the mask and sets Value; anything else clears both.
    void SetText(const QString& V);
    double Value() const { return FValue; }
    void SetValue(double N);
    // The text read as a number: 0 when empty or unreadable.
    double ValorFloat() const;

    QString MascaraEdicao;
    unsigned DecimalPlaces = 2;
    bool DecimalPlacesAlwaysShown = false;
    QString DisplayFormat;
    double MaxValue = 0;
    bool ShowButton = true;
    QPointer<QObject> TabelaORM;
    QString NomeCampo;

signals:
    void Changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What SetText made of a text, with what that depends on: a batch sets the same supplier file
    // after file, and formatting with the mask is most of the cost.
    struct TLeitura {
        QString Texto;
        QString Mascara;
        QChar Decimal;
        QChar Milhar;
        bool Numero = false;
        double Valor = 0;
        QString Formatado;
    };
    const TLeitura& Le(const QString& V);
    void Mudou();
    void AbreCalculadora();
    void Limpa();

    double FValue = 0;
    bool saindo = false;
    bool editando = false;
    bool naopassou = false;
    int iPvQtdVezesTeclaCtrl = 0;
    std::optional<TLeitura> leitura_;
};
