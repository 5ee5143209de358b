// The image editor: scanning through SANE's test backend, insert, replace
// and delete of pages, files from outside, printing.
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>

#include "imaging_fixture.h"
#include "support/user_actions.h"

using namespace imaging_test;

namespace {

// SANE with only its test backend, configured in a folder of the test.
class SaneTestBackend {
 public:
  // Writes a dll.conf naming the backends to load and points SANE_CONFIG_DIR at its folder. The
  // default "test\n" loads only the test backend.
  explicit SaneTestBackend(const TempDir& dir, const QByteArray& dllConf = "test\n") {
    const QString folder = dir.mkdir("sane");
    QFile f(folder + "/dll.conf");
    f.open(QIODevice::WriteOnly);
    f.write(dllConf);
    f.close();
    // The value held before is kept so the destructor can put it back once the test ends.
    previous_ = qgetenv("SANE_CONFIG_DIR");
    qputenv("SANE_CONFIG_DIR", folder.toLocal8Bit());
  }
  ~SaneTestBackend() { qputenv("SANE_CONFIG_DIR", previous_); }

 private:
  QByteArray previous_;
};

TEST_F(ImagingTest, ThreePageScanThroughSaneLandsAsOneContainer) {
  SaneTestBackend sane(dir);
  // With only the test backend loaded, each device it lists has a name starting "test:".
  const QList<TScannerInfo> devices = scanner().Devices();
  ASSERT_FALSE(devices.isEmpty());
  EXPECT_TRUE(devices.first().Name.startsWith("test:"));
  // The size the device delivers for the editor's settings.
  const QList<QImage> probe = scanner().Scan(QString(), TScanSettings(), 1);
  ASSERT_EQ(probe.size(), 1);

  edit([](TfmImageEdit& f) {
    EXPECT_EQ(f.Caption(), "View/Edit Image");
    EXPECT_EQ(f.ImageDescriptionLabel->text(), "Client - Policy papers");
    EXPECT_EQ(f.ScaleList->currentText(), "80  %");  // 75 % rounded to tens
    // Setting the text directly runs no leave rule; three pages per scan makes one scan deliver
    // three pages.
    f.PagesPerScanEdit->setText("3");
    f.Scan(spAppend);
    EXPECT_EQ(f.Pages().size(), 3);
    EXPECT_EQ(f.StatusFields[3]->text(), "Page 1 of 3");
    EXPECT_EQ(f.StatusFields[0]->text(), "policy papers");
    EXPECT_TRUE(QFile::exists(f.ScanFileName()));
  });
  // Reading the stored blob with libtiff checks the container independently of the application's
  // own reader.
  const std::vector<TiffPage> pages = readWithLibtiff(storedBlob());
  ASSERT_EQ(pages.size(), 3u);
  for (const TiffPage& p : pages) {
    EXPECT_EQ(p.width, uint32_t(probe[0].width()));
    EXPECT_EQ(p.height, uint32_t(probe[0].height()));
    EXPECT_EQ(p.bits, 1);
    // Every stored page has the probe's size and is stored with 1 bit per pixel and Group 4 fax
    // compression.
    EXPECT_EQ(p.compression, COMPRESSION_CCITTFAX4);
  }
  // 200 dots per inch over the scan area (the device may clip the area).
  EXPECT_NEAR(probe[0].dotsPerMeterX() * 0.0254, 200, 1);
  EXPECT_LE(probe[0].width(), 1699);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
}

TEST_F(ImagingTest, NoScannerGivesAClearMessage) {
  // A dll.conf holding only a comment line loads no backend, so no device is found.
  SaneTestBackend sane(dir, "# no drivers\n");
  edit([&](TfmImageEdit& f) {
    f.Scan(spAppend);
    EXPECT_TRUE(f.Pages().isEmpty());
    // Choosing a scanner with no device gives the same message as scanning, so two messages are
    // expected.
    f.SelectScanner();
  });
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].text, kNoScannerFound);
  EXPECT_EQ(dialogs.messages()[1].text, kNoScannerFound);
  EXPECT_TRUE(storedBlob().isEmpty());
}

TEST_F(ImagingTest, InsertReplaceAndDeleteKeepTheOtherPages) {
  // The fake hands out its batches in order, one per scan, and pages are told apart by their
  // widths.
  FakeScanner fake;
  setScanner(&fake);
  storePages({page(101), page(102), page(103), page(104), page(105)});
  fake.batches = {{page(200)}, {page(300)}};
  edit([](TfmImageEdit& f) {
    ASSERT_EQ(f.Pages().size(), 5);
    // After two NextPage calls the current page is page 3 (103), and Insert puts 200 in front of
    // it.
    f.NextPage();
    f.NextPage();  // page 3 of 5
    f.Scan(spInsert);
    EXPECT_EQ(widths(f.Pages()), (QList<int>{101, 102, 200, 103, 104, 105}));
    f.FirstPage();
    // Replace on page 1 swaps 101 for 300 and leaves the other pages where they are.
    f.Scan(spReplace);
    EXPECT_EQ(widths(f.Pages()), (QList<int>{300, 102, 200, 103, 104, 105}));
    // LastPage goes to page 6 (105), then PriorPage goes to page 5 (104). Deleting it leaves five
    // pages with 105 as page 5.
    f.LastPage();
    f.PriorPage();
    f.DeletePage();  // page 5 (104)
    EXPECT_EQ(f.StatusFields[3]->text(), "Page 5 of 5");
  });
  EXPECT_EQ(widths(stored()), (QList<int>{300, 102, 200, 103, 105}));
  // One Scan call was made for the insert and one for the replace.
  EXPECT_EQ(fake.calls, 2);
}

