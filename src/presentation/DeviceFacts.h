#pragma once
// Facts about the device, fixed at start-up before any worker thread runs and
// read-only afterwards (so they need no lock). Here they come from the face
// size and scale; tests inject any device to reach every start-up message and
// every drawing path.
#include <cstdint>
#include <string>
#include <string_view>

namespace deskwand {

// The display properties as the game display interface reports them.
struct DisplayProperties {
  uint32_t cxWidth = 240;
  uint32_t cyHeight = 320;
  int32_t cbxPitch = 2;    // bytes from one pixel to the next on a row
  int32_t cbyPitch = 480;  // bytes from one row to the next
  uint32_t cBPP = 16;
  uint32_t ffFormat = 0;
};

struct DeviceFacts {
  DisplayProperties displayProps;
  // The screen size in pixels as the system metrics give it (logical).
  uint32_t screenWidth = 240;
  uint32_t screenHeight = 320;
  // The manufacturer's information text (UTF-8).
  std::string oemInfo = "Deskwand";
  uint32_t osMajor = 5;
  uint32_t osMinor = 1;
  // Set at start-up from oemInfo: the device family with its display memory
  // at a fixed address.
  uint32_t isIpaqH3800 = 0;
  // Size of the physical frame buffer, read when the main window is created.
  uint32_t physWidth = 240;
  uint32_t physHeight = 320;

  // Version 4.21 or later and a frame buffer of more than 240 x 320 pixels.
  bool HighResolution() const;

  // This desktop's device: a 240 x 320 face (scale 1) or a 480 x 640 frame
  // buffer in high-resolution mode (scale 2), reporting version 5.1.
  static DeviceFacts ForScale(int scale);
};

// True when the OEM text, upper-cased, contains "COMPAQ", "IPAQ" and "H3800".
bool NamesIpaqH3800(std::string_view oemInfo);

// The three ways of putting the desk screen into display memory.
enum class DrawPath { FixedAddress, Gapi, RawFrameBuffer };
DrawPath SelectDrawPath(const DeviceFacts& facts);

}  // namespace deskwand
