/*
 * Prints addresses on envelopes. TEnvelopeStyle holds one envelope's size and text positions from
 * the ENVELOPE table, plus an optional logo, and paints the logo, return address and delivery
 * address scaled by the printer's resolution. TfmEnvelopeOptions is the dialog for the feed
 * method, logo file and position, and return address; restore and store load and save its contents
 * in the Envelopes sections of an ini file. TEnvelopeJob links them: Start runs the dialog, builds
 * the style and opens the painter, Print draws one envelope per page, and End closes the job.
 * RunEnvelopeJob drives that order for a given count under an abort dialog.
 */
#include "correspondence/labels/envelope_style.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/control_names.h"
#include "core/main/main_window.h"
#include "platform/db/table.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/win/ini_file.h"

// Uses the row keyed by styleName, or the first row when there is none. An empty table leaves
// every size and position at its initial value.
TEnvelopeStyle::TEnvelopeStyle(QObject*, const QString& styleName) : table_(std::make_unique<TTable>()) {
  DeclareTables({{*table_, "dbSYS", "ENVELOPE", {.readOnly = true}}});
  table_->Open();
  if (!table_->FindKey({styleName})) table_->First();
  if (table_->IsEmpty()) return;
  auto f = [this](const char* n) { return float(table_->FieldByName(QLatin1String(n))->AsFloat()); };
  Width = f("Width");
  Height = f("Height");
  DeliveryFromLeft = f("DeliveryFromLeft");
  DeliveryFromTop = f("DeliveryFromTop");
  ReturnFromLeft = f("ReturnFromLeft");
  ReturnFromTop = f("ReturnFromTop");
}

// The table opened by the constructor stays open for the style's whole life and is closed here.
TEnvelopeStyle::~TEnvelopeStyle() { table_->Close(); }

// A missing file throws only when the logo is to be printed. An unreadable file leaves Logo null
// and returns before the position and PrintLogo are set; Print then switches the logo off. With
// printLogo false, the file is not read and the name, position and flag are stored.
void TEnvelopeStyle::SetLogo(const QString& fileName, bool printLogo, float left, float top, float width,
                             float height) {
  LogoFileName = fileName;
  if (printLogo) {
    if (!QFileInfo::exists(fileName))
      throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". The system cannot find the file specified.")
                                   .arg(fileName)
                                   .toStdString());
    QImageReader reader(fileName);
    if (!reader.read(&Logo)) {
      Logo = QImage();
      return;
    }
  }
  LogoLeft = left;
  LogoTop = top;
  LogoWidth = width;
  LogoHeight = height;
  PrintLogo = printLogo;
}

// Returns the envelope's left edge in device pixels. The methods whose hints say right (0–2 and 8)
// put the envelope against the right edge, method 7 centres it, and all others put it at 0. E.g.
// Width 9.5, 600 dpi, page 6600: env is 5700, method 0 gives 900 and method 7 gives 450.
int TEnvelopeStyle::HorizontalOrigin(int feedMethod, int resolutionX, int pageWidth) const {
  const int env = int(double(Width) * resolutionX);
  switch (feedMethod) {
    case 0: case 1: case 2: case 8: return pageWidth - env;
    case 7: return (pageWidth - env) / 2;
    default: return 0;
  }
}

// Returns the top edge the same way: methods 1 and 4 centre the envelope, methods 2 and 3 put it
// against the bottom, and all others put it at 0.
int TEnvelopeStyle::VerticalOrigin(int feedMethod, int resolutionY, int pageHeight) const {
  const int env = int(double(Height) * resolutionY);
  switch (feedMethod) {
    case 1: case 4: return (pageHeight - env) / 2;
    case 2: case 3: return pageHeight - env;
    default: return 0;
  }
}

