/*
 * Edits the named rich-text documents of the QWRITE table: the combo box lists each row's Name,
 * and the editor panel shows the current row's Comments blob. loadRow fills the editor from the
 * row the table stands on, and writeRow posts the editor's RTF back through postChange, which
 * cancels the row's change when the post fails. editing_ records unsaved changes and drives the
 * Save and Cancel tool buttons; AskToSave is consulted before switching documents, creating one or
 * exiting. FormCreate opens the table and takes over a shared timer, FormShow fills the list
 * (creating a first document when the table is empty), and FormClose stops the timer and closes
 * the table. When a MergeText function is set, a merge preview can show a merged copy in place of
 * the editor.
 */
#include "correspondence/letters/qw_edit_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

#include "core/main/main_window.h"
#include "platform/ui/control_names.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/wordproc/document_menus.h"
#include "correspondence/notes/notes_dialogs.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"

namespace {
// Help context number given to HelpContext in the constructor.
constexpr int kQuickWriteEditorHelp = 4011;
// Turns the UTF-8 what() text of a caught exception into the QString that the message dialogs
// show.
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs `change` on the table (an Append or Edit and the new values), posts
// the row and writes it through. On an error the row's change is cancelled
// and the error shown after `prefix`. True when the row was written.
bool postChange(TTable& t, const std::function<void()>& change, const QString& prefix = QString()) {
  try {
    change();
    t.Post();
    t.FlushBuffers();
    return true;
  } catch (const std::exception& e) {
    // Post can throw after Append or Edit has put the table in insert or edit state. Cancelling
    // returns it to browse, so the next command does not find a half-made row. A throw from change
    // before its Append or Edit leaves the table in browse, and nothing is cancelled.
    if (t.State() != dsBrowse) t.Cancel();
    MessageDlg(prefix + errorText(e), mtError, mbOK);
    return false;
  }
}
}  // namespace

