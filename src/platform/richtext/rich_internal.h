// Helpers shared by the document, the RTF reader and writer (not part of the
// layer's interface).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextImageFormat>

class QTextCursor;
class QTextDocument;

namespace richtext_internal {

// Windows-1252: byte -> character, and character -> byte (-1 when the
// character has no byte).
QChar Cp1252ToUnicode(unsigned char b);
int UnicodeToCp1252(QChar c);
QString DecodeCp1252(const QByteArray& bytes);
// Decodes bytes of a Windows code page (1252 built in, others through Qt's
// converters when available, else as 1252).
QString DecodeCodePage(const QByteArray& bytes, int codePage);

// Adds a picture to the document and returns the image format to insert.
// The picture's bytes are kept as read so that the writer stores them unchanged;
// `kind` is "png", "jpeg", "wmf" or "emf". A picture that Qt cannot draw
// gets a placeholder. Width/height in points; 0 takes the picture's size.
QTextImageFormat AddPicture(QTextDocument* doc, const QByteArray& bytes, const QString& kind,
                            double widthPt, double heightPt, int pixelWidth = 0,
                            int pixelHeight = 0);

// A BMP file's bytes from a device-independent bitmap (no file header).
QByteArray BmpFromDib(const QByteArray& dib);

}  // namespace richtext_internal
