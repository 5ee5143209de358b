// Every masked box (phone numbers, state, ZIP code and its four, middle
// initial, social security number, tax ID, height, dates and counts) of the
// windows the commands open and of the editors they open, typed into as a
// new user types: Tab into the emptied box, or a click into its empty part,
// then the characters, without Home first. What is typed fills the box from
// its first blank and is what the row holds after Save (or, in a box
// without a table, what the box holds).
#include "program_fixture.h"

#include <QtTest/QTest>

#include "clients/client_window.h"
#include "clients/activities/activity_tab.h"
#include "clients/dependents/dependents.h"
#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_navigator.h"

using namespace app_test;

namespace {

// A box's mask: its field's when it is bound (the box may show it only once
// it is entered), else its own.
QString MaskOf(QLineEdit* box) {
  if (auto* d = dynamic_cast<TDataControl*>(box); d && d->Field() && !d->Field()->EditMask().isEmpty())
    return ParseEditMask(d->Field()->EditMask()).qtMask;
  return box->inputMask();
}

// What a user types to fill a mask (`round` varies the digits and letters),
// and the text the box then shows.
struct TFill {
  QString typed, shown;
};
TFill FillFor(const QString& qtMask, int round) {
  TFill out;
  const QString body = qtMask.left(qtMask.lastIndexOf(QLatin1Char(';')));
  // A date: a real one.
  if (body == QLatin1String("99/99/9999") || body == QLatin1String("00/00/0000")) {
    out.typed = round == 0 ? QStringLiteral("03152024") : QStringLiteral("11302023");
    out.shown = out.typed.left(2) + QLatin1Char('/') + out.typed.mid(2, 2) + QLatin1Char('/') + out.typed.mid(4);
    return out;
  }
  static const QString letters = QStringLiteral("AaNnXx");
  int n = round * 3;
  int caseMode = 0;  // 1 upper, -1 lower
  for (int i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (c == QLatin1Char('>')) { caseMode = 1; continue; }
    if (c == QLatin1Char('<')) { caseMode = -1; continue; }
    if (c == QLatin1Char('!')) { caseMode = 0; continue; }
    if (c == QLatin1Char('\\')) {
      out.shown += body[++i];
      continue;
    }
    QChar typed;
    if (QStringLiteral("90Dd#HhBb").contains(c)) typed = QChar('1' + (n++ % 9));
    else if (letters.contains(c)) typed = QChar('k' + (n++ % 8));
    else {
      out.shown += c;
      continue;
    }
    out.typed += typed;
    out.shown += caseMode > 0 ? typed.toUpper() : caseMode < 0 ? typed.toLower() : typed;
  }
  return out;
}

// The control before `box` in the Tab order that the focus can rest on.
QWidget* BeforeInTabOrder(QLineEdit* box) {
  for (QWidget* w = box->previousInFocusChain(); w && w != box; w = w->previousInFocusChain())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == box->window() &&
        !w->isAncestorOf(box))
      return w;
  return nullptr;
}

// One box typed into: what it should hold, and where its row lives.
struct TTyped {
  QPointer<QLineEdit> box;
  QString name;
  QString expected;  // the stored value, or the box's text without a table
  QString database, table, field;
  QVariantList key;  // primary key of its row
};

// The primary key of the dataset's current row, through a table opened on
// the same file.
bool RowOf(TDataSet* ds, TTyped& t) {
  auto* table = dynamic_cast<TTable*>(ds);
  if (!table) return false;
  t.database = table->DatabaseName();
  t.table = table->TableName();
  TTable fresh;
  fresh.setDatabaseName(t.database);
  fresh.setTableName(t.table);
  fresh.Open();
  // A table without a key holds one row (the agent's settings).
  if (fresh.hasPrimaryIndex())
    for (int i = 0; i < fresh.IndexFieldCount(); ++i) t.key << ds->FieldByName(fresh.IndexFields(i)->FieldName())->Value();
  fresh.Close();
  return true;
}

