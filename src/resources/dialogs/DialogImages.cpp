#include "resources/dialogs/DialogImages.h"

#include <QImageReader>
#include <QString>
#include <QtGlobal>

#include "resources/main/Images.h"

// Registers the pictures even when this file reaches a program from a static
// library, where the linker would drop the unreferenced resource object.
static void InitDialogResources() {
  Q_INIT_RESOURCE(dialogs);
}

namespace deskwand {

namespace {

QPixmap Load(const char* name, int scale) {
  static const bool registered = (InitDialogResources(), true);
  (void)registered;
  // As PNG by Qt's own reader, without loading image-format plugins to ask.
  QImageReader reader(
      QStringLiteral(":/deskwand/dialogs/x%1/%2.png").arg(scale == 2 ? 2 : 1).arg(name), "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

QPixmap DialogIcon(int id, int scale) {
  switch (id) {
    case 200:
      return Load("ico200_send", scale);
    case 201:
      return Load("ico201_clear", scale);
    case 303:
      return Load("ico303_action_button", scale);
    case 310:
      return Load("ico310_shortcut_button", scale);
    case 311:
      return Load("ico311_shortcut_disabled", scale);
    default:
      return ResourceIcon(id, scale);
  }
}

QPixmap ChatToolbarImage(int index, int scale) {
  static const char* const kNames[10] = {
      "tb180_01_send",  "tb180_02_clear", "tb180_03_help",  "tb180_04_blank", "tb180_05_blank",
      "tb180_06_blank", "tb180_07_blank", "tb180_08_blank", "tb180_09_blank", "tb180_10_keyboard"};
  if (index < 0 || index >= 10) return {};
  return Load(kNames[index], scale);
}

QPixmap SettingsToolbarImage(int scale) {
  return Load("tb221_help", scale);
}

}  // namespace deskwand
