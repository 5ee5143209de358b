/*
 * Imports delimited text files into a mailing list or the client tables, and edits the schema and
 * mapping files that import needs. A data file needs a .SCH schema and a .MAP mapping at the same
 * path up to its first dot. TfmMMImport opens the text file with TTextFile and loads its mapping
 * lines (target=source[,mask]). It then runs ImportMassMailRows, which appends in batches to the
 * list table, or ImportClients, which uses one batch per row across the client, note and optional
 * lclient tables. A progress callback can stop either import. TfmSchemaEdit writes schema sections
 * and previews the data file, TfmMapEdit builds mapping lines, and TfmSchemaMain opens either
 * editor.
 */
#include "correspondence/mailing/list_import.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <memory>

#include "clients/contact_key.h"
#include "clients/linear_client.h"
#include "core/dialogs/progress_window.h"
#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/db/text_table.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"
#include "platform/ui/split_panes.h"

namespace {

// The button gets its object and accessible names through Named; a tooltip is set only when a hint
// is given.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString()) {
  auto* b = Named(new QPushButton(caption, parent), name, caption);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

// The mailing-list folder of the user's settings, where the file dialogs start.
QString MassMailFolder() {
  // Empty when there is no main window or no user settings, so the file dialogs start at their
  // default folder.
  if (!fmMain || !fmMain->UserIni()) return QString();
  return PathMap::toLocal(fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("MassMail"), QString()));
}

// "C:\DATA\LEADS.TXT" -> "C:\DATA\LEADS" (up to the first dot of the whole
// path, as the schema and mapping files are looked for).
QString UpToFirstDot(const QString& path) {
  // SelectImportFile and OKBtnClick both use this cut, so the .SCH and .MAP files that are checked
  // for are the same ones that are later loaded.
  const int dot = path.indexOf(QLatin1Char('.'));
  return dot < 0 ? path : path.left(dot);
}

// Targets of these types are not stored directly. Their values are gathered into the Comments note
// instead.
bool IsMemo(const TField& f) { return f.DataType() == ftMemo || f.DataType() == ftFmtMemo || f.DataType() == ftBlob; }

// Stores a value as the column's text; a value the column refuses leaves it
// empty.
void StoreValue(TField* f, const QString& value) {
  // If storing the empty text also fails, that exception reaches the caller, which drops the whole
  // row.
  try {
    f->setAsString(value);
  } catch (const EDatabaseError&) {
    f->setAsString(QString());
  }
}

}  // namespace

// A file that cannot be opened gives no mappings. Blank lines are skipped and each line is cut to
// 64 characters. Target is the text before '=', Source the text after it up to the first comma,
// and Mask the rest, each cut to 20 characters. Example: ZipCode=ZIP,99999-9999 gives target
// ZipCode, source ZIP and mask 99999-9999. A line without '=' becomes a target with no source.
// Line keeps the cut text for the mapping editor.
std::vector<TImportMapping> LoadMappingFile(const QString& path) {
  std::vector<TImportMapping> maps;
  QFile f(PathMap::matchCase(PathMap::toLocal(path)));
  if (!f.open(QIODevice::ReadOnly)) return maps;
  const QString text = DecodeWindows1252(f.readAll());
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    line = line.left(64);
    TImportMapping m;
    m.Line = line;
    const int eq = line.indexOf(QLatin1Char('='));
    m.Target = (eq < 0 ? line : line.left(eq)).left(20);
    const QString rest = eq < 0 ? QString() : line.mid(eq + 1);
    const int comma = rest.indexOf(QLatin1Char(','));
    m.Source = (comma < 0 ? rest : rest.left(comma)).left(20);
    m.Mask = (comma < 0 ? QString() : rest.mid(comma + 1)).left(20);
    maps.push_back(m);
  }
  return maps;
}

// Steps run in order: drop X positions, fill blanks from the mask, insert missing dashes, then
// change case. Example: source 123456789 with mask 99999-9999 keeps all nine digits, and a dash
// goes in at place 5, giving 12345-6789. Mask XX999 on AB123 leaves 123. Source characters past
// the end of the mask are kept as they are.
QString ApplyImportMask(const QString& source, const QString& maskIn) {
  // A mask starting with $ is a constant: the text after the $ replaces the value.
  if (maskIn.startsWith(QLatin1Char('$'))) return maskIn.mid(1);
  QString value, mask;
  // "X" drops itself and the value's character at its place.
  for (int i = 0; i < qMax(source.size(), maskIn.size()); ++i) {
    if (i < maskIn.size() && maskIn[i] == QLatin1Char('X')) continue;
    if (i < source.size()) value += source[i];
    if (i < maskIn.size()) mask += maskIn[i];
  }
  // Blanks under a mask character take that character.
  for (int i = 0; i < value.size() && i < mask.size(); ++i)
    if (value[i] == QLatin1Char(' ') && mask[i] != QLatin1Char(' ')) value[i] = mask[i];
  // Separators the value lacks are put in.
  const int length = value.size();
  // The scan is bounded by the value's length before any insert, while each insert shifts the
  // later characters one place right to stay in line with the mask.
  for (int i = 0; i < length && i < mask.size(); ++i)
    if (mask[i] == QLatin1Char('-') && (i >= value.size() || value[i] != QLatin1Char('-'))) value.insert(i, QLatin1Char('-'));
  // Case is chosen by the first character of the mask left after the X removal.
  if (mask.startsWith(QLatin1Char('>'))) value = value.toUpper();
  if (mask.startsWith(QLatin1Char('<'))) value = value.toLower();
  return value;
}

