/*
 * Base of the modal editors for the rich-text Notes field of one row; the subclass supplies the
 * row through NotesSource, and TKind carries captions and prompt style. FormCreate wires the
 * source's state changes to the buttons and takes the main window's ActNotesSBTimer. FormShow
 * loads the stored RTF, and typing puts the row into edit. Save, Clear and the close question all
 * post through DataGuard and close only on success. closing_ records that a button already chose
 * the modal result, so the close query does not ask again.
 */
#include "clients/notes/memo_notes_editor.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/notes/notes_pane.h"
#include "core/main/main_window.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"

TMemoNotesEditor::TMemoNotesEditor(QWidget* owner, const TKind& kind) : TForm(owner), kind_(kind) {
  setObjectName(QLatin1String(kind.objectName));
  SetCaption(QLatin1String(kind.caption));
  auto* bar = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = Named(new QToolButton(this), name, QString::fromLatin1(caption));
    b->setText(QString::fromLatin1(caption));
    b->setToolTip(QString::fromLatin1(caption));
    bar->addWidget(b);
    return b;
  };
  SaveWPToolButton = button("SaveWPToolButton", "Save Changes");
  CancelWPToolButton = button("CancelWPToolButton", "Cancel Changes");
  ClearWPToolButton = button("ClearWPToolButton", "Clear all text and attributes");
  CloseWPToolButton = button("CloseWPToolButton", "Close");
  bar->addStretch(1);
  // Save, Cancel and Clear start disabled until FormShow calls updateButtons.
  for (QToolButton* b : {SaveWPToolButton, CancelWPToolButton, ClearWPToolButton}) b->setEnabled(false);
  WPT = Named(new TRichEditPanel(this), "WPT", QStringLiteral("Notes"));
  WPT->Category = QLatin1String(kind.category);
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(WPT, 1);
  connect(SaveWPToolButton, &QToolButton::clicked, this, [this] { SaveWPToolButtonClick(); });
  connect(CancelWPToolButton, &QToolButton::clicked, this, [this] { CancelWPToolButtonClick(); });
  connect(ClearWPToolButton, &QToolButton::clicked, this, [this] { ClearBtnClick(); });
  connect(CloseWPToolButton, &QToolButton::clicked, this, [this] { CloseWPToolButtonClick(); });
  connect(WPT, &TRichEditPanel::modificationChanged, this, [this](bool m) { textModified(m); });
  resize(640, 480);
}

TMemoNotesEditor::~TMemoNotesEditor() = default;

TDataSet* TMemoNotesEditor::NotesTable() { return NotesSource().DataSet(); }

bool TMemoNotesEditor::Editing() {
  TDataSet* t = NotesTable();
  // False when there is no data set or it is closed, so callers may use this before touching the
  // table.
  return t && t->Active() && (t->State() == dsEdit || t->State() == dsInsert);
}

void TMemoNotesEditor::FormCreate() {
  // This is done in FormCreate because NotesSource is pure virtual and cannot be called from this
  // base constructor.
  NotesSource().OnStateChange = [this] { updateButtons(); };
  if (fmMain && fmMain->RxTimerList1) {
    timer_ = fmMain->RxTimerList1->Find(QStringLiteral("ActNotesSBTimer"));
    WPT->takeOverTimer(timer_, this);
  }
  storage_ = new TFormStorage(this, QLatin1String(kind_.storageSection));
  KeepNotesView(*storage_, WPT);
  storage_->SetActive(true);
}

void TMemoNotesEditor::FormShow() {
  TDataSet* t = NotesTable();
  const bool have = t && t->Active() && !t->IsEmpty();
  // With no row, or a closed or empty table, an empty document is loaded.
  const QByteArray notes = have ? t->FieldByName(QStringLiteral("Notes"))->AsBlob() : QByteArray();
  loading_ = true;
  WPT->loadRtf(notes);
  loading_ = false;
  WPT->WPT->setFocus();
  // Read-only shows the text and returns before any edit, leaving hasNote_ false and the buttons
  // as the constructor set them.
  if (ReadOnly) {
    WPT->setReadOnly(true);
    ClearWPToolButton->hide();
    return;
  }
  hasNote_ = !notes.isEmpty();
  if (have && !hasNote_ && !Editing()) {
    // A row without notes opens ready for typing, with the category's page.
    DataGuard([t] { t->Edit(); });
    loading_ = true;
    WPT->ApplyDefaults();
    // The defaults are not counted as a change, so closing without typing cancels quietly in
    // FormCloseQuery.
    WPT->setModified(false);
    loading_ = false;
  }
  updateButtons();
}

