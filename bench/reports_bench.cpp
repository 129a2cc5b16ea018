// Loading a folder of 10,000 small XML case reports. Run: build/bench/reports_bench
// Google Benchmark prints the time of each run and the median of the repetitions.
#include "windows/KXXMLReports.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int ReportCount = 10000;

const QTemporaryDir &ReportsFolder()
{
  static const QTemporaryDir dir = [] {
    QTemporaryDir made;
    for (int i = 0; i < ReportCount; ++i) {
      QFile file(made.filePath(QStringLiteral("report%1.xml").arg(i, 5, 10, QChar('0'))));
      if (!file.open(QIODevice::WriteOnly))
        break;
      const QByteArray n = QByteArray::number(i);
      file.write(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<case uuid=\"uuid-" + n +
          "\" language=\"en\">\n <Filename>report" + n + ".doc</Filename>\n <Fileurl>file:///reports/" + n +
          "</Fileurl>\n <Datetime>2013-05-17 14:25:03</Datetime>\n <meta>\n  <Object type=\"title\">Case " +
          n +
          "</Object>\n  <Object type=\"person\">Ann Smith</Object>\n  <Object type=\"nickname\">Bo</Object>\n"
          "  <Object type=\"location\">Harbour street</Object>\n  <Object type=\"casenumber\">" +
          n +
          "</Object>\n </meta>\n <Content>A short account of what happened at the harbour on that night, "
          "with a knife found near the gate.</Content>\n</case>\n");
    }
    return made;
  }();
  return dir;
}

void BM_LoadReports(benchmark::State &state)
{
  const QString folder = ReportsFolder().path();
  for (auto _ : state) {
    TXMLReportsDB db;
    db.Load(folder);
    if (db.Count() != ReportCount)
      state.SkipWithError("not every report was loaded");
    benchmark::DoNotOptimize(db.Count());
  }
}
BENCHMARK(BM_LoadReports)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
