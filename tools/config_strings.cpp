// Builds and checks the ConfigStrings block. Called by the self-extractor
// assembly with the texts of the command line.
#include "config_strings.h"

#include "engine/header_block.h"

namespace {

// The limits in characters, without the NUL, of the fields that the stub
// loads the entries into; entry 1 is read past and has no limit of its own.
struct ConfigEntryRule {
    const char* option;
    std::size_t limit;
};
const std::size_t NoLimit = ~std::size_t(0);
const ConfigEntryRule ConfigEntryRules[ConfigEntryCount] = {
    {"--folder", 260},   // TargetFolder
    {"--unused", NoLimit},
    {"--startup", 513},  // StartupText, 514 bytes
    {"--title", 64},     // Title, 65 bytes
    {"--info", 511},     // InfoText, 512 bytes
};

}  // namespace

bool AnyConfigGiven(const ConfigTexts& texts) {
    for (const auto& e : texts.entry)
        if (e) return true;
    return false;
}

Bytes BuildConfigStrings(const ConfigTexts& texts) {
    Bytes block;
    for (int i = 0; i < ConfigEntryCount; i++) {
        const std::string text = texts.entry[i].value_or("");
        const ConfigEntryRule& rule = ConfigEntryRules[i];
        if (text.size() > rule.limit)
            Refuse(std::string(rule.option) + " text is " + std::to_string(text.size()) +
                   " characters; the limit is " + std::to_string(rule.limit));
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0);
    }
    if (block.size() > ConfigStringsLimit)
        Refuse("the configuration strings take " + std::to_string(block.size()) +
               " bytes; the limit is " + std::to_string(ConfigStringsLimit));
    return block;
}
