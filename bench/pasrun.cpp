// Runs one script file and prints its output and messages (a developer's tool). With --break
// LINE it runs to the first hit of a breakpoint on LINE and prints the position, the call stack
// and the locals instead; with --suggest LINE:COL it prints the code suggestions there, one per
// line as category, a tab and caption.
#include "engine/PasDebugger.h"
#include "engine/PasSymbols.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  int breakLine = 0, suggestLine = 0, suggestCol = 0;
  int arg = 1;
  if (argc >= 4 && QByteArray(argv[1]) == "--break") {
    breakLine = QByteArray(argv[2]).toInt();
    arg = 3;
  } else if (argc >= 4 && QByteArray(argv[1]) == "--suggest") {
    const QList<QByteArray> at = QByteArray(argv[2]).split(':');
    if (at.size() == 2) {
      suggestLine = at[0].toInt();
      suggestCol = at[1].toInt();
    }
    arg = 3;
  }
  if (argc <= arg || (arg > 1 && breakLine <= 0 && (suggestLine <= 0 || suggestCol <= 0))) {
    std::fprintf(stderr, "usage: pasrun [--break LINE | --suggest LINE:COL] FILE.pas\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[arg]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[arg]);
    return 2;
  }
  TPasEngine engine;
  engine.FileSystem().AddPath(QFileInfo(file).absolutePath());
  const QString unit = QFileInfo(file).fileName();
  const QString source = QString::fromUtf8(file.readAll());
  if (suggestLine > 0) {
    for (const TPasSuggestion &s : Suggestions(engine, source, suggestLine, suggestCol))
      std::printf("%s\t%s\n", qPrintable(SymbolCategoryName(s.Category)), qPrintable(s.Caption));
    return 0;
  }
  auto program = engine.Compile(source, breakLine ? unit : QString());
  if (!program->Messages().empty())
    std::fprintf(stderr, "%s\n", qPrintable(program->MessagesText()));
  if (program->HasErrors())
    return 1;
  if (breakLine) {
    TPasDebugger dbg(program);
    dbg.AddBreakpoint(unit, breakLine);
    bool hit = false;
    dbg.OnStateChanged = [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      hit = true;
      const TSourcePos pos = dbg.CurrentPos();
      std::printf("%s:%d:%d\n", qPrintable(pos.File), pos.Line, pos.Col);
      for (const TPasCallFrame &frame : dbg.CallStack())
        if (!frame.Routine.isEmpty())
          std::printf("  at %s line %d\n", qPrintable(frame.Routine), frame.Pos.Line);
      for (const TPasVariable &v : dbg.Locals())
        std::printf("%s: %s = %s\n", qPrintable(v.Name), qPrintable(v.Type), qPrintable(v.Value));
      dbg.EndDebug();
    };
    dbg.BeginDebug();
    if (!hit) {
      std::fprintf(stderr, "line %d was not reached\n", breakLine);
      return 1;
    }
    return 0;
  }
  const TPasRunResult result =
      program->Run(nullptr, [](const QString &AText) { std::fputs(AText.toUtf8().constData(), stdout); });
  std::fflush(stdout);
  if (!result.Ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(result.MessagesText()));
    return 1;
  }
  return 0;
}
