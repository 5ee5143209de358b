// corvanta-screenshots FOLDER [COMMAND...]
//
// Starts the whole program off screen on a fresh program folder with the
// small sample agency, makes the main window 1280x1024 and saves pictures
// into FOLDER: main.png (the frame alone), then one picture per command (a
// menu item's object name, e.g. ClientsEdit) of the frame with the window
// that command opens, or of the dialog it shows. Without commands it takes
// the client window, the Product Control Center and the word processor.
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "app/sample_agency.h"
#include "core/main/main_window.h"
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
                                                {QStringLiteral("WordProcessing1"), QStringLiteral("word_processor")}};
  return names.value(command, command) + QStringLiteral(".png");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir scratch;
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
  if (args.isEmpty()) args = QStringList{QStringLiteral("ClientsEdit"), QStringLiteral("Products1"), QStringLiteral("WordProcessing1")};

  QuietDialogs quiet;
  setDialogService(&quiet);
  QString error;
  TfmMain* main = StartWholeProgram(scratch.filePath(QStringLiteral("program")), &error);
  if (!main) {
    err << "corvanta-screenshots: " << error << Qt::endl;
    return 1;
  }
  SeedSampleAgency(*main);
  main->resize(1280, 1024);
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
