#include "platform/db/dataset.h"

#include <algorithm>
#include <mutex>

#include "platform/db/data_source.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/lock_registry.h"
#include "platform/db/internal/sql_translate.h"
#include "platform/db/internal/table_file.h"
#include "platform/db/internal/values.h"

using dbi::Rec;

std::vector<TDataSet*>& OpenDataSets() {
  static std::vector<TDataSet*> v;
  return v;
}

namespace dbi {

namespace {

int digits(const char* p, int n, bool* ok) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') {
      *ok = false;
      return 0;
    }
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

}  // namespace

// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" without allocations; nullopt-like via ok.
bool fastIso(const char* p, int len, QDate* d, QTime* t) {
  bool ok = true;
  if (len < 10 || p[4] != '-' || p[7] != '-') return false;
  int y = digits(p, 4, &ok), m = digits(p + 5, 2, &ok), dd = digits(p + 8, 2, &ok);
  if (!ok) return false;
  *d = QDate(y, m, dd);
  if (!d->isValid()) return false;
  *t = QTime(0, 0);
  if (len >= 16 && (p[10] == ' ' || p[10] == 'T') && p[13] == ':') {
    int h = digits(p + 11, 2, &ok), mi = digits(p + 14, 2, &ok), s = 0, ms = 0;
    if (len >= 19 && p[16] == ':') s = digits(p + 17, 2, &ok);
    if (len >= 23 && p[19] == '.') ms = digits(p + 20, 3, &ok);
    if (!ok) return false;
    *t = QTime(h, mi, s, ms);
  }
  return true;
}

bool fastTime(const char* p, int len, QTime* t) {
  bool ok = true;
  if (len != 8 || p[2] != ':' || p[5] != ':') return false;
  const int h = digits(p, 2, &ok), m = digits(p + 3, 2, &ok), s = digits(p + 6, 2, &ok);
  if (!ok || !QTime::isValid(h, m, s)) return false;
  *t = QTime(h, m, s);
  return true;
}

// The cell of a column, read in now when a partial read left it out.
const Cell& storedCell(const Rec& r, int col) {
  const Cell* c = &r.cell(col);
  if (const TDataSetCursor* owner = r.chunk->owner) {
    owner->noteUsed(col);
    if (c->type == kCellNotRead) {
      owner->completeRow(r);
      c = &r.cell(col);
    }
  }
  return *c;
}

QVariant cellStorage(const Rec& r, int col) {
  const Cell& c = storedCell(r, col);
  switch (c.type) {
    case SQLITE_INTEGER: return QVariant(c.i);
    case SQLITE_FLOAT: return QVariant(c.d);
    case SQLITE_TEXT: return QVariant(QString::fromUtf8(r.data() + c.off, c.len));
    case SQLITE_BLOB: return QVariant(QByteArray(r.data() + c.off, c.len));
    default: return QVariant();
  }
}

QVariant cellValue(const Rec& r, int col, TFieldType type) {
  const Cell& c = storedCell(r, col);
  switch (c.type) {
    case SQLITE_NULL:
      return QVariant();
    case SQLITE_INTEGER:
      switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: return QVariant(int(c.i));
        case ftLargeint: return QVariant(c.i);
        case ftBoolean: return QVariant(c.i != 0);
        case ftFloat:
        case ftCurrency:
        case ftBCD: return QVariant(double(c.i));
        case ftString:
        case ftMemo: return QVariant(QString::number(c.i));
        default: break;
      }
      break;
    case SQLITE_FLOAT:
      if (type == ftFloat || type == ftCurrency || type == ftBCD) return QVariant(c.d);
      break;
    case SQLITE_TEXT:
      if (type == ftString || type == ftMemo || type == ftFmtMemo)
        return QVariant(QString::fromUtf8(r.data() + c.off, c.len));
      if (type == ftDate || type == ftDateTime) {
        QDate d;
        QTime t;
        if (fastIso(r.data() + c.off, c.len, &d, &t))
          return type == ftDate ? QVariant(d) : QVariant(QDateTime(d, t));
      }
      if (type == ftTime) {
        QTime t;
        if (fastTime(r.data() + c.off, c.len, &t)) return QVariant(t);
      }
      break;
    default:
      break;
  }
  return fromStorage(cellStorage(r, col), type);
}

}  // namespace dbi

// ---------------------------------------------------------------- cursor

static QString colExpr(const TDataSetCursor& c, const dbi::OrderCol& o) {
  QString e = o.col < 0 ? QStringLiteral("rowid") : c.quotedColumns()[o.col];
  if (o.nocase) e += QStringLiteral(" COLLATE NOCASE");
  return e;
}

const QStringList& TDataSetCursor::quotedColumns() const {
  // Made for this very list (its data shared with the copy kept) unless the
  // columns changed since; a list equal in content is made once more.
  const bool same = quoted.size() == columns.size() &&
                    (quotedFor.constData() == columns.constData() || quotedFor == columns);
  if (same && quotedFor.constData() != columns.constData()) quotedFor = columns;
  if (!same) {
    quoted.clear();
    quoted.reserve(columns.size());
    for (const QString& c : columns) quoted << dbi::quoteIdent(c);
    QString s = QStringLiteral("rowid");
    for (const QString& q : quoted) s += QStringLiteral(", ") + q;
    selectListText = s;
    quotedFor = columns;
  }
  return quoted;
}

QString TDataSetCursor::selectList() const {
  quotedColumns();
  return selectListText;
}

const TDataSetCursor::SqlPieces& TDataSetCursor::sqlPieces() const {
  SqlPieces& p = pieces;
  if (p.valid && p.order == order && p.orderDesc == orderDesc) {
    if (p.columns.constData() == columns.constData()) return p;
    if (p.columns == columns) {
      // Equal but a copy of its own (the list detached): share it again, so
      // that the next read compares no column names.
      p.columns = columns;
      return p;
    }
  }
  p = SqlPieces();
  p.order = order;
  p.orderDesc = orderDesc;
  p.columns = columns;
  for (const bool forward : {false, true}) {
    QStringList parts;
    for (const auto& o : order) {
      bool desc = o.desc != !forward;
      parts << colExpr(*this, o) + (desc ? QStringLiteral(" DESC") : QString());
    }
    bool desc = orderDesc != !forward;
    parts << (desc ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    p.orderBy[forward] = parts.join(QStringLiteral(", "));
  }
  // The row value of the order's columns and rowid against the anchor's.
  // Each term's collation goes on its bound value, not on the column:
  // SQLite then seeks on the whole key in the order's index (a collation on
  // the column's side would stop it seeking on the row value at all), so
  // rows sharing the anchor's leading value are not walked one by one.
  QStringList l, q;
  for (const auto& o : order) {
    l << (o.col < 0 ? QStringLiteral("rowid") : quotedColumns()[o.col]);
    q << (o.nocase ? QStringLiteral("? COLLATE NOCASE") : QStringLiteral("?"));
  }
  l << QStringLiteral("rowid");
  q << QStringLiteral("?");
  for (int greater = 0; greater < 2; ++greater)
    for (int inclusive = 0; inclusive < 2; ++inclusive) {
      const QString op = greater ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                                 : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
      p.bound[greater * 2 + inclusive] =
          QStringLiteral("(%1) %2 (%3)").arg(l.join(QStringLiteral(", ")), op, q.join(QStringLiteral(", ")));
    }
  p.valid = true;
  return p;
}

QString TDataSetCursor::orderBy(bool forward) const { return sqlPieces().orderBy[forward]; }

QString TDataSetCursor::keyset(const Rec& anchor, bool after, bool inclusive, std::vector<QVariant>& args) const {
  std::vector<dbi::OrderCol> cols = order;
  dbi::OrderCol rid;
  rid.col = -1;
  rid.desc = orderDesc;
  cols.push_back(rid);
  std::vector<QVariant> vals;
  bool anyNull = false, sameDir = true;
  for (const auto& o : cols) {
    QVariant v = o.col < 0 ? QVariant(anchor.rowid) : dbi::cellStorage(anchor, o.col);
    if (!v.isValid() || v.isNull()) anyNull = true;
    if (o.desc != cols.front().desc) sameDir = false;
    vals.push_back(v);
  }
  if (!anyNull && sameDir) {
    // The row value alone bounds the read.
    const bool greater = after != cols.front().desc;
    for (auto& v : vals) args.push_back(std::move(v));
    return sqlPieces().bound[(greater ? 2 : 0) + (inclusive ? 1 : 0)];
  }
  // A plain bound on the leading column lets SQLite seek in the index.
  QString lead;
  if (cols.size() > 1) {
    bool greater0 = after != cols.front().desc;
    QString e0 = colExpr(*this, cols.front());
    if (vals.front().isValid() && !vals.front().isNull()) {
      lead = e0 + (greater0 ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?")) + QStringLiteral(" AND ");
      args.push_back(vals.front());
    } else if (!greater0) {
      lead = e0 + QStringLiteral(" IS NULL AND ");
    }
  }
  // Null-aware expansion (NULL sorts first in ascending order).
  QStringList terms;
  auto eq = [&](size_t j, QStringList& parts, std::vector<QVariant>& a) {
    QString e = colExpr(*this, cols[j]);
    if (!vals[j].isValid() || vals[j].isNull()) {
      parts << e + QStringLiteral(" IS NULL");
    } else {
      parts << e + QStringLiteral(" = ?");
      a.push_back(vals[j]);
    }
  };
  for (size_t i = 0; i < cols.size(); ++i) {
    QStringList parts;
    std::vector<QVariant> a;
    for (size_t j = 0; j < i; ++j) eq(j, parts, a);
    bool greater = after != cols[i].desc;
    QString e = colExpr(*this, cols[i]);
    bool null = !vals[i].isValid() || vals[i].isNull();
    if (greater) {
      if (null) {
        parts << e + QStringLiteral(" IS NOT NULL");
      } else {
        parts << e + QStringLiteral(" > ?");
        a.push_back(vals[i]);
      }
    } else {
      if (null) continue;
      parts << QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(e);
      a.push_back(vals[i]);
    }
    terms << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    args.insert(args.end(), a.begin(), a.end());
  }
  if (inclusive) {
    QStringList parts;
    std::vector<QVariant> a;
    for (size_t j = 0; j < cols.size(); ++j) eq(j, parts, a);
    terms << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    args.insert(args.end(), a.begin(), a.end());
  }
  if (terms.isEmpty()) return QStringLiteral("0");
  return lead + QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

namespace {

// The blocks of large chunks that went, kept for the next ones: a long scan
// reads chunk after chunk of the same size, and memory just used is mapped
// and cached still, where a fresh block is faulted in page by page.
struct SpareBlocks {
  std::mutex mutex;
  std::vector<std::pair<std::vector<dbi::Cell>, std::vector<char>>> blocks;
};
constexpr size_t kSpareBlocks = 2;
constexpr size_t kSpareMinBytes = 64 * 1024;          // smaller ones cost little to make
constexpr size_t kSpareMaxBytes = 16 * 1024 * 1024;   // larger ones go back to the system

SpareBlocks& spareBlocks() {
  static auto* s = new SpareBlocks;  // never destroyed: chunks may outlive static objects
  return *s;
}

}  // namespace

dbi::Chunk::~Chunk() {
  const size_t held = cells.capacity() * sizeof(Cell) + bytes.capacity();
  if (held < kSpareMinBytes || held > kSpareMaxBytes) return;
  SpareBlocks& s = spareBlocks();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.blocks.size() >= kSpareBlocks) return;
  cells.clear();
  bytes.clear();
  s.blocks.emplace_back(std::move(cells), std::move(bytes));
}

dbi::ChunkRef TDataSetCursor::newChunk(int rows, std::vector<int> places) const {
  dbi::ChunkRef c(new dbi::Chunk);
  c->owner = this;
  size_t width = columns.size();
  if (!places.empty()) width = size_t(std::count_if(places.begin(), places.end(), [](int at) { return at >= 0; }));
  c->places = std::move(places);
  const size_t cells = size_t(std::max(rows, 1)) * width;
  if (cells * sizeof(dbi::Cell) >= kSpareMinBytes) {
    SpareBlocks& s = spareBlocks();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.blocks.begin(); it != s.blocks.end(); ++it) {
      if (it->first.capacity() < cells) continue;
      c->cells = std::move(it->first);
      c->bytes = std::move(it->second);
      s.blocks.erase(it);
      break;
    }
  }
  c->cells.reserve(cells);
  c->bytes.reserve(size_t(std::max(rows, 1)) * bytesPerRow);
  return c;
}

namespace {

// Copies the statement's column `at` into a cell (text and blob bytes into
// the chunk's bytes).
inline void readCell(sqlite3_stmt* st, int at, dbi::Cell& c, std::vector<char>& bytes) {
  // One lookup of the column's value, then the value's own accessors.
  sqlite3_value* v = sqlite3_column_value(st, at);
  c.type = static_cast<unsigned char>(sqlite3_value_type(v));
  switch (c.type) {
    case SQLITE_INTEGER: c.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: c.d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const char* p = c.type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                            : static_cast<const char*>(sqlite3_value_blob(v));
      c.len = sqlite3_value_bytes(v);
      c.off = int(bytes.size());
      if (c.len > 0) bytes.insert(bytes.end(), p, p + c.len);
      break;
    }
    default: c.setNull(); break;
  }
}

}  // namespace

