#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <utility>

class QAction;
class QMdiSubWindow;
class TBusyScope;

// Base of every child window. A child lives in a sub-window of the host's child area, which owns
// it; closing the sub-window frees both. Create children with CreateChild so that the side bar
// sees them only once they are fully constructed.
class TMDIChildBase : public QMainWindow {
  Q_OBJECT
public:
  explicit TMDIChildBase(QWidget *AParent = nullptr);
  ~TMDIChildBase() override;

  // Moves AChild into a new sub-window of the host's area (maximized when it is the only one),
  // runs its FormCreate and shows it. Returns the child, now owned by its sub-window.
  static TMDIChildBase *Place(std::unique_ptr<TMDIChildBase> AChild);

  // The sub-window that holds this child, or none before Place.
  QMdiSubWindow *SubWindow() const;
  // Closes through the sub-window, as the user's close box does; false when the child refused.
  bool CloseWindow();
  const QUuid &GUID() const { return FGUID; }

  bool IsModified() const { return FIsModified; }
  // Stores AValue; a change calls UpdateSB.
  void SetIsModified(bool AValue);

  // The operations the frame reaches every child through; the base answers "no" or does nothing.
  // The close question's text (empty in the base).
  virtual void GetCloseQuestion(QString &AText);
  // Image and category (SBCat...) of the child's side-bar button.
  virtual int SideBarIInd();
  virtual int SideBarCategory();
  // True when the window may close; asks the close question when modified.
  virtual bool CheckCanClose();
  virtual void DoBeforeClose();
  virtual void DoSettingsChange();
  virtual bool IsSupportClipboard();
  virtual bool IsSupportPaste();
  virtual bool IsSupportDelete();
  virtual bool IsSupportClear();
  virtual bool IsSelectionExsist();
  // The child's own submenu, merged into the main menu bar while the child is active; may be none.
  virtual QMenu *MainMenuItem();
  // Submenus listed by the main View menu for the active child; may be none.
  virtual QMenu *MenuTaskPanes();
  virtual QMenu *MenuToolbars();
  virtual void SelectionDelete();
  virtual void SelectionCopy();
  virtual void SelectionCut();
  virtual void DoPaste();
  virtual void SelectAll();
  // Caption := ANewName, side-bar button updated.
  virtual void Rename(const QString &ANewName);
  // Asks for a new title; a cancelled box leaves the caption as it is.
  virtual void Rename_UI();
  virtual void Save();
  virtual void SaveAs();
  virtual void UpdateSB();

  // Lifecycle hooks; subclasses that bind their own call the base.
  virtual void FormCreate();
  virtual void FormActivate();
  virtual void FormDeactivate();
  virtual void FormCloseQuery(bool &ACanClose);
  virtual void FormClose();

  // Whether this child's submenu currently sits in the main menu bar.
  bool IsMenuMerged() const { return FTmpMMSubMenu != nullptr; }

  // The action of this window named AName (its own before those of its parts), or none.
  QAction *Action(const QString &AName) const;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  // Starts one long operation of this window: the host stays busy while the scope lives. None when
  // another operation runs (the user has been told): start nothing then. Without a host the work
  // runs unguarded.
  std::unique_ptr<TBusyScope> StartBusy() const;
  // A new action owned by this window and named AName. The window carries it, so its keys act
  // wherever the focus is inside this window, and only there: two open windows may use the same
  // keys, and they work while the action's toolbar or dock is hidden. AHint is the tool tip and the
  // status tip; the tool tip (AHint, else the caption) ends with AKeys when given.
  QAction *NewAction(const QString &AName, const QString &ACaption, const QString &AHint = {},
                     const QKeySequence &AKeys = {});

  bool FIsModified = false;

private:
  QUuid FGUID;
  QPointer<QMenu> FTmpMMSubMenu;
  QPointer<QWidget> FTmpMMSubMenuParent;
};

// Creates a child of type T with AArgs and places it (see TMDIChildBase::Place).
template <class T, class... TArgs>
T *CreateChild(TArgs &&...AArgs)
{
  auto child = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
  T *raw = child.get();
  TMDIChildBase::Place(std::move(child));
  return raw;
}
