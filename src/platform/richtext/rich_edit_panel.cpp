/*
 * Builds the rich-text editing panel: a text edit that lays its text out on a device of the zoom's
 * resolution and paints pages, paragraph borders and break marks itself; a ruler that draws the
 * scale and tab stops and adds a stop where it is clicked; a page setup dialog in inches; and the
 * panel that puts tool bar, ruler, editor and status bar together and owns the RichDocument. The
 * panel registers every command as a named QAction in `commands_`, so menus, tool bars and owners
 * find them by name. replaceDocument hands a document's QTextDocument to the editor, and applyView
 * turns the page setup, zoom and layout mode into a TPageView. That view sets the root frame's
 * margins and the editor's page layout. Printed pages are counted lazily behind a timer, and hooks
 * the program supplies are reached through RichEditServices.
 */
#include "platform/richtext/rich_edit_panel.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/richtext/rich_print.h"
#include "platform/richtext/spell_checker.h"
#include "platform/richtext/spell_dialog.h"
#include "platform/richtext/tool_pictures.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/ui/toolbar_rows.h"
#include "platform/win/paths.h"
#include "platform/win/printer.h"

#include <climits>
#include <cmath>

namespace {

// The width a list needs to show `text` whole, with its frame and arrow.
int ListWidthFor(QComboBox* box, const QString& text) {
  // The style is asked for the size of a combo box around a contents box exactly as wide as `text`
  // and one line high, so the frame, the arrow and the padding of the current style are all
  // counted, editable or not.
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = box->isEditable();
  const QFontMetrics fm = box->fontMetrics();
  const QSize contents(fm.horizontalAdvance(text), fm.height());
  return box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, box).width();
}

// Month, day and hour are not zero-padded, the year is padded to four digits and the minutes (and
// seconds) to two, so 14:05 gives "…2:05pm" and 00:07 gives "…12:07am".
QString TwelveHour(const QDateTime& t, bool seconds) {
  const int h = t.time().hour();
  // Hours 0 and 12 both show as 12; the am/pm choice below is made on the 24-hour value, so 0 is
  // am and 12 is pm.
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  QString s = QStringLiteral("%1/%2/%3 %4:%5")
                  .arg(t.date().month())
                  .arg(t.date().day())
                  .arg(t.date().year(), 4, 10, QLatin1Char('0'))
                  .arg(h12)
                  .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
  if (seconds) s += QStringLiteral(":%1").arg(t.time().second(), 2, 10, QLatin1Char('0'));
  return s + (h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// 1440 twips an inch; Twips truncates toward zero, so 8.5 in gives 12240 and any fraction of a
// twip is dropped.
double Inches(int twips) { return twips / 1440.0; }
int Twips(double inches) { return int(inches * 1440.0); }

// A keyboard lock as the kernel shows it on its indicator (the LED follows
// the lock state on the console and under X alike); off when unknown.
bool KeyboardLed(const char* suffix) {
  // Every entry under /sys/class/leds whose name ends with `suffix` is checked; the first one with
  // a brightness above zero counts as on, so with several keyboards any lit one wins. A missing
  // directory or an unreadable file simply yields false.
  const QDir leds(QStringLiteral("/sys/class/leds"));
  for (const QString& name : leds.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!name.endsWith(QLatin1String(suffix))) continue;
    QFile f(leds.filePath(name + QStringLiteral("/brightness")));
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0) return true;
  }
  return false;
}

// Filters of the open and save dialogs; a picture's kind is checked again by content when it is
// inserted, so the filter only narrows what the dialog lists.
const QString kRtfFilter = QStringLiteral("Rich Text (*.RTF *.rtf);;Plain Text (*.TXT *.txt);;All Files (*)");
const QString kPictureFilter = QStringLiteral("Graphic files (*.BMP *.JPG *.WMF *.bmp *.jpg *.jpeg *.wmf *.png *.PNG)");

}  // namespace

// A function-local static, built once on first call by the lambda; callers get a reference and may
// replace any hook. Only the print dialog, file-name dialog and lock indicators get defaults here;
// every other hook stays empty and each caller checks it before calling.
TRichEditServices& RichEditServices() {
  static TRichEditServices services = [] {
    TRichEditServices s;
    s.printDialog = [](QPrinter* printer, QWidget* owner) {
      QPrintDialog dlg(printer, owner);
      return dlg.exec() == QDialog::Accepted;
    };
    s.fileName = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter,
                    bool save) {
      // An empty string back means the dialog was cancelled or nothing was chosen; every caller
      // treats an empty path as cancel.
      QFileDialog dlg(owner, caption, folder, filter);
      if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets ".RTF" appended; an open dialog instead only
        // accepts a file that already exists.
        dlg.setDefaultSuffix(QStringLiteral("RTF"));
      } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
      }
      return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                               : QString();
    };
    s.capsLock = [] { return KeyboardLed("::capslock"); };
    s.numLock = [] { return KeyboardLed("::numlock"); };
    return s;
  }();
  return services;
}

// ---------------------------------------------------------------------------
// TRichEdit

// The device the editor's text is laid out for: a screen of the zoom's
// resolution. Fonts, pictures and every length of the document grow with it,
// while the document itself stays as it is.
class TZoomDevice : public QPaintDevice {
 public:
  // Set by TRichEdit::setPageView; the text layout measures fonts, pictures and lengths against
  // this resolution, so at 192 dpi everything lays out twice as large. Nothing is ever painted on
  // the device, hence no paint engine.
  int dpi = 96;
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi;
      case PdmWidth:
      // The size is fixed at 4096 pixels; the millimetre size is derived from it so that size and
      // resolution agree, e.g. 4096 * 25.4 / 96 = 1083 mm at 96 dpi.
      case PdmHeight: return 4096;
      case PdmWidthMM:
      case PdmHeightMM: return int(4096 * 25.4 / dpi);
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // The scaled ratio is the scale factor times a ratio of 1, so the device never reports a
      // high-DPI screen.
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }
};

// The editor owns its zoom device for its whole life; documents come and go through setDocument
// and each is pointed at this device by refreshLayout.
TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent), device_(std::make_unique<TZoomDevice>()) {
  setAcceptRichText(true);
  setTabChangesFocus(false);
  // Beside a merge field the caret takes the field's format; what is typed
  // there is text, not more fields.
  connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& f) {
    // Replacing the caret format with one that has no field object keeps typing next to a field
    // from producing field-formatted text.
    if (IsMergeField(f)) setCurrentCharFormat(WithoutMergeField(f));
  });
  // The text edit sizes its scroll range to the text; a page view also
  // shows the rest of the last page.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitScrollRange(); });
}

// The panel owns the QTextDocument and it may outlive this editor; its layout would otherwise hold
// a pointer to the device destroyed with the editor.
TRichEdit::~TRichEdit() {
  // The layout must not keep a device that is gone.
  if (document() && document()->documentLayout()->paintDevice() == device_.get())
    document()->documentLayout()->setPaintDevice(nullptr);
}

// PageGap, Layout and FullLayout lay text out in pages; Normal and ManualPageBreak show one
// continuous text.
bool TRichEdit::showsPages() const {
  return view_.mode == TLayoutMode::PageGap || view_.mode == TLayoutMode::Layout ||
         view_.mode == TLayoutMode::FullLayout;
}

// 1.0 at 100 % zoom: 96 dpi over the 96 units an inch the document is kept in.
double TRichEdit::scale() const { return device_->dpi / 96.0; }

// The margins are in document units (1/96 inch) and go on the root frame; a paged layout repeats
// the top and bottom margins on every page. The bottom carries no gap because the next page's top
// margin begins with its own gap.
QMarginsF TRichEdit::frameMargins(const TPageView& v) {
  if (v.mode != TLayoutMode::PageGap && v.mode != TLayoutMode::Layout && v.mode != TLayoutMode::FullLayout)
    return QMarginsF(4, 4, 4, 4);
  // Each page's slot starts with the gap above its paper; the text body
  // sits inside the paper's margins.
  return QMarginsF(kPageGap + v.margins.left(), kPageGap + v.margins.top(), v.margins.right() + kPageGap,
                   v.margins.bottom());
}

// Pixels from the top of one page's slot to the next at the current zoom; e.g. Letter is 15840 /
// 15 = 1056 units high, so at 100 % the stride is 1056 plus one gap.
double TRichEdit::pageStride() const { return (view_.paper.height() + kPageGap) * scale(); }

// Page `index` in layout coordinates before scrolling: the paper sits one gap in from the left and
// one gap below the top of its slot.
QRectF TRichEdit::paperRect(int index) const {
  const double s = scale();
  return QRectF(kPageGap * s, index * pageStride() + kPageGap * s, view_.paper.width() * s,
                view_.paper.height() * s);
}

// The laid-out height in strides, rounded up; the small epsilon keeps a height of exactly two
// strides from becoming three pages, and an empty text still counts as one page.
int TRichEdit::pageCount() const {
  if (!showsPages()) return 0;
  const double height = document()->documentLayout()->documentSize().height();
  return std::max(1, int(std::ceil(height / pageStride() - 1e-6)));
}

// The caret's y is the top of its block plus the top of the line holding it, so a paragraph that
// crosses a page break reports the page of the line, not of its start; a position outside any
// block counts as page 1.
int TRichEdit::pageOf(int position) const {
  if (!showsPages()) return 1;
  const QTextBlock b = document()->findBlock(position);
  if (!b.isValid()) return 1;
  double y = document()->documentLayout()->blockBoundingRect(b).top();
  if (const QTextLayout* tl = b.layout()) {
    const QTextLine line = tl->lineForTextPosition(position - b.position());
    if (line.isValid()) y += line.y();
  }
  return int(y / pageStride()) + 1;
}

// The x of the text body's left edge in editor coordinates after horizontal scrolling; the ruler
// counts its scale and tab stops from here.
double TRichEdit::bodyLeft() const {
  return viewport()->x() + frameMargins(view_).left() * scale() - horizontalScrollBar()->value();
}

// The zoom is clamped to 10..500 % and turned into a resolution, e.g. 150 % gives lround(144) =
// 144 dpi, never below 1.
void TRichEdit::setPageView(const TPageView& view) {
  view_ = view;
  view_.zoom = std::clamp(view_.zoom, 10, 500);
  device_->dpi = std::max(1, int(std::lround(96.0 * view_.zoom / 100.0)));
  if (showsPages()) {
    // The pages wrap their text at the body, whatever the window's width.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The wrap width covers the paper and a gap on each side; the root frame's margins then narrow
    // it down to the text body.
    setLineWrapColumnOrWidth(int(std::ceil((view_.paper.width() + 2 * kPageGap) * scale())));
  } else {
    setLineWrapMode(view_.wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  }
  refreshLayout();
}

// Brings the document's layout in line with the view: the zoom device, its resolution and a page
// height of one stride in page modes, or -1 (no paging) otherwise.
void TRichEdit::refreshLayout() {
  QTextDocument* d = document();
  if (!d) return;
  QAbstractTextDocumentLayout* layout = d->documentLayout();
  QSizeF size = d->pageSize();
  const double height = showsPages() ? pageStride() : -1;
  // Both ask the layout for a new pass: the device's resolution (the zoom)
  // and the page height, which the text edit clears whenever it re-lays the
  // text out for its width.
  if (layout->paintDevice() != device_.get() || layout->property("corvantaZoomDpi").toInt() != device_->dpi ||
      size.height() != height) {
    // The device object stays the same when the zoom changes, so the pointer alone would not show
    // a new resolution; the dynamic property on the layout records the dpi it was last set up for.
    layout->setPaintDevice(device_.get());
    layout->setProperty("corvantaZoomDpi", device_->dpi);
    size.setHeight(height);
    d->setPageSize(size);
    // UniqueConnection keeps repeated refreshes from connecting the same handler again and again.
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &TRichEdit::checkPageHeight,
            Qt::UniqueConnection);
  }
  fitScrollRange();
  viewport()->update();
}

// In continuous modes nothing is checked. The queued call runs after the current layout pass
// returns, so the layout is not asked for a new pass from inside its own signal.
void TRichEdit::checkPageHeight() {
  // Anything else that re-lays the text out (a new width) loses the page
  // height: it is put back once that pass is done.
  if (showsPages() && document()->pageSize().height() != pageStride())
    QMetaObject::invokeMethod(this, &TRichEdit::refreshLayout, Qt::QueuedConnection);
}

// Only enlarges the vertical range, never shrinks it: the text edit's own range stands when it is
// already long enough. E.g. two pages of stride 1100 px plus one gap, minus a 600 px viewport.
void TRichEdit::fitScrollRange() {
  if (fitting_ || !showsPages() || !document()) return;
  QScrollBar* bar = verticalScrollBar();
  const int wanted = int(std::ceil(pageCount() * pageStride() + kPageGap * scale())) - viewport()->height();
  if (wanted <= bar->maximum()) return;
  // setRange fires rangeChanged again, which calls back here; the flag makes that inner call
  // return at once.
  fitting_ = true;
  bar->setRange(0, wanted);
  fitting_ = false;
}

// A new width makes the text edit re-lay the text and drop the page height, so the layout setup is
// put back after the base class has done its part.
void TRichEdit::resizeEvent(QResizeEvent* e) {
  QTextEdit::resizeEvent(e);
  refreshLayout();
}