// The user types a count into the pages-per-scan box and leaves it with Tab:
// a whole number stays, anything else is reset to "1" without a message.
TEST_F(ImagingTest, AppendAddsAfterTheLastPageAndAPagesPerScanThatIsNoCountIsResetToOne) {
  FakeScanner fake;
  setScanner(&fake);
  storePages({page(101)});
  fake.batches = {{page(201), page(202)}};
  // Ctrl+A and Delete empty the box, then the keys are typed and Tab leaves it so its leave rule
  // runs; the text shown afterwards is returned.
  const auto typeAndLeave = [](TfmImageEdit& f, const QString& text) {
    QLineEdit* box = f.PagesPerScanEdit;
    box->setFocus(Qt::TabFocusReason);
    PressKey(box, Qt::Key_A, Qt::ControlModifier);
    PressKey(box, Qt::Key_Delete);
    TypeKeys(box, text);
    PressKey(box, Qt::Key_Tab);
    return box->text();
  };
  edit([&](TfmImageEdit& f) {
    // Each bad value follows a "2", so the reset to "1" shows as a change. Values cover letters, a
    // fraction, zero, a negative, large counts and an empty box.
    for (const char* bad : {"x", "two", "2.5", "0", "-3", "1000", "99999999999", ""}) {
      SCOPED_TRACE(bad);
      EXPECT_EQ(typeAndLeave(f, "2"), "2");
      EXPECT_EQ(typeAndLeave(f, QString::fromLatin1(bad)), "1");
    }
    // The last value typed was empty, so the box reads "1" and the append takes only 201 from the
    // batch of two.
    f.Scan(spAppend);
  });
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  EXPECT_EQ(widths(stored()), (QList<int>{101, 201}));
  EXPECT_EQ(fake.calls, 1);
}

TEST_F(ImagingTest, ClosingWithoutChangePostsTheRowUnchanged) {
  // A grayscale page and a 24-bit colour page; status field 2 shows width x height and the bit
  // depth of the current page.
  storePages({page(101, QImage::Format_Grayscale8), page(102, QImage::Format_RGB888)});
  const QByteArray before = storedBlob();
  edit([](TfmImageEdit& f) {
    EXPECT_EQ(f.Pages().size(), 2);
    EXPECT_EQ(f.StatusFields[2]->text(), "101 x 80 - 8 bit ");
    f.NextPage();
    EXPECT_EQ(f.StatusFields[2]->text(), "102 x 80 - 24 bit ");
  });
  // Closing without an edit leaves the stored blob byte for byte as it was.
  EXPECT_EQ(storedBlob(), before);
}

TEST_F(ImagingTest, UpdateWritesTheEditedPageBack) {
  storePages({page(101), page(102)});
  edit([](TfmImageEdit& f) {
    // Rotating by 90 turns the 101 x 80 page into 80 x 101.
    f.Viewer->Rotate(90);
    f.UpdatePage();
    f.NextPage();
    f.Viewer->RemoveBorder();  // the black box at (5,5), 51 x 30
    f.UpdatePage();
  });
  const QList<QImage> pages = stored();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].size(), QSize(80, 101));
  EXPECT_EQ(pages[1].size(), QSize(51, 30));
}

TEST_F(ImagingTest, OpenFileInsertsItsFirstPageOrBecomesTheContainer) {
  // The PNG has one page and the TIFF two, so both branches of opening a file are reached.
  const QString png = dir.file("photo.png");
  ASSERT_TRUE(page(150, QImage::Format_RGB32).save(png));
  const QString tif = dir.file("two.tif");
  ASSERT_TRUE(SaveTiffFile(tif, {page(160), page(161)}, nullptr));
  edit([&](TfmImageEdit& f) {
    EXPECT_TRUE(f.OpenImageFile(tif));  // empty container: both pages
    EXPECT_EQ(widths(f.Pages()), (QList<int>{160, 161}));
    f.NextPage();
    // With the container no longer empty, only the file's first page goes in, in front of the
    // current page 2.
    EXPECT_TRUE(f.OpenImageFile(png));  // in front of page 2
    EXPECT_EQ(widths(f.Pages()), (QList<int>{160, 150, 161}));
    EXPECT_EQ(f.StatusFields[0]->text(), "photo.png");
    const QString out = dir.file("saved.tif");
    // Saving and loading again shows the order survives a round trip through a file.
    EXPECT_TRUE(f.SaveImageFile(out));
    QList<QImage> back;
    EXPECT_TRUE(LoadImageFile(out, back, nullptr));
    EXPECT_EQ(widths(back), (QList<int>{160, 150, 161}));
  });
  EXPECT_EQ(widths(stored()), (QList<int>{160, 150, 161}));
}

