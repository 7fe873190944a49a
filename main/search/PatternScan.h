#pragma once
// Finds, in a block of keys, the next place where one of a few byte patterns occurs: the
// cheap first step of a search, run over every key byte. Each pattern is found through
// its least common byte pair (from the key block's sampled statistics), compared 32
// positions at a time where the processor has AVX2, else sixteen; each hit is then checked
// byte by byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "main/index/SearchKeys.h"

namespace cratel {

class PatternScan {
public:
    struct Pattern {
        std::string bytes;
        bool wordStart = false;  // only occurrences at the start of a word count
    };

    // Where a query word can match: one of its spellings, and one- and two-byte spellings, which
    // never count inside a word, only where they start one.
    static Pattern spelling(const std::string& bytes) { return {bytes, bytes.size() < 3}; }

    PatternScan(std::vector<Pattern> patterns, const SearchKeys::Stats& stats);

    // The first offset in [from, to) where a pattern occurs wholly inside [from, to), else `to`.
    // SearchKeys::padding bytes before `from` and after `to` must be readable.
    size_t find(const char* base, size_t from, size_t to) const;
    // The same with sixteen (`wide` false) or 32 positions at a time; `wide` only where
    // hasWide() says the processor can.
    size_t find(bool wide, const char* base, size_t from, size_t to) const;
    static bool hasWide();

    // How many hits the sample predicts: lower means fewer tracks to look at.
    double estimate() const { return estimate_; }

private:
    struct Anchor {
        uint8_t first = 0;
        uint8_t second = 0;
        uint8_t third = 0;
        bool pair = false;            // `second` follows `first`
        bool afterSeparator = false;  // the byte before `first` is not a word byte
        bool triple = false;          // `third` lies `thirdAt` bytes from `first`
        int thirdAt = 0;
    };
    struct Entry {
        std::string bytes;
        size_t anchorAt;
        bool wordStart;
        Anchor anchor;
    };

    static std::vector<Pattern> withoutRedundant(std::vector<Pattern> patterns);
    void choose(Pattern pattern, const SearchKeys::Stats& stats);
    struct Vectors;
    void prepare();
    size_t verify(const uint8_t* base, size_t anchorPos, size_t from, size_t to) const;
    size_t findNarrow(const char* base, size_t from, size_t to) const;
    size_t findWide(const char* base, size_t from, size_t to) const;

    std::vector<Entry> entries_;
    std::shared_ptr<const Vectors> vectors_;  // the anchors broadcast for vector compares
    bool anyAfterSeparator_ = false;
    double estimate_ = 0;
};

}  // namespace cratel
