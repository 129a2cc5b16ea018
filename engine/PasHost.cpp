/*
 * Implements the host side of the engine: file lookup confined to configured folders, the TPasCall
 * accessors a host routine uses for its arguments and result, the unit binding tables, the run
 * control flags, and the TPasProgram and TPasEngine wrappers. Compiling goes through EngineEnv,
 * which lists the System and Classes units and then each host unit. Each host unit's natives
 * resolver wraps a bound THostFn in a lambda, so a script call reaches it as a TNativeCall viewed
 * through TPasCall. Compiling and running both happen inside OnScriptStack. A file name is tried
 * against each folder in turn, and the first match whose real path stays inside that folder is
 * used.
 */
#include "engine/PasHost.h"

#include "core/KXFeedback.h"
#include "engine/PasChecker.h"
#include "engine/PasClasses.h"
#include "engine/PasExec.h"
#include "engine/PasLimits.h"
#include "engine/PasRuntime.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString CanonicalFolder(const QString &APath)
{
  // Resolves links and ".." segments. A missing path or one that is not a folder gives empty text.
  const QString c = QFileInfo(APath).canonicalFilePath();
  if (c.isEmpty() || !QFileInfo(c).isDir())
    return QString();
  // The trailing slash stops a prefix test from matching a sibling folder: "/data" must not take
  // in "/data2".
  return c.endsWith(u'/') ? c : c + u'/';
}

bool Inside(const QString &APath, const QString &ARootWithSlash)
{
  // Accepts paths below the root and also the root itself, which is written without its slash.
  return APath.startsWith(ARootWithSlash) || APath + u'/' == ARootWithSlash;
}

// Finds ARelative below ARoot component by component, matching letter case loosely where the
// exact name is missing; empty when a component is missing.
QString Locate(const QString &ARoot, const QStringList &AParts)
{
  QString cur = ARoot;
  for (const QString &part : AParts) {
    const QString exact = cur + part;
    QString next;
    // An exact name is preferred. Otherwise the first entry in QDir's listing that matches
    // ignoring case is used.
    if (QFileInfo::exists(exact)) {
      next = exact;
    } else {
      const QStringList entries =
          QDir(cur).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      for (const QString &e : entries)
        if (e.compare(part, Qt::CaseInsensitive) == 0) {
          next = cur + e;
          break;
        }
    }
    if (next.isEmpty())
      return QString();
    cur = next + u'/';
  }
  // Drops the final slash. With no parts, the result is the root itself. Links are not checked
  // here; Find checks the real path afterwards.
  cur.chop(1);
  return cur;
}

} // namespace

void TPasFileSystem::AddPath(const QString &AFolder)
{
  // Blank folder names are skipped. Find tries the folders in the order they were added.
  if (!AFolder.trimmed().isEmpty())
    FPaths << AFolder;
}

void TPasFileSystem::ClearPaths()
{
  FPaths.clear();
}

QString TPasFileSystem::Resolve(const QString &AName) const
{
  return Find(AName, TFind::File);
}

// The path for a file that is to be created. An existing file is returned as it is. Otherwise the
// parent folder must resolve inside a root, and the final name must be free.
QString TPasFileSystem::ResolveNew(const QString &AName) const
{
  const QString existing = Find(AName, TFind::File);
  if (!existing.isEmpty() || AName.contains(QChar(0)))
    return existing;
  QString name = AName;
  name.replace(u'\\', u'/');
  const qsizetype slash = name.lastIndexOf(u'/');
  const QString file = name.mid(slash + 1);
  // An empty name (say from a trailing slash), "." or ".." is rejected.
  if (file.isEmpty() || file == u"." || file == u"..")
    return QString();
  // A bare name means the root's own folder. A name like "/x" has the folder "/".
  QString folder = slash < 0 ? QStringLiteral(".") : name.left(slash);
  if (folder.isEmpty())
    folder = QStringLiteral("/");
  const QString parent = Find(folder, TFind::Folder);
  if (parent.isEmpty())
    return QString();
  const QString path = parent + u'/' + file;
  // whatever stands there already (a folder, a link Find refused, a dangling link) is not ours
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink())
    return QString();
  return path;
}

