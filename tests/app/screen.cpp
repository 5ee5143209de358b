// The whole program is met as a user meets it on a 1280x1024 monitor (the
// offscreen platform's own screen is 800x600). Set before the test main
// creates the application.
#include <QtGlobal>

namespace {
const bool kScreen = qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CORVANTA_TEST_DATA "/screen_1280x1024.json");
}  // namespace
