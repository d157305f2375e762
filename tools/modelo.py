#!/usr/bin/env python3
"""A second, independent model of the headless run: the trace and the console text of a
scripted run, every rule restated from the system's definition without the C++ at hand.
tests/modelo replays scripts through it and through the program and compares them.

    modelo.py SCRIPT [--frames N] --trace OUT.csv --text OUT.txt
"""
import math
import os
import struct
import sys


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
    def __init__(self):
        self.grid = [[0x20] * 80 for _ in range(30)]
        self.row = 0
        self.col = 0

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
    def __init__(self, events, frames, trace_path):
        self.events = events
        self.ev = 0
        self.queue = []
        self.n = 0
        self.cur_tick = 0
        self.stdin = b''
        self.frames_max = frames
        self.con = Console()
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
        self.dQuadDimX = float((38 // 2) ** 2)
        self.W, self.H = 38, 38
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
                    # script exhausted: the line ends as if Enter had been typed
                    self.con.putc(10)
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
        self.iAmostraGrafico = i16(self.iAmostraGrafico + 1)

    def column_pass(self):
        w, h = self.W, self.H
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

        for i in range(5):
            for j in range(5):
                r, v = readint()
                if v is not None:
                    self.fz.regras[i][j] = v
                last = r
                if j < 4:
                    last = skip()
                if last == -1:
                    return 0, 0
            skip()
        r1, v1 = readint()
        if v1 is not None:
            self.iChaoMinComp = 1 if v1 < 2 else v1
            skip()
            r2, v2 = readint()
            if v2 is not None:
                self.iChaoVertVar = 1 if v2 < 2 else v2
        if r1 == -1:
            return 0, 0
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
                    c.write(b"Erro lendo arquivo '" + line + b"': " + os.strerror(err).encode() + b"\n")
                if self.iFormato == 0:
                    c.gotoxy(1, 20)
                    self.MostraRegras()
        elif ch == 'S':
            line = self.line_input("Nome do arquivo a salvar: ")
            if line is not None:
                r, err = self.SalvaRegras(line)
                if r == 0:
                    c.write(b"Erro salvando arquivo '" + line + b"': " + os.strerror(err).encode() + b"\n")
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
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == '--frames':
            frames = int(argv[i + 1]); i += 2
        elif a == '--trace':
            trace = argv[i + 1]; i += 2
        elif a == '--text':
            text = argv[i + 1]; i += 2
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
    m = Model(events, frames, trace)
    m.run()
    if text:
        with open(text, 'wb') as f:
            f.write(m.con.dump())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
