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

class TMesAnoEdit;

// The texts of the month field's drop-down list, kept in the combo itself.
class TComboBoxStrings {
public:
    explicit TComboBoxStrings(TMesAnoEdit& combo) : ComboBox(combo) {}
    int Count() const;
    QString Strings(int indice) const;  // empty for an index outside the list
    // Adds the text (in its sorted place when the list is sorted); gives its index.
    int Add(const QString& texto);
    void Insert(int indice, const QString& texto);
    void Delete(int indice);
    // Empties the list; the control's text stays.
    void Clear();
    // The texts given, in place of the list's.
    void Assign(const QStringList& textos);

    TMesAnoEdit& ComboBox;
};

class TMesAnoEdit : public QComboBox {
    Q_OBJECT
public:
    explicit TMesAnoEdit(QWidget* owner = nullptr);

    QString Text() const { return currentText(); }
    TComboBoxStrings& Items() { return FItems; }
    // The list keeps its texts sorted; turning it on sorts the texts already there.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool valor);
    // At most this many characters are typed; 0, a negative value or more than 255 mean 255.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int valor);
    // Where the month calendar of that size opens for a control with those corners: below it, or
    // above it at the bottom of the screen; shifted left at the screen's right edge.
    static QPoint PosicaoCalendario(const QPoint& topoEsquerdo, const QPoint& baseDireita,
                                    const QSize& calendario, const QRect& tela);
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
    TComboBoxStrings FItems{*this};
    bool FSorted = false;
    int FMaxLength = 0;
};
