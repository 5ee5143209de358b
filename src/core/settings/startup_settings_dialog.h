// Setup > Startup Settings: which windows open by themselves at start-up
// (the AutoStart value of each window's section of the user settings file).
#pragma once

#include <QStringList>

#include "platform/ui/form.h"

class QLabel;
class QListWidget;
class QPushButton;
class TFormStorage;
class TIniFile;

inline constexpr int kStartupSettingsHelp = 11091;

class TfmStartup : public TForm {
  Q_OBJECT

 public:
  TfmStartup(QWidget* owner, TIniFile* userIni);

  QLabel* Label1 = nullptr;
  QListWidget* AutoStartListBox = nullptr;  // check list, one item per section
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;
  QStringList Sections;  // the user-settings section of each item

  void SaveBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  TIniFile* userIni_;
};
