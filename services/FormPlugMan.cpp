/*
 * Lists the descriptions in a TPlugBase registry in a tree view and shows the focused one's
 * caption, default language and GUID as read-only property-inspector rows. TPlugListModel caches
 * the row count only when Refill runs, so the list reflects the registry as of construction or the
 * last Test1 click. The constructor builds the layout, connects the view's current-row signal to
 * ShowPlugDescription and then calls FormCreate. FormCreate makes the inspector rows before the
 * first fill, because ShowPlugDescription writes to them without checking.
 */
#include "services/FormPlugMan.h"

#include "platform/PropertyInspector.h"
#include "services/PlugBase.h"
#include "services/PlugDescr.h"

#include <algorithm>

#include <QHeaderView>
#include <QTreeWidget>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

TPlugListModel::TPlugListModel(TPlugBase *APlugBase, QObject *AParent)
  : QAbstractListModel(AParent), FPlugBase(APlugBase)
{}

int TPlugListModel::rowCount(const QModelIndex &AParent) const
{
  // Rows come from the count cached by Refill, not from the registry, so the view's row count
  // changes only after a reset.
  return AParent.isValid() ? 0 : FCount;
}

QVariant TPlugListModel::data(const QModelIndex &AIndex, int ARole) const
{
  // A row past the registry's live count returns no data, which covers a registry that shrank
  // since the last Refill.
  if (!AIndex.isValid() || !FPlugBase || AIndex.row() >= FPlugBase->PluginsCount())
    return {};
  if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole)
    return FPlugBase->Plugin(AIndex.row()).Caption();
  return {};
}

void TPlugListModel::Refill()
{
  // Wrapping the count update in a reset makes attached views drop their rows and current index
  // and read everything again.
  beginResetModel();
  FCount = FPlugBase ? FPlugBase->PluginsCount() : 0;
  endResetModel();
}

TFrmPlugMan::TFrmPlugMan(TPlugBase *APlugBase, QWidget *AParent) : QDialog(AParent), FPlugBase(APlugBase)
{
  setObjectName("FrmPlugMan");
  setWindowTitle("Plugin Manager");
  resize(508, 399);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto *toolbar = new QToolBar(this);
  toolbar->setObjectName("TBPlugMan");
  QAction *test1 = toolbar->addAction("Test1");
  test1->setObjectName("MI1");
  connect(test1, &QAction::triggered, this, &TFrmPlugMan::MI1Click);
  layout->addWidget(toolbar);

  auto *splitter = new QSplitter(Qt::Horizontal, this);
  FModel = new TPlugListModel(FPlugBase, this);
  FVTPlugs = new QTreeView(splitter);
  FVTPlugs->setObjectName("VTPlugs");
  FVTPlugs->setModel(FModel);
  FVTPlugs->setHeaderHidden(true);
  FVTPlugs->setRootIsDecorated(false);
  FVTPlugs->setUniformRowHeights(true);
  FVTPlugs->setTextElideMode(Qt::ElideRight);
  FVTPlugs->setSelectionMode(QAbstractItemView::SingleSelection);
  FInspplugInfo = new TPropertyInspector(splitter);
  FInspplugInfo->setObjectName("InspplugInfo");
  splitter->addWidget(FVTPlugs);
  splitter->addWidget(FInspplugInfo);
  splitter->setSizes({150, 358});
  layout->addWidget(splitter, 1);

  auto *bottom = new QWidget(this);
  bottom->setObjectName("PanBottom");
  bottom->setFixedHeight(41);
  layout->addWidget(bottom);

  // Only the current index drives the inspector; a selection change that leaves the current row as
  // it was shows nothing new.
  connect(FVTPlugs->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &ACurrent) { VTPlugsFocusChanged(ACurrent); });
  FormCreate();
}

void TFrmPlugMan::FormCreate()
{
  TInspectorItem *common = FInspplugInfo->AddCategory("Common properties");
  FCaption = FInspplugInfo->AddText(common, "Caption");
  FLanguage = FInspplugInfo->AddText(common, "Default Language");
  FGUID = FInspplugInfo->AddText(common, "GUID");
  // Each row's name is set from its caption, and all three are display-only.
  for (TInspectorItem *item : {FCaption, FLanguage, FGUID}) {
    item->SetName(item->Caption());
    item->SetReadOnly(true);
  }
  common->SetExpanded(true);
  // 110 pixels, or what the longest caption needs in the font in use.
  const QTreeWidget *tree = FInspplugInfo->Tree();
  // Example: an indentation of 20 and a caption advance of 100 give 2*20+100+12 = 152, wider than
  // the 110 floor.
  FInspplugInfo->SetNameColumnWidth(std::max(
      110, 2 * tree->indentation() + tree->fontMetrics().horizontalAdvance(FLanguage->Caption()) + 12));
  FillPlugList();
}

void TFrmPlugMan::MI1Click()
{
  FillPlugList();
}

void TFrmPlugMan::FillPlugList()
{
  FModel->Refill();
  // A reset leaves no focused row, which the selection model does not report.
  ShowPlugDescription(-1);
}

void TFrmPlugMan::VTPlugsFocusChanged(const QModelIndex &ACurrent)
{
  ShowPlugDescription(ACurrent.isValid() ? ACurrent.row() : -1);
}

void TFrmPlugMan::ShowPlugDescription(int AIndex)
{
  // A negative or out-of-range index, or no registry, clears all three values instead of reading a
  // description.
  if (AIndex < 0 || !FPlugBase || AIndex >= FPlugBase->PluginsCount()) {
    FLanguage->SetText({});
    FCaption->SetText({});
    FGUID->SetText({});
    return;
  }
  const TPlugDescription &description = FPlugBase->Plugin(AIndex);
  FLanguage->SetText(description.DefLanguage());
  FCaption->SetText(description.Caption());
  FGUID->SetText(description.GUIDText());
}
