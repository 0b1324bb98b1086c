"""The reference for bench/compare's byte counts: a terminal decoder that turns a program's output
(xterm's sequences) into the screen it shows, and an encoder that writes that screen again in the
fewest bytes it can find with xterm-256color's sequences: one clear in the best background (every
background on the screen is tried), equal cells as one character and a repeat (REP, never over a
row's end, where emulators differ: xterm wraps, VTE and tmux stop at the margin; a repeat to the
last column leaves that column to be written alone, so that the cursor waits there for the
delayed wrap into the next row), blank row ends erased in the background colour, attributes and
colours in one SGR sequence with only what changes, and the shortest cursor move (absolute, to the
column, to the right, home, carriage return, the wrap itself, or writing the cells in between
again). It keeps no byte of the program's output; only the picture counts.
"""

BLANK = " "


class Screen:
    """What an xterm shows after the bytes fed to it: per cell (text, line drawing, fg, bg,
    bold, reverse), colours as their SGR parameters ("38;5;19", "" for the default)."""

    def __init__(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.cells = [(BLANK, False, "", "", False, False)] * (cols * rows)
        self.x = self.y = 0
        self.wait = False
        self.fg = self.bg = ""
        self.bold = self.rev = False
        self.g0 = self.g1 = False
        self.shift = False
        self.last = None
        self.rest = b""

    def state(self):
        """The look the next character would get, as the encoder keeps it."""
        return (self.g1 if self.shift else self.g0, self.fg, self.bg, self.bold, self.rev)

    def cursor(self):
        return (self.cols, self.y, True) if self.wait else (self.x, self.y, False)

    def _erase(self, i):
        self.cells[i] = (BLANK, False, "", self.bg, False, False)

    def _print(self, text):
        if self.wait:
            self.wait = False
            self.x = 0
            if self.y + 1 < self.rows:
                self.y += 1
        ld = (self.g1 if self.shift else self.g0) and text != BLANK
        self.cells[self.y * self.cols + self.x] = (text, ld, self.fg, self.bg, self.bold, self.rev)
        self.last = text
        if self.x + 1 < self.cols:
            self.x += 1
        else:
            self.wait = True

    def _move(self, x, y):
        self.x = min(max(x, 0), self.cols - 1)
        self.y = min(max(y, 0), self.rows - 1)
        self.wait = False

    def _sgr(self, params):
        parts = params.split(";") if params else ["0"]
        i = 0
        while i < len(parts):
            p = parts[i]
            if ":" in p:
                if p.startswith("38"):
                    self.fg = p
                else:
                    self.bg = p
            elif p in ("38", "48"):
                n = 3 if i + 1 < len(parts) and parts[i + 1] == "5" else 5
                value = ";".join(parts[i:i + n])
                if p == "38":
                    self.fg = value
                else:
                    self.bg = value
                i += n - 1
            else:
                n = int(p or "0")
                if n == 0:
                    self.fg = self.bg = ""
                    self.bold = self.rev = False
                elif n == 1:
                    self.bold = True
                elif n == 7:
                    self.rev = True
                elif n == 22:
                    self.bold = False
                elif n == 27:
                    self.rev = False
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    self.fg = str(n)
                elif n == 39:
                    self.fg = ""
                elif 40 <= n <= 47 or 100 <= n <= 107:
                    self.bg = str(n)
                elif n == 49:
                    self.bg = ""
            i += 1

    def _csi(self, params, final):
        if params.startswith("?") or params.startswith(">") or final in "rtlh":
            return
        if final == "m":
            self._sgr(params)
            return
        nums = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        a = nums[0] or 1
        b = (nums[1] if len(nums) > 1 else 0) or 1
        if final in "Hf":
            self._move(b - 1, a - 1)
        elif final == "G":
            self._move(a - 1, self.y)
        elif final == "d":
            self._move(self.x, a - 1)
        elif final == "C":
            self._move(self.x + a, self.y)
        elif final == "D":
            self._move(self.x - a, self.y)
        elif final == "A":
            self._move(self.x, self.y - a)
        elif final == "B":
            self._move(self.x, self.y + a)
        elif final == "b":
            for _ in range(a):
                if self.last is not None:
                    self._print(self.last)
        elif final == "K":
            for x in range(self.x, self.cols):
                self._erase(self.y * self.cols + x)
            self.wait = False
        elif final == "X":
            for x in range(self.x, min(self.cols, self.x + a)):
                self._erase(self.y * self.cols + x)
        elif final == "J":
            start = 0 if nums[0] == 2 else self.y * self.cols + self.x
            for i in range(start, self.cols * self.rows):
                self._erase(i)

    def feed(self, data):
        data = self.rest + data
        i, n = 0, len(data)
        while i < n:
            c = data[i]
            if c == 0x1B:
                if i + 1 >= n:
                    break
                k = data[i + 1]
                if k == ord("["):
                    j = i + 2
                    while j < n and not (0x40 <= data[j] <= 0x7E):
                        j += 1
                    if j >= n:
                        break
                    self._csi(data[i + 2:j].decode("latin-1"), chr(data[j]))
                    i = j + 1
                elif k in (ord("("), ord(")")):
                    if i + 2 >= n:
                        break
                    ld = data[i + 2] == ord("0")
                    if k == ord("("):
                        self.g0 = ld
                    else:
                        self.g1 = ld
                    i += 3
                else:
                    i += 2
            elif c < 0x20:
                if c == 0x0D:
                    self._move(0, self.y)
                elif c == 0x08:
                    self._move(self.x - 1, self.y)
                elif c == 0x0A:
                    self.wait = False
                    self.y = min(self.y + 1, self.rows - 1)
                elif c == 0x0E:
                    self.shift = True
                elif c == 0x0F:
                    self.shift = False
                i += 1
            elif c < 0x80:
                self._print(chr(c))
                i += 1
            else:
                length = 4 if c >= 0xF0 else 3 if c >= 0xE0 else 2
                if i + length > n:
                    break
                self._print(data[i:i + length].decode("utf-8", "replace"))
                i += length
        self.rest = data[i:]


def _look(cell):
    text, ld, fg, bg, bold, rev = cell
    return (ld, fg, bg, bold, rev)


def _same_on_screen(a, b):
    """Whether two cells look the same: a blank's foreground and boldness are not seen."""
    if a[0] == BLANK and b[0] == BLANK and not a[1] and not b[1]:
        return a[3] == b[3] and a[5] == b[5] and (not a[5] or a[2] == b[2])
    return a == b


def _sgr_bytes(state, cell):
    """The SGR (and charset) bytes from `state` (None: unknown) to the cell's look."""
    ld, fg, bg, bold, rev = _look(cell)
    out = b""
    if state is None or state[0] != ld:
        out += b"\x1b(0" if ld else b"\x1b(B"
    params = []
    if state is None or (state[3] and not bold) or (state[4] and not rev):
        params.append("0")
        old_fg = old_bg = ""
        old_bold = old_rev = False
    else:
        _, old_fg, old_bg, old_bold, old_rev = state
    if bold and not old_bold:
        params.append("1")
    if rev and not old_rev:
        params.append("7")
    blank = cell[0] == BLANK and not ld
    if fg != old_fg and not (blank and not rev):
        params.append(fg or "39")
    if bg != old_bg:
        params.append(bg or "49")
    if params:
        out += ("\x1b[" + ";".join(params) + "m").encode()
    return out


def _move_bytes(frm, to, cols):
    """Shortest move from `frm` (x, y, waiting) (None: unknown) to `to` (x, y)."""
    x, y = to
    best = f"\x1b[{y + 1};{x + 1}H"
    if x == 0 and y == 0:
        best = min(best, "\x1b[H", key=len)
    if frm is not None:
        fx, fy, waiting = frm
        if fy == y:
            if x == 0:
                best = min(best, "\r", key=len)
            best = min(best, f"\x1b[{x + 1}G", key=len)
            if not waiting and x > fx:
                best = min(best, f"\x1b[{x - fx}C", key=len)
            if not waiting and x < fx and fx - x <= 4:
                best = min(best, "\b" * (fx - x), key=len)
        elif fx == x and not waiting:
            best = min(best, f"\x1b[{y + 1}d", key=len)
    return best.encode()


def encode(cells, cols, rows, before=None, bce=True, state=None, cursor=None):
    """The fewest bytes found that bring the screen from `before` (None: unknown, cleared first)
    to `cells`; `state` and `cursor` are what the terminal had set (Screen.state(),
    Screen.cursor()), None for unknown."""
    if before is None:
        best = None
        for bg in sorted({c[3] for c in cells}):
            clear_cell = (BLANK, False, "", bg, False, False)
            out = _sgr_bytes(None, clear_cell) + b"\x1b[H\x1b[2J"
            state = _look(clear_cell)
            shown = [clear_cell] * (cols * rows) if bce else [(BLANK, False, "", "", False, False)] * (cols * rows)
            out += _encode_changes(cells, shown, cols, rows, state, (0, 0, False), bce)
            if best is None or len(out) < len(best):
                best = out
        return best
    return _encode_changes(cells, before, cols, rows, state, cursor, bce)


def _shortest(glyph, count):
    """`count` times the glyph: written out, or once and a repeat when that is shorter."""
    plain = glyph * count
    rep = glyph + f"\x1b[{count - 1}b".encode() if count > 1 else glyph
    return rep if len(rep) < len(plain) else plain


def _encode_changes(cells, shown, cols, rows, state, cursor, bce):
    out = bytearray()
    total = cols * rows
    i = 0
    while i < total:
        if _same_on_screen(cells[i], shown[i]):
            i += 1
            continue
        # A run of equal cells to the row's end at most; over unchanged cells that already show
        # the same only as far as the last changed one it reaches.
        row_end = (i // cols + 1) * cols
        j = i + 1
        last_changed = i
        while j < row_end and cells[j] == cells[i]:
            if not _same_on_screen(cells[j], shown[j]):
                last_changed = j
            j += 1
        j = last_changed + 1
        x, y = i % cols, i // cols
        cell = cells[i]
        glyph = cell[0].encode()
        count = j - i
        plain = glyph * count
        written = _shortest(glyph, count)
        if j == row_end and len(written) < len(plain):
            # The repeat stops before the last column, written alone: the cursor then waits there.
            written = _shortest(glyph, count - 1) + glyph
        erase = (bce and cell[0] == BLANK and not cell[1] and not cell[5] and j == row_end
                 and len(b"\x1b[K") < len(written))
        # The move: absolute, relative, the wrap (not for an erase, which writes no character to
        # wrap on), or the skipped cells written again.
        if cursor is not None and cursor == (cols, y - 1, True) and x == 0 and not erase:
            move = b""
        elif cursor is not None and cursor[:2] == (x, y) and not cursor[2]:
            move = b""
        else:
            move = _move_bytes(cursor, (x, y), cols)
            if cursor is not None and not cursor[2] and cursor[1] == y and cursor[0] < x:
                gap = cells[y * cols + cursor[0]:i]
                if all(_look(g) == state for g in gap):
                    text = "".join(g[0] for g in gap).encode()
                    if len(text) < len(move):
                        move = text
        out += move
        out += _sgr_bytes(state, cell)
        state = _look(cell)
        if erase:
            out += b"\x1b[K"
            cursor = (x, y, False)
            i = row_end
            continue
        out += written
        end = j
        ex, ey = end % cols, (end - 1) // cols
        cursor = (cols, ey, True) if ex == 0 else (ex, ey, False)
        i = j
    return bytes(out)
