#include "engine/PasDebugger.h"

#include "engine/PasExec.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

constexpr int MaxItems = 100;

const TValue &Unboxed(const TValue &AValue, bool ABoxed)
{
  return ABoxed && AValue.R ? AValue.R.As<TBox>()->V : AValue;
}

// Like ValueToText, but strings are quoted, objects show their class and long arrays are cut,
// so that a huge value costs no more than its first items.
QString DebugText(const TValue &AValue, const TPasType *AType)
{
  if (!AType)
    return QString();
  switch (AType->Kind) {
  case TTypeKind::Str:
  case TTypeKind::Char: return u'\'' + AValue.S + u'\'';
  case TTypeKind::Variant:
    return AValue.K == TVK::Str ? u'\'' + AValue.S + u'\'' : ValueToText(AValue, AType);
  case TTypeKind::Class:
    if (auto *inst = AValue.R.As<TInstance>())
      return u'(' + inst->Class->Name + u')';
    return QStringLiteral("nil");
  case TTypeKind::Interface:
    if (auto *ref = AValue.R.As<TIntfObj>())
      return u'(' + ref->Obj.As<TInstance>()->Class->Name + u')';
    return QStringLiteral("nil");
  case TTypeKind::Array:
  case TTypeKind::DynArray: {
    QStringList items;
    if (auto *a = AValue.R.As<TArrayObj>()) {
      const size_t n = std::min(a->Items.size(), size_t(MaxItems));
      for (size_t i = 0; i < n; ++i)
        items << DebugText(a->Items[i], AType->Elem);
      if (a->Items.size() > n)
        items << QStringLiteral("...");
    }
    return u'[' + items.join(QStringLiteral(", ")) + u']';
  }
  case TTypeKind::Record: {
    QStringList items;
    if (auto *r = AValue.R.As<TRecordObj>())
      for (size_t i = 0; i < AType->Fields.size() && i < r->Fields.size(); ++i)
        items << AType->Fields[i].Name + QStringLiteral(": ") +
                     DebugText(r->Fields[i], AType->Fields[i].Type);
    return u'(' + items.join(QStringLiteral("; ")) + u')';
  }
  default: return ValueToText(AValue, AType);
  }
}

struct TEvalError {
  QString Message, Class;
};

// Finds the value a variable path names in the innermost frame, then in the globals.
class TPathEval {
public:
  explicit TPathEval(const TExec &AEx) : FEx(AEx) {}

