// What the list, product, agent and group reports share: the page header of
// the code-driven reports, the name, address and city lines of a contact row,
// the tag and age tests of the record filters, bound "one of these names"
// conditions, the label run over a result and the copy of a result into a
// new mass-mailing list.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QWidget;
class TDataSet;
class TQuery;
class TReportWriter;

namespace listrep {

// Today's date as "mmmm d, yyyy" at 0.5 in, the agent record's name centred
// and "Page n" right-aligned 0.75 in from the right edge, in the current
// font; then a new line.
void PrintDateAgentPageLine(TReportWriter& w);
// The date, agent and page line, then the report's title centred on a line
// of its own, in the current font.
void PrintPageTitle(TReportWriter& w, const QString& title);
// A group's title in the grouped listings: after a new line the title lines
// in bold underline (a new line between two), then two blank lines.
void PrintGroupTitle(TReportWriter& w, const QStringList& lines);
// The column heading of a group: one line in bold 9-point Arial.
void PrintColumnHeading(TReportWriter& w, const QString& line);
// A count or total line: after a new line, the text in bold underline on a
// line of its own.
void PrintTotalLine(TReportWriter& w, const QString& text);
// The agent record's Name (heads every printout).
QString AgentRecordName();

// FirstName, MI and LastName joined by single blanks (MI left out when
// empty), cut to maxLength (0: no cut); with a title, the title, a blank and
// that name.
QString ContactNameLine(const TDataSet& row, int maxLength, bool withTitle);
// The non-empty street lines of the row's address set: the alternate set for
// a client (DependentID 0) whose PrintAltAddress is true, else the main set.
// altForDependents lets every row with PrintAltAddress use the alternate set.
QStringList ContactAddressLines(const TDataSet& row, bool altForDependents = false);
// City, state and zip separated by two blanks, "-" and PlusFour when present.
QString ContactCityLine(const TDataSet& row, bool altForDependents = false);
// Whether the row uses the alternate address set.
bool UsesAltAddress(const TDataSet& row, bool altForDependents);
// A column's text, "" when the row has no such column.
QString Text(const TDataSet& row, const QString& column);
// A date column as the short date, "" when empty.
QString DateText(const TDataSet& row, const QString& column);

// The include/exclude tag test of the record filters: the row's tag (cut to
// 40 characters) must hold every listed include tag (or, cumulative, one of
// them); a row that passes the same test for the exclude tags is rejected.
bool TagsAccept(const QString& rowTag, const QString& include, const QString& exclude, bool cumulative);
// The age test: both bounds given (non-empty) and the whole years from the
// date to today outside them rejects. An empty date counts from the zero date.
bool AgeAccepts(const QDate& date, const QString& from, const QString& thru, const QDate& today);

// Appends "(" column = :prefix0 or column = :prefix1 ... ")" for the names
// and binds them after the SQL is complete (BindNames). Nothing for none.
void AddNameGroup(QStringList& sql, const QString& column, const QString& prefix, int count);
void BindNames(TQuery& q, const QString& prefix, const QStringList& names);

// The selected texts of a list in list order.
QStringList SelectedTexts(const QListWidget* list);
// Fills a list with the Name column of a dbKLDS table, in table order; the
// first entry gets the focus mark, nothing is selected.
void FillNameList(QListWidget* list, const QString& table);

// "Tarvico Labels": the user's label style and start position, then one
// label per row of rows (from its first row) with the lines labelLines gives,
// in the [Labels] font colour unless `fontColor` is false (then black).
// False when the run was cancelled.
bool PrintResultLabels(QWidget* owner, TDataSet& rows, const std::function<QStringList()>& labelLines,
                       bool fontColor = true);

// Asks a new list name, creates the list and copies every row of rows into
// it (TransferToMassMail), with the "Mass Mailing Transfer" window showing
// text; Cancel there keeps the rows copied so far. Returns the list's name
// ("" when nothing was created).
QString TransferResultToMassMail(QWidget* owner, TDataSet& rows, const QString& text, bool secondCompany);

}  // namespace listrep
