// Texts of the activity vocabulary (the codes stored in ACTIVITY) and the
// reminder moment of a lead-time code. A code outside a list gives the
// code's number as decimal text.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/format/format.h"

QString ActivityTypeText(int code);    // 0 Call, 1 Meeting, 2 To-Do, 3 Support
QString PriorityText(int code);        // 0 Low .. 3 Urgent
QString ActivityStatusText(int code);  // 0 Incomplete, 1 Completed, 2 Ignored
QString LeadTimeText(int code);        // 0 "10 Min." .. 13 "90 Days"

// "45 min" below an hour, "1 hr 30 min" from an hour on.
QString DurationText(qint16 minutes);

// The fourteen lead-time texts in code order, as the editor's list shows them.
QStringList LeadTimeTexts();

// The reminder moment of an activity starting at start with the given
// lead-time code: minute offsets (codes 0 to 7) through AddMinutes, day
// offsets (codes 8 to 13) by subtracting whole days. An unknown code leaves
// the start as it is.
TDateTime RemindMoment(TDateTime start, int leadTime);
