/*
 * A modal record dialog for the row of whatever dataset the opener puts into DScontainer. FormShow
 * puts that row into insert (EditMode 3) or edit, OK writes the editors into the row and posts it,
 * and FormCloseQuery cancels the row when no post succeeded. posted_ records a successful post, so
 * closing after OK leaves the row alone. The destructor clears the global fmContainerEdit only
 * while it still points at this dialog.
 */
#include "clients/images/container_edit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_link.h"

TfmContainerEdit* fmContainerEdit = nullptr;

TfmContainerEdit::TfmContainerEdit(QWidget* owner) : TRecordForm(owner) {
  setObjectName(QStringLiteral("fmContainerEdit"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  v->addLayout(f);
  auto edit = [&](const char* name, const char* field, const char* caption) {
    auto* e = Named(new TDBEdit(this), name, QString::fromLatin1(caption));
    e->setDataSource(&DScontainer);
    e->setDataField(QLatin1String(field));
    f->addRow(QString::fromLatin1(caption), e);
    return e;
  };
  DescriptionEdit = edit("DescriptionEdit", "ImageDesc", "Description");
  KeyWordsEdit = edit("KeyWordsEdit", "KeyWords", "Key Words");
  TimeStampEdit = edit("TimeStampEdit", "ImageDate", "Time Stamp");
  TimeStampEdit->setReadOnly(true);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  OKBtn->setDefault(true);
  bar->addWidget(OKBtn);
  bar->addWidget(CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  SetCancelButton(CancelBtn);
  resize(460, 150);
}

TfmContainerEdit::~TfmContainerEdit() {
  if (fmContainerEdit == this) fmContainerEdit = nullptr;
}

void TfmContainerEdit::FormShow() {
  TDataSet* ds = DScontainer.DataSet();
  if (!ds) return;
  // Any EditMode other than 3 opens the row for editing.
  if (EditMode == 3) {
    SetCaption(QStringLiteral("Image Container Add"));
    DataGuard([ds] { ds->Insert(); });
  } else {
    SetCaption(QStringLiteral("Image Container Edit"));
    DataGuard([ds] { ds->Edit(); });
  }
  DescriptionEdit->setFocus();
}

void TfmContainerEdit::OKBtnClick() {
  TDataSet* ds = DScontainer.DataSet();
  if (!ds) return;
  // A failed post (a second container of the owner with this description)
  // shows the engine's message; the row stays in insert or edit state.
  const bool ok = DataGuard([ds] {
    // Flushing editor contents into the fields comes before the post, so text still in an edit box
    // is saved too.
    ds->DataEvent(deUpdateRecord);
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Post();
  });
  if (!ok) return;
  posted_ = true;
  SetModalResult(mrOk);
}

void TfmContainerEdit::FormCloseQuery(bool& canClose) {
  (void)canClose;
  TDataSet* ds = DScontainer.DataSet();
  if (!posted_ && ds && (ds->State() == dsEdit || ds->State() == dsInsert)) DataGuard([ds] { ds->Cancel(); });
}
