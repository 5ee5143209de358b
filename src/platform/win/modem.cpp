/*
 * Drives a modem on a serial port by queueing command steps and writing them one at a time.
 * CommandSteps turns a command string into text to write and "~" pause markers. send appends them
 * to queue_, and sendNext writes the head and then waits: on pause_ for a pause, on commandTimer_
 * for a command's answer, or on dialTimer_ for a dial. readLines cuts incoming bytes into lines,
 * and handleLine either resumes the queue or, while a dial is under way, ends it with one signal.
 * Open must succeed before Dial writes anything, and Close or HangUp clears the queue and stops
 * all three timers.
 */
#include "platform/win/modem.h"

#include <QSerialPort>

#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

// Reads the COMn entry of the [Serial] section; a missing or blank entry gives /dev/ttyS numbered
// one lower, so COM1 is /dev/ttyS0 and COM3 is /dev/ttyS2.
QString SerialDevicePath(int comNumber) {
  TIniFile ini(PlatformIniPath());
  const QString key = QStringLiteral("COM%1").arg(comNumber);
  const QString path = ini.ReadString(QStringLiteral("Serial"), key, QString()).trimmed();
  return path.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(comNumber - 1) : path;
}

TModem::TModem(QObject* parent) : QObject(parent) {
  // Pause and command waits fire once per start, while the dial timer repeats every second so that
  // tick can count secondsLeft_ down.
  pause_.setSingleShot(true);
  commandTimer_.setSingleShot(true);
  dialTimer_.setInterval(1000);
  // When a pause ends, the queue goes on with its next step.
  connect(&pause_, &QTimer::timeout, this, [this] { sendNext(); });
  // A setup command the modem does not answer is not waited for forever.
  connect(&commandTimer_, &QTimer::timeout, this, [this] {
    waitingOk_ = false;
    sendNext();
  });
  connect(&dialTimer_, &QTimer::timeout, this, [this] { tick(); });
}

TModem::~TModem() { Close(); }

bool TModem::Open() {
  // Any earlier port, its queue and its timers are dropped before the new port is made.
  Close();
  const QString device = SerialDevicePath(ComNumber);
  port_ = new QSerialPort(this);
  port_->setPortName(device);
  port_->setBaudRate(QSerialPort::Baud19200);
  port_->setDataBits(QSerialPort::Data8);
  port_->setParity(QSerialPort::NoParity);
  port_->setStopBits(QSerialPort::OneStop);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!port_->open(QIODevice::ReadWrite)) {
    lastError_ = QStringLiteral("COM%1 (%2): %3").arg(ComNumber).arg(device, port_->errorString());
    delete port_;
    port_ = nullptr;
    return false;
  }
  // Incoming data is watched only on a port that opened; a port that failed to open was deleted
  // above and never connected.
  connect(port_, &QSerialPort::readyRead, this, [this] { readLines(); });
  lastError_.clear();
  return true;
}

bool TModem::IsOpen() const { return port_ && port_->isOpen(); }

void TModem::Close() {
  pause_.stop();
  commandTimer_.stop();
  dialTimer_.stop();
  queue_.clear();
  if (port_ && port_->isOpen() && dialing_) {
    // A character ends a dial in progress; then the line is let go.
    port_->write("\rATH0\r");
    port_->waitForBytesWritten(200);
  }
  // The flags are cleared only after the hang-up write, so the check above still sees a dial that
  // is under way.
  dialing_ = waitingOk_ = false;
  if (port_) {
    port_->close();
    delete port_;
    port_ = nullptr;
  }
}

// Example: "ATZ|AT~X" gives "ATZ\r", "AT", "~", "X". A part holding "~" gets no CR added, so the
// default hang-up "+++~~~ATH0^M" gives "+++", three "~" and "ATH0\r".
QStringList TModem::CommandSteps(const QString& commands) {
  QStringList steps;
  for (QString command : commands.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    // A command typed without its carriage return (an initialization string
    // from the settings) is still a whole command line.
    if (!command.contains(QLatin1Char('~')) && !command.endsWith(QLatin1String("^M"), Qt::CaseInsensitive))
      command += QLatin1String("^M");
    QString text;
    for (int i = 0; i < command.size(); ++i) {
      const QChar c = command[i];
      if (c == QLatin1Char('~')) {
        if (!text.isEmpty()) steps << text;
        text.clear();
        steps << QStringLiteral("~");
      } else if (c == QLatin1Char('^') && i + 1 < command.size() && command[i + 1].toUpper() == QLatin1Char('M')) {
        text += QLatin1Char('\r');
        ++i;
      } else {
        text += c;
      }
    }
    if (!text.isEmpty()) steps << text;
  }
  return steps;
}

void TModem::SetEnabled(bool on) {
  // Setting the same value again changes nothing.
  if (enabled_ == on) return;
  enabled_ = on;
  if (!on) {
    queue_.clear();
    pause_.stop();
    commandTimer_.stop();
    dialTimer_.stop();
    waitingOk_ = false;
    // The hang-up goes through send, which writes it at once because the pause and answer waits
    // were just cleared.
    if (dialing_) {
      dialing_ = false;
      send(CommandSteps(HangupCommand));
    }
  }
}

