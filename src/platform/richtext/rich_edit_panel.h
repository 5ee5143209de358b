// The notes editor panel every rich-text note, comment and letter is edited
// in: the editor (WPT), ruler, tool panel and status bar, with the commands of
// the notes windows (find and replace, undo, zoom, page setup, printing with
// copies and page ranges, word count, insert symbol, picture, file, page
// break, date-time stamp and merge field, spell check, read-only mode).
// Owners configure it through the hooks below; windows that need the shared
// pickers of other layers (date-time format, merge fields) pass them in.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/richtext/format_dialogs.h"
#include "platform/richtext/page_ranges.h"
#include "platform/richtext/rich_document.h"

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QStatusBar;
class QToolBar;

// The editor: Ctrl+B, Ctrl+I and Ctrl+U toggle bold, italic and underline and
// insert nothing; Insert switches between insert and overwrite.
class TRichEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit TRichEdit(QWidget* parent = nullptr);
  using QTextEdit::zoomInF;
  void toggleBold();
  void toggleItalic();
  void toggleUnderline();

 signals:
  void insertModeChanged(bool inserting);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
};

enum class TTabKind { Left, Right, Decimal, Center, Cycle };

// Ruler: tab stops and indents of the paragraph at the caret, in inches or
// centimetres; a click sets a tab stop of the chosen kind.
class TRuler : public QWidget {
  Q_OBJECT
 public:
  explicit TRuler(TRichEdit* editor, QWidget* parent = nullptr);
  bool centimeters = false;
  bool showNumbers = true;
  TTabKind tabKind = TTabKind::Left;
  // Adds a tab stop at `points` from the left margin to the paragraph(s) at
  // the caret, of the chosen kind (Cycle: left, right, decimal, centre in turn).
  void addTab(double points);
  void clearTabs();
  QSize sizeHint() const override { return QSize(400, 24); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  TRichEdit* editor_;
  int cycle_ = 0;
};

// Page setup in inches: paper, orientation, margins, header and footer.
class TPageSetupDlg : public QDialog {
  Q_OBJECT
 public:
  TPageSetupDlg(const TPageSetup& page, QWidget* parent = nullptr);
  TPageSetup result() const;
  QComboBox* PaperCombo;
  QComboBox* OrientationCombo;
  QDoubleSpinBox *PaperWidth, *PaperHeight, *LeftMargin, *RightMargin, *TopMargin, *BottomMargin,
      *HeaderMargin, *FooterMargin;
};

class TRichEditPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TRichEditPanel(QWidget* parent = nullptr);
  ~TRichEditPanel() override;

  // The document shown; the panel owns it.
  RichDocument& document() { return *doc_; }
  void setDocument(const RichDocument& doc);
  void loadRtf(const QByteArray& rtf);
  QByteArray rtf() const { return doc_->toRtf(); }
  bool isModified() const;
  void setModified(bool m);

  TRichEdit* WPT;
  TRuler* WPRuler1;
  QToolBar* WPToolPanel1;
  QStatusBar* WPStatusBar1;
  // Status-bar panels by the numbers the notes windows use (5 insert mode,
  // 6 Caps, 7 Num, 8 column, 10 date and time, 12 page, 13 line, 14 lock).
  QLabel* statusPanel(int n) const;

  // Tool-panel actions, in the order of the panel.
  QAction *PrintAction, *FindAction, *ReplaceAction, *SpellAction, *NormalAction, *BoldAction,
      *ItalicAction, *UnderlineAction, *SuperscriptAction, *SubscriptAction, *StrikeoutAction,
      *AlignLeftAction, *AlignCenterAction, *AlignFullAction, *AlignRightAction, *SelectAllAction,
      *CutAction, *CopyAction, *PasteAction, *UndoAction, *InsertDateTimeAction, *PageSetupAction,
      *InsertTableAction, *ZoomInAction, *ZoomOutAction;

