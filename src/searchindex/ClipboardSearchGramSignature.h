#pragma once

// A document's gram signature: a fixed-size bit set with one bit for every run of four bytes of its search
// texts, their blanks (U+0020) taken out, and a second one for every run of eight. A text that holds a part
// holds every run of it, so a signature missing one of the part's bits proves the document does not hold it
// without reading the document; a set bit proves nothing. Blanks are left out so that the words of a query
// side by side and run together are one test, and words that merely follow one another somewhere set no bit
// of the pair; the runs of eight tell apart most rows that hold both words, apart, from those holding them
// side by side, which the runs of four cannot. The search reads it for the candidates a full-text stream
// only narrows down. Stored in the index, so the bit layout is part of the file's format; a signature of an
// earlier release (the runs of four alone) is still read as such. Pure; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

class ClipboardSearchGramSignature {
public:
    // The bits of the runs of four, then those of the runs of eight; the first part alone is an earlier
    // release's signature.
    static constexpr std::size_t kShortRunsBytes = 128;
    static constexpr std::size_t kBytes = kShortRunsBytes + 128;
    // Parts shorter than this have no run to test: every signature may hold them.
    static constexpr std::size_t kRunBytes = 4;
    static constexpr std::size_t kLongRunBytes = 8;

    // The signature of the texts together.
    static std::string of(std::initializer_list<std::string_view> texts);
    // False only when no text the signature was made of can hold `part`, blanks taken out of both. A
    // signature of another size (not made by this build or the release before) may hold anything.
    static bool mayHold(std::string_view signature, std::string_view part);
};

}  // namespace quorvane
