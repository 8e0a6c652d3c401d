#pragma once
// The walk shared by the saved form options and the schedules of report filters: the controls
// under a container in creation order, depth first through group boxes, frames (panels), page
// controls and their pages; a group box of radio buttons only stands for a radio group and is a
// control, not entered. The "name||value;;" entries both texts are made of are read and written
// here too.

#include <QList>
#include <QString>
#include <functional>

class QDateTime;
class QListWidget;
class QWidget;

void PercorrePainel(const QWidget& pai, const std::function<void(QWidget&)>& visita);
// One level of that walk: the controls right under pai, and whether the walk enters a control.
QList<QWidget*> FilhosPainel(const QWidget& pai);
bool EhContainerPainel(const QWidget& w);

bool EhGrupoRadio(const QWidget& w);
// A list whose items carry a check state stands for a check-list box.
bool EhListaMarcavel(const QListWidget& lista);
// The chosen button's index in the group, -1 when none; and its setter.
int IndiceRadio(const QWidget& grupo);
void MarcaRadio(QWidget& grupo, int indice);

void AcrescentaEntrada(QString& Config, const QString& chave, const QString& valor);
// The value of the key's first occurrence: the text between its "||" and the first ";;" after it.
bool ValorEntrada(const QString& Config, const QString& chave, QString& valor);

// Dates are kept in one fixed form whatever the workstation's locale: "dd/mm/yyyy", and the time
// when it is not midnight; texts with a short time ("hh:nn") still read. A text that is no date
// raises the conversion error.
QString TextoData(const QDateTime& valor);
QDateTime LeData(const QString& texto);
