/*
 * Checks the methods written on strings, characters and numbers, such as "s.ToUpper" or
 * "i.ToString". SimpleHelper maps a lower-case method name to a System-unit routine when the
 * object's type kind allows it, and calls that routine with the object as its first argument;
 * Contains and IndexOf become an arithmetic on Pos. Other names on a string go to StringHelper. On
 * first use it builds native routines from the StringMethods table, stores them by key in
 * FStringHelpers, and gives their ownership to the program's routine list. CallRoutines then picks
 * among the overloads.
 */
#include "engine/PasCheckerImpl.h"

namespace PasCheckerImpl {

namespace {

QString Arg(const TNativeCall &C, int AIndex)
{
  return C.Args[AIndex].S;
}

QString Padding(const TNativeCall &C, const QString &AText)
{
  // Args[1] is the wanted width and Args[2] the padding character, with a space when that string
  // is empty. The count is the width minus the text length, held to 0 through 2^20: width 5 with
  // "ab" pads 3, and width 1 pads 0.
  const int64_t pad = std::clamp<int64_t>(C.Args[1].I - AText.size(), 0, 1 << 20);
  const QString c = Arg(C, 2);
  return QString(qsizetype(pad), c.isEmpty() ? QChar(u' ') : c[0]);
}

// Methods of strings that no System routine gives; the string is the first argument. Indices are
// 0-based, as the helpers of Delphi and Free Pascal count.
struct TStringMethod {
  const char *Name;
  const char *Params; // one letter a parameter: s String, i Integer, c Char (default ' '), a array of String
  char Result;        // b Boolean, i Integer, s String, a array of String
  void (*Fn)(TNativeCall &C);
};

// Args[0] is always Self. Entries that share a Name, such as both Substring rows, become overloads
// under one key.
const TStringMethod StringMethods[] = {
    {"StartsWith", "s", 'b', [](TNativeCall &C) { C.Result.I = Arg(C, 0).startsWith(Arg(C, 1)); }},
    {"EndsWith", "s", 'b', [](TNativeCall &C) { C.Result.I = Arg(C, 0).endsWith(Arg(C, 1)); }},
    {"IsEmpty", "", 'b', [](TNativeCall &C) { C.Result.I = Arg(C, 0).isEmpty(); }},
    {"LastIndexOf", "s", 'i',
     [](TNativeCall &C) { C.Result.I = Arg(C, 1).isEmpty() ? -1 : Arg(C, 0).lastIndexOf(Arg(C, 1)); }},
    {"Substring", "i", 's',
     [](TNativeCall &C) { C.Result.S = Arg(C, 0).mid(qsizetype(std::max<int64_t>(C.Args[1].I, 0))); }},
    {"Substring", "ii", 's',
     [](TNativeCall &C) {
       // Negative start or count is treated as 0.
       const int64_t from = std::max<int64_t>(C.Args[1].I, 0), count = std::max<int64_t>(C.Args[2].I, 0);
       // The start is held to the length so that mid gets a position in range, and the count is
       // capped too: "hello" with 3, 10 gives "lo".
       C.Result.S = Arg(C, 0).mid(qsizetype(std::min<int64_t>(from, Arg(C, 0).size())),
                                  qsizetype(std::min<int64_t>(count, Arg(C, 0).size())));
     }},
    {"PadLeft", "ic", 's', [](TNativeCall &C) { C.Result.S = Padding(C, Arg(C, 0)) + Arg(C, 0); }},
    {"PadRight", "ic", 's', [](TNativeCall &C) { C.Result.S = Arg(C, 0) + Padding(C, Arg(C, 0)); }},
    {"Split", "a", 'a',
     [](TNativeCall &C) {
       // splits at every separator; neighbouring separators leave empty parts
       const QString s = Arg(C, 0);
       // Empty separators are dropped so that each match moves i forward. A null array gives no
       // separators, so the whole string becomes one part.
       QStringList seps;
       if (auto *a = C.Args[1].R.As<TArrayObj>())
         for (const TValue &v : a->Boxed())
           if (!v.S.isEmpty())
             seps << v.S;
       // The result is set before the empty test, so an empty string yields an empty array, not
       // one empty part.
       auto *out = new TArrayObj;
       C.Result.R = TRef(out);
       if (s.isEmpty())
         return;
       qsizetype start = 0;
       for (qsizetype i = 0; i < s.size();) {
         qsizetype len = 0;
         // The first separator in argument order that matches at i wins: "a,,b" split by "," gives
         // "a", "", "b".
         for (const QString &sep : seps)
           if (QStringView(s).mid(i).startsWith(sep)) {
             len = sep.size();
             break;
           }
         if (!len) {
           ++i;
           continue;
         }
         out->Items.emplace_back().S = s.mid(start, i - start);
         i += len;
         start = i;
       }
       // The remainder is always appended, so "a," gives "a" and "".
       out->Items.emplace_back().S = s.mid(start);
     }},
};

} // namespace

const std::vector<TRoutine *> &TChecker::StringHelper(const QString &AKey)
{
  if (FStringHelpers.isEmpty()) {
    // The empty key marks the table as built, so later calls skip this loop.
    FStringHelpers.insert(QString(), {}); // built once per compilation
    for (const TStringMethod &m : StringMethods) {
      auto r = std::make_unique<TRoutine>();
      r->Name = QStringLiteral("String.") + QLatin1String(m.Name);
      r->Defined = true;
      r->Native = m.Fn;
      auto param = [&](const QString &AName, TPasType *AType) {
        TParamDef d;
        d.Name = AName;
        d.Type = AType;
        d.Mode = TParamMode::Const;
        // Slots follow parameter order, with Self in slot 0.
        d.Slot = int(r->Params.size());
        r->Params.push_back(d);
        return &r->Params.back();
      };
      param(QStringLiteral("Self"), FStr);
      for (const char *p = m.Params; *p; ++p) {
        switch (*p) {
        case 's': param(QStringLiteral("Value"), FStr); break;
        case 'i': param(QStringLiteral("Index"), FInt); break;
        case 'a': param(QStringLiteral("Separators"), DynArrayOf(FStr)); break;
        case 'c': {
          TValue blank;
          blank.S = QStringLiteral(" ");
          // PaddingChar defaults to a space constant, so PadLeft(n) needs no second argument.
          param(QStringLiteral("PaddingChar"), FChar)->Default = PasNodes::Const(P, {}, FChar, blank);
          break;
        }
        }
      }
      r->Result = m.Result == 'b'   ? FBool
                  : m.Result == 'i' ? FInt
                  : m.Result == 'a' ? DynArrayOf(FStr)
                                    : FStr;
      // The result slot follows the parameters. PadLeft has Self, Index and PaddingChar, so its
      // result is slot 3 and its frame holds 4.
      r->ResultSlot = int(r->Params.size());
      r->FrameSize = r->ResultSlot + 1;
      FStringHelpers[Key(QLatin1String(m.Name))].push_back(r.get());
      // P.Routines owns the routine; FStringHelpers keeps only raw pointers.
      P.Routines.push_back(std::move(r));
    }
  }
  // A static empty vector lets unknown keys return a reference too.
  static const std::vector<TRoutine *> none;
  const auto it = FStringHelpers.constFind(AKey);
  return it == FStringHelpers.constEnd() ? none : it.value();
}

TExpr *TChecker::SimpleHelper(TExpr *AObj, const QString &AName, TAst *ACall, const TSourcePos &APos)
{
  struct THelper {
    const char *Routine; // in the System unit; the object is its first argument
    bool Str, Char, Int, Float;
  };
  // The flags tell which type kinds (string, char, integer, float) may use each name.
  static const QHash<QString, THelper> helpers = {
      {QStringLiteral("toupper"), {"UpperCase", true, true, false, false}},
      {QStringLiteral("tolower"), {"LowerCase", true, true, false, false}},
      {QStringLiteral("trim"), {"Trim", true, false, false, false}},
      {QStringLiteral("trimleft"), {"TrimLeft", true, false, false, false}},
      {QStringLiteral("trimright"), {"TrimRight", true, false, false, false}},
      {QStringLiteral("tointeger"), {"StrToInt", true, false, false, false}},
      {QStringLiteral("todouble"), {"StrToFloat", true, false, false, false}},
      {QStringLiteral("replace"), {"StringReplace", true, false, false, false}},
      {QStringLiteral("contains"), {"Pos", true, false, false, false}},
      {QStringLiteral("indexof"), {"Pos", true, false, false, false}},
      {QStringLiteral("tostring"), {"IntToStr", false, false, true, true}},
      {QStringLiteral("tohexstring"), {"IntToHex", false, false, true, false}},
  };
  const QString n = Key(AName);
  const auto it = helpers.constFind(n);
  const TTypeKind k = AObj->Type->Kind;
  // An unknown name, or a kind the entry does not allow, falls back to the native string methods,
  // but only on string types.
  if (it == helpers.constEnd() ||
      !((it->Str && k == TTypeKind::Str) || (it->Char && k == TTypeKind::Char) ||
        (it->Int && k == TTypeKind::Int) || (it->Float && k == TTypeKind::Float))) {
    if (!AObj->Type->IsString())
      return nullptr;
    const std::vector<TRoutine *> &rs = StringHelper(n);
    return rs.empty() ? nullptr : CallRoutines(rs, AName, nullptr, false, nullptr, ACall, {AObj}, APos);
  }
  // The routine is looked up in the outermost scope, so script declarations of the same name are
  // not used here.
  TScope *root = FScope;
  while (root->Parent)
    root = root->Parent;
  // ToString on a float calls FloatToStr instead of IntToStr.
  const QString routine = k == TTypeKind::Float && n == u"tostring" ? QStringLiteral("FloatToStr")
                                                                    : QString::fromLatin1(it->Routine);
  TSym *s = root->Names.value(Key(routine));
  if (!s || s->Kind != TSym::SymRoutines)
    return nullptr;
  if (n == u"contains" || n == u"indexof") { // Pos(x, s) > 0, and the 0-based Pos(x, s) - 1
    std::vector<TAst *> args = CallArgs(ACall);
    if (args.size() != 1) {
      Error(APos, QStringLiteral("Wrong number of arguments for \"%1\"").arg(AName));
      return Bad(APos);
    }
    // The argument, converted to a string, goes first and the object second, as Pos(Substr, S)
    // takes them.
    TExpr *pos = CallRoutines(s->Routines, routine, nullptr, false, nullptr, nullptr,
                              {Convert(Expr(args[0]), FStr, args[0]->Pos), AObj}, APos);
    if (n == u"contains")
      return PasNodes::Binary(P, APos, FBool, TBinOp::Gt, TOperand::Int, pos, ConstOf(FInt, APos, 0));
    // Pos 3 gives index 2, and Pos 0 (not found) gives -1.
    return PasNodes::Binary(P, APos, FInt, TBinOp::Sub, TOperand::Int, pos, ConstOf(FInt, APos, 1));
  }
  return CallRoutines(s->Routines, routine, nullptr, false, nullptr, ACall, {AObj}, APos);
}

} // namespace PasCheckerImpl