// Text counts as bold from DemiBold up; merging a format that sets only the weight leaves every
// other property of the selection, or of the caret format, as it was.
void TRichEdit::toggleBold() {
  QTextCharFormat f;
  f.setFontWeight(fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
  mergeCurrentCharFormat(f);
}

void TRichEdit::toggleItalic() {
  QTextCharFormat f;
  f.setFontItalic(!fontItalic());
  mergeCurrentCharFormat(f);
}

void TRichEdit::toggleUnderline() {
  QTextCharFormat f;
  f.setFontUnderline(!fontUnderline());
  mergeCurrentCharFormat(f);
}

// The base class handles the event first, so listeners see the new read-only state when the signal
// comes.
bool TRichEdit::event(QEvent* e) {
  const bool done = QTextEdit::event(e);
  if (e->type() == QEvent::ReadOnlyChange) emit readOnlyChanged();
  return done;
}

void TRichEdit::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() == Qt::ControlModifier && styleKeys.contains(e->key())) {
    if (!isReadOnly()) {
      if (e->key() == Qt::Key_B) toggleBold();
      else if (e->key() == Qt::Key_I) toggleItalic();
      else if (e->key() == Qt::Key_U) toggleUnderline();
    }
    e->accept();
    return;
  }
  // The signal carries the insert state, true while typing inserts rather than overwrites.
  if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
    setOverwriteMode(!overwriteMode());
    emit insertModeChanged(!overwriteMode());
    e->accept();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

namespace {
const QColor kGapColor(128, 128, 128);
const QColor kMarkColor(150, 150, 150);
}  // namespace

// Paints the gap colour over the damaged area, then each page that reaches into it as white paper
// with a black frame, plus the marks of the current mode; the editor paints the text on top
// afterwards.
void TRichEdit::paintPages(QPainter& p, const QRect& area) {
  p.fillRect(area, kGapColor);
  const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  const double s = scale();
  // Starts one page before the page the area's top falls on, so a page whose slot began just above
  // the area is still painted; e.g. area top 2500 px unscrolled, stride 1100 px: int(2.27) - 1 =
  // page 1.
  const int first = std::max(0, int((area.top() - offset.y()) / pageStride()) - 1);
  const int last = std::max(pageCount(), 1) - 1;
  QFont label = font();
  label.setPointSizeF(8);
  for (int i = first; i <= last; ++i) {
    const QRectF paper = paperRect(i).translated(offset);
    if (paper.top() - kPageGap * s > area.bottom()) break;
    p.fillRect(paper, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    // Pulling the right and bottom edges in by one pixel keeps the one-pixel frame inside the
    // paper.
    p.drawRect(paper.adjusted(0, 0, -1, -1));
    const QRectF body = paper.adjusted(view_.margins.left() * s, view_.margins.top() * s, -view_.margins.right() * s,
                                       -view_.margins.bottom() * s);
    // The page label is drawn only when the gap is at least 12 pixels tall at this zoom.
    if (view_.mode == TLayoutMode::PageGap && kPageGap * s >= 12) {
      // The gap above each page names it.
      p.setPen(Qt::white);
      p.setFont(label);
      p.drawText(QRectF(paper.left(), paper.top() - kPageGap * s, paper.width(), kPageGap * s),
                 Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" Page %1").arg(i + 1));
    } else if (view_.mode == TLayoutMode::Layout) {
      // The corners of the text body, as on a page set up on paper.
      p.setPen(QPen(kMarkColor, 1));
      // Corner marks are 12 pixels at 100 % and grow with the zoom, but never drop below 4.
      const double m = std::max(4.0, 12 * s);
      for (const QPointF& c : {body.topLeft(), body.topRight(), body.bottomLeft(), body.bottomRight()}) {
        // Each corner's two arms point away from the body: a left corner's horizontal arm goes
        // left and a top corner's vertical arm goes up.
        const double dx = c.x() == body.left() ? -m : m, dy = c.y() == body.top() ? -m : m;
        p.drawLine(c, QPointF(c.x() + dx, c.y()));
        p.drawLine(c, QPointF(c.x(), c.y() + dy));
      }
    } else if (view_.mode == TLayoutMode::FullLayout) {
      // The whole body, and the lines the header and footer stand on.
      p.setPen(QPen(kMarkColor, 1, Qt::DotLine));
      p.drawRect(body);
      // The header line sits its margin below the paper's top edge, the footer line its margin
      // above the bottom edge.
      const double header = paper.top() + view_.header * s, footer = paper.bottom() - view_.footer * s;
      p.drawLine(QPointF(body.left(), header), QPointF(body.right(), header));
      p.drawLine(QPointF(body.left(), footer), QPointF(body.right(), footer));
    }
  }
}

// Drawn over the laid-out text. Blocks are walked from the first in document order: those above
// the area are skipped, and the first one below it ends the walk. Border boxes span the text body:
// in page modes from the frame's left margin to the paper's right margin; otherwise to the wider
// of the ideal width and the viewport.
void TRichEdit::paintMarks(QPainter& p, const QRect& area) {
  const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  const double s = scale();
  const QMarginsF frame = frameMargins(view_);
  const double left = frame.left() * s + offset.x();
  const double right = showsPages() ? paperRect(0).right() - view_.margins.right() * s + offset.x()
                                    : std::max(document()->idealWidth(), double(viewport()->width())) -
                                          frame.right() * s + offset.x();
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const QRectF r = layout->blockBoundingRect(b).translated(offset);
    if (r.bottom() < area.top()) continue;
    if (r.top() > area.bottom()) break;
    const QTextBlockFormat bf = b.blockFormat();
    if (view_.mode == TLayoutMode::ManualPageBreak && b.previous().isValid() &&
        (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
      // Where the user broke the page: a dashed line across the text.
      const double y = r.top() + 1;
      // Only blocks after the first carry a break mark; a break before the first paragraph has
      // nothing above it to break from.
      p.setPen(QPen(QColor(0, 0, 160), 1, Qt::DashLine));
      p.drawLine(QPointF(0, y), QPointF(viewport()->width(), y));
    }
    // Paragraph borders: the layout knows none, so they are drawn over it,
    // around each bordered paragraph.
    const int sides = bf.property(RichProp::Borders).toInt();
    // A paragraph without the property reads as 0 and gets no border.
    if (sides == 0) continue;
    // Twips to document units (/ 15) to pixels (* zoom), at least one pixel; e.g. 30 twips at 200
    // % gives 30 / 15 * 2 = 4 px, and a missing width draws a 1 px line.
    const double width = std::max(1.0, bf.property(RichProp::BorderWidth).toInt() / kTwipsPerRichUnit * s);
    p.setPen(QPen(palette().text().color(), width));
    // The box follows the paragraph's own indents and stands two pixels out on each side, hence
    // the 4 added to its width.
    const QRectF box(left + bf.leftMargin() * s - 2, r.top(),
                     right - left - (bf.leftMargin() + bf.rightMargin()) * s + 4, r.height());
    if (sides & BorderTop) p.drawLine(box.topLeft(), box.topRight());
    if (sides & BorderBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
    if (sides & BorderLeft) p.drawLine(box.topLeft(), box.bottomLeft());
    if (sides & BorderRight) p.drawLine(box.topRight(), box.bottomRight());
  }
}

// Order matters: paper and gaps first, then the text the base class paints, then the marks on top.
// The first painter ends with its block, before the base class opens its own on the viewport.
void TRichEdit::paintEvent(QPaintEvent* e) {
  if (showsPages()) {
    QPainter p(viewport());
    paintPages(p, e->rect());
  }
  QTextEdit::paintEvent(e);
  QPainter p(viewport());
  paintMarks(p, e->rect());
}

// Passes straight to the base class; what can be dropped or pasted is what QTextEdit accepts.
bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const {
  return QTextEdit::canInsertFromMimeData(source);
}

// ---------------------------------------------------------------------------
// TRuler

TRuler::TRuler(TRichEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  // Tab stops belong to the caret's paragraph and the scale follows the horizontal scroll, so both
  // repaint the ruler.
  setMinimumHeight(22);
  connect(editor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
  connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

// In Cycle mode each new stop takes the next of the first four kinds in turn (left, right,
// decimal, centre, as the kind names in TabChange are ordered), using a counter kept on the ruler.
void TRuler::addTab(double points) {
  QTextOption::TabType type = QTextOption::LeftTab;
  TTabKind kind = tabKind;
  if (kind == TTabKind::Cycle) kind = TTabKind(cycle_++ % 4);
  switch (kind) {
    case TTabKind::Right: type = QTextOption::RightTab; break;
    case TTabKind::Decimal: type = QTextOption::DelimiterTab; break;
    case TTabKind::Center: type = QTextOption::CenterTab; break;
    default: break;
  }
  QTextCursor c = editor_->textCursor();
  QTextBlockFormat bf = c.blockFormat();
  QList<QTextOption::Tab> tabs = bf.tabPositions();
  // A stop within half a unit of the new one is replaced, so clicking the same place twice changes
  // a stop rather than adding a second one.
  const double at = points * kRichUnitsPerPoint;
  tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const QTextOption::Tab& t) { return std::abs(t.position - at) < 0.5; }),
             tabs.end());
  // A decimal stop aligns on '.'; the list is then kept in position order.
  tabs.append(QTextOption::Tab(at, type, type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
  std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  QTextBlockFormat change;
  change.setTabPositions(tabs);
  // Every selected paragraph receives the caret paragraph's stops plus the new one, since the list
  // was read from the caret's block alone.
  c.mergeBlockFormat(change);
  update();
}

// Setting an empty list removes every stop from each selected paragraph.
void TRuler::clearTabs() {
  QTextCursor c = editor_->textCursor();
  QTextBlockFormat change;
  change.setTabPositions({});
  c.mergeBlockFormat(change);
  update();
}

// The ruler repaints whole: background, shading beside the paper in page modes, ticks counted from
// the body's left edge, and a mark for each tab stop of the caret's paragraph.
void TRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  if (editor_->showsPages()) {
    // Beside the paper the ruler is shaded, as the gap beside the page is.
    const QRectF paper = editor_->paperRect(0);
    // Converts the paper's layout x into ruler coordinates: the viewport's offset minus the
    // horizontal scroll.
    const double shift = editor_->viewport()->x() - editor_->horizontalScrollBar()->value();
    p.fillRect(QRectF(0, 0, paper.left() + shift, height()), palette().mid());
    p.fillRect(QRectF(paper.right() + shift, 0, width(), height()), palette().mid());
  }
  p.setPen(palette().text().color());
  const double zoom = editor_->scale();
  // Pixels per inch or centimetre at the current zoom, e.g. 96 per inch at 100 %, 192 at 200 %.
  const double perUnit = (centimeters ? 96.0 / 2.54 : 96.0) * zoom;  // screen units per inch or cm
  const int steps = centimeters ? 2 : 8;
  const double left = editor_->bodyLeft();
  // Ticks start at the body's left edge and stop at the ruler's right edge; ticks scrolled off to
  // the left are skipped.
  for (int i = 0; left + i * perUnit / steps < width(); ++i) {
    if (left + i * perUnit / steps < 0) continue;
    const double x = left + i * perUnit / steps;
    // Whole units get 8-pixel ticks and halves 5, other eighths of an inch 3; in centimetres steps
    // / 2 is 1, so every half gets 5. The guard keeps the modulo from dividing by zero.
    const int len = i % steps == 0 ? 8 : (i % (steps / 2 == 0 ? 1 : steps / 2) == 0 ? 5 : 3);
    p.drawLine(QPointF(x, height() - len), QPointF(x, height()));
    if (showNumbers && i % steps == 0 && i > 0)
      p.drawText(QPointF(x + 2, height() - 10), QString::number(i / steps));
  }
  for (const QTextOption::Tab& t : editor_->textCursor().blockFormat().tabPositions()) {
    // Tab positions are in document units; times the zoom they become pixels from the body's left
    // edge.
    const double x = left + t.position * zoom;
    p.drawLine(QPointF(x, height() - 6), QPointF(x, height()));
    p.drawLine(QPointF(x - 3, height() - 1), QPointF(x + 3, height() - 1));
  }
}

// A left click adds a stop where it lands: pixels from the body, unzoomed, then to points, with
// clicks left of the body clamped to 0. E.g. at 200 % a click 192 px in gives 192 / 2 = 96 units,
// / (4/3) = 72 pt.
void TRuler::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || editor_->isReadOnly()) return;
  addTab(std::max(0.0, e->position().x() - editor_->bodyLeft()) / editor_->scale() / kRichUnitsPerPoint);
}

// ---------------------------------------------------------------------------
// TPageSetupDlg

TPageSetupDlg::TPageSetupDlg(const TPageSetup& page, QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("WPPagePropDlg1"));
  SetCaption(QStringLiteral("Page Setup"));
  auto* form = new QFormLayout(this);
  PaperCombo = new QComboBox;
  PaperCombo->addItems({QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"),
                        QStringLiteral("Custom")});
  OrientationCombo = new QComboBox;
  OrientationCombo->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
  // Each margin or size is edited in inches from 0 to 60 with three decimals.
  auto spin = [](double v) {
    auto* s = new QDoubleSpinBox;
    s->setDecimals(3);
    s->setRange(0, 60);
    s->setSingleStep(0.1);
    s->setValue(v);
    return s;
  };
  PaperWidth = spin(Inches(page.PaperWidth));
  PaperHeight = spin(Inches(page.PaperHeight));
  LeftMargin = spin(Inches(page.LeftMargin));
  RightMargin = spin(Inches(page.RightMargin));
  TopMargin = spin(Inches(page.TopMargin));
  BottomMargin = spin(Inches(page.BottomMargin));
  HeaderMargin = spin(Inches(page.HeaderMargin));
  FooterMargin = spin(Inches(page.FooterMargin));
  OrientationCombo->setCurrentIndex(page.Landscape ? 1 : 0);
  const int w = page.PaperWidth, h = page.PaperHeight;
  // The preset is picked only from exact twips: 12240 x 15840 Letter, 12240 x 20160 Legal, 11906 x
  // 16838 A4; anything else shows Custom. Landscape is stored apart and the sizes are not swapped
  // for it.
  PaperCombo->setCurrentIndex(w == 12240 && h == 15840 ? 0 : w == 12240 && h == 20160 ? 1 : w == 11906 && h == 16838 ? 2 : 3);
  // Picking a preset writes its size in inches into the two size boxes; Custom leaves them as they
  // are.
  connect(PaperCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
    static const double sizes[][2] = {{8.5, 11}, {8.5, 14}, {8.268, 11.693}};
    if (i < 3) {
      PaperWidth->setValue(sizes[i][0]);
      PaperHeight->setValue(sizes[i][1]);
    }
  });
  form->addRow(QStringLiteral("Paper:"), PaperCombo);
  form->addRow(QStringLiteral("Width (in):"), PaperWidth);
  form->addRow(QStringLiteral("Height (in):"), PaperHeight);
  form->addRow(QStringLiteral("Orientation:"), OrientationCombo);
  form->addRow(QStringLiteral("Left margin (in):"), LeftMargin);
  form->addRow(QStringLiteral("Right margin (in):"), RightMargin);
  form->addRow(QStringLiteral("Top margin (in):"), TopMargin);
  form->addRow(QStringLiteral("Bottom margin (in):"), BottomMargin);
  form->addRow(QStringLiteral("Header (in):"), HeaderMargin);
  form->addRow(QStringLiteral("Footer (in):"), FooterMargin);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(box);
}

