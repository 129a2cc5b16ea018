/*
 * Turns Pascal source into tokens. Tokenize runs Scan over the main text; Scan skips blanks and
 * comments, hands brace comments that begin with "$" to Directive, and builds identifier, number,
 * string and symbol tokens. Directive keeps the stack of conditional branches and the set of
 * defines that Active reads before each token is kept, and scans included text recursively into
 * the same output vector. FStop, set by a failed or too-deep include or a spent memory budget,
 * ends every pending Scan loop; after other errors scanning goes on.
 */
#include "engine/PasLexer.h"

#include "engine/PasLimits.h"

#include <QRegularExpression>

namespace {

// Directive refuses an include once ADepth reaches this bound and stops the whole scan.
constexpr int MaxIncludeDepth = 16;

bool IsIdentStart(QChar c)
{
  // isLetter accepts any Unicode letter, so identifiers are not limited to ASCII.
  return c.isLetter() || c == u'_';
}
bool IsIdentChar(QChar c)
{
  return c.isLetterOrNumber() || c == u'_';
}

// The symbol starting with AC (and ANext): a static text, so that symbol tokens take no memory of
// their own; empty when AC starts none.
QString SymbolText(QChar AC, QChar ANext)
{
  // Two-character symbols are tried first so that ":=" is one token rather than ":" and "=".
  static const QString two[] = {QStringLiteral(":="), QStringLiteral(".."), QStringLiteral("<="),
                                QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("+="),
                                QStringLiteral("-="), QStringLiteral("*="), QStringLiteral("/=")};
  for (const QString &s : two)
    if (AC == s[0] && ANext == s[1])
      return s;
  static const QString chars = QStringLiteral("+-*/=<>()[].,;:^@");
  static const QString one[] = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"),
                                QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("("),
                                QStringLiteral(")"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("."),
                                QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("^"),
                                QStringLiteral("@")};
  // one[] is in the same order as chars, so index k picks the matching static text; any other
  // character gives -1 and an empty result.
  const qsizetype k = chars.indexOf(AC);
  return k < 0 ? QString() : one[k];
}

} // namespace

QString TPasMessage::ToString() const
{
  QString prefix;
  switch (Kind) {
  case TMsgKind::Hint: prefix = QStringLiteral("Hint: "); break;
  case TMsgKind::Warning: prefix = QStringLiteral("Warning: "); break;
  case TMsgKind::Error: prefix = QStringLiteral("Syntax Error: "); break;
  case TMsgKind::RuntimeError: prefix = QStringLiteral("Runtime Error: "); break;
  }
  QString s = prefix + Text;
  if (Pos.Line > 0) {
    s += QStringLiteral(" [line: %1, column: %2").arg(Pos.Line).arg(Pos.Col);
    if (!Pos.File.isEmpty())
      s += QStringLiteral(", file: ") + Pos.File;
    s += u']';
  }
  return s;
}

QString MemoryLimitMessage(int64_t ALimit)
{
  // Rounds up to whole megabytes: a limit of 1572864 bytes (1.5 MB) is shown as 2 MB.
  return QStringLiteral("Memory limit exceeded (%1 MB)").arg((ALimit + (1 << 20) - 1) >> 20);
}

TPasLexer::TPasLexer(const QString &AText, const QString &AFile, std::vector<TPasMessage> &AMessages,
                     TIncludeReader AIncludes, TMemoryBudget *ABudget)
  : FText(AText), FFile(AFile), FMessages(AMessages), FIncludes(std::move(AIncludes)), FBudget(ABudget)
{}

std::vector<TToken> TPasLexer::Tokenize()
{
  std::vector<TToken> out;
  Scan(FText, FFile, 0, out);
  if (!FConds.empty()) {
    TSourcePos pos;
    pos.File = FFile;
    Error(pos, QStringLiteral("Missing {$ENDIF}"));
  }
  TToken eof;
  eof.Pos.File = FFile;
  eof.Pos.Line = int(FText.count(u'\n')) + 1;
  eof.Pos.Col = int(FText.size() - FText.lastIndexOf(u'\n'));
  out.push_back(eof);
  // the tree is built while the tokens live: spare room here is memory the compile cannot use
  if (out.capacity() - out.size() > out.size() / 8)
    out.shrink_to_fit();
  return out;
}

bool TPasLexer::Active() const
{
  // Every enclosing branch must be active, so an IFDEF that is true inside a false one still hides
  // its tokens.
  for (const auto &c : FConds)
    if (!c.first)
      return false;
  return true;
}

void TPasLexer::Error(const TSourcePos &APos, const QString &AText)
{
  FMessages.push_back({TMsgKind::Error, AText, APos});
}

