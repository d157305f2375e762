#!/usr/bin/env python3
"""Replays scripts through the program and through the independent model (tools/modelo.py) and
compares every field of every trace row, every row of the text dump, every pixel of the
screenshot, the exit status and the rules files each side wrote. The scripts are fixed ones
plus random ones from fixed seeds.

    confere_modelo.py SUSP SPRITES_DIR MODELO [SEEDS=40]
"""
import concurrent.futures
import filecmp
import os
import random
import shutil
import subprocess
import struct
import sys
import tempfile
import zlib

FIXOS = [
    ('primeiro', '', None),
    ('passos', '0 s\n0 s\n0 t\n0 s\n0 s\n', None),
    ('longo_fuzzy', '0 p\n99999 q\n', 3000),
    ('longo_convencional', '0 t\n0 p\n99999 q\n', 3000),
    ('trocas', '0 p\n100 t\n180 t\n260 t\n300 E\n500 E\n700 f\n900 f\n1200 q\n', None),
    ('velocidades', '0 p\n50 *****\n200 //////////\n400 ++++\n600 ----\n800 q\n', None),
    ('solo', '0 p\n40 e1\\n\n200 v101\\n\n400 e5\\n\n600 v30000\\n\n800 v-3\\n\n900 q\n', None),
    ('regras', '0 f\n0 az,pp,mma\\n\n0 Sr.txt\\n\n0 p\n300 ang,pg,i\\n\n500 lr.txt\\n\n700 q\n', None),
    ('linha_longa', '0 a' + 'x' * 300 + '\\nvs\n', None),
    # paused for two thousand million ticks
    ('pausa_longa', '0 p\n1 p\n2000000000 p\n', None),
    ('pausa_longa_passos', '0 s\n7 s\n123456789 t\n987654321 s\n', None),
    # loads that fail change nothing; one ground parameter or a word after the table still loads
    ('cargas', '0 f\n0 lcurto.txt\\n\n0 lpalavra.txt\\n\n0 s\n0 lum.txt\\n\n0 s\n'
     '0 lfim.txt\\n\n0 s\n', None),
    # the script ends inside a prompt: no line end echoed
    ('fim_no_prompt', '0 p\n30 az,pp', None),
    ('fim_no_prompt_vazio', '0 s\n5 l', None),
    # every rule out of range: 25 concept-error lines a frame from row 3 down, over the chart,
    # the ground band and the sprites, each frame after a key has blanked rows 1 and 2
    ('conceito', '0 lruins.txt\\n\n0 p\n5 ' + '+-' * 15 + '\n', None),
]
# A long run that mixes everything the frame's drawing skips or redraws: rule edits, speed
# changes, the ground switched flat and back, the model switched, the ground parameters changed.
FIXOS += [('longo_misto', '0 p\n300 az,pp,mma\\n\n700 *****\n1100 E\n1500 t\n1900 //////\n'
           '2300 E\n2700 e7\\n\n3100 t\n3500 v25\\n\n3900 ang,pg,i\\n\n4300 +++\n'
           '4700 t\n5100 E\n99999 q\n', 5600)]
# The screenshot shows only the end of a run: the same runs stopped at many frames show the
# erase bars and the sprite pass of frames in which the wheel and the load move.
FIXOS += [('fuzzy_%d' % q, '0 p\n99999 q\n', q) for q in (41, 47, 52, 58, 63, 97, 131, 263, 611)]
FIXOS += [('convencional_%d' % q, '0 t\n0 p\n99999 q\n', q) for q in (44, 49, 55, 61, 150, 401)]

# rules files the fixed scripts read, written into both run directories
ARQUIVOS = {
    'conceito': {'ruins.txt': ('9 ' * 5 + '\n') * 5 + '60 10\n'},
    'cargas': {
        'curto.txt': '4 4 4\n',
        'palavra.txt': '4 4 4 x 4\n' + '4 4 4 4 4\n' * 4 + '30 3\n',
        'um.txt': '1 1 1 1 1\n' * 5 + '45',
        'fim.txt': '3 3 3 3 3\n' * 4 + '3 3 3 3 3x 7 7\n',
    },
}


