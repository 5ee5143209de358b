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

// Hooks to the correspondence layer, empty until it registers them: the
// category's font and margins for a new note, and a merge field's text for
// the person's row.
using TApplyNotesDefaults = std::function<void(TRichEditPanel& panel, const QString& category)>;
using TMergeFieldText = std::function<QString(TDataSet& row, int number, const QString& name)>;
void SetNotesDefaultsHook(TApplyNotesDefaults hook);
void SetNotesMergeFieldHook(TMergeFieldText hook);
const TApplyNotesDefaults& NotesDefaultsHook();
const TMergeFieldText& NotesMergeFieldHook();
// What "Send Note As E-Mail" runs (the e-mail window); the button stays
// disabled without one.
using TSendNoteAsEmail = std::function<void(QWidget* owner, TContactKey person, const QString& description,
                                            const QByteArray& rtf)>;
void SetSendNoteAsEmailHook(TSendNoteAsEmail hook);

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
  QPushButton* SaveNoteBtn = nullptr;
  QPushButton* CancelNoteBtn = nullptr;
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
  // "&Merge Print...": the print dialog, then MergePrint with its copies.
  void MergePrint1Click();
  // Prints the note with its merge fields filled in, `copies` times. The
  // note is put into edit state for it (so a locked note is refused with
  // "Record Locked") and the edit is cancelled afterwards: the stored note
  // keeps its fields. Returns the pages printed.
  int MergePrint(int copies);
  void SendAsEmailSBtnClick();
  // Shows the current note again (after a move, post or cancel).
  void ShowNote();
  // The once-a-second status bar: the panel's clock and keys, and panel 14
  // "Locked" or "Unlocked" by the note's lock mark while there are notes.
  void StatusBarTimer();

 private:
  void updateStates();
  void showLockState();
  void textModified(bool modified);
  void beforeEdit();
  QString headingName() const;
  TTable& notes_;
  TDataSet& person_;
  TOwnerKind kind_;
  bool loading_ = false;
  bool FPrintingNote = false;
};
