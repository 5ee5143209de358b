/*
 * Implements data-aware Qt controls: one-line edits (plain or masked, date, currency), a check
 * box, two combo boxes, a memo and a label. Each control holds a link_ whose callbacks pull the
 * field's value into the widget (showValue) and push the widget's contents back (OnUpdateData). A
 * user change follows one pattern: if the link is not editing, call Edit (which may show the
 * record again), put the typed text back, then mark the link Modified. Leaving the control,
 * picking an item or toggling writes through UpdateData; when that returns false the control shows
 * the field again or selects the refused text. showing_ flags keep the handlers from reacting to
 * changes the control makes itself, and one application-wide event filter places the caret or
 * selection when any QLineEdit is entered.
 */
#include "platform/ui/data_controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/format/format.h"

// ---------------------------------------------------------------- edits

TDBCustomEdit::TDBCustomEdit(QWidget* parent) : QLineEdit(parent) {
  // Every box asks for the program-wide entry filter; only the first call installs it.
  InstallEntryFocusRules();
  link_.OnDataChange = [this] { showValue(); };
  // Passes the text through cased, so text that reached the box by setText is stored in the box's
  // case as well.
  link_.OnUpdateData = [this] { store(link_.Field(), cased(text())); };
  // Read-only state depends on both whether the dataset is active and whether it is editing, so
  // both changes resync it.
  link_.OnActiveChange = [this] { syncReadOnly(); };
  link_.OnEditingChange = [this] { syncReadOnly(); };
  connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { userEdited(t); });
}

// The edit form is used only while the box has the focus and the link can modify the field;
// otherwise the field's display text is shown.
QString TDBCustomEdit::textOf(TField* f, bool editing) const {
  // A value the box cannot change (a calculated age, a read-only column)
  // keeps its display format while the box has the focus.
  return editing && link_.CanModify() ? f->Text() : f->DisplayText();
}

void TDBCustomEdit::store(TField* f, const QString& text) { f->setAsString(text); }

void TDBCustomEdit::showValue() {
  // An unbound box keeps its own text untouched.
  if (!DataSource()) return;  // unbound: the text is the value
  TField* f = link_.Field();
  // focused_ chooses the edit form or the display form; no field clears the box.
  setText(f ? textOf(f, focused_) : QString());
  // Runs after every show because CanModify and the field's size can change with the record or the
  // dataset's state.
  syncReadOnly();
}

// An unbound box follows only the binding's read-only switch; a bound one follows whether the link
// can modify the field.
void TDBCustomEdit::syncReadOnly() {
  if (!DataSource()) {
    QLineEdit::setReadOnly(link_.ReadOnly());
    return;
  }
  QLineEdit::setReadOnly(!link_.CanModify());
  // An edit mask sets the length itself (and resets it when it goes).
  if (!inputMask().isEmpty()) {
    masked_ = true;
    return;
  }
  // A current length different from the one applied last was set by the window, so it becomes the
  // window's limit. The pass right after a mask is removed is skipped, because that length was
  // reset by the mask. Example: the window sets 10 and the field's size is 30, giving 10; a field
  // of size 5 then gives 5, and the window's 10 is kept.
  if (!masked_ && maxLength() != appliedLimit_) windowLimit_ = maxLength();
  masked_ = false;
  // A field MaxLength of 0 or less adds no limit.
  appliedLimit_ = link_.MaxLength() > 0 ? std::min(link_.MaxLength(), windowLimit_) : windowLimit_;
  setMaxLength(appliedLimit_);
}

void TDBCustomEdit::setCharCase(TEditCharCase c) { charCase_ = c; }

QString TDBCustomEdit::cased(const QString& text) const {
  switch (charCase_) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    default: return text;
  }
}

// Only user typing reaches here, because QLineEdit emits textEdited on typing and not on setText,
// so the setText below does not call this again.
void TDBCustomEdit::userEdited(const QString& edited) {
  // Typed letters take the box's case at once (the cursor stays put).
  const QString typed = cased(edited);
  if (typed != edited) {
    const int pos = cursorPosition();
    setText(typed);
    setCursorPosition(pos);
  }
  if (!DataSource()) return;
  if (!link_.Editing()) {
    // The caret is saved before Edit, because Edit may show the record again and move it.
    int pos = cursorPosition();
    // Edit (or the insert an empty table turns it into) re-shows the record;
    // the keystroke belongs to the new edit.
    if (!link_.Edit()) {
      showValue();
      return;
    }
    // Edit may have replaced the text; the typed text and the caret are put back.
    if (text() != typed) {
      setText(typed);
      setCursorPosition(pos);
    }
  }
  // Marks the change as pending, so that leaving the box or posting the dataset writes it.
  link_.Modified();
}

void TDBCustomEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Only the first focus-in since the last focus-out switches the box to its edit form.
  if (focused_) return;
  focused_ = true;
  // A box holding an unwritten change keeps the user's text.
  if (!DataSource() || link_.IsModified()) return;
  // Showing the value again puts the caret after the text: in a masked box
  // that is past its blanks, where nothing typed lands. The caret goes back
  // where entering the box put it (after Tab, the first blank).
  const int caret = cursorPosition();
  // Because focused_ is now true, this shows the field in its edit form.
  showValue();
  if (!inputMask().isEmpty()) setCursorPosition(caret);
}

void TDBCustomEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (!focused_) return;
  focused_ = false;
  if (!DataSource()) return;
  // When the write fails, the box keeps the refused text and selects it so it can be corrected.
  if (!UpdateData()) {
    selectAll();
    return;
  }
  // After a successful write the box shows the display form, unless the link still holds a change.
  if (!link_.IsModified()) showValue();
}

void TDBCustomEdit::keyPressEvent(QKeyEvent* e) {
  // Escape is taken only by a bound box with a pending change; in every other case it goes on to
  // QLineEdit.
  if (e->key() == Qt::Key_Escape && DataSource() && link_.IsModified()) {
    link_.Reset();
    selectAll();
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- masks

namespace {

// Per character of a masked box's text: whether it takes typing (false: a
// fixed character), read from QLineEdit::inputMask() ("000-000-0000;_").
std::vector<bool> typedPositions(const QString& inputMask) {
  // Drops the blank part after the last ";". Example "000-000-0000;_" gives 12 positions, of which
  // 3 and 7 are fixed.
  const QString body = inputMask.left(inputMask.lastIndexOf(QLatin1Char(';')));
  static const QString takesTyping = QStringLiteral("AaNnXx90Dd#HhBb");
  std::vector<bool> out;
  for (int i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    // Case marks take no position in the shown text.
    if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) continue;  // case only
    // An escaped character is one fixed position; the escape and the character after it are
    // consumed together.
    if (c == QLatin1Char('\\')) {
      ++i;
      out.push_back(false);
      continue;
    }
    out.push_back(takesTyping.contains(c));
  }
  return out;
}

// Where the typing goes in a masked box: its first blank (-1: none) and the
// end of its typed characters (0: none typed).
struct TMaskedFill {
  int firstBlank = -1;
  int typedEnd = 0;
};
// Reads the blank character from the end of inputMask(), which QLineEdit returns with ";blank"
// appended. Example "000-000-0000;_" showing "555-12_-____": typedEnd is 6 and firstBlank is 6. A
// gap such as "5_5" gives firstBlank 1 and typedEnd 3.
TMaskedFill maskedFill(const QLineEdit* box) {
  const std::vector<bool> typed = typedPositions(box->inputMask());
  const QChar blank = box->inputMask().back();
  const QString shown = box->displayText();
  TMaskedFill out;
  for (int i = 0; i < int(typed.size()) && i < shown.size(); ++i) {
    if (!typed[size_t(i)]) continue;
    if (shown[i] != blank) out.typedEnd = i + 1;
    else if (out.firstBlank < 0) out.firstBlank = i;
  }
  return out;
}

// Where entering a box puts the caret, for every one-line box of the
// program (masked or not, data-aware or not):
// - Tab, Backtab or a caption's letter into a box that holds a value
//   selects the whole value, so that typing replaces it. (Qt's masked box
//   puts the caret on its first blank instead, "0" + "120" giving "012";
//   a data-aware box shows its value again on entry, which leaves the caret
//   after it.) An empty masked box keeps the caret on its first blank.
// - A click past the typed text of a masked box, where nothing typed
//   lands (the blanks before it would stay empty), puts the caret on the
//   first blank; elsewhere the caret stays where the click fell.
class TEntryFocusRules : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Every event except a keyboard focus-in is passed on unchanged (returns false); this filter
  // only adjusts the caret.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) return enteredFromKeyboard(watched, static_cast<QFocusEvent*>(e));
    if (e->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
      return false;
    auto* box = qobject_cast<QLineEdit*>(watched);
    // A click is ignored on unmasked or read-only boxes, and when it made a selection by dragging.
    if (!box || box->inputMask().isEmpty() || box->isReadOnly() || box->hasSelectedText()) return false;
    const TMaskedFill fill = maskedFill(box);
    // Example: firstBlank 6 and typedEnd 6; a click at 10 moves the caret to 6, while a click at 4
    // or at 6 stays where it fell.
    if (fill.firstBlank >= 0 && box->cursorPosition() > fill.firstBlank && box->cursorPosition() >= fill.typedEnd)
      box->setCursorPosition(fill.firstBlank);
    return false;
  }

 private:
  // Mouse and programmatic focus keep Qt's caret; only Tab, Backtab and shortcuts are handled.
  bool enteredFromKeyboard(QObject* watched, QFocusEvent* e) {
    const Qt::FocusReason reason = e->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
      return false;
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The nested delivery sent below is let through, so that it reaches the box's own focus
    // handler.
    if (!box || box == delivering_) return false;
    // The box takes the focus first (showing its value, placing the caret
    // its way); the selection is set on what it then shows.
    QPointer<QLineEdit> guard = box;
    // The outer box being delivered is restored afterwards, so that nested entries each keep their
    // own.
    QLineEdit* outer = delivering_;
    delivering_ = box;
    QCoreApplication::sendEvent(box, e);
    delivering_ = outer;
    // Returns true so the original event is not delivered a second time; a box that lost focus or
    // holds no text gets no selection.
    if (!guard || !box->hasFocus() || box->text().isEmpty()) return true;
    // A masked box's text can hold only its fixed characters, so typedEnd decides; an untouched
    // masked box keeps the caret on its first blank.
    if (box->inputMask().isEmpty() || maskedFill(box).typedEnd > 0) box->selectAll();
    return true;
  }
  QLineEdit* delivering_ = nullptr;
};

}  // namespace

