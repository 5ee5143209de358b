/*
 * Selects rows from the mailing-list table named by ListName, previews them in a grid, and sends
 * them to one of five outputs chosen by Tag: a tabular report, a mail or fax merge of a stored
 * document, labels, or envelopes. Process builds a SELECT with bound range parameters and an ORDER
 * BY taken from the sort list. Tag and age ranges are checked row by row in the dataset's filter
 * callback, using state saved at Process time (filtered_, include_, exclude_, ageFrom_, ageThru_).
 * Process also records each row's 1-based place in positions_, keyed by ClientID; this feeds the
 * Record # column and enables Print. Print dispatches on Tag, and every output except the fax
 * merge begins at the Start At Record row.
 */
#include "correspondence/mailing/lead_reports_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/main/agent_record.h"
#include "core/main/main_window.h"
#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/letters/letter_merge.h"
#include "correspondence/letters/qw_edit_window.h"
#include "correspondence/notes/merge_fields.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/report/report_shells.h"
#include "platform/richtext/rich_print.h"
#include "platform/report/report_writer.h"
#include "platform/richtext/rich_document.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"

// Points at the live instance. The constructor sets it, and the destructor clears it only while it
// still points at that same instance.
TfmLeadReports* fmLeadReports = nullptr;

namespace {

// Indexed by the output Tag, lroReports through lroFaxMerge; FormShow picks the window caption
// from here.
constexpr const char* kCaptions[] = {"Reports", "Mail Merge", "Labels", "Envelopes", "Fax Merge"};
// These three arrays run in parallel and are indexed by the range constants lrNone..lrAge. No
// Range and Age have no SQL column because they never reach the WHERE clause.
constexpr const char* kRangeCaptions[] = {"No Range", "Record ID", "Last Name", "City", "State", "Zip Code", "Tag", "Age"};
constexpr const char* kRangeColumns[] = {"", "ClientID", "LastName", "City", "State", "ZipCode", "Tag", ""};
constexpr const char* kRangeMasks[] = {"", "9999999", "", "", ">AA", "00000", "", "999"};
// Indexed by style_; each '&' marks the following letter as the button's keyboard accelerator.
constexpr const char* kStyleCaptions[] = {"S&ingle Line", "Single Line Simple &List", "&Double Line"};
// ProcessBtnClick cuts the include and exclude tag lists to this many characters.
constexpr int kMaxTagList = 40;

// A field the row lacks reads as an empty string, so callers treat missing and empty columns
// alike.
QString text(const TDataSet& row, const char* field) {
  const TField* f = row.FindField(QLatin1String(field));
  return f ? f->AsString() : QString();
}

// "First MI Last", or "First Last" without an initial.
QString rowName(const TDataSet& row) {
  const QString mi = text(row, "MI");
  return mi.isEmpty() ? QStringLiteral("%1 %2").arg(text(row, "FirstName"), text(row, "LastName"))
                      : QStringLiteral("%1 %2 %3").arg(text(row, "FirstName"), mi, text(row, "LastName"));
}

// gap separates state from zip, and PlusFour is appended after a hyphen only when it is present.
// Example: Reno, NV, 89501, 1234 with a two-space gap gives "Reno, NV  89501-1234".
QString cityLine(const TDataSet& row, const QString& gap) {
  const QString plus4 = text(row, "PlusFour");
  QString line = text(row, "City") + QStringLiteral(", ") + text(row, "State") + gap + text(row, "ZipCode");
  if (!plus4.isEmpty()) line += QLatin1Char('-') + plus4;
  return line;
}

// A column of the list as it goes into the SQL text: the list's own column
// names are plain identifiers; anything else is no column.
bool isColumnName(const QString& name) {
  // Compiled once. "LastName" matches, but "Last Name" or any text with quotes, commas or spaces
  // fails and is left out of ORDER BY.
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return identifier.match(name).hasMatch();
}


}  // namespace

// Gives the label and envelope lines for one row: name, Company, Address1, Address2 and the city
// line. Empty parts are skipped, but the city line is always added. The name is cut to 60
// characters both before and after Title is prefixed, so a long title can push the end of the name
// off. An all-blank name (rowName gives a single space) is dropped.
QStringList ListAddressLines(const TDataSet& row) {
  QStringList lines;
  QString name = rowName(row).left(60);
  const QString title = text(row, "Title");
  if (!title.isEmpty()) name = (title + QLatin1Char(' ') + name).left(60);
  if (!name.trimmed().isEmpty()) lines << name;
  for (const char* f : {"Company", "Address1", "Address2"})
    if (!text(row, f).isEmpty()) lines << text(row, f);
  lines << cityLine(row, QStringLiteral("  "));
  return lines;
}

