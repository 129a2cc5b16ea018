/*
 * Places each child window in a cascaded sub-window of the host's child area and runs FormCreate,
 * which gives it a GUID and a side-bar entry. FormActivate moves the child's submenu into the main
 * menu bar and FormDeactivate returns it home. closeEvent refuses while the host is busy, asks
 * FormCloseQuery, then FormClose deactivates the child and drops its side-bar entry.
 */
#include "services/FormBaseChild.h"

#include "platform/Prompts.h"
#include "services/BusyScope.h"
#include "services/ChildActivation.h"
#include "services/MainHost.h"
#include "services/KXUtilsUI.h"
#include "services/SideBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The main menu bar's slot between the two separators after "Options".
constexpr int MergedMenuIndex = 6;

} // namespace

// The size set here is what Place tries to keep unless a subclass resizes the child before
// placement.
TMDIChildBase::TMDIChildBase(QWidget *AParent) : QMainWindow(AParent)
{
  setWindowTitle("MDIChildBase");
  resize(683, 432);
}

TMDIChildBase::~TMDIChildBase()
{
  // A merged submenu belongs to this child: take it out of the main menu bar before it goes.
  if (FTmpMMSubMenu && MainHost() && MainHost()->MainMenuBar())
    MainHost()->MainMenuBar()->removeAction(FTmpMMSubMenu->menuAction());
}

TMDIChildBase *TMDIChildBase::Place(std::unique_ptr<TMDIChildBase> AChild)
{
  TMDIChildBase *child = AChild.get();
  QMdiArea *area = MainHost() ? MainHost()->ChildArea() : nullptr;
  if (!area) {
    // Without a host the child becomes a top-level window that frees itself when closed.
    child->setAttribute(Qt::WA_DeleteOnClose);
    // FormCreate is not run on this path, so the window gets its GUID here and is not added to the
    // side bar.
    child->FGUID = QUuid::createUuid();
    AChild.release()->show();
    return child;
  }
  const QSize wanted = child->size();
  QMdiSubWindow *sub = area->addSubWindow(AChild.release());
  // The sub-window would otherwise shrink to the child's size hint.
  const QSize frame = sub->sizeHint() - child->sizeHint();
  // Before the main window is laid out its area is tiny: then the child keeps its own size.
  const QSize room = area->viewport()->size().expandedTo(QSize(400, 300));
  // With a sub-window hint of 700x460 and a child hint of 683x432 the frame is 17x28; a wanted
  // 683x432 becomes 700x460, capped by room.
  sub->resize((wanted + frame.expandedTo(QSize(0, 0))).boundedTo(room));
  // Cascade new windows from the top left, always inside the visible area.
  const int step = 24 * ((area->subWindowList().size() - 1) % 8);
  // The 7th window steps 24*6 = 144 and the 9th goes back to 0; with room 800 wide and a 700-wide
  // sub-window, x is clamped to 100.
  sub->move(std::max(0, std::min(step, room.width() - sub->width())),
            std::max(0, std::min(step, room.height() - sub->height())));
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // The side-bar image doubles as the window icon (and the maximized child's menu-bar corner).
  if (TCategoryButtons *bar = SideBarControl(); bar && !bar->Image(child->SideBarIInd()).isNull())
    sub->setWindowIcon(bar->Image(child->SideBarIInd()));
  else
    sub->setWindowIcon(child->windowIcon());
  const bool first = area->subWindowList().size() == 1;
  // FormCreate runs before showing, so the side bar lists the child by the time it appears.
  child->FormCreate();
  if (first)
    sub->showMaximized();
  else
    sub->show();
  // Activating the sub-window emits subWindowActivated, the signal TChildActivation follows to
  // call FormActivate.
  area->setActiveSubWindow(sub);
  return child;
}

QMdiSubWindow *TMDIChildBase::SubWindow() const
{
  return qobject_cast<QMdiSubWindow *>(parentWidget());
}

bool TMDIChildBase::CloseWindow()
{
  // The sub-window's close passes through the child's closeEvent, so a refusal keeps both open.
  if (QMdiSubWindow *sub = SubWindow())
    return sub->close();
  return close();
}

void TMDIChildBase::SetIsModified(bool AValue)
{
  if (FIsModified == AValue)
    return;
  FIsModified = AValue;
  UpdateSB();
}

void TMDIChildBase::GetCloseQuestion(QString &AText)
{
  AText.clear();
}
int TMDIChildBase::SideBarIInd()
{
  return 0;
}
int TMDIChildBase::SideBarCategory()
{
  return SBCatEditors;
}

bool TMDIChildBase::CheckCanClose()
{
  if (!IsModified())
    return true;
  QString question;
  GetCloseQuestion(question);
  // Cancel keeps the window; Yes runs DoBeforeClose and Save and closes whatever Save did; No
  // clears the flag so a later check passes without asking; any other answer closes.
  switch (AskQuestion(question, "Closing", QString(), true)) {
  case MR_Cancel: return false;
  case MR_Yes:
    DoBeforeClose();
    Save();
    return true;
  case MR_No: SetIsModified(false); return true;
  default: return true;
  }
}

