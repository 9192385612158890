// The comparison of two communications: each folder read once into a
// summary per train, the trains matched by identity, and the transits of
// the trains whose summaries differ read again for the details.

#include "check/CommunicationDiff.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "check/DeclaredReading.h"
#include "check/FastRecordCheck.h"
#include "check/FileLanes.h"
#include "check/LineReader.h"
#include "check/RecordCheck.h"
#include "check/RecordParts.h"
#include "platform/WorkerThread.h"
#include "writers/CommunicationWriters.h"

namespace sarvello {

namespace fs = std::filesystem;

// The texts are Italian, for the reader of the result. With no default in the switch, a compiler
// that warns of unhandled enumerators points here when a kind is added; a value outside the enum
// gives the empty text.
const char* changeKindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Times:
            return "orari";
        case ChangeKind::Stops:
            return "fermate";
        case ChangeKind::Days:
            return "giorni";
        case ChangeKind::Category:
            return "categoria";
        case ChangeKind::Contract:
            return "contratto";
        case ChangeKind::Numbers:
            return "numeri";
        case ChangeKind::Distance:
            return "distanza";
    }
    return "";
}

// Looks at kinds, not at changes: it answers rightly only after settleKinds has run. New and
// removed trains get no kinds, so for them it is false.
bool TrainDifference::has(ChangeKind kind) const {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

namespace {

// constexpr because saidByAnotherTransitFile asks it while compiling, to decide which files are
// read at all.
constexpr bool hasField(const RecordLayout& layout, std::string_view name) {
    for (const RecordField& f : layout.fields())
        if (f.name == name) return true;
    return false;
}

// Only spaces are cut. The result points into the text given, which must outlive it. In "  12 "
// the first character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters stay; a text of
// spaces alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads digits up to the first other character: "0042 " gives 42, "-15" gives -15, and an empty or
// blank field gives 0. There is no check for overflow, so the field must fit 64 bits.
std::int64_t numberOf(std::string_view text) {
    text = trimmed(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

// A train number as the database holds it: the file writes a number zero-filled.
std::string databaseNumber(std::string text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return text;
    // "00123" becomes "123". For "000" no other digit is found and the search gives npos; the
    // minimum with the last index keeps one zero, so the result is "0" and not an error from
    // substr.
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    return text.substr(first);
}

// Declared ahead because the overload that opens the file by its path calls this one, which is
// defined after it.
template <const RecordLayout& L, typename OnRecord>
void forEachRecord(LineReader& reader, const fs::path& path, OnRecord&& onRecord);

// Calls onRecord(view) for each record of a file of layout L that the
// folder check passed: its fields where they stand, moved or not.
template <const RecordLayout& L, typename OnRecord>
void forEachRecord(const fs::path& path, OnRecord&& onRecord) {
    LineReader reader(path);
    forEachRecord<L>(reader, path, std::forward<OnRecord>(onRecord));
}

// The same of the lines of the reader (a part, or the file at path whole).
template <const RecordLayout& L, typename OnRecord>
void forEachRecord(LineReader& reader, const fs::path& path, OnRecord&& onRecord) {
    // A file that did not open is an error here rather than a file with no records, which would
    // make all its trains look removed or new.
    if (reader.status() != LineReader::Status::Open)
        throw std::runtime_error("impossibile leggere " + path.filename().string());
    // Two ways to see a record: plain, for lines of exactly the declared width, whose fields stand
    // where the layout says, and moved, for lines of another length, whose fields have to be
    // found. Both views are used again for the next line, so a callback must copy what it wants to
    // keep.
    RecordReader moved(L);
    RecordView plain = RecordView::declared(L);
    RecordView view;
    // What the reader finds odd in a moved line is dropped, as this reading wants just the fields.
    // A line it cannot take apart is passed over.
    const FieldFinding ignore = [](std::size_t, const std::string&) {};
    Line line;
    while (reader.next(line, L.width())) {
        if (line.text.size() == L.width()) {
            plain.setRecord(line.text);
            onRecord(static_cast<const RecordView&>(plain));
        } else if (moved.read(line.text, view, ignore)) {
            onRecord(static_cast<const RecordView&>(view));
        }
    }
    // next also returns false when reading breaks off, so the status has to be asked after the
    // loop. Without this a file cut short would pass for a complete one.
    if (reader.status() == LineReader::Status::Unreadable)
        throw std::runtime_error("lettura interrotta: " + path.filename().string() +
                                 " illeggibile");
}

// A running digest of a train's transits, record after record.
class Digest {
  public:
    void add(std::string_view bytes) {
        // Each step works on the result of the one before, so the order of the records counts as
        // well as their contents. std::hash need not give the same values in another run of the
        // program: digests may be compared within one run but not stored.
        value_ = (value_ ^ std::hash<std::string_view>{}(bytes)) * 0x100000001b3ULL;
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// The characters of a record from field first to its end, moved fields
// and all.
std::string_view fieldsFrom(const RecordView& view, std::size_t first, std::size_t count) {
    // count is the number of fields in the layout, not the number wanted. The length comes from
    // subtracting pointers, so all the fields must lie in one buffer, in the layout's order.
    const std::string_view last = view.field(count - 1);
    const char* begin = view.field(first).data();
    return {begin, static_cast<std::size_t>(last.data() + last.size() - begin)};
}

// Whether another file of transits declares every field of L and more: its
// records say all that L's do, so L's file need not be read.
template <const RecordLayout& L>
constexpr bool saidByAnotherTransitFile() {
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        if (file.reading.form() != FileReading::Form::Records ||
            file.reading.role() != RecordRole::Transits)
            continue;
        const RecordLayout& other = file.reading.layout();
        // The other file must have strictly more fields. This rules out L itself, and it keeps two
        // files with the same fields from each being skipped because of the other. With fields A,
        // B in one and A, B, C in another, the first is skipped and the second read.
        if (other.fields().size() <= L.fields().size()) continue;
        bool all = true;
        for (const RecordField& f : L.fields()) all = all && hasField(other, f.name);
        if (all) return true;
    }
    return false;
}

// The day number of a YYYYMMDD date the folder check has passed.
std::int64_t dayNumber(std::string_view date) {
    // No check is made of the characters, so the date must be eight digits.
    const auto digits = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (date[i] - '0');
        return v;
    };
    const std::chrono::year_month_day day{std::chrono::year{digits(0, 4)},
                                          std::chrono::month{static_cast<unsigned>(digits(4, 2))},
                                          std::chrono::day{static_cast<unsigned>(digits(6, 2))}};
    // Counted from 1 January 1970, which is 0; 20101212 gives 14955. Plain numbers make the loops
    // over days and the subtraction of a period's start simple.
    return std::chrono::sys_days{day}.time_since_epoch().count();
}

// The running days of a train, a bit per day of the folder's period.
class DayBits {
  public:
    // The offset counts from the first day of the folder's own period. A day before it is dropped,
    // and the words grow as far as the latest day set: offset 70 is bit 6 of word 1.
    void set(std::int64_t offset) {
        if (offset < 0) return;
        const auto word = static_cast<std::size_t>(offset / 64);
        if (word >= words_.size()) words_.resize(word + 1, 0);
        words_[word] |= std::uint64_t{1} << (offset % 64);
    }
    // A day past the last word was not set, so it counts as not running and the vector need not be
    // as long as the period.
    bool test(std::int64_t offset) const {
        if (offset < 0) return false;
        const auto word = static_cast<std::size_t>(offset / 64);
        return word < words_.size() && (words_[word] >> (offset % 64)) & 1;
    }

  private:
    std::vector<std::uint64_t> words_;
};

// What the first reading keeps of a train.
struct TrainSummary {
    // Links the train to its records in the other files of the same folder. It is not compared
    // between folders, so a train that was merely renumbered still counts as the same.
    std::int64_t sequence = 0;
    std::string number;   // before the first "*"
    std::string numbers;  // the whole number field: the new numbers follow the "*"
    std::string category;
    std::string contractFlag;
    std::string minutes;  // the train's, its contract's metres and minutes
    std::string contractMetres;
    std::string contractMinutes;
    std::string relation;
    std::int64_t metres = 0;
    // Filled from the transits, not from the headers. Together with number they form the identity
    // by which trains are matched; a train without transits leaves both empty.
    std::string origin;  // station codes of the first and last transit
    std::string destination;
    // Kept apart from the full digest so that distance can tell a train on another route from one
    // with the same stations and other times.
    Digest stations;  // the station codes, in order
    Digest transits;  // every field of every transit
    DayBits days;
};

// A transit as the details compare it; a field the files lack stays empty.
struct Transit {
    std::string code, name, metres, arrival, departure, capital, stopType, stretch, arriving,
        departing;
};

struct Folder {
    CommunicationSide side;
    std::optional<std::int64_t> firstDay;  // the period's
    std::optional<std::int64_t> lastDay;
    std::vector<TrainSummary> trains;  // by rising sequence

    // A binary search, so the header file must list the trains by rising sequence. The pointer
    // stays good only while trains does not grow, which is why all headers are read before any
    // transit or running day. An unknown sequence gives null.
    TrainSummary* train(std::int64_t sequence) {
        const auto at =
            std::lower_bound(trains.begin(), trains.end(), sequence,
                             [](const TrainSummary& t, std::int64_t s) { return t.sequence < s; });
        return at != trains.end() && at->sequence == sequence ? &*at : nullptr;
    }
};

// The first reading: the reader of the declared files (check/DeclaredReading.h).
class SummaryReader {
  public:
    explicit SummaryReader(Folder& folder) : folder_(folder) {}

    // The branch is chosen while compiling, so each reader is built only for layouts of its role.
    // The protocol and the headers are read at once, on this thread. They must come before the
    // transits and running days among the declared files, since those need the trains and the
    // first day of the period.
    template <const RecordLayout& L, RecordRole R>
    void records(const CommunicationFile& file) {
        const fs::path path = folder_.side.folder / file.name;
        if constexpr (R == RecordRole::Protocol)
            readProtocol<L>(path);
        else if constexpr (R == RecordRole::TrainHeaders)
            readHeaders<L>(path);
        else if constexpr (R == RecordRole::Transits && !saidByAnotherTransitFile<L>())
            beside([this, path] { readTransits<L>(path); });
        else if constexpr (R == RecordRole::RunningDays)
            beside([this, path] { readDays<L>(path); });
        // The cadences and the calendar follow from the period.
    }
    // The sheet restates the other files for people.
    void sheet(const CommunicationFile&) {}

    // Waits for the files read beside and lets out what the first of
    // them, in the files' order, let out.
    void end() {
        // All threads are joined before the first failure is let out, so none is still filling the
        // folder when an exception leaves and the folder is destroyed.
        for (Beside& file : besides_)
            if (file.thread) file.thread->join();
        for (Beside& file : besides_) file.failure.rethrow();
    }

  private:
    // The transits and the running days fill members of their own of the
    // trains the headers gave: each is read on a thread of its own, or
    // here where there is none.
    struct Beside {
        std::unique_ptr<WorkerThread> thread;
        WorkerFailure failure;
    };

    void beside(std::function<void()> read) {
        Beside& file = besides_.emplace_back();
        // When a thread is not worth it, or cannot be started, control falls to the lines after
        // this block: the earlier files are waited for, their failures let out, and this file is
        // read here. The caller then sees the same exception as in a reading one after the other.
        if (FileLanes::worthIt()) {
            try {
                // The thread holds its own copy of read, because the parameter ends with this call
                // while the thread goes on.
                file.thread =
                    std::make_unique<WorkerThread>([&file, read] { file.failure.guard(read); });
                return;
            } catch (const std::system_error&) {
            } catch (const std::bad_alloc&) {
            }
        }
        end();  // as the files before it would
        read();
    }

    template <const RecordLayout& L>
    void readProtocol(const fs::path& path) {
        constexpr std::size_t START = fieldIndex(L, "period start");
        constexpr std::size_t END = fieldIndex(L, "period end");
        // The period comes from the first record; any later ones are passed over.
        bool first = true;
        forEachRecord<L>(path, [&](const RecordView& view) {
            if (!first) return;
            first = false;
            folder_.side.periodStart = trimmed(view.field(START));
            folder_.side.periodEnd = trimmed(view.field(END));
        });
        // setDays counts from this first day. If either date gives no value, sharedDays compares
        // no days at all.
        folder_.firstDay = dayOf(folder_.side.periodStart);
        folder_.lastDay = dayOf(folder_.side.periodEnd);
    }

    template <const RecordLayout& L>
    void readHeaders(const fs::path& path) {
        constexpr std::size_t SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t NUMBER = fieldIndex(L, "train number");
        constexpr std::size_t CATEGORY = fieldIndex(L, "category");
        constexpr std::size_t CONTRACT = fieldIndex(L, "contract flag");
        constexpr std::size_t METRES = fieldIndex(L, "metres");
        constexpr std::size_t STATIONS = fieldIndex(L, "stations");
        constexpr std::size_t MINUTES = fieldIndex(L, "minutes");
        constexpr std::size_t CONTRACT_METRES = fieldIndex(L, "contract metres");
        constexpr std::size_t CONTRACT_MINUTES = fieldIndex(L, "contract minutes");
        forEachRecord<L>(path, [&](const RecordView& view) {
            TrainSummary& train = folder_.trains.emplace_back();
            train.sequence = numberOf(view.field(SEQUENCE));
            train.numbers = trimmed(view.field(NUMBER));
            // For "00123*00456" the number is "123", while numbers keeps the whole text. Without a
            // "*" the find gives npos and substr takes everything.
            train.number = databaseNumber(train.numbers.substr(0, train.numbers.find('*')));
            train.category = trimmed(view.field(CATEGORY));
            train.contractFlag = trimmed(view.field(CONTRACT));
            train.metres = numberOf(view.field(METRES));
            train.relation = trimmed(view.field(STATIONS));
            train.minutes = trimmed(view.field(MINUTES));
            train.contractMetres = trimmed(view.field(CONTRACT_METRES));
            train.contractMinutes = trimmed(view.field(CONTRACT_MINUTES));
        });
        folder_.side.trains = static_cast<std::int64_t>(folder_.trains.size());
    }

    template <const RecordLayout& L>
    void readTransits(const fs::path& path) {
        constexpr std::size_t SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t CODE = fieldIndex(L, "station code");
        // Every field after the train's own ones, whatever the file adds.
        constexpr std::size_t FROM = fieldIndex(L, "transit");
        TrainSummary* train = nullptr;
        forEachRecord<L>(path, [&](const RecordView& view) {
            const std::int64_t sequence = numberOf(view.field(SEQUENCE));
            // A train's transits stand together, from its first.
            if (!train || train->sequence != sequence) {
                // Looked up once per train and not once per record. The origin is set only here,
                // at a change of train; if a train's transits stood in two places, the later group
                // would overwrite it.
                train = folder_.train(sequence);
                if (train) train->origin = trimmed(view.field(CODE));
            }
            // Transits of a sequence the headers do not have are passed over.
            if (!train) return;
            // Overwritten by each transit, so the last one's code is what remains.
            train->destination = trimmed(view.field(CODE));
            train->stations.add(view.field(CODE));
            train->transits.add(fieldsFrom(view, FROM, L.fields().size()));
        });
    }

    // A long file is read in parts side by side (RecordParts.h); the days
    // a part reads of another part's trains are set once all have ended.
    template <const RecordLayout& L>
    void readDays(const fs::path& path) {
        LineReader whole(path);
        std::vector<DaysPart> parts;
        // A file that did not open gets no parts. It goes the way of the single reading below,
        // where forEachRecord throws the error for it.
        if (whole.status() == LineReader::Status::Open && FileLanes::worthIt())
            parts = recordParts<L, DaysPart>(whole);
        if (parts.size() < 2) {
            // Nothing looks at all.foreign afterwards, so this way counts on a default part owning
            // every train.
            DaysPart all;
            readDaysOf<L>(whole, path, all);
            return;
        }
        std::deque<WorkerThread> threads;
        for (DaysPart& part : parts) {
            // The references are good because parts and whole do not change until the threads have
            // ended. A failure is kept in the part itself, so it cannot leave the thread.
            const auto read = [this, &whole, &path, &part] {
                part.failure.guard([&] {
                    LineReader reader(whole, part.from, part.to);
                    readDaysOf<L>(reader, path, part);
                });
            };
            // A part for which no thread can be had is read here, through the same guard, so its
            // failure is let out in the same order as the others'.
            try {
                threads.emplace_back(read);
            } catch (const std::system_error&) {
                read();
            } catch (const std::bad_alloc&) {
                read();
            }
        }
        threads.clear();  // each waited for
        // The first failed part in file order decides the exception, whichever thread failed first
        // in time.
        for (DaysPart& part : parts) part.failure.rethrow();
        // Setting a bit may enlarge the train's vector, so two threads must not do it for one
        // train. If the records of train 40 lie on both sides of a cut, the part owning 40 sets
        // its days while reading, and the other part's ranges are added here, when no thread is
        // left.
        for (const DaysPart& part : parts)
            for (const auto& [train, days] : part.foreign) setDays(*train, days.first, days.second);
    }

    struct DaysPart : RecordPart {
        // The train, with the first and last day of a range as day numbers, both included.
        std::vector<std::pair<TrainSummary*, std::pair<std::int64_t, std::int64_t>>> foreign;
        WorkerFailure failure;
    };

    template <const RecordLayout& L>
    void readDaysOf(LineReader& reader, const fs::path& path, DaysPart& part) {
        constexpr std::size_t SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t FIRST = fieldIndex(L, "first day");
        constexpr std::size_t LAST = fieldIndex(L, "last day");
        TrainSummary* train = nullptr;
        bool own = true;
        forEachRecord<L>(reader, path, [&](const RecordView& view) {
            const std::int64_t sequence = numberOf(view.field(SEQUENCE));
            if (!train || train->sequence != sequence) {
                // Both answers hold for all the records of a train that stand together, so they
                // are asked for at a change of sequence only.
                train = folder_.train(sequence);
                own = part.owns(sequence);
            }
            if (!train) return;
            const std::int64_t first = dayNumber(view.field(FIRST));
            // A range of a single day has the same text in both fields, and the second conversion
            // is spared.
            const std::int64_t last =
                view.field(LAST) == view.field(FIRST) ? first : dayNumber(view.field(LAST));
            if (own)
                setDays(*train, first, last);
            else
                part.foreign.push_back({train, {first, last}});
        });
    }

    void setDays(TrainSummary& train, std::int64_t first, std::int64_t last) const {
        // Both ends are included, and a range with last before first sets nothing. Days before the
        // period give a negative offset, which DayBits drops. Without a first day the count starts
        // from 0.
        const std::int64_t start = folder_.firstDay.value_or(0);
        for (std::int64_t day = first; day <= last; ++day) train.days.set(day - start);
    }

    Folder& folder_;
    std::deque<Beside> besides_;  // kept in place for their threads
};

Folder readFolder(const fs::path& path) {
    Folder folder;
    folder.side.folder = path;
    SummaryReader reader(folder);
    readDeclaredFiles(reader);
    // Must come before the return: threads started by the reader may still be writing into folder,
    // which is local here, and they use the reader too.
    reader.end();
    return folder;
}

// Both folders read at once, the new one on a thread of its own; what the
// reading lets out is let out as reading the old one, then the new one, would.
std::pair<Folder, Folder> readFolders(const fs::path& oldFolder, const fs::path& newFolder) {
    // Declared before the thread, so destroyed after it. If reading the old folder throws, beside
    // goes first and its thread is waited for while after and afterFailure still exist.
    Folder after;
    WorkerFailure afterFailure;
    std::optional<WorkerThread> beside;
    if (FileLanes::worthIt()) {
        try {
            beside.emplace([&] { afterFailure.guard([&] { after = readFolder(newFolder); }); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    Folder before = readFolder(oldFolder);
    // The old folder's exception has already left by now, so the new folder's is let out second
    // even if it happened earlier.
    if (beside) {
        beside->join();
        afterFailure.rethrow();
    } else {
        after = readFolder(newFolder);
    }
    return {std::move(before), std::move(after)};
}

using TransitsBySequence = std::unordered_map<std::int64_t, std::vector<Transit>>;

// The second reading: the transits of the trains asked for, each field from
// the files that have it.
class TransitReader {
  public:
    // The keys already in wanted choose the trains; the reading fills their lists in place and
    // adds no key.
    TransitReader(const fs::path& folder, TransitsBySequence& wanted)
        : folder_(folder), wanted_(wanted) {}

    template <const RecordLayout& L, RecordRole R>
    void records(const CommunicationFile& file) {
        if constexpr (R == RecordRole::Transits && !saidByAnotherTransitFile<L>())
            read<L>(folder_ / file.name);
    }
    void sheet(const CommunicationFile&) {}

  private:
    template <const RecordLayout& L>
    void read(const fs::path& path) {
        constexpr std::size_t SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t TRANSIT = fieldIndex(L, "transit");
        forEachRecord<L>(path, [&](const RecordView& view) {
            const auto found = wanted_.find(numberOf(view.field(SEQUENCE)));
            if (found == wanted_.end()) return;
            // The transit's number is used directly as its index, so records may come in any order
            // and several files can fill the same transit. With numbers from 1, slot 0 stays blank
            // in both lists; the two blanks have equal codes, are matched with each other and give
            // no change.
            const auto at = static_cast<std::size_t>(numberOf(view.field(TRANSIT)));
            std::vector<Transit>& transits = found->second;
            if (at >= transits.size()) transits.resize(at + 1);
            Transit& t = transits[at];
            // Each file fills in the fields its layout has. When two files have the same field,
            // the one read later stays.
            take<L>(view, "station code", t.code);
            take<L>(view, "station name", t.name);
            take<L>(view, "metres", t.metres);
            take<L>(view, "arrival", t.arrival);
            take<L>(view, "departure", t.departure);
            take<L>(view, "capital name", t.capital);
            take<L>(view, "stop type", t.stopType);
            take<L>(view, "stretch", t.stretch);
            take<L>(view, "arriving number", t.arriving);
            take<L>(view, "departing number", t.departing);
        });
    }

    template <const RecordLayout& L>
    static void take(const RecordView& view, std::string_view name, std::string& into) {
        // Unlike the fields looked up by fieldIndex, one that the layout lacks is allowed here:
        // the loop then ends without touching into.
        for (std::size_t i = 0; i < L.fields().size(); ++i)
            if (L.fields()[i].name == name) {
                into = trimmed(view.field(i));
                return;
            }
    }

    fs::path folder_;
    TransitsBySequence& wanted_;
};

// A time field as a person reads it: "08:10", or empty for none.
std::string timeText(const std::string& field) {
    // "9999" stands for no time, and a field that is not four characters long gives the same empty
    // text. The caller compares the raw fields, so a time that appears is told as a change from
    // empty to, say, "08:10".
    if (field.size() != 4 || field == "9999") return {};
    return field.substr(0, 2) + ":" + field.substr(2);
}

// The days whose running both folders compare, as day numbers.
struct SharedDays {
    std::int64_t first = 0;
    std::int64_t last = -1;  // none when last < first
    // Each folder counts its bits from its own first day. If the old period starts at day 100 and
    // the new one at 130, day 130 is bit 30 in the old train and bit 0 in the new.
    std::int64_t oldStart = 0;
    std::int64_t newStart = 0;
};

DayChanges dayChanges(const TrainSummary& before, const TrainSummary& after,
                      const SharedDays& shared) {
    DayChanges changes;
    for (std::int64_t day = shared.first; day <= shared.last; ++day) {
        const bool was = before.days.test(day - shared.oldStart);
        const bool is = after.days.test(day - shared.newStart);
        if (was == is) continue;
        std::int64_t& count = is ? changes.added : changes.removed;
        std::vector<std::int64_t>& listed = is ? changes.firstAdded : changes.firstRemoved;
        ++count;
        // The count goes on when the list is full, so added and removed are whole totals while the
        // lists hold the earliest days.
        if (listed.size() < LISTED_DAYS) listed.push_back(day);
    }
    return changes;
}

// Stops at the first day that differs, where dayChanges would walk the whole range. With no shared
// days two trains count as equal here.
bool sameDays(const TrainSummary& a, const TrainSummary& b, const SharedDays& shared) {
    for (std::int64_t day = shared.first; day <= shared.last; ++day)
        if (a.days.test(day - shared.oldStart) != b.days.test(day - shared.newStart)) return false;
    return true;
}

std::int64_t dayDistance(const TrainSummary& a, const TrainSummary& b, const SharedDays& shared) {
    const DayChanges changes = dayChanges(a, b, shared);
    return changes.added + changes.removed;
}

// Whether the first reading finds the two trains the same.
bool sameTrain(const TrainSummary& a, const TrainSummary& b, const SharedDays& shared) {
    // The digests are compared first and the days last, since the days need a loop. The sequence
    // is left out on purpose: a new number in the file is no change of the train.
    return a.transits.value() == b.transits.value() && a.numbers == b.numbers &&
           a.category == b.category && a.contractFlag == b.contractFlag && a.metres == b.metres &&
           a.relation == b.relation && a.minutes == b.minutes &&
           a.contractMetres == b.contractMetres && a.contractMinutes == b.contractMinutes &&
           sameDays(a, b, shared);
}

// How far apart two trains of one identity are: their stations first, then
// their days, then the rest.
std::int64_t distance(const TrainSummary& a, const TrainSummary& b, const SharedDays& shared) {
    // Three ranges in one number that do not run into each other: the last sum is at most 5, below
    // the 256 of a single day, and the days stay far below 2^40. Same stations, 3 days apart and
    // other numbers give 3 * 256 + 1 = 769, less than any pair whose stations differ.
    std::int64_t d = a.stations.value() == b.stations.value() ? 0 : std::int64_t{1} << 40;
    d += dayDistance(a, b, shared) << 8;
    d += (a.transits.value() != b.transits.value()) + (a.numbers != b.numbers) +
         (a.category != b.category) + (a.contractFlag != b.contractFlag) + (a.metres != b.metres);
    return d;
}

// A pair of an old and a new train, by index; an index paired with none is
// -1 on the other side. Only the first pass pairs equal trains: a train
// equal to one still free is never left for the closest.
struct Pair {
    std::ptrdiff_t before;
    std::ptrdiff_t after;
    bool equal = false;
};
struct Pairing {
    std::vector<Pair> pairs;
};

auto identity(const TrainSummary& t) {
    // A tuple of references, which copies no text; it must not outlive the train. Comparison goes
    // by number, then origin, then destination.
    return std::tie(t.number, t.origin, t.destination);
}

// Pairs the trains of one identity: the equal ones first, then the closest.
void pairGroup(const std::vector<TrainSummary>& olds, const std::vector<std::size_t>& o,
               const std::vector<TrainSummary>& news, const std::vector<std::size_t>& n,
               const SharedDays& shared, Pairing& pairing) {
    // The marks go by position in the group, not by index in the folder. An old train takes the
    // first free new one equal to it, so identical twins are paired one to one.
    std::vector<bool> oldTaken(o.size()), newTaken(n.size());
    for (std::size_t i = 0; i < o.size(); ++i)
        for (std::size_t j = 0; j < n.size(); ++j)
            if (!newTaken[j] && sameTrain(olds[o[i]], news[n[j]], shared)) {
                oldTaken[i] = newTaken[j] = true;
                pairing.pairs.push_back(
                    {static_cast<std::ptrdiff_t>(o[i]), static_cast<std::ptrdiff_t>(n[j]), true});
                break;
            }
    // All pairs still free, with their distance. Equal distances are ordered by the positions i
    // and j, so the same input gives the same pairs.
    std::vector<std::tuple<std::int64_t, std::size_t, std::size_t>> candidates;
    for (std::size_t i = 0; i < o.size(); ++i)
        for (std::size_t j = 0; j < n.size(); ++j)
            if (!oldTaken[i] && !newTaken[j])
                candidates.emplace_back(distance(olds[o[i]], news[n[j]], shared), i, j);
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [d, i, j] : candidates) {
        // The nearest pair wins, not the smallest sum. With distances a-x 256, a-y 512, b-x 512
        // and b-y 1024, a takes x, the next two are passed over as one side is gone, and b is left
        // with y.
        if (oldTaken[i] || newTaken[j]) continue;
        oldTaken[i] = newTaken[j] = true;
        pairing.pairs.push_back(
            {static_cast<std::ptrdiff_t>(o[i]), static_cast<std::ptrdiff_t>(n[j])});
    }
    // Every free pair was a candidate, so by now just one of the two sides can have trains left. A
    // group that is empty on one side comes straight here.
    for (std::size_t i = 0; i < o.size(); ++i)
        if (!oldTaken[i]) pairing.pairs.push_back({static_cast<std::ptrdiff_t>(o[i]), -1});
    for (std::size_t j = 0; j < n.size(); ++j)
        if (!newTaken[j]) pairing.pairs.push_back({-1, static_cast<std::ptrdiff_t>(n[j])});
}

Pairing pairTrains(const std::vector<TrainSummary>& olds, const std::vector<TrainSummary>& news,
                   const SharedDays& shared) {
    const auto byIdentity = [](const std::vector<TrainSummary>& trains) {
        std::vector<std::size_t> order(trains.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorts indices, so the trains stay where they are. Being stable, it keeps trains of one
        // identity in the order of the folder.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return identity(trains[a]) < identity(trains[b]);
        });
        return order;
    };
    const std::vector<std::size_t> o = byIdentity(olds), n = byIdentity(news);
    Pairing pairing;
    std::vector<std::size_t> groupOld, groupNew;
    // Both orders are walked together as in a merge. With old identities A, B and new ones B, C
    // the groups are A against none, B against B, and none against C.
    for (std::size_t i = 0, j = 0; i < o.size() || j < n.size();) {
        groupOld.clear();
        groupNew.clear();
        // The smaller identity of the two fronts. The test of j comes first because news has no
        // front once it is used up; the loop's condition then promises an old one. next refers to
        // the train and not to a position, so it stays the same while i and j move on.
        const TrainSummary& next =
            j == n.size() || (i < o.size() && identity(olds[o[i]]) < identity(news[n[j]]))
                ? olds[o[i]]
                : news[n[j]];
        while (i < o.size() && identity(olds[o[i]]) == identity(next)) groupOld.push_back(o[i++]);
        while (j < n.size() && identity(news[n[j]]) == identity(next)) groupNew.push_back(n[j++]);
        pairGroup(olds, groupOld, news, groupNew, shared, pairing);
    }
    return pairing;
}

// The longest common run of stations of two transit lists: for each old
// transit, the new one it stands for, or -1.
std::vector<std::ptrdiff_t> alignStations(const std::vector<Transit>& a,
                                          const std::vector<Transit>& b) {
    const std::size_t n = a.size(), m = b.size();
    // at(i, j) is the length of the longest common sequence, gaps allowed, of the old transits
    // from i on and the new ones from j on. The extra row and column stay 0 and stand for an
    // exhausted list. The size is the product of the two lengths.
    std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return table[i * (m + 1) + j];
    };
    // Filled from the end, since each cell needs the ones below it and to its right. The test with
    // i-- stops at 0 without letting the unsigned index go negative.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = a[i].code == b[j].code ? at(i + 1, j + 1) + 1
                                              : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<std::ptrdiff_t> match(n, -1);
    // Follows the table from the start. For old A, B, C and new A, X, C: A is matched, B against X
    // is a tie and the old B is given up, then X is skipped and C matched, which gives 0, -1, 2.
    // The matches rise, which compareTransits relies on.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i].code == b[j].code) {
            match[i++] = static_cast<std::ptrdiff_t>(j++);
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

void addChange(TrainDifference& train, ChangeKind kind, std::string what, const Transit& at,
               std::string before, std::string after) {
    train.changes.push_back(
        {kind, std::move(what), at.code, at.name, std::move(before), std::move(after)});
}

// The changes of the transits, station by station.
void compareTransits(const std::vector<Transit>& before, const std::vector<Transit>& after,
                     TrainDifference& train) {
    const std::vector<std::ptrdiff_t> match = alignStations(before, after);
    std::vector<bool> matched(after.size());
    for (std::ptrdiff_t j : match)
        if (j >= 0) matched[static_cast<std::size_t>(j)] = true;
    // Moves forward only, because the matches rise; so each added transit is told once, at its
    // place among the others.
    std::size_t next = 0;  // the next new transit not yet told
    const auto tellAddedUpTo = [&](std::size_t end) {
        for (; next < end; ++next)
            if (!matched[next])
                addChange(train, ChangeKind::Stops, "aggiunta", after[next], "",
                          after[next].stopType);
    };
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Transit& was = before[i];
        // An old transit without a partner: its stop type is the value before, and nothing stands
        // after.
        if (match[i] < 0) {
            addChange(train, ChangeKind::Stops, "tolta", was, was.stopType, "");
            continue;
        }
        const auto j = static_cast<std::size_t>(match[i]);
        // The new transits standing before this match are told first. For the example of A, B, C
        // and A, X, C the order is: B removed, X added, then the fields of C.
        tellAddedUpTo(j);
        next = j + 1;
        const Transit& is = after[j];
        const auto compare = [&](ChangeKind kind, const char* what, const std::string& a,
                                 const std::string& b, bool asTime = false) {
            // The fields are compared as the files have them; times are put into readable form
            // only for telling.
            if (a != b)
                addChange(train, kind, what, is, asTime ? timeText(a) : a,
                          asTime ? timeText(b) : b);
        };
        compare(ChangeKind::Times, "arrivo", was.arrival, is.arrival, true);
        compare(ChangeKind::Times, "partenza", was.departure, is.departure, true);
        compare(ChangeKind::Stops, "tipo", was.stopType, is.stopType);
        compare(ChangeKind::Stops, "nome", was.name, is.name);
        compare(ChangeKind::Stops, "capoluogo", was.capital, is.capital);
        compare(ChangeKind::Contract, "tratta", was.stretch, is.stretch);
        compare(ChangeKind::Numbers, "numero in arrivo", was.arriving, is.arriving);
        compare(ChangeKind::Numbers, "numero in partenza", was.departing, is.departing);
        compare(ChangeKind::Distance, "metri", was.metres, is.metres);
    }
    // The new transits after the last match, or all of them when there was no old transit.
    tellAddedUpTo(after.size());
}

// The changes the first reading shows, and which trains need their
// transits read again.
void compareSummaries(const TrainSummary& a, const TrainSummary& b, const SharedDays& shared,
                      TrainDifference& train) {
    // These changes concern the train as a whole, so the station they carry is blank.
    const Transit none;
    const auto compare = [&](ChangeKind kind, const char* what, const std::string& x,
                             const std::string& y) {
        if (x != y) addChange(train, kind, what, none, x, y);
    };
    compare(ChangeKind::Category, "categoria", a.category, b.category);
    compare(ChangeKind::Contract, "contratto", a.contractFlag, b.contractFlag);
    compare(ChangeKind::Contract, "metri in contratto", a.contractMetres, b.contractMetres);
    compare(ChangeKind::Contract, "minuti in contratto", a.contractMinutes, b.contractMinutes);
    compare(ChangeKind::Times, "minuti", a.minutes, b.minutes);
    compare(ChangeKind::Numbers, "numeri", a.numbers, b.numbers);
    compare(ChangeKind::Distance, "metri", std::to_string(a.metres), std::to_string(b.metres));
    compare(ChangeKind::Stops, "relazione", a.relation, b.relation);
    // Days are kept as counts and short lists, not as entries in changes; settleKinds reads them
    // from here.
    train.days = dayChanges(a, b, shared);
}

// The sequence goes to the old side for a removed train and to the new side otherwise. For a
// changed train the caller passes the new summary and fills in oldSequence itself.
TrainDifference differenceOf(TrainStatus status, const TrainSummary& train) {
    TrainDifference d;
    d.status = status;
    d.number = train.number;
    d.origin = train.origin;
    d.destination = train.destination;
    d.relation = train.relation;
    (status == TrainStatus::Removed ? d.oldSequence : d.newSequence) = train.sequence;
    return d;
}

void settleKinds(TrainDifference& train) {
    // Going by the list of kinds puts each kind in once, in a fixed order, however many changes
    // there are. It appends, so it must run once per train, after the transits have been compared.
    for (ChangeKind kind : CHANGE_KINDS) {
        const bool changed =
            kind == ChangeKind::Days
                ? train.days.added + train.days.removed > 0
                : std::any_of(train.changes.begin(), train.changes.end(),
                              [&](const TrainChange& c) { return c.kind == kind; });
        if (changed) train.kinds.push_back(kind);
    }
}

// Train numbers of digits alone in their numeric order, before the others.
bool listedBefore(const TrainDifference& a, const TrainDifference& b) {
    const auto digitsOnly = [](const std::string& n) {
        return !n.empty() && n.find_first_not_of("0123456789") == std::string::npos;
    };
    const auto key = [&](const TrainDifference& d) {
        // false sorts before true, so numbers of digits come first. Among these the shorter goes
        // first and then the text decides: "99" before "100", which works because databaseNumber
        // removed leading zeros. Other numbers get length 0 and go by text alone. The sequences at
        // the end settle trains with the same identity.
        return std::make_tuple(!digitsOnly(d.number), digitsOnly(d.number) ? d.number.size() : 0,
                               std::string_view(d.number), std::string_view(d.origin),
                               std::string_view(d.destination), d.oldSequence, d.newSequence);
    };
    return key(a) < key(b);
}

SharedDays sharedDays(const Folder& before, const Folder& after, bool& differ) {
    SharedDays shared;
    // Set before the early return, so the caller has it even when a date gives no day. The texts
    // are compared, not the days.
    differ = before.side.periodStart != after.side.periodStart ||
             before.side.periodEnd != after.side.periodEnd;
    // Without all four days the range keeps its first 0 and last -1, which is empty: the loops
    // over the days do nothing.
    if (!before.firstDay || !before.lastDay || !after.firstDay || !after.lastDay) return shared;
    shared.oldStart = *before.firstDay;
    shared.newStart = *after.firstDay;
    // The later start and the earlier end. Old days 100 to 463 and new days 130 to 493 share 130
    // to 463; periods that do not meet give last below first.
    shared.first = std::max(*before.firstDay, *after.firstDay);
    shared.last = std::min(*before.lastDay, *after.lastDay);
    return shared;
}

}  // namespace

CommunicationDifference compareCommunications(const fs::path& oldFolder,
                                              const fs::path& newFolder) {
    const auto [before, after] = readFolders(oldFolder, newFolder);
    CommunicationDifference result;
    result.before = before.side;
    result.after = after.side;
    const SharedDays shared = sharedDays(before, after, result.periodsDiffer);
    // The range is reported only when it differs from the periods themselves and holds at least
    // one day.
    if (result.periodsDiffer && shared.last >= shared.first) {
        result.sharedFirst = shared.first;
        result.sharedLast = shared.last;
    }

    TransitsBySequence oldTransits, newTransits;
    // The Pairing returned lives as long as the loop, because its member pairs is bound directly
    // by the range.
    for (const auto& [o, n, equal] : pairTrains(before.trains, after.trains, shared).pairs) {
        if (o < 0) {
            result.trains.push_back(differenceOf(TrainStatus::New, after.trains[n]));
            continue;
        }
        const TrainSummary& was = before.trains[static_cast<std::size_t>(o)];
        if (n < 0) {
            result.trains.push_back(differenceOf(TrainStatus::Removed, was));
            continue;
        }
        // Equal trains do not enter the result.
        if (equal) continue;
        const TrainSummary& is = after.trains[static_cast<std::size_t>(n)];
        TrainDifference d = differenceOf(TrainStatus::Changed, is);
        d.oldSequence = was.sequence;
        compareSummaries(was, is, shared, d);
        // Asks for the details only when the digests differ. The brackets create an empty list
        // under the sequence, and that key is the request TransitReader looks for. Both maps get
        // their entries together, so testing one below is enough.
        if (was.transits.value() != is.transits.value()) {
            oldTransits[was.sequence];
            newTransits[is.sequence];
        }
        result.trains.push_back(std::move(d));
    }
    // The files are read again only if some train needs it, and once for all such trains rather
    // than once per train.
    if (!oldTransits.empty()) {
        TransitReader oldReader(oldFolder, oldTransits), newReader(newFolder, newTransits);
        readDeclaredFiles(oldReader);
        readDeclaredFiles(newReader);
    }
    // A second loop, because the transits are there only after all pairs have been seen. New and
    // removed trains have nothing to compare.
    for (TrainDifference& d : result.trains) {
        if (d.status != TrainStatus::Changed) continue;
        // The trains changed in their summary alone have no entry in the maps; find leaves it so,
        // and they go straight to settleKinds.
        const auto was = oldTransits.find(d.oldSequence);
        const auto is = newTransits.find(d.newSequence);
        if (was != oldTransits.end() && is != newTransits.end())
            compareTransits(was->second, is->second, d);
        settleKinds(d);
    }
    // The pairs came by identity as text, with equal ones first and leftovers last in each group;
    // this puts the list in the order for people.
    std::sort(result.trains.begin(), result.trains.end(), listedBefore);
    return result;
}

}  // namespace sarvello
