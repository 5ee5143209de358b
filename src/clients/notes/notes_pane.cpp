/*
 * Shared helpers for rich-text notes tables, and TNotesPane, the notes list and editor of one
 * client or dependent. The helpers load a row's NoteText into a panel, switch a row into edit on
 * the first typing, and post or delete with the table flushed; a note counts as locked when its
 * document comment is "L". TNotesPane binds its grid to the notes table and installs BeforeEdit,
 * BeforeDelete, OnNewRecord and BeforePost handlers on it, removing them in its destructor. It
 * reloads the editor from the data source's signals unless a note is being edited. Printing and
 * merge printing hold the row in edit only for the print and then cancel, so the heading or merged
 * text is never stored.
 */
#include "clients/notes/notes_pane.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"

namespace {

// A function-local static that SetSendNoteAsEmailHook replaces; while it is empty the e-mail
// button stays disabled and its click does nothing.
TSendNoteAsEmail& emailHook() {
  static TSendNoteAsEmail h;
  return h;
}

bool editing(const TDataSet& ds) { return EditingNote(ds); }

}  // namespace

bool EditingNote(const TDataSet& notes) {
  // Insert counts too, so a new unsaved row is protected like an edited one.
  return notes.Active() && (notes.State() == dsEdit || notes.State() == dsInsert);
}

QToolButton* AddNoteTool(TRichEditPanel& panel, const char* name, const QString& hint, QAction* before) {
  auto* b = new QToolButton(panel.WPToolPanel1);
  b->setObjectName(QLatin1String(name));
  b->setText(hint);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  panel.WPToolPanel1->insertWidget(before, b);
  return b;
}

bool ShowNoteText(TRichEditPanel& panel, TTable& notes) {
  // Returns whether a row was shown. With no row the editor is emptied and made read-only, so
  // nothing can be typed without a row to hold it.
  const bool have = notes.Active() && !notes.IsEmpty();
  panel.loadRtf(have ? notes.FieldByName(QStringLiteral("NoteText"))->AsBlob() : QByteArray());
  panel.setModified(false);
  panel.WPT->setReadOnly(!have);
  return have;
}

void EditNoteOnTyping(QObject* context, TTable& notes, std::function<void()> reshow) {
  if (EditingNote(notes) || !notes.Active() || notes.IsEmpty()) return;
  // If Edit is refused, reshow is queued to run after the current signal and restores the stored
  // text over what was typed; TNotesPane's BeforeEdit refuses a locked note.
  if (!DataGuard([&notes] { notes.Edit(); })) QMetaObject::invokeMethod(context, std::move(reshow), Qt::QueuedConnection);
}

bool PostNote(TTable& notes) {
  return DataGuard([&notes] {
    notes.DataEvent(deUpdateRecord);
    notes.Post();
    // The flush runs inside the guard, so a failing write is reported like a failed post.
    notes.FlushBuffers();
  });
}

bool DeleteNoteAsked(TTable& notes) {
  // Returns false without asking on a closed or empty table or while a note is pending.
  if (!notes.Active() || notes.IsEmpty() || EditingNote(notes)) return false;
  if (MessageDlg(QString::fromLatin1(kDeleteNoteQuestion), mtConfirmation, mbYesNo) != mrYes) return false;
  return DataGuard([&notes] {
    notes.Delete();
    notes.FlushBuffers();
  });
}

void SetSendNoteAsEmailHook(TSendNoteAsEmail hook) { emailHook() = std::move(hook); }

void MergeWithPersonOf(TRichEditPanel& panel, std::function<TContactKey()> person) {
  auto lclient = std::make_shared<TTable>();
  DeclareTables({{*lclient, "dbKLDS", "LCLIENT"}});
  // The person is read on each merge, so the row current at merge time is used. LCLIENT is opened
  // on the first merge and shared by the captured pointer.
  panel.mergeText = [lclient, person](int number, const QString& name) {
    const auto& text = RichEditServices().mergeFieldText;
    // Without a merge service every field merges as empty text.
    if (!text) return QString();
    const TContactKey key = person();
    bool found = false;
    DataGuard([&] {
      if (!lclient->Active()) lclient->Open();
      found = lclient->FindKey({key.ClientID, key.DependentID});
    });
    // A person missing from LCLIENT merges as no row rather than failing.
    return found ? text(lclient.get(), TMergeRowKind::Person, number, name)
                 : text(nullptr, TMergeRowKind::None, number, name);
  };
}