// The name is appended to each canonical root (absolute names are taken as they are), cleaned,
// found with loose letter case, and accepted only when its real path stays inside the root.
QString TPasFileSystem::Find(const QString &AName, TFind AKind) const
{
  if (AName.isEmpty() || AName.contains(QChar(0)))
    return QString();
  QString name = AName;
  name.replace(u'\\', u'/');
  for (const QString &folder : FPaths) {
    QString root = folder;
    root.replace(u'\\', u'/');
    const QString canonRoot = CanonicalFolder(root);
    if (canonRoot.isEmpty())
      continue;
    QString candidate =
        QDir::isAbsolutePath(name) ? QDir::cleanPath(name) : QDir::cleanPath(canonRoot + name);
    // a plain ".." walk out of the folder is refused before anything is touched
    if (!Inside(candidate, canonRoot)) {
      // An absolute name may spell the root as it was configured, before links were resolved. For
      // example, with root "/link/data" that resolves to "/real/data", the name "/link/data/a.txt"
      // is mapped to "/real/data/a.txt". Relative names that escape the root are skipped.
      const QString lexRoot = QDir::cleanPath(root) + u'/';
      if (!QDir::isAbsolutePath(name) || !Inside(candidate, lexRoot))
        continue;
      candidate = canonRoot + candidate.mid(lexRoot.size());
    }
    const QString rel = candidate.mid(canonRoot.size());
    const QString found = Locate(canonRoot, rel.split(u'/', Qt::SkipEmptyParts));
    if (found.isEmpty())
      continue;
    // links may point anywhere: the real path must still be inside the folder
    const QString real = QFileInfo(found).canonicalFilePath();
    if (real.isEmpty() || !Inside(real, canonRoot))
      continue;
    const QFileInfo info(real);
    // Entry: anything but a folder, so that the reader can say why it refuses it
    if (!(AKind == TFind::Folder ? info.isDir() : AKind == TFind::File ? info.isFile() : !info.isDir()))
      continue;
    return real;
  }
  return QString();
}

bool TPasFileSystem::ReadText(const QString &AName, QString &AText, QString *AResolved,
                              QString *AError) const
{
  const QString path = Find(AName, TFind::Entry);
  if (path.isEmpty())
    return false;
  QByteArray data;
  QString error;
  // Reads at most MaxTextBytes. When no entry is found, AError is left untouched.
  if (ReadRegularFile(path, MaxTextBytes, data, error) != TRegularFileRead::Read) {
    if (AError)
      *AError = error;
    return false;
  }
  // Decoded as UTF-8, with a leading byte-order mark removed.
  AText = QString::fromUtf8(data);
  if (AText.startsWith(QChar(0xFEFF)))
    AText.remove(0, 1);
  // Reports only the file name, never its folder.
  if (AResolved)
    *AResolved = QFileInfo(path).fileName();
  return true;
}

int TPasCall::ArgCount() const
{
  return FCall.Count;
}

static const TValue &Arg(const TNativeCall &ACall, int AIndex)
{
  // A bad index throws std::out_of_range instead of reaching past the arguments.
  if (AIndex < 0 || AIndex >= ACall.Count)
    throw std::out_of_range("Argument index out of range");
  const TValue &v = ACall.Args[AIndex];
  const TParamDef &p = ACall.Routine->Params[size_t(AIndex)];
  // A by-reference parameter holds a pointer to the caller's value. When that pointer is set, it
  // is followed.
  return p.ByRef() && v.P ? *v.P : v;
}

int64_t TPasCall::ArgInt(int AIndex) const
{
  return Arg(FCall, AIndex).I;
}
double TPasCall::ArgFloat(int AIndex) const
{
  return Arg(FCall, AIndex).F;
}
QString TPasCall::ArgStr(int AIndex) const
{
  return Arg(FCall, AIndex).S;
}
bool TPasCall::ArgBool(int AIndex) const
{
  return Arg(FCall, AIndex).I != 0;
}

