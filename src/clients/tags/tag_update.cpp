/*
 * Carries out a global tag change. ChangeTagList rewrites one comma-separated tag list, and
 * updateTable applies it batch by batch to one table, copying each write into LCLIENT.
 * UpdateTagsInTables runs that pass over CLIENT and then DEPEND. TfmTagUpdate is the dialog over
 * them, and its radio group's ids double as the mode values. OK either confirms and calls
 * UpdateTags, which feeds a cancellable progress window through the callback, or lists matching
 * clients in a filtered grid that stays hidden until then.
 */
#include "clients/tags/tag_update.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "clients/contact_fields.h"
#include "core/dialogs/progress_window.h"
#include "core/helpers/text_helpers.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {

const QString KLDS = QStringLiteral("dbKLDS");
// Rows written per transaction: small enough that Cancel answers at once,
// large enough that the disk is not synced for every row.
constexpr int kBatchRows = 500;
// The longest tag list kept: ChangeTagList cuts its result to this, and both edit fields accept no
// more.
constexpr int kTagLength = 40;

// One table's pass; false when a database error ended it (shown).
bool updateTable(const QString& table, const QString& from, const QString& to, int mode,
                 const TTagProgress& progress, TTagUpdateResult& result) {
  // The rows that may hold the word, in key order; each batch reads its rows
  // again inside its transaction, so a tag changed meanwhile elsewhere is
  // worked on as it now stands.
  std::vector<QVariantList> keys;
  {
    // The key list comes from a read-only transaction that is rolled back; all writes happen later
    // in the separate batch transactions.
    TTransaction read;
    read.AddTable(KLDS, table);
    read.Start();
    keys = read.Select(table,
                       QStringLiteral("SELECT ClientID, DependentID FROM %t WHERE instr(upper(Tag), upper(?)) > 0 "
                                      "ORDER BY ClientID, DependentID"),
                       {from});
    read.Rollback();
  }
  // The first report, with done 0, gives the caller the table's size. A Cancel there sets
  // cancelled before anything is written.
  const qint64 total = qint64(keys.size());
  if (progress && !progress(table, 0, total)) {
    result.cancelled = true;
    return true;
  }
  // With 1200 keys the batches cover keys 0-499, 500-999 and 1000-1199. The progress calls after
  // them report 500, 1000 and 1200 of 1200.
  for (qint64 first = 0; first < total; first += kBatchRows) {
    const qint64 last = std::min(total, first + kBatchRows) - 1;
    TTransaction tr;
    tr.AddTable(KLDS, table);
    // LCLIENT joins the same transaction, so each tag written here and its LCLIENT copy are
    // committed together.
    tr.AddTable(KLDS, QStringLiteral("LCLIENT"));
    tr.Start();
    // The batch is bounded by whole contact keys, not by client numbers: the
    // rows of one household may fall on both sides of a boundary, and a row
    // read by two batches would have its tag changed twice.
    const QVariantList& lo = keys[size_t(first)];
    const QVariantList& hi = keys[size_t(last)];
    // instr matches the word anywhere in the text, so a row tagged "ABC" also comes back for "AB".
    // ChangeTagList then finds no whole item equal to it and the row is skipped.
    const auto rows = tr.Select(
        table,
        QStringLiteral("SELECT ClientID, DependentID, Tag FROM %t WHERE (ClientID, DependentID) BETWEEN (?, ?) AND "
                       "(?, ?) AND instr(upper(Tag), upper(?)) > 0 ORDER BY ClientID, DependentID"),
        {lo.value(0), lo.value(1), hi.value(0), hi.value(1), from});
    qint64 changed = 0;
    for (const QVariantList& row : rows) {
      QString tag;
      if (!ChangeTagList(row.value(2).toString(), from, to, mode, tag)) continue;
      // A list emptied by Delete is stored as NULL rather than an empty string, which also keeps
      // the row out of the list query's Tag IS NOT NULL.
      const QVariant value = tag.isEmpty() ? QVariant() : QVariant(tag);
      const std::vector<QVariant> args{value, row.value(0), row.value(1)};
      tr.Exec(table, QStringLiteral("UPDATE %t SET Tag = ? WHERE ClientID = ? AND DependentID = ?"), args);
      tr.Exec(QStringLiteral("LCLIENT"), QStringLiteral("UPDATE %t SET Tag = ? WHERE ClientID = ? AND DependentID = ?"),
              args);
      ++changed;
    }
    tr.Commit();
    result.changed += changed;
    if (progress && !progress(table, last + 1, total)) {
      result.cancelled = true;
      return true;
    }
  }
  return true;
}

}  // namespace

