// The page in a real headless Chromium, served by a plain static server on 127.0.0.1.
//   1. Scripted mode: for each script, the canvas at the end equals, pixel for pixel, the
//      screenshot of `susp --headless --keys SCRIPT --frames N --screenshot`, and the exit
//      status is the same.
//   2. Real key presses: starts paused; "p" runs; "+" and "*" speed the ground up; "t"; a rule
//      typed at the "a" prompt; "f"; Escape at a prompt; "S" then "l" of a rules file; a reload
//      that keeps the link's setup; download and upload; "q" ends the run and offers to start
//      again.
//   3. Links: a scripted run opened with a setup in the fragment gives the canvas and the trace
//      of the program run with the equivalent start options; malformed keys are named and
//      dropped; the fragment follows every key that changes the setup.
//   4. Phones (touch emulated): the screen's size in portrait and landscape; pad taps give the
//      program the codes key presses give; the text field feeds a prompt.
//   5. The store: junk in the local storage never stops the page; the file list's actions.
//   6. ?comando=: export, compare, tune, eval and the demo's batch and scripted runs (a script as
//      &entrada=) print and write what the program does.
//   Then: offline after the first visit (the service worker).
//   7. susp-offline.html from file://: scripted runs equal the headless screenshot; a command.
// PAGINA_SO=Links,Toque,... runs only those parts (names as in kPartes below).
// The console text is read off the canvas cell by cell with the console font, so the checks
// name the texts the program shows.
// Usage: node teste_pagina.js SUSP PAGE_DIR SPRITES_DIR FONT.psf.gz
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const zlib = require('zlib');
const {spawnSync} = require('child_process');
const {chromium} = require('playwright-core');

const [SUSP, PAGINA, SPRITES, FONTE] = process.argv.slice(2).map((s) => path.resolve(s));
const W = 640, H = 480;
let iFalhas = 0;

function falha(sMsg) {
  console.log('FAIL: ' + sMsg);
  iFalhas++;
}
function confere(bOk, sMsg) {
  if (bOk) {
    console.log('ok: ' + sMsg);
  } else {
    falha(sMsg);
  }
}

// ---- PNG (8-bit RGB, as the program writes it) to RGB bytes ----
function LePng(vtu) {
  let ix = 8;
  const vtIdat = [];
  let iLarg = 0, iAlt = 0;
  while (ix < vtu.length) {
    const n = vtu.readUInt32BE(ix);
    const sTipo = vtu.toString('latin1', ix + 4, ix + 8);
    const d = vtu.subarray(ix + 8, ix + 8 + n);
    if (sTipo === 'IHDR') {
      iLarg = d.readUInt32BE(0);
      iAlt = d.readUInt32BE(4);
      if (d[8] !== 8 || d[9] !== 2 || d[12] !== 0) throw new Error('PNG not 8-bit RGB');
    } else if (sTipo === 'IDAT') {
      vtIdat.push(d);
    }
    ix += 12 + n;
  }
  const cru = zlib.inflateSync(Buffer.concat(vtIdat));
  const iPasso = iLarg * 3;
  const rgb = Buffer.alloc(iPasso * iAlt);
  for (let y = 0; y < iAlt; ++y) {
    const iFiltro = cru[y * (iPasso + 1)];
    const lin = cru.subarray(y * (iPasso + 1) + 1, (y + 1) * (iPasso + 1));
    for (let i = 0; i < iPasso; ++i) {
      const a = i >= 3 ? rgb[y * iPasso + i - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * iPasso + i] : 0;
      const c = i >= 3 && y > 0 ? rgb[(y - 1) * iPasso + i - 3] : 0;
      let v = lin[i];
      if (iFiltro === 1) v += a;
      else if (iFiltro === 2) v += b;
      else if (iFiltro === 3) v += (a + b) >> 1;
      else if (iFiltro === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * iPasso + i] = v & 255;
    }
  }
  return rgb;
}

// ---- The console font, to read text cells off the screen ----
const mGlifos = (() => {
  const psf = zlib.gunzipSync(fs.readFileSync(FONTE));
  if (psf[0] !== 0x36 || psf[1] !== 0x04 || psf[3] !== 16) throw new Error('not a PSF1 8x16 font');
  const m = new Map();
  for (let g = 255; g >= 0; --g) m.set(psf.subarray(4 + 16 * g, 4 + 16 * g + 16).toString('hex'), g);
  return m;
})();

// Row iLinha (1..30) of the console as text; a cell that is not a glyph in 7 on 0 reads '?'.
function LinhaTexto(rgb, iLinha) {
  let s = '';
  for (let c = 0; c < 80; ++c) {
    const vtu = Buffer.alloc(16);
    let bOk = true;
    for (let r = 0; r < 16 && bOk; ++r) {
      for (let b = 0; b < 8; ++b) {
        const i = ((16 * (iLinha - 1) + r) * W + 8 * c + b) * 3;
        const sCor = rgb.toString('hex', i, i + 3);
        if (sCor === 'aaaaaa') vtu[r] |= 0x80 >> b;
        else if (sCor !== '000000') bOk = false;
      }
    }
    const g = bOk ? mGlifos.get(vtu.toString('hex')) : undefined;
    s += g === undefined ? '?' : String.fromCharCode(g);
  }
  return s.replace(/ +$/, '');
}

// ---- A static server: the files as they are, no extra headers ----
function Servidor(sDir) {
  const tipos = {'.html': 'text/html', '.js': 'text/javascript', '.bmp': 'image/bmp'};
  return new Promise((ok) => {
    const srv = http.createServer((req, res) => {
      const sNome = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
      const sArq = path.join(sDir, sNome || 'index.html');
      if (!sArq.startsWith(sDir) || !fs.existsSync(sArq) || fs.statSync(sArq).isDirectory()) {
        res.writeHead(404);
        res.end();
        return;
      }
      // The module goes out as an anonymous octet stream: the page must not rely on the type.
      res.writeHead(200, {'Content-Type': tipos[path.extname(sArq)] || 'application/octet-stream'});
      res.end(fs.readFileSync(sArq));
    });
    srv.listen(0, '127.0.0.1', () => ok(srv));
  });
}

// ---- Native reference runs ----
const sTmp = fs.mkdtempSync(path.join(os.tmpdir(), 'susp-pagina-'));
const kRegrasPadrao = '0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n';

// The run in a fresh directory holding what the page's store holds: the sprites and the
// default rules file.
// mArquivos: more files of the directory, name -> text.
function DirNativo(mArquivos = {}) {
  const d = fs.mkdtempSync(path.join(sTmp, 'n-'));
  for (const s of ['pneu0.bmp', 'pneu1.bmp', 'origem.bmp']) {
    fs.copyFileSync(path.join(SPRITES, s), path.join(d, s));
  }
  fs.writeFileSync(path.join(d, 'regras.txt'), kRegrasPadrao);
  for (const [sNome, sTexto] of Object.entries(mArquivos)) fs.writeFileSync(path.join(d, sNome), sTexto);
  return d;
}
// The run's picture: the screen, or with sOpcao --inspect-png the inspector; vtsMais: more options.
function Nativo(sRoteiro, iQuadros, vtsMais = [], mArquivos = {}, sOpcao = '--screenshot') {
  const d = DirNativo(mArquivos);
  fs.writeFileSync(path.join(d, 'roteiro.txt'), sRoteiro);
  const vts = ['--headless', '--keys', 'roteiro.txt', sOpcao, 'tela.png'].concat(vtsMais);
  if (iQuadros) vts.push('--frames', String(iQuadros));
  const r = spawnSync(SUSP, vts, {cwd: d, encoding: 'latin1'});
  return {iCodigo: r.status, rgb: LePng(fs.readFileSync(path.join(d, 'tela.png')))};
}

async function CanvasRgb(page) {
  const s = await page.evaluate(() => {
    const c = document.querySelector('#tela');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let b = '';
    for (let i = 0; i < d.length; i += 4) {
      b += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    }
    return btoa(b);
  });
  return Buffer.from(s, 'base64');
}

function Diferencas(a, b) {
  let n = 0, iPrimeiro = -1;
  for (let i = 0; i < W * H; ++i) {
    if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2]) {
      if (iPrimeiro < 0) iPrimeiro = i;
      n++;
    }
  }
  return {n, sOnde: iPrimeiro < 0 ? '' : ` (first at x=${iPrimeiro % W}, y=${Math.floor(iPrimeiro / W)})`};
}

