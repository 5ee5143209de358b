/*
 * Holds the table of reference lists and, for each Tag, the columns a rename rewrites and the
 * columns that block a delete, then runs those two operations against the database. A caller finds
 * a list with RefListDef, asks with RenameQuestion, and calls RenameReferenceEntry or, before a
 * delete, CountReferences. Both walk the column vectors picked by Tag in their listed order. The
 * vectors are static, so the references handed out stay valid for the whole run.
 */
#include "core/reflists/reference_lists.h"

#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/ui/busy_cursor.h"

namespace {

// Tags 5 to 8 have no row, so RefListDef gives nullptr for them; Tag 9 is the only list kept in
// upper case.
const TRefListDef kLists[] = {
    {1, "dbKLDS", "COMPANY", "Name", "Company Names", "Companies", false},
    {2, "dbKLDS", "PTYPE", "Name", "Product Types", "Product Types", false},
    {3, "dbKLDS", "COMAGENT", "Name", "Agent Names", "Agents", false},
    {4, "dbSHARED", "ICLASS", "Name", "Investment Class Descriptions", "Investment Classes", false},
    {9, "dbKLDS", "TAGS", "Name", "Tags", "Tags", true},
    {10, "dbCONTACT", "ADESCR", "Description", "Activity Descriptions", "Activity Descriptions", false},
    {11, "dbKLDS", "AIXDESC", "Description", "Allocation Descriptions", "Allocation Descriptions", false},
};

// The shared empty answer for every Tag without a cascade or without checks.
const std::vector<TRefColumn> kNone;

// Serves both as the rename cascade and as the delete check of Tag 1.
const std::vector<TRefColumn> kCompanies = {
    {"POLICY", "Company"}, {"ANNUITY", "Company"}, {"STOCK", "Company"}, {"VANN", "Company"}, {"VLIFE", "Company"}};

const std::vector<TRefColumn> kProductTypes = {
    {"POLICY", "ProductType"}, {"ANNUITY", "ProductType"}, {"STOCK", "ProductType"}, {"VANN", "ProductType"},
    {"VANNSA", "ProductType"}, {"VLIFE", "ProductType"},   {"VLIFESA", "ProductType"}};

// The same seven columns as kProductTypes in another order; the sum CountReferences returns does
// not depend on the order.
const std::vector<TRefColumn> kProductTypeChecks = {
    {"POLICY", "ProductType"}, {"ANNUITY", "ProductType"}, {"STOCK", "ProductType"}, {"VANN", "ProductType"},
    {"VLIFE", "ProductType"},  {"VANNSA", "ProductType"},  {"VLIFESA", "ProductType"}};

// Agent renames also reach clients and dependents, ten columns in all, while the delete check
// below keeps eight.
const std::vector<TRefColumn> kAgentRenames = {
    {"PCOMM", "Agent"},       {"ACOMM", "Agent"},      {"SCOMM", "Agent"},     {"POLICY", "AgentName"},
    {"ANNUITY", "AgentName"}, {"STOCK", "AgentName"},  {"VANN", "AgentName"}, {"VLIFE", "AgentName"},
    {"CLIENT", "AgentName"},  {"DEPEND", "AgentName"}};

// Clients and dependents do not keep an agent from being deleted.
const std::vector<TRefColumn> kAgentChecks = {
    {"POLICY", "AgentName"}, {"ANNUITY", "AgentName"}, {"STOCK", "AgentName"}, {"VANN", "AgentName"},
    {"VLIFE", "AgentName"},  {"PCOMM", "Agent"},       {"ACOMM", "Agent"},     {"SCOMM", "Agent"}};

const std::vector<TRefColumn> kClasses = {
    {"ANNUITY", "IClass"}, {"STOCK", "IClass"}, {"VANNSA", "IClass"}, {"VLIFESA", "IClass"}};

// Only a delete check: Tag 11 has no rename cascade.
const std::vector<TRefColumn> kAllocations = {{"AIXALLOC", "AllocationName"}};

}  // namespace

// Linear search in kLists order; the pointer aims into the static table.
const TRefListDef* RefListDef(int tag) {
  for (const TRefListDef& d : kLists)
    if (d.tag == tag) return &d;
  return nullptr;
}

