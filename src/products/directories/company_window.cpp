/*
 * Runs the company editor over the COMPANY table, with two tab pages of bound edits, a navigator
 * and an incremental search box that moves to the nearest row as text is typed. Every post stamps
 * LastChanged with the current time. A double-click on either panel asks for a scaling value and
 * stores it as both panels' tag, which the form storage keeps. Closing cancels a pending edit,
 * closes the tables and frees the window.
 */
#include "products/directories/company_window.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/zipcodes/zip_lookup.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/directories/directory_fields.h"

TfmCompanyEdit* fmCompanyEdit = nullptr;

TfmCompanyEdit::TfmCompanyEdit(QWidget* owner)
    : TForm(owner),
      DBcompany(std::make_unique<TTable>()),
      DScompany(std::make_unique<TDataSource>()),
      Zips(std::make_unique<TZipLookup>()) {
  setObjectName(QStringLiteral("fmCompanyEdit"));
  SetCaption(QStringLiteral("Company Information"));
  HelpContext = kCompanyEditHelpContext;
  DeclareTables({{*DBcompany, "dbKLDS", "COMPANY"}});
  DBcompany->BeforePost = [](TDataSet& ds) {
    ds.FieldByName(QStringLiteral("LastChanged"))->setAsDateTime(QDateTime::currentDateTime());
  };
  CascadeNameChanges(*DBcompany, 1, QStringLiteral("Name"));
  DScompany->setDataSet(DBcompany.get());
  TDataSource* src = DScompany.get();

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  SearchEdit = Named(new QLineEdit(this), "SearchEdit", QStringLiteral("Incremental Search"));
  SearchEdit->setToolTip(QStringLiteral("Incremental Search"));
  SearchEdit->setPlaceholderText(QStringLiteral("Incremental Search"));
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  top->addWidget(SearchEdit, 1);
  top->addWidget(CloseBtn);
  outer->addLayout(top);

  PageControl1 = Named(new QTabWidget(this), "PageControl1", QStringLiteral("Company Information"));
  PanelGeneral = Named(new QWidget, "PanelGeneral", QStringLiteral("General"));
  PanelMore = Named(new QWidget, "PanelMore", QStringLiteral("More"));
  PageControl1->addTab(PanelGeneral, QStringLiteral("&1 General"));
  PageControl1->addTab(PanelMore, QStringLiteral("&2 More"));
  outer->addWidget(PageControl1, 1);

  auto* g = new QGridLayout(PanelGeneral);
  int r = 0;
  AddFieldEdit(g, r++, 0, src, "Name", "Company Name", "DBEditName");
  AddFieldEdit(g, r, 0, src, "Contact1", "Contact 1", "DBEditContact1");
  AddFieldEdit(g, r++, 1, src, "Title1", "Title", "DBEditTitle1");
  AddFieldEdit(g, r++, 0, src, "Greeting1", "Greeting", "DBEditGreeting1");
  AddFieldEdit(g, r, 0, src, "Contact2", "Contact 2", "DBEditContact2");
  AddFieldEdit(g, r++, 1, src, "Title2", "Title", "DBEditTitle2");
  AddFieldEdit(g, r++, 0, src, "Greeting2", "Greeting", "DBEditGreeting2");
  r = AddAddressRows(g, r, src);
  r = AddPhoneRows(g, r, src);
  g->setRowStretch(r, 1);

  auto* m = new QGridLayout(PanelMore);
  r = 0;
  r = AddAddressRows(m, r, src, true);
  AddPrintAltBox(m, r++, src);
  AddFieldEdit(m, r, 0, src, "PreferredPhone", "Preferred Phone", "DBEditPreferredPhone");
  AddFieldEdit(m, r++, 1, src, "PreferredPhoneName", "Phone Name", "DBEditPreferredPhoneName");
  AddFieldEdit(m, r++, 0, src, "Tag", "Tag", "DBEditTag");
  m->setRowStretch(r, 1);

  DBNavigator1 = Named(new TDBNavigator(this), "DBNavigator1", QStringLiteral("Navigator"));
  DBNavigator1->setDataSource(src);
  outer->addWidget(DBNavigator1);
  SetCancelButton(CloseBtn);
  resize(620, 520);

  // The form filters both panels' events so that a double-click on either one reaches
  // PanelDblClick.
  PanelGeneral->installEventFilter(this);
  PanelMore->installEventFilter(this);
  connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });

  // The panels' scaling (the navigator is as high as its buttons).
  FormStorage1 = new TFormStorage(this, QStringLiteral("CompanyInformationWindow"));
  FormStorage1->KeepScaling(PanelGeneral);
  FormStorage1->KeepScaling(PanelMore);
}

TfmCompanyEdit::~TfmCompanyEdit() = default;

void TfmCompanyEdit::FormCreate() {
  // Both tables are open before WatchAddressZips links them; the window then starts on the first
  // row and the first page.
  Zips->Open();
  DBcompany->Open();
  WatchAddressZips(*DBcompany, *Zips);
  DBcompany->First();
  FormStorage1->SetActive(true);
  PageControl1->setCurrentIndex(0);
}

void TfmCompanyEdit::SearchEditChange() {
  const QString text = SearchEdit->text();
  // Empty text, a closed table or an edit in progress leaves the position unchanged, so a search
  // never moves away from a pending edit.
  if (text.isEmpty() || !DBcompany->Active() || DBcompany->State() != dsBrowse) return;
  DBcompany->FindNearest({text});
}

void TfmCompanyEdit::PanelDblClick() {
  // The current value is read from PanelGeneral's tag; a cancelled prompt returns no value and
  // changes nothing. Both panels always get the same value.
  const auto v = AskControlScaling(ObjectTag(PanelGeneral), QString::fromLatin1(kScalingCloseAndReopen));
  if (!v) return;
  SetObjectTag(PanelGeneral, *v);
  SetObjectTag(PanelMore, *v);
}

bool TfmCompanyEdit::eventFilter(QObject* watched, QEvent* e) {
  // The double-click is consumed; every other event goes to the base form's filter.
  if (e->type() == QEvent::MouseButtonDblClick && (watched == PanelGeneral || watched == PanelMore)) {
    PanelDblClick();
    return true;
  }
  return TForm::eventFilter(watched, e);
}

void TfmCompanyEdit::FormClose(TCloseAction& action) {
  // A pending edit or insert is cancelled, never posted.
  if (DBcompany->Active() && (DBcompany->State() == dsEdit || DBcompany->State() == dsInsert)) DBcompany->Cancel();
  DBcompany->Close();
  Zips->Close();
  // caFree makes the window free itself once it is closed.
  action = caFree;
}
