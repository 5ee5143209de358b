// What the product editors' fields do while a user types into them and
// leaves them, one table a kind of rule, each row naming its field by its
// caption and component name: the letter case and length of what is
// stored, the defaults a new product shows and keeps, the payment-mode rule
// that runs when a box is left, the lookup lists that show a second field,
// and the keys that hints promise; the editors' dialogs (trades,
// transactions, sub-accounts, balance history, check receipts) and the agent
// directory have rows of their own. Every row drives the window through the
// Product Control Center as a user does (keys typed one by one, boxes
// entered and left, items picked, keys pressed) and reads what was saved.
#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "../field_rows.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "editor_fixture.h"
#include "products/editors/agent_app_edit.h"
#include "products/editors/annuity_edit.h"
#include "products/editors/assets_edit.h"
#include "products/editors/policy_edit.h"
#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "products/directories/agent_rep_window.h"
#include "products/directories/cusip_edit_window.h"
#include "products/holdings/distribution_edit.h"
#include "products/editors/policy_update.h"
#include "products/holdings/balance_history.h"
#include "products/holdings/contract_tx_edit.h"
#include "products/holdings/holding_editors.h"
#include "products/holdings/stock_deposit_edit.h"
#include "products/holdings/stock_edit.h"
#include "products/holdings/subaccount_edit.h"
#include "products/holdings/vcontract_edit.h"
#include "products/receipts/payment_edit_dialog.h"
#include "products/splits/splits_commands.h"
#include "support/user_actions.h"

