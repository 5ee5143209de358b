/*
 * Implements the image container browser and its filter window. The filter window's texts and type
 * choice turn into WHERE lines with bound parameters in BuildList, which rebuilds a query joining
 * the client table with CIMAGE in the order orderLine_ holds; title clicks and the Name button
 * rewrite that order. tblImaging is a detail table linked to the query's current row, so on every
 * scroll or change rowChanged refreshes the labels and loads that container's TIFF pages into the
 * viewer. fmImageView and fmImageFilter are set in FormShow; the filter window is freed in
 * FormClose. Open hands the current container to the editor; Print lays out first-page thumbnails
 * four to a row.
 */
#include "correspondence/imaging/image_view_window.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/images/image_container_tab.h"
#include "core/main/main_window.h"
#include "correspondence/imaging/imaging_commands.h"
#include "correspondence/imaging/page_view.h"
#include "correspondence/imaging/tiff_pages.h"
#include "platform/format/format.h"
#include "platform/report/print_status.h"
#include "platform/report/report_system.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"

// Set in FormShow; the destructor clears it only if it still points to this window.
TfmImageView* fmImageView = nullptr;

namespace {

// Owner kinds of the type filter, in list order after "<No Filter>"; there
// is no entry for agent appointments.
const int kFilterKinds[] = {0, 1, 2, 3, 4, 5, 6, 11};

const QColor kClientRow(220, 230, 210);
const QColor kDependentRow(213, 240, 219);

// Gives an empty text when the data set has no such field.
QString fieldText(const TDataSet& ds, const char* name) {
  const TField* f = ds.FindField(QLatin1String(name));
  return f ? f->AsString() : QString();
}

// A text cut to fit a width at the writer's font.
QString fitted(TReportWriter& w, QString text, double width) {
  while (!text.isEmpty() && w.TextWidth(text) > width) text.chop(1);
  // Characters are chopped from the end one at a time; the result is empty if no prefix fits.
  return text;
}

}  // namespace

// --- filter window -----------------------------------------------------------

TfmImageFilter::TfmImageFilter(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmImageFilter"));
  SetCaption(QStringLiteral("Imaging Filter Criteria"));
  // A tool window that stays on top, so the criteria remain visible over the browser.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  auto* f = new QFormLayout(this);
  auto edit = [&](const char* name, const char* caption) {
    auto* e = Named(new QLineEdit(this), name, QString::fromLatin1(caption));
    f->addRow(QString::fromLatin1(caption), e);
    return e;
  };
  EditName = edit("EditName", "Filter By &Name");
  EditDescription = edit("EditDescription", "Filter By &Description");
  EditKeyWords = edit("EditKeyWords", "Filter By &Keyword");
  cboFTypes = Named(new QComboBox(this), "cboFTypes", QStringLiteral("Filter By &Type"));
  cboFTypes->addItems({"<No Filter>", "Client", "Dep/Emp", "Policy", "Annuity", "Stock/Fund", "V. Annuity", "V. Life",
                       "Other Assets"});
  f->addRow(QStringLiteral("Filter By &Type"), cboFTypes);
  auto* bar = new QHBoxLayout;
  ApplyFilterBtn = Named(new QPushButton(QStringLiteral("&Apply Filter"), this), "ApplyFilterBtn");
  CancelFilterBtn = Named(new QPushButton(QStringLiteral("&Cancel Filter"), this), "CancelFilterBtn");
  bar->addWidget(ApplyFilterBtn);
  bar->addWidget(CancelFilterBtn);
  f->addRow(bar);
  // Qt calls the slots in the order they were connected; FormShow connects BuildList later, so the
  // list is rebuilt after these fields are cleared.
  connect(CancelFilterBtn, &QPushButton::clicked, this, [this] {
    EditName->clear();
    EditDescription->clear();
    EditKeyWords->clear();
    cboFTypes->setCurrentIndex(0);
  });
}

// Item i (from 1) maps to kFilterKinds[i-1]; for example, "Other Assets" at index 8 gives kind 11.
// "<No Filter>" and an empty selection give -1.
int TfmImageFilter::ChosenFileType() const {
  const int i = cboFTypes->currentIndex();
  return i <= 0 ? -1 : kFilterKinds[i - 1];
}

bool TfmImageFilter::HasCriteria() const {
  return !EditName->text().isEmpty() || !EditDescription->text().isEmpty() || !EditKeyWords->text().isEmpty() ||
         ChosenFileType() >= 0;
}

