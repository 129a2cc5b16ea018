#pragma once

#include "UDwsIdeWatchList.h"

#include <QWidget>

class IDwsIde;
class QAction;
class QLabel;
class QMenu;
class QTreeWidget;

// The user's watch expressions with their values in the paused run. The frame owns the list; the
// IDE reads and replaces it for the project file and calls Redraw afterwards.
class TDwsIdeWatchesFrame : public QWidget {
  Q_OBJECT
public:
  TDwsIdeWatchesFrame(IDwsIde &ADwsIde, QWidget *AParent = nullptr);

  // Rebuilds the rows from the watch list and the debugger.
  void Redraw();

  TDwsIdeWatchList &Watches() { return FWatches; }
  const TDwsIdeWatchList &Watches() const { return FWatches; }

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
  void UpdateActions();
  void Focus(int AIndex);

  IDwsIde &FDwsIde;
  TDwsIdeWatchList FWatches;
  QLabel *FTitle;
  QTreeWidget *FList;
  QMenu *FMenu;
  QAction *FDelete;
  QAction *FAdd;
  QAction *FEdit;
};
