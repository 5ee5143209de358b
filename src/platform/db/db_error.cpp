/*
 * Builds and throws the layer's exceptions. EngineErrorText maps an engine code to its fixed text.
 * EngineError and LockConflictError add table, path, user or detail lines to that text and throw
 * EDBEngineError carrying the code. DatabaseError and DatabaseErrorFmt throw a plain
 * EDatabaseError, whose code is 0. Every raising function throws on every path, so callers never
 * see one return.
 */
#include "platform/db/db_error.h"

// The message is kept twice: as the std::runtime_error text (converted to std::string) and as the
// QString that Message() returns.
EDatabaseError::EDatabaseError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

EDBEngineError::EDBEngineError(int code, const QString& message, const QString& detail)
    : EDatabaseError(message), code_(code), detail_(detail) {}

void DatabaseError(const QString& message) { throw EDatabaseError(message); }

void DatabaseErrorFmt(const char* fmt, const QString& a1, const QString& a2) {
  QString m = QString::fromUtf8(fmt);
  // A null a2 picks the one-argument arg, so only %1 is filled. A non-null a2, even an empty one,
  // fills %1 and %2 in one pass: kMsgInvalidBoolean with "maybe" and "Active" gives "'maybe' is
  // not a valid boolean value for field 'Active'".
  m = a2.isNull() ? m.arg(a1) : m.arg(a1, a2);
  throw EDatabaseError(m);
}

QString EngineErrorText(int code) {
  // Codes without a case, DBIERR_SQLERROR among them, fall back to kMsgInvalidSql.
  const char* t = kMsgInvalidSql;
  switch (code) {
    case DBIERR_KEYVIOL: t = kMsgKeyViol; break;
    case DBIERR_LOCKED: t = kMsgRecordLocked; break;
    case DBIERR_FILEBUSY: t = kMsgTableBusy; break;
    case DBIERR_NEEDEXCLACCESS: t = kMsgNeedExclusive; break;
    case DBIERR_NOSUCHTABLE: t = kMsgNoSuchTable; break;
    case DBIERR_NOSUCHINDEX: t = kMsgIndexNotFound; break;
    case DBIERR_NOSUCHFIELD: t = kMsgInvalidFieldName; break;
    case DBIERR_INVALIDPATH: t = kMsgPathNotFound; break;
    case DBIERR_UNKNOWNDB: t = kMsgUnknownDatabase; break;
    case DBIERR_TABLEEXISTS: t = kMsgTableExists; break;
    case DBIERR_READONLY: t = kMsgReadOnlyTable; break;
    case DBIERR_CORRUPT: t = kMsgCorrupt; break;
    case DBIERR_DISKFULL: t = kMsgDiskFull; break;
    case DBIERR_CANTOPEN: t = kMsgCannotOpen; break;
    case DBIERR_NOTSUPPORTED: t = kMsgNotSupported; break;
    case DBIERR_IOERROR: t = kMsgIoError; break;
    case DBIERR_REQDERR: t = kMsgRequired; break;
    case DBIERR_KEYDELETED: t = kMsgRecordDeleted; break;
    case DBIERR_RECCHANGED: t = kMsgRecordChanged; break;
    case DBIERR_INVALIDPARAM: t = "Invalid parameter."; break;
    default: break;
  }
  return QString::fromUtf8(t);
}

void EngineError(int code, const QString& context, const QString& detail) {
  QString m = EngineErrorText(code);
  // Extra lines are joined with a carriage return, and an empty context or detail adds nothing.
  // The detail is also kept on the exception, whatever the code.
  switch (code) {
    case DBIERR_NOSUCHTABLE:
    case DBIERR_FILEBUSY:
    case DBIERR_NEEDEXCLACCESS:
    case DBIERR_CANTOPEN:
    case DBIERR_CORRUPT:
    case DBIERR_READONLY:
    case DBIERR_TABLEEXISTS:
      if (!context.isEmpty()) m += QStringLiteral("\rTable: ") + context;
      break;
    case DBIERR_INVALIDPATH:
      if (!context.isEmpty()) m += QStringLiteral("\rPath: ") + context;
      break;
    case DBIERR_SQLERROR:
    case DBIERR_NOSUCHFIELD:
      if (!detail.isEmpty()) m += QLatin1Char('\r') + detail;
      break;
    default:
      break;
  }
  throw EDBEngineError(code, m, detail);
}

void LockConflictError(int code, const QString& table, const QString& user) {
  QString m = EngineErrorText(code);
  if (!table.isEmpty()) m += QStringLiteral("\rTable: ") + table;
  if (!user.isEmpty()) m += QStringLiteral("\rUser: ") + user;
  // The user name is appended to the text and also becomes the exception's detail.
  throw EDBEngineError(code, m, user);
}
