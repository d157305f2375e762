// The page side of the demo: loads the WebAssembly module, gives it its WASI calls (a small file
// store in place of the disk, the console streams, the command line), lets it wait without
// blocking the page (Asyncify), paints the canvas and turns key presses into the key codes the
// program reads.
//
// Two modes, chosen by the address:
//   index.html                          the demo, as in the window; rules files in localStorage
//   index.html?roteiro=SCRIPT&quadros=N the scripted run (susp --headless --keys SCRIPT
//                                       --frames N), virtual clock, files in memory only;
//                                       keys= (script=) and frames= are the same
'use strict';

const kLargura = 640;
const kAltura = 480;
const kChaveArmazem = 'susp.arquivos';
const kArquivoPadrao = 'regras.txt';
const kSprites = ['pneu0.bmp', 'pneu1.bmp', 'origem.bmp'];
const kMaxEnvio = 65536;  // an uploaded rules file is a few dozen bytes

// ---- WASI numbers ----
// A full local storage is told as a full disk (NOSPC): "No space left on device".
const E = {SUCESSO: 0, ACESSO: 2, BADF: 8, EXISTE: 20, INVAL: 28, EHDIR: 31, NOENT: 44,
           CHEIO: 51, NOSYS: 52, NAODIR: 54, SPIPE: 70};
const kTipoChar = 2, kTipoDir = 3, kTipoArq = 4;
const kOCriar = 1, kODir = 2, kOExcl = 4, kOTrunc = 8;
const kFdAppend = 1;
const kDireitoEscrita = 1n << 6n;
const kDireitosTodos = (1n << 30n) - 1n;
const kDirRaiz = 3;  // the one preopened directory, "/"

// ---- The file store ----
// Names are flat: the store has no directories. The sprites are read-only and never kept; in
// the demo every other file goes to localStorage at each close, rename or removal.
class Armazem {
  constructor(bPersiste) {
    this.bPersiste = bPersiste;
    this.mArquivos = new Map();  // name -> {vtuDados: Uint8Array, bFixo}
    if (bPersiste) this.carrega();
    this.bPadraoVisto = false;
  }
  // The default rules file, as the module holds it, for a store that has none; looked at once
  // per page, at the first run.
  poePadrao(vtuDados) {
    if (this.bPadraoVisto) return;
    this.bPadraoVisto = true;
    if (!this.mArquivos.has(kArquivoPadrao)) this.poe(kArquivoPadrao, vtuDados);
  }
  carrega() {
    let tGuardado = {};
    try {
      tGuardado = JSON.parse(localStorage.getItem(kChaveArmazem) || '{}');
    } catch (e) {
      tGuardado = {};
    }
    for (const [sNome, sLatin1] of Object.entries(tGuardado)) {
      if (typeof sLatin1 !== 'string') continue;
      const vtu = new Uint8Array(sLatin1.length);
      for (let i = 0; i < sLatin1.length; ++i) vtu[i] = sLatin1.charCodeAt(i) & 255;
      this.mArquivos.set(sNome, {vtuDados: vtu, bFixo: false});
    }
  }
  guarda() {
    if (!this.bPersiste) return true;
    const tSaida = {};
    for (const [sNome, a] of this.mArquivos) {
      if (a.bFixo) continue;
      let s = '';
      for (const u of a.vtuDados) s += String.fromCharCode(u);
      tSaida[sNome] = s;
    }
    try {
      localStorage.setItem(kChaveArmazem, JSON.stringify(tSaida));
      return true;
    } catch (e) {
      return false;  // full or refused: the files stay for this page's life
    }
  }
  poe(sNome, vtuDados, bFixo = false) {
    this.mArquivos.set(sNome, {vtuDados, bFixo});
    if (!bFixo) this.guarda();
  }
  pega(sNome) {
    return this.mArquivos.get(sNome);
  }
}

