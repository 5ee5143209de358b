// The one message-dialog service of the program. Every window asks and informs
// through these calls; tests install a scripted service so no test ever blocks
// on a modal window.
#pragma once

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button flags; combine with |.
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
  mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results, numbered as the VCL numbers them so stored or compared values
// agree.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// The caption the standard dialog shows for a type ("Warning", "Error",
// "Information", "Confirm"; the application title for mtCustom).
QString MsgDlgCaption(TMsgDlgType type);

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual int messageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                         TMsgDlgButtons buttons, int helpCtx) = 0;
  // Returns false when the user cancelled; value holds the default on entry.
  virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
};

// The service in use (a Qt message box by default). Passing nullptr restores
// the default. The caller keeps ownership.
void setDialogService(DialogService* service);
DialogService& dialogService();

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
// Same with an explicit caption instead of the type's own.
int MessageDlgCaption(const QString& caption, const QString& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const QString& msg);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// The message shown when a prompted number is not a whole number and the
// prompt falls back to its default.
inline constexpr const char* kInvalidValueDefaultUsed = "Invalid Value, default value used";

// Text to whole number as the prompts read it: optional blanks around an
// optional sign and decimal digits. Anything else (empty text, "12.5", "abc",
// out of the 32-bit range) is not a whole number.
std::optional<int> ParseWholeNumber(const QString& text);

// Text to whole number within [lo, hi]: what a typed whole number (as
// ParseWholeNumber reads it) is, when it lies outside the range (however many
// digits it has) or is no whole number at all.
struct TRangedNumber {
  enum Kind { NotANumber, OutOfRange, InRange };
  Kind kind = NotANumber;
  int value = 0;  // only for InRange
};
TRangedNumber ParseWholeNumberIn(const QString& text, int lo, int hi);
// The message that refuses a number outside [lo, hi].
QString OutOfRangeText(int lo, int hi);

// The answer of a whole-number prompt.
struct TIntegerInput {
  enum Outcome { Cancelled, Entered, Defaulted, Refused };
  Outcome outcome = Cancelled;
  int value = 0;  // the number typed, the default, or the current value on Cancel or Refused
  // True when nothing changes: Cancel, or a number refused as out of range.
  bool cancelled() const { return outcome == Cancelled || outcome == Refused; }
  // True when the user typed a whole number (only then is it worth storing).
  bool entered() const { return outcome == Entered; }
};

// One-line prompt for a whole number, pre-filled with current. Cancel gives
// Cancelled with current; a whole number within [lo, hi] gives Entered; a
// whole number outside it shows OutOfRangeText (error, OK) and gives Refused
// with current; any other text shows "Invalid Value, default value used"
// (warning, OK) and gives Defaulted with def. The callers of the interval
// prompts apply a Defaulted value without storing it.
TIntegerInput InputInteger(const QString& caption, const QString& prompt, int current, int def,
                           int lo = std::numeric_limits<int>::min(), int hi = std::numeric_limits<int>::max());
