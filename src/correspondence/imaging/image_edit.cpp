/*
 * A window for viewing and editing the multi-page TIFF held in the ImageStore field of DScimage's
 * current row, with scanning, opening, saving, printing and mailing of its pages. The pages live
 * in the Viewer. Every change builds a new page list and hands it to storePages, which writes it
 * as a TIFF blob into the row and only then gives it to the viewer, so row and display stay in
 * step. FormCreate must run before the window is used, since it sets the private, document and
 * imaging folders and the stored settings. FormShow loads the row and FormClose posts it. Dialogs
 * go through static function objects that can be replaced.
 */
#include "correspondence/imaging/image_edit.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "core/startup/app_state.h"
#include "correspondence/imaging/page_view.h"
#include "correspondence/imaging/tiff_pages.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"

// Set when the form is shown, and cleared by the destructor or FormDestroy, each only when it
// still points at this form.
TfmImageEdit* fmImageEdit = nullptr;

namespace {

// The percent scale used before stored settings are read, and when none is stored.
constexpr int kInitialScale = 75;

// Returns the folder stored under the key in the Directories section of the user's ini file,
// passed through SettingsFolder. It is empty when there is no main window or ini file.
QString directoryOf(const char* key) {
  if (!fmMain || !fmMain->UserIni()) return QString();
  return SettingsFolder(fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QLatin1String(key), QString()));
}

}  // namespace

// 75 gives "75  %" (two blanks); the scale list shows these texts.
QString ScaleListText(int percent) { return QStringLiteral("%1  %").arg(percent); }

// Returns the chosen path, or an empty string on cancel.
std::function<QString(QWidget*, const QString&)> TfmImageEdit::PickOpenFile = [](QWidget* owner,
                                                                                 const QString& folder) {
  return QFileDialog::getOpenFileName(owner, QStringLiteral("Open"), folder,
                                      QStringLiteral("Tagged Image Files (*.tif);;Images (*.tif *.tiff *.jpg *.jpeg "
                                                     "*.png *.bmp *.gif);;All Files (*)"));
};

// A name without a suffix gets ".TIF": "letter" becomes "letter.TIF", while "letter.tif" is kept.
std::function<QString(QWidget*, const QString&)> TfmImageEdit::PickSaveFile = [](QWidget* owner,
                                                                                 const QString& folder) {
  QString f = QFileDialog::getSaveFileName(owner, QStringLiteral("Save As"), folder,
                                           QStringLiteral("Tagged Image    (TIF) (*.TIF)"));
  if (!f.isEmpty() && QFileInfo(f).suffix().isEmpty()) f += QStringLiteral(".TIF");
  return f;
};

// Fills choice with a 1-based page range, which is the whole container unless a range was picked.
// Selection stands for the page shown and is resolved by PrintPages. Returns false on cancel
// without changing choice.
std::function<bool(QWidget*, int, int, TImagePrintChoice&, QPrinter&)> TfmImageEdit::PickPrintRange =
    [](QWidget* owner, int pageCount, int current, TImagePrintChoice& choice, QPrinter& printer) {
      (void)current;
      QPrintDialog d(&printer, owner);
      d.setMinMax(1, pageCount);
      printer.setFromTo(1, pageCount);
      d.setOption(QAbstractPrintDialog::PrintSelection, true);
      d.setOption(QAbstractPrintDialog::PrintToFile, false);
      d.setOption(QAbstractPrintDialog::PrintPageRange, true);
      if (d.exec() != QDialog::Accepted) return false;
      choice.selection = d.printRange() == QAbstractPrintDialog::Selection;
      if (d.printRange() == QAbstractPrintDialog::PageRange) {
        choice.from = d.fromPage();
        choice.to = d.toPage();
      } else {
        choice.from = 1;
        choice.to = pageCount;
      }
      return true;
    };

