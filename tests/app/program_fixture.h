// The whole program started once per test executable on a program folder of
// its own with the small sample agency, and what the window tests ask of
// every window a command opens.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "app/sample_agency.h"
#include "core/main/main_window.h"
#include "platform/ui/form.h"
#include "platform/win/help.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace app_test {

inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// One program for the whole executable: starting it lays out a program
// folder and opens every database.
class Program : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The monitor screen.cpp asks the platform for.
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
    home_ = new TempDir;
    dialogs_ = new ScriptedDialogs;
    QString error;
    main_ = StartWholeProgram(home_->path(), &error);
    ASSERT_NE(main_, nullptr) << error.toStdString();
    SeedSampleAgency(*main_);
    // The help pages as they come with the program.
    SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
    settle();
  }
  static void TearDownTestSuite() {
    if (main_) {
      for (QMdiSubWindow* s : main_->MdiArea()->subWindowList()) s->close();
      settle();
      main_->FormClose();
      delete main_;
      main_ = nullptr;
    }
    settle();
    delete dialogs_;
    delete home_;
  }
  void TearDown() override {
    for (QMdiSubWindow* s : main_->MdiArea()->subWindowList()) s->close();
    settle();
  }

  inline static TfmMain* main_ = nullptr;
  inline static TempDir* home_ = nullptr;
  inline static ScriptedDialogs* dialogs_ = nullptr;
};

// The frame's workspace, where child windows live.
inline QSize Workspace(TfmMain& main) { return main.MdiArea()->viewport()->size(); }

// A widget the window's own code made, not a part of a compound control.
inline bool OwnControl(const QWidget* w, const QWidget* window) {
  if (w->objectName().startsWith(QLatin1String("qt_"))) return false;
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QTabBar*>(p) || qobject_cast<const QMdiSubWindow*>(p))
      return false;
    if (qobject_cast<const QAbstractItemView*>(p) && !p->isWindow()) return false;
    if (p->isWindow()) break;
  }
  return true;
}

// Not hidden by the window: on any page of a tab or page stack, but not
// hidden by itself or by a panel on the way.
inline bool Shown(const QWidget* w, const QWidget* window) {
  for (const QWidget* c = w; c && c != window; c = c->parentWidget()) {
    if (c->isWindow()) return false;
    if (qobject_cast<const QStackedWidget*>(c->parentWidget())) continue;
    if (c->isHidden()) return false;
  }
  return true;
}

// Inside the window itself, not in a window of its own that it owns.
inline bool InWindow(const QWidget* w, const QWidget* window) {
  for (const QWidget* c = w; c && c != window; c = c->parentWidget())
    if (c->isWindow()) return false;
  return true;
}

// The button a tool bar shows when it is too narrow for its buttons: the
// toolkit makes it, but the user meets it like any other button.
inline bool IsOverflowButton(const QWidget* w) {
  return w->objectName() == QLatin1String("qt_toolbar_ext_button") && qobject_cast<const QToolBar*>(w->parentWidget());
}

// A control that takes input or is a button.
inline bool TakesInput(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
      qobject_cast<const QAbstractSpinBox*>(w))
    return true;
  // Lists, grids and outlines take the focus and keys too.
  if (qobject_cast<const QAbstractItemView*>(w) && !qobject_cast<const QHeaderView*>(w)) return true;
  // A read-only box the focus reaches is read out too.
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly() || (e->focusPolicy() & Qt::TabFocus);
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
  if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return !t->isReadOnly();
  return false;
}

// What a screen reader says the control is called; a name of punctuation
// alone (a "..." button) says nothing.
inline QString AccessibleNameOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  const QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
  for (QChar c : name)
    if (c.isLetterOrNumber()) return name;
  return QString();
}

// A name that still carries the "&" marking a caption's letter (an "&"
// standing alone, as in "Hidden & System", is text).
inline bool HasMnemonicMark(const QString& name) {
  static const QRegularExpression mark(QStringLiteral("&\\S"));
  return mark.match(name).hasMatch();
}

// Controls of a window that take input but have no accessible name, or
// one that still carries the "&" of its caption: shown or hidden (a hidden
// one shows when the window's state changes), tool bars' overflow buttons
// included.
inline QStringList Unnamed(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!(OwnControl(w, window) || IsOverflowButton(w)) || !InWindow(w, window) || !TakesInput(w)) continue;
    const QString name = AccessibleNameOf(w);
    if (name.isEmpty() || HasMnemonicMark(name))
      out << QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(w->metaObject()->className()), w->objectName(), name);
    // The text box inside an editable list or a number box has the focus
    // while the user types there (named once it shows).
    auto* inner = qobject_cast<QAbstractSpinBox*>(w) ? w->findChild<QLineEdit*>()
                  : qobject_cast<QComboBox*>(w)       ? static_cast<QComboBox*>(w)->lineEdit()
                                                      : nullptr;
    if (inner && w->isVisible() && AccessibleNameOf(inner).isEmpty())
      out << QStringLiteral("the text box of %1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
  }
  return out;
}

