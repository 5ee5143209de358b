/*
 * Shows the CIMAGE containers of one owner. DBcimage is a detail of the owner's data source, and
 * for product owners it is also filtered to the product's kind. Refresh opens, re-reads or closes
 * the table as the owner's dataset becomes ready, and updateStates sets the buttons from the
 * owner's state and the list. Add and Edit run TfmContainerEdit directly on DBcimage, Delete
 * deletes the current row, and afterChange re-reads product lists. Open passes a TImageEditRequest
 * to an opener hook held in a function-local static; the hook stays empty until SetImageEditOpener
 * is called.
 */
#include "clients/images/image_container_tab.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "clients/images/container_edit.h"
#include "core/main/main_window.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {

TImageEditOpener& opener() {
  // The hook is created on first use and shared by every page.
  static TImageEditOpener o;
  return o;
}

// The prefix of the page's button names by owner kind: the client window's
// buttons have none.
QString namePrefix(int fileType) {
  // For example, kind 2 gives "PolicyImageContainerTab" and "PolicyContainerAddBtn", kind 7 gives
  // the "Kind7" prefix, and the client's kind gives plain "ContainerAddBtn".
  switch (fileType) {
    case kImageOwnerClient: return QString();
    case kImageOwnerDependent: return QStringLiteral("Dependent");
    case 2: return QStringLiteral("Policy");
    case 3: return QStringLiteral("Annuity");
    case 4: return QStringLiteral("Stock");
    case 5: return QStringLiteral("VAnnuity");
    case 6: return QStringLiteral("VLife");
    case 11: return QStringLiteral("OAsset");
    case 12: return QStringLiteral("AgentApp");
    default: return QStringLiteral("Kind%1").arg(fileType);
  }
}

QString field(const TDataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name))->AsString(); }

}  // namespace

QString ImageOwnerKindText(int fileType) {
  const QStringList& kinds = ImageTypeStrings();
  // Negative kinds and kinds equal to or beyond the list's size give "ERROR!" instead of reading
  // past the list.
  if (fileType < 0 || fileType >= kinds.size()) return QStringLiteral("ERROR!");
  return kinds.at(fileType);
}

void SetImageEditOpener(TImageEditOpener o) { opener() = std::move(o); }
bool HasImageEditOpener() { return bool(opener()); }
void OpenImageEditor(QWidget* owner, TTable& cimage, const TImageEditRequest& request) {
  if (opener()) opener()(owner, cimage, request);
}