void TEnvelopeStyle::Print(QPainter& painter, int resX, int resY, const QSize& page, const QStringList& delivery,
                           const QStringList& returnLines, int feedMethod, bool printReturnAddress) {
  const int x0 = HorizontalOrigin(feedMethod, resX, page.width());
  const int y0 = VerticalOrigin(feedMethod, resY, page.height());
  // The bounding height of "X" in the painter's font on the printer device is the step between
  // address lines.
  const int lineHeight = QFontMetrics(painter.font(), painter.device()).boundingRect(QStringLiteral("X")).height();
  if (Logo.isNull()) PrintLogo = false;
  if (PrintLogo) {
    // Offsets are the stored values times dots per inch, added to the envelope's origin: LogoLeft
    // 0.25 at 600 dpi is 150 pixels. The corner at right - 1 makes the rectangle exactly LogoWidth
    // * resX pixels wide.
    const int left = x0 + int(double(LogoLeft) * resX);
    const int top = y0 + int(double(LogoTop) * resY);
    const int right = left + int(double(LogoWidth) * resX);
    const int bottom = top + int(double(LogoHeight) * resY);
    painter.drawImage(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), Logo);
  }
  auto write = [&](const QStringList& lines, float fromLeft, float fromTop) {
    const int x = x0 + int(double(fromLeft) * resX);
    int y = y0 + int(double(fromTop) * resY);
    for (const QString& line : lines) {
      // The box is practically unbounded in width, so a line is never wrapped or clipped sideways,
      // and it is two lines high so the bottom of the text is not cut.
      painter.drawText(QRect(x, y, 1 << 20, lineHeight * 2), Qt::AlignLeft | Qt::AlignTop, line);
      y += lineHeight;
    }
  };
  // When requested, the return address is drawn before the delivery address; each starts at its
  // own offset from the same origin.
  if (printReturnAddress) write(returnLines, ReturnFromLeft, ReturnFromTop);
  write(delivery, DeliveryFromLeft, DeliveryFromTop);
}

// ------------------------------------------------------------ options dialog

namespace {
// Index i names button i and is the feed method that button selects; the hints say which
// orientation and position each one stands for.
const char* kFeedButtonNames[9] = {"LRCW",         "LCenterSBtn",  "LLeftSBtn",  "SpeedButton1", "SpeedButton2",
                                   "SpeedButton3", "PRightSBtn",   "PCenterSBtn", "PLeftSBtn"};
const char* kFeedHints[9] = {"Landscape, right, top",    "Landscape, right, centred", "Landscape, right, bottom",
                             "Landscape, left, bottom",  "Landscape, left, centred",  "Landscape, left, top",
                             "Portrait, left, top",      "Portrait, centred, top",    "Portrait, right, top"};
const QString kSection = QStringLiteral("Envelopes");
const QString kLinesSection = QStringLiteral("Envelopes.ReturnAddress_Lines");

// A small picture of where the envelope lies in the printer.
QIcon feedIcon(int method) {
  // A 32-pixel square: the grey outline is the printer's feed and the blue box is the envelope,
  // placed by the same cases as HorizontalOrigin and VerticalOrigin. E.g. method 7, portrait: w
  // 12, x = 4 + (23 - 12) / 2 = 9, y 0.
  QPixmap pm(32, 32);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(4, 0, 23, 31);
  const bool land = FeedMethodIsLandscape(method);
  const int w = land ? 14 : 12, h = land ? 9 : 18;
  int x = 4, y = 0;
  if (method <= 2 || method == 8) x = 27 - w;
  if (method == 7) x = 4 + (23 - w) / 2;
  if (method == 1 || method == 4) y = (31 - h) / 2;
  if (method == 2 || method == 3) y = 31 - h;
  p.fillRect(x, y, w, h, Qt::darkBlue);
  return QIcon(pm);
}
}  // namespace