// A name as the program passes it (relative to "/"), or null for one the store cannot hold.
function NomeNoArmazem(sCaminho) {
  let s = sCaminho;
  while (s.startsWith('./')) s = s.slice(2);
  while (s.startsWith('/')) s = s.slice(1);
  if (s === '' || s === '.' || s.includes('/')) return null;
  return s;
}

class SaidaPrograma {
  constructor(iCodigo) {
    this.iCodigo = iCodigo;
  }
}

// ---- One run of the module ----
// Asyncify: when the program calls susp.espera, the import asks the module to unwind its call
// stack into a room of its memory, the module's entry returns, and the page goes on. When
// the time is up or a key comes, the entry is called again in rewind mode, which rebuilds the
// stack, and espera returns into the program as if it had slept. The room for the saved stack
// is the module's WEB_vtuPilhaEspera.
const kNormal = 0, kDormindo = 1, kAcordando = 2;

class Execucao {
  constructor(tModulo, vtsArgs, tArmazem, tTela) {
    this.tModulo = tModulo;
    this.vtsArgs = vtsArgs;
    this.tArmazem = tArmazem;
    this.tTela = tTela;  // {mostra(imagem, x, y, w, h), aoAtualizarArquivo(nome)}
    this.vtiEventos = [];
    this.iEstado = kNormal;
    this.pfnAcorda = null;
    this.iTimer = 0;
    this.mFds = new Map();
    this.iProximoFd = 4;
    this.vtsSaida = ['', ''];
    this.vtsErros = [];  // the lines of stderr, for the page to show when the run fails
    this.bTerminou = false;
  }

  mem() {
    return new DataView(this.ex.memory.buffer);
  }
  // The module's picture as an ImageData, made again only when the memory has grown.
  imagem(p) {
    if (!this.tImagem || this.tImagem.data.buffer !== this.ex.memory.buffer) {
      this.tImagem = new ImageData(
          new Uint8ClampedArray(this.ex.memory.buffer, p, kLargura * kAltura * 4), kLargura, kAltura);
    }
    return this.tImagem;
  }
  bytes(p, n) {
    return new Uint8Array(this.ex.memory.buffer, p, n);
  }
  texto(p, n) {
    return new TextDecoder('latin1').decode(this.bytes(p, n));
  }

  // A key for the program; wakes it if it sleeps.
  evento(iCodigo) {
    if (this.bTerminou) return;
    this.vtiEventos.push(iCodigo);
    if (this.pfnAcorda) this.pfnAcorda();
  }

  importacoes() {
    const susp = {
      agora: () => performance.now(),
      segundo: () => Math.floor(Date.now() / 1000),
      evento: () => (this.vtiEventos.length ? this.vtiEventos.shift() : -1),
      mostra: (p, x, y, w, h) => this.tTela.mostra(this.imagem(p), x, y, w, h),
      espera: (iMs) => this.espera(iMs),
      // inspector hook (web/inspetor.js)
      mostraInspetor: (p, w, h) => this.tTela.mostraInspetor(this.bytes(p, w * h * 4), w, h),
    };
    const wasi = this.wasi();
    // A call this store does not provide answers "not supported" instead of failing the link.
    const pWasi = new Proxy(wasi, {
      get: (t, sNome) => (sNome in t ? t[sNome] : () => E.NOSYS),
    });
    return {susp, wasi_snapshot_preview1: pWasi};
  }

  espera(iMs) {
    if (this.iEstado === kAcordando) {
      this.ex.asyncify_stop_rewind();
      this.iEstado = kNormal;
      return;
    }
    if (this.vtiEventos.length) return;  // an event waits already: nothing to sleep for
    this.tPromessa = new Promise((pfnResolve) => {
      const pfnFim = () => {
        clearTimeout(this.iTimer);
        this.pfnAcorda = null;
        pfnResolve();
      };
      this.pfnAcorda = pfnFim;
      if (iMs >= 0) this.iTimer = setTimeout(pfnFim, iMs);
    });
    const v = this.mem();
    v.setUint32(this.pPilha, this.pPilha + 8, true);
    v.setUint32(this.pPilha + 4, this.pPilha + this.iTamPilha, true);
    this.ex.asyncify_start_unwind(this.pPilha);
    this.iEstado = kDormindo;
  }

