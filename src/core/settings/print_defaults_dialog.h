// Setup > Print Defaults: the fonts of labels and envelopes, kept in the user
// settings file ([Labels] and [Envelopes] FontName and FontSize).
#pragma once

#include <QStringList>

#include "platform/ui/form.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class TIniFile;

inline constexpr int kPrintDefaultsHelp = 11092;

class TfmIniPrintSetup : public TForm {
  Q_OBJECT

 public:
  // printerFonts: the fonts the printer offers (empty: the installed ones).
  TfmIniPrintSetup(QWidget* owner, TIniFile* userIni, const QStringList& printerFonts = {});

  QGroupBox* GroupBox1 = nullptr;  // "&Labels"
  QComboBox* LabelFontList = nullptr;
  QSpinBox* LabelFontSize = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // "&Envelopes"
  QComboBox* EnvelopeFontList = nullptr;
  QSpinBox* EnvelopeFontSize = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void OKBtnClick();

 protected:
  void FormCreate() override;

 private:
  TIniFile* userIni_;
  QStringList fonts_;
};
