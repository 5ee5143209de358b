/*
 * Posts premium payments against policies picked by number and changes the policy's premium
 * settings in the same step. TfmPolicyUpdate keeps four tables: DBpolicy drives the policy grid,
 * DBclient and DBdepend are only read to fill its calculated Insured column, and DBppay follows
 * the current policy and feeds the payments grid. OK and Edit open TfmPolicyUpdateEdit. The caller
 * first puts DBpolicy in edit, and the dialog posts the policy row and then appends or changes a
 * PPAY row. Afterwards the caller cancels any policy edit that the dialog left unposted.
 * RegisterPremiumUpdate makes the window available to the main window as a modal form.
 */
#include "products/editors/policy_update.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/editors/editor_parts.h"

using namespace editors;

// Points at the newest window from the end of its constructor until its destructor runs; an older
// window's destructor leaves it alone.
TfmPolicyUpdate* fmPolicyUpdate = nullptr;

// The company is used only when last and first together are empty; otherwise the pattern is filled
// even if one of them is empty, so ("", "Ann", "B", "Co") gives ", Ann B".
QString InsuredName(const QString& last, const QString& first, const QString& mi, const QString& company) {
  if ((last + first).isEmpty()) return company;
  return QStringLiteral("%1, %2 %3").arg(last, first, mi);
}

namespace {
// Declares `t` over `table` in the dbKLDS database under the object name `name`, then sets whether
// its rows may be changed.
void setupTable(TTable& t, const char* name, const char* table, bool readOnly) {
  DeclareTables({{t, "dbKLDS", QLatin1String(table), {.name = QLatin1String(name)}}});
  t.setReadOnly(readOnly);
}
}  // namespace

