/*
 * Provides the built-in Classes unit: Pascal source that declares TStrings and TStringList with
 * external methods and implements TList in Pascal, plus the host functions behind those external
 * methods. ClassesUnit parses the source once. It maps lowercase "class.method" keys to native
 * functions that work on a TPasStringList attached to the instance's External pointer by the
 * Create constructor. Each native is wrapped so that a TRuleError from the list becomes an
 * EStringListError script exception. Other failures go through C.Ex.Fail with their own exception
 * class names. The Destroy hook frees the attached list for the TStrings class.
 */
#include "engine/PasClasses.h"

#include "engine/PasNodesImpl.h"
#include "engine/PasStringList.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <optional>

namespace {

// Script text of the unit. TList is plain Pascal whose index checks raise ERangeError, and every
// method marked external is served from the natives table in ClassesUnit.
const char *const ClassesSource = R"(
type
  TDuplicates = (dupIgnore, dupAccept, dupError);
  EStringListError = class(Exception) end;
  EFOpenError = class(Exception) end;
  EFCreateError = class(Exception) end;
  EWriteError = class(Exception) end;
  TNotifyEvent = procedure(Sender: TObject) of object;
  TStringList = class;
  TStringListSortCompare = function(List: TStringList; Index1, Index2: Integer): Integer;

  // The list's members; TStringList makes the list they work on.
  TStrings = class
    function Add(const S: String): Integer; external;
    function AddObject(const S: String; AObject: TObject): Integer; external;
    procedure Insert(Index: Integer; const S: String); external;
    procedure Delete(Index: Integer); external;
    procedure Clear; external;
    function IndexOf(const S: String): Integer; external;
    function IndexOfName(const Name: String): Integer; external;
    function Find(const S: String; var Index: Integer): Boolean; external;
    procedure Sort; external;
    procedure CustomSort(Compare: TStringListSortCompare); external;
    procedure Exchange(Index1, Index2: Integer); external;
    procedure LoadFromFile(const FileName: String); external;
    procedure SaveToFile(const FileName: String); external;
    function ToStringArray: array of String; external;
    function GetCount: Integer; external;
    function Get(Index: Integer): String; external;
    procedure Put(Index: Integer; const S: String); external;
    function GetObject(Index: Integer): TObject; external;
    procedure PutObject(Index: Integer; AObject: TObject); external;
    function GetText: String; external;
    procedure SetText(const S: String); external;
    function GetCommaText: String; external;
    procedure SetCommaText(const S: String); external;
    function GetDelimiter: String; external;
    procedure SetDelimiter(const S: String); external;
    function GetDelimitedText: String; external;
    procedure SetDelimitedText(const S: String); external;
    function GetStrictDelimiter: Boolean; external;
    procedure SetStrictDelimiter(Value: Boolean); external;
    function GetName(Index: Integer): String; external;
    function GetValue(const Name: String): String; external;
    procedure SetValue(const Name, Value: String); external;
    function GetSorted: Boolean; external;
    procedure SetSorted(Value: Boolean); external;
    function GetDuplicates: TDuplicates; external;
    procedure SetDuplicates(Value: TDuplicates); external;
    function GetCaseSensitive: Boolean; external;
    procedure SetCaseSensitive(Value: Boolean); external;
    function GetValueFromIndex(Index: Integer): String; external;
    procedure SetValueFromIndex(Index: Integer; const Value: String); external;
    function GetNameValueSeparator: String; external;
    procedure SetNameValueSeparator(const Value: String); external;
    procedure AddStrings(Strings: TStrings); external;
    property Count: Integer read GetCount;
    property Strings[Index: Integer]: String read Get write Put; default;
    property Objects[Index: Integer]: TObject read GetObject write PutObject;
    property Text: String read GetText write SetText;
    property CommaText: String read GetCommaText write SetCommaText;
    property Delimiter: String read GetDelimiter write SetDelimiter;
    property DelimitedText: String read GetDelimitedText write SetDelimitedText;
    property StrictDelimiter: Boolean read GetStrictDelimiter write SetStrictDelimiter;
    property Names[Index: Integer]: String read GetName;
    property Values[const Name: String]: String read GetValue write SetValue;
    property ValueFromIndex[Index: Integer]: String read GetValueFromIndex write SetValueFromIndex;
    property NameValueSeparator: String read GetNameValueSeparator write SetNameValueSeparator;
    property Sorted: Boolean read GetSorted write SetSorted;
    property Duplicates: TDuplicates read GetDuplicates write SetDuplicates;
    property CaseSensitive: Boolean read GetCaseSensitive write SetCaseSensitive;
  end;

