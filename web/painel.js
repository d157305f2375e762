// The panel of compare and tune: it builds the command from its fields (the tables: the current
// one, the default, the conventional model, the files of the page's store; seeds; frames; ground;
// for tune the cost, the budget and the held-out seeds), runs it in Web Workers (each its own
// instance of the module: no shared memory, no special headers), shows the progress, the
// command's table as the program prints it, a chart (each config's load row over the first
// ground, and the figures as bars), the files it wrote to download, and keeps them in the page's
// store (a tuned table is then loaded with l).
'use strict';

// ---- The workers ----
// A pool of at most n workers; each task is one command line with the page's files, run by the
// first free worker (web/susp.js, Trabalhador).
class PoolTrabalhadores {
  constructor(pfnNovo) {
    this.pfnNovo = pfnNovo;
    this.n = 1;
    this.vtLivres = [];
    this.mOcupados = new Map();  // worker -> its task
    this.vtFila = [];
  }
  tamanho(n) {
    if (n === this.n) return;
    this.para();
    this.n = n;
  }
  // Resolves to the worker's last message: {iCodigo, vtuSaida, vtuErros, vtArquivos}.
  roda(tTarefa, pfnProgresso = () => {}) {
    return new Promise((pfnOk, pfnFalha) => {
      this.vtFila.push({tTarefa, pfnProgresso, pfnOk, pfnFalha});
      this.proximo();
    });
  }
  proximo() {
    while (this.vtFila.length) {
      let w = this.vtLivres.pop();
      if (!w) {
        if (this.mOcupados.size >= this.n) return;
        w = this.pfnNovo();
      }
      const p = this.vtFila.shift();
      this.mOcupados.set(w, p);
      w.onmessage = ({data}) => {
        if (data.sTipo === 'progresso') {
          p.pfnProgresso(data.dFeitos, data.dTotal);
          return;
        }
        this.mOcupados.delete(w);
        this.vtLivres.push(w);
        p.pfnOk(data);
        this.proximo();
      };
      w.onerror = (ev) => {
        ev.preventDefault();
        this.mOcupados.delete(w);
        w.terminate();
        p.pfnFalha(new Error(ev.message || 'o trabalhador falhou'));
        this.proximo();
      };
      w.postMessage(p.tTarefa);
    }
  }
  ocupados() {
    return this.mOcupados.size;
  }
  // Every worker ends; what was waiting or running fails.
  para() {
    const vt = [...this.mOcupados.values(), ...this.vtFila];
    for (const w of [...this.mOcupados.keys(), ...this.vtLivres]) w.terminate();
    this.mOcupados.clear();
    this.vtLivres = [];
    this.vtFila = [];
    for (const p of vt) p.pfnFalha(new Error('parado'));
  }
}

