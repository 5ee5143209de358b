#include "platform/ui/data_grid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/ui/data_controls.h"
#include "platform/ui/data_link.h"

namespace {

// Field names compare without case, as the tables' own do.
const QString& fieldOf(const TColumnLayout& l) { return l.field; }
const QString& fieldOf(const TDBGridColumn& c) { return c.FieldName; }

// The entry of a column list (columns or layout) for a field, or end.
template <class List>
auto findField(List& list, const QString& field) {
  return std::find_if(list.begin(), list.end(),
                      [&](const auto& e) { return fieldOf(e).compare(field, Qt::CaseInsensitive) == 0; });
}

}  // namespace

// The grid's model: the lazy dataset model plus column titles, cell colours
// and guarded editing.
class TDBGridModel : public DataSetModel {
 public:
  TDBGridModel(TDataSource* source, TDBGrid* grid) : DataSetModel(source, grid), grid_(grid) {}

  QVariant data(const QModelIndex& index, int role) const override {
    switch (role) {
      case Qt::ForegroundRole:
      case Qt::BackgroundRole:
      case Qt::FontRole: {
        if (!index.isValid() || (!grid_->OnGetCellParams && role != Qt::FontRole)) return QVariant();
        if (!grid_->OnGetCellParams) return QVariant();
        TCellParams p = grid_->CellParams(index.row(), index.column(), false);
        if (role == Qt::ForegroundRole) return p.Foreground;
        if (role == Qt::BackgroundRole) return p.Background;
        return p.Font;
      }
      case Qt::TextAlignmentRole:
        if (const Qt::Alignment a = grid_->alignmentOf(index.column()); a != Qt::Alignment())
          return int(a | Qt::AlignVCenter);
        return DataSetModel::data(index, role);
      default:
        return DataSetModel::data(index, role);
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) {
      QString t = grid_->titleOf(section);
      if (!t.isEmpty()) return t;
    }
    return DataSetModel::headerData(section, o, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = DataSetModel::flags(index);
    TDataSet* ds = dataSource()->DataSet();
    bool browsingOnly = ds && ds->State() == dsBrowse && !dataSource()->AutoEdit();
    if (grid_->readOnly_ || browsingOnly) f &= ~Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    TDataSet* ds = dataSource()->DataSet();
    if (!ds || role != Qt::EditRole) return false;
    // A data source without AutoEdit changes rows only after an explicit
    // Edit or Insert (the navigator's).
    if (ds->State() == dsBrowse && !dataSource()->AutoEdit()) return false;
    return DataGuard([&] { DataSetModel::setData(index, value, role); });
  }

 private:
  TDBGrid* grid_;
};

namespace {

// Draws the selected row in the colours the cell callback gives it, and
// edits a cell through its field's edit mask as a data-aware box does.
class TDBGridDelegate : public QStyledItemDelegate {
 public:
  explicit TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setInputMask(maskOf(index).qtMask);
    return w;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QStyledItemDelegate::setEditorData(editor, index);
    // A masked cell is typed from its first place (the key that opened it
    // included), over what it holds.
    if (auto* e = qobject_cast<QLineEdit*>(editor); e && !e->inputMask().isEmpty()) e->selectAll();
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || e->inputMask().isEmpty()) return QStyledItemDelegate::setModelData(editor, model, index);
    // What the user filled in; the fixed characters only where the mask
    // stores them, and an untouched mask is no value.
    const TEditMask m = maskOf(index);
    const QString shown = e->displayText(), blank = m.qtMask.right(1);
    QString value, filled;
    for (int i = 0; i < shown.size() && i < int(m.literal.size()); ++i) {
      const QString ch = shown[i] == blank[0] ? QStringLiteral(" ") : QString(shown[i]);
      if (!m.literal[size_t(i)]) filled += ch;
      if (!m.literal[size_t(i)] || m.saveLiterals) value += ch;
    }
    model->setData(index, filled.trimmed().isEmpty() ? QString() : value.trimmed(), Qt::EditRole);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    if ((o.state & QStyle::State_Selected) && grid_->OnGetCellParams) {
      TCellParams p = grid_->CellParams(index.row(), index.column(), true);
      o.palette.setColor(QPalette::Highlight, p.Background);
      o.palette.setColor(QPalette::HighlightedText, p.Foreground);
      o.palette.setColor(QPalette::Inactive, QPalette::Highlight, p.Background);
      o.palette.setColor(QPalette::Inactive, QPalette::HighlightedText, p.Foreground);
    }
    QStyledItemDelegate::paint(painter, o, index);
  }

