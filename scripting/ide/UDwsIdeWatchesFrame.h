#pragma once

#include <QWidget>

class IDwsIde;
class QAction;
class QLabel;
class QMenu;
class QTreeWidget;

// The debugger's watch expressions with their values in the paused run; "[Process not
// accessible]" without one. Rows are in the debugger's order, so a row's index is its watch's.
class TDwsIdeWatchesFrame : public QWidget {
  Q_OBJECT
public:
  TDwsIdeWatchesFrame(IDwsIde &ADwsIde, QWidget *AParent = nullptr);

  // Evaluates the watches afresh and rebuilds the rows; the values are dropped again after.
  void Redraw();

  // The actions of the frame and its context menu; their keys work within the frame.
  void actAddWatchExecute();
  void actEditWatchExecute();
  void actDeleteWatchExecute();

  QTreeWidget *lvWatches() const { return FList; }
  QAction *actAddWatch() const { return FAdd; }
  QAction *actEditWatch() const { return FEdit; }
  QAction *actDeleteWatch() const { return FDelete; }
  QMenu *WatchWindowPopupMenu() const { return FMenu; }

signals:
  void WatchesChanged(); // after an add, edit or delete by the user

private:
  int FocusedIndex() const;
  int FindRow(const QString &AExpression) const;
  void UpdateActions();
  void Focus(int AIndex);

  IDwsIde &FDwsIde;
  QLabel *FTitle;
  QTreeWidget *FList;
  QMenu *FMenu;
  QAction *FDelete;
  QAction *FAdd;
  QAction *FEdit;
};
