#include "platform/richtext/rich_edit_panel.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextList>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/richtext/spell_checker.h"
#include "platform/richtext/spell_dialog.h"
#include "platform/win/printer.h"
#include "platform/ui/dialogs.h"

namespace {

QString TwelveHour(const QDateTime& t, bool seconds) {
  const int h = t.time().hour();
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  QString s = QStringLiteral("%1/%2/%3 %4:%5")
                  .arg(t.date().month())
                  .arg(t.date().day())
                  .arg(t.date().year(), 4, 10, QLatin1Char('0'))
                  .arg(h12)
                  .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
  if (seconds) s += QStringLiteral(":%1").arg(t.time().second(), 2, 10, QLatin1Char('0'));
  return s + (h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

double Inches(int twips) { return twips / 1440.0; }
int Twips(double inches) { return int(inches * 1440.0); }

// A grid of symbols to pick one from.
class TSymbolDlg : public QDialog {
 public:
  explicit TSymbolDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Symbol"));
    auto* grid = new QGridLayout(this);
    const QString symbols = QString::fromUtf8(
        "\u00a9\u00ae\u2122\u00a7\u00b6\u2020\u2021\u2022\u2026\u2013\u2014\u00b0\u00b1\u00d7\u00f7"
        "\u00bc\u00bd\u00be\u00b9\u00b2\u00b3\u20ac\u00a3\u00a5\u00a2\u00ab\u00bb\u2018\u2019\u201c"
        "\u201d\u00bf\u00a1\u2190\u2192\u2191\u2193\u2264\u2265\u2260\u221e\u2211\u221a\u03c0\u00b5"
        "\u03a9\u2713\u2605\u263a\u2660\u2663\u2665\u2666");
    for (int i = 0; i < symbols.size(); ++i) {
      auto* b = new QPushButton(symbols.mid(i, 1));
      b->setFixedSize(28, 28);
      const QChar c = symbols[i];
      connect(b, &QPushButton::clicked, this, [this, c] {
        chosen = c;
        accept();
      });
      grid->addWidget(b, i / 15, i % 15);
    }
  }
  QChar chosen;
};

}  // namespace

// ---------------------------------------------------------------------------
// TRichEdit

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  setTabChangesFocus(false);
}

void TRichEdit::toggleBold() {
  QTextCharFormat f;
  f.setFontWeight(fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
  mergeCurrentCharFormat(f);
}

void TRichEdit::toggleItalic() {
  QTextCharFormat f;
  f.setFontItalic(!fontItalic());
  mergeCurrentCharFormat(f);
}

void TRichEdit::toggleUnderline() {
  QTextCharFormat f;
  f.setFontUnderline(!fontUnderline());
  mergeCurrentCharFormat(f);
}

void TRichEdit::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() == Qt::ControlModifier) {
    switch (e->key()) {
      case Qt::Key_B: if (!isReadOnly()) toggleBold(); e->accept(); return;
      case Qt::Key_I: if (!isReadOnly()) toggleItalic(); e->accept(); return;
      case Qt::Key_U: if (!isReadOnly()) toggleUnderline(); e->accept(); return;
      default: break;
    }
  }
  if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
    setOverwriteMode(!overwriteMode());
    emit insertModeChanged(!overwriteMode());
    e->accept();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const {
  return QTextEdit::canInsertFromMimeData(source);
}

// ---------------------------------------------------------------------------
// TRuler

