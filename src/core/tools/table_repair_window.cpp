/*
 * Lets the user pick a table file, either from a database alias whose driver is STANDARD or by
 * browsing for a .db file, then shows its properties and verifies or rebuilds it. The chosen path
 * lives only in TableLocEdit. Verify and Rebuild read it from there and are enabled only while it
 * holds a path. A TBDEUtil owned by the form keeps the last properties read and a progress
 * callback, registered for the span of each verify or rebuild so the engine's phase reports move
 * the four status bars. FormCreate must run before any handler, since it creates BDEUtil.
 */
#include "core/tools/table_repair_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"

// Hands the path to the library's free GetTableProps, which fills this object's TableProps; its
// result decides whether the window's labels are refreshed.
bool TBDEUtil::GetTableProps(const QString& tablePath) { return ::GetTableProps(tablePath, TableProps); }

// Only the controls and their wiring are built here; the alias list and BDEUtil come in
// FormCreate. chooseFile_ is kept so a caller can replace the file dialog.
TfmTableRepair::TfmTableRepair(QWidget* owner, std::function<QString()> chooseFile)
    : TForm(owner), chooseFile_(std::move(chooseFile)) {
  setObjectName(QStringLiteral("fmTableRepair"));
  SetCaption(QStringLiteral("Table Repair"));
  HelpContext = kTableRepairHelp;
  auto* layout = new QVBoxLayout(this);

  GroupBox1 = Named(new QGroupBox(QStringLiteral(" Select Table Directory and File: "), this), "GroupBox1",
                    QStringLiteral("Select Table Directory and File"));
  auto* g1 = new QGridLayout(GroupBox1);
  // Each caption label becomes the buddy of its control, so the label's & shortcut moves focus to
  // that control.
  auto labelFor = [](QWidget* parent, const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
  };
  AliasCombo = Named(new QComboBox(GroupBox1), "AliasCombo", QStringLiteral("&Alias Name:"));
  TableCombo = Named(new QComboBox(GroupBox1), "TableCombo", QStringLiteral("&Table Name:"));
  ByDirectBtn = Named(new QPushButton(QStringLiteral("By &Directory..."), GroupBox1), "ByDirectBtn",
                      QStringLiteral("By &Directory..."));
  TableLocEdit = Named(new QLineEdit(GroupBox1), "TableLocEdit", QStringLiteral("Table Location:"));
  TableLocEdit->setReadOnly(true);
  g1->addWidget(labelFor(GroupBox1, QStringLiteral("&Alias Name:"), AliasCombo), 0, 0);
  g1->addWidget(AliasCombo, 0, 1);
  g1->addWidget(labelFor(GroupBox1, QStringLiteral("&Table Name:"), TableCombo), 1, 0);
  g1->addWidget(TableCombo, 1, 1);
  g1->addWidget(ByDirectBtn, 1, 2);
  g1->addWidget(labelFor(GroupBox1, QStringLiteral("Table Location:"), TableLocEdit), 2, 0);
  g1->addWidget(TableLocEdit, 2, 1, 1, 2);
  layout->addWidget(GroupBox1);

  GroupBox2 = Named(new QGroupBox(QStringLiteral(" Table Information and Action: "), this), "GroupBox2",
                    QStringLiteral("Table Information and Action"));
  auto* g2 = new QGridLayout(GroupBox2);
  struct Info {
    const char* caption;
    const char* name;
    QLabel** label;
  };
  const Info infos[] = {
      {"Fields:", "FieldsLB", &FieldsLB},         {"Record Size:", "RecSizeLB", &RecSizeLB},
      {"Indexes:", "IndexLB", &IndexLB},          {"Validities:", "ValidLB", &ValidLB},
      {"References:", "RefLB", &RefLB},           {"Restructure Version:", "RestructLB", &RestructLB},
      {"Aux Passwords:", "AuxPassLB", &AuxPassLB}, {"Code Page:", "CodePageLB", &CodePageLB},
      {"Block Size:", "BlockSizeLB", &BlockSizeLB}, {"Table Level:", "TabLvlLB", &TabLvlLB},
  };
  int r = 0;
  // The ten property labels go in two columns of five, at row r % 5 with the caption in column (r
  // / 5) * 2 and the value beside it. For r = 7 (Code Page) that is row 2, caption in column 2 and
  // value in column 3, which leaves column 4 for the Verify and Rebuild buttons.
  for (const Info& i : infos) {
    *i.label = Named(new QLabel(QStringLiteral("0"), GroupBox2), i.name, QString::fromLatin1(i.caption));
    g2->addWidget(new QLabel(QString::fromLatin1(i.caption), GroupBox2), r % 5, (r / 5) * 2);
    g2->addWidget(*i.label, r % 5, (r / 5) * 2 + 1);
    ++r;
  }
  VerifyBtn = Named(new QPushButton(QStringLiteral("&Verify"), GroupBox2), "VerifyBtn", QStringLiteral("&Verify"));
  RebuildBtn = Named(new QPushButton(QStringLiteral("&Rebuild"), GroupBox2), "RebuildBtn", QStringLiteral("&Rebuild"));
  g2->addWidget(VerifyBtn, 0, 4);
  g2->addWidget(RebuildBtn, 1, 4);
  layout->addWidget(GroupBox2);

  GroupBox3 = Named(new QGroupBox(QStringLiteral(" Status: "), this), "GroupBox3", QStringLiteral("Status"));
  auto* g3 = new QGridLayout(GroupBox3);
  struct Bar {
    const char* caption;
    const char* name;
    QProgressBar** bar;
  };
  const Bar bars[] = {{"Header:", "PBHeader", &PBHeader},
                      {"Indexes:", "PBIndexes", &PBIndexes},
                      {"Data:", "PBData", &PBData},
                      {"Rebuild:", "PBRebuild", &PBRebuild}};
  r = 0;
  // Each bar runs from 0 to 100, matching the percent that RepairProgressCallback sets. After the
  // loop r is 4, so the message row goes below the four bars.
  for (const Bar& b : bars) {
    *b.bar = Named(new QProgressBar(GroupBox3), b.name, QString::fromLatin1(b.caption));
    (*b.bar)->setRange(0, 100);
    g3->addWidget(new QLabel(QString::fromLatin1(b.caption), GroupBox3), r, 0);
    g3->addWidget(*b.bar, r, 1);
    ++r;
  }
  MessageLB = Named(new QLabel(GroupBox3), "MessageLB", QStringLiteral("Message:"));
  MessageLB->setWordWrap(true);
  g3->addWidget(new QLabel(QStringLiteral("Message:"), GroupBox3), r, 0);
  g3->addWidget(MessageLB, r, 1);
  layout->addWidget(GroupBox3);

  auto* btns = new QHBoxLayout;
  btns->addStretch();
  ExitBtn = Named(MakeModalButton(this, QStringLiteral("&Close"), mrCancel, false, true), "ExitBtn",
                  QStringLiteral("&Close"));
  btns->addWidget(ExitBtn);
  layout->addLayout(btns);

  // activated fires only on a choice by the user, so filling or resetting the combos from code
  // does not re-enter these handlers.
  connect(AliasCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { AliasComboChange(); });
  connect(TableCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { SelectTableFromAlias(); });
  connect(ByDirectBtn, &QPushButton::clicked, this, [this] { ByDirectBtnClick(); });
  connect(VerifyBtn, &QPushButton::clicked, this, [this] { VerifyBtnClick(); });
  connect(RebuildBtn, &QPushButton::clicked, this, [this] { RebuildBtnClick(); });
  resize(560, 480);
}

