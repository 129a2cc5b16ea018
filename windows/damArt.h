#pragma once

#include <QIcon>
#include <QList>

// The program's image lists, painted at start: ilTools (24 px, actions), ilSmallGlyphs (16 px,
// status bar and small toolbars), ilWindows (16 px, side-bar window images), ilTVGlyphs (empty).
// An index without a picture holds a null icon.
class TdamArt {
public:
  TdamArt();

  QList<QIcon> ilTools;
  QList<QIcon> ilSmallGlyphs;
  QList<QIcon> ilWindows;
  QList<QIcon> ilTVGlyphs;
  // The program's window icon.
  QIcon AppIcon;

  // Indices into ilTools.
  enum TToolImage : int {
    TICut,
    TICopy,
    TIPaste,
    TINewArtifact,
    TIQuery,
    TIOpen,
    TIReport,
    TILogin,
    TIScript,
    TIOptions,
    TIAbout,
    TIExit,
    TITile,
    TICascade,
    TISessNew,
    TISessLoad,
    TISessSave,
    TISessDefault,
    TIBinCon,
    TIToolCount
  };
  // Indices into ilSmallGlyphs that the main window uses.
  static constexpr int SGSession = 11;
  static constexpr int SGLedIdle = 17;
  static constexpr int SGLedBusy = 18;
};