// The current scanner is preselected, and the chosen caption is mapped back to its device name by
// its position in the list. An empty result means cancel.
std::function<QString(QWidget*, const QList<TScannerInfo>&, const QString&)> TfmImageEdit::PickScanner =
    [](QWidget* owner, const QList<TScannerInfo>& list, const QString& current) {
      QStringList items;
      int at = 0;
      for (int i = 0; i < list.size(); ++i) {
        items << list[i].Caption();
        if (list[i].Name == current) at = i;
      }
      bool ok = false;
      const QString picked = QInputDialog::getItem(owner, QStringLiteral("Select Scanner"),
                                                   QStringLiteral("Scanner"), items, at, false, &ok);
      if (!ok) return QString();
      const int i = int(items.indexOf(picked));
      return i < 0 ? QString() : list[i].Name;
    };

// Empty unless set; while it is empty, Send is disabled and SendClick returns at once.
std::function<void(QWidget*, const QString&, const QString&)> TfmImageEdit::MailContainer;

// Only the widgets are built here; the folders and stored settings wait for FormCreate.
TfmImageEdit::TfmImageEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmImageEdit"));
  SetCaption(QStringLiteral("View/Edit Image"));
  HelpContext = kImageEditHelpContext;
  buildWindow();
}

TfmImageEdit::~TfmImageEdit() {
  if (fmImageEdit == this) fmImageEdit = nullptr;
}

