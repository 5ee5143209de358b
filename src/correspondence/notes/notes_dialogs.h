// The small dialogs every notes editor shares: "Word Processing Defaults",
// "Merge Fields" and "Document Properties".
#pragma once

#include <optional>
#include <utility>

#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class RichDocument;
class TIniFile;

// "Word Processing Defaults": the caller sets Category and Ini, shows it
// modally and frees it. Save writes the six keys of the section Category.
class TfmWPSetup : public TForm {
  Q_OBJECT
 public:
  explicit TfmWPSetup(QWidget* owner = nullptr);

  QString Category;
  TIniFile* Ini = nullptr;  // the user settings file (fmMain's when left unset)

  QComboBox* CategoryList = nullptr;
  QComboBox* FontList = nullptr;
  QLineEdit* FontSize = nullptr;
  QLineEdit *LM = nullptr, *RM = nullptr, *TM = nullptr, *BM = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;

  void LoadCategory();
  void CategoryListChange();
  void BitBtnOkClick();

 protected:
  void FormShow() override;

 private:
  TIniFile* ini() const;
};

// Opens "Word Processing Defaults" on a category.
void ShowWPSetup(QWidget* owner, const QString& category, TIniFile* ini = nullptr);

// "Merge Fields": the 69 entries; OK with an entry selected sets
// MergeFieldIndex (from 0) and MergeFieldName and closes with OK.
class TfmMergeFields : public TForm {
  Q_OBJECT
 public:
  explicit TfmMergeFields(QWidget* owner = nullptr);
  QListWidget* ListBox1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  int MergeFieldIndex = -1;
  QString MergeFieldName;
  void OKBtnClick();
};

// The picker as the editors take it: (number, name) of the chosen entry.
std::optional<std::pair<int, QString>> PickMergeField(QWidget* owner);

// "Document Properties": title, comment and subject of a document.
class TfmWPProp : public TForm {
  Q_OBJECT
 public:
  explicit TfmWPProp(QWidget* owner = nullptr);
  QLineEdit* Title = nullptr;
  QLineEdit* Comment = nullptr;
  QLineEdit* Subject = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};
// Loads the dialog from the document, shows it and writes back on OK.
bool EditDocumentProperties(QWidget* owner, RichDocument& doc);
