// The preview window of a report run: the generated pages with zoom, page
// navigation and printing from the preview (the same display list goes to
// the printer, so the report's code does not run again).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/report/display_list.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

class TReportPreview : public QDialog {
  Q_OBJECT
 public:
  TReportPreview(std::shared_ptr<const TDisplayList> list, QWidget* parent = nullptr);

  int CurrentPage() const { return page_; }
  int PageCount() const { return list_ ? list_->pageCount() : 0; }
  // Moves to a page (clamped to the pages there are).
  void SetPage(int page);
  // Zoom in percent of the paper's real size on the screen.
  void SetZoom(int percent);
  int Zoom() const { return zoom_; }
  // Zooms so that the page's width (or the whole page) fits the window.
  void ZoomPageWidth();
  void ZoomWholePage();
  // The rendered page currently shown.
  QImage PageImage() const { return image_; }

  // The horizontal inch ruler above the page (hidden unless asked for): it
  // follows the zoom and the horizontal scrolling, 0 at the paper's left
  // edge, eighths of an inch between the numbered inches.
  void SetRulerVisible(bool on);
  bool RulerVisible() const;
  // Where the ruler draws the whole inches 0, 1, 2 ... of the paper's width,
  // in the ruler's own pixels.
  QList<int> RulerInchMarks() const;

  // Print from the preview; set by the run. Without it the Print button is
  // hidden.
  std::function<void()> OnPrintRequested;

  QPushButton* FirstBtn = nullptr;
  QPushButton* PriorBtn = nullptr;
  QPushButton* NextBtn = nullptr;
  QPushButton* LastBtn = nullptr;
  QSpinBox* PageSpin = nullptr;
  QLabel* PageCountLabel = nullptr;
  QComboBox* ZoomCombo = nullptr;
  QPushButton* ZoomInBtn = nullptr;
  QPushButton* ZoomOutBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QScrollArea* Scroll = nullptr;
  QLabel* PageView = nullptr;
  QWidget* Ruler = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  void updateControls();
  std::shared_ptr<const TDisplayList> list_;
  int page_ = 1;
  int zoom_ = 100;
  QImage image_;
};
