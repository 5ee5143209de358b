/*
 * Shows and maintains the commission splits of one product. The form owns three split tables and
 * opens them all in FormCreate; Tag, set by OpenCommissionListWindow before the form is shown,
 * picks through Table() the one the grid, Add, Edit and Delete use. FormShow limits that table to
 * the rows whose key equals ClientID, DependentID and SequenceNo. OpenCommissionEditor gives the
 * same table to the kind's editor, which works on the current row, and after the editor closes the
 * list posts and flushes that row or cancels it.
 */
#include "products/splits/commission_list_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/db/db_error.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/splits/commission_editors.h"

// Set by OpenCommissionListWindow; the destructor clears it only while it still points at the form
// being destroyed.
TfmCommList* fmCommList = nullptr;

// Only float and BCD fields are changed. Their validator lets null pass and accepts 0 to 100
// inclusive; 100.1 or -0.5 raises kMsgFieldRange with the value and field name, so the field keeps
// its old value.
void SetPercentRanges(TDataSet& table) {
  for (const auto& f : table.FieldList()) {
    if (f->DataType() != ftFloat && f->DataType() != ftBCD) continue;
    f->setDisplayFormat(QStringLiteral("###.####%"));
    // The split is typed to a tenth of a per cent, the rates to four places.
    const bool split = f->FieldName().compare(QLatin1String("Split"), Qt::CaseInsensitive) == 0;
    f->setEditFormat(split ? QStringLiteral("###.#") : QStringLiteral("###.####"));
    f->setEditMask(QString());
    f->OnValidate = [](TField& field) {
      if (field.IsNull()) return;
      const double v = field.AsFloat();
      if (v < 0 || v > 100) DatabaseErrorFmt(kMsgFieldRange, QString::number(v), field.FieldName());
    };
  }
}