// The toolbar lambdas use Viewer, which is created further down. This works because they run only
// when triggered, after buildWindow has finished.
void TfmImageEdit::buildWindow() {
  auto* v = new QVBoxLayout(this);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  v->addWidget(ToolBar);
  auto tool = [&](const char* name, const char* caption, auto slot) {
    QAction* a = ToolBar->addAction(QString::fromLatin1(caption));
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  tool("OpenTool", "Open", [this] {
    const QString f = PickOpenFile(this, documentDir_);
    if (!f.isEmpty()) OpenImageFile(f);
  });
  tool("SaveTool", "Save", [this] {
    if (Pages().isEmpty()) {
      MessageDlg(QStringLiteral("The container has no pages to save."), mtInformation, mbOK);
      return;
    }
    const QString f = PickSaveFile(this, imagingDir_);
    if (!f.isEmpty()) SaveImageFile(f);
  });
  tool("PrintTool", "Print", [this] {
    if (Pages().isEmpty()) return;
    QPrinter printer;
    TImagePrintChoice choice;
    choice.to = int(Pages().size());
    if (PickPrintRange(this, int(Pages().size()), CurrentPage(), choice, printer)) PrintPages(printer, choice);
  });
  ToolBar->addSeparator();
  // The mouse tools go here, once the viewer is made.
  QAction* zoomIn = tool("ZoomInTool", "Zoom In", [this] { Viewer->ZoomIn(); });
  tool("ZoomOutTool", "Zoom Out", [this] { Viewer->ZoomOut(); });
  tool("ResetZoomTool", "Reset Zoom", [this] { Viewer->ResetZoom(); });
  tool("BestFitTool", "Best Fit", [this] { Viewer->BestFit(); });
  ToolBar->addSeparator();
  tool("SelectScannerTool", "Select Scanner", [this] { SelectScanner(); });
  tool("InvertTool", "Invert", [this] { Viewer->Invert(); });
  tool("Rotate90Tool", "Rotate 90", [this] { Viewer->Rotate(90); });
  tool("Rotate180Tool", "Rotate 180", [this] { Viewer->Rotate(180); });
  tool("DeskewTool", "Deskew", [this] {
    TBusyCursor busy;
    Viewer->Deskew();
  });
  tool("RemoveBorderTool", "Remove Border", [this] { Viewer->RemoveBorder(); });
  EffectsMenu = new QMenu(this);
  EffectsMenu->setObjectName(QStringLiteral("EffectsMenu"));
  // The index of a name is the TImageEffect value it applies.
  for (int i = 0; i < ImageEffectNames().size(); ++i)
    connect(EffectsMenu->addAction(ImageEffectNames()[i]), &QAction::triggered, this, [this, i] {
      TBusyCursor busy;
      Viewer->ApplyEffect(TImageEffect(i));
    });
  QAction* effects = ToolBar->addAction(QStringLiteral("Effects"));
  effects->setObjectName(QStringLiteral("EffectsTool"));
  effects->setMenu(EffectsMenu);
  if (auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(effects))) {
    b->setPopupMode(QToolButton::InstantPopup);
    // The effects have no other way in: Tab reaches the button, whose menu
    // opens from the keyboard.
    b->setFocusPolicy(Qt::TabFocus);
  }

  ImageDescriptionLabel = Named(new QLabel(this), "ImageDescriptionLabel", QStringLiteral("Image Description"));
  v->addWidget(ImageDescriptionLabel);
  Viewer = new TImagePageView(this);
  Viewer->setObjectName(QStringLiteral("DBDocImg"));
  Viewer->setAccessibleName(QStringLiteral("Image"));
  v->addWidget(Viewer, 1);
  // Needs the Viewer, so this call comes after the Viewer is created.
  const TMouseTools mouse = AddMouseTools(ToolBar, Viewer, zoomIn);
  PanZoomTool = mouse.PanZoom;
  MagnifierTool = mouse.Magnifier;
  NameToolButtons(ToolBar);
  // Any change in the viewer refreshes the status fields and the scale list.
  connect(Viewer, &TImagePageView::changed, this, [this] {
    updateStatus();
    syncScaleList();
  });

  auto* bottom = new QHBoxLayout;
  v->addLayout(bottom);
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  SendBtn = Named(new QPushButton(QStringLiteral("Se&nd"), this), "SendBtn");
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(SendBtn, &QPushButton::clicked, this, [this] { SendClick(); });
  bottom->addWidget(CloseBtn);
  bottom->addWidget(SendBtn);
  ScaleList = Named(new QComboBox(this), "ScaleList", QStringLiteral("Display Scale"));
  // Builds 20 entries, from 10 to 200 percent in steps of 10. Each item's data is its percent,
  // which setScaleFromList and syncScaleList use.
  for (int p = 10; p <= 200; p += 10) ScaleList->addItem(ScaleListText(p), p);
  connect(ScaleList, &QComboBox::activated, this, [this](int i) { setScaleFromList(i); });
  bottom->addWidget(ScaleList);
  ScanBtn = Named(new QToolButton(this), "ScanBtn", QStringLiteral("Scan"));
  ScanBtn->setText(QStringLiteral("&Scan"));
  ScanMenu = new QMenu(ScanBtn);
  ScanMenu->setObjectName(QStringLiteral("ScanMenu"));
  auto scanItem = [&](const char* name, const char* caption, TScanPlacement p) {
    QAction* a = ScanMenu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, p] { Scan(p); });
  };
  scanItem("Append1", "&Append", spAppend);
  scanItem("Insert1", "&Insert", spInsert);
  scanItem("Replace1", "&Replace", spReplace);
  ScanBtn->setMenu(ScanMenu);
  // The button part appends, and the arrow opens Append, Insert and Replace.
  ScanBtn->setPopupMode(QToolButton::MenuButtonPopup);
  connect(ScanBtn, &QToolButton::clicked, this, [this] { Scan(spAppend); });
  bottom->addWidget(ScanBtn);
  auto pageButton = [&](const char* name, const char* caption, const char* hint, auto slot) {
    auto* b = Named(new QPushButton(QString::fromLatin1(caption), this), name, QString::fromLatin1(hint));
    b->setToolTip(QString::fromLatin1(hint));
    b->setMaximumWidth(48);
    connect(b, &QPushButton::clicked, this, slot);
    bottom->addWidget(b);
    return b;
  };
  pageButton("FirstPageBtn", "|<", "First Page", [this] { FirstPage(); });
  pageButton("PriorPageBtn", "<", "Previous Page", [this] { PriorPage(); });
  pageButton("NextPageBtn", ">", "Next Page", [this] { NextPage(); });
  pageButton("LastPageBtn", ">|", "Last Page", [this] { LastPage(); });
  pageButton("DeletePageBtn", "X", "Delete Page", [this] { DeletePage(); });
  pageButton("UpdatePageBtn", "V", "Update Page", [this] { UpdatePage(); });
  pageButton("PackBtn", "Pack", "Pack", [this] { PackPages(); });
  bottom->addWidget(new QLabel(QStringLiteral("Pages per scan"), this));
  PagesPerScanEdit = Named(new QLineEdit(QStringLiteral("1"), this), "PagesPerScanEdit", QStringLiteral("Pages per scan"));
  PagesPerScanEdit->setMaximumWidth(40);
  // Leaving the box normalises its text through pagesPerScan, so an invalid entry shows 1 at once.
  connect(PagesPerScanEdit, &QLineEdit::editingFinished, this, [this] { pagesPerScan(); });
  bottom->addWidget(PagesPerScanEdit);
  bottom->addStretch(1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  // Four text fields; the first, for the file name or description, takes twice the room of each
  // other field.
  for (int i = 0; i < 4; ++i) {
    StatusFields[i] = new QLabel(StatusBar);
    StatusFields[i]->setObjectName(QStringLiteral("StatusField%1").arg(i + 1));
    StatusBar->addWidget(StatusFields[i], i == 0 ? 2 : 1);
  }
  Progress = new QProgressBar(StatusBar);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setRange(0, 100);
  Progress->setValue(0);
  Progress->setMaximumHeight(14);
  Progress->hide();
  // The progress bar sits left of the fields and is shown only while scanning.
  StatusBar->insertWidget(0, Progress, 1);
  v->addWidget(StatusBar);
  resize(760, 620);
}

