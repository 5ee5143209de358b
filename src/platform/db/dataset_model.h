// A table model over a dataset for grids: rows are read in blocks as the view
// asks for them, so a grid over 100,000 rows shows its first screen at once.
//
//   DataSetModel model(&DSclient);             // follows the data source
//   model.setColumns({"ClientID", "SearchName"});  // default: visible fields
//   view->setModel(&model);
//   int row = model.currentRow();              // row of the current record
//   model.moveToRow(row);                      // makes a row current
//
// DisplayRole gives the field's DisplayText, EditRole its Value; the header
// shows DisplayLabel. setData puts the dataset into edit state (AutoEdit) and
// assigns the field; the caller posts. While the dataset inserts, the new
// record shows as an extra last row.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <map>
#include <vector>

#include "platform/db/data_source.h"

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(TDataSource* source, QObject* parent = nullptr);
  ~DataSetModel() override;

  void setColumns(const QStringList& fieldNames);
  QStringList columns() const { return columns_; }
  // Asked for every cell a view shows: the fields are found once.
  TField* fieldAt(int column) const {
    TDataSet* ds = source_->DataSet();
    if (!ds || !ds->Active()) return nullptr;
    if (fieldCache_.empty()) findFields(*ds);
    return column >= 0 && size_t(column) < fieldCache_.size() ? fieldCache_[size_t(column)] : nullptr;
  }
  TDataSource* dataSource() const { return source_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The stored value of a field in a row (for delegates: colours, fonts).
  QVariant valueAt(int row, const QString& fieldName) const;
  // The current record's row: exact where the dataset knows it without
  // counting, else an estimate (large datasets after a search) that rows read
  // at the ends or far away make exact; rowsRenumbered then tells the view.
  int currentRow() const;
  // Nearby rows are reached by steps from the current record, far ones by
  // their number.
  void moveToRow(int row);
  // Rows read from the dataset so far (for tests of lazy reading).
  int rowsFetched() const { return fetched_; }
  // A row not yet read is read with the rows after it, up to this many in
  // all and up to the next row already read: a view asks for its rows top
  // down, so the first one it misses brings in the screen below it. A grid
  // sets it to the rows it shows, so that a search that lands somewhere
  // reads the screen it shows and no more.
  static constexpr int kBlockSize = 32;
  void setRowsPerRead(int rows);
  int rowsPerRead() const { return rowsPerRead_; }
  // Reads the rows among these that are not read yet: a grid reads the
  // rows it is about to show while a search's read of the file is open.
  // Nothing is read while the rows read so before were not shown yet (a
  // loop of searches with the grid in view reads its screen once).
  void readRows(int first, int count) const;

 public slots:
  void reload();

 signals:
  // Row numbers changed meaning (an estimated position was replaced): the
  // current record may now stand on another row.
  void rowsRenumbered();

 private:
  // A row read, with the text its cells show made on first showing (see
  // textOf).
  struct Row {
    TRecordData data;
    mutable std::vector<QString> texts;  // by column; empty until made
    mutable std::vector<char> made;      // texts[column] is made
  };
  const Row* record(int row) const;
  // The text a column's cell shows in a row as long as the field's display
  // depends on its value alone (text, whole numbers without a display
  // format): made once for the row, where each paint would make it anew.
  // nullptr where the text is made on each call.
  const QString* textOf(int row, int column, const TField* f) const {
    // A view asks for cell after cell of the rows last read.
    if (lastRun_ && row >= lastRunFirst_ && row - lastRunFirst_ < int(lastRun_->size()) && textByValue(f) &&
        source_->DataSet()->RowNumbering() == numbering_) {
      const Row& r = (*lastRun_)[size_t(row - lastRunFirst_)];
      if (size_t(column) < r.made.size() && r.made[size_t(column)]) return &r.texts[size_t(column)];
      return textIn(r, column, f);
    }
    return makeText(row, column, f);
  }
  const QString* makeText(int row, int column, const TField* f) const;
  // The text of a column's cell in a row already read, made if not yet.
  const QString* textIn(const Row& r, int column, const TField* f) const;
  // Fields whose shown text follows from the stored value alone, whatever
  // the settings of the moment (date formats, a display format set later).
  static bool textByValue(const TField* f) {
    switch (f->DataType()) {
      case ftString: return true;
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftLargeint: return f->DisplayFormat().isEmpty();
      default: return false;
    }
  }
  // A field's value in a row, read with the row (and the row read again
  // when the rows held were read without that field); nullptr when none.
  const QVariant* valueOf(int row, const TField* f) const;
  void dropRows() const;
  // Rows held at most; beyond, the rows read before go.
  static constexpr int kRowsHeld = 1600;
  // Drops rows read under an older numbering of the dataset's rows.
  void followNumbering() const;
  void wantColumns() const;
  void findFields(const TDataSet& ds) const;

  TDataSource* source_;
  QStringList columns_;
  mutable std::vector<TField*> fieldCache_;
  mutable int rowCount_ = -1;
  // Runs of consecutive rows read, by their first row.
  mutable std::map<int, std::vector<Row>> runs_;
  // The run the last row came from: a view asks for row after row of it.
  mutable const std::vector<Row>* lastRun_ = nullptr;
  mutable int lastRunFirst_ = 0;
  mutable int rowsHeld_ = 0;
  int rowsPerRead_ = kBlockSize;
  mutable int fetched_ = 0;
  mutable int currentRow_ = -2;  // -2: not known
  mutable bool insertRowShown_ = false;
  // Rows were read ahead by readRows and no cell was asked for since.
  mutable bool readAheadUnshown_ = false;
  // Fields whose values the blocks hold (by field index): the columns and
  // the fields asked for by valueAt.
  mutable std::vector<char> wanted_;
  mutable quint64 numbering_ = 0;
  mutable bool renumberPending_ = false;
  // Reloaded for an opening or closing, whose change of the whole dataset
  // the source tells next: that one needs no second reset.
  bool reloadedForActive_ = false;
};