namespace {

// Enters a box, types over its text key by key and leaves it.
void keyIn(QWidget* w, const QString& text) {
  focusIn(w);
  // Ctrl+A selects the current text, so the keys below replace it rather than being added to it.
  PressKey(w, Qt::Key_A, Qt::ControlModifier);
  // Each character is sent as its upper-case key code, with the character itself as the event
  // text. The box's length limit and case rule then act key by key, as they do for a user.
  for (QChar ch : text) PressKey(w, Qt::Key(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
  // Leaving the box is what fires the rules that run on exit.
  focusOut(w);
}

// Enters a box, presses Insert there and leaves it.
void insertIn(QWidget* w) {
  focusIn(w);
  // A sent FocusIn event does not move Qt's focus, so setFocus makes the box the focus widget
  // before the key arrives.
  w->setFocus();
  PressKey(w, Qt::Key_Insert);
  focusOut(w);
}

// Enters a box and leaves it without typing.
void passThrough(QWidget* w) {
  // Runs only the box's enter and leave handling, to show which rules fire with no typed change.
  focusIn(w);
  focusOut(w);
}

// What a box shows: its text, the list's shown item, or a check box's mark.
QString shown(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  // Any other control gives a text no table row expects, so the comparison fails and names the
  // box.
  return QStringLiteral("<not a box>");
}

// A stored value as the tables below write it: dates m/d/yyyy, flags
// true/false, "today" for today's date.
QString storedText(const QVariant& v) {
  // Today's date is written as "today", so the tables hold no fixed current date; other dates go
  // through DateToStr as m/d/yyyy.
  if (v.metaType().id() == QMetaType::QDate)
    return v.toDate() == QDate::currentDate() ? QStringLiteral("today") : DateToStr(v.toDate());
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // Everything else, codes and amounts included, uses QVariant's own text.
  return v.toString();
}

void execSql(const QString& sql) {
  // Runs a statement on dbKLDS; the tests use it to clear product tables between table rows.
  TQuery q;
  q.setDatabaseName(KLDS());
  q.SQL() << sql;
  q.ExecSQL();
}

// Names rows of kind 0 in traces, since kind 0 has no entry in kEditors.
const char* const kPremiumUpdate = "Premium update";  // the premium update's payment dialog

// The product table and the number box of each editor.
struct TEditorOf {
  // The kind code passed to newProduct and openExisting.
  int kind;
  const char* name;
  // The table the editor saves into; stored() reads its first row.
  const char* table;
  // The number box's component name, typed into by onNew when it is left empty.
  const char* numberBox;
  // The caption the number box must carry as its accessible name.
  const char* numberCaption;
};
const TEditorOf kEditors[] = {
    {pkPolicy, "Policy", "POLICY", "DBNumber", "Policy Number"},
    {pkAnnuity, "Annuity", "ANNUITY", "DBNumber", "Account #"},
    {pkOtherAsset, "Other assets", "OASSETS", "DBNumber", "Account Number"},
    {pkAgentApp, "Agent appointment", "AGENTAPP", "DBNumber", "License Number"},
    {pkStock, "Stock/fund", "STOCK", "db_Number", "Account #"},
    {pkVAnnuity, "Variable annuity", "VANN", "db_Number", "Contract #"},
    {pkVLife, "Variable life", "VLIFE", "db_Number", "Contract #"},
};
// Searches kEditors in order. A kind without a row, such as 0, throws std::invalid_argument, so
// callers test for kind 0 before calling.
const TEditorOf& editorOf(int kind) {
  for (const TEditorOf& e : kEditors)
    if (e.kind == kind) return e;
  throw std::invalid_argument("no editor");
}

class FieldRulesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Tables that the holding dialogs and directories below read.
    data.make({"ICLASS", "RECCODE", "CUSIP", "MAILLIST"});
    RegisterHoldingEditors(*main);
    // Besides the check receipts (see the existing note), this adds the holding editors to the
    // product editors the base fixture registered.
    RegisterSplitsAndTrackingCommands(*main);  // the centre's check receipts
    // Two agents, each with its own number, fill the agent lists. The product rows name the first
    // agent, and the lookup test picks the second.
    AddRow(KLDS(), "COMAGENT", {{"Name", "Pat Smith"}, {"AgentNo", "A-77"}});
    AddRow(KLDS(), "COMAGENT", {{"Name", "Lee Jones"}, {"AgentNo", "B-12"}});
    // The one company, picked as the check receipt's Sent To.
    AddRow(KLDS(), "COMPANY", {{"Name", "Acme Life"}});
    // Fund C1/F1 in the shared CUSIP table is the choice that pickFund hands back.
    AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C1"}, {"FundCode", "F1"}, {"FundName", "Growth"}});
  }

  // The control a row names: found by its component name, and carrying the
  // row's caption as its label.
  static QWidget* box(QWidget& form, const char* name, const char* caption) {
    // The box is found by object name. Its accessible name must then equal the row's caption,
    // mnemonic ampersand included, so a row checks both the box and the label that reaches it.
    auto* w = form.findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    if (w) EXPECT_EQ(w->accessibleName(), QLatin1String(caption)) << name;
    return w;
  }
  static QAbstractButton* button(QWidget& form, const char* name) {
    auto* b = form.findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  // Opens the person's product of a kind written with these values (key
  // 7/0/1, number N1), lets `act` work in the editor and saves.
  void onExisting(int kind, QList<QPair<QString, QVariant>> values, const std::function<void(TForm&)>& act) {
    // Number "N1" goes first and the key columns go last, after the caller's values.
    values.prepend({"Number", "N1"});
    values << QPair<QString, QVariant>{"ClientID", 7} << QPair<QString, QVariant>{"DependentID", 0}
           << QPair<QString, QVariant>{"SequenceNo", 1};
    AddRow(KLDS(), QLatin1String(editorOf(kind).table), values);
    TModalScript script;
    // shown_ lets next() queue windows that open from inside act while this script is running.
    shown_ = &script;
    // TProductEditor matches whichever kind's editor opens.
    script.expect<TProductEditor>([&](TProductEditor& e) {
      act(e);
      // Every onExisting ends with Save, so the stored values can be read afterwards.
      ClickButton(button(e, "OKBtn"));
      return e.ModalResult();
    });
    openExisting(kind, 1);
    // Cleared so that a next() outside onExisting fails its assertion.
    shown_ = nullptr;
    EXPECT_EQ(script.pending(), 0);
    // Any window without a scripted step fails here, and the unexpected windows' names are listed.
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(' ').toStdString();
  }
  // Queues a step for the next window the editor opened by onExisting
  // shows (from inside the editor's step).
  template <class T>
  void next(std::function<int(T&)> step) {
    // A step queued with no running script would have nowhere to go.
    ASSERT_NE(shown_, nullptr);
    shown_->expect<T>(std::move(step));
  }
  TModalScript* shown_ = nullptr;
  // Creates a product of a kind through New: `act` works in the editor, a
  // number goes in when none was typed, and Save keeps it.
  void onNew(int kind, const std::function<void(TForm&)>& act) {
    TModalScript script;
    script.expect<TProductEditor>([&](TProductEditor& e) {
      act(e);
      auto* number = qobject_cast<QLineEdit*>(box(e, editorOf(kind).numberBox, editorOf(kind).numberCaption));
      // A number goes in only when the row typed none. The typed-text rows that type the number
      // box keep their own text.
      if (number && number->text().isEmpty()) keyIn(number, "N1");
      ClickButton(button(e, "OKBtn"));
      return e.ModalResult();
    });
    newProduct(kind);
    EXPECT_EQ(script.pending(), 0);
  }
  // The premium update's payment dialog on policy N1 written with these
  // values; `act` works in the dialog and OK posts it.
  void onPremiumUpdate(QList<QPair<QString, QVariant>> values, const std::function<void(TForm&)>& act) {
    // The payment dialog's stored values come first, then the number and the key.
    values << QPair<QString, QVariant>{"Number", "N1"} << QPair<QString, QVariant>{"ClientID", 7}
           << QPair<QString, QVariant>{"DependentID", 0} << QPair<QString, QVariant>{"SequenceNo", 1};
    AddRow(KLDS(), "POLICY", values);
    TModalScript script;
    // The update window takes the policy number, and its OK opens the payment dialog. The window
    // then closes with mrCancel.
    script.expect<TfmPolicyUpdate>([](TfmPolicyUpdate& w) {
      w.EditNumber->setText("N1");
      ClickButton(w.OkBtn);
      return int(mrCancel);
    });
    script.expect<TfmPolicyUpdateEdit>([&](TfmPolicyUpdateEdit& d) {
      act(d);
      ClickButton(d.OkBtn);
      return d.ModalResult();
    });
    // Runs the main window's premium update command by its action name.
    main->Click(QStringLiteral("CommissionPremium1"));
    settle();
    EXPECT_EQ(script.pending(), 0);
  }
  static QString stored(int kind, const char* field) {
    // Reads the first row of the kind's table, in storedText form.
    return storedText(Value(QLatin1String(editorOf(kind).table), QLatin1String(field)));
  }
};

// ------------------------------------------------------------------ case and length

// Typed key by key into an editor of a new product; the box keeps the
// field's case and length.
struct TTypedRow {
  int kind;
  const char* caption;
  const char* name;
  // Typed key by key with keyIn.
  const char* typed;
  const char* field;
  // Both what the box shows after typing and what is saved.
  const char* stored;
};
// Symbol is upper-cased and cut to 6 characters. The stock Account # keeps its case and is cut to
// 20, and Fund # to 7. The other number boxes keep 20: "p-0123456789-0123456" is 2 + 10 + 1 + 7 =
// 20 characters.
const TTypedRow kTypedRows[] = {
    {pkStock, "Symbol", "db_QSymbol", "abc", "QSymbol", "ABC"},
    {pkStock, "Symbol", "db_QSymbol", "spy.b-xyz", "QSymbol", "SPY.B-"},  // at most 6
    {pkStock, "Account #", "db_Number", "acct-0123456789-0123456789", "Number", "acct-0123456789-0123"},
    {pkStock, "Fund #", "db_FundCode", "f12345678", "FundCode", "f123456"},
    {pkPolicy, "Policy Number", "DBNumber", "p-0123456789-0123456789", "Number", "p-0123456789-0123456"},
    {pkAnnuity, "Account #", "DBNumber", "a-0123456789-0123456789", "Number", "a-0123456789-0123456"},
    {pkVAnnuity, "Contract #", "db_Number", "v-0123456789-0123456789", "Number", "v-0123456789-0123456"},
    {pkVLife, "Contract #", "db_Number", "l-0123456789-0123456789", "Number", "l-0123456789-0123456"},
};

TEST_F(FieldRulesTest, TypedTextIsStoredInTheFieldsCaseAndLength) {
  for (const TTypedRow& r : kTypedRows) {
    SCOPED_TRACE(std::string(editorOf(r.kind).name) + " \"" + r.caption + "\" " + r.typed);
    onNew(r.kind, [&](TForm& e) {
      QWidget* w = box(e, r.name, r.caption);
      keyIn(w, QLatin1String(r.typed));
      EXPECT_EQ(shown(w), QLatin1String(r.stored));
    });
    // Read after Save, from the table's only row.
    EXPECT_EQ(stored(r.kind, r.field), QLatin1String(r.stored));
    // Yes answers the delete question, so the table is empty for the next row of the same kind.
    dialogs.answer(mrYes);
    fmProductE1->DeleteBtnClick();
  }
}

// ------------------------------------------------------------------ new products

// What a new product shows and keeps without anything typed.
struct TDefaultRow {
  int kind;
  const char* caption;
  const char* name;
  // List boxes show an item's text, check boxes show [x] or [ ].
  const char* shown;  // "today": today's date
  const char* field;
  // The stored form: the list's code, or a flag as true or false.
  const char* stored;
};
// Lists store codes: Status "Active" as "A", Account Type "Non-Qualified" and both Reinvest "Yes"
// items as "0", and Smoker and Rated "No" as "N". Mode keeps its text "Monthly".
const TDefaultRow kDefaultRows[] = {
    {pkPolicy, "Status", "DBStatus", "Active", "Status", "A"},
    {pkPolicy, "Mode", "DBMode", "Monthly", "Mode", "Monthly"},
    {pkPolicy, "Smoker", "DBSmoker", "No", "Smoker", "N"},
    {pkPolicy, "Rated", "DBRating", "No", "Rating", "N"},
    {pkPolicy, "Commission", "DBCommission", "[x]", "Commission", "true"},
    {pkPolicy, "Cancelled", "DBCancelled", "[ ]", "Cancelled", "false"},
    {pkAnnuity, "Status", "DBStatus", "Active", "Status", "A"},
    {pkAnnuity, "Account Type", "DBIRAType", "Non-Qualified", "IRAType", "0"},
    {pkAnnuity, "Qualified", "DBIRAQStatus", "[ ]", "IRAQStatus", "false"},
    {pkAnnuity, "Type of Annuity", "DBSubType", "Fixed Annuity", "SubType", "0"},
    {pkOtherAsset, "Status", "DBStatus", "Active", "Status", "A"},
    {pkOtherAsset, "Mode", "DBMode", "Monthly", "Mode", "Monthly"},
    {pkOtherAsset, "Date Acquired", "DBDateAcquired", "today", "DateAcquired", "today"},
    {pkAgentApp, "Status", "DBStatus", "Active", "Status", "A"},
    {pkAgentApp, "Contact Date", "DBContactDate", "today", "ContactDate", "today"},
    {pkStock, "Status", "db_Status", "Active", "Status", "A"},
    {pkStock, "Account Type", "db_IRAType", "Non-Qualified", "IRAType", "0"},
    {pkStock, "Qualified", "db_iraqstatus", "[ ]", "IRAQStatus", "false"},
    {pkStock, "Mode", "db_Mode", "Monthly", "Mode", "Monthly"},
    {pkStock, "DST", "db_isdst", "[ ]", "IsDST", "false"},
    {pkStock, "Mutual Fund", "db_ira", "[x]", "IRA", "true"},
    {pkStock, "Reinvest Dividends", "db_DDO", "Yes", "DDO", "0"},
    {pkStock, "Reinvest Capital Gains", "db_CGDO", "Yes", "CGDO", "0"},
    {pkVAnnuity, "Status", "db_Status", "Active", "Status", "A"},
    {pkVAnnuity, "Account Type", "db_IRAType", "Non-Qualified", "IRAType", "0"},
    {pkVAnnuity, "Qualified", "db_IRAQStatus", "[ ]", "IRAQStatus", "false"},
    {pkVAnnuity, "DST", "db_IsDST", "[ ]", "IsDST", "false"},
    {pkVAnnuity, "Mode", "db_Mode", "Monthly", "Mode", "Monthly"},
    {pkVAnnuity, "Account Open Date", "db_AcctOpen", "today", "AcctOpen", "today"},
    {pkVLife, "Status", "db_Status", "Active", "Status", "A"},
    {pkVLife, "Rated", "db_Rating", "No", "Rating", "N"},
    {pkVLife, "Mode", "db_Mode", "Monthly", "Mode", "Monthly"},
};

TEST_F(FieldRulesTest, ANewProductShowsAndKeepsItsDefaults) {
  // Each kind is created once, into its own table, so no delete is needed between kinds.
  for (const TEditorOf& ed : kEditors) {
    SCOPED_TRACE(ed.name);
    onNew(ed.kind, [&](TForm& e) {
      for (const TDefaultRow& r : kDefaultRows) {
        if (r.kind != ed.kind) continue;
        SCOPED_TRACE(r.caption);
        // A "today" row expects today's date as DateToStr writes it.
        const QString want = QLatin1String(r.shown) == QLatin1String("today") ? DateToStr(QDate::currentDate())
                                                                              : QLatin1String(r.shown);
        EXPECT_EQ(shown(box(e, r.name, r.caption)), want);
      }
    });
    // After Save, the same rows are checked against the saved table row.
    for (const TDefaultRow& r : kDefaultRows)
      if (r.kind == ed.kind) EXPECT_EQ(stored(r.kind, r.field), QLatin1String(r.stored)) << r.caption;
  }
}

// ------------------------------------------------------------------ rules on leaving a box

// The payment-mode rule: the product holds a modal amount, an additional
// sum and a mode; the user types 999 into the annual amount, then enters
// and leaves the named box without typing. `annual` is what is then shown
// and saved (999: the box runs no rule).
struct TExitRow {
  int kind;  // 0: the premium update's payment dialog
  const char* caption;
  const char* name;
  // Modal amount and additional sum as written into the product row. The sum is written only for
  // the policy, the premium update and variable life.
  double modal, addl;
  const char* mode;
  // The annual amount expected both shown and saved afterwards.
  double annual;
};
// Policy: Monthly (100 + 10) × 12 = 1320, Annual 110, Quarterly 110 × 4 = 440. Premium update:
// Quarterly 250 × 4 = 1000. Stock: Quarterly 100 × 4 = 400. Variable annuity: Semi-Annual 100 × 2
// = 200. Variable life: Semi-Annual 110 × 2 = 220 and Lump Sum 100, the modal amount alone. Mode
// "Other" and a zero modal amount leave 999.
const TExitRow kExitRows[] = {
    {pkPolicy, "Modal Premium", "DBModalPremium", 100, 10, "Monthly", 1320},
    {pkPolicy, "Mode", "DBMode", 100, 10, "Annual", 110},
    {pkPolicy, "Additional Sum", "DBAddlSum", 100, 10, "Quarterly", 440},
    {pkPolicy, "Annual Premium", "DBAnnualPremium", 100, 10, "Monthly", 999},
    {0, "Mode", "Mode", 250, 0, "Quarterly", 1000},
    {0, "Modal Premium", "ModalPremium", 250, 0, "Quarterly", 999},
    {pkOtherAsset, "Modal Amount", "DBModalAmount", 500, 0, "Quarterly", 2000},
    {pkOtherAsset, "Mode", "DBMode", 100, 0, "Monthly", 1200},
    {pkStock, "Mode", "db_Mode", 100, 0, "Monthly", 1200},
    {pkStock, "Modal Amount", "db_ModalAmount", 100, 0, "Quarterly", 400},
    {pkStock, "Mode", "db_Mode", 100, 0, "Other", 999},
    {pkStock, "Mode", "db_Mode", 0, 0, "Monthly", 999},
    {pkVAnnuity, "Mode", "db_Mode", 100, 0, "Monthly", 1200},
    {pkVAnnuity, "Modal Amount", "db_ModalAmount", 100, 0, "Semi-Annual", 200},
    {pkVLife, "Mode", "db_Mode", 100, 10, "Semi-Annual", 220},
    {pkVLife, "Modal Amount", "db_ModalAmount", 100, 10, "Lump Sum", 100},
    {pkVLife, "Addl' Sum", "db_AddlSum", 100, 10, "Monthly", 1320},
    {pkVLife, "Rated", "db_Rating", 100, 0, "Monthly", 1200},
};

TEST_F(FieldRulesTest, LeavingABoxRunsThePaymentModeRule) {
  for (const TExitRow& r : kExitRows) {
    // The policy editor and the premium update's dialog name their fields Premium, the other
    // editors Amount.
    const bool policyLike = r.kind == pkPolicy || r.kind == 0;
    const QString modal = QLatin1String(policyLike ? "ModalPremium" : "ModalAmount");
    const QString annual = QLatin1String(policyLike ? "AnnualPremium" : "AnnualAmount");
    const char* annualBox = r.kind == 0 ? "AnnualPremium"
                            : r.kind == pkPolicy ? "DBAnnualPremium"
                            : r.kind == pkOtherAsset ? "DBAnnualAmount"
                                                     : "db_AnnualAmount";
    const char* annualCaption = policyLike ? "Annual Premium" : "Annual Amount";
    SCOPED_TRACE(std::string(r.kind ? editorOf(r.kind).name : kPremiumUpdate) + " \"" + r.caption + "\" " + r.mode);
    QList<QPair<QString, QVariant>> values = {{modal, r.modal}, {"Mode", r.mode}, {annual, 0.0}};
    // The additional sum is written only for kinds whose rows give one.
    if (r.kind == pkPolicy || r.kind == 0 || r.kind == pkVLife) values << QPair<QString, QVariant>{"AddlSum", r.addl};
    auto act = [&](TForm& e) {
      QWidget* total = box(e, annualBox, annualCaption);
      // 999 marks the annual box, so the result shows whether leaving the named box rewrote it.
      keyIn(total, "999");
      // The named box is entered and left without typing, so any change to the annual box comes
      // from the rule alone.
      passThrough(box(e, r.name, r.caption));
      // Entering the box shows the plain number that ParseAmount reads, rather than the "$"
      // display.
      focusIn(total);  // the amount as typed, without its display format
      EXPECT_DOUBLE_EQ(TDBCurrencyEdit::ParseAmount(shown(total)), r.annual);
      focusOut(total);
    };
    if (r.kind == 0) {
      onPremiumUpdate(values, act);
      EXPECT_DOUBLE_EQ(Value("POLICY", "AnnualPremium").toDouble(), r.annual);
      // The premium update posts through its own command, not the centre's list, so its policy row
      // is cleared by SQL.
      execSql("DELETE FROM POLICY");
    } else {
      onExisting(r.kind, values, act);
      EXPECT_DOUBLE_EQ(Value(QLatin1String(editorOf(r.kind).table), annual).toDouble(), r.annual);
      // Yes answers the delete question, leaving the table empty for the next row.
      dialogs.answer(mrYes);
      fmProductE1->DeleteBtnClick();
    }
  }
}

// An amount the box cannot take, left by Tab: its error is told once (the
// box's own check), the rule writes nothing and the stored amounts stay.
TEST_F(FieldRulesTest, ABadAmountLeftInARuleBoxIsToldOnce) {
  // The rows whose named box is a modal amount: Modal Premium for the policy and the premium
  // update, and Modal Amount for the other asset, stock, variable annuity and variable life.
  const TExitRow rows[] = {kExitRows[0], kExitRows[5], kExitRows[6], kExitRows[9], kExitRows[13], kExitRows[15]};
  for (const TExitRow& r : rows) {
    const bool policyLike = r.kind == pkPolicy || r.kind == 0;
    const QString modal = QLatin1String(policyLike ? "ModalPremium" : "ModalAmount");
    const QString annual = QLatin1String(policyLike ? "AnnualPremium" : "AnnualAmount");
    SCOPED_TRACE(std::string(r.kind ? editorOf(r.kind).name : kPremiumUpdate) + " \"" + r.caption + "\"");
    // No additional sum is written here, unlike in the test above.
    QList<QPair<QString, QVariant>> values = {{modal, r.modal}, {"Mode", r.mode}, {annual, 0.0}};
    auto act = [&](TForm& e) {
      // Clears the messages from opening, so the count covers this typing only.
      dialogs.clear();
      keyIn(box(e, r.name, r.caption), "12x");
      // "12x" must bring exactly one message; a second one fails this count.
      EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join('|').toStdString();
      dialogs.clear();
      // A valid amount typed after the refused one gives no message at all.
      keyIn(box(e, r.name, r.caption), "250");
      EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    };
    if (r.kind == 0) {
      onPremiumUpdate(values, act);
      execSql("DELETE FROM POLICY");
    } else {
      onExisting(r.kind, values, act);
      // The 250 typed after the refused text is the value saved.
      EXPECT_DOUBLE_EQ(Value(QLatin1String(editorOf(r.kind).table), modal).toDouble(), 250);
      dialogs.answer(mrYes);
      fmProductE1->DeleteBtnClick();
    }
  }
}

// ------------------------------------------------------------------ lookups

// The agent lists show the agent's number beside the name; picking an
// agent stores the name.
struct TLookupRow {
  int kind;
  const char* caption;
  const char* name;
};
// Each row opens on a product whose AgentName is the first agent written in SetUp.
const TLookupRow kLookupRows[] = {
    {pkPolicy, "Agent Name", "DBAgentName"},
    {pkAnnuity, "Agent/Representative", "DBAgentName"},
    {pkStock, "Agent/Representative", "db_AgentName"},
    {pkVAnnuity, "Agent/Rep.", "db_AgentName"},
    {pkVLife, "Agent/Representative", "db_AgentName"},
};

TEST_F(FieldRulesTest, AgentListsShowTheAgentNumber) {
  for (const TLookupRow& r : kLookupRows) {
    SCOPED_TRACE(std::string(editorOf(r.kind).name) + " \"" + r.caption + "\"");
    onExisting(r.kind, {{"AgentName", "Pat Smith"}}, [&](TForm& e) {
      auto* list = qobject_cast<QComboBox*>(box(e, r.name, r.caption));
      ASSERT_NE(list, nullptr);
      // The shown item carries the agent's name together with the agent's number, A-77.
      EXPECT_TRUE(shown(list).contains("Pat Smith") && shown(list).contains("A-77")) << shown(list).toStdString();
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      // The second agent's item is found by a pattern of name followed by number B-12.
      const int lee = int(items.indexOf(QRegularExpression("Lee Jones.*B-12")));
      ASSERT_GE(lee, 0) << items.join('|').toStdString();
      pick(list, items[lee]);
    });
    // Only the name is stored, without the number.
    EXPECT_EQ(stored(r.kind, "AgentName"), "Lee Jones");
    dialogs.answer(mrYes);
    fmProductE1->DeleteBtnClick();
  }
}

// ------------------------------------------------------------------ keys that hints promise

// A box whose hint (or its button's) promises a key: the key does what the
// button does. Each row's `run` opens the window, checks the promise in the
// hint, presses the key and checks what was stored.
class FieldKeysTest;
// FieldKeysTest is declared ahead because run takes it, and the row tables after the class point
// at its static members.
struct TKeyRow {
  // Only used in trace names.
  const char* window;
  const char* caption;
  const char* name;
  // An empty hint is contained in any tool tip, so such rows check no wording.
  const char* hint;  // part of the box's or its button's hint
  // The row's whole check, from opening the window to reading what was stored.
  void (*run)(FieldKeysTest& t, const TKeyRow& row);
};

class FieldKeysTest : public FieldRulesTest {
 public:
  // Checks that the box or the named button's hint carries the promise.
  static void promised(QWidget& form, const TKeyRow& r, const char* buttonName = nullptr) {
    // With buttonName, the hint is read from that button, for boxes whose promise sits on their
    // button.
    QWidget* w = buttonName ? form.findChild<QWidget*>(QLatin1String(buttonName)) : box(form, r.name, r.caption);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->toolTip().contains(QLatin1String(r.hint))) << w->toolTip().toStdString();
  }

  // The CUSIP editor's choice of fund C1/F1.
  static int pickFund(TfmCusipEdit& c) {
    // The selection the CUSIP editor hands back when it closes with OK.
    c.SelCUSIP = "C1";
    c.SelFundCode = "F1";
    return mrOk;
  }

  // The stock editor's CUSIP box: Alt+Down opens the CUSIP editor; the fund
  // chosen there is stored.
  static void stockCusip(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);  // company and product type stay
    t.onExisting(pkStock, {{"CUSIP", QVariant()}}, [&](TForm& e) {
      promised(e, r);
      // The CUSIP editor step is queued before the key, because the window opens as the key is
      // pressed.
      t.next<TfmCusipEdit>(pickFund);
      PressKey(box(e, r.name, r.caption), Qt::Key_Down, Qt::AltModifier);
      // Zero pending shows that Alt+Down really opened the CUSIP editor.
      EXPECT_EQ(t.shown_->pending(), 0);
      EXPECT_EQ(shown(box(e, r.name, r.caption)), "C1");
    });
    // One choice in the CUSIP editor saves both CUSIP and the fund code.
    EXPECT_EQ(stored(pkStock, "CUSIP"), "C1");
    EXPECT_EQ(stored(pkStock, "FundCode"), "F1");
  }