 private:
  TEditMask maskOf(const QModelIndex& index) const {
    TField* f = grid_->Model() ? grid_->Model()->fieldAt(index.column()) : nullptr;
    return ParseEditMask(f ? f->EditMask() : QString());
  }
  TDBGrid* grid_;
};

}  // namespace

// The fixed columns: a second view over the grid's model and selection,
// laid over the grid's left edge. It never takes the focus; clicks move the
// shared current index (and so the dataset), wheel turns and double clicks
// act on the grid.
class TFixedColumnsView : public QTableView {
 public:
  explicit TFixedColumnsView(TDBGrid* grid) : QTableView(grid), grid_(grid) {
    setObjectName(grid->objectName() + QStringLiteral("_Fixed"));
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setItemDelegate(grid->itemDelegate());
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, grid_, [this](const QPoint& at) {
      if (grid_->contextMenuPolicy() == Qt::CustomContextMenu)
        emit grid_->customContextMenuRequested(grid_->viewport()->mapFrom(viewport(), at));
    });
  }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    grid_->dblClickAt(indexAt(e->position().toPoint()));
    e->accept();
  }
  // The wheel scrolls the grid (which the rows here follow); nothing here
  // ever scrolls sideways.
  void wheelEvent(QWheelEvent* e) override { QCoreApplication::sendEvent(grid_->viewport(), e); }
  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(0);
  }

 private:
  TDBGrid* grid_;
};

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new TDBGridDelegate(this));
  setWordWrap(false);
  // Fixed row heights: the view never measures rows it does not show.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->hide();
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setHighlightSections(false);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  TFormStorage::TrackHiddenWidths(horizontalHeader());
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (!applying_) userLayout_ = true;
    rememberLayout();
    syncFixedView();
  });
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
    if (!applying_) userLayout_ = true;
    rememberLayout();
    syncFixedView();
  });
  horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    ColumnsMenu()->popup(horizontalHeader()->mapToGlobal(at));
  });
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
    if (frozen_) frozen_->horizontalHeader()->setSortIndicator(section, order);
  });
  connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
    if (frozen_ && frozen_->rowHeight(row) != size) frozen_->setRowHeight(row, size);
  });
  horizontalHeader()->installEventFilter(this);
}

TDBGrid::~TDBGrid() = default;

DataSetModel* TDBGrid::Model() const { return model_; }

void TDBGrid::setDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  TDBGridModel* old = model_;
  source_ = source;
  model_ = nullptr;
  if (source_) {
    model_ = new TDBGridModel(source_, this);
    if (!columns_.empty()) {
      QStringList names;
      for (const auto& c : columns_) names << c.FieldName;
      model_->setColumns(names);
    }
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { aboutToReset(); });
    connect(model_, &DataSetModel::rowsRenumbered, this, [this] { followDataSet(); });
    connect(source_, &TDataSource::positioned, this, [this] { readRowsToShow(); });
    connect(source_, &TDataSource::scrolled, this, [this] { followDataSet(); });
    connect(source_, &TDataSource::stateChanged, this, [this] { viewport()->update(); });
    // A window may free its data source before its grid.
    connect(source_, &QObject::destroyed, this, [this] {
      TDBGridModel* m = model_;
      source_ = nullptr;
      model_ = nullptr;
      setModel(nullptr);
      delete m;
    });
  }
  setModel(model_);
  fitRowsPerRead();
  syncFixedView();
  // After the view's own handlers: they clear the current index on a reset.
  if (model_) connect(model_, &QAbstractItemModel::modelReset, this, [this] { afterReset(); });
  delete old;
  afterReset();
}

namespace {
int TitleWidth(const QTableView& grid, const QString& title);
}  // namespace

