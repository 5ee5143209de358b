// What the benchmarks' fixtures share: message boxes that answer at once,
// and rows written straight into a table file in one transaction.
#pragma once

#include <sqlite3.h>

#include <QString>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace bench {

// Answers every message with OK, so nothing waits for a user.
class QuietDialogs : public DialogService {
 public:
  int messageDlg(const QString&, const QString&, TMsgDlgType, TMsgDlgButtons, int) override { return mrOk; }
  bool inputQuery(const QString&, const QString&, QString&) override { return false; }
};

// `count` rows into the table file at `path` through one prepared
// statement; bind(statement, i) fills it for row i (1 to count).
template <class F>
void BulkInsert(const QString& path, const char* sql, int count, F bind) {
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  for (int i = 1; i <= count; ++i) {
    bind(st, i);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace bench
