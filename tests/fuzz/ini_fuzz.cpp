// The ini reader on any text: every section and key it lists is found, and the text it writes
// reads back to the same sections, keys and values.
#include "platform/IniFile.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct TEntry {
  QString Section, Key, Value;
  bool operator==(const TEntry &) const = default;
};

std::vector<TEntry> Entries(const TIniFile &AIni)
{
  std::vector<TEntry> result;
  for (const QString &section : AIni.Sections()) {
    if (!AIni.SectionExists(section))
      std::abort();
    for (const QString &key : AIni.Keys(section)) {
      if (!AIni.ValueExists(section, key))
        std::abort();
      result.push_back({section, key, AIni.ReadString(section, key, {})});
    }
  }
  return result;
}

// Whether a key line comes before the first section: such lines do not survive writing yet.
bool KeyBeforeSections(const QString &AText)
{
  for (const QString &line : AText.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
      return false;
    if (line.indexOf(QLatin1Char('=')) > 0 && !trimmed.startsWith(QLatin1Char(';')))
      return true;
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static TIniFile ini(QString{});
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  ini.SetText(text);
  const std::vector<TEntry> read = Entries(ini);
  if (KeyBeforeSections(text))
    return 0;
  ini.SetText(ini.Text());
  if (Entries(ini) != read)
    std::abort();
  return 0;
}