// The same, outside what the first frame's real duration moves: the panel (rows 20 and down,
// it prints dt) and the sprite columns (the load moves by dt). The bands, the strip chart and
// the ground stand where the headless first frame has them.
function DiferencasForaDoTempo(a, b) {
  let n = 0;
  for (let y = 0; y < 304; ++y) {
    for (let x = 0; x < W; ++x) {
      if (x >= 296 && x < 350) continue;
      const i = 3 * (y * W + x);
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
    }
  }
  return n;
}

// ---- 1. Scripted mode against the headless program ----
const kRoteiros = [
  {sNome: 'first frame only', sRoteiro: '', iQuadros: 0},
  {sNome: 'fuzzy, running 200 frames', sRoteiro: '0 p\n100000 q\n', iQuadros: 200},
  {sNome: 'conventional, speed keys, flat ground', iQuadros: 400,
   sRoteiro: '0 t\n0 p\n40 *\n80 /\n120 +\n150 E\n260 -\n300 E\n100000 q\n'},
  {sNome: 'rule edits at prompts, "f", a refused edit, an empty line, e and v', iQuadros: 300,
   sRoteiro: '0 a\n0 z,pp,mma\\n\n0 f\n0 p\n50 a\n50 xx,yy,zz\\n\n90 a\n90 \\n\n' +
             '120 e\n120 25\\n\n130 v\n130 30\\n\n100000 q\n'},
  {sNome: 'rules files: S, l, a missing file, the default file', iQuadros: 150,
   sRoteiro: '0 f\n0 a\n0 ng,ng,mma\\n\n0 S\n0 r1.txt\\n\n0 a\n0 ng,ng,i\\n\n0 l\n0 r1.txt\\n\n' +
             '0 l\n0 nada.txt\\n\n0 p\n60 l\n60 regras.txt\\n\n100000 q\n'},
  {sNome: 'long run, both models, steps and "f" twice', iQuadros: 3000,
   sRoteiro: '0 p\n500 t\n900 f\n1000 s\n1001 s\n1002 p\n1500 f\n1800 t\n2200 *\n2600 E\n100000 q\n'},
  {sNome: 'script over: the run ends at the next look for a key', iQuadros: 0,
   sRoteiro: '0 p\n30 t\n'},
];
// The same runs stopped at frames where the wheel and the load move: the erase bars and the
// sprite pass of a moving frame.
for (const q of [47, 131, 611]) kRoteiros.push({sNome: `fuzzy to frame ${q}`, sRoteiro: '0 p\n99999 q\n', iQuadros: q});
for (const q of [55, 401]) kRoteiros.push({sNome: `conventional to frame ${q}`, sRoteiro: '0 t\n0 p\n99999 q\n', iQuadros: q});

async function Roteiros(browser, sBase) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  for (const r of kRoteiros) {
    const tNativo = Nativo(r.sRoteiro, r.iQuadros);
    // Both spellings of the parameters, in turn.
    const [sR, sQ] = kRoteiros.indexOf(r) % 2 ? ['keys', 'frames'] : ['roteiro', 'quadros'];
    let sUrl = sBase + `?${sR}=` + encodeURIComponent(r.sRoteiro);
    if (r.iQuadros) sUrl += `&${sQ}=` + r.iQuadros;
    await page.goto(sUrl);
    await page.waitForSelector('body[data-estado="terminou"]', {timeout: 120000});
    const rgb = await CanvasRgb(page);
    const d = Diferencas(rgb, tNativo.rgb);
    confere(d.n === 0, `scripted "${r.sNome}": canvas equals the headless screenshot` +
                       (d.n ? ` — ${d.n} pixels differ${d.sOnde}` : ''));
    const iCodigo = Number(await page.evaluate(() => document.body.dataset.codigo));
    confere(iCodigo === tNativo.iCodigo,
            `scripted "${r.sNome}": exit status ${iCodigo} (headless ${tNativo.iCodigo})`);
  }
  // A script the program refuses: the same status and first message as the command line.
  const d = fs.mkdtempSync(path.join(sTmp, 'n-'));
  const sRuim = '0 p\n5 a\\q\n';
  fs.writeFileSync(path.join(d, 'ruim.txt'), sRuim);
  const r = spawnSync(SUSP, ['--headless', '--keys', 'ruim.txt'], {cwd: d, encoding: 'latin1'});
  await page.goto(sBase + '?roteiro=' + encodeURIComponent(sRuim));
  await page.waitForSelector('body[data-estado="terminou"]');
  const sAviso = await page.evaluate(() => document.querySelector('#aviso').textContent);
  const iCodigo = Number(await page.evaluate(() => document.body.dataset.codigo));
  confere(iCodigo === r.status && r.status === 2 &&
          sAviso === r.stderr.split('\n')[0].replace('ruim.txt', 'roteiro'),
          `a malformed script: status ${iCodigo}, "${sAviso}" (headless ${r.status})`);
  await page.close();
}

// ---- The inspector: its canvas in the scripted mode against --inspect-png ----
const kRoteirosInspetor = [
  {sNome: 'fuzzy, a rule changed by pointing and undone', iQuadros: 300,
   sRoteiro: '0 p\n50 \\c{z,z,1}\n90 \\c{PG,ng,3}\n120 \\z\n100000 q\n'},
  {sNome: 'conventional after fuzzy, rules edited by key', iQuadros: 400,
   sRoteiro: '0 f\n0 p\n40 az,pp,mma\\n\n200 t\n100000 q\n'},
  {sNome: 'a rules file loaded, then pointing', iQuadros: 250,
   sRoteiro: '0 a\n0 ng,ng,mma\\n\n0 S\n0 r1.txt\\n\n0 a\n0 ng,ng,i\\n\n0 p\n60 l\n60 r1.txt\\n\n' +
             '100 \\c{np,pp,1}\n100000 q\n'},
  {sNome: 'script over while paused', iQuadros: 0, sRoteiro: '0 p\n30 \\c{z,z,3}\n40 t\n45 p\n'},
];

async function InspetorRgb(page) {
  const s = await page.evaluate(() => {
    const c = document.querySelector('#inspetor');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let b = '';
    for (let i = 0; i < d.length; i += 4) b += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(b);
  });
  return Buffer.from(s, 'base64');
}

