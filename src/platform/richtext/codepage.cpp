/*
 * Converts between Windows-1252 bytes and Unicode characters, and decodes byte strings given a
 * numeric code page. Bytes below 0x80 and from 0xA0 up map to the same code point, and only
 * 0x80..0x9F go through the table. DecodeCodePage sends several code pages to the 1252 decoder,
 * reads 65001 as UTF-8, looks up a Qt decoder by name for the rest, and falls back to 1252
 * whenever that decoder cannot be made or reports an error.
 */
#include <QStringDecoder>

#include "platform/richtext/rich_internal.h"

namespace richtext_internal {

namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes map to themselves as
// Windows does.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

QChar Cp1252ToUnicode(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return QChar(kHigh[b - 0x80]);
  return QChar(b);
}

int UnicodeToCp1252(QChar c) {
  const char16_t u = c.unicode();
  // A character that is not in the table and not in these ranges gives -1, meaning that it has no
  // byte in this code page.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}

QString DecodeCp1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) out.append(Cp1252ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

QString DecodeCodePage(const QByteArray& bytes, int codePage) {
  // Zero or negative code pages and 437 and 850 are decoded as 1252 too.
  if (codePage == 1252 || codePage <= 0 || codePage == 437 || codePage == 850)
    return DecodeCp1252(bytes);
  if (codePage == 65001) return QString::fromUtf8(bytes);
  const QByteArray name = codePage == 932   ? QByteArray("Shift_JIS")
                          : codePage == 936 ? QByteArray("GBK")
                          : codePage == 949 ? QByteArray("EUC-KR")
                          : codePage == 950 ? QByteArray("Big5")
                                            : "windows-" + QByteArray::number(codePage);
  QStringDecoder dec(name.constData());
  if (!dec.isValid()) return DecodeCp1252(bytes);
  QString s = dec.decode(bytes);
  // A decode error throws away the partial result and decodes the whole input as 1252, so the call
  // always returns text.
  if (dec.hasError()) return DecodeCp1252(bytes);
  return s;
}

}  // namespace richtext_internal
