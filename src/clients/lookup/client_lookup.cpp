/*
 * Provides windows for picking a contact. TfmClientLookup lists LCLIENT rows, taken from qClient
 * when CustomSql is set and otherwise from the read-only tClient ordered by the Sort By choice;
 * typing in its search box moves to the nearest match. TfmClientList browses CLIENT or DEPEND by a
 * named index, searches with FindNearest, and hands the chosen contact to fmClient->ShowContact.
 * TfmClientSoundex runs SoundexSearch over CLIENT and then DEPEND and lists the hits with their
 * keys. Both list windows keep their sort choice, grid look and columns through TFormStorage, so
 * FormCreate runs its set-up before FormShow reads the restored choice.
 */
#include "clients/lookup/client_lookup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "clients/client_window.h"
#include "platform/ui/button_row.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/child_window.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/win/help.h"

// The open client list window, if any. Both the destructor and FormClose reset it, but only when
// it points at that window.
TfmClientList* fmClientList = nullptr;

namespace {

// The accessible name is the caption without its '&' markers, so "Sort &By" becomes "Sort By".
QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setBuddy(buddy);
  buddy->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  return l;
}

// For example ("Smith", "Ann", "B") gives "Smith, Ann B". There is no company fallback.
QString NameText(const QString& last, const QString& first, const QString& mi) {
  return last + QStringLiteral(", ") + first + QLatin1Char(' ') + mi;
}

// A field of a dataset found by name once and kept while the dataset keeps
// it at the same place under the same name.
class KnownField {
 public:
  explicit KnownField(QString name) : name_(std::move(name)) {}
  // The cached field is reused while its position is still in range, the dataset holds the same
  // pointer there, and its name matches exactly or ignoring case. Otherwise it is looked up by
  // name again. Reopening a dataset that rebuilds its fields therefore forces one new lookup.
  TField* in(const TDataSet& d) {
    // The name as the field spells it matches at once; only another
    // spelling takes the comparison without case.
    const bool kept = f_ && at_ < d.FieldCount() && d.Fields(at_) == f_ &&
                      (f_->FieldName() == name_ || f_->FieldName().compare(name_, Qt::CaseInsensitive) == 0);
    if (!kept) {
      f_ = d.FieldByName(name_);
      // The position is stored so that the next check is a bounds test and a pointer comparison.
      at_ = f_->Index();
    }
    return f_;
  }

 private:
  QString name_;
  // Starts null, so the first call always looks the field up.
  TField* f_ = nullptr;
  int at_ = 0;
};

}  // namespace

// ===================================================================== lookup

const QStringList& LookupSortCaptions() {
  // Index i means the same sort in this list, in LookupSortFields, in LookupSql's order list and
  // in EditSortBy.
  static const QStringList l = {"Client ID", "Name", "Company", "Preferred Phone", "Social Security #",
                                "Tax ID", "Customer No."};
  return l;
}

// The field that Locate searches for sorts 1 to 6. Sort 0 searches ClientID as a number in
// Edit1Change.
const QStringList& LookupSortFields() {
  static const QStringList l = {"ClientID", "SearchName", "Company", "PreferredPhone", "SSN", "TaxID",
                                "CustomerNo"};
  return l;
}

// An index outside the list falls back to ClientID through value(). For example, 2 makes the last
// line "from lclient order by company", and EditSortByClick takes its order from that line.
QStringList LookupSql(int sortIndex) {
  static const QStringList order = {"ClientID", "searchname", "company", "PreferredPhone", "SSN", "TaxID",
                                    "CustomerNo"};
  return {QStringLiteral("select clientid,dependentid,searchname,company,"),
          QStringLiteral("preferredphone,SSN,TaxID,CustomerNo"),
          QStringLiteral("from lclient order by ") + order.value(sortIndex, order[0])};
}

