#include "core/KXBigFCA.h"

#include "core/KXContextFiles.h"
#include "core/KXSafeSave.h"
#include "core/KXXmlWriter.h"

#include "core/RndNum.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <mutex>
#include <span>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// "o7", "a3": the standard names of objects and attributes, numbered from 1. Built by appending:
// "literal" + string trips a false overlap warning of GCC 12 at -O3.
std::string StdName(char APrefix, int32_t AIndex)
{
  std::string name(1, APrefix);
  name += std::to_string(AIndex + 1);
  return name;
}

// Maps every member of every row; AMap returns -1 to drop a member.
template <typename TMap>
void RemapColumns(TIntSetMat &AMat, TMap AMap)
{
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
  if (AFrom < ATo)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
}

bool ValidMove(int32_t AInd, int32_t ANewInd, int32_t ACount)
{
  return AInd >= 0 && AInd < ACount && ANewInd >= 0 && ANewInd < ACount && AInd != ANewInd;
}

} // namespace

// ---- TKXContextBase

void TKXContextBase::SetObjsCount(int32_t ACount)
{
  if (ACount < 0 || ACount == FObjsCount)
    return;
  FMat.resize(size_t(ACount));
  if (ACount < FObjsCount)
    FMat.shrink_to_fit();
  FObjsCount = ACount;
}

void TKXContextBase::SetAttrsCount(int32_t ACount)
{
  if (ACount < 0 || ACount == FAttrsCount)
    return;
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
  TIntSetMat().swap(FMat);
  FObjsCount = 0;
  FAttrsCount = 0;
}

bool TKXContextBase::InsertAttr(int32_t AInd)
{
  if (AInd < 0 || AInd > FAttrsCount)
    return false;
  RemapColumns(FMat, [AInd](int32_t b) { return b < AInd ? b : b + 1; });
  ++FAttrsCount;
  return true;
}

bool TKXContextBase::RemoveAttr(int32_t AInd)
{
  if (AInd < 0 || AInd >= FAttrsCount)
    return false;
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
  if (!AObjs.GetFirst(first))
    return {};
  TIntSet result = FMat[size_t(first)];
  for (int32_t o : AObjs)
    result.Intersection(FMat[size_t(o)]);
  return result;
}

TIntSet TKXContextBase::GenClosureAttrs(const TIntSet &Attrs) const
{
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
  ARanks.assign(size_t(FAttrsCount), 0);
  for (int32_t o : AObjs)
    for (int32_t a : FMat[size_t(o)])
      if (a >= 0 && a < FAttrsCount)
        ++ARanks[size_t(a)];
}

// ---- TKXContext

void TKXContext::Clear()
{
  FObjects.clear();
  FAttributes.clear();
  TKXContextBase::Clear();
}

bool TKXContext::InsertAttr(int32_t AInd)
{
  if (!TKXContextBase::InsertAttr(AInd))
    return false;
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
  Clear();
  SetAttrsCount(ACon.AttrsCount());
  SetObjsCount(ACon.ObjsCount());
  FObjects.reserve(ACon.FObjects.size());
  for (const auto &obj : ACon.FObjects)
    AddObject(obj->Name());
  FAttributes.reserve(ACon.FAttributes.size());
  for (const auto &attr : ACon.FAttributes)
    AddAttribute(attr->Name());
  FMat = ACon.FMat;
}