void TDBGrid::setColumns(const std::vector<TDBGridColumn>& columns) {
  // What the user made of the columns so far, by field.
  const std::vector<TColumnLayout> made = userLayout_ ? Layout() : std::vector<TColumnLayout>();
  columns_ = columns;
  aligned_ = std::any_of(columns_.begin(), columns_.end(),
                         [](const TDBGridColumn& c) { return c.Alignment != Qt::Alignment(); });
  layout_.clear();
  // Known fields in the user's order, each new one after the column the
  // window put before it.
  for (const TColumnLayout& l : made)
    if (findField(columns_, l.field) != columns_.end()) layout_.push_back(l);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TDBGridColumn& c = columns_[i];
    if (findField(made, c.FieldName) != made.end()) continue;
    auto at = layout_.begin();
    if (i > 0) {
      const auto prev = findField(layout_, columns_[i - 1].FieldName);
      at = prev == layout_.end() ? layout_.end() : prev + 1;
    }
    // A width the window gives still shows the whole title.
    const int width = c.Width > 0 ? std::max(c.Width, TitleWidth(*this, c.Title)) : c.Width;
    layout_.insert(at, {c.FieldName, width, c.Visible});
  }
  haveLayout_ = !layout_.empty();
  if (model_) {
    QStringList names;
    for (const auto& c : columns_) names << c.FieldName;
    // The reset must not take the old columns' state for the new layout.
    applying_ = true;
    model_->setColumns(names);  // resets: afterReset applies the layout
    applying_ = false;
    afterReset();
  }
}

std::vector<TDBGridColumn> TDBGrid::Columns() const {
  std::vector<TDBGridColumn> out;
  const std::vector<TColumnLayout> shown = model_ && model_->columnCount() > 0
                                               ? TFormStorage::ColumnsOf(horizontalHeader(), FieldNames())
                                               : layout_;
  for (const TColumnLayout& l : shown) {
    TDBGridColumn c;
    c.FieldName = l.field;
    c.Width = l.width;
    c.Visible = l.visible;
    if (const auto d = findField(columns_, l.field); d != columns_.end()) {
      c.Title = d->Title;
      c.Alignment = d->Alignment;
      c.Texts = d->Texts;
    }
    out.push_back(c);
  }
  return out;
}

QStringList TDBGrid::FieldNames() const {
  QStringList out;
  if (!model_) return out;
  for (int i = 0; i < model_->columnCount(); ++i) {
    TField* f = model_->fieldAt(i);
    out << (f ? f->FieldName() : (i < model_->columns().size() ? model_->columns()[i] : QString()));
  }
  return out;
}

