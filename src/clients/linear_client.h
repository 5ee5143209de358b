// LCLIENT, the linear client table: one row per contact with the columns of
// CLIENT and DEPEND side by side. Kept by UpdateLClient after every post or
// delete, and rebuilt in bulk by the Update Linear Client Table command.
#pragma once

#include <QStringList>
#include <cstdint>

#include "platform/ui/form.h"

class QListWidget;
class QTimer;
class TDataSet;
class TIniFile;
class TTable;

// The 65 columns of LCLIENT in layout order.
const QStringList& LClientColumns();

enum TUpdateLClientMode : int16_t { ulInsert = 0, ulUpdate = 1, ulDelete = 2 };

// Mirrors the current row of an open CLIENT or DEPEND dataset into LCLIENT.
// Insert adds a row (an existing key fails with the key violation); update
// edits the row with the same contact key when there is one; delete removes
// it when there is one. A closed target is opened and closed again. Database
// errors reach the caller; the table is not flushed.
void UpdateLClient(TDataSet& source, TTable& target, int mode);

// Fills a list with the contact (ClientID, DependentID) first and then the
// client's dependents in SearchName order, from LCLIENT of the database.
// Each item carries its TContactKey as Qt::UserRole data. The list is not
// cleared first.
void FillMemberList(QListWidget* list, const QString& databaseName, int32_t clientId,
                    int16_t dependentId);
// The text of a member list item: the company when the last name is empty,
// else "Last, First MI".
QString MemberListText(const QString& lastName, const QString& firstName, const QString& mi,
                       const QString& company);

// Keys of STARTUP.INI [System] shared by every workstation of an
// installation: the rebuild's in-use guard and its empty-first flag.
bool LinearClientRebuildInUse(TIniFile& startupIni);

// The rebuild as an activity of the data folder's lock registry: held by the
// session that rebuilds, gone with it when its process dies.
inline constexpr const char* kLinearClientRebuildActivity = "LCLIENT rebuild";
// What the command says while another live session rebuilds (user: its
// user name, when known).
QString LinearClientRebuildRunningText(const QString& user);
// What it asks when the in-use flag is set but nobody is rebuilding.
inline constexpr const char* kLinearClientRebuildLeftOver =
    "The Last Linear Client Table Update Did Not Finish\r"
    "And No Workstation Is Updating The Table Now.\r\rContinue?";

// The rebuild itself: empties LCLIENT first when [System] UpdateClientRebuild
// is 1 (missing reads as 1) and clears that flag, then copies CLIENT and
// DEPEND into it, updating rows whose key exists, all in one transaction.
// [System] UpdateClientInUse is 1 while it runs and 0 afterwards, also after
// an error. A database error is shown with the engine's message; while
// another live session rebuilds it says so and does nothing. Returns true
// when the copy completed, with the rows it wrote (added or updated) in
// rowsWritten when given.
bool RebuildLinearClientTable(const QString& databaseName, TIniFile& startupIni, int* rowsWritten = nullptr);

// What the command says when the rebuild is done.
QString LinearClientRebuildDoneText(int rowsWritten);

// The "Updating Linear Client Table" box: shown by the main window's command
// (see UpdateLinearClientTable); it paints itself, then runs the
// rebuild from a one-shot timer and closes.
class TfmLinearClientCreate : public TForm {
  Q_OBJECT
 public:
  TfmLinearClientCreate(const QString& databaseName, TIniFile& startupIni,
                        QWidget* owner = nullptr);
  bool Completed() const { return completed_; }
  int RowsWritten() const { return rowsWritten_; }

  QTimer* Timer1 = nullptr;
  // The timer's event: runs the rebuild and closes the box.
  void Timer1Timer();

 protected:
  void FormActivate() override;

 private:
  QString databaseName_;
  TIniFile& startupIni_;
  bool completed_ = false;
  int rowsWritten_ = 0;
};

// Opens the rebuild box modally. While UpdateClientInUse is set: when a live
// session of the lock registry is rebuilding, says so and does nothing;
// otherwise (a rebuild died and left the flag) asks whether to go on.
// A finished rebuild says so with the number of rows it wrote. Returns true
// when a rebuild ran.
bool UpdateLinearClientTable(const QString& databaseName, TIniFile& startupIni,
                             QWidget* owner = nullptr);