TfmEnvelopeOptions::TfmEnvelopeOptions(QWidget* owner, TIniFile* ini)
    : TForm(owner), ini_(ini ? ini : (fmMain ? fmMain->UserIni() : nullptr)) {
  setObjectName(QStringLiteral("fmEnvelopeOptions"));
  SetCaption(QStringLiteral("Envelope Print Options"));
  auto* feedBox = Named(new QGroupBox(QStringLiteral("&Feed Method"), this), "FeedMethodGroup", "Feed Method");
  auto* feedGrid = new QGridLayout(feedBox);
  FeedGroup = new QButtonGroup(this);
  FeedGroup->setExclusive(true);
  // Button ids equal the feed methods, laid out three per row in index order.
  for (int i = 0; i < 9; ++i) {
    auto* b = Named(new QToolButton(feedBox), kFeedButtonNames[i], kFeedHints[i]);
    b->setCheckable(true);
    b->setIcon(feedIcon(i));
    b->setIconSize(QSize(32, 32));
    b->setToolTip(QLatin1String(kFeedHints[i]));
    FeedGroup->addButton(b, i);
    feedGrid->addWidget(b, i / 3, i % 3);
    FeedButtons[i] = b;
  }
  auto* logoBox = Named(new QGroupBox(QStringLiteral("&Logo Options"), this), "LogoGroup", "Logo Options");
  PrintImage = Named(new QCheckBox(QStringLiteral(" Print Logo &Image"), logoBox), "PrintImage", "Print Logo Image");
  EditFilename = Named(new QLineEdit(logoBox), "EditFilename", "Logo Image File Name");
  BrowseBtn = Named(new QPushButton(QStringLiteral("..."), logoBox), "BrowseBtn", "Choose Logo Image File");
  EditLeft = Named(new QLineEdit(QStringLiteral("0.25"), logoBox), "EditLeft", "Left");
  EditTop = Named(new QLineEdit(QStringLiteral("0.25"), logoBox), "EditTop", "Top");
  EditWidth = Named(new QLineEdit(QStringLiteral("2.5"), logoBox), "EditWidth", "Width");
  EditHeight = Named(new QLineEdit(QStringLiteral("1.2"), logoBox), "EditHeight", "Height");
  auto* logoGrid = new QGridLayout(logoBox);
  logoGrid->addWidget(PrintImage, 0, 0, 1, 4);
  auto* fileLabel = new QLabel(QStringLiteral("Logo Image File &Name"), logoBox);
  fileLabel->setBuddy(EditFilename);
  logoGrid->addWidget(fileLabel, 1, 0, 1, 4);
  logoGrid->addWidget(EditFilename, 2, 0, 1, 3);
  logoGrid->addWidget(BrowseBtn, 2, 3);
  auto* pos = new QLabel(QStringLiteral("Logo Image &Position"), logoBox);
  pos->setToolTip(QStringLiteral("Enter values in inches"));
  pos->setBuddy(EditLeft);  // the position's letter reaches its first box
  logoGrid->addWidget(pos, 3, 0, 1, 4);
  int col = 0;
  for (auto [label, edit] : {std::pair{"Left", EditLeft}, {"Top", EditTop}, {"Width", EditWidth}, {"Height", EditHeight}}) {
    auto* l = new QLabel(QLatin1String(label), logoBox);
    l->setBuddy(edit);
    logoGrid->addWidget(l, 4, col);
    logoGrid->addWidget(edit, 5, col++);
  }
  Image1 = Named(new QLabel(this), "Image1", "Logo preview");
  Image1->setVisible(false);
  ReturnAddressFlag = Named(new QCheckBox(QStringLiteral(" Print &Return Address"), this), "ReturnAddressFlag",
                            "Print Return Address");
  PrintReturnCompany = Named(new QCheckBox(QStringLiteral(" Print &Your Company Name"), this), "PrintReturnCompany",
                             "Print Your Company Name");
  // The return-address widgets start disabled; restore, through ReturnAddressFlagClick, sets them
  // to match the flag.
  PrintReturnCompany->setChecked(true);
  ReturnAddress = Named(new QPlainTextEdit(this), "ReturnAddress", "Return Address");
  ReturnAddress->setEnabled(false);
  PrintReturnCompany->setEnabled(false);
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn", "OK");
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel");
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    // With no button checked, the feed method falls back to 0.
    FeedMethod = FeedGroup->checkedId() < 0 ? 0 : FeedGroup->checkedId();
    SetModalResult(mrOk);
  });
  connect(ReturnAddressFlag, &QCheckBox::clicked, this, [this] { ReturnAddressFlagClick(); });
  connect(PrintReturnCompany, &QCheckBox::clicked, this, [this] { BuildReturnAddress(); });
  // textEdited fires only on user edits, so the setText inside EditFilenameChange does not trigger
  // it again. The browse button calls EditFilenameChange directly.
  connect(EditFilename, &QLineEdit::textEdited, this, [this](const QString& t) { EditFilenameChange(t); });
  connect(EditLeft, &QLineEdit::editingFinished, this, [this] { EditLeftExit(); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Choose Logo Image File"), EditFilename->text(),
                                                   QStringLiteral("Bitmap (*.BMP *.bmp);;JPEG (*.JPG *.jpg);;Any file (*)"));
    if (!f.isEmpty()) EditFilenameChange(f);
  });

  auto* top = new QHBoxLayout;
  top->addWidget(feedBox);
  top->addWidget(logoBox);
  top->addWidget(Image1);
  auto* bottom = new QGridLayout;
  bottom->addWidget(ReturnAddressFlag, 0, 0);
  bottom->addWidget(PrintReturnCompany, 1, 0);
  bottom->addWidget(ReturnAddress, 0, 1, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(bottom);
  v->addLayout(buttons);
}

