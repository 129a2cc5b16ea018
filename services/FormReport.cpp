#include "services/FormReport.h"

#include "core/KXUtils.h"
#include "platform/Prompts.h"
#include "platform/SafeSave.h"
#include "services/FormLogs.h"
#include "services/KXUtilsUI.h"
#include "services/ReportDocument.h"
#include "services/SideBar.h"

#include <QAction>
#include <QBuffer>
#include <QActionGroup>
#include <QFileInfo>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int ReportTextWidth = 784;
const QString ReportFileFilter = QStringLiteral("Report Files (*.html *.htm)");

QIcon Glyph(const std::function<void(QPainter &)> &ADraw)
{
  return PaintedIcon(16, ADraw);
}

QIcon LetterGlyph(const QString &AText, std::function<void(QFont &)> AStyle, const QColor &ABar = QColor())
{
  return Glyph([=](QPainter &p) {
    QFont font("Liberation Serif");
    font.setPixelSize(ABar.isValid() ? 12 : 14);
    font.setBold(true);
    if (AStyle)
      AStyle(font);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRectF(0, ABar.isValid() ? -1 : 0, 16, ABar.isValid() ? 13 : 16), Qt::AlignCenter, AText);
    if (ABar.isValid())
      p.fillRect(QRectF(1, 12.5, 14, 3), ABar);
  });
}

// Text lines of a paragraph glyph, one (indent, width) pair per line.
QIcon LinesGlyph(std::initializer_list<std::pair<double, double>> ALines)
{
  std::vector<std::pair<double, double>> lines(ALines);
  return Glyph([lines](QPainter &p) {
    double y = 2.5;
    for (const auto &[x, w] : lines) {
      p.fillRect(QRectF(x, y, w, 1.6), QColor(40, 40, 60));
      y += 3;
    }
  });
}

QIcon ListGlyph(bool ANumbered)
{
  return Glyph([ANumbered](QPainter &p) {
    QFont font("Liberation Sans");
    font.setPixelSize(5);
    p.setFont(font);
    for (int i = 0; i < 3; ++i) {
      const double y = 2.5 + i * 4.5;
      if (ANumbered) {
        p.setPen(QColor(40, 40, 60));
        p.drawText(QRectF(0, y - 2, 5, 6), Qt::AlignCenter, QString::number(i + 1));
      } else {
        p.setBrush(QColor(40, 40, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, y - 0.2, 2.4, 2.4));
      }
      p.fillRect(QRectF(6, y, 9, 1.6), QColor(40, 40, 60));
    }
  });
}

QIcon IndentGlyph(bool AIncrease)
{
  return Glyph([AIncrease](QPainter &p) {
    for (int i = 0; i < 4; ++i)
      p.fillRect(QRectF(i == 0 || i == 3 ? 1 : 7, 2.5 + i * 3.5, i == 0 || i == 3 ? 14 : 8, 1.6),
                 QColor(40, 40, 60));
    QPainterPath arrow;
    if (AIncrease) {
      arrow.moveTo(1, 5.5);
      arrow.lineTo(5, 8);
      arrow.lineTo(1, 10.5);
    } else {
      arrow.moveTo(5, 5.5);
      arrow.lineTo(1, 8);
      arrow.lineTo(5, 10.5);
    }
    p.fillPath(arrow, QColor(30, 90, 200));
  });
}

QIcon TableGlyph()
{
  return Glyph([](QPainter &p) {
    p.fillRect(QRectF(1.5, 2.5, 13, 3), QColor(120, 150, 210));
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
    p.drawLine(QPointF(1.5, 9.9), QPointF(14.5, 9.9));
    p.drawLine(QPointF(5.8, 2.5), QPointF(5.8, 13.5));
    p.drawLine(QPointF(10.2, 2.5), QPointF(10.2, 13.5));
  });
}

