// Spell checking on hunspell: the en_US dictionary and a user word list
// (USERDCT.TXT, one word a line) kept in a writable folder.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class SpellChecker {
 public:
  // dictionaryBase: path without extension of the .dic/.aff pair.
  SpellChecker(const QString& userFolder,
               const QString& dictionaryBase = QStringLiteral("/usr/share/hunspell/en_US"));
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // False when the dictionary could not be opened (every word then counts as
  // correct and `error()` says why).
  bool isValid() const;
  QString error() const { return error_; }

  // Words the user chose to ignore for this session count as correct too.
  bool check(const QString& word) const;
  QStringList suggest(const QString& word, int max = 10) const;
  void ignoreAll(const QString& word) { ignored_.insert(word); }
  // Adds to the user word list on disk and to the session.
  bool addToUserDictionary(const QString& word, QString* error = nullptr);

  QString userDictionaryPath() const { return userPath_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  QString userPath_;
  QString error_;
  QSet<QString> ignored_;
};
