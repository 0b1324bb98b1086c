#include "framework/terminal/terminal_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/cp437.h"
#include "framework/terminal/glyph_fallback.h"
#include "framework/terminal/terminfo.h"

// Curses last: it defines macros that would clash with names above.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

// The PC's colour numbers (blue 1, red 4) as the terminal's numbers (red 1, blue 4), and back:
// the same exchange both ways.
constexpr std::array<int, 8> kTerminalColor = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

}  // namespace

int ClassicRgb(int n) {
    static constexpr std::array<int, 16> kRgb = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return kRgb[static_cast<std::size_t>(n & 15)];
}

int Nearest256(int rgb) {
    const auto distance = [rgb](int r, int g, int b) {
        const int dr = ((rgb >> 16) & 0xFF) - r;
        const int dg = ((rgb >> 8) & 0xFF) - g;
        const int db = (rgb & 0xFF) - b;
        return dr * dr + dg * dg + db * db;
    };
    static constexpr std::array<int, 6> kLevel = {0, 95, 135, 175, 215, 255};
    const auto nearestLevel = [](int v) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < kLevel.size(); ++i) {
            if (std::abs(kLevel[i] - v) < std::abs(kLevel[best] - v)) best = i;
        }
        return best;
    };
    const std::size_t r = nearestLevel((rgb >> 16) & 0xFF);
    const std::size_t g = nearestLevel((rgb >> 8) & 0xFF);
    const std::size_t b = nearestLevel(rgb & 0xFF);
    int best = 16 + static_cast<int>(36 * r + 6 * g + b);
    int bestDistance = distance(kLevel[r], kLevel[g], kLevel[b]);
    for (int i = 0; i < 24; ++i) {
        const int grey = 8 + 10 * i;
        if (const int d = distance(grey, grey, grey); d < bestDistance) {
            best = 232 + i;
            bestDistance = d;
        }
    }
    return best;
}

// With direct colour or 256 colours the classic colours by value; on 16 colours the bright ones
// are colours 8 to 15; on 8 colours a bright foreground is the bold form of its base colour and
// the background is always one of the first eight; in monochrome a light background is reverse
// video and a bright foreground bold.
TCellLook CellLook(std::uint8_t attr, const TTerminalTraits& traits) {
    TCellLook look;
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    if (!traits.Colors) {
        if (bg == 7 || bg >= 8) look.Rendition |= TCellLook::kReverse;
        if (fg >= 8) look.Rendition |= TCellLook::kBold;
        return look;
    }
    if (traits.DirectColor) {
        look.Foreground = TCellLook::kDirect | ClassicRgb(fg);
        look.Background = TCellLook::kDirect | ClassicRgb(bg);
        return look;
    }
    if (traits.ColorCount >= 256) {
        // Sixteen colours for 256 attributes: each is looked up once.
        static const std::array<int, 16> kNearest = [] {
            std::array<int, 16> nearest{};
            for (int n = 0; n < 16; ++n) {
                nearest[static_cast<std::size_t>(n)] = Nearest256(ClassicRgb(n));
            }
            return nearest;
        }();
        look.Foreground = kNearest[static_cast<std::size_t>(fg)];
        look.Background = kNearest[static_cast<std::size_t>(bg)];
        return look;
    }
    look.Foreground = kTerminalColor[fg & 7];
    look.Background = kTerminalColor[bg & 7];
    if (traits.ColorCount >= 16) {
        look.Foreground += fg & 8;
        look.Background += bg & 8;
        return look;
    }
    if (fg >= 8) look.Rendition |= TCellLook::kBold;
    // On 8 colours whether bold also brightens differs between terminals (xterm's does, mlterm's
    // does not), and two kinds of cells would all but vanish: a bright colour on its own base
    // colour where bold does not brighten (the shadows' dark grey on black as black on black,
    // white on light grey as light grey on it), and a light colour on light grey where it does
    // (xterm's light grey is #E5E5E5: white stands at 1.3:1 against it, yellow, light green and
    // light cyan at 1.1:1). Those are drawn in a colour that stays apart either way: on light
    // grey bold black, which is dark grey where bold brightens (xterm's #7F7F7F, 3.2:1 on its
    // light grey) and black elsewhere; on the other light backgrounds (green, cyan, brown)
    // black; on the dark ones (black, blue, red, magenta) light grey, not bold, so that the
    // characters under a shadow stay visible whether or not the terminal has a dark grey.
    const bool ownBase = fg >= 8 && (fg & 7) == bg;
    const bool lightOnLightGrey = bg == 7 && (fg == 0xA || fg == 0xB || fg == 0xE || fg == 0xF);
    if (ownBase || lightOnLightGrey) {
        const bool lightBackground = bg == 2 || bg == 3 || bg == 6 || bg == 7;
        look.Foreground = lightBackground ? COLOR_BLACK : COLOR_WHITE;
        look.Rendition = bg == 7 ? TCellLook::kBold : 0;
    }
    return look;
}

