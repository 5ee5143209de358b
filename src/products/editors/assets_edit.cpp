/*
 * Builds and runs the modal editor of one other-asset or liability row. The constructor lays out
 * three tabs bound to DSoasset (general fields, notes, image containers), wires the field exit
 * handlers and registers the form in fmAssetsEdit. FormCreate opens the zip table and turns on
 * window storage, FormShow prepares the row's tabs, notes and OK button, and FormClose closes the
 * zip table again. The zip handlers share zipOnEnter_: entering the field records its value, and
 * leaving it looks up City and State only if that value changed.
 */
#include "products/editors/assets_edit.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "clients/images/image_container_tab.h"
#include "core/zipcodes/zip_lookup.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_kinds.h"
#include "products/editors/editor_parts.h"

using namespace editors;

TfmAssetsEdit* fmAssetsEdit = nullptr;

TfmAssetsEdit::TfmAssetsEdit(QWidget* owner)
    : TNotesEditor(DSoasset, owner), DBzip(std::make_unique<TZipLookup>()) {
  setObjectName(QStringLiteral("fmAssetsEdit"));
  SetCaption(QLatin1String(kAssetsEditCaption));
  HelpContext = kAssetsEditHelpContext;
  TDataSource* src = &DSoasset;
  auto* v = new QVBoxLayout(this);
  TNoasset = new QTabWidget(this);
  TNoasset->setObjectName(QStringLiteral("TNoasset"));
  v->addWidget(TNoasset, 1);

  QGridLayout* g = nullptr;
  QWidget* P = NewFieldPage("PanelGeneral", g);
  // r is the grid row: the left field of a pair uses r and the right one r++, so Number sits at
  // (0,0), ModalAmount at (0,1), and AssetType starts row 1.
  int r = 0;
  FieldBox<TDBEdit>(P, g, src, "DBNumber", "Number", "Account &Number", r, 0);
  auto* modal = FieldBox<TExitDBEdit>(P, g, src, "DBModalAmount", "ModalAmount", "Modal Amo&unt", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBAssetType", "AssetType", "Asset/Liablity Type", r, 0);
  auto* mode = FixedList<TExitDBComboBox>(P, g, src, "DBMode", "Mode", "&Mode", ModeItems(), {}, r++, 1);
  FieldBox<TDBDateEdit>(P, g, src, "DBDateAcquired", "DateAcquired", "Date Acquired", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBAnnualAmount", "AnnualAmount", "Annual Amount", r++, 1);
  FieldBox<TDBDateEdit>(P, g, src, "DBMaturityDate", "MaturityDate", "Maturity Date", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBCurrentValue", "CurrentValue", "Current Value", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBOwnership", "Ownership", "O&wnership", r, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBAsOf", "AsOf", "As of", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBBene1", "Bene1", "&Beneficiary 1", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBAmountOwed", "AmountOwed", "Loan Balance", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBBene2", "Bene2", "Beneficiary 2", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBTermLength", "TermLength", "Term (mo's)", r++, 1);
  // Status shows PolicyStatusItems but stores the matching PolicyStatusCodes, unlike Mode, which
  // passes no codes.
  FixedList(P, g, src, "DBStatus", "Status", "Status", PolicyStatusItems(), PolicyStatusCodes(), r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBInterestRate", "InterestRate", "Interest Rate", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBBankName", "BankName", "Bank Name", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBAddress", "Address", "A/L Address", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBCity", "City", "City", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBState", "State", "State", r++, 1);
  auto* zip = FieldBox<TExitDBEdit>(P, g, src, "DBZipCode", "ZipCode", "Zipcode", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBPlus4", "Plus4", "+4", r++, 1);
  TNoasset->addTab(P, QStringLiteral("&1 General"));
  Notes = AddNotesPage(TNoasset, "CommentsPage", QStringLiteral("&2 Comments"), QStringLiteral("Notes"),
                       QStringLiteral("OtherAssetsNotes"), QStringLiteral("WPTNotes"));
  // These notes have no merge fields, no tab dialog and no Ctrl style keys.
  for (const char* item : {"MailMergeField1", "MergePrint1", "FormatTabs1"})
    Notes->Panel->Command(QLatin1String(item))->setVisible(false);
  Notes->Panel->WPT->styleKeys.clear();

  AddImagePage(TNoasset, pkOtherAsset, QStringLiteral("&3 Image Containers"));

  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  AddSaveCancel(this, bar);

  // Leaving either the modal amount or the mode reruns the same rule, so AnnualAmount follows a
  // change to either one.
  modal->OnExit = [this] { db_modal_amountExit(); };
  mode->OnExit = [this] { db_modal_amountExit(); };
  zip->OnEnter = [this] {
    TDataSet* row = DSoasset.DataSet();
    // Without an active row the recorded value is an empty QString.
    zipOnEnter_ = row && row->Active() ? row->FieldByName(QStringLiteral("ZipCode"))->AsString() : QString();
  };
  zip->OnExit = [this] { db_zipcodeExit(); };
  // Focus follows the tab: page 0 goes to the Number field, page 1 to the notes text, any other
  // page to the image containers.
  connect(TNoasset, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 0) {
      if (QWidget* w = findChild<QWidget*>(QStringLiteral("DBNumber"))) w->setFocus();
    } else if (page == 1) {
      Notes->Panel->WPT->setFocus();
    } else {
      Images->setFocus();
    }
  });
  FormStorage1 = new TFormStorage(this, QStringLiteral("OAssetEditWindow"));
  KeepNotesView(*FormStorage1, Notes->Panel);
  resize(720, 520);
  // The destructor clears this global only while it still points to this form, so a later instance
  // is never unregistered by an older one.
  fmAssetsEdit = this;
}

TfmAssetsEdit::~TfmAssetsEdit() {
  if (fmAssetsEdit == this) fmAssetsEdit = nullptr;
}

void TfmAssetsEdit::FormCreate() {
  DataGuard([this] { DBzip->Open(); });
  TNoasset->setCurrentIndex(0);
  Notes->AttachTimer(QStringLiteral("OAssetsNotesSBTimer"), this);
  FormStorage1->SetActive(true);
}

void TfmAssetsEdit::FormShow() {
  // The image containers hang on the asset's key: not before its first save.
  TNoasset->setTabEnabled(2, EditMode != 3);
  Notes->Load();
  Notes->ApplyDefaults();
  // OK is usable only while DSoasset is being edited.
  OKBtn->setEnabled(Editing(DSoasset));
  if (QWidget* w = findChild<QWidget*>(QStringLiteral("DBNumber"))) w->setFocus();
}

void TfmAssetsEdit::FormClose(TCloseAction& action) {
  (void)action;
  // FormDeactivate runs before the zip table is closed.
  FormDeactivate();
  DBzip->Close();
}

void TfmAssetsEdit::db_modal_amountExit() {
  if (TDataSet* row = DSoasset.DataSet())
    ApplyModeRule(*row, QStringLiteral("ModalAmount"), QStringLiteral("Mode"), QStringLiteral("AnnualAmount"));
}

void TfmAssetsEdit::db_zipcodeExit() {
  TDataSet* row = DSoasset.DataSet();
  // Returns with no row, no edit in progress, or a zip table that is not open.
  if (!row || !Editing(DSoasset) || !DBzip->Active()) return;
  // An unchanged zip code leaves any City and State the user typed untouched.
  if (row->FieldByName(QStringLiteral("ZipCode"))->AsString() == zipOnEnter_) return;
  DataGuard([&] {
    ApplyZipLookup(*DBzip, *row, QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"));
  });
}
