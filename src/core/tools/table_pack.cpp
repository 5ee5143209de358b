#include "core/tools/table_pack.h"

#include <QApplication>
#include <QRegularExpression>

#include "platform/db/db_error.h"
#include "platform/ui/dialogs.h"

EPackError::EPackError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

QString PackErrorMessage(int code, const QString& engineMessage) {
  // The engine's message is its error text followed by context lines
  // ("Table: CLIENT").
  QStringList lines = engineMessage.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
  QString detail = lines.isEmpty() ? EngineErrorText(code) : lines.takeFirst();
  for (const QString& context : lines)
    if (!context.trimmed().isEmpty()) detail = QStringLiteral("%1  %2").arg(detail, context);
  return QString::fromLatin1(kPackErrorFormat).arg(code).arg(detail);
}

template <class F>
void TTablePack::engineCall(F&& call) {
  try {
    call();
  } catch (const EDBEngineError& e) {
    lastError_ = e.Message();
    CheckPackResult(e.ErrorCode() ? e.ErrorCode() : DBIERR_NOTSUPPORTED);
  }
}

QString TTablePack::GetTableType() const {
  switch (TableType()) {
    case ttDBase: return QStringLiteral("DBASE");
    case ttFoxPro: return QStringLiteral("FOXPRO");
    case ttASCII: return QStringLiteral("ASCIIDRV");
    default: return TableTypeName();
  }
}

void TTablePack::Pack() {
  if (!Active()) throw EPackError(QString::fromLatin1(kPackNotOpen));
  const QString type = GetTableType();
  if (type == QLatin1String("PARADOX"))
    PackParadox();
  else if (type == QLatin1String("DBASE"))
    PackDBase();
  else
    throw EPack_IncorrectTblType(QString::fromLatin1(kPackIncorrectType) + type);
}

void TTablePack::PackParadox() {
  // The table is rewritten while this component keeps it exclusively: the
  // rewrite is one engine transaction, so an interruption leaves the table
  // as it was, and no other workstation can slip in between.
  engineCall([this] { PackTable(); });
}

void TTablePack::PackDBase() {
  engineCall([this] {
    PackTable();
    ReindexTable();
  });
}

void TTablePack::CheckPackResult(int code) {
  if (code == 0) return;
  const QString message = PackErrorMessage(code, lastError_);
  lastError_.clear();
  QApplication::beep();
  switch (code) {
    case 8452: throw EPack_NoConfigFile(message);
    case 9489: throw EPack_DBLimit(message);
    case 9986: throw EPack_InvalidParam(message);
    case 9990: throw EPack_InvalidHndl(message);
    case 9991: throw EPack_UnknownTblType(message);
    case 10014: throw EPack_UnknownDB(message);
    case 10024: throw EPack_NoSuchTable(message);
    case 10253: throw EPack_NeedExclAccess(message);
    case 12289: throw EPack_NotSupported(message);
    case 12545: throw EPack_InvalidDBSpec(message);
    default: throw EPackError(message);
  }
}

void PackTable(TTablePack& table) {
  try {
    table.setExclusive(true);
    table.Open();
    try {
      table.Pack();
    } catch (const EPackError&) {
      // An exclusively held table would lock everyone out until the window closes.
      table.Close();
      throw;
    }
    try {
      table.ReindexTable();
    } catch (const EDatabaseError&) {
      // A failed index rebuild is not reported: the pack itself succeeded.
    }
    table.Close();
  } catch (const EDatabaseError& e) {
    if (table.Active()) table.Close();
    MessageDlg(QString::fromLatin1(kPackReindexError) + e.Message(), mtError, mbOK);
  }
}
