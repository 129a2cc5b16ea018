// The case-report reader on any bytes: a report, or an error naming the file; the persons it
// joins never outgrow the text.
#include "core/KXContextFiles.h"
#include "windows/KXXMLReports.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString text =
      QString::fromStdString(DecodeText(std::string(reinterpret_cast<const char *>(data), size)));
  try {
    const std::unique_ptr<TReport> rep = TXMLReportsDB::ParseRepText(text, QStringLiteral("fuzz.xml"));
    if (rep->persons.size() > text.size())
      std::abort();
  } catch (const std::runtime_error &e) {
    if (std::string(e.what()).find("fuzz.xml") == std::string::npos)
      std::abort();
  }
  return 0;
}
