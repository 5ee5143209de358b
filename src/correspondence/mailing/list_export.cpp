/*
 * Exports a list or table to text in one of two formats. ExportListCommand asks for the format
 * with TfmMMexportSelect, sets up a TfmMassMailExport and calls ExportMassMail. That method opens
 * a query (a fixed column list of the list for Tag 0, every column of SourceTable in
 * SourceDatabase otherwise) and, for the ASCII format, writes the schema file first. It then
 * builds the whole data file in memory, updating the progress labels for each row, and writes it
 * once the query is closed. Files go to the folder the session resolves for ListDatabase; the
 * schema file can go to SchemaFolder instead.
 */
#include "correspondence/mailing/list_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "core/main/main_window.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/ui/button_row.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

// The list columns an export carries, in file order (notes, phonetic codes
// and the application date stay behind).
const char* const kListColumns =
    "ClientID, LastName, FirstName, MI, Company, Address1, Address2, City, State, ZipCode, PlusFour, "
    "PhoneHome, PhoneOffice, PhoneFax, Email, DOB, SSN, Tag, Greeting, Title";

// One column's entry in the schema: the exchange type name, its width, and whether the field type
// had a name at all.
struct TypeOf {
  QString name;
  int width;
  bool known;
};

// The width set here is what ExportSchemaLines adds to the running offset. Strings and booleans
// take the field's own Size, the other named types a fixed width, and any other type width 0 with
// known false.
TypeOf ExportType(const TField& f) {
  switch (f.DataType()) {
    case ftString: return {QStringLiteral("CHAR"), f.Size(), true};
    case ftSmallint:
    case ftWord: return {QStringLiteral("NUMBER"), 2, true};
    case ftInteger: return {QStringLiteral("LONGINT"), 4, true};
    case ftBoolean: return {QStringLiteral("BOOL"), f.Size(), true};
    case ftDate: return {QStringLiteral("DATE"), 10, true};
    case ftTime: return {QStringLiteral("TIME"), 10, true};
    case ftDateTime: return {QStringLiteral("TIMESTAMP"), 22, true};
    default: return {QString(), 0, false};
  }
}

// Memo columns count as text too, so the ASCII export quotes them.
bool IsText(const TField& f) { return f.DataType() == ftString || f.DataType() == ftMemo || f.DataType() == ftFmtMemo; }

// Truncates the file and counts a short write as a failure; error then names the path and the
// device's message.
bool WriteFile(const QString& path, const QByteArray& bytes, QString& error) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
    error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
    return false;
  }
  return true;
}

}  // namespace

// Each line is Field<n>=name,type,width,00,offset, where offset is the sum of the widths before
// it. Example: LastName CHAR 25 gets offset 0, FirstName CHAR 15 gets 25, and the next column
// starts at 40. An unnamed type in the first column gets an empty type name, because lastType
// starts empty.
QStringList ExportSchemaLines(const TDataSet& ds) {
  QStringList lines;
  QString lastType;
  int offset = 0;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const TField& f = *ds.Fields(i);
    TypeOf t = ExportType(f);
    // A column of a type the exchange format has no name for repeats the
    // type name of the line before it, with width 0.
    if (!t.known) t.name = lastType;
    // The fixed 00 sits where the schema editor writes decimals (name,type,size,decimals,offset).
    lines << QStringLiteral("Field%1=%2,%3,%4,00,%5").arg(i + 1).arg(f.FieldName(), t.name).arg(t.width).arg(offset);
    offset += t.width;
    lastType = t.name;
  }
  return lines;
}

