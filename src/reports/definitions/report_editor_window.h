// "Report Editor": the report definitions of the column printer (REPORT and
// REPORT1 of dbSYS) edited: heading and body fonts, margins and orientation
// of each report, and the columns of each report. Adding, renaming and
// deleting whole reports is offered only in maintainer mode (the marker file
// VORUZURU.INI in the system folder).
#pragma once

#include <QString>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDBEdit;
class TDBGrid;
class TRadioGroup;
class TFormStorage;

// Report id and description of one report (add or edit).
class TfmRptTitleEdit : public TForm {
  Q_OBJECT
 public:
  TfmRptTitleEdit(TDataSource& heading, int mode, QWidget* owner = nullptr);
  int Mode = 0;  // 0 add, 1 edit
  TDBEdit* ReportIDEdit = nullptr;
  TDBEdit* DescriptionEdit = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  bool Saved = false;
  void SaveBtnClick();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  TDataSource& heading_;
};

// One column of a report (add or edit).
class TfmRptColumnEdit : public TForm {
  Q_OBJECT
 public:
  TfmRptColumnEdit(TDataSource& columns, TDataSet& heading, int mode, QWidget* owner = nullptr);
  int Mode = 0;  // 0 add, 1 edit
  TDBEdit* ColumnNoEdit = nullptr;
  TDBEdit* WidthEdit = nullptr;
  TDBEdit* Title1Edit = nullptr;
  TDBEdit* Title2Edit = nullptr;
  TDBEdit* FormatEdit = nullptr;
  TRadioGroup* Justify1 = nullptr;
  TRadioGroup* Justify2 = nullptr;
  TRadioGroup* JustifyData = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  void SaveBtnClick();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void loadAlignments();
  TDataSource& columns_;
  TDataSet& heading_;
};

class TfmRptEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmRptEdit(QWidget* owner = nullptr);
  ~TfmRptEdit() override;

  QTabWidget* PageControl1 = nullptr;
  QTreeWidget* ReportList = nullptr;
  QPushButton* HideBtn = nullptr;
  QPushButton* ShowBtn = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QComboBox* HeadingFontName = nullptr;
  QSpinBox* HeadingFontSize = nullptr;
  QComboBox* BodyFontName = nullptr;
  QSpinBox* BodyFontSize = nullptr;
  QDoubleSpinBox* TopMargin = nullptr;
  QDoubleSpinBox* BottomMargin = nullptr;
  QDoubleSpinBox* LeftMargin = nullptr;
  QDoubleSpinBox* RightMargin = nullptr;
  TRadioGroup* Orientation = nullptr;
  TDBGrid* ColumnGrid = nullptr;
  QPushButton* ColAddBtn = nullptr;
  QPushButton* ColEditBtn = nullptr;
  QPushButton* ColDeleteBtn = nullptr;

  // Placement and the column grid's layout (registry "ReportSetupWindow").
  TFormStorage* FormStorage1 = nullptr;

  TTable HeadingTable;
  TTable ColumnTable;
  TDataSource HeadingSource;
  TDataSource ColumnSource;

  QString CurrentReportKey;
  QString CurrentColumnReport;
  int CurrentColumnNo = 0;
  bool ColumnsChanged = false;

  bool MaintainerMode() const;
  void LoadReportList();
  void ShowSelection();
  void ReportListClick(QTreeWidgetItem* item);
  void StoreFonts();
  void SaveBtnClick();
  void AddBtnClick() { EditReportHeading(0); }
  void EditBtnClick() { EditReportHeading(1); }
  void DeleteBtnClick();
  void EditReportHeading(int mode);
  void EditColumn(int mode);
  void ColDeleteBtnClick();
  // Switches pages as the tabs do (false when the change is refused).
  bool SetPage(int index);

  static QString ReportItemText(const QString& id, const QString& description);
  static QString ColumnItemText(int columnNo, int width, const QString& title1, const QString& title2);

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  void changed();
  void marginChanged(const char* field, double value);
  QTreeWidgetItem* selectedItem() const;
  bool loading_ = false;
  int page_ = 0;
};
