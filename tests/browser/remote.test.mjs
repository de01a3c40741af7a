// The browser remote as a phone's browser meets it: the real deskwand --serve
// between the desk simulator and headless Chromium. Every wait is bounded.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const DESKWAND = process.env.DESKWAND_BIN;
const DESKSIM = process.env.DESKSIM_BIN;
const OWN = "127.0.24.1";
const DESK = "127.0.24.2";
const PORT = 18424;
const PIN = "314159";
const W = 240, H = 268;

let puppeteer;
try {
  puppeteer = require("puppeteer-core");
} catch (e) {
  console.log("skipped: puppeteer-core is not installed (./run deps installs it)");
  process.exit(77);
}
if (!existsSync(CHROMIUM) || !DESKWAND || !DESKSIM) {
  console.log("skipped: Chromium or the programs are missing");
  process.exit(77);
}

const dir = mkdtempSync(path.join(tmpdir(), "deskwand-browser-"));
const eventsFile = path.join(dir, "events.jsonl");
let sim, serve, browser, pageAddress = "";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `check` every 50 ms for at most `ms`; its last value.
async function waitFor(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(50);
  }
}

function deskEvents(kind) {
  if (!existsSync(eventsFile)) return [];
  return readFileSync(eventsFile, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l))
    .filter((e) => e.event === kind);
}

function simCommand(line) {
  sim.stdin.write(line + "\n");
}

// A 240 x 268 picture with every 5-bit level of each channel somewhere.
function writePicture(file, seed) {
  const header = Buffer.from(`P6\n${W} ${H}\n255\n`);
  const rgb = Buffer.alloc(W * H * 3);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const o = 3 * (y * W + x);
      rgb[o] = (x * 8 + seed) & 0xff;
      rgb[o + 1] = (y * 8 + seed * 3) & 0xff;
      rgb[o + 2] = ((x ^ y) * 8 + seed * 7) & 0xff;
    }
  }
  writeFileSync(file, Buffer.concat([header, rgb]));
  return rgb;
}

// What the page must draw for a picture the desk shows: the desk's RGB555,
// the remote's RGB565, widened as the window widens it.
function expectedRgba(rgb) {
  const out = Buffer.alloc(W * H * 4);
  for (let i = 0; i < W * H; i++) {
    const r5 = rgb[3 * i] >> 3, g6 = (rgb[3 * i + 1] >> 3) << 1, b5 = rgb[3 * i + 2] >> 3;
    out[4 * i] = (r5 << 3) | (r5 >> 2);
    out[4 * i + 1] = (g6 << 2) | (g6 >> 4);
    out[4 * i + 2] = (b5 << 3) | (b5 >> 2);
    out[4 * i + 3] = 255;
  }
  return out;
}

async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById("screen");
    return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data);
  });
  return Buffer.from(data);
}

async function openPage(viewport = { width: 390, height: 844, isMobile: true, hasTouch: true }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.goto(pageAddress);
  await waitFor(() => page.evaluate(() => document.getElementById("state").dataset.state === "connected"),
                10000, "the page to show the desk connected");
  return page;
}

async function givePin(page, pin) {
  await page.type("#pin", pin);
  await page.click("#pin-go");
}

before(async () => {
  sim = spawn(DESKSIM, ["--address", DESK, "--no-heartbeat", "--quiet", "--log", eventsFile],
              { stdio: ["pipe", "ignore", "inherit"] });
  await sleep(300);
  serve = spawn(DESKWAND, ["--serve", "--address", OWN, "--connect", DESK, "--port", String(PORT),
                           "--pin", PIN],
                { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, DISPLAY: "", WAYLAND_DISPLAY: "" } });
  let out = "";
  serve.stdout.on("data", (d) => { out += d; });
  await waitFor(() => /Connected to/.test(out), 15000, "deskwand --serve to connect");
  pageAddress = out.match(/http:\/\/\S+/)[0];
  browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
});

after(async () => {
  if (browser) await browser.close();
  for (const child of [serve, sim]) {
    if (child && child.exitCode === null) {
      child.kill("SIGTERM");
      await Promise.race([new Promise((r) => child.once("exit", r)), sleep(5000)]);
      if (child.exitCode === null) child.kill("SIGKILL");
    }
  }
  if (!process.env.KEEP) rmSync(dir, { recursive: true, force: true });
  else console.log("kept", dir);
});

