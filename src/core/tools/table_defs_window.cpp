/*
 * Builds the Database Information window: four lists side by side for databases, tables, fields
 * and indexes. Clicking a database fills the table list from the session. Clicking a table loads
 * its definitions into DBtemplate and fills the field and index lists. Print reads DBtemplate's
 * definitions through StructureLines, so it shows the last table clicked. Database errors raised
 * by the two clicks go to ReportUncaughtError.
 */
#include "core/tools/table_defs_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/win/crash_handler.h"
#include "platform/report/report_system.h"
#include "platform/report/report_writer.h"

TfmTableDefs::TfmTableDefs(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmTableDefs"));
  SetCaption(QStringLiteral("Database Information"));
  HelpContext = kTableDefsHelp;
  DBtemplate.setTableType(ttParadox);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Each entry pairs a caption with the member it fills, so the loop makes the list, its label and
  // its grid column together. Column order follows the array.
  struct List {
    const char* caption;
    const char* name;
    QListWidget** list;
  };
  const List lists[] = {{"&Databases", "DatabaseListbox", &DatabaseListbox},
                        {"&Tables", "TableListbox", &TableListbox},
                        {"&Fields", "FieldListbox", &FieldListbox},
                        {"&Indexes", "IndexListbox", &IndexListbox}};
  int col = 0;
  for (const List& l : lists) {
    *l.list = Named(new QListWidget(this), l.name, QString::fromLatin1(l.caption));
    auto* label = new QLabel(QString::fromLatin1(l.caption), this);
    // The buddy lets the caption's '&' key move focus to its list.
    label->setBuddy(*l.list);
    grid->addWidget(label, 0, col);
    grid->addWidget(*l.list, 1, col);
    ++col;
  }
  DatabaseListbox->setSortingEnabled(true);
  TableListbox->setSortingEnabled(true);
  layout->addLayout(grid, 1);

  auto* btns = new QHBoxLayout;
  btns->addStretch();
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn", QStringLiteral("&Print"));
  PrintBtn->setToolTip(QStringLiteral("Print selected tables structure"));
  CloseBtn = Named(MakeModalButton(this, QStringLiteral("Close"), mrCancel, false, true), "CloseBtn",
                   QStringLiteral("Close"));
  btns->addWidget(PrintBtn);
  btns->addWidget(CloseBtn);
  layout->addLayout(btns);

  // The database names are fixed. The list is sorted, so it shows them alphabetically whatever
  // order they are added in.
  DatabaseListbox->addItems({QStringLiteral("dbKLDS"), QStringLiteral("dbCONTACT"), QStringLiteral("dbMM"),
                             QStringLiteral("dbSHARED")});
  // A table that cannot be read goes to the program's handler for errors no
  // window catches, with the engine's message.
  auto guarded = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EDatabaseError& e) {
      ReportUncaughtError(e.Message());
    }
  };
  // Each slot holds its own copy of guarded. PrintBtnClick is connected without it.
  connect(DatabaseListbox, &QListWidget::itemClicked, this, [this, guarded] { guarded([this] { DatabaseListboxClick(); }); });
  connect(TableListbox, &QListWidget::itemClicked, this, [this, guarded] { guarded([this] { TableListboxClick(); }); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  resize(720, 420);
}

void TfmTableDefs::DatabaseListboxClick() {
  // Clearing all three lower lists keeps them from showing a table of the previously chosen
  // database.
  TableListbox->clear();
  FieldListbox->clear();
  IndexListbox->clear();
  QListWidgetItem* db = DatabaseListbox->currentItem();
  if (!db) return;
  QStringList names;
  Session.GetTableNames(db->text(), QStringLiteral("*.*"), true, false, names);
  TableListbox->addItems(names);
}

void TfmTableDefs::TableListboxClick() {
  FieldListbox->clear();
  IndexListbox->clear();
  if (!DatabaseListbox->currentItem() || !TableListbox->currentItem()) return;
  // DBtemplate is closed before it is pointed at the new table. The definitions read here are the
  // ones StructureLines prints later.
  DBtemplate.Close();
  DBtemplate.setDatabaseName(DatabaseListbox->currentItem()->text());
  DBtemplate.setTableName(TableListbox->currentItem()->text());
  DBtemplate.UpdateFieldDefs();
  for (const TFieldDef& f : DBtemplate.FieldDefs()) FieldListbox->addItem(f.Name);
  for (const TIndexDef& d : DBtemplate.IndexDefs())
    IndexListbox->addItem(d.Options & ixPrimary ? QStringLiteral("PRIMARY") : d.Name);
}

QStringList TfmTableDefs::StructureLines() {
  QStringList lines;
  // An empty result means there is nothing to print: no table is selected or its field list is
  // empty. PrintBtnClick turns that into a prompt.
  if (!TableListbox->currentItem() || FieldListbox->count() == 0) return lines;
  lines << QStringLiteral("%1: %2").arg(DatabaseListbox->currentItem()->text(), TableListbox->currentItem()->text());
  for (const TFieldDef& f : DBtemplate.FieldDefs())
    lines << QStringLiteral("  %1 %2").arg(f.Name, f.Declared.isEmpty() ? DeclaredTypeText(f.DataType, f.Size, f.Precision, f.Scale) : f.Declared);
  for (const TIndexDef& d : DBtemplate.IndexDefs())
    lines << QStringLiteral("  Index %1 (%2)").arg(d.Options & ixPrimary ? QStringLiteral("PRIMARY") : d.Name, d.Fields);
  return lines;
}

void TfmTableDefs::PrintStructure(TReportWriter& w) {
  const QStringList lines = StructureLines();
  for (int i = 0; i < lines.size(); ++i) {
    // Only the first line, the "database: table" heading, is bold.
    w.SetBold(i == 0);
    w.Println(lines[i]);
  }
}

void TfmTableDefs::PrintBtnClick() {
  // The lines are built here only to test for emptiness; PrintStructure builds them again for the
  // report.
  if (StructureLines().isEmpty()) {
    MessageDlg(QStringLiteral("Select a table first."), mtInformation, mbOK);
    return;
  }
  TReportSystem report;
  report.Title = QStringLiteral("Database Information");
  // The report's print callback writes the lines through PrintStructure.
  report.OnPrint = [this](TReportWriter& w) { PrintStructure(w); };
  report.Execute();
}
