#include "core/KXContextFiles.h"

#include "core/KXSafeSave.h"

#include "core/KXBigFCA.h"
#include "core/KXLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

void AppendUtf8(std::string &out, uint32_t cp)
{
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    cp = 0xFFFD;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t Utf8SequenceLength(std::string_view s, size_t i)
{
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80)
    return 1;
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size())
    return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80)
      return 0;
    cp = cp << 6 | (byte(i + k) & 0x3F);
  }
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

bool IsValidUtf8(std::string_view s)
{
  for (size_t i = 0; i < s.size();) {
    // ASCII runs are the common case: skip them a byte at a time without decoding.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t len = Utf8SequenceLength(s, i);
    if (len == 0)
      return false;
    i += len;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view s)
{
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t len = Utf8SequenceLength(s, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string DecodeUtf16(std::string_view s, bool bigEndian)
{
  std::string out;
  out.reserve(s.size());
  const size_t units = s.size() / 2;
  auto unit = [&](size_t k) {
    const auto lo = static_cast<unsigned char>(s[2 * k + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(s[2 * k + (bigEndian ? 0 : 1)]);
    return uint32_t(hi) << 8 | lo;
  };
  for (size_t k = 0; k < units; ++k) {
    const uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
      ++k;
    } else {
      AppendUtf8(out, u); // lone surrogates become U+FFFD
    }
  }
  if (s.size() % 2)
    AppendUtf8(out, 0xFFFD);
  return out;
}

std::string DecodeUtf32(std::string_view s, bool bigEndian)
{
  std::string out;
  out.reserve(s.size());
  for (size_t k = 0; k + 4 <= s.size(); k += 4) {
    uint32_t cp = 0;
    for (int b = 0; b < 4; ++b) {
      const auto byte = static_cast<unsigned char>(s[k + size_t(bigEndian ? b : 3 - b)]);
      cp = cp << 8 | byte;
    }
    AppendUtf8(out, cp);
  }
  if (s.size() % 4)
    AppendUtf8(out, 0xFFFD);
  return out;
}

// Calls AVisit(index, isChar) for the first ALimit characters (code points) of ALine,
// 0-based, with whether the character is exactly AChar.
template <typename TVisit>
void ForEachChar(std::string_view ALine, int32_t ALimit, char AChar, TVisit AVisit)
{
  int32_t j = 0;
  for (size_t i = 0; i < ALine.size() && j < ALimit; ++j) {
    const auto c = static_cast<unsigned char>(ALine[i]);
    if (c == static_cast<unsigned char>(AChar))
      AVisit(j);
    // Input is valid UTF-8 after decoding: skip the continuation bytes of a character.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
}

struct ECsvTooManyFields {};

// One record of the semicolon form from APos on, split at ";". A quote that opens a field quotes
// it up to the next lone quote, with "" for a quote and ";" and line breaks kept, as spreadsheets
// write it; any other quote is dropped. When a quote is left open at the end of the text, this
// record and all after it are single lines with every quote dropped, as older files were read.
// A record of more than AMaxFields fields throws ECsvTooManyFields.
void ReadCsvRecord(std::string_view AText, size_t &APos, std::vector<std::string> &AFields,
                   bool &AAcrossLines, size_t AMaxFields)
{
  for (bool acrossLines : {AAcrossLines, false}) {
    AFields.assign(1, std::string());
    bool quoted = false, fieldStart = true;
    size_t i = APos;
    for (; i < AText.size(); ++i) {
      const char c = AText[i];
      if (quoted) {
        if (c == '"') {
          if (i + 1 < AText.size() && AText[i + 1] == '"')
            AFields.back() += AText[++i];
          else
            quoted = false;
        } else
          AFields.back() += c;
      } else if (c == '"') {
        quoted = fieldStart && acrossLines;
        fieldStart = false;
      } else if (c == ';') {
        if (AFields.size() >= AMaxFields)
          throw ECsvTooManyFields();
        AFields.emplace_back();
        fieldStart = true;
      } else if (c == '\r' || c == '\n') {
        break;
      } else {
        AFields.back() += c;
        fieldStart = false;
      }
    }
    // From here on no quote closes: the rest is read line by line, so that this scan runs once.
    if (quoted && acrossLines) {
      AAcrossLines = false;
      continue;
    }
    if (i < AText.size())
      i += AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n' ? 2 : 1;
    APos = i;
    return;
  }
}

bool IsBlank(std::string_view s)
{
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ')
      return false;
  return true;
}

// Names are one line each in CXT; a line break inside a name would shift everything after it.
std::string OneLine(const std::string &AName)
{
  if (AName.find_first_of("\r\n") == std::string::npos)
    return AName;
  std::string out = AName;
  for (char &c : out)
    if (c == '\r' || c == '\n')
      c = ' ';
  return out;
}

std::string FormatCXTWith(const TKXContextBase &AMat, int32_t AObjs, int32_t AAttrs, const auto &AObjName,
                          const auto &AAttrName)
{
  std::string out;
  out.reserve(size_t(AObjs) * size_t(AAttrs + 16) + 64);
  auto line = [&out](std::string_view text) {
    out.append(text);
    out += "\r\n";
  };
  line("B");
  line("");
  line(std::to_string(AObjs));
  line(std::to_string(AAttrs));
  line("");
  for (int32_t i = 0; i < AObjs; ++i)
    line(OneLine(AObjName(i)));
  for (int32_t j = 0; j < AAttrs; ++j)
    line(OneLine(AAttrName(j)));
  std::string row;
  for (int32_t i = 0; i < AObjs; ++i) {
    row.assign(size_t(AAttrs), '.');
    for (int32_t a : AMat.Mat()[size_t(i)])
      if (a >= 0 && a < AAttrs)
        row[size_t(a)] = 'X';
    line(row);
  }
  return out;
}

} // namespace

namespace {

// What one object and one attribute of a context cost at least: the pointer, the element with its
// allocation and (objects) the row of the incidence.
constexpr uint64_t ElementBytes = sizeof(std::unique_ptr<TKXObject>) + sizeof(TKXObject) + 16;
constexpr uint64_t ObjectBytes = ElementBytes + sizeof(TIntSet);
constexpr uint64_t AttributeBytes = ElementBytes;

std::runtime_error BudgetError(uint64_t AObjs, uint64_t AAttrs, uint64_t ANeed, size_t ABudget)
{
  return std::runtime_error("its " + std::to_string(AObjs) + " objects and " + std::to_string(AAttrs) +
                            " attributes need about " + MemoryText(size_t(ANeed)) + ", more than the " +
                            MemoryText(ABudget) + " there is room for");
}

// The 1-based line that holds the byte at APos.
size_t LineAt(std::string_view AText, size_t APos)
{
  size_t line = 1;
  for (size_t i = 0; i < APos && i < AText.size(); ++i)
    if (AText[i] == '\n' || (AText[i] == '\r' && (i + 1 >= AText.size() || AText[i + 1] != '\n')))
      ++line;
  return line;
}

// Whether the text begins as Burmeister CXT does: a line "B", a name line, two counts.
bool StartsAsCXT(std::string_view AText)
{
  TTextLineReader reader(AText);
  std::string_view first = reader.ReadLine();
  while (!first.empty() && static_cast<unsigned char>(first.back()) <= ' ')
    first.remove_suffix(1);
  if (first != "B")
    return false;
  reader.ReadLine();
  try {
    StrToInt(reader.ReadLine());
    StrToInt(reader.ReadLine());
  } catch (const std::runtime_error &) {
    return false;
  }
  return true;
}

const char *const CsvForm = " (expected \";\" between the cells, a header of attribute names, then per object "
                            "its name and 1 or 0 for each attribute, for example \";a;b\" and \"o1;1;0\")";

// Folders, devices and pipes "read" as empty or endless files.
void RefuseIrregularFile(const std::string &APath)
{
  std::error_code ec;
  const auto status = std::filesystem::status(APath, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw std::runtime_error("Cannot open file \"" + APath + "\". It is not a regular file");
}

} // namespace

std::string ReadFileBytes(const std::string &APath)
{
  RefuseIrregularFile(APath);
  std::error_code ec;
  std::ifstream in(APath, std::ios::binary);
  if (!in)
    throw std::runtime_error("Cannot open file \"" + APath + "\". " + std::strerror(errno));
  // Read straight into a string of the file's size: a stream buffer would hold it twice.
  std::string data;
  const auto size = std::filesystem::file_size(APath, ec);
  if (!ec)
    data.reserve(size_t(size));
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    data.append(chunk, size_t(in.gcount()));
  if (in.bad())
    throw std::runtime_error("Cannot read file \"" + APath + "\". " + std::strerror(errno));
  return data;
}

std::string ReadTextFile(const std::string &APath)
{
  const auto refuse = [&] {
    throw std::runtime_error("Cannot read \"" + APath + "\": it is not a text file");
  };
  RefuseIrregularFile(APath);
  {
    // A large binary file is refused from its start, before all of it is read.
    std::ifstream in(APath, std::ios::binary);
    char start[1 << 12];
    in.read(start, sizeof start);
    if (!LooksLikeText(std::string_view(start, size_t(in.gcount()))))
      refuse();
  }
  std::string bytes = ReadFileBytes(APath);
  if (!LooksLikeText(bytes))
    refuse();
  // Valid UTF-8 is kept as read: a second copy of a large file would double what it costs.
  const size_t mark = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const bool otherMark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                         bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4));
  if (!otherMark && IsValidUtf8(std::string_view(bytes).substr(mark))) {
    bytes.erase(0, mark);
    return bytes;
  }
  return DecodeText(bytes);
}

bool LooksLikeText(std::string_view ABytes)
{
  using namespace std::string_view_literals;
  for (std::string_view bom : {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "\x00\x00\xFE\xFF"sv})
    if (ABytes.substr(0, bom.size()) == bom)
      return true;
  if (ABytes.find('\0') != std::string_view::npos)
    return false;
  // Text in a legacy 8-bit encoding is not UTF-8 either, but holds no control characters.
  size_t lines = 0, bad = 0;
  bool controls = false, invalid = false;
  for (size_t i = 0; i < ABytes.size();) {
    const auto c = static_cast<unsigned char>(ABytes[i]);
    if (c == '\n' || i + 1 == ABytes.size()) {
      ++lines;
      bad += invalid ? 1 : 0;
      invalid = false;
    }
    if (c < ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f')
      controls = true;
    const size_t len = Utf8SequenceLength(ABytes, i);
    invalid = invalid || len == 0;
    i += len ? len : 1;
  }
  return !(controls && bad * 2 > lines);
}

void WriteFileBytes(const std::string &APath, std::string_view AData)
{
  SaveFileAtomically(APath, AData);
}

std::string DecodeText(std::string_view ABytes)
{
  auto starts = [&](std::string_view bom) { return ABytes.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv))
    return SanitizeUtf8(ABytes.substr(3));
  if (starts("\xFF\xFE\x00\x00"sv))
    return DecodeUtf32(ABytes.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv))
    return DecodeUtf32(ABytes.substr(4), true);
  if (starts("\xFF\xFE"sv))
    return DecodeUtf16(ABytes.substr(2), false);
  if (starts("\xFE\xFF"sv))
    return DecodeUtf16(ABytes.substr(2), true);
  return SanitizeUtf8(ABytes);
}

std::string_view TTextLineReader::ReadLine()
{
  if (AtEnd())
    return {};
  ++FLine;
  const size_t start = FPos;
  const size_t stop = FText.find_first_of("\r\n", FPos);
  if (stop == std::string_view::npos) {
    FPos = FText.size();
    return FText.substr(start);
  }
  FPos = stop + 1;
  if (FText[stop] == '\r' && FPos < FText.size() && FText[FPos] == '\n')
    ++FPos;
  return FText.substr(start, stop - start);
}

size_t TTextLineReader::LinesLeft() const
{
  if (AtEnd())
    return 0;
  size_t lines = 0;
  for (size_t i = FPos; i < FText.size(); ++i) {
    if (FText[i] == '\n' || (FText[i] == '\r' && (i + 1 == FText.size() || FText[i + 1] != '\n')))
      ++lines;
  }
  const char last = FText.back();
  return lines + ((last == '\n' || last == '\r') ? 0 : 1);
}

int32_t StrToInt(std::string_view AText)
{
  const std::string original(AText);
  const auto fail = [&]() -> int32_t {
    throw std::runtime_error("'" + original + "' is not a valid integer value");
  };
  size_t i = 0;
  while (i < AText.size() && (AText[i] == ' ' || AText[i] == '\t'))
    ++i;
  while (AText.size() > i && (AText.back() == ' ' || AText.back() == '\t'))
    AText.remove_suffix(1);
  bool negative = false;
  if (i < AText.size() && (AText[i] == '+' || AText[i] == '-'))
    negative = AText[i++] == '-';
  int base = 10;
  if (i < AText.size() && AText[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < AText.size() && AText[i] == '0' && (AText[i + 1] == 'x' || AText[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == AText.size())
    return fail();
  int64_t value = 0;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return fail();
    value = value * base + digit;
    if (value > int64_t(std::numeric_limits<uint32_t>::max()))
      return fail();
  }
  if (base == 10) {
    if (negative ? value > int64_t(1) << 31 : value > std::numeric_limits<int32_t>::max())
      return fail();
    return int32_t(negative ? -value : value);
  }
  // Hexadecimal takes the full 32 bits as two's complement, as Delphi does.
  const auto bits = int32_t(uint32_t(value));
  return negative ? int32_t(0u - uint32_t(bits)) : bits;
}

void LoadContextFile(const std::string &APath, TKXContext &ACon,
                     void (*AParse)(std::string_view, TKXContext &))
{
  std::string text;
  try {
    text = ReadTextFile(APath);
  } catch (const std::bad_alloc &) {
    throw std::runtime_error("Cannot read \"" + APath + "\": there is not enough memory for its content");
  }
  try {
    AParse(text, ACon);
  } catch (const std::bad_alloc &) {
    throw std::runtime_error("Cannot read \"" + APath + "\": there is not enough memory for its content");
  } catch (const std::runtime_error &e) {
    const std::string_view message = e.what();
    throw std::runtime_error("Cannot read \"" + APath + "\"" + (message.starts_with("line ") ? ", " : ": ") +
                             std::string(message));
  }
}

void ParseCXT(std::string_view AText, TKXContext &ACon)
{
  ParseCXT(AText, ACon, DefaultMemoryBudget());
}

void ParseCXT(std::string_view AText, TKXContext &ACon, size_t AMemoryBudget)
{
  TTextLineReader reader(AText);
  reader.ReadLine();
  reader.ReadLine();
  const auto count = [&reader](const char *AWhat) {
    const std::string_view line = reader.ReadLine();
    try {
      return std::max(0, StrToInt(line));
    } catch (const std::runtime_error &) {
      // Only the start of a long line: a foreign file's line may be anything.
      const std::string shown =
          line.size() > 40 ? SanitizeUtf8(line.substr(0, 40)) + "..." : std::string(line);
      throw std::runtime_error("line " + std::to_string(reader.LineNumber()) + ": '" + shown +
                               "' is not a valid integer value (expected the " + AWhat + ")");
    }
  };
  const int32_t objs = count("object count");
  const int32_t attrs = count("attribute count");
  reader.ReadLine();
  // A short file is read as if padded with empty lines, but counts far beyond what the file
  // holds are refused before anything is allocated for them.
  const size_t left = reader.LinesLeft();
  if (uint64_t(objs) + uint64_t(attrs) > uint64_t(left) + 1024)
    throw std::runtime_error("Invalid context file: it declares " + std::to_string(objs) + " objects and " +
                             std::to_string(attrs) + " attributes but holds only " + std::to_string(left) +
                             " more lines");
  // An element costs far more than its line: a file of empty lines may declare tens of millions.
  const uint64_t need = uint64_t(objs) * ObjectBytes + uint64_t(attrs) * AttributeBytes;
  if (need > AMemoryBudget)
    throw BudgetError(uint64_t(objs), uint64_t(attrs), need, AMemoryBudget);
  ACon.SetObjsCount(objs);
  ACon.SetAttrsCount(attrs);
  ACon.Objects().reserve(size_t(objs));
  ACon.Attributes().reserve(size_t(attrs));
  // A file cut short must not load as a context with empty names and rows.
  const auto next = [&reader](const auto &AExpected) {
    if (reader.AtEnd())
      throw std::runtime_error("line " + std::to_string(reader.LineNumber() + 1) +
                               ": the file ended early (expected " + AExpected() + ")");
    return reader.ReadLine();
  };
  for (int32_t i = 0; i < objs; ++i)
    ACon.AddObject(std::string(next([&] { return "the name of object " + std::to_string(i + 1); })));
  for (int32_t j = 0; j < attrs; ++j)
    ACon.AddAttribute(std::string(next([&] { return "the name of attribute " + std::to_string(j + 1); })));
  // Rows of a context without attributes are empty: missing ones lose nothing.
  for (int32_t i = 0; i < objs && (attrs > 0 || !reader.AtEnd()); ++i) {
    const std::string_view row = next([&] {
      return "the row of object " + std::to_string(i + 1) + " of " + std::to_string(objs);
    });
    ForEachChar(row, attrs, 'X', [&](int32_t j) { ACon.SetElem(i, j, true); });
  }
}

void ParseCSV(std::string_view AText, TKXContext &ACon)
{
  ParseCSV(AText, ACon, DefaultMemoryBudget());
}

void ParseCSV(std::string_view AText, TKXContext &ACon, size_t AMemoryBudget)
{
  if (StartsAsCXT(AText))
    return ParseCXT(AText, ACon, AMemoryBudget);
  size_t pos = 0;
  bool acrossLines = true;
  std::vector<std::string> fields;
  // A header field costs its string while it is read, then an attribute.
  constexpr uint64_t HeaderFieldBytes = AttributeBytes + sizeof(std::string);
  try {
    ReadCsvRecord(AText, pos, fields, acrossLines, size_t(AMemoryBudget / HeaderFieldBytes));
  } catch (const ECsvTooManyFields &) {
    const std::string_view header = AText.substr(0, AText.find_first_of("\r\n"));
    const auto attrs = uint64_t(std::count(header.begin(), header.end(), ';'));
    throw BudgetError(0, attrs, std::max(attrs, AMemoryBudget / HeaderFieldBytes + 1) * HeaderFieldBytes,
                      AMemoryBudget);
  }
  if (fields.size() == 1 && fields[0].find_first_of(",\t") != std::string::npos)
    throw std::runtime_error("line 1: the header has no \";\"" + std::string(CsvForm));
  // The header's first character goes, whatever it is: normally the ";" before the first name.
  if (fields.size() > 1 && fields[0].empty())
    fields.erase(fields.begin());
  else if (!fields[0].empty()) {
    const auto c = static_cast<unsigned char>(fields[0][0]);
    fields[0].erase(0, c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4);
  }
  const int32_t attrs = int32_t(fields.size());
  ACon.SetAttrsCount(attrs);
  for (std::string &name : fields)
    ACon.AddAttribute(std::move(name));

  int32_t r = 0;
  std::string marks;
  while (pos < AText.size()) {
    const uint64_t held = uint64_t(attrs) * AttributeBytes + uint64_t(r + 1) * ObjectBytes;
    if (held > AMemoryBudget)
      throw BudgetError(uint64_t(r + 1), uint64_t(attrs), held, AMemoryBudget);
    const size_t start = pos;
    try {
      ReadCsvRecord(AText, pos, fields, acrossLines, size_t((AMemoryBudget - held) / sizeof(std::string)));
    } catch (const ECsvTooManyFields &) {
      const std::string_view line = AText.substr(start, AText.find_first_of("\r\n", start) - start);
      const auto cells = uint64_t(std::count(line.begin(), line.end(), ';'));
      throw BudgetError(uint64_t(r + 1), uint64_t(attrs), held + cells * sizeof(std::string), AMemoryBudget);
    }
    if (fields.size() == 1 && IsBlank(fields[0]))
      continue;
    // A line without ";" is an object with that name and no incidence.
    ACon.AddObject(std::move(fields[0]));
    ACon.SetObjsCount(r + 1);
    marks.clear();
    for (size_t k = 1; k < fields.size(); ++k) {
      for (const char c : fields[k])
        if (c != '0' && c != '1' && static_cast<unsigned char>(c) > ' ') {
          const std::string shown = fields[k].size() > 40 ? fields[k].substr(0, 40) + "..." : fields[k];
          throw std::runtime_error("line " + std::to_string(LineAt(AText, start)) + ": '" +
                                   SanitizeUtf8(shown) + "' is not 1 or 0" + CsvForm);
        }
      marks += fields[k];
    }
    ForEachChar(marks, attrs, '1', [&](int32_t j) { ACon.SetElem(r, j, true); });
    ++r;
  }
}

std::string FormatCXT(const TKXContext &ACon)
{
  return FormatCXTWith(
      ACon, ACon.ObjsCount(), ACon.AttrsCount(), [&](int32_t i) { return ACon.Objects()[size_t(i)]->Name(); },
      [&](int32_t j) { return ACon.Attributes()[size_t(j)]->Name(); });
}

std::string FormatCSV(const TKXContext &ACon)
{
  std::string out;
  auto quoted = [&out](const std::string &AName) {
    out += '"';
    for (char c : AName) {
      if (c == '"')
        out += '"';
      out += c;
    }
    out += '"';
  };
  for (const auto &attr : ACon.Attributes()) {
    out += ';';
    quoted(attr->Name());
  }
  out += "\r\n";
  const int32_t attrs = ACon.AttrsCount();
  std::string marks;
  for (int32_t i = 0; i < ACon.ObjsCount(); ++i) {
    quoted(ACon.Objects()[size_t(i)]->Name());
    marks.assign(size_t(attrs), '0');
    for (int32_t a : ACon.Mat()[size_t(i)])
      if (a >= 0 && a < attrs)
        marks[size_t(a)] = '1';
    for (char mark : marks) {
      out += ';';
      out += mark;
    }
    out += "\r\n";
  }
  return out;
}

std::string FormatCXT(const TKXSubContext &ACon)
{
  return FormatCXTWith(
      ACon, ACon.ObjsCount(), ACon.AttrsCount(), [&](int32_t i) { return ACon.GetObj(i)->Name(); },
      [&](int32_t j) { return ACon.GetAttr(j)->Name(); });
}