TfmClientLookup::TfmClientLookup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClientLookup"));
  SetCaption(QStringLiteral("Select "));
  qClient.Name = QStringLiteral("qClient");
  qClient.setDatabaseName(QStringLiteral("dbKLDS"));
  DeclareTables({{tClient, "dbKLDS", "LCLIENT", {.name = "tClient", .readOnly = true}}});
  // Both datasets get the IsDep field, so the Type column works whichever dataset the grid shows.
  for (TDataSet* ds : {static_cast<TDataSet*>(&qClient), static_cast<TDataSet*>(&tClient)}) {
    ds->AddCalcField(QStringLiteral("IsDep"), ftString, 7);
    // Runs for every row a grid shows: the two fields are found by name
    // once for the dataset's field list, not for every row.
    ds->OnCalcFields = [isDep = KnownField(QStringLiteral("IsDep")),
                        dep = KnownField(QStringLiteral("DependentID"))](TDataSet& d) mutable {
      // DependentID below 1 gives "Client", so 0 yields "Client" and 2 yields "Dep/Emp". "Dep/Emp"
      // fills the 7-character field exactly.
      isDep.in(d)->setAsString(dep.in(d)->AsInteger() < 1 ? QStringLiteral("Client") : QStringLiteral("Dep/Emp"));
    };
  }

  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setToolTip(QStringLiteral("Last,First"));
  top->addWidget(buddyLabel(QStringLiteral("&Search"), Edit1, this));
  top->addWidget(Edit1, 1);
  EditSortBy = new QComboBox(this);
  EditSortBy->setObjectName(QStringLiteral("EditSortBy"));
  EditSortBy->addItems(LookupSortCaptions());
  top->addWidget(buddyLabel(QStringLiteral("Sort &By"), EditSortBy, this));
  top->addWidget(EditSortBy);
  v->addLayout(top);

  ContactGrid = new TDBGrid(this);
  ContactGrid->setObjectName(QStringLiteral("ContactGrid"));
  ContactGrid->setAccessibleName(QStringLiteral("Contacts"));
  ContactGrid->setReadOnly(true);
  // Only the Dep cell is made bold, and only when its value is 1 or more.
  ContactGrid->OnGetCellParams = [](const TDBGridRow& row, TField* field, TCellParams& p) {
    if (field && field->FieldName().compare(QLatin1String("DependentID"), Qt::CaseInsensitive) == 0 &&
        row.Value(QStringLiteral("DependentID")).toInt() >= 1)
      p.Font.setBold(true);
  };
  ContactGrid->OnDblClick = [this] { ContactGridDblClick(); };
  // Set once: another sort order keeps the order, widths and hidden columns the user gave them.
  ContactGrid->setColumns({{"IsDep", "Type", 80},
                           {"ClientID", "ID", 70},
                           {"DependentID", "Dep", 45},
                           {"SearchName", "Name"},
                           {"Company", "Company"},
                           {"PreferredPhone", "Preferred Phone"},
                           {"SSN", "Soc. Sec. #"},
                           {"TaxID", "TaxID"},
                           {"CustomerNo", "Customer No."}});
  v->addWidget(ContactGrid, 1);

  AddOkCancelButtons(this, v, OKBtn, CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  // QComboBox::activated fires on user choices only, not when setCurrentIndex is called from code.
  connect(EditSortBy, &QComboBox::activated, this, [this] { EditSortByClick(); });
  resize(760, 440);
}

TfmClientLookup::~TfmClientLookup() = default;

// KeepChoice registers EditSortBy before RestoreKept runs, so the saved sort is in place when
// FormShow opens the data.
void TfmClientLookup::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("ContactLocatorWindow"));
  storage_->KeepChoice(EditSortBy, QStringLiteral("EditSortByIndex"));
  AddGridLookMenu(ContactGrid, QStringLiteral("ContactGrid"));
  storage_->KeepLook(ContactGrid, QStringLiteral("Grid_"));
  storage_->KeepColumns(ContactGrid);
  // The sort choice is there before the window opens (its query reads it).
  storage_->RestoreKept();
  storage_->SetActive(true);
}

