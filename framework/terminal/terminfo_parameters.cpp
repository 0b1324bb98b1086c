#include "framework/terminal/terminfo_parameters.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// tparm's stack holds this many numbers; a text that would push more is left to it.
constexpr std::size_t kStackSize = 20;

// The numbers as tparm computes with them: ints, wrapping where they overflow.
int Wrapped(long long value) {
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(value)));
}

class TExpansion {
  public:
    TExpansion(const char* text, const std::array<long, 9>& parameters) : text_(text) {
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            parameters_[i] = Wrapped(parameters[i]);
        }
    }

    std::optional<std::string> Run() {
        // Without %p the parameters would go on the stack as the old form has them.
        if (text_.find('%') != std::string_view::npos &&
            text_.find("%p") == std::string_view::npos) {
            return std::nullopt;
        }
        for (at_ = 0; ok_ && at_ < text_.size(); ++at_) {
            if (text_[at_] == '%') {
                ++at_;
                Operation();
            } else {
                out_ += text_[at_];
            }
        }
        return ok_ ? std::optional<std::string>(std::move(out_)) : std::nullopt;
    }

  private:
    char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    void Push(int value) {
        if (depth_ == kStackSize) {
            ok_ = false;
            return;
        }
        stack_[depth_++] = value;
    }

    int Pop() {
        if (depth_ == 0) {
            ok_ = false;  // tparm answers 0 and complains: left to it
            return 0;
        }
        return stack_[--depth_];
    }

    // The operator at at_ (after its '%'), at_ left on its last character.
    void Operation() {
        const char op = At(at_);
        switch (op) {
            case '%':
                out_ += '%';
                return;
            case 'c': {
                // A character; tparm sends 0 as 0200, which ends no C string. Another number
                // whose low byte is 0 would end tparm's answer there: left to it.
                const int c = Pop();
                if (c != 0 && static_cast<char>(c) == '\0') ok_ = false;
                out_ += c == 0 ? '\200' : static_cast<char>(c);
                return;
            }
            case 'p': {
                const char digit = At(++at_);
                if (digit < '1' || digit > '9') {
                    ok_ = false;
                    return;
                }
                Push(parameters_[static_cast<std::size_t>(digit - '1')]);
                return;
            }
            case '\'':
                Push(static_cast<unsigned char>(At(at_ + 1)));
                at_ += 2;
                return;
            case '{': {
                int value = 0;
                while (At(at_ + 1) >= '0' && At(at_ + 1) <= '9') {
                    value = Wrapped(static_cast<long long>(value) * 10 + (At(++at_) - '0'));
                }
                ++at_;  // the '}'
                Push(value);
                return;
            }
            case 'i':
                // The first two parameters, once, for terminals that count from 1.
                if (!incremented_) {
                    incremented_ = true;
                    parameters_[0] = Wrapped(static_cast<long long>(parameters_[0]) + 1);
                    parameters_[1] = Wrapped(static_cast<long long>(parameters_[1]) + 1);
                }
                return;
            case '?':
            case ';':
                return;
            case 't':
                if (Pop() == 0) SkipPast(true);
                return;
            case 'e':
                SkipPast(false);
                return;
            case '!':
                Push(Pop() == 0 ? 1 : 0);
                return;
            case '~':
                Push(~Pop());
                return;
            default:
                break;
        }
        if (std::string_view("+-*/m&|^=<>AO").find(op) != std::string_view::npos) {
            const int y = Pop();
            const int x = Pop();
            Push(Binary(op, x, y));
            return;
        }
        Conversion();
    }

    static int Binary(char op, int x, int y) {
        switch (op) {
            case '+':
                return Wrapped(static_cast<long long>(x) + y);
            case '-':
                return Wrapped(static_cast<long long>(x) - y);
            case '*':
                return Wrapped(static_cast<long long>(x) * y);
            case '/':
                return y != 0 ? Wrapped(static_cast<long long>(x) / y) : 0;
            case 'm':
                return y != 0 ? Wrapped(static_cast<long long>(x) % y) : 0;
            case '&':
                return x & y;
            case '|':
                return x | y;
            case '^':
                return x ^ y;
            case '=':
                return x == y ? 1 : 0;
            case '<':
                return x < y ? 1 : 0;
            case '>':
                return x > y ? 1 : 0;
            case 'A':
                return x != 0 && y != 0 ? 1 : 0;
            default:  // 'O'
                return x != 0 || y != 0 ? 1 : 0;
        }
    }

    // From a %t whose condition is false: on after the %e or the %; that closes its part. From
    // a %e reached by running its then-part: on after the %; that closes the conditional.
    void SkipPast(bool toElse) {
        int level = 0;
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] != '%') continue;
            const char op = At(++at_);
            if (op == '?') {
                ++level;
            } else if (op == ';') {
                if (level == 0) return;
                --level;
            } else if (op == 'e' && toElse && level == 0) {
                return;
            }
        }
    }

    // A printf conversion: [:][-+# ]*[width][.precision] and d, o, x or X. Anything else (%s,
    // %l, the variables) is left to tparm.
    void Conversion() {
        if (At(at_) == 'd') {  // the common form, without printf
            char number[16];
            const std::to_chars_result end = std::to_chars(number, number + sizeof number, Pop());
            out_.append(number, end.ptr);
            return;
        }
        std::string format = "%";
        std::size_t i = at_;
        if (At(i) == ':') ++i;
        while (std::strchr("-+# ", At(i)) != nullptr && At(i) != '\0') format += At(i++);
        while (At(i) >= '0' && At(i) <= '9') format += At(i++);
        if (At(i) == '.') {
            format += At(i++);
            while (At(i) >= '0' && At(i) <= '9') format += At(i++);
        }
        const char conversion = At(i);
        if (conversion != 'd' && conversion != 'o' && conversion != 'x' && conversion != 'X') {
            ok_ = false;
            return;
        }
        format += conversion;
        at_ = i;
        char number[128];
        const int length = std::snprintf(number, sizeof number, format.c_str(), Pop());
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof number) {
            ok_ = false;
            return;
        }
        out_.append(number, static_cast<std::size_t>(length));
    }

    std::string_view text_;
    std::array<int, 9> parameters_{};
    std::array<int, kStackSize> stack_{};
    std::size_t depth_ = 0;
    std::size_t at_ = 0;
    bool incremented_ = false;
    bool ok_ = true;
    std::string out_;
};

}  // namespace

std::optional<std::string> ExpandParameters(const char* text,
                                            const std::array<long, 9>& parameters) {
    if (text == nullptr) return std::nullopt;
    return TExpansion(text, parameters).Run();
}
