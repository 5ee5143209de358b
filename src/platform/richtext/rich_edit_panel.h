// The notes editor panel every rich-text note, comment and letter is edited
// in: the editor (WPT), ruler, tool panel, status bar and the editor's
// pop-up menu, with every command of the notes windows (editing, formatting,
// paragraph borders, tabs, tables, pictures linked or embedded, symbols,
// page breaks, date-time stamps and merge fields, find and replace, spell
// check, page setup, printing plain or merged, save as, view settings).
//
// An owner embeds one panel and tells it only what is its own: the notes
// category (page defaults), the row merge fields are read from, and the
// commands its window lacks or does differently. Services of the layers
// above (pickers, the defaults dialog, the letter library, merge-field text)
// reach the panel through RichEditServices(), which the program fills once.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QMarginsF>
#include <QSizeF>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/richtext/format_dialogs.h"
#include "platform/richtext/page_ranges.h"
#include "platform/richtext/rich_document.h"
#include "platform/ui/form.h"

class QAction;
class QActionGroup;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolBar;
class TDataSet;
class TFormStorage;
class TRichEditPanel;
class TTimerEvent;

inline constexpr const char* kFeatureNotAvailableYet = "Feature Not Available Yet";
inline constexpr const char* kNoFileExtensionContinue = "No File Extension\r\rContinue?";

// The editor's layout modes: the text wrapped to the window (Normal, and
// ManualPageBreak, which marks where the user broke pages); or the pages as
// they print: one below the other with a gap labelled with the page number
// (PageGap), with the corners of the text body marked (Layout), or with the
// body and the header and footer lines drawn (FullLayout).
enum class TLayoutMode { Normal, PageGap, Layout, FullLayout, ManualPageBreak };

// How the editor shows its document; none of it is stored with the text.
// Lengths are document units (1/96 inch at 100 %).
struct TPageView {
  TLayoutMode mode = TLayoutMode::Normal;
  int zoom = 100;
  bool wordWrap = true;
  QSizeF paper = QSizeF(816, 1056);
  QMarginsF margins = QMarginsF(125.33, 96, 125.33, 96);
  double header = 48;
  double footer = 48;
  bool operator==(const TPageView&) const = default;
};

class TZoomDevice;

// The editor: Ctrl+B, Ctrl+I and Ctrl+U toggle bold, italic and underline and
// insert nothing (those of styleKeys); Insert switches between insert and
// overwrite. Paragraph borders are drawn around their paragraphs. Zoom lays
// the text out as for a screen of that many percent of its resolution, so
// that everything grows alike (fonts of their own size, pictures, indents);
// page views lay it out in pages of the paper's size and draw the paper.
class TRichEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit TRichEdit(QWidget* parent = nullptr);
  ~TRichEdit() override;
  void toggleBold();
  void toggleItalic();
  void toggleUnderline();
  // The Ctrl keys that toggle a style here; a window that gives one of them
  // to a menu command takes it out.
  QList<int> styleKeys = {Qt::Key_B, Qt::Key_I, Qt::Key_U};

  // The gap between pages (and around them) in page views, document units.
  static constexpr double kPageGap = 20;
  // The margins the view needs around the text (document units): the page's
  // margins and gap in page views, a small border otherwise.
  static QMarginsF frameMargins(const TPageView& view);
  void setPageView(const TPageView& view);
  const TPageView& pageView() const { return view_; }
  bool showsPages() const;
  // Layout pixels per document unit (the zoom as the layout applies it).
  double scale() const;
  // Pages laid out in a page view (0 in the other modes), the height each
  // takes with its gap, and one page's paper in layout coordinates.
  int pageCount() const;
  double pageStride() const;
  QRectF paperRect(int index) const;
  // The page (1-based) a character position lies on in a page view.
  int pageOf(int position) const;
  // The left edge of the text body in the editor's coordinates (the ruler
  // stands right above the editor): the ruler's 0.
  double bodyLeft() const;
  // Re-applies the zoom and the page height to the document shown (after a
  // new document, or after the text edit re-laid it out for its width).
  void refreshLayout();

 signals:
  void insertModeChanged(bool inserting);
  void readOnlyChanged();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;

 private:
  void paintPages(QPainter& p, const QRect& area);
  void paintMarks(QPainter& p, const QRect& area);
  void fitScrollRange();
  void checkPageHeight();
  TPageView view_;
  std::unique_ptr<TZoomDevice> device_;
  bool fitting_ = false;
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
class TPageSetupDlg : public TForm {
  Q_OBJECT
 public:
  TPageSetupDlg(const TPageSetup& page, QWidget* parent = nullptr);
  TPageSetup result() const;
  QComboBox* PaperCombo;
  QComboBox* OrientationCombo;
  QDoubleSpinBox *PaperWidth, *PaperHeight, *LeftMargin, *RightMargin, *TopMargin, *BottomMargin,
      *HeaderMargin, *FooterMargin;
};

