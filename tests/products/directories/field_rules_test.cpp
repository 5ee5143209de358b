// The field tables of the company, agent and broker directories, the CUSIP
// editor and the transaction types: one row per field, held to the live
// window. A new row is typed into key by key, each box left with Tab, the
// row saved through the window's own Save, and the stored row read back:
// lengths, masks, the letter case, the zip code filled in on leaving.
#include <gtest/gtest.h>

#include "../field_rows.h"
#include <QPushButton>

#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"
#include "platform/win/registry.h"
#include "products/directories/agent_rep_window.h"
#include "products/directories/broker_window.h"
#include "products/directories/company_window.h"
#include "products/directories/cusip_edit_window.h"
#include "products/product_commands.h"
#include "support/data_folders.h"
#include "support/window_test.h"

namespace {

// Holds each directory window's fields and grid columns to tables of rows, and types or stores
// values through the live windows to check them. The company and agent tests first insert a row
// through the navigator. The broker test needs no insert, because typing into its first box starts
// the row. CheckFields or CheckColumns drives the window from the table's rows, the row is saved,
// and ExpectKept reads back the stored row found by storedRow. The CUSIP and transaction-type
// grids are checked against one row added directly to the shared tables.
const QString KLDS = QStringLiteral("dbKLDS");

// Typed texts longer than the fields they go into.
#define T45 "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghi"
// T40 is T45 cut to its first 40 characters: 26 letters, 10 digits and "abcd".
#define T40 "Abcdefghijklmnopqrstuvwxyz1234567890abcd"
// T130 is two T45 plus 40 digits (90 + 40 = 130). T128 stops two digits sooner, at 128.
#define T130 T45 T45 "0123456789012345678901234567890123456789"
#define T128 T45 T45 "01234567890123456789012345678901234567"

// Each window's row is a new one, typed into from its first box.
const TFieldRow kFields[] = {
    // The company directory: the widths of COMPANY.
    {"TfmCompanyEdit", "DBEditName", "Name", "", "", nullptr, nullptr, T45, T40},
    {"TfmCompanyEdit", "DBEditContact1", "Contact1", "", "", nullptr, nullptr, T45, "Abcdefghijklmnopqrstuvwxy"},
    {"TfmCompanyEdit", "DBEditTitle1", "Title1", "", "", nullptr, nullptr, "Vice President", "Vice Presid"},
    {"TfmCompanyEdit", "DBEditGreeting1", "Greeting1", "", "", nullptr, nullptr, T45,
     "Abcdefghijklmnopqrstuvwxyz123456789"},
    {"TfmCompanyEdit", "DBEditAddress1", "Address1", "", "", nullptr, nullptr, T45,
     "Abcdefghijklmnopqrstuvwxyz123456789"},
    {"TfmCompanyEdit", "DBEditZipCode", "ZipCode", "", "", nullptr, nullptr, "62701", "62701"},
    {"TfmCompanyEdit", "DBEditCity", "City", "", "", "Springfield", nullptr, "", "Springfield"},  // from the zip
    {"TfmCompanyEdit", "DBEditState", "State", "", "", "IL", nullptr, "", "IL"},
    {"TfmCompanyEdit", "DBEditPlusFour", "PlusFour", "", "", nullptr, nullptr, "123456", "1234"},
    {"TfmCompanyEdit", "DBEditAzipCode", "AzipCode", "", "", nullptr, nullptr, "1234567", "12345"},
    {"TfmCompanyEdit", "DBEditPhone1", "Phone1", "", "", nullptr, nullptr, "555-123-4567 x", "555-123-4567"},
    {"TfmCompanyEdit", "DBEditExt1", "Ext1", "", "", nullptr, nullptr, "12345678", "123456"},
    {"TfmCompanyEdit", "DBEditFaxExt", "FaxExt", "", "", nullptr, nullptr, "12345678", "123456"},
    {"TfmCompanyEdit", "DBEditEmail", "Email", "", "", nullptr, nullptr, T45, T40},
    {"TfmCompanyEdit", "DBEditURL", "URL", "", "", nullptr, nullptr, T130, T128},
    {"TfmCompanyEdit", "DBEditTag", "Tag", "", "", nullptr, nullptr, T45, T40},
    {"TfmCompanyEdit", "DBEditPreferredPhoneName", "PreferredPhoneName", "", "", nullptr, nullptr, "Ho", "H"},
    // The agent directory: the widths of COMAGENT, its masks and its
    // upper-case tag.
    {"TfmComAgentEdit", "DBEditName", "Name", "", "", nullptr, nullptr, T45, "Abcdefghijklmnopqrstuvwxyz1234"},
    {"TfmComAgentEdit", "DBEditCompany", "Company", "", "", nullptr, nullptr, T45, T40},
    {"TfmComAgentEdit", "DBEditDealerNo", "DealerNo", "", "", nullptr, nullptr, "D-1234567", "D-12345"},
    {"TfmComAgentEdit", "DBEditBranchNo", "BranchNo", "", "", nullptr, nullptr, "B-123456789", "B-1234567"},
    {"TfmComAgentEdit", "DBEditAgentNo", "AgentNo", "", "", nullptr, nullptr, "A-1234567890123456", "A-1234567890123"},
    {"TfmComAgentEdit", "DBEditTitle", "Title", "", "", nullptr, nullptr, "Vice President", "Vice Presid"},
    {"TfmComAgentEdit", "DBEditZipCode", "ZipCode", "", "", "62701", nullptr, "62701", "62701"},
    {"TfmComAgentEdit", "DBEditCity", "City", "", "", "Springfield", nullptr, "", "Springfield"},  // from the zip
    {"TfmComAgentEdit", "DBEditState", "State", "", "", "IL", nullptr, "", "IL"},
    {"TfmComAgentEdit", "DBEditPlusFour", "PlusFour", "", "", "1234", nullptr, "12345", "1234"},
    {"TfmComAgentEdit", "DBEditPhone1", "Phone1", "", "", "555-123-4567", nullptr, "5551234567", "555-123-4567"},
    {"TfmComAgentEdit", "DBEditPhone4", "Phone4", "", "", "555-999-0000", nullptr, "5559990000", "555-999-0000"},
    {"TfmComAgentEdit", "DBEditFax", "Fax", "", "", "555-222-3333", nullptr, "5552223333", "555-222-3333"},
    {"TfmComAgentEdit", "DBEditExt1", "Ext1", "", "", nullptr, nullptr, "12345678", "123456"},
    {"TfmComAgentEdit", "DBEditEmail", "Email", "", "", nullptr, nullptr, T45, T40},
    {"TfmComAgentEdit", "DBEditURL", "URL", "", "", nullptr, nullptr, T130, T128},
    {"TfmComAgentEdit", "DBEditTag", "Tag", "", "", "VIP,GOLF", nullptr, "vip,golf", "VIP,GOLF"},
    // The broker-dealer record: its captions, the widths of BROKERS, its
    // masks.
    {"TfmBrokerList", "DBEditNumber", "Number", "Num&ber", "", nullptr, nullptr, "B-12345678901234567890",
     "B-123456789012345678"},
    {"TfmBrokerList", "DBEditName", "Name", "Name", "", nullptr, nullptr, T45, T40},
    {"TfmBrokerList", "DBEditAddress1", "Address1", "Address 1", "", nullptr, nullptr, T45, T40},
    {"TfmBrokerList", "DBEditAddress2", "Address2", "Address 2", "", nullptr, nullptr, "Suite 4", "Suite 4"},
    {"TfmBrokerList", "DBEditCity", "City", "City ", "", nullptr, nullptr, T45, "Abcdefghijklmnopqrstuvwxy"},
    {"TfmBrokerList", "DBEditState", "State", "State", "", nullptr, nullptr, "ILL", "IL"},
    {"TfmBrokerList", "DBEditZipCode", "ZipCode", "Zip", "", "62701", nullptr, "627019", "62701"},
    {"TfmBrokerList", "DBEditPlusFour", "PlusFour", "+4", "", "1234", nullptr, "12345", "1234"},
    {"TfmBrokerList", "DBEditContact", "Contact", "C&ontact Name", "", nullptr, nullptr, T45, T40},
    {"TfmBrokerList", "DBEditPhone1", "Phone1", "Phone 1", "", "555-123-4567", nullptr, "5551234567", "555-123-4567"},
    {"TfmBrokerList", "DBEditExt1", "Ext1", "Ext", "", nullptr, nullptr, "12345678", "123456"},
    {"TfmBrokerList", "DBEditPhone2", "Phone2", "Phone 2", "", "555-765-4321", nullptr, "5557654321", "555-765-4321"},
    {"TfmBrokerList", "DBEditFax", "Fax", "Fax", "", "555-222-3333", nullptr, "5552223333", "555-222-3333"},
    {"TfmBrokerList", "DBEditEmail", "Email", "E-Mail", "", nullptr, nullptr, T45, T40},
    {"TfmBrokerList", "DBEditURL", "URL", "WWW URL", "", nullptr, nullptr, T130, T128},
};

// The grids' columns and how they show a stored row.
const TColumnRow kColumns[] = {
    {"TfmCusipEdit", "DBGrid1", "CUSIP", "CUSIP", "123456789", "123456789"},
    {"TfmCusipEdit", "DBGrid1", "FundCode", "Fund #", "F123456", "F123456"},
    {"TfmCusipEdit", "DBGrid1", "FundName", "Fund Name", "Growth Fund", "Growth Fund"},
    {"TfmCusipEdit", "DBGrid1", "MgmtName", "Management Name", "Vanguard", "Vanguard"},
    {"TfmCusipEdit", "DBGrid1", "Type", "Type", "Equity", "Equity"},
    {"TfmCusipEdit", "DBGrid1", "ProdCode", "Product Code", "P-1", "P-1"},
    {"TfmCusipEdit", "DBGrid1", "SysID", "System ID", "S01", "S01"},
    {"TfmCusipEdit", "DBGrid1", "MgmtCode", "Mgmt. Code", "M1", "M1"},
    {"TfmTxTypeEdit", "DBGrid1", "RecordCode", "Type", "101", "101"},
    {"TfmTxTypeEdit", "DBGrid1", "Description", "Description", "Purchase", "Purchase"},
};

// The search boxes' captions and what their letters reach.
const TFieldRow kSearchBoxes[] = {
    {"TfmCusipEdit", "SearchByCombo", "", "Search &By", "", "CUSIP", nullptr, "", nullptr},
    {"TfmCusipEdit", "SearchForEdit", "", "Search &For", "", "", nullptr, "", nullptr},
};

// Gathers the field and stored value of every kColumns row for one window, in table order, as the
// values of a single row to add.
QList<QPair<QString, QVariant>> ColumnValuesOf(const char* window) {
  QList<QPair<QString, QVariant>> out;
  for (const TColumnRow& c : kColumns)
    if (QLatin1String(c.window) == QLatin1String(window))
      out << QPair<QString, QVariant>{QLatin1String(c.field), QLatin1String(c.stored)};
  return out;
}

// Like the directory fixture, but with no companies added, so each test's stored row is the only
// one looked for by key.
class DirectoryFieldRulesTest : public WindowTest {
 protected:
  void SetUp() override {
    data.make({"COMPANY", "COMAGENT", "ZIPCODE", "CUSIP", "RECCODE", "POLICY", "ANNUITY", "STOCK", "VANN", "VLIFE",
               "PCOMM", "ACOMM", "SCOMM", "CLIENT", "DEPEND", "AGENTAPP"});
    AddRow("dbSHARED", "ZIPCODE", {{"ZipCode", "62701"}, {"City", "Springfield"}, {"State", "IL"}});
    StartMain(RegisterProductCommands);
  }
  // The stored row whose key field holds `key`.
  static std::unique_ptr<TTable> storedRow(const char* db, const char* table, const char* keyField,
                                           const QString& key) {
    // The table is opened fresh and scanned from the first row for the first row whose key field
    // equals the key.
    auto t = std::make_unique<TTable>();
    t->setDatabaseName(QLatin1String(db));
    t->setTableName(QLatin1String(table));
    t->Open();
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName(QLatin1String(keyField))->AsString() == key) return t;
    // ADD_FAILURE does not stop the test. The table is returned at its end, and the checks that
    // follow fail on it.
    ADD_FAILURE() << "no row " << key.toStdString();
    return t;
  }
};

