/*
 * TDataLink and TDataSource keep a two-way registration, the link's source_ pointer and the
 * source's links_ list, which setDataSource and both destructors keep in step. The dataset calls
 * notify with an event. The source hands it first to every link, then to the std::function handler
 * and the Qt signals that belong to that event. setDataSet moves the source from one dataset's
 * source list to another's and always ends with deActiveChange.
 */
#include "platform/db/data_source.h"

#include <algorithm>

TDataLink::~TDataLink() { setDataSource(nullptr); }

void TDataLink::setDataSource(TDataSource* s) {
  if (s == source_) return;
  // Removes this link from the old source's list before joining the new one, so only one source
  // ever notifies it.
  if (source_) source_->links_.erase(std::remove(source_->links_.begin(), source_->links_.end(), this),
                                     source_->links_.end());
  source_ = s;
  if (source_) source_->links_.push_back(this);
}

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
  // No signals from a dying source: receivers may be gone already.
  blockSignals(true);
  OnDataChange = nullptr;
  OnStateChange = nullptr;
  OnUpdateData = nullptr;
  if (dataSet_) dataSet_->DetachSource(this);
  dataSet_ = nullptr;
  // Clearing each link's back pointer means a link destroyed later finds source_ already null, so
  // setDataSource(nullptr) returns at once instead of touching the freed source.
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->source_ = nullptr;
}

void TDataSource::setDataSet(TDataSet* ds) {
  if (ds == dataSet_) return;
  if (dataSet_) dataSet_->DetachSource(this);
  dataSet_ = ds;
  if (dataSet_) dataSet_->AttachSource(this);
  notify(deActiveChange, nullptr);
}

void TDataSource::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // enabled_ changes first, so only switching on gets past the check in notify; switching off
  // sends nothing.
  notify(deDataSetChange, nullptr);
}

void TDataSource::Edit() {
  // A dataset already in edit or insert state is left alone; Edit is called only from dsBrowse.
  if (autoEdit_ && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::notifyPositioned() {
  if (enabled_) emit positioned();
}

void TDataSource::notify(TDataEvent event, TField* field) {
  // deActiveChange passes even while disabled, so opening and closing always reach links and
  // slots.
  if (!enabled_ && event != deActiveChange) return;
  // A copy of the list is walked, so a link that detaches itself inside DataEvent does not break
  // the loop.
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->DataEvent(event, field);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(field);
      emit dataChanged(field);
      break;
    case deRecordChange:
      if (OnDataChange) OnDataChange(nullptr);
      emit dataChanged(nullptr);
      break;
    case deDataSetChange:
      if (OnDataChange) OnDataChange(nullptr);
      emit dataSetChanged();
      emit dataChanged(nullptr);
      break;
    case deDataSetScroll:
      if (OnDataChange) OnDataChange(nullptr);
      emit scrolled();
      emit dataChanged(nullptr);
      break;
    case deLayoutChange:
      emit layoutChanged();
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData();
      emit updateData();
      break;
    case deUpdateState:
      if (OnStateChange) OnStateChange();
      emit stateChanged();
      break;
    case deActiveChange: {
      bool active = dataSet_ && dataSet_->Active();
      if (OnStateChange) OnStateChange();
      emit activeChanged(active);
      emit stateChanged();
      emit dataSetChanged();
      emit dataChanged(nullptr);
      break;
    }
  }
}
