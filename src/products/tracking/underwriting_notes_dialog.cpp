/*
 * Binds the shared memo-notes editor to the UNDERW table. The caller first positions the table on
 * one item with Locate; the editor then works on that row through NotesSource. On close, the base
 * editor's close runs before the table is closed.
 */
#include "products/tracking/underwriting_notes_dialog.h"

#include "clients/notes/notes_pane.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_link.h"

TfmUnderwritingNotes::TfmUnderwritingNotes(QWidget* owner)
    : TMemoNotesEditor(owner, {"fmUnderwritingNotes", "Tracking Notes", "UnderwritingNotes",
                               "ProductTrackingNotesWindow", kClearNotesSure, false}) {
  HelpContext = kUnderwritingNotesHelpContext;
  DeclareTables({{DBunderw, "dbKLDS", "UNDERW"}});
  DSunderw.setDataSet(&DBunderw);
  // The merge person is built from the current row's ClientID and DependentID. When the table is
  // closed or empty, an empty key is used.
  MergeWithPersonOf(*WPT, [this] {
    if (!DBunderw.Active() || DBunderw.IsEmpty()) return TContactKey{};
    return TContactKey{DBunderw.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                       int16_t(DBunderw.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  });
}

bool TfmUnderwritingNotes::Locate(const TTrackingKey& key) {
  bool found = false;
  DataGuard([&] {
    DBunderw.Open();
    // found stays false when DataGuard catches an error while opening the table, so a failed open
    // reads the same as a missing item.
    found = DBunderw.FindKey({key.ClientID, key.DependentID, key.SequenceNo, key.FileType, key.UWType});
  });
  return found;
}

void TfmUnderwritingNotes::FormClose(TCloseAction& action) {
  // The base close runs first, while the table is still open and positioned on the item.
  TMemoNotesEditor::FormClose(action);
  DBunderw.Close();
}
