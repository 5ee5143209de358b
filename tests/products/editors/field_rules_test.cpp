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

#include "core/reflists/lookup_edit_dialog.h"
#include "editor_fixture.h"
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
  PressKey(w, Qt::Key_A, Qt::ControlModifier);
  for (QChar ch : text) PressKey(w, Qt::Key(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
  focusOut(w);
}

// Enters a box, presses Insert there and leaves it.
void insertIn(QWidget* w) {
  focusIn(w);
  w->setFocus();
  PressKey(w, Qt::Key_Insert);
  focusOut(w);
}

// Enters a box and leaves it without typing.
void passThrough(QWidget* w) {
  focusIn(w);
  focusOut(w);
}

// What a box shows: its text, the list's shown item, or a check box's mark.
QString shown(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  return QStringLiteral("<not a box>");
}

// A stored value as the tables below write it: dates m/d/yyyy, flags
// true/false, "today" for today's date.
QString storedText(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QDate)
    return v.toDate() == QDate::currentDate() ? QStringLiteral("today") : DateToStr(v.toDate());
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

void execSql(const QString& sql) {
  TQuery q;
  q.setDatabaseName(KLDS());
  q.SQL() << sql;
  q.ExecSQL();
}

const char* const kPremiumUpdate = "Premium update";  // the premium update's payment dialog

// The product table and the number box of each editor.
struct TEditorOf {
  int kind;
  const char* name;
  const char* table;
  const char* numberBox;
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
const TEditorOf& editorOf(int kind) {
  for (const TEditorOf& e : kEditors)
    if (e.kind == kind) return e;
  throw std::invalid_argument("no editor");
}

class FieldRulesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    data.make({"ICLASS", "RECCODE", "CUSIP", "MAILLIST"});
    RegisterHoldingEditors(*main);
    RegisterSplitsAndTrackingCommands(*main);  // the centre's check receipts
    AddRow(KLDS(), "COMAGENT", {{"Name", "Pat Smith"}, {"AgentNo", "A-77"}});
    AddRow(KLDS(), "COMAGENT", {{"Name", "Lee Jones"}, {"AgentNo", "B-12"}});
    AddRow(KLDS(), "COMPANY", {{"Name", "Acme Life"}});
    AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C1"}, {"FundCode", "F1"}, {"FundName", "Growth"}});
  }

  // The control a row names: found by its component name, and carrying the
  // row's caption as its label.
  static QWidget* box(QWidget& form, const char* name, const char* caption) {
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
    values.prepend({"Number", "N1"});
    values << QPair<QString, QVariant>{"ClientID", 7} << QPair<QString, QVariant>{"DependentID", 0}
           << QPair<QString, QVariant>{"SequenceNo", 1};
    AddRow(KLDS(), QLatin1String(editorOf(kind).table), values);
    TModalScript script;
    shown_ = &script;
    script.expect<TProductEditor>([&](TProductEditor& e) {
      act(e);
      ClickButton(button(e, "OKBtn"));
      return e.ModalResult();
    });
    openExisting(kind, 1);
    shown_ = nullptr;
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(' ').toStdString();
  }
  // Queues a step for the next window the editor opened by onExisting
  // shows (from inside the editor's step).
  template <class T>
  void next(std::function<int(T&)> step) {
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
    values << QPair<QString, QVariant>{"Number", "N1"} << QPair<QString, QVariant>{"ClientID", 7}
           << QPair<QString, QVariant>{"DependentID", 0} << QPair<QString, QVariant>{"SequenceNo", 1};
    AddRow(KLDS(), "POLICY", values);
    TModalScript script;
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
    main->Click(QStringLiteral("CommissionPremium1"));
    settle();
    EXPECT_EQ(script.pending(), 0);
  }
  static QString stored(int kind, const char* field) {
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
  const char* typed;
  const char* field;
  const char* stored;
};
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
    EXPECT_EQ(stored(r.kind, r.field), QLatin1String(r.stored));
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
  const char* shown;  // "today": today's date
  const char* field;
  const char* stored;
};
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
  for (const TEditorOf& ed : kEditors) {
    SCOPED_TRACE(ed.name);
    onNew(ed.kind, [&](TForm& e) {
      for (const TDefaultRow& r : kDefaultRows) {
        if (r.kind != ed.kind) continue;
        SCOPED_TRACE(r.caption);
        const QString want = QLatin1String(r.shown) == QLatin1String("today") ? DateToStr(QDate::currentDate())
                                                                              : QLatin1String(r.shown);
        EXPECT_EQ(shown(box(e, r.name, r.caption)), want);
      }
    });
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
  double modal, addl;
  const char* mode;
  double annual;
};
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
    if (r.kind == pkPolicy || r.kind == 0 || r.kind == pkVLife) values << QPair<QString, QVariant>{"AddlSum", r.addl};
    auto act = [&](TForm& e) {
      QWidget* total = box(e, annualBox, annualCaption);
      keyIn(total, "999");
      passThrough(box(e, r.name, r.caption));
      focusIn(total);  // the amount as typed, without its display format
      EXPECT_DOUBLE_EQ(TDBCurrencyEdit::ParseAmount(shown(total)), r.annual);
      focusOut(total);
    };
    if (r.kind == 0) {
      onPremiumUpdate(values, act);
      EXPECT_DOUBLE_EQ(Value("POLICY", "AnnualPremium").toDouble(), r.annual);
      execSql("DELETE FROM POLICY");
    } else {
      onExisting(r.kind, values, act);
      EXPECT_DOUBLE_EQ(Value(QLatin1String(editorOf(r.kind).table), annual).toDouble(), r.annual);
      dialogs.answer(mrYes);
      fmProductE1->DeleteBtnClick();
    }
  }
}

