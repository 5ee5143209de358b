/*
 * Builds and runs the agent/representative editor: a General tab of bound edits and a Notes tab
 * whose rich-text panel is bound to the row's Comments field. Every control is fed from COMAGENT
 * through DScomagent. COMPANY is opened read-only, and a zip lookup watches the address fields.
 * The tables open in FormCreate rather than in the constructor, and they close in FormClose after
 * any pending edit is cancelled. A timer taken from the main window's timer list is handed to the
 * notes panel, runs only while this window is active and is detached in the destructor.
 */
#include "products/directories/agent_rep_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "core/zipcodes/zip_lookup.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "products/directories/directory_fields.h"
#include "products/editors/editor_parts.h"

namespace {
const char* const kPhoneMask = "!999-999-9999;1;_";
}

TfmComAgentEdit::TfmComAgentEdit(QWidget* owner)
    : TForm(owner),
      DBcomagent(std::make_unique<TTable>()),
      DBcompany(std::make_unique<TTable>()),
      DScomagent(std::make_unique<TDataSource>()),
      Zips(std::make_unique<TZipLookup>()) {
  setObjectName(QStringLiteral("fmComAgentEdit"));
  SetCaption(QStringLiteral("Agent/Representative Information"));
  HelpContext = kComAgentEditHelpContext;
  DeclareTables({
      {*DBcomagent, "dbKLDS", "COMAGENT"},
      {*DBcompany, "dbKLDS", "COMPANY", {.readOnly = true}},
  });
  DBcomagent->BeforePost = [this](TDataSet& ds) {
    TField* tag = ds.FieldByName(QStringLiteral("Tag"));
    // Tag is upper-cased before every post, whatever wrote it, and the notes panel stores its text
    // into the row so that the text posts with it.
    if (!tag->IsNull() && tag->AsString() != tag->AsString().toUpper()) tag->setAsString(tag->AsString().toUpper());
    Notes->Store();
  };
  CascadeNameChanges(*DBcomagent, 3, QStringLiteral("Name"));
  DScomagent->setDataSet(DBcomagent.get());
  TDataSource* src = DScomagent.get();
  connect(src, &TDataSource::dataChanged, this, [this](TField* f) {
    // Only data changes that are not tied to a single field, and only while browsing, reload the
    // notes from the current row.
    if (!f && DBcomagent->Active() && DBcomagent->State() == dsBrowse) Notes->Load();
  });

  auto* outer = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1", QStringLiteral("Agent/Representative Information"));
  TabGeneral = Named(new QWidget, "TabGeneral", QStringLiteral("General"));
  TabNotes = Named(new QWidget, "TabNotes", QStringLiteral("Notes"));
  PageControl1->addTab(TabGeneral, QStringLiteral("&1 General"));
  PageControl1->addTab(TabNotes, QStringLiteral("&2 Notes"));
  outer->addWidget(PageControl1, 1);

  auto* g = new QGridLayout(TabGeneral);
  int r = 0;
  AddFieldEdit(g, r++, 0, src, "Name", "Name", "DBEditName");
  AddFieldEdit(g, r, 0, src, "Company", "Company", "DBEditCompany");
  CompanyBtn = Named(new QPushButton(QStringLiteral("Company"), TabGeneral), "CompanyBtn");
  // CompanyBtnClick passes this tag to PickReferenceEntry to choose the list offered.
  SetObjectTag(CompanyBtn, 1);
  g->addWidget(CompanyBtn, r++, 2);
  AddFieldEdit(g, r, 0, src, "DealerNo", "Dealer #", "DBEditDealerNo");
  AddFieldEdit(g, r++, 1, src, "BranchNo", "Branch #", "DBEditBranchNo");
  AddFieldEdit(g, r, 0, src, "AgentNo", "Agent #", "DBEditAgentNo");
  AddFieldEdit(g, r++, 1, src, "Title", "Title", "DBEditTitle");
  AddFieldEdit(g, r++, 0, src, "Greeting", "Greeting", "DBEditGreeting");
  // AddAddressRows returns the next free row, so the alternate address continues below the address
  // block.
  r = AddAddressRows(g, r, src);
  AddFieldEdit(g, r, 0, src, "Aaddress1", "Alternate Address", "DBEditAaddress1");
  AddFieldEdit(g, r++, 1, src, "Aaddress2", "Alternate Address 2", "DBEditAaddress2");
  AddFieldEdit(g, r, 0, src, "Acity", "Alternate City", "DBEditAcity");
  AddFieldEdit(g, r++, 1, src, "Astate", "Alternate State", "DBEditAstate");
  AddFieldEdit(g, r, 0, src, "AzipCode", "Alternate Zip", "DBEditAzipCode");
  AddFieldEdit(g, r++, 1, src, "AplusFour", "Alternate +4", "DBEditAplusFour");
  AddPrintAltBox(g, r++, src);
  r = AddPhoneRows(g, r, src);
  // The tag is typed in upper case.
  AddFieldEdit(g, r++, 0, src, "Tag", "Tag", "DBEditTag")->setCharCase(ecUpperCase);
  g->setRowStretch(r, 1);

  // The notes belong to the agent's row (its Comments), as a bound memo.
  Notes = new editors::TFieldNotes(*src, QStringLiteral("Comments"), QLatin1String(kCommissionAgentNotes),
                                   QStringLiteral("WPT"), TabNotes);
  WPT = Notes->Panel;
  WPT->setAccessibleName(QStringLiteral("Notes"));
  WPT->mergePrintAvailable = true;
  WPT->setMergeRow(nullptr, TMergeRowKind::None);

  auto* bottom = new QHBoxLayout;
  DBNavigator1 = Named(new TDBNavigator(this), "DBNavigator1", QStringLiteral("Navigator"));
  DBNavigator1->setDataSource(src);
  DBNavigator1->BeforeAction = [this](TNavigateBtn b) {
    // Before an insert the General tab is shown and the notes get their defaults for the new row.
    if (b == nbInsert) {
      PageControl1->setCurrentIndex(0);
      Notes->ApplyDefaults();
    }
  };
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  bottom->addWidget(DBNavigator1, 1);
  bottom->addWidget(CloseBtn);
  outer->addLayout(bottom);
  resize(640, 560);

  connect(CompanyBtn, &QPushButton::clicked, this, [this] { CompanyBtnClick(); });
  FormStorage1 = new TFormStorage(this, QStringLiteral("AgentRepEditWindow"));
  KeepNotesView(*FormStorage1, WPT);
}

