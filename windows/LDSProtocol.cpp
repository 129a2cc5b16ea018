/*
 * Builds the request paths of an LDS server and turns its JSON answers into tree views and formal
 * contexts. The path helpers percent-encode every part the caller supplies and join database and
 * collection as "/g/db.coll." plus a suffix. FillJSONTree shows a document as rows of a
 * QStandardItemModel, with a bounded row count and depth. ScalingContext maps each element's score
 * and helpfulness to one of 16 attributes and counts what it had to leave out. AddGraphDocument
 * gathers nicknames and links across documents through a shared TIdsRecordDynArray, and
 * GraphContext turns them into a square context.
 */
#include "windows/LDSProtocol.h"

#include "core/KXBigFCA.h"
#include "platform/IniFile.h"
#include "platform/JsonReader.h"

#include <QLocale>
#include <QStandardItemModel>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using json = nlohmann::ordered_json;

TLDSSettings TLDSSettings::Load(const TIniFile *ASettings)
{
  TLDSSettings settings;
  // A null settings object yields the defaults, and each key also falls back to its default when
  // it is absent.
  if (!ASettings)
    return settings;
  settings.Scheme = ASettings->ReadString("LDS", "Scheme", settings.Scheme);
  settings.Host = ASettings->ReadString("LDS", "Host", settings.Host);
  settings.Port = ASettings->ReadInteger("LDS", "Port", settings.Port);
  settings.Login = ASettings->ReadString("LDS", "Login", settings.Login);
  settings.Password = ASettings->ReadString("LDS", "Password", settings.Password);
  return settings;
}

QString TLDSSettings::BaseUrl() const
{
  QUrl url;
  url.setScheme(Scheme);
  url.setHost(Host);
  url.setPort(Port);
  return url.toString();
}

namespace {

QString Enc(const QString &AText)
{
  // Only unreserved characters are left as they are; for example, "iter|0,1" becomes
  // "iter%7C0%2C1".
  return QString::fromLatin1(QUrl::toPercentEncoding(AText));
}

QString CollPath(const QString &ADB, const QString &AColl)
{
  // Example: database "shop" and collection "reviews" give "/g/shop.reviews.", so LDSElNumPath
  // yields "/g/shop.reviews.elnum".
  return "/g/" + Enc(ADB) + '.' + Enc(AColl) + '.';
}

} // namespace

QString LDSLoginPath(const QString &ALogin, const QString &APassword)
{
  // Both values are percent-encoded, so an "&" or "=" in a password cannot break the query string.
  return "/login/?login=" + Enc(ALogin) + "&password=" + Enc(APassword);
}

QString LDSLogoutPath()
{
  return QStringLiteral("/logout");
}

QString LDSDBNamesPath()
{
  return QStringLiteral("/g/db.names");
}

QString LDSCollNamesPath(const QString &ADB)
{
  return "/g/" + Enc(ADB) + ".cnames";
}

QString LDSElNumPath(const QString &ADB, const QString &AColl)
{
  return CollPath(ADB, AColl) + "elnum";
}

QString LDSIterAtPath(const QString &ADB, const QString &AColl, int AIndex)
{
  // The whole iterator expression is encoded as one segment: index 5 appends "iter%7C5%2C1" after
  // the collection prefix.
  return CollPath(ADB, AColl) + Enc(QStringLiteral("iter|%1,1").arg(AIndex));
}

QString LDSIterNextPath(const QString &ADB, const QString &AColl)
{
  return CollPath(ADB, AColl) + Enc(QStringLiteral("iter|next"));
}

QString LDSSlicePath(const QString &ADB, const QString &AColl, const QString &AQuery)
{
  return CollPath(ADB, AColl) + Enc(AQuery);
}

QString LDSScalingSlicePath(const QString &ADB, const QString &AColl)
{
  return CollPath(ADB, AColl) + Enc(QStringLiteral("iter|0:100"));
}

QString LDSGraphStartPath(const QString &ADB, const QString &AColl, int ACount)
{
  return CollPath(ADB, AColl) + Enc(QStringLiteral("iter|0,%1").arg(ACount));
}

