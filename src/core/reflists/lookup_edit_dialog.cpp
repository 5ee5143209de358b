/*
 * Edits and picks entries of the reference list chosen by Tag; RefListDef(Tag) supplies its
 * database, table, column, caption and print title. FormShow opens DBlookup once and fills
 * ListBox1 in case-insensitive order. A click on a row moves the table to the matching record, and
 * Edit, Delete and Print rely on that position. Add, Edit and Delete change the table, patch the
 * list in place and set ListChanged. PickReferenceEntry runs the dialog modally and returns the
 * chosen text.
 */
#include "core/reflists/lookup_edit_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "core/reflists/reference_lists.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"

// The dialog owns the table; it stays closed until the first FormShow, when Tag is known.
TfmLookupEditFromBtn::TfmLookupEditFromBtn(QWidget* owner) : TForm(owner), DBlookup(std::make_unique<TTable>()) {
  setObjectName(QStringLiteral("fmLookupEditFromBtn"));
  HelpContext = kLookupEditHelpContext;
  auto* outer = new QHBoxLayout(this);
  ListBox1 = Named(new QListWidget(this), "ListBox1", QStringLiteral("Entries"));
  outer->addWidget(ListBox1, 1);
  auto* buttons = new QVBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = Named(new QPushButton(QString::fromLatin1(caption), this), name);
    buttons->addWidget(b);
    return b;
  };
  AddBtn = button("AddBtn", "&Add");
  EditBtn = button("EditBtn", "&Edit");
  DeleteBtn = button("DeleteBtn", "&Delete");
  PrintBtn = button("PrintBtn", "&Print");
  buttons->addStretch();
  CloseBtn = button("CloseBtn", "&Close");
  SelectBtn = button("SelectBtn", "&Select");
  SelectBtn->setToolTip(QStringLiteral("Close And Select Current Item"));
  SelectBtn->setDefault(true);
  // Close ends with mrCancel and Select with mrOk; Escape acts as Close.
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetButtonModalResult(SelectBtn, this, mrOk);
  SetCancelButton(CloseBtn);
  outer->addLayout(buttons);
  resize(420, 360);

  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  // A double-click ends the dialog as Select does, with the clicked row current.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });

  // Every list shares the placement stored under "LookupFilesWindow", whatever its Tag.
  FormStorage1 = new TFormStorage(this, QStringLiteral("LookupFilesWindow"));
  FormStorage1->SetActive(true);
}

TfmLookupEditFromBtn::~TfmLookupEditFromBtn() = default;

// An unknown Tag falls back to the column "Name".
QString TfmLookupEditFromBtn::column() const {
  const TRefListDef* def = RefListDef(Tag);
  return def ? QLatin1String(def->column) : QStringLiteral("Name");
}

void TfmLookupEditFromBtn::FormShow() {
  const TRefListDef* def = RefListDef(Tag);
  if (!def) return;
  // The table is opened only on the first show, and later shows just refill the list. After an
  // open error the table stays inactive and every button that tests Active does nothing.
  if (!DBlookup->Active()) {
    DeclareTables({{*DBlookup, QLatin1String(def->database), QLatin1String(def->table)}});
    SetCaption(QLatin1String(def->caption));
    try {
      DBlookup->Open();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
      return;
    }
  }
  fillList();
}

void TfmLookupEditFromBtn::fillList() {
  TBusyCursor busy;
  ListBox1->clear();
  TField* f = DBlookup->FieldByName(column());
  for (DBlookup->First(); !DBlookup->Eof(); DBlookup->Next()) {
    insertSorted(f->AsString());
    // Keeps the window responsive while a long table is read.
    ProcessMessages();
  }
  // The table returns to its first record, which need not be the list's first row. Setting the
  // current row does not fire itemClicked, so the two stay apart until a row is clicked.
  DBlookup->First();
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

// The list keeps its entries in alphabetical order, letter case ignored.
int TfmLookupEditFromBtn::insertSorted(const QString& text) {
  // Binary search for the first position whose text sorts after `text`, so equal entries go after
  // existing ones. Example: inserting "banana" into ["apple", "Cherry"] checks mid 1 ("Cherry"
  // sorts after it, so hi=1), then mid 0 ("apple" does not, so lo=1), and inserts at 1.
  int lo = 0, hi = ListBox1->count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (QString::compare(ListBox1->item(mid)->text(), text, Qt::CaseInsensitive) <= 0) lo = mid + 1;
    else hi = mid;
  }
  ListBox1->insertItem(lo, text);
  return lo;
}

