// Page and font defaults of the notes editors, one section of the user
// settings file per notes category, and their application to an editor.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class RichDocument;
class TIniFile;
class TRichEditPanel;

// The eighteen notes categories (section names), sorted.
const QStringList& NotesCategories();

// A margin text in inches as twips: the whole part of inches * 1440 ("0.999"
// gives 1438). A text that is not a decimal number counts as one inch.
int MarginTwips(const QString& inches);

// The defaults of a category as an editor gets them.
struct TWPDefaults {
  QString FontName = QStringLiteral("Arial");
  int FontSize = 8;
  int LeftMargin = 1440, RightMargin = 1440, TopMargin = 1440, BottomMargin = 1440;  // twips
};
TWPDefaults ReadWPDefaults(const TIniFile& ini, const QString& category);

// Gives the editor the category's font (its current writing attributes and
// the document's default font) and page margins, then refreshes it.
void ApplyWPDefaults(TRichEditPanel& editor, const TIniFile& ini, const QString& category);
// The same for a document that is not in an editor.
void ApplyWPDefaults(RichDocument& doc, const TIniFile& ini, const QString& category);