// The $ constant is checked before any column is read. A source of the form A+B joins two columns
// with a space, added only when the second is non-empty. Example: FIRST+MIDDLE gives "Ann Lee", or
// "Ann" when MIDDLE is empty. The mask is then applied to the joined text.
QString BuildImportValue(const TTextFile& file, int row, const TImportMapping& m) {
  if (m.Mask.startsWith(QLatin1Char('$'))) return m.Mask.mid(1);
  QString value;
  const int plus = m.Source.indexOf(QLatin1Char('+'));
  if (plus >= 0) {
    const QString a = file.FieldText(row, m.Source.left(plus));
    const QString b = file.FieldText(row, m.Source.mid(plus + 1));
    value = a;
    if (!b.isEmpty()) value += QLatin1Char(' ') + b;
  } else {
    value = file.FieldText(row, m.Source);
  }
  return m.Mask.isEmpty() ? value : ApplyImportMask(value, m.Mask);
}

// The columns a mapping can target: the client table's for tag 1, the list's for any other tag.
// The lists are static, so the returned reference stays valid.
const QStringList& ImportTargets(int tag) {
  static const QStringList list = {"ClientID", "LastName", "FirstName", "MI",          "Company", "Address1", "Address2",
                                   "City",     "State",    "ZipCode",   "PlusFour",    "PhoneHome", "PhoneOffice",
                                   "PhoneFax", "Email",    "DOB",       "SSN",         "Tag",     "Greeting", "Title",
                                   "Comments"};
  static const QStringList clients = {
      "CustomerNo", "LastName",  "FirstName",    "MI",           "Company",     "Address1",  "Address2",
      "City",       "State",     "ZipCode",      "PlusFour",     "Aaddress1",   "Aaddress2", "Acity",
      "Astate",     "AzipCode",  "AplusFour",    "Home",         "Office",      "OfficeExt", "Fax",
      "Cellular",   "Pager",     "Extra1",       "Extra2",       "Email",       "Sex",       "Height",
      "Weight",     "Occupation", "DOB",         "SSN",          "EnableGroup", "Tag",       "PreferredPhone",
      "PreferredPhoneName", "Greeting", "ReportCompany", "Anniversary", "Title", "PrintAltAddress", "LastChanged",
      "AgentName",  "AgentNo",   "TaxId",        "IsDstAcct",    "Status",      "SocialCode", "StateCode",
      "Assistant",  "BestCallTime", "DriversLic", "County",      "EmployDate",  "TermDate",  "GrossIncome",
      "BirthState", "TimeAtAddr", "Comments"};
  return tag == 1 ? clients : list;
}

// Appends one row per file line and commits every kImportBatchRows rows. It returns the rows
// posted in batches that committed. progress gets the rows done and the total, and a false return
// stops the loop after that row.
int ImportMassMailRows(const TTextFile& file, const std::vector<TImportMapping>& maps, TTable& list,
                       const std::function<bool(int, int)>& progress) {
  // posted includes rows of the open batch; batchPosted lets a failed commit take them back out.
  int posted = 0;
  int batchRows = 0, batchPosted = 0;
  // Ends the batch under way; a batch that cannot be committed is lost
  // whole (its rows are not counted) and stops the import.
  auto commit = [&]() -> bool {
    // Nothing to commit when no batch is open, for example after StartBatch failed.
    if (!list.InBatch()) return true;
    try {
      list.CommitBatch();
      batchRows = batchPosted = 0;
      return true;
    } catch (const EDatabaseError& e) {
      // A rollback failure is ignored, and the commit's own error is the one shown.
      try {
        list.RollbackBatch();
      } catch (const EDatabaseError&) {
      }
      posted -= batchPosted;
      batchRows = batchPosted = 0;
      MessageDlg(e.Message(), mtError, mbOK);
      return false;
    }
  };
  for (int row = 0; row < file.RecordCount(); ++row) {
    // A new batch opens on the first row and on the first row after each commit.
    if (!list.InBatch()) {
      try {
        list.StartBatch();
      } catch (const EDatabaseError& e) {
        MessageDlg(e.Message(), mtError, mbOK);
        break;
      }
    }
    ++batchRows;
    QString failure;
    try {
      list.Append();
      QStringList notes;
      for (const TImportMapping& m : maps) {
        const QString value = BuildImportValue(file, row, m);
        TField* f = list.FieldByName(m.Target);
        // A memo target gets a line of the form "source: value" in notes; empty values add
        // nothing.
        if (IsMemo(*f)) {
          if (!value.isEmpty()) notes << m.Source + QStringLiteral(": ") + value;
        } else {
          StoreValue(f, value);
        }
      }
      // Set after every map has run, so the joined notes replace anything stored in Comments.
      if (!notes.isEmpty()) list.FieldByName(QStringLiteral("Comments"))->setAsString(notes.join(QStringLiteral("\r\n")));
      list.Post();
      ++posted;
      ++batchPosted;
    } catch (const EDatabaseError& e) {
      // The row is dropped; the import goes on with the next line.
      failure = e.Message();
      // Cancelling the half-built insert lets the next Append start from a clean state.
      if (list.State() == dsInsert || list.State() == dsEdit) list.Cancel();
    }
    // A failed row ends its batch too: an engine error may have ended the
    // transaction (the commit tells), and the message waits for the user
    // with the table free.
    if ((batchRows >= kImportBatchRows || !failure.isEmpty()) && !commit()) break;
    // The row's message is shown only after its batch has been committed or rolled back.
    if (!failure.isEmpty()) MessageDlg(failure, mtError, mbOK);
    if (progress && !progress(row + 1, file.RecordCount())) break;
  }
  // The final commit keeps the partial batch both at the end of the file and after a stop by
  // progress. If it fails, the rows of that batch are taken off posted.
  commit();
  return posted;
}

