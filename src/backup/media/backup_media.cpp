/*
 * Provides the FTP and tape archive media and installs the engine's factory that chooses between
 * them. TFtpMedium connects, opens the remote archive for storing or retrieving, and moves blocks
 * of kArchiveUnit bytes; a failed connect reaches the caller as one EUB_FTPError, with its detail
 * kept for ResultMessage. TTapeMedium drives a TTapeDevice and changes tapes when a write hits the
 * end, a read returns nothing or file marks run out, asking the operator through the engine's disk
 * prompt.
 */
#include "backup/media/backup_media.h"

#include <QDir>

#include "backup/backup_errors.h"
#include "backup/media/linux_tape.h"

namespace {

const QString kNoFtp = QStringLiteral("Cannot create a FTP connection");
// Shared by every TFtpMedium: each constructor clears it, and a failed connect leaves its detail
// here for LastConnectError and ResultMessage.
QString lastConnectError;

// The engine's OnNextDisk as the stream's prompter.
class EventPrompter : public TDiskPrompter {
 public:
  explicit EventPrompter(const TNextDiskEvent& e) : e_(e) {}
  int NextDisk(int diskNo) override {
    // Preset to 1, so a handler that leaves the reaction alone answers 1.
    int reaction = 1;
    e_(diskNo, reaction);
    return reaction;
  }

 private:
  // Held by reference, so the prompter must not outlive the event; in the ask lambda below both
  // last for one call.
  const TNextDiskEvent& e_;
};

}  // namespace

// ---------------------------------------------------------------------------
// FTP

TFtpMedium::TFtpMedium(TArchiveMode mode, const TFTPConnection& c, const QString& name,
                       const TFtpOptions& options) {
  // The options are set before Connect so the connection uses them.
  ftp_.UseTls = options.UseTls;
  ftp_.AllowPlainLogin = c.AllowPlainLogin;
  ftp_.ExtraCaCertificates = options.ExtraCaCertificates;
  ftp_.ControlTimeoutMs = options.ControlTimeoutMs;
  ftp_.ReadTimeoutMs = options.ReadTimeoutMs;
  lastConnectError.clear();
  try {
    ftp_.Connect(c.Host, c.User, c.Password, c.Port);
    if (mode == amWrite)
      ftp_.StoreFile(name);
    else
      ftp_.RetrieveFile(name);
  } catch (const TUFTPException& e) {
    // The caller sees only kNoFtp; the underlying message is kept for ResultMessage.
    lastConnectError = e.Message();
    throw EUB_FTPError(kNoFtp);
  } catch (const std::exception& e) {
    lastConnectError = QString::fromStdString(e.what());
    throw EUB_FTPError(kNoFtp);
  }
}

QString TFtpMedium::LastConnectError() { return lastConnectError; }

QString TFtpMedium::ResultMessage(int result) {
  QString text = BackupErrorMessage(result);
  // Result 15 gets the stored connect detail after a blank line; other results get only the
  // standard text.
  if (result == 15 && !lastConnectError.isEmpty()) text += QStringLiteral("\n\n") + lastConnectError;
  return text;
}

// A short transfer counts as failure: a whole unit is kArchiveUnit bytes.
bool TFtpMedium::WriteUnit(const char* unit) { return ftp_.Write(unit, kArchiveUnit) == kArchiveUnit; }

bool TFtpMedium::ReadUnit(char* unit) { return ftp_.Read(unit, kArchiveUnit) == kArchiveUnit; }

void TFtpMedium::Close(TArchiveMode) {
  // closed_ makes a second Close do nothing, so the data connection is closed once.
  if (closed_) return;
  closed_ = true;
  try {
    ftp_.CloseData();
  } catch (const TUFTPException& e) {
    throw EUB_FTPError(e.Message());
  }
}

// ---------------------------------------------------------------------------
// Tape

TTapeMedium::TTapeMedium(TArchiveMode, std::unique_ptr<TTapeDevice> device, TTapePrompt askForTape,
                         bool eject)
    : device_(std::move(device)), ask_(std::move(askForTape)), eject_(eject) {
  // No device at all: the system has no tape driver.
  if (!device_) throw EUB_CreateStreamError(QStringLiteral("Backup file could not be created/accessed"));
  // Init results -1, -2 and -3 each give their own tape error; any other result goes on.
  const int init = device_->Init();
  if (init == -1) throw EUB_TapeError(QStringLiteral("ASPI-Manager not found"));
  if (init == -2) throw EUB_TapeError(QStringLiteral("No SCSI host adapter found"));
  if (init == -3) throw EUB_TapeError(QStringLiteral("No SCSI tape drive found"));
  try {
    device_->Rewind(true);
    device_->SetBlockSize(kArchiveUnit);
  } catch (const TP_TapeException&) {
    throw EUB_CreateStreamError(QStringLiteral("Backup file could not be created/accessed"));
  }
}

TTapeMedium::~TTapeMedium() {
  try {
    // Close(amRead) does not flush writes, so a writer has to call Close(amWrite) before the
    // medium is destroyed.
    Close(amRead);
  } catch (...) {
  }
}

