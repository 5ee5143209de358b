// The link between a dataset and the controls (or detail datasets) showing it.
//
//   TDataSource DSclient;
//   DSclient.setDataSet(&DBclient);
//   QObject::connect(&DSclient, &TDataSource::dataChanged, edit, [&](TField* f) {
//     if (!f || f->FieldName() == "LastName") edit->setText(DBclient.FieldByName("LastName")->AsString());
//   });
//   DBdepend.setMasterSource(&DSclient);           // master-detail
//
// Signals are not sent while the dataset's controls are disabled; enabling
// them again sends one dataSetChanged.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "platform/db/dataset.h"

// A non-Qt listener on a data source (master-detail links, query parameters).
class TDataLink {
 public:
  virtual ~TDataLink();
  virtual void DataEvent(TDataEvent event, TField* field) = 0;
  TDataSource* DataSource() const { return source_; }
  void setDataSource(TDataSource* s);

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};

class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(QObject* parent = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  void setDataSet(TDataSet* ds);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Controls may put the dataset into edit state when the user types.
  bool AutoEdit() const { return autoEdit_; }
  void setAutoEdit(bool on) { autoEdit_ = on; }
  TDataSetState State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }
  // Edit() on the dataset when AutoEdit and browsing.
  void Edit();

  std::function<void(TField*)> OnDataChange;
  std::function<void()> OnStateChange;
  std::function<void()> OnUpdateData;

  // Called by the dataset.
  void notify(TDataEvent event, TField* field);
  // Called by the dataset when a search has found the row it moves to,
  // while the search's read of the file is still open (see positioned).
  void notifyPositioned();

 signals:
  void stateChanged();
  // The current record changed (field == nullptr) or one field of it.
  void dataChanged(TField* field);
  // Rows, order or contents changed (models reset).
  void dataSetChanged();
  // The current record moved.
  void scrolled();
  // A search found the row the dataset now stands on, and scrolled() is to
  // follow. Grids read the rows they are about to show now, inside the
  // search's own read of the file, so that a keystroke's search and the
  // screen it shows lock and check the file once. Slots only read rows.
  void positioned();
  void layoutChanged();
  void activeChanged(bool active);
  // About to post: write pending edits into the fields now.
  void updateData();

 private:
  friend class TDataLink;
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true, autoEdit_ = true;
  std::vector<TDataLink*> links_;
};
