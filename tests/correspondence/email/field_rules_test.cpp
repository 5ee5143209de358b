// The field tables of the e-mail windows: the settings dialog (what each box
// shows from [EmailSetup], how the password is shown, the order Tab takes,
// what OK stores), the compose window's boxes and choices as it opens, and
// the recipient picker.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "../correspondence_fixture.h"
#include "../field_table.h"
#include "correspondence/email/email_settings.h"
#include "core/main/main_window.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/wordproc/wordproc_window.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"

namespace {

class EmailFieldRules : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    TRegistry::setUserFile(dir.file("registry.ini"));
    SetEmailIni(ini.get());
  }
  void TearDown() override {
    SetEmailIni(nullptr);
    TRegistry::setUserFile(QString());
    CorrespondenceTest::TearDown();
  }
  ScriptedDialogs dialogs;
};

TEST_F(EmailFieldRules, SettingsDialog) {
  // The host name is written before the form is created, so its row expects the box to open with
  // it; the other text boxes open empty, and the port opens at "25" by its rule.
  ini->WriteString("EmailSetup", "HostName", "mail.example.com");
  auto* f = CreateForm<TfmEmailSetup>();
  f->show();
  SettleEvents();
  // Each row names a box with its caption, its opening text, what is typed and then shown, its key
  // under [EmailSetup] and the value expected there after OK. Every row goes to DriveField now and
  // to ExpectStored after the dialog closes. The password row has no shown value, because its
  // display is checked as stars below. The OK and Cancel rows carry only a caption.
  const TFieldRow rows[] = {
      {.window = "TfmEmailSetup", .box = "EditHostName", .caption = "SMTP Host Name", .opens = "mail.example.com",
       .at = "HostName", .stored = "mail.example.com"},
      {.window = "TfmEmailSetup", .box = "EditPort", .caption = "SMTP Port", .opens = "25", .typed = "587",
       .shows = "587", .at = "SMTPPort", .stored = "587", .rule = "25 when missing"},
      {.window = "TfmEmailSetup", .box = "EditUserID", .caption = "Host User ID", .opens = "", .typed = "agent",
       .shows = "agent", .at = "UserID", .stored = "agent", .rule = "stored protected, read back as typed"},
      {.window = "TfmEmailSetup", .box = "EditPassword", .caption = "Host Password", .opens = "", .typed = "pw42",
       .at = "HostAuth", .stored = "pw42", .rule = "typed behind stars"},
      {.window = "TfmEmailSetup", .box = "EditNameToUse", .caption = "Name to use", .opens = "", .typed = "Pat Agent",
       .shows = "Pat Agent", .at = "NameToUse", .stored = "Pat Agent"},
      {.window = "TfmEmailSetup", .box = "EditEmail", .caption = "E-Mail Address", .opens = "",
       .typed = "pat@example.com", .shows = "pat@example.com", .at = "Email", .stored = "pat@example.com"},
      {.window = "TfmEmailSetup", .box = "EditReplyTo", .caption = "&Reply To  Address", .opens = "",
       .typed = "office@example.com", .shows = "office@example.com", .at = "ReplyTo", .stored = "office@example.com"},
      {.window = "TfmEmailSetup", .box = "EditSignatureFile", .caption = "S&ignature File", .opens = "",
       .typed = "/tmp/sig.rtf", .shows = "/tmp/sig.rtf", .at = "SignatureFile", .stored = "/tmp/sig.rtf",
       .rule = "the full path"},
      {.window = "TfmEmailSetup", .box = "OKBtn", .caption = "&OK"},
      {.window = "TfmEmailSetup", .box = "CancelBtn", .caption = "&Cancel"},
  };
  for (const TFieldRow& r : rows) DriveField(f, r);
  // "pw42" has four characters, so the box shows four stars.
  EXPECT_EQ(f->EditPassword->displayText().toStdString(), "****") << "the password shows as stars";
  // Tab from the host name walks the boxes in their order to OK and Cancel.
  EnterBox(f->EditHostName);
  QStringList order;
  // The loop presses Tab up to 11 times: ten expected boxes plus PlainLoginCheck. It stops early
  // if no widget holds the focus.
  for (int i = 0; i < 11 && QApplication::focusWidget(); ++i) {
    order << QApplication::focusWidget()->objectName();
    PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    SettleEvents();
  }
  // Dropping the checkbox by name keeps the expected order free of wherever it sits in the Tab
  // chain.
  order.removeAll(QStringLiteral("PlainLoginCheck"));  // the leave for a login without encryption
  // Only the first ten names are compared, so an eleventh entry after Cancel, such as the focus
  // wrapping back, does not count.
  EXPECT_EQ(order.mid(0, 10).join(' ').toStdString(),
            "EditHostName EditPort EditUserID EditPassword EditNameToUse EditEmail EditReplyTo EditSignatureFile "
            "OKBtn CancelBtn");
  ClickButton(f->OKBtn);
  f->Free();
  // The "<missing>" default makes an absent key differ from any expected value, including an empty
  // one.
  for (const TFieldRow& r : rows)
    ExpectStored(r, [&](const QString& key) {
      const QString stored = ini->ReadString("EmailSetup", key, "<missing>");
      // UserID and HostAuth are stored scrambled, so they are compared after UnscrambleSetting;
      // every other key is compared as read.
      return key == "UserID" || key == "HostAuth" ? UnscrambleSetting(stored) : stored;
    });
}

