"""Small, valid pictures written by hand (standard library only).

Every generator takes a seed text (usually the picture's address path) and
returns the same bytes for the same arguments, so tests can compare the
files a client saved with what the stand-in served. A target size pads the
picture with data its format lets decoders skip: JPEG comment segments, a
private PNG chunk, a GIF comment extension, bytes behind the BMP and TIFF
pixel data. Padding bytes are pseudo-random so that nothing along the way
can shrink them by compression.
"""
import random
import struct
import zlib

FORMATS = ("jpeg", "png", "gif", "bmp", "tiff")

# Extension that matches each format's content.
EXTENSION = {"jpeg": ".jpg", "png": ".png", "gif": ".gif", "bmp": ".bmp", "tiff": ".tiff"}


def _rng(seed):
    return random.Random("corvina-picture:" + str(seed))


def _block_colours(rng, bw, bh):
    return [[(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(bw)] for _ in range(bh)]


def _pixels(rng, width, height):
    """A mosaic of 8x8 single-colour blocks, as rows of (r, g, b)."""
    blocks = _block_colours(rng, (width + 7) // 8, (height + 7) // 8)
    return [[blocks[y // 8][x // 8] for x in range(width)] for y in range(height)]


# --- JPEG -------------------------------------------------------------------
# Baseline, 4:4:4 YCbCr, every 8x8 block one colour. With a quantisation
# table of ones a solid block has only a DC coefficient (8 * (v - 128)), so
# each block is its DC difference plus an end-of-block code.

_DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]  # standard luminance DC table
_DC_VALS = list(range(12))
_AC_BITS = [1] + [0] * 15  # one symbol: end of block, code "0"
_AC_VALS = [0x00]


def _huffman_codes(bits, vals):
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[vals[k]] = (code, length)
            k += 1
            code += 1
        code <<= 1
    return codes


_DC_CODES = _huffman_codes(_DC_BITS, _DC_VALS)
_AC_CODES = _huffman_codes(_AC_BITS, _AC_VALS)


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0x00)  # byte stuffing inside entropy-coded data
                self.acc = 0
                self.n = 0

    def finish(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # pad with one bits
        return bytes(self.out)


def _segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def _ycc(rgb):
    r, g, b = rgb
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
    cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b
    return [max(0, min(255, int(round(v)))) for v in (y, cb, cr)]


def _jpeg_body(rng, width, height):
    bw, bh = (width + 7) // 8, (height + 7) // 8
    blocks = _block_colours(rng, bw, bh)
    dqt = bytes([0x00]) + bytes([1] * 64)
    sof = struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0])
    dht = bytes([0x00]) + bytes(_DC_BITS) + bytes(_DC_VALS) + bytes([0x10]) + bytes(_AC_BITS) + bytes(_AC_VALS)
    sos = bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0])
    w = _BitWriter()
    pred = [0, 0, 0]
    for by in range(bh):
        for bx in range(bw):
            for c, v in enumerate(_ycc(blocks[by][bx])):
                dc = 8 * (v - 128)
                diff = dc - pred[c]
                pred[c] = dc
                cat = abs(diff).bit_length()
                code, length = _DC_CODES[cat]
                w.put(code, length)
                if cat:
                    w.put(diff if diff > 0 else diff + (1 << cat) - 1, cat)
                code, length = _AC_CODES[0x00]
                w.put(code, length)
    jfif = b"JFIF\x00" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0)
    head = b"\xff\xd8" + _segment(0xE0, jfif)
    tail = (_segment(0xDB, dqt) + _segment(0xC0, sof) + _segment(0xC4, dht) + _segment(0xDA, sos)
            + w.finish() + b"\xff\xd9")
    return head, tail


def _jpeg_padding(rng, need):
    """COM segments holding exactly `need` bytes (need is 0 or at least 4)."""
    out = []
    while need > 0:
        take = min(need, 65537)
        if 0 < need - take < 4:  # leave room for a last segment of at least 4 bytes
            take -= 4
        out.append(_segment(0xFE, rng.randbytes(take - 4)))
        need -= take
    return b"".join(out)


def jpeg(seed, width=32, height=24, size=0):
    rng = _rng(seed)
    head, tail = _jpeg_body(rng, width, height)
    need = size - len(head) - len(tail)
    if 0 < need < 4:
        need = 4
    return head + (_jpeg_padding(rng, need) if need > 0 else b"") + tail


