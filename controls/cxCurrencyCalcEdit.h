#pragma once
// The money edit: amounts with two decimals (optionally after "R$ "), typed from the right like a
// cash register, the sign toggled by "." when negatives are allowed, negatives in red, and a small
// calculator on an arithmetic key.

#include <QLineEdit>
#include <QPointer>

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
