// "SQL Query Tool": SQL typed against a folder of tables, the result in a
// grid, printed as a column report, exported as CSV, and kept with its print
// settings in query files (".tqf").
#pragma once

#include <QStringList>
#include <functional>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/report/display_list.h"
#include "platform/ui/form.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class TDBGrid;
class TFormStorage;
class TfmMain;

inline constexpr int kQueryToolHelpContext = 11340;
inline constexpr const char* kNoQueryActive = "No Query Active\r\rClick \"Activate\"";
inline constexpr const char* kActivateThisQuery = "Activate This Query?";
inline constexpr const char* kQueryExportConfirm = "About to export selected table(s)\r\rContinue?";

// The report settings the tool, its query files and its print dialog share.
struct TQueryToolGlobals {
  QStringList ColumnFields, ColumnTitles, ColumnSizes, ColumnChecks;
  QStringList ReportTitleLines;
  TReportFont ReportFonts[3];  // Report Title, Report Header, Report Body
  int ReportOrientation = 0;   // 0 portrait, 1 landscape
  int ReportLinesLeft = 0;
  double ReportLeftMargin = 1.0;
  TQueryToolGlobals();
};

// A query file: folder, print settings, SQL lines, columns, fonts, titles.
// Save throws EDatabaseError when the file cannot be written. Load reads as
// far as it can; false when the file was not read in full.
void SaveQueryFile(const QString& fileName, const QString& folder, const QStringList& sql, const TQueryToolGlobals& g);
bool LoadQueryFile(const QString& fileName, QString& folder, QStringList& sql, TQueryToolGlobals& g);

// The result as CSV: every field but blobs, names and values quoted (quotes
// doubled), nulls empty, line breaks in text as %c and %n, fixed formats
// (full stop, dd/mm/yyyy), each line ended by a comma and CR LF.
void WriteQueryResultCsv(TDataSet& result, const QString& fileName);

// Whether a statement is run without a result (its first word up to the
// first blank of its first line is UPDATE, DELETE, INSERT, CREATE, ALTER or
// DROP).
bool IsActionStatement(const QStringList& sql);

class TfrmQTool : public TForm {
  Q_OBJECT
 public:
  explicit TfrmQTool(QWidget* owner = nullptr, const QString& tablePassword = QString());
  ~TfrmQTool() override;

  TQuery query;
  TDataSource DataSource1;
  TQueryToolGlobals Globals;

  QLineEdit* dirEdit = nullptr;
  QToolButton* dirBtn = nullptr;
  QPushButton *ActivateBtn = nullptr, *PrintBtn = nullptr, *CloseBtn = nullptr, *LoadBtn = nullptr,
              *SaveBtn = nullptr, *ExportBtn = nullptr;
  QPlainTextEdit* queryLines = nullptr;
  TDBGrid* Grid = nullptr;
  QSplitter* Splitter1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // File questions (tests replace them): open, save (initial folder, default
  // extension, filter) -> file or empty; the folder chooser.
  std::function<QString(const QString& folder)> OpenDialog1;
  std::function<QString(const QString& folder, const QString& extension, const QString& filter)> SaveDialog1;
  std::function<QString(const QString& start)> ChooseFolder;

  void ExecuteQuery(bool reset);
  bool SaveTQF(const QString& fileName);
  bool OpenTQF(const QString& fileName);
  void ActivateBtnClick();
  void LoadBtnClick();
  void SaveBtnClick();
  void ExportBtnClick();
  void PrintBtnClick();
  void GetColumnNames();

 protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;

 private:
  QString password_;
  bool passwordAdded_ = false;
  QString csvExtension_;  // set by the first export
};

extern TfrmQTool* frmQTool;

// Utilities > Query Tool.
void RegisterQueryToolCommand(TfmMain& main);
