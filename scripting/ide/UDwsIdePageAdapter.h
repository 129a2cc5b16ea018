#pragma once

#include "UDwsIdeDefs.h"

#include <QWidget>

#include <vector>

class QsciScintilla;
class TDwsIdeDebugger;

// What a page needs of the window that holds it.
class IDwsIdePageHost {
public:
  IDwsIdePageHost() = default;
  IDwsIdePageHost(const IDwsIdePageHost &) = delete;
  IDwsIdePageHost &operator=(const IDwsIdePageHost &) = delete;
  virtual ~IDwsIdePageHost() = default;
  virtual TDwsIdeDebugger &PageDebugger() = 0;
  virtual const TDwsIdeOptions &PageOptions() const = 0;
  virtual void PageTextChanged() = 0; // any edit of any page
  virtual void PageDotTyped() = 0;    // after a full stop went into the text
};

// Thrown by a question answered with Cancel: the whole user command stops silently.
struct EIdeAbort {};

// Whether to write, skip or abandon: Yes, No or Cancel (which throws EIdeAbort).
bool AskYesNoCancel(const QString &AText);
bool AskYesNo(const QString &AText);
void ShowErrorBox(const QString &AText);

// A text file read as UTF-8 (a byte-order mark is dropped), line ends made "\n"; false when it
// cannot be read.
bool ReadTextFile(const QString &AFileName, QString &AText);
// Writes AText as UTF-8 with CR LF after every line, in one atomic step; empty or the error.
QString WriteTextFile(const QString &AFileName, const QString &AText);

// One open file of the IDE: an editor with a gutter that shows breakpoints (kept in the
// debugger by unit name), executable lines and the execution point.
class TIdePage : public QWidget {
  Q_OBJECT
public:
  TIdePage(IDwsIdePageHost &AHost, const QString &AFileName, bool ALoadFile, QWidget *AParent = nullptr);
  ~TIdePage() override;

  QsciScintilla *Editor() const { return FEditor; }
  QString FileName() const { return FFileName; }
  void SetFileName(const QString &AFileName);
  // Base name, with " *" for the project source.
  QString Caption() const;
  // "*MainModule*" for the project source, else the base file name.
  QString UnitName() const;
  bool IsProjectSourcefile() const;
  bool IsReadOnly() const;
  void SetReadOnly(bool AValue);
  bool IsModified() const;
  void SetModified(bool AValue);
  int LineCount() const;

  // Writes the text; with APromptOverwrite an existing file is asked about first (No: false).
  bool SaveToFile(bool APromptOverwrite);
  // A modified page is saved (asking first when APrompt says so); false when not written.
  bool SaveIfModified(bool APrompt);

  void AddBreakpoint(int ALine, bool AEnabled);
  void RemoveBreakpoint(int ALine);
  int BreakpointState(int ALine) const; // 0 none, 1 enabled, 2 disabled
  void ToggleBreakpoint(int ALine);

  bool IsExecutableLine(int ALine) const;
  void SetExecutableLines(const QList<int> &ALines);
  void ResetExecutableLines();

  int CurrentLine() const { return FCurrentLine; }
  // Marks ALine (from 1) as the execution point and moves the caret there; -1 removes the mark.
  void MarkCurrentLine(int ALine, int ACol);

  // Redraws markers and line colours from the breakpoints and flags.
  void RefreshGutter();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void CreateEditor();
  void TextModified(int APosition, int AType, int ALinesAdded);

  IDwsIdePageHost &FHost;
  QsciScintilla *FEditor;
  QString FFileName;
  std::vector<bool> FExecutableLines; // by line number, index 0 unused
  int FCurrentLine = -1;
};
