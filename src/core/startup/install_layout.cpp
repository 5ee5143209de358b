/*
 * Lays out a new installation on disk and registers the program with the desktop.
 * InstallProgramFolder makes the program folder and its system tables, and seeds the tables it has
 * just made. It then writes the default keys of STARTUP.INI, ZOZUV.INI and DSTSETUP.INI only where
 * they are absent, and makes every folder those files now name plus the tables of four data
 * databases. Each step adds what it created to the result, and the first failure stops the run
 * with res.error set. InstallDesktopEntry writes the program's icons and then a desktop entry
 * whose Exec line passes the home folder through env, with each argument quoted by
 * DesktopExecArgument.
 */
#include "core/startup/install_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "core/startup/app_state.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/ui/program_icon.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

const QString kDirectories = QStringLiteral("Directories");

// Folders of the default user configuration, below the user folder, and the
// [Directories] key of ZOZUV.INI that names each.
struct FolderKey {
  const char* key;
  const char* folder;
};
// Eight keys. DataBackup is the only one whose folder name (BACKUP) is not its key in capitals.
const FolderKey kUserFolders[] = {
    {"Data", "DATA"},         {"Contact", "CONTACT"},   {"Imaging", "IMAGING"},
    {"Shared", "SHARED"},     {"MassMail", "MASSMAIL"}, {"Private", "PRIVATE"},
    {"Document", "DOCUMENT"}, {"DataBackup", "BACKUP"},
};

// Turns a brace list of mixed values into one seed row.
QVariantList Row(std::initializer_list<QVariant> v) { return QVariantList(v); }

// Inserts the seed rows into a table the run has just made.
void Seed(const QString& folder, const QString& table) {
  const QStringList cols = InstalledSeedColumns(table);
  const auto rows = InstalledSeedRows(table);
  // A table with no seed rows is never opened.
  if (rows.empty()) return;
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(table);
  t.Open();
  for (const QVariantList& r : rows) {
    t.Append();
    // Columns and row values match by position, and any surplus on either side is skipped. An
    // invalid QVariant leaves that field unset, while an empty string is valid and is written.
    for (int i = 0; i < cols.size() && i < r.size(); ++i)
      if (r[i].isValid()) t.FieldByName(cols[i])->setValue(r[i]);
    // Each row is posted on its own, so an engine error partway keeps the rows already posted.
    t.Post();
  }
  t.Close();
}

bool EnsureFolder(const QString& path, TInstallResult& res) {
  // An existing folder is not listed in made; only folders this call created are. mkpath also
  // makes missing parents, but only the given path is listed.
  if (QFileInfo(path).isDir()) return true;
  if (!QDir().mkpath(path)) {
    res.error = QStringLiteral("Cannot create the folder %1").arg(path);
    return false;
  }
  res.made << path;
  return true;
}

// Writes a key only when the file does not have it yet.
bool EnsureKey(TIniFile& ini, const QString& section, const QString& key, const QString& value,
               TInstallResult& res) {
  // An existing key keeps its value, so a later run never overwrites a setting a user has changed.
  if (ini.ValueExists(section, key)) return true;
  ini.SetRaiseOnWriteError(false);  // reported in the result instead
  if (!ini.WriteString(section, key, value)) {
    res.error = QStringLiteral("Cannot write %1: %2").arg(ini.LocalFileName(), ini.LastError());
    return false;
  }
  return true;
}

}  // namespace

