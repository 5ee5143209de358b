/*
 * Implements the tracking types list and its add/edit dialog. The list shows UWTYPES in a
 * read-only grid. Add and Edit open the editor with a mode and the current TypeID, then refresh
 * the table after Save; Delete first checks UNDERW for items that still use the type. The editor
 * builds its rows in the constructor, fills the merge document choices in FormCreate, and loads
 * the old record in FormShow when editing. On Save it writes the type in one transaction and, when
 * editing, also renames the type in UNDERW items. The service-mode subclass only adds three
 * contact boxes, which the load and save steps reach through the boxes' object names.
 */
#include "products/tracking/tracking_types_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/dialog_rows.h"
#include "products/holdings/holding_ui.h"
#include "products/tracking/tracking_print.h"

TfmUWTypeLookupEdit::TfmUWTypeLookupEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmUWTypeLookupEdit"));
  SetCaption(QStringLiteral("Product Tracking Types"));
  HelpContext = kTrackingTypesHelpContext;
  DeclareTables({{DBuwtypes, "dbKLDS", "UWTYPES", {.source = &DSuwtypes}}});
  auto* lay = new QVBoxLayout(this);
  UWTypeGrid = Named(new TDBGrid(this), "UWTypeGrid", QStringLiteral("Tracking Types"));
  UWTypeGrid->setReadOnly(true);
  UWTypeGrid->setDataSource(&DSuwtypes);
  // Double-clicking a row closes the window with mrOk, just as a confirmed choice would.
  UWTypeGrid->OnDblClick = [this] { SetModalResult(mrOk); };
  lay->addWidget(UWTypeGrid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  AddBtn = Named(new QPushButton(QStringLiteral("&Add"), this), "AddBtn");
  EditBtn = Named(new QPushButton(QStringLiteral("&Edit"), this), "EditBtn");
  DeleteBtn = Named(new QPushButton(QStringLiteral("&Delete"), this), "DeleteBtn");
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn, PrintBtn, CloseBtn}) buttons->addWidget(b, 1);
  lay->addLayout(buttons);
  connect(AddBtn, &QPushButton::clicked, this, [this] { OpenTrackingTypeEditor(3); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { OpenTrackingTypeEditor(2); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintTrackingTypes(DBuwtypes); });
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  FormStorage1 = new TFormStorage(this, QStringLiteral("TrackingTypeListWindow"));
  resize(560, 320);
}

void TfmUWTypeLookupEdit::FormShow() {
  FormStorage1->SetActive(true);
  // The grid columns are set after the table is opened, so they can bind to the open table's
  // fields.
  DataGuard([this] { DBuwtypes.Open(); });
  UWTypeGrid->setColumns({{QStringLiteral("TypeID"), QStringLiteral("Type")},
                          {QStringLiteral("TypeName"), QStringLiteral("Description")},
                          {QStringLiteral("StatusDays"), QStringLiteral("Status Days")},
                          {QStringLiteral("MergeDocument"), QStringLiteral("Merge Document")}});
}

void TfmUWTypeLookupEdit::FormClose(TCloseAction& action) {
  (void)action;
  DBuwtypes.Close();
}

void TfmUWTypeLookupEdit::OpenTrackingTypeEditor(int mode) {
  // Nothing happens while the table is closed, and Edit does nothing on an empty table. Add is
  // still allowed on an empty table and then gets an empty OldTypeID.
  if (!DBuwtypes.Active() || (mode == 2 && DBuwtypes.IsEmpty())) return;
  // Service mode edits the carrier contact of a type too.
  TfmUWTypeEdit* f = holdings::ServiceMode() ? CreateForm<TfmUWTypeEditTarvico>(this) : CreateForm<TfmUWTypeEdit>(this);
  f->OldTypeID = DBuwtypes.IsEmpty() ? QString() : DBuwtypes.FieldByName(QStringLiteral("TypeID"))->AsString();
  f->EditMode = quint8(mode);
  const bool ok = f->ShowModal() == mrOk;
  f->Free();
  // The table is refreshed only after Save, so the grid shows the new or changed type.
  if (ok) DataGuard([this] { DBuwtypes.Refresh(); });
}

