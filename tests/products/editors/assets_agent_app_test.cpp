// The other-assets editor (mode rule without an additional sum, zip-code
// fill) and the agent appointment editor (lists, notes, imaging page).
#include <QTextEdit>

#include "clients/images/image_container_tab.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "editor_fixture.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/help.h"
#include "products/editors/agent_app_edit.h"
#include "products/editors/assets_edit.h"
#include "products/editors/editor_parts.h"

namespace {

using AssetsEditTest = EditorTest;

TEST_F(AssetsEditTest, AnnualAmountByModeAndZipCodeFill) {
  // The zip-code table lives in the shared database, not in dbKLDS with the product tables.
  AddRow("dbSHARED", "ZIPCODE", {{"ZipCode", "02134"}, {"City", "Allston"}, {"State", "MA"}});
  TModalScript script;
  script.expect<TfmAssetsEdit>([](TfmAssetsEdit& e) {
    EXPECT_EQ(e.Caption(), QStringLiteral("Other Assets/Liabilities Information - Zimmer, Zoe"));
    // Page 2 stays disabled until the asset is first saved; the reopened editor below finds it
    // enabled.
    EXPECT_FALSE(e.TNoasset->isTabEnabled(2));
    TDataSet& row = *e.DSoasset.DataSet();
    // A new asset's acquisition date starts as today.
    EXPECT_EQ(row.FieldByName("DateAcquired")->AsDate(), QDate::currentDate());
    type(child<QWidget>(e, "DBNumber"), "BANK-1");
    struct Case {
      const char* modal;
      const char* mode;
      double annual;  // -1: unchanged
    } cases[] = {{"500", "Quarterly", 2000}, {"500", "Other", -1}, {"0", "Monthly", -1},
                 {"500", "Lump Sum", 500},   {"20", "Weekly", 1040}};
    // Each case picks the mode, sets AnnualAmount to 7 as a marker, then types the modal amount.
    // Quarterly gives 500 × 4 = 2000, Weekly 20 × 52 = 1040 and Lump Sum keeps 500, while Other
    // and a zero amount leave the marker 7.
    for (const Case& c : cases) {
      pick(child<QWidget>(e, "DBMode"), QLatin1String(c.mode));
      row.FieldByName("AnnualAmount")->setAsFloat(7);
      type(child<QWidget>(e, "DBModalAmount"), QLatin1String(c.modal));
      EXPECT_DOUBLE_EQ(row.FieldByName("AnnualAmount")->AsFloat(), c.annual < 0 ? 7 : c.annual) << c.mode;
    }
    // An unknown zip code fills nothing, so City stays empty.
    type(child<QWidget>(e, "DBZipCode"), "99999");
    EXPECT_TRUE(row.FieldByName("City")->AsString().isEmpty());
    type(child<QWidget>(e, "DBCity"), "Boston");
    // A known, changed zip code overwrites the typed City with the table's city and fills State.
    type(child<QWidget>(e, "DBZipCode"), "02134");
    EXPECT_EQ(row.FieldByName("City")->AsString(), "Allston");
    EXPECT_EQ(row.FieldByName("State")->AsString(), "MA");
    // Leaving the box unchanged does not look it up again.
    type(child<QWidget>(e, "DBCity"), "Brighton");
    type(child<QWidget>(e, "DBZipCode"), "02134");
    EXPECT_EQ(row.FieldByName("City")->AsString(), "Brighton");
    // The "1035 Exchange" item is stored as code "X".
    pick(child<QWidget>(e, "DBStatus"), "1035 Exchange");
    ClickButton(e.OKBtn);
    return e.ModalResult();
  });
  newProduct(pkOtherAsset);
  EXPECT_EQ(script.pending(), 0);
  ASSERT_EQ(RowCount("OASSETS"), 1);
  EXPECT_EQ(Value("OASSETS", "Number").toString(), "BANK-1");
  // The last case, Weekly 20, left 1040.
  EXPECT_DOUBLE_EQ(Value("OASSETS", "AnnualAmount").toDouble(), 1040);
  EXPECT_EQ(Value("OASSETS", "City").toString(), "Brighton");
  EXPECT_EQ(Value("OASSETS", "Status").toString(), "X");

  // Reopened and cancelled: nothing changes.
  dialogs.answer(mrYes);
  TModalScript again;
  again.expect<TfmAssetsEdit>([](TfmAssetsEdit& e) {
    EXPECT_TRUE(e.TNoasset->isTabEnabled(2));
    type(child<QWidget>(e, "DBNumber"), "BANK-2");
    ClickButton(e.CancelBtn);
    return e.ModalResult();
  });
  openProduct();
  EXPECT_EQ(again.pending(), 0);
  // The number typed before Cancel was discarded.
  EXPECT_EQ(Value("OASSETS", "Number").toString(), "BANK-1");
}

using AgentAppEditTest = EditorTest;

TEST_F(AgentAppEditTest, NewAppointmentWithContractTypeAndNotes) {
  // The PTYPE row fills the contract-type list opened below.
  AddRow(KLDS(), "PTYPE", {{"Name", "Life"}});
  TModalScript script;
  script.expect<TfmAgentAppEdit>([](TfmAgentAppEdit& e) {
    // The imaging page is disabled on a new appointment and enabled when the saved one is
    // reopened.
    EXPECT_FALSE(e.Images->isEnabled());
    EXPECT_EQ(e.DSagentapp.DataSet()->FieldByName("ContactDate")->AsDate(), QDate::currentDate());
    type(child<QWidget>(e, "DBNumber"), "LIC-77");
    // 2/29/2024 is a leap day, stored as that date below.
    type(child<QWidget>(e, "DBLicenseDate"), "2/29/2024");
    pick(child<QWidget>(e, "DBStatus"), "Pending");
    // Opens the list dialog scripted below, with Tag 2, where "Life" is picked into ProductType.
    ClickButton(child<QPushButton>(e, "ContractTypeEditBtn"));
    e.Notes->Panel->WPT->insertPlainText(QStringLiteral("Appointed in MA"));  // as typed
    ClickButton(e.OKBtn);
    return e.ModalResult();
  });
  script.expect<TfmLookupEditFromBtn>([](TfmLookupEditFromBtn& list) {
    EXPECT_EQ(list.Tag, 2);
    EXPECT_TRUE(list.SelectItem("Life"));
    return mrOk;
  });
  newProduct(pkAgentApp);
  EXPECT_EQ(script.pending(), 0);
  ASSERT_EQ(RowCount("AGENTAPP"), 1);
  EXPECT_EQ(Value("AGENTAPP", "Number").toString(), "LIC-77");
  EXPECT_EQ(Value("AGENTAPP", "ProductType").toString(), "Life");
  // "Pending" is stored as code "P".
  EXPECT_EQ(Value("AGENTAPP", "Status").toString(), "P");
  EXPECT_EQ(Value("AGENTAPP", "LicenseDate").toDate(), QDate(2024, 2, 29));
  // The stored notes contain the typed text, which comes back into the notes box when the
  // appointment is reopened.
  EXPECT_TRUE(Value("AGENTAPP", "Notes").toString().contains("Appointed in MA"));

  // Reopened: the notes come back and the imaging page works.
  TModalScript again;
  again.expect<TfmAgentAppEdit>([](TfmAgentAppEdit& e) {
    EXPECT_TRUE(e.Images->isEnabled());
    EXPECT_TRUE(e.Notes->Panel->WPT->toPlainText().contains("Appointed in MA"));
    return mrCancel;
  });
  openProduct();
  EXPECT_EQ(again.pending(), 0);
}

TEST_F(AgentAppEditTest, CancelledNewAppointmentLeavesNoRowAndEveryEditorHasItsHelpPage) {
  // No answers the first Cancel's question and Yes the second.
  dialogs.answer(mrNo);
  dialogs.answer(mrYes);
  TModalScript script;
  script.expect<TfmAgentAppEdit>([](TfmAgentAppEdit& e) {
    ClickButton(e.CancelBtn);
    // After No the editor stays open with mrNone, so the second Cancel is needed to close it.
    EXPECT_EQ(e.ModalResult(), mrNone);
    ClickButton(e.CancelBtn);
    return e.ModalResult();
  });
  newProduct(pkAgentApp);
  // A new appointment cancelled before any save leaves no row.
  EXPECT_EQ(RowCount("AGENTAPP"), 0);
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // Each help context maps to its page beside the help file. The file is reset afterwards so other
  // tests do not see it.
  for (auto [context, page] : {std::pair{1700, "policy_editor.html"}, std::pair{1710, "premium_update.html"},
                               std::pair{1800, "annuity_editor.html"}, std::pair{1920, "other_assets_editor.html"},
                               std::pair{1910, "agent_appointment_editor.html"}})
    EXPECT_TRUE(HelpPageFor(context).toLocalFile().endsWith(QLatin1String(page))) << context;
  SetHelpFile(QString());
}

}  // namespace