QIcon PictureGlyph()
{
  return Glyph([](QPainter &p) {
    p.fillRect(QRectF(1.5, 2.5, 13, 11), QColor(200, 225, 250));
    QPainterPath hill;
    hill.moveTo(1.5, 13.5);
    hill.lineTo(6, 7);
    hill.lineTo(9, 10.5);
    hill.lineTo(11, 8.5);
    hill.lineTo(14.5, 13.5);
    p.fillPath(hill, QColor(60, 140, 70));
    p.setBrush(QColor(250, 200, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10, 3.5, 3, 3));
    p.setPen(QPen(QColor(60, 70, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
  });
}

QIcon SaveGlyph()
{
  return Glyph([](QPainter &p) {
    p.setPen(QPen(QColor(30, 50, 100), 1));
    p.setBrush(QColor(70, 110, 190));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.fillRect(QRectF(4, 2, 8, 5), QColor(235, 240, 250));
    p.fillRect(QRectF(4.5, 9.5, 7, 5), QColor(40, 60, 110));
  });
}

QIcon TitleGlyph()
{
  return Glyph([](QPainter &p) {
    p.fillRect(QRectF(1, 1.5, 14, 4), QColor(70, 110, 190));
    p.setPen(QPen(QColor(60, 70, 90), 1));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    QFont font("Liberation Sans");
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(1.5, 5.5, 13, 9), Qt::AlignCenter, "T");
  });
}

} // namespace

TMDIReport::TMDIReport(QWidget *AParent) : TMDIChildBase(AParent)
{
  setObjectName("MDIReport");
  setWindowTitle("Report");
  resize(832, 469);
  FEditor = new QTextEdit(this);
  FEditor->setObjectName("RVEReport");
  FEditor->setAcceptRichText(true);
  FEditor->setLineWrapMode(QTextEdit::FixedPixelWidth);
  FEditor->setLineWrapColumnOrWidth(ReportTextWidth);
  FEditor->document()->setDefaultFont(LogTextStyle(0).font());
  FEditor->setCurrentCharFormat(LogTextStyle(0));
  FEditor->setStyleSheet("QTextEdit#RVEReport { background: white; color: black; }");
  setCentralWidget(FEditor);
  BuildEditActions();
  BuildToolbars();
  BuildMenuBar();

  connect(FEditor->document(), &QTextDocument::modificationChanged, this,
          [this](bool AModified) { SetIsModified(AModified); });
  connect(FEditor, &QTextEdit::cursorPositionChanged, this, &TMDIReport::UpdateLinkedControls);
  connect(FEditor, &QTextEdit::currentCharFormatChanged, this, &TMDIReport::UpdateLinkedControls);
  connect(FEditor, &QTextEdit::copyAvailable, this, [](bool) {
    if (MainHost())
      MainHost()->UpdateCopyPaste();
  });
  UpdateLinkedControls();
}

QAction *TMDIReport::AddAction(const QString &AName, const QString &ACaption, const QIcon &AIcon,
                               bool ACheckable)
{
  auto *action = new QAction(AIcon, ACaption, this);
  action->setObjectName(AName);
  action->setCheckable(ACheckable);
  // Several reports may be open: each one's shortcuts act only inside its own window.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  return action;
}

QAction *TMDIReport::EditorAction(const QString &AName) const
{
  return findChild<QAction *>(AName);
}

void TMDIReport::BuildEditActions()
{
  QAction *cut = AddAction("RVEEditrvActionCut1", "Cu&t", QIcon());
  cut->setShortcut(QKeySequence::Cut);
  connect(cut, &QAction::triggered, FEditor, &QTextEdit::cut);
  QAction *copy = AddAction("RVEEditrvActionCopy1", "&Copy", QIcon());
  copy->setShortcut(QKeySequence::Copy);
  connect(copy, &QAction::triggered, FEditor, &QTextEdit::copy);
  QAction *paste = AddAction("RVEEditrvActionPaste1", "&Paste", QIcon());
  paste->setShortcut(QKeySequence::Paste);
  connect(paste, &QAction::triggered, FEditor, &QTextEdit::paste);
  QAction *selectAll = AddAction("RVEEditrvActionSelectAll1", "Select &All", QIcon());
  selectAll->setShortcut(QKeySequence::SelectAll);
  connect(selectAll, &QAction::triggered, FEditor, &QTextEdit::selectAll);
  QAction *save = AddAction("RVEFilervActionSave1", "&Save", SaveGlyph());
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, [this] { ActSaveExecute(); });
}

