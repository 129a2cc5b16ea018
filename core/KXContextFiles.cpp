#include "core/KXContextFiles.h"

#include "core/KXBigFCA.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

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

std::string WithoutQuotes(std::string_view s)
{
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '"')
      out += c;
  return out;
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

std::string ReadFileBytes(const std::string &APath)
{
  std::ifstream in(APath, std::ios::binary);
  if (!in)
    throw std::runtime_error("Cannot open file \"" + APath + "\". " + std::strerror(errno));
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad())
    throw std::runtime_error("Cannot read file \"" + APath + "\". " + std::strerror(errno));
  return std::move(data).str();
}

void WriteFileBytes(const std::string &APath, std::string_view AData)
{
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  if (!out)
    throw std::runtime_error("Cannot create file \"" + APath + "\". " + std::strerror(errno));
  out.write(AData.data(), std::streamsize(AData.size()));
  out.flush();
  if (!out)
    throw std::runtime_error("Cannot write file \"" + APath + "\". " + std::strerror(errno));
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

void ParseCXT(std::string_view AText, TKXContext &ACon)
{
  TTextLineReader reader(AText);
  reader.ReadLine();
  reader.ReadLine();
  const int32_t objs = std::max(0, StrToInt(reader.ReadLine()));
  const int32_t attrs = std::max(0, StrToInt(reader.ReadLine()));
  reader.ReadLine();
  // A short file is read as if padded with empty lines, but counts far beyond what the file
  // holds are refused before anything is allocated for them.
  const size_t left = reader.LinesLeft();
  if (uint64_t(objs) + uint64_t(attrs) > uint64_t(left) + 1024)
    throw std::runtime_error("Invalid context file: it declares " + std::to_string(objs) + " objects and " +
                             std::to_string(attrs) + " attributes but holds only " + std::to_string(left) +
                             " more lines");
  ACon.SetObjsCount(objs);
  ACon.SetAttrsCount(attrs);
  ACon.Objects().reserve(size_t(objs));
  ACon.Attributes().reserve(size_t(attrs));
  for (int32_t i = 0; i < objs; ++i)
    ACon.AddObject(std::string(reader.ReadLine()));
  for (int32_t j = 0; j < attrs; ++j)
    ACon.AddAttribute(std::string(reader.ReadLine()));
  for (int32_t i = 0; i < objs && !reader.AtEnd(); ++i) {
    const std::string_view row = reader.ReadLine();
    ForEachChar(row, attrs, 'X', [&](int32_t j) { ACon.SetElem(i, j, true); });
  }
}

void ParseCSV(std::string_view AText, TKXContext &ACon)
{
  TTextLineReader reader(AText);
  std::string header = WithoutQuotes(reader.ReadLine());
  if (!header.empty()) {
    // Drop the first character, whole (it may take several bytes).
    const auto c = static_cast<unsigned char>(header[0]);
    header.erase(0, c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4);
  }
  std::vector<std::string> names;
  for (size_t from = 0;;) {
    const size_t semi = header.find(';', from);
    if (semi == std::string::npos) {
      names.push_back(header.substr(from));
      break;
    }
    names.push_back(header.substr(from, semi - from));
    from = semi + 1;
  }
  const int32_t attrs = int32_t(names.size());
  ACon.SetAttrsCount(attrs);
  for (std::string &name : names)
    ACon.AddAttribute(std::move(name));

  int32_t r = 0;
  while (!reader.AtEnd()) {
    const std::string line = WithoutQuotes(reader.ReadLine());
    if (IsBlank(line))
      continue;
    const size_t semi = line.find(';');
    // A line without ";" is an object with that name and no incidence.
    ACon.AddObject(line.substr(0, semi));
    ACon.SetObjsCount(r + 1);
    if (semi != std::string::npos) {
      std::string marks;
      marks.reserve(line.size() - semi);
      for (size_t i = semi + 1; i < line.size(); ++i)
        if (line[i] != ';')
          marks += line[i];
      ForEachChar(marks, attrs, '1', [&](int32_t j) { ACon.SetElem(r, j, true); });
    }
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
