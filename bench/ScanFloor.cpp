/*
 * Opens a database with libmdb, walks the source tables one after another and adds what it decodes
 * to a single ScanResult. TableScan goes through a table's data pages and rows, and readField
 * sends each value by column type to the boolean, text, memo or number path; texts and memos meet
 * again in narrowText and addText. The handle and the table definitions belong to
 * scanSourceTables, which releases them on failure too.
 */
#include "bench/ScanFloor.h"

#include <mdbtools.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace sarvello::bench {
namespace {

// JET 4 text: UCS-2, or runs of single bytes after the FF FE mark.
std::size_t narrowText(const unsigned char* data, std::size_t size, char* out) {
    // At most one byte is written for each byte read, so out needs room for size bytes.
    std::size_t n = 0;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t i = 2; i < size;) {
            // A zero byte switches between single bytes and two-byte units: FF FE 41 00 AC 20 00
            // 42 gives "A?B", as 20AC does not fit one byte.
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out[n++] = static_cast<char>(data[i++]);
            } else if (i + 1 < size) {
                const unsigned unit = data[i] | (data[i + 1] << 8);
                out[n++] = unit < 256 ? static_cast<char>(unit) : '?';
                i += 2;
            } else {
                break;
            }
        }
        return n;
    }
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const unsigned unit = data[i] | (data[i + 1] << 8);
        out[n++] = unit < 256 ? static_cast<char>(unit) : '?';
    }
    return n;
}

// Scans one table into totals shared by all the tables. The table's columns must have been read
// before, and the buffers are reused from row to row.
class TableScan {
  public:
    TableScan(MdbHandle* mdb, MdbTableDef* table, ScanResult& result)
        : mdb_(mdb), table_(table), result_(result), fields_(table->num_cols) {}

    void run() {
        mdb_rewind_table(table_);
        const int rowCountOffset = mdb_->fmt->row_count_offset;
        while (mdb_read_next_dpg(table_)) {
            const int rows = mdb_get_int16(mdb_->pg_buf, rowCountOffset);
            for (int row = 0; row < rows; ++row) {
                int start = 0;
                std::size_t size = 0;
                if (mdb_find_row(mdb_, row, &start, &size) != 0 || size == 0) continue;
                // Either of the two top bits marks a row not to be read here; it counts as
                // skipped, not among the rows.
                if (start & 0xC000) {
                    ++result_.skippedRows;
                    continue;
                }
                if (mdb_crack_row(table_, start & 0x1FFF, size, fields_.data()) < 0)
                    throw std::runtime_error(std::string("bad row in ") + table_->name);
                ++result_.rows;
                for (unsigned int c = 0; c < table_->num_cols; ++c) readField(c);
            }
        }
    }

  private:
    void readField(unsigned int c) {
        const MdbField& field = fields_[c];
        const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, c));
        ++result_.fields;
        // JET keeps a yes/no value in the row's null bitmap, so is_null carries the value and must
        // be looked at before the null check below.
        if (column->col_type == MDB_BOOL) {
            result_.checksum += field.is_null ? 1 : 2;
            return;
        }
        if (field.is_null || field.value == nullptr) return;
        const auto* data = static_cast<const unsigned char*>(field.value);
        const auto size = static_cast<std::size_t>(field.siz);
        switch (column->col_type) {
            case MDB_TEXT:
                if (text_.size() < size) text_.resize(size);
                addText(narrowText(data, size, text_.data()));
                return;
            case MDB_MEMO:
                readMemo(data, size);
                return;
            default: {
                // Starts at zero because shorter values fill just the first bytes; longer ones
                // count by their first 8.
                std::uint64_t v = 0;
                std::memcpy(&v, data, std::min<std::size_t>(size, 8));
                result_.checksum += v;
            }
        }
    }

    void addText(std::size_t n) {
        result_.textBytes += static_cast<std::int64_t>(n);
        // The last character plus the length: "AB" adds 66 + 2 = 68. An empty text adds nothing,
        // and text_[n - 1] is not read.
        result_.checksum += n ? static_cast<unsigned char>(text_[n - 1]) + n : 0;
    }

    // The 12-byte memo header: the value in the row, in one long-value row,
    // or in a chain of them.
    void readMemo(const unsigned char* header, std::size_t size) {
        if (size < MDB_MEMO_OVERHEAD) return;
        std::uint32_t word0, pointer;
        std::memcpy(&word0, header, 4);
        std::memcpy(&pointer, header + 4, 4);
        // The top two bits say where the value lies, the other 30 give its length.
        const std::size_t length = word0 & 0x3FFFFFFF;
        memo_.clear();
        if (word0 & 0x80000000) {
            memo_.assign(header + MDB_MEMO_OVERHEAD, header + size);
        } else if (word0 & 0x40000000) {
            const unsigned char* p = longValueRow(pointer, size);
            memo_.assign(p, p + std::min(size, length));
        } else {
            // Each row of the chain opens with the 4-byte pointer to the next, zero at the end.
            // For a length of 5000, a first row of 4000 bytes gives 3996 and the next at most
            // 1004.
            while (pointer != 0 && memo_.size() < length) {
                const unsigned char* p = longValueRow(pointer, size);
                if (size < 4) break;
                std::memcpy(&pointer, p, 4);
                const std::size_t take = std::min(size - 4, length - memo_.size());
                memo_.insert(memo_.end(), p + 4, p + 4 + take);
            }
        }
        if (text_.size() < memo_.size()) text_.resize(memo_.size());
        addText(narrowText(memo_.data(), memo_.size(), text_.data()));
    }

    // Points into a libmdb buffer and sets size to the row's; readMemo copies the bytes out before
    // it asks for another row.
    const unsigned char* longValueRow(std::uint32_t pointer, std::size_t& size) {
        void* buf = nullptr;
        int start = 0;
        if (mdb_find_pg_row(mdb_, static_cast<int>(pointer), &buf, &start, &size) != 0)
            throw std::runtime_error(std::string("bad memo in ") + table_->name);
        return static_cast<const unsigned char*>(buf) + start;
    }

    MdbHandle* mdb_;
    MdbTableDef* table_;
    ScanResult& result_;
    std::vector<MdbField> fields_;
    std::vector<unsigned char> memo_;
    std::vector<char> text_ = std::vector<char>(4096);
};

}  // namespace

ScanResult scanSourceTables(const std::filesystem::path& database) {
    MdbHandle* mdb = mdb_open(database.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) throw std::runtime_error("cannot open " + database.string());
    ScanResult result;
    try {
        if (!mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("no catalog");
        for (const char* name : SOURCE_TABLES) {
            MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<char*>(name), MDB_TABLE);
            if (table == nullptr) throw std::runtime_error(std::string("no table ") + name);
            if (!mdb_read_columns(table)) {
                mdb_free_tabledef(table);
                throw std::runtime_error(std::string("no columns in ") + name);
            }
            // On failure the table definition is freed here first, then the outer catch closes the
            // handle.
            try {
                TableScan(mdb, table, result).run();
            } catch (...) {
                mdb_free_tabledef(table);
                throw;
            }
            mdb_free_tabledef(table);
        }
    } catch (...) {
        mdb_close(mdb);
        throw;
    }
    mdb_close(mdb);
    return result;
}

}  // namespace sarvello::bench
