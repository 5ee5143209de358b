/*
 * Builds the spelling dialog and drives a scan of the document one unknown word at a time. pos_
 * marks where the scan resumes and word_ holds a selection over the word on show. Every button
 * acts on word_ and then calls next(), which moves pos_ on, or finish() when nothing is left.
 * Change All pairs are kept in changeAll_ and applied silently during later scanning, while Ignore
 * All and Add go to the SpellChecker so check() accepts the word from then on.
 */
#include "platform/richtext/spell_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/richtext/spell_checker.h"
#include "platform/ui/dialogs.h"

TSpellDlg::TSpellDlg(QTextDocument* doc, SpellChecker* checker, QWidget* parent)
    : TForm(parent), doc_(doc), checker_(checker) {
  setObjectName(QStringLiteral("WPSpellDlg1"));
  SetCaption(QStringLiteral("Check Spelling"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:")), 0, 0);
  NotInDictEdit = new QLineEdit;
  NotInDictEdit->setReadOnly(true);
  grid->addWidget(NotInDictEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Change to:")), 1, 0);
  ChangeToEdit = new QLineEdit;
  grid->addWidget(ChangeToEdit, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Suggestions:")), 2, 0, Qt::AlignTop);
  SuggestionsList = new QListWidget;
  grid->addWidget(SuggestionsList, 2, 1);
  auto* buttons = new QVBoxLayout;
  ChangeBtn = new QPushButton(QStringLiteral("&Change"));
  ChangeAllBtn = new QPushButton(QStringLiteral("Change A&ll"));
  IgnoreBtn = new QPushButton(QStringLiteral("&Ignore"));
  IgnoreAllBtn = new QPushButton(QStringLiteral("I&gnore All"));
  AddBtn = new QPushButton(QStringLiteral("&Add"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"));
  for (QPushButton* b : {ChangeBtn, ChangeAllBtn, IgnoreBtn, IgnoreAllBtn, AddBtn, CancelBtn}) {
    // Without auto-default, a focused button does not become the one Enter presses.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 3, 1);
  connect(ChangeBtn, &QPushButton::clicked, this, &TSpellDlg::ChangeBtnClick);
  connect(ChangeAllBtn, &QPushButton::clicked, this, &TSpellDlg::ChangeAllBtnClick);
  connect(IgnoreBtn, &QPushButton::clicked, this, &TSpellDlg::IgnoreBtnClick);
  connect(IgnoreAllBtn, &QPushButton::clicked, this, &TSpellDlg::IgnoreAllBtnClick);
  connect(AddBtn, &QPushButton::clicked, this, &TSpellDlg::AddBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(SuggestionsList, &QListWidget::currentTextChanged, ChangeToEdit, &QLineEdit::setText);
  // Double-clicking a suggestion changes the word at once.
  connect(SuggestionsList, &QListWidget::itemDoubleClicked, this, &TSpellDlg::ChangeBtnClick);
}

bool TSpellDlg::start() {
  started_ = true;
  pos_ = 0;
  if (!next()) {
    finish();
    return false;
  }
  return true;
}

int TSpellDlg::exec() {
  // If start() finds nothing, the complete message has already been shown and the dialog returns
  // mrOk without opening.
  if (!started_ && !start()) return mrOk;
  return ShowModal();
}

// Moves to the next word the dictionary does not know, applying Change All
// replacements on the way.
bool TSpellDlg::next() {
  // Words of letters, digits and inner apostrophes; words in capitals and
  // with digits are checked too.
  static const QRegularExpression wordRe(QStringLiteral("[\\p{L}\\p{N}]+(?:['\\x{2019}][\\p{L}]+)*"));
  for (QTextBlock b = doc_->findBlock(pos_); b.isValid(); b = b.next()) {
    const QString text = b.text();
    // Only the first block searched starts mid-text: with pos_ 120 in a block at 100, matching
    // begins at offset 20; later blocks start at 0.
    int from = std::max(0, pos_ - b.position());
    auto it = wordRe.globalMatch(text, from);
    while (it.hasNext()) {
      const auto m = it.next();
      const QString w = m.captured();
      QTextCursor c(doc_);
      c.setPosition(b.position() + int(m.capturedStart()));
      c.setPosition(b.position() + int(m.capturedEnd()), QTextCursor::KeepAnchor);
      // Change All pairs replace the text before any check, and the scan resumes after the
      // inserted text, so the replacement is not checked again.
      if (changeAll_.contains(w)) {
        c.insertText(changeAll_.value(w));
        pos_ = c.position();
        return next();
      }
      // Words that start and end with a digit are skipped: 123 is, 4th is still checked.
      if (w.front().isDigit() && w.back().isDigit()) continue;  // plain numbers
      if (checker_->check(w)) continue;
      word_ = c;
      // pos_ moves past the word, so Ignore resumes right after it.
      pos_ = c.selectionEnd();
      NotInDictEdit->setText(w);
      SuggestionsList->clear();
      const QStringList s = checker_->suggest(w, 10);
      SuggestionsList->addItems(s);
      ChangeToEdit->setText(s.isEmpty() ? w : s.first());
      if (!s.isEmpty()) SuggestionsList->setCurrentRow(0);
      return true;
    }
    // A block's length includes its separator, so this is the first position of the next block.
    pos_ = b.position() + b.length();
  }
  return false;
}

void TSpellDlg::finish() {
  // A null word_ makes every button handler return at once after the check is over.
  word_ = QTextCursor();
  MessageDlg(QStringLiteral("The spelling check is complete."), mtInformation, mbOK);
  // Called from start() before the dialog is shown, there is no modal result to set.
  if (IsModal()) SetModalResult(mrOk);
}

void TSpellDlg::ChangeBtnClick() {
  if (word_.isNull()) return;
  // insertText replaces the selection and leaves the cursor at the end of the new text, where the
  // scan resumes.
  word_.insertText(ChangeToEdit->text());
  pos_ = word_.position();
  if (!next()) finish();
}

void TSpellDlg::ChangeAllBtnClick() {
  if (word_.isNull()) return;
  // The key is the exact selected text, so only later occurrences spelled the same way, case
  // included, are changed.
  changeAll_.insert(word_.selectedText(), ChangeToEdit->text());
  ChangeBtnClick();
}

void TSpellDlg::IgnoreBtnClick() {
  if (word_.isNull()) return;
  if (!next()) finish();
}

void TSpellDlg::IgnoreAllBtnClick() {
  if (word_.isNull()) return;
  // The word joins the checker's session ignore set, so each later identical match counts as
  // correct.
  checker_->ignoreAll(word_.selectedText());
  if (!next()) finish();
}

void TSpellDlg::AddBtnClick() {
  if (word_.isNull()) return;
  // Additions are confirmed: a word in the user list is never flagged again.
  if (MessageDlg(QStringLiteral("Add \"%1\" to the user dictionary?").arg(word_.selectedText()), mtConfirmation,
                 mbYesNo) != mrYes)
    return;
  QString error;
  if (!checker_->addToUserDictionary(word_.selectedText(), &error)) {
    MessageDlg(error, mtError, mbOK);
    return;
  }
  if (!next()) finish();
}
