// Merging library letters with a person and printing them: shared by Quick
// Write and the letter queue.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/richtext/rich_document.h"

class QPrinter;
class QWidget;
class TDataSet;
class TTable;

// The letter of a QWRITE row (empty when the row has no text).
RichDocument LetterOfRow(const TDataSet& qwrite);
// A copy of the letter with every merge field filled from the row (mode 0).
RichDocument MergedLetter(const RichDocument& letter, const TDataSet* row);
// Appends a document to a run of letters, each starting on a new page; the
// first part also gives the run its page setup.
void AppendLetter(RichDocument& run, const RichDocument& part, bool first);
// Prints a document as one printer job; the number of pages printed (0 when
// the job could not start).
int PrintLetters(QPrinter& printer, const RichDocument& doc);

// The printer question of the letter printers: true when the user chose to
// print; copies is the number of copies asked for (at least 1). Tests replace
// it (PDF output instead of a printer).
using TPrinterQuestion = std::function<bool(QPrinter& printer, int& copies, QWidget* owner)>;
TPrinterQuestion SetPrinterQuestion(TPrinterQuestion question);
bool AskPrinter(QPrinter& printer, int& copies, QWidget* owner);

// Points a merge row at a person: CLIENT by ClientID for dependent 0, DEPEND
// by both otherwise. Returns the dataset standing on the person, or nullptr.
TDataSet* LocatePerson(TTable& client, TTable& depend, qint32 clientId, int dependentId);