// Each line is one batch across the client table, the note table and, when to.lclient is set, the
// linear table. posted counts a row only after all of its batches have committed. Errors show no
// message, and the loop goes on with the next line.
int ImportClients(const TTextFile& file, const std::vector<TImportMapping>& maps, TClientImportTargets& to,
                  const std::function<bool(int, int)>& progress) {
  int posted = 0;
  for (int row = 0; row < file.RecordCount(); ++row) {
    // A null to.lclient is skipped in every loop over this array.
    TTable* tables[] = {&to.client, &to.cnote, to.lclient};
    try {
      for (TTable* t : tables)
        if (t) t->StartBatch();
      TTable& c = to.client;
      c.Append();
      QStringList notes;
      for (const TImportMapping& m : maps) {
        const QString value = BuildImportValue(file, row, m);
        // Here the Comments target is chosen by name, not by column type, and its values go to a
        // separate note row.
        if (m.Target == QLatin1String("Comments")) {
          if (!value.isEmpty()) notes << m.Source + QStringLiteral(": ") + value;
        } else {
          StoreValue(c.FieldByName(m.Target), value);
        }
      }
      // The ID is written after the mapped values, so a mapped ClientID is always replaced.
      // DependentID 0 marks the client row itself.
      const int id = NextClientID(to.clientid);
      c.FieldByName(QStringLiteral("ClientID"))->setAsInteger(id);
      c.FieldByName(QStringLiteral("DependentID"))->setAsInteger(0);
      // The client rules: codes and search name from the imported names.
      ApplyContactNameRules(c, true);
      // The current time is stored only when no mapping filled LastChanged.
      if (c.FieldByName(QStringLiteral("LastChanged"))->IsNull())
        c.FieldByName(QStringLiteral("LastChanged"))->setAsDateTime(QDateTime::currentDateTime());
      c.Post();
      // The linear row is written inside the same batch, after the client row has posted.
      if (to.lclient) UpdateLClient(c, *to.lclient, ulInsert);
      if (!notes.isEmpty()) {
        TTable& n = to.cnote;
        n.Append();
        n.FieldByName(QStringLiteral("ClientID"))->setAsInteger(id);
        n.FieldByName(QStringLiteral("DependentID"))->setAsInteger(0);
        // The description is the zero-based row number and the current time, as in "3 - " followed
        // by the time in the given pattern.
        n.FieldByName(QStringLiteral("NoteDesc"))
            ->setAsString(QStringLiteral("%1 - %2").arg(row).arg(
                FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), QDateTime::currentDateTime())));
        n.FieldByName(QStringLiteral("NoteText"))->setAsString(notes.join(QStringLiteral("\r\n")));
        n.Post();
      }
      // Commits run in the order client, note, linear.
      for (TTable* t : tables)
        if (t) t->CommitBatch();
      ++posted;
    } catch (const EDatabaseError&) {
      // A row that cannot be imported leaves nothing behind; no message.
      for (TTable* t : tables) {
        // Each table is cancelled and rolled back on its own, and its errors are ignored, so every
        // table gets its turn.
        if (!t) continue;
        try {
          if (t->State() == dsInsert || t->State() == dsEdit) t->Cancel();
          t->RollbackBatch();
        } catch (const EDatabaseError&) {
        }
      }
    }
    // The progress call comes after each row, whether it succeeded or failed.
    if (progress && !progress(row + 1, file.RecordCount())) break;
  }
  return posted;
}

// --- the import window -----------------------------------------------------------------

TfmMMImport::TfmMMImport(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmMMImport"));
  SetCaption(QStringLiteral("Mass Mailing Import"));
  HelpContext = 1500;
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
  FromLabel = Named(new QLabel(this), "FromLabel", "From");
  grid->addWidget(FromLabel, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("To"), this), 1, 0);
  ToLabel = Named(new QLabel(this), "ToLabel", "To");
  grid->addWidget(ToLabel, 1, 1);
  // OK runs the import; Cancel closes the window with mrCancel.
  OKBtn = Button(this, "OKBtn", QStringLiteral("&OK"), QStringLiteral("Start The Import"));
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  Named(CancelBtn, "CancelBtn", "Cancel");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  grid->addLayout(row, 2, 0, 1, 2);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