QString JSONText(const json &AValue)
{
  // Strings come out without quotes. Any other value is dumped compactly, with invalid UTF-8
  // replaced rather than throwing, so 5 gives "5" and [1,2] gives "[1,2]".
  if (AValue.is_string())
    return QString::fromStdString(AValue.get<std::string>());
  return QString::fromStdString(AValue.dump(-1, ' ', false, json::error_handler_t::replace));
}

int32_t JSONElNum(const json &AAnswer)
{
  // A missing member, a non-object answer, a non-finite number or an unreadable string gives 0.
  // Values are floored and clamped to 0 .. INT32_MAX, so "12.7" gives 12, -3 gives 0 and 1e12
  // gives 2147483647.
  if (!AAnswer.is_object() || !AAnswer.contains("elnum"))
    return 0;
  const json &value = AAnswer["elnum"];
  double number = 0;
  if (value.is_number())
    number = value.get<double>();
  else if (value.is_string())
    number = QLocale::c().toDouble(QString::fromStdString(value.get<std::string>()));
  if (!std::isfinite(number))
    return 0;
  return int32_t(std::clamp(std::floor(number), 0.0, double(std::numeric_limits<int32_t>::max())));
}

namespace {

// The names the variant layer gives the kinds of plain values.
QString TypeName(const json &AValue)
{
  // Objects, arrays and binary values have no name here and give an empty string.
  switch (AValue.type()) {
  case json::value_t::string: return QStringLiteral("UnicodeString");
  case json::value_t::boolean: return QStringLiteral("Boolean");
  case json::value_t::number_integer:
  case json::value_t::number_unsigned: return QStringLiteral("Int64");
  case json::value_t::number_float: return QStringLiteral("Double");
  case json::value_t::null: return QStringLiteral("Null");
  default: return {};
  }
}

QString PlainText(const json &AValue)
{
  if (AValue.is_null())
    return {};
  if (AValue.is_boolean())
    return AValue.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  const QString text = JSONText(AValue);
  // Long values are cut to JSONTreeMaxValueChars characters plus an ellipsis, so one row stays
  // readable.
  return text.size() > JSONTreeMaxValueChars ? text.left(JSONTreeMaxValueChars) + QChar(0x2026) : text;
}

QStandardItem *AddNode(QStandardItemModel &AModel, QStandardItem *AParent, const QString &AText)
{
  auto *item = new QStandardItem(AText);
  item->setEditable(false);
  (AParent ? AParent : AModel.invisibleRootItem())->appendRow(item);
  return item;
}

// The row of a member (AName) or an element (AIndex) holding AValue.
QString RowText(const std::string *AName, int AIndex, const json &AValue)
{
  // Examples: a member "tags" holding three elements gives "tags : [3]", and element 2 holding 5
  // gives "[2] 5 (Int64) ".
  const QString size = QString::number(AValue.size());
  if (AName) {
    const QString name = QString::fromStdString(*AName);
    if (AValue.is_array())
      return name + " : [" + size + ']';
    if (AValue.is_object())
      return name + " : {}";
    return QStringLiteral("%1 : %2 (%3)").arg(name, PlainText(AValue), TypeName(AValue));
  }
  const QString index = QString::number(AIndex);
  if (AValue.is_object())
    return '[' + index + "] {} ";
  if (AValue.is_array())
    return '[' + index + "] [" + size + "] ";
  return QStringLiteral("[%1] %2 (%3) ").arg(index, PlainText(AValue), TypeName(AValue));
}

} // namespace