QString Stored(const TTyped& t) {
  TTable fresh;
  fresh.setDatabaseName(t.database);
  fresh.setTableName(t.table);
  fresh.Open();
  const bool found = t.key.isEmpty() ? fresh.RecordCount() == 1 : fresh.FindKey(t.key);
  const QString v = found ? fresh.FieldByName(t.field)->AsString() : QStringLiteral("<no row>");
  fresh.Close();
  return v;
}

// Empties a box as a user does (into it, select all, Delete, away).
void Empty(QLineEdit* box) {
  box->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClick(box, Qt::Key_Tab);
}

// Types into every masked box of the window that shows on the current page
// (once each), after Tab (round 0) or a click into its empty part (round 1).
void TypeIntoMaskedBoxes(QWidget* form, const QString& window, int round, QList<TTyped>& typed, QStringList& problems) {
  ForEachPage(form, [&](const QString&) {
    for (QLineEdit* box : form->findChildren<QLineEdit*>()) {
      if (!box->isVisible() || !box->isEnabled() || box->isReadOnly() || box->window() != form->window()) continue;
      const QString mask = MaskOf(box);
      if (mask.isEmpty()) continue;
      bool seen = false;
      for (const TTyped& t : typed) seen = seen || t.box == box;
      if (seen) continue;
      TTyped t;
      t.box = box;
      t.name = box->objectName();
      const TFill fill = FillFor(mask, round);
      Empty(box);
      if (round == 0) {
        QWidget* before = BeforeInTabOrder(box);
        if (before) {
          before->setFocus(Qt::OtherFocusReason);
          QTest::keyClick(before, Qt::Key_Tab);
        }
        // Tab from a grid or a notes box moves in that control: the box is
        // entered by Tab from the control before it all the same.
        if (QApplication::focusWidget() != box) box->setFocus(Qt::TabFocusReason);
      } else {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
      }
      if (QApplication::focusWidget() != box) {
        problems << window + QLatin1Char(' ') + t.name + QStringLiteral(": does not take the focus");
        continue;
      }
      QTest::keyClicks(box, fill.typed);
      const QString shown = box->displayText();
      QTest::keyClick(box, Qt::Key_Tab);
      auto* d = dynamic_cast<TDataControl*>(box);
      if (d && d->Field() && d->DataSource() && RowOf(d->DataSource()->DataSet(), t)) {
        t.field = d->DataField();
        const bool literals = ParseEditMask(d->Field()->EditMask()).saveLiterals;
        // Without its literals the value is the typed characters alone.
        t.expected = literals ? fill.shown : QString();
        if (!literals)
          for (QChar c : fill.shown)
            if (c.isLetterOrNumber()) t.expected += c;
      } else {
        t.expected = fill.shown;
        if (shown != fill.shown)
          problems << QStringLiteral("%1 %2: shows \"%3\", typed \"%4\"").arg(window, t.name, shown, fill.typed);
      }
      typed << t;
    }
  });
}

// Saves what the window holds as the user does: its Save (or OK) button,
// else its navigator's Post.
bool ClickSave(QWidget* form) {
  for (const char* name : {"SaveBtn", "OKBtn", "OkBtn", "BitBtn1"}) {
    auto* b = form->findChild<QAbstractButton*>(QLatin1String(name));
    if (b && b->isVisible() && b->isEnabled()) {
      QTest::mouseClick(b, Qt::LeftButton);
      settle();
      return true;
    }
  }
  for (QWidget* w : form->findChildren<QWidget*>()) {
    auto* nav = dynamic_cast<TDBNavigator*>(w);
    QToolButton* post = nav ? nav->Button(nbPost) : nullptr;
    if (post && post->isVisible() && post->isEnabled()) {
      QTest::mouseClick(post, Qt::LeftButton);
      settle();
      return true;
    }
  }
  return false;
}

