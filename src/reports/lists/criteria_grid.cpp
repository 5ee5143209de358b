/*
 * A criteria editor built on a table: each row is one condition with an And/Or join, open
 * brackets, a column of LCLIENT, an operator, a value and close brackets. Right-click or Shift-F10
 * opens a row menu and Ctrl-C an operator menu; both act on the row that was current when the menu
 * popped up, remembered in menuRow_. Any edit emits criteriaChanged. BuildCondition reads the rows
 * top to bottom and turns them into one SQL condition on alias plus column, with named parameters,
 * checking that the brackets balance.
 */
#include "reports/lists/criteria_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "core/helpers/date_helpers.h"
#include "platform/format/format.h"
#include "platform/ui/dialogs.h"

namespace {

// name is what reaches the SQL text and the field combo's data; caption is what the user sees,
// also in error messages.
struct TFieldDef {
  const char* name;
  const char* caption;
};

// The columns of LCLIENT a criterion may test, in the order offered.
const TFieldDef kFields[] = {
    {"ClientID", "Client ID"},        {"DependentID", "Dep. ID"},          {"CustomerNo", "Customer #"},
    {"LastName", "Last Name"},        {"FirstName", "First Name"},         {"MI", "MI"},
    {"Company", "Company"},           {"Address1", "Address1"},            {"Address2", "Address2"},
    {"City", "City"},                 {"State", "State"},                  {"ZipCode", "Zip Code"},
    {"PlusFour", "+4"},               {"Aaddress1", "Alt. Address1"},      {"Aaddress2", "Alt. Address2"},
    {"Acity", "Alt. City"},           {"Astate", "Alt. State"},            {"AzipCode", "Alt. Zip Code"},
    {"AplusFour", "Alt. +4"},         {"Home", "Home"},                    {"Office", "Office"},
    {"OfficeExt", "Office Ext."},     {"Fax", "Fax"},                      {"Cellular", "Cellular"},
    {"Pager", "Pager"},               {"Extra1", "Extra 1"},               {"Extra2", "Extra 2"},
    {"Email", "e-Mail"},              {"Sex", "Sex"},                      {"Height", "Height"},
    {"Weight", "Weight"},             {"Occupation", "Occupation"},        {"DOB", "DOB"},
    {"SSN", "SSN"},                   {"EnableGroup", "Group"},            {"Tag", "Tag"},
    {"PreferredPhone", "Pref. Phone"}, {"PreferredPhoneName", "Pref. Phone Name"}, {"Greeting", "Greeting"},
    {"ReportCompany", "Report Company"}, {"Anniversary", "Anniversary"},   {"Title", "Title"},
    {"Relationship", "Relationship"}, {"Profile", "Profile"},              {"PrintAltAddress", "Print Alt, Address"},
    {"LastChanged", "Last Changed"},  {"SearchName", "Search Name"},       {"AgentName", "Agent Name"},
    {"TaxId", "Tax ID"},              {"IsDstAcct", "Is DST Account"},     {"Assistant", "Assistant"},
    {"BestCallTime", "Best Call Time"}, {"DriversLic", "Drivers Lic#"},    {"County", "County"},
    {"EmployDate", "Employ Date"},    {"TermDate", "Term. Date"},          {"GrossIncome", "Gross Income"},
    {"BirthState", "Birth State"},    {"TimeAtAddr", "Time @ Address"},
};

// These lists decide how BuildCondition converts the value text; a column in none of them, other
// than GrossIncome, is compared as text.
const QStringList kIntegerColumns{"ClientID", "DependentID", "Weight"};
const QStringList kDateColumns{"DOB", "Anniversary", "EmployDate", "TermDate", "LastChanged"};
const QStringList kBooleanColumns{"EnableGroup", "ReportCompany", "PrintAltAddress", "IsDstAcct"};

// Puts '!' before each '!', '%' and '_' so they match literally under ESCAPE '!'; for example
// "50%_off" becomes "50!%!_off".
QString LikeEscaped(const QString& v) {
  QString out;
  for (QChar c : v) {
    if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('!');
    out += c;
  }
  return out;
}

// Null when the cell has no widget or a widget that is not a combo box, which the row getters turn
// into an empty string.
QComboBox* CellBox(const QTableWidget* grid, int row, int column) {
  return qobject_cast<QComboBox*>(grid->cellWidget(row, column));
}

}  // namespace

// Built once, in kFields order; BuildCondition uses it as the list of names allowed into the SQL
// text.
const QStringList& TCriteriaGrid::FieldNames() {
  static const QStringList names = [] {
    QStringList l;
    for (const TFieldDef& f : kFields) l << QLatin1String(f.name);
    return l;
  }();
  return names;
}

