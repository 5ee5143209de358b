/*
 * Shows a style table in an editable grid with a navigator, and OK stores the row under the cursor
 * as the current style in the user settings. TStyleWindow holds all the behaviour. It is driven by
 * a Kind record that names the table, key field, settings section, default key, key length,
 * storage section and help page. The two subclasses supply that record, their grid columns and the
 * caption of the selected row. FormCreate opens the table, FormShow moves the cursor to the stored
 * style, OKBtnClick saves it, and FormClose discards unsaved edits and closes the table.
 */
#include "correspondence/labels/style_windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/ui/control_names.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"

// Help pages of the two style lists.
constexpr int kLabelStylesHelpContext = 4012;
constexpr int kEnvelopeStylesHelpContext = 4013;

TStyleWindow::TStyleWindow(QWidget* owner, const Kind& kind) : TForm(owner), Table(std::make_unique<TTable>()), kind_(kind) {
  setObjectName(QLatin1String(kind.objectName));
  SetCaption(QLatin1String(kind.caption));
  HelpContext = kind.helpContext;
  DataSource1 = new TDataSource(this);
  TopPanel = Named(new QLabel(this), "TopPanel", "Currently Selected Style");
  TopPanel->setFrameShape(QFrame::Panel);
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", kind.caption);
  DBNavigator1 = Named(new TDBNavigator(this), "DBNavigator1", "Navigator");
  DBNavigator1->setHints({"First", "Prior", "Next", "Last", "Add", "Delete", "Edit", "Save", "Cancel", "Refresh"});
  DBNavigator1->setDataSource(DataSource1);
  DBGrid1->setDataSource(DataSource1);
  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), BottomPanel), "OKBtn", "OK");
  // Cancel is built as a modal-result button and then moved into the bottom panel, so that
  // resizeEvent can place it beside OK.
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel");
  CancelBtn->setParent(BottomPanel);
  // Making the panel 12 pixels taller than a button leaves the 6 pixel top offset used by
  // resizeEvent, and the same space below.
  BottomPanel->setMinimumHeight(OKBtn->sizeHint().height() + 12);
  connect(OKBtn, &QPushButton::clicked, this, &TStyleWindow::OKBtnClick);
  auto* v = new QVBoxLayout(this);
  v->addWidget(TopPanel);
  v->addWidget(DBNavigator1);
  v->addWidget(DBGrid1, 1);
  v->addWidget(BottomPanel);
  resize(640, 360);
}

TStyleWindow::~TStyleWindow() = default;

// An explicit Ini wins; otherwise the main window's user settings file is used, and with neither
// the result is null, which the callers treat as no settings.
TIniFile* TStyleWindow::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

void TStyleWindow::FormCreate() {
  DeclareTables({{*Table, "dbSYS", QLatin1String(kind_.table)}});
  // The subclass hook runs after the table is declared and before Open, so a calculated field it
  // adds exists when the data set opens.
  prepareTable();
  Table->Open();
  DataSource1->setDataSet(Table.get());
  // The grid's columns (the navigator is as high as its buttons).
  storage_ = new TFormStorage(this, QLatin1String(kind_.storageSection));
  storage_->KeepColumns(DBGrid1);
  storage_->SetActive(true);
}

void TStyleWindow::FormShow() {
  QString current;
  if (TIniFile* f = ini())
    current = f->ReadString(QLatin1String(kind_.section), "CurrentStyle", QLatin1String(kind_.defaultStyle));
  else
    current = QLatin1String(kind_.defaultStyle);
  // The stored key is cut to kind_.keyLength characters (8 for labels, 40 for envelopes) before
  // the lookup.
  current = current.left(kind_.keyLength);
  // A successful FindKey also moves the grid's cursor onto the current style, which
  // selectedCaption then reads; an unknown key leaves the cursor where it was.
  TopPanel->setText(Table->FindKey({current}) ? selectedCaption() : QStringLiteral("Style Not Selected"));
}

