// The local SQL dialect translated into SQLite's, with every literal and
// parameter bound rather than spliced.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "platform/db/field.h"

namespace dbi {

struct Token {
  enum Kind { Ident, DQuote, SQuote, Number, Param, Op, Space, Comment, End };
  Kind kind = End;
  QString text;  // raw text (quotes included for DQuote/SQuote)
  QString value() const;  // unquoted content for quoted tokens
  bool is(const char* word) const { return kind == Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }
  bool op(const char* s) const { return kind == Op && text == QLatin1String(s); }
};

std::vector<Token> tokenize(const QString& sql);

// One bound value of a translated statement: a named parameter or a literal.
struct BoundArg {
  QString param;   // non-empty: the parameter of that name
  QVariant value;  // otherwise this value
};

// A table named in a statement, resolved to its file.
struct TableTarget {
  QString path;     // NAME.DB file
  QString table;    // table name inside the file
  QString display;  // name for messages
};

struct Column {
  QString name;
  TFieldType type = ftUnknown;
};

struct TranslateContext {
  // Name as written (ident, "NAME.DB", ":ALIAS:NAME") -> qualified SQL name of
  // the attached table; throws for a missing table. `columns` receives the
  // table's columns for date arithmetic.
  std::function<QString(const QString& name, std::vector<Column>& columns)> attach;
};

struct Translated {
  QString sql;
  std::vector<BoundArg> args;
  QStringList paramNames;  // distinct, in order of appearance
  bool singleTable = false;
  bool hasJoinOrGroup = false;
  QString firstTable;     // qualified name of the first FROM table
};

// DML and SELECT.
Translated translateStatement(const std::vector<Token>& tokens, TranslateContext& ctx);

// Filter expressions of datasets (column names as written; 'x*' partial).
// `textColumns` marks the text columns (by index in `columns`).
QString translateFilter(const QString& filter, const QStringList& columns, bool caseInsensitive, bool partial,
                        std::vector<QVariant>& args, const std::vector<bool>& textColumns = {});

// A text above every text that starts with `prefix`, under NOCASE too (for
// "col COLLATE NOCASE >= prefix AND col COLLATE NOCASE < bound" ranges that
// a text index can seek).
QString prefixUpperBound(const QString& prefix);

// Parameter names of a statement (":name"), distinct, in order.
QStringList paramNamesOf(const QString& sql);

// Literal texts the dialect turns into values: "True"/"False" -> bool,
// "m/d/yyyy" -> ISO date text, "m/d/yyyy h:nn[:ss] [AM]" -> ISO timestamp.
QVariant literalValue(const QString& text);

}  // namespace dbi
