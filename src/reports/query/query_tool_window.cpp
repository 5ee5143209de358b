/*
 * Runs SQL typed in the editor against the tables in the folder named by dirEdit, shows the rows
 * in a read-only grid through DataSource1, and hands the open query and the shared
 * TQueryToolGlobals to the print dialog. Free functions write and read the line-based query file
 * in one fixed order and export the result rows as CSV. ExecuteQuery is the one place that opens
 * the query, and only an opened result enables Print and Export. The table password is added to
 * Session in FormCreate and removed on close or, failing that, on destruction.
 */
#include "reports/query/query_tool_window.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "core/main/user_folders.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"
#include "reports/query/query_print_dialog.h"
#include "reports/report_controls.h"

// Points at the live window while one exists; the main window's child-window registration uses it,
// and the destructor clears it only if it still points here.
TfrmQTool* frmQTool = nullptr;

namespace {

const QString kQueryFilter = QStringLiteral("Tarvico Query File (*.tqf)");

// Windows colour numbers of the query file: system colours are negative
// (clWindowText), others 0x00BBGGRR.
constexpr int kClWindowText = -16777208;

// Black is stored as the system text colour number; any other colour is packed with red in the low
// byte, so QColor(255, 0, 0) gives 0x0000FF = 255 and QColor(0, 0, 255) gives 0xFF0000.
int ColorNumber(const QColor& c) {
  if (c == QColor(Qt::black)) return kClWindowText;
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Every negative number, not only the one written for black, reads back as black; others unpack in
// the same byte order ColorNumber packs.
QColor ColorOfNumber(int n) {
  if (n < 0) return QColor(Qt::black);
  return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
}

bool IsTextType(TFieldType t) { return t == ftString; }

// A value in the fixed formats of the CSV file.
QString FixedText(const TField& f) {
  // QString::number and the fixed date patterns do not follow the locale, so a value such as 2.5
  // is always written with a full stop and 15 significant digits.
  const QVariant v = f.Value();
  switch (f.DataType()) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return QString::number(v.toDouble(), 'g', 15);
    case ftBoolean:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
      return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case ftTime:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime:
      return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
      return f.AsString();
  }
}

// Wraps in double quotes and doubles inner quotes, so a"b becomes "a""b".
QString Quoted(QString s) { return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

}  // namespace

// All three report fonts (title, header, body) start the same, plain and not bold.
TQueryToolGlobals::TQueryToolGlobals() {
  for (TReportFont& f : ReportFonts) {
    f.name = QStringLiteral("MS Sans Serif");
    f.size = 8;
    f.color = Qt::black;
  }
}

// The line order written here is the order LoadQueryFile reads back; a change to one must be made
// in the other.
void SaveQueryFile(const QString& fileName, const QString& folder, const QStringList& sql, const TQueryToolGlobals& g) {
  QStringList lines;
  lines << folder << QString::number(g.ReportOrientation) << FloatToStr(g.ReportLeftMargin)
        << QString::number(g.ReportLinesLeft) << QString::number(sql.size());
  lines += sql;
  // Only the count of ColumnFields is written, and the loader reads all four column lists with
  // that one count, so the lists are expected to be of equal length.
  lines << QString::number(g.ColumnFields.size());
  lines += g.ColumnSizes;
  lines += g.ColumnChecks;
  lines += g.ColumnFields;
  lines += g.ColumnTitles;
  // Per font: name, colour number, size, then italic, underline, strikeout and bold as "1" or "0".
  for (const TReportFont& f : g.ReportFonts) {
    lines << f.name << QString::number(ColorNumber(f.color)) << FloatToStr(f.size);
    for (bool on : {f.italic, f.underline, f.strikeout, f.bold}) lines << (on ? QStringLiteral("1") : QStringLiteral("0"));
  }
  lines << QString::number(g.ReportTitleLines.size());
  lines += g.ReportTitleLines;
  QFile file(fileName);
  QByteArray bytes;
  // Each line is encoded as Windows-1252 and ended with CR LF, so the last line is also followed
  // by CR LF.
  for (const QString& l : lines) bytes += EncodeWindows1252(l) + "\r\n";
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
    DatabaseError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

// Returns false without touching any output when the file cannot be opened; after that, every
// value read before a missing or unparsable line stays in folder, sql and g.
bool LoadQueryFile(const QString& fileName, QString& folder, QStringList& sql, TQueryToolGlobals& g) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QString text = DecodeWindows1252(file.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  // The CR LF after the last line leaves one empty string after the split; dropping it keeps that
  // string from being taken as data.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  int at = 0;
  // next hands out the lines in order through the shared cursor at, and returns false once they
  // run out.
  auto next = [&](QString& out) {
    if (at >= lines.size()) return false;
    out = lines[at++];
    return true;
  };
  auto nextInt = [&](int& out) {
    QString s;
    return next(s) && TryStrToInt(s.trimmed(), out);
  };
  auto nextFloat = [&](double& out) {
    QString s;
    return next(s) && TryStrToFloat(s.trimmed(), out);
  };
  // Clears the list first, so a block cut short by the end of the file leaves only the lines
  // actually read.
  auto block = [&](QStringList& out, int n) {
    out.clear();
    for (int i = 0; i < n; ++i) {
      QString s;
      if (!next(s)) return false;
      out << s;
    }
    return true;
  };
  sql.clear();
  int n = 0;
  // The two counts share n: the second overwrites the SQL line count once the SQL block has been
  // read.
  if (!next(folder) || !nextInt(g.ReportOrientation) || !nextFloat(g.ReportLeftMargin) || !nextInt(g.ReportLinesLeft) ||
      !nextInt(n) || !block(sql, n) || !nextInt(n) || !block(g.ColumnSizes, n) || !block(g.ColumnChecks, n) ||
      !block(g.ColumnFields, n) || !block(g.ColumnTitles, n))
    return false;
  for (TReportFont& f : g.ReportFonts) {
    int color = 0;
    double size = 0;
    if (!next(f.name) || !nextInt(color) || !nextFloat(size)) return false;
    f.color = ColorOfNumber(color);
    f.size = size;
    // Styles are reset before reading, so a font whose style lines are missing keeps none; only
    // the exact value 1 turns a style on.
    f.italic = f.underline = f.strikeout = f.bold = false;
    for (bool* style : {&f.italic, &f.underline, &f.strikeout, &f.bold}) {
      int on = 0;
      if (!nextInt(on)) return false;
      *style = on == 1;
    }
  }
  return nextInt(n) && block(g.ReportTitleLines, n);
}

// Opens the file before reading any rows, so a file that cannot be created raises the error before
// the dataset is moved.
void WriteQueryResultCsv(TDataSet& result, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    DatabaseError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
  std::vector<const TField*> fields;
  QStringList header;
  for (int i = 0; i < result.FieldCount(); ++i) {
    const TField* f = result.Fields(i);
    // Blob fields and fields that are not plain data fields get neither a header nor values,
    // keeping every row the same width as the header.
    if (IsBlobType(f->DataType()) || f->FieldKind() != fkData) continue;
    fields.push_back(f);
    header << Quoted(f->FieldName());
  }
  // The header, like every row, ends with a comma before CR LF.
  QByteArray out = EncodeWindows1252(header.join(QLatin1Char(','))) + ",\r\n";
  // Walking from First to Eof moves the dataset cursor; controls stay disabled during the walk and
  // are enabled again once it ends.
  result.DisableControls();
  for (result.First(); !result.Eof(); result.Next()) {
    QStringList values;
    for (const TField* f : fields) {
      if (f->IsNull()) {
        values << QString();
        continue;
      }
      // Nulls were written unquoted and empty above; every other value is quoted below.
      QString v = FixedText(*f);
      if (IsTextType(f->DataType())) {
        // The percent sign is doubled first so that the %c, %n and %0 added next stay distinct
        // from text; "50%" then a line feed becomes "50%%%n".
        v.replace(QLatin1Char('%'), QStringLiteral("%%"));
        v.replace(QLatin1Char('\r'), QStringLiteral("%c"));
        v.replace(QLatin1Char('\n'), QStringLiteral("%n"));
        v.replace(QChar(0), QStringLiteral("%0"));
      }
      values << Quoted(v);
    }
    out += EncodeWindows1252(values.join(QLatin1Char(','))) + ",\r\n";
  }
  // The whole file is built in memory and written in one call; a short write or failed flush
  // raises the same error as a failed open.
  result.EnableControls();
  if (file.write(out) != out.size() || !file.flush())
    DatabaseError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

// Only the first line is looked at; "DELETE FROM t" counts as an action, while a first line
// without a blank, such as "DROP" alone, gives an empty word and is run as a query.
bool IsActionStatement(const QStringList& sql) {
  if (sql.isEmpty()) return false;
  const QString first = sql.first();
  const int blank = first.indexOf(QLatin1Char(' '));
  const QString word = blank < 0 ? QString() : first.left(blank).trimmed().toUpper();
  static const QStringList actions = {"UPDATE", "DELETE", "INSERT", "CREATE", "ALTER", "DROP"};
  return actions.contains(word);
}

// --- the window ----------------------------------------------------------------------

TfrmQTool::TfrmQTool(QWidget* owner, const QString& tablePassword) : TForm(owner), password_(tablePassword) {
  setObjectName(QStringLiteral("frmQTool"));
  SetCaption(QStringLiteral("SQL Query Tool"));
  HelpContext = kQueryToolHelpContext;
  // Set in the constructor so the global is valid as soon as the window exists.
  frmQTool = this;
  // The grid reads the query only through DataSource1, which is bound to it here.
  DataSource1.setDataSet(&query);
  query.setAllowTablePaths(true);

  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* location = new QLabel(QStringLiteral("Database L&ocation"), this);
  dirEdit = Named(new QLineEdit(this), "dirEdit", "Database Location");
  dirEdit->setToolTip(QStringLiteral("Default table location"));
  location->setBuddy(dirEdit);
  dirBtn = Named(new QToolButton(this), "dirBtn", "Choose Folder");
  dirBtn->setText(QStringLiteral("..."));
  connect(dirBtn, &QToolButton::clicked, this, [this] {
    // The chooser may be unset; an empty answer, as on cancel, leaves the folder text as it was.
    const QString folder = ChooseFolder ? ChooseFolder(dirEdit->text()) : QString();
    if (!folder.isEmpty()) dirEdit->setText(QDir::toNativeSeparators(folder));
  });
  top->addWidget(location);
  top->addWidget(dirEdit, 1);
  top->addWidget(dirBtn);
  auto button = [&](const char* name, const char* caption, const char* access) {
    auto* b = Named(new QPushButton(QLatin1String(caption), this), name, access);
    top->addWidget(b);
    return b;
  };
  ActivateBtn = button("ActivateBtn", "&Activate", "Activate");
  PrintBtn = button("PrintBtn", "&Print", "Print");
  CloseBtn = button("CloseBtn", "&Close", "Close");
  LoadBtn = button("LoadBtn", "&Load", "Load");
  SaveBtn = button("SaveBtn", "&Save ", "Save");
  ExportBtn = button("ExportBtn", "E&xport", "Export");
  ExportBtn->setToolTip(QStringLiteral("Export Result Set To .CSV File"));
  // Print and Export stay disabled until ExecuteQuery opens a result.
  PrintBtn->setEnabled(false);
  ExportBtn->setEnabled(false);
  lay->addLayout(top);

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  auto* queryPanel = new QWidget(Splitter1);
  auto* queryLay = new QVBoxLayout(queryPanel);
  queryLay->setContentsMargins(0, 0, 0, 0);
  auto* sqlLabel = new QLabel(QStringLiteral("S&QL Query"), queryPanel);
  queryLines = Named(new QPlainTextEdit(queryPanel), "queryLines", "SQL Query");
  queryLines->setToolTip(QStringLiteral("Enter your query here"));
  sqlLabel->setBuddy(queryLines);
  queryLay->addWidget(sqlLabel);
  queryLay->addWidget(queryLines);
  auto* resultPanel = new QWidget(Splitter1);
  auto* resultLay = new QVBoxLayout(resultPanel);
  resultLay->setContentsMargins(0, 0, 0, 0);
  auto* resultLabel = new QLabel(QStringLiteral("SQL Query &Results"), resultPanel);
  Grid = Named(new TDBGrid(resultPanel), "Grid", "SQL Query Results");
  Grid->setReadOnly(true);
  Grid->setDataSource(&DataSource1);
  resultLabel->setBuddy(Grid);
  resultLay->addWidget(resultLabel);
  resultLay->addWidget(Grid);
  Splitter1->addWidget(queryPanel);
  Splitter1->addWidget(resultPanel);
  lay->addWidget(Splitter1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->addWidget(new QLabel(QStringLiteral("Tarvico Software"), StatusBar1));
  lay->addWidget(StatusBar1);

  connect(ActivateBtn, &QPushButton::clicked, this, [this] { ActivateBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });

  // The file questions are members so tests can replace them; each returns an empty string on
  // cancel.
  OpenDialog1 = [this](const QString& folder) {
    QFileDialog d(this, QStringLiteral("Open Tarvico Query File"), folder, kQueryFilter + QStringLiteral(";;All Files (*)"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("tqf"));
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
  };
  SaveDialog1 = [this](const QString& folder, const QString& extension, const QString& filter) {
    return AskSaveFileName(this, QStringLiteral("Save Tarvico Query File"), folder, extension, filter);
  };
  ChooseFolder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder"), start);
  };
  resize(760, 520);
  // The query panel's height and the query's lines.
  FormStorage1 = new TFormStorage(this, QStringLiteral("QueryNReportToolWindow"));
  // Keeps the query panel's height and the SQL text between sessions; the storage is switched on
  // only in FormCreate.
  FormStorage1->KeepSize(Splitter1->widget(0), Qt::Vertical, QStringLiteral("QueryPanelHeight"));
  FormStorage1->KeepLines(queryLines, QStringLiteral("QueryLines"));
}

TfrmQTool::~TfrmQTool() {
  // Removes the password here only when FormClose did not already do so, which the flag records.
  if (passwordAdded_) Session.RemovePassword(password_);
  if (frmQTool == this) frmQTool = nullptr;
}

void TfrmQTool::FormCreate() {
  // An empty password adds nothing, so the destructor and FormClose remove nothing either.
  if (!password_.isEmpty()) {
    Session.AddPassword(password_);
    passwordAdded_ = true;
  }
  FormStorage1->SetActive(true);
  // The folder is not kept by the form storage, so an empty field falls back to the user's Data
  // folder.
  if (dirEdit->text().isEmpty()) dirEdit->setText(UserDirectory(QStringLiteral("Data")));
}

void TfrmQTool::FormClose(TCloseAction& action) {
  query.Close();
  if (passwordAdded_) {
    Session.RemovePassword(password_);
    // Cleared so the destructor does not remove the password a second time.
    passwordAdded_ = false;
  }
  TForm::FormClose(action);
}

void TfrmQTool::ExecuteQuery(bool reset) {
  // Closing first means a failed run or a cancelled folder question leaves no stale result in the
  // grid.
  query.Close();
  // An empty folder skips the existence check and is passed to the query as it is.
  const QString folder = PathMap::toLocal(dirEdit->text().trimmed());
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    if (MessageDlg(QStringLiteral("The folder %1 does not exist.\r\rCreate it?").arg(dirEdit->text()), mtConfirmation,
                   mbYesNo) != mrYes)
      return;
    if (!QDir().mkpath(folder)) {
      MessageDlg(QStringLiteral("The folder %1 cannot be created.").arg(dirEdit->text()), mtError, mbOK);
      return;
    }
  }
  query.setDatabaseName(folder);
  // Trailing blank lines are dropped so that an editor holding only blank lines counts as no SQL
  // and disables Print.
  QStringList sql = queryLines->toPlainText().split(QLatin1Char('\n'));
  while (!sql.isEmpty() && sql.last().trimmed().isEmpty()) sql.removeLast();
  query.SQL() = sql;
  if (sql.isEmpty()) {
    PrintBtn->setEnabled(false);
    return;
  }
  try {
    // An action statement runs without opening a result, and the buttons and column settings stay
    // as they were.
    if (IsActionStatement(sql)) {
      query.ExecSQL();
      return;
    }
    query.Open();
  } catch (const EDatabaseError& e) {
    query.Close();
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // Export needs at least one row; Print is enabled for any opened result, even an empty one.
  ExportBtn->setEnabled(!query.IsEmpty());
  // reset rebuilds the column settings from the grid's fields; false keeps the settings just
  // loaded from a query file.
  if (reset) GetColumnNames();
  PrintBtn->setEnabled(true);
}

void TfrmQTool::GetColumnNames() {
  // All four lists are rebuilt together from the grid's field names, so they stay of equal length
  // and in field order.
  Globals.ColumnFields.clear();
  Globals.ColumnTitles.clear();
  Globals.ColumnChecks.clear();
  Globals.ColumnSizes.clear();
  for (const QString& name : Grid->FieldNames()) {
    Globals.ColumnFields << name;
    Globals.ColumnTitles << name;
    // Every column starts unchecked, sized "1.0", with its field name as title.
    Globals.ColumnChecks << QStringLiteral("0");
    Globals.ColumnSizes << QStringLiteral("1.0");
  }
}

void TfrmQTool::ActivateBtnClick() {
  TBusyCursor busy;
  ExecuteQuery(true);
}

bool TfrmQTool::SaveTQF(const QString& fileName) {
  // Saving needs an active query, so the column settings belong to an opened result.
  if (!query.Active()) {
    MessageDlg(QLatin1String(kNoQueryActive), mtInformation, mbOK);
    return false;
  }
  try {
    // Unlike ExecuteQuery, this keeps trailing blank lines of the editor in the file.
    SaveQueryFile(fileName, dirEdit->text(), queryLines->toPlainText().split(QLatin1Char('\n')), Globals);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
  return true;
}

bool TfrmQTool::OpenTQF(const QString& fileName) {
  TBusyCursor busy;
  QString folder;
  QStringList sql;
  // Globals is loaded in place, so the print settings change even when the file is incomplete.
  const bool complete = LoadQueryFile(fileName, folder, sql, Globals);
  // What was read stays, also from a file that ends early.
  dirEdit->setText(folder);
  queryLines->setPlainText(sql.join(QLatin1Char('\n')));
  return complete;
}

namespace {
QString QueryToolFolder() { return UserDirectory(QStringLiteral("QueryTool")); }
}  // namespace

void TfrmQTool::LoadBtnClick() {
  const QString file = OpenDialog1(QueryToolFolder());
  if (file.isEmpty() || !OpenTQF(file)) return;
  // Runs with reset false so the columns read from the file are kept.
  if (MessageDlg(QLatin1String(kActivateThisQuery), mtConfirmation, mbYesNo) == mrYes) ExecuteQuery(false);
}

void TfrmQTool::SaveBtnClick() {
  const QString file = SaveDialog1(QueryToolFolder(), QStringLiteral("tqf"), kQueryFilter);
  if (!file.isEmpty()) SaveTQF(file);
}

void TfrmQTool::ExportBtnClick() {
  // Only No returns here; any other answer goes on to the file question.
  if (MessageDlg(QLatin1String(kQueryExportConfirm), mtConfirmation, mbYesNo) == mrNo) return;
  const QString file = SaveDialog1(QueryToolFolder(), QStringLiteral("CSV"),
                                   QStringLiteral("Comma Separated Values (*.CSV) | *.CSV"));
  if (file.isEmpty()) return;
  TBusyCursor busy;
  try {
    WriteQueryResultCsv(query, file);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfrmQTool::PrintBtnClick() {
  // Grid repaints are held off while the dialog reads the shared query.
  Grid->setUpdatesEnabled(false);
  {
    // The dialog lives in this block so it is destroyed before the grid is repainted.
    TfrmQueryPrint dlg(this, query, Globals);
    dlg.ShowModal();
  }
  // Puts the cursor back on the first row after the report has walked the query.
  if (query.Active()) query.First();
  Grid->setUpdatesEnabled(true);
}

void RegisterQueryToolCommand(TfmMain& main) {
  TfmMain* frame = &main;
  // The frame pointer is captured so each new window receives the main window's current table
  // password.
  main.RegisterChildWindow<TfrmQTool>(QStringLiteral("SQLQueryTool1"), frmQTool, [frame] {
    return CreateForm<TfrmQTool>(frame, frame->State.TablePassword);
  });
}
