// The query reader on any bytes: rules with a consistent id index and query list, or an error
// that leaves the query as it was.
#include "core/KXContextFiles.h"
#include "windows/KXXMLRules.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString text =
      QString::fromStdString(DecodeText(std::string(reinterpret_cast<const char *>(data), size)));
  TXMLRules rules;
  rules.SetQuery(QStringLiteral("<ontology><term id=\"k\"/></ontology><queryrules/>"));
  try {
    rules.SetQuery(text);
  } catch (const std::runtime_error &) {
    if (rules.Count() != 1 || rules.FindById(QStringLiteral("k")) != 0)
      std::abort();
    return 0;
  }
  for (int i = 0; i < rules.Count(); ++i) {
    const int first = rules.FindById(rules.GetRule(i)->id);
    if (first < 0 || first > i || rules.GetRule(first)->id != rules.GetRule(i)->id)
      std::abort();
  }
  for (int k = 0; k < rules.CountInQuery(); ++k) {
    const TXMLRule *rule = rules.GetRuleInQuery(k);
    if (!rule || !rule->IsInQuery || rule->IndexInQuery < k)
      std::abort();
  }
  return 0;
}