  // A variable annuity's new sub-account: Alt+Down in CUSIP picks the fund,
  // the Symbol is typed in lower case.
  static void subAccountCusipAndSymbol(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);  // the product type stays
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      // The sub-account dialog is queued before AddSubAccountBtn is clicked; inside it, the CUSIP
      // editor is queued before the key.
      t.next<TfmVannEditSA>([&](TfmVannEditSA& d) {
        t.next<TfmCusipEdit>(pickFund);
        PressKey(box(d, r.name, r.caption), Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(shown(box(d, r.name, r.caption)), "C1");
        QWidget* symbol = box(d, "db_QSymbol", "Symbol");
        // "vfiaxq7" keeps six characters, upper-cased.
        keyIn(symbol, "vfiaxq7");
        EXPECT_EQ(shown(symbol), "VFIAXQ");
        ClickButton(d.OkBtn);
        return d.ModalResult();
      });
      ClickButton(button(e, "AddSubAccountBtn"));
    });
    // The one saved sub-account row carries C1 and the upper-cased symbol.
    EXPECT_EQ(ColumnValues(KLDS(), "VANNSA", "CUSIP"), QStringList{"C1"});
    EXPECT_EQ(ColumnValues(KLDS(), "VANNSA", "QSymbol"), QStringList{"VFIAXQ"});
  }

  // A check receipt's Sent To: Alt+Down opens the company list; the company
  // picked there is the receipt's Sent To.
  static void receiptSentTo(FieldKeysTest& t, const TKeyRow& r) {
    // Check receipts come from the centre's New menu rather than a product editor, so this row
    // uses its own script. It writes a policy row and rebuilds the list first.
    AddRow(KLDS(), "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "N1"}});
    fmProductE1->BuildProductList();
    TModalScript script;
    script.expect<TfmPaymentEdit>([&](TfmPaymentEdit& d) {
      promised(d, r, "EditSentToButton");
      // Queued from inside the payment step, since the list opens from the key pressed there.
      script.expect<TfmLookupEditFromBtn>([](TfmLookupEditFromBtn& pick) {
        // The list opened from Sent To carries Tag 1.
        EXPECT_EQ(pick.Tag, 1);
        pick.SelectItem("Acme Life");
        return int(mrOk);
      });
      PressKey(box(d, r.name, r.caption), Qt::Key_Down, Qt::AltModifier);
      EXPECT_EQ(shown(box(d, r.name, r.caption)), "Acme Life");
      ClickButton(d.SaveBtn);
      return d.ModalResult();
    });
    // The New menu's check-receipt action, found by object name.
    fmProductE1->PopupMenuNew->findChild<QAction*>("CheckReceipt1")->trigger();
    settle();
    // On failure, the messages shown during the row are printed.
    EXPECT_EQ(script.pending(), 0) << t.dialogs.texts().join('|').toStdString();
    EXPECT_EQ(ColumnValues(KLDS(), "PCRD", "SentTo"), QStringList{"Acme Life"});
  }

  // A stock trade: Insert in Shares works out the shares, Insert in Cost
  // Basis copies the trade amount.
  static void tradeInsertKey(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);  // value and price stay
    t.onExisting(pkStock, {}, [&](TForm& e) {
      t.next<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
        // The promise for Shares sits on SharesBtn's hint and the one for Cost Basis on
        // CostBasisBtn's.
        promised(d, r, r.name == std::string("db_Shares") ? "SharesBtn" : "CostBasisBtn");
        keyIn(box(d, "db_DepositDate", "Trade Date"), "3/1/2024");
        keyIn(box(d, "db_InitialContribution", "Trade Amount"), "1000");
        keyIn(box(d, "db_InitialSharePrice", "Price Per Share"), "8");
        // Insert in Shares works out 1000 / 8 = 125; in Cost Basis it copies the 1000 trade
        // amount.
        insertIn(box(d, r.name, r.caption));
        ClickButton(d.OKBtn);
        return d.ModalResult();
      });
      // Opens the trade dialog scripted above from the stock editor.
      static_cast<TfmStock&>(e).EditStockTransaction(3);
    });
    // The row's box name decides which column is read and which value is expected.
    const bool shares = r.name == std::string("db_Shares");
    EXPECT_DOUBLE_EQ(ColumnValues(KLDS(), "SDEPOSIT", shares ? "Shares" : "CostBasis").value(0).toDouble(),
                     shares ? 125.0 : 1000.0);
  }

  // A variable annuity transaction: Insert in # Units works out the units,
  // Insert in Cost Basis copies the amount.
  static void contractTxInsertKey(FieldKeysTest& t, const TKeyRow& r) {
    // A sub-account under N1 at unit value 4 gives the transaction its unit value.
    AddRow(KLDS(), "VANNSA", {{"Number", "N1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"UnitValue", 4.0}});
    t.dialogs.answer(mrNo);  // the sub-account stays
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      t.next<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
        keyIn(box(d, "db_Amount", "Transaction Amount"), "100");
        // Insert in # Units works out 100 / 4 = 25; in Cost Basis it copies the 100.
        insertIn(box(d, r.name, r.caption));
        ClickButton(d.SaveBtn);
        return d.ModalResult();
      });
      static_cast<TfmVContractEdit&>(e).EditTransaction(3);
    });
    const bool units = r.name == std::string("db_Units");
    EXPECT_DOUBLE_EQ(ColumnValues(KLDS(), "VANNTX", units ? "Units" : "CostBasis").value(0).toDouble(),
                     units ? 25.0 : 100.0);
  }

  // A new balance snapshot, dated today: Insert works out the balance from
  // units and unit value.
  static void balanceInsertKey(FieldKeysTest& t, const TKeyRow& r) {
    t.onExisting(pkStock, {{"CUSIP", "C1"}, {"FundCode", "F1"}}, [&](TForm& e) {
      t.next<TfmBalanceHistoryList>([&](TfmBalanceHistoryList& list) {
        t.next<TfmBalanceHistoryEdit>([&](TfmBalanceHistoryEdit& d) {
          promised(d, r);
          // A new snapshot opens dated today.
          EXPECT_EQ(shown(box(d, "BalanceDate", "Balance Date")), DateToStr(QDate::currentDate()));
          keyIn(box(d, "db_UnitValue", "Unit Value"), "10");
          keyIn(box(d, "db_Units", "Units"), "12.5");
          // Insert works out the balance as 10 × 12.5 = 125.
          insertIn(box(d, r.name, r.caption));
          ClickButton(d.SaveBtn);
          return d.ModalResult();
        });
        // Add in the list opens the snapshot dialog, and the list then closes with mrCancel.
        ClickButton(list.AddBtn);
        return int(mrCancel);
      });
      ClickButton(button(e, "BalanceHistoryBtn"));
    });
    EXPECT_DOUBLE_EQ(ColumnValues(KLDS(), "PRBALHST", "Balance").value(0).toDouble(), 125.0);
  }

  // Picks the list item that shows these words (in any order) and leaves.
  static void pickShowing(QWidget* w, const QStringList& words) {
    auto* list = qobject_cast<QComboBox*>(w);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) {
      bool all = true;
      for (const QString& word : words) all = all && list->itemText(i).contains(word);
      // The first item that holds every word is picked.
      if (all) return pick(list, list->itemText(i));
    }
    ADD_FAILURE() << "no item with " << words.join(' ').toStdString();
  }

  // A new stock trade: the transaction types show description and code, an
  // unassigned type is stored as "000", a picked one by its code.
  static void tradeType(FieldKeysTest& t, const TKeyRow& r) {
    // Two No answers are queued for the two trades saved in the loop below.
    t.dialogs.answer(mrNo);
    t.dialogs.answer(mrNo);
    t.onExisting(pkStock, {}, [&](TForm& e) {
      // The first pass leaves the type unassigned, and the second picks Purchase 101.
      for (const bool choose : {false, true}) {
        t.next<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
          QWidget* list = box(d, r.name, r.caption);
          // Each new trade opens on "<unassigned>".
          EXPECT_EQ(shown(list), "<unassigned>");
          if (choose) pickShowing(list, {"Purchase", "101"});
          keyIn(box(d, "db_DepositDate", "Trade Date"), choose ? "3/2/2024" : "3/1/2024");
          keyIn(box(d, "db_Shares", "Shares"), "1");
          ClickButton(d.OKBtn);
          return d.ModalResult();
        });
        static_cast<TfmStock&>(e).EditStockTransaction(3);
      }
    });
    // The unassigned type is stored as "000", the picked one as its code "101".
    EXPECT_EQ(ColumnValues(KLDS(), "SDEPOSIT", "TxType"), (QStringList{"000", "101"}));
  }

  // A new variable annuity transaction: dated today, its types show
  // description and code, the picked one is stored by its code.
  static void contractTxDateAndType(FieldKeysTest& t, const TKeyRow& r) {
    AddRow(KLDS(), "VANNSA", {{"Number", "N1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"UnitValue", 4.0}});
    t.dialogs.answer(mrNo);
    t.dialogs.answer(mrNo);
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      for (const bool choose : {false, true}) {
        t.next<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
          EXPECT_EQ(shown(box(d, "db_TxDate", "Transaction Date")), DateToStr(QDate::currentDate()));
          QWidget* list = box(d, r.name, r.caption);
          EXPECT_EQ(shown(list), "<unassigned>");
          if (choose) pickShowing(list, {"Purchase", "101"});
          keyIn(box(d, "db_Amount", "Transaction Amount"), choose ? "40" : "20");
          ClickButton(d.SaveBtn);
          return d.ModalResult();
        });
        static_cast<TfmVContractEdit&>(e).EditTransaction(3);
      }
    });
    // Sorted so the check does not rest on the order of the rows.
    QStringList types = ColumnValues(KLDS(), "VANNTX", "TxType");
    types.sort();
    EXPECT_EQ(types, (QStringList{"000", "101"}));
    // Value reads the first row; both transactions kept today's date.
    EXPECT_EQ(storedText(Value("VANNTX", "TxDate")), "today");
  }

  // A new sub-account's Fund keeps at most seven characters.
  static void subAccountFund(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);
    // A shared fund row C2 whose fund code is F234567.
    AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C2"}, {"FundCode", "F234567"}});
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      t.next<TfmVannEditSA>([&](TfmVannEditSA& d) {
        t.next<TfmCusipEdit>([](TfmCusipEdit& c) {
          // The CUSIP editor hands back C2/F2, which the typing below then overwrites in the Fund
          // box.
          c.SelCUSIP = "C2";
          c.SelFundCode = "F2";
          return int(mrOk);
        });
        // CusipBtn opens the CUSIP editor directly, without the key.
        ClickButton(d.CusipBtn);
        QWidget* fund = box(d, r.name, r.caption);
        // Nine characters are typed and seven are kept.
        keyIn(fund, "F23456789");
        EXPECT_EQ(shown(fund), "F234567");
        ClickButton(d.OkBtn);
        return d.ModalResult();
      });
      ClickButton(button(e, "AddSubAccountBtn"));
    });
    EXPECT_EQ(ColumnValues(KLDS(), "VANNSA", "FundCode"), QStringList{"F234567"});
  }

  // A dividend: dated today, its types show code and description.
  static void distributionDateAndType(FieldKeysTest& t, const TKeyRow& r) {
    t.onExisting(pkStock, {}, [&](TForm& e) {
      t.next<TfmDistributionEdit>([&](TfmDistributionEdit& d) {
        EXPECT_EQ(shown(box(d, "DistributionDate", "Distribution Date")), DateToStr(QDate::currentDate()));
        auto* list = qobject_cast<QComboBox*>(box(d, r.name, r.caption));
        EXPECT_EQ(shown(list), "<unassigned>");
        // The distribution's types show the code first, two spaces, then the description.
        EXPECT_GE(list->findText("101  Purchase"), 0);
        // The dialog is cancelled, so nothing is saved for this row.
        return int(mrCancel);
      });
      static_cast<TfmStock&>(e).Dividend1Click(1);
    });
  }

  // The stock editor's CUSIP takes no typing: only the CUSIP editor sets it.
  static void cusipNoTyping(FieldKeysTest& t, const TKeyRow& r) {
    t.onExisting(pkStock, {{"CUSIP", "C1"}, {"FundCode", "F1"}}, [&](TForm& e) {
      // The typed keys leave the box on C1.
      keyIn(box(e, r.name, r.caption), "zz9");
      EXPECT_EQ(shown(box(e, r.name, r.caption)), "C1");
    });
    EXPECT_EQ(stored(pkStock, "CUSIP"), "C1");
  }

  // Leaving the other asset's Zipcode after changing it fills City and
  // State from the zip-code table; leaving it unchanged looks nothing up.
  static void assetZipCode(FieldKeysTest& t, const TKeyRow& r) {
    AddRow("dbSHARED", "ZIPCODE", {{"ZipCode", "02134"}, {"City", "Allston"}, {"State", "MA"}});
    t.onExisting(pkOtherAsset, {{"ZipCode", "02134"}, {"City", "Boston"}, {"State", "MA"}}, [&](TForm& e) {
      // An unchanged zip code looks nothing up, so City keeps Boston even though 02134 is in the
      // table.
      passThrough(box(e, r.name, r.caption));
      EXPECT_EQ(shown(box(e, "DBCity", "City")), "Boston");
      // 99999 is not in the table, so City keeps Boston.
      keyIn(box(e, r.name, r.caption), "99999");
      EXPECT_EQ(shown(box(e, "DBCity", "City")), "Boston");
      // A changed, known code fills City from the table.
      keyIn(box(e, r.name, r.caption), "02134");
      EXPECT_EQ(shown(box(e, "DBCity", "City")), "Allston");
    });
    EXPECT_EQ(stored(pkOtherAsset, "City"), "Allston");
    EXPECT_EQ(stored(pkOtherAsset, "ZipCode"), "02134");
    // OASSETS is not in the cleanup lists of the test loops, so its row is removed here.
    execSql("DELETE FROM OASSETS");
  }

  // The agent directory's Tag is typed in upper case.
  static void agentTag(FieldKeysTest&, const TKeyRow& r) {
    // The directory form opens as an ordinary window, outside any modal script, and is shown so
    // its boxes take events.
    auto* f = CreateForm<TfmComAgentEdit>(fmMain);
    f->show();
    settle();
    keyIn(box(*f, r.name, r.caption), "vip");
    EXPECT_EQ(shown(box(*f, r.name, r.caption)), "VIP");
    // The upper case reaches the dataset field, not only the box.
    EXPECT_EQ(f->DBcomagent->FieldByName("Tag")->AsString(), "VIP");
    // Post must succeed before the form is closed and freed.
    ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost));
    f->Close();
    f->Free();
    // The directory now holds "VIP" beside the other agent's empty Tag.
    EXPECT_EQ(ColumnValues(KLDS(), "COMAGENT", "Tag"), (QStringList{"VIP", ""}));  // Lee Jones, Pat Smith
  }
};

