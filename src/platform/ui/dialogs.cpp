/*
 * Implements the program's message and input dialogs over Qt behind a replaceable DialogService:
 * every free function goes through dialogService(), which uses the installed service or a built-in
 * Qt one. The Qt message box builds its buttons from a table of flags, roles and results and
 * widens itself to show its whole title. Typed whole numbers are parsed with numbers outside a
 * range told apart from text that is no number, which InputInteger turns into entered, refused or
 * defaulted input.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/form.h"
#include "platform/ui/prompt_help.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QMessageBox>
#include <QPushButton>

namespace {

// One message-box button: the flag that asks for it, its text (& marks the access key), the role
// Qt places it by, and the result returned when it is clicked.
struct ButtonDef {
  TMsgDlgBtn flag;
  const char* text;
  QMessageBox::ButtonRole role;
  int result;
};

const ButtonDef kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&All", QMessageBox::AcceptRole, mrAll},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, "&Help", QMessageBox::HelpRole, mrNone},
};

// The least width of a dialog whose whole title shows: the title bar draws
// it in its bold face, beside the window's picture and its buttons.
int TitleBarWidth(const QString& caption) {
  // Measured in the font the application sets for sub-window title bars, made bold.
  QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  titleFont.setBold(true);
  return QFontMetrics(titleFont).horizontalAdvance(caption) + 140;
}

class QtDialogService : public DialogService {
 public:
  int messageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                 TMsgDlgButtons buttons, int) override {
    // Parented to the active window and run modally through exec below.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    // Line breaks inside messages are single carriage returns.
    QString text = msg;
    // CRLF is replaced first, then lone CR, so a CRLF pair gives one line break, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (type) {
      case mtWarning: box.setIcon(QMessageBox::Warning); break;
      case mtError: box.setIcon(QMessageBox::Critical); break;
      case mtInformation: box.setIcon(QMessageBox::Information); break;
      case mtConfirmation: box.setIcon(QMessageBox::Question); break;
      case mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPair<QAbstractButton*, int>> map;
    for (const ButtonDef& b : kButtons) {
      // A button is added for each flag set, in table order, e.g. mbYes|mbNo gives Yes and No,
      // mapped to mrYes and mrNo.
      if (buttons & b.flag) {
        QPushButton* pb = box.addButton(QString::fromLatin1(b.text), b.role);
        map.append({pb, b.result});
      }
    }
    // With no known flag set, a plain OK is shown so the box can still be closed.
    if (map.isEmpty()) map.append({box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk});
    // A short text would leave the box narrower than its title. The box
    // sizes itself from its layout when shown, so a strut across the
    // layout's columns is what makes it wide.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const QMargins m = grid->contentsMargins();
      grid->addItem(new QSpacerItem(TitleBarWidth(caption) - m.left() - m.right(), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    for (const auto& p : map)
      if (box.clickedButton() == p.first) return p.second;
    // Reached when no mapped button was clicked, as when the box is closed without one: Cancel if
    // it was offered, else No, else OK.
    return (buttons & mbCancel) ? mrCancel : ((buttons & mbNo) ? mrNo : mrOk);
  }

  bool inputQuery(const QString& caption, const QString& prompt, QString& value) override {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    // Wide enough for the whole title, which the title bar would cut. The
    // dialog's layout sets its least width from its controls, so the box
    // is what is made wide.
    const int titleWidth = TitleBarWidth(caption);
    if (auto* box = dlg.findChild<QLineEdit*>()) {
      // The layout's margins are taken off, so the line edit plus the margins comes to the title
      // width.
      const QMargins m = dlg.layout() ? dlg.layout()->contentsMargins() : QMargins();
      box->setMinimumWidth(titleWidth - m.left() - m.right());
    }
    dlg.setMinimumWidth(titleWidth);
    // When a prompt help context is set, F1 inside the dialog opens that help.
    if (const int help = PromptHelpContext()) {
      auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &dlg);
      QObject::connect(f1, &QShortcut::activated, &dlg, [help] { InvokeHelp(help); });
    }
    // On cancel, value is left as passed in.
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue();
    return true;
  }
};

QtDialogService& defaultService() {
  // Made on first use and kept to program end.
  static QtDialogService s;
  return s;
}
DialogService* g_service = nullptr;

}  // namespace

QString MsgDlgCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
  }
  // mtCustom takes the application's name as its caption.
  return QApplication::applicationName();
}

void setDialogService(DialogService* service) { g_service = service; }

// With no service installed, or after setDialogService(nullptr), the built-in Qt service answers.
DialogService& dialogService() { return g_service ? *g_service : defaultService(); }

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
  return dialogService().messageDlg(MsgDlgCaption(type), msg, type, buttons, helpCtx);
}

int MessageDlgCaption(const QString& caption, const QString& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons, int helpCtx) {
  return dialogService().messageDlg(caption, msg, type, buttons, helpCtx);
}

void ShowMessage(const QString& msg) {
  dialogService().messageDlg(QApplication::applicationName(), msg, mtCustom, mbOK, 0);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
  return dialogService().inputQuery(caption, prompt, value);
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
  QString v = defaultValue;
  // On cancel the default comes back, not the text the user typed.
  if (!InputQuery(caption, prompt, v)) return defaultValue;
  return v;
}

std::optional<int> ParseWholeNumber(const QString& text) {
  // The range is the whole int range, so nullopt means either no number or a value past int's
  // limits.
  const TRangedNumber n = ParseWholeNumberIn(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (n.kind != TRangedNumber::InRange) return std::nullopt;
  return n.value;
}

TRangedNumber ParseWholeNumberIn(const QString& text, int lo, int hi) {
  TRangedNumber r;
  QString t = text.trimmed();
  // Blank text returns r with its initial kind, as do a bare sign and any non-digit, e.g. "1.5" or
  // "1e3".
  if (t.isEmpty()) return r;
  const bool negative = t[0] == QLatin1Char('-');
  if (t[0] == QLatin1Char('+') || negative) t.remove(0, 1);
  if (t.isEmpty()) return r;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return r;
  // Digits beyond what 64 bits hold are out of any range an int gives.
  while (t.size() > 1 && t[0] == QLatin1Char('0')) t.remove(0, 1);
  bool ok = false;
  // After the zeros are stripped, "-0042" becomes "42" and is negated to -42; more than 18 digits
  // leave ok false, so a huge value counts as out of range, not as no number.
  const qlonglong v = t.size() <= 18 ? t.toLongLong(&ok) : 0;
  const qlonglong signedValue = negative ? -v : v;
  if (!ok || signedValue < lo || signedValue > hi) {
    r.kind = TRangedNumber::OutOfRange;
    return r;
  }
  r.kind = TRangedNumber::InRange;
  r.value = int(signedValue);
  return r;
}

QString OutOfRangeText(int lo, int hi) {
  return QStringLiteral("Value out of range: enter a whole number from %1 to %2.").arg(lo).arg(hi);
}

TIntegerInput InputInteger(const QString& caption, const QString& prompt, int current, int def, int lo, int hi) {
  TIntegerInput r;
  // value starts as current and stays so when the input is cancelled or refused.
  r.value = current;
  QString text = QString::number(current);
  if (!InputQuery(caption, prompt, text)) {
    r.outcome = TIntegerInput::Cancelled;
    return r;
  }
  const TRangedNumber n = ParseWholeNumberIn(text, lo, hi);
  switch (n.kind) {
    case TRangedNumber::InRange:
      r.outcome = TIntegerInput::Entered;
      r.value = n.value;
      return r;
    case TRangedNumber::OutOfRange:
      // An error names the bounds, e.g. 12 with 1..10 is refused and current is kept.
      MessageDlg(OutOfRangeText(lo, hi), mtError, mbOK);
      r.outcome = TIntegerInput::Refused;
      return r;
    case TRangedNumber::NotANumber: break;
  }
  // Text that is no number gives a warning and def as the value.
  MessageDlg(QString::fromLatin1(kInvalidValueDefaultUsed), mtWarning, mbOK);
  r.outcome = TIntegerInput::Defaulted;
  r.value = def;
  return r;
}
