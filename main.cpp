#include "BaxelVersion.h"
#include "core/KXUtils.h"
#include "platform/WidgetPrompts.h"
#include "services/GuardedApplication.h"
#include "windows/Program.h"

int main(int argc, char *argv[])
{
  TGuardedApplication app(argc, argv);
  QApplication::setApplicationName("BAXEL");
  QApplication::setApplicationVersion(BAXEL_VERSION);
  // The application title: prompts shown before the main window carry it, and the desktop adds it
  // to window titles as Linux programs do.
  QApplication::setApplicationDisplayName(TProgram::Title());
  TWidgetPrompts prompts;
  TPromptsOverride promptsInUse(prompts);
  KXUtilsInitialize();
  int result = 0;
  {
    TProgram program;
    program.Start();
    result = app.exec();
  }
  KXUtilsFinalize();
  return result;
}