QStringList InstalledSeedColumns(const QString& table) {
  // Table names match regardless of case; an unknown table has no columns and no rows.
  const QString t = table.toUpper();
  if (t == QLatin1String("AGENT")) return {"AgentID"};
  if (t == QLatin1String("LABELS"))
    return {"PartNumber", "VendorName", "LabelType", "LabelHeight", "LabelWidth", "NumberAcross",
            "NumberDown", "TopMargin", "SideMargins", "CarrierWidth", "HorizPitch", "VertPitch"};
  if (t == QLatin1String("ENVELOPE"))
    return {"Name", "Width", "Height", "DeliveryFromLeft", "DeliveryFromTop", "ReturnFromLeft", "ReturnFromTop"};
  if (t == QLatin1String("REPORT"))
    return {"ReportID",  "Description", "TitleFontName", "TitleFontSize", "BodyFontName", "BodyFontSize",
            "TopMargin", "LeftMargin",  "RightMargin",   "BottomMargin",  "Orientation"};
  if (t == QLatin1String("REPORT1"))
    return {"ReportID",    "ColumnNo",       "ColumnWidth", "ColumnTitle1", "Justification1", "ColumnTitle2",
            "Justification2", "JustifyData", "FormatData",  "TableName",    "FieldName"};
  return {};
}

