/*
 * Builds the side bar's tree: a bold, coloured header per category, created in the order of
 * CategoryLooks, with one button item per child window beneath it. Each button's Qt::UserRole data
 * holds its window as a QObject pointer. The free SideBar routines reach the control through the
 * services object set by SideBarInit, and there they add, rename, remove or list buttons; the
 * destroyed signal of each added window removes its buttons. TButtonDelegate paints buttons with
 * ButtonGradient, and dropEvent uses DropAllowed to keep dragging inside one category. Clicks and
 * context-menu requests become signals carrying the window.
 */
#include "services/SideBar.h"

#include "services/AppServices.h"
#include "services/FormBaseChild.h"
#include "services/FormReport.h"
#include "services/KXUtilsUI.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

struct TCategoryLook {
  const char *Caption;
  QColor Colour;
};

// One entry per category, indexed by the SBCat constants; the constructor creates the headers in
// this order, so Category(i) is entry i.
const TCategoryLook CategoryLooks[SBCatCount] = {
    {"Editors", QColor(244, 244, 244)},
    {"Vizualizers", QColor(234, 255, 255)},
    {"Reports", QColor(255, 235, 234)},
    {"Logs", QColor(234, 255, 235)},
};

// Row height of a button; headers use 22.
constexpr int ButtonHeight = 28;

// Buttons are filled with a top-to-bottom gradient from their colour (white, the selected one
// 230, 230, 230) to a slightly darker shade; category headers keep their flat colour.
class TButtonDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
             const QModelIndex &AIndex) const override
  {
    // Items without a parent are category headers, drawn as usual on their own background.
    if (!AIndex.parent().isValid()) {
      QStyledItemDelegate::paint(APainter, AOption, AIndex);
      return;
    }
    APainter->fillRect(AOption.rect, TCategoryButtons::ButtonGradient(
                                         AOption.rect, AOption.state.testFlag(QStyle::State_Selected)));
    QStyleOptionViewItem option(AOption);
    // The gradient already shows the selection, so the style must not paint its own highlight or
    // hover over it; the text is forced black to stay readable on the light fill.
    option.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    option.palette.setColor(QPalette::Text, Qt::black);
    QStyledItemDelegate::paint(APainter, option, AIndex);
  }
};

} // namespace

QBrush TCategoryButtons::ButtonGradient(const QRect &ARect, bool ASelected)
{
  const QColor top = ASelected ? QColor(230, 230, 230) : QColor(Qt::white);
  QLinearGradient gradient(ARect.topLeft(), ARect.bottomLeft());
  gradient.setColorAt(0, top);
  // darker(112) divides the colour's value by 1.12, so white fades to about 228 at the bottom
  // edge.
  gradient.setColorAt(1, top.darker(112));
  return QBrush(gradient);
}

TCategoryButtons::TCategoryButtons(QWidget *AParent) : QTreeWidget(AParent)
{
  setObjectName("CatsWinds");
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setIndentation(12);
  setUniformRowHeights(false);
  setIconSize(QSize(16, 16));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  // Matches the grey that ButtonGradient uses at the top of a selected button.
  setStyleSheet("QTreeWidget::item:selected { background: rgb(230,230,230); color: black; }");
  setItemDelegate(new TButtonDelegate(this));
  QFont bold = font();
  bold.setBold(true);
  for (const TCategoryLook &look : CategoryLooks) {
    auto *group = new QTreeWidgetItem(this, QStringList(QString::fromLatin1(look.Caption)));
    group->setFont(0, bold);
    group->setBackground(0, look.Colour);
    // Headers are enabled and accept drops, but they can be neither selected nor dragged.
    group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    group->setSizeHint(0, QSize(0, 22));
    group->setExpanded(true);
  }
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *AItem, int) {
    // A click on a header yields no window, so no signal is emitted.
    if (TMDIChildBase *window = WindowOf(AItem))
      emit ButtonClicked(window);
  });
  // The position arrives in viewport coordinates, as WindowAt expects; only the popup position is
  // mapped to the screen.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { emit ContextPopup(viewport()->mapToGlobal(APos), WindowAt(APos)); });
}

QTreeWidgetItem *TCategoryButtons::Category(int ACategory) const
{
  // Out of range gives null, which SideBarAddWindow uses to fall back to another category.
  return (ACategory >= 0 && ACategory < topLevelItemCount()) ? topLevelItem(ACategory) : nullptr;
}

TMDIChildBase *TCategoryButtons::WindowOf(const QTreeWidgetItem *AItem)
{
  if (!AItem || !AItem->parent())
    return nullptr;
  // The stored QObject is cast back; an object that is no TMDIChildBase gives null.
  return qobject_cast<TMDIChildBase *>(AItem->data(0, Qt::UserRole).value<QObject *>());
}

QList<TMDIChildBase *> TCategoryButtons::Windows(int ACategory) const
{
  QList<TMDIChildBase *> result;
  if (QTreeWidgetItem *group = Category(ACategory))
    for (int i = 0; i < group->childCount(); ++i)
      result.append(WindowOf(group->child(i)));
  return result;
}

QTreeWidgetItem *TCategoryButtons::ButtonOf(const TMDIChildBase *AWindow) const
{
  // Every category is scanned, and the first matching button wins.
  for (int c = 0; c < topLevelItemCount(); ++c) {
    QTreeWidgetItem *group = topLevelItem(c);
    for (int i = 0; i < group->childCount(); ++i)
      if (group->child(i)->data(0, Qt::UserRole).value<QObject *>() == AWindow)
        return group->child(i);
  }
  return nullptr;
}