// BDEUtil is created in FormCreate; if that never ran, the pointer is still null and deleting it
// does nothing.
TfmTableRepair::~TfmTableRepair() { delete BDEUtil; }

void TfmTableRepair::FormCreate() {
  FillAliasList();
  BDEUtil = new TBDEUtil;
  // Preselects the dbKLDS alias with a case-insensitive match; when it is absent, findText gives
  // -1 and the combo shows nothing.
  AliasCombo->setCurrentIndex(AliasCombo->findText(QStringLiteral("dbKLDS"), Qt::MatchFixedString));
}

void TfmTableRepair::FormShow() {
  // The table list always starts from dbKLDS. Path, bars and labels are reset, so Verify and
  // Rebuild stay disabled until a table is chosen.
  fillTables(QStringLiteral("dbKLDS"));
  ClearProgress();
  ZeroTableInfo();
  ClearTablePath();
}

void TfmTableRepair::FillAliasList() {
  AliasCombo->clear();
  QStringList names;
  Session.GetDatabaseNames(names);
  // A name that is not an alias is taken as STANDARD. A name already in the list, compared without
  // case, is not added twice.
  for (const QString& n : names) {
    // Every database of this program keeps local table files; an alias of
    // another driver would say so here.
    const QString driver = Session.IsAlias(n) ? Session.GetAliasDriverName(n) : QStringLiteral("STANDARD");
    if (driver == QLatin1String("STANDARD") && AliasCombo->findText(n, Qt::MatchFixedString) < 0) AliasCombo->addItem(n);
  }
}