void TMDIReport::BuildToolbars()
{
  auto makeBar = [this](const QString &AName, const QString &ATitle) {
    QToolBar *bar = addToolBar(ATitle);
    bar->setObjectName(AName);
    bar->setIconSize(QSize(16, 16));
    return bar;
  };

  QToolBar *edit = makeBar("SPTBEdit", "Edit");
  QAction *saveAs = AddAction("RVEFilervActionSaveAs1", "Save As", SaveGlyph());
  saveAs->setToolTip("Save As");
  connect(saveAs, &QAction::triggered, this, [this] { ActSaveAsExecute(); });
  edit->addAction(saveAs);
  QAction *title = AddAction("ActSetTitle", "Title...", TitleGlyph());
  title->setToolTip("Change report title");
  connect(title, &QAction::triggered, this, &TMDIReport::ActSetTitleExecute);
  edit->addAction(title);

  QToolBar *insert = makeBar("TBInsert", "Insert");
  QAction *table = AddAction("RVEInsertTable", "Insert Table", TableGlyph());
  connect(table, &QAction::triggered, this, &TMDIReport::InsertTable);
  insert->addAction(table);
  QAction *picture = AddAction("RVEInsertPicture", "Picture...", PictureGlyph());
  connect(picture, &QAction::triggered, this, &TMDIReport::InsertPicture);
  auto *insertMenu = new QMenu(this);
  insertMenu->addAction(picture);
  insertMenu->addAction(table);
  auto *insertButton = new QToolButton(insert);
  insertButton->setText("Insert...");
  insertButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  insertButton->setPopupMode(QToolButton::InstantPopup);
  insertButton->setMenu(insertMenu);
  insert->addWidget(insertButton);

  QToolBar *font = makeBar("TBFont", "Font");
  FFontBox = new QFontComboBox(font);
  FFontBox->setObjectName("RVCBFont");
  FFontBox->setMaximumWidth(160);
  font->addWidget(FFontBox);
  connect(FFontBox, &QFontComboBox::textActivated, this, [this](const QString &AFamily) {
    QTextCharFormat format;
    format.setFontFamilies({AFamily});
    MergeFormat(format);
  });
  FSizeBox = new QComboBox(font);
  FSizeBox->setObjectName("RVCBFontSize");
  FSizeBox->setEditable(true);
  FSizeBox->setMinimumContentsLength(3);
  for (int size : QFontDatabase::standardSizes())
    FSizeBox->addItem(QString::number(size));
  font->addWidget(FSizeBox);
  connect(FSizeBox, &QComboBox::textActivated, this, [this](const QString &AText) {
    bool ok = false;
    const double size = AText.toDouble(&ok);
    if (!ok || size <= 0)
      return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    MergeFormat(format);
  });

  struct TStyleAction {
    const char *Name;
    const char *Caption;
    QIcon Icon;
    std::function<void(QTextCharFormat &, bool)> Apply;
    QKeySequence Keys = {};
  };
  const TStyleAction styles[] = {
      {"RVEBold", "Bold", LetterGlyph("B", nullptr),
       [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); },
       QKeySequence::Bold},
      {"RVEItalic", "Italic", LetterGlyph("I", [](QFont &f) { f.setItalic(true); }),
       [](QTextCharFormat &f, bool on) { f.setFontItalic(on); }, QKeySequence::Italic},
      {"RVEUnderline", "Underline", LetterGlyph("U", [](QFont &f) { f.setUnderline(true); }),
       [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); }, QKeySequence::Underline},
      {"RVEStrikeOut", "Strike Out", LetterGlyph("S", [](QFont &f) { f.setStrikeOut(true); }),
       [](QTextCharFormat &f, bool on) { f.setFontStrikeOut(on); }},
      {"RVESubscript", "Subscript", LetterGlyph("x\u2082", [](QFont &f) { f.setBold(false); }),
       [](QTextCharFormat &f, bool on) {
         f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
       }},
      {"RVESuperscript", "Superscript", LetterGlyph("x\u00b2", [](QFont &f) { f.setBold(false); }),
       [](QTextCharFormat &f, bool on) {
         f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
       }},
  };
  for (const TStyleAction &style : styles) {
    QAction *action = AddAction(style.Name, style.Caption, style.Icon, true);
    action->setShortcut(style.Keys);
    auto apply = style.Apply;
    connect(action, &QAction::triggered, this, [this, apply](bool AOn) {
      QTextCharFormat format;
      apply(format, AOn);
      MergeFormat(format);
    });
    font->addAction(action);
  }
  QAction *grow =
      AddAction("RVEFontGrow", "Grow Font", LetterGlyph("A+", [](QFont &f) { f.setPixelSize(10); }));
  connect(grow, &QAction::triggered, this, [this] { ChangeFontSize(1.2); });
  font->addAction(grow);
  QAction *shrink =
      AddAction("RVEFontShrink", "Shrink Font", LetterGlyph("A-", [](QFont &f) { f.setPixelSize(10); }));
  connect(shrink, &QAction::triggered, this, [this] { ChangeFontSize(1 / 1.2); });
  font->addAction(shrink);
  QAction *colour =
      AddAction("RVEFontColor", "Font Color...", LetterGlyph("A", nullptr, QColor(200, 30, 30)));
  connect(colour, &QAction::triggered, this, [this] { PickColour(false); });
  font->addAction(colour);
  QAction *background = AddAction("RVEFontBackColor", "Text Background Color...",
                                  LetterGlyph(
                                      "ab", [](QFont &f) { f.setPixelSize(9); }, QColor(250, 230, 40)));
  connect(background, &QAction::triggered, this, [this] { PickColour(true); });
  font->addAction(background);

  QToolBar *paragraph = makeBar("TBParagraph", "Paragraph");
  paragraph->setObjectName("TBParagraph");
  struct TAlignAction {
    const char *Name;
    const char *Caption;
    QIcon Icon;
    Qt::Alignment Align;
  };
  const TAlignAction aligns[] = {
      {"RVEAlignLeft", "Align Left", LinesGlyph({{1, 14}, {1, 9}, {1, 12}, {1, 7}}),
       Qt::AlignLeft | Qt::AlignAbsolute},
      {"RVEAlignCenter", "Center", LinesGlyph({{1, 14}, {3.5, 9}, {2, 12}, {4.5, 7}}), Qt::AlignHCenter},
      {"RVEAlignRight", "Align Right", LinesGlyph({{1, 14}, {6, 9}, {3, 12}, {8, 7}}),
       Qt::AlignRight | Qt::AlignAbsolute},
      {"RVEAlignJustify", "Justify", LinesGlyph({{1, 14}, {1, 14}, {1, 14}, {1, 9}}), Qt::AlignJustify},
  };
  auto *alignGroup = new QActionGroup(this);
  for (const TAlignAction &align : aligns) {
    QAction *action = AddAction(align.Name, align.Caption, align.Icon, true);
    alignGroup->addAction(action);
    const Qt::Alignment flags = align.Align;
    connect(action, &QAction::triggered, this, [this, flags] { SetAlignment(flags); });
    paragraph->addAction(action);
  }
  paragraph->addSeparator();
  QAction *bullets = AddAction("RVEBullets", "Bullets", ListGlyph(false), true);
  connect(bullets, &QAction::triggered, this, [this](bool AOn) {
    SetList(AOn ? QTextListFormat::ListDisc : QTextListFormat::ListStyleUndefined);
  });
  paragraph->addAction(bullets);
  QAction *numbering = AddAction("RVENumbering", "Numbering", ListGlyph(true), true);
  connect(numbering, &QAction::triggered, this, [this](bool AOn) {
    SetList(AOn ? QTextListFormat::ListDecimal : QTextListFormat::ListStyleUndefined);
  });
  paragraph->addAction(numbering);
  QAction *outdent = AddAction("RVEIndentDec", "Decrease Indent", IndentGlyph(false));
  connect(outdent, &QAction::triggered, this, [this] { ChangeIndent(-1); });
  paragraph->addAction(outdent);
  QAction *indent = AddAction("RVEIndentInc", "Increase Indent", IndentGlyph(true));
  connect(indent, &QAction::triggered, this, [this] { ChangeIndent(1); });
  paragraph->addAction(indent);

  // The font toolbar is the widest: it gets a row of its own below the others.
  removeToolBar(font);
  addToolBarBreak();
  addToolBar(font);
  font->show();
}

