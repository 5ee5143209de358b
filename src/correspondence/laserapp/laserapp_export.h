// The LaserApp export: one client with the spouse and the other dependents
// (beneficiaries) written as the forms program's data file "temp.~ls", and
// the program started with it.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr const char* kLaserAppFileName = "temp.~ls";

// The program found in the local machine's registry ("las.exe", the
// Enterprise install location + "elas.exe", or the Enterprise10 install
// location as it stands); empty when LaserApp is not installed.
QString FindLaserAppProgram();

// The lines of the data file of a client (read from CLIENT and DEPEND of the
// database); an engine error of a query is shown and its lines stay empty.
// Values are escaped for XML, characters beyond ASCII as character
// references, so the file reads alike in any code page. Empty when the
// client is not found.
QStringList LaserAppLines(int clientId, const QString& databaseName);

// Writes folder/temp.~ls (CR LF lines, overwriting an earlier one) and
// starts the program with the file's path; reports its own failures.
// Returns true when the program was started.
bool ExportToLaserApp(int clientId, const QString& databaseName, const QString& folder, const QString& program);

// Deletes folder/temp.~ls when it exists.
void DeleteLaserAppFile(const QString& folder);
