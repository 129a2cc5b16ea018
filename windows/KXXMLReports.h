#pragma once

#include "core/KXFeedback.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// One XML case report as read from its file; never edited after loading.
class TReport {
public:
  QString uuid;
  QString Filename;
  QString Fileurl;
  QString Language;
  double Date = 0; // days since 1899-12-30; 0 when absent or invalid
  double Time = 0; // fraction of a day; 0 when absent or invalid
  QString title;
  QString classcode;
  QString classdescription;
  QString casenumber;
  QString location;
  QString persons; // person and nickname values in document order, joined by "|"
  QString Report;
};

// The reports of one folder, in load order, with an index by uuid and a current-report cursor
// (-1 for none).
class TXMLReportsDB {
public:
  TXMLReportsDB();
  ~TXMLReportsDB();
  TXMLReportsDB(const TXMLReportsDB &) = delete;
  TXMLReportsDB &operator=(const TXMLReportsDB &) = delete;

  void Clear();
  // Reads every "*.xml" directly in AFolder. A missing folder changes nothing; a failing file
  // (unreadable, not well-formed, no uuid or language, a duplicate uuid) throws std::runtime_error naming it and
  // leaves the reports loaded before as they were. AFeedback (may be null) gets (i, n) after file
  // i; once it is canceled the load throws EKXStopped and leaves them as they were too.
  void Load(const QString &AFolder, TKXFeedback *AFeedback = nullptr);

  // One report file. Throws naming the file when it cannot be read, is not well-formed XML or its
  // root has no uuid or language.
  static std::unique_ptr<TReport> ParseRepFile(const QString &AFileName);
  // ParseRepFile of a text already read; AFileName names it in errors.
  static std::unique_ptr<TReport> ParseRepText(const QString &AText, const QString &AFileName);
  // The root's uuid attribute; AFileName itself when the file does not exist.
  static QString ParseRepFileForUUID(const QString &AFileName);

  // None when no report has exactly that uuid.
  TReport *ReportByUUID(const QString &auuid) const;
  int IdByUUID(const QString &auuid) const;
  // None outside 0 .. Count - 1.
  TReport *GetRep(int Ind) const;
  int HighRepInd() const { return Count() - 1; }
  int Count() const { return int(Reps.size()); }

  int CurrentReport() const { return FCurrentReport; }
  // Takes only 0 <= AValue < Count.
  void SetCurrentReport(int AValue);
  void IncCurrent();
  void DecCurrent();

  // The text shown for a report's Date ("" for 0) and Time.
  static QString DateText(double ADate);
  static QString TimeText(double ATime);

private:
  std::vector<std::unique_ptr<TReport>> Reps;
  QHash<QString, int> RepsDict;
  int FCurrentReport = -1;
};