bool IsNoteLocked(const RichDocument& doc) { return doc.comment == QLatin1String("L"); }

QString NoteLockLine(const QDateTime& when, const QString& login) {
  const QString stamp = FormatDateTime(QStringLiteral("mm/dd/yyyy hh:nn:ss"), when);
  // With an empty login the " by …" part is left out.
  if (login.isEmpty()) return QStringLiteral("This note was locked %1").arg(stamp);
  return QStringLiteral("This note was locked %1 by %2").arg(stamp, login);
}

TNotesPane::TNotesPane(TOwnerKind kind, TTable& notes, TDataSet& person, QWidget* parent)
    : QWidget(parent), notes_(notes), person_(person), kind_(kind) {
  setObjectName(QStringLiteral("NotesPane"));
  // The category picks the Word Processing defaults for client or dependent notes.
  Category = kind == okClient ? QStringLiteral("ClientNotes") : QStringLiteral("DependentNotes");
  DScnote.setDataSet(&notes);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(this);
  outer->addWidget(split);
  auto* left = new QWidget(split);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  NoteList = new TDBGrid(left);
  NoteList->setObjectName(QStringLiteral("NoteList"));
  NoteList->setAccessibleName(QStringLiteral("Notes"));
  NoteList->setDataSource(&DScnote);
  NoteList->setColumns({TDBGridColumn{QStringLiteral("NoteDesc"), QStringLiteral("Description"), 200}});
  lv->addWidget(NoteList, 1);
  auto button = [&](QLayout* l, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, left);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(caption.isEmpty() ? hint : caption);
    b->setToolTip(hint);
    l->addWidget(b);
    return b;
  };
  auto* addDel = new QHBoxLayout;
  lv->addLayout(addDel);
  AddNoteBtn = button(addDel, "AddNoteBtn", QStringLiteral("Add"), QStringLiteral("Add Note"));
  DeleteNoteBtn = button(addDel, "DeleteNoteBtn", QStringLiteral("Delete"), QStringLiteral("Delete Note"));
  // The client pane puts Save and Cancel as push buttons under the list; the dependent pane puts
  // them as tools before the zoom buttons. Both kinds fill SaveNoteBtn and CancelNoteBtn, which
  // are connected through QAbstractButton::clicked.
  if (kind == okClient) {
    auto* record = new QHBoxLayout;
    lv->addLayout(record);
    SaveNoteBtn = button(record, "SaveNoteBtn", QStringLiteral("Save"), QStringLiteral("Save Changes"));
    CancelNoteBtn = button(record, "CancelNoteBtn", QStringLiteral("Cancel"), QStringLiteral("Cancel Changes"));
  }
  split->addWidget(left);

  Panel = new TRichEditPanel(split);
  Panel->setObjectName(QStringLiteral("WPPanel"));
  Panel->setAccessibleName(QStringLiteral("Note"));
  Panel->Category = Category;
  split->addWidget(Panel);
  split->setStretchFactor(1, 1);
  auto tool = [&](const char* name, const QString& hint, QAction* before) {
    return AddNoteTool(*Panel, name, hint, before);
  };
  if (kind == okDependent) {
    SaveNoteBtn = tool("SaveWPToolButton", QStringLiteral("Save Changes"), Panel->ZoomInAction);
    CancelNoteBtn = tool("CancelWPToolButton", QStringLiteral("Cancel Changes"), Panel->ZoomInAction);
  }
  // The lock and the e-mail follow the zoom buttons.
  NoteLockSBtn = tool("NoteLockSBtn", QStringLiteral("Note Lock"), Panel->FitWidthAction);
  SendAsEmailSBtn = tool("SendAsEmailSBtn", QStringLiteral("Send Note As E-Mail"), Panel->FitWidthAction);
  connect(AddNoteBtn, &QPushButton::clicked, this, [this] { AddNoteBtnClick(); });
  connect(DeleteNoteBtn, &QPushButton::clicked, this, [this] { DeleteNoteBtnClick(); });
  connect(SaveNoteBtn, &QAbstractButton::clicked, this, [this] { SaveNoteBtnClick(); });
  connect(CancelNoteBtn, &QAbstractButton::clicked, this, [this] { CancelNoteBtnClick(); });
  connect(NoteLockSBtn, &QToolButton::clicked, this, [this] { NoteLockSBtnClick(); });
  connect(SendAsEmailSBtn, &QToolButton::clicked, this, [this] { SendAsEmailSBtnClick(); });
  // What a person's notes do their own way: printing with the heading,
  // merge printing through the edit guard, Quick Merge, the lock panel.
  Panel->onPrint = [this] { PrintWPToolButtonClick(); };
  Panel->onMergePrint = [this](int copies) { MergePrint(copies); };
  Panel->setQuickMerge([this] { QuickMergeSBtnClick(); });
  Panel->lockText = [this] { return LockText(); };
  Panel->setMergeRow(&person_, TMergeRowKind::Person);
  connect(Panel, &TRichEditPanel::modificationChanged, this, [this](bool m) { textModified(m); });

  connect(&DScnote, &TDataSource::scrolled, this, [this] { ShowNote(); });
  connect(&DScnote, &TDataSource::dataSetChanged, this, [this] { ShowNote(); });
  connect(&DScnote, &TDataSource::activeChanged, this, [this](bool) { ShowNote(); });
  connect(&DScnote, &TDataSource::stateChanged, this, [this] {
    // While the row is in edit the editor is not reloaded, so typed text survives a state change.
    if (!editing(notes_)) ShowNote();
    updateStates();
  });

  // The handlers capture this, so the destructor removes them and the table, which the pane does
  // not own, no longer calls into a destroyed pane.
  notes_.BeforeEdit = [this](TDataSet&) { beforeEdit(); };
  notes_.BeforeDelete = [this](TDataSet&) {
    // The throw stops the delete; DeleteNoteAsked's DataGuard reports it and returns false.
    if (Locked()) throw ENoteLocked(QString::fromLatin1(kCannotDeleteLockedNote));
  };
  // A new row takes the person's ClientID, with DependentID 0 for a client and the dependent's own
  // number for a dependent.
  notes_.OnNewRecord = [this](TDataSet& n) {
    n.FieldByName(QStringLiteral("ClientID"))->setValue(person_.FieldByName(QStringLiteral("ClientID"))->Value());
    n.FieldByName(QStringLiteral("DependentID"))
        ->setAsInteger(kind_ == okClient ? 0 : person_.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  };
  // The RTF is stored at post time, including any lock line or comment set in the editor.
  notes_.BeforePost = [this](TDataSet& n) { n.FieldByName(QStringLiteral("NoteText"))->setAsBlob(Panel->rtf()); };
  ShowNote();
}

