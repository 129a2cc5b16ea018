/*
 * Keeps strings, each with an attached object, in Items, under the rules set by Sorted,
 * CaseSensitive and Duplicates. Compare is the one ordering used by Sort, IndexOf and the binary
 * search Find. While Sorted, Add and IndexOf go through Find, so Items must already be in Compare
 * order; SetSorted and SetCaseSensitive restore that order by sorting. SetText and
 * SetDelimitedText rebuild the list through Add, so sorting and the duplicate rule also apply to
 * parsed items.
 */
#include "engine/PasStringList.h"

#include <algorithm>

int TPasStringList::Compare(const QString &A, const QString &B) const
{
  // With CaseSensitive off, "abc" and "ABC" compare as 0, so they count as duplicates and each is
  // found for the other.
  return A.compare(B, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TPasStringList::Sort()
{
  std::stable_sort(Items.begin(), Items.end(),
                   [this](const TItem &A, const TItem &B) { return Compare(A.S, B.S) < 0; });
}

void TPasStringList::SetSorted(bool ASorted)
{
  Sorted = ASorted;
  if (Sorted)
    Sort();
}

void TPasStringList::SetCaseSensitive(bool ACaseSensitive)
{
  CaseSensitive = ACaseSensitive;
  // The order depends on the case rule, so a sorted list is sorted again under the new rule.
  if (Sorted)
    Sort();
}

int TPasStringList::IndexOf(const QString &S) const
{
  if (Sorted) {
    int at = 0;
    return Find(S, at) ? at : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(Items[size_t(i)].S, S) == 0)
      return i;
  return -1;
}

// The name is the text before the first separator, compared under the case rule. Items without a
// separator never match, and the search is linear even when the list is sorted.
int TPasStringList::IndexOfName(const QString &AName) const
{
  for (int i = 0; i < Count(); ++i) {
    const QString &s = Items[size_t(i)].S;
    const qsizetype eq = s.indexOf(NameValueSeparator);
    if (eq >= 0 && Compare(s.left(eq), AName) == 0)
      return i;
  }
  return -1;
}

bool TPasStringList::Find(const QString &S, int &AIndex) const
{
  int lo = 0, hi = Count() - 1;
  bool found = false;
  // On a match hi still moves left. With DupAccept the search ends on the first equal item, e.g.
  // "b" in [a, b, b, c] gives 1. Otherwise lo is set to the match, which ends the loop there.
  // Without a match, lo is where S would be inserted.
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(Items[size_t(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != DupAccept)
          lo = mid;
      }
    }
  }
  AIndex = lo;
  return found;
}

int TPasStringList::Add(const QString &S, TRef AObj)
{
  int at = Count();
  // An unsorted list appends. A sorted one inserts where Find points, so with DupAccept a new
  // duplicate goes before its equals.
  if (Sorted && Find(S, at)) {
    if (Duplicates == DupIgnore)
      return at;
    if (Duplicates == DupError)
      throw TRuleError{QStringLiteral("String list does not allow duplicates")};
  }
  Items.insert(Items.begin() + at, TItem{S, std::move(AObj)});
  return at;
}

void TPasStringList::Insert(int AIndex, const QString &S)
{
  // A position chosen by the caller could break the order of a sorted list.
  if (Sorted)
    throw TRuleError{QStringLiteral("Operation not allowed on sorted list")};
  Items.insert(Items.begin() + AIndex, TItem{S, {}});
}

void TPasStringList::CustomSort(const std::function<int(int, int)> &ACompare)
{
  if (!Sorted && Count() > 1)
    QuickSort(0, Count() - 1, ACompare, 0);
}

void TPasStringList::QuickSort(int L, int R, const std::function<int(int, int)> &ACompare, int ADepth)
{
  const int n = Count();
  // ACompare may run script code; if that adds or deletes items the indices no longer fit, so the
  // sort stops with an error.
  auto cmp = [&](int A, int B) {
    const int c = ACompare(A, B);
    if (Count() != n)
      throw TRuleError{QStringLiteral("The list changed while it was sorted")};
    return c;
  };
  do {
    int i = L, j = R, p = L + (R - L) / 2;
    do {
      // bounded walks: an inconsistent comparison cannot run past the range
      while (i < R && cmp(i, p) < 0)
        ++i;
      while (j > L && cmp(j, p) > 0)
        --j;
      if (i <= j) {
        if (i != j)
          Exchange(i, j);
        // Exchange moves the pivot item, so p follows it and comparisons keep using the same
        // string.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // recurse into the smaller part, loop on the larger: the depth stays logarithmic
    if (j - L < R - i) {
      if (L < j)
        QuickSort(L, j, ACompare, ADepth + 1);
      L = i;
    } else {
      if (i < R)
        QuickSort(i, R, ACompare, ADepth + 1);
      R = j;
    }
  } while (L < R);
}

QString TPasStringList::Text() const
{
  QString s;
  for (const TItem &x : Items)
    s += x.S + u'\n';
  return s;
}

void TPasStringList::SetText(const QString &AText)
{
  Items.clear();
  QString t = AText;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\r', u'\n');
  // One trailing line break is dropped, so "a\nb\n" gives two items. An empty text gives none, but
  // "\n" gives one empty item.
  if (t.endsWith(u'\n'))
    t.chop(1);
  if (!AText.isEmpty())
    for (const QString &line : t.split(u'\n'))
      Add(line);
}

QString TPasStringList::DelimitedText(QChar ADelim, bool AStrict) const
{
  QStringList parts;
  for (const TItem &x : Items) {
    const QString &s = x.S;
    // Unless strict, empty items and items holding blanks or control characters are quoted. The
    // delimiter or a quote always forces quoting, with inner quotes doubled.
    bool quote = !AStrict && s.isEmpty();
    for (QChar c : s)
      quote = quote || c == ADelim || c == u'"' || (!AStrict && c.unicode() <= ' ');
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

// Quoted items may hold the delimiter; unless strict, spaces also separate unquoted items.
void TPasStringList::SetDelimitedText(const QString &AText, QChar ADelim, bool AStrict)
{
  Items.clear();
  const int n = int(AText.size());
  auto blank = [&](int I) { return !AStrict && AText[I].unicode() <= ' ' && AText[I] != ADelim; };
  int i = 0;
  while (i < n) {
    while (i < n && blank(i))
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
      while (i < n && AText[i] != ADelim && (AStrict || AText[i].unicode() > ' '))
        item += AText[i++];
    }
    Add(item);
    while (i < n && blank(i))
      ++i;
    // A delimiter at the very end stands for a last empty item: "a,b," gives three items.
    if (i < n && AText[i] == ADelim) {
      ++i;
      if (i >= n)
        Add(QString());
    }
  }
}
