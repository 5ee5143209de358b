// "Activity Notes": the rich-text editor of the Notes of one ACTIVITY row.
// The opener points DSactivitynotes at its own table positioned on the row,
// optionally makes it read-only, and shows it modally; OK (or Yes through
// the close prompt) means the note was saved or cleared.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QToolButton;
class TFormStorage;
class TRichEditPanel;

inline constexpr const char* kClearNoteQuestion =
    "Clear Selected\rSelecting Yes will purge the contents of the current document\r\r Are you sure?";

class TfmActivityNotes : public TForm {
  Q_OBJECT

 public:
  explicit TfmActivityNotes(QWidget* owner = nullptr);
  ~TfmActivityNotes() override;

  TDataSource DSactivitynotes;
  TRichEditPanel* WPT = nullptr;
  QToolButton* SaveWPToolButton = nullptr;
  QToolButton* CancelWPToolButton = nullptr;
  QToolButton* ClearWPToolButton = nullptr;
  QToolButton* CloseWPToolButton = nullptr;
  bool ReadOnly = false;

  void SaveWPToolButtonClick();
  void CancelWPToolButtonClick();
  void ClearBtnClick();
  void CloseWPToolButtonClick() { Close(); }
  // "&Date And Time": today as "m/d/yyyy", " - " and the time as "h:nna/p".
  void DateTime1Click();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  bool editing() const;
  void postNote();
  void DSactivitynotesStateChange();
  void textChanged();
  bool prompted_ = false;
  bool hasNote_ = false;  // the row had a saved note when opened
  bool loading_ = false;
  TFormStorage* storage_ = nullptr;
  class TTimerEvent* timer_ = nullptr;  // the main window's ActNotesSBTimer
};
