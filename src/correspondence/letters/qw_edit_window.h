// "Quick Write Word Processor": the editor of the letter library QWRITE
// (named rich-text documents with merge fields).
#pragma once

#include <memory>

#include "platform/richtext/rich_document.h"
#include "platform/ui/form.h"

class QAction;
class QComboBox;
class QMenuBar;
class QPushButton;
class QTextEdit;
class TDataSet;
class TIniFile;
class TRichEditPanel;
class TTable;

class TfmQWEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmQWEdit(QWidget* owner = nullptr);
  ~TfmQWEdit() override;

  TIniFile* Ini = nullptr;  // fmMain's user settings file when left unset
  std::unique_ptr<TTable> DBqwrite;
  QComboBox* MergeDocumentList = nullptr;
  QPushButton* CloseBtn = nullptr;
  TRichEditPanel* qwMemo1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction *New1 = nullptr, *Delete1 = nullptr, *Copy1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr,
          *ChangeName1 = nullptr, *Properties1 = nullptr, *PageSetup1 = nullptr, *Print1 = nullptr,
          *Exit1 = nullptr, *Defaults1 = nullptr, *MailMergeField1 = nullptr, *SaveBtn = nullptr,
          *CancelBtn = nullptr;

  // Merge source, set by an opener that has rows to merge (the list
  // outputs set the open mailing list): the table and the text of a merge
  // field for its current row. With it, View > "Merge Pre&view" shows the
  // document merged with that row, read-only, instead of the editor.
  TDataSet* DBmergetable = nullptr;
  MergeTextFn MergeText;
  QAction* MergePreview1 = nullptr;
  QTextEdit* MergePreviewView = nullptr;
  void MergePreview1Click(bool on);

  // Whether the current row has changes not yet saved (the row "in edit").
  bool InEdit() const;
  // Finds a document by name and shows it; false (and the warning) when gone.
  bool FindDocument(const QString& name);
  // Asks "Save Changes?" when the text changed; Yes saves, No drops. False
  // when Yes could not save (the changes stay, still unsaved).
  bool AskToSave();
  void MergeDocumentListChange();
  void New1Click();
  void Delete1Click();
  void Copy1Click();
  void Save1Click();
  void CancelChangesClick();
  bool SaveAsFile(const QString& path);
  void SaveAs1Click();
  void ChangeName1Click();
  void Exit1Click();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  void buildMenus();
  void loadRow();
  bool writeRow();
  void updateButtons();
  void selectName(const QString& name);
  TIniFile* ini() const;
  bool editing_ = false;  // the row is in edit (text changed or new)
  std::unique_ptr<RichDocument> preview_;
  class TTimerEvent* timer_ = nullptr;  // the main window's QWTimer1
};
