/*
 * Tests reading and writing context files: CXT and CSV parsing into TKXContext, text decoding and
 * detection, error messages, memory budgets, integer parsing and byte-exact CXT output. Most tests
 * write bytes to a file under HOME, load it and compare object names, attribute names and rows
 * with a table of cases labelled by SCOPED_TRACE. Failure cases also check that a throwing load
 * leaves the context's objects as they were.
 */
#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string TempPath(const std::string &AName)
{
  // HOME must be set; later cases reuse the same file names and overwrite them.
  return std::string(std::getenv("HOME")) + "/" + AName;
}

void WriteText(const std::string &APath, const std::string &AText)
{
  // Binary mode and truncation make the file exactly the given bytes, with no line-end translation
  // and no tail left from a longer earlier case.
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out << AText;
}

// Accepts any range of element pointers with Name(), so it serves both Objects() and Attributes().
std::vector<std::string> Names(const auto &AElems)
{
  std::vector<std::string> out;
  for (const auto &e : AElems)
    out.push_back(e->Name());
  return out;
}

// Each row becomes the array of its set attribute indices, as ExportAsArray gives them.
std::vector<TIntArr> Rows(const TKXContextBase &ACon)
{
  std::vector<TIntArr> rows;
  for (const TIntSet &row : ACon.Mat())
    rows.push_back(row.ExportAsArray());
  return rows;
}

TKXContext LoadCXT(const std::string &AText)
{
  const std::string path = TempPath("in.cxt");
  WriteText(path, AText);
  TKXContext con;
  // EXPECT_TRUE records a failed load but still returns the context, so later checks show what was
  // read.
  EXPECT_TRUE(con.LoadFromCXT(path));
  return con;
}

TKXContext LoadCSV(const std::string &AText)
{
  const std::string path = TempPath("in.csv");
  WriteText(path, AText);
  TKXContext con;
  EXPECT_TRUE(con.LoadFromCSV(path));
  return con;
}

using TStrings = std::vector<std::string>;

// Latin-1 text as UTF-16 with a byte-order mark.
std::string Utf16(const std::string &ALatin1, bool ABigEndian)
{
  // Each Latin-1 byte becomes one code unit with a zero high byte. After the matching byte-order
  // mark, 'B' is written as B,0 little-endian and as 0,B big-endian.
  std::string out = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ALatin1) {
    const char unit[2] = {c, '\0'};
    out += ABigEndian ? unit[1] : unit[0];
    out += ABigEndian ? unit[0] : unit[1];
  }
  return out;
}

} // namespace

