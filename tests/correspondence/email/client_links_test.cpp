// The client window's outward links: maps and the reverse directory in the
// browser, the desktop's mail program, the built-in mail with the sent mail
// saved as notes of each recipient, and the LaserApp command.
#include "../../clients/client_fixture.h"

#include <QCheckBox>
#include <QImage>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "clients/dependents/depend_edit.h"
#include "clients/notes/notes_pane.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/email/client_links.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/laserapp/laserapp_export.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/notes/merge_fields.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "support/picture_bytes.h"

using namespace clients_test;

namespace {

// Replaces the desktop shell for these tests. URLs are recorded fully encoded, exactly as they
// would be handed over, and each started program is recorded as its path and arguments joined by
// spaces. Both calls report success without opening anything.
struct UrlRecorder : ShellOpener {
  bool openUrl(const QUrl& url) override {
    urls << url.toString(QUrl::FullyEncoded);
    return true;
  }
  bool startProgram(const QString& program, const QStringList& args, const QString&) override {
    started << program + " " + args.join(' ');
    return true;
  }
  QStringList urls, started;
};

class ClientLinksTest : public ClientWindowTest {
 protected:
  // Wires the outward-link commands, sends shell calls to the recorder, and points the machine
  // registry at an empty file, so the export program is not found until a test writes its
  // location. Client 1 has a dependent and client 2 has none. LCLIENT rows are keyed by client and
  // dependent, with 0 for the client himself.
  void SetUp() override {
    ClientWindowTest::SetUp();
    WireClientOutwardLinks();
    setShellOpener(&shell);
    TRegistry::setMachineFile(dir.write("machine.ini", ""));
    addClient(1, "Adams", "Al");
    addDependent(1, 1, "Adams", "Bea");
    addClient(2, "Baker", "Cy");
    // The '&' in the street checks that map parameters are percent-encoded instead of splitting
    // the query.
    setPerson("CLIENT", {1}, {{"Address1", "1 Elm St & Co"}, {"City", "Salem"}, {"State", "OR"}, {"ZipCode", "97301"},
                              {"Email", "al@example.com"}, {"Home", "503-555-1234"}});
    setPerson("DEPEND", {1, 1}, {{"Address1", "9 Oak Ave"}, {"City", "Eugene"}, {"Email", "bea@example.com"}});
    setPerson("LCLIENT", {1, 0}, {{"Email", "al@example.com"}});
    setPerson("LCLIENT", {1, 1}, {{"Email", "bea@example.com"}});
    setPerson("LCLIENT", {2, 0}, {{"Email", "cy@example.com"}});
    // The window is opened after all rows are written, so it shows them from the start.
    w = open();
    w->GotoContact(1, 0);
    settle();
  }
  // The shell and registry hooks are reset before the base teardown, so no later test reaches this
  // recorder or the temporary registry file.
  void TearDown() override {
    setShellOpener(nullptr);
    TRegistry::setMachineFile(QString());
    ClientWindowTest::TearDown();
  }
  // Edits one existing row found by its key. When the key is missing, the ASSERT ends only this
  // helper, and the test is recorded as failed.
  void setPerson(const char* table, QVariantList key, std::initializer_list<std::pair<const char*, QVariant>> values) {
    TTable t;
    t.setDatabaseName(klds);
    t.setTableName(table);
    t.Open();
    ASSERT_TRUE(t.FindKey(key));
    t.Edit();
    for (const auto& [f, v] : values) t.FieldByName(f)->setValue(v);
    t.Post();
  }
  void page(int p) {
    w->TNclient->setCurrentIndex(p);
    settle();
  }
  // Checks that the command exists and is enabled before triggering it, so a disabled command
  // fails the test instead of silently doing nothing. Then it lets the window finish its work.
  void run(const char* command) {
    QAction* a = w->Action(command);
    ASSERT_NE(a, nullptr) << command;
    ASSERT_TRUE(a->isEnabled()) << command;
    a->trigger();
    settle();
  }
  UrlRecorder shell;
  TfmClient* w = nullptr;
};

// Al's Home number 503-555-1234 is split into area code 503 and 555-1234 for the directory page.
// The phone list holds eight rows, and OK on the first row picks the dependent's empty preferred
// phone, which gives 'Invalid Telephone Number' and no URL.
TEST_F(ClientLinksTest, MapsAndReverseLookupOpenTheirPagesWithEncodedValues) {
  run("AreaMap1");
  ASSERT_EQ(shell.urls.size(), 1);
  // Spaces become %20 and the ampersand becomes %26. The other values pass unchanged.
  EXPECT_EQ(shell.urls[0], QString(kMapPage) + "?qscr=mcst&strt1=1%20Elm%20St%20%26%20Co&city1=Salem&stnm1=OR&zipc1=97301");

  page(cpDependents);
  // From the dependents page, the route map adds the selected dependent's address as the second
  // stop.
  run("RouteMap1");
  EXPECT_TRUE(shell.urls.last().contains("&strt2=9%20Oak%20Ave&city2=Eugene&")) << shell.urls.last().toStdString();

  TModalScript script;
  script.expect<TfmClientPhoneList>([](TfmClientPhoneList& f) {
    EXPECT_EQ(f.tblPhoneList.RecordCount(), 8);
    return int(mrOk);  // the first row, the dependent's empty preferred phone
  });
  run("ReverseLookup1");
  EXPECT_EQ(dlg.last(), "Invalid Telephone Number");

  page(cpGeneral);
  script.expect<TfmClientPhoneList>([](TfmClientPhoneList& f) {
    f.tblPhoneList.Locate("PhoneType", {"Home"});
    return int(mrOk);
  });
  run("ReverseLookup1");
  EXPECT_EQ(shell.urls.last(), QString(kDirectoryPage) + "?npa=503&telephone=555-1234&btnsubmit.x=28&btnsubmit.y=0");

  // A household without dependents: the route goes to the agent's address only.
  w->GotoContact(2, 0);
  page(cpDependents);
  run("RouteMap1");
  EXPECT_FALSE(shell.urls.last().contains("strt2"));
}

// The address comes from the page shown: the client's on the general page, the dependent's on the
// dependents page. Cy has no Email in CLIENT, though his LCLIENT row holds one. So the third run
// shows a message and adds no URL, leaving the count at two.
TEST_F(ClientLinksTest, DefaultMailClientGetsAMailtoAddress) {
  run("UseDefaultMail1");
  EXPECT_EQ(shell.urls.last(), "mailto:al@example.com");
  page(cpDependents);
  run("UseDefaultMail1");
  EXPECT_EQ(shell.urls.last(), "mailto:bea@example.com");
  w->GotoContact(2, 0);
  page(cpGeneral);
  run("UseDefaultMail1");
  EXPECT_EQ(dlg.last(), "No E-Mail Address");
  EXPECT_EQ(shell.urls.size(), 2);
}

// One note is saved for each recipient whose address matches an LCLIENT row. Bea in To gives 1|1
// and Cy in CC gives 2|0, while the stranger matches no one and gets none. Each note takes the
// description typed at the prompt.
TEST_F(ClientLinksTest, SentMailIsSavedAsANoteOfEachRecipient) {
  // From the dependents page: each recipient's own DependentID.
  page(cpDependents);
  TModalScript script;
  // Fills the window as a user would: a CC list with a known and an unknown address, and a 64 by
  // 32 picture. It then builds the printable copy and marks the mail as sent before returning OK.
  auto sendAsUser = [](TfmEmail2Cnote& f) {
    EXPECT_TRUE(f.SaveToNotesCheckBox->isVisibleTo(&f));
    f.EditCC->setPlainText("Cy Baker <cy@example.com>\nstranger@example.com");
    f.EditSubject->setText("Renewal");
    f.wpMemo->WPT->setPlainText("Your renewal is ready.");
    // A picture in the body goes into the note with the text.
    QTextCursor c(f.wpMemo->document().textDocument());
    c.movePosition(QTextCursor::End);
    EXPECT_TRUE(InsertPictureBytes(c, PngBytes(QColor(200, 40, 40), 64, 32)));
    f.SaveToNotesCheckBox->setChecked(true);
    f.PrintEmail();
    f.MailSent = 1;  // as after "Mail Sent Successfully"
    return int(mrOk);
  };
  script.expect<TfmEmail2Cnote>([&](TfmEmail2Cnote& f) {
    EXPECT_EQ(f.EditTo->toPlainText(), "bea@example.com");
    return sendAsUser(f);
  });
  // Queues the answer to the description prompt shown after sending.
  dlg.type("Renewal mail");
  run("SendMail1");
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID, NoteDesc"), QStringList({"1|1|Renewal mail", "2|0|Renewal mail"}));
  TTable notes;
  notes.setDatabaseName(klds);
  notes.setTableName("CNOTE");
  notes.Open();
  RichDocument doc;
  doc.loadRtf(notes.FieldByName("NoteText")->AsBlob());
  EXPECT_TRUE(doc.toPlainText().contains("Your renewal is ready."));
  // The picture is stored once in the note's rich text as PNG data. Reading the note back yields
  // an image of the same size and colour.
  EXPECT_EQ(notes.FieldByName("NoteText")->AsBlob().count("\\pngblip"), 1);
  QImage shown;
  for (QTextBlock b = doc.textDocument()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        shown = doc.textDocument()
                    ->resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                    .value<QImage>();
  EXPECT_EQ(shown.size(), QSize(64, 32));
  EXPECT_EQ(shown.pixelColor(3, 3), QColor(200, 40, 40));
  EXPECT_TRUE(doc.toPlainText().contains("Subject: Renewal"));
  notes.Close();

  // From the general page: client notes (DependentID 0) of each household;
  // the prompt offers date, time, dash and subject.
  page(cpGeneral);
  // Here Bea's address is typed into To, yet the note goes under client 1 with DependentID 0,
  // because the mail was sent from the general page.
  script.expect<TfmEmail2Cnote>([&](TfmEmail2Cnote& f) {
    f.EditTo->setPlainText("bea@example.com");
    return sendAsUser(f);
  });
  dlg.type("Second");
  run("UseTarvicoMail1");
  EXPECT_TRUE(dlg.prompts.last().startsWith("Email Save To Notes|Enter Description"));
  EXPECT_TRUE(rows("CNOTE", "ClientID, DependentID, NoteDesc").contains("1|0|Second"));

  // Not sent: nothing is saved.
  script.expect<TfmEmail2Cnote>([](TfmEmail2Cnote& f) {
    f.SaveToNotesCheckBox->setChecked(true);
    return int(mrCancel);
  });
  // The count is taken before the cancelled send. A checked save box saves nothing when the mail
  // is not sent.
  const int before = rows("CNOTE", "ClientID").size();
  run("SendMail1");
  EXPECT_EQ(rows("CNOTE", "ClientID").size(), before);
}

// The editor dials the dependent's preferred phone with a leading 1 added, so 541-555-0101 becomes
// 1-541-555-0101. It also mails the dependent's address, and the note for that mail is saved under
// client 1, dependent 1 and shows in the editor's own note list.
TEST_F(ClientLinksTest, DependentEditorDialsAndMailsTheDependent) {
  setPerson("DEPEND", {1, 1}, {{"PreferredPhone", "541-555-0101"}});
  page(cpDependents);
  QPushButton* edit = w->findChild<QPushButton*>("DependEditBtn");
  ASSERT_NE(edit, nullptr);
  TModalScript script;
  QString dialled, mailedTo;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_TRUE(f.DialBtn->isEnabled());
    EXPECT_TRUE(f.MailBtn->isEnabled());
    // A separate script handles the dialogs the editor opens while it is itself modal.
    TModalScript inner;
    inner.expect<TDialerForm>([&](TDialerForm& d) {
      dialled = d.EditNumber->text();
      return int(mrCancel);
    });
    inner.expect<TfmEmail2Cnote>([&](TfmEmail2Cnote& m) {
      mailedTo = m.EditTo->toPlainText();
      EXPECT_TRUE(m.SaveToNotesCheckBox->isVisibleTo(&m));
      m.EditSubject->setText("Hello");
      m.SaveToNotesCheckBox->setChecked(true);
      m.PrintEmail();
      m.MailSent = 1;
      return int(mrOk);
    });
    dlg.type("Mail to Bea");
    ClickButton(f.DialBtn);
    ClickButton(f.MailBtn);
    EXPECT_EQ(inner.unexpected(), QStringList());
    EXPECT_EQ(f.DBcnote.RecordCount(), 1) << "the editor's notes show the saved mail";
    // Neither number nor address: nothing to dial, a warning for the mail.
    f.DSdepend.DataSet()->FieldByName("PreferredPhone")->setAsString("");
    f.DSdepend.DataSet()->FieldByName("Email")->setAsString("");
    ClickButton(f.DialBtn);
    ClickButton(f.MailBtn);
    // Still two: with phone and address cleared, neither the dialer nor the compose window opens,
    // and the mail button shows one 'No E-Mail Address' message instead.
    EXPECT_EQ(inner.shown().size(), 2);
    // Yes is queued for any question Cancel asks about the changed fields, and the editor's own
    // modal result is returned.
    dlg.answer(mrYes);
    f.CancelBtnClick();
    return f.ModalResult();
  });
  ClickButton(edit);
  settle();
  EXPECT_EQ(script.unexpected(), QStringList());
  EXPECT_EQ(dialled, "1-541-555-0101");
  EXPECT_EQ(mailedTo, "bea@example.com");
  EXPECT_EQ(dlg.texts().count("No E-Mail Address"), 1);
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID, NoteDesc"), QStringList{"1|1|Mail to Bea"});

