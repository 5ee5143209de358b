/*
 * Builds the Data Export form and runs it: the database buttons refill the sorted table list from
 * the session, the type buttons choose a writer, and OK walks the list asking for one file name
 * per selected table and passing it to the matching function of data_export.h. The arrays below
 * are indexed by button position, so kTypes and kTypeFiles must keep the TExportType order and
 * kAliases must match kSources. Errors from listing or exporting appear in a message box. An
 * export error ends the run, while a cancelled Save As skips just that table.
 */
#include "reports/export/data_export_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/main/user_folders.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "reports/export/data_export.h"
#include "reports/report_controls.h"

namespace {

// Entry i is the alias listed when DataSourceButtons[i] is clicked, so this array and kSources
// must keep the same length and order.
const char* const kAliases[] = {"dbKLDS", "dbCONTACT", "dbIMAGING", "dbSHARED", "dbMM"};
const char* const kSources[] = {"C&lient Base", "&Activity Calendar", "&Imaging", "&Shared", "&Mass Mailing"};
// Indexed by TExportType, as is kTypeFiles; dBASE and FoxPro share the DBF extension and differ
// only in the filter text.
const char* const kTypes[] = {"Comma Separated (CSV)", "dBASE (DBF)", "FoxPro (DBF)", "Paradox (DB)"};
struct TypeFile {
  const char* extension;
  const char* filter;
};
const TypeFile kTypeFiles[] = {{"CSV", "Comma Separated Values (*.CSV)"},
                               {"DBF", "dBASE Files (*.DBF)"},
                               {"DBF", "FoxPro Files (*.DBF)"},
                               {"DB", "Paradox Files (*.DB)"}};

}  // namespace

TfmExport::TfmExport(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmExport"));
  SetCaption(QStringLiteral("Data Export"));
  HelpContext = kDataExportHelpContext;
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* source = Named(new QGroupBox(QStringLiteral("Select &Database"), this), "DataSource", "Select Database");
  auto* sourceLay = new QVBoxLayout(source);
  // Five is the length of kSources and kAliases; the accessible name is the caption without its
  // mnemonic ampersand.
  for (int i = 0; i < 5; ++i) {
    const QString caption = QLatin1String(kSources[i]);
    DataSourceButtons[i] = Named(new QRadioButton(caption, source), QStringLiteral("DataSource%1").arg(i),
                                 QString(caption).remove(QLatin1Char('&')));
    connect(DataSourceButtons[i], &QRadioButton::clicked, this, [this, i] { DataSourceClick(i); });
    sourceLay->addWidget(DataSourceButtons[i]);
  }
  // The first source is checked to match the initial alias_ and the list FormShow fills.
  DataSourceButtons[0]->setChecked(true);
  top->addWidget(source);
  auto* tables = new QGroupBox(QStringLiteral("Select &Table"), this);
  auto* tablesLay = new QVBoxLayout(tables);
  TableListBox = Named(new QListWidget(tables), "TableListBox", "Select Table");
  // Extended selection lets one run export several tables; OKBtnClick visits them in the list's
  // sorted order.
  TableListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TableListBox->setSortingEnabled(true);
  tablesLay->addWidget(TableListBox);
  top->addWidget(tables, 1);
  lay->addLayout(top);
  auto* types = Named(new QGroupBox(QStringLiteral("Select Export Type"), this), "ExportTableType", "Select Export Type");
  auto* typesLay = new QHBoxLayout(types);
  for (int i = 0; i < 4; ++i) {
    ExportTypeButtons[i] = Named(new QRadioButton(QLatin1String(kTypes[i]), types), QStringLiteral("ExportTableType%1").arg(i),
                                 QLatin1String(kTypes[i]));
    typesLay->addWidget(ExportTypeButtons[i]);
  }
  ExportTypeButtons[etCsv]->setChecked(true);
  lay->addWidget(types);
  auto* buttons = new QHBoxLayout;
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("Close"), mrCancel, false, true), "CancelBtn", "Close");
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  lay->addLayout(buttons);
  // Kept as a replaceable member; ExportTable calls it once for each selected table.
  SaveDialog1 = [this](const QString& folder, const QString& extension, const QString& filter) {
    return AskSaveFileName(this, QStringLiteral("Save As"), folder, extension, filter);
  };
}

void TfmExport::FormShow() {
  FillTableList(QStringLiteral("dbKLDS"));
  // The size is fixed only after the list is filled for the first time.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// alias_ changes before the listing is read, so exports use the new database even when
// GetTableNames throws; in that case the error is shown and the list stays empty.
void TfmExport::FillTableList(const QString& alias) {
  TableListBox->clear();
  alias_ = alias;
  QStringList names;
  try {
    Session.GetTableNames(alias, QStringLiteral("*"), true, false, names);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  TableListBox->addItems(names);
  // The caret on the first entry, nothing selected.
  if (TableListBox->count() > 0) TableListBox->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void TfmExport::DataSourceClick(int item) {
  // Indexes outside the five sources are ignored.
  if (item >= 0 && item < 5) FillTableList(QLatin1String(kAliases[item]));
}

int TfmExport::ExportType() const {
  for (int i = 0; i < 4; ++i)
    if (ExportTypeButtons[i]->isChecked()) return i;
  // CSV is the answer when no type button is checked.
  return etCsv;
}

void TfmExport::OKBtnClick() {
  if (MessageDlg(QLatin1String(kExportConfirm), mtConfirmation, mbYesNo) == mrNo) return;
  // Both buttons stay disabled during the run, so it cannot be restarted or the form closed until
  // every table is done or one fails.
  OKBtn->setEnabled(false);
  CancelBtn->setEnabled(false);
  for (int i = 0; i < TableListBox->count(); ++i)
    if (TableListBox->item(i)->isSelected() && !ExportTable(i)) break;
  OKBtn->setEnabled(true);
  CancelBtn->setEnabled(true);
}

bool TfmExport::ExportTable(int index) {
  const int type = ExportType();
  // For example, FoxPro (2) gives the extension DBF and the filter "FoxPro Files (*.DBF) | *.DBF".
  const TypeFile& tf = kTypeFiles[type];
  const QString file = SaveDialog1(UserDirectory(QStringLiteral("Document")), QLatin1String(tf.extension),
                                   QStringLiteral("%1 | *.%2").arg(QLatin1String(tf.filter), QLatin1String(tf.extension)));
  // Returning true lets OKBtnClick go on with the next selected table.
  if (file.isEmpty()) return true;  // this table is skipped
  const QString table = TableListBox->item(index)->text();
  TBusyCursor busy;
  try {
    switch (type) {
      case etCsv:
        ExportTableToCsv(alias_, table, file);
        break;
      case etDBase:
      case etFoxPro: {
        QStringList leftOut;
        // The binary columns that could not be written come back in leftOut and are reported after
        // the file is written.
        ExportTableToDbf(alias_, table, file, type == etFoxPro ? dfFoxPro : dfDBase, &leftOut);
        if (!leftOut.isEmpty())
          MessageDlg(QStringLiteral("%1: these fields hold binary data, which a dBASE table cannot carry, and were "
                                    "left out: %2")
                         .arg(table, leftOut.join(QStringLiteral(", "))),
                     mtInformation, mbOK);
        break;
      }
      // Covers etParadox, the only remaining type.
      default:
        ExportTableToTableFile(alias_, table, file);
        break;
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
  return true;
}
