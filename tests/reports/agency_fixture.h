// A small agency on temporary folders: the system tables (with the column
// report definitions), the product, commission and payment tables of dbKLDS
// filled with agents, policies with splits and payments over two years, and
// annuities with deposits; and the user's private folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QProcess>
#include <QVariantList>
#include <ostream>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{" << ('"' + l.join("\", \"") + '"').toStdString() << "}";
}

// Types into a box as a user does: enter, select all, type, and leave it.
inline void retype(QWidget* w, const QString& text) {
  auto key = [w](int k, Qt::KeyboardModifiers mods, const QString& t) {
    QKeyEvent press(QEvent::KeyPress, k, mods, t);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, t);
    QApplication::sendEvent(w, &release);
  };
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &in);
  key(Qt::Key_A, Qt::ControlModifier, QString());
  key(Qt::Key_Backspace, Qt::NoModifier, QString());
  for (QChar ch : text) key(ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

struct AgencyFixture : ::testing::Test {
  TempDir dir;
  QString sysDir, dataDir, privDir;
  ScriptedDialogs dialogs;

  void SetUp() override;
  void TearDown() override;
  // Every message shown, for failure output.
  std::string shown() const { return dialogs.texts().join(" | ").toStdString(); }

  // Appends a row to a dbKLDS table: field=value pairs.
  static void add(const QString& table, const QVariantMap& values);
  static int count(const QString& database, const QString& table);
  // pdftotext -layout of a file ("" when the tool fails).
  static QString pdfText(const QString& pdf);
  static int pdfPages(const QString& pdf);
};
