// "Select Recipients": the picker over LCLIENT's addresses that fills the
// compose window's To, Cc and Bcc boxes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "../correspondence_fixture.h"
#include "correspondence/email/email_windows.h"
#include "support/scripted_dialogs.h"

namespace {

class RecipientPickerTest : public CorrespondenceTest {};

TEST_F(RecipientPickerTest, SearchAddAndOkFillTheBox) {
  addPerson(1, 0, {{"SearchName", "Adams, Al"}, {"Email", "al@example.com"}});
  addPerson(2, 0, {{"SearchName", "Baker, Cy"}, {"Email", "cy@example.com"}});
  addPerson(3, 0, {{"SearchName", "baker, dee"}, {"Email", "dee@example.com"}});
  // Three clients have addresses, so the picker lists three rows.
  addPerson(4, 0, {{"SearchName", "Cole, Ed"}});  // no address: not listed
  ScriptedDialogs dialogs;
  SetEmailIni(ini.get());
  auto* f = CreateForm<TfmEmail2Cnote>();
  // Cc is filled first, so the picker opens with that address in its list.
  f->EditCC->setPlainText("first@example.com");
  TModalScript script;
  script.expect<TfmSelectEmail>([](TfmSelectEmail& p) {
    EXPECT_EQ(p.Caption(), "Select Recipients - Cc:");
    EXPECT_EQ(p.RecipientLabel->text(), "Cc: Recipients");
    EXPECT_EQ(p.RecipientList->toPlainText(), "first@example.com");
    EXPECT_EQ(p.ClientList->rowCount(), 3);
    // The rows are Adams, Baker, baker, so "Bak" makes row 1 current.
    p.SearchEdit->setText("Bak");  // case-sensitive: Baker, not baker
    EXPECT_EQ(p.ClientList->currentRow(), 1);
    p.AddBtnClick();  // nothing selected yet
    EXPECT_EQ(p.RecipientList->toPlainText(), "first@example.com");
    // Both selected rows are added, row 2's address before row 0's, as the text of Cc shows after
    // OK.
    p.ClientList->selectRow(2);
    p.ClientList->selectRow(0);
    p.AddBtnClick();
    EXPECT_TRUE(p.SearchEdit->text().isEmpty());
    return int(mrOk);
  });
  // OK writes the picker's list into Cc, one address per line.
  f->CcBtn->click();
  EXPECT_EQ(f->EditCC->toPlainText(), "first@example.com\ndee@example.com\nal@example.com");

  // The list is cleared but the picker is cancelled, so Cc keeps its three addresses.
  script.expect<TfmSelectEmail>([](TfmSelectEmail& p) {
    p.RecipientList->clear();
    return int(mrCancel);
  });
  f->CcBtn->click();
  EXPECT_EQ(f->EditCC->toPlainText(), "first@example.com\ndee@example.com\nal@example.com");
  f->Free();
  // The ini was set in the test body rather than the fixture, so the test resets it itself.
  SetEmailIni(nullptr);
}

}  // namespace