TfmLeadReports::TfmLeadReports(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmLeadReports"));
  fmLeadReports = this;
  HelpContext = kLeadReportsHelpContext;
  // The result query reads from the same database that holds the list, and DSresult feeds it to
  // the preview grid.
  qResultSet.setDatabaseName(ListDatabase);
  DSresult.setDataSet(&qResultSet);
  // DBqwrite holds the stored merge documents, one row per document, found by its Name column.
  DeclareTables({{DBqwrite, "dbKLDS", "QWRITE"}});
  ReportSystem1.Title = QStringLiteral("Mass Mailing Report");
  ReportSystem1.Orientation = poLandscape;
  // ReportSystem2 prints labels; its zero margins leave sheet placement to the label layout.
  ReportSystem2.Title = QStringLiteral("Tarvico Labels");
  ReportSystem2.MarginLeft = ReportSystem2.MarginTop = ReportSystem2.MarginRight = ReportSystem2.MarginBottom = 0;
  ReportSystem2.SystemSetups = ssAllowSetup | ssAllowPreviewSetup | ssAllowPrinterSetup | ssAllowDestPreview |
                               ssAllowDestPrinter | ssAllowDestFile;

  // The result's place and age, shown in the preview grid.
  qResultSet.AddCalcField(QStringLiteral("RowID"), ftInteger)->setDisplayLabel(QStringLiteral("Record #"));
  qResultSet.AddCalcField(QStringLiteral("CalcAge"), ftInteger)->setDisplayLabel(QStringLiteral("Age"));
  // RowID comes from positions_, which ProcessBtnClick fills; a row with no ClientID field gets 0.
  // CalcAge stays unset when DOB is null.
  qResultSet.OnCalcFields = [this](TDataSet& ds) {
    TField* id = ds.FindField(QStringLiteral("ClientID"));
    ds.FieldByName(QStringLiteral("RowID"))->setValue(id ? positions_.value(id->AsInteger()) : 0);
    TField* dob = ds.FindField(QStringLiteral("DOB"));
    if (dob && !dob->IsNull())
      ds.FieldByName(QStringLiteral("CalcAge"))->setAsInteger(YearsOfAge(QDateToDateTime(dob->AsDateTime().date())));
  };
  // Consulted only while the dataset is filtered; passes() itself returns true whenever filtered_
  // is off.
  qResultSet.OnFilterRecord = [this](TDataSet& ds) { return passes(ds); };

  auto* lay = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1", "Pages");
  lay->addWidget(PageControl1);

  // --- Main Query
  auto* mainPage = Named(new QWidget(PageControl1), "MainQuery", "Main Query");
  PageControl1->addTab(mainPage, QStringLiteral("&1 Main Query"));
  auto* grid = new QGridLayout(mainPage);
  auto* startLabel = new QLabel(QStringLiteral("Start At Record #"), mainPage);
  StartRecord = Named(new QLineEdit(QStringLiteral("1"), mainPage), "StartRecord", "Start At Record #");
  startLabel->setBuddy(StartRecord);
  connect(StartRecord, &QLineEdit::editingFinished, this, [this] { StartRecordExit(); });
  grid->addWidget(startLabel, 0, 0);
  grid->addWidget(StartRecord, 0, 1);

  RangeGroup = Named(new QGroupBox(QStringLiteral("&Range"), mainPage), "RangeGroup", "Range");
  auto* rangeLay = new QVBoxLayout(RangeGroup);
  // Button i must sit at index i of RangeButtons and of the range arrays. toggled fires for both
  // the old and the new button, so only the one switched on is handled.
  for (int i = lrNone; i <= lrAge; ++i) {
    auto* b = Named(new QRadioButton(QLatin1String(kRangeCaptions[i]), RangeGroup),
                    QStringLiteral("Range%1").arg(i), QLatin1String(kRangeCaptions[i]));
    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) RangeChanged(i);
    });
    rangeLay->addWidget(b);
    RangeButtons << b;
  }
  grid->addWidget(RangeGroup, 1, 0, 3, 1);

  RangeValues = Named(new QGroupBox(QStringLiteral("Range &Values"), mainPage), "RangeValues", "Range Values");
  auto* valuesLay = new QGridLayout(RangeValues);
  FromLabel = new QLabel(QStringLiteral("&From"), RangeValues);
  ThruLabel = new QLabel(QStringLiteral("&Thru"), RangeValues);
  FromEdit = Named(new QLineEdit(RangeValues), "FromEdit", "From");
  ThruEdit = Named(new QLineEdit(RangeValues), "ThruEdit", "Thru");
  FromLabel->setBuddy(FromEdit);
  ThruLabel->setBuddy(ThruEdit);
  CumulativeTags = Named(new QCheckBox(QStringLiteral("&Use Cumulative Tags"), RangeValues), "CumulativeTags",
                         "Use Cumulative Tags");
  valuesLay->addWidget(FromLabel, 0, 0);
  valuesLay->addWidget(FromEdit, 0, 1);
  valuesLay->addWidget(ThruLabel, 1, 0);
  valuesLay->addWidget(ThruEdit, 1, 1);
  valuesLay->addWidget(CumulativeTags, 2, 0, 1, 2);
  grid->addWidget(RangeValues, 1, 1);

  auto* sortGroup = Named(new QGroupBox(QStringLiteral("Sort &Order"), mainPage), "SortGroup", "Sort Order");
  auto* sortLay = new QHBoxLayout(sortGroup);
  FieldList = Named(new QListWidget(sortGroup), "FieldList", "Fields");
  SortList = Named(new QListWidget(sortGroup), "SortList", "Sort Fields");
  auto* sortButtons = new QVBoxLayout;
  AddSortBtn = Named(new QPushButton(QStringLiteral(">"), sortGroup), "AddSortBtn", "Add Sort Field");
  RemoveSortBtn = Named(new QPushButton(QStringLiteral("<"), sortGroup), "RemoveSortBtn", "Remove Sort Field");
  connect(AddSortBtn, &QPushButton::clicked, this, [this] { AddSortBtnClick(); });
  connect(RemoveSortBtn, &QPushButton::clicked, this, [this] { RemoveSortBtnClick(); });
  sortButtons->addWidget(AddSortBtn);
  sortButtons->addWidget(RemoveSortBtn);
  sortButtons->addStretch();
  sortLay->addWidget(FieldList);
  sortLay->addLayout(sortButtons);
  sortLay->addWidget(SortList);
  grid->addWidget(sortGroup, 2, 1);

  LibraryGroup = Named(new QGroupBox(QStringLiteral("Document &Library"), mainPage), "LibraryGroup", "Document Library");
  auto* libLay = new QVBoxLayout(LibraryGroup);
  LibraryList = Named(new QListWidget(LibraryGroup), "LibraryList", "Document Library");
  LibraryList->setSortingEnabled(true);
  // Clicking an entry makes it the document the merge will print, provided it can be found in
  // QWRITE.
  connect(LibraryList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { SelectDocument(item->text()); });
  DocumentsBtn = Named(new QPushButton(QStringLiteral("&Documents"), LibraryGroup), "DocumentsBtn", "Documents");
  DocumentsBtn->setToolTip(QStringLiteral("Add/Edit/Delete Merge Documents"));
  connect(DocumentsBtn, &QPushButton::clicked, this, [this] { DocumentsBtnClick(); });
  libLay->addWidget(LibraryList);
  libLay->addWidget(DocumentsBtn);
  grid->addWidget(LibraryGroup, 3, 1);

  StyleGroup = Named(new QGroupBox(QStringLiteral("Report Style"), mainPage), "StyleGroup", "Report Style");
  auto* styleLay = new QVBoxLayout(StyleGroup);
  // Built the same way as the range buttons; StyleButtons is indexed by style_ in FormShow.
  for (int i = lrsSingleLine; i <= lrsDoubleLine; ++i) {
    const QString caption = QLatin1String(kStyleCaptions[i]);
    auto* b = Named(new QRadioButton(caption, StyleGroup), QStringLiteral("Style%1").arg(i), caption);
    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) StyleChanged(i);
    });
    styleLay->addWidget(b);
    StyleButtons << b;
  }
  grid->addWidget(StyleGroup, 4, 1);

  // --- Preview Query
  auto* previewPage = Named(new QWidget(PageControl1), "PreviewQuery", "Preview Query");
  PageControl1->addTab(previewPage, QStringLiteral("&2 Preview Query"));
  auto* previewLay = new QVBoxLayout(previewPage);
  ResultGrid = Named(new TDBGrid(previewPage), "ResultGrid", "Preview Query");
  ResultGrid->setReadOnly(true);
  ResultGrid->setDataSource(&DSresult);
  ResultGrid->setColumns({{"RowID", "Record #"},
                          {"ClientID", "ID"},
                          {"LastName", "Last Name"},
                          {"FirstName", "First Name"},
                          {"MI"},
                          {"Company"},
                          {"Address1"},
                          {"Address2"},
                          {"City"},
                          {"State"},
                          {"ZipCode"},
                          {"PlusFour", "+ Four"},
                          {"PhoneHome", "Home"},
                          {"PhoneOffice", "Office"},
                          {"PhoneFax", "Fax"},
                          {"Email"},
                          {"DOB"},
                          {"SSN"},
                          {"Tag"},
                          {"Greeting"},
                          {"Title"},
                          {"CalcAge", "Age"}});
  previewLay->addWidget(ResultGrid);

  // --- buttons
  auto* buttons = new QHBoxLayout;
  ProcessBtn = Named(new QPushButton(QStringLiteral("Pr&ocess"), this), "ProcessBtn", "Process");
  ProcessBtn->setDefault(true);
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn", "Print");
  PrintBtn->setEnabled(false);
  SetupBtn = Named(new QPushButton(QStringLiteral("&Setup"), this), "SetupBtn", "Setup");
  SetupBtn->setToolTip(QStringLiteral("Printer Setup"));
  // Closes the form with a cancel modal result instead of using a slot of this form.
  CloseBtn = Named(MakeModalButton(this, QStringLiteral("&Close"), mrCancel, false, true), "CloseBtn", "Close");
  connect(ProcessBtn, &QPushButton::clicked, this, [this] { ProcessBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(SetupBtn, &QPushButton::clicked, this, [this] { SetupBtnClick(); });
  buttons->addStretch();
  for (QPushButton* b : {ProcessBtn, PrintBtn, SetupBtn, CloseBtn}) buttons->addWidget(b);
  lay->addLayout(buttons);

  // The explicit call sets the enabled state, labels and masks for No Range directly, not relying
  // only on the toggled signal.
  RangeButtons[lrNone]->setChecked(true);
  RangeChanged(lrNone);
}

TfmLeadReports::~TfmLeadReports() {
  if (fmLeadReports == this) fmLeadReports = nullptr;
}

// Uses the form's own Ini if one is set, otherwise the main window's user ini, otherwise null.
// Label and envelope printing stop without a message on null.
TIniFile* TfmLeadReports::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

// Refilling also empties SortList, so earlier sort choices are lost.
void TfmLeadReports::SetFieldNames(const QStringList& names) {
  FieldList->clear();
  SortList->clear();
  FieldList->addItems(names);
}

void TfmLeadReports::FormShow() {
  // A Tag outside the output range falls back to the Reports caption and layout. PrintBtnClick,
  // however, prints nothing for such a Tag.
  const int output = Tag >= lroReports && Tag <= lroFaxMerge ? Tag : lroReports;
  SetCaption(QLatin1String(kCaptions[output]));
  const bool merge = output == lroMailMerge || output == lroFaxMerge;
  LibraryGroup->setVisible(merge);
  StyleGroup->setVisible(output == lroReports);
  // Restores the last chosen style; setChecked calls StyleChanged only if the button's state
  // changes.
  if (output == lroReports) StyleButtons[style_]->setChecked(true);
  if (merge) {
    QStringList names;
    // On a database error the library is still filled, with whatever names were read before the
    // failure.
    try {
      if (!DBqwrite.Active()) DBqwrite.Open();
      for (DBqwrite.First(); !DBqwrite.Eof(); DBqwrite.Next()) names << DBqwrite.FieldByName(QStringLiteral("Name"))->AsString();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
    }
    fillLibrary(names);
  }
}

// Both datasets are closed so the next show reopens QWRITE fresh and needs a new Process.
void TfmLeadReports::FormClose(TCloseAction& action) {
  qResultSet.Close();
  DBqwrite.Close();
  TForm::FormClose(action);
}

// document_ is cleared first, so an empty library leaves no document selected and printMerge
// refuses to run.
void TfmLeadReports::fillLibrary(const QStringList& names) {
  LibraryList->clear();
  LibraryList->addItems(names);
  document_.clear();
  if (LibraryList->count() > 0) {
    LibraryList->setCurrentRow(0);
    SelectDocument(LibraryList->item(0)->text());
  }
}

// Locate also leaves DBqwrite on that document's row. A database error is treated like a name not
// found: document_ is cleared and the error is shown.
bool TfmLeadReports::SelectDocument(const QString& name) {
  try {
    if (!DBqwrite.Active()) DBqwrite.Open();
    if (DBqwrite.Locate(QStringLiteral("Name"), {name})) {
      document_ = name;
      return true;
    }
  } catch (const EDatabaseError&) {
  }
  document_.clear();
  MessageDlg(QLatin1String(kErrorRetrievingDocument), mtError, mbOK);
  return false;
}

// Runs the document editor modally, then rebuilds the library from the editor's final list.
void TfmLeadReports::DocumentsBtnClick() {
  TfmQWEdit editor(this);
  editor.Ini = ini();
  // The editor's merge table is the open list: a letter being written
  // previews with the list's first row.
  TTable mergeTable;
  try {
    DeclareTables({{mergeTable, ListDatabase, ListName, {.readOnly = true}}});
    mergeTable.Open();
    mergeTable.First();
    editor.DBmergetable = &mergeTable;
    editor.MergeText = [&mergeTable](int number, const QString& name) {
      return MassMailMergeFieldText(&mergeTable, mmMassMail, number, name);
    };
  } catch (const EDatabaseError&) {
    // Without the list the editor still edits; it has nothing to preview.
  }
  editor.DoCreate();  // opens its QWRITE, where the current document is found
  editor.MergeDocumentList->clear();
  // findText with MatchFixedString ignores case. If no match is found the index is -1, which
  // leaves the editor with no current document.
  for (int i = 0; i < LibraryList->count(); ++i) editor.MergeDocumentList->addItem(LibraryList->item(i)->text());
  // The editor opens on the document chosen here, not on its list's first.
  if (LibraryList->currentItem())
    editor.MergeDocumentList->setCurrentIndex(
        editor.MergeDocumentList->findText(LibraryList->currentItem()->text(), Qt::MatchFixedString));
  editor.ShowModal();
  QStringList names;
  // The names are read back after the editor closes, so renames and deletions show up. fillLibrary
  // then selects the first entry.
  for (int i = 0; i < editor.MergeDocumentList->count(); ++i) names << editor.MergeDocumentList->itemText(i);
  DBqwrite.Close();  // the editor may have added, renamed or deleted rows
  fillLibrary(names);
}

// Stores the range for ProcessBtnClick and adapts the value editors to it.
void TfmLeadReports::RangeChanged(int range) {
  range_ = range;
  const bool on = range != lrNone;
  RangeValues->setEnabled(on);
  FromEdit->setEnabled(on);
  ThruEdit->setEnabled(on);
  // For Tag, the two edits hold include and exclude tag lists instead of bounds, and the
  // Cumulative Tags box appears.
  const bool tag = range == lrTag;
  FromLabel->setText(tag ? QStringLiteral("&Include") : QStringLiteral("&From"));
  ThruLabel->setText(tag ? QStringLiteral("&Exclude") : QStringLiteral("&Thru"));
  FromEdit->setAccessibleName(tag ? QStringLiteral("Include") : QStringLiteral("From"));
  ThruEdit->setAccessibleName(tag ? QStringLiteral("Exclude") : QStringLiteral("Thru"));
  CumulativeTags->setVisible(tag);
  // The range's edit mask, read as every edit mask of the system is.
  const QString mask = ParseEditMask(QLatin1String(kRangeMasks[range])).qtMask;
  FromEdit->setInputMask(mask);
  ThruEdit->setInputMask(mask);
}

void TfmLeadReports::StyleChanged(int style) {
  style_ = style;
  // The simple list prints portrait; both other styles print landscape.
  ReportSystem1.Orientation = style == lrsSimpleList ? poPortrait : poLandscape;
}

// Runs when editing finishes. Text that is not an integer is replaced by 1 and focus returns to
// the edit.
void TfmLeadReports::StartRecordExit() {
  int n = 0;
  if (TryStrToInt(StartRecord->text().trimmed(), n)) return;
  MessageDlg(QString::fromLatin1(kMsgInvalidInteger).arg(StartRecord->text()), mtError, mbOK);
  StartRecord->setText(QStringLiteral("1"));
  StartRecord->setFocus();
}

// Moves the field instead of copying it, so a field sits in only one list and cannot appear twice
// in ORDER BY.
void TfmLeadReports::AddSortBtnClick() {
  QListWidgetItem* item = FieldList->currentItem();
  if (!item || !item->isSelected()) {
    MessageDlg(QLatin1String(kNoFieldSelected), mtInformation, mbOK);
    return;
  }
  SortList->addItem(FieldList->takeItem(FieldList->row(item))->text());
}

// The field goes back to the end of FieldList, not to its old position.
void TfmLeadReports::RemoveSortBtnClick() {
  QListWidgetItem* item = SortList->currentItem();
  if (!item) return;
  FieldList->addItem(SortList->takeItem(SortList->row(item))->text());
}

// Filter test for one row, used only after a Tag or Age range has been processed.
bool TfmLeadReports::passes(TDataSet& row) const {
  if (!filtered_) return true;
  // A row with a blank Tag never passes. A non-empty include list must match and a non-empty
  // exclude list must not. Cumulative Tags chooses AnyItemIn over AllItemsIn for both tests.
  if (range_ == lrTag) {
    const QString tag = text(row, "Tag");
    if (tag.trimmed().isEmpty()) return false;
    const bool any = CumulativeTags->isChecked();
    auto holds = [&](const QString& list) { return any ? AnyItemIn(list, tag) : AllItemsIn(list, tag); };
    if (!include_.isEmpty() && !holds(include_)) return false;
    if (!exclude_.isEmpty() && holds(exclude_)) return false;
    return true;
  }
  // Both bounds are inclusive, and rows without a DOB are dropped. Example: with 30 thru 40, age
  // 40 passes and 41 does not.
  if (range_ == lrAge) {
    TField* dob = row.FindField(QStringLiteral("DOB"));
    if (!dob || dob->IsNull()) return false;
    const int age = YearsOfAge(QDateToDateTime(dob->AsDateTime().date()));
    return age >= ageFrom_ && age <= ageThru_;
  }
  return true;
}

void TfmLeadReports::ProcessBtnClick() {
  TBusyCursor busy;
  // All state is reset before the rebuild, so a failed run leaves the query closed with no stale
  // filter or positions. A closed query makes PrintBtnClick return early.
  qResultSet.Close();
  qResultSet.setFiltered(false);
  filtered_ = false;
  positions_.clear();
  // This caption heads the report. It is cleared below when the Record ID bounds are invalid, so
  // the header then shows no range.
  rangeCaption_ = range_ == lrNone ? QString() : QLatin1String(kRangeCaptions[range_]);
  rangeFrom_ = FromEdit->text().trimmed();
  rangeThru_ = ThruEdit->text().trimmed();

  // The bounds travel as parameters; only the list's own name and column
  // names are part of the text.
  if (ListName.isEmpty() || ListName.contains(QLatin1Char('"'))) {
    MessageDlg(QStringLiteral("Invalid table name: %1").arg(ListName), mtError, mbOK);
    return;
  }
  QStringList sql{QStringLiteral("SELECT * FROM \"") + ListName + QLatin1Char('"')};
  QList<QPair<QString, QVariant>> params;
  // Both bounds must parse as integers. Otherwise a warning is shown and the query runs with no
  // WHERE, over the whole list.
  if (range_ == lrRecordID) {
    qint64 lo = 0, hi = 0;
    bool okLo = false, okHi = false;
    lo = rangeFrom_.toLongLong(&okLo);
    hi = rangeThru_.toLongLong(&okHi);
    if (okLo && okHi) {
      sql << QStringLiteral(" WHERE ") << QStringLiteral("ClientID >= :lo") << QStringLiteral(" and ")
          << QStringLiteral("ClientID <= :hi");
      params << qMakePair(QStringLiteral("lo"), QVariant(lo)) << qMakePair(QStringLiteral("hi"), QVariant(hi));
    } else {
      MessageDlg(QLatin1String(kInvalidRangeValues), mtWarning, mbOK);
      rangeCaption_.clear();
    }
  } else if (range_ >= lrLastName && range_ <= lrZipCode) {
    const QString col = QLatin1String(kRangeColumns[range_]);
    sql << QStringLiteral(" WHERE ") << col + QStringLiteral(" >= :lo") << QStringLiteral(" and ") << col + QStringLiteral(" <= :hi");
    params << qMakePair(QStringLiteral("lo"), QVariant(FromEdit->text())) << qMakePair(QStringLiteral("hi"), QVariant(ThruEdit->text()));
  } else if (range_ == lrTag) {
    sql << QStringLiteral(" WHERE ") << QStringLiteral("Tag IS NOT NULL");
    include_ = rangeFrom_.left(kMaxTagList);
    exclude_ = rangeThru_.left(kMaxTagList);
    filtered_ = true;
  } else if (range_ == lrAge) {
    try {
      ageFrom_ = StrToInt(rangeFrom_);
      ageThru_ = StrToInt(rangeThru_);
    } catch (const EConvertError& e) {
      MessageDlg(e.message(), mtError, mbOK);
      return;
    }
    filtered_ = true;
  }
  // Entries that are not plain identifiers are skipped. Example: "LastName" and "FirstName" become
  // the pieces "LastName," and "FirstName".
  QStringList order;
  for (int i = 0; i < SortList->count(); ++i)
    if (isColumnName(SortList->item(i)->text())) order << SortList->item(i)->text();
  if (!order.isEmpty()) {
    sql << QStringLiteral(" ORDER BY ");
    for (int i = 0; i < order.size(); ++i) sql << order[i] + (i + 1 < order.size() ? QStringLiteral(",") : QString());
  }
  qResultSet.SQL() = sql;
  try {
    // Parameters are set after the SQL is assigned, so ParamByName can find :lo and :hi.
    for (const auto& [name, value] : params) {
      if (value.typeId() == QMetaType::LongLong) qResultSet.ParamByName(name)->setAsInteger(int(value.toLongLong()));
      else qResultSet.ParamByName(name)->setAsString(value.toString());
    }
    qResultSet.Open();
    // The filter is switched on only after opening, and only for Tag and Age ranges.
    qResultSet.setFiltered(filtered_);
    // Each row's place in the result, for "Record #" and the start record.
    qResultSet.DisableControls();
    int place = 0;
    for (qResultSet.First(); !qResultSet.Eof(); qResultSet.Next())
      positions_.insert(qResultSet.FieldByName(QStringLiteral("ClientID"))->AsInteger(), ++place);
    qResultSet.EnableControls();
    // Fetches the rows again so their RowID is calculated from the now-filled map.
    qResultSet.Refresh();
    qResultSet.First();
  } catch (const EDatabaseError& e) {
    // Re-enables the controls if the error struck during the walk.
    if (qResultSet.ControlsDisabled()) qResultSet.EnableControls();
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // Print is enabled only when at least one row came through.
  PrintBtn->setEnabled(!positions_.isEmpty());
}

// Reads Start At Record and moves to that row. For example, 5 becomes MoveBy(4) from the first
// row, and 1 or less stays on the first row.
bool TfmLeadReports::startRow(int& start) {
  try {
    start = StrToInt(StartRecord->text().trimmed());
  } catch (const EConvertError& e) {
    MessageDlg(e.message(), mtError, mbOK);
    return false;
  }
  qResultSet.First();
  if (start > 1) qResultSet.MoveBy(start - 1);
  return true;
}

// These stay disabled while a print runs, so a second print, a setup change or closing the form
// cannot begin during it.
void TfmLeadReports::setOutputsEnabled(bool on) {
  for (QPushButton* b : {PrintBtn, SetupBtn, CloseBtn, DocumentsBtn}) b->setEnabled(on);
}

void TfmLeadReports::SetupBtnClick() {
  QPrintDialog dialog(&Printer1, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The chosen printer applies to both the list report and the labels.
  ReportSystem1.PrinterName = ReportSystem2.PrinterName = Printer1.printerName();
}

void TfmLeadReports::PrintBtnClick() {
  if (!qResultSet.Active()) return;
  setOutputsEnabled(false);
  // Tag picks the output; the mail and fax merges share one routine and differ only in the flag.
  switch (Tag) {
    case lroReports: printReport(); break;
    case lroMailMerge: printMerge(false); break;
    case lroLabels: printLabels(); break;
    case lroEnvelopes: printEnvelopes(); break;
    case lroFaxMerge: printMerge(true); break;
    default: break;
  }
  setOutputsEnabled(true);
}

// --- the list report -------------------------------------------------------

void TfmLeadReports::reportHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  w.Home();
  w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
  w.PrintCenter(QStringLiteral("Mass Mailing Report"), w.PageWidth() / 2);
  w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
  w.NewLine();
  w.PrintCenter(AgentRecordName(), w.PageWidth() / 2);
  w.NewLine();
  QString title = ListName;
  if (!rangeCaption_.isEmpty()) title += QStringLiteral(" : %1(%2 - %3)").arg(rangeCaption_, rangeFrom_, rangeThru_);
  w.PrintCenter(title, w.PageWidth() / 2);
  w.NewLine();
  w.SetBold(false);
  w.NewLine();
  reportHeadings(w);
}

void TfmLeadReports::reportHeadings(TReportWriter& w) {
  struct Col {
    double pos, width;
  };
  // Indexed by style_. Each style has one tab stop per heading column, and the leading tab in each
  // heading lines up with the empty first item of every printed row.
  static const std::vector<Col> cols[] = {
      {{0.5, 1.8}, {2.35, 1.8}, {4.2, 1.0}, {5.25, 1.0}, {6.3, 1.0}, {7.35, 1.8}, {9.15, 1.6}},
      {{0.5, 2.0}, {2.55, 1.8}, {4.4, 1.8}, {6.25, 1.0}, {7.3, 1.0}},
      {{0.5, 2.0}, {2.55, 0.9}, {3.5, 1.8}, {5.35, 1.8}, {7.2, 1.0}, {8.25, 1.0}, {9.3, 0.75}, {10.1, 1.5}}};
  static const char* headings[] = {"\tName\tCompany\tOffice #\tHome #\tFax #\tAddress\tE-Mail",
                                   "\tName/Company\tAddress\tCity,ST Zip\tHome #\tOffice #",
                                   "\tName/Company\tSSN\tAddress 1/2\tCity,ST Zip/E-Mail\tHome/Office\tFax\tDOB/Age\tTag"};
  w.ClearTabs();
  for (const Col& c : cols[style_]) w.SetTab(c.pos, pjLeft, c.width);
  w.SetFont(QStringLiteral("Arial"), 9);
  w.SetBold(true);
  w.Home();
  w.Println(QLatin1String(headings[style_]));
  w.SetBold(false);
}

// Starts a new page when fewer lines remain than the row needs: one line for single-line style and
// two otherwise.
void TfmLeadReports::reportRow(TReportWriter& w) {
  const TDataSet& r = qResultSet;
  const int lines = style_ == lrsSingleLine ? 1 : 2;
  if (w.LinesLeft() < lines) w.NewPage();
  const QString city = cityLine(r, QStringLiteral(" "));
  w.Home();
  switch (style_) {
    case lrsSingleLine: {
      // Falls back to Address2 when Address1 is empty.
      const QString address = text(r, "Address1").isEmpty() ? text(r, "Address2") : text(r, "Address1");
      w.Println(QStringList{QString(), rowName(r), text(r, "Company"), text(r, "PhoneOffice"), text(r, "PhoneHome"),
                            text(r, "PhoneFax"), address, text(r, "Email")}
                    .join(QLatin1Char('\t')));
      break;
    }
    case lrsSimpleList:
      w.Println(QStringList{QString(), rowName(r), text(r, "Address1"), city, text(r, "PhoneHome"), text(r, "PhoneOffice")}
                    .join(QLatin1Char('\t')));
      break;
    // In double-line style the second line sits under the first; its empty items keep the columns
    // aligned, and a blank line follows.
    default: {
      const TField* dob = r.FindField(QStringLiteral("DOB"));
      const bool hasDob = dob && !dob->IsNull();
      const QString dobText = hasDob ? FormatDateTime(QStringLiteral("m/d/yyyy"), dob->AsDateTime().date()) : QString();
      const QString age = hasDob ? QString::number(YearsOfAge(QDateToDateTime(dob->AsDateTime().date()))) : QString();
      w.Println(QStringList{QString(), rowName(r), text(r, "SSN"), text(r, "Address1"), city, text(r, "PhoneHome"),
                            text(r, "PhoneFax"), dobText, text(r, "Tag")}
                    .join(QLatin1Char('\t')));
      w.Home();
      w.Println(QStringList{QString(), text(r, "Company"), QString(), text(r, "Address2"), text(r, "Email"),
                            text(r, "PhoneOffice"), QString(), age}
                    .join(QLatin1Char('\t')));
      w.NewLine();
      break;
    }
  }
}

// startRow validates the start record before printing. OnPrint repositions to that row each time
// the report is generated, so a preview followed by a print both begin there.
void TfmLeadReports::printReport() {
  int start = 1;
  if (!startRow(start)) return;
  ReportSystem1.MarginLeft = ReportSystem1.MarginTop = ReportSystem1.MarginRight = ReportSystem1.MarginBottom = 0.5;
  ReportSystem1.OnPrintHeader = [this](TReportWriter& w) { reportHeader(w); };
  ReportSystem1.OnPrint = [this, start](TReportWriter& w) {
    qResultSet.DisableControls();
    qResultSet.First();
    if (start > 1) qResultSet.MoveBy(start - 1);
    for (; !qResultSet.Eof() && !w.Aborted(); qResultSet.Next()) reportRow(w);
    qResultSet.EnableControls();
  };
  ReportSystem1.Execute();
  // Re-enables the controls in case OnPrint did not reach its end. Both handlers are then cleared
  // so this call's captures do not linger.
  if (qResultSet.ControlsDisabled()) qResultSet.EnableControls();
  ReportSystem1.OnPrintHeader = nullptr;
  ReportSystem1.OnPrint = nullptr;
}

// --- merges ------------------------------------------------------------------

void TfmLeadReports::printMerge(bool fax) {
  int start = 1;
  // The fax merge ignores Start At Record and always starts at the first row.
  if (fax) {
    qResultSet.First();  // the fax merge always starts at the first row
  } else if (!startRow(start)) {
    return;
  }
  // Locate positions DBqwrite on the chosen document's row, which LetterOfRow then reads. A closed
  // QWRITE also stops the merge.
  if (document_.isEmpty() || !DBqwrite.Active() ||
      !DBqwrite.Locate(QStringLiteral("Name"), {document_})) {
    MessageDlg(QLatin1String(kErrorRetrievingDocument), mtError, mbOK);
    return;
  }
  // The letter is read once. Each row then merges its fields into a fresh copy.
  const RichDocument letter = LetterOfRow(DBqwrite);
  TBusyCursor busy;
  // Cancel stops the run after the row being printed; the rows before it
  // are printed (the job is ended, not thrown away).
  TPrintAbortDlg abort(this);
  abort.show();
  // Each merged copy goes to the printer as soon as it is made, on pages of
  // its own.
  TRichPrintJob job(&Printer1);
  // One timestamp is shared by every copy, so all copies in a run show the same time.
  const QDateTime now = QDateTime::currentDateTime();
  int count = 0;
  qResultSet.DisableControls();
  // The loop stops at the end of the rows or when the abort dialog's static flag is set.
  for (; !qResultSet.Eof() && !TPrintAbortDlg::Aborted; qResultSet.Next()) {
    ++count;
    abort.Label1->setText(QStringLiteral("%1 - Page %2").arg(fax ? QStringLiteral("Fax Merge") : Caption()).arg(count));
    const RichDocument copy = letter.merged([this, now](int number, const QString& name) {
      return MassMailMergeFieldText(&qResultSet, mmMassMail, number, name, now);
    });
    job.add(copy);
    if (job.failed()) {
      MessageDlg(QStringLiteral("Unable to start the printer job"), mtError, mbOK);
      break;
    }
    // Lets a click on Cancel be processed between rows.
    QApplication::processEvents();
  }
  qResultSet.EnableControls();
  job.end();
  abort.close();
}

// --- labels and envelopes ------------------------------------------------------

void TfmLeadReports::printLabels() {
  int start = 1;
  if (!startRow(start)) return;
  TIniFile* settings = ini();
  if (!settings) return;
  TLabelShell shell;
  TLabelFont font;
  // Locals are captured by reference in handlers that run inside ReportSystem2.Execute below.
  // laidOut keeps the sheet layout from being asked for again when the report is regenerated.
  bool laidOut = false;
  ReportSystem2.OnBeforePrint = [&](TReportWriter&) {
    qResultSet.DisableControls();
    qResultSet.First();
    if (start > 1) qResultSet.MoveBy(start - 1);
    if (!laidOut) {  // asked once, also when the report is generated again
      font = LayOutLabelSheet(shell, *settings, ReportSystem2.OrientedPaperSize().height(), this);
      laidOut = true;
    }
  };
  // The label shell stops when the rows run out, and OnLabelAfter advances one row per label.
  shell.Eof = [this] { return qResultSet.Eof(); };
  shell.OnLabelPrint = [&](TReportWriter& w) {
    w.SetFont(font.Name, font.Size);
    for (const QString& line : ListAddressLines(qResultSet)) w.Println(line);
    QApplication::processEvents();
  };
  shell.OnLabelAfter = [this](TReportWriter&, bool&) { qResultSet.Next(); };
  ReportSystem2.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  // Re-enables the controls after the run; the check after Execute covers a run that never reaches
  // OnAfterPrint.
  ReportSystem2.OnAfterPrint = [this](TReportWriter&) { qResultSet.EnableControls(); };
  ReportSystem2.Execute();
  if (qResultSet.ControlsDisabled()) qResultSet.EnableControls();
  ReportSystem2.OnBeforePrint = nullptr;
  ReportSystem2.OnPrint = nullptr;
  ReportSystem2.OnAfterPrint = nullptr;
}

void TfmLeadReports::printEnvelopes() {
  int start = 1;
  if (!startRow(start)) return;
  TIniFile* settings = ini();
  if (!settings) return;
  // The rows from the start record, taken before the job starts.
  QList<QStringList> people;
  qResultSet.DisableControls();
  // Every row from the start record on is collected, and the job's callback then indexes this list
  // by label number.
  for (; !qResultSet.Eof(); qResultSet.Next()) people << ListAddressLines(qResultSet);
  qResultSet.EnableControls();
  // With no rows left from the start record, no envelope job is started.
  if (people.isEmpty()) return;
  RunEnvelopeJob(this, *settings, Printer1, int(people.size()), [&](int i) { return people[i]; }, {},
                 QStringLiteral("Printing ") + Caption());
}
