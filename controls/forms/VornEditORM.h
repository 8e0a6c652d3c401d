#pragma once
// A text edit that takes part in the form-to-object binder: it names the binder and the property.

#include <QLineEdit>
#include <QPointer>

class TVornEditORM : public QLineEdit {
    Q_OBJECT
public:
    explicit TVornEditORM(QWidget* owner = nullptr);

    QPointer<QObject> TabelaORM;
    QString NomeCampo;
};