// The match must equal a whole item, ignoring case, and only the first such item changes. Example:
// "A,B,C" with from "b" gives "A,X,C" for to "X" in Modify and "A,C" in Delete; deleting the only
// item gives "". Any mode other than tuDelete replaces. The joined text is cut at 40 characters,
// which may end inside an item.
bool ChangeTagList(const QString& tags, const QString& from, const QString& to, int mode, QString& result) {
  QStringList items;
  if (!tags.isEmpty()) SplitCommaList(items, tags);
  int found = -1;
  for (int i = 0; i < items.size(); ++i)
    if (items[i].compare(from, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  if (found < 0) return false;
  if (mode == tuDelete) items.removeAt(found);
  else items[found] = to;
  result = items.join(QLatin1Char(',')).left(kTagLength);
  return true;
}

// An exception from a table's pass is counted in failures and shown, and the next table is still
// tried; only a cancel stops the loop.
TTagUpdateResult UpdateTagsInTables(const QString& from, const QString& to, int mode, const TTagProgress& progress) {
  TTagUpdateResult result;
  if (from.isEmpty()) return result;  // no item is empty: nothing can match
  for (const QString table : {QStringLiteral("CLIENT"), QStringLiteral("DEPEND")}) {
    try {
      updateTable(table, from, to, mode, progress, result);
    } catch (const std::exception& e) {
      ++result.failures;
      ShowDataError(e);
    }
    if (result.cancelled) break;
  }
  return result;
}

// ------------------------------------------------------------------ dialog

TfmTagUpdate::TfmTagUpdate(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmTagUpdate"));
  SetCaption(QStringLiteral("Global Tag Update"));
  HelpContext = kTagUpdateHelpContext;

  auto* typeBox = Named(new QWidget(this), "UpdateType", QStringLiteral("Update Type"));
  auto* typeLayout = new QHBoxLayout(typeBox);
  UpdateType = new QButtonGroup(this);
  ModifyRadio = Named(new QRadioButton(QStringLiteral(" &Modify"), typeBox), "UpdateType0");
  DeleteRadio = Named(new QRadioButton(QStringLiteral(" &Delete"), typeBox), "UpdateType1");
  ListRadio = Named(new QRadioButton(QStringLiteral(" &List"), typeBox), "UpdateType2");
  // Ids 0, 1 and 2 equal tuModify, tuDelete and tuList. That lets Mode() return checkedId as it is
  // and lets UpdateTypeClick index its captions by it.
  int id = 0;
  for (QRadioButton* r : {ModifyRadio, DeleteRadio, ListRadio}) {
    UpdateType->addButton(r, id++);
    typeLayout->addWidget(r);
  }
  ModifyRadio->setChecked(true);

  FromLabel = Named(new QLabel(QStringLiteral("Tag &From"), this), "FromLabel", QStringLiteral("Tag From"));
  TagFrom = Named(new QLineEdit(this), "TagFrom", QStringLiteral("Tag From"));
  ToLabel = Named(new QLabel(QStringLiteral("Tag &To"), this), "ToLabel", QStringLiteral("Tag To"));
  TagTo = Named(new QLineEdit(this), "TagTo", QStringLiteral("Tag To"));
  for (QLineEdit* e : {TagFrom, TagTo}) {
    e->setMaxLength(kTagLength);
    e->setToolTip(QStringLiteral("Enter only one tag value"));
    KeepUpperCase(e);
  }
  FromLabel->setBuddy(TagFrom);
  ToLabel->setBuddy(TagTo);
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
  OKBtn->setDefault(true);
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");

  ResultSet.setDatabaseName(KLDS);
  ResultSet.SQL() << QStringLiteral("SELECT Tag,PreferredPhone,LastName,FirstName,MI,Company,ClientID ")
                  << QStringLiteral("FROM CLIENT WHERE Tag IS NOT NULL") << QStringLiteral("ORDER BY Tag,PreferredPhone");
  ResultSet.AddCalcField(QStringLiteral("Name"), ftString, 60);
  ResultSet.OnCalcFields = [](TDataSet& d) {
    d.FieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("%1 %2 %3").arg(
        d.FieldByName(QStringLiteral("FirstName"))->AsString(), d.FieldByName(QStringLiteral("MI"))->AsString(),
        d.FieldByName(QStringLiteral("LastName"))->AsString()));
  };
  // The filter reads TagFrom's current text for each record checked. AllItemsIn, given that text
  // and the row's Tag, decides which rows pass.
  ResultSet.OnFilterRecord = [this](TDataSet& d) {
    return AllItemsIn(TagFrom->text(), d.FieldByName(QStringLiteral("Tag"))->AsString());
  };
  DSresult.setDataSet(&ResultSet);
  ViewGrid = Named(new TDBGrid(this), "ViewGrid", QStringLiteral("Tagged Clients"));
  ViewGrid->setDataSource(&DSresult);
  ViewGrid->setReadOnly(true);
  ViewGrid->setColumns({{QStringLiteral("Tag"), QString(), 8 * 9},
                        {QStringLiteral("PreferredPhone"), QStringLiteral("Preferred Phone")},
                        {QStringLiteral("Name"), QString(), 20 * 8},
                        {QStringLiteral("Company"), QString(), 25 * 8},
                        {QStringLiteral("ClientID"), QStringLiteral("Client ID")}});
  ViewGrid->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(FromLabel, 0, 0);
  grid->addWidget(TagFrom, 0, 1);
  grid->addWidget(ToLabel, 1, 0);
  grid->addWidget(TagTo, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CloseBtn);
  auto* box = new QVBoxLayout(this);
  box->addWidget(typeBox);
  box->addLayout(grid);
  box->addLayout(buttons);
  box->addWidget(ViewGrid, 1);

  connect(UpdateType, &QButtonGroup::idClicked, this, [this](int) { UpdateTypeClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  SetCancelButton(CloseBtn);
  UpdateTypeClick();
  resize(420, sizeHint().height());
}

TfmTagUpdate::~TfmTagUpdate() {
  ViewGrid->setDataSource(nullptr);
  ResultSet.Close();
}

// checkedId is -1 when no button is checked, and that case falls back to Modify.
int TfmTagUpdate::Mode() const { return UpdateType->checkedId() < 0 ? tuModify : UpdateType->checkedId(); }

void TfmTagUpdate::SetMode(int mode) {
  // An id with no button leaves the checked button unchanged, but the labels are still refreshed.
  if (QAbstractButton* b = UpdateType->button(mode)) b->setChecked(true);
  UpdateTypeClick();
}

void TfmTagUpdate::UpdateTypeClick() {
  const int mode = Mode();
  // Only Modify needs a replacement word; Delete and List use TagFrom alone, under a caption that
  // names the action.
  ToLabel->setVisible(mode == tuModify);
  TagTo->setVisible(mode == tuModify);
  static const char* captions[] = {"Tag &From", "&Delete Tag", "L&ist Tag"};
  FromLabel->setText(QLatin1String(captions[mode]));
  FromLabel->setAccessibleName(AccessibleCaption(FromLabel->text()));
  TagFrom->setAccessibleName(AccessibleCaption(FromLabel->text()));
  ViewGrid->hide();
  // adjustSize lets the window shrink back once the To row or the grid is hidden.
  adjustSize();
}

void TfmTagUpdate::OKBtnClick() {
  // Both buttons stay off while the work runs, because the progress callback processes events and
  // they could otherwise be clicked during the update.
  OKBtn->setEnabled(false);
  CloseBtn->setEnabled(false);
  const int mode = Mode();
  if (mode == tuModify) {
    if (MessageDlg(QString::fromLatin1(kModifySelectedQuestion), mtConfirmation, mbYesNo) == mrYes) UpdateTags(tuModify);
  } else if (mode == tuDelete) {
    if (MessageDlg(QString::fromLatin1(kDeleteSelectedTagQuestion), mtConfirmation, mbYesNo) == mrYes)
      UpdateTags(tuDelete);
  } else {
    ListTag();
  }
  OKBtn->setEnabled(true);
  CloseBtn->setEnabled(true);
}

TTagUpdateResult TfmTagUpdate::UpdateTags(int mode) {
  TBusyCursor busy;
  // The flag is cleared first, so a Cancel from an earlier run does not stop this one at its first
  // report.
  cancel_.Reset();
  progress_ = CreateForm<TfmProgress>(this);
  progress_->ShowCancel(cancel_);
  progress_->StatusLabel->setText(QStringLiteral("Updating Tags"));
  progress_->show();
  ProcessMessages();
  const TTagUpdateResult result =
      UpdateTagsInTables(TagFrom->text(), TagTo->text(), mode, [this](const QString& table, qint64 done, qint64 total) {
        progress_->StatusLabel->setText(QStringLiteral("Updating %1: %2 of %3").arg(table).arg(done).arg(total));
        // Percent of the table's matching rows: 500 of 1200 shows 41, and a table with none shows
        // 100.
        progress_->Gauge1->setValue(total > 0 ? int(done * 100 / total) : 100);
        ProcessMessages();
        // Returning false makes updateTable stop at its next report, so earlier batches stay
        // committed.
        return !cancel_.Cancelled();
      });
  progress_->Free();
  progress_ = nullptr;
  return result;
}

void TfmTagUpdate::ListTag() {
  if (TagFrom->text().isEmpty()) {
    MessageDlg(QString::fromLatin1(kListTagValueMustBeEntered), mtInformation, mbOK);
    return;
  }
  TBusyCursor busy;
  // Closing and reopening with filtering on reads the rows again under the current TagFrom text.
  DataGuard([this] {
    ResultSet.Close();
    ResultSet.setFiltered(true);
    ResultSet.Open();
    ResultSet.First();
  });
  ViewGrid->show();
  // Grows the window to at least 360 pixels high for the grid, and never shrinks it.
  resize(width(), std::max(height(), 360));
}

void ShowTagUpdate(QWidget* owner) {
  auto* dlg = CreateForm<TfmTagUpdate>(owner);
  dlg->ShowModal();
  dlg->Free();
}