TNotesPane::~TNotesPane() {
  notes_.BeforeEdit = nullptr;
  notes_.BeforeDelete = nullptr;
  notes_.OnNewRecord = nullptr;
  notes_.BeforePost = nullptr;
  DScnote.setDataSet(nullptr);
}

bool TNotesPane::Editing() const { return editing(notes_); }

bool TNotesPane::Locked() const {
  // The lock is read from the document loaded in the editor, not from the stored field.
  return notes_.Active() && !notes_.IsEmpty() && IsNoteLocked(Panel->document());
}

void TNotesPane::beforeEdit() {
  // FPrintingNote lets the print heading put a locked note into edit; any other Edit of a locked
  // note throws.
  if (IsNoteLocked(Panel->document()) && !FPrintingNote) throw ENoteLocked(QString::fromLatin1(kRecordLocked));
}

void TNotesPane::ShowNote() {
  if (editing(notes_)) return;
  loading_ = true;
  const bool have = ShowNoteText(*Panel, notes_);
  loading_ = false;
  NoteList->setToolTip(have ? notes_.FieldByName(QStringLiteral("NoteDesc"))->AsString() : QString());
  Panel->StatusBarTimer();
  updateStates();
}

QString TNotesPane::LockText() const {
  if (!notes_.Active() || notes_.IsEmpty()) return QString();
  return IsNoteLocked(Panel->document()) ? QStringLiteral("Locked") : QStringLiteral("Unlocked");
}

void TNotesPane::updateStates() {
  const bool pending = editing(notes_);
  const bool have = notes_.Active() && !notes_.IsEmpty();
  SaveNoteBtn->setEnabled(pending);
  CancelNoteBtn->setEnabled(pending);
  // Add and Quick Merge both need a person row; Quick Merge is disabled just like Add.
  AddNoteBtn->setEnabled(!pending && notes_.Active() && !person_.IsEmpty());
  DeleteNoteBtn->setEnabled(!pending && have);
  Panel->QuickMergeAction->setEnabled(!pending && notes_.Active() && !person_.IsEmpty());
  NoteLockSBtn->setEnabled(!pending && have);
  SendAsEmailSBtn->setEnabled(!pending && have && bool(emailHook()));
}