TRuler::TRuler(TRichEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setMinimumHeight(22);
  connect(editor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
}

void TRuler::addTab(double points) {
  QTextOption::TabType type = QTextOption::LeftTab;
  TTabKind kind = tabKind;
  if (kind == TTabKind::Cycle) kind = TTabKind(cycle_++ % 4);
  switch (kind) {
    case TTabKind::Right: type = QTextOption::RightTab; break;
    case TTabKind::Decimal: type = QTextOption::DelimiterTab; break;
    case TTabKind::Center: type = QTextOption::CenterTab; break;
    default: break;
  }
  QTextCursor c = editor_->textCursor();
  QTextBlockFormat bf = c.blockFormat();
  QList<QTextOption::Tab> tabs = bf.tabPositions();
  const double at = points * kRichUnitsPerPoint;
  tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const QTextOption::Tab& t) { return std::abs(t.position - at) < 0.5; }),
             tabs.end());
  tabs.append(QTextOption::Tab(at, type, type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
  std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  QTextBlockFormat change;
  change.setTabPositions(tabs);
  c.mergeBlockFormat(change);
  update();
}

void TRuler::clearTabs() {
  QTextCursor c = editor_->textCursor();
  QTextBlockFormat change;
  change.setTabPositions({});
  c.mergeBlockFormat(change);
  update();
}

void TRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().text().color());
  const double perUnit = centimeters ? 96.0 / 2.54 : 96.0;  // screen units per inch or cm
  const int steps = centimeters ? 2 : 8;
  const double left = editor_->document()->documentMargin();
  for (int i = 0; left + i * perUnit / steps < width(); ++i) {
    const double x = left + i * perUnit / steps;
    const int len = i % steps == 0 ? 8 : (i % (steps / 2 == 0 ? 1 : steps / 2) == 0 ? 5 : 3);
    p.drawLine(QPointF(x, height() - len), QPointF(x, height()));
    if (showNumbers && i % steps == 0 && i > 0)
      p.drawText(QPointF(x + 2, height() - 10), QString::number(i / steps));
  }
  for (const QTextOption::Tab& t : editor_->textCursor().blockFormat().tabPositions()) {
    const double x = left + t.position;
    p.drawLine(QPointF(x, height() - 6), QPointF(x, height()));
    p.drawLine(QPointF(x - 3, height() - 1), QPointF(x + 3, height() - 1));
  }
}

void TRuler::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || editor_->isReadOnly()) return;
  addTab(std::max(0.0, e->position().x() - editor_->document()->documentMargin()) / kRichUnitsPerPoint);
}

// ---------------------------------------------------------------------------
// TPageSetupDlg

TPageSetupDlg::TPageSetupDlg(const TPageSetup& page, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Page Setup"));
  auto* form = new QFormLayout(this);
  PaperCombo = new QComboBox;
  PaperCombo->addItems({QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"),
                        QStringLiteral("Custom")});
  OrientationCombo = new QComboBox;
  OrientationCombo->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
  auto spin = [](double v) {
    auto* s = new QDoubleSpinBox;
    s->setDecimals(3);
    s->setRange(0, 60);
    s->setSingleStep(0.1);
    s->setValue(v);
    return s;
  };
  PaperWidth = spin(Inches(page.PaperWidth));
  PaperHeight = spin(Inches(page.PaperHeight));
  LeftMargin = spin(Inches(page.LeftMargin));
  RightMargin = spin(Inches(page.RightMargin));
  TopMargin = spin(Inches(page.TopMargin));
  BottomMargin = spin(Inches(page.BottomMargin));
  HeaderMargin = spin(Inches(page.HeaderMargin));
  FooterMargin = spin(Inches(page.FooterMargin));
  OrientationCombo->setCurrentIndex(page.Landscape ? 1 : 0);
  const int w = page.PaperWidth, h = page.PaperHeight;
  PaperCombo->setCurrentIndex(w == 12240 && h == 15840 ? 0 : w == 12240 && h == 20160 ? 1 : w == 11906 && h == 16838 ? 2 : 3);
  connect(PaperCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
    static const double sizes[][2] = {{8.5, 11}, {8.5, 14}, {8.268, 11.693}};
    if (i < 3) {
      PaperWidth->setValue(sizes[i][0]);
      PaperHeight->setValue(sizes[i][1]);
    }
  });
  form->addRow(QStringLiteral("Paper:"), PaperCombo);
  form->addRow(QStringLiteral("Width (in):"), PaperWidth);
  form->addRow(QStringLiteral("Height (in):"), PaperHeight);
  form->addRow(QStringLiteral("Orientation:"), OrientationCombo);
  form->addRow(QStringLiteral("Left margin (in):"), LeftMargin);
  form->addRow(QStringLiteral("Right margin (in):"), RightMargin);
  form->addRow(QStringLiteral("Top margin (in):"), TopMargin);
  form->addRow(QStringLiteral("Bottom margin (in):"), BottomMargin);
  form->addRow(QStringLiteral("Header (in):"), HeaderMargin);
  form->addRow(QStringLiteral("Footer (in):"), FooterMargin);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(box);
}

