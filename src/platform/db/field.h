// Fields of a dataset and the definitions tables are created from.
//
//   TField* f = DBclient.FieldByName("LastName");
//   QString name = f->AsString();               // "" for an empty (NULL) value
//   DBclient.Edit();
//   f->setAsString("Smith");                     // cut to the column's CHAR(n)
//   DBclient.FieldByName("BirthDate")->setAsString("7/4/1960");  // short date
//   QDateTime d = DBclient.FieldByName("BirthDate")->AsDateTime();
//   DBclient.Post();
//
//   TFieldDefs defs;                             // for TTable::CreateTable
//   defs.Add("ClientID", ftInteger);
//   defs.Add("LastName", ftString, 30);
//   TIndexDefs idx;
//   idx.Add("", "ClientID", ixPrimary);
//   idx.Add("ByName", "LastName;FirstName", 0);
//
// A field reads and writes the dataset's current record (or its edit buffer
// while the dataset is in dsEdit/dsInsert, its key buffer in dsSetKey, its
// calculated values in dsCalcFields). An empty date reads as 12/30/1899 (day 0).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftTypedBinary,
  ftLargeint,
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// The day an empty date reads as (the date-time value 0).
QDateTime ZeroDateTime();
bool IsBlobType(TFieldType t);
bool IsNumericType(TFieldType t);
// Name of a field type ("String", "Integer" ...), for table listings.
QString FieldTypeName(TFieldType t);

// Declared column types as the table layouts write them, and back.
struct TDeclaredType {
  TFieldType type = ftUnknown;
  int size = 0;       // n of CHAR(n) / BLOB(n)
  int precision = 0;  // p of NUMERIC(p,s)
  int scale = 0;      // s of NUMERIC(p,s)
};
// "CHAR(30)" -> {ftString,30}; "BLOB(240,2)" -> {ftBlob,240}; "MONEY" -> ftCurrency ...
TDeclaredType ParseDeclaredType(const QString& declared);
// ftString,30 -> "CHAR(30)"; ftMemo,240 -> "BLOB(240)"; ftBlob,1 -> "BLOB(1,2)" ...
QString DeclaredTypeText(TFieldType type, int size, int precision = 0, int scale = 0);

class TField {
 public:
  TField(TDataSet* dataSet, const QString& name, TFieldType type, int size, TFieldKind kind);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  const QString& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  int Index() const { return index_; }  // position in Fields()
  TFieldKind FieldKind() const { return kind_; }
  bool Calculated() const { return kind_ == fkCalculated || kind_ == fkInternalCalc; }
  bool IsBlob() const { return IsBlobType(type_); }

