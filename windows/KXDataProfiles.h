#pragma once

#include <cstdint>
#include <string>

enum TDPDataType { DT_Bool, DT_Int, DT_Float, DT_DateTime, DT_Text, DT_Binary };
enum TMVType { MVT_Set, MVT_Vector };
enum TMVRepr { MVR_SameName, MVR_NameNumber };

// One field of a data profile, as the profile editor's inspector shows it. Nothing stores it yet.
struct TSQLDPField {
  int64_t ID = 0;
  std::string Name;
  std::string Caption;
  std::string Path;
  std::string Group;
  std::string Comment;
  TDPDataType DataType = DT_Bool;
  bool IsUnstructured = false;
  std::string Language;
  std::string StopWords;
  bool IsMultiValued = false;
  TMVType MVType = MVT_Set;
  TMVRepr MVRepr = MVR_SameName;
  std::string MVFormat;
};
