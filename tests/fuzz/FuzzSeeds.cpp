// fuzz-seeds FOLDER: writes the fuzzer's starting databases, small cuts of the
// generated sample timetable, so that each run starts from files every query
// reads rows from.
//   tiny.mdb      two trains and the rows that belong to them
//   small.mdb     six trains
//   edited.mdb    six trains, some rows deleted and some moved to other pages
//   long-memo.mdb two trains, one running vector long enough to leave the row
//   later.mdb     six trains as later Access versions keep them: calculated
//                 station names, extended dates, GUID, large number and
//                 multivalued columns in Treni
//   damaged-*.mdb six trains, each with one kind of damage the reader refuses

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <tuple>

#include "tests/support/JetDamage.h"
#include "tests/support/LaterKinds.h"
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

        const json later = sarvello::testing::withLaterKinds(cut(sample, 6));
        jet::writeDatabase(later, folder / "later.mdb");

        const json sound = sarvello::testing::damageBase(cut(sample, 6));
        const auto soundPath = folder / "sound.mdb";
        jet::writeDatabase(sound, soundPath);
        std::ostringstream bytes;
        bytes << std::ifstream(soundPath, std::ios::binary).rdbuf();
        std::filesystem::remove(soundPath);
        for (const auto& damage : sarvello::testing::jetDamages()) {
            sarvello::testing::JetBytes damaged{bytes.str()};
            damage.spoil(damaged, sound);
            std::ofstream(folder / ("damaged-" + std::string(damage.name) + ".mdb"),
                          std::ios::binary)
                << damaged.data;
        }
    } catch (const std::exception& e) {
        std::cerr << "fuzz-seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
