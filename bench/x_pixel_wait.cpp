// Waits until one pixel of an X screen shows a colour and prints when, as
// milliseconds since the epoch with a fraction: the window's side of the
// browser remote's bench, read the way the page's side is (a clock read the
// moment the pixel is there). A 1 x 1 GetImage is a single round trip to the
// X server, so a poll every 100 us sees the change within a fraction of a
// millisecond.
//
//   x_pixel_wait DISPLAY X Y RRGGBB TIMEOUT_MS
// Prints "ready" once connected (start the update after that), then the
// time, or "timeout" and exits 1.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

double EpochMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// The pixel as 0xRRGGBB, or -1 when it cannot be read.
long ReadPixel(xcb_connection_t* c, xcb_window_t root, int x, int y) {
  auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                              static_cast<int16_t>(y), 1, 1, ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
  if (!reply) return -1;
  long rgb = -1;
  // 24- and 32-bit visuals keep a pixel as B, G, R, X in memory.
  if (xcb_get_image_data_length(reply) >= 3) {
    const uint8_t* p = xcb_get_image_data(reply);
    rgb = (long{p[2]} << 16) | (long{p[1]} << 8) | p[0];
  }
  std::free(reply);
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: x_pixel_wait DISPLAY X Y RRGGBB TIMEOUT_MS\n");
    return 2;
  }
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(argv[1], &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x_pixel_wait: cannot open display %s\n", argv[1]);
    return 2;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const long want = std::strtol(argv[4], nullptr, 16);
  const double deadline = EpochMs() + std::atof(argv[5]);

  std::printf("ready\n");
  std::fflush(stdout);
  while (EpochMs() < deadline) {
    if (ReadPixel(c, root, x, y) == want) {
      std::printf("%.3f\n", EpochMs());
      xcb_disconnect(c);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::printf("timeout\n");
  xcb_disconnect(c);
  return 1;
}