std::vector<QVariantList> InstalledSeedRows(const QString& table) {
  const QString t = table.toUpper();
  // AGENT gets a single row with AgentID 1; the other fields stay unset.
  if (t == QLatin1String("AGENT")) return {Row({1})};  // the one agent record, filled in by Agent Setup
  if (t == QLatin1String("LABELS"))
    // Common laser sheets (inches) and one pin-fed form.
    return {
        // Values follow the LABELS column order. The first sheet has labels 1.0 high and 2.625
        // wide, 3 across and 10 down, a top margin of 0.5, and a horizontal pitch of 2.75, which
        // is 2.625 plus 0.125 between columns.
        Row({"5160", "Avery", 1, 1.0, 2.625, 3, 10, 0.5, 0.1875, 0.0, 2.75, 1.0}),
        Row({"5161", "Avery", 1, 1.0, 4.0, 2, 10, 0.5, 0.15625, 0.0, 4.1875, 1.0}),
        Row({"5162", "Avery", 1, 1.333, 4.0, 2, 7, 0.8333, 0.15625, 0.0, 4.1875, 1.333}),
        Row({"5163", "Avery", 1, 2.0, 4.0, 2, 5, 0.5, 0.15625, 0.0, 4.1875, 2.0}),
        Row({"5164", "Avery", 1, 3.333, 4.0, 2, 3, 0.5, 0.15625, 0.0, 4.1875, 3.333}),
        Row({"8160", "Avery", 2, 1.0, 2.625, 3, 10, 0.5, 0.1875, 0.0, 2.75, 1.0}),
        Row({"4013", "Avery", 0, 0.9375, 3.5, 1, 0, 0.0, 0.25, 0.5, 0.0, 1.0}),
    };
  if (t == QLatin1String("ENVELOPE"))
    return {
        // Name, width, height, then the delivery and return offsets from the left and top. The
        // first envelope is 9.5 by 4.125, with the delivery address 4.25 from the left and 2.0
        // from the top.
        Row({"Size 10", 9.5, 4.125, 4.25, 2.0, 0.25, 0.25}),
        Row({"Size 9", 8.875, 3.875, 3.875, 1.875, 0.25, 0.25}),
        Row({"Size 6 3/4", 6.5, 3.625, 2.75, 1.75, 0.25, 0.25}),
    };
  if (t == QLatin1String("REPORT"))
    // The two column reports of the policy commission report.
    return {
        // Both reports share fonts, sizes and margins of 0.5; the last value is Orientation.
        Row({"CRPC", "Policy Commission Report", "Arial", 10, "Arial", 8, 0.5, 0.5, 0.5, 0.5, "L"}),
        Row({"CRPO", "Policy Override Commission Report", "Arial", 10, "Arial", 8, 0.5, 0.5, 0.5, 0.5, "L"}),
    };
  if (t == QLatin1String("REPORT1")) {
    std::vector<QVariantList> rows;
    // The arguments follow the REPORT1 column order: report, column number, width, two title lines
    // each with its justification, data justification, format, source table and field.
    auto add = [&](const char* id, int no, int width, const char* t1, const char* j1, const char* t2,
                   const char* j2, const char* jd, const char* fmt, const char* tbl, const char* fld) {
      rows.push_back(Row({id, no, width, t1, j1, t2, j2, jd, fmt, tbl, fld}));
    };
    // Commission: type, company, date, name, number, amount, mode, rate,
    // commission, annualized, advance rate, advance.
    add("CRPC", 1, 5, "", "L", "Type", "L", "L", "", "POLICY", "ProductType");
    add("CRPC", 2, 12, "", "L", "Company", "L", "L", "", "POLICY", "Company");
    add("CRPC", 3, 10, "Due", "L", "Date", "L", "L", "", "", "");
    add("CRPC", 4, 22, "", "L", "Name", "L", "L", "", "LCLIENT", "SearchName");
    add("CRPC", 5, 15, "Policy", "L", "Number", "L", "L", "", "POLICY", "Number");
    add("CRPC", 6, 15, "", "R", "Amount", "R", "R", "\"$\"###,###.00", "POLICY", "ModalPremium");
    add("CRPC", 7, 4, "", "L", "Mode", "L", "L", "", "POLICY", "Mode");
    add("CRPC", 8, 12, "", "R", "Rate", "R", "R", "###.####\"%\"", "PCOMM", "");
    add("CRPC", 9, 13, "", "R", "Commission", "R", "R", "\"$\"###,###.00", "", "");
    add("CRPC", 10, 6, "Annu-", "C", "alize", "C", "C", "", "PCOMM", "Annualize");
    add("CRPC", 11, 10, "Advance", "R", "Rate", "R", "R", "###.####%", "PCOMM", "AdvanceRate");
    add("CRPC", 12, 13, "Commission", "R", "Paid", "R", "R", "\"$\"###,###.00", "", "");
    // Override: type, company, date, name, number, plan, agent, amount,
    // mode, override rate, override.
    add("CRPO", 1, 5, "", "L", "Type", "L", "L", "", "POLICY", "ProductType");
    add("CRPO", 2, 12, "", "L", "Company", "L", "L", "", "POLICY", "Company");
    add("CRPO", 3, 10, "Due", "L", "Date", "L", "L", "", "", "");
    add("CRPO", 4, 20, "", "L", "Name", "L", "L", "", "LCLIENT", "SearchName");
    add("CRPO", 5, 15, "Policy", "L", "Number", "L", "L", "", "POLICY", "Number");
    add("CRPO", 6, 14, "", "L", "Plan", "L", "L", "", "POLICY", "PlanName");
    add("CRPO", 7, 14, "", "L", "Agent", "L", "L", "", "PCOMM", "Agent");
    add("CRPO", 8, 15, "", "R", "Amount", "R", "R", "\"$\"###,###.00", "POLICY", "ModalPremium");
    add("CRPO", 9, 4, "", "L", "Mode", "L", "L", "", "POLICY", "Mode");
    add("CRPO", 10, 12, "Override", "R", "Rate", "R", "R", "###.####\"%\"", "PCOMM", "");
    add("CRPO", 11, 13, "", "R", "Override", "R", "R", "\"$\"###,###.00", "", "");
    return rows;
  }
  return {};
}

QStringList InstallSystemTables(const QString& folder) {
  // Only the installer's system tables are considered, and only those this call made are seeded,
  // so an existing table keeps its rows.
  const auto sys = schema::TablesOf(schema::Database::SYS, schema::Maker::Installer);
  const schema::CreateResult made = schema::CreateTables(folder, sys);
  for (const QString& t : made.tablesMade) Seed(folder, t);
  return made.tablesMade;
}