TPageSetup TPageSetupDlg::result() const {
  TPageSetup p;
  p.PaperWidth = Twips(PaperWidth->value());
  p.PaperHeight = Twips(PaperHeight->value());
  p.LeftMargin = Twips(LeftMargin->value());
  p.RightMargin = Twips(RightMargin->value());
  p.TopMargin = Twips(TopMargin->value());
  p.BottomMargin = Twips(BottomMargin->value());
  p.HeaderMargin = Twips(HeaderMargin->value());
  p.FooterMargin = Twips(FooterMargin->value());
  p.Landscape = OrientationCombo->currentIndex() == 1;
  return p;
}

// ---------------------------------------------------------------------------
// TRichEditPanel

TRichEditPanel::TRichEditPanel(QWidget* parent) : QWidget(parent), doc_(std::make_unique<RichDocument>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  WPT = new TRichEdit;
  WPT->setObjectName(QStringLiteral("WPT"));
  WPT->setDocument(doc_->textDocument());
  PrepareRichTextDocument(doc_->textDocument());
  connect(doc_->textDocument(), &QTextDocument::modificationChanged, this, &TRichEditPanel::modificationChanged);
  WPToolPanel1 = new QToolBar;
  WPToolPanel1->setObjectName(QStringLiteral("WPToolPanel1"));
  WPRuler1 = new TRuler(WPT);
  WPRuler1->setObjectName(QStringLiteral("WPRuler1"));
  WPStatusBar1 = new QStatusBar;
  WPStatusBar1->setObjectName(QStringLiteral("WPStatusBar1"));
  WPStatusBar1->setSizeGripEnabled(false);
  for (int i = 0; i < 15; ++i) {
    auto* l = new QLabel;
    panels_.append(l);
    if (i >= 5) WPStatusBar1->addWidget(l);
  }
  layout->addWidget(WPToolPanel1);
  layout->addWidget(WPRuler1);
  layout->addWidget(WPT, 1);
  layout->addWidget(WPStatusBar1);
  buildToolPanel();
  connect(WPT, &QTextEdit::cursorPositionChanged, this, &TRichEditPanel::updatePositionPanels);
  connect(WPT, &TRichEdit::insertModeChanged, this, &TRichEditPanel::StatusBarTimer);
  StatusBarTimer();
  updatePositionPanels();
}

TRichEditPanel::~TRichEditPanel() {
  // The editor must let go of the document before the panel frees it.
  WPT->setDocument(new QTextDocument(WPT));
}

QLabel* TRichEditPanel::statusPanel(int n) const { return n >= 0 && n < panels_.size() ? panels_[n] : nullptr; }

