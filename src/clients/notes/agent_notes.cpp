/*
 * Hosts the agent's notebook: a grid of note descriptions from ANOTE beside a rich-text editor
 * showing the current row's NoteText. Data-source signals reload the editor whenever the row
 * changes or the table leaves edit state. Typing puts the row into edit, and BeforePost copies the
 * editor's RTF into NoteText, so each post saves what is shown. updateStates enables Save and
 * Cancel only during an edit, and Add, Delete and Exit only outside one. The global fmANoteList
 * refers to the open window.
 */
#include "clients/notes/agent_notes.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/notes/notes_pane.h"
#include "core/main/main_window.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"

// Passed to the main window's child-window registration. The destructor clears it only while it
// still points at this window.
TfmANoteList* fmANoteList = nullptr;

namespace {
bool editing(const TDataSet& ds) { return EditingNote(ds); }
}  // namespace

TfmANoteList::TfmANoteList(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmANoteList"));
  SetCaption(QStringLiteral("Agent Notes"));
  HelpContext = kAgentNotesHelpContext;
  SetDefaultCloseAction(caFree);
  // Binds DBanote to ANOTE in dbKLDS with DSanote as its source. The table is opened in FormShow,
  // not here.
  DeclareTables({{DBanote, "dbKLDS", "ANOTE", {.name = "DBanote", .source = &DSanote}}});

  auto* v = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  split->setObjectName(QStringLiteral("Splitter"));
  v->addWidget(split, 1);
  auto* left = new QWidget(split);
  left->setObjectName(QStringLiteral("DescriptionPanel"));
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("&Note Descriptions"), left);
  lv->addWidget(label);
  db_note_desc = new TDBGrid(left);
  db_note_desc->setObjectName(QStringLiteral("db_note_desc"));
  db_note_desc->setAccessibleName(QStringLiteral("Note Descriptions"));
  db_note_desc->setDataSource(&DSanote);
  // The list shows the descriptions (the table's key) under a caption; the
  // note itself is in the editor.
  db_note_desc->setColumns({TDBGridColumn{QStringLiteral("NoteID"), QStringLiteral("Description")}});
  // One column, as wide as the list: its title shows whole in the panel
  // rather than centred over the description's full length, most of it out
  // of view.
  db_note_desc->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  label->setBuddy(db_note_desc);
  lv->addWidget(db_note_desc, 1);
  split->addWidget(left);
  Panel = new TRichEditPanel(split);
  Panel->setObjectName(QStringLiteral("WPPanel"));
  split->addWidget(Panel);
  split->setStretchFactor(1, 1);
  QFont f = Panel->WPT->font();
  f.setPointSize(11);
  Panel->WPT->setFont(f);

  auto tool = [&](const char* name, const QString& hint) { return AddNoteTool(*Panel, name, hint); };
  NewSBtn = tool("NewSBtn", QStringLiteral("Add Note"));
  DeleteSBtn = tool("DeleteSBtn", QStringLiteral("Delete Note"));
  SaveWPToolButton = tool("SaveWPToolButton", QStringLiteral("Save Changes"));
  CancelWPToolButton = tool("CancelWPToolButton", QStringLiteral("Cancel Changes"));
  FileExitSBtn = tool("FileExitSBtn", QStringLiteral("Exit Agent Notes"));
  connect(NewSBtn, &QToolButton::clicked, this, [this] { NewSBtnClick(); });
  connect(DeleteSBtn, &QToolButton::clicked, this, [this] { DeleteSBtnClick(); });
  connect(SaveWPToolButton, &QToolButton::clicked, this, [this] { SaveWPToolButtonClick(); });
  connect(CancelWPToolButton, &QToolButton::clicked, this, [this] { CancelWPToolButtonClick(); });
  connect(FileExitSBtn, &QToolButton::clicked, this, [this] { FileExitSBtnClick(); });

  // The notebook belongs to no person: only date and time fields merge.
  Panel->Category = QStringLiteral("AgentNotes");
  Panel->setMergeRow(nullptr, TMergeRowKind::None);
  Panel->Command(QStringLiteral("FormatTabs1"))->setVisible(false);
  connect(Panel, &TRichEditPanel::modificationChanged, this, [this](bool m) { textModified(m); });
  connect(&DSanote, &TDataSource::scrolled, this, [this] { showNote(); });
  connect(&DSanote, &TDataSource::dataSetChanged, this, [this] { showNote(); });
  // While the row is in edit the editor is not reloaded, so a state change never overwrites typed
  // text. The buttons are updated either way.
  connect(&DSanote, &TDataSource::stateChanged, this, [this] {
    if (!editing(DBanote)) showNote();
    updateStates();
  });
  // The RTF is taken at post time, so all text typed since the row entered edit is stored.
  DBanote.BeforePost = [this](TDataSet& d) { d.FieldByName(QStringLiteral("NoteText"))->setAsBlob(Panel->rtf()); };
  resize(760, 480);
}

