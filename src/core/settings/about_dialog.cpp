/*
 * Builds the About window and the System Information window it opens. A process-wide function, set
 * through SetSystemInformationSource, supplies the settings file and data folder. SysInfoBtnClick
 * calls that function, passes the pair to CollectSystemInformation, and shows the caption-value
 * list in a modal TfmSystemInformation, which it frees afterwards. The values come from the data
 * folder's file system, the interfaces listed under /sys/class/net, the session's directories and
 * the primary screen's depth. ValueOf reads a value back by its caption text.
 */
#include "core/settings/about_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <functional>

#include "platform/ui/control_names.h"
#include "platform/ui/program_icon.h"
#include "platform/db/database.h"
#include "platform/win/paths.h"

namespace {

// A function-local static, so it exists on first use. It stays empty until
// SetSystemInformationSource is called.
std::function<QPair<QString, QString>()>& infoSource() {
  static std::function<QPair<QString, QString>()> f;
  return f;
}

// Connected when any interface other than the loopback is up.
bool connectedToNetwork() {
  const QDir net(QStringLiteral("/sys/class/net"));
  for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    if (name == QLatin1String("lo")) continue;
    QFile f(net.filePath(name + QStringLiteral("/operstate")));
    // An interface counts only when its operstate file reads "up". One that cannot be opened, or
    // that reads anything else, is passed over.
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "up") return true;
  }
  return false;
}

}  // namespace

void SetSystemInformationSource(std::function<QPair<QString, QString>()> source) {
  infoSource() = std::move(source);
}