int TDBGrid::ColumnOf(const QString& fieldName) const {
  QStringList names = FieldNames();
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(fieldName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TDBGrid::titleOf(int column) const {
  if (!model_) return QString();
  QStringList names = FieldNames();
  if (column < 0 || column >= names.size()) return QString();
  const auto c = findField(columns_, names[column]);
  return c == columns_.end() ? QString() : c->Title;
}

Qt::Alignment TDBGrid::alignmentOf(int column) const {
  if (!model_ || !aligned_) return {};  // most grids: no lookup per cell
  TField* f = model_->fieldAt(column);
  if (!f) return {};
  const auto c = findField(columns_, f->FieldName());
  return c == columns_.end() ? Qt::Alignment() : c->Alignment;
}

void TDBGrid::setColumnVisible(const QString& fieldName, bool visible) {
  int c = ColumnOf(fieldName);
  if (c >= 0 && isColumnHidden(c) != !visible) {
    // Shown again at the width it had (a hidden column's size is 0).
    const std::vector<TColumnLayout> now = Layout();
    setColumnHidden(c, !visible);
    if (const auto l = findField(now, fieldName); visible && l != now.end() && l->width > 0 && columnWidth(c) != l->width)
      setColumnWidth(c, l->width);
  }
  rememberLayout();
}

QMenu* TDBGrid::ColumnsMenu() {
  if (columnsMenu_) return columnsMenu_;
  columnsMenu_ = new QMenu(this);
  columnsMenu_->setObjectName(objectName() + QStringLiteral("_Columns"));
  connect(columnsMenu_, &QMenu::aboutToShow, this, [this] {
    columnsMenu_->clear();
    if (!model_) return;
    const QStringList names = FieldNames();
    QHeaderView* h = horizontalHeader();
    int shown = 0;
    for (int v = 0; v < h->count(); ++v) shown += h->isSectionHidden(h->logicalIndex(v)) ? 0 : 1;
    for (int v = 0; v < h->count(); ++v) {
      const int logical = h->logicalIndex(v);
      if (logical < 0 || logical >= names.size()) continue;
      const QString field = names[logical];
      QAction* a = columnsMenu_->addAction(model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
      a->setObjectName(field);
      a->setCheckable(true);
      a->setChecked(!h->isSectionHidden(logical));
      a->setEnabled(!(a->isChecked() && shown == 1));
      connect(a, &QAction::toggled, this, [this, field](bool on) {
        userLayout_ = true;
        setColumnVisible(field, on);
      });
    }
  });
  return columnsMenu_;
}

void TDBGrid::setColumnWidthOf(const QString& fieldName, int width) {
  int c = ColumnOf(fieldName);
  if (c >= 0) setColumnWidth(c, width);
  rememberLayout();
}

void TDBGrid::setReadOnly(bool on) {
  readOnly_ = on;
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
}

std::vector<TColumnLayout> TDBGrid::Layout() const {
  if (!model_ || model_->columnCount() == 0) return layout_;
  // The columns shown, then what the user made of fields the grid showed
  // before (another table, another category): they come back as they were.
  std::vector<TColumnLayout> out = TFormStorage::ColumnsOf(horizontalHeader(), FieldNames());
  for (const TColumnLayout& l : layout_)
    if (findField(out, l.field) == out.end()) out.push_back(l);
  return out;
}

void TDBGrid::ApplyLayout(const std::vector<TColumnLayout>& layout) {
  layout_ = layout;
  haveLayout_ = true;
  userLayout_ = true;
  if (!model_ || model_->columnCount() == 0) return;
  applying_ = true;
  TFormStorage::ApplyColumns(horizontalHeader(), FieldNames(), layout_);
  applying_ = false;
}

void TDBGrid::MoveColumnsFirst(const QStringList& fields) {
  std::vector<TColumnLayout> rest = Layout(), order;
  for (const QString& name : fields) {
    const auto it = findField(rest, name);
    if (it == rest.end()) continue;
    order.push_back(*it);
    rest.erase(it);
  }
  if (order.empty()) return;
  order.insert(order.end(), rest.begin(), rest.end());
  ApplyLayout(order);
}

void TDBGrid::rememberLayout() {
  if (applying_ || !model_ || model_->columnCount() == 0) return;
  // A header that has not caught up with the model's columns yet holds no
  // layout: taking it would drop the widths the window asked for.
  if (horizontalHeader()->count() != model_->columnCount()) return;
  layout_ = Layout();
  haveLayout_ = true;
}

bool TDBGrid::SaveLayout(TFormStorage& storage, const QString& name) const {
  const QString fixed = name + QStringLiteral("_FixedCols");
  if (fixedColumns_ > 0 || storage.ValueExists(fixed)) storage.WriteInteger(fixed, fixedColumns_);
  // A grid that never showed its columns (its table closed first) has none
  // to keep: the stored ones stay.
  const std::vector<TColumnLayout> layout = Layout();
  if (layout.empty()) return true;
  return storage.WriteColumns(name, layout);
}

bool TDBGrid::RestoreLayout(TFormStorage& storage, const QString& name) {
  std::vector<TColumnLayout> stored = storage.ReadColumns(name);
  if (!stored.empty()) ApplyLayout(stored);
  const QString fixed = name + QStringLiteral("_FixedCols");
  if (storage.ValueExists(fixed)) setFixedColumns(storage.ReadInteger(fixed, 0));
  return !stored.empty();
}

void TDBGrid::aboutToReset() {
  // A reset forgets section sizes, order and hidden columns: keep them.
  rememberLayout();
}

namespace {

// The width a column's title needs to show whole: in bold, as the title of
// the column holding the current cell is drawn, within the title's margins.
QFont BoldOf(QFont f) {
  f.setBold(true);
  return f;
}

int TitleMargin(const QTableView& grid) {
  const QHeaderView* header = grid.horizontalHeader();
  return 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
}

int TitleWidth(const QTableView& grid, const QString& title) {
  if (title.isEmpty()) return 0;
  return QFontMetrics(BoldOf(grid.horizontalHeader()->font())).horizontalAdvance(title) + TitleMargin(grid);
}

int TitleWidth(const QTableView& grid, int column) {
  const QAbstractItemModel* model = grid.model();
  return TitleWidth(grid, model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString());
}

// The fonts a grid's default column widths are measured with, made once
// for all the columns of a layout pass.
struct ColumnMeasures {
  explicit ColumnMeasures(const QTableView& grid)
      : rows(BoldOf(grid.font())), titles(BoldOf(grid.horizontalHeader()->font())), titleMargin(TitleMargin(grid)) {}
  int title(const QString& text) const { return text.isEmpty() ? 0 : titles.horizontalAdvance(text) + titleMargin; }
  // Rows may be drawn bold (the activity lists' rows with notes): values are
  // measured with the bold face so that none is cut.
  QFontMetrics rows;
  QFontMetrics titles;  // bold, as the current cell's column title is drawn
  int titleMargin;
};

// A column's width when no layout gives one: the field's width in
// characters, its widest date or time, the widest of the words it is known
// to show, and its title, whichever is widest.
int DefaultColumnWidth(const QTableView& grid, const ColumnMeasures& m, TField* f, int column, const QStringList& texts) {
  const QFontMetrics& fm = m.rows;
  int text = f->DisplayWidth() * fm.averageCharWidth();
  for (const QString& t : texts) text = std::max(text, fm.horizontalAdvance(t));
  // Dates and times in their display format, at their widest digits.
  static const QDate kWideDate(2088, 12, 28);
  static const QTime kWideTime(23, 58, 58);
  switch (f->DataType()) {
    case ftDate: text = std::max(text, fm.horizontalAdvance(f->DisplayTextOf(kWideDate))); break;
    case ftTime: text = std::max(text, fm.horizontalAdvance(f->DisplayTextOf(kWideTime))); break;
    case ftDateTime:
      text = std::max(text, fm.horizontalAdvance(f->DisplayTextOf(QDateTime(kWideDate, kWideTime))));
      break;
    default: break;
  }
  const QAbstractItemModel* model = grid.model();
  const int title = m.title(model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString());
  return std::max({40, text + 12, title + 12});
}

}  // namespace

int ColumnTitleWidth(const QTableView& grid, int column) { return TitleWidth(grid, column); }

void TDBGrid::afterReset() {
  if (model_ && model_->columnCount() > 0) {
    applying_ = true;
    QStringList names = FieldNames();
    // Every column starts at the field's width; a layout then gives its own.
    const ColumnMeasures measures(*this);
    for (int i = 0; i < names.size(); ++i) {
      TField* f = model_->fieldAt(i);
      if (!f) continue;
      const auto c = findField(columns_, names[i]);
      setColumnWidth(i, DefaultColumnWidth(*this, measures, f, i, c == columns_.end() ? QStringList() : c->Texts));
    }
    if (haveLayout_) TFormStorage::ApplyColumns(horizontalHeader(), names, layout_);
    applying_ = false;
  }
  syncFixedView();
  followDataSet();
}

void TDBGrid::followDataSet() {
  if (!model_) return;
  int row = model_->currentRow();
  syncing_ = true;
  if (row < 0) {
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
  } else if (row != currentIndex().row()) {
    int col = std::max(0, currentIndex().column());
    QModelIndex idx = model_->index(row, col);
    setCurrentIndex(idx);
    scrollTo(idx);
  } else if (!selectionModel()->isRowSelected(row, QModelIndex())) {
    selectRow(row);
  }
  syncing_ = false;
}

int TDBGrid::CurrentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

bool TDBGrid::SelectRow(int row) {
  if (!model_ || row < 0 || row >= model_->rowCount()) return false;
  QModelIndex idx = model_->index(row, std::max(0, currentIndex().column()));
  setCurrentIndex(idx);
  return model_->currentRow() == row;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !model_ || !current.isValid()) return;
  if (current.row() == model_->currentRow()) return;
  TDataSet* ds = source_->DataSet();
  // Leaving an edited row posts it; a refused post keeps the row current.
  bool ok = DataGuard([&] {
    if (ds) ds->CheckBrowseMode();
    model_->moveToRow(current.row());
  });
  if (!ok) followDataSet();
}

void TDBGrid::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
    if (OnKeyEnter) OnKeyEnter();
    emit enterPressed();
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Escape && source_ && source_->DataSet()) {
    TDataSet* ds = source_->DataSet();
    if (ds->State() == dsEdit || ds->State() == dsInsert) {
      DataGuard([ds] { ds->Cancel(); });
      e->accept();
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  if (OnDblClick || readOnly_ || editTriggers() == QAbstractItemView::NoEditTriggers) {
    dblClickAt(indexAt(e->position().toPoint()));
    e->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(e);
  emit dblClick();
}

void TDBGrid::dblClickAt(const QModelIndex& idx) {
  if (idx.isValid() && idx != currentIndex()) setCurrentIndex(idx);
  if (!OnDblClick && !readOnly_ && editTriggers() != QAbstractItemView::NoEditTriggers && idx.isValid() &&
      currentIndex() == idx) {
    // A fixed cell is edited in the grid itself, brought out from under
    // the fixed columns.
    horizontalScrollBar()->setValue(0);
    edit(idx);
  }
  if (OnDblClick) OnDblClick();
  emit dblClick();
}

// ------------------------------------------------------------------ fixed columns

void TDBGrid::setFixedColumns(int n) {
  n = std::max(0, n);
  fixedColumns_ = n;
  if (n == 0) {
    delete frozen_;
    frozen_ = nullptr;
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    return;
  }
  // Columns slide under the fixed ones pixel by pixel, so none is skipped.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  if (!frozen_) {
    frozen_ = new TFixedColumnsView(this);
    viewport()->stackUnder(frozen_);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
    // A fixed column widened by its own title is widened in the grid.
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
      if (size > 0 && columnWidth(column) != size) setColumnWidth(column, size);
    });
    // A click on a fixed title is a click on the grid's title.
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
      QHeaderView* h = horizontalHeader();
      if (h->isSortIndicatorShown() && h->sectionsClickable()) {
        const bool flip = h->sortIndicatorSection() == column && h->sortIndicatorOrder() == Qt::AscendingOrder;
        h->setSortIndicator(column, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
      }
      emit h->sectionClicked(column);
    });
    frozen_->show();
  }
  syncFixedView();
}