async function Inspetor(browser, sBase) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  for (const r of kRoteirosInspetor) {
    const tNativo = Nativo(r.sRoteiro, r.iQuadros, [], {}, '--inspect-png');
    let sUrl = sBase + '?roteiro=' + encodeURIComponent(r.sRoteiro) + '&inspect=1';
    if (r.iQuadros) sUrl += '&quadros=' + r.iQuadros;
    await page.goto(sUrl);
    await page.waitForSelector('body[data-estado="terminou"]', {timeout: 120000});
    const d = Diferencas(await InspetorRgb(page), tNativo.rgb);
    confere(tNativo.iCodigo === 0 && d.n === 0,
            `inspector "${r.sNome}": canvas equals --inspect-png` +
            (d.n ? ` — ${d.n} pixels differ${d.sOnde}` : ''));
  }
  // Off in the scripted mode without inspect=1; on by default in the interactive page.
  await page.goto(sBase + '?roteiro=' + encodeURIComponent('0 p\n20 p\n'));
  await page.waitForSelector('body[data-estado="terminou"]', {timeout: 120000});
  confere(await page.evaluate(() => document.querySelector('#inspetor').hidden),
          'inspector hidden in the scripted mode without inspect=1');
  await page.goto(sBase);
  await page.waitForSelector('body[data-estado="rodando"]', {timeout: 120000});
  await page.waitForFunction(() => {
    const c = document.querySelector('#inspetor');
    const d = c.getContext('2d').getImageData(346, 20, 1, 1).data;
    return !c.hidden && d[0] === 0xFD && d[1] === 0xE7 && d[2] === 0x25;
  }, null, {timeout: 20000}).then(() => confere(true, 'inspector shown in the interactive page'),
                                  () => confere(false, 'inspector shown in the interactive page'));
  // Pointing at rule cells while paused, the table shown ("f"): a click on Z,Z (picture pixel
  // 193, 165) takes it from I to MA, a right click on PG,PG (305, 40) from MMA to MA, and the
  // undo button puts PG,PG back. Rows 24 and 26 of the console: the Z and PG rows.
  const cInspetor = page.locator('#inspetor');
  const tCaixa = await cInspetor.boundingBox();
  // Clicked through its locator, which scrolls it into view first (below the demo on a narrow page).
  const clica = (x, y, sBotao) => cInspetor.click({
    button: sBotao,
    position: {x: (x + 0.5) * tCaixa.width / 640, y: (y + 0.5) * tCaixa.height / 480}});
  const linhaDaTela = async (n, sQuer) => {
    let s = '';
    for (let i = 0; i < 100 && s !== sQuer; ++i) {
      s = LinhaTexto(await CanvasRgb(page), n);
      if (s !== sQuer) await new Promise((ok) => setTimeout(ok, 50));
    }
    return s;
  };
  await page.keyboard.press('f');
  await clica(193, 165, 'left');
  let s = await linhaDaTela(24, '  Z| MME| ME | MA | MA | MMA');
  confere(s === '  Z| MME| ME | MA | MA | MMA', `a click on the inspector edits Z,Z (row 24: "${s}")`);
  await clica(305, 40, 'right');
  s = await linhaDaTela(26, ' PG| ME | I  | I  | I  | MA');
  confere(s === ' PG| ME | I  | I  | I  | MA', `a right click goes backward on PG,PG (row 26: "${s}")`);
  await page.click('#desfazinspetor');
  s = await linhaDaTela(26, ' PG| ME | I  | I  | I  | MMA');
  confere(s === ' PG| ME | I  | I  | I  | MMA', `the undo button puts PG,PG back (row 26: "${s}")`);
  // Touch: a tap on NG,NG (80, 277) is a click (MME -> ME), a long press on NP,NP (143, 218) goes
  // backward (MA -> I).
  const toque = async (x, y, iMs) => {
    const b = await cInspetor.boundingBox();
    const t = {pointerType: 'touch', isPrimary: true, clientX: b.x + (x + 0.5) * b.width / 640,
               clientY: b.y + (y + 0.5) * b.height / 480};
    await cInspetor.dispatchEvent('pointerdown', t);
    await new Promise((ok) => setTimeout(ok, iMs));
    await cInspetor.dispatchEvent('pointerup', t);
  };
  await toque(80, 277, 50);
  s = await linhaDaTela(22, ' NG| ME | I  | I  | I  | MA');
  confere(s === ' NG| ME | I  | I  | I  | MA', `a tap is a click (row 22: "${s}")`);
  await toque(143, 218, 700);
  s = await linhaDaTela(23, ' NP| MA | I  | I  | I  | MA');
  confere(s === ' NP| MA | I  | I  | I  | MA', `a long press goes backward (row 23: "${s}")`);
  await page.close();
}

// ---- 2. Real keys ----
// The column of each screen column's ground line (its lowest white row above the black line)
// over the columns right of the sprites, where only the ground is drawn.
function Superficie(rgb) {
  const vt = [];
  for (let x = 360; x < 640; ++x) {
    let y = 200;
    while (y <= 300 && rgb[(y * W + x) * 3] !== 0) ++y;
    vt.push(y);
  }
  return vt;
}
// How many columns the ground moved left between two pictures: the shifts that map every
// column of the first onto the second; null unless exactly one does.
function Deslocamento(a, b) {
  const sa = Superficie(a), sb = Superficie(b);
  const vtOk = [];
  for (let s = 0; s <= 60; ++s) {
    let bOk = true;
    for (let i = 0; i + s < sa.length && bOk; ++i) bOk = sb[i] === sa[i + s];
    if (bOk) vtOk.push(s);
  }
  return vtOk.length === 1 ? vtOk[0] : null;
}