TfmComAgentEdit::~TfmComAgentEdit() {
  // The timer belongs to the main window's list, so here it is only disabled and its handler
  // cleared, not deleted.
  if (ComagentCommentsSBTimer) {
    ComagentCommentsSBTimer->SetEnabled(false);
    ComagentCommentsSBTimer->SetOnTimer({});
  }
}

void TfmComAgentEdit::FormCreate() {
  DBcomagent->Open();
  DBcompany->Open();
  Zips->Open();
  // The four phones and the fax share one mask; zip and plus-four get digit masks of five and four
  // places.
  TField* ms[] = {DBcomagent->FieldByName(QStringLiteral("Phone1")), DBcomagent->FieldByName(QStringLiteral("Phone2")),
                  DBcomagent->FieldByName(QStringLiteral("Phone3")), DBcomagent->FieldByName(QStringLiteral("Phone4")),
                  DBcomagent->FieldByName(QStringLiteral("Fax"))};
  for (TField* f : ms) f->setEditMask(QLatin1String(kPhoneMask));
  DBcomagent->FieldByName(QStringLiteral("ZipCode"))->setEditMask(QStringLiteral("00000;1;_"));
  DBcomagent->FieldByName(QStringLiteral("PlusFour"))->setEditMask(QStringLiteral("0000;1;_"));
  WatchAddressZips(*DBcomagent, *Zips);
  if (fmMain && fmMain->RxTimerList1) {
    // The timer is looked up only when the main window and its timer list exist; otherwise it
    // stays null and every timer call in this class is skipped.
    ComagentCommentsSBTimer = fmMain->RxTimerList1->Find(QStringLiteral("ComagentCommentsSBTimer"));
    WPT->takeOverTimer(ComagentCommentsSBTimer, this, false);
  }
  FormStorage1->SetActive(true);
  PageControl1->setCurrentIndex(0);
  // The notes are loaded explicitly once the table is open and positioned on its first row.
  DBcomagent->First();
  Notes->Load();
}

void TfmComAgentEdit::FormShow() { Notes->ApplyDefaults(); }

void TfmComAgentEdit::FormActivate() {
  // The timer runs only while this window is the active one.
  if (ComagentCommentsSBTimer) ComagentCommentsSBTimer->SetEnabled(true);
}

void TfmComAgentEdit::FormDeactivate() {
  if (ComagentCommentsSBTimer) ComagentCommentsSBTimer->SetEnabled(false);
}

void TfmComAgentEdit::CompanyBtnClick() {
  QString entry;
  // The user picks first; the row goes into edit only after an entry is chosen. A closed table, or
  // an empty table in browse state, is left alone.
  if (!PickReferenceEntry(this, ObjectTag(CompanyBtn), entry)) return;
  if (!DBcomagent->Active()) return;
  if (DBcomagent->State() == dsBrowse) {
    if (DBcomagent->IsEmpty()) return;
    DBcomagent->Edit();
  }
  // In insert or edit state the company is written straight into the pending row.
  DBcomagent->FieldByName(QStringLiteral("Company"))->setAsString(entry);
}

void TfmComAgentEdit::FormClose(TCloseAction& action) {
  (void)action;
  if (ComagentCommentsSBTimer) ComagentCommentsSBTimer->SetEnabled(false);
  // Pending edits are discarded, never posted, when the window closes.
  if (DBcomagent->Active() && (DBcomagent->State() == dsEdit || DBcomagent->State() == dsInsert))
    DBcomagent->Cancel();
  DBcomagent->Close();
  DBcompany->Close();
  Zips->Close();
}