void InstallEntryFocusRules() {
  // The QPointer becomes null if the filter is destroyed, letting a later call install it again;
  // without a qApp, nothing is installed.
  static QPointer<QObject> filter;
  if (filter || !qApp) return;
  filter = new TEntryFocusRules(qApp);
  qApp->installEventFilter(filter);
}

// Example "!999-999-9999;1;_": the "!" is dropped, each "9" becomes Qt's "0" and "-" stays fixed.
// The result is "000-000-0000;_", with literal true at positions 3 and 7 and saveLiterals true.
TEditMask ParseEditMask(const QString& mask) {
  TEditMask m;
  if (mask.isEmpty()) return m;
  QStringList parts = mask.split(QLatin1Char(';'));
  // A ";" escaped inside the mask itself is rare enough to ignore.
  QString body = parts.value(0);
  // Only a second part of exactly "0" (spaces ignored) turns stored literals off.
  if (parts.size() > 1 && parts[1].trimmed() == QLatin1String("0")) m.saveLiterals = false;
  // A missing or empty third part gives "_" as the blank.
  QChar blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2][0] : QLatin1Char('_');
  static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\");
  QString out;
  for (int i = 0; i < body.size(); ++i) {
    QChar c = body[i];
    auto literal = [&](QChar ch) {
      // Characters that Qt would read as mask codes are escaped so that they show as fixed.
      if (qtSpecial.contains(ch)) out += QLatin1Char('\\');
      out += ch;
      m.literal.push_back(true);
    };
    switch (c.unicode()) {
      case '!': break;
      case '>':
        // "><" and "<>" both become Qt's "!", which turns case conversion off; a lone mark takes
        // no position and adds no literal entry.
        if (i + 1 < body.size() && body[i + 1] == QLatin1Char('<')) {
          out += QLatin1Char('!');
          ++i;
        } else {
          out += QLatin1Char('>');
        }
        break;
      case '<':
        if (i + 1 < body.size() && body[i + 1] == QLatin1Char('>')) {
          out += QLatin1Char('!');
          ++i;
        } else {
          out += QLatin1Char('<');
        }
        break;
      case '\\':
        // A backslash at the very end is dropped.
        if (i + 1 < body.size()) literal(body[++i]);
        break;
      case 'L': out += QLatin1Char('A'); m.literal.push_back(false); break;
      case 'l': out += QLatin1Char('a'); m.literal.push_back(false); break;
      case 'A': out += QLatin1Char('N'); m.literal.push_back(false); break;
      case 'a': out += QLatin1Char('n'); m.literal.push_back(false); break;
      case 'C': out += QLatin1Char('X'); m.literal.push_back(false); break;
      case 'c': out += QLatin1Char('x'); m.literal.push_back(false); break;
      case '0': out += QLatin1Char('9'); m.literal.push_back(false); break;
      case '9': out += QLatin1Char('0'); m.literal.push_back(false); break;
      case '#': out += QLatin1Char('#'); m.literal.push_back(false); break;
      default: literal(c); break;
    }
  }
  // A space blank is replaced by "_".
  m.qtMask = out + QLatin1Char(';') + (blank == QLatin1Char(' ') ? QLatin1Char('_') : blank);
  return m;
}

