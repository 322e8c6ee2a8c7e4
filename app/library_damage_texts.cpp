/*
 * Holds the wording for a library that cannot be opened normally, one row per interface language,
 * and fills values into it. A caller picks a row by language code and then replaces the
 * placeholders {file}, {detail} and {date} one name at a time. The rows are positional, so a new
 * text must go into the same place in each of them, with its placeholders spelled the same.
 */
#include "app/library_damage_texts.h"

namespace tessel {
namespace {

// In the order of the interface languages, the default first.
const LibraryDamageTexts kTexts[] = {
    {"zh-CN", "Tesselview 无法打开媒体库", "媒体库已损坏", "这不是 Tesselview 的媒体库",
     "文件 {file} 无法使用：{detail}。",
     "文件 {file} 可以打开，但 SQLite 发现其中有损坏（{detail}）。视频、评分和标签可能缺失或有误。",
     "文件 {file} 属于其他程序（其中的表：{detail}）。Tesselview 不会改动它。",
     "有一份 {date} 的完好备份。恢复时，当前文件会改名留存，不会删除。", "没有可以恢复的完好备份。",
     "恢复 {date} 的备份", "按原样打开", "退出"},
    {"zh-TW", "Tesselview 無法開啟媒體庫", "媒體庫已損壞", "這不是 Tesselview 的媒體庫",
     "檔案 {file} 無法使用：{detail}。",
     "檔案 {file} 可以開啟，但 SQLite 發現其中有損壞（{detail}）。影片、評分和標籤可能遺失或有誤。",
     "檔案 {file} 屬於其他程式（其中的資料表：{detail}）。Tesselview 不會變更它。",
     "有一份 {date} 的完好備份。還原時，目前的檔案會改名保留，不會刪除。",
     "沒有可以還原的完好備份。", "還原 {date} 的備份", "按原樣開啟", "結束"},
    {"en", "Tesselview cannot open its library", "The library is damaged",
     "This is not a Tesselview library", "The file {file} cannot be used: {detail}.",
     "The file {file} opens, but SQLite finds damage in it ({detail}). Clips, ratings and tags "
     "may be missing or wrong.",
     "The file {file} belongs to another program (its tables: {detail}). Tesselview leaves it "
     "as it is.",
     "A good backup copy from {date} is at hand. Restoring it keeps the current file aside, "
     "renamed, not deleted.",
     "There is no good backup copy to restore.", "Restore the copy of {date}", "Open it as it is",
     "Quit"},
    {"ja", "Tesselview はライブラリを開けません", "ライブラリが破損しています",
     "これは Tesselview のライブラリではありません", "ファイル {file} は使用できません：{detail}。",
     "ファイル {file} は開けますが、SQLite が破損を検出しました（{detail}）。クリップ、評価、タグが"
     "欠けているか誤っている可能性があります。",
     "ファイル {file} は別のプログラムのものです（テーブル：{detail}）。Tesselview はこのファイルを"
     "変更しません。",
     "{date} の正常なバックアップがあります。復元すると、現在のファイルは削除されず、名前を変えて"
     "残されます。",
     "復元できる正常なバックアップはありません。", "{date} のバックアップを復元", "このまま開く",
     "終了"},
    {"ko", "Tesselview가 라이브러리를 열 수 없습니다", "라이브러리가 손상되었습니다",
     "Tesselview 라이브러리가 아닙니다", "파일 {file}을(를) 사용할 수 없습니다: {detail}.",
     "파일 {file}은(는) 열리지만 SQLite가 손상을 발견했습니다({detail}). 클립, 평점, 태그가 "
     "누락되었거나 잘못되었을 수 있습니다.",
     "파일 {file}은(는) 다른 프로그램의 파일입니다(테이블: {detail}). Tesselview는 이 파일을 "
     "변경하지 않습니다.",
     "{date}의 정상 백업이 있습니다. 복원하면 현재 파일은 삭제되지 않고 이름이 바뀌어 "
     "보관됩니다.",
     "복원할 정상 백업이 없습니다.", "{date} 백업 복원", "그대로 열기", "종료"},
};

}  // namespace

// The code must match exactly: "en" finds the English row, while "en-US" or an empty string falls
// back to the first row, zh-CN. The returned reference points into the static table, so it stays
// valid and needs no copy.
const LibraryDamageTexts& libraryDamageTexts(const std::string& language) {
    for (const auto& row : kTexts)
        if (language == row.language) return row;
    return kTexts[0];
}

// Works on its own copy of the text and replaces each occurrence; a name that does not occur
// leaves the text as it was. The search resumes behind the inserted value, so a file called
// "a{file}.db" is inserted once instead of being expanded again without end.
std::string fillIn(std::string text, const std::string& name, const std::string& value) {
    const std::string mark = "{" + name + "}";
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

}  // namespace tessel
