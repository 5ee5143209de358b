// Helpers of the rich-text tests: a readable dump of a document's structure
// and formats, its pictures, and test data files.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class RichDocument;

// One line per paragraph: its format, its place in a table, then each run of
// text with its effective font and flags; fields as <field N name>, pictures
// as <img kind WxH>.
QString DumpDocument(const RichDocument& doc);

struct PictureInfo {
  QString kind;
  QByteArray bytes;
  QImage image;
  double widthPt = 0, heightPt = 0;
};
QList<PictureInfo> Pictures(const RichDocument& doc);

QByteArray ReadTestFile(const QString& name);