void TfmTableRepair::fillTables(const QString& alias) {
  TableCombo->clear();
  QStringList names;
  try {
    Session.GetTableNames(alias, QStringLiteral("*.*"), true, false, names);
  } catch (const EDatabaseError&) {
    // A database whose folder is gone offers no tables.
  }
  TableCombo->addItems(names);
  // No table is preselected, so a path is set only when the user picks one; SelectTableFromAlias
  // returns at once while the index is -1.
  TableCombo->setCurrentIndex(-1);
}

void TfmTableRepair::ClearProgress() {
  MessageLB->clear();
  MessageLB->setToolTip(QString());
  for (QProgressBar* b : {PBHeader, PBIndexes, PBData, PBRebuild}) b->setValue(0);
}

void TfmTableRepair::ZeroTableInfo() {
  for (QLabel* l : {FieldsLB, RecSizeLB, IndexLB, ValidLB, RefLB, RestructLB, AuxPassLB, CodePageLB, BlockSizeLB, TabLvlLB})
    l->setText(QStringLiteral("0"));
}

void TfmTableRepair::ClearTablePath() {
  TableLocEdit->clear();
  VerifyBtn->setEnabled(false);
  RebuildBtn->setEnabled(false);
}

void TfmTableRepair::SetTablePath(const QString& path) {
  TableLocEdit->setText(path);
  VerifyBtn->setEnabled(true);
  RebuildBtn->setEnabled(true);
}

// Choosing another alias forgets the previous table and its results: the list is refilled and the
// path, bars and labels are reset.
void TfmTableRepair::AliasComboChange() {
  fillTables(AliasCombo->currentText());
  ClearProgress();
  ZeroTableInfo();
  ClearTablePath();
}

