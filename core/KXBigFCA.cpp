/*
 * Implements the incidence matrix with its structural edits and derivation operators, the named
 * context that mirrors each edit in its name lists, and the sub-context view rebuilt from two
 * index lists. Each row is a TIntSet of attribute indices, so column edits remap the members of
 * every row, while row edits insert, erase or rotate whole rows. Each TKXContext override calls
 * the base first and touches the names only when the base accepted the edit, which keeps names and
 * matrix the same length. Loads build into a temporary and move it in. The file ends with text
 * forms of sets and a random fill of the matrix.
 */
#include "core/KXBigFCA.h"

#include "core/KXContextFiles.h"
#include "core/KXXmlWriter.h"

#include "core/RndNum.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

namespace {

// "o7", "a3": the standard names of objects and attributes, numbered from 1. Built by appending:
// "literal" + string trips a false overlap warning of GCC 12 at -O3.
std::string StdName(char APrefix, int32_t AIndex)
{
  // AIndex is zero-based: ('o', 2) gives "o3".
  std::string name(1, APrefix);
  name += std::to_string(AIndex + 1);
  return name;
}

// Maps every member of every row; AMap returns -1 to drop a member.
template <typename TMap>
void RemapColumns(TIntSetMat &AMat, TMap AMap)
{
  // Each row gets a fresh set instead of being edited in place: shifting members up in place would
  // collide with members not yet visited, e.g. inserting at 0 maps 0 to 1 while 1 is still in the
  // row.
  for (TIntSet &row : AMat) {
    TIntSet mapped;
    for (int32_t b : row) {
      const int32_t to = AMap(b);
      if (to >= 0)
        mapped.Include(to);
    }
    row = std::move(mapped);
  }
}

// Where member b goes when the item at AFrom moves to ATo and the ones between shift.
int32_t MovedIndex(int32_t b, int32_t AFrom, int32_t ATo)
{
  // Mirrors MoveItem so that columns and name lists stay in step: moving 1 to 3 maps 1 to 3, 2 to
  // 1, 3 to 2, and leaves 0 and 4.
  if (b == AFrom)
    return ATo;
  if (AFrom < ATo && b > AFrom && b <= ATo)
    return b - 1;
  if (AFrom > ATo && b >= ATo && b < AFrom)
    return b + 1;
  return b;
}

template <typename T>
void MoveItem(std::vector<T> &AItems, int32_t AFrom, int32_t ATo)
{
  auto from = AItems.begin() + AFrom;
  auto to = AItems.begin() + ATo;
  // A forward move rotates [from, to] left by one and a backward move rotates [to, from] right by
  // one; a b c d with 0 moved to 2 gives b c a d.
  if (AFrom < ATo)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
}

bool ValidMove(int32_t AInd, int32_t ANewInd, int32_t ACount)
{
  // Equal indices count as invalid, so a move onto itself returns false.
  return AInd >= 0 && AInd < ACount && ANewInd >= 0 && ANewInd < ACount && AInd != ANewInd;
}

} // namespace

void TKXContextBase::SetObjsCount(int32_t ACount)
{
  if (ACount < 0 || ACount == FObjsCount)
    return;
  // Growing appends empty rows, shrinking drops trailing ones; memory is released only when
  // shrinking.
  FMat.resize(size_t(ACount));
  if (ACount < FObjsCount)
    FMat.shrink_to_fit();
  FObjsCount = ACount;
}

void TKXContextBase::SetAttrsCount(int32_t ACount)
{
  if (ACount < 0 || ACount == FAttrsCount)
    return;
  // Only shrinking touches rows: new columns start empty, but members at or beyond the new count
  // would otherwise stay in the rows.
  if (ACount < FAttrsCount) {
    TIntSet dropped;
    for (int32_t a = ACount; a < FAttrsCount; ++a)
      dropped.Include(a);
    for (TIntSet &row : FMat)
      row.Difference(dropped);
  }
  FAttrsCount = ACount;
}

void TKXContextBase::SetElem(int32_t r, int32_t c, bool Value)
{
  if (Value)
    FMat[size_t(r)].Include(c);
  else
    FMat[size_t(r)].Exclude(c);
}

void TKXContextBase::Clear()
{
  // Swapping with an empty temporary frees the row storage, which clear() alone would keep.
  TIntSetMat().swap(FMat);
  FObjsCount = 0;
  FAttrsCount = 0;
}

bool TKXContextBase::InsertAttr(int32_t AInd)
{
  if (AInd < 0 || AInd > FAttrsCount)
    return false;
  // Members at or past AInd move up one, leaving column AInd empty in every row; AInd equal to the
  // count appends a column.
  RemapColumns(FMat, [AInd](int32_t b) { return b < AInd ? b : b + 1; });
  ++FAttrsCount;
  return true;
}

