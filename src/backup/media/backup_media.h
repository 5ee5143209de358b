// The tape and FTP media of the archive stream and the hook that plugs them
// into a backup engine.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>

#include "backup/archive_stream.h"
#include "backup/engine/ubackpro.h"
#include "backup/media/ftp_client.h"
#include "backup/media/tape_device.h"

struct TFtpOptions {
  bool UseTls = true;
  QList<QSslCertificate> ExtraCaCertificates;
  int ControlTimeoutMs = 30000;
  int ReadTimeoutMs = 5000;
};

// One archive stored as one file on an FTP server. `name` is the server
// folder and file name ("backups\ARCHIVE.UBA"). Creation errors raise
// EUB_FTPError "Cannot create a FTP connection".
class TFtpMedium : public TArchiveMedium {
 public:
  TFtpMedium(TArchiveMode mode, const TFTPConnection& connection, const QString& name,
             const TFtpOptions& options = {});
  bool WriteUnit(const char* unit) override;
  bool ReadUnit(char* unit) override;
  void Close(TArchiveMode mode) override;
  // Why the connection could not be made (the refused command, a server
  // without encryption), for the caller's log and message; never holds the
  // password.
  static QString LastConnectError();
  // The run result's message followed by that reason when the result is
  // "Cannot create a FTP connection" (15).
  static QString ResultMessage(int result);
  TU_FTP& Client() { return ftp_; }

 private:
  TU_FTP ftp_;
  bool closed_ = false;
};

// Asks for tape `tapeNo`: 1 go on, 2 stop.
using TTapePrompt = std::function<int(int tapeNo)>;

// An archive on one or more tapes, in 32,768-byte blocks. A tape that fills
// up in the middle of a block is unloaded, the next one asked for, and the
// whole block written again on it; a reader that reaches the end of a tape's
// data asks for the next tape the same way.
class TTapeMedium : public TArchiveMedium {
 public:
  // Initialises, rewinds and sets the block size; raises EUB_TapeError for
  // a missing drive and EUB_CreateStreamError when the tape cannot be
  // prepared.
  TTapeMedium(TArchiveMode mode, std::unique_ptr<TTapeDevice> device, TTapePrompt askForTape, bool eject);
  ~TTapeMedium() override;
  bool WriteUnit(const char* unit) override;
  bool ReadUnit(char* unit) override;
  char FillByte() const override { return char(0xFF); }
  void FinishFile() override;
  // Spaces over file marks, going on to the next tape of the set for those
  // that lie beyond the end of this one's data.
  void SkipFiles(int count) override;
  void Close(TArchiveMode mode) override;
  int Tape() const { return tape_; }

 private:
  void NextTape();
  std::unique_ptr<TTapeDevice> device_;
  TTapePrompt ask_;
  bool eject_;
  int tape_ = 1;
  bool closed_ = false;
};

// Makes the tape device of a run; the default opens the Linux st drive, or
// gives null when the system has no tape driver.
using TTapeOpener = std::function<std::unique_ptr<TTapeDevice>()>;
std::unique_ptr<TTapeDevice> OpenSystemTape();

// The server name of an engine's FTP archive: its destination folder, a
// separator and its archive name.
QString FtpArchiveName(const TUBackPro& engine);

// Sets the engine's MediumFactory: tape runs on the device `tapes` opens,
// FTP runs on the engine's FTPConnection.
void InstallBackupMedia(TUBackPro& engine, TTapeOpener tapes = OpenSystemTape, TFtpOptions ftp = {});