void TMemoNotesEditor::FormActivate() {
  if (timer_) timer_->SetEnabled(true);
}

void TMemoNotesEditor::FormDeactivate() {
  if (timer_) timer_->SetEnabled(false);
}

void TMemoNotesEditor::updateButtons() {
  const bool on = Editing() && !ReadOnly;
  SaveWPToolButton->setEnabled(on);
  CancelWPToolButton->setEnabled(on);
  // Clear empties a note that was saved.
  ClearWPToolButton->setEnabled(!ReadOnly && hasNote_);
}

void TMemoNotesEditor::textModified(bool modified) {
  if (!modified || loading_ || ReadOnly) return;
  TDataSet* t = NotesTable();
  // Only an existing row that is not yet in edit is switched, so an empty table never enters edit
  // from typing.
  if (!t || !t->Active() || t->IsEmpty() || Editing()) return;
  DataGuard([t] { t->Edit(); });
}

bool TMemoNotesEditor::postNote() {
  TDataSet* t = NotesTable();
  const bool ok = DataGuard([&] {
    TField* notes = t->FieldByName(QStringLiteral("Notes"));
    // An emptied note is stored as no note, so the lists stop marking the row.
    if (WPT->document().toPlainText().trimmed().isEmpty())
      notes->Clear();
    else
      notes->setAsString(QString::fromLatin1(WPT->rtf()));  // RTF is 7-bit text
    t->Post();
    // FlushBuffers is called only when the data set is a TTable; other data sets are just posted.
    if (auto* table = dynamic_cast<TTable*>(t)) table->FlushBuffers();
  });
  // Only a successful save clears the modified flag, so a failed save still counts as changed at
  // closing.
  if (ok) WPT->setModified(false);
  return ok;
}

void TMemoNotesEditor::SaveWPToolButtonClick() {
  if (ReadOnly || !Editing()) return;
  // A failed post keeps the editor open with the text; the row stays in edit.
  if (!postNote()) return;
  // closing_ makes FormCloseQuery, run by the modal close, return at once without asking.
  closing_ = true;
  SetModalResult(mrOk);
}

void TMemoNotesEditor::CancelWPToolButtonClick() {
  if (ReadOnly) return;
  if (Editing()) DataGuard([this] { NotesTable()->Cancel(); });
  closing_ = true;
  SetModalResult(mrCancel);
}

void TMemoNotesEditor::ClearBtnClick() {
  if (ReadOnly || !NotesTable()) return;
  if (MessageDlg(QLatin1String(kind_.clearQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  TDataSet* t = NotesTable();
  const bool ok = DataGuard([&] {
    // Clear works whether or not the row is already in edit. Typed text is dropped because the
    // field is emptied and posted directly.
    if (!Editing()) t->Edit();
    t->FieldByName(QStringLiteral("Notes"))->Clear();
    t->Post();
    if (auto* table = dynamic_cast<TTable*>(t)) table->FlushBuffers();
  });
  // A failed clear leaves the editor open with its text.
  if (!ok) return;
  closing_ = true;
  SetModalResult(mrOk);
}

void TMemoNotesEditor::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (closing_ || ReadOnly || !Editing()) return;
  // A note opened empty and left untouched is no change.
  if (!WPT->isModified()) {
    DataGuard([this] { NotesTable()->Cancel(); });
    return;
  }
  const int answer =
      MessageDlg(QString::fromLatin1(kSaveChanges), mtConfirmation, kind_.promptWithCancel ? mbYesNoCancel : mbYesNo);
  if (answer == mrYes) {
    if (!postNote()) {
      // The engine's message has been shown; the text stays to be saved.
      canClose = false;
      return;
    }
    SetModalResult(kind_.promptWithCancel ? mrYes : mrOk);
  } else if (answer == mrNo) {
    DataGuard([this] { NotesTable()->Cancel(); });
    SetModalResult(kind_.promptWithCancel ? mrNo : mrCancel);
  } else {
    // Cancel: the close is called off, with the text as it was typed.
    canClose = false;
    return;
  }
  closing_ = true;
}

void TMemoNotesEditor::FormClose(TCloseAction&) {
  // The timer is turned off even when the window closes while active.
  if (timer_) timer_->SetEnabled(false);
}
