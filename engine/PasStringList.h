#pragma once

#include "engine/PasValue.h"

#include <QString>

#include <functional>
#include <vector>

// The host side of the script class TStringList: strings with an object each, kept sorted on
// request, with the delimited and line texts of the dialect.
class TPasStringList {
public:
  enum TDuplicates { DupIgnore, DupAccept, DupError };
  struct TItem {
    QString S;
    TRef Obj; // the object the script attached, or none
  };
  // A rule of the list was broken (a duplicate, an insert into a sorted list).
  struct TRuleError {
    QString Message;
  };

  std::vector<TItem> Items;
  bool Sorted = false;
  bool CaseSensitive = false;
  bool StrictDelimiter = false;
  TDuplicates Duplicates = DupIgnore;
  QChar Delimiter = u',';
  QChar NameValueSeparator = u'=';

  int Count() const { return int(Items.size()); }
  int Compare(const QString &A, const QString &B) const;
  void Sort();
  void SetSorted(bool ASorted);
  void SetCaseSensitive(bool ACaseSensitive);
  int IndexOf(const QString &S) const;
  int IndexOfName(const QString &AName) const;
  // Binary search of a sorted list: true when found; AIndex is where S is or would go.
  bool Find(const QString &S, int &AIndex) const;
  // Appends, or inserts at the sorted place following Duplicates; the index of the item.
  int Add(const QString &S, TRef AObj = {});
  void Insert(int AIndex, const QString &S); // AIndex checked by the caller
  void Exchange(int A, int B) { std::swap(Items[size_t(A)], Items[size_t(B)]); }
  // Sorts with a comparison of two indices, exchanging items in place as the script sees them.
  // ACompare may run script code; it is not trusted to be consistent.
  void CustomSort(const std::function<int(int, int)> &ACompare);

  QString Text() const;
  void SetText(const QString &AText);
  QString DelimitedText(QChar ADelim, bool AStrict) const;
  void SetDelimitedText(const QString &AText, QChar ADelim, bool AStrict);

private:
  void QuickSort(int L, int R, const std::function<int(int, int)> &ACompare, int ADepth);
};