TImageContainerTab::TImageContainerTab(TDataSource& owner, int fileType, QWidget* parent)
    : QWidget(parent), owner_(owner), fileType_(fileType) {
  setObjectName(namePrefix(fileType) + QStringLiteral("ImageContainerTab"));
  // A person's list holds every kind (the person's products' containers
  // too); a product's list only its own kind.
  DeclareTables({{DBcimage, "dbIMAGING", "CIMAGE",
                  {.name = "DBcimage", .master = &owner_,
                   .masterFields = isProduct() ? QStringLiteral("ClientID;DependentID;SequenceNo")
                                               : QStringLiteral("ClientID;DependentID")}}});
  if (isProduct()) {
    // The FileType filter limits a product's list to containers of its own kind.
    DBcimage.setFilter(QStringLiteral("FileType = %1").arg(fileType_));
    DBcimage.setFiltered(true);
  }
  DBcimage.AddCalcField(QStringLiteral("FileTypeStr"), ftString, 15);
  DBcimage.OnCalcFields = [](TDataSet& d) {
    d.FieldByName(QStringLiteral("FileTypeStr"))
        ->setAsString(ImageOwnerKindText(d.FieldByName(QStringLiteral("FileType"))->AsInteger()));
  };
  DBcimage.OnNewRecord = [this](TDataSet& d) {
    // Only person rows get SequenceNo 0 here. Every new row takes this page's kind, image type 0
    // and the current time stamp.
    if (!isProduct()) d.FieldByName(QStringLiteral("SequenceNo"))->setAsInteger(0);
    d.FieldByName(QStringLiteral("FileType"))->setAsInteger(fileType_);
    d.FieldByName(QStringLiteral("ImageType"))->setAsInteger(0);
    d.FieldByName(QStringLiteral("ImageDate"))->setAsDateTime(QDateTime::currentDateTime());
  };
  DScimage.setDataSet(&DBcimage);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  const QString prefix = namePrefix(fileType_);
  ContainerGrid = new TDBGrid(this);
  ContainerGrid->setObjectName(prefix + QStringLiteral("ContainerGrid"));
  ContainerGrid->setAccessibleName(QStringLiteral("Image Containers"));
  ContainerGrid->setReadOnly(true);
  ContainerGrid->setDataSource(&DScimage);
  ContainerGrid->setColumns({{QStringLiteral("FileTypeStr"), QStringLiteral("Type"), 80},
                             {QStringLiteral("ImageDesc"), QStringLiteral("Description"), 260},
                             {QStringLiteral("ImageDate"), QStringLiteral("Time Stamp"), 140},
                             {QStringLiteral("KeyWords"), QStringLiteral("Key Words"), 200}});
  ContainerGrid->OnDblClick = [this] { OpenClick(); };
  v->addWidget(ContainerGrid, 1);

  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  auto button = [&](const char* what, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(prefix + QStringLiteral("Container") + QLatin1String(what) + QStringLiteral("Btn"));
    b->setAccessibleName(AccessibleCaption(b->text()));
    b->setToolTip(QString::fromLatin1(hint));
    bar->addWidget(b);
    return b;
  };
  // Only the client window's page gets buttons that move the owner dataset itself, and each move
  // runs only while that dataset is open.
  if (fileType_ == kImageOwnerClient) {
    // The client window's page also moves between clients.
    const struct {
      const char* name;
      const char* caption;
      void (TDataSet::*move)();
    } nav[] = {{"First", "|<", &TDataSet::First},
               {"Prior", "<", &TDataSet::Prior},
               {"Next", ">", &TDataSet::Next},
               {"Last", ">|", &TDataSet::Last}};
    for (const auto& n : nav) {
      auto* b = new QPushButton(QString::fromLatin1(n.caption), this);
      b->setObjectName(QStringLiteral("Container") + QLatin1String(n.name) + QStringLiteral("Btn"));
      b->setAccessibleName(QLatin1String(n.name));
      b->setToolTip(QLatin1String(n.name));
      // The member pointer is copied so the lambda does not refer to the local array.
      const auto move = n.move;
      connect(b, &QPushButton::clicked, this, [this, move] {
        if (TDataSet* ds = owner_.DataSet(); ds && ds->Active()) DataGuard([ds, move] { (ds->*move)(); });
      });
      bar->addWidget(b);
    }
  }
  bar->addStretch(1);
  AddBtn = button("Add", "&Add", "Add New Image Container");
  EditBtn = button("Edit", "&Edit", "Edit Container");
  DeleteBtn = button("Delete", "&Delete", "Delete Image Container");
  OpenBtn = button("Open", "&Open", "Open Container");
  // The Tag values match the tags that AddEditClick takes.
  AddBtn->setProperty("Tag", 1);
  EditBtn->setProperty("Tag", 2);
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddEditClick(1); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { AddEditClick(2); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenClick(); });

  // Opening or closing the owner re-reads or closes the list; owner state changes and moves within
  // the list only re-check the buttons.
  connect(&owner_, &TDataSource::activeChanged, this, [this](bool) { Refresh(); });
  connect(&owner_, &TDataSource::stateChanged, this, [this] { updateStates(); });
  connect(&DScimage, &TDataSource::dataSetChanged, this, [this] { updateStates(); });
  connect(&DScimage, &TDataSource::scrolled, this, [this] { updateStates(); });
  connect(&DScimage, &TDataSource::activeChanged, this, [this](bool) { updateStates(); });
  Refresh();
}

TImageContainerTab::~TImageContainerTab() {
  // The owner's data source may already be gone when the page is destroyed
  // with its window: nothing below may call back into updateStates().
  DScimage.disconnect(this);
  if (DBcimage.Active()) {
    if (DBcimage.State() == dsEdit || DBcimage.State() == dsInsert) DBcimage.Cancel();
    DBcimage.Close();
  }
  // The master link is dropped last, after the table is closed.
  DBcimage.setMasterSource(nullptr);
}

bool TImageContainerTab::ownerReady() const {
  const TDataSet* ds = owner_.DataSet();
  return ds && ds->Active();
}

