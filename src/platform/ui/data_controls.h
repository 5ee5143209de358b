// Data-aware controls: each shows one field of the current record of a data
// source and lets the user change it.
//
//   auto* ed = new TDBEdit(panel);       ed->setDataSource(&DSclient);  ed->setDataField("LastName");
//   auto* cb = new TDBCheckBox("Group", panel);   cb->setDataField("EnableGroup");
//   auto* st = new TDBComboBox(panel);   st->setItems({"Active", "Inactive"});  st->setValues({"A", "I"});
//   auto* ag = new TDBLookupComboBox(panel);
//   ag->setListSource(&DScomagent);  ag->setKeyField("AgentID");  ag->setListField("Name");
//   ag->setDisplayEmpty("<unassigned>");
//   auto* bd = new TDBDateEdit(panel);   bd->setDataField("BirthDate");  // "7/4/1960", empty = no date
//   auto* pr = new TDBCurrencyEdit(panel);  pr->setDataField("Premium"); // "$1,234.56"
//
// Typed text is written to the field when the control is left and before the
// dataset posts; a value the field refuses ("'abc' is not a valid integer
// value") is shown in an error dialog, stops the post and stays in the
// control. Picking from a list or toggling a check box writes at once.
// Escape in a text control brings the field's value back.
//
// The date and currency edits also work unbound (no data source), as the
// dialogs that ask for a date or an amount use them.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>
#include <vector>

#include "platform/ui/data_link.h"

// The letter case a text control gives what is typed into it.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line text control bound to a field (the base of the edits below).
// With CharCase upper (lower) case, typed letters are shown and stored in
// that case ("abc" is stored as "ABC"). The box takes at most the field's
// size; a shorter maximum length set by its window holds as well.
class TDBCustomEdit : public QLineEdit, public TDataControl {
 public:
  explicit TDBCustomEdit(QWidget* parent = nullptr);
  TEditCharCase CharCase() const { return charCase_; }
  void setCharCase(TEditCharCase c);
  // The binding's read-only switch (the box's own follows it and the field).
  using TDataControl::ReadOnly;
  using TDataControl::setReadOnly;

  // Shows the field's value again (after a change of presentation).
  void Refresh() { showValue(); }
  // The user is working in the control (between focus in and focus out).
  bool Editing() const { return focused_; }

 protected:
  // The text shown for the field (editing: the form the user types in).
  virtual QString textOf(TField* f, bool editing) const;
  // Writes typed text into the field; throws when it is refused.
  virtual void store(TField* f, const QString& text);
  void showValue();
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void userEdited(const QString& text);
  void syncReadOnly();
  QString cased(const QString& text) const;
  bool focused_ = false;
  TEditCharCase charCase_ = ecNormal;
  // The maximum length the window set (none: QLineEdit's default) and the
  // one this box applied last; a different current length is the window's.
  int windowLimit_ = 32767;
  int appliedLimit_ = 32767;
  bool masked_ = false;
};

// A field's edit mask ("00000", ">AA", "!999-999-9999;1;_") in the form the
// box applies: "0" a digit required, "9" a digit or blank, "L"/"l" a letter
// required/optional, "A"/"a" a letter or digit, "C"/"c" any character, "#"
// a digit or sign, ">" upper case, "<" lower case, "<>" either, "!" (ignored),
// "\" a literal; after ";" whether literals are stored ("0": not) and after
// the next ";" the blank character.
struct TEditMask {
  QString qtMask;             // for QLineEdit::setInputMask; empty: no mask
  std::vector<bool> literal;  // per shown position: a fixed character
  bool saveLiterals = true;
};
TEditMask ParseEditMask(const QString& mask);
// The rules for entering any one-line box (a QLineEdit, masked or not,
// data-aware or not), which make it ready for typing: Tab, Backtab or a
// caption's letter into a box that holds a value selects the value, so that
// typing replaces it; into an empty masked box, and by a click past the
// typed text of a masked box, the caret goes to the first blank, so that
// typing fills the box from there. One event filter for the whole program,
// installed once; every form and data-aware edit calls this.
void InstallEntryFocusRules();
// The message of a value that does not fill its mask.
inline constexpr const char* kMsgMaskError = "Invalid input value.  Use escape key to abandon changes";

// Text edit. Numeric fields take numbers only: other text is refused with
// the conversion message when written. A field's EditMask shapes the typing;
// a partly filled mask is refused when written, an untouched one is empty.
class TDBEdit : public TDBCustomEdit {
 public:
  explicit TDBEdit(QWidget* parent = nullptr) : TDBCustomEdit(parent) {}

 protected:
  QString textOf(TField* f, bool editing) const override;
  void store(TField* f, const QString& text) override;

 private:
  void applyMask(TField* f) const;
  mutable QString appliedMask_;
  mutable TEditMask mask_;
};

// Date edit: dates are shown and typed in the short date form m/d/yyyy
// (away from the box in the field's display format when it has one, "Jul
// 4, 1960"); an empty box is no date (NULL); text that is not a date is
// refused with "'<text>' is not a valid date".
class TDBDateEdit : public TDBCustomEdit {
 public:
  explicit TDBDateEdit(QWidget* parent = nullptr);
  // The date in the box: invalid when blank or not a date.
  QDate Date() const;
  void setDate(const QDate& d);
  // Nothing but blanks and separators in the box ("  /  /    ").
  bool IsBlank() const;
  // Parses a typed date; an empty (or separators only) text gives an
  // invalid QDate, text that is no date throws EDatabaseError.
  static QDate ParseDate(const QString& text);