bool TfmMMImport::SelectImportFile(const QString& chosen) {
  QString path = chosen;
  if (path.isEmpty())
    path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Import File"), MassMailFolder(),
                                        QStringLiteral("ASCII Text Files (*.TXT *.txt)"));
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  const QString base = UpToFirstDot(path);
  if (!QFileInfo::exists(PathMap::matchCase(base + QStringLiteral(".SCH")))) {
    MessageDlg(QStringLiteral("Schema File Not Found"), mtError, mbOK);
    return false;
  }
  if (!QFileInfo::exists(PathMap::matchCase(base + QStringLiteral(".MAP")))) {
    MessageDlg(QStringLiteral("Field Mapping File Not Found"), mtError, mbOK);
    return false;
  }
  ImportFile = path;
  return true;
}

void TfmMMImport::FormShow() {
  SetCaption(Tag == 1 ? QStringLiteral("Client Import") : QStringLiteral("Mass Mailing Import"));
  FromLabel->setText(ImportFile);
  // The target shown is CLIENT for tag 1, otherwise the list table's name in upper case, or
  // nothing when no table is set.
  ToLabel->setText(Tag == 1 ? QStringLiteral("CLIENT") : (ListTable ? ListTable->TableName().toUpper() : QString()));
}

// Both buttons stay disabled while the import runs so it cannot be started twice or the window
// closed halfway.
void TfmMMImport::OKBtnClick() {
  TBusyCursor busy;
  OKBtn->setEnabled(false);
  CancelBtn->setEnabled(false);
  TTextFile file;
  // An unreadable file shows its error and leaves the window open for another try.
  if (!file.Open(ImportFile)) {
    MessageDlg(file.Error(), mtError, mbOK);
    OKBtn->setEnabled(true);
    CancelBtn->setEnabled(true);
    return;
  }
  std::unique_ptr<TfmProgress> progress(CreateForm<TfmProgress>(this));
  const QFileInfo fi(ImportFile);
  progress->StatusLabel->setText(QStringLiteral("Importing %1").arg(fi.fileName()));
  progress->Gauge1->setValue(0);
  // A stop keeps the rows written so far (the list's batches done, the
  // clients imported) and says how many.
  TCancelFlag cancel;
  progress->ShowCancel(cancel);
  progress->show();
  ProcessMessages();
  const auto maps = LoadMappingFile(UpToFirstDot(ImportFile) + QStringLiteral(".MAP"));
  // Returns false once the user cancels, which the imports take as the signal to stop after the
  // current row.
  auto step = [&](int done, int total) {
    progress->Gauge1->setValue(total > 0 ? done * 100 / total : 0);
    ProcessMessages();
    return !cancel;
  };
  // Tag 1 needs the ClientTargets callback, and any other tag needs ListTable. With neither,
  // nothing is imported and Imported is left unchanged.
  if (Tag == 1 && ClientTargets) {
    TClientImportTargets to = ClientTargets();
    Imported = ImportClients(file, maps, to, step);
  } else if (ListTable) {
    // Controls bound to the list are detached while rows are appended and attached again
    // afterwards.
    ListTable->DisableControls();
    Imported = ImportMassMailRows(file, maps, *ListTable, step);
    ListTable->EnableControls();
  }
  progress->close();
  if (cancel) {
    // The cursor is restored so that the message is not shown under the busy cursor.
    busy.Restore();
    MessageDlg(QStringLiteral("Import cancelled: %1 of %2 rows were imported.").arg(Imported).arg(file.RecordCount()),
               mtInformation, mbOK);
  }
  OKBtn->setEnabled(true);
  CancelBtn->setEnabled(true);
  // The modal result is mrOk after every run that opened the file, including a cancelled one.
  SetModalResult(mrOk);
}

// --- schema editor ----------------------------------------------------------------------

TfmSchemaFieldEdit::TfmSchemaFieldEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmSchemaFieldEdit"));
  auto* form = new QFormLayout(this);
  NameEdit = Named(new QLineEdit(this), "NameEdit", "Name");
  TypeCombo = Named(new QComboBox(this), "TypeCombo", "Type");
  TypeCombo->addItems({"CHAR", "FLOAT", "NUMBER", "BOOL", "LONGINT", "DATE", "TIME", "TIMESTAMP"});
  SizeEdit = Named(new QLineEdit(this), "SizeEdit", "Length/Size");
  DecimalsEdit = Named(new QLineEdit(this), "DecimalsEdit", "Decimals");
  for (QLineEdit* e : {SizeEdit, DecimalsEdit})
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), e));
  form->addRow(QStringLiteral("Name"), NameEdit);
  form->addRow(QStringLiteral("Type"), TypeCombo);
  form->addRow(QStringLiteral("Length/Size"), SizeEdit);
  form->addRow(QStringLiteral("Decimals"), DecimalsEdit);
  auto* row = new QHBoxLayout;
  row->addWidget(Named(MakeModalButton(this, QStringLiteral("&OK"), mrOk, true), "OKBtn", "OK"));
  row->addWidget(Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel"));
  form->addRow(row);
  // Decimals are editable only for FLOAT and NUMBER.
  auto decimals = [this] {
    DecimalsEdit->setEnabled(TypeCombo->currentText() == QLatin1String("FLOAT") ||
                             TypeCombo->currentText() == QLatin1String("NUMBER"));
  };
  connect(TypeCombo, &QComboBox::currentTextChanged, this, decimals);
  // Called once here so the first type (CHAR) starts with decimals disabled.
  decimals();
}