  TStringList = class(TStrings)
    constructor Create; external;
  end;

  TList = class
  private
    FItems: array of TObject;
    function GetCount: Integer;
    function Get(Index: Integer): TObject;
    procedure Put(Index: Integer; Item: TObject);
    procedure Check(Index: Integer);
  public
    function Add(Item: TObject): Integer;
    procedure Insert(Index: Integer; Item: TObject);
    procedure Delete(Index: Integer);
    function Remove(Item: TObject): Integer;
    function IndexOf(Item: TObject): Integer;
    procedure Clear;
    procedure Exchange(Index1, Index2: Integer);
    property Count: Integer read GetCount;
    property Items[Index: Integer]: TObject read Get write Put; default;
  end;

procedure TList.Check(Index: Integer);
begin
  if (Index < 0) or (Index >= FItems.Length) then
    raise ERangeError.Create(Format('List index out of bounds (%d)', [Index]));
end;
function TList.GetCount: Integer; begin Result := FItems.Length; end;
function TList.Get(Index: Integer): TObject; begin Check(Index); Result := FItems[Index]; end;
procedure TList.Put(Index: Integer; Item: TObject); begin Check(Index); FItems[Index] := Item; end;
function TList.Add(Item: TObject): Integer; begin Result := FItems.Add(Item); end;
procedure TList.Insert(Index: Integer; Item: TObject);
begin
  if Index <> FItems.Length then Check(Index);
  FItems.Insert(Index, Item);
end;
procedure TList.Delete(Index: Integer); begin Check(Index); FItems.Delete(Index); end;
function TList.Remove(Item: TObject): Integer;
begin
  Result := FItems.IndexOf(Item);
  if Result >= 0 then FItems.Delete(Result);
end;
function TList.IndexOf(Item: TObject): Integer; begin Result := FItems.IndexOf(Item); end;
procedure TList.Clear; begin FItems.Clear; end;
procedure TList.Exchange(Index1, Index2: Integer);
var t: TObject;
begin
  Check(Index1);
  Check(Index2);
  t := FItems[Index1];
  FItems[Index1] := FItems[Index2];
  FItems[Index2] := t;
end;
)";

using TStrings = TPasStringList;

// Returns the list attached to Self. An instance that is missing, or that has no External list,
// fails with "Object not instantiated".
TStrings &Data(TNativeCall &C)
{
  if (!C.Self || !C.Self->External)
    C.Ex.Fail(C.Pos, QStringLiteral("Object not instantiated"));
  return *static_cast<TStrings *>(C.Self->External);
}

// Accepts 0 to ACount-1 and returns the index as int. With a count of 3, indexes 0, 1 and 2 pass,
// while 3 or -1 raise ERangeError.
int CheckIndex(TNativeCall &C, int64_t AIndex, int64_t ACount)
{
  if (AIndex < 0 || AIndex >= ACount)
    C.Ex.Fail(C.Pos, QStringLiteral("List index out of bounds (%1)").arg(AIndex),
              QStringLiteral("ERangeError"));
  return int(AIndex);
}

// Gives a bounds-checked reference into Items, used by the indexed getters and setters.
TStrings::TItem &Item(TNativeCall &C, int64_t AIndex)
{
  TStrings &d = Data(C);
  return d.Items[size_t(CheckIndex(C, AIndex, d.Count()))];
}

// Sorts with a script comparison that is called as Compare(List, Index1, Index2). A missing
// procedure value fails before any sorting.
void CustomSort(TNativeCall &C)
{
  TStrings &d = Data(C);
  const auto *proc = C.Args[0].R.As<TProcObj>();
  if (!proc)
    C.Ex.Fail(C.Pos, QStringLiteral("No comparison given"));
  // The list instance is passed to each comparison as its first argument.
  const TRef self(C.Self);
  d.CustomSort([&](int A, int B) {
    TValue args[3];
    args[0].R = self;
    args[1].I = A;
    args[2].I = B;
    TValue result;
    PasNodesImpl::InvokeProc(C.Ex, proc, args, 3, result, C.Pos);
    if (C.Self->Destroyed) // freed by the comparison: the sort must not touch the list again
      throw TStrings::TRuleError{QStringLiteral("The list was freed while it was sorted")};
    // Only the sign of the script's result is kept: 42 gives 1 and -7 gives -1.
    return result.I < 0 ? -1 : result.I > 0 ? 1 : 0;
  });
}

