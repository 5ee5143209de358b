/*
 * Rewrites application SQL and simple filter expressions into SQLite SQL that uses positional ?
 * parameters. tokenize splits text into tokens whose texts, joined, give back the whole input.
 * Token::value and literalValue turn quoted tokens into bound values, rewriting short dates to ISO
 * text and true/false to booleans. translateStatement runs a Translator over the tokens in two
 * passes: the first attaches each table named after FROM, JOIN, a FROM-list comma, INTO or a
 * leading UPDATE through the TranslateContext to collect column types, and the second, keeping
 * those types, emits the SQL with EXTRACT, SUBSTRING and date arithmetic rewritten.
 * translateFilter separately builds a WHERE fragment over a given column list and appends its
 * bound values to the caller's args.
 */
#include "platform/db/internal/sql_translate.h"

#include <QHash>
#include <QRegularExpression>

#include "platform/db/db_error.h"
#include "platform/db/internal/sqlite_util.h"
#include "platform/db/internal/values.h"

namespace dbi {

// Strips the enclosing quote pair from quoted tokens and turns each doubled quote into one, so
// 'it''s' gives it's; other kinds return their text unchanged. A quoted token shorter than two
// characters, such as a lone quote at the end of input, is returned as is.
QString Token::value() const {
  if ((kind == DQuote || kind == SQuote) && text.size() >= 2) {
    QString q = text.left(1);
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(q + q, q);
    return inner;
  }
  return text;
}

// Each token covers a maximal run of one kind. An unterminated quote, block comment or bracket
// runs to the end of input, so no character is ever dropped from the joined token texts.
std::vector<Token> tokenize(const QString& sql) {
  std::vector<Token> out;
  const int n = int(sql.size());
  int i = 0;
  // Identifiers start with a letter or underscore and may go on with digits, '$' and '#'; the same
  // rule bounds the name of a :name parameter.
  auto isIdStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
  auto isId = [](QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
  };
  while (i < n) {
    QChar c = sql[i];
    Token t;
    int start = i;
    if (c.isSpace()) {
      while (i < n && sql[i].isSpace()) ++i;
      t.kind = Token::Space;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
      t.kind = Token::Comment;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
      int e = int(sql.indexOf(QStringLiteral("*/"), i + 2));
      i = e < 0 ? n : e + 2;
      t.kind = Token::Comment;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // Inside a quoted run a doubled quote of the opening kind is skipped as an escape; the first
      // single one closes the token.
      ++i;
      while (i < n) {
        if (sql[i] == c) {
          if (i + 1 < n && sql[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      t.kind = c == QLatin1Char('"') ? Token::DQuote : Token::SQuote;
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
      while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.'))) ++i;
      if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-'))) ++j;
        if (j < n && sql[j].isDigit()) {
          i = j;
          while (i < n && sql[i].isDigit()) ++i;
        }
      }
      t.kind = Token::Number;
    } else if (c == QLatin1Char(':') && i + 1 < n && isIdStart(sql[i + 1])) {
      // A colon followed by an identifier start makes a Param whose text keeps the colon; a colon
      // followed by anything else falls to the Op branch.
      ++i;
      while (i < n && isId(sql[i])) ++i;
      t.kind = Token::Param;
    } else if (isIdStart(c)) {
      while (i < n && isId(sql[i])) ++i;
      t.kind = Token::Ident;
    } else if (c == QLatin1Char('[')) {
      // A bracketed name, brackets included, becomes one Ident token.
      int e = int(sql.indexOf(QLatin1Char(']'), i));
      i = e < 0 ? n : e + 1;
      t.kind = Token::Ident;
    } else {
      // Any other character is a one-character Op, widened to two when it starts one of these
      // pairs, so <= stays whole while <- splits into two tokens.
      static const char* two[] = {"<>", "<=", ">=", "!=", "||", "=="};
      t.kind = Token::Op;
      i += 1;
      for (const char* op : two)
        if (sql.mid(start, 2) == QLatin1String(op)) {
          i = start + 2;
          break;
        }
    }
    t.text = sql.mid(start, i - start);
    out.push_back(t);
  }
  return out;
}

// Returns a bool for true or false in any case, ISO text for a short date or date-time that
// parses, and otherwise the input unchanged and untrimmed.
QVariant literalValue(const QString& text) {
  QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return QVariant(true);
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return QVariant(false);
  // Both forms below start with a digit and hold a '/': other texts (most
  // values bound to a query) need no match.
  if (t.isEmpty() || !t.front().isDigit() || !t.contains(QLatin1Char('/'))) return text;
  static const QRegularExpression dateRe(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{2,4}$"));
  static const QRegularExpression dtRe(
      QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{2,4}\\s+\\d{1,2}:\\d{1,2}(:\\d{1,2}(\\.\\d+)?)?\\s*([AaPp][Mm])?$"));
  if (dateRe.match(t).hasMatch()) {
    if (auto d = parseShortDate(t)) return d->toString(QStringLiteral("yyyy-MM-dd"));
  } else if (dtRe.match(t).hasMatch()) {
    if (auto d = parseDateTime(t)) {
      // A date-time whose time is 0:00 gives only yyyy-MM-dd, the same form as a plain date.
      if (d->time() == QTime(0, 0)) return d->date().toString(QStringLiteral("yyyy-MM-dd"));
      return d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
  }
  return text;
}

namespace {

// Keywords that close a FROM list, stop a following word from counting as an alias, and end a
// pending date-arithmetic operand; only Ident tokens qualify.
bool isClauseKeyword(const Token& t) {
  static const char* kw[] = {"WHERE", "JOIN",  "INNER",  "LEFT",  "RIGHT", "FULL",   "OUTER",  "CROSS",
                             "NATURAL", "ON",  "GROUP",  "ORDER", "HAVING", "UNION", "LIMIT",  "SET",
                             "VALUES", "SELECT", "USING", "EXCEPT", "INTERSECT", "AS", "WHEN", "INTO"};
  if (t.kind != Token::Ident) return false;
  for (const char* k : kw)
    if (t.is(k)) return true;
  return false;
}

// Translates one tokenized statement. It owns a comment-free copy of the tokens, the output being
// built, and a map of column types that the first pass fills and the second reads.
class Translator {
 public:
  Translator(const std::vector<Token>& toks, TranslateContext& ctx) : ctx_(ctx) {
    for (const Token& t : toks)
      if (t.kind != Token::Comment) t_.push_back(t);
  }

  // The statement verb, such as DELETE, comes from the first non-space token and steers FROM
  // handling in gen.
  Translated run() {
    int first = nextSig(0);
    if (first < int(t_.size())) kind_ = t_[size_t(first)].text.toUpper();
    // First pass: attach the tables so column kinds are known everywhere
    // (the select list comes before FROM); second pass: the real output.
    gen(0, int(t_.size()), true);
    // Only the column types survive the first pass; its SQL, args, table count and flags are
    // discarded so nothing is counted twice.
    QHash<QString, TFieldType> types = colTypes_;
    out_ = Translated();
    tables_ = 0;
    colTypes_ = types;
    out_.sql = gen(0, int(t_.size()), true);
    // Example: SELECT * FROM a WHERE x = 1 gives one table and no join flag, so singleTable is
    // true; adding JOIN b, a comma list, GROUP, DISTINCT or UNION makes it false.
    out_.singleTable = tables_ == 1 && !out_.hasJoinOrGroup;
    return std::move(out_);
  }

 private:
  // nextSig and prevSig return an index past either end (t_.size() or -1) when only spaces remain;
  // at() turns such an index into nullptr.
  int nextSig(int i) const {
    while (i < int(t_.size()) && t_[size_t(i)].kind == Token::Space) ++i;
    return i;
  }
  int prevSig(int i) const {
    --i;
    while (i >= 0 && t_[size_t(i)].kind == Token::Space) --i;
    return i;
  }
  const Token* at(int i) const { return i >= 0 && i < int(t_.size()) ? &t_[size_t(i)] : nullptr; }

  // Returns the index of the ')' matching the '(' at open, or end when the parentheses do not
  // balance before end.
  int matchParen(int open, int end) const {
    int depth = 0;
    for (int i = open; i < end; ++i) {
      if (t_[size_t(i)].op("(")) ++depth;
      else if (t_[size_t(i)].op(")") && --depth == 0) return i;
    }
    return end;
  }

  // Each occurrence binds one positional ? in output order, so a name used twice appears twice in
  // args, while paramNames lists each name once, first spelling kept, compared without case.
  void addParam(const QString& name) {
    BoundArg a;
    a.param = name;
    out_.args.push_back(a);
    bool seen = false;
    for (const QString& p : out_.paramNames) seen = seen || p.compare(name, Qt::CaseInsensitive) == 0;
    if (!seen) out_.paramNames << name;
  }
  void addValue(const QVariant& v) {
    BoundArg a;
    a.value = v;
    out_.args.push_back(a);
  }

  // Boolean literals are inlined as 1 or 0; any other value is bound and replaced by ?, so 'abc'
  // adds one arg.
  QString emitLiteral(const Token& t) {
    QVariant v = literalValue(t.value());
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    addValue(v);
    return QStringLiteral("?");
  }

  // Type of a column reference at i (Ident or Ident.Ident); sets `end` past it.
  TFieldType refType(int i, int limit, int* end) const {
    // Only the part after a dot is looked up, lowercased, so a.Name and b.name share one entry;
    // names not attached give ftUnknown. end becomes i+1 for a bare name and i+3 for a qualified
    // one.
    const Token* a = at(i);
    *end = i + 1;
    if (!a || a->kind != Token::Ident) return ftUnknown;
    QString name = a->text;
    int d = i + 1;
    if (d < limit && t_[size_t(d)].op(".") && d + 1 < limit && t_[size_t(d + 1)].kind == Token::Ident) {
      name = t_[size_t(d + 1)].text;
      *end = d + 2;
    }
    return colTypes_.value(name.toLower(), ftUnknown);
  }

  // An operand for date arithmetic starting at i: its SQL, kind and end.
  struct Operand {
    // sql is the emitted text; isDate marks a date or date-time column or an ISO-looking literal,
    // isTimestamp a date-time column, and simple whether an operand was recognised at all.
    QString sql;
    bool isDate = false, isTimestamp = false, simple = false;
    int end = 0;
  };
  // Recognises one column reference, quoted literal, number or parameter at i and emits it,
  // binding its arg, as gen would; for anything else simple stays false, nothing is emitted or
  // bound, and end stays at i.
  Operand operand(int i, int limit) {
    Operand o;
    o.end = i;
    const Token* t = at(i);
    if (!t || i >= limit) return o;
    if (t->kind == Token::Ident && !isClauseKeyword(*t)) {
      int e;
      TFieldType ty = refType(i, limit, &e);
      o.sql = gen(i, e, false);
      o.isDate = ty == ftDate || ty == ftDateTime;
      o.isTimestamp = ty == ftDateTime;
      o.simple = true;
      o.end = e;
    } else if (t->kind == Token::DQuote || t->kind == Token::SQuote) {
      QVariant v = literalValue(t->value());
      static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
      // A literal counts as a date when, after literalValue, it is text beginning with a
      // yyyy-mm-dd shape, so a parsable short date and an ISO date both qualify.
      o.isDate = v.typeId() == QMetaType::QString && iso.match(v.toString()).hasMatch();
      o.sql = emitLiteral(*t);
      o.simple = true;
      o.end = i + 1;
    } else if (t->kind == Token::Number || t->kind == Token::Param) {
      o.sql = gen(i, i + 1, false);
      o.simple = true;
      o.end = i + 1;
    }
    return o;
  }

  // Emits SQL for tokens begin to end. top is true only for the whole statement; nested calls for
  // operands and function arguments pass false, so FROM and INTO inside them are not table
  // positions. tablePos marks that the next name is a table, aliasOk whether a default alias may
  // be added, and fromDepth the paren depth of the open FROM list, or -1.
  QString gen(int begin, int end, bool top) {
    QString s;
    bool tablePos = false, aliasOk = false;
    int fromDepth = -1, depth = 0;
    bool firstFromSeen = false;
    int lastOperandPos = -1;  // position in s where the last simple operand starts
    int lastOperandIdx = -1;  // token index of that operand's start
    for (int i = begin; i < end; ++i) {
      const Token& t = t_[size_t(i)];
      if (t.kind == Token::Space) {
        // Runs of whitespace shrink to one space, and leading space is dropped.
        if (!s.isEmpty() && !s.endsWith(QLatin1Char(' '))) s += QLatin1Char(' ');
        continue;
      }
      if (t.op("(")) {
        ++depth;
        // An opening paren, as in FROM (SELECT ...), cancels a pending table name.
        tablePos = false;
        s += t.text;
        continue;
      }
      if (t.op(")")) {
        // Closing the paren that encloses the current FROM list ends that list.
        if (depth == fromDepth) fromDepth = -1;
        --depth;
        s += t.text;
        continue;
      }
      if (t.kind == Token::Ident) {
        if (t.is("FROM") && top) {
          // In DELETE the first top-level FROM names the target table, which gets no added alias.
          bool deleteTarget = kind_ == QLatin1String("DELETE") && !firstFromSeen && depth == 0;
          firstFromSeen = true;
          tablePos = true;
          aliasOk = !deleteTarget;
          fromDepth = depth;
          s += t.text;
          continue;
        }
        if (t.is("JOIN")) {
          out_.hasJoinOrGroup = true;
          tablePos = true;
          aliasOk = true;
          s += t.text;
          continue;
        }
        // INTO and a statement-leading UPDATE name a table that is never given an added alias.
        if ((t.is("INTO") && top) ||
            (t.is("UPDATE") && top && nextSig(begin) == i)) {
          tablePos = true;
          aliasOk = false;
          s += t.text;
          continue;
        }
        if (t.is("GROUP") || t.is("DISTINCT") || t.is("UNION")) out_.hasJoinOrGroup = true;
        // A clause keyword at the FROM list's depth ends the list, so later commas are ordinary;
        // AS keeps it open for an alias.
        if (fromDepth == depth && isClauseKeyword(t) && !t.is("AS")) fromDepth = -1;
      }
      // A comma inside the FROM list starts another table and counts as a join for singleTable.
      if (t.op(",") && fromDepth == depth && fromDepth >= 0) {
        tablePos = true;
        out_.hasJoinOrGroup = true;
        s += t.text;
        continue;
      }
      if (tablePos && (t.kind == Token::Ident || t.kind == Token::DQuote) && !isClauseKeyword(t)) {
        tablePos = false;
        QString name = t.kind == Token::DQuote ? t.value() : t.text;
        std::vector<Column> cols;
        // The context attaches the named table, fills cols and returns the SQL name to write; a
        // column name already known from an earlier table keeps its first type.
        QString q = ctx_.attach(name, cols);
        for (const Column& c : cols) {
          if (!colTypes_.contains(c.name.toLower())) colTypes_.insert(c.name.toLower(), c.type);
        }
        ++tables_;
        if (out_.firstTable.isEmpty()) out_.firstTable = q;
        s += q;
        if (aliasOk) {
          // An alias is present when the next word is AS or any non-keyword. Otherwise one is made
          // from the name after the last ':', without a trailing .DB, after the last '/';
          // work:Orders.db gets AS with quoteIdent of Orders.
          const Token* nx = at(nextSig(i + 1));
          bool hasAlias = nx && nx->kind == Token::Ident && (nx->is("AS") || !isClauseKeyword(*nx));
          if (!hasAlias) {
            QString base = name;
            int colon = int(base.lastIndexOf(QLatin1Char(':')));
            if (colon >= 0) base = base.mid(colon + 1);
            if (base.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive)) base.chop(3);
            base = base.mid(int(base.lastIndexOf(QLatin1Char('/'))) + 1);
            s += QStringLiteral(" AS ") + quoteIdent(base);
          }
        }
        continue;
      }
      // Any other token ends the table position, so only the first word after FROM, JOIN, a comma,
      // INTO or UPDATE is a table.
      tablePos = false;
      // EXTRACT(part FROM expr)
      if (t.is("EXTRACT")) {
        // Consuming the whole call keeps its inner FROM from being read as a table clause. An
        // unrecognised part maps to seconds; EXTRACT(MONTH FROM d) gives CAST(strftime('%m', d) AS
        // INTEGER). lastOperandIdx is cleared, so the result never starts date arithmetic.
        int open = nextSig(i + 1);
        if (at(open) && at(open)->op("(")) {
          int close = matchParen(open, end);
          int partIdx = nextSig(open + 1);
          int fromIdx = nextSig(partIdx + 1);
          if (at(partIdx) && at(fromIdx) && at(fromIdx)->is("FROM")) {
            QString part = at(partIdx)->text.toUpper();
            QString fmt = part == QLatin1String("YEAR")     ? QStringLiteral("%Y")
                          : part == QLatin1String("MONTH")  ? QStringLiteral("%m")
                          : part == QLatin1String("DAY")    ? QStringLiteral("%d")
                          : part == QLatin1String("HOUR")   ? QStringLiteral("%H")
                          : part == QLatin1String("MINUTE") ? QStringLiteral("%M")
                                                            : QStringLiteral("%S");
            lastOperandPos = int(s.size());
            lastOperandIdx = -1;
            s += QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(fmt, gen(fromIdx + 1, close, false));
            i = close;
            continue;
          }
        }
      }
      // SUBSTRING(x FROM a [FOR b])
      if (t.is("SUBSTRING")) {
        // Only FROM and FOR directly inside the call's parens count, so nested calls keep theirs.
        // SUBSTRING(s FROM 2 FOR 3) becomes substr(s, 2, 3); without FROM only the name is renamed
        // and the comma arguments follow unchanged.
        int open = nextSig(i + 1);
        if (at(open) && at(open)->op("(")) {
          int close = matchParen(open, end);
          int fromIdx = -1, forIdx = -1, d = 0;
          for (int k = open; k < close; ++k) {
            if (t_[size_t(k)].op("(")) ++d;
            else if (t_[size_t(k)].op(")")) --d;
            else if (d == 1 && t_[size_t(k)].is("FROM") && fromIdx < 0) fromIdx = k;
            else if (d == 1 && t_[size_t(k)].is("FOR") && forIdx < 0) forIdx = k;
          }
          if (fromIdx > 0) {
            QString x = gen(open + 1, fromIdx, false);
            QString a = gen(fromIdx + 1, forIdx > 0 ? forIdx : close, false);
            QString r = QStringLiteral("substr(") + x + QStringLiteral(", ") + a;
            if (forIdx > 0) r += QStringLiteral(", ") + gen(forIdx + 1, close, false);
            s += r + QLatin1Char(')');
            i = close;
            continue;
          }
          s += QStringLiteral("substr");
          continue;
        }
      }
      // Date arithmetic: date - date (days), date +/- n (a date).
      if ((t.op("-") || t.op("+")) && lastOperandIdx >= 0) {
        // Fires only right after a simple operand. The left operand's kind is worked out again
        // from its first token, and args are cut back to the count held at this point.
        int r = nextSig(i + 1);
        int saveArgs = int(out_.args.size());
        // Re-evaluate the left operand's kind without duplicating its args.
        int e;
        const Token* lt = at(lastOperandIdx);
        bool leftDate = false, leftTs = false;
        if (lt->kind == Token::Ident) {
          // For a qualified left operand lastOperandIdx is the qualifier, since the name after the
          // dot does not move it, so refType reads the whole a.b.
          TFieldType ty = refType(lastOperandIdx, end, &e);
          leftDate = ty == ftDate || ty == ftDateTime;
          leftTs = ty == ftDateTime;
        } else if (lt->kind == Token::DQuote || lt->kind == Token::SQuote) {
          static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
          QVariant v = literalValue(lt->value());
          leftDate = v.typeId() == QMetaType::QString && iso.match(v.toString()).hasMatch();
        }
        out_.args.resize(size_t(saveArgs));
        if (leftDate) {
          // The args of the left operand are already in out_.args (emitted earlier).
          Operand right = operand(r, end);
          if (right.simple) {
            // The left operand's already-written text from lastOperandPos is cut out and wrapped.
            // Example: d - 3 on a date column gives date(d, printf('%+d days', -(3))), that is -3
            // days; d1 - d2 gives the day difference through julianday; a date-time column keeps
            // its time through strftime.
            QString l = s.mid(lastOperandPos).trimmed();
            s.truncate(lastOperandPos);
            if (t.op("-") && right.isDate) {
              s += QStringLiteral("(julianday(%1) - julianday(%2))").arg(l, right.sql);
            } else {
              QString sign = t.op("-") ? QStringLiteral("-") : QString();
              if (leftTs)
                s += QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', %1, printf('%+d days', %2(%3)))")
                         .arg(l, sign, right.sql);
              else
                s += QStringLiteral("date(%1, printf('%+d days', %2(%3)))").arg(l, sign, right.sql);
            }
            // Resumes after the right operand; the rewritten expression is not taken as a new left
            // operand.
            i = right.end - 1;
            lastOperandIdx = -1;
            continue;
          }
        }
      }
      // Ordinary tokens.
      switch (t.kind) {
        case Token::DQuote: {
          // A double-quoted token next to a dot is an identifier; any other is taken as a string
          // value and bound.
          const Token* p = at(prevSig(i));
          const Token* nx = at(nextSig(i + 1));
          if ((p && p->op(".")) || (nx && nx->op("."))) {
            s += t.text;  // a quoted identifier: "LIST"."Name"
          } else {
            lastOperandPos = int(s.size());
            lastOperandIdx = i;
            s += emitLiteral(t);
          }
          continue;
        }
        case Token::SQuote:
          lastOperandPos = int(s.size());
          lastOperandIdx = i;
          s += emitLiteral(t);
          continue;
        case Token::Param:
          lastOperandPos = int(s.size());
          lastOperandIdx = i;
          // The bound name drops the colon.
          addParam(t.text.mid(1));
          s += QStringLiteral("?");
          continue;
        case Token::Ident:
          if (t.is("TRUE")) {
            s += QStringLiteral("1");
            continue;
          }
          if (t.is("FALSE")) {
            s += QStringLiteral("0");
            continue;
          }
          // A non-keyword word marks an operand start, except the name after a dot, so a.b stays
          // one operand from a; keywords end any pending operand.
          if (!isClauseKeyword(t)) {
            const Token* p = at(prevSig(i));
            if (!(p && p->op("."))) {
              lastOperandPos = int(s.size());
              lastOperandIdx = i;
            }
          } else {
            lastOperandIdx = -1;
          }
          s += t.text;
          continue;
        case Token::Number:
          lastOperandPos = int(s.size());
          lastOperandIdx = i;
          s += t.text;
          continue;
        default:
          // Any other operator except the dot ends the pending operand.
          if (!t.op(".")) lastOperandIdx = -1;
          s += t.text;
          continue;
      }
    }
    return s;
  }

  // Statement tokens with comments removed; all indexes in the class refer to this vector.
  std::vector<Token> t_;
  TranslateContext& ctx_;
  Translated out_;
  // Uppercased first word of the statement.
  QString kind_;
  // Lowercased column name to type, across all attached tables.
  QHash<QString, TFieldType> colTypes_;
  // Number of table positions met in the current pass.
  int tables_ = 0;
};

}  // namespace

// A fresh Translator per call, so no column types or counts carry over between statements.
Translated translateStatement(const std::vector<Token>& tokens, TranslateContext& ctx) {
  Translator tr(tokens, ctx);
  return tr.run();
}

// Used by translateFilter as the exclusive upper end of a prefix range, so that prefix <= value <
// bound is meant to cover values beginning with prefix.
QString prefixUpperBound(const QString& prefix) {
  // U+10FFFF is the highest code point; its UTF-8 bytes sort above any that
  // may follow the prefix.
  return prefix + QString::fromUcs4(U"\U0010FFFF", 1);
}

// Lists parameter names without the colon, each once compared without case, in first-use order,
// the same rule addParam applies; a :name inside quotes or comments is not counted because it
// falls inside another token.
QStringList paramNamesOf(const QString& sql) {
  QStringList names;
  for (const Token& t : tokenize(sql)) {
    if (t.kind != Token::Param) continue;
    QString n = t.text.mid(1);
    bool seen = false;
    for (const QString& p : names) seen = seen || p.compare(n, Qt::CaseInsensitive) == 0;
    if (!seen) names << n;
  }
  return names;
}

// Builds a WHERE fragment from a filter over columns, appending one entry to args for each ?
// written, in order. Known column names are written through quoteIdent in their declared spelling,
// with COLLATE NOCASE when caseInsensitive; partial turns a trailing * in a compared text into a
// prefix match. Both quote kinds are text values here, never identifiers.
QString translateFilter(const QString& filter, const QStringList& columns, bool caseInsensitive, bool partial,
                        std::vector<QVariant>& args, const std::vector<bool>& textColumns) {
  std::vector<Token> toks = tokenize(filter);
  QString s;
  // lastEqPos is where in s the latest =, <> or != was about to be written, and lastOp that
  // operator; it is reset to -1 by any token other than a space or comment.
  int lastEqPos = -1;
  QString lastOp;
  // The column just written (where it starts in s), so "col = 'x'" can be
  // rewritten as a whole.
  int colPos = -1, colIndex = -1;
  // The column written directly before that operator, or -1 when the left side was not a bare
  // known column.
  int eqColPos = -1, eqColIndex = -1;
  auto findCol = [&](const QString& name) -> QString {
    for (const QString& c : columns)
      if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    return QString();
  };
  for (size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    switch (t.kind) {
      case Token::Space:
        s += QLatin1Char(' ');
        continue;
      case Token::Comment:
        continue;
      case Token::Op:
        if (t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("!=")) {
          lastEqPos = int(s.size());
          lastOp = t.text;
          eqColPos = colPos;
          eqColIndex = colIndex;
        } else {
          lastEqPos = -1;
        }
        // Any operator ends the column just written, so (a) = 'x' has no column directly before
        // the =.
        colPos = colIndex = -1;
        // A bracketed name arrives as one Ident token; a stray ] is not written.
        if (t.text == QLatin1String("[") || t.text == QLatin1String("]")) continue;
        s += t.text;
        continue;
      case Token::Ident: {
        QString name = t.text;
        if (name.startsWith(QLatin1Char('['))) name = name.mid(1, name.size() - 2);
        // Comparing with NULL rewrites back over the operator: Name = NULL becomes the column
        // followed by IS NULL, while <> or != give IS NOT NULL.
        if (t.is("NULL") && lastEqPos >= 0) {
          s.truncate(lastEqPos);
          s += lastOp == QLatin1String("=") ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL");
          lastEqPos = -1;
          continue;
        }
        if (t.is("TRUE") || t.is("FALSE")) {
          s += t.is("TRUE") ? QStringLiteral("1") : QStringLiteral("0");
          continue;
        }
        // Column names match without case; any other word must be one of the listed keywords or
        // functions, written uppercased, and is otherwise reported with kMsgFieldNotFound.
        QString col = findCol(name);
        if (!col.isEmpty()) {
          colPos = int(s.size());
          colIndex = int(columns.indexOf(col));
          s += quoteIdent(col);
          if (caseInsensitive) s += QStringLiteral(" COLLATE NOCASE");
        } else {
          QString up = name.toUpper();
          static const QStringList allowed = {QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"),
                                              QStringLiteral("IS"), QStringLiteral("NULL"), QStringLiteral("IN"),
                                              QStringLiteral("LIKE"), QStringLiteral("UPPER"),
                                              QStringLiteral("LOWER"), QStringLiteral("TRIM"),
                                              QStringLiteral("SUBSTRING")};
          if (!allowed.contains(up)) DatabaseErrorFmt(kMsgFieldNotFound, name);
          s += up;
          colPos = colIndex = -1;
        }
        lastEqPos = -1;
        continue;
      }
      case Token::DQuote:
      case Token::SQuote: {
        QString v = t.value();
        // A case-sensitive comparison of a column with a text: text indexes
        // compare without case, so a NOCASE condition lets the index narrow
        // the rows and the exact one decides.
        const bool exactOnColumn = !caseInsensitive && lastEqPos >= 0 && lastOp == QLatin1String("=") &&
                                   eqColPos >= 0 && eqColIndex >= 0;
        // exactOnColumn needs a case-sensitive = whose left side was a known column; the column
        // and operator are then rewritten together with the value.
        const QString colSql = exactOnColumn ? quoteIdent(columns[eqColIndex]) : QString();
        // A trailing * after = makes a prefix match. With caseInsensitive, 'Sm*' becomes LIKE with
        // %, _ and backslash escaped by a backslash, binding Sm%; otherwise GLOB with *, ? and [
        // escaped as [*], [?] and [[], binding Sm*.
        if (partial && v.endsWith(QLatin1Char('*')) && lastEqPos >= 0 && lastOp == QLatin1String("=")) {
          s.truncate(lastEqPos);
          QString prefix = v.left(v.size() - 1);
          if (caseInsensitive) {
            QString esc;
            for (QChar ch : prefix) {
              if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\')) esc += QLatin1Char('\\');
              esc += ch;
            }
            s += QStringLiteral(" LIKE ? ESCAPE '\\'");
            args.push_back(esc + QLatin1Char('%'));
          } else {
            QString esc;
            for (QChar ch : prefix) {
              if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('[')) {
                esc += QLatin1Char('[');
                esc += ch;
                esc += QLatin1Char(']');
              } else {
                esc += ch;
              }
            }
            // An eqColIndex of -1 casts to a huge size_t, so an unknown column never counts as
            // text.
            const bool textColumn = size_t(eqColIndex) < textColumns.size() && textColumns[size_t(eqColIndex)];
            // On a text column the whole comparison becomes a NOCASE range plus the exact GLOB,
            // binding the prefix, prefixUpperBound(prefix) and the pattern in that order; an empty
            // prefix skips the range.
            if (exactOnColumn && textColumn && !prefix.isEmpty()) {
              s.truncate(eqColPos);
              s += QStringLiteral("(%1 COLLATE NOCASE >= ? AND %1 COLLATE NOCASE < ? AND %1 GLOB ?)").arg(colSql);
              args.push_back(prefix);
              args.push_back(prefixUpperBound(prefix));
            } else {
              s += QStringLiteral(" GLOB ?");
            }
            args.push_back(esc + QLatin1Char('*'));
          }
        } else {
          // Other texts go through literalValue, so a short date binds ISO date text and 'true' is
          // inlined as 1.
          QVariant lv = literalValue(v);
          if (lv.typeId() == QMetaType::Bool) {
            s += lv.toBool() ? QStringLiteral("1") : QStringLiteral("0");
          } else if (exactOnColumn) {
            // Example: Name = 'Ann' becomes (Name = ? COLLATE NOCASE AND Name = ?) with the column
            // quoted by quoteIdent and Ann bound twice.
            s.truncate(eqColPos);
            s += QStringLiteral("(%1 = ? COLLATE NOCASE AND %1 = ?)").arg(colSql);
            args.push_back(lv);
            args.push_back(lv);
          } else {
            s += QStringLiteral("?");
            args.push_back(lv);
          }
        }
        lastEqPos = -1;
        continue;
      }
      case Token::Number:
        s += t.text;
        lastEqPos = -1;
        continue;
      case Token::Param:
        // Named parameters are not accepted in a filter.
        DatabaseError(QStringLiteral("Invalid filter expression"));
      default:
        continue;
    }
  }
  return s;
}

}  // namespace dbi
