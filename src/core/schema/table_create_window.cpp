/*
 * Builds the Create Tables dialog and runs a creation pass from it. The radio group picks one of
 * the four kItems databases, and each click refills the folder box. It does this by passing that
 * item's folderKey to the lookup given to the constructor. Create maps the box's path to a local
 * folder, shows a progress window and calls schema::CreateTables for the item's database. The
 * gauge advances by each table's gaugeStep. A database error is caught, the progress window is
 * freed, and the message is then handed to the uncaught-error handler.
 */
#include "core/schema/table_create_window.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/dialogs/progress_window.h"
#include "core/schema/create_tables.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/win/crash_handler.h"
#include "platform/win/paths.h"

namespace {

// The settings key and database of each radio item, in item order.
struct Item {
  const char* caption;
  // Key passed to the constructor's folder lookup to fill the path box.
  const char* folderKey;
  schema::Database db;
};
// Array position is both the button id and the value ItemIndex returns. Entries must therefore
// stay in caption order.
const Item kItems[] = {
    {"C&lient Base", "Data", schema::Database::KLDS},
    {"&Activity Calendar", "Contact", schema::Database::CONTACT},
    {"&Imaging", "Imaging", schema::Database::IMAGING},
    {"&Shared", "Shared", schema::Database::SHARED},
};

// Frees the progress window however the run ends.
struct FreeForm {
  // Serves as the unique_ptr deleter, so the form's own Free runs instead of delete.
  void operator()(TForm* f) const { f->Free(); }
};

}  // namespace

TfmTableCreate::TfmTableCreate(QWidget* owner, FolderSetting folders)
    : TForm(owner), folders_(std::move(folders)) {
  setObjectName(QStringLiteral("fmTableCreate"));
  SetCaption(QStringLiteral("Create Tables"));
  HelpContext = 11200;  // its help page

  auto* layout = new QVBoxLayout(this);

  Label2 = new QLabel(QStringLiteral("NOTE! Existing tables will not be overwritten."), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Label2->setStyleSheet(QStringLiteral("color: #800000;"));  // maroon
  Label2->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label2);

  DatabaseRadioGroup = new QGroupBox(QStringLiteral("Select Database"), this);
  DatabaseRadioGroup->setObjectName(QStringLiteral("DatabaseRadioGroup"));
  auto* groupLayout = new QVBoxLayout(DatabaseRadioGroup);
  auto* buttons = new QButtonGroup(this);
  for (int i = 0; i < int(std::size(kItems)); ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(kItems[i].caption), DatabaseRadioGroup);
    buttons->addButton(b, i);
    groupLayout->addWidget(b);
    DatabaseItems << b;
  }
  // Starts on the first item, so FormShow fills the box with that item's folder.
  DatabaseItems.first()->setChecked(true);
  connect(buttons, &QButtonGroup::idClicked, this, [this](int) { DatabaseRadioGroupClick(); });
  layout->addWidget(DatabaseRadioGroup);

  Label1 = new QLabel(QStringLiteral("Folder location for tables"), this);
  dbPath = new QLineEdit(this);
  dbPath->setObjectName(QStringLiteral("dbPath"));
  Label1->setBuddy(dbPath);
  layout->addWidget(Label1);
  layout->addWidget(dbPath);

  auto* row = new QHBoxLayout;
  row->addStretch();
  OKBtn = new QPushButton(QStringLiteral("Cr&eate"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  OKBtn->setAutoDefault(true);
  CancelBtn = MakeModalButton(this, QStringLiteral("Cancel"), mrCancel, false, true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

  setMinimumWidth(380);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog
}

TfmTableCreate::~TfmTableCreate() = default;

int TfmTableCreate::ItemIndex() const {
  for (int i = 0; i < DatabaseItems.size(); ++i)
    if (DatabaseItems[i]->isChecked()) return i;
  // -1 when no button is checked.
  return -1;
}

void TfmTableCreate::SetItemIndex(int index) {
  // Out-of-range indexes are ignored. A valid index also refills the folder box, just as a click
  // does.
  if (index < 0 || index >= DatabaseItems.size()) return;
  DatabaseItems[index]->setChecked(true);
  DatabaseRadioGroupClick();
}

void TfmTableCreate::FormShow() {
  DatabaseRadioGroupClick();
  DatabaseRadioGroup->setFocus();
  // Moves focus on to the checked button inside the group.
  if (ItemIndex() >= 0) DatabaseItems[ItemIndex()]->setFocus();
}

void TfmTableCreate::DatabaseRadioGroupClick() {
  const int i = ItemIndex();
  if (i < 0) return;
  // With no lookup given, the box is emptied.
  dbPath->setText(folders_ ? folders_(QString::fromLatin1(kItems[i].folderKey)) : QString());
}

void TfmTableCreate::OKBtnClick() {
  const int item = ItemIndex();
  if (item < 0) return;

  std::unique_ptr<TfmProgress, FreeForm> progress(CreateForm<TfmProgress>(this));
  int gauge = 0;
  progress->Gauge1->setValue(gauge);
  progress->StatusLabel->setText(QStringLiteral("Creating Tables"));
  progress->show();
  emit gaugeChanged(gauge);
  // Lets the progress window paint before the busy work starts.
  ProcessMessages();

  // The statements work on the folder itself, not through an alias. The box
  // may hold the settings' Windows-form path; the files go to its local folder.
  const QString folder = PathMap::toLocal(dbPath->text().trimmed());
  QString failure;
  {
    TBusyCursor busy;
    try {
      // An empty box would otherwise mean the program's working folder.
      if (folder.isEmpty()) EngineError(DBIERR_INVALIDPATH);
      schema::CreateTables(folder, kItems[item].db, [&](const schema::TableDef& t) {
        // Tables with a zero step leave the gauge alone. For example, steps 10, 0 and 15 move it
        // to 10 and then 25, with two signals.
        if (t.gaugeStep == 0) return;
        gauge += t.gaugeStep;
        progress->Gauge1->setValue(gauge);
        emit gaugeChanged(gauge);
      });
    } catch (const EDatabaseError& e) {
      // What was made before the refusal stays; running again goes on from there.
      failure = e.Message();
    }
  }
  // The progress window is freed and the busy cursor has already ended before any error message
  // appears.
  progress.reset();
  // The engine's message goes to the program's handler for uncaught errors.
  if (!failure.isEmpty()) ReportUncaughtError(failure);
}
