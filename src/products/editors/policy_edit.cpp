/*
 * The policy editor, which builds five tabs in its constructor: bound fields, notes on the Riders
 * and Comments memo fields, policy values and image containers. Leaving Modal Premium, Additional
 * Sum or Mode reruns the payment-mode rule on the row. FormCreate opens the reference tables and
 * attaches the notes timers, and FormShow sets up the pages for a new or an existing policy.
 * Renumbering posts the row and then rewrites the number in PPAY and PCRD in one transaction,
 * posting the old number back when that fails.
 */
#include "products/editors/policy_edit.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/images/image_container_tab.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/db/transaction.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_kinds.h"
#include "products/center/product_links.h"
#include "products/editors/editor_parts.h"

using namespace editors;

// Set by the constructor and cleared by the destructor only while it still points at this
// instance.
TfmPolicyEdit* fmPolicyEdit = nullptr;

TfmPolicyEdit::TfmPolicyEdit(QWidget* owner) : TSalesEditor(DSpolicy, ckPolicy, owner) {
  setObjectName(QStringLiteral("fmPolicyEdit"));
  SetCaption(QLatin1String(kPolicyEditCaption));
  HelpContext = kPolicyEditHelpContext;
  TDataSource* src = &DSpolicy;

  auto* v = new QVBoxLayout(this);
  TNpolicy = new QTabWidget(this);
  TNpolicy->setObjectName(QStringLiteral("TNpolicy"));
  v->addWidget(TNpolicy);

  // ---- 1 General
  QGridLayout* g = nullptr;
  PanelGeneral = NewFieldPage("PanelGeneral", g);
  // r advances only after the column-1 box, so each left and right pair shares one grid row.
  int r = 0;
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBNumber", "Number", "Policy &Number", r, 0);
  SpeedButton1 = new QToolButton(PanelGeneral);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("#"));
  SpeedButton1->setToolTip(QStringLiteral("Click to change Policy Number"));
  SpeedButton1->setAccessibleName(QStringLiteral("Click to change Policy Number"));
  // Grid column 2 is the button slot of logical column 0, beside the number box in grid column 1.
  g->addWidget(SpeedButton1, r, 2);
  auto* modal = FieldBox<TExitDBEdit>(PanelGeneral, g, src, "DBModalPremium", "ModalPremium", "Modal Premi&um", r++, 1);
  // AddReferenceList fills row r without advancing it; the column-1 box that follows moves r on.
  AddReferenceList(PanelGeneral, g, 1, "Compan&y", r);
  // An empty values list skips setValues, unlike Smoker, Status and Rated, which store one-letter
  // codes.
  auto* mode = FixedList<TExitDBComboBox>(PanelGeneral, g, src, "DBMode", "Mode", "&Mode", ModeItems(), {}, r++, 1);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBPlanName", "PlanName", "P&lan", r, 0);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBAnnualPremium", "AnnualPremium", "Annual P&remium", r++, 1);
  AddReferenceList(PanelGeneral, g, 2, "Product &Type", r);
  auto* addl = FieldBox<TExitDBEdit>(PanelGeneral, g, src, "DBAddlSum", "AddlSum", "Additional Sum", r++, 1);
  AddReferenceList(PanelGeneral, g, 3, "Agent Name", r);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBLumpSum", "LumpSum", "Lump Sum", r++, 1);
  FieldBox<TDBDateEdit>(PanelGeneral, g, src, "DBAppDate", "AppDate", "&Application Date", r, 0);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBFaceAmount", "FaceAmount", "Face Amount", r++, 1);
  FieldBox<TDBDateEdit>(PanelGeneral, g, src, "DBReqDate", "ReqDate", "Re&quest Date", r, 0);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBMonthlyBenefit", "MonthlyBenefit", "Monthly Benefit", r++, 1);
  FieldBox<TDBDateEdit>(PanelGeneral, g, src, "DBIssueDate", "IssueDate", "&Issue Date", r, 0);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBDeductible", "Deductible", "&Deductible", r++, 1);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBBeneficiary", "Beneficiary", "&Beneficiary 1", r, 0);
  FixedList(PanelGeneral, g, src, "DBSmoker", "Smoker", "Smoker", {"Yes", "No"}, {"Y", "N"}, r++, 1);
  FieldBox<TDBEdit>(PanelGeneral, g, src, "DBOwner", "Owner", "O&wner", r, 0);
  FixedList(PanelGeneral, g, src, "DBStatus", "Status", "Status", PolicyStatusItems(), PolicyStatusCodes(), r++, 1);
  FixedList(PanelGeneral, g, src, "DBRating", "Rating", "Rated", {"Yes", "No", "Preferred"}, {"Y", "N", "P"}, r, 1);
  // Raw grid column 1 is logical column 0's box slot, so Cancelled sits on Rated's row at the
  // left, and Commission sits below it.
  CheckBoxField(PanelGeneral, g, src, "DBCancelled", "Cancelled", "Cancelled", r++, 1);
  CheckBoxField(PanelGeneral, g, src, "DBCommission", "Commission", "Commission", r++, 1);
  TNpolicy->addTab(PanelGeneral, QStringLiteral("&1 General"));

  // ---- 2 Coverage, 3 Comments
  Riders = AddNotesPage(TNpolicy, "CoveragePage", QStringLiteral("&2 Coverage"), QStringLiteral("Riders"),
                        QStringLiteral("PolicyCoverageNotes"), QStringLiteral("WPTRiders"));
  Comments = AddNotesPage(TNpolicy, "CommentsPage", QStringLiteral("&3 Comments"), QStringLiteral("Comments"),
                          QStringLiteral("PolicyCommentsNotes"), QStringLiteral("WPTComments"));
  // The tab dialog is not offered; the coverage note has no merge print.
  for (TFieldNotes* n : {Riders, Comments}) n->Panel->Command(QStringLiteral("FormatTabs1"))->setVisible(false);
  Riders->Panel->Command(QStringLiteral("MergePrint1"))->setEnabled(false);

  // ---- 4 Policy Values
  QGridLayout* m = nullptr;
  PanelMore = NewFieldPage("PanelMore", m);
  r = 0;
  FieldBox<TDBEdit>(PanelMore, m, src, "DBCurrentValue", "CurrentValue", "&Value", r, 0);
  FieldBox<TDBDateEdit>(PanelMore, m, src, "DBAsOf", "AsOf", "&As Of", r++, 1);
  // The caption spans grid columns 0 and 1, the label and box of logical column 0.
  m->addWidget(new QLabel(QStringLiteral("Future Policy Values"), PanelMore), r++, 0, 1, 2);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBProjectedValue1", "ProjectedValue1", "1 Year Hence", r++, 0);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBProjectedValue5", "ProjectedValue5", "5 Year Hence", r++, 0);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBProjectedValue10", "ProjectedValue10", "10 Year Hence", r++, 0);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBProjectedValue20", "ProjectedValue20", "20 Year Hence", r++, 0);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBProjectedValue65", "ProjectedValue65", "Age 65", r++, 0);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBSurrenderValue", "SurrenderValue", "Surrender Value", r, 0);
  FieldBox<TDBDateEdit>(PanelMore, m, src, "DBSVAsOf", "SVAsOf", "&As Of", r++, 1);
  FieldBox<TDBEdit>(PanelMore, m, src, "DBLoanAmount", "LoanAmount", "Loan Amount", r, 0);
  FieldBox<TDBDateEdit>(PanelMore, m, src, "DBLAAsOf", "LAAsOf", "As Of", r++, 1);
  TNpolicy->addTab(PanelMore, QStringLiteral("&4 Policy Values"));

  // ---- 5 Image Containers
  AddImagePage(TNpolicy, pkPolicy, QStringLiteral("&5 Image Containers"));
  // Save, Cancel, Commission and Help under the pages, in reach on every page.
  AddCommandBar(this);

  // All three boxes run the same rule, so a change to the amount, the extra sum or the mode
  // recomputes the annual premium.
  modal->OnExit = [this] { db_modal_premiumExit(); };
  addl->OnExit = [this] { db_modal_premiumExit(); };
  mode->OnExit = [this] { db_modal_premiumExit(); };
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(TNpolicy, &QTabWidget::currentChanged, this, [this](int page) { TNpolicyChange(page); });
  // These filters route double-clicks on the two field pages to PanelDblClick.
  PanelGeneral->installEventFilter(this);
  PanelMore->installEventFilter(this);

  FormStorage1 = new TFormStorage(this, QStringLiteral("PolicyEditWindow"));
  // Scaling is kept for the two field pages; the notes views are stored by KeepNotesView below.
  FormStorage1->KeepScaling(PanelGeneral);
  FormStorage1->KeepScaling(PanelMore);
  KeepNotesView(*FormStorage1, Riders->Panel, QStringLiteral("Riders"));
  KeepNotesView(*FormStorage1, Comments->Panel, QStringLiteral("Comments"));
  resize(760, 560);
  fmPolicyEdit = this;
}