void TfmImageEdit::FormCreate() {
  privateDir_ = directoryOf("Private");
  // Without a usable private folder, the scan and work files go to a temporary folder that is
  // removed with the form, or to the system temp folder if that folder cannot be made.
  if (privateDir_.isEmpty() || !QDir(privateDir_).exists()) {
    scratchDir_ = std::make_unique<QTemporaryDir>();
    privateDir_ = scratchDir_->isValid() ? scratchDir_->path() : QDir::tempPath();
  }
  documentDir_ = directoryOf("Document");
  imagingDir_ = directoryOf("Imaging");
  // The display scale (the scale list and the zoom tools change it), the
  // pages per scan and the scanner chosen.
  storage_ = new TFormStorage(this, QStringLiteral("ImageEditWindow"));
  // Each Keep pairs a control with a writer and a reader of one value in the ImageEditWindow
  // section.
  storage_->Keep(
      TKept::Choice, QStringLiteral("DisplayScale"), ScaleList,
      [this](TFormStorage& s) { s.WriteInteger(QStringLiteral("DisplayScale"), Viewer->Scale()); },
      [this](TFormStorage& s) { Viewer->setScale(s.ReadInteger(QStringLiteral("DisplayScale"), kInitialScale)); });
  storage_->Keep(
      TKept::Text, QStringLiteral("PagesPerScan"), PagesPerScanEdit,
      [this](TFormStorage& s) { s.WriteInteger(QStringLiteral("PagesPerScan"), pagesPerScan()); },
      [this](TFormStorage& s) {
        PagesPerScanEdit->setText(QString::number(s.ReadInteger(QStringLiteral("PagesPerScan"), 1)));
        pagesPerScan();  // a stored count out of range reads as 1
      });
  storage_->Keep(
      TKept::Choice, QStringLiteral("Scanner"), findChild<QAction*>(QStringLiteral("SelectScannerTool")),
      [this](TFormStorage& s) { s.WriteString(QStringLiteral("Scanner"), ScannerName); },
      [this](TFormStorage& s) { ScannerName = s.ReadString(QStringLiteral("Scanner")); });
  // The initial scale is set before the storage is activated.
  Viewer->setScale(kInitialScale);
  storage_->SetActive(true);
}

