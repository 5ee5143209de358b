// Page ranges as typed in the print dialogs: "1,3,5,8-13".
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class PageRanges {
 public:
  // All pages.
  PageRanges() = default;
  // Parses single pages and ranges separated by commas (blanks allowed).
  // Returns false with a message for anything else (empty text, 0, "5-3",
  // letters); `out` is then left unchanged.
  static bool parse(const QString& text, PageRanges& out, QString* error = nullptr);

  bool isAll() const { return ranges_.isEmpty(); }
  bool contains(int page) const;
  // The last page asked for (0 for all pages).
  int lastPage() const;
  const QList<QPair<int, int>>& ranges() const { return ranges_; }

 private:
  QList<QPair<int, int>> ranges_;
};
