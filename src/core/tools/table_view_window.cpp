/*
 * Shows one table at a time in a grid through DataSource1, starting from the dbKLDS database and
 * switching to any folder the user browses to. The table combo, the index combo and the search box
 * all act on the single Table1. Choosing a table closes and reopens it, choosing an index changes
 * its order, and typing seeks the nearest key. The table password joins the session in FormCreate
 * and leaves it once, in FormClose or else in the destructor, with passwordAdded_ recording
 * whether it is still held.
 */
#include "core/tools/table_view_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"
#include "platform/win/paths.h"

TfmTableView* fmTableView = nullptr;

// Only the table and its data source are set up here; the table list is read in FormCreate and the
// first table opened in FormShow.
TfmTableView::TfmTableView(QWidget* owner, const QString& dataFolder, const QString& tablePassword,
                           std::function<QString(const QString&)> chooseFolder)
    : TForm(owner), dataFolder_(dataFolder), password_(tablePassword), chooseFolder_(std::move(chooseFolder)) {
  setObjectName(QStringLiteral("fmTableView"));
  SetCaption(QStringLiteral("Table Viewer"));
  HelpContext = kTableViewHelp;
  Table1.setTableType(ttParadox);
  Table1.setDatabaseName(QStringLiteral("dbKLDS"));
  DataSource1.setDataSet(&Table1);
  // Rows change only after the navigator's Edit or Insert.
  DataSource1.setAutoEdit(false);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto label = [this](const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, this);
    l->setBuddy(buddy);
    return l;
  };
  ComboBox1 = Named(new QComboBox(this), "ComboBox1", QStringLiteral("&Table Name"));
  DBIndexCombo1 = Named(new QComboBox(this), "DBIndexCombo1", QStringLiteral("Sort/Search &Order"));
  DBIndexCombo1->setToolTip(QStringLiteral("Sort/Search Order"));
  DirEdit = Named(new QLineEdit(this), "DirEdit", QStringLiteral("Database &Folder"));
  DirEdit->setToolTip(QStringLiteral("Database Folder"));
  DirEdit->setReadOnly(true);
  DirBtn = Named(new QToolButton(this), "DirBtn", QStringLiteral("Browse for folder"));
  DirBtn->setText(QStringLiteral("..."));
  Edit1 = Named(new QLineEdit(this), "Edit1", QStringLiteral("&Search"));
  Edit1->setToolTip(QStringLiteral("Search"));
  CloseBtn = Named(new QPushButton(QStringLiteral("Close"), this), "CloseBtn", QStringLiteral("Close"));
  top->addWidget(label(QStringLiteral("&Table Name"), ComboBox1), 0, 0);
  top->addWidget(ComboBox1, 1, 0);
  top->addWidget(label(QStringLiteral("Sort/Search &Order"), DBIndexCombo1), 0, 1);
  top->addWidget(DBIndexCombo1, 1, 1);
  top->addWidget(label(QStringLiteral("&Search"), Edit1), 0, 2);
  top->addWidget(Edit1, 1, 2);
  top->addWidget(CloseBtn, 1, 3);
  auto* dirRow = new QHBoxLayout;
  dirRow->addWidget(DirEdit, 1);
  dirRow->addWidget(DirBtn);
  top->addWidget(label(QStringLiteral("Database &Folder"), DirEdit), 2, 0);
  top->addLayout(dirRow, 3, 0, 1, 4);
  layout->addLayout(top);

  RxDBGrid1 = Named(new TDBGrid(this), "RxDBGrid1", QStringLiteral("Table rows"));
  RxDBGrid1->setDataSource(&DataSource1);
  layout->addWidget(RxDBGrid1, 1);
  DBNavigator1 = Named(new TDBNavigator(this), "DBNavigator1", QStringLiteral("Navigator"));
  DBNavigator1->setHints({QStringLiteral("First"), QStringLiteral("Prior"), QStringLiteral("Next"),
                          QStringLiteral("Last"), QStringLiteral("Insert"), QStringLiteral("Delete"),
                          QStringLiteral("Edit"), QStringLiteral("Save"), QStringLiteral("Cancel"),
                          QStringLiteral("Refresh")});
  DBNavigator1->setDataSource(&DataSource1);
  layout->addWidget(DBNavigator1);

  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int) { ComboBox1Change(); });
  connect(DBIndexCombo1, qOverload<int>(&QComboBox::activated), this, [this](int) { DBIndexCombo1Change(); });
  // DirEditBeforeDialog first gives an empty folder the desktop as its starting point. A cancelled
  // choice, which is empty, leaves everything unchanged.
  connect(DirBtn, &QToolButton::clicked, this, [this] {
    DirEditBeforeDialog();
    QString folder;
    if (chooseFolder_) {
      folder = chooseFolder_(DirEdit->text());
    } else {
      folder = QFileDialog::getExistingDirectory(this, QString(), DirEdit->text());
    }
    if (!folder.isEmpty()) DirEditAfterDialog(folder);
  });
  // textEdited fires only on typing, not when the text is set from code.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString&) { Edit1Change(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  resize(760, 480);
}

TfmTableView::~TfmTableView() {
  // Covers a window destroyed without FormClose. FormClose clears the flag, so the password is
  // never removed twice.
  if (passwordAdded_) Session.RemovePassword(password_);
}