  // Runs the program to its end; resolves to its exit status.
  async roda() {
    const tInst = await WebAssembly.instantiate(this.tModulo, this.importacoes());
    this.ex = tInst.exports;
    // Data addresses, not functions: calling an export of a WASI program before its entry
    // would run the program's constructors.
    this.pPilha = this.ex.WEB_vtuPilhaEspera.value;
    this.iTamPilha = this.mem().getUint32(this.ex.WEB_iTamPilhaEspera.value, true);
    const vMem = this.mem();
    const pPadrao = vMem.getUint32(this.ex.WEB_pvtcRegrasPadrao.value, true);
    let nPadrao = 0;
    while (vMem.getUint8(pPadrao + nPadrao) !== 0) ++nPadrao;
    this.tArmazem.poePadrao(this.bytes(pPadrao, nPadrao).slice());
    let iCodigo = 0;
    try {
      this.ex._start();
      while (this.iEstado === kDormindo) {
        this.ex.asyncify_stop_unwind();
        await this.tPromessa;
        this.iEstado = kAcordando;
        this.ex.asyncify_start_rewind(this.pPilha);
        this.ex._start();
      }
    } catch (e) {
      if (!(e instanceof SaidaPrograma)) throw e;
      iCodigo = e.iCodigo;
    }
    this.bTerminou = true;
    this.descarrega();  // the module painted its last screen on the way out
    return iCodigo;
  }

  // What the program wrote to its own stdout and stderr (outside the console) goes to the
  // browser's console, a line at a time.
  escreveLog(fd, sTexto) {
    this.vtsSaida[fd - 1] += sTexto;
    const vts = this.vtsSaida[fd - 1].split('\n');
    this.vtsSaida[fd - 1] = vts.pop();
    for (const s of vts) {
      if (fd === 2) {
        console.error(s);
        this.vtsErros.push(s);
      } else {
        console.log(s);
      }
    }
  }
  descarrega() {
    for (const fd of [1, 2]) {
      if (this.vtsSaida[fd - 1]) this.escreveLog(fd, '\n');
    }
  }