  // A dependent being added has no number to dial yet.
  bool dialWhileAdding = true;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    dialWhileAdding = f.DialBtn->isEnabled();
    dlg.answer(mrYes);
    f.CancelBtnClick();
    return f.ModalResult();
  });
  ClickButton(w->findChild<QPushButton*>("DependAddBtn"));
  settle();
  EXPECT_FALSE(dialWhileAdding);
}

// A template with a Greeting merge field is stored in QWRITE. Adding Dora through the editor fills
// her Greeting column with the first name typed, while Bea's stays empty, and the preview then
// begins with 'Dear Dora'.
TEST_F(ClientLinksTest, LetterToANewDependentGreetsByTheFirstNameTypedInTheEditor) {
  schema::CreateTables(klds, {schema::FindTableDef("QWRITE"), schema::FindTableDef("LETTERQ")});
  {
    RichDocument letter;
    QTextCursor c(letter.textDocument());
    c.insertText("Dear ");
    // Merge fields are numbered from one, so the number is the name's position in MergeFieldNames
    // plus one.
    InsertMergeField(c, int(MergeFieldNames().indexOf("Greeting")) + 1, "Greeting");
    c.insertText(", welcome.");
    TTable q;
    q.setDatabaseName(klds);
    q.setTableName("QWRITE");
    q.Open();
    q.AppendRecord({"Welcome", letter.toRtf()});
  }
  page(cpDependents);
  TModalScript script;
  script.expect<TfmDependEdit>([](TfmDependEdit& f) {
    typeInto(f.Edit("FirstName"), "Dora");
    typeInto(f.Edit("LastName"), "Adams");
    f.SaveBtnClick();
    return f.ModalResult();
  });
  w->findChild<QPushButton*>("DependAddBtn")->click();
  settle();
  EXPECT_EQ(rows("DEPEND", "DependentID, Greeting"), (QStringList{"1|", "2|Dora"}));

  // The quick-write window works on the client window's own client and dependent datasets, so it
  // lists the dependent just added.
  auto* qw = CreateForm<TfmQuickWrite>(nullptr, w->DBclient, w->DBdepend);
  qw->show();
  qw->DocumentList->setCurrentItem(qw->DocumentList->findItems("Welcome", Qt::MatchExactly).value(0));
  qw->DocumentListClick();
  const QList<QListWidgetItem*> dora = qw->MemberList->findItems("Adams, Dora", Qt::MatchStartsWith);
  ASSERT_EQ(dora.size(), 1);
  // Only Dora is selected, so the preview is built for her alone.
  qw->MemberList->clearSelection();
  dora[0]->setSelected(true);
  ClickButton(qw->PreviewBtn);
  EXPECT_TRUE(qw->DisplayText().startsWith("Dear Dora, welcome.")) << qw->DisplayText().toStdString();
  qw->Close();
  qw->Free();
}

