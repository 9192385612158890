// jetwrite INPUT.json OUTPUT.mdb: writes the database that the JSON describes.

#include <fstream>
#include <iostream>

#include "tools/jet/JetWriter.h"

// Exits with 2 for a wrong command line, 1 when reading or writing fails and 0 on success, so that
// a script can tell them apart.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: jetwrite INPUT.json OUTPUT.mdb\n";
        return 2;
    }
    const std::filesystem::path input = argv[1];
    const std::filesystem::path output = argv[2];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "jetwrite: cannot open " << input.string() << "\n";
        return 1;
    }
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        std::cerr << "jetwrite: " << input.string() << " is not valid JSON: " << e.what() << "\n";
        std::error_code ec;
        // Bad JSON also removes any file at the output path, while an input that cannot be opened
        // leaves it alone. The error_code form does not throw.
        std::filesystem::remove(output, ec);
        return 1;
    }
    try {
        jet::writeDatabase(description, output);
    } catch (const std::exception& e) {
        std::cerr << "jetwrite: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
