/*
 * Builds and drives the client window's dependents page. AttachDependents runs once and adds the
 * buttons, the grid handlers and DBdepend's calc, before-post and after-post hooks.
 * FillDependentList rebuilds the grid from DBdepend. The grid holds only copies of each row's
 * texts, so commands read the selected DependentID from column 0 and, when they need the table
 * row, move DBdepend there through LocateSelectedDependent. Add and Edit go through runEditor,
 * which refills the grid afterwards; Delete and Move run the purge or the move handler, refresh
 * both tables and refill. dependBeforePost leaves the post mode on the window for the after-post
 * hook.
 */
#include "clients/dependents/dependents.h"

#include <QApplication>
#include <QEvent>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "clients/client_window.h"
#include "clients/contact_fields.h"
#include "clients/contact_key.h"
#include "clients/dependents/depend_edit.h"
#include "clients/linear_client.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {

// True while the dataset holds an unposted insert or edit. The commands use it to refuse work
// while the client row is being edited, and runEditor uses it to find a leftover edit to cancel.
bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

QString text(const TDataSet& row, const char* field) { return row.FieldByName(QLatin1String(field))->AsString(); }

// The page's buttons by object name.
QPushButton* pageButton(TfmClient& w, const char* name) {
  return w.findChild<QPushButton*>(QLatin1String(name));
}

// FillDependentList gives a household without dependents one row of empty texts, so "listed" means
// the first cell has text, not merely that a row exists. The grid and Edit, Delete and Move follow
// it, while Add is left as it is.
void updateButtons(TfmClient& w) {
  QTableWidget* grid = w.DependentList;
  const bool listed = grid->rowCount() > 0 && grid->item(0, 0) && !grid->item(0, 0)->text().isEmpty();
  grid->setEnabled(listed);
  // The empty row of a household without dependents is not drawn.
  if (grid->rowCount() > 0) grid->setRowHidden(0, !listed);
  for (const char* name : {"DependEditBtn", "DependDeleteBtn", "DependMoveBtn"})
    if (QPushButton* b = pageButton(w, name)) b->setEnabled(listed);
}

// The LCLIENT mode of the post in progress, kept on the window between its
// before- and after-post.
constexpr const char* kModeProperty = "dependLClientMode";

// Runs as DBdepend's BeforePost. The insert-or-update mode is stored on the window so that the
// AfterPost hook can pass UpdateLClient the mode decided here. An edited row's LastChanged is not
// touched here.
void dependBeforePost(TfmClient& w, TDataSet& d) {
  CopyPreferredPhone(d, /*defaultHome=*/true);
  ApplyContactNameRules(d, false);
  if (d.State() == dsInsert) d.FieldByName(QStringLiteral("LastChanged"))->setAsDateTime(QDateTime::currentDateTime());
  w.setProperty(kModeProperty, int(d.State() == dsInsert ? ulInsert : ulUpdate));
}

// Returns 0 when no row is current or the cell is missing, and also for the empty placeholder row,
// since empty text converts to 0. Every caller treats 0 as no dependent.
int selectedDependentId(TfmClient& w) {
  QTableWidget* grid = w.DependentList;
  const int row = grid->currentRow();
  if (row < 0 || !grid->item(row, 0)) return 0;
  return grid->item(row, 0)->text().toInt();
}

// The grid's columns take fixed shares of its width: ID, Name, Telephone,
// Relationship, DOB, SSN.
void sizeColumns(QTableWidget* grid) {
  // The shares add up to 1.0. For example, a 1000-pixel viewport gives 40, 250, 170, 180, 180 and
  // 180 pixels, each truncated to an int.
  static const double kShares[] = {0.04, 0.25, 0.17, 0.18, 0.18, 0.18};
  const int width = grid->viewport()->width();
  for (int c = 0; c < 6; ++c) grid->setColumnWidth(c, int(width * kShares[c]));
}

