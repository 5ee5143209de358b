// The outputs of the open mailing list: a printed list report in one of
// three styles, a library letter merged for every selected row, labels,
// envelopes and the merge for fax. The list window creates the window, fills
// its field list, sets Tag to the output and shows it modally:
//
//   TfmLeadReports dlg(this);
//   dlg.ListName = "Spring Leads";
//   dlg.SetFieldNames(columns);
//   dlg.Tag = lroLabels;
//   dlg.ShowModal();
//
// Process selects the rows (range, sort order), Print produces the output
// from the selected rows.
#pragma once

#include <QHash>
#include <QPrinter>
#include <QStringList>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDBGrid;
class TIniFile;
class TReportWriter;

// The outputs by Tag.
enum TLeadReportOutput { lroReports = 0, lroMailMerge = 1, lroLabels = 2, lroEnvelopes = 3, lroFaxMerge = 4 };

// The range columns by the range choice.
enum TLeadRange { lrNone = 0, lrRecordID, lrLastName, lrCity, lrState, lrZipCode, lrTag, lrAge };

// Report styles.
enum TLeadReportStyle { lrsSingleLine = 0, lrsSimpleList = 1, lrsDoubleLine = 2 };

inline constexpr int kLeadReportsHelpContext = 1510;
inline constexpr const char* kInvalidRangeValues = "Invalid Range Values.\r\rNo Range/Filter Applied";
inline constexpr const char* kNoFieldSelected = "No Field Selected";
inline constexpr const char* kErrorRetrievingDocument = "Error retrieving document";

// The label and envelope lines of a list row: name (with title), company,
// address lines and the city line.
QStringList ListAddressLines(const TDataSet& row);

class TfmLeadReports : public TForm {
  Q_OBJECT
 public:
  explicit TfmLeadReports(QWidget* owner = nullptr);
  ~TfmLeadReports() override;

  // The open list (a table of dbMM) and its database.
  QString ListName;
  QString ListDatabase = QStringLiteral("dbMM");
  // The user settings file (labels and envelopes); fmMain's when unset.
  TIniFile* Ini = nullptr;

  // The list's column names, in column order.
  void SetFieldNames(const QStringList& names);

  // The selection and its source.
  TQuery qResultSet;
  TDataSource DSresult;
  // QWRITE: the library of merge documents.
  TTable DBqwrite;
  // Report runs: the list report and the labels.
  TReportSystem ReportSystem1;
  TReportSystem ReportSystem2;
  // The printer of the merges and the envelopes.
  QPrinter Printer1;

  // Commands.
  void ProcessBtnClick();
  void PrintBtnClick();
  void SetupBtnClick();
  void AddSortBtnClick();
  void RemoveSortBtnClick();
  void DocumentsBtnClick();
  void RangeChanged(int range);
  void StyleChanged(int style);
  void StartRecordExit();
  // Makes a library document current; false (message shown) when it is gone.
  bool SelectDocument(const QString& name);

  int Range() const { return range_; }
  int Style() const { return style_; }
  // Result rows after the filter.
  int ResultCount() const { return int(positions_.size()); }

  // Controls by their component names.
  QTabWidget* PageControl1 = nullptr;
  QLineEdit* StartRecord = nullptr;
  QGroupBox* RangeGroup = nullptr;
  QList<QRadioButton*> RangeButtons;  // by TLeadRange
  QGroupBox* RangeValues = nullptr;
  QLabel* FromLabel = nullptr;
  QLabel* ThruLabel = nullptr;
  QLineEdit* FromEdit = nullptr;
  QLineEdit* ThruEdit = nullptr;
  QCheckBox* CumulativeTags = nullptr;
  QListWidget* FieldList = nullptr;
  QListWidget* SortList = nullptr;
  QPushButton* AddSortBtn = nullptr;
  QPushButton* RemoveSortBtn = nullptr;
  QGroupBox* LibraryGroup = nullptr;
  QListWidget* LibraryList = nullptr;
  QPushButton* DocumentsBtn = nullptr;
  QGroupBox* StyleGroup = nullptr;
  QList<QRadioButton*> StyleButtons;  // by TLeadReportStyle
  TDBGrid* ResultGrid = nullptr;
  QPushButton* ProcessBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* SetupBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  TIniFile* ini() const;
  void fillLibrary(const QStringList& names);
  bool passes(TDataSet& row) const;
  // Positions the result on the start record; false (message shown) when the
  // start record is not a number.
  bool startRow(int& start);
  void setOutputsEnabled(bool on);
  void printReport();
  void printMerge(bool fax);
  void printLabels();
  void printEnvelopes();
  void reportHeader(TReportWriter& w);
  void reportHeadings(TReportWriter& w);
  void reportRow(TReportWriter& w);

  int range_ = lrNone;
  int style_ = lrsSingleLine;
  bool filtered_ = false;
  QString include_, exclude_;
  int ageFrom_ = 0, ageThru_ = 0;
  QString document_;  // the current library document's name
  QString rangeCaption_, rangeFrom_, rangeThru_;
  QHash<qint64, int> positions_;  // row's ClientID -> its place in the result
};

extern TfmLeadReports* fmLeadReports;
