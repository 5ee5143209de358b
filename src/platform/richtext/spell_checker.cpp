/*
 * Wraps a hunspell handle behind a private Impl that also records the dictionary's byte encoding.
 * The constructor opens the .aff/.dic pair, records an error and leaves the handle null when
 * either is missing or fails, then loads the user word list. check() and suggest() encode each
 * word before asking hunspell; with a null handle every word counts as correct and suggestions are
 * empty.
 */
#include "platform/richtext/spell_checker.h"

#include <hunspell/hunspell.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

struct SpellChecker::Impl {
  Hunhandle* h = nullptr;
  bool utf8 = true;
  ~Impl() {
    if (h) Hunspell_destroy(h);
  }
  // Non-UTF-8 dictionaries get Latin-1, where Qt turns characters it cannot represent into '?'.
  QByteArray encode(const QString& s) const { return utf8 ? s.toUtf8() : s.toLatin1(); }
  QString decode(const char* s) const { return utf8 ? QString::fromUtf8(s) : QString::fromLatin1(s); }
};

SpellChecker::SpellChecker(const QString& userFolder, const QString& dictionaryBase)
    : d_(std::make_unique<Impl>()) {
  userPath_ = QDir(userFolder).filePath(QStringLiteral("USERDCT.TXT"));
  const QString aff = dictionaryBase + QStringLiteral(".aff");
  const QString dic = dictionaryBase + QStringLiteral(".dic");
  if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic)) {
    error_ = QStringLiteral("Spelling dictionary not found: %1").arg(QDir::toNativeSeparators(dic));
    return;
  }
  d_->h = Hunspell_create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
  if (!d_->h) {
    error_ = QStringLiteral("Spelling dictionary cannot be opened: %1").arg(QDir::toNativeSeparators(dic));
    return;
  }
  const QByteArray enc = QByteArray(Hunspell_get_dic_encoding(d_->h)).toUpper();
  // Any encoding name containing UTF-8 or UTF8, in any case, selects UTF-8.
  d_->utf8 = enc.contains("UTF-8") || enc.contains("UTF8");
  QFile user(userPath_);
  if (user.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : user.readAll().split('\n')) {
      // trimmed() also strips the \r left by the CRLF line ends that addToUserDictionary writes.
      const QString w = QString::fromUtf8(line).trimmed();
      if (!w.isEmpty()) Hunspell_add(d_->h, d_->encode(w).constData());
    }
  }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isValid() const { return d_->h != nullptr; }

bool SpellChecker::check(const QString& word) const {
  if (!d_->h || word.isEmpty() || ignored_.contains(word)) return true;
  return Hunspell_spell(d_->h, d_->encode(word).constData()) != 0;
}

QStringList SpellChecker::suggest(const QString& word, int max) const {
  QStringList out;
  if (!d_->h) return out;
  char** list = nullptr;
  const int n = Hunspell_suggest(d_->h, &list, d_->encode(word).constData());
  // At most max suggestions are kept, but the whole list of n is freed.
  for (int i = 0; i < n && out.size() < max; ++i) out << d_->decode(list[i]);
  if (list) Hunspell_free_list(d_->h, &list, n);
  return out;
}

bool SpellChecker::addToUserDictionary(const QString& word, QString* error) {
  const QString w = word.trimmed();
  if (w.isEmpty()) return false;
  // The folder is created first so the first addition can open the file.
  QDir().mkpath(QFileInfo(userPath_).absolutePath());
  QFile f(userPath_);
  if (!f.open(QIODevice::Append)) {
    if (error) *error = QStringLiteral("Cannot write the user dictionary %1").arg(QDir::toNativeSeparators(userPath_));
    return false;
  }
  f.write(w.toUtf8() + "\r\n");
  f.close();
  if (d_->h) Hunspell_add(d_->h, d_->encode(w).constData());
  return true;
}
