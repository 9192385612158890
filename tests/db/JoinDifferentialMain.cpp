// join-differential DATABASE|FOLDER...: the hash join against the engine's own
// loops over each database (every file of a folder), for the queries' own
// statements and joins in other shapes. Prints each difference; exit status 1
// when there is one.

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "JoinDifferential.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> databases;
    for (int i = 1; i < argc; ++i) {
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::directory_iterator(argv[i]))
                if (entry.is_regular_file()) databases.push_back(entry.path());
        } else {
            databases.emplace_back(argv[i]);
        }
    }
    std::sort(databases.begin(), databases.end());
    const auto statements = sarvello::testing::joinedStatements();
    std::size_t differences = 0;
    long hashJoined = 0;
    for (const fs::path& database : databases) {
        const auto comparison = sarvello::testing::compareJoins(database, statements);
        for (const std::string& line : comparison.differences) std::cout << line << '\n';
        differences += comparison.differences.size();
        hashJoined += comparison.hashJoined;
    }
    std::cout << "join-differential: " << databases.size() << " databases, " << hashJoined
              << " statements answered by the hash join, " << differences << " differences\n";
    return differences == 0 ? 0 : 1;
}