  // Presentation (used by grids and edits; the dataset ignores them).
  QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
  void setDisplayLabel(const QString& s) { displayLabel_ = s; }
  int DisplayWidth() const;
  void setDisplayWidth(int w) { displayWidth_ = w; }
  bool Visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  const QString& DisplayFormat() const { return displayFormat_; }
  void setDisplayFormat(const QString& f) { displayFormat_ = f; }
  // FormatFloat mask of a number's text while it is edited ("###.####");
  // none: the plain number.
  QString EditFormat() const { return editFormat_; }
  void setEditFormat(const QString& f) { editFormat_ = f; }
  QString EditMask() const { return editMask_; }
  void setEditMask(const QString& m) { editMask_ = m; }
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool r) { readOnly_ = r; }
  bool Required() const { return required_; }
  void setRequired(bool r) { required_ = r; }
  bool IsKey() const { return isKey_; }  // part of the primary index
  int Tag = 0;

  // Value of the current record.
  bool IsNull() const;
  QVariant Value() const;  // invalid QVariant for NULL
  void setValue(QVariant v);
  void Clear() { setValue(QVariant()); }

  QString AsString() const;
  void setAsString(const QString& s);
  int AsInteger() const;
  void setAsInteger(int v) { setValue(v); }
  qint64 AsLargeInt() const;
  double AsFloat() const;
  void setAsFloat(double v) { setValue(v); }
  double AsCurrency() const { return AsFloat(); }
  void setAsCurrency(double v) { setValue(v); }
  bool AsBoolean() const;
  void setAsBoolean(bool v) { setValue(v); }
  QDateTime AsDateTime() const;
  void setAsDateTime(const QDateTime& v) { setValue(v); }
  QDate AsDate() const;
  void setAsDate(const QDate& d) { setValue(d); }
  QTime AsTime() const { return AsDateTime().time(); }
  QByteArray AsBlob() const;
  void setAsBlob(const QByteArray& b) { setValue(b); }
  QString AsMemo() const { return AsString(); }

  // Text for showing: DisplayFormat applied to numbers and dates, currency as
  // "$1,234.50"; "" for NULL (dates included).
  QString DisplayText() const;
  QString DisplayTextOf(const QVariant& value) const;
  // Text for an edit box: the EditFormat applied to a number, else no
  // currency sign or thousands separators.
  QString Text() const;

  // Events: OnChange after a value was assigned; OnValidate before (may throw).
  std::function<void(TField&)> OnChange;
  std::function<void(TField&)> OnValidate;

  // Converts a value to this field's storage form (cuts strings, parses text,
  // empty text -> NULL outside key columns). Throws EDatabaseError for text
  // that does not convert.
  QVariant Normalize(const QVariant& v) const;

 private:
  friend class TDataSet;
  TDataSet* dataSet_;
  QString name_;
  TFieldType type_;
  int size_;
  int precision_ = 0;
  TFieldKind kind_;
  int index_ = -1;
  int column_ = -1;  // column in the stored record; -1 for calculated fields
  int calcSlot_ = -1;  // place among a row's calculated values; -1 for others
  QString displayLabel_, displayFormat_, editFormat_, editMask_;
  int displayWidth_ = 0;
  bool visible_ = true, readOnly_ = false, required_ = false, isKey_ = false;
};

struct TFieldDef {
  QString Name;
  TFieldType DataType = ftString;
  int Size = 0;
  bool Required = false;
  int Precision = 0;
  int Scale = 0;
  QString Declared;  // declared type when read from a table ("CHAR(30)")
};

class TFieldDefs {
 public:
  void Clear() { defs_.clear(); }
  TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
  int Count() const { return int(defs_.size()); }
  const TFieldDef& operator[](int i) const { return defs_.at(size_t(i)); }
  TFieldDef& operator[](int i) { return defs_.at(size_t(i)); }
  int IndexOf(const QString& name) const;  // -1 when missing (case-insensitive)
  const TFieldDef* Find(const QString& name) const;
  const std::vector<TFieldDef>& items() const { return defs_; }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TFieldDef> defs_;
};

// Index options (combine with |).
enum TIndexOption : unsigned {
  ixPrimary = 1u << 0,
  ixUnique = 1u << 1,
  ixDescending = 1u << 2,
  ixCaseInsensitive = 1u << 3,
  ixExpression = 1u << 4,
};
using TIndexOptions = unsigned;

struct TIndexDef {
  QString Name;        // empty for the primary index
  QString Fields;      // "ClientID;DependentID"
  TIndexOptions Options = 0;
  int Slot = -1;       // secondary index number (creation order), -1 for primary
  QStringList FieldList() const;
};

class TIndexDefs {
 public:
  void Clear() { defs_.clear(); }
  TIndexDef& Add(const QString& name, const QString& fields, TIndexOptions options);
  int Count() const { return int(defs_.size()); }
  const TIndexDef& operator[](int i) const { return defs_.at(size_t(i)); }
  TIndexDef& operator[](int i) { return defs_.at(size_t(i)); }
  // By name (case-insensitive); the primary index answers to "" and "PRIMARY".
  const TIndexDef* Find(const QString& name) const;
  // The index whose fields begin with `fields` ("A;B"), primary first.
  const TIndexDef* FindForFields(const QString& fields) const;
  const TIndexDef* Primary() const;
  const std::vector<TIndexDef>& items() const { return defs_; }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TIndexDef> defs_;
};

// "A;B" or "A,B" -> {"A","B"} (trimmed).
QStringList SplitFieldNames(const QString& fields);
