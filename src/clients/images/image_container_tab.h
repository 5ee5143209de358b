// The image-container page shown by the client window, the dependent editor
// and every product editor: the owner's scanned-document containers (CIMAGE
// rows of dbIMAGING) with Add, Edit, Delete and Open.
//
//   auto* page = new TImageContainerTab(DSpolicy, kImageOwnerPolicy, this);
//
// The page follows the owner's data source: a move of the owner row, or a
// post that gives it its key, re-reads the list.
//
// Lists of a client or dependent show the person's own containers and those
// of the person's products; a product's list shows only its own kind. Open
// hands the container to the image editor, which lives with the
// correspondence windows and is set here as a hook (SetImageEditOpener).
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "platform/db/data_source.h"
#include "platform/db/table.h"

class QPushButton;
class TDBGrid;

// Owner kinds written to CIMAGE.FileType: a client, a dependent or employee,
// or a product (its product kind plus 1).
inline constexpr int kImageOwnerClient = 0;
inline constexpr int kImageOwnerDependent = 1;
inline constexpr int ImageOwnerOfProductKind(int productKind) { return productKind + 1; }

inline constexpr const char* kDeleteContainerQuestion = "Delete Container Selected\r\rContinue?";

// The text of an owner kind: the main window's ImageTypeStrings entry,
// "ERROR!" for a kind beyond the list.
QString ImageOwnerKindText(int fileType);

// What the image editor is told about the container it opens.
struct TImageEditRequest {
  int ClientID = 0;
  int DependentID = 0;
  int SequenceNo = 0;
  int FileType = 0;
  int ImageType = 0;
  QString Caption;  // the text of its description label
};
// Opens the image editor modally on the container row `cimage` stands on.
using TImageEditOpener = std::function<void(QWidget* owner, TTable& cimage, const TImageEditRequest& request)>;
void SetImageEditOpener(TImageEditOpener opener);
bool HasImageEditOpener();
void OpenImageEditor(QWidget* owner, TTable& cimage, const TImageEditRequest& request);

class TImageContainerTab : public QWidget {
  Q_OBJECT
 public:
  TImageContainerTab(TDataSource& owner, int fileType, QWidget* parent = nullptr);
  ~TImageContainerTab() override;

  // Re-reads the owner's containers (opens the list once the owner is open).
  void Refresh();

  // Add (tag 1) and Edit (tag 2) through the container dialog.
  void AddEditClick(int tag);
  void DeleteClick();
  void OpenClick();

  int FileType() const { return fileType_; }
  TTable DBcimage;  // CIMAGE (dbIMAGING), detail of the owner
  TDataSource DScimage;
  TDBGrid* ContainerGrid = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* OpenBtn = nullptr;

 private:
  bool ownerReady() const;
  bool isProduct() const { return fileType_ > kImageOwnerDependent; }
  void updateStates();
  void afterChange();

  TDataSource& owner_;
  int fileType_;
};