void TMDIReport::MergeFormat(const QTextCharFormat &AFormat)
{
  QTextCursor cursor = FEditor->textCursor();
  if (!cursor.hasSelection())
    cursor.select(QTextCursor::WordUnderCursor);
  cursor.mergeCharFormat(AFormat);
  FEditor->mergeCurrentCharFormat(AFormat);
  FEditor->setFocus();
}

void TMDIReport::SetAlignment(Qt::Alignment AAlign)
{
  FEditor->setAlignment(AAlign);
  UpdateLinkedControls();
}

void TMDIReport::SetList(int AStyle)
{
  QTextCursor cursor = FEditor->textCursor();
  cursor.beginEditBlock();
  if (AStyle == QTextListFormat::ListStyleUndefined) {
    if (QTextList *list = cursor.currentList()) {
      list->remove(cursor.block());
      QTextBlockFormat block = cursor.blockFormat();
      block.setIndent(0);
      cursor.setBlockFormat(block);
    }
  } else {
    QTextListFormat format;
    if (QTextList *list = cursor.currentList())
      format = list->format();
    else
      format.setIndent(cursor.blockFormat().indent() + 1);
    format.setStyle(static_cast<QTextListFormat::Style>(AStyle));
    cursor.createList(format);
  }
  cursor.endEditBlock();
  UpdateLinkedControls();
}

