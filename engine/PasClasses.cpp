#include "engine/PasClasses.h"

#include <algorithm>

namespace {

const char *const ClassesSource = R"(
type
  TStringList = class
    constructor Create; external;
    function Add(const S: String): Integer; external;
    procedure Insert(Index: Integer; const S: String); external;
    procedure Delete(Index: Integer); external;
    procedure Clear; external;
    function IndexOf(const S: String): Integer; external;
    function IndexOfName(const Name: String): Integer; external;
    procedure Sort; external;
    procedure Exchange(Index1, Index2: Integer); external;
    function GetCount: Integer; external;
    function Get(Index: Integer): String; external;
    procedure Put(Index: Integer; const S: String); external;
    function GetText: String; external;
    procedure SetText(const S: String); external;
    function GetCommaText: String; external;
    procedure SetCommaText(const S: String); external;
    function GetDelimiter: String; external;
    procedure SetDelimiter(const S: String); external;
    function GetDelimitedText: String; external;
    procedure SetDelimitedText(const S: String); external;
    function GetName(Index: Integer): String; external;
    function GetValue(const Name: String): String; external;
    procedure SetValue(const Name, Value: String); external;
    function GetSorted: Boolean; external;
    procedure SetSorted(Value: Boolean); external;
    function GetCaseSensitive: Boolean; external;
    procedure SetCaseSensitive(Value: Boolean); external;
    property Count: Integer read GetCount;
    property Strings[Index: Integer]: String read Get write Put; default;
    property Text: String read GetText write SetText;
    property CommaText: String read GetCommaText write SetCommaText;
    property Delimiter: String read GetDelimiter write SetDelimiter;
    property DelimitedText: String read GetDelimitedText write SetDelimitedText;
    property Names[Index: Integer]: String read GetName;
    property Values[const Name: String]: String read GetValue write SetValue;
    property Sorted: Boolean read GetSorted write SetSorted;
    property CaseSensitive: Boolean read GetCaseSensitive write SetCaseSensitive;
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

struct TStrings {
  QStringList Items;
  bool Sorted = false;
  bool CaseSensitive = false;
  QString Delimiter = QStringLiteral(",");

