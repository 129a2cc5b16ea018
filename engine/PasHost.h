#pragma once

// The one header hosts use: compile and run scripts, see their messages and output, stop them,
// and register units of host classes and routines.

#include "engine/PasLexer.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TExec;
class TKXFeedback;
struct TCompileEnv;
struct TNativeCall;
struct TProgramData;

// Folders that scripts may read and write; names cannot leave them through "..", links or look-alike prefixes.
class TPasFileSystem {
public:
  void AddPath(const QString &AFolder); // an empty text adds nothing
  void ClearPaths();
  QStringList Paths() const { return FPaths; }
  // Absolute path of an existing file named relative to an allowed folder (letter case ignored
  // where no exact match exists), or empty when it is outside every allowed folder or missing.
  QString Resolve(const QString &AName) const;
  // Absolute path for a file that may not exist yet: Resolve's answer when it exists, otherwise
  // the name in an existing folder found as Resolve finds files. Empty when outside every allowed
  // folder, when the name is a folder, or when it is a link that Resolve refuses.
  QString ResolveNew(const QString &AName) const;
  // Reads a UTF-8 text found as Resolve finds files; false when not allowed or not readable.
  // Only a regular file of at most MaxTextBytes is read: a FIFO, a device or a larger file is
  // refused without waiting, with the reason in AError.
  bool ReadText(const QString &AName, QString &AText, QString *AResolved = nullptr,
                QString *AError = nullptr) const;
  static constexpr qint64 MaxTextBytes = qint64(64) << 20;

private:
  enum class TFind { File, Folder, Entry };
  QString Find(const QString &AName, TFind AKind) const;
  QStringList FPaths;
};

// One call of a host routine or method, seen by its handler.
class TPasCall {
public:
  explicit TPasCall(TNativeCall &ACall) : FCall(ACall) {}
  int ArgCount() const;
  int64_t ArgInt(int AIndex) const;
  double ArgFloat(int AIndex) const;
  QString ArgStr(int AIndex) const;
  bool ArgBool(int AIndex) const;
  // A Variant argument (or one of any simple type) as Integer (qlonglong), Float, Boolean or
  // String; Unassigned gives a null variant of type std::nullptr_t, an object, array or record an
  // invalid one.
  QVariant ArgVariant(int AIndex) const;
  // The items of an "array of const" or "array of Variant" argument, each as ArgVariant gives it.
  QVariantList ArgVariants(int AIndex) const;
  void *ArgObject(int AIndex) const;        // the host object wrapped by an object argument, or null
  int ArgIndex(const QString &AName) const; // position of a parameter by name, or -1
  void *Self() const;                       // host object of the instance the method runs on
  // Constructors: the host object the new instance wraps and owns (the unit's OnDestroy runs when
  // the instance is freed or released); objects handed out by ResultObject are never owned.
  void SetSelf(void *AExternal);
  void ResultInt(int64_t AValue);
  void ResultFloat(double AValue);
  void ResultStr(const QString &AValue);
  void ResultBool(bool AValue);
  // The result is the wrapper of AExternal as an instance of AClass; one wrapper per host object per run.
  void ResultObject(const QString &AClass, void *AExternal);
  // The result is a new instance of AClass that owns AExternal (not null) like one made by a
  // constructor: the unit's OnDestroy runs when the script frees or releases it.
  void ResultNewObject(const QString &AClass, void *AExternal);
  // A Variant result from a value as ArgVariant gives them; invalid or nullptr gives Unassigned.
  void ResultVariant(const QVariant &AValue);
  void ResultIntArray(const std::vector<int64_t> &AValues);
  [[noreturn]] void Raise(const QString &AMessage) const; // a script exception the script may catch
  // Between the steps of a long host operation: runs the host's poll when it is due and tells
  // whether the run is to stop (aborted or out of time). The operation should then give up; the
  // run ends at its next statement.
  bool StopRequested() const;

private:
  TNativeCall &FCall;
};

using THostFn = std::function<void(TPasCall &)>;

// A unit of host declarations: Pascal interface text whose routines and methods are marked
// "external" and bound here by key ("TClass.Method", "Routine", or the text after external).
class TPasUnit {
public:
  TPasUnit(QString AName, QString ADeclarations) : FName(std::move(AName)), FDecls(std::move(ADeclarations))
  {}
  TPasUnit &Bind(const QString &AKey, THostFn AFn);
  TPasUnit &OnDestroy(const QString &AClass, std::function<void(void *)> AFn);
  const QString &Name() const { return FName; }
  const QString &Declarations() const { return FDecls; }
  const THostFn *Find(const QString &AKey) const;
  const std::function<void(void *)> *FindDestroy(const QString &AClass) const;

private:
  QString FName, FDecls;
  QHash<QString, THostFn> FFns;
  QHash<QString, std::function<void(void *)>> FDestroy;
};

enum TPasDebugEvent : unsigned { PasDebugStatement = 1, PasDebugEnter = 2, PasDebugLeave = 4 };

