// Exporting a mailing list (or the linear client table) to a delimited text
// file with its schema file, or to a comma-separated file.
#pragma once

#include "platform/ui/form.h"

class QLabel;
class QProgressBar;
class QRadioButton;
class TDataSet;

// "Select Export File Format": 0 ASCII Comma Delimited, 1 Comma Separated Values.
class TfmMMexportSelect : public TForm {
  Q_OBJECT
 public:
  explicit TfmMMexportSelect(QWidget* owner = nullptr);
  int Choice() const;
  QRadioButton* AsciiRadio = nullptr;
  QRadioButton* CsvRadio = nullptr;
};

class TfmMassMailExport : public TForm {
  Q_OBJECT
 public:
  explicit TfmMassMailExport(QWidget* owner = nullptr);

  bool AsciiFormat = false;
  bool CsvFormat = false;
  bool IncludeFieldNames = false;
  QString SourceTable;       // the list (Tag 0) or the table to export (Tag 1)
  QString SourceDatabase;    // for Tag 1 (the client window: dbKLDS)
  QString ListDatabase = QStringLiteral("dbMM");  // where the files go
  QString SchemaFolder;      // [Directories] MassMail; empty: the list folder

  QLabel* TotalLabel = nullptr;
  QLabel* CurrentLabel = nullptr;
  QProgressBar* Gauge = nullptr;

  // Runs the export; false when it ended early (the message has been shown).
  bool ExportMassMail();
  // The files the last export wrote.
  QString DataFile, SchemaFile;
};

// The schema lines of a dataset's columns ("Field1=LastName,CHAR,25,00,0",
// ...), in column order.
QStringList ExportSchemaLines(const TDataSet& ds);
// A text value enclosed in double quotes, a double quote inside it doubled
// so that a reader of the file gets the value back whole (and the values
// after it stay in their columns).
QString DelimitedValue(const QString& value);
// One comma-separated line of values: a value holding a comma is enclosed as
// above, every other value (one with a quote but no comma too) is written as
// it is.
QString CsvLine(const QStringList& values);

// The list window's Export command for an open list.
void ExportListCommand(QWidget* owner, const QString& listName);
