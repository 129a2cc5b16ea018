/*
 * Answers the IDE's questions about a compiled program: the symbol table and lookups in it, a call
 * of one top-level routine with host values, and suggestions at a caret. CallByName picks a
 * routine and overload by name and argument count. It then runs a TCallEntry in place of the main
 * block, which converts the QVariant arguments to the parameters' types and keeps the returned
 * value. Suggestions marks the caret with a unique word and compiles with a probe that collects
 * what is visible there. On a miss it compiles again a copy built by Repaired.
 */
#include "engine/PasSymbols.h"

#include "engine/PasChecker.h"
#include "engine/PasExec.h"
#include "engine/PasLimits.h"
#include "engine/PasNodes.h"

#include <QStringList>

#include <functional>

QString SymbolCategoryName(TPasSymbolCategory ACategory)
{
  static const char *const names[] = {
      "Unknown",  "Unit",      "Type",     "Class",       "Record",       "Interface",      "Delegate",
      "Function", "Procedure", "Method",   "Constructor", "Destructor",   "Property",       "Enum",
      "Element",  "Parameter", "Variable", "Const",       "ReservedWord", "SpecialFunction"};
  // Names follow the enum's order; a value outside the table gives "Unknown".
  const auto i = size_t(ACategory);
  return i < std::size(names) ? QString::fromLatin1(names[i]) : QStringLiteral("Unknown");
}

const std::vector<TPasSymbol> &SymbolTable(const TPasProgram &AProgram)
{
  return AProgram.Data().Symbols;
}

static const TPasSymbol *FindIn(const std::vector<TPasSymbol> &ATable, const QString &AName)
{
  // Depth-first: each symbol is tested before its members, so the first match in declaration order
  // wins. A unit's own name is never matched, only the symbols it holds.
  for (const TPasSymbol &s : ATable) {
    if (s.Category != TPasSymbolCategory::Unit && s.Name.compare(AName, Qt::CaseInsensitive) == 0)
      return &s;
    if (const TPasSymbol *m = FindIn(s.Members, AName))
      return m;
  }
  return nullptr;
}

const TPasSymbol *FindSymbol(const TPasProgram &AProgram, const QString &AName)
{
  return FindIn(SymbolTable(AProgram), AName);
}

bool IsFunctionName(const TPasProgram &AProgram, const QString &AName)
{
  const TPasSymbol *s = FindSymbol(AProgram, AName);
  return s && (s->Category == TPasSymbolCategory::Function || s->Category == TPasSymbolCategory::Procedure);
}

QString ViewSymbolsText(const TPasProgram &AProgram)
{
  QStringList lines;
  // std::function lets the lambda call itself for nested units.
  std::function<void(const std::vector<TPasSymbol> &)> list = [&](const std::vector<TPasSymbol> &ATable) {
    for (const TPasSymbol &s : ATable)
      if (s.Category == TPasSymbolCategory::Unit)
        list(s.Members);
      else
        lines << s.Name + QStringLiteral("   ") + s.ClassName + QStringLiteral("  (") + s.ClassName + u')';
  };
  list(SymbolTable(AProgram));
  return lines.join(u'\n');
}

namespace {

// Calls a routine with arguments from the host, in place of the main block.
struct TCallEntry : TStmt {
  const TRoutine *Routine = nullptr;
  QVariantList Args;
  TValue Result;

  void Exec(TExec &AEx) override
  {
    std::vector<TValue> args(Routine->Params.size());
    for (size_t i = 0; i < args.size(); ++i) {
      const TParamDef &p = Routine->Params[i];
      // CallByName passes no fewer arguments than there are parameters without defaults, so every
      // missing one here has a Default to evaluate.
      if (i >= size_t(Args.size())) {
        p.Default->Eval(AEx, args[i]);
        continue;
      }
      const QVariant &v = Args[qsizetype(i)];
      switch (p.Type ? p.Type->Kind : TTypeKind::Void) {
      case TTypeKind::Int:
      case TTypeKind::Enum: args[i].I = v.toLongLong(); break;
      case TTypeKind::Bool: args[i].I = v.toBool() ? 1 : 0; break;
      case TTypeKind::Float: args[i].F = v.toDouble(); break;
      case TTypeKind::Str:
      case TTypeKind::Char: args[i].S = v.toString(); break;
      // A Variant parameter receives the argument's text, marked as a string value.
      case TTypeKind::Variant:
        args[i].S = v.toString();
        args[i].K = TVK::Str;
        break;
      default: AEx.Fail(Pos, QStringLiteral("Parameter \"%1\" cannot be given by the host").arg(p.Name));
      }
    }
    // The returned value stays in Result, and CallByName turns it into text after the run.
    PasNodes::Invoke(AEx, Routine, args.data(), int(args.size()), nullptr, Result, Pos);
  }
};

TPasRunResult Refused(const QString &AText)
{
  TPasRunResult r;
  r.Messages.push_back({TMsgKind::RuntimeError, AText, {}});
  return r;
}

} // namespace

