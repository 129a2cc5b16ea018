/*
 * Compiles a search pattern into one QRegularExpression, escaping plain text so both kinds of
 * search match through the same engine. It finds matches forward or backward within a range and
 * checks whole-word boundaries against the full text. A pattern that is empty or fails to compile
 * records an error, after which every search finds nothing. Expand builds replacement text by
 * matching again at the found start to recover the groups.
 */
#include "scripting/TextSearch.h"

#include <algorithm>

namespace {

bool IsWordChar(QChar AChar)
{
  return AChar.isLetterOrNumber() || AChar == u'_';
}

} // namespace

TTextSearch::TTextSearch(const QString &APattern, const TTextSearchOptions &AOptions) : FOptions(AOptions)
{
  // Unicode properties make \w and case folding cover letters beyond ASCII. Multiline mode lets ^
  // and $ match at each line, for regular expressions only.
  QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
  if (!AOptions.CaseSensitive)
    options |= QRegularExpression::CaseInsensitiveOption;
  if (AOptions.Regex)
    options |= QRegularExpression::MultilineOption;
  FRegex.setPattern(AOptions.Regex ? APattern : QRegularExpression::escape(APattern));
  FRegex.setPatternOptions(options);
  // An empty pattern compiles but would match an empty string everywhere, so it is marked invalid.
  if (APattern.isEmpty())
    FError = QStringLiteral("Empty search text");
  else if (!FRegex.isValid())
    FError = QStringLiteral("Invalid regular expression: %1 (at offset %2)")
                 .arg(FRegex.errorString(), QString::number(FRegex.patternErrorOffset()));
}

bool TTextSearch::IsWholeWord(const QString &AText, qsizetype AStart, qsizetype AEnd) const
{
  if (!FOptions.WholeWords)
    return true;
  // The characters just before the start and at the end must not be letters, digits or
  // underscores; the edges of the text count as boundaries. Example: "cat" in "a cat_" fails
  // because "_" follows it.
  if (AStart > 0 && IsWordChar(AText[AStart - 1]))
    return false;
  return AEnd >= AText.size() || !IsWordChar(AText[AEnd]);
}

TTextMatch TTextSearch::Forward(const QString &AText, qsizetype AFrom, qsizetype ALow, qsizetype AHigh,
                                qsizetype ASkipEmptyAt) const
{
  if (!IsValid())
    return {};
  AHigh = std::clamp<qsizetype>(AHigh, 0, AText.size());
  qsizetype pos = std::max(AFrom, ALow);
  // Cutting the text at AHigh keeps matches inside the range. IsWholeWord still sees the full
  // text, so a word that runs on past AHigh is rejected.
  const QString subject = AHigh < AText.size() ? AText.left(AHigh) : AText;
  while (pos <= AHigh) {
    const QRegularExpressionMatch m = FRegex.match(subject, pos);
    if (!m.hasMatch())
      return {};
    const qsizetype start = m.capturedStart(), end = m.capturedEnd();
    // Example: pattern "x*" on "ab" from 0, with ASkipEmptyAt 0, finds the empty match at 0, skips
    // it, and returns the empty match at 1.
    if ((start == end && start == ASkipEmptyAt) || !IsWholeWord(AText, start, end)) {
      // Retrying one unit past a rejected start finds overlapping matches. Example: a whole-word
      // search for "aa" in "aaa aa" rejects starts 0 and 1 and accepts 4.
      pos = start + 1;
      continue;
    }
    return {start, end - start};
  }
  return {};
}

TTextMatch TTextSearch::Backward(const QString &AText, qsizetype AFrom, qsizetype ALow) const
{
  if (!IsValid())
    return {};
  AFrom = std::clamp<qsizetype>(AFrom, 0, AText.size());
  // Cutting the text at AFrom makes every match end at or before it.
  const QString subject = AText.left(AFrom);
  TTextMatch last;
  qsizetype pos = std::max<qsizetype>(ALow, 0);
  // Every match in the text before AFrom, overlapping ones included; the last one wins.
  while (pos <= AFrom) {
    const QRegularExpressionMatch m = FRegex.match(subject, pos);
    if (!m.hasMatch())
      break;
    const qsizetype start = m.capturedStart(), end = m.capturedEnd();
    if (!(start == end && start == AFrom) && IsWholeWord(AText, start, end))
      last = {start, end - start};
    pos = start + 1;
  }
  return last;
}

QString TTextSearch::Expand(const QString &AText, const TTextMatch &AMatch, const QString &ATemplate) const
{
  // A plain-text search returns the template unchanged, so "$1" stays literal.
  if (!FOptions.Regex || !IsValid())
    return ATemplate;
  // The pattern is matched again, anchored at AMatch.Start in the full text, to recover the
  // groups.
  const QRegularExpressionMatch m = FRegex.match(AText, AMatch.Start, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
  QString out;
  for (qsizetype i = 0; i < ATemplate.size(); ++i) {
    const QChar c = ATemplate[i];
    // Only one digit is read, so "$12" is group 1 followed by "2". A group above the last captured
    // one, or a failed rematch, inserts nothing.
    if ((c == u'\\' || c == u'$') && i + 1 < ATemplate.size() && ATemplate[i + 1].isDigit()) {
      const int group = ATemplate[i + 1].digitValue();
      if (m.hasMatch() && group <= m.lastCapturedIndex())
        out += m.captured(group);
      ++i;
    } else if (c == u'\\' && i + 1 < ATemplate.size() && ATemplate[i + 1] == u'\\') {
      out += c;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}