// Each box is turned back into twips with truncation; orientation comes from the combo box.
TPageSetup TPageSetupDlg::result() const {
  TPageSetup p;
  p.PaperWidth = Twips(PaperWidth->value());
  p.PaperHeight = Twips(PaperHeight->value());
  p.LeftMargin = Twips(LeftMargin->value());
  p.RightMargin = Twips(RightMargin->value());
  p.TopMargin = Twips(TopMargin->value());
  p.BottomMargin = Twips(BottomMargin->value());
  p.HeaderMargin = Twips(HeaderMargin->value());
  p.FooterMargin = Twips(FooterMargin->value());
  p.Landscape = OrientationCombo->currentIndex() == 1;
  return p;
}

// ---------------------------------------------------------------------------
// TRichEditPanel

TRichEditPanel::TRichEditPanel(QWidget* parent) : QWidget(parent), doc_(std::make_unique<RichDocument>()) {
  // Builds the child widgets in stacking order, the status labels, the two timers, the tool bar
  // and menus, then installs an empty document and brings commands and status panels in line with
  // it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  WPT = new TRichEdit;
  WPT->setObjectName(QStringLiteral("WPT"));
  WPT->setAccessibleName(QStringLiteral("Text"));
  WPToolPanel1 = new QToolBar;
  WPToolPanel1->setObjectName(QStringLiteral("WPToolPanel1"));
  WPToolPanel1->setAccessibleName(QStringLiteral("Tool Panel"));
  WPRuler1 = new TRuler(WPT);
  WPRuler1->setObjectName(QStringLiteral("WPRuler1"));
  WPRuler1->setAccessibleName(QStringLiteral("Ruler"));
  WPStatusBar1 = new QStatusBar;
  WPStatusBar1->setObjectName(QStringLiteral("WPStatusBar1"));
  WPStatusBar1->setAccessibleName(QStringLiteral("Status Bar"));
  WPStatusBar1->setSizeGripEnabled(false);
  const QHash<int, QString> panelNames = {{5, QStringLiteral("Insert Mode")}, {6, QStringLiteral("Caps Lock")},
                                          {7, QStringLiteral("Num Lock")},     {8, QStringLiteral("Column")},
                                          {10, QStringLiteral("Date and Time")}, {11, QStringLiteral("Page Count")},
                                          {12, QStringLiteral("Page")},        {13, QStringLiteral("Line")},
                                          {14, QStringLiteral("Note Lock")}};
  // Fifteen labels are kept by index in `panels_` (statusPanel reaches them by number); the
  // indices given names are the ones the status bar shows.
  for (int i = 0; i < 15; ++i) {
    auto* l = new QLabel;
    l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    l->setAccessibleName(panelNames.value(i));
    panels_.append(l);
  }
  // The page count follows the page: " Page 2" "of 3".
  for (int i : {5, 6, 7, 8, 9, 10, 12, 11, 13, 14}) WPStatusBar1->addWidget(panels_[i]);
  // Single-shot and restarted on every change, so pages are counted 300 ms after the last edit
  // rather than on each keystroke.
  pagesTimer_ = new QTimer(this);
  pagesTimer_->setSingleShot(true);
  pagesTimer_->setInterval(300);
  connect(pagesTimer_, &QTimer::timeout, this, [this] { refreshPages(); });
  // A zero-interval single shot runs once the current events are handled, so several requests in
  // one pass refit the tool bar only once.
  refitTimer_ = new QTimer(this);
  refitTimer_->setSingleShot(true);
  refitTimer_->setInterval(0);
  connect(refitTimer_, &QTimer::timeout, this, [this] { refitToolPanel(); });
  layout->addWidget(WPToolPanel1);
  layout->addWidget(WPRuler1);
  layout->addWidget(WPT, 1);
  layout->addWidget(WPStatusBar1);
  buildToolPanel();
  buildPopupMenu();
  buildRulerMenu();
  // The command states are brought up to date just before the menu shows, so the enabled items
  // match the current read-only state and caret.
  WPT->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(WPT, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    updateCommandStates();
    PopupMenu1->exec(WPT->viewport()->mapToGlobal(at));
  });
  WPRuler1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(WPRuler1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { RulerPopupMenu->exec(WPRuler1->mapToGlobal(at)); });
  connect(WPT, &QTextEdit::cursorPositionChanged, this, &TRichEditPanel::updatePositionPanels);
  connect(WPT, &QTextEdit::cursorPositionChanged, this, &TRichEditPanel::updateTableCommands);
  connect(WPT, &QTextEdit::currentCharFormatChanged, this, [this] { showFormatOfCaret(); });
  connect(WPT, &QTextEdit::cursorPositionChanged, this, [this] { showFormatOfCaret(); });
  connect(WPT, &TRichEdit::insertModeChanged, this, &TRichEditPanel::StatusBarTimer);
  connect(WPT, &TRichEdit::readOnlyChanged, this, [this] { updateCommandStates(); });
  // `doc_` already holds a document from the initializer; replacing it goes through the same steps
  // as any later document.
  replaceDocument(std::make_unique<RichDocument>());
  updateCommandStates();
  StatusBarTimer();
  showFormatOfCaret();
}

// Signals are blocked before anything is torn down; the editor then gets a throwaway document it
// owns itself, so it never holds the QTextDocument freed with `doc_`.
TRichEditPanel::~TRichEditPanel() {
  // Owners listen to the editor and to the panel; none of them may hear the
  // teardown (an owner being destroyed has freed its tables already).
  WPT->blockSignals(true);
  blockSignals(true);
  // The document's signals to the panel (modified, contents changed) are cut while the panel is
  // still whole.
  doc_->textDocument()->disconnect(this);
  // The editor must let go of the document before the panel frees it.
  WPT->setDocument(new QTextDocument(WPT));
}

// Out-of-range numbers give null.
QLabel* TRichEditPanel::statusPanel(int n) const { return n >= 0 && n < panels_.size() ? panels_[n] : nullptr; }

QAction* TRichEditPanel::Command(const QString& name) const { return commands_.value(name); }

QStringList TRichEditPanel::CommandNames() const { return commands_.keys(); }

QAction* TRichEditPanel::commandAction(const QString& name, const QString& caption, QObject* parent,
                                       const QKeySequence& key) {
  QAction* source = Command(name);
  Q_ASSERT(source);
  auto* a = new QAction(caption, parent);
  a->setObjectName(name);
  a->setIcon(source->icon());
  if (!key.isEmpty()) a->setShortcut(key);
  const auto follow = [a, source] {
    a->setEnabled(source->isEnabled());
    a->setCheckable(source->isCheckable());
    a->setChecked(source->isChecked());
  };
  follow();
  connect(source, &QAction::changed, a, follow);
  // A checkable item has toggled itself by now; the command decides.
  connect(a, &QAction::triggered, source, [source, follow] {
    source->trigger();
    follow();
  });
  return a;
}

// An item with its own name gets it as object name instead of the command's. Items with a key are
// also added to `window` with a window-wide context, so the key works wherever focus is inside
// that window.
void TRichEditPanel::addCommandItems(QMenu* menu, QWidget* window, std::initializer_list<TMenuItem> items) {
  for (const TMenuItem& item : items) {
    QAction* a = commandAction(QLatin1String(item.command), QString::fromUtf8(item.caption), menu, item.key);
    a->setObjectName(QLatin1String(item.name && *item.name ? item.name : item.command));
    if (!item.key.isEmpty()) {
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      window->addAction(a);
    }
    menu->addAction(a);
  }
}

// An action is named by its own object name, or by its widget's when it has none; separators are
// always hidden, and any tool not listed is hidden too.
void TRichEditPanel::showToolsOnly(const QStringList& names) {
  for (QToolBar* bar : ToolBarRows(WPToolPanel1))
    for (QAction* a : bar->actions()) {
      QWidget* w = bar->widgetForAction(a);
      const QString name = a->objectName().isEmpty() && w ? w->objectName() : a->objectName();
      a->setVisible(!a->isSeparator() && names.contains(name));
    }
  refitTimer_->start();
}

// The tool bar is refitted on show and on width changes only, since its rows depend on width
// alone.
void TRichEditPanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  refitTimer_->start();
}

void TRichEditPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (e->size().width() != e->oldSize().width()) refitTimer_->start();
}

// Refitting is skipped while the panel or the tool bar is hidden; showEvent starts it again once
// shown. Pictures come first and the layout is settled before the rows are measured.
void TRichEditPanel::refitToolPanel() {
  if (!isVisible() || WPToolPanel1->isHidden()) return;
  givePictures();
  if (layout()) layout()->activate();
  RefitToolBar(WPToolPanel1);
}

// Tools added by owners may arrive without pictures; each one lacking a picture gets the one
// registered for its caption, while any with a picture of its own is left alone.
void TRichEditPanel::givePictures() {
  // The tools a window added to the panel by their captions take the
  // pictures of those captions.
  for (QToolBar* bar : ToolBarRows(WPToolPanel1))
    for (QAction* a : bar->actions()) {
      if (a->isSeparator()) continue;
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
      // A button whose default action is not this action was made by the window itself, so its own
      // icon and caption are used rather than the action's.
      const bool own = button && button->defaultAction() != a;  // a button the window made itself
      if (own ? !button->icon().isNull() : !a->icon().isNull()) continue;
      QString caption = own ? button->accessibleName() : a->text();
      if (caption.isEmpty() && own) caption = button->text();
      // Mnemonic ampersands and a trailing ellipsis are removed before the lookup, so "&Save..."
      // looks up "Save".
      caption.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
      const QIcon picture = ToolPicture(ToolPictureOfCaption(caption));
      if (picture.isNull()) continue;
      if (own) {
        button->setIcon(picture);
        button->setIconSize(bar->iconSize());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (button->toolTip().isEmpty()) button->setToolTip(caption);
      } else {
        a->setIcon(picture);
        if (a->toolTip().isEmpty() || a->toolTip() == a->text()) a->setToolTip(caption);
      }
    }
}

// Every command is registered in `commands_` by name, and a later command with the same name
// replaces the entry. Editing commands are collected so that updateCommandStates disables them
// while read-only.
QAction* TRichEditPanel::command(QMenu* menu, const char* name, const QString& caption, std::function<void()> run,
                                 bool editing, const QKeySequence& key) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QLatin1String(name));
  if (!key.isEmpty()) {
    // Shown in the menu; the editor itself handles these keys.
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
  }
  connect(a, &QAction::triggered, this, std::move(run));
  if (menu) menu->addAction(a);
  if (editing) editActions_.append(a);
  commands_.insert(QLatin1String(name), a);
  return a;
}

// The tool bar widget gets the command's name and caption too, so showToolsOnly and givePictures
// find it and screen readers name it.
QAction* TRichEditPanel::tool(const char* name, const QString& caption, std::function<void()> run, bool editing) {
  QAction* a = command(nullptr, name, caption, std::move(run), editing);
  a->setToolTip(caption);
  WPToolPanel1->addAction(a);
  if (QWidget* w = WPToolPanel1->widgetForAction(a)) {
    w->setObjectName(QLatin1String(name));
    w->setAccessibleName(caption);
  }
  return a;
}

