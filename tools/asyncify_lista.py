#!/usr/bin/env python3
"""The functions of the page's module that can be on the stack while it waits for the page.

Asyncify instruments every function that may call the waiting import, and by default it takes
every indirect call as one that may: through the C library's streams (each write is an indirect
call) that is nearly the whole module, and the module grows by half. Here an indirect call is
taken to reach only the functions of the table with its type, which is what WebAssembly allows.

Where even that is too wide (a stream's read and write functions share one type, and only a
read can wait for a key; the allocator's new handler shares the type of the pause's wait), the
functions named after the import are taken never to wait: the Makefile names the writing side
of the C library's streams, whose bytes the console draws and returns, and operator new.

Usage: asyncify_lista.py MODULE.wat IMPORT_FUNCTION [NEVER_WAITS...] > LIST
MODULE.wat is the text of the linked module (wasm-dis); IMPORT_FUNCTION the waiting import's
function name there; names are written as there (\\28 for "("). The list is the names as
wasm-opt's asyncify-onlylist takes them: unescaped, joined by commas.
"""
import re
import sys


def Assinatura(s):
    """'(param $0 i32) (param i32 i64) (result f64)' -> 'i32 i32 i64 -> f64'."""
    vtsPar, vtsRes = [], []
    for m in re.finditer(r'\((param|result)((?: [^()\s]+)+)\)', s):
        vts = [t for t in m.group(2).split() if not t.startswith('$')]
        (vtsPar if m.group(1) == 'param' else vtsRes).extend(vts)
    return ' '.join(vtsPar) + ' -> ' + ' '.join(vtsRes)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sWat, sEspera, stNunca = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    reNome = r'\$([^\s()]+)'
    mAssinaturas = {}    # type name -> signature
    mTipos = {}          # function -> its signature
    mChamadas = {}       # function -> functions it calls directly
    mIndiretas = {}      # function -> types of its indirect calls
    vtsTabela = []
    sAtual = None
    with open(sWat, encoding='utf-8') as f:
        for sLinha in f:
            if sLinha.startswith(' (type '):
                m = re.match(r' \(type ' + reNome + r' \(func(.*)\)\)\s*$', sLinha)
                if m:
                    mAssinaturas[m.group(1)] = Assinatura(m.group(2))
                continue
            if sLinha.startswith(' (func '):
                m = re.match(r' \(func ' + reNome + r'(.*)$', sLinha)
                sAtual = m.group(1)
                mTipos[sAtual] = Assinatura(m.group(2))
                mChamadas[sAtual] = set()
                mIndiretas[sAtual] = set()
                continue
            if sLinha.startswith(' (elem '):
                vtsTabela += re.findall(reNome, sLinha.split(')', 1)[1])
                continue
            if sAtual is None:
                continue
            for m in re.finditer(r'\((?:return_)?call ' + reNome, sLinha):
                mChamadas[sAtual].add(m.group(1))
            for m in re.finditer(r'\((?:return_)?call_indirect (?:\$\S+ )?\(type ' + reNome, sLinha):
                mIndiretas[sAtual].add(mAssinaturas[m.group(1)])
    for s in stNunca - set(mTipos):
        sys.exit(f'{s}: no such function in the module')
    if sEspera in mTipos:
        sys.exit(f'{sEspera}: a function of the module, not an import')
    # The functions that can reach the import, to a fixed point.
    stAlcanca = {sEspera}
    stTiposAlcancam = set()
    bMudou = True
    while bMudou:
        bMudou = False
        for s in vtsTabela:
            if s in stAlcanca and mTipos.get(s) not in stTiposAlcancam:
                stTiposAlcancam.add(mTipos.get(s))
                bMudou = True
        for s in mTipos:
            if s in stAlcanca or s in stNunca:
                continue
            if mChamadas[s] & stAlcanca or mIndiretas[s] & stTiposAlcancam:
                stAlcanca.add(s)
                bMudou = True
    stAlcanca.discard(sEspera)
    if not stAlcanca:
        sys.exit(f'{sEspera}: no function calls it')
    def Texto(s):
        return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), s)
    print(','.join(Texto(s) for s in sorted(stAlcanca)))


main()
