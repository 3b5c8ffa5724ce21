// Plays the first seconds of level 1 of the web build in headless Chromium through real pointer
// input: the menu's play button, two purchases, a merge by dragging one tower onto the other, the start.
// The page is served from a sub-path, as an app: its manifest and icons must make it installable, its
// service worker must cache the whole build. Then, with no network, the same level on a touch screen of
// the same size with a finger: taps, a drag that merges, and a tap on the pause button that opens the
// pause screen, one on its "Save replay" that downloads the recording of the run, one on Resume that
// closes it, and the start. The mouse run downloads one through window.cellkeep.saveRecording(). Then a
// second build on the server must replace the first one's cache whole, and a phone held sideways with a
// notch must keep the game inside its safe area and still play.
// The game's trace (console lines "cellkeep-trace {...}") says what happened; a screenshot must show
// the board. Prints one JSON line of figures (first frame cold and warm, frame time in play, sizes).
//
// usage: node play_level_one.mjs DIST_DIR [--screenshot FILE]
// Chromium: $CELLKEEP_CHROMIUM, else chromium or chromium-browser on PATH.
// Exit status: 0 passed, 1 failed, 77 skipped (no build, or no playwright-core in node_modules, and
// CELLKEEP_REQUIRE_WEB unset).
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const SKIP = 77;
const LOAD_TIMEOUT_MS = 90_000;
const STEP_TIMEOUT_MS = 30_000;
// A phone held upright, in CSS pixels.
const VIEWPORT = { width: 405, height: 720 };
// The same phone sideways, with its notch on the left and rounded corners: insets in CSS pixels.
const SIDEWAYS = { width: 844, height: 390 };
const SIDEWAYS_INSETS = { top: 12, right: 47, bottom: 21, left: 47 };
// Where the site is served: a folder of the server, not its root.
const SUB_PATH = '/play/cellkeep/';
const WORKER = 'sw.js';
const SOURCE_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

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

// The MIME types docs/web.md asks a server for.
const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};

// Serves a build folder (site.root, which the test may switch) under SUB_PATH on 127.0.0.1 only; names
// outside the folder are refused. The service worker's script is never cached by HTTP, as docs/web.md
// asks of a server. While site.down is set it drops every connection, as a network that is gone (the
// browser's offline mode does not cover a service worker's own update checks).
function serve(site) {
    const server = http.createServer((request, response) => {
        if (site.down) {
            site.refused.push(request.url);
            request.socket.destroy();
            return;
        }
        const pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        const base = path.resolve(site.root);
        const name = pathname.startsWith(SUB_PATH) ? pathname.slice(SUB_PATH.length) || 'index.html' : null;
        const file = name === null ? '' : path.resolve(base, name);
        if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404);
            response.end();
            return;
        }
        site.requests.push(name);
        const headers = { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' };
        if (name === WORKER) {
            headers['Cache-Control'] = 'no-cache';
        }
        response.writeHead(200, headers);
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The files of a build folder (the worker aside) by name, with the digests of their bytes.
function buildFiles(root) {
    const files = {};
    for (const name of fs.readdirSync(root)) {
        if (name !== WORKER && fs.statSync(path.join(root, name)).isFile()) {
            files[name] = sha256(fs.readFileSync(path.join(root, name)));
        }
    }
    return files;
}

// The cache of the build in root, served from SUB_PATH.
function cacheNameOf(root) {
    const match = /const BUILD = "([^"]+)"/.exec(fs.readFileSync(path.join(root, WORKER), 'utf8'));
    if (!match) {
        throw new Error(`${root}/${WORKER} names no build`);
    }
    return `${match[1]} ${SUB_PATH}`;
}

// A second build of the game: the first one's files, with the page, the game's script and its wasm
// changed (a comment, a custom section), and its own service worker from web/service_worker.py.
function makeSecondBuild(first) {
    const second = fs.mkdtempSync(path.join(os.tmpdir(), 'cellkeep-second-build-'));
    for (const name of fs.readdirSync(first)) {
        fs.copyFileSync(path.join(first, name), path.join(second, name));
    }
    for (const name of ['cellkeep.html', 'index.html']) {
        const file = path.join(second, name);
        fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace('</html>', '<!-- the second build -->\n</html>'));
    }
    fs.appendFileSync(path.join(second, 'cellkeep.js'), '\n// the second build\n');
    // A custom section (id 0): its size, the name's length, the name, no payload.
    const name = Buffer.from('second');
    fs.appendFileSync(path.join(second, 'cellkeep.wasm'), Buffer.from([0, name.length + 1, name.length, ...name]));
    execFileSync('python3', [path.join(SOURCE_ROOT, 'web', 'service_worker.py'), second]);
    return second;
}

