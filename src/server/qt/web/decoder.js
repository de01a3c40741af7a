// The desk's screen codes, decoded as the remote decodes them: little-endian
// 16-bit codes; a colour code (bit 15 clear) is one RGB555 pixel; 10 and a
// count (bits 15-14 = 10) repeat the last colour; 11 and a count skip pixels.
// Position and last colour start at 0 for every update; pixels beyond the
// image advance the position but are not stored.
"use strict";

const DESK_WIDTH = 240;
const DESK_HEIGHT = 268;
const DESK_PIXELS = DESK_WIDTH * DESK_HEIGHT;

function rgb555To565(c) {
  return ((c & 0x7fe0) << 1) | (c & 0x001f);
}

// Applies `codes` (a Uint8Array) to `screen` (a Uint16Array of RGB565
// pixels); returns the end position.
function applyScreenCodes(codes, screen) {
  const count = codes.length >> 1;
  let position = 0;
  let last = 0;
  for (let i = 0; i < count; i++) {
    const code = codes[2 * i] | (codes[2 * i + 1] << 8);
    if ((code & 0x8000) === 0) {
      last = rgb555To565(code);
      if (position < DESK_PIXELS) screen[position] = last;
      position++;
    } else if ((code & 0xc000) === 0xc000) {
      position += code & 0x3fff;
    } else {
      const end = Math.min(position + (code & 0x3fff), DESK_PIXELS);
      if (position < end) screen.fill(last, position, end);
      position += code & 0x3fff;
    }
  }
  return position;
}

// RGB565 to the canvas's RGBA, widening each channel by repeating its top
// bits, as the window's drawing of the same image does.
// One 32-bit RGBA word for each of the 65,536 codes, built once: a look-up a
// pixel instead of three channels' arithmetic and four byte stores.
let rgbaWords = null;
function rgbaWordTable() {
  if (rgbaWords) return rgbaWords;
  const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
  rgbaWords = new Uint32Array(65536);
  for (let c = 0; c < 65536; c++) {
    const r = (c >> 11) & 0x1f, g = (c >> 5) & 0x3f, b = c & 0x1f;
    const R = (r << 3) | (r >> 2), G = (g << 2) | (g >> 4), B = (b << 3) | (b >> 2);
    rgbaWords[c] = littleEndian ? ((255 << 24) | (B << 16) | (G << 8) | R) >>> 0
                                : ((R << 24) | (G << 16) | (B << 8) | 255) >>> 0;
  }
  return rgbaWords;
}

function toRgba(screen, rgba) {
  const table = rgbaWordTable();
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, DESK_PIXELS);
  for (let i = 0; i < DESK_PIXELS; i++) words[i] = table[screen[i]];
}

if (typeof module !== "undefined") module.exports = { applyScreenCodes, toRgba, DESK_PIXELS };