// A row of the statement: rowid, then every column, or (a partial chunk)
// the columns its places place, in column order.
bool TDataSetCursor::readRow(dbi::Stmt& s, Rec& r, const dbi::ChunkRef& chunk) const {
  sqlite3_stmt* st = s.get();
  r.rowid = sqlite3_column_int64(st, 0);
  r.chunk = chunk;
  r.first = int(chunk->cells.size());
  const int n = chunk->places.empty() ? int(columns.size()) : sqlite3_column_count(st) - 1;
  chunk->cells.resize(chunk->cells.size() + size_t(n));
  dbi::Cell* cells = chunk->cells.data() + r.first;
  std::vector<char>& bytes = chunk->bytes;
  const size_t before = bytes.size();
  for (int i = 0; i < n; ++i) readCell(st, i + 1, cells[i], bytes);
  // Keep the estimate a little above what rows hold, so chunks rarely grow.
  const size_t used = bytes.size() - before;
  if (used > bytesPerRow) bytesPerRow = used + used / 4;
  return true;
}

// Rows from which a forward read copies only the columns in use.
constexpr int kPartialReadRows = 256;

void TDataSetCursor::completeRow(const Rec& r) const {
  dbi::Stmt& s = conn->cached(QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + from +
                              QStringLiteral(" WHERE rowid = ?"));
  dbi::StmtUse use(s);
  s.bind(1, r.rowid);
  // Read whole, the row moves to a chunk of its own.
  auto one = newChunk(1);
  Rec fresh;
  if (s.step()) {
    readRow(s, fresh, one);
  } else {
    // Deleted since: what was read stays, the rest is empty.
    one->cells.resize(columns.size());
    for (int i = 0; i < int(columns.size()); ++i) {
      const dbi::Cell& was = r.cell(i);
      dbi::Cell& c = one->cells[size_t(i)];
      c = was;
      if (was.type == dbi::kCellNotRead) {
        c.setNull();
      } else if (was.type == SQLITE_TEXT || was.type == SQLITE_BLOB) {
        c.off = int(one->bytes.size());
        one->bytes.insert(one->bytes.end(), r.data() + was.off, r.data() + was.off + was.len);
      }
    }
  }
  r.chunk = std::move(one);
  r.first = 0;
}

QString TDataSetCursor::selectListOf(const std::vector<char>& mask, std::vector<int>& places) const {
  places.clear();
  if (mask.size() != size_t(columns.size()) || std::find(mask.begin(), mask.end(), 0) == mask.end())
    return selectList();
  const SqlPieces& p = sqlPieces();
  if (p.mask == mask) {
    places = p.maskPlaces;
    return p.maskList;
  }
  const QStringList& q = quotedColumns();
  places.assign(mask.size(), -1);
  QString list = QStringLiteral("rowid");
  int at = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    list += QStringLiteral(", ") + q[qsizetype(i)];
    places[i] = at++;
  }
  pieces.mask = mask;
  pieces.maskList = list;
  pieces.maskPlaces = places;
  return list;
}

std::vector<Rec> TDataSetCursor::fetch(bool forward, const Rec* anchor, bool inclusive, int limit,
                                        const QString& extraCond, const std::vector<QVariant>& extraArgs,
                                        bool seek) const {
  std::vector<Rec> out;
  out.reserve(size_t(std::min(limit, 4096)));
  if (used.size() != size_t(columns.size())) used.assign(size_t(columns.size()), 0);
  Rec last;
  bool haveLast = false;
  if (anchor) {
    last = *anchor;
    haveLast = true;
  }
  bool incl = inclusive;
  while (int(out.size()) < limit) {
    std::vector<QVariant> args;
    if (!where.isEmpty()) args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    if (!extraCond.isEmpty()) args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const QString bound = haveLast ? keyset(last, forward, incl, args) : QString();
    int want = accept ? std::max(limit - int(out.size()), 64) : limit - int(out.size());
    // A long forward read (a scan) reads only the columns in use: SQLite
    // decodes no column the statement does not name, and the rows hold no
    // cell for the others. (The order's columns of the few rows that anchor
    // the next read are read when asked for, with their whole row.)
    std::vector<int> places;
    // So does a seek once fields have been read: the row found becomes the
    // current record, whose other columns are read if and when asked for.
    const bool partial = (forward && want >= kPartialReadRows) ||
                         (seek && std::find(used.begin(), used.end(), 1) != used.end());
    const QString select = partial ? selectListOf(used, places) : selectList();
    const QString order = orderBy(forward);
    args.push_back(want);
    dbi::Stmt& s = memoStatement(haveLast ? afterMemo : seekMemo, {&select, &from, &where, &extraCond, &bound, &order},
                                 [&] {
                                   QStringList conds;
                                   if (!where.isEmpty()) conds << QLatin1Char('(') + where + QLatin1Char(')');
                                   if (!extraCond.isEmpty()) conds << QLatin1Char('(') + extraCond + QLatin1Char(')');
                                   if (haveLast) conds << bound;
                                   QString sql = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from;
                                   if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
                                   return sql + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ?");
                                 });
    int got = 0;
    auto chunk = newChunk(want, std::move(places));
    {
      dbi::StmtUse use(s);
      s.bindAll(args);
      while (s.step()) {
        out.emplace_back();
        readRow(s, out.back(), chunk);
        ++got;
      }
      if (got > 0) {
        last = out.back();
        haveLast = true;
      }
    }
    incl = false;
    if (accept) {
      // Drop rows the filter refuses (from the batch just read).
      size_t firstNew = out.size() - size_t(got);
      std::vector<Rec> kept(std::make_move_iterator(out.begin() + long(firstNew)),
                            std::make_move_iterator(out.end()));
      out.resize(firstNew);
      for (auto& r : kept)
        if (int(out.size()) < limit && accept(r)) out.push_back(std::move(r));
    }
    if (got < want) break;
    if (!accept) break;
  }
  return out;
}

