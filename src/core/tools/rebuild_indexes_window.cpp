/*
 * Builds the Pack And Reindex window and runs the pack. Choosing a database in the radio group
 * lists that alias's tables and points DBtable at the alias. OK then packs each selected table
 * through PackTable, in list order. Each step moves the progress bar and emits progressChanged.
 * The radio item index is also the index into kAliases, so captions and aliases must stay in the
 * same order.
 */
#include "core/tools/rebuild_indexes_window.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/win/crash_handler.h"

namespace {

// Indexed by radio item. Entry 4 is the fund-data alias, reachable only when dstOffered adds the
// fifth caption.
const char* const kAliases[] = {"dbKLDS", "dbCONTACT", "dbIMAGING", "dbSHARED", "dbDST"};

}  // namespace

TfmRebuildIndexes::TfmRebuildIndexes(QWidget* owner, bool dstOffered, bool dstConnected)
    : TForm(owner), dstConnected_(dstConnected) {
  setObjectName(QStringLiteral("fmRebuildIndexes"));
  SetCaption(QStringLiteral("Pack And Reindex"));
  HelpContext = kRebuildIndexesHelp;
  DBtable.setTableType(ttParadox);

  auto* layout = new QVBoxLayout(this);
  const QString note = QStringLiteral(
      "All database tables/files must be opened in exclusive mode for this operation to complete "
      "successfully.  If any tables/files are active on this or any other station, select Cancel and "
      "close them first.");
  Label1 = Named(new QLabel(note, this), "Label1", note);
  Label1->setWordWrap(true);
  layout->addWidget(Label1);

  auto* row = new QHBoxLayout;
  RadioGroup1 = Named(new QGroupBox(QStringLiteral("Select Database"), this), "RadioGroup1",
                      QStringLiteral("Select Database"));
  auto* groupLayout = new QVBoxLayout(RadioGroup1);
  auto* buttons = new QButtonGroup(this);
  QStringList captions = {QStringLiteral("C&lient Base"), QStringLiteral("&Activity Calendar"),
                          QStringLiteral("&Imaging"), QStringLiteral("&Shared")};
  if (dstOffered) captions << QStringLiteral("&DST Database");
  for (int i = 0; i < captions.size(); ++i) {
    auto* b = new QRadioButton(captions[i], RadioGroup1);
    // Named sets the accessible name from the caption without its '&'. The object name is then
    // replaced by RadioItem0, RadioItem1, … by position.
    Named(b, "", captions[i])->setObjectName(QStringLiteral("RadioItem%1").arg(i));
    buttons->addButton(b, i);
    groupLayout->addWidget(b);
    RadioItems << b;
  }
  groupLayout->addStretch();
  // Checking the first item here does not call RadioGroup1Click; the table list is filled when
  // FormShow runs.
  RadioItems.first()->setChecked(true);
  // idClicked comes only from a click on a button, so SetItemIndex calls RadioGroup1Click itself
  // after setChecked.
  connect(buttons, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });
  row->addWidget(RadioGroup1);

  ListBox1 = Named(new QListWidget(this), "ListBox1", QStringLiteral("Tables"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  row->addWidget(ListBox1, 1);
  layout->addLayout(row, 1);

  auto* btns = new QHBoxLayout;
  btns->addStretch();
  OkBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OkBtn", QStringLiteral("&OK"));
  OkBtn->setDefault(true);
  CloseBtn = Named(MakeModalButton(this, QStringLiteral("&Close"), mrCancel, false, true), "CloseBtn",
                   QStringLiteral("&Close"));
  btns->addWidget(OkBtn);
  btns->addWidget(CloseBtn);
  layout->addLayout(btns);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });

  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1", QStringLiteral("Progress"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  resize(520, 360);
}

int TfmRebuildIndexes::ItemIndex() const {
  for (int i = 0; i < RadioItems.size(); ++i)
    if (RadioItems[i]->isChecked()) return i;
  return -1;
}

void TfmRebuildIndexes::SetItemIndex(int index) {
  // An out-of-range index leaves both the checked item and the table list as they are.
  if (index < 0 || index >= RadioItems.size()) return;
  RadioItems[index]->setChecked(true);
  RadioGroup1Click();
}

void TfmRebuildIndexes::FormShow() {
  RadioGroup1Click();
  ListBox1->setFocus();
}

void TfmRebuildIndexes::RadioGroup1Click() {
  const int item = ItemIndex();
  if (item < 0) return;
  TBusyCursor busy;
  // The list is cleared first, so a disconnected or failing database leaves it empty rather than
  // showing the previous database's tables.
  ListBox1->clear();
  // The fund-data database lists its tables only while it is connected.
  if (item == 4 && !dstConnected_) return;
  const QString alias = QLatin1String(kAliases[item]);
  QStringList names;
  try {
    Session.GetTableNames(alias, QStringLiteral("*.*"), true, false, names);
  } catch (const EDatabaseError& e) {
    // The return comes before setDatabaseName, so after an error DBtable keeps the alias it had.
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  ListBox1->addItems(names);
  // DBtable follows the alias only after its table names were read, so OK packs tables of the
  // database the list shows.
  DBtable.setDatabaseName(alias);
}

void TfmRebuildIndexes::setProgress(int position) {
  ProgressBar1->setValue(position);
  emit progressChanged(position);
}

void TfmRebuildIndexes::OkBtnClick() {
  int selected = 0;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) ++selected;
  if (selected == 0) {
    MessageDlg(QStringLiteral("Select the tables to pack and reindex first."), mtInformation, mbOK);
    return;
  }
  QString failure;
  {
    TBusyCursor busy;
    OkBtn->setEnabled(false);
    CloseBtn->setEnabled(false);
    setProgress(0);
    // Integer division. With 3 tables selected the step is 33, giving 33, 66, 99, then 100 after
    // the loop. With more than 100 selected the step is 0, and the bar stays at 0 until the final
    // 100.
    const int stepSize = 100 / selected;
    int position = 0;
    try {
      for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->isSelected()) {
          DBtable.setTableName(ListBox1->item(i)->text());
          // PackTable shows database errors itself and returns, so the loop goes on to the next
          // table. Only the EPackError kinds reach the catch below.
          PackTable(DBtable);
          position += stepSize;
          setProgress(position);
        }
        // Runs for every row, selected or not, so the window keeps handling events between tables.
        ProcessMessages();
      }
      setProgress(100);
    } catch (const EPackError& e) {
      // The run stops at a refusal inside the pack; the tables after it wait.
      failure = e.Message();
    }
    // The buttons come back and the bar returns to 0 whether the run finished or stopped.
    OkBtn->setEnabled(true);
    CloseBtn->setEnabled(true);
    setProgress(0);
  }
  // Reported after the busy cursor's scope has ended.
  if (!failure.isEmpty()) ReportUncaughtError(failure);
}