int TDBGrid::fixedWidth() const {
  if (!frozen_ || !model_) return 0;
  int w = 0;
  for (int c = 0; c < model_->columnCount(); ++c)
    if (!frozen_->isColumnHidden(c)) w += columnWidth(c);
  return w;
}

void TDBGrid::syncFixedView() {
  if (!frozen_) return;
  if (frozen_->model() != model()) frozen_->setModel(model());
  if (model() && frozen_->selectionModel() != selectionModel()) {
    QItemSelectionModel* own = frozen_->selectionModel();
    frozen_->setSelectionModel(selectionModel());
    if (own && own != selectionModel()) own->deleteLater();
  }
  frozen_->setSelectionBehavior(selectionBehavior());
  frozen_->setSelectionMode(selectionMode());
  frozen_->setVerticalScrollMode(verticalScrollMode());
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  frozen_->horizontalHeader()->setFont(horizontalHeader()->font());
  frozen_->horizontalHeader()->setSortIndicatorShown(horizontalHeader()->isSortIndicatorShown());
  frozen_->horizontalHeader()->setSortIndicator(horizontalHeader()->sortIndicatorSection(),
                                                horizontalHeader()->sortIndicatorOrder());
  if (model()) {
    // The first shown columns in display order stay fixed, in that order.
    QHeaderView* h = horizontalHeader();
    QHeaderView* fh = frozen_->horizontalHeader();
    QList<int> fixed;
    for (int v = 0; v < h->count() && fixed.size() < fixedColumns_; ++v) {
      const int logical = h->logicalIndex(v);
      if (!h->isSectionHidden(logical)) fixed << logical;
    }
    for (int c = 0; c < h->count(); ++c) {
      frozen_->setColumnHidden(c, !fixed.contains(c));
      if (fixed.contains(c) && frozen_->columnWidth(c) != columnWidth(c)) frozen_->setColumnWidth(c, columnWidth(c));
    }
    for (int i = 0; i < fixed.size(); ++i)
      if (fh->visualIndex(fixed[i]) != i) fh->moveSection(fh->visualIndex(fixed[i]), i);
  }
  placeFixedView();
}

