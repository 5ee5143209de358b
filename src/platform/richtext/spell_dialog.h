// The spelling dialog: walks the text from its start, shows each word that is
// not in the dictionary with suggestions, and offers Change, Change All,
// Ignore, Ignore All, Add (after asking) and Cancel. A message says when the check is done.
#pragma once

#include "platform/ui/form.h"
#include <QHash>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextDocument;
class SpellChecker;

class TSpellDlg : public TForm {
  Q_OBJECT
 public:
  TSpellDlg(QTextDocument* doc, SpellChecker* checker, QWidget* parent = nullptr);

  // Finds the first unknown word; false (and the "complete" message) when
  // there is none. exec() calls it itself.
  bool start();
  int exec() override;

  QString currentWord() const { return word_.selectedText(); }
  QLineEdit* NotInDictEdit;
  QLineEdit* ChangeToEdit;
  QListWidget* SuggestionsList;
  QPushButton* ChangeBtn;
  QPushButton* ChangeAllBtn;
  QPushButton* IgnoreBtn;
  QPushButton* IgnoreAllBtn;
  QPushButton* AddBtn;
  QPushButton* CancelBtn;

 public slots:
  void ChangeBtnClick();
  void ChangeAllBtnClick();
  void IgnoreBtnClick();
  void IgnoreAllBtnClick();
  void AddBtnClick();

 private:
  bool next();
  void finish();

  QTextDocument* doc_;
  SpellChecker* checker_;
  QTextCursor word_;
  int pos_ = 0;
  QHash<QString, QString> changeAll_;
  bool started_ = false;
};
