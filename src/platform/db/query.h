// SQL queries in the local dialect, with values always bound as parameters.
//
//   TQuery q;
//   q.setDatabaseName("dbKLDS");
//   q.SQL().clear();
//   q.SQL() << "select clientid,dependentid,SearchName from lclient"
//           << "where clientid = :cid and dependentid = :did";
//   q.ParamByName("cid")->setAsInteger(12);
//   q.ParamByName("did")->setAsInteger(0);
//   q.Open();                                       // rows fetched lazily by the grid
//
//   q.SQL().clear();
//   q.SQL() << "update activity set status = :st where uniqueid = :puid";
//   q.ParamByName("st")->setAsInteger(1); ...
//   q.ExecSQL();  int n = q.RowsAffected();
//
//   // Joins across databases: ":ALIAS:TABLE" names attach the other file.
//   q.SQL() << "SELECT A.*,B.* FROM \":dbCONTACT:ACTIVITY\" AS A JOIN \":dbKLDS:LCLIENT\" AS B"
//           << "ON A.CLIENTID = B.CLIENTID and A.DEPENDENTID = B.DependentID";
//   // duplicate output names come back as Company, Company_1, ...
//
// One statement per text: anything after its end (a second statement, a NUL
// character) is refused. A statement may use as many table files as SQLite
// attaches at once (10 in the usual build); the query keeps them attached
// between runs, so reopening the same statement is cheap.
//
// Dialect handled before SQLite sees the text: "double-quoted" literals, True
// and False, "m/d/yyyy" date literals (stored as ISO text), table names
// "NAME.DB" and ":ALIAS:TABLE", EXTRACT(YEAR FROM x), date - date in days,
// date + n, several ADDs in one ALTER TABLE, CREATE TABLE/INDEX, DROP
// TABLE/INDEX on table files. A parameter's value is never spliced into SQL.
//
// With a DataSource, parameters without an assigned value take the master's
// field of the same name, and the query reopens when the master scrolls.
// RequestLive on a single-table SELECT lets the result be edited; posts go
// to the table at once, or are held until ApplyUpdates with CachedUpdates.
#pragma once

#include <QStringList>

#include "platform/db/table.h"

class TParam {
 public:
  explicit TParam(const QString& name) : name_(name) {}
  QString Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  void setDataType(TFieldType t) { type_ = t; }
  bool IsNull() const { return !value_.isValid() || value_.isNull(); }
  bool Bound() const { return bound_; }
  void setBound(bool b) { bound_ = b; }
  QVariant Value() const { return value_; }
  void setValue(const QVariant& v);
  void Clear() { setValue(QVariant()); }

  void setAsString(const QString& s) { set(s, ftString); }
  void setAsMemo(const QString& s) { set(s, ftMemo); }
  void setAsInteger(int v) { set(v, ftInteger); }
  void setAsSmallInt(int v) { set(v, ftSmallint); }
  void setAsFloat(double v) { set(v, ftFloat); }
  void setAsCurrency(double v) { set(v, ftCurrency); }
  void setAsBoolean(bool v) { set(v, ftBoolean); }
  void setAsDate(const QDate& d) { set(d, ftDate); }
  void setAsTime(const QTime& t) { set(t, ftTime); }
  void setAsDateTime(const QDateTime& d) { set(d, ftDateTime); }
  void setAsBlob(const QByteArray& b) { set(b, ftBlob); }
  QString AsString() const { return value_.toString(); }
  int AsInteger() const { return value_.toInt(); }
  double AsFloat() const { return value_.toDouble(); }

 private:
  void set(const QVariant& v, TFieldType t) {
    value_ = v;
    type_ = t;
    bound_ = true;
  }
  QString name_;
  TFieldType type_ = ftUnknown;
  QVariant value_;
  bool bound_ = false;
};

class TParams {
 public:
  int Count() const { return int(items_.size()); }
  TParam* operator[](int i) const { return items_.at(size_t(i)).get(); }
  TParam* Items(int i) const { return items_.at(size_t(i)).get(); }
  TParam* FindParam(const QString& name) const;
  TParam* ParamByName(const QString& name) const;  // throws "Parameter 'x' not found"
  void Clear() { items_.clear(); }
  // Keeps values of parameters whose names stay.
  void SetNames(const QStringList& names);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

class ParamLink;

class TQuery : public TDBDataSet {
 public:
  TQuery();
  ~TQuery() override;

  // The statement's lines; changing them closes the query at the next Open.
  QStringList& SQL() { return sql_; }
  const QStringList& SQL() const { return sql_; }
  void setSQL(const QString& text);
  QString Text() const { return sql_.join(QLatin1Char('\n')); }

  TParams& Params();
  TParam* ParamByName(const QString& name);
  int ParamCount() { return Params().Count(); }
  // Master source of parameter values.
  TDataSource* DataSource() const;
  void setDataSource(TDataSource* s);

  // Opens the result; a query still open on a text changed since closes and
  // reopens on the new one.
  void Open();
  void Prepare();
  void UnPrepare() { prepared_ = false; }
  bool Prepared() const { return prepared_; }
  // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, DDL).
  void ExecSQL();
  int RowsAffected() const { return rowsAffected_; }

  bool RequestLive() const { return requestLive_; }
  void setRequestLive(bool on) { requestLive_ = on; }
  bool CachedUpdates() const { return cachedUpdates_; }
  void setCachedUpdates(bool on) { cachedUpdates_ = on; }
  bool UpdatesPending() const;
  void ApplyUpdates();
  void CommitUpdates();
  void CancelUpdates();
  bool CanModify() const override;
  // Ignored (rows are read in windows anyway).
  bool UniDirectional = false;

  // Table names may be paths to any folder ("/srv/other/CLIENT.DB",
  // ":/srv/other:CLIENT"). Off by default: names then reach only the data
  // folders (the query's own, every alias's and open database's) and drive
  // paths stay below their drive's root. A tool that runs SQL its user types
  // turns it on.
  bool AllowTablePaths() const { return allowTablePaths_; }
  void setAllowTablePaths(bool on) { allowTablePaths_ = on; }

  // The SQL as SQLite runs it (for tests and support); translation only.
  QString TranslatedSQL();

  void ParamsChangedByMaster();

  struct Impl;  // internal

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  qint64 InternalInsert(const std::vector<QVariant>& values) override;
  void InternalUpdate(qint64 rowid, const std::vector<QVariant>& values,
                      const std::vector<bool>& changed) override;
  void InternalDelete(qint64 rowid) override;
  QString ContextName() const override;

 private:
  std::unique_ptr<Impl> q_;
  QStringList sql_;
  TParams params_;
  QString paramsFor_, openedText_;
  QStringList paramsForLines_;
  // The lines openedText_ was joined from (sharing their data with sql_
  // while it is unchanged, so a reopen of the same text joins nothing).
  QStringList openedLines_;
  bool prepared_ = false, requestLive_ = false, cachedUpdates_ = false, allowTablePaths_ = false;
  int rowsAffected_ = 0;
  std::unique_ptr<ParamLink> link_;
};
