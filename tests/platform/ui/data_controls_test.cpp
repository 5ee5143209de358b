// Data-aware controls and the navigator, driven as a user would: typing,
// leaving a box, clicking, picking from lists; checked against the dataset
// and against the table file read back through a second table object.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_navigator.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// sendEvent delivers press and release at once, without a shown window or real keyboard focus;
// text carries the character for printable keys.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(w, &release);
}

// A synthetic focus event runs the control's focus handlers without moving QApplication's focus
// widget.
void focusIn(QWidget* w) {
  QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

// Leaving the box this way is what makes a data control write its pending text to the field.
void focusOut(QWidget* w) {
  QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

// Enters a box, replaces its text by typing (empty text: deletes it).
void retype(QWidget* w, const QString& text) {
  focusIn(w);
  // Ctrl+A selects everything, so the first typed character replaces it; for empty text, Backspace
  // deletes the selection.
  key(w, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) key(w, Qt::Key_Backspace);
  // Qt's letter key codes equal the uppercase code points, so the key code comes from the
  // uppercased character while text keeps its real case.
  for (QChar ch : text) key(w, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
}

// Each test gets a fresh temporary directory under the alias dbUI, holding PERSON with three rows
// and AGENT with three agents; person is opened on PERSON and bound to ds.
class DataControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tmp.mkdir(QStringLiteral("data"));
    Session.AddAlias(QStringLiteral("dbUI"), dir);
    exec(QStringLiteral(
        "CREATE TABLE \"PERSON\" (ID INTEGER, Name CHAR(10), Age INTEGER, Premium MONEY, Birth DATE, "
        "Active BOOLEAN, Smoker CHAR(1), Status CHAR(1), AgentID INTEGER, Notes BLOB(10), PRIMARY KEY (ID))"));
    exec(QStringLiteral("CREATE TABLE \"AGENT\" (AgentID INTEGER, Name CHAR(20), PRIMARY KEY (AgentID))"));
    exec(QStringLiteral("INSERT INTO \"AGENT\" (AgentID, Name) VALUES (1, 'Adams'), (2, 'Baker'), (3, 'Cole')"));
    // Rows 2 and 3 leave several fields NULL so that tests can check how empty values are shown.
    exec(QStringLiteral("INSERT INTO \"PERSON\" (ID, Name, Age, Premium, Birth, Status, AgentID) VALUES "
                        "(1, 'Ann', 40, 1234.56, '1960-07-04', 'A', 2), (2, 'Bob', 50, NULL, NULL, 'I', NULL), "
                        "(3, 'Cid', 60, 10, NULL, NULL, NULL)"));
    open(person, QStringLiteral("PERSON"));
    ds.setDataSet(&person);
  }
  void TearDown() override {
    ds.setDataSet(nullptr);
    person.Close();
    Session.DeleteAlias(QStringLiteral("dbUI"));
  }

  // A fresh query on the alias each time, so statements do not depend on person's state.
  void exec(const QString& sql) {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbUI"));
    q.setSQL(sql);
    q.ExecSQL();
  }
  static void open(TTable& t, const QString& name) {
    t.setDatabaseName(QStringLiteral("dbUI"));
    t.setTableName(name);
    t.Open();
  }
  // A field of a row as stored in the table file.
  QVariant stored(int id, const QString& field) {
    TTable t;
    open(t, QStringLiteral("PERSON"));
    if (!t.Locate(QStringLiteral("ID"), {id})) return QStringLiteral("<no row>");
    return t.FieldByName(field)->Value();
  }
  template <class W>
  void bind(W& w, const QString& field) {
    w.setDataSource(&ds);
    w.setDataField(field);
  }

  TempDir tmp;
  QString dir;
  TTable person;
  TDataSource ds;
  // Records every message shown and gives scripted answers, so tests can check text, type and
  // buttons.
  ScriptedDialogs dialogs;
};

TEST_F(DataControlsTest, EditShowsFollowsAndWritesBack) {
  TDBEdit ed;
  bind(ed, QStringLiteral("Name"));
  EXPECT_EQ(ed.text(), "Ann");
  // Taken from the field's CHAR(10) size.
  EXPECT_EQ(ed.maxLength(), 10);  // CHAR(10)
  person.Next();
  EXPECT_EQ(ed.text(), "Bob");

  // Typing puts the row in edit but does not write the field yet.
  retype(&ed, QStringLiteral("Bobby"));
  EXPECT_EQ(person.State(), dsEdit);  // typing started the edit
  EXPECT_EQ(person.FieldByName("Name")->AsString(), "Bob");  // not yet written
  person.Post();  // the pending text goes in before the post
  EXPECT_EQ(stored(2, "Name").toString(), "Bobby");
  EXPECT_EQ(ed.text(), "Bobby");

  // Escape brings the field's value back and leaves nothing pending.
  retype(&ed, QStringLiteral("Zed"));
  // Escape restores the field's value, so the following post writes nothing new.
  key(&ed, Qt::Key_Escape);
  EXPECT_EQ(ed.text(), "Bobby");
  person.Post();
  EXPECT_EQ(stored(2, "Name").toString(), "Bobby");

  // Leaving the box writes the field; the row stays in edit until posted.
  retype(&ed, QStringLiteral("Robert"));
  // The field now holds the typed text, and Cancel reverts both the row and the box.
  focusOut(&ed);
  EXPECT_EQ(person.FieldByName("Name")->AsString(), "Robert");
  person.Cancel();
  EXPECT_EQ(ed.text(), "Bobby");
}

// A maximum length the window sets holds when it is below the field's size,
// whenever the window sets it and however often the box shows a new value;
// the field's size still caps a longer one. Typed key by key past the limit,
// left with Tab, posted and read back from the table.
TEST_F(DataControlsTest, EditKeepsTheWindowsShorterLimit) {
  // When the box gets its own limit, relative to binding and to the table being open.
  enum When { NotSet, BeforeBinding, AfterBinding, WhileClosed };
  const struct {
    When when;
    int limit;
    const char* stored;
    const char* why;
  } cases[] = {
      {NotSet, 0, "Abcdefghij", "no limit of its own: the field's CHAR(10)"},
      {BeforeBinding, 4, "Abcd", "set before the box is bound"},
      {AfterBinding, 6, "Abcdef", "set after the box shows the field"},
      {WhileClosed, 3, "Abc", "set while the table is closed, then reopened"},
      {AfterBinding, 25, "Abcdefghij", "longer than the field: the field's size"},
  };
  // Each case uses a new box and rewrites row 1, which is read back from the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TDBEdit ed;
    if (c.when == BeforeBinding) ed.setMaxLength(c.limit);
    bind(ed, QStringLiteral("Name"));
    if (c.when == AfterBinding) ed.setMaxLength(c.limit);
    if (c.when == WhileClosed) {
      person.Close();
      ed.setMaxLength(c.limit);
      person.Open();
    }
    // Moving away and back makes the box reload its value, checking that the limit survives a new
    // value.
    person.Next();  // another value shown
    person.First();
    // Fourteen characters are typed, more than any limit here except 25, which the field's ten
    // still caps.
    retype(&ed, QStringLiteral("Abcdefghijklmn"));
    // The Tab key sent directly moves no real focus, so the box is also left explicitly to write
    // the field.
    key(&ed, Qt::Key_Tab);
    focusOut(&ed);
    person.Post();
    EXPECT_EQ(stored(1, "Name").toString(), QString::fromUtf8(c.stored));
  }
}

