#!/usr/bin/env python3
"""The page's WebAssembly module against the native program: the scripts of the independent
model's cross-check (its fixed ones and random ones from fixed seeds) run through both, headless,
and every trace row, every text row, the exit status and the rules files each wrote must be
equal byte for byte. The module runs under Node.js's WASI (roda_wasi.mjs), so its C library's
number formatting, its mathematical functions and its file calls are all in the comparison;
the picture is compared in the browser (teste_pagina.js).

    confere_wasm.py SUSP SUSP_WASM SPRITES_DIR [SEEDS=40]      (exit 77: no node or no module)
"""
import concurrent.futures
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, '..', 'modelo'))
from confere_modelo import ARQUIVOS, FIXOS, aleatorio  # noqa: E402

SPRITES = ('pneu0.bmp', 'pneu1.bmp', 'origem.bmp')


def roda(cmd, pasta, roteiro, quadros):
    with open(os.path.join(pasta, 'roteiro.keys'), 'w') as f:
        f.write(roteiro)
    args = cmd + ['--headless', '--keys', 'roteiro.keys', '--trace', 'traco.csv',
                  '--text', 'texto.txt']
    if quadros:
        args += ['--frames', str(quadros)]
    r = subprocess.run(args, cwd=pasta, capture_output=True, timeout=300)
    saidas = {}
    for n in ('traco.csv', 'texto.txt'):
        with open(os.path.join(pasta, n), 'rb') as f:
            saidas[n] = f.read()
        os.remove(os.path.join(pasta, n))
    return r.returncode, r.stderr, saidas


def confere(caso, susp, wasm, sprites, base):
    nome, roteiro, quadros, semente = caso
    nat, web = os.path.join(base, nome + '_n'), os.path.join(base, nome + '_w')
    for d in (nat, web):
        os.makedirs(d)
        if semente is not None:
            aleatorio(semente, d)
        for n, conteudo in ARQUIVOS.get(nome, {}).items():
            with open(os.path.join(d, n), 'w') as f:
                f.write(conteudo)
        for n in SPRITES:
            shutil.copy(os.path.join(sprites, n), d)
    rn, en, sn = roda([susp], nat, roteiro, quadros)
    rw, ew, sw = roda(['node', '--no-warnings', os.path.join(AQUI, 'roda_wasi.mjs'), wasm],
                      web, roteiro, quadros)
    erros = []
    if rn != rw:
        erros.append('exit status %d, module %d' % (rn, rw))
    if en != ew:
        erros.append('stderr %r, module %r' % (en[:200], ew[:200]))
    tn, tw = sn['traco.csv'].split(b'\n'), sw['traco.csv'].split(b'\n')
    if len(tn) != len(tw):
        erros.append('%d trace rows, module %d' % (len(tn) - 2, len(tw) - 2))
    cab = tn[0].split(b',')
    for i, (a, b) in enumerate(zip(tn, tw)):
        if a != b:
            campos = [(cab[k], x, y) for k, (x, y) in enumerate(zip(a.split(b','), b.split(b',')))
                      if x != y]
            erros.append('frame %d: %s' % (i, campos))
            break
    for i, (a, b) in enumerate(zip(sn['texto.txt'].split(b'\n'), sw['texto.txt'].split(b'\n'))):
        if a != b:
            erros.append('text row %d: %r, module %r' % (i + 1, a, b))
    arquivos = set(os.listdir(nat)) | set(os.listdir(web))
    for n in sorted(arquivos - set(SPRITES) - {'roteiro.keys'}):
        a, b = os.path.join(nat, n), os.path.join(web, n)
        if not (os.path.isfile(a) and os.path.isfile(b) and filecmp.cmp(a, b, shallow=False)):
            erros.append('rules file %s differs or is missing on one side' % n)
    return nome, erros


def main():
    susp, wasm, sprites = (os.path.abspath(a) for a in sys.argv[1:4])
    sementes = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    if shutil.which('node') is None:
        print('SKIP: node not installed')
        return 77
    if not os.path.isfile(wasm):
        print('SKIP: %s not built (make web)' % wasm)
        return 77
    base = tempfile.mkdtemp(prefix='susp-wasm-')
    casos = [(n, r, q, None) for n, r, q in FIXOS]
    casos += [('semente%d' % s, aleatorio(s, tempfile.mkdtemp(dir=base)), None, s)
              for s in range(1, sementes + 1)]
    falhas = 0
    with concurrent.futures.ThreadPoolExecutor(4) as ex:
        for nome, erros in ex.map(lambda c: confere(c, susp, wasm, sprites, base), casos):
            if erros:
                falhas += 1
                print('MISMATCH %s\n  %s' % (nome, '\n  '.join(erros[:6])))
    shutil.rmtree(base, ignore_errors=True)
    print('%d passed, %d failed' % (len(casos) - falhas, falhas))
    return 1 if falhas else 0


if __name__ == '__main__':
    sys.exit(main())
