/*
 * Describes every table the program makes as compact text rows, turns those rows into TableDef
 * objects on first use, and answers lookups over them. build parses the column, key and index
 * strings of kSpecs and kMassMail, expanding numbered ranges and throwing std::logic_error for any
 * key or index field that is not a column. AllTables builds the list once, adds seed rows for two
 * tables and keeps the list for the whole run. FindTableDef, TablesOf and the TableDef lookups
 * search it ignoring case and in kSpecs order. The mass-mail layout stays out of that list and is
 * reached only through MassMailTableDef or FindTableDef. The file also maps each Database to its
 * alias and folder key and writes CREATE TABLE and CREATE INDEX text.
 */
#include "core/schema/catalogue.h"

#include <QRegularExpression>

namespace schema {

namespace {

// One table as written below. Columns are "Name TYPE" entries separated by
// semicolons; "Name{1..10} TYPE" stands for Name1 .. Name10 of one type. The
// key is a semicolon list; indexes are "Name(Field,Field)" entries separated
// by blanks.
struct Spec {
  // Stored as TableDef::name and matched by FindTableDef, ignoring case.
  const char* name;
  Database db;
  Maker maker;
  // The string is joined from literals and macros, so every piece but the last must end with a
  // semicolon or the two entries around the join run together.
  const char* columns;
  // An empty string gives a table with no primary key, as CLIENTID and AGENT have.
  const char* key;
  // An empty string gives no secondary indexes.
  const char* indexes;
  // Copied into TableDef::gaugeStep untouched; most rows have 0.
  int gaugeStep;
};

// Short names used only by the kSpecs rows.
constexpr Database KLDS = Database::KLDS;
constexpr Database CONTACT = Database::CONTACT;
constexpr Database IMAGING = Database::IMAGING;
constexpr Database SHARED = Database::SHARED;
constexpr Database SYS = Database::SYS;
// The kSpecs rows of the four data databases use TOOL; the dbSYS rows name Maker::Installer,
// Maker::OwnWindow or Maker::Outside directly.
constexpr Maker TOOL = Maker::CreateTool;

// Columns 1 to 44, the same in CLIENT, DEPEND and LCLIENT.
#define CONTACT_COLUMNS                                                                     \
  "ClientID INTEGER; DependentID SMALLINT; CustomerNo CHAR(12); NameMetaCode CHAR(5);"     \
  "LastName CHAR(25); FirstName CHAR(15); MI CHAR(1); Company CHAR(40);"                   \
  "CompanyMetaCode CHAR(5); Address1 CHAR(35); Address2 CHAR(35); City CHAR(25);"          \
  "State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4); Aaddress1 CHAR(35);"                  \
  "Aaddress2 CHAR(35); Acity CHAR(25); Astate CHAR(2); AzipCode CHAR(5);"                  \
  "AplusFour CHAR(4); Home CHAR(12); Office CHAR(12); OfficeExt CHAR(6); Fax CHAR(12);"    \
  "Cellular CHAR(12); Pager CHAR(12); Extra1 CHAR(12); Extra2 CHAR(12); Email CHAR(40);"   \
  "Sex CHAR(1); Height CHAR(5); Weight SMALLINT; Occupation CHAR(35); DOB DATE;"           \
  "SSN CHAR(11); EnableGroup BOOLEAN; Tag CHAR(40); PreferredPhone CHAR(12);"              \
  "PreferredPhoneName CHAR(10); Greeting CHAR(35); ReportCompany BOOLEAN;"                 \
  "Anniversary DATE; Title CHAR(11);"

// The three leading columns of the product tables; PRODUCT_KEY names the same three as their key.
#define PRODUCT_KEY_COLUMNS "ClientID INTEGER; DependentID SMALLINT; SequenceNo SMALLINT;"
// Rows extend this key by literal concatenation: PRODUCT_KEY ";Agent" becomes
// "ClientID;DependentID;SequenceNo;Agent", the key of PCOMM, ACOMM and SCOMM.
#define PRODUCT_KEY "ClientID;DependentID;SequenceNo"

// The columns of a commission split that follow the product key ("Agent" on),
// shared by the split tables and their library templates.
#define PCOMM_RATES                                                                         \
  "Agent CHAR(30); AgentNo CHAR(15); Split NUMERIC(3,4); C_y{1..10} NUMERIC(3,4);"         \
  "C_y10plus NUMERIC(3,4); AddlSumPct NUMERIC(3,4); Annualize BOOLEAN;"                    \
  "AdvanceRate NUMERIC(3,4); Paid BOOLEAN; PaidDate DATE; FlatRate MONEY;"                 \
  "Ls_y{1..10} NUMERIC(3,4); Ls_y10plus NUMERIC(3,4); Override BOOLEAN;"                   \
  "OverrideMethod CHAR(1); Or_y{1..10} NUMERIC(3,4); Or_y10plus NUMERIC(3,4);"             \
  "OrLs_y{1..10} NUMERIC(3,4); OrLs_y10plus NUMERIC(3,4); OrAddlSum_y1 NUMERIC(3,4)"
// Has a Bonus column where PCOMM_RATES has AddlSumPct, Annualize, AdvanceRate, FlatRate and the
// Ls_y rates, and ends at Or_y10plus without the OrLs and OrAddlSum columns.
#define ACOMM_RATES                                                                         \
  "Agent CHAR(30); AgentNo CHAR(15); Split NUMERIC(3,4); C_y{1..10} NUMERIC(3,4);"         \
  "C_y10plus NUMERIC(3,4); Bonus NUMERIC(3,4); Paid BOOLEAN; PaidDate DATE;"               \
  "Override BOOLEAN; OverrideMethod CHAR(1); Or_y{1..10} NUMERIC(3,4);"                    \
  "Or_y10plus NUMERIC(3,4)"
// The ACOMM_RATES layout with TwelveB1Fees between OverrideMethod and the override rates. Like the
// other two rate blocks it ends without a semicolon, so it must close the columns string it
// appears in.
#define SCOMM_RATES                                                                         \
  "Agent CHAR(30); AgentNo CHAR(15); Split NUMERIC(3,4); C_y{1..10} NUMERIC(3,4);"         \
  "C_y10plus NUMERIC(3,4); Bonus NUMERIC(3,4); Paid BOOLEAN; PaidDate DATE;"               \
  "Override BOOLEAN; OverrideMethod CHAR(1); TwelveB1Fees NUMERIC(3,4);"                   \
  "Or_y{1..10} NUMERIC(3,4); Or_y10plus NUMERIC(3,4)"

// Name and address block of the company and agent directories after the address.
#define DIRECTORY_PHONES                                                                    \
  "Aaddress1 CHAR(35); Aaddress2 CHAR(35); Acity CHAR(25); Astate CHAR(2);"                \
  "AzipCode CHAR(5); AplusFour CHAR(4); Phone1 CHAR(12); Ext1 CHAR(6); Phone2 CHAR(12);"   \
  "Ext2 CHAR(6); Phone3 CHAR(12); Ext3 CHAR(6); Phone4 CHAR(12); Ext4 CHAR(6);"            \
  "Fax CHAR(12); FaxExt CHAR(6); Email CHAR(40); URL CHAR(128); Tag CHAR(40);"

// Ends with a semicolon because it sits in the middle of the queue rows, between UniqueID and the
// columns that follow.
#define QUEUE_TAIL "ClientID INTEGER; DependentID SMALLINT;"

// The four data databases in the order the Create Tables tool makes them; a
// gauge step closes each group of the progress display.
const Spec kSpecs[] = {
    // ---- dbKLDS: contacts
    {"CLIENTID", KLDS, TOOL, "LastClientID INTEGER; Last{2..5} INTEGER", "", "", 0},
    {"CLIENT", KLDS, TOOL,
     CONTACT_COLUMNS
     "PrintAltAddress BOOLEAN; LastChanged TIMESTAMP; SearchName CHAR(40);"
     "AgentName CHAR(30); AgentNo CHAR(15); TaxId CHAR(9); IsDstAcct BOOLEAN; Status CHAR(1);"
     "SocialCode CHAR(3); StateCode CHAR(3); Assistant CHAR(40); BestCallTime CHAR(15);"
     "DriversLic CHAR(15); County CHAR(20); EmployDate DATE; TermDate DATE;"
     "GrossIncome MONEY; BirthState CHAR(2); TimeAtAddr CHAR(10)",
     "ClientID",
     "ByCompany(Company) ByCustomerNo(CustomerNo) ByName(LastName,FirstName,MI) "
     "ByPreferredPhone(PreferredPhone) ByNameSound(NameMetaCode) "
     "ByCompanySound(CompanyMetaCode) BySSN(SSN) ByTaxId(TaxId) BySearchName(SearchName)",
     0},
    {"DEPEND", KLDS, TOOL,
     CONTACT_COLUMNS
     "Relationship CHAR(12); Profile CHAR(20); LastChanged TIMESTAMP; SearchName CHAR(40);"
     "AgentName CHAR(30); AgentNo CHAR(15); TaxId CHAR(9); IsDstAcct BOOLEAN; Status CHAR(1);"
     "SocialCode CHAR(3); StateCode CHAR(3); BestCallTime CHAR(15); Assistant CHAR(40);"
     "EmployDate DATE; TermDate DATE; DriversLic CHAR(15); County CHAR(20);"
     "GrossIncome MONEY; BirthState CHAR(2); TimeAtAddr CHAR(10)",
     "ClientID;DependentID",
     "ByCompany(Company) ByCustomerNo(CustomerNo) ByName(LastName,FirstName,MI) "
     "ByNameSound(NameMetaCode) ByCompanySound(CompanyMetaCode) BySSN(SSN) ByTaxId(TaxId) "
     "BySearchName(SearchName)",
     0},
    {"LCLIENT", KLDS, TOOL,
     CONTACT_COLUMNS
     "Relationship CHAR(12); Profile CHAR(20); PrintAltAddress BOOLEAN; LastChanged TIMESTAMP;"
     "SearchName CHAR(40); AgentName CHAR(30); AgentNo CHAR(15); TaxId CHAR(9);"
     "IsDstAcct BOOLEAN; Status CHAR(1); SocialCode CHAR(3); StateCode CHAR(3);"
     "Assistant CHAR(40); BestCallTime CHAR(15); DriversLic CHAR(15); County CHAR(20);"
     "EmployDate DATE; TermDate DATE; GrossIncome MONEY; BirthState CHAR(2);"
     "TimeAtAddr CHAR(10)",
     "ClientID;DependentID", "BySearchName(SearchName)", 0},
    {"FMEMBERS", KLDS, TOOL,
     "ClientID INTEGER; DependentID SMALLINT; LastName CHAR(25); FirstName CHAR(15);"
     "MI CHAR(1); NameMetaCode CHAR(5); Address1 CHAR(40); Address2 CHAR(40); City CHAR(25);"
     "State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4); DOB DATE; SSN CHAR(11); Sex CHAR(1);"
     "NoteText BLOB(20)",
     "ClientID;DependentID;LastName;FirstName", "", 0},
    {"CNOTE", KLDS, TOOL,
     "ClientID INTEGER; DependentID SMALLINT; NoteDesc CHAR(40); NoteText BLOB(40);"
     "KeyWords CHAR(64)",
     "ClientID;DependentID;NoteDesc", "", 10},

    // ---- policies
    {"POLICY", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); Company CHAR(40); PlanName CHAR(20); ProductType CHAR(25);"
     "Beneficiary CHAR(40); Owner CHAR(40); ModalPremium MONEY; AnnualPremium MONEY;"
     "AddlSum MONEY; LumpSum MONEY; Mode CHAR(15); Cancelled BOOLEAN; AppDate DATE;"
     "ReqDate DATE; IssueDate DATE; FaceAmount INTEGER; MonthlyBenefit INTEGER;"
     "Deductible INTEGER; Smoker CHAR(1); Commission BOOLEAN; CurrentValue MONEY; AsOf DATE;"
     "ProjectedValue1 MONEY; ProjectedValue5 MONEY; ProjectedValue10 MONEY;"
     "ProjectedValue20 MONEY; ProjectedValue65 MONEY; Riders BLOB(20); Comments BLOB(20);"
     "Rating CHAR(1); Status CHAR(1); AgentName CHAR(30); SurrenderValue MONEY;"
     "SVAsOf DATE; LoanAmount MONEY; LAAsOf DATE; IssueAge SMALLINT",
     PRODUCT_KEY, "ByNumber(Number) ByCompany(Company) ByProductType(ProductType)", 0},
    {"PCOMM", KLDS, TOOL, PRODUCT_KEY_COLUMNS PCOMM_RATES, PRODUCT_KEY ";Agent", "ByAgent(Agent)",
     0},
    {"PCOMML", KLDS, TOOL, "Description CHAR(40);" PCOMM_RATES, "Description", "", 10},