void TfmTableView::FormCreate() {
  // An empty password is never added, so nothing is removed for it later.
  if (!password_.isEmpty()) {
    Session.AddPassword(password_);
    passwordAdded_ = true;
  }
  FormStorage1 = new TFormStorage(this, QStringLiteral("TableViewerWindow"));
  FormStorage1->SetActive(true);
  ComboBox1->clear();
  QStringList names;
  try {
    Session.GetTableNames(QStringLiteral("dbKLDS"), QStringLiteral("*.*"), true, false, names);
  } catch (const EDatabaseError&) {
    // No main database: the user can still browse to a folder.
  }
  ComboBox1->addItems(names);
  // The first table is selected when there is one; FormShow then opens it.
  ComboBox1->setCurrentIndex(names.isEmpty() ? -1 : 0);
  DirEdit->setText(dataFolder_);
}

void TfmTableView::FormShow() {
  // Opens only once: a later show with the table already open, or with an empty list, does
  // nothing.
  if (Table1.Active() || ComboBox1->currentIndex() < 0) return;
  Table1.setTableName(ComboBox1->currentText());
  openTable();
}

void TfmTableView::openTable() {
  try {
    // A failed open is reported, but the index list is still rebuilt; it then holds only "No
    // Index" because the table is not active.
    Table1.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  fillIndexes();
}

void TfmTableView::fillIndexes() {
  DBIndexCombo1->clear();
  // "No Index" carries empty data, which DBIndexCombo1Change passes on as an empty index name.
  DBIndexCombo1->addItem(QString::fromLatin1(kNoIndexItem), QString());
  if (!Table1.Active()) return;
  // Indexes are shown by their fields, as a person knows them.
  int current = 0;
  for (const TIndexDef& d : Table1.IndexDefs()) {
    // Each item shows the index's fields and carries its name, or PRIMARY for the primary index.
    const QString name = d.Options & ixPrimary ? QStringLiteral("PRIMARY") : d.Name;
    DBIndexCombo1->addItem(d.Fields, name);
    // The item whose name matches the table's current index name without case is selected;
    // "ByCity" matches a definition named "BYCITY". The primary index never matches, so an empty
    // index name leaves item 0 selected.
    if (!(d.Options & ixPrimary) && d.Name.compare(Table1.IndexName(), Qt::CaseInsensitive) == 0)
      current = DBIndexCombo1->count() - 1;
  }
  DBIndexCombo1->setCurrentIndex(current);
}

void TfmTableView::ComboBox1Change() {
  if (Table1.Active()) {
    // The index name is cleared together with the close, so the previous table's index is not
    // applied to the next table.
    Table1.Close();
    Table1.setIndexName(QString());
  }
  if (ComboBox1->currentIndex() < 0) return;
  Table1.setTableName(ComboBox1->currentText());
  openTable();
}

void TfmTableView::DBIndexCombo1Change() {
  const QString name = DBIndexCombo1->currentData().toString();
  try {
    // PRIMARY and the empty data of "No Index" both become an empty index name, so both give the
    // primary order.
    Table1.setIndexName(name == QLatin1String("PRIMARY") ? QString() : name);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmTableView::DirEditBeforeDialog() {
  if (DirEdit->text().isEmpty()) DirEdit->setText(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

void TfmTableView::DirEditAfterDialog(const QString& folder) {
  DirEdit->setText(folder);
  Table1.Close();
  ComboBox1->clear();
  QStringList names;
  // The chosen folder is converted to its local form, which serves both for listing the tables and
  // as Table1's database name.
  const QString local = PathMap::toLocal(folder);
  try {
    Session.GetTableNames(local, QStringLiteral("*.*"), true, false, names);
  } catch (const EDatabaseError& e) {
    // A listing error is shown, but the method goes on with an empty list.
    MessageDlg(e.Message(), mtError, mbOK);
  }
  ComboBox1->addItems(names);
  Table1.setIndexName(QString());
  Table1.setDatabaseName(local);
  // With no tables, both combos are emptied of choices and Table1 stays closed.
  if (names.isEmpty()) {
    ComboBox1->setCurrentIndex(-1);
    fillIndexes();
    return;
  }
  ComboBox1->setCurrentIndex(0);
  Table1.setTableName(names.first());
  openTable();
}

void TfmTableView::Edit1Change() {
  if (!Table1.Active()) return;
  const QString text = Edit1->text();
  try {
    // The text is first tried as a string key. If the engine refuses it and the text parses as an
    // integer, "42" is tried as the number 42. Anything else, such as "4x" against a numeric key,
    // ends in the warning.
    Table1.FindNearest({text});
    return;
  } catch (const EDatabaseError&) {
  }
  bool isNumber = false;
  const int n = text.toInt(&isNumber);
  try {
    if (isNumber) {
      Table1.FindNearest({n});
      return;
    }
  } catch (const EDatabaseError&) {
  }
  MessageDlg(QString::fromLatin1(kInvalidKeySearch), mtWarning, mbOK);
}

void TfmTableView::FormClose(TCloseAction& action) {
  if (Table1.Active()) {
    // A row left in edit is given up, as the navigator's Cancel would.
    if (Table1.State() == dsEdit || Table1.State() == dsInsert) Table1.Cancel();
    Table1.Close();
  }
  if (passwordAdded_) {
    Session.RemovePassword(password_);
    passwordAdded_ = false;
  }
  // caFree has the form freed once it closes.
  action = caFree;
}
