// Product tracking items (UNDERW): one per tracking type (UWTYPES) and
// product, with start, follow-up (status) and completion dates and notes.
// The steps both tracking windows share.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

class QWidget;
class TDataSet;

inline constexpr const char* kNoRecordSelected = "No record selected";
inline constexpr const char* kNoTrackingToDelete = "No records to delete";

// "Policy", "Fixed Annuity", "Stock/Fund", "Variable Annuity", "Variable
// Life" for the kinds 1 to 5; empty for any other kind.
QString ProductKindText(int kind);

// The key of one tracking item.
struct TTrackingKey {
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;
  int FileType = 0;
  QString UWType;
};
// The key of a list row (fields ClientID, DependentID, SequenceNo, FileType,
// UWType).
TTrackingKey TrackingKeyOf(const TDataSet& row);

// Deletes one item; the engine's message is shown on failure.
bool DeleteTrackingItem(const TTrackingKey& key);
// Sets the completion date of one item.
bool CompleteTrackingItem(const TTrackingKey& key, const QDate& date);
// Runs the item editor; true after Save.
bool EditTrackingItem(QWidget* owner, const TTrackingKey& key);
// Runs the notes editor of an item with a caption; true after a saved change.
// "Error Opening Record" when the item is gone.
bool EditTrackingNotes(QWidget* owner, const TTrackingKey& key, const QString& caption);
