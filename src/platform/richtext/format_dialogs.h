// The paragraph, tab and bullet dialogs of the notes editors. Each shows the
// settings of the paragraph at the caret and returns what the user chose;
// the panel applies the result to the selected paragraphs. Lengths are shown
// in inches and kept in points, as the document keeps them.
#pragma once

#include <QDialog>
#include <QList>
#include <QTextOption>

class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QTextBlockFormat;

struct TParagraphSettings {
  Qt::Alignment alignment = Qt::AlignLeft;
  double leftIndent = 0, rightIndent = 0, firstLine = 0;  // points
  double spaceBefore = 0, spaceAfter = 0;                 // points
  static TParagraphSettings Of(const QTextBlockFormat& f);
  void ApplyTo(QTextBlockFormat& f) const;
};

class TParagraphDlg : public QDialog {
  Q_OBJECT
 public:
  TParagraphDlg(const TParagraphSettings& s, QWidget* parent = nullptr);
  TParagraphSettings result() const;
  QComboBox* AlignmentCombo;
  QDoubleSpinBox *LeftIndent, *RightIndent, *FirstLine, *SpaceBefore, *SpaceAfter;
};

// Tab stops of the paragraph (as the document keeps them): a position (inches) and kind are added to the
// list; "Clear" removes the selected stop, "Clear All" every one.
class TTabsDlg : public QDialog {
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
class TBulletDlg : public QDialog {
  Q_OBJECT
 public:
  TBulletDlg(int style, QWidget* parent = nullptr);
  int result() const;  // 0 none, else a QTextListFormat::Style
  QListWidget* StyleList;
};
