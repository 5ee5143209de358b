#include "platform/db/dataset_model.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The model placing the row a search found (while the dataset tells its
// grids, before it tells of the move itself).
const DataSetModel* placingFound = nullptr;

}  // namespace

DataSetModel::DataSetModel(TDataSource* source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
  // An opening or closing is told as activeChanged, then dataSetChanged:
  // the model resets once (its grid lays out its columns again each time).
  connect(source_, &TDataSource::dataSetChanged, this, [this] {
    if (std::exchange(reloadedForActive_, false)) return;
    reload();
  });
  connect(source_, &TDataSource::layoutChanged, this, &DataSetModel::reload);
  connect(source_, &TDataSource::activeChanged, this, [this] {
    // An opening while the dataset's controls are off is told again when
    // they come back on (a list refreshed by closing and opening its query
    // resets once more, not twice); a closing resets at once, so that no row
    // of a closed dataset is asked for meanwhile.
    TDataSet* ds = source_->DataSet();
    if (!(ds && ds->Active() && ds->ControlsDisabled())) reload();
    reloadedForActive_ = true;
  });
  connect(source_, &TDataSource::stateChanged, this, [this] {
    TDataSet* ds = source_->DataSet();
    bool inserting = ds && ds->State() == dsInsert;
    if (inserting != insertRowShown_) reload();
  });
  connect(source_, &TDataSource::positioned, this, [this] {
    // The found row's place, before the grid reads the rows around it.
    currentRow_ = -2;
    placingFound = this;
    currentRow();
    placingFound = nullptr;
  });
  connect(source_, &TDataSource::scrolled, this, [this] { currentRow_ = -2; });
  connect(source_, &TDataSource::dataChanged, this, [this](TField* f) {
    // A field of the current record changed while editing: repaint its row.
    if (!f) return;
    int row = currentRow();
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  });
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setColumns(const QStringList& fieldNames) {
  beginResetModel();
  columns_ = fieldNames;
  fieldCache_.clear();
  wanted_.clear();
  dropRows();
  rowCount_ = -1;
  endResetModel();
}

void DataSetModel::setRowsPerRead(int rows) { rowsPerRead_ = std::clamp(rows, 1, 1024); }

void DataSetModel::dropRows() const {
  runs_.clear();
  lastRun_ = nullptr;
  rowsHeld_ = 0;
}

void DataSetModel::reload() {
  beginResetModel();
  currentRow_ = -2;
  fieldCache_.clear();
  wanted_.clear();
  dropRows();
  rowCount_ = -1;
  endResetModel();
}

void DataSetModel::findFields(const TDataSet& ds) const {
  if (columns_.isEmpty()) {
    for (const auto& f : ds.FieldList())
      if (f->Visible()) fieldCache_.push_back(f.get());
  } else {
    for (const QString& n : columns_) fieldCache_.push_back(ds.FindField(n));
  }
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  TDataSet* ds = source_->DataSet();
  if (!ds || !ds->Active()) return 0;
  if (rowCount_ < 0) rowCount_ = ds->RecordCount();
  insertRowShown_ = ds->State() == dsInsert;
  return rowCount_ + (insertRowShown_ ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  TDataSet* ds = source_->DataSet();
  if (!ds || !ds->Active()) return 0;
  // Asked for with every cell a view reaches (its index checks it).
  if (fieldCache_.empty()) findFields(*ds);
  return int(fieldCache_.size());
}

void DataSetModel::followNumbering() const {
  TDataSet* ds = source_->DataSet();
  if (!ds || !ds->Active() || ds->RowNumbering() == numbering_) return;
  const bool first = numbering_ == 0;
  numbering_ = ds->RowNumbering();
  dropRows();
  if (first || renumberPending_) return;
  if (placingFound == this) {
    // Placing a found row: the rows shown may now hold other records and
    // are drawn again; the view finds the current record as the dataset
    // tells of the move, right after.
    const int rows = rowCount(), cols = columnCount();
    if (rows > 0 && cols > 0) emit const_cast<DataSetModel*>(this)->dataChanged(index(0, 0), index(rows - 1, cols - 1));
    return;
  }
  // Rows shown may now hold other records: repaint them and let the view
  // find the current record again, once the current call is over.
  renumberPending_ = true;
  auto* self = const_cast<DataSetModel*>(this);
  QMetaObject::invokeMethod(
      self,
      [self] {
        self->renumberPending_ = false;
        self->currentRow_ = -2;
        const int rows = self->rowCount(), cols = self->columnCount();
        if (rows > 0 && cols > 0) emit self->dataChanged(self->index(0, 0), self->index(rows - 1, cols - 1));
        emit self->rowsRenumbered();
      },
      Qt::QueuedConnection);
}

void DataSetModel::wantColumns() const {
  TDataSet* ds = source_->DataSet();
  if (!wanted_.empty() || !ds) return;
  wanted_.assign(ds->FieldList().size(), 0);
  fieldAt(0);
  for (TField* f : fieldCache_)
    if (f && size_t(f->Index()) < wanted_.size()) wanted_[size_t(f->Index())] = 1;
}

const DataSetModel::Row* DataSetModel::record(int row) const {
  TDataSet* ds = source_->DataSet();
  if (!ds || !ds->Active() || row < 0) return nullptr;
  if (ds->RowNumbering() != numbering_) followNumbering();
  if (lastRun_ && row >= lastRunFirst_ && row - lastRunFirst_ < int(lastRun_->size()))
    return &(*lastRun_)[size_t(row - lastRunFirst_)];
  auto next = runs_.upper_bound(row);
  if (next != runs_.begin()) {
    const auto run = std::prev(next);
    if (row - run->first < int(run->second.size())) {
      lastRun_ = &run->second;
      lastRunFirst_ = run->first;
      return &run->second[size_t(row - run->first)];
    }
  }
  int count = rowsPerRead_;
  if (next != runs_.end()) count = std::min(count, next->first - row);
  // A view that wanders far keeps only its latest rows.
  if (rowsHeld_ + count > kRowsHeld) dropRows();
  wantColumns();
  std::vector<TRecordData> rows;
  ds->ReadRecords(row, count, rows, &wanted_);
  if (ds->RowNumbering() != numbering_) {
    // The read found the exact position: read again by the new numbers.
    currentRow_ = -2;
    followNumbering();
    ds->ReadRecords(row, count, rows, &wanted_);
  }
  fetched_ += int(rows.size());
  if (rows.empty()) return nullptr;
  rowsHeld_ += int(rows.size());
  std::vector<Row> run(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) run[i].data = std::move(rows[i]);
  const auto at = runs_.insert_or_assign(row, std::move(run)).first;
  lastRun_ = &at->second;
  lastRunFirst_ = row;
  return &at->second.front();
}

const QString* DataSetModel::makeText(int row, int column, const TField* f) const {
  if (!textByValue(f)) return nullptr;
  if (wanted_.empty()) wantColumns();
  const size_t i = size_t(f->Index());
  if (i >= wanted_.size() || !wanted_[i]) return nullptr;
  const Row* r = record(row);
  return r ? textIn(*r, column, f) : nullptr;
}

const QString* DataSetModel::textIn(const Row& r, int column, const TField* f) const {
  std::vector<QString>& texts = r.texts;
  if (texts.empty()) {
    // Room for every column's text, each made when first shown.
    const int columns = columnCount();
    texts.resize(size_t(columns));
    r.made.assign(size_t(columns), 0);
  }
  if (size_t(column) >= texts.size()) return nullptr;
  if (!r.made[size_t(column)]) {
    const QVariant* v = r.data.find(f->Index());
    if (!v) return nullptr;
    texts[size_t(column)] = f->DisplayTextOf(*v);
    r.made[size_t(column)] = 1;
  }
  return &texts[size_t(column)];
}

void DataSetModel::readRows(int first, int count) const {
  if (readAheadUnshown_) return;
  const int end = std::min(first + count, rowCount());
  for (int row = std::max(first, 0); row < end; ++row)
    if (!record(row)) break;
  readAheadUnshown_ = true;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  readAheadUnshown_ = false;
  TField* f = fieldAt(index.column());
  if (!f) return QVariant();
  TDataSet* ds = source_->DataSet();
  // The row being edited shows the edit buffer.
  bool editingRow = (ds->State() == dsEdit || ds->State() == dsInsert) && index.row() == currentRow();
  if (role == Qt::DisplayRole && !editingRow)
    if (const QString* text = textOf(index.row(), index.column(), f)) return *text;
  QVariant edited;
  const QVariant* v = &edited;
  if (editingRow) {
    edited = f->Value();
  } else {
    v = valueOf(index.row(), f);
    if (!v) return QVariant();
  }
  switch (role) {
    case Qt::DisplayRole:
      // Text shows as it is stored: the cell's own value, not a copy made
      // into another variant.
      if (f->DataType() == ftString && v->typeId() == QMetaType::QString) return *v;
      return f->DisplayTextOf(*v);
    case Qt::EditRole:
      return *v;
    case Qt::TextAlignmentRole:
      if (IsNumericType(f->DataType())) return int(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (o == Qt::Horizontal) {
    TField* f = fieldAt(section);
    return f ? f->DisplayLabel() : QVariant();
  }
  return section + 1;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags fl = QAbstractTableModel::flags(index);
  TField* f = fieldAt(index.column());
  TDataSet* ds = source_->DataSet();
  if (f && ds && ds->CanModify() && !f->ReadOnly() && !f->Calculated()) fl |= Qt::ItemIsEditable;
  return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  TField* f = fieldAt(index.column());
  TDataSet* ds = source_->DataSet();
  if (!f || !ds) return false;
  if (index.row() != currentRow()) moveToRow(index.row());
  if (ds->State() == dsBrowse) source_->Edit();
  f->setValue(value);
  emit dataChanged(index, index);
  return true;
}

QVariant DataSetModel::valueAt(int row, const QString& fieldName) const {
  TDataSet* ds = source_->DataSet();
  if (!ds) return QVariant();
  TField* f = ds->FindField(fieldName);
  if (!f) return QVariant();
  const QVariant* v = valueOf(row, f);
  return v ? *v : QVariant();
}

const QVariant* DataSetModel::valueOf(int row, const TField* f) const {
  wantColumns();
  const size_t i = size_t(f->Index());
  const bool known = i < wanted_.size();
  if (known && !wanted_[i]) {
    // A field no column shows (a cell colour's): read again with it.
    wanted_[i] = 1;
    dropRows();
  }
  const Row* r = record(row);
  if (!r) return nullptr;
  if (const QVariant* v = r->data.find(f->Index())) return v;
  if (!known) return nullptr;
  // Rows read for other fields than this one: read them again with it.
  dropRows();
  r = record(row);
  return r ? r->data.find(f->Index()) : nullptr;
}

int DataSetModel::currentRow() const {
  TDataSet* ds = source_->DataSet();
  if (!ds || !ds->Active()) return -1;
  if (ds->State() == dsInsert) {
    if (rowCount_ < 0) rowCount_ = ds->RecordCount();
    return rowCount_;
  }
  if (ds->IsEmpty()) return -1;
  if (currentRow_ == -2) {
    currentRow_ = ds->RecNoEstimate() - 1;
    followNumbering();
  }
  return currentRow_;
}

void DataSetModel::moveToRow(int row) {
  TDataSet* ds = source_->DataSet();
  if (!ds || !ds->Active()) return;
  const Row* r = record(row);
  if (r && r->data.rowid == ds->CurrentRowId()) return;
  // Steps keep the dataset's position (exact or estimated) without a count.
  constexpr int kStepRows = 5000;
  const int cur = ds->State() == dsBrowse ? currentRow() : -1;
  if (cur >= 0 && std::abs(row - cur) <= kStepRows) ds->MoveBy(row - cur);
  else ds->setRecNo(row + 1);
}
