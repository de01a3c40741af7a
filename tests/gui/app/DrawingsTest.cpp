// The program's drawings as the build embeds them: each the pixels of its
// PNG, and each icon and toolbar image found at both face scales.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QString>

#include "resources/main/EmbeddedBitmap.h"
#include "resources/main/Images.h"

namespace deskwand {
namespace {

TEST(Drawings, EachEmbeddedBitmapIsItsPngAndEveryIconIsFoundAtBothScales) {
  ASSERT_EQ(kEmbeddedBitmapCount, 42u);  // 21 drawings, twice
  for (size_t i = 0; i < kEmbeddedBitmapCount; ++i) {
    const EmbeddedBitmap& b = kEmbeddedBitmaps[i];
    SCOPED_TRACE(b.name);
    const QImage png = QImage(QStringLiteral(DESKWAND_SOURCE_DIR "/src/resources/main/x%1/%2.png")
                                  .arg(b.scale)
                                  .arg(QString::fromLatin1(b.name)))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(png.isNull());
    const QImage embedded(reinterpret_cast<const uchar*>(b.pixels), b.width, b.height, b.width * 4,
                          QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(embedded.size(), png.size());
    // Pixel by pixel: QImage's == also weighs what the PNG says of its colour space.
    int differing = 0;
    for (int y = 0; y < png.height(); ++y)
      for (int x = 0; x < png.width(); ++x) differing += embedded.pixel(x, y) != png.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    for (int id : {128, 139, 143, 193, 264, 265, 266, 305, 306})
      EXPECT_FALSE(ResourceIcon(id, scale).isNull()) << id;
    for (int index = 0; index < 12; ++index)
      EXPECT_EQ(ToolbarImage(index, scale).width(), 16 * scale) << index;
    EXPECT_TRUE(ResourceIcon(999, scale).isNull());
    EXPECT_TRUE(ToolbarImage(12, scale).isNull());
  }
}

}  // namespace
}  // namespace deskwand