void TfmUWTypeLookupEdit::DeleteBtnClick() {
  if (!DBuwtypes.Active() || DBuwtypes.IsEmpty()) return;
  const QString type = DBuwtypes.FieldByName(QStringLiteral("TypeID"))->AsString();
  bool used = false;
  // If the usage lookup fails, the method returns without deleting, because it could not tell
  // whether the type is in use.
  if (!DataGuard([&] {
        TQuery q;
        q.setDatabaseName(QStringLiteral("dbKLDS"));
        q.SQL() << QStringLiteral("SELECT UWTYPE FROM UNDERW WHERE UWType = :ptypeid");
        q.ParamByName(QStringLiteral("ptypeid"))->setAsString(type);
        q.Open();
        used = !q.IsEmpty();
        q.Close();
      }))
    return;
  if (used) {
    MessageDlg(QString::fromLatin1(kTypeInUse), mtInformation, mbOK);
    return;
  }
  // Deletion needs both conditions: no UNDERW item may use the type, and the user must answer Yes.
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedItemQ), mtConfirmation, mbYesNo) != mrYes) return;
  DataGuard([this] {
    DBuwtypes.Delete();
    DBuwtypes.FlushBuffers();
  });
}

// ------------------------------------------------------------------ editor

TfmUWTypeEdit::TfmUWTypeEdit(QWidget* owner) : TRecordForm(owner) {
  setObjectName(QStringLiteral("fmUWTypeEdit"));
  HelpContext = kTrackingTypeEditHelpContext;
  auto* lay = new QVBoxLayout(this);
  // fields_ and nextRow_ keep the grid and its next free row, so AddContactFields can append rows
  // after the four standard ones.
  auto* g = fields_ = new QGridLayout;
  int& r = nextRow_;
  auto row = [&](QWidget* w, const char* name, const char* caption) { AddLabelledRow(g, r, w, name, caption); };
  row(TypeID = new QLineEdit(this), "TypeID", "Type ID");
  TypeID->setMaxLength(5);
  row(TypeName = new QLineEdit(this), "TypeName", "Description");
  TypeName->setMaxLength(40);
  row(MergeDocument = new QComboBox(this), "MergeDocument", "Merge Document");
  MergeDocument->setEditable(false);
  row(StatusDays = new QLineEdit(this), "StatusDays", "Status Days");
  // Status days accept -9999 to 9999. A blank box is allowed and is saved as null by OkBtnClick.
  StatusDays->setValidator(new QIntValidator(-9999, 9999, StatusDays));
  lay->addLayout(g);
  OkBtn = AddOkCancelRow(this, lay, "&Save", "OkBtn", &CancelBtn);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

// Called only from the subclass constructor, after the base constructor has placed the standard
// rows, so the contact rows appear below them. FormShow and OkBtnClick reach these boxes through
// their object names, which they use as UWTYPES column names.
void TfmUWTypeEdit::AddContactFields() {
  const struct {
    QLineEdit** box;
    const char* name;
    const char* caption;
    int length;
  } rows[] = {{&CompanyURL, "CompanyURL", "Company URL", 128},
              {&ContactPerson, "ContactPerson", "Contact Person", 40},
              {&ContactPhone1, "ContactPhone1", "Contact Phone", 12}};
  for (const auto& r : rows) {
    *r.box = new QLineEdit(this);
    (*r.box)->setMaxLength(r.length);
    AddLabelledRow(fields_, nextRow_, *r.box, r.name, r.caption);
  }
}

TfmUWTypeEditTarvico::TfmUWTypeEditTarvico(QWidget* owner) : TfmUWTypeEdit(owner) {
  setObjectName(QStringLiteral("fmUWTypeEditTarvico"));
  AddContactFields();
}

void TfmUWTypeEdit::FormCreate() {
  // The empty first entry lets a type have no merge document; OkBtnClick saves that empty choice
  // as null.
  MergeDocument->addItem(QString());
  // The Quick Write templates, when the letters table is there.
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  q.SQL() << QStringLiteral("SELECT Name FROM QWRITE ORDER BY NAME");
  // A std::exception while reading QWRITE is swallowed, and the list keeps the entries added so
  // far, at least the empty one.
  try {
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) MergeDocument->addItem(q.FieldByName(QStringLiteral("Name"))->AsString());
    q.Close();
  } catch (const std::exception&) {
  }
}

