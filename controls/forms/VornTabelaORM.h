#pragma once
// The form-to-object binder: copies a table object's properties into the edit controls of a form
// that name this binder and a property (TVornEditORM, TEditNumero, TDatePicker, TcxMoedaEdit), and
// back.

#include <QObject>
#include <QString>

class QWidget;
class TTabela;

class TVornTabelaORM : public QObject {
    Q_OBJECT
public:
    explicit TVornTabelaORM(QObject* owner = nullptr);

    // The name of the variable that holds the bound object, for the form's own use.
    QString NomeVariavel;

    // Object to controls. A control naming an unknown property is reported and skipped.
    void Abrir(QWidget* FormAtivo, TTabela& Tabela);
    // Controls to object: every bound control's text is converted to its property's type first, and
    // the object is written only when all convert; otherwise EConvertError names the control and the
    // object stays as it was. A control naming an unknown property is reported and skipped.
    void Salvar(QWidget* FormAtivo, TTabela& Tabela);
};
