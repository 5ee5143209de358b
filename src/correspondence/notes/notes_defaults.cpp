/*
 * Reads a notes category's font and margin settings from the user settings file and applies them
 * to a document or to an editor. ReadWPDefaults turns the stored margin texts, in inches, into
 * twips through MarginTwips. Both ApplyWPDefaults overloads read the defaults first, then set the
 * default font and copy the four margins into the document's page. The editor overload also merges
 * the font into the current writing format and refreshes the view.
 */
#include "correspondence/notes/notes_defaults.h"

#include <QTextEdit>
#include <cmath>

#include "platform/richtext/rich_document.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/ini_file.h"

const QStringList& NotesCategories() {
  // Built and sorted case-insensitively on the first call only; later calls return the same list.
  static const QStringList list = [] {
    QStringList l{"ActivityNotes",        "AgentAppointmentNotes", "AgentNotes",
                  "AnnuityNotes",         "ClientNotes",           "CommissionAgentNotes",
                  "DependentNotes",       "Email",                 "MassMailingNotes",
                  "OtherAssetsNotes",     "PolicyCommentsNotes",   "PolicyCoverageNotes",
                  "QuickWrite",           "StockCommentsNotes",    "UnderwritingNotes",
                  "VariableAnnuityNotes", "VariableLifeNotes",     "WordProcessing"};
    l.sort(Qt::CaseInsensitive);
    return l;
  }();
  return list;
}

int MarginTwips(const QString& inches) {
  bool ok = false;
  const double v = inches.trimmed().toDouble(&ok);
  // An empty or non-numeric text counts as one inch, 1440 twips.
  if (!ok) return 1440;
  // Single precision, as the stored layouts keep it; a hair of tolerance so
  // that 1.0 never becomes 1439 through representation error.
  return int(std::floor(double(float(v)) * 1440.0 + 1e-6));
}

TWPDefaults ReadWPDefaults(const TIniFile& ini, const QString& category) {
  TWPDefaults d;
  d.FontName = ini.ReadString(category, "FontName", "Arial");
  d.FontSize = ini.ReadInteger(category, "FontSize", 8);
  d.LeftMargin = MarginTwips(ini.ReadString(category, "LeftMargin", "1.0"));
  d.RightMargin = MarginTwips(ini.ReadString(category, "RightMargin", "1.0"));
  d.TopMargin = MarginTwips(ini.ReadString(category, "TopMargin", "1.0"));
  d.BottomMargin = MarginTwips(ini.ReadString(category, "BottomMargin", "1.0"));
  return d;
}

namespace {
void applyPage(TPageSetup& page, const TWPDefaults& d) {
  page.LeftMargin = d.LeftMargin;
  page.RightMargin = d.RightMargin;
  page.TopMargin = d.TopMargin;
  page.BottomMargin = d.BottomMargin;
}
QFont fontOf(const TWPDefaults& d) {
  QFont f(d.FontName);
  // A size of zero or less falls back to 8 points.
  f.setPointSizeF(d.FontSize > 0 ? d.FontSize : 8);
  return f;
}
}  // namespace

void ApplyWPDefaults(RichDocument& doc, const TIniFile& ini, const QString& category) {
  const TWPDefaults d = ReadWPDefaults(ini, category);
  doc.setDefaultFont(fontOf(d));
  applyPage(doc.page, d);
}

void ApplyWPDefaults(TRichEditPanel& editor, const TIniFile& ini, const QString& category) {
  const TWPDefaults d = ReadWPDefaults(ini, category);
  const QFont f = fontOf(d);
  editor.document().setDefaultFont(f);
  QTextCharFormat fmt;
  fmt.setFontFamilies({d.FontName});
  fmt.setFontPointSize(f.pointSizeF());
  // Merging into the current character format makes the next typed text use the category's font
  // without touching existing text.
  editor.WPT->mergeCurrentCharFormat(fmt);
  // Defaults are not an edit of the user's: the modified flag stays.
  applyPage(editor.document().page, d);
  editor.refreshView();
}
