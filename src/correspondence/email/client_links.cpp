/*
 * Handlers for the client window's outward commands and the dependent editor's dial and mail. The
 * map and reverse-directory commands build a URL from the current row's fields and open it through
 * the shell. The mail commands first decide, with currentPerson, whether the client or the
 * selected dependent is meant, then open the desktop mail program or the built-in compose window;
 * from the compose window a sent mail can be stored as CNOTE notes for every addressee found in
 * LCLIENT. The import, export and external-program commands open their dialogs with the client
 * window as owner, and WireClientOutwardLinks installs all of these handlers by name and sets the
 * image editor's, dependent editor's and notes' hooks.
 */
#include "correspondence/email/client_links.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <memory>

#include "clients/client_window.h"
#include "clients/dependents/depend_edit.h"
#include "clients/dependents/dependents.h"
#include "clients/lookup/client_lookup.h"
#include "clients/notes/notes_pane.h"
#include "core/main/main_window.h"
#include "correspondence/dialer/dial_string.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/imaging/image_edit.h"
#include "correspondence/laserapp/laserapp_export.h"
#include "correspondence/mailing/list_export.h"
#include "correspondence/mailing/list_import.h"
#include "correspondence/notes/notes_defaults.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_link.h"
#include "platform/win/ini_file.h"
#include "platform/win/shell.h"

namespace {

// The value is trimmed before it is percent-encoded, e.g. " Main St " becomes "Main%20St".
QString enc(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v.trimmed())); }

// A column the row does not have reads as an empty string, so the same helper serves tables with
// different field sets.
QString field(const TDataSet& row, const char* name) {
  const TField* f = row.FindField(QLatin1String(name));
  return f ? f->AsString() : QString();
}

TMapAddress addressOf(const TDataSet& row, const char* street, const char* city, const char* state, const char* zip) {
  return {field(row, street), field(row, city), field(row, state), field(row, zip)};
}

// The shell's error text is shown when the page cannot be opened; nothing is returned to the
// caller.
void openPage(const QString& url) {
  const ShellResult r = ShellExecute(url);
  if (!r) MessageDlg(r.error, mtError, mbOK);
}

// The person a command works on: on the dependents page the dependent of
// the grid's selected row (DBdepend moved to it), elsewhere the client.
enum class Person { Client, Dependent, NoDependent, Missing };
// Off the dependents page the client is always meant.
Person currentPerson(TfmClient& w) {
  if (w.TNclient->currentIndex() != cpDependents) return Person::Client;
  // The grid keeps one empty row while the household has no dependent.
  QTableWidget* grid = w.DependentList;
  // With no current row the first one is made current, so a command works on the top dependent
  // rather than on none.
  if (grid->rowCount() > 0 && grid->currentRow() < 0) grid->setCurrentCell(0, 0);
  const QTableWidgetItem* id = grid->rowCount() > 0 ? grid->item(grid->currentRow(), 0) : nullptr;
  // The placeholder row has no positive ID in its first cell, so an empty household or a missing
  // ID gives NoDependent without touching the table.
  if (!w.DBdepend.Active() || w.DBdepend.IsEmpty() || !id || id->text().toInt() <= 0) return Person::NoDependent;
  try {
    // Moving DBdepend to the grid's row can throw; that case is reported to the caller as Missing,
    // not raised.
    LocateSelectedDependent(w);
  } catch (const EDatabaseError&) {
    return Person::Missing;
  }
  return Person::Dependent;
}

