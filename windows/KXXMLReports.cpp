/*
 * Loads a folder of XML report files into a list of reports indexed by the root element's uuid
 * attribute. Each file is read, decoded and streamed: the text content of the first Filename,
 * Fileurl, Datetime and Content elements and of every Object element is collected. Objects are
 * routed by their type attribute into report fields or appended to the persons list. Datetime text
 * becomes days since 1899-12-30 plus a fraction of a day, which DateText and TimeText turn back
 * into locale strings. A current report index is kept within range by the navigation methods.
 */
#include "windows/KXXMLReports.h"

#include "core/KXContextFiles.h"
#include "core/KXLimits.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr double MsecsPerDay = 86400000.0;

// SlotCount doubles as the value for a name that is not collected.
enum TSlot { SFilename, SFileurl, SDatetime, SContent, SObject, SlotCount };

// An element whose whole text is being collected, as a document tree's text content would give
// it: its text is the document's text from Start on, up to where it ends. Nested elements share
// the one text, so each character is kept once however deep it lies.
struct TOpenElement {
  TSlot Slot;
  qint64 Depth;
  QString Type;
  qsizetype Start;
};

// Where an element's text lies in the document's text; Start < 0 for none.
struct TSpan {
  qsizetype Start = -1;
  qsizetype End = -1;
};

struct TParsed {
  bool HasRoot = false;
  bool HasUuid = false;
  bool HasLanguage = false;
  // Marks names already collected: only the first element of each non-Object name is used.
  bool Seen[SlotCount] = {};
  QString Datetime;
};

// The fields an Object fills: the last one of a type to end wins, as each one overwrites the last.
struct TObjectSpans {
  TSpan Title, Location, Report, Classcode, Classdescription, Casenumber;
};

// Null for any other type, including person and nickname, which ParseReport handles separately.
TSpan *SpanFor(TObjectSpans &ASpans, const QString &AType)
{
  if (AType == QLatin1String("title"))
    return &ASpans.Title;
  if (AType == QLatin1String("location"))
    return &ASpans.Location;
  if (AType == QLatin1String("report"))
    return &ASpans.Report;
  if (AType == QLatin1String("classcode"))
    return &ASpans.Classcode;
  if (AType == QLatin1String("classdescription"))
    return &ASpans.Classdescription;
  if (AType == QLatin1String("casenumber"))
    return &ASpans.Casenumber;
  return nullptr;
}

QString TextOf(const QString &AText, TSpan ASpan)
{
  // Empty for no span; e.g. {3, 8} gives the 5 characters from index 3.
  return ASpan.Start < 0 ? QString() : AText.mid(ASpan.Start, ASpan.End - ASpan.Start);
}

TSlot SlotOf(QStringView AName)
{
  // Matches exact, case-sensitive names only.
  if (AName == QLatin1String("Object"))
    return SObject;
  if (AName == QLatin1String("Filename"))
    return SFilename;
  if (AName == QLatin1String("Fileurl"))
    return SFileurl;
  if (AName == QLatin1String("Datetime"))
    return SDatetime;
  if (AName == QLatin1String("Content"))
    return SContent;
  return SlotCount;
}

