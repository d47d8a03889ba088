// What a search text of the archive index (archive/index.h) asks for.
//
// By default the text is plain text, as a surveyor types it off a drawing: "O'BRIEN",
// "LOT 7-A", "10.5", "S.89^12'E", "EASEMENT (PRIVATE)". It is split into words at white
// space, and a text is found when it holds every word:
//   - as a word: the letters and digits of the word stand as whole words of the text, in
//     the word's order (the full-text index finds these), and
//   - with its punctuation: the word stands in the text as typed, letter case and accents
//     aside (so "10.5" finds "10.5" and not "10 5", and "7-A" not "7 A"),
//   - a word ending in '*' (after at least one other character) is a prefix: "BRI*" finds
//     "O'BRIEN" and "BRICK".
// A caret typed stands for the degree sign, as the index stores it. Nothing typed is
// syntax, so no search text is an error except an empty one or one of too many terms.
//
// The full-text syntax of the index (words, "a phrase", OR, NOT, NEAR, prefix*) is taken
// only when asked for (QuerySyntax::FullText); the index then says when it rejects it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dl {

enum class QuerySyntax { Plain, FullText };

// At most this many terms (runs of letters and digits, and words of punctuation only) are
// searched for at once: each costs a pass over the full-text index, and a long list of
// short prefixes can keep a search busy for minutes.
inline constexpr int kMaxSearchTerms = 32;

// A search text as the index looks for it.
struct TextQuery {
    // The full-text query that finds the candidates; empty when the text has no letter
    // or digit, and every text of the index is a candidate.
    std::string match;
    // Words that a candidate must also hold as typed (folded as foldForSearch does): the
    // words with punctuation, without a prefix's '*'.
    std::vector<std::string> literals;
};

// Throws QueryError (archive/index.h) for a text without words or with more than
// kMaxSearchTerms terms.
TextQuery translateQuery(std::string_view text, QuerySyntax syntax);

// UTF-8 text as searches compare it: ASCII and Latin-1 letters in lower case without
// their accents, the caret as the degree sign; everything else as it is.
std::string foldForSearch(std::string_view utf8);

// Whether the folded `text` holds every one of the folded words.
bool holdsAll(std::string_view foldedText, const std::vector<std::string>& foldedWords);

}  // namespace dl