test("without the token, or with a wrong one, the server answers 403", async () => {
  const base = new URL(pageAddress);
  const wrong = pageAddress.replace(/\/[0-9a-f]{32}\//, "/" + "0".repeat(32) + "/");
  for (const url of [`http://${base.host}/`, wrong, wrong + "remote.js", `http://${base.host}/remote.js`]) {
    const response = await fetch(url);
    assert.equal(response.status, 403, url);
  }
  assert.equal((await fetch(pageAddress)).status, 200);
});

test("the canvas equals the desk's image, before and after updates", async () => {
  const page = await openPage();
  const first = writePicture(path.join(dir, "a.ppm"), 1);
  simCommand(`full ${path.join(dir, "a.ppm")}`);
  let want = expectedRgba(first);
  await waitFor(async () => (await canvasPixels(page)).equals(want), 10000, "the first image");
  // An update of the changed pixels only, in the desk's codes.
  const second = writePicture(path.join(dir, "b.ppm"), 2);
  for (let i = 0; i < 3 * W * 100; i++) second[i] = first[i];  // the top 100 rows stay
  writeFileSync(path.join(dir, "b.ppm"), Buffer.concat([Buffer.from(`P6\n${W} ${H}\n255\n`), second]));
  simCommand(`screen ${path.join(dir, "b.ppm")}`);
  want = expectedRgba(second);
  await waitFor(async () => (await canvasPixels(page)).equals(want), 10000, "the updated image");
  // A browser that comes later gets the whole current image at once.
  const late = await openPage({ width: 1024, height: 768, isMobile: true, hasTouch: true });
  await waitFor(async () => (await canvasPixels(late)).equals(want), 10000, "a new browser's image");
  // Whole-number scales that fit: a phone in portrait, a tablet in landscape.
  assert.equal(await page.evaluate(() => window.deskwandPage.scale()), 1);
  assert.equal(await late.evaluate(() => window.deskwandPage.scale()), 2);
  await page.close();
  await late.close();
});

test("a view-only browser's input never reaches the desk", async () => {
  const page = await openPage();
  const before = deskEvents("pen").length + deskEvents("button").length + deskEvents("key").length;
  // Past the page's own guard: straight onto its WebSocket, as a tampered page would.
  await page.evaluate(() => new Promise((resolve) => {
    const ws = new WebSocket(location.href.replace("http", "ws") + "ws");
    ws.onopen = () => {
      const ms = performance.now();
      for (const m of [{ t: "clock" }, { t: "pen-down", x: 10, y: 10 }, { t: "pen-up", x: 10, y: 10 },
                       { t: "button-down", code: 193 }, { t: "button-up", code: 193 },
                       { t: "char", code: 97 }]) ws.send(JSON.stringify({ ...m, ms }));
      setTimeout(() => { ws.close(); resolve(); }, 500);
    };
  }));
  await page.tap("#screen");
  await sleep(1000);
  assert.equal(deskEvents("pen").length + deskEvents("button").length + deskEvents("key").length, before);
  await page.close();
});

test("with the PIN, a touch tap reaches the desk as the pen", async () => {
  // A tablet: two CSS pixels a desk pixel, so the tap lands inside one.
  const page = await openPage({ width: 1024, height: 768, isMobile: true, hasTouch: true });
  await givePin(page, PIN);
  await waitFor(() => page.evaluate(() => window.deskwandPage.operates()), 5000, "operating");
  const box = await (await page.$("#screen")).boundingBox();
  const perPixel = box.width / W;
  await page.touchscreen.tap(box.x + 50.5 * perPixel, box.y + 60.5 * perPixel);
  const pens = await waitFor(() => { const p = deskEvents("pen"); return p.length >= 2 && p; }, 5000, "the pen");
  assert.deepEqual(pens.map((e) => [e.action, e.x, e.y]), [[2, 50, 60], [4, 50, 60]]);
  await page.close();
});

test("a held program button gives one long press", async () => {
  const page = await openPage();
  await givePin(page, PIN);
  await waitFor(() => page.evaluate(() => window.deskwandPage.operates()), 5000, "operating");
  const button = await page.$('#program-buttons button[data-code="193"]');
  const box = await button.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await sleep(900);
  await page.mouse.up();
  const presses = await waitFor(() => { const b = deskEvents("button"); return b.length >= 1 && b; }, 5000, "the button");
  await sleep(500);
  assert.equal(deskEvents("button").length, 1);
  assert.equal(presses[0].code, 0xc1);
  assert.equal(presses[0].held, 1);
  await page.close();
});

test("a browser that stops reading is dropped while the others keep drawing", async () => {
  const page = await openPage();
  const url = new URL(pageAddress);
  // A WebSocket client that takes the handshake and then never reads again.
  const stuck = net.connect({ host: url.hostname, port: Number(url.port) });
  let closed = false;
  stuck.on("close", () => { closed = true; });
  stuck.on("error", () => { closed = true; });
  await new Promise((r) => stuck.once("connect", r));
  stuck.write(`GET ${url.pathname}ws HTTP/1.1\r\nHost: ${url.host}\r\nUpgrade: websocket\r\n` +
              "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
              "Sec-WebSocket-Version: 13\r\n\r\n");
  await sleep(300);
  stuck.pause();
  simCommand("stream on");
  try {
    const drawnBefore = await page.evaluate(() => window.deskwandPage.framesDrawn());
    // A paused socket reads nothing, so it hears of the drop only when it
    // writes: an empty ping frame (masked, as a client's must be) now and then.
    const ping = Buffer.from([0x89, 0x80, 1, 2, 3, 4]);
    await waitFor(() => { if (!closed) stuck.write(ping, () => {}); return closed; }, 30000,
                  "the server to drop the browser that stopped reading");
    const drawn = await page.evaluate(() => window.deskwandPage.framesDrawn());
    assert.ok(drawn > drawnBefore + 10, `the reading page drew ${drawn - drawnBefore} frames`);
  } finally {
    simCommand("stream off");
    stuck.destroy();
  }
  await page.close();
});

test("five wrong PINs lock that browser out for a minute", async () => {
  const page = await openPage();
  const notes = [];
  for (let i = 0; i < 5; i++) {
    await givePin(page, "000000");
    notes.push(await waitFor(async () => {
      const t = await page.$eval("#pin-note", (e) => e.textContent);
      return t && t !== notes[notes.length - 1] ? t : null;
    }, 5000, "the answer to a wrong PIN"));
  }
  assert.match(notes[3], /1 more tries/);
  assert.match(notes[4], /Too many wrong PINs/);
  // Now even the right PIN is refused, and from a fresh page too.
  const other = await openPage();
  await givePin(other, PIN);
  await waitFor(async () => /Too many wrong PINs/.test(await other.$eval("#pin-note", (e) => e.textContent)),
                5000, "the lock-out");
  assert.equal(await other.evaluate(() => window.deskwandPage.operates()), false);
  await page.close();
  await other.close();
});
