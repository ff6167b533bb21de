// The scanner. One switch on the current character; each helper reads one kind of token.
#include "frontend/lexer.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/c_numbers.h"

namespace {

bool isBlank(int32_t c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }
constexpr bool isDigit(int32_t c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What may go on in a name, by character: 1 in every naming mode, 2 only in the dotted one.
constexpr std::array<uint8_t, 256> makeNameChars() {
    std::array<uint8_t, 256> chars{};
    for (int c = 0; c < 128; ++c) {
        if (isLetter(c) || isDigit(c) || c == '_' || c == '#' || c == '$') chars[c] = 1;
    }
    chars['.'] = 2;
    return chars;
}

constexpr std::array<uint8_t, 256> kNameChars = makeNameChars();

// Consumes characters while they satisfy the predicate. The predicate is false for the
// terminating zero, so a run never leaves the text; a satisfied lookahead means there is one.
template <class Predicate>
void skipWhile(ScriptContext& context, Predicate matches) {
    if (!matches(context.lookahead)) return;
    const char* text = context.text;
    int32_t position = context.position;
    do {
        ++position;
    } while (matches(static_cast<signed char>(text[position])));
    context.position = position;
    context.lookahead = static_cast<signed char>(text[position]);
}

[[noreturn]] void invalidCharacter(ScriptContext& context, int32_t ch) {
    char shown[32];
    if (ch >= 0x20 && ch < 0x7F) {
        std::snprintf(shown, sizeof shown, "'%c'", static_cast<char>(ch));
    } else {
        std::snprintf(shown, sizeof shown, "code=%d", ch);
    }
    raiseScannerError(InvalidCharacter, context, shown);
}

void setToken(ScriptContext& context, TokenKind kind) {
    context.tokenKind = kind;
    context.tokenValue.none = nullptr;
}

// name -> letter {letter | digit | _ | # | $ | . (naming mode)}, at most 600 characters
void scanName(ScriptContext& context) {
    const uint8_t accepted = context.keltraxMode != 0 ? 3 : 1;
    const char* start = context.text + context.tokenStart;
    const int32_t limit = context.tokenStart + kMaxNameLength;
    int32_t position = context.position;  // the lookahead; the first letter is consumed
    while (position < limit &&
           (kNameChars[static_cast<unsigned char>(context.text[position])] & accepted) != 0) {
        ++position;
    }
    context.position = position;
    context.lookahead = static_cast<signed char>(context.text[position]);
    const int32_t length = position - context.tokenStart;
    const TokenKind kind = lookupReservedWord(start, length);
    if (kind != Name) {
        setToken(context, kind);
        return;
    }
    context.tokenKind = Name;
    context.tokenValue.text = poolCopyText(start, length, context);
    context.tokenLength = length;
}

// string -> " {char | ""} "      braced name -> { {char | }}} }
void scanDelimited(ScriptContext& context, int32_t closer, TokenKind kind, Errors unclosed) {
    char text[kMaxNameLength + 2];
    int32_t length = 0;
    for (;;) {
        const int32_t ch = context.lookahead;
        advanceChar(context);
        if (ch == '\n' || ch == 0) {
            text[length] = '\0';
            raiseScannerError(unclosed, context, text);
        }
        if (ch == closer) {
            if (context.lookahead != closer) break;
            advanceChar(context);
        }
        text[length++] = static_cast<char>(ch);
        if (length > kMaxNameLength) {
            text[length] = '\0';
            raiseScannerError(NameTooLong, context, text);
        }
    }
    context.tokenKind = kind;
    context.tokenValue.text = poolCopyText(text, length, context);
    context.tokenLength = length;
}

// The text of a number being read, checked after each digit.
struct NumberText {
    char text[kMaxNumberLength + 8];
    int32_t length = 0;

    void append(int32_t c) {
        text[length++] = static_cast<char>(c);
        text[length] = '\0';
    }
};

void appendDigit(ScriptContext& context, NumberText& number, int32_t digit) {
    number.append(digit);
    if (number.length > kMaxNumberLength) raiseScannerError(NumberTooLong, context, number.text);
}

// Returns how many digits were read.
int32_t readDigits(ScriptContext& context, NumberText& number) {
    int32_t count = 0;
    while (isDigit(context.lookahead)) {
        appendDigit(context, number, context.lookahead);
        advanceChar(context);
        ++count;
    }
    return count;
}

// exponent -> [(E | e) [+ | -] {digit}]
void readExponent(ScriptContext& context, NumberText& number) {
    if (context.lookahead != 'E' && context.lookahead != 'e') return;
    number.append('E');
    advanceChar(context);
    if (context.lookahead == '+' || context.lookahead == '-') {
        number.append(context.lookahead);
        advanceChar(context);
    }
    readDigits(context, number);
}

void convertReal(ScriptContext& context, const NumberText& number) {
    char* end = nullptr;
    const double value = strtodC(number.text, &end);
    if (end != number.text + number.length) {
        raiseScannerError(InvalidRealNumber, context, number.text);
    }
    auto* stored = static_cast<double*>(poolAlloc(sizeof(double), context));
    *stored = value;
    context.tokenKind = Real_Const;
    context.tokenValue.real = stored;
}

void convertInteger(ScriptContext& context, const NumberText& number) {
    int64_t value = 0;
    for (int32_t i = 0; i < number.length; ++i) {
        value = value * 10 + (number.text[i] - '0');
        if (value > INT32_MAX) raiseScannerError(InvalidInteger, context, number.text);
    }
    context.tokenKind = Int_Const;
    context.tokenValue.integer = static_cast<int32_t>(value);
}

// Up to two digits of minutes or seconds; 60 or more raises the given code.
int32_t readClockPart(ScriptContext& context, Errors outOfRange) {
    NumberText part;
    while (isDigit(context.lookahead)) {
        part.append(context.lookahead);
        advanceChar(context);
        if (part.length == 3) raiseScannerError(NumberTooLong, context, part.text);
    }
    int32_t value = 0;
    for (int32_t i = 0; i < part.length; ++i) value = value * 10 + (part.text[i] - '0');
    if (value >= 60) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%d", value);
        raiseScannerError(outOfRange, context, shown);
    }
    return value;
}

// time -> hours : [mm] [: [ss]], a duration in days
void scanTime(ScriptContext& context, const NumberText& hoursText) {
    double hours = 0;
    for (int32_t i = 0; i < hoursText.length; ++i) hours = hours * 10 + (hoursText.text[i] - '0');
    advanceChar(context);  // the colon
    const int32_t minutes = readClockPart(context, MinutesOutOfRange);
    int32_t seconds = 0;
    if (context.lookahead == ':') {
        advanceChar(context);
        seconds = readClockPart(context, SecondsOutOfRange);
    }
    auto* stored = static_cast<double*>(poolAlloc(sizeof(double), context));
    *stored = ((hours * 60 + minutes) * 60 + seconds) / 86400.0;
    context.tokenKind = Real_Const;
    context.tokenValue.real = stored;
}

// number -> digits [. digits] [exponent] | digits exponent | digits time | . digits [exponent]
void scanNumber(ScriptContext& context, int32_t first) {
    NumberText number;
    appendDigit(context, number, first);
    readDigits(context, number);
    switch (context.lookahead) {
    case '.':
        number.append('.');
        advanceChar(context);
        readDigits(context, number);
        readExponent(context, number);
        convertReal(context, number);
        return;
    case 'E':
    case 'e':
        readExponent(context, number);
        convertReal(context, number);
        return;
    case ':':
        scanTime(context, number);
        return;
    default:
        convertInteger(context, number);
        return;
    }
}

// A dot is a number without integer part when digits follow, else the member-access dot.
void scanDot(ScriptContext& context) {
    NumberText number;
    number.append('0');
    number.append('.');
    if (readDigits(context, number) == 0) {
        setToken(context, Dot);
        return;
    }
    readExponent(context, number);
    convertReal(context, number);
}

// An underscore at the end of a line joins it to the next; anywhere else it is invalid.
void joinLines(ScriptContext& context) {
    if (context.lookahead == '\r') advanceChar(context);
    if (context.lookahead != '\n') invalidCharacter(context, '_');
    advanceChar(context);
}

void scanOperator(ScriptContext& context, int32_t second, TokenKind withSecond,
                  TokenKind alone) {
    if (context.lookahead == second) {
        advanceChar(context);
        setToken(context, withSecond);
    } else {
        setToken(context, alone);
    }
}

// Tokens of one character that nothing can extend.
constexpr std::array<TokenKind, 128> makeSingleTokens() {
    std::array<TokenKind, 128> single{};
    for (auto& kind : single) kind = No_Token;
    single['\n'] = New_Line;
    single['('] = Left_Bracket;
    single[')'] = Right_Bracket;
    single['['] = Left_Square;
    single[']'] = Right_Square;
    single[','] = Comma;
    single['&'] = Concatenate;
    single['*'] = Multiply;
    single['+'] = Plus;
    single['-'] = Minus;
    single['/'] = Divide;
    single['^'] = Power;
    single['='] = Equal;
    return single;
}

constexpr std::array<TokenKind, 128> kSingleTokens = makeSingleTokens();

// The common case kept in registers: blanks, then a one-character token. Returns false, with
// the blanks consumed, when the token is anything else.
bool scanSimpleToken(ScriptContext& context) {
    const char* text = context.text;
    if (text == nullptr) return false;
    int32_t position = context.position;
    int32_t ch = context.lookahead;
    while (isBlank(ch)) ch = static_cast<signed char>(text[++position]);
    const TokenKind kind = ch > 0 ? kSingleTokens[static_cast<size_t>(ch)] : No_Token;
    if (kind == No_Token) {
        context.position = position;
        context.lookahead = ch;
        return false;
    }
    context.tokenStart = position;
    context.position = position + 1;
    context.lookahead = static_cast<signed char>(text[position + 1]);
    setToken(context, kind);
    return true;
}

// Every token but the one-character ones; apart, so that the common case saves no registers.
[[gnu::noinline]] void scanOtherToken(ScriptContext& context) {
    for (;;) {
        const int32_t ch = context.lookahead;
        context.tokenStart = context.position;
        if (ch == 0) {
            setToken(context, Eof);
            return;
        }
        advanceChar(context);
        switch (ch) {
        case ' ': case '\t': case '\f': case '\r':
            skipWhile(context, isBlank);
            continue;
        case '_': joinLines(context); continue;
        case '\'':
            skipWhile(context, [](int32_t c) { return c != '\n' && c != 0; });
            continue;
        case '"': scanDelimited(context, '"', Char_Const, ClosingDoubleQuoteMissing); return;
        case '{': scanDelimited(context, '}', Name, ClosingBraceMissing); return;
        case ':': scanOperator(context, '=', Colon_Equal, Colon); return;
        case '>': scanOperator(context, '=', Greater_Equal, Greater); return;
        case '<':
            if (context.lookahead == '>') {
                advanceChar(context);
                setToken(context, Not_Equal);
                return;
            }
            scanOperator(context, '=', Less_Equal, Less);
            return;
        case '.': scanDot(context); return;
        default:
            if (ch > 0 && kSingleTokens[static_cast<size_t>(ch)] != No_Token) {
                setToken(context, kSingleTokens[static_cast<size_t>(ch)]);
            } else if (isDigit(ch)) {
                scanNumber(context, ch);
            } else if (isLetter(ch)) {
                scanName(context);
            } else {
                invalidCharacter(context, ch);
            }
            return;
        }
    }
}

}  // namespace

void scanToken(ScriptContext& context) {
    if (scanSimpleToken(context)) return;
    // A name or a number, the commonest of the rest, goes straight to its reader (a letter or a
    // digit means there is a text to read).
    const int32_t ch = context.lookahead;
    if (isLetter(ch) || isDigit(ch)) {
        context.tokenStart = context.position;
        advanceChar(context);
        if (isLetter(ch)) return scanName(context);
        return scanNumber(context, ch);
    }
    scanOtherToken(context);
}
