// The page in a real headless Chromium, served by a plain static server on 127.0.0.1.
//   1. Scripted mode: for each script, the canvas at the end equals, pixel for pixel, the
//      screenshot of `susp --headless --keys SCRIPT --frames N --screenshot`, and the exit
//      status is the same.
//   2. Real key presses: starts paused; "p" runs; "+" and "*" speed the ground up; "t"; a rule
//      typed at the "a" prompt; "f"; Escape at a prompt; "S" then "l" of a rules file; a reload
//      that still finds it; download and upload; "q" ends the run and offers to start again.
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
// default rules file. Its picture: the screen, or with sOpcao --inspect-png the inspector.
function Nativo(sRoteiro, iQuadros, sOpcao = '--screenshot') {
  const d = fs.mkdtempSync(path.join(sTmp, 'n-'));
  for (const s of ['pneu0.bmp', 'pneu1.bmp', 'origem.bmp']) {
    fs.copyFileSync(path.join(SPRITES, s), path.join(d, s));
  }
  fs.writeFileSync(path.join(d, 'regras.txt'), kRegrasPadrao);
  fs.writeFileSync(path.join(d, 'roteiro.txt'), sRoteiro);
  const vts = ['--headless', '--keys', 'roteiro.txt', sOpcao, 'tela.png'];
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
    const tNativo = Nativo(r.sRoteiro, r.iQuadros, '--inspect-png');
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
  // step lasts one tick of 50 or 60 ms (or two, if the page was slow). A frame draws the ground
  // as the frame before it advanced it, so a step shows the previous step's advance.
  const passo = async () => {
    const b0 = await tela();
    await page.keyboard.press('s');
    await esperaLinha(1, (s) => s === 'STEP', '"s": one step');
    await page.waitForTimeout(200);
    return Deslocamento(b0, await tela());
  };
  const s10 = await passo();
  confere([5, 6, 11, 12].includes(s10), `a step at 10 ms a column moves the ground ${s10} columns`);
  await page.keyboard.press('+');
  await page.keyboard.press('*');
  await passo();
  const s4 = await passo();
  confere([12, 15, 27, 30].includes(s4), `after "+" and "*" a step moves it ${s4} columns`);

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

  await page.reload();
  await pronta();
  await page.keyboard.press('f');
  await esperaLinha(24, (s) => s === '  Z| MME| ME | I  | MA | MMA', 'after a reload: the default table');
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

(async () => {
  const srv = await Servidor(path.resolve(PAGINA));
  const sBase = `http://127.0.0.1:${srv.address().port}/index.html`;
  const vtsArgs = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                   '--disable-component-update', '--disable-sync', '--disable-quic'];
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: vtsArgs});
  try {
    await Roteiros(browser, sBase);
    await Inspetor(browser, sBase);
    await Teclas(browser, sBase);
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