void TMDIReport::ChangeIndent(int ADelta)
{
  QTextCursor cursor = FEditor->textCursor();
  cursor.beginEditBlock();
  if (QTextList *list = cursor.currentList()) {
    QTextListFormat format = list->format();
    format.setIndent(std::max(1, format.indent() + ADelta));
    list->setFormat(format);
  } else {
    QTextBlockFormat block = cursor.blockFormat();
    block.setIndent(std::max(0, block.indent() + ADelta));
    cursor.setBlockFormat(block);
  }
  cursor.endEditBlock();
}

void TMDIReport::ChangeFontSize(double AFactor)
{
  const double current = FEditor->currentCharFormat().fontPointSize();
  const double size = std::clamp((current > 0 ? current : 10.0) * AFactor, 4.0, 400.0);
  QTextCharFormat format;
  format.setFontPointSize(std::round(size));
  MergeFormat(format);
}

void TMDIReport::InsertTable()
{
  QTextTableFormat format;
  format.setCellPadding(3);
  format.setCellSpacing(0);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderCollapse(true);
  FEditor->textCursor().insertTable(3, 3, format);
}

void TMDIReport::InsertPicture()
{
  QString file;
  if (!Prompts().ChooseFile("Open picture", "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)", file) ||
      file.isEmpty())
    return;
  const QImage image(file);
  if (image.isNull()) {
    ShowErrorMsg("Cannot read the picture.", QString(), file);
    return;
  }
  FEditor->textCursor().insertImage(image);
}

void TMDIReport::PickColour(bool ABackground)
{
  const QTextCharFormat current = FEditor->currentCharFormat();
  const QColor initial = ABackground ? current.background().color() : current.foreground().color();
  QColor chosen = initial.isValid() ? initial : QColor(Qt::black);
  if (!Prompts().ChooseColour(ABackground ? "Text Background Color" : "Font Color", chosen) ||
      !chosen.isValid())
    return;
  QTextCharFormat format;
  if (ABackground)
    format.setBackground(chosen);
  else
    format.setForeground(chosen);
  MergeFormat(format);
}

void TMDIReport::UpdateReport()
{
  FEditor->ensureCursorVisible();
  FEditor->viewport()->update();
  UpdateLinkedControls();
}

