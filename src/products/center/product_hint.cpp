// The detail text of the product list's current row: shown in a balloon
// while the left button is held on the product grid. Building it positions
// the product table of the row's kind on the row's product.
#include <QDate>

#include "platform/format/format.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"

namespace {

// Appends labelled lines to a caller's string. Each line starts with a carriage return, so the
// first detail line begins a new line after the status text.
class THintLines {
 public:
  explicit THintLines(QString& text) : text_(text) {}
  void add(const QString& label, const QString& value) { text_ += QLatin1Char('\r') + label + value; }
  // Skips a missing field, a null field and one whose text is empty.
  void ifSet(const QString& label, const TField* f) {
    if (f && !f->IsNull() && !f->AsString().isEmpty()) add(label, f->AsString());
  }
  void ifText(const QString& label, const QString& value) {
    if (!value.isEmpty()) add(label, value);
  }
  // Adds only positive values, so zero and negative amounts are left out; an empty format uses the
  // field's own text.
  void ifAbove0(const QString& label, const TField* f, const QString& format) {
    if (f && f->AsFloat() > 0) add(label, format.isEmpty() ? f->AsString() : FormatFloat(format, f->AsFloat()));
  }
  // Adds the line whatever the value, zero or null included. The field is dereferenced unchecked,
  // so it must exist in the table.
  void always(const QString& label, const TField* f, const QString& format = QString()) {
    add(label, format.isEmpty() ? f->AsString() : FormatFloat(format, f->AsFloat()));
  }

 private:
  // A reference, so the lines build up in the caller's string, which must outlive this object.
  QString& text_;
};

const QString kMoney = QStringLiteral("\"$\"##,###,###,###.00");
const QString kRate = QStringLiteral("###.####%");

}  // namespace