void TRichEditPanel::buildToolPanel() {
  auto add = [this](const QString& text, auto slot, bool editing, const QKeySequence& key = {}) {
    QAction* a = WPToolPanel1->addAction(text);
    a->setToolTip(text);
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(a, &QAction::triggered, this, slot);
    if (editing) editActions_.append(a);
    return a;
  };
  PrintAction = add(QStringLiteral("Print"), &TRichEditPanel::PrintWPToolButtonClick, false);
  FindAction = add(QStringLiteral("Find"), &TRichEditPanel::Find1Click, false);
  ReplaceAction = add(QStringLiteral("Replace"), &TRichEditPanel::Replace1Click, true);
  SpellAction = add(QStringLiteral("Spell Check"), &TRichEditPanel::CNoteSpellCheckClick, true);
  NormalAction = add(QStringLiteral("Normal"), [this] {
    applyCharFormat([](QTextCharFormat& f) {
      f.setFontWeight(QFont::Normal);
      f.setFontItalic(false);
      f.setFontUnderline(false);
      f.setFontStrikeOut(false);
      f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    });
  }, true);
  BoldAction = add(QStringLiteral("Bold"), [this] { WPT->toggleBold(); }, true);
  ItalicAction = add(QStringLiteral("Italic"), [this] { WPT->toggleItalic(); }, true);
  UnderlineAction = add(QStringLiteral("Underline"), [this] { WPT->toggleUnderline(); }, true);
  SuperscriptAction = add(QStringLiteral("Superscript"), [this] {
    const bool on = WPT->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript;
    applyCharFormat([on](QTextCharFormat& f) { f.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSuperScript); });
  }, true);
  SubscriptAction = add(QStringLiteral("Subscript"), [this] {
    const bool on = WPT->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSubScript;
    applyCharFormat([on](QTextCharFormat& f) { f.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSubScript); });
  }, true);
  StrikeoutAction = add(QStringLiteral("Strikeout"), [this] {
    const bool on = WPT->currentCharFormat().fontStrikeOut();
    applyCharFormat([on](QTextCharFormat& f) { f.setFontStrikeOut(!on); });
  }, true);
  AlignLeftAction = add(QStringLiteral("Align Left"), [this] { setAlignment(Qt::AlignLeft); }, true);
  AlignCenterAction = add(QStringLiteral("Align Center"), [this] { setAlignment(Qt::AlignHCenter); }, true);
  AlignFullAction = add(QStringLiteral("Align Full"), [this] { setAlignment(Qt::AlignJustify); }, true);
  AlignRightAction = add(QStringLiteral("Align Right"), [this] { setAlignment(Qt::AlignRight); }, true);
  SelectAllAction = add(QStringLiteral("Select All"), &TRichEditPanel::SelectAll1Click, false);
  CutAction = add(QStringLiteral("Cut"), &TRichEditPanel::Cut1Click, true);
  CopyAction = add(QStringLiteral("Copy"), &TRichEditPanel::Copy1Click, false);
  PasteAction = add(QStringLiteral("Paste"), &TRichEditPanel::Paste1Click, true);
  UndoAction = add(QStringLiteral("Undo"), &TRichEditPanel::UndoWPToolButtonClick, true);
  InsertDateTimeAction = add(QStringLiteral("Insert Current Date And Time"), &TRichEditPanel::InsertDateTimeButtonClick, true);
  PageSetupAction = add(QStringLiteral("Page Setup"), &TRichEditPanel::PageSetup1Click, true);
  InsertTableAction = add(QStringLiteral("Insert Table"), [this] { insertTable(2, 2); }, true);
  add(QStringLiteral("Paragraph..."), &TRichEditPanel::FormatParagraph1Click, true);
  add(QStringLiteral("Tabs..."), &TRichEditPanel::FormatTabs1Click, true);
  add(QStringLiteral("Bullets"), &TRichEditPanel::Bullets1Click, true);
  ZoomInAction = add(QStringLiteral("Zoom In"), [this] { setZoom(zoom_ + 10); }, false);
  ZoomOutAction = add(QStringLiteral("Zoom Out"), [this] { setZoom(zoom_ - 10); }, false);
}

void TRichEditPanel::setDocument(const RichDocument& doc) {
  auto fresh = std::make_unique<RichDocument>(doc);
  WPT->setDocument(fresh->textDocument());
  PrepareRichTextDocument(fresh->textDocument());
  doc_ = std::move(fresh);
  doc_->textDocument()->setModified(false);
  connect(doc_->textDocument(), &QTextDocument::modificationChanged, this, &TRichEditPanel::modificationChanged);
  WPRuler1->update();
  updatePositionPanels();
}

void TRichEditPanel::loadRtf(const QByteArray& rtf) {
  RichDocument d;
  d.loadRtf(rtf);
  setDocument(d);
}

bool TRichEditPanel::isModified() const { return doc_->textDocument()->isModified(); }
void TRichEditPanel::setModified(bool m) { doc_->textDocument()->setModified(m); }

void TRichEditPanel::setReadOnly(bool ro) {
  WPT->setReadOnly(ro);
  for (QAction* a : editActions_) a->setEnabled(!ro);
  StatusBarTimer();
}

bool TRichEditPanel::isReadOnly() const { return WPT->isReadOnly(); }

void TRichEditPanel::applyCharFormat(const std::function<void(QTextCharFormat&)>& change) {
  if (WPT->isReadOnly()) return;
  QTextCharFormat f;
  change(f);
  WPT->mergeCurrentCharFormat(f);
}

