#pragma once

// Contexts: the incidence, named elements and selections of them.

#include "core/mksetint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A named element of a context.
class TKXElement {
public:
  explicit TKXElement(std::string AId) : Fid(std::move(AId)) {}
  virtual ~TKXElement() = default;

  const std::string &id() const { return Fid; }
  void setId(std::string AId) { Fid = std::move(AId); }
  std::string Name() const { return GetName(); }
  void SetNameText(const std::string &AName) { SetName(AName); }

  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string &AName) = 0;

protected:
  std::string Fid;
};

class TKXObject : public TKXElement {
public:
  using TKXElement::TKXElement;
  std::string GetName() const override { return Fid; }
  void SetName(const std::string &AName) override { Fid = AName; }
};

class TKXAttribute : public TKXElement {
public:
  using TKXElement::TKXElement;
  std::string GetName() const override { return Fid; }
  void SetName(const std::string &AName) override { Fid = AName; }
};

using TIntSetMat = std::vector<TIntSet>;

// The incidence relation: row r holds the attribute indices of object r.
// Index arguments of the cell accessors and derivation operators are not checked.
class TKXContextBase {
public:
  TKXContextBase() = default;
  virtual ~TKXContextBase() = default;
  TKXContextBase(const TKXContextBase &) = default;
  TKXContextBase &operator=(const TKXContextBase &) = default;
  TKXContextBase(TKXContextBase &&) = default;
  TKXContextBase &operator=(TKXContextBase &&) = default;

  const TIntSetMat &Mat() const { return FMat; }
  int32_t ObjsCount() const { return FObjsCount; }
  // Ignored when negative or unchanged; shrinking drops rows, growing appends empty rows.
  void SetObjsCount(int32_t ACount);
  int32_t AttrsCount() const { return FAttrsCount; }
  // Ignored when negative or unchanged; shrinking drops the indices from every row.
  void SetAttrsCount(int32_t ACount);

  bool GetElem(int32_t r, int32_t c) const { return FMat[size_t(r)].Contains(c); }
  void SetElem(int32_t r, int32_t c, bool Value);
  void ElemInvert(int32_t r, int32_t c) { FMat[size_t(r)].Invert(c); }

  virtual void Clear();
  // Structural edits return false and change nothing when an index is out of range.
  virtual bool RemoveAttr(int32_t AInd);
  virtual bool InsertAttr(int32_t AInd);
  virtual bool RemoveObj(int32_t AInd);
  virtual bool InsertObj(int32_t AInd);
  virtual bool MoveAttr(int32_t AInd, int32_t ANewInd);
  virtual bool MoveObj(int32_t AInd, int32_t ANewInd);

  // {0 .. AttrsCount-1}
  TIntSet FullAttrSet() const;
  // Union of the rows of AObjs (empty for no objects).
  TIntSet GenOccurringAttrs(const TIntSet &AObjs) const;
  // Intersection of the rows of AObjs; empty when AObjs is empty.
  TIntSet GenCommonAttrs(const TIntSet &AObjs) const;
  // Intersection of all rows containing Attrs, starting from all attributes.
  TIntSet GenClosureAttrs(const TIntSet &Attrs) const;
  // Objects whose row contains Attr.
  TIntSet GenObjsForAttr(int32_t Attr) const;
  // Objects whose row contains every member of Attrs (all objects for an empty set).
  TIntSet GenCommonObjs(const TIntSet &Attrs) const;
  // Objects of AExtent (a concept's extent) whose row contains every member of Attrs.
  TIntSet GenObjsForAttrsInExtent(const TIntSet &AExtent, const TIntSet &Attrs) const;
  // ARanks[a] = number of objects of AObjs that have attribute a; length AttrsCount.
  void CalcRanksForObjs(const TIntSet &AObjs, TIntArr &ARanks) const;
  // Replaces the incidence by round(cells * ADens) + 1 random cells (every cell when that
  // reaches the cell count); the generator is seeded from the clock.
  void RandomFillMat(double ADens);

protected:
  int32_t FObjsCount = 0;
  int32_t FAttrsCount = 0;
  TIntSetMat FMat;
};

// A context with named objects and attributes. After each public operation Objects() has
// ObjsCount() and Attributes() AttrsCount() entries (the count setters change only the matrix).
class TKXContext : public TKXContextBase {
public:
  TKXContext() = default;
  TKXContext(const TKXContext &ACon) : TKXContextBase() { Assign(ACon); }
  TKXContext &operator=(const TKXContext &ACon)
  {
    if (this != &ACon)
      Assign(ACon);
    return *this;
  }
  TKXContext(TKXContext &&) = default;
  TKXContext &operator=(TKXContext &&) = default;

