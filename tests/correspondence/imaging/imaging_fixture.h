// Shared set-up of the imaging tests: the image and client tables in
// temporary folders, one container row, and helpers that make pages and
// read a stored container back with libtiff itself.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryFile>

#include "clients/images/image_container_tab.h"
#include "correspondence/imaging/image_edit.h"
#include "correspondence/imaging/imaging_commands.h"
#include "correspondence/imaging/page_view.h"
#include "correspondence/imaging/tiff_pages.h"
#include "platform/db/table.h"
#include "platform/ui/form_storage.h"
#include "platform/win/scanner.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace imaging_test {

// A page whose width tells it apart from the others.
inline QImage page(int width, QImage::Format format = QImage::Format_Mono) {
  QImage img(width, 80, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(5, 5, width / 2, 30, Qt::black);
  p.end();
  return img.convertToFormat(format);
}

inline QList<int> widths(const QList<QImage>& pages) {
  QList<int> out;
  for (const QImage& p : pages) out << p.width();
  return out;
}

struct TiffPage {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, compression = 0;
};

// The pages of a stored container as libtiff reads them.
inline std::vector<TiffPage> readWithLibtiff(const QByteArray& blob) {
  std::vector<TiffPage> out;
  QTemporaryFile f;
  if (!f.open()) return out;
  f.write(blob);
  f.flush();
  TIFF* t = TIFFOpen(f.fileName().toLocal8Bit().constData(), "r");
  if (!t) return out;
  do {
    TiffPage p;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &p.compression);
    out.push_back(p);
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return out;
}

// A scanner that hands out the queued pages.
class FakeScanner : public Scanner {
 public:
  QList<QList<QImage>> batches;
  int calls = 0;
  QList<TScannerInfo> Devices() override { return {TScannerInfo{"fake:0", "Fake", "Scanner", "flatbed"}}; }
  QList<QImage> Scan(const QString&, const TScanSettings&, int pages,
                     const std::function<bool(int, int)>&) override {
    ++calls;
    QList<QImage> b = batches.isEmpty() ? QList<QImage>{} : batches.takeFirst();
    return b.mid(0, pages);
  }
};

class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"CIMAGE", "LCLIENT"});
    AddRow("dbIMAGING", "CIMAGE",
           {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 0}, {"FileType", 0}, {"ImageDesc", "Policy papers"},
            {"ImageType", 0}, {"ImageDate", QDateTime(QDate(2024, 3, 5), QTime(9, 30))}});
    cimage.setDatabaseName("dbIMAGING");
    cimage.setTableName("CIMAGE");
    cimage.Open();
    // Every test starts from the editor's default display scale.
    TFormStorage(nullptr, "ImageEditWindow").DeleteValue("DisplayScale");
  }
  void TearDown() override { setScanner(nullptr); }

  // Opens the editor on the container as the container page does and runs
  // `step` inside it; closing posts the row.
  void edit(const std::function<void(TfmImageEdit&)>& step) {
    TModalScript script;
    script.expect<TfmImageEdit>([&](TfmImageEdit& f) {
      step(f);
      return mrOk;
    });
    TImageEditRequest r;
    r.ClientID = 7;
    r.Caption = "Client - Policy papers";
    ShowImageEdit(nullptr, cimage, r);
    EXPECT_EQ(script.unexpected(), QStringList());
    EXPECT_EQ(cimage.State(), dsBrowse);
  }
  // The container's pages as stored now.
  QList<QImage> stored() {
    TTable t;
    t.setDatabaseName("dbIMAGING");
    t.setTableName("CIMAGE");
    t.Open();
    EXPECT_TRUE(t.FindKey({7, 0, 0, 0, "Policy papers"}));
    QList<QImage> pages;
    QString error;
    EXPECT_TRUE(ReadTiffPages(t.FieldByName("ImageStore")->AsBlob(), pages, &error)) << error.toStdString();
    return pages;
  }
  QByteArray storedBlob() {
    TTable t;
    t.setDatabaseName("dbIMAGING");
    t.setTableName("CIMAGE");
    t.Open();
    t.FindKey({7, 0, 0, 0, "Policy papers"});
    return t.FieldByName("ImageStore")->AsBlob();
  }
  void storePages(const QList<QImage>& pages) {
    cimage.FindKey({7, 0, 0, 0, "Policy papers"});
    cimage.Edit();
    cimage.FieldByName("ImageStore")->setAsBlob(WriteTiffPages(pages, nullptr));
    cimage.Post();
  }

  TempDir dir;
  TDataFolders data{dir};
  ScriptedDialogs dialogs;
  TTable cimage;
};

// The left mouse button as a user works it on a widget: pressed, moved with
// `buttons` held, released.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace imaging_test
