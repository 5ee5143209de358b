/*
 * Adds tracking items to one product: the user picks one or more types in a multi-select grid over
 * UWTYPES, gives a start date and a description, and OK appends one UNDERW row per picked type.
 * The opener sets ClientID, DependentID, SequenceNo and FileType before the dialog shows.
 * FormCreate opens the type query, FormShow resets the date and the picks, and FormClose closes
 * the query. Each row's status date is its start date moved forward by that type's StatusDays.
 */
#include "products/tracking/tracking_add_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/dialog_rows.h"
#include "platform/ui/split_panes.h"

TfmProductTrackingAdd::TfmProductTrackingAdd(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmProductTrackingAdd"));
  SetCaption(QStringLiteral("Add Tracking Records"));
  HelpContext = kTrackingAddHelpContext;
  QueryTypes.setDatabaseName(QStringLiteral("dbKLDS"));
  QueryTypes.SQL() << QStringLiteral("select * from uwtypes order by typeid");
  DStypes.setDataSet(&QueryTypes);
  auto* lay = new QVBoxLayout(this);
  Splitter1 = NamedSplitter(Qt::Vertical, this, "Splitter1");
  lay->addWidget(Splitter1, 1);
  TrackingList = Named(new TDBGrid(this), "TrackingList", QStringLiteral("Select Tracking Types"));
  TrackingList->setToolTip(QStringLiteral("Use control-click to select"));
  TrackingList->setReadOnly(true);
  TrackingList->setSelectionBehavior(QAbstractItemView::SelectRows);
  TrackingList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TrackingList->setDataSource(&DStypes);
  AddListPane(Splitter1, "ListPanel", TrackingList, QStringLiteral("Select Tracking Types"));
  auto* fields = new QWidget(Splitter1);
  fields->setObjectName(QStringLiteral("FieldsPanel"));
  auto* g = new QGridLayout(fields);
  g->setContentsMargins(0, 0, 0, 0);
  StartDateEdit = new TDBDateEdit(fields);
  DescriptionEdit = new QLineEdit(fields);
  DescriptionEdit->setMaxLength(64);
  int r = 0;
  AddLabelledRow(g, r, StartDateEdit, "StartDateEdit", "Start Date");
  AddLabelledRow(g, r, DescriptionEdit, "DescriptionEdit", "Description");
  g->setRowStretch(r, 1);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  OKBtn = AddOkCancelRow(this, lay, "&OK", "OKBtn", &CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  resize(420, 360);
  // Placement is not stored; only the height of the type list pane is kept, so the splitter
  // reopens where the user left it.
  FormStorage1 = new TFormStorage(this, QStringLiteral("ProductTrackingAddWindow"));
  FormStorage1->SetStorePlacement(false);
  FormStorage1->KeepSize(Splitter1->widget(0), Qt::Vertical, QStringLiteral("Splitter1_Position"));
}

void TfmProductTrackingAdd::FormCreate() {
  FormStorage1->SetActive(true);
  // The open runs under DataGuard, so a failure does not stop the dialog from being created.
  DataGuard([this] { QueryTypes.Open(); });
  TrackingList->setColumns({{QStringLiteral("TypeID"), QStringLiteral("Type ID")},
                            {QStringLiteral("TypeName"), QStringLiteral("Description")},
                            {QStringLiteral("StatusDays"), QStringLiteral("Status Days")}});
}

void TfmProductTrackingAdd::FormShow() {
  // Each showing starts from today's date, which the user may clear to leave the item's dates
  // unset.
  StartDateEdit->setDate(QDate::currentDate());
  // Types are chosen by the user's own clicks; the current row alone is no choice.
  TrackingList->clearSelection();
}

void TfmProductTrackingAdd::OKBtnClick() {
  const QModelIndexList selected = TrackingList->selectionModel() ? TrackingList->selectionModel()->selectedRows()
                                                                  : QModelIndexList();
  if (selected.isEmpty()) {
    // Nothing is added, and the dialog closes like after any OK.
    MessageDlg(QString::fromLatin1(kNoTypesSelected), mtInformation, mbOK);
    SetModalResult(mrOk);
    return;
  }
  // A cleared date gives an invalid QDate, which later skips both StartDate and StatusDate.
  const QDate start = StartDateEdit->IsBlank() ? QDate() : StartDateEdit->Date();
  TTable DBunderw;
  DeclareTables({{DBunderw, "dbKLDS", "UNDERW"}});
  // If UNDERW cannot be opened, nothing is written and the dialog stays open.
  if (!DataGuard([&DBunderw] { DBunderw.Open(); })) return;
  for (const QModelIndex& index : selected) {
    // Grid rows count from 0 and record numbers from 1, so picked row 0 is record 1; moving the
    // query there makes its TypeID and StatusDays the ones read below.
    QueryTypes.setRecNo(index.row() + 1);
    // A type the product already has is refused by the key; the others
    // are still added.
    DataGuard([&] {
      try {
        DBunderw.Append();
        DBunderw.FieldByName(QStringLiteral("ClientID"))->setAsInteger(ClientID);
        DBunderw.FieldByName(QStringLiteral("DependentID"))->setAsInteger(DependentID);
        DBunderw.FieldByName(QStringLiteral("SequenceNo"))->setAsInteger(SequenceNo);
        DBunderw.FieldByName(QStringLiteral("FileType"))->setAsInteger(FileType);
        DBunderw.FieldByName(QStringLiteral("UWType"))
            ->setAsString(QueryTypes.FieldByName(QStringLiteral("TypeID"))->AsString());
        // Every picked type gets the same description.
        DBunderw.FieldByName(QStringLiteral("Description"))->setAsString(DescriptionEdit->text());
        if (start.isValid()) {
          DBunderw.FieldByName(QStringLiteral("StartDate"))->setAsDate(start);
          // Example: StatusDays 30 puts the status date 30 days after the start date, and 0 makes
          // it equal to the start.
          DBunderw.FieldByName(QStringLiteral("StatusDate"))
              ->setAsDate(start.addDays(QueryTypes.FieldByName(QStringLiteral("StatusDays"))->AsInteger()));
        }
        DBunderw.Post();
      } catch (...) {
        if (DBunderw.State() == dsInsert) DBunderw.Cancel();
        throw;
      }
    });
  }
  // Writes the appended rows out before the table closes; the dialog closes with OK even when some
  // types were refused.
  DataGuard([&DBunderw] { DBunderw.FlushBuffers(); });
  DBunderw.Close();
  SetModalResult(mrOk);
}

void TfmProductTrackingAdd::FormClose(TCloseAction& action) {
  (void)action;
  QueryTypes.Close();
}