// Sizes the columns again on every resize of the watched grid. It returns false so the grid still
// handles the resize itself. It is created with the grid as parent and is deleted with it.
class GridResizeFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) sizeColumns(static_cast<QTableWidget*>(watched));
    return false;
  }
};

}  // namespace

// For example, FirstName "Ann", MI empty and LastName "Lee" give "Ann Lee"; with MI "B" the result
// is "Ann B Lee". A blank last name switches wholly to the trimmed Company.
QString DependentGridName(const TDataSet& row) {
  const QString last = text(row, "LastName").trimmed();
  if (last.isEmpty()) return text(row, "Company").trimmed();
  QStringList parts = {text(row, "FirstName").trimmed()};
  const QString mi = text(row, "MI").trimmed();
  if (!mi.isEmpty()) parts << mi;
  parts << last;
  return parts.join(QLatin1Char(' '));
}

// Each call adds another button bar and another set of connections, so it must run only once. The
// grid's parent page must already have a QVBoxLayout, because the layout is cast without a check.
void AttachDependents(TfmClient& w) {
  QWidget* page = w.DependentList->parentWidget();
  auto* bar = new QHBoxLayout;
  static_cast<QVBoxLayout*>(page->layout())->addLayout(bar);
  struct B {
    const char* name;
    const char* caption;
    const char* hint;
    void (*run)(TfmClient&);
  } buttons[] = {{"DependAddBtn", "Add", "Add New Dependent", AddDependent},
                 {"DependEditBtn", "Edit", "Edit Selected Dependent", EditDependent},
                 {"DependDeleteBtn", "Delete", "Delete Selected Dependent", DeleteDependent},
                 {"DependMoveBtn", "Move", "Move Dependent To Client", MoveDependent}};
  for (const B& b : buttons) {
    auto* button = new QPushButton(QLatin1String(b.caption), page);
    button->setObjectName(QLatin1String(b.name));
    button->setAccessibleName(QLatin1String(b.caption));
    button->setToolTip(QLatin1String(b.hint));
    bar->addWidget(button);
    // The function pointer is copied into the lambda so the connection does not refer to the local
    // array after this function returns.
    auto run = b.run;
    QObject::connect(button, &QPushButton::clicked, &w, [&w, run] { run(w); });
  }
  bar->addStretch(1);
  // A household without dependents has the grid disabled; it still reads
  // as an empty grid under its titles, not as a greyed-out one.
  QPalette look = w.DependentList->palette();
  // Copying the Active colours into the Disabled group keeps a disabled, empty grid looking like
  // an ordinary one.
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                   QPalette::Button, QPalette::Window})
    look.setColor(QPalette::Disabled, role, look.color(QPalette::Active, role));
  w.DependentList->setPalette(look);
  w.DependentList->horizontalHeader()->setStretchLastSection(false);
  w.DependentList->installEventFilter(new GridResizeFilter(w.DependentList));
  // Sizing the columns again each time the dependents page is entered uses the viewport width as
  // it stands at that moment.
  QObject::connect(&w, &TfmClient::pageEntered, w.DependentList, [&w](int page) {
    if (page == cpDependents) sizeColumns(w.DependentList);
  });
  QObject::connect(w.DependentList, &QTableWidget::cellDoubleClicked, &w, [&w] { EditDependent(w); });
  // A click moves DBdepend to the clicked dependent. A failed Locate throws, and DataGuard handles
  // it inside the slot.
  QObject::connect(w.DependentList, &QTableWidget::cellClicked, &w, [&w] { DataGuard([&w] { LocateSelectedDependent(w); }); });

  // The editor's age box.
  w.DBdepend.AddCalcField(QStringLiteral("Calc_aged"), ftFloat);
  // Calc_aged takes ContactAge of the row whenever the calc event fires; the editor's age box
  // reads this field.
  w.DBdepend.OnCalcFields = [](TDataSet& d) { d.FieldByName(QStringLiteral("Calc_aged"))->setAsFloat(ContactAge(d)); };
  w.DBdepend.BeforePost = [&w](TDataSet& d) { dependBeforePost(w, d); };
  // Reads the mode that dependBeforePost stored for this post and updates DBlclient with it.
  w.DBdepend.AfterPost = [&w](TDataSet& d) { UpdateLClient(d, w.DBlclient, w.property(kModeProperty).toInt()); };
}

