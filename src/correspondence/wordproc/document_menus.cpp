/*
 * Fills a menu bar with the shared Edit, View, Insert, Format and Tools menus and puts the Bold,
 * Italic and Underline commands at the top of the editor's pop-up menu. Nearly every item comes
 * from the panel's addCommandItems, which is given entries of an item name, a command name, a
 * caption and an optional key. The qw flag switches a caption, name or key where the word
 * processor and Quick Write differ. The Ruler item is built here instead: a checkable action kept
 * in step with the panel's RulerShow command. The returned menu pointers let a window add its own
 * items afterwards.
 */
#include "correspondence/wordproc/document_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/richtext/rich_edit_panel.h"

TDocumentMenus AddDocumentMenus(TRichEditPanel& p, QMenuBar* bar, QWidget* window, TDocumentWindow kind) {
  const bool qw = kind == TDocumentWindow::QuickWrite;
  using K = QKeySequence;
  // An empty sequence, passed where only Quick Write gets a key: Undo, for one, has Ctrl+U in
  // Quick Write and no key in the word processor.
  const K none;
  TDocumentMenus m;

  m.edit = bar->addMenu(QStringLiteral("&Edit"));
  // Only Quick Write's Copy item is named CopyText1, and both kinds run the same Copy1 command.
  // Replace takes Ctrl+H in Quick Write and Ctrl+R in the word processor.
  p.addCommandItems(m.edit, window,
                    {{"Undo1", "UndoWPToolButton", "&Undo", qw ? K(QStringLiteral("Ctrl+U")) : none},
                     {"Cut1", "Cut1", "Cu&t", K(QStringLiteral("Ctrl+X"))},
                     {qw ? "CopyText1" : "Copy1", "Copy1", "&Copy", K(QStringLiteral("Ctrl+C"))},
                     {"Paste1", "Paste1", "&Paste", K(QStringLiteral("Ctrl+V"))},
                     {"SelectAll1", "SelectAll1", "Select &All", K(QStringLiteral("Ctrl+A"))},
                     {"ClearAll1", "ClearAll1", qw ? "Cle&ar A&ll" : "Clear A&ll"},
                     {"ClearTabs1", "ClearTabsAll1", "Clear Ta&bs"},
                     {"Find1", "FindWPToolButton", "&Find...", K(QStringLiteral("Ctrl+F"))},
                     {"FindNext1", "FindNext1", "Find &Next", K(QStringLiteral("Ctrl+L"))},
                     {"Replace1", "ReplaceWPToolButton", "R&eplace...", K(QLatin1String(qw ? "Ctrl+H" : "Ctrl+R"))},
                     {"Defaults1", "Defaults1", qw ? "De&faults..." : "&Defaults..."}});

  m.view = bar->addMenu(QStringLiteral("&View"));
  p.addCommandItems(m.view->addMenu(QStringLiteral("St&yle")), window,
                    {{"Normal1", "Normal1", "&Normal"},
                     {"Layout1", "Layout1", "&Layout"},
                     {"FullLayout1", "FullLayout1", "&Full Layout"},
                     {"PageGap1", "PageGap1", "&Page Gap"},
                     {"ManualPageBreak1", "ManualPageBreak1", "&Manual Page Break"}});
  // "&Ruler" shows or hides the ruler and carries its check.
  QAction* ruler = m.view->addAction(QStringLiteral("&Ruler"));
  ruler->setObjectName(QStringLiteral("Ruler1"));
  ruler->setCheckable(true);
  // The first check is read from the ruler widget as it stands when the menus are built.
  ruler->setChecked(!p.WPRuler1->isHidden());
  QAction* shown = p.Command(QStringLiteral("RulerShow"));
  QObject::connect(ruler, &QAction::triggered, &p, [&p](bool on) { p.RulerShowClick(on); });
  // Any change to the RulerShow command, however it was toggled, copies its check onto the menu
  // item. The item is the connection's context, so the link ends when the item goes away.
  QObject::connect(shown, &QAction::changed, ruler, [ruler, shown] { ruler->setChecked(shown->isChecked()); });
  p.addCommandItems(m.view->addMenu(QStringLiteral("Ruler &Units")), window,
                    {{"Inches1", "Inches1", "&Inches"},
                     {"Centimeters1", "Centimeters1", "&Centimeters"},
                     {"ShowNumbers1", "ShowNumbers1", qw ? "&Show Numbers" : "Show &Numbers"}});
  p.addCommandItems(m.view->addMenu(qw ? QStringLiteral("&Tool Bar") : QStringLiteral("&Toolbar")), window,
                    {{"ToolbarShow1", "ToolbarShow1", "&Show"}, {"ToolbarHide1", "ToolbarHide1", "&Hide"}});
  p.addCommandItems(m.view->addMenu(QStringLiteral("&Status Bar")), window,
                    {{"StatusBarShow1", "StatusBarShow1", "&Show"}, {"StatusBarHide1", "StatusBarHide1", "&Hide"}});
  p.addCommandItems(m.view, window, {{"WordWrap1", "WordWrap1", "&Word Wrap"}});

  m.insert = bar->addMenu(QStringLiteral("&Insert"));
  p.addCommandItems(m.insert, window,
                    {{"PageBreak1", "InsertPageBreak1", "Page &Break", qw ? K(QStringLiteral("Ctrl+B")) : none},
                     {"DateAndTime1", "DateAndTime1", "&Date and Time..."},
                     {"Table1", "Table1", "&Table"},
                     {"Symbol1", "InsertSymbol1", "&Symbol..."},
                     {qw ? "File1" : "InsertFile1", "InsertFile1", qw ? "Fi&le..." : "&File..."}});
  p.addCommandItems(m.insert->addMenu(QStringLiteral("&Picture")), window,
                    {{"LinkToFile1", "Linktofile1", qw ? "&Link to file..." : "&Link To File..."},
                     {qw ? "EmbeddedInText1" : "EmbedInText1", "InsertPicture1",
                      qw ? "&Embedded in text..." : "&Embed in text..."}});
  // This is added after the Picture submenu, so Mail Merge Field ends the Insert menu. Ctrl+M is
  // bound only in Quick Write.
  p.addCommandItems(m.insert, window,
                    {{"MailMergeField1", "MailMergeField1", "&Mail Merge Field...",
                      qw ? K(QStringLiteral("Ctrl+M")) : none}});

  m.format = bar->addMenu(QStringLiteral("F&ormat"));
  p.addCommandItems(m.format, window,
                    {{"Font1", "Font1", "&Font...", K(Qt::Key_F9)},
                     {"Paragraph1", "FormatParagraph1", "&Paragraph...", K(Qt::Key_F8)}});
  // The word processor gets Tabs and Bullets ahead of the borders. Quick Write has no Tabs item
  // and gets Bullets, without an ellipsis, after Borders End.
  if (!qw)
    p.addCommandItems(m.format, window, {{"Tabs1", "FormatTabs1", "&Tabs..."}, {"Bullets1", "Bullets1", "&Bullets..."}});
  p.addCommandItems(m.format, window,
                    {{"Borders1", "Borders1", "Paragraph &Borders..."}, {"BordersEnd1", "BordersEnd1", "Borders &End"}});
  if (qw) p.addCommandItems(m.format, window, {{"Bullets1", "Bullets1", "&Bullets"}});

  m.tools = bar->addMenu(QStringLiteral("&Tools"));
  p.addCommandItems(m.tools, window,
                    {{"CheckSpelling1", "SpellCheckWPToolButton", "Check &Spelling...", K(Qt::Key_F7)},
                     {"WordCount1", "WordCount1", "&Word Count..."}});

  // The editor's pop-up menu starts with the three styles.
  QMenu* popup = p.PopupMenu1;
  // This is null when the pop-up menu is still empty. insertAction then appends, so the styles
  // still land at the top.
  QAction* first = popup->actions().value(0);
  const std::pair<const char*, const char*> styles[] = {
      {"BoldWPToolButton", "&Bold"}, {"ItalicWPToolButton", qw ? "&Italic" : "I&talic"}, {"UnderlineWPToolButton", "&Underline"}};
  // Each style goes in before the same original first item, which keeps Bold, Italic and Underline
  // in that order above it.
  for (const auto& [command, caption] : styles)
    popup->insertAction(first, p.commandAction(QLatin1String(command), QLatin1String(caption), popup));
  popup->insertSeparator(first);
  return m;
}