// The program's location is read from the machine registry only when a client window is created,
// so the window is reopened after the entry is written. Export then writes the client's data to
// temp.~ls in the private folder and starts the program with that file as its only argument. The
// file is deleted when the window closes.
TEST_F(ClientLinksTest, LaserAppStartsOnlyWhereInstalledAndItsFileGoesWithTheWindow) {
  // Not installed: the command is disabled (the window looked when it was
  // created), in the menu as on the keyboard.
  QAction* item = w->Action("ExportToLaserApp1");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  // Triggering the disabled action starts nothing and shows no message.
  item->trigger();
  settle();
  EXPECT_TRUE(shell.started.isEmpty());
  EXPECT_TRUE(dlg.messages().empty());

  const QString program = dir.write("elas10", "#!/bin/sh\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Writes the install location under the registry key the window looks up.
  TRegistry::setMachineFile(dir.write("machine.ini", ("[SOFTWARE\\Laser App Software\\Enterprise10\\Settings]\r\n"
                                                      "install_location=sz:" + program + "\r\n").toUtf8()));
  const QString priv = dir.mkdir("private");
  // The private directory setting decides where the export file is written.
  main->State.UserIni->WriteString("Directories", "Private", priv);
  EXPECT_FALSE(item->isEnabled()) << "found only when a window is created";
  w->Close();
  settle();
  w = open();
  w->GotoContact(1, 0);
  settle();
  EXPECT_EQ(w->LaserAppProgram(), program);
  run("ExportToLaserApp1");
  ASSERT_EQ(shell.started.size(), 1);
  EXPECT_EQ(shell.started[0], program + " " + priv + "/temp.~ls");
  EXPECT_TRUE(readFileBytes(priv + "/temp.~ls").contains("<ClientLastName>Adams</ClientLastName>"));
  w->Close();
  settle();
  EXPECT_FALSE(QFile::exists(priv + "/temp.~ls"));
}

}  // namespace

