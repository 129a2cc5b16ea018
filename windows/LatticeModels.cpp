/*
 * Table models that show a lattice window's data in Qt views: the initial context's attributes and
 * objects with check boxes, the concept list, the members of one concept, and the formal
 * sub-context's cross table. TLatticeModels creates all six as its children, registers itself as a
 * lattice listener, and on LatticeChanged refreshes each in turn, while ConceptsChanged only
 * repaints the property column. Checking initial elements writes the checked indices back to the
 * lattice's SubAttrs or SubObjs and signals ChecksChanged. Concept rows can be sorted: FOrder and
 * FRowOf translate between view rows and concept indices, while check marks stay keyed by concept
 * index. NavigatorView and NeighbourConcept turn a concept's neighbours into 1-based labels and
 * back.
 */
#include "windows/LatticeModels.h"

#include "core/KXBigFCA.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Plain decimal text with no locale grouping; callers that add 1 to an int32_t index widen it to
// int64_t first, so an index of INT32_MAX still gives INT32_MAX + 1.
QString NumberText(int64_t AValue)
{
  return QString::number(AValue);
}

// The default application font made bold, wrapped for Qt::FontRole; it marks checked rows and the
// focused grid cell.
QVariant BoldFont()
{
  QFont font;
  font.setBold(true);
  return font;
}

// The name of an element of the initial context; empty when the index is gone.
QString InitialName(const TKXLattice &ALattice, TElementKind AKind, int AIndex)
{
  // Reads the initial context, not the sub-context, because these rows count every initial
  // element, checked or not.
  const TKXContext &con = ALattice.InitialContext();
  if (AKind == EK_Attribute)
    return AIndex < int(con.Attributes().size())
               ? QString::fromStdString(con.Attributes()[size_t(AIndex)]->Name())
               : QString();
  return AIndex < int(con.Objects().size()) ? QString::fromStdString(con.Objects()[size_t(AIndex)]->Name())
                                            : QString();
}

// The name of a sub-context element; empty when the index is gone.
QString SubName(const TKXLattice &ALattice, TElementKind AKind, int AIndex)
{
  const TKXSubContext &con = ALattice.FormalContext();
  if (AIndex < 0 || AIndex >= (AKind == EK_Attribute ? con.AttrsCount() : con.ObjsCount()))
    return {};
  try {
    return QString::fromStdString(AKind == EK_Attribute ? ALattice.GetAttr(AIndex) : ALattice.GetObj(AIndex));
  } catch (const std::out_of_range &) {
    return {}; // the selection lists and the matrix disagree until the sub-context is rebuilt
  }
}

} // namespace

TInitialElementsModel::TInitialElementsModel(TKXLattice &ALattice, TElementKind AKind, QObject *AParent)
  : QAbstractTableModel(AParent), FLattice(ALattice), FKind(AKind)
{}

int TInitialElementsModel::ElementCount() const
{
  const TKXContext &con = FLattice.InitialContext();
  return int(FKind == EK_Attribute ? con.Attributes().size() : con.Objects().size());
}

void TInitialElementsModel::Fill()
{
  beginResetModel();
  // Resets every element to checked and resets attached views; the lattice's sub-lists are only
  // written through ChecksEdited.
  FChecked.assign(size_t(ElementCount()), 1);
  endResetModel();
}