TfmAbout::TfmAbout(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmAbout"));
  SetCaption(QStringLiteral("About"));
  HelpContext = kAboutHelp;
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QHBoxLayout;
  ProgramIcon = Named(new QLabel(this), "ProgramIcon", QStringLiteral("Program picture"));
  // The leading :: picks the free ProgramIcon function rather than the member of the same name.
  ProgramIcon->setPixmap(::ProgramIcon().pixmap(48, 48));
  panel->addWidget(ProgramIcon);
  auto* texts = new QVBoxLayout;
  ProductName = Named(new QLabel(QString::fromLatin1(kProductName), this), "ProductName", QString::fromLatin1(kProductName));
  QFont big = ProductName->font();
  big.setBold(true);
  // 1.4 times the default size, so for example 9 pt becomes 12.6 pt.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  ProductName->setFont(big);
  Version = Named(new QLabel(QString::fromLatin1(kProductVersion), this), "Version", QString::fromLatin1(kProductVersion));
  const QString maker = QStringLiteral("Copyright \u00A9 Tarvico Software");
  Copyright = Named(new QLabel(maker, this), "Copyright", maker);
  texts->addWidget(ProductName);
  texts->addWidget(Version);
  texts->addWidget(Copyright);
  panel->addLayout(texts, 1);
  layout->addLayout(panel);
  auto* btns = new QHBoxLayout;
  btns->addStretch();
  OKButton = Named(MakeModalButton(this, QStringLiteral("&OK"), mrOk, true, true), "OKButton", QStringLiteral("&OK"));
  SysInfoBtn = Named(new QPushButton(QStringLiteral("System &Information"), this), "SysInfoBtn",
                     QStringLiteral("System &Information"));
  btns->addWidget(OKButton);
  btns->addWidget(SysInfoBtn);
  layout->addLayout(btns);
  connect(SysInfoBtn, &QPushButton::clicked, this, [this] { SysInfoBtnClick(); });
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmAbout::SysInfoBtnClick() {
  // With no source set, both strings are empty. The storage lookup then falls back to the working
  // directory.
  const QPair<QString, QString> src = infoSource() ? infoSource()() : QPair<QString, QString>();
  auto* f = CreateForm<TfmSystemInformation>(this, CollectSystemInformation(src.first, src.second));
  // Modal, so Free runs only after the window closes.
  f->ShowModal();
  f->Free();
}

QString ScreenColorsText(int bitsPerPixel) {
  // Depths outside 0 to 63 give "0", because shifting a 64-bit value by a negative count or by 64
  // or more is undefined. For example, 24 gives 16777216 and 63 gives 9223372036854775808.
  if (bitsPerPixel < 0 || bitsPerPixel > 63) return QStringLiteral("0");
  return QString::number(quint64(1) << bitsPerPixel);
}

TSystemValues CollectSystemInformation(const QString& configFile, const QString& dataFolder) {
  const auto yesNo = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
  // An empty folder is not mapped, and QStorageInfo then measures the working directory instead.
  const QString folder = dataFolder.isEmpty() ? QString() : PathMap::toLocal(dataFolder);
  const QStorageInfo storage(folder.isEmpty() ? QDir::currentPath() : folder);
  QScreen* screen = QGuiApplication::primaryScreen();
  TSystemValues v;
  // Table files are always shared between programs: locking is built in.
  v << qMakePair(QStringLiteral("Local Sharing"), yesNo(true));
  // Network Protocol and Active Clients are fixed texts, not measured values.
  v << qMakePair(QStringLiteral("Network Protocol"), QStringLiteral("0"));
  v << qMakePair(QStringLiteral("Connected To Network"), yesNo(connectedToNetwork()));
  // The file system type of the volume that holds the data folder, such as ext4 or cifs, is what
  // is shown as the network type.
  v << qMakePair(QStringLiteral("Network Type"), QString::fromLatin1(storage.fileSystemType()));
  v << qMakePair(QStringLiteral("User Name"), LogonUserName());
  v << qMakePair(QStringLiteral("Configuration File"), configFile);
  v << qMakePair(QStringLiteral("Active Clients"), QStringLiteral("1"));
  v << qMakePair(QStringLiteral("Working Directory"), QDir::currentPath());
  v << qMakePair(QStringLiteral("Network Directory"), Session.NetFileDir());
  v << qMakePair(QStringLiteral("Private Directory"), Session.PrivateDir());
  // With no primary screen, the depth counts as 0, which is shown as "1".
  v << qMakePair(QStringLiteral("Screen Colors"), ScreenColorsText(screen ? screen->depth() : 0));
  return v;
}

TfmSystemInformation::TfmSystemInformation(QWidget* owner, const TSystemValues& values) : TForm(owner) {
  setObjectName(QStringLiteral("fmSystemInformation"));
  SetCaption(QStringLiteral("System Information"));
  HelpContext = kSystemInformationHelp;
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int row = 0;
  for (const auto& [caption, value] : values) {
    auto* c = new QLabel(caption, this);
    auto* v = Named(new QLabel(value, this), "", caption);
    // Each value label gets the name Value1, Value2 and so on, in row order.
    v->setObjectName(QStringLiteral("Value%1").arg(row + 1));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->setBuddy(v);
    grid->addWidget(c, row, 0);
    grid->addWidget(v, row, 1);
    Captions << c;
    Values << v;
    ++row;
  }
  layout->addLayout(grid);
  Resources = Named(new QGroupBox(QStringLiteral("Resources"), this), "Resources", QStringLiteral("Resources"));
  auto* res = new QGridLayout(Resources);
  int r = 0;
  // Three rows of fixed "ERROR" text, inside a box that is hidden just below.
  for (const char* name : {"System:", "GDI:", "User:"}) {
    res->addWidget(new QLabel(QLatin1String(name), Resources), r, 0);
    res->addWidget(new QLabel(QStringLiteral("ERROR"), Resources), r, 1);
    ++r;
  }
  Resources->hide();
  layout->addWidget(Resources);
  auto* btns = new QHBoxLayout;
  btns->addStretch();
  OKBtn = Named(MakeModalButton(this, QStringLiteral("OK"), mrOk, true, true), "OKBtn", QStringLiteral("OK"));
  btns->addWidget(OKBtn);
  btns->addStretch();
  layout->addLayout(btns);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
}

void TfmSystemInformation::FormShow() { OKBtn->setFocus(); }

QString TfmSystemInformation::ValueOf(const QString& caption) const {
  for (int i = 0; i < Captions.size(); ++i)
    if (Captions[i]->text() == caption) return Values[i]->text();
  return QString();
}