bool TKXContextBase::RemoveAttr(int32_t AInd)
{
  if (AInd < 0 || AInd >= FAttrsCount)
    return false;
  // Removing 1 from the row {0,1,3} gives {0,2}.
  RemapColumns(FMat, [AInd](int32_t b) { return b < AInd ? b : b == AInd ? -1 : b - 1; });
  --FAttrsCount;
  return true;
}

bool TKXContextBase::InsertObj(int32_t AInd)
{
  if (AInd < 0 || AInd > FObjsCount)
    return false;
  FMat.insert(FMat.begin() + AInd, TIntSet());
  ++FObjsCount;
  return true;
}

bool TKXContextBase::RemoveObj(int32_t AInd)
{
  if (AInd < 0 || AInd >= FObjsCount)
    return false;
  FMat.erase(FMat.begin() + AInd);
  --FObjsCount;
  return true;
}

bool TKXContextBase::MoveAttr(int32_t AInd, int32_t ANewInd)
{
  if (!ValidMove(AInd, ANewInd, FAttrsCount))
    return false;
  RemapColumns(FMat, [=](int32_t b) { return MovedIndex(b, AInd, ANewInd); });
  return true;
}

bool TKXContextBase::MoveObj(int32_t AInd, int32_t ANewInd)
{
  if (!ValidMove(AInd, ANewInd, FObjsCount))
    return false;
  // Only the row order changes; no member of any row is touched.
  MoveItem(FMat, AInd, ANewInd);
  return true;
}

TIntSet TKXContextBase::FullAttrSet() const
{
  TIntSet result;
  result.FillFromZero(FAttrsCount);
  return result;
}

TIntSet TKXContextBase::GenOccurringAttrs(const TIntSet &AObjs) const
{
  TIntSet result;
  for (int32_t o : AObjs)
    result.Union(FMat[size_t(o)]);
  return result;
}

TIntSet TKXContextBase::GenCommonAttrs(const TIntSet &AObjs) const
{
  int32_t first;
  // The intersection starts from a real row, not the full set, so an empty AObjs yields an empty
  // set; intersecting that first row with itself again changes nothing.
  if (!AObjs.GetFirst(first))
    return {};
  TIntSet result = FMat[size_t(first)];
  for (int32_t o : AObjs)
    result.Intersection(FMat[size_t(o)]);
  return result;
}

TIntSet TKXContextBase::GenClosureAttrs(const TIntSet &Attrs) const
{
  // Starting from every attribute means the result is the full set when no row contains Attrs.
  // With rows {0,1}, {0,2}, {1} and Attrs {0} the result is {0}.
  TIntSet result = FullAttrSet();
  for (const TIntSet &row : FMat)
    if (Attrs.Subset(row))
      result.Intersection(row);
  return result;
}

TIntSet TKXContextBase::GenObjsForAttr(int32_t Attr) const
{
  TIntSet result;
  for (int32_t o = 0; o < FObjsCount; ++o)
    if (FMat[size_t(o)].Contains(Attr))
      result.Include(o);
  return result;
}

TIntSet TKXContextBase::GenCommonObjs(const TIntSet &Attrs) const
{
  TIntSet result;
  // An empty Attrs is a subset of every row, so every object is returned.
  for (int32_t o = 0; o < FObjsCount; ++o)
    if (Attrs.Subset(FMat[size_t(o)]))
      result.Include(o);
  return result;
}

TIntSet TKXContextBase::GenObjsForAttrsInExtent(const TIntSet &AExtent, const TIntSet &Attrs) const
{
  TIntSet result;
  for (int32_t o : AExtent)
    if (Attrs.Subset(FMat[size_t(o)]))
      result.Include(o);
  return result;
}

void TKXContextBase::CalcRanksForObjs(const TIntSet &AObjs, TIntArr &ARanks) const
{
  // Members outside 0 .. AttrsCount-1 are skipped rather than indexing past ARanks.
  ARanks.assign(size_t(FAttrsCount), 0);
  for (int32_t o : AObjs)
    for (int32_t a : FMat[size_t(o)])
      if (a >= 0 && a < FAttrsCount)
        ++ARanks[size_t(a)];
}

void TKXContext::Clear()
{
  FObjects.clear();
  FAttributes.clear();
  TKXContextBase::Clear();
}