    // ---- fixed and indexed annuities
    {"ANNUITY", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); Owner CHAR(40); Bene CHAR(40); Company CHAR(40); TxDate DATE;"
     "MaturityDate DATE; Xdate DATE; IRA BOOLEAN; Other CHAR(20); ProductType CHAR(25);"
     "CurrentValue MONEY; AsOf DATE; InitialRate NUMERIC(3,4); CurrentRate NUMERIC(3,4);"
     "GuaranteedRate NUMERIC(3,4); SCharge{1..10} NUMERIC(3,4); PctWithdrawal NUMERIC(3,4);"
     "CommenceDate DATE; PmtOption CHAR(20); Comments BLOB(20); SCharge{11..15} NUMERIC(3,4);"
     "IClass CHAR(25); IRAType CHAR(1); Status CHAR(1); AgentName CHAR(30);"
     "IRAQStatus BOOLEAN; SubType CHAR(1); IndexPartRate NUMERIC(3,4);"
     "IndexCapRate NUMERIC(3,4); Year1Bonus NUMERIC(3,4)",
     PRODUCT_KEY, "ByNumber(Number) ByCompany(Company) ByProductType(ProductType)", 0},
    {"AIXALLOC", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS "AllocationName CHAR(40); AllocationPct NUMERIC(3,4)",
     PRODUCT_KEY ";AllocationName", "", 0},
    {"AIXDESC", KLDS, TOOL, "Description CHAR(40)", "Description", "", 0},
    {"ACOMM", KLDS, TOOL, PRODUCT_KEY_COLUMNS ACOMM_RATES, PRODUCT_KEY ";Agent", "ByAgent(Agent)",
     0},
    {"ACOMML", KLDS, TOOL, "Description CHAR(40);" ACOMM_RATES, "Description", "", 0},
    {"ADEPOSIT", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "DepositDate DATE; UniqueID AUTOINC; Amount MONEY; Mode CHAR(14); Rate NUMERIC(3,4);"
     "TxType CHAR(3)",
     PRODUCT_KEY ";DepositDate;UniqueID", "", 0},
    {"ARHIST", KLDS, TOOL,
     "PriceChangeDate DATE; PriceChangeTime TIME; ProductType CHAR(25); Company CHAR(40);"
     "Rate NUMERIC(3,4)",
     "PriceChangeDate;PriceChangeTime;ProductType", "", 10},

