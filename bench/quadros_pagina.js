// The page's speed against the program's: the same scripted run of N frames (running from the
// first frame, never paused) in headless Chromium and in `susp --headless`, each timed from the
// start of its first frame's work to its end, and the time from the start of navigation to
// the first picture on the canvas of the demo page (a local static server, no cache).
// Then the panel's compare in 1 and in 8 workers (PANEL_WORKERS, PANEL_SEEDS, PANEL_FRAMES).
// Usage: node bench/quadros_pagina.js SUSP PAGE_DIR SPRITES_DIR [FRAMES=20000] [REPEATS=5]
//   (after make web and make deps-npm)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const {spawnSync} = require('child_process');
const {chromium} = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const [SUSP, PAGINA, SPRITES] = process.argv.slice(2, 5).map((s) => path.resolve(s));
const iQuadros = Number(process.argv[5] || 20000);
const iVezes = Number(process.argv[6] || 5);
const sRoteiro = '0 p\n99999999 q\n';

function Servidor(sDir) {
  return new Promise((ok) => {
    const srv = http.createServer((req, res) => {
      const sNome = new URL(req.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
      const sArq = path.join(sDir, sNome);
      if (!sArq.startsWith(sDir) || !fs.existsSync(sArq)) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, {'Cache-Control': 'no-store'});
      res.end(fs.readFileSync(sArq));
    });
    srv.listen(0, '127.0.0.1', () => ok(srv));
  });
}

const mediana = (vt) => [...vt].sort((a, b) => a - b)[Math.floor(vt.length / 2)];

