/*
 * Maps a commission kind (1, 2 or 3) to its library table and to the ordered list of non-key
 * fields a template carries, and copies exactly those fields between a split row and a template
 * row in either direction. TfmCommLibList shows the Description of every row of the table bound to
 * DSpcomml. Its OK and Delete buttons first locate the chosen description in that table, so after
 * OK the table's cursor stands on the template the caller then reads with TemplateToData. A kind
 * outside 1 to 3 gives an empty table name and an empty field list, so both copies then do
 * nothing.
 */
#include "products/splits/commission_library.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {

// Yields prefix1 to prefix10, then prefix10plus unless withPlus is false; "C_y" gives C_y1 … C_y10
// and C_y10plus, eleven names. Every call in this file keeps the default.
QStringList numbered(const char* prefix, bool withPlus = true) {
  QStringList out;
  for (int y = 1; y <= 10; ++y) out << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(y);
  if (withPlus) out << QLatin1String(prefix) + QStringLiteral("10plus");
  return out;
}

}  // namespace

QString CommLibraryTableName(int kind) {
  switch (kind) {
    case 1: return QStringLiteral("PCOMML");
    case 2: return QStringLiteral("ACOMML");
    case 3: return QStringLiteral("SCOMML");
    default: return QString();
  }
}

// Each list is built once, on first use, by its lambda and kept in a function-local static, so the
// returned reference stays valid for the life of the program. The policy list also carries the
// Ls_y, Or_y and OrLs_y series, and the stock list adds TwelveB1Fees to the annuity shape.
const QStringList& CommTemplateFields(int kind) {
  static const QStringList policy = [] {
    QStringList f{"Agent", "AgentNo", "Split"};
    f << numbered("C_y") << "AddlSumPct" << "Annualize" << "AdvanceRate" << "Paid" << "PaidDate" << "FlatRate";
    f << numbered("Ls_y") << "Override" << "OverrideMethod" << numbered("Or_y") << numbered("OrLs_y")
      << "OrAddlSum_y1";
    return f;
  }();
  static const QStringList annuity = [] {
    QStringList f{"Agent", "AgentNo", "Split"};
    f << numbered("C_y") << "Bonus" << "Paid" << "PaidDate" << "Override" << "OverrideMethod" << numbered("Or_y");
    return f;
  }();
  static const QStringList stock = [] {
    QStringList f{"Agent", "AgentNo", "Split"};
    f << numbered("C_y") << "Bonus" << "Paid" << "PaidDate" << "Override" << "OverrideMethod" << "TwelveB1Fees"
      << numbered("Or_y");
    return f;
  }();
  static const QStringList none;
  switch (kind) {
    case 1: return policy;
    case 2: return annuity;
    case 3: return stock;
    default: return none;
  }
}

// Only the template fields are written, so the split's key columns keep the values the editor gave
// them.
void TemplateToData(int kind, const TDataSet& templ, TDataSet& split) {
  for (const QString& f : CommTemplateFields(kind)) split.FieldByName(f)->setValue(templ.FieldByName(f)->Value());
}

void DataToTemplate(int kind, const TDataSet& split, TTable& library) {
  // The library row is put in edit state before any field is written; if a copy or the Post
  // throws, the edit is cancelled and the error rethrown, so the table is not left in edit state
  // and FlushBuffers runs only after a successful Post.
  library.Edit();
  try {
    for (const QString& f : CommTemplateFields(kind))
      library.FieldByName(f)->setValue(split.FieldByName(f)->Value());
    library.Post();
  } catch (...) {
    library.Cancel();
    throw;
  }
  library.FlushBuffers();
}

// ------------------------------------------------------------------ list

TfmCommLibList::TfmCommLibList(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmCommLibList"));
  SetCaption(QStringLiteral("Commission Library List"));
  HelpContext = kCommLibListHelpContext;
  auto* lay = new QVBoxLayout(this);
  TemplateList = Named(new QListWidget(this), "TemplateList", QStringLiteral("Commission Templates"));
  lay->addWidget(TemplateList, 1);
  auto* row = new QHBoxLayout;
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
  OKBtn->setToolTip(QStringLiteral("Use Selected Commission Template"));
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  DeleteBtn = Named(new QPushButton(QStringLiteral("&Delete"), this), "DeleteBtn");
  DeleteBtn->setToolTip(QStringLiteral("Delete Selected Commission Template"));
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  row->addWidget(DeleteBtn);
  lay->addLayout(row);
  SetButtonModalResult(CancelBtn, this, mrCancel);
  SetCancelButton(CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(TemplateList, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
  resize(320, 300);
}

// The list is refilled from the first row to Eof on every show. processEvents lets the window
// repaint while a long table is read. The cursor is then put back on the first row. With no
// dataset or an inactive table the list stays empty.
void TfmCommLibList::FormShow() {
  TemplateList->clear();
  TDataSet* t = DSpcomml.DataSet();
  if (!t || !t->Active()) return;
  for (t->First(); !t->Eof(); t->Next()) {
    TemplateList->addItem(t->FieldByName(QStringLiteral("Description"))->AsString());
    QApplication::processEvents();
  }
  t->First();
  if (TemplateList->count() > 0) TemplateList->setCurrentRow(0);
}

bool TfmCommLibList::locate(const QString& name) {
  TDataSet* t = DSpcomml.DataSet();
  return t && t->Locate(QStringLiteral("Description"), {name});
}

// No selected item, or a description that no longer locates a row, ends the dialog with mrCancel,
// so the caller applies no template.
void TfmCommLibList::OKBtnClick() {
  QListWidgetItem* item = TemplateList->currentItem();
  if (!item || !item->isSelected()) {
    // Nothing chosen: the split stays as it is.
    SetModalResult(mrCancel);
    return;
  }
  SetModalResult(locate(item->text()) ? mrOk : mrCancel);
}

void TfmCommLibList::DeleteBtnClick() {
  QListWidgetItem* item = TemplateList->currentItem();
  // Deleting needs a selected item whose description is found, which also moves the table's cursor
  // onto the row to delete.
  if (!item || !item->isSelected() || !locate(item->text())) return;
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedSureLib), mtConfirmation, mbYesNo) != mrYes) return;
  if (!DataGuard([this] {
        auto* t = static_cast<TTable*>(DSpcomml.DataSet());
        t->Delete();
        t->FlushBuffers();
      }))
    return;
  // The list item is removed only after the delete and flush succeeded, so list and table stay in
  // step; the cleared selection makes an OK right afterwards end with mrCancel.
  delete TemplateList->takeItem(TemplateList->row(item));
  TemplateList->setCurrentRow(-1);
  TemplateList->clearSelection();
}
