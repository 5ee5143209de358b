/*
 * Gives the notes editor of one activity row on top of the shared memo-notes editor. The
 * constructor passes the form's names and clear-note question to the base, tells it how to find
 * the person of the open row, and adds a date-and-time stamp entry to the Insert menu. The stamp
 * types text at the cursor and changes nothing else.
 */
#include "clients/activities/activity_notes.h"

#include <QAction>
#include <QMenu>

#include "clients/activities/activity_common.h"
#include "clients/notes/notes_pane.h"
#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"

TfmActivityNotes::TfmActivityNotes(QWidget* owner)
    : TMemoNotesEditor(owner, {"fmActivityNotes", "Activity Notes", "ActivityNotes", "ActivityNotesWindow",
                               kClearNoteQuestion, true}) {
  HelpContext = kActivityHelpContext;
  // The person key is read from the notes table's current row each time it is asked for. A
  // missing, closed or empty table gives an empty key.
  MergeWithPersonOf(*WPT, [this] {
    TDataSet* t = DSactivitynotes.DataSet();
    if (!t || !t->Active() || t->IsEmpty()) return TContactKey{};
    return TContactKey{t->FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                       int16_t(t->FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  });
  // "&Date And Time" stamps today and the time without asking.
  QAction* stamp = new QAction(QStringLiteral("&Date And Time"), this);
  stamp->setObjectName(QStringLiteral("DateTime1"));
  // insertAction places the new entry just before the existing DateAndTime1 command, so the two
  // sit side by side in Insert.
  WPT->Command(QStringLiteral("Insert1"))->menu()->insertAction(WPT->Command(QStringLiteral("DateAndTime1")), stamp);
  connect(stamp, &QAction::triggered, this, [this] { DateTime1Click(); });
}

void TfmActivityNotes::DateTime1Click() {
  // Either flag blocks the stamp, so a form opened read-only takes no text even when the editor
  // itself is writable.
  if (ReadOnly || WPT->isReadOnly()) return;
  const QDateTime now = WPT->clock();
  // Both parts come from the same clock reading, so the date and the time always agree. The text
  // goes in as plain text at the cursor.
  WPT->WPT->insertPlainText(FormatDateTime(QStringLiteral("m/d/yyyy"), now) + QStringLiteral(" - ") +
                            FormatDateTime(QStringLiteral("h:nna/p"), now));
}
