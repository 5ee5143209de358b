// Text, path and comma-list routines shared by many windows.
#pragma once

#include <QString>
#include <QStringList>

class TDataSet;

// The text without trailing characters whose code is 32 or below.
QString StrTrimRight(const QString& text);
// The text without leading and trailing characters whose code is 32 or below.
QString StrTrim(const QString& text);

// Splits a path at its last folder separator. folder := everything before it
// (empty when there is none). When the last part holds a dot, name := the
// part up to its first dot and extension := everything after that dot;
// otherwise name := the whole last part and extension is left as passed.
// Backslash and slash both separate folders, so Windows-form paths from the
// settings and native paths both work; dots in folder names play no part.
void SplitPath(const QString& path, QString& folder, QString& name, QString& extension);

// Appends to list the pieces of text between commas, in order; empty pieces
// are skipped and blanks stay part of a piece. The list is not cleared first.
void SplitCommaList(QStringList& list, const QString& text);

// Comma-list tests; items compare as whole texts regardless of letter case.
// AllItemsIn: true when a has no items; false when b has none; otherwise true
// exactly when every item of a occurs in b.
bool AllItemsIn(const QString& a, const QString& b);
// AnyItemIn: true when a has no items; false when b has none; otherwise true
// when at least one item of a occurs in b.
bool AnyItemIn(const QString& a, const QString& b);

// Display name of a client-like row from its LastName, FirstName, MI and
// Company columns: the company when last and first name are both empty;
// otherwise first name, middle initial and last name joined by single blanks,
// leaving out the parts that are empty.
QString ClientDisplayName(const QString& lastName, const QString& firstName, const QString& mi,
                          const QString& company);
// The same for the current row of a dataset with those four columns.
QString ClientDisplayName(const TDataSet& row);
// The name a person's own windows and printouts head with: the company when
// the row's ReportCompany is set; otherwise first name, blank, middle
// initial, blank, last name (first name, blank, last name without a middle
// initial).
QString ReportingName(const TDataSet& row);

// The user list as the user pickers show it: the logins in the given order
// without the built-in "Administrator" entry (its first occurrence,
// compared regardless of letter case). The list is cleared first.
void FillUserListFrom(QStringList& list, const QStringList& logins);