// Fills ARep from the document; false when it is not well-formed, with AError saying why.
bool ParseReport(const QString &AText, TReport &ARep, TParsed &AParsed, QString &AError)
{
  QXmlStreamReader xml(AText);
  std::vector<TOpenElement> open;
  // Counts open elements, so an entry is closed only by the end tag at the depth where it opened.
  qint64 depth = 0;
  // The text of the open elements; persons nested in persons would repeat it, so they may hold
  // no more than the document's own length.
  QString text;
  TObjectSpans objects;
  TSpan spans[SlotCount];
  const qsizetype maxPersons = AText.size();
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::StartElement: {
      ++depth;
      const QXmlStreamAttributes attrs = xml.attributes();
      // The first start element is the root; HasUuid and HasLanguage tell a missing attribute from
      // an empty one.
      if (!AParsed.HasRoot) {
        AParsed.HasRoot = true;
        AParsed.HasUuid = attrs.hasAttribute(QLatin1String("uuid"));
        AParsed.HasLanguage = attrs.hasAttribute(QLatin1String("language"));
        ARep.uuid = attrs.value(QLatin1String("uuid")).toString();
        ARep.Language = attrs.value(QLatin1String("language")).toString();
      }
      const TSlot slot = SlotOf(xml.name());
      // Every Object is collected, nested ones included; its span starts at the current text
      // length, so it also covers its descendants' text.
      if (slot == SObject)
        open.push_back({slot, depth, attrs.value(QLatin1String("type")).toString(), text.size()});
      else if (slot != SlotCount && !AParsed.Seen[slot]) {
        AParsed.Seen[slot] = true;
        open.push_back({slot, depth, {}, text.size()});
      }
      break;
    }
    case QXmlStreamReader::Characters:
      // Characters are kept only while some collected element is open; text outside them is
      // dropped.
      if (!open.empty())
        text += xml.text();
      break;
    case QXmlStreamReader::EndElement:
      // Untracked elements push nothing, so only the innermost collected entry can match this
      // depth.
      if (!open.empty() && open.back().Depth == depth) {
        const TOpenElement e = std::move(open.back());
        open.pop_back();
        const TSpan span{e.Start, text.size()};
        if (e.Slot != SObject)
          spans[e.Slot] = span;
        else if (TSpan *field = SpanFor(objects, e.Type))
          *field = span;
        else if (e.Type == QLatin1String("person") || e.Type == QLatin1String("nickname")) {
          // The cap counts the separators: with persons "Ann", a 10-character document and a next
          // name "Robert", room is 10 - 3 - 1 = 6, giving "Ann|Robert"; a negative room drops the
          // name entirely.
          const qsizetype separator = ARep.persons.isEmpty() ? 0 : 1;
          const qsizetype room = maxPersons - ARep.persons.size() - separator;
          if (room >= 0) {
            if (separator)
              ARep.persons += '|';
            ARep.persons += QStringView(text).mid(span.Start, std::min(span.End - span.Start, room));
          }
        }
      }
      --depth;
      break;
    default: break;
    }
  }
  // A document with no element at all also fails.
  if (xml.hasError() || !AParsed.HasRoot) {
    AError = xml.hasError() ? QStringLiteral("%1 (line %2, column %3)")
                                  .arg(xml.errorString(), QString::number(xml.lineNumber()),
                                       QString::number(xml.columnNumber()))
                            : QStringLiteral("there is no root element");
    return false;
  }
  ARep.title = TextOf(text, objects.Title);
  ARep.location = TextOf(text, objects.Location);
  ARep.classcode = TextOf(text, objects.Classcode);
  ARep.classdescription = TextOf(text, objects.Classdescription);
  ARep.casenumber = TextOf(text, objects.Casenumber);
  ARep.Report = TextOf(text, objects.Report);
  ARep.Filename = TextOf(text, spans[SFilename]);
  ARep.Fileurl = TextOf(text, spans[SFileurl]);
  AParsed.Datetime = TextOf(text, spans[SDatetime]);
  // Content text is used only when no report Object gave non-empty text.
  if (ARep.Report.isEmpty())
    ARep.Report = TextOf(text, spans[SContent]);
  return true;
}

double DateOf(const QString &AText)
{
  // Expects yyyy-MM-dd at the start, with fields at offsets 0, 5 and 8; "1900-01-01" gives 2, and
  // an unreadable or invalid date gives 0.
  bool okY = false, okM = false, okD = false;
  const int y = AText.mid(0, 4).toInt(&okY);
  const int m = AText.mid(5, 2).toInt(&okM);
  const int d = AText.mid(8, 2).toInt(&okD);
  const QDate date(y, m, d);
  if (!okY || !okM || !okD || !date.isValid())
    return 0;
  return double(QDate(1899, 12, 30).daysTo(date));
}

// The time of day as "HH:mm:ss" (or "HH:mm"), whatever the user's locale.
double TimeOf(const QString &AText)
{
  // The time begins at offset 11 and seconds are optional; "12:00:00" gives 0.5, and an invalid
  // time gives 0.
  const QString text = AText.mid(11, 10).trimmed();
  QTime time = QTime::fromString(text.left(8), QStringLiteral("HH:mm:ss"));
  if (!time.isValid())
    time = QTime::fromString(text.left(5), QStringLiteral("HH:mm"));
  return time.isValid() ? time.msecsSinceStartOfDay() / MsecsPerDay : 0;
}

QString ReadText(const QString &AFileName)
{
  return QString::fromStdString(DecodeText(ReadFileBytes(AFileName.toStdString())));
}

} // namespace

TXMLReportsDB::TXMLReportsDB() = default;
TXMLReportsDB::~TXMLReportsDB() = default;

void TXMLReportsDB::Clear()
{
  Reps.clear();
  RepsDict.clear();
  FCurrentReport = -1;
}

