// Global tag update: the list rule, the update over CLIENT, DEPEND and
// LCLIENT, the list of tagged clients, and a long update's progress and
// Cancel.
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "clients/tags/tag_update.h"
#include "core/dialogs/progress_window.h"
#include "household_fixture.h"
#include "platform/ui/data_grid.h"

namespace household_test {
namespace {

// Each case names the list, the tag to find, its replacement, the mode, whether a match is
// expected and the resulting list. Only the first item equal to From, ignoring case, is changed,
// and the other items keep their own case; VIPS never matches VIP. In Modify an empty To leaves an
// empty item, as A,,C shows, while empty items already in the list are dropped. The last case
// joins to 45 characters (10+1+10+1+10+1+12) and is cut to its first 40.
TEST(ChangeTagList, FirstMatchingItemIgnoringCase) {
  struct Case {
    const char *tags, *from, *to;
    int mode;
    bool found;
    const char* result;
  } cases[] = {
      {"VIP,GOLF,GOLF", "GOLF", "TENNIS", tuModify, true, "VIP,TENNIS,GOLF"},
      {"GOLF", "GOLF", "", tuDelete, true, ""},
      {"VIP, GOLF", "GOLF", "", tuDelete, false, ""},  // " GOLF" begins with a blank
      {"vip,golf", "VIP", "GOLD", tuModify, true, "GOLD,golf"},
      {"A,B,C", "B", "", tuModify, true, "A,,C"},
      {"A,,B", "B", "X", tuModify, true, "A,X"},  // empty items are dropped
      {"VIPS", "VIP", "X", tuModify, false, ""},
      {"AAAAAAAAAA,BBBBBBBBBB,CCCCCCCCCC,DDDDDDDD", "DDDDDDDD", "EEEEEEEEEEEE", tuModify, true,
       "AAAAAAAAAA,BBBBBBBBBB,CCCCCCCCCC,EEEEEEE"},
  };
  for (const Case& c : cases) {
    QString result;
    EXPECT_EQ(ChangeTagList(c.tags, c.from, c.to, c.mode, result), c.found) << c.tags;
    if (c.found) EXPECT_EQ(result, QString(c.result)) << c.tags;
  }
}

class TagUpdateTest : public HouseholdTest {
 protected:
  QString tagOf(const QString& table, int id, int dep) {
    TTransaction tr;
    tr.AddTable("dbKLDS", table);
    tr.Start();
    const auto rows = tr.Select(table, "SELECT Tag FROM %t WHERE ClientID = ? AND DependentID = ?", {id, dep});
    return rows.empty() ? QString("<none>") : rows.front().value(0).toString();
  }
};

TEST_F(TagUpdateTest, ModifyAndDeleteReachClientsDependentsAndTheLinearTable) {
  person(1, 0, "Abbott", "Ann", "VIP,GOLF");
  person(1, 1, "Abbott", "Bill", "golf");
  person(2, 0, "Baker", "Bob", "VIPS");
  auto* w = CreateForm<TfmTagUpdate>(nullptr);
  w->TagFrom->setText("GOLF");
  w->TagTo->setText("TENNIS");
  dlg.answer(mrYes);
  w->OKBtn->click();
  // The question is asked before anything changes; the queued Yes lets the update go ahead.
  EXPECT_EQ(dlg.last(), kModifySelectedQuestion);
  // Client 1's VIP,GOLF becomes VIP,TENNIS in both CLIENT and its LCLIENT copy, and the
  // dependent's lower-case golf becomes TENNIS.
  for (const char* table : {"CLIENT", "LCLIENT"}) EXPECT_EQ(tagOf(table, 1, 0), "VIP,TENNIS") << table;
  for (const char* table : {"DEPEND", "LCLIENT"}) EXPECT_EQ(tagOf(table, 1, 1), "TENNIS") << table;
  EXPECT_EQ(tagOf("CLIENT", 2, 0), "VIPS");
  EXPECT_TRUE(w->OKBtn->isEnabled());

  w->SetMode(tuDelete);
  EXPECT_FALSE(w->TagTo->isVisibleTo(w));
  EXPECT_EQ(w->FromLabel->text(), "&Delete Tag");
  w->TagFrom->setText("TENNIS");
  dlg.answer(mrNo);
  w->OKBtn->click();
  EXPECT_EQ(tagOf("DEPEND", 1, 1), "TENNIS") << "No changes nothing";
  dlg.answer(mrYes);
  w->OKBtn->click();
  // Deleting the only item leaves an empty tag on the row rather than removing the row.
  EXPECT_EQ(tagOf("DEPEND", 1, 1), "") << "an emptied tag";
  EXPECT_EQ(tagOf("LCLIENT", 1, 1), "");
  EXPECT_EQ(tagOf("CLIENT", 1, 0), "VIP");
  w->Free();
}

TEST_F(TagUpdateTest, HouseholdsAcrossBatchBoundariesHaveEachRowChangedOnce) {
  // What GOLF -> TENNIS (Modify) and GOLF (Delete) make of a tag list.
  struct Case {
    const char *tags, *modified, *deleted;
  } cases[] = {
      {"VIP,GOLF,GOLF", "VIP,TENNIS,GOLF", "VIP,GOLF"},
      {"GOLF,GOLF,GOLF", "TENNIS,GOLF,GOLF", "GOLF,GOLF"},
      {"golf", "TENNIS", ""},
      {"GOLF,VIP,GOLF", "TENNIS,VIP,GOLF", "VIP,GOLF"},
      {"VIP,GOLFER", "VIP,GOLFER", "VIP,GOLFER"},
  };
  constexpr int kCases = int(std::size(cases));
  // 300 households of a client and three dependents: 1,200 contacts, whose
  // 900 DEPEND rows reach the update's second batch in the middle of a
  // household.
  constexpr int kHouseholds = 300, kDependents = 3;
  // Spreads the five cases over the contacts by (id * 4 + dep) % 5, so neighbours get different
  // lists: client 1 gets case 4 (VIP,GOLFER) and its dependent 1 gets case 0.
  auto caseOf = [&](int id, int dep) { return cases[(id * (kDependents + 1) + dep) % kCases]; };
  // Empties and refills CLIENT, DEPEND and LCLIENT in one transaction; it runs again before Delete
  // so that mode starts from the original lists, not from Modify's output.
  auto write = [&] {
    TTransaction tr;
    for (const char* t : {"CLIENT", "DEPEND", "LCLIENT"}) tr.AddTable("dbKLDS", t);
    tr.Start();
    for (const char* t : {"CLIENT", "DEPEND", "LCLIENT"}) tr.Exec(t, "DELETE FROM %t");
    for (int id = 1; id <= kHouseholds; ++id)
      for (int dep = 0; dep <= kDependents; ++dep)
        for (const char* t : {dep == 0 ? "CLIENT" : "DEPEND", "LCLIENT"})
          tr.Exec(t, "INSERT INTO %t (ClientID, DependentID, LastName, Tag) VALUES (?, ?, ?, ?)",
                  {id, dep, QString("Name%1").arg(id), caseOf(id, dep).tags});
    tr.Commit();
  };
  write();
  {
    TTransaction tr;
    tr.AddTable("dbKLDS", "DEPEND");
    tr.Start();
    const auto keys = tr.Select("DEPEND", "SELECT ClientID FROM %t ORDER BY ClientID, DependentID");
    ASSERT_EQ(keys.size(), size_t(kHouseholds * kDependents));
    // In ClientID, DependentID order, index 499 is household 167's dependent 2 and index 500 its
    // dependent 3, so a 500-row batch ends inside that household.
    ASSERT_EQ(keys[499].value(0), keys[500].value(0)) << "a household on both sides of the first batch's end";
  }
  for (int mode : {tuModify, tuDelete}) {
    if (mode == tuDelete) write();
    // One call updates all three tables for the mode; the per-row check below would catch a row
    // changed twice, as GOLF,GOLF,GOLF would then lose two items.
    const TTagUpdateResult result = UpdateTagsInTables("GOLF", "TENNIS", mode);
    EXPECT_EQ(result.failures, 0);
    QHash<QString, QString> tags;  // table/id/dep -> tag
    {
      TTransaction tr;
      for (const char* t : {"CLIENT", "DEPEND", "LCLIENT"}) tr.AddTable("dbKLDS", t);
      tr.Start();
      for (const char* t : {"CLIENT", "DEPEND", "LCLIENT"})
        for (const QVariantList& r : tr.Select(t, "SELECT ClientID, DependentID, Tag FROM %t"))
          tags.insert(QString("%1/%2/%3").arg(t).arg(r.value(0).toInt()).arg(r.value(1).toInt()), r.value(2).toString());
    }
    // Every mismatch counts in wrong, but only the first five are reported, to keep a broken run's
    // output short.
    int wrong = 0, changed = 0;
    for (int id = 1; id <= kHouseholds; ++id)
      for (int dep = 0; dep <= kDependents; ++dep) {
        const Case c = caseOf(id, dep);
        const QString want = mode == tuModify ? c.modified : c.deleted;
        // changed counts contacts, not rows: the LCLIENT copy of a contact is not counted again,
        // and the result's count must match that.
        if (want != c.tags) ++changed;
        for (const char* t : {dep == 0 ? "CLIENT" : "DEPEND", "LCLIENT"}) {
          const QString got = tags.value(QString("%1/%2/%3").arg(t).arg(id).arg(dep), "<none>");
          if (got != want && ++wrong <= 5)
            ADD_FAILURE() << t << " " << id << "-" << dep << ": " << c.tags << " became " << got.toStdString()
                          << ", not " << want.toStdString();
        }
      }
    EXPECT_EQ(wrong, 0) << "mode " << mode;
    EXPECT_EQ(result.changed, changed) << "mode " << mode;
  }
}

TEST_F(TagUpdateTest, ListShowsClientsHoldingEveryWord) {
  person(1, 0, "Abbott", "Ann", "VIP,GOLF");
  person(2, 0, "Baker", "Bob", "VIPS,GOLF");
  person(3, 0, "Cole", "Cy", "GOLF");
  person(1, 1, "Abbott", "Bill", "VIP,GOLF");  // dependents are never listed
  auto* w = CreateForm<TfmTagUpdate>(nullptr);
  // List mode shows clients whose tag holds every word given: Ann's VIP,GOLF qualifies, Bob's
  // VIPS,GOLF lacks the item VIP, Cy's GOLF lacks VIP, and Bill is a dependent.
  w->SetMode(tuList);
  EXPECT_EQ(w->FromLabel->text(), "L&ist Tag");
  // With no words entered, OK only shows a message and the grid stays hidden.
  w->OKBtn->click();
  EXPECT_EQ(dlg.last(), kListTagValueMustBeEntered);
  EXPECT_FALSE(w->ViewGrid->isVisibleTo(w));
  w->TagFrom->setText("VIP,GOLF");
  w->OKBtn->click();
  EXPECT_TRUE(w->ViewGrid->isVisibleTo(w));
  QStringList names;
  for (w->ResultSet.First(); !w->ResultSet.Eof(); w->ResultSet.Next())
    names << w->ResultSet.FieldByName("Name")->AsString();
  EXPECT_EQ(names, QStringList{"Ann  Abbott"});
  w->Free();
}

TEST_F(TagUpdateTest, LongUpdateShowsProgressAndCancelKeepsWrittenRowsConsistent) {
  // The 100,000 clients and their LCLIENT copies are made by one recursive SQL query per table
  // instead of a row-by-row loop.
  constexpr int kContacts = 100000;
  {
    TTransaction tr;
    tr.AddTable("dbKLDS", "CLIENT");
    tr.AddTable("dbKLDS", "LCLIENT");
    tr.Start();
    for (const char* table : {"CLIENT", "LCLIENT"})
      tr.Exec(table, QString("INSERT INTO %t (ClientID, DependentID, LastName, Tag) "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "SELECT i, 0, 'Name' || i, 'VIP,GOLF' FROM n")
                         .arg(kContacts));
    tr.Commit();
  }
  auto* w = CreateForm<TfmTagUpdate>(nullptr);
  w->TagFrom->setText("GOLF");
  w->TagTo->setText("TENNIS");
  dlg.answer(mrYes);
  QStringList seen;
  int gauge = -1;
  // Timers queued on guard are dropped when it goes out of scope, so watch cannot fire after the
  // test's locals are gone.
  QObject guard;  // ends the watching with the test
  // The user watches the window and presses Cancel once it has moved.
  std::function<void()> watch = [&] {
    if (TfmProgress* p = w->Progress()) {
      if (p->isVisible()) seen << p->StatusLabel->text();
      if (p->Gauge1->value() > 0) {
        gauge = p->Gauge1->value();
        p->CancelBtn->click();
        return;
      }
    }
    QTimer::singleShot(0, &guard, watch);
  };
  QTimer::singleShot(0, &guard, watch);
  w->OKBtn->click();
  ASSERT_GT(gauge, 0);
  EXPECT_LT(gauge, 100);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.last().startsWith("Updating CLIENT: ")) << seen.last().toStdString();
  EXPECT_EQ(w->Progress(), nullptr) << "the progress window is gone";
  const int changed = count("CLIENT", "Tag = 'VIP,TENNIS'");
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, kContacts);
  // Every client holds either the old or the new tag: none is left in between.
  EXPECT_EQ(changed + count("CLIENT", "Tag = 'VIP,GOLF'"), kContacts);
  // Each written client carries the same tag in LCLIENT, and only those.
  EXPECT_EQ(count("LCLIENT", "Tag = 'VIP,TENNIS'"), changed);
  TTransaction tr;
  tr.AddTable("dbKLDS", "CLIENT");
  tr.AddTable("dbKLDS", "LCLIENT");
  tr.Start();
  // No client has a CLIENT tag differing from its dependent-0 LCLIENT row, whichever rows Cancel
  // stopped at.
  EXPECT_EQ(tr.Select("CLIENT", "SELECT count(*) FROM %t c JOIN %{LCLIENT} l ON l.ClientID = c.ClientID AND "
                                "l.DependentID = 0 WHERE c.Tag <> l.Tag")
                .front()
                .value(0)
                .toInt(),
            0);
  w->Free();
}

}  // namespace
}  // namespace household_test
