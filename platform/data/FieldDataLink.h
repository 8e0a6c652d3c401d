#pragma once
// The link of one data-aware control to one field: it follows the field's value, puts the
// dataset into edit when the control starts typing, and asks the control for its text when the
// dataset posts. The controls layer builds its edits, check boxes and combos on it.

#include <QString>
#include <functional>

#include "platform/data/DataSource.h"

class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    TField* Field() const;  // null while inactive or when the dataset has no such field
    bool ReadOnly = false;

    bool Editing() const;
    bool CanModify() const;
    // Puts the dataset into edit when the field may change; true when it is editing then.
    bool Edit();
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Drops the control's pending text: the control shows the field's value again.
    void Reset();
    // Makes a modified control write its text into the field now.
    void UpdateRecord();

    std::function<void()> OnDataChange;     // show the field's value
    std::function<void()> OnUpdateData;     // write the control's text into the field
    std::function<void()> OnEditingChange;  // the dataset entered or left edit/insert
    std::function<void()> OnActiveChange;   // opened, closed or re-pointed

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void DataSetChanged() override { RecordChanged(nullptr); }
    void DataSetScrolled() override { RecordChanged(nullptr); }
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    static void Call(const std::function<void()>& f) {
        if (f) {
            f();
        }
    }

    QString fieldName_;
    bool modified_ = false;
};
