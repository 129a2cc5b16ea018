#pragma once

#include <QWidget>

class IDwsIde;
class QLabel;
class QPlainTextEdit;
struct TPasCallFrame;

// A call stack line: "Sq (line 3)", "Area (UShapes, line 5)", "Main program (line 14)".
QString CallFrameText(const TPasCallFrame &AFrame);

// The routines of the paused run, innermost first, each with the line it stands at, then the
// main program.
class TDwsIdeCallStackFrame : public QWidget {
  Q_OBJECT
public:
  TDwsIdeCallStackFrame(IDwsIde &ADwsIde, QWidget *AParent = nullptr);

  // Rebuilds the text from the debugger; empty when it is not paused.
  void Redraw();

  QPlainTextEdit *memCallStack() const { return FMemo; }

private:
  IDwsIde &FDwsIde;
  QLabel *FTitle;
  QPlainTextEdit *FMemo;
};