void TKXContext::LoadAsSubContext(const TKXContext &ACon, const TIntSet &AAttrsSet, const TIntSet &AObjsSet)
{
  TKXContext sub;
  const TIntArr attrs = AAttrsSet.ExportAsArray();
  const TIntArr objs = AObjsSet.ExportAsArray();
  sub.SetAttrsCount(int32_t(attrs.size()));
  sub.SetObjsCount(int32_t(objs.size()));
  for (int32_t o : objs)
    sub.AddObject(ACon.FObjects[size_t(o)]->Name());
  for (int32_t a : attrs)
    sub.AddAttribute(ACon.FAttributes[size_t(a)]->Name());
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

// ---- TKXSubContext

void TKXSubContext::Clear()
{
  TKXContextBase::Clear();
  FSubObjsInds.clear();
  FSubAttrsInds.clear();
}

void TKXSubContext::Update()
{
  if (!FCon || (FCon->ObjsCount() == 0 && FCon->AttrsCount() == 0)) {
    Clear();
    return;
  }
  // Indices outside the initial context would read past its rows: drop them.
  auto keepValid = [](std::vector<int32_t> &AInds, int32_t ACount) {
    std::erase_if(AInds, [ACount](int32_t i) { return i < 0 || i >= ACount; });
  };
  keepValid(FSubObjsInds, FCon->ObjsCount());
  keepValid(FSubAttrsInds, FCon->AttrsCount());

  const int32_t objs = int32_t(FSubObjsInds.size());
  const int32_t attrs = int32_t(FSubAttrsInds.size());
  SetObjsCount(objs);
  FAttrsCount = attrs;
  const TIntSetMat &initial = FCon->Mat();
  if (objs == FCon->ObjsCount() && attrs == FCon->AttrsCount()) {
    for (int32_t i = 0; i < objs; ++i)
      FMat[size_t(i)] = initial[size_t(i)];
    return;
  }
  for (int32_t k = 0; k < objs; ++k) {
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

// ---- Set texts

namespace {

// "{m1,m2,...}" with every member plus 1; once longer than ALimit characters, cut after the
// last whole member that ends at or before ALimit and closed with "...}".
std::string SetText(const TIntSet &ASet, size_t ALimit)
{
  if (ASet.IsEmpty())
    return "{}";
  std::string text = "{";
  for (int32_t v : ASet) {
    text += std::to_string(int64_t(v) + 1);
    text += ',';
    if (text.size() > ALimit) {
      text.resize(text.rfind(',', ALimit) + 1);
      return text + "...}";
    }
  }
  text.back() = '}';
  return text;
}

} // namespace

std::string IntSetToText(const TIntSet &ASet)
{
  return SetText(ASet, std::string::npos);
}

std::string IntSetToShortText(const TIntSet &ASet)
{
  return SetText(ASet, 252);
}

// ---- Random contexts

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
    AMat[size_t(e / AAttrs)].Include(int32_t(e % AAttrs));
    const int64_t rest = r.Q - 1;
    const int64_t f = int64_t(std::nearbyint(double(d) / double(len) * double(rest)));
    const TRange left{r.Lo, e - 1, f}, right{e + 1, r.Hi, rest - f};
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
  if (ADens > 0)
    RandomFillMat(ADens);
  return true;
}

// ---- Concepts

namespace {

// Bit counting without a hardware instruction that a baseline build may lack.
int32_t MemberCount(const TIntSet &ASet)
{
  int32_t count = 0;
  for (const TIntSetBlock &block : ASet.Blocks())
    for (uint64_t x : block.Bits) {
      x -= (x >> 1) & 0x5555555555555555ull;
      x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
      x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
      count += int32_t((x * 0x0101010101010101ull) >> 56);
    }
  return count;
}

std::string JoinIndices(const TIntSet &ASet)
{
  std::string text;
  char buf[16];
  ForEachMember(ASet, [&](int32_t v) {
    if (!text.empty())
      text += ", ";
    text.append(buf, std::to_chars(buf, buf + sizeof buf, int64_t(v) + 1).ptr);
  });
  return text;
}

template <typename TName>
std::string JoinNames(const TIntSet &ASet, TName AName)
{
  std::string text;
  bool first = true;
  for (int32_t v : ASet) {
    if (!first)
      text += ", ";
    first = false;
    text += AName(v);
  }
  return text;
}

} // namespace

TKXConcept::TKXConcept(TKXLattice *ALat, TIntSet AObjs, TIntSet AAttrs)
  : Objs(std::move(AObjs)), Attrs(std::move(AAttrs)), FLattice(ALat), FObjsCount(MemberCount(Objs)),
    FAttrsCount(MemberCount(Attrs))
{}

std::unique_ptr<TKXConcept> TKXConcept::CreateTop(TKXLattice *ALat, const TKXContextBase &ACon)
{
  TIntSet objs, attrs = ACon.FullAttrSet();
  objs.FillFromZero(ACon.ObjsCount());
  for (const TIntSet &row : ACon.Mat())
    attrs.Intersection(row);
  return std::make_unique<TKXConcept>(ALat, std::move(objs), std::move(attrs));
}

std::unique_ptr<TKXConcept> TKXConcept::CreateBottom(TKXLattice *ALat, const TKXContextBase &ACon)
{
  TIntSet objs;
  for (int32_t o = 0; o < ACon.ObjsCount(); o++)
    if (ACon.Mat()[size_t(o)].Count() == ACon.AttrsCount())
      objs.Include(o);
  return std::make_unique<TKXConcept>(ALat, std::move(objs), ACon.FullAttrSet());
}

TIntSet TKXConcept::NewAttrs() const
{
  TIntSet result = Attrs;
  for (const TKXConcept *parent : Parents)
    result.Difference(parent->Attrs);
  return result;
}

TIntSet TKXConcept::NewObjs() const
{
  TIntSet result = Objs;
  for (const TKXConcept *child : Children)
    result.Difference(child->Objs);
  return result;
}

std::string TKXConcept::AttrsIndsToString() const
{
  return JoinIndices(Attrs);
}
std::string TKXConcept::ObjsIndsToString() const
{
  return JoinIndices(Objs);
}
std::string TKXConcept::NewAttrsIndsToString() const
{
  return JoinIndices(NewAttrs());
}
std::string TKXConcept::NewObjsIndsToString() const
{
  return JoinIndices(NewObjs());
}

std::string TKXConcept::AttrsNamesToString() const
{
  return JoinNames(Attrs, [this](int32_t a) { return FLattice->GetAttr(a); });
}

std::string TKXConcept::ObjsNamesToString() const
{
  return JoinNames(Objs, [this](int32_t o) { return FLattice->GetObj(o); });
}

std::string TKXConcept::NewAttrsNamesToString() const
{
  return JoinNames(NewAttrs(), [this](int32_t a) { return FLattice->GetAttr(a); });
}

std::string TKXConcept::NewObjsNamesToString() const
{
  return JoinNames(NewObjs(), [this](int32_t o) { return FLattice->GetObj(o); });
}

// ---- Lattice construction

namespace {

using TWord = uint64_t;

// The sub-context in the two shapes the walk needs: attribute lists per object to count ranks,
// attribute bitsets per object to intersect rows.
struct TRows {
  int32_t N = 0, M = 0;
  int32_t W = 1; // words of an attribute bitset
  std::vector<int32_t> Start;
  std::vector<int32_t> Attr;
  std::vector<TWord> Bits;
  // Object bitsets per attribute (NW words each), kept only while they stay small.
  int32_t NW = 0;
  std::vector<TWord> ColBits;

  explicit TRows(const TKXContextBase &ACon);
  const TWord *Row(int32_t o) const { return Bits.data() + size_t(o) * size_t(W); }
  int32_t RowSize(int32_t o) const { return Start[size_t(o) + 1] - Start[size_t(o)]; }
  const TWord *Col(int32_t a) const { return ColBits.data() + size_t(a) * size_t(NW); }
};

TRows::TRows(const TKXContextBase &ACon) : N(ACon.ObjsCount()), M(ACon.AttrsCount())
{
  W = std::max(1, (M + 63) / 64);
  Start.resize(size_t(N) + 1);
  Bits.assign(size_t(N) * size_t(W), 0);
  for (int32_t o = 0; o < N; o++) {
    Start[size_t(o)] = int32_t(Attr.size());
    for (int32_t a : ACon.Mat()[size_t(o)])
      if (a >= 0 && a < M) {
        Attr.push_back(a);
        Bits[size_t(o) * size_t(W) + size_t(a / 64)] |= TWord(1) << (a % 64);
      }
  }
  Start[size_t(N)] = int32_t(Attr.size());
  if (size_t(M) * size_t((N + 63) / 64) <= (size_t(1) << 23)) {
    NW = (N + 63) / 64;
    ColBits.assign(size_t(M) * size_t(NW), 0);
    for (int32_t o = 0; o < N; o++)
      for (int32_t k = Start[size_t(o)]; k < Start[size_t(o) + 1]; k++)
        ColBits[size_t(Attr[size_t(k)]) * size_t(NW) + size_t(o / 64)] |= TWord(1) << (o % 64);
  }
}

// Members of AWords & AMask over ACount words.
inline int32_t CountAnd(const TWord *AWords, const TWord *AMask, int32_t ACount)
{
  int32_t count = 0;
  for (int32_t w = 0; w < ACount; w++)
    count += __builtin_popcountll(AWords[w] & AMask[w]);
  return count;
}

// ARanks[a] = members of column a inside the extent's words, for every a of AAttrs. A copy
// built for the popcnt instruction is taken when the processor has it (the baseline build
// counts bits in software, several times slower).
inline void ColumnRanksPlain(const TRows &R, const TWord *AExt, int32_t AFrom, int32_t ACount,
                             const std::vector<int32_t> &AAttrs, int32_t *ARanks)
{
  for (int32_t a : AAttrs)
    ARanks[a] = CountAnd(R.Col(a) + AFrom, AExt + AFrom, ACount);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) void ColumnRanksPopcnt(const TRows &R, const TWord *AExt, int32_t AFrom,
                                                         int32_t ACount, const std::vector<int32_t> &AAttrs,
                                                         int32_t *ARanks)
{
  ColumnRanksPlain(R, AExt, AFrom, ACount, AAttrs, ARanks);
}

const bool HasPopcnt = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

void ColumnRanks(const TRows &R, const TWord *AExt, int32_t AFrom, int32_t ACount,
                 const std::vector<int32_t> &AAttrs, int32_t *ARanks)
{
#if defined(__x86_64__) || defined(__i386__)
  if (HasPopcnt)
    return ColumnRanksPopcnt(R, AExt, AFrom, ACount, AAttrs, ARanks);
#endif
  ColumnRanksPlain(R, AExt, AFrom, ACount, AAttrs, ARanks);
}

// Intents are a few words: a plain loop beats a library call.
inline bool SameWords(const TWord *A, const TWord *B, int32_t ACount)
{
  for (int32_t i = 0; i < ACount; i++)
    if (A[i] != B[i])
      return false;
  return true;
}

uint64_t HashWords(const TWord *AWords, int32_t ACount)
{
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (int32_t i = 0; i < ACount; i++) {
    h = (h ^ AWords[i]) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

// A lower cover found for one concept: a concept listed before the round, or a new one whose
// extent lies in the owning item's object buffer.
struct TCand {
  int32_t Existing;
  uint32_t ObjsAt, ObjsCount;
  uint64_t Hash;
};

// The lower covers of one concept of a round; reused from round to round.
struct TItem {
  std::vector<TCand> Cands;
  std::vector<TWord> Intents; // W words per candidate
  std::vector<int32_t> Objs;
};

// Per-thread work space of Covers. Rank, Start, Fill and Used are indexed by attribute, Member
// by object; these are left zeroed between concepts.
struct TScratch {
  std::vector<int32_t> Rank, Start, Fill, Touched, Cols, Accepted;
  std::vector<uint8_t> Used;
  std::vector<uint64_t> Keys;
  std::vector<TWord> Y;
  std::vector<TWord> Member; // bit f % 64 of plane f / 64: the object is in accepted cover f
  // Column bit path: the extent over all objects (zero between concepts), the candidate's
  // extent and the accepted ones over the extent's words.
  std::vector<TWord> ExtBits, CandBits, AccBits;
};

// A few worker threads kept for the whole walk: rounds are many and short, and starting
// threads for each would cost more than some rounds do.
class TWorkPool {
public:
  explicit TWorkPool(unsigned AThreads) : FThreads(std::max(1u, AThreads))
  {
    for (unsigned t = 1; t < FThreads; t++)
      FWorkers.emplace_back([this, t] { Work(t); });
  }
  ~TWorkPool()
  {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread &th : FWorkers)
      th.join();
  }
  TWorkPool(const TWorkPool &) = delete;
  TWorkPool &operator=(const TWorkPool &) = delete;

  unsigned Threads() const { return FThreads; }

  // Runs AFn(i, thread) for every i below ACount, in batches of at most AMaxBatch; alone when
  // ACount is below two batches of AMinPerThread.
  template <class TFn>
  void For(size_t ACount, size_t AMinPerThread, TFn &&AFn, size_t AMaxBatch = 64)
  {
    if (FThreads == 1 || ACount < 2 * AMinPerThread) {
      for (size_t i = 0; i < ACount; i++)
        AFn(i, 0u);
      return;
    }
    FCount = ACount;
    FBatch = std::max<size_t>(1, std::min<size_t>(AMaxBatch, ACount / (size_t(FThreads) * 16)));
    FNext.store(0, std::memory_order_relaxed);
    FJob = [&AFn](size_t i, unsigned t) { AFn(i, t); };
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FOpen = true;
      FGeneration++;
    }
    FWake.notify_all();
    Run(0);
    // Workers that have not woken by now find the job closed: on a busy machine the caller
    // does not wait for threads that were never scheduled, only for those still working.
    std::unique_lock<std::mutex> lock(FMutex);
    FOpen = false;
    FDone.wait(lock, [this] { return FRunning == 0; });
    FJob = nullptr;
    if (FFailure)
      std::rethrow_exception(std::exchange(FFailure, nullptr));
  }

private:
  // A failure (out of memory) stops the job and is rethrown by the caller's thread.
  void Run(unsigned t)
  {
    try {
      for (size_t lo; (lo = FNext.fetch_add(FBatch, std::memory_order_relaxed)) < FCount;)
        for (size_t i = lo, hi = std::min(FCount, lo + FBatch); i < hi; i++)
          FJob(i, t);
    } catch (...) {
      FNext.store(FCount, std::memory_order_relaxed);
      std::lock_guard<std::mutex> lock(FMutex);
      if (!FFailure)
        FFailure = std::current_exception();
    }
  }
  void Work(unsigned t)
  {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
        if (FStop)
          return;
        seen = FGeneration;
        if (!FOpen)
          continue;
        FRunning++;
      }
      Run(t);
      std::lock_guard<std::mutex> lock(FMutex);
      if (--FRunning == 0)
        FDone.notify_one();
    }
  }

  const unsigned FThreads;
  std::vector<std::thread> FWorkers;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  uint64_t FGeneration = 0;
  unsigned FRunning = 0;
  bool FOpen = false;
  bool FStop = false;
  std::function<void(size_t, unsigned)> FJob;
  std::exception_ptr FFailure;
  std::atomic<size_t> FNext{0};
  size_t FCount = 0, FBatch = 1;
};

// The top-down breadth-first walk with the same result as computing each concept's lower
// covers in turn and appending unseen ones: covers of a round of concepts are computed in
// parallel, then linked in list order. Concepts are found by intent (equal intents, equal
// extents) through a hash table instead of a scan of the list.
class TLatticeBuilder {
public:
  TLatticeBuilder(TKXLattice *ALat, const TKXContextBase &ACon) : FLat(ALat), R(ACon) {}
  // The concepts in walk order and the index of the bottom.
  std::vector<std::unique_ptr<TKXConcept>> Run(const TMyProgressProc &AProgress, int32_t &ABottom);

private:
  int32_t Find(const TWord *AIntent, uint64_t AHash) const;
  void Reserve(size_t ACount);
  void Store(int32_t AIndex, uint64_t AHash);
  void Place(uint64_t AEntry, uint64_t AHash);
  int32_t Add(const TWord *AIntent, const int32_t *AObjs, size_t ACount);
  void Covers(int32_t AIndex, TScratch &S, TItem &AItem) const;
  bool ColumnBitsPay(std::span<const int32_t> AExt, const TWord *AIntent, int32_t AIntentSize,
                     TScratch &S) const;
  void CoversByColumnBits(std::span<const int32_t> AExt, const TWord *AIntent, TScratch &S,
                          TItem &AItem) const;
  template <class TFill>
  void Emit(TItem &AItem, const TWord *AIntent, size_t ACount, TFill &&AFill) const;
  void MakeConcept(int32_t AIndex);
  void LinkRound(size_t AFirst, size_t ACount, std::vector<TItem> &AItems);
  void LinkPointers(int32_t ABottom);
  const TWord *IntentOf(int32_t i) const { return FIntents.data() + size_t(i) * size_t(R.W); }

  TKXLattice *FLat;
  const TRows R;
  TWorkPool *FPool = nullptr;
  int32_t FBottomSize = 0;
  // Extents of the concepts, in one buffer per round (or per added concept) that is freed once
  // its concepts are walked: concepts are walked in list order.
  std::vector<std::span<const int32_t>> FExtents;
  struct TExtentBuffer {
    std::unique_ptr<int32_t[]> Objs;
    size_t End; // freed once every concept below End is walked
  };
  std::deque<TExtentBuffer> FExtentBuffers;
  // Children of walked concept i: FChildList[FChildStart[i] .. FChildStart[i + 1]).
  std::vector<uint32_t> FChildStart;
  std::vector<int32_t> FChildList;
  std::vector<TWord> FIntents;
  // Open addressing: the concept index in the low half, the hash's high half above it.
  std::vector<uint64_t> FTable;
  size_t FMask = 0;
  std::vector<std::unique_ptr<TKXConcept>> FConcepts;
  // Round linking state, kept to reuse its storage.
  std::vector<uint32_t> FFirstOrd, FCandSlot, FFreshAt, FFreshRank;
  std::vector<size_t> FFreshObjsAt;
  std::vector<uint64_t> FRoundTable;
};

constexpr uint64_t EmptySlot = ~uint64_t(0);

int32_t TLatticeBuilder::Find(const TWord *AIntent, uint64_t AHash) const
{
  const uint32_t tag = uint32_t(AHash >> 32);
  for (size_t s = AHash & FMask;; s = (s + 1) & FMask) {
    const uint64_t slot = FTable[s];
    if (slot == EmptySlot)
      return -1;
    const int32_t i = int32_t(uint32_t(slot));
    if (uint32_t(slot >> 32) == tag && SameWords(IntentOf(i), AIntent, R.W))
      return i;
  }
}

// Grows the table to hold ACount concepts at half load; entries are placed again in parallel.
void TLatticeBuilder::Reserve(size_t ACount)
{
  if (ACount * 2 <= FTable.size())
    return;
  size_t size = std::max<size_t>(1024, FTable.size());
  while (ACount * 2 > size)
    size *= 2;
  std::vector<uint64_t> old(size, EmptySlot);
  old.swap(FTable);
  FMask = FTable.size() - 1;
  FPool->For(old.size(), 4096, [&](size_t s, unsigned) {
    if (old[s] != EmptySlot)
      Place(old[s], HashWords(IntentOf(int32_t(uint32_t(old[s]))), R.W));
  });
}

// Lists concept AIndex, whose intent is stored, in a table with room for it; safe from several
// threads at once.
void TLatticeBuilder::Store(int32_t AIndex, uint64_t AHash)
{
  Place((AHash >> 32) << 32 | uint32_t(AIndex), AHash);
}

void TLatticeBuilder::Place(uint64_t AEntry, uint64_t AHash)
{
  for (size_t s = AHash & FMask;; s = (s + 1) & FMask) {
    std::atomic_ref<uint64_t> slot(FTable[s]);
    uint64_t expected = EmptySlot;
    if (slot.load(std::memory_order_relaxed) == EmptySlot &&
        slot.compare_exchange_strong(expected, AEntry, std::memory_order_relaxed))
      return;
  }
}

int32_t TLatticeBuilder::Add(const TWord *AIntent, const int32_t *AObjs, size_t ACount)
{
  const int32_t idx = int32_t(FExtents.size());
  auto objs = std::make_unique_for_overwrite<int32_t[]>(ACount);
  std::copy(AObjs, AObjs + ACount, objs.get());
  FExtents.emplace_back(objs.get(), ACount);
  FExtentBuffers.push_back({std::move(objs), FExtents.size()});
  FIntents.insert(FIntents.end(), AIntent, AIntent + R.W);
  FConcepts.emplace_back();
  Reserve(FExtents.size());
  Store(idx, HashWords(AIntent, R.W));
  return idx;
}

// Lists a cover with intent AIntent and ACount objects; AFill appends its objects to the item's
// buffer when the concept is new.
template <class TFill>
void TLatticeBuilder::Emit(TItem &AItem, const TWord *AIntent, size_t ACount, TFill &&AFill) const
{
  const uint64_t hash = HashWords(AIntent, R.W);
  TCand cand{Find(AIntent, hash), uint32_t(AItem.Objs.size()), 0, hash};
  if (cand.Existing < 0) {
    cand.ObjsCount = uint32_t(ACount);
    AFill();
  }
  AItem.Cands.push_back(cand);
  const size_t at = AItem.Intents.size();
  AItem.Intents.resize(at + size_t(R.W));
  std::copy_n(AIntent, R.W, AItem.Intents.data() + at);
}

// Puts S.Touched in falling rank, then attribute: one packed key per attribute sorts without
// indirection.
void SortByFallingRank(TScratch &S, const int32_t *ARank, int32_t AExtSize)
{
  S.Keys.clear();
  for (int32_t a : S.Touched)
    S.Keys.push_back(uint64_t(uint32_t(AExtSize - ARank[a])) << 32 | uint32_t(a));
  std::sort(S.Keys.begin(), S.Keys.end());
  for (size_t t = 0; t < S.Keys.size(); t++)
    S.Touched[t] = int32_t(uint32_t(S.Keys[t]));
}

// The walk over S.Touched in falling rank shared by both column forms: a group is an attribute
// with the unused ones of equal rank and AIsSame column; it becomes a cover (AAccept with its
// intent) unless AIsInside finds it inside a cover accepted before.
template <class TInside, class TSame, class TAccept>
void WalkGroups(TScratch &S, const int32_t *ARank, const TWord *AIntent, int32_t W, TInside &&AIsInside,
                TSame &&AIsSame, TAccept &&AAccept)
{
  S.Y.resize(size_t(W));
  TWord *y = S.Y.data();
  const size_t touched = S.Touched.size();
  for (size_t t = 0; t < touched; t++) {
    const int32_t g = S.Touched[t];
    if (S.Used[size_t(g)])
      continue;
    const int32_t r = ARank[g];
    if (AIsInside(g, r))
      continue;
    std::memcpy(y, AIntent, size_t(W) * sizeof(TWord));
    y[g / 64] |= TWord(1) << (g % 64);
    for (size_t u = t + 1; u < touched && ARank[S.Touched[u]] == r; u++) {
      const int32_t a = S.Touched[u];
      if (!S.Used[size_t(a)] && AIsSame(a, g)) {
        S.Used[size_t(a)] = 1;
        y[a / 64] |= TWord(1) << (a % 64);
      }
    }
    AAccept(g, r, y);
  }
}

// Whether ranking by column bitsets (attributes x the extent's words) costs less than walking
// the extent's rows; fills S.Touched with the attributes met outside the intent when it does.
bool TLatticeBuilder::ColumnBitsPay(std::span<const int32_t> AExt, const TWord *AIntent, int32_t AIntentSize,
                                    TScratch &S) const
{
  const int32_t W = R.W;
  if (R.NW == 0 || W > 4 || AExt.size() < 64)
    return false;
  const int64_t span = AExt.back() / 64 - AExt.front() / 64 + 1;
  int64_t rowWork = -int64_t(AExt.size()) * AIntentSize;
  for (int32_t o : AExt)
    rowWork += R.RowSize(o);
  // A first look without the pass over the rows: too dear even if only a quarter of the
  // attributes outside the intent occur.
  if (int64_t(R.M - AIntentSize) * span > 4 * rowWork)
    return false;
  TWord met[4] = {0, 0, 0, 0};
  for (int32_t o : AExt)
    for (int32_t w = 0; w < W; w++)
      met[w] |= R.Row(o)[w];
  int64_t count = 0;
  for (int32_t w = 0; w < W; w++)
    count += std::popcount(met[w] &= ~AIntent[w]);
  if (count * span > rowWork)
    return false;
  S.Touched.clear();
  for (int32_t w = 0; w < W; w++)
    for (TWord bits = met[w]; bits; bits &= bits - 1)
      S.Touched.push_back(w * 64 + std::countr_zero(bits));
  return true;
}

// Covers as below, with ranks, column comparisons and containment taken on object bitsets
// over the extent's words instead of per-object lists: large extents cost a word per 64 objects.
void TLatticeBuilder::CoversByColumnBits(std::span<const int32_t> AExt, const TWord *AIntent, TScratch &S,
                                         TItem &AItem) const
{
  const int32_t W = R.W;
  const int32_t extSize = int32_t(AExt.size());
  const int32_t from = AExt.front() / 64, span = AExt.back() / 64 - from + 1;
  if (S.ExtBits.size() < size_t(R.NW))
    S.ExtBits.assign(size_t(R.NW), 0);
  TWord *eb = S.ExtBits.data();
  for (int32_t o : AExt)
    eb[o / 64] |= TWord(1) << (o % 64);
  int32_t *rank = S.Rank.data();
  ColumnRanks(R, eb, from, span, S.Touched, rank);
  SortByFallingRank(S, rank, extSize);
  S.CandBits.resize(size_t(span));
  TWord *cand = S.CandBits.data();
  // The candidate's words [lo, hi) hold all its members: containment and equal columns of
  // equal rank need no look outside them.
  int32_t lo = 0, hi = 0;
  size_t accepted = 0;
  auto inside = [&](int32_t g, int32_t) {
    const TWord *col = R.Col(g) + from;
    for (int32_t w = 0; w < span; w++)
      cand[w] = col[w] & eb[from + w];
    lo = 0;
    hi = span;
    while (hi > 0 && cand[hi - 1] == 0)
      hi--;
    while (lo < hi && cand[lo] == 0)
      lo++;
    for (size_t f = 0; f < accepted; f++) {
      const TWord *acc = S.AccBits.data() + f * size_t(span);
      int32_t w = lo;
      while (w < hi && (cand[w] & ~acc[w]) == 0)
        w++;
      if (w == hi)
        return true;
    }
    return false;
  };
  auto sameColumn = [&](int32_t a, int32_t) {
    const TWord *other = R.Col(a) + from;
    int32_t w = lo;
    while (w < hi && (other[w] & eb[from + w]) == cand[w])
      w++;
    return w == hi;
  };
  auto accept = [&](int32_t, int32_t r, const TWord *y) {
    if (S.AccBits.size() < (accepted + 1) * size_t(span))
      S.AccBits.resize((accepted + 1) * size_t(span));
    std::memcpy(S.AccBits.data() + accepted * size_t(span), cand, size_t(span) * sizeof(TWord));
    accepted++;
    Emit(AItem, y, size_t(r), [&] {
      const size_t at = AItem.Objs.size();
      AItem.Objs.resize(at + size_t(r));
      int32_t *out = AItem.Objs.data() + at;
      for (int32_t w = lo; w < hi; w++)
        for (TWord bits = cand[w]; bits; bits &= bits - 1)
          *out++ = (from + w) * 64 + std::countr_zero(bits);
    });
  };
  WalkGroups(S, rank, AIntent, W, inside, sameColumn, accept);
  for (int32_t o : AExt)
    eb[o / 64] = 0;
  for (int32_t a : S.Touched) {
    rank[a] = 0;
    S.Used[size_t(a)] = 0;
  }
}

// Lower covers of one concept in the walk's order: falling rank, then smallest attribute of
// the group. Attributes with equal columns on the extent form one group; a group's extent is
// a cover unless it lies inside a cover of larger rank accepted before.
void TLatticeBuilder::Covers(int32_t AIndex, TScratch &S, TItem &AItem) const
{
  const std::span<const int32_t> ext = FExtents[size_t(AIndex)];
  const TWord *intent = IntentOf(AIndex);
  const int32_t W = R.W;
  AItem.Cands.clear();
  AItem.Intents.clear();
  AItem.Objs.clear();
  auto emit = [&](const TWord *AIntentWords, const int32_t *AObjs, size_t ACount) {
    Emit(AItem, AIntentWords, ACount, [&] { AItem.Objs.insert(AItem.Objs.end(), AObjs, AObjs + ACount); });
  };
  const int32_t extSize = int32_t(ext.size());
  if (extSize == FBottomSize + 1) {
    // Only the bottom lies below: the objects that have every attribute.
    S.Touched.clear();
    for (int32_t o : ext)
      if (R.RowSize(o) == R.M)
        S.Touched.push_back(o);
    S.Y.assign(size_t(W), 0);
    for (int32_t a = 0; a < R.M; a++)
      S.Y[size_t(a / 64)] |= TWord(1) << (a % 64);
    emit(S.Y.data(), S.Touched.data(), S.Touched.size());
    S.Touched.clear();
    return;
  }
  // Columns restricted to the extent: a bucket of |extent| slots per attribute when that fits,
  // otherwise a counting sort (ranks first, then the object lists). Rows are walked as bitsets
  // with the intent masked out (W words per object) or as lists (the whole row).
  int32_t *rank = S.Rank.data();
  S.Touched.clear();
  int32_t intentSize = 0;
  for (int32_t w = 0; w < W; w++)
    intentSize += std::popcount(intent[w]);
  if (ColumnBitsPay(ext, intent, intentSize, S)) {
    CoversByColumnBits(ext, intent, S, AItem);
    return;
  }
  const bool bitRows = W <= 4 || W <= intentSize;
  auto forOutside = [&](int32_t o, auto &&AFn) {
    if (bitRows) {
      const TWord *row = R.Row(o);
      for (int32_t w = 0; w < W; w++)
        for (TWord bits = row[w] & ~intent[w]; bits; bits &= bits - 1)
          AFn(w * 64 + std::countr_zero(bits));
    } else
      for (int32_t k = R.Start[size_t(o)], e = R.Start[size_t(o) + 1]; k < e; k++)
        AFn(R.Attr[size_t(k)]);
  };
  const size_t stride = size_t(extSize);
  const bool buckets = size_t(R.M) * stride <= (size_t(1) << 18);
  int32_t *cols = nullptr;
  if (buckets) {
    if (S.Cols.size() < size_t(R.M) * stride)
      S.Cols.resize(size_t(R.M) * stride);
    cols = S.Cols.data();
    for (int32_t o : ext)
      forOutside(o, [&](int32_t a) {
        const int32_t c = rank[a]++;
        if (c == 0)
          S.Touched.push_back(a);
        cols[size_t(a) * stride + size_t(c)] = o;
      });
  } else {
    for (int32_t o : ext)
      forOutside(o, [&](int32_t a) {
        if (rank[a]++ == 0)
          S.Touched.push_back(a);
      });
  }
  // Intent attributes have full rank and form no group.
  if (!bitRows)
    S.Touched.erase(std::remove_if(S.Touched.begin(), S.Touched.end(),
                                   [&](int32_t a) {
                                     if (rank[a] < extSize)
                                       return false;
                                     rank[a] = 0;
                                     return true;
                                   }),
                    S.Touched.end());
  SortByFallingRank(S, rank, extSize);
  if (!buckets) {
    int32_t total = 0;
    for (int32_t a : S.Touched) {
      S.Start[size_t(a)] = total;
      S.Fill[size_t(a)] = total;
      total += rank[a];
    }
    if (S.Cols.size() < size_t(total))
      S.Cols.resize(size_t(total));
    cols = S.Cols.data();
    int32_t *fill = S.Fill.data();
    for (int32_t o : ext)
      forOutside(o, [&](int32_t a) {
        if (rank[a] > 0)
          cols[fill[a]++] = o;
      });
  }
  auto column = [&](int32_t a) { return buckets ? cols + size_t(a) * stride : cols + S.Start[size_t(a)]; };
  S.Accepted.clear();
  // Inside an accepted cover: the objects' membership masks still share a bit at the end.
  auto inside = [&](int32_t g, int32_t r) {
    const int32_t *E = column(g);
    for (size_t plane = 0; plane * 64 < S.Accepted.size(); plane++) {
      const TWord *member = S.Member.data() + plane * size_t(R.N);
      TWord common = ~TWord(0);
      for (int32_t k = 0; k < r && common; k++)
        common &= member[E[k]];
      if (common != 0)
        return true;
    }
    return false;
  };
  auto sameColumn = [&](int32_t a, int32_t g) {
    return std::memcmp(column(a), column(g), size_t(rank[g]) * sizeof(int32_t)) == 0;
  };
  auto accept = [&](int32_t g, int32_t r, const TWord *y) {
    const int32_t *E = column(g);
    const size_t f = S.Accepted.size();
    S.Accepted.push_back(g);
    if (S.Member.size() < (f / 64 + 1) * size_t(R.N))
      S.Member.resize((f / 64 + 1) * size_t(R.N), 0);
    TWord *member = S.Member.data() + (f / 64) * size_t(R.N);
    for (int32_t k = 0; k < r; k++)
      member[E[k]] |= TWord(1) << (f % 64);
    emit(y, E, size_t(r));
  };
  WalkGroups(S, rank, intent, W, inside, sameColumn, accept);
  for (size_t f = 0; f < S.Accepted.size(); f++) {
    TWord *member = S.Member.data() + (f / 64) * size_t(R.N);
    const int32_t *E = column(S.Accepted[f]);
    for (int32_t k = 0, r = rank[S.Accepted[f]]; k < r; k++)
      member[E[k]] = 0;
  }
  for (int32_t a : S.Touched) {
    rank[a] = 0;
    S.Used[size_t(a)] = 0;
  }
}

void TLatticeBuilder::MakeConcept(int32_t AIndex)
{
  TIntSet objs = TIntSet::FromSorted(FExtents[size_t(AIndex)]);
  FExtents[size_t(AIndex)] = {};
  TIntSet attrs = TIntSet::FromBits(std::span<const uint64_t>(IntentOf(AIndex), size_t(R.W)));
  FConcepts[size_t(AIndex)] = std::make_unique<TKXConcept>(FLat, std::move(objs), std::move(attrs));
  FConcepts[size_t(AIndex)]->Index = AIndex;
}

// Links the covers of concepts AFirst.. in list order. Candidates not listed before the round
// meet in a concurrent table that keeps the smallest ordinal of equal ones, so the first in
// walk order becomes the new concept, as in the serial walk.
void TLatticeBuilder::LinkRound(size_t AFirst, size_t ACount, std::vector<TItem> &AItems)
{
  const int32_t W = R.W;
  FFirstOrd.resize(ACount + 1);
  size_t pending = 0;
  for (size_t i = 0; i < ACount; i++) {
    FFirstOrd[i] = uint32_t(pending);
    pending += AItems[i].Cands.size();
  }
  FFirstOrd[ACount] = uint32_t(pending);
  auto itemOf = [&](uint32_t AOrd) {
    return size_t(std::upper_bound(FFirstOrd.begin(), FFirstOrd.begin() + long(ACount) + 1, AOrd) -
                  FFirstOrd.begin()) -
           1;
  };
  size_t tableSize = 64;
  while (tableSize < pending * 2)
    tableSize *= 2;
  FRoundTable.assign(tableSize, 0);
  FCandSlot.assign(pending, UINT32_MAX);
  const size_t mask = tableSize - 1;
  FPool->For(ACount, 64, [&](size_t i, unsigned) {
    const TItem &item = AItems[i];
    for (size_t c = 0; c < item.Cands.size(); c++) {
      if (item.Cands[c].Existing >= 0)
        continue;
      const uint64_t ord = FFirstOrd[i] + c;
      const TWord *in = item.Intents.data() + c * size_t(W);
      for (size_t sl = item.Cands[c].Hash & mask;; sl = (sl + 1) & mask) {
        std::atomic_ref<uint64_t> slot(FRoundTable[sl]);
        uint64_t v = slot.load(std::memory_order_acquire);
        if (v == 0 && slot.compare_exchange_strong(v, ord + 1, std::memory_order_acq_rel)) {
          FCandSlot[ord] = uint32_t(sl);
          break;
        }
        // A slot once taken keeps candidates of one intent only; its ordinal only falls.
        const size_t j = itemOf(uint32_t(v - 1));
        const TWord *other = AItems[j].Intents.data() + size_t(v - 1 - FFirstOrd[j]) * size_t(W);
        if (SameWords(other, in, W)) {
          while (v > ord + 1 && !slot.compare_exchange_weak(v, ord + 1, std::memory_order_acq_rel))
            ;
          FCandSlot[ord] = uint32_t(sl);
          break;
        }
      }
    }
  });
  // New concepts in walk order: counted per item, numbered by prefix sums; their extents go
  // into one buffer for the round.
  auto isFresh = [&](uint32_t AOrd) {
    return FCandSlot[AOrd] != UINT32_MAX && FRoundTable[FCandSlot[AOrd]] == AOrd + 1;
  };
  FFreshAt.assign(ACount, 0);
  FFreshObjsAt.assign(ACount, 0);
  FFreshRank.resize(pending);
  FPool->For(ACount, 64, [&](size_t i, unsigned) {
    uint32_t count = 0;
    size_t objs = 0;
    for (uint32_t ord = FFirstOrd[i]; ord < FFirstOrd[i + 1]; ord++)
      if (isFresh(ord)) {
        FFreshRank[ord] = count++;
        objs += AItems[i].Cands[ord - FFirstOrd[i]].ObjsCount;
      }
    FFreshAt[i] = count;
    FFreshObjsAt[i] = objs;
  });
  uint32_t fresh = 0;
  size_t freshObjs = 0;
  for (size_t i = 0; i < ACount; i++) {
    fresh += std::exchange(FFreshAt[i], fresh);
    freshObjs += std::exchange(FFreshObjsAt[i], freshObjs);
  }
  const size_t base = FExtents.size();
  FExtents.resize(base + fresh);
  FIntents.resize((base + fresh) * size_t(W));
  FConcepts.resize(base + fresh);
  Reserve(base + fresh);
  auto objs = std::make_unique_for_overwrite<int32_t[]>(freshObjs);
  const size_t listed = FChildList.size();
  for (size_t i = 0; i < ACount; i++)
    FChildStart.push_back(uint32_t(listed + FFirstOrd[i]));
  FChildList.resize(listed + pending);
  // A candidate seen first in the round is the concept numbered for the smallest ordinal of
  // its slot.
  FPool->For(ACount, 64, [&](size_t i, unsigned) {
    const TItem &item = AItems[i];
    int32_t *children = FChildList.data() + listed + FFirstOrd[i];
    for (size_t c = 0; c < item.Cands.size(); c++) {
      if (item.Cands[c].Existing >= 0) {
        children[c] = item.Cands[c].Existing;
        continue;
      }
      const uint32_t first = uint32_t(FRoundTable[FCandSlot[FFirstOrd[i] + c]] - 1);
      const size_t j = first >= FFirstOrd[i] ? i : itemOf(first);
      children[c] = int32_t(base + FFreshAt[j] + FFreshRank[first]);
    }
    size_t f = base + FFreshAt[i];
    int32_t *out = objs.get() + FFreshObjsAt[i];
    for (uint32_t ord = FFirstOrd[i]; ord < FFirstOrd[i + 1]; ord++)
      if (isFresh(ord)) {
        const size_t c = ord - FFirstOrd[i];
        const TCand &cand = item.Cands[c];
        std::copy_n(item.Objs.data() + cand.ObjsAt, cand.ObjsCount, out);
        FExtents[f] = {out, cand.ObjsCount};
        out += cand.ObjsCount;
        std::memcpy(FIntents.data() + f * size_t(W), item.Intents.data() + c * size_t(W),
                    size_t(W) * sizeof(TWord));
        Store(int32_t(f), cand.Hash);
        f++;
      }
  });
  FExtentBuffers.push_back({std::move(objs), base + fresh});
}

// Parents are filled by ranges of the child while every thread scans the index lists in list
// order, so each Parents list keeps the walk's order; the bottom's late parents come last.
void TLatticeBuilder::LinkPointers(int32_t ABottom)
{
  const size_t n = FConcepts.size();
  // The bottom added after the walk was never walked: no children.
  while (FChildStart.size() < n + 1)
    FChildStart.push_back(uint32_t(FChildList.size()));
  const uint32_t *start = FChildStart.data();
  const int32_t *list = FChildList.data();
  std::vector<int32_t> late;
  for (size_t i = 0; i < n; i++)
    if (int32_t(i) != ABottom && start[i] == start[i + 1])
      late.push_back(int32_t(i));
  const unsigned parts = n >= 4096 ? FPool->Threads() : 1;
  FPool->For(parts, parts > 1 ? 1 : 2, [&](size_t t, unsigned) {
    const int32_t lo = int32_t(n * t / parts), hi = int32_t(n * (t + 1) / parts);
    std::vector<int32_t> count(size_t(hi - lo), 0);
    for (size_t e = 0; e < FChildList.size(); e++)
      if (list[e] >= lo && list[e] < hi)
        count[size_t(list[e] - lo)]++;
    for (int32_t c = lo; c < hi; c++)
      FConcepts[size_t(c)]->Parents.reserve(size_t(count[size_t(c - lo)]) + (c == ABottom ? late.size() : 0));
    for (size_t i = 0; i < n; i++)
      for (uint32_t e = start[i]; e < start[i + 1]; e++)
        if (list[e] >= lo && list[e] < hi)
          FConcepts[size_t(list[e])]->Parents.push_back(FConcepts[i].get());
  });
  for (int32_t p : late)
    FConcepts[size_t(ABottom)]->Parents.push_back(FConcepts[size_t(p)].get());
  std::vector<uint8_t> isLate(n, 0);
  for (int32_t p : late)
    isLate[size_t(p)] = 1;
  FPool->For(n, 1024, [&](size_t i, unsigned) {
    TKXConcept &c = *FConcepts[i];
    c.Children.reserve(start[i + 1] - start[i] + isLate[i]);
    for (uint32_t e = start[i]; e < start[i + 1]; e++)
      c.Children.push_back(FConcepts[size_t(list[e])].get());
    if (isLate[i])
      c.Children.push_back(FConcepts[size_t(ABottom)].get());
  });
}

std::vector<std::unique_ptr<TKXConcept>> TLatticeBuilder::Run(const TMyProgressProc &AProgress,
                                                              int32_t &ABottom)
{
  const int32_t W = R.W;
  TWorkPool pool(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  FPool = &pool;
  std::vector<TWord> full(size_t(W), 0);
  for (int32_t a = 0; a < R.M; a++)
    full[size_t(a / 64)] |= TWord(1) << (a % 64);
  std::vector<TWord> top = full;
  for (int32_t o = 0; o < R.N; o++)
    for (int32_t w = 0; w < W; w++)
      top[size_t(w)] &= R.Row(o)[w];
  std::vector<int32_t> bottomObjs;
  for (int32_t o = 0; o < R.N; o++)
    if (R.RowSize(o) == R.M)
      bottomObjs.push_back(o);
  FBottomSize = int32_t(bottomObjs.size());
  {
    std::vector<int32_t> all(size_t(R.N));
    for (int32_t o = 0; o < R.N; o++)
      all[size_t(o)] = o;
    Add(top.data(), all.data(), all.size());
  }
  std::vector<TScratch> scratch(pool.Threads());
  for (TScratch &s : scratch) {
    s.Rank.assign(size_t(R.M), 0);
    s.Start.assign(size_t(R.M), 0);
    s.Fill.assign(size_t(R.M), 0);
    s.Used.assign(size_t(R.M), 0);
  }
  std::vector<TItem> items;
  const size_t maxRound = 8192;
  for (size_t k = 0; k < FExtents.size();) {
    const size_t count = std::min(FExtents.size() - k, maxRound);
    if (items.size() < count)
      items.resize(count);
    // Small batches: the cost of a concept varies with its extent by orders of magnitude.
    FPool->For(
        count, 1,
        [&](size_t i, unsigned t) {
          Covers(int32_t(k + i), scratch[t], items[i]);
          MakeConcept(int32_t(k + i));
        },
        8);
    LinkRound(k, count, items);
    // Item buffers are reused from round to round; large ones from the top levels are not
    // kept for the rest of the walk.
    for (size_t i = 0; i < count; i++)
      if (items[i].Objs.capacity() > 4096)
        std::vector<int32_t>().swap(items[i].Objs);
    k += count;
    while (!FExtentBuffers.empty() && FExtentBuffers.front().End <= k)
      FExtentBuffers.pop_front();
    if (AProgress)
      AProgress(int32_t(k), int32_t(FExtents.size()));
  }
  // The bottom with an empty extent is reached only from one-object concepts; when the walk
  // never met it, it comes last.
  ABottom = Find(full.data(), HashWords(full.data(), W));
  if (ABottom < 0) {
    ABottom = Add(full.data(), bottomObjs.data(), bottomObjs.size());
    MakeConcept(ABottom);
  }
  LinkPointers(ABottom);
  return std::move(FConcepts);
}

} // namespace

// ---- Lattice

TKXLattice::TKXLattice()
  : FInitialContext(std::make_unique<TKXContext>()),
    FContext(std::make_unique<TKXSubContext>(FInitialContext.get()))
{}

TKXLattice::~TKXLattice() = default;

void TKXLattice::Clear()
{
  Concepts.clear();
  FRoot = nullptr;
  FBottom = nullptr;
}

void TKXLattice::DoChange()
{
  if (FOnChange)
    FOnChange(this);
}

void TKXLattice::InstallInitialContext(TKXContext &&ACon, const TMyProgressProc &AProgress)
{
  *FInitialContext = std::move(ACon);
  FReadyInitialCon = true;
  FContext->Clear();
  FillFullSubs();
  ChangeContext(AProgress);
}

void TKXLattice::LoadConFromFile(const std::string &Path, TContextFileType AConFileType,
                                 const TMyProgressProc &AProgress)
{
  if (AConFileType != CFT_CXT && AConFileType != CFT_CSV)
    return;
  TKXContext con;
  if (AConFileType == CFT_CXT)
    con.LoadFromCXT(Path);
  else
    con.LoadFromCSV(Path);
  InstallInitialContext(std::move(con), AProgress);
}

void TKXLattice::LoadConFromQueryFile(const std::string &Path, const TMyProgressProc &AProgress)
{
  LoadConFromFile(Path, CFT_CXT, AProgress);
}

void TKXLattice::GenerateRandomContext(int32_t AObjsCount, int32_t AAttrsCount, double ADens,
                                       const TMyProgressProc &AProgress)
{
  TKXContext con;
  con.GenerateRndContext(AObjsCount, AAttrsCount, ADens);
  InstallInitialContext(std::move(con), AProgress);
}

void TKXLattice::LoadAsContext(const TKXContext &ACon, const TMyProgressProc &AProgress)
{
  TKXContext con(ACon);
  Clear();
  InstallInitialContext(std::move(con), AProgress);
}

void TKXLattice::LoadAsSubContext(const TKXContext &ACon, const TIntSet &AAttrsSet, const TIntSet &AObjsSet,
                                  const TMyProgressProc &AProgress)
{
  TKXContext con;
  con.LoadAsSubContext(ACon, AAttrsSet, AObjsSet);
  Clear();
  InstallInitialContext(std::move(con), AProgress);
}

void TKXLattice::SaveConToFile(const std::string &Path) const
{
  FInitialContext->SaveToFile(Path);
}

void TKXLattice::SaveLatToFile(const std::string &Path, TLatticeFileType ALatFileType) const
{
  if (ALatFileType == LFT_XGMML)
    SaveLatToXGMML(Path);
  else if (ALatFileType == LFT_EMF)
    SaveLatToEMF(Path);
}

void TKXLattice::ChangeContext(const TMyProgressProc &AProgress)
{
  if (!FReadyInitialCon) {
    FContext->Clear();
    return;
  }
  FContext->Update();
  ContextChanged(AProgress);
}

void TKXLattice::ContextChanged(const TMyProgressProc &AProgress)
{
  LatObjsCount = FContext->ObjsCount();
  LatAttrsCount = FContext->AttrsCount();
  FReadyCon = FReadyInitialCon;
  if (FReadyLat)
    Generate(AProgress);
  DoChange();
}

void TKXLattice::FillFullSubs()
{
  for (int32_t a = 0; a < FInitialContext->AttrsCount(); a++)
    FContext->SubAttrsInds().push_back(a);
  for (int32_t o = 0; o < FInitialContext->ObjsCount(); o++)
    FContext->SubObjsInds().push_back(o);
}

void TKXLattice::Generate(const TMyProgressProc &AProgress)
{
  Clear();
  LatObjsCount = FContext->ObjsCount();
  LatAttrsCount = FContext->AttrsCount();
  int32_t bottom = 0;
  try {
    Concepts = TLatticeBuilder(this, *FContext).Run(AProgress, bottom);
  } catch (...) {
    // The concepts are gone (out of memory, or a failing progress callback): holders of
    // concept references must hear of it.
    Clear();
    DoChange();
    throw;
  }
  FRoot = Concepts.front().get();
  FBottom = Concepts[size_t(bottom)].get();
  FReadyLat = true;
  DoChange();
}

int32_t TKXLattice::FindConceptByAttr(int32_t AAttrInd) const
{
  const TKXConcept *best = nullptr;
  for (const auto &c : Concepts)
    if ((!best || c->Level < best->Level) && c->Attrs.Contains(AAttrInd))
      best = c.get();
  return best ? best->Index : -1;
}

int32_t TKXLattice::FindConceptByObj(int32_t AObjInd) const
{
  const TKXConcept *best = nullptr;
  for (const auto &c : Concepts)
    if ((!best || c->Level > best->Level) && c->Objs.Contains(AObjInd))
      best = c.get();
  return best ? best->Index : -1;
}

std::string TKXLattice::AttrsSetToStrNames(const TIntSet &ASet) const
{
  return JoinNames(ASet, [this](int32_t a) { return GetAttr(a); });
}

std::string TKXLattice::GetObj(int32_t Ind) const
{
  return FContext->GetObj(Ind)->Name();
}

std::string TKXLattice::GetAttr(int32_t Ind) const
{
  return FContext->GetAttr(Ind)->Name();
}

// ---- Lattice output

// Written directly, element by element: the values are digits, commas and blanks and need no
// escaping, so the lattice of a million concepts streams without a tree or per-value work.
void TKXLattice::WriteXGMML(std::ostream &AOut) const
{
  std::string buf;
  buf.reserve(1 << 16);
  auto flush = [&]() {
    AOut.write(buf.data(), std::streamsize(buf.size()));
    buf.clear();
  };
  auto number = [&](int64_t v) {
    char digits[24];
    buf.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  buf += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<!DOCTYPE graph PUBLIC \"-//John Punin//DTD graph description//EN\" "
         "\"http://www.cs.rpi.edu/~puninj/XGMML/xgmml.dtd\">\n";
  if (Concepts.empty()) {
    buf += "<graph directed=\"1\"/>\n";
    flush();
    return;
  }
  buf += "<graph directed=\"1\">\n";
  for (const auto &c : Concepts) {
    buf += "  <node id=\"";
    number(c->Index);
    buf += "\">\n    <att name=\"extent\" value=\"";
    buf += c->ObjsIndsToString();
    buf += "\"/>\n    <att name=\"intent\" value=\"";
    buf += c->AttrsIndsToString();
    buf += "\"/>\n  </node>\n";
    if (buf.size() >= (1 << 16))
      flush();
  }
  for (const auto &c : Concepts)
    for (const TKXConcept *child : c->Children) {
      buf += "  <edge source=\"";
      number(c->Index);
      buf += "\" target=\"";
      number(child->Index);
      buf += "\"/>\n";
      if (buf.size() >= (1 << 16))
        flush();
    }
  buf += "</graph>\n";
  flush();
}

std::string TKXLattice::AsXML() const
{
  std::ostringstream out;
  WriteXGMML(out);
  return std::move(out).str();
}

void TKXLattice::SaveLatToXGMML(const std::string &Path) const
{
  SaveFileAtomically(Path, [this](std::ostream &AOut) { WriteXGMML(AOut); });
}