// --- browser -------------------------------------------------------------------

TfmImageView::TfmImageView(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmImageView"));
  SetCaption(QStringLiteral("Imaging"));
  HelpContext = kImageViewHelpContext;
  Query1.Name = QStringLiteral("Query1");
  Query1.setDatabaseName(QStringLiteral("dbKLDS"));
  Query1.AddCalcField(QStringLiteral("FileTypeStr"), ftString, 15);
  Query1.AddCalcField(QStringLiteral("ID"), ftString, 15);
  // FileTypeStr is the kind's name when its number indexes ImageTypeStrings, otherwise the number
  // itself; ID joins the keys as, for example, "1234 : 0 : 2".
  Query1.OnCalcFields = [](TDataSet& d) {
    const int kind = d.FieldByName(QStringLiteral("filetype"))->AsInteger();
    const QStringList& kinds = ImageTypeStrings();
    d.FieldByName(QStringLiteral("FileTypeStr"))
        ->setAsString(kind >= 0 && kind < kinds.size() ? kinds.at(kind) : QString::number(kind));
    d.FieldByName(QStringLiteral("ID"))
        ->setAsString(fieldText(d, "clientid") + QStringLiteral(" : ") + fieldText(d, "dependentid") +
                      QStringLiteral(" : ") + fieldText(d, "sequenceno"));
  };
  DSquery1.setDataSet(&Query1);
  // The five master fields keep tblImaging on the CIMAGE row of the query's current container.
  DeclareTables({
      {tblImaging, "dbIMAGING", "CIMAGE", {.name = "tblImaging", .source = &DSimaging, .master = &DSquery1, .masterFields = "clientid_1;dependentid_1;sequenceno;filetype;imagedesc"}},
  });
  buildWindow();
}

TfmImageView::~TfmImageView() {
  if (fmImageView == this) fmImageView = nullptr;
  // Unlinks the table from the query's data source while the window is destroyed.
  tblImaging.setMasterSource(nullptr);
}