// Empty text gives no lines at all rather than one empty line.
QStringList TfmEnvelopeOptions::ReturnLines() const {
  QString t = ReturnAddress->toPlainText();
  if (t.isEmpty()) return {};
  return t.split(QLatin1Char('\n'));
}

// Replaces the return address with the first agent record. The name appears only when not empty
// and the company only when its box is checked and it is not empty; the address always appears.
// The last line is city, state and ZIP, with PlusFour after a hyphen when present.
void TfmEnvelopeOptions::BuildReturnAddress() {
  QStringList lines;
  TTable agent;
  DeclareTables({{agent, "dbSYS", "AGENT", {.readOnly = true}}});
  try {
    agent.Open();
    agent.First();
    if (!agent.IsEmpty()) {
      auto s = [&](const char* n) { return agent.FieldByName(QLatin1String(n))->AsString(); };
      if (!s("Name").isEmpty()) lines << s("Name");
      if (PrintReturnCompany->isChecked() && !s("Company").isEmpty()) lines << s("Company");
      lines << s("Address");
      lines << (s("PlusFour").isEmpty() ? QStringLiteral("%1  %2  %3").arg(s("City"), s("State"), s("ZipCode"))
                                        : QStringLiteral("%1  %2  %3-%4").arg(s("City"), s("State"), s("ZipCode"), s("PlusFour")));
    }
  } catch (const std::exception&) {
    // No agent record: the lines stay for the user to type.
  }
  // Lines gathered before an exception are kept.
  ReturnAddress->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmEnvelopeOptions::ReturnAddressFlagClick() {
  ReturnAddress->setEnabled(ReturnAddressFlag->isChecked());
  PrintReturnCompany->setEnabled(ReturnAddressFlag->isChecked());
}

// Quotes are removed; a name that does not exist as a file changes nothing, not even the preview.
// For an existing file, the preview shows it scaled into 120 x 60 with its shape kept, or is
// hidden when the file cannot be read.
void TfmEnvelopeOptions::EditFilenameChange(const QString& name) {
  QString clean = name;
  clean.remove(QLatin1Char('"'));
  if (!QFileInfo::exists(clean)) return;
  if (EditFilename->text() != clean) EditFilename->setText(clean);
  QImage img;
  if (QImageReader(clean).read(&img)) {
    Image1->setPixmap(QPixmap::fromImage(img).scaled(120, 60, Qt::KeepAspectRatio));
    Image1->setVisible(true);
  } else {
    Image1->clear();
    Image1->setVisible(false);
  }
}

// Only warns; TEnvelopeJob::Start checks the value again and refuses to print if it is invalid.
void TfmEnvelopeOptions::EditLeftExit() {
  bool ok = false;
  EditLeft->text().trimmed().toDouble(&ok);
  if (!ok)
    MessageDlg(QStringLiteral("'%1' is not a valid floating point value\r\rEditLeft").arg(EditLeft->text()), mtError, mbOK);
}

// Each key defaults to the widget's current state, so a missing key keeps the constructor's value.
// The return-address lines come from Count and Item0 to Item(Count - 1) in their own section.
void TfmEnvelopeOptions::restore() {
  if (!ini_) return;
  FeedMethod = ini_->ReadInteger(kSection, "FeedMethod", 0);
  // A stored method outside 0–8 checks the first button.
  if (FeedMethod >= 0 && FeedMethod < 9) FeedButtons[FeedMethod]->setChecked(true);
  else FeedButtons[0]->setChecked(true);
  auto b = [&](QCheckBox* c, const char* key) {
    c->setChecked(ini_->ReadString(kSection, QLatin1String(key), c->isChecked() ? "True" : "False")
                      .compare("True", Qt::CaseInsensitive) == 0);
  };
  b(ReturnAddressFlag, "ReturnAddressFlag_Checked");
  b(PrintReturnCompany, "PrintReturnCompany_Checked");
  b(PrintImage, "PrintImage_Checked");
  for (auto [edit, key] : {std::pair{EditFilename, "EditFilename_Text"}, {EditLeft, "EditLeft_Text"},
                           {EditTop, "EditTop_Text"}, {EditWidth, "EditWidth_Text"}, {EditHeight, "EditHeight_Text"}})
    edit->setText(ini_->ReadString(kSection, QLatin1String(key), edit->text()));
  QStringList lines;
  const int n = ini_->ReadInteger(kLinesSection, "Count", 0);
  for (int i = 0; i < n; ++i) lines << ini_->ReadString(kLinesSection, QStringLiteral("Item%1").arg(i), QString());
  ReturnAddress->setPlainText(lines.join(QLatin1Char('\n')));
  // setChecked does not emit clicked, so the enabled states are updated here by hand.
  ReturnAddressFlagClick();
}

// Writes the keys restore reads; FeedMethod is whatever OK last set, or what restore read.
void TfmEnvelopeOptions::store() {
  if (!ini_) return;
  ini_->WriteInteger(kSection, "FeedMethod", FeedMethod);
  auto b = [&](QCheckBox* c, const char* key) {
    ini_->WriteString(kSection, QLatin1String(key), c->isChecked() ? "True" : "False");
  };
  b(ReturnAddressFlag, "ReturnAddressFlag_Checked");
  b(PrintReturnCompany, "PrintReturnCompany_Checked");
  b(PrintImage, "PrintImage_Checked");
  for (auto [edit, key] : {std::pair{EditFilename, "EditFilename_Text"}, {EditLeft, "EditLeft_Text"},
                           {EditTop, "EditTop_Text"}, {EditWidth, "EditWidth_Text"}, {EditHeight, "EditHeight_Text"}})
    ini_->WriteString(kSection, QLatin1String(key), edit->text());
  const QStringList lines = ReturnLines();
  ini_->WriteInteger(kLinesSection, "Count", int(lines.size()));
  for (int i = 0; i < lines.size(); ++i) ini_->WriteString(kLinesSection, QStringLiteral("Item%1").arg(i), lines[i]);
}

void TfmEnvelopeOptions::FormShow() {
  restore();
  // The agent's address is filled in only when no lines were stored.
  if (ReturnAddress->toPlainText().isEmpty()) BuildReturnAddress();
}

void TfmEnvelopeOptions::FormClose(TCloseAction&) { store(); }

// ------------------------------------------------------------ the job

struct TEnvelopeJob::State {
  // Shared by the job's calls: owner, ini and printer belong to the caller and must outlive the
  // job; pages counts the envelopes started so far.
  QWidget* owner;
  TIniFile& ini;
  QPrinter& printer;
  std::unique_ptr<TEnvelopeStyle> style;
  QStringList returnLines;
  int feed = 0;
  bool printReturn = false;
  QPainter painter;
  QRect pageRect;
  int pages = 0;
};

TEnvelopeJob::TEnvelopeJob(QWidget* owner, TIniFile& ini, QPrinter& printer)
    : d_(new State{owner, ini, printer}) {}

// End returns at once after an earlier End, so destroying an ended job does nothing more.
TEnvelopeJob::~TEnvelopeJob() { End(); }

bool TEnvelopeJob::Start() {
  auto* dlg = CreateForm<TfmEnvelopeOptions>(d_->owner, &d_->ini);
  // Free releases the dialog on every return from Start, early failures included.
  struct Free {
    TForm* f;
    ~Free() { f->Free(); }
  } freeDlg{dlg};
  if (dlg->ShowModal() != mrOk) return false;

  // The style name, font name and font size come from the Envelopes section; the font size is kept
  // at 1 or more.
  d_->style = std::make_unique<TEnvelopeStyle>(d_->owner, d_->ini.ReadString("Envelopes", "CurrentStyle", "Size 10"));
  QFont font(d_->ini.ReadString("Envelopes", "FontName", "Arial"));
  font.setPointSize(std::max(1, d_->ini.ReadInteger("Envelopes", "FontSize", 10)));

  // Position texts are checked before anything prints, logo or not.
  float rect[4];
  QLineEdit* edits[4] = {dlg->EditLeft, dlg->EditTop, dlg->EditWidth, dlg->EditHeight};
  // All four texts must parse, even with the logo off; the first bad one stops the job before the
  // printer is touched.
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    rect[i] = float(edits[i]->text().trimmed().toDouble(&ok));
    if (!ok) {
      MessageDlg(QStringLiteral("'%1' is not a valid floating point value").arg(edits[i]->text()), mtError, mbOK);
      return false;
    }
  }
  try {
    d_->style->SetLogo(dlg->EditFilename->text(), dlg->PrintImage->isChecked(), rect[0], rect[1], rect[2], rect[3]);
  } catch (const std::exception& e) {
    MessageDlg(QString::fromStdString(e.what()), mtError, mbOK);
    return false;
  }
  d_->returnLines = dlg->ReturnLines();
  d_->feed = dlg->FeedMethod;
  d_->printReturn = dlg->ReturnAddressFlag->isChecked();

  QPrinter& printer = d_->printer;
  // The orientation follows the feed method and is set before begin; a failed begin sets it back
  // to portrait.
  printer.setPageOrientation(FeedMethodIsLandscape(d_->feed) ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!d_->painter.begin(&printer)) {
    printer.setPageOrientation(QPageLayout::Portrait);
    MessageDlg(QStringLiteral("Unable to start the printer job"), mtError, mbOK);
    return false;
  }
  d_->painter.setFont(font);
  // The printable area in device pixels; Print computes the origins against its size.
  d_->pageRect = printer.pageLayout().paintRectPixels(printer.resolution());
  return true;
}