// Every file of the site as scripts/build-web lists it (index.html is a copy of cellkeep.html).
function downloadSizes(root) {
    const sizes = {};
    let compressed = 0;
    for (const name of fs.readdirSync(root).sort()) {
        const file = path.join(root, name);
        if (name === 'index.html' || !fs.statSync(file).isFile()) {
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
const site = { root: dist, requests: [], down: false, refused: [] };
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}${SUB_PATH}`;
const url = `${base}cellkeep.html?trace`;
const secondBuild = makeSecondBuild(dist);
const CHROMIUM_ARGS = [
    '--disable-gpu',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
];
const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: CHROMIUM_ARGS });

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

// Lines the game writes to the console about itself ("cellkeep: ...").
function watchMessages(page, into) {
    page.on('console', (message) => {
        if (message.text().startsWith('cellkeep: ')) {
            into.push(message.text());
        }
    });
}

const waitUntil = async (what, predicate, timeout = STEP_TIMEOUT_MS) => {
    for (const end = Date.now() + timeout; Date.now() < end;) {
        try {
            const value = await predicate();
            if (value) {
                return value;
            }
        } catch {
            // a page that navigates away part way: try again
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`${what} within ${timeout / 1000} s`);
};

async function waitForGame(page, what) {
    await page.waitForFunction(() => ['running', 'error'].includes(document.body.dataset.state), null,
        { timeout: LOAD_TIMEOUT_MS });
    if (await page.evaluate(() => document.body.dataset.state) === 'error') {
        throw new Error(`${what}: the page reports an error: ${await page.evaluate(() => document.getElementById('status').textContent)}`);
    }
    return page.evaluate(() => window.cellkeepFirstFrameMs);
}

// The page as an app, once it ran: its manifest's fields and icons as Chromium reads them, no reason
// not to install it, and a service worker for the folder whose one cache holds the whole build.
async function checkApp(page) {
    const cdp = await page.context().newCDPSession(page);
    const { url: manifestUrl, errors: manifestErrors, data } = await cdp.send('Page.getAppManifest');
    if (!manifestUrl || manifestErrors.length || !data) {
        throw new Error(`app: the manifest ${manifestUrl} does not read: ${JSON.stringify(manifestErrors)}`);
    }
    const manifest = JSON.parse(data);
    const want = { name: 'Cellkeep', short_name: 'Cellkeep', display: 'standalone', orientation: 'portrait' };
    for (const [key, value] of Object.entries(want)) {
        if (manifest[key] !== value) {
            throw new Error(`app: the manifest's ${key} is ${JSON.stringify(manifest[key])}, not ${JSON.stringify(value)}`);
        }
    }
    if (new URL(manifest.start_url, manifestUrl).href !== base) {
        throw new Error(`app: the manifest starts at ${manifest.start_url}, not the folder ${base}`);
    }
    for (const key of ['theme_color', 'background_color']) {
        if (!/^#[0-9a-f]{6}$/i.test(manifest[key] ?? '')) {
            throw new Error(`app: the manifest's ${key} is ${JSON.stringify(manifest[key])}`);
        }
    }
    // Each icon is a PNG of the size it claims; 192 and 512 for any use, and a maskable one.
    const icons = await page.evaluate(async ({ list, from }) => Promise.all(list.map(async (icon) => {
        const response = await fetch(new URL(icon.src, from));
        const image = new Image();
        image.src = URL.createObjectURL(await response.blob());
        await image.decode();
        return { ...icon, type: response.headers.get('content-type'), width: image.naturalWidth, height: image.naturalHeight };
    })), { list: manifest.icons ?? [], from: manifestUrl });
    for (const icon of icons) {
        if (icon.type !== 'image/png' || icon.sizes !== `${icon.width}x${icon.height}`) {
            throw new Error(`app: the icon ${icon.src} is ${icon.type} ${icon.width}x${icon.height}, it says ${icon.sizes}`);
        }
    }
    const has = (size, purpose) => icons.some((i) => i.sizes === size && (i.purpose ?? 'any').split(' ').includes(purpose));
    if (!has('192x192', 'any') || !has('512x512', 'any') || !icons.some((i) => (i.purpose ?? '').includes('maskable'))) {
        throw new Error(`app: the icons are ${JSON.stringify(icons)}`);
    }
    // The worker controls the page once it has cached the build.
    const worker = await waitUntil('app: no service worker controls the page', () => page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return navigator.serviceWorker.controller && registration?.active
            ? { scope: registration.scope, script: registration.active.scriptURL } : null;
    }));
    if (worker.scope !== base || worker.script !== `${base}${WORKER}`) {
        throw new Error(`app: the service worker is ${JSON.stringify(worker)}, not ${base}${WORKER} for ${base}`);
    }
    const cached = await cacheContents(page);
    checkCache(cached, dist, 'app');
    await cdp.detach();
    return { icons: icons.length, cache: Object.keys(cached)[0] };
}

