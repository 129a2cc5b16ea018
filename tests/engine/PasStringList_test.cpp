/*
 * Checks the engine's TStringList by running short Pascal snippets and comparing their printed
 * output exactly, using the table-driven helpers from the test support header. The feature table
 * is run twice, once by ExpectOutputs and once by ExpectFpcOutputs, while the rule-error cases
 * check exception messages and the runtime error for a nil comparison. A fixture gives the engine
 * one temporary folder it may use and keeps a second one outside it, so loading and saving can be
 * tested on both sides of that boundary, including a save cut short by a file size limit. The last
 * test checks that objects held by lists that refer to each other are destroyed when the run ends.
 */
#include "PasTest_support.h"

#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each entry holds a case name, a script and its full expected output. In the first case, without
// StrictDelimiter 'a b;"c;d"; e ;f' splits on spaces as well as ';' into 5 items, with the quotes
// keeping c;d whole. With StrictDelimiter it splits only on ';' into 4 items, and ' e ' keeps its
// spaces. When writing, 'q"r' is quoted and its quote is doubled.
const TOutputCase ListCases[] = {
    {"delimited text, plain and strict",
     "var l: TStringList; i: Integer;\n"
     "begin\n"
     "  l := TStringList.Create; l.Delimiter := ';';\n"
     "  l.DelimitedText := 'a b;\"c;d\"; e ;f'; PrintLn(l.Count);\n"
     "  for i := 0 to l.Count - 1 do Print('[' + l[i] + ']'); PrintLn(''); PrintLn(l.DelimitedText);\n"
     "  l.StrictDelimiter := True; l.DelimitedText := 'a b;\"c;d\"; e ;f'; PrintLn(l.Count);\n"
     "  for i := 0 to l.Count - 1 do Print('[' + l[i] + ']'); PrintLn(''); PrintLn(l.DelimitedText);\n"
     "  l.Clear; l.Add('x y'); l.Add('q\"r'); PrintLn(l.DelimitedText);\n"
     "  PrintLn(l.StrictDelimiter); l.Free;\n"
     "end.",
     "5\n[a][b][c;d][e][f]\na;b;\"c;d\";e;f\n4\n[a b][c;d][ e ][f]\na b;\"c;d\"; e ;f\nx "
     "y;\"q\"\"r\"\nTrue\n"},
    {"find and duplicates in a sorted list",
     "var l: TStringList; i: Integer;\n"
     "begin\n"
     "  l := TStringList.Create; l.Add('b'); l.Add('a'); l.Add('c'); l.Sorted := True;\n"
     "  PrintLn(l.Find('b', i)); PrintLn(i); PrintLn(l.Find('bb', i)); PrintLn(i); PrintLn(l.Find('z', i)); "
     "PrintLn(i);\n"
     "  PrintLn(l.Find('A', i)); PrintLn(i);\n"
     "  l.Duplicates := dupIgnore; PrintLn(l.Add('b')); PrintLn(l.Count);\n"
     "  l.Duplicates := dupAccept; PrintLn(l.Add('b')); PrintLn(l.Count); PrintLn(l.IndexOf('b'));\n"
     "  PrintLn(l.Duplicates = dupAccept); PrintLn(l.CommaText);\n"
     "end.",
     "True\n1\nFalse\n2\nFalse\n3\nTrue\n0\n1\n3\n1\n4\n1\nTrue\na,b,b,c\n"},
    {"objects travel with their strings",
     "type TTag = class N: Integer; end;\n"
     "var l: TStringList; t: TTag; i: Integer;\n"
     "begin\n"
     "  l := TStringList.Create;\n"
     "  for i := 1 to 3 do begin t := TTag.Create; t.N := i; l.AddObject(Chr(Ord('d') - i), t); end;\n"
     "  l.Add('z'); PrintLn(Assigned(l.Objects[3]));\n"
     "  l.Sort; for i := 0 to 2 do Print(l[i] + IntToStr(TTag(l.Objects[i]).N) + ' '); PrintLn('');\n"
     "  l.Exchange(0, 2); PrintLn(TTag(l.Objects[0]).N); l.Delete(0); PrintLn(TTag(l.Objects[0]).N);\n"
     "  l.Objects[2] := l.Objects[0]; PrintLn(l.Objects[2] = l.Objects[0]); l.Objects[0] := nil; "
     "PrintLn(Assigned(l.Objects[0]));\n"
     "  l.Insert(0, 'new'); PrintLn(Assigned(l.Objects[0])); PrintLn(TTag(l.Objects[3]).N);\n"
     "end.",
     "False\na3 b2 c1 \n1\n2\nTrue\nFalse\nFalse\n2\n"},
    {"custom sort and for-in",
     "function ByLength(List: TStringList; Index1, Index2: Integer): Integer;\n"
     "begin\n"
     "  Result := Length(List[Index1]) - Length(List[Index2]);\n"
     "  if Result = 0 then Result := CompareStr(List[Index1], List[Index2]);\n"
     "end;\n"
     "var l: TStringList; s: String;\n"
     "begin\n"
     "  l := TStringList.Create; l.CommaText := 'ccc,a,bb,b,dddd,aa,c';\n"
     "  l.CustomSort(ByLength); PrintLn(l.CommaText);\n"
     "  for s in l do Print(s + '.'); PrintLn('');\n"
     "  l.Sorted := True; l.CustomSort(ByLength); PrintLn(l.CommaText);\n"
     "  l.Clear; for s in l do PrintLn(s); PrintLn(l.Count);\n"
     "end.",
     "a,b,c,aa,bb,ccc,dddd\na.b.c.aa.bb.ccc.dddd.\na,aa,b,bb,c,ccc,dddd\n0\n"},
};