void TfmUWTypeEdit::FormShow() {
  if (EditMode == 2) {
    SetCaption(QStringLiteral("Edit Tracking Type"));
    DataGuard([this] {
      TQuery q;
      q.setDatabaseName(QStringLiteral("dbKLDS"));
      q.SQL() << QStringLiteral("SELECT * FROM UWTYPES WHERE TypeID = :ptypeid");
      q.ParamByName(QStringLiteral("ptypeid"))->setAsString(OldTypeID);
      q.Open();
      if (!q.IsEmpty()) {
        TypeID->setText(q.FieldByName(QStringLiteral("TypeID"))->AsString());
        TypeName->setText(q.FieldByName(QStringLiteral("TypeName"))->AsString());
        StatusDays->setText(q.FieldByName(QStringLiteral("StatusDays"))->AsString());
        const QString doc = q.FieldByName(QStringLiteral("MergeDocument"))->AsString();
        // A stored document that is no longer among the templates is appended, so the record's
        // current value is shown and saved back rather than lost.
        if (MergeDocument->findText(doc) < 0) MergeDocument->addItem(doc);
        MergeDocument->setCurrentIndex(MergeDocument->findText(doc));
        // The contact boxes are null in the standard editor and are skipped there.
        for (QLineEdit* e : {CompanyURL, ContactPerson, ContactPhone1})
          if (e) e->setText(q.FieldByName(e->objectName())->AsString());
      }
      q.Close();
    });
  } else {
    SetCaption(QStringLiteral("Add Tracking Type"));
  }
}

void TfmUWTypeEdit::OkBtnClick() {
  const QString id = TypeID->text().trimmed();
  if (id.isEmpty()) {
    MessageDlg(QStringLiteral("Field value required."), mtError, mbOK);
    return;
  }
  // Blank entries become null QVariants rather than 0 or empty strings; a status days text of " 12
  // " is stored as 12. Only TypeID and StatusDays are trimmed.
  const QVariant days = StatusDays->text().trimmed().isEmpty() ? QVariant() : QVariant(StatusDays->text().toInt());
  const QVariant name = TypeName->text().isEmpty() ? QVariant() : QVariant(TypeName->text());
  const QVariant doc = MergeDocument->currentText().isEmpty() ? QVariant() : QVariant(MergeDocument->currentText());
  // columns and values are kept parallel: each contact box appends its column name and its value
  // together.
  QStringList columns{QStringLiteral("TypeID"), QStringLiteral("TypeName"), QStringLiteral("StatusDays"),
                      QStringLiteral("MergeDocument")};
  std::vector<QVariant> values{id, name, days, doc};
  for (QLineEdit* e : {CompanyURL, ContactPerson, ContactPhone1})
    if (e) {
      columns << e->objectName();
      values.push_back(e->text().isEmpty() ? QVariant() : QVariant(e->text()));
    }
  // The type and every item that names it change together.
  const bool ok = DataGuard([&] {
    TTransaction tr;
    tr.AddTable(QStringLiteral("dbKLDS"), QStringLiteral("UWTYPES"));
    tr.AddTable(QStringLiteral("dbKLDS"), QStringLiteral("UNDERW"));
    tr.Start();
    if (EditMode == 2) {
      // For Edit with the four standard columns, joining with " = ?, " gives "UPDATE %t SET TypeID
      // = ?, TypeName = ?, StatusDays = ?, MergeDocument = ? WHERE TypeID = ?". OldTypeID is
      // appended as the last value, for the WHERE placeholder.
      tr.Exec(QStringLiteral("UWTYPES"),
              QStringLiteral("UPDATE %t SET %1 = ? WHERE TypeID = ?").arg(columns.join(QStringLiteral(" = ?, "))),
              [&] {
                std::vector<QVariant> all = values;
                all.push_back(OldTypeID);
                return all;
              }());
      // Every item that used the old id gets the new one. When the id is unchanged, the items are
      // rewritten with the same value.
      tr.Exec(QStringLiteral("UNDERW"), QStringLiteral("UPDATE %t SET UWType = ? WHERE UWType = ?"), {id, OldTypeID});
    } else {
      // For Add with four columns, one "?" plus ", ?" repeated three times gives "VALUES (?, ?, ?,
      // ?)". With the three contact boxes there are seven placeholders.
      tr.Exec(QStringLiteral("UWTYPES"),
              QStringLiteral("INSERT INTO %t (%1) VALUES (?%2)")
                  .arg(columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(int(columns.size()) - 1)),
              values);
    }
    tr.Commit();
  });
  // If the transaction fails, the dialog stays open with the user's entries still in place.
  if (ok) SetModalResult(mrOk);
}
