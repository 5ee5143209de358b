#include "products/tracking/underwriting_notes_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "clients/notes/notes_pane.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "core/main/main_window.h"

TfmUnderwritingNotes::TfmUnderwritingNotes(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmUnderwritingNotes"));
  SetCaption(QStringLiteral("Tracking Notes"));
  HelpContext = kUnderwritingNotesHelpContext;
  DBunderw.setDatabaseName(QStringLiteral("dbKLDS"));
  DBunderw.setTableName(QStringLiteral("UNDERW"));
  auto* lay = new QVBoxLayout(this);
  Editor = Named(new TRichEditPanel(this), "WPMemo", QStringLiteral("Notes"));
  Editor->Category = QStringLiteral("UnderwritingNotes");
  MergeWithPersonOf(*Editor, [this] {
    if (!DBunderw.Active() || DBunderw.IsEmpty()) return TContactKey{};
    return TContactKey{DBunderw.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                       int16_t(DBunderw.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  });
  lay->addWidget(Editor, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  SaveBtn = Named(new QPushButton(QStringLiteral("&Save"), this), "SaveBtn");
  ClearBtn = Named(new QPushButton(QStringLiteral("C&lear"), this), "ClearBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  for (QPushButton* b : {SaveBtn, ClearBtn, CloseBtn}) buttons->addWidget(b);
  lay->addLayout(buttons);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  FormStorage1 = new TFormStorage(this, QStringLiteral("ProductTrackingNotesWindow"));
  FormStorage1->OnRestorePlacement = [this] { Editor->restoreViewState(*FormStorage1); };
  FormStorage1->OnSavePlacement = [this] { Editor->saveViewState(*FormStorage1); };
  if (fmMain && fmMain->RxTimerList1) Editor->takeOverTimer(fmMain->RxTimerList1->Find(QStringLiteral("ActNotesSBTimer")), this);
  resize(640, 480);
}

bool TfmUnderwritingNotes::Locate(const TTrackingKey& key) {
  bool found = false;
  DataGuard([&] {
    DBunderw.Open();
    found = DBunderw.FindKey({key.ClientID, key.DependentID, key.SequenceNo, key.FileType, key.UWType});
  });
  if (!found) return false;
  const QByteArray notes = DBunderw.FieldByName(QStringLiteral("Notes"))->AsBlob();
  Editor->loadRtf(notes);
  // A new note starts with the category's page and font.
  if (notes.isEmpty()) Editor->ApplyDefaults();
  Editor->setModified(false);
  FormStorage1->SetActive(true);
  return true;
}

bool TfmUnderwritingNotes::save() {
  return DataGuard([this] {
    DBunderw.Edit();
    try {
      const QString text = Editor->document().toPlainText().trimmed();
      TField* notes = DBunderw.FieldByName(QStringLiteral("Notes"));
      // An emptied note is stored as no note, so the lists stop marking it.
      if (text.isEmpty())
        notes->Clear();
      else
        notes->setAsBlob(Editor->rtf());
      DBunderw.Post();
    } catch (...) {
      DBunderw.Cancel();
      throw;
    }
    DBunderw.FlushBuffers();
    Editor->setModified(false);
  });
}

void TfmUnderwritingNotes::SaveBtnClick() {
  if (save()) SetModalResult(mrOk);
}

void TfmUnderwritingNotes::ClearBtnClick() {
  if (MessageDlg(QString::fromLatin1(kClearNotesSure), mtConfirmation, mbYesNo) != mrYes) return;
  Editor->loadRtf(QByteArray());
  Editor->setModified(true);
}

void TfmUnderwritingNotes::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !Editor->isModified()) return;
  if (MessageDlg(QString::fromLatin1(kSaveChanges), mtConfirmation, mbYesNo) == mrYes) canClose = save();
}

void TfmUnderwritingNotes::FormClose(TCloseAction& action) {
  (void)action;
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("ActNotesSBTimer"))) t->SetEnabled(false);
  DBunderw.Close();
}