async function Teclas(browser, sBase) {
  const ctx = await browser.newContext({acceptDownloads: true});
  const page = await ctx.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  const tela = () => CanvasRgb(page);
  const linha = async (n) => LinhaTexto(await tela(), n);
  // Polls until row n reads as expected (frames come at their own pace).
  const esperaLinha = async (n, pfn, sMsg) => {
    let s = '';
    for (let i = 0; i < 100; ++i) {
      s = await linha(n);
      if (pfn(s)) break;
      await page.waitForTimeout(50);
    }
    confere(pfn(s), `${sMsg} (row ${n}: "${s}")`);
  };
  const pronta = async () => {
    await page.waitForSelector('body[data-estado="rodando"]');
    // The first frame is drawn before the pause wait shows it.
    for (let i = 0; i < 100 && (await tela())[(310 * W + 100) * 3] !== 0; ++i) {
      await page.waitForTimeout(50);
    }
  };

  await page.setViewportSize({width: 1400, height: 1100});
  await page.goto(sBase);
  await pronta();
  const tCaixa = await page.evaluate(() => {
    const c = document.querySelector('#tela');
    const r = c.getBoundingClientRect();
    return {w: r.width, h: r.height, x: r.left, iLarg: innerWidth,
            sModo: getComputedStyle(c).imageRendering, sFundo: getComputedStyle(document.body).backgroundColor};
  });
  confere(tCaixa.w === 1280 && tCaixa.h === 960 && Math.abs(tCaixa.x - (tCaixa.iLarg - 1280) / 2) <= 1 &&
          tCaixa.sModo === 'pixelated' && tCaixa.sFundo === 'rgb(0, 0, 0)',
          `the canvas at twice its size, centred, sharp pixels, black page (${JSON.stringify(tCaixa)})`);
  // As shown: every canvas pixel a sharp 2 x 2 square of its own colour.
  const sFoto = (await (await page.$('#tela')).screenshot()).toString('base64');
  const tNitido = await page.evaluate(async (sPng) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + sPng;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const d = x.getImageData(0, 0, c.width, c.height).data;
    const t = document.querySelector('#tela').getContext('2d').getImageData(0, 0, 640, 480).data;
    let n = 0;
    for (let y = 0; y < c.height; ++y) {
      for (let xx = 0; xx < c.width; ++xx) {
        const i = (y * c.width + xx) * 4, j = ((y >> 1) * 640 + (xx >> 1)) * 4;
        if (d[i] !== t[j] || d[i + 1] !== t[j + 1] || d[i + 2] !== t[j + 2]) ++n;
      }
    }
    return {w: c.width, h: c.height, n};
  }, sFoto);
  confere(tNitido.w === 1280 && tNitido.h === 960 && tNitido.n === 0,
          `shown at twice its size with sharp pixels (${JSON.stringify(tNitido)})`);

  await page.click('#telacheia');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000})
      .catch(() => {});
  const tCheia = await page.evaluate(() => ({
    bCheia: document.fullscreenElement !== null, w: document.querySelector('#tela').getBoundingClientRect().width,
  }));
  confere(tCheia.bCheia && tCheia.w % 640 === 0, `"Tela cheia": full screen, ${tCheia.w} px wide`);
  await page.click('#telacheia');
  await page.waitForFunction(() => document.fullscreenElement === null);
  const a0 = await tela();
  await page.waitForTimeout(600);
  const a1 = await tela();
  confere(Diferencas(a0, a1).n === 0 && (await linha(1)) === '',
          'starts paused: the first frame stands still, row 1 blank (no "PAUSA")');
  const tPrimeiro = Nativo('', 0);
  confere(DiferencasForaDoTempo(a0, tPrimeiro.rgb) === 0,
          'the first frame shows the headless first frame\'s bands, chart and ground');

  await page.keyboard.press('p');
  await page.waitForTimeout(1500);  // irregular ground comes in from the right
  confere(Diferencas(a1, await tela()).n > 0, '"p": the run goes on, the screen changes');
  await page.keyboard.press('p');
  await esperaLinha(1, (s) => s === 'PAUSA', '"p" again: paused, "PAUSA" shown');

  // Steps at the start speed, then "+" and "*" (10 -> 9 -> 4 ms per column) and two more: a
  // step lasts one tick of 50 or 60 ms (or more, if the page was slow). A frame draws the ground
  // as the frame before it advanced it, so a step shows the previous step's advance.
  const passo = async () => {
    const b0 = await tela();
    await page.keyboard.press('s');
    await esperaLinha(1, (s) => s === 'STEP', '"s": one step');
    await page.waitForTimeout(200);
    return Deslocamento(b0, await tela());
  };
  // The columns one to three ticks move the ground at iMs a column: the ticks' milliseconds add
  // up to a sum of 50s and 60s (a loaded machine may take three).
  const colunas = (iMs) => {
    const vt = new Set();
    for (let n = 1; n <= 3; ++n) {
      for (let k = 0; k <= n; ++k) vt.add(Math.floor((50 * k + 60 * (n - k)) / iMs));
    }
    return vt;
  };
  const s10 = await passo();
  confere(colunas(10).has(s10), `a step at 10 ms a column moves the ground ${s10} columns`);
  await page.keyboard.press('+');
  await page.keyboard.press('*');
  await passo();
  const s4 = await passo();
  confere(colunas(4).has(s4), `after "+" and "*" a step moves it ${s4} columns`);

  await page.keyboard.press('t');
  await esperaLinha(1, (s) => s === 'Tipo de suspensao: convencional', '"t"');

  await page.keyboard.press('a');
  await esperaLinha(1, (s) => s === 'Alterar regra (acel,pos,val):', '"a" prompts');
  await page.keyboard.type('z,pp,mmx');
  // A key without a character is no part of a line; Backspace is.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('F1');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('a');
  await esperaLinha(1, (s) => s === 'Alterar regra (acel,pos,val): z,pp,mma', 'typed, Backspace');
  await page.keyboard.press('Enter');
  await page.keyboard.press('f');
  await esperaLinha(20, (s) => s === 'Regras:', '"f": the rule table');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | MMA| MMA', 'the typed rule is in it');

  await page.keyboard.press('a');
  await page.keyboard.type('ng,ng');
  await page.keyboard.press('Escape');
  // No line end was typed, so none is echoed: "Cancelado." follows the text on the prompt's row.
  await esperaLinha(1, (s) => s === 'Alterar regra (acel,pos,val): ng,ngCancelado.',
                    'Escape at a prompt cancels');

  await page.keyboard.press('S');
  await esperaLinha(1, (s) => s === 'Nome do arquivo a salvar:', '"S" prompts');
  await page.keyboard.type('meu.txt');
  await page.keyboard.press('Enter');
  const sGuardado = await page.evaluate(() => JSON.parse(localStorage.getItem('susp.arquivos'))['meu.txt']);
  const sEsperado = '0 2 2 2 3\n3 3 2 2 3\n0 1 2 4 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n';
  confere(sGuardado === sEsperado, '"S": the file is in the page store, six lines');

  // Back to I, then "l" brings MMA back from the file.
  await page.keyboard.press('a');
  await page.keyboard.type('z,pp,i');
  await page.keyboard.press('Enter');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | I  | MMA', 'the rule changed back');
  await page.keyboard.press('l');
  await page.keyboard.type('meu.txt');
  await page.keyboard.press('Enter');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | MMA| MMA', '"l" loads the file saved');

  const [tBaixado] = await Promise.all([page.waitForEvent('download'), page.click('#baixar')]);
  const sBaixado = fs.readFileSync(await tBaixado.path(), 'latin1');
  confere(tBaixado.suggestedFilename() === 'meu.txt' && sBaixado === sEsperado,
          `the download button gives the current rules file (${tBaixado.suggestedFilename()})`);

  // The address holds the setup reached: a reload starts from the table loaded; the bare
  // address from the default table.
  confere(/#regras=0222333223012441221112224&/.test(page.url()),
          `the link follows the table loaded (${page.url()})`);
  await page.reload();
  await pronta();
  await page.keyboard.press('f');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | MMA| MMA', 'after a reload: the table of the link');
  await page.goto(sBase);
  await pronta();
  await page.keyboard.press('f');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | MA | MMA', 'the bare address: the default table');
  await page.keyboard.press('l');
  await page.keyboard.type('meu.txt');
  await page.keyboard.press('Enter');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | MMA| MMA', 'after a reload "l" still finds the file');
  await page.keyboard.press('l');
  await page.keyboard.type('nada.txt');
  await page.keyboard.press('Enter');
  await esperaLinha(2, (s) => s === "Erro lendo arquivo 'nada.txt': No such file or directory",
                    'a missing file is refused with the system text');

  await page.keyboard.press('S');
  await page.keyboard.type('pneu0.bmp');
  await page.keyboard.press('Enter');
  await esperaLinha(2, (s) => s === "Erro salvando arquivo 'pneu0.bmp': Permission denied",
                    'the sprites cannot be overwritten');
  const vtsNomes = await page.evaluate(() => Object.keys(JSON.parse(localStorage.getItem('susp.arquivos'))).sort());
  confere(JSON.stringify(vtsNomes) === '["meu.txt","regras.txt"]',
          `the store keeps the rules files only, no temporary left (${vtsNomes})`);

  const sEnvio = path.join(sTmp, 'enviado.txt');
  fs.writeFileSync(sEnvio, '4 4 4 4 4\r\n3 3 2 2 3\r\n0 1 2 3 4\r\n1 2 2 1 1\r\n1 2 2 2 4\r\n60 10\r\n');
  await page.setInputFiles('#arquivo', sEnvio);
  await page.waitForFunction(() => document.querySelector('#baixar').textContent === 'Baixar enviado.txt');
  await page.keyboard.press('l');
  await page.keyboard.type('enviado.txt');
  await page.keyboard.press('Enter');
  await esperaLinha(22, (s) => s === ' NG| MMA| MMA| MMA| MMA| MMA', 'an uploaded file loads with "l"');

  // A full local storage refuses a save as a full disk would, and keeps the files it had.
  await page.evaluate(() => {
    let i = 0;
    for (let n = 1 << 20; n >= 1; n >>= 1) {
      try {
        for (;;) localStorage.setItem('lastro' + i++, 'x'.repeat(n));
      } catch (e) { /* full at this size: go on with smaller pieces */ }
    }
  });
  await page.keyboard.press('S');
  await page.keyboard.type('cheio.txt');
  await page.keyboard.press('Enter');
  await esperaLinha(2, (s) => s === "Erro salvando arquivo 'cheio.txt': No space left on device",
                    'a save into a full local storage');
  const vtsDepois = await page.evaluate(() => {
    for (const k of Object.keys(localStorage)) if (k.startsWith('lastro')) localStorage.removeItem(k);
    return Object.keys(JSON.parse(localStorage.getItem('susp.arquivos'))).sort();
  });
  confere(JSON.stringify(vtsDepois) === '["enviado.txt","meu.txt","regras.txt"]',
          `the stored files are those of before (${vtsDepois})`);

  await page.keyboard.press('q');
  await page.waitForSelector('body[data-estado="terminou"]', {timeout: 5000}).catch(() => {});
  const bFim = await page.evaluate(() => document.body.dataset.estado === 'terminou' &&
                                         !document.querySelector('#fim').hidden &&
                                         document.querySelector('#fimtexto').textContent);
  confere(bFim === 'A demonstracao terminou.', '"q": the page shows that the run ended');
  await page.click('#recomecar');
  await pronta();
  // On a loaded machine the canvas may still be between the two runs' screens for a moment: wait
  // (5 s at most) for the first frame, then hold that it stands still.
  for (let i = 0; i < 100 && DiferencasForaDoTempo(await tela(), tPrimeiro.rgb) !== 0; ++i) {
    await page.waitForTimeout(50);
  }
  const r0 = await tela();
  await page.waitForTimeout(600);
  confere(DiferencasForaDoTempo(r0, tPrimeiro.rgb) === 0 && Diferencas(r0, await tela()).n === 0 &&
              (await linha(1)) === '',
          '"Recomecar" starts a new run, paused on its first frame');
  await ctx.close();
}

// ---- 3. The link's setup against the start options ----
// A rules file of 25 digits and a ground line, as the page writes one for "regras=".
function ArquivoDeDigitos(sDigitos, sChao) {
  let s = '';
  for (let i = 0; i < 5; ++i) s += sDigitos.slice(5 * i, 5 * i + 5).split('').join(' ') + '\n';
  return s + sChao.replace(',', ' ') + '\n';
}

const kLinks = [
  {sNome: 'every key', iQuadros: 300, sRoteiro: '0 f\n0 p\n99999 q\n',
   sFrag: 'regras=4444433223012341221112224&chao=30,25&semente=7&vel=20&modelo=convencional&plano=0',
   vtsNativo: ['--rules', 'r.txt', '--ground', '30,25', '--seed', '7', '--speed', '20', '--conventional'],
   mArquivos: {'r.txt': ArquivoDeDigitos('4444433223012341221112224', '60,10')}, vtsAvisos: []},
  {sNome: 'flat ground and a large seed', iQuadros: 250, sRoteiro: '0 p\n120 E\n99999 q\n',
   sFrag: 'plano=1&semente=4294967295', vtsNativo: ['--flat', '--seed', '4294967295'], vtsAvisos: []},
  {sNome: 'a table alone: the ground of the default file', iQuadros: 200, sRoteiro: '0 f\n0 p\n99999 q\n',
   sFrag: 'regras=0123401234012340123401234', vtsNativo: ['--rules', 'r.txt'],
   mArquivos: {'r.txt': ArquivoDeDigitos('0123401234012340123401234', '60,10')}, vtsAvisos: []},
  {sNome: 'malformed keys dropped, the others applied', iQuadros: 200, sRoteiro: '0 p\n99999 q\n',
   sFrag: 'vel=0&semente=abc&chao=5,99999&cor=azul&regras=12345&modelo=fuzzy&plano=1&vel=3',
   vtsNativo: ['--flat', '--speed', '3'], vtsAvisos: ['vel', 'semente', 'chao', 'cor', 'regras']},
  {sNome: 'limits: speed 500, ground 1,32767', iQuadros: 150, sRoteiro: '0 p\n99999 q\n',
   sFrag: 'vel=500&chao=1,32767&modelo=convencional',
   vtsNativo: ['--speed', '500', '--ground', '1,32767', '--conventional'], vtsAvisos: []},
];