// In the sorted-list case the list becomes a,b,c. Find('bb') fails with i = 2, the place where it
// would be inserted, and Find('A') finds index 0, so Find ignores case. Under dupIgnore, Add('b')
// returns the existing index 1 and Count stays 3.
TEST(PasStringList, Features)
{
  ExpectOutputs(ListCases, std::size(ListCases));
}

// The same table feeds ExpectFpcOutputs, so every case added to ListCases must also hold there.
TEST(PasStringList, AgreesWithFreePascal)
{
  ExpectFpcOutputs(ListCases, std::size(ListCases));
}

// In the objects case the loop adds c, b and a with N = 1, 2 and 3, so after Sort the list prints
// a3 b2 c1. After Exchange(0, 2) and Delete(0), index 0 holds b with N = 2. The object moved into
// the 'z' item at index 2 then shows at index 3 once Insert(0) has shifted it.
TEST(PasStringList, RuleErrors)
{
  // The Liar case checks that all 200 items survive an inconsistent comparison: 1 + 2 + ... + 200
  // = 200 * 201 / 2 = 20100. The Clear and Free cases check that the sort notices a list emptied
  // or freed from inside the comparison and raises EStringListError.
  const TOutputCase cases[] = {
      {"find on an unsorted list",
       "var l := TStringList.Create; var i: Integer;\n"
       "try l.Find('a', i); except on E: EStringListError do PrintLn(E.Message); end;",
       "Cannot use find on unsorted list\n"},
      {"duplicate refused",
       "var l := TStringList.Create; l.Sorted := True; l.Duplicates := dupError; l.Add('a');\n"
       "try l.Add('a'); except on E: EStringListError do PrintLn(E.Message); end; PrintLn(l.Count);",
       "String list does not allow duplicates\n1\n"},
      {"insert into a sorted list",
       "var l := TStringList.Create; l.Sorted := True;\n"
       "try l.Insert(0, 'a'); except on E: EStringListError do PrintLn(E.Message); end;",
       "Operation not allowed on sorted list\n"},
      {"objects index out of range",
       "var l := TStringList.Create;\n"
       "try PrintLn(Assigned(l.Objects[0])); except on E: ERangeError do PrintLn(E.Message); end;\n"
       "try l.Objects[-1] := nil; except on E: ERangeError do PrintLn(E.Message); end;",
       "List index out of bounds (0)\nList index out of bounds (-1)\n"},
      {"a comparison that raises ends the sort",
       "function Bad(List: TStringList; A, B: Integer): Integer; begin raise Exception.Create('no'); end;\n"
       "var l := TStringList.Create; l.CommaText := 'b,a';\n"
       "try l.CustomSort(Bad); except on E: Exception do PrintLn(E.Message); end; PrintLn(l.Count);",
       "no\n2\n"},
      {"an inconsistent comparison keeps every item",
       "function Liar(List: TStringList; A, B: Integer): Integer; begin Result := Random(3) - 1; end;\n"
       "var l := TStringList.Create; for var i := 1 to 200 do l.Add(IntToStr(i));\n"
       "l.CustomSort(Liar); var sum := 0; for var s in l do sum := sum + StrToInt(s); PrintLn(sum);",
       "20100\n"},
      {"a comparison that empties the list",
       "function Clear(List: TStringList; A, B: Integer): Integer; begin List.Clear; Result := 0; end;\n"
       "var l := TStringList.Create; l.CommaText := 'b,a,c';\n"
       "try l.CustomSort(Clear); except on E: EStringListError do PrintLn(E.Message); end;",
       "The list changed while it was sorted\n"},
      {"a comparison that frees the list",
       "function Free(List: TStringList; A, B: Integer): Integer; begin List.Free; Result := 0; end;\n"
       "var l := TStringList.Create; l.CommaText := 'b,a,c';\n"
       "try l.CustomSort(Free); except on E: EStringListError do PrintLn(E.Message); end;",
       "The list was freed while it was sorted\n"},
  };
  // In the custom sort case, ByLength orders the items by length and then by CompareStr, so
  // 'ccc,a,bb,b,dddd,aa,c' becomes a,b,c,aa,bb,ccc,dddd. Once Sorted is True, a later CustomSort
  // leaves the list in alphabetical order.
  ExpectOutputs(cases, std::size(cases));
  const TScriptOutcome nilCompare =
      RunScript(QStringLiteral("var l := TStringList.Create; l.CommaText := 'b,a';\nl.CustomSort(nil);"));
  EXPECT_EQ(nilCompare.Messages.toStdString(), "Runtime Error: No comparison given [line: 2, column: 3]");
}

