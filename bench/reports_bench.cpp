// Loading a folder of 10,000 small XML case reports; one case report of nested objects and one
// query of many rules, at several sizes with the fitted complexity. Run: build/bench/reports_bench
// Google Benchmark prints the time of each run and the median of the repetitions.
#include "windows/KXXMLReports.h"
#include "windows/KXXMLRules.h"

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

// N objects, each inside the one before, each with a word of its own.
void BM_NestedObjects(benchmark::State &state)
{
  QString text = QStringLiteral("<case uuid=\"u\" language=\"en\">");
  for (int64_t i = 0; i < state.range(0); ++i)
    text += QStringLiteral("<Object type=\"title\">word ");
  for (int64_t i = 0; i < state.range(0); ++i)
    text += QStringLiteral("</Object>");
  text += QStringLiteral("</case>");
  for (auto _ : state)
    benchmark::DoNotOptimize(TXMLReportsDB::ParseRepText(text, QStringLiteral("nested.xml"))->title.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedObjects)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->Complexity();

// N rules, every one of them named in the query section, last first.
void BM_QueryRules(benchmark::State &state)
{
  QString ontology, query;
  for (int64_t i = 0; i < state.range(0); ++i) {
    ontology += QStringLiteral("<term id=\"r%1\" name=\"Rule %1\"/>").arg(i);
    query += QStringLiteral("<r id=\"r%1\"/>").arg(state.range(0) - 1 - i);
  }
  const QString text = "<ontology>" + ontology + "</ontology><queryrules>" + query + "</queryrules>";
  for (auto _ : state) {
    TXMLRules rules;
    rules.SetQuery(text);
    benchmark::DoNotOptimize(rules.CountInQuery());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QueryRules)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
