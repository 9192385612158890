#include <gtest/gtest.h>

#include <vector>

#include "cli/CliOptions.h"

using namespace sarvello::cli;

namespace {
ParsedCommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "sarvello-cli");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}
}  // namespace

TEST(CliOptions, ConversionWithEveryOption) {
    auto parsed = parse({"db.mdb", "out", "--passenger-category", "Regionale",
                         "--passenger-category=Forlì", "--include-non-passenger",
                         "--handle-number-changes", "--creation-date", "20111231", "--quiet"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const CliOptions& o = *parsed.options;
    EXPECT_EQ(o.mode, Mode::Convert);
    EXPECT_EQ(o.database, "db.mdb");
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(o.passengerCategories, (std::vector<std::string>{"Regionale", "Forlì"}));
    EXPECT_TRUE(o.includeNonPassenger && o.handleNumberChanges && o.quiet);
    ASSERT_TRUE(o.creationDate);
    EXPECT_EQ(static_cast<int>(o.creationDate->year()), 2011);
}

TEST(CliOptions, Defaults) {
    auto parsed = parse({"db.mdb", "out"});
    ASSERT_TRUE(parsed.options);
    EXPECT_FALSE(parsed.options->includeNonPassenger || parsed.options->handleNumberChanges);
    EXPECT_FALSE(parsed.options->creationDate);
    EXPECT_TRUE(parsed.options->passengerCategories.empty());
}

TEST(CliOptions, OtherModes) {
    EXPECT_EQ(parse({"--help"}).options->mode, Mode::Help);
    EXPECT_EQ(parse({"--version"}).options->mode, Mode::Version);
    auto list = parse({"--list-categories", "db.mdb"});
    ASSERT_TRUE(list.options);
    EXPECT_EQ(list.options->mode, Mode::ListCategories);
    EXPECT_EQ(list.options->database, "db.mdb");
}

TEST(CliOptions, UsageErrors) {
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"db.mdb"},
        {"db.mdb", "out", "extra"},
        {"db.mdb", "out", "--creation-date", "2011123"},
        {"db.mdb", "out", "--creation-date", "20110230"},
        {"db.mdb", "out", "--creation-date", "2011-12-31"},
        {"db.mdb", "out", "--no-such-option"},
        {"db.mdb", "out", "--passenger-category"},
        {"--list-categories"},
        {"--list-categories", "db.mdb", "out"},
        {"--list-categories", "db.mdb", "--passenger-category", "R"},
    };
    for (const auto& args : bad) {
        auto parsed = parse(args);
        EXPECT_FALSE(parsed.options) << (args.empty() ? "(none)" : args.back());
        EXPECT_FALSE(parsed.error.empty());
    }
}
