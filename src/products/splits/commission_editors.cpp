/*
 * Edits one commission split row in one dialog class that serves three kinds, 1 policy, 2 annuity
 * and 3 stock/fund, building its pages and bound controls in code from the kind. Every control is
 * bound to DScomm, whose data set the caller supplies, and is recorded in controls_ by field name.
 * FormShow starts an append or an edit once and snapshots every field value. Save pushes the typed
 * text into the fields, optionally copies the row to the kind's commission library, and closes
 * with mrOk. FormCloseQuery compares the row with the snapshot and asks before changes are
 * dropped. The Library and agent-list buttons open other dialogs and copy a template or an agent
 * name back while the row is being edited.
 */
#include "products/splits/commission_editors.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/reflists/lookup_edit_dialog.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "products/splits/commission_library.h"

namespace {

// addEdit makes a check box, a date edit, a currency edit or a plain edit from this value.
enum TControlKind { ckEdit, ckCheck, ckDate, ckMoney };

// Help pages of the three editors: this one for policies, the next two for
// annuities and stocks.
constexpr int kCommEditHelpContext = 3000;

// Indexed by kind - 1.
const char* const kCaptions[] = {"Policy Commission Information", "Annuity Commission Information",
                                 "Stock/Fund Commission Information"};

}  // namespace

