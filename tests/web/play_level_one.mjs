// Plays the first seconds of level 1 of the web build in headless Chromium through real pointer
// input: the menu's play button, two purchases, a merge by dragging one tower onto the other, the start.
// Then again on a touch screen of the same size with a finger: taps, a drag that merges, and a tap on
// the pause button that opens the pause screen, one on its "Save replay" that downloads the recording of
// the run, and one on Resume that closes it. The mouse run downloads one through window.cellkeep.saveRecording().
// The game's trace (console lines "cellkeep-trace {...}") says what happened; a screenshot must show
// the board. Prints one JSON line of figures (load time, frame time in play, download sizes).
//
// usage: node play_level_one.mjs DIST_DIR [--screenshot FILE]
// Chromium: $CELLKEEP_CHROMIUM, else chromium or chromium-browser on PATH.
// Exit status: 0 passed, 1 failed, 77 skipped (no build, or no playwright-core in node_modules, and
// CELLKEEP_REQUIRE_WEB unset).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const SKIP = 77;
const LOAD_TIMEOUT_MS = 90_000;
const STEP_TIMEOUT_MS = 30_000;
// A phone held upright, in CSS pixels.
const VIEWPORT = { width: 405, height: 720 };

const args = process.argv.slice(2);
const dist = args[0];
const screenshotFile = args.includes('--screenshot') ? args[args.indexOf('--screenshot') + 1] : null;

function fail(message) {
    console.error(`browser test: ${message}`);
    process.exit(1);
}

if (!dist) {
    fail('usage: node play_level_one.mjs DIST_DIR [--screenshot FILE]');
}
if (!fs.existsSync(path.join(dist, 'cellkeep.html'))) {
    if (process.env.CELLKEEP_REQUIRE_WEB) {
        fail(`no web build in ${dist} (run scripts/build-web)`);
    }
    console.log(`browser test: skipped, no web build in ${dist}`);
    process.exit(SKIP);
}

function findChromium() {
    if (process.env.CELLKEEP_CHROMIUM) {
        return process.env.CELLKEEP_CHROMIUM;
    }
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('which', [name], { encoding: 'utf8' }).trim();
        } catch {
            // not this one
        }
    }
    fail('no chromium on PATH (install Debian chromium or set CELLKEEP_CHROMIUM)');
}

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
};

// Serves the build folder on 127.0.0.1 only; names outside the folder are refused.
function serve(root) {
    const base = path.resolve(root);
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        const file = path.resolve(base, '.' + name);
        if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function downloadSizes(root) {
    const sizes = {};
    let compressed = 0;
    for (const name of ['cellkeep.js', 'cellkeep.wasm', 'cellkeep.data', 'cellkeep.html']) {
        const file = path.join(root, name);
        if (!fs.existsSync(file)) {
            continue;
        }
        const bytes = fs.readFileSync(file);
        const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
        sizes[name] = { bytes: bytes.length, gzip };
        compressed += gzip;
    }
    return { sizes, compressed };
}

// Loaded here, so that a checkout without the build or the test's node modules can still skip.
let chromium;
try {
    ({ chromium } = await import('playwright-core'));
} catch (error) {
    if (error.code !== 'ERR_MODULE_NOT_FOUND') {
        throw error;
    }
    const missing = 'the test\'s node modules are not installed (run npm ci in tests/web)';
    if (process.env.CELLKEEP_REQUIRE_WEB) {
        fail(missing);
    }
    console.log(`browser test: skipped, ${missing}`);
    process.exit(SKIP);
}
const server = await serve(dist);
const url = `http://127.0.0.1:${server.address().port}/cellkeep.html?trace`;
const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
        '--disable-gpu',
        '--enable-unsafe-swiftshader',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
    ],
});

const trace = [];
const pageErrors = [];
let exitStatus = 0;