async function Links(browser, sBase) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  for (const l of kLinks) {
    const tNativo = Nativo(l.sRoteiro, l.iQuadros, l.vtsNativo, l.mArquivos || {});
    // A new document each time: only the fragment would differ from the address before.
    await page.goto('about:blank');
    await page.goto(sBase + '?roteiro=' + encodeURIComponent(l.sRoteiro) + '&quadros=' + l.iQuadros +
                    '#' + l.sFrag);
    await page.waitForSelector('body[data-estado="terminou"]', {timeout: 120000});
    const d = Diferencas(await CanvasRgb(page), tNativo.rgb);
    const sAviso = await page.evaluate(() => document.querySelector('#aviso').textContent);
    confere(d.n === 0, `link "${l.sNome}": canvas equals susp --headless ${l.vtsNativo.join(' ')}` +
                       (d.n ? ` — ${d.n} pixels differ${d.sOnde}` : ''));
    // The trace of the run the page makes of the link (its options, its rules file) against
    // the program's with the equivalent options.
    const sTraco = await page.evaluate(async ([sFrag, sRoteiro, iQuadros]) => {
      const tMod = await WebAssembly.compile(await (await fetch('susp.wasm')).arrayBuffer());
      const a = new Armazem(false);
      for (const s of kSprites) a.poe(s, new Uint8Array(await (await fetch(s)).arrayBuffer()), true);
      a.poe('roteiro', new TextEncoder().encode(sRoteiro), true);
      const tLink = LeLink('#' + sFrag);
      if (tLink.mValores.has('regras')) {
        a.poe(kArquivoLink, new TextEncoder().encode(
            TextoRegras(tLink.mValores.get('regras'), tLink.mValores.get('chao') || '60,10')), true);
      }
      const vts = ['susp'].concat(ArgsDoLink(tLink), ['--headless', '--keys', 'roteiro', '--frames',
                                                      String(iQuadros), '--trace', 'traco.csv']);
      const e = new Execucao(tMod, vts, a, {mostra: () => {}, aoAtualizarArquivo: () => {}});
      await e.roda();
      return new TextDecoder('latin1').decode(a.pega('traco.csv').vtuDados);
    }, [l.sFrag, l.sRoteiro, l.iQuadros]);
    const dT = DirNativo(l.mArquivos || {});
    fs.writeFileSync(path.join(dT, 'roteiro.txt'), l.sRoteiro);
    spawnSync(SUSP, ['--headless', '--keys', 'roteiro.txt', '--frames', String(l.iQuadros), '--trace',
                     'traco.csv'].concat(l.vtsNativo), {cwd: dT});
    const sTracoNativo = fs.readFileSync(path.join(dT, 'traco.csv'), 'latin1');
    confere(sTraco === sTracoNativo && sTraco.split('\n').length === l.iQuadros + 2,
            `link "${l.sNome}": the trace equals the program's (${sTraco.split('\n').length - 2} frames)`);
    const vtsAchadas = [...sAviso.matchAll(/Link: (?:valor invalido para |chave desconhecida ')?(\w+)/g)]
        .map((m) => m[1]);
    confere(JSON.stringify(vtsAchadas) === JSON.stringify(l.vtsAvisos),
            `link "${l.sNome}": the keys dropped are named (${sAviso || 'none'})`);
  }

  // The fragment follows the keys: each step's expectation from the step before.
  await page.goto('about:blank');
  await page.goto(sBase + '#semente=9&vel=20');
  await page.waitForSelector('body[data-estado="rodando"]');
  const frag = async () => {
    await page.waitForTimeout(150);
    return new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
  };
  let t = await frag();
  confere(t.get('semente') === '9' && t.get('vel') === '20' && t.get('modelo') === 'fuzzy' &&
          t.get('plano') === '0' && t.get('chao') === '60,10' &&
          t.get('regras') === '0222333223012341221112224',
          `opened with a link, the fragment holds the whole setup (${t})`);
  const kPassos = [
    {vtsTeclas: ['+'], pfn: (a, b) => Number(b.get('vel')) === Number(a.get('vel')) - 1, s: '"+"'},
    {vtsTeclas: ['/'], pfn: (a, b) => Number(b.get('vel')) === 2 * Number(a.get('vel')), s: '"/"'},
    {vtsTeclas: ['*'], pfn: (a, b) => Number(b.get('vel')) === Number(a.get('vel')) >> 1, s: '"*"'},
    {vtsTeclas: ['-'], pfn: (a, b) => Number(b.get('vel')) === Number(a.get('vel')) + 1, s: '"-"'},
    {vtsTeclas: ['t'], pfn: (a, b) => b.get('modelo') !== a.get('modelo'), s: '"t"'},
    {vtsTeclas: ['E'], pfn: (a, b) => b.get('plano') !== a.get('plano'), s: '"E"'},
    // Row ng (the first), column pp (the fourth) becomes mme (0).
    {vtsTeclas: ['a', ...'ng,pp,mme', 'Enter'],
     pfn: (a, b) => a.get('regras')[3] !== '0' &&
                    b.get('regras') === a.get('regras').slice(0, 3) + '0' + a.get('regras').slice(4),
     s: 'a rule typed at "a"'},
    {vtsTeclas: ['e', ...'25', 'Enter', 'v', ...'33', 'Enter'], pfn: (a, b) => b.get('chao') === '25,33',
     s: '"e" and "v"'},
    {vtsTeclas: ['l', ...'regras.txt', 'Enter'],
     pfn: (a, b) => b.get('regras') === '0222333223012341221112224' && b.get('chao') === '60,10',
     s: '"l" of the default file'},
  ];
  for (const p of kPassos) {
    const tAntes = t;
    for (const k of p.vtsTeclas) await page.keyboard.press(k);
    t = await frag();
    confere(p.pfn(tAntes, t) && t.get('semente') === '9', `the fragment follows ${p.s} (${tAntes} -> ${t})`);
  }
  // "Copiar link" gives the address of the setup.
  const sAntes = page.url();
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.click('#copiarlink');
  const sCopiado = await page.evaluate(() => navigator.clipboard.readText());
  confere(sCopiado === page.url(), `"Copiar link" copies the address of the setup (${sCopiado})`);
  // A link opened over the page (only the fragment differs) starts it again from that link.
  await page.goto(sBase + '#vel=33&modelo=convencional');
  // The page loads again and writes the whole setup back into the fragment.
  await page.waitForFunction(() => /semente=/.test(location.hash), null, {timeout: 10000}).catch(() => {});
  t = await frag();
  confere(t.get('vel') === '33' && t.get('modelo') === 'convencional' && t.get('semente') === '1',
          `a link opened over the page applies (${t})`);
  await page.goto(sAntes);
  await page.waitForFunction((s) => location.href === s, sAntes);
  await page.waitForSelector('body[data-estado="rodando"]');
  // The address as it stands reopens the same setup: its fragment, again.
  const sAgora = page.url();
  await page.goto('about:blank');
  await page.goto(sAgora);
  await page.waitForSelector('body[data-estado="rodando"]');
  await page.waitForTimeout(200);
  confere(page.url() === sAgora, `the link reopens the setup it holds (${sAgora})`);
  await page.close();
}

// ---- 4. The pad and small screens ----
// The key codes that reach the program, as a list, from the moment this is called.
async function EscutaCodigos(page) {
  await page.evaluate(() => {
    window.vtiCodigos = [];
    const pfn = Execucao.prototype.evento;
    Execucao.prototype.evento = function(i) {
      window.vtiCodigos.push(i);
      return pfn.call(this, i);
    };
  });
}

async function Toque(browser, sBase) {
  const kTelefones = [
    {sNome: 'portrait, 3 device pixels a CSS pixel', w: 390, h: 844, dpr: 3},
    {sNome: 'portrait, 1 device pixel a CSS pixel', w: 360, h: 740, dpr: 1},
    {sNome: 'portrait, 2.625', w: 412, h: 915, dpr: 2.625},
    {sNome: 'landscape', w: 844, h: 390, dpr: 3},
  ];
  for (const f of kTelefones) {
    const ctx = await browser.newContext({viewport: {width: f.w, height: f.h}, deviceScaleFactor: f.dpr,
                                          isMobile: true, hasTouch: true});
    const page = await ctx.newPage();
    page.on('pageerror', (e) => falha('page error: ' + e.message));
    await page.goto(sBase);
    await page.waitForSelector('body[data-estado="rodando"]');
    const r = await page.evaluate(() => {
      const b = document.querySelector('#tela').getBoundingClientRect();
      return {w: b.width, h: b.height, iLarg: document.documentElement.clientWidth, iAlt: innerHeight,
              dpr: devicePixelRatio, bTexto: getComputedStyle(document.querySelector('#formtexto')).display};
    });
    // Expected: the largest whole factor k of device pixels with 640 k within the width (and,
    // in landscape, 480 k within the height left); with none, the width (or height) filled.
    const dLarg = r.iLarg * r.dpr / 640;
    const bRetrato = f.h > f.w;
    // (Layout keeps sizes in 1/64 of a CSS pixel.)
    const bOk = bRetrato ? (dLarg >= 1 ? Math.abs(r.w - 640 * Math.floor(dLarg) / r.dpr) < 0.05
                                       : Math.abs(r.w - r.iLarg) < 0.05)
                         : r.w <= r.iLarg && r.h <= r.iAlt && r.w > 0;
    confere(bOk && Math.abs(r.w / r.h - 4 / 3) < 0.01 && r.bTexto !== 'none',
            `phone ${f.sNome}: screen ${r.w} x ${r.h} CSS px in ${r.iLarg} x ${r.iAlt}, text field shown`);
    await ctx.close();
  }

  // Pad taps and key presses give the program the same codes.
  const ctx = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 2,
                                        isMobile: true, hasTouch: true});
  const page = await ctx.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  await page.goto(sBase);
  await page.waitForSelector('body[data-estado="rodando"]');
  await EscutaCodigos(page);
  const vtsTeclas = await page.evaluate(() => [...document.querySelectorAll('#pad button')]
      .map((b) => b.dataset.tecla).filter((s) => s !== 'q'));
  for (const s of vtsTeclas) await page.tap(`#pad button[data-tecla="${s}"]`);
  const vtiPad = await page.evaluate(() => window.vtiCodigos.splice(0));
  for (const s of vtsTeclas) await page.keyboard.press(s);
  const vtiTeclado = await page.evaluate(() => window.vtiCodigos.splice(0));
  confere(vtiPad.length === vtsTeclas.length && JSON.stringify(vtiPad) === JSON.stringify(vtiTeclado),
          `pad taps send what the keys send (${vtsTeclas.join(' ')}: ${vtiPad})`);
  // The text field's line reaches a prompt as typed keys do.
  await page.tap('#pad button[data-tecla="a"]');
  await page.fill('#texto', 'z,pp,mma');
  await page.press('#texto', 'Enter');
  const vtiCampo = await page.evaluate(() => window.vtiCodigos.splice(0));
  const vtiEsperado = ['a', ...'z,pp,mma'].map((c) => c.charCodeAt(0)).concat([0x100 + 13]);
  confere(JSON.stringify(vtiCampo) === JSON.stringify(vtiEsperado),
          `"a" then the text field: the prompt gets the line and Enter (${vtiCampo})`);
  await page.waitForTimeout(300);
  confere(/regras=0222333223012441221112224/.test(page.url()), `the rule typed in the field is in force (${page.url()})`);
  await ctx.close();
}

