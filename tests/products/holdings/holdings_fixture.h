// A data set with one household and the Product Control Center open on it,
// with the holding editors registered; helpers to type into controls and
// to read tables.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <vector>

#include "core/main/main_window.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_center_window.h"
#include "products/center/product_editor.h"
#include "products/center/product_kinds.h"
#include "products/holdings/holding_editors.h"
#include "products/product_commands.h"
#include "../product_test_main.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

inline const QString KLDS = QStringLiteral("dbKLDS");

inline void settle() { SettleEvents(); }

// Types text into a box as the user would (the control marks itself changed).
inline void typeInto(QLineEdit* e, const QString& text) {
  ASSERT_NE(e, nullptr);
  e->setFocus();
  e->setText(text);
  emit e->textEdited(e->text());
}

// Tabs into a box, selects what it holds (Ctrl+A: a data-aware box shows
// its value again on entering, which drops the selection Tab makes), types
// the text key by key and tabs on.
inline void tabTypeAndLeave(QLineEdit* e, const QString& text) {
  ASSERT_NE(e, nullptr);
  e->setFocus(Qt::TabFocusReason);
  PressKey(e, Qt::Key_A, Qt::ControlModifier);
  TypeKeys(e, text);
  PressKey(e, Qt::Key_Tab);
}

// Every row of a table as text, for "nothing changed" comparisons.
inline QStringList dump(const QString& table, const QString& db = KLDS) { return DumpTable(db, table); }

// One value of the first row matching a SQL condition.
inline QVariant valueOf(const QString& table, const QString& field, const QString& where = QStringLiteral("1=1")) {
  TQuery q;
  q.setDatabaseName(KLDS);
  q.SQL() << QStringLiteral("SELECT %1 AS V FROM %2 WHERE %3").arg(field, table, where);
  q.Open();
  const QVariant v = q.IsEmpty() ? QVariant() : q.FieldByName(QStringLiteral("V"))->Value();
  q.Close();
  return v;
}

// Turns an editor's notebook to each page in turn, the one shown last, and
// checks that the page's main control, given in page order, has the
// editor's focus.
inline void ExpectPagesFocusTheirMainControl(QWidget* editor, QTabWidget* pages,
                                             const std::vector<QWidget*>& main) {
  const int shown = pages->currentIndex();
  for (int step = 1; step <= int(main.size()); ++step) {
    const int p = (shown + step) % int(main.size());
    pages->setCurrentIndex(p);
    QWidget* focus = editor->focusWidget();
    EXPECT_TRUE(focus == main[size_t(p)] || main[size_t(p)]->isAncestorOf(focus))
        << "page " << p << ": " << (focus ? focus->objectName().toStdString() : "no focus");
  }
}

class HoldingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"LCLIENT", "POLICY", "ADEPOSIT", "ANNUITY", "SDEPOSIT", "STOCK", "VANNTX", "VANNSA", "VANN", "VLIFETX",
               "VLIFESA", "VLIFE", "OASSETS", "AGENTAPP", "PCRD", "SCOMM", "PRBALHST", "CIMAGE", "COMPANY", "PTYPE",
               "COMAGENT", "ICLASS", "RECCODE", "CUSIP"});
    AddRow(KLDS, "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Zimmer, Zoe"}});
    main = OpenProductMain();
    RegisterHoldingEditors(*main);
    settle();
    ASSERT_NE(OpenCenterOn(7, 0), nullptr);
  }
  void TearDown() override {
    CloseTestMain(main);
    for (int kind : {pkStock, pkVAnnuity, pkVLife}) SetProductEditor(kind, {});
  }
  // New > <kind> with the editor driven by `step`.
  template <class Editor>
  void create(int kind, std::function<int(Editor&)> step) {
    for (QAction* a : fmProductE1->PopupMenuNew->actions())
      if (a->data().toInt() == kind) {
        script.expect<Editor>(step);
        a->trigger();
      }
    settle();
  }
  // Opens the listed product with this number in its editor.
  template <class Editor>
  void open(const QString& number, std::function<int(Editor&)> step) {
    TMemTable& m = fmProductE1->MTProduct;
    bool found = false;
    for (m.First(); !m.Eof(); m.Next())
      if (m.FieldByName(QStringLiteral("Number"))->AsString() == number) {
        found = true;
        break;
      }
    ASSERT_TRUE(found) << number.toStdString();
    script.expect<Editor>(step);
    fmProductE1->OpenBtnClick();
    settle();
  }
  QString listed(const char* field) { return fmProductE1->MTProduct.FieldByName(QLatin1String(field))->AsString(); }

  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs dialogs;
  TModalScript script;
  TfmMain* main = nullptr;
};
