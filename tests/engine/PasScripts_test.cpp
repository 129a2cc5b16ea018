/*
 * Finds every .pas file under the test data folder and its subfolders, runs each one and checks
 * that it reports no messages and prints exactly the output that ExpectedOutput derives from its
 * own source.
 */
#include "PasTest_support.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every data/<feature>/*.pas script runs clean and prints exactly its "// expect:" lines.
TEST(PasScripts, DataFolderScripts)
{
  QDirIterator it(QStringLiteral(BAXEL_TEST_DATA), {QStringLiteral("*.pas")}, QDir::Files,
                  QDirIterator::Subdirectories);
  int count = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(f.readAll());
#if defined(PAS_TEST_SHALLOW_STACK)
    // On builds with a shallow stack, scripts that NeedsDeepStack flags are skipped, so they
    // neither run nor add to the count.
    if (NeedsDeepStack(source))
      continue;
#endif
    const QString expected = ExpectedOutput(source);
    const TScriptOutcome r = RunScript(source);
    EXPECT_EQ(r.Messages.toStdString(), "");
    EXPECT_EQ(r.Output.toStdString(), expected.toStdString());
    ++count;
  }
  // If the data path matched no files, the loop would pass without checking anything.
  EXPECT_GT(count, 0);
}

} // namespace