def aleatorio(semente, pasta):
    """A random script and three random rules files in pasta (files F0..F2)."""
    r = random.Random(semente)
    for i in range(3):
        toks = []
        for _ in range(r.randint(0, 30)):
            c = r.random()
            if c < 0.75:
                toks.append(str(r.randint(0, 4)))
            elif c < 0.85:
                toks.append(str(r.randint(-5, 9)))
            elif c < 0.9:
                toks.append(str(r.randint(-70000, 70000)))
            elif c < 0.95:
                toks.append(r.choice(['x', 'ab', '+', '-']))
            else:
                toks.append(str(r.randint(1, 120)))
        seps = [' ', '\n', '\r\n', '\t', '  ']
        with open(os.path.join(pasta, 'F%d' % i), 'w') as f:
            f.write(''.join(t + r.choice(seps) for t in toks))
    linhas = ['0 ' + r.choice(['p', 's', 't', 'f', ''])]
    t = 0
    for _ in range(r.randint(10, 50)):
        t += r.randint(0, 300)
        k = r.choice('pstfEaaellSv+-*/')
        if k == 'l':
            linhas.append('%d lF%d\\n' % (t, r.randint(0, 3)))
        elif k == 'S':
            linhas.append('%d SF%d\\n' % (t, r.randint(0, 3)))
        elif k == 'a':
            a = r.choice(['z', 'ng', 'NP', 'pp', 'pg', 'q'])
            b = r.choice(['z', 'ng', 'NP', 'pp', 'pg', 'x'])
            c = r.choice(['mme', 'ME', 'i', 'ma', 'MMA', 'm', ''])
            linhas.append('%d a%s,%s,%s%s\\n' % (t, a, b, c, 'w' * r.choice([0, 0, 0, 100, 260])))
        elif k in 'ev':
            v = r.choice(['1', '2', '3', '15', '45', '100', '-9', 'x', '70000', '32767'])
            linhas.append('%d %s%s\\n' % (t, k, v))
        else:
            linhas.append('%d %s' % (t, k))
    if r.random() < 0.5:
        linhas.append('%d %s' % (t + r.randint(0, 400), r.choice(['q', 'az,pp', 'l', 'e12'])))
    return '\n'.join(linhas) + '\n'