void TfmImageView::buildWindow() {
  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  v->addLayout(top);
  auto button = [&](const char* name, const char* caption) {
    auto* b = Named(new QPushButton(QString::fromLatin1(caption), this), name);
    top->addWidget(b, 1);  // five of equal width
    return b;
  };
  ShowFiltersBtn = button("ShowFiltersBtn", "&Show Filters");
  OpenBtn = button("OpenBtn", "&Open");
  DeleteBtn = button("DeleteBtn", "&Delete");
  PrintBtn = button("PrintBtn", "&Print");
  CloseBtn = button("CloseBtn", "&Close");
  connect(ShowFiltersBtn, &QPushButton::clicked, this, [this] { ShowFiltersClick(); });
  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });

  auto* split = new QSplitter(this);
  split->setObjectName(QStringLiteral("Splitter1"));
  v->addWidget(split, 1);
  auto* left = new QWidget(split);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* search = new QHBoxLayout;
  lv->addLayout(search);
  NameBtn = Named(new QToolButton(left), "NameBtn", QStringLiteral("Name"));
  NameBtn->setText(QStringLiteral("&Name"));
  NameBtn->setCheckable(true);
  NameBtn->setChecked(true);
  // Checked means the list is sorted by name first and the name search is enabled.
  connect(NameBtn, &QToolButton::clicked, this, [this] { NameBtnClick(); });
  search->addWidget(NameBtn);
  NameSearchEdit = Named(new QLineEdit(left), "NameSearchEdit", QStringLiteral("Name Search"));
  // textEdited fires only for the user's typing, not for text set by code.
  connect(NameSearchEdit, &QLineEdit::textEdited, this, [this](const QString& t) { NameSearch(t); });
  search->addWidget(NameSearchEdit, 1);
  DBGrid1 = new TDBGrid(left);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setAccessibleName(QStringLiteral("Image Containers"));
  DBGrid1->setReadOnly(true);
  DBGrid1->setDataSource(&DSquery1);
  DBGrid1->setColumns({{QStringLiteral("searchname"), QStringLiteral("Name"), 150},
                       {QStringLiteral("FileTypeStr"), QStringLiteral("Type"), 80},
                       {QStringLiteral("imagedesc"), QStringLiteral("Description"), 200}});
  DBGrid1->OnDblClick = [this] { OpenClick(); };
  DBGrid1->OnGetCellParams = [](const TDBGridRow& row, TField*, TCellParams& p) {
    // Highlighted cells keep the selection colour; other rows are tinted by whether they belong to
    // the client (dependent 0) or to a dependent.
    if (p.Highlight) return;
    p.Background = row.Value(QStringLiteral("dependentid")).toInt() == 0 ? kClientRow : kDependentRow;
  };
  // The clicked section is mapped to its field name; TitleClick ignores every field except type
  // and description.
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
    const QStringList fields = DBGrid1->FieldNames();
    if (logical >= 0 && logical < fields.size()) TitleClick(fields.at(logical));
  });
  lv->addWidget(DBGrid1, 1);
  auto* info = new QGridLayout;
  lv->addLayout(info);
  auto label = [&](const char* name, const char* caption, int row) {
    info->addWidget(new QLabel(QString::fromLatin1(caption), left), row, 0);
    auto* l = Named(new QLabel(left), name, QString::fromLatin1(caption));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(l, row, 1);
    return l;
  };
  SearchNameLabel = label("SearchNameLabel", "Name", 0);
  KeyWordsLabel = label("KeyWordsLabel", "Key Words", 1);
  ImageDateLabel = label("ImageDateLabel", "Time Stamp", 2);
  IDLabel = label("IDLabel", "ID", 3);

  auto* right = new QWidget(split);
  right->setObjectName(QStringLiteral("ImagePanel"));
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QToolBar(right);
  tools->setObjectName(QStringLiteral("ViewerToolBar"));
  rv->addWidget(tools);
  Viewer = new TImagePageView(right);
  Viewer->setObjectName(QStringLiteral("ILDBDocumentImage1"));
  Viewer->setAccessibleName(QStringLiteral("Image"));
  // The starting scale; FormCreate's stored value can replace it.
  Viewer->setScale(50);
  rv->addWidget(Viewer, 1);
  auto tool = [&](const char* name, const char* caption, auto slot) {
    QAction* a = tools->addAction(QString::fromLatin1(caption));
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
  };
  const TMouseTools mouse = AddMouseTools(tools, Viewer);
  PanZoomTool = mouse.PanZoom;
  MagnifierTool = mouse.Magnifier;
  tool("ZoomInTool", "Zoom In", [this] { Viewer->ZoomIn(); });
  tool("ZoomOutTool", "Zoom Out", [this] { Viewer->ZoomOut(); });
  tool("ResetZoomTool", "Reset Zoom", [this] { Viewer->ResetZoom(); });
  tool("BestFitTool", "Best Fit", [this] { Viewer->BestFit(); });
  tool("CopyTool", "Copy", [this] {
    if (!Viewer->DisplayedPage().isNull()) QGuiApplication::clipboard()->setImage(Viewer->DisplayedPage());
  });
  tool("Rotate90Tool", "Rotate 90", [this] { Viewer->Rotate(90); });
  tool("Rotate180Tool", "Rotate 180", [this] { Viewer->Rotate(180); });
  tool("FirstPageTool", "First Page", [this] { Viewer->setCurrentPage(0); });
  tool("PriorPageTool", "Previous Page", [this] { Viewer->setCurrentPage(Viewer->CurrentPage() - 1); });
  tool("NextPageTool", "Next Page", [this] { Viewer->setCurrentPage(Viewer->CurrentPage() + 1); });
  tool("LastPageTool", "Last Page", [this] { Viewer->setCurrentPage(Viewer->PageCount() - 1); });
  NameToolButtons(tools);
  // The status fields follow every change of the viewer's page, scale or size.
  connect(Viewer, &TImagePageView::changed, this, [this] { updateStatus(); });
  StatusBar = new QStatusBar(right);
  StatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < 4; ++i) {
    StatusFields[i] = new QLabel(StatusBar);
    StatusFields[i]->setObjectName(QStringLiteral("StatusField%1").arg(i + 1));
    StatusBar->addWidget(StatusFields[i], 1);
  }
  rv->addWidget(StatusBar);
  split->setStretchFactor(1, 1);

  // Both a move to another row and a reopened or changed data set refresh the labels and the
  // pages.
  connect(&DSquery1, &TDataSource::scrolled, this, [this] { rowChanged(); });
  connect(&DSquery1, &TDataSource::dataSetChanged, this, [this] { rowChanged(); });
  resize(980, 640);
}

