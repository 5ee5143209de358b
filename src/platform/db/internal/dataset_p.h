// Cursor state of a dataset: where rows come from, in which order, and the
// window of rows around the current record.
#pragma once

#include <QHash>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/db/internal/sqlite_util.h"

struct TDataSetCursor;

namespace dbi {

class RecordLocker;

// Type of a cell whose column a partial read left out (read on first use).
inline constexpr unsigned char kCellNotRead = 0xFF;

// Made without being set (a row's reader sets every cell it adds), so that
// a chunk grows by whole rows of cells without writing each twice.
struct Cell {
  Cell() noexcept {}  // NOLINT: deliberately leaves the cell unset
  union {
    qint64 i;
    double d;
    int off;  // text and blob: bytes [off, off+len) of the row
  };
  int len;
  unsigned char type;
  void setNull() {
    i = 0;
    len = 0;
    type = SQLITE_NULL;
  }
};

// Rows read by one statement share one block of cells and bytes, so reading
// a row allocates nothing of its own.
struct Chunk {
  Chunk() = default;
  int refs = 0;  // rows (ChunkRef) that use it
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  // Leaves its blocks for the next chunk (TDataSetCursor::newChunk).
  ~Chunk();
  std::vector<Cell> cells;
  std::vector<char> bytes;
  // The cursor that read the rows: notes which columns are used and reads
  // the columns a long forward read left out.
  const TDataSetCursor* owner = nullptr;
  // Rows of a long forward read keep only the columns it read: the place of
  // each column among a row's cells, -1 for those left out. Empty when rows
  // hold every column.
  std::vector<int> places;
};

// A row's hold on its chunk. A dataset and its rows are used by one thread
// at a time (as every dataset is), so the count is a plain one: every row a
// scan reads takes and drops a hold.
class ChunkRef {
 public:
  ChunkRef() = default;
  explicit ChunkRef(Chunk* c) : c_(c) {
    if (c_) ++c_->refs;
  }
  ChunkRef(const ChunkRef& o) : c_(o.c_) {
    if (c_) ++c_->refs;
  }
  ChunkRef(ChunkRef&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
  ChunkRef& operator=(ChunkRef o) noexcept {
    std::swap(c_, o.c_);
    return *this;
  }
  ~ChunkRef() {
    if (c_ && --c_->refs == 0) delete c_;
  }
  Chunk* operator->() const { return c_; }
  Chunk& operator*() const { return *c_; }
  Chunk* get() const { return c_; }
  explicit operator bool() const { return c_ != nullptr; }

 private:
  Chunk* c_ = nullptr;
};

// Values of a row's calculated fields, made on first use: most rows never
// have any, and a row stays small without them. One block holds them all.
class CalcValues {
 public:
  CalcValues() = default;
  CalcValues(const CalcValues& o) { copyFrom(o); }
  CalcValues(CalcValues&& o) noexcept : v_(std::move(o.v_)), n_(std::exchange(o.n_, 0)) {}
  CalcValues& operator=(const CalcValues& o) {
    if (this != &o) copyFrom(o);
    return *this;
  }
  CalcValues& operator=(CalcValues&& o) noexcept {
    v_ = std::move(o.v_);
    n_ = std::exchange(o.n_, 0);
    return *this;
  }
  size_t size() const { return n_; }
  void assign(size_t n, const QVariant& x) {
    if (n != n_) {
      v_ = n ? std::make_unique<QVariant[]>(n) : nullptr;
      n_ = n;
      if (!x.isValid()) return;  // made empty
    }
    for (size_t i = 0; i < n_; ++i) v_[i] = x;
  }
  void resize(size_t n) {
    if (n == n_) return;
    std::unique_ptr<QVariant[]> next = n ? std::make_unique<QVariant[]>(n) : nullptr;
    for (size_t i = 0; i < std::min(n, n_); ++i) next[i] = std::move(v_[i]);
    v_ = std::move(next);
    n_ = n;
  }
  QVariant& operator[](size_t i) { return v_[i]; }
  const QVariant& operator[](size_t i) const { return v_[i]; }

