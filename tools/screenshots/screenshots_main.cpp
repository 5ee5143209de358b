// corvanta-screenshots FOLDER [COMMAND...]
//
// Starts the whole program off screen on a fresh program folder with the
// small sample agency on a 1280x1024 screen, the main window at its default
// size for that screen, and saves pictures into FOLDER: main.png (the frame
// alone), then one picture per command (a menu item's object name, e.g.
// ClientsEdit) of the frame with the window that command opens, or of the
// dialog it shows. "PolicyEditor" pictures the first client's policy in its
// editor on the coverage notes page. Without commands it takes the client
// window, the Product Control Center, the word processor, the policy editor
// and the Product Dates report dialog.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "app/sample_agency.h"
#include "core/main/main_window.h"
#include "products/center/product_center_window.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Messages and prompts are answered with their first choice and noted, so
// that nothing waits for a user.
class QuietDialogs : public DialogService {
 public:
  int messageDlg(const QString&, const QString& msg, TMsgDlgType, TMsgDlgButtons buttons, int) override {
    QTextStream(stderr) << "message: " << msg << Qt::endl;
    return (buttons & mbYes) ? mrYes : (buttons & mbOK) ? mrOk : mrCancel;
  }
  bool inputQuery(const QString& caption, const QString&, QString&) override {
    QTextStream(stderr) << "prompt: " << caption << Qt::endl;
    return false;
  }
};

QString fileNameFor(const QString& command) {
  static const QHash<QString, QString> names = {{QStringLiteral("ClientsEdit"), QStringLiteral("client_window")},
                                                {QStringLiteral("Products1"), QStringLiteral("product_center")},
                                                {QStringLiteral("WordProcessing1"), QStringLiteral("word_processor")},
                                                {QStringLiteral("PolicyEditor"), QStringLiteral("policy_editor")},
                                                {QStringLiteral("ProductDates1"), QStringLiteral("product_dates_report")}};
  return names.value(command, command) + QStringLiteral(".png");
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir scratch;
  // Off screen, on a screen of a common monitor's size (the platform's own
  // is 800x600): the frame opens at its default size for that screen.
  {
    QFile screen(scratch.filePath(QStringLiteral("screen.json")));
    if (screen.open(QIODevice::WriteOnly))
      screen.write(R"({"screens": [{"name": "", "x": 0, "y": 0, "width": 1280, "height": 1024,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
  }
  // The program's registry and runtime files stay in the scratch folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("run"))));
  QDir().mkpath(scratch.filePath(QStringLiteral("config")));
  QDir().mkpath(scratch.filePath(QStringLiteral("run")));
  QFile::setPermissions(scratch.filePath(QStringLiteral("run")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvanta System-32"));
  QTextStream err(stderr);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.first().startsWith(QLatin1Char('-'))) {
    err << "usage: corvanta-screenshots FOLDER [COMMAND...]" << Qt::endl;
    return 2;
  }
  const QString out = QDir(args.takeFirst()).absolutePath();
  QDir().mkpath(out);
  if (args.isEmpty())
    args = QStringList{QStringLiteral("ClientsEdit"), QStringLiteral("Products1"), QStringLiteral("WordProcessing1"),
                       QStringLiteral("PolicyEditor"), QStringLiteral("ProductDates1")};

  QuietDialogs quiet;
  setDialogService(&quiet);
  QString error;
  TfmMain* main = StartWholeProgram(scratch.filePath(QStringLiteral("program")), &error);
  if (!main) {
    err << "corvanta-screenshots: " << error << Qt::endl;
    return 1;
  }
  SeedSampleAgency(*main);
  settle();
  int failures = 0;
  auto save = [&](QWidget* w, const QString& name) {
    settle();
    if (!w->grab().save(QDir(out).filePath(name))) {
      err << "corvanta-screenshots: cannot write " << name << Qt::endl;
      ++failures;
    }
  };
  save(main, QStringLiteral("main.png"));

  for (const QString& command : args) {
    if (command == QLatin1String("PolicyEditor")) {
      // The centre on the first client, its first product (a policy) opened
      // on the coverage notes page; the editor over the frame.
      main->Item(QStringLiteral("Products1"))->trigger();
      settle();
      bool shown = false;
      if (fmProductE1) {
        fmProductE1->SelectProduct(1, 1);
        const TModalHandler previous = setModalHandler([&](TForm& f) {
          shown = true;
          if (auto* pages = f.findChild<QTabWidget*>(QStringLiteral("TNpolicy"))) pages->setCurrentIndex(1);
          settle();
          save(&f, fileNameFor(command));
          return int(mrCancel);
        });
        fmProductE1->OpenBtnClick();
        setModalHandler(previous);
      }
      if (!shown) {
        err << "corvanta-screenshots: no policy editor" << Qt::endl;
        ++failures;
      }
      for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
      settle();
      continue;
    }
    if (!main->Item(command)) {
      err << "corvanta-screenshots: no command " << command << Qt::endl;
      ++failures;
      continue;
    }
    bool modal = false;
    const TModalHandler previous = setModalHandler([&](TForm& f) {
      modal = true;
      save(&f, fileNameFor(command));
      return int(mrCancel);
    });
    main->Item(command)->trigger();
    setModalHandler(previous);
    settle();
    if (!modal) save(main, fileNameFor(command));
    for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
    settle();
  }
  main->FormClose();
  delete main;
  setDialogService(nullptr);
  return failures == 0 ? 0 : 1;
}