// The command's work for the workers: the tasks (command lines) and how their results make the
// command's result (output, errors, status, files). Where the module cuts work into shares
// (bPartes: it has `susp merge`) and there are several workers, a comparison over several seeds
// or a tuning of several restarts becomes the tasks `--shard I/N --part FILE` for I = 1..N, and
// junta runs `merge PART...` with the outputs (compare's --csv and --json, tune's --out and
// --log), whose bytes are those of the whole command; otherwise the command runs whole, in one
// worker. pfnRoda(vtsArgs, vtArquivosMais) runs one more command in the pool.
function PlanoDoComando(vtsArgs, nTrabalhadores, bPartes) {
  const tInteiro = {vtTarefas: [vtsArgs], junta: async (vtResultados) => vtResultados[0]};
  const sCmd = vtsArgs[1];
  if (!bPartes || !['compare', 'tune'].includes(sCmd)) return tInteiro;
  // The words of an option, given as `--name value` or `--name=value`.
  const vtsComValor = sCmd === 'compare' ? ['--seeds', '--csv', '--json']
                                          : ['--restarts', '--out', '--log', '--time'];
  const vtsDoMerge = sCmd === 'compare' ? ['--csv', '--json'] : ['--out', '--log'];
  const vtsParte = [], vtsSaidas = [];
  const tValor = {};
  for (let k = 0; k < vtsArgs.length; ++k) {
    const s = vtsArgs[k];
    const sNome = s.startsWith('--') && s.includes('=') ? s.slice(0, s.indexOf('=')) : s;
    const vtsOpcao = sNome === s && vtsComValor.includes(s) && k + 1 < vtsArgs.length
        ? [s, vtsArgs[++k]] : [s];
    if (vtsComValor.includes(sNome)) {
      tValor[sNome] = sNome === s ? vtsOpcao[1] : s.slice(s.indexOf('=') + 1);
    }
    (vtsDoMerge.includes(sNome) ? vtsSaidas : vtsParte).push(...vtsOpcao);
  }
  let nTrabalho;
  if (sCmd === 'compare') {
    const sSementes = tValor['--seeds'] || '';
    const vtlFaixa = /^\d+-\d+$/.test(sSementes) ? sSementes.split('-').map(Number) : [1, 1];
    nTrabalho = vtlFaixa[1] - vtlFaixa[0] + 1;
  } else {
    // tune without --out (or with --time, which shares refuse) runs whole and says why itself.
    if (tValor['--out'] === undefined || tValor['--time'] !== undefined) return tInteiro;
    const sReinicios = tValor['--restarts'] === undefined ? '4' : tValor['--restarts'];
    nTrabalho = /^\d+$/.test(sReinicios) ? Number(sReinicios) : 1;
  }
  const n = Math.min(nTrabalhadores, nTrabalho);
  if (!(n >= 2)) return tInteiro;
  const vtsPartes = Array.from({length: n}, (_, k) => '.parte' + (k + 1));
  return {
    vtTarefas: vtsPartes.map((s, k) => [...vtsParte, '--shard', (k + 1) + '/' + n, '--part', s]),
    junta: async (vtResultados, pfnRoda) => {
      const tFalha = vtResultados.find((r) => r.iCodigo !== 0);
      if (tFalha) return tFalha;
      const vtPartes = vtResultados.flatMap((r) => r.vtArquivos.filter(([s]) => vtsPartes.includes(s)));
      return pfnRoda(['susp', 'merge', ...vtsPartes, ...vtsSaidas], vtPartes);
    },
  };
}

// Whether a command over these words may be cut into shares at all (before asking the module).
function PodeFatiar(vtsArgs, nTrabalhadores) {
  return PlanoDoComando(vtsArgs, nTrabalhadores, true).vtTarefas.length > 1;
}

// The names a command writes, from its options.
function SaidasDoComando(vtsArgs) {
  const vts = [];
  vtsArgs.forEach((s, i) => {
    if (['--csv', '--json', '--out', '--log'].includes(s) && i + 1 < vtsArgs.length) {
      vts.push(vtsArgs[i + 1]);
    }
  });
  return vts;
}

