#pragma once
// One column's cell of a grid's filter row: the operator, chosen from a button's menu that names
// the operators in the program's wording once the application context exists, and the value typed.
// The cell gives its field's condition in the datasets' filter syntax; it starts on "contains".

#include <QWidget>

#include "platform/data/FieldType.h"

class QLineEdit;
class QMenu;
class QToolButton;

class TFiltroColuna : public QWidget {
    Q_OBJECT
public:
    enum TOperador {
        Igual,
        Diferente,
        Menor,
        MenorOuIgual,
        Maior,
        MaiorOuIgual,
        Like,
        NotLike,
        ComecaCom,
        NaoComecaCom,
        TerminaCom,
        NaoTerminaCom,
        Contem,
        NaoContem,
    };

    explicit TFiltroColuna(QWidget* owner = nullptr);

    TOperador Operador() const { return FOperador; }
    void SetOperador(TOperador operador);
    // The operators as the menu names them, in its order.
    QStringList NomesOperadores() const;
    // The condition on campo, a field of that type, for the value typed; empty without a value. A
    // text field is compared in upper case; the value is always a quoted text. A number or a date
    // compared with a value that is none matches no row.
    QString Condicao(const QString& campo, TFieldType tipo) const;

    QLineEdit* Valor;
    QToolButton* BotaoOperador;

signals:
    // The operator or the value changed.
    void Mudou();

protected:
    void changeEvent(QEvent* event) override;

private:
    void NomeiaOperadores();

    QMenu* FMenu;
    TOperador FOperador = Contem;
};