void FillDependentList(TfmClient& w) {
  QTableWidget* grid = w.DependentList;
  // The selected id is read before the rows are cleared, because clearing the grid loses the
  // selection.
  const int keep = selectedDependentId(w);
  grid->setRowCount(0);
  if (!w.DBdepend.Active()) {
    updateButtons(w);
    return;
  }
  TBusyCursor busy;
  struct Entry {
    QString sortText;
    QStringList cells;
  };
  std::vector<Entry> entries;
  DataGuard([&] {
    TDataSet& d = w.DBdepend;
    d.DisableControls();
    const TBookmark here = d.GetBookmark();
    // Walking the table between DisableControls and EnableControls keeps bound controls from
    // following every row. The bookmark taken first puts DBdepend back on the row it stood on, so
    // a refill does not move the table.
    for (d.First(); !d.Eof(); d.Next()) {
      const QString last = text(d, "LastName");
      Entry e;
      // For example, LastName "Lee", FirstName "Ann" and MI "B" give the key "LeeAnnB"; without a
      // last name the key is the company alone. stable_sort compares the keys ignoring case and
      // keeps table order for equal keys.
      e.sortText = last.isEmpty() ? text(d, "Company") : last + text(d, "FirstName") + text(d, "MI");
      TField* dob = d.FieldByName(QStringLiteral("DOB"));
      e.cells = {text(d, "DependentID"), DependentGridName(d), text(d, "PreferredPhone"), text(d, "Relationship"),
                 dob->IsNull() ? QString() : FormatDateTime(QStringLiteral("mmm d, yyyy"), dob->AsDate()),
                 text(d, "SSN")};
      entries.push_back(std::move(e));
    }
    if (here) DataGuard([&] { d.GotoBookmark(here); });
    d.EnableControls();
  });
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.sortText.compare(b.sortText, Qt::CaseInsensitive) < 0;
  });
  // A placeholder row of six empty texts; updateButtons hides it and disables the grid.
  if (entries.empty()) entries.push_back({QString(), QStringList(6, QString())});
  grid->setRowCount(int(entries.size()));
  int select = 0;
  for (int r = 0; r < int(entries.size()); ++r) {
    for (int c = 0; c < 6; ++c) grid->setItem(r, c, new QTableWidgetItem(entries[r].cells[c]));
    // For example, if keep is 17 and dependent 17 is now on row 3, row 3 is selected. If 17 is
    // gone, or keep is 0, row 0 is selected.
    if (keep && entries[r].cells[0].toInt() == keep) select = r;
  }
  grid->selectRow(select);
  grid->setCurrentCell(select, 0);
  updateButtons(w);
  if (!editing(w.DBdepend)) DataGuard([&w] { LocateSelectedDependent(w); });
}

// Looks up the dependent by the current client's ClientID plus the grid's DependentID. A grid id
// of 0 or less (no selection, or the placeholder row) returns without moving and without throwing.
void LocateSelectedDependent(TfmClient& w) {
  const int dep = selectedDependentId(w);
  if (dep <= 0 || !w.DBdepend.Active()) return;
  const int32_t clientId = w.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  if (!w.DBdepend.Locate(QStringLiteral("ClientID;DependentID"), {clientId, dep}))
    throw EDatabaseError(QString::fromLatin1(kUnableToLocateDependent));
}

