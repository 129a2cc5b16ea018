/*
 * Replaces occurrences of a pattern by scanning the text once with a Knuth-Morris-Pratt matcher,
 * so the work stays linear even on repetitive texts. TPatternScan folds the pattern and builds its
 * failure table once. ReplaceText then calls Find again from where each match ended, so matches
 * never overlap, and it builds the result piece by piece, calling the caller's AGrow hook before
 * each growth of the buffer.
 */
#include "engine/PasTextSearch.h"

#include <algorithm>
#include <vector>

namespace {

char16_t Fold(QChar AC, Qt::CaseSensitivity ACase)
{
  return ACase == Qt::CaseSensitive ? AC.unicode() : AC.toCaseFolded().unicode();
}

// Knuth-Morris-Pratt: each text character is looked at a bounded number of times on average.
class TPatternScan {
public:
  TPatternScan(const QString &APattern, Qt::CaseSensitivity ACase) : FCase(ACase)
  {
    FPat.reserve(size_t(APattern.size()));
    for (QChar c : APattern)
      FPat.push_back(Fold(c, ACase));
    // FFail[j] is the length of the longest proper prefix of the first j pattern characters that
    // is also their suffix; for "abab" the table is 0, 0, 0, 1, 2.
    FFail.assign(FPat.size() + 1, 0);
    qsizetype k = 0;
    for (size_t i = 1; i < FPat.size(); ++i) {
      while (k > 0 && FPat[i] != FPat[size_t(k)])
        k = FFail[size_t(k)];
      if (FPat[i] == FPat[size_t(k)])
        ++k;
      FFail[i + 1] = k;
    }
  }
  // Position of the first occurrence at or after AFrom, or -1.
  qsizetype Find(const QString &AText, qsizetype AFrom) const
  {
    const qsizetype m = qsizetype(FPat.size());
    qsizetype k = 0;
    for (qsizetype i = AFrom; i < AText.size(); ++i) {
      const char16_t c = Fold(AText[i], FCase);
      while (k > 0 && c != FPat[size_t(k)])
        k = FFail[size_t(k)];
      // k reaches m only on a full match and returns at once, so FPat[m] is never read.
      if (c == FPat[size_t(k)] && ++k == m)
        return i - m + 1;
    }
    return -1;
  }

private:
  Qt::CaseSensitivity FCase;
  std::vector<char16_t> FPat;
  std::vector<qsizetype> FFail;
};

} // namespace

QString ReplaceText(const QString &AText, const QString &AOld, const QString &ANew, bool AAll,
                    Qt::CaseSensitivity ACase, const std::function<void(qsizetype)> &AGrow)
{
  if (AOld.isEmpty() || AOld.size() > AText.size())
    return AText;
  const TPatternScan scan(AOld, ACase);
  qsizetype at = scan.Find(AText, 0);
  if (at < 0)
    return AText;
  QString out;
  auto append = [&](QStringView APiece) {
    const qsizetype need = out.size() + APiece.size();
    if (need > out.capacity()) {
      AGrow(need);
      // Capacity grows by at least half each time, so AGrow runs only at those growths and not
      // once per appended piece.
      out.reserve(std::max(need, out.capacity() + out.capacity() / 2));
    }
    out.append(APiece);
  };
  qsizetype from = 0, count = 0;
  while (at >= 0) {
    append(QStringView(AText).mid(from, at - from));
    append(ANew);
    // Scanning resumes past the match, so "aaaa" with every "aa" replaced by "b" gives "bb", not
    // three replacements.
    from = at + AOld.size();
    if (!AAll)
      break;
    if ((++count & 0xFFF) == 0)
      AGrow(out.size());
    at = scan.Find(AText, from);
  }
  append(QStringView(AText).mid(from));
  return out;
}
