// Screenshots of the page at a phone's and a tablet's size (a look by eye).
import { createRequire } from "node:module";
const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");
const b = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox"] });
const sizes = [["phone-portrait", 390, 844], ["phone-landscape", 844, 390], ["tablet-landscape", 1024, 768], ["tablet-portrait", 768, 1024]];
for (const [name, width, height] of sizes) {
  const p = await b.newPage();
  await p.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: Number(process.argv[4] || 1) });
  await p.goto(process.argv[2]);
  await new Promise((r) => setTimeout(r, 1500));
  console.log(name, await p.evaluate(() => window.deskwandPage.scale()));
  await p.screenshot({ path: `${process.argv[3]}/${name}.png` });
  await p.close();
}
await b.close();