std::vector<Rec> TDataSetCursor::fetchOffset(int offset, int limit) const {
  std::vector<Rec> out;
  if (offset < 0) offset = 0;
  if (accept) {
    if (!filteredIdsValid) {
      filteredIds.clear();
      std::vector<Rec> batch = fetch(true, nullptr, false, 512);
      while (!batch.empty()) {
        for (const auto& r : batch) filteredIds.push_back(r.rowid);
        if (batch.size() < 512) break;
        Rec last = batch.back();
        batch = fetch(true, &last, false, 512);
      }
      filteredIdsValid = true;
    }
    QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + from +
                  QStringLiteral(" WHERE rowid = ?");
    dbi::Stmt& s = conn->cached(sql);
    for (int i = offset; i < offset + limit && i < int(filteredIds.size()); ++i) {
      dbi::StmtUse use(s);
      s.bind(1, filteredIds[size_t(i)]);
      if (s.step()) {
        Rec r;
        readRow(s, r, newChunk(1));
        out.push_back(std::move(r));
      }
    }
    return out;
  }
  // Rows in the second half are skipped to from the last row: an offset
  // costs as many rows as it skips.
  const bool fromEnd = recordCount >= 0 && offset > recordCount / 2;
  if (fromEnd) {
    const int end = std::min(offset + limit, recordCount);
    if (end <= offset) return out;
    limit = end - offset;
    offset = recordCount - end;
  }
  std::vector<int> places;
  QString sql = QStringLiteral("SELECT ") + (numberedRead ? selectListOf(*numberedRead, places) : selectList()) +
                QStringLiteral(" FROM ") + from;
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  sql += QStringLiteral(" ORDER BY ") + orderBy(!fromEnd) + QStringLiteral(" LIMIT ? OFFSET ?");
  dbi::Stmt& s = conn->cached(sql);
  dbi::StmtUse use(s);
  std::vector<QVariant> args = whereArgs;
  args.push_back(limit);
  args.push_back(offset);
  s.bindAll(args);
  auto chunk = newChunk(limit, std::move(places));
  while (s.step()) {
    out.emplace_back();
    readRow(s, out.back(), chunk);
  }
  if (fromEnd) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<Rec> TDataSetCursor::fetchSkip(bool forward, const Rec& anchor, int skip, int limit) const {
  std::vector<Rec> out;
  if (limit <= 0) return out;
  if (used.size() != size_t(columns.size())) used.assign(size_t(columns.size()), 0);
  std::vector<QVariant> args;
  if (!where.isEmpty()) args = whereArgs;
  const QString bound = keyset(anchor, forward, false, args);
  std::vector<int> places;
  const QString select = numberedRead ? selectListOf(*numberedRead, places) : selectList();
  const QString order = orderBy(forward);
  const QString none;
  args.push_back(limit);
  args.push_back(std::max(skip, 0));
  dbi::Stmt& s = memoStatement(skipMemo[forward ? 1 : 0], {&select, &from, &where, &none, &bound, &order}, [&] {
    QStringList conds;
    if (!where.isEmpty()) conds << QLatin1Char('(') + where + QLatin1Char(')');
    conds << bound;
    return QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") +
           conds.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + order +
           QStringLiteral(" LIMIT ? OFFSET ?");
  });
  dbi::StmtUse use(s);
  s.bindAll(args);
  auto chunk = newChunk(limit, std::move(places));
  out.reserve(size_t(std::min(limit, 4096)));
  while (s.step()) {
    out.emplace_back();
    readRow(s, out.back(), chunk);
  }
  return out;
}

std::vector<QVariant> TDataSetCursor::orderKey(const Rec& r) const {
  std::vector<QVariant> key;
  key.reserve(order.size() + 1);
  for (const auto& o : order) key.push_back(o.col < 0 ? QVariant(r.rowid) : dbi::cellStorage(r, o.col));
  key.push_back(QVariant(r.rowid));
  return key;
}

namespace {

// Storage classes in SQLite's sort order: NULL, numbers, text, blobs.
int storageClass(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool: return 1;
    case QMetaType::QByteArray: return 3;
    default: return 2;
  }
}

// One stored value against another as ORDER BY compares them; `nocase`
// folds ASCII letters only, as the NOCASE collation does.
int compareStored(const QVariant& a, const QVariant& b, bool nocase) {
  const int ca = storageClass(a), cb = storageClass(b);
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca) {
    case 0: return 0;
    case 1: {
      if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      const double x = a.toDouble(), y = b.toDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: {
      const QByteArray x = a.toByteArray(), y = b.toByteArray();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
      const QString x = a.toString(), y = b.toString();
      const qsizetype n = std::min(x.size(), y.size());
      for (qsizetype i = 0; i < n; ++i) {
        char16_t p = x[i].unicode(), q = y[i].unicode();
        if (nocase) {
          if (p >= u'A' && p <= u'Z') p = char16_t(p + 32);
          if (q >= u'A' && q <= u'Z') q = char16_t(q + 32);
        }
        if (p != q) return p < q ? -1 : 1;
      }
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
  }
}

}  // namespace

int TDataSetCursor::compareKeys(const std::vector<QVariant>& a, const std::vector<QVariant>& b) const {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool last = i >= order.size();
    const bool nocase = !last && order[i].nocase;
    const bool desc = last ? orderDesc : order[i].desc;
    const int c = compareStored(a[i], b[i], nocase);
    if (c != 0) return desc ? -c : c;
  }
  return 0;
}

// ---------------------------------------------------------------- dataset

namespace {
constexpr int kWindow = 50;
constexpr int kMaxWindow = 4096;
// Up to this many rows, the position of a record is counted; above, a grid
// may take an estimate (see RecNoEstimate).
constexpr int kEstimateAbove = 2000;
// Keys sampled for estimates.
constexpr int kSamples = 256;
// Rows read by number this close to the window are read from it by key;
// farther ones by their offset from an end.
constexpr int kNearRows = 5000;

struct StateSaver {
  TDataSetState& ref;
  TDataSetState saved;
  StateSaver(TDataSetState& r, TDataSetState tmp) : ref(r), saved(r) { ref = tmp; }
  ~StateSaver() { ref = saved; }
};

// Statements run between its start and its end see the file as it was at
// the first of them, and the file is locked and checked for changes once
// for all of them. Nothing is started inside a transaction already open
// (theirs holds). Only reads run inside: no handler, no dialog, no write.
class ReadTransaction {
 public:
  explicit ReadTransaction(dbi::Connection* c, bool start = true) : conn_(c) {
    if (start) begin();
  }
  ~ReadTransaction() { end(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  void begin() {
    if (!own_) own_ = conn_ && sqlite3_get_autocommit(conn_->db()) && conn_->run(dbi::Connection::Txn::Begin);
  }
  void end() {
    if (own_ && !conn_->run(dbi::Connection::Txn::Commit)) conn_->run(dbi::Connection::Txn::Rollback);
    own_ = false;
  }

 private:
  dbi::Connection* conn_;
  bool own_ = false;
};

// Makes r the first row of the cursor's window, followed by up to
// `following` rows in the current order, and makes it current.
void startWindowAt(TDataSetCursor& c, Rec r, int following) {
  std::vector<Rec> rest;
  if (following > 0) rest = c.fetch(true, &r, false, following);
  c.win.clear();
  c.win.push_back(std::move(r));
  for (auto& x : rest) c.win.push_back(std::move(x));
  c.cur = 0;
  c.winAtStart = false;
  c.winAtEnd = following > 0 && int(rest.size()) < following;
  c.forwardChunk = 32;
  c.forgetPos();
}
}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  auto& open = OpenDataSets();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->setDataSet(nullptr);
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError(QString::fromUtf8(kMsgDataSetClosed));
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) DatabaseError(QString::fromUtf8(kMsgDataSetOpen));
}

void TDataSet::SetState(TDataSetState s) {
  if (state_ == s) return;
  state_ = s;
  modified_ = false;
  DataEvent(deUpdateState);
}

void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  c_ = std::make_unique<TDataSetCursor>();
  try {
    InternalOpen();
  } catch (...) {
    c_.reset();
    throw;
  }
  state_ = dsBrowse;
  OpenDataSets().push_back(this);
  try {
    ResetCursor(false);
  } catch (...) {
    InternalClose();
    c_.reset();
    state_ = dsInactive;
    auto& open = OpenDataSets();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    throw;
  }
  DataEvent(deActiveChange);
  if (AfterOpen) AfterOpen(*this);
  NotifyAfterScroll();
}

void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  if (state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey) {
    state_ = dsBrowse;
    modified_ = false;
  }
  if (c_->locker) c_->locker->release();
  if (inBatch_) {
    inBatch_ = false;
    sqlite3_exec(c_->conn->db(), "COMMIT", nullptr, nullptr, nullptr);
  }
  InternalClose();
  c_.reset();
  state_ = dsInactive;
  bof_ = eof_ = true;
  modified_ = false;
  auto& open = OpenDataSets();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  DataEvent(deActiveChange);
  if (AfterClose) AfterClose(*this);
}

void TDataSet::InternalClose() {}

QString TDataSet::ExtraWhere(std::vector<QVariant>&) const { return QString(); }

static bool sameDef(const TFieldDef& a, const TFieldDef& b) {
  return a.Name == b.Name && a.DataType == b.DataType && a.Size == b.Size && a.Required == b.Required &&
         a.Precision == b.Precision && a.Scale == b.Scale && a.Declared == b.Declared;
}