// ---- 5. The store against junk ----
async function Armazem(browser, sBase) {
  const kLixo = [
    {sNome: 'null', sGuardado: 'null', vtsFica: []},
    {sNome: 'an array', sGuardado: '["a.txt","b"]', vtsFica: []},
    {sNome: 'a number', sGuardado: '42', vtsFica: []},
    {sNome: 'a string', sGuardado: '"0 0 0"', vtsFica: []},
    {sNome: 'no JSON', sGuardado: '{"a.txt": "0 1', vtsFica: []},
    {sNome: 'entries of every kind', vtsFica: ['a.txt'],
     sGuardado: JSON.stringify({'a.txt': '4 4 4 4 4\n', 'b.txt': 5, '../c.txt': 'x', 'pneu0.bmp': 'y',
                                'd.txt': null, 'e.txt': {x: 1}, 'f.txt': '\u0100'})},
  ];
  for (const l of kLixo) {
    const ctx = await browser.newContext();
    const page = await ctx.newPage();
    page.on('pageerror', (e) => falha('page error: ' + e.message));
    await page.goto(sBase);
    await page.waitForSelector('body[data-estado="rodando"]');
    await page.evaluate((s) => localStorage.setItem('susp.arquivos', s), l.sGuardado);
    await page.reload();
    const bRoda = await page.waitForSelector('body[data-estado="rodando"]', {timeout: 10000})
        .then(() => true, () => false);
    const r = await page.evaluate(() => ({
      vtsLista: [...document.querySelectorAll('#arquivos li')].map((li) => li.dataset.nome),
      sAviso: document.querySelector('#aviso').textContent,
      vtsGuardados: Object.keys(JSON.parse(localStorage.getItem('susp.arquivos'))).sort(),
    }));
    const sEsperado = JSON.stringify(l.vtsFica.concat(['regras.txt']).sort());
    confere(bRoda && JSON.stringify(r.vtsLista) === sEsperado && JSON.stringify(r.vtsGuardados) === sEsperado &&
            r.sAviso.startsWith('Arquivos guardados:'),
            `stored ${l.sNome}: the page runs, keeps ${sEsperado} and says so ("${r.sAviso}")`);
    await ctx.close();
  }

  // The list's actions: load, download, rename, delete.
  const ctx = await browser.newContext({acceptDownloads: true});
  const page = await ctx.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  const sTabela = '4 4 4 4 4\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n40 20\n';
  await page.goto(sBase);
  await page.waitForSelector('body[data-estado="rodando"]');
  await page.evaluate((s) => localStorage.setItem('susp.arquivos', JSON.stringify({'x.txt': s})), sTabela);
  await page.reload();
  await page.waitForSelector('body[data-estado="rodando"]');
  await page.click('#arquivos li[data-nome="x.txt"] button[data-acao="carregar"]');
  await page.waitForTimeout(300);
  confere(/regras=4444433223012341221112224&chao=40,20&/.test(page.url()),
          `"carregar" loads the file as "l" does (${page.url()})`);
  const [tBaixado] = await Promise.all([page.waitForEvent('download'),
    page.click('#arquivos li[data-nome="x.txt"] button[data-acao="baixar"]')]);
  confere(fs.readFileSync(await tBaixado.path(), 'latin1') === sTabela && tBaixado.suggestedFilename() === 'x.txt',
          '"baixar" gives the file');
  page.once('dialog', (d) => d.accept('y.txt'));
  await page.click('#arquivos li[data-nome="x.txt"] button[data-acao="renomear"]');
  page.once('dialog', (d) => d.accept('pneu1.bmp'));
  await page.click('#arquivos li[data-nome="y.txt"] button[data-acao="renomear"]');
  page.once('dialog', (d) => d.accept());
  await page.click('#arquivos li[data-nome="regras.txt"] button[data-acao="apagar"]');
  const r = await page.evaluate(() => ({
    vtsLista: [...document.querySelectorAll('#arquivos li')].map((li) => li.dataset.nome),
    tGuardado: JSON.parse(localStorage.getItem('susp.arquivos')),
  }));
  confere(JSON.stringify(r.vtsLista) === '["y.txt"]' && JSON.stringify(r.tGuardado) === JSON.stringify({'y.txt': sTabela}),
          `renamed (a sprite's name refused) and deleted: ${JSON.stringify(r)}`);
  await ctx.close();
}