TEST_F(DataControlsTest, EditCharCaseShapesTypedLettersAndTheStoredValue) {
  TDBEdit ed;
  bind(ed, QStringLiteral("Name"));
  ed.setCharCase(ecUpperCase);
  EXPECT_EQ(ed.text(), "Ann");  // a stored value is shown as it is
  // Typed key by key, within the field's ten characters.
  retype(&ed, QStringLiteral("abc-d e1xyzw"));
  EXPECT_EQ(ed.text(), "ABC-D E1XY");
  EXPECT_EQ(ed.cursorPosition(), 10);
  focusOut(&ed);
  person.Post();
  EXPECT_EQ(stored(1, "Name").toString(), "ABC-D E1XY");
  // A changed case applies to the next typing; the post alone writes the pending text, with no
  // focus-out.
  ed.setCharCase(ecLowerCase);
  retype(&ed, QStringLiteral("MiXed"));
  person.Post();
  EXPECT_EQ(stored(1, "Name").toString(), "mixed");
}

TEST_F(DataControlsTest, EditRespectsAutoEditAndReadOnly) {
  TDBEdit ed;
  bind(ed, QStringLiteral("Name"));
  // With AutoEdit off, typing cannot start an edit, so the keystrokes are dropped and the row
  // stays in browse.
  ds.setAutoEdit(false);
  retype(&ed, QStringLiteral("Xavier"));
  EXPECT_EQ(person.State(), dsBrowse);
  EXPECT_EQ(ed.text(), "Ann");  // the keystrokes were refused
  ds.setAutoEdit(true);

  ed.setReadOnly(true);
  EXPECT_TRUE(ed.isReadOnly());
  ed.setReadOnly(false);
  // A read-only field makes the box read-only once it shows a new row, and clearing the flag
  // undoes that on the next move.
  person.FieldByName("Name")->setReadOnly(true);
  person.Next();
  EXPECT_TRUE(ed.isReadOnly());
  person.FieldByName("Name")->setReadOnly(false);
  person.Prior();
  EXPECT_FALSE(ed.isReadOnly());
}