    // ---- stocks and funds
    {"STOCK", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); Owner CHAR(40); Bene CHAR(40); Company CHAR(40); TxDate DATE;"
     "Xdate DATE; IRA BOOLEAN; Other CHAR(20); ProductType CHAR(25); CurrentValue MONEY;"
     "AsOf DATE; InitialPrice NUMERIC(6,4); CurrentPrice NUMERIC(6,4);"
     "SCharge{1..10} NUMERIC(3,4); DealerFee NUMERIC(3,4); AdvisoryFee NUMERIC(3,4);"
     "ModalDepositFlag BOOLEAN; ModalAmount MONEY; Mode CHAR(15); Comments BLOB(20);"
     "SCharge{11..15} NUMERIC(3,4); AnnualAmount MONEY; SurrenderValue MONEY; SVAsOf DATE;"
     "AgentName CHAR(30); IsDST BOOLEAN; IRAType CHAR(1); IClass CHAR(25); CUSIP CHAR(9);"
     "FundCode CHAR(7); CPAsOf DATE; CGDO CHAR(1); DDO CHAR(1); Status CHAR(1);"
     "SWPAccount BOOLEAN; ACHAccount BOOLEAN; POP NUMERIC(4,6); CostBasis MONEY;"
     "ADAmount NUMERIC(6,2); QSymbol CHAR(6); IRAQStatus BOOLEAN",
     PRODUCT_KEY,
     "ByNumber(Number) ByCompany(Company) ByProductType(ProductType) "
     "ByHolding(Number,CUSIP,FundCode) ByCusip(CUSIP,FundCode) ByQSymbol(QSymbol)",
     0},
    {"SCOMM", KLDS, TOOL, PRODUCT_KEY_COLUMNS SCOMM_RATES, PRODUCT_KEY ";Agent", "ByAgent(Agent)",
     0},
    {"SCOMML", KLDS, TOOL, "Description CHAR(40);" SCOMM_RATES, "Description", "", 0},
    {"SDEPOSIT", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "DepositDate DATE; UniqueID AUTOINC; InitialContribution MONEY;"
     "InitialSharePrice NUMERIC(6,4); Shares NUMERIC(6,4); RID BOOLEAN; Declared BOOLEAN;"
     "DividendAmt NUMERIC(8,4); RICG BOOLEAN; DividendCGAmt NUMERIC(8,4); TxType CHAR(3);"
     "Fees MONEY; CostBasis MONEY; Description CHAR(64); DTypeCode CHAR(2); DCode CHAR(2);"
     "DRecDate DATE; DPayDate DATE; PenWHRate NUMERIC(6,10); FundFromTo CHAR(7)",
     PRODUCT_KEY ";DepositDate;UniqueID", "", 0},
    {"SPHIST", KLDS, TOOL,
     "PriceChangeDate DATE; PriceChangeTime TIME; ProductType CHAR(25); StockName CHAR(6);"
     "Company CHAR(40); Price NUMERIC(6,4)",
     "PriceChangeDate;PriceChangeTime;ProductType", "", 10},

    // ---- other assets, appointments and the directories
    {"OASSETS", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); DateAcquired DATE; AssetType CHAR(25); Ownership CHAR(40);"
     "CurrentValue MONEY; AsOf DATE; MaturityDate DATE; Mode CHAR(15); ModalAmount MONEY;"
     "AnnualAmount MONEY; AmountOwed MONEY; TermLength SMALLINT; BankName CHAR(40);"
     "InterestRate NUMERIC(3,4); Bene1 CHAR(40); Bene2 CHAR(40); Address CHAR(40);"
     "City CHAR(25); State CHAR(2); ZipCode CHAR(5); Plus4 CHAR(4); CommPropState CHAR(1);"
     "Status CHAR(1); Notes BLOB(20)",
     PRODUCT_KEY, "ByNumber(Number)", 0},
    {"AGENTAPP", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); LicenseState CHAR(2); Company CHAR(40); ProductType CHAR(25);"
     "Bene1 CHAR(40); Bene2 CHAR(40); ContactDate DATE; ReqDate DATE; LicenseDate DATE;"
     "Status CHAR(1); Notes BLOB(20)",
     PRODUCT_KEY, "ByNumber(Number) ByCompany(Company) ByProductType(ProductType)", 0},
    {"COMAGENT", KLDS, TOOL,
     "Name CHAR(30); Company CHAR(40); DealerNo CHAR(7); BranchNo CHAR(9); AgentNo CHAR(15);"
     "Title CHAR(11); Greeting CHAR(35); Address1 CHAR(35); Address2 CHAR(35); City CHAR(25);"
     "State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4);" DIRECTORY_PHONES
     "PrintAltAddress BOOLEAN; LastChanged TIMESTAMP; Comments BLOB(20)",
     "Name", "ByDealer(DealerNo,BranchNo,AgentNo) ByAgentNo(AgentNo)", 0},
    {"COMPANY", KLDS, TOOL,
     "Name CHAR(40); Contact1 CHAR(25); Contact2 CHAR(25); Title1 CHAR(11); Title2 CHAR(11);"
     "Greeting1 CHAR(35); Greeting2 CHAR(35); Address1 CHAR(35); Address2 CHAR(35);"
     "City CHAR(25); State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4);" DIRECTORY_PHONES
     "PreferredPhone CHAR(12); PreferredPhoneName CHAR(1); PrintAltAddress BOOLEAN;"
     "LastChanged TIMESTAMP; Comments BLOB(20)",
     "Name", "", 0},
    {"PTYPE", KLDS, TOOL, "Name CHAR(25)", "Name", "", 10},

    // ---- agent notes, quick dial, quick write
    {"ANOTE", KLDS, TOOL, "NoteID CHAR(64); NoteText BLOB(20)", "NoteID", "", 0},
    {"QDIAL", KLDS, TOOL, "Name CHAR(40); Number CHAR(48); Notes BLOB(20)", "Name",
     "ByNumber(Number)", 0},
    {"QWRITE", KLDS, TOOL, "Name CHAR(64); Comments BLOB(20)", "Name", "", 10},

    // ---- tags, payments, receipts, ways of sending
    {"TAGS", KLDS, TOOL, "Name CHAR(40); Description CHAR(64)", "Name", "", 0},
    {"PPAY", KLDS, TOOL,
     "Number CHAR(20); DateRecv DATE; DateEntered TIMESTAMP; Amount MONEY; Posted BOOLEAN;"
     "ClientID INTEGER; DependentID SMALLINT; GroupID SMALLINT; SequenceNo SMALLINT;"
     "Extra1 SMALLINT; Extra2 SMALLINT",
     "Number;DateRecv;DateEntered", "ByClient(ClientID,DependentID,GroupID,Number)", 0},
    {"PCRD", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "DateRecv DATE; DateEntered TIMESTAMP; FileType SMALLINT; Number CHAR(20); Amount MONEY;"
     "Posted BOOLEAN; SentTo CHAR(40); DateSent DATE; SendMethod CHAR(15); CheckNo CHAR(20);"
     "CommissionAmt MONEY; UserName CHAR(30); Data BLOB(10)",
     PRODUCT_KEY ";DateRecv;DateEntered", "ByNumber(Number,DateRecv) ByDate(DateRecv,DateEntered)",
     0},
    {"MAILLIST", KLDS, TOOL, "Name CHAR(25)", "Name", "", 10},

    // ---- print queues
    {"LETTERQ", KLDS, TOOL,
     "DateToPrint DATE; UniqueID AUTOINC;" QUEUE_TAIL
     "LetterName CHAR(64); FileName CHAR(8); DatePrinted TIMESTAMP; UserName CHAR(30);"
     "Status SMALLINT",
     "DateToPrint;UniqueID", "", 0},
    {"LABELQ", KLDS, TOOL,
     "DateToPrint DATE; UniqueId AUTOINC;" QUEUE_TAIL "DatePrinted TIMESTAMP; Status SMALLINT",
     "DateToPrint;UniqueID", "", 0},
    {"ENVELOPQ", KLDS, TOOL,
     "DateToPrint DATE; UniqueID AUTOINC;" QUEUE_TAIL "DatePrinted TIMESTAMP; Status SMALLINT",
     "DateToPrint;UniqueID", "", 10},

    // ---- variable annuities
    {"VANN", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); Company CHAR(40); ProductType CHAR(25); IRAType CHAR(1); Status CHAR(1);"
     "Annuitant CHAR(40); Owner CHAR(40); Bene CHAR(40); CoAnnuitant CHAR(40);"
     "CoOwner CHAR(40); AcctOpen DATE; CommenceDate DATE; XDate DATE; ModalAmount MONEY;"
     "Mode CHAR(15); AnnualAmount MONEY; PctWithdrawal NUMERIC(3,4); PmtOption CHAR(20);"
     "IsDST BOOLEAN; AgentName CHAR(30); CurrentSV MONEY; SVAsOf DATE; FundObj CHAR(15);"
     "SWPAccount BOOLEAN; ACHAccount BOOLEAN; ADAmount NUMERIC(8,2); Sc{1..15} NUMERIC(3,4);"
     "IRAQStatus BOOLEAN; Comments BLOB(20); OtherData BLOB(20)",
     PRODUCT_KEY, "ByNumber(Number) ByCompany(Company) ByProductType(ProductType)", 0},
    {"VANNSA", KLDS, TOOL,
     "Number CHAR(20); CUSIP CHAR(9); FundCode CHAR(7); FType CHAR(10); ProductType CHAR(25);"
     "IClass CHAR(25); Allocation NUMERIC(3,2); FixedAcct BOOLEAN; UnitBalance NUMERIC(10,6);"
     "UnitValue NUMERIC(6,6); UVAsOf DATE; FixedRate NUMERIC(3,4); MaturityDate DATE;"
     "GrtyPeriod SMALLINT; CurrentValue MONEY; AsOf DATE; QSymbol CHAR(6); Notes BLOB(20)",
     "Number;CUSIP;FundCode", "ByIClass(IClass) ByCusip(CUSIP,FundCode) ByQSymbol(QSymbol)", 0},
    {"VANNTX", KLDS, TOOL,
     "Number CHAR(20); CUSIP CHAR(9); FundCode CHAR(7); TxDate DATE; UniqueID AUTOINC;"
     "Description CHAR(64); MaturityDate DATE; Amount MONEY; UnitPrice NUMERIC(6,4);"
     "Units NUMERIC(6,4); TxType CHAR(3); CostBasis MONEY",
     "Number;CUSIP;FundCode;TxDate;UniqueID", "", 10},

    // ---- variable life
    {"VLIFE", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "Number CHAR(20); Company CHAR(40); ProductType CHAR(25); Owner CHAR(40); CoOwner CHAR(40);"
     "Bene1 CHAR(40); Bene2 CHAR(40); IssueDate DATE; IssueAge SMALLINT; CommenceDate DATE;"
     "XDate DATE; ModalAmount MONEY; Mode CHAR(15); AnnualAmount MONEY; AgentName CHAR(30);"
     "AddlSum MONEY; LumpSum MONEY; CurrentSV MONEY; SVAsOf DATE; LoansOut MONEY;"
     "RemLoanValue MONEY; DeathBenefit MONEY; IncOrLevel CHAR(1); CurrentDB MONEY;"
     "Ten35xc BOOLEAN; Rating CHAR(1); Smoker CHAR(1); Status CHAR(1);"
     "Sc{1..15} NUMERIC(3,4); Comments BLOB(20); OtherData BLOB(20)",
     PRODUCT_KEY, "ByNumber(Number) ByCompany(Company) ByProductType(ProductType)", 0},
    {"VLIFESA", KLDS, TOOL,
     "Number CHAR(20); CUSIP CHAR(9); FundCode CHAR(7); FType CHAR(10); ProductType CHAR(25);"
     "IClass CHAR(25); Allocation NUMERIC(3,2); UnitBalance NUMERIC(10,6);"
     "UnitValue NUMERIC(6,6); UVAsOf DATE; FixedAcct BOOLEAN; FixedRate NUMERIC(3,4);"
     "MaturityDate DATE; GrtyPeriod SMALLINT; CurrentValue MONEY; AsOf DATE; Notes BLOB(20)",
     "Number;CUSIP;FundCode", "ByIClass(IClass) ByCusip(CUSIP,FundCode)", 0},
    {"VLIFETX", KLDS, TOOL,
     "Number CHAR(20); CUSIP CHAR(9); FundCode CHAR(7); TxDate DATE; UniqueID AUTOINC;"
     "Description CHAR(64); MaturityDate DATE; Amount MONEY; UnitPrice NUMERIC(6,4);"
     "Units NUMERIC(6,4); TxType CHAR(3)",
     "Number;CUSIP;FundCode;TxDate;UniqueID", "", 10},

    // ---- balance history, fund prices, tracking
    {"PRBALHST", KLDS, TOOL,
     "FileType SMALLINT; Number CHAR(20); CUSIP CHAR(9); FundCode CHAR(7); YearNo INTEGER;"
     "MonthNo SMALLINT; DayNo SMALLINT; ClientID INTEGER; DependentID SMALLINT;"
     "SequenceNo SMALLINT; Balance MONEY; UnitValue NUMERIC(6,6); Units NUMERIC(10,4)",
     "FileType;Number;CUSIP;FundCode;YearNo;MonthNo;DayNo",
     "ByClient(FileType,ClientID,DependentID,SequenceNo,YearNo,MonthNo,DayNo)", 0},
    {"DSTSPHST", KLDS, TOOL,
     "CUSIP CHAR(9); FundCode CHAR(7); PriceDate DATE; Nav NUMERIC(6,4); POP NUMERIC(6,4);"
     "DDR NUMERIC(6,9)",
     "CUSIP;FundCode;PriceDate", "", 0},
    {"UNDERW", KLDS, TOOL,
     PRODUCT_KEY_COLUMNS
     "FileType SMALLINT; UWType CHAR(5); Description CHAR(64); StartDate DATE;"
     "StatusDate DATE; CompleteDate DATE; MergeClientID INTEGER; MergeDependentID SMALLINT;"
     "UserName CHAR(30); LastChanged TIMESTAMP; Notes BLOB(20); Letter BLOB(20)",
     PRODUCT_KEY ";FileType;UWType", "ByType(UWType) ByStartDate(StartDate) ByStatusDate(StatusDate)",
     0},
    {"UWTYPES", KLDS, TOOL,
     "TypeID CHAR(5); TypeName CHAR(40); StatusDays INTEGER; MergeDocument CHAR(64);"
     "CompanyURL CHAR(128); ContactPerson CHAR(40); ContactPhone1 CHAR(12)",
     "TypeID",
     "", 0},

    // ---- dbCONTACT
    {"ACTIVITY", CONTACT, TOOL,
     "UniqueID AUTOINC; ADate DATE; ATime TIME; ClientID INTEGER; DependentID SMALLINT;"
     "GroupID SMALLINT; AType SMALLINT; Description CHAR(64); Duration SMALLINT;"
     "LeadTime SMALLINT; Priority SMALLINT; Remind BOOLEAN; RemindDate DATE; RemindTime TIME;"
     "Recurring BOOLEAN; RecFrequency SMALLINT; RecDuration SMALLINT; LastChanged TIMESTAMP;"
     "UserName CHAR(30); Status SMALLINT; NotUsed1 BOOLEAN; NotUsed2 BOOLEAN;"
     "NotUsed3 SMALLINT; Notes BLOB(20)",
     "UniqueID",
     // The fourth index serves the per-user calendar lists, the fifth the
     // reminder polls (due reminders of one day within a time range).
     "ByDateTime(ADate,ATime) ByClientID(ClientID,DependentID,GroupID,ADate,ATime) "
     "ByType(AType,ADate,ATime) ByUser(UserName,ADate,ATime,Status,AType,Priority) "
     "ByRemind(RemindDate,RemindTime)",
     50},
    {"ADESCR", CONTACT, TOOL, "Description CHAR(64)", "Description", "", 50},

    // ---- dbIMAGING
    {"CIMAGE", IMAGING, TOOL,
     PRODUCT_KEY_COLUMNS
     "FileType SMALLINT; ImageDesc CHAR(128); ImageType SMALLINT; ImageDate TIMESTAMP;"
     "ImagePath CHAR(255); KeyWords CHAR(128); NotSureYet INTEGER; ImageStore BLOB(20,2)",
     PRODUCT_KEY ";FileType;ImageDesc", "", 100},

    // ---- dbSHARED
    {"RECCODE", SHARED, TOOL, "RecordCode CHAR(3); Description CHAR(64)", "RecordCode",
     "ByDescription(Description)", 25},
    {"ICLASS", SHARED, TOOL, "Name CHAR(25)", "Name", "", 25},
    {"CUSIP", SHARED, TOOL,
     "CUSIP CHAR(9); FundCode CHAR(7); SysID CHAR(3); MgmtCode CHAR(2); MgmtName CHAR(45);"
     "Type CHAR(10); FundName CHAR(40); ProdCode CHAR(40)",
     "CUSIP;FundCode", "ByFundName(FundName,MgmtName) ByMgmtName(MgmtName,FundName)", 25},
    {"ZIPCODE", SHARED, TOOL,
     "ZipCode CHAR(5); State CHAR(2); City CHAR(25); County CHAR(20); CitySound CHAR(4)",
     "ZipCode", "ByCity(City,ZipCode)", 25},

    // ---- dbSYS: installed with the program
    {"AGENT", SYS, Maker::Installer,
     "AgentID INTEGER; Name CHAR(40); Company CHAR(40); Address CHAR(40); City CHAR(25);"
     "State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4); Signature BLOB(10,5)",
     "", "", 0},
    {"LABELS", SYS, Maker::Installer,
     "PartNumber CHAR(8); VendorName CHAR(30); LabelType SMALLINT; LabelHeight FLOAT;"
     "LabelWidth FLOAT; NumberAcross SMALLINT; NumberDown SMALLINT; TopMargin FLOAT;"
     "SideMargins FLOAT; CarrierWidth FLOAT; HorizPitch FLOAT; VertPitch FLOAT",
     "PartNumber", "", 0},
    {"ENVELOPE", SYS, Maker::Installer,
     "Name CHAR(40); Width FLOAT; Height FLOAT; DeliveryFromLeft FLOAT; DeliveryFromTop FLOAT;"
     "ReturnFromLeft FLOAT; ReturnFromTop FLOAT",
     "Name", "", 0},
    {"REPORT", SYS, Maker::Installer,
     "ReportID CHAR(4); Description CHAR(48); TitleFontName CHAR(32); TitleFontSize SMALLINT;"
     "BodyFontName CHAR(32); BodyFontSize SMALLINT; TopMargin FLOAT; LeftMargin FLOAT;"
     "RightMargin FLOAT; BottomMargin FLOAT; Orientation CHAR(1)",
     "ReportID", "", 0},
    {"REPORT1", SYS, Maker::Installer,
     "ReportID CHAR(4); ColumnNo SMALLINT; ColumnWidth SMALLINT; ColumnTitle1 CHAR(64);"
     "Justification1 CHAR(1); ColumnTitle2 CHAR(64); Justification2 CHAR(1);"
     "JustifyData CHAR(1); FormatData CHAR(32); TableName CHAR(8); FieldName CHAR(20)",
     "ReportID;ColumnNo", "", 0},
    // The broker-dealer record, made by its window on first use.
    {"BROKERS", SYS, Maker::OwnWindow,
     "Number CHAR(20); Name CHAR(40); Contact CHAR(40); Address1 CHAR(40); Address2 CHAR(40);"
     "City CHAR(25); State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4); Phone1 CHAR(12);"
     "Ext1 CHAR(6); Phone2 CHAR(12); Ext2 CHAR(6); Fax CHAR(12); Email CHAR(40);"
     "URL CHAR(128); Extra1 CHAR(10); Extra2 CHAR(10); Extra3 DATE; Extra4 DATE;"
     "Extra5 CHAR(25); Extra6 INTEGER; Extra7 INTEGER; Extra8 SMALLINT; Extra9 BOOLEAN;"
     "Extra10 BOOLEAN; Comments BLOB(20)",
     "Number", "ByName(Name)", 0},
    // The users table: its presence turns logins on; it is kept outside the program.
    {"SYSTEMA", SYS, Maker::Outside,
     "UserLogin CHAR(20); UserName CHAR(64); UserLevel CHAR(4); Password CHAR(20)", "UserLogin",
     "", 0},
    // The users' password hashes: the login moves a password that the users
    // table holds in the clear here (salted and hashed) when its user logs in.
    {"USERPASS", SYS, Maker::OwnWindow, "UserLogin CHAR(20); PassHash CHAR(128)", "UserLogin", "", 0},
};