void TfmSchemaFieldEdit::FormShow() {
  static const char* const kCaptions[] = {"Add Field", "Add Field", "Edit Field", "Insert Field"};
  // Tags 0 and 1 mean Add, 2 Edit and 3 Insert; any other tag is clamped into that range.
  SetCaption(QLatin1String(kCaptions[qBound(0, Tag, 3)]));
}

TfmSchemaEdit::TfmSchemaEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmSchemaEdit"));
  SetCaption(QStringLiteral("Schema File Editor"));
  HelpContext = 1500;
  auto* lay = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1", "Pages");
  lay->addWidget(PageControl1);

  auto* filePage = new QWidget;
  auto* form = new QFormLayout(filePage);
  PathEdit = Named(new QLineEdit(filePage), "PathEdit", "Path");
  // The path is limited to 64 characters and the file name to 8.
  PathEdit->setMaxLength(64);
  PathEdit->setToolTip(QStringLiteral("The location of your import file"));
  FileNameEdit = Named(new QLineEdit(filePage), "FileNameEdit", "File Name");
  FileNameEdit->setMaxLength(8);
  FileNameEdit->setToolTip(QStringLiteral("The name of the import file (do not include the extention)"));
  FileTypeCombo = Named(new QComboBox(filePage), "FileTypeCombo", "File Type");
  FileTypeCombo->addItems({"VARYING", "FIXED"});
  DelimiterEdit = Named(new QLineEdit(QStringLiteral("\""), filePage), "DelimiterEdit", "Delimiter");
  DelimiterEdit->setToolTip(QStringLiteral("The character used in VARYING files to enclose CHAR fields"));
  SeparatorEdit = Named(new QLineEdit(QStringLiteral(","), filePage), "SeparatorEdit", "Separator");
  SeparatorEdit->setToolTip(QStringLiteral("The character used to separate each column in the import file"));
  CharSetEdit = Named(new QLineEdit(QStringLiteral("ASCII"), filePage), "CharSetEdit", "Character Set");
  form->addRow(QStringLiteral("Path"), PathEdit);
  form->addRow(QStringLiteral("File Name"), FileNameEdit);
  form->addRow(QStringLiteral("File Type"), FileTypeCombo);
  form->addRow(QStringLiteral("Delimiter"), DelimiterEdit);
  form->addRow(QStringLiteral("Separator"), SeparatorEdit);
  form->addRow(QStringLiteral("Character Set"), CharSetEdit);
  auto* fileButtons = new QHBoxLayout;
  auto* openBtn = Button(filePage, "OpenBtn", QStringLiteral("&Open"));
  auto* saveBtn = Button(filePage, "SaveBtn", QStringLiteral("&Save"));
  auto* closeBtn = Button(filePage, "CloseBtn", QStringLiteral("Close"));
  fileButtons->addWidget(openBtn);
  fileButtons->addWidget(saveBtn);
  fileButtons->addWidget(closeBtn);
  form->addRow(fileButtons);
  PageControl1->addTab(filePage, QStringLiteral("&1 Import File"));
  // The delimiter and separator are used only by VARYING files, so they are disabled for FIXED.
  connect(FileTypeCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    const bool varying = t == QLatin1String("VARYING");
    DelimiterEdit->setEnabled(varying);
    SeparatorEdit->setEnabled(varying);
  });
  connect(openBtn, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Schema File"), MassMailFolder(),
                                                      QStringLiteral("Schema Files (*.SCH *.sch)"));
    if (!path.isEmpty()) OpenSchema(path);
  });
  connect(saveBtn, &QPushButton::clicked, this, [this] { SaveSchema(); });
  connect(closeBtn, &QPushButton::clicked, this, [this] { Close(); });

  auto* fieldsPage = new QWidget;
  auto* fl = new QVBoxLayout(fieldsPage);
  auto* gridLabel = new QLabel(QStringLiteral("&Field Definitions"), fieldsPage);
  FieldGrid = Named(new QTableWidget(0, 4, fieldsPage), "FieldGrid", "Field Definitions");
  FieldGrid->setHorizontalHeaderLabels({"Name", "Type", "Size", "Decs"});
  FieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FieldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridLabel->setBuddy(FieldGrid);
  fl->addWidget(gridLabel);
  fl->addWidget(FieldGrid, 1);
  auto* rowButtons = new QHBoxLayout;
  auto* append = Button(fieldsPage, "AppendBtn", QStringLiteral("&Append"), QStringLiteral("Append a new field at the end of the list"));
  auto* edit = Button(fieldsPage, "EditBtn", QStringLiteral("&Edit"), QStringLiteral("Modify selected field attributes"));
  auto* del = Button(fieldsPage, "DeleteBtn", QStringLiteral("&Delete"));
  auto* ins = Button(fieldsPage, "InsertBtn", QStringLiteral("&Insert"), QStringLiteral("Insert field at current position"));
  for (QPushButton* b : {append, edit, del, ins}) rowButtons->addWidget(b);
  fl->addLayout(rowButtons);
  PageControl1->addTab(fieldsPage, QStringLiteral("&2 Fields"));
  connect(append, &QPushButton::clicked, this, [this] { AppendBtnClick(); });
  connect(edit, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(ins, &QPushButton::clicked, this, [this] { InsertBtnClick(); });

  auto* testPage = new QWidget;
  auto* tl = new QVBoxLayout(testPage);
  TestGrid = Named(new QTableWidget(testPage), "TestGrid", "Test");
  TestGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tl->addWidget(TestGrid);
  PageControl1->addTab(testPage, QStringLiteral("&3 Test"));
  // The Test page (index 2) loads the data file on entry. If loading fails, the previous page is
  // shown again with signals blocked so this handler does not run again. Leaving the page clears
  // the grid, and shownPage_ tracks the last page shown.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 2 && !showTest()) {
      // A file that cannot be read: the user stays where they were.
      const QSignalBlocker quiet(PageControl1);
      PageControl1->setCurrentIndex(shownPage_);
      return;
    }
    if (index != 2) TestGrid->clear();
    shownPage_ = index;
  });
  resize(520, 420);
  // The placement, restored when shown and saved when closed.
  (new TFormStorage(this, QStringLiteral("ImportFieldEditorWindow")))->SetActive(true);
}

