// "Print/View Report": the query tool's result laid out as a column report:
// which columns print, their order, titles and widths, the fonts, the title
// lines, orientation, margin and page breaks.
#pragma once

#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TDataSet;
class TReportWriter;
struct TQueryToolGlobals;

inline constexpr const char* kInvalidColumnSize =
    "Please enter a valid real number (Example 2.5). You most likely entered alphabetic characters.)";
inline constexpr const char* kSelectColumnToModify = "Please select a column to modify the size";
inline constexpr const char* kSelectReportSection = "Please select a report section to modify";
inline constexpr const char* kInvalidLeftMargin = "Please enter a valid real number for the left margin.";
inline constexpr const char* kNoTitleQuestion = "You have not entered a title, would you like to enter one now?";

class TfrmQueryPrint : public TForm {
  Q_OBJECT
 public:
  TfrmQueryPrint(QWidget* owner, TDataSet& result, TQueryToolGlobals& globals);
  ~TfrmQueryPrint() override;

  TReportSystem RvSystem1;

  QListWidget* lstColumns = nullptr;
  QPushButton *CheckAllBtn = nullptr, *UncheckAllBtn = nullptr, *UpBtn = nullptr, *DownBtn = nullptr,
              *ModifyBtn = nullptr, *FontBtn = nullptr, *PrintBtn = nullptr, *CloseBtn = nullptr;
  QLineEdit* EditTitle = nullptr;
  QLabel* lblColSize = nullptr;
  QListWidget* lstFonts = nullptr;
  QSpinBox* spinLinesLeft = nullptr;
  QComboBox* cboOrientation = nullptr;
  QLineEdit* txtLeftMargin = nullptr;
  QPlainTextEdit* txtTitle = nullptr;
  QCheckBox* chkPrintDateTime = nullptr;

  // The column-size question (tests replace it): current size -> typed text,
  // or nullopt-like false for Cancel.
  std::function<bool(const QString& current, QString& typed)> AskColumnSize;
  // The font question for a report section (tests replace it).
  std::function<bool(QFont& font)> AskFont;

  void ColumnSelected();
  void EditTitleExit();
  void MoveColumn(int delta);
  void ModifyBtnClick();
  void FontBtnClick();
  void PrintBtnClick();
  // Copies the dialog's choices into the shared settings (also on close).
  void StoreSettings();

 protected:
  void FormClose(TCloseAction& action) override;

 private:
  void printTitle(TReportWriter& w);
  void setTabs(TReportWriter& w);
  void printHeader(TReportWriter& w);
  void printBody(TReportWriter& w);
  void printFooter(TReportWriter& w);
  void loadFont(TReportWriter& w, int section);
  double centre() const;
  int orientation() const;

  TDataSet& result_;
  TQueryToolGlobals& g_;
  QStringList sizes_, titles_;  // by list row, moved with the rows
};
