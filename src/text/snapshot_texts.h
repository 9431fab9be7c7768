#pragma once

// What a snapshot's event and note say, in the language on show. The records
// keep both language-neutral (the words below under `stored`, which other
// tools and older records read); the History shows them through these.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/texts.h"

namespace corvane {

// A text the records store and what it says in either language.
struct StoredText {
    std::string_view stored;
    TextPair shown;
};

// The events, by the name the records keep.
inline constexpr std::array<StoredText, 7> kSnapshotEventTexts{{
    {"read", {"读取", "read"}},
    {"before-write", {"写入前", "before-write"}},
    {"after-write", {"写入后", "after-write"}},
    {"opened", {"打开文件", "opened"}},
    {"saved", {"保存文件", "saved"}},
    {"closed", {"关闭窗口", "closed"}},
    {"before-auto-tune", {"自动调试前", "before-auto-tune"}},
}};

// The notes the tool writes itself; any other note (a file's path) is shown as kept.
inline constexpr StoredText kNoteVerified{"verified: the radio holds what was written",
                                          {"已校验：对讲机中的数据与写入的一致",
                                           "verified: the radio holds what was written"}};
inline constexpr StoredText kNoteNotVerified{
    "NOT verified: the radio differs from what was written",
    {"未通过校验：对讲机中的数据与写入的不一致",
     "NOT verified: the radio differs from what was written"}};
// A before-write backup whose write never began.
inline constexpr StoredText kNoteWriteCancelled{
    "write cancelled: nothing was written to the radio",
    {"写入已取消：未向对讲机写入任何数据", "write cancelled: nothing was written to the radio"}};
inline constexpr StoredText kNoteWriteStopped{
    "write stopped before it began: nothing was written to the radio",
    {"写入在开始前已停止：未向对讲机写入任何数据",
     "write stopped before it began: nothing was written to the radio"}};

// A stored event or note in the language; one it does not know, as stored.
std::string SnapshotEventText(std::string_view stored, std::uint8_t languageId);
std::string SnapshotNoteText(std::string_view stored, std::uint8_t languageId);

}  // namespace corvane