// The two stock trade rows share one function, and so do the two transaction rows; each reads its
// own row's box name to choose what it checks.
const TKeyRow kKeyRows[] = {
    {"Stock/fund", "CUSIP", "db_cusip", "Alt-Down Arrow For Lookup", &FieldKeysTest::stockCusip},
    {"Variable annuity sub-account", "CUSIP", "db_cusip", "", &FieldKeysTest::subAccountCusipAndSymbol},
    {"Check receipt", "Sent To", "EditSentTo", "(Alt-Down arrow)", &FieldKeysTest::receiptSentTo},
    {"Stock trade", "Shares", "db_Shares", "Press Insert Key to Calculate Shares", &FieldKeysTest::tradeInsertKey},
    {"Stock trade", "Cost Basis", "db_CostBasis", "Press Insert Key to Copy Trade Amount",
     &FieldKeysTest::tradeInsertKey},
    {"Variable annuity transaction", "# Units", "db_Units", "", &FieldKeysTest::contractTxInsertKey},
    {"Variable annuity transaction", "Cost Basis", "db_CostBasis", "", &FieldKeysTest::contractTxInsertKey},
    {"Balance history", "Balance", "db_Balance", "Press Insert to calculate balance", &FieldKeysTest::balanceInsertKey},
};

// Fields of the editors' dialogs whose rule needs the dialog open: the
// `hint` column holds the rule's wording.
const TKeyRow kDialogRows[] = {
    {"Stock trade", "Transaction Type", "db_TxType", "description and code, \"<unassigned>\" is \"000\"",
     &FieldKeysTest::tradeType},
    {"Variable annuity transaction", "Transaction Type", "db_TxType", "today, description and code",
     &FieldKeysTest::contractTxDateAndType},
    {"Variable annuity sub-account", "Fund", "db_FundCode", "at most 7 characters", &FieldKeysTest::subAccountFund},
    {"Dividend", "Transaction Type", "TxType", "today, code and description", &FieldKeysTest::distributionDateAndType},
    {"Agent/Representative Information", "Tag", "DBEditTag", "typed in upper case", &FieldKeysTest::agentTag},
    {"Stock/fund", "CUSIP", "db_cusip", "no typing", &FieldKeysTest::cusipNoTyping},
    {"Other assets", "Zipcode", "DBZipCode", "leaving it changed fills City and State",
     &FieldKeysTest::assetZipCode},
};

TEST_F(FieldKeysTest, KeysThatHintsPromiseDoWhatTheButtonDoes) {
  for (const TKeyRow& r : kKeyRows) {
    SCOPED_TRACE(std::string(r.window) + " \"" + r.caption + "\"");
    // Each row's function runs its whole check.
    r.run(*this, r);
    // The next row starts on a person without products.
    for (const char* table : {"POLICY", "STOCK", "VANN", "VANNSA", "VANNTX", "SDEPOSIT", "PRBALHST", "PCRD"})
      execSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Rebuilds the centre's product list after the SQL deletes.
    fmProductE1->BuildProductList();
  }
}

TEST_F(FieldKeysTest, DialogFieldsKeepTheirRules) {
  // Record code 101 "Purchase" fills the transaction-type lists of the trade, transaction and
  // dividend rows.
  AddRow("dbSHARED", "RECCODE", {{"RecordCode", "101"}, {"Description", "Purchase"}});
  for (const TKeyRow& r : kDialogRows) {
    SCOPED_TRACE(std::string(r.window) + " \"" + r.caption + "\"");
    r.run(*this, r);
    for (const char* table : {"STOCK", "VANN", "VANNSA", "VANNTX", "SDEPOSIT"})
      execSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    fmProductE1->BuildProductList();
  }
}

// ------------------------------------------------------------------ every box of the editors

#define T45 "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghi"
// Each Tn is the first n characters of T45. A row that types T45 and keeps Tn therefore shows a
// field length of n.
#define T40 "Abcdefghijklmnopqrstuvwxyz1234567890abcd"
#define T25 "Abcdefghijklmnopqrstuvwxy"
#define T20 "Abcdefghijklmnopqrst"

