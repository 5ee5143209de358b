/*
 * Picks a start time and a duration from a wrapping list of five-minute lines. TimeLines builds
 * the 229 lines that FormShow puts in the list, and LineTime turns a line's text back into a time
 * of day. OKBtnClick reads the selection: the first selected line sets StartTime, and the count of
 * selected lines sets DurationMinutes. FormCreate attaches the storage that keeps the window's
 * placement. Cancel leaves StartTime and DurationMinutes untouched, and so does OK with nothing
 * selected.
 */
#include "core/dialogs/time_get_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/ui/form_storage.h"

namespace {

// 8:00 am: five-minute steps from 5:00 am.
constexpr int kEightAmRow = 36;
// Only sizes the window; the list itself wraps into as many columns as its width allows, because
// its resize mode is Adjust.
constexpr int kColumns = 4;

}  // namespace

TfmTimeGet::TfmTimeGet(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmTimeGet"));
  ListBoxTime = new QListWidget(this);
  ListBoxTime->setObjectName(QStringLiteral("ListBoxTime"));
  ListBoxTime->setToolTip(QStringLiteral("Click and drag to set duration"));
  ListBoxTime->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxTime->setFlow(QListView::TopToBottom);
  ListBoxTime->setWrapping(true);
  ListBoxTime->setResizeMode(QListView::Adjust);
  ListBoxTime->setUniformItemSizes(true);
  ListBoxTime->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
  OKBtn->setAutoDefault(false);
  // OK is the default button, so Enter accepts. It is a plain button rather than a modal one, so
  // OKBtnClick sets the result itself after reading the selection.
  OKBtn->setDefault(true);
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &TfmTimeGet::OKBtnClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListBoxTime, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  // Four columns side by side; the rest of the day scrolls sideways.
  const int columnWidth = ListBoxTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00 am")) + 24;
  ListBoxTime->setGridSize(QSize(columnWidth, ListBoxTime->fontMetrics().height() + 4));
  resize(columnWidth * kColumns + 40, 420);
}

QStringList TfmTimeGet::TimeLines() {
  QStringList lines;
  for (int minute = 5 * 60; minute < 24 * 60; minute += 5) {
    const int h24 = minute / 60;
    // Hours 0 and 12 show as 12. Minute 780 gives h24 13 and h12 1, so the line reads "01:00 pm".
    const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
    lines.append(QStringLiteral("%1:%2 %3")
                     .arg(h12, 2, 10, QLatin1Char('0'))
                     .arg(minute % 60, 2, 10, QLatin1Char('0'))
                     .arg(h24 < 12 ? QStringLiteral("am") : QStringLiteral("pm")));
  }
  // Midnight closes the day: it serves as the end of a range that runs to
  // the end of the day.
  lines.append(QStringLiteral("12:00 am"));
  return lines;
}

TDateTime TfmTimeGet::LineTime(const QString& line) {
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  int hour = line.left(colon).trimmed().toInt();
  // The two characters after the colon are the minutes, so "05:30 am" gives hour 5 and minute 30;
  // lines from TimeLines always have two-digit minutes.
  const int minute = line.mid(colon + 1, 2).toInt();
  const QString lower = line.toLower();
  // Noon stays 12 because its hour is not below 12. "pm" holds no 'a', so the next test only
  // touches am lines.
  if (lower.contains(QLatin1Char('p')) && hour < 12) hour += 12;
  // "12:00 am" is midnight, not noon.
  if (lower.contains(QLatin1Char('a')) && hour == 12) hour = 0;
  return EncodeTime(hour, minute, 0, 0);
}

void TfmTimeGet::FormCreate() {
  placement_ = new TFormStorage(this, QStringLiteral("TimeRangeSelectionWindow"));
  placement_->SetActive(true);
}

void TfmTimeGet::FormShow() {
  // The caption shows the incoming StartTime, not a newly picked one.
  SetCaption(FormatDateTime(QStringLiteral("h:mm am/pm"), StartTime) + QStringLiteral(" - ") +
             FormatDateTime(QStringLiteral("mmm d,yyyy"), ActivityDate));
  ListBoxTime->clear();
  ListBoxTime->addItems(TimeLines());
  // The caret on 8:00 am, scrolled into view, nothing selected.
  ListBoxTime->clearSelection();
  // Row 36 is (480 - 300) / 5, the 8:00 am line. NoUpdate moves the caret without selecting that
  // line, so OK without a drag keeps the incoming times.
  ListBoxTime->setCurrentRow(kEightAmRow, QItemSelectionModel::NoUpdate);
  ListBoxTime->scrollToItem(ListBoxTime->item(kEightAmRow));
}

void TfmTimeGet::OKBtnClick() {
  int selected = 0;
  int first = -1;
  for (int row = 0; row < ListBoxTime->count(); ++row) {
    if (!ListBoxTime->item(row)->isSelected()) continue;
    if (first < 0) first = row;
    ++selected;
  }
  // Without a selected line the start time and duration stay as they came.
  if (first >= 0) {
    StartTime = LineTime(ListBoxTime->item(first)->text());
    // Each selected line after the first adds five minutes, counted whether or not the lines
    // touch. For example, 9:00 through 9:30 is seven lines, giving 30 minutes; a single line gives
    // 0.
    DurationMinutes = static_cast<qint16>((selected - 1) * 5);
  }
  SetModalResult(mrOk);
}
