/*
 * Helpers shared by the activity windows. They provide a clock that can be replaced, the choice of
 * logged-in user, a cached field lookup, calculated text fields for activity codes, single-row
 * status and delete queries, the contact name lookup, refreshing the calendar and sending reports
 * to a file. The clock and the report file are static state that SetActivityClock and
 * SetActivityReportFile change for every later caller.
 */
#include "clients/activities/activity_common.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QMenu>
#include <QHeaderView>
#include <QTableView>
#include <array>
#include <cstring>
#include <memory>
#include <QFileInfo>
#include <QRegularExpression>

#include "clients/activities/calendar_window.h"
#include "core/helpers/activity_text.h"
#include "core/helpers/text_helpers.h"
#include "core/helpers/user_list.h"
#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/report/report_system.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/win/paths.h"

namespace {
std::function<QDateTime()>& activityClock() {
  static std::function<QDateTime()> c;
  return c;
}
}  // namespace

QDateTime ActivityNow() {
  // The installed clock is used if one is set, otherwise the system time. Milliseconds are
  // dropped, so 10:15:30.742 becomes 10:15:30.
  const QDateTime now = activityClock() ? activityClock()() : QDateTime::currentDateTime();
  const QTime t = now.time();
  return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

// Passing an empty function brings back the system time.
void SetActivityClock(std::function<QDateTime()> c) { activityClock() = std::move(c); }

QString LoggedInUser() { return fmMain ? fmMain->State.UserLogin : QString(); }

bool FillUserChoice(QComboBox* list, bool sorted) {
  const QString login = LoggedInUser();
  // Without a login the list is left untouched and false is returned.
  if (login.isEmpty()) return false;
  QStringList users;
  TTable systema;
  systema.setTableName(QStringLiteral("SYSTEMA"));
  FillUserList(users, systema);
  if (sorted) users.sort(Qt::CaseInsensitive);
  // A login missing from SYSTEMA is appended after the sort, so it comes last.
  if (!users.contains(login, Qt::CaseInsensitive)) users << login;
  list->clear();
  list->addItems(users);
  // MatchFixedString matches without regard to case, the same as the contains check above.
  list->setCurrentIndex(list->findText(login, Qt::MatchFixedString));
  return true;
}

bool MaintainerMode() {
  return fmMain && !fmMain->SystemDir().isEmpty() &&
         QFileInfo::exists(PathMap::matchCase(fmMain->SystemDir() + QStringLiteral("/VORUZURU.INI")));
}

// The slot starts at -1, which forces a FindField call. A found field's index is then stored and
// checked first on later calls. A missing field is stored as -2 - version: at version 3 the slot
// becomes -5, and -2 - (-5) = 3 returns null with no search until the version changes.
TField* CachedField(const TDataSet& ds, int& slot, const QString& name) {
  const auto& fields = ds.FieldList();
  // A field found missing stays missing until the field list changes: the
  // slot then holds -2 - that list's version.
  if (slot <= -2) {
    if (-2 - slot == ds.FieldsVersion()) return nullptr;
  } else if (slot >= 0 && size_t(slot) < fields.size()) {
    TField* f = fields[size_t(slot)].get();
    // Runs for every field of every row a calculation reads: names of
    // another length are told apart before any comparison is called.
    const QString& n = f->FieldName();
    // An exact compare of the raw characters comes first, and the case-insensitive compare is only
    // a fallback.
    if (n.size() == name.size() &&
        (std::memcmp(n.constData(), name.constData(), size_t(n.size()) * sizeof(QChar)) == 0 ||
         n.compare(name, Qt::CaseInsensitive) == 0))
      return f;
  }
  TField* f = ds.FindField(name);
  slot = f ? f->Index() : -2 - ds.FieldsVersion();
  return f;
}

void AddActivityTexts(TDataSet& ds, const QStringList& names, std::function<void(TDataSet&)> more) {
  struct Def {
    const char* name;
    int size;
  };
  static const Def defs[] = {{"TypeStr", 7}, {"LTStr", 8}, {"PriorityStr", 6}, {"DurationStr", 12}, {"StatusStr", 10}};
  // Only the requested texts that the dataset does not already have are added, each with its fixed
  // width.
  for (const Def& d : defs)
    if (names.contains(QLatin1String(d.name)) && !ds.FindField(QLatin1String(d.name)))
      ds.AddCalcField(QLatin1String(d.name), ftString, d.size);
  // Positions of the five texts and their codes, remembered between rows.
  auto positions = std::make_shared<std::array<int, 10>>();
  // With -1, the first row looks up every field by name.
  positions->fill(-1);
  // Any existing OnCalcFields handler is replaced. The extra callback runs after the five texts.
  ds.OnCalcFields = [more, positions](TDataSet& row) {
    int i = 0;
    auto set = [&](const QString& name, const QString& source, QString (*text)(int)) {
      TField* f = CachedField(row, (*positions)[size_t(i)], name);
      TField* s = f ? CachedField(row, (*positions)[size_t(i + 1)], source) : nullptr;
      // i advances by two even when a field is missing, so each text keeps its own pair of slots.
      // The source field is looked up only when the target exists.
      i += 2;
      if (f && s) f->setAsString(text(s->AsInteger()));
    };
    set(QStringLiteral("TypeStr"), QStringLiteral("AType"), ActivityTypeText);
    set(QStringLiteral("LTStr"), QStringLiteral("LeadTime"), LeadTimeText);
    set(QStringLiteral("PriorityStr"), QStringLiteral("Priority"), PriorityText);
    set(QStringLiteral("StatusStr"), QStringLiteral("Status"), ActivityStatusText);
    set(QStringLiteral("DurationStr"), QStringLiteral("Duration"), [](int minutes) { return DurationText(qint16(minutes)); });
    if (more) more(row);
  };
}

// Gives each activity text column the list of every word it can show, by calling each text
// function for every code.
std::vector<TDBGridColumn> WithActivityTexts(std::vector<TDBGridColumn> columns) {
  const auto codes = [](QString (*text)(int), int count) {
    QStringList out;
    for (int code = 0; code < count; ++code) out << text(code);
    return out;
  };
  // Durations reach hours at an hour: a day less a minute has the most
  // digits of the usual ones, the longest a stored duration can be has more.
  const QHash<QString, QStringList> words = {
      {QStringLiteral("TypeStr"), codes(ActivityTypeText, 4)},
      {QStringLiteral("LTStr"), LeadTimeTexts()},
      {QStringLiteral("PriorityStr"), codes(PriorityText, 4)},
      {QStringLiteral("StatusStr"), codes(ActivityStatusText, 3)},
      {QStringLiteral("DurationStr"), {DurationText(59), DurationText(24 * 60 - 1), DurationText(32767)}}};
  // Columns with other field names are left as they are.
  for (TDBGridColumn& c : columns)
    if (const auto w = words.constFind(c.FieldName); w != words.constEnd()) c.Texts = *w;
  return columns;
}

namespace {
// A negative status means the query has no :st parameter. A database error is shown in a dialog
// and returns false.
bool runByUniqueId(const QString& sql, int uniqueId, int status) {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbCONTACT"));
  q.SQL() << sql;
  q.ParamByName(QStringLiteral("puid"))->setAsInteger(uniqueId);
  if (status >= 0) q.ParamByName(QStringLiteral("st"))->setAsInteger(status);
  try {
    q.ExecSQL();
    return true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
}
}  // namespace

bool SetActivityStatus(int uniqueId, int status) {
  return runByUniqueId(QStringLiteral("update activity set status = :st where uniqueid = :puid"), uniqueId, status);
}

bool DeleteActivityRow(int uniqueId) {
  return runByUniqueId(QStringLiteral("delete from activity where UniqueID = :puid"), uniqueId, -1);
}

TActivityContact ActivityContact(int32_t clientId, int16_t dependentId) {
  TActivityContact c;
  // Client IDs below 1, query errors and missing rows all give an empty contact.
  if (clientId < 1) return c;
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  // Rows with a nonzero dependent ID are read from DEPEND, all others from CLIENT.
  q.SQL() << QStringLiteral("SELECT LastName,FirstName,MI,Company,ReportCompany,SearchName,PreferredPhone FROM %1")
                 .arg(dependentId != 0 ? QStringLiteral("DEPEND") : QStringLiteral("CLIENT"))
          << QStringLiteral("WHERE ClientID = :cid AND DependentID = :did");
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId);
  q.ParamByName(QStringLiteral("did"))->setAsInteger(dependentId);
  try {
    q.Open();
  } catch (const EDatabaseError&) {
    return c;
  }
  if (q.IsEmpty()) return c;
  const QString last = q.FieldByName(QStringLiteral("LastName"))->AsString();
  const QString first = q.FieldByName(QStringLiteral("FirstName"))->AsString();
  const QString mi = q.FieldByName(QStringLiteral("MI"))->AsString();
  const QString company = q.FieldByName(QStringLiteral("Company"))->AsString();
  // When first and last names are both blank, the company is used. Otherwise the filter drops
  // blank parts, so "Ann", "" and "Lee" give "Ann Lee".
  c.name = last.trimmed().isEmpty() && first.trimmed().isEmpty()
               ? company
               : QStringList{first, mi, last}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char(' '));
  c.reportingName = ReportingName(q);
  c.searchName = q.FieldByName(QStringLiteral("SearchName"))->AsString();
  c.phone = q.FieldByName(QStringLiteral("PreferredPhone"))->AsString();
  return c;
}