void TRichEditPanel::setAlignment(Qt::Alignment a) {
  if (!WPT->isReadOnly()) WPT->setAlignment(a);
}

void TRichEditPanel::FormatParagraph1Click() {
  if (WPT->isReadOnly()) return;
  TParagraphDlg dlg(TParagraphSettings::Of(WPT->textCursor().blockFormat()), this);
  if (dlg.exec() == QDialog::Accepted) applyParagraph(dlg.result());
}

void TRichEditPanel::FormatTabs1Click() {
  if (WPT->isReadOnly()) return;
  TTabsDlg dlg(WPT->textCursor().blockFormat().tabPositions(), this);
  if (dlg.exec() == QDialog::Accepted) applyTabs(dlg.result());
}

void TRichEditPanel::Bullets1Click() {
  if (WPT->isReadOnly()) return;
  QTextList* list = WPT->textCursor().currentList();
  TBulletDlg dlg(list ? int(list->format().style()) : 0, this);
  if (dlg.exec() == QDialog::Accepted) applyBullets(dlg.result());
}

void TRichEditPanel::applyParagraph(const TParagraphSettings& settings) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  QTextBlockFormat change;
  settings.ApplyTo(change);
  c.mergeBlockFormat(change);
  WPRuler1->update();
}

void TRichEditPanel::applyTabs(const QList<QTextOption::Tab>& tabs) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  QTextBlockFormat change;
  change.setTabPositions(tabs);
  c.mergeBlockFormat(change);
  WPRuler1->update();
}

void TRichEditPanel::applyBullets(int style) {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  c.beginEditBlock();
  if (style == 0) {
    QTextBlock b = WPT->document()->findBlock(c.selectionStart());
    const QTextBlock last = WPT->document()->findBlock(c.selectionEnd());
    for (;; b = b.next()) {
      if (QTextList* l = b.textList()) {
        l->remove(b);
        QTextBlockFormat bf = b.blockFormat();
        bf.setIndent(0);
        QTextCursor(b).setBlockFormat(bf);
      }
      if (b == last || !b.isValid()) break;
    }
  } else if (QTextList* l = c.currentList(); l && !c.hasSelection()) {
    QTextListFormat lf = l->format();
    lf.setStyle(QTextListFormat::Style(style));
    l->setFormat(lf);
  } else {
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::Style(style));
    lf.setIndent(1);
    c.createList(lf);
  }
  c.endEditBlock();
}

void TRichEditPanel::SelectAll1Click() { WPT->selectAll(); }
void TRichEditPanel::Cut1Click() { WPT->cut(); }
void TRichEditPanel::Copy1Click() { WPT->copy(); }
void TRichEditPanel::Paste1Click() { WPT->paste(); }
void TRichEditPanel::UndoWPToolButtonClick() {
  if (!WPT->isReadOnly()) WPT->undo();
}

void TRichEditPanel::InsertPageBreak1Click() {
  if (WPT->isReadOnly()) return;
  QTextCursor c = WPT->textCursor();
  InsertPageBreak(c);
  WPT->setTextCursor(c);
}

QString TRichEditPanel::dateTimeStamp() const { return TwelveHour(clock(), false); }

void TRichEditPanel::InsertDateTimeButtonClick() {
  if (!WPT->isReadOnly()) WPT->insertPlainText(dateTimeStamp());
}

void TRichEditPanel::DateAndTime1Click() {
  if (WPT->isReadOnly() || !pickDateTimeText) return;
  if (auto text = pickDateTimeText()) WPT->insertPlainText(*text);
  WPT->setFocus();
}

void TRichEditPanel::MailMergeField1Click() {
  if (WPT->isReadOnly() || !pickMergeField) return;
  if (auto f = pickMergeField()) {
    QTextCursor c = WPT->textCursor();
    InsertMergeField(c, f->first, f->second);
    WPT->setTextCursor(c);
  }
}

void TRichEditPanel::insertSymbol(QChar c) {
  if (!WPT->isReadOnly()) WPT->insertPlainText(QString(c));
}