// The layout of every mass-mailing list (one table per list, named by the user).
const Spec kMassMail = {
    "MassMailTable", Database::MM, Maker::OwnWindow,
    "ClientID AUTOINC; LastName CHAR(25); FirstName CHAR(15); MI CHAR(1); NameMetaCode CHAR(5);"
    "Company CHAR(40); CompanyMetaCode CHAR(5); Address1 CHAR(35); Address2 CHAR(35);"
    "City CHAR(25); State CHAR(2); ZipCode CHAR(5); PlusFour CHAR(4); PhoneHome CHAR(12);"
    "PhoneOffice CHAR(12); PhoneFax CHAR(12); Email CHAR(40); DOB DATE; SSN CHAR(11);"
    "Tag CHAR(40); AppIssDate DATE; Greeting CHAR(35); Title CHAR(11); Comments BLOB(20)",
    "ClientID", "ByCompany(Company) ByName(LastName,FirstName,MI) ByZipCode(ZipCode)", 0};

#undef CONTACT_COLUMNS
#undef PRODUCT_KEY_COLUMNS
#undef PRODUCT_KEY
#undef PCOMM_RATES
#undef ACOMM_RATES
#undef SCOMM_RATES
#undef DIRECTORY_PHONES
#undef QUEUE_TAIL

