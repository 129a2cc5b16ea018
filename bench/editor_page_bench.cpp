// Cost of an edit that adds or removes a line in a large script: breakpoints, executable-line
// flags and line colours follow every such edit. Run with QT_QPA_PLATFORM=offscreen.
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeEditorPage.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class TBenchHost final : public IEditorPageHost {
public:
  TDwsIdeDebugger &PageDebugger() override { return Debugger; }
  const TDwsIdeOptions &PageOptions() const override { return Options; }
  QMenu *EditorPagePopupMenu() override { return nullptr; }
  QIcon SmallImage(int) const override { return {}; }
  void EditorChange(TEditorPage &) override {}
  void CodeSuggestion(TEditorPage &) override {}
  std::vector<int> GetBreakpointableLines(const QString &) override { return Executable; }
  bool SaveSourceDialog(QString &) override { return false; }

  TDwsIdeDebugger Debugger;
  TDwsIdeOptions Options = DefaultIdeOptions(10);
  std::vector<int> Executable;
};

// A page of ALines lines with a breakpoint every 1000 lines and every line executable.
void BM_LineBreakInLargeScript(benchmark::State &AState)
{
  const int lines = int(AState.range(0));
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("Big.pas"));
  QString text;
  for (int i = 1; i <= lines; ++i)
    text += QStringLiteral("  x := x + %1;\n").arg(i);
  WriteTextFile(name, text);
  TBenchHost host;
  for (int i = 1; i <= lines; ++i)
    host.Executable.push_back(i);
  TEditorPage page(host, name, true);
  page.ShowExecutableLines();
  for (int line = 1; line <= lines; line += 1000)
    page.AddBreakpoint(line, true);
  QsciScintilla &editor = *page.Editor();
  const int middle = lines / 2;
  for (auto _ : AState) {
    editor.insertAt(QStringLiteral("\n"), middle, 0);
    editor.setSelection(middle, 0, middle + 1, 0);
    editor.removeSelectedText();
  }
  AState.SetItemsProcessed(AState.iterations() * 2);
}
BENCHMARK(BM_LineBreakInLargeScript)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same edits in a bare editor: what the page adds on top.
void BM_LineBreakInBareEditor(benchmark::State &AState)
{
  const int lines = int(AState.range(0));
  QString text;
  for (int i = 1; i <= lines; ++i)
    text += QStringLiteral("  x := x + %1;\n").arg(i);
  QsciScintilla editor;
  editor.setUtf8(true);
  editor.setText(text);
  const int middle = lines / 2;
  for (auto _ : AState) {
    editor.insertAt(QStringLiteral("\n"), middle, 0);
    editor.setSelection(middle, 0, middle + 1, 0);
    editor.removeSelectedText();
  }
  AState.SetItemsProcessed(AState.iterations() * 2);
}
BENCHMARK(BM_LineBreakInBareEditor)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