void TPasLexer::Directive(const QString &ABody, const TSourcePos &APos, int ADepth, std::vector<TToken> &AOut)
{
  const QString body = ABody.trimmed();
  const int sp = body.indexOf(QRegularExpression(QStringLiteral("\\s")));
  const QString name = (sp < 0 ? body : body.left(sp)).toUpper();
  const QString arg = sp < 0 ? QString() : body.mid(sp + 1).trimmed();
  // Conditional directives are handled even in inactive code so that nesting stays balanced;
  // defines are compared in lower case, so they ignore letter case.
  if (name == u"IFDEF" || name == u"IFNDEF") {
    const bool def = FDefines.contains(arg.toLower());
    const bool on = name == u"IFDEF" ? def : !def;
    FConds.push_back({on, on});
  } else if (name == u"ELSE") {
    if (FConds.empty())
      return Error(APos, QStringLiteral("Unbalanced conditional directive"));
    // ELSE turns on only if no branch was taken yet: IFDEF of an undefined name pushes (false,
    // false), ELSE makes it (true, true), and a second ELSE makes it (false, true).
    FConds.back().first = !FConds.back().second;
    FConds.back().second = true;
  } else if (name == u"ENDIF") {
    if (FConds.empty())
      return Error(APos, QStringLiteral("Unbalanced conditional directive"));
    FConds.pop_back();
  } else if (!Active()) {
    return;
  } else if (name == u"DEFINE") {
    FDefines.insert(arg.toLower());
  } else if (name == u"UNDEF") {
    FDefines.remove(arg.toLower());
  } else if (name == u"I" || name == u"INCLUDE") {
    QString file = arg;
    // Quotes are stripped only when they sit at both ends.
    if (file.size() >= 2 && file.startsWith(u'\'') && file.endsWith(u'\''))
      file = file.mid(1, file.size() - 2);
    QString text, resolved, error;
    // past a bound of the includes nothing more is read: a source that includes itself would
    // otherwise report the same error for every one of its copies
    if (ADepth >= MaxIncludeDepth) {
      FStop = true;
      return Error(APos, QStringLiteral("Include nesting too deep"));
    }
    // Without a reader every include fails as not found. A plain not-found lets scanning continue;
    // an error text from the reader stops it.
    if (!FIncludes || !FIncludes(file, text, resolved, error)) {
      FStop = !error.isEmpty();
      return Error(APos, error.isEmpty() ? QStringLiteral("Couldn't find file \"%1\"").arg(file) : error);
    }
    // Included tokens are appended where the directive stands, positioned in the resolved file;
    // defines and open conditionals carry across files.
    Scan(text, resolved, ADepth + 1, AOut);
  } else {
    FMessages.push_back({TMsgKind::Warning, QStringLiteral("Unknown directive \"%1\"").arg(name), APos});
  }
}

