// The dialogs of the notes editors: font, paragraph, tabs, bullets,
// paragraph borders, table and symbol. Each shows the settings at the caret
// and returns what the user chose; the panel applies the result to the
// selection. Lengths are shown in inches and kept in points, as the document
// keeps them. They are forms, so that scripts drive them like any window.
#pragma once

#include <QColor>
#include <QList>
#include <QTextCharFormat>
#include <QTextOption>

#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QListWidget;
class QSpinBox;
class QTextBlockFormat;

// The colours the colour lists offer, by name ("Black" ... "White").
const QList<std::pair<QString, QColor>>& RichColors();
// Fills a colour list: the named colours, after `noneText` (no colour) when given.
void FillColorList(QComboBox* box, const QString& noneText = QString());

struct TParagraphSettings {
  Qt::Alignment alignment = Qt::AlignLeft;
  double leftIndent = 0, rightIndent = 0, firstLine = 0;  // points
  double spaceBefore = 0, spaceAfter = 0;                 // points
  static TParagraphSettings Of(const QTextBlockFormat& f);
  void ApplyTo(QTextBlockFormat& f) const;
};

class TParagraphDlg : public TForm {
  Q_OBJECT
 public:
  TParagraphDlg(const TParagraphSettings& s, QWidget* parent = nullptr);
  TParagraphSettings result() const;
  QComboBox* AlignmentCombo;
  QDoubleSpinBox *LeftIndent, *RightIndent, *FirstLine, *SpaceBefore, *SpaceAfter;
};

// Tab stops of the paragraph (as the document keeps them): a position (inches) and kind are added to the
// list; "Clear" removes the selected stop, "Clear All" every one.
class TTabsDlg : public TForm {
  Q_OBJECT
 public:
  TTabsDlg(const QList<QTextOption::Tab>& tabs, QWidget* parent = nullptr);
  QList<QTextOption::Tab> result() const { return tabs_; }
  QDoubleSpinBox* Position;
  QComboBox* KindCombo;  // Left, Right, Center, Decimal
  QListWidget* TabList;
  void addTab();
  void clearSelected();
  void clearAll();

 private:
  void refill();
  QList<QTextOption::Tab> tabs_;
};

// Bullets and numbering: none, or one QTextListFormat::Style.
class TBulletDlg : public TForm {
  Q_OBJECT
 public:
  TBulletDlg(int style, QWidget* parent = nullptr);
  int result() const;  // 0 none, else a QTextListFormat::Style
  QListWidget* StyleList;
};

// "Font": name, size, styles and colour of the selection (or of the text
// typed next).
class TFontDlg : public TForm {
  Q_OBJECT
 public:
  TFontDlg(const QTextCharFormat& current, QWidget* parent = nullptr);
  // The chosen font and colour as a change to merge into the text.
  QTextCharFormat result() const;
  QFontComboBox* FontName;
  QComboBox* FontSize;
  QCheckBox *Bold, *Italic, *Underline, *Strikeout;
  QComboBox* FontColor;
};

// "Paragraph Borders": the sides of the paragraph's border and its line
// width.
class TParagraphBorderDlg : public TForm {
  Q_OBJECT
 public:
  TParagraphBorderDlg(int sides, int widthTwips, QWidget* parent = nullptr);
  int sides() const;       // a mask of BorderSide
  int widthTwips() const;  // the line width
  QCheckBox *TopBox, *BottomBox, *LeftBox, *RightBox;
  QDoubleSpinBox* LineWidth;  // points
  void BoxBtnClick();
  void NoneBtnClick();
};

// "Insert Table": rows and columns of the new table.
class TTableDlg : public TForm {
  Q_OBJECT
 public:
  explicit TTableDlg(QWidget* parent = nullptr);
  QSpinBox *Rows, *Columns;
};

// "Symbol": a grid of symbols; a click on one chooses it and closes.
class TSymbolDlg : public TForm {
  Q_OBJECT
 public:
  explicit TSymbolDlg(QWidget* parent = nullptr);
  static const QString& Symbols();
  // Chooses the symbol as a click on its button does.
  void choose(QChar c);
  QChar chosen;
};