void TRichEditPanel::InsertSymbol1Click() {
  TSymbolDlg dlg(this);
  if (dlg.exec() == QDialog::Accepted && !dlg.chosen.isNull()) insertSymbol(dlg.chosen);
}

bool TRichEditPanel::insertPictureFile(const QString& path) {
  if (WPT->isReadOnly()) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    MessageDlg(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)), mtError, mbOK);
    return false;
  }
  QTextCursor c = WPT->textCursor();
  QString error;
  if (!InsertPictureBytes(c, f.readAll(), &error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  WPT->setTextCursor(c);
  return true;
}

void TRichEditPanel::InsertPicture1Click() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Insert Picture"), documentFolder,
      QStringLiteral("Graphic files (*.BMP *.bmp *.JPG *.jpg *.jpeg *.JPEG *.PNG *.png *.WMF *.wmf)"));
  if (!path.isEmpty()) insertPictureFile(path);
}

bool TRichEditPanel::insertFile(const QString& path) {
  if (WPT->isReadOnly()) return false;
  RichDocument other;
  QString error;
  if (!other.loadFromFile(path, &error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  QTextCursor c = WPT->textCursor();
  // Pictures travel with their resources.
  QTextDocument* src = other.textDocument();
  for (QTextBlock b = src->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat cf = it.fragment().charFormat();
      if (!cf.isImageFormat()) continue;
      const QTextImageFormat im = cf.toImageFormat();
      doc_->textDocument()->addResource(QTextDocument::ImageResource, QUrl(im.name()),
                                        src->resource(QTextDocument::ImageResource, QUrl(im.name())));
      const QString raw = im.property(RichProp::PictureData).toString();
      if (!raw.isEmpty())
        doc_->textDocument()->addResource(QTextDocument::UserResource, QUrl(raw),
                                          src->resource(QTextDocument::UserResource, QUrl(raw)));
    }
  c.insertFragment(QTextDocumentFragment(src));
  WPT->setTextCursor(c);
  return true;
}

void TRichEditPanel::InsertFile1Click() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Insert File"), documentFolder,
                                                    QStringLiteral("Rich Text (*.RTF *.rtf);;Plain Text (*.TXT *.txt);;All Files (*)"));
  if (!path.isEmpty()) insertFile(path);
}

void TRichEditPanel::insertTable(int rows, int columns) {
  if (WPT->isReadOnly() || rows < 1 || columns < 1) return;
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setCellPadding(2);
  tf.setCellSpacing(0);
  QTextCursor c = WPT->textCursor();
  c.insertTable(rows, columns, tf);
  WPT->setTextCursor(c);
}

void TRichEditPanel::applyPageSetup(const TPageSetup& page) {
  doc_->page = page;
  doc_->textDocument()->setModified(true);
}

void TRichEditPanel::PageSetup1Click() {
  if (WPT->isReadOnly()) return;
  TPageSetupDlg dlg(doc_->page, this);
  if (dlg.exec() == QDialog::Accepted) applyPageSetup(dlg.result());
}