// Puts the files mArquivos (name -> text) in the page's store, beside what a first load puts there.
async function GuardaNoArmazem(page, sBase, mArquivos) {
  await page.goto(sBase + '?comando=' + encodeURIComponent('export --help'));
  await page.waitForSelector('body[data-estado="terminou"]');
  await page.evaluate((m) => {
    const t = JSON.parse(localStorage.getItem('susp.arquivos'));
    localStorage.setItem('susp.arquivos', JSON.stringify(Object.assign(t, m)));
  }, mArquivos);
}

// ---- 6. ?comando= against the program ----
async function Comandos(browser, sBase) {
  const sMeu = '1 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 0\n60 10\n';
  const kComandos = [
    {sArgs: 'export --format fll'},
    {sArgs: 'export --format fis --rules meu.txt', mArquivos: {'meu.txt': sMeu}},
    {sArgs: 'export  --rules meu.txt --format fcl', mArquivos: {'meu.txt': sMeu}},
    {sArgs: 'export --format fcl --out saida.fcl --rules meu.txt', mArquivos: {'meu.txt': sMeu}, vtsSaidas: ['saida.fcl']},
    {sArgs: 'compare --seeds 1-3 --frames 800 default conventional meu.txt --csv c.csv --json c.json',
     mArquivos: {'meu.txt': sMeu}, vtsSaidas: ['c.csv', 'c.json']},
    {sArgs: 'compare --jobs 8 --seed 4 --flat --speed 7 default'},
    {sArgs: 'compare --seeds 2-1 default'},
    {sArgs: 'tune --out t.txt --budget 30 --frames 400 --seeds 1-2 --holdout 5-6 --rules meu.txt',
     mArquivos: {'meu.txt': sMeu}, vtsSaidas: ['t.txt']},
    {sArgs: 'tune --budget 5'},
    // eval: tables on standard input, a bad line answered in its place.
    {sArgs: 'eval --seeds 1-2 --frames 300', sEntrada: '2222222222222222222222222\n0123401234012340123401234\nruim\n'},
    {sArgs: 'eval --json --frames 200 --flat', sEntrada: '1 2 2 2 3;3 3 2 2 3;0 1 2 3 4;1 2 2 1 1;1 2 2 2 0;60 10\n'},
    // Standard input from &entrada=: a script read from "-".
    {sArgs: '--batch --frames 40 --trace t.csv', vtsSaidas: ['t.csv']},
    {sArgs: '--headless --keys - --frames 90 --trace t.csv', sEntrada: '0 p\n30 t\n60 E\n', vtsSaidas: ['t.csv']},
    {sArgs: '--headless --keys -', sEntrada: '0 p\n5 a\\q\n'},
    {sArgs: 'export --format xyz'},
    {sArgs: 'export --format fll --rules nada.txt'},
    {sArgs: 'export --help'},
    {sArgs: 'export --format fis --rules ruim.txt', mArquivos: {'ruim.txt': '9 9 9 9 9\n' + sMeu}},
  ];
  for (const c of kComandos) {
    const d = DirNativo(c.mArquivos || {});
    const r = spawnSync(SUSP, c.sArgs.split(' ').filter((s) => s), {cwd: d, encoding: 'utf-8',
                                                                     input: c.sEntrada || ''});
    const ctx = await browser.newContext();
    const page = await ctx.newPage();
    page.on('pageerror', (e) => falha('page error: ' + e.message));
    if (c.mArquivos) await GuardaNoArmazem(page, sBase, c.mArquivos);
    await page.goto(sBase + '?comando=' + encodeURIComponent(c.sArgs) +
                    (c.sEntrada ? '&entrada=' + encodeURIComponent(c.sEntrada) : ''));
    await page.waitForSelector('body[data-estado="terminou"]', {timeout: 60000});
    const p = await page.evaluate(() => ({
      sSaida: document.querySelector('#saida').textContent, sErros: document.querySelector('#erros').textContent,
      iCodigo: Number(document.body.dataset.codigo), tArquivos: JSON.parse(localStorage.getItem('susp.arquivos')),
    }));
    const bArquivo = (c.vtsSaidas || []).every(
        (s) => p.tArquivos[s] === fs.readFileSync(path.join(d, s), 'latin1'));
    // tune's last line tells how long the search took: that alone may differ.
    const tempo = (x) => x.replace(/ em [0-9.]+ s \([0-9]+ por segundo\)\n$/, ' em T s (R por segundo)\n');
    confere(p.sSaida === r.stdout && tempo(p.sErros) === tempo(r.stderr) && p.iCodigo === r.status && bArquivo,
            `?comando=${c.sArgs}: output, errors, status ${p.iCodigo} (native ${r.status})` +
            (c.vtsSaidas ? `, and ${c.vtsSaidas.join(', ')} written to the store` : '') +
            (tempo(p.sErros) !== tempo(r.stderr) ? ` — errors "${p.sErros}" vs "${r.stderr}"` : ''));
    await ctx.close();
  }
  const page = await browser.newPage();
  await page.goto(sBase + '?comando=' + encodeURIComponent('compare --plot x.png default'));
  await page.waitForSelector('body[data-estado="terminou"]');
  const p = await page.evaluate(() => ({sErros: document.querySelector('#erros').textContent,
                                        iCodigo: Number(document.body.dataset.codigo)}));
  confere(p.iCodigo === 2 && /--plot/.test(p.sErros), `--plot is refused with status 2 ("${p.sErros.trim()}")`);
  await page.close();
}

// ---- The panel: compare and tune in Web Workers ----
// Its fields give the command line it shows; the run in 1 or 3 workers prints the native
// program's bytes for that line, writes its files into the store, and shows progress and chart;
// in 3 workers a compare of several seeds and a tune of its 4 restarts are cut into shares.
async function Painel(browser, sBase) {
  const sMeu = '1 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 0\n60 10\n';
  const sLink = '#regras=0222332223012341221112220&chao=55,11';
  const kCasos = [
    {sNome: 'compare of default and conventional', mCampos: {painelsementes: '1-3', painelquadros: '600'},
     sEsperado: 'compare --seeds 1-3 --frames 600 --csv comparacao.csv --json comparacao.json default conventional',
     vtsSaidas: ['comparacao.csv', 'comparacao.json'], iTrabalho: 3},
    {sNome: 'compare of the current table, a stored file and default on one ground', sLink,
     mArquivos: {'meu.txt': sMeu}, vtsMarca: ['atual.txt', 'meu.txt', 'conventional'],
     mCampos: {painelsementes: '4', painelquadros: '700', painelchao: '50,12', painelvel: '7'}, bPlano: true,
     sEsperado: 'compare --seed 4 --frames 700 --ground 50,12 --speed 7 --flat --csv comparacao.csv ' +
                '--json comparacao.json atual.txt default meu.txt',
     vtsSaidas: ['comparacao.csv', 'comparacao.json'], iTrabalho: 1},
    {sNome: 'tune from a stored file', sComando: 'tune', mArquivos: {'meu.txt': sMeu}, sInicio: 'meu.txt',
     mCampos: {painelsementes: '1-2', painelreserva: '5-6', painelquadros: '300', painelorcamento: '30',
               painelcusto: 'accel=1,travel=0.5', painelnomesaida: 'afinada.txt'},
     sEsperado: 'tune --seeds 1-2 --holdout 5-6 --frames 300 --cost accel=1,travel=0.5 --budget 30 ' +
                '--rules meu.txt --out afinada.txt',
     vtsSaidas: ['afinada.txt'], iTrabalho: 4},
  ];
  for (const c of kCasos) {
    for (const iTrab of [1, 3]) {
      const sQual = `panel, ${c.sNome}, ${iTrab} worker${iTrab > 1 ? 's' : ''}`;
      const ctx = await browser.newContext();
      const page = await ctx.newPage();
      page.on('pageerror', (e) => falha('page error: ' + e.message));
      if (c.mArquivos) await GuardaNoArmazem(page, sBase, c.mArquivos);
      await page.goto(sBase + (c.sLink || ''));
      await page.waitForSelector('#painel[data-estado="pronto"]', {timeout: 60000});
      await page.waitForSelector('body[data-estado="rodando"]');
      await page.click('#painel summary');
      if (c.sComando) await page.selectOption('#painelcmd', c.sComando);
      for (const [sId, sValor] of Object.entries(c.mCampos)) await page.fill('#' + sId, sValor);
      if (c.bPlano) await page.check('#painelplano');
      for (const s of c.vtsMarca || []) await page.click(`#paineltabelas input[data-config="${s}"]`);
      if (c.sInicio) await page.selectOption('#painelinicio', c.sInicio);
      await page.fill('#paineltrabalhadores', String(iTrab));
      const sComando = await page.textContent('#painelcomando');
      confere(sComando === c.sEsperado, `${sQual}: the fields make "${sComando}"`);
      await page.click('#painelrodar');
      await page.waitForSelector('#painel[data-estado="terminou"]', {timeout: 120000});
      const p = await page.evaluate(() => ({
        sSaida: document.querySelector('#painelsaida').textContent,
        iCodigo: Number(document.querySelector('#painel').dataset.codigo),
        iPartes: Number(document.querySelector('#painel').dataset.partes),
        dProgresso: document.querySelector('#painelprogresso').value,
        bGrafico: !document.querySelector('#painelgrafico').hidden,
        vtsBaixar: [...document.querySelectorAll('#painelbaixar button')].map((b) => b.dataset.arquivo),
        vtsLista: [...document.querySelectorAll('#arquivos li')].map((li) => li.dataset.nome),
        tArquivos: JSON.parse(localStorage.getItem('susp.arquivos')),
      }));
      // The native run in a folder holding what the store held, the current table included.
      const mNativo = Object.assign({}, c.mArquivos || {});
      if (sComando.includes('atual.txt')) {
        mNativo['atual.txt'] = p.tArquivos['atual.txt'];
        // The current table is the link's, with its ground parameters.
        const sDoLink = '0 2 2 2 3\n3 2 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 0\n55 11\n';
        confere(p.tArquivos['atual.txt'] === sDoLink,
                `${sQual}: atual.txt holds the current table ("${p.tArquivos['atual.txt']}")`);
      }
      const d = DirNativo(mNativo);
      const r = spawnSync(SUSP, sComando.split(' '), {cwd: d, encoding: 'utf-8'});
      const vtsDiferem = c.vtsSaidas.filter((s) => p.tArquivos[s] !== fs.readFileSync(path.join(d, s), 'latin1'));
      confere(r.status === 0 && p.iCodigo === 0 && p.sSaida === r.stdout && vtsDiferem.length === 0,
              `${sQual}: the table equals susp ${c.sEsperado.split(' ')[0]}'s standard output, and ` +
              `${c.vtsSaidas.join(', ')} its files` + (vtsDiferem.length ? ` — ${vtsDiferem.join(', ')} differ` : '') +
              (p.sSaida !== r.stdout ? ` — "${p.sSaida}" vs "${r.stdout}"` : ''));
      // Cut into a share a worker where there is work to share (seeds of compare, restarts of
      // tune), else run whole.
      confere(p.iPartes === Math.min(iTrab, c.iTrabalho),
              `${sQual}: ` + (p.iPartes > 1 ? `run in ${p.iPartes} shares merged by susp merge` : 'run whole'));
      confere(c.vtsSaidas.every((s) => p.vtsBaixar.includes(s) && p.vtsLista.includes(s)),
              `${sQual}: ${c.vtsSaidas.join(', ')} offered to download and in the file list`);
      if (c.sComando !== 'tune') {
        confere(p.dProgresso === 1 && p.bGrafico, `${sQual}: progress at the end and the chart shown`);
      }
      await ctx.close();
    }
  }
}

