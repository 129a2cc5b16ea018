#pragma once

#include <QAbstractScrollArea>
#include <QFlags>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>

enum TDrawBoxState : uint32_t {
  tsCancelHintAnimation = 1u << 0,
  tsChangePending = 1u << 1,
  tsHint = 1u << 2,
  tsInAnimation = 1u << 3,
  tsLeftButtonDown = 1u << 4,
  tsMiddleButtonDown = 1u << 5,
  tsPainting = 1u << 6,
  tsRightButtonDown = 1u << 7,
  tsPopupMenuShown = 1u << 8,
  tsScrolling = 1u << 9,
  tsScrollPending = 1u << 10,
  tsSizing = 1u << 11,
  tsStopValidation = 1u << 12,
  tsSynchMode = 1u << 13,
  tsThumbTracking = 1u << 14,
  tsUseThemes = 1u << 15,
  tsVCLDragging = 1u << 16,
  tsVCLDragPending = 1u << 17,
  tsWheelPanning = 1u << 18,
  tsWheelScrolling = 1u << 19,
  tsWindowCreating = 1u << 20,
};
Q_DECLARE_FLAGS(TDrawBoxStates, TDrawBoxState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDrawBoxStates)

enum TScrollDirection : uint32_t { sdLeft = 1, sdUp = 2, sdRight = 4, sdDown = 8 };
Q_DECLARE_FLAGS(TScrollDirections, TScrollDirection)
Q_DECLARE_OPERATORS_FOR_FLAGS(TScrollDirections)

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TScrollBarStyle { sbsRegular, sbs3D };
enum class TBorderStyle { bsNone, bsSingle };

// Wheel arithmetic, kept apart from the widget. Delta is in 1/8 degree (120 a notch); parts of a
// notch (touchpads) are kept in Rest until they add up, and dropped when the direction turns.
struct TWheelInput {
  int Delta = 0;
  bool Shift = false;
  bool Ctrl = false;
  QSize Client;
  QSize Picture;
  int Indent = 18;
  int Lines = 3; // the system's wheel lines; negative: a page per notch
};
struct TWheelRest {
  int Units = 0;
  int Mode = -1;
};
// The offset change a wheel turn asks for (positive: toward the top or left of the picture).
QPoint WheelScrollAmount(const TWheelInput &AInput, TWheelRest &ARest);

// The panning timer, replaceable so that tests can tick it by hand.
class IKXPanTimer {
public:
  IKXPanTimer() = default;
  virtual ~IKXPanTimer() = default;
  IKXPanTimer(const IKXPanTimer &) = delete;
  IKXPanTimer &operator=(const IKXPanTimer &) = delete;
  virtual void Start(int AIntervalMs) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  std::function<void()> OnTimeout;
};

class TKXCustomDrawBox;

class TScrollBarOptions {
public:
  explicit TScrollBarOptions(TKXCustomDrawBox *AOwner);
  // Copies every setting of ASource (through the setters where they act).
  void Assign(const TScrollBarOptions &ASource);

  bool AlwaysVisible() const { return FAlwaysVisible; }
  void SetAlwaysVisible(bool AValue);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle AValue);
  TScrollBarStyle ScrollBarStyle() const { return FScrollBarStyle; }
  void SetScrollBarStyle(TScrollBarStyle AValue) { FScrollBarStyle = AValue; }
  int HorizontalIncrement() const { return FIncrementX; }
  // Clamped into 1 .. 10000.
  void SetHorizontalIncrement(int AValue);
  int VerticalIncrement() const { return FIncrementY; }
  void SetVerticalIncrement(int AValue);

private:
  TKXCustomDrawBox *FOwner;
  bool FAlwaysVisible = false;
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
  TScrollBarStyle FScrollBarStyle = TScrollBarStyle::sbsRegular;
  int FIncrementX = 20;
  int FIncrementY = 20;
};