// This method is const because textOf calls it. The raw mask is cached, so the Qt mask is set
// again only when the field's mask differs; no field removes the mask.
void TDBEdit::applyMask(TField* f) const {
  QString mask = f ? f->EditMask() : QString();
  if (mask == appliedMask_) return;
  appliedMask_ = mask;
  mask_ = ParseEditMask(mask);
  const_cast<TDBEdit*>(this)->setInputMask(mask_.qtMask);
}

QString TDBEdit::textOf(TField* f, bool editing) const {
  applyMask(f);
  return TDBCustomEdit::textOf(f, editing);
}

void TDBEdit::store(TField* f, const QString& text) {
  applyMask(f);
  if (mask_.qtMask.isEmpty()) {
    TDBCustomEdit::store(f, text);
    return;
  }
  // What the user filled in, without the fixed characters.
  QString shown = displayText();
  QString filled;
  for (int i = 0; i < shown.size() && i < int(mask_.literal.size()); ++i)
    if (!mask_.literal[size_t(i)] && shown[i] != mask_.qtMask.back()) filled += shown[i];
  // A mask left untouched, or holding only spaces, clears the field rather than being refused.
  if (filled.trimmed().isEmpty()) {
    f->Clear();
    return;
  }
  // A partly filled mask is refused with kMsgMaskError.
  if (!hasAcceptableInput()) DatabaseError(QString::fromUtf8(kMsgMaskError));
  if (mask_.saveLiterals) {
    f->setAsString(text);
  } else {
    QString value;
    for (int i = 0; i < shown.size() && i < int(mask_.literal.size()); ++i)
      if (!mask_.literal[size_t(i)]) value += shown[i] == mask_.qtMask.back() ? QLatin1Char(' ') : shown[i];
    f->setAsString(value.trimmed());
  }
}

// ---------------------------------------------------------------- date edit

TDBDateEdit::TDBDateEdit(QWidget* parent) : TDBCustomEdit(parent) {
  setPlaceholderText(QStringLiteral("m/d/yyyy"));
}

QDate TDBDateEdit::ParseDate(const QString& text) {
  QString t = text.trimmed();
  // Matches only blanks and the separators / . _ -, so "  /  /    " is no date rather than an
  // error.
  static const QRegularExpression blank(QStringLiteral("^[\\s/._-]*$"));
  if (blank.match(t).hasMatch()) return QDate();
  QDate d;
  // The message quotes the trimmed text.
  if (!TryStrToDate(t, d) || !d.isValid()) DatabaseErrorFmt(kMsgInvalidDate, t);
  return d;
}

QDate TDBDateEdit::Date() const {
  // A bound box shows its field's date in the display format until the
  // user types into it.
  if (DataSource() && !link_.IsModified()) {
    TField* f = link_.Field();
    return f && !f->IsNull() ? f->AsDate() : QDate();
  }
  try {
    // An invalid date comes back for both blank and bad text; IsBlank tells the two apart.
    return ParseDate(text());
  } catch (const EDatabaseError&) {
    return QDate();
  }
}

void TDBDateEdit::setDate(const QDate& d) {
  if (DataSource()) {
    TField* f = link_.Field();
    // A bound box writes to the field only when Edit succeeds; otherwise nothing changes.
    if (f && link_.Edit()) d.isValid() ? f->setAsDate(d) : f->Clear();
    return;
  }
  setText(d.isValid() ? DateToStr(d) : QString());
}

