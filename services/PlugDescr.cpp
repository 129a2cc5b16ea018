#include "services/PlugDescr.h"

#include "platform/JsonReader.h"

#include <algorithm>

namespace {

// The longest JSON text kept for a value that is not a string.
constexpr std::size_t MaxValueTextBytes = 64 * 1024;

// Strings as they are, other values in their JSON text (cut at MaxValueTextBytes); nothing for
// null or a missing member.
QString ValueText(const nlohmann::ordered_json &AValue)
{
  // Strings are taken as text, not as their quoted JSON form.
  if (AValue.is_string())
    return QString::fromStdString(AValue.get<std::string>());
  if (AValue.is_null())
    return {};
  // A number or object comes out as its JSON text, so 5 becomes "5".
  return QString::fromStdString(JsonDumpBounded(AValue, -1, MaxValueTextBytes));
}

QString MemberText(const nlohmann::ordered_json &AObject, const char *AKey)
{
  auto it = AObject.find(AKey);
  return it == AObject.end() ? QString() : ValueText(*it);
}

} // namespace

bool StringToGUID(const QString &AText, QUuid &AGUID)
{
  // 38 characters are two braces, 32 hex digits and four dashes.
  if (AText.size() != 38 || AText.front() != '{' || AText.back() != '}')
    return false;
  for (int i = 1; i < 37; ++i) {
    const char16_t c = AText[i].unicode();
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // Dashes must stand at 9, 14, 19 and 24, counted from the opening brace at 0; every other
    // inner place needs a hex digit.
    if (i == 9 || i == 14 || i == 19 || i == 24 ? c != '-' : !hex)
      return false;
  }
  AGUID = QUuid::fromString(AText);
  return true;
}

TPlugDescription::TPlugDescription(const QString &ADLL, const nlohmann::ordered_json &ASO) : FDLL(ADLL)
{
  // Checked here as well, since the constructor can be called with any JSON value.
  if (!ASO.is_object())
    throw EPlugDescrError("description is not a JSON object");
  FCaption = MemberText(ASO, "Caption");
  FDefLanguage = MemberText(ASO, "LangId");
  FPlugType = MemberText(ASO, "Class");
  // A missing, null or malformed GUID throws, so no description exists without a valid GUID.
  if (!StringToGUID(MemberText(ASO, "GUID"), FGUID))
    throw EPlugDescrError("description has no valid GUID");
  auto funcs = ASO.find("Functions");
  // No "Functions", or one that is not an object, leaves the list empty and is not an error.
  if (funcs == ASO.end() || !funcs->is_object())
    return;
  for (auto it = funcs->begin(); it != funcs->end(); ++it) {
    const QString name = QString::fromStdString(it.key());
    const QString value = ValueText(it.value());
    auto same =
        std::find_if(FFuncs.begin(), FFuncs.end(), [&](const auto &AFunc) { return AFunc.first == name; });
    // A repeated name keeps its first position and takes the later value.
    if (same != FFuncs.end())
      same->second = value;
    else
      FFuncs.emplace_back(name, value);
  }
}

// Everything stays default, the GUID null; the arguments are not kept.
TPlugDescription::TPlugDescription(const QString &, const QString &)
{}

QString TPlugDescription::GUIDText() const
{
  // Upper-cases the hex digits; braces and dashes are unaffected.
  return FGUID.toString(QUuid::WithBraces).toUpper();
}

std::string TPlugDescription::AsJSON() const
{
  // ordered_json keeps insertion order, which fixes the key order of the output.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["Caption"] = FCaption.toStdString();
  json["LangId"] = FDefLanguage.toStdString();
  json["Class"] = FPlugType.toStdString();
  json["GUID"] = GUIDText().toStdString();
  nlohmann::ordered_json funcs = nlohmann::ordered_json::object();
  for (const auto &[name, value] : FFuncs)
    funcs[name.toStdString()] = value.toStdString();
  json["Functions"] = std::move(funcs);
  return json.dump();
}

QString TPlugDescription::GetFuncName(const QString &AFunc) const
{
  // The first name that matches wins; the constructor keeps names unique.
  for (const auto &[name, value] : FFuncs)
    if (name == AFunc)
      return value;
  throw EPlugDescrError("No function " + AFunc.toStdString());
}
