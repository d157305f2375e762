#!/usr/bin/env python3
"""A second, independent model of the headless run: the trace, the console text and the
screen of a scripted run, every rule restated from the system's definition without the C++
at hand.
tests/modelo replays scripts through it and through the program and compares them.

    modelo.py SCRIPT [--frames N] --trace OUT.csv --text OUT.txt [--screenshot OUT.png]
"""
import gzip
import math
import os
import struct
import sys
import zlib


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def i16(x):
    x = int(x) & 0xFFFF
    return x - 0x10000 if x >= 0x8000 else x


def i32(x):
    x = int(x) & 0xFFFFFFFF
    return x - 0x100000000 if x >= 0x80000000 else x


def trunc16(x):
    # truncation toward zero, then the 16-bit store
    return i16(math.trunc(x))


class EndRun(Exception):
    pass


# ---------------------------------------------------------------- script
def parse_script(data):
    events = []
    lines = data.split(b'\n')
    if lines and lines[-1] == b'':
        lines = lines[:-1]
    last = -1
    for no, line in enumerate(lines, 1):
        if line.endswith(b'\r'):
            line = line[:-1]
        if line.strip(b' \t') == b'' or line.startswith(b'#'):
            continue
        i = 0
        while i < len(line) and line[i:i + 1].isdigit():
            i += 1
        if i == 0:
            raise ValueError('line %d: malformed' % no)
        tick = int(line[:i])
        if i == len(line):
            text = b''
        elif line[i:i + 1] == b' ':
            raw = line[i + 1:]
            out = bytearray()
            j = 0
            while j < len(raw):
                c = raw[j]
                if c == 0x5C:
                    if j + 1 >= len(raw):
                        raise ValueError('line %d: bad escape' % no)
                    e = chr(raw[j + 1])
                    if e == 'n':
                        out.append(10); j += 2
                    elif e == 'r':
                        out.append(13); j += 2
                    elif e == 't':
                        out.append(9); j += 2
                    elif e == '\\':
                        out.append(0x5C); j += 2
                    elif e == '0':
                        out.append(0); j += 2
                    elif e == 'x':
                        hx = raw[j + 2:j + 4]
                        if len(hx) != 2 or any(ch not in b'0123456789abcdefABCDEF' for ch in hx):
                            raise ValueError('line %d: bad escape' % no)
                        out.append(int(hx, 16)); j += 4
                    else:
                        raise ValueError('line %d: bad escape' % no)
                else:
                    out.append(c); j += 1
            text = bytes(out)
        else:
            raise ValueError('line %d: malformed' % no)
        if tick < last:
            raise ValueError('line %d: decreasing tick' % no)
        last = tick
        events.append((tick, text))
    return events


# ---------------------------------------------------------------- console
class Console:
    def __init__(self, screen=None):
        self.grid = [[0x20] * 80 for _ in range(30)]
        self.row = 0
        self.col = 0
        self.scr = screen

    def gotoxy(self, col, row):
        self.col = col - 1
        self.row = row - 1

    def putc(self, c):
        if c == 13:
            self.col = 0
        elif c == 10:
            self.col = 0
            if self.row < 29:
                self.row += 1
        else:
            self.grid[self.row][self.col] = c
            if self.scr:
                self.scr.text(self.row, self.col, c)
            self.col += 1
            if self.col >= 80:
                self.col = 0
                if self.row < 29:
                    self.row += 1

    def write(self, s):
        if isinstance(s, str):
            s = s.encode('latin-1')
        for c in s:
            self.putc(c)

    def dump(self):
        out = bytearray()
        for r in self.grid:
            out += bytes(r).rstrip(b' ') + b'\n'
        return bytes(out)


# ---------------------------------------------------------------- screen
MAXX, MAXY = 639, 479
FONT_FILE = '/usr/share/consolefonts/Lat15-VGA16.psf.gz'
# the standard 16-colour palette, as the screenshot shows it
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
FILL = [memoryview(bytes([c]) * (MAXY + 1)) for c in range(16)]


def load_font():
    """The console's glyphs from the PSF1 VGA font, each as 8 columns of 16 colour numbers
    (background 0, ink 7); the most significant bit of a row byte is the leftmost pixel."""
    data = gzip.open(FONT_FILE).read()
    size = data[3]
    glyphs = []
    for ch in range(256):
        rows = data[4 + ch * size:4 + (ch + 1) * size]
        glyphs.append([bytes(7 if r & (0x80 >> i) else 0 for r in rows) for i in range(8)])
    return glyphs