static QVariant ToVariant(const TValue &AValue, const TPasType *AType)
{
  TVK kind = AValue.K;
  // A known static type other than Variant decides the kind, and Char is passed as a string.
  // Records, arrays and classes give an invalid QVariant. A Variant goes by its runtime kind, with
  // Empty giving a null QVariant.
  if (AType && AType->Kind != TTypeKind::Variant) {
    switch (AType->Kind) {
    case TTypeKind::Int: kind = TVK::Int; break;
    case TTypeKind::Float: kind = TVK::Float; break;
    case TTypeKind::Bool: kind = TVK::Bool; break;
    case TTypeKind::Str:
    case TTypeKind::Char: kind = TVK::Str; break;
    default: return QVariant();
    }
  }
  switch (kind) {
  case TVK::Int: return QVariant(qlonglong(AValue.I));
  case TVK::Float: return QVariant(AValue.F);
  case TVK::Bool: return QVariant(AValue.I != 0);
  case TVK::Str: return QVariant(AValue.S);
  case TVK::Empty: return QVariant::fromValue(nullptr);
  default: return QVariant();
  }
}

QVariant TPasCall::ArgVariant(int AIndex) const
{
  return ToVariant(Arg(FCall, AIndex), FCall.Routine->Params[size_t(AIndex)].Type);
}

QVariantList TPasCall::ArgVariants(int AIndex) const
{
  const TValue &v = Arg(FCall, AIndex);
  const TPasType *type = FCall.Routine->Params[size_t(AIndex)].Type;
  QVariantList out;
  // Each element is converted by the array's element type. A nil value or a value that is not an
  // array gives an empty list.
  if (auto *arr = v.R.As<TArrayObj>(); arr && type && type->Elem) {
    TValue item;
    for (size_t i = 0; i < arr->Size(); ++i) {
      arr->Get(i, item);
      out << ToVariant(item, type->Elem);
    }
  }
  return out;
}

void *TPasCall::ArgObject(int AIndex) const
{
  const TValue &v = Arg(FCall, AIndex);
  auto *inst = v.R.As<TInstance>();
  // A nil or destroyed instance gives null. Otherwise this returns the host pointer stored with
  // the instance.
  if (!inst || inst->Destroyed)
    return nullptr;
  return inst->External;
}