static bool isKeyField(const QString& name, const QStringList& keyFields) {
  for (const QString& k : keyFields)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool TDataSet::boundTo(const TFieldDefs& defs, const QStringList& keyFields) const {
  if (fieldDefs_.Count() != defs.Count() || fields_.size() < size_t(defs.Count())) return false;
  size_t i = 0;
  for (const TFieldDef& d : defs) {
    const TField& f = *fields_[i];
    if (!sameDef(fieldDefs_[int(i)], d) || f.kind_ != fkData || f.column_ != int(i) || f.name_ != d.Name ||
        f.type_ != d.DataType || f.size_ != (d.DataType == ftString || IsBlobType(d.DataType) ? d.Size : 0) ||
        f.precision_ != d.Precision || f.required_ != d.Required || f.isKey_ != isKeyField(d.Name, keyFields) ||
        (d.DataType == ftAutoInc && !f.readOnly_) || f.index_ != int(i))
      return false;
    ++i;
  }
  for (; i < fields_.size(); ++i)
    if (fields_[i]->kind_ == fkData) return false;
  return true;
}

void TDataSet::BindFields(const TFieldDefs& defs, const QStringList& keyFields) {
  // The same fields as bound already (a query reopened with its statement):
  // the field objects, their numbers and what was found by name stay, and
  // the layout is not told as changed.
  if (boundTo(defs, keyFields)) return;
  fieldDefs_ = defs;
  if (c_) c_->locateMemo = TDataSetCursor::LocateMemo();
  std::vector<std::unique_ptr<TField>> old;
  old.swap(fields_);
  auto takeOld = [&](const QString& name) -> std::unique_ptr<TField> {
    for (auto& f : old)
      if (f && f->kind_ == fkData && f->name_.compare(name, Qt::CaseInsensitive) == 0) return std::move(f);
    return nullptr;
  };
  int col = 0;
  for (const TFieldDef& d : defs) {
    std::unique_ptr<TField> f = takeOld(d.Name);
    if (!f) f = std::make_unique<TField>(this, d.Name, d.DataType, d.Size, fkData);
    f->name_ = d.Name;
    f->type_ = d.DataType;
    f->size_ = d.DataType == ftString || IsBlobType(d.DataType) ? d.Size : 0;
    f->precision_ = d.Precision;
    f->required_ = d.Required;
    f->column_ = col++;
    f->isKey_ = isKeyField(d.Name, keyFields);
    if (d.DataType == ftAutoInc) f->readOnly_ = true;
    fields_.push_back(std::move(f));
  }
  for (auto& f : old)
    if (f && f->kind_ != fkData) fields_.push_back(std::move(f));
  numberFields();
  DataEvent(deLayoutChange);
}

void TDataSet::numberFields() {
  fieldsVersion_ = (fieldsVersion_ + 1) & 0x3fffffff;
  fieldIndexByName_.clear();
  calcCount_ = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    TField& f = *fields_[i];
    f.index_ = int(i);
    f.calcSlot_ = f.Calculated() ? int(calcCount_++) : -1;
  }
}

TField* TDataSet::AddCalcField(const QString& name, TFieldType type, int size) {
  CheckInactive();
  auto f = std::make_unique<TField>(this, name, type, size, fkCalculated);
  if (c_) c_->locateMemo = TDataSetCursor::LocateMemo();
  fields_.push_back(std::move(f));
  numberFields();
  return fields_.back().get();
}

TField* TDataSet::FindField(const QString& name) const {
  auto it = fieldIndexByName_.constFind(name);
  if (it != fieldIndexByName_.constEnd() && *it < int(fields_.size())) return *it < 0 ? nullptr : fields_[size_t(*it)].get();
  int found = -1;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i]->name_.compare(name, Qt::CaseInsensitive) == 0) {
      found = int(i);
      break;
    }
  if (fieldIndexByName_.size() > 1024) fieldIndexByName_.clear();
  fieldIndexByName_.insert(name, found);
  return found < 0 ? nullptr : fields_[size_t(found)].get();
}

TField* TDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseErrorFmt(kMsgFieldNotFound, name);
  return f;
}

TField* TDataSet::Fields(int i) const {
  if (i < 0 || i >= int(fields_.size())) DatabaseErrorFmt(kMsgFieldNotFound, QString::number(i));
  return fields_[size_t(i)].get();
}

void TDataSet::GetFieldNames(QStringList& list) const {
  list.clear();
  for (const auto& f : fields_) list << f->name_;
}

// --- positioning

void TDataSet::rebuildWhere() {
  // Rebuild WHERE: subclass terms, then the filter expression.
  std::vector<QVariant> args;
  QStringList parts;
  QString extra = ExtraWhere(args);
  if (!extra.isEmpty()) parts << extra;
  if (filtered_ && !filter_.trimmed().isEmpty()) {
    std::vector<bool> textColumns;
    for (TFieldType t : c_->types) textColumns.push_back(t == ftString || t == ftMemo || t == ftFmtMemo);
    QString f = dbi::translateFilter(filter_, c_->columns, (filterOptions_ & foCaseInsensitive) != 0,
                                     (filterOptions_ & foNoPartialCompare) == 0, args, textColumns);
    parts << QLatin1Char('(') + f + QLatin1Char(')');
  }
  c_->where = parts.join(QStringLiteral(" AND "));
  c_->whereArgs = args;
  c_->samplesValid = false;
  if (filtered_ && OnFilterRecord) {
    c_->accept = [this](const Rec& r) {
      StateSaver ss(state_, dsFilter);
      const Rec* savedRec = c_->calcRec;
      c_->calcRec = &r;
      bool ok = true;
      try {
        ok = OnFilterRecord(*this);
      } catch (...) {
        c_->calcRec = savedRec;
        throw;
      }
      c_->calcRec = savedRec;
      return ok;
    };
  } else {
    c_->accept = nullptr;
  }
  c_->invalidateCounts();
}

void TDataSet::ResetCursor(bool keepPosition) {
  if (!c_) return;
  rebuildWhere();
  const Rec* cur = c_->current();
  if (keepPosition && cur) {
    qint64 id = cur->rowid;
    auto rows = c_->fetch(true, nullptr, false, 1, QStringLiteral("rowid = ?"), {id});
    if (!rows.empty()) {
      startWindowAt(*c_, rows.front(), kWindow);
      bof_ = eof_ = false;
      DataEvent(deDataSetChange);
      return;
    }
  }
  fetchFirst();
  DataEvent(deDataSetChange);
}

void TDataSet::fetchFirst() {
  c_->forwardChunk = 32;
  auto rows = c_->fetch(true, nullptr, false, kWindow);
  c_->win.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  c_->cur = c_->win.empty() ? -1 : 0;
  c_->winAtStart = true;
  c_->winAtEnd = int(c_->win.size()) < kWindow;
  c_->forgetPos();
  c_->setPos(0, true);
  bof_ = true;
  eof_ = c_->win.empty();
}

void TDataSet::fetchLast() {
  auto rows = c_->fetch(false, nullptr, false, kWindow);
  std::reverse(rows.begin(), rows.end());
  c_->win.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  c_->cur = int(c_->win.size()) - 1;
  c_->winAtEnd = true;
  c_->winAtStart = int(c_->win.size()) < kWindow;
  c_->forgetPos();  // known from the row count when asked
  eof_ = true;
  bof_ = c_->win.empty();
}

void TDataSet::NotifyAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
  DataEvent(deDataSetScroll);
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  fetchFirst();
  DataEvent(deDataSetChange);
  NotifyAfterScroll();
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  fetchLast();
  DataEvent(deDataSetChange);
  NotifyAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  int moved = 0;
  auto& c = *c_;
  if (c.cur < 0) {
    bof_ = eof_ = true;
  } else if (distance > 0 && !eof_) {
    bof_ = false;
    while (moved < distance) {
      if (c.cur + 1 < int(c.win.size())) {
        ++c.cur;
        ++moved;
        continue;
      }
      if (c.winAtEnd) {
        eof_ = true;
        break;
      }
      int chunk = c.forwardChunk;
      c.forwardChunk = std::min(c.forwardChunk * 2, 2048);
      Rec anchor = c.win.back();
      auto rows = c.fetch(true, &anchor, false, chunk);
      if (int(rows.size()) < chunk) c.winAtEnd = true;
      if (rows.empty()) {
        eof_ = true;
        break;
      }
      for (auto& r : rows) c.win.push_back(std::move(r));
      if (int(c.win.size()) > kMaxWindow) {
        int drop = int(c.win.size()) - kMaxWindow / 2;
        drop = std::min(drop, c.cur);
        c.win.erase(c.win.begin(), c.win.begin() + drop);
        c.cur -= drop;
        c.winAtStart = false;
        if (c.winPos >= 0) c.winPos += drop;
      }
    }
  } else if (distance < 0 && !bof_) {
    eof_ = false;
    while (moved > distance) {
      if (c.cur > 0) {
        --c.cur;
        --moved;
        continue;
      }
      if (c.winAtStart) {
        bof_ = true;
        break;
      }
      Rec anchor = c.win.front();
      auto rows = c.fetch(false, &anchor, false, kWindow);
      if (int(rows.size()) < kWindow) c.winAtStart = true;
      if (rows.empty()) {
        bof_ = true;
        break;
      }
      for (auto& r : rows) c.win.push_front(std::move(r));
      c.cur += int(rows.size());
      if (c.winPos >= 0) c.winPos = std::max<qint64>(c.winPos - qint64(rows.size()), 0);
      if (int(c.win.size()) > kMaxWindow) {
        int keep = c.cur + kMaxWindow / 2;
        if (keep < int(c.win.size())) {
          c.win.erase(c.win.begin() + keep, c.win.end());
          c.winAtEnd = false;
        }
      }
    }
  }
  if (moved != 0) DataEvent(deDataSetScroll);
  if (AfterScroll) AfterScroll(*this);
  return moved;
}

bool TDataSet::IsEmpty() const {
  if (state_ == dsInsert) return false;
  return !c_ || !c_->current();
}

int TDataSet::RecordCount() const {
  CheckActive();
  auto& c = *c_;
  if (c.recordCount >= 0) return c.recordCount;
  if (c.accept) {
    c.fetchOffset(0, 0);
    c.recordCount = int(c.filteredIds.size());
    return c.recordCount;
  }
  if (c.where.isEmpty() && !c.fastCountSql.isEmpty()) {
    QVariant n = c.conn->scalar(c.fastCountSql);
    if (n.isValid() && n.toLongLong() >= 0) {
      c.recordCount = n.toInt();
      return c.recordCount;
    }
  }
  QString sql = QStringLiteral("SELECT count(*) FROM ") + c.from;
  if (!c.where.isEmpty()) sql += QStringLiteral(" WHERE ") + c.where;
  c.recordCount = c.conn->scalar(sql, c.whereArgs).toInt();
  return c.recordCount;
}

