/*
 * Records each message and input prompt in call order and answers them from the queues filled by
 * answer, type and cancelInput; the constructor makes the object the program's dialog service.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs() {
  previous_ = &dialogService();
  setDialogService(this);
}

ScriptedDialogs::~ScriptedDialogs() { setDialogService(nullptr); }

QStringList ScriptedDialogs::texts() const {
  QStringList out;
  for (const auto& m : messages_) out << m.text;
  return out;
}

int ScriptedDialogs::messageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                                TMsgDlgButtons buttons, int) {
  messages_.push_back({caption, msg, type, buttons});
  // An OK-only message needs no answer; a queued mrOk at the front is consumed, so a script may
  // include one or leave it out.
  if (buttons == mbOK || buttons == 0) {
    if (!answers_.empty() && answers_.front() == mrOk) answers_.pop_front();
    return mrOk;
  }
  if (answers_.empty()) {
    ADD_FAILURE() << "Unscripted question: " << msg.toStdString();
    return (buttons & mbNo) ? mrNo : mrCancel;
  }
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

bool ScriptedDialogs::inputQuery(const QString& caption, const QString& prompt, QString& value) {
  prompts << caption + QLatin1Char('|') + prompt;
  if (inputs_.empty()) {
    ADD_FAILURE() << "Unscripted input prompt: " << prompt.toStdString();
    return false;
  }
  auto in = inputs_.front();
  inputs_.pop_front();
  // A cancelled prompt leaves value untouched and returns false.
  if (in.first) value = in.second;
  return in.first;
}