// Throws std::logic_error with text such as "table catalogue: CLIENT: key field X". build runs
// inside the static initializers of AllTables and MassMailTableDef, so the exception reaches
// whichever caller triggers the first use, and the initializer is tried again on the next call.
[[noreturn]] void badSpec(const char* table, const QString& what) {
  throw std::logic_error(QStringLiteral("table catalogue: %1: %2")
                             .arg(QString::fromLatin1(table), what)
                             .toStdString());
}

std::vector<Column> parseColumns(const Spec& s) {
  // Captures the name, the optional range bounds and the type: "SCharge{11..15} NUMERIC(3,4)"
  // gives SCharge, 11, 15 and NUMERIC(3,4). The type is everything after the first blanks, so a
  // comma inside it is kept.
  static const QRegularExpression entryRe(
      QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*?)(?:\{(\d+)\.\.(\d+)\})?\s+(\S.*)$)"));
  std::vector<Column> out;
  // Splitting on semicolons alone works because no type in the specs holds one; SkipEmptyParts
  // drops the empty piece after a trailing semicolon.
  const QStringList entries = QString::fromLatin1(s.columns).split(';', Qt::SkipEmptyParts);
  for (const QString& raw : entries) {
    const QString entry = raw.trimmed();
    // A piece made only of blanks survives the split and is dropped here once trimmed.
    if (entry.isEmpty()) continue;
    const auto m = entryRe.match(entry);
    // An entry with no blank between name and type, or a name starting with a digit, stops the
    // build.
    if (!m.hasMatch()) badSpec(s.name, QStringLiteral("bad column \"%1\"").arg(entry));
    const QString base = m.captured(1);
    const QString type = m.captured(4).trimmed();
    // Capture 2 is empty when the entry has no {from..to} part.
    if (m.captured(2).isEmpty()) {
      out.push_back({base, type});
    } else {
      const int from = m.captured(2).toInt();
      const int to = m.captured(3).toInt();
      // Both bounds are included: Sc{1..15} gives Sc1 through Sc15, fifteen columns of one type. A
      // range whose start exceeds its end adds nothing.
      for (int i = from; i <= to; ++i) out.push_back({base + QString::number(i), type});
    }
  }
  return out;
}

