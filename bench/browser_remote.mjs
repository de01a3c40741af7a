// The browser remote's figures (run by ./run bench with the release build):
// - an update's time to a page's canvas on loopback beside its time to the
//   window's screen, the same fill sent by the desk simulator to each;
// - the server's CPU and memory while 16 browsers watch the desk's full
//   update rate (the simulator's back-to-back stream).
// Usage: node bench/browser_remote.mjs BIN_DIR
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(new URL("../tests/browser/package.json", import.meta.url));
const puppeteer = require("puppeteer-core");
const bin = process.argv[2];
const ROUNDS = 30;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out: " + (typeof what === "function" ? what() : what));
    await sleep(2);
  }
}

// A fill colour as the remote shows it (RGB555 from the desk, widened from RGB565).
function shown(r, g, b) {
  const r5 = r >> 3, g6 = (g >> 3) << 1, b5 = b >> 3;
  return [(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)];
}
const colours = Array.from({ length: ROUNDS }, (_, i) => [(i * 37) & 0xf8, (i * 91 + 64) & 0xf8, (i * 53 + 128) & 0xf8]);
const hex = (c) => c.map((v) => v.toString(16).padStart(2, "0")).join("");

// The window's side: a watcher that reads the X screen's pixel the moment it
// changes and prints when (bench/x_pixel_wait), started before the update.
function watchPixel(display, x, y, rgb) {
  const watcher = spawn(`${bin}/../bench/x_pixel_wait`, [display, String(x), String(y), hex(rgb), "5000"]);
  let text = "";
  const lines = new Promise((resolve) => {
    watcher.stdout.on("data", (d) => { text += d; });
    watcher.on("exit", () => resolve(text));
  });
  const ready = waitFor(() => text.startsWith("ready\n"), 5000, "the pixel watcher");
  return { ready, seenAt: lines.then((t) => Number(t.split("\n")[1])) };
}

// Epoch milliseconds with a fraction, as the page stamps its draws.
const now = () => performance.timeOrigin + performance.now();

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}
function cpuTicks(pid) {
  const f = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(f[11]) + Number(f[12]);  // utime + stime
}
function rssKb(pid) {
  return Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]);
}

const children = [];
function start(cmd, args, opts = {}) {
  const child = spawn(cmd, args, { stdio: ["pipe", "pipe", "inherit"], ...opts });
  children.push(child);
  return child;
}
process.on("exit", () => children.forEach((c) => c.exitCode === null && c.kill("SIGTERM")));

const sim = start(`${bin}/deskwand-desk`, ["--address", "127.0.24.21", "--desks", "2", "--quiet",
                                               "--log", "/tmp/deskwand-bench-events.jsonl"]);
const xvfb = start("Xvfb", [":124", "-screen", "0", "640x480x24", "-noreset"], { stdio: "ignore" });
await sleep(800);
const window = start(`${bin}/deskwand`, ["--address", "127.0.24.20", "--connect", "127.0.24.22", "--settings", "/tmp/deskwand-bench-settings.db"],
                     { env: { ...process.env, DISPLAY: ":124", QT_QPA_PLATFORM: "xcb" } });
const serve = start(`${bin}/deskwand`, ["--serve", "--address", "127.0.24.20", "--connect", "127.0.24.21", "--port", "18524"],
                    { env: { ...process.env, DISPLAY: "" } });
let out = "";
serve.stdout.on("data", (d) => { out += d; });
await waitFor(() => /Connected to/.test(out), 15000, "deskwand --serve");
const address = out.match(/http:\/\/\S+/)[0];
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                         args: ["--no-sandbox", "--disable-gpu"] });
const page = await browser.newPage();
await page.goto(address);
await waitFor(() => page.evaluate(() => window.deskwandPage.framesDrawn() > 0), 10000, "the page");
await sleep(4000);  // the window connected and drew

// The view's pixel (5, 30): the face's 26-pixel bar above it, scale 1.
// Both sides are timed from the fill's command to a clock read when the
// pixel shows: the page's own stamp of its draw, the watcher's of the screen.
const toCanvas = [], toWindow = [];
for (const c of colours) {
  const want = shown(...c);
  await page.evaluate(() => { window.benchDraw = window.deskwandPage.nextDraw(); });
  let t0 = now();
  sim.stdin.write(`@127.0.24.21 fill ${hex(c)}\n`);
  const drawnAt = await page.evaluate(() => window.benchDraw);
  const drawn = await page.evaluate(() =>
    Array.from(document.getElementById("screen").getContext("2d").getImageData(5, 5, 1, 1).data.slice(0, 3)));
  if (drawn.join() !== want.join()) throw new Error(`the canvas shows ${drawn}, not ${want}`);
  toCanvas.push(drawnAt - t0);
  const watch = watchPixel(":124", 5, 30, want);
  await watch.ready;
  t0 = now();
  sim.stdin.write(`@127.0.24.22 fill ${hex(c)}\n`);
  const seenAt = await watch.seenAt;
  if (!Number.isFinite(seenAt)) throw new Error("the window never showed the fill");
  toWindow.push(seenAt - t0);
}
const canvasMs = median(toCanvas), windowMs = median(toWindow);
console.log(`update to canvas: median ${canvasMs.toFixed(1)} ms (${ROUNDS} fills; the page's own stamp of its draw, awaited without polling)`);
console.log(`update to window: median ${windowMs.toFixed(1)} ms (${ROUNDS} fills; the X screen's pixel read ` +
            `the moment it changes)`);
console.log(`canvas / window: ${(canvasMs / windowMs).toFixed(2)} (goal: at most 2)`);

// 16 browsers at the desk's full rate.
const pages = [page];
for (let i = 1; i < 16; i++) {
  const p = await browser.newPage();
  await p.goto(address);
  pages.push(p);
}
await sleep(1500);
const rssBefore = rssKb(serve.pid);
const counts = () => Promise.all(pages.map((p) => p.evaluate(() => window.deskwandPage.screenMessages())));
const ticksBefore = cpuTicks(serve.pid), countsBefore = await counts();
const t0 = Date.now();
sim.stdin.write("@127.0.24.21 stream on\n");
await sleep(10000);
sim.stdin.write("@127.0.24.21 stream off\n");
const seconds = (Date.now() - t0) / 1000;
sim.stdin.write("@127.0.24.21 stream count\n");
await sleep(500);
const streamed = readFileSync("/tmp/deskwand-bench-events.jsonl", "utf8").split("\n").filter(Boolean)
  .map((l) => JSON.parse(l)).filter((e) => e.event === "stream_count").pop();
const ticks = cpuTicks(serve.pid) - ticksBefore;
const rssAfter = rssKb(serve.pid);
// Pages in background tabs do not draw: what each received is what counts.
const received = (await counts()).map((n, i) => n - countsBefore[i]);
console.log(`16 browsers, ${seconds.toFixed(1)} s of the desk's stream: server CPU ` +
            `${(100 * ticks / 100 / seconds).toFixed(0)} % of one core, memory ${Math.round(rssBefore / 1024)} MB ` +
            `before, ${Math.round(rssAfter / 1024)} MB after; updates received a page: ` +
            `${Math.min(...received)} to ${Math.max(...received)} (${(median(received) / seconds).toFixed(0)} a second; ` +
            `the desk streamed ${streamed ? streamed.sent : "?"}, ${streamed ? (streamed.sent / seconds).toFixed(0) : "?"} a second; ` +
            `a page in a background tab reads slowly and gets whole images instead)`);
await browser.close();
for (const c of children) c.kill("SIGTERM");
await sleep(500);
process.exit(0);