void TStyleWindow::OKBtnClick() {
  // A pending edit or insert is posted first, so the key written below is the one just saved.
  if (Table->State() == dsEdit || Table->State() == dsInsert) Table->Post();
  // An empty table or a missing settings file writes nothing, but the dialog still closes with OK.
  if (TIniFile* f = ini(); f && !Table->IsEmpty())
    f->WriteString(QLatin1String(kind_.section), "CurrentStyle", Table->FieldByName(QLatin1String(kind_.keyField))->AsString());
  SetModalResult(mrOk);
}

void TStyleWindow::FormClose(TCloseAction&) {
  // Unposted edits are dropped on every close, so only OK or the navigator's Save keeps them.
  if (Table->State() == dsEdit || Table->State() == dsInsert) Table->Cancel();
  Table->Close();
}

void TStyleWindow::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  // The two buttons centred in the bottom panel, 10 pixels apart.
  const int w = OKBtn->sizeHint().width(), h = OKBtn->sizeHint().height();
  // For example, a 400 pixel panel with 75 pixel buttons gives left = (400 - 160) / 2 = 120, so OK
  // sits at 120 and Cancel at 205; both buttons take OK's size hint.
  const int left = (BottomPanel->width() - (2 * w + 10)) / 2;
  OKBtn->setGeometry(left, 6, w, h);
  CancelBtn->setGeometry(left + w + 10, 6, w, h);
}

// ------------------------------------------------------------ labels

TfmLabelStyles::TfmLabelStyles(QWidget* owner)
    : TStyleWindow(owner, {"fmLabelStyles", "Label Styles", "LABELS", "PartNumber", "Labels", "5160", 8,
                           "LabelStylesWindow", kLabelStylesHelpContext}) {}

void TfmLabelStyles::prepareTable() {
  TField* feed = Table->AddCalcField(QStringLiteral("FeedType"), ftString, 8);
  feed->setDisplayLabel(QStringLiteral("Label Type"));
  Table->OnCalcFields = [](TDataSet& ds) {
    static const char* kinds[] = {"Pinfed", "Laser", "Inkjet"};
    const int t = ds.FieldByName("LabelType")->AsInteger();
    // Type codes outside 0 to 2 show an empty label type instead of indexing past the array.
    ds.FieldByName("FeedType")->setAsString(t >= 0 && t <= 2 ? QLatin1String(kinds[t]) : QString());
  };
  // The grid needs the navigator's Edit before typing.
  DataSource1->setAutoEdit(false);
  DBGrid1->setColumns({{"PartNumber", "Part No."},
                       {"VendorName", "Vendor Name"},
                       {"LabelType", "Type ID"},
                       {"FeedType", "Label Type"},
                       {"LabelHeight", "Height"},
                       {"LabelWidth", "Width"},
                       {"NumberAcross", "# Across"},
                       {"NumberDown", "# Down"},
                       {"TopMargin", "Top Margin"},
                       {"SideMargins", "Side Margins"},
                       {"CarrierWidth", "Carrier Width"},
                       {"HorizPitch", "Horiz Pitch"},
                       {"VertPitch", "Vert Pitch"}});
}

QString TfmLabelStyles::selectedCaption() const {
  return QStringLiteral("Currently Selected Style:") +
         QStringLiteral(" %1 - %2").arg(Table->FieldByName("PartNumber")->AsString(), Table->FieldByName("VendorName")->AsString());
}

// ------------------------------------------------------------ envelopes

TfmEnvelopestyles::TfmEnvelopestyles(QWidget* owner)
    : TStyleWindow(owner, {"fmEnvelopestyles", "Envelope Styles", "ENVELOPE", "Name", "Envelopes", "Size 10", 40,
                           "EnvelopeStylesWindow", kEnvelopeStylesHelpContext}) {
  // The envelope list has no calculated field, so its columns are set here rather than in
  // prepareTable.
  DBGrid1->setColumns({{"Name", "Style Name"},
                       {"Width", "Width"},
                       {"Height", "Height"},
                       {"DeliveryFromLeft", "Delivery F/Left"},
                       {"DeliveryFromTop", "Delivery F/Top"},
                       {"ReturnFromLeft", "Return F/Left"},
                       {"ReturnFromTop", "Return F/Top"}});
}

QString TfmEnvelopestyles::selectedCaption() const {
  return QStringLiteral("Currently Selected Style") + QStringLiteral(" %1").arg(Table->FieldByName("Name")->AsString());
}
