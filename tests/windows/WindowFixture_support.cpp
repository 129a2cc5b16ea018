/*
 * Sets up window tests in two ways. The fixture points its own services at shared file dialogs,
 * then makes, starts, restarts or stops the program. The standalone host frames an MDI area and
 * allows one long operation at a time.
 */
#include "WindowFixture_support.h"

#include "windows/FormMain.h"
#include "windows/Program.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>

TWindowFixture::TWindowFixture()
{
  FServices.damDialogs = &FSharedDialogs;
}

TWindowFixture::~TWindowFixture()
{
  StopProgram();
}

TProgram &TWindowFixture::MakeProgram(bool AWithSettings)
{
  // Only one program exists at a time. The settings file then holds just "[Paths]" or is removed.
  StopProgram();
  if (AWithSettings) {
    QFile settings(TProgram::SettingsFileName());
    if (settings.open(QIODevice::WriteOnly))
      settings.write("[Paths]\n");
  } else {
    QFile::remove(TProgram::SettingsFileName());
  }
  FProgram = std::make_unique<TProgram>();
  return *FProgram;
}

void TWindowFixture::StartProgram(bool AWithSettings)
{
  MakeProgram(AWithSettings).Start();
  QApplication::setActiveWindow(&Main());
}

void TWindowFixture::StopProgram()
{
  FProgram.reset();
}

void TWindowFixture::RestartProgram()
{
  // Unlike MakeProgram, this leaves the settings file as the previous run left it.
  StopProgram();
  FProgram = std::make_unique<TProgram>();
  FProgram->Start();
  QApplication::setActiveWindow(&Main());
}

TFrmMain &TWindowFixture::Main()
{
  return FProgram->Main();
}

TStandaloneHost::TStandaloneHost() : FArea(new QMdiArea(&FFrame))
{
  FFrame.setCentralWidget(FArea);
  FFrame.resize(1024, 768);
  FServices.MainHost = this;
  FFrame.show();
  QApplication::setActiveWindow(&FFrame);
}

TStandaloneHost::~TStandaloneHost()
{
  // The children go while the host is still in use: they reach it as they are freed.
  delete FArea;
}

bool TStandaloneHost::BeginProcess()
{
  // A second BeginProcess is refused until EndProcess clears the flag.
  if (FBusy)
    return false;
  FBusy = true;
  return true;
}