// A scrollable view of a large picture through a client-sized back buffer: the owner paints the
// visible part into the buffer when asked (OnBufferUpdate, with the offsets HPos and VPos, both
// zero or negative); plain repaints only copy the buffer.
class TKXCustomDrawBox : public QAbstractScrollArea {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(TKXCustomDrawBox *Sender)>;
  using TBufferUpdateEvent =
      std::function<void(TKXCustomDrawBox *Sender, QImage &Buffer, int XShift, int YShift)>;
  using TScrollEvent = std::function<void(TKXCustomDrawBox *Sender, int DeltaX, int DeltaY)>;
  using TKeyActionEvent = std::function<void(TKXCustomDrawBox *Sender, int &CharCode,
                                             Qt::KeyboardModifiers &Shift, bool &DoDefault)>;
  using TMouseEvent = std::function<void(TKXCustomDrawBox *Sender, Qt::MouseButton Button,
                                         Qt::KeyboardModifiers Shift, int X, int Y)>;
  using TMouseMoveEvent =
      std::function<void(TKXCustomDrawBox *Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
  using TKeyEvent = std::function<void(TKXCustomDrawBox *Sender, int Key, Qt::KeyboardModifiers Shift)>;
  using TStateChangeEvent =
      std::function<void(TKXCustomDrawBox *Sender, TDrawBoxStates Enter, TDrawBoxStates Leave)>;

  explicit TKXCustomDrawBox(QWidget *AParent = nullptr);
  ~TKXCustomDrawBox() override;

  int HPos() const { return FHPos; }
  int VPos() const { return FVPos; }
  QPoint OffsetXY() const { return {FHPos, FVPos}; }
  int HSize() const { return FHSize; }
  void SetHSize(int AValue);
  int VSize() const { return FVSize; }
  void SetVSize(int AValue);
  QSize Size() const { return {FHSize, FVSize}; }
  void SetSize(QSize AValue);
  bool IsMouseOver() const { return FIsMouseOver; }
  QImage &Buffer() { return FImgBuf; }
  bool IsBufValid() const { return FIsBufValid; }
  TDrawBoxStates States() const { return FStates; }
  TScrollDirections ScrollDirections() const { return FScrollDirections; }
  // The name of the cursor shown while panning ("VT_MOVEALL", "VT_MOVEN", ...), empty otherwise.
  QString PanCursorName() const { return FPanCursorName; }
  bool IsPanMarkerShown() const;
  int ClientWidth() const;
  int ClientHeight() const;

  // Move the view; offsets are clamped into [min(0, client - size), 0].
  void SetOffsetX(int AValue);
  void SetOffsetY(int AValue);
  void SetOffsetXY(QPoint AValue);
  virtual void UpdateHorizontalScrollBar(bool ADoRepaint);
  virtual void UpdateVerticalScrollBar(bool ADoRepaint);
  virtual void UpdateScrollBars(bool ADoRepaint);
  // Asks the owner for a new picture at the present offsets and shows it at once.
  void ManualUpdateBuffer();

  TScrollBarOptions &ScrollBarOptions() { return *FScrollBarOptions; }
  void SetScrollBarOptions(const TScrollBarOptions &AValue) { FScrollBarOptions->Assign(AValue); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle AValue);
  unsigned Indent() const { return FIndent; }
  int Margin() const { return FMargin; }
  void SetMargin(int AValue) { FMargin = AValue; }
  unsigned AutoScrollDelay() const { return FAutoScrollDelay; }
  void SetAutoScrollDelay(unsigned AValue) { FAutoScrollDelay = AValue; }
  int AutoScrollInterval() const { return FAutoScrollInterval; }
  void SetAutoScrollInterval(int AValue) { FAutoScrollInterval = qBound(1, AValue, 1000); }
  // The system's wheel lines; negative: a page per notch. Defaults to the application's setting.
  void SetWheelScrollLines(int ALines) { FWheelLines = ALines; }
  // Takes over the panning timer (tests pass one they tick themselves).
  void SetPanTimer(std::unique_ptr<IKXPanTimer> ATimer);

  // The region of the marker: the runs of pixels that are not fuchsia. The image must not be empty.
  static QRegion BuildPanRegion(const QImage &AImage);
  // The 32 x 32 pictures: a marker ("VT_MOVEALL", "VT_MOVEEW", "VT_MOVENS") on fuchsia, or a
  // cursor ("VT_MOVEN", "VT_MOVENE", ...) on transparent pixels.
  static QImage PanPicture(const QString &AName, bool AMarker = true);

  TBufferUpdateEvent OnBufferUpdate;
  TScrollEvent OnScroll;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;
  TKeyActionEvent OnKeyAction;
  TStateChangeEvent OnStateChange;

protected:
  virtual void ChangeStates(TDrawBoxStates AEnter, TDrawBoxStates ALeave);
  // True when the offsets changed.
  virtual bool ApplyOffset(QPoint AValue);
  virtual void NotifyScroll(int ADeltaX, int ADeltaY);
  virtual bool NotifyKeyAction(int &ACharCode, Qt::KeyboardModifiers &AShift);
  virtual bool IsPanActive() const;
  virtual void TrackPanDirections(int x, int y);
  TScrollDirections PanDirections(int x, int y) const;
  void BeginPanning(QPoint AStart);
  void EndPanning();
  void PanStep();
  void UpdatePanCursor(int x, int y);

  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  // A context menu (by mouse or key), lost focus or hiding end a pan.
  bool event(QEvent *AEvent) override;
  bool viewportEvent(QEvent *AEvent) override;

private:
  friend class TScrollBarOptions;
  void ScrollBarsChanged();
  void UpdateBar(Qt::Orientation AOrientation);
  void ResizeBuffer();

  TDrawBoxStates FStates;
  bool FIsBufValid = false;
  unsigned FIndent = 18;
  int FHPos = 0, FVPos = 0;
  int FHSize = 800, FVSize = 600;
  bool FIsMouseOver = false;
  QImage FImgBuf;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  unsigned FAutoScrollDelay = 1000;
  int FAutoScrollInterval = 1;
  std::unique_ptr<TScrollBarOptions> FScrollBarOptions;
  TScrollDirections FScrollDirections;
  QPoint FLastClickPos;
  QPoint FPointer;                   // last pointer position seen while panning
  QWidget *FPanningWindow = nullptr; // child window of this control
  QString FPanCursorName;
  std::unique_ptr<IKXPanTimer> FPanTimer;
  int FMargin = 0;
  int FWheelLines;
  TWheelRest FWheelRest;
  bool FUpdatingBars = false;
  bool FBarsPending = false;
  int FBarRounds = 0;
};

// The control as the forms use it: the published defaults (margin 4).
class TKXDrawBox : public TKXCustomDrawBox {
  Q_OBJECT

public:
  explicit TKXDrawBox(QWidget *AParent = nullptr);
};
