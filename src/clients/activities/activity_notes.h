// "Activity Notes": the rich-text editor of the Notes of one ACTIVITY row.
// The opener points DSactivitynotes at its own table positioned on the row,
// optionally makes it read-only, and shows it modally; OK (or Yes through
// the close prompt) means the note was saved or cleared.
#pragma once

#include "clients/notes/memo_notes_editor.h"

inline constexpr const char* kClearNoteQuestion =
    "Clear Selected\rSelecting Yes will purge the contents of the current document\r\r Are you sure?";

class TfmActivityNotes : public TMemoNotesEditor {
  Q_OBJECT

 public:
  explicit TfmActivityNotes(QWidget* owner = nullptr);

  TDataSource DSactivitynotes;
  // "&Date And Time": today as "m/d/yyyy", " - " and the time as "h:nna/p".
  void DateTime1Click();

 protected:
  TDataSource& NotesSource() override { return DSactivitynotes; }
};