// Controls stay disabled while the data is reopened or re-indexed, so the grid does not repaint at
// each step.
void TfmClientLookup::openQuery() {
  TBusyCursor busy;
  TDataSet& rows = Contacts();
  rows.DisableControls();
  DataGuard([&] {
    // A caller's own statement is opened as written. Its order comes from EditSortByClick.
    if (CustomSql) {
      qClient.Open();
      return;
    }
    // The order of the sort choice: the indexes where LCLIENT has them.
    static const QStringList fields = {"", "", "Company", "PreferredPhone", "SSN", "TaxId", "CustomerNo"};
    const int sort = EditSortBy->currentIndex();
    if (!tClient.Active()) tClient.Open();
    // Sort 0 uses the primary index and sort 1 the BySearchName index. The other sorts set index
    // field names from fields, whose first two entries are never used.
    if (sort == 0) tClient.setIndexName(QString());
    else if (sort == 1) tClient.setIndexName(QStringLiteral("BySearchName"));
    else tClient.setIndexFieldNames(fields.value(sort));
    tClient.First();
  });
  rows.EnableControls();
  DSclient.setDataSet(&rows);
  // The data source is set only when it differs, so reopening the data does not rebind the grid.
  if (ContactGrid->DataSource() != &DSclient) ContactGrid->setDataSource(&DSclient);
}

void TfmClientLookup::FormShow() {
  openQuery();
  Edit1->setFocus();
  // Text placed in Edit1 before the window shows is searched at once.
  if (!Edit1->text().isEmpty()) Edit1Change();
}

// With custom SQL, the last line that starts with "order by" (any case) is replaced, or a new one
// is appended. Sort 2 takes "from lclient order by company", skips the 9 characters of "order by "
// after its position, and writes "order by company".
void TfmClientLookup::EditSortByClick() {
  if (CustomSql) {
    // A caller's own statement keeps its rows and takes the new order.
    QStringList& sql = qClient.SQL();
    const QString order = LookupSql(EditSortBy->currentIndex()).last();
    int at = -1;
    for (int i = 0; i < sql.size(); ++i)
      if (sql[i].trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive)) at = i;
    // Closed before its statement lines change. openQuery reopens it.
    qClient.Close();
    if (at >= 0) sql[at] = QStringLiteral("order by ") + order.mid(order.indexOf(QLatin1String("order by ")) + 9);
    else sql << QStringLiteral("order by ") + order.mid(order.indexOf(QLatin1String("order by ")) + 9);
  }
  openQuery();
}

// Sort 0 needs a whole number and locates that exact ClientID. Other sorts ignore empty text and
// locate the first row whose sort field starts with the text, ignoring case, so "acm" reaches
// "ACME Ltd".
void TfmClientLookup::Edit1Change() {
  TDataSet& rows = Contacts();
  if (!rows.Active()) return;
  const int sort = EditSortBy->currentIndex();
  const QString text = Edit1->text();
  if (sort == 0) {
    const std::optional<int> id = ParseWholeNumber(text);
    if (!id) {
      MessageDlg(QString::fromLatin1(kInvalidSearchValue), mtError, mbOK);
      return;
    }
    DataGuard([&] { rows.Locate(QStringLiteral("ClientID"), {*id}); });
    return;
  }
  if (text.isEmpty()) return;
  DataGuard([&] { rows.Locate(LookupSortFields()[sort], {text}, {loCaseInsensitive, loPartialKey}); });
}

// Stores the current row's key in the public fields. A closed or empty dataset leaves the earlier
// values in place.
void TfmClientLookup::OKBtnClick() {
  TDataSet& rows = Contacts();
  if (!rows.Active() || rows.IsEmpty()) return;
  ClientID = rows.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  DependentID = int16_t(rows.FieldByName(QStringLiteral("DependentID"))->AsInteger());
}