// The address of the mail commands; false when there is none to use (the
// message has been shown where the user needs one).
bool mailAddress(TfmClient& w, QString& address, bool& dependent) {
  const int page = w.TNclient->currentIndex();
  // The images page has no person to mail, and the command ends without a message, as it also does
  // for NoDependent.
  if (page == cpImages) return false;
  const Person p = currentPerson(w);
  if (p == Person::NoDependent) return false;
  if (p == Person::Missing) {
    MessageDlg(QStringLiteral("Unable to locate dependent record"), mtWarning, mbOK);
    return false;
  }
  dependent = p == Person::Dependent;
  // Both tables are cast to their common base so the conditional has one type; the address is
  // trimmed, so one made only of spaces counts as none.
  address = field(dependent ? static_cast<TDataSet&>(w.DBdepend) : static_cast<TDataSet&>(w.DBclient), "Email").trimmed();
  if (address.isEmpty()) {
    MessageDlg(QStringLiteral("No E-Mail Address"), mtWarning, mbOK);
    return false;
  }
  return true;
}

// The main window's user file when the main window exists, otherwise the mail settings file, which
// may itself be null.
TIniFile* userIni() { return fmMain ? fmMain->UserIni() : EmailIni(); }

QString privateFolder() {
  TIniFile* ini = userIni();
  QString folder = ini ? ini->ReadString(QStringLiteral("Directories"), QStringLiteral("Private"), QString()) : QString();
  // Without a settings file or a Private entry the system temporary folder is used.
  return folder.isEmpty() ? QDir::tempPath() : folder;
}

// Saves the sent mail as a note of each addressed contact found in LCLIENT.
void saveMailToNotes(TfmEmail2Cnote& f, bool fromDependent) {
  const QDateTime now = QDateTime::currentDateTime();
  // The default description is the date, a space, the time, a dash and the subject; the user may
  // change it in the prompt that follows.
  QString description = FormatDateTime(QStringLiteral("yyyy/mm/dd"), now) + QLatin1Char(' ') + TimeToStr(now.time()) +
                        QLatin1Char('-') + f.EditSubject->text();
  InputQuery(QStringLiteral("Email Save To Notes"), QStringLiteral("Enter Description"), description);
  // wpPrint is the printed form built by PrintEmail during the send, so the note holds the headers
  // and the signature as well as the body.
  RichDocument note = f.wpPrint;
  if (TIniFile* ini = userIni()) ApplyWPDefaults(note, *ini, QStringLiteral("ClientNotes"));
  note.comment.clear();  // unlocked
  const QByteArray rtf = note.toRtf();
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  // One query is reused for every recipient; each line is reduced to its bare address by
  // RecipientAddress before binding.
  q.setSQL(QStringLiteral("select clientID,DependentID,Email from LCLIENT where email = :email"));
  TTable cnote;
  cnote.setDatabaseName(QStringLiteral("dbKLDS"));
  cnote.setTableName(QStringLiteral("CNOTE"));
  DataGuard([&] {
    cnote.Open();
    // The To, Cc and Bcc boxes are walked in that order, each through the same trimmed, non-blank
    // line split the compose window uses.
    for (const QPlainTextEdit* box : {f.EditTo, f.EditCC, f.EditBCC}) {
      for (const QString& line : TfmEmail2Cnote::Lines(box)) {
        // The query is closed before the parameter is rebound so the next Open runs with the new
        // address.
        q.Close();
        q.ParamByName(QStringLiteral("email"))->setValue(RecipientAddress(line));
        q.Open();
        // Addresses that match no LCLIENT row are skipped; the others each get their own CNOTE
        // row.
        if (q.IsEmpty()) continue;
        cnote.Append();
        cnote.FieldByName(QStringLiteral("ClientID"))->setAsInteger(q.FieldByName(QStringLiteral("ClientID"))->AsInteger());
        cnote.FieldByName(QStringLiteral("DependentID"))
            ->setAsInteger(fromDependent ? q.FieldByName(QStringLiteral("DependentID"))->AsInteger() : 0);
        cnote.FieldByName(QStringLiteral("NoteDesc"))->setAsString(description);
        cnote.FieldByName(QStringLiteral("NoteText"))->setAsBlob(rtf);
        try {
          cnote.Post();
        } catch (const EDatabaseError&) {
          // The household already has this note (two of its addresses).
          cnote.Cancel();
        }
      }
    }
    // The buffers are flushed once after all recipients, after both posted and cancelled rows.
    cnote.FlushBuffers();
  });
}

}  // namespace

