// The rich-text notes of one tracking item (UNDERW.Notes): the activity
// notes editor's handlers on the item's own table.
#pragma once

#include "clients/notes/memo_notes_editor.h"
#include "platform/db/table.h"
#include "products/tracking/tracking_items.h"

inline constexpr int kUnderwritingNotesHelpContext = 3033;
inline constexpr const char* kClearNotesSure =
    "Clear Selected\rSelecting Yes will purge the contents of the current document\r\rAre you sure?";

class TfmUnderwritingNotes : public TMemoNotesEditor {
  Q_OBJECT

 public:
  explicit TfmUnderwritingNotes(QWidget* owner = nullptr);

  TTable DBunderw;
  TDataSource DSunderw;

  // Positions the table on the item; false when it is missing.
  bool Locate(const TTrackingKey& key);

 protected:
  TDataSource& NotesSource() override { return DSunderw; }
  void FormClose(TCloseAction& action) override;
};
