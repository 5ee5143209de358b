/*
 * Writes escaped strings, lists, a timestamp, an integer and a boolean through one TUIniFile,
 * matches the raw file text, then reads the values back with another instance using differently
 * cased section and key names.
 */
#include <gtest/gtest.h>

#include "backup/ui_ini_file.h"
#include "backup_test_util.h"
#include "support/temp_dir.h"

TEST(UIniFile, StoresEscapedValuesListsAndStamps) {
  TempDir dir;
  const QString name = dir.file("set.ini");
  {
    TUIniFile ini(name);
    EXPECT_TRUE(ini.WriteEscaped("UBACKPro", "BackupDestination", "C:\\Data"));
    EXPECT_TRUE(ini.WriteList("UBACKPro", "IncludeNames", {"C:\\DATA\\*.* /S", "", "D:\\X.DB"}));
    EXPECT_TRUE(ini.WriteList("UBACKPro", "ExcludeNames", {}));
    EXPECT_TRUE(ini.WriteStamp("UBACKPro", "Created", QDateTime(QDate(2026, 12, 12), QTime(9, 5))));
    EXPECT_TRUE(ini.WriteEscaped("UBACKPro", "Comment", "Agent's\tbackup \u00E9"));
    EXPECT_TRUE(ini.WriteInteger("UBACKPro", "Magicnumber", 2059128029));
    EXPECT_TRUE(ini.WriteBool("UBACKPro", "SpanDisks", true));
  }
  const QByteArray text = readFileBytes(name);
  EXPECT_TRUE(text.contains("BackupDestination=C:\\x5CData\r\n")) << text.toStdString();
  // Every list item is followed by a \x09 tab escape, so the empty middle item shows as two tabs
  // in a row and the last item still ends with one.
  EXPECT_TRUE(text.contains("IncludeNames=C:\\x5CDATA\\x5C*.* /S\\x09\\x09D:\\x5CX.DB\\x09\r\n"));
  EXPECT_TRUE(text.contains("Created=2026/12/12 09:05:00\r\n"));
  EXPECT_TRUE(text.contains("Comment=Agent\\x27s\\x09backup \\xE9\r\n"));
  EXPECT_TRUE(text.contains("SpanDisks=1\r\n"));

  TUIniFile ini(name);
  EXPECT_EQ(ini.ReadEscaped("ubackpro", "backupdestination", ""), "C:\\Data");
  EXPECT_EQ(ini.ReadEscaped("UBACKPro", "Missing", "a\\x41"), "aA");  // the default is read the same way
  // Seeded with a stale entry to show ReadList replaces the list instead of appending, and that an
  // empty stored list clears it.
  QStringList list{"stale"};
  ini.ReadList("UBACKPro", "IncludeNames", list);
  EXPECT_EQ(list, (QStringList{"C:\\DATA\\*.* /S", "", "D:\\X.DB"}));
  ini.ReadList("UBACKPro", "ExcludeNames", list);
  EXPECT_TRUE(list.isEmpty());
  const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
  EXPECT_EQ(ini.ReadStamp("UBACKPro", "Created", def), QDateTime(QDate(2026, 12, 12), QTime(9, 5)));
  EXPECT_EQ(ini.ReadStamp("UBACKPro", "Missing", def), def);
  EXPECT_EQ(ini.ReadEscaped("UBACKPro", "Comment", ""), "Agent's\tbackup \u00E9");
  EXPECT_EQ(ini.ReadInteger("UBACKPro", "Magicnumber", -1), 2059128029);
  ini.WriteString("UBACKPro", "Broken", "2026/99/12 09:05:00");
  // A month out of range throws instead of falling back to the default.
  EXPECT_THROW(ini.ReadStamp("UBACKPro", "Broken", def), std::invalid_argument);
}