TfmPolicyEdit::~TfmPolicyEdit() {
  if (fmPolicyEdit == this) fmPolicyEdit = nullptr;
  // Also done in FormClose, so a destroyed editor closes the tables even without a close.
  CloseReferenceTables();
}

void TfmPolicyEdit::FormCreate() {
  // The DataGuard result is not checked; the timer and storage setup below runs after it returns.
  DataGuard([this] { OpenReferenceTables(); });
  TNpolicy->setCurrentIndex(0);
  Riders->AttachTimer(QStringLiteral("PolicyRidersSBTimer"), this);
  Comments->AttachTimer(QStringLiteral("PolicyCommentsSBTimer"), this);
  FormStorage1->SetActive(true);
}

void TfmPolicyEdit::FormShow() {
  // isNew enables the number box and disables the renumber button; for an existing policy the
  // number changes only through SpeedButton1.
  const bool isNew = EditMode == 3;
  // Used without a null check: the DBNumber box built in the constructor must exist.
  QWidget* number = findChild<QWidget*>(QStringLiteral("DBNumber"));
  number->setEnabled(isNew);
  SpeedButton1->setEnabled(!isNew);
  EnableCommissionButton();
  // The image containers hang on the policy's key: not before its first save.
  TNpolicy->setTabEnabled(4, !isNew);
  // Load and ApplyDefaults both run with loading_ set, so showing the editor does not switch the
  // row into edit.
  Riders->Load();
  Comments->Load();
  Riders->ApplyDefaults();
  Comments->ApplyDefaults();
  // Called directly so Save's enabled state matches the row before any state change arrives.
  DSpolicyStateChange();
  if (isNew) number->setFocus();
  else if (QWidget* w = findChild<QWidget*>(QStringLiteral("DBAppDate"))) w->setFocus();
}