void TDBGrid::placeFixedView() {
  if (!frozen_) return;
  const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
  frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  frozen_->setGeometry(left, frameWidth(), std::min(fixedWidth(), viewport()->width()),
                       horizontalHeader()->height() + viewport()->height());
  frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TDBGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  placeFixedView();
  fitRowsPerRead();
}

void TDBGrid::fitRowsPerRead() {
  if (!model_) return;
  // The rows the viewport shows, the last one perhaps in part.
  model_->setRowsPerRead(viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) + 1);
}

void TDBGrid::readRowsToShow() {
  if (!model_ || !isVisible()) return;
  const int row = model_->currentRow();
  if (row < 0) return;
  // Where following the row leaves the rows (scrollTo, EnsureVisible): a
  // row above the screen comes to its top, one below it to its bottom, one
  // on it stays; the last rows never scroll up past the bottom.
  const int height = std::max(1, verticalHeader()->defaultSectionSize());
  const int whole = std::max(1, viewport()->height() / height);
  int top = std::max(0, rowAt(0));
  if (row < top) top = row;
  else if (row >= top + whole) top = row - whole + 1;
  top = std::max(0, std::min(top, model_->rowCount() - whole));
  model_->readRows(top, model_->rowsPerRead());
}

void TDBGrid::updateGeometries() {
  QTableView::updateGeometries();
  placeFixedView();
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!frozen_ || !index.isValid()) {
    QTableView::scrollTo(index, hint);
    return;
  }
  if (!frozen_->isColumnHidden(index.column())) {
    // A fixed cell is always in view sideways: only the rows scroll.
    const int keep = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(keep);
    return;
  }
  QTableView::scrollTo(index, hint);
  // A cell that ended under the fixed columns comes out to their right.
  const int hidden = fixedWidth() - visualRect(index).left();
  if (hidden > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* e) {
  if (watched == horizontalHeader() && e->type() == QEvent::FontChange) syncFixedView();
  return QTableView::eventFilter(watched, e);
}

