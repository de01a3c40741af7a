#pragma once
// The dialogs' pictures (our own drawings) by the handheld's resource ids, at
// the face scale: icons 200 (send) and 201 (clear history) of the chat help,
// 303 (an action button, the Teach and Learn dialogs' fallback), 310 and 311
// (shortcut option enabled / disabled); the ten images of the chat toolbar
// bitmap 180 and the help image of the settings toolbar bitmap 221. Any other
// id is looked up among the main window's pictures (139, 143, 306, ...).
#include <QPixmap>

namespace deskwand {

// An icon by resource id; a null pixmap for an id we do not have.
QPixmap DialogIcon(int id, int scale);
// Image `index` (0-9) of the chat toolbar bitmap 180; 3 to 8 are blank.
QPixmap ChatToolbarImage(int index, int scale);
// The one image of the settings toolbar bitmap 221.
QPixmap SettingsToolbarImage(int scale);

}  // namespace deskwand
