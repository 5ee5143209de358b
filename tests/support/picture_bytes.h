// A picture's file bytes for tests that put pictures into documents.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A PNG file of one colour.
inline QByteArray PngBytes(const QColor& color, int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(color);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}
