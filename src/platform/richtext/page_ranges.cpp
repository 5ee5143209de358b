/*
 * Parses the comma-separated page lists of the print dialogs into inclusive (from, to) pairs and
 * answers which pages they select; an empty list selects every page from 1 up.
 */
#include "platform/richtext/page_ranges.h"

#include <QRegularExpression>

// Every part must match or nothing is kept, e.g. "1, 8-13" gives (1,1),(8,13), while "" or "2,,3"
// fails on the empty part.
bool PageRanges::parse(const QString& text, PageRanges& out, QString* error) {
  static const QRegularExpression item(QStringLiteral("^\\s*(\\d{1,6})\\s*(?:-\\s*(\\d{1,6})\\s*)?$"));
  PageRanges result;
  const QStringList parts = text.split(QLatin1Char(','));
  for (const QString& part : parts) {
    const auto m = item.match(part);
    const int from = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int to = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : from;
    if (!m.hasMatch() || from < 1 || to < from) {
      if (error)
        *error = QStringLiteral("Invalid page range \"%1\": use page numbers and ranges like 1,3,5,8-13")
                     .arg(part.trimmed());
      return false;
    }
    result.ranges_.append({from, to});
  }
  out = result;
  return true;
}

bool PageRanges::contains(int page) const {
  if (ranges_.isEmpty()) return page >= 1;
  for (const auto& r : ranges_)
    if (page >= r.first && page <= r.second) return true;
  return false;
}

int PageRanges::lastPage() const {
  int last = 0;
  for (const auto& r : ranges_) last = std::max(last, r.second);
  return last;
}