// A command line as it is typed: words with spaces in quotes.
function TextoDoComando(vtsArgs) {
  return vtsArgs.map((s) => (/^[\x21-\x7e]+$/.test(s) && !/['"\\]/.test(s) ? s : "'" + s + "'"))
      .join(' ');
}

// ---- The chart ----
// The load row of each config over the first ground (from a batch run's trace), and the figures
// that are better smaller as bars, each figure scaled to its largest value.
const kCoresPainel = ['#5af', '#fa5', '#5d5', '#f5f', '#ff5', '#5ff', '#f55', '#aaa'];
const kFigurasPainel = [['load_accel_rms', 'aC rms'], ['load_accel_peak', 'aC pico'],
                        ['load_row_rms', 'yC rms'], ['transmissibility', 'transm'],
                        ['travel_rms', 'curso rms'], ['stop_frames', 'batente'],
                        ['stop_hits', 'batidas'], ['effort_rms', 'esforco']];

function DesenhaGrafico(c, vtsNomes, vtvtiCarga, tJson) {
  const ctx = c.getContext('2d');
  const W = c.width, H = c.height, hLinhas = Math.floor(H * 0.45);
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, W, H);
  ctx.font = '11px monospace';
  ctx.textBaseline = 'top';
  // The load rows: screen rows, which grow downwards, drawn as on the screen.
  const vtiTodos = vtvtiCarga.flat();
  if (vtiTodos.length) {
    const iMin = Math.min(...vtiTodos), iMax = Math.max(...vtiTodos);
    const dEsc = (hLinhas - 20) / Math.max(1, iMax - iMin);
    vtvtiCarga.forEach((vti, k) => {
      ctx.strokeStyle = kCoresPainel[k % kCoresPainel.length];
      ctx.beginPath();
      vti.forEach((iY, i) => {
        const x = 40 + (W - 50) * i / Math.max(1, vti.length - 1);
        const y = 14 + (iY - iMin) * dEsc;
        if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
      });
      ctx.stroke();
    });
    ctx.fillStyle = '#aaa';
    ctx.fillText('linha da carga no primeiro chao (' + iMin + ' a ' + iMax + ')', 40, 0);
  }
  // The figures as bars.
  const vtConfigs = tJson ? tJson.configs : [];
  const nFig = kFigurasPainel.length;
  const wGrupo = (W - 40) / nFig;
  const wBarra = Math.max(2, (wGrupo - 8) / Math.max(1, vtConfigs.length));
  const y0 = H - 16, hMax = H - hLinhas - 36;
  kFigurasPainel.forEach(([sCampo, sRotulo], f) => {
    const vtd = vtConfigs.map((t) => t.mean[sCampo]);
    const dMax = Math.max(...vtd.filter((d) => typeof d === 'number').map(Math.abs), 0);
    vtd.forEach((d, k) => {
      if (typeof d !== 'number') return;
      const h = dMax > 0 ? Math.abs(d) / dMax * hMax : 0;
      ctx.fillStyle = kCoresPainel[k % kCoresPainel.length];
      ctx.fillRect(20 + f * wGrupo + k * wBarra, y0 - h, wBarra - 1, h);
    });
    ctx.fillStyle = '#aaa';
    ctx.fillText(sRotulo, 20 + f * wGrupo, y0 + 2);
  });
  // The key.
  vtsNomes.forEach((s, k) => {
    ctx.fillStyle = kCoresPainel[k % kCoresPainel.length];
    ctx.fillText(s, 40 + (k % 4) * ((W - 50) / 4), hLinhas + 2 + 12 * Math.floor(k / 4));
  });
}

// ---- The panel ----
// tPagina: {tArmazem, pfnTrabalhador() (a new worker), pfnTabelaAtual() (the current table as a
// rules file's bytes, or null), pfnBaixa(name) (offers a file of the store to download),
// pfnGuardado(name) (a file the command wrote is in the store)}.
function PainelDaPagina(tPagina) {
  const el = (sTag, tProps = {}, vtFilhos = []) => {
    const e = document.createElement(sTag);
    Object.assign(e, tProps);
    for (const f of vtFilhos) e.append(f);
    return e;
  };
  const campo = (sId, sValor, sDica, iTam = 8) =>
    el('input', {id: sId, type: 'text', value: sValor, placeholder: sDica, size: iTam,
                 autocomplete: 'off'});
  const pPainel = el('details', {id: 'painel'});
  pPainel.dataset.estado = 'carregando';
  const pCmd = el('select', {id: 'painelcmd'}, [el('option', {value: 'compare', textContent: 'compare'}),
                                                el('option', {value: 'tune', textContent: 'tune'})]);
  const pTabelas = el('span', {id: 'paineltabelas'});
  const pSementes = campo('painelsementes', '1-8', 'A-B ou N');
  const pQuadros = campo('painelquadros', '5000', 'N', 6);
  const pChao = campo('painelchao', '', '60,10', 6);
  const pVel = campo('painelvel', '', '10', 4);
  const pPlano = el('input', {id: 'painelplano', type: 'checkbox'});
  const pCusto = campo('painelcusto', '', 'accel=1', 16);
  const pOrcamento = campo('painelorcamento', '2000', 'N', 7);
  const pReserva = campo('painelreserva', '101-108', 'C-D');
  const pInicio = el('select', {id: 'painelinicio'});
  const pNomeSaida = campo('painelnomesaida', 'afinada.txt', 'ARQ', 12);
  const iNucleos = Math.max(1, navigator.hardwareConcurrency || 1);
  const pTrab = el('input', {id: 'paineltrabalhadores', type: 'number', min: 1, max: 64,
                             value: Math.min(iNucleos, 4), size: 3});
  const pComando = el('code', {id: 'painelcomando'});
  const pRodar = el('button', {id: 'painelrodar', type: 'button', textContent: 'Rodar'});
  const pParar = el('button', {id: 'painelparar', type: 'button', textContent: 'Parar',
                               disabled: true});
  const pProgresso = el('progress', {id: 'painelprogresso', max: 1, value: 0});
  const pEstado = el('span', {id: 'painelestado'});
  const pSaida = el('pre', {id: 'painelsaida'});
  const pErros = el('pre', {id: 'painelerros'});
  const pGrafico = el('canvas', {id: 'painelgrafico', width: 640, height: 300, hidden: true});
  const pBaixar = el('span', {id: 'painelbaixar'});
  const linha = (vt) => el('p', {}, vt.flatMap((x) => [x, ' ']));
  const rotulo = (s, e) => el('label', {}, [s + ' ', e]);
  const pSoCompare = el('div', {}, [linha(['Tabelas:', pTabelas])]);
  const pSoTune = el('div', {}, [linha([rotulo('custo', pCusto), rotulo('orcamento', pOrcamento),
                                        rotulo('reservados', pReserva)]),
                                 linha([rotulo('tabela inicial', pInicio),
                                        rotulo('grava em', pNomeSaida)])]);
  pPainel.append(
      el('summary', {textContent: 'Comparar e afinar (compare, tune) em Web Workers'}),
      linha([rotulo('comando', pCmd), rotulo('sementes', pSementes), rotulo('quadros', pQuadros),
             rotulo('chao', pChao), rotulo('velocidade', pVel), rotulo('plano', pPlano),
             rotulo('trabalhadores', pTrab)]),
      pSoCompare, pSoTune, linha(['susp', pComando]), linha([pRodar, pParar, pProgresso, pEstado]),
      pSaida, pErros, pGrafico, linha([pBaixar]));
  document.querySelector('#rodape').append(pPainel);

  let tModulo = null;
  let mSprites = new Map();
  const pool = new PoolTrabalhadores(tPagina.pfnTrabalhador);
  const kAtual = 'atual.txt';  // the current table, written to the store for the command

  // The tables to choose from: the current one, default, conventional, the store's files.
  const mMarcadas = new Map([[kAtual, false], ['default', true], ['conventional', true]]);
  const listaTabelas = () => {
    const vtsNomes = [kAtual, 'default', 'conventional',
                      ...tPagina.tArmazem.nomes().filter((s) => s !== kAtual)];
    pTabelas.textContent = '';
    const sInicio = pInicio.value;
    pInicio.textContent = '';
    pInicio.append(el('option', {value: '', textContent: 'default'}));
    for (const s of vtsNomes) {
      const b = el('input', {type: 'checkbox', checked: mMarcadas.get(s) || false});
      b.dataset.config = s;
      b.addEventListener('change', () => {
        mMarcadas.set(s, b.checked);
        mostraComando();
      });
      pTabelas.append(el('label', {}, [b, ' ' + (s === kAtual ? 'atual' : s)]), ' ');
      if (s !== 'default' && s !== 'conventional') {
        pInicio.append(el('option', {value: s, textContent: s === kAtual ? 'atual' : s}));
      }
    }
    pInicio.value = [...pInicio.options].some((o) => o.value === sInicio) ? sInicio : '';
  };

  // The command line of the fields.
  const args = () => {
    const v = [pCmd.value];
    const sSem = pSementes.value.trim();
    if (pCmd.value === 'compare') {
      if (sSem !== '') v.push(/^\d+$/.test(sSem) ? '--seed' : '--seeds', sSem);
    } else if (sSem !== '') {
      v.push('--seeds', sSem);
    }
    if (pCmd.value === 'tune' && pReserva.value.trim() !== '') v.push('--holdout', pReserva.value.trim());
    if (pQuadros.value.trim() !== '') v.push('--frames', pQuadros.value.trim());
    if (pChao.value.trim() !== '') v.push('--ground', pChao.value.trim());
    if (pVel.value.trim() !== '') v.push('--speed', pVel.value.trim());
    if (pPlano.checked) v.push('--flat');
    if (pCmd.value === 'compare') {
      v.push('--csv', 'comparacao.csv', '--json', 'comparacao.json');
      for (const [s, b] of mMarcadas) if (b) v.push(s);
    } else {
      if (pCusto.value.trim() !== '') v.push('--cost', pCusto.value.trim());
      if (pOrcamento.value.trim() !== '') v.push('--budget', pOrcamento.value.trim());
      if (pInicio.value !== '') v.push('--rules', pInicio.value);
      v.push('--out', pNomeSaida.value.trim());
    }
    return v;
  };
  const mostraComando = () => {
    pSoCompare.hidden = pCmd.value !== 'compare';
    pSoTune.hidden = pCmd.value !== 'tune';
    pComando.textContent = TextoDoComando(args());
  };
  for (const e of [pCmd, pSementes, pQuadros, pChao, pVel, pPlano, pCusto, pOrcamento, pReserva,
                   pInicio, pNomeSaida]) {
    e.addEventListener('input', mostraComando);
    e.addEventListener('change', mostraComando);
  }
  // The keys typed in the panel are the panel's, not the demo's.
  pPainel.addEventListener('keydown', (ev) => ev.stopPropagation());

  const arquivos = () => {
    const vt = [];
    for (const [sNome, vtu] of mSprites) vt.push([sNome, vtu, true]);
    for (const sNome of tPagina.tArmazem.nomes()) {
      vt.push([sNome, tPagina.tArmazem.pega(sNome).vtuDados, false]);
    }
    return vt;
  };
  const texto = (vtu) => new TextDecoder('utf-8').decode(vtu);

  // The chart's load rows: a batch run of each config on the first ground, its trace's iPosYCarga.
  const tarefasDoGrafico = (vtsArgs, vtsConfigs) => {
    const iSem = vtsArgs.findIndex((s) => s === '--seed' || s === '--seeds');
    const sSemente = iSem > 0 ? vtsArgs[iSem + 1].split('-')[0] : '1';
    const iQ = vtsArgs.indexOf('--frames');
    const vtsBase = ['--batch', '--frames', iQ > 0 ? vtsArgs[iQ + 1] : '5000', '--seed', sSemente];
    for (const s of ['--ground', '--speed']) {
      const i = vtsArgs.indexOf(s);
      if (i > 0) vtsBase.push(s, vtsArgs[i + 1]);
    }
    if (vtsArgs.includes('--flat')) vtsBase.push('--flat');
    return vtsConfigs.map((s, k) => {
      const v = ['susp', ...vtsBase, '--trace', '.carga' + k + '.csv'];
      if (s === 'conventional') v.push('--conventional');
      else if (s !== 'default') v.push('--rules', s);
      return {sNome: s, vtsArgs: v, sTraco: '.carga' + k + '.csv'};
    });
  };
  const linhaDaCarga = (tRes, sTraco) => {
    const a = tRes.vtArquivos.find(([s]) => s === sTraco);
    if (!a) return [];
    const vts = texto(a[1]).split('\n').filter((s) => s !== '');
    const iCol = vts[0].split(',').indexOf('iPosYCarga');
    return vts.slice(1).map((s) => Number(s.split(',')[iCol]));
  };

  let bRodando = false;
  let bPartes = null;  // whether the module merges shares: asked at the first run
  const roda = async () => {
    if (bRodando || !tModulo) return;
    bRodando = true;
    pRodar.disabled = true;
    pParar.disabled = false;
    pPainel.dataset.estado = 'rodando';
    pSaida.textContent = '';
    pErros.textContent = '';
    pBaixar.textContent = '';
    pGrafico.hidden = true;
    pProgresso.removeAttribute('value');
    const vtsArgs = args();
    if (vtsArgs.includes(kAtual) || (pCmd.value === 'tune' && pInicio.value === kAtual)) {
      const vtu = tPagina.pfnTabelaAtual();
      if (vtu) tPagina.tArmazem.poe(kAtual, vtu);
    }
    const iTrab = Math.max(1, Math.min(64, Math.floor(Number(pTrab.value)) || 1));
    pool.tamanho(iTrab);
    const t0 = performance.now();
    let tPlano = PlanoDoComando(['susp', ...vtsArgs], iTrab, false);
    let vtProgresso = tPlano.vtTarefas.map(() => [0, 0]);
    const mostraProgresso = () => {
      const dFeitos = vtProgresso.reduce((n, p) => n + p[0], 0);
      const dTotal = vtProgresso.reduce((n, p) => n + p[1], 0);
      if (dTotal > 0) pProgresso.value = dFeitos / dTotal;
      pEstado.textContent = (dTotal > 0 ? Math.floor(100 * dFeitos / dTotal) + ' % ' : '') +
          '(' + ((performance.now() - t0) / 1000).toFixed(1) + ' s, ' + pool.ocupados() + ' de ' +
          iTrab + ' trabalhadores)';
    };
    const iRelogio = setInterval(mostraProgresso, 250);
    const vtArq = arquivos();
    const vtGrafico = pCmd.value === 'compare'
        ? tarefasDoGrafico(vtsArgs, [...mMarcadas].filter(([, b]) => b).map(([s]) => s)) : [];
    let tRes;
    let vtResGrafico = [];
    try {
      if (bPartes === null && PodeFatiar(['susp', ...vtsArgs], iTrab)) {
        // Once, when it would matter: does this module merge shares? (Its usage, status 0.)
        const r = await pool.roda({tModulo, vtsArgs: ['susp', 'merge', '--help'], vtArquivos: []});
        bPartes = r.iCodigo === 0 && texto(r.vtuSaida).startsWith('Uso: susp merge ');
      }
      tPlano = PlanoDoComando(['susp', ...vtsArgs], iTrab, bPartes === true);
      vtProgresso = tPlano.vtTarefas.map(() => [0, 0]);
      const pRes = Promise.all(tPlano.vtTarefas.map((v, i) => pool.roda(
          {tModulo, vtsArgs: v, vtArquivos: vtArq},
          (dFeitos, dTotal) => { vtProgresso[i] = [dFeitos, dTotal]; })))
          .then((vt) => tPlano.junta(vt, (v, vtMais) => pool.roda(
              {tModulo, vtsArgs: v, vtArquivos: [...vtArq, ...vtMais.map(([sN, u]) => [sN, u, false])]})));
      const pGraf = Promise.all(vtGrafico.map((t) => pool.roda({tModulo, vtsArgs: t.vtsArgs,
                                                                 vtArquivos: vtArq})));
      [tRes, vtResGrafico] = await Promise.all([pRes, pGraf]);
    } catch (e) {
      tRes = {iCodigo: -1, vtuSaida: new Uint8Array(0),
              vtuErros: new TextEncoder().encode(e.message + '\n'), vtArquivos: []};
    }
    clearInterval(iRelogio);
    mostraProgresso();
    pSaida.textContent = texto(tRes.vtuSaida);
    pErros.textContent = texto(tRes.vtuErros);
    // The files the command names as its outputs go to the store, and to download.
    const vtsSaidas = SaidasDoComando(vtsArgs);
    for (const [sNome, vtu] of tRes.vtArquivos) {
      if (!vtsSaidas.includes(sNome)) continue;
      tPagina.tArmazem.poe(sNome, vtu);
      const b = el('button', {type: 'button', textContent: 'Baixar ' + sNome});
      b.dataset.arquivo = sNome;
      b.addEventListener('click', () => tPagina.pfnBaixa(sNome));
      pBaixar.append(b, ' ');
      tPagina.pfnGuardado(sNome);
    }
    if (tRes.iCodigo === 0 && vtGrafico.length) {
      const f = tRes.vtArquivos.find(([s]) => s === 'comparacao.json');
      let tJson = null;
      try {
        tJson = f ? JSON.parse(texto(f[1])) : null;
      } catch (e) {
        tJson = null;
      }
      DesenhaGrafico(pGrafico, vtGrafico.map((t) => t.sNome),
                     vtResGrafico.map((r, k) => linhaDaCarga(r, vtGrafico[k].sTraco)), tJson);
      pGrafico.hidden = false;
    }
    pPainel.dataset.codigo = String(tRes.iCodigo);
    pPainel.dataset.partes = String(tPlano.vtTarefas.length);  // the shares it was cut into
    pPainel.dataset.estado = 'terminou';
    pRodar.disabled = false;
    pParar.disabled = true;
    bRodando = false;
  };
  pRodar.addEventListener('click', roda);
  pParar.addEventListener('click', () => pool.para());

  listaTabelas();
  mostraComando();
  return {
    // The module and the sprites are there: the panel can run.
    pronto: (tMod, mSpr) => {
      tModulo = tMod;
      mSprites = mSpr;
      pPainel.dataset.estado = 'pronto';
    },
    // The store changed: the list of tables follows it.
    aoMudarArmazem: () => {
      listaTabelas();
      mostraComando();
    },
  };
}