void TImageContainerTab::Refresh() {
  // When the owner is not open, the list is closed. When the owner is open, the list is opened on
  // first use and re-read after that; updateStates runs in every case.
  if (!ownerReady()) {
    if (DBcimage.Active()) DBcimage.Close();
  } else if (!DBcimage.Active()) {
    // A data folder without the image table leaves the page empty; the
    // error is shown once, when the owner opens.
    DataGuard([this] { DBcimage.Open(); });
  } else {
    DataGuard([this] { DBcimage.Refresh(); });
  }
  updateStates();
}

void TImageContainerTab::updateStates() {
  const TDataSet* ds = owner_.DataSet();
  // An owner row that is still being inserted, or an empty owner, has no key to attach containers
  // to, so Add, Edit, Delete and Open all stay disabled.
  const bool ownerSaved = ownerReady() && ds->State() != dsInsert && !ds->IsEmpty();
  const bool haveRow = DBcimage.Active() && !DBcimage.IsEmpty();
  AddBtn->setEnabled(ownerSaved && DBcimage.Active());
  EditBtn->setEnabled(ownerSaved && haveRow);
  DeleteBtn->setEnabled(ownerSaved && haveRow);
  // Open also needs an installed editor hook.
  OpenBtn->setEnabled(ownerSaved && haveRow && HasImageEditOpener());
}

void TImageContainerTab::afterChange() {
  // The product editors write the change through and re-read their list;
  // the client window and the dependent editor keep the table as it stands.
  if (isProduct()) {
    DataGuard([this] {
      DBcimage.FlushBuffers();
      DBcimage.Refresh();
    });
  }
  updateStates();
}

// Tag 1 runs the dialog in mode 3 (new), and tag 2 runs it in mode 2 (edit) but only when there is
// a row. The dialog works directly on DBcimage, and fmContainerEdit points at it while it is open.
// Any row still unposted after the dialog closes is cancelled, and the dataset is detached before
// the dialog is freed.
void TImageContainerTab::AddEditClick(int tag) {
  if (!DBcimage.Active()) return;
  if (tag == 2 && DBcimage.IsEmpty()) return;
  auto* dlg = CreateForm<TfmContainerEdit>(this);
  fmContainerEdit = dlg;
  dlg->DScontainer.setDataSet(&DBcimage);
  dlg->EditMode = tag == 1 ? 3 : 2;
  dlg->ShowModal();
  if (DBcimage.State() == dsEdit || DBcimage.State() == dsInsert) DataGuard([this] { DBcimage.Cancel(); });
  dlg->DScontainer.setDataSet(nullptr);
  dlg->Free();
  afterChange();
}

void TImageContainerTab::DeleteClick() {
  if (!DBcimage.Active() || DBcimage.IsEmpty()) return;
  if (MessageDlg(QString::fromLatin1(kDeleteContainerQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  // If the delete fails, afterChange still runs and the buttons are updated.
  DataGuard([this] { DBcimage.Delete(); });
  afterChange();
}

void TImageContainerTab::OpenClick() {
  if (!DBcimage.Active() || DBcimage.IsEmpty() || !HasImageEditOpener()) return;
  TImageEditRequest r;
  {
    // The busy cursor covers only the field reads and is released before the editor opens.
    TBusyCursor busy;
    r.ClientID = DBcimage.FieldByName(QStringLiteral("ClientID"))->AsInteger();
    r.DependentID = DBcimage.FieldByName(QStringLiteral("DependentID"))->AsInteger();
    r.SequenceNo = DBcimage.FieldByName(QStringLiteral("SequenceNo"))->AsInteger();
    r.FileType = DBcimage.FieldByName(QStringLiteral("FileType"))->AsInteger();
    r.ImageType = DBcimage.FieldByName(QStringLiteral("ImageType"))->AsInteger();
    const QString tail = field(DBcimage, "ImageDesc") + QStringLiteral(" - ") + field(DBcimage, "ImageDate");
    // For example, with FileTypeStr "T", ImageDesc "D" and ImageDate text "S", a person's list
    // gives the caption "T - D - S" and a product's list gives "D - S".
    r.Caption = isProduct() ? tail : field(DBcimage, "FileTypeStr") + QStringLiteral(" - ") + tail;
  }
  // The top-level window becomes the editor's owner, and the buttons are checked again once the
  // editor returns.
  OpenImageEditor(window(), DBcimage, r);
  updateStates();
}