// Reads the file through the program's file layer and replaces the whole list through SetText. An
// empty error text is given a default message.
void LoadFromFile(TNativeCall &C)
{
  QString text, error;
  if (!C.Ex.Prog.Files.ReadText(C.Args[0].S, text, nullptr, &error))
    C.Ex.Fail(C.Pos, error.isEmpty() ? QStringLiteral("Cannot open file \"%1\"").arg(C.Args[0].S) : error,
              QStringLiteral("EFOpenError"));
  Data(C).SetText(text);
}

// Writes the list's text as UTF-8 through TAtomicFile. An empty resolved path or a failure to
// create the file raises EFCreateError, and a failure to write or commit raises EWriteError. Any
// reason is appended after ". ".
void SaveToFile(TNativeCall &C)
{
  const QString path = C.Ex.Prog.Files.ResolveNew(C.Args[0].S);
  const auto fail = [&](const char *AWhat, const QString &AClass, const std::string &AReason) {
    QString message = QStringLiteral("Cannot %1 file \"%2\"").arg(QLatin1String(AWhat), C.Args[0].S);
    if (!AReason.empty())
      message += QStringLiteral(". ") + QString::fromStdString(AReason);
    C.Ex.Fail(C.Pos, message, AClass);
  };
  if (path.isEmpty())
    fail("create", QStringLiteral("EFCreateError"), {});
  // Kept in an optional so that construction can be caught apart from write and commit errors.
  std::optional<TAtomicFile> file;
  try {
    file.emplace(path.toStdString());
  } catch (const EFileWriteError &e) {
    fail("create", QStringLiteral("EFCreateError"), e.Reason);
  }
  try {
    const QByteArray text = Data(C).Text().toUtf8();
    file->Write(std::string_view(text.constData(), size_t(text.size())));
    file->Commit();
  } catch (const EFileWriteError &e) {
    fail("write", QStringLiteral("EWriteError"), e.Reason);
  }
}

} // namespace