// Empty string for a name not in kFields.
QString TCriteriaGrid::FieldCaption(const QString& name) {
  for (const TFieldDef& f : kFields)
    if (name == QLatin1String(f.name)) return QLatin1String(f.caption);
  return QString();
}

// The order matters: BuildCondition takes the first six as the plain comparisons and pastes them
// into the SQL as written.
const QStringList& TCriteriaGrid::Operators() {
  static const QStringList l{"=", "<>", "<", "<=", ">", ">=", "Begins With", "Contains", "Is Blank", "Is Not Blank"};
  return l;
}

// Columns are indexed by the cc enumeration, and the grid starts with no rows.
TCriteriaGrid::TCriteriaGrid(QWidget* parent) : QTableWidget(0, ccCount, parent) {
  setHorizontalHeaderLabels({"And/Or", "(", "Field", "Operator", "Value", ")"});
  horizontalHeader()->setSectionResizeMode(ccOpen, QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(ccClose, QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(ccValue, QHeaderView::Stretch);
  setToolTip(QStringLiteral("Enter filter values into cells.\nUse Control-C to access operator menu.\n"
                            "Use Shitf-F10 to access row options menu."));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupRowMenu(viewport()->mapToGlobal(at)); });
  // Covers the value and bracket cells; the combo boxes are connected separately in InsertRow.
  connect(this, &QTableWidget::itemChanged, this, [this] { emit criteriaChanged(); });
  buildMenus();
}

void TCriteriaGrid::buildMenus() {
  OperatorMenu = new QMenu(this);
  OperatorMenu->setObjectName(QStringLiteral("OperatorMenu"));
  for (const QString& op : Operators()) {
    QAction* a = OperatorMenu->addAction(op);
    // Each action keeps its own operator text and applies it to menuRow_, not to whatever row is
    // current when the action fires.
    connect(a, &QAction::triggered, this, [this, op] { SetRowOperator(menuRow_, op); });
  }
  RowMenu = new QMenu(this);
  RowMenu->setObjectName(QStringLiteral("RowMenu"));
  // The object name given here is what PopupRowMenu tests to decide which actions need a row.
  auto item = [this](const char* name, const QString& caption, auto slot) {
    QAction* a = RowMenu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
  };
  item("AndItem", QStringLiteral("&And"), [this] { SetRowJoin(menuRow_, QStringLiteral("And")); });
  item("OrItem", QStringLiteral("&Or"), [this] { SetRowJoin(menuRow_, QStringLiteral("Or")); });
  RowMenu->addSeparator();
  item("OpenBracketItem", QStringLiteral("Open &Bracket ("), [this] {
    SetRowBrackets(menuRow_, RowOpen(menuRow_) + 1, RowClose(menuRow_));
  });
  item("CloseBracketItem", QStringLiteral("&Close Bracket )"), [this] {
    SetRowBrackets(menuRow_, RowOpen(menuRow_), RowClose(menuRow_) + 1);
  });
  item("RemoveBracketsItem", QStringLiteral("&Remove Brackets"), [this] { SetRowBrackets(menuRow_, 0, 0); });
  RowMenu->addSeparator();
  // Inserts above the menu row, or appends when no row was current.
  item("InsertRowItem", QStringLiteral("&Insert Row"), [this] { InsertRow(menuRow_ < 0 ? rowCount() : menuRow_); });
  item("DeleteRowItem", QStringLiteral("&Delete Row"), [this] { DeleteRow(menuRow_); });
  item("ClearItem", QStringLiteral("C&lear All"), [this] { ClearRows(); });
}

void TCriteriaGrid::keyPressEvent(QKeyEvent* e) {
  // Only Ctrl with no other modifier opens the operator menu, and the key is not passed on to the
  // table.
  if (e->key() == Qt::Key_C && e->modifiers() == Qt::ControlModifier) {
    PopupOperatorMenu();
    return;
  }
  if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
    const QRect cell = visualRect(currentIndex());
    // With no current cell the menu opens at the top-left of the viewport.
    PopupRowMenu(viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0)));
    return;
  }
  QTableWidget::keyPressEvent(e);
}

void TCriteriaGrid::PopupOperatorMenu() {
  menuRow_ = currentRow();
  // No operator menu without a current row.
  if (menuRow_ < 0) return;
  const QRect cell = visualRect(model()->index(menuRow_, ccOperator));
  OperatorMenu->popup(viewport()->mapToGlobal(cell.bottomLeft()));
}