void TMDIReport::UpdateLinkedControls()
{
  if (!FFontBox || !FSizeBox)
    return;
  const QTextCharFormat format = FEditor->currentCharFormat();
  const QFont font = format.font();
  {
    const QSignalBlocker blockFont(FFontBox);
    FFontBox->setCurrentFont(font);
  }
  {
    const QSignalBlocker blockSize(FSizeBox);
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
    FSizeBox->setCurrentText(QString::number(size));
  }
  auto check = [this](const char *AName, bool AOn) {
    if (QAction *action = EditorAction(AName))
      action->setChecked(AOn);
  };
  check("RVEBold", font.bold());
  check("RVEItalic", font.italic());
  check("RVEUnderline", font.underline());
  check("RVEStrikeOut", font.strikeOut());
  check("RVESubscript", format.verticalAlignment() == QTextCharFormat::AlignSubScript);
  check("RVESuperscript", format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
  const Qt::Alignment align = FEditor->alignment();
  check("RVEAlignLeft", align & Qt::AlignLeft);
  check("RVEAlignCenter", align & Qt::AlignHCenter);
  check("RVEAlignRight", align & Qt::AlignRight);
  check("RVEAlignJustify", align & Qt::AlignJustify);
  const QTextList *list = FEditor->textCursor().currentList();
  check("RVEBullets", list && list->format().style() == QTextListFormat::ListDisc);
  check("RVENumbering", list && list->format().style() == QTextListFormat::ListDecimal);
}

bool TMDIReport::SaveToFile(const QString &AFileName)
{
  FSaveError = SaveFileAtomically(AFileName, ReportToHtml(*FEditor->document()));
  if (!FSaveError.isEmpty())
    return false;
  FFileName = AFileName;
  FEditor->document()->setModified(false);
  AddReportRecentFile(AFileName);
  return true;
}

bool TMDIReport::ExportToOdt(const QString &AFileName)
{
  // Made in memory, then written beside the target and renamed over it: a failed save leaves the
  // old file whole. (The ODF writer closes its device, which a QSaveFile does not allow.)
  QBuffer content;
  content.open(QIODevice::WriteOnly);
  QTextDocumentWriter writer(&content, "odf");
  if (!writer.write(FEditor->document())) {
    FSaveError =
        QStringLiteral("Cannot write file \"%1\". The document could not be converted").arg(AFileName);
    return false;
  }
  FSaveError = SaveFileAtomically(AFileName, content.data());
  return FSaveError.isEmpty();
}

bool TMDIReport::OpenFile(const QString &AFileName)
{
  if (!LoadReportFile(AFileName, *FEditor->document(), FSaveError))
    return false;
  FFileName = AFileName;
  setWindowTitle(QFileInfo(AFileName).completeBaseName());
  SideBarUpdateWindow(this);
  AddReportRecentFile(AFileName);
  UpdateReport();
  return true;
}

bool TMDIReport::AskDiscard()
{
  bool canClose = true;
  FormCloseQuery(canClose);
  return canClose;
}

bool TMDIReport::ActOpenExecute()
{
  if (!AskDiscard())
    return false;
  TFileRequest request;
  request.Title = "Open report";
  request.Filter = ReportFileFilter;
  request.FileName = FFileName;
  if (!ModalDialogs().ChooseFileName(request) || request.FileName.isEmpty())
    return false;
  return OpenReportFile(request.FileName);
}

bool TMDIReport::OpenReportFile(const QString &AFileName)
{
  if (OpenFile(AFileName))
    return true;
  ShowErrorMsg("Cannot open the report.", QString(), FSaveError);
  return false;
}

bool TMDIReport::ActSaveExecute()
{
  if (FFileName.isEmpty())
    return ActSaveAsExecute();
  if (SaveToFile(FFileName))
    return true;
  ShowErrorMsg("Cannot save the report.", QString(), FSaveError);
  return false;
}

QString TMDIReport::AskFileName(const QString &ATitle, const QString &AFilter, const QString &ASuffix)
{
  TFileRequest request;
  request.Save = true;
  request.Title = ATitle;
  request.Filter = AFilter;
  request.DefaultSuffix = ASuffix;
  request.FileName = FFileName.isEmpty() ? QString()
                                         : QFileInfo(FFileName).path() + '/' +
                                               QFileInfo(FFileName).completeBaseName() + '.' + ASuffix;
  if (request.FileName.isEmpty()) {
    // A first save starts in the documents folder, as the program's other files do.
    QString folder;
    try {
      folder = GetMyDocumentsFolder() + '/';
    } catch (const std::exception &) {
    }
    request.FileName = folder + windowTitle() + '.' + ASuffix;
  }
  if (!ModalDialogs().ChooseFileName(request) || request.FileName.isEmpty())
    return QString();
  QString file = request.FileName;
  if (QFileInfo(file).suffix().isEmpty())
    file += '.' + ASuffix;
  return file;
}

bool TMDIReport::ActSaveAsExecute()
{
  const QString file = AskFileName("Save report", ReportFileFilter, "html");
  if (file.isEmpty())
    return false;
  if (SaveToFile(file))
    return true;
  ShowErrorMsg("Cannot save the report.", QString(), FSaveError);
  return false;
}

bool TMDIReport::ActExportOdtExecute()
{
  const QString file = AskFileName("Export report", "OpenDocument Text (*.odt)", "odt");
  if (file.isEmpty())
    return false;
  if (ExportToOdt(file))
    return true;
  ShowErrorMsg("Cannot export the report.", QString(), FSaveError);
  return false;
}

void TMDIReport::BuildMenuBar()
{
  auto *bar = new QMenuBar(this);
  bar->setObjectName("SPTBMenu");
  setMenuBar(bar);
  QMenu *file = bar->addMenu("File");
  file->setObjectName("SPTBMFile");
  QAction *open = AddAction("RVEFilervActionOpen1", "&Open...", QIcon());
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] { ActOpenExecute(); });
  file->addAction(open);
  file->addAction(EditorAction("RVEFilervActionSave1"));
  file->addAction(EditorAction("RVEFilervActionSaveAs1"));
  QAction *exportOdt = AddAction("RVEFilervActionExport1", "&Export OpenDocument Text...", QIcon());
  connect(exportOdt, &QAction::triggered, this, [this] { ActExportOdtExecute(); });
  file->addAction(exportOdt);
  QMenu *recent = file->addMenu("Recent...");
  recent->setObjectName("SPTBMRecent");
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    recent->clear();
    for (const QString &name : ReportRecentFiles())
      recent->addAction(name, this, [this, name] {
        if (AskDiscard())
          OpenReportFile(name);
      });
    recent->setEnabled(true);
  });
  FFileMenu = file;
}