QString ActivityTimeText(const QTime& t, const QString& format) {
  // An invalid time gives an empty string.
  if (!t.isValid()) return QString();
  return FormatDateTime(format, EncodeTime(t.hour(), t.minute(), t.second(), 0));
}

bool CalendarOpen() {
  QAction* item = fmMain ? fmMain->Item(QStringLiteral("ContactManager2")) : nullptr;
  // The calendar counts as open only when the window exists and its menu item is disabled.
  return fmCalendar && item && !item->isEnabled();
}

void RefreshCalendarIfOpen() {
  if (CalendarOpen()) fmCalendar->RefreshCalendar();
}

namespace {
QString& reportFile() {
  static QString f;
  return f;
}
}  // namespace

void SetActivityReportFile(const QString& pdfFile) { reportFile() = pdfFile; }

bool RunActivityReport(TReportSystem& report) {
  // With a file set, the report is written to that file without setup or a status display.
  // Otherwise the report's own settings are kept.
  if (!reportFile().isEmpty()) {
    report.SystemSetups = 0;
    report.ShowStatus = false;
    report.DefaultDest = rdFile;
    report.OutputFileName = reportFile();
  }
  return report.Execute();
}

void AddGridLookItems(QWidget* grid) {
  // The shared grid look items, on the grid itself; the window keeps them as
  // "<grid>_Font", "<grid>_Color" and "<grid>_TitleFont" (KeepLook).
  const QString name = grid->objectName() + QLatin1Char('_');
  // The menu is owned by the grid. Only its actions are used here.
  auto* menu = new QMenu(grid);
  ::AddGridLookItems(menu, grid, {}, name);
  // Right-clicking the grid then shows the actions added to it.
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid->addActions(menu->actions());
}
