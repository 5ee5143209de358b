// The reference lists: entries that rows name by their text (companies,
// product types, agents, investment classes, tags, activity and allocation
// descriptions), the columns that name them, the rename cascade and the
// reference count that guards a delete.
#pragma once

#include <QString>
#include <vector>

// One list, chosen by the Tag of the reference-list editor.
struct TRefListDef {
  int tag;
  const char* database;  // alias of the list's table
  const char* table;
  const char* column;      // the column shown and edited (the table's key)
  const char* caption;     // the editor's caption
  const char* printTitle;  // title of the printed list
  bool upperCase;          // entries are kept in upper case
};

// The list of a Tag, nullptr for a Tag no list has.
const TRefListDef* RefListDef(int tag);

// A column of a table (of dbKLDS) that names an entry.
struct TRefColumn {
  const char* table;
  const char* column;
};

// The columns a rename rewrites, in order (Tags 1 to 4; empty otherwise).
const std::vector<TRefColumn>& RenameCascade(int tag);
// The columns whose rows keep an entry from being deleted (empty: no check).
const std::vector<TRefColumn>& ReferenceChecks(int tag);
// The name of the list in the rename question ("Company Names").
QString CascadeListName(int tag);

// The rename question of Tags 1 to 4.
QString RenameQuestion(int tag);
inline constexpr const char* kErrorLocatingItem = "Error Locating Selected Item";
inline constexpr const char* kReferencesExist =
    "ERROR: Cannot Delete. References to this item\rstill exist in related tables";
inline constexpr const char* kDeleteSelectedItem = "Delete Selected Item?";

// The database holding the referencing tables.
inline constexpr const char* kRefDatabase = "dbKLDS";

// Renames an entry of a list with a cascade (Tags 1 to 4): every referencing
// column that holds the old text (blanks around it ignored) gets the new
// text, and the entry itself is renamed, all in one transaction. An engine
// error (a table missing or busy, the new text already an entry) leaves
// every table as it was and is thrown. The new text is cut to the entry's
// column size. Returns the number of referencing rows rewritten.
// `renameEntry` false leaves the entry's own row to the caller: a window
// whose row is in edit posts the new name itself (its record lock and
// checked write would otherwise see its own row changed underneath).
int RenameReferenceEntry(int tag, const QString& oldText, const QString& newText, bool renameEntry = true);

// Number of rows that name the entry in the list's reference columns.
int CountReferences(int tag, const QString& text);
