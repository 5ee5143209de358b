// The program's printer: the one printer that every printout goes to unless
// a print dialog picks another for that one job. Setup > Printer Setup
// chooses it; an empty name is the system's default printer.
#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

// The chosen printer's name ("" = the system default).
QString ProgramPrinterName();
void SetProgramPrinterName(const QString& name);
// The installed printers, by name.
QStringList InstalledPrinterNames();
// The printer a job goes to: the one chosen for the job, else the
// program's printer ("" = the system default).
QString JobPrinterName(const QString& chosenForJob = QString());
// Points a printer at the job's printer (leaves it alone for the default).
void UseProgramPrinter(QPrinter& printer, const QString& chosenForJob = QString());