  wasi() {
    const w = {};
    const cArgs = this.vtsArgs.map((s) => new TextEncoder().encode(s + '\0'));
    w.args_sizes_get = (pN, pTam) => {
      const v = this.mem();
      v.setUint32(pN, cArgs.length, true);
      v.setUint32(pTam, cArgs.reduce((n, a) => n + a.length, 0), true);
      return E.SUCESSO;
    };
    w.args_get = (pArgv, pBuf) => {
      const v = this.mem();
      cArgs.forEach((a, i) => {
        v.setUint32(pArgv + 4 * i, pBuf, true);
        this.bytes(pBuf, a.length).set(a);
        pBuf += a.length;
      });
      return E.SUCESSO;
    };
    w.environ_sizes_get = (pN, pTam) => {
      const v = this.mem();
      v.setUint32(pN, 0, true);
      v.setUint32(pTam, 0, true);
      return E.SUCESSO;
    };
    w.environ_get = () => E.SUCESSO;
    w.proc_exit = (iCodigo) => {
      throw new SaidaPrograma(iCodigo);
    };
    w.fd_prestat_get = (fd, p) => {
      if (fd !== kDirRaiz) return E.BADF;
      const v = this.mem();
      v.setUint8(p, 0);  // a directory
      v.setUint32(p + 4, 1, true);
      return E.SUCESSO;
    };
    w.fd_prestat_dir_name = (fd, p, n) => {
      if (fd !== kDirRaiz) return E.BADF;
      if (n >= 1) this.bytes(p, 1)[0] = 0x2f;  // "/"
      return E.SUCESSO;
    };
    w.fd_fdstat_get = (fd, p) => {
      const v = this.mem();
      let iTipo;
      let lDireitos = kDireitosTodos;
      if (fd <= 2) {
        iTipo = kTipoChar;
        lDireitos &= ~((1n << 2n) | (1n << 5n));  // no seek, no tell: a terminal
      } else if (fd === kDirRaiz) {
        iTipo = kTipoDir;
      } else if (this.mFds.has(fd)) {
        iTipo = kTipoArq;
      } else {
        return E.BADF;
      }
      v.setUint8(p, iTipo);
      v.setUint16(p + 2, 0, true);
      v.setBigUint64(p + 8, lDireitos, true);
      v.setBigUint64(p + 16, kDireitosTodos, true);
      return E.SUCESSO;
    };
    w.fd_fdstat_set_flags = (fd) => (fd <= kDirRaiz || this.mFds.has(fd) ? E.SUCESSO : E.BADF);
    w.path_open = (fdDir, _iFlagsDir, pCaminho, nCaminho, iOpcoes, lDireitos, _lHerdados,
                   iFdFlags, pFd) => {
      if (fdDir !== kDirRaiz) return E.BADF;
      const sCaminho = this.texto(pCaminho, nCaminho);
      const sNome = NomeNoArmazem(sCaminho);
      if (sNome === null) {
        return sCaminho.replace(/^[./]*$/, '') === '' ? E.EHDIR : E.NOENT;
      }
      if (iOpcoes & kODir) return E.NAODIR;
      let a = this.tArmazem.pega(sNome);
      const bEscreve = (BigInt(lDireitos) & kDireitoEscrita) !== 0n;
      if (a && (iOpcoes & kOCriar) && (iOpcoes & kOExcl)) return E.EXISTE;
      if (!a) {
        if (!(iOpcoes & kOCriar)) return E.NOENT;
        a = {vtuDados: new Uint8Array(0), bFixo: false};
        this.tArmazem.mArquivos.set(sNome, a);
      }
      if (a.bFixo && (bEscreve || (iOpcoes & kOTrunc))) return E.ACESSO;
      if (iOpcoes & kOTrunc) a.vtuDados = new Uint8Array(0);
      const fd = this.iProximoFd++;
      this.mFds.set(fd, {sNome, a, lPos: 0, bAnexa: (iFdFlags & kFdAppend) !== 0,
                         bMudou: (iOpcoes & (kOCriar | kOTrunc)) !== 0});
      this.mem().setUint32(pFd, fd, true);
      if (!a.bFixo && !sNome.startsWith('.')) this.tTela.aoAtualizarArquivo(sNome);
      return E.SUCESSO;
    };
    const iovs = (pIov, nIov) => {
      const v = this.mem();
      const vt = [];
      for (let i = 0; i < nIov; ++i) {
        vt.push([v.getUint32(pIov + 8 * i, true), v.getUint32(pIov + 8 * i + 4, true)]);
      }
      return vt;
    };
    w.fd_read = (fd, pIov, nIov, pFeito) => {
      let iFeito = 0;
      if (fd === 0) {
        // stdin outside the console: nothing typed, the end of the input
      } else {
        const f = this.mFds.get(fd);
        if (!f) return fd <= kDirRaiz ? E.BADF : E.BADF;
        for (const [p, n] of iovs(pIov, nIov)) {
          const vtu = f.a.vtuDados.subarray(f.lPos, f.lPos + n);
          this.bytes(p, vtu.length).set(vtu);
          f.lPos += vtu.length;
          iFeito += vtu.length;
          if (vtu.length < n) break;
        }
      }
      this.mem().setUint32(pFeito, iFeito, true);
      return E.SUCESSO;
    };
    w.fd_write = (fd, pIov, nIov, pFeito) => {
      let iFeito = 0;
      if (fd === 1 || fd === 2) {
        for (const [p, n] of iovs(pIov, nIov)) {
          this.escreveLog(fd, this.texto(p, n));
          iFeito += n;
        }
      } else {
        const f = this.mFds.get(fd);
        if (!f) return E.BADF;
        for (const [p, n] of iovs(pIov, nIov)) {
          if (f.bAnexa) f.lPos = f.a.vtuDados.length;
          const iFim = f.lPos + n;
          if (iFim > f.a.vtuDados.length) {
            const vtuNovo = new Uint8Array(iFim);
            vtuNovo.set(f.a.vtuDados);
            f.a.vtuDados = vtuNovo;
          }
          f.a.vtuDados.set(this.bytes(p, n), f.lPos);
          f.lPos = iFim;
          iFeito += n;
        }
        f.bMudou = true;
      }
      this.mem().setUint32(pFeito, iFeito, true);
      return E.SUCESSO;
    };
    w.fd_seek = (fd, lDesloc, iDeOnde, pNova) => {
      const f = this.mFds.get(fd);
      if (!f) return fd <= 2 ? E.SPIPE : E.BADF;
      const lBase = [0, f.lPos, f.a.vtuDados.length][iDeOnde];
      if (lBase === undefined) return E.INVAL;
      const lNova = lBase + Number(lDesloc);
      if (lNova < 0) return E.INVAL;
      f.lPos = lNova;
      this.mem().setBigUint64(pNova, BigInt(lNova), true);
      return E.SUCESSO;
    };
    w.fd_tell = (fd, pPos) => {
      const f = this.mFds.get(fd);
      if (!f) return fd <= 2 ? E.SPIPE : E.BADF;
      this.mem().setBigUint64(pPos, BigInt(f.lPos), true);
      return E.SUCESSO;
    };
    const guarda = (f) => {
      if (f.bMudou && !f.a.bFixo && this.tArmazem.mArquivos.get(f.sNome) === f.a) {
        f.bMudou = false;
        if (!this.tArmazem.guarda()) return E.CHEIO;
      }
      return E.SUCESSO;
    };
    w.fd_sync = (fd) => {
      const f = this.mFds.get(fd);
      return f ? guarda(f) : (fd <= kDirRaiz ? E.INVAL : E.BADF);
    };
    w.fd_datasync = w.fd_sync;
    w.fd_close = (fd) => {
      const f = this.mFds.get(fd);
      if (!f) return E.BADF;
      this.mFds.delete(fd);
      return guarda(f);
    };
    const poeEstado = (p, iTipo, lTam) => {
      const v = this.mem();
      for (let i = 0; i < 64; i += 8) v.setBigUint64(p + i, 0n, true);
      v.setUint8(p + 16, iTipo);
      v.setBigUint64(p + 24, 1n, true);
      v.setBigUint64(p + 32, BigInt(lTam), true);
    };
    w.path_filestat_get = (fdDir, _iFlags, pCaminho, nCaminho, pEstado) => {
      if (fdDir !== kDirRaiz) return E.BADF;
      const sCaminho = this.texto(pCaminho, nCaminho);
      const sNome = NomeNoArmazem(sCaminho);
      if (sNome === null) {
        if (sCaminho.replace(/^[./]*$/, '') !== '') return E.NOENT;
        poeEstado(pEstado, kTipoDir, 0);
        return E.SUCESSO;
      }
      const a = this.tArmazem.pega(sNome);
      if (!a) return E.NOENT;
      poeEstado(pEstado, kTipoArq, a.vtuDados.length);
      return E.SUCESSO;
    };
    w.fd_filestat_get = (fd, pEstado) => {
      const f = this.mFds.get(fd);
      if (f) {
        poeEstado(pEstado, kTipoArq, f.a.vtuDados.length);
      } else if (fd <= 2) {
        poeEstado(pEstado, kTipoChar, 0);
      } else if (fd === kDirRaiz) {
        poeEstado(pEstado, kTipoDir, 0);
      } else {
        return E.BADF;
      }
      return E.SUCESSO;
    };
    w.path_rename = (fdDe, pDe, nDe, fdPara, pPara, nPara) => {
      if (fdDe !== kDirRaiz || fdPara !== kDirRaiz) return E.BADF;
      const sDe = NomeNoArmazem(this.texto(pDe, nDe));
      const sPara = NomeNoArmazem(this.texto(pPara, nPara));
      if (sDe === null || sPara === null) return E.NOENT;
      const a = this.tArmazem.pega(sDe);
      if (!a) return E.NOENT;
      const aAlvo = this.tArmazem.pega(sPara);
      if (a.bFixo || (aAlvo && aAlvo.bFixo)) return E.ACESSO;
      this.tArmazem.mArquivos.delete(sDe);
      this.tArmazem.mArquivos.set(sPara, a);
      if (!this.tArmazem.guarda()) return E.CHEIO;
      if (!sPara.startsWith('.')) this.tTela.aoAtualizarArquivo(sPara);
      return E.SUCESSO;
    };
    w.path_unlink_file = (fdDir, pCaminho, nCaminho) => {
      if (fdDir !== kDirRaiz) return E.BADF;
      const sNome = NomeNoArmazem(this.texto(pCaminho, nCaminho));
      const a = sNome === null ? null : this.tArmazem.pega(sNome);
      if (!a) return E.NOENT;
      if (a.bFixo) return E.ACESSO;
      this.tArmazem.mArquivos.delete(sNome);
      return this.tArmazem.guarda() ? E.SUCESSO : E.CHEIO;
    };
    w.clock_time_get = (_iRelogio, _lPrecisao, pTempo) => {
      this.mem().setBigUint64(pTempo, BigInt(Date.now()) * 1000000n, true);
      return E.SUCESSO;
    };
    w.random_get = (p, n) => {
      crypto.getRandomValues(this.bytes(p, n));
      return E.SUCESSO;
    };
    w.sched_yield = () => E.SUCESSO;
    return w;
  }
}