// The position of a row among all rows (current order) estimated from keys
// sampled across the table by rowid: a few hundred seeks once, then a
// binary search per row.
static qint64 estimatePosition(const TDataSet& ds, const TDataSetCursor& c, const Rec& r) {
  const qint64 n = ds.RecordCount();
  if (!c.samplesValid) {
    c.samples.clear();
    QStringList cols;
    for (const auto& o : c.order) cols << (o.col < 0 ? QStringLiteral("rowid") : c.quotedColumns()[o.col]);
    cols << QStringLiteral("rowid");
    const qint64 lo = c.conn->scalar(QStringLiteral("SELECT min(rowid) FROM ") + c.from).toLongLong();
    const qint64 hi = c.conn->scalar(QStringLiteral("SELECT max(rowid) FROM ") + c.from).toLongLong();
    dbi::Stmt& s = c.conn->cached(QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM ") + c.from +
                                  QStringLiteral(" WHERE rowid >= ? ORDER BY rowid LIMIT 1"));
    qint64 lastRow = lo - 1;
    for (int i = 0; i < kSamples && hi >= lo; ++i) {
      const qint64 probe = lo + qint64(double(hi - lo) * (i + 0.5) / kSamples);
      if (probe <= lastRow) continue;
      dbi::StmtUse use(s);
      s.bind(1, probe);
      if (!s.step()) break;
      std::vector<QVariant> key;
      for (int k = 0; k < cols.size(); ++k) key.push_back(s.value(k));
      lastRow = key.back().toLongLong();
      c.samples.push_back(std::move(key));
    }
    std::sort(c.samples.begin(), c.samples.end(),
              [&](const auto& a, const auto& b) { return c.compareKeys(a, b) < 0; });
    c.samplesValid = true;
  }
  if (c.samples.empty()) return 0;
  const std::vector<QVariant> key = c.orderKey(r);
  const auto it = std::lower_bound(c.samples.begin(), c.samples.end(), key,
                                   [&](const auto& a, const auto& b) { return c.compareKeys(a, b) < 0; });
  return qint64(double(it - c.samples.begin()) / double(c.samples.size()) * double(n));
}

// The position (0-based, current order) of the window's first row: kept as
// the cursor moves, from the ends or a count otherwise; with `allowEstimate`
// a large unfiltered dataset takes an estimate instead of a count.
static qint64 windowPosition(const TDataSet& ds, const TDataSetCursor& c, bool allowEstimate) {
  if (c.win.empty() || c.cur < 0) return 0;
  if (c.winPos >= 0 && c.posExact) return c.winPos;
  if (c.winAtStart) {
    c.setPos(0, true);
    return 0;
  }
  if (c.winAtEnd) {
    c.setPos(std::max<qint64>(ds.RecordCount() - qint64(c.win.size()), 0), true);
    return c.winPos;
  }
  if (c.winPos >= 0 && allowEstimate) return c.winPos;
  const Rec& r = c.win[size_t(c.cur)];
  if (c.accept) {
    c.fetchOffset(0, 0);
    auto it = std::find(c.filteredIds.begin(), c.filteredIds.end(), r.rowid);
    const qint64 at = it == c.filteredIds.end() ? 0 : qint64(it - c.filteredIds.begin());
    c.setPos(std::max<qint64>(at - c.cur, 0), true);
    return c.winPos;
  }
  if (allowEstimate && c.where.isEmpty() && ds.RecordCount() > kEstimateAbove) {
    const qint64 n = ds.RecordCount();
    qint64 at = estimatePosition(ds, c, r) - c.cur;
    // Neither end is in the window: it starts after the first row and ends
    // before the last.
    at = std::clamp<qint64>(at, 1, std::max<qint64>(n - qint64(c.win.size()) - 1, 1));
    c.setPos(at, false);
    return at;
  }
  std::vector<QVariant> args = c.whereArgs;
  QStringList conds;
  if (!c.where.isEmpty()) conds << QLatin1Char('(') + c.where + QLatin1Char(')');
  conds << c.keyset(r, false, false, args);
  const QString sql = QStringLiteral("SELECT count(*) FROM ") + c.from + QStringLiteral(" WHERE ") +
                      conds.join(QStringLiteral(" AND "));
  const qint64 before = c.conn->scalar(sql, args).toLongLong();
  c.setPos(std::max<qint64>(before - c.cur, 0), true);
  return c.winPos;
}

int TDataSet::RecNo() const {
  CheckActive();
  if (state_ == dsInsert || !c_->current()) return 0;
  return int(windowPosition(*this, *c_, false) + c_->cur + 1);
}

int TDataSet::RecNoEstimate(bool* exact) const {
  CheckActive();
  if (exact) *exact = true;
  if (state_ == dsInsert || !c_->current()) return 0;
  const qint64 at = windowPosition(*this, *c_, true);
  if (exact) *exact = c_->posExact;
  return int(at + c_->cur + 1);
}

quint64 TDataSet::RowNumbering() const { return c_ ? c_->numbering : 0; }

void TDataSet::setRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  int n = RecordCount();
  if (n == 0) return;
  recNo = std::clamp(recNo, 1, n);
  if (BeforeScroll) BeforeScroll(*this);
  auto rows = c_->fetchOffset(recNo - 1, kWindow);
  if (rows.empty()) {
    fetchLast();
  } else {
    c_->win.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    c_->cur = 0;
    c_->winAtStart = recNo == 1;
    c_->winAtEnd = int(c_->win.size()) < kWindow;
    c_->forgetPos();
    c_->setPos(recNo - 1, true);
    bof_ = recNo == 1;
    eof_ = false;
  }
  NotifyAfterScroll();
}

bool TDataSet::positionOnKey(const QString& where, const std::vector<QVariant>& args, bool nearestFallbackLast) {
  // The seek and the rows the grids show around the row it finds are read
  // in one read transaction (as a raw reader reads them with one statement
  // still open): the file is locked and checked for changes once a search.
  // The handlers run outside it.
  ReadTransaction read(c_->conn.get(), !sources_.empty() && disableCount_ == 0);
  auto rows = c_->fetch(true, nullptr, false, 1, where, args, true);
  if (rows.empty()) {
    read.end();
    if (nearestFallbackLast) {
      if (BeforeScroll) BeforeScroll(*this);
      fetchLast();
      NotifyAfterScroll();
    }
    return false;
  }
  if (BeforeScroll) {
    read.end();
    BeforeScroll(*this);
    read.begin();
  }
  // The window after a seek is the row found: searches typed key by key read
  // one row each; the rows after it come when the cursor or a grid moves on.
  // A seek that finds the row it stands on (a name typed on, letter by
  // letter) keeps the window and its row numbers, so a grid keeps the rows
  // it shows; the row takes the values just read.
  if (const Rec* cur = c_->current(); cur && cur->rowid == rows.front().rowid)
    c_->win[size_t(c_->cur)] = std::move(rows.front());
  else
    startWindowAt(*c_, std::move(rows.front()), 0);
  bof_ = eof_ = false;
  if (disableCount_ == 0)
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->notifyPositioned();
  read.end();
  NotifyAfterScroll();
  return true;
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(*this);
  rebuildWhere();
  c_->conn->clearCache();
  const Rec* cur = c_->current();
  if (cur) {
    Rec anchor = *cur;
    auto rows = c_->fetch(true, nullptr, false, 1, QStringLiteral("rowid = ?"), {anchor.rowid});
    if (rows.empty()) rows = c_->fetch(true, &anchor, true, 1);
    if (!rows.empty()) {
      startWindowAt(*c_, std::move(rows.front()), kWindow - 1);
      bof_ = eof_ = false;
    } else {
      fetchLast();
    }
  } else {
    fetchFirst();
  }
  DataEvent(deDataSetChange);
  if (AfterRefresh) AfterRefresh(*this);
}

// --- values

void TDataSet::calcCurrent() const {}

namespace {
void runCalc(TDataSet& ds, const std::function<void(TDataSet&)>& fn) {
  if (fn) fn(ds);
}
}  // namespace

QVariant TDataSet::fieldValue(const TField* f) const {
  if (!c_) return QVariant();
  const size_t idx = size_t(f->index_);
  // A row's calculated values, by the field's place among them.
  const size_t slot = size_t(f->calcSlot_);  // huge for other fields: none
  auto fromRec = [&](const Rec& r) -> QVariant {
    if (f->column_ >= 0) return dbi::cellValue(r, f->column_, f->type_);
    if (!r.calcDone) {
      r.calc.assign(calcCount_, QVariant());
      r.calcDone = true;
      if (OnCalcFields) {
        auto* self = const_cast<TDataSet*>(this);
        StateSaver ss(self->state_, dsCalcFields);
        const Rec* saved = c_->calcRec;
        std::vector<QVariant>* savedBuf = c_->calcBuf;
        c_->calcRec = &r;
        c_->calcBuf = nullptr;
        try {
          runCalc(*self, OnCalcFields);
        } catch (...) {
          c_->calcRec = saved;
          c_->calcBuf = savedBuf;
          throw;
        }
        c_->calcRec = saved;
        c_->calcBuf = savedBuf;
      }
    }
    return slot < r.calc.size() ? r.calc[slot] : QVariant();
  };
  switch (state_) {
    case dsInactive:
      return QVariant();
    case dsEdit:
    case dsInsert:
      return idx < c_->buf.size() ? c_->buf[idx] : QVariant();
    case dsSetKey:
      return keyBuffer_ && idx < keyBuffer_->size() ? (*keyBuffer_)[idx] : QVariant();
    case dsCalcFields:
    case dsFilter:
      if (c_->calcBuf) return idx < c_->calcBuf->size() ? (*c_->calcBuf)[idx] : QVariant();
      if (c_->calcRec) {
        if (f->column_ >= 0) return dbi::cellValue(*c_->calcRec, f->column_, f->type_);
        return slot < c_->calcRec->calc.size() ? c_->calcRec->calc[slot] : QVariant();
      }
      return QVariant();
    default: {
      const Rec* r = c_->current();
      if (!r) return QVariant();
      return fromRec(*r);
    }
  }
}