// Chromium's own judgement of whether the page installs as an app, in a profile of its own (the test's
// other contexts are incognito ones, in which nothing installs).
async function checkInstallable() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cellkeep-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(), headless: true, args: CHROMIUM_ARGS, viewport: VIEWPORT,
    });
    try {
        const page = context.pages()[0] ?? await context.newPage();
        await page.goto(base);
        await waitForGame(page, 'install');
        const cdp = await context.newCDPSession(page);
        const errors = await waitUntil('install: Chromium would not install it', async () => {
            const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
            return installabilityErrors.length === 0 ? [] : null;
        });
        return errors.length === 0;
    } catch (error) {
        const cdp = await context.newCDPSession(context.pages()[0]);
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors').catch(() => ({}));
        throw new Error(`${error.message}: ${JSON.stringify(installabilityErrors)}`);
    } finally {
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

// The page's caches: name → {file name → digest of its bytes}.
async function cacheContents(page) {
    return page.evaluate(async (folder) => {
        const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
        const result = {};
        for (const name of await caches.keys()) {
            const cache = await caches.open(name);
            result[name] = {};
            for (const request of await cache.keys()) {
                const response = await cache.match(request);
                result[name][request.url.replace(folder, '')] = hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
            }
        }
        return result;
    }, base);
}

// One cache, named for the build in root, holding exactly its files, byte for byte.
function checkCache(cached, root, what) {
    const name = cacheNameOf(root);
    if (JSON.stringify(Object.keys(cached)) !== JSON.stringify([name])) {
        throw new Error(`${what}: the caches are ${JSON.stringify(Object.keys(cached))}, not only ${name}`);
    }
    const files = buildFiles(root);
    const entries = cached[name];
    for (const [file, digest] of Object.entries(files)) {
        if (entries[file] !== digest) {
            throw new Error(`${what}: the cache's ${file} is ${entries[file] ? 'not the build\'s' : 'missing'}`);
        }
    }
    if (Object.keys(entries).length !== Object.keys(files).length) {
        throw new Error(`${what}: the cache holds ${Object.keys(entries).sort()}, the build ${Object.keys(files).sort()}`);
    }
}

// Level 1 on a phone-sized touch screen, by finger only, in its own context (empty local storage) in
// which the player has progress from an earlier visit. The first visit caches the game; then, with no
// network, a reload starts it from the cache and the level is played. Touch points go through the
// browser's touch events, which the game sees as fingers.
async function playWithTouch() {
    const context = await browser.newContext({ viewport: VIEWPORT, hasTouch: true, isMobile: true });
    await context.addInitScript(() => {
        if (localStorage.getItem('cellkeep.level') === null) {
            localStorage.setItem('cellkeep.level', '1');
        }
    });
    const page = await context.newPage();
    const events = [];
    const errors = [];
    const messages = [];
    watchMessages(page, messages);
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

    // The folder's own address (index.html), then once the service worker holds the build, offline.
    await page.goto(`${base}?trace`);
    await waitForGame(page, 'touch');
    await waitUntil('touch: no service worker controls the page',
        () => page.evaluate(() => !!navigator.serviceWorker.controller));
    const persisted = await waitUntil('touch: nothing said whether storage persists',
        () => messages.find((m) => /persistent storage|cannot be asked/.test(m)));
    await context.setOffline(true);
    site.down = true;
    const requestsOnline = site.requests.length;
    events.length = 0;
    await page.reload();
    const warmFirstFrameMs = await waitForGame(page, 'touch, offline');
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
    // The level runs: the wave starts and the first enemy walks.
    const beforeStart = events.length;
    await tap('LevelInterface/Game/StartWaveButton');
    await waitFor('the first enemy', (e) => e.ev === 'spawn', beforeStart);
    if (errors.length) {
        throw new Error(`touch: page errors: ${errors.join('; ')}`);
    }
    if (site.requests.length !== requestsOnline) {
        throw new Error(`touch: offline, the server served ${site.requests.slice(requestsOnline)}`);
    }
    site.down = false;
    await context.close();
    return {
        merged: merge.cell, paused: true, offline: true, warmFirstFrameMs: Math.round(warmFirstFrameMs),
        offlineRequestsRefused: site.refused.length, persistentStorage: persisted, recording: { steps: recording.steps, traceLines: recording.traceLines },
    };
}

// The server now has the second build. The next visit installs its worker, whose cache replaces the
// first build's whole; from then on every file the page gets is the second build's. The server has the
// first build again afterwards.
async function secondBuildReplacesTheFirst(page) {
    // Chromium's view of the workers: the first build's is known, the second's will be a new version.
    const cdp = await page.context().newCDPSession(page);
    const versions = new Map();
    cdp.on('ServiceWorker.workerVersionUpdated', ({ versions: list }) => {
        for (const v of list) {
            versions.set(v.versionId, v.status);
        }
    });
    await cdp.send('ServiceWorker.enable');
    await page.waitForTimeout(200);
    const known = new Set(versions.keys());
    site.root = secondBuild;
    const served = [];
    page.on('response', async (response) => {
        const name = response.url().replace(base, '').split('?')[0] || 'index.html';
        try {
            served.push({ name, digest: sha256(await response.body()) });
        } catch {
            // a response of a page that went away
        }
    });
    // A visit (the page asks the worker to look for a new build), then the player leaves: Chromium
    // puts an update off while a busy page of its scope runs, and carries it out once it is left.
    await page.reload();
    await waitForGame(page, 'update');
    await page.goto('about:blank');
    await waitUntil('update: the second build\'s worker never became active',
        () => [...versions].some(([id, status]) => !known.has(id) && status === 'activated'), LOAD_TIMEOUT_MS);
    await cdp.detach();
    served.length = 0;
    // The next visit: the second build's cache only, every file from it.
    await page.goto(url);
    await waitUntil('update: the caches never became the second build\'s alone', async () => {
        const names = await page.evaluate(() => caches.keys());
        return names.length === 1 && names[0] === cacheNameOf(secondBuild);
    });
    await waitForGame(page, 'update');
    checkCache(await cacheContents(page), secondBuild, 'update');
    const first = buildFiles(dist);
    const second = buildFiles(secondBuild);
    const changed = Object.keys(second).filter((name) => second[name] !== first[name]);
    for (const { name, digest } of served) {
        if (name in second && digest !== second[name]) {
            throw new Error(`update: the page got ${name} of ${digest === first[name] ? 'the first build' : 'no build'}`);
        }
    }
    for (const name of ['cellkeep.html', 'cellkeep.js', 'cellkeep.wasm']) {
        if (!served.some((r) => r.name === name)) {
            throw new Error(`update: the page never got ${name}; it got ${served.map((r) => r.name)}`);
        }
    }
    site.root = dist;
    return { cache: cacheNameOf(secondBuild), changedFiles: changed.length, served: served.length };
}

// A phone held sideways with a notch: the canvas fills the safe area only, the menu's full screen
// button sits inside it and works, and the game plays there (a tap on Play, one on Buy).
async function playSideways() {
    const context = await browser.newContext({ viewport: SIDEWAYS, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const events = [];
    page.on('console', (message) => {
        if (message.text().startsWith('cellkeep-trace ')) {
            events.push(JSON.parse(message.text().slice('cellkeep-trace '.length)));
        }
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: SIDEWAYS_INSETS });
    await page.goto(url);
    await waitForGame(page, 'sideways');
    await page.waitForFunction(() => document.body.dataset.scene === 'MainMenu_scene', null, { timeout: STEP_TIMEOUT_MS });
    const layout = await page.evaluate(() => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
        const canvas = document.getElementById('canvas');
        return { canvas: rect(canvas), drawable: [canvas.width, canvas.height], ratio: devicePixelRatio,
            button: rect(document.getElementById('fullscreen')),
            buttonShown: getComputedStyle(document.getElementById('fullscreen')).display !== 'none' };
    });
    const safe = { left: SIDEWAYS_INSETS.left, top: SIDEWAYS_INSETS.top, right: SIDEWAYS.width - SIDEWAYS_INSETS.right,
        bottom: SIDEWAYS.height - SIDEWAYS_INSETS.bottom };
    const near = (a, b) => Math.abs(a - b) <= 1;
    if (!['left', 'top', 'right', 'bottom'].every((k) => near(layout.canvas[k], safe[k]))) {
        throw new Error(`sideways: the canvas covers ${JSON.stringify(layout.canvas)}, the safe area is ${JSON.stringify(safe)}`);
    }
    const width = Math.round((safe.right - safe.left) * layout.ratio);
    const height = Math.round((safe.bottom - safe.top) * layout.ratio);
    if (Math.abs(layout.drawable[0] - width) > 2 || Math.abs(layout.drawable[1] - height) > 2) {
        throw new Error(`sideways: the drawable is ${layout.drawable}, the safe area ${width}x${height}`);
    }
    const inside = (r) => r.left >= safe.left && r.top >= safe.top && r.right <= safe.right && r.bottom <= safe.bottom;
    if (!layout.buttonShown || !inside(layout.button)) {
        throw new Error(`sideways: the full screen button is ${layout.buttonShown ? JSON.stringify(layout.button) : 'hidden'}`);
    }
    // A tap on it takes the page full screen, which hides it; the test leaves full screen again.
    await page.touchscreen.tap((layout.button.left + layout.button.right) / 2, (layout.button.top + layout.button.bottom) / 2);
    await waitUntil('sideways: the full screen button did not take the page full screen', () => page.evaluate(() =>
        document.fullscreenElement === document.documentElement
        && getComputedStyle(document.getElementById('fullscreen')).display === 'none'));
    await page.evaluate(() => document.exitFullscreen());
    await waitUntil('sideways: the full screen button did not come back', () => page.evaluate(() =>
        !document.fullscreenElement && getComputedStyle(document.getElementById('fullscreen')).display !== 'none'));
    const tap = async (what) => {
        const p = await waitUntil(`sideways: no screen point for ${what}`,
            () => page.evaluate((w) => window.cellkeep.screenPoint(w), what));
        if (!inside({ left: p.x, top: p.y, right: p.x, bottom: p.y })) {
            throw new Error(`sideways: ${what} is at ${JSON.stringify(p)}, outside the safe area`);
        }
        await page.touchscreen.tap(p.x, p.y);
    };
    await tap('Canvas/PlayButton');
    await waitUntil('sideways: no level 1 in Init', () => events.some((e) => e.ev === 'state' && e.state === 'Init'));
    await tap('LevelInterface/Game/BuyButton');
    await waitUntil('sideways: no purchase', () => events.some((e) => e.ev === 'buy'));
    await context.close();
    return { canvas: layout.canvas, bought: true };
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
    const messages = [];
    watchMessages(page, messages);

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
    const app = await checkApp(page);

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

    // Progress and analytics live in the page's local storage and survive a reload (from the cache now).
    const storedBefore = await page.evaluate(() => Object.keys(localStorage).length);
    await page.reload();
    const warmFirstFrameMs = await waitForGame(page, 'reload');
    const storedAfter = await page.evaluate(() => Object.keys(localStorage).length);
    if (storedBefore === 0 || storedAfter < storedBefore) {
        throw new Error(`local storage held ${storedBefore} keys before the reload and ${storedAfter} after`);
    }
    if (pageErrors.length) {
        throw new Error(`page errors: ${pageErrors.join('; ')}`);
    }
    if (messages.some((m) => /persistent storage|cannot be asked/.test(m))) {
        throw new Error(`a player without progress was asked to keep storage: ${messages}`);
    }
    const update = await secondBuildReplacesTheFirst(page);
    await context.close();

    const phasesMs = { mouse: Date.now() - started };
    let phaseStart = Date.now();
    const touch = await playWithTouch();
    phasesMs.touch = Date.now() - phaseStart;
    phaseStart = Date.now();
    const sideways = await playSideways();
    phasesMs.sideways = Date.now() - phaseStart;
    phaseStart = Date.now();
    app.installable = await checkInstallable();
    phasesMs.install = Date.now() - phaseStart;

    const { sizes, compressed } = downloadSizes(dist);
    console.log(JSON.stringify({
        passed: true,
        firstFrameColdMs: Math.round(firstFrameMs),
        firstFrameWarmMs: Math.round(warmFirstFrameMs),
        firstFrameOfflineMs: touch.warmFirstFrameMs,
        loadedMs,
        playFrameMeanMs: frames.meanMs,
        playFrameP95Ms: frames.p95Ms,
        playFrameWorkMs: frames.workMeanMs,
        phasesMs,
        look,
        app,
        update,
        touch,
        sideways,
        downloadGzipBytes: compressed,
        sizes,
    }));
} catch (error) {
    console.error(`browser test: ${error.message}`);
    exitStatus = 1;
} finally {
    await browser.close();
    server.close();
    fs.rmSync(secondBuild, { recursive: true, force: true });
}
process.exit(exitStatus);
