#pragma once

// The bilingual texts of the user interface: the numbered string table and the
// caption tables that Refreshface, the message boxes, the port dialog and the
// about box read. Every text is UTF-8 and exact: leading and trailing blanks
// and the access-key ampersands are part of it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/named_values.h"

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

// Texts of the folder nodes and of the group nodes whose text is not their
// group's title; every other group node shows its group's title.
inline constexpr std::array<TreeText, 5> kTreeTexts{{
    {"Root", {"Corvane 电调", "Corvane Tune"}},
    {"Freq", {"频段选择和旋钮", "FreqSet & Knob"}},
    {"FS", {"发射", "TX"}},
    {"JS", {"接收", "RX"}},
    {"B3", {"SQ", "SQ"}},
}};

// The text of every node of the function tree, in the order TreeNodes() creates them.
const std::vector<TreeText>& TreeTexts();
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
inline constexpr std::array<OwnMenuCaption, 12> kOwnMenuCaptions{{
    {"mnuEdit", {"编辑(&E)", "&Edit"}},
    {"mnuEditUndo", {"撤销(&U)", "&Undo"}},
    {"mnuEditRedo", {"重做(&R)", "&Redo"}},
    {"mnuFileHistory", {"历史记录(&H)...", "&History..."}},
    {"mnuFileOperator", {"操作员(&P)...", "O&perator..."}},
    {"mnuSafetyBackup", {"写入前备份(&B)", "&Back up before writing"}},
    {"mnuSafetyVerify", {"写入后校验(&V)", "&Verify after writing"}},
    {"mnuView", {"视图(&V)", "&View"}},
    {"mnuViewTraffic", {"通信监视(&T)", "&Traffic Monitor"}},
    {"mnuTools", {"工具(&T)", "&Tools"}},
    {"mnuToolsAutoTune", {"自动调试(&A)...", "&Auto-Tune..."}},
    {"mnuToolsStation", {"工位模式(&S)...", "&Station Mode..."}},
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
inline constexpr std::array<ControlCaption, 25> kPanelCaptions{{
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
    {"LabST", 10, {kSendSignalName.zh, kSendSignalName.en}},
    {"LabSF", 0, {"校准类型", "Calibration Mode"}},
    {"LabSF", 1, {"频点(MHZ)", "Frequency(MHZ)"}},
    {"LabSF", 2, {"校准值", "Calibration Value"}},
    {"LabSF", 5, {kSfOffsetName.zh, kSfOffsetName.en}},
    {"LabVO", 0, {"频点(MHZ)", "Frequency(MHZ)"}},
    {"LabVO", 1, {"音量值", "Volume Value"}},
    {"LabCPU", kNoElement, {"67HZ亚音校准", "67HZ Tone Calibration"}},
    {"CmdCPU", kNoElement, {"校准", "Calibration"}},
    {"Label2", kNoElement, {kKnobTypeName.zh, kKnobTypeName.en}},
    {"Label3", kNoElement, {kModelName.zh, kModelName.en}},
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

// Every caption of the panels' labels and buttons: kPanelCaptions, then the
// labels of the value boxes and volume lists, whose catalogue rows hold them.
const std::vector<ControlCaption>& PanelCaptions();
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
inline constexpr TextPair kTitleDefaultData{"默认数据，未从对讲机读取", "default data, not read from a radio"};
inline constexpr TextPair kTitleRadio{"对讲机", "radio"};  // before the serial number
inline constexpr TextPair kTitleReadAt{"（%1 读取）", " (read %1)"};  // %1: the time of the read
inline constexpr std::string_view kTitleSeparator = " \xE2\x80\x94 ";  // an em dash between blanks
inline constexpr std::string_view kTitleModifiedMark = " *";
// The status bar while the data is the default file's.
inline constexpr TextPair kDefaultDataNotice{
    "默认数据：未从对讲机读取。实时调整会把其他频点的默认值一起发送，请先从对讲机读取。",
    "Default data, not read from a radio: live tuning sends the default values of the other "
    "points too. Read from the radio first."};

// ---- Writing safely: the backup, the question and the check ----

// %1 serial number, %2 machine identification.
inline constexpr TextPair kWriteThisRadio{"本对讲机：序列号 %1，机器码 %2。",
                                          "This radio: serial number %1, machine ID %2."};
inline constexpr TextPair kWriteSourceDefault{"要写入的数据是默认数据，并非从对讲机读取。",
                                              "The data to write is the default data, not read "
                                              "from a radio."};
inline constexpr TextPair kWriteSourceFile{"要写入的数据来自 %1。",
                                           "The data to write comes from %1."};
inline constexpr TextPair kWriteSourceOtherRadio{"要写入的数据读自另一部对讲机（序列号 %1，机器码 %2）。",
                                                 "The data to write was read from another radio "
                                                 "(serial number %1, machine ID %2)."};
inline constexpr TextPair kWriteSourceNotRead{"要写入的数据不是本次从对讲机读取的。",
                                              "The data to write was not read from a radio in "
                                              "this session."};
inline constexpr TextPair kWriteQuestion{"写入本对讲机吗？", "Write it to this radio?"};
inline constexpr TextPair kWriteButton{"写入", "Write"};
inline constexpr TextPair kWriteAgainButton{"重新写入", "Write Again"};
inline constexpr TextPair kCancelButton{"取消", "Cancel"};
// %1: one line per differing value.
inline constexpr TextPair kVerifyFailed{
    "对讲机中的数据与写入的不一致。写入后读回：\n%1\n写入前的对讲机数据已保存在记录中。重新写入吗？",
    "The radio does not hold what was written. Read back after the write:\n%1\nThe radio's data "
    "from before the write is kept in the records. Write again?"};
// %1 group, %2 item, %3 the value sent, %4 the value read back.
inline constexpr TextPair kVerifyLine{"%1 %2：写入 %3，读回 %4", "%1 %2: sent %3, read %4"};
inline constexpr TextPair kWriteCancelled{"已取消写入：未向对讲机写入任何数据。",
                                          "Write cancelled: nothing was written to the radio."};
inline constexpr TextPair kWriteStopped{"写入已停止：不再向对讲机发送整机数据。",
                                        "Write stopped: nothing more of it goes to the radio."};
inline constexpr TextPair kWriteNotVerified{"对讲机中的数据与写入的不一致。",
                                            "The radio does not hold what was written."};
inline constexpr TextPair kWriteVerified{"写入已校验：对讲机中的数据与写入的一致。",
                                         "Write verified: the radio holds what was written."};

// ---- The records ----

inline constexpr TextPair kRecordsFailed{"记录未能保存：%1（调试照常进行）",
                                         "The records could not be stored: %1 (tuning goes on)"};
inline constexpr TextPair kRecordsOff{"不保存记录：%1", "No records are kept: %1"};
inline constexpr TextPair kRecordsDamaged{"记录文件已损坏：原文件另存为 %1，已新建记录文件。",
                                          "The records file was damaged: it is kept as %1, and a "
                                          "new one was started."};
// The same, when no new file could be made in its place: %1 where the damaged
// file is kept, %2 why the new one failed.
inline constexpr TextPair kRecordsDamagedNoNew{
    "记录文件已损坏：原文件另存为 %1，但无法新建记录文件（%2）：暂不保存记录。",
    "The records file was damaged: it is kept as %1, but no new one could be started (%2): no "
    "records are kept for now."};
// Records off for a cause that may pass, tried again at the next store; %1 the file.
inline constexpr TextPair kRecordsBusy{
    "记录文件 %1 正被另一个程序占用：暂不保存记录，下次保存时再试；文件保持原样。",
    "The records file %1 is in use by another program: no records are kept for now, and they "
    "are tried again at the next store; the file is left as it is."};
// %2 why (a full disk, a file-size limit, an I/O error, no access).
inline constexpr TextPair kRecordsUnwritable{
    "记录文件 %1 现在无法读写（%2）：暂不保存记录，下次保存时再试；文件保持原样。",
    "The records file %1 cannot be read or written now (%2): no records are kept for now, and "
    "they are tried again at the next store; the file is left as it is."};
// Records off for good: %1 the file, %2 the tables found in it.
inline constexpr TextPair kRecordsForeign{
    "%1 不是记录文件，而是另一个程序的数据库（%2）：不保存记录，文件保持原样。",
    "%1 is not a records file but another program's database (%2): no records are kept, and "
    "the file is left as it is."};
// The status bar's records field while they are off for now, and off for
// good (the message in its tooltip).
inline constexpr TextPair kRecordsOffForNow{"暂不保存记录", "Records off for now"};
inline constexpr TextPair kRecordsOffField{"不保存记录", "Records off"};
// %1 the file, opened again at a store.
inline constexpr TextPair kRecordsBack{"记录已恢复保存：%1", "The records are kept again: %1"};

// ---- The records server every bench shares ----

// The status-bar field of the records while the settings name a server; %1 the server.
inline constexpr TextPair kRecordsServerConnecting{"记录服务器 %1：正在连接…",
                                                   "Records server %1: connecting..."};
inline constexpr TextPair kRecordsServerShared{"记录：共享于 %1", "Records: shared on %1"};
// %2 how many snapshots kept on the bench went to the server once it was back.
inline constexpr TextPair kRecordsServerBack{
    "记录：共享于 %1；服务器恢复后已发送本机保存的快照：%2 个",
    "Records: shared on %1; sent once it was back, of those kept on this bench: %2"};
// %2 how many snapshots are kept on the bench.
inline constexpr TextPair kRecordsServerAway{
    "记录服务器 %1 无法连接；保存在本机、待其恢复后发送的快照：%2 个（调试照常进行）",
    "Records server %1 cannot be reached; kept on this bench until it is back: %2 (tuning "
    "goes on)"};
// %2 how many the server did not take, %3 the server's reason.
inline constexpr TextPair kRecordsServerRefused{
    "记录：共享于 %1；服务器未接受、保存在本机的快照：%2 个（%3）",
    "Records: shared on %1; not taken by the server, kept on this bench: %2 (%3)"};
// The field's tooltip: %1 why the server was not reached.
inline constexpr TextPair kRecordsServerReason{"原因：%1", "Reason: %1"};
// The [Records] group cannot be used: %1 why.
inline constexpr TextPair kRecordsServerSettings{"不使用共享记录：%1（记录保存在本机）",
                                                 "The shared records are not used: %1 (the "
                                                 "records are kept on this bench)"};
inline constexpr TextPair kRecordsServerPassword{
    "设置文件 [Records] 组中的密码未被使用：请删除它，并把密码写入 ~/.pgpass（权限 0600）。",
    "The password in the settings file's [Records] group is not used: remove it and put the "
    "password in ~/.pgpass (mode 0600)."};

// ---- The operator of a shift ----

inline constexpr TextPair kOperatorTitle{"操作员", "Operator"};
// %1 the login name.
inline constexpr TextPair kOperatorLabel{"本班操作员姓名（留空则使用登录名 %1）：",
                                         "Operator of this shift (empty: the login name %1):"};
inline constexpr TextPair kOperatorSet{"操作员：%1（记录在此后的每个快照中）",
                                       "Operator: %1 (kept with every snapshot from now on)"};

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
inline constexpr std::array<TextPair, 9> kHistorySnapshotColumns{{
    {"编号", "No."},
    {"时间", "Time"},  // local time, each with its offset from UTC
    {"事件", "Event"},
    {"序列号", "Serial number"},
    {"SHA-256", "SHA-256"},
    {"回复校验", "Reply checksum"},
    {"工位", "Bench"},
    {"操作员", "Operator"},
    {"备注", "Note"},
}};
// Where the records shown come from: %1 the server, or the file.
inline constexpr TextPair kHistoryWhereServer{"共享记录：%1", "Shared records: %1"};
inline constexpr TextPair kHistoryWhereFile{"本机记录：%1", "This bench's records: %1"};
// %1 why the server was not reached; %2 the bench's file.
inline constexpr TextPair kHistoryServerAway{
    "记录服务器无法连接（%1）。此处只显示本机的记录：%2",
    "The records server cannot be reached (%1). Shown here are this bench's own records: %2"};
// The captions above the three parts of the window (also their accessible names).
inline constexpr TextPair kHistoryRadiosLabel{"对讲机(&R)：", "&Radios:"};
inline constexpr TextPair kHistorySnapshotsLabel{"快照(&S)：", "&Snapshots:"};
inline constexpr TextPair kHistoryCompareLabel{"与窗口比较的结果(&M)：", "Co&mparison with the window:"};
// A radio whose image carries no serial number.
inline constexpr TextPair kHistoryNoSerial{"（无序列号）", "(no serial number)"};
// %1 why the records could not be read.
inline constexpr TextPair kHistoryListFailed{"无法从记录中读取快照列表：%1",
                                             "The list of snapshots cannot be read from the records: %1"};
// %1 the snapshot's number, %2 why.
inline constexpr TextPair kHistorySnapshotFailed{"无法从记录中读取快照 %1：%2",
                                                 "Snapshot %1 cannot be read from the records: %2"};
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
inline constexpr TextPair kSnapshotSource{"快照 %1（对讲机 %2，%3）", "snapshot %1 (radio %2, %3)"};

// ---- The radio's identity on the band panel ----

// Captions of kInfoFields, in their order.
inline constexpr std::array<TextPair, kInfoFields.size()> kInfoCaptions{{
    {"序列号", kInfoFields[0].nameEn},
    {"机型", kInfoFields[1].nameEn},
    {"机器码", kInfoFields[2].nameEn},
    {"频率范围(MHz)", kInfoFields[3].nameEn},
    {"软件版本", kInfoFields[4].nameEn},
    {"软件日期", kInfoFields[5].nameEn},
}};
inline constexpr TextPair kIdentityTitle{"对讲机信息", "Radio"};

// ---- Messages chosen where they are shown ----

// Band check failure. The English text has a full-width comma and no blank
// before "Please"; the Chinese one an ASCII comma.
inline constexpr TextPair kBandCheckMessage{"频段错误,请重新设置",
                                            "Frequency is wrong\xEF\xBC\x8C"
                                            "Please reset."};

// ---- The link on show: frames, traffic monitor, status bar, connection check ----
// A %1, %2 ... in a text takes a value through FillText.

// Words of the frame descriptions ("TuneGGL point 3: ...", "reply to read: 198
// bytes"); the virtual radio prints them in English.
inline constexpr TextPair kFrameRead{"读取", "read"};
inline constexpr TextPair kFrameWrite{"写入", "write"};
inline constexpr TextPair kFrameCalibrate{"校准", "calibrate"};
inline constexpr TextPair kFramePoint{"频点", "point"};
inline constexpr TextPair kFrameSelector{"选择", "selector"};
inline constexpr TextPair kFrameTx{"发射", "tx"};
inline constexpr TextPair kFrameRx{"接收", "rx"};
inline constexpr TextPair kFrameOffset{"偏移", "offset"};
inline constexpr TextPair kFrameBytes{"%1 字节", "%1 bytes"};
inline constexpr TextPair kFrameReplyTo{"%1的应答", "reply to %1"};
inline constexpr TextPair kFrameExpected{"（应为 %1 字节）", " (%1 expected)"};
inline constexpr TextPair kFrameUnknownCommand{"未知命令 %1", "unknown command %1"};
inline constexpr TextPair kFrameNotAFrame{"不是帧（首字节 %1）", "not a frame (starts %1)"};

// The traffic monitor.
inline constexpr TextPair kTrafficTitle{"通信监视", "Traffic Monitor"};
inline constexpr std::array<TextPair, 7> kTrafficColumns{{
    {"时间(毫秒)", "Time (ms)"},
    {"时刻", "Clock"},
    {"方向", "Direction"},
    {"命令", "Command"},
    {"长度", "Length"},
    {"校验和", "Checksum"},
    {"字节", "Bytes"},
}};
inline constexpr TextPair kTrafficSent{"发送", "sent"};
inline constexpr TextPair kTrafficReceived{"接收", "received"};
inline constexpr TextPair kTrafficDropped{"丢弃", "dropped"};
inline constexpr TextPair kChecksumValid{"正确", "ok"};
inline constexpr TextPair kChecksumInvalid{"错误", "bad"};
inline constexpr TextPair kTrafficCopy{"复制(&C)", "&Copy"};
inline constexpr TextPair kTrafficSave{"另存为文本(&S)...", "&Save as Text..."};
inline constexpr TextPair kTrafficClear{"清除(&L)", "C&lear"};
inline constexpr TextPair kTrafficFileFilter{"文本文件 (*.txt)", "Text Files (*.txt)"};
// First lines of a saved log: the program and version, when, the port.
inline constexpr TextPair kTrafficLogHeader{"%1 通信记录，保存于 %2", "%1 traffic log, saved %2"};
inline constexpr TextPair kTrafficLogPort{"端口：%1", "Port: %1"};
inline constexpr TextPair kTrafficLogEntries{"%1 条记录（最多保留最新的 %2 条）",
                                             "%1 entries (the newest %2 are kept)"};
inline constexpr TextPair kTrafficSaveFailed{"无法保存 %1：%2", "Cannot save %1: %2"};

// The status bar.
inline constexpr TextPair kStatusNoDevice{"无此设备", "no such device"};
inline constexpr TextPair kStatusIdle{"空闲", "Idle"};
inline constexpr TextPair kRunRead{"读取", "Read"};
inline constexpr TextPair kRunWrite{"写入", "Write"};
inline constexpr TextPair kRunLive{"实时调整", "Live tuning"};
inline constexpr TextPair kRunCalibration{"校准", "Calibration"};
// %1: one of the four runs above.
inline constexpr TextPair kStatusSending{"%1：正在发送", "%1: sending"};
inline constexpr TextPair kStatusSent{"%1：已发送", "%1: sent"};
inline constexpr TextPair kStatusWaiting{"%1：等待对讲机应答", "%1: waiting for the radio"};
inline constexpr TextPair kStatusResent{"%1：等待对讲机应答，已重发 %2/7 次",
                                        "%1: waiting for the radio, re-sent %2 of 7"};
inline constexpr TextPair kStatusAsking{"%1：询问重试或取消", "%1: asking Retry or Cancel"};
inline constexpr TextPair kStatusCompleting{"%1：完成", "%1: completed"};
// The progress bar: bytes received of expected, the attempt of eight.
inline constexpr TextPair kStatusProgress{"%1/%2 字节，第 %3/8 次", "%1 of %2 bytes, attempt %3 of 8"};
// The last result; %1 is the time.
inline constexpr TextPair kResultRead{"读取完成 %1", "Read %1"};
inline constexpr TextPair kResultWritten{"写入完成 %1", "Written %1"};
inline constexpr TextPair kResultReadCancelled{"读取已取消 %1", "Read cancelled %1"};
inline constexpr TextPair kResultWriteCancelled{"写入已取消 %1", "Write cancelled %1"};
inline constexpr TextPair kResultCalibrationAnswered{"校准已应答 %1", "Calibration answered %1"};
inline constexpr TextPair kResultCalibrationNoAnswer{"校准：对讲机无应答 %1",
                                                     "Calibration: no answer from the radio %1"};
inline constexpr TextPair kResultCalibrationInvalid{"校准：对讲机应答无效 %1",
                                                    "Calibration: no valid answer from the radio %1"};
inline constexpr TextPair kResultOpenFailed{"无法打开 %1 %2", "Cannot open %1 %2"};  // %1 the port
inline constexpr TextPair kResultSaved{"已保存 %1 %2", "Saved %1 %2"};  // %1 the path
inline constexpr TextPair kResultTrafficSaved{"通信记录已保存到 %1 %2", "Traffic log saved to %1 %2"};

// The Retry or Cancel question's buttons, and OK of the message boxes.
inline constexpr TextPair kButtonRetry{"重试", "Retry"};
inline constexpr TextPair kButtonCancel{"取消", "Cancel"};
inline constexpr TextPair kButtonOk{"确定", "OK"};

// What the connection check found. %1 the device, %2 a group, %3 the device's
// mode ("crw-rw----"), %4 the user, %5 the owner; %6 a list.
inline constexpr TextPair kCheckVanished{
    "设备 %1 已不存在：电缆被拔出或适配器已重启。请重新插好，然后在“设备 > 通信端口”中选择端口。",
    "The device %1 is not there any more: the cable was pulled out or the adapter restarted. "
    "Plug it in again, then choose the port under Device > Communication Port."};
inline constexpr TextPair kCheckHeldBy{"%1 正被 %2（PID %3）占用：请关闭该程序，然后重试。",
                                       "%1 is held open by %2 (PID %3): close that program, then retry."};
inline constexpr TextPair kCheckJoinGroup{
    "%1 属于组 %2（%3），而用户 %4 不在该组中。加入该组：sudo usermod -aG %2 %4，然后注销并重新登录。",
    "%1 belongs to the group %2 (%3), and the user %4 is not in it. Join it with "
    "sudo usermod -aG %2 %4, then log out and in again."};
inline constexpr TextPair kCheckGroupNotYet{
    "用户 %4 已在组 %2 中，但本次登录早于加入该组：请注销并重新登录（或重启计算机）。",
    "The user %4 is in the group %2, but this session began before that: log out and in "
    "again (or restart the computer)."};
inline constexpr TextPair kCheckNoGroupAccess{
    "%1（%3，属主 %5，组 %2）既不允许其组也不允许用户 %4 读写。",
    "%1 (%3, owner %5, group %2) lets neither its group nor the user %4 read and write it."};
inline constexpr TextPair kCheckAclGrants{"%1 的访问控制列表授权给：%6。",
                                          "An access list on %1 grants: %6."};
inline constexpr TextPair kCheckAclNotYou{
    "该列表通常授权给坐在这台计算机前登录的用户；用户 %4 不在其中。",
    "Such a list is usually given to the user logged in at this computer's desk; the user %4 "
    "is not among them."};
inline constexpr TextPair kCheckAclUser{"用户 %1 读写", "user %1 read-write"};
inline constexpr TextPair kCheckAclGroup{"组 %1 读写", "group %1 read-write"};
inline constexpr TextPair kCheckModemManager{
    "ModemManager 正在运行，可能在探测该适配器。停止它：sudo systemctl stop ModemManager。"
    "本软件包的 udev 规则会让它不再触碰常见的编程电缆（安装后请重新插拔电缆）。",
    "ModemManager is running and may be probing the adapter. Stop it: "
    "sudo systemctl stop ModemManager. The udev rules of this package make it leave the common "
    "programming cables alone (replug the cable once they are installed)."};
inline constexpr TextPair kCheckBrltty{
    "brltty（盲文显示器驱动）正在运行，可能占用 USB 串口适配器。如不使用盲文显示器：sudo apt remove "
    "brltty，或 sudo systemctl mask brltty-udev.service brltty.service。",
    "brltty (a braille display driver) is running and may claim USB serial adapters. If no "
    "braille display is used: sudo apt remove brltty, or sudo systemctl mask "
    "brltty-udev.service brltty.service."};
inline constexpr TextPair kCheckNothingBack{
    "对讲机没有返回任何字节。电缆两端是否插紧？对讲机是否已开机并处于调试模式？",
    "Not one byte came back from the radio. Is the cable fully inserted at both ends? Is the "
    "radio switched on and in tuning mode?"};
inline constexpr TextPair kCheckGarbageBack{
    "收到 %1 字节，但没有一个有效应答：该端口上可能是别的设备，或线路速率不对（对讲机使用 57600 "
    "波特、8 个数据位、2 个停止位）。",
    "%1 bytes came back, but not one valid reply: another device may be on this port, or the "
    "line speed is wrong (the radio talks at 57600 baud, 8 data bits, 2 stop bits)."};
inline constexpr TextPair kCheckLateBack{
    "对讲机有应答，但太迟：有 %1 个有效应答在链路停止等待之后才到达。请选择“重试”：及时到达的应答即可完成本次操作。"
    "如果应答一直太迟，请把电缆直接连到计算机（不经过 USB 集线器、扩展坞或网络串口服务器），并确认对讲机处于调试模式且空闲，"
    "没有在扫描或发射。",
    "The radio answered, but late: %1 valid replies came only after the link had stopped "
    "waiting for them. Choose Retry: an answer that comes in time completes the run. If the "
    "answers stay late, connect the cable straight to the computer (no USB hub, docking station "
    "or network serial server between) and check that the radio is idle in tuning mode, not "
    "scanning or transmitting."};

// A port that cannot be opened: "COM33 (/dev/ttyUSB0): Permission denied", and
// for a permission error the line below it.
inline constexpr TextPair kOpenPermissionHint{"当前用户无权打开该端口。",
                                              "This user may not open the port."};
// COMn names no device: %1 COMn, %2 the settings file.
inline constexpr TextPair kNoSuchPort{
    "%1：本机没有这个串口。请检查电缆是否插好，然后在“设备 > 通信端口”中重新选择端口；列表中没有的设备"
    "可以在 %2 的 [SerialPorts] 组中指定（例如 %1=/dev/ttyUSB0）。",
    "%1: no such serial port on this computer. Check that the cable is plugged in and choose the "
    "port again under Device > Communication Port; a device the list does not show can be named "
    "in the [SerialPorts] group of %2 (for example %1=/dev/ttyUSB0)."};

// Fills %1 .. %9 of a text with `args` in order; a %n without an argument stays.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> args);

// A message kept as what it says rather than as the words it was said in, so
// that it can be said again in the other language: a text of the tables and
// the values for its %1 .. %9. An empty message (no text) says nothing.
struct Message {
    const TextPair* text = nullptr;
    std::vector<std::string> args;
};
std::string MessageText(const Message& message, std::uint8_t languageId);

// ---- What a screen reader calls the editors' parts ----

// %1 the value's name ("High Power 400.225")
inline constexpr TextPair kSliderName{"%1 滑块", "%1 slider"};
inline constexpr TextPair kStepUpName{"%1 增加", "%1 up"};
inline constexpr TextPair kStepDownName{"%1 减少", "%1 down"};
// The function tree and the band panel's grid.
inline constexpr TextPair kFunctionTreeName{"功能", "Functions"};
inline constexpr TextPair kBandGridName{"频段", "Frequency bands"};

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

// Under the port box while the name typed there is a port name with no device
// behind it now (OK still takes it); %1 the name, "COM5".
inline constexpr TextPair kPortNoDeviceNow{"目前没有设备对应 %1。", "No device answers to %1 now."};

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