void TTapeMedium::NextTape() {
  ++tape_;
  try {
    device_->Unload();
  } catch (const TP_TapeException&) {
    // The operator may have taken the tape out already.
  }
  // Asks until the answer is 1. An answer of 2, or having no prompt at all, aborts the run; any
  // other answer asks again.
  int answer = 0;
  while ((answer = ask_ ? ask_(tape_) : 2) != 1)
    if (answer == 2) throw EUB_UserAbortion(QStringLiteral("Terminated by user during disk change"));
  // The new tape is prepared as the constructor prepares the first.
  device_->Rewind(true);
  device_->SetBlockSize(kArchiveUnit);
}

bool TTapeMedium::WriteUnit(const char* unit) {
  try {
    device_->WriteBlock(unit, kArchiveUnit);
  } catch (const TPT_TapeFull&) {
    // The block did not fit: all of it goes onto the next tape. A fresh tape
    // that cannot take it either ends the run.
    NextTape();
    device_->WriteBlock(unit, kArchiveUnit);
  }
  return true;
}

bool TTapeMedium::ReadUnit(char* unit) {
  int got = 0;
  device_->ReadBlock(unit, kArchiveUnit, got);
  // A read that returns nothing ends this tape, and the read is retried once on the next one. Only
  // a full unit counts as success.
  if (got == 0) {
    NextTape();
    device_->ReadBlock(unit, kArchiveUnit, got);
  }
  return got == kArchiveUnit;
}

void TTapeMedium::SkipFiles(int count) {
  bool emptyTape = false;
  // For count 3 where the first tape passes 2 marks, 1 remains and the next tape follows. If that
  // tape passes 0 and the one after it also passes 0, the run throws.
  while (count > 0) {
    int skipped = 0;
    device_->SkipFileMarks(count, skipped);
    count -= skipped;
    if (count <= 0) return;
    // A tape that holds none of the marks still to pass ends the archive.
    if (skipped == 0 && emptyTape) throw EUB_BackupReadError(QStringLiteral("Early end of file detected"));
    emptyTape = skipped == 0;
    NextTape();
  }
}

void TTapeMedium::FinishFile() {
  if (device_->WriteFileMark() != 0) throw EUB_TapeError(QStringLiteral("Tape error during write of filemark"));
}

void TTapeMedium::Close(TArchiveMode mode) {
  if (closed_) return;
  closed_ = true;
  // Only a writer flushes; then the tape is unloaded or rewound as the eject flag says.
  if (mode == amWrite) device_->FlushWrites();
  if (eject_)
    device_->Unload();
  else
    device_->Rewind(false);
}

std::unique_ptr<TTapeDevice> OpenSystemTape() {
  // A device is offered only when the environment variable checked here is set or the st driver's
  // sysfs class exists. Otherwise the TTapeMedium constructor reports that there is no driver.
  if (qEnvironmentVariableIsEmpty("CORVANTA_TAPE") && !QDir(QStringLiteral("/sys/class/scsi_tape")).exists())
    return nullptr;  // the st driver is not loaded
  return std::make_unique<TLinuxTape>();
}

// ---------------------------------------------------------------------------

QString FtpArchiveName(const TUBackPro& engine) {
  QString folder = engine.BackupDestination;
  // A backslash is added only when the destination ends in neither separator: "/backups" and base
  // "set1" give "/backups\set1".
  if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
  return folder + engine.ArchiveBaseName;
}

void InstallBackupMedia(TUBackPro& engine, TTapeOpener tapes, TFtpOptions ftp) {
  // The engine is captured by pointer, so it must outlive the factory, and each call sees its
  // settings as they are then.
  TUBackPro* e = &engine;
  engine.MediumFactory = [e, tapes, ftp](TArchiveMode mode, const QString&) -> std::unique_ptr<TArchiveMedium> {
    if (e->BackupToTape) {
      // At each tape change, the stream settings are built from the engine and passed to
      // AskForDisk, so tapes are asked for in the same way as disks.
      auto ask = [e](int tapeNo) {
        TStreamSettings s;
        s.AskForNextDisk = e->AskForNextDisk;
        s.Messages = e->Messages;
        s.BackupDestination = e->BackupDestination;
        EventPrompter prompter(e->OnNextDisk);
        // Only a set OnNextDisk becomes the prompter; otherwise s.OnNextDisk keeps its default.
        if (e->OnNextDisk) s.OnNextDisk = &prompter;
        return AskForDisk(s, tapeNo);
      };
      // With no opener, or an opener that returns null, no device is passed, and the TTapeMedium
      // constructor throws.
      return std::make_unique<TTapeMedium>(mode, tapes ? tapes() : nullptr, ask, e->EjectTape);
    }
    // Any engine not set to tape gets FTP, whatever BackupToFTP holds.
    return std::make_unique<TFtpMedium>(mode, e->FTPConnection, FtpArchiveName(*e), ftp);
  };
}
