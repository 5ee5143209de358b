// The command table of the main window and its code tables.
#include <cmath>

#include "core/main/main_window.h"

namespace {

using K = TCommandKind;
// Single-letter aliases of TCommandKind that keep each table row on one line; C, M and O fill the
// kind column as Child, Modal and Own.
constexpr K C = K::Child;
constexpr K M = K::Modal;
constexpr K O = K::Own;

// menu, item, caption, shortcut, tag, hint, button, button hint, kind, guard, hidden
const std::vector<TCommandDef> kCommands = {
    {"File1", "ClientsEdit", "&Clients", "Ctrl+E", 0, "Client Information", "ClientsEditSBtn", "Client Information", C, false, false},
    {"File1", "Products1", "P&roducts Control Center", "Ctrl+R", 0, "Product Control Center", "ProductSBtn", "Product Control Center", C, false, false},
    {"File1", "ProductTracking1", "Product &Tracking", "Ctrl+T", 0, "Product Tracking", "ProductTrackingSBtn", "Product Tracking", C, false, false},
    {"File1", "MassMailing2", "&Mass Mailing", "Ctrl+M", 0, "Mass Mailing", "MassMailEditSBtn", "Mass Mailing", C, false, false},
    {"File1", "WordProcessing1", "&Word Processing", "Ctrl+W", 0, "Word Processing", "WordProcessingSBtn", "Word Processing", C, false, false},
    {"File1", "Imaging1", "&Imaging", "Ctrl+I", 0, "Imaging", "ImagingSBtn", "Imaging", C, false, false},
    {"File1", "DSTDownload1", "&DST Download Manager", "Ctrl+Alt+D", 0, "", "", "", O, false, true},
    {"BatchQueues1", "Letters1", "&Letters", "", 0, "", "", "", C, false, false},
    {"BatchQueues1", "Labels1", "La&bels", "", 0, "", "", "", C, false, false},
    {"BatchQueues1", "Envelopes1", "&Envelopes", "", 0, "", "", "", C, false, false},
    {"GlobalUpdates1", "InterestRates1", "Interest Rates", "", 1, "", "", "", M, false, false},
    {"GlobalUpdates1", "PriceShare1", "Price/Share", "", 2, "", "", "", M, false, false},
    {"GlobalUpdates1", "Dividends1", "Dividends", "", 3, "", "", "", M, false, false},
    {"GlobalUpdates1", "GlobalUpdateByCusip", "Unit Values - CUSIP, Fund # or Q-Symbol", "", 0, "", "", "", M, false, false},
    {"GlobalUpdates1", "InvestmentClasses1", "Investment Classes", "", 0, "", "", "", M, false, false},
    // The item's own Tag (1) is not passed to the premium update.
    {"ProductUpdates1", "CommissionPremium1", "&Commissions/Premiums", "", 1, "", "", "", M, false, false},
    {"ProductUpdates1", "CheckReceipts1", "Check &Receipts/Disbursements", "", 0, "Check/Disbursements", "CRDSBtn", "Check/Disbursements", C, false, false},
    {"File1", "CUSIPEditor1", "CUSIP Editor", "", 0, "", "", "", M, false, false},
    {"File1", "TransactionTypes1", "Transaction T&ypes", "", 0, "", "", "", M, false, false},
    {"File1", "ZipCodeEditor1", "&Zip Codes", "", 0, "Zip Code Editor", "ZipCodeSBtn", "Zip Code Editor", C, false, false},
    {"File1", "BackupData1", "Data &Backup/Restore", "", 0, "Data Backup/Restore", "BackupSBtn", "Data Backup/Restore", C, false, false},
    {"File1", "Exit1", "E&xit", "", 0, "Exit Program", "ExitSBtn", "Exit Program", O, false, false},

    {"Agent1", "AgentSetup2", "&Setup", "", 0, "", "", "", M, true, false},
    {"Agent1", "AgentsEdit1", "&Agents/Rep's", "", 0, "", "", "", M, false, false},
    {"Agent1", "Brokers1", "&Brokers", "", 0, "", "", "", M, false, false},
    {"Agent1", "Companies1", "Co&mpanies", "", 0, "", "", "", C, false, false},
    {"Agent1", "Notes1", "&Notes", "", 0, "Agent Notes", "AnoteSBtn", "Agent Notes", C, false, false},
    {"Agent1", "ContactManager2", "Activity &Calendar", "", 0, "Activity Calendar", "ContactManagerSBtn", "Activity Calendar", C, false, false},
    {"Agent1", "ActivityReminder1", "Activity &Reminder", "", 0, "", "", "", C, false, true},
    {"Agent1", "QuickDial1", "&Quick Dial", "", 0, "Quick Dial", "QuickDialSBtn", "Quick Dial", C, false, false},

    {"Reports1", "ReportCenter1", "&Report Center", "Ctrl+Alt+R", 0, "Report Center", "ReportCenterSBtn", "Report Center", O, false, false},
    {"Reports1", "ClientList1", "Client Lis&t", "", 0, "Client List Report", "ClientListSBtn", "Client List Report", M, false, false},
    {"Reports1", "Birthdates1", "&Birthdates", "", 2, "Birthdate/Wedding Anniversary", "", "", M, false, false},
    {"Reports1", "ProductDates1", "&Product Dates", "", 0, "", "", "", M, false, false},
    {"Reports1", "AgentProduction1", "&Agent Production", "", 1, "", "", "", M, false, false},
    {"Reports1", "Company1", "&Company", "", 2, "", "", "", M, false, false},
    {"Reports1", "InsurancePlans1", "&Insurance Plans", "", 3, "", "", "", M, false, false},
    {"Reports1", "Annuity1", "&Fixed Annuity", "", 4, "", "", "", M, false, false},
    {"Reports1", "StocksFunds1", "&Stocks/Funds", "", 5, "", "", "", M, false, false},
    {"Reports1", "VariableAnnuity1", "&Variable Annuity", "", 6, "", "", "", M, false, false},
    {"Reports1", "VariableLife1", "Variable &Life", "", 7, "", "", "", M, false, false},
    {"Reports1", "BookofBusiness1", "Boo&k of Business", "", 0, "", "", "", C, false, false},
    {"Reports1", "AgentAppointment1", "A&gent Appointment", "", 0, "", "", "", C, false, false},
    {"Commissions1", "PolicyCommission", "&Policy", "", 0, "", "", "", M, false, false},
    {"Commissions1", "AnnuityCommission", "&Annuity", "", 0, "", "", "", M, false, false},
    {"Reports1", "CommAudit1", "C&ommission Audit", "", 0, "", "", "", M, false, false},

    {"Utilities1", "WindowsCalculator1", "Calc&ulator", "", 0, "Calculator", "WinCalcSBtn", "Calculator", M, false, false},
    {"Utilities1", "CreateTables1", "&Create Tables", "", 0, "", "", "", M, true, false},
    {"Utilities1", "TableRepair1", "&Table Verify/Repair", "", 0, "", "", "", M, true, false},
    {"Utilities1", "RebuildIndexes1", "Pack and Reinde&x", "", 0, "", "", "", M, true, false},
    {"Utilities1", "ExportData1", "&Export Data", "", 0, "", "", "", M, true, false},
    {"Utilities1", "DataDictionary1", "&Data Dictionary", "", 0, "", "", "", M, false, false},
    {"Utilities1", "TableViewer1", "&Table Viewer", "", 0, "", "", "", C, false, false},
    {"Utilities1", "SQLQueryTool1", "&Query Tool", "", 0, "", "", "", C, false, false},
    {"Utilities1", "FTPToTarvico1", "Zip Compress Database To Tarvico FTP", "", 0, "", "", "", M, true, false},
    {"Utilities1", "ZIPBackupTool1", "&ZIP Backup Tool", "", 0, "", "", "", M, true, true},
    {"Utilities1", "ChangeDatabase1", "&Change Configuration File", "", 0, "", "", "", M, true, false},
    {"Utilities1", "CreateLinearClientTable1", "&Update Linear Client Table", "", 0, "", "", "", M, false, false},
    {"Utilities1", "Lock1", "Minimize and &Lock", "", 0, "", "", "", O, false, false},

    {"Setup1", "AutodialSetup1", "&Autodial Setup", "", 0, "", "", "", M, false, false},
    {"Setup1", "EMailSettings1", "E-&Mail Settings", "", 0, "", "", "", M, false, false},
    {"Setup1", "FaxSetup1", "&Fax Setup", "", 0, "", "", "", M, false, false},
    {"Setup1", "StartupSettings1", "&Startup Settings", "", 0, "", "", "", M, false, false},
    {"Setup1", "PrinterSetup1", "&Printer Setup", "", 0, "Printer Setup", "PrinterSetupSBtn", "Printer Setup", M, false, false},
    {"Setup1", "PrintDefaults1", "Print &Defaults", "", 0, "", "", "", M, false, false},
    {"Setup1", "ReportTitles1", "&Report Setup", "", 0, "", "", "", M, false, false},
    {"Setup1", "LabelStyles1", "&Label Styles", "", 0, "Label Styles", "LabelStylesSBtn", "Label Styles", M, false, false},
    {"Setup1", "EnvelopeStyles1", "&Envelope Styles", "", 0, "Envelope Styles", "EnvelopeStyleSBtn", "Envelope Styles", M, false, false},
    {"EventReminder1", "RefreshInterval1", "&Refresh Interval", "", 0, "", "", "", O, false, false},
    {"EventReminder1", "EnableEventReminder1", "Enabled", "", 0, "", "", "", O, false, false},
    {"EventReminder1", "EnableAudibleNotification1", "Enable Audible Notification", "", 0, "", "", "", O, false, false},
    {"Setup1", "SetPopupHintDelay1", "&Set Popup Hint Pause", "", 0, "", "", "", O, false, false},
    {"Setup1", "SetPopupHintHidePause1", "Set P&opup Hint Hide Pause", "", 0, "", "", "", O, false, false},

    {"Window1", "ArrangeIcons1", "&Arrange Icons", "", 0, "", "", "", O, false, false},

    {"Help1", "Contents1", "&Contents", "", 0, "Help Contents", "HelpContentsSBtn", "Help Contents", O, false, false},
    {"Help1", "TopicSearch1", "&Topic Search", "", 0, "", "", "", O, false, false},
    // The tool button hinted "Topic Search" runs How To Use Help.
    {"Help1", "HowToUseHelp1", "&How To Use Help", "", 0, "", "TopicSearchSBtn", "Topic Search", O, false, false},
    {"Help1", "VendorHomePage1", "Tarvico Home Page", "", 0, "", "", "", O, false, false},
    {"Help1", "ReportCenterOnlineHelp1", "&Report Center Online Help", "", 0, "", "", "", O, false, false},
    {"Help1", "About1", "&About", "", 0, "", "", "", M, false, false},
};

// IRA type codes, parallel to kIraTypeStrings: the code at index i names the string at index i, so
// both lists hold 23 entries and must keep the same length and order. For example, "0" sits at
// index 1 and maps to "Not An IRA", "A" at index 11 maps to "Other", and "L" at index 22 maps to
// "529 Plan".
const QStringList kIraTypeChars = {"", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A",
                                   "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
// Display names in code order. Inserting or removing one without its matching code shifts every
// later name onto the wrong code.
const QStringList kIraTypeStrings = {"",
                                     "Not An IRA",
                                     "Traditional",
                                     "Traditional Jumbo",
                                     "Traditional Rollover",
                                     "Roth",
                                     "Roth Conversion",
                                     "Education",
                                     "SEP",
                                     "SARSEP",
                                     "Simple",
                                     "Other",
                                     "TSA - 403(b)",
                                     "401k Profit Sharing EE",
                                     "401k Profit Sharing ER",
                                     "401k Profit Sharing ER Forfeiture",
                                     "Profit Sharing",
                                     "Defined Contribution",
                                     "Defined Benefit",
                                     "Severence Benefit",
                                     "Individual",
                                     "Joint",
                                     "529 Plan"};

}  // namespace

// The table is returned by reference. buildMenus and buildToolPanel walk it in row order, so a
// row's position decides where its item appears and where a new menu is first created. commandDef
// finds items in it by a linear search on the item column.
const std::vector<TCommandDef>& MainCommands() { return kCommands; }

const QStringList& ToolButtonOrder() {
  // Left-to-right order of the tool buttons, built once on the first call. Each of the 21 names
  // appears in the button column of the table, which gives the button its hint, tag and command.
  // buildToolPanel would still make a button for a name missing from the table, but would leave it
  // unconnected.
  static const QStringList order = {
      "ClientsEditSBtn", "ProductSBtn",      "ContactManagerSBtn", "ProductTrackingSBtn", "MassMailEditSBtn",
      "ImagingSBtn",     "AnoteSBtn",        "ReportCenterSBtn",   "CRDSBtn",             "WordProcessingSBtn",
      "QuickDialSBtn",   "ClientListSBtn",   "LabelStylesSBtn",    "EnvelopeStyleSBtn",   "PrinterSetupSBtn",
      "ZipCodeSBtn",     "WinCalcSBtn",      "BackupSBtn",         "TopicSearchSBtn",     "HelpContentsSBtn",
      "ExitSBtn"};
  return order;
}

// Pairs of settings section and command item. StartupContinuation clicks each item, in this order,
// whose section has AutoStart set in the user settings. All eight items are Child commands, and
// the product center entry still passes the rights check that Click applies to Products1.
const std::vector<TAutoStart>& AutoStartWindows() {
  static const std::vector<TAutoStart> list = {
      {"MassMailingWindow", "MassMailing2"},  {"QuickDialWindow", "QuickDial1"},
      {"WordProcessorWindow", "WordProcessing1"}, {"AgentNotesWindow", "Notes1"},
      {"ProductTrackingWindow", "ProductTracking1"}, {"ControlCenterWindow", "Products1"},
      {"ClientWindow", "ClientsEdit"},        {"ContactManagerWindow", "ContactManager2"}};
  return list;
}

// Splits the panel width into buttonCount cells of equal width. Each slot gives a left edge and a
// width, which ToolPanelResize uses for a button spanning the panel's full height.
QList<TToolButtonSlot> ToolButtonLayout(int panelWidth, int buttonCount) {
  QList<TToolButtonSlot> cells;
  // A count of zero or less yields an empty list, so a caller that indexes the result must pass
  // the number of buttons it holds, as ToolPanelResize does.
  if (buttonCount <= 0) return cells;
  // The width is rounded to the nearest pixel, with halves away from zero: 600 pixels over 21
  // buttons is 28.57, so each cell is 29 wide.
  const int w = int(std::lround(double(panelWidth) / buttonCount));
  // Cell k starts at w*k+1, except the first, which starts at 0. With w of 20, the first cell
  // covers 0 to 19, the second starts at 21, and later cells follow each other directly at 41, 61
  // and so on.
  for (int k = 0; k < buttonCount; ++k) cells.append({k == 0 ? 0 : w * k + 1, w});
  return cells;
}

// Accessors to the parallel IRA lists above; callers pair the two by index.
const QStringList& IraTypeChars() { return kIraTypeChars; }
const QStringList& IraTypeStrings() { return kIraTypeStrings; }

// Policy status codes, parallel by index to PolicyStatusStrings with ten entries each. So "A"
// gives "Active", and "X" at index 9 gives "1035 Exchange".
const QStringList& PolicyStatusChars() {
  static const QStringList l = {"A", "I", "C", "P", "D", "N", "L", "U", "S", "X"};
  return l;
}
const QStringList& PolicyStatusStrings() {
  static const QStringList l = {"Active",   "Inactive",  "Cancelled", "Pending",     "Declined",
                                "Not Taken", "Lapsed",   "Underwrite", "Surrendered", "1035 Exchange"};
  return l;
}
// Product statuses use the first four policy codes, with the same names in the same order.
const QStringList& ProductStatusChars() {
  static const QStringList l = {"A", "I", "C", "P"};
  return l;
}
const QStringList& ProductStatusStrings() {
  static const QStringList l = {"Active", "Inactive", "Cancelled", "Pending"};
  return l;
}
// Twelve image type names indexed by position. Indices 7 to 10 are empty and "Other Assets" is at
// index 11, so a name's index is its position in the full list, not its rank among the non-empty
// names.
const QStringList& ImageTypeStrings() {
  static const QStringList l = {"Client", "Dep/Emp", "Policy", "Annuity", "Stock/Fund", "V. Annuity",
                                "V. Life", "",       "",       "",        "",           "Other Assets"};
  return l;
}

// Looks the code up in kIraTypeChars and returns the name at the same index of kIraTypeStrings.
QString IraTypeName(const QString& code) {
  const int i = kIraTypeChars.indexOf(code);  // exact, case-sensitive
  // A code not in the list, such as lowercase "a" or two characters like "10", yields the text
  // "error". A found index always has a name, because the two lists are the same length.
  return i < 0 ? QStringLiteral("error") : kIraTypeStrings.value(i);
}
