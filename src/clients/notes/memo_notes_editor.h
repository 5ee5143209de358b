// A modal editor of the rich-text notes of one row (an activity's, a
// tracking item's): the notes panel bound to the row's "Notes", with the
// tool buttons "Save Changes", "Cancel Changes", "Clear all text and
// attributes" and "Close".
//
// Typing puts the row into edit state; Save, Cancel and Clear are enabled
// exactly while it is in edit state (Clear also needs a note that was
// saved before). Save posts the note and writes the table to disk; a post
// that fails shows the engine's message and keeps the editor open with the
// text, whether it came from Save, Clear or the "Save Changes?" question at
// closing.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QToolButton;
class TDataSet;
class TFormStorage;
class TRichEditPanel;
class TTimerEvent;

class TMemoNotesEditor : public TForm {
  Q_OBJECT

 public:
  ~TMemoNotesEditor() override;

  TRichEditPanel* WPT = nullptr;
  QToolButton* SaveWPToolButton = nullptr;
  QToolButton* CancelWPToolButton = nullptr;
  QToolButton* ClearWPToolButton = nullptr;
  QToolButton* CloseWPToolButton = nullptr;
  // The note can be read (and printed, copied) but not changed.
  bool ReadOnly = false;

  void SaveWPToolButtonClick();
  void CancelWPToolButtonClick();
  void ClearBtnClick();
  void CloseWPToolButtonClick() { Close(); }

 protected:
  // What the two editors say and do their own way.
  struct TKind {
    const char* objectName;
    const char* caption;
    const char* category;         // notes defaults, "Word Processing Defaults"
    const char* storageSection;   // window placement and the panel's view
    const char* clearQuestion;
    // "Save Changes?" offers Cancel too (which keeps the editor open), and a
    // note saved there answers Yes (No when dropped); otherwise Yes and No
    // only, answering OK and Cancel.
    bool promptWithCancel;
  };
  TMemoNotesEditor(QWidget* owner, const TKind& kind);

  // The data source of the notes row (its data set stands on the row).
  virtual TDataSource& NotesSource() = 0;
  TDataSet* NotesTable();
  bool Editing();

  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  bool postNote();
  void updateButtons();
  void textModified(bool modified);
  TKind kind_;
  bool closing_ = false;  // Save, Cancel or Clear decided how it closes
  bool hasNote_ = false;  // the row had a saved note when opened
  bool loading_ = false;
  TFormStorage* storage_ = nullptr;
  TTimerEvent* timer_ = nullptr;  // the main window's ActNotesSBTimer
};
