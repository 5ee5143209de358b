// Opening and saving a large note: 1 MB of RTF holding 50 pictures, loaded
// into the notes panel and written back. No raw program reads and writes the
// same RTF into the same document, so the figure is absolute (the best of
// five runs, per MB of RTF), to be followed from run to run. Last line:
//   note_bytes=<n> note_open_save_ms=<ms> open_save_ms_per_mb=<ms>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextCursor>
#include <cstdio>

#include "platform/richtext/rich_document.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/format/format.h"

namespace {

QByteArray noisyPng(int seed) {
  QImage img(64, 48, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rng.generate());
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

const QByteArray& bigNote() {
  static QByteArray rtf = [] {
    RichDocument d;
    QTextCursor c(d.textDocument());
    for (int i = 0; i < 50; ++i) {
      c.insertText(QStringLiteral("Paragraph %1 of the review, with some words about the policy.\n").arg(i));
      const QByteArray png = noisyPng(i);
      InsertPictureBytes(c, png);
      c.insertBlock();
    }
    return d.toRtf();
  }();
  return rtf;
}

double openAndSave(TRichEditPanel& panel) {
  QElapsedTimer t;
  t.start();
  panel.loadRtf(bigNote());
  benchmark::DoNotOptimize(panel.rtf());
  return double(t.nsecsElapsed());
}

void BM_OpenAndSaveNote(benchmark::State& state) {
  TRichEditPanel panel;
  for (auto _ : state) openAndSave(panel);
}
BENCHMARK(BM_OpenAndSaveNote)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameLocalTimeZone();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TRichEditPanel panel;
  double best = 1e18;
  for (int i = 0; i < 5; ++i) best = std::min(best, openAndSave(panel));
  const double mb = double(bigNote().size()) / (1024.0 * 1024.0);
  std::printf("note_bytes=%lld note_open_save_ms=%.1f open_save_ms_per_mb=%.1f\n",
              static_cast<long long>(bigNote().size()), best / 1e6, best / 1e6 / mb);
  return 0;
}