void TfmClientLookup::ContactGridDblClick() {
  // The key is stored before the modal result ends the dialog.
  OKBtnClick();
  SetModalResult(mrOk);
}

// Both datasets are closed, so the next FormShow reopens them through openQuery.
void TfmClientLookup::FormClose(TCloseAction& action) {
  Q_UNUSED(action);
  if (storage_) storage_->SavePlacement();
  qClient.Close();
  tClient.Close();
}

// ===================================================================== client list

const QStringList& ClientListSortNames() {
  // SortByChange turns each entry into an index name. "ClientID" maps to the primary index,
  // "Sounds Like" to ByNameSound, and any other entry to "By" plus the entry, as "Company" gives
  // "ByCompany". FormShow maps the names back.
  static const QStringList l = {"ClientID", "CustomerNo", "Name",      "Company",    "PreferredPhone",
                                "SSN",      "TaxId",      "SearchName", "Sounds Like"};
  return l;
}

TfmClientList::TfmClientList(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClientList"));
  SetCaption(QStringLiteral("Client List"));
  SetDefaultCloseAction(caFree);
  DeclareTables({
      {DBclient, "dbKLDS", "CLIENT", {.name = "DBclient", .source = &DSclient}},
      {DBdepend, "dbKLDS", "DEPEND", {.name = "DBdepend", .source = &DSdepend}},
  });

  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* group = new QGroupBox(this);
  auto* gl = new QHBoxLayout(group);
  ClientsRadio = new QRadioButton(QStringLiteral(" C&lients"), group);
  ClientsRadio->setObjectName(QStringLiteral("ClientsRadio"));
  ClientsRadio->setAccessibleName(QStringLiteral("Clients"));
  DependentsRadio = new QRadioButton(QStringLiteral(" &Dependents"), group);
  DependentsRadio->setObjectName(QStringLiteral("DependentsRadio"));
  DependentsRadio->setAccessibleName(QStringLiteral("Dependents"));
  gl->addWidget(ClientsRadio);
  gl->addWidget(DependentsRadio);
  RadioGroup1 = new QButtonGroup(this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->addButton(ClientsRadio, 0);
  // The button ids are 0 for clients and 1 for dependents. ShowingDependents tests for 1.
  RadioGroup1->addButton(DependentsRadio, 1);
  ClientsRadio->setChecked(true);
  top->addWidget(group);
  SearchText = new QLineEdit(this);
  SearchText->setObjectName(QStringLiteral("SearchText"));
  SearchText->setMaxLength(40);
  top->addWidget(buddyLabel(QStringLiteral("&Search"), SearchText, this));
  top->addWidget(SearchText, 1);
  SortBy = new QComboBox(this);
  SortBy->setObjectName(QStringLiteral("SortBy"));
  SortBy->addItems(ClientListSortNames());
  top->addWidget(buddyLabel(QStringLiteral("Sort B&y"), SortBy, this));
  top->addWidget(SortBy);
  v->addLayout(top);

  Grid = new TDBGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setAccessibleName(QStringLiteral("Client List"));
  Grid->setReadOnly(true);
  Grid->OnDblClick = [this] { SelectBtnClick(); };
  v->addWidget(Grid, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SelectBtn = new QPushButton(QStringLiteral("S&elect"), this);
  SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
  SelectBtn->setAccessibleName(QStringLiteral("Select"));
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setAccessibleName(QStringLiteral("Close"));
  buttons->addWidget(SelectBtn);
  buttons->addWidget(CloseBtn);
  v->addLayout(buttons);
  connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(SortBy, &QComboBox::activated, this, [this] {
    // Ignored while changingSort_ is set, that is, while this code itself moves the selection.
    if (!changingSort_) SortByChange();
  });
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
  // textEdited fires only on typing, not on setText.
  connect(SearchText, &QLineEdit::textEdited, this, [this] { SearchTextChange(); });
  resize(720, 420);
}

TfmClientList::~TfmClientList() {
  if (fmClientList == this) fmClientList = nullptr;
}

// Each table is opened on ByName at its first row, then registered under "<table name>_IndexName".
// The save step writes the index in use when the table is open, and the restore step applies a
// saved name when one exists.
void TfmClientList::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("ClientListWindow"));
  for (TTable* t : {&DBclient, &DBdepend}) {
    DataGuard([&] {
      t->Open();
      t->setIndexName(QStringLiteral("ByName"));
      t->First();
    });
    // Each table's order, as its index name (chosen with Sort By).
    const QString name = t->Name + QStringLiteral("_IndexName");
    storage_->Keep(
        TKept::Choice, name, SortBy,
        [t, name](TFormStorage& s) {
          if (t->Active()) s.WriteString(name, t->IndexName());
        },
        [t, name](TFormStorage& s) {
          if (!t->Active() || !s.ValueExists(name)) return;
          DataGuard([&] {
            t->setIndexName(s.ReadString(name));
            t->First();
          });
        });
  }
  AddGridLookMenu(Grid, QStringLiteral("Grid"));
  storage_->KeepLook(Grid, QStringLiteral("Grid_"));
  storage_->KeepColumns(Grid);
  storage_->SetActive(true);
  Grid->setDataSource(&DSclient);
  // Sets the columns without moving any to the front.
  showColumns(false);
}