// SCAN0.TIF and TIFTMP0.TIF are fixed names in the private folder, reused by every scan and edit.
QString TfmImageEdit::ScanFileName() const { return QDir(privateDir_).filePath(QStringLiteral("SCAN0.TIF")); }
QString TfmImageEdit::WorkFileName() const { return QDir(privateDir_).filePath(QStringLiteral("TIFTMP0.TIF")); }

// Removes SCAN0.TIF, then SCAN1.tif, SCAN2.tif and so on, stopping at the first missing number.
void TfmImageEdit::deleteScanFiles() {
  QFile::remove(ScanFileName());
  for (int i = 1; QFile::exists(QDir(privateDir_).filePath(QStringLiteral("SCAN%1.tif").arg(i))); ++i)
    QFile::remove(QDir(privateDir_).filePath(QStringLiteral("SCAN%1.tif").arg(i)));
}

void TfmImageEdit::FormShow() {
  TBusyCursor busy;
  fmImageEdit = this;
  Progress->setValue(0);
  deleteScanFiles();
  // A browsed, non-empty row is put into edit so that page changes can be written into it;
  // DataGuard reports a failure.
  if (TDataSet* ds = DScimage.DataSet(); ds && ds->Active() && ds->State() == dsBrowse && !ds->IsEmpty())
    DataGuard([ds] { ds->Edit(); });
  SendBtn->setEnabled(bool(MailContainer));
  // The normal cursor comes back before loading, so an error dialog from loadContainer appears
  // without the busy cursor.
  busy.Restore();
  loadContainer();
  syncScaleList();
}

// Without a row, or when the blob cannot be read, the viewer gets an empty list. sourceFile_ is
// cleared so that the status shows the row's description.
void TfmImageEdit::loadContainer() {
  TDataSet* ds = DScimage.DataSet();
  QList<QImage> pages;
  if (ds && ds->Active() && !ds->IsEmpty()) {
    QString error;
    if (!ReadTiffPages(ds->FieldByName(QStringLiteral("ImageStore"))->AsBlob(), pages, &error))
      MessageDlg(QStringLiteral("The pages of this container cannot be shown.\r\r%1").arg(error), mtError, mbOK);
  }
  sourceFile_.clear();
  Viewer->setPages(pages, 0);
}

void TfmImageEdit::FormClose(TCloseAction& action) {
  (void)action;
  // The pages were written into the row as they changed; the post stores
  // them. A failed post shows the engine's message.
  if (TDataSet* ds = DScimage.DataSet(); ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert))
    DataGuard([ds] { ds->Post(); });
  deleteScanFiles();
}

void TfmImageEdit::FormDestroy() {
  if (fmImageEdit == this) fmImageEdit = nullptr;
}

const QList<QImage>& TfmImageEdit::Pages() const { return Viewer->Pages(); }
int TfmImageEdit::CurrentPage() const { return Viewer->CurrentPage(); }

// Needs an active dataset on a non-empty row and returns false otherwise. An empty page list
// clears the field instead of writing a blob. The viewer gets the new pages only after the field
// has taken them, so on failure both still show the old pages.
bool TfmImageEdit::storePages(const QList<QImage>& pages, int current) {
  TDataSet* ds = DScimage.DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return false;
  QString error;
  const QByteArray blob = WriteTiffPages(pages, &error);
  // An empty blob for a non-empty list means WriteTiffPages failed.
  if (blob.isEmpty() && !pages.isEmpty()) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  const bool ok = DataGuard([&] {
    if (ds->State() == dsBrowse) ds->Edit();
    TField* f = ds->FieldByName(QStringLiteral("ImageStore"));
    if (blob.isEmpty()) f->Clear();
    else f->setAsBlob(blob);
  });
  if (!ok) return false;
  Viewer->setPages(pages, current);
  return true;
}