const dbi::Cell* TDataSet::storedCell(const TField* f, const char** bytes) const {
  if (!c_ || f->column_ < 0) return nullptr;
  const Rec* r = nullptr;
  switch (state_) {
    case dsInactive:
    case dsEdit:
    case dsInsert:
    case dsSetKey:
      return nullptr;
    case dsCalcFields:
    case dsFilter:
      if (c_->calcBuf) return nullptr;
      r = c_->calcRec;
      break;
    default:
      r = c_->current();
      break;
  }
  if (!r) return nullptr;
  const dbi::Cell& cell = dbi::storedCell(*r, f->column_);
  *bytes = r->data() + (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB ? cell.off : 0);
  return &cell;
}

void TDataSet::setFieldValue(TField* f, QVariant v) {
  const size_t idx = size_t(f->index_);
  switch (state_) {
    case dsEdit:
    case dsInsert: {
      if (f->readOnly_ && !f->Calculated()) DatabaseErrorFmt(kMsgReadOnlyField, f->name_);
      QVariant nv = f->Normalize(v);
      if (f->OnValidate) {
        QVariant old = c_->buf[idx];
        c_->buf[idx] = nv;
        try {
          f->OnValidate(*f);
        } catch (...) {
          c_->buf[idx] = old;
          throw;
        }
      }
      c_->buf[idx] = nv;
      c_->changed[idx] = true;
      modified_ = true;
      if (!f->Calculated() && OnCalcFields) {
        bool anyCalc = false;
        for (const auto& x : fields_) anyCalc = anyCalc || x->Calculated();
        if (anyCalc) {
          StateSaver ss(state_, dsCalcFields);
          c_->calcBuf = &c_->buf;
          try {
            OnCalcFields(*this);
          } catch (...) {
            c_->calcBuf = nullptr;
            throw;
          }
          c_->calcBuf = nullptr;
        }
      }
      if (f->OnChange) f->OnChange(*f);
      DataEvent(deFieldChange, f);
      return;
    }
    case dsSetKey:
      if (keyBuffer_) {
        if (keyBuffer_->size() < fields_.size()) keyBuffer_->resize(fields_.size());
        (*keyBuffer_)[idx] = v.typeId() == QMetaType::QString && (f->type_ == ftString || f->type_ == ftMemo)
                                 ? std::move(v)
                                 : f->Normalize(v);
      }
      return;
    case dsCalcFields:
      if (!f->Calculated()) DatabaseErrorFmt(kMsgReadOnlyField, f->name_);
      if (c_->calcBuf) {
        (*c_->calcBuf)[idx] = f->Normalize(v);
      } else if (c_->calcRec) {
        auto& calc = c_->calcRec->calc;
        if (calc.size() < calcCount_) calc.resize(calcCount_);
        // Text that fits is taken as set (no copy made to normalize it).
        const bool fits = f->type_ == ftString && v.typeId() == QMetaType::QString &&
                          !static_cast<const QString*>(v.constData())->isEmpty() &&
                          (f->size_ <= 0 || static_cast<const QString*>(v.constData())->size() <= f->size_);
        if (fits) calc[size_t(f->calcSlot_)] = std::move(v);
        else calc[size_t(f->calcSlot_)] = f->Normalize(v);
      }
      return;
    case dsInactive:
      DatabaseError(QString::fromUtf8(kMsgDataSetClosed));
    default:
      DatabaseError(QString::fromUtf8(kMsgNotEditing));
  }
}

QVariant TDataSet::FieldValues(const QString& name) const { return FieldByName(name)->Value(); }
void TDataSet::setFieldValues(const QString& name, const QVariant& v) { FieldByName(name)->setValue(v); }

qint64 TDataSet::CurrentRowId() const {
  if (!c_) return 0;
  const Rec* r = c_->current();
  return r ? r->rowid : 0;
}

// --- editing

bool TDataSet::CanModify() const { return c_ && !c_->readOnly; }

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    DataEvent(deUpdateRecord);
    if (modified_) Post();
    else Cancel();
  } else if (state_ == dsSetKey) {
    state_ = dsBrowse;
    DataEvent(deUpdateState);
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (!c_->current()) {
    Insert();
    return;
  }
  if (!CanModify()) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  CheckBrowseMode();
  if (BeforeEdit) BeforeEdit(*this);
  // Lock the row, then re-read it: another workstation may have changed or
  // deleted it since it was read.
  const qint64 id = c_->current()->rowid;
  auto reread = [&] {
    QString sql = QStringLiteral("SELECT ") + c_->selectList() + QStringLiteral(" FROM ") + c_->from +
                  QStringLiteral(" WHERE rowid = ?");
    dbi::Stmt& s = c_->conn->cached(sql);
    dbi::StmtUse use(s);
    s.bind(1, id);
    if (!s.step()) EngineError(DBIERR_KEYDELETED, ContextName());
    Rec fresh;
    c_->readRow(s, fresh, c_->newChunk(1));
    c_->win[size_t(c_->cur)] = std::move(fresh);
  };
  if (c_->locker) {
    c_->locker->lock(*c_->current());
    try {
      // A key changed elsewhere since the row was read moves the lock along.
      for (int i = 0;; ++i) {
        reread();
        if (c_->locker->holds(*c_->current()) || i == 3) break;
        c_->locker->lock(*c_->current());
      }
    } catch (...) {
      c_->locker->release();
      throw;
    }
  } else {
    reread();
  }
  const Rec& r = c_->win[size_t(c_->cur)];
  c_->orig.resize(size_t(c_->columns.size()));
  for (int i = 0; i < c_->columns.size(); ++i) c_->orig[size_t(i)] = dbi::cellStorage(r, i);
  c_->buf.assign(fields_.size(), QVariant());
  c_->changed.assign(fields_.size(), false);
  for (const auto& f : fields_) c_->buf[size_t(f->index_)] = fieldValue(f.get());
  c_->editRowId = r.rowid;
  state_ = dsEdit;
  modified_ = false;
  DataEvent(deUpdateState);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  if (BeforeInsert) BeforeInsert(*this);
  if (BeforeScroll) BeforeScroll(*this);
  c_->buf.assign(fields_.size(), QVariant());
  c_->changed.assign(fields_.size(), false);
  c_->editRowId = 0;
  state_ = dsInsert;
  modified_ = false;
  try {
    InitNewRecord();
    if (OnNewRecord) OnNewRecord(*this);
  } catch (...) {
    state_ = dsBrowse;
    modified_ = false;
    throw;
  }
  bof_ = eof_ = false;
  DataEvent(deUpdateState);
  DataEvent(deRecordChange);
  if (AfterInsert) AfterInsert(*this);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Append() { Insert(); }

void TDataSet::Post() {
  CheckActive();
  if (state_ == dsSetKey) {
    state_ = dsBrowse;
    DataEvent(deUpdateState);
    return;
  }
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deUpdateRecord);
  if (BeforePost) BeforePost(*this);
  for (const auto& f : fields_) {
    if (f->required_ && !f->Calculated() && f->type_ != ftAutoInc) {
      const QVariant& v = c_->buf[size_t(f->index_)];
      if (!v.isValid() || v.isNull())
        DatabaseErrorFmt("Field '%1' must have a value", f->DisplayLabel());
    }
  }
  doPostInternal();
  if (AfterPost) AfterPost(*this);
}

void TDataSet::doPostInternal() {
  std::vector<QVariant> values(size_t(c_->columns.size()));
  std::vector<bool> changed(values.size());
  for (const auto& f : fields_) {
    if (f->column_ < 0) continue;
    if (size_t(f->column_) >= values.size()) {
      values.resize(size_t(f->column_) + 1);
      changed.resize(size_t(f->column_) + 1);
    }
    values[size_t(f->column_)] = dbi::toStorage(c_->buf[size_t(f->index_)], f->type_);
    changed[size_t(f->column_)] = c_->changed[size_t(f->index_)];
  }
  qint64 rowid;
  if (state_ == dsInsert) {
    rowid = InternalInsert(values);
  } else {
    rowid = c_->editRowId;
    if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
      if (c_->locker) c_->locker->confirm();
      InternalUpdate(rowid, values, changed);
    }
    if (c_->locker) c_->locker->release();
  }
  state_ = dsBrowse;
  modified_ = false;
  c_->orig.clear();
  c_->invalidateCounts();
  // Stay on the posted row, wherever the current order puts it. With the
  // controls detached (an import, a batch of posts) no one shows the rows
  // after it: they come when the cursor moves on, as after a seek. Nor is
  // the row itself shown: where every row is in view (no range, filter or
  // master link), it stays unread until a field, a move or a search asks for
  // it, as a column a scan left out is read when asked for. A loop of posts
  // then reads nothing back.
  if (disableCount_ > 0 && c_->where.isEmpty() && !c_->accept) {
    Rec posted;
    posted.rowid = rowid;
    posted.chunk = c_->newChunk(1, std::vector<int>(size_t(c_->columns.size()), -1));
    startWindowAt(*c_, std::move(posted), 0);
    bof_ = eof_ = false;
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    return;
  }
  auto rows = c_->fetch(true, nullptr, false, 1, QStringLiteral("rowid = ?"), {rowid});
  if (!rows.empty()) {
    startWindowAt(*c_, std::move(rows.front()), disableCount_ > 0 ? 0 : kWindow - 1);
    bof_ = eof_ = false;
  } else if (c_->current()) {
    Rec anchor = *c_->current();
    auto next = c_->fetch(true, &anchor, true, kWindow);
    if (!next.empty()) {
      c_->win.assign(std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
      c_->cur = 0;
      c_->winAtStart = false;
      c_->winAtEnd = int(c_->win.size()) < kWindow;
      bof_ = eof_ = false;
    } else {
      fetchLast();
    }
  } else {
    fetchFirst();
  }
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
}

