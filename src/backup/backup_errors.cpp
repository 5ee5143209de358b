/*
 * Turns engine exceptions into result codes and result codes into the text the user sees; the
 * default case covers any code without a text of its own.
 */
#include "backup/backup_errors.h"

int BackupResultCode(const std::exception& error) {
  // Any EUB_Exception gives its stored code, so EUB_CRCError also gives 99, as does any other kind
  // of std::exception.
  if (auto* e = dynamic_cast<const EUB_Exception*>(&error)) return e->Code();
  return 99;
}

QString BackupErrorMessage(int code) {
  switch (code) {
    case 1: return QStringLiteral("Error due to illegal values of parameters.");
    case 2: return QStringLiteral("Error due to a full disk.");
    case 3: return QStringLiteral("Internal error compressing the data.");
    case 4: return QStringLiteral("Error due to a file which was held open by another process.");
    case 5: return QStringLiteral("Error during read of a file.");
    case 6: return QStringLiteral("Error during writing data to the backup archive.");
    case 7: return QStringLiteral("Error creating the backup archive.");
    case 8:
      return QStringLiteral(
          "Error because backup archive contained no valid header and is probably no or a "
          "damaged archive.");
    case 9: return QStringLiteral("Error during read of a backup archive.");
    case 10: return QStringLiteral("Error using the tape device.");
    case 11: return QStringLiteral("Error during creation of a temporary file.");
    case 12: return QStringLiteral("Abortion by the calling application / user.");
    case 13: return QStringLiteral("Failed to detect first medium.");
    case 14: return QStringLiteral("Password used must be at least 8 characters long");
    case 15: return QStringLiteral("Failed to connect/write to FTP server");
    case 98: return QStringLiteral("Error during verification of files.");
    case 99: return QStringLiteral("Other error with no specific reason.");
    // A code without a case keeps its number in the text: 42 gives "Other error (Error code 42).".
    default: return QStringLiteral("Other error (Error code %1).").arg(code);
  }
}