  // ----- configuration by the owner
  // Locked notes are shown read-only: no typing, no formatting commands.
  void setReadOnly(bool ro);
  bool isReadOnly() const;
  // Folder of the file dialogs ([Directories] Document).
  QString documentFolder;
  // Writable folder of the user word list.
  QString spellUserFolder;
  QString spellDictionary = QStringLiteral("/usr/share/hunspell/en_US");
  // The clock of date-time stamps (tests set a fixed one).
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  // Pickers of other layers: the date-time format list (returns the chosen
  // line) and the merge-field list (returns number and name).
  std::function<std::optional<QString>()> pickDateTimeText;
  std::function<std::optional<std::pair<int, QString>>()> pickMergeField;
  // Text of merge fields while printing merged.
  MergeTextFn mergeText;

  // ----- commands (the handlers of the notes windows)
  void SelectAll1Click();
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void UndoWPToolButtonClick();
  void InsertPageBreak1Click();
  void InsertDateTimeButtonClick();
  void DateAndTime1Click();
  void MailMergeField1Click();
  void InsertSymbol1Click();
  void InsertPicture1Click();
  void InsertFile1Click();
  void PageSetup1Click();
  // "&Paragraph...", "&Tabs..." and "&Bullets": the dialogs on the paragraph
  // at the caret; OK applies the result to every selected paragraph.
  void FormatParagraph1Click();
  void FormatTabs1Click();
  void Bullets1Click();
  void WordWrap1Click();
  void RulerShowClick(bool show);
  void StatusBarShowClick(bool show);
  void ToolbarShowClick(bool show);
  void ShowNumbers1Click();
  void Inches1Click();
  void Centimeters1Click();
  void TabChange(TTabKind kind);
  void ClearTabsAll1Click();
  void CNoteSpellCheckClick();
  void WordCount1Click();
  void Find1Click();
  void Replace1Click();
  void FindNext1Click();
  void PrintPageRange1Click();
  void PrintWPToolButtonClick();
  // Save As to a chosen name: .RTF and .TXT save at once (by extension), any
  // other name asks "No File Extension\r\rContinue?" first.
  bool SaveAs(const QString& path);

  // ----- the same, testable without dialogs
  void insertSymbol(QChar c);
  bool insertPictureFile(const QString& path);  // shows the error itself
  bool insertFile(const QString& path);
  void insertTable(int rows, int columns);
  void applyParagraph(const TParagraphSettings& settings);
  void applyTabs(const QList<QTextOption::Tab>& tabs);
  void applyBullets(int style);  // 0 removes the list
  QString dateTimeStamp() const;  // now as "m/d/yyyy h:mmam/pm"
  int wordCount() const;
  bool find(const QString& text, bool caseSensitive = false, bool wholeWords = false);
  int replaceAll(const QString& text, const QString& with, bool caseSensitive = false,
                 bool wholeWords = false);
  int zoom() const { return zoom_; }
  void setZoom(int percent);
  void applyPageSetup(const TPageSetup& page);
  // Prints the document (merged when `merged`) `copies` times, only the pages
  // in `ranges`. Returns the number of pages printed.
  int print(QPrinter* printer, int copies = 1, const PageRanges& ranges = PageRanges(),
            bool merged = false);
  QPrinter* printer();
  // The caret's page (1-based), line and column.
  int caretPage() const;
  int caretLine() const;
  int caretColumn() const;

 public slots:
  // Status-bar refresh; the owner's once-a-second timer calls it too.
  void StatusBarTimer();

 signals:
  void modificationChanged(bool modified);

 private:
  void buildToolPanel();
  void applyCharFormat(const std::function<void(QTextCharFormat&)>& change);
  void setAlignment(Qt::Alignment a);
  void updatePositionPanels();

  std::unique_ptr<RichDocument> doc_;
  std::unique_ptr<QPrinter> printer_;
  QList<QLabel*> panels_;
  int zoom_ = 100;
  QString lastFind_;
  bool lastFindCase_ = false;
  bool lastFindWhole_ = false;
  QList<QAction*> editActions_;
};