// Each show starts on the first page with the first file type selected.
void TfmSchemaEdit::FormShow() {
  FileTypeCombo->setCurrentIndex(0);
  PageControl1->setCurrentIndex(0);
  PathEdit->setFocus();
}

// The four columns share the grid's viewport width at 40/25/15/15 percent. Example: 400 pixels
// gives 160, 100, 60 and 60, leaving 5 percent spare.
void TfmSchemaEdit::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  const int w = FieldGrid->viewport()->width();
  const int pct[] = {40, 25, 15, 15};
  for (int c = 0; c < 4; ++c) FieldGrid->setColumnWidth(c, w * pct[c] / 100);
}

// Replaces all four items of the row; the row must already exist.
void TfmSchemaEdit::SetRow(int row, const QString& name, const QString& type, const QString& size, const QString& decs) {
  const QString values[] = {name, type, size, decs};
  for (int c = 0; c < 4; ++c) FieldGrid->setItem(row, c, new QTableWidgetItem(values[c]));
}

// The path and file name fields are filled from the chosen path (backslashes, base up to the first
// dot) before the schema is read, so they keep those values even when the read fails. The read
// uses the base name as its section.
bool TfmSchemaEdit::OpenSchema(const QString& path) {
  const QString local = PathMap::matchCase(PathMap::toLocal(path));
  QString winPath = path;
  winPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const int slash = winPath.lastIndexOf(QLatin1Char('\\'));
  PathEdit->setText(slash < 0 ? QString() : winPath.left(slash));
  const QString base = (slash < 0 ? winPath : winPath.mid(slash + 1)).section(QLatin1Char('.'), 0, 0);
  FileNameEdit->setText(base);
  TTextSchema s;
  if (!TTextSchema::Read(local, base, s)) return false;
  FileTypeCombo->setCurrentText(s.FileType.toUpper());
  DelimiterEdit->setText(s.Delimiter);
  SeparatorEdit->setText(s.Separator);
  CharSetEdit->setText(s.CharSet);
  FieldGrid->setRowCount(int(s.Fields.size()));
  for (size_t i = 0; i < s.Fields.size(); ++i) {
    const TTextField& f = s.Fields[i];
    // Decimals are shown as two digits: 2 becomes 02.
    SetRow(int(i), f.Name, f.Type, QString::number(f.Size), QStringLiteral("%1").arg(f.Decimals, 2, 10, QLatin1Char('0')));
  }
  return true;
}

// Writes PathEdit\name.SCH with the section named after the file name erased and rebuilt. Each
// named row becomes Field<row+1>=name,type,size,decs,offset, where offset is the sum of the sizes
// written before it. Example: sizes 25 and 15 give offsets 0 and 25; a size that is not a number
// counts as 0. Writing stops at the first failure and shows the file's last error.
bool TfmSchemaEdit::SaveSchema() {
  const QString base = FileNameEdit->text().trimmed();
  if (base.isEmpty()) {
    MessageDlg(QStringLiteral("Enter the name of the import file first."), mtError, mbOK);
    return false;
  }
  const QString path = PathMap::toLocal(PathEdit->text() + QLatin1Char('\\') + base + QStringLiteral(".SCH"));
  TIniFile ini(path);
  bool ok = ini.EraseSection(base) && ini.WriteString(base, QStringLiteral("Filetype"), FileTypeCombo->currentText()) &&
            ini.WriteString(base, QStringLiteral("Delimiter"), DelimiterEdit->text()) &&
            ini.WriteString(base, QStringLiteral("Separator"), SeparatorEdit->text()) &&
            ini.WriteString(base, QStringLiteral("CharSet"), CharSetEdit->text());
  int offset = 0;
  for (int r = 0; ok && r < FieldGrid->rowCount(); ++r) {
    auto cell = [&](int c) { return FieldGrid->item(r, c) ? FieldGrid->item(r, c)->text() : QString(); };
    if (cell(0).trimmed().isEmpty()) continue;  // an empty row leaves a gap in the numbers
    ok = ini.WriteString(base, QStringLiteral("Field%1").arg(r + 1),
                         QStringLiteral("%1,%2,%3,%4,%5").arg(cell(0), cell(1), cell(2), cell(3)).arg(offset));
    offset += cell(2).toInt();
  }
  if (!ok) MessageDlg(ini.LastError(), mtError, mbOK);
  return ok;
}

