/*
 * Edits the ZIPCODE table of dbSHARED in a grid with a navigator, a sort choice and an incremental
 * search. DBzip and DSzip are owned by the form. The table opens in FormCreate, after which field
 * labels, masks and grid columns are set, and it closes in FormClose after any unfinished edit is
 * cancelled. Every post passes through DBzipBeforePost, which checks the zip code and state
 * whichever control made the change. The sort combo switches DBzip's index, and the search box
 * seeks the nearest key in that index.
 */
#include "core/zipcodes/zip_edit_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/db/data_source.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"

TfmZipEdit* fmZipEdit = nullptr;

TfmZipEdit::TfmZipEdit(QWidget* owner)
    : TForm(owner), DBzip(std::make_unique<TTable>()), DSzip(std::make_unique<TDataSource>()) {
  setObjectName(QStringLiteral("fmZipEdit"));
  SetCaption(QStringLiteral("Zip Codes"));
  HelpContext = kZipEditHelpContext;
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* sortLabel = new QLabel(QStringLiteral("Sort &By"), this);
  cSort = Named(new QComboBox(this), "cSort", QStringLiteral("Sort By"));
  cSort->addItems({QStringLiteral("ZipCode"), QStringLiteral("City")});
  sortLabel->setBuddy(cSort);
  auto* searchLabel = new QLabel(QStringLiteral("&Search"), this);
  cSearchValue = Named(new QLineEdit(this), "cSearchValue", QStringLiteral("Search"));
  searchLabel->setBuddy(cSearchValue);
  UpdateBtn = Named(new QPushButton(QStringLiteral("&Update"), this), "UpdateBtn");
  UpdateBtn->setToolTip(QStringLiteral("Update Client City, State, Zip"));
  // The Update button is built but kept hidden.
  UpdateBtn->setVisible(false);
  cCloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "cCloseBtn");
  top->addWidget(sortLabel);
  top->addWidget(cSort);
  top->addWidget(searchLabel);
  top->addWidget(cSearchValue, 1);
  top->addWidget(UpdateBtn);
  top->addWidget(cCloseBtn);
  outer->addLayout(top);
  db_zip_grid = Named(new TDBGrid(this), "db_zip_grid", QStringLiteral("Zip Codes"));
  outer->addWidget(db_zip_grid, 1);
  DBNavigator = Named(new TDBNavigator(this), "DBNavigator", QStringLiteral("Navigator"));
  DBNavigator->setHints({"Top", "Prior", "Next", "Bottom", "Add", "Delete", "Edit", "Save", "Cancel", "Refresh"});
  outer->addWidget(DBNavigator);
  // Makes the close button the form's cancel button.
  SetCancelButton(cCloseBtn);
  resize(560, 420);

  DeclareTables({{*DBzip, "dbSHARED", "ZIPCODE", {.source = DSzip.get()}}});
  DBzip->BeforePost = [this](TDataSet&) { DBzipBeforePost(); };
  // Rows change only after the navigator's Edit or Add.
  DSzip->setAutoEdit(false);
  db_zip_grid->setDataSource(DSzip.get());
  DBNavigator->setDataSource(DSzip.get());
  // After any navigator button, focus goes back to the grid.
  DBNavigator->OnClick = [this](TNavigateBtn) { db_zip_grid->setFocus(); };

  connect(cSort, &QComboBox::currentIndexChanged, this, [this] { cSortChange(); });
  connect(cSearchValue, &QLineEdit::textChanged, this, [this] { cSearchValueChange(); });
  connect(cCloseBtn, &QPushButton::clicked, this, [this] { Close(); });

  FormStorage1 = new TFormStorage(this, QStringLiteral("ZipCodeEditorWindow"));
  // The grid's column layout is stored and restored under the ZipCodeEditorWindow name.
  FormStorage1->KeepColumns(db_zip_grid);
}

TfmZipEdit::~TfmZipEdit() = default;