TEST_F(EmailFieldRules, ComposeWindowAndRecipientPicker) {
  // The [EmailSetup] address is what EditFrom opens with. The one person with an address gives the
  // recipient picker a row.
  ini->WriteString("EmailSetup", "Email", "pat@example.com");
  addPerson(1, 0, {{"SearchName", "Adams, Al"}, {"Email", "al@example.com"}});
  auto* f = CreateForm<TfmEmail2Cnote>();
  // Each expect queues a handler for the next modal window of that type, and its returned int is
  // that window's result. The picker's handler is queued inside the compose handler, so it runs
  // while the compose window is still modal.
  TModalScript script;
  script.expect<TfmEmail2Cnote>([&](TfmEmail2Cnote& w) {
    const TFieldRow rows[] = {
        {.window = "TfmEmail2Cnote", .box = "EditFrom", .caption = "From:", .opens = "pat@example.com",
         .rule = "the [EmailSetup] address"},
        {.window = "TfmEmail2Cnote", .box = "EditTo", .opens = "", .rule = "the focus when it is empty"},
        {.window = "TfmEmail2Cnote", .box = "EditSubject", .caption = "Subject:", .opens = ""},
        {.window = "TfmEmail2Cnote", .box = "EditAttach", .state = "hidden", .rule = "shown only with attachments"},
        {.window = "TfmEmail2Cnote", .box = "AttachEditBtn", .state = "hidden"},
        {.window = "TfmEmail2Cnote", .box = "PlainTextCheckBox", .caption = "Plain Text", .opens = "[ ]"},
        {.window = "TfmEmail2Cnote", .box = "ConfirmCheckBox", .caption = "Confirm", .opens = "[ ]"},
        {.window = "TfmEmail2Cnote", .box = "SaveToNotesCheckBox", .state = "hidden",
         .rule = "hidden unless the caller shows it"},
        {.window = "TfmEmail2Cnote", .box = "PriorityComboBox", .opens = "Not specified", .rule = "item 0"},
        {.window = "TfmEmail2Cnote", .box = "SendBtn", .caption = "&Send"},
        {.window = "TfmEmail2Cnote", .box = "CancelBtn", .caption = "&Cancel"},
        {.window = "TfmEmail2Cnote", .box = "AttachBtn", .caption = "&Attach"},
        {.window = "TfmEmail2Cnote", .box = "PrintBtn", .caption = "&Print"},
        {.window = "TfmEmail2Cnote", .box = "ToBtn", .caption = "&To:"},
        {.window = "TfmEmail2Cnote", .box = "CcBtn", .caption = "Cc:"},
        {.window = "TfmEmail2Cnote", .box = "BccBtn", .caption = "&Bcc:"},
    };
    // The focus is checked before the rows are driven, because driving the fields may move it.
    EXPECT_TRUE(HoldsFocus(w.EditTo)) << "an empty To box takes the focus";
    for (const TFieldRow& r : rows) DriveField(&w, r);
    // Six priority choices, of which "Not specified" is item 0.
    EXPECT_EQ(w.PriorityComboBox->count(), 6);
    script.expect<TfmSelectEmail>([&](TfmSelectEmail& p) {
      const TFieldRow picker[] = {
          {.window = "TfmSelectEmail", .box = "SearchEdit", .caption = "&Search For", .opens = ""},
          {.window = "TfmSelectEmail", .box = "RecipientLabel", .opens = "Bcc: Recipients"},
          {.window = "TfmSelectEmail", .box = "AddBtn", .caption = "&Add ->"},
          {.window = "TfmSelectEmail", .box = "OKBtn", .caption = "&OK"},
          {.window = "TfmSelectEmail", .box = "CancelBtn", .caption = "&Cancel"},
      };
      for (const TFieldRow& r : picker) DriveField(&p, r);
      // The caption and the recipient label both name the box the picker was opened for, here Bcc.
      EXPECT_EQ(p.Caption(), "Select Recipients - Bcc:");
      EXPECT_EQ(p.ClientList->horizontalHeaderItem(0)->text(), "Name");
      EXPECT_EQ(p.ClientList->horizontalHeaderItem(1)->text(), "EMail");
      // Cancel returns without touching the compose window's Bcc box.
      return int(mrCancel);
    });
    ClickButton(w.BccBtn);
    return int(mrCancel);
  });
  f->ShowModal();
  // Zero pending handlers means both the compose window and the picker were shown.
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(f->MailSent, 0);
  f->Free();

  // With an address in To, the subject takes the focus.
  f = CreateForm<TfmEmail2Cnote>();
  // To is filled before the window is shown, so on opening the focus goes to the subject instead.
  f->EditTo->setPlainText("al@example.com");
  script.expect<TfmEmail2Cnote>([&](TfmEmail2Cnote& w) {
    EXPECT_TRUE(HoldsFocus(w.EditSubject));
    return int(mrCancel);
  });
  f->ShowModal();
  f->Free();
}