void TInitialElementsModel::LatticeChanged()
{
  // When the element count changed the checks are rebuilt, all checked; with the same count the
  // user's checks survive and both columns are only repainted.
  if (int(FChecked.size()) != ElementCount())
    Fill();
  else if (!FChecked.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

bool TInitialElementsModel::IsChecked(int ARow) const
{
  return ARow >= 0 && ARow < int(FChecked.size()) && FChecked[size_t(ARow)];
}

void TInitialElementsModel::SetChecks(const std::vector<int> &ARows, TCheckOp AOp)
{
  for (int row : ARows) {
    if (row < 0 || row >= int(FChecked.size()))
      continue;
    char &checked = FChecked[size_t(row)];
    // CO_Check sets the row, CO_Invert flips it, and any other op clears it.
    checked = AOp == CO_Check || (AOp == CO_Invert && !checked);
  }
  // One signal covers the whole table; ChecksEdited runs even when no row in ARows was in range,
  // so the lattice's list is rewritten and ChecksChanged fires anyway.
  if (!FChecked.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
  ChecksEdited();
}

std::vector<int32_t> TInitialElementsModel::CheckedIndices() const
{
  // Ascending indices of the checked rows: checks {1, 0, 1} give {0, 2}.
  std::vector<int32_t> result;
  for (size_t i = 0; i < FChecked.size(); ++i)
    if (FChecked[i])
      result.push_back(int32_t(i));
  return result;
}

void TInitialElementsModel::ChecksEdited()
{
  (FKind == EK_Attribute ? FLattice.SubAttrs() : FLattice.SubObjs()) = CheckedIndices();
  emit ChecksChanged();
}

int TInitialElementsModel::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : int(FChecked.size());
}

int TInitialElementsModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : 2;
}

QVariant TInitialElementsModel::data(const QModelIndex &AIndex, int ARole) const
{
  const int row = AIndex.row();
  if (!AIndex.isValid() || row >= int(FChecked.size()))
    return {};
  switch (ARole) {
  // Column 0 shows the 1-based row number, column 1 the element's name.
  case Qt::DisplayRole: return AIndex.column() == 0 ? NumberText(row + 1) : InitialName(FLattice, FKind, row);
  case Qt::CheckStateRole:
    if (AIndex.column() == 0)
      return FChecked[size_t(row)] ? Qt::Checked : Qt::Unchecked;
    return {};
  case Qt::FontRole: return FChecked[size_t(row)] ? BoldFont() : QVariant();
  // RowDataRole gives the zero-based element index.
  case RowDataRole: return row;
  default: return {};
  }
}

bool TInitialElementsModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  if (ARole != Qt::CheckStateRole || AIndex.column() != 0 || AIndex.row() >= int(FChecked.size()))
    return false;
  // Any state other than Qt::Checked, Qt::PartiallyChecked included, counts as unchecked.
  const bool checked = AValue.toInt() == Qt::Checked;
  // An unchanged value reports success without signalling, so ChecksChanged fires only on a real
  // change.
  if (bool(FChecked[size_t(AIndex.row())]) == checked)
    return true;
  FChecked[size_t(AIndex.row())] = checked;
  emit dataChanged(index(AIndex.row(), 0), index(AIndex.row(), 1));
  ChecksEdited();
  return true;
}

QVariant TInitialElementsModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
    return {};
  // Column 0 carries only the check box, so its header is empty.
  if (ASection == 0)
    return QString();
  return FKind == EK_Attribute ? QStringLiteral("Attributes") : QStringLiteral("Objects");
}

Qt::ItemFlags TInitialElementsModel::flags(const QModelIndex &AIndex) const
{
  Qt::ItemFlags result = QAbstractTableModel::flags(AIndex);
  if (AIndex.isValid() && AIndex.column() == 0)
    result |= Qt::ItemIsUserCheckable;
  return result;
}

TConceptsModel::TConceptsModel(TKXLattice &ALattice, QObject *AParent)
  : QAbstractTableModel(AParent), FLattice(ALattice)
{}

void TConceptsModel::UpdateConceptsList()
{
  beginResetModel();
  const size_t count = FLattice.Concepts.size();
  // FOrder maps view row to concept index and FRowOf the reverse; both restart as identity, so any
  // earlier sort is dropped and row r shows concept r.
  FOrder.resize(count);
  std::iota(FOrder.begin(), FOrder.end(), 0);
  FRowOf.resize(count);
  std::iota(FRowOf.begin(), FRowOf.end(), 0);
  FChecked.assign(count, 1);
  endResetModel();
}

const TKXConcept *TConceptsModel::ConceptAt(int ARow) const
{
  const int32_t index = ConceptIndex(ARow);
  return index >= 0 ? FLattice.Concepts[size_t(index)].get() : nullptr;
}

int32_t TConceptsModel::ConceptIndex(int ARow) const
{
  if (ARow < 0 || ARow >= int(FOrder.size()))
    return -1;
  const int32_t index = FOrder[size_t(ARow)];
  // An index at or beyond the lattice's vertex count gives -1, so rows that outlive a shrunk
  // lattice show nothing until UpdateConceptsList runs.
  return index < FLattice.VertexCount() ? index : -1;
}

int TConceptsModel::RowOfConcept(int32_t AIndex) const
{
  return AIndex >= 0 && AIndex < int32_t(FRowOf.size()) && AIndex < FLattice.VertexCount()
             ? FRowOf[size_t(AIndex)]
             : -1;
}