TEST_F(DataControlsTest, EditOnEmptyTableInsertsAndKeepsTheKeystroke) {
  // The deletion goes through SQL, so Refresh is needed before person sees the empty table.
  exec(QStringLiteral("DELETE FROM \"PERSON\""));
  person.Refresh();
  TDBEdit id, name;
  bind(id, QStringLiteral("ID"));
  bind(name, QStringLiteral("Name"));
  // On an empty table the first keystroke starts an insert and is kept in the box.
  retype(&id, QStringLiteral("7"));
  EXPECT_EQ(person.State(), dsInsert);
  EXPECT_EQ(id.text(), "7");
  retype(&name, QStringLiteral("Newcomer"));
  person.Post();
  EXPECT_EQ(stored(7, "Name").toString(), "Newcomer");
}

TEST_F(DataControlsTest, NumericEditRefusesTextAndKeepsIt) {
  TDBEdit age;
  bind(age, QStringLiteral("Age"));
  // The invalid integer is reported with an error message on leaving; the text and the edit state
  // are kept so the user can correct it.
  retype(&age, QStringLiteral("4x2"));
  focusOut(&age);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.last(), "'4x2' is not a valid integer value");
  EXPECT_EQ(dialogs.messages().back().type, mtError);
  EXPECT_EQ(age.text(), "4x2");
  EXPECT_EQ(person.State(), dsEdit);

  // The post stops at the refused value; nothing reaches the table.
  EXPECT_THROW(person.Post(), std::exception);
  EXPECT_EQ(person.State(), dsEdit);
  EXPECT_EQ(stored(1, "Age").toInt(), 40);

  retype(&age, QStringLiteral("42"));
  person.Post();
  EXPECT_EQ(stored(1, "Age").toInt(), 42);
}

TEST_F(DataControlsTest, EditMasksShapeAndCheckTheValue) {
  // In the mask syntax, 0 is a required digit and maps to Qt's 9, 9 is optional and maps to Qt's
  // 0, and L maps to A; a leading "!" is dropped.
  EXPECT_EQ(ParseEditMask(QStringLiteral("00000")).qtMask, "99999;_");
  EXPECT_EQ(ParseEditMask(QStringLiteral(">LL")).qtMask, ">AA;_");
  EXPECT_EQ(ParseEditMask(QStringLiteral("!999-999-9999;1;_")).qtMask, "000-000-0000;_");
  // A 0 in the second mask field means literals are not saved with the value.
  EXPECT_FALSE(ParseEditMask(QStringLiteral("99999;0;_")).saveLiterals);

  TDBEdit name;
  bind(name, QStringLiteral("Notes"));
  struct Case {
    const char* mask;
    const char* typed;
    const char* stored;  // nullptr: NULL; "refused": the mask message
  } cases[] = {
      {"00000", "12345", "12345"},
      {"00000", "1234", "refused"},
      {"00000", "", nullptr},
      {">LL", "ny", "NY"},
      {"!000-000-0000;1;_", "5551234567", "555-123-4567"},
      {"!000-000-0000;0;_", "5551234567", "5551234567"},
      {"!000-000-0000;1;_", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + c.typed);
    dialogs.clear();
    // The mask is set on the field, and First makes the box show row 1 again with it.
    person.FieldByName("Notes")->setEditMask(QString::fromUtf8(c.mask));
    person.First();
    // Kept so a refused value can be shown to leave the stored value unchanged.
    QVariant before = stored(1, "Notes");
    retype(&name, QString::fromUtf8(c.typed));
    focusOut(&name);
    // A too-short required entry is refused with the mask message, and Cancel leaves the file
    // untouched.
    if (c.stored && QByteArray(c.stored) == "refused") {
      EXPECT_EQ(dialogs.last(), QString::fromUtf8(kMsgMaskError));
      person.Cancel();
      EXPECT_EQ(stored(1, "Notes"), before);
      continue;
    }
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
    person.Post();
    QVariant v = stored(1, "Notes");
    // Typing nothing into a masked box stores NULL, not the blank mask; with ";1" the dashes are
    // stored, with ";0" only the digits.
    if (c.stored) EXPECT_EQ(v.toString(), QString::fromUtf8(c.stored));
    else EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
  }
}

