#pragma once

#include "services/KXScriptTypes.h"

#include <QString>

#include <bitset>
#include <vector>

// The kinds of analytic artifact.
enum TAATypeId {
  AAT_Unspec,
  AAT_FCAContext,
  AAT_FCALat,
  AAT_FCAAssoc,
  AAT_FCAImpl,
  AAT_FCADiffContext,
  AAT_Poset,
  AAT_PatternStructure
};
using TAATypes = std::bitset<AAT_PatternStructure + 1>;

// The description of an artifact kind and the kind of scripts that apply to it.
class TAAType {
public:
  QString ShortCaption() const { return FShortCaption; }

  QString FShortCaption;
  QString FLongCaption;
  QString FAuthor;
  QString FComment;
  TScriptType FSType = ST_Unknown;
};

class TAABase;
// Artifacts linked to another one; not owned.
using TAAList = std::vector<TAABase *>;

// An analytic artifact: a node of the graph of analysis results, with parents and children.
class TAABase {
public:
  TAABase() = default;
  virtual ~TAABase() = default;
  TAABase(const TAABase &) = delete;
  TAABase &operator=(const TAABase &) = delete;

  virtual TAAType *AAType() = 0;
  virtual TScriptTypes AvailableScripts() = 0;
  virtual TAATypes AvailableResults() = 0;
  virtual QString GetShortCaption() = 0;
  virtual bool AsXML() = 0;
  virtual bool AsJSON() = 0;

  // The parent or child at AInd (from 0); none for an index outside the list.
  TAABase *AAParent(int AInd) const { return GetParentByInd(AInd); }
  TAABase *AAChild(int AInd) const { return GetChildByInd(AInd); }
  int AAParentsCount() const { return FAAParentsCount; }
  int AAChildrenCount() const { return FAAChildrenCount; }
  // True exactly when the artifact has no parent.
  bool IsRoot() const { return FAAParentsCount == 0; }
  // The description of the artifact's input; empty.
  QString InputDescr() const { return {}; }

protected:
  TAABase *GetParentByInd(int AInd) const;
  TAABase *GetChildByInd(int AInd) const;

  TAAList FAAParents;
  TAAList FAAChildren;
  int FAAParentsCount = 0;
  int FAAChildrenCount = 0;
  TAAType FFFType;
  bool FIsRoot = false;
};