def le_png(caminho):
    """(width, height, RGB bytes row after row) of an 8-bit RGB, non-interlaced PNG."""
    with open(caminho, 'rb') as f:
        dados = f.read()
    if dados[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat, ihdr = 8, bytearray(), None
    while pos < len(dados):
        (n,) = struct.unpack_from('>I', dados, pos)
        tipo, corpo = dados[pos + 4:pos + 8], dados[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tipo == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', corpo)
        elif tipo == b'IDAT':
            idat += corpo
        elif tipo == b'IEND':
            break
    larg, alt, prof, cor, _, _, entrel = ihdr
    if (prof, cor, entrel) != (8, 2, 0):
        raise ValueError('PNG depth %d, colour type %d, interlace %d' % (prof, cor, entrel))
    cru = zlib.decompress(bytes(idat))
    passo = larg * 3
    saida = bytearray()
    ant = bytearray(passo)
    for y in range(alt):
        filtro = cru[y * (passo + 1)]
        lin = bytearray(cru[y * (passo + 1) + 1:(y + 1) * (passo + 1)])
        if filtro == 1:
            for i in range(3, passo):
                lin[i] = (lin[i] + lin[i - 3]) & 0xFF
        elif filtro == 2:
            lin = bytearray((a + b) & 0xFF for a, b in zip(lin, ant))
        elif filtro == 3:
            for i in range(passo):
                esq = lin[i - 3] if i >= 3 else 0
                lin[i] = (lin[i] + ((esq + ant[i]) >> 1)) & 0xFF
        elif filtro == 4:
            for i in range(passo):
                a = lin[i - 3] if i >= 3 else 0
                b, c = ant[i], ant[i - 3] if i >= 3 else 0
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                lin[i] = (lin[i] + pred) & 0xFF
        elif filtro != 0:
            raise ValueError('PNG filter %d' % filtro)
        saida += lin
        ant = lin
    return larg, alt, bytes(saida)


def confere_telas(a, b):
    """The first differing pixel and the count of differing pixels, or None when equal."""
    (la, aa, pa), (lb, ab, pb) = le_png(a), le_png(b)
    if (la, aa) != (lb, ab):
        return 'screenshot %dx%d, model %dx%d' % (la, aa, lb, ab)
    if pa == pb:
        return None
    difs = [i for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3]]
    i = difs[0]
    return 'screenshot: %d pixels differ, first (%d, %d): %s, model %s' % (
        len(difs), (i // 3) % la, (i // 3) // la, pa[i:i + 3].hex(), pb[i:i + 3].hex())


def roda(cmd, pasta, roteiro, quadros):
    with open(os.path.join(pasta, '..', os.path.basename(pasta) + '.keys'), 'w') as f:
        f.write(roteiro)
    args = cmd + [os.path.abspath(os.path.join(pasta, '..', os.path.basename(pasta) + '.keys')),
                  '--trace', 'traco.csv', '--text', 'texto.txt', '--screenshot', 'tela.png']
    if quadros:
        args += ['--frames', str(quadros)]
    rc = subprocess.run(args, cwd=pasta, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                        timeout=300).returncode
    with open(os.path.join(pasta, 'traco.csv'), 'rb') as f:
        traco = f.read().split(b'\n')
    with open(os.path.join(pasta, 'texto.txt'), 'rb') as f:
        texto = f.read().split(b'\n')
    os.remove(os.path.join(pasta, 'traco.csv'))
    os.remove(os.path.join(pasta, 'texto.txt'))
    return rc, traco, texto, os.path.join(pasta, 'tela.png')


def confere(nome, roteiro, quadros, susp, sprites, modelo, base, semente=None):
    prog, mod = os.path.join(base, nome + '_p'), os.path.join(base, nome + '_m')
    for d in (prog, mod):
        os.makedirs(d)
    if semente is not None:
        aleatorio(semente, prog)
        aleatorio(semente, mod)
    for n, conteudo in ARQUIVOS.get(nome, {}).items():
        for d in (prog, mod):
            with open(os.path.join(d, n), 'w') as f:
                f.write(conteudo)
    for n in ('pneu0.bmp', 'pneu1.bmp', 'origem.bmp'):
        shutil.copy(os.path.join(sprites, n), prog)
        shutil.copy(os.path.join(sprites, n), mod)
    rp, tp, xp, sp = roda([susp, '--headless', '--keys'], prog, roteiro, quadros)
    rm, tm, xm, sm = roda([sys.executable, modelo], mod, roteiro, quadros)
    erros = []
    if rp != rm:
        erros.append('exit status %d, model %d' % (rp, rm))
    if len(tp) != len(tm):
        erros.append('%d trace rows, model %d' % (len(tp) - 2, len(tm) - 2))
    cab = tp[0].split(b',')
    for i, (a, b) in enumerate(zip(tp, tm)):
        if a != b:
            campos = [(cab[k], x, y) for k, (x, y) in enumerate(zip(a.split(b','), b.split(b',')))
                      if x != y]
            erros.append('frame %d: %s' % (i, campos))
            break
    for i, (a, b) in enumerate(zip(xp, xm)):
        if a != b:
            erros.append('text row %d: %r, model %r' % (i + 1, a, b))
    tela = confere_telas(sp, sm)
    if tela:
        erros.append(tela)
    os.remove(sp)
    os.remove(sm)
    for n in sorted(set(os.listdir(prog)) - {'pneu0.bmp', 'pneu1.bmp', 'origem.bmp'}):
        a, b = os.path.join(prog, n), os.path.join(mod, n)
        if os.path.isfile(a) and (not os.path.isfile(b) or not filecmp.cmp(a, b, shallow=False)):
            erros.append('rules file %s differs' % n)
    return erros


def main():
    susp, sprites, modelo = (os.path.abspath(a) for a in sys.argv[1:4])
    sementes = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    base = tempfile.mkdtemp(prefix='susp-modelo-')
    falhas = 0
    casos = [(n, r, q, None) for n, r, q in FIXOS]
    casos += [('semente%d' % s, aleatorio(s, tempfile.mkdtemp(dir=base)), None, s)
              for s in range(1, sementes + 1)]
    # The cases are independent (each in its own folders): a few at a time, reported in order.
    trabalhadores = max(1, min(4, len(os.sched_getaffinity(0))))
    with concurrent.futures.ThreadPoolExecutor(trabalhadores) as executor:
        resultados = executor.map(
            lambda c: confere(c[0], c[1], c[2], susp, sprites, modelo, base, c[3]), casos)
        for (nome, _, _, _), erros in zip(casos, resultados):
            if erros:
                falhas += 1
                print('MISMATCH %s\n  %s' % (nome, '\n  '.join(erros[:6])))
    shutil.rmtree(base, ignore_errors=True)
    print('%d passed, %d failed' % (len(casos) - falhas, falhas))
    return 1 if falhas else 0


if __name__ == '__main__':
    sys.exit(main())
