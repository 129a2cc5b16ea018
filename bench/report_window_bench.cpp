// The report window with a large document: pasting it, and typing near its top.
// Run: build/bench/report_window_bench (needs a display, or QT_QPA_PLATFORM=offscreen).
#include "services/FormReport.h"
#include "services/ReportStyles.h"

#include <QApplication>
#include <QMimeData>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