TEST_F(ImagingTest, PrintingTheSelectionPrintsTheCurrentPageOnly) {
  storePages({page(101), page(102), page(103)});
  const QString pdf = dir.file("pages.pdf");
  edit([&](TfmImageEdit& f) {
    f.NextPage();
    // Printing to a PDF file lets pdfinfo count the printed pages afterwards.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TImagePrintChoice choice;
    choice.selection = true;
    f.PrintPages(printer, choice);
    // CurrentPage counts from 0, so after one NextPage it is 1. The page and the viewer are
    // unchanged after printing.
    EXPECT_EQ(f.CurrentPage(), 1);
    EXPECT_TRUE(f.Viewer->isVisibleTo(&f));
  });
  QProcess info;
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished(20000));
  // The pattern requires a newline right after the 1, so a count such as 12 does not match.
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST_F(ImagingTest, ScaleListShowsTheDisplayScale) {
  edit([](TfmImageEdit& f) {
    // ResetZoom gives 100 and ZoomIn steps to 110, and the list follows both. Choosing entry 1
    // from the list sets the viewer to 20.
    f.Viewer->ResetZoom();
    EXPECT_EQ(f.ScaleList->currentText(), "100  %");
    f.Viewer->ZoomIn();
    EXPECT_EQ(f.ScaleList->currentText(), "110  %");
    f.setScaleFromList(1);
    EXPECT_EQ(f.Viewer->Scale(), 20);
  });
}

// Every kind of damaged outside image gives a message; none crashes and the
// container keeps its pages.
TEST_F(ImagingTest, DamagedImageFilesGiveAMessage) {
  // The good files are a two-page TIFF, a colour TIFF and one RGB32 page saved as JPG, PNG and
  // BMP: five in all.
  std::vector<QByteArray> good;
  QList<QImage> sample = {page(300, QImage::Format_RGB32)};
  good.push_back(WriteTiffPages({page(300), page(301)}, nullptr));
  good.push_back(WriteTiffPages({page(300, QImage::Format_RGB888)}, nullptr));
  for (const char* fmt : {"JPG", "PNG", "BMP"}) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sample[0].save(&b, fmt));
    good.push_back(bytes);
  }
  std::vector<QByteArray> damaged;
  for (const QByteArray& g : good) {
    ASSERT_GT(g.size(), 64);
    // Seven cuts and one scrambled copy of each of the five good files make 40 damaged files.
    for (double cut : {0.02, 0.1, 0.3, 0.5, 0.7, 0.85, 0.95}) damaged.push_back(g.left(int(g.size() * cut)));
    QByteArray scrambled = g;  // header kept, body overwritten
    // The first 16 bytes are kept and every byte from there on is overwritten.
    for (int i = 16; i < scrambled.size(); ++i) scrambled[i] = char((i * 7919) & 0xff);
    damaged.push_back(scrambled);
  }
  uint32_t seed = 12345;
  // Random files of 64 to 4063 bytes bring the count to 50. The fixed seed gives the same bytes on
  // each run.
  while (damaged.size() < 50) {
    QByteArray random(64 + int(seed % 4000), '\0');
    for (char& c : random) c = char((seed = seed * 1103515245u + 12345u) >> 16);
    damaged.push_back(random);
  }
  ASSERT_EQ(damaged.size(), 50u);
  storePages({page(101)});
  edit([&](TfmImageEdit& f) {
    for (size_t i = 0; i < damaged.size(); ++i) {
      // Clearing the dialogs before each file lets the check require exactly one message for that
      // file.
      dialogs.clear();
      const QString path = dir.write(QString("damaged%1.img").arg(i), damaged[i]);
      EXPECT_FALSE(f.OpenImageFile(path)) << "file " << i;
      EXPECT_EQ(dialogs.messages().size(), 1u) << "file " << i;
      // A failed open leaves the container with its single page 101.
      EXPECT_EQ(widths(f.Pages()), QList<int>{101});
    }
  });
  EXPECT_EQ(widths(stored()), QList<int>{101});
}

TEST_F(ImagingTest, DamagedStoredContainerIsReportedAndKept) {
  // The stored container's bytes are replaced with a short blob that holds no readable page.
  cimage.FindKey({7, 0, 0, 0, "Policy papers"});
  cimage.Edit();
  cimage.FieldByName("ImageStore")->setAsBlob(QByteArray("II*\0garbage", 11));
  cimage.Post();
  edit([](TfmImageEdit& f) { EXPECT_TRUE(f.Pages().isEmpty()); });
  EXPECT_EQ(dialogs.messages().size(), 1u);
  // The editor opens with no pages and one message, and closing it leaves the damaged blob as it
  // was.
  EXPECT_EQ(storedBlob(), QByteArray("II*\0garbage", 11));
}

}  // namespace
