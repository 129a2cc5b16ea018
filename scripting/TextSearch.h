#pragma once

#include <QRegularExpression>
#include <QString>

// How a search matches: letter case, whole words, a regular expression.
struct TTextSearchOptions {
  bool CaseSensitive = false;
  bool WholeWords = false;
  bool Regex = false;
};

// A match in a text: Start and Length in UTF-16 units; Start < 0 when nothing matched.
struct TTextMatch {
  qsizetype Start = -1;
  qsizetype Length = 0;
  bool Found() const { return Start >= 0; }
  qsizetype End() const { return Start + Length; }
};

// One compiled search pattern. A pattern that does not compile as a regular expression leaves
// the search invalid with ErrorText set; it then matches nothing.
class TTextSearch {
public:
  TTextSearch(const QString &APattern, const TTextSearchOptions &AOptions);

  bool IsValid() const { return FError.isEmpty(); }
  QString ErrorText() const { return FError; }

  // The first match that starts at or after AFrom and lies within [ALow, AHigh). A zero-length
  // match at ASkipEmptyAt is passed over, so that repeating a search moves on.
  TTextMatch Forward(const QString &AText, qsizetype AFrom, qsizetype ALow, qsizetype AHigh,
                     qsizetype ASkipEmptyAt = -1) const;
  // The last match that ends at or before AFrom and starts at or after ALow; the match that ends
  // at AFrom is never the one that starts there, so a search from a match's start moves on.
  TTextMatch Backward(const QString &AText, qsizetype AFrom, qsizetype ALow) const;

  // ATemplate for AMatch: with a regular expression, \0 to \9 and $0 to $9 stand for the
  // match's groups; plain text is taken as it is.
  QString Expand(const QString &AText, const TTextMatch &AMatch, const QString &ATemplate) const;

private:
  bool IsWholeWord(const QString &AText, qsizetype AStart, qsizetype AEnd) const;

  TTextSearchOptions FOptions;
  QRegularExpression FRegex; // plain text is searched as its escaped pattern
  QString FError;
};