// A user tabs into an empty masked box, or clicks into its empty part, and
// types without pressing Home first: the characters fill the box from its
// first blank and reach the row. A click into the typed text leaves the
// caret where it fell.
TEST_F(DataControlsTest, TypingIntoAnEmptyMaskedBoxAfterTabOrAClickFillsItFromItsFirstBlank) {
  // Real QTest mouse and key events need a shown, active window and real focus, unlike the helpers
  // above.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QLineEdit(&window);
  auto* box = new TDBEdit(&window);
  layout->addWidget(before);
  layout->addWidget(box);
  box->setMinimumWidth(200);  // room to the right of the blanks
  bind(*box, QStringLiteral("Notes"));
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Case {
    const char* mask;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"!999-999-9999;1;_", "5551234567", "555-123-4567"},
      {">LL;1;_", "ny", "NY"},
      {">L;1;_", "q", "Q"},
      {"99-9999999;0;_", "123456789", "123456789"},
      {"9'99\";1;_", "511", "5'11\""},
      {"99999;1;_", "62701", "62701"},
  };
  for (const Case& c : cases) {
    // Each mask is entered twice: by tabbing in and by clicking past its blanks.
    for (const bool click : {false, true}) {
      SCOPED_TRACE(std::string(c.mask) + (click ? " after a click" : " after Tab"));
      person.First();
      person.Edit();
      // Clears Notes and posts, so the box starts empty under the new mask.
      person.FieldByName("Notes")->Clear();
      person.FieldByName("Notes")->setEditMask(QString::fromUtf8(c.mask));
      person.Post();
      before->setFocus();
      if (click) {
        // The click lands near the right edge, past the last blank, where the typing must not
        // start.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
      } else {
        QTest::keyClick(before, Qt::Key_Tab);
      }
      ASSERT_EQ(QApplication::focusWidget(), box);
      QTest::keyClicks(box, QString::fromUtf8(c.typed));
      // A real Tab moves focus out of the box, which writes the typed text.
      QTest::keyClick(box, Qt::Key_Tab);
      person.Post();
      EXPECT_EQ(stored(1, "Notes").toString(), QString::fromUtf8(c.stored));
    }
  }
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();

  // Into the typed text: the caret stays where the click fell.
  box->setFocus();
  ASSERT_EQ(box->displayText(), "62701");
  box->setCursorPosition(2);
  // The centre of the caret's rectangle at position 2 is where a click should leave the caret;
  // moving it to 5 first makes the click do the work.
  const QPoint third = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  box->setCursorPosition(5);
  QTest::mouseClick(box, Qt::LeftButton, {}, third);
  EXPECT_EQ(box->cursorPosition(), 2);
}

