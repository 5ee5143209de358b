/*
 * Builds the modal dialogs of the rich text editor: paragraph, tabs, bullets, font, paragraph
 * borders, table size and symbol. Each dialog fills its widgets from the values passed to its
 * constructor, and the caller reads the choice back through result() or the accessors after the
 * dialog is accepted. Three kinds of units meet here: spin boxes show inches, TParagraphSettings
 * holds points, and the document uses kRichUnitsPerPoint units per point. Of and ApplyTo convert
 * between points and document units, and the dialogs convert between inches and points. Tab stops
 * skip the point step and go straight between inches and document units.
 */
#include "platform/richtext/format_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextListFormat>
#include <QVBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "platform/richtext/rich_document.h"

namespace {

constexpr double kPointsPerInch = 72.0;
// Tab stops come and go in the document's own units.
constexpr double kUnitsPerInch = kPointsPerInch * kRichUnitsPerPoint;

// Takes a value in points and shows it in inches: 36 pt shows as 0.50 in. Values run from `min` to
// 22 in, in steps of a quarter inch.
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
  // Accept and reject close the dialog with the matching result, so a caller that runs it modally
  // reads the values only after OK.
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

// The order is the order of KindCombo's items, and addTab reads the kind by combo index. Decimal
// tabs become delimiter tabs.
const QList<std::pair<QString, QTextOption::TabType>>& tabKinds() {
  static const QList<std::pair<QString, QTextOption::TabType>> k = {{"Left", QTextOption::LeftTab},
                                                                    {"Right", QTextOption::RightTab},
                                                                    {"Center", QTextOption::CenterTab},
                                                                    {"Decimal", QTextOption::DelimiterTab}};
  return k;
}

template <class W>
W* named(W* w, const char* name, const QString& caption) {
  w->setObjectName(QLatin1String(name));
  // The accessible name drops the mnemonic marker, so "&Bold" is read as "Bold".
  w->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  return w;
}

}  // namespace

