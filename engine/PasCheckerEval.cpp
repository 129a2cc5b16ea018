/*
 * Keep moves the checker's symbols, scopes, routine contexts and syntax trees into a shared
 * TKeptScopes object stored on the program, so that names can still be looked up after checking
 * ends. CheckExpression parses text that must hold a single expression statement and builds a
 * fresh checker that writes into AOut. It then calls CheckIn, which restores the basic types and
 * either the top scope or a routine's scope from that kept data before checking the expression.
 * The parsed tree is handed to AOut.Scopes so that it stays alive after the call.
 */
#include "engine/PasCheckerImpl.h"

namespace PasCheckerImpl {

void TChecker::Keep()
{
  auto kept = std::make_shared<TKeptScopes>();
  // After these moves the checker no longer owns the tables; P.Scopes becomes their single owner.
  kept->Syms = std::move(FSyms);
  kept->Scopes = std::move(FScopes);
  kept->Ctxs = std::move(FCtxs);
  kept->Trees = std::move(FTrees);
  kept->SharedTrees = std::move(FSharedTrees);
  kept->Units = std::move(FUnitScopes);
  // The basic type pointers are copied rather than moved, because CheckIn has to restore exactly
  // these objects.
  kept->Top = FTopScope;
  kept->Int = FInt;
  kept->Float = FFloat;
  kept->Bool = FBool;
  kept->Str = FStr;
  kept->Char = FChar;
  kept->Variant = FVariant;
  kept->Nil = FNil;
  kept->Void = FVoid;
  P.Scopes = std::move(kept);
  // Cleared so that the checker keeps no current scope or context pointing into tables it has
  // handed over.
  FScope = nullptr;
  FCtx = nullptr;
}

TExpr *TChecker::CheckIn(const TKeptScopes &AKept, const TProgramData &AProgram, const TRoutine *ARoutine,
                         TAst *AExpr)
{
  FInt = AKept.Int;
  FFloat = AKept.Float;
  FBool = AKept.Bool;
  FStr = AKept.Str;
  FChar = AKept.Char;
  FVariant = AKept.Variant;
  FNil = AKept.Nil;
  FVoid = AKept.Void;
  FScope = AKept.Top;
  // A null context means the global frame, which is also the fallback when ARoutine has no kept
  // context.
  FCtx = nullptr;
  if (ARoutine)
    for (const auto &c : AKept.Ctxs)
      if (c->R == ARoutine) {
        FCtx = c.get();
        FScope = c->Scope;
        break;
      }
  if (!FScope)
    return nullptr;
  // Variables of nested blocks live in the frame but not in the body's scope: all are visible here.
  PushScope();
  // Each local becomes a variable symbol that carries the frame level, slot and boxing taken from
  // the frame layout.
  auto add = [&](const TLocalInfo &ALocal, int ALevel, bool AByRef) {
    TSym *s = NewSym(TSym::SymVar, ALocal.Name, {});
    s->Type = ALocal.Type;
    s->Level = ALevel;
    s->Slot = ALocal.Slot;
    s->Boxed = ALocal.Boxed;
    s->ByRef = AByRef;
    FScope->Names.insert(Key(ALocal.Name), s);
  };
  if (FCtx) {
    for (const TLocalInfo &l : ARoutine->Locals) {
      bool byRef = false;
      // A local is by-reference when some by-reference parameter shares its slot.
      for (const TParamDef &p : ARoutine->Params)
        byRef = byRef || (p.Slot == l.Slot && p.ByRef());
      add(l, FCtx->Level, byRef);
    }
  } else {
    // Globals sit at level 0 and are never by-reference.
    for (const TLocalInfo &g : AProgram.Globals)
      add(g, 0, false);
  }
  TExpr *e = Expr(AExpr);
  // Popped so that the names added above last only for this one check.
  PopScope();
  return e;
}

} // namespace PasCheckerImpl

TExpr *CheckExpression(const TProgramData &AProgram, const TRoutine *ARoutine, const QString &AText,
                       TProgramData &AOut, QString &AError)
{
  // AProgram.Scopes is expected to hold the TKeptScopes that Keep produced; a program without one
  // cannot be queried.
  const auto *kept = static_cast<const PasCheckerImpl::TKeptScopes *>(AProgram.Scopes.get());
  if (!kept) {
    AError = QStringLiteral("The program keeps no symbols");
    return nullptr;
  }
  std::vector<TPasMessage> msgs;
  TPasLexer lex(AText, {}, msgs);
  TPasParser parser(lex.Tokenize(), msgs);
  // The text is parsed as a whole program, so an expression arrives wrapped in a block.
  TAstPtr tree = parser.ParseProgram();
  for (const TPasMessage &m : msgs)
    if (m.Kind == TMsgKind::Error) {
      AError = QStringLiteral("Syntax error in expression");
      return nullptr;
    }
  TAst *block = tree->Kid(0);
  // The block must contain exactly one statement, and that statement must be an expression
  // statement.
  if (!block || block->Kids.size() != 1 || block->Kid(0)->Kind != TAstKind::ExprStmt) {
    AError = QStringLiteral("Expression expected");
    return nullptr;
  }
  // The root classes and construction hooks are shared so that the new checker resolves the same
  // class tree.
  AOut.ObjectClass = AProgram.ObjectClass;
  AOut.ExceptionClass = AProgram.ExceptionClass;
  AOut.AfterConstruction = AProgram.AfterConstruction;
  AOut.BeforeDestruction = AProgram.BeforeDestruction;
  TExpr *e = nullptr;
  {
    // The checker lives only inside this block, so it is gone before its output is inspected.
    const TCompileEnv env;
    PasCheckerImpl::TChecker checker(AOut, env);
    e = checker.CheckIn(*kept, AProgram, ARoutine, block->Kid(0)->Kid(0));
  }
  // The parse tree is moved into AOut, keeping it alive as long as AOut.
  auto trees = std::make_shared<PasCheckerImpl::TKeptScopes>();
  trees->Trees.emplace_back();
  trees->Trees.back().push_back(std::move(tree));
  AOut.Scopes = std::move(trees);
  // The checker reports into AOut.Messages, and the first error found there becomes AError.
  for (const TPasMessage &m : AOut.Messages)
    if (m.Kind == TMsgKind::Error) {
      AError = m.Text;
      return nullptr;
    }
  if (!e)
    AError = QStringLiteral("Expression expected");
  return e;
}