// Tags 9, 10 and 11 get the empty vector, so a rename of those rewrites no referencing column.
const std::vector<TRefColumn>& RenameCascade(int tag) {
  switch (tag) {
    case 1: return kCompanies;
    case 2: return kProductTypes;
    case 3: return kAgentRenames;
    case 4: return kClasses;
    default: return kNone;
  }
}

// Tags 9 and 10 get the empty vector, so CountReferences returns 0 for them and nothing blocks
// their delete.
const std::vector<TRefColumn>& ReferenceChecks(int tag) {
  switch (tag) {
    case 1: return kCompanies;
    case 2: return kProductTypeChecks;
    case 3: return kAgentChecks;
    case 4: return kClasses;
    case 11: return kAllocations;
    default: return kNone;
  }
}

QString CascadeListName(int tag) {
  switch (tag) {
    case 1: return QStringLiteral("Company Names");
    case 2: return QStringLiteral("Product Types");
    case 3: return QStringLiteral("Agent Names");
    case 4: return QStringLiteral("Investment Classes");
    default: return QString();
  }
}

QString RenameQuestion(int tag) {
  return QStringLiteral("All ") + CascadeListName(tag) + QStringLiteral(" in all related tables will be changed.") +
         QStringLiteral("\r\rAre You Sure?");
}

namespace {

// Size of the entry column (CHAR(n)); 0 when unknown.
int EntryColumnSize(const TRefListDef& def) {
  // Reads the column definitions from the table itself; a column the table lacks gives 0, and the
  // new text is then not cut.
  TTable t;
  t.setDatabaseName(QLatin1String(def.database));
  t.setTableName(QLatin1String(def.table));
  t.UpdateFieldDefs();
  const TFieldDef* f = t.FieldDefs().Find(QLatin1String(def.column));
  return f ? f->Size : 0;
}

}  // namespace

int RenameReferenceEntry(int tag, const QString& oldText, const QString& newText, bool renameEntry) {
  const TRefListDef* def = RefListDef(tag);
  if (!def) DatabaseError(QStringLiteral("Unknown reference list"));
  QString value = newText;
  // Upper-casing comes before the cut, so the size applies to the final text.
  if (def->upperCase) value = value.toUpper();
  const int size = EntryColumnSize(*def);
  // With Name CHAR(40), as the catalogue declares it for COMPANY, a 45-character company name
  // keeps its first 40 characters.
  if (size > 0) value = value.left(size);
  // Referencing rows are matched on the trimmed old text, while the entry's own row below is
  // matched on oldText as given.
  const QString oldKey = oldText.trimmed();

  TTransaction tr;
  const std::vector<TRefColumn>& cascade = RenameCascade(tag);
  // Every table is registered before Start: the cascade tables in order, then the list's own
  // table.
  for (const TRefColumn& c : cascade) tr.AddTable(QLatin1String(kRefDatabase), QLatin1String(c.table));
  if (renameEntry) tr.AddTable(QLatin1String(def->database), QLatin1String(def->table));
  tr.Start();
  int rows = 0;
  for (const TRefColumn& c : cascade) {
    const QString col = QLatin1String(c.column);
    rows += tr.Exec(QLatin1String(c.table), QStringLiteral("UPDATE %t SET %1 = ? WHERE %1 = ?").arg(col),
                    {value, oldKey});
    ProcessMessages();
  }
  // The row changed here is not added to the returned count.
  if (renameEntry) {
    const QString key = QLatin1String(def->column);
    tr.Exec(QLatin1String(def->table), QStringLiteral("UPDATE %t SET %1 = ? WHERE %1 = ?").arg(key),
            {value, oldText});
  }
  tr.Commit();
  return rows;
}

int CountReferences(int tag, const QString& text) {
  int count = 0;
  // One COUNT query per check column, summed; Tag 3, for instance, runs eight queries.
  for (const TRefColumn& c : ReferenceChecks(tag)) {
    TQuery q;
    q.setDatabaseName(QLatin1String(kRefDatabase));
    q.SQL() << QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :v").arg(QLatin1String(c.table),
                                                                         QLatin1String(c.column));
    // The text is bound as given, with no trimming and no change of case.
    q.ParamByName(QStringLiteral("v"))->setAsString(text);
    q.Open();
    count += q.Fields(0)->AsInteger();
    q.Close();
    ProcessMessages();
  }
  return count;
}
