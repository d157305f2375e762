#!/usr/bin/env python3
"""The page as one HTML file that opens from the disk: the scripts inline, the module (gzipped)
and the sprites in base64 inside it (the browser fetches nothing beside a page opened from file://).

Usage: pagina_offline.py PAGE_DIR OUT.html
"""
import base64
import gzip
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    sDir, sSaida = sys.argv[1], sys.argv[2]
    try:
        with open(os.path.join(sDir, 'index.html'), encoding='utf-8') as f:
            sHtml = f.read()
        mJs = {}
        for sNome in ('inspetor.js', 'painel.js', 'susp.js'):
            with open(os.path.join(sDir, sNome), encoding='utf-8') as f:
                mJs[sNome] = f.read()
        vtsDados = []
        for sNome in ('susp.wasm', 'pneu0.bmp', 'pneu1.bmp', 'origem.bmp'):
            with open(os.path.join(sDir, sNome), 'rb') as f:
                vtuDados = f.read()
            if sNome == 'susp.wasm':
                # gzipped (the page unpacks it with DecompressionStream), with no time in it
                vtuDados = gzip.compress(vtuDados, compresslevel=9, mtime=0)
            vtsDados.append(base64.b64encode(vtuDados).decode('ascii'))
    except OSError as e:
        sys.stderr.write('pagina_offline: %s: %s\n' % (e.filename, e.strerror))
        return 1
    for sNome, sJs in mJs.items():
        sMarca = '<script src="%s"></script>' % sNome
        if sHtml.count(sMarca) != 1 or '</script' in sJs:
            sys.stderr.write('pagina_offline: index.html or %s not as expected\n' % sNome)
            return 1
        sEmbutido = '<script>\n' + sJs + '</script>'
        if sNome == 'susp.js':
            # susp.js is also the panel's worker: its script element holds its text alone.
            sEmbutido = ('<script>window.vtsSuspEmbutido = [' +
                         ', '.join("'%s'" % s for s in vtsDados) + '];</script>\n' + sEmbutido)
        sHtml = sHtml.replace(sMarca, sEmbutido)
    # Written beside the target and renamed over it: never a cut file under the final name.
    sTemp = sSaida + '.tmp'
    try:
        with open(sTemp, 'w', encoding='utf-8') as f:
            f.write(sHtml)
        os.replace(sTemp, sSaida)
    except OSError as e:
        sys.stderr.write('pagina_offline: %s: %s\n' % (e.filename, e.strerror))
        try:
            os.unlink(sTemp)
        except OSError:
            pass
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