QString TfmLookupEditFromBtn::SelectedItem() const {
  QListWidgetItem* it = ListBox1->currentItem();
  return it && ListBox1->currentRow() >= 0 ? it->text() : QString();
}

bool TfmLookupEditFromBtn::SelectItem(const QString& text) {
  // The first case-insensitive match wins.
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
      ListBox1->setCurrentRow(i);
      return true;
    }
  return false;
}

bool TfmLookupEditFromBtn::locateSelected() {
  if (!DBlookup->Active() || ListBox1->currentRow() < 0) return false;
  // Looks up the table's key with the list text and shows the error message when no record is
  // found.
  if (DBlookup->FindKey({SelectedItem()})) return true;
  MessageDlg(QString::fromLatin1(kErrorLocatingItem), mtError, mbOK);
  return false;
}

void TfmLookupEditFromBtn::ListBox1Click() { locateSelected(); }

void TfmLookupEditFromBtn::AddBtnClick() {
  if (!DBlookup->Active()) return;
  QString text;
  if (!InputQuery(QStringLiteral("Add Item"), QString(), text)) return;
  // An empty entry could never be told apart from "no entry" in the rows
  // that name it.
  if (text.trimmed().isEmpty()) return;
  // Entries of list 9 are stored in upper case.
  if (Tag == 9) text = text.toUpper();
  try {
    DBlookup->Insert();
    DBlookup->FieldByName(column())->setAsString(text);
    DBlookup->Post();
  } catch (const EDatabaseError& e) {
    // Drops the half-made record so that the table does not stay in insert state.
    if (DBlookup->State() == dsInsert) DBlookup->Cancel();
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // The list shows the value as the table stored it, not as typed.
  ListBox1->setCurrentRow(insertSorted(DBlookup->FieldByName(column())->AsString()));
  ListChanged = 1;
}

void TfmLookupEditFromBtn::EditBtnClick() {
  if (ListBox1->currentRow() < 0 || !DBlookup->Active()) return;
  const QString old = SelectedItem();
  QString text = old;
  if (!InputQuery(QStringLiteral("Edit Item"), QString(), text)) return;
  if (text.trimmed().isEmpty()) return;
  if (Tag == 9) text = text.toUpper();
  // Lists 1 to 4 are renamed through RenameReferenceEntry after the confirmation, not by editing
  // the field. The table is then refreshed and repositioned on the new text.
  if (Tag >= 1 && Tag <= 4) {
    if (MessageDlg(RenameQuestion(Tag), mtConfirmation, mbYes | mbNo) != mrYes) return;
    try {
      TBusyCursor busy;
      RenameReferenceEntry(Tag, old, text);
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
      return;
    }
    DBlookup->Refresh();
    DBlookup->FindKey({text});
  } else {
    if (!locateSelected()) return;
    try {
      DBlookup->Edit();
      DBlookup->FieldByName(column())->setAsString(text);
      DBlookup->Post();
    } catch (const EDatabaseError& e) {
      if (DBlookup->State() == dsEdit) DBlookup->Cancel();
      MessageDlg(e.Message(), mtError, mbOK);
      return;
    }
  }
  // Falls back to the typed text when the read-back value is empty.
  const QString stored = DBlookup->FieldByName(column())->AsString();
  // Takes out the old row and re-inserts the new text at its sorted place.
  delete ListBox1->takeItem(ListBox1->currentRow());
  ListBox1->setCurrentRow(insertSorted(stored.isEmpty() ? text : stored));
  ListChanged = 1;
}

void TfmLookupEditFromBtn::DeleteBtnClick() {
  if (ListBox1->currentRow() < 0 || !locateSelected()) return;
  const QString entry = SelectedItem();
  int refs = 0;
  try {
    TBusyCursor busy;
    refs = CountReferences(Tag, entry);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // An entry that any row still references is never deleted.
  if (refs > 0) {
    MessageDlg(QString::fromLatin1(kReferencesExist), mtInformation, mbOK);
    return;
  }
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedItem), mtConfirmation, mbYes | mbNo) != mrYes) return;
  try {
    DBlookup->Delete();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  const int row = ListBox1->currentRow();
  delete ListBox1->takeItem(row);
  // Selects the row that moved into the gap, or the new last row. Example: deleting row 4 of 5
  // leaves 4 rows, so qMin(4, 3) selects row 3.
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(qMin(row, ListBox1->count() - 1));
  ListChanged = 1;
}

