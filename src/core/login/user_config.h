// User configurations: one installation may hold several user settings
// files, listed in STARTUP.INI. The main configuration is [Directories]
// User (a folder holding ZOZUV.INI) described by [Descriptions] User; the
// others are [Directories] User1, User2, ... (full paths of settings files)
// with [Descriptions] User1, User2, ...; the list ends at the first number
// whose description is empty.
//
// Utilities > Change Configuration File shows TfmUserIniSelect and switches
// the running program to the chosen configuration (SwitchUserConfig); New
// adds one through TfmUserConfigEdit.
#pragma once

#include <QStringList>

#include "platform/ui/form.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TAppState;
class TFormStorage;
class TIniFile;

inline constexpr const char* kUserSetupReverted = "User Setup Reverted Back To Last Good Setup";
inline constexpr int kUserIniSelectHelpContext = 1051;
inline constexpr int kUserConfigEditHelpContext = 1052;

// The list items: "User = <description>", then "User<n> = <description>"
// up to the first empty description.
QStringList UserConfigItems(TIniFile& startupIni);
// The configuration key of a list item: its text up to, not including, the
// character before its first equals sign ("User2 = Branch" gives "User2").
QString UserConfigKey(const QString& item);
// The first number n from 1 whose [Descriptions] User<n> is empty.
int NextUserConfigNumber(TIniFile& startupIni);

class TfmUserIniSelect : public TForm {
  Q_OBJECT

 public:
  TfmUserIniSelect(TIniFile& startupIni, QWidget* owner = nullptr);

  QLabel* Label1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* NewBtn = nullptr;

  // The key of the selected item ("User", "User1", ...), "" when none.
  QString SelectedKey() const;
  // Fills the list from STARTUP.INI and selects the first item.
  void FillList();
  void NewBtnClick();

 protected:
  void FormCreate() override;

 private:
  TIniFile& startupIni_;
  TFormStorage* FormStorage1 = nullptr;
};

class TfmUserConfigEdit : public TForm {
  Q_OBJECT

 public:
  explicit TfmUserConfigEdit(QWidget* owner = nullptr);

  QLineEdit* DescriptionEdit = nullptr;
  QLineEdit* FileNameEdit = nullptr;  // the settings file's full path
  QToolButton* BrowseBtn = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The folder the browse dialog starts in.
  QString InitialDir;

 private:
  void OKBtnClick();
  void BrowseBtnClick();
};

// Switches the running program to a configuration ("User" or "User<n>"):
// closes every table and database, opens the configuration's settings file
// and its system database, then the agent record and the data databases.
// When its system database cannot be opened, returns to the main
// configuration and says so. False when the switch did not take place.
bool SwitchUserConfig(TAppState& state, const QString& key);

// Utilities > Change Configuration File (its guard has run already).
void ChangeConfigurationFile(TAppState& state, QWidget* owner);
