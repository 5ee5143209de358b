// The page viewer of the image windows: the pages of one container, one
// page shown at a display scale (grey anti-aliased), with the edits a user
// makes to the shown page (rotation, inversion) held until they are written
// back into the container.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QScrollArea>

#include "correspondence/imaging/image_tools.h"

class QAction;
class QLabel;
class QToolBar;

// Gives the buttons of a tool bar the names of their actions ("ZoomInTool"
// -> "ZoomInToolBtn") and their captions as accessible names.
void NameToolButtons(QToolBar* bar);

class TImagePageView;

// The mouse tools of a viewer's tool bar: "Pan and Zoom" (PanZoomTool) and
// "Magnifier" (MagnifierTool), put before `before` (appended without it).
// Each is a toggle that sets the viewer's tool; the two exclude each other
// and a second click turns one off.
struct TMouseTools {
  QAction* PanZoom = nullptr;
  QAction* Magnifier = nullptr;
};
TMouseTools AddMouseTools(QToolBar* bar, TImagePageView* viewer, QAction* before = nullptr);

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
  // Straightens the shown page; the angle it was turned back by (0: it
  // stood straight, and nothing changed).
  double Deskew();
  void ApplyEffect(TImageEffect effect);

  // What the mouse does on the page: nothing special, pan and zoom
  // (dragging moves the page, the wheel zooms about the pointer), or the
  // magnifier (while the button is down, a loupe shows the page's own
  // pixels under the pointer, kMagnification times).
  enum TTool { ptNone, ptPanZoom, ptMagnifier };
  void SetTool(TTool tool);
  TTool Tool() const { return tool_; }
  static constexpr int kMagnification = 3;
  static constexpr int kMagnifierSize = 180;  // the loupe's side, in screen pixels
  QLabel* Magnifier = nullptr;
  // The page pixel shown at a point of the page widget (PageWidget()).
  QPoint PagePointAt(const QPoint& widgetPos) const;
  QWidget* PageWidget() const;

  // Display scale in percent.
  int Scale() const { return scale_; }
  void setScale(int percent);
  // The same, keeping the page pixel under `widgetPos` (of PageWidget())
  // under the pointer.
  void setScaleAt(int percent, const QPoint& widgetPos);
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
  void setShown(const QImage& page);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showMagnifier(const QPoint& widgetPos);
  QList<QImage> pages_;
  TTool tool_ = ptNone;
  QPoint dragStart_;      // global position where a pan began
  QPoint scrollStart_;    // the scroll bars' values then
  bool dragging_ = false;
  QImage shown_;
  int current_ = 0;
  int scale_ = 100;
  bool edited_ = false;
  QLabel* label_ = nullptr;
};
