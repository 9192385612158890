#pragma once
// A long file of per-train records cut into parts that threads read side by
// side. A part starts with a train's first record, after a whole record of
// another train, so that reading it from there is reading the whole file
// come to it; its trains are those of the sequence numbers from its first
// one to the next part's, so that parts of a file in order touch trains of
// their own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/FastRecordCheck.h"
#include "check/LineReader.h"
#include "check/RecordCheck.h"
#include "platform/WorkerThread.h"
#include "writers/RecordLayout.h"

namespace sarvello {

struct RecordPart {
    std::uint64_t from = 0;  // bytes
    std::uint64_t to = 0;
    std::int64_t firstSequence = INT64_MIN;
    std::int64_t nextSequence = INT64_MAX;
    std::optional<std::int64_t> sequenceBefore;  // of the record before it
    std::string sequenceTextBefore;

    bool owns(std::int64_t sequence) const {
        return sequence >= firstSequence && sequence < nextSequence;
    }
};

// How many parts a file of size bytes is worth: one for every few MB, one
// for every two cores, at most four.
inline unsigned recordPartCount(std::uint64_t size) {
    constexpr std::uint64_t LEAST_PART = std::uint64_t{4} << 20;
    const std::uint64_t count = std::min<std::uint64_t>(
        {4, std::max(1U, machineCores() / 2), std::max<std::uint64_t>(1, size / LEAST_PART)});
    return static_cast<unsigned>(count);
}

// The parts (Part derives from RecordPart) that the open file of records of
// L is cut into: near each count-th of it, with rising sequence numbers.
// One part when the file is short or no such place is found.
template <const RecordLayout& L, typename Part>
std::vector<Part> recordParts(const LineReader& whole) {
    constexpr std::size_t SEQUENCE = fieldIndex(L, "sequence");
    constexpr std::size_t WINDOW = std::size_t{1} << 16;
    const RecordField& sequence = L.fields()[SEQUENCE];
    const unsigned count = recordPartCount(whole.size());
    std::vector<Part> parts(1);
    DayMemo days;
    std::vector<char> window(count > 1 ? WINDOW : 0);
    for (unsigned k = 1; k < count; ++k) {
        const std::uint64_t target = whole.size() / count * k;
        if (target <= parts.back().from) continue;
        std::size_t got = 0;
        if (whole.readAt(target, window.data(), window.size(), got) != 0) break;
        const std::string_view bytes(window.data(), got);
        std::size_t at = bytes.find('\n');
        std::string_view before;  // a whole record of the layout, or empty
        while (at != std::string_view::npos && at + 1 < bytes.size()) {
            const std::size_t start = at + 1;
            at = bytes.find('\n', start);
            if (at == std::string_view::npos) break;
            std::string_view record = bytes.substr(start, at - start);
            const bool plain = !record.empty() && record.back() == '\r' &&
                               record.size() == L.width() + 1 &&
                               recordIsPlain<L>(record.substr(0, L.width()), false, days);
            record = plain ? record.substr(0, L.width()) : std::string_view();
            if (!before.empty() && !record.empty()) {
                const std::string_view was = before.substr(sequence.offset, sequence.width);
                const std::string_view is = record.substr(sequence.offset, sequence.width);
                const auto wasNumber = fast_check::number(was);
                const auto isNumber = fast_check::number(is);
                if (wasNumber && isNumber && *isNumber != *wasNumber &&
                    *isNumber > parts.back().firstSequence) {
                    Part& next = parts.emplace_back();
                    next.from = target + start;
                    next.firstSequence = *isNumber;
                    next.sequenceBefore = *wasNumber;
                    next.sequenceTextBefore = was;
                    Part& last = parts[parts.size() - 2];
                    last.to = next.from;
                    last.nextSequence = *isNumber;
                    break;
                }
            }
            before = record;
        }
    }
    parts.back().to = whole.size();
    return parts;
}

}  // namespace sarvello