void TfmPolicyEdit::FormClose(TCloseAction& action) {
  (void)action;
  // Stops the notes timers, as deactivation does, before the reference tables close.
  FormDeactivate();
  CloseReferenceTables();
}

void TfmPolicyEdit::db_modal_premiumExit() {
  if (TDataSet* row = DSpolicy.DataSet())
    ApplyModeRule(*row, QStringLiteral("ModalPremium"), QStringLiteral("Mode"), QStringLiteral("AnnualPremium"),
                  QStringLiteral("AddlSum"));
}

void TfmPolicyEdit::UpdatePolicyNumber(const QString& oldNumber, const QString& newNumber) {
  // Both tables are registered before Start. Each UPDATE binds the new and the old number, and
  // only PCRD rows with FileType 1 are rewritten. An exception before Commit leaves without
  // committing.
  TTransaction tr;
  tr.AddTable(QStringLiteral("dbKLDS"), QStringLiteral("PPAY"));
  tr.AddTable(QStringLiteral("dbKLDS"), QStringLiteral("PCRD"));
  tr.Start();
  tr.Exec(QStringLiteral("PPAY"), QStringLiteral("UPDATE %t SET Number = ? WHERE Number = ?"), {newNumber, oldNumber});
  tr.Exec(QStringLiteral("PCRD"), QStringLiteral("UPDATE %t SET Number = ? WHERE FileType = 1 AND Number = ?"),
          {newNumber, oldNumber});
  tr.Commit();
}

