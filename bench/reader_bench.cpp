// Reading ini files and script JSON grows linearly with the input: each benchmark runs at several
// sizes and reports the fitted complexity. Run: build/bench/reader_bench [--benchmark_filter=...]
#include "platform/IniFile.h"
#include "scripting/KXScriptBase.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// N sections of two keys each, as a long layout file has them.
QString IniWithSections(int64_t N)
{
  QString text;
  for (int64_t i = 0; i < N; ++i)
    text += QStringLiteral("[Toolbar%1]\nVisible=1\nDockPos=%1\n").arg(i);
  return text;
}

// One section of N keys.
QString IniWithKeys(int64_t N)
{
  QString text = QStringLiteral("[Paths]\n");
  for (int64_t i = 0; i < N; ++i)
    text += QStringLiteral("Key%1=value %1\n").arg(i);
  return text;
}

void BM_IniSections(benchmark::State &state)
{
  const QString text = IniWithSections(state.range(0));
  for (auto _ : state) {
    TIniFile ini(QString{});
    ini.SetText(text);
    benchmark::DoNotOptimize(ini.SectionExists(QStringLiteral("Toolbar0")));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniSections)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void BM_IniKeys(benchmark::State &state)
{
  const QString text = IniWithKeys(state.range(0));
  for (auto _ : state) {
    TIniFile ini(QString{});
    ini.SetText(text);
    benchmark::DoNotOptimize(ini.ValueExists(QStringLiteral("Paths"), QStringLiteral("Key0")));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniKeys)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

// A script object with N members besides the stored ones, as a crafted import file has them.
QByteArray ScriptJsonWithMembers(int64_t N)
{
  QByteArray json = "{\"Script\":\"begin end.\",\"Caption\":\"wide\",\"SType\":1";
  for (int64_t i = 0; i < N; ++i)
    json += ",\"extra" + QByteArray::number(i) + "\":" + QByteArray::number(i);
  return json + "}";
}

void BM_ScriptJsonImport(benchmark::State &state)
{
  QTemporaryDir dir;
  TScriptBase store(dir.path() + QStringLiteral("/Scripts.db3"));
  const QByteArray json = ScriptJsonWithMembers(state.range(0));
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(json);
    buffer.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(store.NewScriptFromStream(buffer));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptJsonImport)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

} // namespace

BENCHMARK_MAIN();
