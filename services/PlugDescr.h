#pragma once

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <bitset>
#include <stdexcept>
#include <utility>
#include <vector>

// A description that cannot be built, or a function name it does not hold.
class EPlugDescrError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum TPlugOption { PO_Undepend };
using TPlugOptions = std::bitset<PO_Undepend + 1>;

// What a plug-in says about itself: caption, kind, language, identity and its functions.
class TPlugDescription {
public:
  // From the description object ASO of the library ADLL. "Caption", "LangId" and "Class" are
  // read as text (empty when missing); "GUID" must be a GUID in registry form with braces, else
  // EPlugDescrError. Each member of "Functions" becomes a function, its value read as text.
  TPlugDescription(const QString &ADLL, const nlohmann::ordered_json &ASO);
  // An empty description.
  TPlugDescription(const QString &ADLL, const QString &ACaption);

  // The description JSON as compact text, keys "Caption", "LangId", "Class", "GUID",
  // "Functions" in this order, the GUID upper-case in braces.
  std::string AsJSON() const;
  // The value of function AFunc; EPlugDescrError when there is none.
  QString GetFuncName(const QString &AFunc) const;

  QString Caption() const { return FCaption; }
  QString PlugType() const { return FPlugType; }
  QString DefLanguage() const { return FDefLanguage; }
  QString DLL() const { return FDLL; }
  QUuid GUID() const { return FGUID; }
  // The GUID in registry form: braces, upper-case digits.
  QString GUIDText() const;
  const std::vector<std::pair<QString, QString>> &Funcs() const { return FFuncs; }
  TPlugOptions Options() const { return FOptions; }
  // The descriptions this one depends on; not owned, none yet.
  const std::vector<TPlugDescription *> &Dependencies() const { return FDependencies; }

private:
  QString FCaption;
  QString FPlugType;
  QString FDefLanguage;
  QString FDLL;
  QUuid FGUID;
  TPlugOptions FOptions;
  // In the order of the description; a name given twice keeps its last value.
  std::vector<std::pair<QString, QString>> FFuncs;
  std::vector<TPlugDescription *> FDependencies;
};

// AText as a GUID when it is one in registry form ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
bool StringToGUID(const QString &AText, QUuid &AGUID);
