/*
 * Shared helpers of the list, product, agent and group reports, all working on a TReportWriter or
 * on a dataset row. A column the row lacks reads as empty text rather than raising an error.
 * AddNameGroup and BindNames must get the same prefix and count: the first writes the :prefix0,
 * :prefix1, ... placeholders, and the second fills them once the SQL is complete.
 * PrintResultLabels drives a TReportSystem through a TLabelShell whose callbacks walk the rows.
 * TransferResultToMassMail copies rows into a newly created mass-mail table until the abort
 * dialog's static flag is set. Both runs switch the dataset's controls off for their length and
 * back on afterwards.
 */
#include "reports/lists/list_output.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>

#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/main/main_window.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/report/report_shells.h"
#include "platform/report/report_system.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "core/main/agent_record.h"

namespace listrep {

// Forwards to the global function of the same name, so that code inside listrep can call it
// without qualification.
QString AgentRecordName() { return ::AgentRecordName(); }

void PrintDateAgentPageLine(TReportWriter& w) {
  // The three items sit at absolute positions on the same line: left-aligned from 0.5, centred on
  // half the page width, and right-aligned at the page width minus 0.75.
  w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
  w.PrintCenter(AgentRecordName(), w.PageWidth() / 2);
  w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
  w.NewLine();
}

void PrintPageTitle(TReportWriter& w, const QString& title) {
  PrintDateAgentPageLine(w);
  w.PrintCenter(title, w.PageWidth() / 2);
  w.NewLine();
}

namespace {

// Bold underlined lines, the first after a new line; endLine ends the last.
void PrintStandOut(TReportWriter& w, const QStringList& lines, bool endLine) {
  w.SetBold(true);
  w.SetUnderline(true);
  for (const QString& line : lines) {
    w.NewLine();
    w.Print(line);
  }
  // With endLine false the writer stays on the last printed line; PrintGroupTitle then adds its
  // own two new lines.
  if (endLine) w.NewLine();
  // Bold and underline are switched off again, so text printed after the block is plain.
  w.SetBold(false);
  w.SetUnderline(false);
}

}  // namespace

void PrintGroupTitle(TReportWriter& w, const QStringList& lines) {
  PrintStandOut(w, lines, false);
  w.NewLines(2);
}

void PrintColumnHeading(TReportWriter& w, const QString& line) {
  w.SetFont(QStringLiteral("Arial"), 9);
  w.SetBold(true);
  w.Println(line);
  w.SetBold(false);
}

void PrintTotalLine(TReportWriter& w, const QString& text) { PrintStandOut(w, {text}, true); }

QString Text(const TDataSet& row, const QString& column) {
  const TField* f = row.FindField(column);
  // A missing column gives "" instead of failing, so a shared layout can name columns that a given
  // query does not select.
  return f ? f->AsString() : QString();
}

QString DateText(const TDataSet& row, const QString& column) {
  const TField* f = row.FindField(column);
  if (!f || f->IsNull()) return QString();
  const QDate d = f->AsDate();
  // A stored date equal to the TDateTime zero day (1899-12-30) prints as empty, the same as a
  // null.
  return d.isValid() && d != QDate(1899, 12, 30) ? DateToStr(d) : QString();
}

QString ContactNameLine(const TDataSet& row, int maxLength, bool withTitle) {
  // Example: FirstName "Ann", MI "B", LastName "Lee", maxLength 5 and title "Dr" give "Dr Ann B".
  // The cut happens before the title is added, so the title does not count toward maxLength.
  QStringList parts{Text(row, QStringLiteral("FirstName"))};
  const QString mi = Text(row, QStringLiteral("MI"));
  if (!mi.isEmpty()) parts << mi;
  parts << Text(row, QStringLiteral("LastName"));
  QString name = parts.join(QLatin1Char(' '));
  if (maxLength > 0) name = name.left(maxLength);
  const QString title = Text(row, QStringLiteral("Title"));
  if (withTitle && !title.isEmpty()) name = title + QLatin1Char(' ') + name;
  return name;
}

bool UsesAltAddress(const TDataSet& row, bool altForDependents) {
  const TField* alt = row.FindField(QStringLiteral("PrintAltAddress"));
  // A row without a PrintAltAddress column always uses the main address.
  if (!alt || !alt->AsBoolean()) return false;
  // DependentID is read as text; empty or non-numeric text gives 0 and counts as a client row.
  return altForDependents || Text(row, QStringLiteral("DependentID")).toInt() == 0;
}

QStringList ContactAddressLines(const TDataSet& row, bool altForDependents) {
  const bool alt = UsesAltAddress(row, altForDependents);
  QStringList out;
  for (const char* c : {"ddress1", "ddress2"}) {
    // The column names are built from two parts: "A" + "ddress1" gives Address1 and "Aa" +
    // "ddress1" gives Aaddress1.
    const QString line = Text(row, (alt ? QStringLiteral("Aa") : QStringLiteral("A")) + QLatin1String(c));
    // Lines that are blank or only spaces are dropped; a kept line is added untrimmed.
    if (!line.trimmed().isEmpty()) out << line;
  }
  return out;
}

QString ContactCityLine(const TDataSet& row, bool altForDependents) {
  const bool alt = UsesAltAddress(row, altForDependents);
  auto col = [&](const char* main, const char* other) { return Text(row, QLatin1String(alt ? other : main)); };
  // Example: "Springfield  IL  62701", then "-1234" when PlusFour holds 1234.
  QString line = col("City", "Acity") + QStringLiteral("  ") + col("State", "Astate") + QStringLiteral("  ") +
                 col("ZipCode", "AzipCode");
  const QString plus4 = col("PlusFour", "AplusFour");
  if (!plus4.isEmpty()) line += QLatin1Char('-') + plus4;
  return line;
}

bool TagsAccept(const QString& rowTag, const QString& include, const QString& exclude, bool cumulative) {
  // Only the first 40 characters of the row's tag take part. The include list is cut to 40 as
  // well, but the exclude list is not.
  const QString tag = rowTag.left(40);
  auto test = [&](const QString& listed) {
    return cumulative ? AnyItemIn(listed, tag) : AllItemsIn(listed, tag);
  };
  // A blank include list accepts every row, and a blank exclude list rejects none.
  if (!include.trimmed().isEmpty() && !test(include.left(40))) return false;
  if (!exclude.trimmed().isEmpty() && test(exclude)) return false;
  return true;
}

bool AgeAccepts(const QDate& date, const QString& from, const QString& thru, const QDate& today) {
  // Either bound blank means no age test at all.
  if (from.trimmed().isEmpty() || thru.trimmed().isEmpty()) return true;
  // An invalid date becomes TDateTime 0, so the age is counted from the zero day and is very
  // large.
  const TDateTime born = date.isValid() ? QDateToDateTime(date) : 0;
  const int age = YearsOfAge(born, QDateToDateTime(today));
  // Both bounds are inclusive and read with toInt (non-numbers give 0). With from "18" and thru
  // "65", ages 18 and 65 pass but 17 does not.
  return age >= from.trimmed().toInt() && age <= thru.trimmed().toInt();
}

void AddNameGroup(QStringList& sql, const QString& column, const QString& prefix, int count) {
  // Nothing is appended when there are no names, so the caller's SQL never gets an empty "( )".
  if (count <= 0) return;
  sql << QStringLiteral("(");
  for (int i = 0; i < count; ++i) {
    // Example: column AgentName, prefix Ag and count 2 append "(", "AgentName = :Ag0", "or",
    // "AgentName = :Ag1", ")". The second arg() fills %3 with the index.
    sql << QStringLiteral("%1 = :%2%3").arg(column, prefix).arg(i);
    if (i + 1 < count) sql << QStringLiteral("or");
  }
  sql << QStringLiteral(")");
}

void BindNames(TQuery& q, const QString& prefix, const QStringList& names) {
  // Parameter i is bound to names[i], so names must be in the same order and count as the
  // AddNameGroup call.
  for (int i = 0; i < names.size(); ++i) q.ParamByName(prefix + QString::number(i))->setAsString(names[i]);
}

QStringList SelectedTexts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) out << list->item(i)->text();
  return out;
}

