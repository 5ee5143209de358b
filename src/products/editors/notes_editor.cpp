/*
 * Page builders and close behaviour shared by the product editors. Each notes page is recorded in
 * notes_, so Save can store it and activation can start or stop its timer. Save flushes the bound
 * controls and the notes inside one DataGuard and sets mrOk only when that block succeeded. Cancel
 * and the close box both go through ConfirmDiscard.
 */
#include "products/editors/notes_editor.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>

#include "clients/images/image_container_tab.h"
#include "platform/ui/data_link.h"
#include "products/center/product_kinds.h"
#include "products/editors/editor_parts.h"

namespace editors {

TNotesEditor::TNotesEditor(TDataSource& source, QWidget* owner) : TProductEditor(owner), source_(source) {}

QWidget* TNotesEditor::NewFieldPage(const char* name, QGridLayout*& grid) {
  // Created without a parent; it gets one when the caller adds it as a tab.
  auto* page = new QWidget;
  page->setObjectName(QLatin1String(name));
  auto* column = new QVBoxLayout(page);
  grid = new QGridLayout;
  column->addLayout(grid);
  // The stretch keeps the grid at the top when the page is taller than its fields.
  column->addStretch(1);
  return page;
}

TFieldNotes* TNotesEditor::AddNotesPage(QTabWidget* pages, const char* pageName, const QString& caption,
                                        const QString& field, const QString& category, const QString& panelName) {
  auto* page = new QWidget;
  page->setObjectName(QLatin1String(pageName));
  // The notes object is a child of the page, so it is deleted with the tab.
  auto* notes = new TFieldNotes(source_, field, category, panelName, page);
  pages->addTab(page, caption);
  notes_ << notes;
  return notes;
}

void TNotesEditor::AddImagePage(QTabWidget* pages, int productKind, const QString& caption) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ImagePage"));
  auto* column = new QVBoxLayout(page);
  Images = new TImageContainerTab(source_, ImageOwnerOfProductKind(productKind), page);
  column->addWidget(Images);
  pages->addTab(page, caption);
}

void TNotesEditor::AddSaveCancel(QWidget* parent, QBoxLayout* row) {
  row->addStretch(1);
  OKBtn = EditorButton(parent, "OKBtn", QStringLiteral("&Save"), QLatin1String(kSaveChangesClose));
  CancelBtn = EditorButton(parent, "CancelBtn", QStringLiteral("&Cancel"), QLatin1String(kCancelChangesClose));
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  // Save's enabled state is recomputed on every state change of the source.
  connect(&source_, &TDataSource::stateChanged, this, [this] { OKBtn->setEnabled(Editing(source_)); });
  SetCancelButton(CancelBtn);
}

void TNotesEditor::OKBtnClick() {
  TDataSet* row = source_.DataSet();
  if (!row || !Editing(source_)) return;
  const bool ok = DataGuard([&] {
    // Box text is flushed before the notes are stored; a failure in either leaves ok false, so the
    // editor stays open with its edits.
    row->DataEvent(deUpdateRecord);
    for (TFieldNotes* n : notes_) n->Store();
  });
  if (ok) SetModalResult(mrOk);
}

// mrNone keeps the window open when the user answers No.
void TNotesEditor::CancelBtnClick() { SetModalResult(ConfirmDiscard(source_) ? mrCancel : mrNone); }

void TNotesEditor::FormCloseQuery(bool& canClose) {
  // Save and Cancel have set the result already; any other close (the close
  // box) would drop the changes without a word.
  if (ModalResult() == mrNone && Editing(source_)) canClose = ConfirmDiscard(source_);
}

void TNotesEditor::FormActivate() {
  // Timers run only while this editor is the active window.
  for (TFieldNotes* n : notes_) n->EnableTimer(true);
}

void TNotesEditor::FormDeactivate() {
  for (TFieldNotes* n : notes_) n->EnableTimer(false);
}

}  // namespace editors