void TRichEditPanel::buildToolPanel() {
  // The current state is read from the caret's format (for a selection, the format at the cursor
  // position), and the opposite is applied to the whole selection.
  auto charToggle = [this](auto get, auto set) {
    return [this, get, set] {
      const bool on = get(WPT->currentCharFormat());
      applyCharFormat([&](QTextCharFormat& f) { set(f, !on); });
    };
  };
  // Pressing the active alignment returns text to normal; pressing the other one switches straight
  // to it.
  auto vertical = [this](QTextCharFormat::VerticalAlignment which) {
    return [this, which] {
      const bool on = WPT->currentCharFormat().verticalAlignment() == which;
      applyCharFormat([&](QTextCharFormat& f) { f.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : which); });
    };
  };
  // The page fitted into the editor's width or height (offered where a
  // window asks for them).
  auto fit = [this](bool height) {
    // Zoom percent = room * 100 / (paper + two gaps), in document units; e.g. Letter width 12240 /
    // 15 = 816 units plus two gaps against a 900 px viewport.
    return [this, height] {
      const TPageSetup& pg = doc_->page;
      // The paper with the gap on either side, as a page view shows it.
      const double paper = (height ? pg.PaperHeight : pg.PaperWidth) / kTwipsPerRichUnit + 2 * TRichEdit::kPageGap;
      const double room = height ? WPT->viewport()->height() : WPT->viewport()->width();
      if (paper > 0 && room > 0) setZoom(int(room * 100.0 / paper));
    };
  };
  // When a tool is enabled: always, while the text may be changed, or while
  // it may be changed and the caret stands in a table.
  enum class W { Always, Editing, InTable };
  // Panel tools sit on the tool bar; Hidden ones sit there invisible until shown; Elsewhere ones
  // are only registered as commands.
  enum Where { Panel, Hidden, Elsewhere };
  struct Tool {
    const char* name;
    const char* caption;
    const char* picture;
    W when;
    Where where;  // on the panel, on it but hidden, or for a fuller panel to place
    // Where the action is stored on the panel; null when no member holds it.
    QAction* TRichEditPanel::*member;
    std::function<void()> run;
  };
  // One row per tool: object name, caption, picture name, when it is enabled, where it goes, the
  // member that keeps it and what it does. Order here is the order on the tool bar.
  const Tool tools[] = {
      {"PrintWPToolButton", "Print", "document-print", W::Always, Panel, &TRichEditPanel::PrintAction,
       [this] { PrintWPToolButtonClick(); }},
      {"PrinterSetupWPToolButton", "Printer Setup", "printer", W::Always, Panel, &TRichEditPanel::PrinterSetupAction,
       [this] { PrinterSetup1Click(); }},
      {"FindWPToolButton", "Find", "edit-find", W::Always, Panel, &TRichEditPanel::FindAction, [this] { Find1Click(); }},
      {"ReplaceWPToolButton", "Replace", "edit-find-replace", W::Editing, Panel, &TRichEditPanel::ReplaceAction,
       [this] { Replace1Click(); }},
      {"SpellCheckWPToolButton", "Spell Check", "tools-check-spelling", W::Editing, Panel, &TRichEditPanel::SpellAction,
       [this] { CNoteSpellCheckClick(); }},
      {"NormalWPToolButton", "Normal", "format-text-none", W::Editing, Panel, &TRichEditPanel::NormalAction,
       [this] {
         // Normal clears weight, italic, underline, strike-out, vertical alignment and the hidden
         // flag, but leaves font, size and colours as they are.
         applyCharFormat([](QTextCharFormat& f) {
           f.setFontWeight(QFont::Normal);
           f.setFontItalic(false);
           f.setFontUnderline(false);
           f.setFontStrikeOut(false);
           f.setVerticalAlignment(QTextCharFormat::AlignNormal);
           f.setProperty(RichProp::Hidden, false);
         });
       }},
      {"BoldWPToolButton", "Bold", "format-text-bold", W::Editing, Panel, &TRichEditPanel::BoldAction,
       [this] { WPT->toggleBold(); }},
      {"ItalicWPToolButton", "Italic", "format-text-italic", W::Editing, Panel, &TRichEditPanel::ItalicAction,
       [this] { WPT->toggleItalic(); }},
      {"UnderlineWPToolButton", "Underline", "format-text-underline", W::Editing, Panel, &TRichEditPanel::UnderlineAction,
       [this] { WPT->toggleUnderline(); }},
      {"SuperscriptWPToolButton", "Superscript", "format-text-superscript", W::Editing, Panel,
       &TRichEditPanel::SuperscriptAction, vertical(QTextCharFormat::AlignSuperScript)},
      {"SubscriptWPToolButton", "Subscript", "format-text-subscript", W::Editing, Panel, &TRichEditPanel::SubscriptAction,
       vertical(QTextCharFormat::AlignSubScript)},
      {"StrikeoutWPToolButton", "Strikeout", "format-text-strikethrough", W::Editing, Panel,
       &TRichEditPanel::StrikeoutAction,
       charToggle([](const QTextCharFormat& f) { return f.fontStrikeOut(); },
                  [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); })},
      {"HiddenWPToolButton", "Hidden", "format-text-hidden", W::Editing, Panel, &TRichEditPanel::HiddenAction,
       charToggle([](const QTextCharFormat& f) { return f.property(RichProp::Hidden).toBool(); },
                  [](QTextCharFormat& f, bool on) { f.setProperty(RichProp::Hidden, on); })},
      {"AlignLeftWPToolButton", "Align Left", "format-justify-left", W::Editing, Panel, &TRichEditPanel::AlignLeftAction,
       [this] { setAlignment(Qt::AlignLeft); }},
      {"AlignCenterWPToolButton", "Align Center", "format-justify-center", W::Editing, Panel,
       &TRichEditPanel::AlignCenterAction, [this] { setAlignment(Qt::AlignHCenter); }},
      {"AlignFullWPToolButton", "Align Full", "format-justify-fill", W::Editing, Panel, &TRichEditPanel::AlignFullAction,
       [this] { setAlignment(Qt::AlignJustify); }},
      {"AlignRightWPToolButton", "Align Right", "format-justify-right", W::Editing, Panel,
       &TRichEditPanel::AlignRightAction, [this] { setAlignment(Qt::AlignRight); }},
      {"SelectAllWPToolButton", "Select All", "edit-select-all", W::Always, Panel, &TRichEditPanel::SelectAllAction,
       [this] { SelectAll1Click(); }},
      {"DeselectAllWPToolButton", "Deselect All", "edit-select-none", W::Always, Panel,
       &TRichEditPanel::DeselectAllAction, [this] { DeselectAllClick(); }},
      {"CutWPToolButton", "Cut", "edit-cut", W::Editing, Panel, &TRichEditPanel::CutAction, [this] { Cut1Click(); }},
      {"CopyWPToolButton", "Copy", "edit-copy", W::Always, Panel, &TRichEditPanel::CopyAction, [this] { Copy1Click(); }},
      {"PasteWPToolButton", "Paste", "edit-paste", W::Editing, Panel, &TRichEditPanel::PasteAction,
       [this] { Paste1Click(); }},
      {"UndoWPToolButton", "Undo", "edit-undo", W::Editing, Panel, &TRichEditPanel::UndoAction,
       [this] { UndoWPToolButtonClick(); }},
      {"InsertDateTimeButton", "Insert Current Date And Time", "x-office-calendar", W::Editing, Panel,
       &TRichEditPanel::InsertDateTimeAction, [this] { InsertDateTimeButtonClick(); }},
      // Shown with a handler only (setQuickMerge).
      {"QuickMergeSBtn", "Quick Merge", "document-merge", W::Always, Hidden, &TRichEditPanel::QuickMergeAction,
       [this] { QuickMergeSBtnClick(); }},
      {"PageSetupSBtn", "Page Setup", "document-page-setup", W::Editing, Panel, &TRichEditPanel::PageSetupAction,
       [this] { PageSetup1Click(); }},
      {"InsertTableSBtn", "Insert Table", "insert-table", W::Editing, Panel, &TRichEditPanel::InsertTableAction,
       [this] { Table1Click(); }},
      {"SelectRowSBtn", "Select Row", "edit-table-select-row", W::InTable, Panel, &TRichEditPanel::SelectRowAction,
       [this] { selectTableRows(); }},
      {"InsertRowSBtn", "Insert Row", "edit-table-insert-row", W::InTable, Panel, &TRichEditPanel::InsertRowAction,
       [this] { insertTableRow(); }},
      {"DeleteRowSBtn", "Delete Row", "edit-table-delete-row", W::InTable, Panel, &TRichEditPanel::DeleteRowAction,
       [this] { deleteTableRows(); }},
      {"SelectColumnSBtn", "Select Column", "edit-table-select-column", W::InTable, Panel,
       &TRichEditPanel::SelectColumnAction, [this] { selectTableColumns(); }},
      {"ZoomInSBtn", "Zoom In", "zoom-in", W::Always, Panel, &TRichEditPanel::ZoomInAction, [this] { setZoom(zoom_ + 10); }},
      {"ZoomOutSBtn", "Zoom Out", "zoom-out", W::Always, Panel, &TRichEditPanel::ZoomOutAction,
       [this] { setZoom(zoom_ - 10); }},
      {"FitWidthSBtn", "Fit Width", "zoom-fit-width", W::Always, Hidden, &TRichEditPanel::FitWidthAction, fit(false)},
      {"FitHeightSBtn", "Fit Height", "zoom-fit-height", W::Always, Hidden, &TRichEditPanel::FitHeightAction, fit(true)},
      // Tools that windows with a fuller tool panel (the word processor)
      // place on it besides.
      {"BulletsSBtn", "Bullets", "format-list-unordered", W::Editing, Elsewhere, nullptr,
       [this] { toggleList(QTextListFormat::ListDisc); }},
      {"NumberingSBtn", "Numbering", "format-list-ordered", W::Editing, Elsewhere, nullptr,
       [this] { toggleList(QTextListFormat::ListDecimal); }},
      {"IndentSBtn", "Indent", "format-indent-more", W::Editing, Elsewhere, nullptr, [this] { indentParagraphs(36); }},
      {"BordersSBtn", "Borders", "format-paragraph-borders", W::Editing, Elsewhere, nullptr, [this] { Borders1Click(); }},
      {"HyperlinkSBtn", "Hyperlink", "insert-link", W::Editing, Elsewhere, nullptr, [this] { HyperlinkClick(); }},
  };
  // Pictures only, at the small size, whatever the style's own tool-bar size.
  WPToolPanel1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Tool pictures are 16 x 16 pixels whatever the style's own tool bar size.
  WPToolPanel1->setIconSize(QSize(16, 16));
  for (const Tool& t : tools) {
    const QString caption = QLatin1String(t.caption);
    // Any tool not always enabled counts as editing, so table tools are also disabled while
    // read-only, in addition to the caret-in-table check.
    QAction* a = t.where == Elsewhere ? command(nullptr, t.name, caption, t.run, t.when != W::Always)
                                      : tool(t.name, caption, t.run, t.when != W::Always);
    a->setToolTip(caption);
    a->setIcon(ToolPicture(QLatin1String(t.picture)));
    if (t.when == W::InTable) tableActions_.append(a);
    if (t.where == Hidden) a->setVisible(false);
    // Stores the action in the member named by the table row, through the pointer to member.
    if (t.member) this->*t.member = a;
  }

  // Font name, size, text colour, background colour and paragraph colour.
  WPToolPanel1->addSeparator();
  // Font name, size and the three colour lists are added after the tools; each is disabled with
  // the editing commands while read-only.
  FontNameCombo = new QFontComboBox(WPToolPanel1);
  FontNameCombo->setObjectName(QStringLiteral("FontNameCombo"));
  FontNameCombo->setAccessibleName(QStringLiteral("Font Name"));
  FontNameCombo->setToolTip(QStringLiteral("Font Name"));
  FontSizeCombo = new QComboBox(WPToolPanel1);
  FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
  FontSizeCombo->setAccessibleName(QStringLiteral("Font Size"));
  FontSizeCombo->setToolTip(QStringLiteral("Font Size"));
  FontSizeCombo->setEditable(true);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    FontSizeCombo->addItem(QString::number(size));
  // Each colour list is filled by FillColorList with `none` as the caption of its no-colour entry;
  // the text colour list gets an empty one.
  auto colorList = [this](const char* name, const QString& caption, const QString& none) {
    auto* c = new QComboBox(WPToolPanel1);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    c->setToolTip(caption);
    FillColorList(c, none);
    return c;
  };
  FontColorCombo = colorList("FontColorCombo", QStringLiteral("Text Color"), QString());
  BackgroundColorCombo = colorList("BackgroundColorCombo", QStringLiteral("Background Color"), QStringLiteral("None"));
  ParagraphColorCombo = colorList("ParagraphColorCombo", QStringLiteral("Paragraph Color"), QStringLiteral("None"));
  // Each list as wide as its items need. The installed font families are
  // many and some have long names: the name list is as wide as a usual name
  // needs, its pop-up wider, and a longer name shows cut.
  for (QComboBox* c : {FontSizeCombo, FontColorCombo, BackgroundColorCombo, ParagraphColorCombo})
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The name list keeps a fixed width measured for "Times New Roman"; longer family names show
  // cut.
  FontNameCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FontNameCombo->setFixedWidth(ListWidthFor(FontNameCombo, QStringLiteral("Times New Roman")));
  for (QWidget* w : {static_cast<QWidget*>(FontNameCombo), static_cast<QWidget*>(FontSizeCombo),
                     static_cast<QWidget*>(FontColorCombo), static_cast<QWidget*>(BackgroundColorCombo),
                     static_cast<QWidget*>(ParagraphColorCombo)}) {
    WPToolPanel1->addWidget(w);
    editWidgets_.append(w);
  }
  connect(FontNameCombo, &QComboBox::activated, this, [this] {
    const QString family = FontNameCombo->currentFont().family();
    applyCharFormat([&](QTextCharFormat& f) { f.setFontFamilies({family}); });
    // Focus goes back to the text after a font is picked, so typing continues there.
    WPT->setFocus();
  });
  auto applySize = [this] {
    bool ok = false;
    // Text that is not a number, or is not above zero, is ignored; the size is applied both when
    // an item is picked and when a typed size is confirmed with Return.
    const double size = FontSizeCombo->currentText().trimmed().toDouble(&ok);
    if (ok && size > 0) applyCharFormat([&](QTextCharFormat& f) { f.setFontPointSize(size); });
  };
  connect(FontSizeCombo, &QComboBox::activated, this, applySize);
  connect(FontSizeCombo->lineEdit(), &QLineEdit::returnPressed, this, applySize);
  connect(FontColorCombo, &QComboBox::activated, this, [this] {
    // The colour is the list item's data; what an entry without a colour holds is decided by
    // FillColorList.
    const QColor c = FontColorCombo->currentData().value<QColor>();
    applyCharFormat([&](QTextCharFormat& f) { f.setForeground(c); });
  });
  connect(BackgroundColorCombo, &QComboBox::activated, this, [this] {
    const QColor c = BackgroundColorCombo->currentData().value<QColor>();
    // This handler edits formats directly rather than through applyCharFormat, so it checks
    // read-only itself.
    if (WPT->isReadOnly()) return;
    QTextCursor cur = WPT->textCursor();
    if (c.isValid()) {
      QTextCharFormat f;
      f.setBackground(c);
      WPT->mergeCurrentCharFormat(f);
    } else {
      // No colour: the background is taken away, not painted white.
      QTextCharFormat f = cur.charFormat();
      f.clearBackground();
      if (cur.hasSelection()) cur.setCharFormat(f);
      WPT->setCurrentCharFormat(f);
    }
  });
  connect(ParagraphColorCombo, &QComboBox::activated, this, [this] {
    const QColor c = ParagraphColorCombo->currentData().value<QColor>();
    // An entry without a valid colour takes the paragraph's background away; any other colour
    // paints each selected paragraph.
    changeSelectedParagraphs([&](QTextBlockFormat& bf) {
      if (c.isValid()) bf.setBackground(c);
      else bf.clearBackground();
    });
  });
}