// The first address fills the "1" parameters; a second address adds the "2" set, which makes the
// page a route from the first to the second.
QString MapUrl(const TMapAddress& a, const TMapAddress* b) {
  QString url = QLatin1String(kMapPage) + QStringLiteral("?qscr=mcst&strt1=%1&city1=%2&stnm1=%3&zipc1=%4")
                                               .arg(enc(a.Street), enc(a.City), enc(a.State), enc(a.Zip));
  if (b) url += QStringLiteral("&strt2=%1&city2=%2&stnm2=%3&zipc2=%4").arg(enc(b->Street), enc(b->City), enc(b->State), enc(b->Zip));
  return url;
}

// E.g. "555-123-4567": left(3) gives the area code "555" and mid(4, 8) gives "123-4567"; a blank
// number gives an empty URL, which the caller reports.
QString ReverseLookupUrl(const QString& number) {
  if (number.trimmed().isEmpty()) return QString();
  return QLatin1String(kDirectoryPage) + QStringLiteral("?npa=%1&telephone=%2&btnsubmit.x=28&btnsubmit.y=0")
                                             .arg(enc(number.left(3)), enc(number.mid(4, 8)));
}

void AreaMapClick(TfmClient& w) {
  openPage(MapUrl(addressOf(w.DBclient, "Address1", "City", "State", "ZipCode")));
}

void RouteMapClick(TfmClient& w) {
  TMapAddress agent;
  // The agent's address comes from the main window's agent table only when it is open and has a
  // row; otherwise the route starts from an empty address.
  if (fmMain && fmMain->State.DBagent.Active() && !fmMain->State.DBagent.IsEmpty())
    agent = addressOf(fmMain->State.DBagent, "Address", "City", "State", "ZipCode");
  const Person p = currentPerson(w);
  // Without a dependent the page shows the agent's address alone.
  if (p == Person::NoDependent) return openPage(MapUrl(agent));
  if (p == Person::Missing) {
    MessageDlg(QStringLiteral("Unable to find dependent"), mtError, mbOK);
    return openPage(MapUrl(agent));
  }
  const TDataSet& row = p == Person::Dependent ? static_cast<TDataSet&>(w.DBdepend) : static_cast<TDataSet&>(w.DBclient);
  const TMapAddress person = addressOf(row, "Address1", "City", "State", "ZipCode");
  openPage(MapUrl(agent, &person));
}

void ReverseLookupClick(TfmClient& w) {
  // The dialog belongs to the unique_ptr and is destroyed on every return path.
  std::unique_ptr<TfmClientPhoneList> dlg(CreateForm<TfmClientPhoneList>(&w));
  const Person p = currentPerson(w);
  // Only a resolved person fills the list; for NoDependent or Missing it stays empty, so OK then
  // yields an empty number and the "Invalid Telephone Number" message.
  if (p == Person::Client || p == Person::Dependent) {
    const TDataSet& row = p == Person::Dependent ? static_cast<TDataSet&>(w.DBdepend) : static_cast<TDataSet&>(w.DBclient);
    const std::pair<const char*, const char*> phones[] = {{"Pref. Phone", "PreferredPhone"}, {"Home", "Home"},
                                                          {"Office", "Office"},           {"Fax", "Fax"},
                                                          {"Cellular", "Cellular"},       {"Pager", "Pager"},
                                                          {"Extra 1", "Extra1"},          {"Extra 2", "Extra2"}};
    for (const auto& [label, name] : phones) dlg->tblPhoneList.AppendRecord({QLatin1String(label), field(row, name)});
  }
  // The list starts on its first row; after ShowModal the current row is the number the user
  // chose.
  dlg->tblPhoneList.First();
  if (dlg->ShowModal() != mrOk) return;
  const QString number =
      dlg->tblPhoneList.IsEmpty() ? QString() : dlg->tblPhoneList.FieldByName(QStringLiteral("PhoneNumber"))->AsString();
  const QString url = ReverseLookupUrl(number);
  if (url.isEmpty()) MessageDlg(QStringLiteral("Invalid Telephone Number"), mtError, mbOK);
  else openPage(url);
}