void TMDIChildBase::DoBeforeClose()
{}
void TMDIChildBase::DoSettingsChange()
{}
bool TMDIChildBase::IsSupportClipboard()
{
  return false;
}
bool TMDIChildBase::IsSupportPaste()
{
  return false;
}
bool TMDIChildBase::IsSupportDelete()
{
  return false;
}
bool TMDIChildBase::IsSupportClear()
{
  return false;
}
bool TMDIChildBase::IsSelectionExsist()
{
  return false;
}
QMenu *TMDIChildBase::MainMenuItem()
{
  return nullptr;
}
QMenu *TMDIChildBase::MenuTaskPanes()
{
  return nullptr;
}
QMenu *TMDIChildBase::MenuToolbars()
{
  return nullptr;
}
void TMDIChildBase::SelectionDelete()
{}
void TMDIChildBase::SelectionCopy()
{}
void TMDIChildBase::SelectionCut()
{}
void TMDIChildBase::DoPaste()
{}
void TMDIChildBase::SelectAll()
{}

void TMDIChildBase::Rename(const QString &ANewName)
{
  setWindowTitle(ANewName);
  SideBarUpdateWindow(this);
}

void TMDIChildBase::Rename_UI()
{
  QString title = windowTitle();
  // The box starts from the current caption, and the caption takes whatever title holds
  // afterwards; the side bar is refreshed either way.
  Prompts().InputText("New window title", "Title:", QString(), title);
  setWindowTitle(title);
  SideBarUpdateWindow(this);
}

void TMDIChildBase::Save()
{}
void TMDIChildBase::SaveAs()
{}
void TMDIChildBase::UpdateSB()
{}

void TMDIChildBase::FormCreate()
{
  FGUID = QUuid::createUuid();
  SideBarAddWindow(this);
}

void TMDIChildBase::FormActivate()
{
  UpdateSB();
  QMenu *menu = MainMenuItem();
  QMenuBar *bar = MainHost() ? MainHost()->MainMenuBar() : nullptr;
  // Merges only once: while FTmpMMSubMenu is set, a repeated activation leaves the bar alone.
  if (menu && bar && !FTmpMMSubMenu) {
    FTmpMMSubMenu = menu;
    FTmpMMSubMenuParent = nullptr;
    // The first widget other than the bar that holds the submenu's action is its home, to which
    // FormDeactivate returns it.
    for (QObject *holder : menu->menuAction()->associatedObjects())
      if (auto *widget = qobject_cast<QWidget *>(holder); widget && widget != bar) {
        FTmpMMSubMenuParent = widget;
        break;
      }
    if (FTmpMMSubMenuParent)
      FTmpMMSubMenuParent->removeAction(menu->menuAction());
    const QList<QAction *> items = bar->actions();
    // A bar of 8 actions gets the submenu before its 7th; a bar of 6 or fewer gets it appended.
    if (items.size() > MergedMenuIndex)
      bar->insertAction(items[MergedMenuIndex], menu->menuAction());
    else
      bar->addAction(menu->menuAction());
  }
  if (MainHost())
    MainHost()->UpdateCopyPaste();
}

void TMDIChildBase::FormDeactivate()
{
  if (!FTmpMMSubMenu)
    return;
  if (MainHost() && MainHost()->MainMenuBar())
    MainHost()->MainMenuBar()->removeAction(FTmpMMSubMenu->menuAction());
  if (FTmpMMSubMenuParent)
    FTmpMMSubMenuParent->addAction(FTmpMMSubMenu->menuAction());
  FTmpMMSubMenu = nullptr;
  FTmpMMSubMenuParent = nullptr;
}

void TMDIChildBase::FormCloseQuery(bool &ACanClose)
{
  ACanClose = CheckCanClose();
}

void TMDIChildBase::FormClose()
{
  // Forget deactivates this child when it is the active one, returning its merged submenu before
  // the side-bar entry goes.
  if (MainHost() && MainHost()->Activation())
    MainHost()->Activation()->Forget(this);
  SideBarRemoveWindow(this);
}

void TMDIChildBase::closeEvent(QCloseEvent *AEvent)
{
  // A long operation may be running inside this very window: it must not be freed under it.
  if (MainHost() && MainHost()->IsBusy()) {
    AEvent->ignore();
    return;
  }
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    AEvent->ignore();
    return;
  }
  FormClose();
  AEvent->accept();
}

std::unique_ptr<TBusyScope> TMDIChildBase::StartBusy() const
{
  auto busy = std::make_unique<TBusyScope>();
  // Without a host the scope is returned unstarted, so the caller runs its work unguarded.
  if (MainHost() && !busy->Started())
    return nullptr;
  return busy;
}

QAction *TMDIChildBase::Action(const QString &AName) const
{
  return findChild<QAction *>(AName);
}

QAction *TMDIChildBase::NewAction(const QString &AName, const QString &ACaption, const QString &AHint,
                                  const QKeySequence &AKeys)
{
  auto *action = new QAction(ACaption, this);
  action->setObjectName(AName);
  // Together with addAction on the window, the shortcut fires only while focus is inside this
  // window.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  if (!AHint.isEmpty())
    action->setStatusTip(AHint);
  if (!AKeys.isEmpty()) {
    action->setShortcut(AKeys);
    // Without a hint Qt's tip is the caption without its '&' and "...".
    const QString tip = AHint.isEmpty() ? action->toolTip() : AHint;
    // The caption "&Open..." with no hint and keys Ctrl+O gives the tool tip "Open (Ctrl+O)".
    action->setToolTip(tip + " (" + AKeys.toString(QKeySequence::NativeText) + ")");
  } else if (!AHint.isEmpty()) {
    action->setToolTip(AHint);
  }
  return action;
}
