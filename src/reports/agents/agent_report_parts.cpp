/*
 * Builds the widgets that the agent report windows share: a multi-select list with a name and
 * caption, a vertical splitter that stacks the company and product lists in two panes, and a row
 * of Select All / Deselect All buttons wired straight to a list. The functions keep no state; each
 * call creates new widgets owned by `owner`, and CompanyProductColumn returns its two lists
 * through its reference parameters.
 */
#include "reports/agents/agent_report_parts.h"

#include <QSplitter>
#include <tuple>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/report_controls.h"
#include "platform/ui/split_panes.h"

namespace agentrep {

QListWidget* ChoiceList(QWidget* owner, const char* name, const QString& caption) {
  auto* l = Named(new QListWidget(owner), QLatin1String(name), caption);
  // ExtendedSelection lets Ctrl-click add one item and Shift-click add a range.
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return l;
}

QSplitter* CompanyProductColumn(QWidget* owner, QListWidget*& companies, QListWidget*& products,
                                const QString& companyCaption, const QString& productCaption) {
  auto* column = NamedSplitter(Qt::Vertical, owner, "CompanyProductSplitter");
  companies = ChoiceList(owner, "CompanyListBox", QStringLiteral("Select Companies"));
  products = ChoiceList(owner, "ProductListBox", QStringLiteral("Select Products"));
  // The out parameters are assigned above, so the tuples capture the new lists. AddPane returns
  // the pane's layout, and the layout's parent widget is the pane that owns the caption.
  for (auto [list, caption, pane] : {std::tuple{companies, companyCaption, "PanelCompanies"},
                                     std::tuple{products, productCaption, "PanelProducts"}}) {
    auto* v = AddPane(column, pane);
    auto* w = v->parentWidget();
    list->setToolTip(QStringLiteral("To select more than one product, press Control then Click"));
    v->addWidget(CaptionFor(list, caption, w));
    v->addWidget(list, 1);
  }
  return column;
}

void AddSelectButtons(QVBoxLayout* column, QAbstractItemView* list, QPushButton* all, QPushButton* none) {
  auto* row = new QHBoxLayout;
  row->addWidget(all);
  row->addWidget(none);
  column->addLayout(row);
  // Connected directly to the list's own slots, so the buttons need no handler in the window.
  QObject::connect(all, &QPushButton::clicked, list, &QAbstractItemView::selectAll);
  QObject::connect(none, &QPushButton::clicked, list, &QAbstractItemView::clearSelection);
}

}  // namespace agentrep