  std::vector<std::unique_ptr<TKXObject>> &Objects() { return FObjects; }
  const std::vector<std::unique_ptr<TKXObject>> &Objects() const { return FObjects; }
  std::vector<std::unique_ptr<TKXAttribute>> &Attributes() { return FAttributes; }
  const std::vector<std::unique_ptr<TKXAttribute>> &Attributes() const { return FAttributes; }
  void AddObject(std::string AName) { FObjects.push_back(std::make_unique<TKXObject>(std::move(AName))); }
  void AddAttribute(std::string AName)
  {
    FAttributes.push_back(std::make_unique<TKXAttribute>(std::move(AName)));
  }

  void Clear() override;
  // A new column or row gets the name "a"/"o" followed by AInd+1; other names are not renumbered.
  bool InsertAttr(int32_t AInd) override;
  bool InsertObj(int32_t AInd) override;
  bool RemoveAttr(int32_t AInd) override;
  bool RemoveObj(int32_t AInd) override;
  bool MoveAttr(int32_t AInd, int32_t ANewInd) override;
  bool MoveObj(int32_t AInd, int32_t ANewInd) override;

  void Assign(const TKXContext &ACon);
  // Becomes the part of ACon selected by the two sets, renumbered in ascending order.
  void LoadAsSubContext(const TKXContext &ACon, const TIntSet &AAttrsSet, const TIntSet &AObjsSet);
  // Names "o1".."oN" and "a1".."aM", no incidence.
  void GenerateStdObjsAttrs(int32_t AObjsCount, int32_t AAttrsCount);
  // Standard names, then RandomFillMat(ADens) when ADens > 0; always true.
  bool GenerateRndContext(int32_t AObjsCount, int32_t AAttrsCount, double ADens);

  // Context files. Each returns true or throws (std::runtime_error) and then leaves the
  // context as it was before the call.
  bool LoadFromCXT(const std::string &Path);
  bool LoadFromCSV(const std::string &Path);
  bool SaveToFile(const std::string &Path) const;

private:
  std::vector<std::unique_ptr<TKXObject>> FObjects;
  std::vector<std::unique_ptr<TKXAttribute>> FAttributes;
};

// A view selecting objects and attributes of an initial context (not owned) through two index
// lists; its own matrix holds the selection renumbered from 0 and is rebuilt by Update().
class TKXSubContext : public TKXContextBase {
public:
  TKXSubContext() = default;
  explicit TKXSubContext(TKXContext *AInitialContext) : FCon(AInitialContext) {}

  TKXContext *InitialContext() const { return FCon; }
  void SetInitialContext(TKXContext *ACon) { FCon = ACon; }
  std::vector<int32_t> &SubObjsInds() { return FSubObjsInds; }
  const std::vector<int32_t> &SubObjsInds() const { return FSubObjsInds; }
  std::vector<int32_t> &SubAttrsInds() { return FSubAttrsInds; }
  const std::vector<int32_t> &SubAttrsInds() const { return FSubAttrsInds; }
  int32_t InitialObjsCount() const { return FCon ? FCon->ObjsCount() : 0; }
  int32_t InitialAttrsCount() const { return FCon ? FCon->AttrsCount() : 0; }

  void Clear() override;
  void Update();
  bool InsertAttr(int32_t) override { return false; }
  bool InsertObj(int32_t) override { return false; }
  bool RemoveAttr(int32_t) override { return false; }
  bool RemoveObj(int32_t) override { return false; }

  // The initial context's element behind a sub-context index; std::out_of_range when invalid.
  TKXObject *GetObj(int32_t Ind) const;
  TKXAttribute *GetAttr(int32_t Ind) const;

  // The selection as a small XML document.
  std::string AsXML() const;
  // Writes the selection as CXT; throws std::runtime_error when the file cannot be written.
  bool SaveToFile(const std::string &Path) const;

private:
  TKXContext *FCon = nullptr;
  std::vector<int32_t> FSubObjsInds;
  std::vector<int32_t> FSubAttrsInds;
};

// "{}" or "{m1,m2,...}" with every member plus 1.
std::string IntSetToText(const TIntSet &ASet);
// Appends every member plus 1, joined by ", " (nothing for an empty set).
void AppendIndsText(std::string &AOut, const TIntSet &ASet);
// As IntSetToText, cut after a whole member once longer than 252 characters, ending "...}".
std::string IntSetToShortText(const TIntSet &ASet);

enum TContextFileType { CFT_CXT, CFT_CSV };

// The lattice of a sub-context, kept here for the files that still include this header alone.
#include "core/KXLattice.h"
