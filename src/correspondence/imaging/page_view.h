// The page viewer of the image windows: the pages of one container, one
// page shown at a display scale (grey anti-aliased), with the edits a user
// makes to the shown page (rotation, inversion) held until they are written
// back into the container.
#pragma once

#include <QImage>
#include <QList>
#include <QScrollArea>

class QLabel;
class QToolBar;

// Gives the buttons of a tool bar the names of their actions ("ZoomInTool"
// -> "ZoomInToolBtn") and their captions as accessible names.
void NameToolButtons(QToolBar* bar);

class TImagePageView : public QScrollArea {
  Q_OBJECT
 public:
  explicit TImagePageView(QWidget* parent = nullptr);

  void setPages(const QList<QImage>& pages, int current = 0);
  const QList<QImage>& Pages() const { return pages_; }
  int PageCount() const { return int(pages_.size()); }
  // 0-based; -1 when there are no pages.
  int CurrentPage() const { return pages_.isEmpty() ? -1 : current_; }
  void setCurrentPage(int index);

  // The shown page with its edits; null without pages.
  QImage DisplayedPage() const { return shown_; }
  bool PageEdited() const { return edited_; }
  void Rotate(int degrees);
  void Invert();
  // Cuts the white margins off the shown page.
  void RemoveBorder();

  // Display scale in percent.
  int Scale() const { return scale_; }
  void setScale(int percent);
  void ZoomIn();
  void ZoomOut();
  void ResetZoom() { setScale(100); }
  void BestFit();

  // "w x h - b bit " of the shown page (empty without pages).
  QString SizeText() const;

 signals:
  // The page, its edits or the scale changed.
  void changed();

 private:
  void render();
  QList<QImage> pages_;
  QImage shown_;
  int current_ = 0;
  int scale_ = 100;
  bool edited_ = false;
  QLabel* label_ = nullptr;
};
