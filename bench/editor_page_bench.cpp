// Cost of an edit that adds or removes a line in a large script: breakpoints, executable-line
// flags and line colours follow every such edit. Run with QT_QPA_PLATFORM=offscreen.
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeEditorPage.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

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

QString ScriptText(int ALines)
{
  QString text;
  for (int i = 1; i <= ALines; ++i)
    text += QStringLiteral("  x := x + %1;\n").arg(i);
  return text;
}

// Inserts AText at the start of AEditor's middle line and deletes it again, once per iteration.
// Positions, not lines and indexes: those cost the editor a scan of the line.
void InsertAndDelete(benchmark::State &AState, QsciScintilla &AEditor, const char *AText)
{
  const long at = AEditor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, AEditor.lines() / 2);
  const long length = long(std::strlen(AText));
  for (auto _ : AState) {
    AEditor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), AText);
    AEditor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), length);
  }
  AState.SetItemsProcessed(AState.iterations() * 2);
}

// A page of ALines lines read from a file, a breakpoint every 1000 lines, every line executable.
struct TLargeScript {
  explicit TLargeScript(int ALines)
  {
    const QString name = Dir.filePath(QStringLiteral("Big.pas"));
    WriteTextFile(name, ScriptText(ALines));
    for (int i = 1; i <= ALines; ++i)
      Host.Executable.push_back(i);
    Page = std::make_unique<TEditorPage>(Host, name, true);
    Page->ShowExecutableLines();
    for (int line = 1; line <= ALines; line += 1000)
      Page->AddBreakpoint(line, true);
  }

  QTemporaryDir Dir;
  TBenchHost Host;
  std::unique_ptr<TEditorPage> Page;
};

// Breakpoints, flags and line colours follow the added and removed line.
void BM_LineBreakInLargeScript(benchmark::State &AState)
{
  TLargeScript script(int(AState.range(0)));
  InsertAndDelete(AState, *script.Page->Editor(), "\n");
}
BENCHMARK(BM_LineBreakInLargeScript)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// A character typed and taken away again: no line moves, but the coloured lines are re-inked.
void BM_CharacterInLargeScript(benchmark::State &AState)
{
  TLargeScript script(int(AState.range(0)));
  InsertAndDelete(AState, *script.Page->Editor(), "y");
}
BENCHMARK(BM_CharacterInLargeScript)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same edits in a bare editor: what the page adds on top.
void BM_LineBreakInBareEditor(benchmark::State &AState)
{
  QsciScintilla editor;
  editor.setUtf8(true);
  editor.setText(ScriptText(int(AState.range(0))));
  InsertAndDelete(AState, editor, "\n");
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
