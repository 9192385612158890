#include "model/LeftOutReport.h"

#include <algorithm>

namespace sarvello {

void LeftOutReport::sortByReason() {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const LeftOutRow& a, const LeftOutRow& b) { return a.reason < b.reason; });
}

std::string ReportValue::plain() const {
    switch (kind) {
        case Kind::Empty:
            return "vuoto";
        case Kind::Number:
            return std::to_string(number);
        case Kind::Text:
            break;
    }
    return text;
}

std::vector<std::pair<std::string_view, ReportValue>> trainKeyOf(const TrainKey& key) {
    return {{"Treno", ReportValue::of(key.trainNumber)},
            {"ValidoDa", ReportValue::of(key.validFrom)},
            {"ValidoA", ReportValue::of(key.validTo)},
            {"Origine", ReportValue::of(key.originCode)},
            {"Destinazione", ReportValue::of(key.destinationCode)}};
}

}  // namespace sarvello
