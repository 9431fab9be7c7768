/*
 * Keeps the main window's commands in one constant table and turns its rows into menu items and
 * toolbar buttons. CommandActions::build creates them, connects them to member functions of a
 * CommandTarget and stores each with a pointer to its row. The later passes over that list set
 * texts and enabled states through CommandCaption, CommandEnabled and ButtonEnabled, which decide
 * from the row and their arguments. A key pressed in a text box goes through takesKey to
 * KeyGoesToCommand in the same way. Call build once and before the other methods, since they work
 * on what it stored.
 */
#include "mainwin/command_table.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/qt_text.h"
#include "text/command_texts.h"
#include "text/line_figures_texts.h"

namespace corvane {

namespace {

// The menu bar and the toolbar share one background colour. On it, the item
// under the pointer or the keyboard is a dark bar with white text (about 7:1),
// and a disabled item grey text that no bar covers (about 3.5:1, against 12:1
// for the enabled ones).
constexpr const char* kBarStyle =
    "QMenuBar, QMenuBar::item, QToolBar { background-color: rgb(171, 200, 247); }"
    "QMenuBar::item:selected, QMenuBar::item:pressed { background-color: rgb(0, 84, 166); color: white; }"
    "QMenuBar::item:disabled { color: rgb(96, 110, 135); }"
    "QMenu { background-color: rgb(171, 200, 247); }"
    "QMenu::item:selected { background-color: rgb(0, 84, 166); color: white; }"
    "QMenu::item:disabled { color: rgb(96, 110, 135); }"
    "QMenu::item:disabled:selected { background-color: transparent; }";

using T = CommandTarget;

// Row order is the order in which build adds items to a menu and buttons to the toolbar. The
// initializers must follow the field order of CommandRow. The language items are checkable but use
// run, so their handlers are not told the checked state.
constexpr CommandRow kCommands[] = {
    {.name = "mnuFileNew", .menu = "mnuFile", .shortcuts = "Ctrl+N", .toolbarKey = "New",
     .icon = DrawnIcon::Page},
    {.name = "mnuFileOpen", .menu = "mnuFile", .shortcuts = "Ctrl+O", .run = &T::fileOpen,
     .toolbarKey = "Open", .icon = DrawnIcon::OpenFolder, .toolbarSeparatorBefore = true},
    {.name = "mnuFileSave", .menu = "mnuFile", .shortcuts = "Ctrl+S", .run = &T::fileSave,
     .toolbarKey = "Save", .icon = DrawnIcon::Disk},
    {.name = "mnuFileSaveAS", .menu = "mnuFile"},
    {.name = "mnuFileHistory", .menu = "mnuFile", .shortcuts = "Ctrl+H", .run = &T::showHistory},
    {.name = "mnuFileOperator", .menu = "mnuFile", .run = &T::chooseOperator},
    {.name = "mnuFileExport", .menu = "mnuFile", .run = &T::exportValues,
     .enabled = EnabledWhen::HasData, .separatorBefore = true},
    {.name = "mnuFileImport", .menu = "mnuFile", .run = &T::importValues,
     .enabled = EnabledWhen::HasData},
    {.name = "mnuFilePrintReport", .menu = "mnuFile", .standardKey = QKeySequence::Print,
     .run = &T::printReport, .enabled = EnabledWhen::HasData},
    {.name = "mnuFileExit", .menu = "mnuFile", .shortcuts = "Ctrl+Q", .run = &T::fileExit,
     .separatorBefore = true},

    {.name = "mnuEditUndo", .menu = "mnuEdit", .shortcuts = "Ctrl+Z", .run = &T::editUndo,
     .enabled = EnabledWhen::CanUndo, .overTextBox = OverTextBox::WithoutUndo},
    {.name = "mnuEditRedo", .menu = "mnuEdit", .shortcuts = "Ctrl+Shift+Z; Ctrl+Y",
     .run = &T::editRedo, .enabled = EnabledWhen::CanRedo, .overTextBox = OverTextBox::WithoutRedo},

    {.name = "mnuSetup_COM", .menu = "mnuProgram", .run = &T::setupCom},
    {.name = "mnuProgram_Read", .menu = "mnuProgram", .shortcuts = "Ctrl+R", .run = &T::programRead,
     .toolbarKey = "Read", .icon = DrawnIcon::Read, .toolbarSeparatorBefore = true},
    {.name = "mnuProgram_Write", .menu = "mnuProgram", .shortcuts = "Ctrl+W",
     .run = &T::programWrite, .toolbarKey = "Write", .icon = DrawnIcon::Write},
    {.name = "mnuProgram_Result", .menu = "mnuProgram", .caption = &kResultMenuCaption},
    {.name = "mnuSafetyBackup", .menu = "mnuProgram", .toggle = &T::backupBeforeWrite,
     .checkable = true, .separatorBefore = true},
    {.name = "mnuSafetyVerify", .menu = "mnuProgram", .toggle = &T::verifyAfterWrite,
     .checkable = true},
    // On the toolbar only: the commit alone.
    {.toolbarKey = "Tunning", .icon = DrawnIcon::Start, .toolbarSeparatorBefore = true},

    {.name = "mnuViewTraffic", .menu = "mnuView", .shortcuts = "F12", .toggle = &T::showTraffic,
     .checkable = true},
    {.name = "mnuToolsAutoTune", .menu = "mnuTools", .run = &T::showAutoTune},
    {.name = "mnuToolsStation", .menu = "mnuTools", .run = &T::showStation},
    {.name = "mnuToolsLineFigures", .menu = "mnuTools", .run = &T::showLineFigures,
     .caption = &kLineFiguresMenuCaption},
    {.name = "mnuLan_Eng", .menu = "mnuLan", .run = &T::languageEnglish, .checkable = true},
    {.name = "mnuLan_CHS", .menu = "mnuLan", .run = &T::languageChinese, .checkable = true},
    {.name = "mnuHelp_About", .menu = "mnuHelp", .shortcuts = "Ctrl+A", .run = &T::aboutOwned,
     .overTextBox = OverTextBox::Always, .toolbarKey = "Help", .icon = DrawnIcon::Help,
     .toolbarRun = &T::aboutUnowned},
};

// A standard key wins over the shortcut text and takes its binding from the platform, as for
// mnuFilePrintReport. Otherwise "Ctrl+Shift+Z; Ctrl+Y" gives two sequences, and an empty text
// gives none.
QList<QKeySequence> shortcutsOf(const CommandRow& row) {
    if (row.standardKey != QKeySequence::UnknownKey) return {QKeySequence(row.standardKey)};
    if (row.shortcuts.empty()) return {};
    return QKeySequence::listFromString(q(row.shortcuts));
}

bool runsSomething(const CommandRow& row) { return row.run != nullptr || row.toggle != nullptr; }

}  // namespace

std::span<const CommandRow> MainCommands() { return kCommands; }

bool CommandEnabled(const CommandRow& row, const CommandState& state) {
    // Tested before the condition, because enabled defaults to Always and would otherwise let
    // placeholders such as mnuFileSaveAS be chosen.
    if (!runsSomething(row)) return false;
    switch (row.enabled) {
        case EnabledWhen::Always:
            return true;
        case EnabledWhen::HasData:
            return state.hasData;
        case EnabledWhen::CanUndo:
            return state.canUndo;
        case EnabledWhen::CanRedo:
            return state.canRedo;
    }
    return false;
}

bool ButtonEnabled(const CommandRow& row, const CommandState& state) {
    // A button with its own toolbarRun ignores the row's condition: its handler differs from the
    // item's. The other buttons that run something follow their menu item.
    if (row.toolbarRun != nullptr || !runsSomething(row)) return true;
    return CommandEnabled(row, state);
}

QString CommandCaption(const CommandRow& row, std::uint8_t languageId) {
    // The row's own pair is taken without asking the text tables, so it hides a table entry of the
    // same name. With neither, the caption is empty.
    if (row.caption != nullptr) return q(Pick(*row.caption, languageId));
    if (const auto text = MenuCaptionText(row.name, languageId)) return q(*text);
    return {};
}

bool KeyGoesToCommand(const CommandRow& row, const QKeySequence& pressed, bool boxCanUndo,
                      bool boxCanRedo) {
    // First the text box must give way, then the key must match. With boxCanUndo true, Ctrl+Z
    // stays with the box; with it false, mnuEditUndo takes it. The row's enabled condition plays
    // no part here.
    switch (row.overTextBox) {
        case OverTextBox::Never:
            return false;
        case OverTextBox::Always:
            break;
        case OverTextBox::WithoutUndo:
            if (boxCanUndo) return false;
            break;
        case OverTextBox::WithoutRedo:
            if (boxCanRedo) return false;
            break;
    }
    for (const QKeySequence& s : shortcutsOf(row)) {
        if (s.matches(pressed) == QKeySequence::ExactMatch) return true;
    }
    return false;
}

// Rows are kept by address and the target by reference, so both must outlive their use here. Qt
// drops the connections when context is destroyed.
void CommandActions::build(std::span<const CommandRow> rows, QMenuBar* bar, QToolBar* toolbar,
                           CommandTarget& target, QObject* context) {
    m_bar = bar;
    m_toolbar = toolbar;
    for (std::string_view name : kMenuNames) {
        QMenu* m = bar->addMenu(QString());
        m->setObjectName(q(name));
        m->menuAction()->setObjectName(q(name));
        m_menus[q(name)] = m;
    }
    for (const CommandRow& row : rows) {
        Built built{&row};
        if (!row.name.empty()) {
            // Throws std::out_of_range if a row names a menu that is not in kMenuNames.
            QMenu* m = m_menus.at(q(row.menu));
            if (row.separatorBefore) m->addSeparator();
            QAction* a = m->addAction(QString());
            a->setObjectName(q(row.name));
            a->setShortcuts(shortcutsOf(row));
            a->setCheckable(row.checkable);
            if (row.toggle != nullptr) {
                // Qt emits triggered when the user picks the item, not on setChecked, so code can
                // set the tick without running the handler. The tick changes first, so the handler
                // gets the new state.
                QObject::connect(a, &QAction::triggered, context,
                                 [&target, f = row.toggle](bool on) { (target.*f)(on); });
            } else if (row.run != nullptr) {
                QObject::connect(a, &QAction::triggered, context, [&target, f = row.run] { (target.*f)(); });
            }
            built.item = a;
        }
        if (!row.toolbarKey.empty()) {
            if (row.toolbarSeparatorBefore) toolbar->addSeparator();
            QAction* b = toolbar->addAction(MakeDrawnIcon(row.icon), QString());
            b->setObjectName("tlbActions_" + q(row.toolbarKey));
            // For Help, toolbarRun wins, so the button calls aboutUnowned while the item calls
            // aboutOwned. For New and Tunning f stays null and the click just commits.
            const auto f = row.toolbarRun != nullptr ? row.toolbarRun : row.run;
            QObject::connect(b, &QAction::triggered, context, [&target, f] {
                target.commitPendingEdits();
                if (f != nullptr) (target.*f)();
            });
            built.button = b;
        }
        m_built.push_back(built);
    }
    // Must follow the row loop, when it is known which menus stayed empty. With MainCommands that
    // is mnuSetup, as mnuSetup_COM sits in mnuProgram.
    for (auto& [name, m] : m_menus) {
        if (m->actions().isEmpty()) m->menuAction()->setEnabled(false);
    }
    // The default state has no data and no undo or redo, so the rows that depend on these start
    // disabled.
    applyState(CommandState{});
}

void CommandActions::applyTexts(std::uint8_t languageId) {
    for (auto& [name, m] : m_menus) {
        if (auto text = MenuCaptionText(name.toStdString(), languageId)) m->setTitle(q(*text));
    }
    for (const Built& b : m_built) {
        if (b.item) b.item->setText(CommandCaption(*b.row, languageId));
        if (b.button) {
            const TextPair* tip = FindToolbarTooltip(b.row->toolbarKey);
            b.button->setToolTip(tip ? q(Pick(*tip, languageId)) : QString());
            // Reads back the tooltip set just above, so the order of the two calls matters.
            // Without a tooltip entry the button shows its key.
            b.button->setText(tip ? b.button->toolTip() : q(b.row->toolbarKey));
        }
    }
}

void CommandActions::applyState(const CommandState& state) {
    for (const Built& b : m_built) {
        if (b.item) b.item->setEnabled(CommandEnabled(*b.row, state));
        if (b.button) b.button->setEnabled(ButtonEnabled(*b.row, state));
    }
}

bool CommandActions::takesKey(const QKeySequence& pressed, bool boxCanUndo, bool boxCanRedo) const {
    for (const Built& b : m_built) {
        if (b.item && KeyGoesToCommand(*b.row, pressed, boxCanUndo, boxCanRedo)) return true;
    }
    return false;
}

QAction* CommandActions::action(std::string_view name) const {
    for (const Built& b : m_built) {
        // The item test keeps out toolbar-only rows, whose empty name would match an empty
        // argument. An unknown name gives null.
        if (b.item && b.row->name == name) return b.item;
    }
    return nullptr;
}

QAction* CommandActions::button(std::string_view key) const {
    for (const Built& b : m_built) {
        if (b.button && b.row->toolbarKey == key) return b.button;
    }
    return nullptr;
}

void CommandActions::applyColours() {
    // m_bar and m_toolbar are null until build has run.
    m_bar->setStyleSheet(kBarStyle);
    m_toolbar->setStyleSheet(kBarStyle);
    for (auto& [name, m] : m_menus) m->setStyleSheet(kBarStyle);
}

}  // namespace corvane
