// Errors of the table and SQL layer: one exception family whose message is the
// engine-style text a user sees in the error dialog.
//
//   try {
//     DBclient.Post();
//   } catch (const EDatabaseError& e) {
//     MessageDlg(e.Message(), mtError, mbOK);   // "Key violation."
//     if (e.ErrorCode() == DBIERR_KEYVIOL) ...
//   }
//
// Every text the layer shows lives in this header (kMsg...), so windows and
// tests compare against the same constants.
#pragma once

#include <QString>
#include <stdexcept>

// Engine error codes carried by EDBEngineError (0 for errors of the dataset
// layer itself, which are plain EDatabaseError).
enum TDbiError : int {
  DBIERR_NONE = 0,
  DBIERR_INVALIDPARAM = 9986,     // 0x2702
  DBIERR_INVALIDHNDL = 9990,      // 0x2706
  DBIERR_UNKNOWNTBLTYPE = 9991,   // 0x2707
  DBIERR_UNKNOWNDB = 10014,       // 0x271E
  DBIERR_NOSUCHTABLE = 10024,     // 0x2728
  DBIERR_NOSUCHINDEX = 10022,     // 0x2726
  DBIERR_NOSUCHFIELD = 10050,     // "Invalid field name."
  DBIERR_KEYDELETED = 8708,
  DBIERR_RECCHANGED = 10259,     // 0x2813: changed by another session since read
  DBIERR_INVALIDPATH = 10021,
  DBIERR_TABLEEXISTS = 13060,
  DBIERR_KEYVIOL = 9729,          // 0x2601
  DBIERR_REQDERR = 9732,
  DBIERR_LOCKED = 10241,          // 0x2801
  DBIERR_FILEBUSY = 10243,
  DBIERR_NEEDEXCLACCESS = 10253,  // 0x280D
  DBIERR_READONLY = 10754,
  DBIERR_CORRUPT = 8961,
  DBIERR_DISKFULL = 8707,
  DBIERR_CANTOPEN = 10245,
  DBIERR_SQLERROR = 13059,
  DBIERR_NOTSUPPORTED = 12289,    // 0x3001
  DBIERR_IOERROR = 8450,
};

