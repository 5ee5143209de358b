// Small services under the backup engine: the file checksum stored in the
// archive catalogue, file time stamps and sizes, the size texts of the run
// log, and plain text helpers.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

// The checksum register over a piece of data, continued from `reg`. Start with
// 0xFFFFFFFF; the register is used without a final inversion, so it is the
// complement of the usual CRC-32 ("abc" gives 0xCADBBE3D).
uint32_t UpdateFileCRC(uint32_t reg, const char* data, qint64 count);
constexpr uint32_t kFileCRCStart = 0xFFFFFFFFu;

// The checksum of a whole file; 0xFFFFFFFF for an empty file and for a file
// that cannot be opened.
uint32_t FileCRC32(const QString& fileName);

// Last-write time in DOS packed form (local time); 0 when the file is missing.
uint32_t FileStamp(const QString& fileName);
// Sets the access and write times to a DOS packed local time; nothing when the
// file cannot be opened.
void SetFileStamp(const QString& fileName, uint32_t dosDateTime);
uint32_t DateTimeToDos(const QDateTime& moment);
QDateTime DosToDateTime(uint32_t dosDateTime);

// Size of a file, 0 when it is not found.
qint64 FileSize64(const QString& fileName);

// Deletes every file the mask (folder + wildcard) finds, hidden and read-only
// files included; sub-folders are not touched. Returns how many were deleted;
// 0 for an empty mask.
int DeleteMatchingFiles(const QString& mask);

// Appends a backslash unless the text is empty or ends with one.
QString AddBackslash(const QString& text);
// The number with `pad` put in front until the text is `width` long.
QString PadLeftText(qint64 number, int width, QChar pad);

// "   512", "   3.0k", "   2.0M": the size texts of the run window.
QString SizeText32(int32_t bytes);
// "  2048", "   2.0 k", "   1.5 G": the size texts of the run log.
QString SizeText64(qint64 bytes);

// Copies a file in blocks of 32,768 bytes; false when the source cannot be
// opened, the destination cannot be created or a block is written short.
bool CopyFileBlocks(const QString& source, const QString& destination);
// Number of text lines; 0 when the file cannot be opened.
int CountLines(const QString& fileName);

// The platform's folder for temporary files (TempFolder: $TMP, else $TEMP,
// else /tmp), created with its parents when missing.
QString BackupTempFolder();

// The first / last n characters (the whole text when it is shorter).
QString TextLeftPart(const QString& text, int n);
QString TextRightPart(const QString& text, int n);
// Returns the part before the first `separator` and removes it together with
// the separator from `text`; without a separator the whole text is returned
// and `text` emptied.
QString CutTextAt(QString& text, const QString& separator);
// Upper-case hexadecimal, filled with "0" to `width`.
QString IntToHexText(quint64 value, int width);
// Reads upper- or lower-case hexadecimal; false on any other character.
bool HexTextToInt(const QString& text, quint64& value);

// Text of the archive and the settings files is single-byte Windows-1252.
QByteArray AnsiFromText(const QString& text);
QString TextFromAnsi(const QByteArray& bytes);
QChar CharFromAnsiCode(unsigned char code);
// The Windows-1252 code of a character, '?' when it has none.
unsigned char AnsiCodeOfChar(QChar c);

// Moments as stored in the catalogue: days since 1899-12-30 00:00 local time,
// the fraction being the time of day.
double DateTimeToDays(const QDateTime& moment);
QDateTime DaysToDateTime(double days);
