// Where the current record stands: RecNo kept as the cursor moves, the
// estimate grids take after a seek on a large table, and rows read by number
// around an estimate, which the ends make exact.
#include <sqlite3.h>

#include <algorithm>

#include "db_fixture.h"

namespace {

class PositionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    // Straight through SQLite: ClientID i, LastName "N<k>" with k a
    // permutation of the IDs, so the name order is not the rowid order.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/CLIENT.DB").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO CLIENT (ClientID, DependentID, LastName) VALUES (?, 0, ?)", -1, &st, nullptr);
    for (int i = 1; i <= kRows; ++i) {
      const QByteArray name = nameOf(i).toUtf8();
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  static constexpr int kRows = 20000;
  // Position (0-based) of client i in the name order is rankOf(i).
  static int rankOf(int i) { return int((qint64(i) * 7919) % kRows); }
  static QString nameOf(int i) { return QStringLiteral("N%1").arg(rankOf(i), 6, 10, QLatin1Char('0')); }
  // The client at a position of the name order.
  static int idAtRank(int rank) {
    for (int i = 1; i <= kRows; ++i)
      if (rankOf(i) == rank) return i;
    return -1;
  }
  static std::vector<int> ids(const std::vector<TRecordData>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.values[0].toInt());
    return out;
  }
};

TEST_F(PositionTest, StepsAndEndsKeepRecNoExact) {
  TTable t;
  openClients(t);
  t.setIndexName("ByName");
  t.First();
  bool exact = false;
  EXPECT_EQ(t.RecNoEstimate(&exact), 1);
  EXPECT_TRUE(exact);
  t.MoveBy(4321);
  EXPECT_EQ(t.RecNoEstimate(&exact), 4322);
  EXPECT_TRUE(exact) << "steps from the first row keep the position";
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), idAtRank(4321));
  t.Last();
  EXPECT_EQ(t.RecNoEstimate(&exact), kRows);
  EXPECT_TRUE(exact);
  t.MoveBy(-5000);
  EXPECT_EQ(t.RecNo(), kRows - 5000);
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), idAtRank(kRows - 5001));
  t.setRecNo(15000);
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), idAtRank(14999));
  t.Next();
  EXPECT_EQ(t.RecNoEstimate(&exact), 15001);
  EXPECT_TRUE(exact);
}

TEST_F(PositionTest, AfterASeekGridsEstimateAndReadRowsAroundTheRecordInOrder) {
  struct Case {
    const char* index;
    int rank;  // of the sought record in that order
  };
  for (const Case& c : {Case{"", 12000}, Case{"ByName", 12000}, Case{"ByName", 150}, Case{"ByName", kRows - 40}}) {
    SCOPED_TRACE(std::string(c.index) + " " + std::to_string(c.rank));
    TTable t;
    openClients(t);
    t.setIndexName(c.index);
    const bool byName = c.index[0] != 0;
    const int id = byName ? idAtRank(c.rank) : c.rank + 1;
    auto idAt = [&](int rank) { return byName ? idAtRank(rank) : rank + 1; };
    ASSERT_TRUE(byName ? t.FindKey({nameOf(id)}) : t.FindKey({id, 0}));
    bool exact = true;
    const int estimate = t.RecNoEstimate(&exact) - 1;
    EXPECT_NEAR(estimate, c.rank, kRows / 10);
    const quint64 numbering = t.RowNumbering();

    // The rows around the record, as a grid reads them by number, are its
    // neighbours in the order, whatever the estimate.
    std::vector<TRecordData> rows;
    const int first = std::max(estimate - 30, 0);
    t.ReadRecords(first, 60, rows);
    if (t.RowNumbering() != numbering) {
      // An end came sooner than numbered: the numbers are exact now.
      EXPECT_EQ(t.RecNoEstimate(&exact) - 1, c.rank);
      EXPECT_TRUE(exact);
      t.ReadRecords(first, 60, rows);
    }
    const int at = t.RecNoEstimate() - 1;
    ASSERT_FALSE(rows.empty());
    for (size_t k = 0; k < rows.size(); ++k)
      ASSERT_EQ(rows[k].values[0].toInt(), idAt(c.rank - (at - first) + int(k))) << k;

    // Steps keep the numbers; the exact RecNo counts once and renumbers.
    t.MoveBy(7);
    EXPECT_EQ(t.RecNoEstimate() - 1, at + 7);
    EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), idAt(c.rank + 7 < kRows ? c.rank + 7 : kRows - 1));
    const int recNo = t.RecNo();
    EXPECT_EQ(recNo - 1, std::min(c.rank + 7, kRows - 1));
    EXPECT_EQ(t.RecNoEstimate(&exact), recNo);
    EXPECT_TRUE(exact);
    EXPECT_EQ(t.RowNumbering() != numbering, at + 7 != recNo - 1 || !exact);

    // Far from the record, rows are read by their exact numbers.
    t.ReadRecords(0, 3, rows);
    EXPECT_EQ(ids(rows), (std::vector<int>{idAt(0), idAt(1), idAt(2)}));
    t.ReadRecords(kRows - 2, 5, rows);
    EXPECT_EQ(ids(rows), (std::vector<int>{idAt(kRows - 2), idAt(kRows - 1)}));
  }
}

TEST_F(PositionTest, ReadingTowardsAnEndMakesAnEstimateExact) {
  TTable t;
  openClients(t);
  t.setIndexName("ByName");
  const int rank = 3000;  // near enough to the first row to read back to it
  ASSERT_TRUE(t.FindKey({nameOf(idAtRank(rank))}));
  bool exact = true;
  const int estimate = t.RecNoEstimate(&exact) - 1;
  ASSERT_FALSE(exact);
  std::vector<TRecordData> rows;
  const quint64 numbering = t.RowNumbering();
  // Rows from the one numbered 0 up to the record.
  for (int first = (estimate / 100) * 100; first >= 0; first -= 100) t.ReadRecords(first, 100, rows);
  EXPECT_EQ(t.RecNoEstimate(&exact) - 1, rank);
  EXPECT_TRUE(exact);
  EXPECT_EQ(t.RowNumbering() != numbering, estimate != rank);
  t.ReadRecords(0, 2, rows);
  EXPECT_EQ(ids(rows), (std::vector<int>{idAtRank(0), idAtRank(1)}));
}

}  // namespace
