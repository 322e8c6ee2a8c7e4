/*
 * Checks the library file before start-up goes on and, when it is not usable, lets the user decide
 * what happens. The check and the search for a backup copy run once. Their results are turned into
 * a question whose buttons and choices share one index, so the dialog's answer picks the action. A
 * failed restore leads to a second question without the copy.
 */
#include "app/library_startup_check.h"

#include "app/library_damage_texts.h"
#include "app/native_choice_dialog.h"
#include "core/log.h"

namespace tessel {
namespace {

using Kind = LibraryCondition::Kind;

// These texts go to the log and to fatal(), so they stay the same whatever language the dialog
// uses.
std::string whatWasFound(const LibraryCondition& condition) {
    switch (condition.kind) {
        case Kind::Damaged:
            return "Library is damaged: " + condition.detail;
        case Kind::Foreign:
            return "Library holds another program's tables: " + condition.detail;
        default:
            return "Library cannot be used: " + condition.detail;
    }
}

}  // namespace

LibraryQuestion libraryQuestion(const LibraryCondition& condition, const BackupCopy& copy,
                                const std::string& fileName, const std::string& language) {
    const LibraryDamageTexts& t = libraryDamageTexts(language);
    LibraryQuestion question;
    const char* body = t.unusableBody;
    question.heading = t.unusableHeading;
    if (condition.kind == Kind::Damaged) {
        question.heading = t.damagedHeading;
        body = t.damagedBody;
    } else if (condition.kind == Kind::Foreign) {
        question.heading = t.foreignHeading;
        body = t.foreignBody;
    }
    // The detail goes in last: a "{file}" that happens to stand in it is left as it is.
    question.text = fillIn(fillIn(body, "file", fileName), "detail", condition.detail) + "\n\n";
    const std::string date = copy.path.empty() ? "" : backupDateText(copy.madeAt);
    if (!copy.path.empty()) {
        question.text += fillIn(t.copyAtHand, "date", date);
        // Each choice is pushed together with its button, in the same order; a push to one list
        // alone would make later buttons trigger the wrong action.
        question.choices.push_back(LibraryChoice::Restore);
        question.buttons.push_back(fillIn(t.restore, "date", date));
    } else {
        question.text += t.noCopy;
    }
    // Only a file that opens can be used as it is; the user's word for it.
    if (condition.kind == Kind::Damaged) {
        question.choices.push_back(LibraryChoice::OpenAsItIs);
        question.buttons.push_back(t.openAsItIs);
    }
    question.choices.push_back(LibraryChoice::Quit);
    question.buttons.push_back(t.quit);
    return question;
}

std::optional<std::string> checkLibraryAtStart(const std::string& dataDir,
                                               const std::string& language) {
    const std::string path = dataDir + "/tessel.db";
    const LibraryCondition condition = checkLibraryFile(path);
    if (condition.kind == Kind::Usable) return std::nullopt;
    BackupCopy copy = newestGoodCopy(backupFolder(dataDir));
    // Runs at most twice: after a failed restore the copy is empty, and both choices then left end
    // the loop.
    while (true) {
        const LibraryQuestion question = libraryQuestion(condition, copy, "tessel.db", language);
        const int answer = askNativeChoice({question.heading, question.text, question.buttons});
        // A negative answer, from a closed window or no display, counts as Quit. Otherwise the
        // meaning of an index depends on the question: on a damaged library, 1 is OpenAsItIs with
        // a copy at hand, but Quit without one.
        const LibraryChoice choice =
            answer < 0 ? LibraryChoice::Quit : question.choices[static_cast<size_t>(answer)];
        if (choice == LibraryChoice::OpenAsItIs) {
            logLine(whatWasFound(condition) + "; opened as it is");
            return std::nullopt;
        }
        if (choice == LibraryChoice::Quit) {
            if (condition.kind == Kind::Unusable) return condition.detail;
            fatal(whatWasFound(condition));
        }
        // Only Restore gets this far, and it is offered only when copy.path is not empty.
        auto restored = restoreBackupCopy(copy, path, BackupClock::now());
        if (restored) {
            logLine(whatWasFound(condition));
            logLine(
                "Library restored from " + copy.path +
                (restored.value.empty() ? "" : "; the file that was there is " + restored.value));
            return std::nullopt;
        }
        // Asked again, without the copy that could not be put in place.
        logLine("Library restore failed: " + *restored.error);
        copy = {};
    }
}

}  // namespace tessel