void FillJSONTree(const json *ADoc, QStandardItemModel &AModel)
{
  // A null document leaves the model untouched. Any other document clears it, and a scalar
  // document leaves it empty.
  if (!ADoc)
    return;
  AModel.clear();
  if (!ADoc->is_structured())
    return;
  // The rows are added depth first without recursion: one level per open array or object.
  struct TLevel {
    const json *Value;
    json::const_iterator Next;
    int Index;
    QStandardItem *Row;
  };
  // Each level holds its container, its next child, the running element index and the row that new
  // rows hang under; the root level hangs under no row.
  std::vector<TLevel> levels{{ADoc, ADoc->cbegin(), 0, nullptr}};
  int rows = 0;
  while (!levels.empty()) {
    // This reference is not used after the push_back below, which may reallocate the vector, and
    // it must stay that way.
    TLevel &level = levels.back();
    if (level.Next == level.Value->cend()) {
      levels.pop_back();
      continue;
    }
    // The limit is checked only when another row is due, so a document of exactly JSONTreeMaxRows
    // rows gets no marker. Otherwise one marker row goes at the top level and filling stops.
    if (rows == JSONTreeMaxRows) {
      AddNode(AModel, nullptr, QStringLiteral("\u2026 (more rows than %1 are left out)").arg(JSONTreeMaxRows));
      return;
    }
    const auto at = level.Next++;
    const std::string key = level.Value->is_object() ? at.key() : std::string();
    const json &value = at.value();
    QStandardItem *row =
        AddNode(AModel, level.Row, RowText(level.Value->is_object() ? &key : nullptr, level.Index++, value));
    ++rows;
    // An empty container gets a row but no level. levels.size() counts the root, so a container
    // met when the stack already holds JsonMaxDepth levels gets a marker child instead of its own
    // rows.
    if (value.is_structured() && !value.empty()) {
      if (int(levels.size()) < JsonMaxDepth)
        levels.push_back({&value, value.cbegin(), 0, row});
      else
        AddNode(AModel, row, QStringLiteral("\u2026 (nested deeper than %1 levels)").arg(JsonMaxDepth));
    }
  }
}