TInstallResult InstallProgramFolder(const QString& home, const std::function<void(const QString&)>& log) {
  TInstallResult res;
  // Logging is optional; with no log given, note does nothing.
  auto note = [&](const QString& s) {
    if (log) log(s);
  };
  // Only engine errors are caught; they end the run with the engine's message in res.error.
  try {
    if (!EnsureFolder(home, res)) return res;

    // System tables, seeded only when this run made them.
    for (const QString& t : InstallSystemTables(home)) {
      // System tables are listed by file name with ".DB" added, not by full path.
      res.made << t + QStringLiteral(".DB");
      note(QStringLiteral("made table %1").arg(t));
    }

    // STARTUP.INI: the default user folder.
    TIniFile startup(QDir(home).filePath(QString::fromLatin1(kStartupIniName)));
    // The default user folder is written only when STARTUP.INI has no User key. The value read
    // back below is whatever the file holds.
    if (!EnsureKey(startup, kDirectories, QStringLiteral("User"), QString::fromLatin1(kDefaultUserFolder), res))
      return res;
    const QString userValue =
        startup.ReadString(kDirectories, QStringLiteral("User"), QString::fromLatin1(kDefaultUserFolder));
    if (userValue.contains(QString::fromLatin1(kUserNameToken), Qt::CaseInsensitive)) {
      // One folder per logon: each user's folder is laid out on that user's
      // own first run of the installer.
      note(QStringLiteral("user folder %1 is per logon; laying out the current logon's").arg(userValue));
    }
    // The token is replaced for the current logon before mapping, so only this logon's folder is
    // made.
    const QString userLocal = PathMap::toLocal(PathMap::expandUserName(userValue));
    if (!EnsureFolder(userLocal, res)) return res;
    // The form of the stored value chooses the separator of the folder values below. "C:\TARVICO"
    // gives "C:\TARVICO\DATA", while a Linux user folder goes through QDir and gets "/". userBase
    // already has the token replaced, so the keys name this logon's folders.
    const bool winForm = PathMap::isWindowsPath(userValue);
    const QString userBase = PathMap::expandUserName(userValue);
    auto below = [&](const char* name) {
      return winForm ? userBase + QLatin1Char('\\') + QLatin1String(name)
                     : QDir(userBase).filePath(QLatin1String(name));
    };

    // ZOZUV.INI: the skeleton, then the folder keys it lacks.
    const QString userIni = QDir(userLocal).filePath(QString::fromLatin1(kUserIniName));
    // An existing ZOZUV.INI is kept; only its missing keys are added next.
    if (!QFileInfo::exists(userIni)) {
      if (CreateDefaultIni(userIni) != 0) {
        res.error = QStringLiteral("Cannot write %1").arg(userIni);
        return res;
      }
      res.made << userIni;
      note(QStringLiteral("made %1").arg(userIni));
    }
    TIniFile ini(userIni);
    for (const FolderKey& f : kUserFolders)
      if (!EnsureKey(ini, kDirectories, QLatin1String(f.key), below(f.folder), res)) return res;

    // DSTSETUP.INI is placed in the local user folder, and its Database key defaults to DST below
    // the user folder.
    TIniFile dst(QDir(userLocal).filePath(QString::fromLatin1(kDstIniName)));
    if (!EnsureKey(dst, kDirectories, QStringLiteral("Database"), below("DST"), res)) return res;

    // The folders the settings name now (they may have been changed since
    // an earlier run), with the tables of each made.
    for (const FolderKey& f : kUserFolders) {
      // Folders are read back from the files rather than taken from the defaults, so a folder
      // changed since an earlier run is the one made. An empty value is skipped.
      const QString folder = PathMap::toLocal(ini.ReadString(kDirectories, QLatin1String(f.key), QString()));
      if (!folder.isEmpty() && !EnsureFolder(folder, res)) return res;
    }
    const QString dstFolder = PathMap::toLocal(dst.ReadString(kDirectories, QStringLiteral("Database"), QString()));
    if (!dstFolder.isEmpty() && !EnsureFolder(dstFolder, res)) return res;

    // Tables are made for these four databases only, in the folder under each one's schema key. A
    // missing key skips that database, and tables that already exist are left alone.
    for (schema::Database db : {schema::Database::KLDS, schema::Database::CONTACT, schema::Database::IMAGING,
                                schema::Database::SHARED}) {
      const QString folder =
          PathMap::toLocal(ini.ReadString(kDirectories, schema::DatabaseFolderKey(db), QString()));
      if (folder.isEmpty()) continue;
      const schema::CreateResult r = schema::CreateTables(folder, db);
      // Data tables are listed by full path, unlike the system tables above.
      for (const QString& t : r.tablesMade) res.made << QDir(folder).filePath(t + QStringLiteral(".DB"));
      if (!r.tablesMade.isEmpty())
        note(QStringLiteral("made %1 tables of %2 in %3").arg(r.tablesMade.size()).arg(schema::DatabaseAlias(db), folder));
    }
  } catch (const EDatabaseError& e) {
    res.error = e.Message();
    return res;
  }
  // ok is set only after every step has passed.
  res.ok = true;
  return res;
}

