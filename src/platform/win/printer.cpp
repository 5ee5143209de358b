/*
 * Keeps one process-wide printer name and works out the printer a job uses: the job's own choice
 * wins, else the stored name, and an empty result leaves the QPrinter on its default.
 */
#include "platform/win/printer.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {
QString gPrinterName;
}

QString ProgramPrinterName() { return gPrinterName; }

void SetProgramPrinterName(const QString& name) { gPrinterName = name; }

QStringList InstalledPrinterNames() { return QPrinterInfo::availablePrinterNames(); }

QString JobPrinterName(const QString& chosenForJob) { return chosenForJob.isEmpty() ? gPrinterName : chosenForJob; }

void UseProgramPrinter(QPrinter& printer, const QString& chosenForJob) {
  const QString name = JobPrinterName(chosenForJob);
  if (!name.isEmpty()) printer.setPrinterName(name);
}
