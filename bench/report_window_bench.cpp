// The report window with a large document: pasting it, and typing near its top; saving a report
// that holds two line-diagram pictures 3,000 pixels wide.
// Run: build/bench/report_window_bench (needs a display, or QT_QPA_PLATFORM=offscreen).
#include "core/KXBigFCA.h"
#include "diagram/KXFCALatDraw.h"
#include "services/FormReport.h"
#include "services/ReportStyles.h"
#include "windows/LatticeResults.h"

#include <QApplication>
#include <QMimeData>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QString Paragraphs(int ACount)
{
  QString text;
  for (int i = 0; i < ACount; ++i)
    text += QStringLiteral("Pasted paragraph %1 of the long text, with a few words in it.\n").arg(i);
  return text;
}

void Paste(TMDIReport &AReport, const QString &AText)
{
  auto *data = new QMimeData;
  data->setText(AText);
  QApplication::clipboard()->setMimeData(data);
  AReport.GetEditor()->paste();
}

void BM_PasteParagraphs(benchmark::State &state)
{
  const QString text = Paragraphs(int(state.range(0)));
  for (auto _ : state) {
    TMDIReport report;
    report.show();
    Paste(report, text);
    QApplication::processEvents();
    benchmark::DoNotOptimize(report.GetEditor()->document()->blockCount());
  }
}
BENCHMARK(BM_PasteParagraphs)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// One key typed at the top of a report of N paragraphs, painted.
void BM_TypeAtTheTop(benchmark::State &state)
{
  TMDIReport report;
  report.resize(1000, 800);
  report.show();
  Paste(report, Paragraphs(int(state.range(0))));
  QApplication::processEvents();
  report.GetEditor()->moveCursor(QTextCursor::Start);
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(report.GetEditor(), &press);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TypeAtTheTop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

// The Styles panel looking through a report of N paragraphs, as it does after each pause in typing.
void BM_StylesRefresh(benchmark::State &state)
{
  TMDIReport report;
  Paste(report, Paragraphs(int(state.range(0))));
  for (auto _ : state)
    report.StylesPanel()->Refresh();
}
BENCHMARK(BM_StylesRefresh)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The line diagram of the contranominal scale of seven (128 concepts, edges crossing everywhere)
// as the lattice window adds it to a report, at the resolution that makes it AWidth pixels wide.
QImage DiagramPicture(int AWidth)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(7, 7);
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t j = 0; j < 7; ++j)
      con.SetElem(i, j, i != j);
  TKXLattice lattice;
  lattice.LoadAsContext(con);
  lattice.Generate();
  TLatticeDrawer drawer(&lattice);
  drawer.DrawOptions.CalcLightColors();
  drawer.GenLayout();
  return drawer.AsImage(AWidth / (190 / 25.4), qint64(AWidth) * AWidth * 2);
}

// Save of a report holding two such pictures and a little text, to a file replaced in one step.
void BM_SaveWithTwoPictures(benchmark::State &state)
{
  const QImage picture = DiagramPicture(int(state.range(0)));
  TMDIReport report;
  report.GetEditor()->setPlainText(QStringLiteral("Two diagrams of one lattice."));
  AppendReportPicture(report.GetEditor(), picture, QStringLiteral("FCA Lattice"));
  AppendReportPicture(report.GetEditor(), picture, QStringLiteral("FCA Lattice"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("report.html"));
  // The longest the window goes without handling events (so without painting) during a save.
  QElapsedTimer sinceTick;
  double longestGapMs = 0;
  QTimer ticking;
  QObject::connect(&ticking, &QTimer::timeout, [&] {
    longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.start();
  });
  ticking.start(0);
  for (auto _ : state) {
    sinceTick.start();
    if (!report.SaveToFile(file))
      state.SkipWithError("the report was not saved");
    longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
  }
  state.counters["gap_ms"] = longestGapMs;
  state.counters["width"] = picture.width();
  state.counters["height"] = picture.height();
  state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_SaveWithTwoPictures)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

} // namespace

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
