// Writes the two programs' manual pages, in Italian, into a folder:
//   sarvello-manpages FOLDER VERSION
// sarvello-cli.1 comes from the declarations its --help prints
// (cli/CliOptions.h), so that the page and the help cannot drift apart;
// sarvello.1 says what the desktop program asks for, in order.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"

namespace {

// Text as roff reads it: backslashes and minus signs kept, no line taken for
// a request.
std::string roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // \& prints nothing but moves the dot or apostrophe off the start of the line, where roff
        // would take it for a request: ".mdb" becomes "\&.mdb". The start of the text counts as a
        // line start too.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// Lines broken for a terminal, joined into one paragraph for roff to fill.
std::string paragraph(std::string_view lines) {
    std::string joined;
    // The line breaks must go before roff runs: it then sees a single line, and a dot that opened
    // one of the original lines is harmless in the middle. "a\nb\n" comes out as "a b" and one
    // newline.
    for (char c : lines) joined += c == '\n' ? ' ' : c;
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return roff(joined) + "\n";
}

// The title line and the NOME section that open both pages. The section keeps the form "name \-
// summary" on one line, which is what whatis and apropos index. Only the letters a to z are
// raised, so sarvello-cli gives SARVELLO\-CLI.
std::string header(const std::string& name, const std::string& version,
                   const std::string& summary) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ".TH " + roff(upper) + " 1 \"\" \"Sarvello " + version + "\" \"Comandi utente\"\n" +
           ".SH NOME\n" + roff(name) + " \\- " + roff(summary) + "\n";
}

// Takes the usage lines, description, options and exit status from helpParts; only the summary and
// the section titles are written here. Each piece must end its line, because roff recognizes a
// request only at the start of one.
std::string cliPage(const std::string& version) {
    const sarvello::cli::HelpParts parts = sarvello::cli::helpParts();
    std::string page = header("sarvello-cli", version,
                              "converte l'orario di un database VIMO nella comunicazione Comvex, "
                              "da riga di comando");
    page += ".SH SINOSSI\n";
    // Without .br, roff would fill several usage lines into one paragraph.
    for (const std::string& usage : parts.usage) page += ".B " + roff(usage) + "\n.br\n";
    page += ".SH DESCRIZIONE\n" + paragraph(parts.description);
    page += ".SH OPZIONI\n";
    for (const sarvello::cli::OptionHelp& option : parts.options) {
        page += ".TP\n";
        // .BI sets its arguments in bold and italic by turns. An option --out with value FILE
        // gives .BI "\-\-out " FILE, where the quotes keep the space between the two.
        page += option.value.empty()
                    ? ".B " + roff(option.name)
                    : ".BI \"" + roff(option.name) + " \" " + roff(option.value);
        page += "\n" + paragraph(option.help);
    }
    page += ".SH \"STATO DI USCITA\"\n" + paragraph(parts.exitStatus);
    page += ".SH \"VEDERE ANCHE\"\n.BR sarvello (1)\n";
    return page;
}

// Unlike cliPage, this text is written by hand, so a change in what the desktop program asks or
// does must be carried over here.
std::string desktopPage(const std::string& version) {
    std::string page = header("sarvello", version,
                              "converte l'orario di un database VIMO nella comunicazione Comvex");
    page += ".SH SINOSSI\n.B sarvello\n";
    page += ".SH DESCRIZIONE\n" +
            paragraph("Il programma con finestra: una conversione per ogni avvio. Chiede il "
                      "database VIMO (file JET .mdb/.mde) e lo legge, mostrando a ogni passo che "
                      "cosa sta estraendo; chiede quali categorie di treni hanno servizio "
                      "Passeggeri, come trattare i cambi numero e se includere i treni non "
                      "Passeggeri; chiede in quale cartella scrivere, vi scrive i file della "
                      "comunicazione Comvex e dice se la generazione è riuscita.");
    page += ".PP\n" +
            paragraph("I file della comunicazione già presenti nella cartella vengono sostituiti "
                      "tutti insieme, solo quando i nuovi sono completi; una generazione non "
                      "riuscita lascia la cartella com'era.");
    page += ".PP\n" +
            paragraph("Non ha opzioni proprie; per convertire da uno script si usa "
                      "sarvello-cli.");
    // This line does not pass through roff(), so the hyphen is escaped by hand.
    page += ".SH \"VEDERE ANCHE\"\n.BR sarvello\\-cli (1)\n";
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: sarvello-manpages CARTELLA VERSIONE\n";
        return 2;
    }
    const std::string folder = argv[1], version = argv[2];
    // Both texts are built before any file is opened. The folder must already exist, as opening a
    // stream does not create it.
    const std::pair<const char*, std::string> pages[] = {
        {"sarvello-cli.1", cliPage(version)},
        {"sarvello.1", desktopPage(version)},
    };
    for (const auto& [name, text] : pages) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
        // The flush brings out write errors that buffering would hide until the stream closes. A
        // file that could not be opened is caught here as well, its stream having failed already.
        // If the second page fails, the first stays written.
        if (!out.flush()) {
            std::cerr << "sarvello-manpages: impossibile scrivere " << folder << "/" << name
                      << "\n";
            return 1;
        }
    }
    return 0;
}