// The word processor's tool panel as it opens: the font and size of a new
// document, the alignment list, the caption of an untitled document.
TEST_F(EmailFieldRules, WordProcessorToolPanel) {
  TfmMain main;
  main.State.UserIni = std::make_unique<TIniFile>(dir.file("USER.INI"));
  RegisterWordProcessorCommands(main);
  main.Click("WordProcessing1");
  SettleEvents();
  ASSERT_NE(fmWordp, nullptr);
  // Arial, shown by the installed face that stands in for it.
  const QByteArray arial = QFontInfo(QFont(QStringLiteral("Arial"))).family().toLatin1();
  const TFieldRow rows[] = {
      {.window = "TfmWordp", .box = "FontNameCombo", .hint = "Font Name", .opens = arial.constData(),
       .rule = "Arial at start"},
      {.window = "TfmWordp", .box = "FontSizeCombo", .hint = "Font Size", .opens = "12", .rule = "12 at start"},
      {.window = "TfmWordp", .box = "AlignmentCombo", .opens = "Left"},
  };
  for (const TFieldRow& r : rows) DriveField(fmWordp, r);
  EXPECT_EQ(fmWordp->AlignmentCombo->count(), 4);
  EXPECT_EQ(fmWordp->Caption(), "Word Processing - (Untitled)");
  // The window is closed and its events settled before `main`, a local, is destroyed at the end of
  // the test.
  fmWordp->Close();
  SettleEvents();
}

}  // namespace