bool TKXContext::InsertAttr(int32_t AInd)
{
  // A rejected index returns before the names are touched, so neither the matrix nor the names
  // change.
  if (!TKXContextBase::InsertAttr(AInd))
    return false;
  // The name comes from the insertion position and later names are not renumbered: inserting at 0
  // into o1, o2 gives o1, o1, o2.
  FAttributes.insert(FAttributes.begin() + AInd, std::make_unique<TKXAttribute>(StdName('a', AInd)));
  return true;
}

bool TKXContext::InsertObj(int32_t AInd)
{
  if (!TKXContextBase::InsertObj(AInd))
    return false;
  FObjects.insert(FObjects.begin() + AInd, std::make_unique<TKXObject>(StdName('o', AInd)));
  return true;
}

bool TKXContext::RemoveAttr(int32_t AInd)
{
  if (!TKXContextBase::RemoveAttr(AInd))
    return false;
  FAttributes.erase(FAttributes.begin() + AInd);
  return true;
}

bool TKXContext::RemoveObj(int32_t AInd)
{
  if (!TKXContextBase::RemoveObj(AInd))
    return false;
  FObjects.erase(FObjects.begin() + AInd);
  return true;
}

bool TKXContext::MoveAttr(int32_t AInd, int32_t ANewInd)
{
  if (!TKXContextBase::MoveAttr(AInd, ANewInd))
    return false;
  MoveItem(FAttributes, AInd, ANewInd);
  return true;
}

bool TKXContext::MoveObj(int32_t AInd, int32_t ANewInd)
{
  if (!TKXContextBase::MoveObj(AInd, ANewInd))
    return false;
  MoveItem(FObjects, AInd, ANewInd);
  return true;
}

void TKXContext::Assign(const TKXContext &ACon)
{
  // Clear empties the name lists, so AddObject and AddAttribute build fresh elements holding
  // copies of ACon's names.
  Clear();
  SetAttrsCount(ACon.AttrsCount());
  SetObjsCount(ACon.ObjsCount());
  FObjects.reserve(ACon.FObjects.size());
  for (const auto &obj : ACon.FObjects)
    AddObject(obj->Name());
  FAttributes.reserve(ACon.FAttributes.size());
  for (const auto &attr : ACon.FAttributes)
    AddAttribute(attr->Name());
  // The matrix goes last and replaces the empty rows SetObjsCount created.
  FMat = ACon.FMat;
}

void TKXContext::LoadAsSubContext(const TKXContext &ACon, const TIntSet &AAttrsSet, const TIntSet &AObjsSet)
{
  // Everything is built in a local and moved in at the end, so ACon may be this same context: it
  // is only read before the move.
  TKXContext sub;
  const TIntArr attrs = AAttrsSet.ExportAsArray();
  const TIntArr objs = AObjsSet.ExportAsArray();
  sub.SetAttrsCount(int32_t(attrs.size()));
  sub.SetObjsCount(int32_t(objs.size()));
  for (int32_t o : objs)
    sub.AddObject(ACon.FObjects[size_t(o)]->Name());
  for (int32_t a : attrs)
    sub.AddAttribute(ACon.FAttributes[size_t(a)]->Name());
  // Sub column j is the j-th smallest selected attribute: with attributes {2,5} selected, an
  // object row {1,5} becomes {1}.
  for (size_t k = 0; k < objs.size(); ++k) {
    const TIntSet &row = ACon.FMat[size_t(objs[k])];
    for (size_t j = 0; j < attrs.size(); ++j)
      if (row.Contains(attrs[j]))
        sub.FMat[k].Include(int32_t(j));
  }
  *this = std::move(sub);
}

void TKXContext::GenerateStdObjsAttrs(int32_t AObjsCount, int32_t AAttrsCount)
{
  Clear();
  SetObjsCount(AObjsCount);
  SetAttrsCount(AAttrsCount);
  for (int32_t i = 0; i < FObjsCount; ++i)
    AddObject(StdName('o', i));
  for (int32_t j = 0; j < FAttrsCount; ++j)
    AddAttribute(StdName('a', j));
}

bool TKXContext::LoadFromCXT(const std::string &Path)
{
  // A throw from LoadContextFile leaves this context as it was, since only a complete load is
  // moved in.
  TKXContext loaded;
  LoadContextFile(Path, loaded, ParseCXT);
  *this = std::move(loaded);
  return true;
}

bool TKXContext::LoadFromCSV(const std::string &Path)
{
  TKXContext loaded;
  LoadContextFile(Path, loaded, ParseCSV);
  *this = std::move(loaded);
  return true;
}

bool TKXContext::SaveToFile(const std::string &Path) const
{
  WriteFileBytes(Path, FormatCXT(*this));
  return true;
}