// Waits for the download that save() starts and reads it as a recording of the run (docs/headless.md,
// "Recordings"): a generated file name, the scenario keys a replay needs, and the page's own trace so far
// (seen), line for line.
async function downloadedRecording(page, what, save, seen) {
    const download = page.waitForEvent('download', { timeout: STEP_TIMEOUT_MS });
    await save();
    const file = await download;
    const name = file.suggestedFilename();
    if (!/^cellkeep-run-\d{8}-\d{6}\.json$/.test(name)) {
        throw new Error(`${what}: the download is named ${name}`);
    }
    let doc;
    try {
        doc = JSON.parse(fs.readFileSync(await file.path(), 'utf8'));
    } catch (error) {
        throw new Error(`${what}: the download is not a JSON file: ${error.message}`);
    }
    for (const key of ['seed', 'dt', 'screen', 'progress', 'start', 'steps', 'trace', 'final']) {
        if (!(key in doc)) {
            throw new Error(`${what}: the recording has no "${key}"`);
        }
    }
    if (!doc.steps.some((s) => s.pointer === 'press') || !doc.steps.some((s) => 'frames' in s)) {
        throw new Error(`${what}: the recording's steps hold no pointer press or no frames`);
    }
    // The page's console lines may still be on their way.
    for (const end = Date.now() + STEP_TIMEOUT_MS; seen.length < doc.trace.length && Date.now() < end;) {
        await page.waitForTimeout(50);
    }
    if (doc.trace.length === 0 || doc.trace.length > seen.length) {
        throw new Error(`${what}: the recording has ${doc.trace.length} trace lines, the page showed ${seen.length}`);
    }
    const differs = doc.trace.findIndex((line, i) => JSON.stringify(line) !== JSON.stringify(seen[i]));
    if (differs >= 0) {
        throw new Error(`${what}: trace line ${differs + 1} of the recording is ${JSON.stringify(doc.trace[differs])}, ` +
            `the page showed ${JSON.stringify(seen[differs])}`);
    }
    return { name, steps: doc.steps.length, traceLines: doc.trace.length, final: doc.final };
}