void TConceptsModel::ResetProperties()
{
  // Zeroes every concept's III, the value column 3 shows, then repaints that column.
  for (auto &con : FLattice.Concepts)
    con->III = 0;
  PropertiesChanged();
}

void TConceptsModel::PropertiesChanged()
{
  // Only column 3 depends on the properties, so only it is signalled.
  if (!FOrder.empty())
    emit dataChanged(index(0, 3), index(rowCount() - 1, 3));
}

int TConceptsModel::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : int(FOrder.size());
}

int TConceptsModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : 4;
}

QVariant TConceptsModel::data(const QModelIndex &AIndex, int ARole) const
{
  const TKXConcept *con = AIndex.isValid() ? ConceptAt(AIndex.row()) : nullptr;
  if (!con)
    return {};
  switch (ARole) {
  case Qt::DisplayRole:
    switch (AIndex.column()) {
    // Column 0 shows the concept's own Index plus one, which after a sort differs from the row
    // number.
    case 0: return NumberText(int64_t(con->Index) + 1);
    case 1: return NumberText(con->ObjsCount());
    case 2: return NumberText(con->AttrsCount());
    default: {
      QLocale locale;
      locale.setNumberOptions(QLocale::OmitGroupSeparator);
      // Four significant digits in 'g' form with no group separators in the default locale:
      // 12345.6 shows as 1.235e+04 where "." is the decimal point.
      return locale.toString(con->III, 'g', 4);
    }
    }
  case Qt::CheckStateRole:
    if (AIndex.column() == 0)
      return FChecked[size_t(FOrder[size_t(AIndex.row())])] ? Qt::Checked : Qt::Unchecked;
    return {};
  case Qt::FontRole: return FChecked[size_t(FOrder[size_t(AIndex.row())])] ? BoldFont() : QVariant();
  // RowDataRole gives the concept index, not the row.
  case RowDataRole: return FOrder[size_t(AIndex.row())];
  default: return {};
  }
}

bool TConceptsModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  if (ARole != Qt::CheckStateRole || AIndex.column() != 0 || !ConceptAt(AIndex.row()))
    return false;
  // The whole row is signalled because every column's font depends on the check.
  FChecked[size_t(FOrder[size_t(AIndex.row())])] = AValue.toInt() == Qt::Checked;
  emit dataChanged(index(AIndex.row(), 0), index(AIndex.row(), 3));
  return true;
}

QVariant TConceptsModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
    return {};
  static const char *const captions[] = {"", "Objects", "Attributes", "Properties"};
  return ASection >= 0 && ASection < 4 ? QString::fromLatin1(captions[ASection]) : QVariant();
}

Qt::ItemFlags TConceptsModel::flags(const QModelIndex &AIndex) const
{
  Qt::ItemFlags result = QAbstractTableModel::flags(AIndex);
  if (AIndex.isValid() && AIndex.column() == 0)
    result |= Qt::ItemIsUserCheckable;
  return result;
}

void TConceptsModel::sort(int AColumn, Qt::SortOrder AOrder)
{
  if (AColumn < 0 || AColumn > 3 || FOrder.size() != FLattice.Concepts.size())
    return; // rows out of step with the lattice: nothing sensible to order
  // One key per concept read up front: the comparisons then touch no concept.
  std::vector<double> keys(FOrder.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const TKXConcept &con = *FLattice.Concepts[i];
    // keys is indexed by concept index i, matching the values FOrder holds.
    keys[i] = AColumn == 0   ? con.Index
              : AColumn == 1 ? con.ObjsCount()
              : AColumn == 2 ? con.AttrsCount()
                             : con.III;
  }
  // NaN compares above every number, so the order stays strict weak.
  const auto less = [&](int32_t a, int32_t b) {
    const double ka = keys[size_t(a)];
    const double kb = keys[size_t(b)];
    if (std::isnan(ka) || std::isnan(kb))
      return !std::isnan(ka) && std::isnan(kb);
    return ka < kb;
  };

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The old order is kept to find which concept each persistent index sat on.
  const std::vector<int32_t> oldOrder = FOrder;
  if (AOrder == Qt::AscendingOrder)
    std::stable_sort(FOrder.begin(), FOrder.end(), less);
  else
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](int32_t a, int32_t b) { return less(b, a); });
  for (size_t row = 0; row < FOrder.size(); ++row)
    FRowOf[size_t(FOrder[row])] = int(row);
  const QModelIndexList persistent = persistentIndexList();
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (const QModelIndex &old : persistent)
    moved << index(FRowOf[size_t(oldOrder[size_t(old.row())])], old.column());
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TConceptMembersModel::TConceptMembersModel(TKXLattice &ALattice, TElementKind AKind, QObject *AParent)
  : QAbstractTableModel(AParent), FLattice(ALattice), FKind(AKind)
{}

