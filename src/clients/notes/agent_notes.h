// "Agent Notes": the agent's own notebook of named rich-text notes (table
// ANOTE, the description NoteID is the key). A single-instance child window
// of the main window (Agent > Notes and its tool button).
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QToolButton;
class TDBGrid;
class TFormStorage;
class TRichEditPanel;
class TfmMain;

inline constexpr int kAgentNotesHelpContext = 1250;

class TfmANoteList : public TForm {
  Q_OBJECT
 public:
  explicit TfmANoteList(QWidget* owner = nullptr);
  ~TfmANoteList() override;

  TTable DBanote;
  TDataSource DSanote;
  TDBGrid* db_note_desc = nullptr;  // "&Note Descriptions"
  TRichEditPanel* Panel = nullptr;  // the editor WPT with ruler, tools and status bar
  QToolButton* NewSBtn = nullptr;
  QToolButton* DeleteSBtn = nullptr;
  QToolButton* SaveWPToolButton = nullptr;
  QToolButton* CancelWPToolButton = nullptr;
  QToolButton* FileExitSBtn = nullptr;

  void NewSBtnClick();
  void SaveWPToolButtonClick();
  void CancelWPToolButtonClick();
  void DeleteSBtnClick();
  void FileExitSBtnClick() { Close(); }
  bool Editing() const;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  void showNote();
  void updateStates();
  void textModified(bool modified);
  void setTimer(bool enabled);
  bool loading_ = false;
  TFormStorage* storage_ = nullptr;
};

extern TfmANoteList* fmANoteList;

// Wires Agent > Notes ("Notes1") and its tool button to the window.
void RegisterAgentNotes(TfmMain& main);
