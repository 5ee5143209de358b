#include "platform/richtext/format_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextListFormat>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/richtext/rich_document.h"

namespace {

constexpr double kPointsPerInch = 72.0;
// Tab stops come and go in the document's own units.
constexpr double kUnitsPerInch = kPointsPerInch * kRichUnitsPerPoint;

QDoubleSpinBox* inches(QWidget* parent, const char* name, const QString& label, double points, double min) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setAccessibleName(label);
  s->setDecimals(2);
  s->setSingleStep(0.25);
  s->setRange(min, 22.0);
  s->setSuffix(QStringLiteral(" in"));
  s->setValue(points / kPointsPerInch);
  return s;
}

QDialogButtonBox* okCancel(QDialog* d) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

const QList<std::pair<QString, QTextOption::TabType>>& tabKinds() {
  static const QList<std::pair<QString, QTextOption::TabType>> k = {{"Left", QTextOption::LeftTab},
                                                                    {"Right", QTextOption::RightTab},
                                                                    {"Center", QTextOption::CenterTab},
                                                                    {"Decimal", QTextOption::DelimiterTab}};
  return k;
}

}  // namespace

TParagraphSettings TParagraphSettings::Of(const QTextBlockFormat& f) {
  TParagraphSettings s;
  s.alignment = f.alignment() & Qt::AlignHorizontal_Mask;
  s.leftIndent = f.leftMargin() / kRichUnitsPerPoint;
  s.rightIndent = f.rightMargin() / kRichUnitsPerPoint;
  s.firstLine = f.textIndent() / kRichUnitsPerPoint;
  s.spaceBefore = f.topMargin() / kRichUnitsPerPoint;
  s.spaceAfter = f.bottomMargin() / kRichUnitsPerPoint;
  return s;
}

void TParagraphSettings::ApplyTo(QTextBlockFormat& f) const {
  f.setAlignment(alignment);
  f.setLeftMargin(leftIndent * kRichUnitsPerPoint);
  f.setRightMargin(rightIndent * kRichUnitsPerPoint);
  f.setTextIndent(firstLine * kRichUnitsPerPoint);
  f.setTopMargin(spaceBefore * kRichUnitsPerPoint);
  f.setBottomMargin(spaceAfter * kRichUnitsPerPoint);
}