// Items of a menu (and its submenus) whose accessible name is empty or
// carries an "&".
inline QStringList UnnamedMenuItems(QMenu* menu) {
  QStringList out;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
  for (int i = 0; iface && i < iface->childCount(); ++i) {
    QAccessibleInterface* item = iface->child(i);
    if (!item || item->role() == QAccessible::Separator) continue;
    const QString name = item->text(QAccessible::Name);
    if (name.trimmed().isEmpty() || HasMnemonicMark(name)) out << menu->title() + QStringLiteral(" > \"") + name + QLatin1Char('"');
  }
  for (QAction* a : menu->actions())
    if (a->menu()) out << UnnamedMenuItems(a->menu());
  return out;
}

// A grid header that shows a table's column name instead of a caption:
// one word with a dot inside ("C.Address1"), an underscore, a small letter
// followed by a capital ("NoteID"), a word followed by a digit
// ("Address1"; a letter and a digit, "J1", is a caption) or a run of
// capitals followed by a small letter ("IRAType").
inline bool IsColumnName(const QString& header) {
  static const QRegularExpression shape(
      QStringLiteral("^\\S*([A-Za-z]\\.[A-Za-z]|_|[a-z][A-Z]|[A-Za-z]{2}[0-9]|[A-Z]{2,}[a-z])\\S*$"));
  return shape.match(header.trimmed()).hasMatch();
}

// Headers of the window's visible grids that are column names.
inline QStringList RawHeaders(QWidget* window) {
  QStringList out;
  for (QHeaderView* h : window->findChildren<QHeaderView*>()) {
    if (h->orientation() != Qt::Horizontal || !h->isVisible() || !h->model()) continue;
    for (int c = 0; c < h->count(); ++c) {
      if (h->isSectionHidden(c)) continue;
      const QString text = h->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (IsColumnName(text))
        out << QStringLiteral("%1: \"%2\"").arg(h->parentWidget() ? h->parentWidget()->objectName() : QString(), text);
    }
  }
  return out;
}

// Where a text of `width` pixels is drawn across a span of the grid from
// `left` to `right` (viewport pixels), with `margin` kept on either side.
inline std::pair<int, int> TextSpan(int left, int right, int width, int margin, Qt::Alignment align) {
  if (align & Qt::AlignRight) return {right - margin - width, right - margin};
  if (align & Qt::AlignHCenter) {
    const int start = left + (right - left - width) / 2;
    return {start, start + width};
  }
  return {left + margin, left + margin + width};
}

// Titles of the window's visible grids that do not fit their column, drawn
// bold as the current column's is, or that run past the grid's right edge
// from its first column, which no scrolling brings into view whole (shown
// cut short: "Descriptio"). A column further right that the edge cuts is
// the sign to scroll.
inline QStringList CutHeaders(QWidget* window) {
  QStringList out;
  for (QHeaderView* h : window->findChildren<QHeaderView*>()) {
    if (h->orientation() != Qt::Horizontal || !h->isVisible() || !h->model() || !h->parentWidget() ||
        !OwnControl(h->parentWidget(), window))
      continue;
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // The current column's title is drawn bold.
    QFont bold = h->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (int c = 0; c < h->count(); ++c) {
      if (h->isSectionHidden(c) || h->sectionSize(c) <= 0) continue;
      const QString text = h->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      const int width = fm.horizontalAdvance(text);
      const int left = h->sectionViewportPosition(c);
      const QVariant a = h->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
      const Qt::Alignment align = a.isValid() ? Qt::Alignment(a.toInt()) : h->defaultAlignment();
      const auto [from, to] = TextSpan(left, left + h->sectionSize(c), width, margin / 2, align);
      if (width + margin > h->sectionSize(c) || (left <= 0 && to > h->viewport()->width()))
        out << QStringLiteral("%1: \"%2\" in %3 px at %4 of %5").arg(h->parentWidget()->objectName(), text)
                   .arg(h->sectionSize(c)).arg(left).arg(h->viewport()->width());
    }
  }
  return out;
}

