// Drives gallery pages in headless Chromium: the page loads offline without
// console errors or failed requests, shows one tile per part, the filter
// narrows the tiles by name, description and value as one types, a click
// opens the larger view, a symbol's footprint link leads to the footprint
// and back, and a screenshot is left for a person to look at. The time to
// the first paint and to apply a filter are printed for every page.
//
// Every "<stem>.html" in PINMORPH_GALLERY_DIR is checked against the part
// list beside it: "<stem>.parts.json" (an array of [name, source name,
// further searchable text]) or the conversion report "<stem>.report.json"
// (whose parts' further text is read from the page). Screenshots go to
// PINMORPH_BROWSER_OUT (default: the gallery folder).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import puppeteer from 'puppeteer-core';

const galleryDir = process.env.PINMORPH_GALLERY_DIR;
const outDir = process.env.PINMORPH_BROWSER_OUT || galleryDir;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The parts a page must show, as [name, source name] pairs in page order.
function expectedParts(stem) {
  const list = join(galleryDir, `${stem}.parts.json`);
  if (existsSync(list)) return JSON.parse(readFileSync(list, 'utf8'));
  const report = join(galleryDir, `${stem}.report.json`);
  if (existsSync(report)) return partsOfReport(JSON.parse(readFileSync(report, 'utf8')));
  return null;
}

// Footprints, symbols and failures of a conversion report, in that order.
function partsOfReport(report) {
  const pick = (list) => (Array.isArray(list) ? list : []);
  const named = (p) => [p.name ?? p.output ?? p.source_name ?? p.source, p.source_name ?? p.source ?? p.name];
  return [
    ...pick(report.footprints).map(named),
    ...pick(report.symbols).map(named),
    ...pick(report.failures).map((f) => [f.source_name ?? f.source, f.source_name ?? f.source]),
  ];
}

// Clicks the middle of the element `selector` names, as a person would:
// once it is in view, its place has held for two frames and nothing covers
// it. Tiles are laid out lazily (content-visibility), so an element that
// came into view a moment ago may still move.
async function clickSettled(page, selector) {
  await page.$eval(selector, (e) => e.scrollIntoView({ block: 'center' }));
  const point = await page.waitForFunction((sel) => new Promise((done) => {
    const element = document.querySelector(sel);
    const place = () => {
      const r = element.getClientRects()[0];
      return r ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;
    };
    const first = place();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const now = place();
      const held = first && now && first.x === now.x && first.y === now.y;
      done(held && element.contains(document.elementFromPoint(now.x, now.y)) ? now : false);
    }));
  }), { timeout: 10000 }, selector);
  const { x, y } = await point.jsonValue();
  await page.mouse.click(x, y);
}

function matching(parts, query) {
  const q = query.trim().toLowerCase();
  return parts.filter(([name, source, text]) =>
    `${name} ${source}`.toLowerCase().includes(q) || (text ?? '').toLowerCase().includes(q));
}

const pages = galleryDir && existsSync(galleryDir)
  ? readdirSync(galleryDir).filter((f) => f.endsWith('.html')).sort()
  : [];