// Example: He said "hi" becomes "He said ""hi""", with the outer quotes added.
QString DelimitedValue(const QString& value) {
  QString inner = value;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Example: the values Smith, 1 Main St, Apt 2 and Boston give Smith,"1 Main St, Apt 2",Boston.
QString CsvLine(const QStringList& values) {
  QStringList out;
  for (const QString& v : values) out << (v.contains(QLatin1Char(',')) ? DelimitedValue(v) : v);
  return out.join(QLatin1Char(','));
}

// --- format choice -------------------------------------------------------------------

TfmMMexportSelect::TfmMMexportSelect(QWidget* owner) : TForm(owner) {
  // ASCII starts checked, so Choice gives 0 unless the user picks CSV.
  setObjectName(QStringLiteral("fmMMexportSelect"));
  SetCaption(QStringLiteral("Select Export File Format"));
  auto* lay = new QVBoxLayout(this);
  AsciiRadio = new QRadioButton(QStringLiteral("ASCII Comma Delimited"), this);
  AsciiRadio->setObjectName(QStringLiteral("AsciiRadio"));
  AsciiRadio->setAccessibleName(QStringLiteral("ASCII Comma Delimited"));
  AsciiRadio->setChecked(true);
  CsvRadio = new QRadioButton(QStringLiteral("Comma Separated Values"), this);
  CsvRadio->setObjectName(QStringLiteral("CsvRadio"));
  CsvRadio->setAccessibleName(QStringLiteral("Comma Separated Values"));
  lay->addWidget(AsciiRadio);
  lay->addWidget(CsvRadio);
  QPushButton *ok = nullptr, *cancel = nullptr;
  AddOkCancelButtons(this, lay, ok, cancel);
}

int TfmMMexportSelect::Choice() const { return CsvRadio->isChecked() ? 1 : 0; }

// --- the export -------------------------------------------------------------------------

TfmMassMailExport::TfmMassMailExport(QWidget* owner) : TForm(owner) {
  // The two labels and the gauge are updated by ExportMassMail as rows are written.
  setObjectName(QStringLiteral("fmMassMailExport"));
  SetCaption(QStringLiteral("Export"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Total Records To Export:"), this), 0, 0);
  TotalLabel = new QLabel(QStringLiteral("0"), this);
  TotalLabel->setObjectName(QStringLiteral("TotalLabel"));
  TotalLabel->setAccessibleName(QStringLiteral("Total Records To Export"));
  grid->addWidget(TotalLabel, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Current Record:"), this), 1, 0);
  CurrentLabel = new QLabel(QStringLiteral("0"), this);
  CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
  CurrentLabel->setAccessibleName(QStringLiteral("Current Record"));
  grid->addWidget(CurrentLabel, 1, 1);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setAccessibleName(QStringLiteral("Progress"));
  Gauge->setRange(0, 100);
  grid->addWidget(Gauge, 2, 0, 1, 2);
}

// All rows are gathered into one buffer and written at the end, so the data file is created only
// after every row has been read.
bool TfmMassMailExport::ExportMassMail() {
  TBusyCursor busy;
  QString error;
  TQuery q;
  try {
    // Tag 0 quotes the list's table name and takes only kListColumns; any other Tag takes every
    // column of the table, with the name unquoted.
    if (Tag == 0) {
      q.setDatabaseName(ListDatabase);
      q.setSQL(QStringLiteral("SELECT %1 FROM \"%2\"").arg(QLatin1String(kListColumns), SourceTable));
    } else {
      q.setDatabaseName(SourceDatabase);
      q.setSQL(QStringLiteral("SELECT * FROM %1").arg(SourceTable));
    }
    q.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
  const int total = q.RecordCount();
  TotalLabel->setText(QString::number(total));
  const QString folder = Session.ResolveDirectory(ListDatabase);
  int written = 0;
  // Runs once per row. Example: row 37 of 150 sets the gauge to 3700 / 150 = 24. ProcessMessages
  // lets the labels repaint during a long export.
  auto step = [&] {
    ++written;
    CurrentLabel->setText(QString::number(written));
    Gauge->setValue(total > 0 ? written * 100 / total : 0);
    Gauge->repaint();
    ProcessMessages();
  };

  QByteArray data;
  if (AsciiFormat) {
    // With no MassMail directory set, the schema file lands beside the data file.
    const QString schemaFolder = SchemaFolder.isEmpty() ? folder : PathMap::toLocal(SchemaFolder);
    DataFile = QDir(folder).filePath(SourceTable + QStringLiteral(".TXT"));
    SchemaFile = QDir(schemaFolder).filePath(SourceTable + QStringLiteral(".SCH"));
    // The section is named after the table, and the delimiter and separator match the quoting
    // DelimitedValue and the comma join below.
    QStringList schema = {QStringLiteral("[%1]").arg(SourceTable), QStringLiteral("Filetype=VARYING"),
                          QStringLiteral("Delimiter=\""), QStringLiteral("Separator=,"),
                          QStringLiteral("Charset=ascii"), QStringLiteral("FieldCharset=ascii")};
    schema << ExportSchemaLines(q);
    // The schema is written before any row is read; if it fails, no data file is written.
    if (!WriteFile(SchemaFile, EncodeWindows1252(schema.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), error)) {
      MessageDlg(error, mtError, mbOK);
      return false;
    }
    // Non-null text columns are quoted. Null text and all other types are written bare, so a null
    // gives nothing between two commas.
    for (q.First(); !q.Eof(); q.Next()) {
      QStringList values;
      for (int i = 0; i < q.FieldCount(); ++i) {
        const TField& f = *q.Fields(i);
        const QString v = f.AsString();
        values << (IsText(f) && !f.IsNull() ? DelimitedValue(v) : v);
      }
      // Each line ends in CR LF and is encoded as Windows-1252 on its own.
      data += EncodeWindows1252(values.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
      step();
    }
  } else if (CsvFormat) {
    DataFile = QDir(folder).filePath(SourceTable + QStringLiteral(".csv"));
    // Cleared so that SchemaFile always describes the last export.
    SchemaFile.clear();
    // Names are joined as they are, without the CsvLine quoting.
    if (IncludeFieldNames) {
      QStringList names;
      for (int i = 0; i < q.FieldCount(); ++i) names << q.Fields(i)->FieldName();
      data += EncodeWindows1252(names.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
    }
    for (q.First(); !q.Eof(); q.Next()) {
      QStringList values;
      for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i)->AsString();
      data += EncodeWindows1252(CsvLine(values) + QStringLiteral("\r\n"));
      step();
    }
  } else {
    // With neither format flag set, nothing is written and no file name is set.
    return false;
  }
  // The query is closed before the data file is written. A failure at this point leaves an ASCII
  // export's schema file in place without its data file.
  q.Close();
  if (!WriteFile(DataFile, data, error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  return true;
}

// Cancelling the format choice ends the command with nothing created. Both windows are owned here
// and deleted on return.
void ExportListCommand(QWidget* owner, const QString& listName) {
  std::unique_ptr<TfmMMexportSelect> select(CreateForm<TfmMMexportSelect>(owner));
  if (select->ShowModal() != mrOk) return;
  std::unique_ptr<TfmMassMailExport> w(CreateForm<TfmMassMailExport>(owner));
  if (select->Choice() == 0) {
    w->AsciiFormat = true;
  } else {
    w->CsvFormat = true;
    // Only the CSV format asks about the header line.
    w->IncludeFieldNames =
        MessageDlg(QStringLiteral("Include Field Names In First Record?"), mtConfirmation, mbYesNo) == mrYes;
  }
  w->SourceTable = listName;
  // The schema folder comes from the [Directories] MassMail setting when the main window has user
  // settings.
  if (fmMain && fmMain->UserIni())
    w->SchemaFolder = fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("MassMail"), QString());
  // The window is shown only while ExportMassMail runs on this call and is closed right after it.
  w->show();
  w->ExportMassMail();
  w->close();
}
