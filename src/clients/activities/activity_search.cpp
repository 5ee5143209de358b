/*
 * Lists the activities whose description matches a LIKE pattern, joined to the contact's search
 * name and sorted by date and time. The pattern is limited to one user when UserName is set.
 * FormShow rebuilds and opens the query each time the form appears. Go To or a double click stores
 * the current row's UniqueID in FoundUniqueID and closes with OK. Cancel closes without storing
 * anything.
 */
#include "clients/activities/activity_search.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "clients/activities/activity_common.h"
#include "platform/db/db_error.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"

TfmActivitySearch::TfmActivitySearch(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmActivitySearch"));
  SetCaption(QStringLiteral("Activity Search"));
  HelpContext = kActivityHelpContext;
  qResult.Name = QStringLiteral("qResult");
  qResult.setDatabaseName(QStringLiteral("dbCONTACT"));
  DSresult.setDataSet(&qResult);
  AddActivityTexts(qResult, {"TypeStr"});
  RxDBGrid1 = Named(new TDBGrid(this), "RxDBGrid1", QStringLiteral("Activities found"));
  RxDBGrid1->setReadOnly(true);
  RxDBGrid1->OnGetCellParams = TDBGrid::ActivityCellParams();
  // A double click stores the row and closes, just as Go To does.
  RxDBGrid1->OnDblClick = [this] {
    GoBtnClick();
    SetModalResult(mrOk);
  };
  GoBtn = Named(new QPushButton(QStringLiteral("&Go To"), this), "GoBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  SetCancelButton(CancelBtn);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(GoBtn);
  b->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(RxDBGrid1, 1);
  v->addLayout(b);
  connect(GoBtn, &QPushButton::clicked, this, [this] {
    GoBtnClick();
    SetModalResult(mrOk);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(640, 360);
}

TfmActivitySearch::~TfmActivitySearch() = default;

void TfmActivitySearch::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("ActivitySearchWindow"));
  storage_->SetActive(true);
}

void TfmActivitySearch::FormShow() {
  // The SQL is rebuilt on every show so that the WHERE clause follows the current UserName. The
  // query is closed first so that the new text takes effect.
  qResult.Close();
  qResult.SQL().clear();
  qResult.SQL() << QStringLiteral("SELECT a.*,b.clientid,b.dependentid,b.searchname FROM")
                << QStringLiteral("\":dbcontact:activity\"  AS a JOIN \":dbklds:lclient\" as b")
                << QStringLiteral("ON a.clientid = b.clientid and a.dependentid = b.dependentid");
  // The user test is added only when a user is set. Without one, the description pattern alone
  // decides, across all users.
  if (!UserName.isEmpty())
    qResult.SQL() << QStringLiteral("WHERE a.username = :user") << QStringLiteral("AND a.description LIKE :pattern");
  else
    qResult.SQL() << QStringLiteral("WHERE a.description LIKE :pattern");
  qResult.SQL() << QStringLiteral("ORDER BY adate,atime");
  // SearchPattern is bound exactly as given, so the caller supplies any % wildcards.
  qResult.ParamByName(QStringLiteral("pattern"))->setAsString(SearchPattern);
  if (!UserName.isEmpty()) qResult.ParamByName(QStringLiteral("user"))->setAsString(UserName);
  try {
    // On failure the message is shown and the method returns before the grid gets a source or
    // columns, so the list stays blank.
    qResult.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // Display formats can be set only once the query is open and its fields exist. FindField skips a
  // missing column instead of raising.
  if (TField* f = qResult.FindField(QStringLiteral("ADate"))) f->setDisplayFormat(QStringLiteral("mmm d, yyyy"));
  if (TField* f = qResult.FindField(QStringLiteral("ATime"))) f->setDisplayFormat(QStringLiteral("h:mm a/p"));
  RxDBGrid1->setDataSource(&DSresult);
  RxDBGrid1->setColumns(WithActivityTexts({{QStringLiteral("Description"), QStringLiteral("Description")},
                                           {QStringLiteral("ADate"), QStringLiteral("Date")},
                                           {QStringLiteral("ATime"), QStringLiteral("Time")},
                                           {QStringLiteral("TypeStr"), QStringLiteral("Type")},
                                           {QStringLiteral("searchname"), QStringLiteral("Name")},
                                           {QStringLiteral("UserName"), QStringLiteral("User")}}));
}

void TfmActivitySearch::GoBtnClick() {
  // A closed or empty result yields 0, and the calendar treats 0 as nothing found.
  FoundUniqueID = qResult.Active() && !qResult.IsEmpty() ? qResult.FieldByName(QStringLiteral("UniqueID"))->AsInteger() : 0;
}
