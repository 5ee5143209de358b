/*
 * Implements the tracking-item steps that both tracking windows share: reading an item's key from
 * a list row, deleting an item or setting its completion date on UNDERW, and running the modal
 * item and notes editors. Delete and complete both go through one helper, which adds the same
 * five-column key WHERE clause to the statement it is given.
 */
#include "products/tracking/tracking_items.h"

#include "platform/db/query.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "products/tracking/tracking_edit_dialog.h"
#include "products/tracking/underwriting_notes_dialog.h"

// Kinds start at 1, so kind 3 reads texts[2], "Stock/Fund". A kind of 0, 6 or any negative value
// gives an empty string and never reads outside the table.
QString ProductKindText(int kind) {
  static const char* const texts[] = {"Policy", "Fixed Annuity", "Stock/Fund", "Variable Annuity", "Variable Life"};
  return kind >= 1 && kind <= 5 ? QString::fromLatin1(texts[kind - 1]) : QString();
}

TTrackingKey TrackingKeyOf(const TDataSet& row) {
  TTrackingKey k;
  k.ClientID = row.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  // DependentID and SequenceNo are narrowed to 16 bits to fit TTrackingKey, so a field value above
  // that range wraps.
  k.DependentID = int16_t(row.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  k.SequenceNo = int16_t(row.FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  k.FileType = row.FieldByName(QStringLiteral("FileType"))->AsInteger();
  k.UWType = row.FieldByName(QStringLiteral("UWType"))->AsString();
  return k;
}

namespace {

// Runs head followed by the key clause inside DataGuard and returns DataGuard's result. :p1 is
// bound only when first holds a value, so head must use :p1 exactly when first is given:
// CompleteTrackingItem passes a date for its :p1, and DeleteTrackingItem passes nothing.
bool runOnItem(const QString& head, const TTrackingKey& key, const QVariant& first = QVariant()) {
  return DataGuard([&] {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.SQL() << head
            << QStringLiteral("WHERE ClientID = :p2 and DependentID = :p3 and SequenceNo = :p4")
            << QStringLiteral("and FileType = :p5 and UWType = :p6");
    if (first.isValid()) q.ParamByName(QStringLiteral("p1"))->setValue(first);
    q.ParamByName(QStringLiteral("p2"))->setAsInteger(key.ClientID);
    q.ParamByName(QStringLiteral("p3"))->setAsInteger(key.DependentID);
    q.ParamByName(QStringLiteral("p4"))->setAsInteger(key.SequenceNo);
    q.ParamByName(QStringLiteral("p5"))->setAsInteger(key.FileType);
    q.ParamByName(QStringLiteral("p6"))->setAsString(key.UWType);
    q.ExecSQL();
  });
}

}  // namespace

bool DeleteTrackingItem(const TTrackingKey& key) { return runOnItem(QStringLiteral("DELETE FROM UNDERW"), key); }

bool CompleteTrackingItem(const TTrackingKey& key, const QDate& date) {
  return runOnItem(QStringLiteral("UPDATE UNDERW SET CompleteDate = :p1"), key, date);
}

bool EditTrackingItem(QWidget* owner, const TTrackingKey& key) {
  TfmProductTrackingEdit* f = CreateForm<TfmProductTrackingEdit>(owner);
  f->EditMode = 2;
  f->Key = key;
  // The form is freed right after ShowModal whatever the result, so only this boolean carries the
  // outcome out.
  const bool ok = f->ShowModal() == mrOk;
  f->Free();
  return ok;
}

bool EditTrackingNotes(QWidget* owner, const TTrackingKey& key, const QString& caption) {
  TfmUnderwritingNotes* f = CreateForm<TfmUnderwritingNotes>(owner);
  bool ok = false;
  // When Locate fails, the editor is never shown and false is returned, but the form is still
  // freed below.
  if (!f->Locate(key)) {
    MessageDlg(QStringLiteral("Error Opening Record"), mtError, mbOK);
  } else {
    f->SetCaption(caption);
    ok = f->ShowModal() == mrOk;
  }
  f->Free();
  return ok;
}