bool TDBDateEdit::IsBlank() const {
  static const QRegularExpression blank(QStringLiteral("^[\\s/._-]*$"));
  return blank.match(text()).hasMatch();
}

QString TDBDateEdit::textOf(TField* f, bool editing) const {
  // A NULL field is an empty box in both forms.
  if (f->IsNull()) return QString();
  // Away from the box a date shows in its field's display format
  // ("mmm d, yyyy"); it is typed in the short date form.
  if (!editing && !f->DisplayFormat().isEmpty()) return f->DisplayText();
  return DateToStr(f->AsDate());
}

void TDBDateEdit::store(TField* f, const QString& text) {
  QDate d = ParseDate(text);
  if (d.isValid()) f->setAsDate(d);
  else f->Clear();
}

// ---------------------------------------------------------------- currency edit

TDBCurrencyEdit::TDBCurrencyEdit(QWidget* parent)
    : TDBCustomEdit(parent), displayFormat_(QStringLiteral("$,0.00;-$,0.00")) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TDBCurrencyEdit::setDisplayFormat(const QString& mask) {
  displayFormat_ = mask;
  if (DataSource()) showValue();
  else if (!Editing() && !unboundBlank_) setText(FormatFloat(displayFormat_, unboundValue_));
}

// Example: 12 becomes 10 and -1 becomes 0.
void TDBCurrencyEdit::setDecimalPlaces(int n) { decimals_ = std::clamp(n, 0, 10); }

QString TDBCurrencyEdit::editText(double v) const {
  QString mask = QStringLiteral("0");
  // Example: two decimals give the mask "0.00"; zero decimals give "0".
  if (decimals_ > 0) mask += QLatin1Char('.') + QString(decimals_, QLatin1Char('0'));
  return FormatFloat(mask, v);
}

// The steps run in a fixed order: parentheses, then minus, then "$". Example "($1,234.50)" becomes
// "$1,234.50", then "1,234.50", then "1234.50", giving -1234.5; "(-5)" flips twice and gives 5.
// "$" alone is refused, because it is not blank before the strip.
double TDBCurrencyEdit::ParseAmount(const QString& text, bool* blank) {
  QString t = text.trimmed();
  if (blank) *blank = t.isEmpty();
  if (t.isEmpty()) return 0;
  bool negative = false;
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    negative = true;
    t = t.mid(1, t.size() - 2).trimmed();
  }
  if (t.startsWith(QLatin1Char('-'))) {
    negative = !negative;
    t = t.mid(1).trimmed();
  }
  if (t.startsWith(QLatin1Char('$'))) t = t.mid(1).trimmed();
  // Thousands separators only between digit groups.
  static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  if (grouped.match(t).hasMatch()) t.remove(QLatin1Char(','));
  double v = 0;
  // A comma left outside proper groups ("1,23"), or an infinite or NaN result, is refused.
  if (t.isEmpty() || t.contains(QLatin1Char(',')) || !TryStrToFloat(t, v) || !std::isfinite(v))
    DatabaseErrorFmt(kMsgInvalidFloat, text.trimmed());
  return negative ? -v : v;
}

double TDBCurrencyEdit::Value() const {
  // An unbound box outside editing answers from the stored amount; otherwise the text is parsed,
  // which may throw.
  if (!DataSource() && !Editing()) return unboundBlank_ ? 0 : unboundValue_;
  return ParseAmount(text());
}

void TDBCurrencyEdit::setValue(double v) {
  if (DataSource()) {
    TField* f = link_.Field();
    if (f && link_.Edit()) f->setAsFloat(v);
    return;
  }
  unboundValue_ = v;
  unboundBlank_ = false;
  // While the user is in the box, the amount is shown in the plain edit form.
  setText(Editing() ? editText(v) : FormatFloat(displayFormat_, v));
}

QString TDBCurrencyEdit::textOf(TField* f, bool editing) const {
  if (f->IsNull()) return QString();
  return editing ? editText(f->AsFloat()) : FormatFloat(displayFormat_, f->AsFloat());
}

void TDBCurrencyEdit::store(TField* f, const QString& text) {
  bool blank = false;
  double v = ParseAmount(text, &blank);
  if (blank) f->Clear();
  else f->setAsFloat(v);
}

