/*
 * Maps stored activity codes to display texts and computes reminder moments. Each vocabulary is a
 * fixed array indexed by code and read through CodeText, which falls back to the decimal number
 * for codes outside the array. DurationText serves 0 to 1440 minutes from a table built on its
 * first call and formats any other value on demand. RemindMoment reads kLeadOffsets, which stays
 * index-parallel to LeadTimes so that a code's text and its offset agree.
 */
#include "core/helpers/activity_text.h"

#include <array>
#include <vector>

#include "core/helpers/date_helpers.h"

namespace {

// The texts as literals: lists and printouts ask for them row by row, and
// a literal's copies share its text without counting them.
template <std::size_t N>
QString CodeText(const std::array<QString, N>& texts, int code) {
  // Code 7 against the four types gives "7", and -1 gives "-1"; no code reaches the array out of
  // range.
  if (code >= 0 && code < static_cast<int>(N)) return texts[std::size_t(code)];
  return QString::number(code);
}

// Made on first use (no dependence on the order statics start in).
const std::array<QString, 4>& Types() {
  static const std::array<QString, 4> t = {QStringLiteral("Call"), QStringLiteral("Meeting"), QStringLiteral("To-Do"),
                                           QStringLiteral("Support")};
  return t;
}
const std::array<QString, 4>& Priorities() {
  static const std::array<QString, 4> t = {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
                                           QStringLiteral("Urgent")};
  return t;
}
const std::array<QString, 3>& Statuses() {
  static const std::array<QString, 3> t = {QStringLiteral("Incomplete"), QStringLiteral("Completed"),
                                           QStringLiteral("Ignored")};
  return t;
}
const std::array<QString, 14>& LeadTimes() {
  static const std::array<QString, 14> t = {
      QStringLiteral("10 Min."), QStringLiteral("15 Min."), QStringLiteral("30 Min."), QStringLiteral("1 Hr."),
      QStringLiteral("2 Hr."),   QStringLiteral("4 Hr."),   QStringLiteral("8 Hr."),   QStringLiteral("12 Hr."),
      QStringLiteral("1 Day"),   QStringLiteral("1 Week"),  QStringLiteral("2 Weeks"), QStringLiteral("30 Days"),
      QStringLiteral("60 Days"), QStringLiteral("90 Days")};
  return t;
}

// Only one of the two fields is set for each lead code: minutes for codes up to 12 hours, whole
// days from one day on.
struct LeadOffset {
  int minutes;
  int days;
};
// Index i here is lead code i, the same slot as LeadTimes()[i]. For example, code 3, "1 Hr.", is
// 60 minutes, and code 9, "1 Week", is 7 days.
const std::array<LeadOffset, 14> kLeadOffsets = {{{10, 0},
                                                  {15, 0},
                                                  {30, 0},
                                                  {60, 0},
                                                  {120, 0},
                                                  {240, 0},
                                                  {480, 0},
                                                  {720, 0},
                                                  {0, 1},
                                                  {0, 7},
                                                  {0, 14},
                                                  {0, 30},
                                                  {0, 60},
                                                  {0, 90}}};

}  // namespace

QString ActivityTypeText(int code) { return CodeText(Types(), code); }
QString PriorityText(int code) { return CodeText(Priorities(), code); }
QString ActivityStatusText(int code) { return CodeText(Statuses(), code); }
QString LeadTimeText(int code) { return CodeText(LeadTimes(), code); }

namespace {
QString MakeDurationText(int minutes) {
  // Negative minutes also land here, so -5 gives "-5 min". The hour branch always shows the minute
  // part, so 60 gives "1 hr 0 min" and 90 gives "1 hr 30 min".
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
  return QStringLiteral("%1 hr %2 min").arg(minutes / 60).arg(minutes % 60);
}
}  // namespace

QString DurationText(qint16 minutes) {
  // The durations of a day, made once; others as asked.
  constexpr int kMade = 24 * 60;
  // Built once under C++ function-local static initialisation, with 1441 entries covering 0
  // through 1440 inclusive.
  static const std::vector<QString> made = [] {
    std::vector<QString> m;
    m.reserve(kMade + 1);
    for (int i = 0; i <= kMade; ++i) m.push_back(MakeDurationText(i));
    return m;
  }();
  if (minutes >= 0 && minutes <= kMade) return made[std::size_t(minutes)];
  return MakeDurationText(minutes);
}

QStringList LeadTimeTexts() {
  QStringList texts;
  for (const QString& t : LeadTimes()) texts.append(t);
  return texts;
}

TDateTime RemindMoment(TDateTime start, int leadTime) {
  if (leadTime < 0 || leadTime >= static_cast<int>(kLeadOffsets.size())) return start;
  const LeadOffset& off = kLeadOffsets[leadTime];
  // Minute codes go through AddMinutes, which gives 0 for a negative start; code 3 from a start of
  // 10.5 gives 10.5 - 60/1440 = 10.4583. Day codes subtract directly, so code 9 from 10.5 gives
  // 3.5.
  if (off.minutes > 0) return AddMinutes(-off.minutes, start);
  return start - off.days;
}
