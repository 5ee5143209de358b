/*
 * Edits report definitions: heading rows of REPORT and their column rows of REPORT1 in the dbSYS
 * database. ColumnTable is a detail of HeadingSource by ReportID, so it shows only the current
 * report's columns. Page 1 lists each report in a tree, with its columns as child items that carry
 * the report key and column number. It also edits the current heading's fonts, margins and
 * orientation. Page 2 shows the columns in a grid and edits them through TfmRptColumnEdit. Heading
 * ids and descriptions go through TfmRptTitleEdit. Each dialog puts the shared table into insert
 * or edit on show, posts it on save and cancels any unposted row on close.
 */
#include "reports/definitions/report_editor_window.h"

#include <QComboBox>
#include <algorithm>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "reports/report_controls.h"

namespace {

// Every tree item holds its ReportID under this role, the top item and its column children alike.
constexpr int kKeyRole = Qt::UserRole;
// Only column children carry their ColumnNo under this role.
constexpr int kColumnRole = Qt::UserRole + 1;
// The index into this list is the radio item index (Left, Center, Right), and the entry is the
// code stored in the alignment fields.
const QStringList kAlignCodes = {QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("R")};

// Field rules of the definitions, checked before a row is posted.
void checkRange(TDataSet& d, const QString& field, double lo, double hi) {
  // A missing or null field passes. A ColumnWidth of 70 against 1 to 64 throws a message naming
  // "70", the field and the range.
  TField* f = d.FindField(field);
  if (!f || f->IsNull()) return;
  const double v = f->AsFloat();
  if (v < lo || v > hi)
    throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4.")
                             .arg(f->AsString(), field, QString::number(lo), QString::number(hi)));
}

// A margin in inches, shown and typed in the form "#.###" (0.5 as .5, 1.0
// as 1); a value out of range goes to the nearer end when the box is left.
class TMarginEdit : public QDoubleSpinBox {
 public:
  explicit TMarginEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    // This range matches the margin check in the heading's BeforePost.
    setRange(0.1, 11);
    setDecimals(3);
    setSingleStep(0.05);
  }

 protected:
  QString textFromValue(double v) const override { return FormatFloat(QStringLiteral("#.###"), v); }
  double valueFromText(const QString& text) const override {
    double v = 0;
    // Text that does not parse leaves the current value unchanged.
    return TryStrToFloat(text.trimmed(), v) ? v : value();
  }
  // A number out of range (left as typed) goes to the nearer end.
  void fixup(QString& text) const override {
    double v = 0;
    if (TryStrToFloat(text.trimmed(), v)) text = textFromValue(std::clamp(v, minimum(), maximum()));
  }
  QValidator::State validate(QString& text, int&) const override {
    // Digits with an optional point and at most three decimals. Empty text, a lone point or an
    // out-of-range number is Intermediate, so typing can go on and fixup clamps on leaving: "12"
    // becomes "11". "1.2345" is Invalid and the keystroke is refused.
    static const QRegularExpression number(QStringLiteral("^\\d*\\.?\\d{0,3}$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return QValidator::Intermediate;
    if (!number.match(t).hasMatch()) return QValidator::Invalid;
    double v = 0;
    if (!TryStrToFloat(t, v)) return QValidator::Intermediate;
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
  }
};

// An empty first title gives the second alone; otherwise the two are joined with sep, so ("Net",
// "Pay", " ") gives "Net Pay".
QString titles(const QString& t1, const QString& t2, const QString& sep) { return t1.isEmpty() ? t2 : t1 + sep + t2; }

TDBEdit* dbEdit(QWidget* parent, TDataSource& src, const QString& field, const QString& name, const QString& caption) {
  // Creates a named edit tied to one field of the source.
  auto* e = Named(new TDBEdit(parent), name, caption);
  e->setDataSource(&src);
  e->setDataField(field);
  return e;
}

}  // namespace

// ---- report title dialog -----------------------------------------------

TfmRptTitleEdit::TfmRptTitleEdit(TDataSource& heading, int mode, QWidget* owner)
    : TForm(owner), Mode(mode), heading_(heading) {
  setObjectName(QStringLiteral("fmRptTitleEdit"));
  // Mode 0 adds a heading; any other mode edits the current one.
  SetCaption(QStringLiteral("Report Title - ") + (mode == 0 ? QStringLiteral("Add") : QStringLiteral("Edit")));
  ReportIDEdit = dbEdit(this, heading, QStringLiteral("ReportID"), QStringLiteral("ReportIDEdit"), QStringLiteral("Report ID"));
  DescriptionEdit = dbEdit(this, heading, QStringLiteral("Description"), QStringLiteral("DescriptionEdit"),
                           QStringLiteral("Description"));
  SaveBtn = ReportButton(this, QStringLiteral("SaveBtn"), QStringLiteral("&Save"));
  SaveBtn->setDefault(true);
  CancelBtn = ReportButton(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));
  SetCancelButton(CancelBtn);
  connect(SaveBtn, &QPushButton::clicked, this, &TfmRptTitleEdit::SaveBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* grid = new QGridLayout(this);
  grid->addWidget(CaptionFor(ReportIDEdit, QStringLiteral("&Report ID"), this), 0, 0);
  grid->addWidget(ReportIDEdit, 0, 1);
  grid->addWidget(CaptionFor(DescriptionEdit, QStringLiteral("&Description"), this), 1, 0);
  grid->addWidget(DescriptionEdit, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SaveBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 2, 0, 1, 2);
}