TParagraphDlg::TParagraphDlg(const TParagraphSettings& s, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WPParagraphPropDlg1"));
  setWindowTitle(QStringLiteral("Paragraph"));
  auto* form = new QFormLayout;
  AlignmentCombo = new QComboBox(this);
  AlignmentCombo->setObjectName(QStringLiteral("AlignmentCombo"));
  AlignmentCombo->setAccessibleName(QStringLiteral("Alignment"));
  AlignmentCombo->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
  AlignmentCombo->addItem(QStringLiteral("Center"), int(Qt::AlignHCenter));
  AlignmentCombo->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
  AlignmentCombo->addItem(QStringLiteral("Justify"), int(Qt::AlignJustify));
  AlignmentCombo->setCurrentIndex(std::max(0, AlignmentCombo->findData(int(s.alignment))));
  form->addRow(QStringLiteral("&Alignment"), AlignmentCombo);
  LeftIndent = inches(this, "LeftIndent", QStringLiteral("Left Indent"), s.leftIndent, -5);
  RightIndent = inches(this, "RightIndent", QStringLiteral("Right Indent"), s.rightIndent, -5);
  FirstLine = inches(this, "FirstLine", QStringLiteral("First Line"), s.firstLine, -5);
  SpaceBefore = inches(this, "SpaceBefore", QStringLiteral("Space Before"), s.spaceBefore, 0);
  SpaceAfter = inches(this, "SpaceAfter", QStringLiteral("Space After"), s.spaceAfter, 0);
  form->addRow(QStringLiteral("&Left Indent"), LeftIndent);
  form->addRow(QStringLiteral("&Right Indent"), RightIndent);
  form->addRow(QStringLiteral("&First Line"), FirstLine);
  form->addRow(QStringLiteral("Space &Before"), SpaceBefore);
  form->addRow(QStringLiteral("Space &After"), SpaceAfter);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

TParagraphSettings TParagraphDlg::result() const {
  TParagraphSettings s;
  s.alignment = Qt::Alignment(AlignmentCombo->currentData().toInt());
  s.leftIndent = LeftIndent->value() * kPointsPerInch;
  s.rightIndent = RightIndent->value() * kPointsPerInch;
  s.firstLine = FirstLine->value() * kPointsPerInch;
  s.spaceBefore = SpaceBefore->value() * kPointsPerInch;
  s.spaceAfter = SpaceAfter->value() * kPointsPerInch;
  return s;
}

TTabsDlg::TTabsDlg(const QList<QTextOption::Tab>& tabs, QWidget* parent) : QDialog(parent), tabs_(tabs) {
  setObjectName(QStringLiteral("WPTabDlg1"));
  setWindowTitle(QStringLiteral("Tabs"));
  Position = inches(this, "Position", QStringLiteral("Tab Position"), 0, 0);
  KindCombo = new QComboBox(this);
  KindCombo->setObjectName(QStringLiteral("KindCombo"));
  KindCombo->setAccessibleName(QStringLiteral("Kind"));
  for (const auto& k : tabKinds()) KindCombo->addItem(k.first);
  TabList = new QListWidget(this);
  TabList->setObjectName(QStringLiteral("TabList"));
  TabList->setAccessibleName(QStringLiteral("Tab Stops"));
  auto button = [&](const char* name, const QString& caption, void (TTabsDlg::*fn)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    connect(b, &QPushButton::clicked, this, fn);
    return b;
  };
  auto* row = new QHBoxLayout;
  row->addWidget(Position);
  row->addWidget(KindCombo);
  row->addWidget(button("SetBtn", QStringLiteral("&Set"), &TTabsDlg::addTab));
  auto* v = new QVBoxLayout(this);
  v->addLayout(row);
  v->addWidget(TabList, 1);
  auto* clear = new QHBoxLayout;
  clear->addWidget(button("ClearBtn", QStringLiteral("&Clear"), &TTabsDlg::clearSelected));
  clear->addWidget(button("ClearAllBtn", QStringLiteral("Clear &All"), &TTabsDlg::clearAll));
  v->addLayout(clear);
  v->addWidget(okCancel(this));
  refill();
}

void TTabsDlg::addTab() {
  const double pos = Position->value() * kUnitsPerInch;
  const QTextOption::TabType type = tabKinds().value(KindCombo->currentIndex()).second;
  // One stop per position: setting it again changes its kind.
  tabs_.erase(std::remove_if(tabs_.begin(), tabs_.end(), [&](const QTextOption::Tab& t) { return qFuzzyCompare(t.position + 1, pos + 1); }),
              tabs_.end());
  tabs_.append(QTextOption::Tab(pos, type, type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
  std::sort(tabs_.begin(), tabs_.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  refill();
}

void TTabsDlg::clearSelected() {
  const int row = TabList->currentRow();
  if (row < 0 || row >= tabs_.size()) return;
  tabs_.removeAt(row);
  refill();
}

void TTabsDlg::clearAll() {
  tabs_.clear();
  refill();
}

void TTabsDlg::refill() {
  TabList->clear();
  for (const QTextOption::Tab& t : tabs_) {
    QString kind;
    for (const auto& k : tabKinds())
      if (k.second == t.type) kind = k.first;
    TabList->addItem(QStringLiteral("%1 in  %2").arg(t.position / kUnitsPerInch, 0, 'f', 2).arg(kind));
  }
}

TBulletDlg::TBulletDlg(int style, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WPBulletDlg1"));
  setWindowTitle(QStringLiteral("Bullets and Numbering"));
  StyleList = new QListWidget(this);
  StyleList->setObjectName(QStringLiteral("StyleList"));
  StyleList->setAccessibleName(QStringLiteral("Style"));
  const QList<std::pair<QString, int>> styles = {{"None", 0},
                                                 {"Bullet", QTextListFormat::ListDisc},
                                                 {"Circle", QTextListFormat::ListCircle},
                                                 {"Square", QTextListFormat::ListSquare},
                                                 {"1. 2. 3.", QTextListFormat::ListDecimal},
                                                 {"a. b. c.", QTextListFormat::ListLowerAlpha},
                                                 {"A. B. C.", QTextListFormat::ListUpperAlpha},
                                                 {"i. ii. iii.", QTextListFormat::ListLowerRoman},
                                                 {"I. II. III.", QTextListFormat::ListUpperRoman}};
  for (const auto& [caption, value] : styles) {
    auto* item = new QListWidgetItem(caption, StyleList);
    item->setData(Qt::UserRole, value);
    if (value == style) StyleList->setCurrentItem(item);
  }
  if (!StyleList->currentItem()) StyleList->setCurrentRow(0);
  auto* v = new QVBoxLayout(this);
  v->addWidget(StyleList, 1);
  v->addWidget(okCancel(this));
}

int TBulletDlg::result() const {
  return StyleList->currentItem() ? StyleList->currentItem()->data(Qt::UserRole).toInt() : 0;
}