// Reads the box as a whole number from 1 to kMostPagesPerScan. "0", "abc" or a number above the
// limit is written back as 1.
int TfmImageEdit::pagesPerScan() {
  const TRangedNumber n = ParseWholeNumberIn(PagesPerScanEdit->text(), 1, kMostPagesPerScan);
  if (n.kind == TRangedNumber::InRange) return n.value;
  // Anything else is no count of pages: the box falls back to one page.
  PagesPerScanEdit->setText(QStringLiteral("1"));
  return 1;
}

bool TfmImageEdit::scanPages(int count, QList<QImage>& out) {
  TBusyCursor busy;
  Progress->setValue(0);
  Progress->show();
  TScanSettings s;  // black and white, 200 dpi, 8.49 x 11 inches
  // The window takes no clicks while the scanner works (the progress bar
  // still repaints).
  struct Freeze {
    QWidget* w;
    ~Freeze() { w->setEnabled(true); }
  } freeze{this};
  setEnabled(false);
  try {
    // The callback shows the percent and lets events run so the bar repaints; returning true keeps
    // the scan going.
    out = scanner().Scan(ScannerName, s, count, [this](int, int pct) {
      Progress->setValue(pct);
      ProcessMessages();
      return true;
    });
  } catch (const EScanError& e) {
    Progress->hide();
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
  Progress->hide();
  // The scanned pages go through the scan file, as the pages a user would
  // find there after a failure.
  QString error;
  // out is replaced by what is loaded back from the scan file, so the pages stored are exactly the
  // ones that file holds.
  if (!SaveTiffFile(ScanFileName(), out, &error) || !LoadImageFile(ScanFileName(), out, &error)) {
    busy.Restore();
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  // A scan that produced no page counts as a failure, so callers leave the container alone.
  return !out.isEmpty();
}

// Takes pages from the scanner, places them relative to the page shown, and stores the result.
// With an empty container, every placement appends.
void TfmImageEdit::Scan(TScanPlacement placement) {
  const int count = pagesPerScan();
  QList<QImage> pages = Pages();
  const int current = std::max(0, CurrentPage());
  if (pages.isEmpty()) placement = spAppend;
  QList<QImage> scanned;
  if (placement != spAppend) {
    // The whole container goes to the work copy first.
    QFile::remove(WorkFileName());
    QString error;
    if (!SaveTiffFile(WorkFileName(), pages, &error)) {
      MessageDlg(error, mtError, mbOK);
      return;
    }
  }
  // A failed scan leaves the container as it was.
  if (!scanPages(count, scanned)) return;
  TBusyCursor busy;
  int show = current;
  switch (placement) {
    case spAppend:
      // The first new page is shown: with 4 pages, appending shows index 4.
      show = int(pages.size());
      pages += scanned;
      break;
    case spInsert:
      // With current = 2 and 3 scanned pages, the new pages take indexes 2, 3 and 4, and index 2,
      // the first of them, is shown.
      for (int i = 0; i < scanned.size(); ++i) pages.insert(current + i, scanned[i]);
      break;
    case spReplace:
      // The page shown is removed and the scanned pages take its place, so one page can become
      // several.
      pages.removeAt(current);
      for (int i = 0; i < scanned.size(); ++i) pages.insert(current + i, scanned[i]);
      break;
  }
  // The pages no longer come from a file, so the status shows the description.
  sourceFile_.clear();
  storePages(pages, show);
}

// Loads a file. An empty container takes all its pages. Otherwise the container is first copied to
// the work file and only the file's first page is inserted at the index of the page shown. Returns
// false if loading or storing fails.
bool TfmImageEdit::OpenImageFile(const QString& path) {
  QList<QImage> loaded;
  QString error;
  {
    TBusyCursor busy;
    if (!LoadImageFile(path, loaded, &error)) {
      busy.Restore();
      MessageDlg(error, mtError, mbOK);
      return false;
    }
  }
  TBusyCursor busy;
  QList<QImage> pages = Pages();
  int show = 0;
  if (!pages.isEmpty()) {
    QFile::remove(WorkFileName());
    SaveTiffFile(WorkFileName(), pages, &error);
    show = std::max(0, CurrentPage());
    pages.insert(show, loaded.first());
  } else {
    pages = loaded;
  }
  if (!storePages(pages, show)) return false;
  // Set after the store, so the status names the file that was opened.
  sourceFile_ = path;
  updateStatus();
  return true;
}

// Writes all pages to path as TIFF; the row is not touched.
bool TfmImageEdit::SaveImageFile(const QString& path) {
  QString error;
  TBusyCursor busy;
  if (!SaveTiffFile(path, Pages(), &error)) {
    busy.Restore();
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  return true;
}

void TfmImageEdit::PrintPages(QPrinter& printer, const TImagePrintChoice& choice) {
  const QList<QImage>& pages = Pages();
  if (pages.isEmpty()) return;
  const int shown = CurrentPage();
  int from = choice.from, to = choice.to;
  // Selection prints only the page shown: shown index 2 prints page 3.
  if (choice.selection) from = to = shown + 1;
  // Clamps the range to the pages that exist. A range of 0 to 9 over 5 pages prints 1 to 5, and a
  // "to" below "from" becomes "from".
  from = std::clamp(from, 1, int(pages.size()));
  to = std::clamp(to, from, int(pages.size()));
  const QString before = ImageDescriptionLabel->text();
  ImageDescriptionLabel->setText(QStringLiteral("Printing Pages, Please Wait..."));
  // The viewer is hidden and the label replaced while printing; both are restored afterwards,
  // along with the page shown.
  Viewer->hide();
  {
    TBusyCursor busy;
    QPainter p;
    if (!p.begin(&printer)) {
      busy.Restore();
      MessageDlg(QStringLiteral("The printer could not be started."), mtError, mbOK);
    } else {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      for (int i = from; i <= to; ++i) {
        if (i > from) printer.newPage();
        const QImage& img = pages[i - 1];
        const QRect page = p.viewport();
        // Each page is scaled to the printable area, keeping its aspect ratio, and drawn from the
        // top-left corner.
        const QSize fit = img.size().scaled(page.size(), Qt::KeepAspectRatio);
        // Bilevel images are turned into 8-bit grey first, so smooth scaling can blend their
        // pixels.
        const QImage src = IsBilevel(img) ? img.convertToFormat(QImage::Format_Grayscale8) : img;
        p.drawImage(QRect(page.topLeft(), fit), src);
      }
      p.end();
    }
  }
  Viewer->setCurrentPage(shown);
  ImageDescriptionLabel->setText(before);
  Viewer->show();
}

// Page steps are handed to the viewer as computed; at either end the index can be -1 or the page
// count.
void TfmImageEdit::FirstPage() { Viewer->setCurrentPage(0); }
void TfmImageEdit::PriorPage() { Viewer->setCurrentPage(CurrentPage() - 1); }
void TfmImageEdit::NextPage() { Viewer->setCurrentPage(CurrentPage() + 1); }
void TfmImageEdit::LastPage() { Viewer->setCurrentPage(int(Pages().size()) - 1); }

void TfmImageEdit::DeletePage() {
  if (Pages().isEmpty()) return;
  TBusyCursor busy;
  QList<QImage> pages = Pages();
  const int at = CurrentPage();
  pages.removeAt(at);
  // The page after the deleted one moves into its place; after deleting the last page, the one
  // before it is shown. Removing index 2 of 3 shows index 1. Removing the only page stores an
  // empty list, which clears the field.
  storePages(pages, std::min(at, int(pages.size()) - 1));
}

void TfmImageEdit::UpdatePage() {
  if (Pages().isEmpty()) return;
  TBusyCursor busy;
  QList<QImage> pages = Pages();
  const int at = CurrentPage();
  // The image the viewer displays for this page replaces the stored one.
  pages[at] = Viewer->DisplayedPage();
  storePages(pages, at);
}

void TfmImageEdit::PackPages() {
  if (Pages().isEmpty()) return;
  TBusyCursor busy;
  // Stores the unchanged pages again, so the blob is rewritten from them.
  storePages(Pages(), CurrentPage());
}

void TfmImageEdit::SelectScanner() {
  QList<TScannerInfo> list;
  {
    TBusyCursor busy;
    // Devices are listed under a busy cursor. An empty list shows kNoScannerFound, and a cancelled
    // choice keeps the current name.
    list = scanner().Devices();
  }
  if (list.isEmpty()) {
    MessageDlg(QString::fromLatin1(kNoScannerFound), mtError, mbOK);
    return;
  }
  const QString picked = PickScanner(this, list, ScannerName);
  if (!picked.isEmpty()) ScannerName = picked;
}

// Writes all pages to attachment.tif in the private folder, looks up the e-mail address for
// ClientID and DependentID, and hands both to MailContainer.
void TfmImageEdit::SendClick() {
  if (!MailContainer || Pages().isEmpty()) return;
  const QString attachment = QDir(privateDir_).filePath(QStringLiteral("attachment.tif"));
  QString error;
  if (!SaveTiffFile(attachment, Pages(), &error)) {
    MessageDlg(error, mtError, mbOK);
    return;
  }
  QString email;
  // email stays empty when no client row matches or the query fails; DataGuard reports a failure.
  DataGuard([&] {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.SQL() << QStringLiteral("select searchname,email,clientid,dependentid from lclient ")
            << QStringLiteral("where clientid = :pid and dependentid = :pdep");
    q.ParamByName(QStringLiteral("pid"))->setAsInteger(ClientID);
    q.ParamByName(QStringLiteral("pdep"))->setAsInteger(DependentID);
    q.Open();
    if (!q.IsEmpty()) email = q.FieldByName(QStringLiteral("email"))->AsString();
    q.Close();
  });
  MailContainer(this, email, attachment);
  // The attachment is deleted as soon as MailContainer returns, so MailContainer must have used
  // the file by then.
  QFile::remove(attachment);
}

void TfmImageEdit::setScaleFromList(int index) {
  // A negative index means no item was chosen.
  if (index < 0) return;
  Viewer->setScale(ScaleList->itemData(index).toInt());
}

void TfmImageEdit::syncScaleList() {
  // Rounds to the nearest ten: 74 gives 70 and 75 gives 80. A scale with no entry (below 5, or 205
  // and above) leaves the list's choice unchanged.
  const int rounded = (Viewer->Scale() + 5) / 10 * 10;
  const int i = ScaleList->findData(rounded);
  if (i >= 0) ScaleList->setCurrentIndex(i);
}

void TfmImageEdit::updateStatus() {
  QString name;
  // The first field shows the opened file's name, or else the row's ImageDesc, in lower case.
  if (!sourceFile_.isEmpty()) name = QFileInfo(sourceFile_).fileName();
  else if (TDataSet* ds = DScimage.DataSet(); ds && ds->Active() && !ds->IsEmpty())
    name = ds->FieldByName(QStringLiteral("ImageDesc"))->AsString();
  StatusFields[0]->setText(name.toLower());
  const bool any = !Pages().isEmpty();
  StatusFields[1]->setText(any ? QStringLiteral("tiff") : QString());
  StatusFields[2]->setText(Viewer->SizeText());
  // Pages are counted from 1 here: index 1 of 5 gives "Page 2 of 5".
  StatusFields[3]->setText(any ? QStringLiteral("Page %1 of %2").arg(CurrentPage() + 1).arg(Pages().size()) : QString());
}
