#!/usr/bin/env python3
"""susp eval driven through a pipe as an outside optimiser drives it: one table written, its
answer awaited (with the input still open) before the next is written. Each good answer must
equal the table's row of `susp compare --csv` on the same grounds (with the empty error column
after it), a malformed line gets its line number, empty figures and the reason, and the stream
goes on; the same in JSON lines.
Usage: dirige_eval.py SUSP SPRITES_DIR"""
import csv
import io
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile

susp, sprites = os.path.abspath(sys.argv[1]), sys.argv[2]
d = tempfile.mkdtemp()
for f in ("pneu0.bmp", "pneu1.bmp"):
    shutil.copy(os.path.join(sprites, f), d)
GROUND = ["--frames", "600", "--ground", "50,12", "--speed", "8"]


def fail(msg):
    print("FALHOU:", msg, file=sys.stderr)
    shutil.rmtree(d)
    sys.exit(1)


SUAVE = "0 1 2 3 4\n4 3 2 1 0\n1 1 2 3 3\n2 2 2 2 2\n0 0 4 4 4\n99 7\n"
with open(os.path.join(d, "suave.regras"), "w") as f:
    f.write(SUAVE)
DIGITOS = "0123443210112332222200444"  # the same table as 25 digits


def referencia(seeds):
    """compare's CSV rows of default and suave.regras on these grounds, without the name."""
    subprocess.run([susp, "compare", *GROUND, "--seeds", seeds, "default", "suave.regras",
                    "--csv", "c.csv"], cwd=d, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(d, "c.csv")) as f:
        linhas = f.read().splitlines()
    return linhas[0], [l.split(",", 1)[1] for l in linhas[1:]]


def resposta(p, t=60):
    """One line from the evaluator, waiting at most t seconds (a deadlock fails, not hangs)."""
    r, _, _ = select.select([p.stdout], [], [], t)
    if not r:
        fail("sem resposta em %d s: o avaliador nao respondeu com a entrada aberta" % t)
    return p.stdout.readline().rstrip("\n")


# (line written, what its answer must be: 0 = the default's row, 1 = suave's, None = refused)
ENTRADAS = [
    ("0222333223012341221112224", 0),
    (DIGITOS, 1),
    ("isto nao e tabela", None),
    (SUAVE.strip().replace("\n", ";"), 1),  # a rules file's six lines; its ground is ignored
    ("0222333223012341221112225", None),  # a 5 is no output set
    ("0 1 2 3 4;4 3 2 1 0;1 1 2 3 3", None),  # three of the six lines
    ("  " + DIGITOS + "  ", 1),
]

for seeds in ("3-5", "4"):
    cab, linhas = referencia(seeds)
    for modo in ("csv", "json"):
        p = subprocess.Popen([susp, "eval", *GROUND, "--seeds", seeds, "--jobs", "3"] +
                             (["--json"] if modo == "json" else []),
                             cwd=d, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, bufsize=1)
        if modo == "csv":
            got = resposta(p)
            if got != cab + ",error":
                fail("cabecalho %r, esperava o de compare --csv e error" % got)
        for n, (linha, ref) in enumerate(ENTRADAS, 1):
            p.stdin.write(linha + "\n")
            p.stdin.flush()
            got = resposta(p)
            if modo == "csv":
                campos = next(csv.reader(io.StringIO(got)))
                if campos[0] != str(n):
                    fail("linha %d respondida como %r" % (n, campos[0]))
                if ref is not None:
                    if got != "%d,%s," % (n, linhas[ref]):
                        fail("linha %d: %r\n difere de compare: %r" % (n, got, linhas[ref]))
                elif any(campos[1:-1]) or not campos[-1]:
                    fail("linha %d recusada sem indices vazios e motivo: %r" % (n, got))
            else:
                o = json.loads(got)
                if o["config"] != n:
                    fail("JSON da linha %d: config %r" % (n, o["config"]))
                chaves = cab.split(",")
                if list(o.keys()) != chaves + ["error"]:
                    fail("chaves JSON %r, esperava as do CSV" % list(o.keys()))
                if ref is not None:
                    valores = next(csv.reader(io.StringIO(linhas[ref])))
                    for k, v in zip(chaves[1:], valores):
                        w = o[k]
                        if (v == "" and w is not None) or (v != "" and str(w) != v):
                            fail("JSON da linha %d: %s = %r, compare %r" % (n, k, w, v))
                    if o["error"] is not None:
                        fail("JSON da linha %d: error %r" % (n, o["error"]))
                elif not o["error"] or any(o[k] is not None for k in chaves[1:]):
                    fail("JSON da linha %d recusada sem o motivo: %r" % (n, got))
        p.stdin.close()
        resto = p.stdout.read()
        err = p.stderr.read()
        if p.wait() != 0 or resto:
            fail("fim: status %d, sobra %r" % (p.returncode, resto))
        for n, (_, ref) in enumerate(ENTRADAS, 1):
            if (("linha %d:" % n) in err) != (ref is None):
                fail("a saida de erro deveria nomear so as linhas ruins: %r" % err)
print("ok")
shutil.rmtree(d)