void TfmLookupEditFromBtn::PrintBtnClick() {
  const TRefListDef* def = RefListDef(Tag);
  if (!def || !DBlookup->Active()) return;
  TReportSystem rs;
  rs.Title = QLatin1String(def->printTitle);
  rs.DefaultDest = rdPrinter;
  QString agent;
  // The agent's name is printed under the title when the agent table is open.
  if (fmMain && fmMain->State.DBagent.Active()) {
    if (TField* f = fmMain->State.DBagent.FindField(QStringLiteral("Name"))) agent = f->AsString();
  }
  const QString title = rs.Title;
  rs.OnPrintHeader = [title, agent](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 14);
    w.Home();
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), w.MarginLeft());
    w.PrintCenter(title, w.PageWidth() / 2);
    w.PrintRight(QStringLiteral("Page ") + QString::number(w.CurrentPage()), w.PageWidth() - w.MarginRight());
    w.NewLine();
    w.PrintCenter(agent, w.PageWidth() / 2);
    w.NewLines(2);
  };
  const QString field = column();
  TTable* table = DBlookup.get();
  // The raw table pointer is valid only while the dialog exists, so the report must run within
  // this call.
  rs.OnPrint = [table, field](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 10);
    TTablePrinter tp;
    tp.AddField(field, 6.0).Heading = QStringLiteral("Name");
    tp.DataSet = table;
    tp.Execute(w);
  };
  // Printing walks the table, so the bookmark brings back the record that was current.
  const TBookmark mark = DBlookup->GetBookmark();
  // OnPrintRun, when set, runs the report in place of Execute.
  if (OnPrintRun) OnPrintRun(rs);
  else rs.Execute();
  if (DBlookup->BookmarkValid(mark)) DBlookup->GotoBookmark(mark);
}

void TfmLookupEditFromBtn::FormClose(TCloseAction& action) {
  (void)action;
  if (DBlookup->Active()) {
    // A pending insert or edit is cancelled before closing, and the next FormShow reopens the
    // table.
    if (DBlookup->State() == dsEdit || DBlookup->State() == dsInsert) DBlookup->Cancel();
    DBlookup->Close();
  }
}

bool PickReferenceEntry(QWidget* owner, int tag, QString& entry, bool* listChanged) {
  TfmLookupEditFromBtn* f = CreateForm<TfmLookupEditFromBtn>(owner);
  // Tag must be set before ShowModal, because FormShow reads it.
  f->Tag = tag;
  const bool ok = f->ShowModal() == mrOk;
  // The selection is read before Free destroys the dialog.
  const QString chosen = f->SelectedItem();
  if (listChanged) *listChanged = f->ListChanged != 0;
  f->Free();
  // `entry` is left unchanged on cancel or an empty selection, but *listChanged is always written.
  if (!ok || chosen.isEmpty()) return false;
  entry = chosen;
  return true;
}