// Tag 2 fills the dialog from the row, with CHAR when the row has no type. Tags 1 and 3 propose
// the name Field<row+1> and decimals 00. On cancel, a row appended or inserted just before stays
// in the grid empty, and SaveSchema skips it because it has no name.
bool TfmSchemaEdit::editRow(int row, int tag) {
  std::unique_ptr<TfmSchemaFieldEdit> dlg(CreateForm<TfmSchemaFieldEdit>(this));
  dlg->Tag = tag;
  auto cell = [&](int c) { return FieldGrid->item(row, c) ? FieldGrid->item(row, c)->text() : QString(); };
  if (tag == 2) {
    dlg->NameEdit->setText(cell(0));
    dlg->TypeCombo->setCurrentText(cell(1).isEmpty() ? QStringLiteral("CHAR") : cell(1));
    dlg->SizeEdit->setText(cell(2));
    dlg->DecimalsEdit->setText(cell(3));
  } else {
    dlg->NameEdit->setText(QStringLiteral("Field%1").arg(row + 1));
    dlg->DecimalsEdit->setText(QStringLiteral("00"));
  }
  if (dlg->ShowModal() != mrOk) return false;
  SetRow(row, dlg->NameEdit->text(), dlg->TypeCombo->currentText(), dlg->SizeEdit->text(), dlg->DecimalsEdit->text());
  return true;
}

void TfmSchemaEdit::AppendBtnClick() {
  const int row = FieldGrid->rowCount();
  FieldGrid->insertRow(row);
  FieldGrid->setCurrentCell(row, 0);
  // The new row goes at the end and is made current before its dialog opens.
  editRow(row, 1);
}

void TfmSchemaEdit::InsertBtnClick() {
  // The new row goes above the current row, or at the top when no row is current.
  const int row = qMax(0, FieldGrid->currentRow());
  FieldGrid->insertRow(row);
  FieldGrid->setCurrentCell(row, 0);
  editRow(row, 3);
}

void TfmSchemaEdit::EditBtnClick() {
  // Does nothing when no row is current.
  if (FieldGrid->currentRow() >= 0) editRow(FieldGrid->currentRow(), 2);
}

void TfmSchemaEdit::DeleteBtnClick() {
  if (FieldGrid->currentRow() >= 0) FieldGrid->removeRow(FieldGrid->currentRow());
}

// Reads PathEdit\name.TXT through TTextFile and shows one column per field of the file's schema.
// Row cells beyond that column count are left out. An unreadable file returns false with the grid
// unchanged.
bool TfmSchemaEdit::showTest() {
  TTextFile file;
  const QString data = PathMap::toLocal(PathEdit->text() + QLatin1Char('\\') + FileNameEdit->text() + QStringLiteral(".TXT"));
  if (!file.Open(data)) return false;
  TestGrid->clear();
  TestGrid->setColumnCount(int(file.Schema().Fields.size()));
  QStringList headers;
  for (const TTextField& f : file.Schema().Fields) headers << f.Name;
  TestGrid->setHorizontalHeaderLabels(headers);
  TestGrid->setRowCount(file.RecordCount());
  for (int r = 0; r < file.RecordCount(); ++r)
    for (int c = 0; c < file.Row(r).size() && c < TestGrid->columnCount(); ++c)
      TestGrid->setItem(r, c, new QTableWidgetItem(file.Row(r)[c]));
  return true;
}

// --- mapping editor ----------------------------------------------------------------------

TfmMapEdit::TfmMapEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmMapEdit"));
  SetCaption(QStringLiteral("Mapping Table Editor"));
  HelpContext = 1500;
  auto* lay = new QGridLayout(this);
  // The upper panel (the target and import lists side by side) above the
  // maps: the user moves both boundaries.
  auto* split = NamedSplitter(Qt::Vertical, this, "Splitter1");
  auto* upper = NamedSplitter(Qt::Horizontal, split, "UpperPanel");
  const auto pane = [this](QSplitter* parent, const char* name, const QString& label, QListWidget*& list,
                           const QString& caption) {
    // The list's name comes from the pane's name with Panel replaced by List: TargetPanel gives
    // TargetList.
    list = Named(new QListWidget(this), QByteArray(name).replace("Panel", "List").constData(), caption);
    return AddListPane(parent, name, list, label);
  };
  TargetLabel = pane(upper, "TargetPanel", QStringLiteral("&Mass Mailing Fields"), TargetList,
                     QStringLiteral("Mass Mailing Fields"));
  pane(upper, "ImportPanel", QStringLiteral("&Import Fields"), ImportList, QStringLiteral("Import Fields"));
  pane(split, "MapPanel", QStringLiteral("&Field Maps"), MapList, QStringLiteral("Field Maps"));
  lay->addWidget(split, 0, 0, 1, 2);
  // The storage keeps the target pane's width and the upper panel's height between shows.
  auto* storage = new TFormStorage(this, QStringLiteral("ImportMappingEditWindow"));
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("TargetPanel")), Qt::Horizontal);
  storage->KeepSize(upper, Qt::Vertical);
  storage->SetActive(true);
  auto* row = new QHBoxLayout;
  AddBtn = Button(this, "AddBtn", QStringLiteral("&Add"));
  RemoveBtn = Button(this, "RemoveBtn", QStringLiteral("&Remove"), QStringLiteral("Remove Selected Field Mapping"));
  EditBtn = Button(this, "EditBtn", QStringLiteral("&Edit"), QStringLiteral("Change Select Field Mapping"));
  SaveBtn = Button(this, "SaveBtn", QStringLiteral("&Save"), QStringLiteral("Update/Create Mapping File (.MAP)"));
  auto* closeBtn = MakeModalButton(this, QStringLiteral("Close"), mrCancel, false, true);
  Named(closeBtn, "CloseBtn", "Close");
  for (QPushButton* b : {AddBtn, RemoveBtn, EditBtn, SaveBtn, closeBtn}) row->addWidget(b);
  lay->addLayout(row, 1, 0, 1, 2);
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
}