void TKXSubContext::Clear()
{
  TKXContextBase::Clear();
  FSubObjsInds.clear();
  FSubAttrsInds.clear();
}

void TKXSubContext::Update()
{
  // No initial context, or one with no objects and no attributes, leaves an empty selection.
  if (!FCon || (FCon->ObjsCount() == 0 && FCon->AttrsCount() == 0)) {
    Clear();
    return;
  }
  // Indices outside the initial context would read past its rows: drop them.
  auto keepValid = [](std::vector<int32_t> &AInds, int32_t ACount) {
    // Invalid indices are removed from the lists themselves, not only skipped for this rebuild.
    std::erase_if(AInds, [ACount](int32_t i) { return i < 0 || i >= ACount; });
  };
  keepValid(FSubObjsInds, FCon->ObjsCount());
  keepValid(FSubAttrsInds, FCon->AttrsCount());

  const int32_t objs = int32_t(FSubObjsInds.size());
  const int32_t attrs = int32_t(FSubAttrsInds.size());
  SetObjsCount(objs);
  // Set directly, without stripping rows, because every row is replaced below.
  FAttrsCount = attrs;
  const TIntSetMat &initial = FCon->Mat();
  // Rows are copied whole only when both lists are the identity; full-length lists may be permuted.
  const auto identity = [](const std::vector<int32_t> &AInds, int32_t ACount) {
    if (int32_t(AInds.size()) != ACount)
      return false;
    for (int32_t i = 0; i < ACount; ++i)
      if (AInds[size_t(i)] != i)
        return false;
    return true;
  };
  // Only an identity selection lets rows be copied unchanged; a full-length permuted list must
  // still be renumbered.
  if (identity(FSubObjsInds, FCon->ObjsCount()) && identity(FSubAttrsInds, FCon->AttrsCount())) {
    for (int32_t i = 0; i < objs; ++i)
      FMat[size_t(i)] = initial[size_t(i)];
    return;
  }
  for (int32_t k = 0; k < objs; ++k) {
    // Column j stands for initial attribute FSubAttrsInds[j]: with the list {4,1}, a row {1,4}
    // becomes {0,1}.
    const TIntSet &row = initial[size_t(FSubObjsInds[size_t(k)])];
    TIntSet sub;
    for (int32_t j = 0; j < attrs; ++j)
      if (row.Contains(FSubAttrsInds[size_t(j)]))
        sub.Include(j);
    FMat[size_t(k)] = std::move(sub);
  }
}

TKXObject *TKXSubContext::GetObj(int32_t Ind) const
{
  // Both ranges are checked: the index lists can be edited, and the initial context can change,
  // after Update.
  if (!FCon || Ind < 0 || size_t(Ind) >= FSubObjsInds.size())
    throw std::out_of_range("Argument out of range");
  const int32_t at = FSubObjsInds[size_t(Ind)];
  if (at < 0 || size_t(at) >= FCon->Objects().size())
    throw std::out_of_range("Argument out of range");
  return FCon->Objects()[size_t(at)].get();
}

TKXAttribute *TKXSubContext::GetAttr(int32_t Ind) const
{
  if (!FCon || Ind < 0 || size_t(Ind) >= FSubAttrsInds.size())
    throw std::out_of_range("Argument out of range");
  const int32_t at = FSubAttrsInds[size_t(Ind)];
  if (at < 0 || size_t(at) >= FCon->Attributes().size())
    throw std::out_of_range("Argument out of range");
  return FCon->Attributes()[size_t(at)].get();
}

std::string TKXSubContext::AsXML() const
{
  std::ostringstream out;
  TKXXmlWriter xml(out);
  xml.Declaration("utf-8");
  xml.Open("Context");
  xml.Open("objects");
  for (int32_t i = 0; i < FObjsCount; ++i)
    xml.Empty("obj", {{"id", GetObj(i)->Name()}, {"n", std::to_string(i)}});
  xml.Close();
  xml.Open("attributes");
  for (int32_t j = 0; j < FAttrsCount; ++j)
    xml.Empty("attr", {{"id", GetAttr(j)->Name()}, {"n", std::to_string(j)}});
  xml.Close();
  xml.Open("context");
  // Every member of a row is kept, one child element each.
  for (int32_t i = 0; i < FObjsCount; ++i) {
    const TIntSet &row = FMat[size_t(i)];
    // A row without members is written as a single empty element.
    if (row.IsEmpty()) {
      xml.Empty("r", {{"n", std::to_string(i)}});
      continue;
    }
    xml.Open("r", {{"n", std::to_string(i)}});
    for (int32_t a : row)
      xml.TextElement("a", std::to_string(a));
    xml.Close();
  }
  xml.Finish();
  return std::move(out).str();
}