// A block the terminal has no glyph for becomes a blank in the foreground colour.
TGlyphCode CellGlyph(std::uint8_t ch, const TTerminalTraits& traits) {
    const TNarrowGlyph glyph = NarrowGlyph(ch);
    if (traits.Utf8) {
        // A glyph the locale would not show in exactly one column is not risked.
        if (wcwidth(static_cast<wchar_t>(Cp437ToUnicode(ch))) == 1) return {Cp437ToUtf8(ch)};
    } else {
        const char acs =
            glyph.Acs != 0 ? traits.AcsMap[static_cast<unsigned char>(glyph.Acs) & 0x7F] : '\0';
        if (acs != 0) return {std::string(1, acs), true};
    }
    if (glyph.Block) return {" ", false, true};
    return {std::string(1, glyph.Ascii)};
}

namespace {

// "ESC [ parameters m" with only digits, ';' and ':' in the parameters.
bool IsSgr(const std::string& text) {
    if (text.size() < 3 || text.compare(0, 2, "\x1b[") != 0 || text.back() != 'm') return false;
    return std::all_of(text.begin() + 2, text.end() - 1,
                       [](char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':'; });
}

// A direct colour as the terminal's setaf or setab would send it for `rgb`, in its own form
// (ECMA-48's 38:2::r:g:b or the common 38;2;r;g;b).
std::function<std::string(int)> DirectColorCode(const char* set, const char* base) {
    if (set == nullptr) return {};
    const std::string probe = ExpandedNumeric(set, {0x123456L});
    const std::string b = base;
    const bool colons = probe.find(b + ":2::18:52:86") != std::string::npos;
    if (!colons && probe.compare(0, 2, "\x1b[") != 0) return {};
    const std::string indexed = set;
    return [b, colons, indexed](int color) {
        if ((color & TCellLook::kDirect) == 0) {
            return ExpandedNumeric(indexed.c_str(), {color});
        }
        const int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, bl = color & 0xFF;
        const char* sep = colons ? ":" : ";";
        std::string code = "\x1b[";
        code += b;
        code += sep;
        code += colons ? "2::" : "2;";
        code += std::to_string(r);
        code += sep;
        code += std::to_string(g);
        code += sep;
        code += std::to_string(bl);
        code += 'm';
        return code;
    };
}

// ECMA-48's colour sequences, for colours a terminal has beyond its terminfo entry.
std::function<std::string(int)> Ecma48Color(bool foreground) {
    return [foreground](int n) {
        std::string code = "\x1b[";
        if (n < 8) {
            code += std::to_string((foreground ? 30 : 40) + n);
        } else if (n < 16) {
            code += std::to_string((foreground ? 90 : 100) + n - 8);
        } else {
            code += foreground ? "38;5;" : "48;5;";
            code += std::to_string(n);
        }
        code += 'm';
        return code;
    };
}

std::function<std::string(int)> Parameterised(const char* cap) {
    return [cap](int n) { return ExpandedNumeric(cap, {n}); };
}

// A move with one or two numbers that the terminal takes in decimal between fixed text (as
// ECMA-48's do) is put together here rather than through terminfo's interpreter each time.
std::function<std::string(int)> OneNumber(std::function<std::string(int)> slow) {
    for (const int offset : {0, 1}) {
        const std::string probe = slow(1234);
        const std::string number = std::to_string(1234 + offset);
        const std::size_t at = probe.find(number);
        if (at == std::string::npos) continue;
        const std::string before = probe.substr(0, at), after = probe.substr(at + number.size());
        auto fast = [before, after, offset](int n) {
            std::string code = before;
            code += std::to_string(n + offset);
            code += after;
            return code;
        };
        if (fast(5678) == slow(5678) && fast(0) == slow(0) && fast(7) == slow(7)) return fast;
    }
    return slow;
}

std::function<std::string(int, int)> TwoNumbers(const char* cap) {
    const auto slow = [cap](int a, int b) { return ExpandedNumeric(cap, {a, b}); };
    for (const int offset : {0, 1}) {
        const std::string probe = slow(1234, 5678);
        const std::string first = std::to_string(1234 + offset);
        const std::string second = std::to_string(5678 + offset);
        const std::size_t a = probe.find(first);
        const std::size_t b = probe.find(second);
        if (a == std::string::npos || b == std::string::npos || b < a + first.size()) continue;
        const std::string before = probe.substr(0, a);
        const std::string middle = probe.substr(a + first.size(), b - a - first.size());
        const std::string after = probe.substr(b + second.size());
        auto fast = [before, middle, after, offset](int x, int y) {
            std::string code = before;
            code += std::to_string(x + offset);
            code += middle;
            code += std::to_string(y + offset);
            code += after;
            return code;
        };
        if (fast(4321, 8765) == slow(4321, 8765) && fast(0, 0) == slow(0, 0) &&
            fast(9, 3) == slow(9, 3)) {
            return fast;
        }
    }
    return slow;
}

// The colour sequences the looks use, made once: the colours of one kind (the foregrounds or
// the backgrounds) and their sequences.
using TKnownColours = std::vector<std::pair<int, std::string>>;

TKnownColours KnownColours(const std::function<std::string(int)>& code,
                           const std::array<TCellLook, 256>& looks, bool foreground) {
    if (!code) return {};
    // A handful of colours (sixteen at most from the classic attributes), each looked for in
    // the ones found so far.
    std::vector<int> colors;
    for (const TCellLook& look : looks) {
        const int color = foreground ? look.Foreground : look.Background;
        if (color >= 0 && std::find(colors.begin(), colors.end(), color) == colors.end()) {
            colors.push_back(color);
        }
    }
    TKnownColours known;
    known.reserve(colors.size());
    for (const int color : colors) known.emplace_back(color, code(color));
    return known;
}

std::function<std::string(int)> Remembered(std::function<std::string(int)> code,
                                           TKnownColours colours) {
    if (!code) return code;
    auto known = std::make_shared<const TKnownColours>(std::move(colours));
    return [known, code](int color) {
        for (const auto& [value, sequence] : *known) {
            if (value == color) return sequence;
        }
        return code(color);
    };
}

// The moves: absolute, within the row or the column, to the right, home, carriage return, left.
void SetMoves(TTerminalCodes& codes) {
    codes.MoveTo = TwoNumbers(NumericCapability("cup"));
    if (const char* hpa = NumericCapability("hpa")) {
        codes.ToColumn = OneNumber(Parameterised(hpa));
    }
    if (const char* vpa = NumericCapability("vpa")) {
        codes.ToRow = OneNumber(Parameterised(vpa));
    }
    if (const char* cuf = NumericCapability("cuf")) {
        codes.Right = OneNumber(Parameterised(cuf));
    }
    codes.Home = Expanded(Capability("home"));
    codes.CarriageReturn = Expanded(Capability("cr"));
    codes.Left = Expanded(Capability("cub1"));
}

// The line-drawing set, and each combination of bold, reverse and line drawing: by sgr where
// the terminal has it, else all off (sgr0) and then the ones wanted.
void SetRenditions(TTerminalCodes& codes, const std::string& sgr0) {
    codes.LineDrawingOn = Expanded(Capability("smacs"));
    codes.LineDrawingOff = Expanded(Capability("rmacs"));
    if (!codes.LineDrawingOn.empty()) codes.EnableLineDrawing = Expanded(Capability("enacs"));
    const char* sgr = NumericCapability("sgr");
    const std::string bold = Expanded(Capability("bold"));
    const std::string reverse = Expanded(Capability("rev"));
    for (std::size_t i = 0; i < codes.Rendition.size(); ++i) {
        const bool withBold = (i & TCellLook::kBold) != 0;
        const bool withReverse = (i & TCellLook::kReverse) != 0;
        const bool withLineDrawing = (i & TCellLook::kLineDrawing) != 0;
        std::string& text = codes.Rendition[i];
        if (i == 0 && !sgr0.empty()) {
            text = sgr0;
        } else if (sgr != nullptr) {
            text = ExpandedNumeric(sgr, {0L, 0L, withReverse ? 1L : 0L, 0L, 0L, withBold ? 1L : 0L,
                                         0L, 0L, withLineDrawing ? 1L : 0L});
        } else {
            // The line-drawing set is switched on its own.
            text = codes.LineDrawingOff + sgr0;
            if (withBold) text += bold;
            if (withReverse) text += reverse;
            if (withLineDrawing) text += codes.LineDrawingOn;
        }
    }
}

// The older colour forms (setf, setb) take the PC's numbers; setaf and setab the terminal's.
std::function<std::string(int)> IndexedColour(const char* ansi, const char* pc) {
    if (ansi != nullptr) return [ansi](int n) { return ExpandedNumeric(ansi, {n}); };
    if (pc != nullptr) {
        return [pc](int n) { return ExpandedNumeric(pc, {kTerminalColor[n & 7] + (n & 8)}); };
    }
    return {};
}

// The colours by value: direct colours where the terminal takes them, ECMA-48's forms for the
// colours its answer gave, else its entry's own; DirectColor is cleared where none fits.
void SetColours(TTerminalTraits& traits, TTerminalCodes& codes) {
    const char* setaf = NumericCapability("setaf");
    const char* setab = NumericCapability("setab");
    if (traits.DirectColor) {
        codes.Foreground = DirectColorCode(setaf, "38");
        codes.Background = DirectColorCode(setab, "48");
    } else if (traits.ColorsFromAnswer) {
        codes.Foreground = Ecma48Color(true);
        codes.Background = Ecma48Color(false);
    }
    if (!codes.Foreground || !codes.Background) {
        traits.DirectColor = false;
        codes.Foreground = IndexedColour(setaf, NumericCapability("setf"));
        codes.Background = IndexedColour(setab, NumericCapability("setb"));
    }
}

// The cursor's forms, the margins, and erasing.
void SetCursorAndErasing(const TTerminalTraits& traits, TTerminalCodes& codes) {
    codes.ShowCursor = traits.CursorNormal;
    codes.BlockCaret = traits.CaretBlock;
    codes.NormalCaret = traits.CaretNormal;
    codes.HideCursor = Expanded(Capability("civis"));
    codes.AutoWrap = tigetflag("am") > 0;
    codes.DelayedWrap = tigetflag("xenl") > 0;
    codes.LastCellScrolls = codes.AutoWrap && !codes.DelayedWrap;
    codes.MarginsOff = Expanded(Capability("rmam"));
    codes.MarginsOn = Expanded(Capability("smam"));
    if (codes.MarginsOn.empty()) codes.MarginsOff.clear();
    codes.EraseInBackground = tigetflag("bce") > 0;
    codes.EraseToEnd = Expanded(Capability("el"));
    codes.Clear = Expanded(Capability("clear"));
    if (codes.Clear.empty() && Capability("ed") != nullptr && !codes.Home.empty()) {
        codes.Clear = codes.Home + Expanded(Capability("ed"));
    }
}

// The repeat is usable where it is the character itself followed by a sequence that does not
// depend on it. Inside tmux or screen the terminal is the multiplexer, whatever the terminal
// type passed through says, and it repeats neither a character beyond ASCII nor over a row's
// end: no repeat there.
std::function<std::string(int)> RepeatCode() {
    const bool multiplexed = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
    const char* rep = NumericCapability("rep");
    if (rep == nullptr || multiplexed) return {};
    const std::string x = ExpandedNumeric(rep, {'x', 3L});
    const std::string y = ExpandedNumeric(rep, {'y', 3L});
    if (x.size() <= 1 || x[0] != 'x' || y[0] != 'y' || x.substr(1) != y.substr(1)) return {};
    return OneNumber([rep](int count) {
        return ExpandedNumeric(rep, {'x', static_cast<long>(count) + 1}).substr(1);
    });
}

// One select-graphic-rendition sequence for the attributes and colours together, where every
// piece of it is in ECMA-48's form: bold, reverse, all off, and each colour the looks use.
bool TakesCombinedRendition(const TTerminalCodes& codes, const TKnownColours& foregrounds,
                            const TKnownColours& backgrounds, const std::string& sgr0,
                            bool colors) {
    const bool attributes =
        Expanded(Capability("bold")) == "\x1b[1m" && Expanded(Capability("rev")) == "\x1b[7m" &&
        (sgr0.find("\x1b[m") != std::string::npos || sgr0.find("\x1b[0m") != std::string::npos);
    if (!attributes || !colors) return attributes;
    if (!codes.Foreground || !codes.Background) return false;
    const auto allSgr = [](const TKnownColours& known) {
        return std::all_of(known.begin(), known.end(),
                           [](const auto& entry) { return IsSgr(entry.second); });
    };
    return allSgr(foregrounds) && allSgr(backgrounds);
}

}  // namespace

