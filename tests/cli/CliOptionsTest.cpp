/*
 * Hands argument lists to parseCommandLine and compares what comes back: the options when the line
 * is accepted, the Italian error text when it is not. The tests that parse go through parse(),
 * which puts a program name in front as a real command line has. Paths such as db.mdb are plain
 * strings that no test creates, so parsing has to succeed without looking at the disk. The help
 * text is tested apart, against the table of communication files.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cli/CliOptions.h"
#include "writers/CommunicationWriters.h"

using namespace sarvello;
using namespace sarvello::cli;

namespace {
// Takes the list by value because it adds to it. The array of pointers is gone when this returns,
// while the literals they point to stay.
ParsedCommandLine parse(std::vector<const char*> args) {
    // Element 0 of argv is the program name; without it the first real argument would stand in
    // that place.
    args.insert(args.begin(), "sarvello-cli");
    // No null pointer follows the last argument here, unlike in main, so the parser has to go by
    // the count.
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}
}  // namespace

TEST(CliOptions, ConversionWithEveryOption) {
    // Both spellings of a valued option, with a space and with an equals sign, are mixed on
    // purpose; the repeated category must keep the order given.
    auto parsed = parse({"db.mdb", "out", "--passenger-category", "Regionale",
                         "--passenger-category=Forlì", "--include-non-passenger",
                         "--handle-number-changes", "--creation-date", "20111231", "--quiet",
                         "--report", "resoconto.json"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const CliOptions& o = *parsed.options;
    EXPECT_EQ(o.mode, Mode::Convert);
    EXPECT_EQ(o.database, "db.mdb");
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(o.passengerCategories, (std::vector<std::string>{"Regionale", "Forlì"}));
    EXPECT_TRUE(o.includeNonPassenger && o.handleNumberChanges && o.quiet);
    EXPECT_EQ(o.reportFile, "resoconto.json");
    // Fatal, because the next line reads through the optional.
    ASSERT_TRUE(o.creationDate);
    EXPECT_EQ(static_cast<int>(o.creationDate->year()), 2011);
}

TEST(CliOptions, Defaults) {
    auto parsed = parse({"db.mdb", "out"});
    ASSERT_TRUE(parsed.options);
    EXPECT_FALSE(parsed.options->includeNonPassenger || parsed.options->handleNumberChanges);
    // Without the option the date stays unset: the parser does not fill in today, and whoever uses
    // the options has to handle its absence.
    EXPECT_FALSE(parsed.options->creationDate);
    EXPECT_TRUE(parsed.options->passengerCategories.empty());
}

TEST(CliOptions, OtherModes) {
    // The two paths a conversion requires are not asked for here.
    EXPECT_EQ(parse({"--help"}).options->mode, Mode::Help);
    EXPECT_EQ(parse({"--version"}).options->mode, Mode::Version);
    auto list = parse({"--list-categories", "db.mdb"});
    ASSERT_TRUE(list.options);
    // In this mode the single path goes to the database, where a conversion would complain that
    // the output folder is missing.
    EXPECT_EQ(list.options->mode, Mode::ListCategories);
    EXPECT_EQ(list.options->database, "db.mdb");
    // Given together, --help wins over --version, and both over the others.
    EXPECT_EQ(parse({"--version", "--help"}).options->mode, Mode::Help);
    EXPECT_EQ(parse({"--list-categories", "db.mdb", "--version"}).options->mode, Mode::Version);
    // The date "x" would be a usage error by itself, so a request for help has to win over a wrong
    // value too.
    EXPECT_EQ(parse({"db.mdb", "out", "--creation-date", "x", "-h"}).options->mode, Mode::Help);
}

TEST(CliOptions, HelpCountsTheFilesAndAlignsEveryLine) {
    const std::string help = helpText();
    // The count is taken from the table itself, so a new communication file needs no change here,
    // but a number typed into the help text would fail.
    EXPECT_NE(help.find("comunicazione Comvex: " + std::to_string(COMMUNICATION_FILES.size()) +
                        " file scritti"),
              std::string::npos);
    // The descriptions start at column 30: 2 spaces, 20 characters of option name, a space, TESTO
    // and 2 spaces. The continuation line is indented by the same 30.
    EXPECT_NE(help.find("\n  --passenger-category TESTO  categoria con servizio Passeggeri "
                        "(ripetibile),\n                              scritta come nel database\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n  --quiet                     nessuna riga"), std::string::npos);
}

TEST(CliOptions, UsageErrorsAreToldInItalian) {
    // Each case holds the arguments after the program name and the whole message expected. The
    // last cases also fix an order: with --list-categories, an empty date gets that mode's message
    // and not the one about dates. "20110230" has eight digits but names no real day, so counting
    // digits is not enough.
    const struct {
        std::vector<const char*> args;
        std::string error;
    } cases[] = {
        {{}, "occorrono il DATABASE e la CARTELLA di uscita"},
        {{"db.mdb"}, "occorrono il DATABASE e la CARTELLA di uscita"},
        {{"db.mdb", "out", "extra"}, "troppi argomenti"},
        {{"db.mdb", "out", "--creation-date", "2011123"},
         "--creation-date vuole una data AAAAMMGG valida, non \"2011123\""},
        {{"db.mdb", "out", "--creation-date", "20110230"},
         "--creation-date vuole una data AAAAMMGG valida, non \"20110230\""},
        {{"db.mdb", "out", "--creation-date", "2011-12-31"},
         "--creation-date vuole una data AAAAMMGG valida, non \"2011-12-31\""},
        // An empty value is a value, not today.
        {{"db.mdb", "out", "--creation-date", ""},
         "--creation-date vuole una data AAAAMMGG valida, non \"\""},
        {{"db.mdb", "out", "--creation-date="}, "--creation-date vuole un valore"},
        {{"db.mdb", "out", "--creation-date"}, "--creation-date vuole un valore"},
        {{"db.mdb", "out", "--creation-date", "20110101", "--creation-date", "20110102"},
         "--creation-date può essere data una volta sola"},
        {{"db.mdb", "out", "--no-such-option"}, "argomento non previsto: --no-such-option"},
        {{"db.mdb", "out", "-x", "--bogus"}, "argomenti non previsti: -x --bogus"},
        {{"db.mdb", "out", "--passenger-category"}, "--passenger-category vuole un valore"},
        // A flag takes no value, not even one that reads as yes or no.
        {{"db.mdb", "out", "--quiet=forse"}, "--quiet non vuole un valore"},
        {{"db.mdb", "out", "--quiet=no"}, "--quiet non vuole un valore"},
        {{"db.mdb", "out", "--quiet=true"}, "--quiet non vuole un valore"},
        {{"db.mdb", "out", "--quiet="}, "--quiet non vuole un valore"},
        {{"db.mdb", "out", "--include-non-passenger=false"},
         "--include-non-passenger non vuole un valore"},
        {{"db.mdb", "out", "--handle-number-changes=0"},
         "--handle-number-changes non vuole un valore"},
        {{"--list-categories=db.mdb"}, "--list-categories non vuole un valore"},
        {{"--help=1"}, "--help non vuole un valore"},
        {{"--list-categories"}, "--list-categories vuole soltanto il percorso del DATABASE"},
        {{"--list-categories", "db.mdb", "out"},
         "--list-categories vuole soltanto il percorso del DATABASE"},
        {{"--list-categories", "db.mdb", "--passenger-category", "R"},
         "--list-categories vuole soltanto il percorso del DATABASE"},
        {{"--list-categories", "db.mdb", "--creation-date", ""},
         "--list-categories vuole soltanto il percorso del DATABASE"},
        {{"db.mdb", "out", "--report", ""}, "--report vuole il percorso del file del resoconto"},
        {{"--list-categories", "db.mdb", "--report", "r.json"},
         "--list-categories vuole soltanto il percorso del DATABASE"},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.args);
        // A refused line must yield no options at all, so a caller can't go on with half of them;
        // the expected message labels the case that fails.
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CliOptions, AfterTheEndOfOptionsAnEqualsSignIsAPath) {
    // Without the "--" before it, "--quiet=no" is refused as a flag given a value; after it, the
    // same text is the second path.
    auto parsed = parse({"db.mdb", "--", "--quiet=no"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->outputDir, "--quiet=no");
    EXPECT_FALSE(parsed.options->quiet);
}
