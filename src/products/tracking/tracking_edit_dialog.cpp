/*
 * Edits or creates one UNDERW tracking item in a modal record form. The opener sets Key and
 * EditMode; FormShow either finds the item by its five-part key and puts it in edit state, or
 * appends a blank row, and the data-aware controls work on that buffered row. Save pushes the
 * controls' text into the fields and posts, while FormClose cancels whatever was not posted and
 * closes the three tables. The type and user pickers are lookups over UWTYPES and the SYSTEMA user
 * table.
 */
#include "products/tracking/tracking_edit_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_link.h"
#include "products/dialog_rows.h"

TfmProductTrackingEdit::TfmProductTrackingEdit(QWidget* owner) : TRecordForm(owner) {
  setObjectName(QStringLiteral("fmProductTrackingEdit"));
  SetCaption(QStringLiteral("Product Tracking Information"));
  HelpContext = kTrackingEditHelpContext;
  // Both tables live in dbKLDS; the user table below comes from dbSYS, ordered by login.
  const std::pair<TTable*, const char*> tables[] = {{&DBunderw, "UNDERW"}, {&DBuwtypes, "UWTYPES"}};
  for (const auto& [t, name] : tables) {
    t->setDatabaseName(QStringLiteral("dbKLDS"));
    t->setTableName(QLatin1String(name));
  }
  DBusers.setDatabaseName(QStringLiteral("dbSYS"));
  DBusers.setTableName(QStringLiteral("SYSTEMA"));
  DBusers.setIndexFieldNames(QStringLiteral("UserLogin"));
  DSunderw.setDataSet(&DBunderw);
  DSuwtypes.setDataSet(&DBuwtypes);
  DSusers.setDataSet(&DBusers);

  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int r = 0;
  // Binds each control to its UNDERW field and adds its labelled row; the cast assumes every
  // control passed is a TDataControl. The returned label lets the user row be hidden.
  auto row = [&](QWidget* w, const char* name, const char* caption, const char* field) -> QLabel* {
    dynamic_cast<TDataControl*>(w)->setDataSource(&DSunderw);
    dynamic_cast<TDataControl*>(w)->setDataField(QLatin1String(field));
    return AddLabelledRow(g, r, w, name, caption);
  };
  db_uwtype = new TDBLookupComboBox(this);
  db_uwtype->setListSource(&DSuwtypes);
  db_uwtype->setKeyField(QStringLiteral("TypeID"));
  db_uwtype->setListField(QStringLiteral("TypeID;TypeName"));
  row(db_uwtype, "db_uwtype", "Tracking Type", "UWType");
  row(db_description = new TDBEdit(this), "db_description", "Description", "Description");
  row(db_start_date = new TDBDateEdit(this), "db_start_date", "Start Date", "StartDate");
  row(db_status_date = new TDBDateEdit(this), "db_status_date", "Status Date", "StatusDate");
  row(db_complete_date = new TDBDateEdit(this), "db_complete_date", "Complete Date", "CompleteDate");
  db_user_name = new TDBLookupComboBox(this);
  db_user_name->setListSource(&DSusers);
  db_user_name->setKeyField(QStringLiteral("UserLogin"));
  db_user_name->setListField(QStringLiteral("UserLogin"));
  LabelUserName = row(db_user_name, "db_user_name", "User Name", "UserName");
  LabelUserName->setObjectName(QStringLiteral("LabelUserName"));
  // Hidden until FormCreate finds a logged-in user and an open user table.
  db_user_name->setVisible(false);
  LabelUserName->setVisible(false);
  lay->addLayout(g);
  OKBtn = AddOkCancelRow(this, lay, "&Save", "OKBtn", &CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void TfmProductTrackingEdit::FormCreate() {
  // The user responsible can be chosen only where users log in.
  if (fmMain && !fmMain->State.UserLogin.isEmpty() && DataGuard([this] { DBusers.Open(); })) {
    db_user_name->setVisible(true);
    LabelUserName->setVisible(true);
    db_user_name->ReloadList();
  }
  DataGuard([this] { DBuwtypes.Open(); });
  // The lookup lists are reloaded after their tables open, so they hold the tables' rows.
  db_uwtype->ReloadList();
}

void TfmProductTrackingEdit::FormShow() {
  bool gone = false;
  DataGuard([&] {
    DBunderw.Open();
    // EditMode 2 is an existing item; any other value appends a new one.
    if (EditMode == 2) {
      if (DBunderw.FindKey({Key.ClientID, Key.DependentID, Key.SequenceNo, Key.FileType, Key.UWType}))
        DBunderw.Edit();
      else
        gone = true;
    } else {
      DBunderw.Append();
    }
  });
  if (gone) {
    // Deleted elsewhere since the list was read. The table now sits on
    // some other item (another client's, perhaps): close it, so that no
    // keystroke and no Save can reach that row.
    DBunderw.Close();
    MessageDlg(QString::fromUtf8(kMsgRecordDeleted), mtError, mbOK);
    SetModalResult(mrCancel);
  }
}

void TfmProductTrackingEdit::OKBtnClick() {
  // Each control first writes its pending text into its field; if one refuses its value, Save does
  // nothing and the dialog stays open.
  for (QWidget* w : {static_cast<QWidget*>(db_uwtype), static_cast<QWidget*>(db_description),
                     static_cast<QWidget*>(db_start_date), static_cast<QWidget*>(db_status_date),
                     static_cast<QWidget*>(db_complete_date), static_cast<QWidget*>(db_user_name)})
    if (!dynamic_cast<TDataControl*>(w)->UpdateData()) return;
  // The table is not editing when FormShow found the item gone and closed it, so Save just
  // cancels.
  if (DBunderw.State() != dsEdit && DBunderw.State() != dsInsert) {
    SetModalResult(mrCancel);
    return;
  }
  // Posting and flushing share one guard: the dialog closes with OK only if both succeed, and
  // otherwise it stays open.
  if (DataGuard([this] {
        DBunderw.Post();
        DBunderw.FlushBuffers();
      }))
    SetModalResult(mrOk);
}

void TfmProductTrackingEdit::FormClose(TCloseAction& action) {
  (void)action;
  // Cancel and the window's own close both end here, so changes that were never posted are
  // discarded, not written.
  if (DBunderw.State() == dsEdit || DBunderw.State() == dsInsert) DBunderw.Cancel();
  DBunderw.Close();
  DBuwtypes.Close();
  DBusers.Close();
}