// Walks from the paragraph holding the selection start through the one holding the selection end,
// inclusive; without a selection only the caret's paragraph changes. The edit block makes it one
// undo step.
void TRichEditPanel::changeSelectedParagraphs(const std::function<void(QTextBlockFormat&)>& change) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  c.beginEditBlock();
  QTextBlock b = doc_->textDocument()->findBlock(c.selectionStart());
  const QTextBlock last = doc_->textDocument()->findBlock(c.selectionEnd());
  // Each block gets a cursor of its own and its whole format set back, so every block keeps its
  // other properties as they were.
  for (; b.isValid(); b = b.next()) {
    QTextBlockFormat bf = b.blockFormat();
    change(bf);
    QTextCursor(b).setBlockFormat(bf);
    if (b == last) break;
  }
  c.endEditBlock();
  WPRuler1->update();
  WPT->viewport()->update();
}

void TRichEditPanel::buildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto sub = [this](QMenu* parent, const char* name, const QString& caption) {
    QMenu* m = parent->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    commands_.insert(QLatin1String(name), m->menuAction());
    return m;
  };
  // Makes the action checkable with the given state; in a group it becomes one of mutually
  // exclusive choices.
  auto checked = [](QAction* a, bool on, QActionGroup* group = nullptr) {
    a->setCheckable(true);
    a->setChecked(on);
    if (group) group->addAction(a);
    return a;
  };

  QMenu* edit = sub(PopupMenu1, "Edit1", QStringLiteral("&Edit"));
  // Cut and Paste change the text and count as editing; Copy and Select All work when read-only
  // too.
  command(edit, "Cut1", QStringLiteral("Cu&t"), [this] { Cut1Click(); }, true, QKeySequence(QStringLiteral("Ctrl+X")));
  command(edit, "Copy1", QStringLiteral("&Copy"), [this] { Copy1Click(); }, false, QKeySequence(QStringLiteral("Ctrl+C")));
  command(edit, "Paste1", QStringLiteral("&Paste"), [this] { Paste1Click(); }, true, QKeySequence(QStringLiteral("Ctrl+V")));
  command(edit, "SelectAll1", QStringLiteral("Select &All"), [this] { SelectAll1Click(); }, false,
          QKeySequence(QStringLiteral("Ctrl+A")));

  QMenu* format = sub(PopupMenu1, "Format1", QStringLiteral("F&ormat"));
  command(format, "Font1", QStringLiteral("&Font..."), [this] { Font1Click(); }, true);
  command(format, "FormatParagraph1", QStringLiteral("&Paragraph..."), [this] { FormatParagraph1Click(); }, true);
  command(format, "FormatTabs1", QStringLiteral("&Tabs..."), [this] { FormatTabs1Click(); }, true);
  command(format, "Bullets1", QStringLiteral("&Bullets"), [this] { Bullets1Click(); }, true);
  command(format, "Borders1", QStringLiteral("Paragraph &Borders..."), [this] { Borders1Click(); }, true);
  command(format, "BordersEnd1", QStringLiteral("Borders E&nd"), [this] { BordersEnd1Click(); }, true);

  QMenu* insert = sub(PopupMenu1, "Insert1", QStringLiteral("&Insert"));
  command(insert, "InsertPageBreak1", QStringLiteral("Page &Break"), [this] { InsertPageBreak1Click(); }, true);
  command(insert, "DateAndTime1", QStringLiteral("&Date And Time..."), [this] { DateAndTime1Click(); }, true);
  command(insert, "Table1", QStringLiteral("&Table"), [this] { Table1Click(); }, true);
  command(insert, "InsertSymbol1", QStringLiteral("&Symbol..."), [this] { InsertSymbol1Click(); }, true);
  command(insert, "InsertFile1", QStringLiteral("&File..."), [this] { InsertFile1Click(); }, true);
  QMenu* picture = sub(insert, "Picture1", QStringLiteral("&Picture"));
  command(picture, "Linktofile1", QStringLiteral("&Link to file..."), [this] { Linktofile1Click(); }, true);
  command(picture, "InsertPicture1", QStringLiteral("&Embedded in text..."), [this] { InsertPicture1Click(); }, true);
  // Bookmarks are not kept in notes: the submenu stays disabled.
  QMenu* bookmark = sub(insert, "Bookmark1", QStringLiteral("Book&mark"));
  // Bookmark commands do nothing; the submenu is also kept in `alwaysDisabled_`, so
  // updateCommandStates disables it again after enabling the rest.
  command(bookmark, "AtCurrentPosition1", QStringLiteral("&At Current Position"), [] {}, false);
  command(bookmark, "SetSelectedTextAsBookmark1", QStringLiteral("&Set Selected Text As Bookmark"), [] {}, false);
  bookmark->menuAction()->setEnabled(false);
  alwaysDisabled_.append(bookmark->menuAction());
  command(insert, "MailMergeField1", QStringLiteral("&Mail Merge Field..."), [this] { MailMergeField1Click(); }, true);

  PopupMenu1->addSeparator();
  command(PopupMenu1, "PageSetup1", QStringLiteral("&Page Setup..."), [this] { PageSetup1Click(); }, true);
  command(PopupMenu1, "MergePrint1", QStringLiteral("&Merge Print..."), [this] { MergePrint1Click(); }, false);
  command(PopupMenu1, "SaveAs1", QStringLiteral("Save &As"), [this] { SaveAs1Click(); }, false);
  command(PopupMenu1, "Defaults1", QStringLiteral("&Defaults..."), [this] { Defaults1Click(); }, false);
  PopupMenu1->addSeparator();
  checked(command(PopupMenu1, "WordWrap1", QStringLiteral("&Word Wrap"), [this] { WordWrap1Click(); }, false), true);

  QMenu* ruler = sub(PopupMenu1, "Ruler1", QStringLiteral("&Ruler"));
  auto* rulerShown = new QActionGroup(this);
  checked(command(ruler, "RulerShow", QStringLiteral("&Show"), [this] { RulerShowClick(true); }, false), true, rulerShown);
  checked(command(ruler, "RulerHide", QStringLiteral("&Hide"), [this] { RulerShowClick(false); }, false), false, rulerShown);
  ruler->addSeparator();
  checked(command(ruler, "ShowNumbers1", QStringLiteral("&Numbers"), [this] { ShowNumbers1Click(); }, false), true);
  ruler->addSeparator();
  auto* units = new QActionGroup(this);
  checked(command(ruler, "Inches1", QStringLiteral("&Inches"), [this] { Inches1Click(); }, false), true, units);
  checked(command(ruler, "Centimeters1", QStringLiteral("&Centimeters"), [this] { Centimeters1Click(); }, false), false, units);

  QMenu* status = sub(PopupMenu1, "StatusBar1", QStringLiteral("&Status Bar"));
  auto* statusShown = new QActionGroup(this);
  checked(command(status, "StatusBarShow1", QStringLiteral("&Show"), [this] { StatusBarShowClick(true); }, false), true, statusShown);
  checked(command(status, "StatusBarHide1", QStringLiteral("&Hide"), [this] { StatusBarShowClick(false); }, false), false, statusShown);
  QMenu* toolbar = sub(PopupMenu1, "Toolbar1", QStringLiteral("&Tool Bar"));
  auto* toolShown = new QActionGroup(this);
  checked(command(toolbar, "ToolbarShow1", QStringLiteral("&Show"), [this] { ToolbarShowClick(true); }, false), true, toolShown);
  checked(command(toolbar, "ToolbarHide1", QStringLiteral("&Hide"), [this] { ToolbarShowClick(false); }, false), false, toolShown);

  QMenu* style = sub(PopupMenu1, "Style1", QStringLiteral("St&yle"));
  auto* modes = new QActionGroup(this);
  // Style choices in the order of the layout mode values; setLayoutMode looks up the same names by
  // mode.
  const std::pair<const char*, std::pair<const char*, TLayoutMode>> items[] = {
      {"Normal1", {"&Normal", TLayoutMode::Normal}},
      {"PageGap1", {"&Page Gap", TLayoutMode::PageGap}},
      {"Layout1", {"&Layout", TLayoutMode::Layout}},
      {"FullLayout1", {"&Full Layout", TLayoutMode::FullLayout}},
      {"ManualPageBreak1", {"&Manual Page Break", TLayoutMode::ManualPageBreak}}};
  for (const auto& [name, item] : items) {
    const TLayoutMode mode = item.second;
    checked(command(style, name, QLatin1String(item.first), [this, mode] { setLayoutMode(mode); }, false),
            mode == TLayoutMode::Normal, modes);
  }

  // Commands that windows with a menu bar offer besides.
  command(nullptr, "FindNext1", QStringLiteral("Find &Next"), [this] { FindNext1Click(); }, false);
  command(nullptr, "WordCount1", QStringLiteral("&Word Count..."), [this] { WordCount1Click(); }, false);
  command(nullptr, "ClearAll1", QStringLiteral("Clear A&ll"), [this] { ClearAll1Click(); }, true);
  command(nullptr, "PrintPageRange1", QStringLiteral("Print Page &Range"), [this] { PrintPageRange1Click(); }, false);
}

// Choosing the style the caret's list already has removes the list; any other choice applies the
// new style.
void TRichEditPanel::toggleList(int style) {
  QTextList* list = WPT->textCursor().currentList();
  applyBullets(list && int(list->format().style()) == style ? 0 : style);
}

// Points to document units, e.g. 36 pt = 48 units (half an inch); the left margin never goes below
// 0, so a negative amount outdents no further than the edge.
void TRichEditPanel::indentParagraphs(double points) {
  changeSelectedParagraphs(
      [&](QTextBlockFormat& bf) { bf.setLeftMargin(std::max(0.0, bf.leftMargin() + points * kRichUnitsPerPoint)); });
}

// The dialog starts with the link already at the caret; Cancel changes nothing, and the address is
// trimmed.
void TRichEditPanel::HyperlinkClick() {
  if (WPT->isReadOnly()) return;
  QString address = WPT->textCursor().charFormat().anchorHref();
  if (!InputQuery(QStringLiteral("Hyperlink"), QStringLiteral("Address:"), address)) return;
  insertHyperlink(address.trimmed());
}

void TRichEditPanel::insertHyperlink(const QString& address) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  QTextCharFormat link;
  // An empty address gives a format that is no anchor and has an empty target, which is how the
  // link comes off a selection.
  link.setAnchor(!address.isEmpty());
  link.setAnchorHref(address);
  if (!address.isEmpty()) {
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
  }
  if (c.hasSelection()) {
    // The selection links there (an empty address takes the link away).
    c.mergeCharFormat(link);
    return;
  }
  if (address.isEmpty()) return;
  // Nothing selected: the address itself is the link's text, and what is
  // typed after it is no part of the link.
  QTextCharFormat shown = WithoutMergeField(c.charFormat());
  const QTextCharFormat after = shown;
  shown.merge(link);
  c.insertText(address, shown);
  WPT->setTextCursor(c);
  WPT->setCurrentCharFormat(after);
}

// The tab kinds form one exclusive group, Left checked at first; picking one sets the kind the
// ruler gives the next click.
void TRichEditPanel::buildRulerMenu() {
  RulerPopupMenu = new QMenu(this);
  RulerPopupMenu->setObjectName(QStringLiteral("RulerPopupMenu"));
  auto* kinds = new QActionGroup(this);
  const std::pair<const char*, std::pair<const char*, TTabKind>> items[] = {
      {"LeftTab1", {"Left", TTabKind::Left}},
      {"RightTab1", {"Right", TTabKind::Right}},
      {"DecimalTab1", {"Decimal", TTabKind::Decimal}},
      {"CenterTab1", {"Center", TTabKind::Center}},
      {"CycleTab1", {"Cycle", TTabKind::Cycle}}};
  for (const auto& [name, item] : items) {
    const TTabKind kind = item.second;
    QAction* a = command(RulerPopupMenu, name, QLatin1String(item.first), [this, kind] { TabChange(kind); }, false);
    a->setCheckable(true);
    a->setChecked(kind == TTabKind::Left);
    kinds->addAction(a);
  }
  RulerPopupMenu->addSeparator();
  command(RulerPopupMenu, "ClearTabsAll1", QStringLiteral("Clear All Tabs"), [this] { ClearTabsAll1Click(); }, true);
}

// The always-disabled actions are handled after the editing ones, so they stay off whatever the
// read-only state.
void TRichEditPanel::updateCommandStates() {
  const bool ro = WPT->isReadOnly();
  for (QAction* a : editActions_) a->setEnabled(!ro);
  for (QWidget* w : editWidgets_) w->setEnabled(!ro);
  for (QAction* a : alwaysDisabled_) a->setEnabled(false);
  updateTableCommands();
}