TEST(ContextFiles, ReadCXT)
{
  // The layout is a B line, a name line, the object count, the attribute count and a blank line,
  // then object names, attribute names and one X or . row per object. Only capital X sets a cell,
  // and CR LF and lone CR may be mixed. Trailing spaces stay in names, short rows leave cells
  // unset and -1 objects means none. Marks are dropped, UTF-16 comes out as UTF-8 and invalid
  // UTF-8 becomes U+FFFD.
  const struct {
    const char *Name;
    std::string Text;
    TStrings Objs, Attrs;
    std::vector<TIntArr> Rows;
  } cases[] = {
      {"capital X only",
       "B\n\n2\n3\n\no1\no2\na\nb\nc\nX.X\nx.X\n",
       {"o1", "o2"},
       {"a", "b", "c"},
       {{0, 2}, {2}}},
      {"CR LF and CR", "B\r\n\r\n1\r2\r\n\rname \r\na1\rb\rXX\r\n", {"name "}, {"a1", "b"}, {{0, 1}}},
      {"short and empty rows",
       "B\n\n3\n3\n\na\nb\nc\nx\ny\nz\nX\n\n..X\n",
       {"a", "b", "c"},
       {"x", "y", "z"},
       {{0}, {}, {2}}},
      {"no attributes, rows left out", "B\n\n2\n0\n\no1\no2\n", {"o1", "o2"}, {}, {{}, {}}},
      {"object count -1", "B\n\n-1\n2\n\nm1\nm2\n", {}, {"m1", "m2"}, {}},
      {"long row ignores extra", "B\n\n1\n1\n\no\na\nXXXX\n", {"o"}, {"a"}, {{0}}},
      {"utf-8 bom and names",
       "\xEF\xBB\xBF"
       "B\n\n1\n1\n\n\xC3\xA9t\xC3\xA9\nb\nX\n",
       {"\xC3\xA9t\xC3\xA9"},
       {"b"},
       {{0}}},
      {"utf-16 le bom", Utf16("B\n\n1\n1\n\no\xE9\na\nX", false), {"o\xC3\xA9"}, {"a"}, {{0}}},
      {"utf-16 be bom", Utf16("B\r\n\r\n1\r\n1\r\n\r\no\r\na\r\nX", true), {"o"}, {"a"}, {{0}}},
      {"invalid utf-8 replaced", "B\n\n1\n1\n\n\xFFo\na\nX\n", {"\xEF\xBF\xBDo"}, {"a"}, {{0}}},
      {"multibyte name before row",
       "B\n\n1\n2\n\no\n\xE2\x82\xAC\nb\n.X\n",
       {"o"},
       {"\xE2\x82\xAC", "b"},
       {{1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TKXContext con = LoadCXT(c.Text);
    EXPECT_EQ(Names(con.Objects()), c.Objs);
    EXPECT_EQ(Names(con.Attributes()), c.Attrs);
    EXPECT_EQ(Rows(con), c.Rows);
    // Counts must agree with the name lists, so the declared count of -1 ends up as 0.
    EXPECT_EQ(con.ObjsCount(), int32_t(c.Objs.size()));
    EXPECT_EQ(con.AttrsCount(), int32_t(c.Attrs.size()));
  }
}

TEST(ContextFiles, ReadCSV)
{
  // 65 objects, each followed by a blank line; odd i gets 1, so the last, o65, has attribute 0
  // set.
  std::string many = ";a\n";
  for (int i = 1; i <= 65; ++i)
    many.append("o").append(std::to_string(i)).append(i % 2 ? ";1\n\n" : ";0\n\n");
  // Quotes are removed from names. An empty trailing header cell or a header without a leading
  // separator yields an attribute named empty. Blank lines are skipped, and a line without a
  // separator is an object with an empty row. An empty file gives one unnamed attribute and no
  // objects. The CSV loader reads text in CXT layout as CXT, but B followed by a CSV line is too
  // short for that layout.
  const struct {
    const char *Name;
    std::string Text;
    TStrings Objs, Attrs;
    std::vector<TIntArr> Rows;
  } cases[] = {
      {"quoted",
       ";\"a\";\"b\";\"c\"\n\"o1\";1;0;1\n\"o2\";0;0;0\n",
       {"o1", "o2"},
       {"a", "b", "c"},
       {{0, 2}, {}}},
      {"no leading cell", "a;b\no;1;1\n", {"o"}, {"", "b"}, {{0, 1}}},
      {"trailing separator", ";a;\no;0;1\n", {"o"}, {"a", ""}, {{1}}},
      {"blank lines skipped", ";a\r\n\r\n  \r\no;1\r\n\r\n", {"o"}, {"a"}, {{0}}},
      {"cells not trimmed", ";a;b;c;d\no1; 1; 0\n", {"o1"}, {"a", "b", "c", "d"}, {{1}}},
      {"line without separator", ";a\nonly1\n", {"only1"}, {"a"}, {{}}},
      {"empty file", "", {}, {""}, {}},
      {"quotes inside names dropped", ";a\"x\"\no\"1\";1\n", {"o1"}, {"ax"}, {{0}}},
      {"CXT text whatever the reader", "B\n\n2\n2\n\no1\no2\na\nb\n.X\nX.\n", {"o1", "o2"}, {"a", "b"}, {{1}, {0}}},
      {"CXT text with a name line", "B\r\nctx\r\n1\r\n1\r\n\r\no\r\na\r\nX\r\n", {"o"}, {"a"}, {{0}}},
      {"header B alone is CSV", "B\nx;1\n", {"x"}, {""}, {{0}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TKXContext con = LoadCSV(c.Text);
    EXPECT_EQ(Names(con.Objects()), c.Objs);
    EXPECT_EQ(Names(con.Attributes()), c.Attrs);
    EXPECT_EQ(Rows(con), c.Rows);
    EXPECT_EQ(con.ObjsCount(), int32_t(c.Objs.size()));
  }
  // The last of many rows, separated by blank lines, must still be read with its value.
  const TKXContext big = LoadCSV(many);
  EXPECT_EQ(big.ObjsCount(), 65);
  EXPECT_EQ(big.Objects().back()->Name(), "o65");
  EXPECT_EQ(big.Mat()[64].ExportAsArray(), (TIntArr{0}));
}

TEST(ContextFiles, FailuresKeepTheContext)
{
  // CXT messages quote the path and line number and say what was expected. Values longer than 40
  // characters are cut there and followed by "...".
  const struct {
    const char *Name;
    std::string Text;
    std::string Message;
  } cases[] = {
      {"object count not a number", "B\n\nabc\n2\n\n", "'abc' is not a valid integer value"},
      {"empty count line", "B\n\n", "'' is not a valid integer value"},
      {"attribute count overflow", "B\n\n1\n99999999999\n", "'99999999999' is not a valid integer value"},
      {"absurd counts", "B\n\n2000000000\n2000000000\n\nx\n", "Invalid context file"},
      {"binary garbage", std::string("\x00\x01\x02\xff\xfe", 5), "it is not a text file"},
      {"line named", "B\n\n2\nlots\n\n",
       "\"" + TempPath("bad.cxt") + "\", line 4: 'lots' is not a valid integer value"},
      {"long line cut", "B\n\n" + std::string(5000, 'z') + "\n",
       "line 3: '" + std::string(40, 'z') + "...' is not a valid integer value (expected the object count)"},
      {"names cut short", "B\n\n2\n2\n\nfirst\n", "line 7: the file ended early (expected the name of object 2)"},
      {"last row missing", "B\n\n2\n2\n\no1\no2\na\nb\nX.\n",
       "line 11: the file ended early (expected the row of object 2 of 2)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempPath("bad.cxt");
    WriteText(path, c.Text);
    TKXContext con;
    // The objects are named o1 and o2 here, and these names must survive the failed load.
    con.GenerateStdObjsAttrs(2, 1);
    try {
      con.LoadFromCXT(path);
      // LoadFromCXT must throw on every case; getting here fails it.
      FAIL() << "loaded";
    } catch (const std::runtime_error &e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    EXPECT_EQ(Names(con.Objects()), (TStrings{"o1", "o2"}));
  }
  const struct {
    const char *Name;
    std::string Path;
    std::string Message;
  } files[] = {
      {"folder", std::string(std::getenv("HOME")), "not a regular file"},
      {"device", "/dev/zero", "not a regular file"},
      {"missing", TempPath("missing.cxt"), "No such file"},
  };
  // A folder, a device and a missing path fail for both loaders, with the path quoted in the
  // message and the context untouched.
  for (const auto &f : files)
    for (const bool csv : {false, true}) {
      SCOPED_TRACE(std::string(f.Name) + (csv ? " as CSV" : " as CXT"));
      TKXContext con;
      con.GenerateStdObjsAttrs(2, 1);
      try {
        csv ? con.LoadFromCSV(f.Path) : con.LoadFromCXT(f.Path);
        ADD_FAILURE() << "loaded";
      } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("\"" + f.Path + "\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(f.Message), std::string::npos) << e.what();
      }
      EXPECT_EQ(con.ObjsCount(), 2);
    }
  // Missing inputs and saving into a missing folder throw rather than return false.
  TKXContext con;
  EXPECT_THROW(con.LoadFromCXT(TempPath("missing.cxt")), std::runtime_error);
  EXPECT_THROW(con.LoadFromCSV(TempPath("missing.csv")), std::runtime_error);
  EXPECT_THROW(con.SaveToFile(TempPath("no/folder/x.cxt")), std::runtime_error);
}

TEST(ContextFiles, DeclaredElementsMustFitTheMemoryBudget)
{
  // A file of empty lines (names and rows) costs two bytes a line, each object declared on it far more.
  std::string text = "B\r\n\r\n20000\r\n3\r\n\r\n";
  // 20000 objects and 3 attributes need 40003 following lines: 20000 object names, 3 attribute
  // names and 20000 rows.
  for (int i = 0; i < 40003; ++i)
    text += "\r\n";
  const struct {
    const char *Name;
    size_t Budget;
    int32_t Objects;
  } cases[] = {
      {"room for them", size_t(64) << 20, 20000},
      {"no room", 100000, -1},
  };
  // With 64 MiB the file loads. With 100000 bytes ParseCXT refuses before creating objects, so the
  // context stays empty.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TKXContext con;
    try {
      ParseCXT(text, con, c.Budget);
      EXPECT_EQ(con.ObjsCount(), c.Objects);
      EXPECT_EQ(con.Objects().size(), size_t(c.Objects));
    } catch (const std::runtime_error &e) {
      EXPECT_EQ(c.Objects, -1) << e.what();
      EXPECT_NE(std::string(e.what()).find("its 20000 objects and 3 attributes need about"),
                std::string::npos)
          << e.what();
      EXPECT_EQ(con.ObjsCount(), 0);
      EXPECT_TRUE(con.Objects().empty());
    }
  }
}

TEST(ContextFiles, CSVOfAnotherFormIsRefused)
{
  const struct {
    const char *Name;
    std::string Text;
    std::string Message;
  } cases[] = {
      {"commas", ",a,b\no1,1,0\n", "line 1: the header has no \";\""},
      {"tabs", "\ta\tb\no1\t1\t0\n", "line 1: the header has no \";\""},
      {"crosses as X", ";a;b\no1;X;\no2;;X\n", "line 2: 'X' is not 1 or 0"},
      {"numbers", ";a\no1;1\n\no2;0.5\n", "line 4: '0.5' is not 1 or 0"},
      {"after a quoted line break", ";a\n\"o\n1\";1\no2;yes\n", "line 4: 'yes' is not 1 or 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempPath("other.csv");
    WriteText(path, c.Text);
    TKXContext con;
    try {
      con.LoadFromCSV(path);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error &e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"" + path + "\", " + c.Message), std::string::npos) << message;
      EXPECT_NE(message.find("expected \";\" between the cells"), std::string::npos) << message;
      EXPECT_NE(message.find("\"o1;1;0\""), std::string::npos) << message;
    }
    // The refused load leaves the fresh context without objects.
    EXPECT_EQ(con.ObjsCount(), 0);
  }
}

TEST(ContextFiles, CSVMustFitTheMemoryBudget)
{
  std::string manyRows = ";a\n";
  for (int i = 0; i < 20000; ++i)
    manyRows += "o;1\n";
  // A budget of 100000 bytes is reported as 97 KB, since 100000 / 1024 = 97.66 is shown as 97.
  // Long headers, many rows and long rows are each checked against it. ParseCSV applies the same
  // check to text in CXT layout.
  const struct {
    const char *Name;
    std::string Text;
    size_t Budget;
    std::string Message; // empty: loads
  } cases[] = {
      {"long header", std::string(20000, ';') + "\n", 100000, "its 0 objects and 20000 attributes need about"},
      {"long header with room", std::string(20000, ';') + "\n", size_t(64) << 20, ""},
      {"many rows", manyRows, 100000, "objects and 1 attributes need about"},
      {"many rows with room", manyRows, size_t(64) << 20, ""},
      {"long row", ";a\no" + std::string(20000, ';') + "\n", 100000, "its 1 objects and 1 attributes need about"},
      {"CXT text", "B\n\n20000\n3\n\n" + std::string(20003, '\n'), 100000,
       "its 20000 objects and 3 attributes need about"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TKXContext con;
    try {
      ParseCSV(c.Text, con, c.Budget);
      // An empty Message means the case must load without throwing.
      EXPECT_EQ(c.Message, "");
    } catch (const std::runtime_error &e) {
      const std::string message = e.what();
      EXPECT_NE(c.Message, "") << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
      EXPECT_NE(message.find("more than the 97 KB there is room for"), std::string::npos) << message;
    }
  }
}

TEST(ContextFiles, TextFilesAreDecodedOnce)
{
  // ReadTextFile drops a UTF-8 mark and turns UTF-16 with a mark into UTF-8. A byte that does not
  // begin a valid UTF-8 sequence becomes U+FFFD, written EF BF BD.
  const struct {
    const char *Name;
    std::string Bytes;
    std::string Text;
  } cases[] = {
      {"plain UTF-8", "B\n\xC3\xA4\n", "B\n\xC3\xA4\n"},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF"
       "B\n",
       "B\n"},
      {"invalid byte replaced", "B\n\xE4x\n", "B\n\xEF\xBF\xBDx\n"},
      {"UTF-16 with mark",
       std::string("\xFF\xFE"
                   "B\0\n\0",
                   6),
       "B\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempPath("decoded.cxt");
    WriteText(path, c.Bytes);
    EXPECT_EQ(ReadTextFile(path), c.Text);
  }
}

TEST(ContextFiles, TextOrNot)
{
  std::string binary;
  // Each byte is (i * 7919 + 13) % 255 + 1, so it lies in 1..255 and is never NUL. The input must
  // therefore be judged non-text without relying on zero bytes.
  for (int i = 0; i < 4000; ++i)
    binary += char((i * 7919 + 13) % 255 + 1);
  // Latin-1 bytes still count as text, and NUL bytes are accepted only behind a UTF-16 mark.
  const struct {
    const char *Name;
    std::string Bytes;
    bool Text;
  } cases[] = {
      {"plain", ";a;b\r\no;1;0\r\n", true},
      {"latin-1 names", "B\n\n2\n1\n\nM\xfcller\nG\xe4rtner\nA\xdf\nX\n.\n", true},
      {"utf-16 with mark", std::string("\xFF\xFEo\0\n\0", 6), true},
      {"NUL bytes", std::string("B\n\n1\n1\n\0", 8), false},
      {"random bytes", binary, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LooksLikeText(c.Bytes), c.Text);
  }
  const std::string path = TempPath("binary.csv");
  WriteText(path, binary);
  TKXContext con;
  try {
    con.LoadFromCSV(path);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error &e) {
    // The whole message is fixed: the quoted path and the reason.
    EXPECT_EQ(std::string(e.what()), "Cannot read \"" + path + "\": it is not a text file");
  }
}

TEST(ContextFiles, CopyAsCSVReadsBack)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(4, 4);
  // The names hold the separator, quotes, line breaks and spaces, so FormatCSV must quote them for
  // LoadFromCSV to read them back unchanged.
  const TStrings objs = {"semi;colon", "say \"hi\"", "two\r\nlines", "  "};
  const TStrings attrs = {"\"", ";", "a\nb", " blank "};
  for (size_t i = 0; i < 4; ++i) {
    con.Objects()[i]->SetName(objs[i]);
    con.Attributes()[i]->SetName(attrs[i]);
  }
  // Object i gets attribute (i + 1) % 4, so object 3 gets attribute 0, and object 3 also gets
  // attribute 3 below.
  for (int32_t i = 0; i < 4; ++i)
    con.SetElem(i, (i + 1) % 4, true);
  con.SetElem(3, 3, true);
  const std::string path = TempPath("copy.csv");
  WriteText(path, FormatCSV(con));
  TKXContext back;
  back.LoadFromCSV(path);
  EXPECT_EQ(Names(back.Objects()), objs);
  EXPECT_EQ(Names(back.Attributes()), attrs);
  EXPECT_EQ(back.Mat(), con.Mat());

  // A quote that is never closed is dropped, as before.
  const TKXContext open = LoadCSV(";a;b\n\"o1;1;1\no2;0;1\n");
  // The unclosed quote does not swallow the following line, so o2 stays a separate object.
  EXPECT_EQ(Names(open.Objects()), (TStrings{"o1", "o2"}));
  EXPECT_EQ(Rows(open), (std::vector<TIntArr>{{0, 1}, {1}}));
}

TEST(ContextFiles, StrToInt)
{
  const struct {
    const char *Text;
    int32_t Value;
  } good[] = {{"0", 0},
              {"42", 42},
              {"-7", -7},
              {"+3", 3},
              {" 12", 12},
              {"12 ", 12},
              {"$1F", 31},
              {"0x10", 16},
              {"2147483647", 2147483647},
              {"-2147483648", INT32_MIN},
              {"$FFFFFFFF", -1}};
  for (const auto &c : good) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(StrToInt(c.Text), c.Value);
  }
  // Decimal takes an optional sign and surrounding spaces, and hex follows $ or 0x. $FFFFFFFF fits
  // in 32 bits and reads as -1, while decimal 2147483648 and $100000000 do not and throw. Empty,
  // sign-only, fractional, trailing-letter and inner-space texts also throw.
  for (const char *bad : {"", " ", "-", "1.5", "12a", "2147483648", "$", "$100000000", "1 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StrToInt(bad), std::runtime_error);
  }
}

TEST(ContextFiles, WriteCXTByteExact)
{
  TKXContext empty;
  const std::string path = TempPath("out.cxt");
  ASSERT_TRUE(empty.SaveToFile(path));
  // An empty context writes only the header: B, an empty name line, counts 0 and 0 and a blank
  // line, each ending in CR LF.
  EXPECT_EQ(ReadFileBytes(path), "B\r\n\r\n0\r\n0\r\n\r\n");

  TKXContext con;
  con.GenerateStdObjsAttrs(2, 3);
  con.Objects()[0]->SetName("\xC3\xA9t\xC3\xA9");
  con.Attributes()[2]->SetName("two\nlines");
  con.SetElem(0, 0, true);
  con.SetElem(0, 2, true);
  ASSERT_TRUE(con.SaveToFile(path));
  // Unchanged names keep the standard ones, o2, a1 and a2. The line break in a name is written as
  // a space, and rows use X for set and . for unset.
  EXPECT_EQ(ReadFileBytes(path),
            "B\r\n\r\n2\r\n3\r\n\r\n\xC3\xA9t\xC3\xA9\r\no2\r\na1\r\na2\r\ntwo lines\r\nX.X\r\n...\r\n");

  TKXContext back;
  back.LoadFromCXT(path);
  EXPECT_EQ(back.Mat(), con.Mat());

  // A sub-context saves only its chosen object 0 and attributes 1 and 2, so object 0's row X.X
  // becomes .X.
  TKXSubContext sub(&con);
  sub.SubObjsInds() = {0};
  sub.SubAttrsInds() = {1, 2};
  sub.Update();
  ASSERT_TRUE(sub.SaveToFile(path));
  EXPECT_EQ(ReadFileBytes(path), "B\r\n\r\n1\r\n2\r\n\r\n\xC3\xA9t\xC3\xA9\r\na2\r\ntwo lines\r\n.X\r\n");
}