void TfmZipEdit::FormCreate() {
  // The field settings that follow need the fields of the open table.
  DBzip->Open();
  DBzip->FieldByName(QStringLiteral("ZipCode"))->setDisplayLabel(QStringLiteral("Zip Code"));
  DBzip->FieldByName(QStringLiteral("ZipCode"))->setEditMask(QStringLiteral("00000"));
  DBzip->FieldByName(QStringLiteral("State"))->setEditMask(QStringLiteral(">AA"));
  TField* sound = DBzip->FieldByName(QStringLiteral("CitySound"));
  sound->setDisplayLabel(QStringLiteral("City Phonetic"));
  sound->setVisible(false);
  // The grid lists its columns by name: the phonetic code is no column of
  // it, so it can neither be seen nor typed over (the stored layout of an
  // older grid may still name it; unknown names are dropped).
  db_zip_grid->setColumns({{QStringLiteral("ZipCode"), QStringLiteral("Zip Code")},
                           {QStringLiteral("City"), QStringLiteral("City")},
                           {QStringLiteral("State"), QStringLiteral("State")},
                           {QStringLiteral("County"), QStringLiteral("County")}});
  cSort->setCurrentIndex(0);
  FormStorage1->SetActive(true);
}

void TfmZipEdit::FormShow() { cSearchValue->setFocus(); }

// What the masks of the two fields demand, checked for every way a row is
// changed (grid cells take no mask of their own).
void TfmZipEdit::DBzipBeforePost() {
  TField* zip = DBzip->FieldByName(QStringLiteral("ZipCode"));
  static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
  // Exactly five digits are required: "12345" passes, while "1234" or "1234a" lead to
  // DatabaseError with kMsgMaskError.
  if (!fiveDigits.match(zip->AsString()).hasMatch()) DatabaseError(QString::fromLatin1(kMsgMaskError));
  TField* state = DBzip->FieldByName(QStringLiteral("State"));
  // A null state is allowed. Any other value is upper-cased before the check, so "ca" passes and
  // is stored as "CA", while "C1" fails.
  if (!state->IsNull()) {
    const QString st = state->AsString().toUpper();
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Z]{2}$"));
    if (!twoLetters.match(st).hasMatch()) DatabaseError(QString::fromLatin1(kMsgMaskError));
    if (st != state->AsString()) state->setAsString(st);
  }
}

void TfmZipEdit::cSortChange() {
  if (!DBzip->Active()) return;
  const int i = cSort->currentIndex();
  // Item 0 (ZipCode) uses the primary index. Any later item picks the index named By plus its
  // text, so City gives ByCity.
  DBzip->setIndexName(i <= 0 ? QString() : QStringLiteral("By") + cSort->itemText(i));
  // Clearing the search fires cSearchValueChange with empty text, which returns at once. The table
  // then starts at its first row in the new order.
  cSearchValue->clear();
  DBzip->First();
}

void TfmZipEdit::cSearchValueChange() {
  const QString text = cSearchValue->text();
  if (text.isEmpty() || !DBzip->Active()) return;
  if (DBzip->State() != dsBrowse) return;  // a row being changed keeps its place
  // Seeks the nearest key in the current index, so while sorted by city the text is matched
  // against City.
  DBzip->FindNearest({text});
}

void TfmZipEdit::FormClose(TCloseAction& action) {
  if (DBzip->Active()) {
    // An unfinished edit or insert is dropped before the table closes.
    if (DBzip->State() == dsEdit || DBzip->State() == dsInsert) DBzip->Cancel();
    DBzip->Close();
  }
  action = caFree;
}

void RegisterZipCodeCommands(TfmMain& main) {
  // The window is created with the main window as its owner.
  main.RegisterChildWindow<TfmZipEdit>(QStringLiteral("ZipCodeEditor1"), fmZipEdit,
                                       [&main] { return CreateForm<TfmZipEdit>(&main); });
}