void TfmRptTitleEdit::FormShow() {
  TDataSet* d = heading_.DataSet();
  if (!d) return;
  try {
    // The row is put into insert or edit here, so the bound edits write straight into it. A
    // failure is only reported, and the dialog stays up.
    if (Mode == 0) d->Insert();
    else d->Edit();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmRptTitleEdit::SaveBtnClick() {
  TDataSet* d = heading_.DataSet();
  try {
    // The typed text reaches the field before the post.
    ReportIDEdit->clearFocus();
    DescriptionEdit->clearFocus();
    // Post runs the editor's BeforePost, which can throw on an empty id or a value out of range.
    if (d && d->State() != dsBrowse) d->Post();
    Saved = true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // A failed post still ends the dialog, as cancelled, and FormClose then cancels the unposted
  // row; Saved tells the caller which it was.
  SetModalResult(Saved ? mrOk : mrCancel);
}

void TfmRptTitleEdit::FormClose(TCloseAction& action) {
  (void)action;
  TDataSet* d = heading_.DataSet();
  // Any row left in insert or edit is cancelled, so the table is back in browse when the dialog
  // goes.
  if (d && d->Active() && d->State() != dsBrowse) d->Cancel();
}

// ---- report column dialog ----------------------------------------------

TfmRptColumnEdit::TfmRptColumnEdit(TDataSource& columns, TDataSet& heading, int mode, QWidget* owner)
    : TForm(owner), Mode(mode), columns_(columns), heading_(heading) {
  setObjectName(QStringLiteral("fmRptColumnEdit"));
  SetCaption(QStringLiteral("Report Column - ") + (mode == 0 ? QStringLiteral("Add") : QStringLiteral("Edit")));
  ColumnNoEdit = dbEdit(this, columns, QStringLiteral("ColumnNo"), QStringLiteral("ColumnNoEdit"), QStringLiteral("Column #"));
  WidthEdit = dbEdit(this, columns, QStringLiteral("ColumnWidth"), QStringLiteral("WidthEdit"), QStringLiteral("Width"));
  Title1Edit = dbEdit(this, columns, QStringLiteral("ColumnTitle1"), QStringLiteral("Title1Edit"), QStringLiteral("Heading 1"));
  Title2Edit = dbEdit(this, columns, QStringLiteral("ColumnTitle2"), QStringLiteral("Title2Edit"), QStringLiteral("Heading 2"));
  FormatEdit = dbEdit(this, columns, QStringLiteral("FormatData"), QStringLiteral("FormatEdit"), QStringLiteral("Data - Format"));
  const QStringList aligns = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
  // The three groups share one caption; their accessible names tell them apart.
  Justify1 = new TRadioGroup(QStringLiteral("Justify1"), QStringLiteral("Alignment"), aligns, this);
  Justify2 = new TRadioGroup(QStringLiteral("Justify2"), QStringLiteral("Alignment"), aligns, this);
  JustifyData = new TRadioGroup(QStringLiteral("JustifyData"), QStringLiteral("Alignment"), aligns, this);
  Justify1->setAccessibleName(QStringLiteral("Heading 1 Alignment"));
  Justify2->setAccessibleName(QStringLiteral("Heading 2 Alignment"));
  JustifyData->setAccessibleName(QStringLiteral("Data Alignment"));
  SaveBtn = ReportButton(this, QStringLiteral("SaveBtn"), QStringLiteral("&Save"), QStringLiteral("Save Changes"));
  SaveBtn->setDefault(true);
  CancelBtn = ReportButton(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"), QStringLiteral("Cancel Changes"));
  SetCancelButton(CancelBtn);
  connect(SaveBtn, &QPushButton::clicked, this, &TfmRptColumnEdit::SaveBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* col = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(CaptionFor(ColumnNoEdit, QStringLiteral("Column &#"), this), 0, 0);
  top->addWidget(ColumnNoEdit, 0, 1);
  top->addWidget(CaptionFor(WidthEdit, QStringLiteral("&Width"), this), 0, 2);
  top->addWidget(WidthEdit, 0, 3);
  col->addLayout(top);
  auto group = [this, col](const QString& caption, QLineEdit* edit, TRadioGroup* align) {
    auto* g = new QGroupBox(caption, this);
    auto* h = new QHBoxLayout(g);
    h->addWidget(edit, 1);
    h->addWidget(align);
    col->addWidget(g);
  };
  group(QStringLiteral("Heading 1"), Title1Edit, Justify1);
  group(QStringLiteral("Heading 2"), Title2Edit, Justify2);
  group(QStringLiteral("Data - Format"), FormatEdit, JustifyData);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SaveBtn);
  buttons->addWidget(CancelBtn);
  col->addLayout(buttons);
  auto bindAlign = [this](TRadioGroup* g, const QString& field) {
    // A choice is written only while the row is in insert or edit and an item is chosen, so
    // loading a browse row does not write.
    connect(g, &TRadioGroup::changed, this, [this, field](int i) {
      TDataSet* d = columns_.DataSet();
      if (!d || d->State() == dsBrowse || i < 0) return;
      d->FieldByName(field)->setAsString(kAlignCodes.value(i));
    });
  };
  bindAlign(Justify1, QStringLiteral("Justification1"));
  bindAlign(Justify2, QStringLiteral("Justification2"));
  bindAlign(JustifyData, QStringLiteral("JustifyData"));
}

void TfmRptColumnEdit::loadAlignments() {
  TDataSet* d = columns_.DataSet();
  auto load = [d](TRadioGroup* g, const char* field) {
    // A code outside L, C and R leaves the group as it was.
    const int i = kAlignCodes.indexOf(d->FieldByName(QLatin1String(field))->AsString());
    if (i >= 0) g->SetItemIndex(i);
  };
  load(Justify1, "Justification1");
  load(Justify2, "Justification2");
  load(JustifyData, "JustifyData");
}

void TfmRptColumnEdit::FormShow() {
  TDataSet* d = columns_.DataSet();
  if (!d) return;
  try {
    if (Mode == 0) {
      // The next column number: one after the report's last column.
      int next = 1;
      if (!d->IsEmpty()) {
        d->Last();
        next = d->FieldByName(QStringLiteral("ColumnNo"))->AsInteger() + 1;
      }
      d->Insert();
      d->FieldByName(QStringLiteral("ColumnNo"))->setAsInteger(next);
    } else {
      d->Edit();
    }
    // Alignments are loaded after Insert or Edit, so a radio change the load causes can reach the
    // row.
    loadAlignments();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmRptColumnEdit::SaveBtnClick() {
  TDataSet* d = columns_.DataSet();
  if (!d) return;
  try {
    // Each edit loses focus so its typed text reaches its field before the post.
    for (QLineEdit* e : {static_cast<QLineEdit*>(ColumnNoEdit), static_cast<QLineEdit*>(WidthEdit),
                         static_cast<QLineEdit*>(Title1Edit), static_cast<QLineEdit*>(Title2Edit),
                         static_cast<QLineEdit*>(FormatEdit)})
      e->clearFocus();
    // The row may be in browse if Insert or Edit failed on show.
    if (d->State() == dsBrowse) d->Edit();
    // The column takes the ReportID of the heading's current row.
    d->FieldByName(QStringLiteral("ReportID"))->setAsString(heading_.FieldByName(QStringLiteral("ReportID"))->AsString());
    // The column BeforePost checks ColumnNo and ColumnWidth against 1 to 64.
    d->Post();
    SetModalResult(mrOk);
  } catch (const EDatabaseError& e) {
    // The row stays in edit and the dialog open, so the value can be mended.
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmRptColumnEdit::FormClose(TCloseAction& action) {
  (void)action;
  TDataSet* d = columns_.DataSet();
  // Unposted column changes are dropped when the dialog closes.
  if (d && d->Active() && d->State() != dsBrowse) d->Cancel();
}

// ---- the editor ---------------------------------------------------------

QString TfmRptEdit::ReportItemText(const QString& id, const QString& description) {
  // The id is left-aligned in four characters, so "AB" with "Sales" gives "AB   - Sales".
  return QStringLiteral("%1 - %2").arg(id, -4).arg(description);
}

QString TfmRptEdit::ColumnItemText(int columnNo, int width, const QString& title1, const QString& title2) {
  // Column 3, width 12, titles "Net" and "Pay" give "3  12 Net Pay", cut to 128 characters.
  return QStringLiteral("%1 %2 %3")
      .arg(QString::number(columnNo), -2)
      .arg(QString::number(width), -2)
      .arg(titles(title1, title2, QStringLiteral(" ")))
      .left(128);
}

TfmRptEdit::TfmRptEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmRptEdit"));
  SetCaption(QStringLiteral("Report Editor"));
  HelpContext = 2510;
  // HeadingSource is also the master of ColumnTable once FormShow declares the tables.
  // ColumnSource feeds the grid and the column dialog.
  HeadingSource.setDataSet(&HeadingTable);
  ColumnSource.setDataSet(&ColumnTable);

  PageControl1 = Named(new QTabWidget(this), QStringLiteral("PageControl1"), QStringLiteral("Report Editor"));
  auto* page1 = new QWidget;
  auto* page2 = new QWidget;
  PageControl1->addTab(page1, QStringLiteral("&1 Reports"));
  PageControl1->addTab(page2, QStringLiteral("&2 Columns"));

  ReportList = Named(new QTreeWidget(page1), QStringLiteral("ReportList"), QStringLiteral("Report Descriptions"));
  // The outline's title is its caption, whose letter reaches it.
  ReportList->setHeaderHidden(true);
  HideBtn = ReportButton(page1, QStringLiteral("HideBtn"), QStringLiteral("-"), QStringLiteral("Hide Columns"));
  HideBtn->setAccessibleName(QStringLiteral("Hide Columns"));
  ShowBtn = ReportButton(page1, QStringLiteral("ShowBtn"), QStringLiteral("+"), QStringLiteral("Show Columns"));
  ShowBtn->setAccessibleName(QStringLiteral("Show Columns"));
  AddBtn = ReportButton(page1, QStringLiteral("AddBtn"), QStringLiteral("&Add"), QStringLiteral("Create New Report"));
  DeleteBtn = ReportButton(page1, QStringLiteral("DeleteBtn"), QStringLiteral("&Delete"), QStringLiteral("Remove Selected Report"));
  SaveBtn = ReportButton(page1, QStringLiteral("SaveBtn"), QStringLiteral("&Save"), QStringLiteral("Save Changes"));
  SaveBtn->setDefault(true);
  // Save starts disabled and is enabled only by changed.
  SaveBtn->setEnabled(false);
  EditBtn = ReportButton(page1, QStringLiteral("EditBtn"), QStringLiteral("&Edit"),
                   QStringLiteral("Change Report ID and/or Description"));
  CloseBtn = ReportButton(page1, QStringLiteral("CloseBtn"), QStringLiteral("&Close"), QStringLiteral("Close Report Editor"));
  SetCancelButton(CloseBtn);

  HeadingFontName = Named(new QComboBox(page1), QStringLiteral("HeadingFontName"), QStringLiteral("Heading Font Name"));
  HeadingFontSize = Named(new QSpinBox(page1), QStringLiteral("HeadingFontSize"), QStringLiteral("Heading Font Size"));
  BodyFontName = Named(new QComboBox(page1), QStringLiteral("BodyFontName"), QStringLiteral("Body Font Name"));
  BodyFontSize = Named(new QSpinBox(page1), QStringLiteral("BodyFontSize"), QStringLiteral("Body Font Size"));
  // Same range as the heading BeforePost check on the font sizes.
  for (QSpinBox* s : {HeadingFontSize, BodyFontSize}) s->setRange(6, 36);
  auto margin = [page1](const QString& name, const QString& caption) {
    return Named(new TMarginEdit(page1), name, caption);
  };
  TopMargin = margin(QStringLiteral("TopMargin"), QStringLiteral("Top"));
  BottomMargin = margin(QStringLiteral("BottomMargin"), QStringLiteral("Bottom"));
  LeftMargin = margin(QStringLiteral("LeftMargin"), QStringLiteral("Left"));
  RightMargin = margin(QStringLiteral("RightMargin"), QStringLiteral("Right"));
  Orientation = new TRadioGroup(QStringLiteral("Orientation"), QStringLiteral("Orientation"),
                                {QStringLiteral(" &Portrait"), QStringLiteral(" Lan&dscape")}, page1);
  Orientation->setToolTip(QStringLiteral("Orientation of the printed page"));

  // Page 1 layout.
  auto* p1 = new QHBoxLayout(page1);
  auto* listCol = new QVBoxLayout;
  auto* speed = new QHBoxLayout;
  speed->addWidget(HideBtn);
  speed->addWidget(ShowBtn);
  // The caption goes in front of the two buttons, with a stretch after it, so the buttons sit at
  // the right.
  speed->insertWidget(0, CaptionFor(ReportList, QStringLiteral("&Report Descriptions"), page1));
  speed->insertStretch(1, 1);
  listCol->addLayout(speed);
  listCol->addWidget(ReportList, 1);
  p1->addLayout(listCol, 2);
  auto* btnCol = new QVBoxLayout;
  for (QPushButton* b : {AddBtn, DeleteBtn, SaveBtn, EditBtn}) btnCol->addWidget(b);
  btnCol->addStretch(1);
  p1->addLayout(btnCol);
  auto* right = new QVBoxLayout;
  auto fontGroup = [page1, right](const QString& title, QComboBox* name, const QString& nameCaption, QSpinBox* size,
                                  const QString& sizeCaption) {
    auto* g = new QGroupBox(title, page1);
    auto* gl = new QGridLayout(g);
    gl->addWidget(CaptionFor(name, nameCaption, g), 0, 0);
    gl->addWidget(name, 0, 1);
    gl->addWidget(CaptionFor(size, sizeCaption, g), 1, 0);
    gl->addWidget(size, 1, 1);
    right->addWidget(g);
  };
  fontGroup(QStringLiteral("Heading Font"), HeadingFontName, QStringLiteral("Na&me"), HeadingFontSize, QStringLiteral("Si&ze"));
  fontGroup(QStringLiteral("Body Font"), BodyFontName, QStringLiteral("&Name"), BodyFontSize, QStringLiteral("S&ize"));
  auto* mg = new QGroupBox(QStringLiteral("Margins"), page1);
  auto* mgl = new QGridLayout(mg);
  mgl->addWidget(CaptionFor(TopMargin, QStringLiteral("&Top"), mg), 0, 0);
  mgl->addWidget(TopMargin, 0, 1);
  mgl->addWidget(CaptionFor(BottomMargin, QStringLiteral("&Bottom"), mg), 0, 2);
  mgl->addWidget(BottomMargin, 0, 3);
  mgl->addWidget(CaptionFor(LeftMargin, QStringLiteral("&Left"), mg), 1, 0);
  mgl->addWidget(LeftMargin, 1, 1);
  mgl->addWidget(CaptionFor(RightMargin, QStringLiteral("Rig&ht"), mg), 1, 2);
  mgl->addWidget(RightMargin, 1, 3);
  right->addWidget(mg);
  right->addWidget(Orientation);
  right->addStretch(1);
  p1->addLayout(right, 2);

  // Page 2.
  ColumnGrid = Named(new TDBGrid(page2), QStringLiteral("ColumnGrid"), QStringLiteral("Columns"));
  ColumnGrid->setDataSource(&ColumnSource);
  ColumnGrid->setReadOnly(true);
  ColAddBtn = ReportButton(page2, QStringLiteral("ColAddBtn"), QStringLiteral("&Add"));
  ColEditBtn = ReportButton(page2, QStringLiteral("ColEditBtn"), QStringLiteral("&Edit"));
  ColDeleteBtn = ReportButton(page2, QStringLiteral("ColDeleteBtn"), QStringLiteral("&Delete"));
  auto* p2 = new QVBoxLayout(page2);
  p2->addWidget(ColumnGrid, 1);
  auto* cb = new QHBoxLayout;
  cb->addWidget(ColAddBtn);
  cb->addWidget(ColEditBtn);
  cb->addWidget(ColDeleteBtn);
  cb->addStretch(1);
  p2->addLayout(cb);

  auto* top = new QVBoxLayout(this);
  top->addWidget(PageControl1);
  // Close ends the whole editor, so it stands under both pages.
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  closeRow->addWidget(CloseBtn);
  top->addLayout(closeRow);
  resize(760, 460);

  FormStorage1 = new TFormStorage(this, QStringLiteral("ReportSetupWindow"));
  // The grid's column layout is kept by FormStorage1 under "ReportSetupWindow".
  FormStorage1->KeepColumns(ColumnGrid);
  FormStorage1->SetActive(true);

  connect(HideBtn, &QPushButton::clicked, ReportList, &QTreeWidget::collapseAll);
  connect(ShowBtn, &QPushButton::clicked, ReportList, &QTreeWidget::expandAll);
  // Only a click moves the tables to an item; moving the current item with the keyboard does not
  // call ReportListClick.
  connect(ReportList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { ReportListClick(it); });
  connect(AddBtn, &QPushButton::clicked, this, &TfmRptEdit::AddBtnClick);
  connect(EditBtn, &QPushButton::clicked, this, &TfmRptEdit::EditBtnClick);
  connect(DeleteBtn, &QPushButton::clicked, this, &TfmRptEdit::DeleteBtnClick);
  connect(SaveBtn, &QPushButton::clicked, this, &TfmRptEdit::SaveBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  // Font changes only enable Save; they reach the heading row when SaveBtnClick calls StoreFonts.
  for (QComboBox* c : {HeadingFontName, BodyFontName})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { changed(); });
  for (QSpinBox* s : {HeadingFontSize, BodyFontSize}) connect(s, &QSpinBox::valueChanged, this, [this] { changed(); });
  const std::pair<QDoubleSpinBox*, const char*> margins[] = {
      {TopMargin, "TopMargin"}, {BottomMargin, "BottomMargin"}, {LeftMargin, "LeftMargin"}, {RightMargin, "RightMargin"}};
  for (const auto& [box, field] : margins) {
    // The field name is a string literal, so the lambda can keep the pointer.
    const char* f = field;
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, f](double v) { marginChanged(f, v); });
  }
  // Orientation is written at once: index 1 stores "L", any other "P", putting the row into edit.
  // Changes made while loading_ are ignored.
  connect(Orientation, &TRadioGroup::changed, this, [this](int i) {
    if (loading_ || !HeadingTable.Active() || HeadingTable.IsEmpty()) return;
    if (HeadingTable.State() == dsBrowse) HeadingTable.Edit();
    HeadingTable.FieldByName(QStringLiteral("Orientation"))->setAsString(i == 1 ? QStringLiteral("L") : QStringLiteral("P"));
    changed();
  });
  // Mode 0 adds a column and mode 1 edits the grid's current row.
  connect(ColAddBtn, &QPushButton::clicked, this, [this] { EditColumn(0); });
  connect(ColEditBtn, &QPushButton::clicked, this, [this] { EditColumn(1); });
  connect(ColDeleteBtn, &QPushButton::clicked, this, &TfmRptEdit::ColDeleteBtnClick);
  ColumnGrid->OnDblClick = [this] { EditColumn(1); };
  // Every tab change goes through SetPage. When it refuses, the old tab is set back with signals
  // blocked so the handler does not run again; page_ always holds the last accepted page.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == page_) return;
    if (!SetPage(i)) {
      QSignalBlocker block(PageControl1);
      PageControl1->setCurrentIndex(page_);
    }
  });
}

TfmRptEdit::~TfmRptEdit() {
  // The detail table is closed before its master.
  ColumnTable.Close();
  HeadingTable.Close();
}

bool TfmRptEdit::MaintainerMode() const {
  // The system directory comes from the main window, else from the session's dbSYS alias; if
  // neither yields one, maintainer mode is off.
  QString dir = fmMain ? fmMain->SystemDir() : QString();
  if (dir.isEmpty()) {
    try {
      dir = Session.ResolveDirectory(QStringLiteral("dbSYS"));
    } catch (const EDatabaseError&) {
      return false;
    }
  }
  // The marker's name matches regardless of letter case; its contents are
  // never read.
  const QStringList hits = QDir(dir).entryList({QStringLiteral("VORUZURU.INI")}, QDir::Files);
  if (!hits.isEmpty()) return true;
  // When the name filter found nothing, every file name is compared ignoring case, so a name
  // differing only in case still counts.
  for (const QString& f : QDir(dir).entryList(QDir::Files))
    if (f.compare(QLatin1String("VORUZURU.INI"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TfmRptEdit::FormShow() {
  const bool maintainer = MaintainerMode();
  // Only maintainer mode shows the buttons that add, delete, save or rename reports.
  for (QPushButton* b : {AddBtn, DeleteBtn, SaveBtn, EditBtn}) b->setVisible(maintainer);
  try {
    // ColumnTable is a detail of HeadingSource on ReportID, so moving the heading row changes
    // which columns it shows.
    DeclareTables({
        {HeadingTable, "dbSYS", "REPORT"},
        {ColumnTable, "dbSYS", "REPORT1", {.master = &HeadingSource, .masterFields = "ReportID"}},
    });
    // The id is trimmed and upper-cased before the empty check, so "  ab " is stored as "AB" and
    // an all-blank id is refused.
    HeadingTable.BeforePost = [](TDataSet& d) {
      TField* id = d.FieldByName(QStringLiteral("ReportID"));
      id->setAsString(id->AsString().trimmed().toUpper());
      if (id->AsString().isEmpty()) throw EDatabaseError(QStringLiteral("Field 'ReportID' must have a value"));
      checkRange(d, QStringLiteral("TitleFontSize"), 6, 36);
      checkRange(d, QStringLiteral("BodyFontSize"), 6, 36);
      for (const char* m : {"TopMargin", "LeftMargin", "RightMargin", "BottomMargin"})
        checkRange(d, QLatin1String(m), 0.1, 11);
    };
    HeadingTable.Open();
    HeadingTable.FieldByName(QStringLiteral("ReportID"))->setEditMask(QStringLiteral(">AAAA"));
    HeadingTable.FieldByName(QStringLiteral("Orientation"))->setEditMask(QStringLiteral(">A"));
    ColumnTable.BeforePost = [](TDataSet& d) {
      checkRange(d, QStringLiteral("ColumnNo"), 1, 64);
      checkRange(d, QStringLiteral("ColumnWidth"), 1, 64);
    };
    // Each column post marks the tree as stale, so it is rebuilt on the way back to page 1.
    ColumnTable.AfterPost = [this](TDataSet&) { ColumnsChanged = true; };
    ColumnTable.Open();
    for (const char* f : {"Justification1", "Justification2", "JustifyData"})
      ColumnTable.FieldByName(QLatin1String(f))->setEditMask(QStringLiteral(">A"));
    ColumnGrid->setColumns({{QStringLiteral("ReportID"), QStringLiteral("Report")},
                            {QStringLiteral("ColumnNo"), QStringLiteral("Col #")},
                            {QStringLiteral("ColumnWidth"), QStringLiteral("Width")},
                            {QStringLiteral("ColumnTitle1"), QStringLiteral("Heading 1")},
                            {QStringLiteral("Justification1"), QStringLiteral("J1")},
                            {QStringLiteral("ColumnTitle2"), QStringLiteral("Heading 2")},
                            {QStringLiteral("Justification2"), QStringLiteral("J2")},
                            {QStringLiteral("FormatData"), QStringLiteral("FormatData")},
                            {QStringLiteral("JustifyData"), QStringLiteral("JD")},
                            {QStringLiteral("TableName"), QStringLiteral("Table")},
                            {QStringLiteral("FieldName"), QStringLiteral("Field")}});
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  LoadReportList();
  ShowSelection();
  // Showing the selection changed no data, so nothing is pending.
  SaveBtn->setEnabled(false);
  PageControl1->setCurrentIndex(0);
  ReportList->setFocus();
}

void TfmRptEdit::LoadReportList() {
  // With either table closed the tree is left as it was.
  if (!HeadingTable.Active() || !ColumnTable.Active()) return;
  TBusyCursor busy;
  ReportList->setUpdatesEnabled(false);
  ReportList->clear();
  // For each heading row the detail view holds only its columns, so the inner loop adds exactly
  // that report's children.
  for (HeadingTable.First(); !HeadingTable.Eof(); HeadingTable.Next()) {
    const QString id = HeadingTable.FieldByName(QStringLiteral("ReportID"))->AsString();
    auto* top = new QTreeWidgetItem(ReportList, {ReportItemText(id, HeadingTable.FieldByName(QStringLiteral("Description"))->AsString())});
    top->setData(0, kKeyRole, id);
    for (ColumnTable.First(); !ColumnTable.Eof(); ColumnTable.Next()) {
      auto s = [this](const char* f) { return ColumnTable.FieldByName(QLatin1String(f))->AsString(); };
      const int no = ColumnTable.FieldByName(QStringLiteral("ColumnNo"))->AsInteger();
      auto* child = new QTreeWidgetItem(top, {ColumnItemText(no, ColumnTable.FieldByName(QStringLiteral("ColumnWidth"))->AsInteger(),
                                                             s("ColumnTitle1"), s("ColumnTitle2"))});
      child->setData(0, kKeyRole, id);
      child->setData(0, kColumnRole, no);
    }
  }
  // Both tables are rewound, matching the first top item made current below.
  HeadingTable.First();
  ColumnTable.First();
  if (ReportList->topLevelItemCount() > 0) {
    ReportList->setCurrentItem(ReportList->topLevelItem(0));
    // CurrentReportKey follows the first report, where HeadingTable now stands.
    CurrentReportKey = ReportList->topLevelItem(0)->data(0, kKeyRole).toString();
  }
  ReportList->setUpdatesEnabled(true);
}

QTreeWidgetItem* TfmRptEdit::selectedItem() const { return ReportList->currentItem(); }

void TfmRptEdit::ShowSelection() {
  // While loading_ is set, filling the widgets writes nothing back and does not enable Save, since
  // marginChanged, the orientation handler and changed all check it.
  loading_ = true;
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  auto fill = [&](QComboBox* box, const QString& name) {
    box->clear();
    QStringList list = families;
    // A font not installed on this machine keeps its name, so saving the
    // report does not blank it.
    if (!name.isEmpty() && !list.contains(name)) {
      list << name;
      list.sort(Qt::CaseInsensitive);
    }
    box->addItems(list);
    // An empty name gives index -1, leaving no font chosen.
    box->setCurrentIndex(list.indexOf(name));
  };
  if (HeadingTable.Active() && !HeadingTable.IsEmpty()) {
    auto s = [this](const char* f) { return HeadingTable.FieldByName(QLatin1String(f)); };
    fill(HeadingFontName, s("TitleFontName")->AsString());
    fill(BodyFontName, s("BodyFontName")->AsString());
    // The spin boxes clamp stored values into their ranges, 6 to 36 for sizes and 0.1 to 11 for
    // margins.
    HeadingFontSize->setValue(s("TitleFontSize")->AsInteger());
    BodyFontSize->setValue(s("BodyFontSize")->AsInteger());
    TopMargin->setValue(s("TopMargin")->AsFloat());
    BottomMargin->setValue(s("BottomMargin")->AsFloat());
    LeftMargin->setValue(s("LeftMargin")->AsFloat());
    RightMargin->setValue(s("RightMargin")->AsFloat());
    // "L" shows Landscape; anything else shows Portrait.
    Orientation->SetItemIndex(s("Orientation")->AsString() == QLatin1String("L") ? 1 : 0);
  }
  if (QTreeWidgetItem* it = selectedItem()) {
    // For a column item the tooltip comes from ColumnTable's current row. Column 3, width 12,
    // titles "Net" and "Pay" give "Column # 3  Width:12 Titles: NetPay", with the titles cut to 32
    // characters.
    if (it->parent() && ColumnTable.Active() && !ColumnTable.IsEmpty()) {
      auto s = [this](const char* f) { return ColumnTable.FieldByName(QLatin1String(f))->AsString(); };
      ReportList->setToolTip(QStringLiteral("Column # %1 Width:%2 Titles: %3")
                                 .arg(QString::number(ColumnTable.FieldByName(QStringLiteral("ColumnNo"))->AsInteger()), -2)
                                 .arg(QString::number(ColumnTable.FieldByName(QStringLiteral("ColumnWidth"))->AsInteger()), -2)
                                 .arg(titles(s("ColumnTitle1"), s("ColumnTitle2"), QString()).left(32)));
    } else {
      ReportList->setToolTip(it->text(0));
    }
  }
  loading_ = false;
}

void TfmRptEdit::ReportListClick(QTreeWidgetItem* item) {
  if (!item || !HeadingTable.Active()) return;
  try {
    // Pending margin and orientation changes go with the row being left.
    if (HeadingTable.State() != dsBrowse) HeadingTable.Post();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  const QString id = item->data(0, kKeyRole).toString();
  // The heading bookmark is taken before moving, so a failed column lookup can put the heading
  // back.
  const TBookmark before = HeadingTable.GetBookmark();
  // Locating the heading also moves the detail view, so the ColumnNo lookup below searches only
  // that report's columns.
  if (!HeadingTable.Locate(QStringLiteral("ReportID"), {id})) {
    MessageDlgCaption(QStringLiteral("Confirm"), QStringLiteral("Unable to locate a matching heading record"),
                      mtConfirmation, mbOK);
    return;
  }
  if (!item->parent()) {
    CurrentReportKey = id;
  } else {
    const int no = item->data(0, kColumnRole).toInt();
    if (!ColumnTable.Locate(QStringLiteral("ColumnNo"), {no})) {
      // A failed column lookup puts the heading back only when there was a bookmark to return to.
      if (before) HeadingTable.GotoBookmark(before);
      MessageDlgCaption(QStringLiteral("Confirm"), QStringLiteral("Unable to locate a matching column record"),
                        mtConfirmation, mbOK);
      return;
    }
    CurrentColumnReport = id;
    CurrentColumnNo = no;
    CurrentReportKey = id;
  }
  ReportList->setCurrentItem(item);
  ShowSelection();
  // The widgets were just reloaded from the row, so nothing is pending.
  SaveBtn->setEnabled(false);
}

void TfmRptEdit::changed() {
  // Save is enabled only by changes the user makes, not by loading.
  if (!loading_) SaveBtn->setEnabled(true);
}

void TfmRptEdit::marginChanged(const char* field, double value) {
  // The margin goes straight into the heading row, which enters edit. Save, a click on another
  // item or a switch to page 2 posts it.
  if (loading_ || !HeadingTable.Active() || HeadingTable.IsEmpty()) return;
  if (HeadingTable.State() == dsBrowse) HeadingTable.Edit();
  HeadingTable.FieldByName(QLatin1String(field))->setAsFloat(value);
  changed();
}

// The heading row must already be in insert or edit; SaveBtnClick sees to that.
void TfmRptEdit::StoreFonts() {
  HeadingTable.FieldByName(QStringLiteral("TitleFontName"))->setAsString(HeadingFontName->currentText());
  HeadingTable.FieldByName(QStringLiteral("TitleFontSize"))->setAsInteger(HeadingFontSize->value());
  HeadingTable.FieldByName(QStringLiteral("BodyFontName"))->setAsString(BodyFontName->currentText());
  HeadingTable.FieldByName(QStringLiteral("BodyFontSize"))->setAsInteger(BodyFontSize->value());
}

void TfmRptEdit::SaveBtnClick() {
  // With no heading row there is nothing to save, and Save stays as it is.
  if (!HeadingTable.Active() || HeadingTable.IsEmpty()) return;
  try {
    if (HeadingTable.State() == dsBrowse) HeadingTable.Edit();
    StoreFonts();
    HeadingTable.Post();
    // Save stays enabled when the post throws; FormCloseQuery relies on that to keep the window
    // open.
    SaveBtn->setEnabled(false);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmRptEdit::FormCloseQuery(bool& canClose) {
  // An enabled Save is the only sign of unsaved heading changes. Answering No lets the window
  // close, and FormClose then cancels them.
  if (!SaveBtn->isEnabled()) return;
  if (MessageDlg(QStringLiteral("Changes Made, Save Them?"), mtConfirmation, mbYes | mbNo) == mrYes) {
    SaveBtnClick();
    if (SaveBtn->isEnabled()) canClose = false;  // the save failed; its message was shown
  }
}

void TfmRptEdit::FormClose(TCloseAction& action) {
  (void)action;
  // Unsaved heading edits are cancelled, then the detail table is closed before its master.
  if (HeadingTable.Active() && HeadingTable.State() != dsBrowse) HeadingTable.Cancel();
  ColumnTable.Close();
  HeadingTable.Close();
}

void TfmRptEdit::EditReportHeading(int mode) {
  // Mode 0 adds a heading and mode 1 edits the selected one; editing needs a selection, and a
  // column item is refused.
  if (!MaintainerMode() || !HeadingTable.Active()) return;
  QTreeWidgetItem* item = selectedItem();
  if (mode == 1 && !item) return;
  if (item && item->parent()) {
    MessageDlg(QStringLiteral("The Selected Item Is A Column\rSelect A Report Description And Retry"), mtInformation,
               mbOK);
    return;
  }
  // Pending margin or orientation edits are posted first, so the dialog's Insert or Edit starts
  // from browse.
  if (HeadingTable.State() != dsBrowse) HeadingTable.Post();
  auto* dlg = CreateForm<TfmRptTitleEdit>(HeadingSource, mode, this);
  dlg->ShowModal();
  const bool saved = dlg->Saved;
  dlg->Free();
  if (!saved) return;
  const QString id = HeadingTable.FieldByName(QStringLiteral("ReportID"))->AsString();
  const QString text = ReportItemText(id, HeadingTable.FieldByName(QStringLiteral("Description"))->AsString());
  // Editing renames the item and rekeys its columns to the possibly changed id. Adding appends a
  // childless top item and makes it current.
  if (mode == 1) {
    item->setText(0, text);
    item->setData(0, kKeyRole, id);
    for (int i = 0; i < item->childCount(); ++i) item->child(i)->setData(0, kKeyRole, id);
  } else {
    auto* top = new QTreeWidgetItem(ReportList, {text});
    top->setData(0, kKeyRole, id);
    ReportList->setCurrentItem(top);
  }
  CurrentReportKey = id;
  ShowSelection();
}

void TfmRptEdit::DeleteBtnClick() {
  if (!MaintainerMode() || !HeadingTable.Active()) return;
  if (MessageDlg(QStringLiteral("Delete Selected\rAre You Sure?"), mtConfirmation, mbYes | mbNo) != mrYes) return;
  QTreeWidgetItem* item = selectedItem();
  if (!item) return;
  // With a column selected, its report is the one deleted.
  if (item->parent()) item = item->parent();
  try {
    // Unposted heading edits are dropped before deleting.
    if (HeadingTable.State() != dsBrowse) HeadingTable.Cancel();
    // The heading is found by the tree item's key; if it is not found, nothing is deleted.
    if (!HeadingTable.Locate(QStringLiteral("ReportID"), {item->data(0, kKeyRole)})) return;
    HeadingTable.Delete();
    // Deleting the top item also removes its column children from the tree.
    delete item;
    // The first remaining report becomes current in both the tree and the heading table.
    if (QTreeWidgetItem* first = ReportList->topLevelItem(0)) {
      ReportList->setCurrentItem(first);
      CurrentReportKey = first->data(0, kKeyRole).toString();
      HeadingTable.Locate(QStringLiteral("ReportID"), {CurrentReportKey});
    }
    ShowSelection();
    SaveBtn->setEnabled(false);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmRptEdit::EditColumn(int mode) {
  if (!ColumnTable.Active()) return;
  // Editing needs a current column row; adding does not.
  if (mode == 1 && ColumnTable.IsEmpty()) return;
  auto* dlg = CreateForm<TfmRptColumnEdit>(ColumnSource, HeadingTable, mode, this);
  dlg->ShowModal();
  dlg->Free();
  // The flag is set even when the dialog was cancelled, so the tree is rebuilt on the return to
  // page 1.
  ColumnsChanged = true;
}

void TfmRptEdit::ColDeleteBtnClick() {
  if (!ColumnTable.Active() || ColumnTable.IsEmpty()) return;
  if (MessageDlg(QStringLiteral("Delete Selected\rAre You Sure?"), mtConfirmation, mbYes | mbNo) != mrYes) return;
  try {
    // Deletes the grid's current column row.
    ColumnTable.Delete();
    ColumnsChanged = true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

bool TfmRptEdit::SetPage(int index) {
  // Only index 1 is the columns page; any other index is treated as page 0.
  if (index == 1) {
    if (!HeadingTable.Active() || !ColumnTable.Active()) return false;
    try {
      // Pending heading edits are posted first. A failure refuses the switch, and the tab handler
      // puts the old tab back.
      if (HeadingTable.State() != dsBrowse) HeadingTable.Post();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
      return false;
    }
    // The ReportID column is hidden here because the detail view holds only the current report's
    // rows.
    ColumnGrid->setColumnVisible(QStringLiteral("ReportID"), false);
    ColumnTable.First();
    page_ = 1;
    if (PageControl1->currentIndex() != 1) {
      QSignalBlocker block(PageControl1);
      PageControl1->setCurrentIndex(1);
    }
    // Cleared on entry, so the flag records only changes made on this page.
    ColumnsChanged = false;
    ColumnGrid->setFocus();
    return true;
  }
  ColumnGrid->setColumnVisible(QStringLiteral("ReportID"), true);
  page_ = 0;
  if (PageControl1->currentIndex() != 0) {
    QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(0);
  }
  ReportList->setFocus();
  // LoadReportList leaves the heading table on its first row, so the loop below finds the saved
  // report again and relocates the heading to it.
  if (ColumnsChanged) {
    // Rebuilding walks the heading rows: come back to the report being edited.
    const QString key = CurrentReportKey;
    LoadReportList();
    for (int i = 0; i < ReportList->topLevelItemCount(); ++i) {
      if (ReportList->topLevelItem(i)->data(0, kKeyRole).toString() == key) {
        ReportList->setCurrentItem(ReportList->topLevelItem(i));
        HeadingTable.Locate(QStringLiteral("ReportID"), {key});
        CurrentReportKey = key;
        break;
      }
    }
    ShowSelection();
    SaveBtn->setEnabled(false);
  }
  return true;
}
