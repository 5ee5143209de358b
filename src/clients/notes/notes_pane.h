// The notes of one person (a client, or a dependent or employee) as the
// client window's notes page and the dependent editor's notes tab show them:
// the list of CNOTE rows on the left, the current note in the rich-text
// panel on the right, and the note lock. A locked note (its document's
// comment is the letter L) can be read, printed and sent, never changed or
// deleted.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <stdexcept>

#include "clients/contact_key.h"
#include "platform/db/data_source.h"
#include "platform/db/db_error.h"
#include "platform/richtext/rich_edit_panel.h"

class QAbstractButton;
class QAction;
class QPushButton;
class QToolButton;
class TDBGrid;
class TTable;

inline constexpr const char* kRecordLocked = "Record Locked";
inline constexpr const char* kCannotDeleteLockedNote = "You cannot delete a locked note record";
inline constexpr const char* kNoteLockQuestion =
    "Note Lock selected.  You will not be able to\rmodify the contents of this note later.\r\rAre you sure?";
inline constexpr const char* kSaveChanges = "Save Changes?";
inline constexpr const char* kDeleteNoteQuestion = "Delete selected, are you sure ?";
inline constexpr const char* kPrintNameAndDescription = "Print Name and Description?";
inline constexpr const char* kPrintDescription = "Print Description?";

// A refused edit or delete of a locked note.
class ENoteLocked : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// True when an RTF note document carries the lock mark.
bool IsNoteLocked(const RichDocument& doc);
// The line a lock writes into the note: with a login "This note was locked
// <mm/dd/yyyy hh:nn:ss> by <login>", without one the time only.
QString NoteLockLine(const QDateTime& when, const QString& login);

// Merge fields of a note kept with a person's record elsewhere (an
// activity, a tracking item): their text comes from the person's LCLIENT
// row, found by the key when the note is merged; without the person only
// date and time fields give text.
void MergeWithPersonOf(TRichEditPanel& panel, std::function<TContactKey()> person);

// What "Send Note As E-Mail" runs (the e-mail window); the button stays
// disabled without one.
using TSendNoteAsEmail = std::function<void(QWidget* owner, TContactKey person, const QString& description,
                                            const QByteArray& rtf)>;
void SetSendNoteAsEmailHook(TSendNoteAsEmail hook);

// What the agent's notes and a person's notes do alike with a notes table
// shown one note at a time in a rich-text panel.
//
// True while the notes table has a row in edit or insert state.
bool EditingNote(const TDataSet& notes);
// A tool button `name` on the panel's tool bar, its hint also its text and
// accessible name, before `before` (at the end when null).
QToolButton* AddNoteTool(TRichEditPanel& panel, const char* name, const QString& hint, QAction* before = nullptr);
// Shows the current note's text, unmodified; without a note the panel is
// empty and read-only (nothing to type into). True when there is a note.
bool ShowNoteText(TRichEditPanel& panel, TTable& notes);
// Typing into the shown note starts its edit. A refused edit (a locked note,
// a row another workstation holds) runs `reshow` to put the stored note
// back once the keystroke is done: the document being typed into cannot be
// replaced under it.
void EditNoteOnTyping(QObject* context, TTable& notes, std::function<void()> reshow);
// Writes the edited note, typed text included, through to the file; false
// when the table refused it (the edit stays).
bool PostNote(TTable& notes);
// Asks, then deletes the current note; true when it was deleted.
bool DeleteNoteAsked(TTable& notes);

class TNotesPane : public QWidget {
  Q_OBJECT
 public:
  enum TOwnerKind { okClient, okDependent };
  // notes: the person's CNOTE rows (a detail table the owner opens);
  // person: the row whose key new notes take and whose fields merge.
  TNotesPane(TOwnerKind kind, TTable& notes, TDataSet& person, QWidget* parent = nullptr);
  ~TNotesPane() override;

  TDataSource DScnote;
  TDBGrid* NoteList = nullptr;
  QPushButton* AddNoteBtn = nullptr;
  QPushButton* DeleteNoteBtn = nullptr;
  // Save and Cancel: buttons under the list in the client window, tool
  // buttons of the notes panel (SaveWPToolButton, CancelWPToolButton) in
  // the dependent editor.
  QAbstractButton* SaveNoteBtn = nullptr;
  QAbstractButton* CancelNoteBtn = nullptr;
  QToolButton* NoteLockSBtn = nullptr;
  QToolButton* SendAsEmailSBtn = nullptr;
  TRichEditPanel* Panel = nullptr;
  QString Category;
  // The login written into the lock line ("" without logins).
  std::function<QString()> userLogin;
  // The printer the Print button prints on (the panel's own by default).
  std::function<QPrinter*()> printerFor;

  bool Editing() const;
  bool Locked() const;
  // Asks "Save Changes?" when a note is pending: Yes posts (flush: and
  // writes CNOTE to disk), No cancels. False when the post failed and the
  // note is still pending.
  bool SaveOrCancelPending(bool flush);
  // The same, raising the engine's error instead of showing it (for a
  // caller that must stop, such as a move to another client).
  void ResolvePending(bool flush);

  // Commands.
  void AddNoteBtnClick();
  void SaveNoteBtnClick();
  void CancelNoteBtnClick();
  void DeleteNoteBtnClick();
  void NoteLockSBtnClick();
  void PrintWPToolButtonClick();
  // "Quick Merge": a new note started from a letter of the library,
  // merged with the person when the dialog's "Automatic Merge" is checked.
  void QuickMergeSBtnClick();
  // Prints the note with its merge fields filled in, `copies` times. The
  // note is put into edit state for it (so a locked note is refused with
  // "Record Locked") and the edit is cancelled afterwards: the stored note
  // keeps its fields. Returns the pages printed.
  int MergePrint(int copies);
  void SendAsEmailSBtnClick();
  // Shows the current note again (after a move, post or cancel).
  void ShowNote();
  // The lock panel's text: "Locked" or "Unlocked" by the note's lock mark
  // while there are notes.
  QString LockText() const;

 private:
  void updateStates();
  // Posts the note and writes CNOTE to disk; a database error is shown and
  // the note stays pending.
  bool postNote();
  void textModified(bool modified);
  void beforeEdit();
  QString headingName() const;
  TTable& notes_;
  TDataSet& person_;
  TOwnerKind kind_;
  bool loading_ = false;
  bool FPrintingNote = false;
};