// Where merge fields take their text from: a person's row (a client or a
// dependent), a mailing-list row, or no row (date and time fields only).
enum class TMergeRowKind { Person = 0, ListRow = 1, None = 2 };

// A letter chosen from the library ("Select Document").
struct TSelectedDocument {
  QByteArray rtf;
  bool autoMerge = true;
};

// What the panel's commands need of the layers above. Empty services leave
// their commands without effect.
struct TRichEditServices {
  // The date-time format list: the chosen line.
  std::function<std::optional<QString>(QWidget* owner)> pickDateTime;
  // The merge-field list: number and name of the chosen field.
  std::function<std::optional<std::pair<int, QString>>(QWidget* owner)> pickMergeField;
  // "Word Processing Defaults" opened on a category.
  std::function<void(QWidget* owner, const QString& category)> editDefaults;
  // A category's font and margins given to an editor.
  std::function<void(TRichEditPanel& panel, const QString& category)> applyDefaults;
  // "Select Document": a letter of the library, or nothing on Cancel.
  std::function<std::optional<TSelectedDocument>(QWidget* owner)> selectDocument;
  // The text of a merge field for the row an editor merges with.
  std::function<QString(const TDataSet* row, TMergeRowKind kind, int number, const QString& name)> mergeFieldText;
  // The print dialog on a printer (also printer setup): false on Cancel.
  std::function<bool(QPrinter* printer, QWidget* owner)> printDialog;
  // A file name from an open (save false) or save dialog: "" on Cancel.
  std::function<QString(QWidget* owner, const QString& caption, const QString& folder, const QString& filter,
                        bool save)>
      fileName;
  // The folder the file dialogs of a panel start in when its owner sets
  // none: [Directories] Document of the user's settings, read at each use.
  std::function<QString()> documentFolder;
  // The keyboard's Caps Lock and Num Lock state.
  std::function<bool()> capsLock;
  std::function<bool()> numLock;
};
// The program's services; the dialogs and lock states start with defaults
// of their own, the rest empty.
TRichEditServices& RichEditServices();

class TRichEditPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TRichEditPanel(QWidget* parent = nullptr);
  ~TRichEditPanel() override;

  // The document shown; the panel owns it.
  RichDocument& document() { return *doc_; }
  void setDocument(const RichDocument& doc);
  void loadRtf(const QByteArray& rtf);
  // The document as stored; a picture whose data is missing cannot be
  // stored, and the user is told so (the rest is).
  QByteArray rtf() const;
  bool isModified() const;
  void setModified(bool m);

  TRichEdit* WPT;
  TRuler* WPRuler1;
  QToolBar* WPToolPanel1;
  QStatusBar* WPStatusBar1;
  // The editor's pop-up menu and the ruler's (tab kinds, "Clear All Tabs").
  QMenu* PopupMenu1;
  QMenu* RulerPopupMenu;
  // Status-bar panels by the numbers the notes windows use (5 insert mode,
  // 6 Caps, 7 Num, 8 column, 10 date and time, 11 page count, 12 page,
  // 13 line, 14 lock).
  QLabel* statusPanel(int n) const;
  // The font controls of the tool panel.
  QFontComboBox* FontNameCombo;
  QComboBox* FontSizeCombo;
  QComboBox* FontColorCombo;
  QComboBox* BackgroundColorCombo;
  QComboBox* ParagraphColorCombo;

  // Tool-panel actions, in the order of the panel.
  QAction *PrintAction, *PrinterSetupAction, *FindAction, *ReplaceAction, *SpellAction, *NormalAction,
      *BoldAction, *ItalicAction, *UnderlineAction, *SuperscriptAction, *SubscriptAction, *StrikeoutAction,
      *HiddenAction, *AlignLeftAction, *AlignCenterAction, *AlignFullAction, *AlignRightAction, *SelectAllAction,
      *DeselectAllAction, *CutAction, *CopyAction, *PasteAction, *UndoAction, *InsertDateTimeAction,
      *QuickMergeAction, *PageSetupAction, *InsertTableAction, *SelectRowAction, *InsertRowAction,
      *DeleteRowAction, *SelectColumnAction, *ZoomInAction, *ZoomOutAction, *FitWidthAction, *FitHeightAction;

  // A command of the pop-up menu, the ruler's menu or the tool panel by its
  // name (the handler's name without "Click": "BordersEnd1", "Linktofile1",
  // "RulerShow", "LeftTab1", "QuickMergeSBtn"...); null for none.
  QAction* Command(const QString& name) const;
  QStringList CommandNames() const;
  // A menu item of another menu (a window's menu bar) that runs one of the
  // panel's commands under its own caption and follows the command's
  // enabled and checked state.
  QAction* commandAction(const QString& name, const QString& caption, QObject* parent,
                         const QKeySequence& key = QKeySequence());
  // Items of a window's menu that run the panel's commands: the item's own
  // name (empty: the command's), the command, the caption and a key, which
  // becomes a shortcut of the window.
  struct TMenuItem {
    const char* name;
    const char* command;
    const char* caption;
    QKeySequence key = QKeySequence();
  };
  void addCommandItems(QMenu* menu, QWidget* window, std::initializer_list<TMenuItem> items);

  // Shows only the named tool buttons and font controls (objectNames), in
  // the panel's order, for a window whose notes carry a short tool bar.
  void showToolsOnly(const QStringList& names);

  // ----- configuration by the owner
  // The notes category: its page defaults and the defaults dialog.
  QString Category;
  // Locked notes are shown read-only: no typing, no formatting commands.
  void setReadOnly(bool ro);
  bool isReadOnly() const;
  // Folder of the file dialogs; empty: the program's [Directories] Document
  // (RichEditServices().documentFolder).
  QString documentFolder;
  // Title of the "Save As" dialog.
  QString saveDialogCaption = QStringLiteral("Save");
  // Folder of the user word list USERDCT.TXT; empty: the program folder,
  // where the backups take it from.
  QString spellUserFolder;
  QString spellDictionary = QStringLiteral("/usr/share/hunspell/en_US");
  // The clock of date-time stamps (tests set a fixed one).
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  // Per-panel pickers; without them the program's services answer.
  std::function<std::optional<QString>()> pickDateTimeText;
  std::function<std::optional<std::pair<int, QString>>()> pickMergeField;
  // Text of merge fields while printing merged (setMergeRow sets it).
  MergeTextFn mergeText;
  // Merge fields take their text from this row (the owner keeps it alive).
  void setMergeRow(const TDataSet* row, TMergeRowKind kind);
  // "&Mail Merge Field..." inserts the field's name as "[[name]]" text
  // instead of a field.
  bool mergeFieldAsText = false;
  // "&Merge Print..." only says "Feature Not Available Yet".
  bool mergePrintAvailable = true;
  // Merge printing of an owner that prints otherwise (a note put into edit
  // state first); without it the document prints merged `copies` times.
  std::function<void(int copies)> onMergePrint;
  // The Print button of an owner that prints with a heading.
  std::function<void()> onPrint;
  // The Quick Merge button is shown with a handler only.
  void setQuickMerge(std::function<void()> handler);
  // The lock panel's text ("Locked", "Unlocked", "") of an owner with a
  // note lock; without it the panel stays empty.
  std::function<QString()> lockText;
  // Gives the editor the category's font and margins; the modified flag
  // stays as it was.
  void ApplyDefaults();
  // Takes over one of the main window's shared status-bar timers: its ticks
  // refresh this status bar while `owner` lives.
  void takeOverTimer(TTimerEvent* event, QObject* owner, bool enable = true);
  // The view settings kept with the owner's window state: word wrap, ruler
  // (shown, numbers, units), status bar, tool panel, layout mode and zoom.
  void saveViewState(TFormStorage& storage, const QString& prefix = QString()) const;
  void restoreViewState(const TFormStorage& storage, const QString& prefix = QString());

  // ----- commands (the handlers of the notes windows)
  void SelectAll1Click();
  void DeselectAllClick();
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void UndoWPToolButtonClick();
  void Font1Click();
  void FormatParagraph1Click();
  void FormatTabs1Click();
  void Bullets1Click();
  void Borders1Click();
  void BordersEnd1Click();
  void Table1Click();
  void InsertSymbol1Click();
  void PageSetup1Click();
  void PrinterSetup1Click();
  void InsertPageBreak1Click();
  void InsertFile1Click();
  void Linktofile1Click();
  void InsertPicture1Click();
  void DateAndTime1Click();
  void InsertDateTimeButtonClick();
  void MailMergeField1Click();
  void MergePrint1Click();
  void QuickMergeSBtnClick();
  void PrintWPToolButtonClick();
  void CNoteSpellCheckClick();
  void SaveAs1Click();
  void WordWrap1Click();
  void RulerShowClick(bool show);
  void StatusBarShowClick(bool show);
  void ToolbarShowClick(bool show);
  void ShowNumbers1Click();
  void Inches1Click();
  void Centimeters1Click();
  void setLayoutMode(TLayoutMode mode);
  TLayoutMode layoutMode() const { return layoutMode_; }
  void Defaults1Click();
  void TabChange(TTabKind kind);
  void ClearTabsAll1Click();
  void WordCount1Click();
  void Find1Click();
  void Replace1Click();
  void FindNext1Click();
  void PrintPageRange1Click();
  void ClearAll1Click();
  // The selection (or, with none, the address typed at the caret) links to
  // an address asked for; an empty address takes the link away.
  void HyperlinkClick();
  void insertHyperlink(const QString& address);
  // Bullets or numbering of the selected paragraphs on, or off when they
  // have that list already.
  void toggleList(int style);
  // Moves the selected paragraphs' left edge by `points`.
  void indentParagraphs(double points);
  // Save As to a chosen name: .RTF and .TXT save at once (by extension), any
  // other name asks "No File Extension\r\rContinue?" first.
  bool SaveAs(const QString& path);

  // ----- the same, testable without dialogs
  void insertSymbol(QChar c);
  bool insertPictureFile(const QString& path);  // shows the error itself
  bool linkPictureFile(const QString& path);    // the same, linked
  bool insertFile(const QString& path);
  void insertTable(int rows, int columns);
  // The table commands, on the table at the caret (nothing outside one):
  // select the rows or the columns the selection touches, insert an empty
  // row above the caret's, delete the rows the selection touches (all of
  // them: the table). Each is one step to undo.
  bool inTable() const;
  void selectTableRows();
  void selectTableColumns();
  void insertTableRow();
  void deleteTableRows();
  void applyFont(const QTextCharFormat& change);
  void applyParagraph(const TParagraphSettings& settings);
  void applyTabs(const QList<QTextOption::Tab>& tabs);
  void applyBullets(int style);  // 0 removes the list
  // Borders of the selected paragraphs (0 sides: none).
  void applyBorders(int sides, int widthTwips);
  // Ends the border run at the caret: the text from the caret on is a
  // paragraph without borders.
  void endBorders();
  QString dateTimeStamp() const;  // now as "m/d/yyyy h:mmam/pm"
  int wordCount() const;
  bool find(const QString& text, bool caseSensitive = false, bool wholeWords = false);
  int replaceAll(const QString& text, const QString& with, bool caseSensitive = false,
                 bool wholeWords = false);
  int zoom() const { return zoom_; }
  void setZoom(int percent);
  void applyPageSetup(const TPageSetup& page);
  // Shows the page setup again after an owner changed document().page
  // directly (the notes defaults).
  void refreshView();
  // The pages the document has as it prints (in page views: as shown).
  int pageCount() const;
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
  // The zoom changed (zoom buttons, fit width or height, a stored value).
  void zoomChanged(int percent);

 protected:
  // The tool panel breaks into rows that fit the panel's width, so that no
  // button hides behind the overflow arrow, whatever window embeds it.
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QAction* command(QMenu* menu, const char* name, const QString& caption, std::function<void()> run,
                   bool editing, const QKeySequence& key = QKeySequence());
  QAction* tool(const char* name, const QString& caption, std::function<void()> run, bool editing);
  void buildToolPanel();
  void buildPopupMenu();
  void buildRulerMenu();
  void updateCommandStates();
  void updateTableCommands();
  void showFormatOfCaret();
  void applyCharFormat(const std::function<void(QTextCharFormat&)>& change);
  // Changes the format of each paragraph the selection touches, as one step.
  void changeSelectedParagraphs(const std::function<void(QTextBlockFormat&)>& change);
  void setAlignment(Qt::Alignment a);
  void updatePositionPanels();
  void refreshPages();
  void countPages();
  QString askFileName(const QString& caption, const QString& filter, bool save);
  TPageView viewOf(const RichDocument& doc) const;
  void applyView();
  void setViewMargins(const QMarginsF& margins);
  void replaceDocument(std::unique_ptr<RichDocument> fresh);
  void refitToolPanel();
  void givePictures();

  std::unique_ptr<RichDocument> doc_;
  std::unique_ptr<QPrinter> printer_;
  // Where each printed page starts, kept while the text is unchanged.
  QList<int> pageStarts_ = {0};
  bool pagesDirty_ = true;
  QTimer* pagesTimer_ = nullptr;
  QTimer* refitTimer_ = nullptr;
  QList<QLabel*> panels_;
  int zoom_ = 100;
  bool wordWrap_ = true;
  TLayoutMode layoutMode_ = TLayoutMode::Normal;
  QString lastFind_;
  bool lastFindCase_ = false;
  bool lastFindWhole_ = false;
  std::function<void()> quickMerge_;
  QList<QAction*> editActions_;
  QList<QWidget*> editWidgets_;
  QList<QAction*> alwaysDisabled_;
  QList<QAction*> tableActions_;
  QHash<QString, QAction*> commands_;
};