  void Eval(const QString &AText, const TValue *&AValue, const TPasType *&AType)
  {
    FText = AText.trimmed();
    FPos = 0;
    Root(Ident(), AValue, AType);
    while (FPos < FText.size()) {
      const QChar c = FText[FPos++];
      if (c == u'.')
        Member(Ident(), AValue, AType);
      else if (c == u'[')
        Index(AValue, AType);
      else
        Syntax();
    }
  }

private:
  [[noreturn]] void Syntax()
  {
    throw TEvalError{QStringLiteral("Syntax error in expression"), QStringLiteral("Exception")};
  }
  void SkipSpaces()
  {
    while (FPos < FText.size() && FText[FPos].isSpace())
      ++FPos;
  }
  QString Ident()
  {
    SkipSpaces();
    const qsizetype start = FPos;
    while (FPos < FText.size() && (FText[FPos].isLetterOrNumber() || FText[FPos] == u'_'))
      ++FPos;
    if (FPos == start || FText[start].isDigit())
      Syntax();
    const QString name = FText.mid(start, FPos - start);
    SkipSpaces();
    return name;
  }
  void Root(const QString &AName, const TValue *&AValue, const TPasType *&AType)
  {
    if (!FEx.CallStack.empty()) {
      const TFrameRec &f = FEx.CallStack.back();
      for (const TLocalInfo &l : f.Routine->Locals)
        if (l.Name.compare(AName, Qt::CaseInsensitive) == 0) {
          AValue = &Unboxed(f.FP[l.Slot], l.Boxed);
          AType = l.Type;
          return;
        }
      if (f.Routine->SelfSlot >= 0 && f.Routine->Owner) {
        const TClassInfo *owner = f.Routine->Owner;
        const TValue &self = f.FP[f.Routine->SelfSlot];
        if (AName.compare(QStringLiteral("Self"), Qt::CaseInsensitive) == 0 && !owner->IsRecord) {
          AValue = &self;
          AType = owner->Type;
          return;
        }
        if (!owner->IsRecord && self.R.As<TInstance>()) {
          AValue = &self;
          AType = owner->Type;
          if (TryMember(AName, AValue, AType))
            return;
        }
      }
    }
    for (const TLocalInfo &l : FEx.Prog.Globals)
      if (l.Name.compare(AName, Qt::CaseInsensitive) == 0) {
        AValue = &FEx.Globals[l.Slot];
        AType = l.Type;
        return;
      }
    throw TEvalError{QStringLiteral("Unknown name \"%1\"").arg(AName), QStringLiteral("Exception")};
  }
  bool TryMember(const QString &AName, const TValue *&AValue, const TPasType *&AType)
  {
    if (AType->Kind == TTypeKind::Record) {
      auto *r = AValue->R.As<TRecordObj>();
      for (size_t i = 0; i < AType->Fields.size(); ++i)
        if (AType->Fields[i].Name.compare(AName, Qt::CaseInsensitive) == 0 && r && i < r->Fields.size()) {
          AValue = &r->Fields[i];
          AType = AType->Fields[i].Type;
          return true;
        }
      return false;
    }
    if (AType->Kind == TTypeKind::Class) {
      auto *inst = AValue->R.As<TInstance>();
      if (!inst)
        throw TEvalError{QStringLiteral("Object not instantiated"), QStringLiteral("Exception")};
      const std::vector<TFieldDef> &fields = inst->Class->Fields;
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(AName, Qt::CaseInsensitive) == 0 && i < inst->Fields.size()) {
          AValue = &inst->Fields[i];
          AType = fields[i].Type;
          return true;
        }
    }
    return false;
  }
  void Member(const QString &AName, const TValue *&AValue, const TPasType *&AType)
  {
    if (!TryMember(AName, AValue, AType))
      throw TEvalError{QStringLiteral("Unknown member \"%1\"").arg(AName), QStringLiteral("Exception")};
  }
  void Index(const TValue *&AValue, const TPasType *&AType)
  {
    SkipSpaces();
    const qsizetype start = FPos;
    if (FPos < FText.size() && FText[FPos] == u'-')
      ++FPos;
    while (FPos < FText.size() && FText[FPos].isDigit())
      ++FPos;
    bool ok = false;
    const int64_t index = FText.mid(start, FPos - start).toLongLong(&ok);
    SkipSpaces();
    if (!ok || FPos >= FText.size() || FText[FPos] != u']')
      Syntax();
    ++FPos;
    if (AType->Kind != TTypeKind::Array && AType->Kind != TTypeKind::DynArray)
      throw TEvalError{QStringLiteral("Not an array"), QStringLiteral("Exception")};
    auto *a = AValue->R.As<TArrayObj>();
    const int64_t i = AType->Kind == TTypeKind::Array ? index - AType->Low : index;
    if (!a || i < 0 || i >= int64_t(a->Items.size()))
      throw TEvalError{QStringLiteral("Index out of range"), QStringLiteral("ERangeError")};
    AValue = &a->Items[size_t(i)];
    AType = AType->Elem;
  }

  const TExec &FEx;
  QString FText;
  qsizetype FPos = 0;
};

} // namespace