void FillNameList(QListWidget* list, const QString& table) {
  // The busy cursor lasts for the whole fill. It is restored before an error message so that the
  // dialog shows the normal cursor.
  TBusyCursor busy;
  list->clear();
  try {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.SQL() << QStringLiteral("SELECT * from ") + table;
    q.Open();
    // One entry per table row, in the order the query returns them.
    for (q.First(); !q.Eof(); q.Next()) list->addItem(q.FieldByName(QStringLiteral("Name"))->AsString());
    q.Close();
  } catch (const EDatabaseError& e) {
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
  }
  if (list->count() > 0) {
    // NoUpdate makes row 0 current without selecting it, and clearSelection makes sure nothing is
    // selected.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    list->clearSelection();
  }
}

bool PrintResultLabels(QWidget* owner, TDataSet& rows, const std::function<QStringList()>& labelLines,
                       bool fontColor) {
  // When there is no main window, or it has no user INI, settings are read from a file in the temp
  // directory instead.
  TIniFile fallback(QDir(QDir::tempPath()).filePath(QStringLiteral("corvanta-no-settings.ini")));
  const TIniFile& ini = fmMain && fmMain->UserIni() ? *fmMain->UserIni() : fallback;
  TReportSystem report;
  report.Title = QStringLiteral("Tarvico Labels");
  report.MarginLeft = report.MarginTop = report.MarginRight = report.MarginBottom = 0;
  report.DefaultDest = rdPreview;
  report.SystemSetups = ssAllowSetup | ssAllowDestPreview | ssAllowDestPrinter | ssAllowDestFile |
                        ssAllowPrinterSetup | ssAllowPreviewSetup;
  TLabelShell shell;
  shell.DrawOutlines = true;
  shell.LabelBorder = 0.05;
  TLabelFont font;
  QColor color = Qt::black;
  bool laidOut = false;
  report.OnBeforePrint = [&](TReportWriter&) {
    if (!laidOut) {  // asked once, even when the report is generated again
      font = LayOutLabelSheet(shell, ini, report.OrientedPaperSize().height(), owner);
      if (fontColor) {
        const int bgr = ini.ReadInteger(QStringLiteral("Labels"), QStringLiteral("FontColor"), 0);
        // The setting holds blue in bits 16-23 and red in the low byte. For example, 255 gives
        // QColor(255, 0, 0). With no setting, the default 0 gives black.
        color = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
      }
      laidOut = true;
    }
    // Every generation, including a second one from the preview, starts again at the first row.
    rows.First();
  };
  shell.Eof = [&] { return rows.Eof(); };
  shell.OnLabelPrint = [&](TReportWriter& w) {
    w.SetFont(font.Name, font.Size);
    w.SetFontColor(color);
    // labelLines is called once per label and reads whatever row of rows is current.
    for (const QString& line : labelLines()) w.Println(line);
  };
  shell.OnLabelAfter = [&](TReportWriter&, bool&) {
    rows.Next();
    // Lets the window repaint and react during a long run.
    QApplication::processEvents();
  };
  report.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  // A grid on the rows stays still while the labels walk them.
  rows.DisableControls();
  const bool ok = report.Execute();
  rows.EnableControls();
  return ok;
}