void TConceptMembersModel::ViewConcept(const TKXConcept *AC)
{
  beginResetModel();
  // Copies the concept's attribute or object set as an index array; a null concept empties the
  // table.
  FMembers = AC ? (FKind == EK_Attribute ? AC->Attrs : AC->Objs).ExportAsArray() : TIntArr();
  endResetModel();
}

int TConceptMembersModel::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : int(FMembers.size());
}

int TConceptMembersModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : 2;
}

QVariant TConceptMembersModel::data(const QModelIndex &AIndex, int ARole) const
{
  if (!AIndex.isValid() || AIndex.row() >= int(FMembers.size()))
    return {};
  const int32_t member = FMembers[size_t(AIndex.row())];
  switch (ARole) {
  case Qt::DisplayRole:
    // Members are sub-context indices, so their names come from SubName and their numbers are
    // shown 1-based.
    return AIndex.column() == 0 ? NumberText(int64_t(member) + 1) : SubName(FLattice, FKind, member);
  case RowDataRole: return member;
  default: return {};
  }
}

QVariant TConceptMembersModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
    return {};
  if (ASection == 0)
    return QString();
  return FKind == EK_Attribute ? QStringLiteral("Node Attributes") : QStringLiteral("Node Objects");
}

TContextGridModel::TContextGridModel(TKXLattice &ALattice, QObject *AParent)
  : QAbstractTableModel(AParent), FLattice(ALattice)
{}

void TContextGridModel::UpdateContextGrid()
{
  beginResetModel();
  const TKXSubContext &con = FLattice.FormalContext();
  // Rows are the sub-context's objects and columns its attributes; a context that is not ready
  // gives an empty grid.
  FRows = FLattice.ReadyCon() ? con.ObjsCount() : 0;
  FColumns = FLattice.ReadyCon() ? con.AttrsCount() : 0;
  endResetModel();
}

bool TContextGridModel::Holds(int AObj, int AAttr) const
{
  const TKXSubContext &con = FLattice.FormalContext();
  // The matrix is only read where it has a row for AObj, besides both indices being within the
  // counts.
  return AObj >= 0 && AAttr >= 0 && AObj < con.ObjsCount() && AAttr < con.AttrsCount() &&
         AObj < int(con.Mat().size()) && con.GetElem(AObj, AAttr);
}

void TContextGridModel::SetAttrPlus(int AAttr)
{
  // Any negative index becomes -1, meaning no mark.
  FAttrPlus = std::max(AAttr, -1);
  MarksChanged();
}

void TContextGridModel::SetAttrMinus(int AAttr)
{
  FAttrMinus = std::max(AAttr, -1);
  MarksChanged();
}

void TContextGridModel::SetFocusedCell(const QModelIndex &AIndex)
{
  if (AIndex == FFocused)
    return;
  const QModelIndex previous = FFocused;
  // Only indexes of this model are kept; a persistent index follows its cell across layout changes
  // and becomes invalid on a reset.
  FFocused =
      AIndex.isValid() && AIndex.model() == this ? QPersistentModelIndex(AIndex) : QPersistentModelIndex();
  // The old and the new cell repaint their font only.
  for (const QModelIndex &cell : {previous, QModelIndex(FFocused)})
    if (cell.isValid())
      emit dataChanged(cell, cell, {Qt::FontRole});
}

void TContextGridModel::MarksChanged()
{
  // Marks colour whole rows, so every cell and every attribute header is signalled.
  if (FRows > 0 && FColumns > 0)
    emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1), {Qt::BackgroundRole});
  if (FColumns > 0)
    emit headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
}

int TContextGridModel::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : FRows;
}

int TContextGridModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : FColumns;
}