TEST_F(DataControlsTest, CheckBoxTogglesBooleanAndTextFields) {
  TDBCheckBox active(QStringLiteral("Active"));
  bind(active, QStringLiteral("Active"));
  TDBCheckBox smoker(QStringLiteral("Smoker"));
  // A text field is checked when it holds "Y" and unchecked when it holds "N".
  smoker.setValueChecked(QStringLiteral("Y"));
  smoker.setValueUnchecked(QStringLiteral("N"));
  bind(smoker, QStringLiteral("Smoker"));
  EXPECT_FALSE(active.isChecked());  // NULL shows unchecked

  // A click starts the edit and writes the field at once, with no focus-out needed.
  active.click();
  smoker.click();
  EXPECT_EQ(person.State(), dsEdit);
  EXPECT_TRUE(person.FieldByName("Active")->AsBoolean());  // written at once
  person.Post();
  EXPECT_EQ(stored(1, "Active").toBool(), true);
  EXPECT_EQ(stored(1, "Smoker").toString(), "Y");

  smoker.click();
  person.Post();
  EXPECT_EQ(stored(1, "Smoker").toString(), "N");
  // Row 2's NULL shows unchecked, and back on row 1 the posted true shows checked.
  person.Next();
  EXPECT_FALSE(active.isChecked());
  person.Prior();
  EXPECT_TRUE(active.isChecked());
}

TEST_F(DataControlsTest, ComboStoresTextOrValue) {
  TDBComboBox status;
  // A drop-down list maps each item to the value at the same index, so "Active" stores "A".
  status.setStyle(csDropDownList);
  status.setItems({QStringLiteral("Active"), QStringLiteral("Inactive")});
  status.setValues({QStringLiteral("A"), QStringLiteral("I")});
  bind(status, QStringLiteral("Status"));
  EXPECT_EQ(status.currentText(), "Active");
  person.Next();
  EXPECT_EQ(status.currentText(), "Inactive");
  person.Next();
  // Row 3's Status is NULL, which selects no item.
  EXPECT_EQ(status.currentIndex(), -1);  // NULL: nothing chosen

  // Emitting activated stands for the user's pick and starts the edit.
  emit status.activated(0);  // the user picks "Active"
  EXPECT_EQ(person.State(), dsEdit);
  person.Post();
  EXPECT_EQ(stored(3, "Status").toString(), "A");

  // A free-text combo stores what is typed.
  TDBComboBox name;
  name.setItems({QStringLiteral("Nights"), QStringLiteral("Days")});
  bind(name, QStringLiteral("Name"));
  EXPECT_EQ(name.currentText(), "Cid");
  emit name.activated(1);
  person.Post();
  EXPECT_EQ(stored(3, "Name").toString(), "Days");
  retype(name.lineEdit(), QStringLiteral("Weekends"));
  focusOut(&name);
  person.Post();
  EXPECT_EQ(stored(3, "Name").toString(), "Weekends");
}

TEST_F(DataControlsTest, LookupComboStoresTheKey) {
  TTable agents;
  open(agents, QStringLiteral("AGENT"));
  TDataSource dsAgents;
  dsAgents.setDataSet(&agents);
  // The list cursor is put on the last agent to show that filling the list does not move it.
  agents.Last();

  TDBLookupComboBox agent;
  agent.setListSource(&dsAgents);
  agent.setKeyField(QStringLiteral("AgentID"));
  agent.setListField(QStringLiteral("Name"));
  agent.setDisplayEmpty(QStringLiteral("<unassigned>"));
  bind(agent, QStringLiteral("AgentID"));
  // Four items: the empty entry first, then the three agents.
  ASSERT_EQ(agent.count(), 4);
  EXPECT_EQ(agent.itemText(0), "<unassigned>");
  EXPECT_EQ(agent.currentText(), "Baker");
  EXPECT_EQ(agents.FieldByName("AgentID")->AsInteger(), 3);  // the list's cursor did not move

  person.Next();
  EXPECT_EQ(agent.currentText(), "<unassigned>");
  // Index 3 is the third agent, after the empty entry; its key 3 is stored, not its name.
  emit agent.activated(3);  // "Cole"
  person.Post();
  EXPECT_EQ(stored(2, "AgentID").toInt(), 3);

  person.First();
  // The empty entry stores NULL.
  emit agent.activated(0);  // back to none
  person.Post();
  EXPECT_TRUE(stored(1, "AgentID").isNull());

  // A new row in the list source appears in the list.
  agents.AppendRecord({4, QStringLiteral("Dunn")});
  EXPECT_EQ(agent.count(), 5);
}