bool TfmClientList::ShowingDependents() const { return RadioGroup1->checkedId() == 1; }

TTable& TfmClientList::GridTable() { return ShowingDependents() ? DBdepend : DBclient; }

// An empty index name shows "ClientID", "ByNameSound" shows "Sounds Like", and "ByCompany" shows
// "Company". A name not in the list selects entry 0.
void TfmClientList::FormShow() {
  // The sort list shows the grid table's order.
  QString index = GridTable().IndexName();
  QString entry;
  if (index.isEmpty()) entry = ClientListSortNames()[0];
  else if (index.compare(QLatin1String("ByNameSound"), Qt::CaseInsensitive) == 0) entry = QStringLiteral("Sounds Like");
  else entry = index.startsWith(QLatin1String("By")) ? index.mid(2) : index;
  changingSort_ = true;
  const int at = ClientListSortNames().indexOf(entry);
  SortBy->setCurrentIndex(at >= 0 ? at : 0);
  changingSort_ = false;
  // The columns the user left, else the order's columns first.
  showColumns(!storage_->ValueExists(QStringLiteral("Grid_Layout")));
  SearchText->setFocus();
}

// "Name" and "Sounds Like" bring LastName, FirstName and MI first. Any other entry brings the
// column of the same name, so "SSN" brings just SSN.
void TfmClientList::showColumns(bool sortFirst) {
  static const QStringList all = {"ClientID", "LastName", "FirstName", "MI",  "Company", "PreferredPhone",
                                  "CustomerNo", "SSN", "TaxId", "SearchName"};
  QString sort = SortBy->currentText();
  QStringList first;
  if (sort == QLatin1String("Name") || sort == QLatin1String("Sounds Like"))
    first = {"LastName", "FirstName", "MI"};
  else
    first = {sort};
  static const QStringList titles = {"ID",         "Last Name",   "First Name",  "MI",     "Company",
                                     "Preferred Phone", "Customer #", "Soc. Sec. #", "Tax ID", "Search Name"};
  // The columns are given once; another order only brings its columns to
  // the front, the widths and hidden columns stay the user's.
  if (!Grid->Model() || Grid->Model()->columns().isEmpty()) {
    std::vector<TDBGridColumn> cols;
    // Each title is taken from titles at the same position as its field in all.
    for (const QString& f : all) cols.push_back({f, titles[all.indexOf(f)], -1, true});
    Grid->setColumns(cols);
  }
  if (sortFirst) Grid->MoveColumnsFirst(first);
}