void TfmImageView::FormCreate() {
  // The image panel's width, the viewer's scale (the zoom tools change it),
  // the Name button (the name search is enabled with it) and the grid's
  // columns.
  storage_ = new TFormStorage(this, QStringLiteral("ImageViewWindow"));
  storage_->KeepSize(findChild<QWidget*>(QStringLiteral("ImagePanel")), Qt::Horizontal);
  storage_->Keep(
      TKept::Text, QStringLiteral("DisplayScale"), findChild<QAction*>(QStringLiteral("ZoomInTool")),
      [this](TFormStorage& s) { s.WriteInteger(QStringLiteral("DisplayScale"), Viewer->Scale()); },
      [this](TFormStorage& s) { Viewer->setScale(s.ReadInteger(QStringLiteral("DisplayScale"), Viewer->Scale())); });
  storage_->KeepColumns(DBGrid1);
  storage_->Keep(
      TKept::Check, QStringLiteral("NameBtn_Down"), NameBtn,
      [this](TFormStorage& s) {
        s.WriteBool(QStringLiteral("NameBtn_Down"), NameBtn->isChecked());
        // Only the button's state is read back; FormShow derives the edit's enabled state from the
        // button.
        s.WriteBool(QStringLiteral("NameSearchEdit_Enabled"), NameSearchEdit->isEnabled());
      },
      [this](TFormStorage& s) { NameBtn->setChecked(s.ReadBool(QStringLiteral("NameBtn_Down"), NameBtn->isChecked())); });
  storage_->SetActive(true);
}

void TfmImageView::FormShow() {
  if (fmImageFilter) return;  // shown again after a minimise
  fmImageView = this;
  // The filter window is created once per showing and freed in FormClose.
  fmImageFilter = new TfmImageFilter(this);
  fmImageFilter->DoCreate();
  // Applying or cancelling the criteria rebuilds the list at once.
  connect(fmImageFilter->ApplyFilterBtn, &QPushButton::clicked, this, [this] { BuildList(); });
  connect(fmImageFilter->CancelFilterBtn, &QPushButton::clicked, this, [this] { BuildList(); });
  NameSearchEdit->setEnabled(SortByName());
  // The default order uses the Name button's state as restored by FormCreate.
  orderLine_ = SortByName() ? QStringLiteral("ORDER BY SearchName,ImageDesc ASC")
                            : QStringLiteral("ORDER BY ImageDesc ASC,SearchName");
  BuildList();
  // The widths are the user's (kept with the layout); switching Name adjusts them.
  DBGrid1->setColumnVisible(QStringLiteral("searchname"), SortByName());
}

void TfmImageView::FormClose(TCloseAction& action) {
  (void)action;
  if (fmImageFilter) {
    fmImageFilter->Free();
    fmImageFilter = nullptr;
  }
  // The detail table is closed before its master query.
  if (tblImaging.Active()) tblImaging.Close();
  if (Query1.Active()) Query1.Close();
}

bool TfmImageView::SortByName() const { return NameBtn->isChecked(); }

void TfmImageView::BuildList() {
  TBusyCursor busy;
  const bool ok = DataGuard([this] {
    // The detail is closed before the query is reopened, and is opened again after it.
    if (tblImaging.Active()) tblImaging.Close();
    Query1.Close();
    QStringList& sql = Query1.SQL();
    sql.clear();
    sql << QStringLiteral("select a.clientid,a.dependentid,a.searchname,")
        << QStringLiteral("b.clientid, b.dependentid, b.sequenceno, b.imagedesc, b.filetype,")
        << QStringLiteral("b.imagetype, b.imagedate, b.keywords")
        << QStringLiteral("from \":dbKLDS:lclient\" a join \":dbIMAGING:cimage\" b ")
        << QStringLiteral("on a.clientid = b.clientid and a.dependentid = b.dependentid");
    // The typed texts are LIKE patterns (the user types "%"), given to the
    // engine as values, never as SQL.
    QList<QPair<QString, QVariant>> params;
    if (fmImageFilter && fmImageFilter->HasCriteria()) {
      sql << QStringLiteral("Where");
      QString join;
      // The first criterion has no prefix and later ones are joined with " and "; a name and a
      // type give "a.searchname like :pname" and " and b.FileType = :ptype".
      auto criterion = [&](const QString& line, const QString& param, const QVariant& value) {
        sql << join + line;
        params << qMakePair(param, value);
        join = QStringLiteral(" and ");
      };
      if (!fmImageFilter->EditName->text().isEmpty())
        criterion(QStringLiteral("a.searchname like :pname"), QStringLiteral("pname"), fmImageFilter->EditName->text());
      if (!fmImageFilter->EditDescription->text().isEmpty())
        criterion(QStringLiteral("b.ImageDesc like :pdesc"), QStringLiteral("pdesc"),
                  fmImageFilter->EditDescription->text());
      if (!fmImageFilter->EditKeyWords->text().isEmpty())
        criterion(QStringLiteral("b.Keywords like :pkeys"), QStringLiteral("pkeys"),
                  fmImageFilter->EditKeyWords->text());
      if (fmImageFilter->ChosenFileType() >= 0)
        criterion(QStringLiteral("b.FileType = :ptype"), QStringLiteral("ptype"), fmImageFilter->ChosenFileType());
    }
    sql << orderLine_;
    // The parameters are filled only once the whole SQL text is in place.
    for (const auto& [name, value] : params) Query1.ParamByName(name)->setValue(value);
    Query1.Open();
    tblImaging.Open();
  });
  (void)ok;  // a failed query leaves the list closed; the message was shown
  // Runs even after a failure, so the labels, buttons and viewer are cleared for a closed list.
  rowChanged();
}