qint64 TDataSet::InternalInsert(const std::vector<QVariant>& values) {
  const size_t n = std::min(values.size(), size_t(c_->columns.size()));
  std::vector<char> mask(n, 0);
  std::vector<QVariant> args;
  args.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (!values[i].isValid() || values[i].isNull()) continue;
    mask[i] = 1;
    args.push_back(values[i]);
  }
  const bool sameColumns = c_->insertColumns.constData() == c_->columns.constData() ||
                           c_->insertColumns == c_->columns;
  if (c_->insertFor != c_->table || !sameColumns || c_->insertSqls.size() > 64) {
    c_->insertSqls.clear();
    c_->insertFor = c_->table;
    c_->insertColumns = c_->columns;
  }
  QString& sql = c_->insertSqls[mask];
  if (sql.isEmpty()) {
    QStringList cols, qs;
    for (size_t i = 0; i < n; ++i)
      if (mask[i]) {
        cols << c_->quotedColumns()[int(i)];
        qs << QStringLiteral("?");
      }
    sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(c_->table)
                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(c_->table, cols.join(QStringLiteral(", ")), qs.join(QStringLiteral(", ")));
  }
  dbi::Stmt& s = c_->conn->cached(sql);
  dbi::StmtUse use(s);
  s.bindAll(args);
  try {
    s.step();
  } catch (EDBEngineError& e) {
    dbi::rethrowTableError(e, *c_->conn, ContextName());
  }
  return sqlite3_last_insert_rowid(c_->conn->db());
}

void TDataSet::InternalUpdate(qint64 rowid, const std::vector<QVariant>& values, const std::vector<bool>& changed) {
  QStringList sets;
  std::vector<QVariant> args;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!changed[i]) continue;
    sets << c_->quotedColumns()[int(i)] + QStringLiteral(" = ?");
    args.push_back(values[i]);
  }
  if (sets.isEmpty()) return;
  args.push_back(rowid);
  // Written only while the changed columns still hold what Edit read: one
  // statement, so nothing can come between the check and the write.
  QString cond;
  if (c_->orig.size() == values.size()) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!changed[i]) continue;
      cond += QStringLiteral(" AND %1 IS (? COLLATE BINARY)").arg(c_->quotedColumns()[int(i)]);
      args.push_back(c_->orig[i]);
    }
  }
  QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                    .arg(c_->table, sets.join(QStringLiteral(", ")), cond);
  dbi::Stmt& s = c_->conn->cached(sql);
  dbi::StmtUse use(s);
  s.bindAll(args);
  try {
    s.step();
  } catch (EDBEngineError& e) {
    dbi::rethrowTableError(e, *c_->conn, ContextName());
  }
  if (sqlite3_changes(c_->conn->db()) == 0) {
    const bool exists =
        c_->conn->scalar(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(c_->table), {rowid}).isValid();
    EngineError(exists ? DBIERR_RECCHANGED : DBIERR_KEYDELETED, ContextName());
  }
}

void TDataSet::InternalDelete(qint64 rowid) {
  QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(c_->table);
  dbi::Stmt& s = c_->conn->cached(sql);
  dbi::StmtUse use(s);
  s.bind(1, rowid);
  try {
    s.step();
  } catch (EDBEngineError& e) {
    dbi::rethrowTableError(e, *c_->conn, ContextName());
  }
}

void TDataSet::Cancel() {
  CheckActive();
  if (state_ == dsSetKey) {
    state_ = dsBrowse;
    DataEvent(deUpdateState);
    return;
  }
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (BeforeCancel) BeforeCancel(*this);
  bool wasInsert = state_ == dsInsert;
  state_ = dsBrowse;
  modified_ = false;
  c_->buf.clear();
  c_->changed.clear();
  c_->orig.clear();
  if (c_->locker) c_->locker->release();
  if (wasInsert) {
    bof_ = c_->cur < 0 || (c_->cur == 0 && c_->winAtStart);
    eof_ = c_->cur < 0;
  }
  DataEvent(deUpdateState);
  DataEvent(deRecordChange);
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (!c_->current()) DatabaseError(QString::fromUtf8(kMsgEmptyDataSet));
  if (!CanModify()) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  if (BeforeDelete) BeforeDelete(*this);
  if (BeforeScroll) BeforeScroll(*this);
  Rec anchor = *c_->current();
  // The rows after it are found by its order's values: read them (a row
  // posted unread, a scan's partial row) while the row is still there.
  for (const dbi::OrderCol& o : c_->order)
    if (o.col >= 0) dbi::storedCell(anchor, o.col);
  if (c_->locker) c_->locker->checkFree(anchor);
  InternalDelete(anchor.rowid);
  if (c_->locker) c_->locker->release();
  state_ = dsBrowse;
  modified_ = false;
  c_->invalidateCounts();
  auto next = c_->fetch(true, &anchor, false, kWindow);
  if (!next.empty()) {
    bool atStart = c_->cur == 0 && c_->winAtStart;
    c_->win.assign(std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
    c_->cur = 0;
    c_->winAtStart = atStart;
    c_->winAtEnd = int(c_->win.size()) < kWindow;
    bof_ = atStart;
    eof_ = false;
  } else {
    fetchLast();
  }
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  if (AfterDelete) AfterDelete(*this);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::InsertRecord(const QVariantList& values) {
  Insert();
  try {
    for (int i = 0; i < values.size() && i < int(fields_.size()); ++i)
      if (values[i].isValid() && !fields_[size_t(i)]->Calculated()) fields_[size_t(i)]->setValue(values[i]);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TDataSet::AppendRecord(const QVariantList& values) { InsertRecord(values); }

// --- batches

void TDataSet::StartBatch() {
  CheckActive();
  CheckBrowseMode();
  if (inBatch_) return;
  c_->conn->exec(QStringLiteral("BEGIN IMMEDIATE"));
  inBatch_ = true;
}

void TDataSet::CommitBatch() {
  CheckActive();
  CheckBrowseMode();
  if (!inBatch_) return;
  c_->conn->exec(QStringLiteral("COMMIT"));
  inBatch_ = false;
}

void TDataSet::RollbackBatch() {
  CheckActive();
  if (!inBatch_) return;
  if (state_ == dsEdit || state_ == dsInsert) Cancel();
  inBatch_ = false;
  c_->conn->exec(QStringLiteral("ROLLBACK"));
  Refresh();
}

// --- search

namespace {

QString likeEscape(const QString& s) {
  QString r;
  for (QChar ch : s) {
    if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\')) r += QLatin1Char('\\');
    r += ch;
  }
  return r;
}

}  // namespace

// The condition of a search for the values on the fields, with the values
// to bind. The text depends on the fields, the options and the kind of each
// value only: a search typed key by key makes it once (the cursor's
// locateMemo) and binds each keystroke's values.
static QString locateWhere(const TDataSet& ds, const QString& keyFields, const QVariantList& keyValues,
                           TLocateOptions options, std::vector<QVariant>& args,
                           TDataSetCursor::LocateMemo& memo) {
  if (!memo.valid || memo.keyFields != keyFields) {
    memo = TDataSetCursor::LocateMemo();
    for (const QString& name : SplitFieldNames(keyFields)) {
      TField* f = ds.FieldByName(name);
      if (f->Calculated()) DatabaseErrorFmt(kMsgFieldNotFound, name);
      memo.fields.push_back(f);
    }
    memo.keyFields = keyFields;
    memo.valid = true;
  }
  // Each value's kind: 'N' null, '-' left out (an empty partial key), 'p'
  // a partial key without case, 'P' with case (its length in the text),
  // 't' text without case, 'T' with case, 'v' any other value.
  QByteArray shape;
  std::vector<qsizetype> lengths(memo.fields.size(), 0);  // of the 'P' keys
  for (size_t i = 0; i < memo.fields.size(); ++i) {
    const TField* f = memo.fields[i];
    QVariant v = int(i) < keyValues.size() ? keyValues[qsizetype(i)] : QVariant();
    const bool text = f->DataType() == ftString || f->DataType() == ftMemo || f->DataType() == ftFmtMemo;
    if (!v.isValid() || v.isNull() || (text && v.toString().isEmpty() && !options.has(loPartialKey))) {
      shape += 'N';
      continue;
    }
    if (text) {
      QString s = v.toString();
      if (options.has(loPartialKey)) {
        if (s.isEmpty()) {
          shape += '-';
          continue;
        }
        args.push_back(s);
        args.push_back(dbi::prefixUpperBound(s));
        if (options.has(loCaseInsensitive)) {
          shape += 'p';
        } else {
          // Text indexes compare without case: the index narrows the rows to
          // the prefix in any case, the exact comparison picks among them.
          shape += 'P' + QByteArray::number(s.size()) + ';';
          lengths[i] = s.size();
          args.push_back(s);
        }
      } else if (options.has(loCaseInsensitive)) {
        shape += 't';
        args.push_back(s);
      } else {
        shape += 'T';
        args.push_back(s);
        args.push_back(s);
      }
      continue;
    }
    shape += 'v';
    args.push_back(dbi::toStorage(f->Normalize(v), f->DataType()));
  }
  if (memo.options == options.bits && memo.shape == shape && !memo.where.isNull()) return memo.where;
  QStringList conds;
  for (qsizetype i = 0, at = 0; i < qsizetype(memo.fields.size()); ++i) {
    const QString col = dbi::quoteIdent(memo.fields[size_t(i)]->FieldName());
    const char kind = shape[at];
    at = kind == 'P' ? shape.indexOf(';', at) + 1 : at + 1;
    switch (kind) {
      case 'N': conds << col + QStringLiteral(" IS NULL"); break;
      case '-': break;
      case 'p': conds << QStringLiteral("(%1 COLLATE NOCASE >= ? AND %1 COLLATE NOCASE < ?)").arg(col); break;
      case 'P':
        conds << QStringLiteral("(%1 COLLATE NOCASE >= ? AND %1 COLLATE NOCASE < ? AND substr(%1, 1, %2) = ?)")
                     .arg(col)
                     .arg(lengths[size_t(i)]);
        break;
      case 't': conds << col + QStringLiteral(" = ? COLLATE NOCASE"); break;
      case 'T': conds << QStringLiteral("(%1 = ? COLLATE NOCASE AND %1 = ?)").arg(col); break;
      default: conds << col + QStringLiteral(" = ?"); break;
    }
  }
  memo.options = options.bits;
  memo.shape = shape;
  memo.where = conds.isEmpty() ? QStringLiteral("1") : conds.join(QStringLiteral(" AND "));
  return memo.where;
}

bool TDataSet::Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<QVariant> args;
  QString where = locateWhere(*this, keyFields, keyValues, options, args, c_->locateMemo);
  return positionOnKey(where, args, false);
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields) {
  CheckActive();
  std::vector<QVariant> args;
  TDataSetCursor::LocateMemo memo;  // a lookup's own: it leaves a search's alone
  QString where = locateWhere(*this, keyFields, keyValues, {}, args, memo);
  auto rows = c_->fetch(true, nullptr, false, 1, where, args);
  if (rows.empty()) return QVariant();
  QStringList names = SplitFieldNames(resultFields);
  QVariantList out;
  for (const QString& n : names) {
    TField* f = FieldByName(n);
    out << (f->column_ >= 0 ? dbi::cellValue(rows.front(), f->column_, f->type_) : QVariant());
  }
  if (out.size() == 1) return out.front();
  return out;
}

// --- filter

void TDataSet::setFilter(const QString& f) {
  if (f == filter_) return;
  filter_ = f;
  if (Active() && filtered_) {
    CheckBrowseMode();
    ResetCursor(false);
  }
}

void TDataSet::setFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  if (Active()) {
    CheckBrowseMode();
    ResetCursor(false);
  }
}

void TDataSet::setFilterOptions(unsigned o) {
  if (o == filterOptions_) return;
  filterOptions_ = o;
  if (Active() && filtered_) {
    CheckBrowseMode();
    ResetCursor(false);
  }
}

// --- bookmarks

TBookmark TDataSet::GetBookmark() const {
  TBookmark b;
  if (c_ && c_->current() && state_ != dsInsert) {
    b.rowid = c_->current()->rowid;
    b.valid = true;
  }
  return b;
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckActive();
  CheckBrowseMode();
  if (!b.valid || !positionOnKey(QStringLiteral("rowid = ?"), {b.rowid}, false))
    DatabaseError(QString::fromUtf8(kMsgBookmarkInvalid));
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
  if (!b.valid || !c_) return false;
  return !c_->fetch(true, nullptr, false, 1, QStringLiteral("rowid = ?"), {b.rowid}).empty();
}

// --- controls and sources

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    DataEvent(deDataSetChange);
  }
}