void TDBCurrencyEdit::focusInEvent(QFocusEvent* e) {
  // Read before the base handler sets focused_.
  bool was = Editing();
  TDBCustomEdit::focusInEvent(e);
  // The stored amount in its edit form, unless the box holds text that was
  // refused (or never read): that stays for the user to correct.
  const QString shown = unboundBlank_ ? QString() : FormatFloat(displayFormat_, unboundValue_);
  // Example: a stored 1234.5 shown as "$1,234.50" becomes "1234.50"; text that differs from that
  // rendering is left as it is.
  if (!DataSource() && !was && text() == shown) setText(unboundBlank_ ? QString() : editText(unboundValue_));
}

void TDBCurrencyEdit::focusOutEvent(QFocusEvent* e) {
  // Read before the base handler clears focused_, so was is true only when the box had the focus.
  bool was = Editing();
  TDBCustomEdit::focusOutEvent(e);
  if (DataSource() || !was) return;
  try {
    bool blank = false;
    double v = ParseAmount(text(), &blank);
    unboundBlank_ = blank;
    unboundValue_ = v;
    setText(blank ? QString() : FormatFloat(displayFormat_, v));
  } catch (const std::exception& ex) {
    // A refused text leaves the stored amount and blank flag unchanged; the text stays, selected.
    ShowDataError(ex);
    selectAll();
  }
}

// ---------------------------------------------------------------- check box

TDBCheckBox::TDBCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  link_.OnDataChange = [this] { showValue(); };
  link_.OnActiveChange = [this] { showValue(); };
  link_.OnUpdateData = [this] {
    TField* f = link_.Field();
    // Boolean fields take the check state itself; any other type takes the matching text value.
    if (f->DataType() == ftBoolean) f->setAsBoolean(isChecked());
    else f->setAsString(isChecked() ? valueChecked_ : valueUnchecked_);
  };
}

void TDBCheckBox::showValue() {
  TField* f = link_.Field();
  bool on = false;
  if (f && !f->IsNull()) {
    if (f->DataType() == ftBoolean) on = f->AsBoolean();
    else on = f->AsString().compare(valueChecked_, Qt::CaseInsensitive) == 0;
  }
  setChecked(on);
}

void TDBCheckBox::nextCheckState() {
  if (!DataSource()) {
    QCheckBox::nextCheckState();
    return;
  }
  // The wanted state is taken before Edit, because Edit may show the record again and change the
  // check.
  bool want = !isChecked();
  if (!link_.Edit()) {
    showValue();
    return;
  }
  setChecked(want);
  link_.Modified();
  // Writes at once; a refused write shows the field's value again.
  if (!UpdateData()) showValue();
}

// ---------------------------------------------------------------- combo box

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
  // Editable, to match the default csDropDown style.
  setEditable(true);
  link_.OnDataChange = [this] { showValue(); };
  link_.OnActiveChange = [this] { showValue(); };
  link_.OnUpdateData = [this] { link_.Field()->setAsString(storedValue()); };
  connect(this, &QComboBox::activated, this, [this](int i) { picked(i); });
  hookEditor();
}

void TDBComboBox::setStyle(TComboBoxStyle s) {
  style_ = s;
  setEditable(s == csDropDown);
  // Changing editability can replace the line edit, so the new one is hooked here.
  hookEditor();
  showValue();
}

void TDBComboBox::hookEditor() {
  QLineEdit* ed = lineEdit();
  // hooked_ makes sure each line edit is connected only once.
  if (!ed || ed == hooked_) return;
  hooked_ = ed;
  connect(ed, &QLineEdit::textEdited, this, [this](const QString& typed) {
    // Follows the same Edit-then-Modified pattern as the one-line edits.
    if (!DataSource() || showing_) return;
    if (!link_.Editing()) {
      if (!link_.Edit()) {
        showValue();
        return;
      }
      if (currentText() != typed) setEditText(typed);
    }
    link_.Modified();
  });
}

QStringList TDBComboBox::Items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

void TDBComboBox::setItems(const QStringList& items) {
  // Marks the rebuild of the list as the control's own change.
  showing_ = true;
  clear();
  addItems(items);
  showing_ = false;
  showValue();
}

void TDBComboBox::setValues(const QStringList& values) {
  values_ = values;
  showValue();
}