TfmANoteList::~TfmANoteList() {
  // Disables the main window's shared AgentNotesSBTimer before the window goes.
  setTimer(false);
  if (fmANoteList == this) fmANoteList = nullptr;
}

void TfmANoteList::FormCreate() {
  if (fmMain && fmMain->UserIni())
    Panel->documentFolder = fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
  // The panel takes over the main window's AgentNotesSBTimer, which setTimer enables only while
  // this window is active.
  if (fmMain && fmMain->RxTimerList1)
    Panel->takeOverTimer(fmMain->RxTimerList1->Find(QStringLiteral("AgentNotesSBTimer")), this);
  storage_ = new TFormStorage(this, QStringLiteral("AgentNotesWindow"));
  KeepNotesView(*storage_, Panel);
  storage_->KeepSize(findChild<QWidget*>(QStringLiteral("DescriptionPanel")), Qt::Horizontal);
  storage_->SetActive(true);
  updateStates();
}

void TfmANoteList::FormShow() {
  if (!DBanote.Active()) {
    // If opening fails, the window shows with the table closed; updateStates then keeps Add and
    // Delete disabled, and the NoteText column stays as it was.
    if (!DataGuard([this] {
          DBanote.Open();
          DBanote.First();
        }))
      return;
    db_note_desc->setColumnVisible(QStringLiteral("NoteText"), false);
  }
  showNote();
  Panel->WPT->setFocus();
}

void TfmANoteList::setTimer(bool enabled) {
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("AgentNotesSBTimer"))) t->SetEnabled(enabled);
}

void TfmANoteList::FormActivate() { setTimer(true); }
void TfmANoteList::FormDeactivate() { setTimer(false); }

bool TfmANoteList::Editing() const { return editing(DBanote); }

void TfmANoteList::showNote() {
  if (editing(DBanote)) return;
  // loading_ marks the reload, so the modificationChanged signal it causes is not taken as typing.
  loading_ = true;
  ShowNoteText(*Panel, DBanote);
  loading_ = false;
  updateStates();
}

void TfmANoteList::updateStates() {
  const bool pending = editing(DBanote);
  SaveWPToolButton->setEnabled(pending);
  CancelWPToolButton->setEnabled(pending);
  NewSBtn->setEnabled(!pending && DBanote.Active());
  // Delete needs a current row, so an open but empty ANOTE leaves it disabled.
  DeleteSBtn->setEnabled(!pending && DBanote.Active() && !DBanote.IsEmpty());
  FileExitSBtn->setEnabled(!pending);
}

void TfmANoteList::textModified(bool modified) {
  if (loading_ || !modified) return;
  // The first real change puts the current row into edit. If Edit is refused, showNote is queued
  // to restore the stored text.
  EditNoteOnTyping(this, DBanote, [this] { showNote(); });
}

void TfmANoteList::NewSBtnClick() {
  // Ignored while a note is pending or the table is closed, so an unsaved note is never replaced
  // by a new row.
  if (!DBanote.Active() || editing(DBanote)) return;
  // If Append fails, the editor keeps showing the current note.
  if (!DataGuard([this] { DBanote.Append(); })) return;
  loading_ = true;
  Panel->loadRtf(QByteArray());
  Panel->WPT->setReadOnly(false);
  loading_ = false;
  Panel->ApplyDefaults();
  db_note_desc->setFocus();
}

void TfmANoteList::SaveWPToolButtonClick() {
  // A refused post is reported by PostNote, and the row stays in edit with the typed text.
  if (editing(DBanote)) PostNote(DBanote);
}

void TfmANoteList::CancelWPToolButtonClick() {
  // After the cancel, showNote reloads the stored text of the current row.
  if (editing(DBanote)) DataGuard([this] { DBanote.Cancel(); });
  showNote();
  Panel->WPT->setFocus();
}

void TfmANoteList::DeleteSBtnClick() {
  // DeleteNoteAsked asks first and does nothing on a closed or empty table or while a note is
  // pending.
  if (DeleteNoteAsked(DBanote)) showNote();
}

void TfmANoteList::FormCloseQuery(bool& canClose) {
  if (!editing(DBanote)) return;
  if (MessageDlg(QString::fromLatin1(kSaveChanges), mtConfirmation, mbYesNo) == mrYes) {
    // A refused save (a description that exists) keeps the window open
    // with the note as typed.
    canClose = PostNote(DBanote);
  } else {
    DataGuard([this] { DBanote.Cancel(); });
  }
}

void TfmANoteList::FormClose(TCloseAction& action) {
  // The placement is saved before the table closes, and action is set to caFree so the window is
  // deleted on close.
  if (storage_) storage_->SavePlacement();
  DBanote.Close();
  setTimer(false);
  action = caFree;
}

void RegisterAgentNotes(TfmMain& main) {
  TfmMain* frame = &main;
  // The factory captures the main window and creates the form with it each time the command or
  // tool button needs a new window.
  main.RegisterChildWindow<TfmANoteList>(QStringLiteral("Notes1"), fmANoteList,
                                         [frame] { return CreateForm<TfmANoteList>(frame); });
}