// Level 1 on a phone-sized touch screen, by finger only (a fresh context: empty local storage). Touch
// points go through the browser's touch events, which the game sees as fingers.
async function playWithTouch() {
    const context = await browser.newContext({ viewport: VIEWPORT, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const events = [];
    const errors = [];
    page.on('console', (message) => {
        const text = message.text();
        if (text.startsWith('cellkeep-trace ')) {
            try {
                events.push(JSON.parse(text.slice('cellkeep-trace '.length)));
            } catch {
                errors.push(`unreadable trace line: ${text}`);
            }
        }
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    const waitFor = async (what, predicate, from = 0) => {
        const end = Date.now() + STEP_TIMEOUT_MS;
        while (Date.now() < end) {
            const found = events.slice(from).find(predicate);
            if (found) {
                return found;
            }
            if (errors.length) {
                throw new Error(`touch: page error while waiting for ${what}: ${errors.join('; ')}`);
            }
            await page.waitForTimeout(50);
        }
        throw new Error(`touch: no ${what} within ${STEP_TIMEOUT_MS / 1000} s; last events: ` +
            JSON.stringify(events.slice(-5)));
    };
    const pointOf = async (what) => {
        const end = Date.now() + STEP_TIMEOUT_MS;
        while (Date.now() < end) {
            const point = await page.evaluate((w) => window.cellkeep.screenPoint(w), what);
            if (point) {
                return point;
            }
            await page.waitForTimeout(50);
        }
        throw new Error(`touch: the page has no screen point for ${what}`);
    };
    const tap = async (what) => {
        const p = await pointOf(what);
        await page.touchscreen.tap(p.x, p.y);
    };
    const cdp = await context.newCDPSession(page);
    const finger = (type, p) => cdp.send('Input.dispatchTouchEvent',
        { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });

    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.scene === 'MainMenu_scene', null,
        { timeout: LOAD_TIMEOUT_MS });
    await tap('Canvas/PlayButton');
    await waitFor('level 1 in Init', (e) => e.ev === 'state' && e.state === 'Init');

    // One tap, one purchase: a tap must not also arrive as a mouse click.
    const mark = events.length;
    await tap('LevelInterface/Game/BuyButton');
    const first = await waitFor('the first purchase', (e) => e.ev === 'buy', mark);
    await tap('LevelInterface/Game/BuyButton');
    const second = await waitFor('the second purchase',
        (e) => e.ev === 'buy' && JSON.stringify(e.cell) !== JSON.stringify(first.cell), mark);
    await page.waitForTimeout(300);
    const buys = events.slice(mark).filter((e) => e.ev === 'buy').length;
    if (buys !== 2) {
        throw new Error(`touch: two taps on Buy bought ${buys} towers`);
    }

    // A finger drags the first tower onto the second.
    const from = await pointOf(`tower:${first.cell[0]},${first.cell[1]}`);
    // The dragged tower keeps its offset from the pointer, so the pointer goes where the other tower is.
    const to = await pointOf(`tower:${second.cell[0]},${second.cell[1]}`);
    const beforeDrag = events.length;
    await finger('touchStart', from);
    for (let i = 1; i <= 12; ++i) {
        await finger('touchMove', { x: from.x + (to.x - from.x) * i / 12, y: from.y + (to.y - from.y) * i / 12 });
        await page.waitForTimeout(16);
    }
    await finger('touchEnd', to);
    const merge = await waitFor('the merge', (e) => e.ev === 'merge', beforeDrag);
    if (JSON.stringify(merge.cell) !== JSON.stringify(second.cell)) {
        throw new Error(`touch: merged on ${JSON.stringify(merge.cell)}, dropped on ${JSON.stringify(second.cell)}`);
    }

    // The pause button opens the pause screen; its "Save replay" downloads the recording of the run so
    // far, the merge and the pause in it; Resume closes the screen.
    const beforePause = events.length;
    await tap('LevelInterface/Game/PauseButton');
    await waitFor('the pause', (e) => e.ev === 'time' && e.paused === true, beforePause);
    const saveReplay = await pointOf('LevelInterface/Pause/Window/SaveReplayButton');
    const recording = await downloadedRecording(page, 'touch: Save replay',
        () => page.touchscreen.tap(saveReplay.x, saveReplay.y), events);
    if (recording.final.state !== 'Init' && recording.final.state !== 'PrePlay' && recording.final.state !== 'Play') {
        throw new Error(`touch: the recording ends in the level state ${recording.final.state}`);
    }
    const resume = await pointOf('LevelInterface/Pause/Window/ResumeButton');
    await page.touchscreen.tap(resume.x, resume.y);
    await waitFor('the resume', (e) => e.ev === 'time' && e.paused === false, beforePause);
    if (errors.length) {
        throw new Error(`touch: page errors: ${errors.join('; ')}`);
    }
    await context.close();
    return { merged: merge.cell, paused: true, recording: { steps: recording.steps, traceLines: recording.traceLines } };
}
try {
    const context = await browser.newContext({ viewport: VIEWPORT });
    const page = await context.newPage();
    page.on('console', (message) => {
        const text = message.text();
        if (text.startsWith('cellkeep-trace ')) {
            try {
                trace.push(JSON.parse(text.slice('cellkeep-trace '.length)));
            } catch {
                pageErrors.push(`unreadable trace line: ${text}`);
            }
        }
    });
    page.on('pageerror', (error) => pageErrors.push(String(error)));

    // Resolves with the first trace event (from `from` on) that matches, in real time.
    const waitForEvent = async (what, predicate, from = 0) => {
        const end = Date.now() + STEP_TIMEOUT_MS;
        while (Date.now() < end) {
            const found = trace.slice(from).find(predicate);
            if (found) {
                return found;
            }
            if (pageErrors.length) {
                throw new Error(`page error while waiting for ${what}: ${pageErrors.join('; ')}`);
            }
            await page.waitForTimeout(50);
        }
        throw new Error(`no ${what} within ${STEP_TIMEOUT_MS / 1000} s; last events: ` +
            JSON.stringify(trace.slice(-5)));
    };
    const pointOf = async (what) => {
        const end = Date.now() + STEP_TIMEOUT_MS;
        while (Date.now() < end) {
            const point = await page.evaluate((w) => window.cellkeep.screenPoint(w), what);
            if (point) {
                return point;
            }
            await page.waitForTimeout(50);
        }
        throw new Error(`the page has no screen point for ${what}`);
    };
    const click = async (what) => {
        const p = await pointOf(what);
        await page.mouse.click(p.x, p.y);
    };

    const started = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => ['running', 'error'].includes(document.body.dataset.state),
        null, { timeout: LOAD_TIMEOUT_MS });
    if (await page.evaluate(() => document.body.dataset.state) === 'error') {
        throw new Error(`the page reports an error: ${pageErrors.join('; ')}`);
    }
    const firstFrameMs = await page.evaluate(() => window.cellkeepFirstFrameMs);
    const loadedMs = Date.now() - started;
    await page.waitForFunction(() => document.body.dataset.scene === 'MainMenu_scene', null,
        { timeout: STEP_TIMEOUT_MS });

    // The menu's play button loads level 1 after the transition.
    await click('Canvas/PlayButton');
    await waitForEvent('level 1 in Init', (e) => e.ev === 'state' && e.state === 'Init');

    // Two purchases: the tutorial's two towers.
    const mark = trace.length;
    await click('LevelInterface/Game/BuyButton');
    const first = await waitForEvent('the first purchase', (e) => e.ev === 'buy', mark);
    await click('LevelInterface/Game/BuyButton');
    const second = await waitForEvent('the second purchase',
        (e) => e.ev === 'buy' && JSON.stringify(e.cell) !== JSON.stringify(first.cell), mark);

    // Drag the first tower onto the second with the mouse, in steps as a finger would.
    const from = await pointOf(`tower:${first.cell[0]},${first.cell[1]}`);
    // The dragged tower keeps its offset from the pointer, so the pointer goes where the other tower is.
    const to = await pointOf(`tower:${second.cell[0]},${second.cell[1]}`);
    const beforeDrag = trace.length;
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 12 });
    await page.mouse.up();
    const merge = await waitForEvent('the merge', (e) => e.ev === 'merge', beforeDrag);
    if (JSON.stringify(merge.cell) !== JSON.stringify(second.cell)) {
        throw new Error(`merged on ${JSON.stringify(merge.cell)}, dropped on ${JSON.stringify(second.cell)}`);
    }
    const towers = await page.evaluate(() => window.cellkeep.towers());
    if (towers.length !== 1 || towers[0].tier !== 2) {
        throw new Error(`after the merge the board holds ${JSON.stringify(towers)}`);
    }
    // The page's saveRecording() offers the same download.
    const saved = await downloadedRecording(page, 'saveRecording()',
        () => page.evaluate(() => { if (!window.cellkeep.saveRecording()) throw new Error('saveRecording() refused'); }),
        trace);
    if (!saved.final.towers || saved.final.towers.length !== 1) {
        throw new Error(`saveRecording(): the recording's final snapshot holds towers ${JSON.stringify(saved.final.towers)}`);
    }

    // The tutorial shows the start-wave button after the merge; start, and watch the first enemies.
    await click('LevelInterface/Game/StartWaveButton');
    await waitForEvent('the level in Play', (e) => e.ev === 'state' && e.state === 'Play', beforeDrag);
    const playMark = trace.length;
    await waitForEvent('the first enemy', (e) => e.ev === 'spawn', playMark);
    await page.waitForTimeout(3000);
    const frames = await page.evaluate(() => window.cellkeep.frameStats());

    const shot = await page.screenshot({ type: 'png' });
    if (screenshotFile) {
        fs.writeFileSync(screenshotFile, shot);
    }
    // The board fills the middle of the picture: most of it is not the clear colour of the corner, and
    // the cells give it more than one colour.
    const look = await page.evaluate(async (base64) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        const { data, width, height } = g.getImageData(0, 0, image.width, image.height);
        const at = (x, y) => data.slice((y * width + x) * 4, (y * width + x) * 4 + 3);
        const corner = at(2, Math.floor(height * 0.2));
        let different = 0;
        let total = 0;
        const colours = new Set();
        for (let y = Math.floor(height * 0.3); y < height * 0.7; y += 4) {
            for (let x = Math.floor(width * 0.25); x < width * 0.75; x += 4) {
                const p = at(x, y);
                const d = Math.abs(p[0] - corner[0]) + Math.abs(p[1] - corner[1]) + Math.abs(p[2] - corner[2]);
                different += d > 40 ? 1 : 0;
                total += 1;
                colours.add(`${p[0] >> 5},${p[1] >> 5},${p[2] >> 5}`);
            }
        }
        return { boardShare: different / total, colours: colours.size };
    }, shot.toString('base64'));
    if (look.boardShare < 0.6 || look.colours < 3) {
        throw new Error(`the screenshot does not show the board: ${JSON.stringify(look)}`);
    }

    // Progress and analytics live in the page's local storage and survive a reload.
    const storedBefore = await page.evaluate(() => Object.keys(localStorage).length);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === 'running', null, { timeout: LOAD_TIMEOUT_MS });
    const storedAfter = await page.evaluate(() => Object.keys(localStorage).length);
    if (storedBefore === 0 || storedAfter < storedBefore) {
        throw new Error(`local storage held ${storedBefore} keys before the reload and ${storedAfter} after`);
    }
    if (pageErrors.length) {
        throw new Error(`page errors: ${pageErrors.join('; ')}`);
    }
    await context.close();

    const touch = await playWithTouch();

    const { sizes, compressed } = downloadSizes(dist);
    console.log(JSON.stringify({
        passed: true,
        firstFrameMs: Math.round(firstFrameMs),
        loadedMs,
        playFrameMeanMs: frames.meanMs,
        playFrameP95Ms: frames.p95Ms,
        look,
        touch,
        downloadGzipBytes: compressed,
        sizes,
    }));
} catch (error) {
    console.error(`browser test: ${error.message}`);
    exitStatus = 1;
} finally {
    await browser.close();
    server.close();
}
process.exit(exitStatus);