// Runs when the product list's current row changes. After refreshing the client status it rebuilds
// productHintText_. The text is empty for an empty list. It is the row's Status alone when the
// kind's table is null, closed or has no row with the row's ID/Dep/Seq key. Otherwise it is Status
// followed by the kind's detail lines. FindKey moves that product table's cursor onto the product.
void TfmProductE1::DSmtproductDataChange() {
  ShowClientStatus();
  productHintText_.clear();
  if (listEmpty()) return;
  auto row = [this](const char* f) { return MTProduct.FieldByName(QLatin1String(f)); };
  productHintText_ = row("Status")->AsString();
  const int kind = row("Typ")->AsInteger();
  TTable* t = ProductTable(kind);
  if (!t || !t->Active()) return;
  if (!t->FindKey({row("ID")->AsInteger(), row("Dep")->AsInteger(), row("Seq")->AsInteger()})) return;
  auto f = [t](const char* name) { return t->FieldByName(QLatin1String(name)); };
  THintLines lines(productHintText_);
  // Adds the list row's IRAType text, followed by " (Q)" when the product's IRAQStatus is set.
  // Nothing is added when the type is empty.
  auto iraLine = [&] {
    const QString ira = row("IRAType")->AsString();
    if (!ira.isEmpty()) lines.add(QString(), ira + (f("IRAQStatus")->AsBoolean() ? QStringLiteral(" (Q)") : QString()));
  };
  switch (kind) {
    case pkPolicy:
      lines.ifSet(QStringLiteral("Plan: "), f("PlanName"));
      lines.ifSet(QStringLiteral("Agent: "), f("AgentName"));
      lines.ifSet(QStringLiteral("Owner: "), f("Owner"));
      lines.ifSet(QStringLiteral("Bene: "), f("Beneficiary"));
      lines.ifSet(QStringLiteral("App. Date: "), f("AppDate"));
      lines.ifSet(QStringLiteral("Issue Date: "), f("IssueDate"));
      lines.ifSet(QStringLiteral("X Date: "), f("ReqDate"));
      // The amount and mode lines of a policy appear even when zero or blank.
      lines.always(QStringLiteral("Face Amount: "), f("FaceAmount"), QStringLiteral("\"$\"#,###,###,###"));
      lines.always(QStringLiteral("Mode: "), f("Mode"));
      lines.always(QStringLiteral("Modal: "), f("ModalPremium"), QStringLiteral("\"$\"###,###.00"));
      lines.always(QStringLiteral("Annual: "), f("AnnualPremium"), QStringLiteral("\"$\"###,###.00"));
      lines.always(QStringLiteral("C. Value: "), f("CurrentValue"), QStringLiteral("\"$\"#,###,###.00"));
      break;
    case pkAnnuity:
      iraLine();
      lines.ifSet(QStringLiteral("Agent: "), f("AgentName"));
      lines.ifSet(QStringLiteral("Owner: "), f("Owner"));
      lines.ifSet(QStringLiteral("Bene: "), f("Bene"));
      // SubType "0", the default ApplyProductDefaults sets, shows the current rate; any other
      // subtype shows the index rates instead.
      if (f("SubType")->AsString() == QLatin1String("0")) {
        lines.ifAbove0(QStringLiteral("Current Rate: "), f("CurrentRate"), kRate);
      } else {
        lines.ifAbove0(QStringLiteral("Participation Rate: "), f("IndexPartRate"), kRate);
        lines.ifAbove0(QStringLiteral("Participation Rate Cap: "), f("IndexCapRate"), kRate);
        lines.ifAbove0(QStringLiteral("First Year Bonus: "), f("Year1Bonus"), kRate);
      }
      break;
    case pkStock: {
      iraLine();
      lines.ifSet(QStringLiteral("Agent: "), f("AgentName"));
      lines.ifSet(QStringLiteral("Owner: "), f("Owner"));
      lines.ifSet(QStringLiteral("Bene: "), f("Bene"));
      // CUSIP, fund number and symbol come from the list row, not the product table; the fund
      // number shows only with a CUSIP.
      const QString cusip = row("Cusip")->AsString();
      if (!cusip.isEmpty()) {
        lines.add(QStringLiteral("CUSIP: "), cusip);
        lines.ifText(QStringLiteral("Fund # "), row("FundCode")->AsString());
      }
      lines.ifText(QStringLiteral("Q. Symbol: "), row("QSymbol")->AsString());
      // Shown only for a positive price, with its as-of date after a dash.
      if (f("CurrentPrice")->AsFloat() > 0)
        lines.add(QStringLiteral("NAV/As of: "), FormatFloat(QStringLiteral("\"$\"#,###,###.00##"), f("CurrentPrice")->AsFloat()) +
                                                    QStringLiteral(" - ") + f("CPAsOf")->AsString());
      // Any non-zero balance is shown, negative ones included.
      if (row("SFBalanceFloat")->AsFloat() != 0)
        lines.add(QStringLiteral("NAV * Shares: "), FormatFloat(kMoney, row("SFBalanceFloat")->AsFloat()));
      break;
    }
    case pkVAnnuity:
      iraLine();
      lines.ifSet(QStringLiteral("Agent: "), f("AgentName"));
      lines.ifSet(QStringLiteral("Annuitant: "), f("Annuitant"));
      lines.ifSet(QStringLiteral("Owner: "), f("Owner"));
      lines.ifSet(QStringLiteral("Bene: "), f("Bene"));
      lines.ifText(QStringLiteral("Tx Total: "), row("ICBalance")->AsString());
      break;
    case pkVLife:
      lines.ifSet(QStringLiteral("Agent: "), f("AgentName"));
      lines.ifSet(QStringLiteral("Owner: "), f("Owner"));
      // The co-owner also gets the label "Owner: ", so it shows as a second owner line.
      lines.ifSet(QStringLiteral("Owner: "), f("CoOwner"));
      lines.ifSet(QStringLiteral("Bene 1: "), f("Bene1"));
      lines.ifSet(QStringLiteral("Bene 2: "), f("Bene2"));
      lines.always(QStringLiteral("Mode: "), f("Mode"));
      lines.always(QStringLiteral("Modal  $: "), f("ModalAmount"));
      lines.always(QStringLiteral("Annual $: "), f("AnnualAmount"));
      lines.ifText(QStringLiteral("Tx Total: "), row("ICBalance")->AsString());
      break;
    case pkOtherAsset:
      lines.ifSet(QStringLiteral("Maturity Date: "), f("MaturityDate"));
      lines.ifSet(QStringLiteral("Beneficiary 1: "), f("Bene1"));
      lines.ifSet(QStringLiteral("Beneficiary 2: "), f("Bene2"));
      lines.ifSet(QStringLiteral("Bank Name: "), f("BankName"));
      lines.ifAbove0(QStringLiteral("Modal Amount: "), f("ModalAmount"), kMoney);
      lines.ifSet(QStringLiteral("Mode: "), f("Mode"));
      lines.ifAbove0(QStringLiteral("Annual Amount: "), f("AnnualAmount"), kMoney);
      lines.ifAbove0(QStringLiteral("Loan Balance: "), f("AmountOwed"), kMoney);
      // An empty format shows the term as the field's text.
      lines.ifAbove0(QStringLiteral("Term Length: "), f("TermLength"), QString());
      lines.ifAbove0(QStringLiteral("Interest Rate : "), f("InterestRate"), QStringLiteral("###.####\"%\""));
      break;
    case pkAgentApp:
      lines.ifSet(QStringLiteral("Contact Date: "), f("ContactDate"));
      lines.ifSet(QStringLiteral("X Date: "), f("ReqDate"));
      lines.ifSet(QStringLiteral("Beneficiary 1: "), f("Bene1"));
      lines.ifSet(QStringLiteral("Beneficiary 2: "), f("Bene2"));
      break;
    // Partnership, trust and unknown kinds get no lines beyond the status.
    default:
      break;
  }
}
