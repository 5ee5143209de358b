// What the agent reports' windows lay out alike: the company and product
// lists to narrow a report by, and the Select All / Deselect All buttons
// under the list of whom it is about.
#pragma once

#include <QString>

class QAbstractItemView;
class QListWidget;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace agentrep {

// A list of several choices (Control-click adds one), named and captioned.
QListWidget* ChoiceList(QWidget* owner, const char* name, const QString& caption);

// "CompanyListBox" and "ProductListBox" with the hint on choosing several,
// each under its caption, one above the other in the panes "PanelCompanies"
// and "PanelProducts" of a vertical splitter whose boundary the user moves.
// A window adds more to the lower pane through its layout (a QVBoxLayout).
QSplitter* CompanyProductColumn(QWidget* owner, QListWidget*& companies, QListWidget*& products,
                                const QString& companyCaption, const QString& productCaption);

// The two buttons in a row at the foot of `column`, selecting all of `list`
// or none.
void AddSelectButtons(QVBoxLayout* column, QAbstractItemView* list, QPushButton* all, QPushButton* none);

}  // namespace agentrep
