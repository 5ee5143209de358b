// The pages of an image container as one multi-page TIFF (what CIMAGE's
// ImageStore holds), and images read from outside files.
//
//   QList<QImage> pages;
//   QString error;
//   if (!ReadTiffPages(blob, pages, &error)) MessageDlg(error, mtError, mbOK);
//   pages.insert(2, scanned);
//   QByteArray blob2 = WriteTiffPages(pages, &error);   // empty on failure
//
// Black-and-white pages are written 1 bit deep with CCITT group 4
// compression, grey and colour pages 8 bits per sample with LZW; each page
// keeps its resolution. Every reader treats its input as untrusted: a
// truncated, damaged or hostile file gives false and a message in words a
// user understands, never a crash, and pages beyond a sane size are refused.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Pages of a TIFF held in memory. An empty blob is a container without
// pages (true, no pages). maxPages > 0 reads only the first pages (a
// thumbnail needs one).
bool ReadTiffPages(const QByteArray& data, QList<QImage>& pages, QString* error, int maxPages = 0);
// The pages as one TIFF; empty (and *error set) when it cannot be written.
// No pages give an empty blob.
QByteArray WriteTiffPages(const QList<QImage>& pages, QString* error);

// An image file from outside: every page of a TIFF, or the one image of a
// JPEG, PNG, BMP, GIF or other format Qt reads. False with a message naming
// the file when it cannot be read.
bool LoadImageFile(const QString& path, QList<QImage>& pages, QString* error);
// Writes the pages as a TIFF file; false with a message on failure.
bool SaveTiffFile(const QString& path, const QList<QImage>& pages, QString* error);

// True for a page kept 1 bit deep.
bool IsBilevel(const QImage& page);
// Bits per pixel of a page as stored (1, 8 or 24).
int StoredBitsPerPixel(const QImage& page);

// Largest page accepted, in pixels (width x height).
inline constexpr qint64 kMaxPagePixels = 60000000;