void TPasLexer::Scan(const QString &AText, const QString &AFile, int ADepth, std::vector<TToken> &AOut)
{
  const int n = AText.size();
  int i = 0, line = 1, lineStart = 0;
  // Past the end at gives QChar(0), so look-ahead needs no bounds checks.
  auto at = [&](int k) { return k < n ? AText[k] : QChar(0); };
  auto posAt = [&](int k) { return TSourcePos{AFile, line, k - lineStart + 1}; };
  // Advances over [i, to) keeping the line count right.
  auto skipTo = [&](int to) {
    for (; i < to && i < n; ++i)
      if (AText[i] == u'\n') {
        ++line;
        lineStart = i + 1;
      }
  };
  // FStop is checked per token, so a stop inside an include also ends every outer scan.
  while (i < n && !FStop) {
    const QChar c = AText[i];
    if (c == u'\n' || c.isSpace()) {
      skipTo(i + 1);
      continue;
    }
    const TSourcePos pos = posAt(i);
    // Stops on the newline and leaves it to the next pass, which counts the line.
    if (c == u'/' && at(i + 1) == u'/') {
      while (i < n && AText[i] != u'\n')
        ++i;
      continue;
    }
    if (c == u'{' || (c == u'(' && at(i + 1) == u'*')) {
      const bool brace = c == u'{';
      const int bodyStart = i + (brace ? 1 : 2);
      // Comments do not nest: the first closing mark ends one. Only the brace form carries
      // directives; "(*$" is an ordinary comment.
      const int end = brace ? AText.indexOf(u'}', bodyStart) : AText.indexOf(QStringLiteral("*)"), bodyStart);
      if (end < 0) {
        Error(pos, QStringLiteral("Unterminated comment"));
        skipTo(n);
        break;
      }
      const QString body = AText.mid(bodyStart, end - bodyStart);
      skipTo(end + (brace ? 1 : 2));
      if (brace && body.startsWith(u'$'))
        Directive(body.mid(1), pos, ADepth, AOut);
      continue;
    }
    TToken t;
    t.Pos = pos;
    const int start = i;
    if (IsIdentStart(c)) {
      while (i < n && IsIdentChar(AText[i]))
        ++i;
      t.Kind = TTokKind::Ident;
      t.Text = AText.mid(start, i - start);
      t.Lower = t.Text.toLower();
    } else if (c.isDigit() || (c == u'$' && at(i + 1).isLetterOrNumber())) {
      if (c == u'$') {
        ++i;
        uint64_t v = 0;
        // The first non-hex character is reported; the loop below still consumes the rest of the
        // letters and digits, so the token ends where the word does.
        while (i < n && AText[i].isLetterOrNumber()) {
          bool ok = false;
          const int d = QString(AText[i]).toInt(&ok, 16);
          if (!ok) {
            Error(pos, QStringLiteral("Invalid hexadecimal number"));
            break;
          }
          v = v * 16 + uint64_t(d);
          ++i;
        }
        while (i < n && AText[i].isLetterOrNumber())
          ++i;
        t.Kind = TTokKind::Int;
        t.Int = int64_t(v);
      } else {
        while (i < n && AText[i].isDigit())
          ++i;
        bool isFloat = false;
        // A dot counts only when a digit follows, so "1..5" scans as 1, "..", 5.
        if (at(i) == u'.' && at(i + 1).isDigit()) {
          isFloat = true;
          ++i;
          while (i < n && AText[i].isDigit())
            ++i;
        }
        // An exponent needs a digit after "e" or after its sign, so "2e" is Int 2 followed by the
        // identifier "e"; i += 2 passes "e" and the sign or first digit.
        if ((at(i) == u'e' || at(i) == u'E') &&
            (at(i + 1).isDigit() || ((at(i + 1) == u'+' || at(i + 1) == u'-') && at(i + 2).isDigit()))) {
          isFloat = true;
          i += 2;
          while (i < n && AText[i].isDigit())
            ++i;
        }
        const QString num = AText.mid(start, i - start);
        if (isFloat) {
          t.Kind = TTokKind::Float;
          t.Float = num.toDouble();
        } else {
          bool ok = false;
          t.Kind = TTokKind::Int;
          t.Int = num.toLongLong(&ok);
          // An out-of-range constant still yields an Int token after the error.
          if (!ok)
            Error(pos, QStringLiteral("Integer constant out of range"));
        }
      }
      t.Text = AText.mid(start, i - start);
    } else if (c == u'\'' || c == u'#') {
      t.Kind = TTokKind::Str;
      bool ok = true;
      while (ok && i < n && (AText[i] == u'\'' || AText[i] == u'#')) {
        if (AText[i] == u'\'') {
          ++i;
          for (;;) {
            // A string may not run past the end of its line.
            if (i >= n || AText[i] == u'\n') {
              Error(pos, QStringLiteral("Unterminated string"));
              ok = false;
              break;
            }
            if (AText[i] == u'\'') {
              if (at(i + 1) == u'\'') {
                t.Str += u'\'';
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            t.Str += AText[i++];
          }
        } else {
          ++i;
          uint64_t v = 0;
          const bool hex = at(i) == u'$';
          if (hex)
            ++i;
          const int ds = i;
          while (i < n && (hex ? AText[i].isLetterOrNumber() : AText[i].isDigit())) {
            bool good = true;
            const int d = QString(AText[i]).toInt(&good, hex ? 16 : 10);
            if (!good)
              break;
            v = v * (hex ? 16 : 10) + uint64_t(d);
            // Clamping keeps v from overflowing on long digit runs while still failing the range
            // test below; "#" with no digits fails as well.
            if (v > 0x10FFFF)
              v = 0x10FFFF + 1;
            ++i;
          }
          if (i == ds || v > 0x10FFFF) {
            Error(pos, QStringLiteral("Invalid character code"));
            ok = false;
            break;
          }
          const char32_t cp = char32_t(v);
          t.Str += QString::fromUcs4(&cp, 1);
        }
      }
      t.Text = AText.mid(start, i - start);
    } else {
      t.Kind = TTokKind::Sym;
      // An unknown character is reported and skipped, and no token is made.
      t.Text = SymbolText(c, at(i + 1));
      if (t.Text.isEmpty()) {
        Error(pos, QStringLiteral("Unexpected character \"%1\"").arg(c));
        ++i;
        continue;
      }
      i += t.Text.size();
    }
    // Tokens are built even in inactive branches, so their lexical errors are still reported.
    if (Active())
      AOut.push_back(std::move(t));
    // Checked after every token; once the budget is spent the error is added and FStop ends this
    // and all enclosing scans.
    if (FBudget && FBudget->Spent()) {
      Error(pos, MemoryLimitMessage(FBudget->Limit()));
      FStop = true;
    }
  }
}
