/*
 * Builds the About dialog in code: the dial picture and both word marks are painted into pixmaps
 * when it is made, and the texts come from AboutBoxTexts. The dialog deletes itself on close.
 * mnuHelpAbout_Click reuses an open one, which it finds by object name among the owner's direct
 * children, and makes a new one only when none is found. A null owner always gets a new,
 * parentless box.
 */
#include "tool/ui/about_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextEdit>
#include <cmath>

#include "tool/ui/about_box.h"

namespace {

constexpr int kPictureSize = 96;
constexpr int kLogoWidth = 120;
constexpr int kLogoHeight = 40;
const QColor kBrandBlue(20, 60, 130);
const QColor kBrandAmber(230, 150, 20);

const char* const kLegalNotice =
    "<p>Copyright &copy; the authors of Kelmora. All rights reserved.</p>"
    "<p>This program is licensed for the service of TLV speed governors. It may be copied or "
    "passed on, in whole or in part, only as its licence allows.</p>"
    "<p>Changing the setup of a speed governor changes how the engine it controls behaves. Only "
    "trained personnel should write parameters, and only with the engine in a safe state.</p>";

QLabel* PictureLabel(QWidget* parent, const char* name, const QPixmap& picture) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(picture);
  return label;
}

// A speed dial with its needle: the application's picture.
QPixmap DialPicture() {
  QPixmap picture(kPictureSize, kPictureSize);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The face is inset 4 px so the 4-px rim pen stays inside the 96-px pixmap.
  const QRectF face(4, 4, kPictureSize - 8, kPictureSize - 8);
  p.setPen(QPen(kBrandBlue, 4));
  p.setBrush(Qt::white);
  p.drawEllipse(face);
  const QPointF centre = face.center();
  const double radius = face.width() / 2;
  p.setPen(QPen(kBrandBlue, 2));
  for (int tick = 0; tick <= 10; ++tick) {
    // Eleven ticks 27° apart run from 225° down to -45°, a 270° sweep; sine is negated because
    // screen y grows downward.
    const double angle = (225.0 - tick * 27.0) * M_PI / 180.0;
    const QPointF direction(std::cos(angle), -std::sin(angle));
    p.drawLine(centre + direction * (radius - 10), centre + direction * (radius - 3));
  }
  // The needle rests 7.2 ticks along the sweep: 225 − 194.4 = 30.6°.
  const double needle = (225.0 - 7.2 * 27.0) * M_PI / 180.0;
  p.setPen(QPen(kBrandAmber, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, centre + QPointF(std::cos(needle), -std::sin(needle)) * (radius - 14));
  p.setBrush(kBrandBlue);
  p.setPen(Qt::NoPen);
  p.drawEllipse(centre, 6, 6);
  return picture;
}

// A word mark on a coloured plate.
QPixmap WordMark(const QString& text, const QColor& plate, const QColor& ink) {
  QPixmap logo(kLogoWidth, kLogoHeight);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(plate);
  p.drawRoundedRect(QRectF(1, 1, kLogoWidth - 2, kLogoHeight - 2), 8, 8);
  QFont font = p.font();
  font.setBold(true);
  // For example, a 40-px plate gets 20-px text.
  font.setPixelSize(kLogoHeight / 2);
  p.setFont(font);
  p.setPen(ink);
  p.drawText(logo.rect(), Qt::AlignCenter, text);
  return logo;
}

}  // namespace

AboutWindow::AboutWindow(const Form1Model& f, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  // Closing destroys the dialog, so the next Help > About finds none and builds a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  const AboutTexts texts = AboutBoxTexts(f);
  setWindowTitle(texts.caption);

  auto* grid = new QGridLayout(this);
  // The dial spans rows 0 and 1 of column 0; title and version sit to its right, the logos in row
  // 2, the notice across row 3, and OK in row 4.
  grid->addWidget(PictureLabel(this, "picIcon", DialPicture()), 0, 0, 2, 1, Qt::AlignTop);
  auto* title = new QLabel(texts.title, this);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.8);
  big.setBold(true);
  title->setFont(big);
  grid->addWidget(title, 0, 1, 1, 2);
  auto* version = new QLabel(texts.version, this);
  version->setObjectName(QStringLiteral("lblVersion"));
  grid->addWidget(version, 1, 1, 1, 2);
  grid->addWidget(PictureLabel(this, "imgLogo1", WordMark(QStringLiteral("TLV"), kBrandBlue, Qt::white)),
                  2, 1);
  grid->addWidget(PictureLabel(this, "imgLogo2", WordMark(texts.title, kBrandAmber, kBrandBlue)), 2, 2);

  auto* notice = new QTextEdit(this);
  notice->setObjectName(QStringLiteral("rtfLegalNotice"));
  notice->setReadOnly(true);
  // The notice is plain ASCII with HTML entities, so reading it as Latin-1 loses nothing.
  notice->setHtml(QString::fromLatin1(kLegalNotice));
  grid->addWidget(notice, 3, 0, 1, 3);

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  // close() rather than accept(), so WA_DeleteOnClose applies.
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  grid->addWidget(ok, 4, 2, Qt::AlignRight);
}

AboutWindow* mnuHelpAbout_Click(const Form1Model& f, QWidget* owner) {
  // Only a direct child named "frmAbout" counts as the owner's open box.
  auto* box = owner != nullptr
                  ? owner->findChild<AboutWindow*>(QStringLiteral("frmAbout"), Qt::FindDirectChildrenOnly)
                  : nullptr;
  if (box == nullptr) box = new AboutWindow(f, owner);
  box->show();
  box->raise();
  box->activateWindow();
  return box;
}
