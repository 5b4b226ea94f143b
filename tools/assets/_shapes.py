"""Placeholder pictures: pixel functions (x, y) -> (r, g, b, a), y = 0 at the top, for
pack.png. Flat colours and simple shapes with real alpha, so each thing is recognisable
in a screenshot and pixel or stencil tests see a true outline.
"""
import math

CLEAR = (0, 0, 0, 0)


def _rgba(colour):
    return tuple(colour) + ((255,) if len(colour) == 3 else ())


def box(w, h, colour, border=None, width=2):
    """A filled rectangle, with an outline of another colour when given."""
    fill, edge = _rgba(colour), _rgba(border) if border else None

    def pixel(x, y):
        if edge and (x < width or y < width or x >= w - width or y >= h - width):
            return edge
        return fill
    return pixel


def disc(w, h, colour, border=None, width=2):
    """An ellipse filling the picture; transparent outside it."""
    fill, edge = _rgba(colour), _rgba(border) if border else None
    cx, cy, rx, ry = (w - 1) / 2, (h - 1) / 2, w / 2, h / 2

    def pixel(x, y):
        d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        if d > 1:
            return CLEAR
        if edge and d > (1 - width / min(rx, ry)) ** 2:
            return edge
        return fill
    return pixel


def ring(w, h, colour, thickness):
    """An ellipse outline; transparent inside and outside."""
    fill = _rgba(colour)
    cx, cy, rx, ry = (w - 1) / 2, (h - 1) / 2, w / 2, h / 2
    inner = (1 - thickness / min(rx, ry)) ** 2

    def pixel(x, y):
        d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        return fill if inner <= d <= 1 else CLEAR
    return pixel


def triangle(w, h, colour, pointing="right"):
    """A triangle pointing right, left, up or down; transparent around it."""
    fill = _rgba(colour)

    def pixel(x, y):
        u, v = {"right": (x / w, abs(y - h / 2) / (h / 2)), "left": (1 - x / w, abs(y - h / 2) / (h / 2)),
                "up": (1 - y / h, abs(x - w / 2) / (w / 2)), "down": (y / h, abs(x - w / 2) / (w / 2))}[pointing]
        return fill if v <= 1 - u else CLEAR
    return pixel


def star(w, h, colour, points=5):
    """A star; transparent around it."""
    fill = _rgba(colour)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2

    def pixel(x, y):
        dx, dy = x - cx, cy - y
        d = math.hypot(dx, dy) / r
        a = (math.atan2(dy, dx) - math.pi / 2) % (2 * math.pi / points) / (2 * math.pi / points)
        edge = 0.45 + 0.55 * abs(1 - 2 * a)
        return fill if d <= edge else CLEAR
    return pixel


# A 3 x 5 pixel font for the few words placeholders show (digits, GO).
_GLYPHS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", "###", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", "..#", "..#", "..#"],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
    "G": ["###", "#..", "#.#", "#.#", "###"], "O": ["###", "#.#", "#.#", "#.#", "###"],
    " ": ["...", "...", "...", "...", "..."],
}


def text(w, h, word, colour, background=CLEAR):
    """A word in the pixel font, scaled to fill the picture with a one-cell margin."""
    fill, back = _rgba(colour), _rgba(background)
    cols = 4 * len(word) + 1
    cell = max(1, min(w // cols, h // 7))
    ox, oy = (w - cols * cell) // 2 + cell, (h - 5 * cell) // 2

    def pixel(x, y):
        gx, gy = (x - ox) // cell, (y - oy) // cell
        if gx < 0 or gy < 0 or gy >= 5:
            return back
        i, col = divmod(gx, 4)
        if i >= len(word) or col == 3:
            return back
        return fill if _GLYPHS[word[i]][gy][col] == "#" else back
    return pixel


def over(top, bottom):
    """top drawn over bottom where top is not transparent."""
    def pixel(x, y):
        p = top(x, y)
        return p if p[3] else bottom(x, y)
    return pixel


def crown(w, h, colour=(250, 200, 50, 255)):
    """A crown of three spikes over a solid band (the lower 45 %)."""
    def pixel(x, y):
        if y >= h * 0.55:
            return colour
        spike = abs(((x / w) * 3) % 1 - 0.5) * 2  # 0 at each spike's middle
        return colour if y >= h * 0.55 * spike else CLEAR
    return pixel