class Screen:
    """The 640 x 480 screen as colour numbers, one bytearray per column, so that the vertical
    strokes the scene is made of are slice stores. A console character repaints its whole
    8 x 16 cell, so only the last character written into a cell can show: cells are kept
    pending and painted just before a later stroke touches their text row, or at the end.

    The ground band is kept pending the same way. Outside the columns of the sprites, every
    frame's band repaints rows 200..300 whole (white, then a ground line that stays inside
    them), and nothing but text and the next band draws there; so only the last band is
    painted, when text is painted over those rows or at the end."""

    BAND_ROWS = (2 << (300 >> 4)) - (1 << (200 >> 4))  # text rows over pixel rows 200..300

    def __init__(self):
        self.cols = [bytearray(MAXY + 1) for _ in range(MAXX + 1)]
        self.font = load_font()
        self.pend = [dict() for _ in range(30)]
        self.pend_rows = 0  # bit r: text row r has pending cells
        self.band = None  # (ground ring, head) of the band still to paint
        self.zone = (300, 300)  # columns the sprites and their erase bars may touch

    # --- ground band
    def paint_band(self, chao, head, xs):
        white = FILL[15][:101]
        cols = self.cols
        for x in xs:
            col = cols[x]
            col[200:301] = white
            ix = (head + x) % (MAXX + 1)
            # the head's stroke joins it to the last element of the ring
            a, b = chao[ix], chao[ix - 1 if ix else MAXX]
            if a > b:
                a, b = b, a
            a, b = max(a, 0), min(b, MAXY)
            if a <= b:
                col[a:b + 1] = FILL[0][:b + 1 - a]

    def band_columns(self):
        lo, hi = self.zone
        return list(range(0, lo)) + list(range(hi, MAXX + 1))

    def settle_band(self):
        if self.band:
            chao, head = self.band
            self.band = None
            self.paint_band(chao, head, self.band_columns())

    # --- console cells
    def text(self, row, col, ch):
        self.pend[row][col] = ch
        self.pend_rows |= 1 << row

    def flush(self, mask):
        mask &= self.pend_rows
        if mask & self.BAND_ROWS:
            # the pending band is older than any pending text over it
            self.settle_band()
        self.pend_rows &= ~mask
        row = 0
        while mask:
            if mask & 1:
                y = row * 16
                for col, ch in self.pend[row].items():
                    g = self.font[ch]
                    for i in range(8):
                        self.cols[col * 8 + i][y:y + 16] = g[i]
                self.pend[row].clear()
            mask >>= 1
            row += 1

    def touch(self, a, b):
        """Rows a..b are about to be drawn: paint the pending text they cover first. Painting a
        cell early is exact so long as it is painted before the first stroke that meets it."""
        a, b = max(a, 0), min(b, MAXY)
        if self.pend_rows and a <= b:
            self.flush((2 << (b >> 4)) - (1 << (a >> 4)))

    # --- primitives, clipped at the screen edges
    def vline(self, x, y1, y2, c):
        if x < 0 or x > MAXX:
            return
        if y1 > y2:
            y1, y2 = y2, y1
        if y1 < 0:
            y1 = 0
        if y2 > MAXY:
            y2 = MAXY
        if y1 > y2:
            return
        m = self.pend_rows
        if m and m & ((2 << (y2 >> 4)) - (1 << (y1 >> 4))):
            self.flush((2 << (y2 >> 4)) - (1 << (y1 >> 4)))
        self.cols[x][y1:y2 + 1] = FILL[c][:y2 + 1 - y1]

    def bar(self, left, top, right, bottom, c):
        # both corner rows and columns are covered, whatever order the corners come in
        if left > right:
            left, right = right, left
        for x in range(max(left, 0), min(right, MAXX) + 1):
            self.vline(x, top, bottom, c)

    def putpixel(self, x, y, c):
        if 0 <= x <= MAXX and 0 <= y <= MAXY:
            if self.pend_rows & (1 << (y >> 4)):
                self.flush(1 << (y >> 4))
            self.cols[x][y] = c

    def column(self, x, y, data):
        """Stores data downwards from (x, y), clipped."""
        if x < 0 or x > MAXX:
            return
        a, b = y, y + len(data) - 1
        skip = -a if a < 0 else 0
        if b > MAXY:
            b = MAXY
        if a + skip > b:
            return
        m = self.pend_rows
        if m and m & ((2 << (b >> 4)) - (1 << ((a + skip) >> 4))):
            self.flush((2 << (b >> 4)) - (1 << ((a + skip) >> 4)))
        self.cols[x][a + skip:b + 1] = data[skip:skip + b + 1 - a - skip]

    def floodfill(self, x, y, border, c):
        """Fills the 4-connected area around (x, y) that is bounded by the border colour, column
        span by column span."""
        if x < 0 or x > MAXX or y < 0 or y > MAXY:
            return
        self.settle_band()
        self.flush(self.pend_rows)
        cols = self.cols
        seen = [bytearray(MAXY + 1) for _ in range(MAXX + 1)]
        bb = bytes([border])
        stack = [(x, y)]
        while stack:
            x, y = stack.pop()
            col = cols[x]
            if col[y] == border or seen[x][y]:
                continue
            top = col.rfind(bb, 0, y) + 1
            bot = col.find(bb, y)
            bot = MAXY if bot < 0 else bot - 1
            seen[x][top:bot + 1] = FILL[1][:bot + 1 - top]
            col[top:bot + 1] = FILL[c][:bot + 1 - top]
            for nx in (x - 1, x + 1):
                if 0 <= nx <= MAXX:
                    n, s = cols[nx], seen[nx]
                    yy = top
                    while yy <= bot:
                        if n[yy] != border and not s[yy]:
                            stack.append((nx, yy))
                            e = n.find(bb, yy, bot + 1)  # the rest of this span fills with it
                            yy = bot if e < 0 else e
                        yy += 1

    # --- output
    def png(self, path):
        """8-bit RGB, non-interlaced, filter 0 on every row."""
        self.settle_band()
        self.flush(self.pend_rows)
        tr = [bytes((PALETTE[c] >> sh) & 0xFF if c < 16 else 0 for c in range(256)) for sh in (16, 8, 0)]
        raw = bytearray()
        for t in zip(*self.cols):
            row = bytes(t)
            rgb = bytearray(len(row) * 3)
            for k in range(3):
                rgb[k::3] = row.translate(tr[k])
            raw += b'\0' + rgb

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data
                    + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

        ihdr = struct.pack('>IIBBBBB', MAXX + 1, MAXY + 1, 8, 2, 0, 0, 0)
        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(bytes(raw), 6))
                    + chunk(b'IEND', b''))