TPasRunResult CallByName(const TPasProgram &AProgram, const QString &AName, const QVariantList &AArgs,
                         TPasRunControl *AControl, const TPasOutputSink &ASink, QString *AResult)
{
  if (AProgram.HasErrors())
    return Refused(QStringLiteral("The program has compile errors"));
  std::vector<const TRoutine *> found;
  // Only routines with no Owner, at Level 1, and with code (a body or a native) are callable;
  // overloads all gather in found.
  for (const auto &r : AProgram.Data().Routines)
    if (!r->Owner && r->Level == 1 && (r->Body || r->Native) &&
        r->Name.compare(AName, Qt::CaseInsensitive) == 0)
      found.push_back(r.get());
  if (found.empty())
    return Refused(QStringLiteral("Cannot locate function/method with name \"%1\"").arg(AName));
  const TRoutine *routine = nullptr;
  for (const TRoutine *r : found) {
    // The first overload whose argument range fits wins. For (A; B = 1) required is 1, so one or
    // two arguments match.
    size_t required = 0;
    while (required < r->Params.size() && !r->Params[required].Default)
      ++required;
    if (size_t(AArgs.size()) >= required && size_t(AArgs.size()) <= r->Params.size()) {
      routine = r;
      break;
    }
  }
  if (!routine) {
    // When nothing fits, the message quotes the first candidate's parameter count.
    const TRoutine *r = found.front();
    return Refused(QStringLiteral("\"%1\" expects %2 argument(s), %3 given")
                       .arg(r->Name)
                       .arg(r->Params.size())
                       .arg(AArgs.size()));
  }
  for (const TParamDef &p : routine->Params)
    if (p.ByRef())
      return Refused(QStringLiteral("\"%1\" has a var or out parameter \"%2\"").arg(routine->Name, p.Name));
  TCallEntry entry;
  entry.Routine = routine;
  entry.Args = AArgs;
  entry.Pos = routine->Pos;
  entry.Silent = true;
  // Without AControl, a local default control governs the run.
  TPasRunControl local;
  TPasRunResult result;
  OnScriptStack([&] {
    TExec ex(AProgram.Data(), AControl ? *AControl : local, ASink);
    result = ex.Run(&entry);
  });
  if (AResult)
    *AResult = routine->Result && result.Ok() ? ValueToText(entry.Result, routine->Result) : QString();
  return result;
}