TfmPolicyUpdate::TfmPolicyUpdate(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmPolicyUpdate"));
  SetCaption(QLatin1String(kPolicyUpdateCaption));
  HelpContext = kPolicyUpdateHelpContext;
  setupTable(DBpolicy, "DBpolicy", "POLICY", false);
  // The Number index lets EditNumberChange find the nearest policy by its number, and it also sets
  // the grid's order.
  DBpolicy.setIndexFieldNames(QStringLiteral("Number"));
  DBpolicy.AddCalcField(QStringLiteral("Insured"), ftString, 40);
  // Runs for each policy row; insuredOf reads DBdepend when DependentID is non-zero and DBclient
  // otherwise, so those tables must be open for names to appear instead of "Unknown".
  DBpolicy.OnCalcFields = [this](TDataSet& ds) {
    ds.FieldByName(QStringLiteral("Insured"))
        ->setAsString(insuredOf(ds.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                                int16_t(ds.FieldByName(QStringLiteral("DependentID"))->AsInteger())));
  };
  setupTable(DBclient, "DBclient", "CLIENT", true);
  setupTable(DBdepend, "DBdepend", "DEPEND", true);
  setupTable(DBppay, "DBppay", "PPAY", false);
  DBppay.setIndexFieldNames(QStringLiteral("Number"));
  // With DSpolicy as master on Number, DBppay holds only the current policy's payments and changes
  // as the policy cursor moves; DSpolicy is bound to DBpolicy just below, before any table opens.
  DBppay.setMasterSource(&DSpolicy);
  DBppay.setMasterFields(QStringLiteral("Number"));
  DSpolicy.setDataSet(&DBpolicy);
  DSppay.setDataSet(&DBppay);

  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  v->addLayout(top);
  auto* numberLabel = new QLabel(QStringLiteral("&Account Number"), this);
  top->addWidget(numberLabel);
  EditNumber = Named(new QLineEdit(this), "EditNumber", QStringLiteral("Account Number"));
  numberLabel->setBuddy(EditNumber);
  top->addWidget(EditNumber);
  ShowDeposits = Named(new QCheckBox(QStringLiteral("&Show Payments"), this), "ShowDeposits");
  top->addWidget(ShowDeposits);
  top->addStretch(1);
  OkBtn = EditorButton(this, "OkBtn", QStringLiteral("&OK"), QStringLiteral("Post Payment/Modify Premium Settings"));
  // The tag matches the value that OkBtnClick receives from this button (1, new payment); EditBtn
  // carries 2.
  SetObjectTag(OkBtn, 1);
  CloseBtn = EditorButton(this, "CloseBtn", QStringLiteral("Close"));
  top->addWidget(OkBtn);
  top->addWidget(CloseBtn);

  auto* split = new QSplitter(this);
  v->addWidget(split, 1);
  DBGridPolicies = Named(new TDBGrid(split), "DBGridPolicies", QStringLiteral("Policies"));
  DBGridPolicies->setReadOnly(true);
  DBGridPolicies->setDataSource(&DSpolicy);
  // One column object is filled and copied into the vector on each pass, and every field it
  // carries is reassigned, so the policy columns share no values.
  TDBGridColumn c;
  std::vector<TDBGridColumn> cols;
  for (auto [field, title, width] : std::initializer_list<std::tuple<const char*, const char*, int>>{
           {"Number", "", -1}, {"Insured", "", 25 * 8}, {"Company", "", 25 * 8}, {"ProductType", "Product Type", 15 * 8},
           {"PlanName", "Plan Name", -1}}) {
    c.FieldName = QLatin1String(field);
    c.Title = QLatin1String(title);
    c.Width = width;
    cols.push_back(c);
  }
  DBGridPolicies->setColumns(cols);
  // Highlighted rows are white on red; other rows are blue italics for dependents (non-zero
  // DependentID) and navy for the client's own policies.
  DBGridPolicies->OnGetCellParams = [](const TDBGridRow& row, TField*, TCellParams& p) {
    if (p.Highlight) {
      p.Background = Qt::red;
      p.Foreground = Qt::white;
    } else if (row.Value(QStringLiteral("DependentID")).toInt() != 0) {
      p.Foreground = Qt::blue;
      p.Font.setItalic(true);
    } else {
      p.Foreground = QColor(0, 0, 128);
    }
  };
  PanelPayments = new QWidget(split);
  PanelPayments->setObjectName(QStringLiteral("PanelPayments"));
  auto* pv = new QVBoxLayout(PanelPayments);
  pv->addWidget(new QLabel(QStringLiteral("Payments Received"), PanelPayments));
  DBGridPayments = Named(new TDBGrid(PanelPayments), "DBGridPayments", QStringLiteral("Payments Received"));
  DBGridPayments->setReadOnly(true);
  DBGridPayments->setDataSource(&DSppay);
  std::vector<TDBGridColumn> pcols;
  for (const char* f : {"DateRecv", "Amount", "DateEntered"}) {
    // Reset before each payment column, because the policy loop left a title and width in it that
    // these columns would otherwise inherit.
    c = TDBGridColumn();
    c.FieldName = QLatin1String(f);
    pcols.push_back(c);
  }
  DBGridPayments->setColumns(pcols);
  pv->addWidget(DBGridPayments, 1);
  auto* buttons = new QHBoxLayout;
  pv->addLayout(buttons);
  EditBtn = EditorButton(PanelPayments, "EditBtn", QStringLiteral("&Edit"));
  SetObjectTag(EditBtn, 2);
  DeleteBtn = EditorButton(PanelPayments, "DeleteBtn", QStringLiteral("&Delete"));
  buttons->addWidget(EditBtn, 1);
  buttons->addWidget(DeleteBtn, 1);
  // The panel stays hidden until Show Payments is checked. Edit and Delete start disabled because
  // nothing in the panel has the focus yet.
  PanelPayments->hide();
  EditBtn->setEnabled(false);
  DeleteBtn->setEnabled(false);
  // Edit and Delete work while the focus is inside the payments panel.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // `now` is null when the focus leaves the application, which disables both buttons.
    const bool inside = now && PanelPayments->isAncestorOf(now);
    EditBtn->setEnabled(inside);
    DeleteBtn->setEnabled(inside);
  });

  connect(EditNumber, &QLineEdit::textChanged, this, [this](const QString& t) { EditNumberChange(t); });
  connect(ShowDeposits, &QCheckBox::toggled, this, [this](bool on) { ShowDepositsClick(on); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(1); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { OkBtnClick(2); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  // Close ends the modal loop with mrCancel and also answers the Escape key.
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  FormStorage1 = new TFormStorage(this, QStringLiteral("PolicyPremiumUpdateWindow"));
  // The payments panel's width (its buttons' row is as high as the buttons).
  FormStorage1->KeepSize(PanelPayments, Qt::Horizontal);
  resize(760, 460);
  // Set last, so the global only ever points at a fully built window.
  fmPolicyUpdate = this;
}

TfmPolicyUpdate::~TfmPolicyUpdate() {
  disconnect(focusWatch_);
  // Cleared only when it still points at this window, so destroying an older window does not drop
  // a newer one.
  if (fmPolicyUpdate == this) fmPolicyUpdate = nullptr;
}

void TfmPolicyUpdate::FormCreate() {
  // Default date for the first payment entered; OkBtnClick replaces it with the date of each
  // accepted payment.
  LastPaymentDate = QDate::currentDate();
  // Clients and dependents open before policies, so the Insured field finds names from the first
  // row on; DBppay opens after its master. Display labels and formats are set once the fields
  // exist.
  DataGuard([this] {
    DBclient.Open();
    DBdepend.Open();
    DBpolicy.Open();
    DBppay.Open();
    DBpolicy.FieldByName(QStringLiteral("ProductType"))->setDisplayLabel(QStringLiteral("Product Type"));
    DBpolicy.FieldByName(QStringLiteral("PlanName"))->setDisplayLabel(QStringLiteral("Plan Name"));
    DBppay.FieldByName(QStringLiteral("DateRecv"))->setDisplayLabel(QStringLiteral("Date Rec."));
    DBppay.FieldByName(QStringLiteral("DateRecv"))->setDisplayFormat(QStringLiteral("m/d/yyyy"));
    DBppay.FieldByName(QStringLiteral("Amount"))->setDisplayFormat(QStringLiteral("$###,###,##0.00"));
    DBpolicy.First();
  });
  // Form storage is switched on only after the data setup above.
  FormStorage1->SetActive(true);
}

// Both put the cursor in the number box, so typing a number starts the search at once.
void TfmPolicyUpdate::FormShow() { EditNumber->setFocus(); }
void TfmPolicyUpdate::FormActivate() { EditNumber->setFocus(); }

// Any pending edit or insert is cancelled before its table closes, so unposted changes are
// dropped. The detail DBppay closes before its master DBpolicy.
void TfmPolicyUpdate::FormClose(TCloseAction& action) {
  (void)action;
  for (TTable* t : {&DBclient, &DBdepend, &DBppay, &DBpolicy}) {
    if (t->Active() && (t->State() == dsEdit || t->State() == dsInsert)) t->Cancel();
    t->Close();
  }
}

// Moves the cursor of DBdepend or DBclient, never of DBpolicy. Dependents are keyed by (client,
// dependent) and clients by client alone: (42, 0) searches DBclient for 42, and (42, 3) searches
// DBdepend for (42, 3). A closed table or no match gives "Unknown".
QString TfmPolicyUpdate::insuredOf(int32_t clientId, int16_t dependentId) {
  TTable& t = dependentId != 0 ? DBdepend : DBclient;
  if (!t.Active()) return QStringLiteral("Unknown");
  const bool found = dependentId != 0 ? t.FindKey({clientId, int(dependentId)}) : t.FindKey({clientId});
  if (!found) return QStringLiteral("Unknown");
  auto f = [&t](const char* n) { return t.FieldByName(QLatin1String(n))->AsString(); };
  return InsuredName(f("LastName"), f("FirstName"), f("MI"), f("Company"));
}

void TfmPolicyUpdate::EditNumberChange(const QString& text) {
  // Empty text leaves the policy where it is, which also covers the clear() at the end of
  // OkBtnClick. Otherwise each keystroke moves to the nearest number through the Number index, for
  // example typing "10" and then "105".
  if (text.isEmpty() || !DBpolicy.Active()) return;
  DataGuard([&] { DBpolicy.FindNearest({text}); });
}

void TfmPolicyUpdate::ShowDepositsClick(bool checked) {
  PanelPayments->setVisible(checked);
  // Focusing the grid puts the focus inside the panel, which enables Edit and Delete through the
  // focus watch.
  if (checked) DBGridPayments->setFocus();
}

void TfmPolicyUpdate::OkBtnClick(int tag) {
  // With no policy to post on, the error shows the text that was typed.
  if (!DBpolicy.Active() || DBpolicy.IsEmpty()) {
    MessageDlg(QLatin1String(kPolicyNotFound) + EditNumber->text(), mtError, mbOK);
    return;
  }
  // Edit (tag 2) needs a selected payment; without one it does nothing.
  if (tag == 2 && (!DBppay.Active() || DBppay.IsEmpty())) return;
  // A number typed that no policy starts with would post on an unrelated
  // policy (the list stops at the nearest one).
  const QString typed = EditNumber->text();
  const QString number = DBpolicy.FieldByName(QStringLiteral("Number"))->AsString();
  // Only a new payment is checked. Typing "A12" when the nearest policy is "A130" passes, but
  // "A12" landing on "B01" is refused. An empty box posts on whatever policy is selected in the
  // grid.
  if (tag == 1 && !typed.isEmpty() && !number.startsWith(typed, Qt::CaseInsensitive)) {
    MessageDlg(QLatin1String(kPolicyNotFound) + typed, mtError, mbOK);
    EditNumber->setFocus();
    return;
  }
  auto* dlg = CreateForm<TfmPolicyUpdateEdit>(this);
  dlg->Tag = tag;
  // The dialog's data controls edit the current DBpolicy row, and the dialog writes the payment
  // through DBppay.
  dlg->DSpolicy.setDataSet(&DBpolicy);
  dlg->Payments = &DBppay;
  // A new payment starts at the last accepted date and the policy's modal premium; a change starts
  // from the selected payment's own date and amount.
  if (tag == 1) {
    dlg->DateReceived->setDate(LastPaymentDate);
    dlg->PaymentAmount->setValue(DBpolicy.FieldByName(QStringLiteral("ModalPremium"))->AsFloat());
  } else {
    dlg->DateReceived->setDate(DBppay.FieldByName(QStringLiteral("DateRecv"))->AsDate());
    dlg->PaymentAmount->setValue(DBppay.FieldByName(QStringLiteral("Amount"))->AsFloat());
  }
  dlg->Heading->setText(number + QStringLiteral(" - ") + DBpolicy.FieldByName(QStringLiteral("Insured"))->AsString());
  // The dialog opens only if the policy row could be put in edit. An accepted dialog has already
  // posted the row, and its date becomes the default for the next payment.
  if (DataGuard([this] { DBpolicy.Edit(); })) {
    if (dlg->ShowModal() == mrOk) LastPaymentDate = dlg->DateReceived->Date();
  }
  // Closed with the window's close box: the premium settings are dropped.
  if (DBpolicy.State() == dsEdit) DataGuard([this] { DBpolicy.Cancel(); });
  // Clearing the box does not move the policy cursor, because EditNumberChange ignores empty text.
  EditNumber->clear();
  EditNumber->setFocus();
  dlg->Free();
}

void TfmPolicyUpdate::DeleteBtnClick() {
  if (!DBppay.Active() || DBppay.IsEmpty()) return;
  // Only a Yes answer deletes; DBppay's current row is the payment selected in the grid.
  if (MessageDlg(QLatin1String(kDeletePaymentSure), mtConfirmation, mbYesNo) != mrYes) return;
  DataGuard([this] { DBppay.Delete(); });
}

// ------------------------------------------------------------------ payment dialog

TfmPolicyUpdateEdit::TfmPolicyUpdateEdit(QWidget* owner) : TForm(owner) {
  // DSpolicy is left unbound here; the caller binds it to the policy table and sets Payments and
  // Tag before showing the dialog.
  setObjectName(QStringLiteral("fmPolicyUpdateEdit"));
  SetCaption(QStringLiteral("Policy Update"));
  HelpContext = kPolicyUpdateHelpContext;
  auto* v = new QVBoxLayout(this);
  Heading = Named(new QLabel(this), "Heading", QStringLiteral("Heading"));
  v->addWidget(Heading);
  auto* g = new QGridLayout;
  v->addLayout(g);
  DateReceived = Named(new TDBDateEdit(this), "DateReceived", QStringLiteral("Date Received"));
  g->addWidget(new QLabel(QStringLiteral("Date Received"), this), 0, 0);
  g->addWidget(DateReceived, 0, 1);
  PaymentAmount = Named(new TDBCurrencyEdit(this), "PaymentAmount", QStringLiteral("Amount"));
  g->addWidget(new QLabel(QStringLiteral("Amount"), this), 1, 0);
  g->addWidget(PaymentAmount, 1, 1);
  FieldBox<TDBEdit>(this, g, &DSpolicy, "ModalPremium", "ModalPremium", "Modal Premium", 2, 0);
  // Lump Sum is removed from the Mode choices offered in this dialog.
  QStringList modes = ModeItems();
  modes.removeAll(QStringLiteral("Lump Sum"));
  auto* mode = FixedList<TExitDBComboBox>(this, g, &DSpolicy, "Mode", "Mode", "Mode", modes, {}, 3, 0);
  // Leaving Mode passes the policy row, together with the names of the ModalPremium, Mode,
  // AnnualPremium and AddlSum fields, to ApplyModeRule.
  mode->OnExit = [this] { ModeExit(); };
  FieldBox<TDBEdit>(this, g, &DSpolicy, "AnnualPremium", "AnnualPremium", "Annual Premium", 4, 0);
  FieldBox<TDBEdit>(this, g, &DSpolicy, "CurrentValue", "CurrentValue", "Current &Value", 5, 0);
  FieldBox<TDBDateEdit>(this, g, &DSpolicy, "AsOf", "AsOf", "As O&f", 6, 0);
  FieldBox<TDBText>(this, g, &DSpolicy, "IssueDate", "IssueDate", "Issued", 7, 0);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  OkBtn = EditorButton(this, "OkBtn", QStringLiteral("&OK"));
  CancelBtn = EditorButton(this, "CancelBtn", QStringLiteral("&Cancel"));
  bar->addWidget(OkBtn);
  bar->addWidget(CancelBtn);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  SetCancelButton(CancelBtn);
}

void TfmPolicyUpdateEdit::ModeExit() {
  // Does nothing while DSpolicy is unbound.
  if (TDataSet* row = DSpolicy.DataSet())
    ApplyModeRule(*row, QStringLiteral("ModalPremium"), QStringLiteral("Mode"), QStringLiteral("AnnualPremium"),
                  QStringLiteral("AddlSum"));
}

void TfmPolicyUpdateEdit::OkBtnClick() {
  TDataSet* policy = DSpolicy.DataSet();
  // An unbound dialog does nothing and stays open.
  if (!policy || !Payments) return;
  // The payment is checked before anything is posted.
  const QDate received = DateReceived->Date();
  if (!received.isValid()) {
    MessageDlg(QLatin1String(kInvalidDateReceived), mtError, mbOK);
    return;
  }
  // Any number is a payment: a refund or a reversal is entered negative.
  double amount = 0;
  // A parse error stops here, before the policy or the payment is touched.
  if (!DataGuard([&] { amount = TDBCurrencyEdit::ParseAmount(PaymentAmount->text()); })) return;
  TTable& pay = *Payments;
  // Values still being typed are written into the policy row, and the row is posted first. Then a
  // payment is appended (Tag 1), with its key fields copied from the policy and GroupID, Posted,
  // Extra1 and Extra2 set to 0 or false, or the selected payment is edited (Tag 2). Date, amount
  // and entry time are then written and posted; DateEntered is reset to now on changes too.
  const bool ok = DataGuard([&] {
    if (policy->State() == dsEdit || policy->State() == dsInsert) {
      policy->DataEvent(deUpdateRecord);
      policy->Post();
    }
    if (Tag == 1) {
      pay.Append();
      for (const char* k : {"Number", "ClientID", "DependentID", "SequenceNo"})
        pay.FieldByName(QLatin1String(k))->setValue(policy->FieldByName(QLatin1String(k))->Value());
      pay.FieldByName(QStringLiteral("GroupID"))->setAsInteger(0);
      pay.FieldByName(QStringLiteral("Posted"))->setAsBoolean(false);
      pay.FieldByName(QStringLiteral("Extra1"))->setAsInteger(0);
      pay.FieldByName(QStringLiteral("Extra2"))->setAsInteger(0);
    } else {
      pay.Edit();
    }
    pay.FieldByName(QStringLiteral("DateRecv"))->setAsDate(received);
    pay.FieldByName(QStringLiteral("Amount"))->setAsFloat(amount);
    pay.FieldByName(QStringLiteral("DateEntered"))->setAsDateTime(QDateTime::currentDateTime());
    pay.Post();
  });
  if (!ok) {
    // Only the payment is rolled back; a policy row already posted above stays posted, and the
    // dialog stays open.
    if (pay.State() == dsEdit || pay.State() == dsInsert) pay.Cancel();
    return;
  }
  // mrOk tells the main window's OkBtnClick to keep this date received as the next default.
  SetModalResult(mrOk);
}

void TfmPolicyUpdateEdit::CancelBtnClick() {
  // Drops unposted policy changes before closing, so the caller finds DBpolicy no longer in edit.
  if (TDataSet* policy = DSpolicy.DataSet())
    if (policy->State() == dsEdit || policy->State() == dsInsert) DataGuard([policy] { policy->Cancel(); });
  SetModalResult(mrCancel);
}

// Registers the window under the key "CommissionPremium1"; each call of the factory builds a new
// window owned by `owner`.
void RegisterPremiumUpdate(TfmMain& main) {
  main.RegisterModal(QStringLiteral("CommissionPremium1"),
                     [](QWidget* owner) -> TForm* { return CreateForm<TfmPolicyUpdate>(owner); });
}