void TfmClientList::SortByChange() {
  QString entry = SortBy->currentText();
  // Switches to SSN when phone order is chosen while dependents are shown.
  if (ShowingDependents() && entry == QLatin1String("PreferredPhone")) {
    // The dependents table has no phone index.
    entry = QStringLiteral("SSN");
    changingSort_ = true;
    SortBy->setCurrentIndex(ClientListSortNames().indexOf(entry));
    changingSort_ = false;
  }
  QString index;
  if (entry == QLatin1String("ClientID")) index.clear();
  else if (entry == QLatin1String("Sounds Like")) index = QStringLiteral("ByNameSound");
  else index = QStringLiteral("By") + entry;
  TTable& t = GridTable();
  DataGuard([&] {
    // The bookmark keeps the current row across the index change. The grid returns to it only when
    // one was taken.
    const TBookmark here = t.GetBookmark();
    t.setIndexName(index);
    if (here) t.GotoBookmark(here);
  });
  showColumns(true);
}

void TfmClientList::RadioGroup1Click() {
  if (ShowingDependents()) {
    Grid->setDataSource(&DSdepend);
    // The dependents view does not keep Company order. It moves to Name, and SortByChange then
    // re-sorts and reorders the columns.
    if (SortBy->currentText() == QLatin1String("Company")) {
      changingSort_ = true;
      SortBy->setCurrentIndex(ClientListSortNames().indexOf(QStringLiteral("Name")));
      changingSort_ = false;
      SortByChange();
      return;
    }
  } else {
    Grid->setDataSource(&DSclient);
  }
  showColumns(false);
}

void TfmClientList::SearchTextChange() {
  // Cut to 40 characters, the same limit as the edit box.
  const QString text = SearchText->text().left(40);
  const QString sort = SortBy->currentText();
  TTable& t = GridTable();
  if (!t.Active()) return;
  if (sort == QLatin1String("ClientID")) {
    const std::optional<int> id = ParseWholeNumber(text);
    if (!id) {
      MessageDlg(QString::fromLatin1(kInvalidSearchValue), mtError, mbOK);
      return;
    }
    DataGuard([&] { t.FindNearest({*id}); });
    return;
  }
  QVariantList key;
  if (sort == QLatin1String("Name")) {
    const int comma = text.indexOf(QLatin1Char(','));
    // The text is split at the first comma into two key values. "Smith, Jo" gives "Smith" and "
    // Jo", keeping the leading space.
    if (comma >= 0) key = {text.left(comma), text.mid(comma + 1)};
    else key = {text};
  } else if (sort == QLatin1String("Sounds Like")) {
    // Searches by the sound code of the text.
    key = {Soundex(text)};
  } else {
    key = {text};
  }
  DataGuard([&] { t.FindNearest(key); });
}

void TfmClientList::SelectBtnClick() {
  TTable& t = GridTable();
  if (!t.Active() || t.IsEmpty() || !fmClient) return;
  const int32_t id = t.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  // The dependent number is 0 while the clients view is shown.
  const int16_t dep = ShowingDependents() ? int16_t(t.FieldByName(QStringLiteral("DependentID"))->AsInteger()) : 0;
  fmClient->ShowContact(id, dep);
}

void TfmClientList::FormClose(TCloseAction& action) {
  if (storage_) storage_->SavePlacement();
  DBclient.Close();
  DBdepend.Close();
  // Tells the client window that its list is gone.
  if (fmClient) fmClient->ClientListClosed();
  if (fmClientList == this) fmClientList = nullptr;
  // The form is always freed on close, whatever the caller asked.
  action = caFree;
}

// ===================================================================== phonetic search

