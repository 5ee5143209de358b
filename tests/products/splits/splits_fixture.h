// Shared fixture of the commission, receipts and tracking tests: data
// folders with the product tables, a policy, annuity and fund of two
// persons, and the scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>

#include "core/main/main_window.h"
#include "products/product_commands.h"
#include "products/splits/splits_commands.h"

#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "../product_test_main.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

inline const QString KLDS = QStringLiteral("dbKLDS");

inline void settle() { SettleEvents(); }

// Types a text into a data-aware edit as a user would (focus, typing, leave).
inline void typeInto(QLineEdit* edit, const QString& text) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &in);
  edit->setText(text);
  emit edit->textEdited(text);
}

// Every row of a table as "field=value" lines of the given fields.
inline QStringList rows(const QString& table, const QStringList& fields) {
  TTable t;
  t.setDatabaseName(KLDS);
  t.setTableName(table);
  t.Open();
  QStringList out;
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList cells;
    for (const QString& f : fields) cells << t.FieldByName(f)->AsString();
    out << cells.join(QLatin1Char('|'));
  }
  t.Close();
  return out;
}

// The text of a PDF file (pdftotext, layout kept).
inline QString pdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class SplitsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"LCLIENT", "CLIENT", "DEPEND", "POLICY", "ADEPOSIT", "ANNUITY", "SDEPOSIT", "STOCK", "VANNTX",
               "VANNSA", "VANN", "VLIFETX", "VLIFESA", "VLIFE", "OASSETS", "AGENTAPP", "PCRD", "PCOMM", "PCOMML",
               "PPAY", "ACOMM", "ACOMML", "SCOMM", "SCOMML", "AIXALLOC", "PRBALHST", "UNDERW", "UWTYPES", "CIMAGE",
               "COMAGENT", "MAILLIST", "COMPANY"});
    AddRow(KLDS, "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Zimmer, Zoe"}});
    AddRow(KLDS, "LCLIENT", {{"ClientID", 7}, {"DependentID", 1}, {"SearchName", "Zimmer, Al"}});
    AddRow(KLDS, "LCLIENT", {{"ClientID", 9}, {"DependentID", 0}, {"SearchName", "Abbott, Ann"}});
    AddRow(KLDS, "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "P-100"},
                            {"Company", "Acme Life"}, {"Status", "A"}});
    AddRow(KLDS, "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 2}, {"Number", "P-200"},
                            {"Company", "Acme Life"}, {"Status", "A"}});
    AddRow(KLDS, "ANNUITY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 2}, {"Number", "A-200"},
                             {"Company", "Safe Annuity"}, {"Status", "A"}, {"SubType", "0"}});
    AddRow(KLDS, "VANN", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "V-900"},
                          {"Company", "Var Co"}, {"Status", "A"}});
    AddRow(KLDS, "COMAGENT", {{"Name", "Smith, Al"}, {"AgentNo", "A1"}});
    AddRow(KLDS, "COMAGENT", {{"Name", "Jones, Bo"}, {"AgentNo", "B2"}});
  }

  // The main window with the product and tracking commands registered.
  void startMain() {
    main = OpenProductMain();
    RegisterSplitsAndTrackingCommands(*main);
    settle();
  }
  void stopMain() {
    if (main) CloseTestMain(main);
  }

  TfmMain* main = nullptr;
  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs dialogs;
};