void TRichEditPanel::WordWrap1Click() {
  WPT->setLineWrapMode(WPT->lineWrapMode() == QTextEdit::NoWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}
void TRichEditPanel::RulerShowClick(bool show) { WPRuler1->setVisible(show); }
void TRichEditPanel::StatusBarShowClick(bool show) { WPStatusBar1->setVisible(show); }
void TRichEditPanel::ToolbarShowClick(bool show) { WPToolPanel1->setVisible(show); }
void TRichEditPanel::ShowNumbers1Click() {
  WPRuler1->showNumbers = !WPRuler1->showNumbers;
  WPRuler1->update();
}
void TRichEditPanel::Inches1Click() {
  WPRuler1->centimeters = false;
  WPRuler1->update();
}
void TRichEditPanel::Centimeters1Click() {
  WPRuler1->centimeters = true;
  WPRuler1->update();
}
void TRichEditPanel::TabChange(TTabKind kind) { WPRuler1->tabKind = kind; }
void TRichEditPanel::ClearTabsAll1Click() {
  if (!WPT->isReadOnly()) WPRuler1->clearTabs();
}

void TRichEditPanel::CNoteSpellCheckClick() {
  if (WPT->isReadOnly()) return;
  SpellChecker checker(spellUserFolder.isEmpty() ? QDir::homePath() : spellUserFolder, spellDictionary);
  if (!checker.isValid()) {
    MessageDlg(checker.error(), mtError, mbOK);
    return;
  }
  TSpellDlg dlg(doc_->textDocument(), &checker, this);
  dlg.exec();
}

int TRichEditPanel::wordCount() const {
  static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:['\\x{2019}\\-][\\p{L}\\p{N}]+)*"));
  int n = 0;
  auto it = word.globalMatch(doc_->toPlainText());
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

void TRichEditPanel::WordCount1Click() {
  MessageDlg(QStringLiteral("Number of words: %1").arg(wordCount()), mtInformation, mbOK);
}

bool TRichEditPanel::find(const QString& text, bool caseSensitive, bool wholeWords) {
  lastFind_ = text;
  lastFindCase_ = caseSensitive;
  lastFindWhole_ = wholeWords;
  if (text.isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWords) flags |= QTextDocument::FindWholeWords;
  QTextCursor found = doc_->textDocument()->find(text, WPT->textCursor(), flags);
  if (found.isNull()) found = doc_->textDocument()->find(text, 0, flags);  // wrap around
  if (found.isNull()) return false;
  WPT->setTextCursor(found);
  return true;
}

int TRichEditPanel::replaceAll(const QString& text, const QString& with, bool caseSensitive, bool wholeWords) {
  if (WPT->isReadOnly() || text.isEmpty()) return 0;
  QTextDocument::FindFlags flags;
  if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWords) flags |= QTextDocument::FindWholeWords;
  QTextCursor edit(doc_->textDocument());
  edit.beginEditBlock();
  int n = 0;
  QTextCursor c = doc_->textDocument()->find(text, 0, flags);
  while (!c.isNull()) {
    c.insertText(with);
    ++n;
    c = doc_->textDocument()->find(text, c.position(), flags);
  }
  edit.endEditBlock();
  return n;
}

void TRichEditPanel::Find1Click() {
  QString text = lastFind_;
  if (InputQuery(QStringLiteral("Find"), QStringLiteral("Find what:"), text) && !find(text))
    MessageDlg(QStringLiteral("Search string '%1' not found").arg(text), mtInformation, mbOK);
}

void TRichEditPanel::FindNext1Click() {
  if (lastFind_.isEmpty()) {
    Find1Click();
    return;
  }
  if (!find(lastFind_, lastFindCase_, lastFindWhole_))
    MessageDlg(QStringLiteral("Search string '%1' not found").arg(lastFind_), mtInformation, mbOK);
}

void TRichEditPanel::Replace1Click() {
  if (WPT->isReadOnly()) return;
  QString text = lastFind_;
  if (!InputQuery(QStringLiteral("Replace"), QStringLiteral("Find what:"), text) || text.isEmpty()) return;
  QString with;
  if (!InputQuery(QStringLiteral("Replace"), QStringLiteral("Replace with:"), with)) return;
  lastFind_ = text;
  const int n = replaceAll(text, with);
  if (n == 0) MessageDlg(QStringLiteral("Search string '%1' not found").arg(text), mtInformation, mbOK);
}

void TRichEditPanel::setZoom(int percent) {
  percent = std::clamp(percent, 10, 500);
  if (percent == zoom_) return;
  const QFont base = doc_->textDocument()->defaultFont();
  const double pt = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
  WPT->zoomInF(pt * (percent - zoom_) / 100.0);
  zoom_ = percent;
}

QPrinter* TRichEditPanel::printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    UseProgramPrinter(*printer_);
  }
  return printer_.get();
}