void TNotesPane::textModified(bool modified) {
  if (loading_ || !modified) return;
  EditNoteOnTyping(this, notes_, [this] { ShowNote(); });
}

void TNotesPane::AddNoteBtnClick() {
  if (!notes_.Active() || editing(notes_) || person_.IsEmpty()) return;
  if (!DataGuard([this] { notes_.Append(); })) return;
  loading_ = true;
  Panel->loadRtf(QByteArray());
  Panel->document().comment.clear();
  Panel->WPT->setReadOnly(false);
  Panel->setModified(true);
  loading_ = false;
  // The two kinds use different description formats, filled from the panel's clock as the default
  // description of a new note.
  const QString format = kind_ == okClient ? QStringLiteral("yyyy-mm-dd hh:mma/p") : QStringLiteral("yyyy-mmm-dd hh:mma/p");
  notes_.FieldByName(QStringLiteral("NoteDesc"))->setAsString(FormatDateTime(format, Panel->clock()));
  Panel->ApplyDefaults();
  Panel->WPT->setFocus();
}

bool TNotesPane::postNote() { return PostNote(notes_); }

void TNotesPane::SaveNoteBtnClick() {
  if (!editing(notes_) || !postNote()) return;
  ShowNote();
  if (kind_ == okClient) NoteList->setFocus();
  else Panel->WPT->setFocus();
}

void TNotesPane::CancelNoteBtnClick() {
  if (!editing(notes_)) return;
  DataGuard([this] { notes_.Cancel(); });
  ShowNote();
  if (kind_ == okClient) NoteList->setFocus();
  else Panel->WPT->setFocus();
}

// Wraps ResolvePending so a throwing post or cancel is reported and returns false, which makes the
// print callers stop.
bool TNotesPane::SaveOrCancelPending(bool flush) {
  return DataGuard([&] { ResolvePending(flush); });
}

void TNotesPane::ResolvePending(bool flush) {
  if (!editing(notes_)) return;
  // Yes posts (and flushes when asked) and No cancels. A post that throws skips the reload and
  // leaves the row in edit.
  if (MessageDlg(QString::fromLatin1(kSaveChanges), mtConfirmation, mbYesNo) == mrYes) {
    notes_.DataEvent(deUpdateRecord);
    notes_.Post();
    if (flush) notes_.FlushBuffers();
  } else {
    notes_.Cancel();
  }
  ShowNote();
}

void TNotesPane::DeleteNoteBtnClick() {
  if (DeleteNoteAsked(notes_)) ShowNote();
}

