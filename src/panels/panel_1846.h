#pragma once

#include <QWidget>

#include "panels/live_tune.h"

namespace corvane {

struct ParameterGroup;
class PointEditor;
class ValueBox;

// The 1846 panel Pic1846: the transmit power editor (Txt1846, Sld1846, UD1846,
// 0..15, no marker, no selector, nothing sent) and the group's value box, the
// Digital Echo box Text5.
class Panel1846 : public QWidget {
public:
    Panel1846(const ParameterGroup& group, const PanelContext& context, QWidget* parent);

    PointEditor* editor() const { return m_editor; }
    ValueBox* echoBox() const { return m_echo; }

    void showStoredValues();
    // The editor's name in a language: the group's title.
    void applyTexts(std::uint8_t languageId);
    // Txt1846, then Text5.
    void commitAll();

private:
    PointEditor* m_editor;
    ValueBox* m_echo;
};

}  // namespace corvane
