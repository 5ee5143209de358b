// A data-aware grid: a table view over a data source whose rows are read
// lazily, so a grid over 100,000 rows opens and scrolls at once.
//
//   TDBGrid grid(panel);
//   grid.setDataSource(&DSactivity);
//   grid.setColumns({{"TypeStr", "Type", 60}, {"TimeStr", "Time"}, {"Contact"}});
//   grid.OnGetCellParams = TDBGrid::ActivityCellParams();  // status colours
//   grid.OnDblClick = [&] { EditActivity(); };
//   storage.RestoreGridLayout... -> grid.RestoreLayout(storage, "ActivityGrid");
//
// The grid's current row is the dataset's current record: scrolling the
// dataset moves the grid and clicking a row moves the dataset (posting a
// pending edit first; an engine error is shown and the record stays in edit).
//
// Fixed columns: setFixedColumns(n) keeps the first n shown columns at the
// left while the others scroll horizontally under them (a second view over
// the same model and selection, kept in step with rows, widths, fonts and
// the sort indicator). The number is part of the stored layout.
//
// The user arranges the columns through the titles: drags a title to move
// its column, drags its edge to widen it, and picks the columns to show from
// the titles' pop-up menu (ColumnsMenu). What the user made is kept: a
// refresh or a reopened query shows the same columns, and setColumns called
// again keeps the order, widths and hidden columns of the fields the grid
// already shows (only new fields take the widths given).
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

#include "platform/db/dataset_model.h"
#include "platform/ui/form_storage.h"

class QMenu;
class TDBGridModel;

struct TDBGridColumn {
  QString FieldName;
  QString Title;   // empty: the field's DisplayLabel
  int Width = -1;  // pixels; -1: from the field's DisplayWidth
  bool Visible = true;
  // How the cells align their text; none: numbers right, the rest left.
  Qt::Alignment Alignment = {};
  // The words the column shows when they are few and known (a code's
  // texts): its default width fits the widest, drawn bold as some rows are.
  QStringList Texts;
};

// How one cell is drawn; OnGetCellParams changes what it needs.
struct TCellParams {
  QColor Foreground;  // text colour
  QColor Background;
  QFont Font;
  bool Highlight = false;  // the cell is in the selected row
};

// A row of the grid as the cell callback sees it (the row need not be the
// current record).
class TDBGridRow {
 public:
  TDBGridRow(const DataSetModel* model, int row) : model_(model), row_(row) {}
  int Row() const { return row_; }
  QVariant Value(const QString& fieldName) const { return model_->valueAt(row_, fieldName); }

 private:
  const DataSetModel* model_;
  int row_;
};

class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  using TGetCellParams = std::function<void(const TDBGridRow& row, TField* field, TCellParams& params)>;

  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const { return source_; }
  void setDataSource(TDataSource* source);
  DataSetModel* Model() const;

  // Columns in display order; none: every visible field of the dataset.
  // Once the user (or a stored layout) has arranged the columns, fields
  // the grid already shows keep their place, width and hidden state.
  void setColumns(const std::vector<TDBGridColumn>& columns);
  std::vector<TDBGridColumn> Columns() const;
  // Field names of the model's columns (logical order).
  QStringList FieldNames() const;
  int ColumnOf(const QString& fieldName) const;  // -1 when not shown
  void setColumnVisible(const QString& fieldName, bool visible);
  void setColumnWidthOf(const QString& fieldName, int width);

  // No editing in the cells (navigation only).
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool on);

  // The cell parameters for a row and column; `highlight` for the selected
  // row. Default: the grid's text colour and font, base colour, and the
  // palette's highlight colours for the selected row.
  TCellParams CellParams(int row, int column, bool highlight) const;
  TGetCellParams OnGetCellParams;
  // The activity lists' look: the row's status colours the text (0
  // Incomplete navy, 1 Completed teal, 2 Ignored blue, else black), a
  // non-empty notes field makes it bold, the selected row is white on red.
  static TGetCellParams ActivityCellParams(const QString& statusField = QStringLiteral("Status"),
                                           const QString& notesField = QStringLiteral("Notes"));

  // Leading columns that stay in place while the grid scrolls sideways (0:
  // none). Counts shown columns in display order.
  int FixedColumns() const { return fixedColumns_; }
  void setFixedColumns(int n);
  // The view that shows the fixed columns over the grid's left edge
  // (nullptr while there are none).
  QTableView* FixedView() const { return frozen_; }

  // Column layout (order, widths, hidden columns) kept in a form storage
  // under "<name>_Layout", the fixed columns under "<name>_FixedCols".
  bool SaveLayout(TFormStorage& storage, const QString& name) const;
  bool RestoreLayout(TFormStorage& storage, const QString& name);
  std::vector<TColumnLayout> Layout() const;
  void ApplyLayout(const std::vector<TColumnLayout>& layout);
  // Shows the named columns first, in the order given, and the others after
  // them in their present order; widths and hidden columns stay as they are.
  void MoveColumnsFirst(const QStringList& fields);

  // The titles' pop-up menu: one checked item per column (its title) that
  // shows or hides it; the last shown column cannot be hidden.
  QMenu* ColumnsMenu();

  // Row of the grid's current cell (-1 for none).
  int CurrentRow() const;
  // Makes a row current (and the dataset's record); false when the move
  // was refused (an error was shown).
  bool SelectRow(int row);

  std::function<void()> OnDblClick;
  std::function<void()> OnKeyEnter;

 signals:
  void dblClick();
  void enterPressed();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void updateGeometries() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class TDBGridModel;
  friend class TFixedColumnsView;
  void dblClickAt(const QModelIndex& index);
  // The fixed-column view follows the grid's model, columns and geometry.
  void syncFixedView();
  void placeFixedView();
  // Tells the model to read a screenful of rows at a time.
  void fitRowsPerRead();
  // Reads the rows the grid will show once it follows the dataset to the
  // row a search found (the search's read of the file is still open).
  void readRowsToShow();
  int fixedWidth() const;
  void followDataSet();
  void aboutToReset();
  void afterReset();
  void rememberLayout();
  QString titleOf(int column) const;
  // The alignment the columns give a model column's cells; none when unset.
  Qt::Alignment alignmentOf(int column) const;

  TDataSource* source_ = nullptr;
  TDBGridModel* model_ = nullptr;
  std::vector<TDBGridColumn> columns_;
  bool aligned_ = false;  // some column sets its cells' alignment
  std::vector<TColumnLayout> layout_;  // what the user sees, re-applied after each reset
  bool haveLayout_ = false;
  bool userLayout_ = false;  // the user or a stored layout arranged the columns
  QMenu* columnsMenu_ = nullptr;
  bool syncing_ = false;
  bool applying_ = false;

  bool readOnly_ = false;
  int fixedColumns_ = 0;
  QTableView* frozen_ = nullptr;
};

// The width a grid column needs to show its title whole (drawn bold, as the
// title of the current cell's column is), for windows that size their
// columns themselves.
int ColumnTitleWidth(const QTableView& grid, int column);
