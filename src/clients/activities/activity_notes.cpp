#include "clients/activities/activity_notes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/activities/activity_common.h"
#include "clients/notes/notes_pane.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_names.h"
#include "platform/format/format.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"
#include "core/main/main_window.h"

TfmActivityNotes::TfmActivityNotes(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmActivityNotes"));
  SetCaption(QStringLiteral("Activity Notes"));
  HelpContext = kActivityHelpContext;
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
  for (QToolButton* b : {SaveWPToolButton, CancelWPToolButton, ClearWPToolButton}) b->setEnabled(false);
  WPT = Named(new TRichEditPanel(this), "WPT", QStringLiteral("Notes"));
  WPT->Category = QStringLiteral("ActivityNotes");
  MergeWithPersonOf(*WPT, [this] {
    TDataSet* t = DSactivitynotes.DataSet();
    if (!t || !t->Active() || t->IsEmpty()) return TContactKey{};
    return TContactKey{t->FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                       int16_t(t->FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  });
  // "&Date And Time" stamps today and the time without asking.
  QAction* stamp = new QAction(QStringLiteral("&Date And Time"), this);
  stamp->setObjectName(QStringLiteral("DateTime1"));
  WPT->Command(QStringLiteral("Insert1"))->menu()->insertAction(WPT->Command(QStringLiteral("DateAndTime1")), stamp);
  connect(stamp, &QAction::triggered, this, [this] { DateTime1Click(); });
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(WPT, 1);
  connect(SaveWPToolButton, &QToolButton::clicked, this, [this] { SaveWPToolButtonClick(); });
  connect(CancelWPToolButton, &QToolButton::clicked, this, [this] { CancelWPToolButtonClick(); });
  connect(ClearWPToolButton, &QToolButton::clicked, this, [this] { ClearBtnClick(); });
  connect(CloseWPToolButton, &QToolButton::clicked, this, [this] { CloseWPToolButtonClick(); });
  connect(WPT->WPT, &QTextEdit::textChanged, this, [this] { textChanged(); });
  DSactivitynotes.OnStateChange = [this] { DSactivitynotesStateChange(); };
}

TfmActivityNotes::~TfmActivityNotes() = default;

void TfmActivityNotes::FormCreate() {
  if (fmMain && fmMain->UserIni())
    WPT->documentFolder = fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
  if (fmMain && fmMain->RxTimerList1) {
    timer_ = fmMain->RxTimerList1->Find(QStringLiteral("ActNotesSBTimer"));
    WPT->takeOverTimer(timer_, this);
  }
  storage_ = new TFormStorage(this, QStringLiteral("ActivityNotesWindow"));
  storage_->OnRestorePlacement = [this] { WPT->restoreViewState(*storage_); };
  storage_->OnSavePlacement = [this] { WPT->saveViewState(*storage_); };
  storage_->SetActive(true);
}

void TfmActivityNotes::DateTime1Click() {
  if (ReadOnly || WPT->isReadOnly()) return;
  const QDateTime now = WPT->clock();
  WPT->WPT->insertPlainText(FormatDateTime(QStringLiteral("m/d/yyyy"), now) + QStringLiteral(" - ") +
                            FormatDateTime(QStringLiteral("h:nna/p"), now));
}

bool TfmActivityNotes::editing() const {
  TDataSet* t = DSactivitynotes.DataSet();
  return t && (t->State() == dsEdit || t->State() == dsInsert);
}

void TfmActivityNotes::DSactivitynotesStateChange() {
  const bool on = editing() && !ReadOnly;
  SaveWPToolButton->setEnabled(on);
  CancelWPToolButton->setEnabled(on);
  // Clear only once the note has content that was saved.
  ClearWPToolButton->setEnabled(!ReadOnly && hasNote_);
}

void TfmActivityNotes::FormShow() {
  TDataSet* t = DSactivitynotes.DataSet();
  loading_ = true;
  if (t && t->Active() && !t->IsEmpty()) WPT->loadRtf(t->FieldByName(QStringLiteral("Notes"))->AsString().toUtf8());
  WPT->setModified(false);
  loading_ = false;
  WPT->WPT->setFocus();
  if (ReadOnly) {
    WPT->setReadOnly(true);
    ClearWPToolButton->hide();
    return;
  }
  if (!t) return;
  try {
    if (t->FieldByName(QStringLiteral("Notes"))->AsString().isEmpty()) {
      t->Edit();
      loading_ = true;
      WPT->ApplyDefaults();
      WPT->setModified(false);
      loading_ = false;
      hasNote_ = false;
    } else {
      hasNote_ = true;
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  DSactivitynotesStateChange();
}

void TfmActivityNotes::FormActivate() {
  if (timer_) timer_->SetEnabled(true);
}

void TfmActivityNotes::FormDeactivate() {
  if (timer_) timer_->SetEnabled(false);
}

void TfmActivityNotes::textChanged() {
  if (loading_ || ReadOnly) return;
  TDataSet* t = DSactivitynotes.DataSet();
  if (!t || editing()) return;
  try {
    t->Edit();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmActivityNotes::postNote() {
  TDataSet* t = DSactivitynotes.DataSet();
  const QString rtf = WPT->document().textDocument()->isEmpty() ? QString() : QString::fromUtf8(WPT->rtf());
  t->FieldByName(QStringLiteral("Notes"))->setAsString(rtf);
  t->Post();
}

void TfmActivityNotes::SaveWPToolButtonClick() {
  if (ReadOnly || !editing()) return;
  try {
    postNote();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  prompted_ = true;
  SetModalResult(mrOk);
}

void TfmActivityNotes::CancelWPToolButtonClick() {
  if (ReadOnly) return;
  if (editing()) DSactivitynotes.DataSet()->Cancel();
  prompted_ = true;
  SetModalResult(mrCancel);
}

void TfmActivityNotes::ClearBtnClick() {
  if (MessageDlg(QString::fromLatin1(kClearNoteQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  TDataSet* t = DSactivitynotes.DataSet();
  try {
    if (!editing()) t->Edit();
    t->FieldByName(QStringLiteral("Notes"))->Clear();
    t->Post();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  prompted_ = true;
  SetModalResult(mrOk);
}

void TfmActivityNotes::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (prompted_ || ReadOnly || !editing()) return;
  // A note opened empty and left untouched is no change.
  if (!WPT->isModified()) {
    DSactivitynotes.DataSet()->Cancel();
    return;
  }
  prompted_ = true;
  const int answer = MessageDlg(QString::fromLatin1(kSaveChanges), mtConfirmation, mbYesNoCancel);
  if (answer == mrYes) {
    try {
      postNote();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
    }
    SetModalResult(mrYes);
  } else if (answer == mrNo) {
    DSactivitynotes.DataSet()->Cancel();
    SetModalResult(mrNo);
  } else {
    SetModalResult(mrCancel);
  }
}

void TfmActivityNotes::FormClose(TCloseAction&) {
  if (timer_) timer_->SetEnabled(false);
}
