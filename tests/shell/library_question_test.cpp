// The start-up dialog's question about a library that cannot be used as it
// is: which choices each finding offers, in each language.
#include <gtest/gtest.h>

#include "app/library_damage_texts.h"
#include "app/library_startup_check.h"

namespace tessel {
namespace {

using Kind = LibraryCondition::Kind;
using Choice = LibraryChoice;

const char* kLanguages[] = {"zh-CN", "zh-TW", "en", "ja", "ko"};

// The date is parsed from the same file name as in the path, so the copy looks like one found in
// the backup folder.
BackupCopy aCopy() {
    BackupCopy copy;
    copy.path = "/data/backups/tessel-2027-01-03-120000.db";
    parseBackupFileName("tessel-2027-01-03-120000.db", &copy.madeAt);
    return copy;
}

TEST(LibraryQuestion, EachFindingOffersItsChoicesWithTheCopyFirstWhenThereIsOne) {
    struct Case {
        Kind kind;
        bool copy;
        std::vector<Choice> choices;
    };
    // Opening as it is goes only with Damaged. Unusable and Foreign offer the same choices as each
    // other, and without a copy they leave nothing but Quit.
    const std::vector<Case> cases = {
        {Kind::Unusable, true, {Choice::Restore, Choice::Quit}},
        {Kind::Unusable, false, {Choice::Quit}},
        {Kind::Foreign, true, {Choice::Restore, Choice::Quit}},
        {Kind::Foreign, false, {Choice::Quit}},
        {Kind::Damaged, true, {Choice::Restore, Choice::OpenAsItIs, Choice::Quit}},
        {Kind::Damaged, false, {Choice::OpenAsItIs, Choice::Quit}},
    };
    for (const Case& c : cases) {
        // A BackupCopy with an empty path stands for no copy at hand.
        const LibraryQuestion q =
            libraryQuestion({c.kind, "why"}, c.copy ? aCopy() : BackupCopy{}, "tessel.db", "en");
        EXPECT_EQ(q.choices, c.choices) << static_cast<int>(c.kind) << c.copy;
        // Buttons and choices belong together by position, so a label without its choice would
        // shift the meaning of those after it.
        EXPECT_EQ(q.buttons.size(), q.choices.size());
        EXPECT_NE(q.text.find("why"), std::string::npos);
    }
    // The whole text is compared once, in English, to show the placeholders filled in: 120000 in
    // the file name becomes 12:00, without seconds.
    const LibraryQuestion damaged =
        libraryQuestion({Kind::Damaged, "Page 7: btreeInitPage() returns error code 11"}, aCopy(),
                        "tessel.db", "en");
    EXPECT_EQ(damaged.heading, "The library is damaged");
    EXPECT_EQ(damaged.buttons,
              (std::vector<std::string>{"Restore the copy of 2027-01-03 12:00", "Open it as it is",
                                        "Quit"}));
    EXPECT_EQ(damaged.text,
              "The file tessel.db opens, but SQLite finds damage in it (Page 7: btreeInitPage() "
              "returns error code 11). Clips, ratings and tags may be missing or wrong.\n\n"
              "A good backup copy from 2027-01-03 12:00 is at hand. Restoring it keeps the current "
              "file aside, renamed, not deleted.");
}

TEST(LibraryQuestion, EveryLanguageHasItsOwnTextsWithTheirPlaceholders) {
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const LibraryDamageTexts& t = libraryDamageTexts(language);
        // An unknown code falls back to another language's texts, so the entry's own code proves
        // that this language really has one.
        EXPECT_STREQ(t.language, language);
        // A translation that drops a placeholder would still read well but would hide which file
        // is meant or what was found.
        for (const char* body : {t.unusableBody, t.damagedBody, t.foreignBody}) {
            EXPECT_NE(std::string(body).find("{file}"), std::string::npos);
            EXPECT_NE(std::string(body).find("{detail}"), std::string::npos);
        }
        EXPECT_NE(std::string(t.copyAtHand).find("{date}"), std::string::npos);
        EXPECT_NE(std::string(t.restore).find("{date}"), std::string::npos);
        // Catches labels left in English. The loop goes over pointers to members, so a new heading
        // or label has to be added to it by hand.
        if (std::string(language) != "en") {
            const LibraryDamageTexts& en = libraryDamageTexts("en");
            for (auto member : {&LibraryDamageTexts::unusableHeading, &LibraryDamageTexts::damagedHeading,
                                &LibraryDamageTexts::foreignHeading, &LibraryDamageTexts::noCopy,
                                &LibraryDamageTexts::openAsItIs, &LibraryDamageTexts::quit})
                EXPECT_STRNE(t.*member, en.*member);
        }
    }
    // Another code speaks the default language.
    EXPECT_STREQ(libraryDamageTexts("fr").language, "zh-CN");
    // With no copy and an unusable file, Quit is the only button, here under its Japanese label.
    EXPECT_EQ(libraryQuestion({Kind::Unusable, "x"}, {}, "tessel.db", "ja").buttons,
              std::vector<std::string>{"終了"});
}

}  // namespace
}  // namespace tessel