 private:
  void copyFrom(const CalcValues& o) {
    v_ = o.n_ ? std::make_unique<QVariant[]>(o.n_) : nullptr;
    n_ = o.n_;
    for (size_t i = 0; i < n_; ++i) v_[i] = o.v_[i];
  }
  std::unique_ptr<QVariant[]> v_;
  size_t n_ = 0;
};

// What a column left out of a row's read shows until the row is read whole.
inline const Cell& notReadCell() {
  static const Cell c = [] {
    Cell x;
    x.i = 0;
    x.len = 0;
    x.type = kCellNotRead;
    return x;
  }();
  return c;
}

struct Rec {
  qint64 rowid = 0;
  // Where the row's cells are; a row read in part moves to a chunk of its
  // own when it is read whole.
  mutable ChunkRef chunk;
  mutable int first = 0;  // this row's cells start here in the chunk
  mutable bool calcDone = false;
  mutable CalcValues calc;
  const Cell& cell(int col) const {
    const Chunk& c = *chunk;
    if (c.places.empty()) return c.cells[size_t(first + col)];
    const int at = c.places[size_t(col)];
    return at < 0 ? notReadCell() : c.cells[size_t(first + at)];
  }
  const char* data() const { return chunk->bytes.data(); }
};

struct OrderCol {
  int col = -1;  // column index; -1 = rowid
  bool nocase = false;
  bool desc = false;
  bool operator==(const OrderCol&) const = default;
};

// The cell of a column of a row, read in first when a partial read left it
// out.
const Cell& storedCell(const Rec& r, int col);
// Stored date and time text ("yyyy-MM-dd[ HH:mm[:ss[.zzz]]]") read without
// allocating; false when the text is not of that form.
bool fastIso(const char* p, int len, QDate* d, QTime* t);
// Stored time text ("HH:mm:ss") read the same way.
bool fastTime(const char* p, int len, QTime* t);
// Storage value of a cell converted to a field value.
QVariant cellValue(const Rec& r, int col, TFieldType type);
// Storage value for binding (keyset comparisons).
QVariant cellStorage(const Rec& r, int col);

}  // namespace dbi

struct TDataSetCursor {
  // Row filter (OnFilterRecord while Filtered); empty when none.
  std::function<bool(const dbi::Rec&)> accept;
  std::shared_ptr<dbi::Connection> conn;
  QString from;                 // qualified table to read
  QString table;                // qualified table to write (usually = from)
  QString fastCountSql;         // row count of the whole table without counting
  QStringList columns;          // stored columns in field order
  std::vector<TFieldType> types;
  std::vector<bool> keyColumn;  // primary-key columns keep empty text
  std::vector<bool> autoInc;
  std::vector<dbi::OrderCol> order;  // rowid appended by the cursor
  bool orderDesc = false;
  bool readOnly = false;

  // Computed WHERE (base + extra + filter) and its values.
  QString where;
  std::vector<QVariant> whereArgs;

  std::deque<dbi::Rec> win;
  int cur = -1;
  bool winAtStart = false, winAtEnd = false;
  int forwardChunk = 32;
  // Text and blob bytes per row seen so far, so a chunk is sized once.
  mutable size_t bytesPerRow = 128;
  // Columns whose values were asked for since the cursor opened. Long
  // forward reads (scans) copy only these and the order columns; another
  // column read later brings its whole row in again.
  mutable std::vector<char> used;

  void noteUsed(int col) const {
    if (size_t(col) < used.size()) used[size_t(col)] = 1;
  }
  // Reads the row again, every column (its cells take the stored values).
  void completeRow(const dbi::Rec& r) const;

  mutable int recordCount = -1;
  mutable std::vector<qint64> filteredIds;  // when a filter callback is active
  mutable bool filteredIdsValid = false;

  // Where the window stands: the position (0-based, current order) of
  // win[0], -1 while unknown. Moves that know where they go (First, Last,
  // steps, setRecNo, a count) keep it exact; a seek forgets it. A grid over
  // a large dataset may take an estimate instead of a count (posExact
  // false); steps keep an estimate relative, and reads at the ends or far
  // away replace it by the exact position.
  mutable qint64 winPos = -1;
  mutable bool posExact = true;
  // Changes whenever row numbers change meaning (a new estimate, an estimate
  // made exact, changed rows), so that readers of rows by number (grid
  // models) drop what they read before.
  mutable quint64 numbering = 1;
  mutable bool numberingExact = true;
  void setPos(qint64 pos, bool exact) const {
    if (!exact || !numberingExact || (winPos >= 0 && posExact && winPos != pos)) ++numbering;
    numberingExact = exact;
    winPos = pos;
    posExact = exact;
  }
  void forgetPos() const { winPos = -1; }
  // Keys sampled across the rows (current order), sorted: estimates of a
  // row's position without counting the rows before it.
  mutable std::vector<std::vector<QVariant>> samples;
  mutable bool samplesValid = false;
  // The order key (order columns, then rowid) of a row as stored.
  std::vector<QVariant> orderKey(const dbi::Rec& r) const;
  // Compares two order keys as the cursor's ORDER BY does.
  int compareKeys(const std::vector<QVariant>& a, const std::vector<QVariant>& b) const;
  // Set while a read by number (ReadRecords) runs: the columns it needs.
  // The rows it reads by offset or after a skip hold only those.
  mutable const std::vector<char>* numberedRead = nullptr;
  // The select list (rowid first) of the columns a mask marks, and each
  // column's place among them; every column (places empty) when it marks
  // them all.
  QString selectListOf(const std::vector<char>& mask, std::vector<int>& places) const;
  // `limit` rows after (forward) or before the anchor, skipping the first
  // `skip` of them; nearest first.
  std::vector<dbi::Rec> fetchSkip(bool forward, const dbi::Rec& anchor, int skip, int limit) const;

