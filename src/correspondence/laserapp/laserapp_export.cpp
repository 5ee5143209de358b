/*
 * Exports one client as an XML contact record and opens it in an external program.
 * FindLaserAppProgram looks for the program under three registry keys. ExportToLaserApp builds the
 * record with LaserAppLines and writes it as Latin-1 lines ending in CR LF, under a fixed file
 * name in the given folder. It then starts the program with that file's path, and
 * DeleteLaserAppFile removes the file afterwards. LaserAppLines reads the client, spouse and other
 * dependants through three Rows queries and passes every database value through escaped, so the
 * file holds only ASCII.
 */
#include "correspondence/laserapp/laserapp_export.h"

#include <QDir>
#include <QFile>

#include "platform/db/query.h"
#include "platform/ui/dialogs.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"

namespace {

constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\las.exe";
constexpr const char* kEnterpriseKey = "SOFTWARE\\Laser App Software\\Enterprise\\Settings";
constexpr const char* kEnterprise10Key = "SOFTWARE\\Laser App Software\\Enterprise10\\Settings";

// Makes a value fit for XML element text. The four markup characters become entity references, and
// characters above 0x7e become decimal references (é, U+00E9, gives &#233;). Control characters
// below 0x20, line breaks included, become a space.
QString escaped(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default:
        if (c.unicode() > 0x7e) out += QStringLiteral("&#%1;").arg(c.unicode());
        else if (c.unicode() < 0x20) out += QLatin1Char(' ');
        else out += c;
    }
  }
  return out;
}

// One open query on the database; an engine error is shown and leaves it
// closed (its values read as empty).
struct Rows {
  TQuery q;
  Rows(const QString& db, const QString& sql, int clientId) {
    q.setDatabaseName(db);
    q.setSQL(sql);
    q.ParamByName(QStringLiteral("id"))->setValue(clientId);
    // Only the dependant queries have a second parameter; rel is bound to a fixed relationship
    // value, which the spouse query matches and the beneficiary query excludes.
    if (q.Params().Count() > 1) q.ParamByName(QStringLiteral("rel"))->setValue(QStringLiteral("Wife"));
    try {
      q.Open();
    } catch (const std::exception& e) {
      MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
  }
  bool has() const { return q.Active() && !q.IsEmpty(); }
  // Reads the current row; a closed or empty query, or an unknown field, gives an empty string.
  QString text(const char* field) {
    if (!has()) return QString();
    TField* f = q.FindField(QLatin1String(field));
    return f ? escaped(f->AsString()) : QString();
  }
};

}  // namespace

QString FindLaserAppProgram() {
  TRegistry reg;
  reg.RootKey = HKEY_LOCAL_MACHINE;
  // The first key found decides. A registered application path gives the bare program name for the
  // shell to resolve, and the next key gives its install location joined to a program name. The
  // last gives the install location as stored.
  if (reg.KeyExists(QLatin1String(kAppPathsKey))) return QStringLiteral("las.exe");
  if (reg.OpenKeyReadOnly(QLatin1String(kEnterpriseKey)))
    return reg.ReadString(QStringLiteral("install_location")) + QStringLiteral("elas.exe");
  if (reg.OpenKeyReadOnly(QLatin1String(kEnterprise10Key))) return reg.ReadString(QStringLiteral("install_location"));
  return QString();
}

