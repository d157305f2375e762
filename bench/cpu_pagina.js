// CPU of the page in headless Chromium while paused and while the ground scrolls, summed over
// the browser and all its processes (renderer, GPU, utility), as cpu_janela.sh measures the
// window. Also the time from the request to the first frame shown, and the same measurement of
// cpu_pagina_base.html, a canvas that only repaints one strip at the same rate: Chromium's own
// floor for such an animation.
// Usage: node bench/cpu_pagina.js PAGE_DIR [SECONDS=20]   (after make web and make deps-npm)
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const {chromium} = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const sDir = path.resolve(process.argv[2] || 'build-web');
const iSeg = Number(process.argv[3] || 20);
const iHz = 100;  // USER_HZ on Linux

function Arvore(iPid) {
  const vtFilhos = new Map();
  for (const s of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(s)) continue;
    try {
      const c = fs.readFileSync(`/proc/${s}/stat`, 'latin1');
      const iPai = Number(c.slice(c.lastIndexOf(')') + 2).split(' ')[1]);
      if (!vtFilhos.has(iPai)) vtFilhos.set(iPai, []);
      vtFilhos.get(iPai).push(Number(s));
    } catch (e) { /* gone */ }
  }
  const vt = [iPid];
  for (let i = 0; i < vt.length; ++i) vt.push(...(vtFilhos.get(vt[i]) || []));
  return vt;
}
// utime + stime of the whole tree, children that ended included (cutime, cstime).
function Tiques(iPid) {
  let n = 0;
  for (const p of Arvore(iPid)) {
    try {
      const c = fs.readFileSync(`/proc/${p}/stat`, 'latin1');
      const f = c.slice(c.lastIndexOf(')') + 2).split(' ');
      n += Number(f[11]) + Number(f[12]);
    } catch (e) { /* gone */ }
  }
  return n;
}

(async () => {
  const srv = http.createServer((req, res) => {
    const sNome = new URL(req.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
    const sArq = sNome === 'base.html' ? path.join(__dirname, 'cpu_pagina_base.html')
                                       : path.join(sDir, sNome);
    if ((sNome !== 'base.html' && !sArq.startsWith(sDir)) || !fs.existsSync(sArq)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.end(fs.readFileSync(sArq));
  });
  await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
  const servidor = await chromium.launchServer({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
  const browser = await chromium.connect(servidor.wsEndpoint());
  const page = await browser.newPage();
  const t0 = Date.now();
  await page.goto(`http://127.0.0.1:${srv.address().port}/index.html`);
  // The ground line at screen (100, 300) turns black with the first frame.
  await page.waitForFunction(() => document.querySelector('#tela').getContext('2d')
                                       .getImageData(100, 300, 1, 1).data[0] === 0);
  console.log(`start to first frame shown: ${Date.now() - t0} ms`);
  const iPid = servidor.process().pid;
  const medir = async (sNome) => {
    await page.waitForTimeout(2000);
    const a = Tiques(iPid), s0 = Date.now();
    await page.waitForTimeout(iSeg * 1000);
    const b = Tiques(iPid), s1 = Date.now();
    console.log(`${sNome}: ${(100 * (b - a) / iHz / ((s1 - s0) / 1000)).toFixed(2)}% of one core ` +
                `over ${((s1 - s0) / 1000).toFixed(1)} s (all browser processes)`);
  };
  await medir('paused');
  await page.keyboard.press('p');
  await medir('scrolling');
  await page.goto(`http://127.0.0.1:${srv.address().port}/base.html`);
  await page.keyboard.press('p');
  await medir('bare canvas at the same rate');
  await browser.close();
  await servidor.close();
  srv.close();
})();
