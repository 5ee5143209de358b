// Mass-mailing lists: one table per list in the dbMM database, all of one
// fixed layout, and the operations the rest of the program calls on them.
//
// A list's table is named as the user typed the list's name (blanks and
// mixed case included); the table file keeps that spelling, and a second
// list whose name differs only in letter case is refused as the same table.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/form.h"

class QListWidget;
class QWidget;
class TDataSet;
class TTable;

// The database of the mailing lists.
inline constexpr const char* kMassMailDatabase = "dbMM";

// The columns of every list table, in layout order.
const QStringList& MassMailColumns();

// Asks a new list name ("Table Name"); returns false (name empty) when the
// user cancels. A name of 0 or more than 255 characters shows "Invalid Table
// Name" and asks again with the text typed so far.
bool AskMassMailTableName(QString& name, TMsgDlgType invalidType = mtWarning);

// Creates the list table and its three indexes. Returns true on FAILURE (the
// engine's message has been shown), false on success. `database` is an alias
// or folder (dbMM unless a caller says otherwise).
bool CreateMassMailTable(const QString& name, QWidget* owner,
                         const QString& database = QString::fromLatin1(kMassMailDatabase));
// Drops a list table. Returns true on failure (message shown).
bool DropMassMailTable(const QString& name, QWidget* owner,
                       const QString& database = QString::fromLatin1(kMassMailDatabase));

// The list chooser "Mass Mailing -" + suffix: the sorted names of the tables
// of dbMM. OK stores the chosen name in FileName.
class TfmDBOpen : public TForm {
  Q_OBJECT
 public:
  explicit TfmDBOpen(QWidget* owner = nullptr, const QString& database = QString::fromLatin1(kMassMailDatabase));
  QString FileName;
  QListWidget* FileNameList = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormShow() override;

 private:
  void OKBtnClick();
  QString database_;
};

// Shows the chooser; returns the chosen name, or "" when the user cancelled.
QString PickMassMailTable(const QString& captionSuffix, QWidget* owner,
                          const QString& database = QString::fromLatin1(kMassMailDatabase));

// Appends one contact of a report query's current row to an open list table
// and posts it. `secondCompany` takes the contact's company from Company_1
// (product queries carry the product's company first). Returns true on
// failure (message shown); the failed row is cancelled.
bool TransferToMassMail(TTable& list, TDataSet& source, int clientID, int dependentID, bool secondCompany);
