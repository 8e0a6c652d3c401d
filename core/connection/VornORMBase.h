#pragma once
// The base of objects that stand for one row of a table: their columns are Qt properties, and a
// column property is marked by a class-info entry "CampoTabela" naming it, written beside it:
//
//     Q_PROPERTY(QString NOME READ Nome WRITE SetNome)
//     Q_CLASSINFO("CampoTabela", "NOME")

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TTabela : public QObject {
    Q_OBJECT
public:
    TTabela();

    // The properties of the object's class (inherited ones included) that carry the column marker,
    // each once per marker it carries; rebuilt at each read.
    QStringList Fields() const;
    // The pending operation of the object; "C" when created.
    QString OperacaoOrm() const { return FOperacaoOrm; }
    void SetOperacaoOrm(const QString& operacao) { FOperacaoOrm = operacao; }
    // The object's earlier state, a copy its class keeps.
    QObject* Old() const { return FOld; }
    // Each class copies its data into the object.
    virtual void MoveToObj() = 0;

protected:
    QPointer<QObject> FOld;

private:
    QString FOperacaoOrm = QStringLiteral("C");
};