void UseDefaultMailClick(TfmClient& w) {
  QString address;
  bool dependent = false;
  // The address goes after "mailto:" unencoded; an address failure has already been handled inside
  // mailAddress.
  if (mailAddress(w, address, dependent)) openPage(QStringLiteral("mailto:") + address);
}

// The built-in mail to one address, saving the sent mail as notes when the
// user asks; `notes` (the opener's note table) then shows them.
void composeMail(QWidget* owner, const QString& address, bool fromDependent, TDataSet& notes) {
  // Only this compose path shows the Save To Notes box; the other compose paths leave it hidden.
  auto* f = CreateForm<TfmEmail2Cnote>(owner);
  f->SaveToNotesCheckBox->setVisible(true);
  f->EditTo->setPlainText(address);
  f->ShowModal();
  // MailSent is 1 only after a successful send, so a cancelled or failed compose never saves notes
  // even with the box checked.
  if (f->SaveToNotesCheckBox->isChecked() && f->MailSent == 1) {
    saveMailToNotes(*f, fromDependent);
    // The opener's note table is refreshed only while open, so the new notes appear there.
    if (notes.Active()) DataGuard([&] { notes.Refresh(); });
  }
  // The compose window is freed explicitly because it was created without an owning pointer.
  f->Free();
}

void SendMailClick(TfmClient& w) {
  QString address;
  bool dependent = false;
  // The client window's own note table is refreshed after saving, whichever of client or dependent
  // was mailed.
  if (mailAddress(w, address, dependent)) composeMail(&w, address, dependent, w.DBcnote);
}

void DependentDialClick(TfmDependEdit& e) {
  const TDataSet* row = e.DSdepend.DataSet();
  // Only the preferred phone is used; a blank one ends the command without a message, unlike the
  // mail command.
  const QString number = row ? field(*row, "PreferredPhone") : QString();
  if (!number.trimmed().isEmpty()) ShowDialer(&e, BuildDialString(number));
}

void DependentMailClick(TfmDependEdit& e) {
  const TDataSet* row = e.DSdepend.DataSet();
  const QString address = row ? field(*row, "Email").trimmed() : QString();
  if (address.isEmpty()) {
    MessageDlg(QStringLiteral("No E-Mail Address"), mtWarning, mbOK);
    return;
  }
  // Mail from the dependent editor is always saved as a dependent's note.
  composeMail(&e, address, true, e.DBcnote);
}

void ExportToLaserAppClick(TfmClient& w) {
  // The window found the program when it was created; without one the
  // command is disabled.
  const QString program = w.LaserAppProgram();
  if (program.isEmpty()) return;
  const QString folder = privateFolder();
  // A window without a ClientID field exports with client ID 0.
  ExportToLaserApp(w.DBclientClientID ? w.DBclientClientID->AsInteger() : 0, w.DBclient.DatabaseName(), folder, program);
  // The data file goes when the client window closes.
  if (!w.property("laserAppCleanup").toBool()) {
    w.setProperty("laserAppCleanup", true);
    // The lambda captures the folder by value because this function returns long before the window
    // is destroyed.
    QObject::connect(&w, &TForm::destroying, [folder] { DeleteLaserAppFile(folder); });
  }
}

void ImportUtilityClick(TfmClient& w) {
  std::unique_ptr<TfmSchemaMain> f(CreateForm<TfmSchemaMain>(&w));
  f->Tag = 1;
  f->ShowModal();
}

void ImportClick(TfmClient& w) {
  std::unique_ptr<TfmMMImport> f(CreateForm<TfmMMImport>(&w));
  // If the user chooses no import file, the dialog is never shown.
  if (!f->SelectImportFile()) return;
  f->Tag = 1;
  TfmClient* window = &w;
  // The targets are given as a function over the window's tables, read by the import when it needs
  // them.
  f->ClientTargets = [window] { return TClientImportTargets{window->DBclient, window->DBclientid, window->DBcnote}; };
  f->ShowModal();
}