void TDataSet::AttachSource(TDataSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void TDataSet::DetachSource(TDataSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (disableCount_ > 0) {
    if (event != deUpdateRecord) pendingChange_ = true;
    if (event != deUpdateRecord && event != deActiveChange) return;
  }
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->notify(event, field);
}

// Rows first..first+count-1 as RecNoEstimate numbers them: read by key from
// the window when near it (any depth costs the same), by offset when far.
// Reads that reach an end sooner or later than numbered make the position
// exact (RowNumbering changes, nothing is returned; the caller reads again).
static std::vector<Rec> rowsByNumber(const TDataSet& ds, const TDataSetCursor& c, qint64 first, int count) {
  if (c.accept || c.win.empty() || c.winPos < 0) return c.fetchOffset(int(first), count);
  const qint64 w0 = c.winPos, w1 = c.winPos + qint64(c.win.size());
  const qint64 lo = first, hi = first + count;
  const qint64 gap = lo >= w1 ? lo - w1 : (hi <= w0 ? w0 - hi : 0);
  if (gap > kNearRows) {
    if (!c.posExact) windowPosition(ds, c, false);
    return c.fetchOffset(int(first), count);
  }
  // Counts the rows before the window when an estimate proved wrong.
  auto makeExact = [&] {
    c.forgetPos();
    ++c.numbering;
    windowPosition(ds, c, false);
    return std::vector<Rec>();
  };
  std::vector<Rec> out;
  if (lo < w0) {
    const qint64 end = std::min(hi, w0);
    const int want = int(end - lo), skip = int(w0 - end);
    // Reading down to row 0 of an estimate, one row more tells whether the
    // first row really is there.
    const bool checkStart = lo == 0 && !c.posExact;
    std::vector<Rec> before = c.fetchSkip(false, c.win.front(), skip, want + (checkStart ? 1 : 0));
    if (int(before.size()) < want) {
      if (c.posExact) {
        // Rows deleted meanwhile: the numbers are counted again.
        if (before.empty()) return makeExact();
      } else {
        const qint64 rowsBefore = before.empty() ? qint64(c.fetchSkip(false, c.win.front(), 0, skip).size())
                                                 : skip + qint64(before.size());
        c.setPos(rowsBefore, true);
        return {};
      }
    } else if (int(before.size()) > want) {
      return makeExact();
    }
    for (auto it = before.rbegin(); it != before.rend(); ++it) out.push_back(std::move(*it));
  }
  for (qint64 i = std::max(lo, w0); i < std::min(hi, w1); ++i) out.push_back(c.win[size_t(i - w0)]);
  if (hi > w1) {
    const qint64 start = std::max(lo, w1);
    const int want = int(hi - start), skip = int(start - w1);
    const qint64 n = ds.RecordCount();
    const bool checkEnd = hi >= n && !c.posExact;
    std::vector<Rec> after = c.fetchSkip(true, c.win.back(), skip, want + (checkEnd ? 1 : 0));
    // The rows the numbers promise: up to the row count.
    const qint64 promised = std::clamp<qint64>(n - start, 0, want);
    if (qint64(after.size()) < promised && !c.posExact) {
      // The last row comes sooner than numbered: the position follows from
      // the row count.
      const qint64 rowsAfter =
          after.empty() ? qint64(c.fetchSkip(true, c.win.back(), 0, skip).size()) : skip + qint64(after.size());
      c.setPos(std::max<qint64>(n - qint64(c.win.size()) - rowsAfter, 0), true);
      return {};
    }
    if (checkEnd && qint64(after.size()) > promised) return makeExact();
    if (int(after.size()) > want) after.resize(size_t(want));
    for (auto& r : after) out.push_back(std::move(r));
  }
  return out;
}

int TDataSet::ReadRecords(int first, int count, std::vector<TRecordData>& out, const std::vector<char>* fields) const {
  out.clear();
  if (!c_ || count <= 0) return 0;
  auto wanted = [&](const TField& f) {
    return !fields || (size_t(f.index_) < fields->size() && (*fields)[size_t(f.index_)]);
  };
  // Rows read by number for these fields read only their columns and those
  // in use (what calculations read): a grid over a wide table reads the
  // columns it shows.
  std::vector<char> columns;
  if (fields) {
    auto& c = *c_;
    if (c.used.size() != size_t(c.columns.size())) c.used.assign(size_t(c.columns.size()), 0);
    columns = c.used;
    for (const auto& f : fields_)
      if (f->column_ >= 0 && wanted(*f)) columns[size_t(f->column_)] = 1;
  }
  struct Numbered {
    const TDataSetCursor& c;
    ~Numbered() { c.numberedRead = nullptr; }
  } numbered{*c_};
  c_->numberedRead = fields ? &columns : nullptr;
  std::vector<Rec> rows;
  {
    // The reads on either side of the window share one read transaction:
    // the files are locked and checked for changes once.
    ReadTransaction read(c_->conn.get());
    rows = rowsByNumber(*this, *c_, first, count);
  }
  c_->numberedRead = nullptr;
  // The fields to fill and their places in a row, found once for all the
  // rows: a read for some fields makes rows of those fields only.
  struct Slot {
    const TField* f;
    size_t at;
  };
  std::vector<Slot> stored, calculated;
  std::vector<size_t> anyCalculated;  // what a row's calculation may set
  std::shared_ptr<std::vector<int>> places;
  if (fields) places = std::make_shared<std::vector<int>>(fields_.size(), -1);
  size_t width = fields ? 0 : fields_.size();
  for (const auto& f : fields_) {
    if (f->Calculated()) anyCalculated.push_back(size_t(f->calcSlot_));
    if (!wanted(*f)) continue;
    size_t at = size_t(f->index_);
    if (places) (*places)[at] = int(width), at = width++;
    if (f->column_ >= 0) stored.push_back({f.get(), at});
    else if (f->Calculated()) calculated.push_back({f.get(), at});
  }
  const bool calc = !calculated.empty() && OnCalcFields;
  // One buffer of calculated values serves every row, emptied in between.
  dbi::CalcValues spare;
  out.reserve(rows.size());
  for (const Rec& r : rows) {
    TRecordData d;
    d.rowid = r.rowid;
    d.places = places;
    d.values.resize(width);
    for (const Slot& s : stored) d.values[s.at] = dbi::cellValue(r, s.f->column_, s.f->type_);
    if (calc) {
      auto* self = const_cast<TDataSet*>(this);
      StateSaver ss(self->state_, dsCalcFields);
      r.calc = std::move(spare);
      if (r.calc.size() != calcCount_) r.calc.assign(calcCount_, QVariant());
      else
        for (size_t i : anyCalculated) r.calc[i] = QVariant();
      c_->calcRec = &r;
      try {
        OnCalcFields(*self);
      } catch (...) {
        c_->calcRec = nullptr;
        throw;
      }
      c_->calcRec = nullptr;
      for (const Slot& s : calculated) d.values[s.at] = std::move(r.calc[size_t(s.f->calcSlot_)]);
      spare = std::move(r.calc);
    }
    out.push_back(std::move(d));
  }
  return int(out.size());
}
