/*
 * Builds a fixed-size About dialog as a vertical column of centred labels, a link label and a
 * centred Ok button; the link's target comes from WebPageAddress.
 */
#include "windows/FormAbout.h"

#include "BaxelVersion.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TFrmAbout::TFrmAbout(QWidget *AParent) : QDialog(AParent)
{
  setObjectName("FrmAbout");
  setWindowTitle("About");
  setSizeGripEnabled(false);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 14);
  layout->setSpacing(6);

  // Adds a centred, wrapped label, bold on request and changed by APointDelta points (0 keeps the
  // default size), and returns it so the caller can name it.
  auto addLine = [this, layout](const QString &AText, int APointDelta, bool ABold) {
    auto *label = new QLabel(AText, this);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(ABold);
    if (APointDelta)
      font.setPointSizeF(font.pointSizeF() + APointDelta);
    label->setFont(font);
    layout->addWidget(label);
    return label;
  };
  addLine("BAXEL", 8, true)->setObjectName("LProduct");
  addLine("Workbench for formal concept analysis:\ncontexts, concept lattices, line diagrams and rules", 0,
          false);
  addLine("Version " BAXEL_VERSION, 0, false)->setObjectName("LVersion");
  layout->addSpacing(6);
  addLine("Free for research and teaching; no warranty.", -1, false);

  FLink = new QLabel(QString("<a href=\"%1\">Web page</a>").arg(WebPageAddress()), this);
  FLink->setObjectName("LLink");
  FLink->setAlignment(Qt::AlignHCenter);
  FLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // External opening is off, so the link goes through linkActivated, which opens it with
  // QDesktopServices.
  FLink->setOpenExternalLinks(false);
  connect(FLink, &QLabel::linkActivated, this,
          [](const QString &AUrl) { QDesktopServices::openUrl(QUrl(AUrl)); });
  layout->addWidget(FLink);

  layout->addSpacing(8);
  // Made the default button, so Enter accepts the dialog.
  auto *ok = new QPushButton("Ok", this);
  ok->setObjectName("BtnOk");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  layout->addLayout(row);
  // Fixed at the laid-out size but at least 360 pixels wide, so the window cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

QString TFrmAbout::WebPageAddress()
{
  return "https://baxel.example.org/";
}
