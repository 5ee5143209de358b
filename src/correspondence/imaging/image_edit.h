// "View/Edit Image": the modal editor of the pages of one image container
// (a CIMAGE row). The opener binds DScimage to its own CIMAGE table standing
// on the container, sets the five key fields and ImageDescriptionLabel's
// text, shows it modally and frees it:
//
//   auto* f = CreateForm<TfmImageEdit>(nullptr);
//   f->DScimage.setDataSet(&DBcimage);
//   f->ClientID = ...; f->ImageDescriptionLabel->setText(caption);
//   f->ShowModal();
//   f->Free();
//
// On show the row goes into edit state; every change of the pages (scan,
// open, delete, update, pack) writes the whole container into ImageStore as
// one multi-page TIFF; closing posts the row when it is still in edit state.
// A stored image that cannot be read is reported and left as it is until
// the user changes the pages.
#pragma once

#include <QImage>
#include <QList>
#include <functional>
#include <memory>

#include "platform/db/data_source.h"
#include "platform/ui/form.h"
#include "platform/win/scanner.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTemporaryDir;
class QToolBar;
class QToolButton;
class TFormStorage;
class TImagePageView;

inline constexpr int kImageEditHelpContext = 4115;

enum TScanPlacement { spAppend, spInsert, spReplace };

// The print dialog's answer: pages from..to (1-based) or the current page.
struct TImagePrintChoice {
  bool selection = false;
  int from = 1, to = 1;
};

class TfmImageEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmImageEdit(QWidget* owner = nullptr);
  ~TfmImageEdit() override;

  // Key values of the container row (ClientID and DependentID find the
  // e-mail address when the container is mailed).
  qint32 ClientID = 0;
  qint16 DependentID = 0;
  qint16 SequenceNo = 0;
  qint16 FileType = 0;
  qint16 ImageType = 0;
  TDataSource DScimage;
  QLabel* ImageDescriptionLabel = nullptr;

  TImagePageView* Viewer = nullptr;
  QComboBox* ScaleList = nullptr;
  QToolButton* ScanBtn = nullptr;
  QMenu* ScanMenu = nullptr;
  QLineEdit* PagesPerScanEdit = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* SendBtn = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusFields[4] = {};
  QProgressBar* Progress = nullptr;
  QToolBar* ToolBar = nullptr;
  QAction* PanZoomTool = nullptr;    // checked: the mouse pans, the wheel zooms
  QAction* MagnifierTool = nullptr;  // checked: the mouse button shows the loupe
  QMenu* EffectsMenu = nullptr;      // the effects of the tool bar's "Effects"

  // --- what the buttons do
  void Scan(TScanPlacement placement);
  // Open: the file's first page goes in front of the current page, or the
  // file becomes the container when it has no pages. False (and a message)
  // when the file cannot be read; the container stays as it was.
  bool OpenImageFile(const QString& path);
  bool SaveImageFile(const QString& path);
  void PrintPages(QPrinter& printer, const TImagePrintChoice& choice);
  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  void DeletePage();
  void UpdatePage();
  void PackPages();
  void SelectScanner();
  void SendClick();
  void setScaleFromList(int index);

  const QList<QImage>& Pages() const;
  int CurrentPage() const;  // 0-based, -1 without pages
  QString ScannerName;      // empty: the first scanner found
  QString PrivateFolder() const { return privateDir_; }
  QString ScanFileName() const;
  QString WorkFileName() const;

  // Replaceable choosers (tests answer them; the defaults show dialogs).
  static std::function<QString(QWidget* owner, const QString& folder)> PickOpenFile;
  static std::function<QString(QWidget* owner, const QString& folder)> PickSaveFile;
  static std::function<bool(QWidget* owner, int pageCount, int current, TImagePrintChoice& choice,
                            QPrinter& printer)>
      PickPrintRange;
  static std::function<QString(QWidget* owner, const QList<TScannerInfo>& list, const QString& current)>
      PickScanner;
  // Mails the container file to the address (first line of the To box);
  // set by the e-mail window. Without it Send is disabled.
  static std::function<void(QWidget* owner, const QString& toAddress, const QString& attachment)> MailContainer;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  void FormDestroy() override;

 private:
  void buildWindow();
  void loadContainer();
  // Shows the pages (current page index) and writes them into ImageStore.
  bool storePages(const QList<QImage>& pages, int current);
  // The pages per scan box's count; a text that is no whole number from 1
  // to kMostPagesPerScan is reset to "1" (when the box is left, and before
  // a scan).
  static constexpr int kMostPagesPerScan = 999;
  int pagesPerScan();
  bool scanPages(int count, QList<QImage>& out);
  void updateStatus();
  void syncScaleList();
  void deleteScanFiles();

  QString privateDir_, documentDir_, imagingDir_;
  // Where scans go when the user has no private folder: a folder of this
  // window's own, never a fixed name in the shared temporary folder.
  std::unique_ptr<QTemporaryDir> scratchDir_;
  QString sourceFile_;  // the file the shown image came from, if any
  TFormStorage* storage_ = nullptr;
};

extern TfmImageEdit* fmImageEdit;

// The scale list's text of a percentage ("100  %").
QString ScaleListText(int percent);
