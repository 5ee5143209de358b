// What the activity windows share: the messages, the clock, the login and
// maintainer-mode tests, the calculated texts of an activity row, the
// status change and delete of one row, and the contact name of a key.
#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/data_grid.h"

class QComboBox;

class TDataSet;
class TTable;
class QWidget;

// Help context of the activity windows.
inline constexpr int kActivityHelpContext = 2000;

inline constexpr const char* kDeleteSelectedSure = "Delete Selected\r\rAre You Sure?\r";
inline constexpr const char* kInvalidUniqueID = "Error: Invalid Unique ID";
inline constexpr const char* kNoDependentSelected = "No Dependent Selected";
inline constexpr const char* kNoActivitiesToPrint = "No activities to print";
inline constexpr const char* kEventAlreadyScheduled = "An event is already scheduled at this date and time";

// The clock of the activity windows (tests set it); the current time by
// default. Whole seconds.
QDateTime ActivityNow();
void SetActivityClock(std::function<QDateTime()> clock);

// The logged-in user's login ("" without logins).
QString LoggedInUser();
// With logins: the users of the system table (sorted when asked, the
// logged-in user added when missing) in `list`, the logged-in user chosen.
// False, the list left alone, without logins.
bool FillUserChoice(QComboBox* list, bool sorted);
// Maintainer mode: VORUZURU.INI in the system folder.
bool MaintainerMode();

// Adds the calculated texts of an activity row to a closed dataset (each
// only when its name is given in names: TypeStr, LTStr, PriorityStr,
// DurationStr, StatusStr) and installs the handler that fills them. `more`
// runs after them for the window's own calculated fields.
void AddActivityTexts(TDataSet& ds, const QStringList& names, std::function<void(TDataSet&)> more = {});

// The columns given, those of the calculated texts knowing the words they
// show, so that each is as wide as its widest word (bold, as a row with
// notes is drawn), whatever the fonts.
std::vector<TDBGridColumn> WithActivityTexts(std::vector<TDBGridColumn> columns);

// A field by name through its remembered position: calculated fields run
// once per row, and a name search over every column of a joined list for
// each of them would cost more than the row itself. slot starts at -1; a
// missing field is looked up again only once the dataset's fields change.
class TField;
TField* CachedField(const TDataSet& ds, int& slot, const QString& name);

// Sets the status of one activity (0 Incomplete, 1 Completed, 2 Ignored) or
// deletes it, by UniqueID. A database error is shown with the engine's
// message; false then.
bool SetActivityStatus(int uniqueId, int status);
bool DeleteActivityRow(int uniqueId);

// The display name of a person ("First MI Last", or the company when first
// and last name are empty) and the preferred phone, read from CLIENT or
// DEPEND of dbKLDS; empty when there is no such person.
struct TActivityContact {
  QString name;
  QString reportingName;  // the company when the row reports it (ReportingName)
  QString searchName;
  QString phone;
};
TActivityContact ActivityContact(int32_t clientId, int16_t dependentId);

// "h:mm AM/PM" of a time (empty for an invalid one), and of a date the
// texts the lists print.
QString ActivityTimeText(const QTime& t, const QString& format = QStringLiteral("h:mm AM/PM"));

// The calendar is open (its menu item is disabled).
bool CalendarOpen();
// Re-reads the calendar when it is open.
void RefreshCalendarIfOpen();

class TReportSystem;
// Runs an activity printout: the report setup dialog and the chosen
// destination, or, when a file was set with SetActivityReportFile, straight
// into that PDF (scripts and tests).
bool RunActivityReport(TReportSystem& report);
void SetActivityReportFile(const QString& pdfFile);

class QWidget;
class TFormStorage;
// The list look items of an activity grid's pop-up menu: "Change &Font",
// "Change &Background Color" and "Change &Title Font" through the standard
// dialogs; the window keeps the look with KeepLook(grid, "<grid>_").
void AddGridLookItems(QWidget* grid);