TCellParams TDBGrid::CellParams(int row, int column, bool highlight) const {
  TCellParams p;
  p.Highlight = highlight;
  p.Font = font();
  if (highlight) {
    p.Foreground = palette().color(QPalette::HighlightedText);
    p.Background = palette().color(QPalette::Highlight);
  } else {
    p.Foreground = palette().color(QPalette::Text);
    p.Background = palette().color(QPalette::Base);
  }
  if (OnGetCellParams && model_) OnGetCellParams(TDBGridRow(model_, row), model_->fieldAt(column), p);
  return p;
}

TDBGrid::TGetCellParams TDBGrid::ActivityCellParams(const QString& statusField, const QString& notesField) {
  return [statusField, notesField](const TDBGridRow& row, TField*, TCellParams& p) {
    QVariant notes = row.Value(notesField);
    if (notes.isValid() && !notes.isNull() && !notes.toString().trimmed().isEmpty()) p.Font.setBold(true);
    if (p.Highlight) {
      p.Foreground = QColor(Qt::white);
      p.Background = QColor(Qt::red);
      return;
    }
    QVariant s = row.Value(statusField);
    int status = s.isValid() && !s.isNull() ? s.toInt() : -1;
    switch (status) {
      case 0: p.Foreground = QColor(0, 0, 128); break;    // navy: incomplete
      case 1: p.Foreground = QColor(0, 128, 128); break;  // teal: completed
      case 2: p.Foreground = QColor(0, 0, 255); break;    // blue: ignored
      default: p.Foreground = QColor(Qt::black); break;
    }
  };
}