// Example: items {"Active","Inactive"} with values {"A","I"}: picking "Inactive" stores "I";
// typing "Pending" in csDropDown stores "Pending". An index past the end of values stores an empty
// text.
QString TDBComboBox::storedValue() const {
  int i = currentIndex();
  if (!values_.isEmpty()) {
    if (style_ == csDropDown && i >= 0 && itemText(i) != currentText()) return currentText();
    return i >= 0 && i < values_.size() ? values_[i] : QString();
  }
  return style_ == csDropDown ? currentText() : (i >= 0 ? itemText(i) : QString());
}

void TDBComboBox::showValue() {
  if (!DataSource()) return;
  showing_ = true;
  TField* f = link_.Field();
  QString v = f ? f->AsString() : QString();
  int idx = -1;
  if (!values_.isEmpty()) {
    // Matching is case-insensitive, so a field holding "i" selects "Inactive".
    for (int i = 0; i < values_.size() && idx < 0; ++i)
      if (values_[i].compare(v, Qt::CaseInsensitive) == 0) idx = i;
  } else {
    idx = findText(v, Qt::MatchFixedString);  // case-insensitive
  }
  // An empty or unmatched value leaves no item selected.
  if (idx >= 0 && !v.isEmpty()) setCurrentIndex(idx);
  else setCurrentIndex(-1);
  // A drop-down box shows an unmatched value as typed text.
  if (style_ == csDropDown) setEditText(idx >= 0 && !v.isEmpty() ? itemText(idx) : v);
  bool editable = link_.CanModify();
  if (lineEdit()) lineEdit()->setReadOnly(!editable);
  showing_ = false;
}

void TDBComboBox::picked(int index) {
  if (!DataSource() || showing_) return;
  if (!link_.Edit()) {
    showValue();
    return;
  }
  showing_ = true;
  setCurrentIndex(index);  // Edit may have re-shown the record
  showing_ = false;
  link_.Modified();
  if (!UpdateData()) showValue();
}

void TDBComboBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // Only a pending typed change is written; a pick was already written in picked.
  if (DataSource() && link_.IsModified()) UpdateData();
}

// ---------------------------------------------------------------- lookup combo

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
  link_.OnDataChange = [this] { showValue(); };
  link_.OnActiveChange = [this] { showValue(); };
  link_.OnUpdateData = [this] {
    TField* f = link_.Field();
    int i = currentIndex();
    // The empty entry and no selection both have an invalid key.
    QVariant key = i >= 0 && i < int(keys_.size()) ? keys_[size_t(i)] : QVariant();
    if (key.isValid()) f->setValue(key);
    else if (!emptyValue_.isEmpty()) f->setAsString(emptyValue_);
    else f->Clear();
  };
  connect(this, &QComboBox::activated, this, [this](int i) { picked(i); });
}

void TDBLookupComboBox::setListSource(TDataSource* source) {
  if (source == listSource_) return;
  // Connections to the previous list source are dropped before the new one is linked.
  for (auto& c : listConn_) disconnect(c);
  listSource_ = source;
  if (source) {
    listConn_[0] = connect(source, &TDataSource::dataSetChanged, this, [this] { ReloadList(); });
    listConn_[1] = connect(source, &TDataSource::destroyed, this, [this] {
      // The pointer is cleared before reloading, so the reload does not use the destroyed source.
      listSource_ = nullptr;
      ReloadList();
    });
  }
  ReloadList();
}

void TDBLookupComboBox::setListField(const QString& fields) {
  listField_ = fields;
  ReloadList();
}

void TDBLookupComboBox::setKeyField(const QString& field) {
  keyField_ = field;
  ReloadList();
}

void TDBLookupComboBox::setDisplayEmpty(const QString& text) {
  displayEmpty_ = text;
  ReloadList();
}

void TDBLookupComboBox::setEmptyValue(const QString& value) {
  emptyValue_ = value;
  showValue();
}