std::vector<Index> parseIndexes(const Spec& s) {
  // Finds each "Name(fields)" group anywhere in the string; blanks and any text outside such
  // groups are passed over without error.
  static const QRegularExpression indexRe(QStringLiteral(R"((\w+)\(([^)]*)\))"));
  std::vector<Index> out;
  auto it = indexRe.globalMatch(QString::fromLatin1(s.indexes));
  while (it.hasNext()) {
    const auto m = it.next();
    Index ix;
    ix.name = m.captured(1);
    // "ByName(LastName,FirstName,MI)" gives index ByName over LastName, FirstName and MI, with
    // blanks around each field trimmed.
    for (const QString& f : m.captured(2).split(',', Qt::SkipEmptyParts))
      ix.fields << f.trimmed();
    out.push_back(ix);
  }
  return out;
}

// Columns are parsed first because the key and index checks below look fields up through
// columnIndex.
TableDef build(const Spec& s) {
  TableDef t;
  t.name = QString::fromLatin1(s.name);
  t.database = s.db;
  t.maker = s.maker;
  t.columns = parseColumns(s);
  // An empty key string gives an empty list, which createTableSql treats as a keyless table.
  t.primaryKey = QString::fromLatin1(s.key).split(';', Qt::SkipEmptyParts);
  // Indexes keep their order in the string, so a position from indexNumber is the same position
  // createIndexSql expects.
  t.indexes = parseIndexes(s);
  t.gaugeStep = s.gaugeStep;
  // Every key and index field must be a column of the table.
  for (const QString& f : t.primaryKey)
    if (t.columnIndex(f) < 0) badSpec(s.name, QStringLiteral("key field %1").arg(f));
  // The check ignores case, so LABELQ's key field UniqueID passes against its column UniqueId.
  for (const Index& ix : t.indexes)
    for (const QString& f : ix.fields)
      if (t.columnIndex(f) < 0) badSpec(s.name, QStringLiteral("index field %1").arg(f));
  return t;
}

