/*
 * Lets the user pick an action button, see its long-press code and icon, and learn or reset that
 * code. A click on a radio button only changes what is shown; the index in logic_ follows when
 * Exchange runs, which is why OnLearn and OnReset begin with it. Both end in ShowButton, which
 * reads the code afresh from the settings. The icon last shown is kept in icon_ and handed on to
 * the Learn dialog.
 */
#include "settings/qt/CTeachDlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

#include "resources/dialogs/DialogImages.h"
#include "settings/qt/CLearnDlg.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

QPixmap LoadButtonIcon(const IconRef& ref, int scale) {
  if (ref.file.empty()) return {};
  QImageReader reader(QString::fromStdString(ref.file));
  // The sign is dropped, so an index of -3 picks image 3.
  const int index = std::abs(ref.index);
  // Index 0 skips the jump, since jumpToImage fails for formats that do not support it although
  // their single image can be read.
  if (index > 0 && !reader.jumpToImage(index)) return {};
  QImage image = reader.read();
  if (image.isNull()) return {};
  const int side = 32 * scale;
  // The longer side is fitted to the square and the proportions stay. At scale 2 the side is 64,
  // so a 48 by 24 image becomes 64 by 32.
  return QPixmap::fromImage(
      image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

CTeachDlg::CTeachDlg(Settings& settings, SettingsPorts& ports, LearningState& learning,
                     QWidget* placement)
    : FullFaceDialog(Dialog::Teach, QStringLiteral("Teach Action Buttons"), placement),
      logic_(settings, ports),
      settings_(settings),
      ports_(ports),
      learning_(learning),
      radios_(new QButtonGroup(this)) {
  const int s = scale();
  body()->setFont(DialogFont(s));
  // Drawn first, so it lies under the radio buttons.
  auto* group = new QGroupBox(QStringLiteral("Button"), body());
  group->setObjectName(QStringLiteral("id1008"));
  group->setGeometry(Units(7, 65, 114, 82, s));
  auto* intro = new QLabel(
      QStringLiteral("Message IDs send from PDA Hardware to Windows while executing a long press "
                     "on an Action Button may vary depending on the PDA model. You can teach "
                     "Deskwand to respect these differences."),
      body());
  intro->setWordWrap(true);
  intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  intro->setGeometry(Units(7, 7, 126, 59, s));
  const QRect radioRects[4] = {Units(10, 77, 48, 11, s), Units(10, 89, 48, 12, s),
                               Units(10, 101, 48, 13, s), Units(10, 113, 48, 14, s)};
  // Each button takes its rectangle by index, so kActionButtonCount must not exceed the four
  // entries of radioRects, and ActionButtonAt must know every index below it.
  for (int i = 0; i < kActionButtonCount; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(ActionButtonAt(i)->name), body());
    radio->setObjectName(QStringLiteral("id%1").arg(kRadioView + i));
    radio->setGeometry(radioRects[i]);
    // The group id is the radio id that ShowButton and Exchange expect. With kRadioView at 1045,
    // the third button gets 1047.
    radios_->addButton(radio, kRadioView + i);
  }
  iconLabel_ = new QLabel(body());
  iconLabel_->setObjectName(QStringLiteral("id1051"));
  // Until a button's own icon is found, this picture stands for it, here and
  // in the Learn dialog.
  icon_ = DialogIcon(303, s);
  iconLabel_->setPixmap(icon_);
  iconLabel_->setGeometry(Units(81, 75, 22, 22, s));
  auto* longPress = new QLabel(QStringLiteral("Long Press:"), body());
  longPress->setGeometry(Units(68, 100, 50, 9, s));
  // Only a first text; ShowButton replaces it at the end of the constructor.
  code_ = new QLabel(QStringLiteral("0xC1"), body());
  code_->setObjectName(QStringLiteral("id1049"));
  code_->setAlignment(Qt::AlignCenter);
  code_->setFrameStyle(QFrame::Box | QFrame::Plain);
  code_->setGeometry(Units(67, 111, 50, 14, s));
  auto* learn = new QPushButton(QStringLiteral("Learn"), body());
  learn->setObjectName(QStringLiteral("id1017"));
  learn->setGeometry(Units(21, 131, 36, 11, s));
  learn->setAutoDefault(false);
  auto* reset = new QPushButton(QStringLiteral("Reset"), body());
  reset->setObjectName(QStringLiteral("id1064"));
  reset->setGeometry(Units(72, 131, 36, 11, s));
  reset->setAutoDefault(false);

  connect(radios_, &QButtonGroup::idClicked, this, [this](int id) { ShowButton(id); });
  connect(learn, &QPushButton::clicked, this, [this] { OnLearn(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });

  radios_->button(kRadioView + logic_.selectedIndex)->setChecked(true);
  // Called directly because setChecked does not emit idClicked. It shows the first button, which
  // matches the initial selectedIndex of 0.
  ShowButton(kRadioView);
}

void CTeachDlg::ShowButton(int radioId) {
  const ButtonShown shown = logic_.Show(radioId);
  if (shown.icon) {
    // A file that cannot be read keeps the icon shown before.
    QPixmap loaded = LoadButtonIcon(*shown.icon, scale());
    if (!loaded.isNull()) {
      icon_ = loaded;
      iconLabel_->setPixmap(icon_);
    }
  }
  // The code is set whether or not an icon was found, and it becomes empty for an id that names no
  // button.
  code_->setText(QString::fromStdString(shown.codeText));
}

void CTeachDlg::OnLearn() {
  Exchange();
  const int index = logic_.selectedIndex;
  {
    // The inner block destroys the Learn dialog, and with it ends the learning session, before
    // ShowButton reads the code again.
    CLearnDlg learn(index, icon_, learning_, settings_, ports_, this);
    learn.exec();
  }
  ShowButton(kRadioView + index);
}

void CTeachDlg::OnReset() {
  Exchange();
  // The returned ButtonShown is not needed, as ShowButton looks the button up again and also loads
  // its icon.
  logic_.Reset(logic_.selectedIndex);
  ShowButton(kRadioView + logic_.selectedIndex);
}

QString CTeachDlg::codeText() const {
  return code_->text();
}

void CTeachDlg::Exchange() {
  const int id = radios_->checkedId();
  // checkedId is -1 when nothing is checked, and the range test then leaves the index as it was.
  // Id 1047 gives index 2.
  if (id >= kRadioView && id <= kRadioNext) logic_.selectedIndex = id - kRadioView;
}

}  // namespace deskwand