// Cells of the window's visible grids whose text does not fit its column,
// or runs past the grid's right edge from its first column (shown cut
// short), in the rows on screen, in the font each row is drawn with (bold
// for some).
inline QStringList CutCells(QWidget* window) {
  QStringList out;
  for (QTableView* grid : window->findChildren<QTableView*>()) {
    if (!grid->isVisible() || !grid->model() || !OwnControl(grid, window)) continue;
    QAbstractItemModel* m = grid->model();
    const int rows = std::min(m->rowCount(), 40);
    for (int c = 0; c < m->columnCount(); ++c) {
      if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0) continue;
      for (int r = 0; r < rows; ++r) {
        const QModelIndex i = m->index(r, c);
        const QString text = i.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const QVariant f = i.data(Qt::FontRole);
        const QFontMetrics fm(f.isValid() ? f.value<QFont>() : grid->font());
        // The cell's text margins on either side.
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        const int width = fm.horizontalAdvance(text);
        const int left = grid->columnViewportPosition(c);
        const QVariant a = i.data(Qt::TextAlignmentRole);
        const Qt::Alignment align = a.isValid() ? Qt::Alignment(a.toInt()) : Qt::Alignment(Qt::AlignLeft);
        const auto [from, to] = TextSpan(left, left + grid->columnWidth(c), width, margin / 2, align);
        const int room = grid->viewport()->width();
        if (width + margin > grid->columnWidth(c) || (left <= 0 && to > room)) {
          out << QStringLiteral("%1: \"%2\" in %3 px at %4 of %5").arg(grid->objectName(), text)
                     .arg(grid->columnWidth(c)).arg(left).arg(room);
          break;
        }
      }
    }
  }
  return out;
}

// Lists of the window that cut their lines or hide them behind a
// horizontal scroll bar.
inline QStringList ClippedLists(QWidget* window) {
  QStringList out;
  for (QListView* list : window->findChildren<QListView*>()) {
    if (!list->isVisible() || !list->model() || !OwnControl(list, window)) continue;
    if (list->horizontalScrollBar()->isVisible()) out << list->objectName() + QStringLiteral(": a horizontal scroll bar");
    // A line wider than the list must be wrapped onto as many lines as it
    // needs.
    const QFontMetrics fm(list->font());
    for (int r = 0; r < list->model()->rowCount(); ++r) {
      const QRect item = list->visualRect(list->model()->index(r, 0));
      const QString text = list->model()->index(r, 0).data().toString();
      if (item.isEmpty()) continue;
      const int room = std::min(item.width(), list->viewport()->width()) - 8;
      const int width = fm.horizontalAdvance(text);
      const int lines = room > 0 ? (width + room - 1) / room : 99;
      if (width > room && (!list->wordWrap() || item.height() < lines * fm.lineSpacing())) {
        out << QStringLiteral("%1: \"%2\" is cut").arg(list->objectName(), text);
        break;
      }
    }
  }
  return out;
}

// Buttons a user cannot see whole: outside the window, or cut by the edge
// of a panel they sit in.
inline QStringList ClippedButtons(QWidget* window) {
  QStringList out;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !OwnControl(b, window) || b->width() <= 0 || b->height() <= 0) continue;
    const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
    QString cutBy;
    if (!window->rect().contains(r)) cutBy = QStringLiteral("the window");
    for (QWidget* p = b->parentWidget(); cutBy.isEmpty() && p && p != window; p = p->parentWidget())
      if (!QRect(p->mapTo(window, QPoint(0, 0)), p->size()).contains(r)) cutBy = p->objectName().isEmpty() ? QLatin1String(p->metaObject()->className()) : p->objectName();
    if (!cutBy.isEmpty())
      out << QStringLiteral("%1 \"%2\" cut by %3").arg(b->objectName(), b->text(), cutBy);
  }
  return out;
}

// Runs `check` on every page of the window's tab widgets in turn (the page
// a user would click), then goes back to the pages it started on.
inline void ForEachPage(QWidget* window, const std::function<void(const QString& page)>& check) {
  check(QString());
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    if (!tabs->isVisible()) continue;
    const int start = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (i == start || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      settle();
      if (tabs->currentIndex() == i) check(tabs->tabText(i).remove(QLatin1Char('&')));
    }
    tabs->setCurrentIndex(start);
    settle();
  }
}

// Runs a command whose dialog shows in its own modal loop, as the program
// runs it, and hands the dialog to `act` once it shows (after whatever the
// command does first). A dialog `act` leaves open is cancelled.
inline void WithModalDialog(TfmMain& main, const QString& item, const std::function<void(QWidget* dialog)>& act) {
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    poll.stop();
    act(dialog);
    if (!dialog->isVisible()) return;
    if (auto* form = qobject_cast<TForm*>(dialog)) form->SetModalResult(mrCancel);
    else dialog->close();
  });
  poll.start();
  main.Item(item)->trigger();
  poll.stop();
  settle();
}