int TRichEditPanel::print(QPrinter* printer, int copies, const PageRanges& ranges, bool merged) {
  RichDocument copy = merged && mergeText ? doc_->merged(mergeText) : *doc_;
  const TPageSetup& pg = copy.page;
  printer->setPageOrientation(pg.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  const double pw = pg.Landscape ? std::max(pg.PaperWidth, pg.PaperHeight) : pg.PaperWidth;
  const double ph = pg.Landscape ? std::min(pg.PaperWidth, pg.PaperHeight) : pg.PaperHeight;
  printer->setPageSize(QPageSize(QSizeF(std::min(pw, ph) / 1440.0, std::max(pw, ph) / 1440.0), QPageSize::Inch));
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
  // Lay the text out in 96-dpi units on the printable body, then scale to
  // the printer's resolution.
  const double unit = 96.0 / 1440.0;
  const QSizeF body((pw - pg.LeftMargin - pg.RightMargin) * unit, (ph - pg.TopMargin - pg.BottomMargin) * unit);
  if (body.width() <= 10 || body.height() <= 10) return 0;
  QTextDocument* d = copy.textDocument();
  d->setDocumentMargin(0);
  d->setPageSize(body);
  const int pages = d->pageCount();
  QPainter painter;
  if (!painter.begin(printer)) return 0;
  const double scale = printer->resolution() / 96.0;
  int printed = 0;
  for (int copyNo = 0; copyNo < std::max(1, copies); ++copyNo) {
    for (int page = 1; page <= pages; ++page) {
      if (!ranges.contains(page)) continue;
      if (printed > 0) printer->newPage();
      painter.save();
      painter.scale(scale, scale);
      painter.translate(pg.LeftMargin * unit, pg.TopMargin * unit - (page - 1) * body.height());
      const QRectF clip(0, (page - 1) * body.height(), body.width(), body.height());
      painter.setClipRect(clip);
      QAbstractTextDocumentLayout::PaintContext ctx;
      // The layout draws every block that touches the clip, edges included:
      // the block starting right at the page's bottom (or ending at its top)
      // would land, clipped but present, in the page's PDF text.
      ctx.clip = clip.adjusted(0, 0.01, 0, -0.01);
      ctx.palette.setColor(QPalette::Text, Qt::black);
      d->documentLayout()->draw(&painter, ctx);
      painter.restore();
      ++printed;
    }
  }
  painter.end();
  return printed;
}

void TRichEditPanel::PrintWPToolButtonClick() { print(printer()); }

void TRichEditPanel::PrintPageRange1Click() {
  QString text = QStringLiteral("1-99");
  if (!InputQuery(QStringLiteral("Print Selection"), QStringLiteral("Pages: (like '1,3,5,8-13')"), text)) return;
  PageRanges ranges;
  QString error;
  if (!PageRanges::parse(text, ranges, &error)) {
    MessageDlg(error, mtError, mbOK);
    return;
  }
  print(printer(), 1, ranges);
}

bool TRichEditPanel::SaveAs(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toUpper();
  if (ext != QLatin1String("RTF") && ext != QLatin1String("TXT") &&
      MessageDlg(QStringLiteral("No File Extension\r\rContinue?"), mtConfirmation, mbYesNo) != mrYes)
    return false;
  QString error;
  const bool ok = ext == QLatin1String("TXT") ? doc_->saveToFile(path, TextKind::Plain, &error)
                                              : doc_->saveToFile(path, TextKind::Rtf, &error);
  if (!ok) MessageDlg(error, mtError, mbOK);
  return ok;
}

int TRichEditPanel::caretPage() const {
  int page = 1;
  const QTextBlock caret = WPT->textCursor().block();
  for (QTextBlock b = doc_->textDocument()->begin(); b.isValid() && b != caret; b = b.next())
    if (b.next().isValid() && (b.next().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) ++page;
  return page;
}

int TRichEditPanel::caretLine() const { return WPT->textCursor().blockNumber() + 1; }
int TRichEditPanel::caretColumn() const { return WPT->textCursor().positionInBlock() + 1; }

void TRichEditPanel::updatePositionPanels() {
  panels_[8]->setText(QString::number(caretColumn()));
  panels_[12]->setText(QStringLiteral(" Page %1").arg(caretPage()));
  panels_[13]->setText(QString::number(caretLine()));
}

void TRichEditPanel::StatusBarTimer() {
  panels_[5]->setText(WPT->overwriteMode() ? QStringLiteral(" ") : QStringLiteral("Ins"));
  panels_[10]->setText(TwelveHour(clock(), true));
  panels_[14]->setText(WPT->isReadOnly() ? QStringLiteral("Locked") : QStringLiteral("Unlocked"));
}