 protected:
  QString textOf(TField* f, bool editing) const override;
  void store(TField* f, const QString& text) override;
};

// Currency edit: shows the amount with its display format ("$1,234.56") and
// edits it as a plain number ("1234.56").
class TDBCurrencyEdit : public TDBCustomEdit {
 public:
  explicit TDBCurrencyEdit(QWidget* parent = nullptr);
  // FormatFloat mask of the shown amount; default "$,0.00;-$,0.00".
  QString DisplayFormat() const { return displayFormat_; }
  void setDisplayFormat(const QString& mask);
  // Decimals of the edited number (default 2).
  int DecimalPlaces() const { return decimals_; }
  void setDecimalPlaces(int n);
  // The amount (0 when blank); throws EDatabaseError when the text is not a
  // number.
  double Value() const;
  void setValue(double v);
  bool IsBlank() const { return text().trimmed().isEmpty(); }
  // Accepts "1234.5", "1,234.50", "$1,234.50", "(12.00)" (negative) and
  // "-12"; an empty text gives nullopt-like false in `blank`. Throws for
  // anything else.
  static double ParseAmount(const QString& text, bool* blank = nullptr);

 protected:
  QString textOf(TField* f, bool editing) const override;
  void store(TField* f, const QString& text) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QString editText(double v) const;
  QString displayFormat_;
  int decimals_ = 2;
  double unboundValue_ = 0;
  bool unboundBlank_ = true;
};

// Check box. Boolean fields take true/false; text fields ValueChecked and
// ValueUnchecked ("True"/"False" by default). An empty value is unchecked.
class TDBCheckBox : public QCheckBox, public TDataControl {
 public:
  explicit TDBCheckBox(const QString& caption = QString(), QWidget* parent = nullptr);
  QString ValueChecked() const { return valueChecked_; }
  void setValueChecked(const QString& v) { valueChecked_ = v; showValue(); }
  QString ValueUnchecked() const { return valueUnchecked_; }
  void setValueUnchecked(const QString& v) { valueUnchecked_ = v; showValue(); }

 protected:
  void nextCheckState() override;

 private:
  void showValue();
  QString valueChecked_ = QStringLiteral("True");
  QString valueUnchecked_ = QStringLiteral("False");
};

// Combo box over a fixed list. The stored value is the item's text, or the
// item's entry in Values when that list is given ("Active" shown, "A"
// stored). csDropDown lets the user type any text; csDropDownList only
// picks.
enum TComboBoxStyle { csDropDown, csDropDownList };

class TDBComboBox : public QComboBox, public TDataControl {
 public:
  explicit TDBComboBox(QWidget* parent = nullptr);
  TComboBoxStyle Style() const { return style_; }
  void setStyle(TComboBoxStyle s);
  QStringList Items() const;
  void setItems(const QStringList& items);
  QStringList Values() const { return values_; }
  void setValues(const QStringList& values);

 protected:
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void showValue();
  void picked(int index);
  void hookEditor();
  QString storedValue() const;
  QPointer<QLineEdit> hooked_;
  TComboBoxStyle style_ = csDropDown;
  QStringList values_;
  bool showing_ = false;
};

// Combo box whose list comes from another dataset: it shows ListField
// ("Name", or "Description;Code" for several) of the rows of ListSource and
// stores the chosen row's KeyField in DataField. With DisplayEmpty set, the
// list starts with that text for "no value" (which stores EmptyValue, or
// NULL when EmptyValue is empty).
class TDBLookupComboBox : public QComboBox, public TDataControl {
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  TDataSource* ListSource() const { return listSource_; }
  void setListSource(TDataSource* source);
  QString ListField() const { return listField_; }
  void setListField(const QString& fields);
  QString KeyField() const { return keyField_; }
  void setKeyField(const QString& field);
  QString DisplayEmpty() const { return displayEmpty_; }
  void setDisplayEmpty(const QString& text);
  QString EmptyValue() const { return emptyValue_; }
  void setEmptyValue(const QString& value);
  // The key of the shown entry (invalid for none or the empty entry).
  QVariant KeyValue() const;
  // Reads the list again from ListSource.
  void ReloadList();

 private:
  void showValue();
  void picked(int index);
  int indexOfKey(const QVariant& key) const;
  TDataSource* listSource_ = nullptr;
  QMetaObject::Connection listConn_[2];
  QString listField_, keyField_, displayEmpty_, emptyValue_;
  std::vector<QVariant> keys_;  // per item; invalid for the empty entry
  bool showing_ = false;
};

// Plain text memo.
class TDBMemo : public QPlainTextEdit, public TDataControl {
 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  using TDataControl::ReadOnly;
  using TDataControl::setReadOnly;

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void showValue();
  void userChanged();
  bool showing_ = false;
};

// Read-only label showing the field's display text.
class TDBText : public QLabel, public TDataControl {
 public:
  explicit TDBText(QWidget* parent = nullptr);

 private:
  void showValue();
};