// Runs each command of the main window that opens a window (one its menus
// show, not the frame's own). A command whose dialog shows in its own modal
// loop goes to `modal` by its menu item, to run (WithModalDialog); for every
// other one the command runs here, each child window it opens goes to
// `child`, and the window is closed after, when `child` left it.
inline void ForEachCommandWindow(TfmMain& main, const std::function<void(const QString& item)>& modal,
                                 const std::function<void(const QString& item, QMdiSubWindow* window)>& child) {
  for (const TCommandDef& c : MainCommands()) {
    if (c.hidden || c.kind == TCommandKind::Own) continue;
    const QString item = QLatin1String(c.name);
    if (c.kind == TCommandKind::Modal) {
      modal(item);
      continue;
    }
    const QList<QMdiSubWindow*> before = main.MdiArea()->subWindowList();
    main.Item(item)->trigger();
    settle();
    for (QMdiSubWindow* s : main.MdiArea()->subWindowList()) {
      if (before.contains(s) || !s->isVisible()) continue;
      QPointer<QMdiSubWindow> open = s;
      child(item, s);
      if (open) open->close();
      settle();
    }
  }
}

// Whether the help window, in front after F1, closes with Escape typed
// into it. The key goes through the window system as a user's does, so a
// modal dialog that holds the help window back keeps it open.
inline bool HelpWindowCloses() {
  QWidget* help = HelpWindow();
  if (!help->isVisible() || !help->windowHandle()) return false;
  QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
  settle();
  return !help->isVisible();
}

// Tool bars of a window that hide buttons behind their overflow arrow.
inline QStringList Overflowing(QWidget* window) {
  QStringList out;
  for (QToolBar* bar : window->findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (more && more->isVisible())
      out << QStringLiteral("%1 (%2 px of %3)").arg(bar->objectName()).arg(bar->width()).arg(bar->sizeHint().width());
  }
  return out;
}

// The height of the empty band between a window's lowest control and its
// bottom edge, less the margin its layout keeps there. Panels that only
// hold other controls do not count: a panel stretched to the bottom with
// nothing in its lower part is the band.
inline int EmptyBottomBand(QWidget* window) {
  int lowest = 0;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || !OwnControl(w, window)) continue;
    const bool container = QLatin1String(w->metaObject()->className()) == QLatin1String("QWidget") ||
                           QLatin1String(w->metaObject()->className()) == QLatin1String("QStackedWidget");
    if (container) continue;
    lowest = std::max(lowest, w->mapTo(window, QPoint(0, w->height())).y());
  }
  if (lowest == 0) return 0;
  const int margin = window->layout() ? window->layout()->contentsMargins().bottom() : 0;
  return window->height() - lowest - margin;
}

// The help context F1 asks for in a window (the focused control's, else
// the window's), through the key as a user presses it.
inline int F1Context(QWidget* window) {
  int asked = -1;
  setHelpHandler([&asked](int context) { asked = context; });
  QWidget* target = window->focusWidget() && window->isAncestorOf(window->focusWidget()) ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  setHelpHandler([](int context) { ShowHelpContext(context); });
  return asked;
}

// The <title> of a help page.
inline QString PageTitle(const QUrl& page) {
  QFile f(page.toLocalFile());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = title.match(QString::fromUtf8(f.readAll()));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The help's contents as Help > Contents shows them: the pages linked under
// each second-level heading, in the order of the headings.
struct THelpContents {
  QStringList groups;
  QHash<QString, QSet<QString>> pages;  // by group: page file names
};
inline THelpContents HelpContentsShown(TfmMain& main) {
  main.Item(QStringLiteral("Contents1"))->trigger();
  settle();
  THelpContents out;
  QString group;
  const QTextDocument* doc = HelpWindow()->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().headingLevel() == 2) {
      group = b.text().trimmed();
      out.groups << group;
      continue;
    }
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QString href = f.fragment().charFormat().anchorHref();
      if (!href.isEmpty()) out.pages[group] << QUrl(href).fileName();
    }
  }
  HelpWindow()->hide();
  return out;
}

// The caption of the main menu (without its "&") that holds a menu item,
// through its submenus.
inline QString TopMenuOf(TfmMain& main, const QString& item) {
  const std::function<bool(QMenu*)> holds = [&](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (a == main.Item(item) || (a->menu() && holds(a->menu()))) return true;
    return false;
  };
  for (QAction* top : main.menuBar()->actions())
    if (top->menu() && holds(top->menu())) return top->text().remove(QLatin1Char('&'));
  return QString();
}

}  // namespace app_test