std::vector<TableDef> buildAll() {
  std::vector<TableDef> all;
  // Built in kSpecs order, which AllTables, FindTableDef and TablesOf then keep.
  for (const Spec& s : kSpecs) all.push_back(build(s));
  // Seeds are attached by table name once every table is built; each seed row holds one value per
  // seed column, in seedColumns order.
  for (TableDef& t : all) {
    if (t.name == QLatin1String("CLIENTID")) {
      // The counter starts at zero, so the first client gets number 1.
      t.seedColumns = {"LastClientID", "Last2", "Last3", "Last4", "Last5"};
      // One row of five zeros, matching the five seed columns.
      t.seedRows.push_back({0, 0, 0, 0, 0});
    } else if (t.name == QLatin1String("MAILLIST")) {
      // MAILLIST starts with eight rows, one per way of sending.
      t.seedColumns = {"Name"};
      for (const char* way : {"Airborne", "Courier", "Federal Express", "Messenger", "UPS",
                              "USPS Express", "USPS First Class", "USPS Priority"})
        t.seedRows.push_back({QString::fromLatin1(way)});
    }
  }
  return all;
}

// Only table names are quoted in the generated SQL; column and index names are written as they
// are.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

}  // namespace

// Every enumerator has its case; the return after the switch only serves a value outside the
// enumeration.
QString DatabaseAlias(Database db) {
  switch (db) {
    case Database::KLDS: return QStringLiteral("dbKLDS");
    case Database::CONTACT: return QStringLiteral("dbCONTACT");
    case Database::IMAGING: return QStringLiteral("dbIMAGING");
    case Database::SHARED: return QStringLiteral("dbSHARED");
    case Database::SYS: return QStringLiteral("dbSYS");
    case Database::MM: return QStringLiteral("dbMM");
    case Database::DST: return QStringLiteral("dbDST");
  }
  return QString();
}