int TPasCall::ArgIndex(const QString &AName) const
{
  // The parameter's position, found ignoring case, or -1 when there is none.
  for (size_t i = 0; i < FCall.Routine->Params.size(); ++i)
    if (FCall.Routine->Params[i].Name.compare(AName, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

void *TPasCall::Self() const
{
  return FCall.Self ? FCall.Self->External : nullptr;
}

void TPasCall::SetSelf(void *AExternal)
{
  // Throws std::logic_error when the call has no Self.
  if (!FCall.Self)
    throw std::logic_error("SetSelf outside of a method");
  // The instance now owns the host object. A non-null pointer is recorded in Instances.Wrappers
  // under that pointer.
  FCall.Self->External = AExternal;
  FCall.Self->OwnsExternal = true;
  if (AExternal)
    FCall.Ex.Instances.Wrappers.insert(AExternal, FCall.Self);
}

void TPasCall::ResultInt(int64_t AValue)
{
  FCall.Result.I = AValue;
}
void TPasCall::ResultFloat(double AValue)
{
  FCall.Result.F = AValue;
}
void TPasCall::ResultStr(const QString &AValue)
{
  FCall.Result.S = AValue;
}
void TPasCall::ResultBool(bool AValue)
{
  FCall.Result.I = AValue;
}

void TPasCall::ResultObject(const QString &AClass, void *AExternal)
{
  // The routine's own unit is searched first, since two units may declare classes of one name. An
  // unknown class throws std::invalid_argument.
  TClassInfo *cls = FCall.Ex.FindClass(AClass, FCall.Routine ? FCall.Routine->Unit : QString());
  if (!cls)
    throw std::invalid_argument("Unknown script class");
  FCall.Result.R = FCall.Ex.WrapExternal(cls, AExternal);
}

void TPasCall::ResultNewObject(const QString &AClass, void *AExternal)
{
  // The class is looked up by name alone, with no unit preferred. A missing class or a null host
  // object throws std::invalid_argument.
  TClassInfo *cls = FCall.Ex.FindClass(AClass);
  if (!cls || !AExternal)
    throw std::invalid_argument("Unknown script class or no host object");
  TRef ref = FCall.Ex.NewInstance(cls);
  auto *inst = ref.As<TInstance>();
  inst->External = AExternal;
  inst->OwnsExternal = true;
  FCall.Ex.Instances.Wrappers.insert(AExternal, inst);
  FCall.Result.R = std::move(ref);
}

void TPasCall::ResultVariant(const QVariant &AValue)
{
  TValue &r = FCall.Result;
  // Cleared first, so an invalid or null QVariant leaves the result Empty.
  r.Clear();
  switch (AValue.typeId()) {
  case QMetaType::Bool:
    r.I = AValue.toBool();
    r.K = TVK::Bool;
    break;
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    // Unsigned types are converted through toLongLong.
    r.I = AValue.toLongLong();
    r.K = TVK::Int;
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    r.F = AValue.toDouble();
    r.K = TVK::Float;
    break;
  default:
    // Any other valid, non-null value is passed as its string form.
    if (AValue.isValid() && AValue.typeId() != QMetaType::Nullptr) {
      r.S = AValue.toString();
      r.K = TVK::Str;
    }
    break;
  }
}

void TPasCall::ResultIntArray(const std::vector<int64_t> &AValues)
{
  // A packed Int array, resized to its final size before it is filled.
  auto *arr = new TArrayObj(TElemRep::Int);
  FCall.Result.R = TRef(arr);
  arr->Resize(AValues.size());
  for (size_t i = 0; i < AValues.size(); ++i)
    arr->SetInt(i, AValues[i]);
}

void TPasCall::Raise(const QString &AMessage) const
{
  // Raises a script exception of class EHostError at the call's position. Fail does not return.
  FCall.Ex.Fail(FCall.Pos, AMessage, QStringLiteral("EHostError"));
}

bool TPasCall::StopRequested() const
{
  std::atomic<int> &flags = FCall.Ex.Flags;
  // When the poll flag is set, it is cleared, the host's poll runs, and a canceled feedback may
  // set the abort flag. Only after this are the abort and time-out flags read. The memory flag is
  // not reported.
  if (flags.load(std::memory_order_relaxed) & TPasRunControl::FlagPoll) {
    flags.fetch_and(~TPasRunControl::FlagPoll, std::memory_order_relaxed);
    if (FCall.Ex.Control.Poll)
      FCall.Ex.Control.Poll();
    FCall.Ex.Control.TakeCancel();
  }
  return flags.load(std::memory_order_relaxed) & (TPasRunControl::FlagAbort | TPasRunControl::FlagTimeout);
}

TPasUnit &TPasUnit::Bind(const QString &AKey, THostFn AFn)
{
  // Keys are lowercased, so Find matches them ignoring case.
  FFns.insert(AKey.toLower(), std::move(AFn));
  return *this;
}

TPasUnit &TPasUnit::OnDestroy(const QString &AClass, std::function<void(void *)> AFn)
{
  FDestroy.insert(AClass.toLower(), std::move(AFn));
  return *this;
}

const THostFn *TPasUnit::Find(const QString &AKey) const
{
  auto it = FFns.find(AKey.toLower());
  return it == FFns.end() ? nullptr : &it.value();
}

const std::function<void(void *)> *TPasUnit::FindDestroy(const QString &AClass) const
{
  auto it = FDestroy.find(AClass.toLower());
  return it == FDestroy.end() ? nullptr : &it.value();
}

TPasRunControl::TPasRunControl() : MemoryLimit(DefaultMemoryLimit())
{}

bool TPasRunControl::TakeCancel()
{
  // When the feedback reports a cancel, sets the abort flag and returns true.
  if (!FeedbackCanceled(Feedback))
    return false;
  Flags.fetch_or(FlagAbort, std::memory_order_relaxed);
  return true;
}

void TPasRunControl::SetPoll(std::function<void()> APoll, int AIntervalMs)
{
  Poll = std::move(APoll);
  // The interval is at least 1 ms while a poll is set, and 0 once it is cleared.
  PollIntervalMs = Poll ? std::max(1, AIntervalMs) : 0;
}

void TPasRunControl::SetHook(TPasDebugHook AHook, unsigned AMask)
{
  Hook = std::move(AHook);
  // The mask only counts while a hook is set. The two hook flags are then derived from it, and
  // other flag bits are kept.
  HookMask = Hook ? AMask : 0;
  int f = Flags.load() & ~(FlagHookStatement | FlagHookCalls);
  if (HookMask & PasDebugStatement)
    f |= FlagHookStatement;
  if (HookMask & (PasDebugEnter | PasDebugLeave))
    f |= FlagHookCalls;
  Flags.store(f);
}

QString TPasRunResult::MessagesText() const
{
  QStringList lines;
  for (const auto &m : Messages)
    lines << m.ToString();
  return lines.join(u'\n');
}

TPasProgram::TPasProgram(std::unique_ptr<TProgramData> AData) : FData(std::move(AData))
{}
TPasProgram::~TPasProgram() = default;

const std::vector<TPasMessage> &TPasProgram::Messages() const
{
  return FData->Messages;
}
bool TPasProgram::HasErrors() const
{
  return FData->HasErrors();
}

QString TPasProgram::MessagesText() const
{
  QStringList lines;
  for (const auto &m : FData->Messages)
    lines << m.ToString();
  return lines.join(u'\n');
}

TPasRunResult TPasProgram::Run(TPasRunControl *AControl, const TPasOutputSink &ASink) const
{
  // A program with compile errors never runs. The result holds a single runtime message instead.
  if (HasErrors()) {
    TPasRunResult r;
    r.Messages.push_back({TMsgKind::RuntimeError, QStringLiteral("The program has compile errors"), {}});
    return r;
  }
  // Without a given control, a default local one is used for this run only.
  TPasRunControl local;
  TPasRunResult result;
  OnScriptStack([&] {
    TExec ex(*FData, AControl ? *AControl : local, ASink);
    result = ex.Run();
  });
  return result;
}

QStringList TPasProgram::RoutineNames() const
{
  return FData->TopRoutines;
}

TPasEngine::TPasEngine() = default;
TPasEngine::~TPasEngine() = default;

TPasUnit &TPasEngine::AddUnit(const QString &AName, const QString &ADeclarations)
{
  FUnits.push_back(std::make_unique<TPasUnit>(AName, ADeclarations));
  return *FUnits.back();
}

TCompileEnv EngineEnv(const TPasEngine &AEngine)
{
  const auto &FUnits = AEngine.FUnits;
  TCompileEnv env;
  env.FileSystem = &AEngine.FFileSystem;
  // The order is System, then Classes, then host units in the order they were added.
  env.Units.push_back(SystemUnit());
  env.Units.push_back(ClassesUnit());
  for (const auto &u : FUnits) {
    const TPasUnit *unit = u.get();
    TUnitSource src;
    src.Name = unit->Name();
    src.Text = unit->Declarations();
    // The unit pointer is captured, so the engine must outlive the compile. An unbound key gives
    // an empty function.
    src.Natives = [unit](const QString &AKey) -> TNativeFn {
      const THostFn *fn = unit->Find(AKey);
      if (!fn)
        return {};
      // The host function is copied into the native.
      return [f = *fn](TNativeCall &C) {
        // a host method never sees an instance without its host object (say a script-made one)
        const TRoutine *r = C.Routine;
        if (r->Owner && !r->IsConstructor && !r->IsClassMethod && (!C.Self || !C.Self->External))
          C.Ex.Fail(C.Pos, QStringLiteral("Object not instantiated"));
        TPasCall call(C);
        f(call);
      };
    };
    src.Destroy = [unit](const QString &AClass) -> std::function<void(void *)> {
      const auto *fn = unit->FindDestroy(AClass);
      return fn ? *fn : std::function<void(void *)>();
    };
    env.Units.push_back(std::move(src));
  }
  return env;
}

std::shared_ptr<TPasProgram> TPasEngine::Compile(const QString &ASource, const QString &AFile,
                                                 TPasRunControl *AControl) const
{
  TCompileEnv env = EngineEnv(*this);
  env.Control = AControl;
  std::unique_ptr<TProgramData> data;
  OnScriptStack([&] { data = CompileProgram(ASource, AFile, env); });
  // A program is returned even when compiling failed. Its Messages and HasErrors report the
  // failure, and Run refuses it.
  return std::make_shared<TPasProgram>(std::move(data));
}