TEST_F(DirectoryFieldRulesTest, CompanyFields) {
  ClickItem("Companies1");
  ASSERT_NE(fmCompanyEdit, nullptr);
  // The insert must come before the fields are typed, since the company window does not start a
  // row from typing.
  ASSERT_TRUE(fmCompanyEdit->DBNavigator1->BtnClick(nbInsert));
  CheckFields(*fmCompanyEdit, kFields, "TfmCompanyEdit");
  // Any message texts raised during the post are joined into the failure output.
  ASSERT_TRUE(fmCompanyEdit->DBNavigator1->BtnClick(nbPost)) << msgs.texts().join('|').toStdString();
  // The row is found by its stored name, T45 cut to T40 by the column width.
  ExpectKept(*storedRow("dbKLDS", "COMPANY", "Name", T40), kFields, "TfmCompanyEdit");
}

TEST_F(DirectoryFieldRulesTest, AgentFields) {
  auto* f = CreateForm<TfmComAgentEdit>(main);
  f->show();
  SettleEvents();
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbInsert));
  CheckFields(*f, kFields, "TfmComAgentEdit");
  ASSERT_TRUE(f->DBNavigator1->BtnClick(nbPost)) << msgs.texts().join('|').toStdString();
  f->Close();
  f->Free();
  // The agent name is stored cut to 30 characters, so that cut text is the key.
  ExpectKept(*storedRow("dbKLDS", "COMAGENT", "Name", "Abcdefghijklmnopqrstuvwxyz1234"), kFields, "TfmComAgentEdit");
}

