#include "clients/images/image_container_tab.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/db/data_source.h"

TImageContainerTab::TImageContainerTab(TDataSource& owner, int fileType, QWidget* parent)
    : QWidget(parent), owner_(owner), fileType_(fileType) {
  setObjectName(QStringLiteral("ImageContainerTab"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Image containers are not available yet."), this));
}

TImageContainerTab::~TImageContainerTab() = default;

void TImageContainerTab::Refresh() {}