describe('gallery pages', { skip: pages.length === 0 && 'no gallery pages to check' }, () => {
  let browser;
  let profile;

  before(async () => {
    profile = mkdtempSync(join(tmpdir(), 'pinmorph-chromium-'));
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`],
    });
  });

  after(async () => {
    if (browser) await browser.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
  });

  for (const file of pages) {
    const stem = file.slice(0, -'.html'.length);
    test(file, async (t) => {
      const parts = expectedParts(stem);
      assert.ok(parts, `no part list or report beside ${file}`);
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 900 });
      const problems = [];
      page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      page.on('requestfailed', (r) => problems.push(`failed: ${r.url()} ${r.failure()?.errorText}`));
      page.on('request', (r) => {
        if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) problems.push(`network: ${r.url()}`);
      });
      const url = pathToFileURL(resolve(galleryDir, file)).href;
      await page.goto(url, { waitUntil: 'load' });
      // The paint times, once the first contentful paint happened: the load
      // event of a large page can come before it.
      const paint = await page.evaluate(() => new Promise((done) => {
        const times = {};
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) times[e.name] = e.startTime;
          if ('first-contentful-paint' in times) done(times);
        }).observe({ type: 'paint', buffered: true });
        setTimeout(() => done(times), 10000);
      }));
      // A report's parts carry no description: the page's own text stands in.
      if (!existsSync(join(galleryDir, `${stem}.parts.json`))) {
        const texts = await page.$$eval('.tile', (els) => els.map((e) => e.getAttribute('data-text') ?? ''));
        parts.forEach((p, i) => { p[2] = texts[i]; });
      }

      await t.test('one tile per part, names shown as written', async () => {
        const names = await page.$$eval('.tile .name', (els) => els.map((e) => e.textContent));
        assert.deepEqual(names, parts.map(([name]) => name));
      });

      await t.test('every picture the page refers to exists', async () => {
        const refs = await page.$$eval('.tile img, .tile .views a',
          (els) => els.map((e) => e.getAttribute('src') ?? e.getAttribute('href')));
        for (const ref of new Set(refs)) {
          assert.ok(existsSync(fileURLToPath(new URL(ref, url))), `missing picture ${ref}`);
        }
      });

      await t.test('pictures load lazily', async () => {
        const [lazy, total, loaded, lastTop, lastLoaded] = await page.$$eval('.tile img', (imgs) => {
          const isLoaded = (i) => i.complete && i.naturalWidth > 0;
          const last = imgs[imgs.length - 1];
          return [imgs.filter((i) => i.loading === 'lazy').length, imgs.length,
            imgs.filter(isLoaded).length, last ? last.getBoundingClientRect().top : 0,
            last ? isLoaded(last) : false];
        });
        assert.equal(lazy, total, 'every picture is marked to load lazily');
        // Chromium loads lazy pictures up to a few thousand pixels below the
        // view (more on slow connections): one far beyond that waits.
        if (lastTop > 10000) {
          assert.ok(!lastLoaded, `the last picture, ${Math.round(lastTop)} px down, loaded at once`);
          assert.ok(loaded < total, `all ${total} pictures loaded at once`);
        }
        if (total > 0) {
          await page.waitForFunction(() => {
            const first = document.querySelector('.tile img');
            return first.complete && first.naturalWidth > 0;
          }, { timeout: 10000 });
        }
      });

      await t.test('the filter narrows the tiles by name, description and value as one types', async () => {
        const sample = parts.length ? parts[Math.floor(parts.length / 2)][0] : 'x';
        const described = parts.find((p) => p[2]);
        const words = described ? described[2].split(/\s+/).filter((w) => w.length > 2).slice(0, 2) : [];
        const queries = [sample.slice(0, 3), sample, sample.toUpperCase(), ...words, '<', '&', '"',
          '\u03a9', '\u96fb', 'no part is called this', ''];
        for (const query of queries) {
          await page.$eval('#filter', (el) => { el.value = ''; });
          await page.type('#filter', query);
          if (query === '') await page.$eval('#filter', (el) => el.dispatchEvent(new Event('input')));
          const shown = await page.$$eval('.tile:not([hidden]) .name', (els) => els.map((e) => e.textContent));
          assert.deepEqual(shown, matching(parts, query).map(([name]) => name), `query ${JSON.stringify(query)}`);
          const counter = await page.$eval('#shown', (el) => el.textContent);
          assert.match(counter, new RegExp(`^${shown.length} `), `counter for ${JSON.stringify(query)}`);
        }
      });

      await t.test('time to first paint and to apply a filter (printed, not judged)', async () => {
        // One keystroke's work: the filter and the layout it causes. The
        // figures depend on the machine and its load, so they are shown for
        // a person to compare, not held to a limit here.
        const [ms, visible, counter] = await page.evaluate(() => {
          const filter = document.getElementById('filter');
          let worst = 0;
          for (const q of ['a', 'ab', 'a', '']) {
            const start = performance.now();
            filter.value = q;
            filter.dispatchEvent(new Event('input'));
            void document.body.offsetHeight;
            worst = Math.max(worst, performance.now() - start);
          }
          return [worst, document.querySelectorAll('.tile:not([hidden])').length,
            document.getElementById('shown').textContent];
        });
        // Back at the empty filter, every part shows again.
        assert.equal(visible, parts.length);
        assert.equal(counter, `${parts.length} parts`);
        const shown = (entry) => (entry === undefined ? 'not recorded' : `${entry.toFixed(0)} ms`);
        t.diagnostic(`${file}: ${parts.length} parts; first paint ${shown(paint['first-paint'])}, `
          + `first contentful paint ${shown(paint['first-contentful-paint'])}; `
          + `filter applied in ${ms.toFixed(1)} ms (slowest of 4 keystrokes)`);
      });

      await t.test('a symbol links to its footprint and back', async (tt) => {
        const link = await page.$('.tile[id^="sym-"] a.jump');
        if (!link) return tt.skip('no symbol with a footprint of this library');
        // Even a footprint the filter hides is shown.
        const [symbolId, footprintId] = await page.$eval('.tile[id^="sym-"] a.jump',
          (a) => [a.closest('.tile').id, a.getAttribute('href').slice(1)]);
        await page.$eval('#filter', (el, q) => { el.value = q; el.dispatchEvent(new Event('input')); },
          await page.$eval(`#${symbolId} .name`, (e) => e.textContent));
        await clickSettled(page, `#${symbolId} a.jump`);
        assert.equal(await page.evaluate(() => document.activeElement.id), footprintId);
        assert.equal(await page.$eval(`#${footprintId}`, (e) => e.hidden), false);
        assert.equal(await page.$$eval('dialog#view[open]', (d) => d.length), 0);
        const back = await page.$$eval(`#${footprintId} .jumps a.jump, #${footprintId} .info a.jump`,
          (as) => as.map((a) => a.getAttribute('href')));
        assert.ok(back.includes(`#${symbolId}`), `${footprintId} does not link back to ${symbolId}`);
        await page.$eval('#filter', (el) => { el.value = ''; el.dispatchEvent(new Event('input')); });
      });

      await t.test('the header links to the report', async (tt) => {
        if (!existsSync(join(galleryDir, `${stem}.report.json`))) return tt.skip('no report');
        const href = await page.$eval('header a.report', (a) => a.getAttribute('href'));
        assert.ok(existsSync(fileURLToPath(new URL(href, url))), `missing report ${href}`);
      });

      await t.test('a click opens the larger view', async (tt) => {
        if (parts.length === 0) return tt.skip('no parts');
        await clickSettled(page, '.tile');
        await page.waitForSelector('dialog#view[open]');
        const title = await page.$eval('#view-title', (el) => el.textContent);
        assert.equal(title, parts[0][0]);
        await page.waitForFunction(() => [...document.querySelectorAll('#view-pictures img')]
          .every((i) => i.complete && i.naturalWidth > 0), { timeout: 10000 });
        await page.screenshot({ path: join(outDir, `${stem}-view.png`) });
        await page.keyboard.press('Escape');
        await page.waitForSelector('dialog#view:not([open])');

        // A symbol of several units or body styles shows every view.
        const many = await page.$$eval('.tile', (tiles) =>
          tiles.findIndex((t) => t.querySelectorAll('.views a').length > 1));
        if (many < 0) return;
        const views = await page.evaluate((i) => {
          const tile = document.querySelectorAll('.tile')[i];
          tile.scrollIntoView();
          tile.click();
          return tile.querySelectorAll('.views a').length;
        }, many);
        await page.waitForSelector('dialog#view[open]');
        assert.equal(await page.$$eval('#view-pictures img', (imgs) => imgs.length), views);
        await page.click('#view-close');
        await page.waitForSelector('dialog#view:not([open])');
      });

      await page.screenshot({ path: join(outDir, `${stem}.png`) });
      // Scrolling to the end loads the last pictures too.
      await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      await page.waitForNetworkIdle({ idleTime: 300, timeout: 10000 }).catch(() => {});
      await page.close();
      assert.deepEqual(problems, []);
    });
  }
});