void TfmImageView::TitleClick(const QString& field) {
  const bool byName = SortByName();
  if (field.compare(QLatin1String("FileTypeStr"), Qt::CaseInsensitive) == 0) {
    // Each click on the same title flips its direction. When sorting by name, the name stays the
    // first sort key, for example "ORDER BY SearchName,fileType ASC ".
    typeAsc_ = !typeAsc_;
    const QString dir = typeAsc_ ? QStringLiteral("ASC ") : QStringLiteral("DESC ");
    orderLine_ = byName ? QStringLiteral("ORDER BY SearchName,fileType ") + dir
                        : QStringLiteral("ORDER BY fileType ") + dir + QStringLiteral(",SearchName");
  } else if (field.compare(QLatin1String("imagedesc"), Qt::CaseInsensitive) == 0) {
    descAsc_ = !descAsc_;
    const QString dir = descAsc_ ? QStringLiteral("ASC ") : QStringLiteral("DESC ");
    orderLine_ = byName ? QStringLiteral("ORDER BY SearchName,ImageDesc ") + dir
                        : QStringLiteral("ORDER BY ImageDesc ") + dir + QStringLiteral(",SearchName");
  } else {
    return;  // the "Name" title does nothing
  }
  BuildList();
}

void TfmImageView::NameBtnClick() {
  NameSearchEdit->setEnabled(SortByName());
  // The order is rebuilt through a type title click, which also flips the type direction.
  TitleClick(QStringLiteral("FileTypeStr"));
  DBGrid1->setColumnVisible(QStringLiteral("searchname"), SortByName());
  adjustColumns();
}

void TfmImageView::adjustColumns() {
  if (SortByName()) return;
  const int typeWidth = DBGrid1->columnWidth(DBGrid1->ColumnOf(QStringLiteral("FileTypeStr")));
  // With the name column hidden, the description takes the rest of the grid, but never less than
  // 60; for example, a grid of 500 and a type column of 80 give 385.
  DBGrid1->setColumnWidthOf(QStringLiteral("imagedesc"), std::max(60, DBGrid1->width() - typeWidth - 35));
}

void TfmImageView::NameSearch(const QString& text) {
  if (text.isEmpty() || !Query1.Active()) return;
  // The first row whose name begins with the text, case-sensitive.
  const TBookmark start = Query1.GetBookmark();
  // Controls are disabled so the grid and viewer do not follow each row the scan passes.
  Query1.DisableControls();
  bool found = false;
  for (Query1.First(); !Query1.Eof(); Query1.Next())
    if (Query1.FieldByName(QStringLiteral("searchname"))->AsString().startsWith(text)) {
      found = true;
      break;
    }
  // A match leaves the query on that row; without one, the query goes back to where it was.
  if (!found && start) Query1.GotoBookmark(start);
  Query1.EnableControls();
}

void TfmImageView::ShowFiltersClick() {
  if (!fmImageFilter) return;
  if (fmImageFilter->isVisible()) {
    fmImageFilter->hide();
    ShowFiltersBtn->setText(QStringLiteral("&Show Filters"));
  } else {
    fmImageFilter->show();
    ShowFiltersBtn->setText(QStringLiteral("&Hide Filters"));
  }
}