  // Edit buffer (field values by field index).
  std::vector<QVariant> buf;
  std::vector<bool> changed;
  qint64 editRowId = 0;
  // Stored values (by column) of the row as Edit read it: a post writes
  // only while the columns it changes still hold them, so a change another
  // session made meanwhile is never overwritten unseen.
  std::vector<QVariant> orig;
  // The lock on the edited record (tables in a folder with a lock registry).
  std::shared_ptr<dbi::RecordLocker> locker;

  // Calculation target while in dsCalcFields.
  const dbi::Rec* calcRec = nullptr;
  std::vector<QVariant>* calcBuf = nullptr;

  QString selectList() const;
  // The columns quoted for SQL, made once for the column list they were
  // made from (every read and post names them).
  const QStringList& quotedColumns() const;
  mutable QStringList quotedFor, quoted;
  mutable QString selectListText;
  QString orderBy(bool forward) const;
  // Pieces of SQL every read names, made once for the order and columns
  // they were made for: ORDER BY either way, the row-value bound of a
  // keyset read (by direction and inclusiveness), and the select list of
  // the column mask used last.
  struct SqlPieces {
    std::vector<dbi::OrderCol> order;
    bool orderDesc = false;
    QStringList columns;
    bool valid = false;
    QString orderBy[2];  // [forward]
    QString bound[4];    // [greater * 2 + inclusive]
    std::vector<char> mask;
    QString maskList;
    std::vector<int> maskPlaces;
  };
  mutable SqlPieces pieces;
  const SqlPieces& sqlPieces() const;
  // The INSERTs of the sets of columns posts gave values, each made once
  // for the table and column list they were made for (a run of posts fills
  // the same few sets of columns: an import's rows with and without notes).
  mutable std::map<std::vector<char>, QString> insertSqls;
  mutable QString insertFor;
  mutable QStringList insertColumns;
  // The statement of a read kept with the pieces its text is made of, while
  // the connection keeps its cached statements: searches typed key by key
  // and the screens read after them run the same statements again, whose
  // text is then neither made nor looked up again.
  struct ReadMemo {
    static constexpr int kPieces = 6;
    QString pieces[kPieces];
    quint64 generation = 0;  // of the connection's cached statements
    dbi::Stmt* stmt = nullptr;
  };
  // Reads either side of a row alternate (a screen around a found row):
  // one memo a direction.
  mutable ReadMemo seekMemo, afterMemo, skipMemo[2];  // skipMemo[forward]
  // The statement whose text `sql` makes from the pieces (kPieces of them).
  template <class MakeSql>
  dbi::Stmt& memoStatement(ReadMemo& m, const QString* const (&pieces)[ReadMemo::kPieces], MakeSql sql) const {
    bool same = m.stmt && m.generation == conn->cacheGeneration();
    for (int i = 0; same && i < ReadMemo::kPieces; ++i) same = m.pieces[i] == *pieces[i];
    if (same) return *m.stmt;
    dbi::Stmt& s = conn->cached(sql());
    for (int i = 0; i < ReadMemo::kPieces; ++i) m.pieces[i] = *pieces[i];
    m.generation = conn->cacheGeneration();
    m.stmt = &s;
    return s;
  }
  // The last search's condition, kept while the search names the same
  // fields with the same options and values of the same kinds (see
  // TDataSet::Locate). Its fields are valid while the field list is.
  struct LocateMemo {
    bool valid = false;
    QString keyFields;
    std::vector<TField*> fields;
    unsigned options = 0;
    QByteArray shape;
    QString where;
  };
  mutable LocateMemo locateMemo;
  // Keyset condition relative to an anchor row.
  QString keyset(const dbi::Rec& anchor, bool after, bool inclusive, std::vector<QVariant>& args) const;
  // Rows after (forward) or before the anchor, or from either end. A long
  // forward read and a `seek` (the row a search lands on) read only the
  // columns in use.
  std::vector<dbi::Rec> fetch(bool forward, const dbi::Rec* anchor, bool inclusive, int limit,
                              const QString& extraCond = QString(), const std::vector<QVariant>& extraArgs = {},
                              bool seek = false) const;
  std::vector<dbi::Rec> fetchOffset(int offset, int limit) const;
  bool readRow(dbi::Stmt& s, dbi::Rec& r, const dbi::ChunkRef& chunk) const;
  // A chunk for `rows` rows of every column, or of the columns `places`
  // places (a partial read).
  dbi::ChunkRef newChunk(int rows, std::vector<int> places = {}) const;
  const dbi::Rec* current() const { return cur >= 0 && cur < int(win.size()) ? &win[size_t(cur)] : nullptr; }
  void invalidateCounts() {
    recordCount = -1;
    filteredIdsValid = false;
    winPos = -1;
    ++numbering;
    numberingExact = true;
  }
};

std::vector<TDataSet*>& OpenDataSets();
