// The image-container page shown by the client window, the dependent editor
// and every product editor: the owner's scanned-document containers (CIMAGE
// rows of dbIMAGING) with Add, Edit, Delete and Open.
//
//   auto* page = new TImageContainerTab(DSpolicy, kImageOwnerPolicy, this);
//
// The page follows the owner's data source: a move of the owner row, or a
// post that gives it its key, re-reads the list.
#pragma once

#include <QWidget>

class TDataSource;

// Owner kinds written to CIMAGE.FileType: a client, a dependent or employee,
// or a product (its product kind plus 1).
inline constexpr int kImageOwnerClient = 0;
inline constexpr int kImageOwnerDependent = 1;
inline constexpr int ImageOwnerOfProductKind(int productKind) { return productKind + 1; }

class TImageContainerTab : public QWidget {
  Q_OBJECT
 public:
  TImageContainerTab(TDataSource& owner, int fileType, QWidget* parent = nullptr);
  ~TImageContainerTab() override;

  // Re-reads the owner's containers.
  void Refresh();

 private:
  TDataSource& owner_;
  int fileType_;
};
