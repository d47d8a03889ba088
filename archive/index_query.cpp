#include "archive/index_query.h"

#include <string>

#include "archive/index.h"

namespace dl {
namespace {

constexpr char32_t kInvalid = 0xFFFD;   // a byte that does not begin a UTF-8 sequence
constexpr char32_t kDegree = 0xB0;

// The code point at s[i] (advancing i past it); an ill-formed byte reads as kInvalid.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return kInvalid;
    }
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Whether the full-text index takes the character as part of a word (its tokenizer keeps
// letters and digits, and splits at spaces, punctuation and symbols such as the degree
// sign). Exact over Latin-1, which is all that drawing texts hold; beyond it, the general
// punctuation blocks split and everything else is taken for a letter.
bool isWordChar(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c < 0xC0) return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA || (c >= 0xBC && c <= 0xBE);
    if (c <= 0xFF) return c != 0xD7 && c != 0xF7;
    if (c == kInvalid || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F)) return false;
    return true;
}

// A Latin-1 letter in lower case without its accent (as the full-text index compares
// words); other characters as they are.
char32_t foldChar(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c == '^') return kDegree;
    if (c < 0xC0 || c > 0xFF || c == 0xD7 || c == 0xF7) return c;
    // U+00C0..U+00FF, upper case then lower case; '.' keeps the letter (lower-cased).
    static constexpr char kBase[] = "aaaaaa.ceeeeiiii.nooooo..uuuuy..aaaaaa.ceeeeiiii.nooooo..uuuuy.y";
    const char b = kBase[c - 0xC0];
    if (b != '.') return static_cast<char32_t>(b);
    return c < 0xE0 && c != 0xDF ? c + 0x20 : c;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0'; }

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isAsciiSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isAsciiSpace(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Runs of word characters in `s`, and whether any other character is there.
struct WordShape {
    int runs = 0;
    bool punctuation = false;
};
WordShape shapeOf(std::string_view s) {
    WordShape shape;
    bool inRun = false;
    for (std::size_t i = 0; i < s.size();) {
        const bool word = isWordChar(nextCodePoint(s, i));
        if (word && !inRun) ++shape.runs;
        if (!word) shape.punctuation = true;
        inRun = word;
    }
    return shape;
}

// A full-text string: the word in double quotes (doubled inside), which the index splits
// into its words and matches as a phrase; a '*' after it makes its last word a prefix.
std::string phrase(std::string_view word, bool prefix) {
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    if (prefix) out += " *";
    return out;
}

[[noreturn]] void tooManyTerms(int terms) {
    throw QueryError("the search text has " + std::to_string(terms) + " terms; at most " +
                     std::to_string(kMaxSearchTerms) + " are looked for at once");
}

}  // namespace

std::string foldForSearch(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = nextCodePoint(utf8, i);
        if (c == kInvalid) out.append(utf8.substr(start, i - start));   // kept byte for byte
        else appendUtf8(out, foldChar(c));
    }
    return out;
}

bool holdsAll(std::string_view foldedText, const std::vector<std::string>& foldedWords) {
    for (const std::string& w : foldedWords)
        if (foldedText.find(w) == std::string_view::npos) return false;
    return true;
}

TextQuery translateQuery(std::string_view text, QuerySyntax syntax) {
    const std::vector<std::string_view> words = wordsOf(text);
    if (words.empty()) throw QueryError("there is no text to look for");
    TextQuery q;
    if (syntax == QuerySyntax::FullText) {
        const int terms = shapeOf(text).runs;
        if (terms > kMaxSearchTerms) tooManyTerms(terms);
        q.match = std::string(text);
        return q;
    }
    int terms = 0;
    for (const std::string_view typed : words) {
        const std::string word = foldForSearch(typed);
        const bool prefix = word.size() > 1 && word.back() == '*';
        const std::string stem = prefix ? word.substr(0, word.size() - 1) : word;
        const WordShape shape = shapeOf(stem);
        terms += shape.runs > 0 ? shape.runs : 1;
        if (shape.runs > 0) q.match += (q.match.empty() ? "" : " AND ") + phrase(stem, prefix);
        if (shape.punctuation) q.literals.push_back(stem);
    }
    if (terms > kMaxSearchTerms) tooManyTerms(terms);
    return q;
}

}  // namespace dl
