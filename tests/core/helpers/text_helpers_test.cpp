/*
 * Tests string helpers. They trim control characters and blanks from the ends and split a path
 * into folder, name and extension. They split comma lists and compare them without regard to case.
 * They build a client's shown name from name parts or from a table's current row, and copy a user
 * list while dropping the administrator login.
 */
#include "core/helpers/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/db/field.h"
#include "platform/db/mem_table.h"

namespace {

struct TrimCase {
  QString in;
  QString trimmed;
  QString rightTrimmed;
};

TEST(StrTrim, CutsCodesUpTo32OnlyAtTheEnds) {
  // Codes 1 and 31 are control characters, not blanks, yet are trimmed like them.
  const QString ctl = QString(QChar(1)) + QChar(31);
  const TrimCase cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"abc", "abc", "abc"},
      {"  a b  ", "a b", "  a b"},
      {"\t\r\nx\r\n", "x", "\t\r\nx"},
      {ctl + "x" + ctl, "x", ctl + "x"},
      // No-break space (160) and other characters above 32 stay.
      {QString(QChar(160)) + "x" + QChar(160), QString(QChar(160)) + "x" + QChar(160),
       QString(QChar(160)) + "x" + QChar(160)},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(StrTrim(c.in), c.trimmed) << c.in.toStdString();
    EXPECT_EQ(StrTrimRight(c.in), c.rightTrimmed) << c.in.toStdString();
  }
}

TEST(SplitPath, FolderNameAndExtension) {
  struct Case {
    QString path, folder, name, ext;
  };
  const Case cases[] = {
      {"C:\\data\\client.db", "C:\\data", "client", "db"},
      {"C:\\my.dir\\file", "C:\\my.dir", "file", "<as passed>"},
      {"C:\\data\\list.2024.txt", "C:\\data", "list", "2024.txt"},
      {"client.db", "", "client", "db"},
      {"noext", "", "noext", "<as passed>"},
      {"C:\\data\\", "C:\\data", "", "<as passed>"},
      {"C:\\data\\.hidden", "C:\\data", "", "hidden"},
      {"C:\\data\\name.", "C:\\data", "name", ""},
      {"", "", "", "<as passed>"},
      {"/home/agent/data/CLIENT.DB", "/home/agent/data", "CLIENT", "DB"},
      {"/srv/x.y/file", "/srv/x.y", "file", "<as passed>"},
  };
  for (const Case& c : cases) {
    // Placeholders show which outputs are written: folder and name are replaced in every case, ext
    // only when a dot is found.
    QString folder = "junk", name = "junk", ext = "<as passed>";
    SplitPath(c.path, folder, name, ext);
    EXPECT_EQ(folder, c.folder) << c.path.toStdString();
    EXPECT_EQ(name, c.name) << c.path.toStdString();
    EXPECT_EQ(ext, c.ext) << c.path.toStdString();
  }
}

TEST(SplitCommaList, AppendsNonEmptyPiecesUntrimmed) {
  struct Case {
    QString text;
    QStringList items;
  };
  // Empty pieces are dropped but blanks stay, so " " is an item of its own.
  const Case cases[] = {
      {",a,,b,", {"a", "b"}},
      {"a, b", {"a", " b"}},
      {"", {}},
      {",,,", {}},
      {" ", {" "}},
      {"single", {"single"}},
  };
  for (const Case& c : cases) {
    QStringList list;
    SplitCommaList(list, c.text);
    EXPECT_EQ(list, c.items) << c.text.toStdString();
  }
  // Items are appended after what the list already holds.
  QStringList kept{"x"};
  SplitCommaList(kept, "y,z");
  EXPECT_EQ(kept, (QStringList{"x", "y", "z"}));
}

TEST(CommaListTests, AllAndAny) {
  struct Case {
    QString a, b;
    bool all, any;
  };
  // A list with no items counts as contained in any list, so both tests pass even against an empty
  // one. Letter case is ignored, but blanks and partial words are not.
  const Case cases[] = {
      {"", "", true, true},
      {"", "a,b", true, true},
      {",,", "a", true, true},  // only empty pieces: no items
      {"a", "", false, false},
      {"a", ",", false, false},
      {"A,b", "b,a,c", true, true},
      {"x,y", "a,y", false, true},
      {"x", "a,b", false, false},
      {"vip", "VIP,Golf", true, true},   // letter case does not matter
      {" vip", "vip", false, false},     // blanks are part of an item
      {"vi", "vip", false, false},       // whole items only
      {"a,a", "a", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllItemsIn(c.a, c.b), c.all) << c.a.toStdString() << " / " << c.b.toStdString();
    EXPECT_EQ(AnyItemIn(c.a, c.b), c.any) << c.a.toStdString() << " / " << c.b.toStdString();
  }
}

TEST(ClientDisplayName, NameRules) {
  struct Case {
    QString last, first, mi, company, shown;
  };
  // First name, middle initial and last name are joined with single blanks, skipping empties. The
  // company is shown only when first and last names are both empty, so a middle initial alone
  // gives way to it.
  const Case cases[] = {
      {"Smith", "John", "Q", "Acme", "John Q Smith"},
      {"Smith", "John", "", "Acme", "John Smith"},
      {"Smith", "", "", "Acme", "Smith"},
      {"Smith", "", "Q", "", "Q Smith"},
      {"", "", "", "Acme Corp", "Acme Corp"},
      {"", "", "Q", "Acme Corp", "Acme Corp"},
      {"", "", "", "", ""},
      {"", "John", "Q", "Acme", "John Q"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientDisplayName(c.last, c.first, c.mi, c.company), c.shown) << c.shown.toStdString();
}

TEST(ClientDisplayName, FromTheCurrentRow) {
  TMemTable rows;
  rows.FieldDefs().Add("LastName", ftString, 20);
  rows.FieldDefs().Add("FirstName", ftString, 15);
  rows.FieldDefs().Add("MI", ftString, 1);
  rows.FieldDefs().Add("Company", ftString, 40);
  rows.Open();
  rows.AppendRecord({"Smith", "John", "Q", "Acme"});
  // Null field values read as empty names, so the second row falls back to the company.
  rows.AppendRecord({QVariant(), QVariant(), QVariant(), "Acme Corp"});
  rows.First();
  EXPECT_EQ(ClientDisplayName(rows), "John Q Smith");
  rows.Next();
  EXPECT_EQ(ClientDisplayName(rows), "Acme Corp");
}

TEST(FillUserListFrom, DropsAdministratorKeepsOrder) {
  // The list is cleared first. Administrator is left out in any letter case, and the rest keep
  // their order.
  QStringList list{"stale"};
  FillUserListFrom(list, {"zed", "Administrator", "amy"});
  EXPECT_EQ(list, (QStringList{"zed", "amy"}));
  FillUserListFrom(list, {"bob", "amy"});
  EXPECT_EQ(list, (QStringList{"bob", "amy"}));
  FillUserListFrom(list, {"ADMINISTRATOR", "bob"});
  EXPECT_EQ(list, (QStringList{"bob"}));
  FillUserListFrom(list, {});
  EXPECT_TRUE(list.isEmpty());
}

}  // namespace