QString TfmMapEdit::MappingFileName() const {
  const QFileInfo fi(PathMap::toLocal(SchemaFileName));
  return fi.absolutePath() + QLatin1Char('/') + fi.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(".MAP");
}

// Fills the target list by Tag, the import list from the schema's section named after its base
// name (empty when the schema cannot be read), and the maps from the current .MAP lines as loaded,
// cut to 64 characters.
void TfmMapEdit::FormShow() {
  TargetList->clear();
  TargetList->addItems(ImportTargets(Tag));
  TargetList->setAccessibleName(Tag == 1 ? QStringLiteral("Client Fields") : QStringLiteral("Mass Mailing Fields"));
  TargetLabel->setText(Tag == 1 ? QStringLiteral("Cl&ient Fields") : QStringLiteral("&Mass Mailing Fields"));
  ImportList->clear();
  const QFileInfo fi(PathMap::toLocal(SchemaFileName));
  TTextSchema s;
  if (TTextSchema::Read(fi.absoluteFilePath(), fi.fileName().section(QLatin1Char('.'), 0, 0), s))
    for (const TTextField& f : s.Fields) ImportList->addItem(f.Name);
  MapList->clear();
  for (const TImportMapping& m : LoadMappingFile(MappingFileName())) MapList->addItem(m.Line);
}

void TfmMapEdit::AddBtnClick() {
  if (!TargetList->currentItem() || !ImportList->currentItem()) return;
  // Adds target=source with no mask; a mask can be added afterwards with Edit.
  MapList->addItem(TargetList->currentItem()->text() + QLatin1Char('=') + ImportList->currentItem()->text());
}

// Deleting the item removes it from the list; with no current item nothing happens.
void TfmMapEdit::RemoveBtnClick() { delete MapList->currentItem(); }

void TfmMapEdit::EditBtnClick() {
  QListWidgetItem* item = MapList->currentItem();
  if (!item) return;
  QString text = item->text();
  // The line is taken as typed; it is parsed only when the file is loaded again.
  if (InputQuery(QStringLiteral("Edit Mapping"), QString(), text)) item->setText(text);
}

// Rewrites the whole .MAP file from the list, in list order, with CR LF line ends in Windows-1252.
bool TfmMapEdit::SaveBtnClick() {
  QStringList lines;
  for (int i = 0; i < MapList->count(); ++i) lines << MapList->item(i)->text();
  QFile f(MappingFileName());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    MessageDlg(QStringLiteral("Cannot write %1: %2").arg(f.fileName(), f.errorString()), mtError, mbOK);
    return false;
  }
  f.write(EncodeWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  return true;
}

// --- launcher -------------------------------------------------------------------------------

TfmSchemaMain::TfmSchemaMain(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmSchemaMain"));
  SetCaption(QStringLiteral("Schema and Mapping File Editor"));
  HelpContext = 1500;
  auto* lay = new QHBoxLayout(this);
  SchemaBtn = Button(this, "SchemaBtn", QStringLiteral("&Schema Files"));
  MappingBtn = Button(this, "MappingBtn", QStringLiteral("&Mapping Files"));
  auto* closeBtn = MakeModalButton(this, QStringLiteral("Close"), mrCancel, false, true);
  Named(closeBtn, "CloseBtn", "Close");
  lay->addWidget(SchemaBtn);
  lay->addWidget(MappingBtn);
  lay->addWidget(closeBtn);
  // Each press opens a new schema editor, which is deleted when it closes.
  connect(SchemaBtn, &QPushButton::clicked, this, [this] {
    std::unique_ptr<TfmSchemaEdit> dlg(CreateForm<TfmSchemaEdit>(this));
    dlg->ShowModal();
  });
  connect(MappingBtn, &QPushButton::clicked, this, [this] { MappingBtnClick(); });
}

// Uses the given schema file or asks for one; a cancelled dialog opens nothing. Tag is passed on
// so the editor offers the client targets or the list targets.
void TfmSchemaMain::MappingBtnClick(const QString& schemaFile) {
  QString path = schemaFile;
  if (path.isEmpty())
    path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Schema File"), MassMailFolder(),
                                        QStringLiteral("Schema Files (*.SCH *.sch)"));
  if (path.isEmpty()) return;
  std::unique_ptr<TfmMapEdit> dlg(CreateForm<TfmMapEdit>(this));
  dlg->SchemaFileName = path;
  dlg->Tag = Tag;
  dlg->ShowModal();
}