// Called on every cursor move as well, so table tools follow the caret into and out of tables.
void TRichEditPanel::updateTableCommands() {
  const bool on = !WPT->isReadOnly() && inTable();
  for (QAction* a : tableActions_) a->setEnabled(on);
}

// Signal blockers keep these programmatic changes from reaching the lists' change handlers. The
// size falls back from the format's size to the font's, then to 10; a missing text colour shows as
// black, and a colour not in a list selects its first entry.
void TRichEditPanel::showFormatOfCaret() {
  const QTextCharFormat f = WPT->currentCharFormat();
  const QFont font = f.font();
  const QSignalBlocker b1(FontNameCombo), b2(FontSizeCombo), b3(FontColorCombo), b4(BackgroundColorCombo),
      b5(ParagraphColorCombo);
  FontNameCombo->setCurrentFont(font);
  const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : font.pointSizeF();
  FontSizeCombo->setCurrentText(QString::number(pt > 0 ? pt : 10));
  const QColor fg = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
  FontColorCombo->setCurrentIndex(std::max(0, FontColorCombo->findData(fg)));
  const QColor bg = f.background().style() == Qt::NoBrush ? QColor() : f.background().color();
  BackgroundColorCombo->setCurrentIndex(std::max(0, BackgroundColorCombo->findData(bg)));
  const QTextBlockFormat bf = WPT->textCursor().blockFormat();
  const QColor para = bf.background().style() == Qt::NoBrush ? QColor() : bf.background().color();
  ParagraphColorCombo->setCurrentIndex(std::max(0, ParagraphColorCombo->findData(para)));
}

// The panel edits its own copy; the caller's document is left untouched.
void TRichEditPanel::setDocument(const RichDocument& doc) {
  replaceDocument(std::make_unique<RichDocument>(doc));
  showFormatOfCaret();
}

// Takes ownership of `fresh` and shows it. The order is needed: margins go on first, then the undo
// stack is cleared and the modified flag reset, so the margins are neither undoable nor a change.
// The editor switches to the new document before the old RichDocument is freed.
void TRichEditPanel::replaceDocument(std::unique_ptr<RichDocument> fresh) {
  QTextDocument* d = fresh->textDocument();
  PrepareRichTextDocument(d);
  // The view's margins go on before the editor shows the text; what is
  // shown is where editing starts: nothing to undo, nothing changed.
  const QMarginsF margins = TRichEdit::frameMargins(viewOf(*fresh));
  QTextFrameFormat root = d->rootFrame()->frameFormat();
  root.setLeftMargin(margins.left());
  root.setTopMargin(margins.top());
  root.setRightMargin(margins.right());
  root.setBottomMargin(margins.bottom());
  d->rootFrame()->setFrameFormat(root);
  d->clearUndoRedoStacks();
  d->setModified(false);
  WPT->setDocument(d);
  // The old document's connections to the panel are cut before the move frees it.
  if (doc_) doc_->textDocument()->disconnect(this);
  doc_ = std::move(fresh);
  connect(d, &QTextDocument::modificationChanged, this, &TRichEditPanel::modificationChanged);
  connect(d, &QTextDocument::contentsChanged, this, [this] {
    pagesDirty_ = true;
    pagesTimer_->start();
  });
  pagesDirty_ = true;
  // Until counted, the text is taken as one page starting at 0.
  pageStarts_ = {0};
  applyView();
}

// Landscape puts the longer side across whatever order the sizes are stored in, e.g. 12240 x 15840
// twips landscape gives 15840 / 15 = 1056 units wide by 816 high.
TPageView TRichEditPanel::viewOf(const RichDocument& doc) const {
  TPageView v;
  v.mode = layoutMode_;
  v.zoom = zoom_;
  v.wordWrap = wordWrap_;
  const TPageSetup& pg = doc.page;
  const double w = pg.Landscape ? std::max(pg.PaperWidth, pg.PaperHeight) : pg.PaperWidth;
  const double h = pg.Landscape ? std::min(pg.PaperWidth, pg.PaperHeight) : pg.PaperHeight;
  v.paper = QSizeF(w / kTwipsPerRichUnit, h / kTwipsPerRichUnit);
  v.margins = QMarginsF(pg.LeftMargin / kTwipsPerRichUnit, pg.TopMargin / kTwipsPerRichUnit,
                        pg.RightMargin / kTwipsPerRichUnit, pg.BottomMargin / kTwipsPerRichUnit);
  v.header = pg.HeaderMargin / kTwipsPerRichUnit;
  v.footer = pg.FooterMargin / kTwipsPerRichUnit;
  return v;
}

// Returns at once when the root frame already has these margins; this also ends the nesting, since
// replaceDocument calls applyView, which comes back here with matching margins.
void TRichEditPanel::setViewMargins(const QMarginsF& m) {
  QTextDocument* d = doc_->textDocument();
  const QTextFrameFormat now = d->rootFrame()->frameFormat();
  if (now.leftMargin() == m.left() && now.topMargin() == m.top() && now.rightMargin() == m.right() &&
      now.bottomMargin() == m.bottom())
    return;
  const bool modified = d->isModified();
  const int anchor = WPT->textCursor().anchor(), position = WPT->textCursor().position();
  // The margins are the view's, not an edit: the text edit's document
  // takes them only as a new document would (a change of the document's
  // own would be undone by Undo and mark the note changed). The undo
  // history of the text shown before goes with it.
  {
    // Owners hear nothing of it: the text is the same.
    QSignalBlocker quietEditor(WPT);
    // The copy is built and installed through replaceDocument, which puts the new margins on it
    // while the editor's signals are blocked.
    replaceDocument(std::make_unique<RichDocument>(*doc_));
  }
  // The panel is quiet too while the modified flag and the selection are put back; positions are
  // clamped to the last valid one, characterCount() - 1.
  QSignalBlocker quiet(this);
  doc_->textDocument()->setModified(modified);
  QTextCursor c(doc_->textDocument());
  c.setPosition(std::min(anchor, doc_->textDocument()->characterCount() - 1));
  c.setPosition(std::min(position, doc_->textDocument()->characterCount() - 1), QTextCursor::KeepAnchor);
  WPT->setTextCursor(c);
}

// Margins first, since they may replace the whole document; then the editor's page layout and
// zoom, then the ruler.
void TRichEditPanel::applyView() {
  const TPageView v = viewOf(*doc_);
  setViewMargins(TRichEdit::frameMargins(v));
  WPT->setPageView(v);
  WPRuler1->update();
  // A long text is paged once the window is idle (a short one at once).
  if (pagesDirty_) pagesTimer_->start();
  updatePositionPanels();
}

void TRichEditPanel::refreshView() {
  pagesDirty_ = true;  // the page setup may have changed
  applyView();
}

// Counts printed pages at once; the stored starts are used as a sorted list of positions where
// pages begin, its length being the page count.
void TRichEditPanel::countPages() {
  pagesTimer_->stop();
  pageStarts_ = PrintedPageStarts(*doc_);
  pagesDirty_ = false;
}

// Runs when the timer fires, or from the status timer: counts only if something changed since the
// last count.
void TRichEditPanel::refreshPages() {
  if (pagesDirty_) countPages();
  updatePositionPanels();
}

// Page modes take the count from the editor's layout. Otherwise a stale count is worked out afresh
// without being stored, so this const call leaves the pending recount as it is.
int TRichEditPanel::pageCount() const {
  if (WPT->showsPages()) return WPT->pageCount();
  return pagesDirty_ ? int(PrintedPageStarts(*doc_).size()) : int(pageStarts_.size());
}

// A fresh document means a fresh undo history and an unmodified state.
void TRichEditPanel::loadRtf(const QByteArray& rtf) {
  auto d = std::make_unique<RichDocument>();
  d->loadRtf(rtf);
  replaceDocument(std::move(d));
  showFormatOfCaret();
}

// Missing pictures are reported once, with their count, each time the text is taken as RTF.
QByteArray TRichEditPanel::rtf() const {
  QStringList missing;
  const QByteArray out = doc_->toRtf(&missing);
  if (!missing.isEmpty()) MessageDlg(MissingPicturesMessage(int(missing.size())), mtWarning, mbOK);
  return out;
}

bool TRichEditPanel::isModified() const { return doc_->textDocument()->isModified(); }
void TRichEditPanel::setModified(bool m) { doc_->textDocument()->setModified(m); }

void TRichEditPanel::setReadOnly(bool ro) {
  WPT->setReadOnly(ro);
  updateCommandStates();
  StatusBarTimer();
}

bool TRichEditPanel::isReadOnly() const { return WPT->isReadOnly(); }

// The row pointer is captured as given, so it must stay valid for as long as `mergeText` may be
// called. The service is looked up on each call, so one set later is still used; without it every
// field is empty.
void TRichEditPanel::setMergeRow(const TDataSet* row, TMergeRowKind kind) {
  mergeText = [row, kind](int number, const QString& name) {
    const auto& text = RichEditServices().mergeFieldText;
    return text ? text(row, kind, number, name) : QString();
  };
}

// The Quick Merge tool is shown only while a handler is set.
void TRichEditPanel::setQuickMerge(std::function<void()> handler) {
  quickMerge_ = std::move(handler);
  QuickMergeAction->setVisible(bool(quickMerge_));
}

// Defaults are not a user edit, so the modified flag is put back afterwards; without a service or
// a category nothing happens.
void TRichEditPanel::ApplyDefaults() {
  const auto& apply = RichEditServices().applyDefaults;
  if (!apply || Category.isEmpty()) return;
  const bool modified = isModified();
  apply(*this, Category);
  setModified(modified);
}

// The owner's timer drives the status bar refresh: clock, lock indicators, insert mode and page
// panels.
void TRichEditPanel::takeOverTimer(TTimerEvent* event, QObject* owner, bool enable) {
  if (!event) return;
  event->SetOnTimer([this] { StatusBarTimer(); }, owner);
  if (enable) event->SetEnabled(true);
}

// Every key is written under `prefix`, so several panels can keep their views apart in one
// storage.
void TRichEditPanel::saveViewState(TFormStorage& s, const QString& prefix) const {
  s.WriteBool(prefix + QStringLiteral("WordWrap"), wordWrap_);
  s.WriteBool(prefix + QStringLiteral("RulerVisible"), !WPRuler1->isHidden());
  s.WriteBool(prefix + QStringLiteral("RulerNumbers"), WPRuler1->showNumbers);
  s.WriteBool(prefix + QStringLiteral("RulerCentimeters"), WPRuler1->centimeters);
  s.WriteBool(prefix + QStringLiteral("StatusBarVisible"), !WPStatusBar1->isHidden());
  s.WriteBool(prefix + QStringLiteral("ToolbarVisible"), !WPToolPanel1->isHidden());
  s.WriteInteger(prefix + QStringLiteral("LayoutMode"), int(layoutMode_));
  s.WriteInteger(prefix + QStringLiteral("Zoom"), zoom_);
}

// Each setting defaults to the current state, so a missing key changes nothing. Settings go
// through the click handlers so menu check marks stay in step. A layout mode outside the known
// range is ignored; setZoom clamps the zoom.
void TRichEditPanel::restoreViewState(const TFormStorage& s, const QString& prefix) {
  if (s.ReadBool(prefix + QStringLiteral("WordWrap"), wordWrap_) != wordWrap_) WordWrap1Click();
  RulerShowClick(s.ReadBool(prefix + QStringLiteral("RulerVisible"), !WPRuler1->isHidden()));
  if (s.ReadBool(prefix + QStringLiteral("RulerNumbers"), WPRuler1->showNumbers) != WPRuler1->showNumbers)
    ShowNumbers1Click();
  if (s.ReadBool(prefix + QStringLiteral("RulerCentimeters"), WPRuler1->centimeters)) Centimeters1Click();
  else Inches1Click();
  StatusBarShowClick(s.ReadBool(prefix + QStringLiteral("StatusBarVisible"), !WPStatusBar1->isHidden()));
  ToolbarShowClick(s.ReadBool(prefix + QStringLiteral("ToolbarVisible"), !WPToolPanel1->isHidden()));
  const int mode = s.ReadInteger(prefix + QStringLiteral("LayoutMode"), int(layoutMode_));
  if (mode >= int(TLayoutMode::Normal) && mode <= int(TLayoutMode::ManualPageBreak)) setLayoutMode(TLayoutMode(mode));
  setZoom(s.ReadInteger(prefix + QStringLiteral("Zoom"), zoom_));
}

// Starts from an empty format, so the merge changes only what `change` sets and leaves the rest of
// the selection's formatting alone.
void TRichEditPanel::applyCharFormat(const std::function<void(QTextCharFormat&)>& change) {
  if (WPT->isReadOnly()) return;
  QTextCharFormat f;
  change(f);
  WPT->mergeCurrentCharFormat(f);
}

void TRichEditPanel::applyFont(const QTextCharFormat& change) {
  if (!WPT->isReadOnly()) WPT->mergeCurrentCharFormat(change);
}

void TRichEditPanel::setAlignment(Qt::Alignment a) {
  if (!WPT->isReadOnly()) WPT->setAlignment(a);
}

// The dialog starts from the caret's format; only on OK is its result merged in, and focus returns
// to the text either way.
void TRichEditPanel::Font1Click() {
  if (WPT->isReadOnly()) return;
  TFontDlg dlg(WPT->currentCharFormat(), this);
  if (dlg.ShowModal() == mrOk) applyFont(dlg.result());
  WPT->setFocus();
}