bool TPasBreakpoint::operator<(const TPasBreakpoint &A) const
{
  const int c = Unit.compare(A.Unit, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : Line < A.Line;
}

QList<int> BreakpointableLines(const TPasProgram &AProgram, const QString &AUnit)
{
  std::set<int> lines;
  for (const auto &node : AProgram.Data().Nodes)
    if (auto *s = dynamic_cast<const TStmt *>(node.get());
        s && !s->Silent && s->Pos.Line > 0 && s->Pos.File.compare(AUnit, Qt::CaseInsensitive) == 0)
      lines.insert(s->Pos.Line);
  return QList<int>(lines.begin(), lines.end());
}

TPasDebugger::TPasDebugger(std::shared_ptr<const TPasProgram> AProgram) : FProgram(std::move(AProgram))
{
  FControl.SetHook([this](TPasDebugEvent AEvent, const TPasDebugContext &ACtx) { OnHook(AEvent, ACtx); },
                   PasDebugStatement);
  FControl.DebugMessage = [this](const QString &AMessage) {
    if (OnDebugMessage)
      OnDebugMessage(AMessage);
  };
}

TPasDebugger::~TPasDebugger() = default;

void TPasDebugger::AddBreakpoint(const QString &AUnit, int ALine)
{
  FBreakpoints.insert({AUnit, ALine});
}

void TPasDebugger::RemoveBreakpoint(const QString &AUnit, int ALine)
{
  FBreakpoints.erase({AUnit, ALine});
}

void TPasDebugger::ClearBreakpoints()
{
  FBreakpoints.clear();
}

void TPasDebugger::SetState(TPasDebugState AState)
{
  FState = AState;
  if (OnStateChanged)
    OnStateChanged(AState);
}

TPasRunResult TPasDebugger::BeginDebug()
{
  if (FState == TPasDebugState::Running || FState == TPasDebugState::Paused)
    return {};
  FCommand = CmdNone;
  FStepMode = CmdNone;
  FSuspend = false;
  if (QCoreApplication::instance())
    FControl.SetPoll([] { QCoreApplication::processEvents(); }, PollIntervalMs);
  else
    FControl.SetPoll({}, 0);
  SetState(TPasDebugState::Running);
  TPasRunResult result = FProgram->Run(&FControl, OnOutput);
  FPaused = nullptr;
  SetState(TPasDebugState::Done);
  return result;
}

void TPasDebugger::EndDebug()
{
  if (FState == TPasDebugState::Paused)
    Command(CmdEnd);
  else if (FState == TPasDebugState::Running)
    FControl.Abort();
  else if (FState == TPasDebugState::Done)
    SetState(TPasDebugState::Idle);
}

void TPasDebugger::Suspend()
{
  if (FState == TPasDebugState::Running)
    FSuspend = true;
}

void TPasDebugger::Resume()
{
  Command(CmdResume);
}
void TPasDebugger::StepInto()
{
  Command(CmdInto);
}
void TPasDebugger::StepOver()
{
  Command(CmdOver);
}
void TPasDebugger::StepOut()
{
  Command(CmdOut);
}

void TPasDebugger::Command(TCommand ACmd)
{
  if (FState != TPasDebugState::Paused || FCommand != CmdNone)
    return;
  FCommand = ACmd;
  if (FLoop)
    FLoop->quit();
}

bool TPasDebugger::AtBreakpoint(const TSourcePos &APos) const
{
  return !FBreakpoints.empty() && FBreakpoints.count({APos.File, APos.Line}) > 0;
}

void TPasDebugger::OnHook(TPasDebugEvent AEvent, const TPasDebugContext &ACtx)
{
  if (AEvent != PasDebugStatement)
    return;
  const int depth = int(ACtx.Exec().CallStack.size());
  bool stop = FSuspend || AtBreakpoint(ACtx.Pos());
  switch (FStepMode) {
  case CmdInto: stop = true; break;
  case CmdOver: stop = stop || depth <= FStepDepth; break;
  case CmdOut: stop = stop || depth < FStepDepth; break;
  default: break;
  }
  if (!stop)
    return;
  FSuspend = false;
  FStepMode = CmdNone;
  FCommand = CmdNone;
  FPaused = &ACtx;
  SetState(TPasDebugState::Paused);
  if (FCommand == CmdNone && QCoreApplication::instance()) {
    QEventLoop loop;
    FLoop = &loop;
    while (FCommand == CmdNone)
      loop.exec();
    FLoop = nullptr;
  }
  FPaused = nullptr;
  const TCommand cmd = FCommand == CmdNone ? CmdEnd : FCommand; // nobody can answer: stop
  FCommand = CmdNone;
  if (cmd == CmdEnd) {
    FState = TPasDebugState::Running;
    throw TScriptAbort{QStringLiteral("Script aborted")};
  }
  FStepMode = cmd;
  FStepDepth = depth;
  SetState(TPasDebugState::Running);
}

TSourcePos TPasDebugger::CurrentPos() const
{
  return FPaused ? FPaused->Pos() : TSourcePos{};
}

std::vector<TPasVariable> TPasDebugger::Locals() const
{
  std::vector<TPasVariable> out;
  if (!FPaused)
    return out;
  const TExec &ex = FPaused->Exec();
  auto add = [&](const TLocalInfo &AInfo, const TValue &AValue) {
    out.push_back({AInfo.Name, AInfo.Type ? AInfo.Type->Display() : QString(),
                   DebugText(Unboxed(AValue, AInfo.Boxed), AInfo.Type)});
  };
  if (!ex.CallStack.empty()) {
    const TFrameRec &f = ex.CallStack.back();
    for (const TLocalInfo &l : f.Routine->Locals)
      add(l, f.FP[l.Slot]);
  } else {
    for (const TLocalInfo &l : ex.Prog.Globals)
      add(l, ex.Globals[l.Slot]);
  }
  return out;
}

QStringList TPasDebugger::CallStack() const
{
  QStringList out;
  if (!FPaused)
    return out;
  const TExec &ex = FPaused->Exec();
  for (size_t i = ex.CallStack.size(); i-- > 0;)
    if (const QString name = ex.CallStack[i].Routine->QualifiedName(); !name.isEmpty())
      out << name;
  return out;
}

QString TPasDebugger::Evaluate(const QString &AExpression) const
{
  if (!FPaused)
    return QStringLiteral("(no result)");
  try {
    const TValue *value = nullptr;
    const TPasType *type = nullptr;
    TPathEval(FPaused->Exec()).Eval(AExpression, value, type);
    return DebugText(*value, type);
  } catch (const TEvalError &e) {
    return e.Message + QStringLiteral(" (") + e.Class + u')';
  }
}
