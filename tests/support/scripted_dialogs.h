// A dialog service for tests: records every message and input prompt and
// answers them from a script, so that no test blocks on a modal window.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/ui/dialogs.h"

struct ShownMessage {
  QString caption;
  QString text;
  TMsgDlgType type;
  TMsgDlgButtons buttons;
};

class ScriptedDialogs : public DialogService {
 public:
  // Installs itself as the program's dialog service; the destructor restores
  // the previous one.
  ScriptedDialogs();
  ~ScriptedDialogs() override;

  // Queues the answer to the next question (a message with any button other
  // than OK alone). A question with no queued answer fails the test and is
  // answered No (or Cancel when there is no No button).
  void answer(int modalResult) { answers_.push_back(modalResult); }
  // Queues the text typed into the next input prompt; nullopt-like: cancel().
  void type(const QString& text) { inputs_.push_back({true, text}); }
  void cancelInput() { inputs_.push_back({false, QString()}); }

  const std::vector<ShownMessage>& messages() const { return messages_; }
  QStringList texts() const;
  // The last message's text, or "" when none was shown.
  QString last() const { return messages_.empty() ? QString() : messages_.back().text; }
  void clear() { messages_.clear(); }
  int pendingAnswers() const { return int(answers_.size() + inputs_.size()); }

  int messageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                 TMsgDlgButtons buttons, int helpCtx) override;
  bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;

  QStringList prompts;  // caption + "|" + prompt of every input prompt shown

 private:
  std::vector<ShownMessage> messages_;
  std::deque<int> answers_;
  std::deque<std::pair<bool, QString>> inputs_;
  DialogService* previous_ = nullptr;
};