// The comparison ignores case, so "DBKLDS" gives Database::KLDS; when nothing matches, db is left
// unchanged and false is returned.
bool DatabaseFromAlias(const QString& alias, Database& db) {
  for (Database d : {Database::KLDS, Database::CONTACT, Database::IMAGING, Database::SHARED,
                     Database::SYS, Database::MM, Database::DST}) {
    if (alias.compare(DatabaseAlias(d), Qt::CaseInsensitive) == 0) {
      db = d;
      return true;
    }
  }
  return false;
}

// Database::DST has no folder key and gives an empty string, the same result as a value outside
// the enumeration.
QString DatabaseFolderKey(Database db) {
  switch (db) {
    case Database::KLDS: return QStringLiteral("Data");
    case Database::CONTACT: return QStringLiteral("Contact");
    case Database::IMAGING: return QStringLiteral("Imaging");
    case Database::SHARED: return QStringLiteral("Shared");
    case Database::SYS: return QStringLiteral("System");
    case Database::MM: return QStringLiteral("MassMail");
    case Database::DST: return QString();
  }
  return QString();
}

// Linear scan returning the first column whose name equals field when case is ignored, or -1.
int TableDef::columnIndex(const QString& field) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(field, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// The pointer aims into columns, so it lasts as long as this TableDef does with its columns
// unchanged; for the tables of AllTables that is the whole run.
const Column* TableDef::column(const QString& field) const {
  const int i = columnIndex(field);
  return i < 0 ? nullptr : &columns[size_t(i)];
}

// The same search as columnIndex, over index names.
int TableDef::indexNumber(const QString& indexName) const {
  for (size_t i = 0; i < indexes.size(); ++i)
    if (indexes[i].name.compare(indexName, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

const Index* TableDef::index(const QString& indexName) const {
  const int i = indexNumber(indexName);
  return i < 0 ? nullptr : &indexes[size_t(i)];
}

// For PTYPE the result has the three lines 'CREATE TABLE "PTYPE" (', '  Name CHAR(25),' and '
// PRIMARY KEY (Name))'. An empty tableName uses the catalogue name, so a caller can give a table
// of this layout another name.
QString TableDef::createTableSql(const QString& tableName) const {
  // One line per column in layout order, the key clause last, as the tool
  // writes it; a keyless table closes after its last column.
  QStringList lines;
  lines << QStringLiteral("CREATE TABLE %1 (").arg(quoted(tableName.isEmpty() ? name : tableName));
  for (size_t i = 0; i < columns.size(); ++i) {
    // True only for the last column of a keyless table; for AGENT the final line becomes '
    // Signature BLOB(10,5))'.
    const bool last = i + 1 == columns.size() && primaryKey.isEmpty();
    lines << QStringLiteral("  %1 %2%3").arg(columns[i].name, columns[i].type,
                                             last ? QStringLiteral(")") : QStringLiteral(","));
  }
  // Key fields are joined by commas without blanks: DEPEND gives '  PRIMARY KEY
  // (ClientID,DependentID))'.
  if (!primaryKey.isEmpty())
    lines << QStringLiteral("  PRIMARY KEY (%1))").arg(primaryKey.join(QLatin1Char(',')));
  return lines.join(QLatin1Char('\n'));
}

// n is a position in indexes, as indexNumber returns it; indexes.at throws std::out_of_range for a
// position outside the list. For CLIENT and n 0 the text is CREATE INDEX ByCompany ON "CLIENT", a
// line break, then (Company).
QString TableDef::createIndexSql(int n, const QString& tableName) const {
  const Index& ix = indexes.at(size_t(n));
  return QStringLiteral("CREATE INDEX %1 ON %2\n(%3)")
      .arg(ix.name, quoted(tableName.isEmpty() ? name : tableName), ix.fields.join(QLatin1Char(',')));
}

const std::vector<TableDef>& AllTables() {
  // Initialized on the first call; a function-local static is initialized once even with
  // concurrent callers, and the vector is never changed afterwards, so pointers into it stay
  // valid.
  static const std::vector<TableDef> all = buildAll();
  return all;
}

const TableDef& MassMailTableDef() {
  // Parsed and checked by the same build as the catalogue rows; isTemplate is set to true only
  // here.
  static const TableDef def = [] {
    TableDef t = build(kMassMail);
    t.isTemplate = true;
    return t;
  }();
  return def;
}

// AllTables is searched first, in kSpecs order; the mass-mail layout is found only under its name
// MassMailTable, and any other unknown name gives nullptr.
const TableDef* FindTableDef(const QString& name) {
  for (const TableDef& t : AllTables())
    if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  if (MassMailTableDef().name.compare(name, Qt::CaseInsensitive) == 0) return &MassMailTableDef();
  return nullptr;
}

// Keeps kSpecs order; Database::MM and Database::DST get an empty list because no kSpecs row uses
// them.
std::vector<const TableDef*> TablesOf(Database db) {
  std::vector<const TableDef*> out;
  for (const TableDef& t : AllTables())
    if (t.database == db) out.push_back(&t);
  return out;
}

// For Database::SYS with Maker::Installer this gives AGENT, LABELS, ENVELOPE, REPORT and REPORT1,
// leaving out BROKERS, SYSTEMA and USERPASS.
std::vector<const TableDef*> TablesOf(Database db, Maker maker) {
  std::vector<const TableDef*> out;
  for (const TableDef& t : AllTables())
    if (t.database == db && t.maker == maker) out.push_back(&t);
  return out;
}

}  // namespace schema