// keys_ stays parallel to the items, with the empty entry first and its key invalid.
void TDBLookupComboBox::ReloadList() {
  showing_ = true;
  clear();
  keys_.clear();
  if (!displayEmpty_.isEmpty()) {
    addItem(displayEmpty_);
    keys_.emplace_back();
  }
  TDataSet* ds = listSource_ ? listSource_->DataSet() : nullptr;
  if (ds && ds->Active() && !keyField_.isEmpty()) {
    TField* key = ds->FindField(keyField_);
    std::vector<TField*> shown;
    // Names that the dataset lacks are skipped; an empty ListField shows the key field. Example
    // "Description;Code" gives items such as "Widget  W1".
    for (const QString& n : SplitFieldNames(listField_.isEmpty() ? keyField_ : listField_))
      if (TField* f = ds->FindField(n)) shown.push_back(f);
    // Without the key field, the list holds only the empty entry.
    if (key) {
      // Reads the rows without moving the list's cursor (no scroll events
      // reach the window that owns it).
      std::vector<TRecordData> rows;
      ds->ReadRecords(0, ds->RecordCount(), rows);
      for (const TRecordData& r : rows) {
        QStringList parts;
        for (TField* f : shown) parts << f->DisplayTextOf(r.values[size_t(f->Index())]);
        addItem(parts.join(QStringLiteral("  ")));
        keys_.push_back(r.values[size_t(key->Index())]);
      }
    }
  }
  showing_ = false;
  showValue();
}

int TDBLookupComboBox::indexOfKey(const QVariant& key) const {
  // Keys are compared as text without regard to case, so 5 and "5" match.
  if (!key.isValid() || key.isNull()) return -1;
  QString k = key.toString();
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].isValid() && keys_[i].toString().compare(k, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

QVariant TDBLookupComboBox::KeyValue() const {
  int i = currentIndex();
  return i >= 0 && i < int(keys_.size()) ? keys_[size_t(i)] : QVariant();
}

void TDBLookupComboBox::showValue() {
  if (!DataSource()) return;
  showing_ = true;
  TField* f = link_.Field();
  int idx = -1;
  // A field holding EmptyValue counts as no value and selects the empty entry when there is one.
  if (f && !f->IsNull() && !(!emptyValue_.isEmpty() && f->AsString() == emptyValue_)) idx = indexOfKey(f->Value());
  if (idx < 0 && !displayEmpty_.isEmpty()) idx = 0;
  setCurrentIndex(idx);
  showing_ = false;
}

void TDBLookupComboBox::picked(int index) {
  if (!DataSource() || showing_) return;
  if (!link_.Edit()) {
    showValue();
    return;
  }
  showing_ = true;
  setCurrentIndex(index);
  showing_ = false;
  link_.Modified();
  if (!UpdateData()) showValue();
}

// ---------------------------------------------------------------- memo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  link_.OnDataChange = [this] { showValue(); };
  link_.OnActiveChange = [this] { showValue(); };
  // Memos store their plain text as is, with no case or mask handling.
  link_.OnUpdateData = [this] { link_.Field()->setAsString(toPlainText()); };
  connect(this, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
}

void TDBMemo::showValue() {
  if (!DataSource()) return;
  showing_ = true;
  TField* f = link_.Field();
  setPlainText(f ? f->AsString() : QString());
  QPlainTextEdit::setReadOnly(!link_.CanModify());
  showing_ = false;
}

void TDBMemo::userChanged() {
  // textChanged also fires on setPlainText, so the control's own changes are skipped.
  if (showing_ || !DataSource()) return;
  if (!link_.Editing()) {
    QString typed = toPlainText();
    int pos = textCursor().position();
    if (!link_.Edit()) {
      showValue();
      return;
    }
    if (toPlainText() != typed) {
      showing_ = true;
      setPlainText(typed);
      QTextCursor c = textCursor();
      // The caret is clamped to the length of the text that was put back.
      c.setPosition(std::min(pos, int(typed.size())));
      setTextCursor(c);
      showing_ = false;
    }
  }
  link_.Modified();
}

void TDBMemo::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  if (DataSource() && link_.IsModified()) UpdateData();
}

void TDBMemo::keyPressEvent(QKeyEvent* e) {
  // Unlike the one-line edits, nothing is selected after the reset.
  if (e->key() == Qt::Key_Escape && DataSource() && link_.IsModified()) {
    link_.Reset();
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- label

TDBText::TDBText(QWidget* parent) : QLabel(parent) {
  link_.OnDataChange = [this] { showValue(); };
  link_.OnActiveChange = [this] { showValue(); };
}

void TDBText::showValue() {
  TField* f = link_.Field();
  // Shown even without a data source; no field clears the label.
  setText(f ? f->DisplayText() : QString());
}
