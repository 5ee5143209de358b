// One small agency for the list, product, agent and group reports: contacts
// in LCLIENT (names with quotes and percent signs, an alternate address, a
// 29 February birthday, contacts without dates, an inactive one, a group
// client), products of every category with their commission, deposit and
// sub-account rows, and agent appointments. The report runs write PDFs that
// are read back with pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <QDialog>
#include <QProcess>
#include <ostream>

#include "platform/report/report_preview.h"
#include "platform/report/report_setup_dialog.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{" << ('"' + l.join("\", \"") + '"').toStdString() << "}";
}

struct TContact {
  int cid, did;
  const char* first;
  const char* last;
  const char* company;
  QDate dob, anniversary;
  const char* status;
  const char* tag;
  const char* agent;
  bool group = false;
};

struct ListFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TDataFolders> data;
  ScriptedDialogs dialogs;
  TReportModalHandler previous;
  QString pdf;  // the file the next report run writes
  QDate today = QDate::currentDate();
  std::vector<TContact> contacts;

  void SetUp() override;
  void TearDown() override;
  std::string shown() const { return dialogs.texts().join(" | ").toStdString(); }

  // "cid/did" keys of a dataset's rows, in order.
  static QStringList Keys(TDataSet& rows);
  static QString PdfText(const QString& file);
};