void TfmImageView::rowChanged() {
  const bool any = Query1.Active() && !Query1.IsEmpty();
  SearchNameLabel->setText(any ? fieldText(Query1, "searchname") : QString());
  KeyWordsLabel->setText(any ? fieldText(Query1, "keywords") : QString());
  ImageDateLabel->setText(any ? fieldText(Query1, "imagedate") : QString());
  IDLabel->setText(any ? fieldText(Query1, "ID") : QString());
  OpenBtn->setEnabled(any);
  DeleteBtn->setEnabled(any);
  QList<QImage> pages;
  pagesError_.clear();
  if (any && tblImaging.Active() && !tblImaging.IsEmpty())
    ReadTiffPages(tblImaging.FieldByName(QStringLiteral("ImageStore"))->AsBlob(), pages, &pagesError_);
  Viewer->setPages(pages, 0);
}

void TfmImageView::updateStatus() {
  const bool any = Viewer->PageCount() > 0;
  // "damaged" takes precedence over "tiff" whenever the last read reported an error.
  StatusFields[0]->setText(!pagesError_.isEmpty() ? QStringLiteral("damaged") : any ? QStringLiteral("tiff") : QString());
  StatusFields[1]->setText(Viewer->SizeText());
  StatusFields[2]->setText(any ? QStringLiteral("Page %1 of %2").arg(Viewer->CurrentPage() + 1).arg(Viewer->PageCount())
                               : QString());
  StatusFields[3]->setText(QStringLiteral("%1%").arg(Viewer->Scale()));
}

void TfmImageView::OpenClick() {
  // Both the list row and its CIMAGE row are needed, because the editor works on tblImaging.
  if (!Query1.Active() || Query1.IsEmpty() || !tblImaging.Active() || tblImaging.IsEmpty()) return;
  TImageEditRequest r;
  r.ClientID = Query1.FieldByName(QStringLiteral("clientid"))->AsInteger();
  r.DependentID = Query1.FieldByName(QStringLiteral("dependentid"))->AsInteger();
  r.SequenceNo = Query1.FieldByName(QStringLiteral("sequenceno"))->AsInteger();
  r.FileType = Query1.FieldByName(QStringLiteral("filetype"))->AsInteger();
  r.ImageType = Query1.FieldByName(QStringLiteral("imagetype"))->AsInteger();
  r.Caption = fieldText(Query1, "FileTypeStr") + QStringLiteral(" - ") + fieldText(Query1, "imagedesc") +
              QStringLiteral(" - ") + fieldText(Query1, "imagedate");
  ShowImageEdit(this, tblImaging, r);
  // The pages are read again so the viewer shows what the editor stored.
  rowChanged();
}

void TfmImageView::DeleteClick() {
  if (!Query1.Active() || Query1.IsEmpty() || !tblImaging.Active() || tblImaging.IsEmpty()) return;
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  // This deletes the CIMAGE row, which is the container; the list is rebuilt only when the delete
  // succeeded.
  if (DataGuard([this] { tblImaging.Delete(); })) BuildList();
}

void TfmImageView::PrintClick() {
  if (!Query1.Active()) return;
  // Lists longer than kReportRowLimit are refused before any report is prepared.
  if (Query1.RecordCount() > kReportRowLimit) {
    MessageDlg(QString::fromLatin1(kReportLimited), mtInformation, mbOK);
    return;
  }
  TReportSystem report;
  PrepareReport(report);
  report.Execute();
}

void TfmImageView::PrepareReport(TReportSystem& report) {
  report.Title = QStringLiteral("Image Containers Report");
  report.Orientation = poLandscape;
  report.MarginLeft = 1.0;
  report.MarginTop = 0.5;
  report.SystemSetups = ssAllowSetup | ssAllowCopies | ssAllowCollate | ssAllowDuplex | ssAllowDestPreview |
                        ssAllowDestPrinter | ssAllowPrinterSetup;
  report.OnPrintHeader = [this](TReportWriter& w) { printHeader(w); };
  report.OnPrint = [this](TReportWriter& w) { printBody(w); };
}

