// "Imaging": the image browser over the containers of every contact, with
// its floating filter window "Imaging Filter Criteria", the page viewer of
// the selected container, open in the image editor, delete, and the
// containers report with a thumbnail of each container.
#pragma once

#include <QStringList>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class TDBGrid;
class TFormStorage;
class TImagePageView;
class TReportSystem;
class TReportWriter;

inline constexpr int kImageViewHelpContext = 4117;
inline constexpr const char* kDeleteSelectedQuestion = "Delete Selected!\r\rAre You Sure?";
inline constexpr const char* kReportLimited =
    "This Report Limited to 200 Containers\r\rPlease use a filter to reduce the size of the report";
inline constexpr int kReportRowLimit = 200;

class TfmImageFilter : public TForm {
  Q_OBJECT
 public:
  explicit TfmImageFilter(QWidget* owner = nullptr);

  QLineEdit* EditName = nullptr;
  QLineEdit* EditDescription = nullptr;
  QLineEdit* EditKeyWords = nullptr;
  QComboBox* cboFTypes = nullptr;
  QPushButton* ApplyFilterBtn = nullptr;
  QPushButton* CancelFilterBtn = nullptr;

  // The owner kind chosen (FileType), -1 for "<No Filter>".
  int ChosenFileType() const;
  bool HasCriteria() const;
};

class TfmImageView : public TForm {
  Q_OBJECT
 public:
  explicit TfmImageView(QWidget* owner = nullptr);
  ~TfmImageView() override;

  TQuery Query1;        // the containers joined with their contacts
  TDataSource DSquery1;
  TTable tblImaging;    // CIMAGE standing on the container of the list row
  TDataSource DSimaging;
  TfmImageFilter* fmImageFilter = nullptr;

  QPushButton* ShowFiltersBtn = nullptr;
  QPushButton* OpenBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QToolButton* NameBtn = nullptr;
  QLineEdit* NameSearchEdit = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QLabel* SearchNameLabel = nullptr;
  QLabel* KeyWordsLabel = nullptr;
  QLabel* ImageDateLabel = nullptr;
  QLabel* IDLabel = nullptr;
  TImagePageView* Viewer = nullptr;
  QAction* PanZoomTool = nullptr;    // checked: the mouse pans, the wheel zooms
  QAction* MagnifierTool = nullptr;  // checked: the mouse button shows the loupe
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusFields[4] = {};

  // Rebuilds and opens the list from the filter window and the sort state.
  void BuildList();
  // A click on a grid column's title (by field name).
  void TitleClick(const QString& field);
  void NameBtnClick();
  void ShowFiltersClick();
  void OpenClick();
  void DeleteClick();
  void PrintClick();
  void NameSearch(const QString& text);
  // Lays the containers report out on a report run (title, margins, events).
  void PrepareReport(TReportSystem& report);
  QString OrderLine() const { return orderLine_; }
  bool SortByName() const;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void buildWindow();
  void rowChanged();
  void adjustColumns();
  void updateStatus();
  void printHeader(TReportWriter& w);
  void printBody(TReportWriter& w);

  QString orderLine_;
  bool typeAsc_ = true, descAsc_ = true;
  TFormStorage* storage_ = nullptr;
  QString pagesError_;
};

extern TfmImageView* fmImageView;