// The dialog is filled from the caret's paragraph; on OK its settings are merged into every
// selected paragraph.
void TRichEditPanel::FormatParagraph1Click() {
  if (WPT->isReadOnly()) return;
  TParagraphDlg dlg(TParagraphSettings::Of(WPT->textCursor().blockFormat()), this);
  if (dlg.ShowModal() == mrOk) applyParagraph(dlg.result());
}

void TRichEditPanel::FormatTabs1Click() {
  if (WPT->isReadOnly()) return;
  TTabsDlg dlg(WPT->textCursor().blockFormat().tabPositions(), this);
  if (dlg.ShowModal() == mrOk) applyTabs(dlg.result());
}

// The dialog starts from the caret's list style, or 0 when the caret is in no list; 0 as a result
// removes lists.
void TRichEditPanel::Bullets1Click() {
  if (WPT->isReadOnly()) return;
  QTextList* list = WPT->textCursor().currentList();
  TBulletDlg dlg(list ? int(list->format().style()) : 0, this);
  if (dlg.ShowModal() == mrOk) applyBullets(dlg.result());
}

// The dialog starts from the caret's paragraph; absent properties read as 0 sides and 0 width.
void TRichEditPanel::Borders1Click() {
  if (WPT->isReadOnly()) return;
  const QTextBlockFormat bf = WPT->textCursor().blockFormat();
  TParagraphBorderDlg dlg(bf.property(RichProp::Borders).toInt(), bf.property(RichProp::BorderWidth).toInt(), this);
  if (dlg.ShowModal() == mrOk) applyBorders(dlg.sides(), dlg.widthTwips());
}

// No sides removes both properties from each selected paragraph; otherwise the width is at least 1
// twip.
void TRichEditPanel::applyBorders(int sides, int widthTwips) {
  changeSelectedParagraphs([&](QTextBlockFormat& bf) {
    if (sides == 0) {
      bf.clearProperty(RichProp::Borders);
      bf.clearProperty(RichProp::BorderWidth);
    } else {
      bf.setProperty(RichProp::Borders, sides);
      bf.setProperty(RichProp::BorderWidth, std::max(1, widthTwips));
    }
  });
}

void TRichEditPanel::BordersEnd1Click() { endBorders(); }

// Ends a run of bordered paragraphs at the selection's end, as one undo step, leaving the caret in
// the paragraph that no longer has borders.
void TRichEditPanel::endBorders() {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  c.beginEditBlock();
  c.setPosition(c.selectionEnd());
  // A new paragraph takes the borders of the one it is split from; the one
  // at the caret ends the run.
  if (!c.atBlockStart()) c.insertBlock();
  // After a split this is the new paragraph after the caret; at a block start it is the current
  // paragraph itself.
  QTextBlockFormat bf = c.blockFormat();
  bf.clearProperty(RichProp::Borders);
  bf.clearProperty(RichProp::BorderWidth);
  c.setBlockFormat(bf);
  c.endEditBlock();
  WPT->setTextCursor(c);
  WPT->viewport()->update();
}

// Zero rows or columns from the dialog are ignored by insertTable.
void TRichEditPanel::Table1Click() {
  if (WPT->isReadOnly()) return;
  TTableDlg dlg(this);
  if (dlg.ShowModal() == mrOk) insertTable(dlg.Rows->value(), dlg.Columns->value());
}

// Merged, so properties the settings leave unset keep their values in each paragraph.
void TRichEditPanel::applyParagraph(const TParagraphSettings& settings) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  QTextBlockFormat change;
  settings.ApplyTo(change);
  c.mergeBlockFormat(change);
  WPRuler1->update();
}

// The stops replace the whole list in every selected paragraph.
void TRichEditPanel::applyTabs(const QList<QTextOption::Tab>& tabs) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  QTextBlockFormat change;
  change.setTabPositions(tabs);
  c.mergeBlockFormat(change);
  WPRuler1->update();
}

// Style 0 takes every selected paragraph out of its list and sets its indent to 0. With the caret
// in a list and nothing selected, the style changes for the whole list. Otherwise a new list at
// indent 1 is made from the selected paragraphs.
void TRichEditPanel::applyBullets(int style) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  c.beginEditBlock();
  if (style == 0) {
    QTextBlock b = WPT->document()->findBlock(c.selectionStart());
    const QTextBlock last = WPT->document()->findBlock(c.selectionEnd());
    for (;; b = b.next()) {
      if (QTextList* l = b.textList()) {
        l->remove(b);
        QTextBlockFormat bf = b.blockFormat();
        bf.setIndent(0);
        QTextCursor(b).setBlockFormat(bf);
      }
      if (b == last || !b.isValid()) break;
    }
  } else if (QTextList* l = c.currentList(); l && !c.hasSelection()) {
    QTextListFormat lf = l->format();
    lf.setStyle(QTextListFormat::Style(style));
    l->setFormat(lf);
  } else {
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::Style(style));
    lf.setIndent(1);
    c.createList(lf);
  }
  c.endEditBlock();
}

void TRichEditPanel::SelectAll1Click() { WPT->selectAll(); }
// The caret stays where it was; only the anchor drops.
void TRichEditPanel::DeselectAllClick() {
  QTextCursor c = WPT->textCursor();
  c.clearSelection();
  WPT->setTextCursor(c);
}
void TRichEditPanel::Cut1Click() { WPT->cut(); }
void TRichEditPanel::Copy1Click() { WPT->copy(); }
void TRichEditPanel::Paste1Click() { WPT->paste(); }
void TRichEditPanel::UndoWPToolButtonClick() {
  if (!WPT->isReadOnly()) WPT->undo();
}

// Clears the editor's text; the page setup and properties of `doc_` are left as they are.
void TRichEditPanel::ClearAll1Click() {
  if (!WPT->isReadOnly()) WPT->clear();
}

void TRichEditPanel::InsertPageBreak1Click() {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  InsertPageBreak(c);
  WPT->setTextCursor(c);
}

// Same format as the status bar clock, without seconds.
QString TRichEditPanel::dateTimeStamp() const { return TwelveHour(clock(), false); }

void TRichEditPanel::InsertDateTimeButtonClick() {
  if (!WPT->isReadOnly()) WPT->insertPlainText(dateTimeStamp());
}

// The panel's own picker wins over the service; no text back means cancelled and nothing is
// inserted.
void TRichEditPanel::DateAndTime1Click() {
  if (WPT->isReadOnly()) return;
  std::optional<QString> text;
  if (pickDateTimeText) text = pickDateTimeText();
  else if (const auto& pick = RichEditServices().pickDateTime) text = pick(this);
  if (text) WPT->insertPlainText(*text);
  WPT->setFocus();
}

void TRichEditPanel::MailMergeField1Click() {
  if (WPT->isReadOnly()) return;
  std::optional<std::pair<int, QString>> field;
  if (pickMergeField) field = pickMergeField();
  else if (const auto& pick = RichEditServices().pickMergeField) field = pick(this);
  if (!field) return;
  QTextCursor c = WPT->textCursor();
  // With `mergeFieldAsText` the field goes in as plain "[[name]]" in the neighbouring text's
  // format (its field object dropped), not as a field object.
  if (mergeFieldAsText) c.insertText(QStringLiteral("[[%1]]").arg(field->second), WithoutMergeField(c.charFormat()));
  else InsertMergeField(c, field->first, field->second);
  WPT->setTextCursor(c);
  WPT->viewport()->update();
}

void TRichEditPanel::insertSymbol(QChar c) {
  if (!WPT->isReadOnly()) WPT->insertPlainText(QString(c));
}

void TRichEditPanel::InsertSymbol1Click() {
  if (WPT->isReadOnly()) return;
  TSymbolDlg dlg(this);
  if (dlg.ShowModal() == mrOk && !dlg.chosen.isNull()) insertSymbol(dlg.chosen);
}

// The folder is the panel's own, else the service's; without a file-name service the result is
// empty, which every caller treats as cancelled.
QString TRichEditPanel::askFileName(const QString& caption, const QString& filter, bool save) {
  const auto& ask = RichEditServices().fileName;
  if (!ask) return QString();
  QString folder = documentFolder;
  if (folder.isEmpty() && RichEditServices().documentFolder) folder = RichEditServices().documentFolder();
  return ask(this, caption, folder, filter, save);
}

