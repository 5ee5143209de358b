// Names of backed-up files: wildcard and file-name pattern matching, and
// the two forms of a path. The archive keeps every name in its Windows form
// (backslashes, single-byte text); a Linux path is stored with backslashes
// and no drive letter, and a name with a drive letter or a UNC root (an
// archive made on Windows) comes back through the drive map of the settings.
#pragma once

#include <QByteArray>
#include <QString>

// Wildcard match without regard to case: "?" is any one character, "*" runs
// up to the character that follows it in the pattern. The whole name must be
// consumed, so "client.db" does not match "client.db.bak".
bool MatchWildcard(const QString& pattern, const QString& name);
// The file-name parts must match; then a spec without folder matches any
// folder; with `recurse` the spec's folder must occur in the name's folder,
// otherwise the folders must be equal (all without regard to case).
bool MatchFileSpec(const QString& spec, const QString& fileName, bool recurse);

// Folder part with its trailing separator ("\" or "/"), "" when none.
QString NameFolderPart(const QString& path);
// The part after the last separator.
QString NameFilePart(const QString& path);

// A Linux path or a Windows-form entry (drive letters mapped) in the
// archive's form: backslashes throughout.
QString CatalogFormOfPath(const QString& path);
// Just "/" to "\": for restore patterns, which match names as stored.
QString BackslashForm(const QString& path);
// The Linux path an archived name stands for in its original place: a name
// with a drive letter or UNC root goes through the drive map, a name that
// starts with "\" is an absolute Linux path. Empty when the name holds ".."
// or "." components or no file name.
QString OriginalPlaceOfEntry(const QString& entryName);

// Whether a file name (no folder) belongs to a data folder's lock registry:
// the sessions and locks of the workstations working there now. No backup
// takes such a file and no restore writes one.
bool IsDataFolderLockFile(const QByteArray& fileName);

// Whether the bytes end in `tail`, without regard to case.
bool EndsWithCI(const QByteArray& text, const char* tail);
// Whether the file holds a SQLite database.
bool IsSqliteFile(const QByteArray& path);
// Whether the file is a table: named NAME.DB and holding a SQLite database.
bool IsTableFile(const QByteArray& path);
// Whether the file is the rollback journal of a table file beside it
// ("NAME.DB-journal"). It belongs to whoever is writing the table: copied
// beside a copy of the table, it would be rolled into a file it was never
// made for.
bool IsJournalOfTable(const QByteArray& path);

// Whether every character of the text has a Windows-1252 code.
bool FitsArchiveText(const QString& text);

// The bytes of a Linux path for the system calls. A name that does not exist
// in UTF-8 but does exist with its characters as single bytes (a file whose
// name was not UTF-8 when it was archived) gives those bytes.
QByteArray LocalPathBytes(const QString& path);
// A name component read from the disk: UTF-8 when it is valid UTF-8,
// otherwise its bytes read as Windows-1252.
QString NameFromDiskBytes(const QByteArray& bytes, bool* wasUtf8 = nullptr);
