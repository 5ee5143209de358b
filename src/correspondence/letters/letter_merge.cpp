/*
 * Turns the letters stored in QWRITE rows into rich documents and fills their merge fields from
 * one person's row. It joins the merged letters into one run with a page break between them and
 * prints the run as a single job. The printer question is a function-local static that callers can
 * swap out with SetPrinterQuestion, which hands back the old question so it can be restored.
 */
#include "correspondence/letters/letter_merge.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>

#include "correspondence/notes/merge_fields.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_print.h"

RichDocument LetterOfRow(const TDataSet& qwrite) {
  RichDocument doc;
  const QByteArray rtf = qwrite.FieldByName("Comments")->AsBlob();
  if (!rtf.isEmpty()) doc.loadAny(rtf);
  return doc;
}

// One timestamp is taken before merging, so every field of the letter sees the same date and time.
RichDocument MergedLetter(const RichDocument& letter, const TDataSet* row) {
  const QDateTime now = QDateTime::currentDateTime();
  return letter.merged([row, now](int number, const QString& name) { return MergeFieldText(row, mmClient, number, name, now); });
}

void AppendLetter(RichDocument& run, const RichDocument& part, bool first) {
  QTextCursor c(run.textDocument());
  if (first) {
    run.page = part.page;
    run.setDefaultFont(part.defaultFont());
  } else {
    // Later parts first move the cursor to the end, so the page break falls after the previous
    // letter and the new part follows it.
    c.movePosition(QTextCursor::End);
    InsertPageBreak(c);
  }
  c.movePosition(QTextCursor::End);
  InsertRichText(c, part.textDocument());
}

int PrintLetters(QPrinter& printer, const RichDocument& doc) {
  TRichPrintJob job(&printer);
  job.add(doc);
  job.end();
  return job.pages();
}

namespace {
TPrinterQuestion& question() {
  static TPrinterQuestion q = [](QPrinter& printer, int& copies, QWidget* owner) {
    QPrintDialog dlg(&printer, owner);
    if (dlg.exec() != QDialog::Accepted) return false;
    // A copy count below 1 from the dialog becomes 1.
    copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);  // the copies are printed one by one, in member order
    return true;
  };
  return q;
}
}  // namespace

TPrinterQuestion SetPrinterQuestion(TPrinterQuestion q) {
  TPrinterQuestion old = question();
  question() = std::move(q);
  return old;
}

bool AskPrinter(QPrinter& printer, int& copies, QWidget* owner) {
  copies = 1;
  const bool ok = question()(printer, copies, owner);
  // Clamped again because a replacement question may leave copies at zero or below.
  copies = std::max(1, copies);
  return ok;
}

TDataSet* LocatePerson(TTable& client, TTable& depend, qint32 clientId, int dependentId) {
  if (dependentId == 0) return client.Locate("ClientID", {clientId}) ? &client : nullptr;
  return depend.Locate("ClientID;DependentID", {clientId, dependentId}) ? &depend : nullptr;
}