// Each editor's boxes on an existing product: the caption that reaches the
// box, what it shows for the stored value (amounts with their currency
// sign, the fixed lists' items for their codes), what it shows while the
// user is in it, and what typing over it keeps.
const TFieldRow kEditorBoxes[] = {
    {"TfmPolicyEdit", "DBNumber", "Number", "Policy &Number", "", "N1", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBCompany", "Company", "Compan&y", "Acme Life", "Acme Life", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBPlanName", "PlanName", "P&lan", "", nullptr, nullptr, T45, T20},
    {"TfmPolicyEdit", "DBProductType", "ProductType", "Product &Type", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBModalPremium", "ModalPremium", "Modal Premi&um", "1234.5", "$1,234.50", "1234.50", "", nullptr},
    {"TfmPolicyEdit", "DBMode", "Mode", "&Mode", "Other", "Other", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBAnnualPremium", "AnnualPremium", "Annual P&remium", "400", "$400.00", "400.00", "", nullptr},
    {"TfmPolicyEdit", "DBAddlSum", "AddlSum", "Additional Sum", "10", "$10.00", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBLumpSum", "LumpSum", "Lump Sum", "5000", "$5,000.00", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBAppDate", "AppDate", "&Application Date", "3/5/2024", "3/5/2024", "3/5/2024", "", nullptr},
    {"TfmPolicyEdit", "DBReqDate", "ReqDate", "Re&quest Date", "", nullptr, nullptr, "12/31/2024", "12/31/2024"},
    {"TfmPolicyEdit", "DBIssueDate", "IssueDate", "&Issue Date", "", nullptr, nullptr, "", nullptr},
    // Whole dollars.
    {"TfmPolicyEdit", "DBFaceAmount", "FaceAmount", "Face Amount", "250000", "250000", nullptr, "300000", "300000"},
    {"TfmPolicyEdit", "DBMonthlyBenefit", "MonthlyBenefit", "Monthly Benefit", "", nullptr, nullptr, "1500", "1500"},
    {"TfmPolicyEdit", "DBDeductible", "Deductible", "&Deductible", "500", "500", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBBeneficiary", "Beneficiary", "&Beneficiary 1", "", nullptr, nullptr, T45, T40},
    {"TfmPolicyEdit", "DBOwner", "Owner", "O&wner", "", nullptr, nullptr, T45, T40},
    {"TfmPolicyEdit", "DBSmoker", "Smoker", "Smoker", "Y", "Yes", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBAgentName", "AgentName", "Agent Name", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBStatus", "Status", "Status", "X", "1035 Exchange", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBRating", "Rating", "Rated", "P", "Preferred", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBCancelled", "Cancelled", "Cancelled", "True", "[x]", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBCommission", "Commission", "Commission", "False", "[ ]", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBCurrentValue", "CurrentValue", "&Value", "98765.4", "$98,765.40", "98765.40", "", nullptr},
    {"TfmPolicyEdit", "DBAsOf", "AsOf", "&As Of", "6/30/2024", "6/30/2024", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBProjectedValue1", "ProjectedValue1", "1 Year Hence", "1000", "$1,000.00", nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBProjectedValue5", "ProjectedValue5", "5 Year Hence", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBProjectedValue10", "ProjectedValue10", "10 Year Hence", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBProjectedValue20", "ProjectedValue20", "20 Year Hence", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBProjectedValue65", "ProjectedValue65", "Age 65", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBSurrenderValue", "SurrenderValue", "Surrender Value", "", nullptr, nullptr, "2500", "2500"},
    {"TfmPolicyEdit", "DBSVAsOf", "SVAsOf", "&As Of", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBLoanAmount", "LoanAmount", "Loan Amount", "", nullptr, nullptr, "", nullptr},
    {"TfmPolicyEdit", "DBLAAsOf", "LAAsOf", "As Of", "", nullptr, nullptr, "", nullptr},

    {"TfmAnnuityEdit", "DBNumber", "Number", "&Account #", "", "N1", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBCompany", "Company", "Compan&y", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBProductType", "ProductType", "Product &Type", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBAgentName", "AgentName", "Agent/Representative", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBOther", "Other", "Other Info", "", nullptr, nullptr, T45, T20},
    {"TfmAnnuityEdit", "DBCurrentValue", "CurrentValue", "&Value", "1234.5", "$1,234.50", "1234.50", "", nullptr},
    {"TfmAnnuityEdit", "DBAsOf", "AsOf", "As Of", "3/5/2024", "3/5/2024", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBInitialRate", "InitialRate", "&Initial Rate", "3.5", "3.5", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBCurrentRate", "CurrentRate", "Current &Rate", "", nullptr, nullptr, "4.25", "4.25"},
    {"TfmAnnuityEdit", "DBGuaranteedRate", "GuaranteedRate", "&Guaranteed Rate", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBPctWithdrawal", "PctWithdrawal", "% N/C Withdrawal", "10", "10", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBTxDate", "TxDate", "&Trans. Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBMaturityDate", "MaturityDate", "&Maturity Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBXdate", "Xdate", "X Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBCommenceDate", "CommenceDate", "Comm. &Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBPmtOption", "PmtOption", "Payment Option", "", nullptr, nullptr, T45, T20},
    {"TfmAnnuityEdit", "DBOwner", "Owner", "O&wner", "", nullptr, nullptr, T45, T40},
    {"TfmAnnuityEdit", "DBBene", "Bene", "&Beneficiary 1", "", nullptr, nullptr, T45, T40},
    {"TfmAnnuityEdit", "DBIRAType", "IRAType", "Account Type", "L", "529 Plan", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBIRAQStatus", "IRAQStatus", "&Qualified", "True", "[x]", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBStatus", "Status", "Status", "C", "Cancelled", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBSubType", "SubType", "Type of Annuity", "1", "Indexed Annuity", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBIndexPartRate", "IndexPartRate", "Participation &Rate", "80", "80", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBIndexCapRate", "IndexCapRate", "&Participation Rate Cap", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBYear1Bonus", "Year1Bonus", "&First Year Bonus ", "", nullptr, nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBSCharge1", "SCharge1", "1", "7", "7", nullptr, "", nullptr},
    {"TfmAnnuityEdit", "DBSCharge10", "SCharge10", "10", "", nullptr, nullptr, "0.5", "0.5"},

    {"TfmAssetsEdit", "DBNumber", "Number", "Account &Number", "", "N1", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBAssetType", "AssetType", "Asset/Liablity Type", "", nullptr, nullptr, T45, T25},
    {"TfmAssetsEdit", "DBDateAcquired", "DateAcquired", "Date Acquired", "1/2/2020", "1/2/2020", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBMaturityDate", "MaturityDate", "Maturity Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBOwnership", "Ownership", "O&wnership", "", nullptr, nullptr, T45, T40},
    {"TfmAssetsEdit", "DBBene1", "Bene1", "&Beneficiary 1", "", nullptr, nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBBene2", "Bene2", "Beneficiary 2", "", nullptr, nullptr, T45, T40},
    {"TfmAssetsEdit", "DBStatus", "Status", "Status", "L", "Lapsed", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBBankName", "BankName", "Bank Name", "", nullptr, nullptr, T45, T40},
    {"TfmAssetsEdit", "DBModalAmount", "ModalAmount", "Modal Amo&unt", "500", "$500.00", "500.00", "", nullptr},
    {"TfmAssetsEdit", "DBMode", "Mode", "&Mode", "Other", "Other", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBAnnualAmount", "AnnualAmount", "Annual Amount", "", nullptr, nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBCurrentValue", "CurrentValue", "Current Value", "250000", "$250,000.00", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBAsOf", "AsOf", "As of", "", nullptr, nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBAmountOwed", "AmountOwed", "Loan Balance", "", nullptr, nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBTermLength", "TermLength", "Term (mo's)", "36", "36", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBInterestRate", "InterestRate", "Interest Rate", "6.25", "6.25", nullptr, "", nullptr},
    {"TfmAssetsEdit", "DBAddress", "Address", "A/L Address", "", nullptr, nullptr, T45, T40},
    {"TfmAssetsEdit", "DBCity", "City", "City", "", nullptr, nullptr, T45, T25},
    {"TfmAssetsEdit", "DBState", "State", "State", "", nullptr, nullptr, "ILL", "IL"},
    {"TfmAssetsEdit", "DBZipCode", "ZipCode", "Zipcode", "", nullptr, nullptr, "123456", "12345"},
    {"TfmAssetsEdit", "DBPlus4", "Plus4", "+4", "", nullptr, nullptr, "12345", "1234"},

    {"TfmAgentAppEdit", "DBNumber", "Number", "License &Number", "", "N1", nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBCompany", "Company", "Compan&y", "", nullptr, nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBProductType", "ProductType", "Contract &Type", "", nullptr, nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBContactDate", "ContactDate", "Contact Date", "2/1/2024", "2/1/2024", nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBReqDate", "ReqDate", "X Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBLicenseDate", "LicenseDate", "&License Date", "", nullptr, nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBLicenseState", "LicenseState", "State", "", nullptr, nullptr, "TXA", "TX"},
    {"TfmAgentAppEdit", "DBBene1", "Bene1", "&Primary Beneficiary", "", nullptr, nullptr, T45, T40},
    {"TfmAgentAppEdit", "DBBene2", "Bene2", "Alt. Beneficiary", "", nullptr, nullptr, "", nullptr},
    {"TfmAgentAppEdit", "DBStatus", "Status", "Status", "P", "Pending", nullptr, "", nullptr},

    {"TfmStock", "db_Number", "Number", "&Account #", "", "N1", nullptr, "", nullptr},
    {"TfmStock", "db_cusip", "CUSIP", "", "C1", "C1", nullptr, "", nullptr},
    {"TfmStock", "db_FundCode", "FundCode", "Fund #", "F1", "F1", nullptr, "", nullptr},
    {"TfmStock", "db_QSymbol", "QSymbol", "Symbol", "SPY", "SPY", nullptr, "", nullptr},
    {"TfmStock", "db_isdst", "IsDST", "DST", "False", "[ ]", nullptr, "", nullptr},
    {"TfmStock", "db_iraqstatus", "IRAQStatus", "Qualified", "True", "[x]", nullptr, "", nullptr},
    {"TfmStock", "db_ira", "IRA", "Mutual Fund", "True", "[x]", nullptr, "", nullptr},
    {"TfmStock", "db_IRAType", "IRAType", "Account Type", "B", "TSA - 403(b)", nullptr, "", nullptr},
    {"TfmStock", "db_Company", "Company", "Compan&y", "", "<Unassigned>", nullptr, "", nullptr},
    {"TfmStock", "db_ProductType", "ProductType", "Product &Type", "", "<Unassigned>", nullptr, "", nullptr},
    {"TfmStock", "db_CurrentValue", "CurrentValue", "&Value", "15241.23", "$15,241.23", "15241.23", "", nullptr},
    {"TfmStock", "db_AsOf", "AsOf", "As Of", "3/6/2024", "3/6/2024", nullptr, "", nullptr},
    {"TfmStock", "db_CurrentPrice", "CurrentPrice", "Curr. Share &Price", "12.3456", "12.3456", nullptr, "", nullptr},
    {"TfmStock", "db_cpasof", "CPAsOf", "As Of", "3/7/2024", "3/7/2024", nullptr, "", nullptr},
    {"TfmStock", "db_POP", "POP", "Pub. Offering Price", "", nullptr, nullptr, "13.5", "13.5"},
    {"TfmStock", "db_InitialPrice", "InitialPrice", "&Initial Share Price", "10", "10", nullptr, "", nullptr},
    {"TfmStock", "db_Status", "Status", "Status", "I", "Inactive", nullptr, "", nullptr},
    {"TfmStock", "db_Xdate", "Xdate", "X Date", "", nullptr, nullptr, "", nullptr},
    {"TfmStock", "db_TxDate", "TxDate", "Account Open Date", "3/5/2024", "3/5/2024", nullptr, "", nullptr},
    {"TfmStock", "db_owner", "Owner", "", "", nullptr, nullptr, T45, T40},
    {"TfmStock", "db_Bene", "Bene", "&Beneficiary 1", "", nullptr, nullptr, T45, T40},
    {"TfmStock", "db_AgentName", "AgentName", "Agent/Representative", "", "<unassigned>", nullptr, "", nullptr},
    {"TfmStock", "db_SCharge1", "SCharge1", "1", "5", "5", nullptr, "", nullptr},
    {"TfmStock", "db_SCharge15", "SCharge15", "15", "", nullptr, nullptr, "0.25", "0.25"},
    {"TfmStock", "db_IClass", "IClass", "Investment Class", "", "<Unassigned>", nullptr, "", nullptr},
    {"TfmStock", "db_Other", "Other", "Other Info", "", nullptr, nullptr, T45, T20},
    {"TfmStock", "db_Mode", "Mode", "Mode", "Other", "Other", nullptr, "", nullptr},
    // "$"###,###.00: no zero before the point.
    {"TfmStock", "db_ModalAmount", "ModalAmount", "Modal Amount", "0.5", "$.50", "0.50", "", nullptr},
    {"TfmStock", "db_AnnualAmount", "AnnualAmount", "Annual Amount", "1234.5", "$1,234.50", "1234.50", "", nullptr},
    {"TfmStock", "db_SurrenderValue", "SurrenderValue", "Surrender Value", "2500", "$2,500.00", nullptr, "", nullptr},
    {"TfmStock", "db_SVAsOf", "SVAsOf", "As Of", "", nullptr, nullptr, "", nullptr},
    {"TfmStock", "db_DealerFee", "DealerFee", "Dealership Fee", "1.5", "1.5", nullptr, "", nullptr},
    {"TfmStock", "db_AdvisoryFee", "AdvisoryFee", "Advisory Fee", "", nullptr, nullptr, "0.75", "0.75"},
    {"TfmStock", "db_DDO", "DDO", "Reinvest Dividends", "1", "No", nullptr, "", nullptr},
    {"TfmStock", "db_CGDO", "CGDO", "Reinvest Capital Gains", "0", "Yes", nullptr, "", nullptr},

    {"TfmVAnnuityEdit", "db_Number", "Number", "Contract #", "", "N1", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_Company", "Company", "Compan&y", "", "<unassigned>", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_ProductType", "ProductType", "Product &Type", "", "<unassigned>", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_Owner", "Owner", "O&wner", "", nullptr, nullptr, T45, T40},
    {"TfmVAnnuityEdit", "db_Bene", "Bene", "&Beneficiary 1", "", nullptr, nullptr, T45, T40},
    {"TfmVAnnuityEdit", "db_AcctOpen", "AcctOpen", "&Account Open Date", "1/2/2024", "1/2/2024", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_Annuitant", "Annuitant", "Annuitant", "", nullptr, nullptr, T45, T40},
    {"TfmVAnnuityEdit", "db_CoAnnuitant", "CoAnnuitant", "Co-Annuitant", "", nullptr, nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_CoOwner", "CoOwner", "Co-Owner", "", nullptr, nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_AgentName", "AgentName", "Agent/&Rep.", "", "<unassigned>", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_IRAType", "IRAType", "Account Type", "K", "Joint", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_IRAQStatus", "IRAQStatus", "&Qualified", "True", "[x]", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_IsDST", "IsDST", "DST", "True", "[x]", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_PctWithdrawal", "PctWithdrawal", "% N/C Withdrawal", "10", "10", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_CommenceDate", "CommenceDate", "Comm. &Date", "", nullptr, nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_PmtOption", "PmtOption", "Payment &Option", "", nullptr, nullptr, T45, T20},
    {"TfmVAnnuityEdit", "db_XDate", "XDate", "X Date", "", nullptr, nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_Mode", "Mode", "Mode", "Other", "Other", nullptr, "", nullptr},
    // The page's main control: the user is in it when the page comes up.
    {"TfmVAnnuityEdit", "db_ModalAmount", "ModalAmount", "Modal Amount", "1234.5", nullptr, "1234.50", "", nullptr},
    {"TfmVAnnuityEdit", "db_AnnualAmount", "AnnualAmount", "Annual Amount", "1234.5", "$1,234.50", "1234.50", "",
     nullptr},
    {"TfmVAnnuityEdit", "db_Sc1", "Sc1", "1", "7", "7", nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_CurrentSV", "CurrentSV", "Surrender Value", "", nullptr, nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_SVAsOf", "SVAsOf", "As Of", "", nullptr, nullptr, "", nullptr},
    {"TfmVAnnuityEdit", "db_Status", "Status", "Status", "P", "Pending", nullptr, "", nullptr},

    {"TfmVLifeEdit", "db_Number", "Number", "Contract #", "", "N1", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Company", "Company", "Compan&y", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_ProductType", "ProductType", "Product &Type", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Owner", "Owner", "O&wner", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_CoOwner", "CoOwner", "Co-Owner", "", nullptr, nullptr, T45, T40},
    {"TfmVLifeEdit", "db_Bene1", "Bene1", "&Beneficiary 1", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Bene2", "Bene2", "Beneficiary 2", "", nullptr, nullptr, T45, T40},
    {"TfmVLifeEdit", "db_IssueDate", "IssueDate", "Issue Date", "4/1/2019", "4/1/2019", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_IssueAge", "IssueAge", "Issue Age", "45", "45", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_AgentName", "AgentName", "Agent/Representative", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Status", "Status", "Status", "C", "Cancelled", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_CommenceDate", "CommenceDate", "Comm. &Date", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Mode", "Mode", "Mode", "Other", "Other", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_ModalAmount", "ModalAmount", "Modal Amount", "100", "$100.00", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_AddlSum", "AddlSum", "Addl' Sum", "10", "$10.00", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_AnnualAmount", "AnnualAmount", "Annual Amount", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_LumpSum", "LumpSum", "Lump Sum", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_CurrentSV", "CurrentSV", "Surrender Value", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_SVAsOf", "SVAsOf", "As Of", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_LoansOut", "LoansOut", "Loans Outstanding", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_RemLoanValue", "RemLoanValue", "Remaining Loan Value", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_DeathBenefit", "DeathBenefit", "Death Benefit", "250000", "$250,000.00", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_CurrentDB", "CurrentDB", "Current Death Benefit", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_IncOrLevel", "IncOrLevel", "D/B Option", "L", "Level", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_ten35xc", "Ten35xc", "1035 Exchange", "True", "[x]", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_XDate", "XDate", "X Date", "", nullptr, nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Rating", "Rating", "Rated", "P", "Preferred", nullptr, "", nullptr},
    {"TfmVLifeEdit", "db_Smoker", "Smoker", "Sm&oker", "Y", "Yes", nullptr, "", nullptr},

    // The annuity's deposit dialog, on a stored deposit: the amount edited
    // "###,###,###.00##", the rate shown "###.####%" and edited "###.####".
    {"TfmAdepositEdit", "DBDepositDate", "DepositDate", "Deposit Date", "3/5/2024", "3/5/2024", nullptr, "", nullptr},
    {"TfmAdepositEdit", "DBAmount", "Amount", "Amount", "1234.5", "$1,234.50", "1,234.50", "", nullptr},
    {"TfmAdepositEdit", "DBMode", "Mode", "Mode", "Withdrawal", "Withdrawal", nullptr, "", nullptr},
    {"TfmAdepositEdit", "DBRate", "Rate", "Rate", "5.123456", "5.1235%", "5.1235", "", nullptr},
};

// The deposit and allocation lists of the annuity editor.
const TColumnRow kAnnuityColumns[] = {
    {"TfmAnnuityEdit", "DepositGrid", "UniqueID", "ID", "", nullptr},
    {"TfmAnnuityEdit", "DepositGrid", "DepositDate", "Date", "", "03/05/2024"},
    {"TfmAnnuityEdit", "DepositGrid", "Amount", "Amount", "", "$1,234.50"},
    {"TfmAnnuityEdit", "DepositGrid", "Mode", "Mode", "", "Withdrawal"},
    {"TfmAnnuityEdit", "DepositGrid", "Rate", "Rate", "", "5.1235%"},
    {"TfmAnnuityEdit", "DepositGrid", "TxType", "Tx. Type", "", "101"},
    {"TfmAnnuityEdit", "AllocationGrid", "AllocationName", "Description", "", "S&P 500"},
    {"TfmAnnuityEdit", "AllocationGrid", "AllocationPct", "Allocation %", "", "62.5"},
};

struct TEditorWindow {
  // The kind opened for the window's rows.
  int kind;
  // The window name that selects the rows in kEditorBoxes.
  const char* window;
};
const TEditorWindow kEditorWindows[] = {
    {pkPolicy, "TfmPolicyEdit"}, {pkAnnuity, "TfmAnnuityEdit"}, {pkOtherAsset, "TfmAssetsEdit"},
    {pkAgentApp, "TfmAgentAppEdit"}, {pkStock, "TfmStock"}, {pkVAnnuity, "TfmVAnnuityEdit"},
    {pkVLife, "TfmVLifeEdit"}};

// Collects one window's rows and passes them to StoredValues. The result is the value list that
// onExisting, or the premium test, writes as the product row.
template <class Rows>
QList<QPair<QString, QVariant>> StoredOf(const Rows& rows, const char* window) {
  std::vector<TFieldRow> mine;
  for (const TFieldRow& r : rows)
    if (QLatin1String(r.window) == QLatin1String(window)) mine.push_back(r);
  return StoredValues(mine);
}

// The saved product row.
std::unique_ptr<TTable> SavedRow(const char* table) {
  // The caller owns the table, open on its first row for ExpectKept.
  auto t = std::make_unique<TTable>();
  t->setDatabaseName(KLDS());
  t->setTableName(QLatin1String(table));
  t->Open();
  t->First();
  return t;
}

TEST_F(FieldRulesTest, EveryBoxOfTheEditorsShowsAndKeepsItsField) {
  // A stored deposit matching the deposit rows: amount 1234.5 shows as $1,234.50 and rate 5.123456
  // as 5.1235%.
  AddRow(KLDS(), "ADEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 3, 5)},
                              {"Amount", 1234.5}, {"Mode", "Withdrawal"}, {"Rate", 5.123456}, {"TxType", "101"}});
  // The allocation, whose 62.5 the allocation grid shows unformatted.
  AddRow(KLDS(), "AIXALLOC", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"AllocationName", "S&P 500"},
                              {"AllocationPct", 62.5}});
  for (const TEditorWindow& w : kEditorWindows) {
    SCOPED_TRACE(w.window);
    // Each editor opens on a row built from its own rows' stored values.
    onExisting(w.kind, StoredOf(kEditorBoxes, w.window), [&](TForm& e) {
      CheckFields(e, kEditorBoxes, w.window);
      // Only the annuity editor has its grids and deposit dialog checked below.
      if (w.kind != pkAnnuity) return;
      auto& a = static_cast<TfmAnnuityEdit&>(e);
      CheckColumns(a, kAnnuityColumns, "TfmAnnuityEdit");
      // Deposits hold their own rows: opened on the stored one and left.
      next<TfmAdepositEdit>([](TfmAdepositEdit& d) {
        CheckFields(d, kEditorBoxes, "TfmAdepositEdit");
        return int(mrCancel);
      });
      // Page 4 is the deposit page, where DepositEditBtn opens the stored deposit.
      a.TNannuity->setCurrentIndex(4);
      ClickButton(a.DepositEditBtn);
      EXPECT_EQ(shown_->pending(), 0);
    });
    // Compares the saved row with each row's kept value once the editor has saved.
    ExpectKept(*SavedRow(editorOf(w.kind).table), kEditorBoxes, w.window);
  }
}

// A new trade and a new contract transaction, typed into and saved: the
// amounts shown with their formats once typed, the description's length.
#define T64 "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghiAbcdefghijklmnopqrs"
const TFieldRow kDialogBoxes[] = {
    {"TfmSdepositEdit", "db_DepositDate", "DepositDate", "Trade Date", "", nullptr, nullptr, "", nullptr},
    {"TfmSdepositEdit", "db_TxType", "TxType", "Transaction Type", "", "<unassigned>", nullptr, "", nullptr},
    {"TfmSdepositEdit", "db_Description", "Description", "Description", "", nullptr, nullptr, T45 T45, T64},
    // "$"###,###,###.00, a new trade's amount 0 included.
    {"TfmSdepositEdit", "db_InitialContribution", "InitialContribution", "Trade Amount", "", "$.00", "0.00", "", nullptr},
    {"TfmSdepositEdit", "db_InitialContribution", "InitialContribution", "Trade Amount", "", "$1,234.50", nullptr,
     "1234.5", "1234.5"},
    // "$"#,###,###.00
    {"TfmSdepositEdit", "db_Fees", "Fees", "Fees", "", "$.75", nullptr, ".75", "0.75"},
    {"TfmSdepositEdit", "db_Shares", "Shares", "Shares", "", nullptr, nullptr, "10", "10"},
    {"TfmSdepositEdit", "db_CostBasis", "CostBasis", "Cost Basis", "", "$1,234.50", nullptr, "1234.5", "1234.5"},

    {"TfmVannTxEdit", "db_Number", "Number", "Account #", "", "N1", nullptr, "", nullptr},
    {"TfmVannTxEdit", "db_CUSIP", "CUSIP", "Sub-Account", "", "C1", nullptr, "", nullptr},
    {"TfmVannTxEdit", "db_FundCode", "FundCode", "Fund", "", "F1", nullptr, "", nullptr},
    {"TfmVannTxEdit", "db_TxDate", "TxDate", "Transaction Date", "", nullptr, nullptr, "", nullptr},
    // "$"###,###,###.00, a new transaction's amount 0 included.
    {"TfmVannTxEdit", "db_Amount", "Amount", "Transaction Amount", "", "$.00", "0.00", "", nullptr},
    {"TfmVannTxEdit", "db_Amount", "Amount", "Transaction Amount", "", "$1,250.00", nullptr, "1250", "1250"},
    {"TfmVannTxEdit", "db_Units", "Units", "# Units", "", nullptr, nullptr, "5", "5"},
    {"TfmVannTxEdit", "db_CostBasis", "CostBasis", "Cost Basis", "", "$1,250.00", nullptr, "1250", "1250"},
    {"TfmVannTxEdit", "db_TxType", "TxType", "Transaction Type", "", "<unassigned>", nullptr, "", nullptr},
    {"TfmVannTxEdit", "db_Description", "Description", "Description", "", nullptr, nullptr, T45 T45, T64},
};

TEST_F(FieldRulesTest, TradeAndTransactionDialogsShowAndKeepTheirFields) {
  dialogs.answer(mrNo);  // the holding's value and price stay
  onExisting(pkStock, {}, [&](TForm& e) {
    next<TfmSdepositEdit>([](TfmSdepositEdit& d) {
      CheckFields(d, kDialogBoxes, "TfmSdepositEdit");
      // The trade dialog keeps its state under this section, with no items beyond its placement.
      ExpectKeptState(d, "StockDepositEditWindow", {});
      ClickButton(d.OKBtn);
      return d.ModalResult();
    });
    static_cast<TfmStock&>(e).EditStockTransaction(3);
  });
  // The saved trade row must hold what was typed, such as Description cut to 64 characters from
  // the 90 typed.
  ExpectKept(*SavedRow("SDEPOSIT"), kDialogBoxes, "TfmSdepositEdit");

  // Sub-account C1/F1 at unit value 250 for the transaction.
  AddRow(KLDS(), "VANNSA", {{"Number", "N1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"UnitValue", 250.0}});
  dialogs.answer(mrNo);  // the sub-account stays
  onExisting(pkVAnnuity, {}, [&](TForm& e) {
    next<TfmVannTxEdit>([](TfmVannTxEdit& d) {
      CheckFields(d, kDialogBoxes, "TfmVannTxEdit");
      ClickButton(d.SaveBtn);
      return d.ModalResult();
    });
    static_cast<TfmVContractEdit&>(e).EditTransaction(3);
  });
  ExpectKept(*SavedRow("VANNTX"), kDialogBoxes, "TfmVannTxEdit");
}

// The balance history of each kind of holding shows its snapshot with the
// kind's formats.
struct TBalanceCell {
  int kind;
  const char* field;
  const char* title;
  // The text of the grid's first row in that column.
  const char* shown;
};
// Each kind formats unit value and units its own way. The stored balance, 15431.25, is 12.5 ×
// 1234.5, shown $15,431.25.
const TBalanceCell kBalanceCells[] = {
    {pkStock, "BalanceDate", "Balance Date", "3/5/2024"},
    {pkStock, "UnitValue", "Unit Value", "12.50"},       // #,###,###.00##
    {pkStock, "Units", "Units", "1,234.5"},              // ###,###,###.####
    {pkStock, "Balance", "Balance", "$15,431.25"},
    {pkVAnnuity, "UnitValue", "Unit Value", "12.123457"},  // #,###,###.00####
    {pkVAnnuity, "Units", "Units", "1,234.5"},             // ###,###,###.######
    {pkVLife, "UnitValue", "Unit Value", "$1,212.50"},     // "$"#,###,###.00####
    {pkVLife, "Units", "Units", ".5"},                     // #,###,###.######
};

TEST_F(FieldRulesTest, BalanceHistoryShowsEachKindsFormats) {
  for (const int kind : {pkStock, pkVAnnuity, pkVLife}) {
    SCOPED_TRACE(editorOf(kind).name);
    // Stock: 12.5 × 1234.5 = 15431.25, the balance written below.
    const double unitValue = kind == pkStock ? 12.5 : kind == pkVAnnuity ? 12.1234567 : 1212.5;
    const double units = kind == pkVLife ? 0.5 : 1234.5;
    // FileType carries the kind. Rows from earlier passes stay in PRBALHST, yet each list's first
    // row is expected to be its own kind's.
    AddRow(KLDS(), "PRBALHST", {{"FileType", kind}, {"Number", "N1"}, {"CUSIP", "C1"}, {"FundCode", "F1"},
                                {"YearNo", 2024}, {"MonthNo", 3}, {"DayNo", 5}, {"UnitValue", unitValue},
                                {"Units", units}, {"Balance", 15431.25}});
    // The variable products' snapshots need a sub-account C1/F1 in their own table.
    if (kind != pkStock)
      AddRow(KLDS(), kind == pkVAnnuity ? "VANNSA" : "VLIFESA", {{"Number", "N1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}});
    QList<QPair<QString, QVariant>> fund;
    // The stock carries the fund on its own product row.
    if (kind == pkStock) fund = {{"CUSIP", "C1"}, {"FundCode", "F1"}};
    onExisting(kind, fund, [&](TForm& e) {
      next<TfmBalanceHistoryList>([&](TfmBalanceHistoryList& list) {
        // The list keeps its left panel's width.
        ExpectKeptState(list, "BalanceHistoryListWindow", {"Size LeftPanel_Width"});
        for (const TBalanceCell& c : kBalanceCells) {
          if (c.kind != kind) continue;
          SCOPED_TRACE(c.field);
          // ColumnOf returns a negative index for a missing column, which is reported and skipped.
          const int col = list.BalanceGrid->ColumnOf(QLatin1String(c.field));
          if (col < 0) {
            ADD_FAILURE() << "no column";
            continue;
          }
          EXPECT_EQ(list.BalanceGrid->model()->headerData(col, Qt::Horizontal).toString().toStdString(), c.title);
          EXPECT_EQ(list.BalanceGrid->model()->index(0, col).data().toString().toStdString(), c.shown);
        }
        return int(mrCancel);
      });
      ClickButton(button(e, "BalanceHistoryBtn"));
    });
  }
}

// ------------------------------------------------------------------ what the editors keep

// Each editor's stored state, as its description lists it: the registry
// section and the items kept there besides the placement.
struct TKeptRow {
  int kind;
  const char* section;
  // The items kept besides the placement, in the order the storage lists them.
  std::vector<const char*> kept;
};
const TKeptRow kKeptRows[] = {
    {pkPolicy, "PolicyEditWindow",
     {"Scaling PanelGeneral", "Scaling PanelMore", "NotesView Riders", "NotesView Comments"}},
    {pkAnnuity, "AnnuityEditWindow",
     {"Scaling PanelGeneral", "NotesView Notes", "Look DepositGrid_", "Size AllocationPanel_Width"}},
    {pkOtherAsset, "OAssetEditWindow", {"NotesView Notes"}},
    {pkAgentApp, "AgentAppointmentEditWindow", {"Scaling PanelGeneral", "NotesView Notes"}},
    {pkStock, "StockEditWindow", {"Scaling PanelGeneral", "Scaling PanelMore", "Look DepositGrid_", "NotesView Notes"}},
    {pkVAnnuity, "VannEditWindow",
     {"Scaling PanelGeneral", "Scaling PanelMore", "Look SubAccountGrid_", "Look TxSAGrid_",
      "Look TransactionGrid_", "NotesView Notes", "Size TxSAPanel_Width"}},
    {pkVLife, "VLifeEditWindow",
     {"Scaling PanelGeneral", "Scaling PanelMore", "Look SubAccountGrid_", "Look TxSAGrid_",
      "Look TransactionGrid_", "NotesView Notes", "Size TxSAPanel_Width"}},
};

TEST_F(FieldRulesTest, EachEditorKeepsWhatItsListSays) {
  for (const TKeptRow& k : kKeptRows) {
    SCOPED_TRACE(editorOf(k.kind).name);
    onExisting(k.kind, {}, [&](TForm& e) {
      auto* storage = e.findChild<TFormStorage*>();
      ASSERT_NE(storage, nullptr);
      EXPECT_EQ(storage->Section().toStdString(), k.section);
      QStringList kept, want;
      // Items are rendered by KeptItemText and compared as one joined text, so the order counts.
      for (const TKeptItem& item : storage->Kept()) kept << KeptItemText(item);
      for (const char* w : k.kept) want << QLatin1String(w);
      EXPECT_EQ(kept.join(" | ").toStdString(), want.join(" | ").toStdString());
    });
    // Yes answers the delete question, so each kind's next run starts on an empty table.
    dialogs.answer(mrYes);
    fmProductE1->DeleteBtnClick();
  }
}

// The allocation list of an indexed annuity is as wide at the next opening
// as the user left it.
TEST_F(FieldRulesTest, TheAllocationListKeepsItsWidth) {
  // Carries the first opening's width over to the second opening.
  int width = 0;
  for (int opening = 0; opening < 2; ++opening) {
    TModalScript script;
    script.expect<TfmAnnuityEdit>([&](TfmAnnuityEdit& a) {
      a.TNannuity->setCurrentIndex(1);
      settle();
      if (opening == 0) {
        const int before = a.AllocationPanel->width();
        // Dragging splitter handle 1 sixty pixels to the left widens the allocation panel.
        DragSplitterHandle(a.IndexedSplitter, 1, -60);
        width = a.AllocationPanel->width();
        EXPECT_GT(width, before);
      } else {
        // The second opening restores the stored width.
        EXPECT_EQ(a.AllocationPanel->width(), width);
      }
      ClickButton(a.OKBtn);
      return a.ModalResult();
    });
    if (opening == 0) {
      // The indexed annuity row is written once; the second opening reopens the same row, saved by
      // the first opening's OK.
      AddRow(KLDS(), "ANNUITY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "N1"}, {"SubType", "1"}});
    }
    openExisting(pkAnnuity, 1);
    EXPECT_EQ(script.pending(), 0);
  }
}

// ------------------------------------------------------------------ premium update

// The premium update on policy N1 with one refunded payment, and its
// payment dialog on that policy.
const TFieldRow kPremiumBoxes[] = {
    {"TfmPolicyUpdate", "EditNumber", "", "&Account Number", "", "", nullptr, "", nullptr},
    {"TfmPolicyUpdate", "ShowDeposits", "", "&Show Payments", "", "[ ]", nullptr, "", nullptr},
    {"TfmPolicyUpdateEdit", "ModalPremium", "ModalPremium", "Modal Premium", "250", "$250.00", "250.00", "", nullptr},
    {"TfmPolicyUpdateEdit", "Mode", "Mode", "Mode", "Other", "Other", nullptr, "", nullptr},
    {"TfmPolicyUpdateEdit", "AnnualPremium", "AnnualPremium", "Annual Premium", "3000", "$3,000.00", nullptr, "", nullptr},
    {"TfmPolicyUpdateEdit", "CurrentValue", "CurrentValue", "Current &Value", "", nullptr, nullptr, "4500", "4500"},
    {"TfmPolicyUpdateEdit", "AsOf", "AsOf", "As O&f", "", nullptr, nullptr, "6/30/2024", "6/30/2024"},
    {"TfmPolicyUpdateEdit", "IssueDate", "IssueDate", "Issued", "3/5/2020", "3/5/2020", nullptr, "", nullptr},
};
// The refunded payment of -5 shows as "-$5.00", and the date as m/d/yyyy.
const TColumnRow kPremiumColumns[] = {
    {"TfmPolicyUpdate", "DBGridPolicies", "Number", "Number", "", "N1"},
    {"TfmPolicyUpdate", "DBGridPolicies", "Insured", "Insured", "", "Unknown"},
    {"TfmPolicyUpdate", "DBGridPolicies", "Company", "Company", "", "Acme Life"},
    {"TfmPolicyUpdate", "DBGridPolicies", "ProductType", "Product Type", "", ""},
    {"TfmPolicyUpdate", "DBGridPolicies", "PlanName", "Plan Name", "", "Term 20"},
    {"TfmPolicyUpdate", "DBGridPayments", "DateRecv", "Date Rec.", "", "3/5/2024"},  // m/d/yyyy
    {"TfmPolicyUpdate", "DBGridPayments", "Amount", "Amount", "", "-$5.00"},         // $###,###,##0.00
};

TEST_F(FieldRulesTest, PremiumUpdateShowsAndKeepsItsFields) {
  // The payment dialog's stored values, plus key, company and plan name, make up the policy row.
  QList<QPair<QString, QVariant>> policy = StoredOf(kPremiumBoxes, "TfmPolicyUpdateEdit");
  policy << QPair<QString, QVariant>{"Number", "N1"} << QPair<QString, QVariant>{"ClientID", 7}
         << QPair<QString, QVariant>{"DependentID", 0} << QPair<QString, QVariant>{"SequenceNo", 1}
         << QPair<QString, QVariant>{"Company", "Acme Life"} << QPair<QString, QVariant>{"PlanName", "Term 20"};
  AddRow(KLDS(), "POLICY", policy);
  // One refunded payment of -5.00, dated 3/5/2024.
  AddRow(KLDS(), "PPAY", {{"Number", "N1"}, {"DateRecv", QDate(2024, 3, 5)},
                          {"DateEntered", QDateTime(QDate(2024, 3, 5), QTime(9, 0))}, {"Amount", -5.0}});
  TModalScript script;
  script.expect<TfmPolicyUpdate>([&](TfmPolicyUpdate& w) {
    CheckFields(w, kPremiumBoxes, "TfmPolicyUpdate");
    EXPECT_EQ(w.OkBtn->toolTip().toStdString(), "Post Payment/Modify Premium Settings");
    // The payments grid is shown before its columns are checked.
    ClickButton(w.ShowDeposits);
    CheckColumns(w, kPremiumColumns, "TfmPolicyUpdate");
    w.EditNumber->setText("N1");
    ClickButton(w.OkBtn);
    return int(mrCancel);
  });
  script.expect<TfmPolicyUpdateEdit>([&](TfmPolicyUpdateEdit& d) {
    CheckFields(d, kPremiumBoxes, "TfmPolicyUpdateEdit");
    ClickButton(d.OkBtn);
    return d.ModalResult();
  });
  main->Click(QStringLiteral("CommissionPremium1"));
  settle();
  EXPECT_EQ(script.pending(), 0);
  // The saved policy holds what was typed into the payment dialog: value 4500 and As Of 6/30/2024.
  ExpectKept(*SavedRow("POLICY"), kPremiumBoxes, "TfmPolicyUpdateEdit");
}

// ------------------------------------------------------------------ sub-accounts

// A new sub-account of a variable annuity, before and after "Fixed
// Account" is ticked: the three pairs follow it.
const TFieldRow kSubAccountBoxes[] = {
    {"Variable", "db_cusip", "CUSIP", "", "", "", nullptr, "", nullptr},
    {"Variable", "db_FundCode", "FundCode", "Fund", "", "", nullptr, "", nullptr},
    {"Variable", "db_IClass", "IClass", "Investment Class", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_Allocation", "Allocation", "Allocation %", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_ProductType", "ProductType", "Subaccount Type/Fund Name", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_fixedaccount", "FixedAcct", "Fixed Account", "", "[ ]", nullptr, "", nullptr},
    {"Annuity's", "db_QSymbol", "QSymbol", "Symbol", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_firstvalue", "UnitValue", "Unit Value", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_firstdate", "UVAsOf", "Unit Value As Of", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_thirdvalue", "UnitBalance", "Unit Balance", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_CurrentValue", "CurrentValue", "Value", "", nullptr, nullptr, "", nullptr},
    {"Variable", "db_AsOf", "AsOf", "As Of", "", nullptr, nullptr, "", nullptr},
    {"Fixed", "db_firstvalue", "FixedRate", "Fixed Rate", "", nullptr, nullptr, "", nullptr},
    {"Fixed", "db_firstdate", "MaturityDate", "Maturity Date", "", nullptr, nullptr, "", nullptr},
    {"Fixed", "db_thirdvalue", "GrtyPeriod", "Guarantee Period", "", nullptr, nullptr, "", nullptr},
};

TEST_F(FieldRulesTest, SubAccountDialogsCaptionsAndWhatTheyLetTheUserChange) {
  for (const int kind : {pkVAnnuity, pkVLife}) {
    SCOPED_TRACE(editorOf(kind).name);
    onExisting(kind, {}, [&](TForm& e) {
      next<TfmVannEditSA>([&](TfmVannEditSA& d) {
        // The "Variable" rows are the captions before Fixed Account is ticked.
        CheckFields(d, kSubAccountBoxes, "Variable");
        // The search button picks the fund; the symbol is the annuity's
        // only; the third value, Value and As Of are the annuity's
        // computed ones and open from the start on a life policy.
        EXPECT_TRUE(d.findChild<QLineEdit*>("db_cusip")->isReadOnly());
        EXPECT_EQ(d.findChild<QWidget*>("db_QSymbol") != nullptr, kind == pkVAnnuity);
        if (kind == pkVAnnuity) CheckFields(d, kSubAccountBoxes, "Annuity's");
        for (const char* name : {"db_thirdvalue", "db_CurrentValue", "db_AsOf"})
          EXPECT_EQ(d.findChild<QWidget*>(name)->isEnabled(), kind == pkVLife) << name;
        // After ticking, the same db_firstvalue, db_firstdate and db_thirdvalue boxes are checked
        // against FixedRate, MaturityDate and GrtyPeriod.
        ClickButton(d.findChild<QAbstractButton*>("db_fixedaccount"));
        CheckFields(d, kSubAccountBoxes, "Fixed");
        return int(mrCancel);
      });
      // The variable life editor names its add button AddAccountBtn.
      ClickButton(button(e, kind == pkVAnnuity ? "AddSubAccountBtn" : "AddAccountBtn"));
    });
    dialogs.answer(mrYes);
    fmProductE1->DeleteBtnClick();
  }
}

// ------------------------------------------------------------------ buttons and hints

// Each editor's buttons (and boxes) whose caption or hint its description
// gives.
struct THintRow {
  int kind;
  const char* control;
  const char* caption;  // "" not checked
  const char* hint;     // "" not checked
};
// Each row is checked on the editor of its own kind only.
const THintRow kEditorHints[] = {
    {pkPolicy, "OKBtn", "&Save", "Save Changes & Close"},
    {pkPolicy, "CancelBtn", "&Cancel", "Cancel Changes & Close"},
    {pkPolicy, "CommissionEditButton", "C&ommission", ""},
    {pkPolicy, "SpeedButton1", "", "Click to change Policy Number"},
    {pkPolicy, "CompanyBtn", "", "Add/Edit/Delete Company Names"},
    {pkPolicy, "ProductTypeBtn", "", "Add/Edit/Delete Product Types"},
    {pkPolicy, "AgentBtn", "", "Add/Edit/Delete Agent Names"},
    {pkAnnuity, "OKBtn", "&Save", ""},
    {pkAnnuity, "CommissionEditButton", "C&ommission", ""},
    {pkAnnuity, "DepositAddBtn", "&Add", "Add New Deposit"},
    {pkAnnuity, "DepositEditBtn", "&Edit", "Edit Selected Deposit"},
    {pkAnnuity, "DepositDeleteBtn", "&Delete", "Delete Selected Deposit"},
    {pkAnnuity, "DepositHelpBtn", "&Help", ""},
    {pkAnnuity, "AllocAddBtn", "&Add", ""},
    {pkAnnuity, "AllocEditBtn", "&Edit", ""},
    {pkAnnuity, "AllocDeleteBtn", "&Delete", ""},
    {pkOtherAsset, "OKBtn", "&Save", "Save Changes & Close"},
    {pkOtherAsset, "CancelBtn", "&Cancel", "Cancel Changes & Close"},
    {pkAgentApp, "OKBtn", "&Save", "Save Changes & Close"},
    {pkAgentApp, "CancelBtn", "&Cancel", "Cancel Changes & Close"},
    {pkAgentApp, "CompanyEditBtn", "", "Add/Edit/Delete Company Names"},
    {pkAgentApp, "ContractTypeEditBtn", "", "Add/Edit/Delete Contract Types"},
    {pkStock, "OKBtn", "&Save", "Save Changes & Close"},
    {pkStock, "CancelBtn", "&Cancel", "Cancel Changes & Close"},
    {pkStock, "CommissionEditButton", "C&ommission", ""},
    {pkStock, "db_cusip", "", "Alt-Down Arrow For Lookup"},
    {pkStock, "CusipBtn", "", "Search"},
    {pkStock, "OwnerBtn", "", "Use Client Name"},
    {pkStock, "BalanceHistoryBtn", "Balance &History", "View/Add/Edit Balance History"},
    {pkStock, "LookupBtn_Company", "", "Add/Edit/Delete Company Names"},
    {pkStock, "LookupBtn_ProductType", "", "Add/Edit/Delete Product Types"},
    {pkStock, "LookupBtn_AgentName", "", "Add/Edit/Delete Agent Names"},
    {pkStock, "LookupBtn_IClass", "", "Add/Edit/Delete Investment Class Names"},
    {pkStock, "db_AsOf", "", "This field cannot be changed manually"},
    {pkStock, "AddDepositBtn", "&Add", ""},
    {pkStock, "EditDepositBtn", "&Edit", ""},
    {pkStock, "DeleteDepositBtn", "&Delete", ""},
    {pkStock, "DepositHelpBtn", "&Help", ""},
    {pkVAnnuity, "OKBtn", "&Save", "Save Changes & Close"},
    {pkVAnnuity, "CancelBtn", "&Cancel", "Cancel Changes & Close"},
    {pkVAnnuity, "BalanceHistoryBtn", "Balance &History", "View/Add/Edit Balance History"},
    {pkVAnnuity, "AddSubAccountBtn", "Add", "Add New Sub-Account"},
    {pkVAnnuity, "EditSubAccountBtn", "Edit", "Edit Selected Sub-Account"},
    {pkVAnnuity, "DeleteSubAccountBtn", "Delete", "Delete Selected Sub-Account"},
    {pkVAnnuity, "RefreshBtn", "Refresh", "Refresh Total Units X Unit Price"},
    {pkVAnnuity, "AddBtn", "&Add", "Add New Transaction"},
    {pkVAnnuity, "EditTxBtn", "Edit", "Edit Selected Transaction"},
    {pkVAnnuity, "DeleteBtn", "Delete", "Delete Selected Transaction"},
    {pkVAnnuity, "SABalance", "", "Sum of Sub-Account Balance Column"},
    {pkVAnnuity, "LookupBtn_AgentName", "", "Add/Edit/Delete Agent Names"},
    {pkVLife, "OKBtn", "&Save", "Save Changes & Close"},
    {pkVLife, "AddAccountBtn", "Add", ""},
    {pkVLife, "RefreshBtn", "Refresh", "Refresh Total Units X Unit Price"},
    {pkVLife, "SABalance", "", "Sum of Sub-Account Balance Column"},
    {pkVLife, "LookupBtn_AgentName", "", "Add/Edit/Delete Agent Names"},
};

TEST_F(FieldRulesTest, EditorButtonsCaptionsAndHints) {
  for (const TEditorWindow& w : kEditorWindows) {
    SCOPED_TRACE(w.window);
    onExisting(w.kind, {}, [&](TForm& e) {
      for (const THintRow& h : kEditorHints) {
        if (h.kind != w.kind) continue;
        SCOPED_TRACE(h.control);
        auto* c = e.findChild<QWidget*>(QLatin1String(h.control));
        ASSERT_NE(c, nullptr);
        // A caption requires the control to be a button, whose text must match exactly.
        if (*h.caption) {
          auto* b = qobject_cast<QAbstractButton*>(c);
          ASSERT_NE(b, nullptr);
          EXPECT_EQ(b->text().toStdString(), h.caption);
        }
        if (*h.hint) EXPECT_EQ(c->toolTip().toStdString(), h.hint);
      }
    });
    // Yes answers the delete question after each editor's save.
    dialogs.answer(mrYes);
    fmProductE1->DeleteBtnClick();
  }
}

}  // namespace