QString DesktopExecArgument(const QString& argument) {
  // "%" introduces a field code; the reserved characters need quotes, and
  // inside them ", `, $ and \ a backslash.
  QString arg = argument;
  // Every percent sign is doubled first, so none can be read as a field code.
  arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument is quoted so it still stands as one argument.
  bool quote = arg.isEmpty();
  for (QChar c : arg) quote = quote || reserved.contains(c);
  if (!quote) return arg;
  QString out = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  // The value's own escaping comes on top: each backslash is doubled.
  out += QLatin1Char('"');
  // For example, x$y is quoted as "x\$y", and after this doubling the file holds "x\\$y".
  return out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
}

TInstallResult InstallDesktopEntry(const QString& dataHome, const QString& program, const QString& home) {
  TInstallResult r;
  // Each file's folder is made first, then the file is truncated and rewritten. Every written path
  // is added to made.
  auto write = [&r](const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
      r.error = QStringLiteral("Cannot make the folder of %1").arg(path);
      return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
      r.error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
      return false;
    }
    r.made << path;
    return true;
  };
  // A line break would end the Exec line early, so either path holding one is refused before
  // anything is written.
  for (const QString& path : {program, home})
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
      r.error = QStringLiteral("A desktop entry cannot name a path with a line break: %1").arg(path.simplified());
      return r;
    }
  // Icons go in one hicolor folder per size the program carries; a size of 48 goes under
  // icons/hicolor/48x48/apps.
  const QList<int> sizes = ProgramIconSizes();
  if (sizes.isEmpty()) {
    r.error = QStringLiteral("The program's picture is missing from the program");
    return r;
  }
  // The first icon that fails stops the run; icons already written stay and are listed in made.
  for (int size : sizes)
    if (!write(QStringLiteral("%1/icons/hicolor/%2x%2/apps/corvanta.png").arg(dataHome).arg(size), ProgramIconPng(size)))
      return r;
  // The home folder reaches the program as an environment variable set by env, and each argument
  // is quoted on its own.
  const QString exec = QStringLiteral("env ") + DesktopExecArgument(QStringLiteral("CORVANTA_HOME=") + home) +
                       QLatin1Char(' ') + DesktopExecArgument(program);
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Corvanta\n"
                            "GenericName=Client-Base Manager\n"
                            "Comment=Clients, households, policies, annuities, funds, commissions and letters of an agency\n"
                            "Exec=%1\n"
                            "Icon=corvanta\n"
                            "Terminal=false\n"
                            "Categories=Office;Finance;\n"
                            "StartupWMClass=corvanta\n")
                            .arg(exec);
  // The entry is written last, so no entry is written when an icon has failed.
  if (!write(dataHome + QStringLiteral("/applications/corvanta.desktop"), entry.toUtf8())) return r;
  r.ok = true;
  return r;
}
