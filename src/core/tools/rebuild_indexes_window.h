// Utilities > Pack and Reindex: packs and reindexes chosen tables of one
// database, each opened exclusively in turn.
#pragma once

#include <QList>

#include "core/tools/table_pack.h"
#include "platform/ui/form.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

inline constexpr int kRebuildIndexesHelp = 11300;

class TfmRebuildIndexes : public TForm {
  Q_OBJECT

 public:
  // dstOffered: the main window shows its fund-data download item, so the
  // fund-data database is offered; dstConnected: that database is open.
  explicit TfmRebuildIndexes(QWidget* owner = nullptr, bool dstOffered = false, bool dstConnected = false);

  QLabel* Label1 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;  // "Select Database"
  QList<QRadioButton*> RadioItems;
  QListWidget* ListBox1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  TTablePack DBtable;

  int ItemIndex() const;
  void SetItemIndex(int index);  // as a click on the item
  void RadioGroup1Click();
  void OkBtnClick();

 signals:
  // Every position the progress bar takes during a run.
  void progressChanged(int position);

 protected:
  void FormShow() override;

 private:
  void setProgress(int position);
  bool dstConnected_;
};
