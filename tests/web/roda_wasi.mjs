// Runs the page's WebAssembly module as a command-line program under Node.js's own WASI, in
// the current directory: node roda_wasi.mjs susp.wasm ARGS... The page's imports are there
// too, but a headless run calls none of them but the clock.
import {WASI} from 'node:wasi';
import fs from 'node:fs';

const [sModulo, ...vtsArgs] = process.argv.slice(2);
const wasi = new WASI({version: 'preview1', args: ['susp', ...vtsArgs],
                       preopens: {'/': process.cwd()}, returnOnExit: true});
const susp = {
  agora: () => performance.now(),
  segundo: () => Math.floor(Date.now() / 1000),
  espera: () => {},
  evento: () => -1,
  mostra: () => {},
  mostraInspetor: () => {},  // the inspector's canvas (web/inspetor.js)
  progresso: () => {},       // compare's and tune's progress, for the page's panel
};
const tModulo = await WebAssembly.compile(fs.readFileSync(sModulo));
const tInst = await WebAssembly.instantiate(tModulo, {...wasi.getImportObject(), susp});
process.exitCode = wasi.start(tInst);