// ---- Keys ----
// As the window: typed characters as they are (ASCII only), Enter, Backspace, Escape and Tab
// with their codes, the keys without a character as 0 then their PC scan code.
const kControle = 0x100;
const kVarredura = 0x200;
const kCodigosVarredura = {
  ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73,
  PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65,
  F8: 66, F9: 67, F10: 68, F11: 133, F12: 134,
};
const kControles = {Enter: 13, Backspace: 8, Escape: 27, Tab: 9};

function CodigoDaTecla(ev) {
  // Shortcuts stay the browser's; AltGr (reported as Ctrl+Alt on some systems) types text.
  const bAltGr = ev.getModifierState && ev.getModifierState('AltGraph');
  if (!bAltGr && (ev.ctrlKey || ev.metaKey || ev.altKey)) return -1;
  const k = ev.key;
  if (k.length === 1) {
    const c = k.charCodeAt(0);
    return c >= 32 && c < 127 ? c : -1;
  }
  if (k in kControles) return kControle + kControles[k];
  if (k in kCodigosVarredura) return kVarredura + kCodigosVarredura[k];
  return -1;
}

// ---- The page ----
function Pagina() {
  const q = (s) => document.querySelector(s);
  const cTela = q('#tela');
  // Desynchronized: the canvas goes to the screen without waiting for the page's compositing,
  // which in Chromium costs a third less CPU per frame (bench/cpu_pagina.js).
  const ctx = cTela.getContext('2d', {alpha: false, desynchronized: true});
  const pAviso = q('#aviso');
  const pFim = q('#fim');
  const pBaixar = q('#baixar');
  const pEnviar = q('#enviar');
  const pArquivo = q('#arquivo');
  const pTelaCheia = q('#telacheia');

  const tParametros = new URLSearchParams(location.search);
  // The names of the command line's options serve as well: keys= (or script=) and frames=.
  const sParamRoteiro = ['roteiro', 'keys', 'script'].find((s) => tParametros.has(s)) || 'roteiro';
  const sParamQuadros = tParametros.has('quadros') ? 'quadros' : 'frames';
  const bRoteiro = tParametros.has(sParamRoteiro) || tParametros.has(sParamQuadros);
  const tArmazem = new Armazem(!bRoteiro);
  let sArquivoAtual = kArquivoPadrao;
  let tExecucao = null;
  const vtiAntes = [];  // keys pressed while the module was still loading, in order
  let tModulo = null;
  const mSprites = new Map();

  const aviso = (s) => {
    pAviso.textContent = s;
  };
  const mostraArquivoAtual = () => {
    pBaixar.textContent = 'Baixar ' + sArquivoAtual;
  };

  // The largest whole factor of device pixels that fits, so every screen pixel is a square,
  // and the canvas centred with the line of keys under it, at whole device pixels.
  const ajustaEscala = () => {
    const dDpr = window.devicePixelRatio || 1;
    const pRodape = q('#rodape');
    const iLarg = Math.round(window.innerWidth * dDpr);
    const iAlt = Math.round(window.innerHeight * dDpr);
    const iRodape = Math.ceil(pRodape.offsetHeight * dDpr);
    const iEscala = Math.max(1, Math.floor(Math.min(iLarg / kLargura,
                                                    (iAlt - iRodape) / kAltura)));
    const iEsq = Math.max(0, Math.floor((iLarg - kLargura * iEscala) / 2));
    const iTopo = Math.max(0, Math.floor((iAlt - iRodape - kAltura * iEscala) / 2));
    cTela.style.width = (kLargura * iEscala / dDpr) + 'px';
    cTela.style.height = (kAltura * iEscala / dDpr) + 'px';
    cTela.style.left = (iEsq / dDpr) + 'px';
    cTela.style.top = (iTopo / dDpr) + 'px';
    pRodape.style.top = ((iTopo + kAltura * iEscala) / dDpr) + 'px';
  };
  window.addEventListener('resize', ajustaEscala);
  ajustaEscala();

  // inspector hook (web/inspetor.js): its canvas, and the pointer's events for the module.
  const tInspetor = typeof InspetorDaPagina === 'function'
      ? InspetorDaPagina(bRoteiro, tParametros, (i) => tExecucao && tExecucao.evento(i))
      : {ligado: () => false, mostra: () => {}};
  const tTela = {
    mostra: (tImagem, x, y, w, h) => ctx.putImageData(tImagem, 0, 0, x, y, w, h),
    mostraInspetor: tInspetor.mostra,  // inspector hook
    aoAtualizarArquivo: (sNome) => {
      if (sNome.startsWith('.') || kSprites.includes(sNome)) return;
      sArquivoAtual = sNome;
      mostraArquivoAtual();
    },
  };

  const inicia = async () => {
    pFim.hidden = true;
    document.body.dataset.estado = 'rodando';
    for (const [sNome, vtu] of mSprites) tArmazem.poe(sNome, vtu, true);
    let vtsArgs = ['susp'];
    if (bRoteiro) {
      const sRoteiro = tParametros.get(sParamRoteiro) || '';
      tArmazem.poe('roteiro', new TextEncoder().encode(sRoteiro), true);
      vtsArgs = vtsArgs.concat(['--headless', '--keys', 'roteiro']);
      if (tParametros.has(sParamQuadros)) vtsArgs.push('--frames', tParametros.get(sParamQuadros));
    }
    if (tInspetor.ligado()) vtsArgs.push('--inspect');  // inspector hook
    tExecucao = new Execucao(tModulo, vtsArgs, tArmazem, tTela);
    if (!bRoteiro) tExecucao.vtiEventos.push(...vtiAntes.splice(0));
    let iCodigo;
    try {
      iCodigo = await tExecucao.roda();
    } catch (e) {
      console.error(e);
      iCodigo = -1;
    }
    document.body.dataset.codigo = String(iCodigo);
    document.body.dataset.estado = 'terminou';
    q('#fimtexto').textContent = iCodigo === 0 ? 'A demonstracao terminou.'
                                               : 'A demonstracao terminou com erro (' + iCodigo + ').';
    // A failure outside the console (a bad script, say) is told on standard error.
    if (iCodigo !== 0 && tExecucao.vtsErros.length) aviso(tExecucao.vtsErros[0]);
    pFim.hidden = false;
    if (!bRoteiro) q('#recomecar').focus();
  };

  window.addEventListener('keydown', (ev) => {
    if ((tExecucao && tExecucao.bTerminou) || ev.target === pArquivo) return;
    if (ev.key === 'Enter' && ev.altKey) {
      alternaTelaCheia();
      ev.preventDefault();
      return;
    }
    const iCodigo = CodigoDaTecla(ev);
    if (iCodigo < 0) return;
    ev.preventDefault();
    if (tExecucao) {
      tExecucao.evento(iCodigo);
    } else {
      vtiAntes.push(iCodigo);
    }
  });

  const alternaTelaCheia = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => aviso('Tela cheia recusada.'));
    }
  };
  pTelaCheia.addEventListener('click', () => {
    pTelaCheia.blur();
    alternaTelaCheia();
  });
  document.addEventListener('fullscreenchange', ajustaEscala);

  pBaixar.addEventListener('click', () => {
    pBaixar.blur();
    const a = tArmazem.pega(sArquivoAtual);
    if (!a) {
      aviso("Arquivo '" + sArquivoAtual + "' nao existe.");
      return;
    }
    const pLink = document.createElement('a');
    pLink.href = URL.createObjectURL(new Blob([a.vtuDados], {type: 'text/plain'}));
    pLink.download = sArquivoAtual;
    document.body.appendChild(pLink);
    pLink.click();
    pLink.remove();
    setTimeout(() => URL.revokeObjectURL(pLink.href), 10000);
  });
  pEnviar.addEventListener('click', () => {
    pEnviar.blur();
    pArquivo.click();
  });
  pArquivo.addEventListener('change', async () => {
    const f = pArquivo.files[0];
    pArquivo.value = '';
    if (!f) return;
    // A name that can be typed at the "l" prompt: ASCII only, no directory.
    const sNome = f.name.replace(/[^\x20-\x7e]|[\/\\]/g, '_');
    if (f.size > kMaxEnvio || kSprites.includes(sNome) || sNome.startsWith('.')) {
      aviso("Arquivo '" + sNome + "' nao aceito (grande demais ou nome reservado).");
      return;
    }
    tArmazem.poe(sNome, new Uint8Array(await f.arrayBuffer()));
    tTela.aoAtualizarArquivo(sNome);
    aviso("Arquivo '" + sNome + "' guardado: tecle l e digite o nome para carregar.");
  });
  q('#recomecar').addEventListener('click', () => {
    q('#recomecar').blur();
    inicia();
  });

  mostraArquivoAtual();
  (async () => {
    try {
      const vtResp = await Promise.all(['susp.wasm'].concat(kSprites).map((s) => fetch(s)));
      for (const r of vtResp) if (!r.ok) throw new Error(r.url + ': ' + r.status);
      const vtDados = await Promise.all(vtResp.map((r) => r.arrayBuffer()));
      // Compiled from the bytes: a server that does not call the module application/wasm
      // serves it as well.
      tModulo = await WebAssembly.compile(vtDados[0]);
      kSprites.forEach((s, i) => mSprites.set(s, new Uint8Array(vtDados[i + 1])));
    } catch (e) {
      aviso('Nao foi possivel carregar a demonstracao: ' + e.message);
      document.body.dataset.estado = 'erro';
      return;
    }
    inicia();
  })();
}

Pagina();
