#pragma once
// The month field "MM/YYYY": an editable combo whose drop-down button opens a small month calendar
// (a year with its twelve month buttons) instead of a list.

#include <QComboBox>
#include <QDialog>
#include <functional>

#include "platform/datetime/DateTime.h"

class QLabel;
class QToolButton;

// The month calendar.
class TFCalMes : public QDialog {
    Q_OBJECT
public:
    explicit TFCalMes(QWidget* owner = nullptr);
    QToolButton* BtnAnoAnt;
    QToolButton* BtnProxAno;
    QLabel* LblAno;
    QToolButton* BtnMes[12];
    TDateTime VData = 0;
    void SetVData(TDateTime valor);
    void BtnAnoAntClick();
    void BtnProxAnoClick();
    void BtnMesClick(int mes);

protected:
    void showEvent(QShowEvent* event) override;
};

class TMesAnoEdit : public QComboBox {
    Q_OBJECT
public:
    explicit TMesAnoEdit(QWidget* owner = nullptr);

    QString Text() const { return currentText(); }
    void SetText(const QString& valor) { setEditText(valor); }
    bool CalMesAtivo = false;
    void Clear();
    void SelectAll();
    // A date text as "MM/YYYY"; raises the conversion error for a text that is not a date.
    static QString FormataMesAno(const QString& data);
    // Warns when the text is not a month of a year; the text stays.
    void ValidaMesAno();
    // Opens the month calendar on the selected text below (or above) the control; true when a
    // month was chosen.
    bool MostraCalMes(const QPoint& topoEsquerdo, const QPoint& baseDireita);
    void showPopup() override;
    TFCalMes* Calendario() const { return FCalendario; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    TFCalMes* FCalendario = nullptr;
};
