// A main window with the Product Control Center open on one person and the
// real product editors registered; helpers to type into data-aware boxes as
// a user does (the focus changes are sent by hand: the window is offscreen).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "core/main/main_window.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_center_window.h"
#include "products/center/product_editor.h"
#include "products/center/product_kinds.h"
#include "products/editors/register_editors.h"
#include "products/product_commands.h"
#include "../product_test_main.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

inline void settle() { SettleEvents(); }

inline void focusIn(QWidget* w) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &in);
}
inline void focusOut(QWidget* w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

// Types into a box and leaves it.
inline void type(QWidget* w, const QString& text) {
  auto* e = dynamic_cast<TDBCustomEdit*>(w);
  ASSERT_NE(e, nullptr) << "not an edit";
  focusIn(e);
  e->setText(text);
  emit e->textEdited(text);
  focusOut(e);
}

// Picks an item of a fixed list by its text and leaves the box.
inline void pick(QWidget* w, const QString& item) {
  auto* c = qobject_cast<QComboBox*>(w);
  ASSERT_NE(c, nullptr);
  focusIn(c);
  const int i = c->findText(item);
  ASSERT_GE(i, 0) << item.toStdString();
  c->setCurrentIndex(i);
  emit c->activated(i);
  focusOut(c);
}

inline QString KLDS() { return QStringLiteral("dbKLDS"); }

inline QVariant Value(const QString& table, const QString& field, int row = 0) {
  TTable t;
  t.setDatabaseName(KLDS());
  t.setTableName(table);
  t.Open();
  t.First();
  for (int i = 0; i < row; ++i) t.Next();
  QVariant v = t.Eof() ? QVariant() : t.FieldByName(field)->Value();
  t.Close();
  return v;
}

inline int RowCount(const QString& table, const QString& db = KLDS()) { return TableRowCount(db, table); }

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"LCLIENT", "CLIENT", "DEPEND", "POLICY", "ADEPOSIT", "ANNUITY", "SDEPOSIT", "STOCK", "VANNTX",
               "VANNSA", "VANN", "VLIFETX", "VLIFESA", "VLIFE", "OASSETS", "AGENTAPP", "PCRD", "PCOMM", "PPAY",
               "ACOMM", "AIXALLOC", "AIXDESC", "SCOMM", "PRBALHST", "UNDERW", "CIMAGE", "COMPANY", "PTYPE",
               "COMAGENT", "ZIPCODE"});
    AddRow(KLDS(), "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Zimmer, Zoe"}});
    main = OpenProductMain();
    RegisterProductEditors(*main);
    settle();
    ASSERT_NE(OpenCenterOn(7, 0), nullptr);
  }
  void TearDown() override {
    CloseTestMain(main);
    for (const TProductKind& k : ProductKinds()) SetProductEditor(k.code, {});
  }
  // Runs the New menu item of a kind; the script drives the editor.
  void newProduct(int kind) {
    for (QAction* a : fmProductE1->PopupMenuNew->actions())
      if (a->data().toInt() == kind) a->trigger();
    settle();
  }
  // Opens the list's current product.
  void openProduct() {
    fmProductE1->OpenBtnClick();
    settle();
  }
  // Opens a product written straight into its table.
  void openExisting(int kind, int seq) {
    fmProductE1->BuildProductList();
    fmProductE1->SelectProduct(int16_t(seq), kind);
    openProduct();
  }
  template <class W>
  static W* child(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs dialogs;
  TfmMain* main = nullptr;
};