(async () => {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'susp-bench-'));
  for (const s of ['pneu0.bmp', 'pneu1.bmp', 'origem.bmp']) fs.copyFileSync(path.join(SPRITES, s), path.join(d, s));
  fs.writeFileSync(path.join(d, 'roteiro.txt'), sRoteiro);
  // Native: the run of N frames less the run of one (start-up, sprites, first screen).
  const tempoNativo = (n) => {
    const t0 = process.hrtime.bigint();
    spawnSync(SUSP, ['--headless', '--keys', 'roteiro.txt', '--frames', String(n)], {cwd: d});
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };

  const srv = await Servidor(path.resolve(PAGINA));
  const sBase = `http://127.0.0.1:${srv.address().port}/index.html`;
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: ['--headless', '--disable-gpu', '--no-first-run']});
  const ctx = await browser.newContext();
  // Every picture given to the canvas, timed from the start of navigation.
  await ctx.addInitScript(() => {
    window.vtdPinturas = [];
    // And the moments the page says the run started and ended.
    window.mEstados = {};
    new MutationObserver(() => {
      window.mEstados[document.body.dataset.estado] = performance.now();
    }).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-estado']});
    const pfn = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(...a) {
      window.vtdPinturas.push(performance.now());
      return pfn.apply(this, a);
    };
  });
  const page = await ctx.newPage();
  // The page: from the start of the run to its end, N frames against 1.
  const tempoPagina = async (n) => {
    await page.goto('about:blank');
    await page.goto(sBase + '?roteiro=' + encodeURIComponent(sRoteiro) + '&quadros=' + n);
    await page.waitForSelector('body[data-estado="terminou"]', {timeout: 600000});
    return page.evaluate(() => window.mEstados.terminou - window.mEstados.rodando);
  };
  // In turns, so that a change of the machine's load falls on both alike; each pair's ratio.
  const vtNativo = [], vtPagina = [], vtRazao = [];
  for (let i = 0; i < iVezes; ++i) {
    vtNativo.push(tempoNativo(iQuadros) - tempoNativo(1));
    vtPagina.push((await tempoPagina(iQuadros)) - (await tempoPagina(1)));
    vtRazao.push(vtNativo[i] / vtPagina[i]);
  }
  const vtPrimeiro = [];
  for (let i = 0; i < 3 * iVezes; ++i) {
    await page.goto('about:blank');
    await page.goto(sBase);
    await page.waitForFunction(() => window.vtdPinturas.length > 0);
    vtPrimeiro.push(await page.evaluate(() => window.vtdPinturas[0]));
  }
  // The panel's compare with 1 and with PANEL_WORKERS workers (8), in turns: whether the module
  // cuts it into shares (it has `susp merge`), and the time from Rodar to the end.
  const iTrabMuitos = Number(process.env.PANEL_WORKERS || 8);
  const sSementes = process.env.PANEL_SEEDS || '1-16';
  const sQuadrosPainel = process.env.PANEL_FRAMES || '5000';
  await page.goto('about:blank');
  await page.goto(sBase + '?comando=' + encodeURIComponent('merge --help'));
  await page.waitForSelector('body[data-estado="terminou"]', {timeout: 60000});
  const bMerge = (await page.evaluate(() => document.body.dataset.codigo)) === '0';
  const tempoPainel = async (iTrab) => {
    await page.goto('about:blank');
    await page.goto(sBase);
    await page.waitForSelector('#painel[data-estado="pronto"]', {timeout: 60000});
    await page.click('#painel summary');
    await page.fill('#painelsementes', sSementes);
    await page.fill('#painelquadros', sQuadrosPainel);
    await page.fill('#paineltrabalhadores', String(iTrab));
    // The first run of a page asks the module whether it merges: a run before the timed one.
    await page.click('#painelrodar');
    await page.waitForSelector('#painel[data-estado="terminou"]', {timeout: 600000});
    const t0 = await page.evaluate(() => performance.now());
    await page.click('#painelrodar');
    await page.waitForFunction((t) => document.querySelector('#painel').dataset.estado === 'terminou' &&
                                      performance.now() > t, t0, {timeout: 600000});
    return page.evaluate((t) => ({d: performance.now() - t,
                                  s: document.querySelector('#painelsaida').textContent}), t0);
  };
  const vtUm = [], vtMuitos = [];
  let bIguais = true;
  for (let i = 0; i < Math.max(1, Math.floor(iVezes / 2)); ++i) {
    const a = await tempoPainel(1), b = await tempoPainel(iTrabMuitos);
    vtUm.push(a.d);
    vtMuitos.push(b.d);
    bIguais = bIguais && a.s === b.s && a.s !== '';
  }
  await browser.close();
  srv.close();
  fs.rmSync(d, {recursive: true, force: true});
  const dN = mediana(vtNativo), dP = mediana(vtPagina);
  console.log(`${iQuadros} frames: native ${dN.toFixed(1)} ms (${(1000 * iQuadros / dN).toFixed(0)} frames/s), ` +
              `page ${dP.toFixed(1)} ms (${(1000 * iQuadros / dP).toFixed(0)} frames/s): page at ` +
              `${(100 * mediana(vtRazao)).toFixed(0)} % of native (median of ${iVezes} pairs; ` +
              `${(100 * Math.min(...vtRazao)).toFixed(0)}-${(100 * Math.max(...vtRazao)).toFixed(0)} %)`);
  console.log(`first picture on the canvas: ${Math.min(...vtPrimeiro).toFixed(1)}-` +
              `${Math.max(...vtPrimeiro).toFixed(1)} ms after navigation start, median ` +
              `${mediana(vtPrimeiro).toFixed(1)} ms (${vtPrimeiro.length} loads)`);
  console.log(`panel: compare --seeds ${sSementes} --frames ${sQuadrosPainel} default conventional: ` +
              `1 worker ${mediana(vtUm).toFixed(0)} ms, ${iTrabMuitos} workers ` +
              `${mediana(vtMuitos).toFixed(0)} ms: ${(mediana(vtUm) / mediana(vtMuitos)).toFixed(2)}x ` +
              `(medians of ${vtUm.length}; the module ${bMerge ? 'merges shares' : 'has no merge: ' +
              'the command runs whole in one worker'}; tables ${bIguais ? 'equal' : 'DIFFER'})`);
})();