QStringList LaserAppLines(int clientId, const QString& db) {
  Rows client(db, QStringLiteral("SELECT * FROM Client WHERE ClientID = :id"), clientId);
  Rows spouse(db, QStringLiteral("SELECT * FROM Depend WHERE ClientID = :id\nAND Relationship = :rel"), clientId);
  Rows bene(db, QStringLiteral("SELECT * FROM Depend WHERE ClientID = :id\nAND Relationship <> :rel"), clientId);

  // All three queries have already run, but without a client row nothing is built, and the empty
  // list tells ExportToLaserApp that the client was not found.
  if (!client.has()) return {};
  QStringList l;
  l << QStringLiteral("<?xml version=\"1.0\"?>")
    << QStringLiteral("<LADATA xmlns=\"http://www.laserapp.com/LADATA\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xsi:schemaLocation=\"http://www.laserapp.com/LADATA http://www.laserapp.com/LADATA/LADATA.xsd\">")
    << QStringLiteral("<ControlData>") << QStringLiteral("<HostDesc>TARVICO Data Export To LaserApp</HostDesc>")
    << QStringLiteral("<ConfirmCode>Ok!</ConfirmCode>") << QStringLiteral("<DataPersistence>0</DataPersistence>")
    << QStringLiteral("<HelpURLDesc>Click here for help</HelpURLDesc>")
    << QStringLiteral("<HostName>TARVICO Data Export To LaserApp</HostName>")
    << QStringLiteral("<OnlineHelpUrl>https://www.laserapp.com/support</OnlineHelpUrl>") << QStringLiteral("</ControlData>")
    << QStringLiteral("<ContactRecord>");
  // The value goes in verbatim, so it must already be escaped.
  auto el = [&l](const char* tag, const QString& value) {
    l << QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
  };
  el("CLIENT_ID", QString::number(clientId));
  // These are pairs of element name and client column, written in this order; one column may feed
  // two elements, and a null column writes an empty element.
  const std::pair<const char*, const char*> clientFields[] = {
      {"ClientAddress", "Address1"}, {"ClientCellPhone", "Cellular"}, {"ClientCity", "City"},
      {"ClientDOB", "DOB"},          {"ClientDrvLic", "DriversLic"},  {"ClientEmail", "Email"},
      {"ClientFirstName", "FirstName"}, {"ClientHomePhone", "Home"}, {"ClientIncome", "GrossIncome"},
      {"ClientLastName", "LastName"}, {"ClientLegalAddress", "Address1"}, {"ClientLegalCity", "City"},
      {"ClientLegalState", "State"}, {"ClientLegalZip", "ZipCode"}, {"ClientMaritalStatus", nullptr},
      {"ClientMI", "MI"}, {"ClientNumber", "CustomerNo"}, {"ClientOccupation", "Occupation"},
      {"ClientSalutation", "Greeting"}, {"ClientSex", "Sex"}, {"ClientSSN", "SSN"}, {"ClientState", "State"},
      {"ClientZip", "ZipCode"}, {"CompanyName", "Company"}, {"CompanyPhone", "Office"},
      {"CompanyPhoneExt", "OfficeExt"}, {"CompanyTaxID", "TaxId"}};
  // The client record holds no marital status: the element stays empty.
  for (const auto& [tag, field] : clientFields) el(tag, field ? client.text(field) : QString());
  const std::pair<const char*, const char*> spouseFields[] = {
      {"SpouseCellPhone", "Cellular"}, {"SpouseDOB", "DOB"}, {"SpouseDrvLic", "DriversLic"},
      {"SpouseEmail", "Email"}, {"SpouseEmployerName", "Company"}, {"SpouseEmployerPhone", "Office"},
      {"SpouseEmployerPhoneExt", "OfficeExt"}, {"SpouseFirstName", "FirstName"}, {"SpouseIncome", "GrossIncome"},
      {"SpouseLastName", "LastName"}, {"SpouseMI", "MI"}, {"SpouseOccupation", "Occupation"},
      {"SpouseSalutation", "Greeting"}, {"SpouseSex", "Sex"}, {"SpouseSSN", "SSN"}};
  // Spouse values come from the first matching dependant row; with none, each spouse element is
  // written empty.
  for (const auto& [tag, field] : spouseFields) el(tag, spouse.text(field));
  // The Beneficiaries block appears only when another dependant exists, with one Beneficiary
  // element per row in query order.
  if (bene.has()) {
    l << QStringLiteral("<Beneficiaries>");
    for (bene.q.First(); !bene.q.Eof(); bene.q.Next()) {
      l << QStringLiteral("<Beneficiary>");
      el("CLIENT_ID", bene.text("ClientID"));
      const std::pair<const char*, const char*> fields[] = {
          {"DOB", "DOB"}, {"First", "FirstName"}, {"HomePhone", "Home"}, {"Last", "LastName"}, {"Mi", "MI"},
          {"Relationship", "Relationship"}, {"SSN", "SSN"}, {"Occupation", "Occupation"}, {"Email", "Email"}};
      for (const auto& [tag, field] : fields) el(tag, bene.text(field));
      l << QStringLiteral("</Beneficiary>");
    }
    l << QStringLiteral("</Beneficiaries>");
  }
  l << QStringLiteral("</ContactRecord>") << QStringLiteral("</LADATA>");
  return l;
}

bool ExportToLaserApp(int clientId, const QString& databaseName, const QString& folder, const QString& program) {
  // The file name is fixed, so each export overwrites the previous file in that folder.
  const QString path = QDir(folder).filePath(QLatin1String(kLaserAppFileName));
  const QStringList lines = LaserAppLines(clientId, databaseName);
  if (lines.isEmpty()) {
    MessageDlg(QStringLiteral("Unable to locate client record"), mtError, mbOK);
    return false;
  }
  QFile f(path);
  // Truncate empties an older file first; an open, write or flush failure is shown with the native
  // path and the file's error text.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1()) < 0 || !f.flush()) {
    MessageDlg(QStringLiteral("Unable to write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()), mtError, mbOK);
    return false;
  }
  f.close();
  // The path is quoted so that a folder with blanks stays one parameter.
  const ShellResult r = ShellExecute(program, QLatin1Char('"') + path + QLatin1Char('"'), folder);
  if (!r) {
    // The shell's error text, when there is one, follows after two carriage returns.
    MessageDlg(QStringLiteral("Error executing laser app") + (r.error.isEmpty() ? QString() : QStringLiteral("\r\r") + r.error),
               mtError, mbOK);
    return false;
  }
  return true;
}

void DeleteLaserAppFile(const QString& folder) {
  const QString path = QDir(folder).filePath(QLatin1String(kLaserAppFileName));
  if (QFile::exists(path)) QFile::remove(path);
}