// The check after Save: each bound box's row holds what was typed.
void CheckStored(const QString& window, const QList<TTyped>& typed, QStringList& problems) {
  for (const TTyped& t : typed) {
    if (t.table.isEmpty()) continue;
    const QString stored = Stored(t);
    if (stored != t.expected)
      problems << QStringLiteral("%1 %2: %3.%4 holds \"%5\", not \"%6\"")
                      .arg(window, t.name, t.table, t.field, stored, t.expected);
  }
}

}  // namespace

class MaskedBoxes : public Program {
 protected:
  // Both rounds on a window that stays open (a child window) or on a modal
  // one `open` shows each time.
  void Walk(const QString& window, const std::function<void(const std::function<void(QWidget*)>&)>& show) {
    for (int round = 0; round < 2; ++round) {
      QList<TTyped> typed;
      show([&](QWidget* form) {
        QApplication::setActiveWindow(form->window());
        settle();
        TypeIntoMaskedBoxes(form, window, round, typed, problems_);
        if (std::any_of(typed.begin(), typed.end(), [](const TTyped& t) { return !t.table.isEmpty(); }) &&
            !ClickSave(form))
          problems_ << window + QStringLiteral(": no Save");
      });
      SCOPED_TRACE(window.toStdString());
      CheckStored(window + (round ? QStringLiteral(" after a click") : QStringLiteral(" after Tab")), typed, problems_);
      boxes_ += int(typed.size());
      if (typed.isEmpty() && round == 0) windowsWithout_ << window;
    }
  }
  void WalkModal(const QString& window, const std::function<void()>& open) {
    Walk(window, [&](const std::function<void(QWidget*)>& act) {
      TModalScript modal;
      bool shown = false;
      modal.next([&](TForm& f) {
        shown = true;
        settle();
        act(&f);
        return int(mrCancel);
      });
      open();
      settle();
      if (!shown) problems_ << window + QStringLiteral(": showed no window");
    });
  }
  QStringList problems_;
  QStringList windowsWithout_;
  int boxes_ = 0;
};

TEST_F(MaskedBoxes, TypingAfterTabOrAClickFillsEveryMaskedBoxAndReachesItsRow) {
  for (const TCommandDef& c : MainCommands()) {
    if (c.hidden || c.kind == TCommandKind::Own) continue;
    const QString item = QLatin1String(c.name);
    if (c.kind == TCommandKind::Modal) {
      WalkModal(item, [&] { main_->Item(item)->trigger(); });
      continue;
    }
    Walk(item, [&](const std::function<void(QWidget*)>& act) {
      const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
      main_->Item(item)->trigger();
      settle();
      for (QMdiSubWindow* s : main_->MdiArea()->subWindowList()) {
        if (before.contains(s) || !s->isVisible()) continue;
        main_->MdiArea()->setActiveSubWindow(s);
        settle();
        act(s->widget());
        s->close();
        settle();
      }
    });
  }
  main_->ClientsEditClick();
  settle();
  ASSERT_NE(fmClient, nullptr);
  WalkModal(QStringLiteral("dependent editor"), [&] { AddDependent(*fmClient); });
  WalkModal(QStringLiteral("activity editor"), [&] { ScheduleClientActivity(*fmClient, 0); });
  WalkModal(QStringLiteral("client summary"), [&] {
    fmClient->findChild<QAction*>(QStringLiteral("ClientSummary1"))->trigger();
  });
  EXPECT_TRUE(problems_.isEmpty()) << problems_.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join(QStringLiteral(" | ")).toStdString();
  // The client window, the dependent editor, the agent's own setup, the
  // agents' and brokers' directories and the activity editor.
  for (const char* w : {"ClientsEdit", "dependent editor", "AgentSetup2", "AgentsEdit1", "Brokers1", "activity editor"})
    EXPECT_FALSE(windowsWithout_.contains(QLatin1String(w))) << w << " has no masked box";
  EXPECT_GE(boxes_, 90);
}
