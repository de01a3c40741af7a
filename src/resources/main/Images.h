#pragma once
// The program's pictures (our own drawings) by the handheld's resource ids,
// at the face scale: icons 128 (program), 139 (desk connected), 143 (desk not
// connected), 193 (link lost), 264/265/266 (cursor resolution), 305/306
// (shortcut mode off/on), and the twelve toolbar images of bitmap 128.
#include <QIcon>
#include <QPixmap>

namespace deskwand {

// An icon by resource id; a null pixmap for an id we do not have.
QPixmap ResourceIcon(int id, int scale);
// Image `index` (0-11) of the toolbar bitmap 128.
QPixmap ToolbarImage(int index, int scale);

}  // namespace deskwand