TUnitSource ClassesUnit()
{
  // Built once, on the first call, and shared by every later ClassesUnit result.
  static const QHash<QString, TNativeFn> natives = [] {
    QHash<QString, TNativeFn> m;
    auto add = [&](const char *AName, TNativeFn AFn) {
      // Only Create is keyed under tstringlist; every other name goes under tstrings, so "Add"
      // becomes "tstrings.add".
      const QLatin1String cls(qstrcmp(AName, "Create") == 0 ? "tstringlist." : "tstrings.");
      m.insert(cls + QString::fromLatin1(AName).toLower(), [AFn](TNativeCall &C) {
        // Each native runs inside this wrapper, which turns list rule errors into
        // EStringListError.
        try {
          AFn(C);
        } catch (const TStrings::TRuleError &e) {
          C.Ex.Fail(C.Pos, e.Message, QStringLiteral("EStringListError"));
        }
      });
    };
    // Attaches a new list, makes the instance own it, and records the list-to-instance link in
    // Instances.Wrappers.
    add("Create", [](TNativeCall &C) {
      C.Self->External = new TStrings;
      C.Self->OwnsExternal = true;
      C.Ex.Instances.Wrappers.insert(C.Self->External, C.Self);
    });
    add("Add", [](TNativeCall &C) { C.Result.I = Data(C).Add(C.Args[0].S); });
    add("AddObject", [](TNativeCall &C) { C.Result.I = Data(C).Add(C.Args[0].S, C.Args[1].R); });
    add("Insert", [](TNativeCall &C) {
      TStrings &d = Data(C);
      // Insert also accepts Count itself, which appends. With 2 items, indexes 0 to 2 pass.
      if (C.Args[0].I != d.Count())
        CheckIndex(C, C.Args[0].I, d.Count());
      d.Insert(int(C.Args[0].I), C.Args[1].S);
    });
    add("Delete", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.Items.erase(d.Items.begin() + CheckIndex(C, C.Args[0].I, d.Count()));
    });
    add("Clear", [](TNativeCall &C) { Data(C).Items.clear(); });
    add("IndexOf", [](TNativeCall &C) { C.Result.I = Data(C).IndexOf(C.Args[0].S); });
    add("IndexOfName", [](TNativeCall &C) { C.Result.I = Data(C).IndexOfName(C.Args[0].S); });
    // Find is refused on an unsorted list. The found position is written back through the var
    // parameter's pointer.
    add("Find", [](TNativeCall &C) {
      TStrings &d = Data(C);
      if (!d.Sorted)
        throw TStrings::TRuleError{QStringLiteral("Cannot use find on unsorted list")};
      int at = 0;
      C.Result.I = d.Find(C.Args[0].S, at);
      C.Args[1].P->I = at;
    });
    add("Sort", [](TNativeCall &C) { Data(C).Sort(); });
    add("CustomSort", CustomSort);
    add("Exchange", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.Exchange(CheckIndex(C, C.Args[0].I, d.Count()), CheckIndex(C, C.Args[1].I, d.Count()));
    });
    add("LoadFromFile", LoadFromFile);
    add("SaveToFile", SaveToFile);
    // Copies only the strings into a new array; the attached objects are left out.
    add("ToStringArray", [](TNativeCall &C) {
      auto *arr = new TArrayObj;
      C.Result.R = TRef(arr);
      for (const TStrings::TItem &x : Data(C).Items) {
        arr->Items.emplace_back();
        arr->Items.back().S = x.S;
      }
    });
    add("GetCount", [](TNativeCall &C) { C.Result.I = Data(C).Count(); });
    add("Get", [](TNativeCall &C) { C.Result.S = Item(C, C.Args[0].I).S; });
    add("Put", [](TNativeCall &C) { Item(C, C.Args[0].I).S = C.Args[1].S; });
    add("GetObject", [](TNativeCall &C) { C.Result.R = Item(C, C.Args[0].I).Obj; });
    add("PutObject", [](TNativeCall &C) { Item(C, C.Args[0].I).Obj = C.Args[1].R; });
    add("GetText", [](TNativeCall &C) { C.Result.S = Data(C).Text(); });
    add("SetText", [](TNativeCall &C) { Data(C).SetText(C.Args[0].S); });
    add("GetCommaText", [](TNativeCall &C) { C.Result.S = Data(C).DelimitedText(u',', false); });
    add("SetCommaText", [](TNativeCall &C) { Data(C).SetDelimitedText(C.Args[0].S, u',', false); });
    add("GetDelimiter", [](TNativeCall &C) { C.Result.S = Data(C).Delimiter; });
    add("SetDelimiter", [](TNativeCall &C) {
      // The delimiter must be exactly one character; anything else fails without a specific
      // exception class.
      if (C.Args[0].S.size() != 1)
        C.Ex.Fail(C.Pos, QStringLiteral("A delimiter is one character"));
      Data(C).Delimiter = C.Args[0].S[0];
    });
    add("GetDelimitedText", [](TNativeCall &C) {
      const TStrings &d = Data(C);
      C.Result.S = d.DelimitedText(d.Delimiter, d.StrictDelimiter);
    });
    add("SetDelimitedText", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.SetDelimitedText(C.Args[0].S, d.Delimiter, d.StrictDelimiter);
    });
    add("GetStrictDelimiter", [](TNativeCall &C) { C.Result.I = Data(C).StrictDelimiter; });
    add("SetStrictDelimiter", [](TNativeCall &C) { Data(C).StrictDelimiter = C.Args[0].I != 0; });
    // Gives the text before the first separator, so "a=b" gives "a". A line without a separator
    // gives an empty name.
    add("GetName", [](TNativeCall &C) {
      const QString &s = Item(C, C.Args[0].I).S;
      const qsizetype eq = s.indexOf(Data(C).NameValueSeparator);
      C.Result.S = eq >= 0 ? s.left(eq) : QString();
    });
    // Uses the first line whose name matches and returns the text after its first separator. If
    // nothing matches, Result is left unchanged.
    add("GetValue", [](TNativeCall &C) {
      TStrings &d = Data(C);
      const int i = d.IndexOfName(C.Args[0].S);
      if (i >= 0)
        C.Result.S = d.Items[size_t(i)].S.mid(d.Items[size_t(i)].S.indexOf(d.NameValueSeparator) + 1);
    });
    add("SetValue", [](TNativeCall &C) {
      TStrings &d = Data(C);
      const int i = d.IndexOfName(C.Args[0].S);
      // An empty value deletes the matching line. Otherwise the line is rewritten as Name,
      // separator and Value, or appended when missing, so Values['k'] := 'v' adds "k=v".
      if (C.Args[1].S.isEmpty()) {
        if (i >= 0)
          d.Items.erase(d.Items.begin() + i);
      } else if (i >= 0) {
        d.Items[size_t(i)].S = C.Args[0].S + d.NameValueSeparator + C.Args[1].S;
      } else {
        d.Add(C.Args[0].S + d.NameValueSeparator + C.Args[1].S);
      }
    });
    add("GetValueFromIndex", [](TNativeCall &C) {
      const TStrings &d = Data(C);
      const QString &s = Item(C, C.Args[0].I).S;
      const qsizetype eq = s.indexOf(d.NameValueSeparator);
      C.Result.S = eq >= 0 ? s.mid(eq + 1) : QString();
    });
    add("SetValueFromIndex", [](TNativeCall &C) {
      const QChar sep = Data(C).NameValueSeparator;
      QString &s = Item(C, C.Args[0].I).S;
      const qsizetype eq = s.indexOf(sep);
      // Keeps the name before the separator. A line without one becomes separator plus value, so
      // "abc" with '=' and 'x' becomes "=x".
      s = (eq >= 0 ? s.left(eq) : QString()) + sep + C.Args[1].S;
    });
    add("GetNameValueSeparator", [](TNativeCall &C) { C.Result.S = Data(C).NameValueSeparator; });
    add("SetNameValueSeparator", [](TNativeCall &C) {
      if (C.Args[0].S.size() != 1)
        C.Ex.Fail(C.Pos, QStringLiteral("A separator is one character"), QStringLiteral("EStringListError"));
      Data(C).NameValueSeparator = C.Args[0].S[0];
    });
    add("AddStrings", [](TNativeCall &C) {
      auto *other = C.Args[0].R.As<TInstance>();
      if (!other || other->Destroyed || !other->External)
        C.Ex.Fail(C.Pos, QStringLiteral("Object not instantiated"));
      // The snapshot lets a list be added to itself: two items become four instead of looping on a
      // growing vector.
      const std::vector<TStrings::TItem> items = static_cast<TStrings *>(other->External)->Items; // may be this list
      for (const TStrings::TItem &i : items)
        Data(C).Add(i.S, i.Obj);
    });
    add("GetSorted", [](TNativeCall &C) { C.Result.I = Data(C).Sorted; });
    add("SetSorted", [](TNativeCall &C) { Data(C).SetSorted(C.Args[0].I != 0); });
    add("GetDuplicates", [](TNativeCall &C) { C.Result.I = Data(C).Duplicates; });
    add("SetDuplicates", [](TNativeCall &C) {
      // Out-of-range values are clamped to the three TDuplicates values, so 5 becomes 2 (dupError)
      // and -1 becomes 0.
      Data(C).Duplicates = TStrings::TDuplicates(std::clamp<int64_t>(C.Args[0].I, 0, 2));
    });
    add("GetCaseSensitive", [](TNativeCall &C) { C.Result.I = Data(C).CaseSensitive; });
    add("SetCaseSensitive", [](TNativeCall &C) { Data(C).SetCaseSensitive(C.Args[0].I != 0); });
    return m;
  }();
  TUnitSource u;
  u.Name = QStringLiteral("Classes");
  // The text and the parsed tree are static, so the source is parsed once and shared by every
  // result.
  static const QString text = QString::fromUtf8(ClassesSource);
  static const std::shared_ptr<TAst> tree = ParseBuiltinUnit(text, QStringLiteral("Classes"));
  u.Text = text;
  u.Tree = tree;
  u.Implicit = true;
  // The lookup lowercases the key to match the table. An unknown key gives an empty TNativeFn.
  u.Natives = [](const QString &AKey) { return natives.value(AKey.toLower()); };
  // Only the TStrings class gets a deleter for its external data; every other class gets an empty
  // function.
  u.Destroy = [](const QString &AClass) -> std::function<void(void *)> {
    if (AClass.compare(QLatin1String("TStrings"), Qt::CaseInsensitive) == 0)
      return [](void *AP) { delete static_cast<TStrings *>(AP); };
    return {};
  };
  return u;
}