namespace {

// Opens the editor on DBdepend; the row is posted by the editor's Save and
// cancelled here on any other result.
void runEditor(TfmClient& w, quint8 mode) {
  // With EnableGroup set, the editor is titled with the employee caption instead of the dependent
  // one.
  const bool business = w.DBclient.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean();
  auto* f = CreateForm<TfmDependEdit>(w, &w);
  f->SetCaption(QString::fromLatin1(business ? kEmployeeInformation : kDependentInformation));
  f->EditMode = mode;
  const int result = f->ShowModal();
  delete f;
  // Only the editor's Save posts. After any other result, an unposted row left in DBdepend is
  // cancelled here.
  if (result != mrOk && editing(w.DBdepend)) DataGuard([&w] { w.DBdepend.Cancel(); });
  // The id is read after a possible cancel, so it is the saved row or the row DBdepend returned
  // to.
  const int dep = w.DBdepend.IsEmpty() ? 0 : w.DBdepend.FieldByName(QStringLiteral("DependentID"))->AsInteger();
  // The refill reselects the previously selected id, so the loop below then moves the selection to
  // the row read above, for example a newly added one.
  FillDependentList(w);
  // Select the row just saved.
  for (int r = 0; r < w.DependentList->rowCount(); ++r)
    if (w.DependentList->item(r, 0)->text().toInt() == dep) w.DependentList->selectRow(r);
}

// Uses the same test as updateButtons: the first cell must hold text, which the placeholder row
// never does.
bool dependentListed(TfmClient& w) {
  QTableWidget* grid = w.DependentList;
  return grid->rowCount() > 0 && grid->item(0, 0) && !grid->item(0, 0)->text().isEmpty();
}

}  // namespace

void AddDependent(TfmClient& w) {
  // Add needs an open, non-empty client row that is not being edited; Add opens the editor with
  // mode 3 and Edit with mode 2.
  if (!w.DBclient.Active() || w.DBclient.IsEmpty() || editing(w.DBclient)) return;
  runEditor(w, 3);
}

void EditDependent(TfmClient& w) {
  if (!dependentListed(w) || editing(w.DBclient)) return;
  // If the selected row cannot be located, DataGuard reports failure and the editor is not opened.
  if (!DataGuard([&w] { LocateSelectedDependent(w); })) return;
  runEditor(w, 2);
}

void DeleteDependent(TfmClient& w) {
  if (!dependentListed(w)) {
    MessageDlg(QString::fromLatin1(kNoDependentsToDelete), mtWarning, mbOK);
    return;
  }
  if (editing(w.DBclient)) return;
  const int32_t clientId = w.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  // Asks for confirmation twice: first a general question, then one that names the client id, the
  // dependent id and the grid name.
  if (MessageDlg(QString::fromLatin1(kDeleteDependentQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  const int row = w.DependentList->currentRow();
  const int dep = selectedDependentId(w);
  const QString name = w.DependentList->item(row, 1)->text();
  if (MessageDlg(QString::fromLatin1(kDeletePurgeQuestion).arg(clientId).arg(dep).arg(name), mtConfirmation,
                 mbYesNo) != mrYes)
    return;
  // The dependent id is narrowed to int16_t for the purge. Afterwards both tables are refreshed,
  // FindClientKeepingOrder puts DBclient back on the same client, and the grid is refilled.
  RunClientPurge(&w, clientId, int16_t(dep));
  DataGuard([&w] {
    w.DBclient.Refresh();
    w.DBdepend.Refresh();
  });
  w.FindClientKeepingOrder(clientId);
  FillDependentList(w);
}

void MoveDependent(TfmClient& w) {
  // Returns without doing anything unless a move handler is installed.
  if (!dependentListed(w) || editing(w.DBclient) || !ClientMoveHandler()) return;
  if (MessageDlg(QString::fromLatin1(kMoveDependentQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  const int32_t clientId = w.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  const int dep = selectedDependentId(w);
  int32_t newId = 0;
  // A new client id is taken from DBclientid first; if that fails, nothing is moved.
  if (!DataGuard([&] { newId = NextClientID(w.DBclientid); })) return;
  // The handler receives the new key (dependent part 0) and the current client and dependent key,
  // in that order.
  ClientMoveHandler()(&w, TContactKey{newId, 0}, TContactKey{clientId, int16_t(dep)});
  DataGuard([&w] {
    w.DBclient.Refresh();
    w.DBdepend.Refresh();
  });
  FillDependentList(w);
}
