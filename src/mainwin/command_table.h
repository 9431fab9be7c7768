#pragma once

#include <QKeySequence>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "mainwin/drawn_icons.h"
#include "text/texts.h"

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;

namespace corvane {

// What the commands of the main window run: the window implements it, and
// each command's row names the function it calls.
class CommandTarget {
public:
    virtual void commitPendingEdits() = 0;  // before every toolbar button
    virtual void fileOpen() = 0;
    virtual void fileSave() = 0;
    virtual void showHistory() = 0;
    virtual void chooseOperator() = 0;
    virtual void exportValues() = 0;
    virtual void importValues() = 0;
    virtual void printReport() = 0;
    virtual void fileExit() = 0;
    virtual void editUndo() = 0;
    virtual void editRedo() = 0;
    virtual void setupCom() = 0;
    virtual void programRead() = 0;
    virtual void programWrite() = 0;
    virtual void backupBeforeWrite(bool on) = 0;
    virtual void verifyAfterWrite(bool on) = 0;
    virtual void showTraffic(bool shown) = 0;
    virtual void showAutoTune() = 0;
    virtual void showStation() = 0;
    virtual void showLineFigures() = 0;
    virtual void languageEnglish() = 0;
    virtual void languageChinese() = 0;
    virtual void aboutOwned() = 0;    // the about box owned by the window
    virtual void aboutUnowned() = 0;  // ... without an owner

protected:
    ~CommandTarget() = default;
};

// What a command's enabling looks at.
struct CommandState {
    bool hasData = false;  // a document from somewhere: the default file, a file, a read
    bool canUndo = false;
    bool canRedo = false;
};

// When a command can be chosen; a command that runs nothing never can.
enum class EnabledWhen { Always, HasData, CanUndo, CanRedo };

// Which key presses a text box with the focus leaves to the command.
enum class OverTextBox {
    Never,
    Always,          // the box's own use of the key (select all) gives way
    WithoutUndo,     // while the box has no typing of its own to take back
    WithoutRedo,     // ... to do again
};

// One command of the main window: its menu item, its toolbar button, what it
// runs and when it can be chosen. The captions in both languages are the text
// tables' for its name (MenuCaptionText) or, where the string table has none,
// its own pair; a button's tooltip is the text tables' for its key.
struct CommandRow {
    std::string_view name{};  // the menu item's object name; empty: on the toolbar only
    std::string_view menu{};  // the menu it is an item of
    std::string_view shortcuts{};  // "Ctrl+Shift+Z; Ctrl+Y": the first is the main one
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    void (CommandTarget::*run)() = nullptr;  // neither run nor toggle: shown disabled
    void (CommandTarget::*toggle)(bool) = nullptr;  // a checkable item's handler
    bool checkable = false;
    EnabledWhen enabled = EnabledWhen::Always;
    OverTextBox overTextBox = OverTextBox::Never;
    bool separatorBefore = false;  // in its menu
    const TextPair* caption = nullptr;  // for a name without a caption in the text tables
    // On the toolbar: its key (the button is tlbActions_<key>), its icon and
    // what it runs after the pending-edit commit (nothing: the commit alone;
    // the item's own command when toolbarRun is not set and the item has one).
    std::string_view toolbarKey{};
    DrawnIcon icon = DrawnIcon::Page;
    void (CommandTarget::*toolbarRun)() = nullptr;
    bool toolbarSeparatorBefore = false;
};

// The menus of the menu bar, in order; a menu without items is shown disabled.
inline constexpr std::array<std::string_view, 8> kMenuNames{
    "mnuFile", "mnuEdit", "mnuProgram", "mnuView", "mnuTools", "mnuSetup", "mnuLan", "mnuHelp"};

// Every command, in the order of its menu and of the toolbar.
std::span<const CommandRow> MainCommands();

// Whether a command's menu item can be chosen in `state`.
bool CommandEnabled(const CommandRow& row, const CommandState& state);
// Whether its toolbar button can: every button commits the pending edit, so
// one whose command does nothing (New, Tunning) is never disabled.
bool ButtonEnabled(const CommandRow& row, const CommandState& state);
// The caption of a command's menu item in a language.
QString CommandCaption(const CommandRow& row, std::uint8_t languageId);
// Whether a key pressed in a text box goes to a command instead: the box
// says whether it has typing to undo or redo.
bool KeyGoesToCommand(const CommandRow& row, const QKeySequence& pressed, bool boxCanUndo,
                      bool boxCanRedo);

// The menus and the toolbar built from the rows, wired to a target.
class CommandActions {
public:
    void build(std::span<const CommandRow> rows, QMenuBar* bar, QToolBar* toolbar,
               CommandTarget& target, QObject* context);
    // Every caption and tooltip in a language.
    void applyTexts(std::uint8_t languageId);
    // The menu bar, its menus and the toolbar in the tool's colours.
    void applyColours();
    // Every item and button enabled as its row says for `state`.
    void applyState(const CommandState& state);
    // A key press in a text box that a command takes instead.
    bool takesKey(const QKeySequence& pressed, bool boxCanUndo, bool boxCanRedo) const;

    QAction* action(std::string_view name) const;  // a menu item by name
    QAction* button(std::string_view key) const;   // a toolbar button by key
    const std::map<QString, QMenu*>& menus() const { return m_menus; }

private:
    struct Built {
        const CommandRow* row;
        QAction* item = nullptr;
        QAction* button = nullptr;
    };
    std::vector<Built> m_built;
    std::map<QString, QMenu*> m_menus;
    QMenuBar* m_bar = nullptr;
    QToolBar* m_toolbar = nullptr;
};

}  // namespace corvane
