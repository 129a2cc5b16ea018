// Runs one script file and prints its output and messages (a developer's tool).
#include "engine/PasHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: pasrun FILE.pas\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  TPasEngine engine;
  engine.FileSystem().AddPath(QFileInfo(file).absolutePath());
  auto program = engine.Compile(QString::fromUtf8(file.readAll()));
  if (!program->Messages().empty())
    std::fprintf(stderr, "%s\n", qPrintable(program->MessagesText()));
  if (program->HasErrors())
    return 1;
  const TPasRunResult result =
      program->Run(nullptr, [](const QString &AText) { std::fputs(AText.toUtf8().constData(), stdout); });
  std::fflush(stdout);
  if (!result.Ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(result.MessagesText()));
    return 1;
  }
  return 0;
}
