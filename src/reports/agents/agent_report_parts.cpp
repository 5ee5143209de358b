#include "reports/agents/agent_report_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/report_controls.h"

namespace agentrep {

QListWidget* ChoiceList(QWidget* owner, const char* name, const QString& caption) {
  auto* l = Named(new QListWidget(owner), QLatin1String(name), caption);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return l;
}

QVBoxLayout* CompanyProductColumn(QWidget* owner, QListWidget*& companies, QListWidget*& products,
                                  const QString& companyCaption, const QString& productCaption) {
  companies = ChoiceList(owner, "CompanyListBox", QStringLiteral("Select Companies"));
  products = ChoiceList(owner, "ProductListBox", QStringLiteral("Select Products"));
  auto* column = new QVBoxLayout;
  for (auto [list, caption] : {std::pair{companies, companyCaption}, std::pair{products, productCaption}}) {
    list->setToolTip(QStringLiteral("To select more than one product, press Control then Click"));
    column->addWidget(CaptionFor(list, caption, owner));
    column->addWidget(list, 1);
  }
  return column;
}

void AddSelectButtons(QVBoxLayout* column, QAbstractItemView* list, QPushButton* all, QPushButton* none) {
  auto* row = new QHBoxLayout;
  row->addWidget(all);
  row->addWidget(none);
  column->addLayout(row);
  QObject::connect(all, &QPushButton::clicked, list, &QAbstractItemView::selectAll);
  QObject::connect(none, &QPushButton::clicked, list, &QAbstractItemView::clearSelection);
}

}  // namespace agentrep