// Engine-style message texts.
inline constexpr const char* kMsgKeyViol = "Key violation.";
inline constexpr const char* kMsgRecordLocked = "Record locked by another user.";
inline constexpr const char* kMsgTableBusy = "Table is busy.";
inline constexpr const char* kMsgNeedExclusive = "Table is open. Exclusive access is required.";
inline constexpr const char* kMsgNoSuchTable = "Table does not exist.";
inline constexpr const char* kMsgIndexNotFound = "Index not found.";
inline constexpr const char* kMsgPathNotFound = "Path not found.";
inline constexpr const char* kMsgUnknownDatabase = "Unknown database.";
inline constexpr const char* kMsgTableExists = "Table already exists.";
inline constexpr const char* kMsgReadOnlyTable = "Table is read only.";
inline constexpr const char* kMsgCorrupt = "Corrupt table/index header.";
inline constexpr const char* kMsgDiskFull = "Insufficient disk space.";
inline constexpr const char* kMsgCannotOpen = "Cannot open file.";
inline constexpr const char* kMsgInvalidSql = "Invalid use of keyword.";
inline constexpr const char* kMsgNotSupported = "Capability not supported.";
inline constexpr const char* kMsgIoError = "Operating system error.";
inline constexpr const char* kMsgRequired = "Field value required.";
inline constexpr const char* kMsgInvalidFieldName = "Invalid field name.";
inline constexpr const char* kMsgRecordDeleted = "Record/Key deleted.";
inline constexpr const char* kMsgRecordChanged = "Record changed by another user.";
// Dataset-level texts (%1 is a name or value).
inline constexpr const char* kMsgFieldNotFound = "Field '%1' not found";
inline constexpr const char* kMsgParamNotFound = "Parameter '%1' not found";
inline constexpr const char* kMsgDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* kMsgDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* kMsgNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kMsgNotBrowsing = "Dataset not in browse mode";
inline constexpr const char* kMsgReadOnlyDataSet = "Cannot modify a read-only dataset";
inline constexpr const char* kMsgReadOnlyField = "Field '%1' cannot be modified";
inline constexpr const char* kMsgEmptyDataSet = "Cannot perform this operation on an empty dataset";
inline constexpr const char* kMsgNoIndex = "No index currently active";
inline constexpr const char* kMsgInvalidInteger = "'%1' is not a valid integer value";
// %1 the value, %2 the field, %3 and %4 the bounds of its column type.
inline constexpr const char* kMsgFieldOutOfRange = "%1 is not a valid value for field '%2'. The allowed range is %3 to %4";
inline constexpr const char* kMsgInvalidFloat = "'%1' is not a valid floating point value";
inline constexpr const char* kMsgInvalidDate = "'%1' is not a valid date";
inline constexpr const char* kMsgInvalidTime = "'%1' is not a valid time";
inline constexpr const char* kMsgInvalidDateTime = "'%1' is not a valid date and time";
inline constexpr const char* kMsgInvalidBoolean = "'%1' is not a valid boolean value for field '%2'";
inline constexpr const char* kMsgNoTableName = "Missing TableName property";
inline constexpr const char* kMsgNoSql = "No SQL statement available";
inline constexpr const char* kMsgNoResultSet = "Query has no result set";
inline constexpr const char* kMsgBookmarkInvalid = "Record not found";
inline constexpr const char* kMsgTableOutsideData = "Table '%1' lies outside the data folders";
inline constexpr const char* kMsgTooManyTables = "A query can use at most %1 tables at once";
inline constexpr const char* kMsgFileStatementRefused =
    "%1 is not allowed here: a query may not attach, detach or vacuum into files, nor set the pragmas that "
    "switch files";
inline constexpr const char* kMsgTokenizerRefused =
    "fts3_tokenizer() is not allowed: SQL may not read or register the address of a tokenizer";
inline constexpr const char* kMsgSchemaPragmaRefused =
    "PRAGMA %1 is not allowed: SQL may not change how a table file's schema is written or trusted";
inline constexpr const char* kMsgSyncPragmaRefused =
    "PRAGMA synchronous is not allowed here: a query may not change how the tables are written to disk";
inline constexpr const char* kMsgTableLinkOutside = "Table '%1' is a link to a file outside its data folder";

// The base of the family: anything the layer refuses.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const QString& message);
  const QString& Message() const { return message_; }
  // 0 for dataset-layer errors; the engine code for EDBEngineError.
  virtual int ErrorCode() const { return 0; }

 private:
  QString message_;
};

// An error of the storage engine (SQLite underneath): carries the code and,
// for support, the underlying detail (never part of Message()).
class EDBEngineError : public EDatabaseError {
 public:
  EDBEngineError(int code, const QString& message, const QString& detail = QString());
  int ErrorCode() const override { return code_; }
  const QString& Detail() const { return detail_; }

 private:
  int code_;
  QString detail_;
};

// Raises EDatabaseError with the text (and %1/%2 filled in).
[[noreturn]] void DatabaseError(const QString& message);
[[noreturn]] void DatabaseErrorFmt(const char* fmt, const QString& a1, const QString& a2 = QString());
// Raises EDBEngineError: the message is the engine text for the code; for
// table-level errors followed by a carriage return and "Table: <context>", for
// SQL errors by the detail.
[[noreturn]] void EngineError(int code, const QString& context = QString(),
                              const QString& detail = QString());
// Raises the lock conflict of another session: "Record locked by another
// user." (DBIERR_LOCKED) or "Table is busy." (DBIERR_FILEBUSY), followed by
// "\rTable: <table>" and "\rUser: <user>".
[[noreturn]] void LockConflictError(int code, const QString& table, const QString& user);
// Engine text for a code (kMsg... above).
QString EngineErrorText(int code);