QString TransferResultToMassMail(QWidget* owner, TDataSet& rows, const QString& text, bool secondCompany) {
  QString name;
  if (!AskMassMailTableName(name, mtError)) return QString();
  // A true result from CreateMassMailTable ends the transfer with no list name returned.
  if (CreateMassMailTable(name, owner)) return QString();
  TTable lead;
  try {
    lead.setDatabaseName(QString::fromLatin1(kMassMailDatabase));
    lead.setTableName(name);
    lead.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return QString();
  }
  TBusyCursor busy;
  TPrintAbortDlg abortDlg(owner);
  abortDlg.setWindowTitle(QStringLiteral("Mass Mailing Transfer"));
  abortDlg.Label1->setText(text);
  abortDlg.show();
  // The flag is static, so it is reset here; a Cancel from an earlier run would otherwise end this
  // loop at once.
  TPrintAbortDlg::Aborted = false;
  // The two fields are looked up once; they read the current row at each step of the loop.
  TField* cid = rows.FieldByName(QStringLiteral("ClientID"));
  TField* did = rows.FieldByName(QStringLiteral("DependentID"));
  rows.DisableControls();
  for (rows.First(); !rows.Eof() && !TPrintAbortDlg::Aborted; rows.Next()) {
    // A row that fails has shown its message; the others still go over.
    TransferToMassMail(lead, rows, cid->AsInteger(), did->AsInteger(), secondCompany);
    // Without this the Cancel click on the abort dialog would never be seen while the loop runs.
    QApplication::processEvents();
  }
  rows.EnableControls();
  abortDlg.hide();
  lead.Close();
  // The name is returned even when Cancel stopped the copy partway.
  return name;
}

}  // namespace listrep
