#pragma once

// The bilingual texts of the user interface: the numbered string table and the
// caption tables that Refreshface, the message boxes, the port dialog and the
// about box read. Every text is UTF-8 and exact: leading and trailing blanks
// and the access-key ampersands are part of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"

namespace corvane {

// A text in both languages.
struct TextPair {
    std::string_view zh;
    std::string_view en;
};

// Chinese when languageId is 1, English for every other value.
constexpr std::string_view Pick(const TextPair& pair, std::uint8_t languageId) {
    return languageId == 1 ? pair.zh : pair.en;
}

// ---- Numbered string table ----

// Base numbers of the rows the program looks up. A text is stored in English
// at its base number and in Chinese at base + 1000.
namespace res {
inline constexpr int MenuFile = 1001;
inline constexpr int MenuFileNew = 1002;
inline constexpr int MenuFileOpen = 1003;
inline constexpr int MenuFileSave = 1004;
inline constexpr int MenuFileSaveAs = 1005;
inline constexpr int MenuFileExit = 1008;
inline constexpr int MenuProgramRead = 1021;
inline constexpr int MenuProgramWrite = 1022;
inline constexpr int MenuSetup = 1027;
inline constexpr int MenuSetupCom = 1028;
inline constexpr int MenuLanguage = 1029;
inline constexpr int MenuHelp = 1041;
inline constexpr int MenuHelpAbout = 1043;
inline constexpr int MenuLanguageEnglish = 1181;
inline constexpr int MenuLanguageChinese = 1182;
inline constexpr int IncorrectFileType = 1319;
inline constexpr int CheckConnection = 1331;
inline constexpr int ReadingCompleted = 1332;
inline constexpr int WritingCompleted = 1333;
}  // namespace res

// One row of the string table, both languages under the base number.
struct ResRow {
    int base;
    TextPair text;
};

inline constexpr std::array<ResRow, 19> kResStrings{{
    {res::MenuFile, {" 文件(&F)", " &File"}},
    {res::MenuFileNew, {" 新建(&N)", "&New"}},
    {res::MenuFileOpen, {" 打开(&O)", "&Open"}},
    {res::MenuFileSave, {" 保存(&S)", "&Save"}},
    {res::MenuFileSaveAs, {"另存为(&A)", "Save &As"}},
    {res::MenuFileExit, {" 退出(&X)", "E&xit"}},
    {res::MenuProgramRead, {"从对讲机读取数据(&R)", "&Read from Radio"}},
    {res::MenuProgramWrite, {"向对讲机写入数据(&W)", "&Write to Radio"}},
    {res::MenuSetup, {" 设置(&S)", "   &Setup"}},
    {res::MenuSetupCom, {"通信端口(&C)", "&Communication Port"}},
    {res::MenuLanguage, {" 语言(&L)", "   &Language "}},
    {res::MenuHelp, {" 帮助(&H)", "   &Help"}},
    {res::MenuHelpAbout, {"关于...(&A)", "&About..."}},
    {res::MenuLanguageEnglish, {"英文", "English"}},
    {res::MenuLanguageChinese, {"中文", "Chinese"}},
    {res::IncorrectFileType, {"文件类型不正确。", "Incorrect File Type."}},
    {res::CheckConnection, {"检测连接。重试或取消？", "Check Connection. Retry or Cancel?"}},
    {res::ReadingCompleted, {"成功读完！", "Reading completed!"}},
    {res::WritingCompleted, {"成功写完！", "Writing completed!"}},
}};

// The text stored under a full number (English 1001..1999, Chinese 2001..2999);
// nothing when the table has no such row.
std::optional<std::string_view> LoadResString(int number);

// The text of `base` in a language: the row languageId * 1000 + base, or the
// English row at `base` when that number is not in the table (a language other
// than 0 and 1). An unknown base, or one outside 1001..1999, gives an empty text.
std::string_view ResString(int base, std::uint8_t languageId);

// ---- Window caption ----

inline constexpr std::string_view kWindowCaption = "Corvane Tune";

// ---- Function tree ----

struct TreeText {
    std::string_view key;
    TextPair text;
};

// Node texts by node key, in the order the nodes are created.
inline constexpr std::array<TreeText, 14> kTreeTexts{{
    {"Root", {"Corvane 电调", "Corvane Tune"}},
    {"Freq", {"频段选择和旋钮", "FreqSet & Knob"}},
    {"FS", {"发射", "TX"}},
    {"A1", {"收发频偏校准", "Freq Deviation Calibration"}},
    {"A2", {"高功率", "High Power"}},
    {"A3", {"低功率", "Low Power"}},
    {"A4", {"数字调制频偏", "Digital Deviation"}},
    {"JS", {"接收", "RX"}},
    {"B2", {"音量", "Volume"}},
    {"B3", {"SQ", "SQ"}},
    {"B5", {"话音频偏(宽带)", "VoiceSwing(Wide)"}},
    {"B6", {"话音频偏(窄带)", "VoiceSwing(Narrow)"}},
    {"B7", {"QT/DQT频偏", "QT/DQT Deviation"}},
    {"B8", {"1846发射功率和数字回音", "1846 Power & Digital Echo"}},
}};

const TextPair* FindTreeText(std::string_view key);

// ---- Band grid GridFreqSet ----

struct GridHeaderText {
    int row;
    int column;
    TextPair text;
};

inline constexpr std::array<GridHeaderText, 3> kGridHeaderTexts{{
    {0, 1, {"下限", "Min"}},
    {0, 2, {"上限", "Max"}},
    {1, 0, {"频率范围", "Freq Band"}},
}};

const TextPair* FindGridHeaderText(int row, int column);

// ---- Menus ----

// A menu caption taken from the string table.
struct MenuCaption {
    std::string_view name;
    int base;
};

inline constexpr std::array<MenuCaption, 15> kMenuCaptions{{
    {"mnuFile", res::MenuFile},
    {"mnuFileNew", res::MenuFileNew},
    {"mnuFileOpen", res::MenuFileOpen},
    {"mnuFileSave", res::MenuFileSave},
    {"mnuFileSaveAS", res::MenuFileSaveAs},
    {"mnuFileExit", res::MenuFileExit},
    {"mnuProgram_Read", res::MenuProgramRead},
    {"mnuProgram_Write", res::MenuProgramWrite},
    {"mnuSetup", res::MenuSetup},
    {"mnuSetup_COM", res::MenuSetupCom},
    {"mnuLan", res::MenuLanguage},
    {"mnuHelp", res::MenuHelp},
    {"mnuHelp_About", res::MenuHelpAbout},
    {"mnuLan_Eng", res::MenuLanguageEnglish},
    {"mnuLan_CHS", res::MenuLanguageChinese},
}};

// The Device menu is not in the string table; its caption is a pair.
inline constexpr std::string_view kProgramMenuName = "mnuProgram";
inline constexpr TextPair kProgramMenuCaption{"设备(&D)", "Device(&D)"};

// Menus and items of this tool's own, beyond the string table.
struct OwnMenuCaption {
    std::string_view name;
    TextPair text;
};
inline constexpr std::array<OwnMenuCaption, 6> kOwnMenuCaptions{{
    {"mnuEdit", {"编辑(&E)", "&Edit"}},
    {"mnuEditUndo", {"撤销(&U)", "&Undo"}},
    {"mnuEditRedo", {"重做(&R)", "&Redo"}},
    {"mnuFileHistory", {"历史记录(&H)...", "&History..."}},
    {"mnuSafetyBackup", {"写入前备份(&B)", "&Back up before writing"}},
    {"mnuSafetyVerify", {"写入后校验(&V)", "&Verify after writing"}},
}};

// Base number of a string-table menu caption; nothing for other names
// (mnuProgram included, whose caption is kProgramMenuCaption).
std::optional<int> FindMenuCaption(std::string_view name);

// The caption of any captioned menu in a language, mnuProgram included;
// nothing for a menu without a caption of its own here.
std::optional<std::string_view> MenuCaptionText(std::string_view name, std::uint8_t languageId);

// ---- Toolbar tlbActions ----

struct ToolbarTooltip {
    std::string_view key;
    TextPair text;
};

inline constexpr std::array<ToolbarTooltip, 6> kToolbarTooltips{{
    {"New", {"新建", "New"}},
    {"Open", {"打开", "Open"}},
    {"Save", {"保存", "Save"}},
    {"Read", {"读频", "Read"}},
    {"Write", {"写频", "Write"}},
    {"Help", {"PTT 切换", "PTT Toggle"}},
}};

const TextPair* FindToolbarTooltip(std::string_view key);

// ---- Panel captions ----

// Element index of a control that is not part of a control array.
inline constexpr int kNoElement = -1;

struct ControlCaption {
    std::string_view control;
    int element;  // kNoElement for a single control
    TextPair text;
};

// Labels and buttons of the panels, one row per control array element.
inline constexpr std::array<ControlCaption, 35> kPanelCaptions{{
    {"LabGGL", 0, {"调试频率", "Tunning frequency"}},
    {"LabDGL", 0, {"调试频率", "Tunning frequency"}},
    {"LabST", 0, {"调试频率", "Tunning frequency"}},
    {"LabSQ0K", 0, {"调试频率", "Tunning frequency"}},
    {"LabSQ9K", 0, {"调试频率", "Tunning frequency"}},
    {"LabSQ9G", 0, {"调试频率", "Tunning frequency"}},
    {"LabQTDQT", 0, {"调试频率", "Tunning frequency"}},
    {"Lab1846", 0, {"调试频率", "Tunning frequency"}},
    {"LabGGL", 1, {"发射功率值", "TX Power Value"}},
    {"LabDGL", 1, {"发射功率值", "TX Power Value"}},
    {"Lab1846", 1, {"发射功率值", "TX Power Value"}},
    {"LabSQ0K", 1, {"SQ门限值", "SQ Threshold"}},
    {"LabSQ9K", 1, {"话音频偏(宽带)", "VoiceSwing(Wide)"}},
    {"LabSQ9G", 1, {"话音频偏(窄带)", "VoiceSwing(Narrow)"}},
    {"LabST", 10, {"发送信号选择", "Send Signal Selection"}},
    {"LabSF", 0, {"校准类型", "Calibration Mode"}},
    {"LabSF", 1, {"频点(MHZ)", "Frequency(MHZ)"}},
    {"LabSF", 2, {"校准值", "Calibration Value"}},
    {"LabSF", 5, {"偏移量", "Offset"}},
    {"LabVO", 0, {"频点(MHZ)", "Frequency(MHZ)"}},
    {"LabVO", 1, {"音量值", "Volume Value"}},
    {"LabVO", 3, {"数字", "Digital"}},
    {"LabVO", 4, {"模拟(宽带)", "Analog(Wide)"}},
    {"LabVO", 5, {"模拟(窄带)", "Analog(Narrow)"}},
    {"LabVO", 6, {"模拟1846(窄带)", "Analog 1846(Narrow)"}},
    {"LabVO", 7, {"模拟1846(宽带)", "Analog 1846(Wide)"}},
    {"Label5", 0, {"Nosize(宽带)", "Nosize(Wide)"}},
    {"Label5", 1, {"Nosize(窄带)", "Nosize(Narrow)"}},
    {"Label5", 2, {"数字回音", "Digital Echo"}},
    {"Label6", 0, {"PK(宽带)", "PK(Wide)"}},
    {"Label6", 1, {"PK(窄带)", "PK(Narrow)"}},
    {"LabCPU", kNoElement, {"67HZ亚音校准", "67HZ Tone Calibration"}},
    {"CmdCPU", kNoElement, {"校准", "Calibration"}},
    {"Label2", kNoElement, {"旋钮类型", "Knob Type"}},
    {"Label3", kNoElement, {"机型", "Model"}},
}};

// Option buttons: the send-signal choice (the catalogue's texts, only the
// fourth differs by language) and the SF calibration type, whose captions
// carry four leading blanks.
inline constexpr std::array<ControlCaption, 6> kOptionCaptions{{
    {"OptST", 0, {kSendSignalZh[0], kSendSignalEn[0]}},
    {"OptST", 1, {kSendSignalZh[1], kSendSignalEn[1]}},
    {"OptST", 2, {kSendSignalZh[2], kSendSignalEn[2]}},
    {"OptST", 3, {kSendSignalZh[3], kSendSignalEn[3]}},
    {"OptSF", 0, {"    发射", "    TX"}},
    {"OptSF", 1, {"    接收", "    RX"}},
}};

// Caption of a panel label or button; element kNoElement for a single control.
const TextPair* FindPanelCaption(std::string_view control, int element);
// Caption of an option button element.
const TextPair* FindOptionCaption(std::string_view control, int element);

// ---- Lists of the main window ----

// The entries of a main-window list in order; empty for an unknown name.
std::vector<std::string> ListEntries(std::string_view name);

// ---- Where the data came from ----

// The window title: the program's name, the source of the data and, when it
// differs from what was last read, opened, saved or written, the mark.
inline constexpr TextPair kTitleDefaultData{"默认数据，未从电台读取", "default data, not read from a radio"};
inline constexpr TextPair kTitleRadio{"电台", "radio"};  // before the serial number
inline constexpr TextPair kTitleReadAt{"（%1 读取）", " (read %1)"};  // %1: the time of the read
inline constexpr std::string_view kTitleSeparator = " \xE2\x80\x94 ";  // an em dash between blanks
inline constexpr std::string_view kTitleModifiedMark = " *";
// The status bar while the data is the default file's.
inline constexpr TextPair kDefaultDataNotice{
    "默认数据：未从电台读取。实时调整会把其他频点的默认值一起发送，请先从电台读取。",
    "Default data, not read from a radio: live tuning sends the default values of the other "
    "points too. Read from the radio first."};

// ---- Writing safely: the backup, the question and the check ----

// %1 serial number, %2 machine identification.
inline constexpr TextPair kWriteThisRadio{"本电台：序列号 %1，机器码 %2。",
                                          "This radio: serial number %1, machine ID %2."};
inline constexpr TextPair kWriteSourceDefault{"要写入的数据是默认数据，并非从电台读取。",
                                              "The data to write is the default data, not read "
                                              "from a radio."};
inline constexpr TextPair kWriteSourceFile{"要写入的数据来自 %1。",
                                           "The data to write comes from %1."};
inline constexpr TextPair kWriteSourceOtherRadio{"要写入的数据读自另一部电台（序列号 %1，机器码 %2）。",
                                                 "The data to write was read from another radio "
                                                 "(serial number %1, machine ID %2)."};
inline constexpr TextPair kWriteSourceNotRead{"要写入的数据不是本次从电台读取的。",
                                              "The data to write was not read from a radio in "
                                              "this session."};
inline constexpr TextPair kWriteQuestion{"写入本电台吗？", "Write it to this radio?"};
inline constexpr TextPair kWriteButton{"写入", "Write"};
inline constexpr TextPair kWriteAgainButton{"重新写入", "Write Again"};
inline constexpr TextPair kCancelButton{"取消", "Cancel"};
// %1: one line per differing value.
inline constexpr TextPair kVerifyFailed{
    "电台中的数据与写入的不一致。写入后读回：\n%1\n写入前的电台数据已保存在记录中。重新写入吗？",
    "The radio does not hold what was written. Read back after the write:\n%1\nThe radio's data "
    "from before the write is kept in the records. Write again?"};
// %1 group, %2 item, %3 the value sent, %4 the value read back.
inline constexpr TextPair kVerifyLine{"%1 %2：写入 %3，读回 %4", "%1 %2: sent %3, read %4"};
inline constexpr TextPair kWriteCancelled{"已取消写入：未向电台写入任何数据。",
                                          "Write cancelled: nothing was written to the radio."};
inline constexpr TextPair kWriteStopped{"写入已停止：不再向电台发送整机数据。",
                                        "Write stopped: nothing more of it goes to the radio."};
inline constexpr TextPair kWriteNotVerified{"电台中的数据与写入的不一致。",
                                            "The radio does not hold what was written."};
inline constexpr TextPair kWriteVerified{"写入已校验：电台中的数据与写入的一致。",
                                         "Write verified: the radio holds what was written."};

// ---- The records ----

inline constexpr TextPair kRecordsFailed{"记录未能保存：%1（调试照常进行）",
                                         "The records could not be stored: %1 (tuning goes on)"};
inline constexpr TextPair kRecordsOff{"不保存记录：%1", "No records are kept: %1"};
inline constexpr TextPair kRecordsDamaged{"记录文件已损坏：原文件另存为 %1，已新建记录文件。",
                                          "The records file was damaged: it is kept as %1, and a "
                                          "new one was started."};

// ---- The history window ----

inline constexpr TextPair kHistoryTitle{"历史记录", "History"};
inline constexpr TextPair kHistoryAllSnapshots{"（全部快照）", "(all snapshots)"};
inline constexpr std::array<TextPair, 6> kHistoryRadioColumns{{
    {"序列号", "Serial number"},
    {"机型", "Model"},
    {"机器码", "Machine ID"},
    {"软件版本", "Software version"},
    {"首次", "First seen"},
    {"最近", "Last seen"},
}};
inline constexpr std::array<TextPair, 7> kHistorySnapshotColumns{{
    {"编号", "No."},
    {"时间 (UTC)", "Time (UTC)"},
    {"事件", "Event"},
    {"序列号", "Serial number"},
    {"SHA-256", "SHA-256"},
    {"回复校验", "Reply checksum"},
    {"备注", "Note"},
}};
inline constexpr TextPair kHistoryOriginal{"原始", "original"};
inline constexpr TextPair kHistoryChecksumOk{"正确", "ok"};
inline constexpr TextPair kHistoryChecksumBad{"错误", "failed"};
inline constexpr TextPair kHistoryCompare{"与窗口比较(&C)", "&Compare with the Window"};
inline constexpr TextPair kHistoryOpen{"打开到窗口(&O)", "&Open into the Window"};
inline constexpr TextPair kHistoryExport{"导出为 .dat(&E)...", "&Export as .dat..."};
inline constexpr TextPair kHistoryClose{"关闭", "Close"};
inline constexpr TextPair kHistorySame{"快照 %1 与窗口中的数据相同。",
                                       "Snapshot %1 holds the same values as the window."};
// %1 snapshot number; then one line per value: group, item, snapshot, window.
inline constexpr TextPair kHistoryDiffers{"快照 %1 → 窗口：", "Snapshot %1 -> the window:"};
inline constexpr TextPair kHistoryDiffLine{"%1 %2：%3 → %4", "%1 %2: %3 -> %4"};
// The source of data opened from the history: %1 number, %2 serial number, %3 time.
inline constexpr TextPair kSnapshotSource{"快照 %1（电台 %2，%3）", "snapshot %1 (radio %2, %3)"};

// ---- The radio's identity on the band panel ----

// Captions of kInfoFields, in their order.
inline constexpr std::array<TextPair, 6> kInfoCaptions{{
    {"序列号", "Serial number"},
    {"机型", "Model"},
    {"机器码", "Machine ID"},
    {"频率范围(MHz)", "Frequency range (MHz)"},
    {"软件版本", "Software version"},
    {"软件日期", "Software date"},
}};
inline constexpr TextPair kIdentityTitle{"电台信息", "Radio"};

// ---- Messages chosen where they are shown ----

// Band check failure. The English text has a full-width comma and no blank
// before "Please"; the Chinese one an ASCII comma.
inline constexpr TextPair kBandCheckMessage{"频段错误,请重新设置",
                                            "Frequency is wrong\xEF\xBC\x8C"
                                            "Please reset."};

// ---- Port dialog frmComPort ----

struct PortDialogCaption {
    std::string_view element;  // "Caption" for the window title, else the control name
    TextPair text;
};

inline constexpr std::string_view kPortDialogTitle = "Caption";

inline constexpr std::array<PortDialogCaption, 5> kPortDialogCaptions{{
    {kPortDialogTitle, {"通信端口", "Communication Port"}},
    {"Label1", {"串口", "COMM"}},
    {"Label2", {"波特率", "Baud Rate"}},
    {"cmdOK", {"确定", "OK"}},
    {"cmdCancel", {"取消", "Cancel"}},
}};

const TextPair* FindPortDialogCaption(std::string_view element);

// The hidden baud rate list; gbBTL is a position in it. The last entry reads
// 119200, not 115200; the link never uses the list.
inline constexpr std::array<std::string_view, 7> kBaudRates{"2400",  "4800",  "9600",  "19200",
                                                            "38400", "57600", "119200"};

// ---- About box frmAbout ----

inline constexpr std::string_view kProductName = "Corvane Tune";
inline constexpr std::string_view kProductVersion = "1.10";

inline constexpr TextPair kAboutCaptionPrefix{"关于", "About"};
inline constexpr TextPair kAboutOk{"确定", "OK"};
inline constexpr TextPair kAboutSoftware{"电调软件", "Tunning Software"};
inline constexpr TextPair kAboutVersion{"版本", "Version"};
inline constexpr TextPair kAboutUsedFor{"电调软件用于", "Tunning Software used "};
inline constexpr std::string_view kAboutMaker = "Corvane";
inline constexpr TextPair kAboutModel{"机型", " "};
inline constexpr TextPair kAboutNotice{"本软件仅供 Corvane 对讲机的调试与维修使用。",
                                       "For the tuning and service of Corvane radios only."};

// Window title: "About" joined to the product name without a blank.
std::string AboutCaption(std::uint8_t languageId);
// Text of Label1: name and purpose, the version, and what the software serves;
// lines end with CR LF.
std::string AboutLabel1(std::uint8_t languageId);

}  // namespace corvane