bool TKXSubContext::SaveToFile(const std::string &Path) const
{
  WriteFileBytes(Path, FormatCXT(*this));
  return true;
}

namespace {

// "{m1,m2,...}" with every member plus 1; once longer than ALimit characters, cut after the
// last whole member that ends at or before ALimit and closed with "...}".
std::string SetText(const TIntSet &ASet, size_t ALimit)
{
  if (ASet.IsEmpty())
    return "{}";
  std::string text = "{";
  for (int32_t v : ASet) {
    // Widened so that adding 1 cannot overflow for the largest int32_t member.
    text += std::to_string(int64_t(v) + 1);
    text += ',';
    if (text.size() > ALimit) {
      // With ALimit 6 and the set {0,9,99}: "{1,10," has 6 characters, "{1,10,100," has 10, the
      // last comma at or before 6 is at 5, so the text becomes "{1,10,...}".
      text.resize(text.rfind(',', ALimit) + 1);
      return text + "...}";
    }
  }
  // Turns the trailing comma into the closing brace.
  text.back() = '}';
  return text;
}

} // namespace

std::string IntSetToText(const TIntSet &ASet)
{
  // npos is never exceeded, so the text is never cut.
  return SetText(ASet, std::string::npos);
}

std::string IntSetToShortText(const TIntSet &ASet)
{
  return SetText(ASet, 252);
}

namespace {

// Sets up to q random cells of lo..hi: one drawn cell, the rest shared between the two sides
// in proportion to their sizes, the smaller side first. An explicit stack keeps the draw order
// of the recursive form without its depth.
void RandomFillRange(TIntSetMat &AMat, int64_t AAttrs, int64_t lo, int64_t hi, int64_t q)
{
  struct TRange {
    int64_t Lo, Hi, Q;
  };
  std::vector<TRange> stack{{lo, hi, q}};
  while (!stack.empty()) {
    const TRange r = stack.back();
    stack.pop_back();
    if (r.Hi < r.Lo || r.Q <= 0)
      continue;
    const int64_t len = r.Hi - r.Lo + 1;
    const int64_t d = GenBelow(len);
    const int64_t e = r.Lo + d;
    // A cell number e is row e / AAttrs, column e % AAttrs: with 4 attributes, 9 is row 2, column
    // 1.
    AMat[size_t(e / AAttrs)].Include(int32_t(e % AAttrs));
    const int64_t rest = r.Q - 1;
    // The left side gets a share of the remaining cells in proportion to its length d: len 10, d
    // 3, rest 5 gives 1.5, rounded half to even to 2, so left 2 and right 3. A side can be given
    // more cells than it has, so fewer than q cells may be set.
    const int64_t f = int64_t(std::nearbyint(double(d) / double(len) * double(rest)));
    const TRange left{r.Lo, e - 1, f}, right{e + 1, r.Hi, rest - f};
    // d is the left side's size and Hi - e the right's; the smaller side is pushed last so that it
    // is popped first.
    if (d < r.Hi - e) {
      stack.push_back(right);
      stack.push_back(left);
    } else {
      stack.push_back(left);
      stack.push_back(right);
    }
  }
}

} // namespace

void TKXContextBase::RandomFillMat(double ADens)
{
  const int64_t cells = int64_t(FObjsCount) * int64_t(FAttrsCount);
  // Rounded half to even, plus one; clamped before the conversion so that no density overflows.
  const double wanted = std::nearbyint(double(cells) * ADens);
  // The NaN test !(wanted > -1) yields 0 cells; with 10 cells and density 0.3, wanted is 3 and q
  // is 4.
  const int64_t q = wanted >= double(cells) ? cells : !(wanted > -1) ? 0 : int64_t(wanted) + 1;
  if (q >= cells) {
    for (TIntSet &row : FMat) {
      row.Clear();
      row.FillFromZero(FAttrsCount);
    }
    return;
  }
  for (TIntSet &row : FMat)
    row.Clear();
  if (q <= 0)
    return;
  GenStart(-1);
  // GenFinish runs on both paths, also when the fill throws.
  try {
    RandomFillRange(FMat, FAttrsCount, 0, cells - 1, q);
  } catch (...) {
    GenFinish();
    throw;
  }
  GenFinish();
}

bool TKXContext::GenerateRndContext(int32_t AObjsCount, int32_t AAttrsCount, double ADens)
{
  GenerateStdObjsAttrs(AObjsCount, AAttrsCount);
  // A density of zero or less leaves the names without incidence.
  if (ADens > 0)
    RandomFillMat(ADens);
  return true;
}
