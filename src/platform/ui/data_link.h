// The binding of one control to one field of a data source, and the common
// face of the data-aware controls.
//
//   TDBEdit db_last_name;
//   db_last_name.setDataSource(&DSclient);
//   db_last_name.setDataField("LastName");
//
// The link shows the current record's value through OnDataChange whenever the
// record moves, is re-read or changes; puts the dataset into edit state when
// the user starts typing (only when the data source's AutoEdit is on); and
// writes the pending value back through OnUpdateData just before a post, so a
// value the field refuses stops the post and the control keeps its text.
#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "platform/db/data_source.h"

// Shows the message of an error raised by a data operation (the engine's own
// text for database errors) in an error dialog.
void ShowDataError(const std::exception& e);
// The text ShowDataError shows for an error.
QString DataErrorText(const std::exception& e);

// Runs a data operation; an error is shown and false returned. For every
// operation a control starts on behalf of the user: the window stays usable
// and the record stays as the engine left it (in edit after a failed post).
template <class F>
bool DataGuard(F&& operation) {
  try {
    operation();
    return true;
  } catch (const std::exception& e) {
    ShowDataError(e);
    return false;
  }
}

class TFieldDataLink : public TDataLink {
 public:
  TFieldDataLink() = default;
  ~TFieldDataLink() override = default;

  void setDataSource(TDataSource* source);
  QString FieldName() const { return fieldName_; }
  void setFieldName(const QString& name);
  // The bound field of the open dataset; nullptr when closed or missing.
  TField* Field() const;
  TDataSet* DataSet() const;
  bool Active() const;
  // The dataset is in edit or insert state.
  bool Editing() const;
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool on);
  // The control may change the value: bound to a field of a modifiable
  // dataset, neither it nor the field read-only, not a calculated field.
  bool CanModify() const;
  // Length limit of typed text: n of a CHAR(n) field, 0 for no limit.
  int MaxLength() const;

  // Makes the dataset editable for the user's change: true when it already
  // is, or AutoEdit put it into edit state. An error of Edit (a locked
  // record) is shown and gives false.
  bool Edit();
  // The control holds a value not yet written to the field.
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  // Drops the pending value and shows the field's value again.
  void Reset();
  // Writes a pending value into the field now (may throw: the value is
  // refused and stays pending).
  void UpdateRecord();

  std::function<void()> OnDataChange;    // show the field's value
  std::function<void()> OnUpdateData;    // write the control's value into Field()
  std::function<void()> OnEditingChange; // Editing() changed
  std::function<void()> OnActiveChange;  // opened, closed, rebound

  void DataEvent(TDataEvent event, TField* field) override;

 private:
  void changed();

  QString fieldName_;
  bool readOnly_ = false;
  bool modified_ = false;
  bool editing_ = false;
};

// The data binding every data-aware control offers.
class TDataControl {
 public:
  virtual ~TDataControl() = default;
  TDataSource* DataSource() const { return link_.DataSource(); }
  void setDataSource(TDataSource* source) { link_.setDataSource(source); }
  QString DataField() const { return link_.FieldName(); }
  void setDataField(const QString& name) { link_.setFieldName(name); }
  TField* Field() const { return link_.Field(); }
  bool ReadOnly() const { return link_.ReadOnly(); }
  void setReadOnly(bool on) { link_.setReadOnly(on); }
  TFieldDataLink& DataLink() { return link_; }
  // Writes a pending change into the field now, as leaving the control
  // does. A refused value is shown (error dialog), stays in the control and
  // gives false.
  bool UpdateData();

 protected:
  TFieldDataLink link_;
};