namespace {

bool IsOneOf(const QString &AWord, std::initializer_list<const char *> AWords)
{
  for (const char *w : AWords)
    if (AWord == QLatin1String(w))
      return true;
  return false;
}

// Half-typed code cut at the caret: ";" where the line before ends a statement without one, and
// at the end what closes what is still open (calls and indexes, then blocks, case, try, repeat,
// record and class bodies), so that the parser keeps the statement that holds the caret.
QString Repaired(const QString &ASource, qsizetype ALineStart, qsizetype ACut)
{
  std::vector<TPasMessage> msgs;
  // Only the text up to the cut is tokenized; the repaired copy also drops everything after it.
  const std::vector<TToken> toks = TPasLexer(ASource.left(ACut), {}, msgs).Tokenize();
  int caretLine = 1 + int(ASource.left(ALineStart).count(u'\n'));
  QStringList open;
  QString brackets; // the closers of the open "(" and "[", innermost last
  const TToken *before = nullptr, *first = nullptr;
  // The last token is not visited, so toks[i + 1] always exists.
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    const TToken &t = toks[i];
    const QString &w = t.Lower;
    if (t.Kind == TTokKind::Sym) {
      if (t.Text == u"(" || t.Text == u"[")
        brackets += t.Text == u"(" ? u')' : u']';
      else if ((t.Text == u")" || t.Text == u"]") && brackets.endsWith(t.Text.at(0)))
        brackets.chop(1);
    }
    // before is the last token above the caret's line; first is the first token on it or after it.
    if (t.Pos.Line < caretLine)
      before = &t;
    else if (!first)
      first = &t;
    // open is a stack of closers. except or finally turns the pending try closer into plain "end".
    // class or interface opens a body only after "=" and not in a forward "= class;" or a "class
    // of" type. end and until pop one entry.
    if (IsOneOf(w, {"begin", "case", "record"}))
      open << QStringLiteral("end");
    else if (w == u"try")
      open << QStringLiteral("finally end");
    else if (w == u"repeat")
      open << QStringLiteral("until True");
    else if (IsOneOf(w, {"except", "finally"}) && !open.isEmpty())
      open.last() = QStringLiteral("end");
    else if (IsOneOf(w, {"class", "interface"}) && i > 0 && toks[i - 1].Text == u"=" &&
             toks[i + 1].Text != u";" && toks[i + 1].Lower != u"of")
      open << QStringLiteral("end");
    else if (IsOneOf(w, {"end", "until"}) && !open.isEmpty())
      open.removeLast();
  }
  // A closing bracket, or any token that is not one of these reserved words, can end a value.
  auto endsExpression = [](const TToken &T) {
    if (T.Kind == TTokKind::Sym)
      return T.Text == u")" || T.Text == u"]";
    return T.Kind != TTokKind::Ident ||
           !IsOneOf(T.Lower, {"begin", "then", "else", "do", "of", "repeat", "try", "except", "finally", "var",
                              "const", "type", "and", "or", "not", "xor", "div", "mod", "in", "is", "as", "shl",
                              "shr", "to", "downto", "uses", "raise", "exit"});
  };
  const bool startsStatement = first && first->Kind == TTokKind::Ident &&
                               !IsOneOf(first->Lower, {"end", "else", "until", "except", "finally", "then", "do",
                                                       "of", "and", "or", "xor", "div", "mod", "in", "is", "as"});
  QString text = ASource.left(ALineStart);
  // A line that ended a value, followed by a caret line that starts with a statement word, shows a
  // missing ";".
  if (before && startsStatement && endsExpression(*before))
    text += u';';
  // brackets holds its closers innermost last; reversed, "f(a[1" becomes "f(a[1])".
  std::reverse(brackets.begin(), brackets.end());
  text += ASource.mid(ALineStart, ACut - ALineStart) + brackets + u';';
  // Blocks close innermost first, each on its own line with a ";".
  for (qsizetype i = open.size(); i-- > 0;)
    text += u'\n' + open[i] + u';';
  return text;
}

} // namespace

std::vector<TPasSuggestion> Suggestions(const TPasEngine &AEngine, const QString &ASource, int ALine,
                                        int ACol, const QString &AFile)
{
  qsizetype start = 0;
  for (int line = 1; line < ALine; ++line) {
    const qsizetype next = ASource.indexOf(u'\n', start);
    if (next < 0)
      break;
    start = next + 1;
  }
  qsizetype lineEnd = ASource.indexOf(u'\n', start);
  if (lineEnd < 0)
    lineEnd = ASource.size();
  // ACol below 1 counts as 1, and a column past the line's end stops at the end.
  qsizetype caret = std::clamp<qsizetype>(start + std::max(ACol, 1) - 1, start, lineEnd);
  auto isWord = [&](qsizetype i) {
    const QChar c = ASource[i];
    return c.isLetterOrNumber() || c == u'_';
  };
  qsizetype from = caret, to = caret;
  // The whole word around the caret is replaced by the marker, so letters already typed do not
  // narrow the list.
  while (from > start && isWord(from - 1))
    --from;
  while (to < lineEnd && isWord(to))
    ++to;
  TSuggestProbe probe;
  probe.Marker = QStringLiteral("zqCaretProbe");
  // Q is appended until no such word appears in the source, case ignored, so the marker can only
  // be found where it was put.
  while (ASource.contains(probe.Marker, Qt::CaseInsensitive))
    probe.Marker += u'Q';
  const QString marked = ASource.left(from) + probe.Marker + ASource.mid(to);
  const TCompileEnv env = [&] {
    TCompileEnv e = EngineEnv(AEngine);
    e.Probe = &probe;
    return e;
  }();
  // The first compile sees the source as it is. The second cuts the repaired copy just after the
  // marker, so that copy ends at the caret.
  CompileProgram(marked, AFile, env);
  // what follows the caret, or a missing ";" before it, may hide it from the parser
  if (!probe.Hit)
    CompileProgram(Repaired(marked, start, from + probe.Marker.size()), AFile, env);
  return std::move(probe.Items);
}