  Qt::CaseSensitivity Cs() const { return CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }
  int Compare(const QString &A, const QString &B) const { return A.compare(B, Cs()); }
  void Sort()
  {
    std::stable_sort(Items.begin(), Items.end(),
                     [this](const QString &A, const QString &B) { return Compare(A, B) < 0; });
  }
  int IndexOf(const QString &S) const
  {
    for (int i = 0; i < Items.size(); ++i)
      if (Compare(Items[i], S) == 0)
        return i;
    return -1;
  }
  int IndexOfName(const QString &AName) const
  {
    for (int i = 0; i < Items.size(); ++i) {
      const int eq = Items[i].indexOf(u'=');
      if (eq >= 0 && Items[i].left(eq).compare(AName, Cs()) == 0)
        return i;
    }
    return -1;
  }
  int Add(const QString &S)
  {
    if (!Sorted) {
      Items.append(S);
      return int(Items.size()) - 1;
    }
    auto it = std::upper_bound(Items.begin(), Items.end(), S,
                               [this](const QString &A, const QString &B) { return Compare(A, B) < 0; });
    const int at = int(it - Items.begin());
    Items.insert(at, S);
    return at;
  }
  // Splits delimited text: quoted items may hold the delimiter, spaces also separate unquoted items.
  void SetDelimited(const QString &AText, QChar ADelim)
  {
    Items.clear();
    const int n = int(AText.size());
    int i = 0;
    while (i < n) {
      while (i < n && AText[i].unicode() <= ' ' && AText[i] != ADelim)
        ++i;
      if (i >= n)
        break;
      QString item;
      if (AText[i] == u'"') {
        ++i;
        while (i < n) {
          if (AText[i] == u'"') {
            if (i + 1 < n && AText[i + 1] == u'"') {
              item += u'"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += AText[i++];
        }
      } else {
        while (i < n && AText[i] != ADelim && AText[i].unicode() > ' ')
          item += AText[i++];
      }
      Add(item);
      while (i < n && AText[i].unicode() <= ' ' && AText[i] != ADelim)
        ++i;
      if (i < n && AText[i] == ADelim) {
        ++i;
        if (i >= n)
          Add(QString());
      }
    }
  }
  QString Delimited(QChar ADelim) const
  {
    QStringList parts;
    for (const QString &s : Items) {
      bool quote = s.isEmpty();
      for (QChar c : s)
        quote = quote || c == ADelim || c == u'"' || c.unicode() <= ' ';
      if (quote) {
        QString q = s;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        parts << u'"' + q + u'"';
      } else {
        parts << s;
      }
    }
    return parts.join(ADelim);
  }
};

TStrings &Data(TNativeCall &C)
{
  if (!C.Self || !C.Self->External)
    C.Ex.Fail(C.Pos, QStringLiteral("Object not instantiated"));
  return *static_cast<TStrings *>(C.Self->External);
}

int CheckIndex(TNativeCall &C, int64_t AIndex, int64_t ACount)
{
  if (AIndex < 0 || AIndex >= ACount)
    C.Ex.Fail(C.Pos, QStringLiteral("List index out of bounds (%1)").arg(AIndex),
              QStringLiteral("ERangeError"));
  return int(AIndex);
}

} // namespace

TUnitSource ClassesUnit()
{
  static const QHash<QString, TNativeFn> natives = [] {
    QHash<QString, TNativeFn> m;
    auto add = [&](const char *AName, TNativeFn AFn) {
      m.insert(QStringLiteral("tstringlist.") + QString::fromLatin1(AName).toLower(), std::move(AFn));
    };
    add("Create", [](TNativeCall &C) {
      C.Self->External = new TStrings;
      C.Self->OwnsExternal = true;
      C.Ex.Instances.Wrappers.insert(C.Self->External, C.Self);
    });
    add("Add", [](TNativeCall &C) { C.Result.I = Data(C).Add(C.Args[0].S); });
    add("Insert", [](TNativeCall &C) {
      TStrings &d = Data(C);
      if (C.Args[0].I != d.Items.size())
        CheckIndex(C, C.Args[0].I, d.Items.size());
      d.Items.insert(qsizetype(C.Args[0].I), C.Args[1].S);
    });
    add("Delete", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.Items.removeAt(CheckIndex(C, C.Args[0].I, d.Items.size()));
    });
    add("Clear", [](TNativeCall &C) { Data(C).Items.clear(); });
    add("IndexOf", [](TNativeCall &C) { C.Result.I = Data(C).IndexOf(C.Args[0].S); });
    add("IndexOfName", [](TNativeCall &C) { C.Result.I = Data(C).IndexOfName(C.Args[0].S); });
    add("Sort", [](TNativeCall &C) { Data(C).Sort(); });
    add("Exchange", [](TNativeCall &C) {
      TStrings &d = Data(C);
      const int a = CheckIndex(C, C.Args[0].I, d.Items.size());
      const int b = CheckIndex(C, C.Args[1].I, d.Items.size());
      d.Items.swapItemsAt(a, b);
    });
    add("GetCount", [](TNativeCall &C) { C.Result.I = Data(C).Items.size(); });
    add("Get", [](TNativeCall &C) {
      TStrings &d = Data(C);
      C.Result.S = d.Items[CheckIndex(C, C.Args[0].I, d.Items.size())];
    });
    add("Put", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.Items[CheckIndex(C, C.Args[0].I, d.Items.size())] = C.Args[1].S;
    });
    add("GetText", [](TNativeCall &C) {
      QString s;
      for (const QString &x : Data(C).Items)
        s += x + u'\n';
      C.Result.S = s;
    });
    add("SetText", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.Items.clear();
      QString t = C.Args[0].S;
      t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      t.replace(u'\r', u'\n');
      if (t.endsWith(u'\n'))
        t.chop(1);
      if (!C.Args[0].S.isEmpty())
        for (const QString &line : t.split(u'\n'))
          d.Add(line);
    });
    add("GetCommaText", [](TNativeCall &C) { C.Result.S = Data(C).Delimited(u','); });
    add("SetCommaText", [](TNativeCall &C) { Data(C).SetDelimited(C.Args[0].S, u','); });
    add("GetDelimiter", [](TNativeCall &C) { C.Result.S = Data(C).Delimiter; });
    add("SetDelimiter", [](TNativeCall &C) {
      if (C.Args[0].S.size() != 1)
        C.Ex.Fail(C.Pos, QStringLiteral("A delimiter is one character"));
      Data(C).Delimiter = C.Args[0].S;
    });
    add("GetDelimitedText", [](TNativeCall &C) { C.Result.S = Data(C).Delimited(Data(C).Delimiter[0]); });
    add("SetDelimitedText", [](TNativeCall &C) { Data(C).SetDelimited(C.Args[0].S, Data(C).Delimiter[0]); });
    add("GetName", [](TNativeCall &C) {
      TStrings &d = Data(C);
      const QString &s = d.Items[CheckIndex(C, C.Args[0].I, d.Items.size())];
      const int eq = s.indexOf(u'=');
      C.Result.S = eq >= 0 ? s.left(eq) : QString();
    });
    add("GetValue", [](TNativeCall &C) {
      TStrings &d = Data(C);
      const int i = d.IndexOfName(C.Args[0].S);
      if (i >= 0)
        C.Result.S = d.Items[i].mid(d.Items[i].indexOf(u'=') + 1);
    });
    add("SetValue", [](TNativeCall &C) {
      TStrings &d = Data(C);
      const int i = d.IndexOfName(C.Args[0].S);
      if (C.Args[1].S.isEmpty()) {
        if (i >= 0)
          d.Items.removeAt(i);
      } else if (i >= 0) {
        d.Items[i] = C.Args[0].S + u'=' + C.Args[1].S;
      } else {
        d.Add(C.Args[0].S + u'=' + C.Args[1].S);
      }
    });
    add("GetSorted", [](TNativeCall &C) { C.Result.I = Data(C).Sorted; });
    add("SetSorted", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.Sorted = C.Args[0].I != 0;
      if (d.Sorted)
        d.Sort();
    });
    add("GetCaseSensitive", [](TNativeCall &C) { C.Result.I = Data(C).CaseSensitive; });
    add("SetCaseSensitive", [](TNativeCall &C) {
      TStrings &d = Data(C);
      d.CaseSensitive = C.Args[0].I != 0;
      if (d.Sorted)
        d.Sort();
    });
    return m;
  }();
  TUnitSource u;
  u.Name = QStringLiteral("Classes");
  u.Text = QString::fromUtf8(ClassesSource);
  u.Implicit = true;
  u.Natives = [](const QString &AKey) { return natives.value(AKey.toLower()); };
  u.Destroy = [](const QString &AClass) -> std::function<void(void *)> {
    if (AClass.compare(QLatin1String("TStringList"), Qt::CaseInsensitive) == 0)
      return [](void *AP) { delete static_cast<TStrings *>(AP); };
    return {};
  };
  return u;
}
