// Scanning: the scanners of the machine through SANE behind one small
// interface, so windows scan without knowing the driver and tests can put a
// fake in its place.
//
//   QList<TScannerInfo> list = scanner().Devices();       // may be empty
//   TScanSettings s;                                       // b/w, 200 dpi, 8.49 x 11 in
//   QList<QImage> pages = scanner().Scan(list[0].Name, s, 3);  // EScanError on failure
//
// SANE finds its drivers through its configuration folder (SANE_CONFIG_DIR;
// a dll.conf there names the drivers to load). Every call starts and ends
// the SANE session, so a changed configuration is seen by the next call.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

enum TScanMode { smBlackWhite, smGray, smColor };

struct TScanSettings {
  int Resolution = 200;  // dots per inch
  TScanMode Mode = smBlackWhite;
  double WidthInches = 8.49, HeightInches = 11.0;  // the area from the top-left corner
  int Brightness = 0, Contrast = 0;                // -100..100; 0 leaves the driver's own
};

struct TScannerInfo {
  QString Name;  // what Scan takes ("test:0", "epson2:libusb:001:004")
  QString Vendor, Model, Type;
  // "Vendor Model (name)" for lists.
  QString Caption() const;
};

// A scanner failure in words a user understands.
class EScanError : public std::runtime_error {
 public:
  explicit EScanError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

inline constexpr const char* kNoScannerFound = "No scanner was found.  Check that the scanner is connected and switched on.";

class Scanner {
 public:
  virtual ~Scanner() = default;
  // The scanners found now; empty when there are none (or SANE failed).
  virtual QList<TScannerInfo> Devices();
  // Scans `pages` pages one after the other (from the document feeder when
  // the device has one; it stops early when the feeder runs empty after at
  // least one page). An empty device name takes the first scanner found.
  // progress(page, percent) is called while reading; returning false cancels
  // the scan (EScanError "Scan cancelled"). Black-and-white scans come back
  // as 1-bit images, the others as 8-bit grey or 24-bit colour; each carries
  // the resolution scanned.
  virtual QList<QImage> Scan(const QString& device, const TScanSettings& settings, int pages,
                             const std::function<bool(int page, int percent)>& progress = {});
};

// The scanner in use (SANE by default); nullptr restores SANE. The caller
// keeps ownership.
void setScanner(Scanner* s);
Scanner& scanner();
