// The page side of the demo: loads the WebAssembly module, gives it its WASI calls (a small file
// store in place of the disk, the console streams, the command line), lets it wait without
// blocking the page (Asyncify), paints the canvas and turns key presses (and the pad's taps)
// into the key codes the program reads.
//
// Three modes, chosen by the address:
//   index.html                          the demo, as in the window; files in localStorage
//   index.html?roteiro=SCRIPT&quadros=N the scripted run (susp --headless --keys SCRIPT
//                                       --frames N), virtual clock, files in memory only;
//                                       keys= (script=) and frames= are the same
//   index.html?comando=ARGS&entrada=TEXT  susp ARGS (a subcommand), TEXT its standard input,
//                                       its output shown whole; files in localStorage
// In the first two, the fragment #regras=...&chao=...&semente=...&vel=...&modelo=...&plano=...
// gives the start options, and in the demo it follows the setup the user reaches.
// The single file (susp-offline.html) holds the module (gzipped) and the sprites in
// vtsSuspEmbutido.
// The same script is the panel's Web Worker (web/painel.js): there it runs one command a message.
'use strict';

// This script, for the panel's workers: its address, or its text in the single file.
const kScriptDaPagina = typeof document !== 'undefined' ? document.currentScript : null;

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
    this.pfnAoMudar = null;      // told after every change that is kept
    this.sDescarte = '';
    this.bPadraoVisto = false;
    if (bPersiste) {
      this.carrega();
      if (this.sDescarte) this.guarda();  // the junk goes, what was kept stays
    }
  }
  // The default rules file, as the module holds it, for a store that has none; looked at once
  // per page, at the first run.
  poePadrao(vtuDados) {
    if (this.bPadraoVisto) return;
    this.bPadraoVisto = true;
    if (!this.mArquivos.has(kArquivoPadrao)) this.poe(kArquivoPadrao, vtuDados);
  }
  // The user's files, by name: no sprite, no hidden name.
  nomes() {
    return [...this.mArquivos].filter(([sNome, a]) => !a.bFixo && !sNome.startsWith('.'))
        .map(([sNome]) => sNome).sort();
  }
  // Whatever the local storage holds: anything but a plain object of name -> text (no valid
  // JSON, null, an array, a number...) counts as an empty store; in an object, the entries whose
  // value is not text, or whose name the store cannot hold, are left out. sDescarte says what
  // was dropped, for the page to tell.
  carrega() {
    this.sDescarte = '';
    let sGuardado = null;
    try {
      sGuardado = localStorage.getItem(kChaveArmazem);
    } catch (e) {
      this.sDescarte = 'armazenamento local recusado';
      return;
    }
    if (sGuardado === null) return;
    let tGuardado;
    try {
      tGuardado = JSON.parse(sGuardado);
    } catch (e) {
      tGuardado = undefined;
    }
    if (tGuardado === null || typeof tGuardado !== 'object' || Array.isArray(tGuardado)) {
      this.sDescarte = 'o que estava guardado nao era uma lista de arquivos';
      return;
    }
    const vtsFora = [];
    for (const [sNome, sLatin1] of Object.entries(tGuardado)) {
      if (typeof sLatin1 !== 'string' || NomeNoArmazem(sNome) !== sNome ||
          kSprites.includes(sNome) || /[^\x00-\xff]/.test(sLatin1)) {
        vtsFora.push(sNome);
        continue;
      }
      const vtu = new Uint8Array(sLatin1.length);
      for (let i = 0; i < sLatin1.length; ++i) vtu[i] = sLatin1.charCodeAt(i);
      this.mArquivos.set(sNome, {vtuDados: vtu, bFixo: false});
    }
    if (vtsFora.length) this.sDescarte = 'entradas invalidas descartadas: ' + vtsFora.join(', ');
  }
  guarda() {
    if (this.pfnAoMudar) this.pfnAoMudar();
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
  // tTela: {mostra(imagem, x, y, w, h), aoAtualizarArquivo(nome)}, and optionally
  // antesDoInicio(execucao) (the module is there, the program not started yet) and
  // aoVoltar(execucao) (the program waits: between two frames, or for a key).
  // vtuEntrada, when given, is the program's standard input outside the console, and its
  // standard output and error are then kept whole in vtuCaptura[1] and [2].
  constructor(tModulo, vtsArgs, tArmazem, tTela, vtuEntrada = null) {
    this.tModulo = tModulo;
    this.vtsArgs = vtsArgs;
    this.tArmazem = tArmazem;
    this.tTela = tTela;
    this.vtuEntrada = vtuEntrada;
    this.lPosEntrada = 0;
    this.vtuCaptura = vtuEntrada ? [null, [], []] : null;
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

  // The setup the program has reached (see susp/pagina.cpp), as the text of a link's fragment.
  // Called through the module's function table: no constructors run around it.
  configuracao() {
    const iIndice = this.mem().getUint32(this.ex.WEB_pfnConfiguracao.value, true);
    const p = this.ex.__indirect_function_table.get(iIndice)();
    const vtu = new Uint8Array(this.ex.memory.buffer, p);
    return this.texto(p, vtu.indexOf(0));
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
      // compare's and tune's work done of the total (analise/progresso.cpp)
      progresso: (dFeitos, dTotal) => {
        if (this.tTela.aoProgresso) this.tTela.aoProgresso(dFeitos, dTotal);
      },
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
      if (this.tTela.antesDoInicio) this.tTela.antesDoInicio(this);
      this.ex._start();
      while (this.iEstado === kDormindo) {
        this.ex.asyncify_stop_unwind();
        if (this.tTela.aoVoltar) this.tTela.aoVoltar(this);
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
  escreveLog(fd, sTexto, vtuBytes = null) {
    if (this.vtuCaptura && vtuBytes) this.vtuCaptura[fd].push(vtuBytes.slice());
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
      if (fd <= 2 && this.vtuCaptura) {
        iTipo = 0;  // kept whole for the page, as a pipe would: no terminal
        lDireitos &= ~((1n << 2n) | (1n << 5n));
      } else if (fd <= 2) {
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
        // stdin outside the console: the page's input text if it has one, else at its end
        const vtuE = this.vtuEntrada;
        for (const [p, n] of vtuE ? iovs(pIov, nIov) : []) {
          const vtu = vtuE.subarray(this.lPosEntrada, this.lPosEntrada + n);
          this.bytes(p, vtu.length).set(vtu);
          this.lPosEntrada += vtu.length;
          iFeito += vtu.length;
          if (vtu.length < n) break;
        }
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
          this.escreveLog(fd, this.texto(p, n), this.bytes(p, n));
          iFeito += n;
        }
      } else {
        const f = this.mFds.get(fd);
        if (!f) return E.BADF;
        for (const [p, n] of iovs(pIov, nIov)) {
          if (f.bAnexa) f.lPos = f.a.vtuDados.length;
          const iFim = f.lPos + n;
          if (iFim > f.a.vtuDados.length) {
            // The file grows inside a buffer of its own that doubles when full (a view of its
            // first bytes is the file), so that a long trace written a buffer at a time is not
            // copied again at every write.
            const a = f.a;
            if (a.tBuffer !== a.vtuDados.buffer || a.vtuDados.byteOffset !== 0 ||
                a.tBuffer.byteLength < iFim) {
              const tNovo = new ArrayBuffer(Math.max(iFim, 2 * a.vtuDados.length, 4096));
              new Uint8Array(tNovo).set(a.vtuDados);
              a.tBuffer = tNovo;
            }
            a.vtuDados = new Uint8Array(a.tBuffer, 0, iFim);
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
    // Each file of the store its own inode (the folder 1, the streams 2 to 4), so that two names
    // are one file only when they are (the check of two outputs on one path compares them).
    const mInodes = new WeakMap();
    let lProximoInode = 5n;
    const inode = (a) => {
      if (!mInodes.has(a)) mInodes.set(a, lProximoInode++);
      return mInodes.get(a);
    };
    const poeEstado = (p, iTipo, lTam, lInode) => {
      const v = this.mem();
      for (let i = 0; i < 64; i += 8) v.setBigUint64(p + i, 0n, true);
      v.setBigUint64(p, 1n, true);
      v.setBigUint64(p + 8, lInode, true);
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
        poeEstado(pEstado, kTipoDir, 0, 1n);
        return E.SUCESSO;
      }
      const a = this.tArmazem.pega(sNome);
      if (!a) return E.NOENT;
      poeEstado(pEstado, kTipoArq, a.vtuDados.length, inode(a));
      return E.SUCESSO;
    };
    w.fd_filestat_get = (fd, pEstado) => {
      const f = this.mFds.get(fd);
      if (f) {
        poeEstado(pEstado, kTipoArq, f.a.vtuDados.length, inode(f.a));
      } else if (fd <= 2) {
        poeEstado(pEstado, kTipoChar, 0, BigInt(2 + fd));
      } else if (fd === kDirRaiz) {
        poeEstado(pEstado, kTipoDir, 0, 1n);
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

// ---- The link's setup ----
// The fragment #regras=D...D&chao=E,V&semente=N&vel=MS&modelo=fuzzy|convencional&plano=0|1 as
// the start options --rules (a file holding that table), --ground, --seed, --speed,
// --conventional and --flat, with their limits. Every key is optional; a key that is unknown or
// malformed is left out and named in vtsAvisos, the others still apply.
const kArquivoLink = '.regras-do-link';
const kChavesLink = {
  regras: {sEsperado: '25 algarismos de 0 a 4', pfn: (v) => /^[0-4]{25}$/.test(v)},
  chao: {sEsperado: 'E,V com inteiros de 1 a 32767',
         pfn: (v) => /^\d{1,5},\d{1,5}$/.test(v) &&
                     v.split(',').every((x) => Number(x) >= 1 && Number(x) <= 32767)},
  semente: {sEsperado: 'inteiro de 0 a 4294967295',
            pfn: (v) => /^\d{1,10}$/.test(v) && Number(v) <= 4294967295},
  vel: {sEsperado: 'inteiro de 1 a 500',
        pfn: (v) => /^\d{1,3}$/.test(v) && Number(v) >= 1 && Number(v) <= 500},
  modelo: {sEsperado: 'fuzzy ou convencional', pfn: (v) => v === 'fuzzy' || v === 'convencional'},
  plano: {sEsperado: '0 ou 1', pfn: (v) => v === '0' || v === '1'},
};

function LeLink(sFragmento) {
  const tLink = {mValores: new Map(), vtsAvisos: []};
  const s = sFragmento.replace(/^#/, '');
  if (s === '') return tLink;
  for (const sParte of s.split('&')) {
    if (sParte === '') continue;
    const i = sParte.indexOf('=');
    let sChave = i < 0 ? sParte : sParte.slice(0, i);
    let sValor = i < 0 ? null : sParte.slice(i + 1);
    try {
      sChave = decodeURIComponent(sChave);
      if (sValor !== null) sValor = decodeURIComponent(sValor);
    } catch (e) { /* left as written: it is then refused below */ }
    const t = kChavesLink[sChave];
    if (!t) {
      tLink.vtsAvisos.push(`Link: chave desconhecida '${sChave}', ignorada.`);
    } else if (sValor === null || !t.pfn(sValor)) {
      tLink.vtsAvisos.push(sValor === null
          ? `Link: ${sChave} pede um valor (${t.sEsperado}), ignorado.`
          : `Link: valor invalido para ${sChave}: '${sValor}' (${t.sEsperado}), ignorado.`);
    } else {
      tLink.mValores.set(sChave, sValor);
    }
  }
  return tLink;
}

// The start options of a link's setup.
function ArgsDoLink(tLink) {
  const m = tLink.mValores;
  const vts = [];
  if (m.has('regras')) vts.push('--rules', kArquivoLink);
  if (m.has('chao')) vts.push('--ground', m.get('chao'));
  if (m.has('semente')) vts.push('--seed', String(Number(m.get('semente'))));
  if (m.has('vel')) vts.push('--speed', String(Number(m.get('vel'))));
  if (m.get('modelo') === 'convencional') vts.push('--conventional');
  if (m.get('plano') === '1') vts.push('--flat');
  return vts;
}

// A rules file of 25 digits row by row and the ground parameters "E,V".
function TextoRegras(sDigitos, sChao) {
  let s = '';
  for (let i = 0; i < 5; ++i) s += sDigitos.slice(5 * i, 5 * i + 5).split('').join(' ') + '\n';
  return s + sChao.replace(',', ' ') + '\n';
}

// ---- The page ----
// The demo's keys on the pad: what each button sends, as the keyboard would.
const kTeclasPad = [
  ['p', 'p'], ['s', 's'], ['+', '+'], ['-', '-'], ['*', '*'], ['/', '/'], ['t', 't'],
  ['f', 'f'], ['E', 'E'], ['a', 'a'], ['l', 'l'], ['S', 'S'], ['e', 'e'], ['v', 'v'],
  ['q', 'q'], ['Enter', 'Enter'], ['Esc', 'Escape'], ['\u2190', 'Backspace'],
];

function CodigoDoNome(sTecla) {
  if (sTecla.length === 1) return sTecla.charCodeAt(0);
  return kControle + kControles[sTecla];
}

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
  const pTexto = q('#texto');

  const tParametros = new URLSearchParams(location.search);
  // The names of the command line's options serve as well: keys= (or script=) and frames=.
  const sParamRoteiro = ['roteiro', 'keys', 'script'].find((s) => tParametros.has(s)) || 'roteiro';
  const sParamQuadros = tParametros.has('quadros') ? 'quadros' : 'frames';
  const bComando = tParametros.has('comando');
  const bRoteiro = !bComando && (tParametros.has(sParamRoteiro) || tParametros.has(sParamQuadros));
  const tArmazem = new Armazem(!bRoteiro);
  let sArquivoAtual = kArquivoPadrao;
  let tExecucao = null;
  const vtiAntes = [];  // keys pressed while the module was still loading, in order
  let tModulo = null;
  const mSprites = new Map();
  const bToque = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  if (bComando) document.body.classList.add('comando');
  if (bToque) document.body.classList.add('toque');

  const vtsAvisos = [];
  const aviso = (s) => {
    pAviso.textContent = s;
  };
  const avisoFixo = (s) => {
    vtsAvisos.push(s);
    aviso(vtsAvisos.join(' '));
  };
  if (tArmazem.sDescarte) avisoFixo('Arquivos guardados: ' + tArmazem.sDescarte + '.');
  if (location.protocol === 'file:') {
    avisoFixo('Aberta do disco: o navegador nao deixa que funcione offline (service worker) nem ' +
              'que busque arquivos ao lado dela; o resto funciona.');
  }
  const mostraArquivoAtual = () => {
    pBaixar.textContent = 'Baixar ' + sArquivoAtual;
  };

  // The largest whole factor of device pixels that fits, so every screen pixel is a square, and
  // the canvas centred with the keys under it, at whole device pixels. In portrait only the
  // width counts (the rest of the page goes under the screen). When not even one device pixel
  // per screen pixel fits, the largest scale that fits.
  const ajustaEscala = () => {
    if (bComando) return;
    const dDpr = window.devicePixelRatio || 1;
    const pRodape = q('#rodape');
    const bRetrato = window.innerHeight > window.innerWidth;
    const iLarg = Math.round(document.documentElement.clientWidth * dDpr);
    const iAlt = Math.round(window.innerHeight * dDpr);
    // Above the screen the heading; below it, within the window, at least the pad.
    const iCabeca = Math.ceil(q('#cabeca').offsetHeight * dDpr);
    const iReserva = bRetrato ? 0 : Math.ceil((q('#pad').offsetHeight + 8) * dDpr);
    const dCabe = bRetrato ? iLarg / kLargura
                           : Math.min(iLarg / kLargura, (iAlt - iCabeca - iReserva) / kAltura);
    const dEscala = dCabe >= 1 ? Math.floor(dCabe) : Math.max(dCabe, 0.1);
    const iW = Math.round(kLargura * dEscala), iH = Math.round(kAltura * dEscala);
    const iEsq = Math.max(0, Math.floor((iLarg - iW) / 2));
    const iTopo = iCabeca + (bRetrato ? 0 : Math.max(0, Math.floor((iAlt - iCabeca - iReserva - iH) / 2)));
    cTela.style.width = (iW / dDpr) + 'px';
    cTela.style.height = (iH / dDpr) + 'px';
    cTela.style.left = (iEsq / dDpr) + 'px';
    cTela.style.top = (iTopo / dDpr) + 'px';
    pRodape.style.top = ((iTopo + iH) / dDpr) + 'px';
  };
  window.addEventListener('resize', ajustaEscala);
  ajustaEscala();

  // ---- The link: the fragment follows the setup the program reports ----
  let sConfigMostrada = null;
  const mostraConfig = (sConfig) => {
    if (sConfig === sConfigMostrada) return;
    const bPrimeira = sConfigMostrada === null;
    sConfigMostrada = sConfig;
    // A plain visit keeps its bare address until the user changes something.
    if (bPrimeira && location.hash === '') return;
    history.replaceState(null, '', '#' + sConfig);
  };

  // A link opened over this page changes only the fragment: the page starts again from it.
  window.addEventListener('hashchange', () => {
    if (!bComando && location.hash.replace(/^#/, '') !== sConfigMostrada) location.reload();
  });

  // inspector hook (web/inspetor.js): its canvas, and the pointer's events for the module.
  // None for ?comando=, where no demo runs.
  const tInspetor = typeof InspetorDaPagina === 'function' && !bComando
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
    antesDoInicio: (tExec) => {
      // A link's table is a file of the run, with the program's start ground parameters when
      // the link gives none.
      const tPadrao = LeLink(tExec.configuracao()).mValores;
      const tLink = LeLink(location.hash);
      if (tLink.mValores.has('regras')) {
        tArmazem.poe(kArquivoLink, new TextEncoder().encode(TextoRegras(
            tLink.mValores.get('regras'), tLink.mValores.get('chao') || tPadrao.get('chao'))), true);
      }
    },
    aoVoltar: (tExec) => mostraConfig(tExec.configuracao()),
  };

  const mostraComando = (iCodigo, sSaida, sErros) => {
    q('#saida').textContent = sSaida;
    q('#erros').textContent = sErros;
    document.body.dataset.codigo = String(iCodigo);
    document.body.dataset.estado = 'terminou';
  };

  // ?comando=ARGS: susp ARGS, its output and errors shown whole.
  const rodaComando = async () => {
    document.body.dataset.estado = 'rodando';
    const vtsPalavras = tParametros.get('comando').split(' ').filter((s) => s !== '');
    if (vtsPalavras.some((s) => s === '--plot' || s.startsWith('--plot='))) {
      mostraComando(2, '', 'susp: --plot nao vale na pagina: o grafico e desenhado pela ' +
                           'propria pagina\n');
      return;
    }
    for (const [sNome, vtu] of mSprites) tArmazem.poe(sNome, vtu, true);
    const vtuEntrada = new TextEncoder().encode(tParametros.get('entrada') || '');
    const tExec = new Execucao(tModulo, ['susp'].concat(vtsPalavras), tArmazem,
                               {mostra: () => {}, mostraInspetor: () => {},
                                aoAtualizarArquivo: () => {}, antesDoInicio: tTela.antesDoInicio},
                               vtuEntrada);
    let iCodigo;
    try {
      iCodigo = await tExec.roda();
    } catch (e) {
      console.error(e);
      iCodigo = -1;
    }
    const texto = (vtu) => {
      const vtuTudo = new Uint8Array(vtu.reduce((n, u) => n + u.length, 0));
      let i = 0;
      for (const u of vtu) {
        vtuTudo.set(u, i);
        i += u.length;
      }
      return new TextDecoder('utf-8').decode(vtuTudo);
    };
    mostraComando(iCodigo, texto(tExec.vtuCaptura[1]), texto(tExec.vtuCaptura[2]));
  };

  const inicia = async () => {
    pFim.hidden = true;
    document.body.dataset.estado = 'rodando';
    for (const [sNome, vtu] of mSprites) tArmazem.poe(sNome, vtu, true);
    const tLink = LeLink(location.hash);
    for (const s of tLink.vtsAvisos) if (!vtsAvisos.includes(s)) avisoFixo(s);
    let vtsArgs = ['susp'].concat(ArgsDoLink(tLink));
    if (bRoteiro) {
      const sRoteiro = tParametros.get(sParamRoteiro) || '';
      tArmazem.poe('roteiro', new TextEncoder().encode(sRoteiro), true);
      vtsArgs = vtsArgs.concat(['--headless', '--keys', 'roteiro']);
      if (tParametros.has(sParamQuadros)) vtsArgs.push('--frames', tParametros.get(sParamQuadros));
    }
    sConfigMostrada = null;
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

  // One key for the program, from the keyboard, the pad or the text field.
  const envia = (iCodigo) => {
    if (tExecucao && tExecucao.bTerminou) return;
    if (tExecucao) {
      tExecucao.evento(iCodigo);
    } else {
      vtiAntes.push(iCodigo);
    }
  };

  window.addEventListener('keydown', (ev) => {
    if ((tExecucao && tExecucao.bTerminou) || ev.target === pArquivo || ev.target === pTexto) return;
    if (ev.key === 'Enter' && ev.altKey) {
      alternaTelaCheia();
      ev.preventDefault();
      return;
    }
    const iCodigo = CodigoDaTecla(ev);
    if (iCodigo < 0) return;
    ev.preventDefault();
    envia(iCodigo);
  });

  // The pad: buttons that never take the focus, so the keyboard keeps working beside them.
  const pPad = q('#pad');
  for (const [sRotulo, sTecla] of kTeclasPad) {
    const b = document.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;
    b.textContent = sRotulo;
    b.dataset.tecla = sTecla;
    b.addEventListener('mousedown', (ev) => ev.preventDefault());
    b.addEventListener('click', () => {
      envia(CodigoDoNome(sTecla));
      // On a touch screen a prompt's line is typed in the text field.
      if (bToque && 'alSev'.includes(sTecla)) pTexto.focus();
    });
    pPad.appendChild(b);
  }
  // The text field (shown on touch screens): its line goes to the program with Enter.
  q('#formtexto').addEventListener('submit', (ev) => {
    ev.preventDefault();
    for (const c of pTexto.value) {
      const i = c.charCodeAt(0);
      if (i >= 32 && i < 127) envia(i);
    }
    envia(kControle + kControles.Enter);
    pTexto.value = '';
    pTexto.blur();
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

  const baixa = (sNome) => {
    const a = tArmazem.pega(sNome);
    if (!a) {
      aviso("Arquivo '" + sNome + "' nao existe.");
      return;
    }
    const pLink = document.createElement('a');
    pLink.href = URL.createObjectURL(new Blob([a.vtuDados], {type: 'text/plain'}));
    pLink.download = sNome;
    document.body.appendChild(pLink);
    pLink.click();
    pLink.remove();
    setTimeout(() => URL.revokeObjectURL(pLink.href), 10000);
  };
  pBaixar.addEventListener('click', () => {
    pBaixar.blur();
    baixa(sArquivoAtual);
  });
  pEnviar.addEventListener('click', () => {
    pEnviar.blur();
    pArquivo.click();
  });
  // A name that can be typed at the "l" prompt: ASCII only, no directory, no hidden or
  // sprite name.
  const nomeAceito = (sNome) => sNome !== '' && sNome.length <= 200 &&
                                /^[\x20-\x7e]+$/.test(sNome) && !/[\/\\]/.test(sNome) &&
                                !sNome.startsWith('.') && !kSprites.includes(sNome);
  pArquivo.addEventListener('change', async () => {
    const f = pArquivo.files[0];
    pArquivo.value = '';
    if (!f) return;
    const sNome = f.name.replace(/[^\x20-\x7e]|[\/\\]/g, '_');
    if (f.size > kMaxEnvio || !nomeAceito(sNome)) {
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

  q('#copiarlink').addEventListener('click', async () => {
    q('#copiarlink').blur();
    const sLink = location.href.replace(/#.*$/, '') + '#' +
                  (sConfigMostrada !== null ? sConfigMostrada : location.hash.replace(/^#/, ''));
    try {
      await navigator.clipboard.writeText(sLink);
      aviso('Link copiado: ' + sLink);
    } catch (e) {
      aviso('Link (copie a mao): ' + sLink);
    }
  });

  // ---- The files of the store: load, download, rename, delete ----
  const pLista = q('#arquivos');
  const listaArquivos = () => {
    pLista.textContent = '';
    for (const sNome of tArmazem.nomes()) {
      const li = document.createElement('li');
      li.dataset.nome = sNome;
      const span = document.createElement('span');
      span.textContent = sNome;
      li.appendChild(span);
      for (const [sRotulo, sAcao] of [['carregar', 'carregar'], ['baixar', 'baixar'],
                                      ['renomear', 'renomear'], ['apagar', 'apagar']]) {
        const b = document.createElement('button');
        b.type = 'button';
        b.tabIndex = -1;
        b.textContent = sRotulo;
        b.dataset.acao = sAcao;
        b.addEventListener('mousedown', (ev) => ev.preventDefault());
        b.addEventListener('click', () => acaoArquivo(sAcao, sNome));
        li.appendChild(b);
      }
      pLista.appendChild(li);
    }
  };
  const acaoArquivo = (sAcao, sNome) => {
    if (sAcao === 'carregar') {
      // As typed: "l", the name, Enter.
      envia('l'.charCodeAt(0));
      for (const c of sNome) envia(c.charCodeAt(0));
      envia(kControle + kControles.Enter);
    } else if (sAcao === 'baixar') {
      baixa(sNome);
    } else if (sAcao === 'renomear') {
      const sNovo = window.prompt("Novo nome para '" + sNome + "':", sNome);
      if (sNovo === null || sNovo === sNome) return;
      if (!nomeAceito(sNovo) || tArmazem.pega(sNovo)) {
        aviso("Nome '" + sNovo + "' nao aceito (ja existe ou e reservado).");
        return;
      }
      const a = tArmazem.pega(sNome);
      tArmazem.mArquivos.delete(sNome);
      tArmazem.mArquivos.set(sNovo, a);
      if (sArquivoAtual === sNome) sArquivoAtual = sNovo;
      mostraArquivoAtual();
      if (!tArmazem.guarda()) aviso('Nao coube no armazenamento local.');
    } else if (sAcao === 'apagar') {
      if (!window.confirm("Apagar '" + sNome + "'?")) return;
      tArmazem.mArquivos.delete(sNome);
      if (!tArmazem.guarda()) aviso('Nao coube no armazenamento local.');
    }
  };
  // panel hook (web/painel.js): compare and tune in Web Workers, in the interactive page.
  const tPainel = typeof PainelDaPagina === 'function' && !bRoteiro && !bComando
      ? PainelDaPagina({
        tArmazem,
        pfnTrabalhador: () => (kScriptDaPagina.src ? new Worker(kScriptDaPagina.src)
            : new Worker(URL.createObjectURL(new Blob([kScriptDaPagina.textContent],
                                                      {type: 'text/javascript'})))),
        pfnTabelaAtual: () => {
          if (!tExecucao) return null;
          const m = LeLink(tExecucao.configuracao()).mValores;
          return m.has('regras') ? new TextEncoder().encode(TextoRegras(m.get('regras'), m.get('chao')))
                                 : null;
        },
        pfnBaixa: baixa,
        pfnGuardado: (sNome) => aviso("Arquivo '" + sNome + "' guardado: tecle l e digite o nome " +
                                      'para carregar.'),
      })
      : null;
  tArmazem.pfnAoMudar = () => {
    listaArquivos();
    if (tPainel) tPainel.aoMudarArmazem();
  };

  mostraArquivoAtual();
  listaArquivos();
  (async () => {
    try {
      let vtDados;
      if (window.vtsSuspEmbutido) {
        // The single file: the module and the sprites are in the page, in base64.
        vtDados = window.vtsSuspEmbutido.map((s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0)));
        // The module is kept gzipped there.
        vtDados[0] = await new Response(new Blob([vtDados[0]]).stream()
            .pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
      } else {
        const vtResp = await Promise.all(['susp.wasm'].concat(kSprites).map((s) => fetch(s)));
        for (const r of vtResp) if (!r.ok) throw new Error(r.url + ': ' + r.status);
        vtDados = await Promise.all(vtResp.map((r) => r.arrayBuffer()));
      }
      // Compiled from the bytes: a server that does not call the module application/wasm
      // serves it as well.
      tModulo = await WebAssembly.compile(vtDados[0]);
      kSprites.forEach((s, i) => mSprites.set(s, new Uint8Array(vtDados[i + 1])));
    } catch (e) {
      aviso('Nao foi possivel carregar a demonstracao: ' + e.message);
      document.body.dataset.estado = 'erro';
      return;
    }
    if (tPainel) tPainel.pronto(tModulo, mSprites);  // panel hook
    if (bComando) {
      rodaComando();
    } else {
      inicia();
    }
  })();

  // Offline after the first visit, where a browser allows a service worker.
  if ('serviceWorker' in navigator && !bRoteiro && !bComando &&
      (location.protocol === 'https:' || ['localhost', '127.0.0.1'].includes(location.hostname))) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
}

// ---- A worker of the panel: one command a message ----
// In: {tModulo, vtsArgs, vtArquivos: [[name, bytes, fixed]...]}. Out: {sTipo: 'progresso',
// dFeitos, dTotal} now and then, and at the end {sTipo: 'fim', iCodigo, vtuSaida, vtuErros,
// vtArquivos: the files the run wrote, [[name, bytes]...]}.
function Trabalhador() {
  const junta = (vtu) => {
    const vtuTudo = new Uint8Array(vtu.reduce((n, u) => n + u.length, 0));
    let i = 0;
    for (const u of vtu) {
      vtuTudo.set(u, i);
      i += u.length;
    }
    return vtuTudo;
  };
  self.onmessage = async ({data: t}) => {
    const tArmazem = new Armazem(false);
    tArmazem.bPadraoVisto = true;  // the page's own files, as they are
    for (const [sNome, vtu, bFixo] of t.vtArquivos) tArmazem.mArquivos.set(sNome, {vtuDados: vtu, bFixo});
    const mAntes = new Map([...tArmazem.mArquivos].map(([sNome, a]) => [sNome, a.vtuDados.slice()]));
    const igual = (a, b) => a && a.length === b.length && a.every((u, i) => u === b[i]);
    let dUltimo = -1e9;
    const tExec = new Execucao(t.tModulo, t.vtsArgs, tArmazem, {
      mostra: () => {}, mostraInspetor: () => {}, aoAtualizarArquivo: () => {},
      aoProgresso: (dFeitos, dTotal) => {
        const dAgora = performance.now();
        if (dAgora - dUltimo < 100 && dFeitos < dTotal) return;
        dUltimo = dAgora;
        postMessage({sTipo: 'progresso', dFeitos, dTotal});
      },
    }, new Uint8Array(0));
    let iCodigo;
    try {
      iCodigo = await tExec.roda();
    } catch (e) {
      iCodigo = -1;
      tExec.vtuCaptura[2].push(new TextEncoder().encode(String(e) + '\n'));
    }
    const vtArquivos = [...tArmazem.mArquivos]
        .filter(([sNome, a]) => !a.bFixo && !igual(mAntes.get(sNome), a.vtuDados))
        .map(([sNome, a]) => [sNome, a.vtuDados]);
    postMessage({sTipo: 'fim', iCodigo, vtuSaida: junta(tExec.vtuCaptura[1]),
                 vtuErros: junta(tExec.vtuCaptura[2]), vtArquivos});
  };
}

if (typeof document === 'undefined') {
  Trabalhador();
} else {
  Pagina();
}
