// fuzz-seeds FOLDER: writes the fuzzer's starting databases, small cuts of the
// generated sample timetable, so that each run starts from files every query
// reads rows from.
//   tiny.mdb      two trains and the rows that belong to them
//   small.mdb     six trains
//   edited.mdb    six trains, some rows deleted and some moved to other pages
//   long-memo.mdb two trains, one running vector long enough to leave the row

#include <filesystem>
#include <iostream>

#include "tools/generator/TimetableGenerator.h"
#include "tools/jet/JetWriter.h"

namespace {

using nlohmann::json;

// Keeps the first `trains` trains and the rows that belong to them.
json cut(const json& sample, std::size_t trains) {
    const json& treni = sample["tables"]["Treni"]["rows"];
    return sarvello::generator::keepTrains(
        sample, json(treni.begin(),
                     treni.begin() + static_cast<std::ptrdiff_t>(std::min(trains, treni.size()))));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz-seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const json sample = sarvello::generator::sampleTimetable();
    try {
        jet::writeDatabase(cut(sample, 2), folder / "tiny.mdb");
        jet::writeDatabase(cut(sample, 6), folder / "small.mdb");

        json edited = cut(sample, 6);
        for (const char* table : {"Treni", "Transiti", "VettoriCircola"}) {
            edited["tables"][table]["deleted"] = json::array({0});
            edited["tables"][table]["overflow"] = json::array({1});
        }
        jet::writeDatabase(edited, folder / "edited.mdb");

        json longMemo = cut(sample, 2);
        std::string& vector =
            longMemo["tables"]["VettoriCircola"]["rows"][0][1].get_ref<std::string&>();
        while (vector.size() < 6000) vector += vector;
        jet::writeDatabase(longMemo, folder / "long-memo.mdb");
    } catch (const std::exception& e) {
        std::cerr << "fuzz-seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
