/*
 * Carries a field-bound control's value between the control and the current record of a data
 * source's dataset, and turns data errors into dialogs. The link learns of record moves, state
 * changes and coming posts through DataEvent and answers through its callbacks. modified_ marks a
 * typed value not yet written; re-reading the field clears it. Edit and TDataControl::UpdateData
 * run through DataGuard, so an error becomes a dialog and false.
 */
#include "platform/ui/data_link.h"

#include "platform/format/format.h"
#include "platform/ui/dialogs.h"

// Engine errors give their own message and conversion errors theirs; any other exception falls
// back to what(), read as UTF-8.
QString DataErrorText(const std::exception& e) {
  if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
  if (auto* c = dynamic_cast<const EConvertError*>(&e)) return c->message();
  return QString::fromUtf8(e.what());
}

void ShowDataError(const std::exception& e) { MessageDlg(DataErrorText(e), mtError, mbOK); }

// Rebinding to the same source fires no callback; otherwise the pending value is dropped and
// editing_ re-read, so the next deUpdateState compares against the new dataset's state.
void TFieldDataLink::setDataSource(TDataSource* source) {
  if (source == DataSource()) return;
  TDataLink::setDataSource(source);
  modified_ = false;
  editing_ = Editing();
  if (OnActiveChange) OnActiveChange();
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::setFieldName(const QString& name) {
  if (name == fieldName_) return;
  fieldName_ = name;
  modified_ = false;
  if (OnActiveChange) OnActiveChange();
  if (OnDataChange) OnDataChange();
}

TDataSet* TFieldDataLink::DataSet() const { return DataSource() ? DataSource()->DataSet() : nullptr; }

bool TFieldDataLink::Active() const {
  TDataSet* ds = DataSet();
  return ds && ds->Active() && DataSource()->Enabled();
}

TField* TFieldDataLink::Field() const {
  // FindField may still give nullptr when the open dataset has no such field.
  if (!Active() || fieldName_.isEmpty()) return nullptr;
  return DataSet()->FindField(fieldName_);
}

bool TFieldDataLink::Editing() const {
  if (!Active()) return false;
  TDataSetState s = DataSet()->State();
  return s == dsEdit || s == dsInsert;
}

void TFieldDataLink::setReadOnly(bool on) {
  if (on == readOnly_) return;
  readOnly_ = on;
  if (OnActiveChange) OnActiveChange();
}

bool TFieldDataLink::CanModify() const {
  TField* f = Field();
  // Auto-increment fields count as not modifiable too.
  return f && !readOnly_ && !f->ReadOnly() && !f->Calculated() && f->DataType() != ftAutoInc &&
         DataSet()->CanModify();
}

int TFieldDataLink::MaxLength() const {
  TField* f = Field();
  return f && f->DataType() == ftString ? f->Size() : 0;
}

bool TFieldDataLink::Edit() {
  if (!CanModify()) return false;
  if (Editing()) return true;
  TDataSet* ds = DataSet();
  // Only a browsing dataset with AutoEdit on is put into edit; an insert in progress already
  // returned true as Editing above.
  if (ds->State() != dsBrowse || !DataSource()->AutoEdit()) return false;
  if (!DataGuard([ds] { ds->Edit(); })) return false;
  // The result is the state after the call, not just the absence of an error.
  return Editing();
}

void TFieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateRecord() {
  if (!modified_) return;
  // With no field to write to, the pending value is dropped rather than kept.
  if (!Field()) {
    modified_ = false;
    return;
  }
  // When OnUpdateData throws, the next line is skipped, so modified_ stays set and the value stays
  // pending.
  if (OnUpdateData) OnUpdateData();  // throws when the field refuses the value
  modified_ = false;
}

void TFieldDataLink::changed() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::DataEvent(TDataEvent event, TField* field) {
  switch (event) {
    case deFieldChange: {
      // A row's calculated values are made again whenever one of its stored
      // values is set, so a control showing one follows every change.
      TField* own = Field();
      if (field && own && (field == own || (own->Calculated() && !field->Calculated()))) changed();
      break;
    }
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      changed();
      break;
    case deActiveChange:
      editing_ = Editing();
      modified_ = false;
      if (OnActiveChange) OnActiveChange();
      if (OnDataChange) OnDataChange();
      break;
    case deUpdateState: {
      // editing_ holds the last state reported, so OnEditingChange fires once per change, e.g.
      // browse to edit, not on every state notice.
      bool now = Editing();
      if (now != editing_) {
        editing_ = now;
        if (OnEditingChange) OnEditingChange();
      }
      break;
    }
    case deUpdateRecord:
      // An exception from writing the pending value leaves through here to the caller of the
      // event.
      UpdateRecord();
      break;
  }
}

bool TDataControl::UpdateData() {
  return DataGuard([this] { link_.UpdateRecord(); });
}