TCellWriter BuildCellWriter(const TTerminalTraits& traits) {
    TCellWriter writer;
    BuildCellWriter(traits, writer);
    return writer;
}

void BuildCellWriter(const TTerminalTraits& given, TCellWriter& writer) {
    TTerminalTraits traits = given;
    const int colors = tigetnum("colors");
    traits.DirectColor = traits.Colors && (tigetflag("RGB") > 0 || colors >= 0x1000000);
    TTerminalCodes codes;
    SetMoves(codes);
    const std::string sgr0 = Expanded(Capability("sgr0"));
    SetRenditions(codes, sgr0);
    if (traits.Colors) SetColours(traits, codes);
    SetCursorAndErasing(traits, codes);
    codes.RepeatLast = RepeatCode();

    std::array<TCellLook, 256> looks{};
    std::array<TGlyphCode, 256> glyphs{};
    for (std::size_t i = 0; i < 256; ++i) {
        looks[i] = CellLook(static_cast<std::uint8_t>(i), traits);
        glyphs[i] = CellGlyph(static_cast<std::uint8_t>(i), traits);
    }
    // Each colour once: the attributes share sixteen of them.
    TKnownColours foregrounds = KnownColours(codes.Foreground, looks, true);
    TKnownColours backgrounds = KnownColours(codes.Background, looks, false);
    codes.CombinedRendition =
        TakesCombinedRendition(codes, foregrounds, backgrounds, sgr0, traits.Colors);
    codes.Foreground = Remembered(std::move(codes.Foreground), std::move(foregrounds));
    codes.Background = Remembered(std::move(codes.Background), std::move(backgrounds));
    writer.Reset(std::move(codes), looks, glyphs);
}
