/*
 * Tracks whether a control holds unsaved text and turns dataset notices into the control's
 * callbacks. SetModified raises modified_; UpdateRecord hands the text over through OnUpdateData,
 * and a record change or Reset drops it.
 */
#include "platform/data/FieldDataLink.h"

void TFieldDataLink::SetFieldName(const QString& name) {
    fieldName_ = name;
    RecordChanged(nullptr);
}

TField* TFieldDataLink::Field() const {
    TDataSet* ds = DataSet();
    return ds && ds->Active() && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

bool TFieldDataLink::Editing() const {
    const TDataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TFieldDataLink::CanModify() const {
    const TField* f = Field();
    return !ReadOnly && f && f->CanModify();
}

bool TFieldDataLink::Edit() {
    if (CanModify() && !Editing()) {
        // DataSet() is not null here, because CanModify found a field through it.
        DataSet()->Edit();
    }
    return Editing();
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateRecord() {
    if (modified_) {
        Call(OnUpdateData);
        // Cleared after the callback, so the text stays pending if that throws.
        modified_ = false;
    }
}

void TFieldDataLink::ActiveChanged() {
    modified_ = false;
    Call(OnActiveChange);
    Call(OnDataChange);
}

void TFieldDataLink::EditingChanged() {
    Call(OnEditingChange);
}

void TFieldDataLink::RecordChanged(TField* field) {
    // A null field stands for the whole record, so it passes.
    if (field && field != Field()) {
        return;
    }
    modified_ = false;
    Call(OnDataChange);
}

void TFieldDataLink::UpdateData() {
    UpdateRecord();
}
