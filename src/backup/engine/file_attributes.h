// Windows file attributes of Linux files, as far as backups use them.
// Read-only is the missing owner write permission; hidden is a name that
// starts with "."; the archive bit ("changed since the last full or
// incremental backup") is kept in an extended attribute that records the
// modification time and size at which it was cleared: any later write sets
// it again. On a file system without extended attributes the bit always
// reads as set, so incremental backups take every file.
#pragma once

#include <QByteArray>
#include <cstdint>

constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faArchive = 0x20;

struct TDiskFileInfo {
  bool exists = false;
  bool isFile = false;
  bool isDir = false;
  qint64 size = 0;
  qint64 mtimeNs = 0;  // last write, nanoseconds since 1970 UTC
  uint32_t attributes = 0;
};

// lstat-based; symbolic links are followed for files (a link to a file is
// backed up as the file) but never for folders (the scan does not descend
// through links, so it cannot loop).
TDiskFileInfo DiskFileInfo(const QByteArray& path);
// Clears the archive bit; false when the file system keeps no record.
bool ClearArchiveBit(const QByteArray& path);
// Sets the archive bit (a restored file counts as changed).
void SetArchiveBit(const QByteArray& path);
// Read-only from the attributes; the archive bit as given.
void ApplyAttributes(const QByteArray& path, uint32_t attributes);
// Sets the modification and access times to days since 1899-12-30 (local).
void SetFileDays(const QByteArray& path, double days);
double DaysOfMtime(qint64 mtimeNs);