TEST_F(DirectoryFieldRulesTest, BrokerFields) {
  auto* f = CreateForm<TfmBrokerList>(main);
  f->show();
  SettleEvents();
  // No insert is clicked: typing into the broker window's first box starts the new row.
  CheckFields(*f, kFields, "TfmBrokerList");
  ClickButton(f->SaveBtn);
  // Save returning the table to browse shows the row was posted.
  EXPECT_EQ(f->DBbrokers->State(), dsBrowse) << msgs.texts().join('|').toStdString();
  f->Close();
  f->Free();
  ExpectKept(*storedRow("dbSYS", "BROKERS", "Number", "B-123456789012345678"), kFields, "TfmBrokerList");
}

TEST_F(DirectoryFieldRulesTest, CusipAndTransactionTypeColumns) {
  // One stored row for each grid, built from kColumns, so each column can be checked against what
  // it shows.
  AddRow("dbSHARED", "CUSIP", ColumnValuesOf("TfmCusipEdit"));
  AddRow("dbSHARED", "RECCODE", ColumnValuesOf("TfmTxTypeEdit"));
  // The columns as the windows lay them out, not as another test left them.
  TRegistry reg;
  for (const char* section : {"CusipEditWindow", "TransactionTypeEditWindow"})
    reg.DeleteKey(QStringLiteral("\\%1\\%2").arg(QLatin1String(kFormStorageRoot), QLatin1String(section)));
  auto* cusip = CreateForm<TfmCusipEdit>(main);
  cusip->show();
  SettleEvents();
  CheckColumns(*cusip, kColumns, "TfmCusipEdit");
  // The CUSIP window's search boxes are checked against kSearchBoxes as well as its grid.
  CheckFields(*cusip, kSearchBoxes, "TfmCusipEdit");
  cusip->Free();
  auto* types = CreateForm<TfmTxTypeEdit>(main);
  types->show();
  SettleEvents();
  CheckColumns(*types, kColumns, "TfmTxTypeEdit");
  types->Free();
}

}  // namespace