// Files go only through the host's allowed folders.
class PasStringListFiles : public ::testing::Test {
protected:
  // Only FAllowed is registered with the engine's file system, with a trailing '/', so paths in
  // the scripts are relative to it. FOther stays outside it and serves as the target the engine
  // must refuse.
  void SetUp() override
  {
    ASSERT_TRUE(FAllowed.isValid() && FOther.isValid());
    // The sub folder is used for a nested save in one test and as a folder that must not be loaded
    // or overwritten in another.
    QDir(FAllowed.path()).mkdir(QStringLiteral("sub"));
    FEngine.FileSystem().AddPath(FAllowed.path() + u'/');
  }
  // Writes the test input with Qt directly, bypassing the engine and its allowed paths.
  static void Write(const QString &APath, const QByteArray &AData)
  {
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AData);
  }
  // Reads a file with Qt directly. A file that is missing reads as "<missing>", so a comparison
  // fails instead of matching an empty file.
  static QByteArray Read(const QString &APath)
  {
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Each temporary folder is removed when the fixture is destroyed.
  QTemporaryDir FAllowed, FOther;
  TPasEngine FEngine;
};

TEST_F(PasStringListFiles, LoadAndSaveInsideTheAllowedFolders)
{
  // The input starts with a UTF-8 byte order mark, uses CRLF line endings and has no final
  // newline, so it loads as 4 lines: one, "zwei ä", an empty line and last.
  Write(FAllowed.filePath(QStringLiteral("in.txt")), "\xEF\xBB\xBFone\r\nzwei \xC3\xA4\r\n\r\nlast");
  const TScriptOutcome r =
      RunScript(QStringLiteral("var l := TStringList.Create;\n"
                               "l.LoadFromFile('in.txt'); PrintLn(l.Count); PrintLn(l[1]);\n"
                               "l.Add('more'); l.SaveToFile('sub/out.txt');\n"
                               "var m := TStringList.Create; m.LoadFromFile('sub/out.txt');\n"
                               "PrintLn(m.CommaText); l.Clear; l.SaveToFile('in.txt');"),
                &FEngine);
  EXPECT_EQ(r.Messages.toStdString(), "");
  // The first item prints as plain "one", so the byte order mark is not part of it. The empty line
  // stays as an item and is written as "" in CommaText.
  EXPECT_EQ(r.Output.toStdString(), "4\nzwei ä\none,\"zwei ä\",\"\",last,more\n");
  // Saving writes LF line endings with a newline after every line, and no byte order mark.
  EXPECT_EQ(Read(FAllowed.filePath(QStringLiteral("sub/out.txt"))).toStdString(),
            "one\nzwei ä\n\nlast\nmore\n");
  // Saving a cleared list writes an empty file rather than leaving the old content.
  EXPECT_EQ(Read(FAllowed.filePath(QStringLiteral("in.txt"))).toStdString(), "");
}