void TMDIReport::ActSetTitleExecute()
{
  QString title = windowTitle();
  if (!Prompts().InputText("New report title", "Title:", QString(), title))
    return;
  setWindowTitle(title);
  SideBarUpdateWindow(this);
}

int TMDIReport::SideBarIInd()
{
  return 1;
}
int TMDIReport::SideBarCategory()
{
  return SBCatReports;
}
bool TMDIReport::IsSupportClipboard()
{
  return true;
}
bool TMDIReport::IsSupportDelete()
{
  return true;
}
bool TMDIReport::IsSupportClear()
{
  return true;
}
bool TMDIReport::IsSelectionExsist()
{
  return true;
}
void TMDIReport::SelectionDelete()
{
  TMDIChildBase::SelectionDelete();
}

void TMDIReport::SelectionCopy()
{
  TMDIChildBase::SelectionCopy();
  EditorAction("RVEEditrvActionCopy1")->trigger();
}

void TMDIReport::SelectionCut()
{
  EditorAction("RVEEditrvActionCut1")->trigger();
}
void TMDIReport::DoPaste()
{
  EditorAction("RVEEditrvActionPaste1")->trigger();
}
void TMDIReport::SelectAll()
{
  EditorAction("RVEEditrvActionSelectAll1")->trigger();
}
void TMDIReport::Save()
{
  ActSaveExecute();
}
void TMDIReport::SaveAs()
{
  ActSaveAsExecute();
}

void TMDIReport::FormActivate()
{
  TMDIChildBase::FormActivate();
  UpdateLinkedControls();
}

void TMDIReport::FormCloseQuery(bool &ACanClose)
{
  ACanClose = true;
  if (!FEditor->document()->isModified())
    return;
  const QString name = FFileName.isEmpty() ? windowTitle() : QFileInfo(FFileName).fileName();
  switch (AskQuestion("Save changes to " + name + "?", "Closing", QString(), true)) {
  case MR_Yes: ACanClose = ActSaveExecute(); break;
  case MR_Cancel: ACanClose = false; break;
  default: FEditor->document()->setModified(false); break;
  }
}
