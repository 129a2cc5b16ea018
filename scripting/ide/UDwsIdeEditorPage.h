#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QsciScintilla;
class TDwsIdeDebugger;
class TEditorGutter;
class TEditorPage;
struct TDwsIdeOptions;

// What an editor page needs of the IDE window that holds it.
class IEditorPageHost {
public:
  IEditorPageHost() = default;
  IEditorPageHost(const IEditorPageHost &) = delete;
  IEditorPageHost &operator=(const IEditorPageHost &) = delete;
  virtual ~IEditorPageHost() = default;

  // Holds the breakpoints of every unit; lives as long as the window.
  virtual TDwsIdeDebugger &PageDebugger() = 0;
  virtual const TDwsIdeOptions &PageOptions() const = 0;
  // Context menu of every editor; may be null.
  virtual QMenu *EditorPagePopupMenu() = 0;
  // Picture AIndex of the window's image list "SmallImages"; a null icon draws nothing.
  virtual QIcon SmallImage(int AIndex) const = 0;
  // The page's text changed.
  virtual void EditorChange(TEditorPage &APage) = 0;
  // A full stop was typed into the page; called once the character is in the text.
  virtual void CodeSuggestion(TEditorPage &APage) = 0;
  // Lines of AUnitName the compiled program can stop on (compiles when needed); may be empty.
  virtual std::vector<int> GetBreakpointableLines(const QString &AUnitName) = 0;
  // "Save File As" starting with AFileName; true and AFileName set when confirmed.
  virtual bool SaveSourceDialog(QString &AFileName) = 0;
};

// Dialog "Confirm" with Yes, No and Cancel; true for Yes, false for No, empty for Cancel, which
// abandons the whole command.
std::optional<bool> AskYesNoCancel(const QString &AText);

// Whole text files: read as UTF-8 unless a byte-order mark names UTF-16 (empty when the file
// cannot be read, is no regular file or is larger than a project page may be); lines come back
// joined by "\n".
QString ReadTextFile(const QString &AFileName);
// Writes ALines as UTF-8, every line ended by CR LF, through an atomic save. Empty on success,
// otherwise the message naming the file and the reason.
QString WriteTextFile(const QString &AFileName, const QString &AText);
// AText with the blanks at the end of every line left out, as pages save their text.
QString WithoutTrailingBlanks(const QString &AText);
// Where Tab moves the caret from column ACol (0-based) under the line AAbove: past the word at
// ACol and the blanks after it, to the next word's start; -1 when AAbove has none there.
int SmartTabColumn(const QString &AAbove, int ACol);

// Outcome of a save: written (or nothing to write), left unsaved by the user's No, or abandoned
// by Cancel or a failed write (the command stops, the page stays modified).
enum class TSaveResult { Saved, NotSaved, Abandoned };

// One file open in the script IDE: its source editor, executable-line flags, execution point
// and gutter. Breakpoints live in the host's debugger under the page's UnitName.
class TEditorPage : public QWidget {
  Q_OBJECT
public:
  // Loads AFileName when ALoadFile is set and the file exists; otherwise the page starts empty.
  TEditorPage(IEditorPageHost &AHost, const QString &AFileName, bool ALoadFile, QWidget *AParent = nullptr);
  ~TEditorPage() override;

  QsciScintilla *Editor() const { return FEditor; }
  IEditorPageHost &Host() const { return FHost; }

  QString FileName() const { return FFileName; }
  // Sets the hint to AFileName and the caption to its base name, with " *" for a ".dws" file.
  void SetFileName(const QString &AFileName);
  QString Caption() const { return FCaption; }
  bool IsProjectSourcefile() const;
  // "*MainModule*" for the project source, otherwise the base file name.
  QString UnitName() const;

  bool IsReadOnly() const;
  // Also sets the file's read-only attribute when the file exists.
  void SetIsReadOnly(bool AValue);
  bool IsModified() const;
  void SetModified(bool AValue);

  // Writes the text, first asking before overwriting when APromptOverwrite is set.
  TSaveResult SaveToFile(bool APromptOverwrite);
  // Saves a modified page, asking first when APromptOverwrite is set (a new project source is
  // saved without asking). Not modified afterwards, unless abandoned.
  TSaveResult SaveIfModified(bool APromptOverwrite);
  // Asks for a new name and saves there; Abandoned when the dialog is cancelled.
  TSaveResult SaveAs();

  // 0 none, 1 enabled, 2 disabled.
  int BreakpointState(int ALine) const;
  void AddBreakpoint(int ALine, bool AEnabled);
  void RemoveBreakpoint(int ALine);
  // Toggles the breakpoint of ALine; lines beyond the last do nothing.
  void GutterClicked(int ALine);

  bool IsExecutableLine(int ALine) const;
  void SizeExecutableLines();
  void ResetExecutableLines();
  void ShowExecutableLines();

  int CurrentLine() const { return FCurrentLine; } // -1: none
  // Marks ALine (-1 removes the mark) and moves the caret there when it is elsewhere.
  void MarkCurrentLine(int ALine, int AColumn);

  // Repaints the gutter and the line colours, after breakpoints changed elsewhere.
  void RefreshMarks();

  // Gutter width in pixels; the band of numbers starts at GutterBandLeft.
  static constexpr int GutterWidth = 50;
  static constexpr int GutterBandLeft = 24;
  // Gutter pictures of SmallImages.
  enum TGutterImage : int {
    giBreakpoint = 12,
    giExecutable = 13,
    giBreakpointOff = 14,
    giMarkedBreakpoint = 15,
    giMarkedPaused = 16
  };
  // Picture of ALine in the gutter, or -1.
  int GutterImage(int ALine) const;

signals:
  void CaptionChanged();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  // Tab under a line with words further right: spaces up to the next word's column there.
  bool SmartTab();

private:
  void CreateEditor();
  void LoadFile();
  void TextModified(int APosition, int AModificationType, int ALinesAdded);
  void LinesInserted(int AFirst, int ACount);
  void LinesDeleted(int AFirst, int ACount);
  void UpdateLineColours();
  void UpdateLineInk();
  bool DebuggerPaused() const;

  IEditorPageHost &FHost;
  QsciScintilla *FEditor = nullptr; // child widget
  TEditorGutter *FGutter = nullptr; // child of the editor
  QString FFileName;
  QString FCaption;
  std::vector<bool> FExecutableLines; // by line number, index 0 unused
  bool FExecutableLinesKnown = false;  // set by ShowExecutableLines, cleared by ResetExecutableLines
  int FCurrentLine = -1;
};