void TModem::Dial(const QString& number) {
  if (!enabled_ || !IsOpen()) return;
  QStringList steps = CommandSteps(InitCommand);
  steps << CommandSteps(ConfigCommand);
  // Joining the steps makes the dial one write marked for sendNext: with the defaults and the
  // number 555, this gives "\x01ATDT555\r".
  steps << QStringLiteral("\x01") + CommandSteps(DialPrefixCommand + number + DialTerminator).join(QString());
  // dialing_ stays false until the dial step is actually written, so answers to the reset and
  // configuration commands are not taken as the dial's result.
  dialing_ = false;
  send(steps);
}

void TModem::HangUp() {
  // The flag is read before it is cleared, so the hang-up command goes out only when a dial was
  // waiting.
  const bool wasDialing = dialing_;
  queue_.clear();
  dialTimer_.stop();
  commandTimer_.stop();
  dialing_ = waitingOk_ = false;
  if (wasDialing && IsOpen()) send(CommandSteps(HangupCommand));
}

void TModem::send(const QStringList& steps) {
  queue_ << steps;
  // A running pause or answer wait calls sendNext itself when it ends, so starting one here as
  // well would write steps too early.
  if (!pause_.isActive() && !waitingOk_) sendNext();
}

// Writes the next step: a pause waits, a command waits for its answer, and
// the dial (marked with \x01) starts the dial wait.
void TModem::sendNext() {
  if (!IsOpen() || queue_.isEmpty()) return;
  const QString step = queue_.takeFirst();
  if (step == QLatin1String("~")) {
    pause_.start(PauseMs);
    return;
  }
  if (step.startsWith(QLatin1Char('\x01'))) {
    port_->write(step.mid(1).toLatin1());
    port_->flush();
    dialing_ = true;
    secondsLeft_ = DialTimeoutSeconds;
    dialTimer_.start();
    return;
  }
  port_->write(step.toLatin1());
  port_->flush();
  // Only a step ending in CR waits for an answer, and "+++" gets no OK wait; text written before a
  // pause is followed at once by the next step.
  if (step.endsWith(QLatin1Char('\r')) && !step.startsWith(QLatin1String("+++"))) {
    waitingOk_ = true;
    commandTimer_.start(CommandTimeoutMs);
  } else {
    sendNext();
  }
}

void TModem::readLines() {
  buffer_ += port_->readAll();
  for (;;) {
    int end = buffer_.indexOf('\n');
    const int cr = buffer_.indexOf('\r');
    // A line ends at whichever of LF or CR comes first, so CRLF gives a line and then an empty
    // one, which is skipped.
    if (end < 0 || (cr >= 0 && cr < end)) end = cr;
    if (end < 0) break;
    const QString line = QString::fromLatin1(buffer_.left(end)).trimmed();
    // The terminator goes out with the line; bytes with no terminator yet stay in buffer_ until
    // the next read.
    buffer_.remove(0, end + 1);
    if (!line.isEmpty()) handleLine(line);
  }
}

void TModem::handleLine(const QString& line) {
  emit lineReceived(line);
  const QString up = line.toUpper();
  TResponse r = rNone;
  if (up == QLatin1String("OK")) r = rOK;
  else if (up.startsWith(QLatin1String("CONNECT"))) r = rConnect;
  else if (up == QLatin1String("BUSY")) r = rBusy;
  else if (up == QLatin1String("VOICE")) r = rVoice;
  else if (up == QLatin1String("NO CARRIER")) r = rNoCarrier;
  else if (up == QLatin1String("NO DIALTONE") || up == QLatin1String("NO DIAL TONE")) r = rNoDialtone;
  else if (up == QLatin1String("ERROR")) r = rError;
  else if (up == QLatin1String("RING")) r = rRing;
  // Unrecognised lines, the echo among them, and RING change no state.
  if (r == rNone || r == rRing) return;
  // While a dial waits, any final answer, OK included, ends the dial.
  if (dialing_) {
    finishDial(r);
    return;
  }
  // An answer that arrives while no command is waiting does nothing more.
  if (waitingOk_) {
    waitingOk_ = false;
    commandTimer_.stop();
    if (r == rError) {
      // A setup command the modem refuses ends the attempt.
      queue_.clear();
      emit error();
      return;
    }
    sendNext();
  }
}

void TModem::finishDial(TResponse r) {
  dialing_ = false;
  dialTimer_.stop();
  switch (r) {
    case rOK: emit ok(); break;
    case rConnect: emit connected(); break;
    case rBusy: emit busy(); break;
    case rVoice: emit voice(); break;
    case rNoCarrier: emit noCarrier(); break;
    case rNoDialtone: emit noDialtone(); break;
    case rError: emit error(); break;
    default: break;
  }
}

// With DialTimeoutSeconds at 60, the first tick emits dialWait(59) and the 60th tick reaches 0 and
// emits timedOut instead.
void TModem::tick() {
  if (!dialing_) {
    dialTimer_.stop();
    return;
  }
  --secondsLeft_;
  if (secondsLeft_ <= 0) {
    dialing_ = false;
    dialTimer_.stop();
    emit timedOut();
    return;
  }
  emit dialWait(secondsLeft_);
}
