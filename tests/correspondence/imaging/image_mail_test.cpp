// The image editor's Send: the compose window opens addressed to the
// container's owner with the pages attached as one multi-page TIFF, and the
// attachment file is gone once the compose window closes.
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include "correspondence/email/client_links.h"
#include "correspondence/email/email_windows.h"
#include "imaging_fixture.h"

using namespace imaging_test;

namespace {

class ImageMailTest : public ImagingTest {
 protected:
  void SetUp() override {
    ImagingTest::SetUp();
    // Runs after the base set-up, so the shared imaging fixture is fully in place before these
    // links are wired.
    WireClientOutwardLinks();
  }
  void TearDown() override {
    // TfmImageEdit::MailContainer is a static, so it is cleared here before the base tear-down to
    // keep one test's value out of the next.
    TfmImageEdit::MailContainer = nullptr;
    ImagingTest::TearDown();
  }

  // fileThere records whether the first attachment could be opened for reading while the compose
  // window was up. filePages stays 0 when there is no attachment, the file is missing or
  // ReadTiffPages fails.
  struct Seen {
    QStringList to, attachments;
    bool fileThere = false;
    int filePages = 0;
    QString file;
  };
  // Clicks Send in the editor and records what the compose window shows.
  Seen send() {
    Seen seen;
    edit([&](TfmImageEdit& f) {
      ASSERT_TRUE(f.SendBtn->isEnabled());
      TModalScript mail;
      // The compose window is inspected inside the modal callback, while it is still open.
      // Returning mrCancel closes it, and the tests then expect the attachment file to be gone.
      mail.expect<TfmEmail2Cnote>([&](TfmEmail2Cnote& m) {
        seen.to = TfmEmail2Cnote::Lines(m.EditTo);
        seen.attachments = TfmEmail2Cnote::Lines(m.EditAttach);
        if (!seen.attachments.isEmpty()) {
          seen.file = seen.attachments.first();
          QFile file(seen.file);
          seen.fileThere = file.open(QIODevice::ReadOnly);
          QList<QImage> pages;
          if (seen.fileThere && ReadTiffPages(file.readAll(), pages, nullptr)) seen.filePages = pages.size();
        }
        return mrCancel;
      });
      ClickButton(f.SendBtn);
      // Send must show exactly this one modal window and nothing else.
      EXPECT_EQ(mail.shown(), QStringList{"TfmEmail2Cnote"});
      EXPECT_EQ(mail.unexpected(), QStringList());
    });
    return seen;
  }
};

TEST_F(ImageMailTest, SendOpensTheComposeWindowForTheOwnerWithThePagesAttached) {
  storePages({page(101), page(102), page(103)});
  AddRow("dbKLDS", "LCLIENT",
         {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Baker, Ann"}, {"Email", "ann@baker.example"}});
  AddRow("dbKLDS", "LCLIENT",
         {{"ClientID", 7}, {"DependentID", 1}, {"SearchName", "Baker, Tom"}, {"Email", "tom@baker.example"}});
  const Seen seen = send();
  // Two LCLIENT rows share ClientID 7. Only the DependentID 0 row's address is expected, so the
  // dependent's address must not be added.
  EXPECT_EQ(seen.to, QStringList{"ann@baker.example"});
  ASSERT_EQ(seen.attachments.size(), 1);
  EXPECT_TRUE(seen.file.endsWith("attachment.tif")) << seen.file.toStdString();
  EXPECT_TRUE(seen.fileThere);
  EXPECT_EQ(seen.filePages, 3);
  // This is checked after send() returns, that is, after the compose window has closed.
  EXPECT_FALSE(QFile::exists(seen.file));
  // Sending leaves the stored pages untouched and in their order.
  EXPECT_EQ(widths(stored()), (QList<int>{101, 102, 103}));
}

TEST_F(ImageMailTest, OwnerWithoutAddressGivesAnEmptyToBox) {
  storePages({page(101)});
  AddRow("dbKLDS", "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Baker, Ann"}});
  const Seen seen = send();
  EXPECT_EQ(seen.to, QStringList());
  EXPECT_EQ(seen.filePages, 1);
  EXPECT_FALSE(QFile::exists(seen.file));
}

}  // namespace