void TCriteriaGrid::PopupRowMenu(const QPoint& globalPos) {
  menuRow_ = currentRow();
  // Insert Row and Clear All stay enabled with no current row; every other action needs one.
  const bool onRow = menuRow_ >= 0;
  for (QAction* a : RowMenu->actions())
    if (a->objectName() != QLatin1String("InsertRowItem") && a->objectName() != QLatin1String("ClearItem"))
      a->setEnabled(onRow);
  RowMenu->popup(globalPos);
}

void TCriteriaGrid::AddCriterion(const QString& column, const QString& op, const QString& value,
                                 const QString& join, int open, int close) {
  InsertRow(rowCount());
  const int r = rowCount() - 1;
  // An unknown column gives findData -1, which becomes index 0, the first field; an unknown
  // operator likewise falls back to "=".
  if (QComboBox* f = CellBox(this, r, ccField)) f->setCurrentIndex(std::max(0, f->findData(column)));
  SetRowOperator(r, op);
  item(r, ccValue)->setText(value);
  SetRowJoin(r, join);
  SetRowBrackets(r, open, close);
}

void TCriteriaGrid::InsertRow(int r) {
  // An out-of-range row inserts at the start or the end instead.
  r = std::clamp(r, 0, rowCount());
  // The table's signals stay blocked while the row is filled, so setItem does not send one
  // itemChanged per cell; a single criteriaChanged is sent at the end.
  blockSignals(true);
  insertRow(r);
  auto* join = new QComboBox(this);
  join->addItems({QStringLiteral("And"), QStringLiteral("Or")});
  join->setAccessibleName(QStringLiteral("And/Or"));
  auto* field = new QComboBox(this);
  for (const TFieldDef& f : kFields) field->addItem(QLatin1String(f.caption), QLatin1String(f.name));
  field->setCurrentIndex(int(FieldNames().indexOf(QStringLiteral("LastName"))));
  field->setAccessibleName(QStringLiteral("Field"));
  auto* op = new QComboBox(this);
  op->addItems(Operators());
  op->setAccessibleName(QStringLiteral("Operator"));
  setCellWidget(r, ccJoin, join);
  setCellWidget(r, ccField, field);
  setCellWidget(r, ccOperator, op);
  setItem(r, ccValue, new QTableWidgetItem);
  for (int c : {int(ccOpen), int(ccClose)}) {
    auto* it = new QTableWidgetItem;
    // The bracket cells cannot be typed into; only the row menu or SetRowBrackets changes them,
    // and their text length is the count.
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setTextAlignment(Qt::AlignCenter);
    setItem(r, c, it);
  }
  for (QComboBox* b : {join, field, op})
    connect(b, &QComboBox::currentIndexChanged, this, [this] { emit criteriaChanged(); });
  // The first row joins nothing.
  if (QComboBox* first = CellBox(this, 0, ccJoin)) first->setEnabled(false);
  if (rowCount() > 1)
    if (QComboBox* second = CellBox(this, 1, ccJoin)) second->setEnabled(true);
  blockSignals(false);
  setCurrentCell(r, ccValue);
  emit criteriaChanged();
}

void TCriteriaGrid::DeleteRow(int r) {
  if (r < 0 || r >= rowCount()) return;
  removeRow(r);
  // After removing row 0 the new first row must lose its join.
  if (QComboBox* first = CellBox(this, 0, ccJoin)) first->setEnabled(false);
  emit criteriaChanged();
}

void TCriteriaGrid::ClearRows() {
  setRowCount(0);
  emit criteriaChanged();
}

QString TCriteriaGrid::RowField(int r) const {
  const QComboBox* b = CellBox(this, r, ccField);
  return b ? b->currentData().toString() : QString();
}
QString TCriteriaGrid::RowOperator(int r) const {
  const QComboBox* b = CellBox(this, r, ccOperator);
  return b ? b->currentText() : QString();
}
QString TCriteriaGrid::RowJoin(int r) const {
  const QComboBox* b = CellBox(this, r, ccJoin);
  return b ? b->currentText() : QString();
}
// A cell holding "((" counts as 2.
int TCriteriaGrid::RowOpen(int r) const { return item(r, ccOpen) ? int(item(r, ccOpen)->text().size()) : 0; }
int TCriteriaGrid::RowClose(int r) const { return item(r, ccClose) ? int(item(r, ccClose)->text().size()) : 0; }

void TCriteriaGrid::SetRowOperator(int r, const QString& op) {
  // An operator not in the list selects index 0, "=".
  if (QComboBox* b = CellBox(this, r, ccOperator)) b->setCurrentIndex(std::max(0, int(Operators().indexOf(op))));
}