TEST_F(PasStringListFiles, FilesOutsideTheAllowedFoldersAreRefused)
{
  // The refused paths are absolute paths into FOther, a '..' climb to FOther's folder name, a
  // missing file, a folder, and the empty name. Load errors read "Cannot open file" and save
  // errors "Cannot create file", each quoting the path exactly as the script gave it.
  Write(FOther.filePath(QStringLiteral("secret.txt")), "secret");
  const QString outside = FOther.filePath(QStringLiteral("secret.txt"));
  const struct {
    const char *Name;
    QString Source, Message;
  } cases[] = {
      {"load outside", QStringLiteral("TStringList.Create.LoadFromFile('%1');").arg(outside),
       QStringLiteral("Cannot open file \"%1\"").arg(outside)},
      {"load through ..",
       QStringLiteral("TStringList.Create.LoadFromFile('../%1');").arg(QDir(FOther.path()).dirName()),
       QStringLiteral("Cannot open file \"../%1\"").arg(QDir(FOther.path()).dirName())},
      {"load missing", QStringLiteral("TStringList.Create.LoadFromFile('none.txt');"),
       QStringLiteral("Cannot open file \"none.txt\"")},
      {"load a folder", QStringLiteral("TStringList.Create.LoadFromFile('sub');"),
       QStringLiteral("Cannot open file \"sub\"")},
      {"save outside", QStringLiteral("TStringList.Create.SaveToFile('%1');").arg(outside),
       QStringLiteral("Cannot create file \"%1\"").arg(outside)},
      {"save through ..", QStringLiteral("TStringList.Create.SaveToFile('sub/../../x.txt');"),
       QStringLiteral("Cannot create file \"sub/../../x.txt\"")},
      {"save into a missing folder", QStringLiteral("TStringList.Create.SaveToFile('nope/x.txt');"),
       QStringLiteral("Cannot create file \"nope/x.txt\"")},
      {"save over a folder", QStringLiteral("TStringList.Create.SaveToFile('sub');"),
       QStringLiteral("Cannot create file \"sub\"")},
      {"save with no name", QStringLiteral("TStringList.Create.SaveToFile('');"),
       QStringLiteral("Cannot create file \"\"")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TScriptOutcome r = RunScript(c.Source, &FEngine);
    // Only the start of the message is compared, because the text after " [" gives the script
    // position.
    EXPECT_TRUE(r.Messages.startsWith(QStringLiteral("Runtime Error: ") + c.Message + QStringLiteral(" [")))
        << r.Messages.toStdString();
  }
  // The refused save left the file outside the allowed folder unchanged.
  EXPECT_EQ(Read(outside).toStdString(), "secret");
  // 'sub/../../x.txt' would resolve to the parent of the allowed folder, and no file appeared
  // there.
  EXPECT_FALSE(QFile::exists(QFileInfo(FAllowed.path()).dir().filePath(QStringLiteral("x.txt"))));
  // The same failures raise EFOpenError and EFCreateError, which a script can catch.
  const TScriptOutcome caught = RunScript(
      QStringLiteral(
          "try TStringList.Create.LoadFromFile('none'); except on E: EFOpenError do PrintLn('open'); end;\n"
          "try TStringList.Create.SaveToFile('nope/x'); except on E: EFCreateError do PrintLn('create'); "
          "end;"),
      &FEngine);
  EXPECT_EQ(caught.Output.toStdString(), "open\ncreate\n");
}

TEST_F(PasStringListFiles, AFullDiskRaisesAndKeepsTheOldFile)
{
  const QString path = FAllowed.filePath(QStringLiteral("list.txt"));
  Write(path, "old\n");
  // 20000 lines of "line " plus a number and a newline come to 208894 bytes (120000 for the fixed
  // text plus 88894 digits), far more than the 57344 limit below.
  const QString fill = QStringLiteral("var l := TStringList.Create; for var i := 1 to 20000 do "
                                      "l.Add('line ' + IntToStr(i));\n");
  TScriptOutcome uncaught, caught;
  {
    // The limit lasts only for this block, so the reads that follow are not affected by it.
    TFileSizeLimit limit(57344);
    uncaught = RunScript(fill + QStringLiteral("l.SaveToFile('list.txt'); PrintLn('saved');"), &FEngine);
    caught = RunScript(fill + QStringLiteral("try l.SaveToFile('list.txt'); except on E: EWriteError do "
                                             "PrintLn(E.Message); end;"),
                       &FEngine);
  }
  // The uncaught write error ends the script before PrintLn('saved') runs.
  EXPECT_EQ(uncaught.Output.toStdString(), "");
  EXPECT_TRUE(uncaught.Messages.startsWith(
      QStringLiteral("Runtime Error: Cannot write file \"list.txt\". File too large [")))
      << uncaught.Messages.toStdString();
  EXPECT_EQ(caught.Output.toStdString(), "Cannot write file \"list.txt\". File too large\n");
  // A failed save leaves the earlier content in place instead of a truncated file.
  EXPECT_EQ(Read(path).toStdString(), "old\n");
  // Hidden files are listed too, so this also checks that the failed save left no extra file
  // beside list.txt.
  EXPECT_EQ(QDir(FAllowed.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.txt"});
}

TEST(PasStringListLife, ObjectsHeldByAListAreReleasedAtTheEndOfTheRun)
{
  TPasEngine engine;
  int destroyed = 0;
  TPasUnit &u = engine.AddUnit(QStringLiteral("UProbe"),
                               QStringLiteral("type TProbe = class constructor Create; end;"));
  // The native constructor gives each TProbe a heap int. The OnDestroy callback frees that int and
  // counts the release, so destroyed counts how many probes were destroyed.
  u.Bind(QStringLiteral("TProbe.Create"), [](TPasCall &C) { C.SetSelf(new int(0)); });
  u.OnDestroy(QStringLiteral("TProbe"), [&destroyed](void *AP) {
    ++destroyed;
    delete static_cast<int *>(AP);
  });
  // the lists hold each other and themselves: only the run's end can break the ring
  const TScriptOutcome r =
      RunScript(QStringLiteral("uses UProbe;\n"
                               "var a := TStringList.Create; var b := TStringList.Create;\n"
                               "a.AddObject('probe', TProbe.Create); a.AddObject('b', b);\n"
                               "b.AddObject('a', a); a.AddObject('self', a);"),
                &engine);
  EXPECT_EQ(r.Messages.toStdString(), "");
  // Exactly one probe was created, so a count of 1 means the engine released the probe held by
  // list a even though a and b refer to each other and a refers to itself.
  EXPECT_EQ(destroyed, 1);
}

} // namespace
