// Stands in for the external indexer in tests. Writes its working folder and arguments, one a
// line, to "args.txt", then acts as the first word of "fixture.txt" says:
//   result  copies "prepared.cxt" to "result.cxt"     error   writes "prepared-error.txt" as "error.txt"
//   exit    ends with code 3                           hang    waits until it is killed
//   broken  writes a CXT that declares a huge context  none    writes nothing, ends with 0
//   spawn   starts a child that writes its id to "child.txt" and, two seconds later, "late.txt";
//           then waits until it is killed
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string ReadAll(const fs::path &APath)
{
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int main(int argc, char **argv)
{
  {
    std::ofstream args("args.txt", std::ios::binary);
    args << fs::current_path().string() << '\n';
    for (int i = 1; i < argc; ++i)
      args << argv[i] << '\n';
  }
  std::string mode;
  std::istringstream(ReadAll("fixture.txt")) >> mode;
  if (mode == "result")
    std::ofstream("result.cxt", std::ios::binary) << ReadAll("prepared.cxt");
  else if (mode == "error")
    std::ofstream("error.txt", std::ios::binary) << ReadAll("prepared-error.txt");
  else if (mode == "exit")
    return 3;
  else if (mode == "broken")
    std::ofstream("result.cxt", std::ios::binary) << "B\n\n2000000000\n2000000000\n\no1\na\n";
  else if (mode == "spawn") {
    if (fork() == 0) {
      std::ofstream("child.tmp") << getpid() << '\n';
      fs::rename("child.tmp", "child.txt");
      sleep(2);
      std::ofstream("late.txt") << "late\n";
      return 0;
    }
    for (;;)
      pause();
  } else if (mode == "hang") {
    std::ofstream("started.txt") << "started\n";
    for (;;)
      pause();
  }
  return 0;
}