void ExportClick(TfmClient& w) {
  std::unique_ptr<TfmMMexportSelect> select(CreateForm<TfmMMexportSelect>(&w));
  std::unique_ptr<TfmMassMailExport> ex(CreateForm<TfmMassMailExport>(&w));
  if (select->ShowModal() != mrOk) return;
  // Choice 0 selects the ASCII format; any other choice selects CSV and asks whether the first
  // record holds the field names.
  if (select->Choice() == 0) {
    ex->AsciiFormat = true;
  } else {
    ex->CsvFormat = true;
    ex->IncludeFieldNames =
        MessageDlg(QStringLiteral("Include Field Names In First Record?"), mtConfirmation, mbYesNo) == mrYes;
  }
  ex->SourceDatabase = QStringLiteral("dbKLDS");
  ex->SourceTable = QStringLiteral("LCLIENT");
  if (TIniFile* ini = userIni())
    ex->SchemaFolder = ini->ReadString(QStringLiteral("Directories"), QStringLiteral("MassMail"), QString());
  ex->Tag = 1;
  // The export dialog is shown while ExportMassMail runs and closed when it returns; both dialogs
  // are destroyed by their unique_ptrs, even when the choice is cancelled.
  ex->show();
  ex->ExportMassMail();
  ex->close();
}

void MailImageContainer(QWidget* owner, const QString& toAddress, const QString& attachment) {
  auto* f = CreateForm<TfmEmail2Cnote>(owner);
  // The address is trimmed and the one file is attached before the compose window opens.
  f->EditTo->setPlainText(toAddress.trimmed());
  f->AddAttachments({attachment});
  f->ShowModal();
  f->Free();
}

void WireClientOutwardLinks() {
  // Two command names lead to the same built-in mail handler.
  const std::pair<const char*, void (*)(TfmClient&)> commands[] = {
      {"AreaMap1", AreaMapClick},          {"RouteMap1", RouteMapClick},
      {"ReverseLookup1", ReverseLookupClick}, {"UseDefaultMail1", UseDefaultMailClick},
      {"UseTarvicoMail1", SendMailClick},  {"SendMail1", SendMailClick},
      {"ExportToLaserApp1", ExportToLaserAppClick}, {"ImportUtility1", ImportUtilityClick},
      {"Import1", ImportClick},            {"Export1", ExportClick}};
  // Each handler is registered under the name of the client window's command it serves.
  for (const auto& [name, handler] : commands) SetClientWindowCommand(QLatin1String(name), handler);
  SetLaserAppLookup(FindLaserAppProgram);

  TfmImageEdit::MailContainer = MailImageContainer;
  TfmDependEdit::MailHook = DependentMailClick;
  TfmDependEdit::DialHook = DependentDialClick;

  // The note's person is looked up by ClientID and DependentID; when no LCLIENT row matches, or it
  // has no address, the To box stays empty for the user to fill. The QString argument is not used,
  // and the note's RTF becomes the message body.
  SetSendNoteAsEmailHook([](QWidget* owner, TContactKey person, const QString&, const QByteArray& rtf) {
    QString address;
    DataGuard([&] {
      TTable l;
      l.setDatabaseName(QStringLiteral("dbKLDS"));
      l.setTableName(QStringLiteral("LCLIENT"));
      l.Open();
      if (l.FindKey({person.ClientID, person.DependentID})) address = l.FieldByName(QStringLiteral("Email"))->AsString().trimmed();
    });
    auto* f = CreateForm<TfmEmail2Cnote>(owner);
    if (!address.isEmpty()) f->EditTo->setPlainText(address);
    RichDocument doc;
    doc.loadRtf(rtf);
    f->wpMemo->setDocument(doc);
    f->ShowModal();
    f->Free();
  });
}
