// The backup engine's exceptions. Each carries its message and the result
// code the engine turns it into; code 99 stands for every error without a
// code of its own.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

class EUB_Exception : public std::runtime_error {
 public:
  EUB_Exception(int code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
  int Code() const { return code_; }
  const QString& Message() const { return message_; }

 private:
  int code_;
  QString message_;
};

#define CORVANTA_EUB_CLASS(Name, CodeValue)                                    \
  class Name : public EUB_Exception {                                          \
   public:                                                                     \
    explicit Name(const QString& message) : EUB_Exception(CodeValue, message) {} \
  };

CORVANTA_EUB_CLASS(EUB_ParameterError, 1)
CORVANTA_EUB_CLASS(EUB_DiskFullError, 2)
CORVANTA_EUB_CLASS(EUB_ZipError, 3)
CORVANTA_EUB_CLASS(EUB_FileOpenError, 4)
CORVANTA_EUB_CLASS(EUB_FileReadError, 5)
CORVANTA_EUB_CLASS(EUB_BackupWriteError, 6)
CORVANTA_EUB_CLASS(EUB_CreateStreamError, 7)
CORVANTA_EUB_CLASS(EUB_NoProperBackup, 8)
CORVANTA_EUB_CLASS(EUB_BackupReadError, 9)
CORVANTA_EUB_CLASS(EUB_TapeError, 10)
CORVANTA_EUB_CLASS(EUB_FileWriteError, 11)
CORVANTA_EUB_CLASS(EUB_UserAbortion, 12)
CORVANTA_EUB_CLASS(EUB_WrongMedium, 13)
CORVANTA_EUB_CLASS(EUB_WrongPassword, 14)
CORVANTA_EUB_CLASS(EUB_FTPError, 15)
CORVANTA_EUB_CLASS(EUB_VerificationFailed, 98)
// Restore only; it has no result code of its own.
CORVANTA_EUB_CLASS(EUB_CRCError, 99)

#undef CORVANTA_EUB_CLASS

// The result code of an error: the code of an engine exception, 99 for any
// other error.
int BackupResultCode(const std::exception& error);

// The text the user sees for a result code.
QString BackupErrorMessage(int code);
