/*
 * Checks how errors that nobody catches are reported and logged. The fixture sends every message
 * the reporter would show into `shown` instead of a window. The `guarded` tests then check each
 * kind of thrown value and a nested report. The death tests run their block in a child process
 * that installs the crash log and then dies, and the parent reads the log file afterwards.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/format/format.h"
#include "platform/win/crash_handler.h"
#include "support/temp_dir.h"

namespace {

class UncaughtErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures `this`, so TearDown must clear it; otherwise a later report would write
    // into a destroyed fixture.
    SetUncaughtErrorHandler([this](const QString& text) { shown << text; });
  }
  void TearDown() override { SetUncaughtErrorHandler(nullptr); }
  QStringList shown;
};

TEST_F(UncaughtErrors, ExceptionsAreShownAndTheProgramGoesOn) {
  EXPECT_FALSE(CorvantaApplication::guarded([]() -> bool { throw std::runtime_error("Table is busy"); }));
  EXPECT_FALSE(CorvantaApplication::guarded([]() -> bool { throw EConvertError("'abc' is not a valid integer value"); }));
  // A thrown int carries no message, so the text shown is "Unknown error".
  EXPECT_FALSE(CorvantaApplication::guarded([]() -> bool { throw 42; }));
  EXPECT_TRUE(CorvantaApplication::guarded([] { return true; }));
  EXPECT_EQ(shown, QStringList({"Table is busy", "'abc' is not a valid integer value", "Unknown error"}));
}

// The handler reports again while it is still handling "outer"; that nested report is dropped, and
// it is not shown later either.
TEST_F(UncaughtErrors, AnErrorWhileTheMessageIsUpIsNotStacked) {
  SetUncaughtErrorHandler([this](const QString& text) {
    shown << text;
    ReportUncaughtError("nested");
  });
  ReportUncaughtError("outer");
  EXPECT_EQ(shown, QStringList({"outer"}));
}

using CrashLogDeathTest = ::testing::Test;

TEST_F(CrashLogDeathTest, FatalSignalWritesTheLog) {
  TempDir dir;
  const QString log = dir.file("CRASH.LOG");
  // EXPECT_EXIT runs the block in a forked child; the empty pattern means stderr is not checked,
  // only the signal and the log.
  EXPECT_EXIT(
      {
        InstallCrashLog(log);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const QByteArray text = readFileBytes(log);
  EXPECT_TRUE(text.contains("Segmentation fault (signal 11)")) << text.constData();
  EXPECT_TRUE(text.contains("Stack:"));
}

void throwLostRecord() { throw std::runtime_error("lost record"); }
// An exception leaving a noexcept function calls std::terminate, which aborts, hence SIGABRT.
void throwFromNoexcept() noexcept { throwLostRecord(); }

TEST_F(CrashLogDeathTest, ExceptionEscapingEverythingIsLogged) {
  TempDir dir;
  const QString log = dir.file("CRASH.LOG");
  EXPECT_EXIT(
      {
        InstallCrashLog(log);
        throwFromNoexcept();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const QByteArray text = readFileBytes(log);
  EXPECT_TRUE(text.contains("Unhandled exception: lost record")) << text.constData();
  // The terminate report is written first, and the SIGABRT that follows must not add a second
  // "====" block.
  EXPECT_EQ(text.count("===="), 1);  // one report, not one more for the abort
}

}  // namespace