std::optional<int> ScoreAttr(const json &AValue)
{
  double score = 0;
  // Numbers are taken as they are. Strings are trimmed and read in the C locale, so "3.5" is read
  // and "3,5" is not.
  if (AValue.is_number()) {
    score = AValue.get<double>();
  } else if (AValue.is_string()) {
    bool ok = false;
    score = QLocale::c().toDouble(QString::fromStdString(AValue.get<std::string>()).trimmed(), &ok);
    if (!ok)
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  // "inf" and "nan" read as numbers but are no scores.
  if (!std::isfinite(score))
    return std::nullopt;
  // Scores fall into five buckets, below 2, [2,3), [3,4), [4,5) and 5 or more, which return 0 to
  // 4: 3.5 gives 2 (attribute Score3) and -1 gives 0.
  if (score < 2)
    return 0;
  if (score < 3)
    return 1;
  if (score < 4)
    return 2;
  if (score < 5)
    return 3;
  return 4;
}

std::optional<int> HelpAttr(const json &AValue)
{
  if (!AValue.is_string())
    return std::nullopt;
  const QString text = QString::fromStdString(AValue.get<std::string>());
  const QStringList parts = text.split('/');
  // Only text of the form "a/b" with whole numbers and b > 0 counts; "3/4/5" and "3/0" give none.
  if (parts.size() != 2)
    return std::nullopt;
  bool okA = false, okB = false;
  const qint64 a = parts[0].trimmed().toLongLong(&okA);
  const qint64 b = parts[1].trimmed().toLongLong(&okB);
  if (!okA || !okB || b <= 0)
    return std::nullopt;
  // The ratio is scaled to 0 .. 10 and clamped: "3/4" gives 7.5 and rounds to 8, "1/4" gives 2.5
  // and rounds to 2, and "5/2" gives 25 and is clamped to 10.
  const double h = std::clamp(double(a) / double(b) * 10, 0.0, 10.0);
  // Halves go to the even neighbour (the default rounding mode).
  return int(std::nearbyint(h));
}

TKXContext ScalingContext(const json &ASlice, TScalingLeftOut *ALeftOut)
{
  TScalingLeftOut leftOut;
  TKXContext con;
  // A non-array slice gives a context that has the attributes but no objects.
  const int32_t count = ASlice.is_array() ? int32_t(ASlice.size()) : 0;
  // Attributes 0..4 are Score1..Score5 and 5..15 are Help0..Help10, so a help value h sets column
  // 5 + h.
  con.SetAttrsCount(16);
  for (int i = 1; i <= 5; ++i)
    con.AddAttribute("Score" + std::to_string(i));
  for (int i = 0; i <= 10; ++i)
    con.AddAttribute("Help" + std::to_string(i));
  con.SetObjsCount(count);
  for (int32_t k = 0; k < count; ++k) {
    // Objects are named by their 1-based position; a non-object element still gets its row, left
    // empty.
    con.AddObject(std::to_string(k + 1));
    const json &element = ASlice[size_t(k)];
    if (!element.is_object()) {
      ++leftOut.NotObjects;
      continue;
    }
    // Example: {"score": 4.2, "helpfulness": "3/4"} sets columns 3 (Score4) and 13 (Help8). An
    // element missing either value adds to that value's counter, and one missing both also adds to
    // Empty.
    const auto score = element.contains("score") ? ScoreAttr(element["score"]) : std::nullopt;
    const auto help = element.contains("helpfulness") ? HelpAttr(element["helpfulness"]) : std::nullopt;
    if (score)
      con.SetElem(k, *score, true);
    else
      ++leftOut.NoScore;
    if (help)
      con.SetElem(k, 5 + *help, true);
    else
      ++leftOut.NoHelpfulness;
    if (!score && !help)
      ++leftOut.Empty;
  }
  if (ALeftOut)
    *ALeftOut = leftOut;
  return con;
}

int32_t TIdsRecordDynArray::FindOrAdd(const std::string &AId)
{
  // try_emplace adds only when the id is new and gives it the next index, so ids "a", "b", "a"
  // give 0, 1, 0 and Items keeps the order in which ids were first seen.
  const auto [it, added] = FIndex.try_emplace(AId, int32_t(FItems.size()));
  if (added)
    FItems.push_back({AId, it->second});
  return it->second;
}

namespace {

// The member named AName without regard to case; null when there is none.
const json &Member(const json &ADoc, const std::string &AName)
{
  // The static null lets a missing member be returned by reference. Names are compared
  // case-insensitively, and the first match in document order wins.
  static const json null;
  const QString name = QString::fromStdString(AName);
  for (const auto &member : ADoc.items())
    if (QString::fromStdString(member.key()).compare(name, Qt::CaseInsensitive) == 0)
      return member.value();
  return null;
}

} // namespace

void AddGraphDocument(const json &ADoc, const std::string &ANickField, const std::string &AListField,
                      TIdsRecordDynArray &AIds, TFriendsArr &ALinks)
{
  if (!ADoc.is_object())
    throw std::runtime_error("The document is not a JSON object");
  const json &nick = Member(ADoc, ANickField);
  if (nick.is_null())
    throw std::runtime_error("The document has no \"" + ANickField + "\" field");
  const json &list = Member(ADoc, AListField);
  if (!list.is_array())
    throw std::runtime_error("The field \"" + AListField + "\" of \"" + JSONText(nick).toStdString() +
                             "\" is not a list");
  // The nickname gets its id before its list entries do. Ids come from JSONText, so 7 and "7" map
  // to the same node. Each list entry adds one link from the nickname, and repeats and self-links
  // are kept as given.
  const int32_t x = AIds.FindOrAdd(JSONText(nick).toStdString());
  for (const json &other : list)
    ALinks.push_back({x, AIds.FindOrAdd(JSONText(other).toStdString())});
}

TKXContext GraphContext(const TIdsRecordDynArray &AIds, const TFriendsArr &ALinks)
{
  TKXContext con;
  const int32_t count = int32_t(AIds.Items().size());
  // The context is square: object i and attribute i both stand for id i in FindOrAdd order, and
  // each link (S, D) marks row S, column D.
  con.SetObjsCount(count);
  con.SetAttrsCount(count);
  for (const TIdsRecord &id : AIds.Items()) {
    con.AddObject(id.RecStrId);
    con.AddAttribute(id.RecStrId);
  }
  for (const TFriendsRecord &link : ALinks)
    con.SetElem(link.S, link.D, true);
  return con;
}