TfmCommList::TfmCommList(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmCommList"));
  SetCaption(QStringLiteral("Commission List"));
  HelpContext = kCommListHelpContext;
  const std::pair<TTable*, const char*> tables[] = {{&DBpcomm, "PCOMM"}, {&DBacomm, "ACOMM"}, {&DBscomm, "SCOMM"}};
  for (const auto& [t, name] : tables) {
    // Each table is declared against the dbKLDS database under its own table name.
    DeclareTables({{*t, "dbKLDS", QLatin1String(name)}});
  }
  auto* lay = new QVBoxLayout(this);
  CommGrid = Named(new TDBGrid(this), "CommGrid", QStringLiteral("Commission Splits"));
  CommGrid->setReadOnly(true);
  CommGrid->setDataSource(&DScomm);
  lay->addWidget(CommGrid, 1);
  auto* row = new QHBoxLayout;
  AddBtn = Named(new QPushButton(QStringLiteral("&Add"), this), "AddBtn");
  EditBtn = Named(new QPushButton(QStringLiteral("&Edit"), this), "EditBtn");
  DeleteBtn = Named(new QPushButton(QStringLiteral("&Delete"), this), "DeleteBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn, CloseBtn}) row->addWidget(b);
  lay->addLayout(row);
  // The editor mode numbers are 3 for a new split and 2 for editing the current one; a grid double
  // click also edits.
  connect(AddBtn, &QPushButton::clicked, this, [this] { OpenCommissionEditor(3); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { OpenCommissionEditor(2); });
  CommGrid->OnDblClick = [this] { OpenCommissionEditor(2); };
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  FormStorage1 = new TFormStorage(this, QStringLiteral("CommissionListWindow"));
  FormStorage1->KeepColumns(CommGrid);
  resize(480, 300);
}

TfmCommList::~TfmCommList() {
  if (fmCommList == this) fmCommList = nullptr;
}

// Tag 2 selects the annuity table and 3 the stock/fund table; any other value, 0 and 1 included,
// falls back to the policy table. FormShow's caption and column headings and OpenCommissionEditor
// use the same fallback.
TTable& TfmCommList::Table() {
  switch (Tag) {
    case 2: return DBacomm;
    case 3: return DBscomm;
    default: return DBpcomm;
  }
}

void TfmCommList::FormCreate() {
  for (TTable* t : {&DBpcomm, &DBacomm, &DBscomm}) {
    // A table that fails to open is skipped: it gets no percent formats and stays inactive, so
    // FormShow, the editor and Delete return early for it.
    if (!DataGuard([t] { t->Open(); })) continue;
    SetPercentRanges(*t);
  }
  FormStorage1->SetActive(true);
}

void TfmCommList::FormShow() {
  static const char* const kinds[] = {"Policy", "Annuity", "Stock/Fund"};
  // Tag 2 gives "Annuity", 3 "Stock/Fund", any other value "Policy", matching Table().
  SetCaption(QLatin1String(kinds[Tag >= 2 && Tag <= 3 ? Tag - 1 : 0]) + QStringLiteral(" Commission List"));
  TTable& t = Table();
  DScomm.setDataSet(&t);
  if (!t.Active()) return;
  DataGuard([&] {
    // Range start and end are the same key, so the grid holds only this product's splits. An error
    // is reported by DataGuard, and the column headings are still set below.
    t.SetRange({ClientID, DependentID, SequenceNo}, {ClientID, DependentID, SequenceNo});
    t.First();
  });
  const bool policy = Tag != 2 && Tag != 3;
  CommGrid->setColumns({{QStringLiteral("Agent"), policy ? QStringLiteral("Agent Name") : QStringLiteral("Agent")},
                        {QStringLiteral("AgentNo"), QStringLiteral("Agent Number")},
                        {QStringLiteral("Split"), policy ? QStringLiteral("Split %") : QStringLiteral("Split")}});
}

void TfmCommList::FormClose(TCloseAction& action) {
  (void)action;
  for (TTable* t : {&DBpcomm, &DBacomm, &DBscomm}) {
    // A row left in edit or insert state is cancelled before its table closes, so unsaved typing
    // is discarded.
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
    t->Close();
  }
}

void TfmCommList::OpenCommissionEditor(int mode) {
  TTable& t = Table();
  if (!t.Active()) return;
  // Edit on an empty range does nothing; Add is allowed on an empty one.
  if (mode == 2 && t.IsEmpty()) return;
  // The editor is owned here and destroyed when this method returns, after the row has been
  // settled.
  std::unique_ptr<TfmCommEdit> editor;
  switch (Tag) {
    case 2: editor.reset(CreateForm<TfmAcommEdit>(this)); break;
    case 3: editor.reset(CreateForm<TfmScommEdit>(this)); break;
    default: editor.reset(CreateForm<TfmPcommEdit>(this)); break;
  }
  editor->ClientID = ClientID;
  editor->DependentID = DependentID;
  editor->SequenceNo = SequenceNo;
  editor->DScomm.setDataSet(&t);
  editor->EditMode = quint8(mode);
  const int result = editor->ShowModal();
  // Only a row the editor left in edit or insert state is settled here: OK posts and flushes it,
  // any other result cancels it. A row the editor already posted or cancelled is left alone.
  if (t.State() == dsEdit || t.State() == dsInsert) {
    if (result == mrOk) {
      // A refused split (its agent already has one on this product) is
      // shown and discarded at once, so the list never holds a row that
      // cannot be saved.
      if (!DataGuard([&t] {
            t.Post();
            t.FlushBuffers();
          }))
        t.Cancel();
    } else {
      t.Cancel();
    }
  }
}

void TfmCommList::DeleteBtnClick() {
  TTable& t = Table();
  if (!t.Active() || t.IsEmpty()) return;
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedSplit), mtConfirmation, mbYesNo) != mrYes) return;
  // Delete and flush run under DataGuard; a failure is shown and the row stays.
  DataGuard([&t] {
    t.Delete();
    t.FlushBuffers();
  });
}

// The list is destroyed when this function returns. Tag and the key must be set before ShowModal
// because FormShow reads them to pick and range the table.
void OpenCommissionListWindow(QWidget* owner, int kind, int32_t clientId, int16_t dependentId, int16_t sequenceNo) {
  std::unique_ptr<TfmCommList> list(CreateForm<TfmCommList>(owner));
  fmCommList = list.get();
  list->Tag = kind;
  list->ClientID = clientId;
  list->DependentID = dependentId;
  list->SequenceNo = sequenceNo;
  list->ShowModal();
}
