// Utilities > Table Viewer: any table of the main database, or of a folder
// the user browses to, in a grid with a choice of index, an incremental
// search and a navigator that edits, adds and deletes rows.
#pragma once

#include <functional>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TFormStorage;

inline constexpr int kTableViewHelp = 11320;
inline constexpr const char* kInvalidKeySearch = "Invalid key or key type search not supported";
inline constexpr const char* kNoIndexItem = "No Index";

class TfmTableView : public TForm {
  Q_OBJECT

 public:
  // dataFolder: the user settings' [Directories] Data; tablePassword is
  // known to the session while the window is open; chooseFolder stands for
  // the folder dialog (given the starting folder; empty: cancelled).
  TfmTableView(QWidget* owner, const QString& dataFolder, const QString& tablePassword,
               std::function<QString(const QString&)> chooseFolder = {});
  ~TfmTableView() override;

  QComboBox* ComboBox1 = nullptr;      // "&Table Name"
  QComboBox* DBIndexCombo1 = nullptr;  // "Sort/Search &Order"
  QLineEdit* DirEdit = nullptr;        // "Database &Folder"
  QToolButton* DirBtn = nullptr;
  QLineEdit* Edit1 = nullptr;          // "&Search"
  QPushButton* CloseBtn = nullptr;
  TDBGrid* RxDBGrid1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  TTable Table1;
  TDataSource DataSource1;
  TFormStorage* FormStorage1 = nullptr;

  void ComboBox1Change();
  void DBIndexCombo1Change();
  void DirEditBeforeDialog();
  void DirEditAfterDialog(const QString& folder);
  void Edit1Change();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void openTable();
  void fillIndexes();
  QString dataFolder_, password_;
  std::function<QString(const QString&)> chooseFolder_;
  bool passwordAdded_ = false;
};

extern TfmTableView* fmTableView;
