#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QStandardItem;
class QStandardItemModel;
class TIniFile;
class TKXContext;

// Where the document store is: "Settings.ini" section "LDS", keys Scheme, Host, Port, Login and
// Password; missing keys keep the defaults below.
struct TLDSSettings {
  QString Scheme = QStringLiteral("http");
  QString Host = QStringLiteral("localhost");
  int Port = 8443;
  QString Login;
  QString Password;

  static TLDSSettings Load(const TIniFile *ASettings);
  // "scheme://host:port".
  QString BaseUrl() const;
};

// The paths of the store's requests below its address. Names and the query text are
// percent-encoded, so that "/", "?" or "#" in them cannot change the request.
QString LDSLoginPath(const QString &ALogin, const QString &APassword);
QString LDSLogoutPath();
QString LDSDBNamesPath();
QString LDSCollNamesPath(const QString &ADB);
QString LDSElNumPath(const QString &ADB, const QString &AColl);
QString LDSIterAtPath(const QString &ADB, const QString &AColl, int AIndex);
QString LDSIterNextPath(const QString &ADB, const QString &AColl);
QString LDSSlicePath(const QString &ADB, const QString &AColl, const QString &AQuery);
QString LDSScalingSlicePath(const QString &ADB, const QString &AColl);
QString LDSGraphStartPath(const QString &ADB, const QString &AColl, int ACount);

// A value's text: a string as it is, anything else as its JSON text.
QString JSONText(const nlohmann::ordered_json &AValue);
// The element count of an "elnum" answer member: a whole number (read with "." whatever the
// locale), clamped to 0..INT32_MAX; 0 when it is missing or not a number.
int32_t JSONElNum(const nlohmann::ordered_json &AAnswer);

// The most rows the element tree holds, and the longest value text of a row.
constexpr int JSONTreeMaxRows = 100000;
constexpr int JSONTreeMaxValueChars = 4096;
// Fills AModel with one row per member or element of ADoc, nested as in the document; none
// changes nothing, a plain value leaves the tree empty. Values nested deeper than JsonMaxDepth
// and rows past JSONTreeMaxRows are left out, a last row saying so.
void FillJSONTree(const nlohmann::ordered_json *ADoc, QStandardItemModel &AModel);

// The score's attribute position (0 for Score1 .. 4 for Score5); none when the value is no
// number nor a text holding one.
std::optional<int> ScoreAttr(const nlohmann::ordered_json &AValue);
// The helpfulness bin n (Help followed by n, 0..10) of a text "a/b"; none when it is not two
// whole numbers or b is not above 0.
std::optional<int> HelpAttr(const nlohmann::ordered_json &AValue);
// What the scaling test could not place: elements that are no objects, and objects without a
// usable score, without a usable helpfulness, or without either (Empty).
struct TScalingLeftOut {
  int NotObjects = 0;
  int NoScore = 0;
  int NoHelpfulness = 0;
  int Empty = 0;
};
// The scaling test's context: attributes Score1..Score5 and Help0..Help10, one object per
// element of ASlice named 1, 2, ... with its score and helpfulness attributes where readable.
// ALeftOut (may be null) gets what was left out.
TKXContext ScalingContext(const nlohmann::ordered_json &ASlice, TScalingLeftOut *ALeftOut = nullptr);

struct TIdsRecord {
  std::string RecStrId;
  int32_t RecIntId = 0;
};
struct TFriendsRecord {
  int32_t S = 0;
  int32_t D = 0;
};
using TFriendsArr = std::vector<TFriendsRecord>;

// Identifiers numbered from 0 in order of first appearance.
class TIdsRecordDynArray {
public:
  // The index of AId, added with the next index when new.
  int32_t FindOrAdd(const std::string &AId);
  const std::vector<TIdsRecord> &Items() const { return FItems; }

private:
  std::vector<TIdsRecord> FItems;
  std::unordered_map<std::string, int32_t> FIndex;
};

// Adds the links of one document of the graph test: the document's identifier is the text of
// its ANickField member, each element of its AListField array names another. Member names are
// compared without case. Raises std::runtime_error when the identifier is missing or null or
// the list is not an array.
void AddGraphDocument(const nlohmann::ordered_json &ADoc, const std::string &ANickField,
                      const std::string &AListField, TIdsRecordDynArray &AIds, TFriendsArr &ALinks);
// One object and one attribute per identifier; object S has attribute D for every link.
TKXContext GraphContext(const TIdsRecordDynArray &AIds, const TFriendsArr &ALinks);