void TEnvelopeJob::Print(const QStringList& deliveryLines) {
  // Does nothing unless Start succeeded and End has not run since.
  if (!d_->painter.isActive()) return;
  // Each envelope after the first starts a new page.
  if (d_->pages++ > 0) d_->printer.newPage();
  d_->style->Print(d_->painter, d_->printer.logicalDpiX(), d_->printer.logicalDpiY(), d_->pageRect.size(),
                   deliveryLines, d_->returnLines, d_->feed, d_->printReturn);
}

void TEnvelopeJob::End() {
  if (!d_->style) return;  // never started, or ended already
  if (d_->painter.isActive()) d_->painter.end();
  // The printer is left in portrait whatever the feed method was, including after a Start that
  // failed once the style existed.
  d_->printer.setPageOrientation(QPageLayout::Portrait);
  d_->style.reset();
}

// Returns the number printed, or -1 when the dialog was cancelled, the job could not start, or the
// user aborted.
int RunEnvelopeJob(QWidget* owner, TIniFile& ini, QPrinter& printer, int count,
                   const std::function<QStringList(int)>& deliveryLines, const std::function<void(int)>& afterEach,
                   const QString& printingText) {
  TEnvelopeJob job(owner, ini, printer);
  if (!job.Start()) return -1;
  // Cancel aborts the printer job at once: the pages not yet finished are
  // discarded.
  TPrintAbortDlg abortDlg(owner);
  abortDlg.Printer = &printer;
  abortDlg.Label1->setText(printingText);
  abortDlg.show();
  int printed = 0;
  // Events are processed after each envelope and afterEach so the abort dialog can react; the
  // Aborted flag is read only between envelopes.
  for (int i = 0; i < count; ++i) {
    job.Print(deliveryLines(i));
    ++printed;
    if (afterEach) afterEach(i);
    QApplication::processEvents();
    if (TPrintAbortDlg::Aborted) break;
  }
  job.End();
  return TPrintAbortDlg::Aborted ? -1 : printed;
}