# --- PNG --------------------------------------------------------------------

def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(seed, width=32, height=24, size=0):
    rng = _rng(seed)
    rows = _pixels(rng, width, height)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    ihdr = _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    idat = _chunk(b"IDAT", zlib.compress(raw, 9))
    iend = _chunk(b"IEND", b"")
    base = 8 + len(ihdr) + len(idat) + len(iend)
    pad = b""
    if size > base:
        # "cvPd": ancillary, private, safe to copy; decoders skip it.
        pad = _chunk(b"cvPd", rng.randbytes(max(0, size - base - 12)))
    return b"\x89PNG\r\n\x1a\n" + ihdr + pad + idat + iend


# --- GIF --------------------------------------------------------------------

def _lzw_literal_codes(indices):
    """GIF LZW data using only literal codes: a clear code every 254 pixels
    keeps the code width at 9 bits (minimum code size 8)."""
    clear, eoi = 256, 257
    codes = []
    for i, px in enumerate(indices):
        if i % 254 == 0:
            codes.append(clear)
        codes.append(px)
    codes.append(eoi)
    out = bytearray()
    acc = 0
    n = 0
    for code in codes:
        acc |= code << n
        n += 9
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc & 0xFF)
    return bytes(out)


def _sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        out.append(len(part))
        out += part
    out.append(0)
    return bytes(out)


def _gif_comment(rng, need):
    """A comment extension of exactly `need` bytes (need is 0 or at least 3)."""
    if need <= 0:
        return b""
    body = need - 3  # introducer, label, terminator
    blocks = []
    while body > 0:
        take = min(body, 256)
        if body - take == 1:  # a last sub-block needs at least 2 bytes
            take -= 1
        blocks.append(bytes([take - 1]) + rng.randbytes(take - 1))
        body -= take
    return b"\x21\xfe" + b"".join(blocks) + b"\x00"


def gif(seed, width=32, height=24, size=0):
    rng = _rng(seed)
    palette = rng.randbytes(256 * 3)
    blocks = [[rng.randrange(256) for _ in range((width + 7) // 8)] for _ in range((height + 7) // 8)]
    indices = [blocks[y // 8][x // 8] for y in range(height) for x in range(width)]
    screen = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + palette
    image = (b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x08"
             + _sub_blocks(_lzw_literal_codes(indices)) + b"\x3b")
    need = size - len(screen) - len(image)
    if 0 < need < 3:
        need = 3
    if need == 4:  # a comment of 4 bytes cannot be written (a sub-block holds at least one byte)
        need = 5
    return screen + _gif_comment(rng, need) + image


# --- BMP --------------------------------------------------------------------

def bmp(seed, width=32, height=24, size=0):
    rng = _rng(seed)
    rows = _pixels(rng, width, height)
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytes(c for (r, g, b) in row for c in (b, g, r))
        pixels += line + b"\x00" * (stride - len(line))
    base = 54 + len(pixels)
    trailer = rng.randbytes(size - base) if size > base else b""
    total = base + len(trailer)
    header = b"BM" + struct.pack("<IHHI", total, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels) + trailer


# --- TIFF -------------------------------------------------------------------

def tiff(seed, width=32, height=24, size=0):
    """Little-endian, uncompressed RGB, one strip."""
    rng = _rng(seed)
    rows = _pixels(rng, width, height)
    pixels = bytes(c for row in rows for px in row for c in px)
    entries = [
        (256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, len(pixels)),
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = 8 + ifd_size
    strip_at = bits_at + 6
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at
        elif tag == 273:
            value = strip_at
        if kind == 3 and count == 1:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    ifd += struct.pack("<I", 0)
    data = b"II*\x00" + struct.pack("<I", 8) + ifd + struct.pack("<HHH", 8, 8, 8) + pixels
    if size > len(data):
        data += rng.randbytes(size - len(data))
    return data


GENERATORS = {"jpeg": jpeg, "png": png, "gif": gif, "bmp": bmp, "tiff": tiff}


def picture(kind, seed, width=32, height=24, size=0):
    return GENERATORS[kind](seed, width, height, size)
