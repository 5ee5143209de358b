// The page tools of the image editor: deskew, the effects, pan and zoom and
// the magnifier, on small pages made here, alone and through the window's
// tool bar.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include "correspondence/imaging/image_tools.h"
#include "imaging_fixture.h"
#include "platform/ui/busy_cursor.h"

namespace {

using namespace imaging_test;

// A scanned letter: lines of "words" (black bars of varied length) on white,
// black and white at 200 dpi.
QImage textPage() {
  // The sixteen lines start at y 120, 40 apart, so the last sits at 120 + 15 * 40 = 720. Each bar
  // is 14 high and 20 to 89 wide, with a 12 pixel gap. The min clips the last bar at x 1050; since
  // x < 1000, the width is never below 50.
  QImage img(1200, 900, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // A fixed seed makes the page identical on every run.
  QRandomGenerator rng(45);
  for (int line = 0; line < 16; ++line) {
    const int y = 120 + line * 40;
    for (int x = 150; x < 1000;) {
      const int word = 20 + int(rng.bounded(70));
      p.fillRect(x, y, std::min(word, 1050 - x), 14, Qt::black);
      x += word + 12;
    }
  }
  p.end();
  // A threshold conversion gives a pure black and white page with no dither noise, like a bilevel
  // scan.
  return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// A pixel counts as dark when its grey value is under 128, for mono and grey pages alike.
bool dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

TEST(ImageTools, DeskewFindsTheAngleOfAPageScannedAskew) {
  const QImage straight = textPage();
  EXPECT_NEAR(FindSkewAngle(straight), 0.0, 0.2);
  // Turning counter-clockwise lifts the right end of a line.
  const QImage turned = RotatedPage(straight, 3.0);
  // Scans rows top down for the first dark pixel at x 200 and at x 950. The loop stops as soon as
  // both are found.
  int leftTop = -1, rightTop = -1;
  for (int y = 0; y < turned.height() && (leftTop < 0 || rightTop < 0); ++y) {
    if (leftTop < 0 && dark(turned, 200, y)) leftTop = y;
    if (rightTop < 0 && dark(turned, 950, y)) rightTop = y;
  }
  EXPECT_LT(rightTop, leftTop);

  // Covers both turning directions and a small angle. Each result must land within half a degree.
  for (double skew : {3.0, -3.0, 1.2}) {
    SCOPED_TRACE(skew);
    const QImage askew = RotatedPage(straight, skew);
    EXPECT_TRUE(IsBilevel(askew)) << "black and white stays black and white";
    EXPECT_EQ(askew.size(), straight.size());
    EXPECT_NEAR(FindSkewAngle(askew), skew, 0.5);
    double found = 0;
    // found receives the angle DeskewedPage detected, which must match the skew that was applied.
    const QImage fixed = DeskewedPage(askew, &found);
    EXPECT_NEAR(found, skew, 0.5);
    EXPECT_TRUE(IsBilevel(fixed));
    EXPECT_NEAR(FindSkewAngle(fixed), 0.0, 0.5);
  }
  // A blank page has no lean and stays as it was.
  QImage blank(300, 200, QImage::Format_Mono);
  // fill(1) with colour 1 set to white makes every pixel white.
  blank.fill(1);
  blank.setColor(0, qRgb(0, 0, 0));
  blank.setColor(1, qRgb(255, 255, 255));
  // found starts at 9, so the 0.0 check proves DeskewedPage wrote it.
  double found = 9;
  EXPECT_EQ(DeskewedPage(blank, &found), blank);
  EXPECT_EQ(found, 0.0);
}

TEST(ImageTools, EffectsChangeThePageAsNamed) {
  // Black and white: a lone pixel, a speck of two, a 3 x 3 block and a line.
  QImage bw(40, 40, QImage::Format_RGB32);
  bw.fill(Qt::white);
  // (5, 5) is the lone pixel and (10, 10)-(11, 10) the two-pixel speck.
  for (const QPoint p : {QPoint(5, 5), QPoint(10, 10), QPoint(11, 10)}) bw.setPixel(p, qRgb(0, 0, 0));
  for (int y = 20; y < 23; ++y)
    for (int x = 20; x < 23; ++x) bw.setPixel(x, y, qRgb(0, 0, 0));
  // A one-pixel-wide vertical line at x 30, 31 pixels long.
  for (int y = 5; y < 36; ++y) bw.setPixel(30, y, qRgb(0, 0, 0));
  bw = bw.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  // Grey: dark left half (60), light right half (200).
  QImage grey(20, 10, QImage::Format_Grayscale8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) grey.scanLine(y)[x] = x < 10 ? 60 : 200;
  auto g = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); };

  struct Case {
    TImageEffect effect;
    const QImage* page;
    std::function<void(const QImage&)> check;
  };
  const std::vector<Case> cases = {
      {ieDespeckle, &bw,
       [&](const QImage& r) {
         EXPECT_TRUE(IsBilevel(r));
         // The three speck pixels must vanish, while the block's middle row and every pixel of the
         // thin line remain.
         EXPECT_FALSE(dark(r, 5, 5));
         EXPECT_FALSE(dark(r, 10, 10));
         EXPECT_FALSE(dark(r, 11, 10));
         for (int i = 20; i < 23; ++i) EXPECT_TRUE(dark(r, i, 21));
         for (int y = 5; y < 36; ++y) EXPECT_TRUE(dark(r, 30, y)) << "a thin line is no speck";
       }},
      {ieMirror, &bw,
       [&](const QImage& r) {
         // Mirroring maps x to 39 - x: the pixel at (5, 5) moves to (34, 5), and the line at x 30
         // moves to x 9.
         EXPECT_TRUE(dark(r, 34, 5));
         EXPECT_FALSE(dark(r, 5, 5));
         EXPECT_TRUE(dark(r, 9, 20));
       }},
      {ieFlip, &bw,
       [&](const QImage& r) {
         // Flipping maps y to 39 - y, so (5, 5) moves to (5, 34).
         EXPECT_TRUE(dark(r, 5, 34));
         EXPECT_FALSE(dark(r, 5, 5));
       }},
      {ieSmooth, &bw,
       [&](const QImage& r) {
         EXPECT_TRUE(IsBilevel(r));
         EXPECT_FALSE(dark(r, 5, 5)) << "on black and white the 3 x 3 majority decides";
         // The block's centre has all nine neighbours dark, so it stays dark.
         EXPECT_TRUE(dark(r, 21, 21));
       }},
      {ieSmooth, &grey,
       [&](const QImage& r) {
         EXPECT_EQ(r.format(), QImage::Format_Grayscale8);
         // Pixels far from the edge keep their value. At the edge, x 9 takes in some 200s and
         // rises, while x 10 takes in some 60s and falls.
         EXPECT_EQ(g(r, 3, 5), 60);
         EXPECT_EQ(g(r, 16, 5), 200);
         EXPECT_GT(g(r, 9, 5), 60);
         EXPECT_LT(g(r, 10, 5), 200);
       }},
      {ieSharpen, &grey,
       [&](const QImage& r) {
         // Sharpening overshoots at the edge instead: x 9 drops below 60 and x 10 climbs above
         // 200.
         EXPECT_EQ(g(r, 3, 5), 60);
         EXPECT_LT(g(r, 9, 5), 60);
         EXPECT_GT(g(r, 10, 5), 200);
       }},
      {ieBlackWhite, &grey,
       [&](const QImage& r) {
         EXPECT_TRUE(IsBilevel(r));
         // 60 falls under the black and white threshold and 200 above it.
         EXPECT_TRUE(dark(r, 3, 5));
         EXPECT_FALSE(dark(r, 16, 5));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ImageEffectNames()[c.effect].toStdString());
    // A copy taken before the effect shows afterwards that ApplyImageEffect left its input
    // unchanged.
    const QImage before = *c.page;
    const QImage r = ApplyImageEffect(*c.page, c.effect);
    EXPECT_EQ(r.size(), c.page->size());
    c.check(r);
    EXPECT_EQ(*c.page, before) << "the page given stays as it was";
  }
}

// Finds a tool by objectName. If there is none, it records a non-fatal test failure and returns
// nullptr.
QAction* toolAction(TfmImageEdit& f, const char* name) {
  for (QAction* a : f.ToolBar->actions())
    if (a->objectName() == QLatin1String(name)) return a;
  ADD_FAILURE() << "no tool " << name;
  return nullptr;
}

TEST_F(ImagingTest, DeskewAndEffectsFromTheToolBarAreStoredByUpdate) {
  // The first page is skewed text for Deskew, and the second is the plain page(102) for Mirror.
  storePages({RotatedPage(textPage(), 3.0), page(102)});
  edit([](TfmImageEdit& f) {
    // The Part's tool bar, in its order.
    QStringList names;
    // Separators are skipped, so only the visible tool names are compared.
    for (QAction* a : f.ToolBar->actions())
      if (!a->isSeparator()) names << a->text();
    EXPECT_EQ(names, (QStringList{"Open", "Save", "Print", "Pan and Zoom", "Magnifier", "Zoom In", "Zoom Out",
                                  "Reset Zoom", "Best Fit", "Select Scanner", "Invert", "Rotate 90", "Rotate 180",
                                  "Deskew", "Remove Border", "Effects"}));
    EXPECT_EQ(f.ToolBar->widgetForAction(toolAction(f, "DeskewTool"))->accessibleName(), "Deskew");
    toolAction(f, "DeskewTool")->trigger();
    // Triggering Deskew changes the displayed page and marks it edited.
    EXPECT_TRUE(f.Viewer->PageEdited());
    EXPECT_NEAR(FindSkewAngle(f.Viewer->DisplayedPage()), 0.0, 0.5);
    // UpdatePage writes the edited page back before NextPage moves on. The stored pages are read
    // only after the editor closes.
    f.UpdatePage();
    f.NextPage();
    QMenu* effects = toolAction(f, "EffectsTool")->menu();
    ASSERT_NE(effects, nullptr);
    QStringList items;
    for (QAction* a : effects->actions()) items << a->text();
    EXPECT_EQ(items, ImageEffectNames());
    // The menu lists the effects in ImageEffectNames() order, so an effect's index in that list is
    // also its menu position.
    effects->actions()[ImageEffectNames().indexOf("Mirror")]->trigger();
    f.UpdatePage();
  });
  const QList<QImage> pages = stored();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_NEAR(FindSkewAngle(pages[0]), 0.0, 0.5);
  // The deskewed page is still stored at one bit per pixel.
  EXPECT_EQ(StoredBitsPerPixel(pages[0]), 1);
  // page(102): black box at x 5..55; mirrored it ends 5 pixels from the right.
  EXPECT_TRUE(dark(pages[1], 96, 10));
  EXPECT_FALSE(dark(pages[1], 5, 10));
}

TEST_F(ImagingTest, PanZoomAndMagnifierLeaveThePagesPixelsAlone) {
  // A white page with a black square at (200, 150).
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter(&img).fillRect(200, 150, 10, 10, Qt::black);
  storePages({img.convertToFormat(QImage::Format_Mono)});
  // The raw stored bytes are kept so the test can prove at the end that nothing was written back.
  const QByteArray before = storedBlob();
  edit([](TfmImageEdit& f) {
    // The window is resized and events processed so the layout and scroll ranges settle before
    // screen coordinates are used.
    f.resize(500, 420);
    ProcessMessages();
    const QImage original = f.Viewer->DisplayedPage();
    QWidget* pageWidget = f.Viewer->PageWidget();
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) { Mouse(pageWidget, type, at, buttons); };

    // Pan and zoom: dragging moves the page by the distance dragged.
    QAction* pan = toolAction(f, "PanZoomTool");
    pan->trigger();
    EXPECT_TRUE(pan->isChecked());
    f.Viewer->setScale(400);  // the page is larger than the window now
    ProcessMessages();
    QScrollBar* h = f.Viewer->horizontalScrollBar();
    QScrollBar* v = f.Viewer->verticalScrollBar();
    h->setValue(100);
    v->setValue(100);
    ASSERT_EQ(h->value(), 100);
    // Mouse sends events to the page widget, so viewport coordinates are mapped into its
    // coordinates.
    const QPoint start = pageWidget->mapFrom(f.Viewer->viewport(), QPoint(150, 150));
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    mouse(QEvent::MouseMove, start - QPoint(40, 30), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, start - QPoint(40, 30), Qt::NoButton);
    // Dragging left by 40 and up by 30 scrolls right by 40 and down by 30, one scroll unit per
    // screen pixel dragged.
    EXPECT_EQ(h->value(), 140);
    EXPECT_EQ(v->value(), 130);
    // The wheel zooms about the pointer: the page pixel under it stays there.
    f.Viewer->setScale(300);
    ProcessMessages();
    h->setValue(160);
    const QPoint pointer = pageWidget->mapFrom(f.Viewer->viewport(), QPoint(120, 110));
    const QPoint pixel = f.Viewer->PagePointAt(pointer);
    const QPoint onScreen = pageWidget->mapToGlobal(pointer);
    // An angle delta of 120 is one wheel notch forward. Here it takes the scale from 300 to 310.
    QWheelEvent wheel(pointer, onScreen, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(pageWidget, &wheel);
    EXPECT_EQ(f.Viewer->Scale(), 310);
    // The same global point is mapped back because zooming can change the widget's size and
    // position. Rounding is allowed up to 2 page pixels.
    const QPoint after = f.Viewer->PagePointAt(pageWidget->mapFromGlobal(onScreen));
    EXPECT_LE((after - pixel).manhattanLength(), 2) << after.x() << "," << after.y();

    // The magnifier shows the page's own pixels under the pointer.
    QAction* magnifier = toolAction(f, "MagnifierTool");
    magnifier->trigger();
    EXPECT_TRUE(magnifier->isChecked());
    EXPECT_FALSE(pan->isChecked()) << "one mouse tool at a time";
    f.Viewer->setScale(50);
    ProcessMessages();
    // At scale 50 a screen pixel spans two page pixels. (205, 155) halves to (102, 77), which maps
    // back to page (204, 154), inside the square.
    const QPoint onSquare(int(205 * 0.5), int(155 * 0.5));
    EXPECT_EQ(f.Viewer->PagePointAt(onSquare), QPoint(204, 154));
    mouse(QEvent::MouseButtonPress, onSquare, Qt::LeftButton);
    ASSERT_TRUE(f.Viewer->Magnifier->isVisible());
    auto centre = [&] {
      const QImage loupe = f.Viewer->Magnifier->pixmap().toImage();
      EXPECT_EQ(loupe.width(), TImagePageView::kMagnifierSize);
      return qGray(loupe.pixel(loupe.width() / 2, loupe.height() / 2));
    };
    // Over the square the loupe centre is dark. At (25, 25), which is page (50, 50) on white, it
    // is light.
    EXPECT_LT(centre(), 128);
    mouse(QEvent::MouseMove, QPoint(25, 25), Qt::LeftButton);
    EXPECT_GT(centre(), 128);
    // Each page pixel is kMagnification screen pixels wide: the square's
    // 10 pixels fill 30 of the loupe.
    mouse(QEvent::MouseMove, QPoint(100, 75), Qt::LeftButton);  // page (200, 150), the square's corner
    const QImage loupe = f.Viewer->Magnifier->pixmap().toImage();
    // Counts dark pixels rightward from the loupe's centre on a row three pixels below it. That
    // row lies inside the square, whose corner sits at the centre.
    int darkRun = 0;
    for (int x = loupe.width() / 2; x < loupe.width() && qGray(loupe.pixel(x, loupe.height() / 2 + 3)) < 128; ++x)
      ++darkRun;
    EXPECT_EQ(darkRun, 10 * TImagePageView::kMagnification);
    mouse(QEvent::MouseButtonRelease, QPoint(100, 75), Qt::NoButton);
    // Releasing the button hides the loupe.
    EXPECT_FALSE(f.Viewer->Magnifier->isVisible());

    // Neither mouse tool changed the page or marked it edited.
    EXPECT_EQ(f.Viewer->DisplayedPage(), original);
    EXPECT_FALSE(f.Viewer->PageEdited());
  });
  EXPECT_EQ(storedBlob(), before);
}

}  // namespace
