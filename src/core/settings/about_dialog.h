// Help > About, and the System Information window it leads to.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "platform/ui/form.h"

class QGroupBox;
class QLabel;
class QPushButton;

inline constexpr int kAboutHelp = 11093;
inline constexpr int kSystemInformationHelp = 11094;
inline constexpr const char* kProductName = "Corvanta System";
inline constexpr const char* kProductVersion = "Version 6.0";

class TfmAbout : public TForm {
  Q_OBJECT

 public:
  explicit TfmAbout(QWidget* owner = nullptr);

  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* SysInfoBtn = nullptr;  // "System &Information"

  void SysInfoBtnClick();
};

// "Screen Colors": 2 raised to the display's bits per pixel, as decimal text.
QString ScreenColorsText(int bitsPerPixel);

// What System Information shows, caption and value, top to bottom.
using TSystemValues = QList<QPair<QString, QString>>;
// configFile: the user settings file in use; dataFolder: where the tables
// are (its file system is the network type).
TSystemValues CollectSystemInformation(const QString& configFile, const QString& dataFolder);

class TfmSystemInformation : public TForm {
  Q_OBJECT

 public:
  TfmSystemInformation(QWidget* owner, const TSystemValues& values);

  QList<QLabel*> Captions;
  QList<QLabel*> Values;
  QGroupBox* Resources = nullptr;  // never shown
  QPushButton* OKBtn = nullptr;
  // The value shown beside a caption ("" when there is no such caption).
  QString ValueOf(const QString& caption) const;

 protected:
  void FormShow() override;
};

// Where System Information takes the settings file and data folder from;
// the main window's registration sets it.
void SetSystemInformationSource(std::function<QPair<QString, QString>()> source);