void TNotesPane::NoteLockSBtnClick() {
  // An already locked note, or no note at all, returns before any question.
  if (!notes_.Active() || notes_.IsEmpty() || IsNoteLocked(Panel->document())) return;
  if (MessageDlg(QString::fromLatin1(kNoteLockQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  // A note pending in edit is left alone even after Yes, since the lock goes onto the stored note.
  if (editing(notes_)) return;
  // Edit runs before the comment becomes "L", so beforeEdit sees the note as unlocked and allows
  // it.
  if (!DataGuard([this] { notes_.Edit(); })) {
    ShowNote();
    return;
  }
  // The steps leave a blank line, the lock line and another blank line above the note's first
  // line.
  loading_ = true;
  QTextCursor c(Panel->document().textDocument());
  c.movePosition(QTextCursor::Start);
  c.beginEditBlock();
  c.insertBlock();
  c.insertText(NoteLockLine(Panel->clock(), userLogin ? userLogin() : QString()));
  c.insertBlock();
  c.insertBlock();
  c.endEditBlock();
  Panel->document().comment = QStringLiteral("L");
  Panel->setModified(true);
  loading_ = false;
  // The post stores the RTF with the lock line through BeforePost and returns focus by kind.
  SaveNoteBtnClick();
}

QString TNotesPane::headingName() const {
  // When ReportCompany is set the heading names the company, otherwise the search name.
  if (person_.FieldByName(QStringLiteral("ReportCompany"))->AsBoolean())
    return person_.FieldByName(QStringLiteral("Company"))->AsString();
  return person_.FieldByName(QStringLiteral("SearchName"))->AsString();
}

void TNotesPane::PrintWPToolButtonClick() {
  QPrinter* printer = printerFor ? printerFor() : Panel->printer();
  const char* question = kind_ == okClient ? kPrintNameAndDescription : kPrintDescription;
  // Answering No prints the editor as it stands, without a heading.
  if (MessageDlg(QString::fromLatin1(question), mtConfirmation, mbYesNo) != mrYes) {
    Panel->print(printer);
    return;
  }
  // A pending edit is resolved first, and a refused post stops the print.
  if (editing(notes_) && !SaveOrCancelPending(true)) return;
  if (!notes_.Active() || notes_.IsEmpty()) {
    Panel->print(printer);
    return;
  }
  // The flag lets a locked note enter edit so the heading can be added.
  FPrintingNote = true;
  if (DataGuard([this] { notes_.Edit(); })) {
    loading_ = true;
    // The result, top down: a blank line, the NAME line, two blank lines, the DESCRIPTION line,
    // one blank line, then the note's text.
    QTextCursor c(Panel->document().textDocument());
    c.movePosition(QTextCursor::Start);
    c.beginEditBlock();
    c.insertBlock();
    c.insertText(QStringLiteral("NAME: ") + headingName());
    c.insertBlock();
    c.insertBlock();
    c.insertBlock();
    c.insertText(QStringLiteral("DESCRIPTION: ") + notes_.FieldByName(QStringLiteral("NoteDesc"))->AsString());
    c.insertBlock();
    c.insertBlock();
    c.endEditBlock();
    loading_ = false;
    Panel->print(printer);
    // The cancel drops the heading, so it is only ever printed, never stored.
    DataGuard([this] { notes_.Cancel(); });
  }
  // The flag is cleared before the reload restores the stored note.
  FPrintingNote = false;
  ShowNote();
}

int TNotesPane::MergePrint(int copies) {
  // Returns 0 pages when there is no note, a pending edit cannot be resolved, or Edit is refused.
  if (!notes_.Active() || notes_.IsEmpty()) return 0;
  if (editing(notes_) && !SaveOrCancelPending(true)) return 0;
  if (!DataGuard([this] { notes_.Edit(); })) return 0;
  QPrinter* printer = printerFor ? printerFor() : Panel->printer();
  const int pages = Panel->print(printer, copies, PageRanges(), true);
  // Holding the row in edit only for the print keeps whatever the merge print does to the document
  // from being stored.
  DataGuard([this] { notes_.Cancel(); });
  ShowNote();
  return pages;
}

void TNotesPane::SendAsEmailSBtnClick() {
  if (!emailHook() || !notes_.Active() || notes_.IsEmpty() || editing(notes_)) return;
  const TContactKey key{person_.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                        int16_t(kind_ == okClient ? 0 : person_.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  emailHook()(this, key, notes_.FieldByName(QStringLiteral("NoteDesc"))->AsString(), Panel->rtf());
}

void TNotesPane::QuickMergeSBtnClick() {
  if (!notes_.Active() || person_.IsEmpty() || editing(notes_)) return;
  // ApplyDefaults runs with loading_ unset, so a change it makes can put the current row into
  // edit. A cancelled selection undoes that and reshows the stored note.
  Panel->ApplyDefaults();
  const auto& select = RichEditServices().selectDocument;
  const std::optional<TSelectedDocument> doc = select ? select(this) : std::nullopt;
  if (!doc) {
    if (editing(notes_)) DataGuard([this] { notes_.Cancel(); });
    ShowNote();
    return;
  }
  TBusyCursor busy;
  // If Append fails, the busy cursor ends and nothing more is done.
  if (!DataGuard([this] { notes_.Append(); })) return;
  loading_ = true;
  notes_.FieldByName(QStringLiteral("NoteDesc"))
      ->setAsString(FormatDateTime(QStringLiteral("yyyy-mmm-dd hh:mma/p"), Panel->clock()));
  Panel->loadRtf(doc->rtf);
  Panel->WPT->setReadOnly(false);
  QCoreApplication::processEvents();
  // The merge runs only when the chosen document asks for it and a merge function is set.
  if (doc->autoMerge && Panel->mergeText) Panel->document().mergeInPlace(Panel->mergeText);
  Panel->setModified(true);
  loading_ = false;
  // The new note is posted at once. A failed post leaves it in edit with the loaded text, without
  // reloading.
  if (!postNote()) return;
  ShowNote();
  Panel->WPT->setFocus();
}
