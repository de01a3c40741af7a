/*
 * Puts a ButtonsPage on screen and passes the user's changes back to it at once. The page object
 * holds the state: choosing hardware or software buttons changes its kind, after which ShowSlider
 * reads the label and slider position back from it. OnInitDialog has to run before the controls
 * show real values, since the constructor only builds and connects them. Signals caused by the
 * code's own updates are kept from reaching the page as if the user had made them.
 */
#include "settings/qt/CBtnSettingsDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "settings/qt/CHelpTextDlg.h"
#include "settings/qt/CTeachDlg.h"
#include "settings/qt/DialogUnits.h"

namespace deskwand {

CBtnSettingsDlg::CBtnSettingsDlg(ButtonsPage& page, Settings& settings, SettingsPorts& ports,
                                 LearningState& learning, int s, QWidget* parent)
    : QWidget(parent), page_(page), settings_(settings), ports_(ports), learning_(learning) {
  auto* group = new QGroupBox(this);
  group->setGeometry(Units(16, 31, 100, 61, s));
  // Both radio buttons share this widget as parent, so Qt makes them exclusive without a button
  // group. The group box is only a frame made earlier, which keeps it beneath them.
  hardware_ = new QRadioButton(QStringLiteral("Hardware Buttons"), this);
  hardware_->setObjectName(QStringLiteral("id1006"));
  hardware_->setGeometry(Units(17, 6, 76, 13, s));
  software_ = new QRadioButton(QStringLiteral("Software Buttons"), this);
  software_->setObjectName(QStringLiteral("id1007"));
  software_->setGeometry(Units(17, 19, 76, 13, s));
  auto* teach = new QPushButton(QStringLiteral("Teach"), this);
  teach->setObjectName(QStringLiteral("id1017"));
  teach->setGeometry(Units(94, 4, 29, 15, s));
  // Keeps Enter in the surrounding dialog from pressing Teach.
  teach->setAutoDefault(false);
  holdLabel_ = new QLabel(QStringLiteral("Hold Hardware"), this);
  holdLabel_->setObjectName(QStringLiteral("id1008"));
  holdLabel_->setGeometry(Units(24, 38, 60, 9, s));
  auto* buttons = new QLabel(QStringLiteral("Buttons:"), this);
  buttons->setGeometry(Units(24, 48, 44, 8, s));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("id1005"));
  slider_->setGeometry(Units(23, 57, 58, 14, s));
  slider_->setRange(kSliderMin, kSliderMax);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(1);
  slider_->setPageStep(1);
  auto* shortLabel = new QLabel(QStringLiteral("Short"), this);
  shortLabel->setGeometry(Units(22, 78, 22, 11, s));
  auto* longLabel = new QLabel(QStringLiteral("Long"), this);
  longLabel->setGeometry(Units(65, 78, 22, 10, s));
  cursorOption_ = new QCheckBox(
      QStringLiteral("Change right neighboured\nParameter Values or PAN\nValues with Cursor Left\n"
                     "and Right"),
      this);
  cursorOption_->setObjectName(QStringLiteral("id1043"));
  cursorOption_->setGeometry(Units(14, 100, 107, 40, s));

  connect(hardware_, &QRadioButton::clicked, this, [this] { SelectKind(ButtonsPage::Hardware); });
  connect(software_, &QRadioButton::clicked, this, [this] { SelectKind(ButtonsPage::Software); });
  connect(teach, &QPushButton::clicked, this, [this] { OnTeach(); });
  // Only a finished move counts: a released drag, or a step by key or click.
  connect(slider_, &QSlider::sliderReleased, this,
          [this] { page_.SliderMoveEnded(slider_->value()); });
  // During a drag valueChanged fires for each step with the slider down, and those calls are
  // dropped. A drag across three steps therefore reports once, on release, while a key step
  // reports here. The updating_ flag drops the change that ShowSlider makes itself.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!updating_ && !slider_->isSliderDown()) page_.SliderMoveEnded(value);
  });
  connect(cursorOption_, &QCheckBox::toggled, this, [this](bool on) { page_.SetCursorOption(on); });
}

void CBtnSettingsDlg::OnInitDialog() {
  // Init comes first because everything below is read from the page.
  page_.Init();
  hardware_->setChecked(page_.kind() == ButtonsPage::Hardware);
  software_->setChecked(page_.kind() == ButtonsPage::Software);
  {
    // The box is connected through toggled, which setChecked also emits, so without the blocker
    // filling it in would call SetCursorOption. The radio buttons use clicked, which setChecked
    // does not emit, and need no blocker.
    QSignalBlocker block(cursorOption_);
    cursorOption_->setChecked(page_.cursorOption());
  }
  cursorOption_->setEnabled(page_.cursorBoxEnabled());
  ShowSlider();
}

void CBtnSettingsDlg::ShowHelp() {
  ShowHelpText(this, page_.HelpText());
}

void CBtnSettingsDlg::SelectKind(ButtonsPage::Kind kind) {
  page_.SelectKind(kind);
  ShowSlider();
}

void CBtnSettingsDlg::ShowSlider() {
  holdLabel_->setText(QString::fromStdString(page_.HoldLabel()));
  // The flag must be set around setValue, otherwise showing the other kind's position would be
  // reported to the page as a finished move.
  updating_ = true;
  slider_->setValue(page_.SliderPosition());
  updating_ = false;
}

void CBtnSettingsDlg::OnTeach() {
  CTeachDlg teach(settings_, ports_, learning_, window());
  teach.exec();
}

}  // namespace deskwand
