// Opening and saving a large note: 1 MB of RTF holding 50 pictures, loaded
// into the notes panel and written back, against a raw baseline of the same
// run (decoding and encoding the pictures' hex alone).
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

// The least any reader and writer must do: the pictures' hex decoded and
// encoded again.
double raw() {
  QElapsedTimer t;
  t.start();
  const QByteArray bytes = QByteArray::fromHex(bigNote());
  benchmark::DoNotOptimize(bytes.toHex());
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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TRichEditPanel panel;
  double layer = 1e18, base = 1e18;
  for (int i = 0; i < 5; ++i) {
    layer = std::min(layer, openAndSave(panel));
    base = std::min(base, raw());
  }
  std::printf("note_bytes=%lld note_open_save_ms=%.1f raw_ms=%.2f open_save_ratio=%.1f\n",
              static_cast<long long>(bigNote().size()), layer / 1e6, base / 1e6, layer / base);
  return 0;
}
