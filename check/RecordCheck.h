#pragma once
// One fixed-width record read against its layout. A record of the layout's
// width has every field in its declared columns. A longer one is what the
// writers make of a value longer than its field, written whole and moving the
// fields after it: the record is read by finding which fields grew, each
// grown field holding what such a value looks like (a text of any bytes, a
// number's digits without zero fill). A shorter record, or a longer one that
// no such reading explains, has no fields to read.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "writers/RecordLayout.h"

namespace sarvello {

// Where each field of a record lies, once the record has been read.
class RecordView {
  public:
    // The field's characters in the record given to setRecord.
    std::string_view field(std::size_t index) const {
        return {record_.data() + start_[index], size_[index]};
    }
    std::size_t column(std::size_t index) const { return start_[index] + 1; }

    // A view of records whose fields all stand in their declared columns.
    static RecordView declared(const RecordLayout& layout) {
        RecordView view;
        for (std::size_t i = 0; i < layout.fields().size(); ++i) {
            view.start_[i] = layout.fields()[i].offset;
            view.size_[i] = layout.fields()[i].width;
        }
        return view;
    }
    void setRecord(std::string_view record) { record_ = record; }

  private:
    friend class RecordReader;
    std::string_view record_;
    std::array<std::size_t, RecordLayout::MAX_FIELDS> start_{};
    std::array<std::size_t, RecordLayout::MAX_FIELDS> size_{};
};

// What is wrong at a 1-based column.
using FieldFinding = std::function<void(std::size_t column, const std::string& message)>;

class RecordReader {
  public:
    explicit RecordReader(const RecordLayout& layout) : layout_(layout) {}

    // Reads the record into view and reports each field that its kind does
    // not allow, or the record's length; false when the record has no fields
    // to read.
    bool read(std::string_view record, RecordView& view, const FieldFinding& report);

    static constexpr std::size_t MAX_GROWTH = 2048;

  private:
    bool align(std::string_view record, RecordView& view);
    bool alignFrom(std::size_t index, std::size_t grown, std::string_view record, RecordView& view);

    const RecordLayout& layout_;
    std::string failed_;  // per field and growth: explored without a reading
    std::size_t extra_ = 0;
};

// The index of the field of that name in the layout.
constexpr std::size_t fieldIndex(const RecordLayout& layout, std::string_view name) {
    return static_cast<std::size_t>(&field(layout, name) - layout.fields().data());
}

// The 0-based place of the first byte of text that Windows-1252 leaves
// undefined, or npos.
std::size_t findUndefined1252(std::string_view text);

// The finding of a byte that Windows-1252 leaves undefined.
std::string undefinedByte(char byte);

// A field's characters as a message quotes them: UTF-8, between quotes.
std::string inQuotes(std::string_view characters);

}  // namespace sarvello
