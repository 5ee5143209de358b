#include "correspondence/letters/qw_edit_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/ui/control_names.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/notes/notes_dialogs.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/form_storage.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"

namespace {
constexpr int kQuickWriteEditorHelp = 4011;
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

TfmQWEdit::TfmQWEdit(QWidget* owner) : TForm(owner), DBqwrite(std::make_unique<TTable>()) {
  setObjectName(QStringLiteral("fmQWEdit"));
  SetCaption(QStringLiteral("Quick Write Word Processor"));
  HelpContext = kQuickWriteEditorHelp;
  MergeDocumentList = Named(new QComboBox(this), "MergeDocumentList", "Document Name");
  MergeDocumentList->setToolTip(QStringLiteral("Current Document"));
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn", "Close");
  qwMemo1 = Named(new TRichEditPanel(this), "qwMemo1", "Document");
  qwMemo1->pickMergeField = [this] { return PickMergeField(this); };
  buildMenus();
  auto* top = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Document &Name"), this);
  label->setBuddy(MergeDocumentList);
  top->addWidget(label);
  top->addWidget(MergeDocumentList, 1);
  top->addWidget(CloseBtn);
  auto* v = new QVBoxLayout(this);
  v->setMenuBar(MainMenu1);
  v->addLayout(top);
  v->addWidget(qwMemo1, 1);
  MergePreviewView = Named(new QTextEdit(this), "MergePreviewView", "Merge Preview");
  MergePreviewView->setReadOnly(true);
  MergePreviewView->hide();
  v->addWidget(MergePreviewView, 1);
  connect(MergeDocumentList, qOverload<int>(&QComboBox::activated), this, [this] { MergeDocumentListChange(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Exit1Click(); });
  connect(qwMemo1->WPT, &QTextEdit::textChanged, this, [this] {
    if (!editing_ && qwMemo1->isModified() && !DBqwrite->IsEmpty()) {
      editing_ = true;
      updateButtons();
    }
  });
  resize(760, 560);
}

TfmQWEdit::~TfmQWEdit() = default;

TIniFile* TfmQWEdit::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

void TfmQWEdit::buildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  auto item = [this](QMenu* m, const char* name, const QString& caption, auto slot, const QKeySequence& key = {}) {
    QAction* a = m->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
  New1 = item(file, "New1", QStringLiteral("&New..."), [this] { New1Click(); }, QKeySequence(QStringLiteral("Ctrl+N")));
  Delete1 = item(file, "Delete1", QStringLiteral("&Delete"), [this] { Delete1Click(); });
  Copy1 = item(file, "Copy1", QStringLiteral("&Copy"), [this] { Copy1Click(); });
  Copy1->setToolTip(QStringLiteral("Create a new document with a different name"));
  Save1 = item(file, "Save1", QStringLiteral("&Save"), [this] { Save1Click(); }, QKeySequence(QStringLiteral("Ctrl+S")));
  SaveAs1 = item(file, "SaveAs1", QStringLiteral("Save &As..."), [this] { SaveAs1Click(); });
  ChangeName1 = item(file, "ChangeName1", QStringLiteral("Change &Name..."), [this] { ChangeName1Click(); });
  Properties1 = item(file, "Properties1", QStringLiteral("Propert&ies..."), [this] {
    if (EditDocumentProperties(this, qwMemo1->document())) qwMemo1->setModified(true);
  });
  PageSetup1 = item(file, "PageSetup1", QStringLiteral("Page Set&up..."), [this] { qwMemo1->PageSetup1Click(); });
  Print1 = item(file, "Print1", QStringLiteral("&Print"), [this] { qwMemo1->PrintWPToolButtonClick(); });
  file->addSeparator();
  Exit1 = item(file, "Exit1", QStringLiteral("E&xit"), [this] { Exit1Click(); });

  QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
  item(edit, "Undo1", QStringLiteral("&Undo"), [this] { qwMemo1->UndoWPToolButtonClick(); }, QKeySequence(QStringLiteral("Ctrl+U")));
  item(edit, "Cut1", QStringLiteral("Cu&t"), [this] { qwMemo1->Cut1Click(); }, QKeySequence(QStringLiteral("Ctrl+X")));
  item(edit, "CopyText1", QStringLiteral("&Copy"), [this] { qwMemo1->Copy1Click(); }, QKeySequence(QStringLiteral("Ctrl+C")));
  item(edit, "Paste1", QStringLiteral("&Paste"), [this] { qwMemo1->Paste1Click(); }, QKeySequence(QStringLiteral("Ctrl+V")));
  item(edit, "SelectAll1", QStringLiteral("Select &All"), [this] { qwMemo1->SelectAll1Click(); }, QKeySequence(QStringLiteral("Ctrl+A")));
  item(edit, "ClearAll1", QStringLiteral("Cle&ar A&ll"), [this] { qwMemo1->WPT->clear(); });
  item(edit, "ClearTabs1", QStringLiteral("Clear Ta&bs"), [this] { qwMemo1->ClearTabsAll1Click(); });
  item(edit, "Find1", QStringLiteral("&Find..."), [this] { qwMemo1->Find1Click(); }, QKeySequence(QStringLiteral("Ctrl+F")));
  item(edit, "FindNext1", QStringLiteral("Find &Next"), [this] { qwMemo1->FindNext1Click(); }, QKeySequence(QStringLiteral("Ctrl+L")));
  item(edit, "Replace1", QStringLiteral("R&eplace..."), [this] { qwMemo1->Replace1Click(); }, QKeySequence(QStringLiteral("Ctrl+H")));
  Defaults1 = item(edit, "Defaults1", QStringLiteral("De&faults..."), [this] { ShowWPSetup(this, QStringLiteral("QuickWrite"), ini()); });

  QMenu* view = MainMenu1->addMenu(QStringLiteral("&View"));
  item(view, "Ruler1", QStringLiteral("&Ruler"), [this] { qwMemo1->RulerShowClick(!qwMemo1->WPRuler1->isVisible()); });
  item(view, "Inches1", QStringLiteral("&Inches"), [this] { qwMemo1->Inches1Click(); });
  item(view, "Centimeters1", QStringLiteral("&Centimeters"), [this] { qwMemo1->Centimeters1Click(); });
  item(view, "ShowNumbers1", QStringLiteral("&Show Numbers"), [this] { qwMemo1->ShowNumbers1Click(); });
  item(view, "ToolBar1", QStringLiteral("&Tool Bar"), [this] { qwMemo1->ToolbarShowClick(!qwMemo1->WPToolPanel1->isVisible()); });
  item(view, "StatusBar1", QStringLiteral("&Status Bar"), [this] { qwMemo1->StatusBarShowClick(!qwMemo1->WPStatusBar1->isVisible()); });
  item(view, "WordWrap1", QStringLiteral("&Word Wrap"), [this] { qwMemo1->WordWrap1Click(); });
  MergePreview1 = item(view, "MergePreview1", QStringLiteral("Merge Pre&view"), [this] {
    MergePreview1Click(MergePreview1->isChecked());
  });
  MergePreview1->setCheckable(true);
  MergePreview1->setEnabled(false);

  QMenu* insert = MainMenu1->addMenu(QStringLiteral("&Insert"));
  item(insert, "PageBreak1", QStringLiteral("Page &Break"), [this] { qwMemo1->InsertPageBreak1Click(); }, QKeySequence(QStringLiteral("Ctrl+B")));
  item(insert, "DateAndTime1", QStringLiteral("&Date and Time..."), [this] { qwMemo1->DateAndTime1Click(); });
  item(insert, "Symbol1", QStringLiteral("&Symbol..."), [this] { qwMemo1->InsertSymbol1Click(); });
  item(insert, "File1", QStringLiteral("Fi&le..."), [this] { qwMemo1->InsertFile1Click(); });
  item(insert, "Picture1", QStringLiteral("&Picture"), [this] { qwMemo1->InsertPicture1Click(); });
  MailMergeField1 = item(insert, "MailMergeField1", QStringLiteral("&Mail Merge Field..."),
                         [this] { qwMemo1->MailMergeField1Click(); }, QKeySequence(QStringLiteral("Ctrl+M")));

  QMenu* tools = MainMenu1->addMenu(QStringLiteral("&Tools"));
  item(tools, "CheckSpelling1", QStringLiteral("Check &Spelling..."), [this] { qwMemo1->CNoteSpellCheckClick(); }, QKeySequence(Qt::Key_F7));
  item(tools, "WordCount1", QStringLiteral("&Word Count..."), [this] {
    MessageDlg(QStringLiteral("Number of words: %1").arg(qwMemo1->wordCount()), mtInformation, mbOK);
  });

  SaveBtn = qwMemo1->WPToolPanel1->addAction(QStringLiteral("Save Changes"), this, [this] { Save1Click(); });
  SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
  CancelBtn = qwMemo1->WPToolPanel1->addAction(QStringLiteral("Cancel Changes"), this, [this] { CancelChangesClick(); });
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  updateButtons();
}

void TfmQWEdit::FormCreate() {
  (new TFormStorage(this, QStringLiteral("QuickWriteWindow")))->SetActive(true);
  DBqwrite->setDatabaseName(QStringLiteral("dbKLDS"));
  DBqwrite->setTableName(QStringLiteral("QWRITE"));
  DBqwrite->Open();
  if (TIniFile* f = ini()) qwMemo1->documentFolder = f->ReadString("Directories", "Document", QString());
  // The status bar's clock and lock marks run on the main window's shared
  // once-a-second timer, taken over while this window lives.
  if (fmMain && fmMain->RxTimerList1) {
    timer_ = fmMain->RxTimerList1->Find(QStringLiteral("QWTimer1"));
    if (timer_) timer_->SetOnTimer([this] { qwMemo1->StatusBarTimer(); }, this);
  }
}

void TfmQWEdit::FormActivate() {
  if (timer_) timer_->SetEnabled(true);
}

void TfmQWEdit::FormDeactivate() {
  if (timer_) timer_->SetEnabled(false);
}

void TfmQWEdit::FormShow() {
  MergePreview1->setEnabled(bool(MergeText));
  if (DBqwrite->IsEmpty()) {
    QString name;
    if (InputQuery(QStringLiteral("New Quick Write Document"), QStringLiteral("Description"), name) && !name.trimmed().isEmpty()) {
      name = name.left(64);
      try {
        DBqwrite->Append();
        DBqwrite->FieldByName("Name")->setAsString(name);
        DBqwrite->Post();
        DBqwrite->FlushBuffers();
        MergeDocumentList->addItem(name);
        selectName(name);
      } catch (const std::exception& e) {
        if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
        MessageDlg(QStringLiteral("ERROR: APPEND - ") + errorText(e), mtError, mbOK);
      }
    }
  }
  if (MergeDocumentList->count() == 0) {
    for (DBqwrite->First(); !DBqwrite->Eof(); DBqwrite->Next()) MergeDocumentList->addItem(DBqwrite->FieldByName("Name")->AsString());
    MergeDocumentList->setCurrentIndex(MergeDocumentList->count() > 0 ? 0 : -1);
  }
  if (MergeDocumentList->currentIndex() >= 0) FindDocument(MergeDocumentList->currentText());
  qwMemo1->WPT->setFocus();
}

bool TfmQWEdit::InEdit() const { return editing_; }

void TfmQWEdit::updateButtons() {
  SaveBtn->setEnabled(editing_);
  CancelBtn->setEnabled(editing_);
}

void TfmQWEdit::selectName(const QString& name) { MergeDocumentList->setCurrentIndex(MergeDocumentList->findText(name, Qt::MatchFixedString)); }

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
  on = on && bool(MergeText);
  MergePreview1->setChecked(on);
  if (on) {
    // A merged copy: the document itself keeps its fields.
    preview_ = std::make_unique<RichDocument>(qwMemo1->document().merged(MergeText));
    MergePreviewView->setDocument(preview_->textDocument());
  }
  MergePreviewView->setVisible(on);
  qwMemo1->setVisible(!on);
}

bool TfmQWEdit::FindDocument(const QString& name) {
  if (!DBqwrite->FindKey({name})) {
    MessageDlg(QStringLiteral("Unable to locate document"), mtWarning, mbOK);
    return false;
  }
  loadRow();
  return true;
}

bool TfmQWEdit::writeRow() {
  try {
    DBqwrite->Edit();
    DBqwrite->FieldByName("Comments")->setAsBlob(qwMemo1->rtf());
    DBqwrite->Post();
    DBqwrite->FlushBuffers();
  } catch (const std::exception& e) {
    if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
    MessageDlg(errorText(e), mtError, mbOK);
    return false;
  }
  qwMemo1->setModified(false);
  editing_ = false;
  updateButtons();
  return true;
}

void TfmQWEdit::AskToSave() {
  if (!editing_ || !qwMemo1->isModified()) {
    editing_ = false;
    updateButtons();
    return;
  }
  if (MessageDlg(QStringLiteral("Save Changes?"), mtConfirmation, mbYesNo) == mrYes) writeRow();
  else CancelChangesClick();
}

void TfmQWEdit::MergeDocumentListChange() {
  const QString chosen = MergeDocumentList->currentText();
  if (editing_) {
    // The row being left is the one the table still stands on.
    AskToSave();
  }
  FindDocument(chosen);
}

void TfmQWEdit::New1Click() {
  QString name;
  if (!InputQuery(QStringLiteral("New Quick Write Document"), QStringLiteral("Enter Name"), name)) return;
  AskToSave();
  name = name.left(64);
  try {
    DBqwrite->Append();
    DBqwrite->FieldByName("Name")->setAsString(name);
    DBqwrite->Post();
    DBqwrite->FlushBuffers();
  } catch (const std::exception& e) {
    if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
    MessageDlg(QStringLiteral("ERROR: APPEND - ") + errorText(e), mtError, mbOK);
    return;
  }
  MergeDocumentList->addItem(name);
  selectName(name);
  RichDocument empty;
  qwMemo1->setDocument(empty);
  if (TIniFile* f = ini()) ApplyWPDefaults(*qwMemo1, *f, QStringLiteral("QuickWrite"));
  editing_ = true;  // the new row waits for its first save
  qwMemo1->setModified(true);
  updateButtons();
  qwMemo1->WPT->setFocus();
}

void TfmQWEdit::Delete1Click() {
  if (DBqwrite->IsEmpty()) return;
  const QString name = DBqwrite->FieldByName("Name")->AsString();
  if (MessageDlg(QStringLiteral("Delete ") + name + QStringLiteral(", are you sure?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    DBqwrite->Delete();
    DBqwrite->FlushBuffers();
  } catch (const std::exception& e) {
    MessageDlg(errorText(e), mtError, mbOK);
    return;
  }
  editing_ = false;
  int i = MergeDocumentList->findText(name, Qt::MatchFixedString);
  if (i >= 0) MergeDocumentList->removeItem(i);
  if (MergeDocumentList->count() == 0) {
    qwMemo1->setDocument(RichDocument());
    Close();
    return;
  }
  i = std::min(std::max(i, 0), MergeDocumentList->count() - 1);
  MergeDocumentList->setCurrentIndex(i);
  FindDocument(MergeDocumentList->currentText());
}

void TfmQWEdit::Copy1Click() {
  QString name;
  if (!InputQuery(QStringLiteral("New Quick Write Document"), QStringLiteral("Description"), name)) return;
  name = name.left(64);
  const QByteArray text = qwMemo1->rtf();  // with unsaved changes
  try {
    if (editing_) {
      // The stored document keeps its text; the copy takes the edited one.
      editing_ = false;
    }
    DBqwrite->Append();
    DBqwrite->FieldByName("Name")->setAsString(name);
    DBqwrite->FieldByName("Comments")->setAsBlob(text);
    DBqwrite->Post();
    DBqwrite->FlushBuffers();
  } catch (const std::exception& e) {
    if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
    MessageDlg(errorText(e), mtError, mbOK);
    return;
  }
  MergeDocumentList->addItem(name);
  selectName(name);
  loadRow();
}

void TfmQWEdit::Save1Click() {
  if (!editing_) return;
  writeRow();
  qwMemo1->WPT->setFocus();
}

void TfmQWEdit::CancelChangesClick() {
  if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
  editing_ = false;
  loadRow();
}

bool TfmQWEdit::SaveAsFile(const QString& path) { return qwMemo1->SaveAs(path); }

void TfmQWEdit::SaveAs1Click() {
  QFileDialog dlg(this, QStringLiteral("Save"), qwMemo1->documentFolder,
                  QStringLiteral("Rich Text (*.RTF *.rtf);;Plain Text (*.TXT *.txt);;All Files (*)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QStringLiteral("RTF"));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  SaveAsFile(dlg.selectedFiles().first());
}

void TfmQWEdit::ChangeName1Click() {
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
  try {
    DBqwrite->Edit();
    DBqwrite->FieldByName("Name")->setAsString(name);
    DBqwrite->Post();
    DBqwrite->FlushBuffers();
  } catch (const std::exception& e) {
    if (DBqwrite->State() != dsBrowse) DBqwrite->Cancel();
    MessageDlg(errorText(e), mtError, mbOK);
    return;
  }
  const int i = MergeDocumentList->findText(old, Qt::MatchFixedString);
  if (i >= 0) MergeDocumentList->setItemText(i, name);
  DBqwrite->FindKey({name});
}

void TfmQWEdit::Exit1Click() {
  AskToSave();
  Close();
}

void TfmQWEdit::FormCloseQuery(bool& canClose) {
  if (editing_) {
    MessageDlg(QStringLiteral("Save or Cancel Changes First"), mtWarning, mbOK);
    canClose = false;
  }
}

void TfmQWEdit::FormClose(TCloseAction&) {
  if (timer_) timer_->SetEnabled(false);
  DBqwrite->Close();
}