const QList<std::pair<QString, QColor>>& RichColors() {
  // Sixteen named colors. Each combo item carries its QColor as item data, and the font dialog
  // finds the current color by that data.
  static const QList<std::pair<QString, QColor>> colors = {
      {"Black", QColor(0, 0, 0)},        {"Maroon", QColor(128, 0, 0)},   {"Green", QColor(0, 128, 0)},
      {"Olive", QColor(128, 128, 0)},    {"Navy", QColor(0, 0, 128)},     {"Purple", QColor(128, 0, 128)},
      {"Teal", QColor(0, 128, 128)},     {"Gray", QColor(128, 128, 128)}, {"Silver", QColor(192, 192, 192)},
      {"Red", QColor(255, 0, 0)},        {"Lime", QColor(0, 255, 0)},     {"Yellow", QColor(255, 255, 0)},
      {"Blue", QColor(0, 0, 255)},       {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
      {"White", QColor(255, 255, 255)}};
  return colors;
}

void FillColorList(QComboBox* box, const QString& noneText) {
  box->clear();
  // The optional first item carries an invalid QColor, which readers take as "no color".
  if (!noneText.isEmpty()) box->addItem(noneText, QColor());
  for (const auto& [name, color] : RichColors()) {
    QPixmap swatch(12, 12);
    swatch.fill(color);
    box->addItem(QIcon(swatch), name, color);
  }
}

TParagraphSettings TParagraphSettings::Of(const QTextBlockFormat& f) {
  TParagraphSettings s;
  // Only the horizontal alignment bits are kept; vertical flags in the block format are dropped.
  s.alignment = f.alignment() & Qt::AlignHorizontal_Mask;
  // Document units become points here, and ApplyTo does the reverse, so Of followed by ApplyTo
  // leaves these six values unchanged.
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

TParagraphDlg::TParagraphDlg(const TParagraphSettings& s, QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("WPParagraphPropDlg1"));
  SetCaption(QStringLiteral("Paragraph"));
  auto* form = new QFormLayout;
  AlignmentCombo = new QComboBox(this);
  AlignmentCombo->setObjectName(QStringLiteral("AlignmentCombo"));
  AlignmentCombo->setAccessibleName(QStringLiteral("Alignment"));
  AlignmentCombo->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
  AlignmentCombo->addItem(QStringLiteral("Center"), int(Qt::AlignHCenter));
  AlignmentCombo->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
  AlignmentCombo->addItem(QStringLiteral("Justify"), int(Qt::AlignJustify));
  // An alignment that matches none of the four items selects Left.
  AlignmentCombo->setCurrentIndex(std::max(0, AlignmentCombo->findData(int(s.alignment))));
  form->addRow(QStringLiteral("&Alignment"), AlignmentCombo);
  // Indents may go negative, down to -5 in (a hanging first line, for one); spacing before and
  // after cannot go below zero.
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
  // Inches become points: 0.5 in gives 36 pt, which ApplyTo then turns into 36 *
  // kRichUnitsPerPoint document units.
  s.leftIndent = LeftIndent->value() * kPointsPerInch;
  s.rightIndent = RightIndent->value() * kPointsPerInch;
  s.firstLine = FirstLine->value() * kPointsPerInch;
  s.spaceBefore = SpaceBefore->value() * kPointsPerInch;
  s.spaceAfter = SpaceAfter->value() * kPointsPerInch;
  return s;
}

// Works on its own copy of the tab list; the document changes only when the caller applies the
// returned stops.
TTabsDlg::TTabsDlg(const QList<QTextOption::Tab>& tabs, QWidget* parent) : TForm(parent), tabs_(tabs) {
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
  // An out-of-range combo index gives QList::value's default-constructed pair.
  const QTextOption::TabType type = tabKinds().value(KindCombo->currentIndex()).second;
  // One stop per position: setting it again changes its kind.
  tabs_.erase(std::remove_if(tabs_.begin(), tabs_.end(), [&](const QTextOption::Tab& t) { return qFuzzyCompare(t.position + 1, pos + 1); }),
              tabs_.end());
  tabs_.append(QTextOption::Tab(pos, type, type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
  // Keeping tabs_ sorted makes each list row match the stop at the same index, which clearSelected
  // relies on.
  std::sort(tabs_.begin(), tabs_.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  refill();
}

void TTabsDlg::clearSelected() {
  const int row = TabList->currentRow();
  // No selection gives row -1, and nothing is removed.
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
    // A stop at 1.5 in of kind Left lists as "1.50 in  Left".
    TabList->addItem(QStringLiteral("%1 in  %2").arg(t.position / kUnitsPerInch, 0, 'f', 2).arg(kind));
  }
}

TBulletDlg::TBulletDlg(int style, QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("WPBulletDlg1"));
  setWindowTitle(QStringLiteral("Bullets and Numbering"));
  StyleList = new QListWidget(this);
  StyleList->setObjectName(QStringLiteral("StyleList"));
  StyleList->setAccessibleName(QStringLiteral("Style"));
  // Zero stands for no list, apart from the QTextListFormat style values; result() returns 0 when
  // nothing is selected.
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
  // A style that matches none of the items selects "None".
  if (!StyleList->currentItem()) StyleList->setCurrentRow(0);
  auto* v = new QVBoxLayout(this);
  v->addWidget(StyleList, 1);
  v->addWidget(okCancel(this));
}

int TBulletDlg::result() const {
  return StyleList->currentItem() ? StyleList->currentItem()->data(Qt::UserRole).toInt() : 0;
}

// ---------------------------------------------------------------------------

TFontDlg::TFontDlg(const QTextCharFormat& current, QWidget* parent) : TForm(parent) {
  // Starts from the character format at the caret: a missing point size falls back to the font's
  // size and then to 10, and a format with no foreground brush shows black.
  setObjectName(QStringLiteral("FontDialog1"));
  SetCaption(QStringLiteral("Font"));
  const QFont f = current.font();
  FontName = named(new QFontComboBox(this), "FontName", QStringLiteral("Font"));
  FontName->setCurrentFont(f);
  FontSize = named(new QComboBox(this), "FontSize", QStringLiteral("Size"));
  FontSize->setEditable(true);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) FontSize->addItem(QString::number(size));
  const double pt = current.fontPointSize() > 0 ? current.fontPointSize() : f.pointSizeF();
  FontSize->setCurrentText(QString::number(pt > 0 ? pt : 10));
  Bold = named(new QCheckBox(QStringLiteral("&Bold"), this), "Bold", QStringLiteral("Bold"));
  // Any weight from DemiBold up counts as bold, while result() writes back either Bold or Normal.
  Bold->setChecked(current.fontWeight() >= QFont::DemiBold);
  Italic = named(new QCheckBox(QStringLiteral("&Italic"), this), "Italic", QStringLiteral("Italic"));
  Italic->setChecked(current.fontItalic());
  Underline = named(new QCheckBox(QStringLiteral("&Underline"), this), "Underline", QStringLiteral("Underline"));
  Underline->setChecked(current.fontUnderline());
  Strikeout = named(new QCheckBox(QStringLiteral("&Strikeout"), this), "Strikeout", QStringLiteral("Strikeout"));
  Strikeout->setChecked(current.fontStrikeOut());
  FontColor = named(new QComboBox(this), "FontColor", QStringLiteral("Color"));
  FillColorList(FontColor);
  const QColor now = current.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : current.foreground().color();
  // A color that is not one of the named colors selects the first item.
  FontColor->setCurrentIndex(std::max(0, FontColor->findData(now)));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Font"), FontName);
  form->addRow(QStringLiteral("&Size"), FontSize);
  form->addRow(QStringLiteral("&Color"), FontColor);
  auto* styles = new QHBoxLayout;
  for (QCheckBox* b : {Bold, Italic, Underline, Strikeout}) styles->addWidget(b);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(styles);
  v->addWidget(okCancel(this));
}

QTextCharFormat TFontDlg::result() const {
  QTextCharFormat f;
  f.setFontFamilies({FontName->currentFont().family()});
  bool ok = false;
  const double size = FontSize->currentText().trimmed().toDouble(&ok);
  // A size that does not parse, or that is zero or less, is left unset in the returned format, so
  // the text keeps its size when the format is merged.
  if (ok && size > 0) f.setFontPointSize(size);
  f.setFontWeight(Bold->isChecked() ? QFont::Bold : QFont::Normal);
  f.setFontItalic(Italic->isChecked());
  f.setFontUnderline(Underline->isChecked());
  f.setFontStrikeOut(Strikeout->isChecked());
  const QColor c = FontColor->currentData().value<QColor>();
  // The color is set only when the chosen item carries a valid QColor.
  if (c.isValid()) f.setForeground(c);
  return f;
}

// ---------------------------------------------------------------------------

TParagraphBorderDlg::TParagraphBorderDlg(int sides, int widthTwips, QWidget* parent) : TForm(parent) {
  // Sides are a bit mask of BorderTop, BorderBottom, BorderLeft and BorderRight, and the width is
  // kept in twips (20 per point) while the dialog shows points.
  setObjectName(QStringLiteral("WPParagraphBorderDlg1"));
  SetCaption(QStringLiteral("Paragraph Borders"));
  auto box = [&](const char* name, const QString& caption, int side) {
    auto* b = named(new QCheckBox(caption, this), name, caption);
    b->setChecked(sides & side);
    return b;
  };
  TopBox = box("TopBox", QStringLiteral("&Top"), BorderTop);
  BottomBox = box("BottomBox", QStringLiteral("B&ottom"), BorderBottom);
  LeftBox = box("LeftBox", QStringLiteral("&Left"), BorderLeft);
  RightBox = box("RightBox", QStringLiteral("&Right"), BorderRight);
  LineWidth = named(new QDoubleSpinBox(this), "LineWidth", QStringLiteral("Line Width"));
  LineWidth->setRange(0.25, 6);
  LineWidth->setSingleStep(0.25);
  LineWidth->setSuffix(QStringLiteral(" pt"));
  // A width of zero or less starts at 15 twips, which is 0.75 pt.
  LineWidth->setValue((widthTwips > 0 ? widthTwips : 15) / 20.0);
  auto* boxBtn = named(new QPushButton(QStringLiteral("&Box"), this), "BoxBtn", QStringLiteral("Box"));
  auto* noneBtn = named(new QPushButton(QStringLiteral("&None"), this), "NoneBtn", QStringLiteral("None"));
  connect(boxBtn, &QPushButton::clicked, this, &TParagraphBorderDlg::BoxBtnClick);
  connect(noneBtn, &QPushButton::clicked, this, &TParagraphBorderDlg::NoneBtnClick);
  auto* grid = new QGridLayout;
  grid->addWidget(TopBox, 0, 1);
  grid->addWidget(LeftBox, 1, 0);
  grid->addWidget(RightBox, 1, 2);
  grid->addWidget(BottomBox, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(boxBtn);
  buttons->addWidget(noneBtn);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Line &Width"), LineWidth);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

// Checks all four sides; NoneBtnClick below clears them all. The line width stays as it is in both
// cases.
void TParagraphBorderDlg::BoxBtnClick() {
  for (QCheckBox* b : {TopBox, BottomBox, LeftBox, RightBox}) b->setChecked(true);
}

void TParagraphBorderDlg::NoneBtnClick() {
  for (QCheckBox* b : {TopBox, BottomBox, LeftBox, RightBox}) b->setChecked(false);
}

int TParagraphBorderDlg::sides() const {
  return (TopBox->isChecked() ? BorderTop : 0) | (BottomBox->isChecked() ? BorderBottom : 0) |
         (LeftBox->isChecked() ? BorderLeft : 0) | (RightBox->isChecked() ? BorderRight : 0);
}

// Points become twips, rounded to the nearest whole twip: 1.5 pt gives 30 twips.
int TParagraphBorderDlg::widthTwips() const { return int(std::lround(LineWidth->value() * 20.0)); }

// ---------------------------------------------------------------------------

TTableDlg::TTableDlg(QWidget* parent) : TForm(parent) {
  // Asks only for a size: rows and columns each run from 1 to 99 and start at 2.
  setObjectName(QStringLiteral("WPTableDlg1"));
  SetCaption(QStringLiteral("Insert Table"));
  auto spin = [&](const char* name, const QString& caption, int value) {
    auto* s = named(new QSpinBox(this), name, caption);
    s->setRange(1, 99);
    s->setValue(value);
    return s;
  };
  Rows = spin("Rows", QStringLiteral("Rows"), 2);
  Columns = spin("Columns", QStringLiteral("Columns"), 2);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Rows"), Rows);
  form->addRow(QStringLiteral("&Columns"), Columns);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

// ---------------------------------------------------------------------------

const QString& TSymbolDlg::Symbols() {
  // The characters offered as buttons, laid out in order across the grid.
  static const QString symbols = QString::fromUtf8(
      "\u00a9\u00ae\u2122\u00a7\u00b6\u2020\u2021\u2022\u2026\u2013\u2014\u00b0\u00b1\u00d7\u00f7"
      "\u00bc\u00bd\u00be\u00b9\u00b2\u00b3\u20ac\u00a3\u00a5\u00a2\u00ab\u00bb\u2018\u2019\u201c"
      "\u201d\u00bf\u00a1\u2190\u2192\u2191\u2193\u2264\u2265\u2260\u221e\u2211\u221a\u03c0\u00b5"
      "\u03a9\u2713\u2605\u263a\u2660\u2663\u2665\u2666");
  return symbols;
}

TSymbolDlg::TSymbolDlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("WPSymbolDlg1"));
  SetCaption(QStringLiteral("Symbol"));
  auto* grid = new QGridLayout(this);
  const QString& symbols = Symbols();
  for (int i = 0; i < symbols.size(); ++i) {
    const QChar c = symbols[i];
    auto* b = new QPushButton(QString(c), this);
    b->setObjectName(QStringLiteral("Symbol%1").arg(i));
    b->setAccessibleName(QStringLiteral("Symbol %1").arg(QString(c)));
    b->setFixedSize(28, 28);
    connect(b, &QPushButton::clicked, this, [this, c] { choose(c); });
    // Fifteen buttons to a row: symbol 16 sits in row 1, column 1.
    grid->addWidget(b, i / 15, i % 15);
  }
  auto* cancel = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  // Cancel goes on the row after the last symbol row and spans the last three columns.
  grid->addWidget(cancel, symbols.size() / 15 + 1, 12, 1, 3);
}

void TSymbolDlg::choose(QChar c) {
  // Stores the character, then closes with OK; callers read `chosen` only after an OK result.
  chosen = c;
  SetModalResult(mrOk);
}
