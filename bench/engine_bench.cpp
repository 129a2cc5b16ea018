// Runs every bench/scripts/NAME.pas with our engine and NAME.lua with Lua 5.4, in turn, several
// rounds each, and prints one line per pair: the median seconds and range of each side, and the
// ratio of the medians. A pair whose outputs differ is marked.
#include "engine/PasHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Number of runs of each script on each side. The median is taken over the runs that succeeded.
constexpr int Rounds = 5;

// With an even count the two middle values are averaged, so {1, 2, 3, 4} gives 2.5. It is only
// called on vectors that were first checked to be non-empty.
double Median(std::vector<double> AV)
{
  std::sort(AV.begin(), AV.end());
  const size_t n = AV.size();
  return n % 2 ? AV[n / 2] : (AV[n / 2 - 1] + AV[n / 2]) / 2;
}

QString ReadFile(const QString &APath)
{
  QFile f(APath);
  // If the file cannot be opened, the result is an empty string, and that empty source is still
  // compiled.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Seconds for compile and run, or a negative value when the script fails.
double RunOurs(const QString &ASource, QString &AOutput)
{
  // The timer starts before the engine is built, so the time covers engine setup, compile and run.
  QElapsedTimer timer;
  timer.start();
  TPasEngine engine;
  auto program = engine.Compile(ASource);
  // The compile messages go into AOutput so that main can print them when every round has failed.
  if (program->HasErrors()) {
    AOutput = program->MessagesText();
    return -1;
  }
  const TPasRunResult result = program->Run();
  const double s = double(timer.nsecsElapsed()) / 1e9;
  AOutput = result.Output.trimmed();
  // A failed run still leaves its output in AOutput but returns -1, so that round is left out.
  return result.Ok() ? s : -1;
}

double RunLua(const QString &AFile, QString &AOutput)
{
  QProcess lua;
  QElapsedTimer timer;
  timer.start();
  lua.start(QStringLiteral("lua5.4"), {AFile});
  // Waits at most 600000 ms. On a timeout or a non-zero exit, AOutput keeps its value from the
  // round before. The time includes starting the process.
  if (!lua.waitForFinished(600000) || lua.exitCode() != 0)
    return -1;
  const double s = double(timer.nsecsElapsed()) / 1e9;
  AOutput = QString::fromUtf8(lua.readAllStandardOutput()).trimmed();
  return s;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QDir dir(QStringLiteral(BAXEL_SOURCE_DIR "/bench/scripts"));
  // An optional first argument picks one script by name, without the extension.
  const QStringList filter = argc > 1 ? QStringList{QString::fromLocal8Bit(argv[1]) + QStringLiteral(".pas")}
                                      : QStringList{QStringLiteral("*.pas")};
  std::printf("%-10s %8s %17s %8s %17s %6s\n", "NAME", "ours_s", "ours_range", "lua_s", "lua_range", "ratio");
  for (const QString &file : dir.entryList(filter, QDir::Files, QDir::Name)) {
    // Removes ".pas" so the name can be used to find the matching .lua file.
    const QString name = file.chopped(4);
    const QString source = ReadFile(dir.filePath(file));
    const QString luaFile = dir.filePath(name + QStringLiteral(".lua"));
    std::vector<double> ours, lua;
    QString ourOut, luaOut;
    // Each round runs our engine and then Lua, one after the other.
    for (int r = 0; r < Rounds; ++r) {
      const double a = RunOurs(source, ourOut);
      // A missing .lua file counts as a failure, so lua stays empty and that row shows dashes.
      const double b = QFile::exists(luaFile) ? RunLua(luaFile, luaOut) : -1;
      if (a >= 0)
        ours.push_back(a);
      if (b >= 0)
        lua.push_back(b);
    }
    if (ours.empty()) {
      std::printf("%-10s failed: %s\n", qPrintable(name), qPrintable(ourOut));
      continue;
    }
    const auto [oursMin, oursMax] = std::minmax_element(ours.begin(), ours.end());
    if (lua.empty()) {
      std::printf("%-10s %8.3f %8.3f-%-8.3f %8s %17s %6s\n", qPrintable(name), Median(ours), *oursMin, *oursMax,
                  "-", "-", "-");
      continue;
    }
    const auto [luaMin, luaMax] = std::minmax_element(lua.begin(), lua.end());
    // A ratio above 1 means our engine is slower. The outputs compared are those of the last
    // round.
    std::printf("%-10s %8.3f %8.3f-%-8.3f %8.3f %8.3f-%-8.3f %6.2f%s\n", qPrintable(name), Median(ours), *oursMin,
                *oursMax, Median(lua), *luaMin, *luaMax, Median(ours) / Median(lua),
                ourOut == luaOut ? "" : "  (outputs differ)");
    // Flushing shows each row as soon as its pair is done.
    std::fflush(stdout);
  }
  return 0;
}
