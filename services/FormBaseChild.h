#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <utility>

class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QDialog;
class QIcon;
class QPainter;
class QObject;
class TChildActivation;

// One file dialog: filters as in QFileDialog (";;" between them), FilterIndex 1-based as the
// callers' file kinds count it. Filled in by ChooseFileName.
struct TFileRequest {
  bool Save = false;
  QString Title;
  QString Filter;
  QString DefaultSuffix;
  int FilterIndex = 1;
  QString FileName;
};

// Modal dialogs the prompts do not cover: the program's own dialogs and file dialogs that report
// the chosen filter. Tests put answers of their own in use with TModalDialogsOverride.
class IModalDialogs {
public:
  IModalDialogs() = default;
  IModalDialogs(const IModalDialogs &) = delete;
  IModalDialogs &operator=(const IModalDialogs &) = delete;
  virtual ~IModalDialogs() = default;

  // Shows ADialog modally; its result code (QDialog::Accepted or Rejected).
  virtual int Exec(QDialog &ADialog) = 0;
  // True and ARequest's FileName and FilterIndex set when the user chose a file.
  virtual bool ChooseFileName(TFileRequest &ARequest) = 0;
};

// The modal dialogs in use: Qt's own unless a TModalDialogsOverride is alive.
IModalDialogs &ModalDialogs();

// Puts ADialogs in use for its lifetime; the previous ones come back afterwards.
class TModalDialogsOverride {
public:
  explicit TModalDialogsOverride(IModalDialogs &ADialogs);
  ~TModalDialogsOverride();
  TModalDialogsOverride(const TModalDialogsOverride &) = delete;
  TModalDialogsOverride &operator=(const TModalDialogsOverride &) = delete;

private:
  IModalDialogs *FPrevious;
};

// An icon of ASize pixels painted by ADraw in ASize x ASize coordinates, sharp on any screen.
QIcon PaintedIcon(int ASize, const std::function<void(QPainter &)> &ADraw);

// A plain message with an OK button, titled with the main window's caption.
void ShowPlainMessage(const QString &AText);

// What child windows and long operations need of the main window. The main window registers
// itself with SetMainHost; tests register a small host of their own.
class IMainHost {
public:
  IMainHost() = default;
  IMainHost(const IMainHost &) = delete;
  IMainHost &operator=(const IMainHost &) = delete;
  virtual ~IMainHost() = default;

  // The area that holds the child windows.
  virtual QMdiArea *ChildArea() = 0;
  // The main menu bar; a child's own submenu is merged in at index 6.
  virtual QMenuBar *MainMenuBar() = 0;
  // Sets Cut, Copy and Paste for the active child.
  virtual void UpdateCopyPaste() = 0;
  // Writes the status-bar label of the active child's item count.
  virtual void SetItemCountText(const QString &AText) = 0;
  // Starts a long operation; false (and nothing changes) while another one runs.
  virtual bool BeginProcess() = 0;
  // Shows progress and keeps the program painted and usable.
  virtual void DrawProgress(int ACurrent, int AMaximum) = 0;
  // Ends the long operation started by the matching successful BeginProcess.
  virtual void EndProcess() = 0;
  // Whether a long operation runs; windows refuse to close meanwhile.
  virtual bool IsBusy() const = 0;
  // Who follows the activation of the children.
  virtual TChildActivation *Activation() = 0;
};

// The registered host, or none.
IMainHost *MainHost();
// Registers AHost (none to unregister).
void SetMainHost(IMainHost *AHost);

// Brackets one long operation: BeginProcess now, EndProcess on every exit. When another operation
// already runs, Started() is false and the caller must not start its work.
class TBusyScope {
public:
  TBusyScope();
  ~TBusyScope();
  TBusyScope(const TBusyScope &) = delete;
  TBusyScope &operator=(const TBusyScope &) = delete;

  bool Started() const { return FStarted; }
  // Reports progress to the host (nothing without one).
  void Progress(int ACurrent, int AMaximum) const;

private:
  bool FStarted = false;
};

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

protected:
  void closeEvent(QCloseEvent *AEvent) override;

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

// Follows the host's child area and calls FormDeactivate on the child that loses activation and
// FormActivate on the one that gains it; the host owns one.
class TChildActivation : public QObject {
  Q_OBJECT
public:
  explicit TChildActivation(QMdiArea *AArea);
  // The child activated last and still open, or none.
  TMDIChildBase *Active() const { return FActive.data(); }
  // Called by a closing child: deactivates it when it is the active one.
  void Forget(TMDIChildBase *AChild);
  // Makes AChild the active child (deactivating the previous one) unless it is already.
  void Activate(TMDIChildBase *AChild);

private:
  void SubWindowActivated(QMdiSubWindow *AWindow);
  QPointer<TMDIChildBase> FActive;
};