namespace {

TEST_F(ClientLinksTest, SendNoteAsEmailCarriesTheNoteToThePersonsAddress) {
  RichDocument note;
  note.setPlainText("Call about the annuity.");
  {
    TTable cnote;
    cnote.setDatabaseName(klds);
    cnote.setTableName("CNOTE");
    cnote.Open();
    cnote.AppendRecord({1, 0, "Reminder", note.toRtf()});
  }
  // Moving to client 2 and back makes the window reload client 1, so the note appended straight to
  // CNOTE shows on the notes page.
  w->GotoContact(2, 0);
  w->GotoContact(1, 0);
  page(cpNotes);
  ASSERT_TRUE(w->NotesPane->SendAsEmailSBtn->isEnabled());
  TModalScript script;
  // The compose window is addressed to the client and holds the note's text. Cancelling it sends
  // nothing.
  script.expect<TfmEmail2Cnote>([](TfmEmail2Cnote& f) {
    EXPECT_EQ(f.EditTo->toPlainText(), "al@example.com");
    EXPECT_TRUE(f.wpMemo->WPT->toPlainText().contains("Call about the annuity."));
    return int(mrCancel);
  });
  w->NotesPane->SendAsEmailSBtn->click();
  settle();
  EXPECT_EQ(script.pending(), 0);
}

}  // namespace