void TfmPolicyEdit::SpeedButton1Click() {
  TDataSet* row = DSpolicy.DataSet();
  if (!row || !row->Active()) return;
  // Kept for the WHERE clauses and for restoring the row.
  const QString oldNumber = row->FieldByName(QStringLiteral("Number"))->AsString();
  QString newNumber = oldNumber;
  // Cancelling either prompt returns with nothing changed.
  if (!InputQuery(QLatin1String(kEnterNewPolicyNo), QLatin1String(kPolicyNoPrompt), newNumber)) return;
  if (MessageDlg(QLatin1String(kApplyChanges), mtConfirmation, mbYesNo) != mrYes) return;
  TField* number = row->FieldByName(QStringLiteral("Number"));
  // Writes a number, flushes the boxes and posts at once; FlushBuffers runs only when the data set
  // is a TTable.
  auto postRow = [&](const QString& value) {
    if (row->State() == dsBrowse) row->Edit();
    number->setAsString(value);
    row->DataEvent(deUpdateRecord);
    row->Post();
    if (auto* t = dynamic_cast<TTable*>(row)) t->FlushBuffers();
  };
  // The row goes first: when it cannot be posted nothing else has changed.
  const bool posted = DataGuard([&] {
    // The notes are stored first, so their text goes out in the same Post as the new number.
    Riders->Store();
    Comments->Store();
    postRow(newNumber);
  });
  if (!posted) {
    // After a failed post the row may still be editing; the old number is put back so the rejected
    // one is not left in the row.
    if (row->State() == dsEdit) number->setAsString(oldNumber);
    return;
  }
  try {
    UpdatePolicyNumber(oldNumber, newNumber);
  } catch (const std::exception& e) {
    // The payments kept the old number: so does the policy.
    ShowDataError(e);
    // Posts the old number again; a failure of that post is not checked further.
    DataGuard([&] { postRow(oldNumber); });
  }
  // The row returns to edit state on every path, matching the state the editor was opened with.
  DataGuard([&] { row->Edit(); });
}

void TfmPolicyEdit::DSpolicyStateChange() { OKBtn->setEnabled(Editing(DSpolicy)); }

void TfmPolicyEdit::TNpolicyChange(int page) {
  QWidget* target = nullptr;
  // Each tab index has a focus target: 1 is the Riders text, 2 the Comments text, 3 the Value box
  // and 4 the image containers. Page 0 keeps the current focus.
  switch (page) {
    case 1: target = Riders->Panel->WPT; break;
    case 2: target = Comments->Panel->WPT; break;
    case 3: target = findChild<QWidget*>(QStringLiteral("DBCurrentValue")); break;
    case 4: target = Images; break;
    default: break;
  }
  if (target) target->setFocus();
}

void TfmPolicyEdit::PanelDblClick(QWidget* panel) { AskPanelScaling(panel); }

bool TfmPolicyEdit::eventFilter(QObject* watched, QEvent* e) {
  // Only double-clicks on the two field pages are acted on, and every event is still passed to the
  // base filter.
  if (e->type() == QEvent::MouseButtonDblClick && (watched == PanelGeneral || watched == PanelMore))
    PanelDblClick(static_cast<QWidget*>(watched));
  return TProductEditor::eventFilter(watched, e);
}