// ---- Offline after the first visit (the service worker) ----
async function SemRede(browser, sBase) {
  const ctx = await browser.newContext();
  const page = await ctx.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  await page.goto(sBase);
  await page.waitForSelector('body[data-estado="rodando"]');
  await page.evaluate(() => navigator.serviceWorker.ready);
  // Once the worker controls the page, the files of a load go through it into its cache.
  await page.reload();
  await page.waitForSelector('body[data-estado="rodando"]');
  const bControlada = await page.evaluate(() => navigator.serviceWorker.controller !== null);
  await ctx.setOffline(true);
  await page.reload();
  const bRoda = await page.waitForSelector('body[data-estado="rodando"]', {timeout: 10000})
      .then(() => true, () => false);
  confere(bControlada && bRoda, `offline after the first visit: the page loads and runs (controlled ${bControlada})`);
  await ctx.close();
}

// ---- 7. The single file, from the disk ----
async function ArquivoUnico(browser) {
  const sArq = path.join(path.resolve(PAGINA), 'susp-offline.html');
  if (!fs.existsSync(sArq)) {
    falha('susp-offline.html not built');
    return;
  }
  const page = await browser.newPage();
  page.on('pageerror', (e) => falha('page error: ' + e.message));
  for (const r of [kRoteiros[2], {sNome: 'a link', sRoteiro: '0 f\n0 p\n99999 q\n', iQuadros: 120}]) {
    const bLink = r.sNome === 'a link';
    const tNativo = Nativo(r.sRoteiro, r.iQuadros, bLink ? ['--speed', '4', '--seed', '3'] : []);
    await page.goto('about:blank');
    await page.goto('file://' + sArq + '?roteiro=' + encodeURIComponent(r.sRoteiro) + '&quadros=' +
                    r.iQuadros + (bLink ? '#vel=4&semente=3' : ''));
    await page.waitForSelector('body[data-estado="terminou"]', {timeout: 120000});
    const d = Diferencas(await CanvasRgb(page), tNativo.rgb);
    const sAviso = await page.evaluate(() => document.querySelector('#aviso').textContent);
    confere(d.n === 0 && /Aberta do disco/.test(sAviso),
            `file:// "${r.sNome}": canvas equals the headless screenshot, the page says what it lacks` +
            (d.n ? ` — ${d.n} pixels differ${d.sOnde}` : ''));
  }
  const sArgs = 'export --format fis';
  const rNativo = spawnSync(SUSP, sArgs.split(' '), {cwd: DirNativo(), encoding: 'utf-8'});
  await page.goto('file://' + sArq + '?comando=' + encodeURIComponent(sArgs));
  await page.waitForSelector('body[data-estado="terminou"]', {timeout: 60000});
  const sSaida = await page.evaluate(() => document.querySelector('#saida').textContent);
  confere(sSaida === rNativo.stdout && rNativo.status === 0, `file:// ?comando=${sArgs}: the program's output`);
  // The panel's workers, made from the page's own text there.
  await page.goto('file://' + sArq);
  await page.waitForSelector('#painel[data-estado="pronto"]', {timeout: 60000});
  await page.click('#painel summary');
  await page.fill('#painelsementes', '2-3');
  await page.fill('#painelquadros', '400');
  await page.fill('#paineltrabalhadores', '2');
  const sComando = await page.textContent('#painelcomando');
  await page.click('#painelrodar');
  await page.waitForSelector('#painel[data-estado="terminou"]', {timeout: 120000});
  const sTabela = await page.textContent('#painelsaida');
  const rPainel = spawnSync(SUSP, sComando.split(' '), {cwd: DirNativo(), encoding: 'utf-8'});
  confere(rPainel.status === 0 && sTabela === rPainel.stdout, `file:// panel: "${sComando}" prints the program's table`);
  // Again, with its two outputs now in the store: two files, not one path given twice.
  await page.click('#painelrodar');
  await page.waitForSelector('#painel[data-estado="terminou"]', {timeout: 120000});
  const tDeNovo = await page.evaluate(() => ({s: document.querySelector('#painelsaida').textContent,
                                              e: document.querySelector('#painelerros').textContent,
                                              c: document.querySelector('#painel').dataset.codigo}));
  confere(tDeNovo.c === '0' && tDeNovo.s === rPainel.stdout,
          `file:// panel: the same command again over its own outputs prints the table (${tDeNovo.e.trim()})`);
  await page.close();
}

(async () => {
  const srv = await Servidor(path.resolve(PAGINA));
  const sBase = `http://127.0.0.1:${srv.address().port}/index.html`;
  const vtsArgs = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                   '--disable-component-update', '--disable-sync', '--disable-quic'];
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: vtsArgs});
  try {
    const vtsSo = (process.env.PAGINA_SO || '').split(',').filter((x) => x);
    const kPartes = {Roteiros, Inspetor, Teclas, Links, Toque, Armazem, Comandos, Painel, SemRede,
                     ArquivoUnico};
    for (const [sNome, pfn] of Object.entries(kPartes)) {
      if (vtsSo.length && !vtsSo.includes(sNome)) continue;
      await pfn(browser, sBase);
    }
  } catch (e) {
    falha(e.stack || String(e));
  } finally {
    await browser.close();
    srv.close();
    fs.rmSync(sTmp, {recursive: true, force: true});
  }
  console.log(iFalhas ? `${iFalhas} check(s) failed` : 'all checks passed');
  process.exit(iFalhas ? 1 : 0);
})();
