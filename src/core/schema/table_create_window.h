// The Create Tables tool: makes the missing tables, indexes and seed rows of
// one of the four data databases in a folder the user chooses.
#pragma once

#include <QList>
#include <functional>

#include "platform/ui/form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfmTableCreate : public TForm {
  Q_OBJECT

 public:
  // The folder a settings key names: ZOZUV.INI [Directories] "Data",
  // "Contact", "Imaging" or "Shared" (empty text when missing).
  using FolderSetting = std::function<QString(const QString& directoriesKey)>;

  explicit TfmTableCreate(QWidget* owner = nullptr, FolderSetting folders = {});
  ~TfmTableCreate() override;

  QLabel* Label2 = nullptr;  // the banner
  QGroupBox* DatabaseRadioGroup = nullptr;
  QList<QRadioButton*> DatabaseItems;  // "C&lient Base", "&Activity Calendar", "&Imaging", "&Shared"
  QLabel* Label1 = nullptr;
  QLineEdit* dbPath = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The chosen item of the radio group (0 to 3).
  int ItemIndex() const;
  // Chooses an item as a click on it does (the folder box follows).
  void SetItemIndex(int index);

  void DatabaseRadioGroupClick();
  void OKBtnClick();

 signals:
  // The progress gauge of a run: 0 when it starts, then after each step.
  void gaugeChanged(int position);

 protected:
  void FormShow() override;

 private:
  FolderSetting folders_;
};