// The table object is created here, but it is declared and opened only in FormCreate, so no row is
// read while the widgets are being built.
TfmQWEdit::TfmQWEdit(QWidget* owner) : TForm(owner), DBqwrite(std::make_unique<TTable>()) {
  setObjectName(QStringLiteral("fmQWEdit"));
  SetCaption(QStringLiteral("Quick Write Word Processor"));
  HelpContext = kQuickWriteEditorHelp;
  MergeDocumentList = Named(new QComboBox(this), "MergeDocumentList", "Document Name");
  MergeDocumentList->setToolTip(QStringLiteral("Current Document"));
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn", "Close");
  qwMemo1 = Named(new TRichEditPanel(this), "qwMemo1", "Document");
  qwMemo1->Category = QStringLiteral("QuickWrite");
  // Ctrl+B and Ctrl+U belong to Page Break and Undo here.
  qwMemo1->WPT->styleKeys = {Qt::Key_I};
  // Must run after qwMemo1 exists, because it adds the panel's command items and tool buttons. It
  // ends with updateButtons, which needs SaveBtn and CancelBtn to be set.
  buildMenus();
  auto* top = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Document &Name"), this);
  label->setBuddy(MergeDocumentList);
  top->addWidget(label);
  top->addWidget(MergeDocumentList, 1);
  top->addWidget(CloseBtn);
  auto* v = new QVBoxLayout(this);
  // The menu bar sits above the whole layout, outside the rows below it.
  v->setMenuBar(MainMenu1);
  v->addLayout(top);
  v->addWidget(qwMemo1, 1);
  // The preview takes the editor's slot with the same stretch; MergePreview1Click shows one of the
  // two and hides the other.
  MergePreviewView = Named(new QTextEdit(this), "MergePreviewView", "Merge Preview");
  MergePreviewView->setReadOnly(true);
  MergePreviewView->hide();
  v->addWidget(MergePreviewView, 1);
  // activated is emitted only for a user's choice and not for setCurrentIndex, so the selection
  // changes made by selectName and FormShow do not re-enter MergeDocumentListChange.
  connect(MergeDocumentList, qOverload<int>(&QComboBox::activated), this, [this] { MergeDocumentListChange(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Exit1Click(); });
  connect(qwMemo1->WPT, &QTextEdit::textChanged, this, [this] {
    // Enters edit on the first real change only. loadRow can also fire textChanged, but it clears
    // editing_ after loading. An empty table has no row to edit, so typing there never enters
    // edit.
    if (!editing_ && qwMemo1->isModified() && !DBqwrite->IsEmpty()) {
      editing_ = true;
      updateButtons();
    }
  });
  resize(760, 560);
}

TfmQWEdit::~TfmQWEdit() = default;

// Uses the window's own Ini when it is set, else the main window's user file, else null; callers
// skip their ini step on null.
TIniFile* TfmQWEdit::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

void TfmQWEdit::buildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // The window's own commands.
  auto item = [this](QMenu* m, const char* name, const QString& caption, auto slot, const QKeySequence& key = {}) {
    // A shortcut is set only when one is given, so the empty default leaves the action without
    // one.
    QAction* a = m->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  // The editor's commands, under this window's captions.
  TRichEditPanel* p = qwMemo1;
  QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
  New1 = item(file, "New1", QStringLiteral("&New..."), [this] { New1Click(); }, QKeySequence(QStringLiteral("Ctrl+N")));
  Delete1 = item(file, "Delete1", QStringLiteral("&Delete"), [this] { Delete1Click(); });
  Copy1 = item(file, "Copy1", QStringLiteral("&Copy"), [this] { Copy1Click(); });
  Copy1->setToolTip(QStringLiteral("Create a new document with a different name"));
  Save1 = item(file, "Save1", QStringLiteral("&Save"), [this] { Save1Click(); }, QKeySequence(QStringLiteral("Ctrl+S")));
  SaveAs1 = item(file, "SaveAs1", QStringLiteral("Save &As..."), [this] { SaveAs1Click(); });
  ChangeName1 = item(file, "ChangeName1", QStringLiteral("Change &Name..."), [this] { ChangeName1Click(); });
  Properties1 = item(file, "Properties1", QStringLiteral("Propert&ies..."), [this] {
    // Only a confirmed properties dialog marks the text modified.
    if (EditDocumentProperties(this, qwMemo1->document())) qwMemo1->setModified(true);
  });
  // The panel adds its own page setup, printer setup and print commands. The first string of each
  // triple is the object name that the findChild calls below look up to keep pointers and set a
  // tooltip.
  p->addCommandItems(file, this, {{"PageSetup1", "PageSetup1", "Page Set&up..."},
                                  {"PrinterSetup1", "PrinterSetupWPToolButton", "P&rinter Setup..."},
                                  {"Print1", "PrintWPToolButton", "&Print"}});
  PageSetup1 = file->findChild<QAction*>(QStringLiteral("PageSetup1"));
  Print1 = file->findChild<QAction*>(QStringLiteral("Print1"));
  file->findChild<QAction*>(QStringLiteral("PrinterSetup1"))->setToolTip(QStringLiteral("Change Printer/Settings"));
  file->addSeparator();
  Exit1 = item(file, "Exit1", QStringLiteral("E&xit"), [this] { Exit1Click(); });

  // Adds the shared document menus for the QuickWrite kind, edit, insert and view among them.
  // Defaults1 and MailMergeField1 are then picked out of those menus by object name.
  const TDocumentMenus menus = AddDocumentMenus(*p, MainMenu1, this, TDocumentWindow::QuickWrite);
  Defaults1 = menus.edit->findChild<QAction*>(QStringLiteral("Defaults1"));
  MailMergeField1 = menus.insert->findChild<QAction*>(QStringLiteral("MailMergeField1"));
  // Receives the check state Qt has just toggled; MergePreview1Click turns it off again when no
  // MergeText is set.
  MergePreview1 = item(menus.view, "MergePreview1", QStringLiteral("Merge Pre&view"), [this] {
    MergePreview1Click(MergePreview1->isChecked());
  });
  MergePreview1->setCheckable(true);
  // Stays disabled until FormShow, which enables it only when MergeText is set.
  MergePreview1->setEnabled(false);

  // Tool buttons of the library: new, delete and properties of a document,
  // save and cancel of its changes.
  auto tool = [this, p](const char* name, const QString& hint, auto slot) {
    // Tool buttons go on the panel's own tool bar. The widget created for each action gets the
    // same object name, and the hint as its accessible name, so it can be found and read like the
    // action.
    QAction* a = p->WPToolPanel1->addAction(hint, this, slot);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    if (QWidget* w = p->WPToolPanel1->widgetForAction(a)) {
      w->setObjectName(QLatin1String(name));
      w->setAccessibleName(hint);
    }
    return a;
  };
  tool("NewDocumentBtn", QStringLiteral("New Document"), [this] { New1Click(); });
  tool("DeleteDocumentBtn", QStringLiteral("Delete Document"), [this] { Delete1Click(); });
  tool("PropertiesBtn", QStringLiteral("Document Properties"), [this] { Properties1->trigger(); });
  SaveBtn = tool("SaveBtn", QStringLiteral("Save Changes"), [this] { Save1Click(); });
  CancelBtn = tool("CancelBtn", QStringLiteral("Cancel Changes"), [this] { CancelChangesClick(); });
  // Both buttons start disabled, because editing_ starts false.
  updateButtons();
}

// The storage is told to keep the notes view before it is made active, and the table is bound to
// its database and name before Open. The timer is looked up only when the main window and its
// timer list exist.
void TfmQWEdit::FormCreate() {
  auto* storage = new TFormStorage(this, QStringLiteral("QuickWriteWindow"));
  KeepNotesView(*storage, qwMemo1);
  storage->SetActive(true);
  // Binds DBqwrite to table QWRITE of database dbKLDS before it is opened.
  DeclareTables({{*DBqwrite, "dbKLDS", "QWRITE"}});
  DBqwrite->Open();
  // The document folder stays empty when there is no ini file or the key is absent.
  if (TIniFile* f = ini()) qwMemo1->documentFolder = f->ReadString("Directories", "Document", QString());
  // The status bar's clock and lock marks run on the main window's shared
  // once-a-second timer, taken over while this window lives.
  if (fmMain && fmMain->RxTimerList1) {
    timer_ = fmMain->RxTimerList1->Find(QStringLiteral("QWTimer1"));
    if (timer_) timer_->SetOnTimer([this] { qwMemo1->StatusBarTimer(); }, this);
  }
}

void TfmQWEdit::FormActivate() {
  // Only the active window's status bar ticks: activation starts the shared timer and deactivation
  // stops it.
  if (timer_) timer_->SetEnabled(true);
}

void TfmQWEdit::FormDeactivate() {
  if (timer_) timer_->SetEnabled(false);
}

void TfmQWEdit::FormShow() {
  // Checked again on every show, since an opener may set MergeText after construction.
  MergePreview1->setEnabled(bool(MergeText));
  // An empty table leaves nothing to edit, so the first show asks for a name and creates the first
  // document. Cancelling, or a name of blanks only, leaves the table empty.
  if (DBqwrite->IsEmpty()) {
    QString name;
    if (InputQuery(QStringLiteral("New Quick Write Document"), QStringLiteral("Description"), name) && !name.trimmed().isEmpty()) {
      // Names are cut to 64 characters before they are stored; a 70-character entry keeps its
      // first 64.
      name = name.left(64);
      const bool added = postChange(
          *DBqwrite,
          [&] {
            DBqwrite->Append();
            DBqwrite->FieldByName("Name")->setAsString(name);
          },
          QStringLiteral("ERROR: APPEND - "));
      if (added) {
        // The item is added here, so the count is no longer 0 and the fill loop below is skipped.
        // This is correct because the new row is the table's only row.
        MergeDocumentList->addItem(name);
        selectName(name);
      }
    }
  }
  // The list is filled from the table only while the combo is empty, normally on the first show.
  // After that, New, Copy, Delete and Change Name keep it in step with the table.
  if (MergeDocumentList->count() == 0) {
    // Walks every row in the table's order and leaves the table at Eof; FindDocument below
    // positions it again.
    for (DBqwrite->First(); !DBqwrite->Eof(); DBqwrite->Next()) MergeDocumentList->addItem(DBqwrite->FieldByName("Name")->AsString());
    MergeDocumentList->setCurrentIndex(MergeDocumentList->count() > 0 ? 0 : -1);
  }
  // Loads the selected document; when nothing is selected, the editor keeps what it had.
  if (MergeDocumentList->currentIndex() >= 0) FindDocument(MergeDocumentList->currentText());
  qwMemo1->WPT->setFocus();
}

bool TfmQWEdit::InEdit() const { return editing_; }

void TfmQWEdit::updateButtons() {
  SaveBtn->setEnabled(editing_);
  CancelBtn->setEnabled(editing_);
}

// MatchFixedString compares without regard to case. A name that is not in the list gives index -1,
// which clears the selection.
void TfmQWEdit::selectName(const QString& name) { MergeDocumentList->setCurrentIndex(MergeDocumentList->findText(name, Qt::MatchFixedString)); }

// An empty Comments blob gives a blank document; otherwise loadAny reads the stored text. editing_
// is cleared after setDocument, which undoes any edit state the load's textChanged set. An open
// merge preview is rebuilt for the new text.
void TfmQWEdit::loadRow() {
  RichDocument doc;
  const QByteArray rtf = DBqwrite->FieldByName("Comments")->AsBlob();
  if (!rtf.isEmpty()) doc.loadAny(rtf);
  qwMemo1->setDocument(doc);
  editing_ = false;
  updateButtons();
  if (MergePreview1->isChecked()) MergePreview1Click(true);
}

void TfmQWEdit::MergePreview1Click(bool on) {
  // Preview needs a merge function; without one the check is forced off and the editor stays
  // visible.
  on = on && bool(MergeText);
  MergePreview1->setChecked(on);
  if (on) {
    // A merged copy: the document itself keeps its fields.
    preview_ = std::make_unique<RichDocument>(qwMemo1->document().merged(MergeText));
    // The merged document is kept in the preview_ member because the view shows its text document,
    // which has to stay alive while it is on screen.
    MergePreviewView->setDocument(preview_->textDocument());
  }
  MergePreviewView->setVisible(on);
  qwMemo1->setVisible(!on);
}

bool TfmQWEdit::FindDocument(const QString& name) {
  // On a miss loadRow is skipped, so the editor keeps its previous text and editing_ is unchanged.
  if (!DBqwrite->FindKey({name})) {
    MessageDlg(QStringLiteral("Unable to locate document"), mtWarning, mbOK);
    return false;
  }
  loadRow();
  return true;
}

// Stores the editor's RTF in the current row's Comments. The modified flag and editing_ are
// cleared only on success, so a failed save keeps the text marked as unsaved.
bool TfmQWEdit::writeRow() {
  if (!postChange(*DBqwrite, [&] {
        DBqwrite->Edit();
        DBqwrite->FieldByName("Comments")->setAsBlob(qwMemo1->rtf());
      }))
    return false;
  qwMemo1->setModified(false);
  editing_ = false;
  updateButtons();
  return true;
}

bool TfmQWEdit::AskToSave() {
  // Nothing to save when no edit was started or the text is no longer modified; editing_ is
  // cleared either way.
  if (!editing_ || !qwMemo1->isModified()) {
    editing_ = false;
    updateButtons();
    return true;
  }
  // Yes returns writeRow's result, so false means the save failed and the caller must not move on.
  if (MessageDlg(QStringLiteral("Save Changes?"), mtConfirmation, mbYesNo) == mrYes) return writeRow();
  // No reloads the stored text through CancelChangesClick and counts as success.
  CancelChangesClick();
  return true;
}

void TfmQWEdit::MergeDocumentListChange() {
  // The chosen name is read first, because a failed save puts the combo back on the old name
  // below.
  const QString chosen = MergeDocumentList->currentText();
  // The row being left is the one the table still stands on. When its
  // changes could not be saved, they stay on screen, and so does it.
  if (editing_ && !AskToSave()) {
    selectName(DBqwrite->FieldByName("Name")->AsString());
    return;
  }
  // When the chosen name is no longer in the table, the warning is shown and the combo stays on
  // the chosen entry.
  FindDocument(chosen);
}

void TfmQWEdit::New1Click() {
  QString name;
  // The name is asked for before AskToSave, so cancelling the prompt leaves any pending changes
  // untouched.
  if (!InputQuery(QStringLiteral("New Quick Write Document"), QStringLiteral("Enter Name"), name)) return;
  // A failed save stops the new document, so the unsaved text is not lost.
  if (!AskToSave()) return;
  name = name.left(64);
  const bool added = postChange(
      *DBqwrite,
      [&] {
        DBqwrite->Append();
        DBqwrite->FieldByName("Name")->setAsString(name);
      },
      QStringLiteral("ERROR: APPEND - "));
  // On failure the error has already been shown, and neither the list nor the editor changes.
  if (!added) return;
  MergeDocumentList->addItem(name);
  selectName(name);
  RichDocument empty;
  qwMemo1->setDocument(empty);
  // The new document starts blank, with the user's word-processor defaults for this category
  // applied when an ini file is available.
  if (TIniFile* f = ini()) ApplyWPDefaults(*qwMemo1, *f, qwMemo1->Category);
  editing_ = true;  // the new row waits for its first save
  // Marked modified so that AskToSave and Save treat the blank new row as unsaved even before any
  // typing.
  qwMemo1->setModified(true);
  updateButtons();
  qwMemo1->WPT->setFocus();
}

void TfmQWEdit::Delete1Click() {
  // Works on the table's current row, which is the document on screen.
  if (DBqwrite->IsEmpty()) return;
  const QString name = DBqwrite->FieldByName("Name")->AsString();
  if (MessageDlg(QStringLiteral("Delete ") + name + QStringLiteral(", are you sure?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    // Delete and flush run outside postChange because there are no field values to post.
    DBqwrite->Delete();
    DBqwrite->FlushBuffers();
  } catch (const std::exception& e) {
    MessageDlg(errorText(e), mtError, mbOK);
    return;
  }
  // Any unsaved edits of the deleted row are dropped with it.
  editing_ = false;
  int i = MergeDocumentList->findText(name, Qt::MatchFixedString);
  if (i >= 0) MergeDocumentList->removeItem(i);
  // Deleting the last document empties the editor and closes the window. FormCloseQuery lets it
  // close because editing_ was just cleared.
  if (MergeDocumentList->count() == 0) {
    qwMemo1->setDocument(RichDocument());
    Close();
    return;
  }
  // Selects the entry now at the deleted one's position, or the last entry when the deleted one
  // was at the end. Deleting index 3 of 4 items leaves 3 items and selects index 2. A name missing
  // from the list (i = -1) selects index 0.
  i = std::min(std::max(i, 0), MergeDocumentList->count() - 1);
  MergeDocumentList->setCurrentIndex(i);
  FindDocument(MergeDocumentList->currentText());
}

void TfmQWEdit::Copy1Click() {
  QString name;
  if (!InputQuery(QStringLiteral("New Quick Write Document"), QStringLiteral("Description"), name)) return;
  name = name.left(64);
  const QByteArray text = qwMemo1->rtf();  // with unsaved changes
  // The stored document keeps its text; the copy takes the edited one. Until
  // the copy is written the changes are still the document's own, to be
  // saved or dropped (a name already taken refuses the copy).
  if (!postChange(*DBqwrite, [&] {
        DBqwrite->Append();
        DBqwrite->FieldByName("Name")->setAsString(name);
        DBqwrite->FieldByName("Comments")->setAsBlob(text);
      }))
    return;
  // The table now stands on the copy, whose stored text equals the editor's, so editing_ is
  // cleared. loadRow reloads the copy's row so the editor and the buttons match it.
  editing_ = false;
  MergeDocumentList->addItem(name);
  selectName(name);
  loadRow();
}

void TfmQWEdit::Save1Click() {
  // Save does nothing outside edit, so an unchanged document is not written again.
  if (!editing_) return;
  writeRow();
  qwMemo1->WPT->setFocus();
}

void TfmQWEdit::CancelChangesClick() {
  // Any pending table change is cancelled, then the stored text is reloaded over the editor's
  // changes.
  if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
  editing_ = false;
  loadRow();
}

// Writes the editor's text to a file through the panel; the table row is not touched.
bool TfmQWEdit::SaveAsFile(const QString& path) { return qwMemo1->SaveAs(path); }

void TfmQWEdit::SaveAs1Click() { qwMemo1->SaveAs1Click(); }

void TfmQWEdit::ChangeName1Click() {
  // Renaming is refused while the text has unsaved changes, so that the rename's post and the
  // text's save stay separate.
  if (editing_) {
    MessageDlg(QStringLiteral("Cannot Change Name While In Edit or Insert Mode.\rTry saving/cancelling changes then try again"),
               mtInformation, mbOK);
    return;
  }
  if (DBqwrite->IsEmpty()) return;
  const QString old = DBqwrite->FieldByName("Name")->AsString();
  QString name = old;
  if (!InputQuery(QStringLiteral("Change Document Name"), QStringLiteral("Enter Name"), name)) return;
  name = name.left(64);
  if (!postChange(*DBqwrite, [&] {
        DBqwrite->Edit();
        DBqwrite->FieldByName("Name")->setAsString(name);
      }))
    return;
  // The list entry is found by its old name, without regard to case, and renamed in place, so it
  // keeps its position.
  const int i = MergeDocumentList->findText(old, Qt::MatchFixedString);
  if (i >= 0) MergeDocumentList->setItemText(i, name);
  // Finds the row again by its new name, so the table stands on the renamed document.
  DBqwrite->FindKey({name});
}

void TfmQWEdit::Exit1Click() {
  // Closes only when pending changes were saved or dropped; a failed save keeps the window open.
  if (AskToSave()) Close();
}

// A close from outside Exit does not ask to save; while in edit it refuses instead.
void TfmQWEdit::FormCloseQuery(bool& canClose) {
  if (editing_) {
    MessageDlg(QStringLiteral("Save or Cancel Changes First"), mtWarning, mbOK);
    canClose = false;
  }
}

void TfmQWEdit::FormClose(TCloseAction&) {
  // Stops the shared timer so that it no longer drives this window's status bar after closing.
  if (timer_) timer_->SetEnabled(false);
  DBqwrite->Close();
}
