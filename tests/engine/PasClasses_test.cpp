/*
 * Runs scripts against the built-in TStringList and TList classes and compares what they print.
 * The scripts cover editing, sorting, case-sensitive searches, text, comma and delimited forms,
 * name=value pairs, and index errors. The last test shows that these classes can be used with or
 * without "uses Classes".
 */
#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

TEST(PasClasses, StringList)
{
  // In "names and values", setting k replaces k=v, giving a count of 2; setting a to '' removes
  // a=1, leaving 1. In "list of objects", after Exchange and Delete the items hold 3 and 1, so
  // 3*10+1 prints 31.
  const TOutputCase cases[] = {
      {"add, index, count",
       "var l := TStringList.Create; l.Add('b'); l.Add('a'); PrintLn(l.Count); PrintLn(l[0] + l.Strings[1]);",
       "2\nba\n"},
      {"insert, delete, exchange",
       "var l := TStringList.Create; l.Add('a'); l.Add('c'); l.Insert(1, 'b'); l.Exchange(0, 2); "
       "l.Delete(1); PrintLn(l.CommaText);",
       "c,a\n"},
      {"sort and sorted insert",
       "var l := TStringList.Create; l.CommaText := 'pear,Apple,fig'; l.Sort; PrintLn(l.CommaText); l.Sorted "
       ":= True; l.Add('banana'); PrintLn(l.CommaText);",
       "Apple,fig,pear\nApple,banana,fig,pear\n"},
      {"case sensitivity",
       "var l := TStringList.Create; l.Add('Abc'); PrintLn(l.IndexOf('abc')); l.CaseSensitive := True; "
       "PrintLn(l.IndexOf('abc'));",
       "0\n-1\n"},
      {"text",
       "var l := TStringList.Create; l.Text := 'one'#13#10'two'#10; PrintLn(l.Count); PrintLn(l.Text = "
       "'one'#10'two'#10);",
       "2\nTrue\n"},
      {"comma text quoting",
       "var l := TStringList.Create; l.Add('a b'); l.Add('c,d'); l.Add('e\"f'); l.Add(''); "
       "PrintLn(l.CommaText); "
       "var m := TStringList.Create; m.CommaText := l.CommaText; PrintLn(m.Count); PrintLn(m[2]);",
       "\"a b\",\"c,d\",\"e\"\"f\",\"\"\n4\ne\"f\n"},
      {"delimited text",
       "var l := TStringList.Create; l.Delimiter := ';'; l.DelimitedText := 'x;y;;z'; PrintLn(l.Count); "
       "PrintLn(l.DelimitedText);",
       "4\nx;y;\"\";z\n"},
      {"names and values",
       "var l := TStringList.Create; l.Add('k=v'); l.Values['a'] := '1'; l.Values['k'] := 'w'; "
       "PrintLn(l.Names[1] + l.Values['k'] + l.Values['none'] + '|' + IntToStr(l.Count)); "
       "l.Values['a'] := ''; PrintLn(l.Count);",
       "aw|2\n1\n"},
      {"range error",
       "var l := TStringList.Create; try PrintLn(l[0]); except on E: ERangeError do PrintLn(E.Message); end;",
       "List index out of bounds (0)\n"},
      {"list of objects",
       "type T = class N: Integer; end; var l := TList.Create; for var i := 1 to 3 do begin var t := "
       "T.Create; t.N := i; l.Add(t); end; "
       "l.Exchange(0, 2); l.Delete(1); PrintLn(l.Count); PrintLn(T(l[0]).N * 10 + (l.Items[1] as T).N); "
       "PrintLn(l.IndexOf(l[1])); l.Clear; PrintLn(l.Count);",
       "2\n31\n1\n0\n"},
      {"list range error",
       "var l := TList.Create; try l[3] := nil; except on E: Exception do PrintLn(E.Message); end;",
       "List index out of bounds (3)\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasClasses, ClassesAreAvailableWithOrWithoutUses)
{
  // "uses Classes" is accepted here, and the other tests use the same classes without it.
  EXPECT_EQ(RunScript(QStringLiteral("uses Classes; var l := TStringList.Create; PrintLn(l.Count);"))
                .Output.toStdString(),
            "0\n");
}

} // namespace
