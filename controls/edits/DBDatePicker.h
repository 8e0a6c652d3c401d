/*
 * Declares a frame that holds a line edit, a button and a calendar, tied to the data through a
 * TFieldDataLink. The kind and the time format together choose the mask and the form of the text,
 * and FDate holds the value behind it. The calendar returns its choice through FechaPopup.
 */
#pragma once
// The date field bound to a field of a dataset: a date, a date and time, or a time alone, typed in
// a masked edit or (for dates) chosen on the drop-down calendar.

#include <QFrame>
#include <functional>

#include "platform/data/FieldDataLink.h"
#include "platform/datetime/DateTime.h"

class QLineEdit;
class QToolButton;
class TDropDown;

enum class TDisplayKind { dtkDate, dtkDateTime, dtkTime };
enum class TTimeFormat { hhmmss, hhmm };

class TDBDatePicker : public QFrame {
    Q_OBJECT
public:
    explicit TDBDatePicker(QWidget* owner = nullptr);
    ~TDBDatePicker() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime valor);
    TDisplayKind Kind() const { return FKind; }
    void SetKind(TDisplayKind valor);
    TTimeFormat TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(TTimeFormat valor);
    bool IsDroppedDown() const { return FDroppedDown; }
    void Clear();
    void FechaPopup(QObject* Sender, TDateTime Data);
    void MostraCalendario();
    void ValidaTexto(bool LevantaErro = true);
    // Empty, or only blanks and separators: no value.
    static bool SemValor(const QString& texto);

    std::function<void(QObject*)> OnChange;
    std::function<void(QObject*, int& Key, Qt::KeyboardModifiers)> OnKeyUp;
    // Called for a text that cannot be read. Date and RaiseException are read back afterwards, so
    // the handler can supply another date or prevent the exception.
    std::function<void(QObject*, const QString& DateString, TDateTime& Date, bool& RaiseException)>
        OnDateConvertError;

    // Edit and Botao have the frame as their Qt parent, which deletes them; callers must not.
    QLineEdit* Edit;
    QToolButton* Botao;
    TDropDown* DropDown;

protected:
    // An override has to call this one, or typing no longer puts the dataset into edit.
    virtual void Change();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Comes before AtualizaTexto when the kind or format changes, because the mask decides which
    // characters the edit accepts.
    void AplicaMascara();
    void ValidaNoEvento();
    void AtualizaTexto();
    void GravaCampo();
    void DadoAlterado();
    void LeCampo();
    QString TextoDe(TDateTime valor) const;

    TFieldDataLink FDataLink;
    // Zero means no value and is shown as an empty edit.
    TDateTime FDate = 0;
    TDisplayKind FKind = TDisplayKind::dtkDate;
    TTimeFormat FTimeFormat = TTimeFormat::hhmmss;
    bool FDroppedDown = false;
    bool FTextLocked = false;
    bool FDatasetLocked = false;
};
