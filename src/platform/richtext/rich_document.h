// A rich-text document as every note, comment, letter and document of the
// program holds it: the text (a QTextDocument with merge fields and pictures
// as inline objects), the page setup in twips and the document properties
// title, subject and comment. It is stored whole as RTF; plain text and HTML
// load and save too.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextDocument>
#include <functional>
#include <memory>

class QTextCursor;

// Page setup in twips (1440 a inch). The defaults are the notes editors':
// Letter, left and right margins 1880, top and bottom 1440, header and footer
// margins 720, portrait.
struct TPageSetup {
  int PaperWidth = 12240;
  int PaperHeight = 15840;
  int LeftMargin = 1880;
  int RightMargin = 1880;
  int TopMargin = 1440;
  int BottomMargin = 1440;
  int HeaderMargin = 720;
  int FooterMargin = 720;
  bool Landscape = false;

  bool operator==(const TPageSetup&) const = default;
};

// Custom properties the layer keeps in Qt's text formats.
namespace RichProp {
enum : int {
  // Character formats of merge fields (object type MergeFieldObject).
  MergeFieldNumber = QTextFormat::UserProperty + 1,
  MergeFieldName = QTextFormat::UserProperty + 2,
  // Hidden text (\v): kept and written back, shown as ordinary text.
  Hidden = QTextFormat::UserProperty + 3,
  // Pictures: the file kind ("png", "jpeg", "wmf", "emf") and the resource
  // name of the picture's bytes as read.
  PictureKind = QTextFormat::UserProperty + 4,
  PictureData = QTextFormat::UserProperty + 5,
  // A picture linked to its file: the file's path. The document stores the
  // link, not the picture; the picture shown is read from the file.
  PictureLink = QTextFormat::UserProperty + 6,
  // Paragraph borders: a mask of BorderSide and the line width in twips.
  Borders = QTextFormat::UserProperty + 10,
  BorderWidth = QTextFormat::UserProperty + 11,
};
}
enum BorderSide : int { BorderTop = 1, BorderBottom = 2, BorderLeft = 4, BorderRight = 8 };
constexpr int MergeFieldObject = QTextFormat::UserObject + 1;

// One merge field found in a document.
struct MergeFieldRef {
  int position = 0;  // character position of the field's object
  int number = 0;    // 1..69; 0 when the document came from elsewhere without one
  QString name;
};

// The text of one field while merging: (number, name) -> text. An empty text
// leaves the field empty; carriage returns (and line feeds) start new
// paragraphs; a TAB stays a TAB.
using MergeTextFn = std::function<QString(int number, const QString& name)>;

enum class TextKind { Rtf, Html, Plain };

// Lengths inside the text document (indents, spacing, tab stops, column and
// picture sizes) are kept in screen units of 1/96 inch, the unit the editor
// lays text out in, so that they show at their true size; the functions of
// this layer take and give points.
inline constexpr double kRichUnitsPerPoint = 96.0 / 72.0;
inline constexpr double kTwipsPerRichUnit = 15.0;

class RichDocument {
 public:
  RichDocument();
  RichDocument(const RichDocument& other);
  RichDocument& operator=(const RichDocument& other);
  ~RichDocument();

  QTextDocument* textDocument() const { return doc_.get(); }

  TPageSetup page;
  QString title;
  QString subject;
  QString comment;

  // Empties the text and resets page setup and properties to the defaults.
  void clear();
  bool isEmpty() const;

  // RTF. Loading never fails outright: malformed input loads what can be read
  // (warnings, when asked for, say what was skipped).
  void loadRtf(const QByteArray& rtf, QStringList* warnings = nullptr);
  // `missing` (when given) names each picture whose data the document no
  // longer holds: such a picture cannot be written and is left out.
  QByteArray toRtf(QStringList* missing = nullptr) const;

  // Plain text: merge fields appear as their names in « », page breaks as
  // form feeds, paragraphs end with CR LF when saving.
  void setPlainText(const QString& text);
  QString toPlainText() const;
  // Bytes of a plain-text file: UTF-8 (with or without BOM) when valid,
  // Windows-1252 otherwise.
  void loadPlainBytes(const QByteArray& bytes);
  QByteArray toPlainBytes() const;

  void setHtml(const QString& html);
  QString toHtml() const;

  // Tells RTF, HTML and plain text apart by content.
  static TextKind sniff(const QByteArray& bytes);
  // Loads any of the three, chosen by content.
  TextKind loadAny(const QByteArray& bytes);

  // Files. The format is chosen by content on loading and by extension on
  // saving (".txt" plain, ".htm"/".html" HTML, anything else RTF).
  bool loadFromFile(const QString& path, QString* error = nullptr);
  bool saveToFile(const QString& path, QString* error = nullptr) const;
  bool saveToFile(const QString& path, TextKind kind, QString* error = nullptr) const;

  // Merge fields.
  QList<MergeFieldRef> mergeFields() const;
  // A copy with every field replaced by its text; this document keeps its
  // fields.
  RichDocument merged(const MergeTextFn& text) const;
  void mergeInPlace(const MergeTextFn& text);

  // The default font of new text ("Arial" 10 unless set).
  QFont defaultFont() const { return doc_->defaultFont(); }
  void setDefaultFont(const QFont& f) { doc_->setDefaultFont(f); }

 private:
  std::unique_ptr<QTextDocument> doc_;
};

// Prepares a QTextDocument for the layer's inline objects (merge fields are
// drawn as «name»). RichDocument does it for its own; an editor that swaps in
// another document calls it again.
void PrepareRichTextDocument(QTextDocument* doc);

// Inserts a merge field at the cursor with the cursor's character format.
void InsertMergeField(QTextCursor& cursor, int number, const QString& name);
bool IsMergeField(const QTextCharFormat& f);
// The format without a merge field's object: the format that text typed
// beside a field takes.
QTextCharFormat WithoutMergeField(QTextCharFormat f);
// The text a field shows: «name».
QString MergeFieldDisplay(const QString& name);

// Pictures. Inserts PNG, JPEG or BMP bytes at the cursor; width/height in
// points (0: the picture's own size at 96 dpi). Returns false with a message
// for anything else (WMF and EMF cannot be shown).
bool InsertPictureBytes(QTextCursor& cursor, const QByteArray& bytes, QString* error = nullptr,
                        double widthPt = 0, double heightPt = 0);
// Inserts a picture linked to its file: shown from the file, stored as the
// link alone. Refuses what InsertPictureBytes refuses.
bool InsertLinkedPicture(QTextCursor& cursor, const QString& path, QString* error = nullptr);
// The image format of a linked picture (shown from the file, or as a
// placeholder when the file cannot be read).
QTextImageFormat LinkedPictureFormat(QTextDocument* doc, const QString& path, double widthPt = 0,
                                     double heightPt = 0);

// The stored kind of a file's bytes: "png", "jpeg", "bmp", "wmf", "emf", "gif"
// or "" when unknown.
QString PictureKindOf(const QByteArray& bytes);

// Inserts a page break (the form-feed character of the plain text) at the
// cursor: a new paragraph that starts a new page.
void InsertPageBreak(QTextCursor& cursor);

// Inserts the whole of another document at the cursor, pictures included:
// each picture's bytes are added to the cursor's document under a name of
// that document's own (every document numbers its pictures from 1, so the
// names of two documents meet). Every joining of documents goes through here;
// a plain fragment would carry the pictures' names without their bytes.
void InsertRichText(QTextCursor& cursor, const QTextDocument* from);

// The warning shown when pictures cannot be stored because their data is
// missing (`count` of them).
QString MissingPicturesMessage(int count);