// The whole file is read and its kind decided from the bytes, not the extension; errors are shown
// and reported as false.
bool TRichEditPanel::insertPictureFile(const QString& path) {
  if (WPT->isReadOnly()) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    MessageDlg(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)), mtError, mbOK);
    return false;
  }
  QTextCursor c = WPT->textCursor();
  QString error;
  if (!InsertPictureBytes(c, f.readAll(), &error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  WPT->setTextCursor(c);
  return true;
}

// The picture is shown from the file and only the link is kept in the document.
bool TRichEditPanel::linkPictureFile(const QString& path) {
  if (WPT->isReadOnly()) return false;
  QTextCursor c = WPT->textCursor();
  QString error;
  if (!InsertLinkedPicture(c, path, &error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  WPT->setTextCursor(c);
  return true;
}

void TRichEditPanel::InsertPicture1Click() {
  if (WPT->isReadOnly()) return;
  const QString path = askFileName(QStringLiteral("Insert Picture"), kPictureFilter, false);
  if (!path.isEmpty()) insertPictureFile(path);
}

void TRichEditPanel::Linktofile1Click() {
  if (WPT->isReadOnly()) return;
  const QString path = askFileName(QStringLiteral("Link to Picture"), kPictureFilter, false);
  if (!path.isEmpty()) linkPictureFile(path);
}

// The file may be RTF, HTML or plain text, told apart by content; InsertRichText brings its
// pictures along with their bytes.
bool TRichEditPanel::insertFile(const QString& path) {
  if (WPT->isReadOnly()) return false;
  RichDocument other;
  QString error;
  if (!other.loadFromFile(path, &error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  QTextCursor c = WPT->textCursor();
  InsertRichText(c, other.textDocument());
  WPT->setTextCursor(c);
  return true;
}

void TRichEditPanel::InsertFile1Click() {
  if (WPT->isReadOnly()) return;
  const QString path = askFileName(QStringLiteral("Insert File"), kRtfFilter, false);
  if (!path.isEmpty()) insertFile(path);
}

// Cells get a one-unit border, two units of padding and no spacing; the caret ends up in the first
// cell.
void TRichEditPanel::insertTable(int rows, int columns) {
  if (WPT->isReadOnly() || rows < 1 || columns < 1) return;
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setCellPadding(2);
  tf.setCellSpacing(0);
  QTextCursor c = WPT->textCursor();
  c.insertTable(rows, columns, tf);
  WPT->setTextCursor(c);
}

namespace {

// The rows and columns of the caret's table that the selection touches (the
// caret's cell alone without a selection).
struct TCellSpan {
  QTextTable* table = nullptr;
  int row = 0, rows = 1, column = 0, columns = 1;
};

// The table is the one around the cursor. When the anchor or the position lies outside its cells,
// the other end's cell stands for both, and spans widen the box. E.g. anchor in (1,2) and caret in
// (3,0) give rows 1..3 and columns 0..2.
TCellSpan cellSpan(const QTextCursor& c) {
  TCellSpan s;
  s.table = c.currentTable();
  if (!s.table) return s;
  QTextTableCell to = s.table->cellAt(c.position());
  QTextTableCell from = s.table->cellAt(c.anchor());
  if (!from.isValid()) from = to;
  if (!to.isValid()) to = from;
  if (!to.isValid()) {
    s.table = nullptr;
    return s;
  }
  s.row = std::min(from.row(), to.row());
  s.rows = std::max(from.row() + from.rowSpan(), to.row() + to.rowSpan()) - s.row;
  s.column = std::min(from.column(), to.column());
  s.columns = std::max(from.column() + from.columnSpan(), to.column() + to.columnSpan()) - s.column;
  return s;
}

// Selects the cells from (row, column) to (lastRow, lastColumn).
QTextCursor cellRange(QTextTable* t, int row, int column, int lastRow, int lastColumn) {
  QTextCursor c = t->cellAt(row, column).firstCursorPosition();
  c.setPosition(t->cellAt(lastRow, lastColumn).lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c;
}

}  // namespace

bool TRichEditPanel::inTable() const { return WPT->textCursor().currentTable() != nullptr; }

void TRichEditPanel::selectTableRows() {
  const TCellSpan s = cellSpan(WPT->textCursor());
  if (!s.table) return;
  WPT->setTextCursor(cellRange(s.table, s.row, 0, s.row + s.rows - 1, s.table->columns() - 1));
}

void TRichEditPanel::selectTableColumns() {
  const TCellSpan s = cellSpan(WPT->textCursor());
  if (!s.table) return;
  WPT->setTextCursor(cellRange(s.table, 0, s.column, s.table->rows() - 1, s.column + s.columns - 1));
}

// The row goes in at the span's first row, pushing the caret's rows down; the caret moves to the
// new row in the same column.
void TRichEditPanel::insertTableRow() {
  const TCellSpan s = cellSpan(WPT->textCursor());
  if (WPT->isReadOnly() || !s.table) return;
  // A new empty row above the caret's, where typing goes on.
  s.table->insertRows(s.row, 1);
  WPT->setTextCursor(s.table->cellAt(s.row, s.column).firstCursorPosition());
}

// Removes each row the selection touches.
void TRichEditPanel::deleteTableRows() {
  const TCellSpan s = cellSpan(WPT->textCursor());
  if (WPT->isReadOnly() || !s.table) return;
  // Deleting every row takes the table away.
  const bool whole = s.rows >= s.table->rows();
  // With every row going, the caret is placed just after the table; otherwise it lands in the row
  // now at the same index, or the last row, e.g. 5 rows with 3 and 4 removed leaves 3, so row 2.
  QTextCursor after = WPT->textCursor();
  if (whole) {
    after = s.table->lastCursorPosition();
    after.movePosition(QTextCursor::NextCharacter);
  }
  s.table->removeRows(s.row, s.rows);
  if (whole) {
    WPT->setTextCursor(after);
    return;
  }
  const int row = std::min(s.row, s.table->rows() - 1);
  WPT->setTextCursor(s.table->cellAt(row, std::min(s.column, s.table->columns() - 1)).firstCursorPosition());
}

// The page setup is part of the stored document, so changing it counts as a change; pages are
// counted again for the new size.
void TRichEditPanel::applyPageSetup(const TPageSetup& page) {
  doc_->page = page;
  doc_->textDocument()->setModified(true);
  pagesDirty_ = true;
  applyView();
}

void TRichEditPanel::PageSetup1Click() {
  if (WPT->isReadOnly()) return;
  TPageSetupDlg dlg(doc_->page, this);
  if (dlg.ShowModal() == mrOk) applyPageSetup(dlg.result());
}

// Printer setup is the print dialog on the panel's printer, whose choices stay for the next print.
void TRichEditPanel::PrinterSetup1Click() {
  if (const auto& dialog = RichEditServices().printDialog) dialog(printer(), this);
}

// Switches wrapping and updates its check mark; page modes keep wrapping at the body whatever this
// says.
void TRichEditPanel::WordWrap1Click() {
  wordWrap_ = !wordWrap_;
  Command(QStringLiteral("WordWrap1"))->setChecked(wordWrap_);
  applyView();
}

void TRichEditPanel::setLayoutMode(TLayoutMode mode) {
  layoutMode_ = mode;
  // Indexed by the mode's value, in the same order as the style items.
  static const char* names[] = {"Normal1", "PageGap1", "Layout1", "FullLayout1", "ManualPageBreak1"};
  Command(QLatin1String(names[int(mode)]))->setChecked(true);
  applyView();
}

// Each shows or hides a part and checks the matching choice, keeping the exclusive menu pair in
// step.
void TRichEditPanel::RulerShowClick(bool show) {
  WPRuler1->setVisible(show);
  Command(show ? QStringLiteral("RulerShow") : QStringLiteral("RulerHide"))->setChecked(true);
}
void TRichEditPanel::StatusBarShowClick(bool show) {
  WPStatusBar1->setVisible(show);
  Command(show ? QStringLiteral("StatusBarShow1") : QStringLiteral("StatusBarHide1"))->setChecked(true);
}
void TRichEditPanel::ToolbarShowClick(bool show) {
  WPToolPanel1->setVisible(show);
  Command(show ? QStringLiteral("ToolbarShow1") : QStringLiteral("ToolbarHide1"))->setChecked(true);
}
void TRichEditPanel::ShowNumbers1Click() {
  WPRuler1->showNumbers = !WPRuler1->showNumbers;
  Command(QStringLiteral("ShowNumbers1"))->setChecked(WPRuler1->showNumbers);
  WPRuler1->update();
}
void TRichEditPanel::Inches1Click() {
  WPRuler1->centimeters = false;
  Command(QStringLiteral("Inches1"))->setChecked(true);
  WPRuler1->update();
}
void TRichEditPanel::Centimeters1Click() {
  WPRuler1->centimeters = true;
  Command(QStringLiteral("Centimeters1"))->setChecked(true);
  WPRuler1->update();
}
// Only sets the kind the next ruler click uses; existing stops stay as they are.
void TRichEditPanel::TabChange(TTabKind kind) {
  WPRuler1->tabKind = kind;
  static const char* names[] = {"LeftTab1", "RightTab1", "DecimalTab1", "CenterTab1", "CycleTab1"};
  Command(QLatin1String(names[int(kind)]))->setChecked(true);
}
void TRichEditPanel::ClearTabsAll1Click() {
  if (!WPT->isReadOnly()) WPRuler1->clearTabs();
}

void TRichEditPanel::Defaults1Click() {
  if (const auto& edit = RichEditServices().editDefaults) edit(this, Category);
}

// The dictionary is opened afresh for each check; if it cannot be opened, its error is shown and
// nothing is checked.
void TRichEditPanel::CNoteSpellCheckClick() {
  if (WPT->isReadOnly()) return;
  // The user word list lives in the program folder, beside the dictionary,
  // where both backups take it from.
  SpellChecker checker(spellUserFolder.isEmpty() ? AppDir() : spellUserFolder, spellDictionary);
  if (!checker.isValid()) {
    MessageDlg(checker.error(), mtError, mbOK);
    return;
  }
  TSpellDlg dlg(doc_->textDocument(), &checker, this);
  dlg.exec();
}

void TRichEditPanel::SaveAs1Click() {
  const QString path = askFileName(saveDialogCaption, kRtfFilter, true);
  if (!path.isEmpty()) SaveAs(path);
}

// Prints one merged copy per requested copy. The printer's copy count is set to 1 while printing
// and put back afterwards, so the dialog's choice stays.
void TRichEditPanel::MergePrint1Click() {
  if (!mergePrintAvailable) {
    MessageDlg(QString::fromLatin1(kFeatureNotAvailableYet), mtInformation, mbOK);
    return;
  }
  const auto& dialog = RichEditServices().printDialog;
  QPrinter* p = printer();
  if (!dialog || !dialog(p, this)) return;
  // The copies are printed one by one here; the printer must not repeat
  // each of them again.
  const int copies = std::max(1, p->copyCount());
  p->setCopyCount(1);
  if (onMergePrint) onMergePrint(copies);
  else print(p, copies, PageRanges(), true);
  p->setCopyCount(copies);
}

void TRichEditPanel::QuickMergeSBtnClick() {
  if (quickMerge_) quickMerge_();
}

// Counts runs of letters or digits, where an apostrophe, a typographic apostrophe or a hyphen
// between two such runs keeps them one word: "don't" and "well-known" count 1 each, "a - b" counts
// 2. Merge fields count by their names.
int TRichEditPanel::wordCount() const {
  static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:['\\x{2019}\\-][\\p{L}\\p{N}]+)*"));
  int n = 0;
  auto it = word.globalMatch(doc_->toPlainText());
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

void TRichEditPanel::WordCount1Click() {
  MessageDlg(QStringLiteral("Number of words: %1").arg(wordCount()), mtInformation, mbOK);
}

// The search is remembered even when empty, for Find Next. It starts after the current selection,
// so repeating it moves on, and wraps to the start once when nothing follows.
bool TRichEditPanel::find(const QString& text, bool caseSensitive, bool wholeWords) {
  lastFind_ = text;
  lastFindCase_ = caseSensitive;
  lastFindWhole_ = wholeWords;
  if (text.isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWords) flags |= QTextDocument::FindWholeWords;
  QTextCursor found = doc_->textDocument()->find(text, WPT->textCursor(), flags);
  if (found.isNull()) found = doc_->textDocument()->find(text, 0, flags);  // wrap around
  if (found.isNull()) return false;
  WPT->setTextCursor(found);
  return true;
}

// One edit block, so Undo takes every replacement back at once. Each search resumes after the
// inserted text, so a replacement that contains the search text is not matched again.
int TRichEditPanel::replaceAll(const QString& text, const QString& with, bool caseSensitive, bool wholeWords) {
  if (WPT->isReadOnly() || text.isEmpty()) return 0;
  QTextDocument::FindFlags flags;
  if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWords) flags |= QTextDocument::FindWholeWords;
  QTextCursor edit(doc_->textDocument());
  edit.beginEditBlock();
  int n = 0;
  QTextCursor c = doc_->textDocument()->find(text, 0, flags);
  while (!c.isNull()) {
    c.insertText(with);
    ++n;
    c = doc_->textDocument()->find(text, c.position(), flags);
  }
  edit.endEditBlock();
  return n;
}

// Cancel shows nothing; an entry that finds nothing, empty included, shows the not-found message.
void TRichEditPanel::Find1Click() {
  QString text = lastFind_;
  if (InputQuery(QStringLiteral("Find"), QStringLiteral("Find what:"), text) && !find(text))
    MessageDlg(QStringLiteral("Search string '%1' not found").arg(text), mtInformation, mbOK);
}

void TRichEditPanel::FindNext1Click() {
  if (lastFind_.isEmpty()) {
    Find1Click();
    return;
  }
  if (!find(lastFind_, lastFindCase_, lastFindWhole_))
    MessageDlg(QStringLiteral("Search string '%1' not found").arg(lastFind_), mtInformation, mbOK);
}

// Both questions must be answered; an empty search text or Cancel on either question does nothing.
void TRichEditPanel::Replace1Click() {
  if (WPT->isReadOnly()) return;
  QString text = lastFind_;
  if (!InputQuery(QStringLiteral("Replace"), QStringLiteral("Find what:"), text) || text.isEmpty()) return;
  QString with;
  if (!InputQuery(QStringLiteral("Replace"), QStringLiteral("Replace with:"), with)) return;
  lastFind_ = text;
  const int n = replaceAll(text, with);
  if (n == 0) MessageDlg(QStringLiteral("Search string '%1' not found").arg(text), mtInformation, mbOK);
}

// The value is clamped to 10..500 %; no view update and no signal when it is unchanged.
void TRichEditPanel::setZoom(int percent) {
  percent = std::clamp(percent, 10, 500);
  if (percent == zoom_) return;
  zoom_ = percent;
  applyView();
  emit zoomChanged(zoom_);
}

// Made on first use at high resolution and kept for the panel's life, so setup choices carry over
// between prints.
QPrinter* TRichEditPanel::printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    UseProgramPrinter(*printer_);
  }
  return printer_.get();
}

// With a merge and a text function, a merged copy is printed and the panel's own text keeps its
// fields. Copies go into one job, which stops at the first copy that adds no page. The job's page
// count is returned.
int TRichEditPanel::print(QPrinter* printer, int copies, const PageRanges& ranges, bool merged) {
  const RichDocument copy = merged && mergeText ? doc_->merged(mergeText) : *doc_;
  TRichPrintJob job(printer);
  for (int copyNo = 0; copyNo < std::max(1, copies); ++copyNo)
    if (job.add(copy, ranges) == 0) break;
  job.end();
  return job.pages();
}

void TRichEditPanel::PrintWPToolButtonClick() {
  if (onPrint) onPrint();
  else print(printer());
}

// The range text is parsed before printing; a parse error is shown and nothing prints.
void TRichEditPanel::PrintPageRange1Click() {
  QString text = QStringLiteral("1-99");
  if (!InputQuery(QStringLiteral("Print Selection"), QStringLiteral("Pages: (like '1,3,5,8-13')"), text)) return;
  PageRanges ranges;
  QString error;
  if (!PageRanges::parse(text, ranges, &error)) {
    MessageDlg(error, mtError, mbOK);
    return;
  }
  print(printer(), 1, ranges);
}

// The extension is compared upper-cased, so ".rtf" and ".RTF" both count. Any other extension
// needs a Yes first. TXT saves plain text and everything else, confirmed, saves RTF.
bool TRichEditPanel::SaveAs(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toUpper();
  if (ext != QLatin1String("RTF") && ext != QLatin1String("TXT") &&
      MessageDlg(QString::fromLatin1(kNoFileExtensionContinue), mtConfirmation, mbYesNo) != mrYes)
    return false;
  QString error;
  const bool ok = ext == QLatin1String("TXT") ? doc_->saveToFile(path, TextKind::Plain, &error)
                                              : doc_->saveToFile(path, TextKind::Rtf, &error);
  if (!ok) MessageDlg(error, mtError, mbOK);
  return ok;
}

int TRichEditPanel::caretPage() const {
  const int at = WPT->textCursor().position();
  if (WPT->showsPages()) return WPT->pageOf(at);
  // The printed page the caret's line starts on, as last counted.
  const auto after = std::upper_bound(pageStarts_.cbegin(), pageStarts_.cend(), at);
  // upper_bound counts the page starts at or before the caret, e.g. starts {0, 500, 1200} with the
  // caret at 700 give page 2; the minimum is 1.
  return std::max(1, int(after - pageStarts_.cbegin()));
}

// Line and column are 1-based: paragraph number and position within the paragraph, not visual
// lines.
int TRichEditPanel::caretLine() const { return WPT->textCursor().blockNumber() + 1; }
int TRichEditPanel::caretColumn() const { return WPT->textCursor().positionInBlock() + 1; }

void TRichEditPanel::updatePositionPanels() {
  // A short text is paged again at once; a long one once typing pauses.
  if (pagesDirty_ && doc_->textDocument()->characterCount() < 8000) countPages();
  // Column, page, page count and line panels; the count uses the same source as caretPage so both
  // agree.
  panels_[8]->setText(QString::number(caretColumn()));
  panels_[12]->setText(QStringLiteral(" Page %1").arg(caretPage()));
  panels_[11]->setText(QStringLiteral("of %1").arg(WPT->showsPages() ? WPT->pageCount() : int(pageStarts_.size())));
  panels_[13]->setText(QString::number(caretLine()));
}

// The periodic refresh. Pages are counted here if still pending, then insert mode, the lock
// indicators (blank when no hook is set), the clock with seconds and, when given, the lock text.
void TRichEditPanel::StatusBarTimer() {
  if (pagesDirty_) refreshPages();
  const TRichEditServices& services = RichEditServices();
  panels_[5]->setText(WPT->overwriteMode() ? QStringLiteral(" ") : QStringLiteral("Ins"));
  panels_[6]->setText(services.capsLock && services.capsLock() ? QStringLiteral("Caps") : QStringLiteral(" "));
  panels_[7]->setText(services.numLock && services.numLock() ? QStringLiteral("Num") : QStringLiteral(" "));
  panels_[10]->setText(TwelveHour(clock(), true));
  if (lockText) panels_[14]->setText(lockText());
}