QVariant TContextGridModel::data(const QModelIndex &AIndex, int ARole) const
{
  if (!AIndex.isValid())
    return {};
  const int obj = AIndex.row();
  const int attr = AIndex.column();
  switch (ARole) {
  case Qt::DisplayRole: return Holds(obj, attr) ? QStringLiteral("X") : QString();
  case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
  case Qt::FontRole: return AIndex == FFocused ? BoldFont() : QVariant();
  case Qt::BackgroundRole:
    // Green wins over red: an object holding both the plus and the minus attribute colours its
    // whole row green, and only when neither applies do crossed cells take the tooltip background.
    if (FAttrPlus >= 0 && Holds(obj, FAttrPlus))
      return clMoneyGreen;
    if (FAttrMinus >= 0 && Holds(obj, FAttrMinus))
      return clIndianRed;
    if (Holds(obj, attr))
      return QGuiApplication::palette().color(QPalette::ToolTipBase);
    return {};
  default: return {};
  }
}

QVariant TContextGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  const bool attrs = AOrientation == Qt::Horizontal;
  if (ASection < 0 || ASection >= (attrs ? FColumns : FRows))
    return {};
  switch (ARole) {
  case Qt::DisplayRole:
    // Both headers read "n: name", with n 1-based and the name from the sub-context, e.g. section
    // 2 gives "3: " followed by its name.
    return NumberText(ASection + 1) + QStringLiteral(": ") +
           SubName(FLattice, attrs ? EK_Attribute : EK_Object, ASection);
  case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
  case Qt::BackgroundRole:
    if (attrs && ASection == FAttrPlus)
      return clMoneyGreen;
    if (attrs && ASection == FAttrMinus)
      return clIndianRed;
    return {};
  default: return {};
  }
}

TNavigatorView NavigatorView(const TKXConcept *AC)
{
  TNavigatorView view;
  if (!AC)
    return view;
  view.HasConcept = true;
  // "Intent (n)" counts the concept's attributes, "Extent (n)" its objects.
  view.IntentCaption = QStringLiteral("Intent (%1)").arg(AC->AttrsCount());
  view.ExtentCaption = QStringLiteral("Extent (%1)").arg(AC->ObjsCount());
  view.IntentNames = QString::fromStdString(AC->AttrsNamesToString());
  view.ExtentNames = QString::fromStdString(AC->ObjsNamesToString());
  for (const TKXConcept *parent : AC->Parents)
    view.Parents << NumberText(int64_t(parent->Index) + 1);
  for (const TKXConcept *child : AC->Children)
    view.Children << NumberText(int64_t(child->Index) + 1);
  return view;
}

int32_t NeighbourConcept(const TKXLattice &ALattice, const QString &ALabel)
{
  bool ok = false;
  const qlonglong number = ALabel.trimmed().toLongLong(&ok);
  // After trimming, "3" gives 2, while "0", non-numeric text or a number above VertexCount gives
  // -1.
  return ok && number >= 1 && number <= ALattice.VertexCount() ? int32_t(number - 1) : -1;
}

TLatticeModels::TLatticeModels(TKXLattice &ALattice, QObject *AParent)
  : QObject(AParent), Attrs(new TInitialElementsModel(ALattice, EK_Attribute, this)),
    Objs(new TInitialElementsModel(ALattice, EK_Object, this)), Concepts(new TConceptsModel(ALattice, this)),
    NodeAttrs(new TConceptMembersModel(ALattice, EK_Attribute, this)),
    NodeObjs(new TConceptMembersModel(ALattice, EK_Object, this)),
    Grid(new TContextGridModel(ALattice, this)), FLattice(ALattice)
{
  // The lattice calls ConceptsChanged on its listeners; the destructor unregisters before the
  // child models are destroyed.
  FLattice.AddListener(this);
}

TLatticeModels::~TLatticeModels()
{
  FLattice.RemoveListener(this);
}

void TLatticeModels::ConceptsChanged(TKXLattice &)
{
  // Properties changed but not the lattice's structure, so order and checks are kept and only
  // column 3 repaints.
  Concepts->PropertiesChanged();
}

void TLatticeModels::FillVTs()
{
  // Restores every initial element to checked.
  Attrs->Fill();
  Objs->Fill();
}

void TLatticeModels::LatticeChanged()
{
  NodeAttrs->LatticeChanged();
  NodeObjs->LatticeChanged();
  // The concept list and the grid are reset outright, while the element lists keep their checks
  // when their counts are unchanged.
  Concepts->UpdateConceptsList();
  Grid->UpdateContextGrid();
  Attrs->LatticeChanged();
  Objs->LatticeChanged();
}
