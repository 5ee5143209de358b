// Packing a table: rewriting it without the space of deleted rows, then
// rebuilding its indexes.
//
//   TTablePack t;
//   t.setDatabaseName("dbKLDS");
//   t.setTableName("CLIENT.DB");
//   PackTable(t);      // exclusive open, pack, reindex, close
//
// PackTable shows a database error itself ("ERROR: PACK/REINDEX - " and the
// engine's message: the table is in use on this or another workstation, or
// missing) and returns. A refusal inside the pack raises one of the EPack
// kinds ("Table Pack Error: %d.  %s"), which stop a run of several tables.
#pragma once

#include <QString>
#include <stdexcept>

#include "platform/db/table.h"

class EDBEngineError;

// The pack errors. They are not database errors: PackTable lets them pass.
class EPackError : public std::runtime_error {
 public:
  explicit EPackError(const QString& message);
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

#define CORVANTA_PACK_KIND(Name)                        \
  class Name : public EPackError {                      \
   public:                                              \
    using EPackError::EPackError;                       \
  };
CORVANTA_PACK_KIND(EPack_IncorrectTblType)
CORVANTA_PACK_KIND(EPack_NoConfigFile)
CORVANTA_PACK_KIND(EPack_DBLimit)
CORVANTA_PACK_KIND(EPack_InvalidParam)
CORVANTA_PACK_KIND(EPack_InvalidHndl)
CORVANTA_PACK_KIND(EPack_UnknownTblType)
CORVANTA_PACK_KIND(EPack_UnknownDB)
CORVANTA_PACK_KIND(EPack_NoSuchTable)
CORVANTA_PACK_KIND(EPack_NeedExclAccess)
CORVANTA_PACK_KIND(EPack_NotSupported)
CORVANTA_PACK_KIND(EPack_InvalidDBSpec)
#undef CORVANTA_PACK_KIND

inline constexpr const char* kPackNotOpen = "Table must be opened to be packed";
inline constexpr const char* kPackIncorrectType = "Incorrect table type: ";
inline constexpr const char* kPackErrorFormat = "Table Pack Error: %1.  %2";
inline constexpr const char* kPackReindexError = "ERROR: PACK/REINDEX - ";

// The message of a pack refusal: "Table Pack Error: <code>.  <detail>", the
// detail being the engine's error text with each of its context lines
// appended after two blanks.
QString PackErrorMessage(int code, const QString& engineMessage);

class TTablePack : public TTable {
 public:
  // Packs the open table (EPackError when it is not open).
  void Pack();
  // The table type the engine reports for the open table ("PARADOX",
  // "DBASE", ...).
  virtual QString GetTableType() const;
  void PackParadox();
  void PackDBase();
  // Every engine call of a pack passes its result here: 0 returns; any other
  // code beeps and raises the EPack kind of the code with the engine's text.
  virtual void CheckPackResult(int code);

 protected:
  // Runs one engine call, passing its refusal to CheckPackResult.
  template <class F>
  void engineCall(F&& call);

 private:
  QString lastError_;  // the engine's message of the failed call
};

// Opens the table exclusively, packs it, rebuilds its indexes and closes it.
// A database error is shown ("ERROR: PACK/REINDEX - " + message, OK); the EPack
// kinds pass to the caller (the table is closed first).
void PackTable(TTablePack& table);
