// Build tool: writes the drawings given on its command line (x1/NAME.png and
// x2/NAME.png) as C++ arrays of premultiplied ARGB32 pixels, the pixel format
// a pixmap keeps. The program then shows them without an image decoder: no
// PNG library or image-format plugins in its memory at start.
//   embed_bitmaps OUT.cpp PNG...
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: embed_bitmaps OUT.cpp PNG...\n");
    return 2;
  }
  std::string out =
      "// Written by embed_bitmaps from the PNG drawings; not edited by hand.\n"
      "#include \"resources/main/EmbeddedBitmap.h\"\n\n"
      "namespace deskwand {\nnamespace {\n";
  std::string table;
  for (int i = 2; i < argc; ++i) {
    const QFileInfo file(QString::fromLocal8Bit(argv[i]));
    const QString folder = file.dir().dirName();  // x1 or x2
    const QImage image =
        QImage(file.filePath()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || (folder != QLatin1String("x1") && folder != QLatin1String("x2"))) {
      std::fprintf(stderr, "embed_bitmaps: %s is no x1/ or x2/ drawing\n", argv[i]);
      return 1;
    }
    const std::string array = "kPixels" + std::to_string(i - 2);
    out += "const uint32_t " + array + "[] = {";
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x, ++n) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%08x,", line[x]);
        out += (n % 8 == 0 ? "\n    " : " ") + std::string(word);
      }
    }
    out += "\n};\n";
    table += "    {\"" + file.completeBaseName().toStdString() + "\", " +
             folder.mid(1).toStdString() + ", " + std::to_string(image.width()) + ", " +
             std::to_string(image.height()) + ", " + array + "},\n";
  }
  out += "}  // namespace\n\nconst EmbeddedBitmap kEmbeddedBitmaps[] = {\n" + table +
         "};\nconst size_t kEmbeddedBitmapCount = std::size(kEmbeddedBitmaps);\n\n"
         "}  // namespace deskwand\n";
  FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "embed_bitmaps: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
