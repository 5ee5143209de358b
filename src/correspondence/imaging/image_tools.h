// The page tools of the image editor that change pixels: deskew and the
// effects. Each takes a page and gives a new one; a black-and-white page
// stays black and white (so that it is still stored 1 bit deep), grey and
// colour pages keep their kind.
//
//   const double angle = FindSkewAngle(page);        // e.g. 3.0: text runs uphill
//   QImage straight = RotatedPage(page, -angle);
//   QImage clean = ApplyImageEffect(straight, ieDespeckle);
#pragma once

#include <QImage>
#include <QStringList>

// The angle (degrees, counter-clockwise positive, as the text lines rise to
// the right) by which the page's lines of dark pixels lean: the angle whose
// rows, counted along the lean, hold the dark pixels most unevenly (the
// projection profile of lines and the gaps between them). Searched within
// +-maxDegrees; 0 for a blank page.
double FindSkewAngle(const QImage& page, double maxDegrees = 10.0);

// The page turned by `degrees` counter-clockwise about its centre, on white,
// at its own size.
QImage RotatedPage(const QImage& page, double degrees);

// The page straightened: turned back by its skew angle. `angle` (when not
// null) receives the angle found.
QImage DeskewedPage(const QImage& page, double* angle = nullptr);

enum TImageEffect {
  ieDespeckle,   // dark specks of one or two pixels on light ground go
  ieSmooth,      // a 3 x 3 average (on black and white: the majority of the 3 x 3)
  ieSharpen,     // edges stand out more (black and white pages have nothing to gain)
  ieBlackWhite,  // every pixel to black or white at mid grey: the page becomes black and white
  ieMirror,      // left and right exchanged
  ieFlip,        // top and bottom exchanged
};
// The captions of the effects menu, in the order of the enum.
const QStringList& ImageEffectNames();
QImage ApplyImageEffect(const QImage& page, TImageEffect effect);