// kind must be 1 to 3, since names and captions are indexed by kind - 1. It also gives help pages
// 3000 to 3002 and picks the library table through CommLibraryTableName.
TfmCommEdit::TfmCommEdit(int kind, QWidget* owner) : TRecordForm(owner), kind_(kind) {
  static const char* const names[] = {"fmPcommEdit", "fmAcommEdit", "fmScommEdit"};
  setObjectName(QLatin1String(names[kind - 1]));
  SetCaption(QLatin1String(kCaptions[kind - 1]));
  HelpContext = kCommEditHelpContext + kind - 1;
  DBcomagent.setDatabaseName(QStringLiteral("dbKLDS"));
  DBcomagent.setTableName(QStringLiteral("COMAGENT"));
  DScomagent.setDataSet(&DBcomagent);
  DBcommlib.setDatabaseName(QStringLiteral("dbKLDS"));
  DBcommlib.setTableName(CommLibraryTableName(kind));
  DScommlib.setDataSet(&DBcommlib);

  auto* lay = new QVBoxLayout(this);
  auto* agentPanel = new QWidget(this);
  agentPanel->setObjectName(QStringLiteral("AgentPanel"));
  auto* ag = new QGridLayout(agentPanel);
  ag->setContentsMargins(0, 0, 0, 0);
  auto* agentLabel = new QLabel(QStringLiteral("&Agent"), agentPanel);
  // Lists the names in COMAGENT and stores the chosen Name in the row's Agent field.
  AgentCombo = Named(new TDBLookupComboBox(agentPanel), "DBLookupComboAgent", QStringLiteral("Agent"));
  AgentCombo->setDataSource(&DScomm);
  AgentCombo->setDataField(QStringLiteral("Agent"));
  AgentCombo->setListSource(&DScomagent);
  AgentCombo->setKeyField(QStringLiteral("Name"));
  AgentCombo->setListField(QStringLiteral("Name"));
  agentLabel->setBuddy(AgentCombo);
  controls_.insert(QStringLiteral("Agent"), AgentCombo);
  AgentListBtn = Named(new QToolButton(agentPanel), "AgentListBtn", QStringLiteral("Add/Edit/Delete Agent Names"));
  AgentListBtn->setText(QStringLiteral("..."));
  AgentListBtn->setToolTip(QStringLiteral("Add/Edit/Delete Agent Names"));
  // AgentListBtnClick passes this tag to PickReferenceEntry to pick the list it edits.
  SetObjectTag(AgentListBtn, 3);
  ag->addWidget(agentLabel, 0, 0);
  ag->addWidget(AgentCombo, 0, 1);
  ag->addWidget(AgentListBtn, 0, 2);
  // addEdit fills col and col + 1, so these take columns 3-4 and 5-6, after the agent combo and
  // its button.
  addEdit(agentPanel, ag, 0, 3, QStringLiteral("AgentNo"), QStringLiteral("Agent &#"));
  addEdit(agentPanel, ag, 0, 5, QStringLiteral("Split"), QStringLiteral("Spli&t"));
  lay->addWidget(agentPanel);

  PageControl1 = Named(new QTabWidget(this), "PageControl1", QStringLiteral("Commission"));
  lay->addWidget(PageControl1, 1);

  // Page 1: rates, the kind's extra fields, payment and the buttons.
  auto* general = ratePage("&1 General", "Commission &Rates Years 1 to 10+", "C_y", kind == 1);
  // ratePage always builds a QVBoxLayout holding the rate group and a stretch, so this cast holds.
  // The kind's extra fields go in below the rate group, and r counts their rows.
  auto* gl = static_cast<QVBoxLayout*>(general->layout());
  auto* extra = new QGridLayout;
  int r = 0;
  if (kind == 1) {
    addEdit(general, extra, r++, 0, QStringLiteral("AddlSumPct"), QStringLiteral("Additional S&um"));
    addEdit(general, extra, r++, 0, QStringLiteral("AdvanceRate"), QStringLiteral("Ad&vance Rate, Year 1"));
    addEdit(general, extra, r++, 0, QStringLiteral("Annualize"), QStringLiteral("A&nnualization"), ckCheck);
  } else {
    addEdit(general, extra, r++, 0, QStringLiteral("Bonus"), QStringLiteral("&Bonus"));
    if (kind == 3) addEdit(general, extra, r++, 0, QStringLiteral("TwelveB1Fees"), QStringLiteral("12 &B-1"));
  }
  addEdit(general, extra, r++, 0, QStringLiteral("Paid"), QStringLiteral("Commission &Paid"), ckCheck);
  addEdit(general, extra, r++, 0, QStringLiteral("PaidDate"), QStringLiteral("&Date Paid"), ckDate);
  if (kind == 1) addEdit(general, extra, r++, 0, QStringLiteral("FlatRate"), QStringLiteral("&Flat Amount"), ckMoney);
  gl->addLayout(extra);
  gl->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  CommLibBtn = Named(new QPushButton(QStringLiteral("&Library"), general), "CommLibBtn");
  SaveBtn = Named(new QPushButton(QStringLiteral("&Save"), general), "SaveBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), general), "CancelBtn");
  HelpBtn = Named(new QPushButton(QStringLiteral("&Help"), general), "HelpBtn");
  for (QPushButton* b : {CommLibBtn, SaveBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  gl->addLayout(buttons);

  // Only policies get a Lump Sum page, which is why the override tab is 3 for policies and 2
  // otherwise.
  if (kind == 1) ratePage("&2 Lump Sum", "Commission &Rates Years 1 to 10+", "Ls_y", true);

  // The override page.
  auto* over = ratePage(kind == 1 ? "&3 Override" : "&2 Override",
                        kind == 2 ? "Override Rates Years 1 to 10+" : "Override &Rates Years 1 to 10+", "Or_y", false);
  // The Compute Override check goes at position 0 and the method group at 1, above the rate group
  // that ratePage added.
  auto* ol = static_cast<QVBoxLayout*>(over->layout());
  auto* og = new QGridLayout;
  addEdit(over, og, 0, 0, QStringLiteral("Override"),
          kind == 2 ? QStringLiteral("&Compute Override") : QStringLiteral("Compute &Override"), ckCheck);
  ol->insertLayout(0, og);
  auto* method = Named(new QGroupBox(kind == 1 ? QStringLiteral("Override Method") : QStringLiteral("Override &Method"),
                                     over),
                       "OverrideMethodGroup", QStringLiteral("Override Method"));
  auto* ml = new QHBoxLayout(method);
  auto* byPremium = Named(new QRadioButton(kind == 1 ? QStringLiteral(" % of &Premium") : QStringLiteral("% of Premium"),
                                           method),
                          "OverrideMethodP");
  auto* byCommission = Named(
      new QRadioButton(kind == 1 ? QStringLiteral(" % of &Commission") : QStringLiteral("% of Commission"), method),
      "OverrideMethodC");
  ml->addWidget(byPremium);
  ml->addWidget(byCommission);
  ol->insertWidget(1, method);
  controls_.insert(QStringLiteral("OverrideMethod"), method);
  // Checks the radio that matches OverrideMethod, "P" or "C". Auto-exclusive is off while setting,
  // because Qt will not uncheck the last checked exclusive button; this lets both show unchecked
  // for any other value or a closed table.
  auto showMethod = [this, byPremium, byCommission] {
    TDataSet* t = DScomm.DataSet();
    TField* f = t && t->Active() ? t->FindField(QStringLiteral("OverrideMethod")) : nullptr;
    const QString v = f ? f->AsString() : QString();
    for (QRadioButton* b : {byPremium, byCommission}) b->setAutoExclusive(false);
    byPremium->setChecked(v == QLatin1String("P"));
    byCommission->setChecked(v == QLatin1String("C"));
    for (QRadioButton* b : {byPremium, byCommission}) b->setAutoExclusive(true);
  };
  connect(&DScomm, &TDataSource::dataChanged, this, showMethod);
  connect(&DScomm, &TDataSource::dataSetChanged, this, showMethod);
  connect(&DScomm, &TDataSource::scrolled, this, showMethod);
  // The code is written only while the row is being edited or inserted.
  auto pick = [this](const char* code) {
    TDataSet* t = DScomm.DataSet();
    if (!t || (t->State() != dsEdit && t->State() != dsInsert)) return;
    DataGuard([t, code] { t->FieldByName(QStringLiteral("OverrideMethod"))->setAsString(QLatin1String(code)); });
  };
  connect(byPremium, &QRadioButton::clicked, this, [pick] { pick("P"); });
  connect(byCommission, &QRadioButton::clicked, this, [pick] { pick("C"); });
  if (kind == 1) {
    auto* ls = new QGroupBox(QStringLiteral("L.S. Override Rates Years 1 to 10+"), over);
    ls->setObjectName(QStringLiteral("OrLsGroup"));
    auto* lg = new QGridLayout(ls);
    // Lays out 11 fields, years 1 to 10 and 10+, in 6 rows and two column pairs. For example, y =
    // 8 gives row (7 % 6) = 1 and column (7 / 6) * 2 = 2.
    for (int y = 1; y <= 11; ++y) {
      const QString field = y <= 10 ? QStringLiteral("OrLs_y%1").arg(y) : QStringLiteral("OrLs_y10plus");
      addEdit(ls, lg, (y - 1) % 6, (y - 1) / 6 * 2, field, y <= 10 ? QString::number(y) : QStringLiteral("10+"));
    }
    // Inserted before the last item, the page's stretch, so these stay above the empty space.
    ol->insertWidget(ol->count() - 1, ls);
    auto* ag2 = new QGridLayout;
    addEdit(over, ag2, 0, 0, QStringLiteral("OrAddlSum_y1"), QStringLiteral("Additional &Sum Year 1"));
    ol->insertLayout(ol->count() - 1, ag2);
  }

  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(CommLibBtn, &QPushButton::clicked, this, [this] { CommLibBtnClick(); });
  connect(AgentListBtn, &QToolButton::clicked, this, [this] { AgentListBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
  SetCancelButton(CancelBtn);
  PageControl1->setCurrentIndex(0);
}

// Builds a tab with one group of eleven rate edits named prefix1 to prefix10 and prefix10plus, for
// example "C_y3" and "C_y10plus". The last label reads "Years Past 10" when yearsLabel is set,
// otherwise "10+". The tab is named TabSheet plus its 1-based position.
QWidget* TfmCommEdit::ratePage(const char* caption, const char* groupCaption, const char* prefix, bool yearsLabel) {
  auto* page = new QWidget(PageControl1);
  page->setObjectName(QStringLiteral("TabSheet%1").arg(PageControl1->count() + 1));
  page->setAccessibleName(AccessibleCaption(QLatin1String(caption)));
  auto* pl = new QVBoxLayout(page);
  auto* group = new QGroupBox(QLatin1String(groupCaption), page);
  group->setObjectName(QLatin1String(prefix) + QStringLiteral("Group"));
  group->setAccessibleName(AccessibleCaption(QLatin1String(groupCaption)));
  auto* g = new QGridLayout(group);
  for (int y = 1; y <= 11; ++y) {
    const QString field = y <= 10 ? QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(y)
                                  : QLatin1String(prefix) + QStringLiteral("10plus");
    const QString label = y <= 10 ? QString::number(y) : (yearsLabel ? QStringLiteral("&Years Past 10") : QStringLiteral("10+"));
    addEdit(group, g, (y - 1) % 6, (y - 1) / 6 * 2, field, label);
  }
  pl->addWidget(group);
  pl->addStretch();
  PageControl1->addTab(page, QLatin1String(caption));
  return page;
}

// A check box spans both cells of its pair. The other kinds put a buddy label at col and the edit
// at col + 1. Every control is recorded in controls_ by field, which SplitChanged and
// flushControls walk.
QWidget* TfmCommEdit::addEdit(QWidget* parent, QGridLayout* g, int row, int col, const QString& field,
                              const QString& label, int kind) {
  QWidget* w = nullptr;
  if (kind == ckCheck) {
    auto* c = new TDBCheckBox(label, parent);
    c->setDataSource(&DScomm);
    c->setDataField(field);
    Named(c, QString(QStringLiteral("DBCheckBox") + field), label);
    g->addWidget(c, row, col, 1, 2);
    w = c;
  } else {
    TDBCustomEdit* e = nullptr;
    if (kind == ckDate)
      e = new TDBDateEdit(parent);
    else if (kind == ckMoney)
      e = new TDBCurrencyEdit(parent);
    else
      e = new TDBEdit(parent);
    e->setDataSource(&DScomm);
    e->setDataField(field);
    Named(e, QString(QStringLiteral("DBEdit") + field), label);
    auto* l = new QLabel(label, parent);
    l->setBuddy(e);
    g->addWidget(l, row, col);
    g->addWidget(e, row, col + 1);
    w = e;
  }
  controls_.insert(field, w);
  return w;
}

// Each table opens in its own DataGuard, so a failure on one still lets the other open. The agent
// list is reloaded after COMAGENT opens.
void TfmCommEdit::FormCreate() {
  DataGuard([this] { DBcomagent.Open(); });
  DataGuard([this] { DBcommlib.Open(); });
  AgentCombo->ReloadList();
}

void TfmCommEdit::FormShow() {
  // The split is started once per opening: coming back from the library or
  // the agent list starts nothing.
  if (started_) return;
  started_ = true;
  TDataSet* t = DScomm.DataSet();
  if (!t || !t->Active()) return;
  DataGuard([&] {
    // EditMode 3 appends a row keyed to the product with Split 100; any other mode edits the
    // current row.
    if (EditMode == 3) {
      t->Append();
      t->FieldByName(QStringLiteral("ClientID"))->setAsInteger(ClientID);
      t->FieldByName(QStringLiteral("DependentID"))->setAsInteger(DependentID);
      t->FieldByName(QStringLiteral("SequenceNo"))->setAsInteger(SequenceNo);
      t->FieldByName(QStringLiteral("Split"))->setAsFloat(100);
    } else {
      t->Edit();
    }
  });
  // The snapshot is taken after Append sets its values, so those starting values do not count as
  // changes.
  snapshot_.clear();
  for (const auto& f : t->FieldList()) snapshot_ << f->Value();
}

// Counts as changed when a field differs from its snapshot value or a bound control holds typed
// text not yet written to its field. It is never changed outside edit or insert.
bool TfmCommEdit::SplitChanged() const {
  TDataSet* t = DScomm.DataSet();
  if (!t || (t->State() != dsEdit && t->State() != dsInsert)) return false;
  for (int i = 0; i < t->FieldCount() && i < snapshot_.size(); ++i)
    if (t->Fields(i)->Value() != snapshot_[i]) return true;
  for (QWidget* w : controls_)
    if (auto* c = dynamic_cast<TDataControl*>(w); c && c->DataLink().IsModified()) return true;
  return false;
}

// Writes each control's text into its field. The first refused value stops this and returns false,
// so Save leaves the dialog open.
bool TfmCommEdit::flushControls() {
  for (QWidget* w : controls_)
    if (auto* c = dynamic_cast<TDataControl*>(w))
      if (!c->UpdateData()) return false;
  return true;
}

// The library copy is made only for a non-blank name and an open library. mrOk is set whether or
// not a copy was made.
void TfmCommEdit::SaveBtnClick() {
  if (!flushControls()) return;
  TDataSet* t = DScomm.DataSet();
  if (MessageDlg(QString::fromLatin1(kSaveToLibrary), mtInformation, mbYesNo) == mrYes && t) {
    QString name;
    if (InputQuery(QStringLiteral("Commission Library"), QStringLiteral("Enter Name"), name) &&
        !name.trimmed().isEmpty() && DBcommlib.Active()) {
      // One post: a refused name (already in the library) leaves no
      // half-written template behind.
      if (!DataGuard([&] {
            DBcommlib.Append();
            DBcommlib.FieldByName(QStringLiteral("Description"))->setAsString(name);
            DataToTemplate(kind_, *t, DBcommlib);
          }))
        DBcommlib.Cancel();
    }
  }
  SetModalResult(mrOk);
}

void TfmCommEdit::CancelBtnClick() { SetModalResult(mrCancel); }

// Closing with mrOk never asks, and neither does closing an unchanged row.
void TfmCommEdit::FormCloseQuery(bool& canClose) {
  // Cancel, Escape and the window's close box all ask before changes go.
  if (ModalResult() == mrOk || !SplitChanged()) return;
  canClose = MessageDlg(QString::fromLatin1(kDiscardChanges), mtConfirmation, mbYesNo) == mrYes;
}

// The library list works on this dialog's DBcommlib. The chosen template is copied into the row
// only on OK and while the row is being edited or inserted.
void TfmCommEdit::CommLibBtnClick() {
  TDataSet* t = DScomm.DataSet();
  if (!t || !DBcommlib.Active()) return;
  TfmCommLibList* lib = CreateForm<TfmCommLibList>(this);
  lib->DSpcomml.setDataSet(&DBcommlib);
  const bool chosen = lib->ShowModal() == mrOk;
  if (chosen && (t->State() == dsEdit || t->State() == dsInsert))
    DataGuard([&] { TemplateToData(kind_, DBcommlib, *t); });
  lib->Free();
}

// changed reports edits made in the list. The agent table and combo are reloaded when anything
// changed or a name was picked, so new names appear. The picked name goes into Agent only while
// the row is being edited or inserted.
void TfmCommEdit::AgentListBtnClick() {
  QString entry;
  bool changed = false;
  const bool picked = PickReferenceEntry(this, ObjectTag(AgentListBtn), entry, &changed);
  if (changed || picked) {
    DataGuard([this] { DBcomagent.Refresh(); });
    AgentCombo->ReloadList();
  }
  TDataSet* t = DScomm.DataSet();
  if (picked && t && (t->State() == dsEdit || t->State() == dsInsert))
    DataGuard([&] { t->FieldByName(QStringLiteral("Agent"))->setAsString(entry); });
}

// Only the two lookup tables opened in FormCreate are closed here. DScomm's data set is left to
// the caller.
void TfmCommEdit::FormClose(TCloseAction& action) {
  (void)action;
  DBcomagent.Close();
  DBcommlib.Close();
}
