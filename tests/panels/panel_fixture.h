#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "model/catalogue.h"
#include "panels/tuning_panels.h"
#include "panels/up_down.h"
#include "state/main_state.h"

// A fresh state and the real panels in a top-level window, with a recorder for
// the live-tuning runs the editors start and one more text box to move the
// focus to. One per test (per data row).
struct PanelFixture {
    corvane::MainState state;
    std::vector<corvane::CommandKind> kinds;
    std::unique_ptr<QWidget> area = std::make_unique<QWidget>();
    std::unique_ptr<corvane::TuningPanels> panels;
    QLineEdit* elsewhere = nullptr;

    PanelFixture() {
        const corvane::PanelContext context{
            state.document, state.flags, [this](corvane::CommandKind kind) { kinds.push_back(kind); }};
        panels = std::make_unique<corvane::TuningPanels>(context, state.languageId(), area.get());
        auto* layout = new QVBoxLayout(area.get());
        for (QWidget* p : panels->panels()) layout->addWidget(p);
        elsewhere = new QLineEdit(area.get());
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        layout->addWidget(elsewhere);
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        return area->findChild<T*>(name);
    }

    // Shows one panel in an active window, so that focus moves for real.
    bool show(std::uint16_t panelCode) {
        for (QWidget* p : panels->panels()) p->setVisible(p == panels->panel(panelCode));
        area->show();
        area->activateWindow();
        return QTest::qWaitForWindowActive(area.get());
    }

    // Moves the slider of a control without counting the run it starts.
    void setSlider(const QString& name, int value) {
        find<QSlider>(name)->setValue(value);
        kinds.clear();
    }
};

// The object name of an editor control: "TxtGGL_3"; the 1846 editor has one
// element and no index ("Txt1846").
inline QString editorName(const char* prefix, const QString& code, int element) {
    if (code == QLatin1String("1846")) return QLatin1String(prefix) + code;
    return QLatin1String(prefix) + code + u'_' + QString::number(element);
}

inline std::uint16_t panelOf(const QString& code) {
    return corvane::FindGroup(code.toStdString())->panelCode;
}

// The kind list of the runs started, for QCOMPARE.
inline QList<int> started(const std::vector<corvane::CommandKind>& kinds) {
    QList<int> codes;
    for (const corvane::CommandKind k : kinds) codes.append(int(k));
    return codes;
}
