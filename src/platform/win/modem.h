// A modem on a serial port, driven by command strings.
//
// Command strings use the modem components' syntax: "|" separates commands
// that are sent one after another (each waits for the modem's answer), "^M"
// stands for a carriage return (a command without one gets it) and each "~"
// pauses half a second.
//
// COM1 to COM4 are mapped to serial devices in PLATFORM.INI:
//
//   [Serial]
//   COM1=/dev/ttyUSB0
//
// A port without an entry is /dev/ttyS<n-1>.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSerialPort;

// The serial device of COMn.
QString SerialDevicePath(int comNumber);

class TModem : public QObject {
  Q_OBJECT
 public:
  // The modem's final answers, in the order their events are listed.
  enum TResponse { rOK, rConnect, rBusy, rVoice, rNoCarrier, rNoDialtone, rError, rRing, rNone };

  explicit TModem(QObject* parent = nullptr);
  ~TModem() override;

  int ComNumber = 1;
  QString InitCommand = QStringLiteral("ATZ^M");            // reset
  QString ConfigCommand = QStringLiteral("ATE1Q0X1V1^M");   // sent after the reset
  QString DialPrefixCommand = QStringLiteral("ATDT");
  QString DialTerminator = QStringLiteral("^M");
  QString HangupCommand = QStringLiteral("+++~~~ATH0^M");
  int DialTimeoutSeconds = 60;   // how long a dial waits for its answer
  int CommandTimeoutMs = 3000;   // how long a setup command waits for "OK"
  int PauseMs = 500;             // one "~"

  // Opens the port (locked speed 19200, 8N1). False with the reason in
  // LastError() when it cannot be opened.
  bool Open();
  bool IsOpen() const;
  void Close();
  QString LastError() const { return lastError_; }

  // Enabled: sends the reset and configuration commands, then dials. A dial
  // on a disabled modem does nothing.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  void Dial(const QString& number);
  // Stops waiting for an answer and hangs up when a dial was under way.
  void HangUp();

  // Splits a command string into what is written (with CR) and pauses (as
  // "~"), for tests and the sender.
  static QStringList CommandSteps(const QString& commands);

 signals:
  // Once a second while a dial waits: the seconds left.
  void dialWait(int secondsLeft);
  void timedOut();
  void busy();
  void noDialtone();
  void error();
  void connected();
  void noCarrier();
  void voice();
  void ok();
  // Every line the modem sent (echo included).
  void lineReceived(const QString& line);

 private:
  void send(const QStringList& steps);
  void sendNext();
  void readLines();
  void handleLine(const QString& line);
  void finishDial(TResponse r);
  void tick();

  QSerialPort* port_ = nullptr;
  QString lastError_;
  bool enabled_ = false;
  bool dialing_ = false;
  bool waitingOk_ = false;
  int secondsLeft_ = 0;
  QStringList queue_;   // steps still to send
  QByteArray buffer_;
  QTimer pause_, commandTimer_, dialTimer_;
};