struct TPasFrameView {
  QString Routine;                                 // empty for the main program
  TSourcePos Pos;                                  // where this frame is now
  std::vector<std::pair<QString, QString>> Locals; // name and value text, in declaration order
};

// What a debug hook sees while the run waits for it to return.
class TPasDebugContext {
public:
  virtual ~TPasDebugContext() = default;
  virtual TSourcePos Pos() const = 0;
  virtual std::vector<TPasFrameView> Frames() const = 0; // innermost first
  virtual const TExec &Exec() const = 0;                 // for the engine's own debugger
};

using TPasDebugHook = std::function<void(TPasDebugEvent, const TPasDebugContext &)>;

// Controls one run from outside: stop (through a feedback), time limit, debug hook. A new run
// starts with the time-out flag cleared. The hook runs on the run's thread, and the run waits for
// it to return (a debugger pauses there).
class TPasRunControl {
public:
  TPasRunControl();
  // AFeedback (not owned, may be null) stops the run when canceled, from any thread: the run ends
  // with "Script aborted", a compile with "Compilation stopped". A run sees the cancel within a
  // few milliseconds (its watchdog turns it into FlagAbort) and at once after a poll or a debug
  // hook; the cancel holds until the owner resets it.
  void SetFeedback(const TKXFeedback *AFeedback) { Feedback = AFeedback; }
  // Sets FlagAbort when the feedback was canceled; true when it was.
  bool TakeCancel();
  void SetTimeLimit(int AMilliseconds) { TimeLimitMs = AMilliseconds; } // 0: none
  void SetHook(TPasDebugHook AHook, unsigned AMask);
  // A bound on the calls in progress (0: none); without one, recursion ends with "Stack overflow"
  // where the native stack runs short.
  void SetMaxRecursion(int ADepth) { MaxRecursion = ADepth; }
  // Bytes a run may allocate beyond what the process held when it started (0: no bound); past
  // them the run ends with a script error. The default is a quarter of the machine's memory.
  void SetMemoryLimit(int64_t ABytes) { MemoryLimit = ABytes; }
  // APoll runs on the run's thread between statements, about every AIntervalMs (at least 1), so a
  // host that runs scripts on its user-interface thread can keep that thread alive.
  void SetPoll(std::function<void()> APoll, int AIntervalMs);

  enum : int {
    FlagAbort = 1,
    FlagTimeout = 2,
    FlagHookStatement = 4,
    FlagHookCalls = 8,
    FlagPoll = 16,
    FlagRelease = 32,
    FlagMemory = 64
  };
  std::atomic<int> Flags{0}; // read once per statement by the run
  const TKXFeedback *Feedback = nullptr;
  int TimeLimitMs = 0;
  int MaxRecursion = 0;
  int64_t MemoryLimit = 0;
  TPasDebugHook Hook;
  unsigned HookMask = 0;
  std::function<void()> Poll;
  std::function<void(const QString &)> DebugMessage; // OutputDebugString, on the run's thread
  std::function<bool(QString &)> ReadLine;           // ReadLn, on the run's thread; false: no more input
  int PollIntervalMs = 0;
};

struct TPasRunResult {
  std::vector<TPasMessage> Messages; // run-time errors and uncaught exceptions
  QString Output;                    // all printed text
  bool Aborted = false;
  bool Ok() const { return Messages.empty(); }
  QString MessagesText() const;
};

using TPasOutputSink = std::function<void(const QString &)>;

// A compiled program: keeps its messages and symbols and may run many times.
class TPasProgram {
public:
  explicit TPasProgram(std::unique_ptr<TProgramData> AData);
  ~TPasProgram();
  const std::vector<TPasMessage> &Messages() const;
  bool HasErrors() const;
  QString MessagesText() const; // every message on its own line
  // Runs the program; AControl may be null; ASink receives printed text as it comes.
  TPasRunResult Run(TPasRunControl *AControl = nullptr, const TPasOutputSink &ASink = {}) const;
  // Names of the program's own top-level routines, in declaration order.
  QStringList RoutineNames() const;
  const TProgramData &Data() const { return *FData; } // for the engine's own services

private:
  std::unique_ptr<TProgramData> FData;
};

class TPasEngine {
public:
  TPasEngine();
  ~TPasEngine();
  // Registers a unit that scripts name in their uses clause; the engine keeps it.
  TPasUnit &AddUnit(const QString &AName, const QString &ADeclarations);
  TPasFileSystem &FileSystem() { return FFileSystem; }
  // Compiles a main module; never null. AFile names it in messages (empty for the main module).
  // AControl, when given, stops the compile when its feedback is canceled and has its Poll called
  // while it works.
  std::shared_ptr<TPasProgram> Compile(const QString &ASource, const QString &AFile = {},
                                       TPasRunControl *AControl = nullptr) const;

private:
  friend TCompileEnv EngineEnv(const TPasEngine &AEngine);
  std::vector<std::unique_ptr<TPasUnit>> FUnits;
  TPasFileSystem FFileSystem;
};