// A missing folder leaves the data as it is. Files are taken in name order into a separate list
// that is swapped in only at the end, so a parse error, a repeated uuid or a cancel throws with
// the previous reports unchanged; a cancel reports how many files were done.
void TXMLReportsDB::Load(const QString &AFolder, TKXFeedback *AFeedback)
{
  if (AFolder.isEmpty() || !QFileInfo(AFolder).isDir())
    return;
  const QDir dir(AFolder);
  const QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
  std::vector<std::unique_ptr<TReport>> reps;
  QHash<QString, int> dict;
  reps.reserve(size_t(names.size()));
  dict.reserve(names.size());
  const int n = int(names.size());
  for (int i = 0; i < n; ++i) {
    const QString path = dir.filePath(names[i]);
    std::unique_ptr<TReport> rep = ParseRepFile(path);
    if (dict.contains(rep->uuid))
      throw std::runtime_error("Duplicates not allowed: " + path.toStdString() + " repeats the uuid \"" +
                               rep->uuid.toStdString() + "\"");
    dict.insert(rep->uuid, int(reps.size()));
    reps.push_back(std::move(rep));
    FeedbackProgress(AFeedback, i, n);
    if (FeedbackCanceled(AFeedback))
      throw EKXStopped(i + 1, "reports");
  }
  Reps = std::move(reps);
  RepsDict = std::move(dict);
  FCurrentReport = -1;
}

std::unique_ptr<TReport> TXMLReportsDB::ParseRepFile(const QString &AFileName)
{
  return ParseRepText(ReadText(AFileName), AFileName);
}

std::unique_ptr<TReport> TXMLReportsDB::ParseRepText(const QString &AText, const QString &AFileName)
{
  auto rep = std::make_unique<TReport>();
  TParsed parsed;
  QString error;
  if (!ParseReport(AText, *rep, parsed, error))
    throw std::runtime_error("Invalid report " + AFileName.toStdString() + ": not well-formed XML: " +
                             error.toStdString());
  // A missing uuid is reported first when both attributes are missing; an empty uuid value is
  // allowed.
  if (!parsed.HasUuid || !parsed.HasLanguage)
    throw std::runtime_error("Invalid report " + AFileName.toStdString() + ": the root element has no " +
                             (parsed.HasUuid ? "language" : "uuid") + " attribute");
  // Without Datetime text, Date and Time keep their TReport defaults.
  if (!parsed.Datetime.isEmpty()) {
    rep->Date = DateOf(parsed.Datetime);
    rep->Time = TimeOf(parsed.Datetime);
  }
  return rep;
}

QString TXMLReportsDB::ParseRepFileForUUID(const QString &AFileName)
{
  // A file that does not exist gives back its name; otherwise only the first start element is
  // read, and its uuid is returned, or empty when it is absent or no element can be read.
  if (!QFileInfo::exists(AFileName))
    return AFileName;
  QXmlStreamReader xml(ReadText(AFileName));
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement)
      return xml.attributes().value(QLatin1String("uuid")).toString();
  return {};
}

TReport *TXMLReportsDB::ReportByUUID(const QString &auuid) const
{
  return GetRep(IdByUUID(auuid));
}

int TXMLReportsDB::IdByUUID(const QString &auuid) const
{
  // -1 for an unknown uuid, which GetRep turns into null.
  return RepsDict.value(auuid, -1);
}

TReport *TXMLReportsDB::GetRep(int Ind) const
{
  return Ind >= 0 && Ind < Count() ? Reps[size_t(Ind)].get() : nullptr;
}

void TXMLReportsDB::SetCurrentReport(int AValue)
{
  // Out-of-range values are ignored and the current index is kept.
  if (AValue >= 0 && AValue < Count())
    FCurrentReport = AValue;
}

void TXMLReportsDB::IncCurrent()
{
  // Stops at the last report; from -1 it moves to 0 when there is any report.
  if (FCurrentReport < Count() - 1)
    ++FCurrentReport;
}

void TXMLReportsDB::DecCurrent()
{
  // Never goes below 0; -1 stays -1.
  if (FCurrentReport > 0)
    --FCurrentReport;
}

QString TXMLReportsDB::DateText(double ADate)
{
  // 0 stands for no date and gives empty text; the fractional part of the day is dropped.
  if (ADate == 0)
    return {};
  return QLocale().toString(QDate(1899, 12, 30).addDays(qint64(ADate)), QLocale::ShortFormat);
}

QString TXMLReportsDB::TimeText(double ATime)
{
  // A report's time of day has no zone: the locale's long format without one.
  const QString format = QLocale().timeFormat(QLocale::LongFormat).remove('t').trimmed();
  // Rounds to the nearest millisecond, e.g. 0.5 gives 43200000, shown as noon in the locale's
  // format.
  return QTime::fromMSecsSinceStartOfDay(int(ATime * MsecsPerDay + 0.5)).toString(format);
}
