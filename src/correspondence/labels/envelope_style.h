// Envelopes: one ENVELOPE row (TEnvelopeStyle) drawn for one of nine feed
// methods with logo and return address, the "Envelope Print Options" dialog
// and the envelope print job every envelope printer runs.
#pragma once

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/ui/form.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QToolButton;
class TIniFile;
class TTable;

class TEnvelopeStyle {
 public:
  // Reads the style's row; an unknown name takes the first row, an empty
  // table zeros.
  TEnvelopeStyle(QObject* owner, const QString& styleName);
  ~TEnvelopeStyle();

  float Width = 0, Height = 0, ReturnFromLeft = 0, ReturnFromTop = 0, DeliveryFromLeft = 0,
        DeliveryFromTop = 0;
  QImage Logo;
  QString LogoFileName;
  bool PrintLogo = false;
  float LogoLeft = 0, LogoTop = 0, LogoWidth = 0, LogoHeight = 0;

  // Stores the logo settings; with printLogo the picture is loaded. A file
  // that is not a picture clears the picture and keeps the previous flag and
  // rectangle. A missing file with printLogo set throws the file error.
  void SetLogo(const QString& fileName, bool printLogo, float left, float top, float width, float height);

  // Origin of the envelope on the printable page (pixels) for a feed method.
  int HorizontalOrigin(int feedMethod, int resolutionX, int pageWidth) const;
  int VerticalOrigin(int feedMethod, int resolutionY, int pageHeight) const;

  // Draws one envelope on the painter's current page with its current font.
  // page is the printable page in device pixels at (resX, resY).
  void Print(QPainter& painter, int resX, int resY, const QSize& page, const QStringList& delivery,
             const QStringList& returnLines, int feedMethod, bool printReturnAddress);

 private:
  std::unique_ptr<TTable> table_;
};

// Feed methods 0 to 5 print landscape, 6 to 8 portrait.
inline bool FeedMethodIsLandscape(int feedMethod) { return feedMethod >= 0 && feedMethod <= 5; }

class TfmEnvelopeOptions : public TForm {
  Q_OBJECT
 public:
  explicit TfmEnvelopeOptions(QWidget* owner = nullptr, TIniFile* ini = nullptr);

  int FeedMethod = 0;
  QToolButton* FeedButtons[9] = {};  // LRCW ... PLeftSBtn, by feed method
  QButtonGroup* FeedGroup = nullptr;
  QCheckBox* PrintImage = nullptr;
  QLineEdit* EditFilename = nullptr;
  QPushButton* BrowseBtn = nullptr;
  QLineEdit *EditLeft = nullptr, *EditTop = nullptr, *EditWidth = nullptr, *EditHeight = nullptr;
  QLabel* Image1 = nullptr;
  QCheckBox* ReturnAddressFlag = nullptr;
  QCheckBox* PrintReturnCompany = nullptr;
  QPlainTextEdit* ReturnAddress = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  QStringList ReturnLines() const;
  void BuildReturnAddress();  // from the agent record
  void ReturnAddressFlagClick();
  void EditFilenameChange(const QString& name);
  void EditLeftExit();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void restore();
  void store();
  TIniFile* ini_;
};

// One envelope printer job, for printers that drive their own loop. Start
// shows "Envelope Print Options" and starts the job in the chosen style and
// font: false when the dialog was cancelled, a setting was refused or the job
// could not start (a message has been shown where one is due). Print draws
// one envelope on a page of its own. End ends the job (the destructor does
// it too), unless a Cancel already aborted it, and sets the printer back to
// portrait.
class TEnvelopeJob {
 public:
  TEnvelopeJob(QWidget* owner, TIniFile& ini, QPrinter& printer);
  ~TEnvelopeJob();
  TEnvelopeJob(const TEnvelopeJob&) = delete;
  TEnvelopeJob& operator=(const TEnvelopeJob&) = delete;
  bool Start();
  void Print(const QStringList& deliveryLines);
  void End();

 private:
  struct State;
  std::unique_ptr<State> d_;
};

// The envelope job: options dialog (Cancel ends silently), the style of
// [Envelopes] CurrentStyle, font, "Printing" window, then count envelopes on
// the printer. deliveryLines(i) gives the i-th person's lines; afterEach(i)
// runs after each envelope. Returns the number of envelopes printed, or -1
// when the dialog was cancelled, the job could not start, a setting was
// refused or the job was aborted (a message has been shown where one is due).
// `printingText` is what the "Printing" window says meanwhile.
int RunEnvelopeJob(QWidget* owner, TIniFile& ini, QPrinter& printer, int count,
                   const std::function<QStringList(int)>& deliveryLines,
                   const std::function<void(int)>& afterEach = {},
                   const QString& printingText = QStringLiteral("Printing Envelope(s)"));
