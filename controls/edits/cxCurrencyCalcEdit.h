#pragma once
// The money edit: amounts with two decimals (optionally after "R$ "), typed from the right like a
// cash register, the sign toggled by "." when negatives are allowed, negatives in red, and a small
// calculator on an arithmetic key.

#include <QLineEdit>
#include <QPointer>
#include <QVariant>

// The display rules of the money edit's calculator properties: a null value shows empty; with a
// display format the value is formatted with it (also while focused); without one it is written in
// general notation with Precision significant digits (15 when 0), with thousands separators when asked,
// or in scientific notation without the trailing zeros of its mantissa.
class TcxCurrencyCalcProperties {
public:
    TcxCurrencyCalcProperties();

    QString DisplayFormat;
    int Precision = 0;
    bool ScientificFormat = false;
    bool UseThousandSeparator = false;

    // The currency format of the program's settings: "R$ ,0.00;-R$ ,0.00".
    static QString DefaultDisplayFormat();
    QString PrepareDisplayValue(const QVariant& EditValue, bool Focused) const;
};

class TcxMoedaEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TcxMoedaEdit(QWidget* owner = nullptr);

    double Value() const { return FValue; }
    void SetValue(double valor);
    bool AceitaNegativo = false;
    bool MostrarSimboloMoeda() const { return FMostrarSimbolo; }
    void SetMostrarSimboloMoeda(bool valor);
    bool NegativoVermelho = true;
    QPointer<QObject> TabelaORM;
    QString NomeCampo;
    TcxCurrencyCalcProperties Properties;
    // The display and edit format: ",0.00;-,0.00", after "R$ " with the symbol.
    void FormataParametros();
    QString Formato() const { return FFormato; }
    // The calculator: the operation op on the current value with the operand the user gives.
    void AbreCalculadora(QChar op);

signals:
    void ValorMudou(double valor);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Mostra();
    void FechaCalculadora(const QString& resultado);

    double FValue = 0;
    bool FMostrarSimbolo = false;
    QString FFormato;
};