std::vector<TSoundexHit> SoundexSearch(const QString& databaseName, const QString& tableName,
                                       const QString& value, bool byCompany) {
  // The table name is quoted with ".DB" added, so "CLIENT" reads FROM "CLIENT.DB". Rows are
  // compared by the sound code of the value, bound as a parameter, and come back in query order.
  std::vector<TSoundexHit> hits;
  TQuery q;
  q.setDatabaseName(databaseName);
  q.SQL() << QStringLiteral("SELECT ")
          << (byCompany ? QStringLiteral("Company,ClientID,DependentID,CompanyMetaCode ")
                        : QStringLiteral("LastName,FirstName,MI,ClientID,DependentID,NameMetaCode "))
          << QStringLiteral("FROM \"%1.DB\" WHERE ").arg(tableName)
          // The code indexes compare without regard to case; saying so lets
          // the search use them.
          << (byCompany ? QStringLiteral("CompanyMetaCode = :code COLLATE NOCASE")
                        : QStringLiteral("NameMetaCode = :code COLLATE NOCASE"));
  q.ParamByName(QStringLiteral("code"))->setAsString(Soundex(value));
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    TSoundexHit h;
    auto f = [&](const char* n) { return q.FieldByName(QLatin1String(n))->AsString(); };
    // Company hits show the company name, and name hits show "Last, First MI".
    h.text = byCompany ? f("Company") : NameText(f("LastName"), f("FirstName"), f("MI"));
    h.key.ClientID = q.FieldByName(QStringLiteral("ClientID"))->AsInteger();
    h.key.DependentID = int16_t(q.FieldByName(QStringLiteral("DependentID"))->AsInteger());
    hits.push_back(h);
  }
  return hits;
}

