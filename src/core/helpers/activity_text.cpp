#include "core/helpers/activity_text.h"

#include <array>
#include <vector>

#include "core/helpers/date_helpers.h"

namespace {

// The texts are made once (lists and printouts ask for them row by row).
template <std::size_t N>
std::array<QString, N> Texts(const std::array<const char*, N>& texts) {
  std::array<QString, N> made;
  for (std::size_t i = 0; i < N; ++i) made[i] = QString::fromLatin1(texts[i]);
  return made;
}

template <std::size_t N>
QString CodeText(const std::array<QString, N>& texts, int code) {
  if (code >= 0 && code < static_cast<int>(N)) return texts[std::size_t(code)];
  return QString::number(code);
}

const std::array<const char*, 4> kTypes = {"Call", "Meeting", "To-Do", "Support"};
const std::array<const char*, 4> kPriorities = {"Low", "Medium", "High", "Urgent"};
const std::array<const char*, 3> kStatuses = {"Incomplete", "Completed", "Ignored"};
const std::array<const char*, 14> kLeadTimes = {"10 Min.", "15 Min.", "30 Min.", "1 Hr.",  "2 Hr.",
                                                "4 Hr.",   "8 Hr.",   "12 Hr.",  "1 Day",  "1 Week",
                                                "2 Weeks", "30 Days", "60 Days", "90 Days"};

struct LeadOffset {
  int minutes;
  int days;
};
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

QString ActivityTypeText(int code) {
  static const auto texts = Texts(kTypes);
  return CodeText(texts, code);
}
QString PriorityText(int code) {
  static const auto texts = Texts(kPriorities);
  return CodeText(texts, code);
}
QString ActivityStatusText(int code) {
  static const auto texts = Texts(kStatuses);
  return CodeText(texts, code);
}
QString LeadTimeText(int code) {
  static const auto texts = Texts(kLeadTimes);
  return CodeText(texts, code);
}

namespace {
QString MakeDurationText(int minutes) {
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
  return QStringLiteral("%1 hr %2 min").arg(minutes / 60).arg(minutes % 60);
}
}  // namespace

QString DurationText(qint16 minutes) {
  // The durations of a day, made once; others as asked.
  constexpr int kMade = 24 * 60;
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
  for (const char* t : kLeadTimes) texts.append(QString::fromLatin1(t));
  return texts;
}

TDateTime RemindMoment(TDateTime start, int leadTime) {
  if (leadTime < 0 || leadTime >= static_cast<int>(kLeadOffsets.size())) return start;
  const LeadOffset& off = kLeadOffsets[leadTime];
  if (off.minutes > 0) return AddMinutes(-off.minutes, start);
  return start - off.days;
}