def texto_erro(err):
    """The reason a rules-file failure shows: the system's text, or for a failure with no
    system error (a short or malformed file) "formato invalido"."""
    return b'formato invalido' if err == 0 else os.strerror(err).encode()


# ---------------------------------------------------------------- sprites
class Sprite:
    """A sprite as the loader keeps it: the size and the file's pixel bytes as stored (4-bit
    colour numbers, high nibble first, bottom row first), in room for w * h bytes."""

    def __init__(self, w, h, pixels):
        self.w, self.h, self.pixels = w, h, pixels
        self.tables = {}


def load_bmp(name, con):
    try:
        with open(name, 'rb') as f:
            data = f.read()
    except OSError as e:
        con.write("Arquivo '%s' nao pode ser aberto: %s\r\n" % (name, os.strerror(e.errno)))
        return None
    w, h = struct.unpack_from('<II', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    # the palette length comes from the bit count alone; the pixels follow it whatever
    # the header's offset says
    room = (w * h) & 0xFFFFFFFF
    start = 54 + (1 << bits) * 4
    pixels = data[start:start + room]
    return Sprite(i16(w), i16(h), pixels + bytes(room - len(pixels)))


def sprite_walk(wheel, load, visible):
    """The single pass that draws both sprites, yielding (is_load, ixX, ixY, colour) in drawing
    order. The wheel's nibble stream advances W + 2 times per row whatever is drawn; the load's
    advances per pixel drawn and completes a half-used byte outside its box. The streams are
    not reset between rows. visible(ixX, ixY) is the clipping test; a nibble past the sprite's
    bytes reads as 0 rather than beyond them."""
    W, H, Wl, Hl = wheel.w, wheel.h, load.w, load.h
    wp, lp = wheel.pixels, load.pixels
    t, d = 0, 4
    o, do = 0, 4
    for y in range(H):
        for x in range(W + 2):
            if visible(x, y):
                if x < W:
                    yield False, x, y, (wp[t] >> d) & 15 if t < len(wp) else 0
                if x < Wl and y < Hl:
                    yield True, x, y, (lp[o] >> do) & 15 if o < len(lp) else 0
                    if do == 4:
                        do = 0
                    else:
                        do = 4
                        o += 1
                elif do == 0:
                    do = 4
                    o += 1
            if d == 4:
                d = 0
            else:
                d = 4
                t += 1


def sprite_tables(wheel, load):
    """Columns of both sprites as the pass draws them when the clipping test never fails: then
    neither stream depends on where the sprites stand."""
    key = id(load)
    if key not in wheel.tables:
        wc = [bytearray(wheel.h) for _ in range(wheel.w)]
        n = min(load.w, wheel.w + 2)
        lc = [bytearray(min(wheel.h, load.h)) for _ in range(n)]
        for is_load, x, y, c in sprite_walk(wheel, load, lambda x, y: True):
            (lc if is_load else wc)[x][y] = c
        wheel.tables[key] = (wc, lc)
    return wheel.tables[key]


# ---------------------------------------------------------------- fuzzy
F = f32
C28, C14, C11, C6 = F(28), F(14), F(11), F(6)
C17 = F(17)


def AcelNG(a):
    if a < -C28:
        return F(1)
    if a <= -C14:
        return f32(-(a + C14) / C14)
    return F(0)


def AcelNP(a):
    if a < -C28:
        return F(0)
    if a <= -C11:
        return f32((a + C28) / C17)
    if a <= C6:
        return f32(-(a - C6) / C17)
    return F(0)


def AcelZ(a):
    if a < -C14:
        return F(0)
    if a <= 0:
        return f32((a + C14) / C14)
    if a <= C14:
        return f32(-(a - C14) / C14)
    return F(0)


def AcelPP(a):
    if a < -C6:
        return F(0)
    if a <= C11:
        return f32((a + C6) / C17)
    if a <= C28:
        return f32(-(a - C28) / C17)
    return F(0)


def AcelPG(a):
    if a < C14:
        return F(0)
    if a <= C28:
        return f32((a - C14) / C14)
    return F(1)


def PosNG(p):
    if p <= -39:
        return 1.0
    if p <= -9:
        return f32(-(p + 9.0) / 29.0)
    return 0.0


def PosNP(p):
    if p <= -39:
        return 0.0
    if p <= -19:
        return f32((p + 38.0) / 19.0)
    if p <= 0:
        return f32(-(p / 19.0))
    return 0.0


def PosZ(p):
    if p <= -20:
        return 0.0
    if p <= 0:
        return f32((p + 19.0) / 19.0)
    if p <= 19:
        return f32(-(p - 19.0) / 19.0)
    return 0.0


def PosPP(p):
    if p <= -1:
        return 0.0
    if p <= 19:
        return f32(p / 19.0)
    if p <= 38:
        return f32(-(p - 38.0) / 19.0)
    return 0.0


def PosPG(p):
    if p <= 8:
        return 0.0
    if p <= 38:
        return f32((p - 9.0) / 29.0)
    return 1.0


ACEL = [AcelNG, AcelNP, AcelZ, AcelPP, AcelPG]
POS = [PosNG, PosNP, PosZ, PosPP, PosPG]
CONJ = ['NG', 'NP', 'Z', 'PP', 'PG']
FORCAS = ['MME', 'ME', 'I', 'MA', 'MMA']
DEFAULT_RULES = [[0, 2, 2, 2, 3], [3, 3, 2, 2, 3], [0, 1, 2, 3, 4], [1, 2, 2, 1, 1], [1, 2, 2, 2, 4]]


class Fuzzy:
    def __init__(self, console):
        self.regras = [r[:] for r in DEFAULT_RULES]
        self.perts = [[0.0] * 5 for _ in range(5)]
        self.forcas = [0.0] * 5
        self.con = console

    def proc(self, acel, pos):
        acc = [0.0] * 5
        for ia in range(5):
            pa = ACEL[ia](acel)
            for ip in range(5):
                pp = POS[ip](pos)
                fp = pp if pa >= pp else pa
                self.perts[ia][ip] = fp
                k = self.regras[ia][ip]
                if 0 <= k <= 4:
                    if acc[k] <= fp:
                        acc[k] = fp
                    self.forcas[k] = acc[k]
                else:
                    self.con.write("Erro de conceito linha 413 arquivo SFUZZY.\n")
                    pa = 0.0
        return self.forca(*acc)

    @staticmethod
    def forca(a, b, c, d, e):
        n = -4000.0 * a + 1000.0 * b + 2000.0 * c + 3000.0 * d + 12000.0 * e
        n16 = trunc16(n)
        s = a + b + c + d + e
        if s == 0:
            return 2000
        return trunc16(n16 / s)


# ---------------------------------------------------------------- model
class Model:
    def __init__(self, events, frames, trace_path, screen=False):
        self.events = events
        self.ev = 0
        self.queue = []
        self.n = 0
        self.cur_tick = 0
        self.stdin = b''
        self.frames_max = frames
        # the screen is only kept when a screenshot is asked for
        self.scr = Screen() if screen else None
        self.con = Console(self.scr)
        self.fz = Fuzzy(self.con)
        self.trace = open(trace_path, 'w') if trace_path else None
        # terrain
        self.rand = 1
        self.iMarca = 0
        self.iChaoMinComp = 60
        self.iChaoVertVar = 10
        self.chao = [0] * 640
        self.oscil0 = [0] * 300
        self.oscil1 = [0] * 300
        self.IniciaChao()
        # run state
        self.fAcel = 0.0
        self.sMiliAnterior = 0
        self.iDifInst = 0
        self.fDt = 0.0
        self.iInstante = 10
        self.iAmostraGrafico = 0
        self.iDivVel = 10
        self.iPausa = 1
        self.iTipoSusp = 0
        self.iIrregular = 1
        self.iFormato = 1
        self.iPosY = 200
        self.iPosYAnterior = 200
        self.iVel = 0
        self.iPosYCarga = 0
        self.iPosYCAnterior = 0
        self.iPosPneu = 0
        self.iForcaSusp = 0
        self.fAcelFinal = 0.0
        self.fVelCarga = 0.0
        self.fAmpAmort = 0.0
        self.fAAnterior = 0.0
        self.fPhiAmort = 0.0
        self.lTZeroAmort = 0
        self.fConstAmort = f32(f32(math.sqrt(0.5)) * 200)
        q = f32((self.fConstAmort / 400) ** 2)
        self.fOmegaAmort = f32(math.sqrt(0.5 - q))
        self.ixOscil = -1
        self.iPosOscilAnterior = 0
        self.time = 0
        self.millitm = 0
        self.frame = 0
        self.cor = 0
        if self.trace:
            self.trace.write('frame,time,millitm,iDifInst,iInstante,iPosY,iPosYCarga,iPosPneu,iVel,fAcel,'
                             'fAcelFinal,fVelCarga,iForcaSusp,fAmpAmort,fAAnterior,fPhiAmort,lTZeroAmort,'
                             'iTipoSusp,iDivVel,iIrregular,ixInicioChao,ixInicioOscil,cor\n')

    # --- terrain
    def draw(self):
        self.rand = (self.rand * 22695477 + 1) & 0xFFFFFFFF
        return (self.rand >> 16) & 0x7FFF

    def ElemChao(self, ixNovo, prev):
        self.iMarca = i16(self.iMarca + 1)
        if self.iMarca < self.iChaoMinComp:
            self.chao[ixNovo] = i16(prev)
            return
        self.iMarca = 0
        d = self.draw()
        k = (3 * d) // 32768
        h = prev + (1 - k) * self.iChaoVertVar
        if h > 300:
            h -= self.iChaoVertVar
        elif h < 200:
            h += self.iChaoVertVar
        self.chao[ixNovo] = i16(h)

    def IniciaChao(self):
        self.chao[0] = 300
        self.oscil0[0] = 242
        self.oscil1[0] = 4
        for ix in range(1, 300):
            self.ElemChao(ix, self.chao[ix - 1])
            self.oscil0[ix] = i16(self.chao[ix - 1] - 128)
            self.oscil1[ix] = 4
        for ix in range(300, 640):
            self.ElemChao(ix, self.chao[ix - 1])
        self.ixInicioChao = 0
        self.ixInicioOscil = 0

    # --- clock and keys
    def read_clock(self):
        t = self.n
        self.n += 1
        self.cur_tick = t
        h = t * 6553600 // 1193182
        self.time = 1000000000 + h // 100
        self.millitm = (h % 100) * 10

    def deliver(self):
        while self.ev < len(self.events) and self.events[self.ev][0] <= self.cur_tick:
            self.queue.extend(self.events[self.ev][1])
            self.ev += 1

    def kbhit(self):
        self.deliver()
        if self.queue:
            return True
        if self.ev >= len(self.events):
            raise EndRun()
        return False

    def getch(self):
        return self.queue.pop(0)

    def read_line(self):
        if not self.stdin:
            typed = bytearray()
            while True:
                if self.queue:
                    b = self.queue.pop(0)
                elif self.ev < len(self.events):
                    self.queue.extend(self.events[self.ev][1])
                    self.ev += 1
                    continue
                else:
                    # script exhausted: the line ends here, but no line end was typed, so
                    # none is echoed and the cursor stays after the text
                    typed.append(10)
                    break
                typed.append(b)
                if b in (10, 13):
                    self.con.putc(10)
                    break
                self.con.putc(b)
            self.stdin = bytes(typed)
        buf = self.stdin
        take = bytearray()
        for c in buf:
            if len(take) >= 254:
                break
            take.append(c)
            if c in (10, 13):
                break
        self.stdin = buf[len(take):]
        line = bytes(take)
        z = line.find(b'\0')
        if z >= 0:
            line = line[:z]
        for i, c in enumerate(line):
            if c in (10, 13):
                line = line[:i]
                break
        return line

    def line_input(self, prompt):
        self.con.gotoxy(1, 1)
        self.con.write(prompt)
        line = self.read_line()
        if line == b'':
            self.con.write('Cancelado.')
            return None
        return line

    # --- frame steps
    def clock_step(self):
        while True:
            self.read_clock()
            if self.lTZeroAmort == 0:
                self.lTZeroAmort = i32(self.time)
            if self.millitm != self.sMiliAnterior:
                break
        if self.sMiliAnterior < self.millitm:
            self.iDifInst = i16(self.millitm - self.sMiliAnterior)
        else:
            self.iDifInst = i16(self.millitm + 1000 - self.sMiliAnterior)
        self.fDt = f32(self.iDifInst / 1000)
        self.sMiliAnterior = self.millitm
        self.iInstante = i16(self.iInstante + 1)
        if self.iInstante == 3200:
            self.iInstante = 0
        self.iPosOscilAnterior = self.oscil0[self.ixInicioOscil]
        # the chart is redrawn on the frames whose counter has its two low bits clear (the
        # counter wraps at 16 bits; only its low bits count)
        self.ixOscil = self.ixInicioOscil if (self.iAmostraGrafico & 3) == 0 else -1
        self.iAmostraGrafico = i16(self.iAmostraGrafico + 1)

    def setup(self):
        """The screen of a fresh run and its sprites; False when a sprite failed to load."""
        scr = self.scr
        if scr:
            scr.floodfill(0, 0, 3, 15)
            scr.bar(0, 302, MAXX, MAXY, 0)
            scr.bar(0, 0, MAXX, 31, 0)
        # all three are loaded even when one fails
        self.img0 = load_bmp('pneu0.bmp', self.con)
        self.img1 = load_bmp('pneu1.bmp', self.con)
        self.imgl = load_bmp('origem.bmp', self.con)
        if self.img0 is None or self.img1 is None or self.imgl is None:
            return False
        self.img = self.img0
        if scr:
            reach = max(self.img0.w + 2, self.img1.w + 2, self.imgl.w + 1)
            scr.zone = (300, min(300 + reach, MAXX + 1))
        self.dQuadDimX = float((self.img0.w // 2) ** 2)
        return True

    def draw_columns(self):
        """Chart (on its frames), ground band and ground line; W and H are those of the wheel
        drawn in the previous frame. Strokes in different columns never meet, so the chart's
        columns are drawn first and the band's after them, each column keeping its order."""
        scr = self.scr
        cols = scr.cols
        w, h = self.img.w, self.img.h
        chao, osc0, osc1 = self.chao, self.oscil0, self.oscil1
        head = self.ixInicioChao
        below = self.iPosYAnterior + h
        # the pass writes no text, so the text under everything it may draw can be painted now
        low, high = min(chao), max(chao)
        lo, hi = min(200, below, low), max(300, below, high)
        chart = self.ixOscil >= 0
        if chart:
            prev = self.iPosOscilAnterior
            lo, hi = min(lo, 32, prev, min(osc0)), max(hi, 232, prev, max(osc0))
        scr.touch(lo, hi)
        if chart:
            # column x shows entry (head + x) mod 300: the chart fills columns 0..299 exactly
            inicio, prev = self.ixInicioOscil, self.iPosOscilAnterior
            chart_white = FILL[15][:201]
            for x in range(300):
                col = cols[x]
                col[32:233] = chart_white
                e = inicio + x
                if e >= 300:
                    e -= 300
                v = osc0[e]
                a, b = (prev, v) if prev < v else (v, prev)
                a, b = max(a, 0), min(b, MAXY)
                if a <= b:
                    col[a:b + 1] = FILL[osc1[e]][:b + 1 - a]
                prev = v
            self.ixOscil, self.iPosOscilAnterior = -1, prev
        # the sprites' columns are drawn at once: the full band beside the wheel, only below
        # it (as drawn in the previous frame) under the wheel
        zlo, zhi = scr.zone
        for x in range(zlo, zhi):
            if 300 <= x < 300 + w:
                scr.vline(x, below, 300, 15)
                ix = (head + x) % (MAXX + 1)
                scr.vline(x, chao[ix], chao[ix - 1 if ix else MAXX], 0)
            else:
                scr.paint_band(chao, head, (x,))
        # elsewhere the band of this frame covers that of the last one
        scr.band = None
        if 200 <= low and high <= 300:
            scr.band = (chao[:], head)
        else:
            scr.paint_band(chao, head, scr.band_columns())

    def sprite_pass(self):
        scr = self.scr
        W, Wl, Hl = self.img.w, self.imgl.w, self.imgl.h
        # erase what a sprite that moved down left above it, with the previous wheel's width
        if self.iPosYAnterior < self.iPosY:
            scr.bar(300, self.iPosYAnterior, 300 + W, self.iPosY, 15)
        if self.iPosYCAnterior < self.iPosYCarga:
            scr.bar(300, self.iPosYCAnterior, 300 + Wl, self.iPosYCarga, 15)
        self.img = self.img0 if self.iInstante % 2 == 0 else self.img1
        wheel, load = self.img, self.imgl
        W, H = wheel.w, wheel.h
        y0, yl = self.iPosY, self.iPosYCarga
        if 300 + W + 1 <= MAXX and y0 + H - 1 <= MAXY and yl <= y0:
            # nothing is clipped, so the streams are fixed; and where the boxes meet, the load
            # (higher up) reaches a screen pixel in a later row of the pass than the wheel
            wc, lc = sprite_tables(wheel, load)
            for x in range(W):
                scr.column(300 + x, y0, wc[x])
            for x in range(len(lc)):
                scr.column(300 + x, yl, lc[x])
        else:
            vis = lambda x, y: 300 + x <= MAXX and y0 + y <= MAXY
            for is_load, x, y, c in sprite_walk(wheel, load, vis):
                scr.putpixel(300 + x, (yl if is_load else y0) + y, c)
        # erase below a sprite that moved up, with the new wheel's height
        if self.iPosYAnterior > self.iPosY:
            scr.bar(300, self.iPosY + H, 300 + W, self.iPosYAnterior + H, 15)
        if self.iPosYCAnterior > self.iPosYCarga:
            scr.bar(300, self.iPosYCarga + Hl, 300 + Wl, self.iPosYCAnterior + Hl, 15)

    def column_pass(self):
        if self.scr:
            self.draw_columns()
        w, h = self.img.w, self.img.h
        for x in range(300, 300 + w):
            g = self.chao[(self.ixInicioChao + x) % 640]
            if x == 300:
                self.iPosY = i16(g - h // 2)
            else:
                d = w // 2 + 300 - x
                dq = float(d * d)
                cat = i16(math.trunc(math.sqrt(self.dQuadDimX - dq)))
                v = i16(g - h // 2 - cat)
                if v < self.iPosY:
                    self.iPosY = v
        self.ix = (self.ixInicioChao + 639) % 640

    def fuzzy_model(self):
        self.iPosPneu = i16(self.iPosY - self.iPosYCarga - 58)
        s = (self.iPosY - self.iPosYAnterior) - self.iVel * self.fDt
        p = self.fDt * self.fDt
        D = p if p > 0.01 else 0.01
        self.fAcel = f32(2 * s / D)
        self.iForcaSusp = self.fz.proc(f32(self.fAcel + self.fAcelFinal), self.iPosPneu)
        self.fAcelFinal = f32((self.iForcaSusp - 2000) / 200)
        self.iPosYCarga = trunc16(self.iPosYCAnterior + self.fVelCarga * self.fDt
                                  + self.fAcelFinal * self.fDt * self.fDt / 2)
        self.iVel = trunc16(self.iVel + self.fAcel * self.fDt)
        self.fVelCarga = f32(self.fVelCarga + self.fAcelFinal * self.fDt)
        self.fVelCarga = f32(self.fVelCarga * 9 / 10)

    def conv_model(self):
        T, m = self.time, self.millitm
        self.iPosPneu = i16(self.iPosY - self.iPosYAnterior)
        if self.iPosPneu != 0:
            self.fAmpAmort = f32(self.fAmpAmort * math.exp(-(T - self.lTZeroAmort) * self.fConstAmort / 400)
                                 - self.iPosPneu)
            if abs(self.fAmpAmort) > abs(self.fAAnterior):
                self.fPhiAmort = f32(-(m / 500 * 3.14))
                self.lTZeroAmort = i32(T)
        E = (T - self.lTZeroAmort) + m / 1000
        P = (m * 3.14 / 500 + self.fPhiAmort) * self.fOmegaAmort
        self.fAcelFinal = f32(math.exp(-E * self.fConstAmort / 400) * self.fAmpAmort * math.cos(P))
        self.iPosYCarga = trunc16(self.iPosYCAnterior + self.fAcelFinal)

    def limits(self):
        stop = False
        if self.iPosYCarga > self.iPosY - 20:
            self.oscil1[self.ixInicioOscil] = 1
            self.iPosYCarga = i16(self.iPosY - 20)
            self.fVelCarga = f32(float(self.iVel))
            self.fAcelFinal = self.fAcel
            stop = True
        elif self.iPosYCarga < self.iPosY - 96:
            self.iPosYCarga = i16(self.iPosY - 96)
            self.fVelCarga = f32(float(self.iVel))
            self.fAcelFinal = self.fAcel
            self.oscil1[self.ixInicioOscil] = 1
            stop = True
        else:
            self.oscil1[self.ixInicioOscil] = 4
        if stop:
            self.fAmpAmort = f32(38)
            self.fPhiAmort = f32(-(self.millitm / 500 * 3.14))
            self.lTZeroAmort = i32(self.time)
        self.fAAnterior = self.fAmpAmort
        self.cor = self.oscil1[self.ixInicioOscil]
        self.oscil0[self.ixInicioOscil] = self.iPosYCarga
        self.ixInicioOscil += 1
        if self.ixInicioOscil == 300:
            self.ixInicioOscil = 0

    def panel(self):
        c = self.con
        c.gotoxy(1, 20)
        if self.iFormato == 1 and self.iTipoSusp == 0:
            c.write("Regras:\n")
            c.write("   \\ NG | NP | Z  | PP | PG  pos\n")
            for i, nm in enumerate([" NG", " NP", "  Z", " PP", " PG"]):
                c.write(nm + "|%+.1f|%+.1f|%+.1f|%+.1f|%+.1f    \n" % tuple(self.fz.perts[i]))
        else:
            c.write("\n" * 7)
        if self.iTipoSusp == 0:
            c.write("\r" + " " * 76 + "\r" + "PC=%d, aC=%.3f, vC=%.3f, f=%d, aP=%.3f, vP=%d, dt=%.3f\n" % (
                self.iPosPneu, self.fAcelFinal, self.fVelCarga, self.iForcaSusp, self.fAcel, self.iVel, self.fDt))
            c.write("\rForcas: %+.1f %+.1f %+.1f %+.1f %+.1f   \n" % tuple(self.fz.forcas))
            c.write("\rVar. vert. solo: %3d, espaco estavel min.: %3d   " % (self.iChaoVertVar, self.iChaoMinComp))
        else:
            c.write("\r" + " " * 76 + "\r" + "PC=%f, amp=%f, dt=%f\n" % (self.fAcelFinal, self.fAmpAmort, self.fDt)
                    + " " * 38 + "\r")

    def advance(self):
        ix = self.ix
        q = self.iDifInst // self.iDivVel if self.iDivVel > 0 else 0
        tgt = (self.ixInicioChao + q) % 640
        while self.ixInicioChao != tgt:
            if self.iIrregular != 0:
                self.ElemChao(self.ixInicioChao, self.chao[ix])
            else:
                self.chao[self.ixInicioChao] = self.chao[ix]
            ix = ix + 1 if ix < 639 else 0
            self.ixInicioChao = self.ixInicioChao + 1 if self.ixInicioChao < 639 else 0

    def trace_row(self):
        if not self.trace:
            return
        g = lambda x: '%.9g' % x
        vals = [self.frame, self.time, self.millitm, self.iDifInst, self.iInstante, self.iPosY, self.iPosYCarga,
                self.iPosPneu, self.iVel, g(self.fAcel), g(self.fAcelFinal), g(self.fVelCarga), self.iForcaSusp,
                g(self.fAmpAmort), g(self.fAAnterior), g(self.fPhiAmort), self.lTZeroAmort, self.iTipoSusp,
                self.iDivVel, self.iIrregular, self.ixInicioChao, self.ixInicioOscil, self.cor]
        self.trace.write(','.join(str(v) for v in vals) + '\n')

    def frame_step(self):
        self.clock_step()
        self.column_pass()
        if self.iPosYCAnterior == 0:
            self.iPosYCarga = i16(self.iPosY - 58)
            self.iPosYCAnterior = self.iPosYCarga
            self.iPosYAnterior = self.iPosY
        if self.iPosY == self.iPosYAnterior:
            self.iVel = 0
        if self.iTipoSusp == 0:
            self.fuzzy_model()
        else:
            self.conv_model()
        self.limits()
        self.panel()
        self.advance()
        if self.scr:
            self.sprite_pass()
        else:
            self.img = self.img0 if self.iInstante % 2 == 0 else self.img1
        self.iPosYAnterior = self.iPosY
        self.iPosYCAnterior = self.iPosYCarga
        self.frame += 1
        self.trace_row()

    # --- rules file
    def LeRegras(self, name):
        """returns (result, errno)"""
        try:
            if os.path.isdir(name):
                return 0, 21  # open succeeds, the first read fails
            with open(name, 'rb') as f:
                data = f.read()
        except OSError as e:
            return 0, e.errno
        pos = [0]
        WS = b' \t\n\r\v\f'

        def skip():
            while pos[0] < len(data) and data[pos[0]] in WS:
                pos[0] += 1
            return -1 if pos[0] >= len(data) else 0

        def readint():
            if skip() < 0:
                return -1, None
            p = pos[0]
            sign = 1
            if data[p:p + 1] in (b'+', b'-'):
                if data[p:p + 1] == b'-':
                    sign = -1
                p += 1
            q = p
            while q < len(data) and 48 <= data[q] <= 57:
                q += 1
            if q == p:
                return 0, None
            pos[0] = q
            return 1, i16(sign * int(data[p:q]))

        # all or nothing: 25 table values, each a number, then the ground parameters; the
        # table and the parameters change only when the load succeeds
        vals = []
        for _ in range(25):
            r, v = readint()
            if r != 1:
                return 0, 0
            vals.append(v)
        r1, v1 = readint()
        if r1 == -1:
            return 0, 0
        for k in range(25):
            self.fz.regras[k // 5][k % 5] = vals[k]
        if r1 == 1:
            self.iChaoMinComp = 1 if v1 < 2 else v1
            r2, v2 = readint()
            if r2 == 1:
                self.iChaoVertVar = 1 if v2 < 2 else v2
        return 1, 0

    def SalvaRegras(self, name):
        try:
            f = open(name, 'wb')
        except OSError as e:
            return 0, e.errno
        out = ''
        for i in range(5):
            out += ' '.join('%d' % v for v in self.fz.regras[i]) + '\n'
        out += '%d %d\n' % (self.iChaoMinComp, self.iChaoVertVar)
        try:
            f.write(out.encode())
            f.flush()
        except OSError as e:
            try:
                f.close()
            except OSError:
                pass
            return 0, e.errno
        try:
            f.close()
        except OSError:
            pass
        return 1, 0

    def MudaRegra(self, buf):
        c1 = buf.find(b',')
        if c1 < 0:
            return 0
        a = self.lookup(buf[:c1], CONJ)
        c2 = buf.find(b',', c1 + 1)
        if c2 < 0:
            return 0
        p = self.lookup(buf[c1 + 1:c2], CONJ)
        val = buf[c2 + 1:]
        if a == 5 or p == 5:
            return 0
        if val == b'':
            return 0
        k = self.lookup(val, FORCAS)
        if k == 5:
            return 0
        self.fz.regras[a][p] = k
        return 1

    @staticmethod
    def lookup(part, names):
        for i, nm in enumerate(names):
            if part.lower() == nm.lower().encode():
                return i
        return 5

    def MostraRegras(self):
        c = self.con
        c.write("Regras:\n   \\ NG | NP | Z  | PP | PG  pos\n")
        for i in range(5):
            s = '%3.3s' % CONJ[i]
            for j in range(5):
                k = self.fz.regras[i][j]
                if 0 <= k <= 4:
                    s += '| %-3.3s' % FORCAS[k]
                else:
                    s += '| %-3d' % k  # the program's choice for entries without a name

            c.write(s + '\n')

    @staticmethod
    def value_rule(line):
        p = 0
        while p < len(line) and line[p] in b' \t\n\r\v\f':
            p += 1
        sign = 1
        if p < len(line) and line[p] in b'+-':
            if line[p:p + 1] == b'-':
                sign = -1
            p += 1
        q = p
        while q < len(line) and 48 <= line[q] <= 57:
            q += 1
        v = sign * int(line[p:q]) if q > p else 0
        v = i16(v)
        return 1 if v < 2 else v

    # --- commands
    def command(self, key):
        c = self.con
        ch = chr(key)
        if ch == '+':
            self.iDivVel = i16(self.iDivVel - 1)
        elif ch == '-':
            self.iDivVel = i16(self.iDivVel + 1)
        elif ch == '*':
            self.iDivVel = i16(self.iDivVel >> 1)
        elif ch == '/':
            self.iDivVel = i16(self.iDivVel << 1)
        elif ch == 'E':
            self.iIrregular = 0 if self.iIrregular else 1
        elif ch == 't':
            self.iTipoSusp = 0 if self.iTipoSusp else 1
            c.gotoxy(1, 1)
            c.write("Tipo de suspensao: fuzzy\n" if self.iTipoSusp == 0 else "Tipo de suspensao: convencional\n")
        elif ch == 'f':
            self.iFormato = 0 if self.iFormato else 1
            if self.iFormato == 0:
                c.gotoxy(1, 20)
                self.MostraRegras()
        elif ch == 'p':
            self.iPausa = 0 if self.iPausa else 1
            if self.iPausa == 1:
                c.gotoxy(1, 1)
                c.write("PAUSA")
        elif ch == 's':
            self.iPausa = 1
            c.gotoxy(1, 1)
            c.write("STEP ")
        elif ch == 'a':
            line = self.line_input("Alterar regra (acel,pos,val): ")
            if line is not None:
                if self.MudaRegra(line) == 0:
                    c.write("Erro mudando regras.")
                if self.iFormato == 0:
                    c.gotoxy(1, 20)
                    self.MostraRegras()
        elif ch == 'l':
            line = self.line_input("Nome do arquivo a carregar: ")
            if line is not None:
                r, err = self.LeRegras(line)
                if r == 0:
                    c.write(b"Erro lendo arquivo '" + line + b"': " + texto_erro(err) + b"\n")
                if self.iFormato == 0:
                    c.gotoxy(1, 20)
                    self.MostraRegras()
        elif ch == 'S':
            line = self.line_input("Nome do arquivo a salvar: ")
            if line is not None:
                r, err = self.SalvaRegras(line)
                if r == 0:
                    c.write(b"Erro salvando arquivo '" + line + b"': " + texto_erro(err) + b"\n")
        elif ch == 'e':
            line = self.line_input("Novo periodo estavel minimo: ")
            if line is not None:
                self.iChaoMinComp = self.value_rule(line)
        elif ch == 'v':
            line = self.line_input("Nova variacao vertical: ")
            if line is not None:
                self.iChaoVertVar = self.value_rule(line)
        elif ch == 'q':
            raise EndRun()

    def command_step(self):
        while True:
            if self.iPausa:
                while not self.kbhit():
                    # every reading before the one that brings the next event is overwritten
                    # by the next: only that last reading counts
                    if not self.queue and self.ev < len(self.events):
                        self.n = max(self.n, self.events[self.ev][0])
                    self.read_clock()
                    self.sMiliAnterior = self.millitm
            if not self.kbhit():
                return
            self.con.gotoxy(1, 1)
            self.con.write(" " * 160)
            if self.kbhit():
                key = self.getch()
                self.command(key)
                if self.iPausa and key != ord('s'):
                    continue
            if self.iDivVel <= 0:
                self.iDivVel = 1
            elif self.iDivVel > 500:
                self.iDivVel = 500
            return

    def run(self):
        if not self.setup():
            if self.trace:
                self.trace.close()
            return
        try:
            while True:
                self.frame_step()
                if self.frames_max is not None and self.frame >= self.frames_max:
                    break
                self.command_step()
        except EndRun:
            pass
        if self.trace:
            self.trace.close()


def main(argv):
    script = None
    frames = None
    trace = None
    text = None
    shot = None
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == '--frames':
            frames = int(argv[i + 1]); i += 2
        elif a == '--trace':
            trace = argv[i + 1]; i += 2
        elif a == '--text':
            text = argv[i + 1]; i += 2
        elif a == '--screenshot':
            shot = argv[i + 1]; i += 2
        else:
            script = a; i += 1
    if script is None:
        events = []
    else:
        data = sys.stdin.buffer.read() if script == '-' else open(script, 'rb').read()
        try:
            events = parse_script(data)
        except ValueError as e:
            sys.stderr.write('%s\n' % e)
            return 2
    m = Model(events, frames, trace, shot is not None)
    m.run()
    if shot:
        m.scr.png(shot)
    if text:
        with open(text, 'wb') as f:
            f.write(m.con.dump())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