TfmClientSoundex::TfmClientSoundex(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClientSoundex"));
  SetCaption(QStringLiteral("Phonetic Search"));
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  SearchValue = new QLineEdit(this);
  SearchValue->setObjectName(QStringLiteral("SearchValue"));
  SearchValue->setToolTip(QStringLiteral("Enter the value to search, then press the Tab Key"));
  form->addRow(buddyLabel(QStringLiteral("&Search Value"), SearchValue, this), SearchValue);
  auto* type = new QGroupBox(QStringLiteral("Search &By"), this);
  type->setObjectName(QStringLiteral("SearchType"));
  auto* tl = new QHBoxLayout(type);
  SearchByName = new QRadioButton(QStringLiteral("&Name"), type);
  SearchByName->setObjectName(QStringLiteral("SearchByName"));
  SearchByName->setAccessibleName(QStringLiteral("Name"));
  SearchByCompany = new QRadioButton(QStringLiteral("C&ompany"), type);
  SearchByCompany->setObjectName(QStringLiteral("SearchByCompany"));
  SearchByCompany->setAccessibleName(QStringLiteral("Company"));
  SearchByName->setChecked(true);
  tl->addWidget(SearchByName);
  tl->addWidget(SearchByCompany);
  form->addRow(type);
  v->addLayout(form);
  BitBtnShow = new QPushButton(QStringLiteral("Display Matching Names"), this);
  BitBtnShow->setObjectName(QStringLiteral("BitBtnShow"));
  BitBtnShow->setAccessibleName(QStringLiteral("Display Matching Names"));
  BitBtnShow->setAutoDefault(false);
  v->addWidget(BitBtnShow);
  ResultList = new QListWidget(this);
  ResultList->setObjectName(QStringLiteral("ResultList"));
  ResultList->setAccessibleName(QStringLiteral("Matching Names"));
  ResultList->setEnabled(false);
  v->addWidget(ResultList, 1);
  auto* buttons = new QHBoxLayout;
  OKBtn = MakeModalButton(this, QStringLiteral("&Go To"), mrOk, true);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setEnabled(false);
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  HelpBtn->setAccessibleName(QStringLiteral("Help"));
  HelpBtn->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  v->addLayout(buttons);
  HelpContext = kClientWindowHelpContext;
  connect(BitBtnShow, &QPushButton::clicked, this, [this] { SearchValueExit(); });
  // Runs on Tab, Enter or focus loss, but not for empty text. The button runs the search even
  // then.
  connect(SearchValue, &QLineEdit::editingFinished, this, [this] {
    if (!SearchValue->text().isEmpty()) SearchValueExit();
  });
  // A double-click accepts the item under the cursor, which is also the current item.
  connect(ResultList, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
  resize(380, 420);
}

void TfmClientSoundex::SearchValueExit() {
  TBusyCursor busy;
  ResultList->clear();
  const bool company = SearchByCompany->isChecked();
  std::vector<TSoundexHit> hits;
  // Clients first, then dependents and employees.
  DataGuard([&] {
    // Clients come first, then dependents and employees, each table in its own query order.
    for (const char* table : {"CLIENT", "DEPEND"}) {
      std::vector<TSoundexHit> part = SoundexSearch(DatabaseName, QLatin1String(table), SearchValue->text(), company);
      hits.insert(hits.end(), part.begin(), part.end());
    }
  });
  int n = 0;
  for (const TSoundexHit& h : hits) {
    auto* item = new QListWidgetItem(h.text, ResultList);
    item->setData(Qt::UserRole, QVariant::fromValue(h.key));
    // Lets pending events run after every 200 items, so 450 hits yield twice.
    if (++n % 200 == 0) ProcessMessages();
  }
  // The list and Go To are enabled only when there are hits. The first hit is made current, so
  // SelectedKey returns it at once.
  const bool any = ResultList->count() > 0;
  ResultList->setEnabled(any);
  OKBtn->setEnabled(any);
  if (any) {
    ResultList->setCurrentRow(0);
    ResultList->setFocus();
  }
}

TContactKey TfmClientSoundex::SelectedKey() const {
  QListWidgetItem* item = ResultList->currentItem();
  // Returns a default-built key when nothing is selected.
  return item ? item->data(Qt::UserRole).value<TContactKey>() : TContactKey();
}

// ===================================================================== small dialogs

TfmFindLastName::TfmFindLastName(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmFindLastName"));
  SetCaption(QStringLiteral("Find"));
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // Last name up to 25 characters, first name up to 15 and the initial 1.
  Edit1->setMaxLength(25);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMaxLength(15);
  Edit3 = new QLineEdit(this);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  Edit3->setMaxLength(1);
  // Upper-cases the initial as it is typed. setText does not emit textEdited, so the change does
  // not feed back.
  connect(Edit3, &QLineEdit::textEdited, Edit3, [this](const QString& t) { Edit3->setText(t.toUpper()); });
  form->addRow(buddyLabel(QStringLiteral("&Last Name"), Edit1, this), Edit1);
  form->addRow(buddyLabel(QStringLiteral("&First Name"), Edit2, this), Edit2);
  form->addRow(buddyLabel(QStringLiteral("&Middle Initial"), Edit3, this), Edit3);
  v->addLayout(form);
  AddOkCancelButtons(this, v, OKBtn, CancelBtn);
}

void TfmFindLastName::FormShow() { Edit1->setFocus(); }

TfmClientPhoneList::TfmClientPhoneList(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClientPhoneList"));
  SetCaption(QStringLiteral("Select Phone Number "));
  tblPhoneList.Name = QStringLiteral("tblPhoneList");
  // Wide enough for the longest name a caller lists ("Pref. Phone").
  tblPhoneList.FieldDefs().Add(QStringLiteral("PhoneType"), ftString, 12);
  tblPhoneList.FieldDefs().Add(QStringLiteral("PhoneNumber"), ftString, 12);
  // Opened empty before the grid is bound, so the grid has its two columns from the start.
  tblPhoneList.Open();
  DSphoneList.setDataSet(&tblPhoneList);
  auto* v = new QVBoxLayout(this);
  Grid = new TDBGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setAccessibleName(QStringLiteral("Phone Numbers"));
  Grid->setReadOnly(true);
  Grid->setDataSource(&DSphoneList);
  // A double-click accepts the current phone row.
  Grid->OnDblClick = [this] { SetModalResult(mrOk); };
  v->addWidget(Grid, 1);
  AddOkCancelButtons(this, v, OKBtn, CancelBtn);
  resize(300, 260);
}

TfmClientPhoneList::~TfmClientPhoneList() = default;