struct DateCase {
  const char* typed;
  const char* storedIso;  // nullptr: NULL; "refused": error message
};

TEST_F(DataControlsTest, DateEditTakesShortDatesAndEmpty) {
  TDBDateEdit birth;
  bind(birth, QStringLiteral("Birth"));
  // Dates are shown as M/d/yyyy without leading zeros.
  EXPECT_EQ(birth.text(), "7/4/1960");
  const DateCase cases[] = {
      {"12/25/1999", "1999-12-25"}, {"1/2/2003", "2003-01-02"}, {"", nullptr},
      {"  /  /    ", nullptr},      {"13/45/2000", "refused"},  {"2/30/2001", "refused"},
      {"soon", "refused"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.clear();
    person.First();
    QVariant before = stored(1, "Birth");
    retype(&birth, QString::fromUtf8(c.typed));
    focusOut(&birth);
    if (c.storedIso && QByteArray(c.storedIso) == "refused") {
      // The message quotes the typed text trimmed; the box keeps it, Post throws, and Cancel
      // leaves the file as it was.
      EXPECT_EQ(dialogs.last(), QStringLiteral("'%1' is not a valid date").arg(QString::fromUtf8(c.typed).trimmed()));
      EXPECT_EQ(birth.text(), QString::fromUtf8(c.typed));
      EXPECT_THROW(person.Post(), std::exception);
      person.Cancel();
      EXPECT_EQ(stored(1, "Birth"), before);
      continue;
    }
    EXPECT_TRUE(dialogs.messages().empty());
    person.Post();
    QVariant v = stored(1, "Birth");
    if (c.storedIso) EXPECT_EQ(v.toDate(), QDate::fromString(QString::fromUtf8(c.storedIso), Qt::ISODate));
    else EXPECT_TRUE(v.isNull());
    // After a post the box shows the stored date in the short format, e.g. 2003-01-02 as
    // "1/2/2003", and nothing for NULL.
    EXPECT_EQ(birth.text(), c.storedIso ? QDate::fromString(QString::fromUtf8(c.storedIso), Qt::ISODate)
                                              .toString(QStringLiteral("M/d/yyyy"))
                                        : QString());
  }
}

TEST_F(DataControlsTest, UnboundDateEdit) {
  TDBDateEdit d;
  EXPECT_TRUE(d.IsBlank());
  EXPECT_FALSE(d.Date().isValid());
  d.setDate(QDate(2024, 2, 29));
  EXPECT_EQ(d.text(), "2/29/2024");
  EXPECT_EQ(d.Date(), QDate(2024, 2, 29));
  // A text that is not a real date is not blank, yet gives an invalid Date().
  d.setText(QStringLiteral("2/30/2024"));
  EXPECT_FALSE(d.Date().isValid());
  EXPECT_FALSE(d.IsBlank());
}

TEST_F(DataControlsTest, CurrencyEditShowsMoneyAndEditsNumbers) {
  TDBCurrencyEdit prem;
  bind(prem, QStringLiteral("Premium"));
  // Unfocused, the value is shown as money with "$" and grouping; focused, as a plain number for
  // editing.
  EXPECT_EQ(prem.text(), "$1,234.56");
  focusIn(&prem);
  EXPECT_EQ(prem.text(), "1234.56");
  focusOut(&prem);
  EXPECT_EQ(prem.text(), "$1,234.56");

  struct Case {
    const char* typed;
    double value;
    bool null;
  } cases[] = {{"2500.5", 2500.5, false}, {"2,500.50", 2500.5, false}, {"$75", 75, false},
               {"(12.25)", -12.25, false}, {"-3", -3, false},         {"", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    retype(&prem, QString::fromUtf8(c.typed));
    focusOut(&prem);
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
    person.Post();
    QVariant v = stored(1, "Premium");
    if (c.null) EXPECT_TRUE(v.isNull());
    else EXPECT_DOUBLE_EQ(v.toDouble(), c.value);
  }
  // Misplaced grouping is refused with a message, and the text is kept.
  retype(&prem, QStringLiteral("12,34"));
  focusOut(&prem);
  EXPECT_EQ(dialogs.last(), "'12,34' is not a valid floating point value");
  EXPECT_EQ(prem.text(), "12,34");
  person.Cancel();

  person.Next();
  // Row 2's NULL shows empty.
  EXPECT_EQ(prem.text(), "");  // NULL shows empty, not $0.00

  TDBCurrencyEdit unbound;
  unbound.setValue(-1234.5);
  EXPECT_EQ(unbound.text(), "-$1,234.50");
  EXPECT_DOUBLE_EQ(unbound.Value(), -1234.5);
  retype(&unbound, QStringLiteral("99.999"));
  focusOut(&unbound);
  // The display is rounded to cents while Value() keeps 99.999.
  EXPECT_EQ(unbound.text(), "$100.00");
  EXPECT_DOUBLE_EQ(unbound.Value(), 99.999);
}

TEST_F(DataControlsTest, MemoAndLabel) {
  TDBMemo notes;
  bind(notes, QStringLiteral("Notes"));
  TDBText label;
  bind(label, QStringLiteral("Premium"));
  // The label shows the field in the same money format as the currency box.
  EXPECT_EQ(label.text(), "$1,234.56");
  EXPECT_TRUE(notes.toPlainText().isEmpty());
  notes.setFocus();
  QTextCursor c = notes.textCursor();
  // Text inserted through the cursor counts as typing and starts the edit.
  c.insertText(QStringLiteral("Called twice.\nWill call back."));  // the user types
  EXPECT_EQ(person.State(), dsEdit);
  person.Post();
  EXPECT_EQ(stored(1, "Notes").toString(), "Called twice.\nWill call back.");
  person.Next();
  EXPECT_TRUE(notes.toPlainText().isEmpty());
  EXPECT_EQ(label.text(), "");
}

// ---------------------------------------------------------------- navigator

TEST_F(DataControlsTest, NavigatorHintsAndVisibleButtons) {
  TDBNavigator nav;
  const QStringList hints = {"First", "Prior", "Next", "Last", "Add", "Delete", "Edit", "Save", "Cancel", "Refresh"};
  // Default hints follow the button order from First to Refresh.
  EXPECT_EQ(nav.Hints(), hints);
  for (int i = 0; i < kNavigateButtons; ++i) EXPECT_EQ(nav.Button(TNavigateBtn(i))->toolTip(), hints[i]);
  // A shorter list replaces only the first five hints; Refresh keeps its default.
  nav.setHints({"Top", "Prior", "Next", "Bottom", "Insert"});
  EXPECT_EQ(nav.Button(nbFirst)->toolTip(), "Top");
  EXPECT_EQ(nav.Button(nbInsert)->toolTip(), "Insert");
  EXPECT_EQ(nav.Button(nbRefresh)->toolTip(), "Refresh");
  // Only the listed buttons stay visible; the rest are hidden.
  nav.setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
  EXPECT_TRUE(nav.IsVisible(nbLast));
  EXPECT_FALSE(nav.IsVisible(nbDelete));
  EXPECT_TRUE(nav.Button(nbDelete)->isHidden());
}

TEST_F(DataControlsTest, NavigatorEnabledStatesFollowTheDataSet) {
  TDBNavigator nav;
  nav.setDataSource(&ds);
  auto states = [&] {
    QString s;
    // One digit per button in enum order, "1" when enabled.
    for (int i = 0; i < kNavigateButtons; ++i) s += nav.IsEnabled(TNavigateBtn(i)) ? '1' : '0';
    return s;
  };
  //                 F P N L A D E S C R
  EXPECT_EQ(states(), "0011111001");  // on the first row
  person.Next();
  EXPECT_EQ(states(), "1111111001");
  person.Last();
  person.Next();  // Eof
  // Past the last row (Eof), Next and Last turn off.
  EXPECT_EQ(states(), "1100111001");
  person.Edit();
  // In edit, Save and Cancel turn on while Next, Last, Edit and Refresh turn off.
  EXPECT_EQ(states(), "1100110110");
  person.Cancel();

  TTable agents;
  agents.setReadOnly(true);
  open(agents, QStringLiteral("AGENT"));
  TDataSource dsAgents;
  dsAgents.setDataSet(&agents);
  nav.setDataSource(&dsAgents);
  // A read-only table on its first row allows only Next, Last and Refresh.
  EXPECT_EQ(states(), "0011000001");  // read-only: only moves and refresh

  exec(QStringLiteral("DELETE FROM \"PERSON\""));
  person.Refresh();
  nav.setDataSource(&ds);
  // An empty table allows Add, Edit (which adds a row) and Refresh.
  EXPECT_EQ(states(), "0000101001");  // empty: Add, Edit (which adds) and Refresh
  person.Close();
  EXPECT_EQ(states(), "0000000000");
}

TEST_F(DataControlsTest, NavigatorActionsAndConfirmedDelete) {
  TDBNavigator nav;
  nav.setDataSource(&ds);
  std::vector<TNavigateBtn> before;
  // Called with the button before its action runs; the log shows the order of the clicks.
  nav.BeforeAction = [&](TNavigateBtn b) { before.push_back(b); };
  nav.Button(nbLast)->click();
  EXPECT_EQ(person.FieldByName("ID")->AsInteger(), 3);
  nav.Button(nbFirst)->click();
  nav.Button(nbNext)->click();
  EXPECT_EQ(person.FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(before, (std::vector<TNavigateBtn>{nbLast, nbFirst, nbNext}));

  // The first delete is answered with Cancel, so the row count stays at three.
  dialogs.answer(mrCancel);
  nav.Button(nbDelete)->click();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.last(), "Delete record?");
  EXPECT_EQ(dialogs.messages().back().type, mtConfirmation);
  EXPECT_EQ(dialogs.messages().back().buttons, unsigned(mbOKCancel));
  EXPECT_EQ(person.RecordCount(), 3);
  dialogs.answer(mrOk);
  // OK deletes the current row, ID 2, which the file no longer has.
  nav.Button(nbDelete)->click();
  EXPECT_EQ(person.RecordCount(), 2);
  EXPECT_EQ(stored(2, "Name").toString(), "<no row>");

  // With confirmation off, the current row is deleted without any message.
  nav.setConfirmDelete(false);
  dialogs.clear();
  nav.Button(nbDelete)->click();
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(person.RecordCount(), 1);

  // A BeforeAction that throws stops the action and is shown.
  nav.BeforeAction = [](TNavigateBtn b) {
    // DatabaseError throws, so BtnClick returns false, the message is shown and the row never
    // enters edit.
    if (b == nbEdit) DatabaseError(QStringLiteral("Record Locked"));
  };
  EXPECT_FALSE(nav.BtnClick(nbEdit));
  EXPECT_EQ(dialogs.last(), "Record Locked");
  EXPECT_EQ(person.State(), dsBrowse);
}

TEST_F(DataControlsTest, FailedSaveShowsEngineMessageAndStaysInInsert) {
  TDBNavigator nav;
  nav.setDataSource(&ds);
  TDBEdit id, name;
  bind(id, QStringLiteral("ID"));
  bind(name, QStringLiteral("Name"));
  nav.Button(nbInsert)->click();
  ASSERT_EQ(person.State(), dsInsert);
  // ID 1 already exists, so the post fails on the primary key.
  retype(&id, QStringLiteral("1"));  // already taken
  retype(&name, QStringLiteral("Twin"));
  nav.Button(nbPost)->click();
  ASSERT_FALSE(dialogs.messages().empty());
  // The engine's key-violation text is shown as an error; the row stays in insert with the typed
  // text, row 1 is untouched, and Save stays enabled.
  EXPECT_TRUE(dialogs.last().startsWith(QString::fromUtf8(kMsgKeyViol))) << dialogs.last().toStdString();
  EXPECT_EQ(dialogs.messages().back().type, mtError);
  EXPECT_EQ(person.State(), dsInsert);
  EXPECT_EQ(name.text(), "Twin");
  EXPECT_EQ(stored(1, "Name").toString(), "Ann");
  EXPECT_TRUE(nav.IsEnabled(nbPost));

  // After a free key is entered, the same Save succeeds and returns to browse.
  retype(&id, QStringLiteral("9"));
  nav.Button(nbPost)->click();
  EXPECT_EQ(person.State(), dsBrowse);
  EXPECT_EQ(stored(9, "Name").toString(), "Twin");
}

}  // namespace
