// The program file as built holds none of the test programs' hooks: nothing
// in its environment can make it kill itself half-way through a file
// operation.
#include <gtest/gtest.h>

#include <QFile>

namespace {

// Whether the file holds the text, as 8-bit or as UTF-16 (Qt's literals).
bool holds(const QByteArray& file, const QString& text) {
  const QByteArray wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return file.contains(text.toLatin1()) || file.contains(wide);
}

TEST(ProgramFile, HoldsNoFaultPointOfTheTests) {
  QFile f(QStringLiteral(CORVANTA_PROGRAM));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << CORVANTA_PROGRAM;
  const QByteArray program = f.readAll();
  // What the program does hold is found (the library's file header, the
  // application's name).
  EXPECT_TRUE(holds(program, QStringLiteral("SQLite format 3")));
  EXPECT_TRUE(holds(program, QStringLiteral("Corvanta System-32")));
  for (const QString& hook : {QStringLiteral("CORVANTA_FAULT_POINT"), QStringLiteral("CORVANTA_COMMIT_STEP"),
                              QStringLiteral("corvanta-commit-steps")})
    EXPECT_FALSE(holds(program, hook)) << hook.toStdString();
}

}  // namespace