void TfmTableRepair::SelectTableFromAlias() {
  if (TableCombo->currentIndex() < 0) return;
  QString folder;
  try {
    // ResolveDirectory turns the alias into its folder; if it fails, the error is shown and the
    // current path is left as it was.
    folder = Session.ResolveDirectory(AliasCombo->currentText());
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // For example, folder C:/data and table CLIENT.DB give the path C:/data/CLIENT.DB.
  SetTablePath(QDir(folder).filePath(TableCombo->currentText()));
  ClearProgress();
  ShowTableInfo();
}

void TfmTableRepair::ByDirectBtnClick() {
  QString file;
  // A caller-supplied chooser replaces the dialog, and an empty result means cancelled in either
  // case.
  if (chooseFile_) {
    file = chooseFile_();
  } else {
    QFileDialog dlg(this, QString(), QString(), QStringLiteral("DB Files (*.db *.DB)"));
    dlg.setDefaultSuffix(QStringLiteral("db"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ReadOnly, false);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) file = dlg.selectedFiles().first();
  }
  if (file.isEmpty()) return;
  // A relative name is made absolute before it is stored. The alias is blanked and the table list
  // emptied because the path no longer comes from them.
  SetTablePath(QFileInfo(file).absoluteFilePath());
  AliasCombo->setCurrentIndex(-1);
  TableCombo->clear();
  ClearProgress();
  ShowTableInfo();
}

void TfmTableRepair::ShowTableInfo() {
  // When the file cannot be read as a table, the labels keep the values they already showed.
  if (!BDEUtil->GetTableProps(TableLocEdit->text())) return;
  const TTableProps& p = BDEUtil->TableProps;
  // values and labels must stay in the same order, ten entries each, because the loop pairs them
  // by position.
  const int values[] = {p.Fields,     p.RecordSize,         p.Indexes,      p.Validities, p.References,
                        p.RestructureVersion, p.AuxPasswords, p.CodePage, p.BlockSize, p.TableLevel};
  QLabel* labels[] = {FieldsLB, RecSizeLB, IndexLB, ValidLB, RefLB, RestructLB, AuxPassLB, CodePageLB, BlockSizeLB, TabLvlLB};
  for (int i = 0; i < 10; ++i) labels[i]->setText(QString::number(values[i]));
}

void TfmTableRepair::RepairProgressCallback(int phase, int percent) {
  // Phases other than 0, 1, 2 and 8 find no bar and are dropped.
  QProgressBar* bar = phase == 0 ? PBHeader : phase == 1 ? PBIndexes : phase == 2 ? PBData : phase == 8 ? PBRebuild : nullptr;
  if (bar) bar->setValue(percent);
}

void TfmTableRepair::VerifyBtnClick() {
  // The busy cursor lasts until the method returns.
  TBusyCursor busy;
  ClearProgress();
  const QString path = TableLocEdit->text();
  // The callback is registered just for this call so the engine's reports reach the bars, and it
  // is removed afterwards so later reports do not.
  BDEUtil->RegisterProgressCallback([this](int phase, int pct) { RepairProgressCallback(phase, pct); });
  const TVerifyResult v = VerifyTableFile(path, BDEUtil->Progress());
  BDEUtil->UnregisterProgressCallback();
  // Levels 0 to 4 index kVerifyMessages; any other value, negative ones included, shows
  // kVerifyFailed.
  MessageLB->setText(v.Level >= 0 && v.Level <= 4 ? QString::fromLatin1(kVerifyMessages[v.Level])
                                                   : QString::fromLatin1(kVerifyFailed));
  // What was found, for whoever looks closer.
  MessageLB->setToolTip(v.Problems.join(QLatin1Char('\n')));
}

namespace {

// The news of rows a rebuild took out of the table: how many, and the
// table that holds them now.
QString MovedRowsText(const TRebuildResult& r) {
  // Example: 3 rows and KeyViolTable C:/data/KEYVIOL.DB give "3 rows broke the table's key and
  // were moved, with all their values, to KEYVIOL.DB in C:\data." on Windows. A count of 1 takes
  // the singular sentence instead.
  const QFileInfo kv(r.KeyViolTable);
  const QString rows = r.KeyViolations == 1
                           ? QStringLiteral("1 row broke the table's key and was moved, with all its values,")
                           : QString::number(r.KeyViolations) +
                                 QStringLiteral(" rows broke the table's key and were moved, with all their values,");
  return rows + QStringLiteral(" to ") + kv.fileName() + QStringLiteral(" in ") +
         QDir::toNativeSeparators(kv.absolutePath()) + QLatin1Char('.');
}

}  // namespace

// A verify runs first, so the header, index and data bars fill before the rebuild bar does.
void TfmTableRepair::RebuildBtnClick() {
  TBusyCursor busy;
  ClearProgress();
  const QString path = TableLocEdit->text();
  BDEUtil->RegisterProgressCallback([this](int phase, int pct) { RepairProgressCallback(phase, pct); });
  QString refusal;
  TRebuildResult rebuilt;
  const TVerifyResult v = VerifyTableFile(path, BDEUtil->Progress());
  // A file that is not a table is never rewritten.
  if (v.Level < 4) {
    try {
      // An engine error is kept as the refusal text instead of leaving the method, so the callback
      // is still unregistered and the outcome is shown.
      rebuilt = RebuildTableFile(path, BDEUtil->Progress());
    } catch (const EDatabaseError& e) {
      refusal = e.Message();
    }
  }
  BDEUtil->UnregisterProgressCallback();
  // rebuilt is assigned only when RebuildTableFile returns. When the rebuild was skipped or threw,
  // ok is whatever a default TRebuildResult holds.
  const bool ok = rebuilt.Ok;
  // The moved-rows text is built only when the rebuild moved rows out.
  const QString moved = rebuilt.KeyViolations > 0 ? MovedRowsText(rebuilt) : QString();
  MessageLB->setText(QString::fromLatin1(ok ? kRebuildDone : kRebuildFailed));
  // The tooltip holds the verify problems at level 4, the moved-rows text after a rebuild that
  // worked, and otherwise the engine's refusal.
  MessageLB->setToolTip(v.Level == 4 ? v.Problems.join(QLatin1Char('\n')) : ok ? moved : refusal);
  // Re-reads the properties so the labels describe the rebuilt table.
  if (ok) ShowTableInfo();
  // The normal cursor comes back before any message box, so the user does not read it under the
  // busy cursor.
  busy.Restore();
  // A table in use elsewhere: the engine's own message says so.
  if (!refusal.isEmpty()) MessageDlg(refusal, mtError, mbOK);
  if (ok && !moved.isEmpty()) MessageDlg(moved, mtInformation, mbOK);
}