// An amount the box cannot take, left by Tab: its error is told once (the
// box's own check), the rule writes nothing and the stored amounts stay.
TEST_F(FieldRulesTest, ABadAmountLeftInARuleBoxIsToldOnce) {
  const TExitRow rows[] = {kExitRows[0], kExitRows[5], kExitRows[6], kExitRows[9], kExitRows[13], kExitRows[15]};
  for (const TExitRow& r : rows) {
    const bool policyLike = r.kind == pkPolicy || r.kind == 0;
    const QString modal = QLatin1String(policyLike ? "ModalPremium" : "ModalAmount");
    const QString annual = QLatin1String(policyLike ? "AnnualPremium" : "AnnualAmount");
    SCOPED_TRACE(std::string(r.kind ? editorOf(r.kind).name : kPremiumUpdate) + " \"" + r.caption + "\"");
    QList<QPair<QString, QVariant>> values = {{modal, r.modal}, {"Mode", r.mode}, {annual, 0.0}};
    auto act = [&](TForm& e) {
      dialogs.clear();
      keyIn(box(e, r.name, r.caption), "12x");
      EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join('|').toStdString();
      dialogs.clear();
      keyIn(box(e, r.name, r.caption), "250");
      EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    };
    if (r.kind == 0) {
      onPremiumUpdate(values, act);
      execSql("DELETE FROM POLICY");
    } else {
      onExisting(r.kind, values, act);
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
      EXPECT_TRUE(shown(list).contains("Pat Smith") && shown(list).contains("A-77")) << shown(list).toStdString();
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      const int lee = int(items.indexOf(QRegularExpression("Lee Jones.*B-12")));
      ASSERT_GE(lee, 0) << items.join('|').toStdString();
      pick(list, items[lee]);
    });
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
struct TKeyRow {
  const char* window;
  const char* caption;
  const char* name;
  const char* hint;  // part of the box's or its button's hint
  void (*run)(FieldKeysTest& t, const TKeyRow& row);
};

class FieldKeysTest : public FieldRulesTest {
 public:
  // Checks that the box or the named button's hint carries the promise.
  static void promised(QWidget& form, const TKeyRow& r, const char* buttonName = nullptr) {
    QWidget* w = buttonName ? form.findChild<QWidget*>(QLatin1String(buttonName)) : box(form, r.name, r.caption);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->toolTip().contains(QLatin1String(r.hint))) << w->toolTip().toStdString();
  }

  // The CUSIP editor's choice of fund C1/F1.
  static int pickFund(TfmCusipEdit& c) {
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
      t.next<TfmCusipEdit>(pickFund);
      PressKey(box(e, r.name, r.caption), Qt::Key_Down, Qt::AltModifier);
      EXPECT_EQ(t.shown_->pending(), 0);
      EXPECT_EQ(shown(box(e, r.name, r.caption)), "C1");
    });
    EXPECT_EQ(stored(pkStock, "CUSIP"), "C1");
    EXPECT_EQ(stored(pkStock, "FundCode"), "F1");
  }

  // A variable annuity's new sub-account: Alt+Down in CUSIP picks the fund,
  // the Symbol is typed in lower case.
  static void subAccountCusipAndSymbol(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);  // the product type stays
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      t.next<TfmVannEditSA>([&](TfmVannEditSA& d) {
        t.next<TfmCusipEdit>(pickFund);
        PressKey(box(d, r.name, r.caption), Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(shown(box(d, r.name, r.caption)), "C1");
        QWidget* symbol = box(d, "db_QSymbol", "Symbol");
        keyIn(symbol, "vfiaxq7");
        EXPECT_EQ(shown(symbol), "VFIAXQ");
        ClickButton(d.OkBtn);
        return d.ModalResult();
      });
      ClickButton(button(e, "AddSubAccountBtn"));
    });
    EXPECT_EQ(ColumnValues(KLDS(), "VANNSA", "CUSIP"), QStringList{"C1"});
    EXPECT_EQ(ColumnValues(KLDS(), "VANNSA", "QSymbol"), QStringList{"VFIAXQ"});
  }

  // A check receipt's Sent To: Alt+Down opens the company list; the company
  // picked there is the receipt's Sent To.
  static void receiptSentTo(FieldKeysTest& t, const TKeyRow& r) {
    AddRow(KLDS(), "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "N1"}});
    fmProductE1->BuildProductList();
    TModalScript script;
    script.expect<TfmPaymentEdit>([&](TfmPaymentEdit& d) {
      promised(d, r, "EditSentToButton");
      script.expect<TfmLookupEditFromBtn>([](TfmLookupEditFromBtn& pick) {
        EXPECT_EQ(pick.Tag, 1);
        pick.SelectItem("Acme Life");
        return int(mrOk);
      });
      PressKey(box(d, r.name, r.caption), Qt::Key_Down, Qt::AltModifier);
      EXPECT_EQ(shown(box(d, r.name, r.caption)), "Acme Life");
      ClickButton(d.SaveBtn);
      return d.ModalResult();
    });
    fmProductE1->PopupMenuNew->findChild<QAction*>("CheckReceipt1")->trigger();
    settle();
    EXPECT_EQ(script.pending(), 0) << t.dialogs.texts().join('|').toStdString();
    EXPECT_EQ(ColumnValues(KLDS(), "PCRD", "SentTo"), QStringList{"Acme Life"});
  }

  // A stock trade: Insert in Shares works out the shares, Insert in Cost
  // Basis copies the trade amount.
  static void tradeInsertKey(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);  // value and price stay
    t.onExisting(pkStock, {}, [&](TForm& e) {
      t.next<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
        promised(d, r, r.name == std::string("db_Shares") ? "SharesBtn" : "CostBasisBtn");
        keyIn(box(d, "db_DepositDate", "Trade Date"), "3/1/2024");
        keyIn(box(d, "db_InitialContribution", "Trade Amount"), "1000");
        keyIn(box(d, "db_InitialSharePrice", "Price Per Share"), "8");
        insertIn(box(d, r.name, r.caption));
        ClickButton(d.OKBtn);
        return d.ModalResult();
      });
      static_cast<TfmStock&>(e).EditStockTransaction(3);
    });
    const bool shares = r.name == std::string("db_Shares");
    EXPECT_DOUBLE_EQ(ColumnValues(KLDS(), "SDEPOSIT", shares ? "Shares" : "CostBasis").value(0).toDouble(),
                     shares ? 125.0 : 1000.0);
  }

  // A variable annuity transaction: Insert in # Units works out the units,
  // Insert in Cost Basis copies the amount.
  static void contractTxInsertKey(FieldKeysTest& t, const TKeyRow& r) {
    AddRow(KLDS(), "VANNSA", {{"Number", "N1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"UnitValue", 4.0}});
    t.dialogs.answer(mrNo);  // the sub-account stays
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      t.next<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
        keyIn(box(d, "db_Amount", "Transaction Amount"), "100");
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
          EXPECT_EQ(shown(box(d, "BalanceDate", "Balance Date")), DateToStr(QDate::currentDate()));
          keyIn(box(d, "db_UnitValue", "Unit Value"), "10");
          keyIn(box(d, "db_Units", "Units"), "12.5");
          insertIn(box(d, r.name, r.caption));
          ClickButton(d.SaveBtn);
          return d.ModalResult();
        });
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
      if (all) return pick(list, list->itemText(i));
    }
    ADD_FAILURE() << "no item with " << words.join(' ').toStdString();
  }

  // A new stock trade: the transaction types show description and code, an
  // unassigned type is stored as "000", a picked one by its code.
  static void tradeType(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);
    t.dialogs.answer(mrNo);
    t.onExisting(pkStock, {}, [&](TForm& e) {
      for (const bool choose : {false, true}) {
        t.next<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
          QWidget* list = box(d, r.name, r.caption);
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
    QStringList types = ColumnValues(KLDS(), "VANNTX", "TxType");
    types.sort();
    EXPECT_EQ(types, (QStringList{"000", "101"}));
    EXPECT_EQ(storedText(Value("VANNTX", "TxDate")), "today");
  }

  // A new sub-account's Fund keeps at most seven characters.
  static void subAccountFund(FieldKeysTest& t, const TKeyRow& r) {
    t.dialogs.answer(mrNo);
    AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C2"}, {"FundCode", "F234567"}});
    t.onExisting(pkVAnnuity, {}, [&](TForm& e) {
      t.next<TfmVannEditSA>([&](TfmVannEditSA& d) {
        t.next<TfmCusipEdit>([](TfmCusipEdit& c) {
          c.SelCUSIP = "C2";
          c.SelFundCode = "F2";
          return int(mrOk);
        });
        ClickButton(d.CusipBtn);
        QWidget* fund = box(d, r.name, r.caption);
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
        EXPECT_GE(list->findText("101  Purchase"), 0);
        return int(mrCancel);
      });
      static_cast<TfmStock&>(e).Dividend1Click(1);
    });
  }

  // The stock editor's CUSIP takes no typing: only the CUSIP editor sets it.
  static void cusipNoTyping(FieldKeysTest& t, const TKeyRow& r) {
    t.onExisting(pkStock, {{"CUSIP", "C1"}, {"FundCode", "F1"}}, [&](TForm& e) {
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
      passThrough(box(e, r.name, r.caption));
      EXPECT_EQ(shown(box(e, "DBCity", "City")), "Boston");
      keyIn(box(e, r.name, r.caption), "99999");
      EXPECT_EQ(shown(box(e, "DBCity", "City")), "Boston");
      keyIn(box(e, r.name, r.caption), "02134");
      EXPECT_EQ(shown(box(e, "DBCity", "City")), "Allston");
    });
    EXPECT_EQ(stored(pkOtherAsset, "City"), "Allston");
    EXPECT_EQ(stored(pkOtherAsset, "ZipCode"), "02134");
    execSql("DELETE FROM OASSETS");
  }

  // The agent directory's Tag is typed in upper case.
  static void agentTag(FieldKeysTest&, const TKeyRow& r) {
    auto* f = CreateForm<TfmComAgentEdit>(fmMain);
    f->show();
    settle();
    keyIn(box(*f, r.name, r.caption), "vip");
    EXPECT_EQ(shown(box(*f, r.name, r.caption)), "VIP");
    EXPECT_EQ(f->DBcomagent->FieldByName("Tag")->AsString(), "VIP");
    ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost));
    f->Close();
    f->Free();
    EXPECT_EQ(ColumnValues(KLDS(), "COMAGENT", "Tag"), (QStringList{"VIP", ""}));  // Lee Jones, Pat Smith
  }
};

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
    r.run(*this, r);
    // The next row starts on a person without products.
    for (const char* table : {"POLICY", "STOCK", "VANN", "VANNSA", "VANNTX", "SDEPOSIT", "PRBALHST", "PCRD"})
      execSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    fmProductE1->BuildProductList();
  }
}

TEST_F(FieldKeysTest, DialogFieldsKeepTheirRules) {
  AddRow("dbSHARED", "RECCODE", {{"RecordCode", "101"}, {"Description", "Purchase"}});
  for (const TKeyRow& r : kDialogRows) {
    SCOPED_TRACE(std::string(r.window) + " \"" + r.caption + "\"");
    r.run(*this, r);
    for (const char* table : {"STOCK", "VANN", "VANNSA", "VANNTX", "SDEPOSIT"})
      execSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    fmProductE1->BuildProductList();
  }
}

}  // namespace