void TfmImageView::printHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 8);
  w.SetBold(false);
  w.Home();
  w.ClearTabs();
  w.SetTab(1.0, pjLeft, 2.0, 0);
  w.SetTab(8.0, pjRight, 2.0, 0);
  w.PrintTab(QStringLiteral("Page: %1").arg(w.CurrentPage()));
  w.PrintTab(FormatDateTime(QStringLiteral("m/d/yyyy"), QDate::currentDate()));
  w.NewLine();
  // The page number and date appear on every page; the title only on the first.
  if (w.CurrentPage() == 1) {
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(true);
    w.ClearTabs();
    w.SetTab(0, pjCenter, 11.0, 0);
    w.PrintTab(QStringLiteral("Image Containers Report"));
    w.NewLine();
    w.SetFont(QStringLiteral("Arial"), 8);
    w.SetBold(false);
    w.NewLines(2);
  }
}

void TfmImageView::printBody(TReportWriter& w) {
  const int total = Query1.RecordCount();
  if (frmPrintStatus) {
    frmPrintStatus->SetGaugeMin(0);
    frmPrintStatus->SetGaugeMax(total);
  }
  // The list stands still while it is printed (the grid and the viewer do
  // not follow); the pages are looked up by the container's key.
  TTable pages;
  // A separate read-only table is looked up by key, so tblImaging does not follow the query while
  // it is walked.
  DeclareTables({{pages, "dbIMAGING", "CIMAGE", {.readOnly = true}}});
  if (!DataGuard([&] { pages.Open(); })) return;
  double x = 1.0, y = 4.0;
  int n = 0;
  Query1.DisableControls();
  const TBookmark here = Query1.GetBookmark();
  for (Query1.First(); !Query1.Eof() && !w.Aborted(); Query1.Next()) {
    ++n;
    // The first page as a thumbnail 1.25 inches wide, above its texts.
    QList<QImage> first;
    if (pages.FindKey({Query1.FieldByName(QStringLiteral("clientid_1"))->AsInteger(),
                       Query1.FieldByName(QStringLiteral("dependentid_1"))->AsInteger(),
                       Query1.FieldByName(QStringLiteral("sequenceno"))->AsInteger(),
                       Query1.FieldByName(QStringLiteral("filetype"))->AsInteger(), fieldText(Query1, "imagedesc")}))
      ReadTiffPages(pages.FieldByName(QStringLiteral("ImageStore"))->AsBlob(), first, nullptr, 1);
    if (!first.isEmpty()) {
      // Black-and-white pages become grey so that smooth scaling can shade them; the thumbnail is
      // capped at 300 pixels wide.
      QImage thumb = IsBilevel(first[0]) ? first[0].convertToFormat(QImage::Format_Grayscale8) : first[0];
      thumb = thumb.scaledToWidth(std::min(thumb.width(), 300), Qt::SmoothTransformation);
      // The thumbnail sits in the 1.85 inches above y; the texts below are centred at x + 0.625,
      // under the middle of the 1.25-inch image, and cut to 1.9 inches.
      w.PrintImage(x, y - 2.0, x + 1.25, y - 0.15, thumb);
    }
    w.SetFont(QStringLiteral("Arial"), 8);
    const double left = x - 0.375, width = 2.0;
    const char* texts[] = {"FileTypeStr", "imagedesc", "keywords"};
    for (int k = 0; k < 3; ++k) {
      w.SetYPos(y + k * w.LineHeight());
      w.PrintCenter(fitted(w, fieldText(Query1, texts[k]), width - 0.1), left + width / 2);
    }
    // Columns start at 1.0, 3.45, 5.9 and 8.35; the next one, 10.8, passes 9.0 and starts a new
    // row, so each row holds four.
    x += 2.45;
    if (x > 9.0) {
      x = 1.0;
      w.SetYPos(y + 2 * w.LineHeight());
      w.NewLines(3);
      y = w.YPos() + 2.75;
    }
    // A row that would start below 7.5 inches moves to a new page, where the first row starts at
    // 3.25.
    if (y > 7.5) {
      w.NewPage();
      x = 1.0;
      y = 3.25;
    }
    if (frmPrintStatus) {
      frmPrintStatus->SetGaugeProgress(n);
      frmPrintStatus->SetStatusText(QStringLiteral("Printing record: %1 of %2").arg(n).arg(total));
    }
  }
  w.NewLines(3);
  // Returns the list to the row it was on before printing.
  if (here) Query1.GotoBookmark(here);
  Query1.EnableControls();
}