TMDIChildBase *TCategoryButtons::WindowAt(const QPoint &APos) const
{
  return WindowOf(itemAt(APos));
}

void TCategoryButtons::SetImages(const QList<QIcon> &AImages)
{
  FImages = AImages;
}

QIcon TCategoryButtons::Image(int AIndex) const
{
  return (AIndex >= 0 && AIndex < FImages.size()) ? FImages[AIndex] : QIcon();
}

// Compares pointers only: AWindow may be half destroyed when this runs.
void TCategoryButtons::DropButtonsOf(const QObject *AWindow)
{
  for (int c = 0; c < topLevelItemCount(); ++c) {
    QTreeWidgetItem *group = topLevelItem(c);
    // The walk runs backwards so that takeChild does not shift the children still to visit; every
    // button of the window goes, in any category.
    for (int i = group->childCount() - 1; i >= 0; --i)
      if (group->child(i)->data(0, Qt::UserRole).value<QObject *>() == AWindow)
        delete group->takeChild(i);
  }
}

bool TCategoryButtons::DropAllowed(const QTreeWidgetItem *ADragged, const QTreeWidgetItem *ATarget,
                                   TDropPlace APlace)
{
  // Only buttons, never headers, may be dragged.
  if (!ADragged || !ADragged->parent() || !ATarget)
    return false;
  // Above or below a header would put the button beside the categories, at the top level.
  if (!ATarget->parent())
    return ATarget == ADragged->parent() && APlace == TDropPlace::On;
  // On a button, only places before or after it within the same category are allowed: a Reports
  // button may go onto the Reports header or above another Reports button, but not above a Logs
  // button.
  return ATarget->parent() == ADragged->parent() && APlace != TDropPlace::On;
}

void TCategoryButtons::dropEvent(QDropEvent *AEvent)
{
  // Qt's indicator position is mapped to TDropPlace; a drop on empty space would add a top-level
  // item, so it is refused below.
  const DropIndicatorPosition position = dropIndicatorPosition();
  const TDropPlace place = position == OnItem      ? TDropPlace::On
                           : position == AboveItem ? TDropPlace::Above
                                                   : TDropPlace::Below;
  // The dragged item is taken to be currentItem.
  if (position == OnViewport || !DropAllowed(currentItem(), itemAt(AEvent->position().toPoint()), place)) {
    AEvent->ignore();
    return;
  }
  // A refused event is ignored before the base class can move anything.
  QTreeWidget::dropEvent(AEvent);
}

void SideBarInit(TCategoryButtons *AControl)
{
  Services().SideBar = AControl;
}

TCategoryButtons *SideBarControl()
{
  return Services().SideBar.data();
}

void SideBarAddWindow(TMDIChildBase *AChild)
{
  TCategoryButtons *bar = Services().SideBar.data();
  if (!bar || !AChild)
    return;
  // A category out of range falls back to the Editors group.
  QTreeWidgetItem *group = bar->Category(AChild->SideBarCategory());
  if (!group)
    group = bar->Category(SBCatEditors);
  auto *button = new QTreeWidgetItem(group, QStringList(AChild->windowTitle()));
  QFont bold = bar->font();
  bold.setBold(true);
  button->setFont(0, bold);
  button->setIcon(0, bar->Image(AChild->SideBarIInd()));
  // The window is stored as a plain QObject pointer, which DropButtonsOf later compares against.
  button->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(AChild));
  button->setSizeHint(0, QSize(0, ButtonHeight));
  // Buttons can be selected and dragged but take no drops onto themselves.
  button->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  group->setExpanded(true);
  bar->scrollToItem(button);
  // bar is the connection's context, so the connection ends with the control, and the QPointer
  // checks that the control still exists. By the time destroyed fires, AGone is only a QObject,
  // hence the comparison by pointer in DropButtonsOf.
  QObject::connect(AChild, &QObject::destroyed, bar, [bar = QPointer<TCategoryButtons>(bar)](QObject *AGone) {
    if (bar)
      bar->DropButtonsOf(AGone);
  });
}

void SideBarRemoveWindow(TMDIChildBase *AChild)
{
  if (TCategoryButtons *bar = Services().SideBar.data())
    delete bar->ButtonOf(AChild);
}

void SideBarUpdateWindow(TMDIChildBase *AChild)
{
  TCategoryButtons *bar = Services().SideBar.data();
  if (!bar)
    return;
  if (QTreeWidgetItem *button = bar->ButtonOf(AChild)) {
    button->setText(0, AChild->windowTitle());
    button->setIcon(0, bar->Image(AChild->SideBarIInd()));
  }
}

TMDIReport *SideBarSelectReport()
{
  TCategoryButtons *bar = Services().SideBar.data();
  // A missing control counts as having no reports.
  const QList<TMDIChildBase *> reports = bar ? bar->Windows(SBCatReports) : QList<TMDIChildBase *>();
  if (reports.isEmpty()) {
    ShowWarningMsg("This session has no reports!", QString(), QString());
    return nullptr;
  }
  QStringList captions;
  for (TMDIChildBase *report : reports)
    captions.append(report ? report->windowTitle() : QString());
  // The captions go to SelectFromList as one CRLF-separated text, and the index it returns picks
  // from reports.
  const int chosen =
      SelectFromList("Select one of the session reports.", "Reports:", captions.join("\r\n"), QString());
  // A negative index, or one past the list, gives null.
  if (chosen < 0 || chosen >= reports.size())
    return nullptr;
  // qobject_cast gives null if the chosen window is no TMDIReport.
  return qobject_cast<TMDIReport *>(reports[chosen]);
}