void TCriteriaGrid::SetRowJoin(int r, const QString& join) {
  if (QComboBox* b = CellBox(this, r, ccJoin))
    b->setCurrentIndex(join.compare(QLatin1String("Or"), Qt::CaseInsensitive) == 0 ? 1 : 0);
}

void TCriteriaGrid::SetRowBrackets(int r, int open, int close) {
  if (r < 0 || r >= rowCount()) return;
  setBrackets(r, ccOpen, open);
  setBrackets(r, ccClose, close);
}

void TCriteriaGrid::setBrackets(int r, int column, int count) {
  if (QTableWidgetItem* it = item(r, column))
    it->setText(QString(std::max(0, count), column == ccOpen ? QLatin1Char('(') : QLatin1Char(')')));
}

// Returns true with where holding the whole condition and params extended by one entry per
// parameter. A bad number or date shows an error and returns false at once; a bracket mismatch
// clears both where and the whole params list before returning false.
bool TCriteriaGrid::BuildCondition(const QString& alias, QString& where, QList<QPair<QString, QVariant>>& params) const {
  where.clear();
  int depth = 0;
  bool paired = true;
  for (int r = 0; r < rowCount(); ++r) {
    const QString column = RowField(r);
    // Rows whose column is not in the fixed list are skipped, so only those names reach the SQL
    // text.
    if (!FieldNames().contains(column)) continue;  // names only from the fixed list
    const QString c = alias + column;
    const QString op = RowOperator(r);
    const QString text = item(r, ccValue) ? item(r, ccValue)->text() : QString();
    // The parameter name comes from the row index, e.g. Crit3, so each row's name is unique.
    const QString p = QStringLiteral("Crit%1").arg(r);
    QString cond;
    if (op == QLatin1String("Is Blank")) {
      // The blank tests use no parameter and ignore the value cell.
      cond = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c);
    } else if (op == QLatin1String("Is Not Blank")) {
      cond = QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(c);
    } else if (op == QLatin1String("Begins With") || op == QLatin1String("Contains")) {
      // For the value "Sm", Begins With gives "Sm%" and Contains gives "%Sm%".
      const QString pattern =
          (op == QLatin1String("Contains") ? QStringLiteral("%") : QString()) + LikeEscaped(text) + QStringLiteral("%");
      cond = QStringLiteral("%1 LIKE :%2 ESCAPE '!'").arg(c, p);
      params << qMakePair(p, QVariant(pattern));
    } else if (Operators().mid(0, 6).contains(op)) {
      QVariant value = text;
      const QString caption = FieldCaption(column);
      if (kIntegerColumns.contains(column)) {
        bool ok = false;
        // " 12 " becomes 12; "abc" fails and stops the build.
        value = text.trimmed().toInt(&ok);
        if (!ok) {
          MessageDlg(QStringLiteral("'%1' is not a valid number for %2").arg(text, caption), mtError, mbOK);
          return false;
        }
      } else if (kDateColumns.contains(column)) {
        const QDate d = StrToDateDef(text.trimmed(), QDate());
        if (!d.isValid()) {
          MessageDlg(QStringLiteral("'%1' is not a valid date for %2").arg(text, caption), mtError, mbOK);
          return false;
        }
        value = d;
      } else if (kBooleanColumns.contains(column)) {
        const QString t = text.trimmed();
        // "True" or "Yes" in any case, or "1", gives true; any other text gives false.
        value = t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
      } else if (column == QLatin1String("GrossIncome")) {
        // Text that does not parse compares as 0.
        value = StrToFloatDef(text.trimmed(), 0);
      }
      cond = QStringLiteral("%1 %2 :%3").arg(c, op, p);
      params << qMakePair(p, value);
    } else {
      // Any other operator text leaves the row out, with no join or brackets.
      continue;
    }
    const int open = RowOpen(r), close = RowClose(r);
    depth += open;
    // Rows "(", plain and ")" go depth 1, 1, then close 1 against depth 1 and back to 0; a ")" on
    // the first row finds depth 0 below 1 and stops the walk.
    if (depth < close) {  // a ")" with no "(" before it
      paired = false;
      break;
    }
    // The join is only written between conditions, so the first included row's join is never used.
    if (!where.isEmpty()) where += RowJoin(r) == QLatin1String("Or") ? QStringLiteral(" or ") : QStringLiteral(" and ");
    where += QString(open, QLatin1Char('(')) + cond + QString(close, QLatin1Char(')'));
    depth -= close;
  }
  // A depth left above zero means a "(" was never closed.
  if (!paired || depth != 0) {
    where.clear();
    params.clear();
    MessageDlg(QLatin1String(kBracketsDoNotMatch), mtError, mbOK);
    return false;
  }
  return true;
}
